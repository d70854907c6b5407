/*
 * Two targets that run the same acceptance steps behind one interface, plus the sentence a person
 * reads for a physical step. TVirtualBlockTarget sends a program to an in-process block and checks
 * each reply. It then moves time itself, CycleMs per cycle, through a clock it hands to the block,
 * and remembers each key or input before setting it so Restore can put it back. TBlockTarget asks
 * a person, through Ask, to do each step and times the answer. It reads working memory and battery
 * voltage over the link, turning a cancel into Abandoned and a missing reply into Trouble. Flash
 * must succeed before any step, because NowMs counts from the origin it sets.
 */
#include "acceptance/AcceptanceTargets.h"

#include "link/Jobs.h"
#include "link/ProgramImage.h"
#include "link/RS232.h"
#include "model/Dictionary.h"
#include "model/Text.h"

#include <algorithm>

namespace ziv {

// Picks one of five sentences: a press, a key held down or let go, or an input closed or opened.
QString PhysicalInstruction(const TAcceptanceStep& step)
{
    // The key or the input as the person sees it: by its name on the front panel or the
    // connector, whatever name the test gave it.
    const QString name = FromCp1252(step.Shown.empty() ? step.Name : step.Shown);
    const bool on = step.Value != (step.Code >= 0x80); // an inverse name: the bit takes the other value
    if (step.Kind == TStepKind::Press)
        return DicoText("RecetteAppuyezTouche", "Appuyez sur la touche %1 puis relâchez-la", name);
    // A step with a key is a held key; a step without one is a connector input.
    if (step.Key)
        return on ? DicoText("RecetteMaintenezTouche", "Appuyez sur la touche %1 et maintenez-la enfoncée", name)
                  : DicoText("RecetteRelachezTouche", "Relâchez la touche %1", name);
    // The generic input name is added in brackets only when it differs, ignoring case, from the
    // name shown. For example, shown "Porte" with input "ent2m" gives "Porte (ent2m)".
    const QString input = EqualsNoCase1252(ToCp1252(name), step.Input)
        ? name
        : QStringLiteral("%1 (%2)").arg(name, FromCp1252(step.Input));
    return on ? DicoText("RecetteFermezEntree", "Fermez l'entrée %1", input)
              : DicoText("RecetteOuvrezEntree", "Ouvrez l'entrée %1", input);
}

// ---- The virtual block ----

TVirtualBlockTarget::TVirtualBlockTarget(std::shared_ptr<sim::TVirtualBlock> block)
    : block_(block ? std::move(block) : std::make_shared<sim::TVirtualBlock>())
    , base_(sim::Clock::time_point{} + std::chrono::hours(1))
{
    // The block reads its time as base_ plus now_ milliseconds, so block time moves only when this
    // target advances now_.
    block_->SetClock([this] { return base_ + std::chrono::milliseconds(now_); });
}

// The clock lambda captures this, and the block is shared and may outlive the target, so the clock
// is cleared here.
TVirtualBlockTarget::~TVirtualBlockTarget() { block_->SetClock({}); }

bool TVirtualBlockTarget::Flash(const TProgramme& programme, const TAdressage& table, QString* error)
{
    const QString refusal = DownloadRefusal(programme, table);
    if (!refusal.isEmpty()) {
        *error = refusal;
        return false;
    }
    // A command is accepted when its reply contains the expected text.
    const auto accepted = [this](const std::string& command, const char* reply) {
        return block_->Answer(command).Bytes.contains(reply);
    };
    // Because of the && chain, no further command is sent once one is refused.
    bool ok = accepted("R", "IR") && accepted("I00", "II00");
    for (const std::string& record : BuildRecordList(programme, table))
        ok = ok && accepted(record, "]OK");
    ok = ok && accepted("I01", "II01");
    if (!ok) {
        *error = DicoText("RecetteBlocVirtuelRefuse", "Le bloc virtuel n'a pas pris le programme.");
        return false;
    }
    // The block stores what it received, then runs.
    while (!block_->Running())
        now_ += CycleMs;
    // One cycle runs before origin_ is taken, so NowMs reads 0 when the first step starts.
    Cycle();
    origin_ = now_;
    return true;
}

void TVirtualBlockTarget::Cycle() { block_->RunCycle(); }

// Only Next calls this. With CycleMs at 10, 100 calls cover 1000 ms of block time between two
// calls to stop_.
bool TVirtualBlockTarget::Stopped()
{
    // Looked at every hundred cycles: one second of block time, a millisecond or so here.
    if (!stop_ || ++sinceStopLook_ < 100)
        return false;
    sinceStopLook_ = 0;
    return stop_();
}

void TVirtualBlockTarget::Remember(const TAcceptanceStep& step)
{
    // emplace keeps the first value stored, so a key or input touched twice is restored to its
    // state before the first touch.
    if (step.Key)
        keysBefore_.emplace(step.Key, block_->BitByName("signal_bp" + std::to_string(step.Key)));
    else
        inputsBefore_.emplace(step.Input, block_->BitByName(step.Input));
}

// answerMs stays -1 because no person answers here.
IAcceptanceTarget::TAct TVirtualBlockTarget::Act(const TAcceptanceStep& step, qint64* answerMs, QString* detail)
{
    *answerMs = -1;
    Remember(step);
    const bool on = step.Value != (step.Code >= 0x80);
    // A press holds the key PressMs, which is 10 cycles at 10 ms. If the run is abandoned during
    // the hold, the key stays down until Restore.
    if (step.Kind == TStepKind::Press) {
        block_->SetKey(step.Key, true);
        if (const TAct act = WaitUntil(NowMs() + PressMs, detail); act != TAct::Done)
            return act;
        block_->SetKey(step.Key, false);
    } else if (step.Key) {
        block_->SetKey(step.Key, on);
    } else {
        block_->SetInput(step.Input, on);
    }
    // The block sees it at its next cycle.
    return Next(detail);
}

IAcceptanceTarget::TAct TVirtualBlockTarget::ReadBits(TWorkingBits* bits, QString*)
{
    // Copies 16 working bytes, at consecutive block addresses from 0x20, into Bytes[0..15].
    for (int i = 0; i < 16; ++i)
        bits->Bytes[size_t(i)] = block_->WorkingByte(0x20 + i);
    return TAct::Done;
}

IAcceptanceTarget::TAct TVirtualBlockTarget::ReadVoltage(int* tenths, QString*)
{
    *tenths = block_->MeasuredVoltage();
    return TAct::Done;
}

IAcceptanceTarget::TAct TVirtualBlockTarget::Next(QString*)
{
    // The stop check comes before time moves, so an abandoned step leaves now_ unchanged.
    if (Stopped())
        return TAct::Abandoned;
    now_ += CycleMs;
    Cycle();
    return TAct::Done;
}

IAcceptanceTarget::TAct TVirtualBlockTarget::WaitUntil(qint64 ms, QString* detail)
{
    // Time moves in CycleMs steps, so the wait can overshoot. For example, NowMs 0 and ms 25 ends
    // at 30.
    while (NowMs() < ms)
        if (const TAct act = Next(detail); act != TAct::Done)
            return act;
    return TAct::Done;
}

void TVirtualBlockTarget::Restore()
{
    for (const auto& [key, down] : keysBefore_)
        block_->SetKey(key, down);
    for (const auto& [input, on] : inputsBefore_)
        block_->SetInput(input, on);
    keysBefore_.clear();
    inputsBefore_.clear();
    // One cycle lets the block see the restored keys and inputs before the next step.
    now_ += CycleMs;
    Cycle();
}

// ---- A block on the line ----

TBlockTarget::TBlockTarget(TRS232& link, ILinkHost& host, Ask ask)
    : link_(link)
    , host_(host)
    , ask_(std::move(ask))
    , origin_(link.Clock().NowMs())
{
}

// Counts from the link clock's reading when this target was built.
qint64 TBlockTarget::NowMs() { return link_.Clock().NowMs() - origin_; }

IAcceptanceTarget::TAct TBlockTarget::Act(const TAcceptanceStep& step, qint64* answerMs, QString*)
{
    const qint64 asked = NowMs();
    const TAct act = ask_(link_, PhysicalInstruction(step));
    *answerMs = NowMs() - asked;
    // A cancel of the link overrides whatever Ask returned.
    return link_.CancelRequested() ? TAct::Abandoned : act;
}

IAcceptanceTarget::TAct TBlockTarget::ReadBits(TWorkingBits* bits, QString* detail)
{
    jobs::TScanOptions options;
    options.ReadVoltage = false;
    options.WhenSilent = jobs::TScanOptions::TWhenSilent::EndOnDeadLine;
    TJobStatus r;
    jobs::TScan scan;
    jobs::ScanWorkingMemory(options)(link_, host_, r, scan);
    if (link_.CancelRequested())
        return TAct::Abandoned;
    // The job's own detail comes first. Without one, the message names the hex address of the
    // first working byte that did not arrive.
    if (!r.Ok) {
        *detail = !r.Detail.isEmpty()
            ? r.Detail
            : DicoText("OctetTravailNonDonne", "Le bloc n'a pas donné l'octet %1 de sa mémoire de travail.",
                       Hex2(jobs::WorkingMemoryAddress + scan.FirstMissing()).c_str());
        return TAct::Trouble;
    }
    *bits = *scan.Bits();
    return TAct::Done;
}

IAcceptanceTarget::TAct TBlockTarget::ReadVoltage(int* tenths, QString* detail)
{
    const std::string value = link_.ReadTensionBat();
    if (link_.CancelRequested())
        return TAct::Abandoned;
    if (value.empty()) {
        *detail = link_.LineDead() ? TRS232::DeadLineText()
                                   : DicoText("TensionNonDonnee", "Le bloc n'a pas donné sa tension de batterie.");
        return TAct::Trouble;
    }
    *tenths = HexToInt(value);
    return TAct::Done;
}

IAcceptanceTarget::TAct TBlockTarget::Next(QString*)
{
    // A short breath between two readings: the line is not kept busy without end, and the
    // block's time goes on between them whatever the line's speed.
    return link_.Pause(ReadingPauseMs) ? TAct::Done : TAct::Abandoned;
}

IAcceptanceTarget::TAct TBlockTarget::WaitUntil(qint64 ms, QString*)
{
    const qint64 left = ms - NowMs();
    // The pause is capped at one day of milliseconds so it fits an int. A deadline already past
    // skips the pause but still checks for a cancel.
    if (left > 0 && !link_.Pause(static_cast<int>(std::min<qint64>(left, 24LL * 3600 * 1000))))
        return TAct::Abandoned;
    return link_.CancelRequested() ? TAct::Abandoned : TAct::Done;
}

} // namespace ziv
