/*
 * Holds the fixed table of 106 rights, each with a tree group, a tree caption and an operator
 * column name. The helpers derive views of it: the whole table as a span, the distinct group
 * captions, the column names, and the position of a column. Positions in this table are the shared
 * index between the tree leaves and the flag lists read and written for an operator. Because
 * groups are detected by a change of caption between neighbours, the entries of one group must
 * stay together.
 */
#include "access/rightslist.h"

namespace {
// One entry per right column; the position is the item's place in the tree.
constexpr RightsList::Right kRights[] = {
    {"系统管理", "暂时离开", "likai"},
    {"系统管理", "重新登陆", "relogin"},
    {"系统管理", "修改口令", "modifypass"},
    {"系统管理", "添加或删除操作员", "addordeloper"},
    {"系统管理", "设置操作员权限", "quanxianset"},
    {"系统管理", "单位信息修改", "infoset"},
    {"系统管理", "自定义项目名称", "zidingyiset"},
    {"系统管理", "其它参数设置", "qitaset"},
    {"系统管理", "生日提醒", "birthalert"},
    {"系统管理", "设置主表格列显示", "grid_set"},
    {"系统管理", "保存主表格属性", "grid_save"},
    {"系统管理", "操作日志", "oplog"},
    {"基本设置", "民族类型设置", "nationset"},
    {"基本设置", "婚姻状况设置", "marrset"},
    {"基本设置", "政治面貌设置", "zhengset"},
    {"基本设置", "文化程度设置", "wengset"},
    {"基本设置", "所学专业设置", "zhuanyeset"},
    {"基本设置", "离职原因设置", "lizhiset"},
    {"基本设置", "职称类型设置", "techset"},
    {"基本设置", "职务类型设置", "bussset"},
    {"基本设置", "工种类型设置", "workset"},
    {"基本设置", "部门类型设置", "depaset"},
    {"档案管理", "档案登记", "addnew"},
    {"档案管理", "修改", "modify"},
    {"档案管理", "修改--报表修改", "modify_edit_report"},
    {"档案管理", "删除", "isdelete"},
    {"档案管理", "打印", "printinfo"},
    {"档案管理", "查询", "searchinfo"},
    {"档案管理", "导出Excel", "export"},
    {"档案管理", "Excel导入", "fromexcel"},
    {"档案管理", "重新计算工龄", "jisuangl"},
    {"档案管理", "劳动合同", "hetong"},
    {"档案管理", "劳动合同--新增", "hetong_add"},
    {"档案管理", "劳动合同--修改", "hetong_edit"},
    {"档案管理", "劳动合同--删除", "hetong_delete"},
    {"档案管理", "劳动合同--报表设计", "hetong_edit_report"},
    {"档案管理", "日常培训", "pexun"},
    {"档案管理", "日常培训--新增", "pexun_add"},
    {"档案管理", "日常培训--修改", "pexun_edit"},
    {"档案管理", "日常培训--删除", "pexun_delete"},
    {"档案管理", "日常培训--报表设计", "pexun_edit_report"},
    {"档案管理", "证件资料", "zhengjian"},
    {"档案管理", "证件资料--新增", "zhengjian_add"},
    {"档案管理", "证件资料--修改", "zhengjian_edit"},
    {"档案管理", "证件资料--删除", "zhengjian_delete"},
    {"档案管理", "证件资料--报表设计", "zhengjian_edit_report"},
    {"档案管理", "岗位情况", "gangwei"},
    {"档案管理", "岗位情况--新增", "gangwei_add"},
    {"档案管理", "岗位情况--修改", "gangwei_edit"},
    {"档案管理", "岗位情况--删除", "gangwei_delete"},
    {"档案管理", "岗位情况--报表设计", "gangwei_edit_report"},
    {"档案管理", "工资收入", "gongzi"},
    {"档案管理", "工资收入--新增", "gongzi_add"},
    {"档案管理", "工资收入--修改", "gongzi_edit"},
    {"档案管理", "工资收入--删除", "gongzi_delete"},
    {"档案管理", "工资收入--报表设计", "gongzi_edit_report"},
    {"档案管理", "工伤情况", "gongshang"},
    {"档案管理", "工伤情况--新增", "gongshang_add"},
    {"档案管理", "工伤情况--修改", "gongshang_edit"},
    {"档案管理", "工伤情况--删除", "gongshang_delete"},
    {"档案管理", "工伤情况--报表设计", "gongshang_edit_report"},
    {"档案管理", "请销假情况", "qingjia"},
    {"档案管理", "请销假情况--请假", "qingjia_add"},
    {"档案管理", "请销假情况--修改", "qingjia_edit"},
    {"档案管理", "请销假情况--删除", "qingjia_delete"},
    {"档案管理", "请销假情况--销假", "qingjia_xiaojia"},
    {"档案管理", "请销假情况--报表设计", "qingjia_edit_report"},
    {"档案管理", "党费管理", "dangfei"},
    {"档案管理", "党费管理--新增", "dangfei_add"},
    {"档案管理", "党费管理--修改", "dangfei_edit"},
    {"档案管理", "党费管理--删除", "dangfei_delete"},
    {"档案管理", "党费管理--报表设计", "dangfei_edit_report"},
    {"档案变动", "员工调动", "diaodong"},
    {"档案变动", "员工调动查询", "diaodongsearch"},
    {"档案变动", "员工调动查询--删除", "diaodongsearch_delete"},
    {"档案变动", "员工调动查询--报表设计", "diaodongsearch_edit_report"},
    {"档案变动", "员工离职", "lizhi"},
    {"档案变动", "员工离职查询", "lizhisearch"},
    {"档案变动", "员工离职查询--删除", "lizhisearch_delete"},
    {"档案变动", "员工离职查询--报表设计", "lizhisearch_edit_report"},
    {"档案变动", "离职员工历史档案", "lizhihistory"},
    {"档案变动", "离职员工历史档案--删除", "lizhihistory_delete"},
    {"档案变动", "离职员工历史档案--报表设计", "lizhihistory_edit_report"},
    {"档案变动", "员工复职", "fuzhi"},
    {"档案变动", "员工复职查询", "fuzhisearch"},
    {"档案变动", "员工复职查询--删除", "fuzhisearch_delete"},
    {"档案变动", "员工复职查询--报表设计", "fuzhisearch_edit_report"},
    {"数据统计", "按部门类型统计", "depatong"},
    {"数据统计", "按职称类型统计", "techtong"},
    {"数据统计", "按职务类型统计", "busstong"},
    {"数据统计", "按工种类型统计", "worktong"},
    {"数据统计", "按政治面貌统计", "zhengtong"},
    {"数据统计", "按婚姻状况统计", "marrtong"},
    {"数据统计", "按文化程度统计", "wengtong"},
    {"数据统计", "按所学专业统计", "zhuanyetong"},
    {"数据统计", "按性别类型统计", "sextong"},
    {"数据统计", "按民族类型统计", "nationtong"},
    {"数据统计", "按员工年龄统计", "agetong"},
    {"数据统计", "按本单位工龄统计", "gonglintong"},
    {"数据统计", "按总工龄统计", "zonggonglintong"},
    {"数据维护", "数据备份", "databuckup"},
    {"数据维护", "数据恢复", "datarestore"},
    {"数据维护", "数据初始化", "datastart"},
    {"数据维护", "临时文件修复", "datacomp"},
    {"常用工具", "通讯录", "tongxunlu"},
    {"常用工具", "日常记事", "richangjishi"},
};
// Adding or removing a right requires changing this count, which keeps the table's size and the
// 106 stated in the headers checked at compile time.
static_assert(std::size(kRights) == 106);
}

// The span refers to the static array, so it stays valid for the whole program run.
std::span<const RightsList::Right> RightsList::all() { return kRights; }

// A new group is recorded only when the caption differs from the last one recorded. The table's
// runs of 系统管理, 基本设置, 档案管理, 档案变动, 数据统计, 数据维护 and 常用工具 therefore give seven names, in first-seen
// order.
QStringList RightsList::groups()
{
    QStringList out;
    for (const Right &r : kRights) {
        const QString g = QString::fromUtf8(r.group);
        // A group split into two separate runs would appear twice, the same way the tree would get
        // two nodes.
        if (out.isEmpty() || out.last() != g)
            out << g;
    }
    return out;
}

// Returns one name per right, so the list has the same length and order as all() and as the tick
// lists.
QStringList RightsList::columns()
{
    QStringList out;
    // Column names are plain ASCII, so a Latin-1 conversion is enough.
    for (const Right &r : kRights)
        out << QString::fromLatin1(r.column);
    return out;
}

// The search is linear and case-insensitive and returns the first match. For example,
// "QuanXianSet" gives 4, because quanxianset is the fifth entry, while an unknown name gives -1.
int RightsList::indexOf(const QString &column)
{
    for (int i = 0; i < int(std::size(kRights)); ++i)
        if (column.compare(QLatin1String(kRights[i].column), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
