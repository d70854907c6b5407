#pragma once
// The history of the flashes: every attempt the station's database holds, or the factory's
// server when the settings name one (the same window). Filters by serial number, program
// (file name or SHA-256), result, station, operator and dates; the yield per program and
// per day; the whole story of one block; the records shown exported as CSV; the programs
// released for the line; and the verdict of the last check of the station's chain.
#include "records/RecordSettings.h"
#include "records/StationDatabase.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;

namespace ziv {

struct TAppContext;
class TChainVerdictPanel;
class TRecordTableModel;
class TReleasedProgramsPanel;
struct TRecordFilter;

class THistoriqueDlg : public QDialog {
    Q_OBJECT
public:
    // Reads the server when the settings name one, else the station's database.
    THistoriqueDlg(TAppContext& ctx, const TRecordSettings& settings, QWidget* parent = nullptr);
    // The same with the settings file of ctx (the station's name, the release rule), the
    // database at stationPath and the server (none when empty).
    THistoriqueDlg(TAppContext& ctx, const QString& stationPath, const QString& server, QWidget* parent = nullptr);
    ~THistoriqueDlg() override;

    QLineEdit* edNoSerie() const { return edNoSerie_; }
    QLineEdit* edProgramme() const { return edProgramme_; }
    QComboBox* cbResultat() const { return cbResultat_; }
    QLineEdit* edPoste() const { return edPoste_; }
    QLineEdit* edOperateur() const { return edOperateur_; }
    QLineEdit* edDu() const { return edDu_; }
    QLineEdit* edAu() const { return edAu_; }
    QPushButton* pbFiltrer() const { return pbFiltrer_; }
    QPushButton* pbHistoireBloc() const { return pbHistoireBloc_; }
    QPushButton* pbExporter() const { return pbExporter_; }
    QTabWidget* Onglets() const { return tcOnglets_; }
    QTableView* tvFlashages() const { return dgFlashages_; }
    QTableWidget* twRendement() const { return dgRendement_; }
    QTableWidget* twHistoire() const { return dgHistoire_; }
    QLabel* lbTotal() const { return lbTotal_; }
    QLabel* lbSource() const { return lbSource_; }
    TRecordTableModel* Model() const { return model_; }
    TReleasedProgramsPanel* pnLiberes() const { return pnLiberes_; }
    TChainVerdictPanel* pnChaine() const { return pnChaine_; }
    // Whether the database could be read; why not.
    bool Ready() const { return ready_; }

    void pbFiltrerClick();
    void pbHistoireBlocClick();
    void pbExporterClick();

private:
    bool FilterOf(TRecordFilter* filter);
    void ShowYield();
    void FitColumns();
    void ShowProblem(const QString& text);

    TAppContext& ctx_;
    TSqlConnection connection_;
    bool ready_ = false;
    bool yieldStale_ = true;
    QLineEdit* edNoSerie_ = nullptr;
    QLineEdit* edProgramme_ = nullptr;
    QComboBox* cbResultat_ = nullptr;
    QLineEdit* edPoste_ = nullptr;
    QLineEdit* edOperateur_ = nullptr;
    QLineEdit* edDu_ = nullptr;
    QLineEdit* edAu_ = nullptr;
    QPushButton* pbFiltrer_ = nullptr;
    QPushButton* pbHistoireBloc_ = nullptr;
    QPushButton* pbExporter_ = nullptr;
    QTabWidget* tcOnglets_ = nullptr;
    QTableView* dgFlashages_ = nullptr;
    QTableWidget* dgRendement_ = nullptr;
    QTableWidget* dgHistoire_ = nullptr;
    QLabel* lbTotal_ = nullptr;
    QLabel* lbSource_ = nullptr;
    TRecordTableModel* model_ = nullptr;
    TReleasedProgramsPanel* pnLiberes_ = nullptr;
    TChainVerdictPanel* pnChaine_ = nullptr;
};

} // namespace ziv
