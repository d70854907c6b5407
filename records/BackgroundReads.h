#pragma once
// The reads of the records that may take seconds run beside the window, never on its thread:
// the walk of a station's chain (a million records), the server's list of released programs
// (a server that does not answer holds the connection until its time-out). Each read runs on
// a thread of Qt's pool and gives its result, by a queued call on the asker's thread, to the
// function that asked for it. When the reader goes first (its window closed), the read ends
// unheard: nothing it found is given to anyone.
#include "records/RecordChain.h"
#include "records/RecordSettings.h"
#include "records/ReleaseList.h"

#include <QObject>
#include <functional>

namespace ziv {

// What reading the list of released programs gave.
struct TReleaseRead {
    bool Ok = false;
    TReleaseList List;
    QString Error; // in French, when not Ok
};

class TBackgroundReads : public QObject {
    Q_OBJECT
public:
    explicit TBackgroundReads(QObject* parent = nullptr);
    ~TBackgroundReads() override;

    // Walks the chain of the settings' station (VerifyRecordChain). joinRunning: a walk of the
    // same chain that another reader started and that has not ended yet is not started again,
    // its result is this one's too (the windows that open at once walk a large database once);
    // a check asked for by the user starts a walk of its own.
    void CheckChain(const TRecordSettings& settings, std::function<void(const TChainCheck&)> done,
                    bool joinRunning = false);
    // Reads the list of released programs where the settings place it (ReadReleaseList).
    void ReadReleases(const TRecordSettings& settings, std::function<void(const TReleaseRead&)> done);

    // The reads started here whose result has not been given yet.
    int Pending() const { return pending_; }

private:
    int pending_ = 0;
};

} // namespace ziv
