/*
 * Builds the labour-contract kind: the first contract's dates, five renewals each with a start and
 * an end, and a resignation remark. Loops over kOrdinals generate the renewal columns, entry
 * boxes, search items and reminders. The list gets its own toolbar with an alert button tied to
 * six expiry reminders. Besides the number and its match with the name, only the first contract's
 * two dates are required.
 */
#include "subrecords/ldht.h"

// The kind is a brace-initialised table naming only what differs from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace Sub;

namespace {
// Ordinals for renewals one to five, read as kOrdinals[i - 1]. Each loop below runs i from 1 to 5,
// so every index stays within these five entries.
const char *const kOrdinals[] = {"一", "二", "三", "四", "五"};

Kind make()
{
    Kind k;
    k.table = QStringLiteral("ldht");
    k.listClass = QStringLiteral("Tfrmldht");
    k.entryClass = QStringLiteral("Tfrmldht_add");
    k.searchClass = QStringLiteral("Tfrmldht_search");
    k.listCaption = QStringLiteral("劳动合同管理");
    k.addCaption = QStringLiteral("劳动合同信息录入");
    k.editCaption = QStringLiteral("劳动合同信息修改");
    k.searchGroup = QStringLiteral("劳动合同信息查询");
    k.rightPrefix = QStringLiteral("hetong");
    // Spelled out instead of plainToolbar so it can carry AlertBtn, the id that alertButton names
    // further down.
    k.toolbar = {{"AddBtn", "新增", {}},       {"|", {}, {}},
                 {"EditBtn", "修改", {}},      {"DeleteBtn", "删除", {}},
                 {"|", {}, {}},                {"SearchBtn", "查找", {}},
                 {"RefreshBtn", "刷新", {}},   {"ExportBtn", "导出Excel", {}},
                 {"AlertBtn", "到期提醒", "合同到期提醒"},
                 {"|", {}, {}},                {"PrintBtn", "报表打印", {}},
                 {"PrintEditBtn", "报表设计", {}},
                 {"|", {}, {}},                {"CloseBtn", "关闭", {}}};

    const Qt::Alignment C = Qt::AlignCenter, L = Qt::AlignLeft | Qt::AlignVCenter;
    k.columns = {{"BID", "编号", 70, true, C}, {"Name", "姓名", 74, true, C}, {"EmployDate", "入本单位时间", 100, true, C},
                 {"startdate", "签订劳动合同时间", 110, true, C}, {"enddate", "劳动合同终止时间", 110, true, C}};
    // For i = 2 the pair is start2 and end2, captioned with the second ordinal. cizhi is added
    // after all five pairs, matching its place in select.
    for (int i = 1; i <= 5; ++i) {
        const QString o = QString::fromUtf8(kOrdinals[i - 1]);
        k.columns << GridColumn{QStringLiteral("start%1").arg(i), QStringLiteral("第%1次续签时间").arg(o), 100, true, C}
                  << GridColumn{QStringLiteral("end%1").arg(i), QStringLiteral("第%1次续签终止时间").arg(o), 120, true, C};
    }
    k.columns << GridColumn{"cizhi", "辞职说明", 150, true, L};
    k.columnCaptions = {{"EmployDate", "EmployDate"}};
    k.select = QStringLiteral("ldht.bid,baseinfo.Name,baseinfo.EmployDate,ldht.startdate,ldht.enddate,ldht.start1,"
                              "ldht.end1,ldht.start2,ldht.end2,ldht.start3,ldht.end3,ldht.start4,ldht.end4,"
                              "ldht.start5,ldht.end5,ldht.cizhi,ldht.id");
    k.lookupActiveOnly = true;

    Field indate{"InDateEdt", "入本单位时间", Box::Display};
    indate.person = indate.listField = QStringLiteral("EmployDate");
    indate.labelName = QStringLiteral("Lblrbdwsj");
    indate.captionOf = QStringLiteral("EmployDate");
    k.fields << indate;
    // The first contract's start and end, both required by the checks below; none of the renewal
    // boxes that follow is checked.
    Field start{"StartDateEdt", "签订劳动合同时间", Box::DateText, "StartDate"};
    Field end{"EndDateEdt", "劳动合同终止时间", Box::DateText, "EndDate"};
    end.right = true;
    k.fields << start << end;
    // For i = 1 the boxes are Start1Edt and End1Edt, bound to Start1 and End1, with the end box on
    // the right.
    for (int i = 1; i <= 5; ++i) {
        const QString o = QString::fromUtf8(kOrdinals[i - 1]);
        Field s{QStringLiteral("Start%1Edt").arg(i), QStringLiteral("第%1次续签时间").arg(o), Box::DateText, QStringLiteral("Start%1").arg(i)};
        Field e{QStringLiteral("End%1Edt").arg(i), QStringLiteral("第%1次续签终止时间").arg(o), Box::DateText, QStringLiteral("End%1").arg(i)};
        s.keepOnEdit = e.keepOnEdit = true;
        e.right = true;
        k.fields << s << e;
    }
    Field cizhi{"CizhiEdt", "辞职说明", Box::Text, "Cizhi"};
    cizhi.wide = true;
    k.fields << cizhi;

    k.checks = {{Check::IdGiven, "IDEdt", "提示", "请填写编号！"},
                {Check::Match, "IDEdt", "错误", "编号与姓名不匹配，请检查！", Msg::Icon::Error},
                {Check::Required, "StartDateEdt", "提醒", "请填写签订劳动合同时间！"},
                {Check::Required, "EndDateEdt", "提醒", "请填写劳动合同终止时间！"}};

    // Only the number, the name and the resignation remark are searched as text; every other item,
    // including all ten renewal items, is a date search.
    k.search = {{SearchItem::Text, "编号", "ldht.BID"}, {SearchItem::Text, "姓名", "baseinfo.Name"},
                {SearchItem::Date, "入本单位时间", "baseinfo.EmployDate"},
                {SearchItem::Date, "签订劳动合同时间", "ldht.StartDate"}, {SearchItem::Date, "劳动合同终止时间", "ldht.EndDate"}};
    for (int i = 1; i <= 5; ++i) {
        const QString o = QString::fromUtf8(kOrdinals[i - 1]);
        k.search << SearchItem{SearchItem::Date, QStringLiteral("第%1次续签时间").arg(o), QStringLiteral("ldht.Start%1").arg(i)}
                 << SearchItem{SearchItem::Date, QStringLiteral("第%1次续签终止时间").arg(o), QStringLiteral("ldht.End%1").arg(i)};
    }
    k.search << SearchItem{SearchItem::Text, "辞职说明", "ldht.Cizhi"};

    k.alertButton = QStringLiteral("AlertBtn");
    k.alertDays = QStringLiteral("alerhetong");
    // Six reminders: N1 watches ldht.EndDate, then N2 to N6 watch End1 to End5 (i = 1 gives N2 on
    // ldht.End1). Each has its own message for when nothing is due.
    k.reminders = {{"N1", "劳动合同到期提醒", "ldht.EndDate", {}, "没有即将到期的人员劳动合同！"}};
    for (int i = 1; i <= 5; ++i) {
        const QString o = QString::fromUtf8(kOrdinals[i - 1]);
        k.reminders << Reminder{QStringLiteral("N%1").arg(i + 1), QStringLiteral("第%1次续签到期提醒").arg(o), QStringLiteral("ldht.End%1").arg(i),
                                {}, QStringLiteral("没有即将到期的第%1次续签合同！").arg(o)};
    }

    k.noEdit = QStringLiteral("没有要修改的劳动合同资料！");
    k.noDelete = QStringLiteral("没有要删除的劳动合同资料！");
    k.askDelete = QStringLiteral("确实要删除〖%1〗的本条劳动合同记录吗？");
    k.added = QStringLiteral("劳动合同资料录入成功！");
    k.edited = QStringLiteral("该人员的劳动合同信息修改成功！");
    k.report = [] { return Reports::ldht(); };
    return k;
}
}  // namespace

const Kind &SubKinds::ldht()
{
    // The table is built lazily in a function-local static; C++ runs make() once even if first
    // calls race, and callers share the same reference.
    static const Kind k = make();
    return k;
}
