// The developer mode's side of the comparison: "Comparer au bloc" opens the window over the
// document's program, whose button puts the block's program in the document after the
// usual question; and the warning for a coil that two equations write.
#include "EditorFixture.h"
#include "common/Controls.h"
#include "common/TestRegistry.h"
#include "editor/Transfers.h"
#include "ui/CompareDlg.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace ziv;
using namespace ziv::test;

namespace {

// pow1 := ent1p; then pow2 := ent2p, or pow1 := ent2p when twice.
TProgramme Program(bool twice)
{
    TProgramme p = ProgrammeOf({{9, "A"}, {9, "B"}});
    p.GetEquation(0)->SetBit(1, "ent1p");
    p.GetEquation(0)->SetBit(2, "pow1");
    p.GetEquation(1)->SetBit(1, "ent2p");
    p.GetEquation(1)->SetBit(2, twice ? "Bpow1" : "pow2");
    for (auto& k : p.Parametres)
        k = "00";
    p.Parametres[1] = "02";
    return p;
}

} // namespace

class CompareFromEditorTest : public QObject {
    Q_OBJECT
private slots:
    void compareButton()
    {
        EditorContext c;
        c.ConnectBlock();
        PartWindow part;
        ITransfers* transfers = CreateTransfers(c.ctx, c.doc, part.row, &part.window);
        part.window.show();
        c.Load(Program(false));
        transfers->OfferDownload();
        Click(Child<QToolButton>(&part.window, "pbDownloadProg"));
        QTRY_VERIFY_WITH_TIMEOUT(!transfers->Running(), 20000);
        QCOMPARE(c.block->Program[5], uint8_t(0x01)); // pow2 stored
        // The document changes after the flash: the block holds the first version.
        c.Load(Program(true), QStringLiteral("autre.KRV"));
        Click(Child<QToolButton>(&part.window, "pbCompareBloc"));
        auto* dialog = part.window.findChild<TCompareDlg*>();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitFor([dialog] { return !dialog->Reading(); }, 10000));
        QVERIFY2(Control<QLabel>(dialog, "lVerdict")->text() ==
                     QStringLiteral("Le bloc ne contient pas ce programme : 1 différence(s)."),
                 qPrintable(Control<QPlainTextEdit>(dialog, "mDifferences")->toPlainText()));
        // Refused at the question: the document stays.
        Click(Control<QPushButton>(dialog, "pbProgrammeBloc"));
        QCOMPARE(c.doc.Programme().GetEquation(1)->GetBit(2), std::string("Bpow1"));
        c.prompt.Answers.push_back(BoxAnswer::Yes);
        Click(Control<QPushButton>(dialog, "pbProgrammeBloc"));
        QCOMPARE(c.doc.Programme().GetEquation(1)->GetBit(2), std::string("pow2"));
        QCOMPARE(c.doc.Programme().GetNbEquation(), 2);
    }

    void sharedCoilWarning()
    {
        EditorContext c;
        TDevelopperFrame frame(c.ctx);
        frame.SetDocument(&c.doc);
        frame.ShowForEditing();
        QVERIFY(!frame.lMemeBobine()->isVisible());
        c.Load(Program(true));
        QVERIFY(frame.lMemeBobine()->isVisible());
        QCOMPARE(frame.lMemeBobine()->text(),
                 QStringLiteral("Attention : pow1 est écrit par les équations n° 1, n° 2 ; seule la dernière (n° 2) "
                                "compte."));
        // Whole in the part of the frame the main window shows above its status bar (553
        // pixels high), clear of the sheet.
        QVERIFY(QRect(0, 0, 792, 553).contains(frame.lMemeBobine()->geometry()));
        QVERIFY(!frame.lMemeBobine()->geometry().intersects(QRect(3, 98, 787, 330)));
        if (const QString dir = qEnvironmentVariable("ZIV_SCREENSHOT_DIR"); !dir.isEmpty()) {
            frame.setGeometry(0, 0, 792, 553);
            frame.show();
            QTest::qWait(100);
            frame.grab().save(dir + QStringLiteral("/developpeur-meme-bobine.png"));
            auto english = std::make_shared<TDico>();
            english->LoadDico(QStringLiteral(ZIV_BIN_DIR "/Dico.ini"), 1);
            SetCurrentDico(english);
            c.Load(Program(true), QStringLiteral("en.KRV"));
            QTest::qWait(100);
            frame.grab().save(dir + QStringLiteral("/developpeur-meme-bobine-en.png"));
            SetCurrentDico(nullptr);
        }
        c.Load(Program(false), QStringLiteral("autre.KRV"));
        QVERIFY(!frame.lMemeBobine()->isVisible());
    }
};

ZIV_TEST(CompareFromEditorTest)
#include "CompareFromEditorTest.moc"
