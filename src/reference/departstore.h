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

enum class Result { Done, Duplicate, Cancelled };
// Adds name under parentId (0: a top-level department; parentName is then the
// root text). The new id is the largest id plus 1, read inside the save's
// transaction; when another workstation took that id meanwhile, the add runs
// once more with the next one.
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
// Deletes department id (the caller has checked it has no children); the
// parent's haschild is cleared when this was its last child.
void remove(int id, int parentId);
}

namespace DepartTexts {
QString addDuplicateTop();
QString addDuplicateLevel();
QString renameDuplicateTop();
QString renameDuplicateLevel();
}
