#pragma once
// The frame layer of the line to the block, as pure functions on bytes.
//
// Frame, tool to block: STX, the command text, ETX, then the XOR of the command bytes as
// two upper-case hexadecimal digits.
// Reply, block to tool: ACK STX payload ETX and two checksum characters: the XOR of the
// payload, checked only on a link whose block was seen to compute it (link/RS232.h).
#include <QByteArray>
#include <string>

namespace ziv {

constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char ACK = 0x06;

// XOR of the bytes of text.
unsigned char FrameChecksum(const std::string& text);
// STX command ETX hi lo.
QByteArray BuildFrame(const std::string& command);

// The payload that one read of a reply yields, from the bytes the read gathered (at most
// p + 5 of them count): "" when nothing came, when the first two bytes are not ACK STX, or
// when no ETX follows; otherwise, after dropping every leading byte of 0x20 or less, all
// that stands before the first ETX.
std::string ReplyPayload(const QByteArray& received, int p);

// True once more bytes can no longer change ReplyPayload: p + 5 bytes have come, or the
// reply began with ACK STX and has shown the ETX that ends its payload and the two
// checksum characters after it. A read may end as soon as this holds.
bool ReplyComplete(const QByteArray& received, int p);

// True when the reply (its first p + 5 bytes) carries, after the ETX that ends its
// payload, two hexadecimal digits giving the XOR of the text between STX and ETX, with or
// without the leading bytes of 0x20 or less that ReplyPayload drops.
bool ReplyChecksumMatches(const QByteArray& received, int p);

// True when text is exactly two hexadecimal digits (either case).
bool IsHexByte(const std::string& text);

} // namespace ziv
