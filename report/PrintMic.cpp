#include "report/PrintMic.h"

#include "drafting/Drafting.h"
#include "model/Dictionary.h"
#include "model/IniFile.h"
#include "model/Programme.h"
#include "model/Text.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

namespace ziv {

namespace {

// Common parts of the three pages, in millimetres from the sheet's top-left corner.
const QRectF Frame(10.0, 10.0, 190.0, 277.0); // along the 10 mm margins
const QRectF TitleBox(10.3, 10.3, 189.7, 25.7);
const QRectF FooterBox(10.1, 269.9, 190.0, 17.2);
const QRectF Title(12.7, 12.7, 109.3, 8.7);
const QPointF Serial(125.7, 12.7);
const QPointF Heading(12.4, 24.6);
const QPointF HeadingPage1(12.7, 23.3);
const QPointF Maker(14.6, 272.0);
const QPointF Date(103.7, 279.4);
const QPointF PageNumber(182.0, 279.4);

// Pen widths: the title box's 2 pixels and the thin lines, as on a 96 dpi screen.
constexpr qreal TitlePenMm = 2 * 25.4 / 96;
constexpr qreal ThinPenMm = 25.4 / 96;

// Page 1.
const QRectF Summary(40.0, 21.4, 152.9, 13.5);
struct Description {
    const char* heading;
    QPointF headingAt;
    QRectF box;
};
const Description Descriptions[4] = {
    {"Page1Titre1", {14.8, 46.6}, {21.2, 55.0, 171.7, 46.8}},
    {"Page1Titre2", {14.8, 105.8}, {21.2, 114.3, 171.7, 38.4}},
    {"Page1Titre3", {14.8, 158.8}, {21.2, 167.2, 171.7, 38.4}},
    {"Page1Titre4", {14.8, 213.8}, {21.2, 222.2, 171.7, 38.4}},
};

// Page 2: the front panel picture and the names around it, on the 8-key and on the 6-key panel.
const QPointF PanelAt(10.6, 40.2);
struct PanelText {
    int facade; // index into TProgramme::Facade
    QPointF at8;
    QPointF at6; // negative: not printed on the 6-key panel
};
const QPointF NotOnSix(-1, -1);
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

// Page 3: the two connectors, the bar between them, their headings and the pin texts.
const QPointF ConnectorJ2At(14.8, 27.5);
const QPointF ConnectorJ3At(14.8, 146.1);
const QRectF Bar(10.1, 152.4, 190.0, 1.1);
const QPointF HeadingJ2(150.3, 38.1);
const QPointF HeadingJ3(150.3, 156.6);
const char* const HeadingJ2Text = "J2 MIC 13 VOIES BLANC";
const char* const HeadingJ3Text = "J3MIC 13 VOIES NOIR"; // as the connector dialog names it
struct PinText {
    int output; // POW1..POW12, 0 for an input
    int input; // ENT1..ENT4, 0 for an output
    QPointF at;
    qreal points;
};
const PinText PinTexts[] = {
    {1, 0, {55.0, 40.5}, 10},   {2, 0, {74.1, 52.4}, 10},  {3, 0, {95.2, 64.3}, 10},  {4, 0, {116.4, 76.2}, 10},
    {0, 4, {15.3, 119.9}, 8},   {0, 1, {15.3, 127.8}, 8},  {0, 3, {15.3, 135.7}, 8},  {0, 2, {54.2, 143.7}, 8},
    {5, 0, {54.8, 158.2}, 10},  {6, 0, {74.3, 170.1}, 10}, {7, 0, {94.2, 182.0}, 10}, {8, 0, {115.4, 193.9}, 10},
    {12, 0, {154.0, 225.7}, 8}, {9, 0, {16.1, 237.6}, 8},  {10, 0, {16.1, 245.5}, 8}, {11, 0, {16.4, 253.5}, 8},
};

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

QString JoinLines(const std::vector<std::string>& lines)
{
    QStringList list;
    for (const std::string& line : lines)
        list << FromCp1252(line);
    return list.join(QLatin1Char('\n'));
}

// Arial where the machine has it, otherwise the sans-serif face that stands in for it.
QFont ReportFont(qreal points, bool bold)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    // A letter spacing, even of a 64th of a device pixel, keeps the text shaper from joining
    // "fl" or "fi" into one ligature glyph: the PDF's text then reads and searches as typed.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.0 / 64);
    return font;
}

struct DeviceScale {
    qreal kx, ky; // device units per millimetre
    QPointF Point(QPointF mm) const { return {mm.x() * kx, mm.y() * ky}; }
    QRectF Rect(const QRectF& mm) const { return {mm.x() * kx, mm.y() * ky, mm.width() * kx, mm.height() * ky}; }
};

// Wrapped text from the box's top; a line that would end below bottom (device units) and
// every line after it are left out.
void PaintWrapped(QPainter& painter, const QFont& font, const QString& text, const QRectF& box, qreal bottom)
{
    const qreal tolerance = box.height() * 1e-4;
    qreal y = box.top();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font, painter.device());
        layout.setTextOption(option);
        layout.beginLayout();
        qreal lineY = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(box.width());
            line.setPosition(QPointF(0, lineY));
            lineY += line.height();
        }
        layout.endLayout();
        if (layout.lineCount() == 0) { // an empty line of the description
            const qreal height = QFontMetricsF(font, painter.device()).height();
            if (y + height > bottom + tolerance)
                return;
            y += height;
            continue;
        }
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            if (y + line.height() > bottom + tolerance)
                return;
            line.draw(&painter, QPointF(box.left(), y - line.y()));
            y += line.height();
        }
    }
}

void PaintText(QPainter& painter, const DeviceScale& scale, const TReportText& t)
{
    if (t.Text.isEmpty())
        return;
    const QFont font = ReportFont(t.Points, t.Bold);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QRectF box = scale.Rect(t.Box);
    switch (t.Fit) {
    case TReportText::TFit::Line: {
        QFontMetricsF metrics(font, painter.device());
        const bool clipped = t.Box.width() > 0;
        // A face wider than Arial could push a text out of its box: it is made smaller
        // (down to two thirds of its size) rather than cut.
        const qreal width = metrics.horizontalAdvance(t.Text);
        if (clipped && width > box.width()) {
            QFont smaller = font;
            smaller.setPointSizeF(t.Points * qMax(2.0 / 3, box.width() / width));
            painter.setFont(smaller);
            metrics = QFontMetricsF(smaller, painter.device());
        }
        if (clipped) {
            painter.save();
            painter.setClipRect(QRectF(box.left(), box.top(), box.width(), qMax(box.height(), metrics.height())));
        }
        painter.drawText(QPointF(box.left(), box.top() + metrics.ascent()), t.Text);
        if (clipped)
            painter.restore();
        break;
    }
    case TReportText::TFit::Cut: PaintWrapped(painter, font, t.Text, box, box.bottom()); break;
    case TReportText::TFit::Grow:
        PaintWrapped(painter, font, t.Text, box, qMax(box.bottom(), t.GrowLimit * scale.ky));
        break;
    }
}

// A picture drawn as vectors, its unit one millimetre, its origin at the given point.
void PaintPicture(QPainter& painter, const DeviceScale& scale, QPointF at, const std::function<void(QPainter&)>& draw)
{
    painter.save();
    painter.translate(scale.Point(at));
    painter.scale(scale.kx, scale.ky);
    painter.setPen(pictos::InkPen());
    painter.setBrush(Qt::NoBrush);
    draw(painter);
    painter.restore();
}

} // namespace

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

const TReportText* TReportPage::Find(const QString& key) const
{
    for (const TReportText& t : Texts)
        if (t.Key == key)
            return &t;
    return nullptr;
}

TPrintMic::TPrintMic(const TProgramme& programme, const TDico* dico, TClock clock)
    : programme_(programme)
    , dico_(dico)
    , clock_(std::move(clock))
{
    if (!clock_)
        clock_ = [] { return QDateTime::currentDateTime(); };
}

QString TPrintMic::FormatDate(const QDateTime& when) { return when.toString(QStringLiteral("dd/MM/yy, HH:mm:ss")); }

QString TPrintMic::Lookup(const char* key) const { return dico_ ? dico_->Text(key) : QString(); }

TReportPage TPrintMic::FillPage(int n) const
{
    TReportPage page;
    page.Number = n;
    switch (n) {
    case 1: FillPage1(page); break;
    case 2: FillPage2(page); break;
    case 3: FillPage3(page); break;
    default: return page;
    }
    FillCommon(page);
    return page;
}

void TPrintMic::FillCommon(TReportPage& page) const
{
    const QString pageKey = QStringLiteral("Page%1").arg(page.Number);
    TReportText title = LineText(QStringLiteral("Rapport"), Title.topLeft(), Lookup("Rapport"), 16, true);
    title.Box = Title; // cut at its box, clear of the serial number
    page.Texts.push_back(title);
    page.Texts.push_back(LineText(QStringLiteral("NoSerie"), Serial,
                                  QString::fromUtf8("N° : ") + FromCp1252(programme_.NoSerie), 16, true));
    page.Texts.push_back(
        LineText(pageKey, page.Number == 1 ? HeadingPage1 : Heading, Lookup(pageKey.toLatin1().constData()), 12, true));
    page.Texts.push_back(LineText(QStringLiteral("Maker"), Maker, QString::fromUtf8(pictos::MakerName), 16, true));
    page.Texts.push_back(
        LineText(QStringLiteral("RapportLabel1"), Date, Lookup("RapportLabel1") + FormatDate(clock_())));
    page.Texts.push_back(LineText(QStringLiteral("RapportLabel2"), PageNumber,
                                  Lookup("RapportLabel2") + QStringLiteral("%1/%2").arg(page.Number).arg(NbPages)));
}

void TPrintMic::FillPage1(TReportPage& page) const
{
    const std::vector<std::string>* lists[4] = {&programme_.Fonctionnement, &programme_.ChargesOuvertes,
                                                &programme_.Delestage, &programme_.CoupureAuto};
    for (int d = 0; d < 4; ++d) {
        TReportText text;
        text.Key = QStringLiteral("Texte%1").arg(d + 1);
        text.Box = Descriptions[d].box;
        text.Text = JoinLines(*lists[d]);
        text.Fit = TReportText::TFit::Cut;
        page.Texts.push_back(text);
        page.Texts.push_back(LineText(QString::fromLatin1(Descriptions[d].heading), Descriptions[d].headingAt,
                                      Lookup(Descriptions[d].heading), 12, true));
    }
    // The summary grows downward, but never over the first heading.
    TReportText summary;
    summary.Key = QStringLiteral("Resume");
    summary.Box = Summary;
    summary.Text = FromCp1252(programme_.Resume);
    summary.Fit = TReportText::TFit::Grow;
    summary.GrowLimit = Descriptions[0].headingAt.y();
    page.Texts.push_back(summary);
}

void TPrintMic::FillPage2(TReportPage& page) const
{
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
    page.Texts.push_back(LineText(QStringLiteral("J2"), HeadingJ2, QString::fromLatin1(HeadingJ2Text), 10, true));
    page.Texts.push_back(LineText(QStringLiteral("J3"), HeadingJ3, QString::fromLatin1(HeadingJ3Text), 10, true));
    for (const PinText& pin : PinTexts) {
        if (pin.output > 0) {
            const size_t i = size_t(MicPOW(pin.output));
            page.Texts.push_back(
                LineText(QString::fromLatin1(MicKeys[i]), pin.at, FromCp1252(programme_.Mic[i]), pin.points));
        } else {
            const std::string& p = programme_.Mic[size_t(MicENTP(pin.input))];
            const std::string& m = programme_.Mic[size_t(MicENTM(pin.input))];
            page.Texts.push_back(
                LineText(QStringLiteral("ENT%1").arg(pin.input), pin.at, FromCp1252(FormatEntree(p, m)), pin.points));
        }
    }
}

void TPrintMic::PaintPage(QPainter& painter, const TReportPage& page)
{
    const QPaintDevice* device = painter.device();
    const DeviceScale scale{device->logicalDpiX() / 25.4, device->logicalDpiY() / 25.4};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    // Pictures first: the names stand over them, without a background.
    switch (page.Picture) {
    case TReportPicture::Panel6:
    case TReportPicture::Panel8: {
        const int keys = page.Picture == TReportPicture::Panel8 ? 8 : 6;
        PaintPicture(painter, scale, PanelAt, [keys](QPainter& p) { pictos::PaintPrintPanel(p, keys); });
        break;
    }
    case TReportPicture::Connectors:
        PaintPicture(painter, scale, ConnectorJ2At, [](QPainter& p) { pictos::PaintConnector(p, false); });
        PaintPicture(painter, scale, ConnectorJ3At, [](QPainter& p) { pictos::PaintConnector(p, true); });
        painter.fillRect(scale.Rect(Bar), Qt::black);
        break;
    case TReportPicture::None: break;
    }

    painter.setBrush(Qt::NoBrush);
    QPen thin(Qt::black, ThinPenMm * scale.kx);
    thin.setJoinStyle(Qt::MiterJoin);
    painter.setPen(thin);
    painter.drawRect(scale.Rect(Frame));
    painter.drawRect(scale.Rect(FooterBox));
    QPen thick(Qt::black, TitlePenMm * scale.kx);
    thick.setJoinStyle(Qt::MiterJoin);
    painter.setPen(thick);
    painter.drawRect(scale.Rect(TitleBox));

    for (const TReportText& t : page.Texts)
        PaintText(painter, scale, t);
    painter.restore();
}

QString TechnicalFileTitle(const TProgramme& programme)
{
    return DicoText("DossierTechniqueDe", "Dossier technique %1", FromCp1252(programme.NoSerie));
}

void PrepareSheet(QPdfWriter& writer, const QString& title)
{
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                     QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0)));
    writer.setTitle(title);
    writer.setCreator(QString::fromUtf8("Paramétrage des ZIV8O5"));
}

QByteArray TechnicalFilePdf(const TProgramme& programme, const TDico* dico, TPrintMic::TClock clock)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        PrepareSheet(writer, TechnicalFileTitle(programme));
        QPainter painter;
        if (!painter.begin(&writer))
            return {};
        const TPrintMic report(programme, dico, std::move(clock));
        for (int n = 1; n <= TPrintMic::NbPages; ++n) {
            if (n > 1 && !writer.newPage())
                return {};
            report.PrintPage(painter, n);
        }
        if (!painter.end())
            return {};
    }
    return buffer.data();
}

bool WriteTechnicalFilePdf(const QString& path, const TProgramme& programme, const TDico* dico, QString* error,
                           TPrintMic::TClock clock)
{
    const QByteArray pdf = TechnicalFilePdf(programme, dico, std::move(clock));
    if (pdf.isEmpty()) {
        if (error)
            *error =
                DicoText("PdfNonDessine", "Le dossier technique n'a pas pu être dessiné : %1 n'est pas écrit.", path);
        return false;
    }
    return WriteFileAtomically(path, pdf, error);
}

} // namespace ziv
