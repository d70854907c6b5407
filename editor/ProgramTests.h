#pragma once
// "Tester le programme" of the developer mode: the acceptance test beside the program file
// (NOM.recette) run on a fresh virtual block in this process, on a thread of its own, its
// steps in a table that turns green or red (TRecetteDlg). The program run is the document's
// as it stands, saved or not; the test file is read again at each run.
#include "ui/RecetteDlg.h"

#include <QObject>
#include <QPointer>
#include <atomic>
#include <memory>

class QBoxLayout;
class QToolButton;
class QThread;

namespace ziv {

struct TAppContext;
class TProgramDocument;
struct TAcceptanceStep;
struct TStepResult;

class TProgramTests : public QObject {
    Q_OBJECT
public:
    // Its button goes in place. ctx must outlive it.
    TProgramTests(TAppContext& ctx, TProgramDocument& document, QBoxLayout* place, QWidget* parent);
    ~TProgramTests() override;

    void SetDocument(TProgramDocument& document) { document_ = &document; }
    QToolButton* pbTesterProgramme() const { return button_; }
    // The window of the last run (null before the first).
    TRecetteDlg* Window() const { return window_; }
    bool Running() const { return worker_ != nullptr; }
    // Opens the window and runs the test.
    void TesterProgrammeClick();

private:
    void Run();
    void RunEnded();
    void ShowBitsAt(const TAcceptanceStep& step, const TStepResult& result);
    // "Autre recette...": a test file chosen by the user, run at once and at each "Lancer"
    // until another program file is tested.
    void ChooseTest();
    QString TestPath() const;

    TAppContext& ctx_;
    TProgramDocument* document_;
    QWidget* parent_;
    QToolButton* button_ = nullptr;
    QPointer<TRecetteDlg> window_;
    QThread* worker_ = nullptr;
    QString chosenTest_; // the test file chosen in the window for chosenFor_, "" for NOM.recette
    QString chosenFor_;
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace ziv
