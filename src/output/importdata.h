#pragma once
// Importing personnel records from the first worksheet of a workbook: the
// columns recognised by caption, the check pass and the import pass.
#include "output/xlsxreader.h"
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace ImportData {

enum class Kind { Text, Date, Whole };

struct Field {
    QString column;         // column of baseinfo
    QStringList captions;   // accepted captions; blanks in them do not count
    Kind kind = Kind::Text;
    QString label;          // name used in messages
};
const QList<Field> &fields();

// The recognised columns of a sheet, left to right: sheet column → index into fields().
struct Layout {
    QList<QPair<int, int>> columns;
    int columnOf(const QString &baseinfoColumn) const;  // 0 when missing
};
// custom: captions set for the record screens and the export (lower-case
// column -> caption), accepted after the fixed ones.
Layout recognise(const WorkSheet &sheet, const QHash<QString, QString> &custom = {});
// A caption as compared: without blanks (half- or full-width) anywhere.
QString captionKey(const QString &caption);

// Number of rows after the caption row (up to the last used row).
int dataRows(const WorkSheet &sheet);

// A cell's text trimmed, as dates and whole numbers are read (texts are stored as they stand).
QString value(const WorkSheet &sheet, int row, int col);
// yyyy-mm-dd (month and day may have one digit); invalid when not a date.
QDate parseDate(QStringView text);
bool isWhole(QStringView text, int *out = nullptr);

struct Issue {
    int row = 0;
    QString message;  // empty: all checks passed
    bool ok() const { return message.isEmpty(); }
};

using Progress = std::function<void(int done)>;

// The check pass; the first failure stops it. activeExists tells whether a
// personnel number belongs to an active record (the database look-up).
Issue check(const WorkSheet &sheet, const Layout &layout,
            const std::function<bool(const QString &)> &activeExists, const Progress &progress = {});
// Looks the number up among active records of the personnel database.
bool activeNumberExists(const QString &number);

// The import pass in one transaction; returns the number of rows stored, or
// -1 with *error set (nothing stored).
int store(const WorkSheet &sheet, const Layout &layout, QString *error, const Progress &progress = {});

}
