/*
 * Provides the archive list of resigned staff: baseinfo rows marked sflz=1, shown in a grid that
 * can be searched, printed and deleted from. make() builds the shared Kind once, from a field
 * table and fixed settings, and the list and search forms both read it. The constructor binds the
 * grid to baseinfo by id and turns the print button into a menu with two print actions. FormShow
 * loads the grid's columns and then the list. DeleteBtnClick checks the right, asks for
 * confirmation, deletes through ChangeStore and then reloads the grid.
 */
#include "changes/lizhi_history.h"
#include "changes/changestore.h"
#include "data/rights.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "data/captions.h"
#include "records/recordrules.h"
#include "ground/waitcursor.h"
#include <QMenu>
#include <QToolButton>

// The kind is a brace-initialised table naming only what differs from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace Sub;

namespace {
// Each row holds a label, a baseinfo field and a flag; a non-empty flag makes that field a date
// search item, and an empty flag makes it a text item.
const char *const kItems[][3] = {
    {"编号", "BID", ""},           {"姓名", "Name", ""},          {"曾用名", "Cym", ""},         {"性别", "Sex", ""},
    {"出生日期", "BirthDate", "d"}, {"籍贯", "NativePlace", ""},   {"民族", "Nation", ""},        {"政治面貌", "Polity", ""},
    {"入党团时间", "PolityDate", "d"}, {"婚姻状况", "Marriage", ""}, {"文化程度", "Literacy", ""}, {"毕业学校", "School", ""},
    {"所学专业", "Specialty", ""},   {"毕业时间", "Bysj", "d"},     {"户口所在地", "Hukou", ""},   {"参加工作时间", "JobDate", "d"},
    {"联系电话", "Phone1", ""},      {"手机号码", "Mobile", ""},    {"身份证号码", "CodeID", ""},  {"电子邮件", "Email", ""},
    {"家庭住址", "Address", ""},     {"兴趣爱好", "Interest", ""},  {"档案号", "dah", ""},         {"登记日期", "regdate", "d"},
    {"登记人", "reguser", ""},       {"部门", "Department", ""},    {"职称", "Technical", ""},     {"职称聘任时间", "TechnicalDate", "d"},
    {"职务", "Business", ""},        {"职务任职时间", "BusinessDate", "d"}, {"工种", "WorkType", ""}, {"入本单位时间", "EmployDate", "d"},
    {"户口是否挂靠", "Hkgk", ""},    {"户口挂靠时间", "Hkgksj", "d"}, {"户口迁出时间", "Hkqcsj", "d"}, {"转正定级情况", "Zzdjqk", ""},
    {"计划生育情况", "Jhsyqk", ""},  {"年度考核情况", "Ndkhqk", ""}, {"工资银行帐号", "Gongzi", ""}, {"住房公积金帐号", "Zhufang", ""},
    {"养老保险帐号", "Yanglao", ""}, {"医疗保险帐号", "Yiliao", ""}, {"个人简历", "grjl", ""},     {"家庭成员", "jtcy", ""},
    {"学历教育", "xljy", ""},        {"奖惩考核", "jckh", ""},      {"工作经历", "gzjl", ""}};

// Fields left unset keep the Kind defaults; footer and count fields are cleared so the list shows
// neither.
Kind make()
{
    Kind k;
    k.table = QStringLiteral("baseinfo");
    k.linked = false;
    k.baseCondition = QStringLiteral("sflz=1");
    k.listClass = QStringLiteral("Tfrmlizhi_history");
    k.searchClass = QStringLiteral("Tfrmlizhi_searchinfo");
    k.listCaption = QStringLiteral("离职员工历史档案信息");
    k.searchCaption = QStringLiteral("系统查询");
    k.searchGroup = QStringLiteral("人员离职历史资料查询");
    k.rightPrefix = QStringLiteral("lizhihistory");
    k.gridHint = QStringLiteral("点击列头进行排序");
    k.toolbar = changeListToolbar();
    k.footerTextField.clear();
    k.countField.clear();
    // Everything but the photograph and the résumé texts, which the grid
    // reads per record when a card, an export or a sort needs them.
    k.select = QStringLiteral(
        "id,BID,Name,Sex,BirthDate,NativePlace,Nation,Polity,PolityDate,Marriage,Literacy,School,Specialty,bysj,"
        "Hukou,JobDate,gl,Phone1,Mobile,CodeID,Email,Address,Interest,cym,dah,regdate,reguser,Department,Technical,"
        "TechnicalDate,Business,BusinessDate,WorkType,EmployDate,bdwgl,Gongzi,Zhufang,Yanglao,Yiliao,hkgk,hkgksj,"
        "zzdjqk,jhsyqk,hkqcsj,ndkhqk,p_type,sflz,df_scjfsj,df_ljjfcs,back1,back2,back3,back4");
    // Search items follow the table's order, so for example BirthDate becomes the fifth item and
    // is a Date item.
    for (const auto &i : kItems)
        k.search << SearchItem{*i[2] ? SearchItem::Date : SearchItem::Text, QString::fromUtf8(i[0]), QString::fromLatin1(i[1])};
    k.noDelete = QStringLiteral("没有要删除的人员离职历史信息数据！");
    k.report = [] { return Reports::lizhiHistory(); };
    return k;
}

// Printouts take their fixed texts from the same report that the Kind returns, so cards and row
// prints carry the same titles.
QMap<QString, QString> archiveTitle() { return Reports::lizhiHistory().fixedTexts; }
}  // namespace

const Kind &SubKinds::lizhiHistory()
{
    // A function-local static, built on the first call and shared by every form after that.
    static const Kind k = make();
    return k;
}

Tfrmlizhi_history::Tfrmlizhi_history(QWidget *parent) : TSubListForm(SubKinds::lizhiHistory(), parent)
{
    m_grid->setObjectName(QStringLiteral("DBGridEH"));
    m_grid->gridModel()->setRecordSource(QStringLiteral("baseinfo"), QStringLiteral("id"));
    // The print button offers the selected rows or all rows; PrintBtnClick is not used here.
    QToolButton *print = toolButton(QStringLiteral("PirntBtn"));
    // Removes every connection from the button to this form, so that a click only opens the menu.
    disconnect(print, nullptr, this, nullptr);
    auto *menu = new QMenu(print);
    QAction *sel = menu->addAction(QStringLiteral("打印选中行"));
    sel->setObjectName(QStringLiteral("pop_print_select"));
    QAction *all = menu->addAction(QStringLiteral("打印全部行"));
    all->setObjectName(QStringLiteral("pop_print_all"));
    connect(sel, &QAction::triggered, this, &Tfrmlizhi_history::PrintSelectClick);
    connect(all, &QAction::triggered, this, &Tfrmlizhi_history::PrintAllClick);
    print->setMenu(menu);
    // InstantPopup opens the menu on any press of the button, without a separate arrow.
    print->setPopupMode(QToolButton::InstantPopup);
}

void Tfrmlizhi_history::FormShow()
{
    WaitCursor wait;
    try {
        // A DbError from loading either the columns or the list is shown to the user and not
        // thrown further.
        m_grid->setColumns(GridColumns::load());
        loadList();
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
}

void Tfrmlizhi_history::PrintSelectClick() { PrintSelectedRows(this, m_grid, archiveTitle()); }
void Tfrmlizhi_history::PrintAllClick() { PrintAllRows(this, m_grid, archiveTitle()); }

void Tfrmlizhi_history::DeleteBtnClick()
{
    if (!Rights::check(QStringLiteral("lizhihistory_delete"), this))
        return;
    // Without a current row there is nothing to delete, so the form shows the kind's noDelete
    // text.
    if (!hasCurrent()) {
        Msg::info(this, QStringLiteral("提示"), m_kind.noDelete);
        return;
    }
    const GridModel *m = m_grid->gridModel();
    QList<int> rows = m_grid->selectedRows();
    // With three rows selected the question gives the count 3; with one or no rows selected, only
    // the current row is deleted and the question names that person.
    const bool many = rows.size() > 1;
    if (!many)
        rows = {m_grid->currentRow()};
    const QString question =
        many ? QStringLiteral("确实要删除选中的这些员工离职历史记录吗？  (共选中：%1条)").arg(rows.size())
             : QStringLiteral("确实要删除〖%1〗的本条离职历史信息记录吗？").arg(m->value(rows.first(), QStringLiteral("Name")).toString());
    if (!Msg::ask(this, QStringLiteral("提示"), question))
        return;
    // Each record is identified to the store by both its id and its BID.
    QList<RecordRules::RecordKey> keys;
    for (int r : rows)
        keys << RecordRules::RecordKey{m->value(r, QStringLiteral("id")).toInt(), m->value(r, QStringLiteral("BID")).toString()};
    QString missing;
    bool gone = false;
    try {
        WaitCursor wait;
        // A false result means some records no longer existed; missing receives their numbers for
        // the batch warning.
        gone = !ChangeStore::deleteResigned(keys, &missing);
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    if (gone) {
        if (many)
            Msg::warn(this, QStringLiteral("批量删除错误"), QStringLiteral("所选择编号为：%1 的员工不存在，可能已被其它客户端删除！").arg(missing));
        else
            Msg::warn(this, QStringLiteral("提醒"), QStringLiteral("准备删除的这个离职员工记录不存在，可能已经被其它客户端删除！"));
        // The grid is not reloaded on this path, so it keeps showing the rows it had.
        return;
    }
    try {
        // The records are already gone by this point, so a failed reload is reported but the
        // success message still follows.
        reload();
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
    if (many)
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("数据批量删除成功！"));
    else
        Msg::info(this, QStringLiteral("提醒"), QStringLiteral("所选离职员工历史档案记录删除成功！"));
}
