#include "app/WidgetPrompt.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

namespace ziv {

BoxAnswer TWidgetPrompt::MessageBox(const QString& title, const QString& text, BoxStyle style)
{
    switch (style) {
    case BoxStyle::Warning:
        QMessageBox::warning(owner_, title, text, QMessageBox::Ok);
        return BoxAnswer::Ok;
    case BoxStyle::Error:
        QMessageBox::critical(owner_, title, text, QMessageBox::Ok);
        return BoxAnswer::Ok;
    case BoxStyle::Question:
        break;
    }
    const auto answer = QMessageBox::question(owner_, title, text,
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    return answer == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
}

QString TWidgetPrompt::OpenFileName(const QString& caption, const QString& dir, const QString& filter)
{
    return QFileDialog::getOpenFileName(owner_, caption, dir, filter);
}

QString TWidgetPrompt::SaveFileName(const QString& caption, const QString& dir, const QString& filter)
{
    return QFileDialog::getSaveFileName(owner_, caption, dir, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString TWidgetPrompt::InputText(const QString& title, const QString& label, const QString& def, bool* ok)
{
    return QInputDialog::getText(owner_, title, label, QLineEdit::Normal, def, ok);
}

void TWidgetPrompt::OpenUrl(const QString& url)
{
    QDesktopServices::openUrl(QUrl(url)); // the outcome is ignored
}

} // namespace ziv
