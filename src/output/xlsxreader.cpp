/*
 * Reads a workbook held in memory as a zip and fills a WorkSheet with the displayed text of its
 * first sheet. Xlsx::read runs a Reader that opens the archive and reads the workbook part, which
 * gives the date system and the first sheet's relationship id. It then reads the relationships to
 * find the sheet's path, loads shared strings and number styles with QXmlStreamReader, and streams
 * the sheet through expat. Every part is read through a ZipPart, which stops when the unpacked
 * size grows too large or one deadline shared by all parts expires. Each cell becomes text in
 * SheetCells, which keeps all texts in one buffer and sorts cells only when they are asked for.
 */
#include "output/xlsxreader.h"
#include <QDate>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <zip.h>
#include <expat.h>
#include <QDeadlineTimer>
#include <QIODevice>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

// ---------------------------------------------------------------- WorkSheet

void SheetCells::append(int row, int col, QStringView text)
{
    // A Cell stores its length in a quint16, so longer text is cut to 65535 UTF-16 units. The cell
    // records where its text starts in the shared buffer.
    const qsizetype len = std::min<qsizetype>(text.size(), 65535);
    const qsizetype at = m_text.size();
    m_text.append(text.first(len));
    appendAt(row, col, at, len);
}

void SheetCells::appendAt(int row, int col, qsizetype at, qsizetype len)
{
    // Any cell that does not come strictly after the previous one in row-major order clears
    // m_ordered, so that order() will sort and remove duplicates later. A repeat of the same
    // position, such as (3,2) after (3,2), also counts as out of order.
    if (!m_cells.empty()) {
        const Cell &b = m_cells.back();
        if (row < b.row || (row == b.row && col <= b.col))
            m_ordered = false;
    }
    // Every append makes the row index stale, even when the order is kept.
    m_cells.push_back({qint64(at), row, quint16(col), quint16(len)});
    m_indexed = false;
}

// Sorts only when needed and rebuilds the row index only when needed, so reading right after
// appends in order costs just the index pass. The method is const but changes the cached members,
// so every reader of m_cells must call it first.
void SheetCells::order() const
{
    if (!m_ordered) {
        // the last text set for a cell wins
        std::stable_sort(m_cells.begin(), m_cells.end(), [](const Cell &a, const Cell &b) {
            return a.row != b.row ? a.row < b.row : a.col < b.col;
        });
        std::vector<Cell> kept;
        kept.reserve(m_cells.size());
        for (const Cell &c : m_cells) {
            if (!kept.empty() && kept.back().row == c.row && kept.back().col == c.col)
                kept.back() = c;
            else
                kept.push_back(c);
        }
        m_cells.swap(kept);
        m_ordered = true;
    }
    // One RowStart for each distinct row holds the index of that row's first cell. Example: cells
    // in rows 1, 1 and 4 give {1,0} and {4,2}.
    if (!m_indexed) {
        m_rows.clear();
        for (qsizetype i = 0; i < qsizetype(m_cells.size()); ++i)
            if (m_rows.empty() || m_rows.back().row != m_cells[size_t(i)].row)
                m_rows.push_back({m_cells[size_t(i)].row, i});
        m_indexed = true;
    }
}

// Returns the half-open index range of the row's cells, found by binary search over the row index.
// A row's range ends where the next row starts, or at the cell count. With {1,0}, {4,2} and 3
// cells, row 4 gives {2,3}, and row 2 gives the empty {0,0}.
std::pair<qsizetype, qsizetype> SheetCells::rowRange(int row) const
{
    order();
    const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), row,
                                     [](const RowStart &r, int v) { return r.row < v; });
    if (it == m_rows.end() || it->row != row)
        return {0, 0};
    const qsizetype end = it + 1 == m_rows.end() ? qsizetype(m_cells.size()) : (it + 1)->first;
    return {it->first, end};
}

// Gives column to text for one row, and an empty map for a row with no cells.
QMap<int, QString> SheetCells::value(int row) const
{
    QMap<int, QString> out;
    const auto [b, e] = rowRange(row);
    for (qsizetype i = b; i < e; ++i)
        out.insert(m_cells[size_t(i)].col, textOf(m_cells[size_t(i)]).toString());
    return out;
}

// Counts cells after duplicates are removed, so it may be smaller than the number of appends.
qsizetype SheetCells::size() const
{
    order();
    return qsizetype(m_cells.size());
}

// Compares positions and texts in sorted order, not the buffer layout. Two sheets built by
// different append sequences but holding the same final cells compare equal.
bool SheetCells::operator==(const SheetCells &other) const
{
    order();
    other.order();
    if (m_cells.size() != other.m_cells.size())
        return false;
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const Cell &a = m_cells[i];
        const Cell &b = other.m_cells[i];
        if (a.row != b.row || a.col != b.col || textOf(a) != other.textOf(b))
            return false;
    }
    return true;
}

// rowRange sorts the cells, and within a row they are ordered by column, which allows a binary
// search on the column. A missing cell gives an empty view.
QStringView WorkSheet::view(int row, int col) const
{
    const auto [b, e] = cells.rowRange(row);
    const auto first = cells.m_cells.begin() + b;
    const auto last = cells.m_cells.begin() + e;
    const auto it = std::lower_bound(first, last, col, [](const SheetCells::Cell &c, int v) { return c.col < v; });
    if (it == last || it->col != col)
        return {};
    return cells.textOf(*it);
}

// Walks back from the last cell in sorted order and returns the row of the first text that is not
// blank. Cells holding only whitespace do not count. Returns 0 when there is no such cell.
int WorkSheet::lastRow() const
{
    cells.order();
    for (auto c = cells.m_cells.crbegin(); c != cells.m_cells.crend(); ++c)
        if (!cells.textOf(*c).trimmed().isEmpty())
            return c->row;
    return 0;
}

// The maximum does not depend on order, so no sort is needed. Duplicates and blank texts count
// here. Returns 0 for an empty sheet.
int WorkSheet::lastColumn() const
{
    int last = 0;
    for (const auto &c : cells.m_cells)
        last = std::max(last, int(c.col));
    return last;
}

void WorkSheet::set(int row, int col, QStringView text)
{
    // Empty texts and positions that cannot be stored are dropped without an error. The column
    // bound matches the quint16 column field.
    if (text.isEmpty() || row < 1 || col < 1 || col > 65535)
        return;
    cells.append(row, col, text);
}

void WorkSheet::set(int row, int col, const QString &text) { set(row, col, QStringView(text)); }

// Decodes UTF-8 straight into the sheet's buffer without a temporary QString. The space reserved
// is the byte count, and the written end is capped at maxChars. Example: "é" is 2 bytes, reserves
// 2 units and writes 1.
void WorkSheet::setUtf8(int row, int col, QByteArrayView text, qsizetype maxChars)
{
    if (text.isEmpty() || row < 1 || col < 1 || col > 65535)
        return;
    // a UTF-8 text never has more UTF-16 units than bytes
    cells.appendWritten(row, col, text.size(), [&](QChar *out) {
        // The stateless decoder keeps nothing between calls, so each cell decodes on its own.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        QChar *end = utf8.appendToBuffer(out, text);
        return out + std::min<qsizetype>(end - out, maxChars);
    });
}

// ---------------------------------------------------------------- formats

namespace {

// Row and column references beyond these bounds are treated as damage by the sheet reader.
const int kMaxRow = 1048576;
const int kMaxCol = 16384;

// The format code without quoted text, bracketed parts, escapes and fill characters.
QString bareFormat(const QString &code)
{
    // Walks the code once. Quoted text is skipped up to the closing quote, bracket contents are
    // skipped by depth, and the character after \, _ or * is dropped. Example: "Total:
    // "0.00_);[Red](0.00) gives 0.00, because _) is padding and ; ends the first section.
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

// Each _xHHHH_ with four hex digits becomes one UTF-16 unit, using 7 characters. Example:
// a_x000D_b becomes a, carriage return, b. A sequence that is not hex is copied unchanged. A text
// without _x is returned as it is.
QString decodeEscapes(const QString &s)
{
    // control characters are stored as _xHHHH_
    if (!s.contains(QLatin1String("_x")))
        return s;
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        // The bound i + 6 < size makes sure the closing underscore exists before the code is read.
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

namespace {
// An Excel serial day number (1900 or 1904 system) as yyyy-mm-dd into out;
// false when out of range.
bool serialDate(double serial, bool date1904, char16_t out[10])
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466)
        return false;
    // floor drops the time-of-day fraction, so only the day is converted.
    const qint64 days = qint64(std::floor(serial));
    QDate d;
    if (date1904) {
        d = QDate(1904, 1, 1).addDays(days);
    } else {
        // In the 1900 system, serials below 60 count from 1899-12-31 and later ones from
        // 1899-12-30, skipping the leap day that does not exist. Serial 59 gives 1900-02-28 and
        // serial 61 gives 1900-03-01.
        if (days < 1 || days == 60)  // 0 and the non-existent 1900-02-29
            return false;
        d = days < 60 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days);
    }
    // Years above 9999 are rejected, and the smallest base is 1899-12-31 plus 1 day, so y always
    // has four digits for the fixed layout below.
    if (!d.isValid() || d.year() > 9999)
        return false;
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    // Writes yyyy-mm-dd digit by digit with no allocation. The caller makes a QString only if it
    // needs one.
    const char16_t buf[10] = {char16_t(u'0' + y / 1000), char16_t(u'0' + y / 100 % 10), char16_t(u'0' + y / 10 % 10),
                              char16_t(u'0' + y % 10), u'-', char16_t(u'0' + m / 10), char16_t(u'0' + m % 10), u'-',
                              char16_t(u'0' + day / 10), char16_t(u'0' + day % 10)};
    std::copy(buf, buf + 10, out);
    return true;
}

// A stored number in plain decimal notation (digits, point, exponent) read
// without a string; false for anything else, left to the general reading.
bool plainNumber(QByteArrayView bytes, double *out)
{
    // The character filter rejects inf, nan and hex forms before from_chars. from_chars does not
    // accept a leading +, so "+1" returns false and falls back to the general path.
    for (const char ch : bytes)
        if (!((ch >= '0' && ch <= '9') || ch == '.' || ch == 'e' || ch == 'E' || ch == '-' || ch == '+'))
            return false;
    const char *end = bytes.data() + bytes.size();
    const auto [ptr, ec] = std::from_chars(bytes.data(), end, *out);
    // The whole span must be consumed. "1.5x" is already rejected by the filter, and "1..2" stops
    // early and fails.
    return ec == std::errc() && ptr == end && std::isfinite(*out);
}
}  // namespace

QString Xlsx::serialToDateText(double serial, bool date1904)
{
    char16_t buf[10];
    // Gives an empty string when the serial is out of range or not finite.
    return serialDate(serial, date1904, buf) ? QString(reinterpret_cast<const QChar *>(buf), 10) : QString();
}

bool Xlsx::isDateFormat(int numFmtId, const QString &code)
{
    // Without a custom code, only the built-in ids listed here count as dates.
    if (code.isEmpty()) {
        return (numFmtId >= 14 && numFmtId <= 17) || numFmtId == 22 || (numFmtId >= 27 && numFmtId <= 36)
            || (numFmtId >= 50 && numFmtId <= 58);
    }
    const QString bare = bareFormat(code);
    if (bare.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return false;
    // Any y or d in the bare first section marks a date, in either case. Month or hour letters
    // alone do not: hh:mm gives false. Quoted and bracketed parts are gone, so "day"0 gives false,
    // while [$-F800]dddd gives true.
    for (const QChar c : bare) {
        const QChar l = c.toLower();
        if (l == u'y' || l == u'd')
            return true;
    }
    return false;
}

namespace {
// A number format reduced to what the displayed text needs.
struct NumberFormat {
    // Only codes whose bare first section is all zeros, with optional zero decimals, get padding.
    // Other codes such as #,##0 or 0% fall back to the general display.
    bool zeros = false;  // "000" or "0.00": padded to intDigits, fixed decimals
    int intDigits = 0;
    int decimals = 0;

    static NumberFormat of(const QString &code)
    {
        NumberFormat f;
        if (code.isEmpty())
            return f;
        // Example: 00.000 gives intDigits 2 and decimals 3, and 0 gives 1 and 0.
        static const QRegularExpression zeros(QStringLiteral("^(0+)(?:\\.(0+))?$"));
        const auto m = zeros.match(bareFormat(code));
        if (m.hasMatch()) {
            f.zeros = true;
            f.intDigits = int(m.capturedLength(1));
            f.decimals = int(m.capturedLength(2));
        }
        return f;
    }

    QString text(double v) const
    {
        if (!std::isfinite(v))
            return {};
        // Formats the absolute value with fixed decimals, pads the integer digits on the left with
        // zeros, then adds the sign only if a nonzero digit is shown. Example: 7 with 000 gives
        // 007, and -0.001 with 0.00 gives 0.00, not -0.00. Values of 1e15 or more fall through to
        // the general display.
        if (zeros && std::fabs(v) < 1e15) {
            QString s = QString::number(std::fabs(v), 'f', decimals);
            const int dot = s.indexOf(u'.');
            const int have = dot < 0 ? int(s.size()) : dot;
            if (have < intDigits)
                s.prepend(QString(intDigits - have, u'0'));
            if (v < 0 && std::any_of(s.cbegin(), s.cend(), [](QChar c) { return c >= u'1' && c <= u'9'; }))
                s.prepend(u'-');
            return s;
        }
        // General display: whole numbers below 1e15 print as integers, and others get 15
        // significant digits, so 0.1+0.2 shows as 0.3.
        if (v == std::floor(v) && std::fabs(v) < 1e15)
            return QString::number(qint64(v));
        QString s = QString::number(v, 'g', 15);
        return s.toUpper();  // 1.5E+20 as spreadsheets show it
    }
};

// Whether a stored number is written exactly as its general display: an
// integer of at most 15 digits without sign, padding or exponent.
bool plainInteger(QStringView v)
{
    // Accepts an optional minus and 1 to 15 digits with no leading zero: "0" and "-42" pass, while
    // "-0", "007" and "1e5" fail. Text that passes equals what NumberFormat's general display
    // would print, so the sheet reader can keep it as written.
    qsizetype i = v.startsWith(u'-') ? 1 : 0;
    const qsizetype digits = v.size() - i;
    if (digits < 1 || digits > 15)
        return false;
    if (v.at(i) == u'0' && (digits > 1 || i == 1))
        return false;
    for (; i < v.size(); ++i)
        if (v.at(i) < u'0' || v.at(i) > u'9')
            return false;
    return true;
}
}  // namespace

// Parses the code on every call. The sheet reader instead keeps a parsed NumberFormat for each
// style.
QString Xlsx::numberText(double v, const QString &code) { return NumberFormat::of(code).text(v); }

// ---------------------------------------------------------------- the reader

namespace {

struct ZipCloser {
    // zip_discard closes the archive without writing anything, which fits an archive opened
    // read-only.
    void operator()(zip_t *z) const { zip_discard(z); }
};

// One part of the zip as a stream: unpacked as the XML reader asks for it,
// watched for a compression ratio no real sheet has and for the time spent.
class ZipPart : public QIODevice {
public:
    enum class Fault { None, Damaged, TooBig };

    // The allowed size is the larger of maxPartBytes and packed size times maxRatio. The ratio is
    // at least 1, and products above 9e18 saturate so the qint64 conversion cannot overflow.
    // Example: 1000 packed bytes, ratio 100 and maxPartBytes 5000000 allow 5000000. An unknown
    // packed size of 0 leaves only maxPartBytes.
    ZipPart(zip_file_t *file, quint64 packed, const WorkbookLimits &limits, const QDeadlineTimer &deadline)
        : m_file(file), m_limits(limits), m_deadline(deadline)
    {
        const double allowed = double(packed) * double(std::max(1, limits.maxRatio));
        m_allowed = std::max<qint64>(limits.maxPartBytes, allowed > 9e18 ? std::numeric_limits<qint64>::max() : qint64(allowed));
        // Unbuffered makes each read of the stream call readData, so every unpacked byte is
        // counted and checked.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // Closes the part's file handle. The archive in Reader::m_zip must still be open at that
    // point.
    ~ZipPart() override { zip_fclose(m_file); }
    bool isSequential() const override { return true; }
    Fault fault() const { return m_fault; }

protected:
    // End and every fault both return -1. After a fault every later read fails too, so the parser
    // sees a truncated document, and streamPart then reports the fault itself.
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_fault != Fault::None || m_ended)
            return -1;
        const zip_int64_t n = zip_fread(m_file, data, zip_uint64_t(maxSize));
        if (n < 0) {
            m_fault = Fault::Damaged;
            return -1;
        }
        if (n == 0) {
            m_ended = true;
            return -1;
        }
        m_unpacked += n;
        // An expired deadline is reported as TooBig, like an oversized part. The bytes of that
        // last read are dropped.
        if (m_unpacked > m_allowed || m_deadline.hasExpired()) {
            m_fault = Fault::TooBig;
            return -1;
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    zip_file_t *m_file;
    const WorkbookLimits &m_limits;
    QDeadlineTimer m_deadline;
    qint64 m_allowed = 0;
    qint64 m_unpacked = 0;
    bool m_ended = false;
    Fault m_fault = Fault::None;
};

// Used once for a single run; error keeps the first message recorded.
class Reader {
public:
    // The deadline starts here, lasts at least one second, and covers every part read in this run.
    Reader(const WorkbookLimits &limits, WorkSheet *out)
        : m_limits(limits), m_out(out), m_deadline(std::chrono::seconds(std::max(1, limits.maxSeconds)))
    {
    }

    bool run(const QByteArray &bytes)
    {
        // Checked before anything is unpacked.
        if (bytes.size() > m_limits.maxFileBytes)
            return fail(QStringLiteral("文件太大，不能读取！"));
        zip_error_t zerr;
        zip_error_init(&zerr);
        // The buffer source does not take ownership of bytes (freep 0), so bytes must stay alive
        // until the archive is discarded. They do, because run's caller holds them.
        zip_source_t *src = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &zerr);
        if (!src) {
            zip_error_fini(&zerr);
            return notWorkbook();
        }
        zip_t *za = zip_open_from_source(src, ZIP_RDONLY, &zerr);
        zip_error_fini(&zerr);
        // When opening fails, the source still belongs to the caller and is freed here. On success
        // the archive owns it.
        if (!za) {
            zip_source_free(src);
            return notWorkbook();
        }
        m_zip.reset(za);

        // the workbook: first sheet and date system
        QString sheetPath = QStringLiteral("xl/worksheets/sheet1.xml");
        QString firstSheetRel;
        bool found = false;
        // The workbook is read first because the date system and the first sheet's id are needed
        // later. A missing workbook part means the bytes are not a workbook.
        if (!readPart(QStringLiteral("xl/workbook.xml"), &found, [&](QXmlStreamReader &x) { return parseWorkbook(x, &firstSheetRel); }))
            return false;
        if (!found)
            return notWorkbook();
        if (!firstSheetRel.isEmpty()) {
            QString target;
            if (!readPart(QStringLiteral("xl/_rels/workbook.xml.rels"), &found,
                          [&](QXmlStreamReader &x) { return parseRels(x, firstSheetRel, &target); }))
                return false;
            if (!target.isEmpty())
                sheetPath = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
        }
        // Shared strings and styles must be loaded before the sheet, because finishCell looks
        // cells up in m_shared and m_styles. Either part may be missing, and then cells fall back
        // to damage or to the general display.
        if (!readPart(QStringLiteral("xl/sharedStrings.xml"), &found, [&](QXmlStreamReader &x) { return parseSharedStrings(x); }))
            return false;
        if (!readPart(QStringLiteral("xl/styles.xml"), &found, [&](QXmlStreamReader &x) { return parseStyles(x); }))
            return false;
        if (!readSheet(sheetPath, &found))
            return false;
        if (!found)
            return fail(QStringLiteral("工作簿中没有找到第一个工作表，文件可能已经损坏！"));
        return true;
    }

    QString error;

private:
    // Only the first message is kept, so a later, more general failure does not hide the cause.
    bool fail(const QString &message)
    {
        if (error.isEmpty())
            error = message;
        return false;
    }
    bool notWorkbook() { return fail(QStringLiteral("所选文件不是Excel工作簿，或者文件已经损坏，无法读取！")); }
    bool damaged() { return fail(QStringLiteral("Excel文件已经损坏，无法读取！")); }
    bool tooBig() { return fail(QStringLiteral("Excel文件的内容太大，不能读取！")); }

    // Opens a part as a stream limited in size and time and hands it to use;
    // *found false when the zip has no such part. A fault of the stream shows
    // to the parser as a broken document and is reported as what it was.
    template <typename Use>
    bool streamPart(const QString &name, bool *found, Use use)
    {
        *found = false;
        // The name lookup ignores case.
        const zip_int64_t idx = zip_name_locate(m_zip.get(), name.toUtf8().constData(), ZIP_FL_NOCASE);
        if (idx < 0)
            return true;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_zip.get(), zip_uint64_t(idx), 0, &st) != 0)
            return damaged();
        zip_file_t *f = zip_fopen_index(m_zip.get(), zip_uint64_t(idx), 0);
        if (!f)
            return damaged();
        // The packed size is passed only when the stat says it is valid.
        ZipPart part(f, (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0, m_limits, m_deadline);
        const bool ok = use(part);
        // A stream fault overrides the parser's result. The parser has usually already recorded
        // damage because the stream ended, so the error is cleared and replaced with what really
        // happened.
        if (part.fault() == ZipPart::Fault::TooBig) {
            error.clear();
            return tooBig();
        }
        if (part.fault() == ZipPart::Fault::Damaged) {
            error.clear();
            return damaged();
        }
        if (!ok)
            return false;
        *found = true;
        return true;
    }

    // Streams a part through an XML reader.
    template <typename Parse>
    bool readPart(const QString &name, bool *found, Parse parse)
    {
        return streamPart(name, found, [&parse](ZipPart &part) {
            QXmlStreamReader x(&part);
            return parse(x);
        });
    }

    // A reader that refuses document type declarations (entities have no place in a workbook).
    bool xmlBroken(QXmlStreamReader &x)
    {
        // Called after each readNext. A DTD token becomes a reader error, so every loop stops at
        // it as damage.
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
        // Compares local names only, so r:id matches id. The first attribute with that name wins,
        // and a missing attribute gives an empty string.
        for (const auto &a : x.attributes())
            if (a.name() == name)
                return a.value().toString();
        return {};
    }

    bool parseWorkbook(QXmlStreamReader &x, QString *firstSheetRel)
    {
        bool haveSheet = false;
        while (!x.atEnd()) {
            x.readNext();
            if (xmlBroken(x))
                return damaged();
            if (!x.isStartElement())
                continue;
            // The date system applies to every date in the sheet: only "1" or "true" in any case
            // selects the 1904 system.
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

    bool parseRels(QXmlStreamReader &x, const QString &id, QString *target)
    {
        while (!x.atEnd()) {
            x.readNext();
            if (xmlBroken(x))
                return damaged();
            // Every matching Relationship is taken, so the last one wins.
            if (x.isStartElement() && x.name() == QLatin1String("Relationship")
                && attr(x, QLatin1String("Id")) == id) {
                *target = attr(x, QLatin1String("Target"));
                // A target containing ".." is cleared, and run then keeps the default sheet path.
                if (target->contains(QLatin1String("..")))
                    target->clear();
            }
        }
        return true;
    }

    // Text of an <si> or <is> element: its <t> parts, without phonetic runs.
    bool readRichText(QXmlStreamReader &x, QString *text)
    {
        // Must be called on the start tag of the element. It returns at the matching end tag
        // outside phonetic runs, and reaching the end of the document without that tag counts as
        // damage.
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
                    // IncludeChildElements joins the text of nested elements inside <t>.
                    const QString t = x.readElementText(QXmlStreamReader::IncludeChildElements);
                    if (xmlBroken(x))
                        return damaged();
                    if (phonetic == 0) {
                        // Once the collected text would pass twice maxTextChars, that <t> part is
                        // skipped. Shorter parts after it may still be added. limitText makes the
                        // final cut.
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
        // Escapes are decoded before cutting, so each _xHHHH_ counts as one character: _x000D_
        // uses 7 characters of input but 1 of the limit.
        s = decodeEscapes(s);
        if (s.size() > m_limits.maxTextChars)
            s.truncate(m_limits.maxTextChars);
        return s;
    }

    bool parseSharedStrings(QXmlStreamReader &x)
    {
        while (!x.atEnd()) {
            x.readNext();
            if (xmlBroken(x))
                return damaged();
            // Each <si> is appended in document order, because shared cell values refer to strings
            // by this position.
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

    // A numFmt is known only once it has been read, so an xf counts only the codes that appeared
    // before it. Each xf inside cellXfs becomes the style whose index is the cell's s attribute.
    // xf elements outside cellXfs are ignored.
    bool parseStyles(QXmlStreamReader &x)
    {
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
                    // Built-in ids 1 and 2 have no custom code, so their padding codes are
                    // supplied here. Other built-in ids keep an empty code and show in the general
                    // display.
                    if (s.code.isEmpty()) {
                        if (id == 1)
                            s.code = QStringLiteral("0");
                        else if (id == 2)
                            s.code = QStringLiteral("0.00");
                    }
                    // The date test takes the custom code only, so a built-in id such as 14
                    // without a custom code is decided by the id list.
                    s.date = Xlsx::isDateFormat(id, codes.value(id));
                    s.format = NumberFormat::of(s.code);
                    m_styles.append(s);
                }
            } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            }
        }
        return true;
    }

    // "B12" → column 2, row 12; false when malformed or beyond the sheet.
    static bool parseRef(const char *ref, int *row, int *col)
    {
        // Letters form a base-26 column with no zero digit: B is 2, AB is 1*26+2=28. &~0x20 makes
        // a lower-case letter upper case. The text must be letters then digits only. "12", "B" and
        // "B0" are rejected.
        const char *p = ref;
        qint64 c = 0;
        for (; (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'); ++p) {
            c = c * 26 + ((*p & ~0x20) - 'A' + 1);
            if (c > kMaxCol)
                return false;
        }
        if (p == ref || !*p)
            return false;
        qint64 r = 0;
        for (; *p; ++p) {
            if (*p < '0' || *p > '9')
                return false;
            r = r * 10 + (*p - '0');
            if (r > kMaxRow)
                return false;
        }
        if (r < 1)
            return false;
        *row = int(r);
        *col = int(c);
        return true;
    }

    // A whole number of at most 18 digits, surrounding blanks allowed.
    static bool parseIndex(std::string_view s, qint64 *out)
    {
        // 18 digits always fit in qint64, so the loop cannot overflow. " 42 " gives 42, and signs
        // or inner blanks give false.
        while (!s.empty() && std::isspace(uchar(s.front())))
            s.remove_prefix(1);
        while (!s.empty() && std::isspace(uchar(s.back())))
            s.remove_suffix(1);
        if (s.empty() || s.size() > 18)
            return false;
        qint64 v = 0;
        for (const char ch : s) {
            if (ch < '0' || ch > '9')
                return false;
            v = v * 10 + (ch - '0');
        }
        *out = v;
        return true;
    }

    // Where the sheet's reader stands.
    enum class At { Outside, Data, Row, Cell, Value, Inline };
    enum class Type { Number, Shared, Inline, Str, Bool, Date };
    // Reset for each sheet. row and col remember the last numbers, so rows and cells without an r
    // attribute continue from them.
    struct SheetState {
        XML_Parser parser = nullptr;
        At at = At::Outside;
        int skip = 0;         // depth inside an element whose content is ignored
        int nested = 0;       // elements inside <v>
        int phonetic = 0;     // inside <rPh>
        int inText = 0;       // inside <t> of inline text
        int row = 0;
        int col = 0;
        int cellRow = 0;
        int cellCol = 0;
        Type type = Type::Number;
        int style = 0;
        bool haveInline = false;
        std::string raw;      // the <v> text, UTF-8
        std::string inlined;  // the inline text, UTF-8
        bool failed = false;
    };
    SheetState m_sheet;

    // The name without its prefix ("x:c" → "c"); prefixes are not resolved.
    static std::string_view localName(const char *name)
    {
        // Works on expat's raw names, which keep their prefixes because the parser is created
        // without namespace processing.
        const char *local = name;
        for (const char *p = name; *p; ++p)
            if (*p == ':')
                local = p + 1;
        return std::string_view(local);
    }
    // An attribute's name without its prefix; empty for a namespace declaration.
    static std::string_view attrName(const char *name)
    {
        // xmlns and xmlns:x give an empty name, so a declaration never matches r, t or s.
        if (std::strncmp(name, "xmlns", 5) == 0 && (name[5] == 0 || name[5] == ':'))
            return {};
        return localName(name);
    }
    void stopSheet(bool ok)
    {
        // Only the first failure stops expat. The stop is not resumable, so XML_ParseBuffer
        // returns an error, and the failed flag makes any callbacks still in flight do nothing.
        if (!ok && !m_sheet.failed) {
            m_sheet.failed = true;
            XML_StopParser(m_sheet.parser, XML_FALSE);
        }
    }

    void sheetStart(const char *qname, const char **atts)
    {
        SheetState &s = m_sheet;
        if (s.failed)
            return;
        // Inside a skipped element only the depth is tracked, so its whole subtree is ignored.
        if (s.skip > 0) {
            ++s.skip;
            return;
        }
        const std::string_view name = localName(qname);
        switch (s.at) {
        case At::Outside:
            if (name == "sheetData")
                s.at = At::Data;
            break;
        case At::Data:
            if (name == "row") {
                const char *r = nullptr;
                for (const char **a = atts; *a; a += 2)
                    if (attrName(a[0]) == "r")
                        r = a[1];
                // A row without r follows the previous one: r="5" followed by a row without r
                // gives 6.
                if (!r) {
                    ++s.row;
                } else {
                    qint64 n = 0;
                    if (!parseIndex(r, &n) || n < 1 || n > kMaxRow)
                        return stopSheet(damaged());
                    s.row = int(n);
                }
                if (s.row > kMaxRow)
                    return stopSheet(damaged());
                // The column counter starts again for each row, so a first cell without r is
                // column 1.
                s.col = 0;
                s.at = At::Row;
            }
            break;
        case At::Row:
            // Anything in a row other than <c> is skipped with its contents.
            if (name != "c") {
                s.skip = 1;
                break;
            }
            s.cellRow = s.row;
            // A cell without r follows the previous cell in the row: after C3, a plain <c> is
            // column 4.
            s.cellCol = s.col + 1;
            s.type = Type::Number;
            s.style = 0;
            s.haveInline = false;
            s.raw.clear();
            s.inlined.clear();
            for (const char **a = atts; *a; a += 2) {
                const std::string_view an = attrName(a[0]);
                const std::string_view v = a[1];
                if (an == "r") {
                    int r = 0;
                    // The row part of the reference is parsed only to check it. The cell keeps the
                    // enclosing row's number.
                    if (!v.empty() && !parseRef(a[1], &r, &s.cellCol))
                        return stopSheet(damaged());
                } else if (an == "t") {
                    if (v == "s")
                        s.type = Type::Shared;
                    else if (v == "inlineStr")
                        s.type = Type::Inline;
                    else if (v == "str" || v == "e")
                        s.type = Type::Str;
                    else if (v == "b")
                        s.type = Type::Bool;
                    else if (v == "d")
                        s.type = Type::Date;
                } else if (an == "s") {
                    // A value that is not a number gives 0, the first style. A negative value
                    // matches no style in finishCell.
                    s.style = QByteArrayView(v).trimmed().toInt();
                }
            }
            // parseRef already bounds columns, but counting on from a reference can go past the
            // limit: an unreferenced cell after XFD would be 16385.
            if (s.cellCol > kMaxCol)
                return stopSheet(damaged());
            s.col = s.cellCol;
            s.at = At::Cell;
            break;
        case At::Cell:
            if (name == "v") {
                s.raw.clear();
                s.nested = 0;
                s.at = At::Value;
            } else if (name == "is") {
                s.haveInline = true;
                s.phonetic = 0;
                s.inText = 0;
                s.at = At::Inline;
            } else {
                s.skip = 1;
            }
            break;
        case At::Value:
            // Counts elements nested in <v>. Their text is not collected.
            ++s.nested;
            break;
        case At::Inline:
            // Depth inside <t> is counted, so the text of elements nested in <t> is still kept.
            // Text in rPh is dropped.
            if (s.inText > 0)
                ++s.inText;
            else if (name == "rPh")
                ++s.phonetic;
            else if (name == "t")
                s.inText = 1;
            break;
        }
    }

    void sheetEnd(const char *qname)
    {
        SheetState &s = m_sheet;
        if (s.failed)
            return;
        // Every end tag inside a skipped element, including its own, lowers the depth.
        if (s.skip > 0) {
            --s.skip;
            return;
        }
        switch (s.at) {
        case At::Outside:
            break;
        case At::Data:
            if (localName(qname) == "sheetData")
                s.at = At::Outside;
            break;
        case At::Row:
            // In a row, every child that is not skipped is a cell, so the next end tag seen here
            // is the row's own.
            s.at = At::Data;
            break;
        case At::Cell:
            s.at = At::Row;
            // The cell is stored when </c> arrives, after its value or inline text is complete.
            if (!finishCell())
                stopSheet(false);
            break;
        case At::Value:
            // nested is 0 only at the </v> itself, and the post-decrement then leaves the Value
            // state.
            if (s.nested-- == 0)
                s.at = At::Cell;
            break;
        case At::Inline:
            if (s.inText > 0)
                --s.inText;
            else if (localName(qname) == "rPh")
                --s.phonetic;
            else if (s.phonetic == 0 && localName(qname) == "is")
                s.at = At::Cell;
            break;
        }
    }

    void sheetText(const char *text, int len)
    {
        SheetState &s = m_sheet;
        if (s.failed || s.skip > 0)
            return;
        // 4 bytes at most per character: the limit cuts no text that would be kept
        const size_t cap = size_t(m_limits.maxTextChars) * 8;
        if (s.at == At::Value && s.nested == 0 && s.raw.size() < cap)
            s.raw.append(text, size_t(len));
        else if (s.at == At::Inline && s.inText > 0 && s.phonetic == 0 && s.inlined.size() < cap)
            s.inlined.append(text, size_t(len));
    }

    // The displayed text of the cell just read.
    bool finishCell()
    {
        SheetState &s = m_sheet;
        const int r = s.cellRow, c = s.cellCol;
        // A blank shared value stores nothing. An index that is not a number or is past the table
        // is damage.
        if (s.type == Type::Shared) {
            if (QByteArrayView(s.raw.data(), qsizetype(s.raw.size())).trimmed().isEmpty())
                return true;
            qint64 i = 0;
            if (!parseIndex(s.raw, &i) || i >= m_shared.size())
                return damaged();
            return keep(r, c, m_shared.at(i));
        }
        if (s.type == Type::Number) {
            const QByteArrayView bytes = QByteArrayView(s.raw.data(), qsizetype(s.raw.size())).trimmed();
            if (bytes.isEmpty())
                return true;
            const Style *st = s.style >= 0 && s.style < m_styles.size() ? &m_styles.at(s.style) : nullptr;
            // Fast path for cells with no date style and no padding: up to 16 bytes are widened to
            // UTF-16. If they form a plain integer, such as "42", they are stored as written
            // without a QString or a double. "42.0" falls through.
            if ((!st || (!st->date && !st->format.zeros)) && bytes.size() <= 16) {
                char16_t buf[16];
                for (qsizetype i = 0; i < bytes.size(); ++i)
                    buf[i] = char16_t(uchar(bytes[i]));
                const QStringView v(buf, bytes.size());
                if (plainInteger(v))
                    return keep(r, c, v);  // shown as written
            }
            double d = 0;
            char16_t date[10];
            // A date style with a plain number and a serial in range gives yyyy-mm-dd without
            // allocation. Otherwise the general path below decides.
            if (st && st->date && plainNumber(bytes, &d) && serialDate(d, m_date1904, date))
                return keep(r, c, QStringView(date, 10));
        }
        // Inline text from <is> is decoded straight into the sheet.
        if (s.type == Type::Inline && s.haveInline)
            return keepUtf8(r, c, s.inlined);
        // m_raw is reused for each cell, and v is a trimmed view into it.
        m_raw = QString::fromUtf8(s.raw.data(), qsizetype(s.raw.size()));
        const QStringView v = QStringView(m_raw).trimmed();
        QString text;
        switch (s.type) {
        case Type::Shared:
            break;
        case Type::Inline:
            text = s.haveInline ? QString::fromUtf8(s.inlined.data(), qsizetype(s.inlined.size())) : m_raw;
            break;
        case Type::Str:
            text = m_raw;
            break;
        case Type::Bool:
            // "1" or "true" in any case gives TRUE, any other nonblank value gives FALSE, and a
            // blank value stores nothing.
            text = v.isEmpty() ? QString()
                               : (v == u"1" || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                                      ? QStringLiteral("TRUE")
                                      : QStringLiteral("FALSE"));
            break;
        case Type::Date: {
            // Only the first 10 characters are parsed, so a time after the day is dropped. Text
            // that is not a date is kept trimmed as it stands.
            const QDate d = QDate::fromString(v.left(10).toString(), QStringLiteral("yyyy-MM-dd"));
            text = d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : v.toString();
            break;
        }
        case Type::Number:
            if (!v.isEmpty()) {
                const Style *st = s.style >= 0 && s.style < m_styles.size() ? &m_styles.at(s.style) : nullptr;
                bool ok = false;
                const double d = v.toDouble(&ok);
                // Text that is not a number is shown as written.
                if (!ok || !std::isfinite(d)) {
                    text = v.toString();
                } else if (st && st->date) {
                    text = Xlsx::serialToDateText(d, m_date1904);
                    // A serial outside the date range falls back to the general number display.
                    if (text.isEmpty())
                        text = NumberFormat().text(d);
                } else {
                    text = st ? st->format.text(d) : NumberFormat().text(d);
                }
            }
            break;
        }
        return keep(r, c, text);
    }

    // keep() for a UTF-8 text, decoded once straight into the sheet.
    bool keepUtf8(int r, int c, const std::string &text)
    {
        // Text containing _x goes through keep so its escapes are decoded. Otherwise it is decoded
        // once into the sheet and capped at maxTextChars.
        if (text.empty())
            return true;
        if (text.find("_x") != std::string::npos)
            return keep(r, c, QString::fromUtf8(text.data(), qsizetype(text.size())));
        // Counted like keep: every stored cell counts toward maxCells, including a cell that
        // repeats a position.
        if (++m_cellCount > m_limits.maxCells)
            return tooBig();
        m_out->setUtf8(r, c, QByteArrayView(text.data(), qsizetype(text.size())), m_limits.maxTextChars);
        return true;
    }

    // Keeps a cell's text (escapes decoded, cut to the limit).
    bool keep(int r, int c, QStringView text)
    {
        // Empty texts store nothing and do not count toward maxCells.
        if (text.isEmpty())
            return true;
        if (++m_cellCount > m_limits.maxCells)
            return tooBig();
        // Text with escapes is decoded and then cut. Other text is cut to maxTextChars directly
        // from the view.
        if (text.contains(QLatin1String("_x"))) {
            const QString decoded = limitText(text.toString());
            m_out->set(r, c, QStringView(decoded));
        } else {
            m_out->set(r, c, text.first(std::min<qsizetype>(text.size(), m_limits.maxTextChars)));
        }
        return true;
    }

    // The worksheet, by far the largest part, goes through expat: cells are
    // taken from its callbacks as they stream past, without a token object
    // per node. Document type declarations are refused.
    bool readSheet(const QString &name, bool *found)
    {
        // The parser is freed by unique_ptr on every return. m_sheet is reset and given the parser
        // so that stopSheet can halt it from inside the callbacks.
        return streamPart(name, found, [this](ZipPart &part) {
            std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(
                XML_ParserCreate(nullptr), &XML_ParserFree);
            if (!parser)
                return damaged();
            m_sheet = SheetState();
            m_sheet.parser = parser.get();
            XML_Parser p = parser.get();
            XML_SetUserData(p, this);
            XML_SetElementHandler(
                p, [](void *self, const char *n, const char **a) { static_cast<Reader *>(self)->sheetStart(n, a); },
                [](void *self, const char *n) { static_cast<Reader *>(self)->sheetEnd(n); });
            XML_SetCharacterDataHandler(
                p, [](void *self, const char *t, int len) { static_cast<Reader *>(self)->sheetText(t, len); });
            // A doctype start stops the parse, so no DTD of the sheet is processed.
            XML_SetStartDoctypeDeclHandler(p, [](void *self, const char *, const char *, const char *, int) {
                static_cast<Reader *>(self)->stopSheet(false);
            });
            constexpr int chunk = 256 * 1024;
            bool parsed = true;
            for (;;) {
                // expat provides the buffer, and ZipPart unpacks straight into it, up to 256 KiB
                // per round.
                void *buf = XML_GetBuffer(p, chunk);
                if (!buf) {
                    parsed = false;
                    break;
                }
                const qint64 n = part.read(static_cast<char *>(buf), chunk);
                // A read of 0 or -1, meaning end or a ZipPart fault, ends the parse as the final
                // chunk. A fault is then reported by streamPart instead of the parse error.
                const bool last = n <= 0;
                if (XML_ParseBuffer(p, last ? 0 : int(n), last) != XML_STATUS_OK) {
                    parsed = false;
                    break;
                }
                if (last)
                    break;
            }
            if (m_sheet.failed || !parsed)
                return error.isEmpty() ? damaged() : false;
            return true;
        });
    }

    // The index in m_styles is the cell's s attribute. date comes from isDateFormat, and format
    // from the code after built-in ids 1 and 2 are filled in.
    struct Style {
        QString code;
        bool date = false;
        NumberFormat format;
    };

    // Neither the limits nor the output sheet are owned. Both must outlive the Reader.
    const WorkbookLimits &m_limits;
    WorkSheet *m_out;
    QDeadlineTimer m_deadline;
    std::unique_ptr<zip_t, ZipCloser> m_zip;
    QString m_raw;  // the value of the cell being read
    QStringList m_shared;
    QList<Style> m_styles;
    bool m_date1904 = false;
    // Counts cells stored by keep and keepUtf8 in this run, checked against maxCells.
    qint64 m_cellCount = 0;
};

}  // namespace

bool Xlsx::read(const QByteArray &zipBytes, WorkSheet *out, QString *error, const WorkbookLimits &limits)
{
    // Reads into a local sheet, so *out is changed only on success, and a failed read leaves it as
    // it was. error may be null, while out must not be.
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
