// The program commands alone, on the document: the counters, the memory rule of the add
// command, the commands offered and locked, opening and saving program files.
#include "editor/ProgramCommands.h"
#include "EditorFixture.h"
#include "common/RandomBytes.h"
#include "common/TestRegistry.h"

#include <QSignalSpy>
#include <QUndoStack>

using namespace ziv;
using namespace ziv::test;

namespace {

struct Commands : EditorContext {
    PartWindow part;
    IProgramCommands* commands = nullptr;

    Commands()
    {
        commands = CreateProgramCommands(ctx, doc, {part.row, part.row, part.row}, &part.window);
        commands->move(4, 100);
        part.window.show();
    }
    template <class W = QWidget>
    W* Get(const char* name) const
    {
        return Child<W>(&part.window, name);
    }
    void Click(const char* name) const { test::Click(Get(name)); }
    QString Counter(const char* name) const { return Get<QLineEdit>(name)->text(); }
    QColor CounterColour(const char* name) const { return Get(name)->palette().color(QPalette::Text); }
};

const char* const kAlwaysOffered[] = {"pbNouveauProg", "pbOuvrirProg", "pbNewEquation"};
const char* const kOfferedWithAProgram[] = {"pbEnregistrerProg",  "pbPrint",        "pbConfigDescriptif",
                                            "pbConfigConnecteur", "pbConfigFacade", "pbConfigParamK"};

} // namespace

class ProgramCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void counters_data()
    {
        // clang-format off
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<QColor>("colour");
        QList<int> t199(16, 0), t200(16, 0), t252(21, 0);
        t199 << 12 << 9;
        t200 << 3 << 9;
        QTest::newRow("none")        << QList<int>() << "0"  << QColor(0, 255, 0);
        QTest::newRow("199")         << t199         << "199" << QColor(0, 255, 0);
        QTest::newRow("200")         << t200         << "200" << QColor(255, 255, 0);
        QTest::newRow("21 x type 0") << t252         << "252" << QColor(255, 0, 0);
        // clang-format on
    }
    void counters()
    {
        QFETCH(QList<int>, types);
        QFETCH(QString, bytes);
        QFETCH(QColor, colour);
        Commands c;
        // From red back to the colour of the count.
        c.Load(ProgrammeOf(std::vector<std::pair<int, std::string>>(21, {0, "R"})), "red.KRV");
        std::vector<std::pair<int, std::string>> equations;
        for (int t : types)
            equations.push_back({t, "E"});
        c.Load(ProgrammeOf(equations));
        QCOMPARE(c.Counter("leNbOctet"), bytes);
        QCOMPARE(c.Counter("leNbEquation"), QString::number(types.size()));
        QCOMPARE(c.CounterColour("leNbOctet"), colour);
        QCOMPARE(c.CounterColour("leNbEquation"), QColor(0, 255, 0));
    }

    // 256 bytes may be used to the last one.
    void memoryRule_data()
    {
        // clang-format off
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("250 + 5 + 1") << 6 << true;
        QTest::newRow("250 + 6 + 1") << 2 << false;
        // clang-format on
    }
    void memoryRule()
    {
        QFETCH(int, type);
        QFETCH(bool, accepted);
        Commands c;
        std::vector<std::pair<int, std::string>> equations(20, {0, "E"});
        equations.push_back({1, "F1"});
        equations.push_back({1, "F2"});
        c.Load(ProgrammeOf(equations));
        QCOMPARE(c.Counter("leNbOctet"), QString("250"));
        c.nextType = type;
        c.Click("pbNewEquation");
        if (accepted) {
            QCOMPARE(c.Counter("leNbOctet"), QString("256"));
            QCOMPARE(c.Equations().size(), 23);
            QCOMPARE(c.Equations().last(), QString("Equation23"));
            QCOMPARE(c.doc.Programme().GetEquation(22)->GetType(), type);
            QCOMPARE(c.doc.Current(), 22);
            QCOMPARE(c.Status(), QString::fromUtf8("Equation Equation23 ajoutée !"));
        } else {
            QCOMPARE(c.Counter("leNbOctet"), QString("250"));
            QCOMPARE(c.Equations().size(), 22);
            QCOMPARE(c.Status(), QString::fromUtf8("Impossible d'ajouter cette équation, mémoire pleine !"));
            QVERIFY(!c.doc.IsModified());
        }
    }

    // The commands that work on a program come once there is one, and stay; a transfer
    // locks them all.
    void commandsOffered()
    {
        Commands c;
        QSignalSpy editing(c.commands, &IProgramCommands::EditingStarted);
        int printed = 0;
        c.ctx.PrintTechnicalFile = [&printed](QWidget*) { ++printed; };
        for (const char* name : kAlwaysOffered)
            QVERIFY2(c.Get(name)->isEnabled(), name);
        for (const char* name : kOfferedWithAProgram)
            QVERIFY2(!c.Get(name)->isEnabled(), name);
        QVERIFY(!c.Get("pbSuppEquation")->isEnabled());
        QVERIFY(!c.commands->Editing());

        c.Load(ProgrammeOf({{9, "A"}}));
        QCOMPARE(editing.count(), 1);
        QVERIFY(c.commands->Editing());
        for (const char* name : kOfferedWithAProgram)
            QVERIFY2(c.Get(name)->isEnabled(), name);
        QVERIFY(c.Get("pbSuppEquation")->isEnabled());
        c.Click("pbPrint");
        QCOMPARE(printed, 1);

        // The last equation deleted: nothing more to delete, the rest stays.
        c.prompt.Answers = {BoxAnswer::Yes};
        c.commands->DeleteEquation();
        QCOMPARE(c.doc.Programme().GetNbEquation(), 0);
        QVERIFY(!c.Get("pbSuppEquation")->isEnabled());
        QVERIFY(c.Get("pbEnregistrerProg")->isEnabled());

        // Locked: every button off, every command refused, the program untouched.
        c.commands->SetLocked(true);
        for (const char* name : kAlwaysOffered)
            QVERIFY2(!c.Get(name)->isEnabled(), name);
        for (const char* name : kOfferedWithAProgram)
            QVERIFY2(!c.Get(name)->isEnabled(), name);
        const QByteArray bytes = c.Bytes();
        c.prompt.Boxes.clear();
        c.commands->Undo();
        c.commands->MoveEquation(1);
        QVERIFY(!c.commands->OpenProgramFile(c.File("base.KRV")));
        c.Click("pbNouveauProg"); // a disabled button takes no click
        QCOMPARE(c.Bytes(), bytes);
        QVERIFY(c.prompt.Boxes.empty());
        c.commands->SetLocked(false);
        for (const char* name : kOfferedWithAProgram)
            QVERIFY2(c.Get(name)->isEnabled(), name);
        c.commands->Undo();
        QCOMPARE(c.Equations(), QStringList({"A"}));
        QCOMPARE(editing.count(), 1);
    }

    void saveCommand()
    {
        Commands c;
        c.Load(ProgrammeOf({{9, "A"}}));
        ModalScript script;
        // Where to first: the file dialog cancelled, no parameters dialog, nothing written.
        c.prompt.FileName = QString();
        c.Click("pbEnregistrerProg");
        QVERIFY(script.Seen.isEmpty());
        // The parameters not validated: nothing written.
        script.Add(Validate(kParametresCancel));
        c.prompt.FileName = c.File("nouveau");
        c.Click("pbEnregistrerProg");
        QVERIFY(script.Done());
        QVERIFY(!QFile::exists(c.File("nouveau.KRV")));

        // A name without extension is written with ".KRV"; the status bar says where.
        script.Add(Validate(kParametresOk));
        c.Click("pbEnregistrerProg");
        QVERIFY(QFile::exists(c.File("nouveau.KRV")));
        QCOMPARE(c.Status(),
                 QString::fromUtf8("Programme enregistré dans ") + QDir::toNativeSeparators(c.File("nouveau.KRV")));
        QCOMPARE(c.Caption(), QString("Programme :") + QDir::toNativeSeparators(c.File("nouveau.KRV")));
        QCOMPARE(c.doc.FilePath(), c.File("nouveau.KRV"));
        QVERIFY(!c.doc.IsModified());

        // Onto an existing file: the question; No leaves the file as it was.
        c.doc.SetOperand(0, 1, "pow2");
        // An edit not saved yet: the caption says so, and stops saying it once undone.
        QCOMPARE(c.Caption(), QString("Programme :") + QDir::toNativeSeparators(c.File("nouveau.KRV")) + " *");
        c.doc.UndoStack()->undo();
        QCOMPARE(c.Caption(), QString("Programme :") + QDir::toNativeSeparators(c.File("nouveau.KRV")));
        c.doc.UndoStack()->redo();
        const QByteArray old = ReadFile(c.File("nouveau.KRV"));
        c.prompt.Answers = {BoxAnswer::No}; // asked before the parameters: none are shown
        c.prompt.FileName = c.File("nouveau.KRV");
        c.Click("pbEnregistrerProg");
        QCOMPARE(c.prompt.Boxes.back().Title, QString("Attention"));
        QCOMPARE(c.prompt.Boxes.back().Text,
                 "Le fichier " + QDir::toNativeSeparators(c.File("nouveau.KRV")) + ", existe deja. Le remplacer ?");
        QCOMPARE(ReadFile(c.File("nouveau.KRV")), old);
        c.prompt.Answers = {BoxAnswer::Yes};
        script.Add(Validate(kParametresOk));
        c.Click("pbEnregistrerProg");
        QVERIFY(ReadFile(c.File("nouveau.KRV")).contains("Bit1=pow2"));

        // A file that cannot be written: an error box naming it, the caption unchanged.
        c.doc.SetOperand(0, 1, "pow3");
        const QString caption = c.Caption(); // with its mark of changes not saved
        c.prompt.Boxes.clear();
        script.Add(Validate(kParametresOk));
        c.prompt.FileName = c.File("absent/prog.KRV");
        c.Click("pbEnregistrerProg");
        QCOMPARE(c.prompt.Boxes.size(), size_t(1));
        QCOMPARE(c.prompt.Boxes[0].Style, BoxStyle::Error);
        QVERIFY(c.prompt.Boxes[0].Text.startsWith(QString::fromUtf8("Impossible d'écrire dans")));
        QVERIFY(c.prompt.Boxes[0].Text.contains("prog.KRV"));
        QVERIFY2(c.prompt.Boxes[0].Text.endsWith(QString::fromUtf8("n'existe pas")),
                 qPrintable(c.prompt.Boxes[0].Text));
        QCOMPARE(c.Status(), QString()); // the last save's text is no longer true
        QCOMPARE(c.Caption(), caption);
        QVERIFY(c.doc.IsModified());
        QVERIFY(script.Done());
    }

    void openCommand()
    {
        Commands c;
        TProgramme base = ProgrammeOf({{9, "A"}, {12, "B"}});
        QVERIFY(base.SaveToFile(c.File("base.KRV")));
        c.prompt.FileName = c.File("base.KRV");
        c.Click("pbOuvrirProg");
        QCOMPARE(c.prompt.Dirs, QStringList({QDir::homePath()})); // not the folder the tool started in
        QCOMPARE(c.Equations(), QStringList({"A", "B"}));
        QCOMPARE(c.doc.Current(), 0);
        QVERIFY(c.Get("pbEnregistrerProg")->isEnabled());
        QCOMPARE(c.Caption(), QString("Programme :") + QDir::toNativeSeparators(c.File("base.KRV")));
        QVERIFY(c.prompt.Boxes.empty()); // no program shown before: no question
        const QByteArray bytes = c.Bytes();

        // The file dialogs open where the last file was chosen.
        c.doc.SetOperand(0, 1, "pow2");
        c.prompt.FileName = c.File("ailleurs/x.KRV");
        QVERIFY(QDir(c.dir.path()).mkdir("ailleurs"));
        ModalScript script({Validate(kParametresOk), Validate(kParametresOk)});
        c.Click("pbEnregistrerProg");
        QCOMPARE(c.prompt.Dirs.back(), c.dir.path());
        c.Click("pbEnregistrerProg");
        QCOMPARE(c.prompt.Dirs.back(), c.File("ailleurs"));
        c.doc.UndoStack()->undo();
        QVERIFY(base.SaveToFile(c.File("base.KRV")));
        c.prompt.FileName = c.File("base.KRV");
        c.prompt.Answers = {BoxAnswer::Yes};
        c.Click("pbOuvrirProg");
        QCOMPARE(c.Bytes(), bytes);
        c.prompt.Boxes.clear();

        // The question before the program is replaced: No stops there.
        c.prompt.Answers = {BoxAnswer::No};
        c.prompt.FileName = c.File("absent.KRV");
        c.Click("pbOuvrirProg");
        QCOMPARE(c.prompt.Boxes.size(), size_t(1));
        QCOMPARE(c.prompt.Boxes[0].Title, QString("Programme en cours"));

        // A file of another kind, and 3,000 random bytes named .KRV: refused with a word,
        // the program, its caption and its history as they were.
        const QString caption = c.Caption();
        WriteFile(c.File("notes.txt"), "[BLOC]\r\n");
        WriteFile(c.File("bruit.KRV"), RandomBytes(3000));
        const std::pair<const char*, const char*> refused[] = {
            {"notes.txt", "un programme est un fichier .KRV"},
            {"bruit.KRV", "n'est pas un programme ZIV8O5"},
        };
        for (const auto& [name, why] : refused) {
            c.prompt.Boxes.clear();
            c.prompt.FileName = c.File(name);
            c.prompt.Answers = {BoxAnswer::Yes};
            c.Click("pbOuvrirProg");
            QCOMPARE(c.prompt.Boxes.size(), size_t(2));
            QCOMPARE(c.prompt.Boxes[1].Style, BoxStyle::Warning);
            QVERIFY2(c.prompt.Boxes[1].Text.contains(QString::fromUtf8(why)), qPrintable(c.prompt.Boxes[1].Text));
            QVERIFY(c.prompt.Boxes[1].Text.contains(QDir::toNativeSeparators(c.File(name))));
            QCOMPARE(c.Bytes(), bytes);
            QCOMPARE(c.Caption(), caption);
            QVERIFY(!c.doc.IsModified());
        }

        // The extension in another letter case is a program file all the same.
        c.prompt.Boxes.clear();
        TProgramme other = ProgrammeOf({{0, "X"}});
        QVERIFY(other.SaveToFile(c.File("autre.KRV")));
        QVERIFY(QFile::rename(c.File("autre.KRV"), c.File("autre.krv")));
        c.prompt.FileName = c.File("autre.krv");
        c.prompt.Answers = {BoxAnswer::Yes};
        c.Click("pbOuvrirProg");
        QCOMPARE(c.Equations(), QStringList({"X"}));
        QCOMPARE(c.prompt.Boxes.size(), size_t(1)); // the question only
        QVERIFY(base.SaveToFile(c.File("base.KRV")));
        c.prompt.FileName = c.File("base.KRV");
        c.prompt.Answers = {BoxAnswer::Yes};
        c.Click("pbOuvrirProg");
        QCOMPARE(c.Bytes(), bytes);

        // A file that cannot be read: a warning, the program as it was.
        QVERIFY(QDir(c.dir.path()).mkdir("dossier.KRV"));
        c.prompt.Boxes.clear();
        c.prompt.FileName = c.File("dossier.KRV");
        c.prompt.Answers = {BoxAnswer::Yes};
        c.Click("pbOuvrirProg");
        QCOMPARE(c.prompt.Boxes.size(), size_t(2));
        QCOMPARE(c.prompt.Boxes[1].Style, BoxStyle::Warning);
        QVERIFY(c.prompt.Boxes[1].Text.contains("Impossible d'ouvrir le fichier"));
        QCOMPARE(c.Bytes(), bytes);

        // A file missing an equation: opened, and one warning says what was left out.
        WriteFile(c.File("abime.KRV"),
                  "[EQUATION0]\r\nNom=A\r\nType=9\r\n[EQUATION1]\r\nNom=B\r\n"
                  "Type=40\r\n[EQUATION2]\r\nNom=C\r\nType=12\r\n");
        c.prompt.Boxes.clear();
        c.prompt.FileName = c.File("abime.KRV");
        c.prompt.Answers = {BoxAnswer::Yes};
        c.Click("pbOuvrirProg");
        QCOMPARE(c.Equations(), QStringList({"A", "C"}));
        QCOMPARE(c.prompt.Boxes.size(), size_t(2));
        QVERIFY(c.prompt.Boxes[1].Text.contains("EQUATION1"));
        QVERIFY(!c.doc.UndoStack()->canUndo());
    }
};

ZIV_TEST(ProgramCommandsTest)
#include "ProgramCommandsTest.moc"
