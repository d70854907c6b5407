// What Qt writes itself follows the tool's language: the list of its file dialog (the kind
// of each entry, its size and date), the numbers and dates that the windows format with the
// default locale; and they go back to what they were with the window.
#include "Fixture.h"
#include "app/ConfigRSDlg.h"
#include "app/Dico.h"
#include "app/LinkFactory.h"
#include "app/WidgetPrompt.h"
#include "common/TestRegistry.h"
#include "model/IniFile.h"
#include "tester/Tenths.h"

#include <QAbstractProxyModel>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPushButton>

using namespace ziv;
using namespace ziv::test;

class QtTextsInLanguageTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the language number written to PAYS and the texts Qt should then show; the
    // date is the same in both rows, so the kind, size and header texts and the decimal separator
    // tell the languages apart.
    void fileListAndNumbers_data()
    {
        // clang-format off
        QTest::addColumn<int>("langue");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("nameHeader");
        QTest::addColumn<QString>("volts");
        QTest::newRow("French")  << 0 << "Dossier" << "Fichier KRV" << "05/03/2026 14:07" << "1,50 Kio" << "Nom"  << "12,6";
        QTest::newRow("English") << 1 << "Folder"  << "KRV File"    << "05/03/2026 14:07" << "1.50 KiB" << "Name" << "12.6";
        // clang-format on
    }
    void fileListAndNumbers()
    {
        QFETCH(int, langue);
        QFETCH(QString, folder);
        QFETCH(QString, program);
        QFETCH(QString, date);
        QFETCH(QString, size);
        QFETCH(QString, nameHeader);
        QFETCH(QString, volts);
        // The default locale is taken before any window exists, so the last check can see that the
        // window put it back when it was destroyed.
        const QLocale before;
        QTemporaryDir files;
        QVERIFY(QDir(files.path()).mkdir(QStringLiteral("programmes")));
        const QString krv = files.filePath(QStringLiteral("p.KRV"));
        // 1536 bytes is 1.5 times 1024, which the size column writes with two decimals as 1,50 Kio
        // or 1.50 KiB.
        WriteFile(krv, QByteArray(1536, ' '));
        {
            QFile f(krv);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Fixing the modification time makes the date column predictable; the block closes the
            // file before the dialog lists it.
            QVERIFY(f.setFileTime(QDateTime(QDate(2026, 3, 5), QTime(14, 7)), QFileDevice::FileModificationTime));
        }
        {
            // Everything built in this block, the window included, is destroyed at its closing
            // brace, before the locale is compared with the one taken above.
            ScriptedPrompt prompt;
            Installation inst;
            inst.WriteDico(ReadFile(QStringLiteral(ZIV_BIN_DIR "/Dico.ini")));
            // PAYS takes the row's language number, and the port is set to the virtual block name.
            inst.WriteSettings("[LANGUE]\r\nPAYS=" + QByteArray::number(langue) +
                               "\r\n[RS232]\r\nPORT=" + VirtualBlockPortName().toLatin1() + "\r\n");
            // The window is built after the settings are written, and the default locale checked
            // below holds only while it lives.
            TPrincipaleDlg w(inst.Options(&prompt));

            QFileDialog dialog(nullptr, QStringLiteral("p"), files.path());
            // Only the non-native dialog has a proxy model over a QFileSystemModel that the test
            // can read.
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            ListFilesInToolLanguage(dialog);
            QAbstractProxyModel* list = dialog.proxyModel();
            QVERIFY(list);
            auto* system = qobject_cast<QFileSystemModel*>(list->sourceModel());
            QVERIFY(system);
            const QModelIndex root = system->index(files.path());
            // QFileSystemModel fills in its rows asynchronously, so the test waits up to five
            // seconds for both entries, the folder and p.KRV.
            QVERIFY(QTest::qWaitFor([&] { return system->rowCount(root) == 2; }, 5000));
            // Reads a cell through the proxy, as the dialog shows it; columns 1, 2 and 3 are size,
            // kind and date.
            const auto shown = [&](const QString& path, int column) {
                return list->mapFromSource(system->index(path, column)).data().toString();
            };
            const QString sub = files.filePath(QStringLiteral("programmes"));
            QCOMPARE(shown(sub, 2), folder);
            // A folder's size cell stays empty.
            QCOMPARE(shown(sub, 1), QString());
            QCOMPARE(shown(krv, 2), program);
            QCOMPARE(shown(krv, 3), date);
            QCOMPARE(shown(krv, 1), size);
            // When ZIV_SCREENSHOT_DIR is set, a picture of the dialog is saved with fr or en in
            // its name; the short wait lets it paint before the grab.
            if (const QString dir = qEnvironmentVariable("ZIV_SCREENSHOT_DIR"); !dir.isEmpty()) {
                dialog.resize(700, 400);
                dialog.show();
                QTest::qWait(200);
                dialog.grab().save(QStringLiteral("%1/file-dialog-%2.png").arg(dir, langue == 0 ? "fr" : "en"));
            }
            // The headers are Qt's, from its translation of the language.
            QCOMPARE(list->headerData(0, Qt::Horizontal).toString(), nameHeader);

            // The numbers the windows write with the default locale.
            QCOMPARE(FormatTenths(126), volts);
            // Integers are still written without a group separator.
            QCOMPARE(QLocale().toString(12345), QStringLiteral("12345"));
        }
        // They go with the window.
        QCOMPARE(QLocale(), before);
    }

    // In English the serial settings show the virtual blocks in English and keep their port
    // names: "Virtual block" confirmed as it stands, "Virtual block 3" typed.
    void virtualBlockShownInEnglishKeptInFrench()
    {
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteDico(ReadFile(QStringLiteral(ZIV_BIN_DIR "/Dico.ini")));
        // The stored port is the French name BLOC-VIRTUEL while the language is English.
        inst.WriteSettings("[LANGUE]\r\nPAYS=1\r\n[RS232]\r\nPORT=BLOC-VIRTUEL\r\nVITESSE=9600\r\nBITSDONNEES=8\r\n"
                           "PARITE=Aucune\r\nBITSARRET=1\r\n");
        TPrincipaleDlg w(inst.Options(&prompt));
        // Reads the port back from the settings file, empty if it is missing, to see what the
        // dialog stored.
        const auto port = [&inst] { return TIniFile(inst.SettingsPath()).ReadString("RS232", "PORT", ""); };
        {
            TConfigRSDlg d(inst.SettingsPath(), &prompt);
            QCOMPARE(Control<QComboBox>(&d, "cbPort")->currentText(), QStringLiteral("Virtual block"));
            // The stored French name is not offered in the list.
            QVERIFY(Control<QComboBox>(&d, "cbPort")->findText(QStringLiteral("BLOC-VIRTUEL")) < 0);
            // Accepting without a change must store the French name again, not the English label.
            Control<QPushButton>(&d, "pbOk")->click();
        }
        QCOMPARE(port(), std::string("BLOC-VIRTUEL"));
        {
            TConfigRSDlg d(inst.SettingsPath(), &prompt);
            // A typed English name with a number is stored as the French name with the same
            // number.
            Control<QComboBox>(&d, "cbPort")->setEditText(QStringLiteral("Virtual block 3"));
            Control<QPushButton>(&d, "pbOk")->click();
        }
        QCOMPARE(port(), std::string("BLOC-VIRTUEL-3"));
    }
};

// Registers the class with the project's test registry.
ZIV_TEST(QtTextsInLanguageTest)
#include "QtTextsInLanguageTest.moc"
