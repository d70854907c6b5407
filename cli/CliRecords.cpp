#include "cli/CliRecords.h"

#include "cli/CliConsole.h"
#include "model/Dictionary.h"
#include "model/IniFile.h"

namespace ziv::cli {

TCliRecords::TCliRecords(const QString& settingsPath)
    : settings_(ReadRecordSettings(TIniFile(settingsPath)))
    , records_(std::make_unique<TStationRecords>(settings_.DatabasePath, settings_.Station))
{
    QString error;
    if (!records_->Open(&error)) {
        Err(error);
        return;
    }
    if (!settings_.Server.isEmpty()) {
        sender_ = std::make_unique<TRecordSender>(settings_.DatabasePath, settings_.Server);
        records_->SetOnAppended([sender = sender_.get()] { sender->Nudge(); });
    }
}

TCliRecords::~TCliRecords()
{
    if (records_)
        records_->SetOnAppended({});
}

TStationRecords* TCliRecords::Records() const { return records_.get(); }

void TCliRecords::Finish()
{
    if (!sender_)
        return;
    // One more look, for the last records (a server away answers that at once, or within
    // its connect_timeout).
    sender_->WaitSent(8000);
    const TSendStatus status = sender_->Status();
    if (status.Pending > 0)
        Err(DicoText("FlashagesEnAttenteServeur",
                     "%1 flashage(s) en attente du serveur (ziv8o5 history --push les enverra) : %2", status.Pending,
                     status.Reason));
}

} // namespace ziv::cli
