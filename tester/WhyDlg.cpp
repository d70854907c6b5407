/*
 * Implements the "Pourquoi ?" dialog: a bold title, the age of the scan, a wrapping text browser
 * and a close button. ShowExplanation and ShowMessage both refill lines_ with (depth, text) pairs,
 * then call ShowLines to render that list as HTML. Lines rebuilds the same list as indented plain
 * text, so what is shown and what is read back come from the one list.
 */
#include "tester/WhyDlg.h"

#include "model/Dictionary.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>

namespace ziv {

TWhyDlg::TWhyDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("WhyDlg"));
    setWindowTitle(DicoText("PourquoiTitre", "Pourquoi ?"));
    resize(760, 380);
    auto* layout = new QVBoxLayout(this);
    lbTitre_ = new QLabel(this);
    lbTitre_->setObjectName(QStringLiteral("lTitre"));
    QFont big = lbTitre_->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 2);
    lbTitre_->setFont(big);
    layout->addWidget(lbTitre_);
    lbAge_ = new QLabel(this);
    lbAge_->setObjectName(QStringLiteral("lAge"));
    layout->addWidget(lbAge_);
    // A text rather than a tree: a long line (a path through the rung, its operands) wraps
    // whole instead of being cut at the window's edge.
    meExplication_ = new QTextBrowser(this);
    meExplication_->setObjectName(QStringLiteral("tvExplication"));
    meExplication_->setLineWrapMode(QTextEdit::WidgetWidth);
    meExplication_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Clicking a link does not replace the content, which is set only through setHtml.
    meExplication_->setOpenLinks(false);
    layout->addWidget(meExplication_, 1);
    auto* close = new QPushButton(DicoText("CompareFermer", "Fermer"), this);
    close->setObjectName(QStringLiteral("pbFermerPourquoi"));
    // Not auto-default, so the close button does not become the button that Enter presses when it
    // gets focus.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    bar->addWidget(close);
    layout->addLayout(bar);
}

void TWhyDlg::ShowExplanation(const QString& name, const TExplanation& explanation, qint64 ageMs)
{
    lbTitre_->setText(DicoText("PourquoiTitreBit", "Pourquoi %1 est à %2 ?", name,
                               explanation.On ? QStringLiteral("1") : QStringLiteral("0")));
    lbAge_->setText(DicoText("PourquoiLecture", "Lecture de la mémoire de travail il y a %1 ms.", int(ageMs)));
    // Cleared first, so each call shows only this explanation, not the previous lines as well.
    lines_.clear();
    for (const TWhyLine& line : explanation.Lines)
        lines_.emplace_back(line.Depth, line.Text);
    ShowLines();
}

void TWhyDlg::ShowMessage(const QString& name, const QString& text)
{
    lbTitre_->setText(DicoText("PourquoiTitreNom", "Pourquoi %1 ?", name));
    lbAge_->clear();
    // A message is a single line at depth 0, with the age label emptied because no scan is behind
    // it.
    lines_.assign(1, {0, text});
    ShowLines();
}

void TWhyDlg::ShowLines()
{
    // One paragraph per line, indented by its depth; a line that does not fit wraps under
    // itself.
    QString html;
    // Each level adds 18 px of left margin, so a depth-2 line sits at 36 px. Texts are
    // HTML-escaped, so a < or & in an operand name shows as written.
    for (const auto& [depth, text] : lines_)
        html += QStringLiteral("<p style=\"margin-top:2px; margin-bottom:2px; margin-left:%1px;\">%2</p>")
                    .arg(18 * depth)
                    .arg(text.toHtmlEscaped());
    meExplication_->setHtml(html);
}

QStringList TWhyDlg::Lines() const
{
    QStringList out;
    for (const auto& [depth, text] : lines_)
        out << QString(2 * depth, QLatin1Char(' ')) + text;
    return out;
}

} // namespace ziv
