/*
 * A dialog that acts as the front panel of an in-process virtual block. It shows eight key buttons
 * with their LEDs, eight input check boxes, twelve output lamps and a battery-voltage spin box.
 * Each change the user makes is written into the shared block, and then Refresh runs one cycle of
 * the block and relights the lamps. A 50 ms timer also calls Refresh, so the block keeps running
 * while the dialog is open. Rename labels the controls from the program given at construction.
 */
#include "app/VirtualBlockDlg.h"

#include "model/Dictionary.h"
#include "model/Programme.h"
#include "model/Text.h"
#include "sim/VirtualBlock.h"
#include "ui/WindowStyle.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace ziv {

namespace {

// The timer's period: at 50 ms the block runs about 20 cycles a second, plus one extra cycle for
// each change the user makes.
constexpr int CycleMs = 50;

// Its order matches the check boxes. Indexes 0–3 are the 0V-side inputs and 4–7 are the +bat side,
// which is the order Rename labels them in.
const char* const InputNames[8] = {"ent1m", "ent2m", "ent3m", "ent4m", "ent1p", "ent2p", "ent3p", "ent4p"};

// The program's name for a key, pin or output, or the generic one when it leaves it unassigned.
QString NameOr(const std::string& given, const QString& generic)
{
    // An empty name and the markers NA, NC, NC- and NC+ all count as unassigned. For example, a
    // key named "NC" at position 3 shows "BP3". Any other name is converted from Windows-1252.
    if (given.empty() || given == "NA" || given == "NC" || given == "NC-" || given == "NC+")
        return generic;
    return FromCp1252(given);
}

QLabel* Lamp(QWidget* parent, const QString& name)
{
    auto* lamp = new QLabel(parent);
    lamp->setObjectName(name);
    lamp->setFixedSize(16, 16);
    // The "lit" property is the lamp's state. Light compares against it and Lit reads it, so
    // neither has to look at the style sheet.
    lamp->setProperty("lit", false);
    lamp->setStyleSheet(QStringLiteral("background:#505050; border:1px solid black; border-radius:8px;"));
    return lamp;
}

void Light(QLabel* lamp, bool on)
{
    // Returning early for an unchanged lamp avoids resetting its style sheet on every 50 ms tick.
    if (lamp->property("lit").toBool() == on)
        return;
    lamp->setProperty("lit", on);
    lamp->setStyleSheet(on ? QStringLiteral("background:#ff2020; border:1px solid black; border-radius:8px;")
                           : QStringLiteral("background:#505050; border:1px solid black; border-radius:8px;"));
}

} // namespace

TVirtualBlockDlg::TVirtualBlockDlg(std::shared_ptr<sim::TVirtualBlock> block, const TProgramme* programme,
                                   QWidget* parent)
    : QDialog(parent)
    , block_(std::move(block))
    , programme_(programme)
{
    setObjectName(QStringLiteral("BlocVirtuelDlg"));
    setWindowTitle(DicoText("TitreBlocVirtuel", "Bloc virtuel"));
    FillBackground(this, clSkyBlue);
    auto* layout = new QVBoxLayout(this);

    auto* keysBox = new QGroupBox(DicoText("BlocVirtuelTouches", "Touches de la façade"), this);
    auto* keysGrid = new QGridLayout(keysBox);
    for (int n = 1; n <= 8; ++n) {
        // Each key takes a lamp row with its button row below it. For example, key 6 gives row
        // (5/4)*2 = 2 and column 1, so its LED sits at row 2 and its button at row 3. Keys 1–4
        // fill rows 0–1 and keys 5–8 fill rows 2–3.
        const int row = (n - 1) / 4 * 2, column = (n - 1) % 4;
        lbLeds_[size_t(n - 1)] = Lamp(keysBox, QStringLiteral("lbLed%1").arg(n));
        keysGrid->addWidget(lbLeds_[size_t(n - 1)], row, column, Qt::AlignHCenter);
        auto* key = new QPushButton(keysBox);
        key->setObjectName(QStringLiteral("pbTouche%1").arg(n));
        key->setMinimumWidth(110);
        pbKeys_[size_t(n - 1)] = key;
        keysGrid->addWidget(key, row + 1, column);
        // Held down while the mouse holds it, as a finger on the block's key.
        connect(key, &QPushButton::pressed, this, [this, n] {
            block_->SetKey(n, true);
            // Refreshing here makes the lamps follow a press at once, rather than at the next
            // tick.
            Refresh();
        });
        connect(key, &QPushButton::released, this, [this, n] {
            block_->SetKey(n, false);
            Refresh();
        });
    }
    layout->addWidget(keysBox);

    auto* row = new QHBoxLayout;
    auto* inputsBox = new QGroupBox(DicoText("BlocVirtuelEntrees", "Entrées"), this);
    auto* inputsGrid = new QGridLayout(inputsBox);
    for (int i = 0; i < 8; ++i) {
        auto* input = new QCheckBox(inputsBox);
        input->setObjectName(QStringLiteral("cbEntree%1").arg(i));
        ckInputs_[size_t(i)] = input;
        // Row i%4 and column i/4 put the 0V inputs in the first column and the +bat inputs in the
        // second.
        inputsGrid->addWidget(input, i % 4, i / 4);
        connect(input, &QCheckBox::toggled, this, [this, i](bool on) {
            block_->SetInput(InputNames[i], on);
            Refresh();
        });
    }
    row->addWidget(inputsBox);

    auto* outputsBox = new QGroupBox(DicoText("BlocVirtuelSorties", "Sorties"), this);
    auto* outputsGrid = new QGridLayout(outputsBox);
    for (int n = 1; n <= 12; ++n) {
        // For example, output 8 gives r = 1 and c = 2: its lamp goes in column 2 and its name in
        // column 3. Outputs 1–6 fill the left pair of columns and 7–12 the right pair.
        const int r = (n - 1) % 6, c = (n - 1) / 6 * 2;
        lbOutputs_[size_t(n - 1)] = Lamp(outputsBox, QStringLiteral("lbSortie%1").arg(n));
        lbOutputNames_[size_t(n - 1)] = new QLabel(outputsBox);
        outputsGrid->addWidget(lbOutputs_[size_t(n - 1)], r, c);
        outputsGrid->addWidget(lbOutputNames_[size_t(n - 1)], r, c + 1);
    }
    row->addWidget(outputsBox);
    layout->addLayout(row);

    auto* voltageRow = new QHBoxLayout;
    voltageRow->addWidget(new QLabel(DicoText("BlocVirtuelTension", "Tension de la batterie :"), this));
    seTension_ = new QDoubleSpinBox(this);
    seTension_->setObjectName(QStringLiteral("seTension"));
    // The block keeps the voltage in tenths of a volt, so 0.0–25.5 V in 0.1 V steps covers the
    // stored values 0–255.
    seTension_->setRange(0.0, 25.5);
    seTension_->setDecimals(1);
    seTension_->setSingleStep(0.1);
    seTension_->setSuffix(QStringLiteral(" V"));
    {
        // The block's lock is held while TrueVoltage is read here and while it is written in the
        // handler below.
        const auto lock = block_->Lock();
        seTension_->setValue(block_->TrueVoltage / 10.0);
    }
    connect(seTension_, &QDoubleSpinBox::valueChanged, this, [this](double volts) {
        {
            const auto lock = block_->Lock();
            // For example, 12.3 V is stored as 123. lround takes the nearest whole tenth, so a
            // product that lands just below a whole number is not cut down by one.
            block_->TrueVoltage = static_cast<int>(std::lround(volts * 10));
        }
        Refresh();
    });
    voltageRow->addWidget(seTension_);
    voltageRow->addStretch();
    auto* close = new QPushButton(DicoText("BulleFermer", "Fermer"), this);
    close->setObjectName(QStringLiteral("pbFermer"));
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    voltageRow->addWidget(close);
    layout->addLayout(voltageRow);

    // The inputs as the block holds them now (a test or the executable may have set them).
    for (int i = 0; i < 8; ++i) {
        // The blocker keeps setChecked from firing toggled, which would write each value back into
        // the block and run one extra cycle per box.
        const QSignalBlocker quiet(ckInputs_[size_t(i)]);
        ckInputs_[size_t(i)]->setChecked(block_->BitByName(InputNames[i]));
    }
    Rename();
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &TVirtualBlockDlg::Refresh);
    timer_->start(CycleMs);
    // This first Refresh lights the lamps at once, rather than 50 ms later.
    Refresh();
}

void TVirtualBlockDlg::Rename()
{
    // With no program, p is null and every control gets its generic name, such as BP1, ent1m or
    // Pow1.
    const TProgramme* p = programme_;
    for (int n = 1; n <= 8; ++n)
        pbKeys_[size_t(n - 1)]->setText(
            NameOr(p ? p->Facade[size_t(FacadeBP(n))] : std::string(), QStringLiteral("BP%1").arg(n)));
    for (int n = 1; n <= 4; ++n) {
        // Check box n-1 gets the 0V input and box n+3 the +bat input. For example, n = 2 labels
        // boxes 1 and 5, which are ent2m and ent2p in InputNames.
        ckInputs_[size_t(n - 1)]->setText(
            NameOr(p ? p->Mic[size_t(MicENTM(n))] : std::string(), QStringLiteral("ent%1m").arg(n)) +
            QStringLiteral(" (0V)"));
        ckInputs_[size_t(n + 3)]->setText(
            NameOr(p ? p->Mic[size_t(MicENTP(n))] : std::string(), QStringLiteral("ent%1p").arg(n)) +
            QStringLiteral(" (+bat)"));
    }
    for (int n = 1; n <= 12; ++n)
        lbOutputNames_[size_t(n - 1)]->setText(
            NameOr(p ? p->Mic[size_t(MicPOW(n))] : std::string(), QStringLiteral("Pow%1").arg(n)));
}

void TVirtualBlockDlg::Refresh()
{
    // Each call advances the block by one cycle, whether it comes from the timer or from a user's
    // change. The lamps are then read back by name, pow1–pow12 and led_b1–led_b8.
    block_->RunCycle();
    for (int n = 1; n <= 12; ++n)
        Light(lbOutputs_[size_t(n - 1)], block_->BitByName("pow" + std::to_string(n)));
    for (int n = 1; n <= 8; ++n)
        Light(lbLeds_[size_t(n - 1)], block_->BitByName("led_b" + std::to_string(n)));
}

// A null lamp counts as unlit. Otherwise it returns the property that Light keeps.
bool TVirtualBlockDlg::Lit(const QLabel* lamp) { return lamp && lamp->property("lit").toBool(); }

} // namespace ziv
