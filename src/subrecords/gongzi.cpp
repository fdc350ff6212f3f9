/*
 * Builds the wages kind: four employee columns plus one column per month, two displayed boxes from
 * the employee's record, and twelve amount boxes. Loops over months one to twelve generate the
 * month columns and boxes. Only the number and its match with the name are checked, and the search
 * covers the employee columns, not the months.
 */
#include "subrecords/gongzi.h"

// The kind is a brace-initialised table naming only what differs from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace Sub;

namespace {
Kind make()
{
    Kind k;
    k.table = QStringLiteral("gongzi");
    k.listClass = QStringLiteral("Tfrmgongzi");
    k.entryClass = QStringLiteral("Tfrmgongzi_add");
    k.searchClass = QStringLiteral("Tfrmgongzi_search");
    k.listCaption = QStringLiteral("工资收入管理");
    k.addCaption = QStringLiteral("工资收入信息录入");
    k.editCaption = QStringLiteral("工资收入信息修改");
    k.searchCaption = QStringLiteral("系统查询");
    k.searchGroup = QStringLiteral("工资信息查询");
    k.rightPrefix = QStringLiteral("gongzi");
    k.toolbar = plainToolbar();

    const Qt::Alignment C = Qt::AlignCenter, L = Qt::AlignLeft | Qt::AlignVCenter;
    k.columns = {{"BID", "编号", 70, true, C}, {"Name", "姓名", 74, true, C}, {"Department", "部门", 120, true, L},
                 {"EmployDate", "入本单位时间", 90, true, C}};
    // Appends Gz1 to Gz12. For i = 3 the column is Gz3, captioned with month 3's wages and 70
    // wide.
    for (int i = 1; i <= 12; ++i)
        k.columns << GridColumn{QStringLiteral("Gz%1").arg(i), QStringLiteral("%1月份工资").arg(i), 70, true, C};
    k.columnCaptions = {{"Department", "Department"}, {"EmployDate", "EmployDate"}};
    // select spells out the twelve months in the loop's order, between EmployDate and gongzi.id.
    k.select = QStringLiteral("gongzi.bid,baseinfo.Name,baseinfo.Department,baseinfo.EmployDate,"
                              "gongzi.Gz1,gongzi.Gz2,gongzi.Gz3,gongzi.Gz4,gongzi.Gz5,gongzi.Gz6,gongzi.Gz7,"
                              "gongzi.Gz8,gongzi.Gz9,gongzi.Gz10,gongzi.Gz11,gongzi.Gz12,gongzi.id");
    // The look-up finds resigned employees too; the save refuses them.
    k.lookupActiveOnly = false;

    Field indate{"InDateEdt", "入本单位时间", Box::Display};
    indate.person = QStringLiteral("EmployDate");
    indate.labelName = QStringLiteral("LblIndate");
    indate.captionOf = QStringLiteral("EmployDate");
    Field dept{"DeptEdt", "部    门", Box::Display};
    dept.person = QStringLiteral("Department");
    dept.labelName = QStringLiteral("lbldept1");
    dept.captionOf = QStringLiteral("Department");
    dept.right = true;
    k.fields << indate << dept;
    // Two columns in reading order: January and February on the first row, and so on.
    for (int i = 1; i <= 12; ++i) {
        // For i = 5 the box is Gz5Edt, bound to field Gz5; every month box starts with the text 0.
        Field g{QStringLiteral("Gz%1Edt").arg(i), QStringLiteral("%1月份工资").arg(i), Box::Amount, QStringLiteral("Gz%1").arg(i)};
        g.initial = QStringLiteral("0");
        // Even months go right: i = 1 sits left and i = 2 right, so each row holds an odd month
        // and the month after it.
        g.right = i % 2 == 0;
        k.fields << g;
    }

    k.checks = {{Check::IdGiven, "IDEdt", "提示", "请填写编号！"},
                {Check::Match, "IDEdt", "错误", "编号与姓名不匹配，请检查！", Msg::Icon::Error}};

    k.search = {{SearchItem::Text, "编号", "gongzi.BID"},
                {SearchItem::Text, "姓名", "baseinfo.Name"},
                {SearchItem::Date, "入本单位时间", "baseinfo.EmployDate"},
                {SearchItem::Text, "部门", "baseinfo.Department"}};

    k.noEdit = QStringLiteral("没有要修改的工资信息数据！");
    k.noDelete = QStringLiteral("没有要删除的工资收入信息数据！");
    k.askDelete = QStringLiteral("确实要删除〖%1〗的本条工资收入信息记录吗？");
    k.added = QStringLiteral("工资收入记录录入成功！");
    k.edited = QStringLiteral("该人员的工资收入信息修改成功！");
    k.report = [] { return Reports::gongzi(); };
    return k;
}
}  // namespace

const Kind &SubKinds::gongzi()
{
    // Created on the first call as a function-local static, initialised once by the language's
    // guarantee; all screens read this one table.
    static const Kind k = make();
    return k;
}
