#pragma once
// The virtual block's panel: the in-process block that the tool's link reaches when its port
// is the virtual block, as a small window to play with a program without hardware. Its
// eight front-panel keys (held down while the mouse holds them), its eight inputs to switch,
// its twelve outputs and the keys' LEDs as lamps, and its battery voltage to set. The block
// runs its equations every 50 ms while the window is open; the names are the program's
// (the document's) where it gives them.
#include <QDialog>
#include <array>
#include <memory>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QTimer;

namespace ziv {

class TProgramme;
namespace sim {
class TVirtualBlock;
}

class TVirtualBlockDlg : public QDialog {
    Q_OBJECT
public:
    // programme (may be null) names the keys, inputs and outputs; it must outlive the window.
    TVirtualBlockDlg(std::shared_ptr<sim::TVirtualBlock> block, const TProgramme* programme, QWidget* parent);

    // Whether a lamp shows its bit on.
    static bool Lit(const QLabel* lamp);
    // Names taken again from the program (after it changed).
    void Rename();
    // One cycle of the block, then the lamps.
    void Refresh();

private:
    std::shared_ptr<sim::TVirtualBlock> block_;
    const TProgramme* programme_;
    std::array<QPushButton*, 8> pbKeys_{};
    std::array<QCheckBox*, 8> ckInputs_{};
    std::array<QLabel*, 12> lbOutputs_{};
    std::array<QLabel*, 12> lbOutputNames_{};
    std::array<QLabel*, 8> lbLeds_{};
    QDoubleSpinBox* seTension_ = nullptr;
    QTimer* timer_ = nullptr;
};

} // namespace ziv
