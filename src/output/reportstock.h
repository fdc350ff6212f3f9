#pragma once
// The templates delivered with the program, built in code so their layout is
// kept in one place; the files in the program's "report" folder come from here.
#include "output/reporttemplate.h"
#include <QStringList>

namespace ReportStock {
// "baseinfo.rmf", "ldht.rmf", ... (fifteen names).
QStringList names();
// The template of that name; an empty template for an unknown name.
Report::ReportTemplate build(const QString &name);
// Writes every template into the folder; false with the first error.
bool writeAll(const QString &folder, QString *error);
}
