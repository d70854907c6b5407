#pragma once
// The tester mode: the program's equations on the read-only ladder sheet, the run button
// that watches the block's live bits, and the battery voltage. The main window creates
// it once and shows it over its home screen.
#include "ui/AppContext.h"

#include <QWidget>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabBar;
class QTableWidget;
class QTimer;
class QToolButton;

namespace ziv {

class TTesterFrame : public QWidget {
    Q_OBJECT
public:
    // ctx must outlive the frame; without a link "Lire le bloc" is hidden.
    TTesterFrame(TAppContext& ctx, QWidget* parent = nullptr);
    ~TTesterFrame() override;

    QWidget* tbTester() const { return toolbar_; }
    QToolButton* pbFermer1() const { return pbFermer1_; }
    QToolButton* pbOuvrirProg() const { return pbOuvrirProg_; }
    QToolButton* pbUploadProg() const { return pbUploadProg_; }
    QToolButton* pbRun() const { return pbRun_; }
    QLabel* EtatConnexion() const { return EtatConnexion_; }
    QTabBar* tcEquation() const { return tcEquation_; }
    QTableWidget* dgEquation() const { return dgEquation_; }
    QGroupBox* gbTensionBat() const { return gbTensionBat_; }
    QLineEdit* eTensionBat() const { return eTensionBat_; }
    QTimer* ScruteEtatBit() const { return ScruteEtatBit_; }

    // Clears the equation tabs and adds one per equation of the program, in program order.
    void RebuildTabs();
    // Repaints the whole sheet.
    void RefreshSheet();
    // Withdraws what needs the link once the tool has none any more.
    void WithdrawTransferButtons();
    // A link opened later (new serial settings): what needs it comes back.
    void OfferTransferButtons();

    void pbFermer1Click();

signals:
    // The frame hid itself: the main window gives its close box back.
    void FrameClosed();

private:
    TAppContext& ctx_;
    QWidget* toolbar_ = nullptr;
    QToolButton* pbFermer1_ = nullptr;
    QToolButton* pbOuvrirProg_ = nullptr;
    QToolButton* pbUploadProg_ = nullptr;
    QToolButton* pbRun_ = nullptr;
    QLabel* EtatConnexion_ = nullptr;
    QTabBar* tcEquation_ = nullptr;
    QTableWidget* dgEquation_ = nullptr;
    QFrame* pBas_ = nullptr;
    QGroupBox* gbTensionBat_ = nullptr;
    QLineEdit* eTensionBat_ = nullptr;
    QTimer* ScruteEtatBit_ = nullptr;
};

} // namespace ziv
