/*
 * Implements the prompt interface with modal Qt windows owned by owner_. Each method builds its
 * dialog on the stack, runs it with exec and turns the result into the interface's answer. Both
 * file dialogs get a proxy over their file list that rewrites the size, kind and date columns with
 * dictionary texts and the default locale. Question boxes and the input box take their button
 * labels from the dictionary, and the input box is widened to fit its title.
 */
#include "app/WidgetPrompt.h"

#include "model/Dictionary.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <algorithm>

namespace ziv {

namespace {

// The file list of Qt's file dialog with the kind, size and date of each entry in the
// tool's language. Columns of QFileSystemModel: name, size, kind, date modified.
class TFileListInLanguage : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Only the display text of columns 1 to 3 is rewritten, and only when the source model really
    // is a QFileSystemModel. Every other column, role or model falls through to the identity proxy
    // unchanged.
    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files || role != Qt::DisplayRole || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        // The proxy's index must be mapped to the source model's index before the file model is
        // asked about the entry.
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        // Folders show an empty size; a file's byte count is formatted with the default locale
        // rather than the system's.
        case 1: return files->isDir(source) ? QString() : QLocale().formattedDataSize(files->size(source));
        case 2: {
            if (files->isDir(source))
                return DicoText("FichierGenreDossier", "Dossier");
            // The suffix is upper-cased, so "prog.krv" is shown as "Fichier KRV", and a file with
            // no suffix is shown as "Fichier".
            const QString suffix = files->fileInfo(source).suffix();
            return suffix.isEmpty() ? DicoText("FichierGenreFichier", "Fichier")
                                    : DicoText("FichierGenreSuffixe", "Fichier %1", suffix.toUpper());
        }
        // Only column 3, the modification date, reaches here, written in the locale's short
        // format.
        default: return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        }
    }
};

} // namespace

// The proxy is parented to the dialog, so it is deleted together with the dialog.
void ListFilesInToolLanguage(QFileDialog& dialog) { dialog.setProxyModel(new TFileListInLanguage(&dialog)); }

BoxAnswer TWidgetPrompt::MessageBox(const QString& title, const QString& text, BoxStyle style)
{
    QMessageBox box(owner_);
    box.setWindowTitle(title);
    box.setText(text);
    switch (style) {
    case BoxStyle::Warning:
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case BoxStyle::Error:
        box.setIcon(QMessageBox::Critical);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case BoxStyle::Information:
        box.setIcon(QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case BoxStyle::Question:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        // The answers in the language of the dictionary, not in the toolkit's.
        box.button(QMessageBox::Yes)->setText(DicoText("BoutonOui", "Oui"));
        box.button(QMessageBox::No)->setText(DicoText("BoutonNon", "Non"));
        break;
    }
    const int answer = box.exec();
    // Boxes other than Question report Ok however they were closed, including by Escape.
    if (style != BoxStyle::Question)
        return BoxAnswer::Ok;
    return answer == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
}

QString TWidgetPrompt::OpenFileName(const QString& caption, const QString& dir, const QString& filter)
{
    QFileDialog dialog(owner_, caption, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    ListFilesInToolLanguage(dialog);
    // A cancelled dialog gives an empty string; value(0) also gives an empty string if no file was
    // selected.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString TWidgetPrompt::SaveFileName(const QString& caption, const QString& dir, const QString& filter)
{
    QFileDialog dialog(owner_, caption, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt asks no confirmation before overwriting, so the caller gets the name of an existing file
    // as is.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    ListFilesInToolLanguage(dialog);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString TWidgetPrompt::InputText(const QString& title, const QString& label, const QString& def, bool* ok)
{
    QInputDialog dialog(owner_);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(def);
    dialog.setOkButtonText(DicoText("BoutonOK", "OK"));
    dialog.setCancelButtonText(DicoText("BoutonAnnuler", "Annuler"));
    // Wide enough for its whole title ("Renommer l'équation : mem1"), with room for the
    // title bar's buttons, which the window manager would otherwise cut to "Reno…".
    // The dialog's layout sets its width from its controls: the text field is made wide enough.
    const QFontMetrics titleFont(QApplication::font("QMdiSubWindowTitleBar"));
    if (auto* edit = dialog.findChild<QLineEdit*>())
        edit->setMinimumWidth(std::max(edit->minimumSizeHint().width(), titleFont.horizontalAdvance(title) + 130));
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // ok may be null when the caller only needs the text.
    if (ok)
        *ok = accepted;
    // On cancel the result is empty, not def.
    return accepted ? dialog.textValue() : QString();
}

void TWidgetPrompt::OpenUrl(const QString& url)
{
    QDesktopServices::openUrl(QUrl(url)); // the outcome is ignored
}

} // namespace ziv
