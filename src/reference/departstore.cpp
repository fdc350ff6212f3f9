#include "reference/departstore.h"
#include "data/hcdata.h"
#include "reference/settings.h"
#include <functional>

namespace {
DeptRow rowOf(const QSqlQuery &q)
{
    DeptRow r;
    r.id = q.value(QStringLiteral("id")).toInt();
    r.name = q.value(QStringLiteral("department")).toString();
    r.pid = q.value(QStringLiteral("pid")).toInt();
    r.bak = q.value(QStringLiteral("department_bak")).toString();
    r.hasChild = q.value(QStringLiteral("haschild")).toInt() != 0;
    return r;
}
}

QString DepartStore::rootText() { return QStringLiteral("部门列表"); }

int DepartStore::count() { return DM->scalar(QStringLiteral("select count(*) as bm_Sum from department_set")).toInt(); }

QList<DeptRow> DepartStore::children(int pid)
{
    QList<DeptRow> out;
    QSqlQuery q = DM->run(QStringLiteral("select * from department_set where pid=? order by id"), {pid});
    while (q.next())
        out << rowOf(q);
    return out;
}

int DepartStore::childCount(int id)
{
    return DM->scalar(QStringLiteral("select count(*) as id_count from department_set where pid=?"), {id}).toInt();
}

namespace {
// Raises the tree's high-water mark by one and returns it: the next unused id.
// The write holds the mark's row to the end of the transaction, so changes of
// the tree's shape on this server wait for each other, and two on different
// nodes of a cluster conflict (the later commit is refused and retried).
int bumpTree()
{
    const QVariant row = Settings::sharedRowId();
    const int seq = DM->scalar(QStringLiteral("select dept_seq from baseset where id=? for update"), {row}).toInt();
    const int largest = DM->scalar(QStringLiteral("select coalesce(max(id), 0) from department_set")).toInt();
    const int next = qMax(seq, largest) + 1;
    DM->exec(QStringLiteral("update baseset set dept_seq=? where id=?"), {next, row});
    return next;
}

DepartStore::Result addOnce(int parentId, const QString &name, int *newId)
{
    using DepartStore::Result;
    DbTransaction tx;
    const int id = bumpTree();
    QString parent = DepartStore::rootText();
    if (parentId != 0) {
        // The parent as stored now (deleted or renamed elsewhere meanwhile).
        QSqlQuery q = DM->run(QStringLiteral("select department from department_set where id=? for update"), {parentId});
        if (!q.next())
            return Result::Gone;
        parent = q.value(0).toString();
    }
    // A new top-level name must not occur anywhere in the tree; a new
    // sub-department's only not among its siblings.
    const int same = parentId == 0
        ? DM->scalar(QStringLiteral("select count(*) as mcCount from department_set where department=?"), {name})
              .toInt()
        : DM->scalar(QStringLiteral("select count(*) as mcCount from department_set where pid=? and department=?"),
                     {parentId, name})
              .toInt();
    if (same > 0)
        return Result::Duplicate;
    DM->exec(QStringLiteral("insert into department_set (id, department, pid, department_bak, haschild) "
                            "values (?, ?, ?, ?, 0)"),
             {id, name, parentId, parent + QLatin1Char('/') + name});
    if (parentId != 0)
        DM->exec(QStringLiteral("update department_set set haschild=1 where id=?"), {parentId});
    tx.commit();
    if (newId)
        *newId = id;
    return Result::Done;
}

// A conflicting commit (another node), or an id taken by a writer that does
// not keep the mark: the work runs once more, checking everything again.
DepartStore::Result onceMore(const std::function<DepartStore::Result()> &work)
{
    for (int attempt = 0;; ++attempt) {
        try {
            return work();
        } catch (const DbError &e) {
            const bool again = e.isConflict() || (e.isDuplicateKey() && e.key().compare(QLatin1String("PRIMARY"), Qt::CaseInsensitive) == 0);
            if (!again || attempt > 0 || DM->inTransaction())
                throw;
        }
    }
}
}

DepartStore::Result DepartStore::add(int parentId, const QString & /*parentName*/, const QString &name, int *newId)
{
    return onceMore([&] { return addOnce(parentId, name, newId); });
}

DepartStore::Result DepartStore::rename(int id, int level, int parentId, const QString & /*parentName*/,
                                        const QString &oldName, const QString &newName)
{
    RowEdit::Screen screen;
    screen.collect = [&] { return QVariantMap{{QStringLiteral("department"), newName}}; };
    return rename(id, level, parentId, oldName, screen);
}

DepartStore::Result DepartStore::rename(int id, int level, int parentId, const QString &oldName,
                                        const RowEdit::Screen &screen, QString *saved)
{
    const QString column = QStringLiteral("department");
    RowEdit row(QStringLiteral("department_set"));
    row.setOriginal(id, {{column, oldName}}, {{column, oldName}});
    bool duplicate = false;
    RowEdit::Work work;
    work.before = [&](RowEdit::Write &w) {
        if (!w.values.contains(column))
            return true;
        const QString newName = w.values.value(column).toString();
        // The department itself is no duplicate (a change of letter case only).
        const int same = level <= 1
            ? DM->scalar(QStringLiteral("select count(*) as bmCount from department_set "
                                        "where department=? and pid=0 and id<>?"),
                         {newName, id})
                  .toInt()
            : DM->scalar(QStringLiteral("select count(*) as bmCount from department_set "
                                        "where pid=? and department=? and id<>?"),
                         {parentId, newName, id})
                  .toInt();
        if (same > 0) {
            duplicate = true;
            return false;
        }
        DM->exec(QStringLiteral("update department_set set department_bak=concat(?, '/', department) where pid=?"),
                 {newName, id});
        // The parent's name as stored now (it may have been renamed meanwhile).
        const QString parent = level <= 1
            ? rootText()
            : DM->scalar(QStringLiteral("select department from department_set where id=?"), {parentId}).toString();
        w.values.insert(QStringLiteral("department_bak"), parent + QLatin1Char('/') + newName);
        return true;
    };
    const RowEdit::Outcome r = row.save(screen, work);
    if (r == RowEdit::Outcome::Refused && duplicate)
        return Result::Duplicate;
    if (r == RowEdit::Outcome::Cancelled)
        return Result::Cancelled;
    if (r == RowEdit::Outcome::Missing)
        return Result::Gone;
    if (saved)
        *saved = row.shown().value(column).toString();
    return Result::Done;
}

DepartStore::Result DepartStore::remove(int id)
{
    return onceMore([id] {
        DbTransaction tx;
        bumpTree();
        QSqlQuery q = DM->run(QStringLiteral("select pid from department_set where id=? for update"), {id});
        if (!q.next())
            return Result::Done;
        const int parentId = q.value(0).toInt();
        // Read with locks: the children as committed now, none added until the end.
        if (DM->scalar(QStringLiteral("select count(*) from department_set where pid=? for update"), {id}).toInt() > 0)
            return Result::HasChildren;
        DM->exec(QStringLiteral("delete from department_set where id=?"), {id});
        if (parentId != 0 && childCount(parentId) == 0)
            DM->exec(QStringLiteral("update department_set set haschild=0 where id=?"), {parentId});
        tx.commit();
        return Result::Done;
    });
}

QString DepartTexts::addDuplicateTop() { return QStringLiteral("所填写的部门名称已经存在！请检查。"); }
QString DepartTexts::addDuplicateLevel() { return QStringLiteral("所填写的部门名称已经在该级中存在！请检查。"); }
QString DepartTexts::renameDuplicateTop() { return QStringLiteral("修改填写的部门名称已经存在！请检查。"); }
QString DepartTexts::renameDuplicateLevel() { return QStringLiteral("所填写的部门名称已经该级中存在！请检查。"); }
QString DepartTexts::parentGone()
{
    return QStringLiteral("上级部门【%1】已在其它工作站被删除，不能在其下新增部门！\n部门列表将重新读取。");
}
QString DepartTexts::departmentGone()
{
    return QStringLiteral("部门【%1】已在其它工作站被删除，不能修改！\n部门列表将重新读取。");
}
