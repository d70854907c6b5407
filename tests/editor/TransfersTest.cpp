// The transfers alone, on the document and a link session over an in-process virtual block:
// what the user is told of each outcome, the read-back into the document, and the part
// running from the start of a transfer to its end, however it ends.
#include "editor/Transfers.h"
#include "EditorFixture.h"
#include "common/TestRegistry.h"
#include "link/Jobs.h"
#include "link/ProgramImage.h"

#include <QSignalSpy>
#include <QToolButton>
#include <QUndoStack>
#include <chrono>
#include <thread>

using namespace ziv;
using namespace ziv::test;

namespace {

struct Transfers : EditorContext {
    PartWindow part;
    ITransfers* transfers = nullptr;
    std::unique_ptr<QSignalSpy> running;

    explicit Transfers(bool withLink = true)
    {
        if (withLink) {
            ConnectBlock();
            link->SetTiming(20, 2);
        }
        transfers = CreateTransfers(ctx, doc, part.row, &part.window);
        running = std::make_unique<QSignalSpy>(transfers, &ITransfers::RunningChanged);
        part.window.show();
    }
    QToolButton* Button(const char* name) const { return Child<QToolButton>(&part.window, name); }
    // Clicks the button and waits for the transfer to end.
    void Run(const char* button)
    {
        Click(Button(button));
        QTRY_VERIFY_WITH_TIMEOUT(!transfers->Running(), 20000);
    }
    // What the part said of its running, in order.
    QList<bool> RunningSaid() const
    {
        QList<bool> said;
        for (const QList<QVariant>& call : *running)
            said << call.at(0).toBool();
        return said;
    }
};

// pow1 := ent1p, complete.
TProgramme Sendable()
{
    TProgramme p = ProgrammeOf({{9, "A"}});
    p.GetEquation(0)->SetBit(1, "ent1p");
    p.GetEquation(0)->SetBit(2, "pow1");
    return p;
}

} // namespace

class TransfersTest : public QObject {
    Q_OBJECT
private slots:
    // Each outcome: the boxes and the status text; the program shown stays; the part says
    // it runs, then that it no longer does, and its buttons come back.
    void outcomes_data()
    {
        // clang-format off
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("boxes");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("status");
        QTest::newRow("sent and checked")   << "" << "pbDownloadProg" << 0 << -1 << "Download terminer correctement !";
        QTest::newRow("incomplete program") << "incomplete" << "pbDownloadProg" << 1 << int(BoxStyle::Error) << "";
        QTest::newRow("bytes read back wrong") << "wrong" << "pbDownloadProg" << 1 << int(BoxStyle::Error)
                                               << "Erreur de transfert ! Ligne: 2 Valeur attendu";
        QTest::newRow("block silent after identification") << "silent" << "pbUploadProg" << 2
                                                           << int(BoxStyle::Error) << "";
        QTest::newRow("link busy with another job") << "busy" << "pbDownloadProg" << 1 << int(BoxStyle::Warning) << "";
        // clang-format on
    }
    void outcomes()
    {
        QFETCH(QString, fault);
        QFETCH(QString, button);
        QFETCH(int, boxes);
        QFETCH(int, style);
        QFETCH(QString, status);
        Transfers t;
        t.Load(fault == "incomplete" ? ProgrammeOf({{9, "A"}}) : Sendable());
        t.transfers->OfferDownload();
        const QByteArray before = t.Bytes();
        if (fault == "wrong")
            t.block->Faults.push_back({"\\", sim::FaultKind::WrongValue});
        if (fault == "silent")
            t.block->Faults.push_back({"K", sim::FaultKind::Drop});
        if (fault == "busy")
            QVERIFY(t.link->Start("autre", TJobOf<TNoResult>([](TRS232&, ILinkHost&, TJobStatus&, TNoResult&) {
                                      std::this_thread::sleep_for(std::chrono::milliseconds(300));
                                  }),
                                  nullptr, nullptr));
        t.prompt.Answers = {BoxAnswer::Yes}; // replace the program shown
        t.Run(qPrintable(button));
        t.block->Faults.clear();
        QVERIFY(t.link->WaitIdle(5000));

        QCOMPARE(t.RunningSaid(), QList<bool>({true, false}));
        QVERIFY(t.Button("pbDownloadProg")->isEnabled());
        QVERIFY(t.Button("pbUploadProg")->isEnabled());
        QCOMPARE(int(t.prompt.Boxes.size()), boxes);
        if (style >= 0)
            QCOMPARE(int(t.prompt.Boxes.back().Style), style);
        if (!status.isEmpty())
            QVERIFY2(t.Status().startsWith(status), qPrintable(t.Status()));
        if (fault == "incomplete") // identified, then nothing sent
            QCOMPARE(t.block->Received, (std::vector<std::string>{"M"}));
        if (fault == "busy")
            QCOMPARE(t.prompt.Boxes[0].Text, TLinkSession::BusyReason("autre"));
        if (fault.isEmpty())
            QCOMPARE(t.block->Program[0], uint8_t(9));
        QCOMPARE(t.Bytes(), before);
    }

    // A program read from the block replaces the document's, after the question, in one
    // step that undo takes back; it is shown with the generic names from its first equation.
    void readBack()
    {
        Transfers t;
        TProgramme stored = Sendable();
        stored.AddEquation(new TEquation(*stored.GetEquation(0)));
        stored.Parametre("K01") = "02";
        QVERIFY(t.link->Run("charge", jobs::DownloadProgramme(stored, t.config.Adressage, t.ctx.Transfer)).Status.Ok);
        t.Load(ProgrammeOf({{12, "X"}, {0, "Y"}, {9, "Z"}}));
        t.doc.SetCurrent(2);
        const QByteArray before = t.Bytes();

        t.prompt.Answers = {BoxAnswer::No};
        Click(t.Button("pbUploadProg"));
        QCOMPARE(t.prompt.Boxes.size(), size_t(1));
        QCOMPARE(t.prompt.Boxes[0].Title, QString("Programme en cours"));
        QVERIFY(t.running->isEmpty()); // nothing started
        QCOMPARE(t.Bytes(), before);

        t.prompt.Answers = {BoxAnswer::Yes};
        t.Run("pbUploadProg");
        QCOMPARE(t.prompt.Boxes.size(), size_t(2)); // the question only
        const TProgramme& back = t.doc.Programme();
        QCOMPARE(back.GetNbEquation(), 2);
        QCOMPARE(back.Parametres, stored.Parametres);
        QCOMPARE(BuildRecordList(back, t.config.Adressage), BuildRecordList(stored, t.config.Adressage));
        QCOMPARE(back.NoSerie, t.block->NoSerie);
        QCOMPARE(t.doc.Names(), TProgramDocument::OperandNames::Generic);
        QCOMPARE(t.doc.Current(), 0);
        QVERIFY(t.doc.FilePath().isEmpty());
        t.doc.UndoStack()->undo();
        QCOMPARE(t.Bytes(), before);
        QCOMPARE(t.doc.Current(), 2);
    }

    // A transfer abandoned while it runs: the part stops running, its buttons come back.
    void cancelled()
    {
        Transfers t;
        t.Load(Sendable());
        t.transfers->OfferDownload();
        t.ctx.Transfer.ResetPauseMs = 60000;
        Click(t.Button("pbDownloadProg"));
        QVERIFY(t.transfers->Running());
        QVERIFY(!t.Button("pbDownloadProg")->isEnabled());
        QVERIFY(!t.Button("pbUploadProg")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(t.host.HasStatus("RAZ du bloc ..."), 20000); // the block was reset
        t.link->Cancel();
        QTRY_VERIFY_WITH_TIMEOUT(!t.transfers->Running(), 5000);
        QCOMPARE(t.RunningSaid(), QList<bool>({true, false}));
        QCOMPARE(t.prompt.Boxes.back().Style, BoxStyle::Error); // the block holds an incomplete program
        QVERIFY(t.Button("pbDownloadProg")->isEnabled());
        QVERIFY(t.Button("pbUploadProg")->isEnabled());
    }

    // The buttons are there only with a link; "Flasher le bloc" once offered.
    void buttons()
    {
        Transfers without(false);
        QVERIFY(without.Button("pbDownloadProg")->isHidden());
        QVERIFY(without.Button("pbUploadProg")->isHidden());
        QVERIFY(!Child<QWidget>(&without.part.window, "EtatConnexion")->isHidden());
        without.transfers->ShowButtons(true);
        QVERIFY(without.Button("pbUploadProg")->isVisible());
        QVERIFY(without.Button("pbUploadProg")->isEnabled());
        QVERIFY(!without.Button("pbDownloadProg")->isEnabled());
        without.transfers->OfferDownload();
        QVERIFY(without.Button("pbDownloadProg")->isEnabled());
        // Clicked while the tool has no link: nothing starts.
        Click(without.Button("pbDownloadProg"));
        QVERIFY(without.running->isEmpty());
        without.transfers->ShowButtons(false);
        QVERIFY(without.Button("pbDownloadProg")->isHidden());
    }
};

ZIV_TEST(TransfersTest)
#include "TransfersTest.moc"
