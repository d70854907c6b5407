#pragma once
// The developer mode without the main window: a folder with the settings file (its
// addressing table), the dictionary and the front panel pictures; the context with a
// scripted prompt, a recording host, scripted description and connector dialogs and
// equation type chooser; the program document; on demand a link session over an in-process
// virtual block of the test's own. Editor builds the whole frame on it; the parts' tests
// build one part on a window of its own (PartWindow).
#include "common/Files.h"
#include "common/LinkDoubles.h"
#include "common/ModalScript.h"
#include "common/ScriptedPrompt.h"
#include "document/ProgramDocument.h"
#include "editor/DevelopperFrame.h"
#include "link/LinkSession.h"
#include "model/ConfigSysteme.h"
#include "model/Dictionary.h"
#include "model/EquationShapes.h"
#include "model/Programme.h"
#include "model/Text.h"
#include "sim/port/VirtualPort.h"
#include "ui/AppContext.h"
#include "ui/LadderSheet.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QtTest>
#include <deque>
#include <functional>
#include <memory>

namespace ziv::test {

// The settings file's addressing table: every bit with its "B" form (code + 0x80), and the
// constants.
inline QByteArray AddressingSettings()
{
    QByteArray s = "[ADRESSAGE]\r\n";
    int code = 0;
    auto bit = [&](const QByteArray& name) {
        s += name + "=" + QByteArray::number(code, 16).rightJustified(2, '0').toUpper() + "\r\n";
        s += "B" + name + "=" + QByteArray::number(code + 0x80, 16).toUpper() + "\r\n";
        ++code;
    };
    for (int n = 1; n <= 12; ++n)
        bit("pow" + QByteArray::number(n));
    for (int n = 1; n <= 4; ++n)
        bit("ent" + QByteArray::number(n) + "m");
    for (int n = 1; n <= 4; ++n)
        bit("ent" + QByteArray::number(n) + "p");
    for (int n = 1; n <= 8; ++n)
        bit("signal_bp" + QByteArray::number(n));
    for (int n = 1; n <= 8; ++n)
        bit("led_b" + QByteArray::number(n));
    for (int n = 2; n <= 7; ++n)
        bit("led_t" + QByteArray::number(n));
    s += "V=7E\r\nF=7F\r\n";
    return s;
}

inline const QByteArray kEditorDico = "[LANGUE0]\r\nTitreMess2=Suppression\r\nMess2=Supprimer l'equation\r\n"
                                      "TitreMess3=Transfert\r\nMess3=Erreur de transfert\r\n"
                                      "TitreMess4=Programme en cours\r\nMess4=Remplacer le programme ?\r\n"
                                      "Mess5=, existe deja. Le remplacer ?\r\nTitreMess6=Attention\r\n"
                                      "TitreMess7=Programme incomplet\r\nMess7=Equations incompletes\r\n"
                                      "Texte3=Nouveau programme\r\nTexte5=Programme :\r\n";

// The prompt of these tests also answers the input box, and keeps the folder each file
// dialog opened in.
class EditorPrompt : public ScriptedPrompt {
public:
    QString OpenFileName(const QString& caption, const QString& dir, const QString& filter) override
    {
        Dirs << dir;
        return ScriptedPrompt::OpenFileName(caption, dir, filter);
    }
    QString SaveFileName(const QString& caption, const QString& dir, const QString& filter) override
    {
        Dirs << dir;
        return ScriptedPrompt::SaveFileName(caption, dir, filter);
    }
    QStringList Dirs;
    QString InputText(const QString&, const QString&, const QString&, bool* ok) override
    {
        if (ok)
            *ok = InputOk;
        return Input;
    }
    QString Input;
    bool InputOk = true;
};

inline ModalScript::Step Validate(const char* button)
{
    return [button](QDialog* d) { Press(d, button); };
}
inline const char* const kFacadeOk = "pbOk";
inline const char* const kFacadeCancel = "pbAbort";
inline const char* const kParametresOk = "pbValider";
inline const char* const kParametresCancel = "pbAbandon";

// A program of equations of those types and names; outputs 1 to 9 wired under their
// generic names, K01 the equation count.
inline TProgramme ProgrammeOf(const std::vector<std::pair<int, std::string>>& equations)
{
    TProgramme p;
    p.Reset();
    p.Parametres.fill("00");
    for (int n = 1; n <= 9; ++n)
        p.Mic[size_t(MicPOW(n))] = "pow" + std::to_string(n);
    for (const auto& [type, nom] : equations) {
        auto* e = new TEquation;
        e->SetType(type);
        e->SetNom(nom);
        p.AddEquation(e);
    }
    p.Parametre("K01") = Hex2(p.GetNbEquation());
    return p;
}

inline QStringList EquationNames(const TProgramme& p)
{
    QStringList names;
    for (int i = 0; i < p.GetNbEquation(); ++i)
        names << FromCp1252(p.GetEquation(i)->GetNom());
    return names;
}

inline QStringList Entries(const QComboBox* list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->itemText(i);
    return names;
}

struct EditorContext {
    QTemporaryDir dir;
    EditorPrompt prompt;
    TRecordingHost host;
    TConfigSysteme config;
    TDico dico;
    TProgramDocument doc;
    TAppContext ctx;
    // The context's description and connector dialogs: what they do to the program, and
    // whether they are validated. Each call is written into Seen of the script given.
    std::function<bool(TProgramme&)> describe = [](TProgramme&) { return true; };
    std::function<bool(TProgramme&)> connectors = [](TProgramme&) { return true; };
    QStringList* seen = nullptr;
    int nextType = 9; // what the type chooser gives
    std::shared_ptr<sim::TVirtualBlock> block;
    std::unique_ptr<TLinkSession> link;

    EditorContext()
    {
        WriteFile(File("ParamZIV8O5.INI"), AddressingSettings());
        WriteFile(File("Dico.ini"), kEditorDico);
        QDir(dir.path()).mkpath("Pictos");
        QImage panel(190, 140, QImage::Format_RGB32);
        panel.fill(Qt::gray);
        panel.save(File("Pictos/Boitier6t.bmp"), "BMP");
        panel.save(File("Pictos/Boitier8t.bmp"), "BMP");
        dico.LoadDico(File("Dico.ini"), 0);
        config.LoadAddressing(File("ParamZIV8O5.INI")); // as the main window does at start
        ctx.Config = &config;
        ctx.Host = &host;
        ctx.Prompt = &prompt;
        ctx.Dico = &dico;
        ctx.ExeDir = dir.path();
        ctx.SettingsPath = File("ParamZIV8O5.INI");
        ctx.ChooseEquationType = [this](QWidget*) { return nextType; };
        ctx.EditDescription = [this](TProgramme& p, QWidget*) {
            if (seen)
                *seen << "description";
            return describe(p);
        };
        ctx.EditConnectors = [this](TProgramme& p, QWidget*) {
            if (seen)
                *seen << "connectors";
            return connectors(p);
        };
        ctx.Transfer.ResetPauseMs = ctx.Transfer.WritePauseMs = 0;
        ctx.Transfer.LogPath = File("EnvoiKRV.txt");
    }
    ~EditorContext()
    {
        ctx.Link = nullptr;
        link.reset();
    }

    // A link session over a virtual block of this test, answering at once.
    void ConnectBlock()
    {
        block = std::make_shared<sim::TVirtualBlock>();
        block->BusyMs = 0;
        link = std::make_unique<TLinkSession>(host, VirtualPortName, std::make_unique<TVirtualBlockPort>(block));
        ctx.Link = link.get();
    }

    QString File(const QString& name) const { return dir.filePath(name); }
    QString Status() const { return host.statuses.empty() ? QString() : FromCp1252(host.statuses.back()); }
    QString Caption() const { return host.captions.empty() ? QString() : FromCp1252(host.captions.back()); }
    QByteArray Bytes() const { return doc.Programme().ToFileBytes(); }
    QStringList Equations() const { return EquationNames(doc.Programme()); }
    // A program written aside, then opened by the document.
    void Load(const TProgramme& p, const QString& name = QStringLiteral("base.KRV"))
    {
        TProgramme copy(p);
        QVERIFY(copy.SaveToFile(File(name)));
        QStringList problems;
        QVERIFY(doc.Open(File(name), "Programme :" + File(name), &problems));
    }
};

// A part built alone: a window with one toolbar row for its buttons.
struct PartWindow {
    QWidget window;
    QBoxLayout* row = nullptr;
    PartWindow()
    {
        window.resize(800, 600);
        auto* bar = new QWidget(&window);
        bar->setGeometry(0, 0, 800, 29);
        auto* layout = new QHBoxLayout(bar);
        row = new QHBoxLayout;
        layout->addLayout(row);
    }
};

// Works the sheet under root as a user does: clicks on cells, types into the pick list,
// presses keys, opens the popup menu.
struct SheetDriver {
    QWidget* root = nullptr;
    QTabBar* tabs = nullptr;
    TLadderSheet* grid = nullptr;
    QComboBox* pickList = nullptr;

    void Attach(QWidget* window)
    {
        root = window;
        tabs = Child<QTabBar>(root, "tcEquation");
        grid = Child<TLadderSheet>(root, "dgEquation");
        pickList = Child<QComboBox>(root, "cbBit");
        root->show();
        QApplication::setActiveWindow(root);
    }
    template <class W = QWidget>
    W* Get(const char* name) const
    {
        return Child<W>(root, name);
    }
    void Click(const char* name) const { test::Click(Get(name)); }
    QStringList Tabs() const
    {
        QStringList names;
        for (int i = 0; i < tabs->count(); ++i)
            names << tabs->tabText(i);
        return names;
    }
    QStringList PickList() const { return Entries(pickList); }
    void SelectCell(int column, int row) const
    {
        grid->scrollTo(grid->model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(column, row).center());
    }
    void Type(const QString& text, Qt::Key end = Qt::Key_Return) const
    {
        QLineEdit* edit = pickList->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, end);
    }
    void SetOperand(int column, int row, const QString& text) const
    {
        SelectCell(column, row);
        Type(text);
    }
    // A key on the sheet, its window active (the window's shortcuts need it; the offscreen
    // platform leaves a closed popup menu the active window).
    void Key(int key, Qt::KeyboardModifiers mods = Qt::ControlModifier) const
    {
        QApplication::setActiveWindow(root);
        QTest::keyClick(grid, Qt::Key(key), mods);
    }
    void Undo() const { Key(Qt::Key_Z); }
    void Redo() const { Key(Qt::Key_Y); }
    // The popup menu of the sheet, opened as a right click on the sheet opens it, with its
    // entries set for what is shown.
    QMenu* OpenMenu() const
    {
        const QPoint at(5, 5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &event);
        auto* menu = Get<QMenu>("pmEquation");
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000))
            qWarning("the popup menu did not open");
        return menu;
    }
    // The state of each entry of the popup menu, in order, as it opens.
    QList<bool> MenuStates() const
    {
        QMenu* menu = OpenMenu();
        QList<bool> states;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                states << a->isEnabled();
        menu->hide();
        return states;
    }
    // An entry of the popup menu, chosen.
    void Choose(const char* entry) const
    {
        QMenu* menu = OpenMenu();
        auto* action = Child<QAction>(menu, entry);
        menu->hide();
        QVERIFY2(action->isEnabled(), entry);
        action->trigger();
    }
};

// The whole frame on its own window, shown for editing and active.
struct Editor : EditorContext, SheetDriver {
    std::unique_ptr<TDevelopperFrame> frame;

    explicit Editor(bool withLink = true)
    {
        if (withLink)
            ConnectBlock();
        ctx.Document = &doc;
        frame = std::make_unique<TDevelopperFrame>(ctx);
        frame->ShowForEditing();
        Attach(frame.get());
    }
    ~Editor() { frame.reset(); }

    const TEquation* Shown() const { return doc.Programme().GetEquation(tabs->currentIndex()); }
    // A program file written aside, then opened with "Ouvrir".
    void OpenProgramme(const TProgramme& p, const QString& name = QStringLiteral("base.KRV"))
    {
        TProgramme copy(p);
        QVERIFY(copy.SaveToFile(File(name)));
        prompt.FileName = File(name);
        prompt.Answers.push_back(BoxAnswer::Yes); // in case a program is shown
        Click("pbOuvrirProg");
        prompt.Answers.clear();
    }
    void AddEquation(int type)
    {
        nextType = type;
        Click("pbNewEquation");
    }
    // Saves with "Enregistrer": parameters validated as shown, then the file name.
    void Save(ModalScript& script, const QString& path)
    {
        script.Add(Validate(kParametresOk));
        prompt.FileName = path;
        Click("pbEnregistrerProg");
    }
};

} // namespace ziv::test
