// Download, verification and upload against the in-process virtual block, with each of
// its injected faults: never a success for a wrong image, never an exchange past the
// attempts allowed. The block emulates the 9600 baud 7E1 line on the link's test clock.
#include "link/Transfer.h"
#include "common/LinkDoubles.h"
#include "common/Programs.h"
#include "common/TestRegistry.h"
#include "link/ProgramImage.h"
#include "sim/port/VirtualPort.h"

#include <QFile>
#include <QTemporaryDir>

using namespace ziv;
using namespace ziv::test;

namespace {

struct Bench {
    std::shared_ptr<sim::TVirtualBlock> block = std::make_shared<sim::TVirtualBlock>();
    TRecordingHost host;
    std::unique_ptr<TRS232> link;
    QTemporaryDir dir;
    TTransferOptions options;
    TAdressage table = sim::TVirtualBlock::ShippedAddressing();

    Bench()
    {
        block->BusyMs = 0;
        block->Line = {9600, 7, true, 1};
        link = std::make_unique<TRS232>(host, VirtualPortName, std::make_unique<TVirtualBlockPort>(block, &host.clock));
        link->SetClock(host);
        options.LogPath = dir.path() + "/log/EnvoiKRV.txt";
        options.StatusPollLimitMs = 300;
    }
    int Count(const std::string& prefix) const
    {
        int n = 0;
        for (const auto& c : block->Received)
            n += c.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
};

TProgramme Sample()
{
    TProgramme p;
    p.Reset();
    for (int i = 0; i < NbParametres; ++i)
        p.Parametres[static_cast<size_t>(i)] = Hex2(i + 1);
    p.Parametres[1] = "03";
    p.AddEquation(Eq(9, {"ent1p", "pow1"}));
    p.AddEquation(Eq(12, {"signal_bp1", "Bent2m", "Bled_b1"}));
    p.AddEquation(
        Eq(0, {"V", "mem1", "Bmem2", "seuil1", "F", "fin_tempo1", "signal0", "ent3p", "ent4p", "Bpow3", "pow12"}));
    return p;
}

// A full memory: sixteen equations of type 22, 256 bytes.
TProgramme Full()
{
    TProgramme p;
    p.Reset();
    for (auto& k : p.Parametres)
        k = "00";
    p.Parametres[1] = "10";
    const char* names[] = {"pow1", "Bpow2", "ent1m",  "Bent4p",      "mem3",   "Bmem16",   "signal_bp8", "led_t7",
                           "V",    "F",     "tempo2", "Bfin_tempo4", "seuil3", "Bsignal1", "led_b5"};
    for (int e = 0; e < 16; ++e) {
        std::vector<std::string> bits;
        for (int k = 0; k < 15; ++k)
            bits.push_back(names[(k + e) % 15]);
        p.AddEquation(Eq(22, bits));
    }
    return p;
}

} // namespace

class TransferTest : public QObject {
    Q_OBJECT
private slots:
    void downloadVerifyUpload();
    void fullMemoryRoundTrip();
    void emptyProgram();
    void faults_data();
    void faults();
    void refusedBeforeSending_data();
    void refusedBeforeSending();
    void uploadProblems();
};

void TransferTest::downloadVerifyUpload()
{
    Bench b;
    const TProgramme p = Sample();
    QString refusal, detail;
    QVERIFY(DownloadProg(*b.link, b.host, p, b.table, &refusal, b.options, &detail));
    QVERIFY(refusal.isEmpty() && detail.isEmpty());

    // The block holds the image.
    const auto lines = BuildRecordList(p, b.table);
    QCOMPARE(int(b.block->Parametres[0x0D]), 0x0E);
    QCOMPARE(int(b.block->Program[0]), 9);
    QCOMPARE(int(b.block->Program[2]), 0x00); // pow1
    QCOMPARE(int(b.block->Program[5]), 0x91); // Bent2m
    QCOMPARE(int(b.block->Program[18]), 0x0B); // pow12, the last byte

    // The order of the commands and of the status texts, the pauses and the log.
    std::vector<std::string> expected = {"R", "I00"};
    for (const auto& l : lines)
        expected.push_back(l);
    expected.insert(expected.end(), {"I01", "a7A", "CO", "M"});
    for (int a = 0; a < 19; ++a)
        expected.push_back("\\" + Hex2(a));
    for (const char* k : ParametreKeys) // then the parameters
        expected.push_back(k);
    QCOMPARE(b.block->Received, expected);
    QCOMPARE(b.host.pauses, (std::vector<int>{2000, 4000}));
    std::vector<std::string> statuses = {"RAZ du bloc ...",
                                         Cp1252("Ecriture équation n° 1"),
                                         Cp1252("Ecriture équation n° 2"),
                                         Cp1252("Ecriture équation n° 3"),
                                         Cp1252("Ecriture équation n° 4"),
                                         "Attente fin ecriture RAM ...",
                                         Cp1252("Fin écriture RAM")};
    QCOMPARE(std::vector<std::string>(b.host.statuses.begin(), b.host.statuses.begin() + 7), statuses);
    QCOMPARE(b.host.statuses[7], Cp1252("Relecture Ligne n° 2 : 09"));
    QCOMPARE(b.host.statuses[7 + 18], Cp1252("Relecture Ligne n° 4 : 0B"));
    QCOMPARE(b.host.statuses[7 + 19], Cp1252("Relecture paramètre K00 : 01"));
    QCOMPARE(b.host.statuses.back(), Cp1252("Relecture paramètre K11 : 12"));
    QFile log(b.options.LogPath);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QByteArray want;
    for (const auto& l : lines)
        want += QByteArray::fromStdString(l) + "\r\n";
    QCOMPARE(log.readAll(), want);

    // Read back: the same equations, named after their outputs, and the serial number.
    TProgramme back;
    back.Reset();
    std::vector<std::string> tabs;
    QStringList problems;
    QVERIFY(UploadProg(
        *b.link, b.host, back, b.table, true, [&](const TEquation& e) { tabs.push_back(e.GetNom()); }, &problems));
    QVERIFY(problems.isEmpty());
    QCOMPARE(tabs, (std::vector<std::string>{"pow1", "Bled_b1", "pow12"}));
    QCOMPARE(back.NoSerie, std::string("00012345"));
    QCOMPARE(back.Parametres, p.Parametres);
    QCOMPARE(back.GetNbEquation(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(back.GetEquation(i)->Bits, p.GetEquation(i)->Bits);

    // The tester's upload reads no serial number.
    TProgramme tester;
    tester.Reset();
    b.block->Received.clear();
    QVERIFY(UploadProg(*b.link, b.host, tester, b.table, false));
    QCOMPARE(tester.NoSerie, std::string("xxxxxxxx"));
    QCOMPARE(b.Count("N"), 0);
}

void TransferTest::fullMemoryRoundTrip()
{
    Bench b;
    const TProgramme p = Full();
    QCOMPARE(p.GetNbOctet(), 256);
    QVERIFY(DownloadProg(*b.link, b.host, p, b.table, nullptr, b.options));
    TProgramme back;
    QVERIFY(UploadProg(*b.link, b.host, back, b.table, false));
    QCOMPARE(b.Count("\\"), 2 * 256);
    QCOMPARE(back.GetNbEquation(), 16);
    for (int i = 0; i < 16; ++i)
        QCOMPARE(back.GetEquation(i)->Bits, p.GetEquation(i)->Bits);
}

void TransferTest::emptyProgram()
{
    Bench b;
    TProgramme p;
    p.Reset(); // parameters never validated: all "" go as 00
    QVERIFY(DownloadProg(*b.link, b.host, p, b.table, nullptr, b.options));
    QCOMPARE(b.block->Received,
             (std::vector<std::string>{"R",
                                       "I00",
                                       "]:1001AF0000000000000000000000000000000000",
                                       "]:0201BF000000",
                                       "]:00000001FF",
                                       "I01",
                                       "a7A",
                                       "CO",
                                       "M",
                                       "K00",
                                       "K01",
                                       "K02",
                                       "K03",
                                       "K04",
                                       "K05",
                                       "K06",
                                       "K07",
                                       "K08",
                                       "K09",
                                       "K0A",
                                       "K0B",
                                       "K0C",
                                       "K0D",
                                       "K0E",
                                       "K0F",
                                       "K10",
                                       "K11"}));
    QVERIFY(b.host.HasStatus("Ecriture équation n° 1"));
}

void TransferTest::faults_data()
{
    // clang-format off
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("detail"); // part of the detail, "" for none
    // The frames the block received: 49 when every exchange is answered at once (R, I00,
    // six records, I01, a7A, CO, M, 19 program bytes, 18 parameters); each retry, each poll
    // of the status byte (about 18 ms of the emulated line) adds one.
    QTest::addColumn<int>("frames");
    QTest::newRow("record never acknowledged") << 0 << false << "ligne 4" << 16;
    QTest::newRow("wrong echo once in read-back") << 1 << true << "" << 50;
    QTest::newRow("wrong value once in read-back") << 2 << true << "" << 50;
    QTest::newRow("corrupted program byte") << 3 << false << "Ligne: 3 Valeur attendu : 18 Valeur ecrite : 19" << 26;
    QTest::newRow("ten wrong reads spread out") << 4 << false << "Valeur attendu" << 31;
    QTest::newRow("nine wrong reads spread out") << 5 << true << "" << 58;
    // Seventeen polls in the 300 ms the poll is given.
    QTest::newRow("status bit never clears") << 6 << false << "pas fini" << 26;
    // "R", "I00" and the first record unanswered: the line is dead.
    QTest::newRow("answers M and nothing else") << 7 << false << "ne répond plus" << 31;
    QTest::newRow("noise") << 8 << false << "ligne 1" << 40;
    QTest::newRow("silence") << 9 << false << "ne répond plus" << 31;
    QTest::newRow("lost after CO") << 10 << false << "retrouvé" << 14;
    QTest::newRow("late replies") << 11 << true << "" << 49;
    // Nine polls: eight through the 150 ms the block is busy, then the one that finds it free.
    QTest::newRow("status busy a while") << 12 << true << "" << 57;
    // What only the parameter read-back sees.
    QTest::newRow("parameter stored wrong") << 13 << false << "Paramètre: K03 Valeur attendu : 04 Valeur ecrite : 05"
                                            << 44;
    QTest::newRow("I00 ignored, same equations") << 14 << false << "Paramètre: K00 Valeur attendu : 01 Valeur ecrite : 44" << 41;
    QTest::newRow("parameter record lost behind a late reply") << 15 << false << "Paramètre: K10" << 58;
    // Silent from the sixth read-back byte on: three unanswered reads, not ten mismatches.
    QTest::newRow("silent in the read-back") << 16 << false << "ne répond plus" << 47;
    QTest::newRow("damaged read-back replies") << 17 << true << "" << 61;
    // The first acknowledgement of a record comes after its wait, during the second
    // attempt's; the next record is lost on the line: it is sent again, not taken as
    // acknowledged by the late reply.
    QTest::newRow("late acknowledgement, next record lost") << 18 << true << "" << 51;
    // Every read-back of K09 damaged: ten reads of ten attempts, and nothing says what the
    // block holds. A byte read back wrong once, then never readable: the block's value.
    QTest::newRow("a value never read back") << 19 << false
        << "Paramètre: K09 Valeur attendu : 0A Valeur non relue" << 49 - 18 + 9 + 100;
    QTest::newRow("read back wrong, then never readable") << 20 << false
        << "Ligne: 3 Valeur attendu : 18 Valeur ecrite : 19" << 12 + 4 + 1 + 9 * 10;
    // clang-format on
}

void TransferTest::faults()
{
    QFETCH(int, fault);
    QFETCH(bool, ok);
    QFETCH(QString, detail);
    QFETCH(int, frames);
    Bench b;
    using sim::FaultKind;
    int identifyPasses = 0;
    switch (fault) {
    case 0: b.block->Faults.push_back({"]:0400", FaultKind::Drop}); break;
    case 1: b.block->Faults.push_back({"\\05", FaultKind::WrongEcho, 1}); break;
    case 2: b.block->Faults.push_back({"\\05", FaultKind::WrongValue, 1}); break;
    case 3: b.block->CorruptAddresses = {0x04}; break;
    case 4:
        b.block->Faults.push_back({"\\", FaultKind::WrongValue, 1, 0});
        for (int i = 1; i < 10; ++i)
            b.block->Faults.push_back({"\\" + Hex2(i), FaultKind::WrongValue, 1});
        break;
    case 5:
        for (int i = 1; i < 10; ++i)
            b.block->Faults.push_back({"\\" + Hex2(i), FaultKind::WrongValue, 1});
        break;
    case 6: b.block->BusyForever = true; break;
    case 7:
        for (const char* c : {"R", "I", "]", "C", "a", "\\"})
            b.block->Faults.push_back({c, FaultKind::Drop});
        break;
    case 8: b.block->Noisy = true; break;
    case 9: b.block->Silent = true; break;
    case 10:
        b.block->Faults.push_back({"M", FaultKind::Drop});
        b.host.abortWhen = [&] { return identifyPasses++ >= 3; };
        break;
    case 11: b.block->Faults.push_back({"", FaultKind::Late, -1, 0, 20}); break;
    case 12:
        b.block->BusyMs = 150;
        b.options.WritePauseMs = 0;
        break;
    case 13: b.block->CorruptAddresses = {0x1B2}; break;
    case 14: {
        // The block already holds these equations with other parameters, and ignores "I00".
        TProgramme old = Sample();
        old.Parametres[0] = "44";
        QVERIFY(DownloadProg(*b.link, b.host, old, b.table, nullptr, b.options));
        b.block->Faults.push_back({"I00", FaultKind::Ignored});
        b.block->Received.clear();
        break;
    }
    case 15:
        b.block->Faults.push_back({"]:1001AF", FaultKind::Deferred, 2});
        b.block->Faults.push_back({"]:0201BF", FaultKind::Lost, 1});
        break;
    case 16: b.block->SilentAfter = 12 + 5; break; // R I00, 6 records, I01 a7A CO M
    case 17:
        for (int a = 1; a <= 12; ++a)
            b.block->Faults.push_back({"\\" + Hex2(a), FaultKind::Damaged, 1});
        break;
    case 18:
        b.block->Faults.push_back({"]:0201BF", FaultKind::Late, 1, 0, b.link->ReadTimeoutMs + 100});
        b.block->Faults.push_back({"]:030000", FaultKind::Lost, 1});
        break;
    case 19: b.block->Faults.push_back({"K09", FaultKind::Damaged}); break;
    case 20:
        b.block->CorruptAddresses = {0x04};
        b.block->Faults.push_back({"\\04", FaultKind::Damaged, -1, 1});
        break;
    }
    const TProgramme p = Sample();
    QString refusal, why;
    TDownloadReport report;
    const bool result = DownloadProg(*b.link, b.host, p, b.table, &refusal, b.options, &why, &report);
    QCOMPARE(result, ok);
    QCOMPARE(int(b.block->Received.size()), frames);
    QVERIFY(refusal.isEmpty());
    QVERIFY2(why.contains(detail), qPrintable(why));
    if (!ok)
        QCOMPARE(b.host.statuses.back(), std::string("Erreur de transfert !"));
    else
        QVERIFY(b.host.statuses.back() != "Erreur de transfert !");
    // "I01" is sent whatever happened to the records.
    QVERIFY(b.Count("I01") >= 1);
    if (fault == 0) {
        QCOMPARE(b.Count("]:0400"), 10);
        QCOMPARE(b.Count("]:0B"), 0); // later records are not sent
        QCOMPARE(b.Count("a7A"), 0); // no verification
    }
    if (fault == 12)
        QVERIFY(b.Count("a7A") > 1);
    if (fault == 16)
        QCOMPARE(b.block->Received.size(), size_t(12 + 5 + 3 * 10));
    // Only a value the block gave otherwise is a mismatch; one never read back is the line's.
    if (fault == 19 || fault == 20) {
        QCOMPARE(report.NotReadBack, fault == 19);
        QCOMPARE(report.Mismatches, fault == 19 ? 0 : 1);
    }
    if (fault == 17) { // every damaged reply was read again, none taken for a wrong byte
        QCOMPARE(b.Count("\\"), 19 + 12);
        QCOMPARE(report.Mismatches, 0);
    }
}

void TransferTest::refusedBeforeSending_data()
{
    // clang-format off
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("mention");
    QTest::newRow("operand without code") << 0 << "pompe";
    QTest::newRow("parameter above FF") << 1 << "K04";
    QTest::newRow("log not writable") << 2 << "Impossible d'écrire";
    // clang-format on
}

void TransferTest::refusedBeforeSending()
{
    QFETCH(int, kind);
    QFETCH(QString, mention);
    Bench b;
    TProgramme p = Sample();
    if (kind == 0)
        p.AddEquation(Eq(9, {"pompe", "pow2"}));
    if (kind == 1)
        p.Parametres[4] = "1FF";
    if (kind == 2)
        b.options.LogPath = "/proc/ziv-no-such-place/EnvoiKRV.txt";
    QString refusal;
    QVERIFY(!DownloadProg(*b.link, b.host, p, b.table, &refusal, b.options));
    QVERIFY2(refusal.contains(mention), qPrintable(refusal));
    QVERIFY(b.block->Received.empty());
    QVERIFY(b.host.statuses.empty());
    if (kind != 2)
        QVERIFY(!QFile::exists(b.options.LogPath));
}

void TransferTest::uploadProblems()
{
    {
        // K01 = 00: no equation, whatever the memory holds.
        Bench b;
        b.block->Program.fill(9);
        TProgramme p = Sample();
        QVERIFY(UploadProg(*b.link, b.host, p, b.table, false));
        QCOMPARE(p.GetNbEquation(), 0);
        QCOMPARE(b.Count("\\"), 0);
    }
    {
        // An unread parameter and a type above 22: what was read stays, the rest is said.
        Bench b;
        b.block->Parametres[1] = 2;
        b.block->Program = {9, 0x14, 0x00, 23};
        b.block->NoSerie = "00000000";
        b.block->Faults.push_back({"K05", sim::FaultKind::Drop});
        TProgramme p;
        QStringList problems;
        QVERIFY(!UploadProg(*b.link, b.host, p, b.table, true, {}, &problems));
        QCOMPARE(p.Parametres[5], std::string());
        QCOMPARE(p.NoSerie, std::string()); // eight zeros give no serial number
        QCOMPARE(p.GetNbEquation(), 1);
        QCOMPARE(p.GetEquation(0)->GetNom(), std::string("pow1"));
        QCOMPARE(problems.size(), 2);
        QVERIFY(problems[0].contains("K05"));
        QVERIFY(problems[1].contains("type 23"));
    }
    {
        // Damaged replies on a link whose block computes the checksum: read again, never
        // taken; codes the table does not know are named, all in one warning, and do not
        // fail the read.
        Bench b;
        b.block->Parametres = {0x10, 2, 0x33};
        b.block->Program = {9, 0x14, 0x6E, 12, 0x7F, 0x6F, 0x20};
        b.block->NoSerie = "00004711";
        for (const char* prefix : {"K02", "N", "\\01"})
            b.block->Faults.push_back({prefix, sim::FaultKind::Damaged, 1});
        QVERIFY(b.link->Identify());
        TProgramme p;
        QStringList problems;
        QVERIFY(UploadProg(*b.link, b.host, p, b.table, true, {}, &problems));
        QCOMPARE(p.Parametres[2], std::string("33"));
        QCOMPARE(p.NoSerie, std::string("00004711"));
        QCOMPARE(p.GetEquation(0)->GetBit(1), std::string("ent1p"));
        QCOMPARE(problems.size(), 1);
        QCOMPARE(problems[0],
                 QString::fromUtf8("Codes que la table d'adressage ne connaît pas (opérandes laissés "
                                   "vides) : équation n° 1, position 2 : code 6E ; équation n° 2, "
                                   "position 2 : code 6F."));
    }
    {
        // A block silent after its identification: three unanswered parameters end the
        // read, which is a failure that says why.
        Bench b;
        b.block->SilentAfter = 1;
        QVERIFY(b.link->Identify());
        TProgramme p;
        QStringList problems;
        QVERIFY(!UploadProg(*b.link, b.host, p, b.table, true, {}, &problems));
        QCOMPARE(problems, QStringList{QString::fromUtf8("Le bloc ne répond plus.")});
        QCOMPARE(b.block->Received.size(), size_t(1 + 3 * 10));
    }
}

ZIV_TEST(TransferTest)
#include "TransferTest.moc"
