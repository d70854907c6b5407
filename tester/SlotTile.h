#pragma once
// A flashing station's slot as the flasher shows it: its port and connector, what it does,
// the progress of the attempt and its time, and in large type what concerns the block now
// in the slot: the phase of its attempt while it runs, then its result (green: flashed and
// verified, red: a failure, with why and whose fault). Once another attempt begins, or the
// slot is empty, the last result is only recalled in small type, with its serial number.
// Then the slot's counts, by block and by attempt.
#include "station/FlashStation.h"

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
    // Shown while the block the slot has just flashed stays in place: flash it once more.
    QPushButton* pbReflasher() const { return pbReflasher_; }
    // The large banner: the result of the block in the slot, or the phase in progress.
    QString BannerText() const;
    QString PortText() const;
    QString StateText() const;
    QString ResultText() const;
    QString ReasonText() const;
    QString CountsText() const;
    // The attempt's time, and the time it should still take once that can be told.
    QString TimeText() const;
    int ProgressValue() const;
    // Whether the banner shows a result (of the block in the slot), and which.
    bool ResultShown() const { return resultShown_; }
    bool ResultGood() const { return resultGood_; }
    int Good() const { return good_; }
    int Failed() const { return failed_; }
    int Stopped() const { return stopped_; }

signals:
    void StartAsked(int slot);
    void StopAsked(int slot);
    void AgainAsked(int slot);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowTime();
    void ShowReason(bool alarm);
    void ShowPhase(const QString& banner);
    void ShowAgain(bool shown);
    void ShowResult(bool good, const QString& serial);

    int slot_;
    QLabel* lbPort_ = nullptr;
    QLabel* lbEtat_ = nullptr;
    QProgressBar* pgProgress_ = nullptr;
    QLabel* lbTemps_ = nullptr;
    QLabel* lbResultat_ = nullptr;
    QLabel* lbRaison_ = nullptr;
    QLabel* lbCompte_ = nullptr;
    QPushButton* pbDemarrer_ = nullptr;
    QPushButton* pbArreter_ = nullptr;
    QPushButton* pbReflasher_ = nullptr;
    QElapsedTimer elapsed_;
    QTimer tick_;
    qint64 leftMs_ = -1; // as the last event estimated it, -1 when it could not
    QElapsedTimer sinceLeft_; // since that event
    QString reason_; // why the last attempt ended so, or what it was once another began
    bool alarm_ = false;
    bool lastGood_ = false; // the last result, and its block
    QString lastSerial_;
    QString lastReason_;
    QString lastErrors_; // the history line or the record missing
    bool lastShown_ = false;
    QString note_; // about another slot, until the next attempt begins
    bool resultShown_ = false;
    bool resultGood_ = false;
    int good_ = 0;
    int failed_ = 0;
    int stopped_ = 0;
};

} // namespace ziv
