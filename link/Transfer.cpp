#include "link/Transfer.h"

#include "link/ProgramImage.h"
#include "model/Comparison.h"
#include "model/Dictionary.h"
#include "model/EquationShapes.h"
#include "model/IniFile.h"
#include "model/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <map>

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
            *error = DicoText("EcritureImpossible", "Impossible d'écrire dans %1", path);
        return false;
    }
    return WriteFileAtomically(path, data, error);
}

QString CancelledDetail() { return DicoText("AbandonDemande", "Abandon demandé."); }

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

    report->Records = static_cast<int>(lines.size());
    report->Values = CheckedValues(lines);
    const auto stopped = [&]() -> QString {
        if (link.CancelRequested())
            return DicoText("AbandonApresRaz",
                            "Abandon demandé après la remise à zéro du bloc : le bloc contient "
                            "un programme incomplet (%1 enregistrement(s) sur %2 reçus).",
                            report->RecordsAcked, report->Records);
        if (link.LineDead()) {
            report->LineDead = true;
            return TRS232::DeadLineText();
        }
        return {};
    };

    const auto progress = [&] {
        if (options.OnProgress)
            options.OnProgress(*report);
    };
    bool allSent = false;
    if (!link.CancelRequested()) {
        report->Started = true;
        progress();
        link.SendCommand("R");
        host.SetStatus(ToCp1252(DicoText("StatutRazBloc", "RAZ du bloc ...")));
        link.Pause(options.ResetPauseMs);
        if (!link.CancelRequested() && !link.LineDead())
            link.SendCommand("I00");
        allSent = true;
        for (size_t k = 0; k < lines.size(); ++k) {
            const QString why = stopped();
            if (!why.isEmpty()) {
                if (detail)
                    *detail = why;
                allSent = false;
                break;
            }
            if (k >= 2)
                host.SetStatus(ToCp1252(DicoText("StatutEcritureEquation", "Ecriture équation n° %1", k - 1)));
            if (link.WriteLine(lines[k])) {
                ++report->RecordsAcked;
                // The acknowledgement of an earlier attempt may come yet: it must not
                // pass for the next record's (that record could be lost on the line).
                if (link.LastExchangeAttempts() > 1)
                    link.DiscardLateReply(6);
                progress();
                continue;
            }
            if (link.CancelRequested() || link.LineDead())
                continue; // told at the top of the loop
            host.SetStatus(ToCp1252(DicoText("StatutErreurTransfert", "Erreur de transfert !")));
            if (detail)
                *detail = DicoText("LigneNonAcquittee", "Le bloc n'a pas accusé réception de la ligne %1 : %2", k + 1,
                                   QString::fromLatin1(lines[k].c_str()));
            allSent = false;
            break;
        }
        // Closed even after a failure or a cancel, so that the block does not stay in its
        // transfer (a cancelled link sends nothing more: the block then keeps waiting; on
        // a dead line, one attempt).
        const int attempts = link.Attempts;
        if (link.LineDead())
            link.Attempts = 1;
        link.SendCommand("I01");
        link.Attempts = attempts;
    } else if (detail) {
        *detail = CancelledDetail();
    }
    report->RecordsSent = allSent;
    if (allSent)
        progress();
    const bool ok =
        allSent && VerifyProg(link, host, lines, options, detail, &report->Mismatches, &report->OtherBlock, report);
    if (!ok) {
        report->LineDead = report->LineDead || link.LineDead();
        host.SetStatus(ToCp1252(DicoText("StatutErreurTransfert", "Erreur de transfert !")));
        return false;
    }
    return true;
}

int CheckedValues(const std::vector<std::string>& lines)
{
    int values = 0;
    for (size_t j = 2; j + 1 < lines.size(); ++j)
        values += HexToInt(lines[j].substr(2, 2));
    return lines.size() >= 2 ? values + NbParametres : values;
}

bool VerifyProg(TRS232& link, ILinkHost& host, const std::vector<std::string>& lines, const TTransferOptions& options,
                QString* detail, int* mismatchCount, bool* otherBlock, TDownloadReport* progress)
{
    if (otherBlock)
        *otherBlock = false;
    if (progress) {
        progress->Values = CheckedValues(lines);
        progress->ValuesChecked = 0;
    }
    // A cancel, or a line that no longer answers, ends the check at once.
    const auto stopped = [&] {
        if (link.CancelRequested()) {
            if (detail)
                *detail = DicoText("AbandonVerification",
                                   "Abandon demandé pendant la vérification : le programme a "
                                   "été envoyé en entier mais n'est pas vérifié.");
            return true;
        }
        if (link.LineDead()) {
            if (detail)
                *detail = TRS232::DeadLineText();
            return true;
        }
        return false;
    };
    host.SetStatus(ToCp1252(DicoText("StatutAttenteFinEcriture", "Attente fin ecriture RAM ...")));
    link.Pause(options.WritePauseMs);
    const qint64 pollStart = link.Clock().NowMs();
    while (HexToInt(link.ReadValue("a7A")) & 0x40) {
        if (stopped())
            return false;
        if (link.Clock().NowMs() - pollStart >= options.StatusPollLimitMs) {
            if (detail)
                *detail = DicoText("EcritureNonFinie", "Le bloc n'a pas fini d'écrire le programme après %1 s.",
                                   QString::number(options.StatusPollLimitMs / 1000.0));
            return false;
        }
    }
    if (stopped())
        return false;
    host.SetStatus(ToCp1252(DicoText("StatutFinEcriture", "Fin écriture RAM")));
    link.SendCommand("CO");
    if (stopped())
        return false;
    if (!link.Identify(true)) {
        if (stopped())
            return false;
        if (link.MarkersDamaged() && progress)
            progress->NotReadBack = true;
        if (detail)
            *detail = link.MarkersDamaged()
                ? TRS232::MarkersDamagedText()
                : DicoText("BlocPerduApresEcriture", "Le bloc n'a pas été retrouvé après l'écriture.");
        return false;
    }
    // The block that answers after the restart may be another one (blocks swapped at the
    // wrong moment): it must be the one that received the program.
    if (!options.Serial.empty()) {
        const std::string serial = link.ReadNoSerie();
        if (stopped())
            return false;
        if (serial != options.Serial) {
            if (otherBlock)
                *otherBlock = true;
            if (detail)
                *detail = link.SerialGiven()
                    ? DicoText("AutreBlocApresRedemarrage",
                               "Après le redémarrage, le bloc donne le numéro de série %2 au lieu de %1 : "
                               "ce n'est pas le bloc qui a reçu le programme. Rien n'est vérifié.",
                               FromCp1252(options.Serial), FromCp1252(link.SerialText()))
                    : DicoText("NoSerieNonRedonne",
                               "Après le redémarrage, le bloc ne redonne pas son numéro de série : rien ne dit "
                               "que c'est encore le bloc %1. Rien n'est vérifié.",
                               FromCp1252(options.Serial));
            return false;
        }
    }
    int mismatches = 0; // values read back that differed
    int failures = 0; // reads that did not give the value expected: those, and reads that gave nothing
    if (mismatchCount)
        *mismatchCount = 0;
    // Reads command until it gives expected; false (detail set) at the tenth failure in
    // all, or when the check is stopped. A read that gives nothing (every attempt silent
    // or damaged) says nothing of what the block holds: when the value never came back,
    // the failure says that it could not be read back, not that the block wrote another.
    const auto check = [&](const std::string& command, const std::string& expected, const QString& where,
                           const std::string& status) {
        std::string differed; // the last other value the block gave for it
        for (;;) {
            if (stopped())
                return false;
            const std::string got = link.ReadValue(command);
            if (got == expected) {
                host.SetStatus(status + got);
                if (progress) {
                    ++progress->ValuesChecked;
                    if (options.OnProgress)
                        options.OnProgress(*progress);
                }
                return true;
            }
            if (stopped())
                return false;
            ++failures;
            if (!got.empty()) {
                differed = got;
                ++mismatches;
                if (mismatchCount)
                    *mismatchCount = mismatches;
            }
            if (failures >= 10) {
                if (differed.empty()) {
                    if (progress)
                        progress->NotReadBack = true;
                    if (detail)
                        *detail = DicoText("ValeurNonRelue",
                                           "%1 Valeur attendu : %2 Valeur non relue : aucune réponse lisible du "
                                           "bloc (réponses abîmées ou absentes). Rien ne dit que le bloc contienne "
                                           "une autre valeur : vérifiez la ligne et flashez-le de nouveau.",
                                           where, QString::fromLatin1(expected.c_str()));
                } else if (detail) {
                    *detail = DicoText("ValeurRelueDifferente", "%1 Valeur attendu : %2 Valeur ecrite : %3", where,
                                       QString::fromLatin1(expected.c_str()), QString::fromLatin1(differed.c_str()));
                }
                return false;
            }
            host.SetStatus(status + got);
        }
    };
    for (size_t j = 2; j + 1 < lines.size(); ++j) {
        const std::string& line = lines[j];
        const int ll = HexToInt(line.substr(2, 2));
        const int address = HexToInt(line.substr(6, 2));
        for (int b = 0; b < ll; ++b)
            if (!check("\\" + Hex2(address + b), line.substr(10 + 2 * static_cast<size_t>(b), 2),
                       DicoText("RelectureOuLigne", "Ligne: %1", j),
                       ToCp1252(DicoText("StatutRelectureLigne", "Relecture Ligne n° %1 : ", j))))
                return false;
    }
    // The parameters, from the two parameter records: K00..K0F, then K10 and K11.
    for (int i = 0; i < NbParametres && lines.size() >= 2; ++i) {
        const std::string& line = lines[i < 16 ? 0 : 1];
        const std::string expected = line.substr(10 + 2 * static_cast<size_t>(i < 16 ? i : i - 16), 2);
        const std::string key = ParametreKeys[static_cast<size_t>(i)];
        const QString name = QString::fromLatin1(key.c_str());
        if (!check(key, expected, DicoText("RelectureOuParametre", "Paramètre: %1", name),
                   ToCp1252(DicoText("StatutRelectureParametre", "Relecture paramètre %1 : ", name))))
            return false;
    }
    return true;
}

bool UploadProg(TRS232& link, ILinkHost& /*host*/, TProgramme& programme, const TAdressage& adressage, bool readSerial,
                const std::function<void(const TEquation&)>& onEquation, QStringList* problems, TBlockImage* image)
{
    QStringList found;
    programme.Reset();
    const auto stopped = [&] { return link.CancelRequested() || link.LineDead(); };
    for (int i = 0; i < NbParametres && !stopped(); ++i) {
        const std::string key = ParametreKeys[static_cast<size_t>(i)];
        const std::string v = link.ReadValue(key);
        programme.Parametres[static_cast<size_t>(i)] = v;
        if (v.empty())
            found << DicoText("ParametreNonDonne", "Le bloc n'a pas donné le paramètre %1.", key.c_str());
    }
    if (readSerial && !stopped()) {
        programme.NoSerie = link.ReadNoSerie();
        if (!link.LastExchangeAnswered())
            found << DicoText("NoSerieNonDonne", "Le bloc n'a pas donné son numéro de série.");
    }
    const int count = HexToInt(programme.Parametres[1]);
    QStringList unread;
    std::map<int, std::string> bytes; // what each address gave
    const auto readByte = [&](int address) {
        if (stopped())
            return std::string(); // no more exchanges: the read is lost anyway
        const std::string v = link.ReadValue("\\" + Hex2(address));
        bytes[address] = v;
        if (v.empty())
            unread << QString::fromStdString(Hex2(address));
        return v;
    };
    QString stop;
    if (!stopped())
        ParseEquations(
            readByte, count, adressage, programme,
            [&](const TEquation& e) {
                if (onEquation)
                    onEquation(e);
            },
            &stop);
    if (image) {
        // What the block gave, as it gave it: each equation whose bytes all came.
        *image = TBlockImage{};
        for (int i = 0; i < NbParametres; ++i)
            image->Parametres[static_cast<size_t>(i)] = programme.Parametres[static_cast<size_t>(i)];
        const auto byteAt = [&bytes](int address) {
            const auto b = bytes.find(address);
            return b == bytes.end() || b->second.size() != 2 ? -1 : HexToInt(b->second);
        };
        int address = 0;
        for (int e = 0; e < programme.GetNbEquation(); ++e) {
            TStoredEquation stored;
            stored.Type = byteAt(address);
            const int n = NbBitsOfType(stored.Type);
            for (int k = 1; k <= n; ++k)
                stored.Codes.push_back(byteAt(address + k));
            if (stored.Type < 0 || n == 0 ||
                std::find(stored.Codes.begin(), stored.Codes.end(), -1) != stored.Codes.end())
                break;
            image->Equations.push_back(std::move(stored));
            address += 1 + n;
        }
        image->Complete = !stopped() && unread.isEmpty() &&
            std::none_of(image->Parametres.begin(), image->Parametres.end(),
                         [](const std::string& v) { return v.empty(); });
    }
    if (stopped()) {
        // Once cancelled, or once the line is dead, what was read means nothing.
        if (problems)
            *problems = QStringList{link.CancelRequested() ? CancelledDetail() : TRS232::DeadLineText()};
        return false;
    }
    if (!unread.isEmpty())
        found << DicoText("OctetsProgrammeNonDonnes", "Le bloc n'a pas donné l'octet de programme aux adresses %1.",
                          unread.join(QStringLiteral(", ")));
    if (!stop.isEmpty())
        found << stop;
    const bool ok = found.isEmpty();
    // Operands whose code the table does not know: one warning naming them all.
    QStringList unknown;
    int address = 0;
    for (int i = 0; i < programme.GetNbEquation(); ++i) {
        const TEquation& e = *programme.GetEquation(i);
        for (int k = 1; k <= e.GetNbBits(); ++k) {
            const auto b = bytes.find(address + k);
            if (e.GetBit(k).empty() && b != bytes.end() && !b->second.empty())
                unknown << DicoText("CodeInconnuPosition", "équation n° %1, position %2 : code %3", i + 1, k,
                                    QString::fromLatin1(b->second.c_str()));
        }
        address += 1 + e.GetNbBits();
    }
    if (!unknown.isEmpty())
        found << DicoText("CodesInconnus",
                          "Codes que la table d'adressage ne connaît pas (opérandes laissés vides) : %1.",
                          unknown.join(QStringLiteral(" ; ")));
    if (problems)
        *problems = found;
    return ok;
}

} // namespace ziv
