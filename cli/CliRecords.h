#pragma once
// The station's records as the command line keeps them: the database of the settings
// file's [HISTORIQUE] section, and, when a server is named, a sender that pushes the new
// records while the command runs; the release gate that a flash asks.
#include "records/RecordSender.h"
#include "records/RecordSettings.h"
#include "records/StationDatabase.h"
#include "station/ReleaseGate.h"

#include <QString>
#include <memory>

namespace ziv::cli {

class TCliRecords {
public:
    // Opens the database (a failure is told on standard error: the command goes on without
    // it) and starts the sender when a server is named.
    explicit TCliRecords(const QString& settingsPath);
    ~TCliRecords();
    // Its Append says, for each flash, that the record was not kept when the database
    // could not be opened.
    TStationRecords* Records() const;
    // The gate for a flash: with LIBERATION=obligatoire and a server, the server's list is
    // fetched first (when it cannot be, why is told on standard error and the station's
    // copy is used).
    const TReleaseGate* FlashGate();
    // Who flashes, kept in every record: name, or the login name when name is "".
    void SetOperator(const QString& name);
    // Before the command ends: one more look of the sender for what is left, then how many
    // records still wait.
    void Finish();

private:
    TRecordSettings settings_;
    std::unique_ptr<TStationRecords> records_;
    std::unique_ptr<TRecordSender> sender_;
    TReleaseGate gate_;
};

} // namespace ziv::cli
