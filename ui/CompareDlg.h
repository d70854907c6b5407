#pragma once
// "Comparer au bloc": reads what the block holds, as "Lire le bloc" does (cancellable, the
// link on its own thread), and shows it against the program: the verdict first, the
// equations aligned row by row with the two ladders side by side (the differing cells
// coloured and hatched), the parameters K00 to K11 file against block, each difference in
// words and what cannot be compared. A button opens the block's program as the document.
#include "model/Comparison.h"
#include "ui/AppContext.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace ziv {

struct TJobStatus;
namespace jobs {
struct TBlockRead;
}
class TLadderPicture;

class TCompareDlg : public QDialog {
    Q_OBJECT
public:
    // file: the program to compare, its operands coded by table (the addressing table with
    // the program's own names). ctx must outlive the window.
    TCompareDlg(TAppContext& ctx, const TProgramme& file, const TAdressage& table, QWidget* parent = nullptr);
    ~TCompareDlg() override;

    // Called with the block's program (generic names, as "Lire le bloc" gives them) when
    // the user asks for it; the caller puts it in the document.
    std::function<void(const TProgramme& programme)> OpenBlockProgram;

    // Starts reading the block (again); false when the link refuses, the refusal shown.
    bool StartRead();
    bool Reading() const { return reading_; }
    // The comparison of the last read that went to its end.
    const std::optional<TComparison>& Comparison() const { return comparison_; }
    // Shows row of the alignment in the two pictures.
    void ShowRow(int row);

signals:
    // A read has ended, however it ended.
    void ReadEnded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ReadDone(const TJobStatus& status, const jobs::TBlockRead& read);
    void ShowComparison();
    void SetReading(bool reading);

    TAppContext& ctx_;
    TProgramme file_;
    TAdressage table_;
    bool reading_ = false;
    std::optional<TBlockImage> image_;
    std::optional<TComparison> comparison_;

    QLabel* lbVerdict_ = nullptr;
    QLabel* lbEtat_ = nullptr;
    QPushButton* pbAnnuler_ = nullptr;
    QPushButton* pbRelire_ = nullptr;
    QPushButton* pbProgrammeBloc_ = nullptr;
    QPushButton* pbFermer_ = nullptr;
    QLabel* lbFichier_ = nullptr;
    QLabel* lbBloc_ = nullptr;
    TLadderPicture* imFile_ = nullptr;
    TLadderPicture* imBlock_ = nullptr;
    QListWidget* lsEquations_ = nullptr;
    QTableWidget* dgParametres_ = nullptr;
    QPlainTextEdit* meDifferences_ = nullptr;
};

} // namespace ziv
