#include "output/xlsxreader.h"
#include <QDate>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <zip.h>
#include <cmath>
#include <memory>

// ---------------------------------------------------------------- WorkSheet

QString WorkSheet::text(int row, int col) const
{
    const auto r = cells.constFind(row);
    if (r == cells.cend())
        return {};
    return r->value(col);
}

int WorkSheet::lastRow() const
{
    for (auto r = cells.cend(); r != cells.cbegin();) {
        --r;
        for (const QString &t : r.value())
            if (!t.trimmed().isEmpty())
                return r.key();
    }
    return 0;
}

int WorkSheet::lastColumn() const
{
    int last = 0;
    for (const auto &row : cells)
        if (!row.isEmpty())
            last = std::max(last, row.lastKey());
    return last;
}

void WorkSheet::set(int row, int col, const QString &text)
{
    if (text.isEmpty())
        return;
    cells[row][col] = text;
}

// ---------------------------------------------------------------- formats

namespace {

const int kMaxRow = 1048576;
const int kMaxCol = 16384;

// The format code without quoted text, bracketed parts, escapes and fill characters.
QString bareFormat(const QString &code)
{
    QString section = code;
    // only the first section (positive numbers) decides
    QString out;
    bool quoted = false;
    int bracket = 0;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (quoted) {
            if (c == u'"')
                quoted = false;
            continue;
        }
        if (bracket > 0) {
            if (c == u']')
                --bracket;
            continue;
        }
        if (c == u'"') {
            quoted = true;
        } else if (c == u'[') {
            ++bracket;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;  // the next character is literal or padding
        } else if (c == u';') {
            break;
        } else {
            out.append(c);
        }
    }
    return out;
}

QString decodeEscapes(const QString &s)
{
    // control characters are stored as _xHHHH_
    if (!s.contains(QLatin1String("_x")))
        return s;
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        if (s.at(i) == u'_' && i + 6 < s.size() && s.at(i + 1) == u'x' && s.at(i + 6) == u'_') {
            bool ok = false;
            const uint code = QStringView(s).mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out.append(QChar(char16_t(code)));
                i += 6;
                continue;
            }
        }
        out.append(s.at(i));
    }
    return out;
}

}  // namespace

QString Xlsx::serialToDateText(double serial, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466)
        return {};
    const qint64 days = qint64(std::floor(serial));
    QDate d;
    if (date1904) {
        d = QDate(1904, 1, 1).addDays(days);
    } else {
        if (days < 1 || days == 60)  // 0 and the non-existent 1900-02-29
            return {};
        d = days < 60 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days);
    }
    if (!d.isValid() || d.year() > 9999)
        return {};
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

bool Xlsx::isDateFormat(int numFmtId, const QString &code)
{
    if (code.isEmpty()) {
        return (numFmtId >= 14 && numFmtId <= 17) || numFmtId == 22 || (numFmtId >= 27 && numFmtId <= 36)
            || (numFmtId >= 50 && numFmtId <= 58);
    }
    const QString bare = bareFormat(code);
    if (bare.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return false;
    for (const QChar c : bare) {
        const QChar l = c.toLower();
        if (l == u'y' || l == u'd')
            return true;
    }
    return false;
}

QString Xlsx::numberText(double v, const QString &code)
{
    if (!std::isfinite(v))
        return {};
    const QString bare = bareFormat(code);
    static const QRegularExpression zeros(QStringLiteral("^(0+)(?:\\.(0+))?$"));
    const auto m = zeros.match(bare);
    if (m.hasMatch() && std::fabs(v) < 1e15) {
        const int intDigits = int(m.capturedLength(1));
        const int decimals = int(m.capturedLength(2));
        QString s = QString::number(std::fabs(v), 'f', decimals);
        const int dot = s.indexOf(u'.');
        const int have = dot < 0 ? int(s.size()) : dot;
        if (have < intDigits)
            s.prepend(QString(intDigits - have, u'0'));
        if (v < 0 && s.contains(QRegularExpression(QStringLiteral("[1-9]"))))
            s.prepend(u'-');
        return s;
    }
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    QString s = QString::number(v, 'g', 15);
    return s.toUpper();  // 1.5E+20 as spreadsheets show it
}

// ---------------------------------------------------------------- the reader

namespace {

struct ZipCloser {
    void operator()(zip_t *z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

class Reader {
public:
    Reader(const WorkbookLimits &limits, WorkSheet *out) : m_limits(limits), m_out(out) {}

    bool run(const QByteArray &bytes)
    {
        if (bytes.size() > m_limits.maxFileBytes)
            return fail(QStringLiteral("文件太大，不能读取！"));
        zip_error_t zerr;
        zip_error_init(&zerr);
        zip_source_t *src = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &zerr);
        if (!src) {
            zip_error_fini(&zerr);
            return notWorkbook();
        }
        zip_t *za = zip_open_from_source(src, ZIP_RDONLY, &zerr);
        zip_error_fini(&zerr);
        if (!za) {
            zip_source_free(src);
            return notWorkbook();
        }
        m_zip.reset(za);

        QByteArray part;
        // the workbook: first sheet and date system
        QString sheetPath = QStringLiteral("xl/worksheets/sheet1.xml");
        bool found = false;
        if (!readPart(QStringLiteral("xl/workbook.xml"), &part, &found))
            return false;
        if (!found)
            return notWorkbook();
        QString firstSheetRel;
        if (!parseWorkbook(part, &firstSheetRel))
            return false;
        if (!firstSheetRel.isEmpty()) {
            if (!readPart(QStringLiteral("xl/_rels/workbook.xml.rels"), &part, &found))
                return false;
            if (found) {
                QString target;
                if (!parseRels(part, firstSheetRel, &target))
                    return false;
                if (!target.isEmpty())
                    sheetPath = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
            }
        }
        if (!readPart(QStringLiteral("xl/sharedStrings.xml"), &part, &found))
            return false;
        if (found && !parseSharedStrings(part))
            return false;
        if (!readPart(QStringLiteral("xl/styles.xml"), &part, &found))
            return false;
        if (found && !parseStyles(part))
            return false;
        if (!readPart(sheetPath, &part, &found))
            return false;
        if (!found)
            return fail(QStringLiteral("工作簿中没有找到第一个工作表，文件可能已经损坏！"));
        return parseSheet(part);
    }

    QString error;

private:
    bool fail(const QString &message)
    {
        if (error.isEmpty())
            error = message;
        return false;
    }
    bool notWorkbook() { return fail(QStringLiteral("所选文件不是Excel工作簿，或者文件已经损坏，无法读取！")); }
    bool damaged() { return fail(QStringLiteral("Excel文件已经损坏，无法读取！")); }
    bool tooBig() { return fail(QStringLiteral("Excel文件的内容太大，不能读取！")); }

    bool readPart(const QString &name, QByteArray *data, bool *found)
    {
        data->clear();
        *found = false;
        const zip_int64_t idx = zip_name_locate(m_zip.get(), name.toUtf8().constData(), ZIP_FL_NOCASE);
        if (idx < 0)
            return true;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_zip.get(), zip_uint64_t(idx), 0, &st) != 0)
            return damaged();
        if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(m_limits.maxPartBytes))
            return tooBig();
        std::unique_ptr<zip_file_t, ZipFileCloser> f(zip_fopen_index(m_zip.get(), zip_uint64_t(idx), 0));
        if (!f)
            return damaged();
        // the stored size may lie: read in pieces and stop at the cap
        char buf[65536];
        for (;;) {
            const zip_int64_t n = zip_fread(f.get(), buf, sizeof buf);
            if (n < 0)
                return damaged();
            if (n == 0)
                break;
            if (data->size() + n > m_limits.maxPartBytes)
                return tooBig();
            data->append(buf, qsizetype(n));
        }
        *found = true;
        return true;
    }

    // A reader that refuses document type declarations (entities have no place in a workbook).
    bool xmlBroken(QXmlStreamReader &x)
    {
        if (x.hasError())
            return true;
        if (x.tokenType() == QXmlStreamReader::DTD) {
            x.raiseError(QStringLiteral("dtd"));
            return true;
        }
        return false;
    }

    static QString attr(const QXmlStreamReader &x, QLatin1String name)
    {
        for (const auto &a : x.attributes())
            if (a.name() == name)
                return a.value().toString();
        return {};
    }

    bool parseWorkbook(const QByteArray &data, QString *firstSheetRel)
    {
        QXmlStreamReader x(data);
        bool haveSheet = false;
        while (!x.atEnd()) {
            x.readNext();
            if (xmlBroken(x))
                return damaged();
            if (!x.isStartElement())
                continue;
            if (x.name() == QLatin1String("workbookPr")) {
                const QString v = attr(x, QLatin1String("date1904"));
                m_date1904 = v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            } else if (x.name() == QLatin1String("sheet") && !haveSheet) {
                haveSheet = true;
                *firstSheetRel = attr(x, QLatin1String("id"));
            }
        }
        return true;
    }

    bool parseRels(const QByteArray &data, const QString &id, QString *target)
    {
        QXmlStreamReader x(data);
        while (!x.atEnd()) {
            x.readNext();
            if (xmlBroken(x))
                return damaged();
            if (x.isStartElement() && x.name() == QLatin1String("Relationship")
                && attr(x, QLatin1String("Id")) == id) {
                *target = attr(x, QLatin1String("Target"));
                if (target->contains(QLatin1String("..")))
                    target->clear();
            }
        }
        return true;
    }

    // Text of an <si> or <is> element: its <t> parts, without phonetic runs.
    bool readRichText(QXmlStreamReader &x, QString *text)
    {
        const QString endName = x.name().toString();
        int phonetic = 0;
        while (!x.atEnd()) {
            x.readNext();
            if (xmlBroken(x))
                return damaged();
            if (x.isEndElement()) {
                if (x.name() == QLatin1String("rPh"))
                    --phonetic;
                else if (x.name() == endName && phonetic == 0)
                    return true;
            } else if (x.isStartElement()) {
                if (x.name() == QLatin1String("rPh")) {
                    ++phonetic;
                } else if (x.name() == QLatin1String("t")) {
                    const QString t = x.readElementText(QXmlStreamReader::IncludeChildElements);
                    if (xmlBroken(x))
                        return damaged();
                    if (phonetic == 0) {
                        if (text->size() + t.size() > m_limits.maxTextChars * 2)
                            continue;
                        text->append(t);
                    }
                }
            }
        }
        return damaged();
    }

    QString limitText(QString s) const
    {
        s = decodeEscapes(s);
        if (s.size() > m_limits.maxTextChars)
            s.truncate(m_limits.maxTextChars);
        return s;
    }

    bool parseSharedStrings(const QByteArray &data)
    {
        QXmlStreamReader x(data);
        while (!x.atEnd()) {
            x.readNext();
            if (xmlBroken(x))
                return damaged();
            if (x.isStartElement() && x.name() == QLatin1String("si")) {
                QString t;
                if (!readRichText(x, &t))
                    return false;
                if (m_shared.size() >= m_limits.maxCells)
                    return tooBig();
                m_shared.append(limitText(t));
            }
        }
        return true;
    }

    bool parseStyles(const QByteArray &data)
    {
        QXmlStreamReader x(data);
        QHash<int, QString> codes;
        bool inCellXfs = false;
        while (!x.atEnd()) {
            x.readNext();
            if (xmlBroken(x))
                return damaged();
            if (x.isStartElement()) {
                if (x.name() == QLatin1String("numFmt")) {
                    bool ok = false;
                    const int id = attr(x, QLatin1String("numFmtId")).toInt(&ok);
                    if (ok)
                        codes.insert(id, attr(x, QLatin1String("formatCode")));
                } else if (x.name() == QLatin1String("cellXfs")) {
                    inCellXfs = true;
                } else if (inCellXfs && x.name() == QLatin1String("xf")) {
                    if (m_styles.size() >= 65536)
                        return tooBig();
                    const int id = attr(x, QLatin1String("numFmtId")).toInt();
                    Style s;
                    s.code = codes.value(id);
                    if (s.code.isEmpty()) {
                        if (id == 1)
                            s.code = QStringLiteral("0");
                        else if (id == 2)
                            s.code = QStringLiteral("0.00");
                    }
                    s.date = Xlsx::isDateFormat(id, codes.value(id));
                    m_styles.append(s);
                }
            } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            }
        }
        return true;
    }

    // "B12" → column 2, row 12; false when malformed or beyond the sheet.
    static bool parseRef(QStringView ref, int *row, int *col)
    {
        int i = 0;
        qint64 c = 0;
        while (i < ref.size() && ref.at(i).isLetter() && ref.at(i).unicode() < 128) {
            c = c * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
            if (c > kMaxCol)
                return false;
            ++i;
        }
        if (i == 0 || i == ref.size())
            return false;
        qint64 r = 0;
        for (; i < ref.size(); ++i) {
            if (!ref.at(i).isDigit() || ref.at(i).unicode() >= 128)
                return false;
            r = r * 10 + (ref.at(i).unicode() - '0');
            if (r > kMaxRow)
                return false;
        }
        if (r < 1)
            return false;
        *row = int(r);
        *col = int(c);
        return true;
    }

    bool parseCell(QXmlStreamReader &x, int row, int *col)
    {
        const QString ref = attr(x, QLatin1String("r"));
        int r = row, c = *col + 1;
        if (!ref.isEmpty()) {
            if (!parseRef(ref, &r, &c))
                return damaged();
            if (r != row)
                r = row;  // a cell belongs to the row it stands in
        }
        if (c > kMaxCol)
            return damaged();
        *col = c;
        const QString type = attr(x, QLatin1String("t"));
        const int style = attr(x, QLatin1String("s")).toInt();
        QString raw;
        QString inlineText;
        bool haveInline = false;
        while (!x.atEnd()) {
            x.readNext();
            if (xmlBroken(x))
                return damaged();
            if (x.isEndElement() && x.name() == QLatin1String("c"))
                break;
            if (!x.isStartElement())
                continue;
            if (x.name() == QLatin1String("v")) {
                raw = x.readElementText(QXmlStreamReader::SkipChildElements);
            } else if (x.name() == QLatin1String("is")) {
                haveInline = true;
                if (!readRichText(x, &inlineText))
                    return false;
            } else {
                x.skipCurrentElement();
            }
            if (xmlBroken(x))
                return damaged();
        }
        if (x.hasError())
            return damaged();

        QString text;
        if (type == QLatin1String("s")) {
            bool ok = false;
            const qint64 i = raw.trimmed().toLongLong(&ok);
            if (!raw.trimmed().isEmpty()) {
                if (!ok || i < 0 || i >= m_shared.size())
                    return damaged();
                text = m_shared.at(i);
            }
        } else if (type == QLatin1String("inlineStr")) {
            text = haveInline ? inlineText : raw;
        } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
            text = raw;
        } else if (type == QLatin1String("b")) {
            const QString v = raw.trimmed();
            text = v.isEmpty() ? QString() : (v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                                                  ? QStringLiteral("TRUE")
                                                  : QStringLiteral("FALSE"));
        } else if (type == QLatin1String("d")) {
            const QString v = raw.trimmed();
            const QDate d = QDate::fromString(v.left(10), QStringLiteral("yyyy-MM-dd"));
            text = d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : v;
        } else {  // a number
            const QString v = raw.trimmed();
            if (!v.isEmpty()) {
                bool ok = false;
                const double d = v.toDouble(&ok);
                const Style st = style >= 0 && style < m_styles.size() ? m_styles.at(style) : Style();
                if (!ok || !std::isfinite(d)) {
                    text = v;
                } else if (st.date) {
                    text = Xlsx::serialToDateText(d, m_date1904);
                    if (text.isEmpty())
                        text = Xlsx::numberText(d, QString());
                } else {
                    text = Xlsx::numberText(d, st.code);
                }
            }
        }
        if (text.isEmpty())
            return true;
        if (++m_cellCount > m_limits.maxCells)
            return tooBig();
        m_out->set(r, c, limitText(text));
        return true;
    }

    bool parseSheet(const QByteArray &data)
    {
        QXmlStreamReader x(data);
        int row = 0;
        bool inData = false;
        while (!x.atEnd()) {
            x.readNext();
            if (xmlBroken(x))
                return damaged();
            if (x.isStartElement()) {
                if (x.name() == QLatin1String("sheetData")) {
                    inData = true;
                } else if (inData && x.name() == QLatin1String("row")) {
                    const QString r = attr(x, QLatin1String("r"));
                    if (r.isEmpty()) {
                        ++row;
                    } else {
                        bool ok = false;
                        const qint64 n = r.toLongLong(&ok);
                        if (!ok || n < 1 || n > kMaxRow)
                            return damaged();
                        row = int(n);
                    }
                    if (row > kMaxRow)
                        return damaged();
                    int col = 0;
                    // cells of this row
                    while (!x.atEnd()) {
                        x.readNext();
                        if (xmlBroken(x))
                            return damaged();
                        if (x.isEndElement() && x.name() == QLatin1String("row"))
                            break;
                        if (x.isStartElement()) {
                            if (x.name() == QLatin1String("c")) {
                                if (!parseCell(x, row, &col))
                                    return false;
                            } else {
                                x.skipCurrentElement();
                            }
                        }
                    }
                }
            } else if (x.isEndElement() && x.name() == QLatin1String("sheetData")) {
                inData = false;
            }
        }
        if (x.hasError())
            return damaged();
        return true;
    }

    struct Style {
        QString code;
        bool date = false;
    };

    const WorkbookLimits &m_limits;
    WorkSheet *m_out;
    std::unique_ptr<zip_t, ZipCloser> m_zip;
    QStringList m_shared;
    QList<Style> m_styles;
    bool m_date1904 = false;
    qint64 m_cellCount = 0;
};

}  // namespace

bool Xlsx::read(const QByteArray &zipBytes, WorkSheet *out, QString *error, const WorkbookLimits &limits)
{
    WorkSheet sheet;
    Reader reader(limits, &sheet);
    if (!reader.run(zipBytes)) {
        if (error)
            *error = reader.error;
        return false;
    }
    *out = std::move(sheet);
    return true;
}
