#pragma once
// Blocks for the slots of a station: in-process virtual blocks on a line at 9600 baud 7E1,
// each on a link clock of its own, so that every exchange waits on its clock.
#include "common/TestClock.h"
#include "sim/VirtualBlock.h"
#include "sim/port/VirtualPort.h"
#include "station/FlashStation.h"

#include <QtGlobal>
#include <memory>
#include <string>
#include <vector>

namespace ziv::test {

struct TSlotBlocks {
    std::vector<std::shared_ptr<sim::TVirtualBlock>> blocks;
    std::vector<std::unique_ptr<TTestClock>> clocks;

    // A block of that serial number in a new slot of station.
    sim::TVirtualBlock& AddBlock(TFlashStation& station, const std::string& serial)
    {
        auto block = std::make_shared<sim::TVirtualBlock>();
        block->NoSerie = serial;
        block->Line = {9600, 7, true, 1};
        blocks.push_back(block);
        clocks.push_back(std::make_unique<TTestClock>());
        TTestClock* clock = clocks.back().get();
        QString refusal;
        if (!station.AddSlot(
                LineVirtualPortName(static_cast<int>(blocks.size())), &refusal,
                [block, clock](QString*) { return std::make_unique<TVirtualBlockPort>(block, clock); }, clock))
            qFatal("%s", qPrintable(refusal));
        return *block;
    }
};

} // namespace ziv::test
