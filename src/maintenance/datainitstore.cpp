/*
 * Defines the personnel tables that the initialisation empties, each with the message shown when
 * its deletion fails, and the loop that empties them. steps() builds the list once. run() walks
 * the list in that order and writes an audit entry with the table count before the first deletion.
 */
#include "maintenance/datainitstore.h"
#include "data/auditlog.h"
#include "data/hcdata.h"

const QList<DataInit::Step> &DataInit::steps()
{
    // Built on the first call and shared afterwards; the caller looks up the index that run
    // returns in this same list, so each table and its message stay paired.
    static const QList<Step> s{
        {QStringLiteral("address"), QStringLiteral("通讯录数据表初始化失败！")},
        {QStringLiteral("baseinfo"), QStringLiteral("人员基础数据表初始化失败！")},
        {QStringLiteral("daily"), QStringLiteral("日常记事数据表初始化失败！")},
        {QStringLiteral("dfgl"), QStringLiteral("党费数据表初始化失败！")},
        {QStringLiteral("fzda"), QStringLiteral("人员复职档案数据初始化失败！")},
        {QStringLiteral("gangwei"), QStringLiteral("人员岗位情况数据初始化失败！")},
        {QStringLiteral("gongshang"), QStringLiteral("人员工伤情况数据初始化失败！")},
        {QStringLiteral("gongzi"), QStringLiteral("人员工资情况数据初始化失败！")},
        {QStringLiteral("ldht"), QStringLiteral("人员劳动合同数据初始化失败！")},
        {QStringLiteral("lzda"), QStringLiteral("人员离职档案数据初始化失败！")},
        {QStringLiteral("peixun"), QStringLiteral("人员培训记录数据初始化失败！")},
        {QStringLiteral("personchang"), QStringLiteral("人员调动数据初始化失败！")},
        {QStringLiteral("qingjia"), QStringLiteral("请销假数据初始化失败！")},
        {QStringLiteral("zhengjian"), QStringLiteral("证件数据初始化失败！")},
    };
    return s;
}

int DataInit::run()
{
    // One statement after the other without a transaction: the tables emptied
    // before a failure stay empty.
    const QList<Step> &s = steps();
    // The audit entry is written before any deletion, so it is there even when the first delete
    // fails.
    Audit::event(Audit::Kind::Init, {{QStringLiteral("tables"), int(s.size())}});
    for (int i = 0; i < s.size(); ++i) {
        try {
            // Only DbError stops the loop. If "gangwei" fails, for example, run returns 5, and the
            // five tables before it, address to fzda, are already empty.
            DM->exec(QStringLiteral("delete from ") + s[i].table);
        } catch (const DbError &) {
            return i;
        }
    }
    return -1;
}
