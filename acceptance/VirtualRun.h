#pragma once
// An acceptance test run on a fresh in-process virtual block, on a thread that the run owns,
// as fast as the machine goes (TVirtualBlockTarget): the developer mode's "Tester le
// programme". The window starts it and shows what it reports by queued signals: each step's
// result as soon as it is known, then the report.
#include "model/AcceptanceRun.h"
#include "model/AcceptanceTest.h"
#include "model/ConfigSysteme.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <vector>

namespace ziv {

class TProgramme;

class TVirtualRun : public QObject {
    Q_OBJECT
public:
    explicit TVirtualRun(QObject* parent = nullptr);
    // A run still going on is stopped and waited for.
    ~TVirtualRun() override;
    TVirtualRun(const TVirtualRun&) = delete;
    TVirtualRun& operator=(const TVirtualRun&) = delete;

    // Flashes programme into a fresh virtual block, at once, then runs the steps on the run's
    // thread. False when a run goes on, or, with error set, when the program cannot be
    // flashed (nothing runs).
    bool Start(const TProgramme& programme, const TAdressage& table, std::vector<TAcceptanceStep> steps,
               QString* error);
    bool Running() const { return running_; }
    // Ends the run soon, as abandoned (within one second of block time).
    void Stop() { stop_.store(true); }

signals:
    void StepDone(int index, const ziv::TStepResult& result);
    void Ended(const ziv::TAcceptanceReport& report);

private:
    class TWorker;
    QThread thread_;
    TWorker* worker_ = nullptr; // lives on thread_
    std::atomic<bool> stop_{false};
    bool running_ = false;
};

} // namespace ziv
