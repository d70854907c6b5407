/*
 * Tests the language dictionary from the settings to the screen. ReadLangue picks the language
 * number from the PAYS key of the LANGUE section, and TDico loads only the LANGUE<n> section of
 * that number and answers lookups by key. The main dialog built from an installation's files then
 * translates its controls from that dictionary. The shipped Dico.ini is checked byte by byte for
 * its encoding, for a text behind every key the tool asks for, and for French and English texts
 * that carry the same placeholders.
 */
#include "app/Dico.h"
#include "Fixture.h"
#include "app/AboutBox.h"
#include "app/LinkFactory.h"
#include "app/PrincipaleDlg.h"
#include "common/TestRegistry.h"
#include "editor/DevelopperFrame.h"
#include "model/Text.h"
#include "ui/LabeledEdit.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

using namespace ziv;
using namespace ziv::test;

class DicoTest : public QObject {
    Q_OBJECT
private slots:
    void langue_data()
    {
        // clang-format off
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("langue");
        // Without any settings the language falls back to 0, the same value as the failing rows
        // below.
        QTest::newRow("missing file section") << QByteArray() << 0;
        QTest::newRow("decimal") << QByteArray("[LANGUE]\r\nPAYS=2\r\n") << 2;
        // Section and key match whatever their case, and a 0x prefix reads the value as
        // hexadecimal: 0x1A gives 1*16+10 = 26.
        QTest::newRow("hexadecimal") << QByteArray("[langue]\r\npays=0x1A\r\n") << 26;
        // Blanks around the key and the value are dropped, so " 1 " reads as 1.
        QTest::newRow("blanks") << QByteArray("[LANGUE]\r\nPAYS =  1 \r\n") << 1;
        QTest::newRow("not a number") << QByteArray("[LANGUE]\r\nPAYS=anglais\r\n") << 0;
        // A value that is only partly a number is refused whole: "1x" gives 0, not 1.
        QTest::newRow("trailing letters") << QByteArray("[LANGUE]\r\nPAYS=1x\r\n") << 0;
        QTest::newRow("empty") << QByteArray("[LANGUE]\r\nPAYS=\r\n") << 0;
        // clang-format on
    }
    void langue()
    {
        QFETCH(QByteArray, settings);
        QFETCH(int, langue);
        // The settings are read from the bytes given, so each row needs no file.
        QCOMPARE(ReadLangue(TIniFile::FromBytes(settings)), langue);
    }

    void lookup()
    {
        // Keys without regard to case, the first of two duplicates, "=" inside a text,
        // accented Windows-1252 bytes, and only the section of the language.
        const QByteArray ini = "[LANGUE0]\r\nMess1=zero\r\n"
                               "[LANGUE1]\r\nmess1=Port absent\r\nMESS1=second\r\n"
                               "Texte5=a=b = c\r\nTitreMess1=Liaison s\xE9rie\r\n";
        TDico dico;
        // Language 1 selects [LANGUE1]; the "zero" text of [LANGUE0] must never be returned.
        dico.LoadDico(TIniFile::FromBytes(ini), 1);
        // Of the duplicates mess1 and MESS1, the first one read wins.
        QCOMPARE(dico.LookupText("Mess1"), std::string("Port absent"));
        // Only the first "=" splits key from text, so the rest, blanks included, stays in the
        // text.
        QCOMPARE(dico.LookupText("texte5"), std::string("a=b = c"));
        // Text decodes the stored bytes, so byte 0xE9 comes back as "é" while LookupText keeps the
        // raw bytes.
        QCOMPARE(dico.Text("TitreMess1"), QString::fromUtf8("Liaison série"));
        QCOMPARE(dico.LookupText("Mess2"), std::string());
        // There is no [LANGUE2], and the count of 0 shows that loading again drops the entries
        // loaded before.
        dico.LoadDico(TIniFile::FromBytes(ini), 2);
        QCOMPARE(dico.Count(), 0);
        QCOMPARE(dico.LookupText("Mess1"), std::string());
    }

    // With an empty dictionary the captions stay as designed but the labels of labelled
    // edits become empty; present keys replace captions.
    void translateControls()
    {
        ScriptedPrompt prompt;
        Installation inst;
        // Only the port is written and no dictionary file, so the dialog starts with an empty
        // dictionary.
        inst.WriteSettings("[RS232]\r\nPORT=" + VirtualBlockPortName().toLatin1() + "\r\n");
        TPrincipaleDlg empty(inst.Options(&prompt));
        QCOMPARE(empty.Host().Dico()->Count(), 0);
        // The trailing blank is part of the designed caption and must survive when no text
        // replaces it.
        QCOMPARE(Control<QPushButton>(&empty, "pbDevelopper")->text(), QStringLiteral("DEVELOPPER "));
        QCOMPARE(Control<QPushButton>(&empty, "pbTester")->text(), QStringLiteral("TESTER "));
        QCOMPARE(Control<QLabel>(&empty, "Label2")->text(), QString::fromLatin1(MakerUrlText));
        TDevelopperFrame* frame = Control<TDevelopperFrame>(&empty, "DevelopperFrame");
        auto* nbEquation = frame->findChild<TLabeledEdit*>(QStringLiteral("leNbEquation"));
        auto* nbOctet = frame->findChild<TLabeledEdit*>(QStringLiteral("leNbOctet"));
        QCOMPARE(frame->findChild<QToolButton*>(QStringLiteral("pbDownloadProg"))->text(),
                 QStringLiteral("Flasher le bloc"));
        QCOMPARE(frame->findChild<QGroupBox*>(QStringLiteral("gbInfoProgEnCours"))->title(),
                 QStringLiteral("Infos sur le programme en cours"));
        QCOMPARE(nbEquation->EditLabel()->text(), QString());
        QCOMPARE(nbOctet->EditLabel()->text(), QString());
        // Translation touches only the label; the edit's value keeps its 0.
        QCOMPARE(nbOctet->text(), QStringLiteral("0"));

        // pbDevelopper and leNbEquation are left out, so they show what happens to a control whose
        // key is absent.
        inst.WriteDico("[LANGUE0]\r\npbTester=TESTEUR\r\nleNbOctet=Octets\r\ngbConfiguration=R\xE9glages\r\n"
                       "Label2=www.un-atelier-au-nom-bien-plus-long.example.org\r\n");
        TPrincipaleDlg filled(inst.Options(&prompt));
        QCOMPARE(Control<QPushButton>(&filled, "pbTester")->text(), QStringLiteral("TESTEUR"));
        // An absent key keeps the designed caption even when other keys are present.
        QCOMPARE(Control<QPushButton>(&filled, "pbDevelopper")->text(), QStringLiteral("DEVELOPPER "));
        const TDevelopperFrame* filledFrame = Control<TDevelopperFrame>(&filled, "DevelopperFrame");
        auto* filledOctet = filledFrame->findChild<TLabeledEdit*>(QStringLiteral("leNbOctet"));
        QCOMPARE(filledOctet->EditLabel()->text(), QStringLiteral("Octets"));
        QCOMPARE(filledOctet->text(), QStringLiteral("0"));
        QCOMPARE(filledFrame->findChild<TLabeledEdit*>(QStringLiteral("leNbEquation"))->EditLabel()->text(), QString());
        QCOMPARE(filledFrame->findChild<QGroupBox*>(QStringLiteral("gbConfiguration"))->title(),
                 QString::fromUtf8("Réglages"));
        // A translated label shows its whole text.
        QCOMPARE(Control<QLabel>(&filled, "Label2")->text(),
                 QStringLiteral("www.un-atelier-au-nom-bien-plus-long.example.org"));
        // The label is widened to its size hint so the longer text is not clipped, while its
        // position stays (0, 80).
        QVERIFY(Control<QLabel>(&filled, "Label2")->width() >= Control<QLabel>(&filled, "Label2")->sizeHint().width());
        QCOMPARE(Control<QLabel>(&filled, "Label2")->pos(), QPoint(0, 80));
        // The label stays left of its edit whatever its length.
        const QLabel* label = filledOctet->EditLabel();
        QVERIFY(label->geometry().right() < filledOctet->x());
    }

    // The shipped dictionary: Windows-1252 with CR LF, and a text for every key the tool
    // uses, in French and in English.
    void shippedDictionary_data()
    {
        // clang-format off
        QTest::addColumn<int>("langue");
        QTest::newRow("francais") << 0;
        QTest::newRow("english") << 1;
        // clang-format on
    }
    void shippedDictionary()
    {
        QFETCH(int, langue);
        // ZIV_BIN_DIR points at the build's output, so the file tested is the one that ships.
        const QString path = QStringLiteral(ZIV_BIN_DIR "/Dico.ini");
        const QByteArray bytes = ReadFile(path);
        QVERIFY(!bytes.isEmpty());
        // Equal counts mean every line feed comes right after a carriage return, so no bare LF
        // line ends exist.
        QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
        QVERIFY(bytes.contains('\xE9')); // accented letters are single Windows-1252 bytes
        QVERIFY(!bytes.contains("\xC3\xA9")); // no UTF-8 "é"
        TDico dico;
        dico.LoadDico(path, langue);
        QStringList keys;
        // Mess1 to Mess8 and Texte1 to Texte8; TitreMess5 is left out below, so only seven titles
        // are required.
        for (int i = 1; i <= 8; ++i)
            keys << QStringLiteral("Mess%1").arg(i) << QStringLiteral("Texte%1").arg(i);
        for (int i : {1, 2, 3, 4, 6, 7, 8})
            keys << QStringLiteral("TitreMess%1").arg(i);
        keys << "Rapport"
             << "RapportLabel1"
             << "RapportLabel2"
             << "Page1"
             << "Page1Titre1"
             << "Page1Titre2"
             << "Page1Titre3"
             << "Page1Titre4"
             << "Page2"
             << "Page3"
             << "leNbEquation"
             << "leNbOctet";
        for (const QString& key : keys)
            QVERIFY2(!dico.LookupText(key.toStdString()).empty(), qPrintable(key));
        // Texts followed by a path or a number end with a visible (no-break) space.
        for (const char* key : {"Texte5", "Texte7", "Texte8", "RapportLabel1"})
            QVERIFY2(dico.Text(key).endsWith(QChar(0xA0)), key);
    }

    // Every French text has its English one, with the same placeholders: an English text
    // without its %1 would drop the port or the file it names.
    void shippedSectionsMatch()
    {
        // One parsed file serves both as the English dictionary and as the raw source of the
        // French section.
        const TIniFile file(QStringLiteral(ZIV_BIN_DIR "/Dico.ini"));
        TDico english;
        english.LoadDico(file, 1);
        const QRegularExpression placeholder(QStringLiteral("%\\d"));
        // Sorting compares the placeholders as a multiset: "%2 de %1" matches "%1 of %2", but a
        // dropped or extra %1 does not.
        auto placeholders = [&placeholder](const QString& text) {
            QStringList found;
            for (const QRegularExpressionMatch& m : placeholder.globalMatch(text))
                found << m.captured();
            found.sort();
            return found;
        };
        const auto french = file.ReadSection("LANGUE0");
        // Without this floor an empty or missing section would let the loop below pass with
        // nothing checked.
        QVERIFY(french.size() > 100);
        for (const auto& [key, text] : french) {
            // Both sides are decoded from Windows-1252 before comparing, so accented bytes cannot
            // upset the placeholder search.
            const QString translated = FromCp1252(english.LookupText(key));
            QVERIFY2(!translated.isEmpty(), key.c_str());
            QVERIFY2(placeholders(FromCp1252(text)) == placeholders(translated), key.c_str());
        }
    }
};

ZIV_TEST(DicoTest)
#include "DicoTest.moc"
