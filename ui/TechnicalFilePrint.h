#pragma once
// The technical file from the windows (the developer frame's and the flasher's print
// buttons): on the default printer, one print job per page, page 1 first; as a PDF file (the
// user is told where it was saved); or in a print preview. With no printer, or when the print
// system refuses a page, the user is told so and offered the same pages as a PDF file.
#include "report/PrintMic.h"

#include <QString>
#include <functional>
#include <memory>

class QPainter;
class QWidget;

namespace ziv {

class IPrompt;
class TDico;
class TProgramme;

enum class TPrintChoice { Printer, Pdf, Preview, Cancel };

// The print system, behind an interface so that tests use a fake printer.
class ITechnicalFilePrinter {
public:
    virtual ~ITechnicalFilePrinter() = default;
    // Asks where the technical file goes.
    virtual TPrintChoice AskOutput(QWidget* owner) = 0;
    // Name of the printer the jobs go to; empty when there is none.
    virtual QString DefaultPrinter() = 0;
    // Sends one page to that printer as a job of its own, one copy, without dialog; paint
    // draws the page on a painter whose origin is the A4 sheet's top-left corner. False,
    // with the reason in error, when the print system refuses the job.
    virtual bool PrintJob(const QString& jobName, const std::function<void(QPainter&)>& paint, QString* error) = 0;
    // Shows the pages in a print preview; paint draws page n (1 to pageCount).
    virtual void Preview(QWidget* owner, const QString& title, int pageCount,
                         const std::function<void(QPainter&, int n)>& paint) = 0;
};

// Qt's print support: the system's default printer, the print preview window, the choice
// asked in a message box.
std::unique_ptr<ITechnicalFilePrinter> CreateSystemPrinter();

// Asks the output and prints the technical file of the program there. programPath is the
// program's file ("" for a program never saved): the PDF is offered beside it.
void PrintTechnicalFile(QWidget* owner, const TProgramme& programme, const TDico* dico, IPrompt& prompt,
                        const QString& programPath, ITechnicalFilePrinter& printer, TPrintMic::TClock clock = {});
// The same on the system's printer.
void PrintTechnicalFile(QWidget* owner, const TProgramme& programme, const TDico* dico, IPrompt& prompt,
                        const QString& programPath);

// The PDF file offered: "<serial>-dossier-technique.pdf" in the program's folder (the user's
// documents folder for a program never saved); characters a file name cannot hold become "_".
QString DefaultPdfPath(const TProgramme& programme, const QString& programPath);

} // namespace ziv
