// The technical file's pages read back from the PDF they make: every text at its place on
// the sheet (within half a millimetre), the 6-key panel, the inputs' printed form, the date
// from a fixed clock, a dictionary without the report's keys, descriptions cut at their box,
// the program pages (every equation, whole, in order) and the parameters page.
#include "common/Programs.h"
#include "common/TestRegistry.h"
#include "report/PdfText.h"

#include "model/Dictionary.h"
#include "model/EquationShapes.h"
#include "model/IniFile.h"
#include "model/Programme.h"
#include "model/Text.h"
#include "report/PrintMic.h"

#include <QTemporaryDir>

using namespace ziv;
using namespace ziv::test;

namespace {

constexpr qreal Tolerance = 0.5; // mm
constexpr int PagesWithoutEquation = 5; // 3, one program page saying so, the parameters
// The French texts of the report, as the shipped dictionary holds them.
TDico ReportDico()
{
    const QByteArray bytes = QByteArray::fromStdString(Cp1252("[LANGUE0]\r\n"
                                                              "Rapport=Bloc de puissance ZIV8O5 paramétrable\r\n"
                                                              "RapportLabel1=Imprimé le :\u00A0\r\n"
                                                              "RapportLabel2=Page :\u00A0\r\n"
                                                              "Page1=Descriptif :\r\n"
                                                              "Page2=Affectation de la commande\r\n"
                                                              "Page3=Affectation des connecteurs\r\n"
                                                              "Page1Titre1=Fonctionnement :\r\n"
                                                              "Page1Titre2=Détection des charges ouvertes :\r\n"
                                                              "Page1Titre3=Délestage :\r\n"
                                                              "Page1Titre4=Marche / Arret :\r\n"));
    TDico dico;
    dico.LoadDico(TIniFile::FromBytes(bytes), 0);
    return dico;
}

// Every text of the program distinct, so that each is found at one place only.
TProgramme FullProgramme(int keys)
{
    TProgramme p;
    p.NoSerie = "xxxxxxxx";
    p.NbTouches = keys;
    p.Resume = Cp1252("Pompe de cale et feux de navigation");
    for (int n = 1; n <= 8; ++n) {
        p.Facade[size_t(FacadeBP(n))] = "Touche" + std::to_string(n);
        p.Facade[size_t(FacadeLEDBP(n))] = "Voyant" + std::to_string(n);
    }
    for (int n = 2; n <= 7; ++n)
        p.Facade[size_t(FacadeLEDT(n))] = "Temoin" + std::to_string(n);
    for (int n = 1; n <= 12; ++n)
        p.Mic[size_t(MicPOW(n))] = "Sortie" + std::to_string(n);
    p.Mic[size_t(MicPOW(1))] = Cp1252("Pompe_élévatrice");
    // Input 1: M only; 2: M and P; 3: P only; 4: neither.
    p.Mic[size_t(MicENTP(1))] = "NC";
    p.Mic[size_t(MicENTM(1))] = "Cale";
    p.Mic[size_t(MicENTP(2))] = "Contact";
    p.Mic[size_t(MicENTM(2))] = "Flotteur";
    p.Mic[size_t(MicENTP(3))] = Cp1252("Clé");
    p.Mic[size_t(MicENTM(3))] = "NC";
    p.Mic[size_t(MicENTP(4))] = "NC";
    p.Mic[size_t(MicENTM(4))] = "NC";
    p.Mic[size_t(MicENTANA)] = "Jauge";
    p.Fonctionnement = {"Fonction premiere ligne", "", "Fonction troisieme ligne"};
    p.ChargesOuvertes = {"Charges premiere ligne"};
    p.Delestage = {"Delestage premiere ligne"};
    p.CoupureAuto = {"Coupure premiere ligne"};
    return p;
}

QDateTime FixedTime() { return QDateTime(QDate(2025, 2, 3), QTime(14, 5, 9)); }

// The PDF of the program, read back; fails the test when it cannot be.
QVector<PdfPage> Pages(const TProgramme& programme, const TDico* dico, TPrintMic::TClock clock = FixedTime)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dossier.pdf"));
    QString error;
    if (!WriteTechnicalFilePdf(path, programme, dico, &error, std::move(clock))) {
        qWarning("%s", qPrintable(error));
        return {};
    }
    return ReadPdfWords(path, &error);
}

struct Expected {
    int page;
    QString phrase;
    QPointF at;
};

QString Where(const PdfPage& page, const QString& phrase)
{
    const PdfWord* w = page.Find(phrase);
    return w ? QStringLiteral("%1 at %2, %3 mm").arg(phrase).arg(w->box.left(), 0, 'f', 2).arg(w->box.top(), 0, 'f', 2)
             : QStringLiteral("%1 not found in: %2").arg(phrase, page.AllText());
}

// The words of the line that word stands on, from left mm onward, in reading order.
QString LineFrom(const PdfPage& page, const PdfWord& word, qreal left)
{
    QVector<PdfWord> line;
    for (const PdfWord& w : page.words)
        if (qAbs(w.box.bottom() - word.box.bottom()) < 1.0 && w.box.left() >= left - Tolerance)
            line << w;
    std::sort(line.begin(), line.end(), [](const PdfWord& a, const PdfWord& b) { return a.box.left() < b.box.left(); });
    QStringList texts;
    for (const PdfWord& w : line)
        texts << w.text;
    return texts.join(QLatin1Char(' '));
}

// A program of every equation type, each named and with operands of its own, in type order:
// several program pages.
TProgramme EveryType()
{
    TProgramme p = FullProgramme(8);
    for (int t = 0; t < NbEquationTypes; ++t) {
        std::vector<std::string> bits;
        for (int k = 1; k < NbBitsOfType(t); ++k)
            bits.push_back("op" + std::to_string(t) + "_" + std::to_string(k));
        bits.push_back("out" + std::to_string(t));
        TEquation* e = Eq(t, bits);
        e->SetNom("Eq" + std::to_string(t));
        p.AddEquation(e);
    }
    p.Parametres[1] = Hex2(NbEquationTypes);
    return p;
}

} // namespace

class PrintMicTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(HavePdfToText(), "pdftotext (poppler-utils) is missing: run scripts/deps.sh"); }

    void formatEntree_data()
    {
        // clang-format off
        QTest::addColumn<QString>("p");
        QTest::addColumn<QString>("m");
        QTest::addColumn<QString>("printed");
        QTest::newRow("M and P") << "Contact" << "Flotteur" << "Flotteur (0V ou +bat)";
        QTest::newRow("M only") << "NC" << "Cale" << "Cale (0V)";
        QTest::newRow("P only") << "Cle" << "NC" << "Cle (+bat)";
        QTest::newRow("neither") << "NC" << "NC" << "NC";
        QTest::newRow("nc is not NC") << "nc" << "NC" << "nc (+bat)";
        // clang-format on
    }
    void formatEntree()
    {
        QFETCH(QString, p);
        QFETCH(QString, m);
        QFETCH(QString, printed);
        QCOMPARE(QString::fromStdString(FormatEntree(p.toStdString(), m.toStdString())), printed);
    }

    // Every text at its place, on the 8-key and on the 6-key panel.
    void positions_data()
    {
        // clang-format off
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QPointF>("at");
        const QString date = QStringLiteral("03/02/25, 14:05:09");
        const QString headings[3] = {QStringLiteral("Descriptif :"), QStringLiteral("Affectation de la commande"),
                                     QStringLiteral("Affectation des connecteurs")};
        for (int page = 1; page <= 3; ++page) {
            const auto row = [&](const char* what, const QString& phrase, QPointF at) {
                QTest::addRow("p%d %s", page, what) << 8 << page << phrase << at;
            };
            row("title", QString::fromUtf8("Bloc de puissance ZIV8O5 paramétrable"), {12.7, 12.7});
            row("serial", QString::fromUtf8("N° : xxxxxxxx"), {125.7, 12.7});
            row("heading", headings[page - 1], page == 1 ? QPointF(12.7, 23.3) : QPointF(12.4, 24.6));
            row("maker", QString::fromUtf8("Atelier Brenvaux Électronique"), {14.6, 272.0});
            row("date", QString::fromUtf8("Imprimé le : ") + date, {103.7, 279.4});
            row("page number", QStringLiteral("Page : %1/%2").arg(page).arg(PagesWithoutEquation), {182.0, 279.4});
        }
        const auto p1 = [](const char* what, const QString& phrase, QPointF at) {
            QTest::addRow("p1 %s", what) << 8 << 1 << phrase << at;
        };
        p1("heading 1", QStringLiteral("Fonctionnement :"), {14.8, 46.6});
        p1("text 1", QStringLiteral("Fonction premiere ligne"), {21.2, 55.0});
        p1("heading 2", QString::fromUtf8("Détection des charges ouvertes :"), {14.8, 105.8});
        p1("text 2", QStringLiteral("Charges premiere ligne"), {21.2, 114.3});
        p1("heading 3", QString::fromUtf8("Délestage :"), {14.8, 158.8});
        p1("text 3", QStringLiteral("Delestage premiere ligne"), {21.2, 167.2});
        p1("heading 4", QStringLiteral("Marche / Arret :"), {14.8, 213.8});
        p1("text 4", QStringLiteral("Coupure premiere ligne"), {21.2, 222.2});

        struct Panel {
            const char* name;
            QPointF at8, at6;
        };
        const Panel panel[] = {
            {"Touche1", {140.5, 90.0}, {97.4, 67.5}},   {"Voyant1", {140.5, 94.5}, {102.9, 72.0}},
            {"Touche2", {140.5, 103.5}, {97.4, 130.4}}, {"Voyant2", {140.5, 108.0}, {102.9, 125.9}},
            {"Touche3", {108.7, 67.5}, {83.3, 54.0}},   {"Voyant3", {114.6, 72.0}, {88.4, 58.5}},
            {"Touche4", {108.7, 130.4}, {83.3, 143.9}}, {"Voyant4", {114.6, 125.9}, {88.4, 139.4}},
            {"Touche5", {96.0, 54.0}, {67.5, 40.5}},    {"Voyant5", {101.6, 58.5}, {73.0, 45.0}},
            {"Touche6", {96.0, 143.9}, {67.5, 157.4}},  {"Voyant6", {101.6, 139.4}, {73.0, 152.9}},
            {"Touche7", {82.3, 40.5}, {}},              {"Voyant7", {87.0, 45.0}, {}},
            {"Touche8", {82.3, 157.4}, {}},             {"Voyant8", {87.0, 153.2}, {}},
            {"Temoin2", {10.6, 90.0}, {}},              {"Temoin3", {10.6, 94.5}, {}},
            {"Temoin4", {10.6, 99.0}, {}},              {"Temoin5", {10.6, 103.2}, {}},
            {"Temoin6", {10.6, 107.7}, {}},             {"Temoin7", {10.6, 112.2}, {}},
        };
        for (const Panel& p : panel) {
            QTest::addRow("p2 8 keys %s", p.name) << 8 << 2 << QString::fromLatin1(p.name) << p.at8;
            if (!p.at6.isNull())
                QTest::addRow("p2 6 keys %s", p.name) << 6 << 2 << QString::fromLatin1(p.name) << p.at6;
        }

        const auto p3 = [](const char* what, const QString& phrase, QPointF at) {
            QTest::addRow("p3 %s", what) << 8 << 3 << phrase << at;
        };
        p3("J2 heading", QStringLiteral("J2 MIC 13 VOIES BLANC"), {150.3, 38.1});
        p3("J3 heading", QStringLiteral("J3 MIC 13 VOIES NOIR"), {150.3, 156.6});
        p3("J2 A1", QString::fromUtf8("Pompe_élévatrice"), {55.0, 40.5});
        p3("J2 A2", QStringLiteral("Sortie2"), {74.1, 52.4});
        p3("J2 A3", QStringLiteral("Sortie3"), {95.2, 64.3});
        p3("J2 A5", QStringLiteral("Sortie4"), {116.4, 76.2});
        p3("J2 B4 neither", QStringLiteral("NC"), {15.3, 119.9});
        p3("J2 A6 M only", QStringLiteral("Cale (0V)"), {15.3, 127.8});
        p3("J2 B6 P only", QString::fromUtf8("Clé (+bat)"), {15.3, 135.7});
        p3("J2 A7 M and P", QStringLiteral("Flotteur (0V ou +bat)"), {54.2, 143.7});
        p3("J3 A1", QStringLiteral("Sortie5"), {54.8, 158.2});
        p3("J3 A2", QStringLiteral("Sortie6"), {74.3, 170.1});
        p3("J3 A3", QStringLiteral("Sortie7"), {94.2, 182.0});
        p3("J3 A5", QStringLiteral("Sortie8"), {115.4, 193.9});
        p3("J3 B7", QStringLiteral("Sortie12"), {156.3, 222.4}); // clear of the flange
        p3("J3 B4", QStringLiteral("Sortie9"), {16.1, 237.6});
        p3("J3 A6", QStringLiteral("Sortie10"), {16.1, 245.5});
        p3("J3 B6", QStringLiteral("Sortie11"), {16.4, 253.5});
        // clang-format on
    }
    void positions()
    {
        QFETCH(int, keys);
        QFETCH(int, page);
        QFETCH(QString, phrase);
        QFETCH(QPointF, at);
        // One PDF per panel for the whole table.
        static QMap<int, QVector<PdfPage>> pdfs;
        if (!pdfs.contains(keys)) {
            const TDico dico = ReportDico();
            pdfs[keys] = Pages(FullProgramme(keys), &dico);
        }
        const QVector<PdfPage>& pages = pdfs[keys];
        QCOMPARE(pages.size(), PagesWithoutEquation);
        const PdfWord* word = pages[page - 1].Find(phrase);
        QVERIFY2(word, qPrintable(Where(pages[page - 1], phrase)));
        QVERIFY2(
            qAbs(word->box.left() - at.x()) <= Tolerance && qAbs(word->box.top() - at.y()) <= Tolerance,
            qPrintable(Where(pages[page - 1], phrase) + QStringLiteral(", expected %1, %2").arg(at.x()).arg(at.y())));
    }

    void a4Pages()
    {
        const TDico dico = ReportDico();
        const QVector<PdfPage> pages = Pages(FullProgramme(8), &dico);
        QCOMPARE(pages.size(), PagesWithoutEquation);
        for (const PdfPage& page : pages) {
            QVERIFY(qAbs(page.size.width() - 210) < 0.5);
            QVERIFY(qAbs(page.size.height() - 297) < 0.5);
        }
    }

    // The 6-key panel: no text for keys 7 and 8, their LEDs or the indicator LEDs, whatever
    // the program holds, and not the 8-key picture (whose indicator LEDs are marked T2 to T7).
    void sixKeys()
    {
        const TDico dico = ReportDico();
        const QVector<PdfPage> six = Pages(FullProgramme(6), &dico);
        QCOMPARE(six.size(), PagesWithoutEquation);
        for (const char* absent : {"Touche7", "Touche8", "Voyant7", "Voyant8", "Temoin2", "Temoin7", "T2", "T7", "7"})
            QVERIFY2(!six[1].Contains(QString::fromLatin1(absent)), absent);
        QVERIFY(six[1].Contains(QStringLiteral("Touche6")));
        const QVector<PdfPage> eight = Pages(FullProgramme(8), &dico);
        for (const char* present : {"T2", "T7", "7", "8"})
            QVERIFY2(eight[1].Contains(QString::fromLatin1(present)), present);
        // Any count other than 8 is the 6-key panel.
        TProgramme odd = FullProgramme(7);
        QVERIFY(!Pages(odd, &dico)[1].Contains(QStringLiteral("Touche7")));
    }

    // Each page is filled just before it is output: with a clock that moves on one second at
    // each reading, each page carries its own time.
    void eachPageItsOwnTime()
    {
        const TDico dico = ReportDico();
        QDateTime now = FixedTime();
        const QVector<PdfPage> pages = Pages(FullProgramme(8), &dico, [&now] {
            const QDateTime t = now;
            now = now.addSecs(1);
            return t;
        });
        QCOMPARE(pages.size(), PagesWithoutEquation);
        for (int n = 0; n < PagesWithoutEquation; ++n)
            QVERIFY(pages[n].Contains(QStringLiteral("03/02/25, 14:05:%1").arg(9 + n, 2, 10, QLatin1Char('0'))));
        QCOMPARE(TPrintMic::FormatDate(QDateTime(QDate(2009, 12, 31), QTime(0, 0, 0))),
                 QStringLiteral("31/12/09, 00:00:00"));
    }

    // Without the report's entries only the fixed parts remain, at their places.
    void missingDictionaryEntries()
    {
        const TDico empty;
        for (const TDico* dico : {&empty, static_cast<const TDico*>(nullptr)}) {
            const QVector<PdfPage> pages = Pages(FullProgramme(8), dico);
            QCOMPARE(pages.size(), PagesWithoutEquation);
            for (int n = 1; n <= 3; ++n) {
                const PdfPage& page = pages[n - 1];
                for (const char* gone : {"Bloc", "Imprim", "Page", "Descriptif", "Affectation", "Fonctionnement"})
                    QVERIFY2(!page.AllText().contains(QString::fromLatin1(gone)), gone);
                const PdfWord* date = page.Find(QStringLiteral("03/02/25, 14:05:09"));
                QVERIFY(date);
                QVERIFY(qAbs(date->box.left() - 103.7) <= Tolerance);
                const PdfWord* number = page.Find(QStringLiteral("%1/%2").arg(n).arg(PagesWithoutEquation));
                QVERIFY(number);
                QVERIFY(qAbs(number->box.left() - 182.0) <= Tolerance);
                QVERIFY(page.Contains(QString::fromUtf8("N° : xxxxxxxx")));
            }
            QVERIFY(pages[0].Contains(QStringLiteral("Fonction premiere ligne")));
        }
    }

    // Descriptions longer than their boxes are cut at the box, whole lines only; a long line
    // wraps inside the box's width; the summary grows downward but stays clear of heading 1.
    void longTextsCutAtTheirBox()
    {
        TProgramme p = FullProgramme(8);
        p.Fonctionnement.clear();
        for (int i = 0; i < 60; ++i)
            p.Fonctionnement.push_back("Fligne" + std::to_string(i));
        std::string longLine;
        for (int i = 0; i < 300; ++i)
            longLine += "Dmot" + std::to_string(i) + " ";
        p.Delestage = {longLine};
        p.CoupureAuto.clear();
        for (int i = 0; i < 60; ++i)
            p.CoupureAuto.push_back("Cligne" + std::to_string(i));
        p.Resume.clear();
        for (int i = 0; i < 100; ++i)
            p.Resume += "Rmot" + std::to_string(i) + " ";
        const TDico dico = ReportDico();
        const QVector<PdfPage> pages = Pages(p, &dico);
        QCOMPARE(pages.size(), PagesWithoutEquation);
        const PdfPage& page = pages[0];

        struct Box {
            const char* prefix;
            QRectF box;
        };
        const Box boxes[] = {{"Fligne", {21.2, 55.0, 171.7, 46.8}},
                             {"Dmot", {21.2, 167.2, 171.7, 38.4}},
                             {"Cligne", {21.2, 222.2, 171.7, 38.4}},
                             {"Rmot", {40.0, 21.4, 152.9, 46.6 - 21.4}}};
        for (const Box& b : boxes) {
            int seen = 0;
            qreal lowest = 0;
            for (const PdfWord& w : page.words) {
                if (!w.text.startsWith(QLatin1String(b.prefix)))
                    continue;
                ++seen;
                lowest = qMax(lowest, w.box.bottom());
                QVERIFY2(b.box.adjusted(-Tolerance, -Tolerance, Tolerance, Tolerance).contains(w.box),
                         qPrintable(Where(page, w.text)));
            }
            QVERIFY2(seen > 3, b.prefix);
            // Cut, not emptied: the last line printed comes near the bottom of its box.
            QVERIFY2(b.box.bottom() - lowest < 8, b.prefix);
        }
        QVERIFY(page.Contains(QStringLiteral("Fligne0")));
        QVERIFY(!page.Contains(QStringLiteral("Fligne59")));
        QVERIFY(page.Contains(QStringLiteral("Dmot0")));
        QVERIFY(!page.Contains(QStringLiteral("Dmot299"))); // one line of 300 words does not fit
        QVERIFY(page.Contains(QStringLiteral("Rmot0")));
        QVERIFY(!page.Contains(QStringLiteral("Rmot99")));
        // The summary grew below its 13.5 mm, the headings stayed where they are.
        qreal summaryBottom = 0;
        for (const PdfWord& w : page.words)
            if (w.text.startsWith(QLatin1String("Rmot")))
                summaryBottom = qMax(summaryBottom, w.box.bottom());
        QVERIFY(summaryBottom > 21.4 + 13.5);
        const PdfWord* heading1 = page.Find(QStringLiteral("Fonctionnement :"));
        QVERIFY(heading1 && qAbs(heading1->box.top() - 46.6) <= Tolerance);
        const PdfWord* heading2 = page.Find(QString::fromUtf8("Détection des charges ouvertes :"));
        QVERIFY(heading2 && qAbs(heading2->box.top() - 105.8) <= Tolerance);
    }

    // The summary's first line stands on the baseline of its label, "Descriptif :" (their
    // bottoms differ only by the descent of 2 points), with or without the label's text.
    void summaryLevelWithItsLabel()
    {
        const TDico dico = ReportDico();
        const QVector<PdfPage> pages = Pages(FullProgramme(8), &dico);
        QCOMPARE(pages.size(), PagesWithoutEquation);
        const PdfWord* label = pages[0].Find(QStringLiteral("Descriptif :"));
        const PdfWord* summary = pages[0].Find(QStringLiteral("Pompe de cale et feux de navigation"));
        QVERIFY(label && summary);
        QVERIFY2(qAbs(summary->box.left() - 40.0) <= Tolerance, qPrintable(Where(pages[0], summary->text)));
        QVERIFY2(qAbs(summary->box.bottom() - label->box.bottom()) < 0.4,
                 qPrintable(QStringLiteral("summary bottom %1, label bottom %2")
                                .arg(summary->box.bottom())
                                .arg(label->box.bottom())));
        // Where the label would stand when the dictionary lacks it.
        const TDico empty;
        const QVector<PdfPage> bare = Pages(FullProgramme(8), &empty);
        const PdfWord* alone = bare[0].Find(QStringLiteral("Pompe de cale et feux de navigation"));
        QVERIFY(alone);
        QVERIFY(qAbs(alone->box.top() - summary->box.top()) < 0.05);
    }

    // The serial number printed: a block's serial number as it is, anything else (the file
    // name that a save gives a program never flashed) as the placeholder.
    void printedSerial_data()
    {
        // clang-format off
        QTest::addColumn<QString>("noSerie");
        QTest::addColumn<QString>("printed");
        QTest::newRow("block's serial") << "00424242" << "00424242";
        QTest::newRow("file name")      << "POMPE"    << "xxxxxxxx";
        QTest::newRow("8-letter name")  << "BATEAU12" << "xxxxxxxx";
        QTest::newRow("7 digits")       << "1234567"  << "xxxxxxxx";
        QTest::newRow("9 digits")       << "123456789" << "xxxxxxxx";
        QTest::newRow("all zeros")      << "00000000" << "xxxxxxxx";
        QTest::newRow("empty")          << ""         << "xxxxxxxx";
        QTest::newRow("not read")       << "xxxxxxxx" << "xxxxxxxx";
        // clang-format on
    }
    void printedSerial()
    {
        QFETCH(QString, noSerie);
        QFETCH(QString, printed);
        QCOMPARE(QString::fromStdString(TPrintMic::PrintedSerial(noSerie.toStdString())), printed);
    }
    // On every page of a program saved as POMPE.KRV and never flashed.
    void neverFlashedPrintsThePlaceholder()
    {
        TProgramme p = FullProgramme(8);
        p.NoSerie = "POMPE";
        const TDico dico = ReportDico();
        const QVector<PdfPage> pages = Pages(p, &dico);
        QCOMPARE(pages.size(), PagesWithoutEquation);
        for (const PdfPage& page : pages) {
            QVERIFY2(page.Contains(QString::fromUtf8("N° : xxxxxxxx")), qPrintable(page.AllText()));
            QVERIFY(!page.Contains(QStringLiteral("POMPE")));
        }
    }

    // Every equation on the program pages, in order and whole: its heading (number, name,
    // type) and every operand on the same page, nothing over the title box or the footer;
    // the page numbers count every page and stay inside the footer.
    void programPages()
    {
        const TDico dico = ReportDico();
        const TProgramme programme = EveryType();
        const TPrintMic report(programme, &dico, FixedTime);
        const QVector<PdfPage> pages = Pages(programme, &dico);
        QCOMPARE(pages.size(), report.PageCount());
        QVERIFY2(report.ProgramPageCount() > 2, "every type takes more than two pages");
        const int last = pages.size() - 1;
        int previousPage = 0;
        for (int t = 0; t < NbEquationTypes; ++t) {
            const QString heading = QString::fromUtf8("Équation %1 : Eq%2 (type %2)").arg(t + 1).arg(t);
            int found = -1;
            for (int n = TPrintMic::FixedPages; n < last; ++n)
                if (pages[n].Contains(heading))
                    found = n;
            QVERIFY2(found >= 0, qPrintable(heading));
            QVERIFY2(found >= previousPage, qPrintable(heading + QStringLiteral(": out of order")));
            previousPage = found;
            const PdfPage& page = pages[found];
            QVERIFY(qAbs(page.Find(heading)->box.left() - 14.8) <= Tolerance);
            for (int k = 1; k < NbBitsOfType(t); ++k)
                QVERIFY2(page.Contains(QStringLiteral("op%1_%2").arg(t).arg(k)), qPrintable(heading));
            QVERIFY2(page.Contains(QStringLiteral("out%1").arg(t)), qPrintable(heading));
        }
        for (int n = TPrintMic::FixedPages; n < last; ++n) {
            const PdfPage& page = pages[n];
            QVERIFY(page.Contains(QStringLiteral("Programme")));
            for (const PdfWord& w : page.words)
                if (w.text.startsWith(QLatin1String("op")) || w.text.startsWith(QLatin1String("out")) ||
                    w.text.startsWith(QLatin1String("Eq")))
                    QVERIFY2(w.box.top() > 36.0 && w.box.bottom() < 269.9, qPrintable(Where(page, w.text)));
        }
        for (int n = 1; n <= pages.size(); ++n) {
            const PdfWord* number = pages[n - 1].Find(QStringLiteral("%1/%2").arg(n).arg(pages.size()));
            QVERIFY2(number, qPrintable(pages[n - 1].AllText()));
            QVERIFY2(number->box.right() < 200.0, qPrintable(Where(pages[n - 1], number->text)));
        }
        // An inverted operand is named without its "B", its contact drawn inverted.
        TProgramme inverted = FullProgramme(8);
        inverted.AddEquation(Eq(9, {"Bent1p", "pow1"}));
        const QVector<PdfPage> one = Pages(inverted, &dico);
        QCOMPARE(one.size(), PagesWithoutEquation);
        QVERIFY(one[3].Contains(QStringLiteral("ent1p")));
        QVERIFY(!one[3].Contains(QStringLiteral("Bent1p")));
    }

    // A program without equations still has its program page, which says so; an equation
    // of a type without shape is named and said to have no drawing.
    void programWithoutDrawing()
    {
        const TDico dico = ReportDico();
        const QVector<PdfPage> empty = Pages(FullProgramme(8), &dico);
        QCOMPARE(empty.size(), PagesWithoutEquation);
        QVERIFY(empty[3].Contains(QString::fromUtf8("Le programme n'a aucune équation.")));
        QVERIFY(empty[3].Contains(QStringLiteral("Programme")));

        TProgramme odd = FullProgramme(8);
        odd.AddEquation(Eq(9, {"ent1p", "pow1"}));
        auto* unknown = new TEquation;
        unknown->SetType(40);
        unknown->SetNom("Etrange");
        odd.AddEquation(unknown);
        const QVector<PdfPage> pages = Pages(odd, &dico);
        QCOMPARE(pages.size(), PagesWithoutEquation);
        QVERIFY(pages[3].Contains(QString::fromUtf8("Équation 1 : pow1 (type 9)")));
        QVERIFY(pages[3].Contains(QString::fromUtf8("Équation 2 : Etrange (type 40)")));
        QVERIFY(pages[3].Contains(QString::fromUtf8("Type inconnu : cette équation n'a pas de dessin.")));
    }

    // The parameters page: K00 to K11, each with its name and its value as the parameters
    // dialog shows it: a decimal number, or the outputs a mask ticks.
    void parametersPage_data()
    {
        // clang-format off
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("K00 number")    << "K00" << "07" << QString::fromUtf8("N° de programme") << "7";
        QTest::newRow("K01 count")     << "K01" << "17" << QString::fromUtf8("Nombre d'équations") << "23";
        QTest::newRow("K02 two")       << "K02" << "05" << QString::fromUtf8("Détection de charge ouverte") << "Pow1 Pow3";
        QTest::newRow("K03 ends")      << "K03" << "81" << "Sorties permanentes" << "Pow1 Pow8";
        QTest::newRow("K04 hex")       << "K04" << "0A" << "Temp1 (x 100 ms)" << "10";
        QTest::newRow("K07")           << "K07" << "FF" << "Temp4 (x 1 min)" << "255";
        QTest::newRow("K0C")           << "K0C" << "3C" << "Temps avant coupure (x 1 min)" << "60";
        QTest::newRow("K0F")           << "K0F" << "82" << "Seuil3 (x 0,1 V)" << "130";
        QTest::newRow("K10 all")       << "K10" << "FF" << QString::fromUtf8("Détection de problème commande")
                                       << "Pow1 Pow2 Pow3 Pow4 Pow5 Pow6 Pow7 Pow8";
        QTest::newRow("K10 none")      << "K10" << "00" << QString::fromUtf8("Détection de problème commande") << "aucune sortie";
        QTest::newRow("K11 empty")     << "K11" << ""   << "Libre" << "0";
        // clang-format on
    }
    void parametersPage()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, name);
        QFETCH(QString, shown);
        TProgramme p = EveryType();
        p.Parametre(key.toStdString()) = stored.toStdString();
        const TDico dico = ReportDico();
        const QVector<PdfPage> pages = Pages(p, &dico);
        QVERIFY(pages.size() > PagesWithoutEquation);
        const PdfPage& page = pages.last();
        QVERIFY(page.Contains(QString::fromUtf8("Paramètres")));
        // Every key in order, one under the other.
        qreal previous = 0;
        for (const char* k : ParametreKeys) {
            const PdfWord* w = page.Find(QString::fromLatin1(k));
            QVERIFY2(w, k);
            QVERIFY2(w->box.top() > previous && qAbs(w->box.left() - 16.0) <= Tolerance, k);
            previous = w->box.top();
        }
        const PdfWord* row = page.Find(key);
        QCOMPARE(LineFrom(page, *row, 38.0), name + QLatin1Char(' ') + shown);
        QCOMPARE(LineFrom(page, *row, 104.0), shown);
    }

    // The shipped dictionary has every text of the report in French and in English.
    void shippedDictionary()
    {
        for (int langue : {0, 1}) {
            TDico dico;
            dico.LoadDico(QStringLiteral(ZIV_BIN_DIR "/Dico.ini"), langue);
            for (const char* key : {"Rapport",
                                    "RapportLabel1",
                                    "RapportLabel2",
                                    "Page1",
                                    "Page2",
                                    "Page3",
                                    "Page1Titre1",
                                    "Page1Titre2",
                                    "Page1Titre3",
                                    "Page1Titre4",
                                    "RapportNoSerie",
                                    "Page3J2",
                                    "Page3J3",
                                    "EntreeDeuxCotes",
                                    "PageProgramme",
                                    "PageParametres",
                                    "ProgrammeVide",
                                    "ProgrammeEquation",
                                    "ProgrammeSansForme",
                                    "DossierParametre",
                                    "DossierDesignation",
                                    "DossierValeur",
                                    "DossierAucuneSortie",
                                    "PdfEnregistre",
                                    "pbPrint"})
                QVERIFY2(!dico.Text(key).isEmpty(), qPrintable(QStringLiteral("LANGUE%1 %2").arg(langue).arg(key)));
            for (int k = 0; k < NbParametres; ++k) {
                const QByteArray key = QByteArray("Dossier") + ParametreKeys[size_t(k)];
                QVERIFY2(!dico.Text(key.constData()).isEmpty(),
                         qPrintable(QStringLiteral("LANGUE%1 %2").arg(langue).arg(QString::fromLatin1(key))));
            }
            QCOMPARE(dico.Text("pbPrint"), langue == 0 ? QStringLiteral("Imprimer") : QStringLiteral("Print"));
            // The prefixes keep their closing blank (a no-break space: blanks around a value are trimmed).
            QVERIFY(dico.Text("RapportLabel1").endsWith(QChar(0x00A0)));
            QVERIFY(dico.Text("RapportLabel2").endsWith(QChar(0x00A0)));
            QVERIFY(dico.Text("RapportNoSerie").endsWith(QChar(0x00A0)));
        }
    }

    // The file is written whole or not at all.
    void unwritableTarget()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("absent/dossier.pdf"));
        QString error;
        QVERIFY(!WriteTechnicalFilePdf(path, FullProgramme(6), nullptr, &error));
        QVERIFY2(error.contains(path), qPrintable(error));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }
};

ZIV_TEST(PrintMicTest)
#include "PrintMicTest.moc"
