#pragma once
// Reading the first worksheet of a workbook as displayed texts.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <vector>

// The cells of a worksheet, held compactly: one text buffer for all cells
// and a small entry per cell, kept in row and column order.
class SheetCells {
public:
    // The cells of one row by column.
    QMap<int, QString> value(int row) const;
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    bool operator==(const SheetCells &other) const;
    bool operator!=(const SheetCells &other) const { return !(*this == other); }

private:
    friend struct WorkSheet;
    struct Cell {
        qint64 at;     // start in m_text
        int row;
        quint16 col;   // 1..16384
        quint16 len;
    };
    struct RowStart {
        int row;
        qsizetype first;  // index of its first cell
    };
    void append(int row, int col, QStringView text);
    // Appends a cell whose text write puts at out (room for maxUnits UTF-16
    // units), returning its end; nothing when it wrote nothing.
    template <typename Write>
    void appendWritten(int row, int col, qsizetype maxUnits, Write write)
    {
        const qsizetype at = m_text.size();
        m_text.resize(at + maxUnits);
        QChar *begin = m_text.data() + at;
        const qsizetype len = std::min<qsizetype>(write(begin) - begin, 65535);
        m_text.resize(at + len);
        if (len > 0)
            appendAt(row, col, at, len);
    }
    void appendAt(int row, int col, qsizetype at, qsizetype len);
    void order() const;
    // The cells of a row as [begin, end) indices; empty when none.
    std::pair<qsizetype, qsizetype> rowRange(int row) const;
    QStringView textOf(const Cell &c) const { return QStringView(m_text).mid(c.at, c.len); }

    mutable std::vector<Cell> m_cells;
    mutable std::vector<RowStart> m_rows;
    mutable bool m_ordered = true;
    mutable bool m_indexed = false;
    QString m_text;
};

// The cells of one worksheet: row and column count from 1; every cell holds
// the text a spreadsheet program would display (dates as yyyy-mm-dd).
struct WorkSheet {
    SheetCells cells;

    QString text(int row, int col) const { return view(row, col).toString(); }
    // The text without a copy; valid until the sheet changes.
    QStringView view(int row, int col) const;
    // The last row holding a non-blank text; 0 for an empty sheet.
    int lastRow() const;
    // The last column of row 1 or any later row holding a cell.
    int lastColumn() const;
    // Texts longer than 65,535 characters are cut; an empty text sets nothing.
    void set(int row, int col, const QString &text);
    void set(int row, int col, QStringView text);
    // Sets a cell from UTF-8 text decoded straight into the sheet, cut to maxChars.
    void setUtf8(int row, int col, QByteArrayView text, qsizetype maxChars);
    // Calls f(row, text) for the rows from..to of column col in order (an
    // empty text where a row has no such cell), without a search per row;
    // stops at the first false.
    template <typename F>
    bool forColumn(int col, int from, int to, F f) const
    {
        cells.order();
        const auto &rows = cells.m_rows;
        auto r = std::lower_bound(rows.begin(), rows.end(), from,
                                  [](const SheetCells::RowStart &x, int v) { return x.row < v; });
        for (int row = from; row <= to; ++row) {
            while (r != rows.end() && r->row < row)
                ++r;
            QStringView text;
            if (r != rows.end() && r->row == row) {
                const qsizetype end = r + 1 == rows.end() ? qsizetype(cells.m_cells.size()) : (r + 1)->first;
                const auto first = cells.m_cells.begin() + r->first, last = cells.m_cells.begin() + end;
                const auto it = std::lower_bound(first, last, col, [](const SheetCells::Cell &c, int v) { return c.col < v; });
                if (it != last && it->col == col)
                    text = cells.textOf(*it);
            }
            if (!f(row, text))
                return false;
        }
        return true;
    }
};

// Limits that keep a damaged or hostile file from using up the machine.
// A part of an .xlsx may unpack to maxPartBytes whatever its compression;
// beyond that only while it stays within maxRatio of its packed size (real
// sheets pack 5-30 times; a zip bomb thousands of times). Reading gives up
// after maxSeconds. Parts are read as streams, so their size costs no memory.
struct WorkbookLimits {
    qint64 maxFileBytes = 100ll * 1024 * 1024;   // the file as read from disk
    qint64 maxPartBytes = 32ll * 1024 * 1024;    // unpacked bytes any part may have
    int maxRatio = 100;                          // unpacked / packed beyond that
    int maxSeconds = 300;                        // reading the whole workbook
    qint64 maxCells = 20'000'000;                // non-empty cells kept
    // Cells the sheets of an .xls declare, all sheets together: the .xls
    // reader keeps 16 bytes for each, filled or not (65,536 rows of 128
    // columns at most).
    qint64 maxDeclaredCells = 65536ll * 128;
    int maxTextChars = 32767;                    // longer cell texts are cut
};

namespace Xlsx {
// Reads the first worksheet of an .xlsx held in memory. False with a message
// in *error when the bytes are no readable workbook.
bool read(const QByteArray &zipBytes, WorkSheet *out, QString *error,
          const WorkbookLimits &limits = WorkbookLimits());

// Excel serial day number to a date (1900 or 1904 system); invalid when out of range.
QString serialToDateText(double serial, bool date1904);
// Whether a number format code shows a date.
bool isDateFormat(int numFmtId, const QString &code);
// Displayed text of a number under a format code (general, zero padding, fixed decimals).
QString numberText(double v, const QString &code);
}
