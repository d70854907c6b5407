// The history window from the home screen, over the database that the settings name; a
// database that cannot be opened told in the status bar, the tool started all the same.
#include "Fixture.h"
#include "app/Application.h"
#include "common/ModalScript.h"
#include "common/TestRegistry.h"
#include "records/StationDatabase.h"

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

using namespace ziv;
using namespace ziv::test;

// Both cases build the whole set of application windows from a settings file written into a
// temporary installation, with a scripted prompt standing in for message boxes.
class HistoryShellTest : public QObject {
    Q_OBJECT
private slots:
    void homeScreenOpensTheHistory()
    {
        ScriptedPrompt prompt;
        Installation inst;
        const QString base = inst.dir.filePath(QStringLiteral("poste.sqlite"));
        // Settings lines end in CRLF; BASE names the history database and POSTE the station that
        // Records must report.
        inst.WriteSettings("[RS232]\r\nPORT=BLOC-VIRTUEL\r\n[HISTORIQUE]\r\nBASE=" + base.toLocal8Bit() +
                           "\r\nPOSTE=LIGNE-3\r\n");
        TApplicationWindows windows = CreateApplicationWindows(inst.Options(&prompt));
        TAppContext& ctx = windows.Principale->Host().Context();
        QVERIFY(ctx.Records && ctx.Records->IsOpen());
        QCOMPARE(ctx.Records->Station(), QStringLiteral("LIGNE-3"));
        // The settings name no server, so no sender is created.
        QVERIFY(!ctx.Sender); // no server named
        QString text;
        // One handler per expected modal dialog: it reads the source and total labels, joined by
        // '|', then accepts so the click returns.
        ModalScript script({[&text](QDialog* d) {
            text = Child<QLabel>(d, "lbSource")->text() + QLatin1Char('|') + Child<QLabel>(d, "lbTotal")->text();
            d->accept();
        }});
        Click(Control<QPushButton>(windows.Principale.get(), "pbHistorique"));
        QVERIFY(script.Done());
        QCOMPARE(script.Seen, QStringList{"HistoriqueDlg"});
        // A newly created database holds no records, so the total reads "0 flashage(s)".
        QVERIFY2(text.contains("poste.sqlite") && text.endsWith("|0 flashage(s)"), qPrintable(text));
    }

    void unusableDatabaseDoesNotStopTheTool()
    {
        ScriptedPrompt prompt;
        Installation inst;
        // A text file given as the database, so opening it fails.
        WriteFile(inst.dir.filePath(QStringLiteral("pas-une-base.sqlite")), "texte\n");
        inst.WriteSettings("[RS232]\r\nPORT=BLOC-VIRTUEL\r\n[HISTORIQUE]\r\nBASE=" +
                           inst.dir.filePath(QStringLiteral("pas-une-base.sqlite")).toLocal8Bit() + "\r\n");
        TApplicationWindows windows = CreateApplicationWindows(inst.Options(&prompt));
        QVERIFY(windows.Principale);
        // The failure is reported in the status bar, naming the file and saying it is damaged.
        const QString shown = windows.Principale->findChild<QStatusBar*>("StatusBar")->currentMessage();
        QVERIFY2(shown.contains("pas-une-base.sqlite") && shown.contains("endommagée"), qPrintable(shown));
        // The flasher button is still visible: the tool started despite the bad database.
        QVERIFY(Control<QPushButton>(windows.Principale.get(), "pbFlasher")->isVisibleTo(windows.Principale.get()));
    }
};

ZIV_TEST(HistoryShellTest)
#include "HistoryShellTest.moc"
