// The command line against a block that does not answer, end to end over a pseudo-terminal:
// each wait is bounded by the link's read time-outs and attempts, the command gives up with
// a message that says why, and nothing is kept.
#include "common/CliSupport.h"
#include "common/PtySupport.h"
#include "common/TestRegistry.h"

#include <QDir>

using namespace ziv::test;

class CliSilentBlockTest : public QObject {
    Q_OBJECT
private slots:
    void givenUp();
};

// Every case waits on the link's time-outs (500 ms a reply, ten attempts an exchange): they
// are idle time, so the cases run side by side, each against its own block.
void CliSilentBlockTest::givenUp()
{
    struct Case {
        const char* name;
        QStringList block;
        QStringList command; // "mine.KRV" and "p.KRV" are files of the case's folder
        QStringList mentions;
        qint64 minMs, maxMs; // bounds of the whole run; maxMs < 0: none
    };
    // clang-format off
    const Case cases[] = {
        // The identification gives up once the wait is over, not before.
        {"identification given up", {"--silent"}, {"--wait", "1", "voltage"},
         {"Le bloc ne répond pas sur le port"}, 950, 8000},
        // A block gone silent after its identification: three unanswered parameters.
        {"read on a line gone dead", {"--silent-after", "1"}, {"read", "mine.KRV"},
         {"Le bloc ne répond plus.", "rien n'est enregistré"}, 0, 3 * 10 * 500 + 4000},
        // One parameter never given: the read fails the same way.
        {"parameter never given", {"--fault", "drop=K05"}, {"read", "mine.KRV"},
         {"K05", "rien n'est enregistré"}, 0, -1},
        // The cable is pulled after the second read-back byte (frame 15): three unanswered
        // reads, 15 s, and the flash stops (it once went on byte by byte for about a minute).
        {"cable pulled in the read-back", {"--busy-ms", "0", "--silent-after", "15"}, {"flash", "p.KRV"},
         {"Le bloc ne répond plus."}, 0, 3 * 10 * 500 + 5000},
        // bits waits for no block that has stopped: three unanswered bytes end it, as the
        // other commands end (it once waited for the identification and said 130, or 0).
        {"bits on a block gone silent", {"--silent-after", "1"}, {"bits"}, {"Le bloc ne répond plus."}, 0,
         3 * 10 * 500 + 4000},
        {"bits watched, the block gone silent", {"--silent-after", "20"}, {"bits", "--watch"},
         {"Le bloc ne répond plus."}, 0, 3 * 10 * 500 + 4000},
    };
    // clang-format on
    const QByteArray mine = "[PARAMETRES]\r\nK00=AA\r\n";
    struct Running {
        std::unique_ptr<TBlockProcess> block;
        std::unique_ptr<CliBench> bench;
        std::unique_ptr<CliProcess> cli;
    };
    std::vector<Running> running;
    for (const Case& c : cases) {
        Running r;
        r.block = std::make_unique<TBlockProcess>(c.block);
        r.bench = std::make_unique<CliBench>(r.block->Path());
        r.bench->Write("p.KRV", QByteArray(Program).replace("K0D=7\r\n", "K0D=7\r\nK10=11\r\nK11=12\r\n"));
        r.bench->Write("mine.KRV", mine);
        QStringList args;
        for (const QString& word : c.command)
            args << (word.endsWith(".KRV") ? r.bench->Path(word) : word);
        r.cli = r.bench->Start(args);
        running.push_back(std::move(r));
    }
    for (size_t i = 0; i < running.size(); ++i) {
        const Case& c = cases[i];
        const CliBench& b = *running[i].bench;
        const CliRun r = running[i].cli->Finish();
        const QString err = QString::fromUtf8(r.err);
        const QByteArray what = QByteArray(c.name) + ": " + r.err;
        QVERIFY2(r.code == 1, what);
        for (const QString& mention : c.mentions)
            QVERIFY2(err.contains(mention), what);
        QVERIFY2(r.ms >= c.minMs && (c.maxMs < 0 || r.ms < c.maxMs),
                 qPrintable(QStringLiteral("%1: %2 ms").arg(c.name).arg(r.ms)));
        QVERIFY2(!r.err.contains("non v"), what); // the virtual block's checksums are checked
        QVERIFY2(!r.err.contains("Download terminer correctement !"), what);
        QVERIFY2(!r.err.contains("xxxxxxxx"), what); // no serial number the block never gave
        QVERIFY2(QDir(b.dir.path()).entryList({"0*.KRV"}).isEmpty(), c.name); // no copy
        QCOMPARE(b.Read("mine.KRV"), mine); // a failed read writes nothing
    }
}

ZIV_TEST(CliSilentBlockTest)
#include "CliSilentBlockTest.moc"
