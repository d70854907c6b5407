/*
 * Builds the technical file as one PDF. The sheet is set up first, then a TPrintMic fills and
 * paints each page in order: the first page is the one the writer opens, and each later page
 * follows a newPage. The whole PDF is made in memory before any file is touched, so a drawing
 * failure leaves the target as it was. Callers also get the page count and the acceptance lookup
 * on their own, without drawing.
 */
#include "report/PrintMic.h"

#include "model/Dictionary.h"
#include "model/IniFile.h"
#include "model/Text.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace ziv {

int TechnicalFilePageCount(const TProgramme& programme, const TAcceptanceReport* acceptance)
{
    // This report is built without a dictionary only to read its page count.
    TPrintMic report(programme, nullptr);
    report.SetAcceptance(acceptance);
    return report.PageCount();
}

bool AcceptanceForTechnicalFile(const TProgramme& programme, const QString& programPath, TAcceptanceReport* report)
{
    // An empty path has no result beside it, so nothing is loaded. A result that loads but does
    // not apply to this program also gives false.
    return !programPath.isEmpty() && LoadAcceptanceResult(AcceptanceResultPath(programPath), report) &&
        ResultAppliesTo(*report, programme);
}

QString TechnicalFileTitle(const TProgramme& programme)
{
    return DicoText("DossierTechniqueDe", "Dossier technique %1", FromCp1252(programme.NoSerie));
}

void PrepareSheet(QPdfWriter& writer, const QString& title)
{
    // At 1200 dpi, PaintReportPage's scale of logicalDpi/25.4 gives about 47.2 device units per
    // millimetre.
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                     QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0)));
    writer.setTitle(title);
    writer.setCreator(QString::fromUtf8("Paramétrage des ZIV8O5"));
}

QByteArray TechnicalFilePdf(const TProgramme& programme, const TDico* dico, TPrintMic::TClock clock,
                            const TAcceptanceReport* acceptance)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        PrepareSheet(writer, TechnicalFileTitle(programme));
        QPainter painter;
        if (!painter.begin(&writer))
            return {};
        TPrintMic report(programme, dico, std::move(clock));
        report.SetAcceptance(acceptance);
        for (int n = 1; n <= report.PageCount(); ++n) {
            // The first page already exists once painting begins, so only pages 2 onward ask for a
            // new one, and a refusal gives an empty result.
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
                           TPrintMic::TClock clock, const TAcceptanceReport* acceptance)
{
    const QByteArray pdf = TechnicalFilePdf(programme, dico, std::move(clock), acceptance);
    if (pdf.isEmpty()) {
        if (error)
            *error =
                DicoText("PdfNonDessine", "Le dossier technique n'a pas pu être dessiné : %1 n'est pas écrit.", path);
        return false;
    }
    return WriteFileAtomically(path, pdf, error);
}

} // namespace ziv
