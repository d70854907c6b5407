/*
 * Browses flash records from either the station's own database or the factory server. The filter
 * fields are read by FilterOf into a TRecordFilter, and that one filter drives three things: the
 * record model of the "Flashages" tab, the yield query of the "Rendement" tab and the CSV export.
 * The yield is recomputed only when its tab is shown after a new filter, through yieldStale_. The
 * block history reads by serial number alone and ignores the other filters. The constructor opens
 * the connection, and ready_ gates every later action. Problems are written in red in the total
 * label, and the next successful filter clears that colour.
 */
#include "tester/HistoriqueDlg.h"

#include "model/Dictionary.h"
#include "model/IniFile.h"
#include "records/ReasonCode.h"
#include "records/RecordQuery.h"
#include "records/RecordSchema.h"
#include "records/RecordSettings.h"
#include "tester/ChainVerdictPanel.h"
#include "tester/RecordTableModel.h"
#include "tester/ReleasedProgramsPanel.h"
#include "ui/AppContext.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ziv {

namespace {

QLineEdit* Field(QWidget* parent, const char* name, const QString& placeholder)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setPlaceholderText(placeholder);
    e->setClearButtonEnabled(true);
    return e;
}

// A read-only table whose column count comes from the headers; its rows are added later through
// setRowCount.
QTableWidget* Table(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* t = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    t->setObjectName(QLatin1String(name));
    t->setHorizontalHeaderLabels(headers);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// The row must already exist; the table takes ownership of the items it is given.
void SetRow(QTableWidget* table, int row, const QStringList& cells)
{
    for (int c = 0; c < cells.size(); ++c)
        table->setItem(row, c, new QTableWidgetItem(cells[c]));
}

// Reads the record settings from the settings file, then overrides the database path and the
// server with the ones the caller gives.
TRecordSettings SettingsOf(const TAppContext& ctx, const QString& stationPath, const QString& server)
{
    TRecordSettings settings = ReadRecordSettings(TIniFile(ctx.SettingsPath));
    settings.DatabasePath = stationPath;
    settings.Server = server;
    return settings;
}

} // namespace

THistoriqueDlg::THistoriqueDlg(TAppContext& ctx, const QString& stationPath, const QString& server, QWidget* parent)
    : THistoriqueDlg(ctx, SettingsOf(ctx, stationPath, server), parent)
{
}

THistoriqueDlg::THistoriqueDlg(TAppContext& ctx, const TRecordSettings& settings, QWidget* parent)
    : QDialog(parent)
    , ctx_(ctx)
{
    const QString& stationPath = settings.DatabasePath;
    const QString& server = settings.Server;
    setObjectName(QStringLiteral("HistoriqueDlg"));
    setWindowTitle(DicoText("HistoTitre", "Historique des flashages"));
    resize(1280, 680);
    auto* column = new QVBoxLayout(this);

    lbSource_ = new QLabel(this);
    lbSource_->setObjectName(QStringLiteral("lbSource"));
    column->addWidget(lbSource_);
    pnChaine_ = new TChainVerdictPanel(settings, this);
    column->addWidget(pnChaine_);

    auto* filters = new QGridLayout;
    edNoSerie_ = Field(this, "edNoSerie", DicoText("HistoFiltreSerie", "N° de série"));
    edProgramme_ = Field(this, "edProgramme", DicoText("HistoFiltreProgramme", "Programme (fichier ou SHA-256)"));
    cbResultat_ = new QComboBox(this);
    cbResultat_->setObjectName(QStringLiteral("cbResultat"));
    // The empty data of this first item means no result filter: FilterOf passes that empty string
    // on as Result.
    cbResultat_->addItem(DicoText("HistoTousResultats", "Tous les résultats"), QString());
    for (const QString& code : TRecordTableModel::ResultCodes())
        cbResultat_->addItem(TRecordTableModel::ResultWord(code), code);
    edPoste_ = Field(this, "edPoste", DicoText("HistoFiltrePoste", "Poste"));
    edOperateur_ = Field(this, "edOperateur", DicoText("HistoFiltreOperateur", "Opérateur"));
    edDu_ = Field(this, "edDu", DicoText("HistoFiltreDu", "Du (AAAA-MM-JJ)"));
    edAu_ = Field(this, "edAu", DicoText("HistoFiltreAu", "Au (AAAA-MM-JJ)"));
    pbFiltrer_ = new QPushButton(DicoText("HistoFiltrer", "Filtrer"), this);
    pbFiltrer_->setObjectName(QStringLiteral("pbFiltrer"));
    pbFiltrer_->setDefault(true);
    filters->addWidget(edNoSerie_, 0, 0);
    filters->addWidget(edProgramme_, 0, 1, 1, 2);
    filters->addWidget(cbResultat_, 0, 3);
    filters->addWidget(edPoste_, 1, 0);
    filters->addWidget(edOperateur_, 1, 1);
    filters->addWidget(edDu_, 1, 2);
    filters->addWidget(edAu_, 1, 3);
    filters->addWidget(pbFiltrer_, 0, 4, 2, 1);
    column->addLayout(filters);
    // Enter in any filter field runs the filter, just as the button does.
    for (QLineEdit* e : {edNoSerie_, edProgramme_, edPoste_, edOperateur_, edDu_, edAu_})
        connect(e, &QLineEdit::returnPressed, this, &THistoriqueDlg::pbFiltrerClick);
    connect(pbFiltrer_, &QPushButton::clicked, this, &THistoriqueDlg::pbFiltrerClick);

    tcOnglets_ = new QTabWidget(this);
    tcOnglets_->setObjectName(QStringLiteral("Onglets"));
    model_ = new TRecordTableModel(this);
    dgFlashages_ = new QTableView(this);
    dgFlashages_->setObjectName(QStringLiteral("tvFlashages"));
    dgFlashages_->setModel(model_);
    dgFlashages_->setSelectionBehavior(QAbstractItemView::SelectRows);
    dgFlashages_->setSelectionMode(QAbstractItemView::SingleSelection);
    dgFlashages_->verticalHeader()->hide();
    dgFlashages_->verticalHeader()->setDefaultSectionSize(20);
    dgFlashages_->horizontalHeader()->setStretchLastSection(true); // the reason
    dgFlashages_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The widths of the columns when the filters read the records again: the port (with its
    // connector) and the reason as wide as the first page needs, the table scrolling sideways
    // rather than cutting them.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { FitColumns(); });
    tcOnglets_->addTab(dgFlashages_, DicoText("HistoOngletFlashages", "Flashages"));
    dgRendement_ = Table(this, "twRendement",
                         {DicoText("HistoColJour", "Jour"), DicoText("HistoColProgramme", "Programme"),
                          DicoText("HistoColEssais", "Essais"), DicoText("HistoColBons", "Bons"),
                          DicoText("HistoColRendement", "Rendement %"), QStringLiteral("SHA-256")});
    tcOnglets_->addTab(dgRendement_, DicoText("HistoOngletRendement", "Rendement par programme et par jour"));
    dgHistoire_ = Table(this, "twHistoire",
                        {DicoText("HistoColDebut", "Début"), DicoText("HistoColPoste", "Poste"),
                         DicoText("HistoColOperateur", "Opérateur"), DicoText("HistoColProgramme", "Programme"),
                         DicoText("HistoColResultat", "Résultat"), DicoText("HistoColRaison", "Raison")});
    tcOnglets_->addTab(dgHistoire_, DicoText("HistoOngletHistoire", "Histoire du bloc"));
    pnLiberes_ = new TReleasedProgramsPanel(settings, this);
    tcOnglets_->addTab(pnLiberes_, DicoText("HistoOngletLiberes", "Programmes libérés"));
    column->addWidget(tcOnglets_, 1);
    // The yield query runs only when its tab comes into view after a new filter.
    connect(tcOnglets_, &QTabWidget::currentChanged, this, [this](int index) {
        if (tcOnglets_->widget(index) == dgRendement_ && yieldStale_)
            ShowYield();
    });
    connect(dgFlashages_, &QTableView::doubleClicked, this, &THistoriqueDlg::pbHistoireBlocClick);

    auto* bottom = new QHBoxLayout;
    lbTotal_ = new QLabel(this);
    lbTotal_->setObjectName(QStringLiteral("lbTotal"));
    bottom->addWidget(lbTotal_, 1);
    pbHistoireBloc_ = new QPushButton(DicoText("HistoHistoireBloc", "Histoire du bloc"), this);
    pbHistoireBloc_->setObjectName(QStringLiteral("pbHistoireBloc"));
    pbHistoireBloc_->setToolTip(
        DicoText("HistoHistoireBlocBulle", "Tous les flashages du bloc de la ligne choisie, sur tous les postes"));
    connect(pbHistoireBloc_, &QPushButton::clicked, this, &THistoriqueDlg::pbHistoireBlocClick);
    bottom->addWidget(pbHistoireBloc_);
    pbExporter_ = new QPushButton(DicoText("HistoExporter", "Exporter en CSV..."), this);
    pbExporter_->setObjectName(QStringLiteral("pbExporter"));
    connect(pbExporter_, &QPushButton::clicked, this, &THistoriqueDlg::pbExporterClick);
    bottom->addWidget(pbExporter_);
    auto* close = new QPushButton(DicoText("HistoFermer", "Fermer"), this);
    close->setObjectName(QStringLiteral("pbFermer"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(close);
    column->addLayout(bottom);

    QString error;
    // An empty server means the station's local database. A server connection also brings its
    // record schema up to date before anything is read. ParseServerParams serves here only for the
    // name shown in the label.
    if (server.isEmpty()) {
        lbSource_->setText(DicoText("HistoSourcePoste", "Base du poste : %1", QDir::toNativeSeparators(stationPath)));
        ready_ = connection_.OpenStation(stationPath, &error);
    } else {
        TServerParams params;
        ParseServerParams(server, &params, nullptr);
        lbSource_->setText(DicoText("HistoSourceServeur", "Serveur de l'usine : %1", ServerDisplayName(params)));
        ready_ = connection_.OpenServer(server, &error);
        if (ready_) {
            QSqlDatabase db = connection_.Db();
            ready_ = BringRecordSchemaUpToDate(db, TRecordSide::Server, &error);
        }
    }
    // Without a connection, no filter runs and ready_ stays false, so every button returns at
    // once.
    if (!ready_) {
        ShowProblem(error);
        return;
    }
    pbFiltrerClick();
}

THistoriqueDlg::~THistoriqueDlg()
{
    // The model's queries go before the connection they run on.
    dgFlashages_->setModel(nullptr);
    delete model_;
}

void THistoriqueDlg::FitColumns()
{
    // These preset widths are applied first; then the five listed columns are widened to their
    // content's size hint, but never narrowed below the preset.
    const int widths[] = {140, 75, 55, 80, 100, 85, 105, 135, 150, 105, 45, 70};
    for (int c = 0; c < static_cast<int>(std::size(widths)); ++c)
        dgFlashages_->setColumnWidth(c, widths[c]);
    for (const int c : {static_cast<int>(TRecordTableModel::Port), static_cast<int>(TRecordTableModel::Digest),
                        static_cast<int>(TRecordTableModel::Result), static_cast<int>(TRecordTableModel::Fault),
                        static_cast<int>(TRecordTableModel::Reason)})
        dgFlashages_->setColumnWidth(c,
                                     std::max(dgFlashages_->columnWidth(c),
                                              static_cast<QAbstractItemView*>(dgFlashages_)->sizeHintForColumn(c)));
}

void THistoriqueDlg::ShowProblem(const QString& text)
{
    lbTotal_->setText(text);
    lbTotal_->setStyleSheet(QStringLiteral("color: #b00000"));
    // The total label doubles as the problem line; pbFiltrerClick clears the red once a filter
    // succeeds.
    lbTotal_->setWordWrap(true);
}

bool THistoriqueDlg::FilterOf(TRecordFilter* filter)
{
    filter->Serial = edNoSerie_->text().trimmed();
    filter->Program = edProgramme_->text().trimmed();
    filter->Result = cbResultat_->currentData().toString();
    filter->Station = edPoste_->text().trimmed();
    filter->Operator = edOperateur_->text().trimmed();
    // Both days are optional and must be in ISO form (year-month-day). A text that does not parse,
    // such as a thirteenth month, stops the filter with a message and focuses the field, and the
    // filter is then left partly filled.
    for (auto [edit, day] : {std::pair{edDu_, &filter->Since}, std::pair{edAu_, &filter->Until}}) {
        const QString text = edit->text().trimmed();
        if (text.isEmpty())
            continue;
        *day = QDate::fromString(text, Qt::ISODate);
        if (!day->isValid()) {
            ShowProblem(DicoText("DateInvalide", "Date invalide : « %1 » (AAAA-MM-JJ attendu).", text));
            edit->setFocus();
            return false;
        }
    }
    return true;
}

void THistoriqueDlg::pbFiltrerClick()
{
    if (!ready_)
        return;
    TRecordFilter filter;
    if (!FilterOf(&filter)) {
        // What the previous filter found is not what this one asks for: nothing is shown.
        model_->Clear();
        dgRendement_->setRowCount(0);
        yieldStale_ = true;
        return;
    }
    QString error;
    if (!model_->Show(connection_.Db(), filter, &error)) {
        ShowProblem(error);
        return;
    }
    lbTotal_->setStyleSheet(QString());
    lbTotal_->setText(DicoText("HistoTotal", "%1 flashage(s)", model_->Total()));
    // A new filter makes the yield outdated; it is recomputed now only if its tab is the one on
    // screen.
    yieldStale_ = true;
    if (tcOnglets_->currentWidget() == dgRendement_)
        ShowYield();
}

void THistoriqueDlg::ShowYield()
{
    // Cleared first, so that even a failed query is not retried by switching tabs until the next
    // filter.
    yieldStale_ = false;
    TRecordFilter filter;
    if (!ready_ || !FilterOf(&filter))
        return;
    QVector<TYieldRow> rows;
    QString error;
    QSqlDatabase db = connection_.Db();
    if (!ReadYield(db, filter, &rows, &error)) {
        ShowProblem(error);
        return;
    }
    dgRendement_->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const TYieldRow& r = rows[i];
        // The yield is shown with one decimal in the user's locale: 7 good out of 8 attempts gives
        // 87.5. With no attempts it shows "-" instead of dividing by zero.
        SetRow(dgRendement_, i,
               {r.Day, r.Program, QString::number(r.Attempts), QString::number(r.Good),
                r.Attempts
                    ? QLocale().toString(100.0 * static_cast<double>(r.Good) / static_cast<double>(r.Attempts), 'f', 1)
                    : QStringLiteral("-"),
                r.Sha256});
    }
    dgRendement_->resizeColumnsToContents();
}

void THistoriqueDlg::pbHistoireBlocClick()
{
    if (!ready_)
        return;
    const QModelIndex current = dgFlashages_->currentIndex();
    // The serial comes from the selected row when there is one, and otherwise from the serial
    // field.
    QString serial = current.isValid() ? model_->Record(current.row()).Serial : QString();
    if (serial.isEmpty())
        serial = edNoSerie_->text().trimmed();
    if (serial.isEmpty()) {
        ShowProblem(DicoText("HistoChoisirBloc", "Choisissez une ligne, ou tapez un numéro de série."));
        return;
    }
    // Every attempt on that block, on any station, oldest first: the other filters do not apply.
    TRecordFilter filter;
    filter.Serial = serial;
    QVector<TFlashRecord> records;
    QString error;
    QSqlDatabase db = connection_.Db();
    if (!ReadRecords(db, filter, &records, &error)) {
        ShowProblem(error);
        return;
    }
    dgHistoire_->setRowCount(static_cast<int>(records.size()));
    for (int i = 0; i < records.size(); ++i) {
        TFlashRecord& r = records[i];
        // The reason is put in the user's language from its code, falling back to the stored text.
        // The cell shows it on one line, while the tooltip keeps it whole.
        r.Reason = ReasonInLanguage(r.ReasonCode, r.Reason);
        SetRow(dgHistoire_, i,
               {r.Start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), r.Station, r.Operator, r.Program,
                TRecordTableModel::ResultWord(r.Result),
                QString(r.Reason).replace(QLatin1Char('\n'), QLatin1Char(' '))});
        // The result cell is green for "ok" and red for anything else; its tooltip shows the raw
        // result code.
        dgHistoire_->item(i, 4)->setForeground(r.Result == QLatin1String("ok") ? QColor(0, 128, 0) : QColor(192, 0, 0));
        dgHistoire_->item(i, 4)->setToolTip(r.Result);
        dgHistoire_->item(i, 5)->setToolTip(r.Reason);
    }
    dgHistoire_->resizeColumnsToContents();
    // The tab title names the block and its number of attempts, and the tab is brought forward.
    tcOnglets_->setTabText(tcOnglets_->indexOf(dgHistoire_),
                           DicoText("HistoOngletHistoireDe", "Histoire du bloc %1 (%2)", serial, records.size()));
    tcOnglets_->setCurrentWidget(dgHistoire_);
}

void THistoriqueDlg::pbExporterClick()
{
    if (!ready_ || !ctx_.Prompt)
        return;
    // The export reads the records again with the current filter, not with what the table shows;
    // an invalid date exports nothing.
    TRecordFilter filter;
    if (!FilterOf(&filter))
        return;
    QString path = ctx_.Prompt->SaveFileName(DicoText("HistoExporterTitre", "Exporter les flashages affichés"),
                                             QString(), DicoText("HistoFiltreCsv", "Fichier CSV (*.csv)"));
    if (path.isEmpty())
        return;
    // A name typed without extension is the CSV file the filter offers.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    QVector<TFlashRecord> records;
    QString error;
    QSqlDatabase db = connection_.Db();
    if (!ReadRecords(db, filter, &records, &error)) {
        ctx_.Prompt->MessageBox(windowTitle(), error, BoxStyle::Error);
        return;
    }
    // The header and each record end in CRLF. The whole text is written through
    // WriteFileAtomically, and any error is reported in a message box rather than in the label.
    QByteArray text = RecordCsvHeader() + "\r\n";
    for (const TFlashRecord& r : records)
        text += RecordCsvLine(r) + "\r\n";
    if (!WriteFileAtomically(path, text, &error)) {
        ctx_.Prompt->MessageBox(windowTitle(), error, BoxStyle::Error);
        return;
    }
    lbTotal_->setText(
        DicoText("HistoExporte", "%1 flashage(s) exporté(s) dans %2", records.size(), QDir::toNativeSeparators(path)));
}

} // namespace ziv
