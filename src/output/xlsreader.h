#pragma once
// Reading the first worksheet of an .xls (BIFF) file, and of any workbook by its content.
#include "output/xlsxreader.h"

namespace Xls {
// Reads the first worksheet of an .xls file. False with a message in *error.
bool read(const QString &path, WorkSheet *out, QString *error,
          const WorkbookLimits &limits = WorkbookLimits());
// The workbook stream ("Workbook", else "Book") of an .xls compound file;
// false when the file holds none.
bool workbookStream(const QByteArray &file, QByteArray *stream);
// The cells the reading library keeps room for, over all sheets of a
// workbook stream; -1 when the stream is no BIFF5/BIFF8 workbook.
qint64 declaredCells(const QByteArray &stream);
}

namespace Workbook {
// Reads the first worksheet of an .xlsx or .xls file, told apart by content.
bool read(const QString &path, WorkSheet *out, QString *error,
          const WorkbookLimits &limits = WorkbookLimits());
}
