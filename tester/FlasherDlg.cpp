#include "tester/FlasherDlg.h"

#include <QShowEvent>

namespace ziv {

TFlasherDlg::TFlasherDlg(TAppContext& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), ctx_(ctx)
{
    setObjectName(QStringLiteral("FlasherDlg"));
    setWindowTitle(QStringLiteral("Flasher"));
    setFixedSize(502, 335);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void TFlasherDlg::FormShow()
{
    if (ctx_.Translator)
        ctx_.Translator->TranslateControls(this);
}

void TFlasherDlg::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

} // namespace ziv
