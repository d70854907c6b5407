// The release gate: what it lets through and why it refuses, on the station's own list and
// on its copy of the server's list (old, or never received: the gate fails closed).
#include "station/ReleaseGate.h"
#include "common/Programs.h"
#include "common/TestRegistry.h"
#include "link/ProgramDigest.h"
#include "model/Digest.h"
#include "records/FlashRecord.h"
#include "records/ReleaseStore.h"
#include "records/StationDatabase.h"
#include "sim/VirtualBlock.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest/QtTest>
#include <functional>

using namespace ziv;
using namespace ziv::test;

namespace {

// The addressing table shipped with the virtual block; every digest in this test is computed
// against it, so a released digest and a checked one can only match because both use this same
// table.
const TAdressage& Table() { return sim::TVirtualBlock::ShippedAddressing(); }

// Builds settings for a station database in the temporary directory, with a release required; an
// empty server (the default) leaves the gate on the station's own list, while a non-empty one
// makes it read the station's copy of the server's list.
TRecordSettings Settings(const QTemporaryDir& dir, const QString& server = {})
{
    TRecordSettings s;
    s.DatabasePath = dir.filePath("poste.sqlite");
    s.Station = QStringLiteral("POSTE-1");
    s.Server = server;
    s.ReleaseRequired = true;
    return s;
}

// Releases a program under its digest. The result is whether ReleaseProgram left the error text
// empty; a failing call also prints its message.
bool Release(const TRecordSettings& s, const TProgramme& p, const QString& name)
{
    TRelease r;
    r.Digest = ProgramDigest(p, Table());
    r.Name = name;
    // The program number is the first parameter read as hexadecimal: "20" gives 32, the "numéro
    // 32" that the refusals below expect.
    r.ProgramNumber = HexToInt(p.Parametres[0]);
    r.Note = QStringLiteral("essais");
    r.ReleasedBy = QStringLiteral("qualite");
    QString error;
    if (!ReleaseProgram(s, r, &error))
        qWarning("%s", qPrintable(error));
    return error.isEmpty();
}

using Change = std::function<void(TProgramme&)>;

} // namespace

// Lets a Change travel through a QTest data column; addColumn<Change> needs this declaration.
Q_DECLARE_METATYPE(Change)

class ReleaseGateTest : public QObject {
    Q_OBJECT
private slots:
    // POMPE.KRV (number 0x20) released (then, for one row, revoked); the program checked is
    // it, changed as the row says.
    void verdicts_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("revoke");
        QTest::addColumn<bool>("allowed");
        // Each string in this list must appear in the refusal text; an empty list asks nothing of
        // it.
        QTest::addColumn<QStringList>("says");
        const Change none = [](TProgramme&) {};
        // The short digest of the program as released, which a refusal of a changed program with
        // the same number must name.
        const QString released = ShortDigest(ProgramDigest(TwoEquations(), Table()));
        QTest::newRow("released") << none << false << true << QStringList();
        // Only names, labels, summary and serial number change, and the row expects the program to
        // stay allowed. So these texts are left out of the digest that the verdict carries.
        QTest::newRow("descriptions alone changed") << Change([](TProgramme& p) {
            p.Equations[0]->SetNom("Marche pompe 1");
            p.Facade[size_t(FacadeBP(1))] = "Start";
            p.Mic[size_t(MicPOW(1))] = "Pompe";
            p.Resume = "autre";
            p.NoSerie = "00004711";
        }) << false << true << QStringList();
        // Revoked with "Marc" and "fuite" in verdicts(); the refusal repeats who revoked it and
        // why.
        QTest::newRow("revoked") << none << true << false
                                 << QStringList{"n'est plus libéré", "POMPE.KRV", "Marc", "fuite", "service qualité"};
        // A changed operand changes the digest, so the program is refused, naming its number and
        // the digest released under that number.
        QTest::newRow("one operand changed")
            << Change([](TProgramme& p) { p.Equations[0]->SetBit(1, "ent2p"); }) << false << false
            << QStringList{"n'est pas libéré", "numéro 32", released, "service qualité"};
        QTest::newRow("one parameter changed") << Change([](TProgramme& p) { p.Parametres[4] = "0B"; }) << false
                                               << false << QStringList{"n'est pas libéré", released, "service qualité"};
        // The number becomes 0x21 and an operand changes, so nothing is released under this
        // number; the refusal only points to POMPE.KRV as a released program.
        QTest::newRow("another program") << Change([](TProgramme& p) {
            p.Parametres[0] = "21";
            p.Equations[0]->SetBit(1, "ent3p");
        }) << false << false
                                         << QStringList{"ce programme n'est pas libéré : POMPE.KRV (",
                                                        " ; à faire libérer par le service qualité"};
        // "ZZ" is not hexadecimal, so no digest can be made; the refusal must say so and mention
        // K03.
        QTest::newRow("cannot be sent") << Change([](TProgramme& p) { p.Parametres[3] = "ZZ"; }) << false << false
                                        << QStringList{"pas d'empreinte", "K03"};
    }
    void verdicts()
    {
        QFETCH(Change, change);
        QFETCH(bool, revoke);
        QFETCH(bool, allowed);
        QFETCH(QStringList, says);
        // Each row gets its own temporary directory, so every row starts from a fresh database.
        QTemporaryDir dir;
        const TRecordSettings s = Settings(dir);
        QVERIFY(Release(s, TwoEquations(), "POMPE.KRV"));
        QString error;
        // The revocation uses the digest of the unchanged program, the one released just above.
        if (revoke)
            QVERIFY2(RevokeProgram(s, ProgramDigest(TwoEquations(), Table()), "Marc", "fuite", &error),
                     qPrintable(error));
        TProgramme p = TwoEquations();
        change(p);
        // The gate is built after the release and any revocation, so it sees both.
        const TReleaseGate gate(s);
        const TReleaseVerdict v = gate.Check(p, Table(), "POMPE.KRV");
        QCOMPARE(v.Allowed, allowed);
        // The verdict carries the digest of the program as changed, whatever the outcome.
        QCOMPARE(v.Digest, ProgramDigest(p, Table()));
        // With no server there is no copy whose age could be warned about.
        QVERIFY(v.Warning.isEmpty());
        for (const QString& part : says)
            QVERIFY2(v.Refusal.contains(part), qPrintable(v.Refusal));
        if (allowed)
            QVERIFY(v.Refusal.isEmpty());

        // The same program passes whatever the row once a release is no longer required.
        TRecordSettings free = s;
        free.ReleaseRequired = false;
        QVERIFY(TReleaseGate(free).Check(p, Table(), "POMPE.KRV").Allowed);
    }

    // One gate, kept as the flasher keeps it: a release and a revocation made meanwhile
    // (another process's) count at its next check.
    void seesChangesAtOnce()
    {
        QTemporaryDir dir;
        const TRecordSettings s = Settings(dir);
        // Built before any release, so the first check must refuse.
        const TReleaseGate gate(s);
        const TProgramme p = TwoEquations();
        QVERIFY(!gate.Check(p, Table(), "POMPE.KRV").Allowed);
        QVERIFY(Release(s, p, "POMPE.KRV"));
        QVERIFY(gate.Check(p, Table(), "POMPE.KRV").Allowed);
        {
            // Appending a flash record writes to the database but leaves the release list as it
            // was, and the next check must still allow.
            TStationRecords records(s.DatabasePath, s.Station); // a flash recorded: no change of the list
            QVERIFY(records.Open());
            TFlashRecord r;
            r.Result = QStringLiteral("ok");
            r.End = QDateTime::currentDateTimeUtc();
            QVERIFY(records.Append(r, nullptr));
        }
        QVERIFY(gate.Check(p, Table(), "POMPE.KRV").Allowed);
        QString error;
        QVERIFY2(RevokeProgram(s, ProgramDigest(p, Table()), "Marc", "fuite", &error), qPrintable(error));
        // The revocation is made outside the gate, and the same gate refuses at once, so it does
        // not answer from a list kept since its construction.
        QVERIFY(!gate.Check(p, Table(), "POMPE.KRV").Allowed);
    }

    // With a server: the station's copy, as the sender left it. Never fetched: refused,
    // saying why; fetched two hours ago and the server away since: allowed, with the
    // list's time and age and why; fetched a minute ago: allowed, nothing said.
    void copyOfTheServersList_data()
    {
        // Minutes since the copy was fetched; -1 writes an empty fetched_at.
        QTest::addColumn<int>("fetchedMinutesAgo"); // -1: never
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QStringList>("says");
        QTest::newRow("never received") << -1 << "serveur injoignable" << false
                                        << QStringList{"aucune liste", "serveur injoignable"};
        QTest::newRow("never tried") << -1 << "" << false << QStringList{"aucune liste", "pas encore de contact"};
        // 125 minutes is shown as "2 h", together with the stored error.
        QTest::newRow("old, server away") << 125 << "serveur injoignable" << true
                                          << QStringList{"liste des programmes libérés du ",
                                                         ", il y a 2 h : serveur "
                                                         "injoignable"};
        // Thirty hours old with no error stored: allowed, warning that there has been no news.
        QTest::newRow("old, no news") << 30 * 60 << "" << true << QStringList{"il y a 30 h", "pas de nouvelles"};
        QTest::newRow("fresh") << 1 << "" << true << QStringList();
    }
    void copyOfTheServersList()
    {
        QFETCH(int, fetchedMinutesAgo);
        QFETCH(QString, error);
        QFETCH(bool, allowed);
        QFETCH(QStringList, says);
        QTemporaryDir dir;
        // Only this string's key is stored in release_fetch; nothing connects to the server here.
        const QString server = QStringLiteral("host=srv-usine port=5432 dbname=ziv8o5 user=atelier");
        const TRecordSettings s = Settings(dir, server);
        const TProgramme p = TwoEquations();
        {
            TSqlConnection c;
            QString why;
            QVERIFY2(c.OpenStation(s.DatabasePath, &why), qPrintable(why));
            QSqlDatabase db = c.Db();
            QSqlQuery q(db);
            // Writes the copy straight into the station database, as the sender would, under
            // program number 32 and the program's own digest.
            QVERIFY(
                q.prepare("INSERT INTO release_copy (id, digest, name, program_number, note, released_by, "
                          "released_at) VALUES (1, ?, 'POMPE.KRV', 32, '', 'qualite', '2026-01-01T00:00:00.000Z')"));
            q.addBindValue(ProgramDigest(p, Table()));
            QVERIFY(q.exec());
            const QDateTime now = QDateTime::currentDateTimeUtc();
            QVERIFY(q.prepare("INSERT INTO release_fetch (server, fetched_at, tried_at, error) VALUES (?, ?, ?, ?)"));
            q.addBindValue(ReleaseServerKey(server));
            // An empty fetched_at means never fetched. tried_at is always now, and the error
            // column gives the reason that the verdict repeats; with neither a fetch nor an error
            // the refusal says "pas encore de contact".
            q.addBindValue(fetchedMinutesAgo < 0 ? QString("") : RecordTimeText(now.addSecs(-60 * fetchedMinutesAgo)));
            q.addBindValue(RecordTimeText(now));
            q.addBindValue(error);
            QVERIFY(q.exec());
        }
        const TReleaseVerdict v = TReleaseGate(s).Check(p, Table(), "POMPE.KRV");
        QCOMPARE(v.Allowed, allowed);
        // An allowed verdict speaks through Warning, a refused one through Refusal.
        const QString said = allowed ? v.Warning : v.Refusal;
        // An empty list demands an empty text, so the "fresh" row must allow without any warning.
        QCOMPARE(said.isEmpty(), says.isEmpty());
        for (const QString& part : says)
            QVERIFY2(said.contains(part), qPrintable(said));
    }
};

// Registers the test class with the suite.
ZIV_TEST(ReleaseGateTest)
#include "ReleaseGateTest.moc"
