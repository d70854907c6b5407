#include "link/ProgramDigest.h"

#include "link/ProgramImage.h"

#include <QCryptographicHash>

namespace ziv {

QString ProgramDigest(const TProgramme& programme, const TAdressage& adressage)
{
    if (!DownloadRefusal(programme, adressage).isEmpty())
        return {};
    // The bytes of the record list's data, as the block stores them: every equation's
    // record (after its header "]:LL00AAAA"), in order, then the parameters.
    QByteArray bytes;
    const std::vector<std::string> records = BuildRecordList(programme, adressage);
    const auto data = [&](const std::string& record) {
        return QByteArray::fromHex(QByteArray::fromStdString(record.substr(10)));
    };
    // Records 0 and 1 are the parameters, the last one the end.
    for (size_t i = 2; i + 1 < records.size(); ++i)
        bytes += data(records[i]);
    bytes += data(records[0]);
    bytes += data(records[1]);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace ziv
