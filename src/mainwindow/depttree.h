#pragma once
#include "data/personquery.h"
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

// The navigation tree of the main window: the company, the departments and
// one group per classifying column of baseinfo.
namespace DeptTree {

enum NodeKind { Root = 0, Group = 1, Entry = 2, Department = 3 };
constexpr int KindRole = Qt::UserRole + 1;    // NodeKind
constexpr int ColumnRole = Qt::UserRole + 2;  // filter column of a group entry
constexpr int DeptIdRole = Qt::UserRole + 3;  // department_set.id of a department node

// The list a node selects: every active record for the company and the
// group headings.
PersonQuery selectionQuery(const QTreeWidgetItem *item);
// Path of a department node: the names from the top level down, joined by "/".
QString departmentPath(const QTreeWidgetItem *item);
// Level of a node: 0 for the root.
int level(const QTreeWidgetItem *item);

// Rebuilds the whole tree (throws DbError); the department group is
// returned so the caller can select it.
QTreeWidgetItem *build(QTreeWidget *tree);
// Reads the children of a department node anew; nothing for other nodes.
// Throws DbError.
void loadChildren(QTreeWidgetItem *item);
}
