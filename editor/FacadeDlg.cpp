/*
 * A modal dialog that edits the program's front panel: 6 or 8 keys, each with a name and the name
 * of its LED, plus six indicator LEDs. FormShow loads the names from prog_.Facade when the dialog
 * is opened. ShowFacadeType then fits the picture and the layout to the key count. The edits keep
 * their own text until pbOkClick writes them all back to prog_.Facade and accepts. The event
 * filter handles the picture's clicks, which name the key in the status bar, and the typing rules
 * of the 22 name edits.
 */
#include "editor/FacadeDlg.h"
#include "ui/WindowStyle.h"

#include "model/Dictionary.h"
#include "model/Programme.h"
#include "model/Text.h"
#include "ui/Prompt.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

namespace ziv {

namespace {

QGroupBox* Group(QWidget* parent, const char* name, const QString& title, const QRect& geometry, const QColor& colour)
{
    return MakeGroup(parent, name, title, geometry, colour);
}

QLabel* Label(QWidget* parent, const QString& text, int x, int y, int w, int h = 21)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, h);
    return l;
}

// Each name edit starts as "NA" and holds at most 10 characters. FormShow replaces that text
// before the dialog is seen.
QLineEdit* NameEdit(QWidget* parent, const QString& name, int x, int y, int w)
{
    auto* e = new QLineEdit(QStringLiteral("NA"), parent);
    e->setObjectName(name);
    e->setGeometry(x, y, w, 21);
    e->setMaxLength(10);
    return e;
}

// Both the main Return key and the keypad's Enter count.
bool IsEnter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

} // namespace

TFacadeDlg::TFacadeDlg(TProgramme& prog, const QString& exeDir, IPrompt& prompt, QWidget* parent)
    : QDialog(parent)
    , prog_(prog)
    , exeDir_(exeDir)
    , prompt_(prompt)
{
    setObjectName("FacadeDlg");
    setWindowTitle(DicoText("TitreFacade", "FacadeDlg"));
    setFixedSize(800, 480);
    FillBackground(this, clSkyBlue);

    gbTypeFacade =
        Group(this, "gbTypeFacade", DicoText("FacadeType", "Type de facade"), QRect(8, 8, 282, 236), clCream);
    imFacade = new QLabel(gbTypeFacade);
    imFacade->setObjectName("Image");
    imFacade->setGeometry(5, 24, 260, 140);
    imFacade->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imFacade->installEventFilter(this);

    rgNbTouches = Group(gbTypeFacade, "rgNbTouches", DicoText("FacadeNbTouches", "Nombre de touches"),
                        QRect(5, 176, 272, 52), clMoneyGreen);
    rb6Touches = new QRadioButton(DicoText("FacadeTouches", "%1 touches", 6), rgNbTouches);
    rb6Touches->setObjectName("rb6Touches");
    rb6Touches->setGeometry(16, 24, 110, 21);
    rb8Touches = new QRadioButton(DicoText("FacadeTouches", "%1 touches", 8), rgNbTouches);
    rb8Touches->setObjectName("rb8Touches");
    rb8Touches->setGeometry(144, 24, 110, 21);
    // Ids 0 and 1 are attached to the two radio buttons for this group only; SixTouches and
    // FormShow read the buttons themselves.
    auto* items = new QButtonGroup(rgNbTouches);
    items->addButton(rb6Touches, 0);
    items->addButton(rb8Touches, 1);
    // Checked before the connect below, so building the dialog does not call ShowFacadeType.
    rb6Touches->setChecked(true);
    // rgNbTouchesClick: whatever selects an item, by mouse or keyboard.
    connect(items, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            ShowFacadeType();
    });

    gbParametrage =
        Group(this, "gbParametrage", DicoText("FacadeParametrage", "Parametrage"), QRect(298, 8, 481, 296), clCream);
    gbTouches = Group(gbParametrage, "gbTouches", DicoText("FacadeTouchesEtLeds", "Touches et leds associées"),
                      QRect(8, 20, 265, 265), clMoneyGreen);
    Label(gbTouches, DicoText("FacadeTouche", "Touche"), 30, 18, 100);
    Label(gbTouches, DicoText("FacadeLed", "Led"), 162, 18, 95);
    for (int n = 1; n <= 8; ++n) {
        // With 8 rows the last edit sits at y = 236 and ends at 257, inside the 265-pixel group.
        // With 6 rows it ends at 201, inside 204.
        const int y = 40 + (n - 1) * 28;
        lbRow[n - 1] = Label(gbTouches, QStringLiteral("%1 :").arg(n), 8, y, 22);
        lbRow[n - 1]->setObjectName(QStringLiteral("lTouche%1").arg(n));
        edTouche[n - 1] = NameEdit(gbTouches, QStringLiteral("eTouche%1").arg(n), 30, y, 100);
        Label(gbTouches, QStringLiteral("led_"), 134, y, 28);
        edLedTouche[n - 1] = NameEdit(gbTouches, QStringLiteral("eLedTouche%1").arg(n), 162, y, 95);
        edTouche[n - 1]->installEventFilter(this);
        edLedTouche[n - 1]->installEventFilter(this);
    }

    gbLedsTemoins = Group(gbParametrage, "gbLedsTemoins", DicoText("FacadeLedsTemoins", "Leds témoins"),
                          QRect(281, 20, 192, 265), clMoneyGreen);
    for (int n = 1; n <= 6; ++n) {
        const int y = 34 + (n - 1) * 36;
        Label(gbLedsTemoins, DicoText("FacadeLedTemoin", "Led %1 : ledt_", n), 8, y, 84);
        edLed[n - 1] = NameEdit(gbLedsTemoins, QStringLiteral("leLed%1").arg(n), 92, y, 92);
        edLed[n - 1]->installEventFilter(this);
    }

    pbAbort = new QPushButton(DicoText("FacadeAbandon", "Abandon"), this);
    pbAbort->setObjectName("pbAbort");
    pbAbort->setGeometry(8, 400, 135, 44);
    pbOk = new QPushButton(DicoText("BoutonValider", "VALIDER"), this);
    pbOk->setObjectName("pbOk");
    pbOk->setGeometry(155, 400, 135, 44);
    // Enter confirms a key name; it never closes the dialog.
    pbAbort->setAutoDefault(false);
    pbOk->setAutoDefault(false);
    connect(pbAbort, &QPushButton::clicked, this, &QDialog::reject);
    connect(pbOk, &QPushButton::clicked, this, &TFacadeDlg::pbOkClick);

    sbStatusBar = new QStatusBar(this);
    sbStatusBar->setObjectName("StatusBar");
    sbStatusBar->setGeometry(0, 458, 800, 22);
    sbStatusBar->setSizeGripEnabled(false);
    FillBackground(sbStatusBar, QColor(212, 208, 200));
}

bool TFacadeDlg::SixTouches() const { return rb6Touches->isChecked(); }

void TFacadeDlg::showEvent(QShowEvent* event)
{
    // A spontaneous show, such as the window coming back from minimised, does not reload the
    // names, so typed text survives it.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TFacadeDlg::FormShow()
{
    {
        // Blocked so that setting the button does not run ShowFacadeType before the names are
        // loaded. A NbTouches other than 6 or 8 leaves the current choice.
        const QSignalBlocker block(rb6Touches->group());
        if (prog_.NbTouches == 6)
            rb6Touches->setChecked(true);
        else if (prog_.NbTouches == 8)
            rb8Touches->setChecked(true);
    }
    // The edits take the program's names once, when the dialog opens: switching between
    // 6 and 8 keys keeps what was typed since.
    for (int n = 1; n <= 8; ++n) {
        edTouche[n - 1]->setText(FromCp1252(prog_.Facade[FacadeBP(n)]));
        edLedTouche[n - 1]->setText(FromCp1252(prog_.Facade[FacadeLEDBP(n)]));
    }
    for (int n = 1; n <= 6; ++n)
        edLed[n - 1]->setText(FromCp1252(prog_.Facade[FacadeLEDT(n + 1)]));
    ShowFacadeType();
}

void TFacadeDlg::ShowFacadeType()
{
    const bool six = rb6Touches->isChecked();
    // The key count goes into the program at every selection, before OK. Abandon does not take it
    // back.
    prog_.NbTouches = six ? 6 : 8;
    const QString path =
        exeDir_ + (six ? QStringLiteral("/Pictos/Boitier6t.bmp") : QStringLiteral("/Pictos/Boitier8t.bmp"));
    QPixmap picture(path);
    // Without a picture the layout and ModeFacade stay as they were, although NbTouches has
    // already changed.
    if (picture.isNull()) {
        prompt_.MessageBox(DicoText("TitreErreur", "Erreur"),
                           DicoText("FichierImpossibleAOuvrir", "Impossible d'ouvrir le fichier %1", path),
                           BoxStyle::Error);
        return;
    }
    // Only the key edits and numbers of rows 7 and 8 are hidden. Their LED edits, at y = 208 and
    // 236, are cut off because the group shrinks to 204 pixels.
    edTouche[6]->setVisible(!six);
    edTouche[7]->setVisible(!six);
    lbRow[6]->setVisible(!six);
    lbRow[7]->setVisible(!six);
    // At 281 pixels wide the group also cuts off gbLedsTemoins, which starts at x = 281.
    gbParametrage->resize(six ? 281 : 481, gbParametrage->height());
    gbTouches->resize(gbTouches->width(), six ? 204 : 265);
    gbLedsTemoins->setVisible(!six);
    // ModeFacade picks the click zones that KeyAt uses for the picture.
    ModeFacade = six ? 0 : 1;

    imFacade->setPixmap(picture);
    imFacade->resize(picture.size());
}

void TFacadeDlg::CopyKeyName(QLineEdit* edit)
{
    // Only a key edit finds its LED partner here; for any other edit, nothing is copied.
    for (int n = 0; n < 8; ++n)
        if (edTouche[n] == edit)
            edLedTouche[n]->setText(edit->text());
}

QString TFacadeDlg::KeyAt(int modeFacade, int x, int y)
{
    // Keys numbered from the right in pairs, the odd one in the upper row.
    static const int limits6[] = {130, 75, 0};
    static const int limits8[] = {208, 160, 110, 65};
    const int* limits = modeFacade == 0 ? limits6 : limits8;
    const int count = modeFacade == 0 ? 3 : 4;
    // The first limit that x reaches gives the pair. For example, with six keys, x = 100 and y =
    // 50 fail 130, pass 75 (i = 1) and give 2·1 + 1, "Bouton 3". With eight keys, x below 65
    // matches no pair and returns empty.
    for (int i = 0; i < count; ++i)
        if (x >= limits[i])
            return DicoText("FacadeBouton", "Bouton %1", 2 * i + (y <= 70 ? 1 : 2));
    return {};
}

void TFacadeDlg::ImageMouseUp(int x, int y)
{
    const QString key = KeyAt(ModeFacade, x, y);
    // A click outside every key leaves the status bar's last message.
    if (!key.isEmpty())
        sbStatusBar->showMessage(key);
}

bool TFacadeDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == imFacade) {
        if (event->type() == QEvent::MouseButtonRelease) {
            const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
            ImageMouseUp(pos.x(), pos.y());
        }
        // The picture's events still reach the base filter; only the release is read.
        return QDialog::eventFilter(watched, event);
    }
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Besides the picture, only the 22 name edits have this filter installed.
    if (!edit)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        // eToucheKeyPress and LedTKeyPress: a space becomes "_"; Enter in a key's edit
        // gives the key's name to its LED.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->text() == QStringLiteral(" ")) {
            // The underscore is inserted at the cursor, in place of any selection, and the space
            // itself is swallowed.
            edit->insert(QStringLiteral("_"));
            return true;
        }
        if (IsEnter(key)) {
            // Enter is consumed in every edit, so it never reaches the buttons; in an LED edit it
            // does nothing.
            CopyKeyName(edit);
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // eToucheExit; leaving the whole window is not leaving the edit.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus moving to another control copies the key name, but switching windows or opening a
        // popup does not. The event then goes on to the edit.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            CopyKeyName(edit);
    }
    return QDialog::eventFilter(watched, event);
}

void TFacadeDlg::pbOkClick()
{
    // All 22, hidden edits included.
    for (int n = 1; n <= 8; ++n) {
        // In six-key mode, the hidden names of keys 7 and 8 are written as they stand.
        prog_.Facade[FacadeBP(n)] = ToCp1252(edTouche[n - 1]->text());
        prog_.Facade[FacadeLEDBP(n)] = ToCp1252(edLedTouche[n - 1]->text());
    }
    for (int n = 1; n <= 6; ++n)
        prog_.Facade[FacadeLEDT(n + 1)] = ToCp1252(edLed[n - 1]->text());
    // Accepted only after all the writes, so the caller finds prog_.Facade filled.
    accept();
}

} // namespace ziv
