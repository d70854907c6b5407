// The commands that talk to the block: each reads what it needs from its files first, then
// opens the port and runs its job on the link's thread.
#include "cli/CliConsole.h"
#include "cli/CliLink.h"
#include "cli/CliProgram.h"
#include "cli/CliRecords.h"
#include "cli/Commands.h"
#include "link/Jobs.h"
#include "link/RS232.h"
#include "link/Transfer.h"
#include "model/Dictionary.h"
#include "model/OperandList.h"
#include "model/Text.h"
#include "station/FlashHistory.h"
#include "station/FlashStation.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace ziv::cli {

namespace {

// What the command line says of a flash that ended, and its exit status.
int ReportFlash(const TFlashReport& report, TCliLink& link, int waitSeconds)
{
    // The history line is a record of its own: its failure is told, the outcome stands.
    if (!report.HistoryError.isEmpty())
        Err(report.HistoryError);
    if (!report.RecordError.isEmpty())
        Err(report.RecordError);
    switch (report.Outcome) {
    case TFlashOutcome::Ok:
        Err(DicoText("CopieEnregistree", "Copie enregistrée : %1", report.CopyPath));
        if (!report.ReleaseWarning.isEmpty())
            Err(report.ReleaseWarning);
        return 0;
    case TFlashOutcome::NonLibere: Err(report.Refusal); return 1;
    case TFlashOutcome::Identification:
        if (!report.Detail.isEmpty() && !Interrupted()) { // found, then another block answered
            Err(report.Detail);
            return 1;
        }
        if (Interrupted())
            Err(DicoText("AbandonBlocNonTrouve", "Abandon demandé : le bloc n'a pas été trouvé."));
        else
            Err(DicoText("BlocMuetSurPort", "Le bloc ne répond pas sur le port %1 (abandon après %2 s).",
                         FromCp1252(link.PortName()), waitSeconds));
        return InterruptedOr(1);
    case TFlashOutcome::NumeroSerie:
        if (Interrupted()) {
            Err(DicoText("AbandonRienEnvoye", "Abandon demandé : rien n'est envoyé."));
            return 130;
        }
        if (!report.SerialGiven) {
            // The flasher's "TitreMess6" / "Mess6": no answer, the line is to be checked.
            Err(FromCp1252(link.Host().LookupText("TitreMess6")) + QStringLiteral(" : ") +
                FromCp1252(link.Host().LookupText("Mess6")));
            Err(DicoText("NoSerieNonDonneRienEnvoye", "Le bloc n'a pas donné son numéro de série. Rien n'est envoyé."));
            return 1;
        }
        Err(DicoText("NoSerieInvalideRienEnvoye",
                     "Numéro de série donné par le bloc : « %1 » (il faut exactement 8 "
                     "chiffres, pas tous nuls). Rien n'est envoyé.",
                     FromCp1252(report.Serial)));
        return 1;
    case TFlashOutcome::Incomplet:
        Err(DicoText("ProgrammeIncompletRienEnvoye",
                     "Le programme est incomplet : une équation a un opérande vide. Rien n'est envoyé."));
        return 1;
    case TFlashOutcome::Transfert:
    case TFlashOutcome::Verification:
        if (!report.Refusal.isEmpty()) {
            Err(report.Refusal + QStringLiteral(" ") + DicoText("RienEnvoye", "Rien n'est envoyé."));
            return 1;
        }
        if (Interrupted() || report.Cancelled) {
            if (!report.Started)
                Err(DicoText("AbandonRienEnvoye", "Abandon demandé : rien n'est envoyé."));
            else if (!report.RecordsSent)
                Err(DicoText("AbandonEnvoiFlash",
                             "Abandon demandé pendant l'envoi : le bloc contient un programme "
                             "incomplet. Flashez-le de nouveau."));
            else
                Err(DicoText("AbandonVerification",
                             "Abandon demandé pendant la vérification : le programme a été "
                             "envoyé en entier mais n'est pas vérifié."));
            return 130;
        }
        if (!report.Detail.isEmpty())
            Err(report.Detail);
        if (report.LineDead && report.Started)
            Err(DicoText("BlocRemisAZero",
                         "Le bloc a été remis à zéro : le programme qu'il contient maintenant "
                         "n'est pas vérifié. Flashez-le de nouveau."));
        return 1;
    case TFlashOutcome::Copie: Err(report.Detail); return 1;
    }
    return 1;
}

// The read job: the block's program with its serial number, when it is one that can name
// a file.
TJobOf<jobs::TProgramRead> ReadJob(const TAdressage& table, int waitSeconds, bool* found)
{
    return [found, waitSeconds, table](TRS232& link, ILinkHost& h, TJobStatus& status, jobs::TProgramRead& result) {
        if (!FindBlock(link, waitSeconds))
            return;
        *found = true;
        h.SetStatus(ToCp1252(DicoText("StatutLectureBloc", "Lecture du bloc ...")));
        TProgramme read;
        read.Reset();
        status.Ok = UploadProg(link, h, read, table, true, {}, &status.Problems);
        // A serial number that could not name a file is not kept; one that the block did
        // not give is told by the read itself.
        if (!IsValidSerialNumber(read.NoSerie)) {
            if (link.SerialGiven())
                status.Problems << DicoText("NoSerieNonGarde",
                                            "le numéro de série du bloc « %1 » n'a pas 8 chiffres : "
                                            "il n'est pas gardé.",
                                            FromCp1252(link.SerialText()));
            read.NoSerie.clear();
        }
        result.Programme = std::move(read);
    };
}

// The name bits print for a code: the first offered name that has it, else the first of
// the table (a key left unassigned keeps its generic name).
class TBitNames {
public:
    TBitNames(const TAdressage& generic, const TProgramme* programme)
    {
        TProgramme none;
        none.Reset();
        list_.Refresh(generic.Entries(), programme ? *programme : none, table_);
    }
    QString Of(int code) const
    {
        const std::string hex = Hex2(code);
        for (const std::string& name : list_.Entries())
            if (table_.Value(name) == hex)
                return FromCp1252(name);
        for (const IniLine& line : table_.Entries())
            if (line.second == hex)
                return FromCp1252(line.first);
        return QStringLiteral("code_%1").arg(QString::fromLatin1(hex.c_str()));
    }

private:
    TAdressage table_;
    TOperandList list_;
};

// Waits ms, or less when Ctrl-C comes.
void PauseUnlessInterrupted(int ms)
{
    QEventLoop pause;
    QTimer::singleShot(ms, &pause, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &pause, [&pause] {
        if (Interrupted())
            pause.quit();
    });
    poll.start(20);
    pause.exec();
}

} // namespace

// Identifies the block, reads its serial number, checks, writes and verifies the program,
// and keeps the copy <serial>.KRV beside the file. The file is read first: its faults are
// told before any port is touched.
int FlashCommand(const TCliContext& context)
{
    const QString& path = context.Operands[0];
    TProgramme programme;
    TAdressage table;
    if (!LoadSendableProgram(path, context.Addressing, programme, table))
        return 1;
    TFlashSource source;
    QString error;
    if (!ReadFlashSource(path, &source, &error)) {
        Err(error);
        return 1;
    }
    if (context.Options.Ports.size() > 1 || context.Options.Loop || context.Options.Json)
        return FlashOnSlots(context, source, programme, table);
    const std::unique_ptr<TCliLink> link = TCliLink::Open(context.Options, context.DicoPath);
    if (!link)
        return 1;
    TCliRecords records(context.Options.SettingsPath);
    records.SetOperator(context.Options.Operator);
    // Stopped at once (a second Ctrl-C, SIGTERM), the tool still leaves the attempt's line.
    const QString history = FlashHistoryPath(source.Path);
    // A station of one slot over the command's link: the link's texts and its wait for the
    // block are printed as in every command.
    TStationOptions settings;
    settings.Transfer = context.Options.Transfer;
    settings.OnePort = true;
    settings.StopLine = [&history](int, const TFlashHistoryEntry* entry) {
        if (!entry)
            return TakeStopLine();
        SetStopLine(history, FlashHistoryHeader(), FlashHistoryLineHead(*entry));
        return true;
    };
    settings.Records = records.Records();
    settings.Gate = records.FlashGate();
    TFlashStation station(programme, source, table, settings);
    QString refusal;
    if (!station.AddSlot(link->Session(), &refusal)) {
        Err(refusal);
        return 1;
    }
    TCliHost& shown = link->Host();
    TFlashPhase phase = TFlashPhase::Stopped;
    bool transient = false;
    TFlashReport report;
    QObject::connect(&station, &TFlashStation::SlotChanged, &station, [&](const TSlotEvent& e) {
        if (e.Final) {
            report = e.Report;
            return;
        }
        // The texts of each record sent (once the first ones are acknowledged) and of each
        // value read back overwrite each other on a terminal: the host learns it in the
        // order of those texts.
        const bool now = (e.Phase == TFlashPhase::Sending && e.Percent > 0) || e.Phase == TFlashPhase::Verifying;
        if (now != transient) {
            transient = now;
            shown.SetTransient(now);
        }
        if (e.Phase == phase)
            return;
        phase = e.Phase;
        if (phase == TFlashPhase::Sending)
            shown.SetStatus(ToCp1252(DicoText("StatutDownloadEnCours", "Download en cours ...")));
        else if (phase == TFlashPhase::Copy)
            shown.SetStatus(ToCp1252(DicoText("StatutFlashageTermine", "Flashage terminé ...")));
    });
    // A program no block can take is the flash's own refusal, as on any port.
    if (station.StartAll())
        station.WaitAllEnded();
    else
        report.Outcome = TFlashOutcome::Incomplet;
    const int status = ReportFlash(report, *link, context.Options.WaitSeconds);
    records.Finish();
    return status;
}

// Reads the block's program and saves it. A read that failed gives a program that is not
// the block's: the file the user named, if there is one, stays as it was.
int ReadCommand(const TCliContext& context)
{
    const QString& path = context.Operands[0];
    const std::unique_ptr<TCliLink> link = TCliLink::Open(context.Options, context.DicoPath);
    if (!link)
        return 1;
    bool found = false;
    TJobRun<jobs::TProgramRead> read =
        link->Session().Run("lecture", ReadJob(context.Addressing, context.Options.WaitSeconds, &found));
    const TJobStatus& r = read.Status;
    if (!found)
        return InterruptedOr(1);
    if (r.Cancelled || Interrupted()) {
        Err(DicoText("AbandonRienEnregistre", "Abandon demandé : rien n'est enregistré."));
        return 130;
    }
    if (!r.Ok) {
        for (const QString& p : r.Problems)
            Err(DicoText("ErreurTexte", "Erreur : %1", p));
        const QString target = TProgramme::KrvTarget(path);
        if (QFileInfo::exists(target))
            Err(DicoText("LectureEchoueeGarde",
                         "La lecture du bloc a échoué : rien n'est enregistré, %1 garde son contenu.", target));
        else
            Err(DicoText("LectureEchouee", "La lecture du bloc a échoué : rien n'est enregistré."));
        return 1;
    }
    for (const QString& p : r.Problems)
        Err(DicoText("AttentionTexte", "Attention : %1", p));
    QString error;
    if (!read.Result.Programme->SaveToFile(path, &error)) {
        Err(error);
        return 1;
    }
    Err(DicoText("ProgrammeBlocEnregistre", "Programme du bloc enregistré dans %1 (%2 équation(s)).",
                 TProgramme::KrvTarget(path), read.Result.Programme->GetNbEquation()));
    return r.Problems.isEmpty() ? 0 : 1;
}

// Prints the battery voltage, "12,6 V".
int VoltageCommand(const TCliContext& context)
{
    const std::unique_ptr<TCliLink> link = TCliLink::Open(context.Options, context.DicoPath);
    if (!link)
        return 1;
    const int wait = context.Options.WaitSeconds;
    bool found = false;
    const TJobRun<std::string> r = link->Session().Run(
        "tension",
        TJobOf<std::string>([&found, wait](TRS232& l, ILinkHost& h, TJobStatus& status, std::string& voltage) {
            found = FindBlock(l, wait);
            if (found)
                jobs::ReadVoltage()(l, h, status, voltage);
        }));
    if (!r.Status.Ok) {
        if (found && !Interrupted())
            Err(DicoText("TensionNonDonnee", "Le bloc n'a pas donné sa tension de batterie."));
        return InterruptedOr(1);
    }
    const int tenths = HexToInt(r.Result);
    Out(QString::fromUtf8("%1,%2 V\n").arg(tenths / 10).arg(tenths % 10).toUtf8());
    return 0;
}

// The working bits that are on, one name a line (the program's own names when a file is
// given); with --watch, every 250 ms the bits that changed ("+name" on, "-name" off) after
// a time stamp, until Ctrl-C (exit 130, as every command). A byte the block does not give,
// or a block that no longer answers, ends it with 1: nothing is printed that the block did
// not say.
int BitsCommand(const TCliContext& context)
{
    TProgramme programme;
    const bool named = !context.Operands.isEmpty();
    if (named && !LoadProgram(context.Operands[0], programme))
        return 1;
    const std::unique_ptr<TCliLink> link = TCliLink::Open(context.Options, context.DicoPath);
    if (!link)
        return 1;
    const TBitNames names(context.Addressing, named ? &programme : nullptr);
    const bool watch = context.Options.Watch;
    const int wait = context.Options.WaitSeconds;
    bool found = false;
    const auto scan = [&](bool identify) {
        jobs::TScanOptions options;
        options.ReadVoltage = false;
        options.WhenSilent =
            jobs::TScanOptions::TWhenSilent::EndOnDeadLine; // a block gone silent ends the command, as in the others
        return link->Session().Run(
            "bits",
            TJobOf<jobs::TScan>([&found, identify, wait, job = jobs::ScanWorkingMemory(options)](
                                    TRS232& l, ILinkHost& h, TJobStatus& status, jobs::TScan& scan) {
                if (identify && !FindBlock(l, wait))
                    return;
                found = true;
                job(l, h, status, scan);
            }));
    };
    std::vector<int> before(128, 0);
    for (bool first = true;; first = false) {
        const TJobRun<jobs::TScan> run = scan(first);
        const TJobStatus& r = run.Status;
        const std::vector<std::string>& bytes = run.Result.Bytes;
        if (!found)
            return InterruptedOr(1);
        if (r.Cancelled || Interrupted())
            return 130;
        if (!r.Ok && !r.Detail.isEmpty()) {
            Err(r.Detail);
            return 1;
        }
        if (!r.Ok) {
            Err(DicoText("OctetTravailNonDonne", "Le bloc n'a pas donné l'octet %1 de sa mémoire de travail.",
                         Hex2(jobs::WorkingMemoryAddress + run.Result.FirstMissing()).c_str()));
            return 1;
        }
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        QByteArray text;
        for (int code = 0; code < 128; ++code) {
            const int on = (HexToInt(bytes[static_cast<size_t>(code / 8)]) >> (code % 8)) & 1;
            if (!watch && on)
                text += names.Of(code).toUtf8() + '\n';
            else if (watch && on != before[static_cast<size_t>(code)])
                text += (stamp + (on ? " +" : " -") + names.Of(code)).toUtf8() + '\n';
            before[static_cast<size_t>(code)] = on;
        }
        Out(text);
        if (!watch)
            return 0;
        PauseUnlessInterrupted(250);
        if (Interrupted())
            return 130;
    }
}

} // namespace ziv::cli
