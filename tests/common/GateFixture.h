#pragma once
// The release gate's tests: a station whose settings ask for released programs
// ([HISTORIQUE] LIBERATION=obligatoire), its database in a folder of its own, a program
// released or revoked there, and the records its flashes left.
#include "link/ProgramDigest.h"
#include "model/ConfigSysteme.h"
#include "model/IniFile.h"
#include "model/OperandList.h"
#include "model/Programme.h"
#include "records/RecordQuery.h"
#include "records/RecordSettings.h"
#include "records/ReleaseList.h"
#include "records/StationDatabase.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QtTest>

namespace ziv::test {

// How a case leaves the program in the list: never released, released then revoked, released.
enum class TReleaseState { Never, Revoked, Released };

class GateStation {
public:
    // extra: more lines of the settings file (another section, OPERATEUR=...).
    explicit GateStation(const QByteArray& extra = {})
    {
        settingsPath_ = Path(QStringLiteral("settings.INI"));
        QFile f(settingsPath_);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("settings not written");
        f.write("[HISTORIQUE]\r\nBASE=" + Database().toLocal8Bit() +
                "\r\nPOSTE=POSTE-Q\r\nLIBERATION=obligatoire\r\n\r\n" + extra);
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    const QString& SettingsPath() const { return settingsPath_; }
    QString Database() const { return Path(QStringLiteral("poste.sqlite")); }
    TRecordSettings Settings() const { return ReadRecordSettings(TIniFile(settingsPath_)); }

    // The digest of programme as a flash with the generic table gives it to the block.
    static QString DigestOf(const TProgramme& programme, const TAdressage& generic)
    {
        TAdressage table = generic;
        TOperandList().Refresh(generic.Entries(), programme, table);
        return ProgramDigest(programme, table);
    }
    // Leaves the program in the list as state says; false (with why) when the list refused.
    bool Leave(TReleaseState state, const TProgramme& programme, const TAdressage& generic, QString* error) const
    {
        return Leave(Settings(), state, programme, generic, error);
    }
    bool Revoke(const QString& digest, QString* error) const { return Revoke(Settings(), digest, error); }
    static bool Leave(const TRecordSettings& settings, TReleaseState state, const TProgramme& programme,
                      const TAdressage& generic, QString* error)
    {
        if (state == TReleaseState::Never)
            return true;
        TRelease r;
        r.Digest = DigestOf(programme, generic);
        r.Name = QStringLiteral("prog.KRV");
        r.ProgramNumber = HexToInt(programme.Parametres[0]);
        r.Note = QStringLiteral("essai");
        r.ReleasedBy = QStringLiteral("qualite");
        r.ReleasedAt = QDateTime::currentDateTimeUtc();
        if (!ReleaseProgram(settings, r, error))
            return false;
        return state == TReleaseState::Released || Revoke(settings, r.Digest, error);
    }
    static bool Revoke(const TRecordSettings& settings, const QString& digest, QString* error)
    {
        return RevokeProgram(settings, digest, QStringLiteral("qualite"), QStringLiteral("rappel"), error);
    }
    // The records of the station's database, oldest first.
    QVector<TFlashRecord> Records() const
    {
        TSqlConnection c;
        QString error;
        QVector<TFlashRecord> all;
        if (!c.OpenStation(Database(), &error))
            return all;
        QSqlDatabase db = c.Db();
        ReadRecords(db, {}, &all, &error);
        return all;
    }

private:
    QTemporaryDir dir_;
    QString settingsPath_;
};

} // namespace ziv::test
