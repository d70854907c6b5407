/*
 * Exercises the operand list built from the addressing section of the settings file.
 * LoadAddressing fills both the list of offered names and the TAdressage code table. Refresh
 * rebuilds them from that section, then renames generic names after the program's front panel and
 * connector texts. Section() yields a full section, Blank() a reset program, and Has/IndexOf
 * search the list's entries. The tests check which names are offered, that renamed names keep the
 * codes and places of the generic ones, and which table lines stay or go.
 */
#include "common/TestRegistry.h"

#include "model/ConfigSysteme.h"
#include "model/OperandList.h"
#include "model/Programme.h"

using namespace ziv;

namespace {

// A section as the settings file gives it: every bit with its "B" form, the inverted one
// carrying the code plus 0x80.
std::vector<IniLine> Section()
{
    std::vector<IniLine> lines;
    // Codes run from 0 in the order bits are added, so pow1 gets "00"/"80", pow10 "09"/"89" and
    // led_t7, the 42nd bit, 41 written "29"/"A9"; two hex digits plus the terminator fit in three
    // chars.
    int code = 0;
    auto bit = [&](const std::string& name) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", code);
        char inv[3];
        std::snprintf(inv, sizeof inv, "%02X", code + 0x80);
        lines.push_back({name, hex});
        lines.push_back({"B" + name, inv});
        ++code;
    };
    for (int n = 1; n <= 12; ++n)
        bit("pow" + std::to_string(n));
    for (int n = 1; n <= 4; ++n)
        bit("ent" + std::to_string(n) + "m");
    for (int n = 1; n <= 4; ++n)
        bit("ent" + std::to_string(n) + "p");
    for (int n = 1; n <= 8; ++n)
        bit("signal_bp" + std::to_string(n));
    for (int n = 1; n <= 8; ++n)
        bit("led_b" + std::to_string(n));
    for (int n = 2; n <= 7; ++n)
        bit("led_t" + std::to_string(n));
    // These three lines have no "B" form, so the section holds 42 bit pairs plus 3, 87 lines in
    // all.
    lines.push_back({"V", "7E"});
    lines.push_back({"F", "7F"});
    lines.push_back({"Marche_Generale", "40"});
    return lines;
}

// Exact, case-sensitive linear search over the list's entries.
bool Has(const TOperandList& list, const std::string& name)
{
    const auto& e = list.Entries();
    return std::find(e.begin(), e.end(), name) != e.end();
}

int IndexOf(const TOperandList& list, const std::string& name)
{
    const auto& e = list.Entries();
    const auto it = std::find(e.begin(), e.end(), name);
    // -1 when the name is absent.
    return it == e.end() ? -1 : int(it - e.begin());
}

TProgramme Blank()
{
    TProgramme p;
    p.Reset();
    return p;
}

using Names = QList<QByteArray>;

} // namespace

class OperandListTest : public QObject {
    Q_OBJECT
private slots:
    void loadAddressing()
    {
        TOperandList list;
        TAdressage table;
        list.LoadAddressing(Section(), table);
        // The table keeps every line of the section, both forms included, while the list offers
        // only the plain names.
        QCOMPARE(table.Count(), int(Section().size()));
        // No "B" form is offered; the order ignores letter case.
        QVERIFY(!Has(list, "Bpow1"));
        QVERIFY(Has(list, "pow1"));
        const auto& e = list.Entries();
        QVERIFY(std::is_sorted(e.begin(), e.end(), [](const std::string& a, const std::string& b) {
            return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
        }));
        // In byte order 'M' comes before 'l', so the first of these checks holds only because the
        // order ignores case.
        QVERIFY(IndexOf(list, "led_t7") < IndexOf(list, "Marche_Generale"));
        QVERIFY(IndexOf(list, "Marche_Generale") < IndexOf(list, "pow1"));
        // ent1m leads because "ent" sorts before every other family and m before p.
        QCOMPARE(e.front(), std::string("ent1m"));

        // An empty section empties both.
        list.LoadAddressing({}, table);
        QVERIFY(list.Entries().empty());
        QCOMPARE(table.Count(), 0);
    }

    // Which names the list shows once the program's front panel and connector texts are
    // applied; absent lists names that must be gone.
    void refresh_data()
    {
        // clang-format off
        QTest::addColumn<Names>("facade"); // key=value over the reset texts
        QTest::addColumn<Names>("mic");
        QTest::addColumn<Names>("present");
        QTest::addColumn<Names>("absent");
        // Naming key 1 turns signal_bp1 into signal_Marche; signal_bp7 is absent too, its key
        // being left at NA.
        QTest::newRow("key named") << Names{"BP1=Marche"} << Names{} << Names{"signal_Marche"}
                                   << Names{"signal_bp1", "signal_bp7"};
        // A key LED keeps only the "led_" prefix and the other kind "led_t", so LEDBP2 gives
        // led_Voyant and LEDT3 gives led_tDefaut.
        QTest::newRow("LEDs named") << Names{"LEDBP2=Voyant", "LEDT3=Defaut"} << Names{}
                                    << Names{"led_Voyant", "led_tDefaut"} << Names{"led_b2", "led_t3", "led_b1"};
        // Only named connectors stay: pow10 becomes Pompe, while the unnamed pow1 and pow11 leave
        // the list.
        QTest::newRow("pow10 named, pow1 NC") << Names{} << Names{"POW10=Pompe"} << Names{"Pompe"}
                                              << Names{"pow1", "pow10", "pow11"};
        // "Vanne0" guards against renaming pow1 by prefix, which would turn pow10 into Vanne0.
        QTest::newRow("pow1 named, pow10 NC") << Names{} << Names{"POW1=Vanne"} << Names{"Vanne"}
                                              << Names{"pow1", "pow10", "Vanne0"};
        // A named input side gets its sign as a suffix; the unnamed ent2m side leaves the list
        // rather than becoming Niveau-.
        QTest::newRow("input on +Bat.") << Names{} << Names{"ENT2P=Niveau"} << Names{"Niveau+"}
                                        << Names{"ent2m", "ent2p", "Niveau-"};
        QTest::newRow("input on +ou- Bat.") << Names{} << Names{"ENT2P=Niveau", "ENT2M=Niveau"}
                                            << Names{"Niveau+", "Niveau-"} << Names{"ent2m", "ent2p"};
        // Constants and lines with no program text stay as they are, and no "B" form such as BV is
        // offered.
        QTest::newRow("constants and own lines stay") << Names{} << Names{} << Names{"V", "F", "Marche_Generale"}
                                                      << Names{"BV"};
        // clang-format on
    }

    void refresh()
    {
        QFETCH(Names, facade);
        QFETCH(Names, mic);
        QFETCH(Names, present);
        QFETCH(Names, absent);
        TProgramme p = Blank();
        // Each entry is split on '=' into the text key and the value set through the program's
        // accessor.
        for (const QByteArray& kv : facade)
            p.FacadeText(kv.split('=')[0].toStdString()) = kv.split('=')[1].toStdString();
        for (const QByteArray& kv : mic)
            p.MicText(kv.split('=')[0].toStdString()) = kv.split('=')[1].toStdString();
        TOperandList list;
        TAdressage table;
        list.Refresh(Section(), p, table);
        for (const QByteArray& name : present)
            QVERIFY2(Has(list, name.toStdString()), name.constData());
        for (const QByteArray& name : absent)
            QVERIFY2(!Has(list, name.toStdString()), name.constData());
    }

    // A renamed entry keeps its place and its codes; names that go keep their table lines.
    void renamedEntriesKeepPlaceAndCodes()
    {
        TProgramme p = Blank();
        p.FacadeText("BP1") = "Marche";
        p.MicText("POW10") = "Pompe";
        p.MicText("ENT2P") = "Niveau";
        p.MicText("ENT2M") = "Niveau";
        TOperandList list;
        TAdressage table;
        list.Refresh(Section(), p, table);
        // The renamed name takes the generic one's code, and the generic line stays in the table,
        // so both lookups match.
        QCOMPARE(table.Value("signal_Marche"), table.Value("signal_bp1"));
        QCOMPARE(table.Value("Bsignal_Marche"), table.Value("Bsignal_bp1"));
        // pow10 is the tenth bit added by Section(), code 9, so Pompe reads "09" and BPompe
        // 0x09+0x80, "89".
        QCOMPARE(table.Value("Pompe"), std::string("09"));
        QCOMPARE(table.Value("BPompe"), std::string("89"));
        // With both sides named, Niveau- takes ent2m's code and Niveau+ takes ent2p's.
        QCOMPARE(table.Value("Niveau-"), table.Value("ent2m"));
        QCOMPARE(table.Value("BNiveau+"), table.Value("Bent2p"));
        // Key 7 left at "NA": gone from the list, still in the table.
        QVERIFY(!Has(list, "signal_bp7"));
        QVERIFY(table.Contains("signal_bp7"));
        QVERIFY(table.Contains("Bsignal_bp7"));

        // A later refresh from a program without those names forgets them.
        list.Refresh(Section(), Blank(), table);
        QVERIFY(!table.Contains("signal_Marche"));
        QVERIFY(!table.Contains("Pompe"));
    }

    void renamedEntryIsNotSortedAgain()
    {
        TOperandList list;
        TAdressage table;
        // LoadAddressing sorts ignoring case, giving Alpha, pow1, signal_bp1, zeta.
        list.LoadAddressing({{"zeta", "03"}, {"pow1", "00"}, {"Alpha", "01"}, {"signal_bp1", "02"}}, table);
        QCOMPARE(list.Entries(), (std::vector<std::string>{"Alpha", "pow1", "signal_bp1", "zeta"}));
        // Sorted again, Zz would move after zeta; the check expects it in pow1's place.
        list.RenameOperandFamily("pow1", "Zz", table);
        // As the expected list shows, the prefix is kept and the part after it replaced:
        // signal_bp1 becomes signal_a.
        list.RenameOperand("signal_bp1", "signal_", "a", table);
        QCOMPARE(list.Entries(), (std::vector<std::string>{"Alpha", "Zz", "signal_a", "zeta"}));
    }

    // A program name that contains or equals a generic name neither gets renamed again by
    // a later pass nor lends a wrong code to the later names.
    void programNamesLikeGenericOnes_data()
    {
        // clang-format off
        QTest::addColumn<Names>("mic");
        QTest::addColumn<Names>("codes"); // name=code expected in the table
        QTest::addColumn<Names>("present");
        // Connectors named after their own generic names keep their own codes, pow1 00 and pow10
        // 09, each listed once.
        QTest::newRow("POW10 named pow10") << Names{"POW10=pow10", "POW1=pow1"} << Names{"pow1=00", "pow10=09"}
                                           << Names{"pow1", "pow10"};
        // POW3 takes the name pow1 and keeps pow3's code 02, while the generic pow1 becomes Lampe
        // with 00/80; the program's pow1 must not turn into Lampe too.
        QTest::newRow("POW3 named pow1") << Names{"POW3=pow1", "POW1=Lampe"} << Names{"Lampe=00", "BLampe=80", "pow1=02"}
                                         << Names{"Lampe", "pow1"};
        // xpow1 contains pow1 and belongs to POW12, code 11 written "0B"; renaming pow1 to Lampe
        // must leave it whole.
        QTest::newRow("POW12 named xpow1") << Names{"POW12=xpow1", "POW1=Lampe"} << Names{"xpow1=0B", "Lampe=00"}
                                           << Names{"xpow1", "Lampe"};
        // clang-format on
    }

    void programNamesLikeGenericOnes()
    {
        QFETCH(Names, mic);
        QFETCH(Names, codes);
        QFETCH(Names, present);
        TProgramme p = Blank();
        for (const QByteArray& kv : mic)
            p.MicText(kv.split('=')[0].toStdString()) = kv.split('=')[1].toStdString();
        TOperandList list;
        TAdressage table;
        list.Refresh(Section(), p, table);
        for (const QByteArray& kv : codes)
            QCOMPARE(table.Value(kv.split('=')[0].toStdString()), kv.split('=')[1].toStdString());
        for (const QByteArray& name : present)
            QCOMPARE(std::count(list.Entries().begin(), list.Entries().end(), name.toStdString()), 1L);
    }

    void familyRenamesEveryMatch()
    {
        TOperandList list;
        TAdressage table;
        // A family rename touches every name containing the old one, B forms included in the
        // table.
        list.LoadAddressing({{"pow1", "00"}, {"Bpow1", "80"}, {"xpow1", "01"}, {"Bxpow1", "81"}}, table);
        // xpow1 becomes xSortie with its codes, "01" and "81" for its B form.
        list.RenameOperandFamily("pow1", "Sortie", table);
        QCOMPARE(list.Entries(), (std::vector<std::string>{"Sortie", "xSortie"}));
        QCOMPARE(table.Value("xSortie"), std::string("01"));
        QCOMPARE(table.Value("BxSortie"), std::string("81"));
        // Loading again replaces the previous list and table.
        list.LoadAddressing({{"pow1", "00"}, {"xpow1", "01"}, {"y", "02"}}, table);
        // A new name of "NC-" removes the whole family instead of renaming it, leaving only y.
        list.RenameOperandFamily("pow1", "NC-", table);
        QCOMPARE(list.Entries(), std::vector<std::string>{"y"});
    }
};

ZIV_TEST(OperandListTest)
#include "OperandListTest.moc"
