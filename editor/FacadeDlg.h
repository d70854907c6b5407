#pragma once
// The front panel dialog: the panel type (6 or 8 keys) with its picture, the key that a
// click on the picture points at, and the names of the keys, of their LEDs and of the
// indicator LEDs. The key count reaches the program as soon as it is picked; the names
// only on VALIDER.
#include <QDialog>
#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace ziv {

class TProgramme;
class IPrompt;

class TFacadeDlg : public QDialog {
    Q_OBJECT
public:
    TFacadeDlg(TProgramme& prog, const QString& exeDir, IPrompt& prompt, QWidget* parent = nullptr);

    // True while the "6 touches" item is selected.
    bool SixTouches() const;

    // 0 while "6 touches" is selected, 1 while "8 touches" is; chooses the click areas.
    int ModeFacade = 0;

    // Text the picture's click at (x, y) shows: "Bouton n", or empty outside every area.
    static QString KeyAt(int modeFacade, int x, int y);

    void pbOkClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void ShowFacadeType();
    void CopyKeyName(QLineEdit* edit);
    void ImageMouseUp(int x, int y);

    TProgramme& prog_;
    QString exeDir_;
    IPrompt& prompt_;

    QGroupBox* gbTypeFacade = nullptr;
    QLabel* imFacade = nullptr;
    QGroupBox* rgNbTouches = nullptr;
    QRadioButton* rb6Touches = nullptr;
    QRadioButton* rb8Touches = nullptr;
    QGroupBox* gbParametrage = nullptr;
    QGroupBox* gbTouches = nullptr;
    QGroupBox* gbLedsTemoins = nullptr;
    std::array<QLineEdit*, 8> edTouche{};
    std::array<QLineEdit*, 8> edLedTouche{};
    std::array<QLabel*, 8> lbRow{};
    std::array<QLineEdit*, 6> edLed{};
    QStatusBar* sbStatusBar = nullptr;
    QPushButton* pbOk = nullptr;
    QPushButton* pbAbort = nullptr;
};

} // namespace ziv
