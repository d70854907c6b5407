// The developer's "Flasher le bloc" into the station's records, like the flasher's flashes:
// a download that succeeds and one whose read-back differs, each one record; the record
// names the block by its serial number and the program by the digest of its file, or says
// that what was sent is not the file's.
#include "EditorFixture.h"
#include "common/TestRegistry.h"
#include "editor/Transfers.h"
#include "records/RecordQuery.h"
#include "records/StationDatabase.h"
#include "station/FlashHistory.h"

#include <QCryptographicHash>
#include <QToolButton>

using namespace ziv;
using namespace ziv::test;

class TransfersRecordTest : public QObject {
    Q_OBJECT
private slots:
    void downloadsAreRecorded()
    {
        EditorContext e;
        e.ConnectBlock();
        e.link->SetTiming(20, 2);
        TStationRecords records(e.File("poste.sqlite"), QStringLiteral("BUREAU"));
        QVERIFY(records.Open());
        records.SetOperator(QStringLiteral("Dev"));
        e.ctx.Records = &records;
        PartWindow part;
        ITransfers* transfers = CreateTransfers(e.ctx, e.doc, part.row, &part.window);
        part.window.show();
        TProgramme p = ProgrammeOf({{9, "A"}});
        p.GetEquation(0)->SetBit(1, "ent1p");
        p.GetEquation(0)->SetBit(2, "pow1");
        e.Load(p, QStringLiteral("essai.KRV"));
        transfers->OfferDownload();
        for (bool wrong : {false, true}) {
            if (wrong)
                e.block->Faults.push_back({"\\", sim::FaultKind::WrongValue});
            Click(Child<QToolButton>(&part.window, "pbDownloadProg"));
            QTRY_VERIFY_WITH_TIMEOUT(!transfers->Running(), 20000);
            e.block->Faults.clear();
        }
        TSqlConnection c;
        QString error;
        QVERIFY(c.OpenStation(records.Path(), &error));
        QSqlDatabase db = c.Db();
        QVector<TFlashRecord> all;
        QVERIFY(ReadRecords(db, {}, &all, &error));
        QCOMPARE(all.size(), 2);
        QCOMPARE(all[0].Result, QStringLiteral("ok"));
        QCOMPARE(all[0].Program, QStringLiteral("essai.KRV"));
        QCOMPARE(all[0].Sha256, QString::fromLatin1(Sha256Hex(e.doc.Programme().ToFileBytes())));
        QCOMPARE(all[0].Station, QStringLiteral("BUREAU"));
        QCOMPARE(all[0].Operator, QStringLiteral("Dev"));
        QCOMPARE(all[0].Port, QString::fromLatin1(VirtualPortName));
        QCOMPARE(all[1].Result, QStringLiteral("verification"));
        QCOMPARE(all[1].Fault, QStringLiteral("bloc"));
        QVERIFY2(!all[1].Reason.isEmpty(), qPrintable(all[1].Reason));
        e.ctx.Records = nullptr;
    }

    void recordNamesBlockAndFile_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::newRow("opened, not edited") << false;
        QTest::newRow("edited, not saved") << true;
    }
    void recordNamesBlockAndFile()
    {
        QFETCH(bool, edited);
        EditorContext e;
        e.ConnectBlock();
        e.block->NoSerie = "00012345";
        TStationRecords records(e.File("poste.sqlite"), QStringLiteral("BUREAU"));
        QVERIFY(records.Open());
        e.ctx.Records = &records;
        PartWindow part;
        ITransfers* transfers = CreateTransfers(e.ctx, e.doc, part.row, &part.window);
        part.window.show();
        // A file as another tool lays it out (blanks around "=", its own order of keys):
        // the tool reads the same program, but would write other bytes.
        const QByteArray file = "[EQUATION0]\r\nType = 9\r\nNom = A\r\nBit2 = pow1\r\nBit1 = ent1p\r\n"
                                "[PARAMETRES]\r\nK01 = 01\r\n";
        WriteFile(e.File("prog1.KRV"), file);
        QStringList problems;
        QVERIFY(e.doc.Open(e.File("prog1.KRV"), QStringLiteral("prog1"), &problems));
        QVERIFY(e.doc.Programme().ToFileBytes() != file);
        if (edited)
            QVERIFY(e.doc.RenameEquation(0, "B"));
        transfers->OfferDownload();
        Click(Child<QToolButton>(&part.window, "pbDownloadProg"));
        QTRY_VERIFY_WITH_TIMEOUT(!transfers->Running(), 20000);
        e.ctx.Records = nullptr;

        QVector<TFlashRecord> all;
        {
            TSqlConnection c;
            QString error;
            QVERIFY(c.OpenStation(records.Path(), &error));
            QSqlDatabase db = c.Db();
            QVERIFY(ReadRecords(db, {}, &all, &error));
        }
        QCOMPARE(all.size(), 1);
        const TFlashRecord& r = all[0];
        QCOMPARE(r.Result, QStringLiteral("ok"));
        QCOMPARE(r.Serial, QStringLiteral("00012345"));
        QCOMPARE(r.Program, QStringLiteral("prog1.KRV"));
        const QString fileSha = QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex());
        if (edited) {
            // What was sent, and the record says it is not the file.
            QCOMPARE(r.Sha256, QString::fromLatin1(Sha256Hex(e.doc.Programme().ToFileBytes())));
            QVERIFY2(r.Reason.contains(QStringLiteral("prog1.KRV")), qPrintable(r.Reason));
        } else {
            QCOMPARE(r.Sha256, fileSha);
            QCOMPARE(r.Reason, QString());
        }
        // The window's caption still names the file, not the block.
        QVERIFY2(!e.Caption().contains(QStringLiteral("00012345")), qPrintable(e.Caption()));
    }
};

ZIV_TEST(TransfersRecordTest)
#include "TransfersRecordTest.moc"
