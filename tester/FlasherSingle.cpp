// The flasher of one port: a station of one slot over the main window's link, one block at
// each press, and what its end shows.
#include "document/ProgramDocument.h"
#include "model/Dictionary.h"
#include "model/Text.h"
#include "tester/FlasherDlg.h"
#include "ui/AppContext.h"

#include <QFileInfo>
#include <QStatusBar>

namespace ziv {

void TFlasherDlg::StartSingle()
{
    // The station works on a copy; the program in memory takes the serial number once flashed.
    TStationOptions options;
    options.Transfer = TransferOptions;
    options.OnePort = true;
    options.Records = ctx_.Records;
    options.Gate = ctx_.Gate;
    options.ByPathFolder = ByPathFolder;
    single_ = std::make_unique<TFlashStation>(ctx_.Document->Programme(), source_, codes_, options);
    connect(single_.get(), &TFlashStation::SlotChanged, this, &TFlasherDlg::SingleChanged, Qt::QueuedConnection);
    QString refusal;
    if (!single_->AddSlot(*ctx_.Link, &refusal) || !single_->StartAll(&refusal)) {
        single_.reset();
        sbFlasher_->showMessage(refusal);
        return;
    }
    singlePhase_ = TFlashPhase::Stopped;
    flashing_ = true;
    SetButtons(false);
    sbFlasher_->clearMessage(); // the end of the previous block is not this block's
}

void TFlasherDlg::SingleChanged(const TSlotEvent& e)
{
    if (e.Final) {
        report_ = e.Report;
        FlashFinished(e.Report);
        return;
    }
    // The flash's phase in the user's language: the writing of the program, then its end.
    if (e.Phase == singlePhase_)
        return;
    singlePhase_ = e.Phase;
    if (e.Phase == TFlashPhase::Sending)
        sbFlasher_->showMessage(ctx_.Dico ? ctx_.Dico->Text("Texte2") : QString());
    else if (e.Phase == TFlashPhase::Copy)
        sbFlasher_->showMessage(DicoText("FlashageTermine", "Flashage terminé ..."));
}

void TFlasherDlg::FlashFinished(const TFlashReport& r)
{
    flashing_ = false;
    switch (r.Outcome) {
    case TFlashOutcome::Ok:
        ++good_;
        blocks_.insert(r.Serial);
        if (ctx_.Document)
            ctx_.Document->SetSerialNumber(r.Serial);
        sbFlasher_->showMessage(DicoText("FlashageTermineBloc", "Flashage terminé : bloc n° %1, copie %2",
                                         FromCp1252(r.Serial), QFileInfo(r.CopyPath).fileName()) +
                                (r.ReleaseWarning.isEmpty() ? QString() : QStringLiteral(" ") + r.ReleaseWarning));
        break;
    case TFlashOutcome::NonLibere:
        // Nothing was written to the block: the program is not one that may be flashed.
        ++bad_;
        sbFlasher_->showMessage(r.Refusal);
        if (ctx_.Prompt)
            ctx_.Prompt->MessageBox(windowTitle(), r.Refusal, BoxStyle::Error);
        break;
    case TFlashOutcome::Identification:
        // "ABANDONNER" before anything was sent: nothing to say. After the restart, another
        // block answered (or none): the block named was not the block verified.
        if (r.Started) {
            ++bad_;
            if (ctx_.Prompt)
                ctx_.Prompt->MessageBox(windowTitle(), r.Detail, BoxStyle::Error);
        }
        break;
    case TFlashOutcome::NumeroSerie:
        ++bad_;
        Box("TitreMess6", "Mess6");
        break;
    case TFlashOutcome::Incomplet: Box("TitreMess7", "Mess7"); break;
    case TFlashOutcome::Transfert:
    case TFlashOutcome::Verification:
        if (!r.Refusal.isEmpty()) { // nothing reached the block
            if (ctx_.Prompt)
                ctx_.Prompt->MessageBox(windowTitle(), r.Refusal, BoxStyle::Error);
            break;
        }
        ++bad_;
        Box("TitreMess3", "Mess3");
        break;
    case TFlashOutcome::Copie:
        // The block holds the verified program; its copy is what is missing.
        ++good_;
        blocks_.insert(r.Serial);
        if (ctx_.Document)
            ctx_.Document->SetSerialNumber(r.Serial);
        sbFlasher_->showMessage(DicoText("FlasherSansCopie", "Bloc %1 flashé, mais sa copie n'a pas été enregistrée !",
                                         FromCp1252(r.Serial)));
        if (ctx_.Prompt)
            ctx_.Prompt->MessageBox(windowTitle(),
                                    DicoText("FlasherCopieImpossible",
                                             "Le bloc %1 est flashé et vérifié, mais la "
                                             "copie de son programme n'a pas pu être enregistrée.",
                                             FromCp1252(r.Serial)) +
                                        QLatin1Char('\n') + r.Detail,
                                    BoxStyle::Error);
        break;
    }
    if (!r.HistoryError.isEmpty() && ctx_.Prompt)
        ctx_.Prompt->MessageBox(windowTitle(), r.HistoryError, BoxStyle::Error);
    if (!r.RecordError.isEmpty() && ctx_.Prompt)
        ctx_.Prompt->MessageBox(windowTitle(), r.RecordError, BoxStyle::Error);
    ShowCounts();
    SetButtons(true);
    emit FlashEnded();
}

} // namespace ziv
