#pragma once
// The message dictionary: the texts of one language, read from Dico.ini, looked up by key
// without regard to letter case. Used by the windows and by the command line.
//
// Beside the dictionary that the main window owns, the process has one current
// dictionary, set at start from the settings file's language by the tool and by the
// command line. Code that has no window at hand (the port layer, the link session, the
// command line, messages built in the model) says its texts through DicoText:
//
//     DicoText("PortInexistant", "Le port série « %1 » n'existe pas sur cet ordinateur.", name)
//
// gives the text of the key in the current dictionary, or the French text written in the
// code when there is no current dictionary or it lacks the key (so an older Dico.ini still
// gives the texts it always gave). %1, %2... are replaced by the arguments, in order.
#include "model/IniFile.h"

#include <QString>
#include <QStringView>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace ziv {

// Language number from [LANGUE] PAYS of the settings file: decimal, or hexadecimal
// written 0x...; a missing key or anything that is not a whole number gives 0.
int ReadLangue(const TIniFile& settings);

// Makes the locale of language langue (0 French, 1 English) the default of the process, so
// that the numbers and dates the tool writes (QLocale()) read in that language whatever the
// system's: "12,6" and "13/12/2026" in French, "12.6" and "13/12/2026" in English (day first). Thousands
// are not grouped, as the tool has always written them. Another number leaves the default.
void SetLocaleOfLanguage(int langue);

class TDico {
public:
    // Replaces the entries by the key=value lines of section [LANGUE<langue>] of the file,
    // in file order. A missing file or section leaves the dictionary empty.
    void LoadDico(const QString& path, int langue);
    void LoadDico(const TIniFile& file, int langue);
    void Clear() { entries_.clear(); }

    // Text of the first entry whose key equals key without regard to case; "" when none.
    std::string LookupText(const std::string& key) const;
    // The same as a QString, for the widgets.
    QString Text(const char* key) const;

    int Count() const { return static_cast<int>(entries_.size()); }
    // Every key=value line, in file order.
    const std::vector<IniLine>& Entries() const { return entries_; }

private:
    std::vector<IniLine> entries_;
};

// ---- The current dictionary of the process ----
// Setting it is for start-up (and tests); reading it is safe from any thread, and a text
// looked up keeps the dictionary it came from alive. Null: no dictionary, every text is
// the French one of the code.
void SetCurrentDico(std::shared_ptr<const TDico> dico);
std::shared_ptr<const TDico> CurrentDico();
// Loads the section of the language of the settings file at settingsPath from the
// dictionary file at dicoPath, makes it current, with that language's locale
// (SetLocaleOfLanguage), and gives it.
std::shared_ptr<const TDico> LoadCurrentDico(const QString& settingsPath, const QString& dicoPath);

// The text of key in the current dictionary (an empty text counts as absent), else french,
// a UTF-8 text of the code.
QString DicoText(const char* key, const char* french);

namespace detail {
inline QString DicoArg(const QString& s) { return s; }
inline QString DicoArg(const char* utf8) { return QString::fromUtf8(utf8); }
template <typename N, std::enable_if_t<std::is_integral_v<N>, int> = 0>
QString DicoArg(N n)
{
    return QString::number(n);
}
} // namespace detail

// The same with %1, %2... replaced by args (texts, UTF-8 texts or whole numbers) in one
// pass: a replacement that holds "%2" itself is not replaced again.
template <typename... Args>
QString DicoText(const char* key, const char* french, const Args&... args)
{
    const QString text = DicoText(key, french);
    return QStringView(text).arg(detail::DicoArg(args)...);
}

} // namespace ziv
