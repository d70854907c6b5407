#include "tester/EtalonBatDlg.h"
#include "ui/WindowStyle.h"

#include <QShowEvent>

namespace ziv {

TEtalonBatDlg::TEtalonBatDlg(TAppContext& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      ctx_(ctx)
{
    setObjectName(QStringLiteral("EtalonBatDlg"));
    setWindowTitle(QStringLiteral("Etalonnage batterie"));
    setFixedSize(264, 293);
    FillBackground(this, clSkyBlue);
    QFont f = font();
    f.setBold(true);
    setFont(f);
}

void TEtalonBatDlg::FormShow()
{
    if (ctx_.Translator)
        ctx_.Translator->TranslateControls(this);
}

void TEtalonBatDlg::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

} // namespace ziv
