#include "model/IniFile.h"

#include "model/Dictionary.h"
#include "model/Text.h"
#include "model/WriteFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ziv {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// One physical line of a file: its text without the line end, and the line end itself.
struct RawLine {
    std::string text;
    std::string eol; // "\r\n", "\n", "\r" or "" for a last line without one
};

std::vector<RawLine> SplitLines(const QByteArray& bytes)
{
    std::vector<RawLine> lines;
    const char* p = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] == '\r' || p[i] == '\n') {
            RawLine line{std::string(p + start, size_t(i - start)), std::string(1, p[i])};
            if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n') {
                line.eol = "\r\n";
                ++i;
            }
            lines.push_back(std::move(line));
            start = i + 1;
        }
    }
    if (start < n)
        lines.push_back({std::string(p + start, size_t(n - start)), ""});
    return lines;
}

enum class LineKind { Other, Section, Key };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::string name; // section or key name, trimmed
    std::string value; // key value, trimmed
};

ParsedLine Parse(const std::string& raw)
{
    ParsedLine out;
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == ';')
        return out;
    if (line[0] == '[') {
        size_t close = line.find(']');
        out.kind = LineKind::Section;
        out.name = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return out;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos)
        return out;
    out.kind = LineKind::Key;
    out.name = Trim(line.substr(0, eq));
    out.value = Trim(line.substr(eq + 1));
    return out;
}

// A file saved by a text editor as UTF-8 starts with this mark. Its texts are then read as
// the code page holds them, as the platform's INI functions do with such a file.
const QByteArray kUtf8Mark("\xEF\xBB\xBF");
const std::string kUtf8MarkText("\xEF\xBB\xBF");

std::string Utf8ToCp1252(const QByteArray& utf8) { return ToCp1252(QString::fromUtf8(utf8)); }

// One line as the reader and the writer both see it. In a UTF-8 file, a mark at the start
// of a line (left there when two files were pasted together), before or after its leading
// blanks, is no part of the line: its name would otherwise read with a '?' that no written
// key ever matches. The line is then turned into the code page whole, so that both sides
// see the same bytes.
std::string WithoutLeadingMarks(const std::string& raw)
{
    size_t start = 0;
    for (;;) {
        if (start < raw.size() && IsBlank(raw[start]))
            ++start;
        else if (raw.compare(start, kUtf8MarkText.size(), kUtf8MarkText) == 0)
            start += kUtf8MarkText.size();
        else
            break;
    }
    return raw.substr(start);
}

ParsedLine ParseLine(const std::string& raw, bool utf8)
{
    return utf8 ? Parse(Utf8ToCp1252(QByteArray::fromStdString(WithoutLeadingMarks(raw)))) : Parse(raw);
}

QByteArray Cp1252ToUtf8(const std::string& bytes) { return FromCp1252(bytes).toUtf8(); }

// Name as compared: letter case folded the way the platform's INI functions ignore it.
std::string Folded(const std::string& name)
{
    std::string out = name;
    for (char& c : out)
        c = FoldCase1252(c);
    return out;
}

QString WriteError(const QString& path, const QString& why)
{
    return DicoText("EcritureImpossibleRaison", "Impossible d'écrire dans %1 : %2", QDir::toNativeSeparators(path),
                    why);
}

} // namespace

TIniFile::TIniFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return; // a missing file reads as empty
    QFile f(path);
    if (info.isDir() || !f.open(QIODevice::ReadOnly)) {
        readFailed_ = true;
        return;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        readFailed_ = true;
        return;
    }
    *this = FromBytes(bytes);
}

TIniFile TIniFile::FromBytes(const QByteArray& content)
{
    const bool utf8 = content.startsWith(kUtf8Mark);
    TIniFile ini;
    Section* current = nullptr; // lines before the first section belong to none
    for (const RawLine& raw : SplitLines(utf8 ? content.mid(kUtf8Mark.size()) : content)) {
        ParsedLine line = ParseLine(raw.text, utf8);
        if (line.kind == LineKind::Section) {
            ini.firstSection_.emplace(Folded(line.name), ini.sections_.size()); // first one wins
            ini.sections_.push_back({line.name, {}, {}});
            current = &ini.sections_.back();
        } else if (line.kind == LineKind::Key && current) {
            current->firstKey.emplace(Folded(line.name), current->lines.size()); // first one wins
            current->lines.emplace_back(std::move(line.name), std::move(line.value));
        }
    }
    return ini;
}

const TIniFile::Section* TIniFile::FindSection(const std::string& section) const
{
    auto it = firstSection_.find(Folded(section));
    return it == firstSection_.end() ? nullptr : &sections_[it->second];
}

const IniLine* TIniFile::FindKey(const std::string& section, const std::string& key) const
{
    const Section* s = FindSection(section);
    if (!s)
        return nullptr;
    auto it = s->firstKey.find(Folded(key));
    return it == s->firstKey.end() ? nullptr : &s->lines[it->second];
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const
{
    const IniLine* line = FindKey(section, key);
    if (!line)
        return def;
    const std::string& v = line->second;
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def, bool hexAllowed) const
{
    const std::string text = ReadString(section, key, std::string());
    if (text.empty())
        return def;
    bool ok = false;
    QByteArray bytes = QByteArray::fromStdString(text);
    int value = 0;
    if (hexAllowed && (bytes.startsWith("0x") || bytes.startsWith("0X")))
        value = bytes.mid(2).toInt(&ok, 16);
    else
        value = bytes.toInt(&ok, 10);
    return ok ? value : def;
}

bool TIniFile::KeyExists(const std::string& section, const std::string& key) const
{
    return FindKey(section, key) != nullptr;
}

std::vector<IniLine> TIniFile::ReadSection(const std::string& section) const
{
    const Section* s = FindSection(section);
    return s ? s->lines : std::vector<IniLine>{};
}

std::vector<std::string> TIniFile::SectionNames() const
{
    std::vector<std::string> names;
    names.reserve(sections_.size());
    for (const Section& s : sections_)
        names.push_back(s.name);
    return names;
}

std::string IniValueText(const std::string& value)
{
    std::string text = value;
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    const bool blankAtEnd = !text.empty() && (IsBlank(text.front()) || IsBlank(text.back()));
    const bool quoted =
        text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front();
    return blankAtEnd || quoted ? '"' + text + '"' : text;
}

QByteArray SetIniKey(const QByteArray& content, const std::string& section, const std::string& key,
                     const std::string& value)
{
    // A file that starts with the UTF-8 mark keeps it and its encoding: names are compared
    // as the code page reads them, and the new text is written in UTF-8.
    const bool utf8 = content.startsWith(kUtf8Mark);
    const QByteArray body = utf8 ? content.mid(kUtf8Mark.size()) : content;
    auto asWritten = [utf8](const std::string& text) { return utf8 ? Cp1252ToUtf8(text).toStdString() : text; };

    std::vector<RawLine> lines = SplitLines(body);
    // Lines written take the file's own line end (that of its first line; CR LF in a file
    // without one), so that a file keeps one kind throughout.
    std::string eol = "\r\n";
    for (const RawLine& l : lines)
        if (!l.eol.empty()) {
            eol = l.eol;
            break;
        }
    const std::string text = IniValueText(value);
    const std::string newLine = asWritten(key + "=" + text);

    // Find the first section of that name, the key in it, and its last key line.
    int header = -1, found = -1, lastKey = -1;
    for (int i = 0; i < int(lines.size()); ++i) {
        ParsedLine p = ParseLine(lines[i].text, utf8);
        if (p.kind == LineKind::Section) {
            if (header >= 0)
                break; // end of the first matching section
            if (EqualsNoCase1252(p.name, section))
                header = i;
        } else if (p.kind == LineKind::Key && header >= 0) {
            if (found < 0 && EqualsNoCase1252(p.name, key))
                found = i;
            lastKey = i;
        }
    }

    auto join = [&lines, utf8]() {
        QByteArray out = utf8 ? kUtf8Mark : QByteArray();
        for (const RawLine& l : lines) {
            out.append(l.text.data(), qsizetype(l.text.size()));
            out.append(l.eol.data(), qsizetype(l.eol.size()));
        }
        return out;
    };

    if (found >= 0) {
        // The existing key keeps the spelling of its name (a mark before it goes).
        const std::string& raw = lines[found].text;
        lines[found].text = Parse(utf8 ? WithoutLeadingMarks(raw) : raw).name + "=" + asWritten(text);
        if (lines[found].eol.empty())
            lines[found].eol = eol;
        return join();
    }
    if (header >= 0) {
        int after = lastKey >= 0 ? lastKey : header;
        if (lines[after].eol.empty())
            lines[after].eol = eol;
        lines.insert(lines.begin() + after + 1, RawLine{newLine, eol});
        return join();
    }
    QByteArray out = content;
    if (!body.isEmpty() && !out.endsWith('\n') && !out.endsWith('\r'))
        out.append(QByteArray::fromStdString(eol));
    out.append(QByteArray::fromStdString(asWritten("[" + section + "]") + eol + newLine + eol));
    return out;
}

bool WriteIniString(const QString& path, const std::string& section, const std::string& key, const std::string& value,
                    QString* error)
{
    QByteArray content;
    QFile f(path);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly)) {
            if (error)
                *error = WriteError(path, WhyNotRead(path));
            return false;
        }
        content = f.readAll();
        f.close();
    }
    return WriteFileAtomically(path, SetIniKey(content, section, key, value), error);
}

bool WriteFileAtomically(const QString& path, const QByteArray& data, QString* error)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit())
        return true;
    file.cancelWriting();
    if (error)
        *error = WriteError(path, WhyNotWritten(path, data.size()));
    return false;
}

} // namespace ziv
