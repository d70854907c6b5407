/*
 * Produces the technical file of a program on paper, as a PDF or in a preview. PrintTechnicalFile
 * builds the report, looks for an acceptance report to attach, asks the printer object for the
 * output, then cancels, hands over to SaveAsPdf, opens the preview, or prints one job per page.
 * ITechnicalFilePrinter keeps the choice box, the printer lookup and the jobs apart from the
 * report, so another printer object can be passed in; TSystemPrinter is the Qt one. Messages go
 * through IPrompt, but the choice box and the preview are Qt dialogs run directly by
 * TSystemPrinter.
 */
#include "ui/TechnicalFilePrint.h"

#include "model/Dictionary.h"
#include "model/Programme.h"
#include "model/Text.h"
#include "ui/Prompt.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStandardPaths>

namespace ziv {

namespace {

// One window title for every message box of the technical file.
QString Title() { return DicoText("TitreDossierTechnique", "Dossier technique"); }

// A4 portrait, the painter's origin at the sheet's top-left corner.
void SetA4Sheet(QPrinter& printer, const QString& docName)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    // A full page puts the painter's origin at the paper's corner rather than at the printer's
    // margins.
    printer.setFullPage(true);
    printer.setCopyCount(1);
    printer.setDocName(docName);
}

QPrinterInfo PrinterToUse()
{
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        // No default set: the only printer there is, or the first of them.
        const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
        if (!all.isEmpty())
            info = all.first();
    }
    return info;
}

class TSystemPrinter final : public ITechnicalFilePrinter {
public:
    TPrintChoice AskOutput(QWidget* owner) override
    {
        // NoButton so that only the four buttons added below appear.
        QMessageBox box(QMessageBox::Question, Title(),
                        DicoText("DossierTechniqueChoix",
                                 "Le dossier technique du programme : pages A4 (descriptions, façade, "
                                 "connecteurs, programme, paramètres)."),
                        QMessageBox::NoButton, owner);
        const QString printer = DefaultPrinter();
        box.setInformativeText(printer.isEmpty() ? DicoText("AucuneImprimante", "Aucune imprimante n'est installée.")
                                                 : DicoText("Imprimante", "Imprimante : %1", printer));
        QPushButton* print = box.addButton(DicoText("BoutonImprimer", "Imprimer"), QMessageBox::AcceptRole);
        QPushButton* pdf = box.addButton(DicoText("BoutonPdf", "Enregistrer en PDF..."), QMessageBox::ActionRole);
        QPushButton* preview = box.addButton(DicoText("BoutonApercu", "Aperçu..."), QMessageBox::ActionRole);
        box.addButton(DicoText("BoutonAnnuler", "Annuler"), QMessageBox::RejectRole);
        // With no printer, printing would fail, so saving as PDF is the default.
        box.setDefaultButton(printer.isEmpty() ? pdf : print);
        box.exec();
        if (box.clickedButton() == print)
            return TPrintChoice::Printer;
        if (box.clickedButton() == pdf)
            return TPrintChoice::Pdf;
        if (box.clickedButton() == preview)
            return TPrintChoice::Preview;
        // Any other outcome, including Annuler or closing the box, is taken as Cancel.
        return TPrintChoice::Cancel;
    }

    QString DefaultPrinter() override { return PrinterToUse().printerName(); }

    bool PrintJob(const QString& jobName, const std::function<void(QPainter&)>& paint, QString* error) override
    {
        // The printer is looked up again for each job, in the same way as DefaultPrinter.
        const QPrinterInfo info = PrinterToUse();
        if (info.isNull()) {
            *error = DicoText("ImpressionSansImprimante", "aucune imprimante");
            return false;
        }
        QPrinter printer(info, QPrinter::HighResolution);
        SetA4Sheet(printer, jobName);
        QPainter painter;
        if (!painter.begin(&printer)) {
            *error = DicoText("ImpressionNonCommencee", "le travail d'impression n'a pas pu commencer");
            return false;
        }
        paint(painter);
        // A failed end and a printer left in its error state both count as failure. error is
        // written only on the false paths.
        if (!painter.end() || printer.printerState() == QPrinter::Error) {
            *error = DicoText("ImpressionEchouee", "le travail d'impression a échoué");
            return false;
        }
        return true;
    }

    void Preview(QWidget* owner, const QString& title, int pageCount,
                 const std::function<void(QPainter&, int n)>& paint) override
    {
        QPrinter printer(QPrinter::HighResolution);
        SetA4Sheet(printer, title);
        QPrintPreviewDialog dialog(&printer, owner);
        dialog.setWindowTitle(title);
        // The lambda captures pageCount and paint by reference. This holds because exec below runs
        // the dialog before this function returns.
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
            // Printed from the preview, the pages go as one job.
            target->setFullPage(true);
            QPainter painter;
            // If the painter cannot start, nothing is drawn and no message is shown.
            if (!painter.begin(target))
                return;
            for (int n = 1; n <= pageCount; ++n) {
                // A new page is started only between pages, so no blank page comes first or last.
                if (n > 1)
                    target->newPage();
                paint(painter, n);
            }
            painter.end();
        });
        dialog.exec();
    }
};

// Offers the PDF file, asks before replacing a file, writes it whole and says where, or
// reports why not.
void SaveAsPdf(const TProgramme& programme, const TDico* dico, IPrompt& prompt, const QString& programPath,
               const TPrintMic::TClock& clock, const TAcceptanceReport* acceptance)
{
    QString path =
        prompt.SaveFileName(DicoText("TitreEnregistrerPdf", "Enregistrer le dossier technique en PDF"),
                            DefaultPdfPath(programme, programPath), DicoText("FiltrePdf", "Document PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    // Example: "dossier" becomes "dossier.pdf", "dossier.PDF" is kept, and "dossier.txt" becomes
    // "dossier.txt.pdf".
    if (QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".pdf");
    // The check runs after the suffix is added, so it tests the file that will actually be
    // written. Any answer but Yes stops without writing.
    if (QFileInfo::exists(path) &&
        prompt.MessageBox(Title(),
                          DicoText("PdfRemplacer", "Le fichier %1 existe déjà. Voulez-vous le remplacer ?",
                                   QDir::toNativeSeparators(path)),
                          BoxStyle::Question) != BoxAnswer::Yes)
        return;
    QString error;
    // The writer's own error text is shown as it is.
    if (!WriteTechnicalFilePdf(path, programme, dico, &error, clock, acceptance)) {
        prompt.MessageBox(Title(), error, BoxStyle::Error);
        return;
    }
    // The page count is taken again from the program and the acceptance report, to match what was
    // written.
    prompt.MessageBox(Title(),
                      DicoText("PdfEnregistre", "Le dossier technique (%1 pages) est enregistré dans %2.",
                               TechnicalFilePageCount(programme, acceptance),
                               QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())),
                      BoxStyle::Information);
}

} // namespace

std::unique_ptr<ITechnicalFilePrinter> CreateSystemPrinter() { return std::make_unique<TSystemPrinter>(); }

QString DefaultPdfPath(const TProgramme& programme, const QString& programPath)
{
    QString folder;
    // The folder is the program file's folder, else the documents folder, else the home folder.
    if (!programPath.isEmpty())
        folder = QFileInfo(programPath).absolutePath();
    else
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    // The serial is trimmed, then control characters and the characters in the list become '_'.
    // Example: " A/12 " gives "A_12-dossier-technique.pdf".
    QString serial = FromCp1252(programme.NoSerie).trimmed();
    for (QChar& c : serial)
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    const QString name =
        serial.isEmpty() ? QStringLiteral("dossier-technique.pdf") : serial + QStringLiteral("-dossier-technique.pdf");
    return QDir(folder).filePath(name);
}

void PrintTechnicalFile(QWidget* owner, const TProgramme& programme, const TDico* dico, IPrompt& prompt,
                        const QString& programPath, ITechnicalFilePrinter& printer, TPrintMic::TClock clock)
{
    // The last acceptance test run at a block for this program adds its page.
    TAcceptanceReport kept;
    // kept is filled by the lookup and pointed to only when it returns true. It lives until the
    // end of this function, which covers every use of acceptance, the PDF included.
    const TAcceptanceReport* acceptance = AcceptanceForTechnicalFile(programme, programPath, &kept) ? &kept : nullptr;
    TPrintMic report(programme, dico, clock);
    report.SetAcceptance(acceptance);
    const QString title = TechnicalFileTitle(programme);
    switch (printer.AskOutput(owner)) {
    case TPrintChoice::Cancel: return;
    case TPrintChoice::Pdf: SaveAsPdf(programme, dico, prompt, programPath, clock, acceptance); return;
    case TPrintChoice::Preview:
        // report is captured by reference and used only while Preview runs.
        printer.Preview(owner, title, report.PageCount(), [&report](QPainter& p, int n) { report.PrintPage(p, n); });
        return;
    case TPrintChoice::Printer: break;
    }

    // The name serves the messages and the test for no printer; PrintJob looks the printer up
    // again itself.
    const QString name = printer.DefaultPrinter();
    QString refusal;
    if (name.isEmpty()) {
        refusal = DicoText("ImpressionImpossible",
                           "Aucune imprimante n'est installée : le dossier technique n'a pas été imprimé.");
    } else {
        // One job per page, page 1 first, each page filled just before it is sent.
        for (int n = 1; n <= report.PageCount() && refusal.isEmpty(); ++n) {
            QString error;
            const QString job = QStringLiteral("%1 - page %2/%3").arg(title).arg(n).arg(report.PageCount());
            if (printer.PrintJob(
                    job, [&report, n](QPainter& p) { report.PrintPage(p, n); }, &error))
                continue;
            // The message says whether nothing was printed or which pages were. Example: page 3
            // refused gives "seules les pages 1 à 2 ont été imprimées"; page 2 refused gives the
            // singular text.
            if (n == 1) {
                refusal = DicoText("ImpressionRefusee",
                                   "L'imprimante « %1 » a refusé le dossier technique (%2) : rien n'a été imprimé.",
                                   name, error);
            } else {
                const QString printed = n == 2
                    ? DicoText("ImpressionPage1Seule", "seule la page 1 a été imprimée")
                    : DicoText("ImpressionPagesSeules", "seules les pages 1 à %1 ont été imprimées", n - 1);
                refusal = DicoText("ImpressionPageRefusee",
                                   "L'imprimante « %1 » a refusé la page %2 du dossier technique (%3) : %4.", name, n,
                                   error, printed);
            }
        }
    }
    if (refusal.isEmpty())
        return;
    // The refusal and the offer share one question. Yes writes the whole file as a PDF, even when
    // some pages were already printed.
    if (prompt.MessageBox(Title(),
                          refusal + QStringLiteral("\n\n") +
                              DicoText("ProposerPdf",
                                       "Voulez-vous enregistrer le dossier technique (toutes ses pages) "
                                       "en PDF ?"),
                          BoxStyle::Question) == BoxAnswer::Yes)
        SaveAsPdf(programme, dico, prompt, programPath, clock, acceptance);
}

void PrintTechnicalFile(QWidget* owner, const TProgramme& programme, const TDico* dico, IPrompt& prompt,
                        const QString& programPath)
{
    const std::unique_ptr<ITechnicalFilePrinter> printer = CreateSystemPrinter();
    // clock is left out and takes the default declared with the other overload.
    PrintTechnicalFile(owner, programme, dico, prompt, programPath, *printer);
}

} // namespace ziv
