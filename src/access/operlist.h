#pragma once
#include "grid/dbgrid.h"

// The operator list of the two management screens: one column of names
// (field username); each row also keeps the operator's id.
class OperatorList : public DBGridEh {
    Q_OBJECT
public:
    OperatorList(const QString &title, QWidget *parent);
    // Fills the list "order by id"; keeps the current row by id when it is
    // still there, else the first row. Throws DbError.
    void reload();
    int rowCount() const { return gridModel()->rowCount(); }
    QString currentName() const;  // empty when no row is current
    int currentId() const;        // -1 when no row is current
    void selectRowIndex(int row);
};
