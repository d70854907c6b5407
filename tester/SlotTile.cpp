#include "tester/SlotTile.h"

#include "link/PortName.h"
#include "model/Dictionary.h"
#include "model/Text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace ziv {

TSlotTile::TSlotTile(int slot, const std::string& port, const std::string& connector, QWidget* parent)
    : QFrame(parent)
    , slot_(slot)
{
    setObjectName(QStringLiteral("tuilePoste%1").arg(slot + 1));
    setFrameShape(QFrame::Box);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(2);

    QFont bold = font();
    bold.setBold(true);
    QString name = QStringLiteral("%1. %2").arg(slot + 1).arg(ShownPortName(port));
    if (!connector.empty())
        name += QStringLiteral(" (%1)").arg(FromCp1252(connector));
    lbPort_ = new QLabel(name, this);
    lbPort_->setFont(bold);
    lbPort_->setToolTip(name);
    column->addWidget(lbPort_);

    lbEtat_ = new QLabel(DicoText("PosteArrete", "Arrêté."), this);
    column->addWidget(lbEtat_);
    auto* row = new QHBoxLayout;
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setMaximumHeight(14);
    row->addWidget(progress_, 1);
    lbTemps_ = new QLabel(QStringLiteral("0:00"), this);
    row->addWidget(lbTemps_);
    column->addLayout(row);

    lbResultat_ = new QLabel(this);
    QFont big = bold;
    big.setPixelSize(24);
    lbResultat_->setFont(big);
    lbResultat_->setAlignment(Qt::AlignCenter);
    column->addWidget(lbResultat_);
    lbRaison_ = new QLabel(this);
    lbRaison_->setWordWrap(true);
    QFont small = font();
    small.setPixelSize(10);
    lbRaison_->setFont(small);
    column->addWidget(lbRaison_, 1);

    lbCompte_ = new QLabel(this);
    column->addWidget(lbCompte_);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    pbDemarrer_ = new QPushButton(DicoText("PosteDemarrer", "Démarrer"), this);
    pbArreter_ = new QPushButton(DicoText("PosteArreter", "Arrêter"), this);
    pbArreter_->setEnabled(false);
    bottom->addWidget(pbDemarrer_);
    bottom->addWidget(pbArreter_);
    column->addLayout(bottom);
    connect(pbDemarrer_, &QPushButton::clicked, this, [this] { emit StartAsked(slot_); });
    connect(pbArreter_, &QPushButton::clicked, this, [this] { emit StopAsked(slot_); });

    tick_.setInterval(1000);
    connect(&tick_, &QTimer::timeout, this, &TSlotTile::ShowTime);
    lbCompte_->setText(DicoText("PosteCompteTuile", "Bons : %1, échecs : %2", 0, 0));
}

QString TSlotTile::PortText() const { return lbPort_->text(); }
QString TSlotTile::StateText() const { return lbEtat_->text(); }
QString TSlotTile::ResultText() const { return lbResultat_->text(); }
QString TSlotTile::ReasonText() const { return lbRaison_->text(); }
QString TSlotTile::CountsText() const { return lbCompte_ ? lbCompte_->text() : QString(); }
QString TSlotTile::TimeText() const { return lbTemps_->text(); }
int TSlotTile::ProgressValue() const { return progress_->value(); }

namespace {
QString MinutesSeconds(qint64 s) { return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0')); }
} // namespace

void TSlotTile::ShowTime()
{
    const QString elapsed = MinutesSeconds(elapsed_.isValid() ? elapsed_.elapsed() / 1000 : 0);
    if (leftMs_ < 0) {
        lbTemps_->setText(elapsed);
        return;
    }
    // Counted down between the events, to the whole second above.
    const qint64 left = std::max<qint64>(0, leftMs_ - sinceLeft_.elapsed());
    lbTemps_->setText(DicoText("PosteTempsReste", "%1, reste %2", elapsed, MinutesSeconds((left + 999) / 1000)));
}

void TSlotTile::ShowProblem(const QString& text)
{
    lbEtat_->setText(DicoText("PosteArrete", "Arrêté."));
    reason_ = text;
    ShowReason(true);
}

void TSlotTile::ShowReason(bool alarm)
{
    QString text = reason_;
    if (!note_.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + note_;
    lbRaison_->setText(text);
    lbRaison_->setStyleSheet(alarm || !note_.isEmpty() ? QStringLiteral("color: #b00000") : QString());
}

void TSlotTile::Show(const TSlotEvent& e)
{
    if (!e.Note.isEmpty() && !e.Final) {
        // About another slot: this one goes on with what it was doing.
        note_ = e.Note;
        ShowReason(!resultGood_);
        return;
    }
    const QString serial = FromCp1252(e.Serial);
    const bool running = e.Phase != TSlotPhase::Stopped;
    // The time left, while the block takes its program and that can be told.
    const bool measured =
        e.Phase == TSlotPhase::Sending || e.Phase == TSlotPhase::Verifying || e.Phase == TSlotPhase::Copy;
    leftMs_ = measured ? e.LeftMs : -1;
    sinceLeft_.start();
    pbDemarrer_->setEnabled(!running);
    pbArreter_->setEnabled(running);
    switch (e.Phase) {
    case TSlotPhase::Stopped:
        lbEtat_->setText(DicoText("PosteArrete", "Arrêté."));
        tick_.stop();
        break;
    case TSlotPhase::Waiting:
        lbEtat_->setText(DicoText("PosteEnAttente", "En attente d'un bloc ..."));
        progress_->setValue(0);
        break;
    case TSlotPhase::Identifying: lbEtat_->setText(DicoText("PosteIdentification", "Identification ...")); break;
    case TSlotPhase::Serial:
        // The number is being read: it is shown once known.
        if (!serial.isEmpty())
            lbEtat_->setText(DicoText("PosteNumeroSerie", "Bloc n° %1", serial));
        note_.clear(); // another attempt: what was said of the last block is no longer so
        // The block answered: its attempt's time begins.
        elapsed_.start();
        ShowTime();
        tick_.start();
        break;
    case TSlotPhase::Sending:
        lbEtat_->setText(DicoText("PosteEnvoi", "Bloc %1 : envoi %2 %", serial, qMax(0, e.Percent)));
        if (e.Percent >= 0)
            progress_->setValue(e.Percent);
        break;
    case TSlotPhase::Verifying:
        lbEtat_->setText(
            DicoText("PosteVerificationPourcent", "Bloc %1 : vérification %2 %", serial, qMax(0, e.Percent)));
        progress_->setValue(qMax(0, e.Percent));
        break;
    case TSlotPhase::Copy: lbEtat_->setText(DicoText("PosteCopie", "Bloc %1 : copie ...", serial)); break;
    case TSlotPhase::Done:
        lbEtat_->setText(DicoText("PosteTermine", "Terminé."));
        tick_.stop();
        ShowTime();
        break;
    }
    if (measured)
        ShowTime();
    if (!e.Note.isEmpty()) {
        note_ = e.Note;
        ShowReason(!resultGood_);
    }
    if (!e.Final)
        return;
    // Success as the station counts it: flashed, verified, copy written, nothing refused.
    resultGood_ = e.Report.Outcome == TFlashOutcome::Ok && e.Reason.isEmpty() && e.Report.Refusal.isEmpty();
    resultShown_ = true;
    ++(resultGood_ ? good_ : failed_);
    lbResultat_->setText(resultGood_ ? DicoText("PosteBon", "BON") : DicoText("PosteEchec", "ÉCHEC"));
    lbResultat_->setStyleSheet(resultGood_ ? QStringLiteral("color: white; background: #1a8f1a")
                                           : QStringLiteral("color: white; background: #c01010"));
    QStringList why;
    // Flashed without checksums: said first, before the success it qualifies.
    const QString unchecked = ChecksumsWarning(e.Report);
    if (!unchecked.isEmpty())
        why << unchecked;
    if (resultGood_) {
        why << DicoText("PosteBlocFlashe", "Bloc %1 flashé et vérifié.", serial);
    } else {
        if (!e.Reason.isEmpty())
            why << e.Reason;
        if (e.Side == TFaultSide::Block)
            why << QStringLiteral("(%1)").arg(DicoText("PosteFauteBloc", "défaut du bloc"));
        else if (e.Side == TFaultSide::Station)
            why << QStringLiteral("(%1)").arg(DicoText("PosteFauteLigne", "défaut du poste ou de la ligne"));
    }
    if (!e.Report.HistoryError.isEmpty())
        why << DicoText("PosteHistoriqueManquant", "La ligne de l'historique manque : %1", e.Report.HistoryError);
    if (!e.Report.RecordError.isEmpty())
        why << e.Report.RecordError;
    reason_ = why.join(QLatin1Char(' '));
    ShowReason(!resultGood_ || !unchecked.isEmpty() || !e.Report.HistoryError.isEmpty() ||
               !e.Report.RecordError.isEmpty());
    lbCompte_->setText(DicoText("PosteCompteTuile", "Bons : %1, échecs : %2", good_, failed_));
}

} // namespace ziv
