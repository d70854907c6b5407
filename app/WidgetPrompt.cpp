#include "app/WidgetPrompt.h"

#include "model/Dictionary.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <algorithm>

namespace ziv {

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
    if (style != BoxStyle::Question)
        return BoxAnswer::Ok;
    return answer == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
}

QString TWidgetPrompt::OpenFileName(const QString& caption, const QString& dir, const QString& filter)
{
    return QFileDialog::getOpenFileName(owner_, caption, dir, filter);
}

QString TWidgetPrompt::SaveFileName(const QString& caption, const QString& dir, const QString& filter)
{
    return QFileDialog::getSaveFileName(owner_, caption, dir, filter, nullptr, QFileDialog::DontConfirmOverwrite);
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
    if (ok)
        *ok = accepted;
    return accepted ? dialog.textValue() : QString();
}

void TWidgetPrompt::OpenUrl(const QString& url)
{
    QDesktopServices::openUrl(QUrl(url)); // the outcome is ignored
}

} // namespace ziv
