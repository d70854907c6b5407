/*
 * Turns an optional line health into a colour and a text, and shows both in a modeless dialog.
 * That dialog asks its figures function again every 250 ms and repaints a bold level banner in
 * white on the level's colour, with the detailed figures under it. Having no figures, or no
 * function, reads as having no link.
 */
#include "app/LineHealthDlg.h"

#include "model/Dictionary.h"
#include "ui/WindowStyle.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ziv {

QColor LineHealthColour(const std::optional<TLineHealth>& health)
{
    if (!health)
        return QColor(160, 160, 160);
    switch (health->Level()) {
    case TLineHealth::TLevel::Good: return QColor(0, 170, 0);
    case TLineHealth::TLevel::Fair: return QColor(230, 190, 0);
    case TLineHealth::TLevel::Poor:
    // Poor and NoReply share the same red, so only the banner's text tells them apart.
    case TLineHealth::TLevel::NoReply: return QColor(220, 0, 0);
    }
    // Reached only for a level outside the four cases; it gives an invalid colour.
    return {};
}

QString LineHealthLevelText(const std::optional<TLineHealth>& health)
{
    if (!health)
        return DicoText("SantePasDeLiaison", "Pas de liaison");
    switch (health->Level()) {
    case TLineHealth::TLevel::Good: return DicoText("SanteBonne", "Ligne bonne");
    case TLineHealth::TLevel::Fair: return DicoText("SanteMoyenne", "Ligne moyenne : des reprises");
    case TLineHealth::TLevel::Poor: return DicoText("SanteMauvaise", "Ligne mauvaise : beaucoup de reprises");
    case TLineHealth::TLevel::NoReply:
        return DicoText("SanteSansReponseMaintenant", "Pas de réponse : le bloc ne répond pas");
    }
    return {};
}

TLineHealthDlg::TLineHealthDlg(std::function<std::optional<TLineHealth>()> figures, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint)
    , figures_(std::move(figures))
{
    setObjectName(QStringLiteral("LineHealthDlg"));
    setWindowTitle(DicoText("TitreSanteLigne", "Santé de la ligne"));
    setModal(false);
    FillBackground(this, clSkyBlue);
    auto* layout = new QVBoxLayout(this);
    lbLevel_ = new QLabel(this);
    lbLevel_->setObjectName(QStringLiteral("lLevel"));
    lbLevel_->setAutoFillBackground(true);
    lbLevel_->setAlignment(Qt::AlignCenter);
    lbLevel_->setMinimumHeight(28);
    QFont bold = lbLevel_->font();
    bold.setBold(true);
    lbLevel_->setFont(bold);
    layout->addWidget(lbLevel_);
    lbFigures_ = new QLabel(this);
    lbFigures_->setObjectName(QStringLiteral("lFigures"));
    lbFigures_->setMinimumWidth(300);
    layout->addWidget(lbFigures_);
    timer_.setInterval(250);
    connect(&timer_, &QTimer::timeout, this, &TLineHealthDlg::Refresh);
    timer_.start();
    // One refresh right away, so the labels are filled before the first 250 ms tick.
    Refresh();
}

void TLineHealthDlg::Refresh()
{
    // An empty function is treated like a function that reports no link.
    const std::optional<TLineHealth> health = figures_ ? figures_() : std::nullopt;
    QPalette pal = lbLevel_->palette();
    pal.setColor(QPalette::Window, LineHealthColour(health));
    pal.setColor(QPalette::WindowText, Qt::white);
    lbLevel_->setPalette(pal);
    lbLevel_->setText(LineHealthLevelText(health));
    if (!health) {
        // Clearing the figures keeps the last link's numbers from staying on screen after the link
        // is gone.
        lbFigures_->clear();
        return;
    }
    lbFigures_->setText(DescribeLineHealth(*health));
}

} // namespace ziv
