#pragma once
// Battery calibration: watches the block's voltage measurement and sets it right.
// Created once at start, it keeps its state between showings.
#include "ui/AppContext.h"

#include <QDialog>

namespace ziv {

class TEtalonBatDlg : public QDialog {
    Q_OBJECT
public:
    TEtalonBatDlg(TAppContext& ctx, QWidget* parent = nullptr);

    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TAppContext& ctx_;
};

} // namespace ziv
