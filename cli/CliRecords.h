#pragma once
// The station's records as the command line keeps them: the database of the settings
// file's [HISTORIQUE] section, and, when a server is named, a sender that pushes the new
// records while the command runs.
#include "records/RecordSender.h"
#include "records/RecordSettings.h"
#include "records/StationDatabase.h"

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
    // Before the command ends: one more look of the sender for what is left, then how many
    // records still wait.
    void Finish();

private:
    TRecordSettings settings_;
    std::unique_ptr<TStationRecords> records_;
    std::unique_ptr<TRecordSender> sender_;
};

} // namespace ziv::cli
