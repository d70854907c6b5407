#include "common/TestRegistry.h"
#include "model/Dictionary.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>

using namespace ziv;

namespace {

std::shared_ptr<const TDico> DicoOf(const QByteArray& ini, int langue)
{
    auto dico = std::make_shared<TDico>();
    dico->LoadDico(TIniFile::FromBytes(ini), langue);
    return dico;
}

// Puts back the dictionary that was current before the test.
struct RestoreCurrent {
    std::shared_ptr<const TDico> saved = CurrentDico();
    ~RestoreCurrent() { SetCurrentDico(saved); }
};

} // namespace

class DicoTextTest : public QObject {
    Q_OBJECT
private slots:
    // The text of the current dictionary, or the French one of the code when there is no
    // dictionary, no such key (an older Dico.ini), or an empty text.
    void textOrFrench_data()
    {
        // clang-format off
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("expected");
        const QString french = QString::fromUtf8("Le port série « %1 » n'existe pas.");
        QTest::newRow("no dictionary") << QByteArray() << french;
        QTest::newRow("key missing") << QByteArray("[LANGUE1]\r\nMess1=No port\r\n") << french;
        QTest::newRow("empty text") << QByteArray("[LANGUE1]\r\nPortInexistant=\r\n") << french;
        QTest::newRow("key in any case") << QByteArray("[LANGUE1]\r\nportinexistant=Port %1 absent\r\n")
                                         << QStringLiteral("Port %1 absent");
        QTest::newRow("Windows-1252") << QByteArray("[LANGUE1]\r\nPortInexistant=Port \x93%1\x94 absent\r\n")
                                      << QString::fromUtf8("Port “%1” absent");
        // clang-format on
    }
    void textOrFrench()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, expected);
        RestoreCurrent restore;
        SetCurrentDico(ini.isEmpty() ? nullptr : DicoOf(ini, 1));
        QCOMPARE(DicoText("PortInexistant", "Le port série « %1 » n'existe pas."), expected);
    }

    // Arguments fill %1, %2... in one pass: a path holding "%2" stays as it is, numbers
    // are written in decimal, and the order of the placeholders may differ by language.
    void arguments()
    {
        RestoreCurrent restore;
        SetCurrentDico(nullptr);
        QCOMPARE(DicoText("K", "%1 : %2 lignes", QStringLiteral("C:/a%2b"), 12), QStringLiteral("C:/a%2b : 12 lignes"));
        QCOMPARE(DicoText("K", "pages 1 à %1", 3), QString::fromUtf8("pages 1 à 3"));
        SetCurrentDico(DicoOf("[LANGUE0]\r\nK=%2 lines in %1\r\n", 0));
        QCOMPARE(DicoText("K", "%1 : %2 lignes", "f.KRV", 12), QStringLiteral("12 lines in f.KRV"));
    }

    void loadFromSettingsLanguage()
    {
        RestoreCurrent restore;
        QTemporaryDir dir;
        const QString settings = dir.filePath(QStringLiteral("s.INI"));
        const QString dico = dir.filePath(QStringLiteral("Dico.ini"));
        QFile s(settings);
        QVERIFY(s.open(QIODevice::WriteOnly));
        s.write("[LANGUE]\r\nPAYS=1\r\n");
        s.close();
        QFile d(dico);
        QVERIFY(d.open(QIODevice::WriteOnly));
        d.write("[LANGUE0]\r\nK=Oui\r\n[LANGUE1]\r\nK=Yes\r\n");
        d.close();
        const auto loaded = LoadCurrentDico(settings, dico);
        QCOMPARE(CurrentDico(), loaded);
        QCOMPARE(DicoText("K", "Oui"), QStringLiteral("Yes"));
    }

    // The link's thread reads texts while the current dictionary is replaced: every text
    // read is whole, from one dictionary or the other.
    void readFromAnotherThread()
    {
        RestoreCurrent restore;
        const auto english = DicoOf("[LANGUE1]\r\nK=Busy %1\r\n", 1);
        const auto other = DicoOf("[LANGUE1]\r\nK=Occupied %1\r\n", 1);
        SetCurrentDico(english);
        std::atomic<bool> stop{false};
        std::atomic<int> wrong{0};
        QThread* reader = QThread::create([&] {
            while (!stop.load()) {
                const QString t = DicoText("K", "Occupé %1", QStringLiteral("x"));
                if (t != QLatin1String("Busy x") && t != QLatin1String("Occupied x") &&
                    t != QString::fromUtf8("Occupé x"))
                    ++wrong;
            }
        });
        reader->start();
        for (int i = 0; i < 20000; ++i)
            SetCurrentDico(i % 3 == 0 ? english : i % 3 == 1 ? other : nullptr);
        stop = true;
        reader->wait();
        delete reader;
        QCOMPARE(wrong.load(), 0);
    }
};

ZIV_TEST(DicoTextTest)
#include "DicoTextTest.moc"
