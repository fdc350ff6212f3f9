#pragma once
// Database work of the department tree (table department_set), apart from
// the screens. Departments are addressed by id; a top-level department has
// pid 0, and department_bak holds the parent's name "/" the own name.
#include "data/rowedit.h"
#include <QList>
#include <QString>

struct DeptRow {
    int id = 0;
    QString name;
    int pid = 0;
    QString bak;
    bool hasChild = false;
};

namespace DepartStore {
// The fixed top node of every department tree; not a row.
QString rootText();
// All rows of the table. Throws DbError (as every function below).
int count();
// The children of a department (pid 0: the top level) in id order.
QList<DeptRow> children(int pid);
int childCount(int id);

// Gone: the department itself (rename, delete) or the parent (add) was
// deleted elsewhere; nothing was written. HasChildren: a delete found
// sub-departments (perhaps added elsewhere meanwhile).
enum class Result { Done, Duplicate, Cancelled, Gone, HasChildren };
// Adds name under parentId (0: a top-level department; parentName is then the
// root text). The parent is checked inside the transaction; the bak text
// takes its name as stored. Ids are never handed out twice: the new id is one
// above the tree's high-water mark (the shared settings row's dept_seq) and
// above the largest id. Every change of the tree's shape writes that mark, so
// two of them run one after another (on a cluster: one is retried).
Result add(int parentId, const QString &parentName, const QString &name, int *newId = nullptr);
// Renames department id at level (1 = top level) under parentId/parentName;
// the direct children's department_bak follow the new name.
Result rename(int id, int level, int parentId, const QString &parentName, const QString &oldName,
              const QString &newName);
// The same with the new name from screen.collect() ({"department": name}); a
// name changed elsewhere since oldName was shown is asked about through screen
// (Cancelled: the clerk did not save). *saved: the name the row holds afterwards.
Result rename(int id, int level, int parentId, const QString &oldName, const RowEdit::Screen &screen,
              QString *saved = nullptr);
// Deletes department id when it has no children (checked inside the
// transaction); the parent's haschild is cleared when this was its last child.
// Done also when it was already gone.
Result remove(int id);
}

namespace DepartTexts {
QString addDuplicateTop();
QString addDuplicateLevel();
QString renameDuplicateTop();
QString renameDuplicateLevel();
// %1: the name shown on the screen.
QString parentGone();
QString departmentGone();
}
