/*
 * Builds the description of the certificate kind that the shared list, entry and search screens
 * read, and hands it out by reference. make() fills one Kind: table, toolbar, grid columns and
 * their select list, entry boxes, save checks, search items, and one reminder for each of the four
 * re-examinations. Each group of four re-examination entries comes from a loop over kOrdinals, so
 * column names, box names, captions, search columns and reminders stay in step.
 * SubKinds::zhengjian() keeps the result in a function-local static, so every screen reads the
 * same object and make() runs only once.
 */
#include "subrecords/zhengjian.h"

// The kind is a brace-initialised table naming only what differs from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace Sub;

namespace {
// Ordinals for re-examinations 1 to 4. Every loop below runs i = 1..4 and indexes this with i - 1,
// so a fifth re-examination needs a fifth entry here first.
const char *const kOrdinals[] = {"一", "二", "三", "四"};

Kind make()
{
    Kind k;
    k.table = QStringLiteral("zhengjian");
    k.listClass = QStringLiteral("Tfrmzhengjian");
    k.entryClass = QStringLiteral("Tfrmzhengjian_add");
    k.searchClass = QStringLiteral("Tfrmzhengjian_search");
    k.listCaption = QStringLiteral("证件信息管理");
    k.addCaption = QStringLiteral("证件信息录入");
    k.editCaption = QStringLiteral("证件信息修改");
    k.searchCaption = QStringLiteral("系统查询");
    k.searchGroup = QStringLiteral("证件信息查询");
    k.rightPrefix = QStringLiteral("zhengjian");
    // "|" entries are separators. FuShengBtn is also set as k.alertButton below, so the reminders
    // drop down from this button; the two names must stay equal.
    k.toolbar = {{"AddBtn", "新增", {}},       {"|", {}, {}},
                 {"EditBtn", "修改", {}},      {"DeleteBtn", "删除", {}},
                 {"|", {}, {}},                {"SearchBtn", "查找", {}},
                 {"RefreshBtn", "刷新", {}},   {"ExportBtn", "导出Excel", {}},
                 {"FuShengBtn", "复审提醒", "证件复审到期提醒"},
                 {"|", {}, {}},                {"PrintBtn", "报表打印", {}},
                 {"PrintEditBtn", "报表设计", {}},
                 {"|", {}, {}},                {"CloseBtn", "关闭", {}}};

    // No department, no date of joining and no captions from the field settings.
    const Qt::Alignment C = Qt::AlignCenter, L = Qt::AlignLeft | Qt::AlignVCenter;
    // Grid columns in the same order as k.select: eleven shown columns, with the id that ends the
    // select list not shown.
    k.columns = {{"BID", "编号", 70, true, C},       {"Name", "姓名", 74, true, C},    {"z_name", "证件名称", 100, true, C},
                 {"z_id", "证件编号", 110, true, C}, {"z_limit", "有效期", 70, true, C}, {"z_fa", "发放部门", 120, true, C}};
    // Appends z_fu1..z_fu4 after z_fa. For example, i = 2 gives "z_fu2" with the caption built
    // from kOrdinals[1].
    for (int i = 1; i <= 4; ++i)
        k.columns << GridColumn{QStringLiteral("z_fu%1").arg(i),
                                QStringLiteral("第%1次复审时间").arg(QString::fromUtf8(kOrdinals[i - 1])), 100, true, C};
    k.columns << GridColumn{"z_gl", "复审说明", 120, true, L};
    // The select joins baseinfo for Name, because the kind keeps the default linked = true. Its
    // order must match k.columns, and zhengjian.id must stay last.
    k.select = QStringLiteral("zhengjian.bid,baseinfo.Name,zhengjian.z_name,zhengjian.z_id,"
                              "zhengjian.z_limit,zhengjian.z_fa,zhengjian.z_fu1,zhengjian.z_fu2,"
                              "zhengjian.z_fu3,zhengjian.z_fu4,zhengjian.z_gl,zhengjian.id");
    // The look-up run on leaving IDEdt finds only active employees, so a certificate cannot be
    // entered for anyone else through it.
    k.lookupActiveOnly = true;

    // Brace initialisation sets control, label, box and column; the other members keep their
    // defaults. maxLength caps the typed text.
    Field name{"ZJNameEdt", "证件名称", Box::Text, "Z_Name"};
    name.maxLength = 200;
    Field number{"ZJIDEdt", "证件编号", Box::Text, "Z_ID"};
    number.maxLength = 100;
    // With right set on number and issuer, the four text boxes form two rows: name|number and
    // validity|issuer.
    number.right = true;
    Field limit{"ZJYouXiaoDateEdt", "有 效 期", Box::Text, "Z_Limit"};
    limit.maxLength = 100;
    Field issuer{"ZJFaFangEdt", "发放部门", Box::Text, "Z_Fa"};
    issuer.maxLength = 200;
    issuer.right = true;
    k.fields << name << number << limit << issuer;
    // Re-examination dates may stay empty (NULL).
    for (int i = 1; i <= 4; ++i) {
        // Boxes ZJFuSheng1DT..4DT save to Z_Fu1..Z_Fu4. Even i goes beside the previous box, so
        // dates 1|2 and 3|4 share rows. calendar adds a drop-down calendar button to each date
        // box.
        Field d{QStringLiteral("ZJFuSheng%1DT").arg(i),
                QStringLiteral("第%1次复审时间").arg(QString::fromUtf8(kOrdinals[i - 1])), Box::DateText,
                QStringLiteral("Z_Fu%1").arg(i)};
        d.right = i % 2 == 0;
        d.calendar = true;
        k.fields << d;
    }
    Field memo{"ZJMemoEdt", "复审说明", Box::Text, "Z_GL"};
    memo.maxLength = 500;
    k.fields << memo;

    // The checks run in this order, and the first failure stops the save. Only the certificate
    // name is required beyond a matching number and name.
    k.checks = {{Check::IdGiven, "IDEdt", "提示", "请填写编号！"},
                {Check::Match, "IDEdt", "错误", "编号与姓名不匹配，请检查！", Msg::Icon::Error},
                {Check::Required, "ZJNameEdt", "提醒", "请填写证件名称！"}};

    // Text searches on the six text columns; the four date columns become Date items in the loop
    // below.
    k.search = {{SearchItem::Text, "编号", "zhengjian.BID"},     {SearchItem::Text, "姓名", "baseinfo.Name"},
                {SearchItem::Text, "证件名称", "zhengjian.Z_Name"}, {SearchItem::Text, "证件编号", "zhengjian.Z_ID"},
                {SearchItem::Text, "有效期", "zhengjian.Z_Limit"},  {SearchItem::Text, "发放部门", "zhengjian.Z_Fa"}};
    for (int i = 1; i <= 4; ++i)
        k.search << SearchItem{SearchItem::Date, QStringLiteral("第%1次复审时间").arg(QString::fromUtf8(kOrdinals[i - 1])),
                               QStringLiteral("zhengjian.Z_Fu%1").arg(i)};
    k.search << SearchItem{SearchItem::Text, "复审说明", "zhengjian.Z_GL"};

    k.alertButton = QStringLiteral("FuShengBtn");
    // Names the column of the shared settings row that holds the days ahead for the reminder
    // window.
    k.alertDays = QStringLiteral("alerzhen");
    for (int i = 1; i <= 4; ++i) {
        const QString o = QString::fromUtf8(kOrdinals[i - 1]);
        // Menu names start at N2: i + 1 maps re-examination 1..4 to "N2".."N5". Each reminder
        // tests its own Z_FuN date against the window, with no extra condition.
        k.reminders << Reminder{QStringLiteral("N%1").arg(i + 1), QStringLiteral("第%1次复审到期提醒").arg(o),
                                QStringLiteral("zhengjian.Z_Fu%1").arg(i), {},
                                QStringLiteral("没有即将到期的要第%1次复审证件！").arg(o)};
    }

    k.noEdit = QStringLiteral("没有要修改的证件资料！");
    k.noDelete = QStringLiteral("没有要删除的证件资料！");
    // %1 is replaced by the row's name, taken from nameField (default "Name").
    k.askDelete = QStringLiteral("确实要删除〖%1〗的本条证件记录吗？");
    k.added = QStringLiteral("证件信息资料录入成功！");
    k.edited = QStringLiteral("该人员的证件信息修改成功！");
    // Wrapped in a lambda, so the report is built only when it is asked for, not while the Kind is
    // made.
    k.report = [] { return Reports::zhengjian(); };
    return k;
}
}  // namespace

const Kind &SubKinds::zhengjian()
{
    // Built on the first call, with initialisation the language makes thread-safe. The reference
    // stays valid for the rest of the program.
    static const Kind k = make();
    return k;
}
