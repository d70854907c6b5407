#pragma once
// The developer mode: the program's equations as tabs over the equation sheet, the
// program and equation toolbars and the information panel with its two counters. The
// main window creates it once and shows it over its home screen.
#include "ui/AppContext.h"

#include <QWidget>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QTabBar;
class QTableWidget;
class QToolButton;
class QPushButton;

namespace ziv {

class TLabeledEdit;

class TDevelopperFrame : public QWidget {
    Q_OBJECT
public:
    // ctx must outlive the frame; ctx.Link is looked at now: without a link the transfer
    // buttons are hidden.
    TDevelopperFrame(TAppContext& ctx, QWidget* parent = nullptr);
    ~TDevelopperFrame() override;

    // Toolbars and their buttons.
    QWidget* tbProgramme() const { return tbProgramme_; }
    QToolButton* pbfermer1() const { return pbfermer1_; }
    QToolButton* pbNouveauProg() const { return pbNouveauProg_; }
    QToolButton* pbOuvrirProg() const { return pbOuvrirProg_; }
    QToolButton* pbEnregistrerProg() const { return pbEnregistrerProg_; }
    QToolButton* pbDownloadProg() const { return pbDownloadProg_; }
    QToolButton* pbUploadProg() const { return pbUploadProg_; }
    QLabel* EtatConnexion() const { return EtatConnexion_; }
    QToolButton* pbPrint() const { return pbPrint_; }
    QWidget* tbEquation() const { return tbEquation_; }
    QToolButton* pbNewEquation() const { return pbNewEquation_; }
    QToolButton* pbSuppEquation() const { return pbSuppEquation_; }
    QToolButton* pbInverseBit() const { return pbInverseBit_; }
    // The sheet.
    QTabBar* tcEquation() const { return tcEquation_; }
    QTableWidget* dgEquation() const { return dgEquation_; }
    QComboBox* cbBit() const { return cbBit_; }
    // The information panel.
    QFrame* pInformation() const { return pInformation_; }
    QGroupBox* gbConfiguration() const { return gbConfiguration_; }
    QPushButton* pbConfigDescriptif() const { return pbConfigDescriptif_; }
    QPushButton* pbConfigConnecteur() const { return pbConfigConnecteur_; }
    QPushButton* pbConfigFacade() const { return pbConfigFacade_; }
    QPushButton* pbConfigParamK() const { return pbConfigParamK_; }
    QGroupBox* gbInfoProgEnCours() const { return gbInfoProgEnCours_; }
    TLabeledEdit* leNbEquation() const { return leNbEquation_; }
    TLabeledEdit* leNbOctet() const { return leNbOctet_; }
    QMenu* pmEquation() const { return pmEquation_; }

    // Clears the equation tabs and adds one per equation of the program, in program
    // order, each captioned with the equation's name.
    void RebuildTabs();
    // Repaints the whole equation sheet.
    void RefreshSheet();
    // Withdraws the transfer buttons once the tool has no link any more.
    void WithdrawTransferButtons();

    void pbfermer1Click();

signals:
    // The frame hid itself: the main window gives its close box back.
    void FrameClosed();

private:
    void BuildProgrammeToolbar();
    void BuildEquationToolbar();
    void BuildSheet();
    void BuildInformationPanel();

    TAppContext& ctx_;
    QWidget* tbProgramme_ = nullptr;
    QToolButton* pbfermer1_ = nullptr;
    QToolButton* pbNouveauProg_ = nullptr;
    QToolButton* pbOuvrirProg_ = nullptr;
    QToolButton* pbEnregistrerProg_ = nullptr;
    QToolButton* pbDownloadProg_ = nullptr;
    QToolButton* pbUploadProg_ = nullptr;
    QLabel* EtatConnexion_ = nullptr;
    QToolButton* pbPrint_ = nullptr;
    QWidget* tbEquation_ = nullptr;
    QToolButton* pbNewEquation_ = nullptr;
    QToolButton* pbSuppEquation_ = nullptr;
    QToolButton* pbInverseBit_ = nullptr;
    QTabBar* tcEquation_ = nullptr;
    QTableWidget* dgEquation_ = nullptr;
    QComboBox* cbBit_ = nullptr;
    QFrame* pInformation_ = nullptr;
    QGroupBox* gbConfiguration_ = nullptr;
    QPushButton* pbConfigDescriptif_ = nullptr;
    QPushButton* pbConfigConnecteur_ = nullptr;
    QPushButton* pbConfigFacade_ = nullptr;
    QPushButton* pbConfigParamK_ = nullptr;
    QGroupBox* gbInfoProgEnCours_ = nullptr;
    TLabeledEdit* leNbEquation_ = nullptr;
    TLabeledEdit* leNbOctet_ = nullptr;
    QMenu* pmEquation_ = nullptr;
};

} // namespace ziv
