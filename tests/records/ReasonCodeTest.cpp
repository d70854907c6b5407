// A reason kept with its code: said again in another language by the texts of the
// dictionary that made it (one text, sentences one after the other, a text inside another),
// and a reason that no text made shown as it was said.
#include "records/ReasonCode.h"
#include "common/RecordsFixture.h"
#include "common/TestRegistry.h"
#include "model/Dictionary.h"
#include "records/RecordSchema.h"

using namespace ziv;
using namespace ziv::test;

namespace {

std::shared_ptr<const TDico> Language(int langue)
{
    auto dico = std::make_shared<TDico>();
    dico->LoadDico(QStringLiteral(ZIV_BIN_DIR "/Dico.ini"), langue);
    return dico;
}

// A reason as the current language says it.
QString Reason(const QString& kind)
{
    if (kind == QLatin1String("one text"))
        return DicoText("PosteBlocMuet", "Le bloc ne répond pas sur le port %1.", "/dev/ttyUSB0");
    if (kind == QLatin1String("two sentences"))
        return DicoText("AbandonEnvoiFlash",
                        "Abandon demandé pendant l'envoi : le bloc contient un programme "
                        "incomplet. Flashez-le de nouveau.") +
            QLatin1Char(' ') +
            DicoText("BlocRemisAZero",
                     "Le bloc a été remis à zéro : le programme qu'il contient maintenant "
                     "n'est pas vérifié. Flashez-le de nouveau.");
    if (kind == QLatin1String("a text in another"))
        return DicoText(
            "FlashageNonEnregistre", "Le flashage n'est pas enregistré dans la base des flashages : %1",
            DicoText("BaseEcritureImpossible", "%1 ne peut pas être écrite (%2)", "/srv/poste.sqlite", "disk full"));
    return QStringLiteral("3 octets relus différents"); // no text of the dictionary
}

} // namespace

class ReasonCodeTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { SetCurrentDico(nullptr); }

    void saidAgainInTheOtherLanguage_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("from");
        for (const char* kind : {"one text", "two sentences", "a text in another", "no text"})
            for (int from : {0, 1})
                QTest::addRow("%s, recorded in %s", kind, from ? "English" : "French") << kind << from;
    }
    void saidAgainInTheOtherLanguage()
    {
        QFETCH(QString, kind);
        QFETCH(int, from);
        const auto recording = Language(from), reading = Language(1 - from);
        SetCurrentDico(recording);
        const QString recorded = Reason(kind);
        const QString code = ReasonCodeOf(recorded);
        QCOMPARE(code.isEmpty(), kind == QLatin1String("no text"));
        QCOMPARE(ReasonInLanguage(code, recorded), recorded);
        SetCurrentDico(reading);
        QCOMPARE(ReasonInLanguage(code, recorded), Reason(kind));
        if (kind != QLatin1String("no text"))
            QVERIFY(Reason(kind) != recorded);
        // Without a dictionary, as it was said.
        SetCurrentDico(nullptr);
        QCOMPARE(ReasonInLanguage(code, recorded), recorded);
    }

    // The code goes with the record, in a database of the version before it too.
    void keptWithTheRecord()
    {
        SetCurrentDico(Language(1));
        QTemporaryDir dir;
        const QString path = dir.filePath("poste.sqlite");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "v2");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QString error;
            QVERIFY2(CreateRecordSchemaAt(db, TRecordSide::Station, 2, &error), qPrintable(error));
            db.close();
        }
        QSqlDatabase::removeDatabase("v2");
        TStationRecords records(path, QStringLiteral("P"));
        QString error;
        QVERIFY2(records.Open(&error), qPrintable(error));
        TFlashRecord r = SampleRecord(QStringLiteral("00004711"), "identification");
        r.Reason = Reason(QStringLiteral("one text"));
        QVERIFY2(records.Append(r, &error), qPrintable(error));
        TSqlConnection c;
        QVERIFY(c.OpenStation(path, &error));
        QSqlDatabase db = c.Db();
        QVector<TFlashRecord> all;
        QVERIFY(ReadRecords(db, {}, &all, &error));
        QCOMPARE(all.size(), 1);
        QCOMPARE(all[0].Reason, r.Reason);
        QVERIFY(!all[0].ReasonCode.isEmpty());
        SetCurrentDico(Language(0));
        QCOMPARE(ReasonInLanguage(all[0].ReasonCode, all[0].Reason), Reason(QStringLiteral("one text")));
    }
};

ZIV_TEST(ReasonCodeTest)
#include "ReasonCodeTest.moc"
