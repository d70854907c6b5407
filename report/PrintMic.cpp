/*
 * Turns a programme into printed report pages, each a list of texts, rules, ladder drawings and a
 * picture placed in millimetres on the sheet. The constructor first splits the equations into
 * program pages by height. FillPage then picks a page's content by its number: the fixed pages
 * (the switch fills 1 to 3), then the program pages, then the parameters page, and last an
 * acceptance page only when acceptance_ is set. It adds the title box and footer through
 * FillCommon. Texts come from the dictionary by key, with a French default where one is given, and
 * the clock gives each page's printed time.
 */
#include "report/PrintMic.h"

#include "drafting/CellDrawing.h"
#include "drafting/Drafting.h"
#include "model/Dictionary.h"
#include "model/EquationShapes.h"
#include "model/Programme.h"
#include "model/Text.h"

#include <algorithm>
#include <array>

namespace ziv {

namespace {

// The texts of the title box and footer of every page, in millimetres from the sheet's
// top-left corner.
const QRectF Title(12.7, 12.7, 109.3, 8.7);
const QPointF Serial(125.7, 12.7);
const QPointF Heading(12.4, 24.6);
const QPointF HeadingPage1(12.7, 23.3);
const QPointF Maker(14.6, 272.0);
const QPointF Date(103.7, 279.4);
const QPointF PageNumber(182.0, 279.4);
const qreal PageNumberRight = 198.5;

// Page 1.
const QRectF Summary(40.0, 21.4, 152.9, 13.5);
// One of page 1's four descriptions: the dictionary key of its heading, where the heading stands,
// and the box its lines are cut to.
struct Description {
    const char* heading;
    QPointF headingAt;
    QRectF box;
};
// Entries follow the order of the lists in FillPage1 (Fonctionnement, ChargesOuvertes, Delestage,
// CoupureAuto); entry 0's heading y (46.6) also caps the summary's growth.
const Description Descriptions[4] = {
    {"Page1Titre1", {14.8, 46.6}, {21.2, 55.0, 171.7, 46.8}},
    {"Page1Titre2", {14.8, 105.8}, {21.2, 114.3, 171.7, 38.4}},
    {"Page1Titre3", {14.8, 158.8}, {21.2, 167.2, 171.7, 38.4}},
    {"Page1Titre4", {14.8, 213.8}, {21.2, 222.2, 171.7, 38.4}},
};

// Page 2: the names around the front panel's picture, on the 8-key and on the 6-key panel.
struct PanelText {
    // Used both as the index into FacadeKeys for the text's key and into the programme's Facade
    // for its words.
    int facade; // index into TProgramme::Facade
    QPointF at8;
    QPointF at6; // negative: not printed on the 6-key panel
};
// Only the x sign is tested: FillPage2 skips a text whose chosen position has x below zero.
const QPointF NotOnSix(-1, -1);
// Each key is followed by its LED; keys 7 and 8, their LEDs and the LEDT entries have no 6-key
// position.
const PanelText PanelTexts[] = {
    {FacadeBP(1), {140.5, 90.0}, {97.4, 67.5}},   {FacadeLEDBP(1), {140.5, 94.5}, {102.9, 72.0}},
    {FacadeBP(2), {140.5, 103.5}, {97.4, 130.4}}, {FacadeLEDBP(2), {140.5, 108.0}, {102.9, 125.9}},
    {FacadeBP(3), {108.7, 67.5}, {83.3, 54.0}},   {FacadeLEDBP(3), {114.6, 72.0}, {88.4, 58.5}},
    {FacadeBP(4), {108.7, 130.4}, {83.3, 143.9}}, {FacadeLEDBP(4), {114.6, 125.9}, {88.4, 139.4}},
    {FacadeBP(5), {96.0, 54.0}, {67.5, 40.5}},    {FacadeLEDBP(5), {101.6, 58.5}, {73.0, 45.0}},
    {FacadeBP(6), {96.0, 143.9}, {67.5, 157.4}},  {FacadeLEDBP(6), {101.6, 139.4}, {73.0, 152.9}},
    {FacadeBP(7), {82.3, 40.5}, NotOnSix},        {FacadeLEDBP(7), {87.0, 45.0}, NotOnSix},
    {FacadeBP(8), {82.3, 157.4}, NotOnSix},       {FacadeLEDBP(8), {87.0, 153.2}, NotOnSix},
    {FacadeLEDT(2), {10.6, 90.0}, NotOnSix},      {FacadeLEDT(3), {10.6, 94.5}, NotOnSix},
    {FacadeLEDT(4), {10.6, 99.0}, NotOnSix},      {FacadeLEDT(5), {10.6, 103.2}, NotOnSix},
    {FacadeLEDT(6), {10.6, 107.7}, NotOnSix},     {FacadeLEDT(7), {10.6, 112.2}, NotOnSix},
};

// Page 3: the headings of the two connectors and the pin texts.
const QPointF HeadingJ2(150.3, 38.1);
const QPointF HeadingJ3(150.3, 156.6);
// A pin's label: a nonzero output picks one Mic entry, otherwise input picks the pair of entries
// for that input; points is the font size.
struct PinText {
    int output; // POW1..POW12, 0 for an input
    int input; // ENT1..ENT4, 0 for an output
    QPointF at;
    qreal points;
};
// J3 B7 (POW12) is named right of the connector, clear of its flange, on a shelf level with
// the pin (see the connector's drawing).
const PinText PinTexts[] = {
    {1, 0, {55.0, 40.5}, 10},   {2, 0, {74.1, 52.4}, 10},  {3, 0, {95.2, 64.3}, 10},  {4, 0, {116.4, 76.2}, 10},
    {0, 4, {15.3, 119.9}, 8},   {0, 1, {15.3, 127.8}, 8},  {0, 3, {15.3, 135.7}, 8},  {0, 2, {54.2, 143.7}, 8},
    {5, 0, {54.8, 158.2}, 10},  {6, 0, {74.3, 170.1}, 10}, {7, 0, {94.2, 182.0}, 10}, {8, 0, {115.4, 193.9}, 10},
    {12, 0, {156.3, 222.4}, 8}, {9, 0, {16.1, 237.6}, 8},  {10, 0, {16.1, 245.5}, 8}, {11, 0, {16.4, 253.5}, 8},
};
// The program pages: the equations one under the other, each its heading then its drawing,
// between the title box and the footer.
const qreal ProgramTop = 40.0;
const qreal ProgramBottom = 266.0;
const qreal LadderLeft = 16.0; // the sheet's left edge
const qreal EquationHeadingLeft = 14.8;
const qreal LadderBelowHeading = 3.0; // the sheet's top under the heading's top (its first
                                      // 20 pixels hold nothing)
const qreal EquationGap = 2.0;

// The parameters page: one row per parameter, key, name, value.
const qreal ParametersTop = 42.0;
// Also the step between the header lines of the acceptance page.
const qreal ParametersRow = 8.5;
const qreal ParameterKeyLeft = 16.0;
const qreal ParameterNameLeft = 38.0;
const qreal ParameterValueLeft = 104.0;
const qreal ParameterRight = 196.0;

// The acceptance test's page: who, where and when, then one row per step.
const qreal AcceptanceTop = 42.0;
const qreal AcceptanceValueLeft = 50.0;
const qreal AcceptanceRow = 6.2;

// What each parameter is, in file order (K00..K0F, K10, K11): its dictionary key and French
// name, and whether it is a mask of the outputs Pow1 to Pow8 (shown as the outputs it holds,
// as the parameters dialog's check boxes show it) rather than a number.
struct ParameterText {
    // Dictionary key of the parameter's name; french is the name used when the dictionary gives
    // nothing.
    const char* key;
    const char* french;
    // True for K02, K03 and K10, which print as output names instead of a number.
    bool mask;
};
// Indexed like ParametreKeys and the programme's Parametres, so row k of the page pairs all three.
const ParameterText ParameterTexts[NbParametres] = {
    {"DossierK00", "N° de programme", false},
    {"DossierK01", "Nombre d'équations", false},
    {"DossierK02", "Détection de charge ouverte", true},
    {"DossierK03", "Sorties permanentes", true},
    {"DossierK04", "Temp1 (x 100 ms)", false},
    {"DossierK05", "Temp2 (x 100 ms)", false},
    {"DossierK06", "Temp3 (x 1 s)", false},
    {"DossierK07", "Temp4 (x 1 min)", false},
    {"DossierK08", "Signal 0 High (x 1 ms)", false},
    {"DossierK09", "Signal 0 Low (x 1 ms)", false},
    {"DossierK0A", "Signal 1 High (x 8 ms)", false},
    {"DossierK0B", "Signal 1 Low (x 8 ms)", false},
    {"DossierK0C", "Temps avant coupure (x 1 min)", false},
    {"DossierK0D", "Seuil1 (x 0,1 V)", false},
    {"DossierK0E", "Seuil2 (x 0,1 V)", false},
    {"DossierK0F", "Seuil3 (x 0,1 V)", false},
    {"DossierK10", "Détection de problème commande", true},
    {"DossierK11", "Libre", false},
};

// Rows of the sheet that an equation's shape uses (the last row holding a symbol, plus one);
// one for a type without shape.
int RowsOf(const TEquation& e)
{
    // A type without a shape still takes one row, for its "no drawing" line.
    if (!e.HasShape())
        return 1;
    // Starts at one so a shape with every cell empty still takes a row; with symbols only in rows
    // 0 and 2 the result is 3.
    int rows = 1;
    for (int r = 0; r < ShapeRows; ++r)
        for (int c = 0; c < ShapeColumns; ++c)
            if (EquationShapes[e.GetType()].Symbol[r][c] != Empty)
                rows = r + 1;
    return rows;
}

// Height of an equation on a program page: its heading and its drawing, or its heading and
// a line saying it has none.
qreal EquationHeight(const TEquation& e)
{
    // Uses the same row count that FillProgramPage passes to the ladder; 6 mm is the room for the
    // "no drawing" line.
    const qreal drawing = e.HasShape() ? RowsOf(e) * CellHeight * LadderMmPerPixel : 6.0;
    // The constructor's pagination and FillProgramPage's layout both add this height, so they
    // agree on where each equation falls.
    return LadderBelowHeading + drawing + EquationGap;
}

// The outputs a mask holds, as the parameters dialog ticks them: from Pow8 (128) down, each
// taking its weight while the value reaches it, Pow1 what is left.
std::array<bool, 8> MaskOutputs(int value)
{
    // Example 133: 133 > 127 sets Pow8 and leaves 5, and weights 64 to 8 are skipped. 5 > 3 sets
    // Pow3 and leaves 1, 1 > 1 fails for Pow2, and on[0] takes Pow1. Any value of 255 or more sets
    // all eight, and zero or a negative value sets none.
    std::array<bool, 8> on{};
    for (int k = 8; k >= 2; --k) {
        const int weight = 1 << (k - 1);
        on[size_t(k - 1)] = value > weight - 1;
        if (on[size_t(k - 1)])
            value -= weight;
    }
    on[0] = value > 0;
    return on;
}

// The box is of zero size, only placing the text at its top-left corner; callers that need a width
// or a right limit set it afterwards.
TReportText LineText(const QString& key, QPointF at, const QString& text, qreal points = 10, bool bold = false)
{
    TReportText t;
    t.Key = key;
    t.Box = QRectF(at, QSizeF(0, 0));
    t.Text = text;
    t.Points = points;
    t.Bold = bold;
    return t;
}

// Each line is converted from Cp1252 and the lines are joined with newlines; an empty list gives
// an empty string.
QString JoinLines(const std::vector<std::string>& lines)
{
    QStringList list;
    for (const std::string& line : lines)
        list << FromCp1252(line);
    return list.join(QLatin1Char('\n'));
}

} // namespace

// "NC" marks a side not wired. With only M wired, "X" gives "X (0V)"; with both wired the M name
// is printed; with neither, "NC".
std::string FormatEntree(const std::string& p, const std::string& m)
{
    const bool wiredM = m != "NC";
    const bool wiredP = p != "NC";
    if (wiredM && wiredP)
        return m + " (0V ou +bat)";
    if (wiredM)
        return m + " (0V)";
    if (wiredP)
        return p + " (+bat)";
    return "NC";
}

TPrintMic::TPrintMic(const TProgramme& programme, const TDico* dico, TClock clock)
    : programme_(programme)
    , dico_(dico)
    , clock_(std::move(clock))
{
    // Without a given clock, the printed time is the current one at each page's filling.
    if (!clock_)
        clock_ = [] { return QDateTime::currentDateTime(); };
    // The equations in order, as many on a page as fit whole; a page holds at least one.
    programPages_.emplace_back();
    qreal y = ProgramTop;
    for (int i = 0; i < programme_.GetNbEquation(); ++i) {
        const qreal height = EquationHeight(*programme_.GetEquation(i));
        // The non-empty test puts an equation taller than the 226 mm between ProgramTop and
        // ProgramBottom alone on its own page, so the loop never makes an empty page.
        if (!programPages_.back().empty() && y + height > ProgramBottom) {
            programPages_.emplace_back();
            y = ProgramTop;
        }
        programPages_.back().push_back(i);
        y += height;
    }
}

// Two-digit year, and the time to the second.
QString TPrintMic::FormatDate(const QDateTime& when) { return when.toString(QStringLiteral("dd/MM/yy, HH:mm:ss")); }

// Empty without a dictionary, with no French default to fall back on.
QString TPrintMic::Lookup(const char* key) const { return dico_ ? dico_->Text(key) : QString(); }

// A missing or empty dictionary text gives the French default.
QString TPrintMic::Text(const char* key, const char* french) const
{
    const QString text = dico_ ? dico_->Text(key) : QString();
    return text.isEmpty() ? QString::fromUtf8(french) : text;
}

// Only exactly eight digits, not all zeros, are printed; "1234567" or "00000000" print as
// "xxxxxxxx".
std::string TPrintMic::PrintedSerial(const std::string& noSerie)
{
    const bool digits =
        noSerie.size() == 8 && std::all_of(noSerie.begin(), noSerie.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits && noSerie != "00000000")
        return noSerie;
    return "xxxxxxxx";
}

TReportPage TPrintMic::FillPage(int n) const
{
    TReportPage page;
    page.Number = n;
    page.Count = PageCount();
    QString heading;
    // Fixed pages use the dictionary key "Page1", "Page2"… as their heading, with no French
    // default.
    if (n >= 1 && n <= FixedPages) {
        switch (n) {
        case 1: FillPage1(page); break;
        case 2: FillPage2(page); break;
        case 3: FillPage3(page); break;
        }
        heading = Lookup(QStringLiteral("Page%1").arg(n).toLatin1().constData());
    } else if (n > FixedPages && n <= FixedPages + ProgramPageCount()) {
        FillProgramPage(page, n - FixedPages - 1);
        heading = Text("PageProgramme", "Programme");
    } else if (n == FixedPages + ProgramPageCount() + 1) {
        FillParametersPage(page);
        heading = Text("PageParametres", "Paramètres");
    } else if (acceptance_ && n == PageCount()) {
        FillAcceptancePage(page);
        heading = OnVirtualBlock(*acceptance_) ? Text("PageRecetteVirtuelle", "Recette sur le bloc virtuel")
                                               : Text("PageRecette", "Recette");
    } else {
        // A number out of range gives a page with only its number and count, without the title box
        // and footer.
        return page;
    }
    FillCommon(page, heading);
    return page;
}

void TPrintMic::FillCommon(TReportPage& page, const QString& heading) const
{
    TReportText title = LineText(QStringLiteral("Rapport"), Title.topLeft(), Lookup("Rapport"), 16, true);
    // Setting the whole rectangle gives the title a width, so a long title stops before the serial
    // number at 125.7 mm.
    title.Box = Title; // cut at its box, clear of the serial number
    page.Texts.push_back(title);
    page.Texts.push_back(LineText(QStringLiteral("NoSerie"), Serial,
                                  Text("RapportNoSerie", "N° : ") + FromCp1252(PrintedSerial(programme_.NoSerie)), 16,
                                  true));
    // Page 1's heading sits higher, and its key "Page1" is the one the summary's LevelWith names.
    page.Texts.push_back(LineText(QStringLiteral("Page%1").arg(page.Number), page.Number == 1 ? HeadingPage1 : Heading,
                                  heading, 12, true));
    page.Texts.push_back(LineText(QStringLiteral("Maker"), Maker, QString::fromUtf8(pictos::MakerName), 16, true));
    page.Texts.push_back(
        LineText(QStringLiteral("RapportLabel1"), Date, Lookup("RapportLabel1") + FormatDate(clock_())));
    TReportText number = LineText(QStringLiteral("RapportLabel2"), PageNumber,
                                  Lookup("RapportLabel2") + QStringLiteral("%1/%2").arg(page.Number).arg(page.Count));
    number.RightLimit = PageNumberRight; // "12/12" stays inside the footer
    page.Texts.push_back(number);
}

void TPrintMic::FillPage1(TReportPage& page) const
{
    // Same order as Descriptions, so description d gets its heading, position and box from
    // Descriptions[d].
    const std::vector<std::string>* lists[4] = {&programme_.Fonctionnement, &programme_.ChargesOuvertes,
                                                &programme_.Delestage, &programme_.CoupureAuto};
    for (int d = 0; d < 4; ++d) {
        TReportText text;
        text.Key = QStringLiteral("Texte%1").arg(d + 1);
        text.Box = Descriptions[d].box;
        text.Text = JoinLines(*lists[d]);
        // Lines beyond the box are cut so they cannot run into the next description's heading.
        text.Fit = TReportText::TFit::Cut;
        page.Texts.push_back(text);
        page.Texts.push_back(LineText(QString::fromLatin1(Descriptions[d].heading), Descriptions[d].headingAt,
                                      Lookup(Descriptions[d].heading), 12, true));
    }
    // The summary grows downward, but never over the first heading; its first line stands
    // level with the page's heading, its label.
    TReportText summary;
    summary.Key = QStringLiteral("Resume");
    summary.Box = Summary;
    summary.Text = FromCp1252(programme_.Resume);
    summary.Fit = TReportText::TFit::Grow;
    // The summary starts at 21.4 mm with 13.5 mm of height and may grow down to 46.6 mm, the first
    // description heading's top.
    summary.GrowLimit = Descriptions[0].headingAt.y();
    summary.LevelWith = QStringLiteral("Page1");
    page.Texts.push_back(summary);
}

void TPrintMic::FillPage2(TReportPage& page) const
{
    // Any key count other than 8 uses the 6-key picture and positions.
    const bool eight = programme_.NbTouches == 8;
    page.Picture = eight ? TReportPicture::Panel8 : TReportPicture::Panel6;
    for (const PanelText& p : PanelTexts) {
        const QPointF at = eight ? p.at8 : p.at6;
        if (at.x() < 0)
            continue; // keys 7 and 8, their LEDs and the indicator LEDs: 8-key panel only
        const size_t i = size_t(p.facade);
        page.Texts.push_back(LineText(QString::fromLatin1(FacadeKeys[i]), at, FromCp1252(programme_.Facade[i])));
    }
}

void TPrintMic::FillPage3(TReportPage& page) const
{
    page.Picture = TReportPicture::Connectors;
    page.Texts.push_back(LineText(QStringLiteral("J2"), HeadingJ2, Text("Page3J2", "J2 MIC 13 VOIES BLANC"), 10, true));
    page.Texts.push_back(LineText(QStringLiteral("J3"), HeadingJ3, Text("Page3J3", "J3 MIC 13 VOIES NOIR"), 10, true));
    for (const PinText& pin : PinTexts) {
        if (pin.output > 0) {
            // MicPOW maps output number 1 to 12 onto its index in Mic and MicKeys.
            const size_t i = size_t(MicPOW(pin.output));
            page.Texts.push_back(
                LineText(QString::fromLatin1(MicKeys[i]), pin.at, FromCp1252(programme_.Mic[i]), pin.points));
        } else {
            // An input has two Mic entries, its + side (P) and its 0 V side (M), combined by
            // FormatEntree's rules.
            const std::string& p = programme_.Mic[size_t(MicENTP(pin.input))];
            const std::string& m = programme_.Mic[size_t(MicENTM(pin.input))];
            // "ou" is the one word of the printed form that a language changes.
            const QString printed = p != "NC" && m != "NC"
                ? Text("EntreeDeuxCotes", "%1 (0V ou +bat)").arg(FromCp1252(m))
                : FromCp1252(FormatEntree(p, m));
            page.Texts.push_back(LineText(QStringLiteral("ENT%1").arg(pin.input), pin.at, printed, pin.points));
        }
    }
}

void TPrintMic::FillProgramPage(TReportPage& page, int index) const
{
    // With no equations the constructor has left one empty program page, which shows this line
    // instead.
    if (programme_.GetNbEquation() == 0) {
        page.Texts.push_back(LineText(QStringLiteral("ProgrammeVide"), {EquationHeadingLeft, ProgramTop},
                                      Text("ProgrammeVide", "Le programme n'a aucune équation.")));
        return;
    }
    qreal y = ProgramTop;
    for (const int i : programPages_[size_t(index)]) {
        const TEquation& e = *programme_.GetEquation(i);
        TReportText heading =
            LineText(QStringLiteral("Equation%1").arg(i + 1), {EquationHeadingLeft, y},
                     Text("ProgrammeEquation", "Équation %1 : %2 (type %3)")
                         .arg(QString::number(i + 1), FromCp1252(e.GetNom()), QString::number(e.GetType())),
                     10, true);
        // The width stops long equation names at the ladder's right limit.
        heading.Box.setWidth(LadderRightLimit - EquationHeadingLeft);
        page.Texts.push_back(heading);
        if (e.HasShape()) {
            // The drawing's top sits 3 mm below the heading's top and its row count comes from
            // RowsOf.
            page.Ladders.push_back(TReportLadder{e, {LadderLeft, y + LadderBelowHeading}, RowsOf(e)});
        } else {
            // Placed 1.5 mm lower than a drawing would be, inside the 6 mm that EquationHeight
            // counts for it.
            page.Texts.push_back(
                LineText(QStringLiteral("SansForme%1").arg(i + 1), {LadderLeft, y + LadderBelowHeading + 1.5},
                         Text("ProgrammeSansForme", "Type inconnu : cette équation n'a pas de dessin.")));
        }
        // Must stay the same height the constructor used, or equations would overrun the page it
        // planned.
        y += EquationHeight(e);
    }
}

void TPrintMic::FillParametersPage(TReportPage& page) const
{
    qreal y = ParametersTop;
    page.Texts.push_back(LineText(QStringLiteral("ColonneParametre"), {ParameterKeyLeft, y},
                                  Text("DossierParametre", "Paramètre"), 10, true));
    page.Texts.push_back(LineText(QStringLiteral("ColonneDesignation"), {ParameterNameLeft, y},
                                  Text("DossierDesignation", "Désignation"), 10, true));
    page.Texts.push_back(
        LineText(QStringLiteral("ColonneValeur"), {ParameterValueLeft, y}, Text("DossierValeur", "Valeur"), 10, true));
    // The rule under the column headings; the first parameter row then starts 9.5 mm below them.
    page.Rules.push_back(QLineF(ParameterKeyLeft, y + 6.0, ParameterRight, y + 6.0));
    y += ParametersRow + 1.0;
    for (int k = 0; k < NbParametres; ++k) {
        const ParameterText& what = ParameterTexts[k];
        const QString key = QString::fromLatin1(ParametreKeys[size_t(k)]);
        // Values are held as hexadecimal text; mask rows list the outputs from Pow1 upward, so 133
        // prints "Pow1 Pow3 Pow8".
        const int value = HexToInt(programme_.Parametres[size_t(k)]);
        QString shown;
        if (what.mask) {
            QStringList outputs;
            const std::array<bool, 8> on = MaskOutputs(value);
            for (int n = 1; n <= 8; ++n)
                if (on[size_t(n - 1)])
                    outputs << QStringLiteral("Pow%1").arg(n);
            shown = outputs.isEmpty() ? Text("DossierAucuneSortie", "aucune sortie") : outputs.join(QLatin1Char(' '));
        } else {
            shown = QString::number(value);
        }
        page.Texts.push_back(LineText(key, {ParameterKeyLeft, y}, key, 10, true));
        TReportText name = LineText(key + QStringLiteral("Nom"), {ParameterNameLeft, y}, Text(what.key, what.french));
        // The name column ends 2 mm before the value column: 104 − 38 − 2 = 64 mm.
        name.Box.setWidth(ParameterValueLeft - ParameterNameLeft - 2);
        page.Texts.push_back(name);
        TReportText valueText = LineText(key + QStringLiteral("Valeur"), {ParameterValueLeft, y}, shown);
        valueText.Box.setWidth(ParameterRight - ParameterValueLeft);
        page.Texts.push_back(valueText);
        y += ParametersRow;
    }
}

void TPrintMic::FillAcceptancePage(TReportPage& page) const
{
    const TAcceptanceReport& r = *acceptance_;
    qreal y = AcceptanceTop;
    // Each header line prints its bold label at 16 mm and its value at 50 mm, then moves down 8.5
    // mm.
    const auto line = [&](const char* key, const char* label, const QString& value) {
        page.Texts.push_back(LineText(QString::fromLatin1(key), {ParameterKeyLeft, y}, Text(key, label), 10, true));
        page.Texts.push_back(
            LineText(QString::fromLatin1(key) + QStringLiteral("Valeur"), {AcceptanceValueLeft, y}, value));
        y += ParametersRow;
    };
    // A missing serial, date or operator still prints a line, with "?" or a note.
    line("RecetteBloc", "Bloc n° :", FromCp1252(r.Serial.empty() ? std::string("?") : r.Serial));
    line("RecetteDate", "Date :", r.Date.isValid() ? FormatDate(r.Date) : QStringLiteral("?"));
    line("RecetteOperateur",
         "Faite par :", r.Operator.isEmpty() ? Text("RecetteOperateurInconnu", "(nom non noté)") : r.Operator);
    line("RecetteProgramme", "Programme :", r.Program);
    QString verdict = OutcomeText(r.Outcome);
    // The trouble's detail is added only for a Trouble outcome that has one.
    if (r.Outcome == TStepOutcome::Trouble && !r.Trouble.isEmpty())
        verdict += QStringLiteral(" : ") + r.Trouble;
    line("RecetteVerdict", "Résultat :", verdict);
    y += 3.0;
    struct TColumn {
        const char* key;
        const char* french;
        qreal left, width;
    };
    // Left edges and widths in millimetres; each column's texts are given its width so they stop
    // before the next column.
    static const TColumn columns[] = {
        {"RecetteColLigne", "Ligne", 16.0, 11.0},
        {"RecetteColEtape", "Étape", 28.0, 84.0},
        {"RecetteColResultat", "Résultat", 113.0, 22.0},
        {"RecetteColAttendu", "Attendu", 136.0, 31.0},
        {"RecetteColVu", "Vu", 168.0, 15.0},
        {"RecetteColTemps", "Temps", 184.0, 14.0},
    };
    for (const TColumn& c : columns) {
        TReportText t = LineText(QString::fromLatin1(c.key), {c.left, y}, Text(c.key, c.french), 9, true);
        t.Box.setWidth(c.width);
        page.Texts.push_back(t);
    }
    page.Rules.push_back(QLineF(ParameterKeyLeft, y + 5.5, ParameterRight, y + 5.5));
    y += AcceptanceRow + 1.5;
    // With the five header lines the table's first row is at 95.2 mm, so (266 − 95.2) / 6.2 gives
    // 27 rows that fit.
    const size_t fit = static_cast<size_t>((ProgramBottom - y) / AcceptanceRow);
    // When more results exist than fit, one row is given up for the closing "and N more" line: 40
    // results show 26 rows and "14".
    const size_t shown = r.Results.size() <= fit ? r.Results.size() : fit - 1;
    // Steps and results are paired by index, and rows stop at the shorter of the two.
    for (size_t i = 0; i < shown && i < r.Steps.size(); ++i) {
        const TStepResult& s = r.Results[i];
        const QString row = QStringLiteral("Etape%1").arg(i + 1);
        const QString values[] = {QString::number(r.Steps[i].Line),
                                  r.Steps[i].Text,
                                  OutcomeText(s.Outcome),
                                  WithDecimalMark(s.Expected),
                                  s.Detail.isEmpty() ? WithDecimalMark(s.Seen) : s.Detail,
                                  s.EndMs >= 0 ? SecondsText(s.EndMs) : QString()};
        for (size_t c = 0; c < std::size(columns); ++c) {
            TReportText t = LineText(row + QLatin1Char('.') + QString::number(c), {columns[c].left, y}, values[c], 9,
                                     c == 2 && s.Outcome != TStepOutcome::Passed && s.Outcome != TStepOutcome::NotRun);
            t.Box.setWidth(columns[c].width);
            page.Texts.push_back(t);
        }
        y += AcceptanceRow;
    }
    // Counts the results not shown, including any that had no matching step.
    if (shown < r.Results.size())
        page.Texts.push_back(LineText(
            QStringLiteral("RecetteSuite"), {ParameterKeyLeft, y},
            Text("RecetteSuite", "... et %1 étape(s) de plus, dans le résultat gardé.").arg(r.Results.size() - shown),
            9));
}

} // namespace ziv
