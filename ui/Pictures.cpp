/*
 * Finds picture files under the Pictos folder beside the executable, chooses a language's own
 * version when there is one, and loads a picture with its background colour masked out. The two
 * loaders differ only when a file cannot be read: LoadTransparentPicture throws with the
 * dictionary's message, while LoadOptionalPicture returns a null pixmap. GlyphIcon builds on the
 * optional loader and falls back to a style icon.
 */
#include "ui/Pictures.h"

#include "model/Dictionary.h"

#include <QBitmap>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <stdexcept>

namespace ziv {

QString PicturePath(const QString& exeDir, const QString& name)
{
    return QDir(exeDir).filePath(QStringLiteral("Pictos/") + name);
}

QString PictureForLanguage(const QString& exeDir, const QString& name, int langue)
{
    const QString localized = QStringLiteral("LANGUE%1/").arg(langue) + name;
    // Example: name "x.bmp" with langue 2 gives "LANGUE2/x.bmp" when that file exists under
    // Pictos, else "x.bmp". The result stays relative to Pictos, for PicturePath.
    return QFileInfo::exists(PicturePath(exeDir, localized)) ? localized : name;
}

namespace {

QPixmap Transparent(const QImage& image)
{
    QPixmap pixmap = QPixmap::fromImage(image);
    // Every pixel of exactly the bottom-left pixel's colour becomes transparent, including any
    // inside the drawing.
    const QColor background = image.pixelColor(0, image.height() - 1);
    pixmap.setMask(pixmap.createMaskFromColor(background, Qt::MaskInColor));
    return pixmap;
}

} // namespace

QPixmap LoadTransparentPicture(const QString& exeDir, const QString& name)
{
    const QString path = PicturePath(exeDir, name);
    QImage image;
    if (!image.load(path) || image.isNull())
        throw std::runtime_error(
            DicoText("FichierImpossibleAOuvrir", "Impossible d'ouvrir le fichier %1", QDir::toNativeSeparators(path))
                .toStdString());
    return Transparent(image);
}

QPixmap LoadOptionalPicture(const QString& exeDir, const QString& name)
{
    QImage image;
    if (!image.load(PicturePath(exeDir, name)) || image.isNull())
        return {};
    return Transparent(image);
}

QIcon GlyphIcon(const QString& exeDir, const QString& name, QStyle::StandardPixmap fallback, const QStyle* style)
{
    const QPixmap picture = LoadOptionalPicture(exeDir, name);
    // A null pixmap, whatever the reason, gives the style's icon for fallback.
    return picture.isNull() ? style->standardIcon(fallback) : QIcon(picture);
}

} // namespace ziv
