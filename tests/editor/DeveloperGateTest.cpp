// The developer's "Flasher le bloc" with the release gate: a program not released, or
// revoked, is refused before the job says anything to the block, the attempt recorded as
// refused and the refusal shown in a box; a released one is flashed, its record carrying the
// program's digest. The frame's digest of a saved program, for the status bar.
#include "EditorFixture.h"
#include "common/GateFixture.h"
#include "common/TestRegistry.h"
#include "editor/DevelopperFrame.h"
#include "editor/Transfers.h"
#include "station/ReleaseGate.h"

#include <QLabel>
#include <QToolButton>

using namespace ziv;
using namespace ziv::test;

namespace {

TProgramme OneEquation()
{
    TProgramme p = ProgrammeOf({{9, "A"}});
    p.GetEquation(0)->SetBit(1, "ent1p");
    p.GetEquation(0)->SetBit(2, "pow1");
    return p;
}

} // namespace

class DeveloperGateTest : public QObject {
    Q_OBJECT
private slots:
    void refusedBeforeTheJob_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("never released") << int(TReleaseState::Never);
        QTest::newRow("revoked") << int(TReleaseState::Revoked);
        QTest::newRow("released") << int(TReleaseState::Released);
    }
    void refusedBeforeTheJob()
    {
        QFETCH(int, state);
        const bool released = static_cast<TReleaseState>(state) == TReleaseState::Released;
        EditorContext e;
        e.ConnectBlock();
        GateStation station;
        TStationRecords records(station.Database(), QStringLiteral("BUREAU"));
        QVERIFY(records.Open());
        TReleaseGate gate(station.Settings());
        e.ctx.Records = &records;
        e.ctx.Gate = &gate;
        PartWindow part;
        ITransfers* transfers = CreateTransfers(e.ctx, e.doc, part.row, &part.window);
        part.window.show();
        e.Load(OneEquation(), QStringLiteral("essai.KRV"));
        QString error;
        QVERIFY2(station.Leave(static_cast<TReleaseState>(state), e.doc.Programme(), e.config.Adressage, &error),
                 qPrintable(error));
        transfers->OfferDownload();
        Click(Child<QToolButton>(&part.window, "pbDownloadProg"));
        QTRY_VERIFY_WITH_TIMEOUT(!transfers->Running(), 20000);
        e.link->WaitIdle(20000);

        {
            const auto lock = e.block->Lock();
            // Refused: not even identified.
            QCOMPARE(e.block->Received.empty(), !released);
        }
        const QString digest = GateStation::DigestOf(e.doc.Programme(), e.config.Adressage);
        const QVector<TFlashRecord> all = station.Records();
        QCOMPARE(all.size(), 1);
        QCOMPARE(all[0].Result, released ? QStringLiteral("ok") : QStringLiteral("non-libere"));
        QCOMPARE(all[0].Program, QStringLiteral("essai.KRV"));
        QVERIFY(!all[0].Operator.isEmpty()); // the login name, no operator being given
        if (!released) {
            QVERIFY2(all[0].Reason.contains(ShortDigest(digest)), qPrintable(all[0].Reason));
            QCOMPARE(all[0].Fault, QStringLiteral("poste"));
            QCOMPARE(e.prompt.Boxes.size(), size_t(1));
            QCOMPARE(e.prompt.Boxes[0].Text, all[0].Reason);
        }
        e.ctx.Records = nullptr;
        e.ctx.Gate = nullptr;
    }

    // The status bar's digest: a saved program's, its first digits shown and the whole in
    // the tooltip; none once the program is edited, or for one that cannot be sent.
    void digestOfTheSavedProgram()
    {
        Editor e;
        QLabel* digest = e.frame->lbEmpreinte();
        QVERIFY(digest->isHidden()); // nothing saved yet
        e.OpenProgramme(OneEquation(), QStringLiteral("essai.KRV"));
        const QString whole = GateStation::DigestOf(e.doc.Programme(), e.config.Adressage);
        QCOMPARE(whole.size(), 64);
        QVERIFY(!digest->isHidden());
        QVERIFY2(digest->text().endsWith(whole.left(16)), qPrintable(digest->text()));
        QVERIFY(!digest->text().contains(whole.mid(16)));
        QVERIFY2(digest->toolTip().contains(whole) && digest->toolTip().contains("essai.KRV"),
                 qPrintable(digest->toolTip()));
        QVERIFY(e.doc.RenameEquation(0, "B"));
        QVERIFY(digest->isHidden());
        e.frame->hide();
        QVERIFY(digest->isHidden());

        // A program with an operand left empty cannot be sent: it has no digest.
        Editor incomplete;
        incomplete.OpenProgramme(ProgrammeOf({{9, "A"}}), QStringLiteral("vide.KRV"));
        QVERIFY(incomplete.frame->lbEmpreinte()->isHidden());
    }
};

ZIV_TEST(DeveloperGateTest)
#include "DeveloperGateTest.moc"
