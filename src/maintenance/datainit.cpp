#include "maintenance/datainit.h"
#include "data/auditlog.h"
#include "ground/systemtext.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include <QFileInfo>

const QList<DataInit::Step> &DataInit::steps()
{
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
    Audit::event(Audit::Kind::Init, {{QStringLiteral("tables"), int(s.size())}});
    for (int i = 0; i < s.size(); ++i) {
        try {
            DM->exec(QStringLiteral("delete from ") + s[i].table);
        } catch (const DbError &) {
            return i;
        }
    }
    return -1;
}

void RunDataInitialisation(QWidget *parent, const std::function<void()> &refreshList)
{
    const QString tip = QStringLiteral("提示");
    if (!Msg::ask(parent, tip,
                  QStringLiteral("数据库初始化后，将删除所有人员相关资料信息！\n\n但保留基本设置信息！是否确认？")))
        return;
    int failed = -1;
    {
        WaitCursor wait;
        failed = DataInit::run();
    }
    if (failed >= 0) {
        Msg::error(parent, tip, DataInit::steps()[failed].message);
        return;
    }
    Msg::info(parent, tip, QStringLiteral("数据初始化成功！"));
    if (refreshList)
        refreshList();
}

bool RepairTempFile(QWidget *parent)
{
    if (!Msg::ask(parent, QStringLiteral("提示"), QStringLiteral("确实要修复软件的临时文件吗？")))
        return false;
    QString failure;
    {
        WaitCursor wait;
        // Opening a missing file would create an empty one in its place.
        if (!QFileInfo::exists(TDM::localFilePath())) {
            failure = QStringLiteral("没有找到临时数据库文件，请重新安装软件解决！");
        } else {
            try {
                TempDb t;
                {
                    QSqlQuery q = t.run(QStringLiteral("select * from baseset"));
                    q.finish();
                }
                t.run(QStringLiteral("VACUUM;"));
            } catch (const DbError &e) {
                failure = SystemText::explain(e.message(), TDM::localFilePath());
            }
        }
    }
    if (!failure.isEmpty()) {
        Msg::failure(parent, failure);
        return false;
    }
    Msg::info(parent, QStringLiteral("提示"), QStringLiteral("临时文件修复成功！"));
    return true;
}
