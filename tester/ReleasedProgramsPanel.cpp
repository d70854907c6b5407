/*
 * Shows the list of released programs that the station works with, read in the background through
 * TBackgroundReads with the panel's settings. The first time the panel is shown, or a click on the
 * reread button, starts a read. While that read is pending, the button is disabled and further
 * clicks are ignored. When it ends, Show puts the list's source and the station's release rule in
 * the label and one row per release in the table, then emits ListShown. The digest column keeps
 * the whole digest as UserRole data, which the copy action puts on the clipboard.
 */
#include "tester/ReleasedProgramsPanel.h"

#include "model/Dictionary.h"
#include "model/Digest.h"
#include "records/BackgroundReads.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ziv {

namespace {

// How long ago, in words: "moins d'une minute", "25 min", "3 h 05 min", "2 j 4 h".
QString AgeText(qint64 seconds)
{
    // A time ahead of now counts as zero. Example: 11100 s gives 185 min, shown as 3 h and 185 %
    // 60 = 5, padded to "05".
    const qint64 minutes = std::max<qint64>(seconds, 0) / 60;
    if (minutes < 1)
        return DicoText("HistoLiberesAgeMoinsMinute", "moins d'une minute");
    if (minutes < 60)
        return DicoText("HistoLiberesAgeMinutes", "%1 min", minutes);
    if (minutes < 24 * 60)
        return DicoText("HistoLiberesAgeHeures", "%1 h %2 min", minutes / 60,
                        QStringLiteral("%1").arg(minutes % 60, 2, 10, QLatin1Char('0')));
    // Example: 3120 min gives 3120 / 1440 = 2 days and (3120 / 60) % 24 = 4 hours. The leftover
    // minutes are dropped.
    return DicoText("HistoLiberesAgeJours", "%1 j %2 h", minutes / (24 * 60), (minutes / 60) % 24);
}

QString TimeText(const QDateTime& utc)
{
    // An invalid time gives an empty cell. A valid one is shown in local time.
    return utc.isValid() ? utc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

// Where the list comes from, and how many programs it holds.
QString SourceText(const TReleaseList& list, bool* warn)
{
    int revoked = 0;
    for (const TRelease& r : list.Releases)
        revoked += r.Revoked() ? 1 : 0;
    // Released counts every entry that is not revoked, so the two counts add up to the list's
    // size.
    const int released = static_cast<int>(list.Releases.size()) - revoked;
    // simplified folds newlines and runs of spaces so the error fits in the sentence. An empty
    // error gets words of its own.
    const QString serverError = list.ServerError.isEmpty()
        ? DicoText("HistoLiberesServeurMuet", "le serveur ne répond pas")
        : list.ServerError.simplified();
    *warn = false;
    switch (list.Source) {
    case TReleaseList::TSource::Station:
        return DicoText("HistoLiberesSourcePoste",
                        "Liste du poste (pas de serveur de l'usine) : %1 programme(s) libéré(s), %2 révoqué(s).",
                        released, revoked);
    case TReleaseList::TSource::Server:
        return DicoText("HistoLiberesSourceServeur",
                        "Liste du serveur de l'usine, lue le %1 : %2 programme(s) libéré(s), %3 révoqué(s).",
                        TimeText(list.FetchedAt), released, revoked);
    case TReleaseList::TSource::Copy:
        *warn = true;
        return DicoText("HistoLiberesSourceCopie",
                        "Copie de la liste du serveur gardée par le poste, reçue il y a %1 (le %2) : %3 programme(s) "
                        "libéré(s), %4 révoqué(s). Le serveur de l'usine n'a pas donné sa liste : %5",
                        AgeText(list.FetchedAt.secsTo(QDateTime::currentDateTimeUtc())), TimeText(list.FetchedAt),
                        released, revoked, serverError);
    // None, like any value the switch does not name, goes on to the text after the switch.
    case TReleaseList::TSource::None: break;
    }
    *warn = true;
    return DicoText("HistoLiberesSourceAucune",
                    "Le poste n'a jamais reçu la liste des programmes libérés du serveur de l'usine (%1) : aucun "
                    "programme n'est libéré pour lui.",
                    serverError);
}

} // namespace

TReleasedProgramsPanel::TReleasedProgramsPanel(TRecordSettings settings, QWidget* parent)
    : QWidget(parent)
    , settings_(std::move(settings))
    , reads_(new TBackgroundReads(this))
{
    setObjectName(QStringLiteral("pnLiberes"));
    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    lbLiberes_ = new QLabel(this);
    lbLiberes_->setObjectName(QStringLiteral("lbLiberes"));
    lbLiberes_->setWordWrap(true);
    // The text can be selected, so the message can be copied.
    lbLiberes_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(lbLiberes_, 1);
    pbRelireLiberes_ = new QPushButton(DicoText("HistoLiberesRelire", "Relire la liste"), this);
    pbRelireLiberes_->setObjectName(QStringLiteral("pbRelireLiberes"));
    connect(pbRelireLiberes_, &QPushButton::clicked, this, &TReleasedProgramsPanel::pbRelireLiberesClick);
    top->addWidget(pbRelireLiberes_, 0, Qt::AlignTop);
    column->addLayout(top);

    dgLiberes_ = new QTableWidget(0, Count, this);
    dgLiberes_->setObjectName(QStringLiteral("dgLiberes"));
    dgLiberes_->setHorizontalHeaderLabels(
        {DicoText("HistoLiberesColEtat", "État"), DicoText("HistoLiberesColEmpreinte", "Empreinte"),
         DicoText("HistoLiberesColProgramme", "Programme"), DicoText("HistoLiberesColNumero", "N° (K00)"),
         DicoText("HistoLiberesColNote", "Note"), DicoText("HistoLiberesColLiberePar", "Libéré par"),
         DicoText("HistoLiberesColLibereLe", "Libéré le"), DicoText("HistoLiberesColRevoquePar", "Révoqué par"),
         DicoText("HistoLiberesColRevoqueLe", "Révoqué le"),
         DicoText("HistoLiberesColMotif", "Motif de la révocation")});
    // Read-only cells and whole-row selection, so selectedRows in the copy action sees every row
    // the user picked.
    dgLiberes_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dgLiberes_->setSelectionBehavior(QAbstractItemView::SelectRows);
    dgLiberes_->verticalHeader()->hide();
    dgLiberes_->verticalHeader()->setDefaultSectionSize(20);
    dgLiberes_->horizontalHeader()->setStretchLastSection(true);
    dgLiberes_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The whole digest, for a command that takes one: the menu of the table and Ctrl+C.
    miCopierEmpreinte_ = new QAction(DicoText("HistoLiberesCopierEmpreinte", "Copier l'empreinte entière"), dgLiberes_);
    miCopierEmpreinte_->setObjectName(QStringLiteral("miCopierEmpreinte"));
    // With WidgetShortcut, Ctrl+C copies the digest only while the table has focus.
    miCopierEmpreinte_->setShortcut(QKeySequence::Copy);
    miCopierEmpreinte_->setShortcutContext(Qt::WidgetShortcut);
    connect(miCopierEmpreinte_, &QAction::triggered, this, &TReleasedProgramsPanel::miCopierEmpreinteClick);
    dgLiberes_->addAction(miCopierEmpreinte_);
    // The right-click menu lists the table's actions, which here is only the copy action.
    dgLiberes_->setContextMenuPolicy(Qt::ActionsContextMenu);
    column->addWidget(dgLiberes_, 1);
}

bool TReleasedProgramsPanel::Reading() const { return reads_->Pending() > 0; }

void TReleasedProgramsPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show reads. readOnce_ is set by the click handler, so a click made before the
    // first show also counts.
    if (!readOnce_)
        pbRelireLiberesClick();
}

void TReleasedProgramsPanel::pbRelireLiberesClick()
{
    // A read already pending is not doubled.
    if (Reading())
        return;
    readOnce_ = true;
    pbRelireLiberes_->setEnabled(false);
    // Clears the warning style left by the previous result while the new read runs.
    lbLiberes_->setStyleSheet(QString());
    lbLiberes_->setText(DicoText("HistoLiberesLecture", "Lecture de la liste des programmes libérés..."));
    // Show runs when the background read hands back its result. reads_ is a child of this panel
    // and is deleted with it.
    reads_->ReadReleases(settings_, [this](const TReleaseRead& read) { Show(read); });
}

void TReleasedProgramsPanel::Show(const TReleaseRead& read)
{
    pbRelireLiberes_->setEnabled(true);
    // warn starts true, so a failed read shows its error in the warning style. SourceText sets
    // warn only when the read succeeded.
    bool warn = true;
    const QString source = read.Ok ? SourceText(read.List, &warn) : read.Error.simplified();
    // Whether this station's flashes are held to the list.
    const QString rule = settings_.ReleaseRequired
        ? DicoText("HistoLiberesExigee", "Ce poste ne flashe que les programmes libérés.")
        : DicoText("HistoLiberesNonExigee",
                   "Ce poste flashe aussi les programmes non libérés ([HISTORIQUE] LIBERATION n'est pas "
                   "« obligatoire »).");
    lbLiberes_->setText(source + QLatin1Char(' ') + rule);
    lbLiberes_->setStyleSheet(warn ? QStringLiteral("color: #b00000; font-weight: bold") : QString());
    const QVector<TRelease>& releases = read.List.Releases;
    const int n = static_cast<int>(releases.size());
    // The new size drops rows beyond n. setItem below gives every kept row new items.
    dgLiberes_->setRowCount(n);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (int row = 0; row < n; ++row) {
        // Row 0 takes the list's last entry.
        const TRelease& r = releases[n - 1 - row]; // newest first
        const QStringList cells = {
            r.Revoked() ? DicoText("HistoLiberesRevoque", "Révoqué") : DicoText("HistoLiberesLibere", "Libéré"),
            ShortDigest(r.Digest),
            r.Name,
            r.ProgramNumber >= 0 ? QString::number(r.ProgramNumber) : QString(),
            r.Note,
            r.ReleasedBy,
            TimeText(r.ReleasedAt),
            r.RevokedBy,
            TimeText(r.RevokedAt),
            r.RevokeNote,
        };
        for (int c = 0; c < Count; ++c) {
            // Newlines become spaces in the cell. For the note, motive and name columns, the
            // tooltip keeps the original text.
            auto* item = new QTableWidgetItem(QString(cells[c]).replace(QLatin1Char('\n'), QLatin1Char(' ')));
            // A revoked release is greyed in every column but its state, which gets its own colour
            // below.
            if (r.Revoked() && c != State)
                item->setForeground(QColor(128, 128, 128));
            if (c == Note || c == RevokeNote || c == Name)
                item->setToolTip(cells[c]);
            dgLiberes_->setItem(row, c, item);
        }
        QTableWidgetItem* state = dgLiberes_->item(row, State);
        QFont bold = state->font();
        bold.setBold(true);
        state->setFont(bold);
        state->setForeground(r.Revoked() ? QColor(176, 0, 0) : QColor(0, 128, 0));
        QTableWidgetItem* digest = dgLiberes_->item(row, Digest);
        // The cell shows ShortDigest. The whole digest stays in UserRole data for the copy action,
        // and in the tooltip.
        digest->setData(Qt::UserRole, r.Digest);
        digest->setToolTip(r.Digest);
        QFont digestFont = fixed;
        // The digest of a revoked release is struck out.
        digestFont.setStrikeOut(r.Revoked());
        digest->setFont(digestFont);
    }
    // Every column as wide as its texts but the last, which takes the rest of the table.
    for (int c = 0; c < Count - 1; ++c)
        dgLiberes_->resizeColumnToContents(c);
    // A long note does not push the others away: its tooltip holds it whole.
    for (const int c : {static_cast<int>(Note), static_cast<int>(Name)})
        dgLiberes_->setColumnWidth(c, std::min(dgLiberes_->columnWidth(c), 280));
    // Emitted after every read, whether it failed or succeeded, once the label and table are
    // filled.
    emit ListShown();
}

void TReleasedProgramsPanel::miCopierEmpreinteClick()
{
    QStringList digests;
    // One digest per selected row. For example, three selected rows give three digests, one per
    // line.
    for (const QModelIndex& index : dgLiberes_->selectionModel()->selectedRows(Digest))
        digests << index.data(Qt::UserRole).toString();
    // With no row selected, the current row's digest is copied.
    if (digests.isEmpty() && dgLiberes_->currentRow() >= 0)
        digests << dgLiberes_->item(dgLiberes_->currentRow(), Digest)->data(Qt::UserRole).toString();
    // With neither a selection nor a current row, the clipboard is left as it was.
    if (!digests.isEmpty())
        QApplication::clipboard()->setText(digests.join(QLatin1Char('\n')));
}

} // namespace ziv
