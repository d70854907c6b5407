// The flash records on a station of a million records: writing one record, the story of one
// serial number, the history window shown, and the sending to a PostgreSQL server started
// for the run (as the tests start it). build/bin/ziv_bench_history [RECORDS]
#include "../tests/records/PgServer.h"
#include "bench/BenchHome.h"
#include "bench/BenchProgram.h"
#include "link/ProgramDigest.h"
#include "records/RecordChain.h"
#include "records/RecordQuery.h"
#include "records/RecordSchema.h"
#include "records/RecordSender.h"
#include "records/RecordSettings.h"
#include "records/ReleaseList.h"
#include "records/StationDatabase.h"
#include "sim/VirtualBlock.h"
#include "station/ReleaseGate.h"
#include "tester/HistoriqueDlg.h"
#include "tester/RecordTableModel.h"
#include "ui/AppContext.h"

#include <QLabel>

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimeZone>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace ziv;

namespace {

// Builds a synthetic record whose fields cycle with i. For example, i = 100005 gives station
// POSTE-2 (100005 % 4 = 1), serial 10000005 and program PROGRAMME-5.KRV. Serials repeat every
// 100,000, so a million records give ten per serial. Every seventeenth record (i % 17 == 0) is a
// "verification" result with 2 mismatches, and all others are "ok".
TFlashRecord Record(int i, const QDateTime& first)
{
    TFlashRecord r;
    r.Id = NewRecordId();
    r.Station = QStringLiteral("POSTE-%1").arg(i % 4 + 1);
    r.Operator = QStringLiteral("Opérateur %1").arg(i % 7);
    r.Port = QStringLiteral("/dev/ttyUSB%1").arg(i % 16);
    r.Serial = QStringLiteral("%1").arg(10000000 + i % 100000); // ten attempts per block
    r.Program = QStringLiteral("PROGRAMME-%1.KRV").arg(i % 20);
    // The digest field is 64 copies of the hex digit at i % 16, so it has the right length and
    // alphabet without any hashing cost.
    r.Sha256 = QString(64, QLatin1Char("0123456789abcdef"[i % 16]));
    r.ToolVersion = RecordToolVersion();
    // Starts are 3 s apart and each attempt lasts 21 s, so records overlap in time but stay
    // ordered by index. The 3LL keeps the product in 64 bits.
    r.Start = first.addSecs(i * 3LL);
    r.End = r.Start.addSecs(21);
    r.Result = i % 17 ? QStringLiteral("ok") : QStringLiteral("verification");
    r.Mismatches = i % 17 ? 0 : 2;
    // Every phase gets the same duration, from 1000 to 1099 ms depending on i.
    for (qint64& ms : r.PhaseMs)
        ms = 1000 + i % 100;
    return r;
}

// The processor time used so far by every thread of the process (ms).
double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // Whole seconds and nanoseconds are both converted to milliseconds before adding.
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Takes the vector by value, so the caller's order is kept. For even sizes it returns the upper
// middle: four values give index 2. Empty gives 0.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// The records written straight into the table, in transactions of 50,000, numbered and
// chained as the station's writer does; station: all of them of that station.
bool Fill(const QString& path, int n, const QDateTime& first, const QString& station = {})
{
    TSqlConnection c;
    QString error;
    if (!c.OpenStation(path, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    QSqlDatabase db = c.Db();
    QSqlQuery q(db);
    // Prepared once and rebound for every row, so the statement is not parsed a million times.
    q.prepare(InsertRecordSql(false));
    // Each record's Chain is ChainValue of the previous chain and the record, with Seq counting
    // from 1. Records must therefore be built and inserted in index order.
    QString chain = ChainStart();
    for (int i = 0; i < n; ++i) {
        // Transactions open at i = 0, 50000, 100000… and commit at 49999, 99999… or at the last
        // record. For example, n = 120000 gives three transactions, and the last covers 100000 to
        // 119999.
        if (i % 50000 == 0)
            db.transaction();
        TFlashRecord r = Record(i, first);
        // The station override is applied before ChainValue, so the chain is computed over the
        // record exactly as it is inserted.
        if (!station.isEmpty())
            r.Station = station;
        r.Seq = i + 1;
        r.Chain = chain = ChainValue(chain, r);
        // Values are bound by position, in the order RecordValues returns them, to the
        // placeholders of InsertRecordSql.
        const QVariantList values = RecordValues(r);
        for (int v = 0; v < values.size(); ++v)
            q.bindValue(v, values[v]);
        if (!q.exec()) {
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
            return false;
        }
        if (i % 50000 == 49999 || i == n - 1)
            db.commit();
    }
    return true;
}

// The release gate's check before each block, with 1,000 releases in the station's list:
// the first (it opens the database), then 10,000 in a row, a check after each record
// written (the database changed, the list not), and one after a change of the list.
bool BenchReleaseGate()
{
    QTemporaryDir dir;
    TRecordSettings settings;
    settings.DatabasePath = dir.filePath("liberations.sqlite");
    settings.Station = QStringLiteral("BANC");
    // With ReleaseRequired set, the gate allows the program only when its digest is in the release
    // list.
    settings.ReleaseRequired = true;
    const TAdressage& table = sim::TVirtualBlock::ShippedAddressing();
    const TProgramme programme = bench::BenchProgram(16);
    // The digest of the bench program with the shipped addressing is the value released below, so
    // every timed check is expected to allow it.
    const QString digest = ProgramDigest(programme, table);
    {
        TSqlConnection c;
        QString error;
        if (!c.OpenStation(settings.DatabasePath, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return false;
        }
        QSqlDatabase db = c.Db();
        // 999 filler releases in one transaction. Each digest is the SHA-256 hex of the decimal
        // string of i, and with the bench program's own release the list holds 1,000.
        db.transaction();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO release (digest, name, program_number, note, released_by, released_at) "
                                 "VALUES (?, ?, ?, 'banc', 'qualite', '2026-12-13T10:00:00.000Z')"));
        for (int i = 0; i < 999; ++i) {
            q.addBindValue(QString::fromLatin1(
                QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha256).toHex()));
            q.addBindValue(QStringLiteral("P%1.KRV").arg(i));
            // Program numbers cycle through 0 to 255.
            q.addBindValue(i % 256);
            q.exec();
        }
        db.commit();
    }
    TRelease r;
    r.Digest = digest;
    r.Name = QStringLiteral("BANC.KRV");
    r.ProgramNumber = 0;
    QString error;
    // The thousandth release, the program under test. A failure here ends the bench before
    // anything is timed.
    if (!ReleaseProgram(settings, r, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    const TReleaseGate gate(settings);
    // Returns the check's time in ms, or -1 when the gate refuses. A refusal therefore shows as a
    // negative minimum in the test further down.
    const auto time = [&] {
        QElapsedTimer t;
        t.start();
        const bool allowed = gate.Check(programme, table, QStringLiteral("BANC.KRV")).Allowed;
        const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
        return allowed ? ms : -1.0;
    };
    // Timed on its own: per the table it prints, the first check opens the database, which the
    // later checks do not repeat.
    const double first = time();
    std::vector<double> checks;
    for (int i = 0; i < 10000; ++i)
        checks.push_back(time());
    std::vector<double> afterRecord;
    {
        // 200 records appended through the station writer, with a check timed after each. The
        // database changes while the release list does not.
        TStationRecords records(settings.DatabasePath, settings.Station);
        records.Open();
        for (int i = 0; i < 200; ++i) {
            records.Append(Record(i, QDateTime::currentDateTimeUtc()), nullptr);
            afterRecord.push_back(time());
        }
    }
    std::vector<double> afterChange;
    for (int i = 0; i < 20; ++i) {
        // Revokes one filler release per round, the same hash of i as inserted above, so the list
        // changes but the bench program stays released.
        RevokeProgram(
            settings,
            QString::fromLatin1(QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha256).toHex()),
            "banc", "banc", nullptr);
        afterChange.push_back(time());
    }
    // Of which the program's digest, which every check makes anew.
    std::vector<double> digests;
    // The digest alone, timed 2,000 times, shows how much of a check it accounts for.
    for (int i = 0; i < 2000; ++i) {
        QElapsedTimer t;
        t.start();
        ProgramDigest(programme, table);
        digests.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    // Used only on vectors filled above, so max_element never sees an empty range.
    const auto worst = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    // Any negative time means the gate refused the released program at least once, and the run
    // fails.
    if (std::min({first, *std::min_element(afterChange.begin(), afterChange.end()),
                  *std::min_element(checks.begin(), checks.end()),
                  *std::min_element(afterRecord.begin(), afterRecord.end())}) < 0) {
        std::fprintf(stderr, "the gate refused the released program\n");
        return false;
    }
    std::printf("\n%-44s %10s %10s %10s\n", "release gate, 1,000 releases", "median", "worst", "goal");
    std::printf("%-44s %8.3f ms %8.3f ms %10s\n", "a check (10,000 in a row)", Median(checks), worst(checks), "< 1 ms");
    std::printf("%-44s %8.3f ms\n", "  the same, 99th percentile", Percentile(checks, 0.99));
    std::printf("%-44s %8.3f ms %8.3f ms %10s\n", "a check after each record written (200)", Median(afterRecord),
                worst(afterRecord), "< 1 ms");
    std::printf("%-44s %8.3f ms %8.3f ms\n", "  of which the program's digest (16 equations)", Median(digests),
                worst(digests));
    std::printf("%-44s %8.3f ms %21s\n", "the first check (opens the database)", first, "");
    std::printf("%-44s %8.3f ms %8.3f ms\n", "a check after a change of the list (20)", Median(afterChange),
                worst(afterChange));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const bench::TTemporaryHome home;
    // The offscreen platform lets the history window be created without a display, unless the
    // caller chose a platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // At least 1,000 records: "500" or a non-number gives 1000, and no argument gives a million.
    const int n = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 1000000;
    QTemporaryDir dir;
    const QString path = dir.filePath("poste.sqlite");
    // A fixed start with an offset of 3600 s from UTC keeps every run's timestamps the same.
    const QDateTime first(QDate(2025, 1, 6), QTime(7, 0), QTimeZone(3600));

    QElapsedTimer t;
    t.start();
    if (!Fill(path, n, first))
        return 1;
    std::printf("%d records written in bulk: %.1f s\n", n, static_cast<double>(t.elapsed()) / 1000.0);

    // One record, as a flash writes it: through the station's writer.
    std::vector<double> write;
    {
        // Appends go through the station writer for POSTE-1. Record(n + i) continues the field
        // cycles after the bulk records.
        TStationRecords records(path, QStringLiteral("POSTE-1"));
        if (!records.Open())
            return 1;
        for (int i = 0; i < 500; ++i) {
            QElapsedTimer w;
            w.start();
            QString error;
            // A failed append stops the bench, since the following timings expect all 500 records.
            if (!records.Append(Record(n + i, first), &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
            write.push_back(static_cast<double>(w.nsecsElapsed()) / 1e6);
        }
    }

    // The story of one block: every attempt of a serial number, oldest first.
    std::vector<double> story;
    {
        TSqlConnection c;
        QString error;
        c.OpenStation(path, &error);
        QSqlDatabase db = c.Db();
        for (int i = 0; i < 200; ++i) {
            TRecordFilter f;
            // The multiplier 7919 spreads the 200 lookups over the serial range. For example, i =
            // 13 gives 102947 % 100000 = 2947, which is serial 10002947.
            f.Serial = QStringLiteral("%1").arg(10000000 + (i * 7919) % 100000);
            QVector<TFlashRecord> records;
            QElapsedTimer s;
            s.start();
            ReadRecords(db, f, &records, &error);
            story.push_back(static_cast<double>(s.nsecsElapsed()) / 1e6);
            // With fewer than 10 records for a serial, the timing is not of a full story (for
            // example, with a small record count), so it is reported.
            if (records.size() < 10)
                std::fprintf(stderr, "story of %s: %lld records\n", qPrintable(f.Serial),
                             static_cast<long long>(records.size()));
        }
    }

    // The history window opened on the whole database, shown with its first page.
    std::vector<double> window;
    // Each round builds a fresh context and dialog. The time covers construction, show and one
    // pass of the event loop.
    for (int i = 0; i < 5; ++i) {
        TAppContext ctx;
        QElapsedTimer w;
        w.start();
        THistoriqueDlg dlg(ctx, path, QString());
        dlg.show();
        QApplication::processEvents();
        window.push_back(static_cast<double>(w.nsecsElapsed()) / 1e6);
        // Reports when the dialog is not ready or counts fewer than the n bulk records.
        if (!dlg.Ready() || dlg.Model()->Total() < n)
            std::fprintf(stderr, "window: %s\n", qPrintable(dlg.lbTotal()->text()));
    }
    // The check of the chain that the windows started beside them ends before anything else is timed.
    QThreadPool::globalInstance()->waitForDone();

    // The chain of every record walked, as history --verify does on a station without a server.
    std::vector<double> verify;
    std::vector<double> verifyCpu; // the processor time of every thread, for a machine shared with others
    // Three runs without a server, so only the station's own chain is walked.
    for (int i = 0; i < 3; ++i) {
        const double cpu = ProcessCpuMs();
        TRecordSettings settings;
        settings.DatabasePath = path;
        settings.Station = QStringLiteral("POSTE-1");
        QElapsedTimer v;
        v.start();
        const TChainCheck check = VerifyRecordChain(settings);
        verify.push_back(static_cast<double>(v.nsecsElapsed()) / 1e6);
        verifyCpu.push_back(ProcessCpuMs() - cpu);
        // The expected count is the n bulk records plus the 500 appended through the writer.
        if (check.ExitCode() != 0 || check.Local.Records != n + 500)
            std::fprintf(stderr, "verify: %s (%lld records)\n", qPrintable(check.Verdict()),
                         static_cast<long long>(check.Local.Records));
    }

    std::printf("\n%-44s %10s %10s %10s\n", "", "median", "p95", "goal");
    std::printf("%-44s %8.3f ms %8.3f ms %10s\n", "writing one record", Median(write), Percentile(write, 0.95),
                "< 2 ms");
    std::printf("%-44s %8.3f ms %8.3f ms %10s\n", "the story of one serial number (10 records)", Median(story),
                Percentile(story, 0.95), "< 5 ms");
    std::printf("%-44s %8.1f ms %8.1f ms %10s\n", "the history window shown", Median(window), Percentile(window, 0.95),
                "< 200 ms");
    std::printf("%-44s %8.0f ms %8.0f ms %10s\n", "the chain of every record checked", Median(verify),
                Percentile(verify, 0.95), "< 3000 ms");
    std::printf("%-44s %8.0f ms %8.0f ms\n", "  the same, processor time of its threads", Median(verifyCpu),
                Percentile(verifyCpu, 0.95));

    // Sending to a server: the first 100,000 records (or all when fewer).
    ziv::test::PgServer server;
    // A PostgreSQL server is started for the run. If it cannot be started, the bench ends with
    // exit code 1.
    if (!server.Create()) {
        std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(server.Error()));
        return 1;
    }
    QTemporaryDir sendDir;
    const QString sendPath = sendDir.filePath("envoi.sqlite");
    // A separate database of at most 100,000 records, all of station POSTE-1, so every record sent
    // belongs to the station verified below.
    const int toSend = std::min(n, 100000);
    if (!Fill(sendPath, toSend, first, QStringLiteral("POSTE-1")))
        return 1;
    TRecordPusher pusher(sendPath, server.Connection());
    QElapsedTimer s;
    s.start();
    QString error;
    qint64 sent = 0;
    if (!pusher.Push(&error, &sent)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // The rate is records sent divided by wall seconds of the whole push.
    const double seconds = static_cast<double>(s.elapsed()) / 1000.0;
    std::printf("%-44s %8.0f /s (%lld records in %.1f s, batches of %d) goal >= 2000/s\n", "sending to the server",
                static_cast<double>(sent) / seconds, static_cast<long long>(sent), seconds, pusher.BatchSize);
    // The station's chain and the server's copy of it, as history --verify does with a server.
    TRecordSettings settings;
    settings.DatabasePath = sendPath;
    settings.Station = QStringLiteral("POSTE-1");
    settings.Server = server.Connection();
    // A copy without a server gives the station-only time, printed beside the check against the
    // server for comparison.
    TRecordSettings alone = settings;
    alone.Server.clear();
    s.restart();
    VerifyRecordChain(alone);
    const qint64 stationAlone = s.elapsed();
    s.restart();
    const TChainCheck check = VerifyRecordChain(settings);
    std::printf("%-44s %8lld ms (the station's alone %lld ms; %lld records on the station, %lld of its station "
                "on the server): %s\n",
                "the chain checked against the server", static_cast<long long>(s.elapsed()),
                static_cast<long long>(stationAlone), static_cast<long long>(check.Local.Records),
                static_cast<long long>(check.Server.Records), qPrintable(check.Verdict()));
    // The release gate bench runs last, on its own temporary database.
    if (!BenchReleaseGate())
        return 1;
    return 0;
}
