#pragma once
// The picture files in the Pictos folder beside the executable.
#include "drafting/PictureNames.h"

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStyle>

namespace ziv {

// Full path of "Pictos\<name>" under the executable's folder.
QString PicturePath(const QString& exeDir, const QString& name);

// The name of the picture in language langue: "LANGUE<langue>/<name>" when the Pictos
// folder holds one (a picture with words in it), else name itself.
QString PictureForLanguage(const QString& exeDir, const QString& name, int langue);

// Loads a picture whose background colour (its bottom-left pixel) is not drawn.
// Throws std::runtime_error("Impossible d'ouvrir le fichier <path>") (UTF-8) when the file
// cannot be read.
QPixmap LoadTransparentPicture(const QString& exeDir, const QString& name);

// The same for pictures that only decorate a window: a missing file gives a null pixmap.
QPixmap LoadOptionalPicture(const QString& exeDir, const QString& name);

// A button glyph: the picture without its background, or the style's own icon when the
// picture is not there.
QIcon GlyphIcon(const QString& exeDir, const QString& name, QStyle::StandardPixmap fallback, const QStyle* style);

} // namespace ziv
