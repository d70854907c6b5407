#include "acceptance/VirtualRun.h"

#include "acceptance/AcceptanceTargets.h"
#include "model/Programme.h"

#include <memory>

namespace ziv {

// Runs the steps on the run's thread; its signals reach the run queued.
class TVirtualRun::TWorker : public QObject {
    Q_OBJECT
public:
    void Run(const std::shared_ptr<TVirtualBlockTarget>& target, const std::vector<TAcceptanceStep>& steps)
    {
        const TAcceptanceReport report = RunAcceptanceTest(
            steps, *target, [this](size_t index, const TStepResult& result) { emit StepDone(int(index), result); });
        emit Ended(report);
    }

signals:
    void StepDone(int index, const ziv::TStepResult& result);
    void Ended(const ziv::TAcceptanceReport& report);
};

TVirtualRun::TVirtualRun(QObject* parent)
    : QObject(parent)
    , worker_(new TWorker)
{
    thread_.setObjectName(QStringLiteral("acceptance"));
    worker_->moveToThread(&thread_);
    connect(worker_, &TWorker::StepDone, this, &TVirtualRun::StepDone);
    connect(worker_, &TWorker::Ended, this, [this](const TAcceptanceReport& report) {
        running_ = false;
        // The thread ends with its run (it has nothing left but to return): no thread waits
        // idle between runs, and each run's thread is placed afresh by the system.
        thread_.quit();
        thread_.wait();
        emit Ended(report);
    });
}

TVirtualRun::~TVirtualRun()
{
    stop_.store(true);
    thread_.quit();
    thread_.wait();
    delete worker_;
}

bool TVirtualRun::Start(const TProgramme& programme, const TAdressage& table, std::vector<TAcceptanceStep> steps,
                        QString* error)
{
    if (running_)
        return false;
    auto target = std::make_shared<TVirtualBlockTarget>();
    if (!target->Flash(programme, table, error))
        return false;
    stop_.store(false);
    target->SetStop([this] { return stop_.load(); });
    thread_.start();
    running_ = true;
    QMetaObject::invokeMethod(
        worker_, [worker = worker_, target, steps = std::move(steps)] { worker->Run(target, steps); },
        Qt::QueuedConnection);
    return true;
}

} // namespace ziv

#include "VirtualRun.moc"
