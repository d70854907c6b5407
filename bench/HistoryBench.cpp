// The flash records on a station of a million records: writing one record, the story of one
// serial number, the history window shown, and the sending to a PostgreSQL server started
// for the run (as the tests start it). build/bin/ziv_bench_history [RECORDS]
#include "../tests/records/PgServer.h"
#include "records/RecordChain.h"
#include "records/RecordQuery.h"
#include "records/RecordSchema.h"
#include "records/RecordSender.h"
#include "records/StationDatabase.h"
#include "tester/HistoriqueDlg.h"
#include "tester/RecordTableModel.h"
#include "ui/AppContext.h"

#include <QLabel>

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimeZone>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace ziv;

namespace {

TFlashRecord Record(int i, const QDateTime& first)
{
    TFlashRecord r;
    r.Id = NewRecordId();
    r.Station = QStringLiteral("POSTE-%1").arg(i % 4 + 1);
    r.Operator = QStringLiteral("Opérateur %1").arg(i % 7);
    r.Port = QStringLiteral("/dev/ttyUSB%1").arg(i % 16);
    r.Serial = QStringLiteral("%1").arg(10000000 + i % 100000); // ten attempts per block
    r.Program = QStringLiteral("PROGRAMME-%1.KRV").arg(i % 20);
    r.Sha256 = QString(64, QLatin1Char("0123456789abcdef"[i % 16]));
    r.ToolVersion = RecordToolVersion();
    r.Start = first.addSecs(i * 3LL);
    r.End = r.Start.addSecs(21);
    r.Result = i % 17 ? QStringLiteral("ok") : QStringLiteral("verification");
    r.Mismatches = i % 17 ? 0 : 2;
    for (qint64& ms : r.PhaseMs)
        ms = 1000 + i % 100;
    return r;
}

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

// The records written straight into the table, in transactions of 50,000.
bool Fill(const QString& path, int n, const QDateTime& first)
{
    TSqlConnection c;
    QString error;
    if (!c.OpenStation(path, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    QSqlDatabase db = c.Db();
    QSqlQuery q(db);
    q.prepare(InsertRecordSql(false));
    QString chain = ChainStart();
    for (int i = 0; i < n; ++i) {
        if (i % 50000 == 0)
            db.transaction();
        TFlashRecord r = Record(i, first);
        r.Seq = i + 1;
        r.Chain = chain = ChainValue(chain, r);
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

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 1000000;
    QTemporaryDir dir;
    const QString path = dir.filePath("poste.sqlite");
    const QDateTime first(QDate(2025, 1, 6), QTime(7, 0), QTimeZone(3600));

    QElapsedTimer t;
    t.start();
    if (!Fill(path, n, first))
        return 1;
    std::printf("%d records written in bulk: %.1f s\n", n, static_cast<double>(t.elapsed()) / 1000.0);

    // One record, as a flash writes it: through the station's writer.
    std::vector<double> write;
    {
        TStationRecords records(path, QStringLiteral("POSTE-1"));
        if (!records.Open())
            return 1;
        for (int i = 0; i < 500; ++i) {
            QElapsedTimer w;
            w.start();
            QString error;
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
            f.Serial = QStringLiteral("%1").arg(10000000 + (i * 7919) % 100000);
            QVector<TFlashRecord> records;
            QElapsedTimer s;
            s.start();
            ReadRecords(db, f, &records, &error);
            story.push_back(static_cast<double>(s.nsecsElapsed()) / 1e6);
            if (records.size() < 10)
                std::fprintf(stderr, "story of %s: %lld records\n", qPrintable(f.Serial),
                             static_cast<long long>(records.size()));
        }
    }

    // The history window opened on the whole database, shown with its first page.
    std::vector<double> window;
    for (int i = 0; i < 5; ++i) {
        TAppContext ctx;
        QElapsedTimer w;
        w.start();
        THistoriqueDlg dlg(ctx, path, QString());
        dlg.show();
        QApplication::processEvents();
        window.push_back(static_cast<double>(w.nsecsElapsed()) / 1e6);
        if (!dlg.Ready() || dlg.Model()->Total() < n)
            std::fprintf(stderr, "window: %s\n", qPrintable(dlg.lbTotal()->text()));
    }
    // The check of the chain that the windows started beside them ends before anything else is timed.
    QThreadPool::globalInstance()->waitForDone();

    std::printf("\n%-44s %10s %10s %10s\n", "", "median", "p95", "goal");
    std::printf("%-44s %8.3f ms %8.3f ms %10s\n", "writing one record", Median(write), Percentile(write, 0.95),
                "< 2 ms");
    std::printf("%-44s %8.3f ms %8.3f ms %10s\n", "the story of one serial number (10 records)", Median(story),
                Percentile(story, 0.95), "< 5 ms");
    std::printf("%-44s %8.1f ms %8.1f ms %10s\n", "the history window shown", Median(window), Percentile(window, 0.95),
                "< 200 ms");

    // Sending to a server: the first 100,000 records (or all when fewer).
    ziv::test::PgServer server;
    if (!server.Create()) {
        std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(server.Error()));
        return 1;
    }
    QTemporaryDir sendDir;
    const QString sendPath = sendDir.filePath("envoi.sqlite");
    const int toSend = std::min(n, 100000);
    if (!Fill(sendPath, toSend, first))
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
    const double seconds = static_cast<double>(s.elapsed()) / 1000.0;
    std::printf("%-44s %8.0f /s (%lld records in %.1f s, batches of %d) goal >= 2000/s\n", "sending to the server",
                static_cast<double>(sent) / seconds, static_cast<long long>(sent), seconds, pusher.BatchSize);
    return 0;
}
