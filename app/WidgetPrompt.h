#pragma once
// Message boxes, file dialogs, the input box and the web browser, with Qt's own windows.
#include "ui/Prompt.h"

class QFileDialog;
class QWidget;

namespace ziv {

// Makes Qt's file dialog list its files in the tool's language: the kind of each entry
// ("Dossier", "Fichier KRV") from the dictionary, the sizes and the dates of modification
// in the default locale (SetLocaleOfLanguage), where Qt would write them in the system's
// locale and leave "Folder" in English. Only Qt's own dialog shows it; a desktop's native
// dialog speaks the desktop's language.
void ListFilesInToolLanguage(QFileDialog& dialog);

class TWidgetPrompt : public IPrompt {
public:
    // The boxes and dialogs belong to owner (to no window when it is null).
    explicit TWidgetPrompt(QWidget* owner = nullptr)
        : owner_(owner)
    {
    }

    BoxAnswer MessageBox(const QString& title, const QString& text, BoxStyle style) override;
    QString OpenFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString SaveFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString InputText(const QString& title, const QString& label, const QString& def, bool* ok) override;
    void OpenUrl(const QString& url) override;

private:
    QWidget* owner_;
};

} // namespace ziv
