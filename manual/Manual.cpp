/*
 * Builds a program's help texts and its roff manual page from one TPage description, with every
 * text going through DicoText so it comes out in the current language. HelpText, CommandHelp and
 * UsageText lay text out for a terminal through Wrap and TermList. RoffPage builds the same
 * content as roff requests, passing every text through RoffEscape. Words, Wrap and RoffEscape keep
 * a blank-separated French punctuation mark on the same line as its word. PrintRoffPage loads the
 * dictionary of the language that ManLanguage read from "--man N" and makes it current before it
 * builds the page.
 */
#include "manual/Manual.h"

#include "model/Dictionary.h"

#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <memory>

#ifndef ZIV_VERSION
// When the build defines no ZIV_VERSION, the footer of the .TH line in RoffPage shows the product
// name with no version after it.
#define ZIV_VERSION ""
#endif

namespace ziv::manual {

namespace {

// The headings and the sentences around the tables.
QString Heading(const char* key, const char* french) { return DicoText(key, french); }

// The term shown for an option: its flag alone, or the flag, a space and the value's text, so flag
// "-x" with value "FILE" gives "-x FILE".
QString ItemTerm(const TOption& option)
{
    const QString flag = QString::fromLatin1(option.Flag);
    return option.Value.IsEmpty() ? flag : flag + QLatin1Char(' ') + option.Value.Text();
}

// Terms in a column, each text beside its term (under it when the term is too long).
QString TermList(const QList<QPair<QString, QString>>& items)
{
    qsizetype longest = 0;
    for (const auto& [term, text] : items)
        longest = std::max(longest, term.size());
    // The text column is the longest term plus 4, capped at 26. For terms of 6 and 10 characters
    // it is 14. A 10-character term makes a head of 12, and since 12 + 2 <= 14 its text starts on
    // the same line. A 30-character term gives a head of 32, so its text goes under it.
    const int column = static_cast<int>(std::min<qsizetype>(longest + 4, 26));
    QString out;
    for (const auto& [term, text] : items) {
        const QString head = QStringLiteral("  ") + term;
        // Wrap indents every line by column. mid(head.size()) then drops as many of the first
        // line's leading spaces as the head is long, so the text still starts at the column. At
        // least two spaces are left after the term.
        if (head.size() + 2 <= column)
            out += head + Wrap(text, column, column).mid(head.size());
        else
            out += head + QLatin1Char('\n') + Wrap(text, column, column);
        out += QLatin1Char('\n');
    }
    return out;
}

QList<QPair<QString, QString>> OptionItems(const std::vector<TOption>& options)
{
    QList<QPair<QString, QString>> items;
    for (const TOption& option : options)
        items.append({ItemTerm(option), option.Text.Text()});
    return items;
}

// Exit codes become terms by their number, so TermList lines them up like options.
QList<QPair<QString, QString>> ExitItems(const std::vector<TExit>& exits)
{
    QList<QPair<QString, QString>> items;
    for (const TExit& exit : exits)
        items.append({QString::number(exit.Code), exit.Text.Text()});
    return items;
}

QString SynopsisLines(const TPage& page)
{
    // Only the first synopsis line carries the "usage : program" prefix. Each later line starts
    // with as many spaces as that prefix has characters, so all the synopses line up in one
    // column.
    const QString usage = DicoText("ManUsage", "usage : %1", QString::fromLatin1(page.Program));
    QString out;
    for (const TText& line : page.Synopsis)
        out +=
            (out.isEmpty() ? usage : QString(usage.size(), ' ')) + QLatin1Char(' ') + line.Text() + QLatin1Char('\n');
    return out;
}

// A summary ("flashe un programme...") as a sentence of its own.
QString Sentence(const QString& summary)
{
    // An empty or all-blank summary stays empty. Otherwise the first letter is upper-cased and a
    // full stop is added unless one is there: "flashe un programme" becomes "Flashe un
    // programme.".
    QString text = summary.trimmed();
    if (text.isEmpty())
        return text;
    text[0] = text[0].toUpper();
    return text.endsWith(QLatin1Char('.')) ? text : text + QLatin1Char('.');
}

// Paragraphs cut into lines, a blank line between two.
QString Paragraphs(const QString& text)
{
    QStringList out;
    // Each non-empty line is one paragraph wrapped without indent. Several blank lines in a row
    // collapse into the single blank line of the join.
    for (const QString& paragraph : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out << Wrap(paragraph.trimmed(), 0, 0);
    return out.join(QStringLiteral("\n\n"));
}

// What sits under the options in both helps: the page's own sections, its exit codes.
QString SectionsHelp(const TPage& page)
{
    QString out;
    for (const TSection& section : page.Sections) {
        out += QLatin1Char('\n') + DicoText("ManAideTitre", "%1 :", section.Heading.Text()) + QLatin1Char('\n');
        if (!section.Text.IsEmpty())
            out += Wrap(section.Text.Text(), 2, 2) + QLatin1Char('\n');
        QList<QPair<QString, QString>> items;
        for (const TItem& item : section.Items)
            items.append({item.Term.Text(), item.Text.Text()});
        // TermList of a section without items adds nothing, because its loops do not run.
        out += TermList(items);
    }
    return out;
}

// The words of a paragraph, the French punctuation that a blank sets apart (« ; » « : »...)
// kept with its word, so that no line starts or ends with it.
QStringList Words(const QString& paragraph)
{
    QStringList words;
    bool glueNext = false;
    for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // A lone ";", ":", "!", "?" or "»" joins the previous word. A word after a lone "«" joins
        // the "«". "voir « aide » ;" gives "voir" and "« aide » ;". A closing mark that comes
        // first stands as its own word.
        const bool closing = word.size() == 1 && QStringLiteral(";:!?\u00BB").contains(word[0]);
        if ((closing || glueNext) && !words.isEmpty())
            words.last() += QLatin1Char(' ') + word;
        else
            words << word;
        glueNext = word == QStringLiteral("\u00AB");
    }
    return words;
}

// ---- roff ----

QString RoffParagraphs(const QString& text)
{
    QStringList out;
    for (const QString& paragraph : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out << RoffEscape(paragraph.trimmed());
    // Every paragraph is escaped on its own, and .PP separates them in the page.
    return out.join(QStringLiteral("\n.PP\n"));
}

// \fR switches back to roman, not to the font in use before the bold.
QString RoffBold(const QString& text) { return QStringLiteral("\\fB") + RoffEscape(text) + QStringLiteral("\\fR"); }

QString RoffOptions(const std::vector<TOption>& options)
{
    QString out;
    for (const TOption& option : options) {
        // Each option is a .TP tagged paragraph: the bold flag is the tag, followed by the value
        // in italics when there is one.
        out += QStringLiteral(".TP\n") + RoffBold(QString::fromLatin1(option.Flag));
        if (!option.Value.IsEmpty())
            out += QStringLiteral(" \\fI") + RoffEscape(option.Value.Text()) + QStringLiteral("\\fR");
        out += QLatin1Char('\n') + RoffParagraphs(option.Text.Text()) + QLatin1Char('\n');
    }
    return out;
}

// Exit statuses one under the other, without a blank line between two.
QString RoffExits(const std::vector<TExit>& exits)
{
    // .PD 0 removes the spacing between the tagged paragraphs of the list, and the final .PD
    // restores the default spacing.
    QString out = QStringLiteral(".PD 0\n");
    for (const TExit& exit : exits)
        out += QStringLiteral(".TP\n") + RoffBold(QString::number(exit.Code)) + QLatin1Char('\n') +
            RoffParagraphs(exit.Text.Text()) + QLatin1Char('\n');
    return out + QStringLiteral(".PD\n");
}

QString RoffSection(const QString& heading)
{
    // The heading is quoted so that its blanks stay one argument of .SH. Double quotes inside it
    // become \(dq so they do not end the argument.
    return QStringLiteral(".SH \"") + RoffEscape(heading).replace(QLatin1Char('"'), QStringLiteral("\\(dq")) +
        QStringLiteral("\"\n");
}

// A synopsis line: the program and the command's word in bold, the rest as written.
QString RoffSynopsis(const QString& program, const QString& line, const char* word = nullptr)
{
    QString rest = line;
    QString out = RoffBold(program);
    // A line that starts with the command's word loses that word. It is rebuilt as "[options]" and
    // then the bold word. With program p, word "flash" and line "flash FICHIER", this gives bold
    // p, "[options]", bold flash, then " FICHIER".
    if (word && rest.startsWith(QLatin1String(word))) {
        rest = rest.mid(qsizetype(qstrlen(word)));
        out += QStringLiteral(" ") + RoffEscape(DicoText("ManOptionsCourtes", "[options]")) + QLatin1Char(' ') +
            RoffBold(QString::fromLatin1(word));
    }
    // The rest gets a leading blank unless it is empty or already starts with one.
    return out + RoffEscape(rest.isEmpty() || rest.startsWith(' ') ? rest : QLatin1Char(' ') + rest);
}

} // namespace

QString TText::Text() const
{
    if (IsEmpty())
        return {};
    // A text without a key is taken as UTF-8 as it stands, untranslated. A keyed text is looked up
    // through DicoText, and its literal backslash-n pairs become line breaks.
    if (!Key)
        return QString::fromUtf8(French);
    return DicoText(Key, French).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
}

const TCommand* FindCommand(const TPage& page, const QString& word)
{
    // Exact, case-sensitive comparison. The first matching command is returned, or nullptr when
    // none matches.
    for (const TCommand& command : page.Commands)
        if (word == QLatin1String(command.Word))
            return &command;
    return nullptr;
}

// Each '\n'-separated paragraph is wrapped on its own. firstIndent applies only to the very first
// line of the whole text, and every other line, including later paragraphs, uses indent. Words are
// never split, so a word wider than the width sits alone on an overlong line. An empty paragraph
// yields a line of indent spaces only.
QString Wrap(const QString& text, int firstIndent, int indent, int width)
{
    QStringList lines;
    bool first = true;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        int lineIndent = first ? firstIndent : indent;
        for (const QString& word : Words(paragraph)) {
            // A break comes when indent, line, blank and word together pass the width. With width
            // 20 and indent 2, a line "abc def" followed by an 11-character word gives 2 + 7 + 1 +
            // 11 = 21, so that word starts the next line.
            if (!line.isEmpty() && lineIndent + line.size() + 1 + word.size() > width) {
                lines << QString(lineIndent, ' ') + line;
                line.clear();
                lineIndent = indent;
            }
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
        lines << QString(lineIndent, ' ') + line;
        first = false;
    }
    return lines.join(QLatin1Char('\n'));
}

QString RoffEscape(const QString& text)
{
    QString out;
    bool lineStart = true;
    bool option = false; // within the dashes that start an option
    // Working on code points keeps characters outside the 16-bit range whole.
    const QList<uint> points = text.toUcs4();
    for (qsizetype i = 0; i < points.size(); ++i) {
        const uint c = points[i];
        const uint before = i > 0 ? points[i - 1] : ' ';
        if (c == '\n') {
            out += QLatin1Char('\n');
            lineStart = true;
            continue;
        }
        // A "." or "'" at the start of an output line is escaped with \& so roff does not read the
        // line as a request.
        if (lineStart && (c == '.' || c == '\''))
            out += QStringLiteral("\\&");
        lineStart = false;
        if (c == '\\') {
            out += QStringLiteral("\\e");
        } else if (c == '-') {
            // A dash becomes the minus sign \- when it follows a blank, "[", "|", "(", ",", "/",
            // "=", a quote or a non-breaking space, or when it follows such a dash. The continue
            // skips resetting option, which is how "--port" gives "\-\-port" while "mot-clé" keeps
            // its plain hyphen. A dash at position 0 counts as following a blank.
            option = option || QStringLiteral(" [|(,/=\"\u00A0").contains(QChar(before));
            out += option ? QStringLiteral("\\-") : QStringLiteral("-");
            continue;
        } else if (c == 0xA0 ||
                   (c == ' ' && i + 1 < points.size() && QStringLiteral(";:!?\u00BB").contains(QChar(points[i + 1])) &&
                    (i + 2 == points.size() || points[i + 2] == ' ')) ||
                   (c == ' ' && before == 0xAB)) {
            // This covers a non-breaking space, a blank before a lone ";", ":", "!", "?" or "»"
            // that ends the text or comes before a blank, and a blank after "«".
            out += QStringLiteral("\\ "); // no line break there: French punctuation stays with its word
        } else {
            const char32_t character = c;
            out += QString::fromUcs4(&character, 1);
        }
        option = false;
    }
    return out;
}

QString HelpText(const TPage& page)
{
    const QString program = QString::fromLatin1(page.Program);
    // The sections come in this order: synopsis, "name : summary", the description (only for a
    // program without commands), the command list with a pointer to each command's help, the
    // options, the page's sections, the exit codes, and a pointer to the manual.
    QString out = SynopsisLines(page) + Wrap(DicoText("ManAideNom", "%1 : %2", program, page.Summary.Text()), 0, 0) +
        QLatin1Char('\n');
    // A program with commands is described by its manual page and each command's help.
    if (!page.Text.IsEmpty() && page.Commands.empty())
        out += QLatin1Char('\n') + Paragraphs(page.Text.Text()) + QLatin1Char('\n');
    if (!page.Commands.empty()) {
        out += QLatin1Char('\n') + Heading("ManAideCommandes", "Commandes :") + QLatin1Char('\n');
        QList<QPair<QString, QString>> items;
        for (const TCommand& command : page.Commands)
            items.append({QString::fromLatin1(command.Word), command.Summary.Text()});
        out += TermList(items);
        out += Wrap(DicoText("ManAideCommande",
                             "« %1 COMMANDE --help » ou « %1 help COMMANDE » décrit une commande en entier.", program),
                    0, 0) +
            QLatin1Char('\n');
    }
    if (!page.Options.empty())
        out += QLatin1Char('\n') +
            (page.Commands.empty() ? Heading("ManAideOptions", "Options :")
                                   : Heading("ManAideOptionsCommunes", "Options communes :")) +
            QLatin1Char('\n') + TermList(OptionItems(page.Options));
    out += SectionsHelp(page);
    if (!page.Exits.empty())
        out += QLatin1Char('\n') + Heading("ManAideCodes", "Codes de sortie :") + QLatin1Char('\n') +
            TermList(ExitItems(page.Exits));
    out += QLatin1Char('\n') + Wrap(DicoText("ManAideMan", "Le manuel complet : man %1", program), 0, 0) +
        QLatin1Char('\n');
    return out;
}

QString CommandHelp(const TPage& page, const TCommand& command)
{
    const QString program = QString::fromLatin1(page.Program);
    QString out = DicoText("ManUsage", "usage : %1", program) + QLatin1Char(' ') +
        DicoText("ManOptionsCourtes", "[options]") + QLatin1Char(' ') + command.Synopsis.Text() + QLatin1Char('\n') +
        Wrap(Sentence(command.Summary.Text()), 0, 0) + QLatin1Char('\n');
    if (!command.Text.IsEmpty())
        out += QLatin1Char('\n') + Paragraphs(command.Text.Text()) + QLatin1Char('\n');
    if (!command.Options.empty())
        out += QLatin1Char('\n') + Heading("ManAideOptions", "Options :") + QLatin1Char('\n') +
            TermList(OptionItems(command.Options));
    if (!page.Options.empty())
        out += QLatin1Char('\n') + Heading("ManAideOptionsCommunes", "Options communes :") + QLatin1Char('\n') +
            TermList(OptionItems(page.Options));
    // A command without exit codes of its own shows the program's exit codes.
    const std::vector<TExit>& exits = command.Exits.empty() ? page.Exits : command.Exits;
    if (!exits.empty())
        out += QLatin1Char('\n') + Heading("ManAideCodes", "Codes de sortie :") + QLatin1Char('\n') +
            TermList(ExitItems(exits));
    return out;
}

QString UsageText(const TPage& page)
{
    QString out = SynopsisLines(page);
    // Only a program with commands gets the line of command synopses joined by " | " and the line
    // of common option terms separated by two blanks. In every case the text ends with the
    // "--help" hint and no final newline.
    if (!page.Commands.empty()) {
        QStringList synopses;
        for (const TCommand& command : page.Commands)
            synopses << command.Synopsis.Text();
        out += Heading("ManUsageCommandes", "commandes :") + QLatin1Char(' ') + synopses.join(QStringLiteral(" | ")) +
            QLatin1Char('\n');
        QStringList options;
        for (const TOption& option : page.Options)
            options << ItemTerm(option);
        if (!options.isEmpty())
            out += Heading("ManUsageOptions", "options :") + QLatin1Char(' ') + options.join(QStringLiteral("  ")) +
                QLatin1Char('\n');
    }
    return out + DicoText("ManUsageAide", "%1 --help : le mode d'emploi.", QString::fromLatin1(page.Program));
}

QByteArray RoffPage(const TPage& page)
{
    const QString program = QString::fromLatin1(page.Program);
    QString out = QStringLiteral(".\\\" -*- coding: UTF-8 -*-\n"
                                 ".\\\" The manual page of %1, made by \"%1 --man\" from the program's own texts.\n")
                      .arg(program);
    // The .TH arguments are the upper-cased name, section 1, an empty date, a footer with the
    // product and version, and the escaped manual title as the header.
    out += QStringLiteral(".TH \"%1\" \"1\" \"\" \"ParamZIV8O5 %2\" \"%3\"\n")
               .arg(program.toUpper(), QStringLiteral(ZIV_VERSION),
                    RoffEscape(DicoText("ManTitre", "Manuel de ParamZIV8O5")));
    out += QStringLiteral(".nh\n"); // groff's hyphenation patterns are English ones
    out += RoffSection(DicoText("ManNom", "NOM"));
    out += RoffEscape(program) + QStringLiteral(" \\- ") + RoffEscape(page.Summary.Text()) + QLatin1Char('\n');

    out += RoffSection(DicoText("ManSynopsis", "SYNOPSIS"));
    QStringList synopses;
    for (const TText& line : page.Synopsis)
        synopses << RoffSynopsis(program, line.Text());
    for (const TCommand& command : page.Commands)
        synopses << RoffSynopsis(program, command.Synopsis.Text(), command.Word);
    // .br starts each synopsis on a new line without paragraph spacing.
    out += synopses.join(QStringLiteral("\n.br\n")) + QLatin1Char('\n');

    out += RoffSection(DicoText("ManDescription", "DESCRIPTION"));
    out += RoffParagraphs(Sentence(page.Summary.Text()));
    if (!page.Text.IsEmpty())
        out += QStringLiteral("\n.PP\n") + RoffParagraphs(page.Text.Text());
    out += QLatin1Char('\n');

    if (!page.Commands.empty()) {
        out += RoffSection(DicoText("ManCommandes", "COMMANDES"));
        for (const TCommand& command : page.Commands) {
            out += QStringLiteral(".SS %1\n").arg(RoffEscape(QString::fromLatin1(command.Word)));
            out += RoffSynopsis(program, command.Synopsis.Text(), command.Word) + QStringLiteral("\n.PP\n");
            out += RoffParagraphs(Sentence(command.Summary.Text())) + QLatin1Char('\n');
            if (!command.Text.IsEmpty())
                out += QStringLiteral(".PP\n") + RoffParagraphs(command.Text.Text()) + QLatin1Char('\n');
            if (!command.Options.empty())
                out += QStringLiteral(".PP\n") + RoffEscape(Heading("ManAideOptions", "Options :")) +
                    QStringLiteral("\n.RS\n") + RoffOptions(command.Options) + QStringLiteral(".RE\n");
            if (!command.Exits.empty())
                out += QStringLiteral(".PP\n") + RoffEscape(Heading("ManAideCodes", "Codes de sortie :")) +
                    QStringLiteral("\n.RS\n") + RoffExits(command.Exits) + QStringLiteral(".RE\n");
        }
    }
    if (!page.Options.empty())
        out += RoffSection(DicoText("ManOptions", "OPTIONS")) + RoffOptions(page.Options);
    for (const TSection& section : page.Sections) {
        // Section headings from the page are upper-cased to match the fixed ones such as NOM.
        out += RoffSection(section.Heading.Text().toUpper());
        if (!section.Text.IsEmpty())
            out += RoffParagraphs(section.Text.Text()) + QLatin1Char('\n');
        for (const TItem& item : section.Items)
            out += QStringLiteral(".TP\n") + RoffBold(item.Term.Text()) + QLatin1Char('\n') +
                RoffParagraphs(item.Text.Text()) + QLatin1Char('\n');
    }
    if (!page.Exits.empty())
        out += RoffSection(DicoText("ManCodes", "CODES DE SORTIE")) + RoffExits(page.Exits);
    if (!page.SeeAlso.empty()) {
        out += RoffSection(DicoText("ManVoirAussi", "VOIR AUSSI"));
        QStringList pages;
        for (const char* other : page.SeeAlso)
            pages << QStringLiteral(".BR %1 (1)").arg(RoffEscape(QString::fromLatin1(other)));
        // Each other page gets its own .BR line, with its name in bold beside "(1)". The join puts
        // a comma at the end of every line except the last.
        out += pages.join(QStringLiteral(" ,\n")) + QLatin1Char('\n');
    }
    // The result is encoded as UTF-8, which the coding line at the top of the page declares.
    return out.toUtf8();
}

int ManLanguage(const QStringList& args)
{
    // The result is -1 when "--man" is absent and -2 when the word after it is missing, not an
    // integer or negative. ["--man", "1"] gives 1, while ["--man"] gives -2, because value()
    // returns an empty string that toInt rejects.
    const qsizetype at = args.indexOf(QStringLiteral("--man"));
    if (at < 0)
        return -1;
    bool ok = false;
    const int langue = args.value(at + 1).toInt(&ok);
    return ok && langue >= 0 ? langue : -2;
}

int PrintRoffPage(const TPage& page, const QString& dicoPath, int langue)
{
    auto dico = std::make_shared<TDico>();
    dico->LoadDico(dicoPath, langue);
    // When the dictionary yields no texts, nothing goes to stdout. The error goes to stderr with
    // the absolute path and the status is 1.
    if (dico->Count() == 0) {
        std::fprintf(stderr, "%s: no texts of language %d in %s\n", page.Program, langue,
                     QFileInfo(dicoPath).absoluteFilePath().toLocal8Bit().constData());
        return 1;
    }
    // The dictionary is made current before RoffPage, so every DicoText call while the page is
    // built resolves in the requested language.
    SetCurrentDico(dico);
    const QByteArray roff = RoffPage(page);
    std::fwrite(roff.constData(), 1, static_cast<size_t>(roff.size()), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace ziv::manual
