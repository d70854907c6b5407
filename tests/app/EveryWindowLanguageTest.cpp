// One language in every window: the tool started with the shipped dictionary, every window
// opened the way a user opens it, and every text it shows (captions, labels, buttons,
// group boxes, tooltips, list items, headers, menus, status bar messages, the boxes and
// input boxes it asks through the prompt) compared with the texts of the French section.
// In English no text holds a French text that the English section does not share; the
// French row shows that the check sees French.
#include "Fixture.h"
#include "app/Application.h"
#include "app/LinkFactory.h"
#include "common/ModalScript.h"
#include "common/Programs.h"
#include "common/TestRegistry.h"
#include "editor/DevelopperFrame.h"
#include "link/Jobs.h"
#include "link/LinkSession.h"
#include "model/IniFile.h"
#include "model/Text.h"
#include "sim/VirtualBlock.h"
#include "sim/port/VirtualPort.h"
#include "tester/FlasherDlg.h"
#include "tester/TesterFrame.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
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

// The French pieces that English does not share.
QStringList FrenchOnly()
{
    const QSet<QString> english = Pieces("LANGUE1");
    QStringList french;
    for (const QString& p : Pieces("LANGUE0"))
        if (!english.contains(p))
            french << p;
    return french;
}

QString NameOf(const QObject* o)
{
    return o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName();
}

// Every text that window shows, each with the control that shows it.
void Collect(QWidget* window, const QString& label, QList<Shown>& out)
{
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

QByteArray Settings(int langue)
{
    return "[LANGUE]\r\nPAYS=" + QByteArray::number(langue) +
        "\r\n[ADRESSAGE]\r\npow1=00\r\nBpow1=80\r\nsignal_bp1=04\r\nBsignal_bp1=84\r\n"
        "[RS232]\r\nPORT=" +
        VirtualBlockPortName().toLatin1() + "\r\nVITESSE=9600\r\nBITSDONNEES=8\r\nPARITE=Aucune\r\nBITSARRET=1\r\n";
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
        RecordingPrompt prompt;
        Installation inst;
        inst.WriteDico(Installation::Read(kShippedDico));
        inst.WriteSettings(Settings(langue));
        inst.WritePicture(QStringLiteral("Boitier6t.bmp"));
        inst.WritePicture(QStringLiteral("Boitier8t.bmp"));
        TApplicationWindows windows = CreateApplicationWindows(inst.Options(&prompt));
        TPrincipaleDlg* main = windows.Principale.get();
        main->show();
        QApplication::setActiveWindow(main);
        QVERIFY(main->Context().Link);

        QList<Shown> shown;
        // Every message the status bar shows, as it shows it.
        connect(main->StatusBar(), &QStatusBar::messageChanged, this, [&](const QString& m) {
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
        TLinkSession* link = main->Context().Link;
        const TJobResult down =
            link->Run(QStringLiteral("download"),
                      jobs::DownloadProgramme(TwoEquations(), sim::TVirtualBlock::ShippedAddressing(), quick));
        QVERIFY2(down.Ok, qPrintable(down.Detail));
        QVERIFY(link->Run(QStringLiteral("voltage"), jobs::ReadVoltage()).Ok);
        QVERIFY(link->Run(QStringLiteral("serial"), jobs::ReadSerial()).Ok);

        // The shell's dialogs from the home screen.
        script.Add(collectThen(QStringLiteral("serial settings"), reject));
        Click(main->pbConfigPort());
        script.Add(collectThen(QStringLiteral("about box"), reject));
        Click(main->pbHelp());
        script.Add(collectThen(QStringLiteral("flasher"), [&shown](QDialog* d) {
            // Then as a station of two slots: its tiles, totals and buttons.
            auto* flasher = qobject_cast<TFlasherDlg*>(d);
            QVERIFY(flasher);
            QVERIFY(flasher->SetStationPorts({LineVirtualPortName(1), LineVirtualPortName(2)}));
            Collect(d, QStringLiteral("flasher with two slots"), shown);
            QVERIFY(flasher->SetStationPorts({ToCp1252(VirtualBlockPortName())}));
            d->reject();
        }));
        Click(main->pbFlasher());
        script.Add(collectThen(QStringLiteral("calibration"), reject));
        Click(main->pbEtalonnageBat());
        {
            auto wait = main->CreateWaitWindow();
            wait->SetMessage(main->LookupText("Texte1"));
            wait->Show();
            for (QDialog* d : main->findChildren<QDialog*>())
                if (d->isVisible() && d->objectName() == QLatin1String("InfoDlg"))
                    Collect(d, QStringLiteral("information window"), shown);
            wait->Close();
        }

        // Developer mode: a new program goes through the description, front panel and
        // connector dialogs; then the parameters, the type chooser, the rename box.
        main->pbDevelopperClick();
        TDevelopperFrame* dev = main->DevelopperFrame();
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
        Click(Child<QWidget>(dev, "pbNouveauProg"));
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
        Installation::Write(prompt.FileName, "[BLOC]\r\n");
        prompt.Answers = {BoxAnswer::Yes}; // the question comes before the parameters
        script.Add([](QDialog* d) { Press(d, "pbValider"); });
        Click(Child<QWidget>(dev, "pbEnregistrerProg"));
        Click(Child<QWidget>(dev, "pbFermer1"));

        // Tester mode.
        main->pbTesterClick();
        Collect(main, QStringLiteral("tester mode"), shown);
        Click(Child<QWidget>(main->TesterFrame(), "pbFermer1"));

        // Every dialog was reached, each once.
        QVERIFY2(script.Done(), qPrintable(script.Seen.join(QLatin1Char(' '))));
        QVERIFY2(script.Seen.size() == 10, qPrintable(script.Seen.join(QLatin1Char(' '))));

        for (const ShownBox& box : prompt.Boxes) {
            shown.append({QStringLiteral("message box (title)"), box.Title});
            shown.append({QStringLiteral("message box (text)"), box.Text});
        }
        for (const QString& asked : prompt.Asked)
            shown.append({QStringLiteral("input box or file dialog"), asked});
        QVERIFY(!prompt.Boxes.empty()); // the parameter error and the overwrite question
        // The link's progress was seen: the voltage read ends with its value.
        QVERIFY(std::any_of(shown.begin(), shown.end(), [](const Shown& s) { return s.Text.startsWith("A = "); }));

        // A French text found whole in a shown text, not as part of a longer word ("Non"
        // is not found in "None").
        QList<std::pair<QString, QRegularExpression>> french;
        for (const QString& piece : FrenchOnly())
            french.append(
                {piece,
                 QRegularExpression(QStringLiteral("(?<!\\p{L})%1(?!\\p{L})").arg(QRegularExpression::escape(piece)))});
        QStringList found;
        for (const Shown& s : shown)
            for (const auto& [piece, whole] : french)
                if (s.Text.contains(whole)) {
                    found << QStringLiteral("%1: \"%2\" holds \"%3\"").arg(s.Where, s.Text, piece);
                    break;
                }
        // Each finding on a line of its own: the window, the control, the text, the French in it.
        if (langue == 0) {
            QVERIFY2(found.size() > 20, qPrintable(found.join(QLatin1Char('\n'))));
        } else {
            for (const QString& f : found)
                qWarning("%s", qPrintable(f));
            QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 French text(s) shown").arg(found.size())));
        }
    }
};

ZIV_TEST(EveryWindowLanguageTest)
#include "EveryWindowLanguageTest.moc"
