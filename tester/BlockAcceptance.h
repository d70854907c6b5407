#pragma once
// "Recette du bloc" of the tester: the program's acceptance test (NOM.recette beside the
// program file) run at the block on the line (TBlockRun, a job of the link session). The
// person at the block is asked to do each physical step in a window with "Continuer" and
// "Abandonner"; every expectation is checked by reading the block's working memory as the
// run button does. The result is kept beside the program file (NOM.recette-resultat) for
// the technical file.
#include <QObject>
#include <QPointer>

class QToolButton;
class QWidget;

namespace ziv {

struct TAppContext;
class TAcceptanceDlg;
class TBlockRun;
class TTesterFrame;

class TBlockAcceptance : public QObject {
    Q_OBJECT
public:
    TBlockAcceptance(TAppContext& ctx, TTesterFrame& frame, QWidget* toolbar);
    // Its button shown while the tool has a link to the block.
    void ShowButton(bool shown);
    bool Running() const;
    void RecetteBlocClick();

private:
    void Run();

    TAppContext& ctx_;
    TTesterFrame& frame_;
    QToolButton* pbRecetteBloc_ = nullptr;
    QPointer<TAcceptanceDlg> window_;
    TBlockRun* run_ = nullptr;
};

} // namespace ziv
