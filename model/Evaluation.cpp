/*
 * Runs stored equations against working bits 0 to 127. Each equation's operand codes fill the
 * slots of its type's rung tree, and the output code receives whether the tree conducts. A code of
 * 0x80 or more names bit code & 0x7F, inverted on read and on write. Stored equations come from a
 * block's 256-byte program memory or from a program file coded through the addressing table. An
 * equation whose type or code count is wrong is skipped, or reads as open.
 */
#include "model/Evaluation.h"

#include "model/Programme.h"

namespace ziv {

namespace {

bool Closes(const RungNode& node, const TStoredEquation& e, const TWorkingBits& bits)
{
    switch (node.kind) {
    case RungNode::ContactSlot: {
        const size_t k = static_cast<size_t>(node.slot);
        // A slot beyond the codes reads as open, and so does a code of -1 (an operand with no
        // code), because Read rejects codes outside 0..0xFF.
        return k >= 1 && k <= e.Codes.size() && bits.Read(e.Codes[k - 1]);
    }
    case RungNode::Series:
        for (const RungNode& c : node.children)
            if (!Closes(c, e, bits))
                return false;
        return true;
    case RungNode::Parallel:
        for (const RungNode& c : node.children)
            if (Closes(c, e, bits))
                return true;
        return false;
    }
    return false;
}

TNodeState StateOf(const RungNode& node, const TStoredEquation& e, const TWorkingBits& bits,
                   std::vector<bool>& contacts)
{
    TNodeState s;
    s.Node = &node;
    if (node.kind == RungNode::ContactSlot) {
        const size_t k = static_cast<size_t>(node.slot);
        s.Conducts = k >= 1 && k <= e.Codes.size() && bits.Read(e.Codes[k - 1]);
        // Slot k is recorded at index k; index 0 is unused.
        if (k < contacts.size())
            contacts[k] = s.Conducts;
        return s;
    }
    const bool series = node.kind == RungNode::Series;
    // A series starts conducting and a parallel does not. Unlike Closes, every child is visited,
    // so that the state of each contact is recorded.
    s.Conducts = series;
    for (const RungNode& c : node.children) {
        s.Children.push_back(StateOf(c, e, bits, contacts));
        if (series)
            s.Conducts = s.Conducts && s.Children.back().Conducts;
        else
            s.Conducts = s.Conducts || s.Children.back().Conducts;
    }
    return s;
}

} // namespace

bool TWorkingBits::Read(int code) const
{
    if (code < 0 || code > 0xFF)
        return false;
    // For example, 0x8A reads bit 10 (byte 1, bit 2) and gives its opposite.
    const int c = code & 0x7F;
    const bool on = (Bytes[static_cast<size_t>(c / 8)] >> (c % 8)) & 1;
    return code >= 0x80 ? !on : on;
}

void TWorkingBits::Write(int code, bool on)
{
    if (code < 0 || code > 0xFF)
        return;
    if (code >= 0x80)
        on = !on;
    const int c = code & 0x7F;
    uint8_t& byte = Bytes[static_cast<size_t>(c / 8)];
    if (on)
        byte |= static_cast<uint8_t>(1u << (c % 8));
    else
        byte &= static_cast<uint8_t>(~(1u << (c % 8)));
}

std::vector<TStoredEquation> StoredEquations(const std::array<uint8_t, 256>& program, int count)
{
    std::vector<TStoredEquation> out;
    int address = 0;
    for (int e = 0; e < count; ++e) {
        // Memory holds a type byte followed by its N codes; a type 1 at address 0 takes bytes
        // 0..4, and the next type is read at 5. A type with no shape, or codes that would run past
        // byte 0xFF, ends the walk, so fewer than count equations may come back.
        if (address > 0xFF)
            break;
        const int type = program[static_cast<size_t>(address)];
        const int n = NbBitsOfType(type);
        if (n == 0 || address + n > 0xFF)
            break;
        TStoredEquation eq;
        eq.Type = type;
        for (int k = 1; k <= n; ++k)
            eq.Codes.push_back(program[static_cast<size_t>(address + k)]);
        out.push_back(std::move(eq));
        address += n + 1;
    }
    return out;
}

int OperandCode(const TAdressage& table, const std::string& operand)
{
    if (operand.empty())
        return -1;
    const std::string v = table.Value(operand);
    // Only exactly two hexadecimal digits, in either case, count: "1a" gives 26, while "1" or "G0"
    // gives -1.
    if (v.size() != 2)
        return -1;
    int code = 0;
    for (char c : v) {
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        if (d < 0)
            return -1;
        code = code * 16 + d;
    }
    return code;
}

std::vector<TStoredEquation> StoredEquations(const TProgramme& programme, const TAdressage& table)
{
    std::vector<TStoredEquation> out;
    out.reserve(programme.Equations.size());
    for (const auto& e : programme.Equations) {
        TStoredEquation eq;
        eq.Type = e->GetType();
        for (int k = 1; k <= e->GetNbBits(); ++k)
            eq.Codes.push_back(OperandCode(table, e->GetBit(k)));
        out.push_back(std::move(eq));
    }
    return out;
}

TRungState EvaluateRungState(const TStoredEquation& e, const TWorkingBits& bits)
{
    TRungState state;
    // Even a malformed equation gets one open flag per slot, plus index 0.
    state.ContactClosed.assign(e.Codes.size() + 1, false);
    if (!IsValidEquationType(e.Type) || static_cast<int>(e.Codes.size()) != NbBitsOfType(e.Type))
        return state;
    state.Root = StateOf(StructureOfType(e.Type).condition, e, bits, state.ContactClosed);
    state.Conducts = state.Root.Conducts;
    return state;
}

bool RungCloses(const TStoredEquation& e, const TWorkingBits& bits)
{
    if (!IsValidEquationType(e.Type) || static_cast<int>(e.Codes.size()) != NbBitsOfType(e.Type))
        return false;
    return Closes(StructureOfType(e.Type).condition, e, bits);
}

void RunEquations(const std::vector<TStoredEquation>& equations, TWorkingBits& bits)
{
    for (const TStoredEquation& e : equations) {
        if (!IsValidEquationType(e.Type) || static_cast<int>(e.Codes.size()) != NbBitsOfType(e.Type))
            continue;
        // Equations run in order, and each writes its output before the next one reads, so a later
        // equation sees an earlier one's output in the same pass.
        bits.Write(e.OutputCode(), Closes(StructureOfType(e.Type).condition, e, bits));
    }
}

} // namespace ziv
