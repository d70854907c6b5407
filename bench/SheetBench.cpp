// The equation sheet's costs: painting the whole sheet of the heaviest equation type with a
// name in every slot, and the time from Enter in the pick list to the sheet showing the
// new name. Run on demand: build/bin/ziv_bench_sheet [paints] [--screenshots DIR]
// With --screenshots, also saves pictures of the developer frame for a few types.
#include "bench/BenchHome.h"
#include "document/ProgramDocument.h"
#include "drafting/CellDrawing.h"
#include "editor/DevelopperFrame.h"
#include "model/ConfigSysteme.h"
#include "model/EquationShapes.h"
#include "model/Programme.h"
#include "ui/AppContext.h"
#include "ui/LadderSheet.h"
#include "ui/Prompt.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace ziv;

namespace {

// Answers every prompt without showing anything: Yes to message boxes, no file names, input
// cancelled and links ignored. No dialog can stop the timed loops.
class SilentPrompt : public IPrompt {
public:
    BoxAnswer MessageBox(const QString&, const QString&, BoxStyle) override { return BoxAnswer::Yes; }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    // Clearing ok tells the caller that the input was cancelled.
    QString InputText(const QString&, const QString&, const QString&, bool* ok) override
    {
        *ok = false;
        return {};
    }
    void OpenUrl(const QString&) override { }
};

// A settings file whose [ADRESSAGE] section names the block's bits, as shipped.
QString WriteSettings(const QString& dir)
{
    // Each bit gets the next code from 0, as a plain name with two uppercase hex digits and a "B"
    // name with code + 0x80. For example, pow1 gives "pow1=00" and "Bpow1=80", and ent1m, the
    // thirteenth bit, gives "0C" and "8C". 36 bits use codes 0 to 0x23.
    QByteArray s = "[ADRESSAGE]\r\n";
    int code = 0;
    auto bit = [&](const QByteArray& name) {
        s += name + "=" + QByteArray::number(code, 16).rightJustified(2, '0').toUpper() + "\r\n";
        s += "B" + name + "=" + QByteArray::number(code + 0x80, 16).toUpper() + "\r\n";
        ++code;
    };
    for (int n = 1; n <= 12; ++n)
        bit("pow" + QByteArray::number(n));
    for (int n = 1; n <= 4; ++n) {
        bit("ent" + QByteArray::number(n) + "m");
        bit("ent" + QByteArray::number(n) + "p");
    }
    for (int n = 1; n <= 8; ++n) {
        bit("signal_bp" + QByteArray::number(n));
        bit("led_b" + QByteArray::number(n));
    }
    // V and F get fixed codes, outside the counted bits.
    s += "V=7E\r\nF=7F\r\n";
    const QString path = dir + "/ParamZIV8O5.INI";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(s);
    return path;
}

// An equation of type t with a name in every slot: plain, inverted ("B"), and "V" names in
// turn, the output inverted.
TEquation Named(int t)
{
    // Bits 1 to n − 1 take the seven names in turn: bit 8 gets names[0] again. The last bit, the
    // output, is Bpow12.
    TEquation e;
    e.SetType(t);
    static const char* const names[] = {"signal_bp1", "Bpow2", "V", "ent3p", "Bled_b4", "pow6", "F"};
    for (int k = 1; k < e.GetNbBits(); ++k)
        e.SetBit(k, names[(k - 1) % 7]);
    e.SetBit(e.GetNbBits(), "Bpow12");
    e.SetNom("Type" + std::to_string(t));
    return e;
}

// Same rule as elsewhere: the upper middle after sorting a copy, and 0 when empty.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Index floor(p · size), clamped to the last element. For example, 2,000 paints at p = 0.9 give
// index 1800.
double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

} // namespace

int main(int argc, char** argv)
{
    const bench::TTemporaryHome home;
    QApplication app(argc, argv);
    int paints = 2000;
    QString shots;
    // --screenshots takes the next argument as a directory, and any positive number sets the paint
    // count. Other arguments are ignored, so "500 --screenshots out" gives 500 paints and pictures
    // in out.
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == "--screenshots" && i + 1 < argc)
            shots = QString::fromLocal8Bit(argv[++i]);
        else if (a.toInt() > 0)
            paints = a.toInt();
    }

    QTemporaryDir dir;
    SilentPrompt prompt;
    TConfigSysteme config;
    TProgramDocument doc;
    TAppContext ctx;
    ctx.Prompt = &prompt;
    ctx.Config = &config;
    // The frame reads the [ADRESSAGE] names from this file, so the pick list and the sheet know
    // the named bits.
    ctx.SettingsPath = WriteSettings(dir.path());
    ctx.Document = &doc;
    QWidget window;
    window.resize(800, 600);
    TDevelopperFrame frame(ctx, &window);
    frame.setGeometry(0, 0, 800, 600);
    frame.show();
    window.show();
    // Painting and rendering are timed only after the window is exposed. If it is not, the run
    // carries on with a warning.
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "the window was not shown\n");

    TProgramme p;
    p.Reset();
    // Tabs 0, 1 and 2 hold types 22, 0 and 4. Tab 0, selected below, is the heaviest sheet timed.
    for (int t : {22, 0, 4})
        p.AddEquation(new TEquation(Named(t)));
    // The block's pow and entp inputs are given names in the program, as used by the equations'
    // names.
    for (int n = 1; n <= 12; ++n)
        p.Mic[size_t(MicPOW(n))] = "pow" + std::to_string(n);
    for (int n = 1; n <= 4; ++n)
        p.Mic[size_t(MicENTP(n))] = "ent" + std::to_string(n) + "p";
    doc.NewProgramme(p, "bench");
    auto* tabs = frame.findChild<QTabBar*>(QStringLiteral("tcEquation"));
    auto* pickList = frame.findChild<QComboBox*>(QStringLiteral("cbBit"));
    TLadderSheet* sheet = frame.findChild<TLadderSheet*>(QStringLiteral("dgEquation"));
    tabs->setCurrentIndex(0);

    // 1. The whole sheet of type 22 (all 8 rows), painted into a picture.
    QImage whole(ShapeColumns * CellWidth, ShapeRows * CellHeight, QImage::Format_RGB32);
    std::vector<double> contentMs, widgetMs;
    for (int i = 0; i < paints; ++i) {
        // The fill happens before the timer starts, so only the sheet's own painting, with the
        // painter's setup, is counted.
        whole.fill(Qt::white);
        QElapsedTimer t;
        t.start();
        QPainter painter(&whole);
        sheet->PaintContent(painter, whole.rect());
        painter.end();
        contentMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    // 2. The grid widget as shown (its visible part, with the table's own painting).
    QImage shown(sheet->viewport()->size(), QImage::Format_RGB32);
    // A quarter as many renders as paints are timed, since each renders the whole visible widget.
    for (int i = 0; i < paints / 4; ++i) {
        QElapsedTimer t;
        t.start();
        sheet->viewport()->render(&shown);
        widgetMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    // 3. Enter in the pick list until the sheet has been painted with the new name.
    int painted = 0;
    // Counts paint events reaching the viewport and returns false, so painting itself still
    // happens.
    struct PaintCounter : QObject {
        int* count;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++*count;
            return false;
        }
    } counter;
    counter.count = &painted;
    sheet->viewport()->installEventFilter(&counter);
    std::vector<double> enterMs;
    const char* const choices[] = {"pow3", "pow4"};
    int written = 0;
    for (int i = 0; i < 200; ++i) {
        // Moving to cell (0,1) and back to (0,0) makes a current-cell change every round before
        // the name is typed.
        sheet->setCurrentCell(0, 1);
        sheet->setCurrentCell(0, 0);
        QApplication::processEvents();
        QLineEdit* edit = pickList->lineEdit();
        // Alternating pow3 and pow4 makes every Enter write a name different from the one already
        // there.
        pickList->setEditText(QString::fromLatin1(choices[i % 2]));
        // The count is reset just before the key, so only paints caused by this Enter end the
        // wait.
        painted = 0;
        QElapsedTimer t;
        t.start();
        QTest::keyClick(edit, Qt::Key_Return);
        // Events are processed until the first paint or 1 s. A round that hits the limit is still
        // recorded at about 1000 ms.
        while (painted == 0 && t.elapsed() < 1000)
            QApplication::processEvents();
        enterMs.push_back(double(t.nsecsElapsed()) / 1e6);
        // Counts the rounds where equation 0's bit 1 now holds the chosen name.
        if (doc.Programme().GetEquation(0)->GetBit(1) == choices[i % 2])
            ++written;
    }
    sheet->viewport()->removeEventFilter(&counter);

    std::printf("sheet_paint_type22_all_rows_ms median=%.3f p90=%.3f (%d paints, target < 2)\n", Median(contentMs),
                Percentile(contentMs, 0.9), paints);
    std::printf("sheet_widget_render_visible_ms median=%.3f p90=%.3f (%zu renders)\n", Median(widgetMs),
                Percentile(widgetMs, 0.9), widgetMs.size());
    std::printf("enter_to_sheet_painted_ms median=%.3f p90=%.3f (%zu entries, %d written)\n", Median(enterMs),
                Percentile(enterMs, 0.9), enterMs.size(), written);
    // The median paint divided by the 2 ms target: below 1 meets it.
    std::printf("ratio_paint_to_target=%.3f\n", Median(contentMs) / 2.0);

    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        for (int tab = 0; tab < 3; ++tab) {
            tabs->setCurrentIndex(tab);
            sheet->scrollToTop();
            QApplication::processEvents();
            const int type = doc.Programme().GetEquation(tab)->GetType();
            // One picture of the frame and one of the whole sheet for each of the three types,
            // named by type.
            frame.grab().save(shots + QStringLiteral("/frame_type%1.png").arg(type));
            QImage all(ShapeColumns * CellWidth, ShapeRows * CellHeight, QImage::Format_RGB32);
            all.fill(Qt::white);
            QPainter painter(&all);
            sheet->PaintContent(painter, all.rect());
            painter.end();
            all.save(shots + QStringLiteral("/sheet_type%1.png").arg(type));
        }
        // Tab 1 (type 0) is shown with its pick list open for the last picture.
        tabs->setCurrentIndex(1);
        sheet->scrollToTop();
        sheet->setCurrentCell(0, 1);
        sheet->setCurrentCell(0, 0);
        QApplication::processEvents();
        pickList->showPopup();
        QApplication::processEvents();
        // A short wait lets the popup appear before the screen is grabbed.
        QTest::qWait(100);
        // The frame with its open list, as the screen shows it.
        const QRect area(window.mapToGlobal(QPoint(0, 0)), window.size());
        QImage screen = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
        // If the screen grab is missing or the wrong size, the window's own grab is used instead.
        if (screen.isNull() || screen.size() != window.size())
            screen = window.grab().toImage();
        screen.save(shots + QStringLiteral("/picklist_open.png"));
        pickList->hidePopup();
    }
    return 0;
}
