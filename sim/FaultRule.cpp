/*
 * Reads a fault rule from text of the form TYPE[:COUNT[:AFTER[:N]]][=PREFIX], where TYPE is one of
 * the names in kFaultNames. For example, "late:3:2:500=K" gives Late, Count 3, After 2, LateMs 500
 * and CommandPrefix "K". The rule is written only when every field is valid; otherwise error gets
 * the French reason, quoting the text.
 */
#include "sim/VirtualBlock.h"

#include <algorithm>

namespace ziv::sim {

namespace {

bool ParseInt(const std::string& text, int* value)
{
    // At most nine characters, so std::stoi cannot overflow: 999999999 is below 2^31-1. An empty
    // field fails here.
    if (text.empty() || text.size() > 9)
        return false;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size() || text.find_first_not_of("0123456789", i) != std::string::npos)
        return false;
    *value = std::stoi(text);
    return true;
}

struct TFaultName {
    const char* name;
    FaultKind kind;
};
constexpr TFaultName kFaultNames[] = {
    {"drop", FaultKind::Drop},
    {"noise", FaultKind::Noise},
    {"wrong-echo", FaultKind::WrongEcho},
    {"wrong-value", FaultKind::WrongValue},
    {"late", FaultKind::Late},
    {"deferred", FaultKind::Deferred},
    {"damaged", FaultKind::Damaged},
    {"ignored", FaultKind::Ignored},
    {"lost", FaultKind::Lost},
    {"bad-sum", FaultKind::BadSum},
};

} // namespace

bool ParseFaultRule(const std::string& text, TFaultRule* rule, std::string* error)
{
    const auto fail = [&](const std::string& why) {
        if (error)
            *error = "défaut « " + text + " » : " + why;
        return false;
    };
    TFaultRule r;
    // Only the part before the first '=' is split at colons, so the prefix may itself hold ':' or
    // '='.
    const size_t eq = text.find('=');
    if (eq != std::string::npos)
        r.CommandPrefix = text.substr(eq + 1);
    std::vector<std::string> fields;
    const std::string head = text.substr(0, eq);
    for (size_t start = 0;;) {
        const size_t colon = head.find(':', start);
        fields.push_back(head.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    if (fields.size() > 4)
        return fail("trop de champs (TYPE[:NOMBRE[:APRES[:N]]][=PREFIXE])");
    const TFaultName* found = nullptr;
    // Names are compared exactly, so case matters and an empty type is unknown.
    for (const TFaultName& f : kFaultNames)
        if (fields[0] == f.name)
            found = &f;
    if (!found)
        return fail("type inconnu (drop, noise, wrong-echo, wrong-value, late, deferred, damaged, ignored, lost, "
                    "bad-sum)");
    r.Kind = found->kind;
    int n = 0;
    if (fields.size() > 1) {
        // Count may be -1 or more; After must be zero or more.
        if (!ParseInt(fields[1], &r.Count) || r.Count < -1)
            return fail("nombre invalide");
    }
    if (fields.size() > 2) {
        if (!ParseInt(fields[2], &r.After) || r.After < 0)
            return fail("nombre de commandes avant le défaut invalide");
    }
    if (fields.size() > 3) {
        // The fourth field is taken only for late, where it is a delay and -1 is stored as 0, and
        // for damaged, where it is a position stored as given.
        if (!ParseInt(fields[3], &n) || n < -1 || (r.Kind != FaultKind::Late && r.Kind != FaultKind::Damaged))
            return fail("le quatrième champ est le retard (late) ou la position (damaged)");
        if (r.Kind == FaultKind::Late)
            r.LateMs = std::max(n, 0);
        else
            r.Position = n;
    }
    *rule = r;
    return true;
}

} // namespace ziv::sim
