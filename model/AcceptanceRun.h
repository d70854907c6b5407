#pragma once
// Running an acceptance test: the steps one after another against a block, the virtual one
// (which the runner drives on its own clock) or a real one (where a person does the
// physical steps), each step's result with what was expected, what was seen and when.
// The first step that fails ends the run; the steps after it are not run.
//
// The run's result is kept beside the program (NOM.KRV -> NOM.recette-resultat, JSON) when
// it was made at a real block, for the technical file; it can also be written as JUnit XML.
#include "model/AcceptanceTest.h"
#include "model/Evaluation.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ziv {

enum class TStepOutcome { NotRun, Passed, Failed, Trouble, Abandoned };

struct TStepResult {
    TStepOutcome Outcome = TStepOutcome::NotRun;
    QString Expected; // "1", "12,0 V .. 13,5 V"; "" for steps that expect nothing
    QString Seen; // what was read when the step ended
    qint64 StartMs = -1, EndMs = -1; // the block's time since the run began
    qint64 AnswerMs = -1; // a physical step at a real block: how long the person took
    QString Detail; // trouble: why
    // The working memory as last read in this step, and when: at a failure, the reading
    // that failed, so that the bits behind the one expected can be looked at afterwards.
    bool HasBits = false;
    TWorkingBits Bits{};
    qint64 BitsAtMs = -1;
};

struct TAcceptanceReport {
    std::vector<TAcceptanceStep> Steps;
    std::vector<TStepResult> Results; // one per step
    // Passed when every step passed; Failed at the first failed step; Trouble when the block
    // could not be driven or read (the steps run so far keep their results); Abandoned.
    TStepOutcome Outcome = TStepOutcome::NotRun;
    QString Trouble;
    qint64 DurationMs = 0; // the block's time the run took
    // Who, where and when, for the technical file.
    QString Program; // the program file's name
    QString ProgramKey; // what identifies the program the block ran (ProgramDigest)
    QString Target; // the port, or "" for the in-process virtual block
    std::string Serial; // the block's serial number, as it gave it
    QDateTime Date;
    QString Operator;

    int Count(TStepOutcome outcome) const;
};

// What a run needs from the block. Each call gives Abandoned when the run is to stop (the
// person abandoned, Ctrl-C), Trouble with a detail when the block could not be driven or
// read.
class IAcceptanceTarget {
public:
    enum class TAct { Done, Abandoned, Trouble };
    virtual ~IAcceptanceTarget() = default;
    // The block's time, in ms since the run began.
    virtual qint64 NowMs() = 0;
    // Carries out a Set or Press step (the person does it, at a real block: answerMs is then
    // the time taken to answer).
    virtual TAct Act(const TAcceptanceStep& step, qint64* answerMs, QString* detail) = 0;
    virtual TAct ReadBits(TWorkingBits* bits, QString* detail) = 0;
    virtual TAct ReadVoltage(int* tenths, QString* detail) = 0;
    // Between two readings: the virtual block runs one cycle; a real one is read again.
    virtual TAct Next(QString* detail) = 0;
    // Lets the block's time reach ms.
    virtual TAct WaitUntil(qint64 ms, QString* detail) = 0;
    // After the run: inputs and keys as they were before it.
    virtual void Restore() = 0;
};

// Runs the steps; onStep (may be null) gets each step's result as soon as it is known.
TAcceptanceReport RunAcceptanceTest(const std::vector<TAcceptanceStep>& steps, IAcceptanceTarget& target,
                                    const std::function<void(size_t index, const TStepResult&)>& onStep = {});

// The outcome as one word of the interface ("réussie", "échouée"...).
QString OutcomeText(TStepOutcome outcome);
// The line that sums a run up ("Recette réussie : 5 étape(s).").
QString SummaryText(const TAcceptanceReport& report);
// The decimal mark of the interface's language: "," in French, "." in English.
QChar DecimalMark();
// Milliseconds as "1,250 s" ("1.250 s" in English).
QString SecondsText(qint64 ms);
// Volts as "12,6 V" ("12.6 V" in English).
QString VoltsText(double volts);
// A text with numbers (an expected or seen value, kept in a file in the language of the
// run) with the decimal mark of the interface's language: "12,0 V .. 13,5 V" in English
// reads "12.0 V .. 13.5 V".
QString WithDecimalMark(const QString& text);

// JUnit XML: one test suite (the program), one test case per step, a failure for the step
// that failed, an error for trouble, skipped for the steps not run.
QByteArray JUnitXml(const TAcceptanceReport& report);

// What identifies a program's behaviour for its kept result: a digest of its equations
// (types and operands) and parameters, in hexadecimal. Its descriptions, names of pins and
// serial number do not count.
QString ProgramDigest(const TProgramme& programme);
// The kept result applies to the program: same digest, and a program that names a block
// (its serial number) names the block the run was made at.
bool ResultAppliesTo(const TAcceptanceReport& result, const TProgramme& programme);

// The run was made on a virtual block: the one of this process (no port, or the port names
// "BLOC-VIRTUEL" and "BLOC-VIRTUEL-n" that reach it). Such a run says nothing of a block:
// it never takes the place of a block's kept result, and a result kept that way by an
// earlier version is printed under a title that says where it ran.
bool OnVirtualBlock(const TAcceptanceReport& report);
bool IsVirtualBlockPort(const QString& port);

// Who runs the test: the login name of the account (its user name in the system's list of
// users, else the environment's USER or USERNAME); "" only when none of them says.
QString LoginName();

// The kept result of the last run at a real block, beside the program file.
QString AcceptanceResultPath(const QString& programPath);
// Written whole or not at all; false with error set when it could not be.
bool SaveAcceptanceResult(const TAcceptanceReport& report, const QString& path, QString* error = nullptr);
// False when there is none or it cannot be read.
bool LoadAcceptanceResult(const QString& path, TAcceptanceReport* report);

} // namespace ziv
