/*
 * Each helper sets up a widget's look: SetColour changes one palette role, and MakeGroup and
 * StyleAsLink build on it.
 */
#include "ui/WindowStyle.h"

#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QToolButton>
#include <QWidget>

namespace ziv {

void SetColour(QWidget* w, QPalette::ColorRole role, const QColor& colour)
{
    // The palette is copied, changed in one role and set back whole, so the other roles keep their
    // colours.
    QPalette pal = w->palette();
    pal.setColor(role, colour);
    w->setPalette(pal);
    // Without auto-fill, Qt does not paint the Window colour behind a child widget, so the new
    // background would not show.
    if (role == QPalette::Window)
        w->setAutoFillBackground(true);
}

QGroupBox* MakeGroup(QWidget* parent, const char* name, const QString& title, const QRect& geometry,
                     const QColor& colour)
{
    auto* g = new QGroupBox(title, parent);
    if (name)
        g->setObjectName(QLatin1String(name));
    g->setGeometry(geometry);
    FillBackground(g, colour);
    return g;
}

QToolButton* AddToolButton(QWidget* bar, const char* name, const QString& caption)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    b->setFixedHeight(27);
    // bar must already have a layout.
    bar->layout()->addWidget(b);
    return b;
}

void StyleAsLink(QLabel* label)
{
    QFont f = label->font();
    f.setUnderline(true);
    label->setFont(f);
    SetColour(label, QPalette::WindowText, clBlue);
    label->setCursor(Qt::PointingHandCursor);
    label->adjustSize();
}

} // namespace ziv
