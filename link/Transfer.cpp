#include "link/Transfer.h"

#include "link/ProgramImage.h"
#include "model/IniFile.h"
#include "model/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ziv {

QString DefaultLogPath()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath();
    return base + QStringLiteral("/ParamZIV8O5/EnvoiKRV.txt");
}

bool WriteRecordLog(const QString& path, const std::vector<std::string>& lines, QString* error)
{
    QByteArray data;
    for (const std::string& line : lines) {
        data.append(line.data(), static_cast<qsizetype>(line.size()));
        data.append("\r\n");
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QString::fromUtf8("Impossible d'écrire dans %1").arg(path);
        return false;
    }
    return WriteFileAtomically(path, data, error);
}

QString CancelledDetail()
{
    return QString::fromUtf8("Abandon demandé.");
}

bool DownloadProg(TRS232& link, ILinkHost& host, const TProgramme& programme, const TAdressage& adressage,
                  QString* refusal, const TTransferOptions& options, QString* detail, TDownloadReport* report)
{
    TDownloadReport dummy;
    if (!report)
        report = &dummy;
    *report = TDownloadReport();
    if (refusal)
        refusal->clear();
    if (detail)
        detail->clear();
    const QString why = DownloadRefusal(programme, adressage);
    if (!why.isEmpty()) {
        if (refusal)
            *refusal = why;
        return false;
    }
    const std::vector<std::string> lines = BuildRecordList(programme, adressage);
    QString logError;
    if (!WriteRecordLog(options.LogPath.isEmpty() ? DefaultLogPath() : options.LogPath, lines, &logError)) {
        if (refusal)
            *refusal = logError;
        return false;
    }

    link.SendCommand("R");
    host.SetStatus("RAZ du bloc ...");
    link.Pause(options.ResetPauseMs);
    link.SendCommand("I00");
    bool allSent = true;
    for (size_t k = 0; k < lines.size(); ++k) {
        if (link.CancelRequested()) {
            if (detail)
                *detail = CancelledDetail();
            allSent = false;
            break;
        }
        if (k >= 2)
            host.SetStatus(Cp1252("Ecriture équation n° ") + std::to_string(k - 1));
        const bool sent = link.WriteLine(lines[k]);
        if (!sent && link.CancelRequested())
            continue; // told at the top of the loop
        if (!sent) {
            host.SetStatus("Erreur de transfert !");
            if (detail)
                *detail = QString::fromUtf8("Le bloc n'a pas accusé réception de la ligne %1 : %2")
                              .arg(k + 1)
                              .arg(QString::fromLatin1(lines[k].c_str()));
            allSent = false;
            break;
        }
    }
    // Closed even after a failure or a cancel, so that the block does not stay in its
    // transfer (a cancelled link sends nothing more: the block then keeps waiting).
    link.SendCommand("I01");
    report->RecordsSent = allSent;
    const bool ok = allSent && VerifyProg(link, host, lines, options, detail, &report->Mismatches);
    if (!ok) {
        host.SetStatus("Erreur de transfert !");
        return false;
    }
    return true;
}

bool VerifyProg(TRS232& link, ILinkHost& host, const std::vector<std::string>& lines,
                const TTransferOptions& options, QString* detail, int* mismatchCount)
{
    const auto cancelled = [&] {
        if (!link.CancelRequested())
            return false;
        if (detail)
            *detail = CancelledDetail();
        return true;
    };
    host.SetStatus("Attente fin ecriture RAM ...");
    link.Pause(options.WritePauseMs);
    const qint64 pollStart = link.Clock().NowMs();
    while (HexToInt(link.ReadValue("a7A")) & 0x40) {
        if (cancelled())
            return false;
        if (link.Clock().NowMs() - pollStart >= options.StatusPollLimitMs) {
            if (detail)
                *detail = QString::fromUtf8("Le bloc n'a pas fini d'écrire le programme après %1 s.")
                              .arg(options.StatusPollLimitMs / 1000.0);
            return false;
        }
    }
    if (cancelled())
        return false;
    host.SetStatus(Cp1252("Fin écriture RAM"));
    link.SendCommand("CO");
    if (!link.Identify()) {
        if (cancelled())
            return false;
        if (detail)
            *detail = QString::fromUtf8("Le bloc n'a pas été retrouvé après l'écriture.");
        return false;
    }
    int mismatches = 0;
    if (mismatchCount)
        *mismatchCount = 0;
    for (size_t j = 2; j + 1 < lines.size(); ++j) {
        const std::string& line = lines[j];
        const int ll = HexToInt(line.substr(2, 2));
        int address = HexToInt(line.substr(6, 2));
        for (int b = 0; b < ll;) {
            if (cancelled())
                return false;
            const std::string expected = line.substr(10 + 2 * static_cast<size_t>(b), 2);
            const std::string got = link.ReadValue("\\" + Hex2(address));
            if (got != expected) {
                ++mismatches;
                if (mismatchCount)
                    *mismatchCount = mismatches;
                if (mismatches >= 10) {
                    if (detail)
                        *detail = QString::fromLatin1("Ligne: %1 Valeur attendu : %2 Valeur ecrite : %3")
                                      .arg(j)
                                      .arg(QString::fromLatin1(expected.c_str()), QString::fromLatin1(got.c_str()));
                    return false;
                }
            }
            host.SetStatus(Cp1252("Relecture Ligne n° ") + std::to_string(j) + " : " + got);
            if (got == expected) {
                ++b;
                ++address;
            }
        }
    }
    return true;
}

bool UploadProg(TRS232& link, ILinkHost& /*host*/, TProgramme& programme, const TAdressage& adressage,
                bool readSerial, const std::function<void(const TEquation&)>& onEquation, QStringList* problems)
{
    QStringList found;
    programme.Reset();
    for (int i = 0; i < NbParametres && !link.CancelRequested(); ++i) {
        const std::string key = ParametreKeys[static_cast<size_t>(i)];
        const std::string v = link.ReadValue(key);
        programme.Parametres[static_cast<size_t>(i)] = v;
        if (v.empty())
            found << QString::fromUtf8("Le bloc n'a pas donné le paramètre %1.").arg(QString::fromLatin1(key.c_str()));
    }
    if (readSerial)
        programme.NoSerie = link.ReadNoSerie();
    const int count = HexToInt(programme.Parametres[1]);
    QStringList unread;
    const auto readByte = [&](int address) {
        const std::string v = link.ReadValue("\\" + Hex2(address));
        if (v.empty())
            unread << QString::fromStdString(Hex2(address));
        return v;
    };
    QString stop;
    if (!link.CancelRequested())
        ParseEquations(readByte, count, adressage, programme,
                       [&](const TEquation& e) {
                           if (onEquation)
                               onEquation(e);
                       },
                       &stop);
    if (link.CancelRequested()) {
        // Once cancelled, every exchange fails at once: what was read means nothing.
        if (problems)
            *problems = QStringList{CancelledDetail()};
        return false;
    }
    if (!unread.isEmpty())
        found << QString::fromUtf8("Le bloc n'a pas donné l'octet de programme aux adresses %1.")
                     .arg(unread.join(QStringLiteral(", ")));
    if (!stop.isEmpty())
        found << stop;
    if (problems)
        *problems = found;
    return found.isEmpty();
}

} // namespace ziv
