// ziv8o5 test: a program's acceptance test, on a virtual block in this process (as fast as
// the machine goes), or at the block of --port with the person at the terminal doing the
// physical steps.
#include "acceptance/AcceptanceTargets.h"
#include "acceptance/BlockRun.h"
#include "cli/CliConsole.h"
#include "cli/CliLink.h"
#include "cli/CliProgram.h"
#include "cli/Commands.h"
#include "link/RS232.h"
#include "model/AcceptanceRun.h"
#include "model/AcceptanceTest.h"
#include "model/Dictionary.h"
#include "model/Text.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>
#include <memory>
#ifdef _WIN32
#include <iostream>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace ziv::cli {

namespace {

// One line per step on standard output, as soon as it ends.
void PrintStep(const TAcceptanceStep& step, const TStepResult& r)
{
    // The step's line number is right-aligned to width 3, for example "  7  Text : outcome".
    QString line = QStringLiteral("%1  %2 : %3").arg(step.Line, 3).arg(step.Text, OutcomeText(r.Outcome));
    // A value check shows the expected value, the seen value and the end time. Otherwise the end
    // time is shown only when EndMs is not negative; a negative value means there is none.
    if (!r.Expected.isEmpty())
        line += QLatin1Char(' ') +
            DicoText("RecetteAttenduVu", "attendu %1, vu %2 à %3", WithDecimalMark(r.Expected), WithDecimalMark(r.Seen),
                     SecondsText(r.EndMs));
    else if (r.EndMs >= 0)
        line += QLatin1Char(' ') + DicoText("RecetteFinA", "(fin à %1)", SecondsText(r.EndMs));
    // A negative AnswerMs means no answer time, and nothing is added.
    if (r.AnswerMs >= 0)
        line += QLatin1Char(' ') + DicoText("RecetteReponseEn", "(réponse en %1)", SecondsText(r.AnswerMs));
    if (!r.Detail.isEmpty())
        line += QStringLiteral(" : ") + r.Detail;
    Out((line + QLatin1Char('\n')).toUtf8());
}

// The person at the terminal: the instruction, then Enter to go on or "a" to abandon. Runs
// on the link's thread; Ctrl-C ends the wait at once.
IAcceptanceTarget::TAct AskAtTerminal(TRS232& link, const QString& instruction)
{
    Err(instruction + QStringLiteral(" ") +
        DicoText("RecetteEntreeOuA", "(Entrée quand c'est fait, a puis Entrée pour abandonner)"));
    std::string answer;
#ifdef _WIN32
    // On Windows the read blocks, and end of input abandons the test.
    if (!std::getline(std::cin, answer))
        return IAcceptanceTarget::TAct::Abandoned;
#else
    // Interruption and link cancellation are checked before each 50 ms poll, so the wait ends
    // within about 50 ms. Input is read one byte at a time up to the newline.
    for (;;) {
        if (Interrupted() || link.CancelRequested())
            return IAcceptanceTarget::TAct::Abandoned;
        pollfd in{STDIN_FILENO, POLLIN, 0};
        // A timeout or a poll error just starts the loop again.
        if (::poll(&in, 1, 50) <= 0)
            continue;
        char c = 0;
        // End of input or a read error means nobody is left to answer, so the test is abandoned.
        if (::read(STDIN_FILENO, &c, 1) != 1) {
            Err(DicoText("RecettePersonne", "Plus personne ne répond (entrée standard fermée) : la recette s'arrête."));
            return IAcceptanceTarget::TAct::Abandoned;
        }
        if (c == '\n')
            break;
        answer += c;
    }
#endif
    const QString a = QString::fromLocal8Bit(answer).trimmed();
    return a.compare(QLatin1String("a"), Qt::CaseInsensitive) == 0 ? IAcceptanceTarget::TAct::Abandoned
                                                                   : IAcceptanceTarget::TAct::Done;
}

} // namespace

// Returns 0 for a pass, 1 for a failure, 2 for trouble, bad input or a setup error, and 130 when
// interrupted.
int TestCommand(const TCliContext& context)
{
    const QString& path = context.Operands[0];
    TProgramme programme;
    TAdressage table;
    if (!LoadSendableProgram(path, context.Addressing, programme, table))
        return 2;
    const TAcceptanceNames names(context.Addressing, programme);
    // A second operand names the test file; without it, the path comes from the program's path.
    const QString testPath = context.Operands.size() > 1 ? context.Operands[1] : AcceptanceTestPath(path);
    const TAcceptanceTest test = ReadAcceptanceTestFile(testPath, names);
    // Every error is printed with the test file's name, and nothing runs.
    if (!test.Errors.isEmpty()) {
        for (const QString& e : test.Errors)
            Err(QFileInfo(testPath).fileName() + QStringLiteral(", ") + e);
        Err(DicoText("RecetteRienLance", "La recette n'est pas lancée."));
        return 2;
    }

    TAcceptanceReport report;
    // The index is into test.Steps, which the lambda captures by reference.
    const auto onStep = [&test](size_t i, const TStepResult& r) { PrintStep(test.Steps[i], r); };
    // Any --port means a real block; otherwise the virtual block runs in this process.
    const bool atBlock = !context.Options.Ports.isEmpty();
    QString port; // "" for the in-process virtual block
    if (!atBlock) {
        // The program is flashed into the virtual block first. Its stop check then follows
        // Interrupted, so Ctrl-C ends the run.
        CatchInterrupt();
        TVirtualBlockTarget target;
        QString error;
        if (!target.Flash(programme, names.Table(), &error)) {
            Err(error);
            return 2;
        }
        target.SetStop([] { return Interrupted(); });
        report = RunAcceptanceTest(test.Steps, target, onStep);
    } else {
        const std::unique_ptr<TCliLink> link = TCliLink::Open(context.Options, context.DicoPath);
        if (!link)
            return 2;
        const int wait = context.Options.WaitSeconds;
        // The steps' lines say what happens: the link's progress texts would come between them.
        link->Host().SetQuiet(true);
        // Finding the block waits for the --wait setting, given in seconds.
        const auto find = [wait](TRS232& l) { return FindBlock(l, wait); };
        TJobRun<TAcceptanceReport> run =
            link->Session().Run(QStringLiteral("recette"), BlockAcceptanceJob(test.Steps, find, AskAtTerminal, onStep));
        // A failed job returns 130 if it was interrupted, and 2 otherwise.
        if (!run.Status.Ok)
            return Interrupted() ? 130 : 2;
        report = std::move(run.Result);
        port = QString::fromStdString(link->PortName());
    }
    // The port stays empty for the virtual block.
    StampReport(report, path, ProgramDigest(programme), port);

    Err(SummaryText(report));
    int status = 0;
    switch (report.Outcome) {
    case TStepOutcome::Passed: break;
    case TStepOutcome::Failed: status = 1; break;
    case TStepOutcome::Trouble: status = 2; break;
    case TStepOutcome::Abandoned:
    // An abandoned run or one not run counts as interrupted only if Ctrl-C was seen; otherwise it
    // returns 2.
    case TStepOutcome::NotRun: status = Interrupted() ? 130 : 2; break;
    }
    if (atBlock)
        Err(KeepBlockResult(report, path));
    if (!context.Options.JUnitPath.isEmpty()) {
        QSaveFile junit(context.Options.JUnitPath);
        // QSaveFile replaces the file only on commit, so a failed write leaves any earlier report
        // intact. A failure turns a pass or a test failure into 2, and keeps 2 or 130.
        if (!junit.open(QIODevice::WriteOnly) || junit.write(JUnitXml(report)) < 0 || !junit.commit()) {
            Err(DicoText("RecetteJUnitNonEcrit", "Impossible d'écrire le rapport JUnit %1.",
                         context.Options.JUnitPath));
            return status == 0 || status == 1 ? 2 : status;
        }
    }
    return status;
}

} // namespace ziv::cli
