/*
 * Builds the station's record database, the optional record sender and the release gate from one
 * settings file. Members are built in declaration order, settings_ first, because records_ and
 * gate_ are made from it. The sender exists only when the database opened and a server is named.
 */
#include "cli/CliRecords.h"

#include "cli/CliConsole.h"
#include "model/AcceptanceRun.h"
#include "model/Dictionary.h"
#include "model/IniFile.h"

namespace ziv::cli {

TCliRecords::TCliRecords(const QString& settingsPath)
    : settings_(ReadRecordSettings(TIniFile(settingsPath)))
    , records_(std::make_unique<TStationRecords>(settings_.DatabasePath, settings_.Station))
    , gate_(settings_)
{
    QString error;
    if (!records_->Open(&error)) {
        Err(error);
        return;
    }
    if (!settings_.Server.isEmpty()) {
        sender_ = std::make_unique<TRecordSender>(settings_.DatabasePath, settings_.Server);
        // Each appended record nudges the sender. The lambda keeps a raw pointer, so the
        // destructor clears the callback: sender_ is destroyed before records_.
        records_->SetOnAppended([sender = sender_.get()] { sender->Nudge(); });
    }
}

TCliRecords::~TCliRecords()
{
    if (records_)
        records_->SetOnAppended({});
}

TStationRecords* TCliRecords::Records() const { return records_.get(); }

void TCliRecords::SetOperator(const QString& name) { records_->SetOperator(name.isEmpty() ? LoginName() : name); }

const TReleaseGate* TCliRecords::FlashGate()
{
    // No fetch is tried unless release is required and a server is named. A failed fetch is
    // reported, but the same gate, holding the station's copy, is still returned.
    if (!gate_.Required() || settings_.Server.isEmpty())
        return &gate_;
    QString error;
    if (!gate_.FetchNow(&error))
        Err(DicoText("LiberesNonRecus",
                     "La liste des programmes libérés n'a pas pu être lue sur le serveur : %1. La copie du poste "
                     "est utilisée.",
                     error));
    return &gate_;
}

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
