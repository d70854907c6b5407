// The main window gives every mode the print function of the technical file: it prints the
// one program with the dictionary of the settings' language and the windows' prompt.
#include "Fixture.h"
#include "common/TestRegistry.h"
#include "document/ProgramDocument.h"
#include "report/PdfText.h"

#include "model/Programme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

using namespace ziv;
using namespace ziv::test;

class TechnicalFileWiringTest : public QObject {
    Q_OBJECT
private slots:
    void printsTheProgramAsPdf()
    {
        QVERIFY2(HavePdfToText(), "pdftotext (poppler-utils) is missing: run scripts/deps.sh");
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteDico("[LANGUE1]\r\nRapport=Power block\r\nPage3=Connectors\r\n");
        inst.WriteSettings("[LANGUE]\r\nPAYS=1\r\n");
        TPrincipaleDlg w(inst.Options(&prompt));
        TAppContext& ctx = w.Host().Context();
        QVERIFY(ctx.PrintTechnicalFile);
        TProgramme programme = ctx.Document->Programme();
        programme.Mic[size_t(MicPOW(3))] = "Winch";
        ctx.Document->NewProgramme(programme, QString());
        ctx.Document->SetSerialNumber("00777777");
        prompt.FileName = inst.dir.filePath(QStringLiteral("technical.pdf"));

        // The output is asked in a message box: the PDF.
        bool asked = false;
        QTimer::singleShot(0, [&asked] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            for (QAbstractButton* b : box->buttons())
                if (b->text().startsWith(QStringLiteral("Enregistrer en PDF"))) {
                    asked = true;
                    b->click();
                    return;
                }
            box->reject();
        });
        ctx.PrintTechnicalFile(&w);
        QVERIFY(asked);
        const QVector<PdfPage> pages = ReadPdfWords(prompt.FileName);
        QCOMPARE(pages.size(), 5);
        QVERIFY(pages[2].Contains(QStringLiteral("Power block")));
        QVERIFY(pages[2].Contains(QStringLiteral("Connectors")));
        QVERIFY(pages[2].Contains(QString::fromUtf8("N° : 00777777")));
        QVERIFY(pages[2].Contains(QStringLiteral("Winch")));
        // Where the file went is said once it is written.
        QVERIFY(!prompt.Boxes.empty());
        QCOMPARE(prompt.Boxes.back().Style, BoxStyle::Information);
        QVERIFY2(prompt.Boxes.back().Text.contains(QDir::toNativeSeparators(prompt.FileName)),
                 qPrintable(prompt.Boxes.back().Text));
    }
};

ZIV_TEST(TechnicalFileWiringTest)
#include "TechnicalFileWiringTest.moc"
