/*
 * Writes caption edits to zdsz and the matching grid titles in fieldshow. Each function runs in
 * one DbTransaction, so both tables change together or the commit is never reached.
 */
#include "data/captionstore.h"
#include "data/hcdata.h"
#include <QList>
#include <QPair>
#include <QSqlQuery>

void Captions::rename(const QString &zd, const QString &newName)
{
    DbTransaction tx;
    // sg keeps its value only when the new name equals old_name; any other name sets it to 0, and
    // FieldCaption then returns zd_name.
    DM->exec(QStringLiteral("update zdsz set zd_name=?, sg=case when old_name=? then sg else 0 end "
                            "where biao='baseinfo' and zd=?"),
             {newName, newName, zd});
    DM->exec(QStringLiteral("update fieldshow set f_name=? where field_name=? and table_name='baseinfo'"), {newName, zd});
    tx.commit();
}

void Captions::restoreDefaults()
{
    DbTransaction tx;
    // The defaults are read before zdsz is reset, so that each field's fieldshow title can then be
    // set to its old_name.
    QSqlQuery q = DM->run(QStringLiteral("select zd, old_name from zdsz where biao='baseinfo' order by id"));
    QList<QPair<QString, QString>> rows;
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString()});
    DM->exec(QStringLiteral("update zdsz set zd_name=old_name, sg=1 where biao='baseinfo'"));
    for (const auto &r : rows)
        DM->exec(QStringLiteral("update fieldshow set f_name=? where field_name=? and table_name='baseinfo'"),
                 {r.second, r.first});
    tx.commit();
}

void Captions::setShown(const QStringList &shown, const QStringList &hidden)
{
    DbTransaction tx;
    // Columns are matched by title, so a title shared by two columns changes both. A title in both
    // lists ends up hidden, because hidden is written last.
    for (const QString &title : shown)
        DM->exec(QStringLiteral("update fieldshow set is_show=1 where f_name=? and table_name='baseinfo'"), {title});
    for (const QString &title : hidden)
        DM->exec(QStringLiteral("update fieldshow set is_show=0 where f_name=? and table_name='baseinfo'"), {title});
    tx.commit();
}
