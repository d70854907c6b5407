#pragma once
// The technical file of a program: three A4 portrait pages (descriptions, front panel,
// connectors) with a common title box and footer. The pages are laid out in millimetres from
// the sheet's top-left corner and painted on any paged device: a printer, a PDF writer, a
// preview. No widget is used here, so the command line writes the file without a display.
#include <QDateTime>
#include <QRectF>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QPainter;
class QPdfWriter;

namespace ziv {

class TDico;
class TProgramme;

// The printed form of a logic input from its P text (wired to +bat) and its M text (wired
// to 0V), each compared with "NC" exactly: "M (0V ou +bat)" when both are wired, "M (0V)",
// "P (+bat)", and "NC" alone when neither is.
std::string FormatEntree(const std::string& p, const std::string& m);

// One text of a page. Box in millimetres from the sheet's top-left corner; texts are
// left-aligned, their top at the box's top.
struct TReportText {
    enum class TFit {
        Line, // one line from the box's top-left corner (the box's width, when given, clips it)
        Cut, // wrapped at the box's width; lines that do not fit in the box are left out
        Grow, // wrapped, the box growing downward as far as GrowLimit
    };
    QString Key; // what the text is ("BP1", "date", "Page1Titre2"...), for tests and tracing
    QRectF Box;
    QString Text;
    qreal Points = 10;
    bool Bold = false;
    TFit Fit = TFit::Line;
    qreal GrowLimit = 0; // mm from the top of the sheet, for Grow
};

enum class TReportPicture { None, Panel6, Panel8, Connectors };

struct TReportPage {
    int Number = 0; // 1 to 3
    std::vector<TReportText> Texts;
    TReportPicture Picture = TReportPicture::None;

    const TReportText* Find(const QString& key) const;
};

class TPrintMic {
public:
    using TClock = std::function<QDateTime()>;
    static constexpr int NbPages = 3;

    // The program and the dictionary (null: every dictionary text is empty) must outlive
    // the report. The clock gives the time of printing (the system's local time by default).
    TPrintMic(const TProgramme& programme, const TDico* dico, TClock clock = {});

    // Fills page n (1 to 3) from the program and the dictionary, with the time of now: a
    // page is filled just before it is output, so each carries its own time.
    TReportPage FillPage(int n) const;

    // Paints a filled page. The painter's device is an A4 sheet whose origin is the sheet's
    // top-left corner (no margin; see PrepareSheet).
    static void PaintPage(QPainter& painter, const TReportPage& page);

    // Fills page n and paints it.
    void PrintPage(QPainter& painter, int n) const { PaintPage(painter, FillPage(n)); }

    // The date and time of printing as the footer shows them: "dd/mm/yy, hh:nn:ss".
    static QString FormatDate(const QDateTime& when);

private:
    void FillCommon(TReportPage& page) const;
    void FillPage1(TReportPage& page) const;
    void FillPage2(TReportPage& page) const;
    void FillPage3(TReportPage& page) const;
    QString Lookup(const char* key) const;

    const TProgramme& programme_;
    const TDico* dico_;
    TClock clock_;
};

// Sets a PDF writer to an A4 portrait sheet without margins, its painter's origin at the
// sheet's top-left corner, and names the document.
void PrepareSheet(QPdfWriter& writer, const QString& title);

// The three pages as one PDF document, pages 1, 2, 3, their texts as real text. Empty when
// the document could not be drawn.
QByteArray TechnicalFilePdf(const TProgramme& programme, const TDico* dico, TPrintMic::TClock clock = {});

// Writes that document to path, whole or not at all (a temporary file renamed over the
// target). On failure returns false and error holds "Impossible d'écrire dans <path>".
bool WriteTechnicalFilePdf(const QString& path, const TProgramme& programme, const TDico* dico,
                           QString* error = nullptr, TPrintMic::TClock clock = {});

// The title of the document: "Dossier technique <serial>".
QString TechnicalFileTitle(const TProgramme& programme);

} // namespace ziv
