/*
 * Qt Test cases that build the tester frame and two long-lived dialogs over a TAppContext, then
 * check their controls by object name and count how often the context's translator is called.
 * RecordingTranslator stores the object name of each window it is given, so repeated entries mean
 * repeated translations. testerControls builds one frame without a link and one with a
 * TLinkSession, and checks that the upload button appears only with the link. longLivedDialogs
 * checks that the dialogs are translated when shown rather than when built.
 */
#include "common/Controls.h"
#include "common/TestRegistry.h"
#include "document/ProgramDocument.h"
#include "link/LinkSession.h"
#include "model/Programme.h"
#include "tester/EtalonBatDlg.h"
#include "tester/FlasherDlg.h"
#include "tester/TesterFrame.h"
#include "ui/LabeledEdit.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

using namespace ziv;
using namespace ziv::test;

namespace {

// Host whose methods do nothing and return empty text and no wait window, enough to construct a
// TLinkSession with no user interface behind it.
class NullHost : public ILinkHost {
public:
    void SetStatus(const std::string&) override { }
    void SetCaption(const std::string&) override { }
    std::string LookupText(const std::string&) override { return {}; }
    std::unique_ptr<IWaitWindow> CreateWaitWindow() override { return nullptr; }
};

// Records which windows were translated.
class RecordingTranslator : public ITranslator {
public:
    // Appends rather than sets, so each call is counted; window is dereferenced and must not be
    // null.
    void TranslateControls(QWidget* window) override { Windows << window->objectName(); }
    QStringList Windows;
};

} // namespace

class FramesShellTest : public QObject {
    Q_OBJECT
private slots:
    void testerControls()
    {
        TProgramDocument document;
        TAppContext ctx;
        ctx.Document = &document;
        RecordingTranslator translator;
        ctx.Translator = &translator;
        {
            // Inner scope: this frame is destroyed before the linked one is built, and its checks
            // run while ctx.Link is still unset.
            TTesterFrame frame(ctx);
            QCOMPARE(frame.size(), QSize(792, 600));
            QVERIFY(Control<QToolButton>(&frame, "pbUploadProg")->isHidden()); // no link
            QVERIFY(!Control<QToolButton>(&frame, "pbOuvrirProg")->isHidden());
            QVERIFY(!Control<QToolButton>(&frame, "pbRun")->isEnabled());
            QVERIFY(Control<QToolButton>(&frame, "pbRun")->isCheckable());
            QVERIFY(Control<QToolButton>(&frame, "pbRun")->text().isEmpty());
            QCOMPARE(Control<QLineEdit>(&frame, "eTensionBat")->text(), QStringLiteral("0"));
            QVERIFY(Control<QLineEdit>(&frame, "eTensionBat")->isReadOnly());
            QCOMPARE(Control<QTimer>(&frame, "ScruteEtatBit")->interval(), 250);
            QVERIFY(!Control<QTimer>(&frame, "ScruteEtatBit")->isActive());
            QCOMPARE(Control<QGroupBox>(&frame, "gbTensionBat")->title(), QStringLiteral("Tension batterie"));
            frame.show();
            // Closing through pbFermer1 hides the frame, which the next check relies on.
            QTest::mouseClick(Control<QToolButton>(&frame, "pbFermer1"), Qt::LeftButton);
            QVERIFY(frame.isHidden());
        }
        NullHost host;
        // An empty port pointer: the session exists without any serial port.
        TLinkSession link(host, "BLOC-TEST", std::unique_ptr<ISerialPort>());
        ctx.Link = &link;
        TTesterFrame withLink(ctx);
        QVERIFY(!Control<QToolButton>(&withLink, "pbUploadProg")->isHidden());
        // Two entries, one per TesterFrame built, although only the first was ever shown.
        QCOMPARE(translator.Windows, QStringList({"TesterFrame", "TesterFrame"}));
    }

    // The flasher and the calibration dialog are translated each time they are shown.
    void longLivedDialogs()
    {
        TAppContext ctx;
        RecordingTranslator translator;
        ctx.Translator = &translator;
        TFlasherDlg flasher(ctx);
        TEtalonBatDlg etalon(ctx);
        QCOMPARE(flasher.windowTitle(), QStringLiteral("Flasher"));
        QCOMPARE(flasher.size(), QSize(502, 335));
        QCOMPARE(etalon.windowTitle(), QStringLiteral("Etalonnage batterie"));
        QCOMPARE(etalon.size(), QSize(264, 293));
        // Building both dialogs has translated nothing yet.
        QVERIFY(translator.Windows.isEmpty());
        flasher.show();
        // Hiding between the two shows makes the second show a new one, which adds a second
        // FlasherDlg entry.
        flasher.hide();
        flasher.show();
        etalon.show();
        QCOMPARE(translator.Windows, QStringList({"FlasherDlg", "FlasherDlg", "EtalonBatDlg"}));
    }
};

ZIV_TEST(FramesShellTest)
#include "FramesShellTest.moc"
