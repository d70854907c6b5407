// The port names that a person reads: the virtual blocks in the tool's language, every other
// port as the system names it, and the way back to the name the settings keep.
#include "link/PortName.h"
#include "common/TestRegistry.h"
#include "model/Dictionary.h"

using namespace ziv;

class PortNameTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { SetCurrentDico(nullptr); }

    void shownAndBack_data()
    {
        // clang-format off
        QTest::addColumn<int>("langue");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("shown");
        QTest::newRow("French, the virtual block")   << 0 << "BLOC-VIRTUEL"    << "BLOC-VIRTUEL";
        QTest::newRow("French, a line's block")      << 0 << "BLOC-VIRTUEL-3"  << "BLOC-VIRTUEL-3";
        QTest::newRow("English, the virtual block")  << 1 << "BLOC-VIRTUEL"    << "Virtual block";
        QTest::newRow("English, a line's block")     << 1 << "BLOC-VIRTUEL-3"  << "Virtual block 3";
        QTest::newRow("English, the 16th block")     << 1 << "BLOC-VIRTUEL-16" << "Virtual block 16";
        QTest::newRow("English, a device")           << 1 << "/dev/ttyUSB0"    << "/dev/ttyUSB0";
        QTest::newRow("English, not a block number") << 1 << "BLOC-VIRTUEL-x"  << "BLOC-VIRTUEL-x";
        QTest::newRow("English, a leading zero")     << 1 << "BLOC-VIRTUEL-03" << "BLOC-VIRTUEL-03";
        QTest::newRow("English, a Windows port")     << 1 << "COM3"            << "COM3";
        // clang-format on
    }
    void shownAndBack()
    {
        QFETCH(int, langue);
        QFETCH(QString, port);
        QFETCH(QString, shown);
        auto dico = std::make_shared<TDico>();
        dico->LoadDico(QStringLiteral(ZIV_BIN_DIR "/Dico.ini"), langue);
        SetCurrentDico(dico);
        QCOMPARE(ShownPortName(port), shown);
        QCOMPARE(ShownPortName(port.toStdString()), shown);
        // What is shown, or typed the way it is shown, is kept under the port's own name.
        QCOMPARE(PortOfShownName(shown), port);
    }

    // "Virtual block" typed where the tool speaks French, and the other way round: not a
    // name of this language, kept as typed.
    void otherLanguageKeptAsTyped()
    {
        auto french = std::make_shared<TDico>();
        french->LoadDico(QStringLiteral(ZIV_BIN_DIR "/Dico.ini"), 0);
        SetCurrentDico(french);
        QCOMPARE(PortOfShownName(QStringLiteral("Virtual block 2")), QStringLiteral("Virtual block 2"));
        QCOMPARE(PortOfShownName(QStringLiteral("Virtual block")), QStringLiteral("Virtual block"));
    }
};

ZIV_TEST(PortNameTest)
#include "PortNameTest.moc"
