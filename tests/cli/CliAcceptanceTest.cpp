// ziv8o5 test: a program's acceptance test on the in-process virtual block, and at a block
// on a pseudo-terminal with a scripted technician answering the prompts; exit codes, the
// lines printed, the JUnit XML and the result kept beside the program.
#include "common/Programs.h"
#include "common/PtySupport.h"
#include "common/TestRegistry.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <csignal>

using namespace ziv;
using namespace ziv::test;

namespace {

// The first line is a comment and is not a step. Steps keep their file line numbers, so the
// voltage check prints as "  6" while the summary counts 5 steps. Bounds and readings use a
// decimal comma, as in "13,5".
const QByteArray Passing = "# la station de pompage\n"
                           "appuyer signal_Marche\n"
                           "attendre que Pompe1 = 1 en 1 s\n"
                           "mettre Flotteur- 1\n"
                           "attendre que Pompe2 = 1 en 3 s\n"
                           "vérifier tension entre 12 et 13,5\n";
// English and French keywords are mixed in one file. Closing the float brings Pompe2 on after
// about a second, so "check Pompe2 = 0 for 5 s" fails at 1,020 s. The final "wait 1 s" is then
// never run, which gives "1 non faite(s)" and one skipped JUnit case.
const QByteArray Failing = "mettre Flotteur- 1\n"
                           "check Pompe2 = 0 for 5 s\n"
                           "wait 1 s\n";

// A folder with the pump program, its tests and a settings file whose port is given.
struct TBench {
    // The folder and everything written into it are removed when the bench is destroyed.
    QTemporaryDir dir;
    // Starts from the shipped settings file and rewrites four lines: the port, 8 data bits, no
    // parity and the language, where PAYS=1 gives English. A replacement only takes effect if the
    // shipped file holds that exact text. The pump program is then written as pompes.KRV beside
    // the settings.
    explicit TBench(const QString& port = QStringLiteral("BLOC-VIRTUEL"), int langue = 0)
    {
        // The open result is not checked, so a missing shipped file leaves the settings empty
        // apart from nothing to replace.
        QFile shipped(ZIV_BIN_DIR "/ParamZIV8O5.INI");
        shipped.open(QIODevice::ReadOnly);
        QByteArray s = shipped.readAll();
        s.replace("PORT=BLOC-VIRTUEL", "PORT=" + port.toLocal8Bit());
        s.replace("BITSDONNEES=7", "BITSDONNEES=8");
        s.replace("PARITE=Paire", "PARITE=Aucune");
        s.replace("PAYS=0", "PAYS=" + QByteArray::number(langue));
        Write("settings.INI", s);
        Write("pompes.KRV", PumpProgram().ToFileBytes());
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    void Write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(Path(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    // Gives an empty array when the file cannot be opened. Checks on a result that was never
    // written therefore see empty content.
    QByteArray Read(const QString& name) const
    {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Puts the settings file, "--wait 2" and "--pauses 0,0" before the subcommand and arguments
    // given in rest. waitForStarted only waits for the launch, not for any output.
    void Start(QProcess& p, const QStringList& rest) const
    {
        p.start(ZIV_BIN_DIR "/ziv8o5",
                QStringList{"--settings", Path("settings.INI"), "--wait", "2", "--pauses", "0,0"} + rest);
        p.waitForStarted();
    }
};

// code stays -1 unless the process exits normally, so a crash never looks like exit code 0.
struct TRun {
    int code = -1;
    QByteArray out, err;
};

// Waits up to 60 s. err carries what WaitForError already drained: readAllStandardError consumes
// what it returns, so those prompts would otherwise be missing from the result.
TRun Finish(QProcess& p, QByteArray err = {})
{
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            err + p.readAllStandardError()};
}

// Reads the command's standard error until it holds text (or it ended); what came so far.
bool WaitForError(QProcess& p, QByteArray& err, const QByteArray& text)
{
    // qWaitFor processes events while it polls, so output keeps arriving. The loop stops once text
    // shows up, once the process is no longer running, or after 20 s.
    const bool ended = QTest::qWaitFor(
        [&] {
            err += p.readAllStandardError();
            return err.contains(text) || p.state() != QProcess::Running;
        },
        20000);
    // One more read picks up anything that arrived after the last poll. The result is true only if
    // text was actually seen, not merely because the process ended.
    err += p.readAllStandardError();
    return ended && err.contains(text);
}

// The JUnit schema's required parts: testsuite name, tests, failures, errors; each testcase
// name and classname; a failure's message.
void CheckJUnit(const QByteArray& xml, int tests, int failures, int errors, int skipped)
{
    QXmlStreamReader reader(xml);
    int suites = 0, cases = 0, seenFailures = 0, seenErrors = 0, seenSkipped = 0;
    while (!reader.atEnd()) {
        // Only start elements carry what is checked; end tags and text are passed over.
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = reader.attributes();
        if (reader.name() == QLatin1String("testsuite")) {
            ++suites;
            QCOMPARE(a.value(QLatin1String("name")).toString(), QStringLiteral("pompes"));
            QCOMPARE(a.value(QLatin1String("tests")).toInt(), tests);
            QCOMPARE(a.value(QLatin1String("failures")).toInt(), failures);
            QCOMPARE(a.value(QLatin1String("errors")).toInt(), errors);
            QCOMPARE(a.value(QLatin1String("skipped")).toInt(), skipped);
        } else if (reader.name() == QLatin1String("testcase")) {
            ++cases;
            QVERIFY(!a.value(QLatin1String("name")).isEmpty());
            QCOMPARE(a.value(QLatin1String("classname")).toString(), QStringLiteral("recette.pompes"));
        } else if (reader.name() == QLatin1String("failure") || reader.name() == QLatin1String("error")) {
            // The ternary chooses which counter this element counts towards, so failure and error
            // share the message check.
            ++(reader.name() == QLatin1String("failure") ? seenFailures : seenErrors);
            QVERIFY(!a.value(QLatin1String("message")).isEmpty());
        } else if (reader.name() == QLatin1String("skipped")) {
            ++seenSkipped;
        }
    }
    // A parse error also makes atEnd() true, which would end the loop early with short counts, so
    // the error is reported first.
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    QCOMPARE(suites, 1);
    QCOMPARE(cases, tests);
    QCOMPARE(seenFailures, failures);
    QCOMPARE(seenErrors, errors);
    QCOMPARE(seenSkipped, skipped);
}

} // namespace

class CliAcceptanceTest : public QObject {
    Q_OBJECT
private slots:
    void onTheVirtualBlock_data();
    void onTheVirtualBlock();
    void failingStepInJUnit();
    void englishNumbers();
    void atABlockWithATechnician();
    void runAtTheVirtualPortIsNotKept();
    void blockGoneSilentIsTrouble();
    void personWaitedOnEndsAtCtrlCOrAbandon_data();
    void personWaitedOnEndsAtCtrlCOrAbandon();
};

// Columns are the test file's text, extra arguments, the exit code, and text expected in standard
// output and standard error. An empty tests value means no test file is written. Rows expect 0 for
// a run that passes, 1 for a failed step, and 2 for a test file that cannot be used or wrong use.
void CliAcceptanceTest::onTheVirtualBlock_data()
{
    QTest::addColumn<QByteArray>("tests");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    // clang-format off
    QTest::newRow("passing")      << Passing << QStringList{}    << 0 << QByteArray("  6  vérifier tension entre 12 et 13,5 : réussie attendu 12,0 V .. 13,5 V, vu 12,6 V") << QByteArray("Recette réussie : 5 étape(s).");
    QTest::newRow("failing")      << Failing << QStringList{}    << 1 << QByteArray("  2  check Pompe2 = 0 for 5 s : échouée attendu 0, vu 1 à 1,020 s") << QByteArray("une échouée, 1 non faite(s)");
    // An output cannot be set, so the line is refused before anything runs, naming the test file
    // and the line.
    QTest::newRow("bad line")     << QByteArray("wait 1 s\nmettre Pompe1 1\n") << QStringList{} << 2 << QByteArray() << QByteArray("pompes.recette, ligne 2 : « Pompe1 » n'est ni une entrée ni une touche");
    // An unknown name is refused with the closest names the program has.
    QTest::newRow("unknown name") << QByteArray("wait until Pompe3 = 1 within 1 s\n") << QStringList{} << 2 << QByteArray() << QByteArray("(noms proches : Pompe1, Pompe2");
    // Only the program is named, so the command looks for pompes.recette beside it. That file is
    // never written in this row.
    QTest::newRow("no test file") << QByteArray() << QStringList{} << 2 << QByteArray() << QByteArray("Impossible de lire le fichier de recette");
    // Two more positional arguments after the program are refused as wrong use.
    QTest::newRow("wrong use")    << Passing << QStringList{"a.recette", "b"} << 2 << QByteArray() << QByteArray("usage");
    // clang-format on
}

void CliAcceptanceTest::onTheVirtualBlock()
{
    QFETCH(QByteArray, tests);
    QFETCH(QStringList, extra);
    TBench bench;
    if (!tests.isEmpty())
        bench.Write("pompes.recette", tests);
    QProcess p;
    bench.Start(p, QStringList{"test", bench.Path("pompes.KRV")} + extra);
    const TRun r = Finish(p);
    QTEST(r.code, "code");
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    // contains() is true for an empty expectation, so rows with no expected output pass this check
    // whatever was printed.
    QVERIFY2(r.out.contains(out), r.out.constData());
    QVERIFY2(r.err.contains(err), r.err.constData());
    // Nothing is kept of a run on the virtual block: the technical file shows real blocks.
    QVERIFY(!QFile::exists(bench.Path("pompes.recette-resultat")));
}

// The test file has a name of its own and is given after the program instead of the default
// pompes.recette.
void CliAcceptanceTest::failingStepInJUnit()
{
    TBench bench;
    bench.Write("autre.txt", Failing);
    QProcess p;
    bench.Start(p, {"test", bench.Path("pompes.KRV"), bench.Path("autre.txt"), "--junit", bench.Path("r.xml")});
    QCOMPARE(Finish(p).code, 1);
    const QByteArray xml = bench.Read("r.xml");
    CheckJUnit(xml, 3, 1, 0, 1);
    // The failure's message attribute carries the same "attendu … vu … à …" text as the printed
    // line.
    QVERIFY2(xml.contains("message=\"attendu 0, vu 1 à 1,020 s\""), xml.constData());

    // A report that cannot be written is trouble, whatever the steps did.
    QProcess q;
    // The folder "no" does not exist in the bench, so the report cannot be written, and the exit
    // code is 2 even though the failed step alone gives 1.
    bench.Start(q, {"test", bench.Path("pompes.KRV"), bench.Path("autre.txt"), "--junit", bench.Path("no/r.xml")});
    const TRun r = Finish(q);
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains("Impossible d'écrire le rapport JUnit"), r.err.constData());
}

// In English, numbers take a decimal point: "12.6 V", "1.020 s".
void CliAcceptanceTest::englishNumbers()
{
    TBench bench(QStringLiteral("BLOC-VIRTUEL"), 1);
    // Failing follows Passing, so the float is closed a second time and Pompe2's check fails. That
    // gives exit code 1 while both outcome words can be seen in English.
    bench.Write("pompes.recette", Passing + Failing);
    QProcess p;
    bench.Start(p, {"test", bench.Path("pompes.KRV")});
    const TRun r = Finish(p);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.out.contains("vérifier tension entre 12 et 13,5 : passed expected 12.0 V .. 13.5 V, seen 12.6 V at "),
             r.out.constData());
    QVERIFY2(r.out.contains("check Pompe2 = 0 for 5 s : failed expected 0, seen 1 at "), r.out.constData());
    // The step text is echoed as written. Once its own "13,5" is removed, no digit-comma-digit is
    // left, showing that every number the command formats uses a point.
    QVERIFY2(!QRegularExpression(QStringLiteral("\\d,\\d"))
                  .match(QString::fromUtf8(r.out).remove(QStringLiteral("13,5")))
                  .hasMatch(),
             r.out.constData());
}

// A separate block process on a pseudo-terminal: the program is flashed onto it, then tested there
// with this test acting as the technician.
void CliAcceptanceTest::atABlockWithATechnician()
{
    TBlockProcess block;
    QVERIFY(!block.Path().isEmpty());
    TBench bench(block.Path());
    bench.Write("pompes.recette", Passing);
    QProcess flash;
    bench.Start(flash, {"flash", bench.Path("pompes.KRV")});
    // The test run below depends on the block holding the program, so the flash must succeed
    // first.
    QCOMPARE(Finish(flash).code, 0);

    QProcess p;
    bench.Start(p, {"test", bench.Path("pompes.KRV"), "--port", block.Path(), "--junit", bench.Path("r.xml")});
    QByteArray err;
    // The technician does each physical step on the block, then presses Enter.
    // The key as the front panel names it, whatever name the test gives it.
    QVERIFY2(WaitForError(p, err, "Appuyez sur la touche Marche puis relâchez-la"), err.constData());
    QElapsedTimer asked; // the command asked before this test read it
    asked.start();
    // Playing the technician: key 1 is pressed through the block's control channel, the test waits
    // until pow1 reads 1, and only then releases the key.
    block.Tell(QStringLiteral("touche 1 1"));
    QTRY_COMPARE(block.Ask(QStringLiteral("bit pow1")), QStringLiteral("1")); // Pompe1 holds itself on
    block.Tell(QStringLiteral("touche 1 0"));
    // This is the time from when the prompt was seen to the release. Enter is written after it, so
    // the response time the command records can only be longer.
    const qint64 answerAtLeast = asked.elapsed();
    // Enter tells the command the physical step is done.
    p.write("\n");
    // The next prompt names the input by its program name and then, in brackets, its generic name.
    QVERIFY2(WaitForError(p, err, "Fermez l'entrée Flotteur (ent2m)"), err.constData());
    block.Tell(QStringLiteral("entree ent2m 1"));
    p.write("\n");
    // The prompts already drained are passed in so that r.err holds the whole of standard error
    // for the checks below.
    const TRun r = Finish(p, err);
    QVERIFY2(r.code == 0, r.err.constData());
    QVERIFY2(r.out.contains("  2  appuyer signal_Marche : réussie (fin à "), r.out.constData());
    QVERIFY2(r.out.contains("(réponse en "), r.out.constData());
    // Only the steps and what the person is asked: not the link's progress texts.
    QVERIFY2(!r.err.contains("Lire No de Serie") && !r.err.contains("A = "), r.err.constData());
    QVERIFY2(r.out.contains("  5  attendre que Pompe2 = 1 en 3 s : réussie attendu 1, vu 1"), r.out.constData());
    // Five cases: the comment line of Passing is not a step.
    CheckJUnit(bench.Read("r.xml"), 5, 0, 0, 0);

    // Kept beside the program for the technical file: the block, the date, the steps.
    const QJsonObject kept = QJsonDocument::fromJson(bench.Read("pompes.recette-resultat")).object();
    // The serial number is the one the block process reports, so the kept result names the real
    // block.
    QCOMPARE(kept[QStringLiteral("numero_serie")].toString(), QStringLiteral("00012345"));
    QCOMPARE(kept[QStringLiteral("resultat")].toString(), QStringLiteral("reussie"));
    QCOMPARE(kept[QStringLiteral("port")].toString(), block.Path());
    QVERIFY(!kept[QStringLiteral("date")].toString().isEmpty());
    QCOMPARE(kept[QStringLiteral("etapes")].toArray().size(), 5);
    // The first kept step is the key press, and its recorded response must be at least as long as
    // the time the test measured.
    QVERIFY(kept[QStringLiteral("etapes")].toArray()[0].toObject()[QStringLiteral("reponse_ms")].toInt() >=
            answerAtLeast);
}

// The voltage step passes, then the block process is killed while the press prompt waits. The step
// after it is reported as an incident, giving exit code 2 and one JUnit error.
void CliAcceptanceTest::blockGoneSilentIsTrouble()
{
    TBlockProcess block;
    TBench bench(block.Path());
    bench.Write("pompes.recette",
                "vérifier tension entre 12 et 13\nappuyer signal_Marche\n"
                "vérifier que Pompe1 = 0 pendant 1 s\n");
    QProcess p;
    bench.Start(p, {"test", bench.Path("pompes.KRV"), "--port", block.Path(), "--junit", bench.Path("r.xml")});
    QByteArray err;
    QVERIFY2(WaitForError(p, err, "Appuyez sur la touche Marche"), err.constData());
    block.Kill(); // the cable pulled while the technician is at the block
    // Enter is sent after the kill, so the command carries on to a block that no longer answers.
    p.write("\n");
    const TRun r = Finish(p, err);
    QCOMPARE(r.code, 2);
    QVERIFY2(r.out.contains("  1  vérifier tension entre 12 et 13 : réussie"), r.out.constData());
    QVERIFY2(r.out.contains("  3  vérifier que Pompe1 = 0 pendant 1 s : incident"), r.out.constData());
    QVERIFY2(r.err.contains("Recette interrompue par un incident"), r.err.constData());
    CheckJUnit(bench.Read("r.xml"), 3, 0, 1, 0);
    // Unlike a virtual-block run, a real-port run is kept even when it ends in an incident, and
    // steps that passed stay recorded as passed.
    const QJsonObject kept = QJsonDocument::fromJson(bench.Read("pompes.recette-resultat")).object();
    QCOMPARE(kept[QStringLiteral("resultat")].toString(), QStringLiteral("incident"));
    QCOMPARE(kept[QStringLiteral("etapes")].toArray()[0].toObject()[QStringLiteral("resultat")].toString(),
             QStringLiteral("reussie"));
}

// Ctrl-C expects 130, the usual 128 plus SIGINT's number 2. Answering "a" at the prompt expects 2.
void CliAcceptanceTest::personWaitedOnEndsAtCtrlCOrAbandon_data()
{
    QTest::addColumn<bool>("ctrlC");
    QTest::addColumn<int>("code");
    QTest::newRow("Ctrl-C") << true << 130;
    QTest::newRow("a") << false << 2;
}

void CliAcceptanceTest::personWaitedOnEndsAtCtrlCOrAbandon()
{
    QFETCH(bool, ctrlC);
    TBlockProcess block;
    TBench bench(block.Path());
    // The first step waits on the person, so abandoning there leaves 0 steps done.
    bench.Write("pompes.recette", "mettre Flotteur- 1\nattendre 1 s\n");
    QProcess p;
    bench.Start(p, {"test", bench.Path("pompes.KRV"), "--port", block.Path()});
    QByteArray err;
    QVERIFY2(WaitForError(p, err, "Fermez l'entrée"), err.constData());
    // SIGINT is sent straight to the process's pid, as Ctrl-C would at a terminal.
    if (ctrlC)
        ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    else
        p.write("a\n");
    const TRun r = Finish(p, err);
    QTEST(r.code, "code");
    // The step the person was asked to do is the one marked abandoned.
    QVERIFY2(r.out.contains("  1  mettre Flotteur- 1 : abandonnée"), r.out.constData());
    QVERIFY2(r.err.contains("Recette abandonnée : 0 étape(s)"), r.err.constData());
}

// --port naming the in-process virtual block: the run is the virtual block's, and the result
// kept for the block stays as it was.
void CliAcceptanceTest::runAtTheVirtualPortIsNotKept()
{
    TBench bench;
    bench.Write("pompes.recette", "vérifier tension entre 12 et 13\n");
    // A result kept from an earlier real-block run must come through this run unchanged.
    bench.Write("pompes.recette-resultat", "{\"port\": \"/dev/ttyUSB0\", \"numero_serie\": \"00012345\"}\n");
    QProcess p;
    bench.Start(p, {"test", bench.Path("pompes.KRV"), "--port", "BLOC-VIRTUEL"});
    const TRun r = Finish(p);
    QCOMPARE(r.code, 0);
    QVERIFY2(r.err.contains("Recette faite sur le bloc virtuel : son résultat n'est pas gardé"), r.err.constData());
    // The comparison is byte for byte, so even rewriting the same JSON in another layout would
    // fail.
    QCOMPARE(bench.Read("pompes.recette-resultat"),
             QByteArray("{\"port\": \"/dev/ttyUSB0\", \"numero_serie\": \"00012345\"}\n"));
}

ZIV_TEST(CliAcceptanceTest)
#include "CliAcceptanceTest.moc"
