// Printing the technical file from the windows, through a fake printer and a scripted
// prompt: one job per page in order; no printer or a refused page offering the PDF; the PDF
// (and where it was saved) and preview choices.
#include "common/TestRegistry.h"
#include "report/PdfText.h"

#include "model/Programme.h"
#include "model/Text.h"
#include "report/PrintMic.h"
#include "ui/Prompt.h"
#include "ui/TechnicalFilePrint.h"

#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <deque>

using namespace ziv;
using namespace ziv::test;

namespace {

// Draws what a job or the preview paints into a PDF, and reads its words back.
QVector<PdfPage> Render(int pageCount, const std::function<void(QPainter&, int)>& paint)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("job.pdf"));
    {
        // The writer and painter live in their own block so that the painter ends and the writer
        // finishes the file before ReadPdfWords reads it; reading inside the block would see an
        // unfinished PDF.
        QPdfWriter writer(path);
        PrepareSheet(writer, QStringLiteral("job"));
        QPainter painter(&writer);
        // Pages are numbered from 1 and newPage runs only between pages, so pageCount 3 gives two
        // newPage calls and three pages, each painted with its own number.
        for (int n = 1; n <= pageCount; ++n) {
            if (n > 1)
                writer.newPage();
            paint(painter, n);
        }
    }
    // The temporary folder still exists here and is removed only when the function returns, so the
    // words are read first; the result has one PdfPage per page written.
    return ReadPdfWords(path);
}

// Stands in for the print system: it hands back a fixed choice and printer name, renders each job
// into a one-page PDF to keep its words, and can refuse one chosen job.
class FakePrinter : public ITechnicalFilePrinter {
public:
    TPrintChoice choice = TPrintChoice::Printer;
    QString printer = QStringLiteral("Atelier");
    int refuseJob = 0; // 1-based job the print system refuses; 0: none
    QStringList jobNames;
    QStringList jobTexts; // every word each job printed
    int previews = 0;
    QStringList previewTexts;

    // The choice is fixed per test, so each test drives one branch of PrintTechnicalFile: printer,
    // PDF, preview or cancel.
    TPrintChoice AskOutput(QWidget*) override { return choice; }
    // The no-printer row in noPrinterOffersPdf clears this name; every other test keeps it.
    QString DefaultPrinter() override { return printer; }
    bool PrintJob(const QString& jobName, const std::function<void(QPainter&)>& paint, QString* error) override
    {
        jobNames << jobName;
        // The name is recorded before the refusal check, so a refused job still counts. With
        // refuseJob 3, jobNames ends with 3 entries and jobTexts with 2. With refuseJob 0 the size
        // is at least 1 after the append, so no job is refused.
        if (jobNames.size() == refuseJob) {
            *error = QStringLiteral("file d'attente arrêtée");
            return false;
        }
        // A job must paint exactly one page; any other count stores an empty text, and the
        // per-page number checks then fail.
        const QVector<PdfPage> pages = Render(1, [&](QPainter& p, int) { paint(p); });
        jobTexts << (pages.size() == 1 ? pages[0].AllText() : QString());
        return true;
    }
    // The whole preview is rendered into one PDF, and one text per page is appended, so
    // previewTexts[n - 1] holds page n.
    void Preview(QWidget*, const QString&, int pageCount, const std::function<void(QPainter&, int)>& paint) override
    {
        ++previews;
        for (const PdfPage& page : Render(pageCount, paint))
            previewTexts << page.AllText();
    }
};

// Stands in for the user: it logs every box as "title | text" and answers questions from a queue.
// It also logs the default path each save dialog offers and returns a fixed save path.
class ScriptedPrompt : public IPrompt {
public:
    std::deque<BoxAnswer> answers;
    QString saveAnswer;
    QStringList boxes; // title | text
    QStringList saveDefaults;

    BoxAnswer MessageBox(const QString& title, const QString& text, BoxStyle style) override
    {
        boxes << title + QStringLiteral(" | ") + text;
        // Boxes that are not questions return Ok and leave the answer queue untouched, so only
        // questions use up scripted answers.
        if (style != BoxStyle::Question)
            return BoxAnswer::Ok;
        // A question with nothing left in the queue is logged as a warning and answered No, so it
        // shows up without the test crashing.
        if (answers.empty()) {
            qWarning("unexpected question: %s", qPrintable(text));
            return BoxAnswer::No;
        }
        const BoxAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    // The dir argument is the proposed default path, which noPrinterOffersPdf checks. An empty
    // saveAnswer plays the part of a cancelled dialog.
    QString SaveFileName(const QString&, const QString& dir, const QString&) override
    {
        saveDefaults << dir;
        return saveAnswer;
    }
    // Every text input is reported as cancelled.
    QString InputText(const QString&, const QString&, const QString&, bool* ok) override
    {
        *ok = false;
        return {};
    }
    void OpenUrl(const QString&) override { }
};

// Each label is unique to one page, so oneJobPerPageInOrder can tell the pages apart: the
// description line on page 1, "Pompe" on the front panel, "Guindeau" on the connectors.
TProgramme Programme()
{
    TProgramme p;
    p.NoSerie = "xxxxxxxx";
    p.NbTouches = 8;
    p.Facade[size_t(FacadeBP(1))] = "Pompe";
    p.Mic[size_t(MicPOW(1))] = "Guindeau";
    p.Fonctionnement = {"Le guindeau tourne"};
    return p;
}

// A fixed time, so that nothing painted depends on when the test runs.
QDateTime Clock() { return QDateTime(QDate(2025, 2, 3), QTime(14, 5, 9)); }

int PdfPageCount(const QString& path) { return ReadPdfWords(path).size(); }

// Descriptions, front panel, connectors, the program page (no equation), the parameters.
constexpr int Pages = 5;

// The message that says where the PDF was saved.
QString SavedIn(const QString& path)
{
    // %1 is the page count and %2 the path with the platform's separators, so the text matches
    // what the user sees on any system.
    return QStringLiteral("Dossier technique | Le dossier technique (%1 pages) est enregistré dans %2.")
        .arg(Pages)
        .arg(QDir::toNativeSeparators(path));
}

} // namespace

class TechnicalFilePrintTest : public QObject {
    Q_OBJECT
private slots:
    // Every check that reads a PDF goes through ReadPdfWords, so the whole class stops here if the
    // tool is absent.
    void initTestCase() { QVERIFY2(HavePdfToText(), "pdftotext (poppler-utils) is missing: run scripts/deps.sh"); }

    // One job per page, page 1 first, each the page it names; nothing asked.
    void oneJobPerPageInOrder()
    {
        FakePrinter printer;
        ScriptedPrompt prompt;
        const TProgramme p = Programme();
        // An empty program path and the Printer choice; the test expects no box and no save
        // dialog.
        PrintTechnicalFile(nullptr, p, nullptr, prompt, QString(), printer, Clock);
        QCOMPARE(printer.jobNames.size(), Pages);
        QCOMPARE(printer.jobTexts.size(), Pages);
        for (int n = 1; n <= Pages; ++n) {
            // Job n's name ends in "page n/5" and its text carries "n/5", which proves both the
            // order and that each job holds only its own page.
            QVERIFY(printer.jobNames[n - 1].endsWith(QStringLiteral("page %1/%2").arg(n).arg(Pages)));
            QVERIFY2(printer.jobTexts[n - 1].contains(QStringLiteral("%1/%2").arg(n).arg(Pages)),
                     qPrintable(printer.jobTexts[n - 1]));
        }
        QVERIFY(printer.jobTexts[0].contains(QStringLiteral("Le guindeau tourne")));
        QVERIFY(printer.jobTexts[1].contains(QStringLiteral("Pompe")));
        QVERIFY(printer.jobTexts[2].contains(QStringLiteral("Guindeau")));
        QVERIFY(printer.jobTexts[3].contains(QStringLiteral("Programme")));
        QVERIFY(printer.jobTexts[4].contains(QString::fromUtf8("Paramètres")));
        QVERIFY(prompt.boxes.isEmpty());
        QVERIFY(prompt.saveDefaults.isEmpty());
    }

    // No printer: the user is told and offered the PDF, under <serial>-dossier-technique.pdf
    // in the program's folder. Yes writes every page and says where; No writes nothing.
    void noPrinterOffersPdf_data()
    {
        // clang-format off
        QTest::addColumn<int>("refuseJob");
        QTest::addColumn<QString>("told");
        // refuseJob 0 means no printer at all. A row k refuses page k after k - 1 pages went out,
        // and the message changes with that count: none, one, or a range.
        QTest::newRow("no printer") << 0 << QString::fromUtf8("Aucune imprimante");
        QTest::newRow("page 1 refused") << 1 << QString::fromUtf8("rien n'a été imprimé");
        QTest::newRow("page 2 refused") << 2 << QString::fromUtf8("seule la page 1 a été imprimée");
        QTest::newRow("page 3 refused") << 3 << QString::fromUtf8("seules les pages 1 à 2 ont été imprimées");
        // clang-format on
    }
    void noPrinterOffersPdf()
    {
        QFETCH(int, refuseJob);
        QFETCH(QString, told);
        QTemporaryDir dir;
        const QString programPath = dir.filePath(QStringLiteral("BATEAU.KRV"));
        // Each row runs twice with a fresh printer and prompt but the same folder. No comes first,
        // so the check that choisi.pdf does not exist runs before the Yes pass writes it.
        for (const BoxAnswer answer : {BoxAnswer::No, BoxAnswer::Yes}) {
            FakePrinter printer;
            if (refuseJob == 0)
                printer.printer.clear();
            printer.refuseJob = refuseJob;
            ScriptedPrompt prompt;
            prompt.answers = {answer};
            prompt.saveAnswer = dir.filePath(QStringLiteral("choisi.pdf"));
            PrintTechnicalFile(nullptr, Programme(), nullptr, prompt, programPath, printer, Clock);
            // jobNames also counts the refused job, so it equals refuseJob; with no printer, no
            // job is tried.
            QCOMPARE(printer.jobNames.size(), refuseJob);
            // No leaves only the offer box; Yes adds the box that says where the file was saved.
            QCOMPARE(prompt.boxes.size(), answer == BoxAnswer::No ? 1 : 2);
            QVERIFY2(prompt.boxes[0].contains(told), qPrintable(prompt.boxes[0]));
            QVERIFY(prompt.boxes[0].contains(QStringLiteral("PDF")));
            if (answer == BoxAnswer::No) {
                QVERIFY(prompt.saveDefaults.isEmpty());
                QVERIFY(!QFile::exists(prompt.saveAnswer));
            } else {
                // The dialog proposes the serial-based name beside the program, while the file is
                // written wherever the user chose.
                QCOMPARE(prompt.saveDefaults,
                         QStringList{dir.filePath(QStringLiteral("xxxxxxxx-dossier-technique.pdf"))});
                QCOMPARE(PdfPageCount(prompt.saveAnswer), Pages);
                QCOMPARE(prompt.boxes[1], SavedIn(prompt.saveAnswer));
            }
        }
    }

    // The PDF choice: ".pdf" added to a name without it, and the place of the file said; an
    // existing file replaced only on Yes; a write that fails is reported, and not as saved.
    void pdfChoice()
    {
        QTemporaryDir dir;
        FakePrinter printer;
        printer.choice = TPrintChoice::Pdf;
        ScriptedPrompt prompt;
        // A name without an extension: PrintTechnicalFile writes to "dossier.pdf".
        prompt.saveAnswer = dir.filePath(QStringLiteral("dossier"));
        PrintTechnicalFile(nullptr, Programme(), nullptr, prompt, dir.filePath(QStringLiteral("P.KRV")), printer,
                           Clock);
        const QString written = dir.filePath(QStringLiteral("dossier.pdf"));
        QCOMPARE(PdfPageCount(written), Pages);
        QVERIFY(printer.jobNames.isEmpty());
        QCOMPARE(prompt.boxes, QStringList{SavedIn(written)});
        prompt.boxes.clear();

        // Already there: No keeps the file as it was.
        QFile f(written);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("ancien");
        f.close();
        // The same save answer again: the file now exists, so a replace question comes up. No
        // leaves the old content untouched.
        prompt.answers = {BoxAnswer::No};
        PrintTechnicalFile(nullptr, Programme(), nullptr, prompt, QString(), printer, Clock);
        QCOMPARE(prompt.boxes.size(), 1);
        QVERIFY(prompt.boxes[0].contains(QString::fromUtf8("existe déjà")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("ancien"));
        f.close();
        // Boxes are not cleared after the No run, so there are three: the first question, the
        // second question, then the saved message at index 2.
        prompt.answers = {BoxAnswer::Yes};
        PrintTechnicalFile(nullptr, Programme(), nullptr, prompt, QString(), printer, Clock);
        QCOMPARE(PdfPageCount(written), Pages);
        QCOMPARE(prompt.boxes.size(), 3);
        QCOMPARE(prompt.boxes[2], SavedIn(written));

        // A folder that does not exist: an error box naming the file.
        prompt.boxes.clear();
        // The write fails because the folder is missing; the only box names the path and is not
        // the saved message.
        prompt.saveAnswer = dir.filePath(QStringLiteral("absent/dossier.pdf"));
        PrintTechnicalFile(nullptr, Programme(), nullptr, prompt, QString(), printer, Clock);
        QCOMPARE(prompt.boxes.size(), 1);
        QVERIFY2(prompt.boxes[0].contains(prompt.saveAnswer), qPrintable(prompt.boxes[0]));

        // Cancelled file dialog: nothing.
        prompt.boxes.clear();
        // An empty save answer acts as a cancelled dialog: no box and no file.
        prompt.saveAnswer.clear();
        PrintTechnicalFile(nullptr, Programme(), nullptr, prompt, QString(), printer, Clock);
        QVERIFY(prompt.boxes.isEmpty());
    }

    // Preview renders every page, each with its number, and sends no job; Cancel then does nothing
    // at all.
    void previewAndCancel()
    {
        FakePrinter printer;
        ScriptedPrompt prompt;
        printer.choice = TPrintChoice::Preview;
        PrintTechnicalFile(nullptr, Programme(), nullptr, prompt, QString(), printer, Clock);
        QCOMPARE(printer.previews, 1);
        QCOMPARE(printer.previewTexts.size(), Pages);
        for (int n = 1; n <= Pages; ++n)
            QVERIFY(printer.previewTexts[n - 1].contains(QStringLiteral("%1/%2").arg(n).arg(Pages)));
        QVERIFY(printer.jobNames.isEmpty());

        printer.choice = TPrintChoice::Cancel;
        PrintTechnicalFile(nullptr, Programme(), nullptr, prompt, QString(), printer, Clock);
        // Still 1 from the preview run, so Cancel opened no preview.
        QCOMPARE(printer.previews, 1);
        QVERIFY(printer.jobNames.isEmpty());
        QVERIFY(prompt.boxes.isEmpty());
        QVERIFY(prompt.saveDefaults.isEmpty());
    }

    void defaultPdfPath_data()
    {
        // clang-format off
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("programPath");
        QTest::addColumn<QString>("expected");
        // The default sits beside the program as "<serial>-dossier-technique.pdf". An empty serial
        // drops the prefix, and a slash becomes an underscore so the serial cannot add a folder.
        QTest::newRow("beside the program") << "01234567" << "/atelier/progs/POMPE.KRV"
                                            << "/atelier/progs/01234567-dossier-technique.pdf";
        QTest::newRow("serial not read") << "xxxxxxxx" << "/a/b.KRV" << "/a/xxxxxxxx-dossier-technique.pdf";
        QTest::newRow("no serial") << "" << "/a/b.KRV" << "/a/dossier-technique.pdf";
        QTest::newRow("slash in serial") << "12/34" << "/a/b.KRV" << "/a/12_34-dossier-technique.pdf";
        // clang-format on
    }
    void defaultPdfPath()
    {
        QFETCH(QString, serial);
        QFETCH(QString, programPath);
        QFETCH(QString, expected);
        TProgramme p;
        // The serial is stored through ToCp1252, the way the model holds it.
        p.NoSerie = ToCp1252(serial);
        QCOMPARE(DefaultPdfPath(p, programPath), expected);
        // A program never saved: the documents folder (or the home folder).
        QVERIFY(DefaultPdfPath(p, QString()).endsWith(QFileInfo(expected).fileName()));
    }
};

// Registers the class with the shared test runner.
ZIV_TEST(TechnicalFilePrintTest)
#include "TechnicalFilePrintTest.moc"
