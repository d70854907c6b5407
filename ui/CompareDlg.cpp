/*
 * Compares the program on file with the one read from the block. StartRead clears the window and
 * starts a block-image read on the link. The read's callback, ReadDone, keeps the image and builds
 * the comparison, and ShowComparison fills in the verdict, the list of equation rows, the
 * difference text and the parameter table. Choosing a list row runs ShowRow, which draws the file
 * and block equations side by side, and the pictures' Marked callbacks mark the cells whose slots
 * differ on that row. reading_ gates the buttons and the link's status lines, and a read still
 * running is cancelled on close or destruction.
 */
#include "ui/CompareDlg.h"

#include "link/Jobs.h"
#include "link/LinkSession.h"
#include "model/Dictionary.h"
#include "model/EquationShapes.h"
#include "model/Text.h"
#include "ui/LadderPicture.h"
#include "ui/WindowStyle.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>

namespace ziv {

namespace {

// The slot a cell of type shows (0: none).
int SlotOfCell(int type, int column, int row)
{
    // An invalid type, or a cell outside the ShapeColumns by ShapeRows grid, has no slot. Note
    // that the shape table is indexed row first.
    if (!IsValidEquationType(type) || column < 0 || row < 0 || column >= ShapeColumns || row >= ShapeRows)
        return 0;
    return EquationShapes[size_t(type)].Slot[row][column];
}

// Both sides are numbered from 1, and a missing side shows "—". For example, FileIndex 2,
// BlockIndex -1 and OnlyInFile give "3 « name » ⇄ —   ≠ dans le fichier seulement".
QString RowText(const TEquationRow& row, const TProgramme& file)
{
    const QString left = row.FileIndex >= 0 ? DicoText("CompareEquationNom", "%1 « %2 »", row.FileIndex + 1,
                                                       FromCp1252(file.GetEquation(row.FileIndex)->GetNom()))
                                            : QStringLiteral("—");
    const QString right = row.BlockIndex >= 0 ? QString::number(row.BlockIndex + 1) : QStringLiteral("—");
    QString what;
    switch (row.Kind) {
    case TEquationRow::Same: what = QStringLiteral("="); break;
    case TEquationRow::Edited:
        what = DicoText("CompareLigneOperandes", "%1 opérande(s) différent(s)", int(row.Operands.size()));
        break;
    case TEquationRow::Type: what = DicoText("CompareLigneType", "type différent"); break;
    case TEquationRow::OnlyInFile: what = DicoText("CompareLigneFichier", "dans le fichier seulement"); break;
    case TEquationRow::OnlyInBlock: what = DicoText("CompareLigneBloc", "dans le bloc seulement"); break;
    case TEquationRow::Moved: what = DicoText("CompareLigneDeplacee", "déplacée"); break;
    }
    if (row.Kind != TEquationRow::Same)
        what = QStringLiteral("≠ ") + what;
    return QStringLiteral("%1 ⇄ %2   %3").arg(left, right, what);
}

} // namespace

// Only builds the window; nothing is read until StartRead is called.
TCompareDlg::TCompareDlg(TAppContext& ctx, const TProgramme& file, const TAdressage& table, QWidget* parent)
    : QDialog(parent)
    , ctx_(ctx)
    , file_(file)
    , table_(table)
{
    setObjectName(QStringLiteral("CompareDlg"));
    setWindowTitle(DicoText("CompareTitre", "Comparer au bloc"));
    resize(1000, 720);
    auto* layout = new QVBoxLayout(this);

    lbVerdict_ = new QLabel(this);
    lbVerdict_->setObjectName(QStringLiteral("lVerdict"));
    QFont big = lbVerdict_->font();
    big.setPointSize(big.pointSize() + 3);
    big.setBold(true);
    lbVerdict_->setFont(big);
    lbVerdict_->setWordWrap(true);
    layout->addWidget(lbVerdict_);

    auto* bar = new QHBoxLayout;
    lbEtat_ = new QLabel(this);
    lbEtat_->setObjectName(QStringLiteral("lEtat"));
    lbEtat_->setWordWrap(true);
    bar->addWidget(lbEtat_, 1);
    pbAnnuler_ = new QPushButton(DicoText("CompareAnnuler", "Annuler la lecture"), this);
    pbAnnuler_->setObjectName(QStringLiteral("pbAnnuler"));
    pbRelire_ = new QPushButton(DicoText("CompareRelire", "Relire le bloc"), this);
    pbRelire_->setObjectName(QStringLiteral("pbRelire"));
    pbProgrammeBloc_ = new QPushButton(DicoText("CompareProgrammeBloc", "Ouvrir le programme du bloc"), this);
    pbProgrammeBloc_->setObjectName(QStringLiteral("pbProgrammeBloc"));
    pbProgrammeBloc_->setToolTip(
        DicoText("CompareProgrammeBlocBulle", "Met le programme lu dans le bloc à la place du programme affiché"));
    pbFermer_ = new QPushButton(DicoText("CompareFermer", "Fermer"), this);
    pbFermer_->setObjectName(QStringLiteral("pbFermer"));
    // Auto-default is off on every button so that none becomes the button Enter presses.
    for (QPushButton* b : {pbAnnuler_, pbRelire_, pbProgrammeBloc_, pbFermer_}) {
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    layout->addLayout(bar);
    connect(pbAnnuler_, &QPushButton::clicked, this, [this] {
        if (reading_ && ctx_.Link)
            ctx_.Link->Cancel();
    });
    connect(pbRelire_, &QPushButton::clicked, this, &TCompareDlg::StartRead);
    // The program is built with the configuration's addressing table when there is a
    // configuration, and otherwise with the table given to the constructor. Only a complete image
    // is offered.
    connect(pbProgrammeBloc_, &QPushButton::clicked, this, [this] {
        if (image_ && image_->Complete && OpenBlockProgram)
            OpenBlockProgram(ProgramFromImage(*image_, ctx_.Config ? ctx_.Config->Adressage : table_));
    });
    connect(pbFermer_, &QPushButton::clicked, this, &QDialog::close);

    // The two ladders side by side, each under its caption.
    auto* pictures = new QHBoxLayout;
    // Each pass fills a member pointer through its address: first the file's caption and picture,
    // then the block's.
    for (auto [caption, picture, name] :
         {std::tuple{&lbFichier_, &imFile_, "imFichier"}, std::tuple{&lbBloc_, &imBlock_, "imBloc"}}) {
        auto* column = new QVBoxLayout;
        *caption = new QLabel(this);
        QFont bold = (*caption)->font();
        bold.setBold(true);
        (*caption)->setFont(bold);
        *picture = new TLadderPicture(this);
        (*picture)->setObjectName(QLatin1String(name));
        (*picture)->setMinimumHeight(260);
        column->addWidget(*caption);
        column->addWidget(*picture, 1);
        pictures->addLayout(column, 1);
    }
    layout->addLayout(pictures, 3);
    auto* legend = new QLabel(
        DicoText("CompareLegende", "Cellules hachurées et encadrées : ce qui diffère entre le fichier et le bloc."),
        this);
    legend->setObjectName(QStringLiteral("lLegende"));
    layout->addWidget(legend);

    auto* lower = new QHBoxLayout;
    lsEquations_ = new QListWidget(this);
    lsEquations_->setObjectName(QStringLiteral("lbEquations"));
    lsEquations_->setToolTip(DicoText("CompareListeBulle", "Équations du fichier et du bloc, ligne à ligne"));
    connect(lsEquations_, &QListWidget::currentRowChanged, this, &TCompareDlg::ShowRow);
    lower->addWidget(lsEquations_, 4);
    meDifferences_ = new QPlainTextEdit(this);
    meDifferences_->setObjectName(QStringLiteral("mDifferences"));
    meDifferences_->setReadOnly(true);
    lower->addWidget(meDifferences_, 4);
    dgParametres_ = new QTableWidget(NbParametres, 2, this);
    dgParametres_->setObjectName(QStringLiteral("sgParametres"));
    dgParametres_->setHorizontalHeaderLabels(
        {DicoText("CompareColFichier", "Fichier"), DicoText("CompareColBloc", "Bloc")});
    QStringList keys;
    for (const char* k : ParametreKeys)
        keys << QLatin1String(k);
    dgParametres_->setVerticalHeaderLabels(keys);
    dgParametres_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dgParametres_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    dgParametres_->verticalHeader()->setDefaultSectionSize(20);
    lower->addWidget(dgParametres_, 2);
    layout->addLayout(lower, 2);

    // A cell is marked when its slot, in its own side's equation type (FileType or BlockType of
    // the current list row), is one of that row's differing slots. With no comparison, no current
    // row or a slot-less cell, nothing is marked.
    const auto marker = [this](bool fileSide) {
        return [this, fileSide](int column, int row) {
            const int r = lsEquations_->currentRow();
            if (!comparison_ || r < 0 || r >= int(comparison_->Rows.size()))
                return false;
            const TEquationRow& line = comparison_->Rows[size_t(r)];
            const int slot = SlotOfCell(fileSide ? line.FileType : line.BlockType, column, row);
            if (slot == 0)
                return false;
            const std::vector<int> differing = DifferingSlots(line);
            return std::find(differing.begin(), differing.end(), slot) != differing.end();
        };
    };
    imFile_->Marked = marker(true);
    imBlock_->Marked = marker(false);

    // Link status lines show only during this window's read. Without a link there is no
    // connection, and StartRead refuses.
    if (ctx_.Link)
        connect(ctx_.Link, &TLinkSession::Status, this, [this](const QByteArray& text) {
            if (reading_)
                lbEtat_->setText(FromCp1252(text.toStdString()));
        });
    SetReading(false);
}

TCompareDlg::~TCompareDlg()
{
    // The read goes nowhere once the window is gone: stop it.
    if (reading_ && ctx_.Link)
        ctx_.Link->Cancel();
}

// Closing is never refused: a read still going is cancelled and the window closes at once.
void TCompareDlg::closeEvent(QCloseEvent* event)
{
    if (reading_ && ctx_.Link)
        ctx_.Link->Cancel();
    QDialog::closeEvent(event);
}

// Reading again needs a link and no read in progress. Opening the block program needs a complete
// image and a set OpenBlockProgram, so this must run again after image_ changes.
void TCompareDlg::SetReading(bool reading)
{
    reading_ = reading;
    pbAnnuler_->setEnabled(reading);
    pbRelire_->setEnabled(!reading && ctx_.Link);
    pbProgrammeBloc_->setEnabled(!reading && image_ && image_->Complete && OpenBlockProgram != nullptr);
}

// Returns true only when a read has started. The previous comparison is cleared first, so a
// refused start leaves an empty window showing "Pas de verdict." and the link's refusal text.
// reading_ is set only once Start accepts.
bool TCompareDlg::StartRead()
{
    if (reading_)
        return false;
    if (!ctx_.Link) {
        lbEtat_->setText(DicoText("CompareSansLiaison", "Pas de liaison avec un bloc : rien à comparer."));
        return false;
    }
    comparison_.reset();
    image_.reset();
    lsEquations_->clear();
    meDifferences_->clear();
    dgParametres_->clearContents();
    imFile_->SetEquation(std::nullopt);
    imBlock_->SetEquation(std::nullopt);
    lbVerdict_->setText(DicoText("CompareLecture", "Lecture du bloc en cours ..."));
    lbEtat_->clear();
    QString refusal;
    if (!ctx_.Link->Start(
            windowTitle(), jobs::ReadBlockImage(table_), this,
            [this](const TJobStatus& status, const jobs::TBlockRead& read) { ReadDone(status, read); }, &refusal)) {
        lbVerdict_->setText(DicoText("ComparePasDeVerdict", "Pas de verdict."));
        lbEtat_->setText(refusal);
        return false;
    }
    SetReading(true);
    return true;
}

void TCompareDlg::ReadDone(const TJobStatus& r, const jobs::TBlockRead& read)
{
    // The image is kept even from a failed read. SetReading runs after it is stored, so the
    // open-program button follows the new image.
    image_ = read.Image;
    SetReading(false);
    // On failure, the status line joins with spaces a cancel note, then how far a partial image
    // got or that the block did not answer, then the link's problems. comparison_ stays reset, so
    // the list stays empty.
    if (!r.Ok || !read.Image) {
        // No verdict from a read that did not end: how far it got, and why.
        lbVerdict_->setText(DicoText("ComparePasDeVerdict", "Pas de verdict."));
        QStringList why;
        if (r.Cancelled)
            why << DicoText("CompareAnnulee", "Lecture annulée.");
        if (read.Image)
            why << ReadStoppedText(*read.Image);
        else
            why << DicoText("PasDeVerdictSansBloc", "Pas de verdict : le bloc n'a pas répondu.");
        why << r.Problems;
        lbEtat_->setText(why.join(QLatin1Char(' ')));
        emit ReadEnded();
        return;
    }
    comparison_ = CompareWithBlock(file_, table_, *read.Image);
    // Problems reported by a successful read still show in the status line.
    lbEtat_->setText(r.Problems.join(QLatin1Char(' ')));
    ShowComparison();
    SetReading(false);
    emit ReadEnded();
}

// comparison_ must be set. Rows other than Same are bold on the mark fill, and the first of them
// becomes the current row; with none, the first row does, and with no rows nothing does. Setting
// the current row last lets currentRowChanged draw that row's ladders through ShowRow.
void TCompareDlg::ShowComparison()
{
    const TComparison& c = *comparison_;
    lbVerdict_->setText(VerdictText(c));
    QPalette pal = lbVerdict_->palette();
    pal.setColor(QPalette::WindowText, c.Identical() ? QColor(0, 110, 0) : QColor(170, 0, 0));
    lbVerdict_->setPalette(pal);
    int first = -1;
    for (size_t i = 0; i < c.Rows.size(); ++i) {
        auto* item = new QListWidgetItem(RowText(c.Rows[i], file_), lsEquations_);
        if (c.Rows[i].Kind != TEquationRow::Same) {
            item->setBackground(TLadderPicture::MarkFill());
            QFont f = item->font();
            f.setBold(true);
            item->setFont(f);
            if (first < 0)
                first = int(i);
        }
    }
    QStringList lines = DifferenceLines(c, file_);
    // The difference text ends with an empty line and the note on what is not compared.
    lines << QString() << NotComparedText();
    meDifferences_->setPlainText(lines.join(QLatin1Char('\n')));
    // A side with no value shows "?". A differing parameter gets "≠" appended on both sides, bold
    // on the mark fill. p.Index picks the row among the NbParametres rows labelled by
    // ParametreKeys.
    for (const TParameterRow& p : c.Parameters) {
        const QString mark = p.Differs ? QStringLiteral("  ≠") : QString();
        auto* f =
            new QTableWidgetItem((p.File.empty() ? QStringLiteral("?") : QString::fromLatin1(p.File.c_str())) + mark);
        auto* b =
            new QTableWidgetItem((p.Block.empty() ? QStringLiteral("?") : QString::fromLatin1(p.Block.c_str())) + mark);
        for (QTableWidgetItem* item : {f, b})
            if (p.Differs) {
                item->setBackground(TLadderPicture::MarkFill());
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
            }
        dgParametres_->setItem(p.Index, 0, f);
        dgParametres_->setItem(p.Index, 1, b);
    }
    // The first parameter that differs is in sight.
    for (const TParameterRow& p : c.Parameters)
        if (p.Differs) {
            dgParametres_->scrollToItem(dgParametres_->item(p.Index, 0));
            break;
        }
    lsEquations_->setCurrentRow(first >= 0 ? first : (c.Rows.empty() ? -1 : 0));
}

// Out-of-range rows, including -1 from an emptied list, clear both pictures. The block side is
// rebuilt by BlockEquation from the image's equation at BlockIndex, given the file and the table.
// A missing side shows the empty text set below.
void TCompareDlg::ShowRow(int row)
{
    if (!comparison_ || row < 0 || row >= int(comparison_->Rows.size())) {
        imFile_->SetEquation(std::nullopt);
        imBlock_->SetEquation(std::nullopt);
        return;
    }
    const TEquationRow& r = comparison_->Rows[size_t(row)];
    lbFichier_->setText(r.FileIndex >= 0
                            ? DicoText("CompareCoteFichier", "Fichier : équation n° %1 « %2 »", r.FileIndex + 1,
                                       FromCp1252(file_.GetEquation(r.FileIndex)->GetNom()))
                            : DicoText("CompareCoteFichierVide", "Fichier : pas d'équation ici"));
    lbBloc_->setText(r.BlockIndex >= 0 ? DicoText("CompareCoteBloc", "Bloc : équation n° %1", r.BlockIndex + 1)
                                       : DicoText("CompareCoteBlocVide", "Bloc : pas d'équation ici"));
    if (r.FileIndex >= 0)
        imFile_->SetEquation(*file_.GetEquation(r.FileIndex));
    else
        imFile_->SetEquation(std::nullopt);
    if (r.BlockIndex >= 0 && image_)
        imBlock_->SetEquation(BlockEquation(image_->Equations[size_t(r.BlockIndex)], file_, table_));
    else
        imBlock_->SetEquation(std::nullopt);
    const QString none = DicoText("CompareAucune", "Aucune équation à cette place.");
    imFile_->SetEmptyText(none);
    imBlock_->SetEmptyText(none);
}

} // namespace ziv
