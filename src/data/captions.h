#pragma once
#include "data/gridcolumn.h"
#include <QList>
#include <QMap>
#include <QString>

// Captions of the baseinfo fields (table zdsz) and the main grid's columns
// (table fieldshow).

// The caption of a baseinfo column: old_name while sg is set, otherwise
// zd_name; empty when the column has no row. Throws DbError.
QString FieldCaption(const QString &column);
// Every caption, keyed by the column name as stored in zdsz.zd.
QMap<QString, QString> FieldCaptions();

namespace GridColumns {
// The grid's built-in 47 columns (field, title).
const QList<GridColumn> &builtIn();
// Long-text fields are left-aligned, all others centred.
Qt::Alignment alignmentOf(const QString &field);
// The built-in columns with the fieldshow rows applied in index_id order
// (position i takes the i-th row); positions without a row keep their
// built-in definition. Throws DbError.
QList<GridColumn> load();
// Stores width and position of the grid's visible columns
// (DBGridEh::placedColumns); hidden columns are not written.
// One transaction; throws DbError.
void save(const QList<ColumnPlace> &places);
// The captions that may never be hidden.
bool isMandatory(const QString &caption);
}
