#pragma once
// The description dialog: the program's one-line summary and its four free texts
// (operation, open-load detection, load shedding, switching on and off), one program
// line per line of text.
#include <QDialog>
#include <string>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ziv {

class TProgramme;

class TDescriptifDlg : public QDialog {
    Q_OBJECT
public:
    explicit TDescriptifDlg(TProgramme& prog, QWidget* parent = nullptr);

    void pbOkClick();

    // The lines of a field's text: split at the line breaks, a final line break ending the
    // last line rather than starting an empty one; an empty text gives no line.
    static std::vector<std::string> LinesOf(const QString& text);
    // Each line followed by a line break.
    static QString TextOf(const std::vector<std::string>& lines);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();

    TProgramme& prog_;
    QLineEdit* edResume = nullptr;
    QPlainTextEdit* meFonctionnement = nullptr;
    QPlainTextEdit* meChargesOuvertes = nullptr;
    QPlainTextEdit* meDelestage = nullptr;
    QPlainTextEdit* meCoupureAuto = nullptr;
    QPushButton* pbAnnuler = nullptr;
    QPushButton* pbOk = nullptr;
};

} // namespace ziv
