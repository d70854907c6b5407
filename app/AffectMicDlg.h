#pragma once
// The connector assignment dialog: what is wired to each pin of the two 13-way MIC
// connectors, J2 (white) and J3 (black). The names are the program's 21 connector texts;
// a connection without a name holds "NC". Two outputs or inputs cannot bear the same name:
// a name typed twice stays as typed, both fields are marked, a line under the buttons says
// why, and VALIDER is refused until one of them changes.
#include <QDialog>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ziv {

class TProgramme;

class TAffectMicDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAffectMicDlg(TProgramme& prog, QWidget* parent = nullptr);

    // False when text, other than "NC" itself, is already held by one of the twelve
    // compared fields (outputs POW1..POW8 and the four logic inputs) other than field.
    bool CheckUnique(const QLineEdit* field, const QString& text) const;

    void pbValiderClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One logic input: its wiring list, its field and its two connector texts.
    struct Input {
        QComboBox* list;
        QLineEdit* field;
        int number; // 1..4
    };

    void FormShow();
    void eExit(QLineEdit* field);
    // Checks the name of changed (none: only those refused before) against the compared
    // fields (CheckUnique); marks the fields refused, says why under the buttons, and is
    // true when there is none.
    bool CheckNames(QLineEdit* changed = nullptr);

    TProgramme& prog_;

    QPushButton* pbAbandonner = nullptr;
    QPushButton* pbValider = nullptr;
    QLabel* lbRefus = nullptr; // why a name or VALIDER is refused

    std::vector<QLineEdit*> compared_; // the twelve fields a name is compared with
    std::vector<QLineEdit*> editable_; // the 17 name fields the user types into
    std::vector<QLineEdit*> spaceFiltered_; // the 13 fields where a space becomes "_"
    std::vector<Input> inputs_;
    // The name fields stored whole in one connector text, with that text's index in the
    // program's connector texts, in the order of the texts.
    std::vector<std::pair<QLineEdit*, int>> stored_;
    std::vector<QLineEdit*> refused_; // fields whose name a compared field already holds
};

} // namespace ziv
