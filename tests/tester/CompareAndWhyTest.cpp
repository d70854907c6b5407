// "Comparer au bloc" from the tester (the window over the in-process block: verdict, rows,
// marked cells, parameters, the block's program into the document, a cancel, no block) and
// the explanation of a clicked coil from the last whole scan.
#include "common/Controls.h"
#include "common/TestRegistry.h"
#include "common/TesterFixture.h"
#include "model/Text.h"
#include "tester/TesterFrame.h"
#include "tester/WhyDlg.h"
#include "ui/CompareDlg.h"
#include "ui/LadderPicture.h"
#include "ui/LadderSheet.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

using namespace ziv;
using namespace ziv::test;

namespace {

// TwoEquations stored in the block; the frame shows program.
struct Bench : TesterBench {
    explicit Bench(const TProgramme& shown = TwoEquations())
    {
        Show(shown);
        OpenFrame(TwoEquations(), config.Adressage);
    }
    // The window the tester's button opens, once its read has ended (none when the read
    // did not end).
    TCompareDlg* Compare(bool waitEnd = true)
    {
        Control<QToolButton>(frame.get(), "pbCompareBloc")->click();
        auto* dialog = frame->window()->findChild<TCompareDlg*>();
        if (dialog && waitEnd && !QTest::qWaitFor([dialog] { return !dialog->Reading(); }, 10000)) {
            qWarning("the window's read did not end");
            return nullptr;
        }
        return dialog;
    }
};

TProgramme Edited()
{
    TProgramme p = TwoEquations();
    p.Equations[1]->SetBit(3, "Bent3m"); // led_b2's second branch
    p.Parametres[0x0D] = "7";
    return p;
}

} // namespace

class CompareAndWhyTest : public QObject {
    Q_OBJECT
private slots:
    void init() { SetCurrentDico(nullptr); }

    void identical()
    {
        Bench b;
        TCompareDlg* d = b.Compare();
        QVERIFY(d);
        QCOMPARE(Control<QLabel>(d, "lVerdict")->text(),
                 QStringLiteral("Le bloc contient le programme de ce fichier."));
        QCOMPARE(Control<QListWidget>(d, "lbEquations")->count(), 2);
        QVERIFY(Control<QPlainTextEdit>(d, "mDifferences")->toPlainText().contains(QStringLiteral("Non comparés")));
        QVERIFY(!Control<TLadderPicture>(d, "imFichier")->Marked(SlotCell(9, 1).x(), SlotCell(9, 1).y()));
        Screenshot(d, "compare-identical");
    }

    // One operand and one parameter differ: the row is shown, its cell marked on both
    // sides (and no other), the parameter marked; the block's program goes into the document.
    void differences()
    {
        Bench b(Edited());
        TCompareDlg* d = b.Compare();
        QVERIFY(d);
        QCOMPARE(Control<QLabel>(d, "lVerdict")->text(),
                 QStringLiteral("Le bloc ne contient pas ce programme : 2 différence(s)."));
        QCOMPARE(Control<QListWidget>(d, "lbEquations")->currentRow(), 1);
        const QPoint changed = SlotCell(17, 3), same = SlotCell(17, 2);
        for (TLadderPicture* picture :
             {Control<TLadderPicture>(d, "imFichier"), Control<TLadderPicture>(d, "imBloc")}) {
            QVERIFY(picture->Marked(changed.x(), changed.y()));
            QVERIFY(!picture->Marked(same.x(), same.y()));
        }
        QCOMPARE(Control<TLadderPicture>(d, "imFichier")->Equation()->GetBit(3), std::string("Bent3m"));
        QCOMPARE(Control<TLadderPicture>(d, "imBloc")->Equation()->GetBit(3), std::string("Bent2m"));
        QVERIFY(Control<QTableWidget>(d, "sgParametres")->item(0x0D, 0)->text().contains(QStringLiteral("≠")));
        QVERIFY(!Control<QTableWidget>(d, "sgParametres")->item(0x0C, 0)->text().contains(QStringLiteral("≠")));
        QVERIFY(Control<QPlainTextEdit>(d, "mDifferences")
                    ->toPlainText()
                    .contains(QStringLiteral("Paramètre K0D : fichier 07, bloc 2D.")));
        // The marked cell shows the hatch's colour; an unmarked one does not.
        const QImage picture = Control<TLadderPicture>(d, "imFichier")->grab().toImage();
        const auto hatched = [&picture, d](QPoint cell) {
            int n = 0;
            for (int x = 0; x < picture.width(); ++x)
                for (int y = 0; y < picture.height(); ++y)
                    if (Control<TLadderPicture>(d, "imFichier")->CellAt({x, y}) == cell &&
                        picture.pixelColor(x, y) == QColor(160, 40, 0))
                        ++n;
            return n;
        };
        QVERIFY(hatched(changed) > 20);
        QCOMPARE(hatched(same), 0);
        Screenshot(d, "compare-differences");

        QVERIFY(Control<QPushButton>(d, "pbProgrammeBloc")->isEnabled());
        b.prompt.Answers.push_back(BoxAnswer::Yes);
        Control<QPushButton>(d, "pbProgrammeBloc")->click();
        QCOMPARE(b.Programme().Equations[1]->GetBit(3), std::string("Bent2m"));
        QCOMPARE(b.Programme().Parametres[0x0D], std::string("2D"));
    }

    // "Annuler la lecture" while the block is read: no verdict, and the window says so.
    void cancel()
    {
        Bench b;
        b.link.Emulate9600();
        b.link.clock.Hold();
        TCompareDlg* d = b.Compare(false);
        QVERIFY(d && d->Reading());
        QVERIFY(b.link.clock.WaitHeld());
        QVERIFY(Control<QPushButton>(d, "pbAnnuler")->isEnabled());
        Control<QPushButton>(d, "pbAnnuler")->click();
        b.link.clock.Release();
        QVERIFY(QTest::qWaitFor([d] { return !d->Reading(); }, 10000));
        QCOMPARE(Control<QLabel>(d, "lVerdict")->text(), QStringLiteral("Pas de verdict."));
        QVERIFY2(Control<QLabel>(d, "lEtat")->text().contains(QStringLiteral("Lecture annulée.")),
                 qPrintable(Control<QLabel>(d, "lEtat")->text()));
        QVERIFY(!d->Comparison());
        QVERIFY(!Control<QPushButton>(d, "pbProgrammeBloc")->isEnabled());
    }

    void silentBlock()
    {
        Bench b;
        b.link.block->Silent = true;
        TCompareDlg* d = b.Compare();
        QVERIFY(d);
        QCOMPARE(Control<QLabel>(d, "lVerdict")->text(), QStringLiteral("Pas de verdict."));
        QVERIFY(!d->Comparison());
    }

    // A coil clicked: why it is on or off, from the last whole scan, with its age.
    void whyOfClickedCoil()
    {
        Bench b;
        b.ClickSheet(SlotCell(9, 2));
        QVERIFY(b.frame->WhyWindow());
        QVERIFY(b.frame->WhyWindow()->Lines().join(QLatin1Char('\n')).contains(QStringLiteral("lancez la scrutation")));
        Control<QToolButton>(b.frame.get(), "pbRun")->click();
        QVERIFY(QTest::qWaitFor([&b] { return b.frame->Running() && !b.frame->LinkWorkPending(); }, 10000));
        QVERIFY(b.Scan());
        b.ClickSheet(SlotCell(9, 2));
        QCOMPARE(b.frame->WhyWindow()->Lines(),
                 (QStringList{"pow1 est à 0 : écrit par l'équation n° 1.", "  pow1 est à 0 : ent1p est à 0",
                              "    ent1p est à 0 : entrée du connecteur, aucune équation ne l'écrit."}));
        QVERIFY(
            b.frame->WhyWindow()->lAge()->text().startsWith(QStringLiteral("Lecture de la mémoire de travail il y a")));
        b.link.block->SetInput("ent2m", true);
        b.link.block->SetInput("ent1p", true);
        QVERIFY(b.Scan());
        b.ClickSheet(SlotCell(9, 2));
        QCOMPARE(b.frame->WhyWindow()->lTitre()->text(), QStringLiteral("Pourquoi pow1 est à 1 ?"));
        // The second equation: led_b2 := V . (signal_bp2 + /ent2m + mem4).
        Control<QTabBar>(b.frame.get(), "tcEquation")->setCurrentIndex(1);
        b.ClickSheet(SlotCell(17, 5));
        const QStringList lines = b.frame->WhyWindow()->Lines();
        QVERIFY2(lines.contains(QStringLiteral("  led_b2 est à 0 : ent2m (inversé) est à 1 (chemin 2 : V · ent2m "
                                               "(inversé))")),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        // A narrow window wraps the long lines whole: nothing cut, nothing to scroll sideways.
        b.frame->WhyWindow()->resize(300, 380);
        QTextBrowser* text = b.frame->WhyWindow()->tvExplication();
        QTRY_VERIFY(text->viewport()->width() < 300); // laid out again
        QVERIFY(text->toPlainText().contains(
            QStringLiteral("led_b2 est à 0 : ent2m (inversé) est à 1 (chemin 2 : V · ent2m (inversé))")));
        QCOMPARE(text->horizontalScrollBar()->maximum(), 0);
        QVERIFY(text->document()->size().width() <= text->viewport()->width());
        b.frame->WhyWindow()->resize(760, 380);
        Screenshot(b.frame->WhyWindow(), "why");
        Control<QToolButton>(b.frame.get(), "pbRun")->click();
    }

    // The run compares the block's program with the one shown when it starts: another one is
    // said at once, under the sheet and on the status bar; the same one says nothing.
    void runSaysTheBlockHoldsAnotherProgram()
    {
        {
            Bench same;
            Control<QToolButton>(same.frame.get(), "pbRun")->click();
            QVERIFY(
                QTest::qWaitFor([&same] { return same.frame->Running() && !same.frame->LinkWorkPending(); }, 10000));
            QVERIFY(!same.frame->BlockHoldsAnotherProgram());
            QVERIFY(!Control<QLabel>(same.frame.get(), "lbAutreProgramme")->isVisible());
            Control<QToolButton>(same.frame.get(), "pbRun")->click();
        }
        Bench b(Edited());
        Control<QToolButton>(b.frame.get(), "pbRun")->click();
        QVERIFY(QTest::qWaitFor([&b] { return b.frame->Running() && !b.frame->LinkWorkPending(); }, 10000));
        QVERIFY(b.frame->BlockHoldsAnotherProgram());
        const QString said = QStringLiteral(
            "Le bloc contient un autre programme que celui affiché (2 différence(s)) : les bits allumés sont ceux de "
            "son programme, pas de ce schéma. « Comparer au bloc » montre les différences.");
        QVERIFY(Control<QLabel>(b.frame.get(), "lbAutreProgramme")->isVisible());
        QCOMPARE(Control<QLabel>(b.frame.get(), "lbAutreProgramme")->text(), said);
        QCOMPARE(FromCp1252(b.host.statuses.back()), said);
        QVERIFY(b.Scan());
        Control<QTabBar>(b.frame.get(), "tcEquation")->setCurrentIndex(1);
        b.ClickSheet(SlotCell(17, 5));
        QVERIFY(b.frame->WhyWindow()->Lines().value(0).startsWith(
            QStringLiteral("Le bloc contient un autre programme que celui affiché : ses bits ne s'expliquent pas")));
        Screenshot(b.frame.get(), "testeur-autre-programme");
        Screenshot(b.frame->WhyWindow(), "why-autre-programme");
        Control<QToolButton>(b.frame.get(), "pbRun")->click();
    }

    // With the English dictionary, the window and the explanation speak English.
    void englishTexts()
    {
        auto english = std::make_shared<TDico>();
        english->LoadDico(QStringLiteral(ZIV_BIN_DIR "/Dico.ini"), 1);
        SetCurrentDico(english);
        Bench b(Edited());
        TCompareDlg* d = b.Compare();
        QVERIFY(d);
        QCOMPARE(Control<QLabel>(d, "lVerdict")->text(),
                 QStringLiteral("The block does not hold this program: 2 difference(s)."));
        QVERIFY(Control<QPlainTextEdit>(d, "mDifferences")
                    ->toPlainText()
                    .contains(QStringLiteral("Parameter K0D: file 07, block 2D.")));
        QCOMPARE(Control<QPushButton>(d, "pbProgrammeBloc")->text(), QStringLiteral("Open the block's program"));
        Screenshot(d, "compare-differences-en");
        d->close();
        Control<QToolButton>(b.frame.get(), "pbRun")->click();
        QVERIFY(QTest::qWaitFor([&b] { return b.frame->Running() && !b.frame->LinkWorkPending(); }, 10000));
        b.link.block->SetInput("ent2m", true);
        QVERIFY(b.Scan());
        Control<QTabBar>(b.frame.get(), "tcEquation")->setCurrentIndex(1);
        b.ClickSheet(SlotCell(17, 5));
        // The window shows the file's program, which the block does not run: the run found it
        // when it started, and says so rather than blame an input that changed.
        QVERIFY(b.frame->BlockHoldsAnotherProgram());
        QVERIFY(Control<QLabel>(b.frame.get(), "lbAutreProgramme")->isVisible());
        QVERIFY(
            Control<QLabel>(b.frame.get(), "lbAutreProgramme")
                ->text()
                .startsWith(QStringLiteral("The block holds another program than the one shown (2 difference(s))")));
        QCOMPARE(b.frame->WhyWindow()->Lines(),
                 QStringList{QStringLiteral("The block holds another program than the one shown: its bits cannot be "
                                            "explained by this sheet. Read the block (\"Read block\") or load this "
                                            "program into it.")});
        QCOMPARE(b.frame->WhyWindow()->lTitre()->text(), QStringLiteral("Why led_b2?"));
        Screenshot(b.frame.get(), "testeur-autre-programme-en");
        Screenshot(b.frame->WhyWindow(), "why-en");
        Control<QToolButton>(b.frame.get(), "pbRun")->click();
        SetCurrentDico(nullptr);
    }
};

ZIV_TEST(CompareAndWhyTest)
#include "CompareAndWhyTest.moc"
