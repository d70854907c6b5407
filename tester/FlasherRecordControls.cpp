// The flasher's controls of the records, in its status bar: the operator's name kept in
// every record (required before any block is flashed when the settings say so), the state
// of the sending to the factory's server, the history window.
#include "model/Dictionary.h"
#include "model/IniFile.h"
#include "records/RecordSender.h"
#include "records/StationDatabase.h"
#include "station/StationSettings.h"
#include "tester/FlasherDlg.h"
#include "tester/SlotTile.h"

#include <QKeyEvent>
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
    operatorRequired_ = !ctx_.SettingsPath.isEmpty() && ziv::OperatorRequired(TIniFile(ctx_.SettingsPath));
    // Required, the operator is given anew at each opening of the window.
    if (ctx_.Records && !operatorRequired_)
        edOperateur_->setText(ctx_.Records->Operator());
    connect(edOperateur_, &QLineEdit::textChanged, this, &TFlasherDlg::OperatorEdited);
    // A badge scanner ends with Enter: taken here, it presses no button of the window.
    edOperateur_->installEventFilter(this);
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

bool TFlasherDlg::OperatorGiven() const { return !operatorRequired_ || !edOperateur_->text().trimmed().isEmpty(); }

QString TFlasherDlg::OperatorMissingText() const
{
    return DicoText("FlasherOperateurRequis",
                    "Aucun bloc n'est flashé sans opérateur : tapez votre nom ou passez votre badge dans le champ "
                    "Opérateur.");
}

void TFlasherDlg::OperatorEdited(const QString& name)
{
    // Emptied to give another name, the last one given stays on the blocks still under way.
    if (ctx_.Records && (!operatorRequired_ || !name.trimmed().isEmpty()))
        ctx_.Records->SetOperator(name.trimmed());
    if (!operatorRequired_)
        return;
    const bool idle = !flashing_ && !(station_ && station_->Running());
    if (idle)
        SetButtons(true);
    else
        ApplyOperatorRule();
}

void TFlasherDlg::ApplyOperatorRule()
{
    if (!operatorRequired_)
        return;
    const bool given = OperatorGiven();
    const QString why = given ? QString() : OperatorMissingText();
    if (!given)
        pbFlasher_->setEnabled(false);
    pbFlasher_->setToolTip(why);
    for (TSlotTile* tile : tiles_) {
        // A slot that does not run is offered again once an operator is given.
        tile->pbDemarrer()->setEnabled(given && !source_.Path.isEmpty() && !tile->pbArreter()->isEnabled());
        tile->pbDemarrer()->setToolTip(why);
    }
    // The field asks for the name while none is given, and the status bar says why.
    edOperateur_->setStyleSheet(given ? QString() : QStringLiteral("background: #ffe066"));
    if (!given && sbFlasher_->currentMessage().isEmpty())
        sbFlasher_->showMessage(why);
    else if (given && sbFlasher_->currentMessage() == OperatorMissingText())
        sbFlasher_->clearMessage();
}

bool TFlasherDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edOperateur_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The name is given; the next badge read replaces it.
            edOperateur_->setText(edOperateur_->text().trimmed());
            edOperateur_->selectAll();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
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
