#include "app/ConfigRSDlg.h"
#include "Fixture.h"
#include "app/LinkFactory.h"
#include "common/FakePorts.h"
#include "common/ModalScript.h"
#include "common/SilentPort.h"
#include "common/TestRegistry.h"
#include "link/Port.h"
#include "model/Dictionary.h"
#include "model/IniFile.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSerialPortInfo>

using namespace ziv;
using namespace ziv::test;

namespace {

QStringList Fields(const TConfigRSDlg& d)
{
    return {Control<QComboBox>(&d, "cbPort")->currentText(), Control<QComboBox>(&d, "cbVitesse")->currentText(),
            Control<QComboBox>(&d, "cbBitsDonnees")->currentText(), Control<QComboBox>(&d, "cbParite")->currentText(),
            Control<QComboBox>(&d, "cbBitsArret")->currentText()};
}

} // namespace

class ConfigRSDlgTest : public QObject {
    Q_OBJECT
private slots:
    void layout()
    {
        ScriptedPrompt prompt;
        Installation inst;
        TConfigRSDlg d(inst.SettingsPath(), &prompt);
        QCOMPARE(d.windowTitle(), QStringLiteral("Config RS232"));
        // The fields, what the port is, the search for the block and the buttons in 401 x 384,
        // the status line naming the file below them.
        QCOMPARE(d.size(), QSize(401, 384 + TConfigRSDlg::StatusBarHeight));
        QCOMPARE(Control<QLabel>(&d, "StatusBar")->geometry(), QRect(0, 384, 401, TConfigRSDlg::StatusBarHeight));
        QCOMPARE(Control<QPushButton>(&d, "pbAnnuler")->geometry(), QRect(8, 337, 188, 41));
        QCOMPARE(Control<QPushButton>(&d, "pbOk")->geometry(), QRect(204, 337, 188, 41));
        QVERIFY(Control<QLabel>(&d, "lPortInfo")->geometry().bottom() <
                Control<QPushButton>(&d, "pbChercherBloc")->y());
        QVERIFY(Control<QPushButton>(&d, "pbChercherBloc")->geometry().bottom() <
                Control<QListWidget>(&d, "lbBlocs")->y());
        QVERIFY(Control<QListWidget>(&d, "lbBlocs")->geometry().bottom() < Control<QPushButton>(&d, "pbOk")->y());
        QCOMPARE(Control<QComboBox>(&d, "cbPort")->x(), 88);
        // Wide enough for a device path and the caption.
        QVERIFY(Control<QComboBox>(&d, "cbPort")->fontMetrics().horizontalAdvance(QStringLiteral("/dev/ttyUSB10")) <
                Control<QComboBox>(&d, "cbPort")->width() - 24);
        QVERIFY(d.fontMetrics().horizontalAdvance(d.windowTitle()) < d.width() - 100);
        QVERIFY(Control<QComboBox>(&d, "cbPort")->y() < Control<QComboBox>(&d, "cbVitesse")->y());
        QVERIFY(Control<QComboBox>(&d, "cbParite")->y() < Control<QComboBox>(&d, "cbBitsArret")->y());
        QVERIFY(Control<QComboBox>(&d, "cbBitsArret")->geometry().bottom() < Control<QLabel>(&d, "lPortInfo")->y());
        QCOMPARE(Control<QComboBox>(&d, "cbVitesse")->count(), 17);
        QCOMPARE(Control<QComboBox>(&d, "cbParite")->itemText(0), QStringLiteral("Paire"));
    }

    // On Linux the ports offered are the machine's serial ports, then the virtual block:
    // no COM1 to COM4, which no Linux machine has. The list opens wide enough for the
    // longest name.
    void portsOfThisMachine()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows offers COM1 to COM4 first");
#else
        QStringList machine;
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
            machine << info.systemLocation();
        machine.sort();
        ScriptedPrompt prompt;
        Installation inst;
        TConfigRSDlg d(inst.SettingsPath(), &prompt);
        QStringList ports;
        for (int i = 0; i < Control<QComboBox>(&d, "cbPort")->count(); ++i) {
            ports << Control<QComboBox>(&d, "cbPort")->itemText(i);
            QVERIFY(Control<QComboBox>(&d, "cbPort")->view()->minimumWidth() >=
                    Control<QComboBox>(&d, "cbPort")
                        ->fontMetrics()
                        .horizontalAdvance(Control<QComboBox>(&d, "cbPort")->itemText(i)));
        }
        QCOMPARE(ports, machine + QStringList{VirtualBlockPortName()});
        // A port of the settings file that is not among them still stands in the field.
        QCOMPARE(Control<QComboBox>(&d, "cbPort")->currentText(), QStringLiteral("COM1"));
#endif
    }

    // In English the fields speak English; the file keeps its own values (a parity shown
    // "Even" is written "Paire"), and a value that is no choice is shown and kept as it is.
    void englishShowsAndFileKeeps_data()
    {
        // clang-format off
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("kept") << QByteArray("Paire") << "Even" << "" << QByteArray("Paire");
        QTest::newRow("chosen") << QByteArray("Paire") << "Even" << "None" << QByteArray("Aucune");
        QTest::newRow("not a choice") << QByteArray("paire") << "paire" << "" << QByteArray("paire");
        QTest::newRow("typed as in French") << QByteArray("Paire") << "Even" << "Impaire" << QByteArray("Impaire");
        // clang-format on
    }
    void englishShowsAndFileKeeps()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, shown);
        QFETCH(QString, chosen);
        QFETCH(QByteArray, written);
        auto dico = std::make_shared<TDico>();
        dico->LoadDico(QStringLiteral(ZIV_BIN_DIR "/Dico.ini"), 1);
        SetCurrentDico(dico);
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteSettings("[RS232]\r\nPARITE=" + stored + "\r\n");
        TConfigRSDlg d(inst.SettingsPath(), &prompt);
        SetCurrentDico(nullptr);
        QCOMPARE(d.windowTitle(), QStringLiteral("Serial settings"));
        QCOMPARE(Child<QLabel>(&d, "lParite")->text(), QStringLiteral("Parity:"));
        QCOMPARE(Control<QPushButton>(&d, "pbAnnuler")->text(), QStringLiteral("Cancel"));
        QCOMPARE(Control<QComboBox>(&d, "cbParite")->itemText(2), QStringLiteral("None"));
        QCOMPARE(Control<QComboBox>(&d, "cbParite")->currentText(), shown);
        if (!chosen.isEmpty())
            Control<QComboBox>(&d, "cbParite")->setEditText(chosen);
        d.show();
        QTest::mouseClick(Control<QPushButton>(&d, "pbOk"), Qt::LeftButton);
        QCOMPARE(QByteArray::fromStdString(TIniFile(inst.SettingsPath()).ReadString("RS232", "PARITE", "")), written);
    }

    // The status line names the settings file in use: shortened in the middle to fit, whole
    // in the tooltip.
    void statusNamesTheFile()
    {
        ScriptedPrompt prompt;
        Installation inst;
        const QString path = inst.dir.filePath(
            QStringLiteral("un/dossier/aux/noms/assez/longs/pour/ne/pas/tenir/dans/la/ligne/ParamZIV8O5.INI"));
        TConfigRSDlg d(path, &prompt);
        d.show();
        const QString shown = Control<QLabel>(&d, "StatusBar")->text();
        QVERIFY2(shown.endsWith(QStringLiteral("ParamZIV8O5.INI")), qPrintable(shown));
        QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown)); // "…"
        QVERIFY(Control<QLabel>(&d, "StatusBar")->fontMetrics().horizontalAdvance(shown) <=
                Control<QLabel>(&d, "StatusBar")->width());
        QVERIFY(Control<QLabel>(&d, "StatusBar")->toolTip().endsWith(QDir::toNativeSeparators(path)));
    }

    void noFileCancelWritesNothing()
    {
        ScriptedPrompt prompt;
        Installation inst;
        TConfigRSDlg d(inst.SettingsPath(), &prompt);
        QCOMPARE(Fields(d), QStringList({"COM1", "9600", "7", "Paire", "1"}));
        d.show();
        QTest::mouseClick(Control<QPushButton>(&d, "pbAnnuler"), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(!QFile::exists(inst.SettingsPath()));
        // Escape is Cancel too.
        TConfigRSDlg again(inst.SettingsPath(), &prompt);
        again.show();
        QTest::keyClick(&again, Qt::Key_Escape);
        QCOMPARE(again.result(), int(QDialog::Rejected));
        QVERIFY(!QFile::exists(inst.SettingsPath()));
    }

    void noFileOkCreatesTheSection()
    {
        ScriptedPrompt prompt;
        Installation inst;
        TConfigRSDlg d(inst.SettingsPath(), &prompt);
        d.show();
        QTest::mouseClick(Control<QPushButton>(&d, "pbOk"), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(
            ReadFile(inst.SettingsPath()),
            QByteArray("[RS232]\r\nPORT=COM1\r\nVITESSE=9600\r\nBITSDONNEES=7\r\nPARITE=Paire\r\nBITSARRET=1\r\n"));
        // The link reads the parity just saved.
        QCOMPARE(ReadLineSettings(TIniFile(inst.SettingsPath())).Parity, std::string("Paire"));
    }

    // OK rewrites the five keys in place and keeps every other byte; values not among the
    // choices are shown and written back as they are; a typed speed is saved as typed.
    void okKeepsTheRestOfTheFile()
    {
        ScriptedPrompt prompt;
        Installation inst;
        const QByteArray before = "; r\xE9glages\r\n[LANGUE]\r\nPAYS=0\r\n\r\n[rs232]\r\nport = COM9\r\n"
                                  "Vitesse=9600\r\n; commentaire\r\nPARITE=Impaire\r\n\r\n[ADRESSAGE]\r\n"
                                  "pow1=00\r\nBpow1=80\r\n";
        inst.WriteSettings(before);
        TConfigRSDlg d(inst.SettingsPath(), &prompt);
        QCOMPARE(Fields(d), QStringList({"COM9", "9600", "7", "Impaire", "1"}));
        d.show();
        Control<QComboBox>(&d, "cbVitesse")->lineEdit()->selectAll();
        QTest::keyClicks(Control<QComboBox>(&d, "cbVitesse")->lineEdit(), QStringLiteral("31250"));
        QTest::keyClick(Control<QComboBox>(&d, "cbVitesse")->lineEdit(), Qt::Key_Return); // Enter presses OK
        QCOMPARE(d.result(), int(QDialog::Accepted));
        const QByteArray after = "; r\xE9glages\r\n[LANGUE]\r\nPAYS=0\r\n\r\n[rs232]\r\nport=COM9\r\n"
                                 "Vitesse=31250\r\n; commentaire\r\nPARITE=Impaire\r\nBITSDONNEES=7\r\n"
                                 "BITSARRET=1\r\n\r\n[ADRESSAGE]\r\npow1=00\r\nBpow1=80\r\n";
        QCOMPARE(ReadFile(inst.SettingsPath()), after);
        QVERIFY(prompt.Boxes.empty());
    }

    // A text typed over a field is saved as typed, even when it begins one of the choices,
    // and Enter right after it presses OK.
    void typedTextSavedAsTyped_data()
    {
        // clang-format off
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::newRow("speed prefix of 1200") << "cbVitesse" << "VITESSE" << "12";
        QTest::newRow("parity prefix, other case") << "cbParite" << "PARITE" << "aucu";
        QTest::newRow("port prefix of COM1") << "cbPort" << "PORT" << "COM";
        QTest::newRow("stop bits prefix of 1.5") << "cbBitsArret" << "BITSARRET" << "1.";
        // clang-format on
    }
    void typedTextSavedAsTyped()
    {
        QFETCH(QString, field);
        QFETCH(QString, key);
        QFETCH(QString, typed);
        ScriptedPrompt prompt;
        Installation inst;
        TConfigRSDlg d(inst.SettingsPath(), &prompt);
        d.show();
        QApplication::setActiveWindow(&d);
        QLineEdit* edit = d.findChild<QComboBox*>(field)->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), typed);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(QString::fromStdString(TIniFile(inst.SettingsPath()).ReadString("RS232", key.toStdString(), "")),
                 typed);
    }

    // A speed is a whole number of bauds: any other text (a path pasted in the wrong field,
    // a sign, a decimal mark) is refused with a word that quotes it, nothing is written and
    // the dialog stays open on the field.
    void speedThatIsNoNumberRefused_data()
    {
        // clang-format off
        QTest::addColumn<QString>("typed");
        QTest::newRow("a path")          << "/dev/ttyUSB0";
        QTest::newRow("letters")         << "rapide";
        QTest::newRow("a sign")          << "-9600";
        QTest::newRow("a decimal mark")  << "9600,5";
        QTest::newRow("a blank inside")  << "96 00";
        QTest::newRow("zero")            << "0";
        QTest::newRow("beyond any line") << "99999999999";
        QTest::newRow("empty")           << "";
        // clang-format on
    }
    void speedThatIsNoNumberRefused()
    {
        QFETCH(QString, typed);
        ScriptedPrompt prompt;
        Installation inst;
        const QByteArray before = "[RS232]\r\nPORT=COM3\r\nVITESSE=9600\r\n";
        inst.WriteSettings(before);
        TConfigRSDlg d(inst.SettingsPath(), &prompt);
        d.show();
        Control<QComboBox>(&d, "cbVitesse")->setEditText(typed);
        QTest::mouseClick(Control<QPushButton>(&d, "pbOk"), Qt::LeftButton);
        QCOMPARE(prompt.Boxes.size(), size_t(1));
        QCOMPARE(prompt.Boxes[0].Style, BoxStyle::Warning);
        QVERIFY2(prompt.Boxes[0].Text.contains(QStringLiteral("« %1 »").arg(typed)), qPrintable(prompt.Boxes[0].Text));
        QVERIFY(d.isVisible());
        QVERIFY(d.result() != int(QDialog::Accepted));
        QCOMPARE(ReadFile(inst.SettingsPath()), before);
        // Mended, it is saved.
        Control<QComboBox>(&d, "cbVitesse")->setEditText(QStringLiteral("19200"));
        QTest::mouseClick(Control<QPushButton>(&d, "pbOk"), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(TIniFile(inst.SettingsPath()).ReadString("RS232", "VITESSE", ""), std::string("19200"));
        QCOMPARE(prompt.Boxes.size(), size_t(1));
    }

    // A settings file that cannot be written: the error names the file, the keys after
    // the failure are not tried, and the dialog still ends with OK.
    void unwritableFileIsReported()
    {
        ScriptedPrompt prompt;
        Installation inst;
        QVERIFY(QDir().mkpath(inst.SettingsPath())); // a folder where the file should be
        TConfigRSDlg d(inst.SettingsPath(), &prompt);
        QCOMPARE(Fields(d), QStringList({"COM1", "9600", "7", "Paire", "1"}));
        d.show();
        QTest::mouseClick(Control<QPushButton>(&d, "pbOk"), Qt::LeftButton);
        QCOMPARE(prompt.Boxes.size(), size_t(1));
        QVERIFY(prompt.Boxes[0].Text.contains(inst.SettingsPath()));
        QCOMPARE(prompt.Boxes[0].Style, BoxStyle::Error);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(QFileInfo(inst.SettingsPath()).isDir());
    }

    // Closed while it looks for the block, the dialog ends the search: the port is let go at
    // its next exchange, long before the search's own time.
    void closingEndsTheSearch()
    {
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteSettings("[RS232]\r\nPORT=/dev/ziv-silent\r\n");
        TFakePortEnumerator ports; // no adapter: the port of the field alone
        auto seen = std::make_shared<TPortsSeen>();
        TConfigRSOptions options;
        options.Enumerator = &ports;
        options.Probe.ReplyMs = 60000; // two minutes without the cancel
        options.Probe.Open = [seen](const TLineSettings& line, QString* error) {
            return OpenSilentPort(seen, line, error);
        };
        TConfigRSDlg d(inst.SettingsPath(), &prompt, nullptr, options);
        d.show();
        QTest::mouseClick(Control<QPushButton>(&d, "pbChercherBloc"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return seen->Writes == 1; }, 10000));
        QTest::mouseClick(Control<QPushButton>(&d, "pbAnnuler"), Qt::LeftButton);
        QVERIFY(!d.isVisible());
        QVERIFY(QTest::qWaitFor([&] { return seen->Open == 0; }, 10000));
        QCOMPARE(seen->Writes.load(), 1); // nothing sent after the close
    }
};

ZIV_TEST(ConfigRSDlgTest)
#include "ConfigRSDlgTest.moc"
