// The virtual block's command parser on any bytes: a fault rule as the executable's
// --fault option takes it, then bytes fed in pieces at moving times. Without a fault rule
// every reply must be a well-formed frame.
#include "model/Text.h"
#include "sim/VirtualBlock.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>

using namespace ziv;
using namespace ziv::sim;

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

// A well-formed reply is ACK (0x06), STX (0x02), a payload, ETX (0x03), then two characters that
// must equal Hex2 of the XOR of the payload bytes; five bytes is the shortest, with an empty
// payload whose XOR is 0.
bool WellFormed(const QByteArray& reply)
{
    if (reply.size() < 5 || reply[0] != '\x06' || reply[1] != '\x02' || reply[reply.size() - 3] != '\x03')
        return false;
    unsigned char x = 0;
    for (int i = 2; i < reply.size() - 3; ++i)
        x ^= static_cast<unsigned char>(reply[i]);
    return reply.right(2).toStdString() == Hex2(x);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TAdressage& table = TVirtualBlock::ShippedAddressing();
    FuzzedDataProvider in(data, size);
    TVirtualBlock block(table);
    block.BusyMs = in.ConsumeIntegralInRange<int>(0, 2000);
    bool faulty = false;
    if (in.ConsumeBool()) {
        TFaultRule rule;
        // A rule the parser rejects adds nothing and leaves faulty false, so the replies are still
        // held to the frame check.
        if (ParseFaultRule(in.ConsumeRandomLengthString(32), &rule)) {
            block.Faults.push_back(rule);
            faulty = true;
        }
    }
    // About one input in eight also gets a corrupt address and a SilentAfter from -1 to 20; these
    // leave faulty false, so every reply must still be a frame.
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0) {
        block.CorruptAddresses.push_back(in.ConsumeIntegralInRange<int>(0, 0x1C0));
        block.SilentAfter = in.ConsumeIntegralInRange<int>(-1, 20);
    }
    auto now = Clock::time_point() + std::chrono::hours(1);
    while (in.remaining_bytes() > 0) {
        const std::string piece = in.ConsumeRandomLengthString(96);
        // Time only moves forward, by 0 to 3000 ms per piece, so pieces come either at once or
        // after long gaps.
        now += std::chrono::milliseconds(in.ConsumeIntegralInRange<int>(0, 3000));
        for (const TReply& reply : block.Feed(QByteArray::fromStdString(piece), now)) {
            Check(!reply.Bytes.isEmpty(), "an empty reply");
            Check(faulty || WellFormed(reply.Bytes), "a reply that is no frame");
            Check(reply.DelayMs >= 0, "a reply before its question");
        }
        block.RunCycle(now);
        // Samples 16 codes (0, 17, ... 255) and the status byte after each cycle; their values are
        // not checked, the calls only have to return.
        for (int code = 0; code < 0x100; code += 17)
            (void)block.Bit(code);
        (void)block.StatusByte(now);
    }
    return 0;
}
