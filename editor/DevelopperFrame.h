#pragma once
// The developer mode: the program's equations as tabs over the equation sheet, the
// program and equation toolbars and the information panel with its two counters. The
// main window creates it once and shows it over its home screen. The frame changes the
// program only through the program document; it redraws itself from the document's
// change signals, so an undone or redone step shows the same way as the step itself.
#include "link/LinkSession.h"
#include "model/OperandList.h"
#include "ui/AppContext.h"

#include <QWidget>
#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QTabBar;
class QToolButton;
class QPushButton;

namespace ziv {

class TEquation;
class TLabeledEdit;
class TLadderSheet;
class TProgramDocument;
class TProgramme;

class TDevelopperFrame : public QWidget {
    Q_OBJECT
public:
    // ctx must outlive the frame; ctx.Link is looked at now: without a link the transfer
    // buttons are hidden. ctx.Document, when already set, is taken at once (SetDocument).
    TDevelopperFrame(TAppContext& ctx, QWidget* parent = nullptr);
    ~TDevelopperFrame() override;

    // The document the frame shows and edits; null detaches it (the program is released).
    void SetDocument(TProgramDocument* document);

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
    TLadderSheet* dgEquation() const { return dgEquation_; }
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
    // The popup menu of the sheet and the tab strip, and its entries.
    QMenu* pmEquation() const { return pmEquation_; }
    QAction* miSupprimer() const { return miSupprimer_; }
    QAction* miRenommer() const { return miRenommer_; }
    QAction* Deplacergauche() const { return Deplacergauche_; }
    QAction* Deplacerdroite() const { return Deplacerdroite_; }
    QAction* miAnnuler() const { return miAnnuler_; }
    QAction* miRetablir() const { return miRetablir_; }

    // The tabs again from the program: one per equation, in program order.
    void RebuildTabs();
    // Repaints the whole equation sheet.
    void RefreshSheet();
    // Withdraws the transfer buttons once the tool has no link any more.
    void WithdrawTransferButtons();
    // A link opened later (new serial settings): the transfer buttons come back.
    void OfferTransferButtons();

    // --- The sheet ---
    void dgEquationSelectCell(int column, int row);
    // Enter (13) takes the pick list's entry into the selected cell, Escape (27) hides it.
    void cbBitKeyPress(int key);
    // Escape hides the pick list.
    void dgEquationKeyPress(int key);
    // Control + G (71, 103) moves the equation left, Control + D (68, 100) right.
    void dgEquationKeyDown(int key, Qt::KeyboardModifiers shift);
    void tcEquationChange(int index);
    void pbInverseBitClick();
    void UpdateCounters();
    void pmEquationPopup();
    void pbfermer1Click();

    // --- The operand pick list and the addressing table ---
    void LoadAddressing();
    void RenameFacadeOperands();
    void RenameConnectorOperands();
    void RefreshOperandList();
    // The names the pick list offers, in order.
    QStringList PickListEntries() const;

    // --- Program commands ---
    void pbNouveauProgClick();
    void pbOuvrirProgClick();
    void pbEnregistrerProgClick();
    void pbAjoutEquationClick();
    void pbSuppEquationClick();
    void miRenommerClick();
    void DeplacergaucheClick();
    void DeplacerdroiteClick();
    void pbConfigDescriptifClick();
    void pbConfigConnecteurClick();
    void pbConfigFacadeClick();
    void pbConfigParamKClick();
    void pbPrintClick();
    void Undo();
    void Redo();
    // Opens a program file as "Ouvrir" does once the file is chosen (also the file given
    // on the command line): a name that does not end in ".KRV" is ignored; a file that
    // cannot be read leaves the program as it was. True when the file was opened.
    bool OpenProgramFile(const QString& path);

    // --- The transfers with the block ---
    void pbDownloadProgClick();
    void pbUploadProgClick();
    // "TitreMess4" / "Mess4" when the frame shows a program; true to go on.
    bool ConfirmReplaceProgram();
    // While a transfer runs: the program commands, the transfer and configuration buttons,
    // the equation toolbar, the close button and every edit of the sheet are refused.
    void DisableForTransfer();
    // Gives them back as they were, however the transfer ended.
    void EnableAfterTransfer();
    bool TransferRunning() const { return transferRunning_; }
    // After the document took a program read back from the block: the generic names in
    // the pick list, the first equation shown, the sheet repainted.
    void ShowReadBack();

signals:
    // The frame hid itself: the main window gives its close box back.
    void FrameClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildProgrammeToolbar();
    void BuildEquationToolbar();
    void BuildSheet();
    void BuildInformationPanel();
    void BuildMenu();

    const TProgramme* Prog() const;
    const TEquation* ShownEquation() const;
    QString Text(const char* key) const;
    void SetStatus(const QString& text);
    void SetCaption(const QString& text);
    bool Ask(const QString& title, const QString& text);
    void Warn(const QString& title, const QString& text, bool error = false);

    // Draws the document again: tabs, selected tab, pick list, counters, sheet, commands.
    void SyncFromDocument(int what);
    void SyncTabs();
    void RefreshNamesIfNeeded();
    void FillPickList();
    void DeriveCommandStates();
    void UpdateUndoActions();
    void HideOperandEditor();
    void PlaceOperandEditor();
    void EnableAllCommands();
    bool StartTransfer(const QString& name, TLinkSession::Job job, std::function<void(const TJobResult&)> done);

    TAppContext& ctx_;
    TProgramDocument* doc_ = nullptr;
    TOperandList operands_;
    QByteArray namesShown_; // what the pick list was last built from
    bool transferRunning_ = false;
    std::vector<std::pair<QWidget*, bool>> lockedByTransfer_;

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
    TLadderSheet* dgEquation_ = nullptr;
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
    QAction* miSupprimer_ = nullptr;
    QAction* miRenommer_ = nullptr;
    QAction* Deplacergauche_ = nullptr;
    QAction* Deplacerdroite_ = nullptr;
    QAction* miAnnuler_ = nullptr;
    QAction* miRetablir_ = nullptr;
};

} // namespace ziv
