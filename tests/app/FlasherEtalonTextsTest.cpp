// The flasher's and the calibration's own texts in the settings file's language: titles,
// buttons, groups, the error text, the status bar and the question before 0 V.
#include "Fixture.h"
#include "common/Controls.h"
#include "common/TestRegistry.h"
#include "model/IniFile.h"
#include "model/Text.h"
#include "tester/EtalonBatDlg.h"
#include "tester/FlasherDlg.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <map>

using namespace ziv;
using namespace ziv::test;

namespace {

const QString kShippedDico = QStringLiteral(ZIV_BIN_DIR "/Dico.ini");

// Every text a window shows of its own: its title, its buttons (and their tooltips), labels,
// group titles, read-only texts and status bar.
QStringList ShownTexts(QWidget* window)
{
    QStringList texts{window->windowTitle()};
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->toolTip().isEmpty())
            texts << w->toolTip();
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            texts << b->text();
        else if (auto* l = qobject_cast<QLabel*>(w))
            texts << l->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            texts << g->title();
        else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
            texts << p->toPlainText();
        else if (auto* s = qobject_cast<QStatusBar*>(w))
            texts << s->currentMessage();
    }
    texts.removeAll(QString());
    return texts;
}

// The French section's texts cut at their %1, %2... placeholders, the pieces of at least
// three characters that hold a letter; texts that the English section gives the same (a
// command's name, a unit) are no sign of French.
QStringList FrenchPieces()
{
    const TIniFile dico(kShippedDico);
    std::map<std::string, std::string> english;
    for (const auto& [key, value] : dico.ReadSection("LANGUE1"))
        english.emplace(key, value);
    QStringList pieces;
    for (const auto& [key, value] : dico.ReadSection("LANGUE0")) {
        if (english.count(key) && english[key] == value)
            continue;
        for (const QString& piece : FromCp1252(value).split(QRegularExpression(QStringLiteral("%\\d")))) {
            const QString p = piece.trimmed();
            if (p.size() >= 3 && p.contains(QRegularExpression(QStringLiteral("\\p{L}"))))
                pieces << p;
        }
    }
    return pieces;
}

} // namespace

class FlasherEtalonTextsTest : public QObject {
    Q_OBJECT
private slots:
    void textsFollowTheLanguage_data()
    {
        // clang-format off
        QTest::addColumn<int>("langue");
        QTest::addColumn<QStringList>("expected"); // flasher title, choose, close, missing file,
                                                   // calibration title, calibrate, error group
        QTest::newRow("francais") << 0 << QStringList{
            "Flasher", "CHOISIR UN PROGRAMME A FLASHER", "&FERMER", "Ce fichier n'existe pas!",
            "Etalonnage batterie", "Etalonner", QString::fromUtf8("Problème : Tension nulle !")};
        QTest::newRow("english") << 1 << QStringList{
            "Flash", "CHOOSE A PROGRAM TO FLASH", "&CLOSE", "This file does not exist!",
            "Battery calibration", "Calibrate", "Problem: no voltage!"};
        // clang-format on
    }
    void textsFollowTheLanguage()
    {
        QFETCH(int, langue);
        QFETCH(QStringList, expected);
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteDico(ReadFile(kShippedDico));
        inst.WriteSettings("[LANGUE]\r\nPAYS=" + QByteArray::number(langue) +
                           "\r\n[RS232]\r\nPORT=/dev/ziv-absent-flasher\r\n");
        TPrincipaleDlg w(inst.Options(&prompt));
        prompt.Boxes.clear();

        TFlasherDlg flasher(w.Host().Context());
        flasher.show();
        prompt.FileName = inst.dir.filePath(QStringLiteral("absent.KRV"));
        QTest::mouseClick(flasher.pbChoisirProg(), Qt::LeftButton);
        TEtalonBatDlg etalon(w.Host().Context());
        Control<QTimer>(&etalon, "Timer1")->setInterval(std::chrono::hours(1));
        etalon.show();
        Control<QGroupBox>(&etalon, "gbErreur")->show(); // as on a reading of 0
        // The arrows down to 0 and "Etalonner": the question, answered No.
        QTest::mouseClick(Control<TUpDown>(&etalon, "udTension")->findChild<QToolButton*>(QStringLiteral("udBas")),
                          Qt::LeftButton);
        QTest::mouseClick(Control<QPushButton>(&etalon, "pbEtalonner"), Qt::LeftButton);
        QCOMPARE(prompt.Boxes.size(), size_t(1));
        QCOMPARE(prompt.Boxes[0].Title, expected[4]);

        QCOMPARE(flasher.windowTitle(), expected[0]);
        QCOMPARE(flasher.pbChoisirProg()->text(), expected[1]);
        QCOMPARE(flasher.pbFermer()->text(), expected[2]);
        QCOMPARE(flasher.sbFlasher()->currentMessage(), expected[3]);
        QCOMPARE(etalon.windowTitle(), expected[4]);
        QCOMPARE(Control<QPushButton>(&etalon, "pbEtalonner")->text(), expected[5]);
        QCOMPARE(Control<QGroupBox>(&etalon, "gbErreur")->title(), expected[6]);

        // In English, nothing of the French section shows.
        QStringList shown = ShownTexts(&flasher) + ShownTexts(&etalon);
        shown << prompt.Boxes[0].Text;
        QStringList found;
        for (const QString& piece : FrenchPieces())
            for (const QString& text : shown)
                if (text.contains(piece))
                    found << piece + QStringLiteral(" in ") + text;
        if (langue == 1)
            QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral(" | "))));
        else
            QVERIFY(!found.isEmpty()); // the check sees French when there is some
    }
};

ZIV_TEST(FlasherEtalonTextsTest)
#include "FlasherEtalonTextsTest.moc"
