// The INI layer on any bytes: every read, then edits of keys (existing or new) whose result
// must read back as written while every other key keeps its value.
#include "model/IniFile.h"
#include "model/Text.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

using namespace ziv;

namespace {

void Fail(const char* what, const std::string& section, const std::string& key)
{
    std::fprintf(stderr, "%s: [%s] %s\n", what, section.c_str(), key.c_str());
    std::abort();
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A name the layer can write and find again: one line, no blanks at its ends, nothing
// that would make its line a comment, a section header, or cut the name short. Nor the
// bytes of the UTF-8 mark at the start (written first into an empty file, they would make
// it read as UTF-8).
bool Writable(const std::string& name, bool isKey)
{
    if (name.empty() || IsBlank(name.front()) || IsBlank(name.back()))
        return false;
    if (name.find_first_of(isKey ? "\r\n=" : "\r\n]") != std::string::npos)
        return false;
    if (isKey && (name[0] == '[' || name[0] == ';'))
        return false;
    return name.compare(0, 3, "\xEF\xBB\xBF") != 0;
}

// Every (section, key) -> value the file gives, through the first section of each name.
std::map<std::pair<std::string, std::string>, std::string> Snapshot(const TIniFile& ini)
{
    std::map<std::pair<std::string, std::string>, std::string> values;
    std::set<std::string> seen;
    for (const std::string& section : ini.SectionNames()) {
        if (!Writable(section, false))
            continue;
        for (const IniLine& line : ini.ReadSection(section))
            if (Writable(line.first, true))
                values[{section, line.first}] = ini.ReadString(section, line.first, "\x01missing");
    }
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string content = in.ConsumeRandomLengthString(4096);
    QByteArray bytes = QByteArray::fromStdString(content);
    TIniFile ini = TIniFile::FromBytes(bytes);

    // Reads.
    const std::vector<std::string> sections = ini.SectionNames();
    for (const std::string& s : sections) {
        for (const IniLine& line : ini.ReadSection(s)) {
            if (!ini.KeyExists(s, line.first))
                Fail("a key of ReadSection does not exist", s, line.first);
            (void)ini.ReadInteger(s, line.first, 7, true);
        }
    }

    // Edits: a key of the file or a new one, with any value.
    for (int edit = 0; edit < 4 && in.remaining_bytes() > 0; ++edit) {
        std::string section, key;
        const std::vector<std::string> names = ini.SectionNames();
        if (!names.empty() && in.ConsumeBool()) {
            section = names[in.ConsumeIntegralInRange<size_t>(0, names.size() - 1)];
            const std::vector<IniLine> lines = ini.ReadSection(section);
            key = !lines.empty() && in.ConsumeBool()
                ? lines[in.ConsumeIntegralInRange<size_t>(0, lines.size() - 1)].first
                : in.ConsumeRandomLengthString(16);
        } else {
            section = in.ConsumeRandomLengthString(16);
            key = in.ConsumeRandomLengthString(16);
        }
        const std::string value = in.ConsumeRandomLengthString(64);
        if (!Writable(section, false) || !Writable(key, true))
            continue;

        const auto before = Snapshot(ini);
        const QByteArray after = SetIniKey(bytes, section, key, value);
        const TIniFile again = TIniFile::FromBytes(after);
        std::string expected = value;
        std::replace_if(
            expected.begin(), expected.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
        if (again.ReadString(section, key, "\x01missing") != expected)
            Fail("the written value does not read back", section, key);
        for (const auto& [where, old] : before) {
            if (EqualsNoCase1252(where.first, section) && EqualsNoCase1252(where.second, key))
                continue; // the key written
            if (again.ReadString(where.first, where.second, "\x01missing") != old)
                Fail("another key changed", where.first, where.second);
        }
        if (SetIniKey(after, section, key, value) != after)
            Fail("writing the same value twice changes the file", section, key);
        bytes = after;
        ini = again;
    }
    return 0;
}
