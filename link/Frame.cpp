/*
 * Builds command frames for the block and parses the replies a read gathers, all as stateless
 * functions over bytes. BuildFrame wraps a command with STX, ETX and the hex XOR from
 * FrameChecksum. On the reply side, ReplyComplete tells a read when to stop, ReplyPayload extracts
 * the text and ReplyChecksumMatches checks the trailing digits. All three share PayloadEnd and the
 * p + 5 byte limit, so they agree on where the payload ends.
 */
#include "link/Frame.h"

#include <algorithm>

namespace ziv {

namespace {
const char HexDigits[] = "0123456789ABCDEF";

// Index in received of the ETX that ends the payload (the first ETX after the leading
// bytes of 0x20 or less), or -1; only the first limit bytes count.
int PayloadEnd(const QByteArray& received, int limit)
{
    const int n = std::min<int>(received.size(), limit);
    int i = 0;
    // ACK (0x06) and STX (0x02) are both at most 0x20, so this skip passes over them as well as
    // any padding.
    while (i < n && static_cast<unsigned char>(received[i]) <= 0x20)
        ++i;
    for (; i < n; ++i)
        if (received[i] == ETX)
            return i;
    return -1;
}

bool StartsWithAckStx(const QByteArray& received)
{
    return received.size() >= 2 && received[0] == ACK && received[1] == STX;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
} // namespace

unsigned char FrameChecksum(const std::string& text)
{
    unsigned char x = 0;
    for (char c : text)
        x ^= static_cast<unsigned char>(c);
    return x;
}

QByteArray BuildFrame(const std::string& command)
{
    const unsigned char x = FrameChecksum(command);
    QByteArray frame;
    // Room for STX, ETX and the two checksum digits; for "AB" the XOR is 0x41 ^ 0x42 = 0x03,
    // giving STX A B ETX '0' '3'.
    frame.reserve(static_cast<int>(command.size()) + 4);
    frame.append(STX);
    frame.append(command.data(), static_cast<int>(command.size()));
    frame.append(ETX);
    frame.append(HexDigits[(x >> 4) & 0x0F]);
    frame.append(HexDigits[x & 0x0F]);
    return frame;
}

std::string ReplyPayload(const QByteArray& received, int p)
{
    const int limit = p + 5;
    if (!StartsWithAckStx(received) || limit < 2)
        return {};
    const int n = std::min<int>(received.size(), limit);
    int start = 0;
    // Same skip as PayloadEnd, so start lands on the first payload byte; for ACK STX ' ' 'O' 'K'
    // ETX, start is 3 and end is 5, yielding "OK".
    while (start < n && static_cast<unsigned char>(received[start]) <= 0x20)
        ++start;
    const int end = PayloadEnd(received, limit);
    if (end < 0)
        return {};
    return std::string(received.constData() + start, static_cast<size_t>(end - start));
}

bool ReplyComplete(const QByteArray& received, int p)
{
    const int limit = p + 5;
    if (received.size() >= limit)
        return true;
    if (!StartsWithAckStx(received))
        return false;
    const int end = PayloadEnd(received, limit);
    // ETX at end plus two checksum characters, so the example above is complete at 8 bytes.
    return end >= 0 && received.size() >= end + 3;
}

bool ReplyChecksumMatches(const QByteArray& received, int p)
{
    const int limit = p + 5;
    if (!StartsWithAckStx(received))
        return false;
    const int n = std::min<int>(received.size(), limit);
    const int end = PayloadEnd(received, limit);
    // Both checksum digits must lie within the first limit bytes.
    if (end < 0 || end + 2 >= n)
        return false;
    const int hi = HexValue(received[end + 1]);
    const int lo = HexValue(received[end + 2]);
    if (hi < 0 || lo < 0)
        return false;
    const unsigned char sum = static_cast<unsigned char>(hi << 4 | lo);
    unsigned char whole = 0, payload = 0;
    bool leading = true;
    // Starts after ACK STX; whole keeps the leading bytes of 0x20 or less and payload drops them,
    // so a sum matching either one is accepted.
    for (int i = 2; i < end; ++i) {
        const auto b = static_cast<unsigned char>(received[i]);
        whole ^= b;
        leading = leading && b <= 0x20;
        if (!leading)
            payload ^= b;
    }
    return sum == whole || sum == payload;
}

bool IsHexByte(const std::string& text) { return text.size() == 2 && HexValue(text[0]) >= 0 && HexValue(text[1]) >= 0; }

} // namespace ziv
