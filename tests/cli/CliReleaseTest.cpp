// ziv8o5 release on a station without a server: its exit statuses, and the list's JSON.
#include "common/RecordsFixture.h"
#include "common/TestRegistry.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace ziv;
using namespace ziv::test;

// Every test makes its own Station named POSTE-1, without a server, and reads the command's exit
// status, its standard output and its error output.
class CliReleaseTest : public QObject {
    Q_OBJECT
private slots:
    // Each command line run on a station where p.KRV is released: its exit status and a
    // word of what it says. DIGEST stands for p.KRV's digest, PREFIX for its first 16 digits.
    void exitStatus_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says"); // on the error output
        // Releasing an already released program again still exits 0.
        QTest::newRow("released again") << QStringList{"release", "p.KRV"} << 0 << "Programme libéré";
        QTest::newRow("incomplete program") << QStringList{"release", "incomplet.KRV"} << 1 << "incomplet";
        QTest::newRow("no such file") << QStringList{"release", "absent.KRV"} << 2 << "absent.KRV";
        // Revoking demands a note: without one the command is misused and exits 2.
        QTest::newRow("revoke without note") << QStringList{"release", "--revoke", "PREFIX"} << 2 << "note";
        // A well-formed prefix that matches no release exits 1, not 2.
        QTest::newRow("revoke unknown") << QStringList{"release", "--revoke", "0123456789abcdef", "--note", "x"} << 1
                                        << "Aucun programme libéré";
        // A file and --revoke together are a misuse; the message names --revoke.
        QTest::newRow("revoke a file") << QStringList{"release", "p.KRV", "--revoke", "PREFIX", "--note", "x"} << 2
                                       << "--revoke";
        QTest::newRow("json without list") << QStringList{"release", "p.KRV", "--json"} << 2 << "--list";
        QTest::newRow("unknown option") << QStringList{"release", "p.KRV", "--force"} << 2 << "usage";
        QTest::newRow("revoked") << QStringList{"release", "--revoke", "PREFIX", "--note", "fuite"} << 0 << "révoqué";
    }
    void exitStatus()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, says);
        Station s(QStringLiteral("POSTE-1"));
        // K01 says three equations, the file has two.
        s.Write("incomplet.KRV", QByteArray(RecordsProgram).replace("K01=02", "K01=03"));
        // The first release prints p.KRV's digest on standard output; it must be 64 characters
        // long.
        const Station::Run first = s.Cli({"release", s.Path("p.KRV"), "--note", "essais"});
        QVERIFY2(first.Code == 0, first.Err.constData());
        const QString digest = QString::fromLatin1(first.Out.trimmed());
        QCOMPARE(digest.size(), 64);
        for (QString& a : args)
            a = a == "PREFIX" ? digest.left(16) : a.endsWith(".KRV") ? s.Path(a) : a;
        const Station::Run run = s.Cli(args);
        QVERIFY2(run.Code == code, run.Err.constData());
        // The expected word is looked for on the error output only.
        QVERIFY2(QString::fromLocal8Bit(run.Err).contains(says), run.Err.constData());
    }

    // --list --json: one object per release with the keys of the list, revoked or not.
    void listAsJson()
    {
        Station s(QStringLiteral("POSTE-1"));
        // q.KRV differs from p.KRV only in K00 (07 to 08), so it gets its own digest and program
        // number 8.
        s.Write("q.KRV", QByteArray(RecordsProgram).replace("K00=07", "K00=08"));
        QVERIFY(s.Cli({"release", s.Path("p.KRV"), "--note", "lot 4"}).Code == 0);
        const Station::Run q = s.Cli({"release", s.Path("q.KRV")});
        QVERIFY(q.Code == 0);
        // Revokes q.KRV by the full digest its release printed.
        QVERIFY(s.Cli({"release", "--revoke", QString::fromLatin1(q.Out.trimmed()), "--note", "fuite"}).Code == 0);
        const Station::Run run = s.Cli({"release", "--list", "--json"});
        QVERIFY2(run.Code == 0, run.Err.constData());
        const QList<QByteArray> lines = run.Out.trimmed().split('\n');
        // One line per release, in release order: o[0] is p.KRV, o[1] is q.KRV.
        QCOMPARE(lines.size(), 2);
        const QStringList keys{"digest",      "name",       "program_number", "note",       "released_by",
                               "released_at", "revoked_by", "revoked_at",     "revoke_note"};
        QJsonObject o[2];
        for (int i = 0; i < 2; ++i) {
            QJsonParseError e;
            o[i] = QJsonDocument::fromJson(lines[i], &e).object();
            QVERIFY2(e.error == QJsonParseError::NoError, lines[i].constData());
            QStringList got = o[i].keys();
            QStringList want = keys;
            got.sort();
            want.sort();
            // The keys are compared sorted, so their order does not matter; both objects carry all
            // nine, revoked or not.
            QCOMPARE(got, want);
        }
        QCOMPARE(o[0]["name"].toString(), QStringLiteral("p.KRV"));
        QCOMPARE(o[0]["program_number"].toInt(), 7);
        QCOMPARE(o[0]["note"].toString(), QStringLiteral("lot 4"));
        // A release never revoked still has revoked_at, as an empty string.
        QCOMPARE(o[0]["revoked_at"].toString(), QString());
        QCOMPARE(o[1]["program_number"].toInt(), 8);
        QCOMPARE(o[1]["revoke_note"].toString(), QStringLiteral("fuite"));
        QVERIFY(!o[1]["revoked_by"].toString().isEmpty());
        // revoked_at is an ISO date and time with milliseconds.
        QVERIFY(QDateTime::fromString(o[1]["revoked_at"].toString(), Qt::ISODateWithMs).isValid());
    }
};

ZIV_TEST(CliReleaseTest)
#include "CliReleaseTest.moc"
