#pragma once
// INI files with the semantics of the Win32 private-profile functions, which the program
// file, the settings file and the dictionary were always read and written with.
//
// Reading: section and key names match without regard to case; blanks around names and
// values are trimmed; one pair of enclosing quotes (same character at both ends of a value
// of two or more characters) is removed from a single key's value; the first of duplicate
// sections and keys wins; a key splits at the first '='; a line without '=' is no key; only
// ';' at the start of a line makes a comment; CR LF, LF and CR end lines; lines before the
// first section belong to no section; a missing file reads as empty. A file that starts
// with the UTF-8 mark is read as UTF-8 text turned into the code page, and a mark at the
// start of any of its lines (before or after the line's leading blanks) is no part of that
// line.
//
// Writing one key edits the file in place and keeps every other byte.
#include <QByteArray>
#include <QString>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ziv {

using IniLine = std::pair<std::string, std::string>; // name, value

class TIniFile {
public:
    TIniFile() = default;
    // Reads the whole file once; a missing or unreadable file reads as empty.
    explicit TIniFile(const QString& path);
    static TIniFile FromBytes(const QByteArray& bytes);
    // True when the path names something that exists but could not be read (a folder, a
    // file without read permission, a read error): it then reads as empty, like a missing file.
    bool ReadFailed() const { return readFailed_; }

    // Value of one key, or def when the section or the key is missing.
    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    // Integer key: decimal (or 0x hexadecimal when hexAllowed); missing, empty or not a
    // whole number gives def.
    int ReadInteger(const std::string& section, const std::string& key, int def, bool hexAllowed = false) const;
    bool KeyExists(const std::string& section, const std::string& key) const;
    // Every key=value line of the first section of that name, in file order (names and
    // values trimmed, quotes kept, duplicates kept).
    std::vector<IniLine> ReadSection(const std::string& section) const;
    // Names of every section, in file order, duplicates included.
    std::vector<std::string> SectionNames() const;

private:
    struct Section {
        std::string name;
        std::vector<IniLine> lines;
        std::unordered_map<std::string, size_t> firstKey; // folded key name -> first line
    };
    const Section* FindSection(const std::string& section) const;
    const IniLine* FindKey(const std::string& section, const std::string& key) const;
    std::vector<Section> sections_;
    std::unordered_map<std::string, size_t> firstSection_; // folded name -> first section
    bool readFailed_ = false;
};

// Writes one key into the file at path, in place: an existing key's line becomes
// key=value, a new key goes after the last key line of the first matching section, a new
// section is appended at the end. The lines written end as the file's first line does (CR
// LF, LF or CR; CR LF in a new file or one of a single line), an existing key's line keeps
// its own end. The value is written as IniValueText gives it, so
// that it reads back as it was given. The file is
// replaced atomically, so a failed write leaves it as it was. On failure returns false and
// sets error to "Impossible d'écrire dans <path>".
bool WriteIniString(const QString& path, const std::string& section, const std::string& key, const std::string& value,
                    QString* error = nullptr);

// The text a value is written as: line ends become blanks (a value stays on its line), and
// a text that reading would change (blanks at either end, or a pair of enclosing quotes)
// is wrapped in one pair of double quotes, which reading removes: the text <blank>x is
// written " x", and the text "x" (quotes included) is written ""x"". Any other text is
// written as it is.
std::string IniValueText(const std::string& value);

// The same edit on bytes in memory.
QByteArray SetIniKey(const QByteArray& content, const std::string& section, const std::string& key,
                     const std::string& value);

// Writes data to path through a temporary file next to it and a rename: on failure the
// target is unchanged, no temporary file remains, and error holds
// "Impossible d'écrire dans <path> : <why>" (WriteFailure.h).
bool WriteFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);

} // namespace ziv
