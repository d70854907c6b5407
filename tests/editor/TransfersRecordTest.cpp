// The developer's "Flasher le bloc" into the station's records, like the flasher's flashes:
// a download that succeeds and one whose read-back differs, each one record.
#include "EditorFixture.h"
#include "common/TestRegistry.h"
#include "editor/Transfers.h"
#include "link/FlashHistory.h"
#include "records/RecordQuery.h"
#include "records/StationDatabase.h"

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
};

ZIV_TEST(TransfersRecordTest)
#include "TransfersRecordTest.moc"
