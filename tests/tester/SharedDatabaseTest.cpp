// One station's database, written and read by two processes at once: the tool, whose
// station window is closed in the middle of a flash of eight slots, and the command line
// reading and writing it meanwhile. Every record stays readable by both, the history
// window opens on it, the file stays sound (integrity_check), and the tool keeps no
// journal file that another process has removed.
#include "common/TestRegistry.h"
#include "common/TesterFixture.h"
#include "records/RecordQuery.h"
#include "records/StationDatabase.h"
#include "tester/FlasherDlg.h"
#include "tester/HistoriqueDlg.h"
#include "tester/RecordTableModel.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>

using namespace ziv;
using namespace ziv::test;

namespace {

constexpr int Slots = 8;

struct SharedStation : TesterContext {
    std::vector<std::shared_ptr<sim::TVirtualBlock>> blocks;
    std::vector<std::unique_ptr<TTestClock>> clocks;
    std::vector<std::string> ports;
    std::unique_ptr<TStationRecords> records;
    std::unique_ptr<TFlasherDlg> dlg;
    QString database = Path("poste.sqlite");

    SharedStation()
    {
        // The settings of the station, the command line's too.
        ctx.SettingsPath = Path("ParamZIV8O5.INI");
        QFile shipped(ZIV_BIN_DIR "/ParamZIV8O5.INI");
        shipped.open(QIODevice::ReadOnly);
        QFile settings(ctx.SettingsPath);
        settings.open(QIODevice::WriteOnly);
        settings.write("[HISTORIQUE]\r\nBASE=" + database.toLocal8Bit() + "\r\nPOSTE=POSTE-1\r\nSERVEUR=\r\n\r\n" +
                       shipped.readAll());
        settings.close();
        TwoEquations().SaveToFile(Path("ligne.KRV"));
        records = std::make_unique<TStationRecords>(database, QStringLiteral("POSTE-1"));
        records->Open();
        ctx.Records = records.get();
        for (int i = 1; i <= Slots; ++i) {
            auto block = std::make_shared<sim::TVirtualBlock>();
            block->NoSerie = "3000000" + std::to_string(i);
            block->Line = {9600, 7, true, 1}; // every exchange waits on the slot's clock
            blocks.push_back(block);
            clocks.push_back(std::make_unique<TTestClock>());
            ports.push_back(LineVirtualPortName(i));
        }
        dlg = std::make_unique<TFlasherDlg>(ctx);
        dlg->TransferOptions.ResetPauseMs = dlg->TransferOptions.WritePauseMs = 0;
        dlg->TransferOptions.LogPath = Path("EnvoiKRV.txt");
        dlg->AddStationSlot = [this](TFlashStation& station, const std::string& port, QString* refusal) {
            const size_t i = static_cast<size_t>(std::find(ports.begin(), ports.end(), port) - ports.begin());
            auto block = blocks.at(i);
            TTestClock* clock = clocks.at(i).get();
            return station.AddSlot(
                port, refusal, [block, clock](QString*) { return std::make_unique<TVirtualBlockPort>(block, clock); },
                clock);
        };
        dlg->show();
    }
    ~SharedStation()
    {
        for (auto& clock : clocks)
            clock->Release();
        dlg.reset();
        ctx.Records = nullptr;
        records.reset();
    }
    // The command line on this station's settings.
    struct Run {
        int Code = -1;
        QByteArray Out, Err;
    };
    Run Cli(const QStringList& args) const
    {
        QProcess p;
        p.start(QStringLiteral(ZIV_BIN_DIR "/ziv8o5"),
                QStringList{"--settings", ctx.SettingsPath, "--log", Path("cli-EnvoiKRV.txt"), "--pauses", "0,0"} +
                    args);
        p.waitForFinished(120000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
                p.readAllStandardError()};
    }
    // The journal files of the database that this process holds open although they are
    // no longer on the disk.
    QStringList DeletedJournals() const
    {
        QStringList held;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
            const QString target = QFile::symLinkTarget(fds.filePath(fd));
            if (target.startsWith(database) && target.endsWith(QStringLiteral("(deleted)")))
                held << target;
        }
        return held;
    }
};

int CountCommand(const sim::TVirtualBlock& block, const std::string& command)
{
    const auto lock = block.Lock();
    return static_cast<int>(std::count(block.Received.begin(), block.Received.end(), command));
}

} // namespace

class SharedDatabaseTest : public QObject {
    Q_OBJECT
private slots:
    void windowClosedDuringFlashThenCommandLine()
    {
        SharedStation s;
        QString refusal;
        QVERIFY2(s.dlg->SetStationPorts(s.ports, &refusal), qPrintable(refusal));
        for (auto& clock : s.clocks)
            clock->Hold();
        s.prompt.FileName = s.Path("ligne.KRV");
        QTest::mouseClick(s.dlg->pbChoisirProg(), Qt::LeftButton);
        QTest::mouseClick(s.dlg->pbFlasher(), Qt::LeftButton);
        QVERIFY(s.dlg->Station());
        // Every slot in the middle of its records.
        for (size_t i = 0; i < Slots; ++i) {
            QVERIFY(s.clocks[i]->WaitHeld());
            while (CountCommand(*s.blocks[i], "I00") == 0 || s.blocks[i]->FramesReceived() < 7) {
                s.clocks[i]->Step();
                QVERIFY(s.clocks[i]->WaitHeld());
            }
        }
        s.dlg->close();
        for (auto& clock : s.clocks)
            clock->Release();
        QTRY_VERIFY_WITH_TIMEOUT(!s.dlg->Station()->Running(), 60000);
        QCoreApplication::processEvents();

        // The command line reads every interrupted attempt while the tool is open.
        SharedStation::Run read = s.Cli({"history", "--csv"});
        QVERIFY2(read.Code == 0, read.Err.constData());
        QCOMPARE(read.Out.trimmed().split('\n').size(), 1 + Slots);
        QVERIFY2(s.DeletedJournals().isEmpty(), qPrintable(s.DeletedJournals().join(", ")));

        // The tool goes on writing, and the command line too (a flash of its own).
        TFlashRecord mine;
        mine.Serial = QStringLiteral("30000099");
        mine.Program = QStringLiteral("ligne.KRV");
        mine.Result = QStringLiteral("ok");
        mine.Start = mine.End = QDateTime::currentDateTime();
        QString error;
        QVERIFY2(s.records->Append(mine, &error), qPrintable(error));
        SharedStation::Run flash = s.Cli({"flash", s.Path("ligne.KRV"), "--port", "BLOC-VIRTUEL-9"});
        QVERIFY2(flash.Code == 0, flash.Err.constData());
        QVERIFY2(s.records->Append(mine, &error), qPrintable(error));
        read = s.Cli({"history", "--csv"});
        QVERIFY2(read.Code == 0, read.Err.constData());
        QCOMPARE(read.Out.trimmed().split('\n').size(), 1 + Slots + 3);
        QVERIFY2(s.DeletedJournals().isEmpty(), qPrintable(s.DeletedJournals().join(", ")));

        // The history window of the tool reads them all, from a file that is sound.
        THistoriqueDlg history(s.ctx, s.database, QString());
        QVERIFY2(history.Ready(), qPrintable(history.lbTotal()->text()));
        QCOMPARE(history.Model()->Total(), Slots + 3);
        TSqlConnection c;
        QVERIFY2(c.OpenStation(s.database, &error), qPrintable(error));
        QSqlDatabase db = c.Db();
        QSqlQuery check(db);
        QVERIFY(check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next());
        QCOMPARE(check.value(0).toString(), QStringLiteral("ok"));
    }
};

ZIV_TEST(SharedDatabaseTest)
#include "SharedDatabaseTest.moc"
