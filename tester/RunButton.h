#pragma once
// The tester's run button: a flat toggle without caption that stays down until pressed
// again; its pictures and colour say whether the run goes on.
#include <QString>

class QToolButton;
class QWidget;

namespace ziv {

// The button "pbRun", up, disabled until there is something to watch, in lime.
QToolButton* CreateRunButton(QWidget* parent, const QString& exeDir);
// The colour and tooltip of a run going on (red, "stop") or ended (green).
void ShowRunButtonState(QToolButton* button, bool running);

} // namespace ziv
