#pragma once
// A flashing station's slot as the flasher shows it: its port and connector, what it does,
// the progress of the attempt and its time, the last result in large type (green: a block
// flashed and verified, red: a failure, with why and whose fault) and the slot's counts.
#include "link/FlashStation.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ziv {

class TSlotTile : public QFrame {
    Q_OBJECT
public:
    TSlotTile(int slot, const std::string& port, const std::string& connector, QWidget* parent = nullptr);

    void Show(const TSlotEvent& e);
    // The port did not open, or another refusal before anything ran.
    void ShowProblem(const QString& text);

    QPushButton* pbDemarrer() const { return pbDemarrer_; }
    QPushButton* pbArreter() const { return pbArreter_; }
    QString PortText() const;
    QString StateText() const;
    QString ResultText() const;
    QString ReasonText() const;
    QString CountsText() const;
    // The attempt's time, and the time it should still take once that can be told.
    QString TimeText() const;
    int ProgressValue() const;
    bool ResultShown() const { return resultShown_; }
    bool ResultGood() const { return resultGood_; }
    int Good() const { return good_; }
    int Failed() const { return failed_; }

signals:
    void StartAsked(int slot);
    void StopAsked(int slot);

private:
    void ShowTime();
    void ShowReason(bool alarm);

    int slot_;
    QLabel* lbPort_ = nullptr;
    QLabel* lbEtat_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* lbTemps_ = nullptr;
    QLabel* lbResultat_ = nullptr;
    QLabel* lbRaison_ = nullptr;
    QLabel* lbCompte_ = nullptr;
    QPushButton* pbDemarrer_ = nullptr;
    QPushButton* pbArreter_ = nullptr;
    QElapsedTimer elapsed_;
    QTimer tick_;
    qint64 leftMs_ = -1; // as the last event estimated it, -1 when it could not
    QElapsedTimer sinceLeft_; // since that event
    QString reason_; // why the last attempt ended so
    QString note_; // about another slot, until the next attempt begins
    bool resultShown_ = false;
    bool resultGood_ = false;
    int good_ = 0;
    int failed_ = 0;
};

} // namespace ziv
