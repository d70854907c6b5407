// One language in every window: the tool started with the shipped dictionary, every window
// opened the way a user opens it (the shell's dialogs and the port search, the flasher and a
// flashing station of three slots, the history, the line's health, the virtual block's
// panel, developer mode with its dialogs and its acceptance test, tester mode with the
// comparison and "Pourquoi ?"), and every text it shows (captions, labels, buttons, group
// boxes, tooltips, list items, table cells, headers, menus, status bar messages, the boxes
// and input boxes it asks through the prompt) compared with the texts of the other
// language's section. In English no text holds a French text that the English section does
// not share, a guillemet or a decimal comma; in French no text holds an English text that
// the French section does not share.
#include "Fixture.h"
#include "app/Application.h"
#include "app/ConfigRSDlg.h"
#include "app/LineHealthDlg.h"
#include "app/LinkFactory.h"
#include "common/Controls.h"
#include "common/ModalScript.h"
#include "common/Programs.h"
#include "common/TestClock.h"
#include "common/TestRegistry.h"
#include "editor/DevelopperFrame.h"
#include "editor/ProgramTests.h"
#include "link/Jobs.h"
#include "link/LinkSession.h"
#include "model/EquationShapes.h"
#include "model/IniFile.h"
#include "model/Text.h"
#include "sim/VirtualBlock.h"
#include "sim/port/VirtualPort.h"
#include "station/FlashStation.h"
#include "tester/FlasherDlg.h"
#include "tester/SlotTile.h"
#include "tester/TesterFrame.h"
#include "tester/WhyDlg.h"
#include "ui/AcceptanceDlg.h"
#include "ui/CompareDlg.h"
#include "ui/LadderSheet.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>

using namespace ziv;
using namespace ziv::test;

namespace {

const QString kShippedDico = QStringLiteral(ZIV_BIN_DIR "/Dico.ini");

// A text shown, and where: "window > control (what)".
struct Shown {
    QString Where;
    QString Text;
};

// The pieces of a section's texts: each cut at its %1, %2... and line breaks, trimmed,
// those of at least three characters that hold a letter.
QSet<QString> Pieces(const char* section)
{
    QSet<QString> pieces;
    for (const auto& [key, value] : TIniFile(kShippedDico).ReadSection(section))
        for (const QString& piece :
             FromCp1252(value).split(QRegularExpression(QStringLiteral("%\\d|\\\\n|\\n")), Qt::SkipEmptyParts)) {
            const QString p = piece.trimmed();
            if (p.size() >= 3 && p.contains(QRegularExpression(QStringLiteral("\\p{L}"))))
                pieces << p;
        }
    return pieces;
}

// A text found whole in a shown text, not as part of a longer word ("Non" is not found in
// "None").
// Whether text holds piece as a whole: no letter just before it, nor just after. A plain
// search, not a pattern: the pieces of both languages are thousands, the texts shown hundreds,
// and the check must stay fast under the sanitizers too.
bool HoldsWhole(const QString& text, const QString& piece)
{
    for (qsizetype at = text.indexOf(piece); at >= 0; at = text.indexOf(piece, at + 1)) {
        const qsizetype end = at + piece.size();
        if ((at == 0 || !text.at(at - 1).isLetter()) && (end >= text.size() || !text.at(end).isLetter()))
            return true;
    }
    return false;
}

// The pieces of one language that the other does not share: in French, those that no French
// piece holds either ("Type" of an English text is French too when a French text holds it).
QStringList OnlyIn(const char* section, const char* other)
{
    const QSet<QString> others = Pieces(other);
    const bool english = QByteArray(section) == "LANGUE1";
    // Every piece of the other language in one text, apart: a piece found whole in it is in one of them.
    const QString joined = QStringList(others.begin(), others.end()).join(QChar(0x1));
    QStringList only;
    for (const QString& p : Pieces(section)) {
        if (others.contains(p))
            continue;
        if (english && HoldsWhole(joined, p))
            continue;
        only << p;
    }
    return only;
}

QString NameOf(const QObject* o)
{
    return o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName();
}

// With ZIV_SCREENSHOT_DIR set (a run under xvfb-run), each window collected is saved there
// as a picture, named after its label and this suffix (the language).
QString gShotSuffix;

// Every text that window shows, each with the control that shows it.
void Collect(QWidget* window, const QString& label, QList<Shown>& out)
{
    if (const QString dir = qEnvironmentVariable("ZIV_SCREENSHOT_DIR"); !dir.isEmpty() && window->isWindow())
        window->grab().save(
            QStringLiteral("%1/%2-%3.png").arg(dir, QString(label).replace(QLatin1Char(' '), '-'), gShotSuffix));
    auto add = [&](const QObject* o, const char* what, const QString& text) {
        if (!text.trimmed().isEmpty())
            out.append({QStringLiteral("%1 > %2 (%3)").arg(label, NameOf(o), QLatin1String(what)), text});
    };
    add(window, "title", window->windowTitle());
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        if (w != window && !w->isVisibleTo(window))
            continue;
        add(w, "tooltip", w->toolTip());
        for (const QAction* a : w->actions()) {
            add(a, "menu", a->text());
            add(a, "tooltip", a->toolTip());
        }
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            add(w, "text", b->text());
        else if (auto* l = qobject_cast<QLabel*>(w))
            add(w, "text", l->text());
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            add(w, "title", g->title());
        else if (auto* s = qobject_cast<QStatusBar*>(w))
            add(w, "message", s->currentMessage());
        else if (auto* p = qobject_cast<QPlainTextEdit*>(w); p && p->isReadOnly())
            add(w, "text", p->toPlainText());
        else if (auto* e = qobject_cast<QLineEdit*>(w); e && e->isReadOnly())
            add(w, "text", e->text());
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i)
                add(w, "item", c->itemText(i));
        if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i)
                add(w, "tab", t->tabText(i));
        if (auto* h = qobject_cast<QHeaderView*>(w); h && h->model())
            for (int i = 0; i < h->count(); ++i)
                add(w, "header", h->model()->headerData(i, h->orientation()).toString());
        else if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model()) {
            // Every cell of a list or table, with its tooltip.
            const QAbstractItemModel* m = v->model();
            for (int r = 0; r < std::min(m->rowCount(v->rootIndex()), 200); ++r)
                for (int c = 0; c < m->columnCount(v->rootIndex()); ++c) {
                    const QModelIndex cell = m->index(r, c, v->rootIndex());
                    add(w, "cell", cell.data().toString());
                    add(w, "cell tooltip", cell.data(Qt::ToolTipRole).toString());
                }
        }
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(w))
            add(w, "text", spin->text());
    }
    // The context menus' entries, shown or not.
    for (const QAction* a : window->findChildren<QAction*>())
        add(a, "menu", a->text());
}

// The prompt that also keeps what the input boxes and file dialogs show.
class RecordingPrompt : public ScriptedPrompt {
public:
    QString OpenFileName(const QString& caption, const QString& dir, const QString& filter) override
    {
        Asked << caption << filter;
        return ScriptedPrompt::OpenFileName(caption, dir, filter);
    }
    QString SaveFileName(const QString& caption, const QString& dir, const QString& filter) override
    {
        Asked << caption << filter;
        return ScriptedPrompt::SaveFileName(caption, dir, filter);
    }
    QString InputText(const QString& title, const QString& label, const QString& def, bool* ok) override
    {
        Asked << title << label;
        return ScriptedPrompt::InputText(title, label, def, ok);
    }
    QStringList Asked;
};

// The shipped settings (its whole addressing table, the virtual block as the port) in that
// language.
QByteArray Settings(int langue)
{
    QByteArray s = ReadFile(QStringLiteral(ZIV_BIN_DIR "/ParamZIV8O5.INI"));
    s.replace("[LANGUE]\r\nPAYS=0", "[LANGUE]\r\nPAYS=" + QByteArray::number(langue));
    return s;
}

} // namespace

class EveryWindowLanguageTest : public QObject {
    Q_OBJECT
private slots:
    void everyWindowInOneLanguage_data()
    {
        // clang-format off
        QTest::addColumn<int>("langue");
        QTest::newRow("English") << 1;
        QTest::newRow("French") << 0;
        // clang-format on
    }
    void everyWindowInOneLanguage()
    {
        QFETCH(int, langue);
        gShotSuffix = langue == 0 ? QStringLiteral("fr") : QStringLiteral("en");
        RecordingPrompt prompt;
        Installation inst;
        inst.WriteDico(ReadFile(kShippedDico));
        // The station's records in the test's folder.
        QByteArray settings = Settings(langue);
        QVERIFY(settings.contains("PAYS=" + QByteArray::number(langue)) && settings.contains("PORT=BLOC-VIRTUEL"));
        QVERIFY(settings.contains("[HISTORIQUE]\r\nBASE=\r\n"));
        settings.replace("[HISTORIQUE]\r\nBASE=\r\n",
                         "[HISTORIQUE]\r\nBASE=" + inst.dir.filePath(QStringLiteral("flashages.sqlite")).toUtf8() +
                             "\r\n");
        inst.WriteSettings(settings);
        inst.WritePicture(QStringLiteral("Boitier6t.bmp"));
        inst.WritePicture(QStringLiteral("Boitier8t.bmp"));
        TApplicationWindows windows = CreateApplicationWindows(inst.Options(&prompt));
        TPrincipaleDlg* main = windows.Principale.get();
        main->show();
        QApplication::setActiveWindow(main);
        QVERIFY(main->Host().Context().Link);

        QList<Shown> shown;
        // Every message the status bar shows, as it shows it.
        connect(Control<QStatusBar>(main, "StatusBar"), &QStatusBar::messageChanged, this, [&](const QString& m) {
            if (!m.isEmpty())
                shown.append({QStringLiteral("main window > StatusBar (message)"), m});
        });
        connect(main, &QWidget::windowTitleChanged, this, [&](const QString& t) {
            shown.append({QStringLiteral("main window (caption)"), t});
        });
        // Each modal dialog, as it opens: its texts, then the way out.
        auto collectThen = [&](const QString& label, std::function<void(QDialog*)> then) {
            return [&shown, label, then](QDialog* d) {
                Collect(d, label, shown);
                then(d);
            };
        };
        const auto reject = [](QDialog* d) { d->reject(); };
        ModalScript script;

        Collect(main, QStringLiteral("main window"), shown);

        // The link's progress in the status bar and the caption: a download with its check,
        // the voltage, the serial number.
        TTransferOptions quick;
        quick.ResetPauseMs = quick.WritePauseMs = 0;
        quick.LogPath = inst.dir.filePath(QStringLiteral("EnvoiKRV.txt"));
        TLinkSession* link = main->Host().Context().Link;
        const TJobStatus down =
            link->Run(QStringLiteral("download"),
                      jobs::DownloadProgramme(TwoEquations(), sim::TVirtualBlock::ShippedAddressing(), quick))
                .Status;
        QVERIFY2(down.Ok, qPrintable(down.Detail));
        QVERIFY(link->Run(QStringLiteral("voltage"), jobs::ReadVoltage()).Status.Ok);
        QVERIFY(link->Run(QStringLiteral("serial"), jobs::ReadSerial()).Status.Ok);

        // The line's health, and the virtual block's panel.
        TLineHealthDlg* health = OpenLineHealth(main);
        health->Refresh();
        Collect(health, QStringLiteral("line health"), shown);
        health->close();
        Control<QPushButton>(main, "pbBlocVirtuel")->click();
        auto* panel = Control<QDialog>(main, "BlocVirtuelDlg");
        Collect(panel, QStringLiteral("virtual block panel"), shown);
        panel->close();

        // The shell's dialogs from the home screen; the serial settings search the ports.
        script.Add([&shown](QDialog* d) {
            Collect(d, QStringLiteral("serial settings"), shown);
            auto* settings = qobject_cast<TConfigRSDlg*>(d);
            QVERIFY(settings);
            Click(Control<QPushButton>(settings, "pbChercherBloc"));
            QVERIFY(QTest::qWaitFor([settings] { return !settings->Probing(); }, 20000));
            Collect(d, QStringLiteral("port search"), shown);
            d->reject();
        });
        Click(Control<QPushButton>(main, "pbConfigPort"));
        script.Add(collectThen(QStringLiteral("about box"), reject));
        Click(Control<QPushButton>(main, "pbHelp"));
        // The program that the station flashes, developer mode opens and tester mode shows.
        const QString program = inst.dir.filePath(QStringLiteral("deux.KRV"));
        QVERIFY(TwoEquations().SaveToFile(program));
        // The station's blocks, each on a clock of its own; the third stores a wrong byte.
        std::vector<std::shared_ptr<sim::TVirtualBlock>> blocks;
        std::vector<std::unique_ptr<TTestClock>> clocks;
        std::vector<std::string> stationPorts;
        for (int i = 1; i <= 3; ++i) {
            blocks.push_back(std::make_shared<sim::TVirtualBlock>());
            blocks.back()->NoSerie = "3000000" + std::to_string(i);
            blocks.back()->Line = {9600, 7, true, 1};
            clocks.push_back(std::make_unique<TTestClock>());
            stationPorts.push_back(LineVirtualPortName(i));
        }
        blocks[2]->CorruptAddresses = {0x01};
        script.Add(collectThen(QStringLiteral("flasher"), [&](QDialog* d) {
            // Then as a station of three slots that flashes its blocks: tiles, results,
            // counts, totals and yield.
            auto* flasher = qobject_cast<TFlasherDlg*>(d);
            QVERIFY(flasher);
            flasher->TransferOptions.ResetPauseMs = flasher->TransferOptions.WritePauseMs = 0;
            flasher->TransferOptions.LogPath = inst.dir.filePath(QStringLiteral("EnvoiKRV.txt"));
            flasher->AddStationSlot = [&](TFlashStation& station, const std::string& port, QString* refusal) {
                const size_t i = static_cast<size_t>(std::find(stationPorts.begin(), stationPorts.end(), port) -
                                                     stationPorts.begin());
                if (i >= stationPorts.size())
                    return station.AddSlot(port, refusal);
                auto block = blocks[i];
                TTestClock* clock = clocks[i].get();
                return station.AddSlot(
                    port, refusal,
                    [block, clock](QString*) { return std::make_unique<TVirtualBlockPort>(block, clock); }, clock);
            };
            QVERIFY(flasher->SetStationPorts(stationPorts));
            Collect(d, QStringLiteral("flasher with three slots"), shown);
            prompt.FileName = program;
            Click(flasher->pbChoisirProg());
            Click(flasher->pbFlasher());
            QVERIFY(flasher->Station());
            QVERIFY(QTest::qWaitFor(
                [flasher] {
                    for (int i = 0; i < 3; ++i)
                        if (!flasher->Tile(i)->ResultShown())
                            return false;
                    return true;
                },
                60000));
            Collect(d, QStringLiteral("station after its flashes"), shown);
            Click(flasher->pbArreterTout());
            QVERIFY(QTest::qWaitFor([flasher] { return !flasher->Station()->Running(); }, 60000));
            QCoreApplication::processEvents();
            Collect(d, QStringLiteral("station stopped"), shown);
            QVERIFY(flasher->SetStationPorts({ToCp1252(VirtualBlockPortName())}));
            d->reject();
        }));
        Click(Control<QPushButton>(main, "pbFlasher"));
        script.Add(collectThen(QStringLiteral("calibration"), reject));
        Click(Control<QPushButton>(main, "pbEtalonnageBat"));
        // The history, with the station's records.
        script.Add(collectThen(QStringLiteral("history"), reject));
        Control<QPushButton>(main, "pbHistorique")->click();
        {
            auto wait = main->Host().CreateWaitWindow();
            wait->SetMessage(main->Host().LookupText("Texte1"));
            wait->Show();
            for (QDialog* d : main->findChildren<QDialog*>())
                if (d->isVisible() && d->objectName() == QLatin1String("InfoDlg"))
                    Collect(d, QStringLiteral("information window"), shown);
            wait->Close();
        }

        // Developer mode: a new program goes through the description, front panel and
        // connector dialogs; then the parameters, the type chooser, the rename box.
        Control<QPushButton>(main, "pbDevelopper")->click();
        TDevelopperFrame* dev = Control<TDevelopperFrame>(main, "DevelopperFrame");
        Collect(main, QStringLiteral("developer mode"), shown);
        script.Add(collectThen(QStringLiteral("description"), [](QDialog* d) { Press(d, "pbOk"); }));
        script.Add([&shown](QDialog* d) {
            Collect(d, QStringLiteral("front panel"), shown);
            // A click on the picture names the key under it in the status bar.
            QTest::mouseClick(Child<QWidget>(d, "Image"), Qt::LeftButton, {}, QPoint(200, 40));
            Collect(Child<QWidget>(d, "StatusBar"), QStringLiteral("front panel after a click"), shown);
            Press(d, "pbOk");
        });
        script.Add(collectThen(QStringLiteral("connectors"), [](QDialog* d) { Press(d, "pbValider"); }));
        // (The flasher's program is the document's: it is replaced.)
        prompt.Answers = {BoxAnswer::Yes};
        Click(Child<QWidget>(dev, "pbNouveauProg"));
        prompt.Answers.clear();
        // An equation: the type chooser, then the status bar says it was added.
        script.Add(collectThen(QStringLiteral("type chooser"), [](QDialog* d) { d->accept(); }));
        Click(Child<QWidget>(dev, "pbNewEquation"));
        Collect(main, QStringLiteral("developer mode with an equation"), shown);
        // The parameters, with a field left empty: the error box, then give up.
        script.Add(collectThen(QStringLiteral("parameters"), [](QDialog* d) {
            Child<QLineEdit>(d, "eTemp1")->clear();
            Press(d, "pbValider");
            Press(d, "pbAbandon");
        }));
        Click(Child<QWidget>(dev, "pbConfigParamK"));
        // Rename the equation (an input box); save, through the parameters, over an
        // existing file (the overwrite question).
        for (QAction* a : dev->findChildren<QAction*>())
            if (a->objectName() == QLatin1String("miRenommer"))
                a->trigger();
        prompt.FileName = inst.dir.filePath(QStringLiteral("existant.KRV"));
        WriteFile(prompt.FileName, "[BLOC]\r\n");
        prompt.Answers = {BoxAnswer::Yes}; // the question comes before the parameters
        script.Add([](QDialog* d) { Press(d, "pbValider"); });
        Click(Child<QWidget>(dev, "pbEnregistrerProg"));
        Click(Child<QWidget>(dev, "pbFermer1"));

        // The program of two equations in developer mode, and its acceptance test on the
        // virtual block: a voltage measured, a wait, a bit checked, a step that fails.
        prompt.Answers = {BoxAnswer::Yes}; // the program not saved is left
        main->OpenInDeveloperMode(program);
        prompt.Answers.clear();
        dev = Control<TDevelopperFrame>(main, "DevelopperFrame");
        WriteFile(inst.dir.filePath(QStringLiteral("deux.recette")),
                  "vérifier tension entre 12 et 13\nattendre 100 ms\nmettre ent2m 1\n"
                  "vérifier que led_b2 = 1 pendant 0 s\n");
        dev->ProgramTests()->TesterProgrammeClick();
        QVERIFY(QTest::qWaitFor([dev] { return !dev->ProgramTests()->Running(); }, 20000));
        Collect(Child<QWidget>(dev, "RecetteDlg"), QStringLiteral("acceptance test"), shown);
        Child<QWidget>(dev, "RecetteDlg")->close();
        Click(Child<QWidget>(dev, "pbFermer1"));

        // Tester mode: the comparison with the block, then "Pourquoi ?" of a coil after a scan.
        Control<QPushButton>(main, "pbTester")->click();
        TTesterFrame* tester = Control<TTesterFrame>(main, "TesterFrame");
        Collect(main, QStringLiteral("tester mode"), shown);
        Control<QToolButton>(tester, "pbCompareBloc")->click();
        auto* compare = main->findChild<TCompareDlg*>();
        QVERIFY(compare);
        QVERIFY(QTest::qWaitFor([compare] { return !compare->Reading(); }, 20000));
        Collect(compare, QStringLiteral("compare"), shown);
        compare->close();
        Control<QTimer>(tester, "ScruteEtatBit")->setInterval(std::chrono::hours(1));
        Control<QToolButton>(tester, "pbRun")->click();
        QVERIFY(QTest::qWaitFor([tester] { return tester->Running(); }, 20000));
        {
            QSignalSpy ended(tester, &TTesterFrame::ScanEnded);
            tester->ScruteEtatBitTimer();
            QVERIFY(!ended.isEmpty() || ended.wait(20000));
        }
        Control<QTabBar>(tester, "tcEquation")->setCurrentIndex(1);
        for (int j = 0; j < ShapeRows; ++j)
            for (int i = 0; i < ShapeColumns; ++i)
                if (EquationShapes[17].Slot[j][i] == 5)
                    tester->ShowWhy(i, j);
        QVERIFY(tester->WhyWindow());
        Collect(tester->WhyWindow(), QStringLiteral("why"), shown);
        tester->WhyWindow()->close();
        Control<QToolButton>(tester, "pbRun")->click();
        QVERIFY(QTest::qWaitFor([tester] { return !tester->Running() && !tester->LinkWorkPending(); }, 20000));
        Click(Child<QWidget>(tester, "pbFermer1"));

        // Every dialog was reached, each once.
        QVERIFY2(script.Done(), qPrintable(script.Seen.join(QLatin1Char(' '))));
        QVERIFY2(script.Seen.size() == 11, qPrintable(script.Seen.join(QLatin1Char(' '))));

        for (const ShownBox& box : prompt.Boxes) {
            shown.append({QStringLiteral("message box (title)"), box.Title});
            shown.append({QStringLiteral("message box (text)"), box.Text});
        }
        for (const QString& asked : prompt.Asked)
            shown.append({QStringLiteral("input box or file dialog"), asked});
        QVERIFY(!prompt.Boxes.empty()); // the parameter error and the overwrite question
        // The link's progress was seen: the voltage read ends with its value.
        QVERIFY(std::any_of(shown.begin(), shown.end(), [](const Shown& s) { return s.Text.startsWith("A = "); }));

        // The other language's texts, found whole in a shown text; in English, guillemets and
        // decimal commas too ("12,6 V"; "1, 2" is a list), in French decimal points.
        const QStringList foreign = langue == 0 ? OnlyIn("LANGUE1", "LANGUE0") : OnlyIn("LANGUE0", "LANGUE1");
        QList<std::pair<QString, QRegularExpression>> checks;
        if (langue == 1) {
            checks.append({QStringLiteral("a guillemet"), QRegularExpression(QStringLiteral("[«»]"))});
            checks.append({QStringLiteral("a decimal comma"), QRegularExpression(QStringLiteral("\\d,\\d"))});
            checks.append({QStringLiteral("n°"), QRegularExpression(QStringLiteral("n°"))});
        } else {
            // A measure with a decimal point ("66.7 %", "12.6 V"); "x 0.1V" is the caption the
            // parameters have always had, and "1.5" the stop bits' setting.
            checks.append({QStringLiteral("a decimal point"),
                           QRegularExpression(QStringLiteral("\\d\\.\\d+ (%|V|s|ms)(?!\\p{L})"))});
        }
        if (qEnvironmentVariableIsSet("ZIV_DUMP_SHOWN"))
            for (const Shown& s : shown)
                qInfo("%s: %s", qPrintable(s.Where), qPrintable(s.Text));
        QStringList found;
        for (const Shown& s : shown) {
            QString wrong;
            for (const QString& piece : foreign)
                if (HoldsWhole(s.Text, piece)) {
                    wrong = piece;
                    break;
                }
            for (const auto& [piece, pattern] : checks)
                if (wrong.isEmpty() && s.Text.contains(pattern))
                    wrong = piece;
            if (!wrong.isEmpty())
                found << QStringLiteral("%1: \"%2\" holds \"%3\"").arg(s.Where, s.Text, wrong);
        }
        // Each finding on a line of its own: the window, the control, the text, what is wrong.
        for (const QString& f : found)
            qWarning("%s", qPrintable(f));
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 text(s) in the other language").arg(found.size())));

        // The check sees each language: the same texts read with the other language's pieces
        // find many.
        const QStringList own = langue == 0 ? OnlyIn("LANGUE0", "LANGUE1") : OnlyIn("LANGUE1", "LANGUE0");
        int seen = 0;
        for (const Shown& s : shown)
            seen += std::any_of(own.begin(), own.end(), [&](const QString& p) { return HoldsWhole(s.Text, p); });
        QVERIFY2(seen > 20, qPrintable(QString::number(seen)));
    }
};

ZIV_TEST(EveryWindowLanguageTest)
#include "EveryWindowLanguageTest.moc"
