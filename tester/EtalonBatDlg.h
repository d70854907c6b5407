#pragma once
// Battery calibration: watches the block's voltage measurement every 500 ms, as a number and
// as a curve of the last 20 readings, and sets it right with the arrows and "Etalonner".
// Created once at start, it keeps its state (history, adjusting) between showings.
//
// The readings are jobs of the link session: a silent block costs each reading its ten
// attempts on the link's thread while the dialog stays responsive; no reading starts while
// one runs, and closing the dialog ends the one that runs.
#include "link/LinkSession.h"
#include "ui/AppContext.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QToolButton;

class QChartView;
class QLineSeries;

namespace ziv {

// Up-down arrows without an edit of their own, as they stand beside an edit.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    TUpDown(int min, int max, QWidget* parent = nullptr);
    int Position() const { return position_; }
    int Maximum() const { return max_; }
    void SetPosition(int position);

signals:
    // The arrows are moving the position to newPosition (before Clicked).
    void Changing(int newPosition);
    // An arrow was clicked.
    void Clicked();

private:
    void Step(int delta);
    int min_, max_, position_ = 0;
    QToolButton* udHaut_;
    QToolButton* udBas_;
};

class TEtalonBatDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int HistoryLength = 20;

    TEtalonBatDlg(TAppContext& ctx, QWidget* parent = nullptr);

    int Tension() const { return tension_; }
    bool Reglage() const { return reglage_; }
    // The last readings, oldest first: none when the program starts, at most HistoryLength.
    const std::vector<int>& HistoTension() const { return histo_; }
    // A reading is running on the link.
    bool Reading() const { return reading_; }

    void FormShow();
    void FormClose();
    void Timer1Timer();
    // Shows a reading (two hexadecimal digits in tenths of a volt, "" unread).
    void pbGetTensionBatClick(const std::string& value);
    void udTensionChangingEx(int newPosition);
    void udTensionClick();
    // The value typed in the edit: adjusting, as with the arrows.
    void eTensionBatEdited(const QString& text);
    void pbEtalonnerClick();

signals:
    // A tick has ended: its reading shown (when it made one) and the curve drawn.
    void TickEnded();
    // The value of "Etalonner" has been sent.
    void Calibrated();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Plot();
    void DrawSeries();
    template <class R>
    bool StartJob(const QString& name, TJobOf<R> job, TDoneOf<R> done);
    void ReadingEnded(const TJobStatus& status, const std::string& voltage);
    void SendCalibration();
    void ShowAdjusting(bool adjusting);

    TAppContext& ctx_;
    QGroupBox* gbTensionBat_ = nullptr;
    QLineEdit* edTensionBat_ = nullptr;
    TUpDown* udTension_ = nullptr;
    QPushButton* pbEtalonner_ = nullptr;
    QPushButton* pbGetTensionBat_ = nullptr;
    QLabel* lbTensionLue_ = nullptr;
    QChartView* imGraph_ = nullptr;
    QLineSeries* series1_ = nullptr;
    QGroupBox* gbErreur_ = nullptr;
    QPlainTextEdit* meErreur_ = nullptr;
    QPushButton* pbFermer_ = nullptr;
    QTimer* timer1_ = nullptr;

    int tension_ = 0;
    bool reglage_ = false;
    std::vector<int> histo_;
    bool reading_ = false; // a reading of this dialog runs on the link
    bool calibrating_ = false; // the value of "Etalonner" is on its way
    std::optional<int> pendingCalibration_; // waits for the reading that runs
    QPointer<TLinkSession> link_;
};

} // namespace ziv
