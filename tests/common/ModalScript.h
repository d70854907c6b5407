#pragma once
// Test helpers for modal dialogs: a script that answers each one as it opens, and the
// lookup of a control by its object name.
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QtTest/QtTest>
#include <deque>
#include <functional>

namespace ziv::test {

// Answers the modal dialogs as they open, each with the next step of the script; a dialog
// with no step left is cancelled.
class ModalScript : public QObject {
public:
    using Step = std::function<void(QDialog*)>;
    explicit ModalScript(std::deque<Step> steps = {})
        : steps_(std::move(steps))
    {
        timer_.setInterval(5);
        connect(&timer_, &QTimer::timeout, this, &ModalScript::Poll);
        timer_.start();
    }
    void Add(Step step) { steps_.push_back(std::move(step)); }
    bool Done() const { return steps_.empty(); }
    QStringList Seen; // object names of the dialogs answered

private:
    void Poll()
    {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal || modal->property("zivAnswered").toBool())
            return;
        modal->setProperty("zivAnswered", true);
        connect(
            modal, &QDialog::finished, modal, [modal] { modal->setProperty("zivAnswered", false); },
            Qt::SingleShotConnection);
        Seen << modal->objectName();
        if (steps_.empty()) {
            modal->reject();
            return;
        }
        const Step step = steps_.front();
        steps_.pop_front();
        step(modal);
    }
    QTimer timer_;
    std::deque<Step> steps_;
};

// The control of that name under parent; the test stops when there is none.
template <class W>
W* Child(const QObject* parent, const char* name)
{
    auto* w = parent->findChild<W*>(QLatin1String(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

inline void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
inline void Press(QDialog* d, const char* button) { Click(Child<QPushButton>(d, button)); }

} // namespace ziv::test
