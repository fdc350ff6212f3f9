#pragma once
// The templates delivered with the program, built in code so their layout is
// kept in one place; the files in the program's "report" folder come from here.
#include "output/reportrender.h"
#include "output/reporttemplate.h"
#include <QStringList>

namespace ReportStock {
// "baseinfo.rmf", "ldht.rmf", ... (fifteen names).
QStringList names();
// The template of that name; an empty template for an unknown name.
Report::ReportTemplate build(const QString &name);
// Writes every template into the folder; false with the first error.
bool writeAll(const QString &folder, QString *error);

// One column of a table printout.
struct TableColumn {
    QString field;
    QString caption;
    int align = 0;  // 0 left, 1 centre, 2 right
};
// A table of the given columns over the data, built for it: the company
// (object Meo_Company), the title and the date atop every page, the
// captions below them, page numbers at the foot. Column widths follow the
// captions and values; a long text takes the room left and wraps within its
// cell, and a row moves whole to the next page unless it is taller than a page.
Report::ReportTemplate table(const QString &title, const QList<TableColumn> &cols, const ReportData &data);
}
