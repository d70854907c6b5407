// The flasher's records: each attempt in the station's database with the operator typed in
// the flasher; a record that cannot be kept told without spoiling the flash; the state of
// the sending to the server in the status bar.
#include "common/TestRegistry.h"
#include "common/TesterFixture.h"
#include "records/RecordQuery.h"
#include "records/RecordSender.h"
#include "records/StationDatabase.h"
#include "tester/FlasherDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>

using namespace ziv;
using namespace ziv::test;

namespace {

// Keeps one set of station records, named POSTE-7, over the database path it is given, and saves
// the two-equation program as ligne.KRV. The dialog is made later, in Open, so a test can put a
// sender into ctx before the window exists.
struct RecordsBench : TesterContext {
    std::unique_ptr<TStationRecords> records;
    std::unique_ptr<TFlasherDlg> dlg;
    QString file = Path("ligne.KRV");

    explicit RecordsBench(const QString& database)
    {
        records = std::make_unique<TStationRecords>(database, QStringLiteral("POSTE-7"));
        // Open's result is left unchecked: recordNotKept relies on the dialog receiving records
        // whose database did not open.
        records->Open();
        ctx.Records = records.get();
        TwoEquations().SaveToFile(file);
    }
    void Open()
    {
        dlg = std::make_unique<TFlasherDlg>(ctx);
        // Zero pauses keep each virtual transfer fast, and the transfer log goes under the test's
        // own folder.
        dlg->TransferOptions.ResetPauseMs = dlg->TransferOptions.WritePauseMs = 0;
        dlg->TransferOptions.LogPath = Path("log/EnvoiKRV.txt");
        dlg->show();
        // The file prompt answers with prompt.FileName, so the click on Choisir loads ligne.KRV
        // without a real file dialog.
        prompt.FileName = file;
        QTest::mouseClick(dlg->pbChoisirProg(), Qt::LeftButton);
    }
    // The link is set before the click because the dialog flashes over ctx.Link. The spy exists
    // before the click, so an end emitted during the click is counted. Otherwise it waits up to 10
    // s.
    bool Flash(VirtualLink& link)
    {
        ctx.Link = link.session.get();
        QSignalSpy ended(dlg.get(), &TFlasherDlg::FlashEnded);
        QTest::mouseClick(dlg->pbFlasher(), Qt::LeftButton);
        return ended.count() > 0 || ended.wait(10000);
    }
};

} // namespace

class FlasherRecordsTest : public QObject {
    Q_OBJECT
private slots:
    void attemptRecordedWithOperator()
    {
        // This second context only supplies the database path. Records are read back in flash
        // order: the good block first, then the refused one.
        TesterContext dir;
        RecordsBench b(dir.Path("poste.sqlite"));
        b.Open();
        QTest::keyClicks(b.dlg->edOperateur(), QStringLiteral("Anne O'Hara"));
        VirtualLink good(b.host, "00004711");
        QVERIFY(b.Flash(good));
        // A three-letter serial number is refused, so the second record must carry the result
        // numero-serie, fault bloc and a reason naming ABC.
        VirtualLink refused(b.host, "ABC");
        QVERIFY(b.Flash(refused));
        // A new connection reads the database, so the test sees what was stored and not what the
        // dialog holds in memory.
        TSqlConnection c;
        QString error;
        QVERIFY(c.OpenStation(dir.Path("poste.sqlite"), &error));
        QSqlDatabase db = c.Db();
        QVector<TFlashRecord> all;
        QVERIFY(ReadRecords(db, {}, &all, &error));
        QCOMPARE(all.size(), 2);
        QCOMPARE(all[0].Serial, QStringLiteral("00004711"));
        QCOMPARE(all[0].Result, QStringLiteral("ok"));
        QCOMPARE(all[0].Operator, QStringLiteral("Anne O'Hara"));
        QCOMPARE(all[0].Station, QStringLiteral("POSTE-7"));
        QCOMPARE(all[0].Program, QStringLiteral("ligne.KRV"));
        QCOMPARE(all[0].Port, QString::fromLatin1(VirtualPortName));
        QCOMPARE(all[0].CopyPath, b.Path("00004711.KRV"));
        QCOMPARE(all[1].Serial, QStringLiteral("ABC"));
        QCOMPARE(all[1].Result, QStringLiteral("numero-serie"));
        QCOMPARE(all[1].Fault, QStringLiteral("bloc"));
        QVERIFY2(all[1].Reason.contains("ABC"), qPrintable(all[1].Reason));
    }

    // The database could not be opened: the block is flashed, the flasher says so, and a
    // box says the record was not kept.
    void recordNotKept()
    {
        TesterContext dir;
        // A plain file named fichier makes fichier/poste.sqlite a path under a file, so the
        // database cannot be made there.
        QFile blocker(dir.Path("fichier"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        RecordsBench b(dir.Path("fichier/poste.sqlite"));
        b.Open();
        VirtualLink link(b.host, "00004711");
        QVERIFY(b.Flash(link));
        QCOMPARE(b.dlg->FlashedGood(), 1);
        QVERIFY(b.dlg->sbFlasher()->currentMessage().contains("00004711"));
        QCOMPARE(b.prompt.Boxes.size(), size_t(1));
        QVERIFY2(b.prompt.Boxes[0].Text.contains("n'est pas enregistré"), qPrintable(b.prompt.Boxes[0].Text));
    }

    void sendState_data()
    {
        // Each row gives a send state and a pending count, then the label text, a colour the style
        // sheet must contain, and the tooltip. Only the Failed row adds " !" and the reason.
        QTest::addColumn<int>("state");
        QTest::addColumn<qint64>("pending");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("tip");
        QTest::newRow("green") << int(TSendState::Idle) << qint64(0) << "Serveur : 0"
                               << "#9be39b"
                               << "Tous les flashages sont sur le serveur.";
        QTest::newRow("yellow") << int(TSendState::Sending) << qint64(12) << "Serveur : 12"
                                << "#ffe066"
                                << "12 flashage(s) en cours d'envoi au serveur.";
        QTest::newRow("red") << int(TSendState::Failed) << qint64(3) << "Serveur : 3 !"
                             << "#ff7b7b"
                             << "3 flashage(s) en attente : pourquoi";
    }
    void sendState()
    {
        QFETCH(int, state);
        QFETCH(qint64, pending);
        TesterContext dir;
        RecordsBench b(dir.Path("poste.sqlite"));
        b.Open();
        TSendStatus status;
        status.State = static_cast<TSendState>(state);
        status.Pending = pending;
        status.Reason = QStringLiteral("pourquoi");
        b.dlg->ShowSendStatus(status);
        QTEST(b.dlg->lbServeur()->text(), "text");
        QFETCH(QString, colour);
        QVERIFY(b.dlg->lbServeur()->styleSheet().contains(colour));
        QTEST(b.dlg->lbServeur()->toolTip(), "tip");
    }

    // A real sender to a server that is not there: red, the records waiting, and why.
    void serverAwayShownRed()
    {
        TesterContext dir;
        RecordsBench b(dir.Path("poste.sqlite"));
        // The server string points at port 1 on the loopback address, where the test expects
        // nothing to answer.
        TRecordSender sender(dir.Path("poste.sqlite"), QStringLiteral("host=127.0.0.1 port=1 dbname=x user=y"), 100);
        b.ctx.Sender = &sender;
        // Each appended record calls Nudge on the sender, so the send is tried after the flash.
        b.records->SetOnAppended([&sender] { sender.Nudge(); });
        b.Open();
        QVERIFY(b.dlg->lbServeur()->isVisible());
        VirtualLink link(b.host, "00004711");
        QVERIFY(b.Flash(link));
        // Sending runs apart from the flash, so the label is polled for up to 10 s until it turns
        // to the failed form.
        QTRY_COMPARE_WITH_TIMEOUT(b.dlg->lbServeur()->text(), QStringLiteral("Serveur : 1 !"), 10000);
        QVERIFY2(b.dlg->lbServeur()->toolTip().contains("ne répond pas"), qPrintable(b.dlg->lbServeur()->toolTip()));
        Screenshot(b.dlg.get(), "flasher-serveur-absent");
        // The sender is declared after b, so it is destroyed first. The callback holding &sender
        // is cleared, and the dialog is destroyed while ctx.Sender still points at a live sender.
        b.records->SetOnAppended({});
        b.dlg.reset();
    }
};

ZIV_TEST(FlasherRecordsTest)
#include "FlasherRecordsTest.moc"
