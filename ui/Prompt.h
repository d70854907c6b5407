#pragma once
// Every message box, file dialog and input box of every window goes through IPrompt, so
// that tests script the answers and never block on a modal exec().
#include <QString>

namespace ziv {

enum class BoxStyle { Warning, Error, Question, Information };
enum class BoxAnswer { Ok, Yes, No };

// Every message box, file dialog and input box of every window goes through this.
class IPrompt {
public:
    virtual ~IPrompt() = default;
    // Warning, Error and Information show OK and answer Ok; Question shows Yes and No.
    virtual BoxAnswer MessageBox(const QString& title, const QString& text, BoxStyle style) = 0;
    // Empty when cancelled. filter as "Programme ZIV8O5 parametrable (*.KRV)".
    virtual QString OpenFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QString SaveFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
    // ok false when cancelled.
    virtual QString InputText(const QString& title, const QString& label, const QString& def, bool* ok) = 0;
    virtual void OpenUrl(const QString& url) = 0;
};

} // namespace ziv
