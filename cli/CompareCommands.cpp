// The commands that answer a technician's two questions at a block: does it hold the
// program in this file (compare), and why is this bit on or off (why).
#include "cli/CliConsole.h"
#include "cli/CliLink.h"
#include "cli/CliProgram.h"
#include "cli/Commands.h"
#include "link/Jobs.h"
#include "link/RS232.h"
#include "model/Comparison.h"
#include "model/Dictionary.h"
#include "model/Explanation.h"
#include "model/IniFile.h"
#include "model/OperandList.h"
#include "model/Text.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <memory>

namespace ziv::cli {

namespace {

// Keeps "no verdict" apart from 1, which compare reserves for a program that differs.
constexpr int Trouble = 2; // as cmp: no verdict could be given

// Reads a program file; false after its messages (nothing can be compared with a file
// read in part).
bool OpenProgram(const QString& path, TProgramme& programme) { return LoadProgram(path, programme); }

// Negative codes give an empty string, so the JSON's fileCode and blockCode hold "" instead of a
// number.
QString Hex(int code) { return code < 0 ? QString() : QString::fromLatin1(Hex2(code).c_str()); }

const char* KindWord(TEquationRow::TKind kind)
{
    switch (kind) {
    case TEquationRow::Same: return "same";
    case TEquationRow::Edited: return "operands";
    case TEquationRow::Type: return "type";
    case TEquationRow::OnlyInFile: return "file-only";
    case TEquationRow::OnlyInBlock: return "block-only";
    case TEquationRow::Moved: return "moved";
    }
    // Reached only for a kind outside the switch, which then shows as an empty kind.
    return "";
}

QJsonObject ComparisonJson(const TComparison& c, const TProgramme& file)
{
    QJsonArray equations;
    for (const TEquationRow& row : c.Rows) {
        // Only differing equations are listed. Numbers are shown from 1, so FileIndex 0 becomes
        // "file": 1, and the keys for each side appear only when that side has the equation.
        if (row.Kind == TEquationRow::Same)
            continue;
        QJsonObject e{{QStringLiteral("kind"), QLatin1String(KindWord(row.Kind))}};
        if (row.FileIndex >= 0) {
            e[QStringLiteral("file")] = row.FileIndex + 1;
            e[QStringLiteral("name")] = FromCp1252(file.GetEquation(row.FileIndex)->GetNom());
            e[QStringLiteral("fileType")] = row.FileType;
        }
        if (row.BlockIndex >= 0) {
            e[QStringLiteral("block")] = row.BlockIndex + 1;
            e[QStringLiteral("blockType")] = row.BlockType;
        }
        if (row.Kind == TEquationRow::Moved)
            e[QStringLiteral("other")] = row.Other + 1;
        QJsonArray operands;
        for (const TOperandDifference& d : row.Operands)
            operands.append(QJsonObject{{QStringLiteral("slot"), d.Slot},
                                        {QStringLiteral("fileOperand"), FromCp1252(d.FileOperand)},
                                        {QStringLiteral("fileCode"), Hex(d.FileCode)},
                                        {QStringLiteral("blockCode"), Hex(d.BlockCode)},
                                        {QStringLiteral("blockName"), FromCp1252(d.BlockName)}});
        if (!operands.isEmpty())
            e[QStringLiteral("operands")] = operands;
        equations.append(e);
    }
    QJsonArray parameters;
    for (const TParameterRow& p : c.Parameters)
        parameters.append(QJsonObject{{QStringLiteral("key"), QLatin1String(ParametreKeys[size_t(p.Index)])},
                                      {QStringLiteral("file"), QString::fromLatin1(p.File.c_str())},
                                      {QStringLiteral("block"), QString::fromLatin1(p.Block.c_str())},
                                      {QStringLiteral("differs"), p.Differs}});
    // Here the verdict is "identical" or "different"; "trouble" comes only from TroubleExit, so
    // any JSON line written carries one of three verdicts.
    return {{QStringLiteral("verdict"), c.Identical() ? QStringLiteral("identical") : QStringLiteral("different")},
            {QStringLiteral("differences"), c.Differences()},
            {QStringLiteral("message"), VerdictText(c)},
            {QStringLiteral("equations"), equations},
            {QStringLiteral("parameters"), parameters},
            {QStringLiteral("notCompared"), NotComparedText()}};
}

void OutJson(const QJsonObject& o) { Out(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n'); }

// The trouble that ends a compare without a verdict: on stderr, and as JSON when asked.
int TroubleExit(const QString& message, bool json)
{
    // An empty message is not printed, because the load and link errors were already told; the
    // JSON still carries the empty message, so a reader always gets a verdict line.
    if (!message.isEmpty())
        Err(message);
    if (json)
        OutJson({{QStringLiteral("verdict"), QStringLiteral("trouble")}, {QStringLiteral("message"), message}});
    return InterruptedOr(Trouble);
}

// Finds the block and reads back what it holds, as "read" does; the session's result.
TJobRun<jobs::TBlockRead> ReadImage(TCliLink& link, const TAdressage& table, int wait, bool* found)
{
    // found is set only once FindBlock succeeds, so the caller can tell a block that never
    // answered from a read that stopped partway; table is captured by copy.
    return link.Session().Run("comparaison",
                              TJobOf<jobs::TBlockRead>([found, wait, table](TRS232& l, ILinkHost& h, TJobStatus& status,
                                                                            jobs::TBlockRead& read) {
                                  if (!FindBlock(l, wait))
                                      return;
                                  *found = true;
                                  // ReadBlockImage builds the reading job, which is then run at
                                  // once with this job's link, host, status and result.
                                  jobs::ReadBlockImage(table, false)(l, h, status, read);
                              }));
}

// The read did not go to its end: how far it got, and why.
QString StoppedMessage(const TJobRun<jobs::TBlockRead>& r)
{
    QStringList lines;
    // A partial image first gives how far the read got, then each problem follows on its own line.
    if (r.Result.Image)
        lines << ReadStoppedText(*r.Result.Image);
    for (const QString& p : r.Status.Problems)
        lines << DicoText("ErreurTexte", "Erreur : %1", p);
    return lines.join(QLatin1Char('\n'));
}

// The names offered for the program's bits, and the name of each code.
struct TNames {
    TAdressage Table; // generic names, then the program's own
    TOperandList List;
    // The program's names win over the generic ones: the first name in List whose table value
    // equals Hex2(code) is returned, and NameOfValue is used only when none matches.
    std::string Of(int code) const
    {
        const std::string hex = Hex2(code);
        for (const std::string& name : List.Entries())
            if (Table.Value(name) == hex)
                return name;
        return Table.NameOfValue(hex);
    }
};

} // namespace

int CompareCommand(const TCliContext& context)
{
    const bool json = context.Options.Json;
    TProgramme file;
    // The file is read before the port is opened, so a file fault is told without touching the
    // line.
    if (!OpenProgram(context.Operands[0], file))
        return TroubleExit({}, json);
    const TAdressage table = TableWithNames(context.Addressing, file);
    const std::unique_ptr<TCliLink> link = TCliLink::Open(context.Options, context.DicoPath);
    if (!link)
        return TroubleExit({}, json);
    bool found = false;
    const TJobRun<jobs::TBlockRead> read = ReadImage(*link, table, context.Options.WaitSeconds, &found);
    const TJobStatus& r = read.Status;
    // A block that never answered gives trouble, unless the user interrupted, which falls to the
    // 130 exit next.
    if (!found && !Interrupted())
        return TroubleExit(DicoText("PasDeVerdictSansBloc", "Pas de verdict : le bloc n'a pas répondu."), json);
    // An interruption gives 130 and writes no JSON line, unlike the trouble exits.
    if (Interrupted() || r.Cancelled) {
        Err(DicoText("AbandonPasDeVerdict", "Abandon demandé : pas de verdict."));
        return 130;
    }
    if (!r.Ok || !read.Result.Image)
        return TroubleExit(StoppedMessage(read), json);
    // The comparison uses the table that carries the file's names, the same table the read used.
    const TComparison c = CompareWithBlock(file, table, *read.Result.Image);
    // A block whose memory ends the read early (a type without shape) was read whole: the
    // comparison stands, and the reason is told.
    for (const QString& p : r.Problems)
        Err(DicoText("AttentionTexte", "Attention : %1", p));
    if (json) {
        OutJson(ComparisonJson(c, file));
    } else {
        QStringList lines{VerdictText(c)};
        lines << DifferenceLines(c, file);
        QStringList parameters;
        for (const TParameterRow& p : c.Parameters)
            parameters << QStringLiteral("%1 %2/%3%4")
                              .arg(QLatin1String(ParametreKeys[size_t(p.Index)]),
                                   p.File.empty() ? QStringLiteral("?") : QString::fromLatin1(p.File.c_str()),
                                   p.Block.empty() ? QStringLiteral("?") : QString::fromLatin1(p.Block.c_str()),
                                   p.Differs ? QStringLiteral(" ≠") : QString());
        lines << DicoText("ComparaisonParametres", "Paramètres (fichier/bloc) : %1",
                          parameters.join(QStringLiteral(", ")));
        lines << NotComparedText();
        Out((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }
    // Exit 0 when identical and 1 when different; the warnings printed above do not change it.
    return c.Identical() ? 0 : 1;
}

int WhyCommand(const TCliContext& context)
{
    const QString asked = context.Operands[0];
    TProgramme file;
    const bool named = context.Operands.size() > 1;
    if (named && !OpenProgram(context.Operands[1], file))
        return Trouble;
    // Without a file the program is reset to empty, so only the settings file's names can be
    // asked.
    if (!named)
        file.Reset();
    TNames names;
    names.Table = context.Addressing;
    names.List.Refresh(context.Addressing.Entries(), file, names.Table);
    // The name asked: one the program or the settings file gives a bit (its inverted form too).
    const int code = OperandCode(names.Table, ToCp1252(asked));
    // The low seven bits of the code are the bit number that ExplainBit gets; a code below zero,
    // or a bit number at or past NbWorkingBits, counts as a name the program does not have.
    if (code < 0 || (code & 0x7F) >= NbWorkingBits) {
        // The names the program offers, and those of the settings file it leaves unassigned.
        std::vector<std::string> offered = names.List.Entries();
        // Settings names that start with B, names the program already offers, and the empty name
        // are left out of the suggestions.
        for (const IniLine& line : context.Addressing.Entries())
            if (!line.first.empty() && line.first[0] != 'B' &&
                std::find(offered.begin(), offered.end(), line.first) == offered.end())
                offered.push_back(line.first);
        const std::vector<std::string> closest = ClosestNames(ToCp1252(asked), offered);
        QStringList shown;
        for (const std::string& n : closest)
            shown << FromCp1252(n);
        Err(DicoText("PourquoiNomInconnu", "Le programme n'a pas de bit « %1 ». Noms proches : %2.", asked,
                     shown.join(QStringLiteral(", "))));
        return Trouble;
    }
    const std::unique_ptr<TCliLink> link = TCliLink::Open(context.Options, context.DicoPath);
    // A port that cannot be opened gives 1, not Trouble: the block could not be read.
    if (!link)
        return 1;
    // The equations the block runs, then one scan of its working memory: the snapshot.
    bool found = false;
    const TJobRun<jobs::TBlockRead> read = ReadImage(*link, names.Table, context.Options.WaitSeconds, &found);
    if (!found)
        return InterruptedOr(1);
    if (Interrupted() || read.Status.Cancelled)
        return 130;
    if (!read.Status.Ok || !read.Result.Image) {
        Err(StoppedMessage(read));
        return 1;
    }
    const TBlockImage& image = *read.Result.Image;
    jobs::TScanOptions scanOptions;
    scanOptions.ReadVoltage = false;
    // The scan skips the voltage and uses EndOnDeadLine for a silent line, since only the working
    // bits are explained.
    scanOptions.WhenSilent = jobs::TScanOptions::TWhenSilent::EndOnDeadLine;
    const TJobRun<jobs::TScan> scan = link->Session().Run("pourquoi", jobs::ScanWorkingMemory(scanOptions));
    // The timer starts once the scan has returned, so the printed age is the time from the end of
    // the scan to the printing.
    QElapsedTimer age;
    age.start();
    if (Interrupted() || scan.Status.Cancelled)
        return 130;
    const std::optional<TWorkingBits> snapshot = scan.Result.Bits();
    if (!scan.Status.Ok || !snapshot) {
        Err(scan.Status.Detail.isEmpty()
                ? DicoText("PourquoiScanIncomplet",
                           "Le bloc n'a pas donné toute sa mémoire de travail : pas d'explication.")
                : scan.Status.Detail);
        return 1;
    }
    // The warning applies only when a file is named; the explanation always uses image.Equations,
    // read from the block, never the file's equations.
    if (named && !CompareWithBlock(file, names.Table, image).Identical())
        Err(DicoText("PourquoiAutreProgramme",
                     "Attention : le bloc ne contient pas le programme de ce fichier ; l'explication suit le "
                     "programme du bloc."));
    // The first callback names a code with the program's names first; the second gives the role of
    // that code's generic name in the settings file.
    const TExplanation x = ExplainBit(
        code & 0x7F, image.Equations, *snapshot, [&names](int c) { return names.Of(c); },
        [&context](int c) { return RoleOfGenericName(context.Addressing.NameOfValue(Hex2(c))); });
    QStringList lines{DicoText("PourquoiLecture", "Lecture de la mémoire de travail il y a %1 ms.", age.elapsed())};
    lines << x.Text();
    Out((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return 0;
}

} // namespace ziv::cli
