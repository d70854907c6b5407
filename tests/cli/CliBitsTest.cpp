// ziv8o5 bits: the live bits of the virtual block's executable over a pseudo-terminal, by
// their generic names or by a program's own names, once or watched.
#include "common/PtySupport.h"
#include "common/TestRegistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <csignal>

using namespace ziv::test;

namespace {

struct BitsBench {
    TBlockProcess block;
    QTemporaryDir dir;

    explicit BitsBench(const QStringList& args = {})
        : block(args)
    {
        QFile shipped(ZIV_BIN_DIR "/ParamZIV8O5.INI");
        shipped.open(QIODevice::ReadOnly);
        QByteArray s = shipped.readAll();
        s.replace("PORT=BLOC-VIRTUEL", "PORT=" + block.Path().toLocal8Bit());
        s.replace("BITSDONNEES=7", "BITSDONNEES=8");
        s.replace("PARITE=Paire", "PARITE=Aucune");
        Write("settings.INI", s);
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    void Write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(Path(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    QStringList Args(const QStringList& rest) const
    {
        return QStringList{"--settings", Path("settings.INI"), "--wait", "1"} + rest;
    }
    // Runs to the end; the exit code and standard output.
    std::pair<int, QByteArray> Run(const QStringList& rest) const
    {
        QProcess p;
        p.start(ZIV_BIN_DIR "/ziv8o5", Args(rest));
        p.waitForFinished(20000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput()};
    }
};

// Key 2 named "Marche", input 1 (+) named "Niveau".
const QByteArray Program = "[PARAMETRES]\r\nK01=01\r\n"
                           "[FACADE]\r\nBP2=Marche\r\n"
                           "[MIC]\r\nENT1P=Niveau\r\n"
                           "[EQUATION0]\r\nNom=pow1\r\nType=9\r\nBit1=Niveau+\r\nBit2=pow1\r\n";

} // namespace

class CliBitsTest : public QObject {
    Q_OBJECT
private slots:
    void bitsOnce();
    void bitsByProgramNames();
    void watchPrintsChanges();
    void silentBlockFails();
};

void CliBitsTest::bitsOnce()
{
    BitsBench b;
    b.block.Tell("entree ent1p 1");
    b.block.Tell("touche 2 1");
    const auto [code, out] = b.Run({"bits"});
    QCOMPARE(code, 0);
    QCOMPARE(out, QByteArray("ent1p\nsignal_bp2\nV\n"));
}

void CliBitsTest::bitsByProgramNames()
{
    BitsBench b;
    b.Write("p.KRV", Program);
    b.block.Tell("entree ent1p 1");
    b.block.Tell("touche 2 1");
    b.block.Tell("entree pow3 1");
    const auto [code, out] = b.Run({"bits", b.Path("p.KRV")});
    QCOMPARE(code, 0);
    // pow3 is not connected in this program: it keeps its generic name.
    QCOMPARE(out, QByteArray("pow3\nNiveau+\nsignal_Marche\nV\n"));
}

void CliBitsTest::watchPrintsChanges()
{
    BitsBench b;
    QProcess p;
    p.start(ZIV_BIN_DIR "/ziv8o5", b.Args({"bits", "--watch"}));
    QByteArray out;
    const auto waitFor = [&](const QByteArray& text) {
        QElapsedTimer t;
        t.start();
        while (!out.contains(text) && t.elapsed() < 10000) {
            p.waitForReadyRead(100);
            out += p.readAllStandardOutput();
        }
        return out.contains(text);
    };
    QVERIFY2(waitFor(" +V\n"), out.constData());
    b.block.Tell("entree ent1p 1");
    QVERIFY2(waitFor(" +ent1p\n"), out.constData());
    b.block.Tell("entree ent1p 0");
    QVERIFY2(waitFor(" -ent1p\n"), out.constData());
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    QVERIFY(p.waitForFinished(5000));
    out += p.readAllStandardOutput();
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 130); // interrupted, as every command
    // Only the changes, each once, after a time stamp.
    const QList<QByteArray> lines = out.trimmed().split('\n');
    QCOMPARE(lines.size(), 3);
    for (const QByteArray& line : lines)
        QVERIFY2(QDateTime::fromString(QString::fromLatin1(line.left(23)), "yyyy-MM-ddTHH:mm:ss.zzz").isValid(),
                 line.constData());
}

void CliBitsTest::silentBlockFails()
{
    BitsBench b({"--silent"});
    // No time to wait: the identification asks once.
    const auto [code, out] = b.Run({"--wait", "0", "bits"});
    QCOMPARE(code, 1);
    QVERIFY(out.isEmpty());
}

ZIV_TEST(CliBitsTest)
#include "CliBitsTest.moc"
