// The tester against the in-process virtual block running a stored program: the live bits
// on the sheet, the run button's start and stop, the voltage and its thresholds.
#include "tester/TesterFrame.h"
#include "TesterFixture.h"
#include "common/TestRegistry.h"
#include "tester/Tenths.h"
#include "ui/LadderSheet.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

using namespace ziv;
using namespace ziv::test;

namespace {

const QColor Red(255, 0, 0);

// pow1 := ent1p, and led_b2 := V . (signal_bp2 + not ent2m + mem4), stored in the block.
struct Bench : TesterContext {
    VirtualLink link{host};
    std::unique_ptr<TTesterFrame> frame;

    Bench()
    {
        Show(TwoEquations());
        ctx.Link = link.session.get();
        if (!link.Store(Programme(), config.Adressage, Path("EnvoiKRV.txt")))
            qFatal("the program could not be stored in the virtual block");
        frame = std::make_unique<TTesterFrame>(ctx);
        // The scans are the test's: the timer is armed as the run arms it, and never fires.
        frame->ScruteEtatBit()->setInterval(std::chrono::hours(1));
        frame->setGeometry(0, 0, 792, 553);
        frame->RebuildTabs();
        frame->show();
    }
    ~Bench()
    {
        frame.reset();
        link.clock.Release();
        link.session->WaitIdle(5000);
    }
    bool Start()
    {
        frame->pbRun()->click();
        return QTest::qWaitFor([this] { return frame->Running(); }, 10000);
    }
    // The armed timer fires: one scan, until it has ended.
    bool Scan()
    {
        if (!frame->ScruteEtatBit()->isActive())
            return false;
        QSignalSpy ended(frame.get(), &TTesterFrame::ScanEnded);
        frame->ScruteEtatBitTimer();
        return !ended.isEmpty() || ended.wait(10000);
    }
    bool Idle()
    {
        return QTest::qWaitFor([this] { return !frame->LinkWorkPending() && !link.session->Busy(); }, 10000);
    }
    // The pixels of the sheet as it stands on the screen.
    QImage Sheet() const { return frame->Sheet()->viewport()->grab().toImage(); }
    // Red pixels across the contact's left plate (x = 17 of its cell), halfway down it.
    int RedAcrossPlate(const QImage& image, QPoint cell) const
    {
        const QRect r = frame->Sheet()->CellRect(cell.x(), cell.y());
        int n = 0;
        for (int x = r.left() + 12; x <= r.left() + 22; ++x)
            n += image.pixelColor(x, r.top() + 60) == Red;
        return n;
    }
    int RedOnCoilLead(const QImage& image, QPoint cell) const
    {
        const QRect r = frame->Sheet()->CellRect(cell.x(), cell.y());
        int n = 0;
        for (int y = r.top() + 70; y <= r.top() + 80; ++y)
            n += image.pixelColor(r.left() + 5, y) == Red;
        return n;
    }
};

} // namespace

class TesterFrameTest : public QObject {
    Q_OBJECT
private slots:
    void runShowsLiveBitsInRed();
    void stopMidScan();
    void stopBetweenScans();
    void voltageThresholds_data();
    void voltageThresholds();
    void startAbandonedPutsButtonUp();
    void openAsksBeforeReplacing();
    void readBlockReplacesProgram();
};

void TesterFrameTest::runShowsLiveBitsInRed()
{
    Bench b;
    b.link.block->TrueVoltage = 0x7E;
    QVERIFY(b.frame->pbRun()->isEnabled());
    QVERIFY(b.Start());
    QCOMPARE(b.frame->pbFermer1()->isEnabled(), false);
    QCOMPARE(b.frame->pbRun()->palette().color(QPalette::ButtonText), Red);

    // Nothing on yet: the contact and the coil of pow1 := ent1p are drawn black, one pixel.
    QVERIFY(b.Scan());
    QCOMPARE(b.frame->eTensionBat()->text(), FormatTenths(126));
    const QPoint contact = SlotCell(9, 1), coil = SlotCell(9, 2);
    QImage sheet = b.Sheet();
    QCOMPARE(b.RedAcrossPlate(sheet, contact), 0);
    QCOMPARE(b.RedOnCoilLead(sheet, coil), 0);

    // The input comes on in the block: the contact lights, and the coil follows the equation.
    b.link.block->SetInput("ent1p", true);
    b.link.block->SetInput("pow9", true); // 0x21 = 05: bits 8 and 10
    b.link.block->SetInput("pow11", true);
    QVERIFY(b.Scan());
    QCOMPARE(b.frame->EtatBit(0x14), 1);
    QCOMPARE(b.frame->EtatBit(0x00), 1);
    QCOMPARE(b.frame->EtatBit(8), 1);
    QCOMPARE(b.frame->EtatBit(9), 0);
    QCOMPARE(b.frame->EtatBit(10), 1);
    QCOMPARE(b.frame->EtatBit(128 + 8), 0);
    QCOMPARE(b.frame->EtatBit(128 + 9), 1);
    QCOMPARE(b.frame->EtatBit(128 + 10), 0);
    QTest::qWait(50);
    sheet = b.Sheet();
    QCOMPARE(b.RedAcrossPlate(sheet, contact), 2); // red, and two pixels wide
    QVERIFY(b.RedOnCoilLead(sheet, coil) >= 2);

    // Second equation: the inverted contact of ent2m is lit while ent2m is off; the plain
    // contact of signal_bp2 is not, until its key is held down.
    b.frame->tcEquation()->setCurrentIndex(1);
    QVERIFY(b.Scan());
    QCOMPARE(b.frame->EtatBit(0x80 + 0x11), 1);
    QTest::qWait(50);
    sheet = b.Sheet();
    QCOMPARE(b.RedAcrossPlate(sheet, SlotCell(17, 3)), 2);
    QCOMPARE(b.RedAcrossPlate(sheet, SlotCell(17, 2)), 0);
    b.link.block->SetKey(2, true);
    QVERIFY(b.Scan());
    QCOMPARE(b.frame->EtatBit(0x19), 1);
    QCOMPARE(b.frame->EtatBit(0x21), 1); // led_b2 follows
    QTest::qWait(50);
    sheet = b.Sheet();
    QCOMPARE(b.RedAcrossPlate(sheet, SlotCell(17, 2)), 2);
    QVERIFY(b.RedOnCoilLead(sheet, SlotCell(17, 5)) >= 2);
    Screenshot(b.frame.get(), "testeur-en-marche");
    b.link.block->SetKey(2, false);

    b.frame->pbRun()->click();
    QVERIFY(b.Idle());
}

void TesterFrameTest::stopMidScan()
{
    Bench b;
    b.link.Emulate9600();
    b.link.block->SetInput("ent1p", true);
    QVERIFY(b.Start());
    // A scan under way, held on the line after its fourth byte has reached the sheet: the
    // button is released there, while the fifth is being read.
    b.link.clock.Hold();
    QSignalSpy bytes(b.frame.get(), &TTesterFrame::ByteShown);
    QSignalSpy scans(b.frame.get(), &TTesterFrame::ScanEnded);
    b.frame->ScruteEtatBitTimer();
    for (;;) {
        QVERIFY(b.link.clock.WaitHeld());
        QCoreApplication::processEvents();
        if (!bytes.isEmpty() && bytes.last().at(0).toInt() == 3)
            break;
        b.link.clock.Step();
    }
    b.frame->pbRun()->click();
    b.link.clock.Release();
    QVERIFY(b.Idle());
    QCOMPARE(scans.size(), 1);
    QCOMPARE(b.frame->Running(), false);
    QCOMPARE(b.frame->ScruteEtatBit()->isActive(), false);
    QCOMPARE(b.frame->pbFermer1()->isEnabled(), true);
    QCOMPARE(b.frame->pbRun()->palette().color(QPalette::ButtonText), QColor(0, 128, 0));
    for (int i = 0; i < 256; ++i)
        QCOMPARE(b.frame->EtatBit(i), 0);

    // The start, then the scan ended after the byte being read (a24), the voltage was read
    // after an identification, and the stop identified the block; no scan after it.
    const std::vector<std::string> expected = {"M", "N", "a20", "a21", "a22", "a23", "a24", "M", "A", "M"};
    const std::vector<std::string> all = b.link.Since(0);
    QCOMPARE(std::vector<std::string>(all.end() - std::ptrdiff_t(expected.size()), all.end()), expected);
}

void TesterFrameTest::stopBetweenScans()
{
    Bench b;
    b.link.block->SetInput("ent1p", true); // pow1 on: bit 0 of 0x20
    QVERIFY(b.Start());
    QVERIFY(b.Scan());
    QVERIFY(b.frame->ScruteEtatBit()->isActive());
    const size_t mark = b.link.block->Received.size();
    b.frame->pbRun()->click();
    QVERIFY(b.Idle());
    // The timer was armed when the button went up: the scan that was due still runs.
    QVERIFY(b.Scan());
    QVERIFY(b.Idle());
    // The stop's identification, then the scan that was due: 0x20 only, identification, voltage.
    const std::vector<std::string> after = b.link.Since(mark);
    QCOMPARE(after, (std::vector<std::string>{"M", "a20", "M", "A"}));
    QCOMPARE(b.frame->ScruteEtatBit()->isActive(), false);
    QCOMPARE(b.frame->EtatBit(0), 1);
    QCOMPARE(b.frame->EtatBit(128), 0);
    for (int k = 1; k < 8; ++k)
        QCOMPARE(b.frame->EtatBit(128 + k), 1);
    QCOMPARE(b.frame->EtatBit(0x14), 0); // ent1p is in 0x22, not read again
    QCOMPARE(b.frame->EtatBit(128 + 0x14), 0);
}

void TesterFrameTest::voltageThresholds_data()
{
    // clang-format off
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("thresholds"); // K0D, K0E, K0F
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("low");
    QTest::newRow("12.6 below the third") << "7E" << QStringList{"6E", "78", "82"} << 126 << true;
    QTest::newRow("12.6 below the first") << "7E" << QStringList{"82", "00", "00"} << 126 << true;
    QTest::newRow("13 above all") << "82" << QStringList{"6E", "78", "82"} << 130 << false;
    QTest::newRow("unread") << "" << QStringList{"6E", "00", "00"} << 0 << true;
    QTest::newRow("unread, no threshold") << "" << QStringList{"00", "00", "00"} << 0 << false;
    // clang-format on
}

void TesterFrameTest::voltageThresholds()
{
    QFETCH(QString, value);
    QFETCH(QStringList, thresholds);
    QFETCH(int, shown);
    QFETCH(bool, low);
    TesterContext c;
    TProgramme programme = TwoEquations();
    for (int k = 0; k < 3; ++k)
        programme.Parametres[static_cast<size_t>(0x0D + k)] = thresholds[k].toStdString();
    c.Show(programme);
    TTesterFrame frame(c.ctx);
    frame.GetTensionBat(value.toStdString());
    QCOMPARE(frame.eTensionBat()->text(), FormatTenths(shown));
    const QPalette p = frame.eTensionBat()->palette();
    QCOMPARE(p.color(QPalette::Base), low ? Red : QColor(0, 0, 0));
    QCOMPARE(p.color(QPalette::Text), low ? QColor(0, 0, 0) : QColor(0, 255, 0));
}

void TesterFrameTest::startAbandonedPutsButtonUp()
{
    TesterContext c;
    c.Show(TwoEquations());
    VirtualLink link(c.host);
    link.block->Silent = true;
    link.session->SetTiming(50, 2);
    c.ctx.Link = link.session.get();
    // "ABANDONNER" as soon as the identification window asks.
    c.host.abortWhen = [] { return true; };
    TTesterFrame frame(c.ctx);
    frame.RebuildTabs();
    frame.pbRun()->click();
    QVERIFY(QTest::qWaitFor([&] { return !frame.LinkWorkPending(); }, 5000));
    QCOMPARE(frame.pbRun()->isChecked(), false);
    QCOMPARE(frame.Running(), false);
    QCOMPARE(frame.ScruteEtatBit()->isActive(), false);
    QCOMPARE(frame.pbFermer1()->isEnabled(), true);
    QVERIFY(frame.pbRun()->isEnabled());
}

void TesterFrameTest::openAsksBeforeReplacing()
{
    TesterContext c;
    c.Show(TwoEquations());
    TProgramme other = TwoEquations();
    other.DeleteEquation(1);
    QVERIFY(other.SaveToFile(c.Path("autre.KRV")));
    c.prompt.FileName = c.Path("autre.KRV");
    TTesterFrame frame(c.ctx);
    frame.RebuildTabs();
    // "No" keeps the program.
    c.prompt.Answers = {BoxAnswer::No};
    frame.pbOuvrirProgClick();
    QCOMPARE(c.prompt.Boxes.size(), size_t(1));
    QCOMPARE(c.prompt.Boxes[0].Title, c.dico.Text("TitreMess8"));
    QCOMPARE(c.prompt.Boxes[0].Text, c.dico.Text("Mess8"));
    QCOMPARE(c.prompt.Boxes[0].Style, BoxStyle::Question);
    QCOMPARE(c.Programme().GetNbEquation(), 2);
    // "Yes" opens the file: the document holds it, unmodified, under its path.
    c.prompt.Answers = {BoxAnswer::Yes};
    frame.pbOuvrirProgClick();
    QCOMPARE(c.Programme().GetNbEquation(), 1);
    QCOMPARE(c.document.FilePath(), c.Path("autre.KRV"));
    QVERIFY(!c.document.IsModified());
    QCOMPARE(frame.tcEquation()->count(), 1);
    QVERIFY(frame.pbRun()->isEnabled());
}

void TesterFrameTest::readBlockReplacesProgram()
{
    Bench b;
    TProgramme shown = TwoEquations();
    shown.DeleteEquation(0);
    b.Show(shown);
    b.frame->RebuildTabs();
    QCOMPARE(b.frame->tcEquation()->count(), 1);
    b.prompt.Answers = {BoxAnswer::Yes};
    b.frame->pbUploadProgClick();
    QVERIFY(!b.frame->pbUploadProg()->isEnabled());
    QVERIFY(b.Idle());
    QCOMPARE(b.prompt.Boxes.size(), size_t(1));
    QCOMPARE(b.Programme().GetNbEquation(), 2);
    QCOMPARE(b.frame->tcEquation()->count(), 2);
    QCOMPARE(b.frame->tcEquation()->tabText(0), QStringLiteral("pow1"));
    QCOMPARE(b.Programme().NoSerie, std::string("xxxxxxxx"));
    QVERIFY(b.frame->pbUploadProg()->isEnabled());
    QVERIFY(b.frame->pbRun()->isEnabled());
    // The read-back is one step of the document's history: undo gives the program back.
    QVERIFY(b.document.IsModified());
    b.document.UndoStack()->undo();
    QCOMPARE(b.Programme().ToFileBytes(), shown.ToFileBytes());
}

ZIV_TEST(TesterFrameTest)
#include "TesterFrameTest.moc"
