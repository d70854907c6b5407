#include "app/Dico.h"

#include "model/Text.h"
#include "ui/LabeledEdit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTranslator>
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
    // The window's own caption, keyed by the window's name.
    if (window->isWindow() && !window->objectName().isEmpty()) {
        const std::string title = dico_->LookupText(window->objectName().toStdString());
        if (!title.empty())
            window->setWindowTitle(FromCp1252(title));
    }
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

TQtTranslations::TQtTranslations() = default;

TQtTranslations::~TQtTranslations() { Remove(); }

QString TQtTranslations::LocaleOf(int langue)
{
    switch (langue) {
    case 0: return QStringLiteral("fr");
    case 1: return QStringLiteral("en");
    default: return {};
    }
}

bool TQtTranslations::Install(int langue, const QString& folder, QString* why)
{
    Remove();
    localeBefore_ = QLocale();
    SetLocaleOfLanguage(langue);
    const QString locale = LocaleOf(langue);
    if (locale.isEmpty())
        return true;
    const QString dir = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    // qtbase holds the texts of the boxes, buttons and file dialogs the tool shows.
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(locale), QStringLiteral("qtbase"), QStringLiteral("_"), dir)) {
        if (locale == QLatin1String("en"))
            return true; // Qt speaks English without it
        if (why)
            *why = QDir::toNativeSeparators(QDir(dir).filePath(QStringLiteral("qtbase_%1.qm").arg(locale)));
        return false;
    }
    // English's file holds no text: nothing to install.
    if (translator->isEmpty() || !QCoreApplication::installTranslator(translator.get()))
        return true;
    installed_.push_back(std::move(translator));
    return true;
}

void TQtTranslations::Remove()
{
    for (const auto& translator : installed_)
        QCoreApplication::removeTranslator(translator.get());
    installed_.clear();
    if (localeBefore_)
        QLocale::setDefault(*localeBefore_);
    localeBefore_.reset();
}

} // namespace ziv
