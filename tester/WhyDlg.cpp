#include "tester/WhyDlg.h"

#include "model/Dictionary.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace ziv {

TWhyDlg::TWhyDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("WhyDlg"));
    setWindowTitle(DicoText("PourquoiTitre", "Pourquoi ?"));
    resize(760, 380);
    auto* layout = new QVBoxLayout(this);
    lTitre_ = new QLabel(this);
    lTitre_->setObjectName(QStringLiteral("lTitre"));
    QFont big = lTitre_->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 2);
    lTitre_->setFont(big);
    layout->addWidget(lTitre_);
    lAge_ = new QLabel(this);
    lAge_->setObjectName(QStringLiteral("lAge"));
    layout->addWidget(lAge_);
    tvExplication_ = new QTreeWidget(this);
    tvExplication_->setObjectName(QStringLiteral("tvExplication"));
    tvExplication_->setHeaderHidden(true);
    tvExplication_->setColumnCount(1);
    tvExplication_->setWordWrap(true);
    tvExplication_->setUniformRowHeights(false);
    tvExplication_->setTextElideMode(Qt::ElideNone);
    tvExplication_->header()->setStretchLastSection(true);
    tvExplication_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(tvExplication_, 1);
    auto* close = new QPushButton(DicoText("CompareFermer", "Fermer"), this);
    close->setObjectName(QStringLiteral("pbFermerPourquoi"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    bar->addWidget(close);
    layout->addLayout(bar);
}

void TWhyDlg::ShowExplanation(const QString& name, const TExplanation& explanation, qint64 ageMs)
{
    lTitre_->setText(DicoText("PourquoiTitreBit", "Pourquoi %1 est à %2 ?", name,
                              explanation.On ? QStringLiteral("1") : QStringLiteral("0")));
    lAge_->setText(DicoText("PourquoiLecture", "Lecture de la mémoire de travail il y a %1 ms.", int(ageMs)));
    tvExplication_->clear();
    std::vector<QTreeWidgetItem*> parents;
    for (const TWhyLine& line : explanation.Lines) {
        parents.resize(size_t(line.Depth));
        QTreeWidgetItem* item = parents.empty() || !parents.back() ? new QTreeWidgetItem(tvExplication_)
                                                                   : new QTreeWidgetItem(parents.back());
        item->setText(0, line.Text);
        item->setToolTip(0, line.Text);
        parents.push_back(item);
    }
    tvExplication_->expandAll();
}

void TWhyDlg::ShowMessage(const QString& name, const QString& text)
{
    lTitre_->setText(DicoText("PourquoiTitreNom", "Pourquoi %1 ?", name));
    lAge_->clear();
    tvExplication_->clear();
    new QTreeWidgetItem(tvExplication_, QStringList{text});
}

QStringList TWhyDlg::Lines() const
{
    QStringList out;
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        out << QString(2 * depth, QLatin1Char(' ')) + item->text(0);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tvExplication_->topLevelItemCount(); ++i)
        walk(tvExplication_->topLevelItem(i), 0);
    return out;
}

} // namespace ziv
