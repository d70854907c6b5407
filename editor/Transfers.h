#pragma once
// The transfers of the developer mode: "Flasher le bloc" sends the document's program to the
// block and checks it, "Lire le bloc" reads the block's program into the document. Each runs
// as a job of the context's link session, whose result comes back to this part only. While
// one runs the part says so (RunningChanged), so that the frame refuses every edit, and it
// says so again however the job ends: done, failed, abandoned, or refused by the session.
#include <QObject>

class QBoxLayout;

namespace ziv {

struct TAppContext;
class TProgramDocument;

class ITransfers : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Sends and reads another document from now on.
    virtual void SetDocument(TProgramDocument& document) = 0;
    virtual bool Running() const = 0;
    // The buttons are shown only while the tool has a link (the context's, looked at when
    // a transfer starts).
    virtual void ShowButtons(bool shown) = 0;
    // "Flasher le bloc" is offered once there is a program to send.
    virtual void OfferDownload() = 0;

signals:
    void RunningChanged(bool running);
};

// The part, its buttons in place (a row of the frame's toolbar), "Comparer au bloc" in
// comparePlace (place when null); they are hidden when the context has no link. ctx must
// outlive it.
ITransfers* CreateTransfers(TAppContext& ctx, TProgramDocument& document, QBoxLayout* place, QObject* parent,
                            QBoxLayout* comparePlace = nullptr);

} // namespace ziv
