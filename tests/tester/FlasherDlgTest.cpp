// The flasher against virtual blocks: a row of blocks flashed with one file, each leaving
// its copy and its history line; the serial numbers refused; a copy that cannot be written.
#include "tester/FlasherDlg.h"
#include "common/ScopedLanguage.h"
#include "common/TestRegistry.h"
#include "common/TesterFixture.h"
#include "model/Dictionary.h"
#include "station/FlashHistory.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStatusBar>

using namespace ziv;
using namespace ziv::test;

namespace {

struct Bench : TesterContext {
    std::unique_ptr<TFlasherDlg> dlg;
    QString file;

    Bench()
    {
        file = Path("ligne.KRV");
        TProgramme p = TwoEquations();
        p.SaveToFile(file);
        dlg = std::make_unique<TFlasherDlg>(ctx);
        dlg->TransferOptions.ResetPauseMs = dlg->TransferOptions.WritePauseMs = 0;
        dlg->TransferOptions.LogPath = Path("log/EnvoiKRV.txt");
        dlg->show();
    }
    void Choose(const QString& path)
    {
        prompt.FileName = path;
        QTest::mouseClick(dlg->pbChoisirProg(), Qt::LeftButton);
    }
    bool Flash(VirtualLink& link)
    {
        ctx.Link = link.session.get();
        QSignalSpy ended(dlg.get(), &TFlasherDlg::FlashEnded);
        QTest::mouseClick(dlg->pbFlasher(), Qt::LeftButton);
        return ended.count() > 0 || ended.wait(10000);
    }
    QList<QByteArray> History() const
    {
        QFile f(Path(FlashHistoryFileName));
        f.open(QIODevice::ReadOnly);
        return f.readAll().split('\n');
    }
};

} // namespace

class FlasherDlgTest : public QObject {
    Q_OBJECT
private slots:
    void flashesTwoBlocksInARow();
    void serialRefused_data();
    void serialRefused();
    void copyNotWritten();
    void blockSwappedAfterRestart();
    void noStaleEnd();
    void missingFileKeepsProgram();
    void notAProgramIsRefused();
    void changedSinceChosen_data();
    void changedSinceChosen();
    void closedWhileFlashing();
    void englishCounts();
};

void FlasherDlgTest::flashesTwoBlocksInARow()
{
    Bench b;
    QVERIFY(!b.dlg->pbFlasher()->isEnabled());
    b.Choose(b.file);
    QCOMPARE(b.dlg->windowTitle(), b.dico.Text("Texte8") + QDir::toNativeSeparators(b.file));
    QVERIFY(b.dlg->pbFlasher()->isEnabled());
    QVERIFY(b.dlg->pbImprimer()->isEnabled());
    const QByteArray sha = Sha256Hex([&] {
        QFile f(b.file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }());

    VirtualLink first(b.host, "00001234"), second(b.host, "00001235");
    QVERIFY(b.Flash(first));
    QVERIFY(b.dlg->pbFermer()->isEnabled());
    // The end names the block and its copy.
    QCOMPARE(b.dlg->sbFlasher()->currentMessage(),
             QString::fromUtf8("Flashage terminé : bloc n° 00001234, copie 00001234.KRV"));
    QVERIFY(b.host.HasStatus("Download terminer correctement !"));
    QVERIFY(b.Flash(second));
    QCOMPARE(b.prompt.Boxes.size(), size_t(0));
    QCOMPARE(b.dlg->FlashedGood(), 2);
    QCOMPARE(b.dlg->FlashedBad(), 0);
    QCOMPARE(b.dlg->lbCompteur()->text(),
             QString::fromUtf8("Depuis l'ouverture : 2\u00A0flashage(s) réussi(s) (2\u00A0bloc(s)), 0\u00A0échec(s)"));
    Screenshot(b.dlg.get(), "flasher-deux-blocs");

    // Each block holds the program; each copy carries its block's serial number.
    for (auto [link, serial] : {std::pair{&first, "00001234"}, std::pair{&second, "00001235"}}) {
        QCOMPARE(int(link->block->Program[0]), 9);
        TProgramme copy;
        QVERIFY(copy.LoadFromFile(b.Path(QString::fromLatin1(serial) + ".KRV")).isEmpty());
        QCOMPARE(copy.NoSerie, std::string(serial));
        QCOMPARE(copy.GetNbEquation(), 2);
    }
    // The program shown carries the last block's serial number: no edit of the program.
    QCOMPARE(b.Programme().NoSerie, std::string("00001235"));
    QCOMPARE(b.document.FilePath(), b.file);
    QVERIFY(!b.document.IsModified());

    // The first block flashed again: a third flash, still two blocks.
    QVERIFY(b.Flash(first));
    QCOMPARE(b.dlg->lbCompteur()->text(),
             QString::fromUtf8("Depuis l'ouverture : 3\u00A0flashage(s) réussi(s) (2\u00A0bloc(s)), 0\u00A0échec(s)"));

    // Header once, then one line per flash.
    const QList<QByteArray> lines = b.History();
    QCOMPARE(lines.size(), 5); // and the empty rest after the last end of line
    QCOMPARE(lines[0].trimmed(), FlashHistoryHeader());
    for (int i : {1, 2, 3}) {
        const QList<QByteArray> f = lines[i].trimmed().split(';');
        QCOMPARE(f.size(), 7);
        QVERIFY2(QDateTime::fromString(QString::fromLatin1(f[0]), Qt::ISODate).isValid(), f[0].constData());
        QVERIFY(f[0].contains('+') || f[0].endsWith('Z') || f[0].lastIndexOf('-') > 10); // an offset
        QCOMPARE(f[1], QByteArray(i == 2 ? "00001235" : "00001234"));
        QCOMPARE(f[2], QByteArray("ligne.KRV"));
        QCOMPARE(f[3], sha);
        QCOMPARE(f[4], QByteArray("ok"));
        QCOMPARE(f[5], QByteArray("0"));
    }
}

void FlasherDlgTest::serialRefused_data()
{
    // clang-format off
    QTest::addColumn<QString>("serial");
    QTest::newRow("zeros") << "00000000";
    QTest::newRow("short") << "0001234";
    QTest::newRow("letters") << "0000123A";
    QTest::newRow("none") << "";
    // clang-format on
}

void FlasherDlgTest::serialRefused()
{
    QFETCH(QString, serial);
    Bench b;
    b.Choose(b.file);
    VirtualLink link(b.host, serial.toStdString());
    QVERIFY(b.Flash(link));
    QCOMPARE(b.prompt.Boxes.size(), size_t(1));
    QCOMPARE(b.prompt.Boxes[0].Title, b.dico.Text("TitreMess6"));
    QCOMPARE(b.prompt.Boxes[0].Text, b.dico.Text("Mess6"));
    QCOMPARE(b.prompt.Boxes[0].Style, BoxStyle::Error);
    // Nothing was sent after the serial number, no copy was written.
    QCOMPARE(link.block->Received.back(), std::string("N"));
    QCOMPARE(QDir(b.dir.path()).entryList({"*.KRV"}), QStringList{"ligne.KRV"});
    QVERIFY(b.History().value(1).contains(";numero-serie;0;"));
    QCOMPARE(b.dlg->FlashedBad(), 1);
    QVERIFY(b.dlg->pbFlasher()->isEnabled());
}

void FlasherDlgTest::copyNotWritten()
{
    Bench b;
    b.Choose(b.file);
    // A folder stands where the copy would go.
    QVERIFY(QDir(b.dir.path()).mkdir("00001234.KRV"));
    VirtualLink link(b.host, "00001234");
    QVERIFY(b.Flash(link));
    QCOMPARE(int(link.block->Program[0]), 9); // the block is flashed
    QCOMPARE(b.prompt.Boxes.size(), size_t(1));
    const QString text = b.prompt.Boxes[0].Text;
    QCOMPARE(b.prompt.Boxes[0].Style, BoxStyle::Error);
    QVERIFY2(text.contains(QDir::toNativeSeparators(b.Path("00001234.KRV"))), qPrintable(text));
    QVERIFY2(text.contains(QString::fromUtf8("un dossier porte déjà ce nom")), qPrintable(text));
    const QString bar = b.dlg->sbFlasher()->currentMessage();
    QVERIFY2(bar.contains(QString::fromUtf8("flashé")) && bar.contains("copie"), qPrintable(bar));
    QVERIFY(b.History().value(1).contains(";copie;0;"));
}

// Another block answers after the restart: the block named is not the block verified. The
// operator is told with both numbers, the attempt counts as failed, and no copy is written.
void FlasherDlgTest::blockSwappedAfterRestart()
{
    Bench b;
    b.Choose(b.file);
    VirtualLink link(b.host, "00004711");
    link.block->SerialAfterRestart = "00004712";
    QVERIFY(b.Flash(link));
    QCOMPARE(b.prompt.Boxes.size(), size_t(1));
    const QString text = b.prompt.Boxes[0].Text;
    QCOMPARE(b.prompt.Boxes[0].Style, BoxStyle::Error);
    QVERIFY2(text.contains("00004711") && text.contains("00004712"), qPrintable(text));
    QCOMPARE(QDir(b.dir.path()).entryList({"*.KRV"}), QStringList{"ligne.KRV"});
    QVERIFY(b.History().value(1).contains(";identification;"));
    QCOMPARE(b.dlg->FlashedBad(), 1);
    QVERIFY(!b.dlg->sbFlasher()->currentMessage().contains("00004711"));
}

// The end of the last flash is not shown once the window is opened again, nor while the
// next block is being flashed.
void FlasherDlgTest::noStaleEnd()
{
    Bench b;
    b.Choose(b.file);
    VirtualLink link(b.host, "00004711");
    QVERIFY(b.Flash(link));
    QVERIFY(b.dlg->sbFlasher()->currentMessage().contains("00004711"));
    QSignalSpy ended(b.dlg.get(), &TFlasherDlg::FlashEnded);
    QTest::mouseClick(b.dlg->pbFlasher(), Qt::LeftButton);
    QCOMPARE(b.dlg->sbFlasher()->currentMessage(), QString());
    QVERIFY(ended.wait(10000));

    QVERIFY(b.dlg->sbFlasher()->currentMessage().contains("00004711"));
    b.dlg->hide();
    b.dlg->show();
    QCOMPARE(b.dlg->sbFlasher()->currentMessage(), QString());
}

void FlasherDlgTest::missingFileKeepsProgram()
{
    Bench b;
    b.Choose(b.file);
    const QString title = b.dlg->windowTitle();
    b.Choose(b.Path("absent.KRV"));
    QCOMPARE(b.dlg->sbFlasher()->currentMessage(), QStringLiteral("Ce fichier n'existe pas!"));
    QVERIFY(!b.dlg->pbFlasher()->isEnabled());
    QVERIFY(!b.dlg->pbImprimer()->isEnabled());
    // No program is chosen to flash any more: the title names none.
    QVERIFY(title.contains("ligne.KRV"));
    QCOMPARE(b.dlg->windowTitle(), DicoText("TitreFlasher", "Flasher"));
    QCOMPARE(b.Programme().GetNbEquation(), 2);
}

void FlasherDlgTest::notAProgramIsRefused()
{
    // Block 00004711 was flashed with the good file: its copy and its history line exist.
    Bench b;
    b.Choose(b.file);
    VirtualLink link(b.host, "00004711");
    QVERIFY(b.Flash(link));
    const QString copyPath = b.Path("00004711.KRV");
    const QByteArray goodCopy = [&] {
        QFile f(copyPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QVERIFY(goodCopy.contains("[EQUATION0]"));
    const QString title = b.dlg->windowTitle();
    const QList<QByteArray> history = b.History();
    b.prompt.Boxes.clear();

    // 3000 random bytes named .KRV are chosen.
    QFile other(b.Path("bruit.KRV"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    QRandomGenerator random(20261213);
    for (int i = 0; i < 3000; ++i)
        other.putChar(char(random.bounded(256)));
    other.close();
    b.Choose(other.fileName());

    QCOMPARE(b.prompt.Boxes.size(), size_t(1));
    QCOMPARE(b.prompt.Boxes[0].Style, BoxStyle::Error);
    QVERIFY2(b.prompt.Boxes[0].Text.contains("n'est pas un programme ZIV8O5"), qPrintable(b.prompt.Boxes[0].Text));
    // The box is titled with the file refused, not with the one chosen before.
    QCOMPARE(b.prompt.Boxes[0].Title, b.dico.Text("Texte8") + QDir::toNativeSeparators(other.fileName()));
    QVERIFY(!b.dlg->pbFlasher()->isEnabled());
    // The program shown before and its file are kept; the flasher has no program to flash,
    // and its title names none.
    QCOMPARE(b.Programme().GetNbEquation(), 2);
    QCOMPARE(b.document.FilePath(), b.file);
    QVERIFY(title.contains("ligne.KRV"));
    QCOMPARE(b.dlg->windowTitle(), DicoText("TitreFlasher", "Flasher"));

    // Nothing reaches the block, by the button or otherwise; the good copy and the history stay.
    QVERIFY(link.session->WaitIdle(5000));
    const size_t mark = link.block->Received.size();
    QTest::mouseClick(b.dlg->pbFlasher(), Qt::LeftButton);
    b.dlg->pbFlasherClick();
    QVERIFY(!b.dlg->Flashing());
    QVERIFY(link.session->WaitIdle(5000));
    QCOMPARE(link.Since(mark), std::vector<std::string>());
    QFile copy(copyPath);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), goodCopy);
    QCOMPARE(b.History(), history);
}

void FlasherDlgTest::changedSinceChosen_data()
{
    // clang-format off
    QTest::addColumn<QString>("change");
    QTest::newRow("edited in the developer mode") << "edited";
    QTest::newRow("another program opened") << "other";
    QTest::newRow("file saved again with changes") << "file";
    // clang-format on
}

void FlasherDlgTest::changedSinceChosen()
{
    // Between two showings of the flasher the program in memory or its file changed: FLASHER
    // would write one program and record another. Refused, nothing sent, nothing recorded.
    QFETCH(QString, change);
    Bench b;
    b.Choose(b.file);
    QVERIFY(b.dlg->pbFlasher()->isEnabled());
    if (change == "edited") {
        QVERIFY(b.document.RenameEquation(0, "autre"));
    } else if (change == "other") {
        b.Show(TwoEquations());
    } else {
        TProgramme p = TwoEquations();
        p.Equations[0]->Nom = "autre";
        QVERIFY(p.SaveToFile(b.file));
    }
    VirtualLink link(b.host, "00004711");
    b.ctx.Link = link.session.get();
    QTest::mouseClick(b.dlg->pbFlasher(), Qt::LeftButton);
    QVERIFY(!b.dlg->Flashing());
    QCOMPARE(b.prompt.Boxes.size(), size_t(1));
    QVERIFY2(b.prompt.Boxes[0].Text.contains(QStringLiteral("choisissez de nouveau")),
             qPrintable(b.prompt.Boxes[0].Text));
    QVERIFY(!b.dlg->pbFlasher()->isEnabled());
    QVERIFY(link.session->WaitIdle(5000));
    QVERIFY(link.block->Received.empty());
    QVERIFY(!QFile::exists(b.Path(FlashHistoryFileName)));
    QVERIFY(!QFile::exists(b.Path("00004711.KRV")));
}

void FlasherDlgTest::closedWhileFlashing()
{
    // The flasher is closed while its flash runs: the flash ends on its own (its history
    // line written), the closed window hears nothing of it, and the link takes the next job.
    Bench b;
    b.Choose(b.file);
    VirtualLink link(b.host, "00001234");
    b.ctx.Link = link.session.get();
    QTest::mouseClick(b.dlg->pbFlasher(), Qt::LeftButton);
    QVERIFY(link.session->Busy());
    b.dlg.reset(); // before the result can come back
    QVERIFY(link.session->WaitIdle(10000));
    QTest::qWait(0);
    QVERIFY(b.prompt.Boxes.empty());
    QVERIFY(b.History().value(1).contains(";ok;0;"));
    QVERIFY(link.session->Run("tension", jobs::ReadVoltage()).Status.Ok);
}

void FlasherDlgTest::englishCounts()
{
    // The counts begin with the same words as the station's totals: "Since opening:".
    const TScopedLanguage english(1);
    Bench b;
    b.Choose(b.file);
    VirtualLink link(b.host, "00001234");
    QVERIFY(b.Flash(link));
    QVERIFY2(b.dlg->lbCompteur()->text().startsWith("Since opening: 1"), qPrintable(b.dlg->lbCompteur()->text()));
    Screenshot(b.dlg.get(), "flasher-anglais");
}

ZIV_TEST(FlasherDlgTest)
#include "FlasherDlgTest.moc"
