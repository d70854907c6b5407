// The history window over a station's database, through its own controls: the table read
// a page at a time, the filters, the yield, one block's story and the export.
#include "tester/HistoriqueDlg.h"
#include "common/ScopedLanguage.h"
#include "common/TestRegistry.h"
#include "common/TesterFixture.h"
#include "records/RecordQuery.h"
#include "records/StationDatabase.h"
#include "tester/RecordTableModel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimeZone>

using namespace ziv;
using namespace ziv::test;

namespace {

// 300 attempts over three days, two programs, two stations, 100 blocks flashed three
// times each; every fifth attempt failed its verification.
void FillHistory(const QString& path)
{
    TStationRecords records(path, QStringLiteral("POSTE-1"));
    QVERIFY(records.Open());
    const QDateTime first(QDate(2026, 5, 2), QTime(8, 0), QTimeZone(7200));
    for (int i = 0; i < 300; ++i) {
        TFlashRecord r;
        r.Station = i % 2 ? QStringLiteral("POSTE-1") : QStringLiteral("POSTE-2");
        r.Operator = i < 150 ? QStringLiteral("Anne") : QStringLiteral("Marc");
        r.Port = QStringLiteral("/dev/ttyUSB%1").arg(i % 4);
        r.Connector = QStringLiteral("pci-0000:00:14.0-usb-0:%1:1.0-port0").arg(i % 4);
        r.Serial = QStringLiteral("%1").arg(10004700 + i % 100);
        r.Program = i % 3 ? QStringLiteral("POMPE.KRV") : QStringLiteral("VANNE.KRV");
        r.Sha256 = QString(64, i % 3 ? QLatin1Char('a') : QLatin1Char('b'));
        r.Start = first.addSecs(i * 720); // 5 per hour: 300 span about 2.5 days
        r.End = r.Start.addSecs(22);
        const bool good = i % 5 != 4;
        r.Result = good ? QStringLiteral("ok") : QStringLiteral("verification");
        r.Reason = good ? QString() : QStringLiteral("3 octets relus différents");
        r.Fault = good ? QString() : QStringLiteral("bloc");
        r.Mismatches = good ? 0 : 3;
        QString error;
        QVERIFY2(records.Append(r, &error), qPrintable(error));
    }
}

struct HistoryBench : TesterContext {
    QString database = Path("poste.sqlite");
    std::unique_ptr<THistoriqueDlg> dlg;
    HistoryBench()
    {
        FillHistory(database);
        dlg = std::make_unique<THistoriqueDlg>(ctx, database, QString());
        dlg->show();
    }
    void Filter(QLineEdit* edit, const QString& text)
    {
        edit->clear();
        QTest::keyClicks(edit, text);
        QTest::mouseClick(dlg->pbFiltrer(), Qt::LeftButton);
    }
};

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
        QCOMPARE(model->rowCount(), TRecordTableModel::PageSize);
        QVERIFY(model->Record(0).Start > model->Record(1).Start);
        QCOMPARE(model->data(model->index(0, TRecordTableModel::Start)).toString(),
                 QStringLiteral("2026-05-04 19:48:00"));
        QTableView* view = b.dlg->tvFlashages();
        view->scrollToBottom();
        QTRY_COMPARE(model->rowCount(), 300);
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
        QTest::newRow("from a day") << "edDu"
                                    << "2026-05-04"
                                    << "100 flashage(s)";
        QTest::newRow("to a day") << "edAu"
                                  << "2026-05-02"
                                  << "80 flashage(s)";
        QTest::newRow("a date that is none")
            << "edDu"
            << "02/05/2026" << QString::fromUtf8("Date invalide : « 02/05/2026 » (AAAA-MM-JJ attendu).");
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
        const int failed = 0; // the newest attempt failed its verification
        QCOMPARE(model->Record(failed).Result, QStringLiteral("verification"));
        QTEST(model->data(model->index(failed, TRecordTableModel::Result)).toString(), "result");
        QTEST(model->data(model->index(failed, TRecordTableModel::Fault)).toString(), "fault");
        QCOMPARE(model->data(model->index(failed, TRecordTableModel::Result), Qt::ToolTipRole).toString(),
                 QStringLiteral("verification"));
        QCOMPARE(b.dlg->cbResultat()->itemText(b.dlg->cbResultat()->findData(QStringLiteral("verification"))),
                 QTest::currentDataTag() == QByteArray("French") ? QString::fromUtf8("Erreur de vérification")
                                                                 : QStringLiteral("Verification error"));
        QTableView* view = b.dlg->tvFlashages();
        for (const int c : {static_cast<int>(TRecordTableModel::Port), static_cast<int>(TRecordTableModel::Result),
                            static_cast<int>(TRecordTableModel::Reason)})
            QVERIFY2(view->columnWidth(c) >= static_cast<QAbstractItemView*>(view)->sizeHintForColumn(c),
                     qPrintable(QString::number(c)));
        b.dlg->tvFlashages()->selectRow(failed);
        QTest::mouseClick(b.dlg->pbHistoireBloc(), Qt::LeftButton);
        QTEST(b.dlg->twHistoire()->item(0, 4)->text(), "result");
        // The export keeps the codes.
        b.prompt.FileName = b.Path("export.csv");
        b.dlg->Onglets()->setCurrentWidget(view);
        QTest::mouseClick(b.dlg->pbExporter(), Qt::LeftButton);
        QFile f(b.prompt.FileName);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray csv = f.readAll();
        QVERIFY(csv.contains(";verification;") && csv.contains(";bloc;"));
        Screenshot(b.dlg.get(), langue ? "historique-en" : "historique-fr");
    }

    // The result's list, the yield per program and day, and one block's whole story.
    void resultYieldAndStory()
    {
        HistoryBench b;
        b.dlg->cbResultat()->setCurrentIndex(b.dlg->cbResultat()->findData(QStringLiteral("verification")));
        QTest::mouseClick(b.dlg->pbFiltrer(), Qt::LeftButton);
        QCOMPARE(b.dlg->lbTotal()->text(), QStringLiteral("60 flashage(s)"));
        b.dlg->cbResultat()->setCurrentIndex(0);
        QTest::mouseClick(b.dlg->pbFiltrer(), Qt::LeftButton);

        b.dlg->Onglets()->setCurrentWidget(b.dlg->twRendement());
        QTableWidget* yield = b.dlg->twRendement();
        QCOMPARE(yield->rowCount(), 6); // three days, two programs
        int attempts = 0, good = 0;
        for (int row = 0; row < yield->rowCount(); ++row) {
            attempts += yield->item(row, 2)->text().toInt();
            good += yield->item(row, 3)->text().toInt();
        }
        QCOMPARE(attempts, 300);
        QCOMPARE(good, 240);
        QCOMPARE(yield->item(0, 0)->text(), QStringLiteral("2026-05-04"));
        Screenshot(b.dlg.get(), "historique-rendement");

        b.dlg->Onglets()->setCurrentWidget(b.dlg->tvFlashages());
        b.dlg->tvFlashages()->selectRow(0);
        const QString serial = b.dlg->Model()->Record(0).Serial;
        QTest::mouseClick(b.dlg->pbHistoireBloc(), Qt::LeftButton);
        QCOMPARE(b.dlg->Onglets()->currentWidget(), b.dlg->twHistoire());
        QTableWidget* story = b.dlg->twHistoire();
        QCOMPARE(story->rowCount(), 3);
        QVERIFY(story->item(0, 0)->text() < story->item(2, 0)->text()); // oldest first
        QVERIFY(b.dlg->Onglets()->tabText(2).contains(serial));
        Screenshot(b.dlg.get(), "historique-bloc");
    }

    // A reason recorded in one language, shown in the window's.
    void reasonInTheWindowsLanguage()
    {
        TesterContext c;
        const QString path = c.Path("poste.sqlite");
        auto french = std::make_shared<TDico>(), english = std::make_shared<TDico>();
        french->LoadDico(QStringLiteral(ZIV_BIN_DIR "/Dico.ini"), 0);
        english->LoadDico(QStringLiteral(ZIV_BIN_DIR "/Dico.ini"), 1);
        struct Restore {
            ~Restore() { SetCurrentDico(nullptr); }
        } restore;
        const auto silent = [] { return DicoText("PosteBlocMuet", "Le bloc ne répond pas sur le port %1.", "COM3"); };
        SetCurrentDico(french);
        {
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
        b.Filter(b.dlg->edPoste(), QStringLiteral("POSTE-1"));
        b.prompt.FileName = b.Path("export.csv");
        QTest::mouseClick(b.dlg->pbExporter(), Qt::LeftButton);
        QFile f(b.prompt.FileName);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        QCOMPARE(lines.size(), 152); // header, 150 records, the empty rest
        QVERIFY(lines[0].startsWith("id;poste;"));
        for (int i = 1; i <= 150; ++i)
            QCOMPARE(lines[i].split(';')[1], QByteArray("POSTE-1"));
        QVERIFY(b.dlg->lbTotal()->text().contains("150 flashage(s) exporté(s)"));
        Screenshot(b.dlg.get(), "historique-filtre-poste");

        // A name typed without extension is a CSV file.
        b.prompt.FileName = b.Path("sans-extension");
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
        THistoriqueDlg dlg(c.ctx, f.fileName(), QString());
        QVERIFY(!dlg.Ready());
        QVERIFY2(dlg.lbTotal()->text().contains("endommagée"), qPrintable(dlg.lbTotal()->text()));
        QTest::mouseClick(dlg.pbFiltrer(), Qt::LeftButton);
        QCOMPARE(dlg.Model()->rowCount(), 0);
    }
};

ZIV_TEST(HistoriqueDlgTest)
#include "HistoriqueDlgTest.moc"
