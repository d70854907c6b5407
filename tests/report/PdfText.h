#pragma once
// Reads back the words of a PDF with their boxes, in millimetres from the sheet's top-left
// corner, through pdftotext -bbox (poppler-utils): what a reader of the file can select and
// search, where it stands on the sheet.
#include <QFile>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

namespace ziv::test {

struct PdfWord {
    QString text;
    QRectF box; // mm
};

struct PdfPage {
    QSizeF size; // mm
    QVector<PdfWord> words;

    // The first run of consecutive words that reads phrase (blanks, including no-break
    // spaces, separate words); null when there is none. Returns the box of its first word.
    const PdfWord* Find(const QString& phrase) const
    {
        const QStringList wanted = phrase.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (wanted.isEmpty())
            return nullptr;
        for (int i = 0; i + wanted.size() <= words.size(); ++i) {
            bool all = true;
            for (int k = 0; k < wanted.size() && all; ++k)
                all = words[i + k].text == wanted[k];
            if (all)
                return &words[i];
        }
        return nullptr;
    }
    bool Contains(const QString& phrase) const { return Find(phrase) != nullptr; }
    QString AllText() const
    {
        QStringList all;
        for (const PdfWord& w : words)
            all << w.text;
        return all.join(QLatin1Char(' '));
    }
};

inline bool HavePdfToText() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }

inline QString DecodeEntities(QString s)
{
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    s.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s;
}

// The pages of the PDF file at path; empty when pdftotext fails. error says why.
inline QVector<PdfPage> ReadPdfWords(const QString& path, QString* error = nullptr)
{
    QTemporaryDir dir;
    const QString html = dir.filePath(QStringLiteral("words.html"));
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, html});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("pdftotext: ") + QString::fromLocal8Bit(p.readAllStandardError()) + p.errorString();
        return {};
    }
    QFile f(html);
    f.open(QIODevice::ReadOnly);
    const QString text = QString::fromUtf8(f.readAll());
    constexpr qreal mmPerPoint = 25.4 / 72.0;
    QVector<PdfPage> pages;
    static const QRegularExpression tag(QStringLiteral(
        "<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">|"
        "<word xMin=\"([\\d.-]+)\" yMin=\"([\\d.-]+)\" xMax=\"([\\d.-]+)\" yMax=\"([\\d.-]+)\">([^<]*)</word>"));
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!m.captured(1).isEmpty()) {
            pages.append(
                PdfPage{QSizeF(m.captured(1).toDouble() * mmPerPoint, m.captured(2).toDouble() * mmPerPoint), {}});
            continue;
        }
        if (pages.isEmpty())
            continue;
        const QRectF box(QPointF(m.captured(3).toDouble() * mmPerPoint, m.captured(4).toDouble() * mmPerPoint),
                         QPointF(m.captured(5).toDouble() * mmPerPoint, m.captured(6).toDouble() * mmPerPoint));
        // A no-break space inside a word separates words here; only the first keeps the box's
        // left edge, which is all that the positions are checked against.
        const QStringList parts = DecodeEntities(m.captured(7)).split(QChar(0x00A0), Qt::SkipEmptyParts);
        for (int i = 0; i < parts.size(); ++i)
            pages.last().words.append(PdfWord{parts[i], i == 0 ? box : QRectF(box.topRight(), box.bottomRight())});
    }
    return pages;
}

} // namespace ziv::test
