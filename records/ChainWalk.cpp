#include "records/ChainWalk.h"

#include "model/Dictionary.h"

namespace ziv {

namespace {

// How many of the records after a broken one are looked at for the record that belongs
// there (records out of order rather than changed).
constexpr int OrderLookAhead = 1000;

// Whether a record further on, numbered expected, would chain after previous to its own
// chain value or to brokenChain (the chain value found where it should be).
bool FoundFurtherOn(const TNextRow& next, QByteArrayView previous, qint64 expected, const QByteArray& brokenChain)
{
    const QByteArray seq = QByteArray::number(expected);
    TChainRow row;
    for (int i = 0; i < OrderLookAhead && next(&row); ++i) {
        row.Fields[0] = seq;
        const QByteArray value = ChainOfFields(previous, row.Fields.data());
        if (value == row.Chain || value == brokenChain)
            return true;
    }
    return false;
}

} // namespace

QString ChainSelectColumns() { return ChainedColumns().join(QStringLiteral(", ")) + QStringLiteral(", chain"); }

QString ChainSqlError(const QString& database, const QString& why)
{
    return DicoText("BaseErreurSql", "La base %1 refuse une opération : %2", database, why);
}

void WalkChain(const TNextRow& next, bool anchored, TChainWalk* walk, TWalkRange range, qint64 watchSeq,
               QByteArray* watched)
{
    walk->Checked = true;
    qint64 expected = range.From;
    QByteArray previous = range.Previous;
    TChainRow row;
    bool first = true;
    while (next(&row)) {
        if (row.Seq == expected && expected > range.To)
            break;
        if (first && anchored && row.Seq > 1) {
            expected = row.Seq;
        } else if (row.Seq != expected) {
            walk->Break = row.Seq > expected ? TChainBreak::Missing : TChainBreak::OutOfOrder;
            walk->FirstBroken = expected;
            return;
        } else if (ChainOfFields(previous, row.Fields.data()) != row.Chain) {
            const QByteArray broken = row.Chain.toByteArray();
            walk->Break =
                FoundFurtherOn(next, previous, expected, broken) ? TChainBreak::OutOfOrder : TChainBreak::Changed;
            walk->FirstBroken = expected;
            return;
        }
        first = false;
        previous = row.Chain.toByteArray();
        if (watched && row.Seq == watchSeq)
            *watched = previous;
        ++walk->Records;
        walk->HeadSeq = row.Seq;
        ++expected;
    }
    walk->HeadChain = QString::fromLatin1(previous);
}

} // namespace ziv
