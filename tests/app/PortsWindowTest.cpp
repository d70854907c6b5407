// The port in the windows: the serial settings dialog's list and its "Chercher le bloc"
// over pseudo-terminals, the main window following its adapter unplugged and plugged back
// (a job under way ends as a lost port), and the line's health light and window.
#include "Fixture.h"
#include "app/ConfigRSDlg.h"
#include "app/LineHealthDlg.h"
#include "app/PrincipaleDlg.h"
#include "common/FakePorts.h"
#include "common/Programs.h"
#include "common/PtySupport.h"
#include "common/TestRegistry.h"
#include "link/Jobs.h"
#include "link/LinkSession.h"
#include "link/PortWatch.h"
#include "link/RS232.h"
#include "model/ConfigSysteme.h"
#include "model/IniFile.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest/QtTest>
#include <atomic>

using namespace ziv;
using namespace ziv::test;

namespace {

// The shipped settings file on port, 8 data bits without parity (a pseudo-terminal's).
QByteArray SettingsOn(const QString& port)
{
    QByteArray s = ReadFile(QStringLiteral(ZIV_BIN_DIR "/ParamZIV8O5.INI"));
    s.replace("PORT=BLOC-VIRTUEL", "PORT=" + port.toLocal8Bit());
    s.replace("BITSDONNEES=7", "BITSDONNEES=8");
    s.replace("PARITE=Paire", "PARITE=Aucune");
    return s;
}

// A pseudo-terminal shown in the list as a USB adapter.
TPortInfo AdapterOn(const QString& path, const std::string& stable, const std::string& connector)
{
    return UsbAdapter(ToCp1252(path), stable, connector);
}

} // namespace

class PortsWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Each port says what it is; two adapters of one name are told apart by their socket;
    // the virtual block comes last.
    void portListSaysWhatEachPortIs()
    {
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteSettings("[RS232]\r\nPORT=/dev/ttyUSB1\r\n");
        TFakePortEnumerator ports;
        ports.Plug(UsbAdapter("/dev/ttyUSB0", "usb-FTDI_FT232R_USB_UART-if00-port0", "pci-0:1"));
        ports.Plug(UsbAdapter("/dev/ttyUSB1", "usb-FTDI_FT232R_USB_UART-if00-port0", "pci-0:2"));
        TPortInfo builtIn;
        builtIn.Name = "/dev/ttyS0";
        ports.Plug(builtIn);
        TConfigRSOptions options;
        options.Enumerator = &ports;
        TConfigRSDlg d(inst.SettingsPath(), &prompt, nullptr, options);
        QStringList items;
        for (int i = 0; i < Control<QComboBox>(&d, "cbPort")->count(); ++i)
            items << Control<QComboBox>(&d, "cbPort")->itemText(i);
        QCOMPARE(items, (QStringList{"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyUSB1", "BLOC-VIRTUEL"}));
        const QString tip = Control<QComboBox>(&d, "cbPort")->itemData(1, Qt::ToolTipRole).toString();
        QVERIFY2(tip.contains(QStringLiteral("FT232R USB UART (FTDI), USB 0403:6001")), qPrintable(tip));
        QVERIFY(tip.contains(QStringLiteral("Connecteur : pci-0:1")));
        // The port of the file, with its warning: the two cannot be told apart by name.
        const QString info = Control<QLabel>(&d, "lPortInfo")->text();
        QVERIFY2(info.contains(QStringLiteral("/dev/ttyUSB0 porte le même nom stable")), qPrintable(info));
        QVERIFY(info.contains(QStringLiteral("celui du connecteur pci-0:2")));
        Control<QComboBox>(&d, "cbPort")->setEditText(QStringLiteral("BLOC-VIRTUEL"));
        QVERIFY(Control<QLabel>(&d, "lPortInfo")->text().contains(QStringLiteral("bloc virtuel")));
    }

    // "Chercher le bloc": the adapters are probed at once; only the block is offered,
    // the others say what they did, and choosing the block fills the port.
    void chercherLeBloc()
    {
        ScriptedPrompt prompt;
        Installation inst;
        TBlockProcess block({"--serial", "00054321"});
        TBlockProcess silent({"--silent"});
        TLoopbackPty echo(TLoopbackPty::Echo);
        QVERIFY(!block.Path().isEmpty() && !silent.Path().isEmpty() && !echo.Path().isEmpty());
        inst.WriteSettings(SettingsOn(silent.Path()));
        TFakePortEnumerator ports;
        ports.Plug(AdapterOn(block.Path(), "usb-A", "pci-1"));
        ports.Plug(AdapterOn(echo.Path(), "usb-B", "pci-2"));
        TPortInfo builtIn;
        builtIn.Name = "/dev/ttyS0"; // not an adapter: not probed
        ports.Plug(builtIn);
        TConfigRSOptions options;
        options.Enumerator = &ports;
        bool released = false;
        options.ReleaseLink = [&released] { released = true; };
        TConfigRSDlg d(inst.SettingsPath(), &prompt, nullptr, options);
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(Control<QPushButton>(&d, "pbChercherBloc"), Qt::LeftButton);
        QVERIFY(released);
        QVERIFY(d.Probing());
        QVERIFY(!Control<QPushButton>(&d, "pbChercherBloc")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!d.Probing(), 5000);
        qInfo("probe in the dialog: %lld ms", clock.elapsed());
        QCOMPARE(d.ProbeResults().size(), size_t(3)); // two adapters and the configured port
        QCOMPARE(Control<QListWidget>(&d, "lbBlocs")->count(), 4); // and how long it took
        QVERIFY(
            Control<QListWidget>(&d, "lbBlocs")->item(3)->text().startsWith(QStringLiteral("3 port(s) sondé(s) en ")));
        QListWidgetItem* first = Control<QListWidget>(&d, "lbBlocs")->item(0);
        QVERIFY2(first->text().contains(QStringLiteral("bloc n° 00054321")), qPrintable(first->text()));
        QVERIFY(first->text().startsWith(block.Path()));
        QStringList others;
        for (int i = 1; i < 3; ++i) {
            others << Control<QListWidget>(&d, "lbBlocs")->item(i)->text();
            QVERIFY(!(Control<QListWidget>(&d, "lbBlocs")->item(i)->flags() & Qt::ItemIsSelectable));
        }
        QVERIFY2(others.join('\n').contains(silent.Path() + QStringLiteral(" : ne répond pas")),
                 qPrintable(others.join('\n')));
        QVERIFY(others.join('\n').contains(echo.Path() + QStringLiteral(" : renvoie ce qu'il reçoit")));
        // A port that is no block cannot be chosen; the block can.
        d.lbBlocsClick(Control<QListWidget>(&d, "lbBlocs")->item(1));
        QCOMPARE(Control<QComboBox>(&d, "cbPort")->currentText(), silent.Path());
        QTest::mouseClick(Control<QListWidget>(&d, "lbBlocs")->viewport(), Qt::LeftButton, {},
                          Control<QListWidget>(&d, "lbBlocs")->visualItemRect(first).center());
        QCOMPARE(Control<QComboBox>(&d, "cbPort")->currentText(), block.Path());
        QTest::mouseClick(Control<QPushButton>(&d, "pbOk"), Qt::LeftButton);
        QCOMPARE(TIniFile(inst.SettingsPath()).ReadString("RS232", "PORT", ""), ToCp1252(block.Path()));
    }

    // "Chercher le bloc" probes the port typed in the field, not the one the file holds: the
    // user looks for the block where he is about to put it.
    void chercherLeBlocOnTheTypedPort()
    {
        ScriptedPrompt prompt;
        Installation inst;
        TBlockProcess block({"--serial", "00054322"});
        TBlockProcess silent({"--silent"});
        QVERIFY(!block.Path().isEmpty() && !silent.Path().isEmpty());
        inst.WriteSettings(SettingsOn(silent.Path()));
        TFakePortEnumerator ports; // no adapter: only the port of the field is probed
        TConfigRSOptions options;
        options.Enumerator = &ports;
        TConfigRSDlg d(inst.SettingsPath(), &prompt, nullptr, options);
        Control<QComboBox>(&d, "cbPort")->setEditText(block.Path());
        QTest::mouseClick(Control<QPushButton>(&d, "pbChercherBloc"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!d.Probing(), 5000);
        QCOMPARE(d.ProbeResults().size(), size_t(1));
        QCOMPARE(d.ProbeResults()[0].Port, ToCp1252(block.Path()));
        QCOMPARE(int(d.ProbeResults()[0].Verdict), int(TProbeVerdict::Block));
        QCOMPARE(d.ProbeResults()[0].Serial, std::string("00054322"));
        // Nothing was saved by the probe.
        QCOMPARE(TIniFile(inst.SettingsPath()).ReadString("RS232", "PORT", ""), ToCp1252(silent.Path()));
    }

    // The link's adapter unplugged during a flash: the status bar says the port is lost and the block holds an
    // incomplete program, the link buttons go, and the job has ended; the adapter plugged back (under another name),
    // the link opens again with fresh figures and the buttons return.
    void adapterUnpluggedAndBack()
    {
        ScriptedPrompt prompt;
        Installation inst;
        TBlockProcess block({"--baud", "1200", "--busy-ms", "0"});
        QVERIFY(!block.Path().isEmpty());
        inst.WriteSettings(SettingsOn(block.Path()));
        TFakePortEnumerator ports;
        ports.Plug(AdapterOn(block.Path(), "usb-A", "pci-1"));
        TToolOptions options = inst.Options(&prompt);
        options.Enumerator = &ports;
        options.PortWatchMs = 0;
        TPrincipaleDlg w(options);
        QVERIFY(w.Host().Link() && w.Host().Link()->Valid());
        QVERIFY(w.Host().PortWatch()); // watching, the link's adapter in its list
        QVERIFY(!Control<QPushButton>(&w, "pbTester")->isHidden());

        TTransferOptions transfer;
        transfer.LogPath = inst.dir.filePath("EnvoiKRV.txt");
        transfer.ResetPauseMs = transfer.WritePauseMs = 0;
        // The block has been reset and takes the records: its program is now incomplete.
        std::atomic<bool> writing{false};
        transfer.OnProgress = [&](const TDownloadReport& sofar) {
            if (sofar.Started && sofar.RecordsAcked > 0)
                writing = true;
        };
        TJobStatus result;
        bool ended = false;
        QVERIFY(w.Host().Link()->Start(
            QStringLiteral("Flasher le bloc"),
            jobs::DownloadProgramme(TwoEquations(), w.Host().Context().Config->Adressage, transfer), nullptr,
            [&](const TJobStatus& r, const jobs::TDownloadResult&) {
                result = r;
                ended = true;
            }));
        QTRY_VERIFY_WITH_TIMEOUT(writing, 20000);
        // The adapter is pulled out: its terminal goes, and the list no longer holds it.
        block.Kill();
        ports.Unplug(ToCp1252(block.Path()));
        w.Host().PortWatch()->Poll();
        const QString said = Control<QStatusBar>(&w, "StatusBar")->currentMessage();
        QVERIFY2(said.startsWith(QStringLiteral("Port perdu")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("programme incomplet")), qPrintable(said));
        QVERIFY(Control<QPushButton>(&w, "pbTester")->isHidden());
        QVERIFY(Control<QPushButton>(&w, "pbFlasher")->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(ended && !w.Host().Link(), 20000);
        QVERIFY(result.PortLost);
        QVERIFY(!result.Ok);
        QVERIFY(Control<QStatusBar>(&w, "StatusBar")->currentMessage().startsWith(QStringLiteral("Port perdu")));
        QVERIFY(Control<QLabel>(&w, "SanteLigne")->toolTip().contains(QStringLiteral("Pas de liaison")));

        // Plugged back: the same adapter (stable name), another terminal.
        TBlockProcess again({"--busy-ms", "0"});
        ports.Plug(AdapterOn(again.Path(), "usb-A", "pci-9"));
        w.Host().PortWatch()->Poll();
        QVERIFY(w.Host().Link() && w.Host().Link()->Valid());
        QCOMPARE(w.Host().Link()->Port(), ToCp1252(again.Path()));
        QVERIFY(!Control<QPushButton>(&w, "pbTester")->isHidden());
        QVERIFY(Control<QStatusBar>(&w, "StatusBar")->currentMessage().contains(QStringLiteral("rebranché")));
        QCOMPARE(w.Host().Link()->Health().Exchanges, 0); // a new link, new figures
        QVERIFY(prompt.Boxes.empty());

        // The light and the window follow the new link.
        const TJobRun<TNoResult> read =
            w.Host().Link()->Run("tension", TJobOf<TNoResult>([](TRS232& link, ILinkHost&, TJobStatus& r, TNoResult&) {
                                     r.Ok = link.Identify() && !link.ReadTensionBat().empty();
                                 }));
        QVERIFY(read.Status.Ok);
        QTRY_VERIFY2(Control<QLabel>(&w, "SanteLigne")->toolTip().contains(QStringLiteral("Échanges : 2")),
                     qPrintable(Control<QLabel>(&w, "SanteLigne")->toolTip()));
        QVERIFY(Control<QLabel>(&w, "SanteLigne")->styleSheet().contains(QColor(0, 170, 0).name()));
        TLineHealthDlg* window = OpenLineHealth(&w);
        window->Refresh();
        QVERIFY(Control<QLabel>(window, "lFigures")->text().contains(QStringLiteral("Répondus du premier coup : 2")));
        QCOMPARE(Control<QLabel>(window, "lLevel")->text(), QStringLiteral("Ligne bonne"));
    }

    // Another adapter plugged in its place is not taken for it.
    void anotherAdapterIsNotTheLinks()
    {
        ScriptedPrompt prompt;
        Installation inst;
        TBlockProcess block({"--busy-ms", "0"});
        inst.WriteSettings(SettingsOn(block.Path()));
        TFakePortEnumerator ports;
        ports.Plug(AdapterOn(block.Path(), "usb-A", "pci-1"));
        TToolOptions options = inst.Options(&prompt);
        options.Enumerator = &ports;
        options.PortWatchMs = 0;
        TPrincipaleDlg w(options);
        QVERIFY(w.Host().Link());
        QVERIFY(w.Host().PortWatch()); // watching, the link's adapter in its list
        ports.Unplug(ToCp1252(block.Path()));
        w.Host().PortWatch()->Poll();
        QTRY_VERIFY(!w.Host().Link());
        TBlockProcess other({"--busy-ms", "0"});
        ports.Plug(AdapterOn(other.Path(), "usb-B", "pci-2"));
        w.Host().PortWatch()->Poll();
        QVERIFY(!w.Host().Link());
        QVERIFY(Control<QPushButton>(&w, "pbTester")->isHidden());
    }
};

ZIV_TEST(PortsWindowTest)
#include "PortsWindowTest.moc"
