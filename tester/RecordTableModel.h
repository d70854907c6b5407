#pragma once
// The flash records as a table, newest first, read a page at a time as the view scrolls
// down (Qt's fetchMore), so that a database of a million records opens at once: only the
// count and the first page are read.
#include "records/RecordQuery.h"

#include <QAbstractTableModel>
#include <QSqlDatabase>
#include <QVector>

namespace ziv {

class TRecordTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Start,
        Station,
        Number, // the station's number of the record, as the chain's verdict names it
        Operator,
        Port,
        Serial,
        Program,
        Digest, // the program's digest, its first digits (the whole in its tooltip)
        Result,
        Fault,
        Mismatches,
        Seconds,
        Reason,
        Count
    };
    static constexpr int PageSize = 200;

    explicit TRecordTableModel(QObject* parent = nullptr);

    // Shows the records of db that filter keeps. False, with error, when db refuses.
    bool Show(const QSqlDatabase& db, const TRecordFilter& filter, QString* error = nullptr);
    // Shows no record (a filter that cannot be read keeps nothing).
    void Clear();
    qint64 Total() const { return total_; }
    const TFlashRecord& Record(int row) const { return rows_.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // A result or fault code as the records keep it ("verification", "poste"), in words of
    // the current language; a code of no known word as it stands.
    static QString ResultWord(const QString& code);
    static QString FaultWord(const QString& code);
    static const QStringList& ResultCodes();

private:
    bool ReadPage(QVector<TFlashRecord>* page, QString* error) const;

    QSqlDatabase db_;
    TRecordFilter filter_;
    qint64 total_ = 0;
    QVector<TFlashRecord> rows_;
};

} // namespace ziv
