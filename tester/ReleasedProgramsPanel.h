#pragma once
// The history window's tab "Programmes libérés": the programs that quality released, from the
// factory's server when the settings name one (else the station's own list), newest first,
// the revoked ones marked as such in words. A line above the table says where the list comes
// from and, when it is the station's copy because the server could not give it, how old it
// is. The list is read beside the window (records/BackgroundReads.h) when the tab is first
// shown, and again on request.
#include "records/RecordSettings.h"

#include <QWidget>

class QAction;
class QLabel;
class QPushButton;
class QTableWidget;

namespace ziv {

class TBackgroundReads;
struct TReleaseRead;

class TReleasedProgramsPanel : public QWidget {
    Q_OBJECT
public:
    enum Column { State, Digest, Name, Number, Note, ReleasedBy, ReleasedAt, RevokedBy, RevokedAt, RevokeNote, Count };

    explicit TReleasedProgramsPanel(TRecordSettings settings, QWidget* parent = nullptr);

    // Reads the list again (the button "Relire").
    void pbRelireLiberesClick();
    // A read of the list is under way.
    bool Reading() const;

signals:
    // The list read has been shown (or why it could not be).
    void ListShown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Show(const TReleaseRead& read);
    void miCopierEmpreinteClick();

    const TRecordSettings settings_;
    TBackgroundReads* reads_ = nullptr;
    bool readOnce_ = false;
    QLabel* lbLiberes_ = nullptr;
    QPushButton* pbRelireLiberes_ = nullptr;
    QTableWidget* dgLiberes_ = nullptr;
    QAction* miCopierEmpreinte_ = nullptr;
};

} // namespace ziv
