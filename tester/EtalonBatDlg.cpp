#include "tester/EtalonBatDlg.h"
#include "tester/Tenths.h"
#include "ui/WindowStyle.h"

#include "link/Jobs.h"
#include "model/Dictionary.h"
#include "model/Programme.h"

#include <QChart>
#include <QChartView>
#include <QGroupBox>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

namespace ziv {

namespace {
const char* const ReadJob = "etalonnage-lecture";
const char* const CalibrateJob = "etalonnage-envoi";
} // namespace

TUpDown::TUpDown(int min, int max, QWidget* parent)
    : QWidget(parent)
    , min_(min)
    , max_(max)
    , position_(min)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    udHaut_ = new QToolButton(this);
    udHaut_->setObjectName(QStringLiteral("udHaut"));
    udHaut_->setArrowType(Qt::UpArrow);
    udBas_ = new QToolButton(this);
    udBas_->setObjectName(QStringLiteral("udBas"));
    udBas_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {udHaut_, udBas_}) {
        b->setAutoRepeat(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        b->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(b);
    }
    connect(udHaut_, &QToolButton::clicked, this, [this] { Step(1); });
    connect(udBas_, &QToolButton::clicked, this, [this] { Step(-1); });
}

void TUpDown::SetPosition(int position) { position_ = std::clamp(position, min_, max_); }

void TUpDown::Step(int delta)
{
    // No wrap-around: at an end the arrow leaves the position where it is.
    const int next = std::clamp(position_ + delta, min_, max_);
    if (next != position_) {
        emit Changing(next);
        position_ = next;
    }
    emit Clicked();
}

TEtalonBatDlg::TEtalonBatDlg(TAppContext& ctx, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , ctx_(ctx)
{
    setObjectName(QStringLiteral("EtalonBatDlg"));
    setWindowTitle(DicoText("TitreEtalonnageBat", "Etalonnage batterie"));
    setFixedSize(264, 293);
    FillBackground(this, clSkyBlue);
    QFont f = font();
    f.setBold(true);
    setFont(f);

    gbTensionBat_ = new QGroupBox(QStringLiteral("Tension batterie"), this);
    gbTensionBat_->setObjectName(QStringLiteral("gbTensionBat"));
    gbTensionBat_->setGeometry(8, 4, 248, 240);

    edTensionBat_ = new QLineEdit(QStringLiteral("0"), gbTensionBat_);
    edTensionBat_->setObjectName(QStringLiteral("eTensionBat"));
    // The value is typed (Enter calibrates) or moved by a tenth with the arrows.
    edTensionBat_->setToolTip(
        DicoText("BulleTensionEtalon",
                 "Tapez la tension mesurée (par exemple 12,6) ou réglez-la avec les flèches, puis "
                 "« Etalonner »."));
    edTensionBat_->setGeometry(10, 24, 82, 33);
    edTensionBat_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont vf = edTensionBat_->font();
    vf.setBold(true);
    vf.setPixelSize(20);
    edTensionBat_->setFont(vf);
    ShowAdjusting(false);
    auto* unit = new QLabel(QStringLiteral("V"), gbTensionBat_);
    unit->setObjectName(QStringLiteral("lbUniteTension"));
    unit->setFont(vf);
    unit->setGeometry(96, 24, 18, 33);

    udTension_ = new TUpDown(0, 256, gbTensionBat_);
    udTension_->setObjectName(QStringLiteral("udTension"));
    udTension_->setGeometry(116, 24, 19, 33);
    connect(udTension_, &TUpDown::Changing, this, &TEtalonBatDlg::udTensionChangingEx);
    connect(udTension_, &TUpDown::Clicked, this, &TEtalonBatDlg::udTensionClick);

    pbEtalonner_ = new QPushButton(QStringLiteral("Etalonner"), gbTensionBat_);
    pbEtalonner_->setObjectName(QStringLiteral("pbEtalonner"));
    pbEtalonner_->setGeometry(142, 24, 96, 33);
    connect(pbEtalonner_, &QPushButton::clicked, this, &TEtalonBatDlg::pbEtalonnerClick);
    connect(edTensionBat_, &QLineEdit::textEdited, this, &TEtalonBatDlg::eTensionBatEdited);
    connect(edTensionBat_, &QLineEdit::returnPressed, this, &TEtalonBatDlg::pbEtalonnerClick);

    pbGetTensionBat_ = new QPushButton(QStringLiteral("Lire"), gbTensionBat_);
    pbGetTensionBat_->setObjectName(QStringLiteral("pbGetTensionBat"));
    pbGetTensionBat_->hide();
    lbTensionLue_ = new QLabel(gbTensionBat_);
    lbTensionLue_->setObjectName(QStringLiteral("tensionLue"));
    lbTensionLue_->hide();

    series1_ = new QLineSeries;
    series1_->setObjectName(QStringLiteral("Series1"));
    series1_->setPen(QPen(clRed, 2));
    auto* chart = new QChart;
    chart->addSeries(series1_);
    chart->legend()->hide();
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->setBackgroundRoundness(0);
    auto* x = new QValueAxis;
    x->setRange(0, HistoryLength - 1);
    x->setLabelsVisible(false);
    x->setTickCount(HistoryLength / 2);
    auto* y = new QValueAxis;
    y->setRange(0, 25.5);
    y->setLabelFormat(QStringLiteral("%.0f V"));
    // Graduations every 5 V from 0; the axis ends at 25.5 V, the highest reading.
    y->setTickType(QValueAxis::TicksDynamic);
    y->setTickAnchor(0);
    y->setTickInterval(5);
    QFont axisFont = font();
    axisFont.setBold(false);
    axisFont.setPixelSize(9);
    y->setLabelsFont(axisFont);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series1_->attachAxis(x);
    series1_->attachAxis(y);
    imGraph_ = new QChartView(chart, gbTensionBat_);
    imGraph_->setObjectName(QStringLiteral("Graph"));
    imGraph_->setGeometry(6, 64, 236, 170);
    imGraph_->setRenderHint(QPainter::Antialiasing, false);

    // A reading of 0 shows the error in the curve's place: the edit, the arrows and
    // "Etalonner" stay, so that a block calibrated to 0 V can be set right again.
    gbErreur_ = new QGroupBox(DicoText("gbErreur", "Problème : Tension nulle !"), gbTensionBat_);
    gbErreur_->setObjectName(QStringLiteral("gbErreur"));
    gbErreur_->setGeometry(imGraph_->geometry());
    SetColour(gbErreur_, QPalette::WindowText, clRed);
    meErreur_ = new QPlainTextEdit(gbErreur_);
    meErreur_->setObjectName(QStringLiteral("mErreur"));
    meErreur_->setReadOnly(true);
    meErreur_->setPlainText(DicoText("ErreurTensionAlim", "- Vérifier que le bloc soit bien alimenté.") +
                            QLatin1Char('\n') + DicoText("ErreurTensionLiaison", "- Vérifier la liaison RS232") +
                            QLatin1Char('\n') +
                            DicoText("ErreurTensionEtalon",
                                     "- Si le bloc a été étalonné à 0\u00A0V, régler la tension avec les "
                                     "flèches puis «\u00A0Etalonner\u00A0»."));
    meErreur_->setGeometry(8, 24, 220, 138);
    gbErreur_->hide();

    pbFermer_ = new QPushButton(QStringLiteral("&FERMER"), this);
    pbFermer_->setObjectName(QStringLiteral("pbFermer"));
    pbFermer_->setGeometry(8, 252, 248, 33);
    connect(pbFermer_, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the edit calibrates, and only that: no button of the dialog takes it too.
    for (QPushButton* b : {pbEtalonner_, pbGetTensionBat_, pbFermer_}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(500);
    connect(timer1_, &QTimer::timeout, this, &TEtalonBatDlg::Timer1Timer);
    DrawSeries();
}

void TEtalonBatDlg::FormShow()
{
    if (ctx_.Translator)
        ctx_.Translator->TranslateControls(this);
    // What an earlier showing read may not be this block's voltage any more: no value is
    // shown until the first reading (the curve keeps its history).
    if (!reading_ && !calibrating_ && !reglage_) {
        edTensionBat_->clear();
        lbTensionLue_->clear();
    }
    timer1_->start();
}

void TEtalonBatDlg::FormClose()
{
    timer1_->stop();
    // A reading that waits on a silent block is not waited for: it ends within one exchange.
    if (reading_ && link_ && link_->RunningJob() == QLatin1String(ReadJob))
        link_->Cancel();
}

void TEtalonBatDlg::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TEtalonBatDlg::hideEvent(QHideEvent* event)
{
    if (!event->spontaneous())
        FormClose();
    QDialog::hideEvent(event);
}

template <class R>
bool TEtalonBatDlg::StartJob(const QString& name, TJobOf<R> job, TDoneOf<R> done)
{
    if (!ctx_.Link)
        return false;
    link_ = ctx_.Link;
    return ctx_.Link->Start(name, std::move(job), this, std::move(done));
}

void TEtalonBatDlg::Timer1Timer()
{
    // Never two ticks at once: a tick whose reading still runs lets this one pass.
    if (reading_ || calibrating_)
        return;
    if (!reglage_) {
        if (StartJob<std::string>(
                QLatin1String(ReadJob), jobs::ReadVoltage(),
                [this](const TJobStatus& status, const std::string& voltage) { ReadingEnded(status, voltage); }))
            reading_ = true;
        return; // the reading ends the tick
    }
    // While the user adjusts, the last reading is plotted again.
    Plot();
    emit TickEnded();
}

void TEtalonBatDlg::ReadingEnded(const TJobStatus& status, const std::string& voltage)
{
    reading_ = false;
    // A reading cut short by the closing of the dialog is no reading of the block.
    if (!status.Cancelled) {
        pbGetTensionBatClick(voltage);
        Plot();
    }
    emit TickEnded();
    if (pendingCalibration_)
        SendCalibration();
}

void TEtalonBatDlg::pbGetTensionBatClick(const std::string& value)
{
    const int v = HexToInt(value); // an unread value is 0
    tension_ = v;
    gbErreur_->setVisible(v == 0);
    imGraph_->setVisible(v != 0);
    lbTensionLue_->setText(FormatTenths(v) + QStringLiteral(" V"));
    if (!reglage_) {
        udTension_->SetPosition(v);
        edTensionBat_->setText(FormatTenths(udTension_->Position()));
    }
}

void TEtalonBatDlg::Plot()
{
    if (histo_.size() == HistoryLength)
        histo_.erase(histo_.begin());
    histo_.push_back(tension_);
    DrawSeries();
}

void TEtalonBatDlg::DrawSeries()
{
    // The newest reading at the right end; before the first reading the curve is empty.
    QList<QPointF> points;
    const int first = HistoryLength - static_cast<int>(histo_.size());
    for (size_t i = 0; i < histo_.size(); ++i)
        points.append(QPointF(first + static_cast<int>(i), histo_[i] * 0.1));
    series1_->replace(points);
}

void TEtalonBatDlg::udTensionChangingEx(int newPosition) { edTensionBat_->setText(FormatTenths(newPosition)); }

void TEtalonBatDlg::udTensionClick()
{
    reglage_ = true;
    ShowAdjusting(true);
}

void TEtalonBatDlg::eTensionBatEdited(const QString& text)
{
    reglage_ = true;
    ShowAdjusting(true);
    if (const std::optional<int> tenths = ParseTenths(text))
        udTension_->SetPosition(*tenths);
}

void TEtalonBatDlg::ShowAdjusting(bool adjusting)
{
    // Yellow while the user adjusts, with a dark text that stays readable on it.
    SetColour(edTensionBat_, QPalette::Base, adjusting ? clYellow : clBlack);
    SetColour(edTensionBat_, QPalette::Text, adjusting ? clBlack : clLime);
}

void TEtalonBatDlg::pbEtalonnerClick()
{
    // While adjusting, the edit holds the value: the arrows write it there, or it was typed.
    if (reglage_) {
        const std::optional<int> typed = ParseTenths(edTensionBat_->text());
        if (!typed || *typed > udTension_->Maximum()) {
            if (ctx_.Prompt)
                ctx_.Prompt->MessageBox(windowTitle(),
                                        DicoText("EtalonTensionIllisible",
                                                 "« %1 » n'est pas une tension que le bloc peut prendre : tapez un "
                                                 "nombre de volts de 0 à %2 (par exemple %3).",
                                                 edTensionBat_->text(), FormatTenths(udTension_->Maximum()),
                                                 FormatTenths(126)),
                                        BoxStyle::Warning);
            edTensionBat_->setFocus();
            edTensionBat_->selectAll();
            return;
        }
        udTension_->SetPosition(*typed);
    }
    const int value = udTension_->Position();
    // 0 makes the block read 0 V from then on: asked first, and on No nothing is sent and the
    // adjusting goes on.
    if (value == 0 && ctx_.Prompt &&
        ctx_.Prompt->MessageBox(windowTitle(),
                                DicoText("EtalonnerZero",
                                         "Etalonner à 0\u00A0V : le bloc mesurera 0\u00A0V et cette fenêtre "
                                         "affichera «\u00A0Problème : Tension nulle\u00A0!\u00A0» jusqu'au prochain "
                                         "étalonnage. Envoyer 0\u00A0V au bloc\u00A0?"),
                                BoxStyle::Question) != BoxAnswer::Yes)
        return;
    pendingCalibration_ = value;
    // A reading that runs ends first; the value goes right after it.
    if (!reading_ && !calibrating_)
        SendCalibration();
    reglage_ = false;
    ShowAdjusting(false);
}

void TEtalonBatDlg::SendCalibration()
{
    if (!pendingCalibration_)
        return;
    const int value = *pendingCalibration_;
    pendingCalibration_.reset();
    const auto ended = [this](const TJobStatus&, const TNoResult&) {
        calibrating_ = false;
        emit Calibrated();
    };
    if (StartJob<TNoResult>(QLatin1String(CalibrateJob), jobs::SetVoltage(std::to_string(value)), ended))
        calibrating_ = true;
}

} // namespace ziv
