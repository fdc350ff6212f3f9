/*
 * Does the database work of the operator and rights screens through DM, using ? placeholders.
 * Rights flags are read with a select over the columns RightsList names and written through
 * hc_set_rights. Operators are added after a duplicate count, and are removed and checked for a
 * lock through server procedures.
 */
#include "access/operatorstore.h"
#include "access/password.h"
#include "access/rightslist.h"
#include "data/hcdata.h"
#include <QSqlQuery>

namespace {
// Backquotes each rights column and joins them with commas; columns a and b give "`a`, `b`".
QString columnList()
{
    QStringList cols;
    for (const QString &c : RightsList::columns())
        cols << QLatin1Char('`') + c + QLatin1Char('`');
    return cols.join(QStringLiteral(", "));
}
}

QList<bool> OperatorRights::read(int id)
{
    QSqlQuery q = DM->run(QStringLiteral("select %1 from operator where id=?").arg(columnList()), {id});
    QList<bool> out;
    if (!q.next())
        return out;
    // Reads one value per RightsList::all() entry, so value i belongs to rights column i.
    for (int i = 0; i < int(RightsList::all().size()); ++i)
        out << (q.value(i).toInt() != 0);
    return out;
}

bool OperatorRights::write(int id, const QList<bool> &flags)
{
    const QStringList cols = RightsList::columns();
    // A count mismatch is thrown before any query runs.
    if (flags.size() != cols.size())
        throw DbError(QStringLiteral("权限项目数目不符！"));
    QStringList on;
    for (int i = 0; i < cols.size(); ++i)
        if (flags[i])
            on << cols[i];
    QSqlQuery q = DM->run(QStringLiteral("select username from operator where id=?"), {id});
    if (!q.next())
        return false;
    // The server writes the flags and gives the account the roles of its rights.
    DM->exec(QStringLiteral("call hc_set_rights(?, ?)"), {q.value(0).toString(), on.join(QLatin1Char(','))});
    return true;
}

OperatorStore::AddResult OperatorStore::add(const QString &name, const QString &password)
{
    const int count =
        DM->scalar(QStringLiteral("select count(*) as mc_sum from operator where username=?"), {name}).toInt();
    if (count > 0)
        return AddResult::Duplicate;
    OperatorPasswords::add(name, password);
    return AddResult::Added;
}

void OperatorStore::remove(const QString &name) { DM->exec(QStringLiteral("call hc_delete_operator(?)"), {name}); }

bool OperatorStore::isLocked(const QString &name)
{
    bool locked = false;
    QSqlQuery q = DM->runAsText(QStringLiteral("call hc_operator_locks()"));
    // If the name matches several rows, the last one decides; with no match the result is false.
    while (q.next())
        if (q.value(0).toString() == name)
            locked = q.value(1).toInt() != 0;
    return locked;
}
