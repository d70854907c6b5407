#pragma once
// The inside of a station's slot, for the station's own files (station/FlashStation.cpp and
// station/SlotAttempt.cpp).
#include "link/LinkSession.h"
#include "station/FlashStation.h"

#include <atomic>
#include <memory>
#include <set>
#include <string>

namespace ziv {

struct TFlashStation::TSlot {
    int Index = 0;
    std::string Port;
    std::string Connector;
    QString Identity;
    std::unique_ptr<TLinkSession> Session;
    TFlashStation::OpenPort Open; // how its port opens, when not by name
    ILinkClock* Clock = nullptr;
    bool Running = false; // on the station's thread
    bool Stopping = false;
    std::atomic<bool> Again{false}; // the operator asks for the block in place to be flashed
    // Under the station's countsMutex_:
    int Good = 0;
    int Failed = 0;
    int Stopped = 0;
    std::set<std::string> GoodBlocks;
    std::set<std::string> Blocks;
    std::string LastGood; // the serial number of the block last flashed and verified here
    std::string LastSerial; // the serial number the last attempt's block gave ("" : none)
    // The attempt's last event, made on the slot's thread, read once its job has ended.
    TSlotEvent Last;
    bool Attempted = false;
};

} // namespace ziv
