/*
 * Reads and writes the ybqh table through DM with bound values and keeps one rule: no two rows
 * share a province and city pair. add and change count the pair with countPair before writing and
 * return Saved::Duplicate instead of writing.
 */
#include "tools/youbianstore.h"
#include "data/hcdata.h"
#include "data/likepattern.h"
#include <QSqlQuery>

namespace YouBian {
namespace {
const char *const kColumns[] = {"province", "city", "tel_id", "post_id"};
const QString kSelect = QStringLiteral("select id,province,city,tel_id,post_id from ybqh");
}

QStringList conditions()
{
    return {QStringLiteral("省份"), QStringLiteral("城市"), QStringLiteral("区号"), QStringLiteral("邮编")};
}

QSqlQuery all() { return DM->run(kSelect + QStringLiteral(" order by id")); }

QSqlQuery search(int condition, const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty() || condition < 0 || condition > 3)
        return all();
    // The column comes from the fixed list above; the text is bound.
    return DM->run(kSelect + QStringLiteral(" where %1 like ? order by id").arg(QLatin1String(kColumns[condition])),
                   {LikePattern::contains(t)});
}

// add leaves excludeId at -1; change passes the row's own id so the row does not count against
// itself.
int countPair(const QString &province, const QString &city, int excludeId)
{
    return DM->scalar(QStringLiteral("select count(province) as YB_Sum from ybqh where province=? and city=? and id<>?"),
                      {province, city, excludeId})
        .toInt();
}

int insert(const Entry &e)
{
    QSqlQuery q = DM->run(QStringLiteral("insert into ybqh (province,city,tel_id,post_id) values (?,?,?,?)"),
                          {e.province, e.city, e.tel_id, e.post_id});
    return q.lastInsertId().toInt();
}

void update(int id, const Entry &e)
{
    DM->exec(QStringLiteral("update ybqh set province=?,city=?,tel_id=?,post_id=? where id=?"),
             {e.province, e.city, e.tel_id, e.post_id, id});
}

void remove(int id) { DM->exec(QStringLiteral("delete from ybqh where id=?"), {id}); }

Entry read(int id)
{
    QSqlQuery q = DM->run(QStringLiteral("select province,city,tel_id,post_id from ybqh where id=?"), {id});
    Entry e;
    // With no row for the id the Entry stays default, four empty strings, and no error is raised.
    if (q.next())
        e = {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
    return e;
}

Saved add(const Entry &e, int *id)
{
    if (countPair(e.province, e.city) > 0)
        return Saved::Duplicate;
    *id = insert(e);
    return Saved::Done;
}

Saved change(int id, const QString &oldProvince, const QString &oldCity, const Entry &e)
{
    // An unchanged pair skips the count. Example: changing row 7 from 广东/广州 to 广东/深圳 while row 9
    // holds 广东/深圳 counts 1 and returns Duplicate; changing only row 7's codes writes directly.
    const bool samePair = e.province == oldProvince && e.city == oldCity;
    if (!samePair && countPair(e.province, e.city, id) > 0)
        return Saved::Duplicate;
    update(id, e);
    return Saved::Done;
}
}
