#include "tester/SlotTile.h"

#include "link/PortName.h"
#include "model/Dictionary.h"
#include "model/Text.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace ziv {

namespace {

QString MinutesSeconds(qint64 s) { return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0')); }

// A word longer than a tile's line (a raw frame in a reason): its beginning, then "…".
QString ShortenFrames(const QString& text)
{
    constexpr int longest = 24;
    QStringList words = text.split(QLatin1Char(' '));
    for (QString& w : words)
        if (w.size() > longest)
            w = w.left(longest - 8) + QChar(0x2026);
    return words.join(QLatin1Char(' '));
}

// As many words of text as the room holds, wrapped, then "…" when some are left out.
QString FitText(const QString& text, const QFont& font, int width, int height)
{
    if (width <= 0 || height <= 0)
        return text;
    const QFontMetrics metrics(font);
    const auto fits = [&](const QString& t) {
        return metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, t).height() <= height;
    };
    if (fits(text))
        return text;
    QStringList words = text.split(QLatin1Char(' '));
    while (words.size() > 1) {
        words.removeLast();
        const QString shorter = words.join(QLatin1Char(' ')) + QChar(0x2026);
        if (fits(shorter))
            return shorter;
    }
    return metrics.elidedText(text, Qt::ElideRight, width);
}

// The counts of a slot: its blocks, then its attempts.
QString CountsOf(const TSlotEvent& e)
{
    return DicoText("PosteCompteBlocs", "Blocs : %1 bon(s) sur %2", e.GoodBlocks, e.Blocks) + QLatin1Char('\n') +
        DicoText("PosteCompteEssais", "Essais : %1 bon(s), %2 échec(s), %3 arrêté(s)", e.Good, e.Failed, e.Stopped);
}

} // namespace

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
    pgProgress_ = new QProgressBar(this);
    pgProgress_->setRange(0, 100);
    pgProgress_->setValue(0);
    pgProgress_->setMaximumHeight(14);
    row->addWidget(pgProgress_, 1);
    lbTemps_ = new QLabel(QStringLiteral("0:00"), this);
    row->addWidget(lbTemps_);
    column->addLayout(row);

    lbResultat_ = new QLabel(this);
    QFont big = bold;
    big.setPixelSize(22);
    lbResultat_->setFont(big);
    lbResultat_->setAlignment(Qt::AlignCenter);
    // The whole height of the type, accents included, whatever the text below needs.
    lbResultat_->setFixedHeight(QFontMetrics(big).height() + 6);
    column->addWidget(lbResultat_);
    lbRaison_ = new QLabel(this);
    lbRaison_->setWordWrap(true);
    // Cut at the bottom when it must be: the first line is always whole.
    lbRaison_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbRaison_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    QFont small = font();
    small.setPixelSize(10);
    lbRaison_->setFont(small);
    column->addWidget(lbRaison_, 1);

    lbCompte_ = new QLabel(this);
    lbCompte_->setFont(small);
    column->addWidget(lbCompte_);
    auto* bottom = new QHBoxLayout;
    pbReflasher_ = new QPushButton(DicoText("PosteReflasher", "Flasher de nouveau"), this);
    pbReflasher_->setToolTip(DicoText("PosteReflasherBulle", "Flasher encore une fois le bloc qui est en place"));
    pbReflasher_->hide();
    bottom->addWidget(pbReflasher_);
    bottom->addStretch(1);
    pbDemarrer_ = new QPushButton(DicoText("PosteDemarrer", "Démarrer"), this);
    pbArreter_ = new QPushButton(DicoText("PosteArreter", "Arrêter"), this);
    pbArreter_->setEnabled(false);
    bottom->addWidget(pbDemarrer_);
    bottom->addWidget(pbArreter_);
    column->addLayout(bottom);
    connect(pbDemarrer_, &QPushButton::clicked, this, [this] { emit StartAsked(slot_); });
    connect(pbArreter_, &QPushButton::clicked, this, [this] { emit StopAsked(slot_); });
    connect(pbReflasher_, &QPushButton::clicked, this, [this] {
        ShowAgain(false);
        emit AgainAsked(slot_);
    });

    tick_.setInterval(1000);
    connect(&tick_, &QTimer::timeout, this, &TSlotTile::ShowTime);
    TSlotEvent none;
    lbCompte_->setText(CountsOf(none));
}

QString TSlotTile::PortText() const { return lbPort_->text(); }
QString TSlotTile::StateText() const { return lbEtat_->text(); }
QString TSlotTile::BannerText() const { return lbResultat_->text(); }
QString TSlotTile::ResultText() const { return resultShown_ ? lbResultat_->text() : QString(); }
QString TSlotTile::ReasonText() const { return lbRaison_->toolTip(); }
QString TSlotTile::CountsText() const { return lbCompte_ ? lbCompte_->text() : QString(); }
QString TSlotTile::TimeText() const { return lbTemps_->text(); }
int TSlotTile::ProgressValue() const { return pgProgress_->value(); }

void TSlotTile::ShowAgain(bool shown)
{
    // In the place of "Démarrer", which a running slot does not offer.
    pbReflasher_->setVisible(shown);
    pbDemarrer_->setVisible(!shown);
}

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
    alarm_ = alarm;
    QString text = reason_;
    if (!note_.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + note_;
    // The whole text in the tooltip (a raw frame too); the tile shows what its room holds.
    lbRaison_->setToolTip(text);
    lbRaison_->setText(FitText(ShortenFrames(text), lbRaison_->font(), lbRaison_->width(), lbRaison_->height()));
    lbRaison_->setStyleSheet(alarm || !note_.isEmpty() ? QStringLiteral("color: #b00000")
                                                       : QStringLiteral("color: #505050"));
}

void TSlotTile::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    QTimer::singleShot(0, this, [this] { ShowReason(alarm_); }); // once the layout has placed the label
}

void TSlotTile::ShowPhase(const QString& banner)
{
    // The block in the slot has no result yet: the last one, if any, is recalled small.
    if (resultShown_) {
        resultShown_ = false;
        lastShown_ = true;
    }
    lbResultat_->setText(banner);
    lbResultat_->setStyleSheet(QStringLiteral("color: #303030; background: #dcdcdc"));
    ShowAgain(false);
    if (lastShown_) {
        const QString result = lastGood_ ? DicoText("PosteBon", "BON") : DicoText("PosteEchec", "ÉCHEC");
        reason_ = lastSerial_.isEmpty()
            ? DicoText("PosteDernierSansBloc", "Dernier résultat : %1.", result)
            : DicoText("PosteDernier", "Dernier résultat : %1, bloc %2.", result, lastSerial_);
        if (!lastGood_ && !lastReason_.isEmpty())
            reason_ += QLatin1Char(' ') + lastReason_;
        ShowReason(false);
    }
}

void TSlotTile::ShowResult(bool good, const QString& serial)
{
    resultGood_ = good;
    resultShown_ = true;
    lastGood_ = good;
    lastSerial_ = serial;
    lbResultat_->setText(good ? DicoText("PosteBon", "BON") : DicoText("PosteEchec", "ÉCHEC"));
    lbResultat_->setStyleSheet(good ? QStringLiteral("color: white; background: #1a8f1a")
                                    : QStringLiteral("color: white; background: #c01010"));
}

void TSlotTile::Show(const TSlotEvent& e)
{
    if (!e.Note.isEmpty() && !e.Final && !e.SameBlock) {
        // About another slot: this one goes on with what it was doing.
        note_ = e.Note;
        ShowReason(!resultGood_);
        return;
    }
    const QString serial = FromCp1252(e.Serial);
    const bool running = e.Phase != TFlashPhase::Stopped;
    // The time left, while the block takes its program and that can be told.
    const bool measured = e.Phase == TFlashPhase::Sending || e.Phase == TFlashPhase::Restarting ||
        e.Phase == TFlashPhase::Verifying || e.Phase == TFlashPhase::Copy;
    leftMs_ = measured ? e.LeftMs : -1;
    sinceLeft_.start();
    pbDemarrer_->setEnabled(!running);
    pbArreter_->setEnabled(running);
    if (e.SameBlock) {
        // The block the slot has flashed and verified is in place: its result, and that it
        // is not flashed again unless asked.
        lbEtat_->setText(DicoText("PosteEnAttente", "En attente d'un bloc ..."));
        pgProgress_->setValue(100);
        // What was wrong with its records is still so.
        const QString errors = lastSerial_ == serial ? lastErrors_ : QString();
        ShowResult(true, serial);
        reason_ = DicoText("PosteMemeBloc", "Bloc %1 déjà flashé et vérifié : il n'est pas flashé de nouveau.", serial);
        if (!errors.isEmpty())
            reason_ += QLatin1Char(' ') + errors;
        lastErrors_ = errors;
        ShowReason(!errors.isEmpty());
        ShowAgain(true);
        return;
    }
    switch (e.Phase) {
    case TFlashPhase::Stopped:
        lbEtat_->setText(DicoText("PosteArrete", "Arrêté."));
        tick_.stop();
        ShowAgain(false);
        // A result stays with its block; a phase that was under way is over.
        if (!resultShown_)
            ShowPhase(DicoText("PosteBanniereArrete", "ARRÊTÉ"));
        break;
    case TFlashPhase::Waiting:
        lbEtat_->setText(DicoText("PosteEnAttente", "En attente d'un bloc ..."));
        pgProgress_->setValue(0);
        note_.clear(); // the slot is empty: what was said of its block is no longer so
        ShowPhase(DicoText("PosteBanniereAttente", "EN ATTENTE"));
        break;
    case TFlashPhase::Identifying:
        lbEtat_->setText(DicoText("PosteIdentification", "Identification ..."));
        pgProgress_->setValue(0);
        ShowPhase(DicoText("PosteBanniereIdentification", "IDENTIFICATION"));
        // Its time begins with the attempt.
        if (!tick_.isActive()) {
            elapsed_.start();
            ShowTime();
            tick_.start();
        }
        break;
    case TFlashPhase::Serial:
        // The number is being read: it is shown once known.
        if (!serial.isEmpty())
            lbEtat_->setText(DicoText("PosteNumeroSerie", "Bloc n° %1", serial));
        note_.clear(); // another attempt: what was said of the last block is no longer so
        ShowPhase(DicoText("PosteBanniereIdentification", "IDENTIFICATION"));
        if (!tick_.isActive()) {
            elapsed_.start();
            ShowTime();
            tick_.start();
        }
        break;
    case TFlashPhase::Sending:
        lbEtat_->setText(DicoText("PosteEnvoi", "Bloc %1 : envoi %2 %", serial, qMax(0, e.Percent)));
        if (e.Percent >= 0)
            pgProgress_->setValue(e.Percent);
        ShowPhase(DicoText("PosteBanniereEnvoi", "ENVOI"));
        break;
    case TFlashPhase::Restarting:
        lbEtat_->setText(DicoText("PosteRedemarrage", "Bloc %1 : redémarrage du bloc ...", serial));
        pgProgress_->setValue(100);
        ShowPhase(DicoText("PosteBanniereRedemarrage", "REDÉMARRAGE"));
        break;
    case TFlashPhase::Verifying:
        lbEtat_->setText(
            DicoText("PosteVerificationPourcent", "Bloc %1 : vérification %2 %", serial, qMax(0, e.Percent)));
        pgProgress_->setValue(qMax(0, e.Percent));
        ShowPhase(DicoText("PosteBanniereVerification", "VÉRIFICATION"));
        break;
    case TFlashPhase::Copy:
        lbEtat_->setText(DicoText("PosteCopie", "Bloc %1 : copie ...", serial));
        ShowPhase(DicoText("PosteBanniereCopie", "COPIE"));
        break;
    case TFlashPhase::Done:
        lbEtat_->setText(DicoText("PosteTermine", "Terminé."));
        tick_.stop();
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
    // The attempt's time as the link measured it, whether the block answered or not.
    if (e.ElapsedMs >= 0) {
        leftMs_ = -1;
        lbTemps_->setText(MinutesSeconds(e.ElapsedMs / 1000));
    }
    // Success as the station counts it: flashed, verified, copy written, nothing refused.
    const bool good = e.Report.Outcome == TFlashOutcome::Ok && e.Reason.isEmpty() && e.Report.Refusal.isEmpty();
    good_ = e.Good;
    failed_ = e.Failed;
    stopped_ = e.Stopped;
    const bool stopped = e.OperatorStop;
    ShowResult(good, serial);
    if (stopped) {
        lbResultat_->setText(DicoText("PosteBanniereArrete", "ARRÊTÉ"));
        lbResultat_->setStyleSheet(QStringLiteral("color: white; background: #c07000"));
    } else if (e.Report.Outcome == TFlashOutcome::NonLibere) {
        lbResultat_->setText(DicoText("PosteBanniereNonLibere", "NON LIBÉRÉ"));
    }
    if (good)
        pgProgress_->setValue(100);
    QStringList why;
    // Flashed without checksums: said first, before the success it qualifies.
    const QString unchecked = ChecksumsWarning(e.Report);
    if (!unchecked.isEmpty())
        why << unchecked;
    if (good) {
        why << DicoText("PosteBlocFlashe", "Bloc %1 flashé et vérifié.", serial);
        // Allowed on an old copy of the list of released programs: said, and how old.
        if (!e.Report.ReleaseWarning.isEmpty())
            why << e.Report.ReleaseWarning;
    } else {
        if (!e.Reason.isEmpty())
            why << e.Reason;
        if (e.Side == TFaultSide::Block)
            why << QStringLiteral("(%1)").arg(DicoText("PosteFauteBloc", "défaut du bloc"));
        else if (e.Side == TFaultSide::Station)
            why << QStringLiteral("(%1)").arg(DicoText("PosteFauteLigne", "défaut du poste ou de la ligne"));
        if (e.TriedAgain)
            why << DicoText("PosteNouvelEssai", "Nouvel essai ...");
    }
    QStringList errors;
    if (!e.Report.HistoryError.isEmpty())
        errors << DicoText("PosteHistoriqueManquant", "La ligne de l'historique manque : %1", e.Report.HistoryError);
    if (!e.Report.RecordError.isEmpty())
        errors << e.Report.RecordError;
    lastErrors_ = errors.join(QLatin1Char(' '));
    why << errors;
    reason_ = why.join(QLatin1Char(' '));
    lastReason_ = reason_;
    ShowReason((!good && !stopped) || !unchecked.isEmpty() || !e.Report.HistoryError.isEmpty() ||
               !e.Report.RecordError.isEmpty() || !e.Report.ReleaseWarning.isEmpty());
    lbCompte_->setText(CountsOf(e));
}

} // namespace ziv
