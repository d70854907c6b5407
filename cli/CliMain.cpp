// ziv8o5: the block's programs from the command line, on the same link code as the tool.
//
//   ziv8o5 records FICHIER.KRV   prints the record list as the download log holds it
//   ziv8o5 flash FICHIER.KRV     identifies the block, reads its serial number, checks,
//                                writes and verifies the program, and keeps the copy
//                                <serial>.KRV beside the file
//   ziv8o5 read SORTIE.KRV       reads the block's program and saves it
//   ziv8o5 voltage               prints the battery voltage
//   ziv8o5 bits [FICHIER.KRV]    prints the working bits that are on, by name (the program's
//                                own names when a file is given); --watch: every 250 ms,
//                                the changes with a time stamp, until Ctrl-C
//   ziv8o5 pdf FICHIER.KRV SORTIE.pdf
//                                writes the technical file of the program as a PDF, in the
//                                language of the settings file (no port, no display)
//
// Options: --port NOM, --settings FICHIER.INI (default: ParamZIV8O5.INI beside the
// executable), --wait SECONDES (identification, default 10), --log FICHIER (the record
// list, default the user's data folder), --pauses RAZ,ECRITURE (the download's fixed
// pauses in ms, default 2000,4000; shorter only for the virtual block).
// Progress goes to standard error; the exit status is 0 only on success (1 failure,
// 2 wrong use, 130 interrupted).
#include "link/Flash.h"
#include "link/Jobs.h"
#include "link/LinkSession.h"
#include "link/ProgramImage.h"
#include "link/RS232.h"
#include "link/Transfer.h"
#include "model/ConfigSysteme.h"
#include "model/Dictionary.h"
#include "model/IniFile.h"
#include "model/OperandList.h"
#include "model/Programme.h"
#include "model/Text.h"
#include "paths/InstallPaths.h"
#include "report/PrintMic.h"
#include "sim/port/VirtualPort.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define write _write
using ssize_t = long long;
#else
#include <unistd.h>
#endif

using namespace ziv;

namespace {

volatile std::sig_atomic_t g_interrupted = 0;
volatile std::sig_atomic_t g_identifying = 0;
// What Ctrl-C prints, in the settings file's language: made before the handler is set,
// since the handler may only write bytes that already exist.
QByteArray g_interruptNote;

void OnInterrupt(int)
{
    if (g_interrupted)
        _exit(130);
    g_interrupted = 1;
    if (!g_identifying) {
        // Only async-signal-safe calls here.
        const ssize_t ignored = ::write(2, g_interruptNote.constData(), size_t(g_interruptNote.size()));
        (void)ignored;
    }
}

void Err(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

void Out(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

class TCliWaitWindow final : public IWaitWindow {
public:
    TCliWaitWindow(int waitSeconds, bool* timedOut)
        : wait_(waitSeconds)
        , timedOut_(timedOut)
    {
        clock_.start();
        g_identifying = 1;
    }
    ~TCliWaitWindow() override { Close(); }
    void SetMessage(const std::string& text) override { message_ = text; }
    // The window of a transfer (no "ABANDONNER"): the status lines say what happens, and
    // Ctrl-C stops at the next safe point with its note.
    void HideAbort() override
    {
        abortHidden_ = true;
        g_identifying = 0;
    }
    void Show() override
    {
        if (shown_ || abortHidden_)
            return;
        shown_ = true;
        Err(FromCp1252(message_) + QStringLiteral(" ") +
            DicoText("AbandonApresOuCtrlC", "(abandon après %1 s ou Ctrl-C)", wait_));
    }
    bool IsShown() const override { return shown_; }
    bool AbortDown() const override
    {
        if (abortHidden_)
            return false;
        if (g_interrupted)
            return true;
        // The first look comes before the first attempt: "--wait 0" still asks once.
        const bool first = !asked_;
        asked_ = true;
        if (!first && clock_.elapsed() >= qint64(wait_) * 1000) {
            *timedOut_ = true;
            return true;
        }
        return false;
    }
    void Close() override
    {
        if (!abortHidden_)
            g_identifying = 0;
    }

private:
    bool abortHidden_ = false;
    int wait_;
    bool* timedOut_;
    QElapsedTimer clock_;
    std::string message_;
    bool shown_ = false;
    mutable bool asked_ = false;
};

// Status texts on standard error, on the main thread; the dictionary beside the executable
// when there is one, with the few texts the command line needs when there is none.
class TCliHost final : public ILinkHost {
public:
    TCliHost(const QString& settingsPath, const QString& dicoPath, int waitSeconds)
        : wait_(waitSeconds)
    {
        dico_.LoadDico(dicoPath, ReadLangue(TIniFile(settingsPath)));
        tty_ = isatty(2);
    }
    void SetStatus(const std::string& text) override
    {
        const QString s = FromCp1252(text);
        // The byte-by-byte texts overwrite each other on a terminal.
        const bool transient = s.startsWith("Relecture") || s.startsWith("Ecriture");
        if (tty_) {
            std::fprintf(stderr, "\r\033[K%s%s", s.toLocal8Bit().constData(), transient ? "" : "\n");
            std::fflush(stderr);
        } else {
            Err(s);
        }
    }
    void SetCaption(const std::string& text) override { SetStatus(text); }
    std::string LookupText(const std::string& key) override { return Lookup(dico_, key); }
    std::unique_ptr<IWaitWindow> CreateWaitWindow() override
    {
        return std::make_unique<TCliWaitWindow>(wait_, &timedOut);
    }
    // A lookup that the link's thread may use: it holds its own copy of the texts.
    std::function<std::string(const std::string&)> Lookup() const
    {
        return [dico = dico_](const std::string& key) { return Lookup(dico, key); };
    }
    bool timedOut = false;

private:
    static std::string Lookup(const TDico& dico, const std::string& key)
    {
        const std::string text = dico.LookupText(key);
        if (!text.empty())
            return text;
        if (EqualsNoCase1252(key, "Texte1"))
            return Cp1252("Recherche du bloc ...");
        if (EqualsNoCase1252(key, "Texte6") || EqualsNoCase1252(key, "Texte7"))
            return Cp1252("Bloc n° ");
        if (EqualsNoCase1252(key, "TitreMess6"))
            return Cp1252("Attention");
        if (EqualsNoCase1252(key, "Mess6"))
            return Cp1252("Le numéro de série du bloc n'a pas pu être lu.");
        return {};
    }
    int wait_;
    bool tty_ = false;
    TDico dico_;
};

QString UsageText()
{
    return DicoText("UsageCli1", "usage : ziv8o5 [options] COMMANDE") + QLatin1Char('\n') +
        DicoText("UsageCli2",
                 "commandes : records FICHIER.KRV | flash FICHIER.KRV | read SORTIE.KRV | voltage "
                 "| bits [FICHIER.KRV] [--watch] | pdf FICHIER.KRV SORTIE.pdf") +
        QLatin1Char('\n') +
        DicoText("UsageCli3",
                 "options : --port NOM  --settings FICHIER.INI  --wait SECONDES  --log FICHIER  "
                 "--pauses RAZ,ECRITURE");
}

// A command line that cannot be run: the usage on the error output, exit 2.
int Usage()
{
    Err(UsageText());
    return 2;
}

// Reads the program file to be sent. Whatever would make the block receive something
// else than the file means (no program at all, an equation the reader had to leave out,
// an equation count K01 that disagrees with the equations) is refused with a message.
bool LoadProgram(const QString& path, TProgramme& programme)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        Err(DicoText("FichierInexistant", "Ce fichier n'existe pas! (%1)", path));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Err(DicoText("FichierIllisible", "Impossible de lire le fichier %1 : %2", path, file.errorString()));
        return false;
    }
    file.close();
    if (TIniFile(path).ReadSection("PARAMETRES").empty()) {
        Err(DicoText("PasUnProgrammeEnvoi",
                     "%1 n'est pas un programme ZIV8O5 : il n'a pas de section [PARAMETRES]. "
                     "Rien n'est envoyé.",
                     path));
        return false;
    }
    programme.Reset();
    const QStringList problems = programme.LoadFromFile(path);
    for (const QString& problem : problems)
        Err(DicoText("ErreurDans", "Erreur dans %1 : %2", path, problem));
    if (!problems.isEmpty()) {
        Err(DicoText("FichierLuEnPartieRienEnvoye", "Le fichier n'a pas pu être lu en entier : rien n'est envoyé."));
        return false;
    }
    return true;
}

// The checks of a program before it is sent, in the order the user best mends them;
// false after a message.
bool CheckSendable(const TProgramme& programme, const TAdressage& adressage)
{
    if (!programme.IsComplete()) {
        Err(DicoText("ProgrammeIncompletRienEnvoye",
                     "Le programme est incomplet : une équation a un opérande vide. Rien n'est envoyé."));
        return false;
    }
    const QString refusal = DownloadRefusal(programme, adressage);
    if (!refusal.isEmpty()) {
        Err(refusal + QStringLiteral(" ") + DicoText("RienEnvoye", "Rien n'est envoyé."));
        return false;
    }
    // The block reads exactly K01 equations: a count that disagrees would make it run,
    // and give back, another program than the one sent.
    if (HexToInt(ParameterByte(programme.Parametres[1])) != programme.GetNbEquation()) {
        Err(DicoText("K01Incoherent",
                     "Le paramètre K01 (nombre d'équations) vaut « %1 » mais le programme a %2 équation(s) : le "
                     "bloc n'exécuterait pas ce programme.",
                     FromCp1252(programme.Parametres[1]), programme.GetNbEquation()) +
            QStringLiteral(" ") +
            DicoText("K01ValiderRienEnvoye",
                     "Validez les paramètres dans l'éditeur et enregistrez le programme. "
                     "Rien n'est envoyé."));
        return false;
    }
    return true;
}

// Identification with the messages of the command line, as the first step of a job;
// false after a message.
bool FindBlock(TRS232& link, int wait)
{
    const bool found = link.Identify();
    if (found)
        return true;
    if (g_interrupted)
        Err(DicoText("AbandonBlocNonTrouve", "Abandon demandé : le bloc n'a pas été trouvé."));
    else
        Err(DicoText("BlocMuetSurPort", "Le bloc ne répond pas sur le port %1 (abandon après %2 s).",
                     FromCp1252(link.Port), wait));
    return false;
}

int InterruptedOr(int code) { return g_interrupted ? 130 : code; }

// "bits": the working bits that are on, one name a line; with watch, every 250 ms the bits
// that changed ("+name" on, "-name" off) after a time stamp, until Ctrl-C (exit 0). A byte
// the block does not give ends it with 1: nothing is printed that the block did not say.
int Bits(TLinkSession& session, const TAdressage& generic, const TProgramme* programme, bool watch, int wait)
{
    TAdressage table;
    TProgramme none;
    none.Reset();
    TOperandList list;
    list.Refresh(generic.Entries(), programme ? *programme : none, table);
    // The name of a code: the first offered name that has it, else the first of the table
    // (a key left unassigned keeps its generic name).
    const auto nameOf = [&](int code) {
        const std::string hex = Hex2(code);
        for (const std::string& name : list.Entries())
            if (table.Value(name) == hex)
                return FromCp1252(name);
        for (const IniLine& line : table.Entries())
            if (line.second == hex)
                return FromCp1252(line.first);
        return QStringLiteral("code_%1").arg(QString::fromLatin1(hex.c_str()));
    };
    bool found = false;
    const auto scan = [&](bool identify) {
        jobs::TScanOptions options;
        options.ReadVoltage = false;
        return session.Run("bits",
                           [&found, identify, wait, job = jobs::ScanWorkingMemory(options)](TRS232& link, ILinkHost& h,
                                                                                            TJobResult& r) {
                               if (identify && !FindBlock(link, wait))
                                   return;
                               found = true;
                               job(link, h, r);
                           });
    };
    std::vector<int> before(128, 0);
    for (bool first = true;; first = false) {
        const TJobResult r = scan(first);
        if (!found)
            return InterruptedOr(1);
        if (r.Cancelled || g_interrupted)
            return watch && !first ? 0 : 130;
        if (!r.Ok) {
            const int missing =
                static_cast<int>(std::find(r.Values.begin(), r.Values.end(), std::string()) - r.Values.begin());
            Err(DicoText("OctetTravailNonDonne", "Le bloc n'a pas donné l'octet %1 de sa mémoire de travail.",
                         Hex2(jobs::WorkingMemoryAddress + missing).c_str()));
            return 1;
        }
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        QByteArray text;
        for (int code = 0; code < 128; ++code) {
            const int on = (HexToInt(r.Values[static_cast<size_t>(code / 8)]) >> (code % 8)) & 1;
            if (!watch && on)
                text += nameOf(code).toUtf8() + '\n';
            else if (watch && on != before[static_cast<size_t>(code)])
                text += (stamp + (on ? " +" : " -") + nameOf(code)).toUtf8() + '\n';
            before[static_cast<size_t>(code)] = on;
        }
        Out(text);
        if (!watch)
            return 0;
        QEventLoop pause;
        QTimer::singleShot(250, &pause, &QEventLoop::quit);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &pause, [&pause] {
            if (g_interrupted)
                pause.quit();
        });
        poll.start(20);
        pause.exec();
        if (g_interrupted)
            return 0;
    }
}

// The command word: the first argument that is neither an option nor an option's value.
QString CommandWord(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == "--port" || a == "--settings" || a == "--log" || a == "--wait" || a == "--pauses")
            ++i;
        else if (!a.startsWith("-"))
            return a;
    }
    return {};
}

// The technical file draws texts, hence needs fonts and a GUI application; it runs on the
// offscreen platform, so that no display is needed.
std::unique_ptr<QCoreApplication> CreateApplication(int& argc, char** argv)
{
    if (CommandWord(argc, argv) != "pdf")
        return std::make_unique<QCoreApplication>(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

// ziv8o5 pdf: the technical file of a program file, written whole or not at all.
int WriteTechnicalFileCommand(const QString& programPath, const QString& outputPath, const QString& settingsPath,
                              const QString& dicoPath)
{
    const QFileInfo info(programPath);
    if (!info.isFile()) {
        Err(DicoText("FichierInexistant", "Ce fichier n'existe pas! (%1)", programPath));
        return 1;
    }
    QFile file(programPath);
    if (!file.open(QIODevice::ReadOnly)) {
        Err(DicoText("FichierIllisible", "Impossible de lire le fichier %1 : %2", programPath, file.errorString()));
        return 1;
    }
    file.close();
    const TIniFile ini(programPath);
    bool isProgram = false;
    for (const char* section : {"BLOC", "PARAMETRES", "FACADE", "MIC"})
        isProgram = isProgram || !ini.ReadSection(section).empty();
    if (!isProgram) {
        Err(DicoText("PasUnProgrammePdf",
                     "%1 n'est pas un programme ZIV8O5 : il n'a aucune des sections [BLOC], "
                     "[PARAMETRES], [FACADE], [MIC]. Rien n'est écrit.",
                     programPath));
        return 1;
    }
    TProgramme programme;
    for (const QString& problem : programme.LoadFromFile(programPath))
        Err(DicoText("AttentionDans", "Attention, dans %1 : %2", programPath, problem));

    TDico dico;
    dico.LoadDico(dicoPath, ReadLangue(TIniFile(settingsPath)));
    if (dico.Count() == 0)
        Err(DicoText("PasDeTextesLangue",
                     "Attention : pas de textes pour la langue du fichier de réglages dans %1 ; "
                     "le titre et les intitulés restent vides.",
                     dicoPath));
    QString error;
    if (!WriteTechnicalFilePdf(outputPath, programme, &dico, &error)) {
        Err(error);
        return 1;
    }
    Err(DicoText("DossierTechniqueEnregistre", "Dossier technique enregistré dans %1 (3 pages).", outputPath));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::unique_ptr<QCoreApplication> application = CreateApplication(argc, argv);
    QCoreApplication& app = *application;
    RegisterVirtualBlockPort();
    // The tool's settings file: the one in use by the tool (beside it, or the user's copy),
    // else the shipped one; the dictionary where the tool finds it.
    const TInstallPaths installed =
        FindInstallPaths(PlacesOf(QCoreApplication::applicationFilePath(), QStringLiteral("ParamZIV8O5.INI")));
    QString settingsPath = SettingsFileToRead(installed);
    QString port, logPath;
    int wait = 10;
    bool watch = false;
    TTransferOptions options;
    QStringList rest;
    bool usage = false, help = false;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--help" || a == "-h")
            help = true;
        else if (a == "--port" && hasValue)
            port = args[++i];
        else if (a == "--settings" && hasValue)
            settingsPath = args[++i];
        else if (a == "--log" && hasValue)
            logPath = args[++i];
        else if (a == "--wait" && hasValue) {
            bool ok = false;
            wait = args[++i].toInt(&ok);
            if (!ok || wait < 0)
                usage = true;
        } else if (a == "--pauses" && hasValue) {
            const QStringList p = args[++i].split(',');
            bool ok1 = false, ok2 = false;
            if (p.size() == 2) {
                options.ResetPauseMs = p[0].toInt(&ok1);
                options.WritePauseMs = p[1].toInt(&ok2);
            }
            if (!ok1 || !ok2)
                usage = true;
        } else if (a == "--watch")
            watch = true;
        else if (a.startsWith("--"))
            usage = true;
        else
            rest << a;
    }
    // The messages follow the settings file's language, as the tool's do: the usage too,
    // so the whole line is read before it is judged.
    const auto dico = LoadCurrentDico(settingsPath, installed.DicoPath);
    g_interruptNote = '\n' +
        DicoText("InterruptionCli",
                 "Interruption : l'opération s'arrête au prochain point "
                 "sûr (Ctrl-C encore pour arrêter net).")
            .toLocal8Bit() +
        '\n';
    if (help && !usage) { // asked for: on the standard output, exit 0
        Out((UsageText() + QLatin1Char('\n')).toLocal8Bit());
        return 0;
    }
    if (usage || rest.isEmpty())
        return Usage();
    const QString command = rest[0];
    const bool needsFile = command == "records" || command == "flash" || command == "read";
    const bool bits = command == "bits";
    if ((watch && !bits) ||
        (command == "pdf" ? rest.size() != 3
                          : (needsFile && rest.size() != 2) || (bits && rest.size() > 2) ||
                 (!needsFile && !bits && (command != "voltage" || rest.size() != 1))))
        return Usage();
    options.LogPath = logPath;

    if (!QFileInfo(settingsPath).isFile()) {
        Err(DicoText("ReglagesIntrouvables",
                     "Le fichier de réglages %1 est introuvable (--settings pour en donner un autre).", settingsPath));
        return 1;
    }
    if (command == "pdf")
        return WriteTechnicalFileCommand(rest[1], rest[2], settingsPath, installed.DicoPath);
    const TIniFile settings(settingsPath);
    TConfigSysteme config;
    config.LoadAdressage(settings);
    if (needsFile && config.Adressage.Count() == 0) {
        Err(DicoText("ReglagesSansAdressage",
                     "Le fichier de réglages %1 n'a pas de table d'adressage [ADRESSAGE] : les "
                     "opérandes n'ont pas de code.",
                     settingsPath));
        return 1;
    }

    // The operands a program names after its keys, LEDs and pins have the codes of the bits
    // they stand for.
    const auto takeNames = [&config](const TProgramme& programme) {
        const TAdressage generic = config.Adressage;
        TOperandList().Refresh(generic.Entries(), programme, config.Adressage);
    };
    if (command == "records") {
        TProgramme programme;
        if (!LoadProgram(rest[1], programme))
            return 1;
        takeNames(programme);
        if (!CheckSendable(programme, config.Adressage))
            return 1;
        QByteArray text;
        for (const std::string& line : BuildRecordList(programme, config.Adressage))
            text += QByteArray::fromStdString(line) + "\r\n";
        Out(text);
        return 0;
    }

    // A file to flash is read first: its faults are told before any port is touched.
    TProgramme programme;
    TFlashSource source;
    if (command == "flash") {
        QString error;
        if (!ReadFlashSource(rest[1], &source, &error) || !LoadProgram(rest[1], programme)) {
            if (!error.isEmpty())
                Err(error);
            return 1;
        }
        takeNames(programme);
        if (!CheckSendable(programme, config.Adressage))
            return 1;
    }
    if (bits && rest.size() == 2 && !LoadProgram(rest[1], programme))
        return 1;

    std::signal(SIGINT, OnInterrupt);
    TCliHost host(settingsPath, installed.DicoPath, wait);
    TLineSettings line = ReadLineSettings(settings);
    if (!port.isEmpty())
        line.Port = ToCp1252(port);
    // The link runs on its own thread, as in the tool; this thread prints what it shows and
    // passes Ctrl-C on to it.
    TLinkSession session(host, line);
    if (!session.Valid()) {
        Err(session.OpenError());
        return 1;
    }
    session.SetLookup(host.Lookup());
    QTimer interruptWatch;
    QObject::connect(&interruptWatch, &QTimer::timeout, [&] {
        if (g_interrupted)
            session.Cancel();
    });
    interruptWatch.start(50);

    if (bits)
        return Bits(session, config.Adressage, rest.size() == 2 ? &programme : nullptr, watch, wait);

    if (command == "voltage") {
        bool found = false;
        const TJobResult r = session.Run("tension", [&found, wait](TRS232& link, ILinkHost& h, TJobResult& result) {
            found = FindBlock(link, wait);
            if (found)
                jobs::ReadVoltage()(link, h, result);
        });
        if (!r.Ok) {
            if (found && !g_interrupted)
                Err(DicoText("TensionNonDonnee", "Le bloc n'a pas donné sa tension de batterie."));
            return InterruptedOr(1);
        }
        const int tenths = HexToInt(r.Value);
        Out(QString::fromUtf8("%1,%2 V\n").arg(tenths / 10).arg(tenths % 10).toUtf8());
        return 0;
    }

    if (command == "read") {
        bool found = false;
        const TJobResult r = session.Run(
            "lecture", [&found, wait, table = config.Adressage](TRS232& link, ILinkHost& h, TJobResult& result) {
                if (!FindBlock(link, wait))
                    return;
                found = true;
                h.SetStatus("Lecture du bloc ...");
                auto read = std::make_shared<TProgramme>();
                read->Reset();
                result.Ok = UploadProg(link, h, *read, table, true, {}, &result.Problems);
                // A serial number that could not name a file is not kept.
                if (!read->NoSerie.empty() && !IsValidSerialNumber(read->NoSerie)) {
                    result.Problems << DicoText("NoSerieNonGarde",
                                                "le numéro de série du bloc « %1 » n'a pas 8 chiffres : "
                                                "il n'est pas gardé.",
                                                FromCp1252(read->NoSerie));
                    read->NoSerie.clear();
                }
                result.Programme = read;
            });
        if (!found)
            return InterruptedOr(1);
        if (r.Cancelled || g_interrupted) {
            Err(DicoText("AbandonRienEnregistre", "Abandon demandé : rien n'est enregistré."));
            return 130;
        }
        // A read that failed gives a program that is not the block's: the file the user
        // named, if there is one, stays as it was.
        if (!r.Ok) {
            for (const QString& p : r.Problems)
                Err(DicoText("ErreurTexte", "Erreur : %1", p));
            const QString target = TProgramme::KrvTarget(rest[1]);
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
        if (!r.Programme->SaveToFile(rest[1], &error)) {
            Err(error);
            return 1;
        }
        Err(DicoText("ProgrammeBlocEnregistre", "Programme du bloc enregistré dans %1 (%2 équation(s)).",
                     TProgramme::KrvTarget(rest[1]), r.Programme->GetNbEquation()));
        return r.Problems.isEmpty() ? 0 : 1;
    }

    // flash (the program was read before the port was opened)
    TFlashReport report;
    session.Run("flash", [&, table = config.Adressage](TRS232& link, ILinkHost& h, TJobResult&) {
        report = FlashProgrammeFile(link, h, programme, source, table, options, [&h](const std::string& text) {
            if (text.rfind("Flashage", 0) == 0)
                h.SetStatus(text);
            else
                h.SetStatus("Download en cours ...");
        });
    });
    // The history line is a record of its own: its failure is told, the outcome stands.
    if (!report.HistoryError.isEmpty())
        Err(report.HistoryError);
    switch (report.Outcome) {
    case TFlashOutcome::Ok: Err(DicoText("CopieEnregistree", "Copie enregistrée : %1", report.CopyPath)); return 0;
    case TFlashOutcome::Identification:
        if (g_interrupted)
            Err(DicoText("AbandonBlocNonTrouve", "Abandon demandé : le bloc n'a pas été trouvé."));
        else
            Err(DicoText("BlocMuetSurPort", "Le bloc ne répond pas sur le port %1 (abandon après %2 s).",
                         FromCp1252(line.Port), wait));
        return InterruptedOr(1);
    case TFlashOutcome::NumeroSerie:
        if (g_interrupted) {
            Err(DicoText("AbandonRienEnvoye", "Abandon demandé : rien n'est envoyé."));
            return 130;
        }
        // The flasher's "TitreMess6" / "Mess6", and what the block gave.
        Err(FromCp1252(host.LookupText("TitreMess6")) + QStringLiteral(" : ") + FromCp1252(host.LookupText("Mess6")));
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
        if (g_interrupted || report.Cancelled) {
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
