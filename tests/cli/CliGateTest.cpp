// ziv8o5 flash with the release gate, into a virtual block served on a pseudo-terminal (so
// that what it holds after the command can be compared): a program not released, or
// revoked, is written into no block, the command exits 1 with why and the attempt is
// recorded as refused; a released one is flashed. The operator of every record: --operator,
// else the login name.
#include "common/GateFixture.h"
#include "common/PtySupport.h"
#include "common/RecordsFixture.h"
#include "common/TestRegistry.h"
#include "model/AcceptanceRun.h"
#include "records/PgServer.h"

using namespace ziv;
using namespace ziv::test;

namespace {

// A station whose settings ask for released programs, its port the block's pseudo-terminal.
struct GateCli : Station {
    TBlockProcess block{QStringList{"--serial", "51000001"}};

    explicit GateCli(const QString& server = {})
        : Station(QStringLiteral("POSTE-Q"), server)
    {
        QFile f(Path("settings.INI"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray s = f.readAll();
        f.close();
        s.replace("\r\nSERVEUR=" + server.toLocal8Bit() + "\r\n",
                  "\r\nSERVEUR=" + server.toLocal8Bit() + "\r\nLIBERATION=obligatoire\r\n");
        s.replace("BITSDONNEES=7", "BITSDONNEES=8"); // a pseudo-terminal takes no 7 bits with parity
        s.replace("PARITE=Paire", "PARITE=Aucune");
        Write(QStringLiteral("settings.INI"), s);
    }
    QString Digest() const
    {
        TProgramme p;
        p.LoadFromBytes(RecordsProgram);
        TConfigSysteme config;
        config.LoadAddressing(TIniFile(Path("settings.INI")));
        return GateStation::DigestOf(p, config.Adressage);
    }
    bool Leave(TReleaseState state, QString* error) const
    {
        TProgramme p;
        p.LoadFromBytes(RecordsProgram);
        TConfigSysteme config;
        config.LoadAddressing(TIniFile(Path("settings.INI")));
        return GateStation::Leave(ReadRecordSettings(TIniFile(Path("settings.INI"))), state, p, config.Adressage,
                                  error);
    }
    Run Flash(const QStringList& more = {}) const
    {
        return Cli(QStringList{"--port", block.Path(), "flash", Path("p.KRV")} + more);
    }
    // Whether the block holds the program (compare's exit status 0) or not (1).
    int Compare() const { return Cli({"--port", block.Path(), "compare", Path("p.KRV")}).Code; }
};

} // namespace

class CliGateTest : public QObject {
    Q_OBJECT
private slots:
    void flashAsksTheGate_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("operatorArgs");
        QTest::addColumn<QString>("operatorName"); // "" : the login name
        QTest::newRow("never released") << int(TReleaseState::Never) << QStringList() << QString();
        QTest::newRow("revoked") << int(TReleaseState::Revoked) << QStringList{"--operator", "Anne"} << "Anne";
        QTest::newRow("released") << int(TReleaseState::Released) << QStringList{"--operator", " Marc "} << "Marc";
    }
    void flashAsksTheGate()
    {
        QFETCH(int, state);
        QFETCH(QStringList, operatorArgs);
        QFETCH(QString, operatorName);
        const bool released = static_cast<TReleaseState>(state) == TReleaseState::Released;
        GateCli s;
        QVERIFY(!s.block.Path().isEmpty());
        QString error;
        QVERIFY2(s.Leave(static_cast<TReleaseState>(state), &error), qPrintable(error));
        const Station::Run run = s.Flash(operatorArgs);
        QVERIFY2(run.Code == (released ? 0 : 1), run.Err.constData());
        const QString digest = s.Digest();
        const QVector<TFlashRecord> all = s.Records();
        QCOMPARE(all.size(), 1);
        const TFlashRecord& r = all[0];
        QCOMPARE(r.Result, released ? QStringLiteral("ok") : QStringLiteral("non-libere"));
        QCOMPARE(r.Serial, QStringLiteral("51000001"));
        QCOMPARE(r.Digest, digest);
        QCOMPARE(r.Operator, operatorName.isEmpty() ? LoginName() : operatorName);
        if (!released) {
            QVERIFY2(QString::fromUtf8(run.Err).contains(r.Reason), run.Err.constData());
            QVERIFY2(r.Reason.contains(ShortDigest(digest)), qPrintable(r.Reason));
        }
        // What the block holds now: the program only when it was released.
        QCOMPARE(s.Compare(), released ? 0 : 1);
    }

    // With a server, the command fetches the list before it flashes. The server away, the
    // station's copy is used and its age said; a station that never received a list refuses,
    // and nothing reaches the block.
    void serverAway()
    {
        PgServer server;
        QVERIFY2(server.Create() && server.Start(), qPrintable(server.Error()));
        GateCli fetched(server.Connection());
        GateCli never(server.Connection());
        const Station::Run release = fetched.Cli({"release", fetched.Path("p.KRV"), "--note", "lot 1"});
        QVERIFY2(release.Code == 0, release.Err.constData());
        QVERIFY2(server.Stop(), qPrintable(server.Error()));

        const Station::Run copy = fetched.Flash();
        QVERIFY2(copy.Code == 0, copy.Err.constData());
        QVERIFY2(copy.Err.contains("il y a"), copy.Err.constData());
        QCOMPARE(fetched.Compare(), 0);

        const Station::Run none = never.Flash();
        QVERIFY2(none.Code == 1, none.Err.constData());
        QCOMPARE(never.Compare(), 1);
        const QVector<TFlashRecord> records = never.Records();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].Result, QStringLiteral("non-libere"));
    }

    void operatorWithoutName()
    {
        GateCli s;
        const Station::Run run = s.Flash({"--operator", "  "});
        QCOMPARE(run.Code, 2);
        QVERIFY(s.Records().isEmpty());
    }
};

ZIV_TEST(CliGateTest)
#include "CliGateTest.moc"
