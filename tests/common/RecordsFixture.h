#pragma once
// What the records' tests share: a record with every field set, the settings file of a
// station, and the command line run with it.
#include "records/FlashRecord.h"
#include "records/RecordQuery.h"
#include "records/StationDatabase.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest/QtTest>

namespace ziv::test {

inline TFlashRecord SampleRecord(const QString& serial = QStringLiteral("00004711"), const QString& result = "ok")
{
    TFlashRecord r;
    r.Operator = QStringLiteral("Anne");
    r.Port = QStringLiteral("/dev/ttyUSB0");
    r.Connector = QStringLiteral("pci-0000:00:14.0-usb-0:2:1.0-port0");
    r.Serial = serial;
    r.Program = QStringLiteral("POMPE.KRV");
    r.Sha256 = QString(64, QLatin1Char('a'));
    r.Start = QDateTime(QDate(2026, 5, 2), QTime(14, 3, 11, 250), QTimeZone(7200));
    r.End = r.Start.addMSecs(21500);
    r.Result = result;
    r.Reason = result == QLatin1String("ok") ? QString() : QStringLiteral("Erreur de vérification");
    r.Fault = result == QLatin1String("ok") ? QString() : QStringLiteral("bloc");
    r.Mismatches = result == QLatin1String("ok") ? 0 : 3;
    r.PhaseMs[TFlashPhase::Identifying] = 800;
    r.PhaseMs[TFlashPhase::Sending] = 15000;
    r.PhaseMs[TFlashPhase::Verifying] = 5200;
    r.PhaseMs[TFlashPhase::Copy] = 12;
    r.CopyPath = QStringLiteral("/srv/programmes/00004711.KRV");
    return r;
}

// A program of two equations that the virtual block takes.
inline const QByteArray RecordsProgram = "[PARAMETRES]\r\nK00=07\r\nK01=02\r\nK0D=7\r\n"
                                         "[EQUATION0]\r\nNom=Pompe\r\nType=9\r\nBit1=ent1p\r\nBit2=pow1\r\n"
                                         "[EQUATION1]\r\nNom=x\r\nType=12\r\nBit1=V\r\nBit2=Bent2m\r\nBit3=led_b1\r\n";

// A station: its folder, its settings file (the shipped one with [HISTORIQUE]) and the
// program to flash.
class Station {
public:
    explicit Station(const QString& name, const QString& server = {}, const QString& base = {})
    {
        QFile shipped(ZIV_BIN_DIR "/ParamZIV8O5.INI");
        shipped.open(QIODevice::ReadOnly);
        QByteArray s = shipped.readAll();
        // Before the shipped file's own [HISTORIQUE]: the first section of a name is the one read.
        s.prepend("[HISTORIQUE]\r\nBASE=" + (base.isEmpty() ? Database() : base).toLocal8Bit() +
                  "\r\nPOSTE=" + name.toLocal8Bit() + "\r\nSERVEUR=" + server.toLocal8Bit() + "\r\n\r\n");
        Write(QStringLiteral("settings.INI"), s);
        Write(QStringLiteral("p.KRV"), RecordsProgram);
    }
    QString Path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    QString Database() const { return Path(QStringLiteral("poste.sqlite")); }
    void Write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(Path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // ziv8o5 with this station's settings; the download's pauses left out.
    struct Run {
        int Code = -1;
        QByteArray Out, Err;
    };
    Run Cli(const QStringList& args, int timeoutMs = 120000) const
    {
        QProcess p;
        p.start(QStringLiteral(ZIV_BIN_DIR "/ziv8o5"),
                QStringList{"--settings", Path("settings.INI"), "--log", Path("EnvoiKRV.txt"), "--pauses", "0,0"} +
                    args);
        p.waitForFinished(timeoutMs);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
                p.readAllStandardError()};
    }
    // flash p.KRV on ports BLOC-VIRTUEL-first .. first+count-1, all at once.
    QStringList FlashArgs(int first, int count) const
    {
        QStringList a{"flash", Path("p.KRV")};
        for (int n = first; n < first + count; ++n)
            a << "--port" << QStringLiteral("BLOC-VIRTUEL-%1").arg(n);
        return a;
    }
    // Every record of the station's database.
    QVector<TFlashRecord> Records() const
    {
        TSqlConnection c;
        QString error;
        QVector<TFlashRecord> records;
        if (c.OpenStation(Database(), &error)) {
            QSqlDatabase db = c.Db();
            ReadRecords(db, {}, &records, &error);
        }
        return records;
    }
    QTemporaryDir dir;
};

} // namespace ziv::test
