/*
 * Builds the tester's run button and later recolours it as runs start and end. CreateRunButton
 * makes a checkable, flat, bold, disabled button whose icon holds a picture for each mode and
 * state, read from bitmaps in exeDir or else taken from the style's play and stop glyphs.
 * ShowRunButtonState is called on each change of run. Both functions use the two helpers, so the
 * tooltip and the ButtonText colour always come from the same place.
 */
#include "tester/RunButton.h"

#include "model/Dictionary.h"
#include "ui/Pictures.h"
#include "ui/WindowStyle.h"

#include <QIcon>
#include <QStyle>
#include <QToolButton>
#include <tuple>

namespace ziv {

namespace {

QString RunToolTip(bool running)
{
    return running ? DicoText("BulleArretTesteur", "Arrêter la scrutation")
                   : DicoText("BulleMarcheTesteur", "Marche / arrêt de la scrutation");
}

// The palette is copied, changed in the ButtonText role only, and set back, so every other role of
// the button stays as it was.
void SetRunColour(QToolButton* button, const QColor& colour)
{
    QPalette pal = button->palette();
    pal.setColor(QPalette::ButtonText, colour);
    button->setPalette(pal);
}

} // namespace

QToolButton* CreateRunButton(QWidget* parent, const QString& exeDir)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("pbRun"));
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setToolTip(RunToolTip(false));
    // Four pictures: up, disabled, pressed, down. Down, the run goes on: the button shows
    // the stop sign that stops it, under the mouse too (Qt's "active" mode is the hover).
    QIcon run = GlyphIcon(exeDir, "RunHaut.bmp", QStyle::SP_MediaPlay, button->style());
    // The up picture fills every slot of the icon first. Each tuple then puts its own 24-pixel
    // picture in one mode and state, for example RunBas.bmp, or else the stop glyph, for
    // Normal/On: the down, running look.
    for (const auto& [file, mode, state, fallback] :
         {std::tuple{"RunInactif.bmp", QIcon::Disabled, QIcon::Off, QStyle::SP_MediaPlay},
          std::tuple{"RunInactif.bmp", QIcon::Disabled, QIcon::On, QStyle::SP_MediaStop},
          std::tuple{"RunAppui.bmp", QIcon::Active, QIcon::Off, QStyle::SP_MediaPlay},
          std::tuple{"RunBas.bmp", QIcon::Active, QIcon::On, QStyle::SP_MediaStop},
          std::tuple{"RunBas.bmp", QIcon::Normal, QIcon::On, QStyle::SP_MediaStop}}) {
        const QIcon picture = GlyphIcon(exeDir, file, fallback, button->style());
        run.addPixmap(picture.pixmap(24, 24), mode, state);
    }
    button->setIcon(run);
    button->setIconSize(QSize(24, 24));
    // Three pixels more than the icon, so the raised frame fits around it.
    button->setFixedSize(27, 27);
    QFont runFont = button->font();
    runFont.setBold(true);
    button->setFont(runFont);
    SetRunColour(button, clLime);
    button->setEnabled(false);
    return button;
}

void ShowRunButtonState(QToolButton* button, bool running)
{
    // The ended colour is a darker green than the lime given at creation.
    SetRunColour(button, running ? clRed : QColor(0, 128, 0));
    button->setToolTip(RunToolTip(running));
}

} // namespace ziv
