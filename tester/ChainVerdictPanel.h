#pragma once
// The verdict of the history window's last check of the station's chain of records: a green
// "intact", a red "modifié à partir du n° …" with what was found there, or, when the check
// could not tell (no database, the server away), that it could not, and why. The check runs
// beside the window (records/BackgroundReads.h) when the window opens, and again on request.
#include "records/RecordSettings.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace ziv {

class TBackgroundReads;
struct TChainCheck;

class TChainVerdictPanel : public QWidget {
    Q_OBJECT
public:
    // Starts the first check.
    explicit TChainVerdictPanel(TRecordSettings settings, QWidget* parent = nullptr);

    // Checks the chain again (the button "Vérifier l'historique").
    void pbVerifierChaineClick();
    // A check is under way.
    bool Checking() const;
    // The exit code of the last check as the command line gives it (0 intact, 1 broken,
    // 2 cannot tell); -1 before the first ends.
    int LastExitCode() const { return lastExitCode_; }

    // The verdict of check in words of the current language.
    static QString VerdictText(const TChainCheck& check);

signals:
    // A check ended and its verdict is shown.
    void Checked();

private:
    void Check(bool joinRunning);
    void Show(const TChainCheck& check);

    const TRecordSettings settings_;
    TBackgroundReads* reads_ = nullptr;
    int lastExitCode_ = -1;
    QLabel* lbChaine_ = nullptr;
    QPushButton* pbVerifierChaine_ = nullptr;
};

} // namespace ziv
