/*
 * Shows operator names in a single-column grid filled from the operator table in id order. It can
 * read the current row's id and name and select a row by its index.
 */
#include "access/operlist.h"
#include "data/hcdata.h"

OperatorList::OperatorList(const QString &title, QWidget *parent) : DBGridEh(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setColumns({GridColumn{QStringLiteral("username"), title, 150}});
}

void OperatorList::reload()
{
    // The current id is kept across the reload. If no reloaded row has it, select stays 0 and the
    // first row is chosen.
    const int keep = currentId();
    QSqlQuery q = DM->run(QStringLiteral("select id, username from operator order by id"));
    loadQuery(q);
    int select = 0;
    for (int r = 0; r < rowCount(); ++r)
        if (gridModel()->value(r, QStringLiteral("id")).toInt() == keep)
            select = r;
    if (rowCount() > 0)
        selectRowIndex(select);
}

QString OperatorList::currentName() const
{
    const int r = currentRow();
    return r < 0 || r >= rowCount() ? QString() : gridModel()->value(r, QStringLiteral("username")).toString();
}

int OperatorList::currentId() const
{
    const int r = currentRow();
    return r < 0 || r >= rowCount() ? -1 : gridModel()->value(r, QStringLiteral("id")).toInt();
}

void OperatorList::selectRowIndex(int row)
{
    // Out-of-range rows are ignored, which makes an empty list harmless.
    if (row < 0 || row >= rowCount())
        return;
    setCurrentIndex(gridModel()->index(row, 0));
    selectRow(row);
}
