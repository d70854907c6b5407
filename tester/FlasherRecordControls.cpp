// The flasher's controls of the records, in its status bar: the operator's name kept in
// every record, the state of the sending to the factory's server, the history window.
#include "model/Dictionary.h"
#include "records/RecordSender.h"
#include "records/StationDatabase.h"
#include "tester/FlasherDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <algorithm>

namespace ziv {

void TFlasherDlg::AddRecordControls()
{
    edOperateur_ = new QLineEdit(this);
    edOperateur_->setObjectName(QStringLiteral("edOperateur"));
    edOperateur_->setPlaceholderText(DicoText("FlasherOperateur", "Opérateur"));
    edOperateur_->setToolTip(DicoText("FlasherOperateurBulle", "Le nom de l'opérateur, gardé avec chaque flashage"));
    edOperateur_->setFixedWidth(72);
    edOperateur_->setMaximumHeight(19);
    if (ctx_.Records)
        edOperateur_->setText(ctx_.Records->Operator());
    connect(edOperateur_, &QLineEdit::textChanged, this, [this](const QString& name) {
        if (ctx_.Records)
            ctx_.Records->SetOperator(name);
    });
    sbFlasher_->addPermanentWidget(edOperateur_);

    lbServeur_ = new QLabel(this);
    lbServeur_->setObjectName(QStringLiteral("lbServeur"));
    lbServeur_->setMargin(1);
    sbFlasher_->addPermanentWidget(lbServeur_);
    lbServeur_->setVisible(ctx_.Sender != nullptr);
    if (ctx_.Sender) {
        connect(ctx_.Sender, &TRecordSender::StatusChanged, this, &TFlasherDlg::ShowSendStatus, Qt::QueuedConnection);
        ShowSendStatus(ctx_.Sender->Status());
    }

    // A small button: the status bar's room goes to the flasher's messages.
    pbHistorique_ = new QPushButton(this);
    pbHistorique_->setObjectName(QStringLiteral("pbHistorique"));
    pbHistorique_->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    pbHistorique_->setToolTip(
        DicoText("FlasherHistorique", "Historique...") + QLatin1Char(' ') +
        DicoText("FlasherHistoriqueBulle", "Les flashages enregistrés, leurs filtres et le rendement"));
    pbHistorique_->setFlat(true);
    pbHistorique_->setFixedSize(22, 19);
    sbFlasher_->addPermanentWidget(pbHistorique_);
    connect(pbHistorique_, &QPushButton::clicked, this, [this] {
        if (ctx_.ShowHistory)
            ctx_.ShowHistory(this);
    });
}

void TFlasherDlg::ShowSendStatus(const TSendStatus& status)
{
    // Green: the server has every record; yellow: some wait, being sent; red: the server
    // refuses them or cannot be reached, and why.
    // The count alone, in its colour, so that the flasher's own messages keep their room;
    // the words in the tooltip.
    QString text;
    QString why;
    QString colour;
    const qint64 pending = std::max<qint64>(0, status.Pending);
    switch (status.State) {
    case TSendState::Idle:
        text = DicoText("ServeurAJour", "Serveur : %1", pending);
        why = DicoText("ServeurAJourBulle", "Tous les flashages sont sur le serveur.");
        colour = QStringLiteral("#9be39b");
        break;
    case TSendState::Sending:
        text = DicoText("ServeurEnvoi", "Serveur : %1", pending);
        why = DicoText("ServeurEnvoiBulle", "%1 flashage(s) en cours d'envoi au serveur.", pending);
        colour = QStringLiteral("#ffe066");
        break;
    case TSendState::Failed:
        text = DicoText("ServeurEchec", "Serveur : %1 !", pending);
        why = DicoText("ServeurEchecBulle", "%1 flashage(s) en attente : %2", pending, status.Reason);
        colour = QStringLiteral("#ff7b7b");
        break;
    }
    lbServeur_->setText(text);
    lbServeur_->setToolTip(why);
    lbServeur_->setStyleSheet(QStringLiteral("background: %1; padding: 0 3px").arg(colour));
}

} // namespace ziv
