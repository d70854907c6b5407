#include "link/Transfer.h"

#include "link/ProgramImage.h"
#include "model/Dictionary.h"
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
            *error = DicoText("EcritureImpossible", "Impossible d'écrire dans %1", path);
        return false;
    }
    return WriteFileAtomically(path, data, error);
}

QString CancelledDetail() { return DicoText("AbandonDemande", "Abandon demandé."); }

namespace {

// The record list of a program that can be sent as it stands, written to the log before
// anything reaches the block; false, with the reason in refusal (in French), for a program
// that cannot be sent (DownloadRefusal) or a log that cannot be written.
bool RecordsToSend(const TProgramme& programme, const TAdressage& adressage, const TTransferOptions& options,
                   std::vector<std::string>& lines, QString& refusal)
{
    refusal = DownloadRefusal(programme, adressage);
    if (!refusal.isEmpty())
        return false;
    lines = BuildRecordList(programme, adressage);
    return WriteRecordLog(options.LogPath.isEmpty() ? DefaultLogPath() : options.LogPath, lines, &refusal);
}

// Resets the block and sends it the record list between "I00" and "I01"; true when every
// record was acknowledged. report counts the records acknowledged, and goes to
// options.OnProgress after the reset and after each of them; detail says where the
// sending stopped: a record not acknowledged, a cancel or a dead line.
bool SendRecords(TRS232& link, ILinkHost& host, const std::vector<std::string>& lines, const TTransferOptions& options,
                 QString* detail, TDownloadReport& report)
{
    const auto stopped = [&]() -> QString {
        if (link.CancelRequested())
            return DicoText("AbandonApresRaz",
                            "Abandon demandé après la remise à zéro du bloc : le bloc contient "
                            "un programme incomplet (%1 enregistrement(s) sur %2 reçus).",
                            report.RecordsAcked, report.Records);
        if (link.LineDead()) {
            report.LineDead = true;
            return TRS232::DeadLineText();
        }
        return {};
    };
    const auto progress = [&] {
        if (options.OnProgress)
            options.OnProgress(report);
    };
    report.Started = true;
    progress();
    link.SendCommand("R");
    host.SetStatus(ToCp1252(DicoText("StatutRazBloc", "RAZ du bloc ...")));
    link.Pause(options.ResetPauseMs);
    if (!link.CancelRequested() && !link.LineDead())
        link.SendCommand("I00");
    bool allSent = true;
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
            ++report.RecordsAcked;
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
    return allSent;
}

} // namespace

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
    std::vector<std::string> lines;
    QString why;
    if (!RecordsToSend(programme, adressage, options, lines, why)) {
        if (refusal)
            *refusal = why;
        return false;
    }
    report->Records = static_cast<int>(lines.size());
    report->Values = CheckedValues(lines);
    bool allSent = false;
    if (!link.CancelRequested())
        allSent = SendRecords(link, host, lines, options, detail, *report);
    else if (detail)
        *detail = CancelledDetail();
    report->RecordsSent = allSent;
    if (allSent && options.OnProgress)
        options.OnProgress(*report);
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

namespace {

// The check of a download once its records are sent, phase by phase: the block's write
// waited for, the block found again after its restart and, when its serial number is known,
// recognised, then every value read back, the equations' bytes first, then the parameters.
// A phase that fails, or finds the check cancelled or the line dead, says why in detail and
// returns false; the next phase is not started.
class TVerification {
public:
    TVerification(TRS232& link, ILinkHost& host, const TTransferOptions& options, QString* detail, int* mismatchCount,
                  TDownloadReport* progress)
        : link_(link)
        , host_(host)
        , options_(options)
        , detail_(detail)
        , mismatchCount_(mismatchCount)
        , progress_(progress)
    {
    }

    // Polls the status byte until the block has written the program (bit 6 clear).
    bool WaitForWrite()
    {
        host_.SetStatus(ToCp1252(DicoText("StatutAttenteFinEcriture", "Attente fin ecriture RAM ...")));
        link_.Pause(options_.WritePauseMs);
        const qint64 pollStart = link_.Clock().NowMs();
        while (HexToInt(link_.ReadValue("a7A")) & 0x40) {
            if (Stopped())
                return false;
            if (link_.Clock().NowMs() - pollStart >= options_.StatusPollLimitMs) {
                Fail(DicoText("EcritureNonFinie", "Le bloc n'a pas fini d'écrire le programme après %1 s.",
                              QString::number(options_.StatusPollLimitMs / 1000.0)));
                return false;
            }
        }
        return !Stopped();
    }

    // Restarts the block ("CO") and identifies it again.
    bool FindBlockAgain()
    {
        host_.SetStatus(ToCp1252(DicoText("StatutFinEcriture", "Fin écriture RAM")));
        link_.SendCommand("CO");
        if (Stopped())
            return false;
        if (link_.Identify(true))
            return true;
        if (Stopped())
            return false;
        if (link_.MarkersDamaged() && progress_)
            progress_->NotReadBack = true;
        Fail(link_.MarkersDamaged()
                 ? TRS232::MarkersDamagedText()
                 : DicoText("BlocPerduApresEcriture", "Le bloc n'a pas été retrouvé après l'écriture."));
        return false;
    }

    // The block that answers after the restart may be another one (blocks swapped at the
    // wrong moment): it must be the one that received the program, when its serial number
    // is known. otherBlock is set when it is not.
    bool SameBlock(bool* otherBlock)
    {
        if (options_.Serial.empty())
            return true;
        const std::string serial = link_.ReadNoSerie();
        if (Stopped())
            return false;
        if (serial == options_.Serial)
            return true;
        if (otherBlock)
            *otherBlock = true;
        Fail(link_.SerialGiven()
                 ? DicoText("AutreBlocApresRedemarrage",
                            "Après le redémarrage, le bloc donne le numéro de série %2 au lieu de %1 : "
                            "ce n'est pas le bloc qui a reçu le programme. Rien n'est vérifié.",
                            FromCp1252(options_.Serial), FromCp1252(link_.SerialText()))
                 : DicoText("NoSerieNonRedonne",
                            "Après le redémarrage, le bloc ne redonne pas son numéro de série : rien ne dit "
                            "que c'est encore le bloc %1. Rien n'est vérifié.",
                            FromCp1252(options_.Serial)));
        return false;
    }

    // Every equation byte of the record list, read back at its address. The read-back
    // starts here: its count of values that differed starts from zero.
    bool CheckEquations(const std::vector<std::string>& lines)
    {
        if (mismatchCount_)
            *mismatchCount_ = 0;
        for (size_t j = 2; j + 1 < lines.size(); ++j) {
            const std::string& line = lines[j];
            const int ll = HexToInt(line.substr(2, 2));
            const int address = HexToInt(line.substr(6, 2));
            for (int b = 0; b < ll; ++b)
                if (!Check("\\" + Hex2(address + b), line.substr(10 + 2 * static_cast<size_t>(b), 2),
                           DicoText("RelectureOuLigne", "Ligne: %1", j),
                           ToCp1252(DicoText("StatutRelectureLigne", "Relecture Ligne n° %1 : ", j))))
                    return false;
        }
        return true;
    }

    // The parameters, from the two parameter records: K00..K0F, then K10 and K11.
    bool CheckParameters(const std::vector<std::string>& lines)
    {
        for (int i = 0; i < NbParametres && lines.size() >= 2; ++i) {
            const std::string& line = lines[i < 16 ? 0 : 1];
            const std::string expected = line.substr(10 + 2 * static_cast<size_t>(i < 16 ? i : i - 16), 2);
            const std::string key = ParametreKeys[static_cast<size_t>(i)];
            const QString name = QString::fromLatin1(key.c_str());
            if (!Check(key, expected, DicoText("RelectureOuParametre", "Paramètre: %1", name),
                       ToCp1252(DicoText("StatutRelectureParametre", "Relecture paramètre %1 : ", name))))
                return false;
        }
        return true;
    }

private:
    void Fail(const QString& why)
    {
        if (detail_)
            *detail_ = why;
    }

    // A cancel, or a line that no longer answers, ends the check at once.
    bool Stopped()
    {
        if (link_.CancelRequested()) {
            Fail(DicoText("AbandonVerification",
                          "Abandon demandé pendant la vérification : le programme a "
                          "été envoyé en entier mais n'est pas vérifié."));
            return true;
        }
        if (link_.LineDead()) {
            Fail(TRS232::DeadLineText());
            return true;
        }
        return false;
    }

    // Reads command until it gives expected; false (detail set) at the tenth failure in
    // all, or when the check is stopped. A read that gives nothing (every attempt silent
    // or damaged) says nothing of what the block holds: when the value never came back,
    // the failure says that it could not be read back, not that the block wrote another.
    bool Check(const std::string& command, const std::string& expected, const QString& where, const std::string& status)
    {
        std::string differed; // the last other value the block gave for it
        for (;;) {
            if (Stopped())
                return false;
            const std::string got = link_.ReadValue(command);
            if (got == expected) {
                host_.SetStatus(status + got);
                if (progress_) {
                    ++progress_->ValuesChecked;
                    if (options_.OnProgress)
                        options_.OnProgress(*progress_);
                }
                return true;
            }
            if (Stopped())
                return false;
            ++failures_;
            if (!got.empty()) {
                differed = got;
                ++mismatches_;
                if (mismatchCount_)
                    *mismatchCount_ = mismatches_;
            }
            if (failures_ >= 10) {
                if (differed.empty()) {
                    if (progress_)
                        progress_->NotReadBack = true;
                    Fail(DicoText("ValeurNonRelue",
                                  "%1 Valeur attendu : %2 Valeur non relue : aucune réponse lisible du "
                                  "bloc (réponses abîmées ou absentes). Rien ne dit que le bloc contienne "
                                  "une autre valeur : vérifiez la ligne et flashez-le de nouveau.",
                                  where, QString::fromLatin1(expected.c_str())));
                } else {
                    Fail(DicoText("ValeurRelueDifferente", "%1 Valeur attendu : %2 Valeur ecrite : %3", where,
                                  QString::fromLatin1(expected.c_str()), QString::fromLatin1(differed.c_str())));
                }
                return false;
            }
            host_.SetStatus(status + got);
        }
    }

    TRS232& link_;
    ILinkHost& host_;
    const TTransferOptions& options_;
    QString* detail_;
    int* mismatchCount_;
    TDownloadReport* progress_;
    int mismatches_ = 0; // values read back that differed
    int failures_ = 0; // reads that did not give the value expected: those, and reads that gave nothing
};

} // namespace

bool VerifyProg(TRS232& link, ILinkHost& host, const std::vector<std::string>& lines, const TTransferOptions& options,
                QString* detail, int* mismatchCount, bool* otherBlock, TDownloadReport* progress)
{
    if (otherBlock)
        *otherBlock = false;
    if (progress) {
        progress->Values = CheckedValues(lines);
        progress->ValuesChecked = 0;
    }
    TVerification check(link, host, options, detail, mismatchCount, progress);
    return check.WaitForWrite() && check.FindBlockAgain() && check.SameBlock(otherBlock) &&
        check.CheckEquations(lines) && check.CheckParameters(lines);
}

} // namespace ziv
