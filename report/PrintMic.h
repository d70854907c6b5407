#pragma once
// The technical file of a program: A4 portrait pages with a common title box and footer:
// descriptions, front panel, connectors, then the program itself (every equation drawn as on
// the sheet, as many pages as it takes) and the parameters K00 to K11. TPrintMic fills each
// page, in millimetres from the sheet's top-left corner; report/ReportPage.h paints a filled
// page on any paged device: a printer, a PDF writer, a preview. No widget is used here, so
// the command line writes the file without a display.
#include "model/AcceptanceRun.h"
#include "model/Programme.h"
#include "report/ReportPage.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QPainter;
class QPdfWriter;

namespace ziv {

class TDico;

// The printed form of a logic input from its P text (wired to +bat) and its M text (wired
// to 0V), each compared with "NC" exactly: "M (0V ou +bat)" when both are wired, "M (0V)",
// "P (+bat)", and "NC" alone when neither is.
std::string FormatEntree(const std::string& p, const std::string& m);

class TPrintMic {
public:
    using TClock = std::function<QDateTime()>;
    // Pages 1 to 3: descriptions, front panel, connectors; then the program pages; the
    // parameters page last.
    static constexpr int FixedPages = 3;

    // The program and the dictionary (null: the texts of pages 1 to 3 that come from it are
    // empty, the others French) must outlive the report. The clock gives the time of
    // printing (the system's local time by default).
    TPrintMic(const TProgramme& programme, const TDico* dico, TClock clock = {});

    // Adds the page "Recette" at the end: the steps of the last acceptance test run at a block
    // with their results, the block, the date and who ran it. The report must outlive this.
    void SetAcceptance(const TAcceptanceReport* acceptance) { acceptance_ = acceptance; }

    // Pages of the document: 3, the program pages (at least one), the parameters page, and
    // the acceptance test's page when there is one.
    int PageCount() const { return FixedPages + int(programPages_.size()) + 1 + (acceptance_ ? 1 : 0); }
    // Pages that draw the program's equations (an empty program has one, which says so).
    int ProgramPageCount() const { return int(programPages_.size()); }

    // Fills page n (1 to PageCount()) from the program and the dictionary, with the time of
    // now: a page is filled just before it is output, so each carries its own time.
    TReportPage FillPage(int n) const;

    // Fills page n and paints it.
    void PrintPage(QPainter& painter, int n) const { PaintReportPage(painter, FillPage(n)); }

    // The date and time of printing as the footer shows them: "dd/mm/yy, hh:nn:ss".
    static QString FormatDate(const QDateTime& when);

    // The serial number as the title box prints it: the program's NoSerie when it is a
    // block's serial number (8 digits, not all zeros: the program was flashed into or read
    // from that block), else "xxxxxxxx", the serial number not read. A program saved by
    // the developer carries its file's name there, which names no block.
    static std::string PrintedSerial(const std::string& noSerie);

private:
    void FillCommon(TReportPage& page, const QString& heading) const;
    void FillPage1(TReportPage& page) const;
    void FillPage2(TReportPage& page) const;
    void FillPage3(TReportPage& page) const;
    void FillProgramPage(TReportPage& page, int index) const;
    void FillParametersPage(TReportPage& page) const;
    void FillAcceptancePage(TReportPage& page) const;
    // The text of a key of the report's own pages 1 to 3: empty when the dictionary lacks it.
    QString Lookup(const char* key) const;
    // The text of a key of the other texts: the French text when the dictionary lacks it.
    QString Text(const char* key, const char* french) const;

    const TProgramme& programme_;
    const TDico* dico_;
    TClock clock_;
    std::vector<std::vector<int>> programPages_; // equations of each program page
    const TAcceptanceReport* acceptance_ = nullptr;
};

// The whole document, its pages in order, as one file (report/TechnicalFile.cpp).

// The result of the last acceptance test run at a block, kept beside the program file, when
// it applies to this program (ResultAppliesTo); false when there is none that does.
bool AcceptanceForTechnicalFile(const TProgramme& programme, const QString& programPath, TAcceptanceReport* report);

// Pages of the technical file of the program.
int TechnicalFilePageCount(const TProgramme& programme, const TAcceptanceReport* acceptance = nullptr);

// Sets a PDF writer to an A4 portrait sheet without margins, its painter's origin at the
// sheet's top-left corner, and names the document.
void PrepareSheet(QPdfWriter& writer, const QString& title);

// The pages as one PDF document, in order, their texts as real text. Empty when the
// document could not be drawn.
QByteArray TechnicalFilePdf(const TProgramme& programme, const TDico* dico, TPrintMic::TClock clock = {},
                            const TAcceptanceReport* acceptance = nullptr);

// Writes that document to path, whole or not at all (a temporary file renamed over the
// target). On failure returns false and error holds "Impossible d'écrire dans <path>".
bool WriteTechnicalFilePdf(const QString& path, const TProgramme& programme, const TDico* dico,
                           QString* error = nullptr, TPrintMic::TClock clock = {},
                           const TAcceptanceReport* acceptance = nullptr);

// The title of the document: "Dossier technique <serial>".
QString TechnicalFileTitle(const TProgramme& programme);

} // namespace ziv
