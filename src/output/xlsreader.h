#pragma once
// Reading the first worksheet of an .xls (BIFF) file, and of any workbook by its content.
#include "output/xlsxreader.h"

namespace Xls {
// Reads the first worksheet of an .xls file. False with a message in *error.
bool read(const QString &path, WorkSheet *out, QString *error,
          const WorkbookLimits &limits = WorkbookLimits());
}

namespace Workbook {
// Reads the first worksheet of an .xlsx or .xls file, told apart by content.
bool read(const QString &path, WorkSheet *out, QString *error,
          const WorkbookLimits &limits = WorkbookLimits());
}
