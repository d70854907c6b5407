/*
 * Shows the verdict of the check of the station's chain of records as a coloured label, with a
 * button to check again. The constructor starts the first check through a TBackgroundReads,
 * joining one already running for the same database; the button starts a new one only when none is
 * pending. Each check runs the same way: Check disables the button and shows "en cours"; when the
 * check ends, Show writes the verdict, picks its colour from the exit code, builds a tooltip with
 * the counts and emits Checked. VerdictText turns the check into words without touching the panel.
 */
#include "tester/ChainVerdictPanel.h"

#include "model/Dictionary.h"
#include "records/BackgroundReads.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace ziv {

namespace {

// The looks of the three verdicts and of a check under way.
const char* const IntactLook = "QLabel { background: #d6f0d6; color: #006000; font-weight: bold; padding: 2px 8px; }";
// Show picks these by exit code: 0 IntactLook, 1 BrokenLook, any other UnknownLook.
const char* const BrokenLook = "QLabel { background: #ffd6d6; color: #b00000; font-weight: bold; padding: 2px 8px; }";
const char* const UnknownLook = "QLabel { background: #ececec; color: #404040; font-weight: bold; padding: 2px 8px; }";
const char* const CheckingLook = "QLabel { color: #404040; padding: 2px 8px; }";

} // namespace

TChainVerdictPanel::TChainVerdictPanel(TRecordSettings settings, QWidget* parent)
    : QWidget(parent)
    , settings_(std::move(settings))
    , reads_(new TBackgroundReads(this))
{
    setObjectName(QStringLiteral("pnChaine"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    lbChaine_ = new QLabel(this);
    lbChaine_->setObjectName(QStringLiteral("lbChaine"));
    lbChaine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long reason (a server's message) wraps rather than widening the window.
    lbChaine_->setWordWrap(true);
    row->addWidget(lbChaine_, 1);
    pbVerifierChaine_ = new QPushButton(DicoText("HistoChaineVerifier", "Vérifier l'historique"), this);
    pbVerifierChaine_->setObjectName(QStringLiteral("pbVerifierChaine"));
    pbVerifierChaine_->setToolTip(DicoText("HistoChaineVerifierBulle",
                                           "Parcourt la chaîne des enregistrements du poste, et sa copie sur le "
                                           "serveur de l'usine : un enregistrement changé, supprimé ou déplacé y "
                                           "est trouvé."));
    connect(pbVerifierChaine_, &QPushButton::clicked, this, &TChainVerdictPanel::pbVerifierChaineClick);
    row->addWidget(pbVerifierChaine_, 0, Qt::AlignTop);
    // The windows opened at once over one large database walk it once.
    Check(true);
}

// reads_ only ever starts chain checks here, so a pending read means a check is under way.
bool TChainVerdictPanel::Checking() const { return reads_->Pending() > 0; }

void TChainVerdictPanel::pbVerifierChaineClick()
{
    // A click while a check is pending does nothing, so two checks never overlap from this panel.
    if (!Checking())
        Check(false);
}

// joinRunning is true only from the constructor; the button always asks for a fresh walk.
void TChainVerdictPanel::Check(bool joinRunning)
{
    pbVerifierChaine_->setEnabled(false);
    lbChaine_->setStyleSheet(QLatin1String(CheckingLook));
    lbChaine_->setText(DicoText("HistoChaineEnCours", "Vérification de l'historique..."));
    reads_->CheckChain(
        settings_, [this](const TChainCheck& check) { Show(check); }, joinRunning);
}

QString TChainVerdictPanel::VerdictText(const TChainCheck& check)
{
    // For code 0, the "empty" wording needs no records on both sides; otherwise the count and last
    // number shown are the local ones.
    switch (check.ExitCode()) {
    case 0:
        if (check.Local.Records == 0 && check.Server.Records == 0)
            return DicoText("HistoChaineVide", "Historique intact : aucun flashage enregistré");
        return DicoText("HistoChaineIntacte", "Historique intact : %1 enregistrement(s), jusqu'au n° %2",
                        check.Local.Records, check.Local.HeadSeq);
    case 1:
        // What was found, from which number, and where: as the command line says it.
        return DicoText("HistoChaineModifiee", "Historique %1", check.Verdict());
    default: break;
    }
    // The local error is the reason only when the local check did not complete; else the server's
    // error, and failing both, the check's own verdict.
    QString why = !check.Local.Checked && !check.Local.Error.isEmpty() ? check.Local.Error : check.Server.Error;
    if (why.isEmpty())
        why = check.Verdict();
    // simplified() folds a server's multi-line message into one line of single spaces.
    return DicoText("HistoChaineNonVerifiee", "Historique non vérifié : %1", why.simplified());
}

void TChainVerdictPanel::Show(const TChainCheck& check)
{
    // Kept for LastExitCode, which gives -1 until this first runs.
    lastExitCode_ = check.ExitCode();
    pbVerifierChaine_->setEnabled(true);
    lbChaine_->setText(VerdictText(check));
    lbChaine_->setStyleSheet(QLatin1String(lastExitCode_ == 0       ? IntactLook
                                               : lastExitCode_ == 1 ? BrokenLook
                                                                    : UnknownLook));
    // The time is when the result is shown, on the local clock, not when the check started.
    QString tip = DicoText("HistoChaineBulle", "Vérifié à %1. Poste %2 : %3 enregistrement(s), dernier n° %4.",
                           QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")), check.Station,
                           check.Local.Records, check.Local.HeadSeq);
    // The server's counts are added only when the server was asked.
    if (check.ServerAsked)
        tip += QLatin1Char(' ') +
            DicoText("HistoChaineBulleServeur", "Serveur : %1 enregistrement(s) du poste, dernier n° reçu %2.",
                     check.Server.Records, check.ServerHeadSeq);
    lbChaine_->setToolTip(tip);
    // Emitted after the label, colour and tooltip are set, so a listener reads the verdict already
    // shown.
    emit Checked();
}

} // namespace ziv
