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
        for (int i = 0; i < d.cbPort()->count(); ++i)
            items << d.cbPort()->itemText(i);
        QCOMPARE(items, (QStringList{"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyUSB1", "BLOC-VIRTUEL"}));
        const QString tip = d.cbPort()->itemData(1, Qt::ToolTipRole).toString();
        QVERIFY2(tip.contains(QStringLiteral("FT232R USB UART (FTDI), USB 0403:6001")), qPrintable(tip));
        QVERIFY(tip.contains(QStringLiteral("Connecteur : pci-0:1")));
        // The port of the file, with its warning: the two cannot be told apart by name.
        const QString info = d.lPortInfo()->text();
        QVERIFY2(info.contains(QStringLiteral("/dev/ttyUSB0 porte le même nom stable")), qPrintable(info));
        QVERIFY(info.contains(QStringLiteral("celui du connecteur pci-0:2")));
        d.cbPort()->setEditText(QStringLiteral("BLOC-VIRTUEL"));
        QVERIFY(d.lPortInfo()->text().contains(QStringLiteral("bloc virtuel")));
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
        QTest::mouseClick(d.pbChercherBloc(), Qt::LeftButton);
        QVERIFY(released);
        QVERIFY(d.Probing());
        QVERIFY(!d.pbChercherBloc()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!d.Probing(), 5000);
        qInfo("probe in the dialog: %lld ms", clock.elapsed());
        QCOMPARE(d.ProbeResults().size(), size_t(3)); // two adapters and the configured port
        QCOMPARE(d.lbBlocs()->count(), 4); // and how long it took
        QVERIFY(d.lbBlocs()->item(3)->text().startsWith(QStringLiteral("3 port(s) sondé(s) en ")));
        QListWidgetItem* first = d.lbBlocs()->item(0);
        QVERIFY2(first->text().contains(QStringLiteral("bloc n° 00054321")), qPrintable(first->text()));
        QVERIFY(first->text().startsWith(block.Path()));
        QStringList others;
        for (int i = 1; i < 3; ++i) {
            others << d.lbBlocs()->item(i)->text();
            QVERIFY(!(d.lbBlocs()->item(i)->flags() & Qt::ItemIsSelectable));
        }
        QVERIFY2(others.join('\n').contains(silent.Path() + QStringLiteral(" : ne répond pas")),
                 qPrintable(others.join('\n')));
        QVERIFY(others.join('\n').contains(echo.Path() + QStringLiteral(" : renvoie ce qu'il reçoit")));
        // A port that is no block cannot be chosen; the block can.
        d.lbBlocsClick(d.lbBlocs()->item(1));
        QCOMPARE(d.cbPort()->currentText(), silent.Path());
        QTest::mouseClick(d.lbBlocs()->viewport(), Qt::LeftButton, {}, d.lbBlocs()->visualItemRect(first).center());
        QCOMPARE(d.cbPort()->currentText(), block.Path());
        QTest::mouseClick(d.pbOk(), Qt::LeftButton);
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
        d.cbPort()->setEditText(block.Path());
        QTest::mouseClick(d.pbChercherBloc(), Qt::LeftButton);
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
        TPrincipaleOptions options = inst.Options(&prompt);
        options.Enumerator = &ports;
        options.PortWatchMs = 0;
        TPrincipaleDlg w(options);
        QVERIFY(w.Link() && w.Link()->Valid());
        QVERIFY(w.PortWatch()); // watching, the link's adapter in its list
        QVERIFY(!w.pbTester()->isHidden());

        TTransferOptions transfer;
        transfer.LogPath = inst.dir.filePath("EnvoiKRV.txt");
        transfer.ResetPauseMs = transfer.WritePauseMs = 0;
        TJobResult result;
        bool ended = false;
        QVERIFY(w.Link()->Start(QStringLiteral("Flasher le bloc"),
                                jobs::DownloadProgramme(TwoEquations(), w.Context().Config->Adressage, transfer),
                                nullptr, [&](const TJobResult& r) {
                                    result = r;
                                    ended = true;
                                }));
        QTRY_VERIFY_WITH_TIMEOUT(w.StatusBar()->currentMessage().startsWith(QStringLiteral("Ecriture")), 20000);
        // The adapter is pulled out: its terminal goes, and the list no longer holds it.
        block.Kill();
        ports.Unplug(ToCp1252(block.Path()));
        w.PortWatch()->Poll();
        const QString said = w.StatusBar()->currentMessage();
        QVERIFY2(said.startsWith(QStringLiteral("Port perdu")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("programme incomplet")), qPrintable(said));
        QVERIFY(w.pbTester()->isHidden());
        QVERIFY(w.pbFlasher()->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(ended && !w.Link(), 20000);
        QVERIFY(result.PortLost);
        QVERIFY(!result.Ok);
        QVERIFY(w.StatusBar()->currentMessage().startsWith(QStringLiteral("Port perdu")));
        QVERIFY(w.HealthLight()->toolTip().contains(QStringLiteral("Pas de liaison")));

        // Plugged back: the same adapter (stable name), another terminal.
        TBlockProcess again({"--busy-ms", "0"});
        ports.Plug(AdapterOn(again.Path(), "usb-A", "pci-9"));
        w.PortWatch()->Poll();
        QVERIFY(w.Link() && w.Link()->Valid());
        QCOMPARE(w.Link()->Port(), ToCp1252(again.Path()));
        QVERIFY(!w.pbTester()->isHidden());
        QVERIFY(w.StatusBar()->currentMessage().contains(QStringLiteral("rebranché")));
        QCOMPARE(w.Link()->Health().Exchanges, 0); // a new link, new figures
        QVERIFY(prompt.Boxes.empty());

        // The light and the window follow the new link.
        const TJobResult read = w.Link()->Run("tension", [](TRS232& link, ILinkHost&, TJobResult& r) {
            r.Ok = link.Identify() && !link.ReadTensionBat().empty();
        });
        QVERIFY(read.Ok);
        w.UpdateHealthLight();
        QVERIFY2(w.HealthLight()->toolTip().contains(QStringLiteral("Échanges : 2")),
                 qPrintable(w.HealthLight()->toolTip()));
        QVERIFY(w.HealthLight()->styleSheet().contains(QColor(0, 170, 0).name()));
        TLineHealthDlg* window = w.ShowLineHealth();
        window->Refresh();
        QVERIFY(window->lFigures()->text().contains(QStringLiteral("Répondus du premier coup : 2")));
        QCOMPARE(window->lLevel()->text(), QStringLiteral("Ligne bonne"));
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
        TPrincipaleOptions options = inst.Options(&prompt);
        options.Enumerator = &ports;
        options.PortWatchMs = 0;
        TPrincipaleDlg w(options);
        QVERIFY(w.Link());
        QVERIFY(w.PortWatch()); // watching, the link's adapter in its list
        ports.Unplug(ToCp1252(block.Path()));
        w.PortWatch()->Poll();
        QTRY_VERIFY(!w.Link());
        TBlockProcess other({"--busy-ms", "0"});
        ports.Plug(AdapterOn(other.Path(), "usb-B", "pci-2"));
        w.PortWatch()->Poll();
        QVERIFY(!w.Link());
        QVERIFY(w.pbTester()->isHidden());
    }
};

ZIV_TEST(PortsWindowTest)
#include "PortsWindowTest.moc"
