#pragma once
// The window of a program's acceptance test: the table of its steps (line, step, result,
// expected, seen, time), each row turning green or red as its result comes, a line that
// sums the run up, and the buttons to run it again, stop it and close. Who runs the steps
// (the virtual block of the developer mode, the block of the tester) is the caller's: the
// window asks by its signals and shows what it is given.
//
// At a real block the window also asks the person for each physical step, in a small window
// of its own (TInstructionDlg) with "Continuer" and "Abandonner".
#include "model/AcceptanceRun.h"
#include "model/AcceptanceTest.h"

#include <QDialog>
#include <vector>

class QLabel;
class QTableWidget;
class QPushButton;

namespace ziv {

// The instruction of one physical step; answered once, by one of its two buttons or by
// closing it (an abandon).
class TInstructionDlg : public QDialog {
    Q_OBJECT
public:
    TInstructionDlg(const QString& instruction, QWidget* parent);

signals:
    void Answered(bool goOn);

protected:
    void reject() override;

private:
    void Answer(bool goOn);
    QLabel* lbConsigne_ = nullptr;
    QPushButton* pbContinuer_ = nullptr;
    QPushButton* pbAbandonner_ = nullptr;
    bool answered_ = false;
};

class TAcceptanceDlg : public QDialog {
    Q_OBJECT
public:
    TAcceptanceDlg(const QString& title, QWidget* parent);

    // The steps of the test to run, or the errors that keep it from running (the table then
    // lists them; "Lancer" reads the file again, once it has been put right).
    void SetTest(const QString& testPath, const TAcceptanceTest& test);
    // A step's result, as soon as it is known.
    void ShowResult(size_t index, const TStepResult& result);
    // The whole run: the line that sums it up.
    void ShowReport(const TAcceptanceReport& report);
    // While a run goes on: "Lancer" off, "Arrêter" on.
    void SetRunning(bool running);
    // A line under the table (where the result was kept, why nothing runs...).
    void SetNote(const QString& text);

    // Asks the person to do a physical step: the answer comes by PersonAnswered.
    void AskPerson(const QString& instruction);
    // The question of a step that no longer waits (the run stopped) goes away.
    void CloseQuestion();
    // "Autre recette...": shown when the caller can run another test file (ChooseTestRequested).
    void OfferOtherTest(bool offer);

signals:
    void RunRequested();
    void ChooseTestRequested();
    void StopRequested();
    void PersonAnswered(bool goOn);
    // A failed step's row was double-clicked: its result keeps the working memory as read
    // when it failed, and the block's time then, for a window that explains the bit.
    void FailedStepOpened(const ziv::TAcceptanceStep& step, const ziv::TStepResult& result);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The result shown on a row, null before it ran.
    const TStepResult* ResultOf(int row) const;

    QTableWidget* dgEtapes_ = nullptr;
    QLabel* lbFichier_ = nullptr;
    QLabel* lbResultat_ = nullptr;
    QLabel* lbNote_ = nullptr;
    QPushButton* pbLancer_ = nullptr;
    QPushButton* pbArreter_ = nullptr;
    QPushButton* pbFermer_ = nullptr;
    QPushButton* pbAutreRecette_ = nullptr;
    TInstructionDlg* question_ = nullptr;
    std::vector<TAcceptanceStep> steps_;
    std::vector<TStepResult> results_;
    bool running_ = false;
    bool runnable_ = false;
};

} // namespace ziv
