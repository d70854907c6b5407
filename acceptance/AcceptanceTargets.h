#pragma once
// The blocks an acceptance test runs against.
//
// TVirtualBlockTarget: a virtual block in this process, into which the program is flashed
// through the block's own commands (reset, transfer opened, the program's records, transfer
// closed), then driven on a clock of its own: one cycle of the equations every CycleMs of
// block time, as fast as the machine goes, so that minutes of block time pass in well under
// a second. Inputs and keys are set by the runner; a press holds its key PressMs.
//
// TBlockTarget: a block at the end of the line, inside a job of the link session (on the
// link's thread). It cannot move inputs: a person is asked to do each physical step, and
// every expectation is checked by reading the block's working memory as the tester does.
// A block that stops answering ends the run as trouble.
#include "model/AcceptanceRun.h"
#include "model/ConfigSysteme.h"
#include "model/Programme.h"
#include "sim/VirtualBlock.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>

namespace ziv {

class TRS232;
class ILinkHost;

// What a person is asked to do for a physical step ("Fermez l'entrée ent2m").
QString PhysicalInstruction(const TAcceptanceStep& step);

class TVirtualBlockTarget final : public IAcceptanceTarget {
public:
    static constexpr int CycleMs = 10;
    static constexpr int PressMs = 100;

    // A fresh block when none is given.
    explicit TVirtualBlockTarget(std::shared_ptr<sim::TVirtualBlock> block = {});
    ~TVirtualBlockTarget() override;
    TVirtualBlockTarget(const TVirtualBlockTarget&) = delete;
    TVirtualBlockTarget& operator=(const TVirtualBlockTarget&) = delete;

    // Flashes the program and lets the block start: false, with error, when the program
    // cannot be sent or the block refused a record. The run's time begins then.
    bool Flash(const TProgramme& programme, const TAdressage& table, QString* error);
    // Asked between cycles; true ends the run as abandoned.
    void SetStop(std::function<bool()> stop) { stop_ = std::move(stop); }
    sim::TVirtualBlock& Block() { return *block_; }

    qint64 NowMs() override { return now_ - origin_; }
    TAct Act(const TAcceptanceStep& step, qint64* answerMs, QString* detail) override;
    TAct ReadBits(TWorkingBits* bits, QString* detail) override;
    TAct ReadVoltage(int* tenths, QString* detail) override;
    TAct Next(QString* detail) override;
    TAct WaitUntil(qint64 ms, QString* detail) override;
    void Restore() override;

private:
    void Cycle();
    bool Stopped();
    void Remember(const TAcceptanceStep& step);

    std::shared_ptr<sim::TVirtualBlock> block_;
    sim::Clock::time_point base_;
    qint64 now_ = 0, origin_ = 0;
    std::function<bool()> stop_;
    int sinceStopLook_ = 0;
    std::map<int, bool> keysBefore_; // key -> down before the run
    std::map<std::string, bool> inputsBefore_; // generic name -> on before the run
};

class TBlockTarget final : public IAcceptanceTarget {
public:
    // Shows the instruction to the person and waits for the answer (on the link's thread):
    // Done to go on, Abandoned. It must return soon once a cancel of the link is asked.
    using Ask = std::function<TAct(TRS232& link, const QString& instruction)>;
    static constexpr int ReadingPauseMs = 20;
    TBlockTarget(TRS232& link, ILinkHost& host, Ask ask);

    qint64 NowMs() override;
    TAct Act(const TAcceptanceStep& step, qint64* answerMs, QString* detail) override;
    TAct ReadBits(TWorkingBits* bits, QString* detail) override;
    TAct ReadVoltage(int* tenths, QString* detail) override;
    TAct Next(QString* detail) override;
    TAct WaitUntil(qint64 ms, QString* detail) override;
    void Restore() override { }

private:
    TRS232& link_;
    ILinkHost& host_;
    Ask ask_;
    qint64 origin_;
};

} // namespace ziv
