/*
 * Builds the windows that live for the whole run and wires them to one another, and guards event
 * delivery so that an exception thrown by a handler is reported instead of ending the tool. The
 * main window is created first because the other dialogs take its context. The equation type
 * chooser is reached only through a callback stored in that context.
 */
#include "app/Application.h"

#include "app/AboutBox.h"
#include "editor/ChoixTypeEquationDlg.h"
#include "model/Dictionary.h"
#include "tester/EtalonBatDlg.h"
#include "tester/FlasherDlg.h"
#include "ui/Prompt.h"

#include <QDialog>
#include <QPointer>
#include <exception>

namespace ziv {

TApplicationWindows::TApplicationWindows() = default;
TApplicationWindows::TApplicationWindows(TApplicationWindows&&) noexcept = default;
TApplicationWindows& TApplicationWindows::operator=(TApplicationWindows&&) noexcept = default;

// Releases the dialogs before the main window, which was handed pointers to them through
// SetDialogs.
TApplicationWindows::~TApplicationWindows()
{
    EtalonBat.reset();
    Flasher.reset();
    AboutBox.reset();
    ChoixTypeEquation.reset();
    Principale.reset();
}

TApplicationWindows CreateApplicationWindows(const TToolOptions& options)
{
    TApplicationWindows w;
    w.Principale = std::make_unique<TPrincipaleDlg>(options);
    TAppContext& ctx = w.Principale->Host().Context();
    w.ChoixTypeEquation = std::make_unique<TChoixTypeEquationDlg>(ctx.ExeDir);
    // The QPointer makes the callback return 0 once the chooser is gone, instead of using a
    // destroyed dialog.
    ctx.ChooseEquationType = [chooser = QPointer<TChoixTypeEquationDlg>(w.ChoixTypeEquation.get())](QWidget*) {
        if (!chooser)
            return 0;
        chooser->exec();
        return chooser->TypeChoisi;
    };
    if (options.Trace)
        options.Trace(QStringLiteral("TChoixTypeEquationDlg"));
    w.AboutBox = std::make_unique<TAboutBox>(options.Prompt, ctx.ExeDir);
    if (options.Trace)
        options.Trace(QStringLiteral("TAboutBox"));
    w.Flasher = std::make_unique<TFlasherDlg>(ctx);
    if (options.Trace)
        options.Trace(QStringLiteral("TFlasherDlg"));
    w.EtalonBat = std::make_unique<TEtalonBatDlg>(ctx);
    if (options.Trace)
        options.Trace(QStringLiteral("TEtalonBatDlg"));
    w.Principale->SetDialogs(w.AboutBox.get(), w.Flasher.get(), w.EtalonBat.get());
    return w;
}

QString CurrentErrorText()
{
    try {
        // Rethrows the exception in flight, so this must only be called from inside a catch block;
        // with none active, std::terminate is called.
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return DicoText("ErreurInconnue", "Erreur inconnue");
    }
}

bool DeliverGuarded(const std::function<bool()>& deliver, IPrompt* prompt)
{
    try {
        return deliver();
    } catch (...) {
        const QString text = CurrentErrorText();
        if (prompt)
            prompt->MessageBox(DicoText("TitreErreur", "Erreur"), text, BoxStyle::Error);
        else
            qWarning("%s", qPrintable(text));
        return false;
    }
}

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    // Every event passes through the guard; until SetPrompt is called, errors go to qWarning
    // instead of a box.
    return DeliverGuarded([&] { return QApplication::notify(receiver, event); }, prompt_);
}

} // namespace ziv
