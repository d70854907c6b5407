#pragma once
// The chooser of the type of a new equation: one picture per type in a scrolling grid.
// Built once at start-up and only hidden between uses, so the last pick persists.
#include <QDialog>
#include <QPixmap>
#include <array>

class QPushButton;
class QTableWidget;

namespace ziv {

class TChoixTypeEquationDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int NbTypes = 23;
    static constexpr int CellWidth = 205;
    static constexpr int CellHeight = 80;
    static constexpr int GridLineWidth = 5;

    // Loads exeDir + "/Pictos/FormeEquations/Type<t>.bmp" for t = 0..22; throws
    // std::runtime_error("Impossible d'ouvrir le fichier <path>") (UTF-8) when one cannot
    // be read.
    explicit TChoixTypeEquationDlg(const QString& exeDir, QWidget* parent = nullptr);

    // The type last picked; 0 until a pick.
    int TypeChoisi = 0;

    // The rectangle of the grid's viewport that row r occupies (scrolled as shown), for
    // callers that point at a row.
    QRect RowRect(int r) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dgTypeEquationDrawCell(QPainter& p, int row, const QRect& cell, bool selected) const;
    void dgTypeEquationMouseUp(const QPoint& pos);
    void dgTypeEquationDblClick(const QPoint& pos);

    std::array<QPixmap, NbTypes> pictures_;
    QTableWidget* dgTypeEquation = nullptr;
    QPushButton* pbFermer = nullptr;

    friend class TypeCellDelegate;
    friend class TypeGrid;
};

} // namespace ziv
