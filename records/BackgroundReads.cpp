#include "records/BackgroundReads.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QHash>
#include <QMutex>
#include <QPromise>
#include <QThreadPool>
#include <memory>

namespace ziv {

namespace {

// Starts work on a thread of the pool; its future.
template <class R>
QFuture<R> RunInPool(std::function<R()> work)
{
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

// The walks of a chain under way, by the chain they walk, so that a reader may join one.
QMutex runningMutex;
QHash<QString, QFuture<TChainCheck>> runningWalks;

QString ChainKey(const TRecordSettings& s)
{
    return s.DatabasePath + QLatin1Char('\n') + s.Server + QLatin1Char('\n') + s.Station;
}

} // namespace

TBackgroundReads::TBackgroundReads(QObject* parent)
    : QObject(parent)
{
}

// The watchers are children of this object: they go with it, and their results with them.
TBackgroundReads::~TBackgroundReads() = default;

namespace {

// Gives future's result to done on reader's thread, unless the reader goes first.
template <class R>
void Tell(TBackgroundReads* reader, int* pending, QFuture<R> future, std::function<void(const R&)> done)
{
    ++*pending;
    auto* watcher = new QFutureWatcher<R>(reader);
    QObject::connect(watcher, &QFutureWatcherBase::finished, reader, [watcher, pending, done = std::move(done)] {
        --*pending;
        watcher->deleteLater();
        done(watcher->result());
    });
    watcher->setFuture(future);
}

} // namespace

void TBackgroundReads::CheckChain(const TRecordSettings& settings, std::function<void(const TChainCheck&)> done,
                                  bool joinRunning)
{
    const QString key = ChainKey(settings);
    QFuture<TChainCheck> future;
    {
        QMutexLocker lock(&runningMutex);
        const auto running = runningWalks.constFind(key);
        if (joinRunning && running != runningWalks.constEnd() && !running->isFinished()) {
            future = *running;
        } else {
            future = RunInPool<TChainCheck>([settings] { return VerifyRecordChain(settings); });
            runningWalks.insert(key, future);
        }
        // The walks that ended are forgotten.
        for (auto it = runningWalks.begin(); it != runningWalks.end();)
            it = it->isFinished() && it.key() != key ? runningWalks.erase(it) : std::next(it);
    }
    Tell<TChainCheck>(this, &pending_, future, std::move(done));
}

void TBackgroundReads::ReadReleases(const TRecordSettings& settings, std::function<void(const TReleaseRead&)> done)
{
    Tell<TReleaseRead>(this, &pending_, RunInPool<TReleaseRead>([settings] {
                           TReleaseRead read;
                           read.Ok = ReadReleaseList(settings, &read.List, &read.Error);
                           return read;
                       }),
                       std::move(done));
}

} // namespace ziv
