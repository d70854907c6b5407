#include "editor/Transfers.h"

#include "document/ProgramDocument.h"
#include "editor/EditorSupport.h"
#include "link/Jobs.h"
#include "link/LinkSession.h"
#include "link/Port.h"
#include "link/ProgramDigest.h"
#include "model/AcceptanceRun.h"
#include "model/ConfigSysteme.h"
#include "model/Dictionary.h"
#include "model/OperandList.h"
#include "model/Programme.h"
#include "records/StationDatabase.h"
#include "station/FlashHistory.h"
#include "station/FlashRecording.h"
#include "station/ReleaseGate.h"
#include "ui/AppContext.h"
#include "ui/CompareDlg.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QToolButton>
#include <functional>

namespace ziv {

namespace {

class TTransfers final : public ITransfers {
public:
    TTransfers(TAppContext& ctx, TProgramDocument& document, QBoxLayout* place, QObject* parent,
               QBoxLayout* comparePlace);

    void SetDocument(TProgramDocument& document) override { doc_ = &document; }
    bool Running() const override { return running_; }
    void ShowButtons(bool shown) override;
    void OfferDownload() override;

private:
    void Download();
    // What the record names: the document's file and the digest of its bytes when it holds
    // the program sent; else the digest of what was sent, and unsaved says why.
    void DownloadSource(TFlashSource* source, QString* unsaved) const;
    void RecordDownload(const TJobStatus& r, const jobs::TDownloadResult& download, const TFlashSource& source,
                        const QString& unsaved, const QDateTime& start, const std::string& port);
    // With the gate, whether the program may be sent; refused: recorded and said, false.
    bool Released(const TFlashSource& source, const QString& unsaved, const std::string& port, QString* warning);
    void Record(const TFlashReport& report, const TFlashSource& source, const QString& unsaved, const QDateTime& start,
                const std::string& port);
    void Upload();
    void Compare();
    template <class R>
    bool Start(const QString& name, TJobOf<R> job, std::function<void(const TJobStatus&, const R&)> done);
    void SetRunning(bool running);
    void UpdateStates();

    TAppContext& ctx_;
    TProgramDocument* doc_;
    bool running_ = false;
    bool downloadOffered_ = false;
    QToolButton* pbDownloadProg_ = nullptr;
    QToolButton* pbUploadProg_ = nullptr;
    QToolButton* pbCompareBloc_ = nullptr;
};

TTransfers::TTransfers(TAppContext& ctx, TProgramDocument& document, QBoxLayout* place, QObject* parent,
                       QBoxLayout* comparePlace)
    : ITransfers(parent)
    , ctx_(ctx)
    , doc_(&document)
{
    setObjectName(QStringLiteral("Transfers"));
    pbDownloadProg_ = AddTextButton(place, "pbDownloadProg", QStringLiteral("Flasher le bloc"));
    connect(pbDownloadProg_, &QToolButton::clicked, this, &TTransfers::Download);
    pbUploadProg_ = AddTextButton(place, "pbUploadProg", QStringLiteral("Lire le bloc"));
    connect(pbUploadProg_, &QToolButton::clicked, this, &TTransfers::Upload);
    auto* state = new QLabel(place->parentWidget());
    state->setObjectName(QStringLiteral("EtatConnexion"));
    state->setFixedSize(25, 23);
    place->addWidget(state);
    pbCompareBloc_ = AddTextButton(comparePlace ? comparePlace : place, "pbCompareBloc",
                                   DicoText("CompareTitre", "Comparer au bloc"));
    connect(pbCompareBloc_, &QToolButton::clicked, this, &TTransfers::Compare);
    // The buttons have nothing to talk to without a link.
    ShowButtons(ctx_.Link != nullptr);
    UpdateStates();
}

void TTransfers::ShowButtons(bool shown)
{
    pbDownloadProg_->setVisible(shown);
    pbUploadProg_->setVisible(shown);
    pbCompareBloc_->setVisible(shown);
}

void TTransfers::OfferDownload()
{
    downloadOffered_ = true;
    UpdateStates();
}

void TTransfers::UpdateStates()
{
    pbDownloadProg_->setEnabled(downloadOffered_ && !running_);
    pbUploadProg_->setEnabled(!running_);
    pbCompareBloc_->setEnabled(!running_);
}

void TTransfers::SetRunning(bool running)
{
    if (running_ == running)
        return;
    running_ = running;
    UpdateStates();
    emit RunningChanged(running_);
}

// Runs a job of the link session with the part running, and hands its result to done on
// this thread once the part has stopped running. False, with a box saying why, when the
// session refuses it.
template <class R>
bool TTransfers::Start(const QString& name, TJobOf<R> job, std::function<void(const TJobStatus&, const R&)> done)
{
    if (!ctx_.Link)
        return false;
    SetRunning(true);
    QString refusal;
    auto finish = [this, done = std::move(done)](const TJobStatus& status, const R& result) {
        SetRunning(false);
        done(status, result);
    };
    if (ctx_.Link->Start(name, std::move(job), this, std::move(finish), &refusal))
        return true;
    SetRunning(false);
    Warn(ctx_, name, refusal);
    return false;
}

void TTransfers::Download()
{
    if (running_ || !ctx_.Config)
        return;
    // The attempt goes into the station's records like the flasher's: the file sent, by the
    // digest of its bytes, or what was sent when it is not the file's.
    TFlashSource source;
    QString unsaved;
    DownloadSource(&source, &unsaved);
    const QDateTime start = QDateTime::currentDateTime();
    const std::string port = ctx_.Link ? ctx_.Link->Port() : std::string();
    QString warning;
    if (!Released(source, unsaved, port, &warning))
        return;
    // The job is known by the button's caption (a refusal and a busy link name it).
    Start<jobs::TDownloadResult>(
        pbDownloadProg_->text(),
        jobs::DownloadProgramme(doc_->Programme(), ctx_.Config->Adressage, ctx_.Transfer, ctx_.Records != nullptr),
        [this, source, unsaved, start, port, warning](const TJobStatus& r, const jobs::TDownloadResult& download) {
            RecordDownload(r, download, source, unsaved, start, port);
            if (r.Ok) {
                // Allowed on an old copy of the list of released programs: said beside the end.
                if (!warning.isEmpty())
                    ShowStatus(ctx_,
                               DicoText("StatutDownloadTermine", "Download terminer correctement !") +
                                   QLatin1Char(' ') + warning);
                return;
            }
            if (r.Refusal == QLatin1String(jobs::IncompleteRefusal)) {
                Warn(ctx_, EditorText(ctx_, "TitreMess7"), EditorText(ctx_, "Mess7"), true);
                return;
            }
            if (!r.Refusal.isEmpty()) { // nothing was sent (the log file cannot be written...)
                Warn(ctx_, EditorText(ctx_, "TitreMess3"), r.Refusal, true);
                return;
            }
            if (r.Cancelled && r.Detail.isEmpty())
                return; // "ABANDONNER" during the identification: nothing sent
            // Where the transfer or its check gave up, after "Erreur de transfert !".
            if (!r.Detail.isEmpty())
                ShowStatus(ctx_,
                           DicoText("StatutErreurTransfert", "Erreur de transfert !") + QLatin1Char(' ') + r.Detail);
            Warn(ctx_, EditorText(ctx_, "TitreMess3"), EditorText(ctx_, "Mess3"), true);
        });
}

bool TTransfers::Released(const TFlashSource& source, const QString& unsaved, const std::string& port, QString* warning)
{
    if (!ctx_.Gate || !ctx_.Gate->Required())
        return true;
    // Asked before the job: nothing at all is said to the block of a program refused.
    const QDateTime start = QDateTime::currentDateTime();
    TAdressage table = ctx_.Config->Adressage;
    TOperandList().Refresh(ctx_.Config->Adressage.Entries(), doc_->Programme(), table);
    const QString name = source.Path.isEmpty() ? DicoText("DevProgrammeSansNom", "(programme jamais enregistré)")
                                               : QFileInfo(source.Path).fileName();
    const TReleaseVerdict verdict = ctx_.Gate->Check(doc_->Programme(), table, name);
    *warning = verdict.Warning;
    if (verdict.Allowed)
        return true;
    TFlashReport report;
    report.Outcome = TFlashOutcome::NonLibere;
    report.Refusal = verdict.Refusal.isEmpty()
        ? DicoText("ProgrammeNonLibere", "Ce programme n'est pas libéré : rien n'est envoyé.")
        : verdict.Refusal;
    Record(report, source, unsaved, start, port);
    Warn(ctx_, pbDownloadProg_->text(), report.Refusal, true);
    return false;
}

void TTransfers::DownloadSource(TFlashSource* source, QString* unsaved) const
{
    const QByteArray sent = doc_->Programme().ToFileBytes();
    source->Path = doc_->FilePath();
    source->Sha256 = Sha256Hex(sent);
    // What the block is given, whatever the file holds.
    TAdressage table = ctx_.Config->Adressage;
    TOperandList().Refresh(ctx_.Config->Adressage.Entries(), doc_->Programme(), table);
    source->Digest = ProgramDigest(doc_->Programme(), table);
    if (source->Path.isEmpty()) {
        *unsaved = DicoText("DevFlashNonEnregistre",
                            "Programme jamais enregistré : l'empreinte est celle du programme envoyé.");
        return;
    }
    if (doc_->IsModified()) {
        *unsaved = DicoText("DevFlashModifie",
                            "Programme modifié depuis son enregistrement dans %1 : l'empreinte "
                            "est celle du programme envoyé, pas celle du fichier.",
                            QFileInfo(source->Path).fileName());
        return;
    }
    // The file as saved is the program sent when it reads back to the same bytes (another
    // program may have written it since it was opened).
    QFile file(source->Path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    TProgramme onDisk;
    onDisk.LoadFromBytes(bytes);
    if (file.error() == QFileDevice::NoError && !bytes.isEmpty() && onDisk.ToFileBytes() == sent) {
        source->Sha256 = Sha256Hex(bytes);
        return;
    }
    *unsaved = DicoText("DevFlashFichierAutre",
                        "Le fichier %1 ne contient plus le programme envoyé : l'empreinte "
                        "est celle du programme envoyé, pas celle du fichier.",
                        QFileInfo(source->Path).fileName());
}

void TTransfers::RecordDownload(const TJobStatus& r, const jobs::TDownloadResult& download, const TFlashSource& source,
                                const QString& unsaved, const QDateTime& start, const std::string& port)
{
    if (!ctx_.Records)
        return;
    TFlashReport report;
    report.Serial = download.Serial; // as the block gave it, when it was read
    report.Cancelled = r.Cancelled;
    report.Mismatches = download.Report.Mismatches;
    if (r.Ok)
        report.Outcome = TFlashOutcome::Ok;
    else if (r.Refusal == QLatin1String(jobs::IncompleteRefusal))
        report.Outcome = TFlashOutcome::Incomplet;
    else if (!r.Refusal.isEmpty()) {
        report.Outcome = TFlashOutcome::Transfert;
        report.Refusal = r.Refusal;
    } else if (r.Cancelled && r.Detail.isEmpty())
        report.Outcome = TFlashOutcome::Identification;
    else
        report.Outcome = report.Mismatches > 0 ? TFlashOutcome::Verification : TFlashOutcome::Transfert;
    report.Detail = r.Detail;
    Record(report, source, unsaved, start, port);
}

void TTransfers::Record(const TFlashReport& report, const TFlashSource& source, const QString& unsaved,
                        const QDateTime& start, const std::string& port)
{
    if (!ctx_.Records)
        return;
    TFlashRecord record = FlashRecordOf(report, start, source, port, PhysicalConnector(port));
    // A program that is not its file's says so in its record, after why the flash failed.
    if (!unsaved.isEmpty())
        record.Reason = record.Reason.isEmpty() ? unsaved : record.Reason + QLatin1Char(' ') + unsaved;
    // The developer flashes in his own name when no operator was given in the flasher.
    if (ctx_.Records->Operator().trimmed().isEmpty())
        record.Operator = LoginName();
    QString error;
    if (!ctx_.Records->Append(record, &error))
        Warn(ctx_, pbDownloadProg_->text(), error, true);
}

void TTransfers::Upload()
{
    if (running_ || !ctx_.Config || !ConfirmReplaceProgram(ctx_, *doc_))
        return;
    const QString title = pbUploadProg_->text();
    const auto done = [this, title](const TJobStatus& r, const jobs::TProgramRead& read) {
        if (!read.Programme)
            return; // the identification was abandoned: nothing read, nothing said
        if (!r.Ok) {
            // A read that did not come whole replaces nothing.
            Warn(ctx_, title,
                 DicoText("LectureIncomplete",
                          "Le programme du bloc n'a pas pu être lu en entier ; le programme affiché est conservé.") +
                     QStringLiteral("\n\n") + r.Problems.join(QLatin1Char('\n')),
                 true);
            return;
        }
        // The caption the read gave the window (the block's serial number) goes with the program.
        doc_->ReplaceFromBlock(*read.Programme, pbUploadProg_->window()->windowTitle());
        if (!r.Problems.isEmpty())
            Warn(ctx_, title,
                 DicoText("LuAvecProblemes", "Le bloc a été lu, mais :") + QStringLiteral("\n\n") +
                     r.Problems.join(QLatin1Char('\n')));
    };
    Start<jobs::TProgramRead>(title, jobs::UploadProgramme(ctx_.Config->Adressage, true, true), done);
}

// The comparison window over the document's program; the block's program it read may
// replace the document's, after the usual question.
void TTransfers::Compare()
{
    if (running_ || !ctx_.Config || !ctx_.Link)
        return;
    TAdressage table = ctx_.Config->Adressage;
    TOperandList().Refresh(ctx_.Config->Adressage.Entries(), doc_->Programme(), table);
    auto* dialog = new TCompareDlg(ctx_, doc_->Programme(), table, pbCompareBloc_->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->OpenBlockProgram = [this, dialog](const TProgramme& programme) {
        if (running_ || !ConfirmReplaceProgram(ctx_, *doc_))
            return;
        doc_->ReplaceFromBlock(programme, pbCompareBloc_->window()->windowTitle());
        dialog->close();
    };
    dialog->show();
    dialog->StartRead();
}

} // namespace

ITransfers* CreateTransfers(TAppContext& ctx, TProgramDocument& document, QBoxLayout* place, QObject* parent,
                            QBoxLayout* comparePlace)
{
    return new TTransfers(ctx, document, place, parent, comparePlace);
}

} // namespace ziv
