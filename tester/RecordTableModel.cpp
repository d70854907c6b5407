/*
 * Turns the flash records of a database, as a filter keeps them, into a Qt table model that loads
 * PageSize records at a time on demand. Show resets the model, counts the kept records and reads
 * the first page. fetchMore, called by the view as it scrolls, appends the next page, which
 * ReadPage finds after the last row already held. data builds each cell of the Column enum from a
 * record, with result and fault codes turned into words and the raw codes in tooltips. db_ and
 * filter_ are kept so that every later page reads the same source under the same conditions.
 */
#include "tester/RecordTableModel.h"

#include "link/PortName.h"
#include "model/Dictionary.h"
#include "model/Digest.h"
#include "records/ReasonCode.h"
#include "records/RecordSchema.h"

#include <QBrush>
#include <QColor>
#include <QFontDatabase>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

namespace ziv {

TRecordTableModel::TRecordTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

bool TRecordTableModel::Show(const QSqlDatabase& db, const TRecordFilter& filter, QString* error)
{
    // The reset makes views drop every index they hold. It is paired with endResetModel below on
    // both the success and the failure path.
    beginResetModel();
    db_ = db;
    filter_ = filter;
    // rows_ must be empty before ReadPage runs: with no rows held it reads the first page rather
    // than the page after the old last row.
    rows_.clear();
    QSqlDatabase d = db_;
    total_ = CountRecords(d, filter_, error);
    // A negative count is the failure case. total_ then falls to 0, so canFetchMore stays false
    // and the view asks for nothing more.
    bool ok = total_ >= 0;
    if (ok) {
        QVector<TFlashRecord> page;
        // ok carries a failed page read back to the caller. error then holds the query's message.
        ok = ReadPage(&page, error);
        rows_ = page;
    } else {
        total_ = 0;
    }
    endResetModel();
    return ok;
}

void TRecordTableModel::Clear()
{
    beginResetModel();
    // The filter is reset as well, so nothing of the previous query survives in the model.
    filter_ = TRecordFilter();
    rows_.clear();
    total_ = 0;
    endResetModel();
}

namespace {

// Each result's code, as the database and the CSV keep it, and its words in the window.
struct TResultWord {
    const char* Code;
    const char* Key;
    const char* French;
};
// The order of this table is the order ResultCodes gives, for example in a filter's list of
// results.
constexpr TResultWord ResultWords[] = {
    {"ok", "HistoResultatOk", "Bon"},
    {"verification", "HistoResultatVerification", "Erreur de vérification"},
    {"transfert", "HistoResultatTransfert", "Erreur de transfert"},
    {"identification", "HistoResultatIdentification", "Bloc non identifié"},
    {"numero-serie", "HistoResultatNumeroSerie", "N° de série refusé"},
    {"incomplet", "HistoResultatIncomplet", "Programme incomplet"},
    {"copie", "HistoResultatCopie", "Copie non écrite"},
    {"non-libere", "HistoResultatNonLibere", "Programme non libéré"},
};

} // namespace

const QStringList& TRecordTableModel::ResultCodes()
{
    // Built once, on the first call, from the Code of each entry in table order.
    static const QStringList codes = [] {
        QStringList all;
        for (const TResultWord& r : ResultWords)
            all << QLatin1String(r.Code);
        return all;
    }();
    return codes;
}

QString TRecordTableModel::ResultWord(const QString& code)
{
    for (const TResultWord& r : ResultWords)
        if (code == QLatin1String(r.Code))
            return DicoText(r.Key, r.French);
    // An unknown code is returned unchanged, so a record with a newer code still shows something.
    return code;
}

QString TRecordTableModel::FaultWord(const QString& code)
{
    if (code == QLatin1String("bloc"))
        return DicoText("HistoDefautBloc", "Bloc");
    if (code == QLatin1String("poste"))
        return DicoText("HistoDefautPoste", "Poste ou ligne");
    return code;
}

bool TRecordTableModel::ReadPage(QVector<TFlashRecord>* page, QString* error) const
{
    TSqlWhere where = WhereOf(filter_);
    // The next page starts after the last record shown (newest first): no OFFSET to skip.
    if (!rows_.isEmpty()) {
        const TFlashRecord& last = rows_.back();
        const QString started = RecordTimeText(last.Start);
        where.Sql += (where.Sql.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) +
            QStringLiteral("(started < ? OR (started = ? AND id < ?))");
        where.Values << started << started << last.Id;
    }
    QSqlDatabase d = db_;
    QSqlQuery q(d);
    // The rows are read once, in order, so a forward-only query is enough.
    q.setForwardOnly(true);
    const QString sql = QStringLiteral("SELECT ") + RecordColumns() + QStringLiteral(" FROM flash") + where.Sql +
        QStringLiteral(" ORDER BY started DESC, id DESC LIMIT %1").arg(PageSize);
    if (!q.prepare(sql)) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    BindAll(q, where.Values);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    while (q.next()) {
        TFlashRecord r = RecordAt(q);
        r.Reason = ReasonInLanguage(r.ReasonCode, r.Reason); // said in the window's language
        page->push_back(r);
    }
    return true;
}

int TRecordTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TRecordTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count; }

bool TRecordTableModel::canFetchMore(const QModelIndex& parent) const
{
    // More is available while fewer rows are held than the count. For example, a total of 450 is
    // fetched as 200, 200, then 50, and then fetching stops.
    return !parent.isValid() && rows_.size() < total_;
}

void TRecordTableModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    QVector<TFlashRecord> page;
    // Errors are not reported here (no error string is given). A failed or empty read ends the
    // paging instead.
    if (!ReadPage(&page, nullptr) || page.isEmpty()) {
        total_ = rows_.size(); // the database changed under the view: what is shown stays
        return;
    }
    const int first = static_cast<int>(rows_.size());
    // The inserted range is first..first+size-1. For example, with 200 rows held, a page of 50
    // becomes rows 200 to 249.
    beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
    rows_ += page;
    endInsertRows();
}

QVariant TRecordTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const TFlashRecord& r = rows_.at(index.row());
    // Green only for "ok". Every other code, an unknown one included, is red.
    if (role == Qt::ForegroundRole && index.column() == Result)
        return QBrush(r.Result == QLatin1String("ok") ? QColor(0, 128, 0) : QColor(192, 0, 0));
    if (role == Qt::ToolTipRole && index.column() == Reason)
        return r.Reason;
    // The port's tooltip repeats its displayed text, connector included.
    if (role == Qt::ToolTipRole && index.column() == Port)
        return data(index, Qt::DisplayRole);
    // The codes, as the database, the CSV and the command line give them.
    if (role == Qt::ToolTipRole && index.column() == Result)
        return r.Result;
    if (role == Qt::ToolTipRole && index.column() == Fault)
        return r.Fault;
    if (role == Qt::ToolTipRole && index.column() == Program)
        return r.Sha256;
    if (role == Qt::ToolTipRole && index.column() == Digest)
        return r.Digest;
    if (role == Qt::FontRole && index.column() == Digest)
        return QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Every role not handled above, including the other tooltips, gives no value.
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Start: return r.Start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case Station: return r.Station;
    // A sequence number of 0 or less shows an empty cell.
    case Number: return r.Seq > 0 ? QVariant(r.Seq) : QVariant();
    case Operator: return r.Operator;
    case Port:
        return r.Connector.isEmpty() ? ShownPortName(r.Port)
                                     : ShownPortName(r.Port) + QStringLiteral(" (") + r.Connector + QLatin1Char(')');
    case Serial: return r.Serial;
    case Program: return r.Program;
    case Digest: return ShortDigest(r.Digest);
    case Result: return ResultWord(r.Result);
    case Fault: return FaultWord(r.Fault);
    // Newlines become spaces so the cell stays on one line. The tooltip keeps the reason whole.
    case Reason: return QString(r.Reason).replace(QLatin1Char('\n'), QLatin1Char(' '));
    case Mismatches: return r.Mismatches;
    case Seconds:
        // Shown with one decimal in the locale's format: 12345 ms becomes 12.3 (12,3 in French).
        // The cell is empty unless both times are valid.
        return r.Start.isValid() && r.End.isValid()
            ? QLocale().toString(static_cast<double>(r.Start.msecsTo(r.End)) / 1000.0, 'f', 1)
            : QString();
    default: return {};
    }
}

QVariant TRecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headers have text. Rows get no header.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Start: return DicoText("HistoColDebut", "Début");
    case Station: return DicoText("HistoColPoste", "Poste");
    case Number: return DicoText("HistoColNumero", "N°");
    case Operator: return DicoText("HistoColOperateur", "Opérateur");
    case Port: return DicoText("HistoColPort", "Port");
    case Serial: return DicoText("HistoColSerie", "N° de série");
    case Program: return DicoText("HistoColProgramme", "Programme");
    case Digest: return DicoText("HistoColEmpreinte", "Empreinte");
    case Result: return DicoText("HistoColResultat", "Résultat");
    case Fault: return DicoText("HistoColDefaut", "Défaut");
    case Reason: return DicoText("HistoColRaison", "Raison");
    case Mismatches: return DicoText("HistoColDifferences", "Diff.");
    case Seconds: return DicoText("HistoColDuree", "Durée (s)");
    default: return {};
    }
}

} // namespace ziv
