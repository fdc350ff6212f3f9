#pragma once
// The export workbook: one sheet, a bold caption row, one row per list row,
// typed cells, thin borders around and between all cells, widths in pixels.
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class DBGridEh;
class QWidget;

struct ExportColumn {
    QString field;   // the value's field (for the caller; the writer only uses the values)
    QString title;   // the caption in row 1
    int widthPx = 80;
};

// One member of the list-export family: its texts.
struct ListExport {
    QString noDataText;    // when the list is empty
    QString confirmText;   // question before exporting; empty: none is asked
    QString proposedName;  // file name proposed in the save dialog, without extension
};

// Members of the list-export family, by screen class name ("Tfrmldht", …).
namespace ExportMembers {
ListExport list(const QString &screenClass);
// Empty-list message of a dictionary screen ("TfrmGZSet", …).
QString dictionaryNoData(const QString &screenClass);
}

namespace ExportService {
// Gives the value of column col of row row.
using ValueFn = std::function<QVariant(int row, int col)>;

// Writes the workbook; false with the reason in *error (nothing usable is left at path).
bool writeRows(const QList<ExportColumn> &columns, int rowCount, const ValueFn &value,
               const QString &path, QString *error);
// The shown columns of the grid in shown order (width on screen + 30), all rows in the grid's order.
bool writeGrid(const DBGridEh *grid, const QString &path, QString *error);
// Columns of the grid to export: shown, in shown order, without byte columns, width + extra.
QList<ExportColumn> gridColumns(const DBGridEh *grid, int extraWidth);

// The folder "Excel" beside the program (created when missing).
QString exportFolder();
// Save dialog "导出Excel文件" in the export folder; empty when cancelled. Adds .xlsx when missing.
QString askSavePath(QWidget *parent, const QString &proposedName);
// "数据导出成功！现在要打开查看吗？" and opening the file on Yes.
void offerToOpen(QWidget *parent, const QString &path);

// The whole list-export flow of a list screen: checks, question, save dialog, writing, offer to open.
// True when a workbook was written.
bool exportList(QWidget *parent, const DBGridEh *grid, const ListExport &member);
// A single column of values under a title (dictionary lists): save dialog named after the title,
// writing, offer to open. True when a workbook was written.
bool exportValues(QWidget *parent, const QString &title, const QStringList &values, int widthPx);
// The dictionary-export flow: no question, the first column only, named after its title.
bool exportDictionary(QWidget *parent, const DBGridEh *grid, const QString &noDataText);
}
