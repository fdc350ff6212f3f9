#include "changes/changestore.h"
#include "data/hcdata.h"
#include <QSqlQuery>
#include <QSqlRecord>

const QStringList &Changes::jobColumns()
{
    static const QStringList c{QStringLiteral("Department"), QStringLiteral("WorkType"), QStringLiteral("Business"),
                               QStringLiteral("Technical")};
    return c;
}

QString Changes::jobCaption(const QString &column)
{
    static const QStringList captions{QStringLiteral("部门"), QStringLiteral("工种"), QStringLiteral("职务"),
                                      QStringLiteral("职称")};
    const qsizetype i = jobColumns().indexOf(column);
    return i < 0 ? column : captions.at(i);
}

namespace {
// Reads id, BID, Name and the four job columns of the first row of q.
bool readPerson(QSqlQuery &q, Changes::Person *out)
{
    if (!q.next())
        return false;
    out->id = q.value(0).toInt();
    out->bid = q.value(1).toString();
    out->name = q.value(2).toString();
    out->stored.clear();
    for (int i = 0; i < Changes::jobColumns().size(); ++i)
        out->stored.insert(Changes::jobColumns().at(i), q.value(3 + i));
    out->department = q.value(3).toString();
    out->workType = q.value(4).toString();
    out->business = q.value(5).toString();
    out->technical = q.value(6).toString();
    return true;
}
}

bool Changes::readActive(const QString &bid, Person *out)
{
    QSqlQuery q = DM->run(QStringLiteral("select id,BID,Name,Department,WorkType,Business,Technical from baseinfo "
                                         "where BID=? and sflz=0 order by id limit 1"),
                          {bid});
    return readPerson(q, out);
}

bool Changes::lockActive(const Person &p, Person *now)
{
    QSqlQuery q = DM->run(QStringLiteral("select id,BID,Name,Department,WorkType,Business,Technical from baseinfo "
                                         "where id=? and BID=? and Name=? and sflz=0 for update"),
                          {p.id, p.bid, p.name});
    Person read;
    const bool found = readPerson(q, &read);
    if (found && now)
        *now = read;
    return found;
}

QString Changes::changedElsewhere()
{
    return QStringLiteral("该员工的档案已在其它工作站被修改、离职或删除，本次操作没有保存任何数据。\n请关闭本窗口，刷新人员列表后再试。");
}
