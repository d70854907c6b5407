#pragma once
// Hands calls made on the link's thread to a window on its own thread, in order, and drops
// them once the window has gone (Detach, from the window's destructor).
#include <QMetaObject>
#include <QObject>
#include <functional>
#include <memory>
#include <mutex>

namespace ziv {

class TUiPost {
public:
    explicit TUiPost(QObject* target)
        : target_(target)
    {
    }
    void Post(std::function<void()> fn)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (target_)
            QMetaObject::invokeMethod(target_, std::move(fn), Qt::QueuedConnection);
    }
    void Detach()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        target_ = nullptr;
    }

private:
    std::mutex mutex_;
    QObject* target_;
};

} // namespace ziv
