// The flash history file: one line per attempt beside the program file.
#include "station/FlashHistory.h"
#include "common/TestRegistry.h"
#include "link/Flash.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace ziv;

class FlashHistoryTest : public QObject {
    Q_OBJECT
private slots:
    void historyAppendsWithHeaderOnce();
    void historyFieldsQuoted();
    void historyNotWritable();
};

void FlashHistoryTest::historyAppendsWithHeaderOnce()
{
    QTemporaryDir dir;
    const QString program = dir.filePath("prog.KRV");
    const QString path = FlashHistoryPath(program);
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("ZIV8O5-historique.csv"));
    TFlashReport report;
    report.Outcome = TFlashOutcome::Verification;
    report.Serial = "00001234";
    report.Mismatches = 3;
    report.Seconds = 12.34;
    const QDateTime start(QDate(2024, 5, 2), QTime(14, 3, 11));
    QString error;
    QVERIFY(AppendFlashHistory(path, HistoryEntry(report, start, program, "abc"), &error));
    report.Outcome = TFlashOutcome::Ok;
    QVERIFY(AppendFlashHistory(path, HistoryEntry(report, start, program, "abc"), &error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // The header is written only once: three lines, each ending in "\r\n", split on '\n' give four
    // parts, the last one empty.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], FlashHistoryHeader() + "\r");
    // A time given with its offset from UTC is longer than the 19 characters of
    // "2024-05-02T14:03:11", which the check below relies on.
    const QByteArray offset = start.toOffsetFromUtc(start.offsetFromUtc()).toString(Qt::ISODate).toLatin1();
    QVERIFY2(offset.size() > 19, offset.constData()); // with its offset from UTC
    // The seconds, 12.34, are written with one decimal as 12.3, and the count of differences stays
    // 3 on the ok line because the same report is appended again.
    QCOMPARE(lines[1], offset + ";00001234;prog.KRV;abc;verification;3;12.3\r");
    QCOMPARE(lines[2], offset + ";00001234;prog.KRV;abc;ok;3;12.3\r");
}

void FlashHistoryTest::historyFieldsQuoted()
{
    TFlashHistoryEntry e;
    e.Start = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
    e.Serial = "12;4\"5";
    e.ProgramFile = QString::fromUtf8("ligne ; « été ».KRV");
    e.Result = "numero-serie";
    // A plain split on ';' ignores quotes, so the ';' inside the quoted fields yields more than
    // the seven fields a line holds.
    const QList<QByteArray> fields = FlashHistoryLine(e).split(';');
    const QByteArray line = FlashHistoryLine(e);
    // A field holding ';' or '"' is put in double quotes, with each inner quote doubled.
    QVERIFY(line.contains(";\"12;4\"\"5\";"));
    QVERIFY(line.contains(QString::fromUtf8(";\"ligne ; « été ».KRV\";").toUtf8()));
    QVERIFY(fields.size() > 7);
}

void FlashHistoryTest::historyNotWritable()
{
    QTemporaryDir dir;
    // A folder at the history's path makes the file impossible to open for appending, and the
    // error must name the file.
    QVERIFY(QDir(dir.path()).mkdir("ZIV8O5-historique.csv"));
    QString error;
    QVERIFY(!AppendFlashHistory(dir.filePath("ZIV8O5-historique.csv"), TFlashHistoryEntry(), &error));
    QVERIFY2(error.contains("ZIV8O5-historique.csv"), qPrintable(error));
}

ZIV_TEST(FlashHistoryTest)
#include "FlashHistoryTest.moc"
