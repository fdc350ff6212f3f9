/*
 * Builds the work-injury kind: a grid joined to the employee's department and entry date, seven
 * entry boxes, three checks, nine search items, the messages and the report. The look-up reaches
 * resigned employees as well. Besides the number and its match with the name, only the injury date
 * is required.
 */
#include "subrecords/gongshang.h"

// The kind is a brace-initialised table naming only what differs from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace Sub;

namespace {
Kind make()
{
    Kind k;
    k.table = QStringLiteral("gongshang");
    k.listClass = QStringLiteral("Tfrmgongshang");
    k.entryClass = QStringLiteral("Tfrmgongshang_add");
    k.searchClass = QStringLiteral("Tfrmgongshang_search");
    k.listCaption = QStringLiteral("工伤情况管理");
    k.addCaption = QStringLiteral("工伤情况录入");
    k.editCaption = QStringLiteral("工伤情况修改");
    // No searchCaption is set here, so the search screen keeps the Kind's default caption, unlike
    // the post and wage kinds.
    k.searchGroup = QStringLiteral("工伤信息查询");
    k.rightPrefix = QStringLiteral("gongshang");
    k.toolbar = plainToolbar();

    const Qt::Alignment C = Qt::AlignCenter, L = Qt::AlignLeft | Qt::AlignVCenter;
    // The nine columns follow, in order, the first nine items of select; gongshang.id closes
    // select without a column.
    k.columns = {{"BID", "编号", 70, true, C},
                 {"Name", "姓名", 74, true, C},
                 {"Department", "部门", 120, true, L},
                 {"EmployDate", "入本单位时间", 90, true, C},
                 {"Shang_Date", "受伤时间", 80, true, C},
                 {"Shang_Degree", "受伤程度", 100, true, C},
                 {"Xiuyang_Date", "休养时间", 120, true, C},
                 {"Hui_Degree", "恢复程度", 100, true, C},
                 {"SG_Date", "上岗时间", 80, true, C}};
    k.columnCaptions = {{"Department", "Department"}, {"EmployDate", "EmployDate"}};
    k.select = QStringLiteral("gongshang.bid,baseinfo.Name,baseinfo.Department,baseinfo.EmployDate,"
                              "gongshang.Shang_Date,gongshang.Shang_Degree,gongshang.Xiuyang_Date,"
                              "gongshang.Hui_Degree,gongshang.SG_Date,gongshang.id");
    // The look-up finds resigned employees too; the save refuses them.
    k.lookupActiveOnly = false;

    Field indate{"InDateEdt", "入本单位时间", Box::Display};
    indate.person = QStringLiteral("EmployDate");
    indate.labelName = QStringLiteral("Lblindate");
    indate.captionOf = QStringLiteral("EmployDate");
    // Both displayed boxes take their values from the employee's record when the look-up fills the
    // form. The department box goes on the right, beside the entry date.
    Field dept{"DeptEdt", "部    门", Box::Display};
    dept.person = QStringLiteral("Department");
    dept.labelName = QStringLiteral("Lbldept1");
    dept.captionOf = QStringLiteral("Department");
    dept.right = true;
    // The injury date and the return date are both DateText boxes. The checks require the injury
    // date; the return date may stay empty.
    Field hurt{"ShangDateEdt", "受伤时间", Box::DateText, "Shang_Date"};
    Field degree{"ShangDegreeEdt", "受伤程度", Box::Text, "Shang_Degree"};
    degree.maxLength = 200;
    degree.right = true;
    // Free text such as a span of dates or a number of days.
    Field rest{"XiuYangDateEdt", "休养时间", Box::Text, "Xiuyang_Date"};
    rest.maxLength = 200;
    rest.wide = true;
    Field recovery{"HuiFuDegreeEdt", "恢复程度", Box::Text, "Hui_Degree"};
    recovery.maxLength = 200;
    // Set to the right, the return date sits beside the recovery box.
    Field back{"SGDateEdt", "上岗时间", Box::DateText, "SG_Date"};
    back.right = true;
    k.fields << indate << dept << hurt << degree << rest << recovery << back;

    k.checks = {{Check::IdGiven, "IDEdt", "提示", "请填写编号！"},
                {Check::Match, "IDEdt", "错误", "编号与姓名不匹配，请检查！", Msg::Icon::Error},
                {Check::Required, "ShangDateEdt", "提醒", "请填写工伤受伤时间！"}};

    // The search order differs from the grid: the entry date comes before the department. Rest and
    // recovery are searched as text, like their boxes.
    k.search = {{SearchItem::Text, "编号", "gongshang.BID"},
                {SearchItem::Text, "姓名", "baseinfo.Name"},
                {SearchItem::Date, "入本单位时间", "baseinfo.EmployDate"},
                {SearchItem::Text, "部门", "baseinfo.Department"},
                {SearchItem::Date, "受伤时间", "gongshang.Shang_Date"},
                {SearchItem::Text, "受伤程度", "gongshang.Shang_Degree"},
                {SearchItem::Text, "休养时间", "gongshang.Xiuyang_Date"},
                {SearchItem::Text, "恢复程度", "gongshang.Hui_Degree"},
                {SearchItem::Date, "上岗时间", "gongshang.SG_Date"}};

    k.noEdit = QStringLiteral("没有要修改的工伤情况数据！");
    k.noDelete = QStringLiteral("没有要删除的工伤情况数据！");
    k.askDelete = QStringLiteral("确实要删除〖%1〗的本条工伤记录吗？");
    k.added = QStringLiteral("工伤情况资料录入成功！");
    k.edited = QStringLiteral("该人员的工伤情况信息修改成功！");
    k.report = [] { return Reports::gongshang(); };
    return k;
}
}  // namespace

const Kind &SubKinds::gongshang()
{
    // Built once on first use in a function-local static, which C++ initialises a single time even
    // under concurrent first calls. Every caller shares the same reference.
    static const Kind k = make();
    return k;
}
