#pragma once
// "Tester le programme" of the developer mode: the acceptance test beside the program file
// (NOM.recette) run on a fresh virtual block (TVirtualRun), its steps in a table that turns
// green or red (TAcceptanceDlg). The program run is the document's as it stands, saved or
// not; the test file is read again at each run.
#include <QObject>
#include <QPointer>

class QBoxLayout;
class QToolButton;
class QWidget;

namespace ziv {

struct TAppContext;
class TProgramDocument;
class TAcceptanceDlg;
class TVirtualRun;
struct TAcceptanceStep;
struct TStepResult;

class TProgramTests : public QObject {
    Q_OBJECT
public:
    // Its button goes in place. ctx must outlive it.
    TProgramTests(TAppContext& ctx, TProgramDocument& document, QBoxLayout* place, QWidget* parent);

    void SetDocument(TProgramDocument& document) { document_ = &document; }
    // The button off while the developer mode is locked.
    void SetLocked(bool locked);
    bool Running() const;
    // Opens the window and runs the test.
    void TesterProgrammeClick();

private:
    void Run();
    void ShowBitsAt(const TAcceptanceStep& step, const TStepResult& result);
    // "Autre recette...": a test file chosen by the user, run at once and at each "Lancer"
    // until another program file is tested.
    void ChooseTest();
    QString TestPath() const;

    TAppContext& ctx_;
    TProgramDocument* document_;
    QWidget* parent_;
    QToolButton* pbTesterProgramme_ = nullptr;
    QPointer<TAcceptanceDlg> window_;
    TVirtualRun* run_ = nullptr;
    QString chosenTest_; // the test file chosen in the window for chosenFor_, "" for NOM.recette
    QString chosenFor_;
};

} // namespace ziv
