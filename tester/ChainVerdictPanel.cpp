#include "tester/ChainVerdictPanel.h"

#include "model/Dictionary.h"
#include "records/BackgroundReads.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace ziv {

namespace {

QString BreakText(TChainBreak kind, const TChainCheck& check)
{
    switch (kind) {
    case TChainBreak::Changed: return DicoText("HistoChaineChange", "un enregistrement a été changé");
    case TChainBreak::Missing: return DicoText("HistoChaineManque", "un numéro manque");
    case TChainBreak::OutOfOrder:
        return DicoText("HistoChaineDesordre", "des enregistrements ne sont plus dans l'ordre");
    case TChainBreak::TailCut:
        return DicoText("HistoChaineFinCoupee",
                        "les derniers enregistrements du poste ont été supprimés (le serveur en a reçu jusqu'au n° %1)",
                        check.ServerHeadSeq);
    case TChainBreak::None: break;
    }
    return {};
}

// The looks of the three verdicts and of a check under way.
const char* const IntactLook = "QLabel { background: #d6f0d6; color: #006000; font-weight: bold; padding: 2px 8px; }";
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
    row->addWidget(lbChaine_, 0);
    pbVerifierChaine_ = new QPushButton(DicoText("HistoChaineVerifier", "Vérifier l'historique"), this);
    pbVerifierChaine_->setObjectName(QStringLiteral("pbVerifierChaine"));
    pbVerifierChaine_->setToolTip(DicoText("HistoChaineVerifierBulle",
                                           "Parcourt la chaîne des enregistrements du poste, et sa copie sur le "
                                           "serveur de l'usine : un enregistrement changé, supprimé ou déplacé y "
                                           "est trouvé."));
    connect(pbVerifierChaine_, &QPushButton::clicked, this, &TChainVerdictPanel::pbVerifierChaineClick);
    row->addWidget(pbVerifierChaine_);
    row->addStretch(1);
    // The windows opened at once over one large database walk it once.
    Check(true);
}

bool TChainVerdictPanel::Checking() const { return reads_->Pending() > 0; }

void TChainVerdictPanel::pbVerifierChaineClick()
{
    if (!Checking())
        Check(false);
}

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
    switch (check.ExitCode()) {
    case 0:
        return DicoText("HistoChaineIntacte", "Historique intact : %1 enregistrement(s), jusqu'au n° %2",
                        check.Local.Records, check.Local.HeadSeq);
    case 1: {
        const bool local = check.Local.Break != TChainBreak::None;
        const TChainWalk& walk = local ? check.Local : check.Server;
        if (walk.Break == TChainBreak::None)
            return check.Verdict();
        const QString what = BreakText(walk.Break, check);
        return local
            ? DicoText("HistoChaineModifiee", "Historique modifié à partir du n° %1 : %2", walk.FirstBroken, what)
            : DicoText("HistoChaineModifieeServeur",
                       "Historique modifié à partir du n° %1 dans la copie du serveur : %2", walk.FirstBroken, what);
    }
    default: break;
    }
    QString why = !check.Local.Checked ? check.Local.Error : check.Server.Error;
    if (why.isEmpty())
        why = check.Verdict();
    return DicoText("HistoChaineNonVerifiee", "Historique non vérifié : %1",
                    why.replace(QLatin1Char('\n'), QLatin1Char(' ')));
}

void TChainVerdictPanel::Show(const TChainCheck& check)
{
    lastExitCode_ = check.ExitCode();
    pbVerifierChaine_->setEnabled(true);
    lbChaine_->setText(VerdictText(check));
    lbChaine_->setStyleSheet(QLatin1String(lastExitCode_ == 0       ? IntactLook
                                               : lastExitCode_ == 1 ? BrokenLook
                                                                    : UnknownLook));
    QString tip = DicoText("HistoChaineBulle", "Vérifié à %1. Poste %2 : %3 enregistrement(s), dernier n° %4.",
                           QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")), check.Station,
                           check.Local.Records, check.Local.HeadSeq);
    if (check.ServerAsked)
        tip += QLatin1Char(' ') +
            DicoText("HistoChaineBulleServeur", "Serveur : %1 enregistrement(s) du poste, dernier n° reçu %2.",
                     check.Server.Records, check.ServerHeadSeq);
    lbChaine_->setToolTip(tip);
    emit Checked();
}

} // namespace ziv
