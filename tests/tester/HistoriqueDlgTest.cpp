// The history window over a station's database, through its own controls: the table read
// a page at a time, the filters, the yield, one block's story and the export; the released
// programs, from the station's list or its copy of the server's; the chain's verdict.
#include "tester/HistoriqueDlg.h"
#include "common/ScopedLanguage.h"
#include "common/TestRegistry.h"
#include "common/TesterFixture.h"
#include "records/PgServer.h"
#include "records/RecordQuery.h"
#include "records/ReleaseList.h"
#include "records/StationDatabase.h"
#include "tester/ChainVerdictPanel.h"
#include "tester/RecordTableModel.h"
#include "tester/ReleasedProgramsPanel.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QThreadPool>
#include <QTimeZone>

using namespace ziv;
using namespace ziv::test;

namespace {

// 300 attempts over three days, two programs, two stations, 100 blocks flashed three
// times each; every fifth attempt failed its verification.
void FillHistory(const QString& path)
{
    // Every record is appended through a store opened as POSTE-1's, yet each carries its own
    // station field. QVERIFY here returns only from this helper, so a failed append leaves the
    // calling test running on a short history.
    TStationRecords records(path, QStringLiteral("POSTE-1"));
    QVERIFY(records.Open());
    // The first attempt starts at 8:00 at a fixed offset of 7200 s, not in the machine's zone;
    // every other start is counted from it.
    const QDateTime first(QDate(2026, 5, 2), QTime(8, 0), QTimeZone(7200));
    for (int i = 0; i < 300; ++i) {
        TFlashRecord r;
        // Odd attempts are POSTE-1's and even ones POSTE-2's, 150 each. This is why the station
        // filter and the POSTE-1 export both find 150.
        r.Station = i % 2 ? QStringLiteral("POSTE-1") : QStringLiteral("POSTE-2");
        // The first 150 attempts have one operator and the last 150 the other, so filtering on the
        // second name finds 150.
        r.Operator = i < 150 ? QStringLiteral("Anne") : QStringLiteral("Marc");
        // Four ports in turn, each with a connector of the same number.
        r.Port = QStringLiteral("/dev/ttyUSB%1").arg(i % 4);
        r.Connector = QStringLiteral("pci-0000:00:14.0-usb-0:%1:1.0-port0").arg(i % 4);
        // There are 100 serials, each used by attempts i, i+100 and i+200. For example, 10004742
        // belongs to attempts 42, 142 and 242, which gives "3 flashage(s)".
        r.Serial = QStringLiteral("%1").arg(10004700 + i % 100);
        // When i % 3 is zero, the attempt is a valve program: i = 0, 3, …, 297, 100 attempts. The
        // other 200 are pump programs.
        r.Program = i % 3 ? QStringLiteral("POMPE.KRV") : QStringLiteral("VANNE.KRV");
        // The digest follows the program: 64 'a' for the pump, so filtering on that digest finds
        // 200.
        r.Sha256 = QString(64, i % 3 ? QLatin1Char('a') : QLatin1Char('b'));
        // The last attempt, i = 299, starts 215,280 s (59 h 48 min) after the first, which is
        // 19:48 two days on. That is the newest row the table shows first.
        r.Start = first.addSecs(i * 720); // 5 per hour: 300 span about 2.5 days
        r.End = r.Start.addSecs(22);
        // Attempts with i % 5 == 4 fail (i = 4, 9, …, 299): 60 failures and 240 good. This
        // includes the newest attempt.
        const bool good = i % 5 != 4;
        r.Result = good ? QStringLiteral("ok") : QStringLiteral("verification");
        r.Reason = good ? QString() : QStringLiteral("3 octets relus différents");
        // The fault is stored as the code "bloc". The window shows it in words, and the export
        // keeps the code.
        r.Fault = good ? QString() : QStringLiteral("bloc");
        r.Mismatches = good ? 0 : 3;
        QString error;
        QVERIFY2(records.Append(r, &error), qPrintable(error));
    }
}

// Builds the 300-attempt database and then opens the history window on it. The window is made only
// after FillHistory returns, so its first read sees every record.
struct HistoryBench : TesterContext {
    // The base TesterContext is constructed before this member, so Path already has its folder
    // here.
    QString database = Path("poste.sqlite");
    std::unique_ptr<THistoriqueDlg> dlg;
    HistoryBench()
    {
        FillHistory(database);
        dlg = std::make_unique<THistoriqueDlg>(ctx, database, QString());
        dlg->show();
    }
    // Clears the field first so the typed text does not add to an earlier filter. The text is then
    // typed key by key and applied with the Filtrer button, as a user would.
    void Filter(QLineEdit* edit, const QString& text)
    {
        edit->clear();
        QTest::keyClicks(edit, text);
        QTest::mouseClick(dlg->pbFiltrer(), Qt::LeftButton);
    }
};

// The settings of station POSTE-1 over its database at path (no server).
TRecordSettings StationAt(const QString& path)
{
    TRecordSettings s;
    s.DatabasePath = path;
    s.Station = QStringLiteral("POSTE-1");
    return s;
}

// Each digest is 64 characters: a 16-character head followed by 48 repeated digits. The tables
// show only the head, so the two heads must differ.
const QString PumpDigest = QStringLiteral("4f1c0b7e9a2d5e8f") + QString(48, QLatin1Char('1'));
const QString ValveDigest = QStringLiteral("a93e55d0c4b17f26") + QString(48, QLatin1Char('2'));

// Releases the pump's program, then the valve's, and revokes the valve's.
void ReleaseTwoRevokeOne(const TRecordSettings& settings)
{
    // QVERIFY failures return only from this helper. Its callers therefore check
    // QTest::currentTestFailed before going on.
    QString error;
    TRelease pump;
    pump.Digest = PumpDigest;
    pump.Name = QStringLiteral("POMPE.KRV");
    pump.ProgramNumber = 7;
    pump.Note = QString::fromUtf8("série 2027, validée au banc");
    pump.ReleasedBy = QStringLiteral("qualite.anne");
    QVERIFY2(ReleaseProgram(settings, pump, &error), qPrintable(error));
    // The valve starts as a copy of the pump's release, so it keeps the same releaser. Only its
    // digest, name, number and note are replaced.
    TRelease valve = pump;
    valve.Digest = ValveDigest;
    valve.Name = QStringLiteral("VANNE.KRV");
    valve.ProgramNumber = 9;
    valve.Note = QStringLiteral("essai client");
    QVERIFY2(ReleaseProgram(settings, valve, &error), qPrintable(error));
    // The revocation names the program by the 16-character head of its digest, not by the whole
    // digest.
    QVERIFY2(RevokeProgram(settings, ValveDigest.left(16), QStringLiteral("qualite.paul"),
                           QString::fromUtf8("fuite au joint, programme retiré"), &error),
             qPrintable(error));
}

// The tab "Programmes libérés" chosen as a user does, once its list is shown.
QTableWidget* ShowReleases(THistoriqueDlg& dlg)
{
    // Chooses the tab by clicking the centre of its rectangle on the tab bar, the way a user
    // would. It then waits up to 20 s for the panel to stop reading. It returns nullptr if the tab
    // did not become current or the reading did not end, so callers QVERIFY the result.
    QTabWidget* tabs = dlg.Onglets();
    const int tab = tabs->indexOf(Control<QWidget>(&dlg, "pnLiberes"));
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tab).center());
    if (tabs->currentIndex() != tab || !QTest::qWaitFor([&] { return !dlg.pnLiberes()->Reading(); }, 20000))
        return nullptr;
    return Control<QTableWidget>(&dlg, "dgLiberes");
}

// A record's field changed behind the tool's back, in the SQLite file itself.
void EditInFile(const QString& path, const QString& sql)
{
    {
        // This connection has its own name, so the window's connection is never touched. The inner
        // scope destroys db and q before removeDatabase, because Qt expects no QSqlDatabase object
        // to still use a connection that is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("hand"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY2(q.exec(sql), qPrintable(sql));
        // Exactly one row must change, so a WHERE clause that matched nothing fails here.
        QCOMPARE(q.numRowsAffected(), 1);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("hand"));
}

} // namespace

class HistoriqueDlgTest : public QObject {
    Q_OBJECT
private slots:
    // Newest first, one page read; scrolling down reads the next.
    void readsPageByPage()
    {
        HistoryBench b;
        QVERIFY(b.dlg->Ready());
        QCOMPARE(b.dlg->lbTotal()->text(), QStringLiteral("300 flashage(s)"));
        TRecordTableModel* model = b.dlg->Model();
        // Only one page is read at first, not all 300 rows.
        QCOMPARE(model->rowCount(), TRecordTableModel::PageSize);
        QVERIFY(model->Record(0).Start > model->Record(1).Start);
        // Row 0 is attempt 299, which starts at 19:48:00.
        QCOMPARE(model->data(model->index(0, TRecordTableModel::Start)).toString(),
                 QStringLiteral("2026-05-04 19:48:00"));
        QTableView* view = b.dlg->tvFlashages();
        // Scrolling to the bottom makes the model read more. QTRY waits until every page is in,
        // since that may take several reads.
        view->scrollToBottom();
        QTRY_COMPARE(model->rowCount(), 300);
        // The last row is the oldest attempt, i = 0, with serial 10004700.
        QCOMPARE(model->Record(299).Serial, QStringLiteral("10004700"));
        QVERIFY(b.dlg->lbSource()->text().contains("poste.sqlite"));
    }

    void filters_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("total");
        QTest::newRow("serial") << "edNoSerie"
                                << "10004742"
                                << "3 flashage(s)";
        QTest::newRow("program by name") << "edProgramme"
                                         << "VANNE.KRV"
                                         << "100 flashage(s)";
        QTest::newRow("program by digest") << "edProgramme" << QString(64, 'a') << "200 flashage(s)";
        QTest::newRow("station") << "edPoste"
                                 << "POSTE-2"
                                 << "150 flashage(s)";
        QTest::newRow("operator") << "edOperateur"
                                  << "Marc"
                                  << "150 flashage(s)";
        // Attempts on the third day start at least 40 h after the first one. 40 h = 144,000 s =
        // 200 × 720 s, so attempts 200 to 299 match: 100.
        QTest::newRow("from a day") << "edDu"
                                    << "2026-05-04"
                                    << "100 flashage(s)";
        // The first day runs from 8:00 to midnight, which is 57,600 s = 80 × 720 s. That covers
        // attempts 0 to 79: 80.
        QTest::newRow("to a day") << "edAu"
                                  << "2026-05-02"
                                  << "80 flashage(s)";
        // A date not written as AAAA-MM-JJ gives a message instead of a count.
        QTest::newRow("a date that is none")
            << "edDu"
            << "02/05/2026" << QString::fromUtf8("Date invalide : « 02/05/2026 » (AAAA-MM-JJ attendu).");
        // The quote is matched as a character of the serial, so the filter finds nothing instead
        // of failing.
        QTest::newRow("a quote is data") << "edNoSerie"
                                         << "1000'4742"
                                         << "0 flashage(s)";
    }
    void filters()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, total);
        HistoryBench b;
        b.Filter(b.dlg->findChild<QLineEdit*>(field), text);
        QCOMPARE(b.dlg->lbTotal()->text(), total);
        // A filter that cannot be read leaves none of the earlier results under it.
        if (!total.endsWith(QStringLiteral("flashage(s)"))) {
            QCOMPARE(b.dlg->Model()->rowCount(), 0);
            b.dlg->Onglets()->setCurrentWidget(b.dlg->twRendement());
            QCOMPARE(b.dlg->twRendement()->rowCount(), 0);
        }
    }

    // Results and faults in words of the window's language, their codes in the tooltip and
    // in the export; the port with its connector and the reason shown whole.
    void wordsOfTheLanguage_data()
    {
        QTest::addColumn<int>("langue");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("fault");
        QTest::newRow("French") << 0 << QString::fromUtf8("Erreur de vérification") << QStringLiteral("Bloc");
        QTest::newRow("English") << 1 << QStringLiteral("Verification error") << QStringLiteral("Block");
    }
    void wordsOfTheLanguage()
    {
        QFETCH(int, langue);
        const TScopedLanguage language(langue);
        HistoryBench b;
        TRecordTableModel* model = b.dlg->Model();
        // Attempt 299 has 299 % 5 == 4, so row 0 is a failure.
        const int failed = 0; // the newest attempt failed its verification
        QCOMPARE(model->Record(failed).Result, QStringLiteral("verification"));
        QTEST(model->data(model->index(failed, TRecordTableModel::Result)).toString(), "result");
        QTEST(model->data(model->index(failed, TRecordTableModel::Fault)).toString(), "fault");
        QCOMPARE(model->data(model->index(failed, TRecordTableModel::Result), Qt::ToolTipRole).toString(),
                 QStringLiteral("verification"));
        // The list entry is found by its code. Its text must be the same words as in the table.
        QCOMPARE(b.dlg->cbResultat()->itemText(b.dlg->cbResultat()->findData(QStringLiteral("verification"))),
                 QTest::currentDataTag() == QByteArray("French") ? QString::fromUtf8("Erreur de vérification")
                                                                 : QStringLiteral("Verification error"));
        QTableView* view = b.dlg->tvFlashages();
        // Each of these columns is at least as wide as its content needs, so nothing is cut short.
        for (const int c : {static_cast<int>(TRecordTableModel::Port), static_cast<int>(TRecordTableModel::Result),
                            static_cast<int>(TRecordTableModel::Reason)})
            QVERIFY2(view->columnWidth(c) >= static_cast<QAbstractItemView*>(view)->sizeHintForColumn(c),
                     qPrintable(QString::number(c)));
        b.dlg->tvFlashages()->selectRow(failed);
        QTest::mouseClick(b.dlg->pbHistoireBloc(), Qt::LeftButton);
        // Column 4 of the block's story holds the result in the same words as the table.
        QTEST(b.dlg->twHistoire()->item(0, 4)->text(), "result");
        // The export keeps the codes.
        b.prompt.FileName = b.Path("export.csv");
        b.dlg->Onglets()->setCurrentWidget(view);
        QTest::mouseClick(b.dlg->pbExporter(), Qt::LeftButton);
        QFile f(b.prompt.FileName);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray csv = f.readAll();
        // Between separators, the CSV holds the codes, not the words of the language.
        QVERIFY(csv.contains(";verification;") && csv.contains(";bloc;"));
        Screenshot(b.dlg.get(), langue ? "historique-en" : "historique-fr");
    }

    // The result's list, the yield per program and day, and one block's whole story.
    void resultYieldAndStory()
    {
        HistoryBench b;
        b.dlg->cbResultat()->setCurrentIndex(b.dlg->cbResultat()->findData(QStringLiteral("verification")));
        QTest::mouseClick(b.dlg->pbFiltrer(), Qt::LeftButton);
        // 60 failures, as FillHistory's i % 5 rule gives.
        QCOMPARE(b.dlg->lbTotal()->text(), QStringLiteral("60 flashage(s)"));
        // Back to the first entry and filtered again; the yield sums to 300 afterwards, so it
        // covers every attempt.
        b.dlg->cbResultat()->setCurrentIndex(0);
        QTest::mouseClick(b.dlg->pbFiltrer(), Qt::LeftButton);

        b.dlg->Onglets()->setCurrentWidget(b.dlg->twRendement());
        QTableWidget* yield = b.dlg->twRendement();
        // Because i % 3 cycles within every day, each day has both programs: 3 days × 2 = 6 rows.
        QCOMPARE(yield->rowCount(), 6); // three days, two programs
        int attempts = 0, good = 0;
        for (int row = 0; row < yield->rowCount(); ++row) {
            // Column 2 is the attempts and column 3 the good ones. Their sums must be 300 and 240.
            attempts += yield->item(row, 2)->text().toInt();
            good += yield->item(row, 3)->text().toInt();
        }
        QCOMPARE(attempts, 300);
        QCOMPARE(good, 240);
        // Rows run newest day first.
        QCOMPARE(yield->item(0, 0)->text(), QStringLiteral("2026-05-04"));
        Screenshot(b.dlg.get(), "historique-rendement");

        b.dlg->Onglets()->setCurrentWidget(b.dlg->tvFlashages());
        // Row 0 is attempt 299, serial 10004799. That serial was flashed in attempts 99, 199 and
        // 299, hence three rows in the story.
        b.dlg->tvFlashages()->selectRow(0);
        const QString serial = b.dlg->Model()->Record(0).Serial;
        QTest::mouseClick(b.dlg->pbHistoireBloc(), Qt::LeftButton);
        QCOMPARE(b.dlg->Onglets()->currentWidget(), b.dlg->twHistoire());
        QTableWidget* story = b.dlg->twHistoire();
        QCOMPARE(story->rowCount(), 3);
        QVERIFY(story->item(0, 0)->text() < story->item(2, 0)->text()); // oldest first
        // The story's tab, at index 2, is titled with the block's serial.
        QVERIFY(b.dlg->Onglets()->tabText(2).contains(serial));
        Screenshot(b.dlg.get(), "historique-bloc");
    }

    // A reason recorded in one language, shown in the window's.
    void reasonInTheWindowsLanguage()
    {
        TesterContext c;
        const QString path = c.Path("poste.sqlite");
        // Both dictionaries come from the same file, read at index 0 (French) and index 1
        // (English).
        auto french = std::make_shared<TDico>(), english = std::make_shared<TDico>();
        french->LoadDico(QStringLiteral(ZIV_BIN_DIR "/Dico.ini"), 0);
        english->LoadDico(QStringLiteral(ZIV_BIN_DIR "/Dico.ini"), 1);
        // Resets the current dictionary on every way out of the test, including a failed QVERIFY.
        struct Restore {
            ~Restore() { SetCurrentDico(nullptr); }
        } restore;
        // A lambda, so the text comes from whichever dictionary is current at each call: French
        // when the record is written, English when compared below.
        const auto silent = [] { return DicoText("PosteBlocMuet", "Le bloc ne répond pas sur le port %1.", "COM3"); };
        SetCurrentDico(french);
        {
            // The inner scope closes the store before the window opens the same file.
            TStationRecords records(path, QStringLiteral("POSTE-1"));
            QVERIFY(records.Open());
            TFlashRecord r;
            r.Serial = QStringLiteral("00004711");
            r.Result = QStringLiteral("identification");
            r.Reason = silent();
            r.Start = r.End = QDateTime::currentDateTime();
            QString error;
            QVERIFY2(records.Append(r, &error), qPrintable(error));
        }
        SetCurrentDico(english);
        THistoriqueDlg dlg(c.ctx, path, QString());
        QVERIFY(dlg.Ready());
        const QModelIndex reason = dlg.Model()->index(0, TRecordTableModel::Reason);
        // The reason was written while the French dictionary was current, yet it must read as the
        // English text in the cell, in its tooltip and in the block's story.
        QCOMPARE(dlg.Model()->data(reason).toString(), silent());
        QCOMPARE(dlg.Model()->data(reason, Qt::ToolTipRole).toString(), silent());
        dlg.tvFlashages()->selectRow(0);
        QTest::mouseClick(dlg.pbHistoireBloc(), Qt::LeftButton);
        QCOMPARE(dlg.twHistoire()->item(0, 5)->text(), silent());
    }

    // The export writes every record the filters keep (not only the rows read so far).
    void exportsWhatIsShown()
    {
        HistoryBench b;
        // Filtering gives 150 records, while the table may hold only its first page.
        b.Filter(b.dlg->edPoste(), QStringLiteral("POSTE-1"));
        b.prompt.FileName = b.Path("export.csv");
        QTest::mouseClick(b.dlg->pbExporter(), Qt::LeftButton);
        QFile f(b.prompt.FileName);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        // The file ends with a newline, so splitting gives 152 parts: the header, 150 records and
        // an empty last part.
        QCOMPARE(lines.size(), 152); // header, 150 records, the empty rest
        QVERIFY(lines[0].startsWith("id;poste;"));
        for (int i = 1; i <= 150; ++i)
            QCOMPARE(lines[i].split(';')[1], QByteArray("POSTE-1"));
        QVERIFY(b.dlg->lbTotal()->text().contains("150 flashage(s) exporté(s)"));
        Screenshot(b.dlg.get(), "historique-filtre-poste");

        // A name typed without extension is a CSV file.
        b.prompt.FileName = b.Path("sans-extension");
        // The name has no extension, so ".csv" is added. No file is created under the bare name.
        QTest::mouseClick(b.dlg->pbExporter(), Qt::LeftButton);
        QVERIFY(QFile::exists(b.Path("sans-extension.csv")));
        QVERIFY(!QFile::exists(b.Path("sans-extension")));
    }

    // A database the window cannot read: it opens, says why, and offers nothing to do.
    void unreadableDatabase()
    {
        TesterContext c;
        QFile f(c.Path("pas-une-base.sqlite"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("ceci n'est pas une base\n");
        f.close();
        // The file is text, not SQLite, so the window opens but reports it as damaged.
        THistoriqueDlg dlg(c.ctx, f.fileName(), QString());
        QVERIFY(!dlg.Ready());
        QVERIFY2(dlg.lbTotal()->text().contains("endommagée"), qPrintable(dlg.lbTotal()->text()));
        QTest::mouseClick(dlg.pbFiltrer(), Qt::LeftButton);
        QCOMPARE(dlg.Model()->rowCount(), 0);
        // The chain cannot be told intact: it says so, not in green.
        QTRY_COMPARE(dlg.pnChaine()->LastExitCode(), 2);
        auto* verdict = Control<QLabel>(&dlg, "lbChaine");
        QVERIFY2(verdict->text().startsWith(QString::fromUtf8("Historique non vérifié : ")),
                 qPrintable(verdict->text()));
        // The verdict must not use the green colour #006000.
        QVERIFY(!verdict->styleSheet().contains("#006000"));
    }

    // The released programs of a station without server, newest first; the revoked one says
    // so in words; the digest shown short, whole in its tooltip and copied whole.
    void releasedPrograms_data()
    {
        QTest::addColumn<int>("langue");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("revoked");
        QTest::addColumn<QString>("released");
        QTest::addColumn<QString>("source");
        QTest::newRow("French") << 0 << QString::fromUtf8("Programmes libérés") << QString::fromUtf8("Révoqué")
                                << QString::fromUtf8("Libéré")
                                << QString::fromUtf8("Liste du poste (pas de serveur de l'usine) : 1 programme(s) "
                                                     "libéré(s), 1 révoqué(s). Ce poste ne flashe que les programmes "
                                                     "libérés.");
        QTest::newRow("English") << 1 << QStringLiteral("Released programs") << QStringLiteral("Revoked")
                                 << QStringLiteral("Released")
                                 << QStringLiteral("The station's list (no factory server): 1 program(s) released, "
                                                   "1 revoked. This station flashes released programs only.");
    }
    void releasedPrograms()
    {
        QFETCH(int, langue);
        const TScopedLanguage language(langue);
        TesterContext c;
        TRecordSettings settings = StationAt(c.Path("poste.sqlite"));
        // With ReleaseRequired set, the source line adds that this station flashes released
        // programs only.
        settings.ReleaseRequired = true;
        ReleaseTwoRevokeOne(settings);
        // Stops here if ReleaseTwoRevokeOne failed, since its QVERIFY returned only from itself.
        if (QTest::currentTestFailed())
            return;
        THistoriqueDlg dlg(c.ctx, settings);
        dlg.show();
        QTEST(dlg.Onglets()->tabText(dlg.Onglets()->indexOf(dlg.pnLiberes())), "tab");
        QTableWidget* table = ShowReleases(dlg);
        QVERIFY(table);
        QTEST(Control<QLabel>(&dlg, "lbLiberes")->text(), "source");
        // Two rows, with the valve's release first because it is the newer one.
        QCOMPARE(table->rowCount(), 2);
        using P = TReleasedProgramsPanel;
        QTEST(table->item(0, P::State)->text(), "revoked");
        QCOMPARE(table->item(0, P::Digest)->text(), ValveDigest.left(16));
        QCOMPARE(table->item(0, P::Digest)->toolTip(), ValveDigest);
        QCOMPARE(table->item(0, P::Name)->text(), QStringLiteral("VANNE.KRV"));
        QCOMPARE(table->item(0, P::Number)->text(), QStringLiteral("9"));
        QCOMPARE(table->item(0, P::RevokedBy)->text(), QStringLiteral("qualite.paul"));
        QCOMPARE(table->item(0, P::RevokeNote)->text(), QString::fromUtf8("fuite au joint, programme retiré"));
        QVERIFY(!table->item(0, P::RevokedAt)->text().isEmpty());
        QTEST(table->item(1, P::State)->text(), "released");
        QCOMPARE(table->item(1, P::Digest)->text(), PumpDigest.left(16));
        QCOMPARE(table->item(1, P::ReleasedBy)->text(), QStringLiteral("qualite.anne"));
        QCOMPARE(table->item(1, P::Note)->text(), QString::fromUtf8("série 2027, validée au banc"));
        QVERIFY(table->item(1, P::RevokedBy)->text().isEmpty() && table->item(1, P::RevokedAt)->text().isEmpty());
        // Every column but the last is at least as wide as its content, except Note and Name,
        // which may be narrower.
        for (int col = 0; col < P::Count - 1; ++col)
            QVERIFY2(table->columnWidth(col) >= static_cast<QAbstractItemView*>(table)->sizeHintForColumn(col) ||
                         col == P::Note || col == P::Name,
                     qPrintable(QString::number(col)));
        Screenshot(&dlg, langue ? "liberes-en" : "liberes-fr");

        table->selectRow(0);
        // The action copies the whole digest of the selected row, not the 16 characters shown.
        Control<QAction>(&dlg, "miCopierEmpreinte")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), ValveDigest);
    }

    // The server away: the station's copy of its list, said to be one, with its age.
    void releasedProgramsFromTheCopy()
    {
        PgServer server;
        QVERIFY2(server.Create(), qPrintable(server.Error()));
        TesterContext c;
        TRecordSettings settings = StationAt(c.Path("poste.sqlite"));
        settings.Server = server.Connection();
        ReleaseTwoRevokeOne(settings);
        if (QTest::currentTestFailed())
            return;
        TReleaseList list;
        QString error;
        // Reading the list while the server is up leaves the station its copy, and the read
        // reports the server as its source.
        QVERIFY2(ReadReleaseList(settings, &list, &error), qPrintable(error)); // the station keeps its copy
        QCOMPARE(list.Source, TReleaseList::TSource::Server);
        // With the server stopped, the window can only show the station's copy.
        QVERIFY(server.Stop());

        THistoriqueDlg dlg(c.ctx, settings);
        dlg.show();
        QTableWidget* table = ShowReleases(dlg);
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 2);
        const QString line = Control<QLabel>(&dlg, "lbLiberes")->text();
        QVERIFY2(line.startsWith(QString::fromUtf8("Copie de la liste du serveur gardée par le poste, reçue il y a "
                                                   "moins d'une minute (le ")) &&
                     line.contains(QString::fromUtf8(") : 1 programme(s) libéré(s), 1 révoqué(s). Le serveur de "
                                                     "l'usine n'a pas donné sa liste : ")),
                 qPrintable(line));
        Screenshot(&dlg, "liberes-copie-fr");
    }

    // The verdict of the window's check: intact, then, after a record was edited in the
    // file, changed from its number; the check runs again on request, beside the window.
    void chainVerdict_data()
    {
        QTest::addColumn<int>("langue");
        QTest::addColumn<QString>("intact");
        QTest::addColumn<QString>("changed");
        QTest::newRow("French") << 0 << QString::fromUtf8("Historique intact : 5 enregistrement(s), jusqu'au n° 5")
                                << QString::fromUtf8("Historique modifié à partir du n° 3 : ");
        QTest::newRow("English") << 1 << QStringLiteral("History intact: 5 record(s), up to no. 5")
                                 << QStringLiteral("History ");
    }
    void chainVerdict()
    {
        QFETCH(int, langue);
        const TScopedLanguage language(langue);
        TesterContext c;
        const TRecordSettings settings = StationAt(c.Path("poste.sqlite"));
        {
            TStationRecords records(settings.DatabasePath, settings.Station);
            QVERIFY(records.Open());
            // Five records, numbered 1 to 5 by the store, one minute apart.
            for (int i = 0; i < 5; ++i) {
                TFlashRecord r;
                r.Operator = QStringLiteral("Anne");
                r.Port = QStringLiteral("/dev/ttyUSB0");
                r.Serial = QStringLiteral("1000470%1").arg(i);
                r.Program = QStringLiteral("POMPE.KRV");
                r.Digest = PumpDigest;
                r.Result = QStringLiteral("ok");
                r.Start = r.End = QDateTime(QDate(2026, 12, 13), QTime(9, i), QTimeZone(3600));
                QString error;
                QVERIFY2(records.Append(r, &error), qPrintable(error));
            }
        }
        THistoriqueDlg dlg(c.ctx, settings);
        dlg.show();
        auto* verdict = Control<QLabel>(&dlg, "lbChaine");
        auto* check = Control<QPushButton>(&dlg, "pbVerifierChaine");
        // A first check runs when the window opens; QTRY waits for its verdict.
        QTRY_COMPARE(dlg.pnChaine()->LastExitCode(), 0);
        QTEST(verdict->text(), "intact");
        QVERIFY(check->isEnabled());
        Screenshot(&dlg, langue ? "chaine-intacte-en" : "chaine-intacte-fr");

        // Changes record 3's serial directly in the file, so the chain is broken from record 3 on.
        EditInFile(settings.DatabasePath, QStringLiteral("UPDATE flash SET serial = '10004799' WHERE seq = 3"));
        QTest::mouseClick(check, Qt::LeftButton);
        // The check runs beside the window: the window goes on, and shows the verdict once told.
        QVERIFY(dlg.pnChaine()->Checking());
        QVERIFY(!check->isEnabled());
        QTest::mouseClick(dlg.pbFiltrer(), Qt::LeftButton);
        QCOMPARE(dlg.Model()->rowCount(), 5);
        // Exit code 1 means changed. The button comes back once the verdict is in.
        QTRY_COMPARE(dlg.pnChaine()->LastExitCode(), 1);
        QFETCH(QString, changed);
        QVERIFY2(verdict->text().startsWith(changed) && verdict->text().contains(QLatin1String(" 3")),
                 qPrintable(verdict->text()));
        QVERIFY(check->isEnabled());
        Screenshot(&dlg, langue ? "chaine-modifiee-en" : "chaine-modifiee-fr");

        // A window closed while its check runs: the check ends unheard.
        delete new THistoriqueDlg(c.ctx, settings);
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
    }
};

ZIV_TEST(HistoriqueDlgTest)
#include "HistoriqueDlgTest.moc"
