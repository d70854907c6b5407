#pragma once
// "Recette du bloc" of the tester: the program's acceptance test (NOM.recette beside the
// program file) run at the block on the line, as a job of the link session. The person at
// the block is asked to do each physical step in a window with "Continuer" and "Abandonner"
// (the link's thread waits for the answer, the window never waits on the line); every
// expectation is checked by reading the block's working memory as the run button does.
// The result is kept beside the program file (NOM.recette-resultat) for the technical file.
#include "ui/RecetteDlg.h"

#include <QObject>
#include <QPointer>
#include <condition_variable>
#include <memory>
#include <mutex>

class QToolButton;
class QWidget;

namespace ziv {

struct TAppContext;
class TTesterFrame;

class TBlockAcceptance : public QObject {
    Q_OBJECT
public:
    TBlockAcceptance(TAppContext& ctx, TTesterFrame& frame, QWidget* toolbar);
    QToolButton* pbRecetteBloc() const { return button_; }
    TRecetteDlg* Window() const { return window_; }
    bool Running() const { return running_; }
    void RecetteBlocClick();

    // The person's answer, between the link's thread that waits and the window that asks.
    struct TAnswer {
        std::mutex Mutex;
        std::condition_variable Given;
        bool Waiting = false, Answered = false, GoOn = false;
    };

private:
    void Run();

    TAppContext& ctx_;
    TTesterFrame& frame_;
    QToolButton* button_ = nullptr;
    QPointer<TRecetteDlg> window_;
    bool running_ = false;
    std::shared_ptr<TAnswer> answer_ = std::make_shared<TAnswer>();
};

} // namespace ziv
