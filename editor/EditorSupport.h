#pragma once
// What the parts of the developer frame share: the texts of the settings' language, the
// status bar and the caption through the host, the boxes through the prompt, and the
// buttons they put on the frame's toolbars. Each does nothing when the context lacks the
// service it needs (a part built without a host or a prompt).
#include "ui/AppContext.h"

#include <QString>

class QBoxLayout;
class QIcon;
class QToolButton;

namespace ziv {

class TProgramDocument;

// The text of key in the dictionary of the settings' language; empty without a dictionary.
QString EditorText(const TAppContext& ctx, const char* key);
void ShowStatus(const TAppContext& ctx, const QString& text);
void ShowCaption(const TAppContext& ctx, const QString& text);
// A question; true only when answered Yes (without a prompt: false).
bool AskYes(const TAppContext& ctx, const QString& title, const QString& text);
// A warning, or an error box.
void Warn(const TAppContext& ctx, const QString& title, const QString& text, bool error = false);
// "TitreMess4" / "Mess4" before a program that has equations is replaced: false when
// answered No (without a prompt, or without equations, true at once).
bool ConfirmReplaceProgram(const TAppContext& ctx, const TProgramDocument& document);

// A toolbar button with a caption, added to place (a row of a toolbar).
QToolButton* AddTextButton(QBoxLayout* place, const char* name, const QString& caption);
// A toolbar button with a 24 x 24 picture and a tooltip, added to place.
QToolButton* AddGlyphButton(QBoxLayout* place, const char* name, const QIcon& glyph, const QString& hint);

} // namespace ziv
