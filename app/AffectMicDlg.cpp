/*
 * A dialog that names the pins of two connectors and stores the names into the program's Mic
 * texts. The kPins table drives the build: each pin gets a caption and, except the battery's
 * minus, a field. Each minus field mirrors its output's plus field. Fields are sorted into stored_
 * (outputs and the analogue input) and inputs_ (logic inputs, each with a wiring list). Showing
 * the dialog refills them from prog_.Mic. Each edit or focus loss rechecks duplicate names among
 * the compared fields. VALIDER writes everything back only when no name is refused.
 */
#include "app/AffectMicDlg.h"
#include "ui/WindowStyle.h"

#include "model/Dictionary.h"
#include "model/Programme.h"
#include "model/Text.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <map>

namespace ziv {

namespace {

// Background of the read-only minus fields.
const QColor ReadOnlyGrey(224, 224, 224);
// The text of a field left empty. It never counts as a duplicate, and for an input it marks the
// side without a name.
const QString NC = QStringLiteral("NC");

// The caption colour class: teal for outputs, maroon for inputs, default for the battery.
enum class Pin { Output, Input, Other };
enum class Side { A, B };

// What a pin carries: an output's positive side (its name typed there) or negative side (the
// same name, read-only), a logic input (with its wiring list), a switched output, the
// analogue input, the battery's minus (no field).
enum class Role { Plus, Minus, Input, Output, Analog, Battery };

// One row of kPins. Connector picks the group box, Column and Row the position, and Carries
// decides which field and lists are made.
struct TPin {
    int Connector; // 2: J2, white; 3: J3, black
    Side Column;
    int Row; // 1..7 in its column
    Role Carries;
    int Number; // the output's POW number, the input's number
};

// The two connectors' 26 pins, in Tab order: J2 then J3, the A column first.
constexpr TPin kPins[] = {
    // J2, white: POW1..POW4 and the four logic inputs.
    {2, Side::A, 1, Role::Plus, 1},
    {2, Side::A, 2, Role::Plus, 2},
    {2, Side::A, 3, Role::Plus, 3},
    {2, Side::A, 5, Role::Plus, 4},
    {2, Side::A, 6, Role::Input, 1},
    {2, Side::A, 7, Role::Input, 2},
    {2, Side::B, 1, Role::Minus, 1},
    {2, Side::B, 2, Role::Minus, 2},
    {2, Side::B, 3, Role::Minus, 3},
    {2, Side::B, 4, Role::Input, 4},
    {2, Side::B, 5, Role::Minus, 4},
    {2, Side::B, 6, Role::Input, 3},
    {2, Side::B, 7, Role::Battery, 0},
    // J3, black: POW5..POW12 and the analogue input.
    {3, Side::A, 1, Role::Plus, 5},
    {3, Side::A, 2, Role::Plus, 6},
    {3, Side::A, 3, Role::Plus, 7},
    {3, Side::A, 5, Role::Plus, 8},
    {3, Side::A, 6, Role::Output, 10},
    {3, Side::A, 7, Role::Analog, 0},
    {3, Side::B, 1, Role::Minus, 5},
    {3, Side::B, 2, Role::Minus, 6},
    {3, Side::B, 3, Role::Minus, 7},
    {3, Side::B, 4, Role::Output, 9},
    {3, Side::B, 5, Role::Minus, 8},
    {3, Side::B, 6, Role::Output, 11},
    {3, Side::B, 7, Role::Output, 12},
};

// Minus pins share the output colour. The battery is Other, so its caption keeps the default
// colour.
Pin KindOf(Role role)
{
    switch (role) {
    case Role::Plus:
    case Role::Minus:
    case Role::Output: return Pin::Output;
    case Role::Input:
    case Role::Analog: return Pin::Input;
    case Role::Battery: break;
    }
    return Pin::Other;
}

// The pin's caption: "A1 - Sortie + POW1 :", "B1 - moins POW1 :", "A6 - Ent1 :"...
QString PinText(const TPin& pin)
{
    // For example, column A row 6 gives "A6".
    const QString code = QLatin1Char(pin.Column == Side::A ? 'A' : 'B') + QString::number(pin.Row);
    const QString pow = QStringLiteral("POW%1").arg(pin.Number);
    switch (pin.Carries) {
    case Role::Plus: return DicoText("BrocheSortiePlus", "%1 - Sortie + %2 :", code, pow);
    case Role::Minus: return DicoText("BrocheMoins", "%1 - moins %2 :", code, pow);
    case Role::Input: return DicoText("BrocheEntree", "%1 - Ent%2 :", code, QString::number(pin.Number));
    case Role::Output:
        return DicoText("BrocheSortie", "%1 - Sortie %2 :", code,
                        pin.Number == 9 ? DicoText("BrocheB4Pow9", "POW9 (C0)") : pow + QStringLiteral(" (CO)"));
    case Role::Analog: return DicoText("BrocheEntreeAnalog", "%1 - Entrée analog :", code);
    case Role::Battery: break;
    }
    return DicoText("BrocheMoinsBatterie", "%1 - moins batterie", code);
}

// Rows are 24 pixels apart from y 32: row 1 at 32, row 7 at 176.
int RowTop(int pin) { return 32 + (pin - 1) * 24; }

void PinLabel(QWidget* group, Side side, int pin, const QString& text, Pin kind)
{
    auto* l = new QLabel(text, group);
    // Column A captions sit at x 8 and column B at x 312, each 127 wide.
    l->setGeometry(side == Side::A ? 8 : 312, RowTop(pin), 127, 21);
    // The longest pin names just fit their column in a narrower face.
    QFont f = l->font();
    f.setStretch(QFont::SemiCondensed);
    l->setFont(f);
    if (kind != Pin::Other) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, kind == Pin::Output ? clTeal : clMaroon);
        l->setPalette(pal);
    }
}

// An input's field leaves room on its right for the input's wiring list.
QLineEdit* Field(QWidget* group, Side side, int pin, const QString& name, bool readOnly, bool input)
{
    auto* e = new QLineEdit(NC, group);
    e->setObjectName(name);
    // An input's field is narrower (88 or 68 instead of 168 or 145) so its wiring list fits to the
    // right.
    if (side == Side::A)
        e->setGeometry(136, RowTop(pin), input ? 88 : 168, 21);
    else
        e->setGeometry(440, RowTop(pin), input ? 68 : 145, 21);
    if (readOnly) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus); // not a Tab stop
        QPalette pal = e->palette();
        // The grey base sets a read-only minus field apart from the editable white ones.
        pal.setColor(QPalette::Base, ReadOnlyGrey);
        e->setPalette(pal);
    }
    return e;
}

QComboBox* WiringList(QWidget* group, Side side, int pin, const QString& name)
{
    auto* cb = new QComboBox(group);
    cb->setObjectName(name);
    // By position: 0 wired to minus, 1 to plus, 2 to either.
    cb->addItems({DicoText("CablageMoinsBat", "- Bat."), DicoText("CablagePlusBat", "+Bat."),
                  DicoText("CablagePlusOuMoinsBat", "+ou- Bat.")});
    cb->setEditable(false);
    cb->setCurrentIndex(0);
    // Placed right after the input's field: x 228 in column A, 512 in column B.
    cb->setGeometry(side == Side::A ? 228 : 512, RowTop(pin), 78, 21);
    QFont f = cb->font();
    f.setStretch(QFont::SemiCondensed);
    cb->setFont(f);
    return cb;
}

QString TwiceText(const QString& name)
{
    return DicoText("NomConnecteurDouble",
                    "« %1 » est le nom de deux sorties ou entrées : chaque connexion doit avoir un nom à elle. "
                    "Changer l'un des deux avant de valider.",
                    name);
}

// Compares by pointer, so it works for the QObject handed to eventFilter.
bool Contains(const std::vector<QLineEdit*>& list, const QObject* o)
{
    return std::find(list.begin(), list.end(), o) != list.end();
}

} // namespace

TAffectMicDlg::TAffectMicDlg(TProgramme& prog, QWidget* parent)
    : QDialog(parent)
    , prog_(prog)
{
    setObjectName("AffectMicDlg");
    setWindowTitle(DicoText("TitreAffectMic", "Affectation des connecteurs"));
    setFixedSize(609, 622);
    SetColour(this, QPalette::Window, clSkyBlue);
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);

    auto* title = new QLabel(DicoText("ConnecteursMic", "Connecteurs MIC 13 voies"), this);
    title->setObjectName("lTitre");
    QFont bold = small;
    bold.setBold(true);
    bold.setPixelSize(16);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    title->setGeometry(8, 8, 593, 26);

    auto* gbJ2 = new QGroupBox(DicoText("ConnecteurJ2", "J2MIC 13 VOIES BLANC"), this);
    gbJ2->setObjectName("gbJ2");
    gbJ2->setGeometry(8, 44, 593, 212);
    SetColour(gbJ2, QPalette::Window, clCream);
    auto* gbJ3 = new QGroupBox(DicoText("ConnecteurJ3", "J3MIC 13 VOIES NOIR"), this);
    gbJ3->setObjectName("gbJ3");
    gbJ3->setGeometry(8, 272, 593, 212);
    SetColour(gbJ3, QPalette::Window, clCream);

    // The pins, in Tab order; the negative pin of an output bears its name.
    QWidget* const groups[] = {gbJ2, gbJ3};
    std::map<int, QLineEdit*> plus; // POW number: its field
    for (const TPin& pin : kPins) {
        // Connector 2 picks gbJ2 and connector 3 picks gbJ3.
        QWidget* group = groups[pin.Connector - 2];
        const QString name = QStringLiteral("J%1%2%3")
                                 .arg(pin.Connector)
                                 .arg(QLatin1Char(pin.Column == Side::A ? 'A' : 'B'))
                                 .arg(pin.Row);
        PinLabel(group, pin.Column, pin.Row, PinText(pin), KindOf(pin.Carries));
        if (pin.Carries == Role::Battery)
            continue;
        QLineEdit* field =
            Field(group, pin.Column, pin.Row, "e" + name, pin.Carries == Role::Minus, pin.Carries == Role::Input);
        switch (pin.Carries) {
        case Role::Plus:
            plus[pin.Number] = field;
            compared_.push_back(field);
            spaceFiltered_.push_back(field);
            stored_.push_back({field, MicPOW(pin.Number)});
            break;
        // plus.at works only because kPins lists each Plus pin before its Minus pin. Reordering
        // the table so a Minus came first would throw std::out_of_range.
        case Role::Minus: connect(plus.at(pin.Number), &QLineEdit::textChanged, field, &QLineEdit::setText); break;
        case Role::Input:
            compared_.push_back(field);
            inputs_.push_back({WiringList(group, pin.Column, pin.Row, "cb" + name + "CxTension"), field, pin.Number});
            break;
        case Role::Output:
        case Role::Analog:
            spaceFiltered_.push_back(field);
            stored_.push_back({field, pin.Carries == Role::Analog ? MicENTANA : MicPOW(pin.Number)});
            break;
        case Role::Battery: break;
        }
        // Minus fields are read-only mirrors, so they get no event filter and no duplicate check.
        if (pin.Carries != Role::Minus)
            editable_.push_back(field);
    }
    // Filled in the order of the program's texts: the outputs by number, the analogue input, then the
    // logic inputs by number (a name typed twice is marked on the later field).
    std::stable_sort(stored_.begin(), stored_.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    // The stable sort keeps kPins order among equal keys.
    std::stable_sort(inputs_.begin(), inputs_.end(),
                     [](const Input& a, const Input& b) { return a.number < b.number; });

    pbAbandonner = new QPushButton(DicoText("BoutonAbandonner", "ABANDONNER"), this);
    pbAbandonner->setObjectName("pbAbandonner");
    pbAbandonner->setGeometry(128, 512, 97, 41);
    pbValider = new QPushButton(DicoText("BoutonValider", "VALIDER"), this);
    pbValider->setObjectName("pbValider");
    pbValider->setGeometry(384, 512, 97, 41);
    // With autoDefault off, Enter in a field presses neither button.
    pbAbandonner->setAutoDefault(false);
    pbValider->setAutoDefault(false);
    connect(pbAbandonner, &QPushButton::clicked, this, &QDialog::reject);
    connect(pbValider, &QPushButton::clicked, this, &TAffectMicDlg::pbValiderClick);

    lbRefus = new QLabel(this);
    lbRefus->setObjectName("lRefus");
    lbRefus->setGeometry(8, 560, 593, 54);
    lbRefus->setWordWrap(true);
    lbRefus->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    SetColour(lbRefus, QPalette::WindowText, clRed);
    QFont refusFont = lbRefus->font();
    refusFont.setBold(true);
    lbRefus->setFont(refusFont);
    // Shown only while some name is refused.
    lbRefus->hide();

    // The filter goes on editable_ only. spaceFiltered_ and compared_ hold only editable fields,
    // so each gets its key and focus handling.
    for (QLineEdit* e : editable_)
        e->installEventFilter(this);
    for (QLineEdit* e : editable_)
        connect(e, &QLineEdit::textChanged, this, [this, e] { CheckNames(e); });
}

void TAffectMicDlg::showEvent(QShowEvent* event)
{
    // Only a show asked for by the program refills the fields, so each opening discards edits left
    // from a previous abandon. A spontaneous show, such as a restore, keeps them.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TAffectMicDlg::FormShow()
{
    auto text = [this](int index) { return FromCp1252(prog_.Mic[index]); };
    // Writing each plus field also writes its minus mirror through textChanged.
    for (const auto& [field, index] : stored_)
        field->setText(text(index));

    // The wiring of each input, told by which of its two texts hold a name.
    for (const Input& in : inputs_) {
        const QString m = text(MicENTM(in.number));
        const QString p = text(MicENTP(in.number));
        // Both texts named gives list 2 and the minus-side name. Only one named gives list 0
        // (minus) or 1 (plus) and that name. Neither named leaves the list and field as they were.
        if (m != NC && p != NC) {
            in.list->setCurrentIndex(2);
            in.field->setText(m);
        } else {
            if (m != NC) {
                in.list->setCurrentIndex(0);
                in.field->setText(m);
            }
            if (p != NC) {
                in.list->setCurrentIndex(1);
                in.field->setText(p);
            }
        }
    }
}

bool TAffectMicDlg::CheckUnique(const QLineEdit* field, const QString& text) const
{
    // Any number of fields may hold NC.
    if (text == NC)
        return true;
    // Only fields in compared_ (plus fields and logic inputs) are looked at.
    for (const QLineEdit* other : compared_)
        if (other != field && other->text() == text)
            return false;
    return true;
}

void TAffectMicDlg::eExit(QLineEdit* field)
{
    // setText fires textChanged, which already runs CheckNames once; this call covers a field
    // whose text did not change.
    if (field->text().isEmpty())
        field->setText(NC);
    CheckNames(field);
}

bool TAffectMicDlg::CheckNames(QLineEdit* changed)
{
    const auto refused = [this](QLineEdit* field) {
        return std::find(refused_.begin(), refused_.end(), field) != refused_.end();
    };
    // Only the field just changed is added, so of two equal names the later one is marked. For
    // example, X holds "ent1" and Y types "ent1": Y is refused, and it is dropped again once
    // either X or Y changes.
    if (changed && !CheckUnique(changed, changed->text()) && !refused(changed))
        refused_.push_back(changed);
    // A name refused before is accepted once either of the two has changed.
    std::erase_if(refused_, [this](QLineEdit* field) { return CheckUnique(field, field->text()); });
    for (QLineEdit* field : editable_) {
        const bool duplicate = refused(field);
        QPalette pal = field->palette();
        // Refused fields turn pink; every other editable field goes back to white.
        pal.setColor(QPalette::Base, duplicate ? QColor(255, 200, 200) : QColor(clWhite));
        field->setPalette(pal);
    }
    lbRefus->setVisible(!refused_.empty());
    // The message names the first refused name only.
    if (!refused_.empty())
        lbRefus->setText(TwiceText(refused_.front()->text()));
    return refused_.empty();
}

bool TAffectMicDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && Contains(spaceFiltered_, watched)) {
        // EditKeyPress
        if (static_cast<QKeyEvent*>(event)->text() == QStringLiteral(" ")) {
            static_cast<QLineEdit*>(watched)->insert(QStringLiteral("_"));
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && Contains(editable_, watched)) {
        // Leaving the whole window is not leaving the field.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching windows or opening a popup is not a focus loss from the field, so NC is not
        // filled in then.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            eExit(static_cast<QLineEdit*>(watched));
    }
    return QDialog::eventFilter(watched, event);
}

void TAffectMicDlg::pbValiderClick()
{
    // A field still holding the focus (VALIDER reached from the keyboard) is dealt with
    // as if it had been left.
    if (auto* focused = qobject_cast<QLineEdit*>(focusWidget()); focused && Contains(editable_, focused))
        eExit(focused);
    // Two connections of one name: nothing is written, the names stay as typed.
    if (!refused_.empty()) {
        // The refused field takes the focus so the person can change it at once.
        lbRefus->setText(DicoText("ValiderRefuse", "VALIDER refusé : %1", TwiceText(refused_.front()->text())));
        refused_.front()->setFocus();
        return;
    }

    // Minus fields are not in stored_; their pins are written through their plus field.
    for (const auto& [field, index] : stored_)
        prog_.Mic[index] = ToCp1252(field->text());
    const std::string nc = "NC";
    for (const Input& in : inputs_) {
        const std::string name = ToCp1252(in.field->text());
        std::string& m = prog_.Mic[MicENTM(in.number)];
        std::string& p = prog_.Mic[MicENTP(in.number)];
        // List index 1 (+Bat.) stores the name on the plus side and NC on the minus side. Index 2
        // stores it on both. Index 0 stores it on the minus side with NC on the plus side.
        switch (in.list->currentIndex()) {
        case 1:
            p = name;
            m = nc;
            break;
        case 2:
            m = name;
            p = name;
            break;
        default:
            m = name;
            p = nc;
            break;
        }
    }
    // Accepted only after every text has been written into prog_.
    accept();
}

} // namespace ziv
