#include "app/Dico.h"

#include "model/Text.h"
#include "ui/LabeledEdit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>
#include <algorithm>

namespace ziv {

namespace {

// Sets the displayed text of one control; false for a widget that shows no text of its own.
void SetControlText(QWidget* w, const QString& text)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(text);
        // A one-line label grows to show a longer text whole, as a label sized to its
        // text does; it never shrinks below its designed width.
        if (!l->wordWrap() && l->sizeHint().width() > l->width())
            l->resize(l->sizeHint().width(), std::max(l->height(), l->sizeHint().height()));
    } else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(text);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        c->setCurrentText(text);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setPlainText(text);
}

} // namespace

void TTranslator::TranslateControls(QWidget* window)
{
    if (!window || !dico_)
        return;
    // findChildren walks the window's components depth first, in creation order.
    const auto controls = window->findChildren<QWidget*>();
    for (QWidget* w : controls) {
        const QString name = w->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue;
        const std::string text = dico_->LookupText(name.toStdString());
        if (auto* le = qobject_cast<TLabeledEdit*>(w)) {
            le->SetLabelText(FromCp1252(text));
            continue;
        }
        if (!text.empty())
            SetControlText(w, FromCp1252(text));
    }
}

} // namespace ziv
