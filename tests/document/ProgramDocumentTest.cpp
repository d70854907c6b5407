/*
 * Tests the edit history and saved state of TProgramDocument. A two-equation program is saved to a
 * temporary .KRV file and opened into a document. Each kind of edit is then checked: undo must
 * give back the same file bytes, current equation and operand-name mode, and redo must give back
 * the changed program. Other cases follow the modified flag across a save, undo to and past the
 * save point, and edits that change nothing. They also check that New and read-back replace the
 * history with one undoable step, and that failed opens and saves leave the program, path and
 * caption as they were.
 */
#include "common/TestRegistry.h"

#include "document/ProgramDocument.h"
#include "model/Programme.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>

using namespace ziv;

namespace {

// Returns a bare equation by value; callers copy it into a heap TEquation for
// TProgramme::AddEquation, or pass it as it is to the document's AddEquation.
TEquation Equation(int type, const std::string& nom)
{
    TEquation e;
    e.SetType(type);
    e.SetNom(nom);
    return e;
}

// Fixture program, reset, with every parameter set to "00" and equations of types 9 and 12 at
// indexes 0 and 1, so the steps can delete the first or the last one and undoRedo can select index
// 1.
TProgramme TwoEquations()
{
    TProgramme p;
    p.Reset();
    p.Parametres.fill("00");
    p.AddEquation(new TEquation(Equation(9, "Premiere")));
    p.AddEquation(new TEquation(Equation(12, "Seconde")));
    return p;
}

using Step = std::function<void(TProgramDocument&)>;

} // namespace

// Registers the lambda type with Qt's metatype system, which QTest::addColumn<Step> and QFETCH
// need to carry it through data rows.
Q_DECLARE_METATYPE(Step)

class ProgramDocumentTest : public QObject {
    Q_OBJECT
private slots:
    // Every kind of step: undone, the program is the same byte for byte and the same
    // equation is shown; redone, it is the changed program again.
    void undoRedo_data()
    {
        // clang-format off
        QTest::addColumn<Step>("step");
        QTest::newRow("operand") << Step([](TProgramDocument& d) { d.SetOperand(0, 1, "pow1"); });
        QTest::newRow("output names") << Step([](TProgramDocument& d) { d.SetOperand(1, 3, "pow2", true); });
        // The setup edit's history is cleared, so the inversion is the only step left on the stack
        // and the single undo in undoRedo takes back just that step.
        QTest::newRow("invert") << Step([](TProgramDocument& d) {
            d.SetOperand(0, 1, "pow1");
            d.UndoStack()->clear();
            d.InvertOperand(0, 1);
        });
        // As for "invert": the operand is filled first and that history dropped, so the tested
        // step is writing an empty text over an existing name.
        QTest::newRow("clear") << Step([](TProgramDocument& d) {
            d.SetOperand(0, 1, "pow1");
            d.UndoStack()->clear();
            d.SetOperand(0, 1, "");
        });
        QTest::newRow("add") << Step([](TProgramDocument& d) { d.AddEquation(Equation(22, "Equation3")); });
        QTest::newRow("delete first") << Step([](TProgramDocument& d) { d.DeleteEquation(0, 0); });
        QTest::newRow("delete last") << Step([](TProgramDocument& d) { d.DeleteEquation(1, 0); });
        QTest::newRow("rename") << Step([](TProgramDocument& d) { d.RenameEquation(1, "Autre"); });
        QTest::newRow("move") << Step([](TProgramDocument& d) { d.MoveEquation(1, 0); });
        QTest::newRow("description") << Step([](TProgramDocument& d) {
            // Each whole-program dialog step edits a copy of the current program and hands it back
            // in one call; one undo must then restore the program as it was.
            TProgramme edited(d.Programme());
            edited.Resume = "Resume";
            edited.Delestage = {"a", "b"};
            d.ChangeDescription(edited);
        });
        QTest::newRow("front panel") << Step([](TProgramDocument& d) {
            TProgramme edited(d.Programme());
            edited.NbTouches = 8;
            edited.FacadeText("BP8") = "Arret";
            d.ChangeFacade(edited);
        });
        QTest::newRow("connectors") << Step([](TProgramDocument& d) {
            TProgramme edited(d.Programme());
            edited.MicText("POW3") = "Pompe";
            d.ChangeConnectors(edited);
        });
        QTest::newRow("parameters") << Step([](TProgramDocument& d) {
            TProgramme edited(d.Programme());
            edited.Parametre("K05") = "1F";
            d.ChangeParametres(edited);
        });
        QTest::newRow("new program") << Step([](TProgramDocument& d) {
            TProgramme fresh(d.Programme());
            fresh.Reset();
            d.NewProgramme(fresh, "Nouveau programme");
        });
        QTest::newRow("read back") << Step([](TProgramDocument& d) {
            TProgramme block;
            block.Reset();
            block.AddEquation(new TEquation(Equation(0, "pow4")));
            d.ReplaceFromBlock(block, "Bloc");
        });
        // clang-format on
    }

    void undoRedo()
    {
        QFETCH(Step, step);
        QTemporaryDir dir;
        const QString path = dir.filePath("prog.KRV");
        QVERIFY(TwoEquations().SaveToFile(path));
        TProgramDocument doc;
        QVERIFY(doc.Open(path, "Programme : prog", nullptr));
        // Selecting equation 1 makes the selection worth checking: undo must put Current() back to
        // the non-zero index the step found.
        doc.SetCurrent(1);
        step(doc);
        // What the document held before the step being tested, and after it.
        QVERIFY(doc.UndoStack()->canUndo());
        // The before state is read after an undo rather than before the step. This checks that
        // undo itself reproduces that state, and the reference is exactly the state around the
        // last pushed step.
        doc.UndoStack()->undo();
        const QByteArray before = doc.Programme().ToFileBytes();
        const int currentBefore = doc.Current();
        const auto namesBefore = doc.Names();
        doc.UndoStack()->redo();
        const QByteArray after = doc.Programme().ToFileBytes();
        const int currentAfter = doc.Current();
        // Guards against a step that changes nothing, which would make every comparison below pass
        // trivially.
        QVERIFY(before != after);
        // Two rounds show undo and redo can be repeated: a command that only works the first time
        // fails on the second pass.
        for (int round = 0; round < 2; ++round) {
            doc.UndoStack()->undo();
            QCOMPARE(doc.Programme().ToFileBytes(), before);
            QCOMPARE(doc.Current(), currentBefore);
            QCOMPARE(doc.Names(), namesBefore);
            doc.UndoStack()->redo();
            QCOMPARE(doc.Programme().ToFileBytes(), after);
            QCOMPARE(doc.Current(), currentAfter);
        }
    }

    void savedState()
    {
        QTemporaryDir dir;
        TProgramDocument doc;
        QSignalSpy modified(&doc, &TProgramDocument::ModifiedChanged);
        // Opening a file that does not exist returns false and leaves the fresh document
        // unmodified, the starting point for following the flag.
        QVERIFY(doc.Open(dir.filePath("none.KRV"), "", nullptr) == false);
        QVERIFY(!doc.IsModified());
        doc.AddEquation(Equation(9, "Equation1"));
        QVERIFY(doc.IsModified());
        QString error;
        // The document appends ".KRV" to "a" (see FilePath below), and a successful save makes the
        // current undo position the unmodified one.
        QVERIFY(doc.Save(dir.filePath("a"), "Programme : a.KRV", &error));
        QCOMPARE(doc.FilePath(), dir.filePath("a.KRV"));
        QVERIFY(!doc.IsModified());
        doc.SetOperand(0, 1, "pow1");
        QVERIFY(doc.IsModified());
        doc.UndoStack()->undo(); // back to what the file holds
        QVERIFY(!doc.IsModified());
        // Undoing past the save point reaches a program no file holds, so the flag turns back on.
        doc.UndoStack()->undo(); // before the save: not in any file
        QVERIFY(doc.IsModified());
        // The flag flipped five times above; the check asks for at least four ModifiedChanged
        // emissions.
        QVERIFY(modified.count() >= 4);
        // Choosing another equation or writing the same text again is no change.
        doc.UndoStack()->redo();
        // SetOperand returns false and records nothing when slot 1 of equation 0 already holds
        // that text, here the empty one.
        QVERIFY(!doc.SetOperand(0, 1, ""));
        doc.SetCurrent(0);
        QVERIFY(!doc.IsModified());
    }

    // New and read-back start the history again with one step that undo takes back,
    // restoring whether the program before was saved.
    void replacingStartsTheHistory_data()
    {
        // clang-format off
        QTest::addColumn<bool>("fromBlock");
        QTest::addColumn<bool>("editedBefore");
        QTest::newRow("new, saved before") << false << false;
        QTest::newRow("new, unsaved before") << false << true;
        QTest::newRow("read-back, saved before") << true << false;
        QTest::newRow("read-back, unsaved before") << true << true;
        // clang-format on
    }

    void replacingStartsTheHistory()
    {
        QFETCH(bool, fromBlock);
        QFETCH(bool, editedBefore);
        QTemporaryDir dir;
        const QString path = dir.filePath("prog.KRV");
        QVERIFY(TwoEquations().SaveToFile(path));
        TProgramDocument doc;
        QSignalSpy captions(&doc, &TProgramDocument::CaptionChanged);
        QVERIFY(doc.Open(path, "Programme : prog", nullptr));
        // The rename puts a step on the history, so the replacement is seen to drop it. When
        // editedBefore is false it is undone at once, leaving the program in its saved state with
        // the rename still redoable.
        doc.RenameEquation(0, "X");
        if (!editedBefore)
            doc.UndoStack()->undo();
        const QByteArray before = doc.Programme().ToFileBytes();
        TProgramme other;
        other.Reset();
        if (fromBlock)
            doc.ReplaceFromBlock(other, "Bloc 1");
        else
            doc.NewProgramme(other, "Nouveau programme");
        // Exactly one step: the earlier history is gone and the replacement itself can be undone.
        QCOMPARE(doc.UndoStack()->count(), 1);
        QVERIFY(doc.IsModified());
        QVERIFY(doc.FilePath().isEmpty());
        // The name mode follows the source: a read-back block uses Generic operand names, a new
        // program uses Program ones.
        QCOMPARE(doc.Names(),
                 fromBlock ? TProgramDocument::OperandNames::Generic : TProgramDocument::OperandNames::Program);
        QCOMPARE(doc.Current(), -1);
        // One undo restores the program bytes, whether it was saved, the file path, the caption
        // and the selection of equation 0.
        doc.UndoStack()->undo();
        QCOMPARE(doc.Programme().ToFileBytes(), before);
        QCOMPARE(doc.IsModified(), editedBefore);
        QCOMPARE(doc.FilePath(), path);
        QCOMPARE(doc.Caption(), QString("Programme : prog"));
        QCOMPARE(doc.Current(), 0);
        // The last CaptionChanged signal carries the restored caption, not the one the replacement
        // set.
        QCOMPARE(captions.last().at(0).toString(), QString("Programme : prog"));
    }

    void openKeepsTheProgramWhenUnreadable()
    {
        QTemporaryDir dir;
        TProgramDocument doc;
        doc.AddEquation(Equation(9, "Equation1"));
        const QByteArray before = doc.Programme().ToFileBytes();
        QStringList problems;
        // A directory named like a program file cannot be read. Open returns false with one
        // problem, and the program and its history (the earlier add) are untouched.
        QVERIFY(QDir(dir.path()).mkdir("dossier.KRV"));
        QVERIFY(!doc.Open(dir.filePath("dossier.KRV"), "x", &problems));
        QCOMPARE(problems.size(), 1);
        QVERIFY(problems[0].startsWith("Impossible d'ouvrir le fichier"));
        QCOMPARE(doc.Programme().ToFileBytes(), before);
        QVERIFY(doc.UndoStack()->canUndo());

        // A file of another kind named .KRV (random bytes, a text) is no program: refused,
        // the program shown kept, rather than opened as an empty program.
        for (const QByteArray& bytes : {QByteArray("\x7F"
                                                   "ELF\x02\x01\x01 \x00\xff\xfe binary\n",
                                                   20),
                                        QByteArray("Liste des courses\r\npain=2\r\n")}) {
            // The problem list is reused from the previous open; its size staying 1 shows Open
            // replaces the list rather than adding to it.
            const QString other = dir.filePath("autre.KRV");
            QFile o(other);
            QVERIFY(o.open(QIODevice::WriteOnly | QIODevice::Truncate));
            o.write(bytes);
            o.close();
            QVERIFY(!doc.Open(other, "x", &problems));
            QCOMPARE(problems.size(), 1);
            QVERIFY2(problems[0].contains("n'est pas un programme ZIV8O5"), qPrintable(problems[0]));
            QCOMPARE(doc.Programme().ToFileBytes(), before);
            QVERIFY(doc.FilePath().isEmpty());
        }

        // A file with an equation of no known type is opened, and says what it left out.
        const QString damaged = dir.filePath("abime.KRV");
        QFile f(damaged);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Equation 1 has type 40, no known type. The open still succeeds, drops that equation,
        // keeps A and C, reports one problem, and starts a clean history with nothing to undo.
        f.write(
            "[EQUATION0]\r\nNom=A\r\nType=9\r\n[EQUATION1]\r\nNom=B\r\nType=40\r\n[EQUATION2]\r\nNom=C\r\nType=9\r\n");
        f.close();
        QVERIFY(doc.Open(damaged, "x", &problems));
        QCOMPARE(problems.size(), 1);
        QCOMPARE(doc.Programme().GetNbEquation(), 2);
        QVERIFY(!doc.UndoStack()->canUndo());
        QVERIFY(!doc.IsModified());
    }

    void failedSaveChangesNothing()
    {
        QTemporaryDir dir;
        TProgramDocument doc;
        doc.AddEquation(Equation(9, "Equation1"));
        QString error;
        // The directory "absent" does not exist, so the write fails. The error begins with
        // "Impossible d'écrire dans", and the document stays modified with no path and no caption.
        QVERIFY(!doc.Save(dir.filePath("absent/prog.KRV"), "y", &error));
        QVERIFY(error.startsWith(QString::fromUtf8("Impossible d'écrire dans")));
        QVERIFY(doc.IsModified());
        QVERIFY(doc.FilePath().isEmpty());
        QVERIFY(doc.Caption().isEmpty());
    }
};

ZIV_TEST(ProgramDocumentTest)
#include "ProgramDocumentTest.moc"
