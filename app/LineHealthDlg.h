#pragma once
// How the line is doing, live: the link session's figures (exchanges, answered at once or
// after a retry, unanswered, silent and damaged attempts, round-trip times), read again
// four times a second while the window is open. Modeless: it stays beside the window that
// works with the block.
#include "link/LineHealth.h"

#include <QDialog>
#include <QTimer>
#include <functional>
#include <optional>

class QLabel;

namespace ziv {

class TLineHealthDlg : public QDialog {
    Q_OBJECT
public:
    // figures gives the current link's figures, or nothing when there is no link.
    explicit TLineHealthDlg(std::function<std::optional<TLineHealth>()> figures, QWidget* parent = nullptr);

    // Reads the figures again (the timer does it four times a second).
    void Refresh();

private:
    std::function<std::optional<TLineHealth>()> figures_;
    QLabel* lbLevel_;
    QLabel* lbFigures_;
    QTimer timer_;
};

// The colour of a line's level: green, yellow, red (also while the block does not
// answer); grey without a link.
QColor LineHealthColour(const std::optional<TLineHealth>& health);
// The level in words: "Ligne bonne", ... "Pas de réponse : le bloc ne répond pas".
QString LineHealthLevelText(const std::optional<TLineHealth>& health);

} // namespace ziv
