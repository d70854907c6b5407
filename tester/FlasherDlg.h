#pragma once
// The flasher: writes saved program files into blocks. Created once at start, it keeps its
// state between showings.
#include "ui/AppContext.h"

#include <QDialog>

namespace ziv {

class TFlasherDlg : public QDialog {
    Q_OBJECT
public:
    TFlasherDlg(TAppContext& ctx, QWidget* parent = nullptr);

    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TAppContext& ctx_;
};

} // namespace ziv
