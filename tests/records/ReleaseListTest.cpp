// The released programs: how a digest or its prefix names a release, and the list kept in
// the station's database when no server is set (anyone may release there).
#include "records/ReleaseList.h"
#include "common/RecordsFixture.h"
#include "common/TestRegistry.h"

#include <QSqlQuery>

using namespace ziv;
using namespace ziv::test;

namespace {

// A digest of 64 digits: head, then fill up to 64.
QString Digest(const QString& head, QChar fill = QLatin1Char('0')) { return head + QString(64 - head.size(), fill); }

// Builds a release with a fixed note and releaser; RevokedAt is left at its default, which the
// tests read as a release still in force.
TRelease Release(const QString& digest, int number, const QString& name = QStringLiteral("POMPE.KRV"))
{
    TRelease r;
    r.Digest = digest;
    r.Name = name;
    r.ProgramNumber = number;
    r.Note = QStringLiteral("essais du 12/12");
    r.ReleasedBy = QStringLiteral("qualite");
    return r;
}

// No Server is set, so releases, revokes and reads go to the station's SQLite file inside the
// temporary directory.
TRecordSettings StationOnly(const QTemporaryDir& dir)
{
    TRecordSettings s;
    s.DatabasePath = dir.filePath("poste.sqlite");
    s.Station = QStringLiteral("POSTE-1");
    return s;
}

// The rows of the station's table release.
qint64 Rows(const TRecordSettings& s)
{
    TSqlConnection c;
    // Returns -1 when the file cannot be opened or the count fails, so a comparison against an
    // expected row count fails instead of passing by chance.
    if (!c.OpenStation(s.DatabasePath, nullptr))
        return -1;
    QSqlDatabase db = c.Db();
    QSqlQuery q(db);
    return q.exec("SELECT count(*) FROM release") && q.next() ? q.value(0).toLongLong() : -1;
}

} // namespace

// Each private slot is a Qt test; a slot ending in _data supplies the rows that the slot of the
// same name fetches.
class ReleaseListTest : public QObject {
    Q_OBJECT
private slots:
    // Two programs whose digests share their first 16 digits, one revoked and released
    // again: the whole digest or a longer prefix names one, the shared 16 digits none.
    void digestOrPrefix_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("found"); // "" : none
        QTest::addColumn<int>("matches");
        // a and b share their first 16 digits, 0123456789abcdef, and differ only in the 17th (0
        // against 1); c's 16-digit head is then padded with zeros.
        const QString a = Digest("0123456789abcdef0");
        const QString b = Digest("0123456789abcdef1");
        const QString c = Digest("fedcba9876543210");
        QTest::newRow("whole") << a << a << 1;
        QTest::newRow("17 digits") << a.left(17) << a << 1;
        // Passes only if the lookup trims blanks and ignores case before matching.
        QTest::newRow("upper case, blanks") << QStringLiteral(" %1 ").arg(b.toUpper()) << b << 1;
        QTest::newRow("16 digits, two programs") << a.left(16) << QString() << 2;
        // Fifteen digits find nothing even though c would match, so prefixes shorter than 16
        // digits are refused.
        QTest::newRow("15 digits") << c.left(15) << QString() << 0;
        // Two rows carry c, but they count as one match because both name the same digest.
        QTest::newRow("16 digits, released twice") << c.left(16) << c << 1;
        QTest::newRow("unknown") << Digest("ab") << QString() << 0;
        // Sixty-five digits cannot be a prefix of any 64-digit digest.
        QTest::newRow("longer than a digest") << c + "0" << QString() << 0;
    }
    void digestOrPrefix()
    {
        QFETCH(QString, query);
        QFETCH(QString, found);
        QFETCH(int, matches);
        TReleaseList list;
        list.Releases << Release(Digest("fedcba9876543210"), 7) << Release(Digest("0123456789abcdef0"), 3)
                      << Release(Digest("0123456789abcdef1"), 4) << Release(Digest("fedcba9876543210"), 7);
        // Row 0 is revoked; row 3 holds the same digest still in force, so Find must pass over row
        // 0.
        list.Releases[0].RevokedAt = QDateTime::currentDateTimeUtc();
        const TRelease* r = list.Find(query);
        QCOMPARE(r ? r->Digest : QString(), found);
        QCOMPARE(list.Matches(query), matches);
        // Only the rows that resolve to c reach this check.
        if (found == list.Releases[0].Digest)
            QVERIFY(!r->Revoked()); // the row in force, not the revoked one
    }

    void lastOfNumber()
    {
        TReleaseList list;
        list.Releases << Release(Digest("aa"), 7, "V1.KRV") << Release(Digest("bb"), 3)
                      << Release(Digest("cc"), 7, "V2.KRV");
        // Rows 0 and 2 both have number 7; the last one in list order wins, giving V2.KRV. Number
        // 8 is absent, so the result is null.
        QCOMPARE(list.LastOfNumber(7)->Name, QStringLiteral("V2.KRV"));
        QVERIFY(!list.LastOfNumber(8));
    }

    // Released, released again (left as it is), revoked by a prefix with who, when and why,
    // then released anew: each step in the station's table, outside text kept as typed.
    void releaseAndRevokeOnTheStation()
    {
        QTemporaryDir dir;
        const TRecordSettings s = StationOnly(dir);
        const QString d = Digest("5a5a5a5a5a5a5a5a11");
        TRelease r = Release(d, 7, QStringLiteral("L'ÉTÉ.KRV"));
        // The note mixes a quote with SQL text. Finding one row afterwards and reading the note
        // back unchanged shows it was stored as plain data.
        r.Note = QStringLiteral("lot 4'; DROP TABLE release; --");
        QString error;
        // Starts at Failed, so the comparison on the next line proves ReleaseProgram wrote None.
        TReleaseFailure failure = TReleaseFailure::Failed;
        QVERIFY2(ReleaseProgram(s, r, &error, &failure), qPrintable(error));
        QCOMPARE(failure, TReleaseFailure::None);
        // Releasing a digest that is already in force adds no row, and the original name is kept,
        // as the check against r.Name below shows.
        QVERIFY2(ReleaseProgram(s, Release(d, 7, "AUTRE.KRV"), &error), qPrintable(error));
        QCOMPARE(Rows(s), 1);

        TReleaseList list;
        QVERIFY2(ReadReleaseList(s, &list, &error), qPrintable(error));
        QCOMPARE(list.Source, TReleaseList::TSource::Station);
        QCOMPARE(list.Releases.size(), 1);
        const TRelease& got = list.Releases[0];
        QCOMPARE(got.Digest, d);
        QCOMPARE(got.Name, r.Name);
        QCOMPARE(got.Note, r.Note);
        QCOMPARE(got.ProgramNumber, 7);
        QCOMPARE(got.ReleasedBy, QStringLiteral("qualite"));
        // ReleasedAt is stamped when the program is released, so it lies within a minute of now in
        // UTC.
        QVERIFY(qAbs(got.ReleasedAt.secsTo(QDateTime::currentDateTimeUtc())) < 60);
        QVERIFY(!got.Revoked());

        // A 16-digit prefix in upper case is enough to name the release to revoke.
        QVERIFY2(RevokeProgram(s, d.left(16).toUpper(), "Marc", "fuite sur K03", &error, &failure), qPrintable(error));
        QVERIFY2(ReadReleaseList(s, &list, &error), qPrintable(error));
        QVERIFY(list.Releases[0].Revoked());
        QCOMPARE(list.Releases[0].RevokedBy, QStringLiteral("Marc"));
        QCOMPARE(list.Releases[0].RevokeNote, QStringLiteral("fuite sur K03"));

        // Releasing again after a revoke adds a second row. Find then returns the row in force,
        // not the revoked one.
        QVERIFY2(ReleaseProgram(s, Release(d, 7, "V2.KRV"), &error), qPrintable(error));
        QVERIFY2(ReadReleaseList(s, &list, &error), qPrintable(error));
        QCOMPARE(list.Releases.size(), 2);
        QCOMPARE(list.Find(d)->Name, QStringLiteral("V2.KRV"));
        QVERIFY(!list.Find(d)->Revoked());
    }

    // What cannot be revoked is refused with why, and nothing changes.
    void revokeRefused_data()
    {
        QTest::addColumn<QString>("digest");
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("says");
        // Each refusal is checked by a fragment of its message. Only the blank note is reported as
        // Failed; every other refusal is reported as Unknown.
        QTest::newRow("unknown") << Digest("77") << "x" << int(TReleaseFailure::Unknown) << "Aucun programme";
        QTest::newRow("ambiguous") << Digest("0123456789abcdef").left(16) << "x" << int(TReleaseFailure::Unknown)
                                   << "plus de chiffres";
        QTest::newRow("too short") << Digest("0123456789abcdef").left(12) << "x" << int(TReleaseFailure::Unknown)
                                   << "16 premiers chiffres";
        QTest::newRow("revoked already") << Digest("dead") << "x" << int(TReleaseFailure::Unknown) << "déjà révoqué";
        // The note is only blanks, so a note is considered present only if it has text besides
        // spaces.
        QTest::newRow("no note") << Digest("0123456789abcdef0") << "  " << int(TReleaseFailure::Failed)
                                 << "note est obligatoire";
    }
    void revokeRefused()
    {
        QFETCH(QString, digest);
        QFETCH(QString, note);
        QFETCH(int, failure);
        QFETCH(QString, says);
        QTemporaryDir dir;
        const TRecordSettings s = StationOnly(dir);
        QString error;
        // All three programs get number 1; dead is revoked next, so the revoked-already row has
        // something to hit.
        for (const QString& d : {Digest("0123456789abcdef0"), Digest("0123456789abcdef1"), Digest("dead")})
            QVERIFY2(ReleaseProgram(s, Release(d, 1), &error), qPrintable(error));
        QVERIFY2(RevokeProgram(s, Digest("dead"), "Marc", "retiré", &error), qPrintable(error));
        // Starts at None, so the comparison proves RevokeProgram set the failure.
        TReleaseFailure got = TReleaseFailure::None;
        QVERIFY(!RevokeProgram(s, digest, "Marc", note, &error, &got));
        QCOMPARE(int(got), failure);
        QVERIFY2(error.contains(says), qPrintable(error));
        TReleaseList list;
        QVERIFY(ReadReleaseList(s, &list, &error));
        // Still three rows, and the first two, which were never revoked, are still in force: the
        // refusal changed nothing.
        QCOMPARE(list.Releases.size(), 3);
        QCOMPARE(list.Releases[0].Revoked() || list.Releases[1].Revoked(), false);
    }
};

ZIV_TEST(ReleaseListTest)
#include "ReleaseListTest.moc"
