// The read-back parser on any block memory: the byte texts the link hands it (two
// hexadecimal digits, or whatever a faulty block sent, or nothing) and any equation count.
#include "link/ProgramImage.h"
#include "model/EquationShapes.h"
#include "model/Text.h"
#include "sim/VirtualBlock.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

using namespace ziv;

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TAdressage& table = sim::TVirtualBlock::ShippedAddressing();
    FuzzedDataProvider in(data, size);
    const int count = in.ConsumeIntegralInRange<int>(-2, 300);
    // Mostly proper byte texts; now and then one as a faulty reply gives it.
    std::array<std::string, MemoireProgramme> memory;
    for (std::string& text : memory) {
        if (in.remaining_bytes() == 0)
            break;
        if (in.ConsumeIntegralInRange<int>(0, 15) == 0)
            text = in.ConsumeRandomLengthString(3);
        else
            text = Hex2(in.ConsumeIntegral<uint8_t>());
    }
    int reads = 0;
    const auto readByte = [&](int address) {
        Check(address >= 0 && address < MemoireProgramme, "read outside program memory");
        ++reads;
        return memory[size_t(address)];
    };

    TProgramme programme;
    programme.Reset();
    int seen = 0;
    QString why;
    const int added = ParseEquations(
        readByte, count, table, programme, [&](const TEquation&) { ++seen; }, &why);
    Check(added == programme.GetNbEquation() && added == seen, "equations counted wrong");
    Check(added >= 0 && added <= std::max(count, 0), "more equations than asked");
    Check(added == std::max(count, 0) || !why.isEmpty(), "a parse cut short without a reason");
    Check(programme.GetNbOctet() <= MemoireProgramme, "equations past program memory");
    Check(reads <= MemoireProgramme, "a byte read more than once");
    for (int i = 0; i < added; ++i) {
        const TEquation& e = *programme.GetEquation(i);
        Check(e.HasShape() && int(e.Bits.size()) == e.GetNbBits(), "an equation without its slots");
        Check(e.GetNom() == e.GetBit(e.GetNbBits()), "an equation not named after its output");
    }
    return 0;
}
