#include "subrecords/dangfei.h"
#include "data/hcdata.h"
#include <QLineEdit>

// The kind is a brace-initialised table naming only what differs from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace Sub;

namespace {
Kind make()
{
    Kind k;
    k.table = QStringLiteral("dfgl");
    k.listClass = QStringLiteral("Tfrmdangfeimanage");
    k.entryClass = QStringLiteral("Tfrmdangfeimanage_add");
    k.searchClass = QStringLiteral("Tfrmdangfeimanage_search");
    k.listCaption = QStringLiteral("党费管理");
    k.addCaption = QStringLiteral("党费信息录入");
    k.editCaption = QStringLiteral("党费信息修改");
    k.searchCaption = QStringLiteral("查询");
    k.searchGroup = QStringLiteral("党费缴费信息查询");
    k.rightPrefix = QStringLiteral("dangfei");
    k.toolbar = plainToolbar();

    const Qt::Alignment C = Qt::AlignCenter, L = Qt::AlignLeft | Qt::AlignVCenter;
    k.columns = {{"BID", "编号", 70, true, C},
                 {"Name", "姓名", 74, true, C},
                 {"Department", "部门", 120, true, L},
                 {"EmployDate", "入本单位时间", 90, true, C},
                 {"JF_StartDate", "缴费起始时间", 80, true, C},
                 {"JF_EndDate", "缴费截止时间", 80, true, C},
                 {"JF_Money", "缴费金额", 76, true, C},
                 {"Pre_Jfsj", "上次缴费时间", 80, true, C},
                 {"Ljjfcs", "累计缴费次数", 76, true, C},
                 {"Bz", "备注", 120, true, L}};
    k.columnCaptions = {{"Department", "Department"}, {"EmployDate", "EmployDate"}};
    k.sumField = QStringLiteral("JF_Money");
    k.select = QStringLiteral("dfgl.bid,baseinfo.Name,baseinfo.Department,baseinfo.EmployDate,"
                              "dfgl.JF_StartDate,dfgl.JF_EndDate,dfgl.JF_Money,dfgl.Pre_Jfsj,"
                              "dfgl.Ljjfcs,dfgl.Bz,dfgl.id");

    Field indate{"InDateEdt", "入本单位时间", Box::Display};
    indate.person = QStringLiteral("EmployDate");
    indate.labelName = QStringLiteral("Lblrbdwsj");
    indate.captionOf = QStringLiteral("EmployDate");
    Field dept{"DeptEdt", "部    门", Box::Display};
    dept.person = QStringLiteral("Department");
    dept.labelName = QStringLiteral("Lbldept");
    dept.captionOf = QStringLiteral("Department");
    dept.right = true;
    Field start{"StartDateEdt", "缴费起始时间", Box::DateText, "JF_StartDate"};
    Field end{"EndDateEdt", "缴费截止时间", Box::DateText, "JF_EndDate"};
    end.right = true;
    Field money{"JfjeEdt", "缴费金额", Box::Amount, "JF_Money"};
    money.initial = QStringLiteral("0");
    money.maxLength = 13;
    // The employee's history, shown by the look-up and the picker, stored with the payment.
    Field last{"ScjfsjEdt", "上次缴费时间", Box::DateText, "Pre_Jfsj"};
    last.person = QStringLiteral("df_scjfsj");
    Field count{"LjjfcsEdt", "累次缴费次数", Box::Count, "Ljjfcs"};
    count.person = QStringLiteral("df_ljjfcs");
    count.initial = QStringLiteral("0");
    count.right = true;
    Field bz{"BzEdt", "备    注", Box::Text, "Bz"};
    bz.maxLength = 500;
    k.fields = {indate, dept, start, end, money, last, count, bz};

    k.checks = {{Check::IdGiven, "IDEdt", "提示", "请填写编号！"},
                {Check::Match, "IDEdt", "错误", "该编号与姓名不匹配，请检查！", Msg::Icon::Error},
                {Check::Required, "StartDateEdt", "提醒", "请填写缴费起始时间！"},
                {Check::Required, "EndDateEdt", "提醒", "请填写缴费截止时间！"},
                {Check::Required, "JfjeEdt", "提醒", "请填写缴费金额！"},
                {Check::Required, "LjjfcsEdt", "提醒", "请填写累计缴费次数！"}};
    k.dateMessage = QStringLiteral("请输入正确的日期格式！如：2007-08-08");
    k.amountMessage = QStringLiteral("输入的不是货币型数据！请检查。");

    k.search = {{SearchItem::Text, "编号", "dfgl.BID"},
                {SearchItem::Text, "姓名", "baseinfo.Name"},
                {SearchItem::Text, "部门", "baseinfo.Department"},
                {SearchItem::Date, "入本单位时间", "baseinfo.EmployDate"},
                {SearchItem::Date, "缴费起始时间", "dfgl.JF_StartDate"},
                {SearchItem::Date, "缴费截止时间", "dfgl.JF_EndDate"},
                {SearchItem::Date, "上次缴费时间", "dfgl.Pre_Jfsj"},
                {SearchItem::Text, "备注", "dfgl.Bz"}};

    k.noEdit = QStringLiteral("没有要修改的党费管理资料！");
    k.noDelete = QStringLiteral("没有要删除的党员缴费资料！");
    k.askDelete = QStringLiteral("确实要删除〖%1〗的本条党费缴费记录吗？");
    k.added = QStringLiteral("该人员的党费信息录入成功！");
    k.edited = QStringLiteral("该人员的党费信息修改成功！");
    k.report = [] { return Reports::dangfei(); };
    return k;
}
}  // namespace

const Kind &SubKinds::dangfei()
{
    static const Kind k = make();
    return k;
}

Tfrmdangfeimanage_add::Tfrmdangfeimanage_add(TSubListForm *list, bool add, QWidget *parent)
    : TSubEntryForm(SubKinds::dangfei(), list, add, parent)
{
    // Another number typed, or the boxes emptied after a save: nothing shown yet.
    connect(IDEdt, &QLineEdit::textChanged, this, [this] { m_filled = false; });
}

void Tfrmdangfeimanage_add::personFilled()
{
    m_filled = true;
    m_shownDate = text(QStringLiteral("ScjfsjEdt"));
    m_shownCount = text(QStringLiteral("LjjfcsEdt"));
}

void Tfrmdangfeimanage_add::collectForWrite()
{
    m_payment.bid = text(QStringLiteral("IDEdt"));
    m_payment.start = valueOf(*field(QStringLiteral("StartDateEdt")));
    m_payment.shownDate = valueOf(*field(QStringLiteral("ScjfsjEdt")));
    m_payment.shownCount = text(QStringLiteral("LjjfcsEdt")).toLongLong();
    m_payment.dateTyped = !m_filled || text(QStringLiteral("ScjfsjEdt")) != m_shownDate;
    m_payment.countTyped = !m_filled || text(QStringLiteral("LjjfcsEdt")) != m_shownCount;
}

// A payment takes the employee's history as stored when it is saved, not as
// shown when the employee was looked up: a payment saved meanwhile on another
// workstation counts. The record stays locked until the save ends; on a
// cluster both saves write the record, so the later commit fails and the save
// runs again with the new values.
bool Tfrmdangfeimanage_add::beforeWrite()
{
    if (m_add)
        m_stored = DangfeiStore::lockSummary(m_payment.bid);
    return true;
}

// The employee's summary follows the latest payment: after an add, and after
// an edit of the payment with the highest id (its start date, its count + 1).
// An edit of an older payment leaves the summary alone.
void Tfrmdangfeimanage_add::afterWrite(int id)
{
    if (m_add)
        DangfeiStore::added(id, m_payment, m_stored);
    else
        DangfeiStore::edited(id, m_payment.bid, m_payment.start, m_payment.shownCount);
}

Tfrmdangfeimanage_search::Tfrmdangfeimanage_search(TSubListForm *list, QWidget *parent)
    : TSubSearchForm(SubKinds::dangfei(), list, parent)
{
}

Tfrmdangfeimanage::Tfrmdangfeimanage(QWidget *parent) : TSubListForm(SubKinds::dangfei(), parent) {}

TSubEntryForm *Tfrmdangfeimanage::createEntry(bool add) { return new Tfrmdangfeimanage_add(this, add, this); }
TSubSearchForm *Tfrmdangfeimanage::createSearch() { return new Tfrmdangfeimanage_search(this, this); }
