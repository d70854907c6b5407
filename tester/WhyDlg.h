#pragma once
// "Pourquoi ?": why a bit of the block is on or off, from the tester's last whole scan (one
// consistent snapshot of the working memory, whose age is shown), each line of the
// explanation under the line it explains.
#include "model/Explanation.h"

#include <QDialog>
#include <utility>
#include <vector>

class QLabel;
class QTextBrowser;

namespace ziv {

class TWhyDlg : public QDialog {
    Q_OBJECT
public:
    explicit TWhyDlg(QWidget* parent = nullptr);

    // Shows the explanation of the bit called name, made from a scan ageMs old.
    void ShowExplanation(const QString& name, const TExplanation& explanation, qint64 ageMs);
    // Shows a text instead of an explanation (no scan yet...).
    void ShowMessage(const QString& name, const QString& text);

    QLabel* lTitre() const { return lbTitre_; }
    QLabel* lAge() const { return lbAge_; }
    // The explanation, each line wrapped whole at the window's width, indented under the
    // line it explains.
    QTextBrowser* tvExplication() const { return meExplication_; }
    // The lines shown, indented by two spaces per level.
    QStringList Lines() const;

private:
    QLabel* lbTitre_ = nullptr;
    QLabel* lbAge_ = nullptr;
    void ShowLines();
    QTextBrowser* meExplication_ = nullptr;
    std::vector<std::pair<int, QString>> lines_; // depth, text
};

} // namespace ziv
