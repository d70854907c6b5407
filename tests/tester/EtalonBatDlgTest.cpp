// The battery calibration against the virtual block: the readings and their curve, the
// arrows and "Etalonner", the error group on 0, and a silent block that never holds the
// dialog.
#include "tester/EtalonBatDlg.h"
#include "common/Controls.h"
#include "common/TestRegistry.h"
#include "common/TesterFixture.h"
#include "tester/Tenths.h"

#include <QChartView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

using namespace ziv;
using namespace ziv::test;

namespace {

struct Bench : TesterContext {
    VirtualLink link{host};
    std::unique_ptr<TEtalonBatDlg> dlg;

    Bench()
    {
        ctx.Link = link.session.get();
        dlg = std::make_unique<TEtalonBatDlg>(ctx);
        // The ticks are the test's: the timer runs while the dialog shows, and never fires.
        Control<QTimer>(dlg.get(), "Timer1")->setInterval(std::chrono::hours(1));
    }
    ~Bench()
    {
        dlg->hide();
        link.clock.Release();
        link.session->WaitIdle(5000);
    }
    // One tick of the timer, until it has ended (its reading shown).
    bool Tick()
    {
        QSignalSpy ticks(dlg.get(), &TEtalonBatDlg::TickEnded);
        dlg->Timer1Timer();
        return !ticks.isEmpty() || ticks.wait(10000);
    }
    // The curve of the last readings.
    QLineSeries* Curve() const
    {
        return qobject_cast<QLineSeries*>(Control<QChartView>(dlg.get(), "Graph")->chart()->series().value(0));
    }
    QColor EditBackground() const
    {
        return Control<QLineEdit>(dlg.get(), "eTensionBat")->palette().color(QPalette::Base);
    }
    QColor EditText() const { return Control<QLineEdit>(dlg.get(), "eTensionBat")->palette().color(QPalette::Text); }
    QToolButton* Arrow(const char* name) const
    {
        return Control<TUpDown>(dlg.get(), "udTension")->findChild<QToolButton*>(name);
    }
    // The adjustment can be used: the edit, both arrows and "Etalonner" show and answer.
    bool AdjustmentReachable() const
    {
        for (QWidget* w :
             std::initializer_list<QWidget*>{Control<QLineEdit>(dlg.get(), "eTensionBat"), Arrow("udHaut"),
                                             Arrow("udBas"), Control<QPushButton>(dlg.get(), "pbEtalonner")})
            if (!w || !w->isVisible() || !w->isEnabled())
                return false;
        return true;
    }
};

} // namespace

class EtalonBatDlgTest : public QObject {
    Q_OBJECT
private slots:
    void readsAndPlots();
    void adjustAndCalibrate_data();
    void adjustAndCalibrate();
    void typedValue_data();
    void typedValue();
    void typedValueInEnglish();
    void zeroShowsErrorGroup();
    void calibrationToZero_data();
    void calibrationToZero();
    void openedOnZeroBlock();
    void silentBlockKeepsDialogResponsive();
};

void EtalonBatDlgTest::readsAndPlots()
{
    Bench b;
    b.link.block->TrueVoltage = 0x7E;
    b.dlg->show();
    QVERIFY(Control<QTimer>(b.dlg.get(), "Timer1")->isActive());
    QVERIFY(b.Tick());
    QCOMPARE(Control<QLineEdit>(b.dlg.get(), "eTensionBat")->text(), FormatTenths(126));
    QCOMPARE(Control<TUpDown>(b.dlg.get(), "udTension")->Position(), 126);
    QCOMPARE(Control<QLabel>(b.dlg.get(), "tensionLue")->text(), FormatTenths(126) + " V");
    QCOMPARE(b.dlg->HistoTension(), std::vector<int>{126});
    // The curve starts empty: one reading, one point, at the right end (no zeros before it).
    QCOMPARE(b.Curve()->count(), 1);
    QCOMPARE(b.Curve()->at(0), QPointF(19, 12.6));
    // Closing stops the timer; the history stays for the next showing, but the value read
    // then is not shown as the block's until it is read again.
    b.dlg->hide();
    QVERIFY(!Control<QTimer>(b.dlg.get(), "Timer1")->isActive());
    b.dlg->show();
    QCOMPARE(b.dlg->HistoTension(), std::vector<int>{126});
    QCOMPARE(Control<QLineEdit>(b.dlg.get(), "eTensionBat")->text(), QString());
    b.link.block->TrueVoltage = 121;
    QVERIFY(b.Tick());
    QCOMPARE(b.Curve()->count(), 2);
    QCOMPARE(b.Curve()->at(0), QPointF(18, 12.6));
    QCOMPARE(b.Curve()->at(1), QPointF(19, 12.1));
    // Past 20 readings the oldest goes.
    for (int i = 0; i < 25; ++i)
        QVERIFY(b.Tick());
    QCOMPARE(b.dlg->HistoTension(), std::vector<int>(20, 121));
    QCOMPARE(b.Curve()->count(), 20);
    QCOMPARE(b.Curve()->at(0), QPointF(0, 12.1));
    for (int v : {124, 121, 125, 129, 131, 130})
        if (!qEnvironmentVariableIsEmpty("ZIV_SCREENSHOT_DIR")) {
            b.link.block->TrueVoltage = v;
            QVERIFY(b.Tick());
        }
    Screenshot(b.dlg.get(), "etalonnage-courbe");
}

void EtalonBatDlgTest::adjustAndCalibrate_data()
{
    // clang-format off
    QTest::addColumn<int>("reading");
    QTest::addColumn<int>("ups");
    QTest::addColumn<QString>("command");
    QTest::newRow("one up") << 126 << 1 << "O0007F";
    QTest::newRow("to the top, no wrap") << 254 << 3 << "O000100";
    // clang-format on
}

void EtalonBatDlgTest::adjustAndCalibrate()
{
    QFETCH(int, reading);
    QFETCH(int, ups);
    QFETCH(QString, command);
    Bench b;
    b.link.block->TrueVoltage = reading;
    b.dlg->show();
    QVERIFY(b.Tick());
    for (int i = 0; i < ups; ++i)
        QTest::mouseClick(b.Arrow("udHaut"), Qt::LeftButton);
    const int target = std::min(reading + ups, 256);
    QVERIFY(b.dlg->Reglage());
    // Yellow while adjusting, the value written dark on it.
    QCOMPARE(b.EditBackground(), QColor(255, 255, 0));
    QCOMPARE(b.EditText(), QColor(0, 0, 0));
    QCOMPARE(Control<QLineEdit>(b.dlg.get(), "eTensionBat")->text(), FormatTenths(target));
    // While adjusting, the ticks read nothing and plot the last reading again.
    QVERIFY(b.link.session->WaitIdle(3000));
    const size_t mark = b.link.block->Received.size();
    QVERIFY(b.Tick());
    QVERIFY(b.Tick());
    QCOMPARE(b.link.Since(mark).size(), size_t(0));
    QCOMPARE(b.dlg->HistoTension(), std::vector<int>(3, reading));

    QSignalSpy sent(b.dlg.get(), &TEtalonBatDlg::Calibrated);
    QTest::mouseClick(Control<QPushButton>(b.dlg.get(), "pbEtalonner"), Qt::LeftButton);
    QVERIFY(!b.dlg->Reglage());
    QCOMPARE(b.EditBackground(), QColor(0, 0, 0));
    QCOMPARE(b.EditText(), QColor(0, 255, 0));
    QVERIFY(b.prompt.Boxes.empty()); // only 0 V is asked
    QVERIFY(sent.count() > 0 || sent.wait(3000));
    QCOMPARE(b.link.Since(mark).front(), command.toStdString());
    // The next reading shows the value the block took (it measures up to 255).
    QVERIFY(b.Tick());
    QCOMPARE(b.dlg->Tension(), std::min(target, 255));
}

// The value is typed rather than clicked a tenth at a time (126 clicks from 0 to 12,6 V).
void EtalonBatDlgTest::typedValue_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enter"); // Enter instead of "Etalonner"
    QTest::addColumn<QString>("command"); // "" refused: nothing sent, still adjusting
    // clang-format off
    QTest::newRow("comma")          << "12,6"   << false << "O0007E";
    QTest::newRow("point and unit") << "12.6 V" << true  << "O0007E";
    QTest::newRow("whole volts")    << "13"     << false << "O00082";
    QTest::newRow("a word")         << "douze"  << false << "";
    QTest::newRow("too high")       << "30"     << true  << "";
    // clang-format on
}

void EtalonBatDlgTest::typedValue()
{
    QFETCH(QString, typed);
    QFETCH(bool, enter);
    QFETCH(QString, command);
    Bench b;
    b.link.block->TrueVoltage = 0;
    b.dlg->show();
    QVERIFY(b.Tick());
    QVERIFY(!Control<QLineEdit>(b.dlg.get(), "eTensionBat")->isReadOnly());
    Control<QLineEdit>(b.dlg.get(), "eTensionBat")->selectAll();
    QTest::keyClicks(Control<QLineEdit>(b.dlg.get(), "eTensionBat"), typed);
    QVERIFY(b.dlg->Reglage());
    QCOMPARE(b.EditBackground(), QColor(255, 255, 0));
    if (QTest::currentDataTag() == QByteArray("comma"))
        Screenshot(b.dlg.get(), "etalonnage-saisie");
    QVERIFY(b.link.session->WaitIdle(3000));
    const size_t mark = b.link.block->Received.size();
    QSignalSpy sent(b.dlg.get(), &TEtalonBatDlg::Calibrated);
    if (enter)
        QTest::keyClick(Control<QLineEdit>(b.dlg.get(), "eTensionBat"), Qt::Key_Return);
    else
        QTest::mouseClick(Control<QPushButton>(b.dlg.get(), "pbEtalonner"), Qt::LeftButton);
    if (command.isEmpty()) {
        QCOMPARE(b.prompt.Boxes.size(), size_t(1));
        QCOMPARE(b.prompt.Boxes[0].Text,
                 QStringLiteral("« %1 » n'est pas une tension que le bloc peut prendre : tapez un nombre de volts de 0 "
                                "à 25,6 (par exemple 12,6).")
                     .arg(typed));
        QVERIFY(b.dlg->Reglage());
        QVERIFY(b.link.session->WaitIdle(3000));
        QCOMPARE(b.link.Since(mark).size(), size_t(0));
        return;
    }
    QVERIFY(b.prompt.Boxes.empty());
    QVERIFY(sent.count() > 0 || sent.wait(3000));
    QCOMPARE(b.link.Since(mark).front(), command.toStdString());
    QVERIFY(!b.dlg->Reglage());
}

// In English the value reads and is typed with a decimal point.
void EtalonBatDlgTest::typedValueInEnglish()
{
    auto english = std::make_shared<TDico>();
    english->LoadDico(QStringLiteral(ZIV_BIN_DIR "/Dico.ini"), 1);
    SetCurrentDico(english);
    const auto restore = qScopeGuard([] { SetCurrentDico(nullptr); });
    Bench b;
    b.link.block->TrueVoltage = 126;
    b.dlg->show();
    QVERIFY(b.Tick());
    QCOMPARE(Control<QLineEdit>(b.dlg.get(), "eTensionBat")->text(), QStringLiteral("12.6"));
    Control<QLineEdit>(b.dlg.get(), "eTensionBat")->selectAll();
    QTest::keyClicks(Control<QLineEdit>(b.dlg.get(), "eTensionBat"), QStringLiteral("12.4"));
    Screenshot(b.dlg.get(), "etalonnage-saisie-en");
    QVERIFY(b.link.session->WaitIdle(3000));
    const size_t mark = b.link.block->Received.size();
    QSignalSpy sent(b.dlg.get(), &TEtalonBatDlg::Calibrated);
    QTest::keyClick(Control<QLineEdit>(b.dlg.get(), "eTensionBat"), Qt::Key_Return);
    QVERIFY(sent.count() > 0 || sent.wait(3000));
    QCOMPARE(b.link.Since(mark).front(), std::string("O0007C"));
}

void EtalonBatDlgTest::zeroShowsErrorGroup()
{
    Bench b;
    b.link.block->TrueVoltage = 0;
    b.dlg->show();
    QVERIFY(b.Tick());
    QVERIFY(Control<QGroupBox>(b.dlg.get(), "gbErreur")->isVisible());
    QVERIFY(!Control<QChartView>(b.dlg.get(), "Graph")->isVisible());
    QCOMPARE(Control<QGroupBox>(b.dlg.get(), "gbErreur")->title(), QString::fromUtf8("Problème : Tension nulle !"));
    QVERIFY(b.AdjustmentReachable());
    Screenshot(b.dlg.get(), "etalonnage-erreur");
    b.link.block->TrueVoltage = 120;
    QVERIFY(b.Tick());
    QVERIFY(!Control<QGroupBox>(b.dlg.get(), "gbErreur")->isVisible());
    QVERIFY(Control<QChartView>(b.dlg.get(), "Graph")->isVisible());
    QCOMPARE(Control<QLineEdit>(b.dlg.get(), "eTensionBat")->text(), FormatTenths(120));
}

void EtalonBatDlgTest::calibrationToZero_data()
{
    // clang-format off
    QTest::addColumn<bool>("send");
    QTest::newRow("refused: nothing sent, still adjusting") << false;
    QTest::newRow("confirmed: 0 sent, and set right again") << true;
    // clang-format on
}

void EtalonBatDlgTest::calibrationToZero()
{
    // The arrows brought down to 0 and "Etalonner": the block would read 0 V from then on,
    // so the tool asks first. Sent anyway, the window and its next showings still offer the
    // arrows and "Etalonner" beside the error, and the block is set right from there.
    QFETCH(bool, send);
    Bench b;
    b.link.block->TrueVoltage = 3;
    b.dlg->show();
    QVERIFY(b.Tick());
    for (int i = 0; i < 5; ++i)
        QTest::mouseClick(b.Arrow("udBas"), Qt::LeftButton);
    QCOMPARE(Control<TUpDown>(b.dlg.get(), "udTension")->Position(), 0);
    QVERIFY(b.link.session->WaitIdle(3000));
    const size_t mark = b.link.block->Received.size();
    if (send)
        b.prompt.Answers.push_back(BoxAnswer::Yes);
    QSignalSpy sent(b.dlg.get(), &TEtalonBatDlg::Calibrated);
    QTest::mouseClick(Control<QPushButton>(b.dlg.get(), "pbEtalonner"), Qt::LeftButton);
    QCOMPARE(b.prompt.Boxes.size(), size_t(1));
    QCOMPARE(b.prompt.Boxes[0].Style, BoxStyle::Question);
    QVERIFY2(b.prompt.Boxes[0].Text.contains(QStringLiteral("0\u00A0V")), qPrintable(b.prompt.Boxes[0].Text));
    if (!send) {
        QVERIFY(b.dlg->Reglage());
        QCOMPARE(b.EditBackground(), QColor(255, 255, 0));
        QVERIFY(b.Tick());
        QCOMPARE(b.link.Since(mark), std::vector<std::string>());
        return;
    }
    QVERIFY(sent.count() > 0 || sent.wait(3000));
    QCOMPARE(b.link.Since(mark), std::vector<std::string>{"O00000"});
    QVERIFY(b.Tick());
    QCOMPARE(b.dlg->Tension(), 0);
    QVERIFY(Control<QGroupBox>(b.dlg.get(), "gbErreur")->isVisible());
    QVERIFY(b.AdjustmentReachable());

    // Closed and shown again on the block that now reads 0 V: the same.
    b.dlg->hide();
    b.dlg->show();
    QVERIFY(b.Tick());
    QVERIFY(Control<QGroupBox>(b.dlg.get(), "gbErreur")->isVisible());
    QVERIFY(b.AdjustmentReachable());
    // The arrows and "Etalonner" put it right.
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(b.Arrow("udHaut"), Qt::LeftButton);
    QSignalSpy again(b.dlg.get(), &TEtalonBatDlg::Calibrated);
    QTest::mouseClick(Control<QPushButton>(b.dlg.get(), "pbEtalonner"), Qt::LeftButton);
    QCOMPARE(b.prompt.Boxes.size(), size_t(1)); // not asked for 0.4 V
    QVERIFY(again.count() > 0 || again.wait(3000));
    QVERIFY(b.Tick());
    QCOMPARE(b.dlg->Tension(), 4);
    QVERIFY(!Control<QGroupBox>(b.dlg.get(), "gbErreur")->isVisible());
}

void EtalonBatDlgTest::openedOnZeroBlock()
{
    // A block that already reads 0 V when the window opens: the error shows beside the
    // adjustment, and the value can be set from 0.
    Bench b;
    b.link.block->TrueVoltage = 126;
    b.link.block->Calibration = -126;
    b.dlg->show();
    QVERIFY(b.Tick());
    QVERIFY(Control<QGroupBox>(b.dlg.get(), "gbErreur")->isVisible());
    QVERIFY(b.AdjustmentReachable());
    for (int i = 0; i < 126; ++i)
        QTest::mouseClick(b.Arrow("udHaut"), Qt::LeftButton);
    QCOMPARE(Control<QLineEdit>(b.dlg.get(), "eTensionBat")->text(), FormatTenths(126));
    QSignalSpy sent(b.dlg.get(), &TEtalonBatDlg::Calibrated);
    QTest::mouseClick(Control<QPushButton>(b.dlg.get(), "pbEtalonner"), Qt::LeftButton);
    QVERIFY(sent.count() > 0 || sent.wait(3000));
    QVERIFY(b.Tick());
    QCOMPARE(b.dlg->Tension(), 126);
    QVERIFY(Control<QChartView>(b.dlg.get(), "Graph")->isVisible());
    QVERIFY(b.prompt.Boxes.empty());
}

void EtalonBatDlgTest::silentBlockKeepsDialogResponsive()
{
    // A reading of a silent block waits on the link's thread (held here in its fourth
    // attempt) while the dialog goes on.
    Bench b;
    b.link.block->Silent = true;
    b.link.clock.Hold();
    b.dlg->show();
    b.dlg->Timer1Timer();
    QVERIFY(b.dlg->Reading());
    for (int attempt = 1; attempt < 4; ++attempt) {
        QVERIFY(b.link.clock.WaitHeld());
        b.link.clock.Step();
    }
    QVERIFY(b.link.clock.WaitHeld());
    // No tick starts another while the reading runs.
    b.dlg->Timer1Timer();
    b.dlg->Timer1Timer();
    QVERIFY(b.dlg->Reading());
    QCOMPARE(b.link.block->FramesReceived(), 4);
    // "&FERMER" closes at once, and the reading ends with the attempt under way.
    QTest::mouseClick(Control<QPushButton>(b.dlg.get(), "pbFermer"), Qt::LeftButton);
    QVERIFY(!b.dlg->isVisible());
    b.link.clock.Release();
    QVERIFY(b.link.session->WaitIdle(5000));
    QVERIFY(!b.dlg->Reading());
    QCOMPARE(b.link.block->Received, std::vector<std::string>(4, "A"));
    // What the cut reading did not read is no reading: nothing was plotted.
    QVERIFY(b.dlg->HistoTension().empty());
    QVERIFY(!Control<QGroupBox>(b.dlg.get(), "gbErreur")->isVisibleTo(b.dlg.get()));
}

ZIV_TEST(EtalonBatDlgTest)
#include "EtalonBatDlgTest.moc"
