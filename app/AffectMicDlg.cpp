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

namespace ziv {

namespace {

const QColor ReadOnlyGrey(224, 224, 224);
const QString NC = QStringLiteral("NC");

enum class Pin { Output, Input, Other };
enum class Side { A, B };

int RowTop(int pin) { return 32 + (pin - 1) * 24; }

void PinLabel(QWidget* group, Side side, int pin, const QString& text, Pin kind)
{
    auto* l = new QLabel(text, group);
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
QLineEdit* Field(QWidget* group, Side side, int pin, const char* name, bool readOnly = false, bool input = false)
{
    auto* e = new QLineEdit(NC, group);
    e->setObjectName(name);
    if (side == Side::A)
        e->setGeometry(136, RowTop(pin), input ? 88 : 168, 21);
    else
        e->setGeometry(440, RowTop(pin), input ? 68 : 145, 21);
    if (readOnly) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus); // not a Tab stop
        QPalette pal = e->palette();
        pal.setColor(QPalette::Base, ReadOnlyGrey);
        e->setPalette(pal);
    }
    return e;
}

QComboBox* WiringList(QWidget* group, Side side, int pin, const char* name)
{
    auto* cb = new QComboBox(group);
    cb->setObjectName(name);
    // By position: 0 wired to minus, 1 to plus, 2 to either.
    cb->addItems({DicoText("CablageMoinsBat", "- Bat."), DicoText("CablagePlusBat", "+Bat."),
                  DicoText("CablagePlusOuMoinsBat", "+ou- Bat.")});
    cb->setEditable(false);
    cb->setCurrentIndex(0);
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

    // J2, white: POW1..POW4 and the four logic inputs. Built in Tab order, A column first.
    PinLabel(gbJ2, Side::A, 1, DicoText("BrocheSortiePlus", "%1 - Sortie + %2 :", "A1", "POW1"), Pin::Output);
    eJ2A1 = Field(gbJ2, Side::A, 1, "eJ2A1");
    PinLabel(gbJ2, Side::A, 2, DicoText("BrocheSortiePlus", "%1 - Sortie + %2 :", "A2", "POW2"), Pin::Output);
    eJ2A2 = Field(gbJ2, Side::A, 2, "eJ2A2");
    PinLabel(gbJ2, Side::A, 3, DicoText("BrocheSortiePlus", "%1 - Sortie + %2 :", "A3", "POW3"), Pin::Output);
    eJ2A3 = Field(gbJ2, Side::A, 3, "eJ2A3");
    PinLabel(gbJ2, Side::A, 5, DicoText("BrocheSortiePlus", "%1 - Sortie + %2 :", "A5", "POW4"), Pin::Output);
    eJ2A5 = Field(gbJ2, Side::A, 5, "eJ2A5");
    PinLabel(gbJ2, Side::A, 6, DicoText("BrocheEntree", "%1 - Ent%2 :", "A6", "1"), Pin::Input);
    eJ2A6 = Field(gbJ2, Side::A, 6, "eJ2A6", false, true);
    cbJ2A6CxTension = WiringList(gbJ2, Side::A, 6, "cbJ2A6CxTension");
    PinLabel(gbJ2, Side::A, 7, DicoText("BrocheEntree", "%1 - Ent%2 :", "A7", "2"), Pin::Input);
    eJ2A7 = Field(gbJ2, Side::A, 7, "eJ2A7", false, true);
    cbJ2A7CxTension = WiringList(gbJ2, Side::A, 7, "cbJ2A7CxTension");
    PinLabel(gbJ2, Side::B, 1, DicoText("BrocheMoins", "%1 - moins %2 :", "B1", "POW1"), Pin::Output);
    eJ2B1 = Field(gbJ2, Side::B, 1, "eJ2B1", true);
    PinLabel(gbJ2, Side::B, 2, DicoText("BrocheMoins", "%1 - moins %2 :", "B2", "POW2"), Pin::Output);
    eJ2B2 = Field(gbJ2, Side::B, 2, "eJ2B2", true);
    PinLabel(gbJ2, Side::B, 3, DicoText("BrocheMoins", "%1 - moins %2 :", "B3", "POW3"), Pin::Output);
    eJ2B3 = Field(gbJ2, Side::B, 3, "eJ2B3", true);
    PinLabel(gbJ2, Side::B, 4, DicoText("BrocheEntree", "%1 - Ent%2 :", "B4", "4"), Pin::Input);
    eJ2B4 = Field(gbJ2, Side::B, 4, "eJ2B4", false, true);
    cbJ2B4CxTension = WiringList(gbJ2, Side::B, 4, "cbJ2B4CxTension");
    PinLabel(gbJ2, Side::B, 5, DicoText("BrocheMoins", "%1 - moins %2 :", "B5", "POW4"), Pin::Output);
    eJ2B5 = Field(gbJ2, Side::B, 5, "eJ2B5", true);
    PinLabel(gbJ2, Side::B, 6, DicoText("BrocheEntree", "%1 - Ent%2 :", "B6", "3"), Pin::Input);
    eJ2B6 = Field(gbJ2, Side::B, 6, "eJ2B6", false, true);
    cbJ2B6CxTension = WiringList(gbJ2, Side::B, 6, "cbJ2B6CxTension");
    PinLabel(gbJ2, Side::B, 7, DicoText("BrocheMoinsBatterie", "%1 - moins batterie", "B7"), Pin::Other);

    // J3, black: POW5..POW12 and the analogue input.
    PinLabel(gbJ3, Side::A, 1, DicoText("BrocheSortiePlus", "%1 - Sortie + %2 :", "A1", "POW5"), Pin::Output);
    eJ3A1 = Field(gbJ3, Side::A, 1, "eJ3A1");
    PinLabel(gbJ3, Side::A, 2, DicoText("BrocheSortiePlus", "%1 - Sortie + %2 :", "A2", "POW6"), Pin::Output);
    eJ3A2 = Field(gbJ3, Side::A, 2, "eJ3A2");
    PinLabel(gbJ3, Side::A, 3, DicoText("BrocheSortiePlus", "%1 - Sortie + %2 :", "A3", "POW7"), Pin::Output);
    eJ3A3 = Field(gbJ3, Side::A, 3, "eJ3A3");
    PinLabel(gbJ3, Side::A, 5, DicoText("BrocheSortiePlus", "%1 - Sortie + %2 :", "A5", "POW8"), Pin::Output);
    eJ3A5 = Field(gbJ3, Side::A, 5, "eJ3A5");
    PinLabel(gbJ3, Side::A, 6, DicoText("BrocheSortie", "%1 - Sortie %2 :", "A6", "POW10 (CO)"), Pin::Output);
    eJ3A6 = Field(gbJ3, Side::A, 6, "eJ3A6");
    PinLabel(gbJ3, Side::A, 7, DicoText("BrocheEntreeAnalog", "%1 - Entrée analog :", "A7"), Pin::Input);
    eJ3A7 = Field(gbJ3, Side::A, 7, "eJ3A7");
    PinLabel(gbJ3, Side::B, 1, DicoText("BrocheMoins", "%1 - moins %2 :", "B1", "POW5"), Pin::Output);
    eJ3B1 = Field(gbJ3, Side::B, 1, "eJ3B1", true);
    PinLabel(gbJ3, Side::B, 2, DicoText("BrocheMoins", "%1 - moins %2 :", "B2", "POW6"), Pin::Output);
    eJ3B2 = Field(gbJ3, Side::B, 2, "eJ3B2", true);
    PinLabel(gbJ3, Side::B, 3, DicoText("BrocheMoins", "%1 - moins %2 :", "B3", "POW7"), Pin::Output);
    eJ3B3 = Field(gbJ3, Side::B, 3, "eJ3B3", true);
    PinLabel(gbJ3, Side::B, 4,
             DicoText("BrocheSortie", "%1 - Sortie %2 :", "B4", DicoText("BrocheB4Pow9", "POW9 (C0)")), Pin::Output);
    eJ3B4 = Field(gbJ3, Side::B, 4, "eJ3B4");
    PinLabel(gbJ3, Side::B, 5, DicoText("BrocheMoins", "%1 - moins %2 :", "B5", "POW8"), Pin::Output);
    eJ3B5 = Field(gbJ3, Side::B, 5, "eJ3B5", true);
    PinLabel(gbJ3, Side::B, 6, DicoText("BrocheSortie", "%1 - Sortie %2 :", "B6", "POW11 (CO)"), Pin::Output);
    eJ3B6 = Field(gbJ3, Side::B, 6, "eJ3B6");
    PinLabel(gbJ3, Side::B, 7, DicoText("BrocheSortie", "%1 - Sortie %2 :", "B7", "POW12 (CO)"), Pin::Output);
    eJ3B7 = Field(gbJ3, Side::B, 7, "eJ3B7");

    pbAbandonner = new QPushButton(DicoText("BoutonAbandonner", "ABANDONNER"), this);
    pbAbandonner->setObjectName("pbAbandonner");
    pbAbandonner->setGeometry(128, 512, 97, 41);
    pbValider = new QPushButton(DicoText("BoutonValider", "VALIDER"), this);
    pbValider->setObjectName("pbValider");
    pbValider->setGeometry(384, 512, 97, 41);
    pbAbandonner->setAutoDefault(false);
    pbValider->setAutoDefault(false);
    connect(pbAbandonner, &QPushButton::clicked, this, &QDialog::reject);
    connect(pbValider, &QPushButton::clicked, this, &TAffectMicDlg::pbValiderClick);

    lRefus = new QLabel(this);
    lRefus->setObjectName("lRefus");
    lRefus->setGeometry(8, 560, 593, 54);
    lRefus->setWordWrap(true);
    lRefus->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    SetColour(lRefus, QPalette::WindowText, clRed);
    QFont refusFont = lRefus->font();
    refusFont.setBold(true);
    lRefus->setFont(refusFont);
    lRefus->hide();

    // eJ2A1Change ... eJ3A5Change: the negative pin of an output bears its name.
    const std::pair<QLineEdit*, QLineEdit*> follows[] = {
        {eJ2A1, eJ2B1}, {eJ2A2, eJ2B2}, {eJ2A3, eJ2B3}, {eJ2A5, eJ2B5},
        {eJ3A1, eJ3B1}, {eJ3A2, eJ3B2}, {eJ3A3, eJ3B3}, {eJ3A5, eJ3B5},
    };
    for (const auto& [a, b] : follows) {
        QLineEdit* target = b;
        connect(a, &QLineEdit::textChanged, target, &QLineEdit::setText);
    }

    compared_ = {eJ2A1, eJ2A2, eJ2A3, eJ2A5, eJ3A1, eJ3A2, eJ3A3, eJ3A5, eJ2A6, eJ2A7, eJ2B4, eJ2B6};
    spaceFiltered_ = {eJ2A1, eJ2A2, eJ2A3, eJ2A5, eJ3A1, eJ3A2, eJ3A3, eJ3A5, eJ3A6, eJ3A7, eJ3B4, eJ3B6, eJ3B7};
    editable_ = compared_;
    editable_.insert(editable_.end(), {eJ3A6, eJ3A7, eJ3B4, eJ3B6, eJ3B7});
    for (QLineEdit* e : editable_)
        e->installEventFilter(this);
    for (QLineEdit* e : editable_)
        connect(e, &QLineEdit::textChanged, this, [this, e] { CheckNames(e); });
    inputs_ = {{cbJ2A6CxTension, eJ2A6, 1},
               {cbJ2A7CxTension, eJ2A7, 2},
               {cbJ2B6CxTension, eJ2B6, 3},
               {cbJ2B4CxTension, eJ2B4, 4}};
}

void TAffectMicDlg::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TAffectMicDlg::FormShow()
{
    auto text = [this](int index) { return FromCp1252(prog_.Mic[index]); };
    eJ2A1->setText(text(MicPOW(1)));
    eJ2A2->setText(text(MicPOW(2)));
    eJ2A3->setText(text(MicPOW(3)));
    eJ2A5->setText(text(MicPOW(4)));
    eJ3A1->setText(text(MicPOW(5)));
    eJ3A2->setText(text(MicPOW(6)));
    eJ3A3->setText(text(MicPOW(7)));
    eJ3A5->setText(text(MicPOW(8)));
    eJ3B4->setText(text(MicPOW(9)));
    eJ3A6->setText(text(MicPOW(10)));
    eJ3B6->setText(text(MicPOW(11)));
    eJ3B7->setText(text(MicPOW(12)));
    eJ3A7->setText(text(MicENTANA));

    // The wiring of each input, told by which of its two texts hold a name.
    for (const Input& in : inputs_) {
        const QString m = text(MicENTM(in.number));
        const QString p = text(MicENTP(in.number));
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
    if (text == NC)
        return true;
    for (const QLineEdit* other : compared_)
        if (other != field && other->text() == text)
            return false;
    return true;
}

void TAffectMicDlg::eExit(QLineEdit* field)
{
    if (field->text().isEmpty())
        field->setText(NC);
    CheckNames(field);
}

bool TAffectMicDlg::CheckNames(QLineEdit* changed)
{
    const auto refused = [this](QLineEdit* field) {
        return std::find(refused_.begin(), refused_.end(), field) != refused_.end();
    };
    if (changed && !CheckUnique(changed, changed->text()) && !refused(changed))
        refused_.push_back(changed);
    // A name refused before is accepted once either of the two has changed.
    std::erase_if(refused_, [this](QLineEdit* field) { return CheckUnique(field, field->text()); });
    for (QLineEdit* field : editable_) {
        const bool duplicate = refused(field);
        QPalette pal = field->palette();
        pal.setColor(QPalette::Base, duplicate ? QColor(255, 200, 200) : QColor(clWhite));
        field->setPalette(pal);
    }
    lRefus->setVisible(!refused_.empty());
    if (!refused_.empty())
        lRefus->setText(TwiceText(refused_.front()->text()));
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
        lRefus->setText(DicoText("ValiderRefuse", "VALIDER refusé : %1", TwiceText(refused_.front()->text())));
        refused_.front()->setFocus();
        return;
    }

    auto set = [this](int index, const QLineEdit* field) { prog_.Mic[index] = ToCp1252(field->text()); };
    set(MicPOW(1), eJ2A1);
    set(MicPOW(2), eJ2A2);
    set(MicPOW(3), eJ2A3);
    set(MicPOW(4), eJ2A5);
    set(MicPOW(5), eJ3A1);
    set(MicPOW(6), eJ3A2);
    set(MicPOW(7), eJ3A3);
    set(MicPOW(8), eJ3A5);
    set(MicPOW(9), eJ3B4);
    set(MicPOW(10), eJ3A6);
    set(MicPOW(11), eJ3B6);
    set(MicPOW(12), eJ3B7);
    set(MicENTANA, eJ3A7);
    const std::string nc = "NC";
    for (const Input& in : inputs_) {
        const std::string name = ToCp1252(in.field->text());
        std::string& m = prog_.Mic[MicENTM(in.number)];
        std::string& p = prog_.Mic[MicENTP(in.number)];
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
    accept();
}

} // namespace ziv
