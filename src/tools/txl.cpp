/*
 * Defines the base Kind shared by the office lists and the address-book Kind built on it. toolList
 * returns a fresh Kind by value, so makeTxl here and makeRcjs each override their own copy. txl()
 * builds its Kind on its first call, keeps it in a function-local static and returns a reference
 * to it. The address-book Kind adds eight grid columns and eight entry fields, two checks on the
 * name box, eight search items, its delete and edit texts and the report.
 */
#include "tools/txl.h"

// The kind is a brace-initialised table naming only what differs from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace Sub;

// What the address book and the daily notes share: no join, no rights inside,
// adds as single statements, the same toolbar and texts.
Kind SubKinds::toolList()
{
    // A default-constructed Kind, so any member not assigned here keeps its default.
    Kind k;
    k.linked = false;
    k.addInTransaction = false;
    k.searchCaption = QStringLiteral("查找");
    k.gridHint = QStringLiteral("双击修改，单击列表头进行排序");
    // Each entry is a widget name, a caption and an empty third part; the "|" entries split the
    // buttons into an edit group, a search, refresh, export and print group, and the close button.
    k.toolbar = {{"AddBtn", "新增", {}},       {"EditBtn", "修改", {}},   {"DeleteBtn", "删除", {}},
                 {"|", {}, {}},                {"SearchBtn", "查找", {}}, {"RefreshBtn", "刷新", {}},
                 {"ToExcelBtn", "导出Excel", {}}, {"PrintBtn", "打印", {}}, {"|", {}, {}},
                 {"CloseBtn", "关闭", {}}};
    k.footerText = QStringLiteral("合计：");
    k.saveName = QStringLiteral("BtnSave");
    k.saveCaption = QStringLiteral("保存(&S)");
    k.cancelName = QStringLiteral("BtnExit");
    k.cancelCaption = QStringLiteral("退出(&X)");
    k.added = QStringLiteral("保存成功！");
    k.edited = QStringLiteral("修改成功！");
    // The chained assignment gives both message titles the same text.
    k.addedTitle = k.editedTitle = QStringLiteral("提醒");
    return k;
}

namespace {
Kind makeTxl()
{
    // A copy of the base, so the changes below do not reach the daily-notes Kind.
    Kind k = SubKinds::toolList();
    k.table = QStringLiteral("address");
    k.listClass = QStringLiteral("TfrmTXL");
    k.entryClass = QStringLiteral("Tfrmtxl_add");
    k.searchClass = QStringLiteral("Tfrmtxl_search");
    k.listCaption = QStringLiteral("人员通讯录");
    k.addCaption = QStringLiteral("新增人员通讯录");
    k.editCaption = QStringLiteral("修改人员通讯录");
    k.searchGroup = QStringLiteral("通讯录信息查询");
    const Qt::Alignment C = Qt::AlignCenter, L = Qt::AlignLeft | Qt::AlignVCenter;
    k.columns = {{"name", "姓名", 90, true, C},         {"sex", "性别", 56, true, C},
                 {"officephone", "办公电话", 110, true, C}, {"homephone", "住宅电话", 110, true, C},
                 {"mobilephone", "手机号码", 110, true, C}, {"oicq", "QQ号码", 100, true, C},
                 {"email", "电子邮箱", 120, true, L},      {"memo", "备注", 150, true, L}};
    k.footerTextField = QStringLiteral("name");
    k.countField = QStringLiteral("sex");
    k.nameField = QStringLiteral("name");
    k.select = QStringLiteral("name,sex,officephone,homephone,mobilephone,oicq,email,memo,id");
    // The picker button BtnSelect is tied to the name box NameEdt, which is also where focus
    // starts.
    k.pickerBeside = QStringLiteral("NameEdt");
    k.pickerName = QStringLiteral("BtnSelect");
    k.pickerHint = QStringLiteral("点击选择");
    k.firstFocus = QStringLiteral("NameEdt");

    // Name, sex, office phone, mobile and email pass a fifth string; home phone, QQ and memo leave
    // it out.
    Field name{"NameEdt", "姓        名", Box::Text, "Name", "Name"};
    name.listField = QStringLiteral("name");
    Field sex{"SexCmb", "性        别", Box::Combo, "Sex", "Sex"};
    sex.listField = QStringLiteral("sex");
    // The sex combo offers two fixed items; editable is also set on it, so the combo is not
    // limited to those two.
    sex.items = QStringList{QStringLiteral("男"), QStringLiteral("女")};
    sex.editable = true;
    // right is set on sex, home and qq, while email and memo set wide instead.
    sex.right = true;
    Field office{"BussPhoneEdt", "办公电话", Box::Text, "OfficePhone", "Phone1"};
    office.listField = QStringLiteral("officephone");
    Field home{"HousePhoneEdt", "住宅电话", Box::Text, "HomePhone"};
    home.listField = QStringLiteral("homephone");
    home.right = true;
    Field mobile{"MoblePhoneEdt", "手机号码", Box::Text, "MobilePhone", "Mobile"};
    mobile.listField = QStringLiteral("mobilephone");
    Field qq{"QQEdt", "QQ  号码", Box::Text, "OICQ"};
    qq.listField = QStringLiteral("oicq");
    qq.right = true;
    Field email{"EmailEdt", "电子邮箱", Box::Text, "Email", "Email"};
    email.listField = QStringLiteral("email");
    email.wide = true;
    Field memo{"MemoEdt", "备        注", Box::Text, "Memo"};
    memo.listField = QStringLiteral("memo");
    memo.wide = true;
    k.fields = {name, sex, office, home, mobile, qq, email, memo};

    // Both checks apply to the name box: it must be filled in, and it must not contain a quote.
    k.checks = {{Check::Required, "NameEdt", "提示", "请填写姓名！"},
                {Check::NoQuote, "NameEdt", "提示", "姓名中不能出现引号！"}};
    k.search = {{SearchItem::Text, "姓名", "name"},           {SearchItem::Text, "性别", "sex"},
                {SearchItem::Text, "QQ号码", "OICQ"},         {SearchItem::Text, "电子邮箱", "Email"},
                {SearchItem::Text, "住宅电话", "HomePhone"},  {SearchItem::Text, "办公电话", "OfficePhone"},
                {SearchItem::Text, "手机号码", "MobilePhone"}, {SearchItem::Text, "备注", "Memo"}};
    k.noEdit = QStringLiteral("表格内没有要修改的人员通讯录数据！");
    k.noDelete = QStringLiteral("表格内没有要删除的人员通讯录数据！");
    k.askDelete = QStringLiteral("确实要删除选中的这条通讯录数据吗？");
    k.report = [] { return Reports::txl(); };
    return k;
}

}  // namespace

const Kind &SubKinds::txl()
{
    // Built once on the first call; each caller gets a reference to the same Kind.
    static const Kind k = makeTxl();
    return k;
}
