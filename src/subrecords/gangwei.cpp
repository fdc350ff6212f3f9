/*
 * Builds the post-record kind: the gangwei table, its three screen classes and captions, and a
 * list grid joined to the employee's entry date. It also sets five entry boxes, three checks,
 * seven search items, the messages and the report. Apart from the displayed entry date, every box
 * is free text, so none of them gets a date or amount check.
 */
#include "subrecords/gangwei.h"

// The kind is a brace-initialised table naming only what differs from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace Sub;

namespace {
Kind make()
{
    Kind k;
    k.table = QStringLiteral("gangwei");
    k.listClass = QStringLiteral("Tfrmgangwei");
    k.entryClass = QStringLiteral("Tfrmgangwei_add");
    k.searchClass = QStringLiteral("Tfrmgangwei_search");
    k.listCaption = QStringLiteral("岗位情况管理");
    k.addCaption = QStringLiteral("岗位情况信息录入");
    k.editCaption = QStringLiteral("岗位情况信息修改");
    k.searchCaption = QStringLiteral("系统查询");
    k.searchGroup = QStringLiteral("岗位信息查询");
    k.rightPrefix = QStringLiteral("gangwei");
    k.toolbar = plainToolbar();

    const Qt::Alignment C = Qt::AlignCenter, L = Qt::AlignLeft | Qt::AlignVCenter;
    // The columns follow, in order, the first seven items of select below; gangwei.id ends select
    // and has no column of its own.
    k.columns = {{"BID", "编号", 70, true, C},          {"Name", "姓名", 74, true, C},
                 {"EmployDate", "入本单位时间", 90, true, C}, {"G_XinZhi", "岗位性质", 120, true, C},
                 {"G_Date", "从事本岗位时间", 100, true, C}, {"G_Shuming", "岗位说明", 200, true, L},
                 {"G_Memo", "备注", 150, true, L}};
    k.columnCaptions = {{"EmployDate", "EmployDate"}};
    k.select = QStringLiteral("gangwei.bid,baseinfo.Name,baseinfo.EmployDate,gangwei.G_XinZhi,"
                              "gangwei.G_Date,gangwei.G_Shuming,gangwei.G_Memo,gangwei.id");
    // Unlike the injury and wage kinds, the look-up here finds active employees only.
    k.lookupActiveOnly = true;

    Field indate{"InDateEdt", "入本单位时间", Box::Display};
    indate.person = QStringLiteral("EmployDate");
    indate.labelName = QStringLiteral("Lblrbdwsj");
    indate.captionOf = QStringLiteral("EmployDate");
    Field nature{"GangXinZhiEdt", "岗位性质", Box::Text, "G_XinZhi"};
    nature.maxLength = 200;
    // Kept as typed: no date check.
    Field since{"GangDateEdt", "从事本岗位时间", Box::Text, "G_Date"};
    since.maxLength = 100;
    // Set to the right, the since box sits beside the post nature box on the same row, in the
    // reading order the wages kind describes.
    since.right = true;
    Field desc{"GangShumingEdt", "岗位说明", Box::Text, "G_Shuming"};
    desc.maxLength = 500;
    Field memo{"GangMemoEdt", "备    注", Box::Text, "G_Memo"};
    memo.maxLength = 500;
    k.fields << indate << nature << since << desc << memo;

    // Besides the number and its match with the name, only the post nature is required.
    k.checks = {{Check::IdGiven, "IDEdt", "提示", "请填写编号！"},
                {Check::Match, "IDEdt", "错误", "该编号与姓名不匹配，请检查！", Msg::Icon::Error},
                {Check::Required, "GangXinZhiEdt", "提醒", "请填写岗位性质！"}};

    // G_Date is searched as text, matching its free-text box; the entry date is the only date
    // search here.
    k.search = {{SearchItem::Text, "编号", "gangwei.BID"},
                {SearchItem::Text, "姓名", "baseinfo.Name"},
                {SearchItem::Date, "入本单位时间", "baseinfo.EmployDate"},
                {SearchItem::Text, "岗位性质", "gangwei.G_XinZhi"},
                {SearchItem::Text, "从事本岗位时间", "gangwei.G_Date"},
                {SearchItem::Text, "岗位说明", "gangwei.G_Shuming"},
                {SearchItem::Text, "备注", "gangwei.G_Memo"}};

    k.noEdit = QStringLiteral("没有要修改的岗位情况资料！");
    k.noDelete = QStringLiteral("没有要删除的岗位情况资料！");
    k.askDelete = QStringLiteral("确实要删除〖%1〗的本条岗位情况记录吗？");
    k.added = QStringLiteral("岗位资料录入成功！");
    k.edited = QStringLiteral("该人员的岗位资料修改成功！");
    k.report = [] { return Reports::gangwei(); };
    return k;
}
}  // namespace

const Kind &SubKinds::gangwei()
{
    // Made on the first call and kept in a function-local static. C++ initialises it once even if
    // first calls race, and every screen gets the same reference.
    static const Kind k = make();
    return k;
}
