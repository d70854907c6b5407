#pragma once
// The picture files in the Pictos folder beside the executable.
#include <QPixmap>
#include <QString>

namespace ziv {

// Full path of "Pictos\<name>" under the executable's folder.
QString PicturePath(const QString& exeDir, const QString& name);

// Loads a picture whose background colour (its bottom-left pixel) is not drawn.
// Throws std::runtime_error("Impossible d'ouvrir le fichier <path>") (UTF-8) when the file
// cannot be read.
QPixmap LoadTransparentPicture(const QString& exeDir, const QString& name);

// The same for pictures that only decorate a window: a missing file gives a null pixmap.
QPixmap LoadOptionalPicture(const QString& exeDir, const QString& name);

// Decorative pictures of the shell's windows (file names under Pictos).
namespace picto {
inline constexpr const char* Bloc = "Bloc.bmp";
inline constexpr const char* Logo = "Logo.bmp";
inline constexpr const char* Developper = "Developper.bmp";
inline constexpr const char* Tester = "Tester.bmp";
inline constexpr const char* Flasher = "Flasher.bmp";
inline constexpr const char* ConfigPort = "ConfigPort.bmp";
inline constexpr const char* Aide = "Aide.bmp";
inline constexpr const char* EtalonnageBat = "EtalonnageBat.bmp";
inline constexpr const char* Abandonner = "Abandonner.bmp";
inline constexpr const char* Produit = "Produit.bmp";
} // namespace picto

} // namespace ziv
