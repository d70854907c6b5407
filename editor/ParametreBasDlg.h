#pragma once
// The low-level parameters dialog: the 18 one-byte parameters K00..K11 of the program,
// shown as decimal numbers and output check boxes, written back on VALIDER once every
// field holds a number from 0 to 255.
#include <QDialog>
#include <array>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace ziv {

class TProgramme;
class IPrompt;

class TParametreBasDlg : public QDialog {
    Q_OBJECT
public:
    // The signals picture is exeDir + "/Pictos/Signaux.bmp" (exeDir defaults to the
    // executable's folder); without it the dialog draws its own.
    TParametreBasDlg(TProgramme& prog, IPrompt& prompt, QWidget* parent = nullptr, const QString& exeDir = {});

    // Writes the controls into the program and closes with the OK result, or, when a
    // field is empty or above 255, names it in a message, gives it the focus and writes
    // nothing (the dialog stays open).
    void pbValiderClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A numeric edit, the parameter it holds and the name the messages give it.
    struct NumericField {
        QLineEdit* edit;
        const char* key;
        QString name; // as the error messages name it, in the tool's language
    };

    void FillControls();
    QLineEdit* AddEdit(QWidget* parent, const char* name, int x, int y);
    void AddMaskRow(QWidget* parent, const char* prefix, std::array<QCheckBox*, 8>& boxes);

    TProgramme& prog_;
    IPrompt& prompt_;

    QLineEdit* eNoProg = nullptr;
    QLineEdit* eNbEquation = nullptr;
    QLineEdit* eTemp1 = nullptr;
    QLineEdit* eTemp2 = nullptr;
    QLineEdit* eTemp3 = nullptr;
    QLineEdit* eTemp4 = nullptr;
    QLineEdit* eSig0H = nullptr;
    QLineEdit* eSig0L = nullptr;
    QLineEdit* eSig1H = nullptr;
    QLineEdit* eSig1L = nullptr;
    QLineEdit* eTpsAvCoupure = nullptr;
    QLineEdit* eSeuil1 = nullptr;
    QLineEdit* eSeuil2 = nullptr;
    QLineEdit* eSeuil3 = nullptr;
    QLineEdit* eK11 = nullptr;
    std::array<QCheckBox*, 8> cbDetectCOPow{};
    std::array<QCheckBox*, 8> cbPermPow{};
    std::array<QCheckBox*, 8> cbDetectPbPow{};
    QPushButton* pbAbandon = nullptr;
    QPushButton* pbValider = nullptr;

    // In the order the parameters are written.
    std::array<NumericField, 13> fields_{};
};

} // namespace ziv
