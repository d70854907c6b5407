/*
 * Tests TIniFile reading (strings, sections, integers) and key writing, both to bytes with
 * SetIniKey and to a file with WriteIniString. Each test slot takes its rows from the matching
 * _data slot. Names and values pass through Latin-1, so the tests handle bytes as a code page
 * holds them. A file that begins with the UTF-8 mark is read and written as UTF-8 instead.
 * writeKey also reads back what it wrote, so the writing and reading rules are checked against
 * each other.
 */
#include "common/TestRegistry.h"
#include "model/IniFile.h"

#include <QTemporaryDir>
#include <algorithm>

using namespace ziv;

// QtTest runs each slot once for every row its _data slot adds.
class IniTest : public QObject {
    Q_OBJECT
private slots:
    void readKey_data();
    void readKey();
    void readSection_data();
    void readSection();
    void writeKey_data();
    void writeKey();
    void writeKeyToMissingFile();
    void readInteger_data();
    void readInteger();
};

// The rows show that section and key names ignore case, that the first match wins for keys and for
// sections, and that only ';' after leading blanks starts a comment.
void IniTest::readKey_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected"); // "<def>" when the default comes back

    QTest::newRow("plain") << QByteArray("[S]\r\nk=v\r\n") << "S" << "k" << "v";
    QTest::newRow("section and key case") << QByteArray("[Sect]\nKey=v\n") << "SECT" << "kEY" << "v";
    QTest::newRow("blanks trimmed") << QByteArray("  [ S ]  \n  k  =  a b  \n") << "S" << "k" << "a b";
    QTest::newRow("double quotes removed") << QByteArray("[S]\nk=\"a b\"\n") << "S" << "k" << "a b";
    QTest::newRow("single quotes removed") << QByteArray("[S]\nk='x'\n") << "S" << "k" << "x";
    // Only the outer pair of quotes is removed: ""x"" reads as "x".
    QTest::newRow("one pair only") << QByteArray("[S]\nk=\"\"x\"\"\n") << "S" << "k" << "\"x\"";
    QTest::newRow("unmatched quotes kept") << QByteArray("[S]\nk=\"x'\n") << "S" << "k" << "\"x'";
    QTest::newRow("lone quote kept") << QByteArray("[S]\nk=\"\n") << "S" << "k" << "\"";
    QTest::newRow("split at first equals") << QByteArray("[S]\nk=a=b\n") << "S" << "k" << "a=b";
    QTest::newRow("empty value") << QByteArray("[S]\nk=\n") << "S" << "k" << "";
    QTest::newRow("first duplicate key") << QByteArray("[S]\nk=1\nk=2\n") << "S" << "k" << "1";
    // The key sits in the second [s], but the lookup uses only the first section of that name, so
    // the default comes back.
    QTest::newRow("first duplicate section") << QByteArray("[S]\na=1\n[s]\nk=2\n") << "S" << "k" << "<def>";
    QTest::newRow("line without equals") << QByteArray("[S]\nk\n") << "S" << "k" << "<def>";
    QTest::newRow("semicolon comment") << QByteArray("[S]\n;k=1\nk=2\n") << "S" << "k" << "2";
    // Blanks are trimmed before the ';' test, so an indented line is still a comment.
    QTest::newRow("indented comment") << QByteArray("[S]\n  ;k=1\n") << "S" << "k" << "<def>";
    QTest::newRow("hash is no comment") << QByteArray("[S]\n#k=1\n") << "S" << "#k" << "1";
    // A lone CR also ends a line.
    QTest::newRow("CR line ends") << QByteArray("[S]\rk=v\r") << "S" << "k" << "v";
    QTest::newRow("no final line end") << QByteArray("[S]\nk=v") << "S" << "k" << "v";
    // A key written before any header belongs to no section.
    QTest::newRow("before any section") << QByteArray("k=v\n[S]\n") << "S" << "k" << "<def>";
    QTest::newRow("missing section") << QByteArray("[T]\nk=v\n") << "S" << "k" << "<def>";
    // Bytes above 0x7F come back unchanged and are compared through Latin-1.
    QTest::newRow("accented bytes kept") << QByteArray("[S]\nk=D\xe9tection\n") << "S" << "k" << QString::fromLatin1("D\xe9tection");
    QTest::newRow("empty file") << QByteArray() << "S" << "k" << "<def>";
    // In a file that begins with the UTF-8 mark, further marks at the start of a line or after its
    // blanks are not part of the text.
    QTest::newRow("UTF-8: a second mark at the start of a line is skipped")
        << QByteArray("\xEF\xBB\xBF[S]\r\n\xEF\xBB\xBFk=v\r\n") << "S" << "k" << "v";
    QTest::newRow("UTF-8: a second mark before a section header is skipped")
        << QByteArray("\xEF\xBB\xBF[T]\r\n\xEF\xBB\xBF\xEF\xBB\xBF[S]\r\nk=v\r\n") << "S" << "k" << "v";
    QTest::newRow("UTF-8: a mark after leading blanks is skipped")
        << QByteArray("\xEF\xBB\xBF[S]\r\n \t\xEF\xBB\xBFk=v\r\n") << "S" << "k" << "v";
    // Without the mark at the start of the file, the same bytes are ordinary characters of the key
    // name.
    QTest::newRow("code page file: the same bytes are text")
        << QByteArray("[S]\r\n\xEF\xBB\xBFk=v\r\n") << "S" << QString::fromLatin1("\xEF\xBB\xBFk") << "v";
    // In a UTF-8 file, each two-byte accented letter of the section and the value matches the one
    // code-page byte the test uses.
    QTest::newRow("UTF-8 mark: first section found, texts in the code page")
        << QByteArray("\xEF\xBB\xBF[S\xC3\xA9]\r\nk=D\xC3\xA9tection\r\n") << QString::fromLatin1("S\xe9") << "k"
        << QString::fromLatin1("D\xe9tection");
    // clang-format on
}

void IniTest::readKey()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const TIniFile ini = TIniFile::FromBytes(content);
    // "<def>" is the default, so a row expecting it means nothing was found.
    const std::string got = ini.ReadString(section.toLatin1().toStdString(), key.toLatin1().toStdString(), "<def>");
    QCOMPARE(QString::fromLatin1(got.c_str()), expected);
}

// ReadSection keeps file order, trims names and values, keeps quotes and duplicate keys, and drops
// comments and lines without '='.
void IniTest::readSection_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("file order, trimmed, quotes kept, duplicates kept")
        << QByteArray("[A]\r\n b = 1 \r\n;c=2\r\nnot a key\r\na=\"3\"\r\nb=4\r\n[B]\r\nz=9\r\n")
        << QStringList{"b=1", "a=\"3\"", "b=4"};
    QTest::newRow("first of duplicate sections") << QByteArray("[a]\nx=1\n[A]\ny=2\n") << QStringList{"x=1"};
    QTest::newRow("missing") << QByteArray("[B]\nx=1\n") << QStringList{};
    // clang-format on
}

void IniTest::readSection()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, lines);
    QStringList got;
    for (const IniLine& l : TIniFile::FromBytes(content).ReadSection("A"))
        got << QString::fromStdString(l.first + "=" + l.second);
    QCOMPARE(got, lines);
}

// Writing replaces the value of the first matching key in the first matching section, keeps every
// other line, and adds a missing key after the last key line of its section, before any comment or
// blank line.
void IniTest::writeKey_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("replace keeps everything else")
        << QByteArray("; comment\n[RS232]\n\nPort = COM1\nVITESSE=9600\n[X]\nPORT=z\n") << "rs232" << "PORT" << "COM3"
        << QByteArray("; comment\n[RS232]\n\nPort=COM3\nVITESSE=9600\n[X]\nPORT=z\n");
    QTest::newRow("new key after last key of the section")
        << QByteArray("[A]\r\nx=1\r\n; note\r\n\r\n[B]\r\ny=2\r\n") << "A" << "k" << "v"
        << QByteArray("[A]\r\nx=1\r\nk=v\r\n; note\r\n\r\n[B]\r\ny=2\r\n");
    QTest::newRow("new key in an empty section")
        << QByteArray("[A]\n[B]\n") << "A" << "k" << "v" << QByteArray("[A]\nk=v\n[B]\n");
    QTest::newRow("first of duplicate sections")
        << QByteArray("[A]\nx=1\n[A]\nk=old\n") << "A" << "k" << "v" << QByteArray("[A]\nx=1\nk=v\n[A]\nk=old\n");
    QTest::newRow("new section appended after a line end")
        << QByteArray("[A]\nx=1") << "B" << "k" << "v" << QByteArray("[A]\nx=1\n[B]\nk=v\n");
    // A file keeps one kind of line end: the one of its first line.
    QTest::newRow("new section in a CR LF file ending without one")
        << QByteArray("[RS232]\r\nPORT=COM1") << "POSTE_FLASHAGE" << "NOMBRE" << "2"
        << QByteArray("[RS232]\r\nPORT=COM1\r\n[POSTE_FLASHAGE]\r\nNOMBRE=2\r\n");
    QTest::newRow("new section in an LF file")
        << QByteArray("[RS232]\nPORT=COM1\n") << "POSTE_FLASHAGE" << "NOMBRE" << "2"
        << QByteArray("[RS232]\nPORT=COM1\n[POSTE_FLASHAGE]\nNOMBRE=2\n");
    // A file with no line end at all gets CR LF.
    QTest::newRow("key of one line without end, in a file of one line")
        << QByteArray("[A]") << "A" << "k" << "v" << QByteArray("[A]\r\nk=v\r\n");
    // A value starting with a blank is put in double quotes, so the trimming done on reading
    // cannot remove that blank.
    QTest::newRow("value with a blank first written in quotes")
        << QByteArray() << "A" << "k" << " \"q\" ;x" << QByteArray("[A]\r\nk=\" \"q\" ;x\"\r\n");
    // A value already inside a matching pair gets one more pair, since reading removes one.
    QTest::newRow("quoted value written in one more pair")
        << QByteArray("[A]\r\nk=1\r\n") << "A" << "k" << "'q'" << QByteArray("[A]\r\nk=\"'q'\"\r\n");
    QTest::newRow("other values written as given")
        << QByteArray() << "A" << "k" << "\"q ;x" << QByteArray("[A]\r\nk=\"q ;x\r\n");
    // CR and LF each become one blank, so "a\r\n[B]" stays on one line and opens no section.
    QTest::newRow("line ends in a value become blanks")
        << QByteArray() << "A" << "k" << "a\r\n[B]" << QByteArray("[A]\r\nk=a  [B]\r\n");
    QTest::newRow("key at end without line end")
        << QByteArray("[A]\nx=1") << "A" << "k" << "v" << QByteArray("[A]\nx=1\nk=v\n");
    // In a UTF-8 file, the Latin-1 value is written as UTF-8.
    QTest::newRow("UTF-8 mark: section found, text written in UTF-8")
        << QByteArray("\xEF\xBB\xBF[S\xC3\xA9]\r\nk=1\r\n") << QString::fromLatin1("S\xe9") << "n"
        << QString::fromLatin1("\xe9t\xe9") << QByteArray("\xEF\xBB\xBF[S\xC3\xA9]\r\nk=1\r\nn=\xC3\xA9t\xC3\xA9\r\n");
    QTest::newRow("UTF-8 mark: existing key replaced")
        << QByteArray("\xEF\xBB\xBF[A]\r\nK\xC3\xA9=1\r\n") << "A" << QString::fromLatin1("K\xe9") << "2"
        << QByteArray("\xEF\xBB\xBF[A]\r\nK\xC3\xA9=2\r\n");
    QTest::newRow("UTF-8: a second mark at the start of a line is no part of its name")
        << QByteArray("\xEF\xBB\xBF[RS232]\r\n\xEF\xBB\xBFPORT=COM1\r\n") << "RS232" << "PORT" << "COM3"
        << QByteArray("\xEF\xBB\xBF[RS232]\r\nPORT=COM3\r\n");
    // The rewritten line is just key=value, without the tab or the mark that began it.
    QTest::newRow("UTF-8: a mark after the blanks that start a line")
        << QByteArray("\xEF\xBB\xBF[RS232]\r\t\xEF\xBB\xBFPORT=COM1\r\n") << "RS232" << "PORT" << "COM3"
        << QByteArray("\xEF\xBB\xBF[RS232]\rPORT=COM3\r\n");
    // The mark before [RS232] stays, since only the key line is rewritten.
    QTest::newRow("UTF-8: a second mark before a section header")
        << QByteArray("\xEF\xBB\xBF[A]\r\nx=1\r\n\xEF\xBB\xBF[RS232]\r\nPORT=COM1\r\n") << "RS232" << "PORT" << "COM3"
        << QByteArray("\xEF\xBB\xBF[A]\r\nx=1\r\n\xEF\xBB\xBF[RS232]\r\nPORT=COM3\r\n");
    // A file holding only the mark gets its new section right after the mark.
    QTest::newRow("UTF-8 mark alone: new section right after it")
        << QByteArray("\xEF\xBB\xBF") << "A" << "k" << "v" << QByteArray("\xEF\xBB\xBF[A]\r\nk=v\r\n");
    // clang-format on
}

void IniTest::writeKey()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    // Names and values as the code page holds them.
    const std::string s = section.toLatin1().toStdString(), k = key.toLatin1().toStdString(),
                      v = value.toLatin1().toStdString();
    QCOMPARE(SetIniKey(before, s, k, v), after);
    // What was written reads back as it was given.
    std::string back = v;
    // CR and LF in the value come back as blanks, matching what writing does to them.
    std::replace_if(
        back.begin(), back.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    QCOMPARE(TIniFile::FromBytes(after).ReadString(s, k, "<def>"), back);

    // The same through the file, which must hold nothing else afterwards.
    QTemporaryDir dir;
    const QString path = dir.filePath("s.ini");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(before);
    f.close();
    QVERIFY(WriteIniString(path, s, k, v));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), after);
    // The directory must list s.ini alone, so writing leaves no other file behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"s.ini"});
}

void IniTest::writeKeyToMissingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("new.ini");
    // A missing file is created, with CR LF. The second write adds its key to the section the
    // first one made.
    QVERIFY(WriteIniString(path, "RS232", "PORT", "COM1"));
    QVERIFY(WriteIniString(path, "RS232", "VITESSE", "9600"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("[RS232]\r\nPORT=COM1\r\nVITESSE=9600\r\n"));

    QString error;
    // A file in a directory that does not exist cannot be written. The call returns false and
    // fills the error with a French message.
    QVERIFY(!WriteIniString(dir.filePath("missing/x.ini"), "A", "k", "v", &error));
    QVERIFY(error.startsWith(QString::fromUtf8("Impossible d'écrire dans ")));
}

// ReadInteger trims blanks and returns the default (99 here) for any value that is not a whole
// number. A "0x" value is read only when hex is allowed.
void IniTest::readInteger_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<int>("expected");
    QTest::newRow("decimal") << QByteArray("12") << false << 12;
    QTest::newRow("blank around") << QByteArray(" 8 ") << false << 8;
    QTest::newRow("negative") << QByteArray("-3") << false << -3;
    QTest::newRow("not a number") << QByteArray("6a") << false << 99;
    QTest::newRow("empty") << QByteArray("") << false << 99;
    QTest::newRow("hex refused") << QByteArray("0x10") << false << 99;
    QTest::newRow("hex allowed") << QByteArray("0x1F") << true << 31;
    QTest::newRow("bad hex") << QByteArray("0xZZ") << true << 99;
    // clang-format on
}

void IniTest::readInteger()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, hex);
    QFETCH(int, expected);
    const TIniFile ini = TIniFile::FromBytes("[S]\nk=" + value + "\n");
    QCOMPARE(ini.ReadInteger("S", "k", 99, hex), expected);
}

ZIV_TEST(IniTest)
#include "IniTest.moc"
