#pragma once
// Reading the first worksheet of a workbook as displayed texts.
#include <QByteArray>
#include <QMap>
#include <QString>

// The cells of one worksheet: row and column count from 1; every cell holds
// the text a spreadsheet program would display (dates as yyyy-mm-dd).
struct WorkSheet {
    QMap<int, QMap<int, QString>> cells;

    QString text(int row, int col) const;
    // The last row holding a non-blank text; 0 for an empty sheet.
    int lastRow() const;
    // The last column of row 1 or any later row holding a cell.
    int lastColumn() const;
    void set(int row, int col, const QString &text);
};

// Limits that keep a damaged or hostile file from using up the machine.
struct WorkbookLimits {
    qint64 maxFileBytes = 100ll * 1024 * 1024;   // the file as read from disk
    qint64 maxPartBytes = 200ll * 1024 * 1024;   // one uncompressed part of an .xlsx
    qint64 maxCells = 5'000'000;                 // non-empty cells kept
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
