/*
 * Edits a program's one-line summary and its four free texts in a fixed-size dialog, converting
 * between the program's Windows-1252 strings and Qt text. Each show made by the code reloads all
 * five fields from the program, so a dialog shown again drops edits that were never validated.
 * VALIDER writes all five fields back and accepts. ABANDONNER, or Escape, rejects and leaves the
 * program as it was.
 */
#include "app/DescriptifDlg.h"
#include "ui/WindowStyle.h"

#include "model/Dictionary.h"
#include "model/Programme.h"
#include "model/Text.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

namespace ziv {

namespace {

QGroupBox* Group(QWidget* parent, const char* name, const QString& title, const QRect& geometry)
{
    return MakeGroup(parent, name, title, geometry, clCream);
}

// Each memo's group box is 112 pixels high, so tops of 58, 174, 290 and 406 leave a 4-pixel gap
// between the four groups, stacked under the summary group.
QPlainTextEdit* Memo(QWidget* parent, const char* name, const char* groupName, const QString& title, int top)
{
    QGroupBox* g = Group(parent, groupName, title, QRect(8, top, 523, 112));
    auto* m = new QPlainTextEdit(g);
    m->setObjectName(name);
    m->setGeometry(8, 18, 507, 88);
    // Long lines wrap on screen only; Enter starts a new line, Tab leaves the field.
    m->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m->setTabChangesFocus(true);
    return m;
}

} // namespace

TDescriptifDlg::TDescriptifDlg(TProgramme& prog, QWidget* parent)
    : QDialog(parent)
    , prog_(prog)
{
    setObjectName("DescriptifDlg");
    setWindowTitle(DicoText("TitreDescriptif", "Descriptif de fonctionnement du bloc"));
    setFixedSize(539, 600);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, clSkyBlue);
    setPalette(pal);
    setAutoFillBackground(true);

    QGroupBox* gbResume = Group(this, "gbResume", DicoText("DescriptifResume", "Resumé :"), QRect(8, 4, 523, 50));
    edResume = new QLineEdit(gbResume);
    edResume->setObjectName("eResume");
    edResume->setGeometry(8, 20, 507, 22);
    meFonctionnement =
        Memo(this, "Fonctionnement", "gbFonctionnement", DicoText("DescriptifFonctionnement", "Fonctionnement :"), 58);
    meChargesOuvertes = Memo(this, "ChargesOuvertes", "gbChargesOuvertes",
                             DicoText("DescriptifChargesOuvertes", "Détection de charges ouvertes :"), 174);
    meDelestage = Memo(this, "Delestage", "gbDelestage", DicoText("DescriptifDelestage", "Délestage :"), 290);
    meCoupureAuto =
        Memo(this, "CoupureAuto", "gbCoupureAuto", DicoText("DescriptifCoupureAuto", "Marche / Arret :"), 406);

    // Escape presses ABANDONNER (the dialog's reject); Enter, outside the multi-line
    // fields, presses VALIDER, or ABANDONNER while that button has the focus.
    pbAnnuler = new QPushButton(DicoText("BoutonAbandonner", "ABANDONNER"), this);
    pbAnnuler->setObjectName("pbAnnuler");
    pbAnnuler->setGeometry(8, 529, 233, 65);
    pbOk = new QPushButton(DicoText("BoutonValider", "VALIDER"), this);
    pbOk->setObjectName("pbOk");
    pbOk->setGeometry(298, 529, 233, 65);
    pbOk->setAutoDefault(false);
    pbOk->setDefault(true);
    connect(pbAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(pbOk, &QPushButton::clicked, this, &TDescriptifDlg::pbOkClick);
}

std::vector<std::string> TDescriptifDlg::LinesOf(const QString& text)
{
    std::vector<std::string> lines;
    // An empty field stores an empty list rather than one empty line, and TextOf of an empty list
    // gives back an empty text.
    if (text.isEmpty())
        return lines;
    QStringList parts = text.split(QLatin1Char('\n'));
    // Example: "a\nb\n" splits into "a", "b" and "", and dropping that last part gives two lines.
    // TextOf turns them back into "a\nb\n", so an unedited field stores the same lines again.
    if (text.endsWith(QLatin1Char('\n')))
        parts.removeLast();
    for (QString part : parts) {
        // A carriage return left by pasted CR-LF text is stripped, so it never ends up inside a
        // stored line.
        if (part.endsWith(QLatin1Char('\r')))
            part.chop(1);
        lines.push_back(ToCp1252(part));
    }
    return lines;
}

QString TDescriptifDlg::TextOf(const std::vector<std::string>& lines)
{
    QString text;
    for (const std::string& line : lines)
        text += FromCp1252(line) + QLatin1Char('\n');
    return text;
}

void TDescriptifDlg::showEvent(QShowEvent* event)
{
    // Events the window system sends by itself, such as a restore from minimised, do not reload,
    // so text being edited survives them; only a show made by the code refills the fields.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TDescriptifDlg::FormShow()
{
    meFonctionnement->clear();
    meChargesOuvertes->clear();
    meDelestage->clear();
    meCoupureAuto->clear();
    edResume->setText(FromCp1252(prog_.Resume));
    meFonctionnement->setPlainText(TextOf(prog_.Fonctionnement));
    meChargesOuvertes->setPlainText(TextOf(prog_.ChargesOuvertes));
    meDelestage->setPlainText(TextOf(prog_.Delestage));
    meCoupureAuto->setPlainText(TextOf(prog_.CoupureAuto));
}

void TDescriptifDlg::pbOkClick()
{
    // All five fields are read before accept(), so the program already holds the new texts when
    // the caller sees the dialog accepted.
    prog_.Fonctionnement = LinesOf(meFonctionnement->toPlainText());
    prog_.ChargesOuvertes = LinesOf(meChargesOuvertes->toPlainText());
    prog_.Delestage = LinesOf(meDelestage->toPlainText());
    prog_.CoupureAuto = LinesOf(meCoupureAuto->toPlainText());
    prog_.Resume = ToCp1252(edResume->text());
    accept();
}

} // namespace ziv
