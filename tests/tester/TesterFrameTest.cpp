// The tester against the in-process virtual block running a stored program: the live bits
// on the sheet, the run button's start and stop, the voltage and its thresholds.
#include "tester/TesterFrame.h"
#include "common/Controls.h"
#include "common/RandomBytes.h"
#include "common/ScopedLanguage.h"
#include "common/TestRegistry.h"
#include "common/TesterFixture.h"
#include "tester/Tenths.h"
#include "ui/LadderSheet.h"

#include "link/RS232.h"
#include "ui/Pictures.h"

#include <QFile>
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
struct Bench : TesterBench {
    Bench()
    {
        Show(TwoEquations());
        OpenFrame(Programme(), config.Adressage);
    }
    // The pixels of the sheet as it stands on the screen.
    QImage Sheet() const { return Control<TLadderSheet>(frame.get(), "dgEquation")->viewport()->grab().toImage(); }
    // Red pixels across the contact's left plate (x = 17 of its cell), halfway down it.
    int RedAcrossPlate(const QImage& image, QPoint cell) const
    {
        const QRect r = Control<TLadderSheet>(frame.get(), "dgEquation")->CellRect(cell.x(), cell.y());
        int n = 0;
        for (int x = r.left() + 12; x <= r.left() + 22; ++x)
            n += image.pixelColor(x, r.top() + 60) == Red;
        return n;
    }
    // Red pixels down the middle of a wire cell, across the rung's line (y = 75).
    int RedOnWire(const QImage& image, QPoint cell) const
    {
        const QRect r = Control<TLadderSheet>(frame.get(), "dgEquation")->CellRect(cell.x(), cell.y());
        int n = 0;
        for (int y = r.top() + 70; y <= r.top() + 80; ++y)
            n += image.pixelColor(r.left() + 37, y) == Red;
        return n;
    }
    bool NoBitShown() const
    {
        for (int i = 0; i < 256; ++i)
            if (frame->EtatBit(i) != 0)
                return false;
        return true;
    }
    int RedOnCoilLead(const QImage& image, QPoint cell) const
    {
        const QRect r = Control<TLadderSheet>(frame.get(), "dgEquation")->CellRect(cell.x(), cell.y());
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
    void silentBlock_data();
    void silentBlock();
    void oldValuesGreyAtTheFirstSilence();
    void scanCancelledEndsRun();
    void englishTexts();
    void linkWithdrawnDuringRun();
    void openAsksBeforeReplacing();
    void readBlockReplacesProgram();
};

void TesterFrameTest::runShowsLiveBitsInRed()
{
    Bench b;
    b.link.block->TrueVoltage = 0x7E;
    QVERIFY(Control<QToolButton>(b.frame.get(), "pbRun")->isEnabled());
    // Up, the button shows the start; down, the stop sign, under the mouse too.
    const QImage stop = LoadOptionalPicture(QStringLiteral(ZIV_BIN_DIR), QStringLiteral("RunBas.bmp")).toImage();
    const auto picture = [&b](QIcon::Mode mode, QIcon::State state) {
        return Control<QToolButton>(b.frame.get(), "pbRun")
            ->icon()
            .pixmap(QSize(24, 24), mode, state)
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    QVERIFY(!stop.isNull());
    QVERIFY(picture(QIcon::Normal, QIcon::Off) != stop.convertToFormat(QImage::Format_RGB32));
    QVERIFY(b.Start());
    QVERIFY(Control<QToolButton>(b.frame.get(), "pbRun")->isChecked());
    QCOMPARE(picture(QIcon::Normal, QIcon::On), stop.convertToFormat(QImage::Format_RGB32));
    QCOMPARE(picture(QIcon::Active, QIcon::On), stop.convertToFormat(QImage::Format_RGB32));
    QCOMPARE(Control<QToolButton>(b.frame.get(), "pbRun")->palette().color(QPalette::ButtonText), Red);
    // No voltage stands before the first reading.
    QCOMPARE(Control<QLineEdit>(b.frame.get(), "eTensionBat")->text(), QString());

    // Nothing on yet: the contact and the coil of pow1 := ent1p are drawn black, one pixel.
    QVERIFY(b.Scan());
    QCOMPARE(Control<QLineEdit>(b.frame.get(), "eTensionBat")->text(), FormatTenths(126));
    // The status bar says the voltage as the field does, not the block's reply.
    QCOMPARE(FromCp1252(b.host.statuses.back()), QStringLiteral("Tension batterie : %1 V").arg(FormatTenths(126)));
    const QPoint contact = SlotCell(9, 1), coil = SlotCell(9, 2), wire(5, 0);
    QImage sheet = b.Sheet();
    QCOMPARE(b.RedAcrossPlate(sheet, contact), 0);
    QCOMPARE(b.RedOnCoilLead(sheet, coil), 0);
    QCOMPARE(b.RedOnWire(sheet, wire), 0);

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
    QTRY_COMPARE(b.RedAcrossPlate(b.Sheet(), contact), 2); // red, and two pixels wide
    sheet = b.Sheet();
    QVERIFY(b.RedOnCoilLead(sheet, coil) >= 2);
    QCOMPARE(b.RedOnWire(sheet, wire), 2); // the rung conducts up to its coil

    // Second equation: the inverted contact of ent2m is lit while ent2m is off; the plain
    // contact of signal_bp2 is not, until its key is held down.
    Control<QTabBar>(b.frame.get(), "tcEquation")->setCurrentIndex(1);
    QVERIFY(b.Scan());
    QCOMPARE(b.frame->EtatBit(0x80 + 0x11), 1);
    QTRY_COMPARE(b.RedAcrossPlate(b.Sheet(), SlotCell(17, 3)), 2);
    sheet = b.Sheet();
    QCOMPARE(b.RedAcrossPlate(sheet, SlotCell(17, 2)), 0);
    QCOMPARE(b.RedOnWire(sheet, QPoint(7, 0)), 2); // V . not ent2m conducts
    QCOMPARE(b.RedOnWire(sheet, QPoint(1, 0)), 0); // a wire before the last contact stays black
    b.link.block->SetKey(2, true);
    QVERIFY(b.Scan());
    QCOMPARE(b.frame->EtatBit(0x19), 1);
    QCOMPARE(b.frame->EtatBit(0x21), 1); // led_b2 follows
    QTRY_COMPARE(b.RedAcrossPlate(b.Sheet(), SlotCell(17, 2)), 2);
    sheet = b.Sheet();
    QVERIFY(b.RedOnCoilLead(sheet, SlotCell(17, 5)) >= 2);
    Screenshot(b.frame.get(), "testeur-en-marche");
    b.link.block->SetKey(2, false);

    Control<QToolButton>(b.frame.get(), "pbRun")->click();
    QVERIFY(b.Idle());
    // The next run shows no voltage of this one before its own first reading.
    QVERIFY(b.Start());
    QCOMPARE(Control<QLineEdit>(b.frame.get(), "eTensionBat")->text(), QString());
    Control<QToolButton>(b.frame.get(), "pbRun")->click();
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
    Control<QToolButton>(b.frame.get(), "pbRun")->click();
    b.link.clock.Release();
    QVERIFY(b.Idle());
    QCOMPARE(scans.size(), 1);
    QCOMPARE(b.frame->Running(), false);
    QCOMPARE(Control<QTimer>(b.frame.get(), "ScruteEtatBit")->isActive(), false);
    QCOMPARE(Control<QToolButton>(b.frame.get(), "pbFermer1")->isEnabled(), true);
    QCOMPARE(Control<QToolButton>(b.frame.get(), "pbRun")->palette().color(QPalette::ButtonText), QColor(0, 128, 0));
    for (int i = 0; i < 256; ++i)
        QCOMPARE(b.frame->EtatBit(i), 0);

    // The start (and the read of the block's program it compares), then the scan ended after
    // the byte being read (a24), the voltage was read after an identification, and the stop
    // identified the block; no scan after it.
    const std::vector<std::string> expected = {"a20", "a21", "a22", "a23", "a24", "M", "A", "M"};
    const std::vector<std::string> all = b.link.Since(0);
    QCOMPARE(std::vector<std::string>(all.end() - std::ptrdiff_t(expected.size()), all.end()), expected);
    QVERIFY(std::find(all.begin(), all.end(), std::string("N")) < all.end() - std::ptrdiff_t(expected.size()));
}

void TesterFrameTest::stopBetweenScans()
{
    Bench b;
    b.link.block->SetInput("ent1p", true); // pow1 on: bit 0 of 0x20
    QVERIFY(b.Start());
    QVERIFY(b.Scan());
    QVERIFY(Control<QTimer>(b.frame.get(), "ScruteEtatBit")->isActive());
    const size_t mark = b.link.block->Received.size();
    Control<QToolButton>(b.frame.get(), "pbRun")->click();
    QVERIFY(b.Idle());
    // The timer was armed when the button went up: the scan that was due still runs.
    QVERIFY(b.Scan());
    QVERIFY(b.Idle());
    // The stop's identification, then the scan that was due: 0x20 only, identification, voltage.
    const std::vector<std::string> after = b.link.Since(mark);
    QCOMPARE(after, (std::vector<std::string>{"M", "a20", "M", "A"}));
    QCOMPARE(Control<QTimer>(b.frame.get(), "ScruteEtatBit")->isActive(), false);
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
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("low");
    // Red below the lowest threshold set: a battery running down, not a threshold above it
    // that the program switches on.
    QTest::newRow("12.6 between the thresholds") << "7E" << QStringList{"6E", "78", "82"} << FormatTenths(126) << false;
    QTest::newRow("10.5 below them all") << "69" << QStringList{"6E", "78", "82"} << FormatTenths(105) << true;
    QTest::newRow("12.6 below the one set") << "7E" << QStringList{"82", "00", "00"} << FormatTenths(126) << true;
    QTest::newRow("13 above all") << "82" << QStringList{"6E", "78", "82"} << FormatTenths(130) << false;
    // A voltage the block did not give is not shown as 0 V.
    QTest::newRow("unread") << "" << QStringList{"6E", "00", "00"} << QString() << false;
    QTest::newRow("unread, no threshold") << "" << QStringList{"00", "00", "00"} << QString() << false;
    // clang-format on
}

void TesterFrameTest::voltageThresholds()
{
    QFETCH(QString, value);
    QFETCH(QStringList, thresholds);
    QFETCH(QString, shown);
    QFETCH(bool, low);
    TesterContext c;
    TProgramme programme = TwoEquations();
    for (int k = 0; k < 3; ++k)
        programme.Parametres[static_cast<size_t>(0x0D + k)] = thresholds[k].toStdString();
    c.Show(programme);
    TTesterFrame frame(c.ctx);
    frame.GetTensionBat("50"); // an earlier reading, below the thresholds
    frame.GetTensionBat(value.toStdString());
    QCOMPARE(Control<QLineEdit>(&frame, "eTensionBat")->text(), shown);
    const QPalette p = Control<QLineEdit>(&frame, "eTensionBat")->palette();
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
    Control<QToolButton>(&frame, "pbRun")->click();
    QVERIFY(QTest::qWaitFor([&] { return !frame.LinkWorkPending(); }, 5000));
    QCOMPARE(Control<QToolButton>(&frame, "pbRun")->isChecked(), false);
    QCOMPARE(frame.Running(), false);
    QCOMPARE(Control<QTimer>(&frame, "ScruteEtatBit")->isActive(), false);
    QCOMPARE(Control<QToolButton>(&frame, "pbFermer1")->isEnabled(), true);
    QVERIFY(Control<QToolButton>(&frame, "pbRun")->isEnabled());
}

void TesterFrameTest::silentBlock_data()
{
    // clang-format off
    QTest::addColumn<QString>("then");   // what follows once the run waits for the block
    QTest::addColumn<bool>("runs");      // the run goes on afterwards
    QTest::newRow("ABANDONNER")          << "abandon"  << false;
    QTest::newRow("run button released") << "button"   << false;
    QTest::newRow("frame closed")        << "close"    << false;
    QTest::newRow("block answers again") << "answer"   << true;
    // clang-format on
}

void TesterFrameTest::silentBlock()
{
    QFETCH(QString, then);
    QFETCH(bool, runs);
    Bench b;
    // "ABANDONNER" as the session polls it: seen tells that the session has seen it down
    // (it cancels the job right away, on this thread).
    bool abandon = false, seen = false;
    b.host.abortWhen = [&] { return seen = abandon; };
    b.link.block->SetInput("ent1p", true);
    QVERIFY(b.Start());
    QVERIFY(b.Scan());
    QCOMPARE(b.frame->EtatBit(0x14), 1);
    QCOMPARE(Control<QLineEdit>(b.frame.get(), "eTensionBat")->text(), FormatTenths(126));

    // The block is cut off. The link's clock is held, so that it moves only as the test
    // lets it: the scan finds the first byte missing, and the run waits for the block.
    const size_t mark = b.link.block->Received.size();
    b.link.block->Silent = true;
    b.link.clock.Hold();
    const size_t windows = b.host.windows.size();
    const auto waitShown = [&] {
        for (size_t i = windows; i < b.host.windows.size(); ++i)
            if (b.host.windows[i].shown && b.host.windows[i].message == "<Texte1>")
                return true;
        return false;
    };
    // Until done, each wait of the link that stands held is let go on, one at a time.
    const auto stepUntil = [&b](const std::function<bool()>& done) {
        return QTest::qWaitFor(
            [&] {
                if (done())
                    return true;
                if (b.link.clock.WaitHeld(0))
                    b.link.clock.Step();
                return false;
            },
            20000);
    };
    QSignalSpy scans(b.frame.get(), &TTesterFrame::ScanEnded);
    b.frame->ScruteEtatBitTimer();
    QVERIFY(stepUntil([&] { return waitShown() && b.frame->WaitingForBlock(); }));
    QCOMPARE(scans.size(), 1);
    // One exchange of the first byte, not sixteen: 10 attempts of 500 ms.
    QVERIFY(b.link.clock.NowMs() >= 5000);
    // It says so, and shows nothing of the block that may be wrong now.
    QCOMPARE(FromCp1252(b.host.statuses.back()), TRS232::DeadLineText());
    QVERIFY(b.NoBitShown());
    QCOMPARE(Control<QLineEdit>(b.frame.get(), "eTensionBat")->text(), QString());
    QTRY_COMPARE(b.RedAcrossPlate(b.Sheet(), SlotCell(9, 1)), 0);
    QVERIFY(Control<QToolButton>(b.frame.get(), "pbFermer1")->isEnabled());

    QSignalSpy closed(b.frame.get(), &TTesterFrame::FrameClosed);
    const qint64 t0 = b.link.clock.NowMs();
    if (then == "abandon")
        abandon = true;
    else if (then == "button")
        Control<QToolButton>(b.frame.get(), "pbRun")->click();
    else if (then == "close")
        Control<QToolButton>(b.frame.get(), "pbFermer1")->click();
    else
        b.link.block->Silent = false;
    if (runs) {
        b.link.clock.Release();
        QVERIFY(QTest::qWaitFor([&] { return !b.frame->WaitingForBlock(); }, 10000));
        QVERIFY(b.frame->Running());
        QVERIFY(b.Scan());
        QCOMPARE(b.frame->EtatBit(0x14), 1);
        QCOMPARE(Control<QLineEdit>(b.frame.get(), "eTensionBat")->text(), FormatTenths(126));
        Control<QToolButton>(b.frame.get(), "pbRun")->click();
        QVERIFY(b.Idle());
        return;
    }
    // The run ends within the attempt under way: less than a second of the link's clock.
    if (then == "abandon")
        QVERIFY(QTest::qWaitFor([&] { return seen; }, 10000));
    QVERIFY(stepUntil([&] { return !b.frame->Running() && !b.frame->LinkWorkPending() && !b.link.session->Busy(); }));
    QVERIFY(b.link.clock.NowMs() - t0 < 1000);
    b.link.clock.Release();
    QCOMPARE(Control<QToolButton>(b.frame.get(), "pbRun")->isChecked(), false);
    QCOMPARE(Control<QTimer>(b.frame.get(), "ScruteEtatBit")->isActive(), false);
    QCOMPARE(b.frame->WaitingForBlock(), false);
    QVERIFY(b.NoBitShown());
    QCOMPARE(Control<QLineEdit>(b.frame.get(), "eTensionBat")->text(), QString());
    QCOMPARE(FromCp1252(b.host.statuses.back()), TRS232::DeadLineText());
    // The waiting window came once, and is closed.
    int shown = 0;
    for (size_t i = windows; i < b.host.windows.size(); ++i) {
        shown += b.host.windows[i].showCount;
        QVERIFY(!b.host.windows[i].shown || b.host.windows[i].closed);
    }
    QCOMPARE(shown, 1);
    // The first byte was asked for, then only the identification: no other byte, no voltage.
    const std::vector<std::string> sent = b.link.Since(mark);
    QCOMPARE(std::count(sent.begin(), sent.end(), std::string("a20")), std::ptrdiff_t(10));
    QCOMPARE(std::count(sent.begin(), sent.end(), std::string("M")), std::ptrdiff_t(sent.size() - 10));
    // The frame can be closed (or has been).
    if (then != "close") {
        QVERIFY(Control<QToolButton>(b.frame.get(), "pbRun")->isEnabled());
        QVERIFY(Control<QToolButton>(b.frame.get(), "pbFermer1")->isEnabled());
        Control<QToolButton>(b.frame.get(), "pbFermer1")->click();
    }
    QVERIFY(b.frame->isHidden());
    QCOMPARE(closed.size(), 1);
}

// The block stops answering: what the sheet and the voltage show is marked old as soon as
// the first attempt goes unanswered, not after the exchange's ten attempts (5 s).
void TesterFrameTest::oldValuesGreyAtTheFirstSilence()
{
    Bench b;
    b.link.block->SetInput("ent1p", true);
    QVERIFY(b.Start());
    QVERIFY(b.Scan());
    QVERIFY(!b.frame->ShowsOldValues());
    QTRY_VERIFY(b.RedAcrossPlate(b.Sheet(), SlotCell(9, 1)) > 0);

    b.link.block->Silent = true;
    b.link.clock.Hold();
    const int silentBefore = b.link.session->Health().Silent;
    b.frame->ScruteEtatBitTimer();
    // The link's clock moves one wait at a time until the first attempt has gone unanswered.
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (b.link.session->Health().Silent > silentBefore)
                return true;
            if (b.link.clock.WaitHeld(0))
                b.link.clock.Step();
            return false;
        },
        10000));
    QVERIFY(b.link.clock.NowMs() < 1500);
    QVERIFY(QTest::qWaitFor([&] { return b.frame->ShowsOldValues(); }, 5000));
    QVERIFY(!b.frame->WaitingForBlock());
    // The values stay, grey: no red contact, no lime voltage.
    QCOMPARE(b.frame->EtatBit(0x14), 1);
    QTRY_COMPARE(b.RedAcrossPlate(b.Sheet(), SlotCell(9, 1)), 0);
    QCOMPARE(Control<QLineEdit>(b.frame.get(), "eTensionBat")->text(), FormatTenths(126));
    QCOMPARE(Control<QLineEdit>(b.frame.get(), "eTensionBat")->palette().color(QPalette::Text), QColor(150, 150, 150));
    QVERIFY(!Control<QLineEdit>(b.frame.get(), "eTensionBat")->toolTip().isEmpty());
    Screenshot(b.frame.get(), "testeur-valeurs-anciennes");

    // It answers again: the next whole scan is the block's.
    b.link.block->Silent = false;
    b.link.clock.Release();
    QVERIFY(QTest::qWaitFor([&] { return !b.link.session->Busy() && !b.frame->LinkWorkPending(); }, 10000));
    if (Control<QTimer>(b.frame.get(), "ScruteEtatBit")->isActive())
        QVERIFY(b.Scan());
    QVERIFY(QTest::qWaitFor([&] { return !b.frame->ShowsOldValues(); }, 5000));
    QCOMPARE(Control<QLineEdit>(b.frame.get(), "eTensionBat")->palette().color(QPalette::Text), QColor(0, 255, 0));
    Control<QToolButton>(b.frame.get(), "pbRun")->click();
    QVERIFY(b.Idle());
}

void TesterFrameTest::scanCancelledEndsRun()
{
    // A scan cancelled under way ("ABANDONNER" in its identification, the main window
    // taking the link back) ends the run: no scan follows.
    Bench b;
    b.link.block->SetInput("ent1p", true);
    QVERIFY(b.Start());
    QVERIFY(b.Scan());
    b.link.Emulate9600();
    b.link.clock.Hold();
    QSignalSpy scans(b.frame.get(), &TTesterFrame::ScanEnded);
    b.frame->ScruteEtatBitTimer();
    QVERIFY(b.link.clock.WaitHeld());
    b.link.session->Cancel();
    b.link.clock.Release();
    QVERIFY(b.Idle());
    QCOMPARE(scans.size(), 1);
    QCOMPARE(b.frame->Running(), false);
    QCOMPARE(Control<QToolButton>(b.frame.get(), "pbRun")->isChecked(), false);
    QCOMPARE(Control<QTimer>(b.frame.get(), "ScruteEtatBit")->isActive(), false);
    QVERIFY(b.NoBitShown());
}

void TesterFrameTest::englishTexts()
{
    // With PAYS=1 the tester's own texts are English: the run button's tooltips, the
    // voltage and the silent block on the status bar.
    const TScopedLanguage english(1);
    Bench b;
    b.host.abortWhen = [] { return true; };
    QCOMPARE(Control<QToolButton>(b.frame.get(), "pbRun")->toolTip(), QStringLiteral("Start / stop watching"));
    QVERIFY(b.Start());
    QCOMPARE(Control<QToolButton>(b.frame.get(), "pbRun")->toolTip(), QStringLiteral("Stop watching"));
    QVERIFY(b.Scan());
    // Numbers with the English decimal point.
    QCOMPARE(FromCp1252(b.host.statuses.back()), QStringLiteral("Battery voltage: 12.6 V"));
    QCOMPARE(Control<QLineEdit>(b.frame.get(), "eTensionBat")->text(), QStringLiteral("12.6"));
    Screenshot(b.frame.get(), "testeur-en");
    b.link.block->Silent = true;
    QVERIFY(b.Scan());
    QVERIFY(b.Idle());
    QCOMPARE(b.frame->Running(), false);
    QCOMPARE(FromCp1252(b.host.statuses.back()), QStringLiteral("The block no longer answers."));
    QCOMPARE(Control<QToolButton>(b.frame.get(), "pbRun")->toolTip(), QStringLiteral("Start / stop watching"));
}

void TesterFrameTest::linkWithdrawnDuringRun()
{
    // The link is lost while a scan runs and a read of the block waits for its turn: the
    // run ends, and the buttons the read had taken come back.
    Bench b;
    QVERIFY(b.Start());
    b.link.Emulate9600();
    b.link.clock.Hold();
    b.frame->ScruteEtatBitTimer();
    QVERIFY(b.link.clock.WaitHeld());
    b.prompt.Answers = {BoxAnswer::Yes};
    b.frame->pbUploadProgClick();
    QVERIFY(!Control<QToolButton>(b.frame.get(), "pbOuvrirProg")->isEnabled());
    b.frame->WithdrawTransferButtons();
    b.link.clock.Release();
    QVERIFY(b.Idle());
    QCOMPARE(b.frame->Running(), false);
    QVERIFY(Control<QToolButton>(b.frame.get(), "pbOuvrirProg")->isEnabled());
    QVERIFY(Control<QToolButton>(b.frame.get(), "pbUploadProg")->isHidden());
    QCOMPARE(b.Programme().GetNbEquation(), 2); // nothing was read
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
    QCOMPARE(Control<QTabBar>(&frame, "tcEquation")->count(), 1);
    QVERIFY(Control<QToolButton>(&frame, "pbRun")->isEnabled());
    // 3,000 random bytes named .KRV: refused with the reason, the program shown kept.
    {
        QFile noise(c.Path("bruit.KRV"));
        QVERIFY(noise.open(QIODevice::WriteOnly));
        noise.write(RandomBytes(3000));
    }
    c.prompt.FileName = c.Path("bruit.KRV");
    c.prompt.Answers = {BoxAnswer::Yes};
    c.prompt.Boxes.clear();
    frame.pbOuvrirProgClick();
    QCOMPARE(c.prompt.Boxes.size(), size_t(2));
    QCOMPARE(c.prompt.Boxes[1].Style, BoxStyle::Warning);
    QVERIFY2(c.prompt.Boxes[1].Text.contains("bruit.KRV"), qPrintable(c.prompt.Boxes[1].Text));
    QCOMPARE(c.document.FilePath(), c.Path("autre.KRV"));
    QCOMPARE(c.Programme().GetNbEquation(), 1);
    QCOMPARE(Control<QTabBar>(&frame, "tcEquation")->count(), 1);
}

void TesterFrameTest::readBlockReplacesProgram()
{
    Bench b;
    TProgramme shown = TwoEquations();
    shown.DeleteEquation(0);
    b.Show(shown);
    b.frame->RebuildTabs();
    QCOMPARE(Control<QTabBar>(b.frame.get(), "tcEquation")->count(), 1);
    b.prompt.Answers = {BoxAnswer::Yes};
    b.frame->pbUploadProgClick();
    QVERIFY(!Control<QToolButton>(b.frame.get(), "pbUploadProg")->isEnabled());
    QVERIFY(b.Idle());
    QCOMPARE(b.prompt.Boxes.size(), size_t(1));
    QCOMPARE(b.Programme().GetNbEquation(), 2);
    QCOMPARE(Control<QTabBar>(b.frame.get(), "tcEquation")->count(), 2);
    QCOMPARE(Control<QTabBar>(b.frame.get(), "tcEquation")->tabText(0), QStringLiteral("pow1"));
    QCOMPARE(b.Programme().NoSerie, std::string("xxxxxxxx"));
    QVERIFY(Control<QToolButton>(b.frame.get(), "pbUploadProg")->isEnabled());
    QVERIFY(Control<QToolButton>(b.frame.get(), "pbRun")->isEnabled());
    // The read-back is one step of the document's history: undo gives the program back.
    QVERIFY(b.document.IsModified());
    b.document.UndoStack()->undo();
    QCOMPARE(b.Programme().ToFileBytes(), shown.ToFileBytes());
}

ZIV_TEST(TesterFrameTest)
#include "TesterFrameTest.moc"
