/*
 * Small helpers shared by the editor parts: dictionary text, status and caption through the host
 * (converted to CP1252), message boxes through the prompt, and the standard toolbar buttons. Every
 * helper checks its context member first and does nothing, or returns a default, when that member
 * is absent.
 */
#include "editor/EditorSupport.h"

#include "document/ProgramDocument.h"
#include "model/Dictionary.h"
#include "model/Programme.h"
#include "model/Text.h"

#include <QBoxLayout>
#include <QIcon>
#include <QToolButton>

namespace ziv {

QString EditorText(const TAppContext& ctx, const char* key) { return ctx.Dico ? ctx.Dico->Text(key) : QString(); }

void ShowStatus(const TAppContext& ctx, const QString& text)
{
    if (ctx.Host)
        ctx.Host->SetStatus(ToCp1252(text));
}

void ShowCaption(const TAppContext& ctx, const QString& text)
{
    if (ctx.Host)
        ctx.Host->SetCaption(ToCp1252(text));
}

bool AskYes(const TAppContext& ctx, const QString& title, const QString& text)
{
    // Without a prompt the answer counts as no.
    return ctx.Prompt && ctx.Prompt->MessageBox(title, text, BoxStyle::Question) == BoxAnswer::Yes;
}

void Warn(const TAppContext& ctx, const QString& title, const QString& text, bool error)
{
    if (ctx.Prompt)
        ctx.Prompt->MessageBox(title, text, error ? BoxStyle::Error : BoxStyle::Warning);
}

bool ConfirmReplaceProgram(const TAppContext& ctx, const TProgramDocument& document)
{
    // An empty program is replaced without asking. Without a prompt, or with any answer other than
    // No, the replacement goes ahead.
    if (document.Programme().GetNbEquation() == 0)
        return true;
    return !ctx.Prompt ||
        ctx.Prompt->MessageBox(EditorText(ctx, "TitreMess4"), EditorText(ctx, "Mess4"), BoxStyle::Question) !=
        BoxAnswer::No;
}

QToolButton* AddTextButton(QBoxLayout* place, const char* name, const QString& caption)
{
    // The button is parented to the widget the layout belongs to, then added to the layout.
    auto* b = new QToolButton(place->parentWidget());
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    b->setFixedHeight(27);
    place->addWidget(b);
    return b;
}

QToolButton* AddGlyphButton(QBoxLayout* place, const char* name, const QIcon& glyph, const QString& hint)
{
    auto* b = new QToolButton(place->parentWidget());
    b->setObjectName(QLatin1String(name));
    b->setIcon(glyph);
    b->setIconSize(QSize(24, 24));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    // A 27 x 27 square holding a 24-pixel glyph, the same height as a text button.
    b->setFixedSize(27, 27);
    place->addWidget(b);
    return b;
}

} // namespace ziv
