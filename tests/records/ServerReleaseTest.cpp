// The released programs on the factory's server (a real PostgreSQL server that the test
// starts): the server's roles decide who releases, the station keeps a copy of the list with
// the time it was fetched and uses it while the server is away, and the records' sender
// brings a revocation to the station at its next contact.
#include "PgServer.h"
#include "common/RecordsFixture.h"
#include "common/TestRegistry.h"
#include "records/RecordSender.h"
#include "records/ReleaseList.h"
#include "records/ReleaseStore.h"

#include <QSqlError>
#include <QSqlQuery>
#include <memory>

using namespace ziv;
using namespace ziv::test;

namespace {

QString Digest(const QString& head) { return head + QString(64 - head.size(), QLatin1Char('0')); }

TRelease Release(const QString& digest, int number = 7)
{
    TRelease r;
    r.Digest = digest;
    r.Name = QStringLiteral("POMPE.KRV");
    r.ProgramNumber = number;
    r.Note = QStringLiteral("essais du 12/12");
    r.ReleasedBy = QStringLiteral("qualite");
    return r;
}

// The station's copy: its rows and its last fetch.
struct Copy {
    QVector<TRelease> Rows;
    TReleaseFetch Fetch;
};

Copy StationCopy(const TRecordSettings& s)
{
    Copy c;
    TSqlConnection station;
    QString error;
    if (!station.OpenStation(s.DatabasePath, &error)) {
        qWarning("%s", qPrintable(error));
        return c;
    }
    QSqlDatabase db = station.Db();
    ReadReleaseRows(db, QStringLiteral("release_copy"), &c.Rows, &error);
    ReadReleaseFetch(db, ReleaseServerKey(s.Server), &c.Fetch, &error);
    return c;
}

} // namespace

class ServerReleaseTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<PgServer> server_;
    QTemporaryDir dir_;
    int stations_ = 0;

    // A new station of this server.
    TRecordSettings NewStation()
    {
        TRecordSettings s;
        s.DatabasePath = dir_.filePath(QStringLiteral("poste%1.sqlite").arg(++stations_));
        s.Station = QStringLiteral("POSTE-%1").arg(stations_);
        s.Server = server_->Connection();
        return s;
    }
    bool Sql(const QString& sql)
    {
        TSqlConnection c;
        QString error;
        if (!c.OpenServer(server_->Connection(), &error))
            return false;
        QSqlDatabase db = c.Db();
        QSqlQuery q(db);
        if (q.exec(sql))
            return true;
        qWarning("%s", qPrintable(q.lastError().text()));
        return false;
    }

private slots:
    void initTestCase()
    {
        server_ = std::make_unique<PgServer>();
        QVERIFY2(server_->Create(), qPrintable(server_->Error()));
    }
    void cleanupTestCase() { server_.reset(); }
    void init()
    {
        QVERIFY2(server_->Start(), qPrintable(server_->Error()));
        QVERIFY2(server_->Empty(), qPrintable(server_->Error()));
    }

    // A release on the server reaches the releasing station's copy at once; another station
    // reads it from the server; a revocation there is on the server for all.
    void releasedOnTheServer()
    {
        const TRecordSettings a = NewStation();
        const TRecordSettings b = NewStation();
        QString error;
        QVERIFY2(ReleaseProgram(a, Release(Digest("c0ffee")), &error), qPrintable(error));
        QVERIFY2(ReleaseProgram(b, Release(Digest("c0ffee")), &error), qPrintable(error)); // left as it is
        const Copy copy = StationCopy(a);
        QCOMPARE(copy.Rows.size(), 1);
        QVERIFY(copy.Fetch.FetchedAt.isValid());
        QVERIFY(copy.Fetch.Error.isEmpty());

        TReleaseList list;
        QVERIFY2(ReadReleaseList(b, &list, &error), qPrintable(error));
        QCOMPARE(list.Source, TReleaseList::TSource::Server);
        QCOMPARE(list.Releases.size(), 1);
        QVERIFY2(RevokeProgram(b, Digest("c0ffee").left(16), "Marc", "retiré", &error), qPrintable(error));
        QVERIFY2(ReadReleaseList(a, &list, &error), qPrintable(error));
        QVERIFY(list.Releases[0].Revoked());
        QCOMPARE(list.Releases[0].RevokeNote, QStringLiteral("retiré"));
    }

    // A login granted only the reading of the list: it reads it, its release and its
    // revocation are refused by the server, and the message says that the role was refused.
    void roleRefused()
    {
        const TRecordSettings quality = NewStation();
        QString error;
        QVERIFY2(ReleaseProgram(quality, Release(Digest("abc")), &error), qPrintable(error));
        QVERIFY(Sql("DROP ROLE IF EXISTS atelier"));
        QVERIFY(Sql("CREATE ROLE atelier LOGIN"));
        QVERIFY(Sql("GRANT SELECT ON release, schema_version TO atelier"));
        TRecordSettings line = NewStation();
        line.Server.replace(QStringLiteral("user=ziv"), QStringLiteral("user=atelier"));

        TReleaseList list;
        QVERIFY2(ReadReleaseList(line, &list, &error), qPrintable(error));
        QCOMPARE(list.Source, TReleaseList::TSource::Server);
        QCOMPARE(list.Releases.size(), 1);
        TReleaseFailure failure = TReleaseFailure::None;
        QVERIFY(!ReleaseProgram(line, Release(Digest("def")), &error, &failure));
        QCOMPARE(failure, TReleaseFailure::Refused);
        QVERIFY2(error.contains("refuse") && error.contains("atelier"), qPrintable(error));
        failure = TReleaseFailure::None;
        QVERIFY(!RevokeProgram(line, Digest("abc"), "Marc", "non", &error, &failure));
        QCOMPARE(failure, TReleaseFailure::Refused);
        QVERIFY2(ReadReleaseList(quality, &list, &error), qPrintable(error));
        QCOMPARE(list.Releases.size(), 1);
        QVERIFY(!list.Releases[0].Revoked());

        // The command line: refused, exit 1, with why; the list is read.
        const Station cli(QStringLiteral("POSTE-CLI"), line.Server);
        Station::Run run = cli.Cli({"release", cli.Path("p.KRV"), "--note", "essai"});
        QCOMPARE(run.Code, 1);
        QVERIFY2(QString::fromLocal8Bit(run.Err).contains("atelier"), run.Err.constData());
        run = cli.Cli({"release", "--list", "--json"});
        QVERIFY2(run.Code == 0, run.Err.constData());
        QCOMPARE(run.Out.count('\n'), 1);
    }

    // The server away: a station that fetched the list once uses its copy, with its time
    // and why; one that never did has no list (the gate refuses).
    void serverAway()
    {
        const TRecordSettings fetched = NewStation();
        const TRecordSettings never = NewStation();
        QString error;
        QVERIFY2(ReleaseProgram(fetched, Release(Digest("abc")), &error), qPrintable(error));
        const QDateTime before = QDateTime::currentDateTimeUtc();
        TReleaseList list;
        QVERIFY2(ReadReleaseList(fetched, &list, &error), qPrintable(error));
        QVERIFY(server_->Stop());

        QVERIFY2(ReadReleaseList(fetched, &list, &error), qPrintable(error));
        QCOMPARE(list.Source, TReleaseList::TSource::Copy);
        QCOMPARE(list.Releases.size(), 1);
        QVERIFY(list.FetchedAt >= before.addSecs(-1) && list.FetchedAt <= QDateTime::currentDateTimeUtc());
        QVERIFY2(!list.ServerError.isEmpty(), "why the copy is used");
        QVERIFY(!StationCopy(fetched).Fetch.Error.isEmpty()); // noted for the gate

        QVERIFY2(ReadReleaseList(never, &list, &error), qPrintable(error));
        QCOMPARE(list.Source, TReleaseList::TSource::None);
        QVERIFY(list.Releases.isEmpty());
        QVERIFY(!list.ServerError.isEmpty());

        TReleaseFailure failure = TReleaseFailure::None;
        QVERIFY(!ReleaseProgram(fetched, Release(Digest("def")), &error, &failure));
        QCOMPARE(failure, TReleaseFailure::Failed);
        QVERIFY(server_->Start());
    }

    // The records' sender: a station's next contact with the server (a record sent) brings
    // a revocation made elsewhere into its copy; a look without records does too, once
    // ReleaseRefreshMs has passed (the first look of a sender is one).
    void senderRefreshesTheCopy()
    {
        const TRecordSettings quality = NewStation();
        const TRecordSettings line = NewStation();
        QString error;
        QVERIFY2(ReleaseProgram(quality, Release(Digest("abc")), &error), qPrintable(error));
        TStationRecords records(line.DatabasePath, line.Station);
        QVERIFY2(records.Open(&error), qPrintable(error));
        TRecordSender sender(line.DatabasePath, line.Server, 3600000);
        QVERIFY(sender.WaitSent(20000));
        QCOMPARE(StationCopy(line).Rows.size(), 1); // the first look

        QVERIFY2(RevokeProgram(quality, Digest("abc"), "Marc", "retiré", &error), qPrintable(error));
        QVERIFY(sender.WaitSent(20000));
        QVERIFY(!StationCopy(line).Rows[0].Revoked()); // no contact yet
        QVERIFY2(records.Append(SampleRecord(), &error), qPrintable(error));
        QVERIFY(sender.WaitSent(20000));
        QVERIFY(StationCopy(line).Rows[0].Revoked());

        // Found away while sending: noted, the copy kept.
        QVERIFY(server_->Stop());
        QVERIFY2(records.Append(SampleRecord(), &error), qPrintable(error));
        QVERIFY(!sender.WaitSent(20000));
        const Copy copy = StationCopy(line);
        QCOMPARE(copy.Rows.size(), 1);
        QVERIFY(!copy.Fetch.Error.isEmpty());
        QVERIFY(copy.Fetch.TriedAt > copy.Fetch.FetchedAt);
        QVERIFY(server_->Start());
    }
};

ZIV_TEST(ServerReleaseTest)
#include "ServerReleaseTest.moc"
