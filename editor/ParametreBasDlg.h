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

    QLineEdit* edNoProg = nullptr;
    QLineEdit* edNbEquation = nullptr;
    QLineEdit* edTemp1 = nullptr;
    QLineEdit* edTemp2 = nullptr;
    QLineEdit* edTemp3 = nullptr;
    QLineEdit* edTemp4 = nullptr;
    QLineEdit* edSig0H = nullptr;
    QLineEdit* edSig0L = nullptr;
    QLineEdit* edSig1H = nullptr;
    QLineEdit* edSig1L = nullptr;
    QLineEdit* edTpsAvCoupure = nullptr;
    QLineEdit* edSeuil1 = nullptr;
    QLineEdit* edSeuil2 = nullptr;
    QLineEdit* edSeuil3 = nullptr;
    QLineEdit* edK11 = nullptr;
    std::array<QCheckBox*, 8> ckDetectCOPow{};
    std::array<QCheckBox*, 8> ckPermPow{};
    std::array<QCheckBox*, 8> ckDetectPbPow{};
    QPushButton* pbAbandon = nullptr;
    QPushButton* pbValider = nullptr;

    // In the order the parameters are written.
    std::array<NumericField, 13> fields_{};
};

} // namespace ziv
