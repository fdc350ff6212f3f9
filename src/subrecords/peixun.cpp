/*
 * Builds the training kind: a grid joined to the employee's department and entry date, and boxes
 * for course name, start and end dates, score, fee and remark. It also sets three checks, nine
 * search items, the messages and the report. The fee is an Amount box on the entry screen and a
 * Number item in the search, with its own search box.
 */
#include "subrecords/peixun.h"

// The kind is a brace-initialised table naming only what differs from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace Sub;

namespace {
Kind make()
{
    Kind k;
    k.table = QStringLiteral("peixun");
    k.listClass = QStringLiteral("Tfrmpeixun");
    k.entryClass = QStringLiteral("Tfrmpeixun_add");
    k.searchClass = QStringLiteral("Tfrmpeixun_search");
    k.listCaption = QStringLiteral("日常培训信息管理");
    k.addCaption = QStringLiteral("日常培训信息录入");
    k.editCaption = QStringLiteral("日常培训信息修改");
    k.searchCaption = QStringLiteral("系统查询");
    k.searchGroup = QStringLiteral("日常培训信息查询");
    k.rightPrefix = QStringLiteral("pexun");
    k.toolbar = plainToolbar();

    const Qt::Alignment C = Qt::AlignCenter, L = Qt::AlignLeft | Qt::AlignVCenter;
    k.columns = {{"BID", "编号", 70, true, C},           {"Name", "姓名", 74, true, C},
                 {"Department", "部门", 120, true, L},   {"EmployDate", "入本单位时间", 100, true, C},
                 {"px_name", "培训名称", 150, true, C},   {"px_startdate", "起始时间", 70, true, C},
                 {"px_enddate", "结束时间", 70, true, C}, {"px_score", "培训成绩", 75, true, C},
                 {"px_money", "培训费用", 75, true, C},   {"px_memo", "备注", 150, true, L}};
    k.columnCaptions = {{"Department", "Department"}, {"EmployDate", "EmployDate"}};
    k.sumField = QStringLiteral("px_money");
    k.select = QStringLiteral("peixun.bid,baseinfo.Name,baseinfo.Department,baseinfo.EmployDate,"
                              "peixun.px_name,peixun.px_startdate,peixun.px_enddate,peixun.px_score,"
                              "peixun.px_money,peixun.px_memo,peixun.id");
    k.lookupActiveOnly = true;

    // Here the department box comes first on the left, and the entry date box, named RbdwsjEdit,
    // goes on the right: the reverse of the injury and wage kinds.
    Field dept{"DeptEdt", "部    门", Box::Display};
    dept.person = QStringLiteral("Department");
    dept.labelName = QStringLiteral("Lbldept1");
    dept.captionOf = QStringLiteral("Department");
    Field indate{"RbdwsjEdit", "入本单位时间", Box::Display};
    indate.person = QStringLiteral("EmployDate");
    indate.labelName = QStringLiteral("Lblrbdwsj");
    indate.captionOf = QStringLiteral("EmployDate");
    indate.right = true;
    // The course name is the one required box besides the number.
    Field name{"Px_NameEdt", "培训名称", Box::Text, "Px_Name"};
    name.maxLength = 200;
    // A new course proposes the last thirty days; both dates stay for the next course.
    Field start{"Px_StartDate", "起始时间", Box::Picker, "Px_StartDate"};
    start.dayOffset = -30;
    start.keepOnReset = true;
    Field end{"Px_EndDate", "结束时间", Box::Picker, "Px_EndDate"};
    end.keepOnReset = true;
    end.right = true;
    // The score is free text and is searched as text too.
    Field score{"Px_ScoreEdt", "培训成绩", Box::Text, "Px_Score"};
    score.maxLength = 100;
    // The fee box starts at 0 and is the kind's only Amount box; amountMessage is set below for
    // it.
    Field money{"Px_MoneyEdt", "培训费用", Box::Amount, "Px_Money"};
    money.initial = QStringLiteral("0");
    money.right = true;
    Field memo{"Px_MemoEdt", "备    注", Box::Text, "Px_Memo"};
    memo.maxLength = 500;
    k.fields << dept << indate << name << start << end << score << money << memo;
    k.amountMessage = QStringLiteral("输入的不是货币型数据！请检查。");

    k.checks = {{Check::IdGiven, "IDEdt", "提示", "请填写编号！"},
                {Check::Match, "IDEdt", "错误", "编号与姓名不匹配，请检查！", Msg::Icon::Error},
                {Check::Required, "Px_NameEdt", "提醒", "请填写培训名称！"}};

    // Unlike the grid, the search has no entry-date item, and the fee is searched as a Number
    // rather than text.
    k.search = {{SearchItem::Text, "编号", "peixun.BID"},
                {SearchItem::Text, "姓名", "baseinfo.Name"},
                {SearchItem::Text, "部门", "baseinfo.Department"},
                {SearchItem::Text, "培训名称", "peixun.Px_Name"},
                {SearchItem::Date, "起始时间", "peixun.Px_StartDate"},
                {SearchItem::Date, "结束时间", "peixun.Px_EndDate"},
                {SearchItem::Text, "培训成绩", "peixun.Px_Score"},
                {SearchItem::Number, "培训费用", "peixun.Px_Money"},
                {SearchItem::Text, "备注", "peixun.Px_Memo"}};
    // The number search box is MoneyEdt, starting at 0, a name separate from the entry screen's
    // Px_MoneyEdt.
    k.numberBox = QStringLiteral("MoneyEdt");
    k.numberInitial = QStringLiteral("0");

    k.noEdit = QStringLiteral("没有要修改的日常培训资料！");
    k.noDelete = QStringLiteral("没有要删除的日常培训资料！");
    k.askDelete = QStringLiteral("确实要删除〖%1〗的本条日常培训记录吗？");
    k.added = QStringLiteral("日常培训资料录入成功！");
    k.edited = QStringLiteral("该人员的日常培训信息修改成功！");
    k.report = [] { return Reports::peixun(); };
    return k;
}
}  // namespace

const Kind &SubKinds::peixun()
{
    // Kept in a function-local static built by the first call. The language guarantees one
    // initialisation, so make() runs once and every screen gets the same reference.
    static const Kind k = make();
    return k;
}
