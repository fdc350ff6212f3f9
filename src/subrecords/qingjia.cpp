/*
 * Builds the leave kind and the return-from-leave kind, and the four screens that use them. The
 * list opens the add or edit screen, the return screen or a reminder. The add screen proposes a
 * return date from the start date plus the day count. The return screen opens only the days and
 * the return date for editing. On every save, collectForWrite runs first and beforeWrite then
 * counts open leaves inside the write. A refusal is only recorded there, and the base form shows
 * it once the write has ended. kRefusal serves both that count and the unique key uq_qingjia_open,
 * so both paths show the same warning.
 */
#include "subrecords/qingjia.h"
#include "data/rights.h"
#include "grid/dbgrid.h"
#include "data/hcdata.h"
#include <QComboBox>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSqlError>
#include <QToolButton>
#include <memory>

// The kind is a brace-initialised table naming only what differs from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace Sub;


namespace {
// Used twice: by beforeWrite when the count finds an open leave, and through keyRefusals when the
// database rejects a row on uq_qingjia_open. Its control IDEdt is where showCheck puts the focus
// afterwards.
const Check kRefusal{Check::IdGiven, QStringLiteral("IDEdt"), QStringLiteral("提示"),
                     QStringLiteral("该人员已经请假，还未销假，不能再次请假！"), Msg::Icon::Warning};

// Runs once: qingjia() keeps the result in a function-local static, and makeXiaojia copies from
// that cached kind.
Kind make()
{
    Kind k;
    k.table = QStringLiteral("qingjia");
    k.listClass = QStringLiteral("Tfrmqingjia");
    k.entryClass = QStringLiteral("Tfrmqingjia_add");
    k.searchClass = QStringLiteral("Tfrmqingjia_search");
    k.listCaption = QStringLiteral("请销假管理");
    k.addCaption = QStringLiteral("请假信息录入");
    k.editCaption = QStringLiteral("请假信息修改");
    k.searchCaption = QStringLiteral("系统查询");
    k.searchGroup = QStringLiteral("请销假信息查询");
    k.rightPrefix = QStringLiteral("qingjia");
    // The add button is named QingJiaBtn, not AddBtn, so the base list does not connect it.
    // Tfrmqingjia connects it to AddBtnClick, and connects XiaojiaBtn and XiaoJiaAlertBtn to its
    // own slots.
    k.toolbar = {{"|", {}, {}},
                 {"QingJiaBtn", "请假", {}},
                 {"EditBtn", "修改", {}},
                 {"DeleteBtn", "删除", {}},
                 {"|", {}, {}},
                 {"XiaojiaBtn", "销假", {}},
                 {"|", {}, {}},
                 {"SearchBtn", "查找", {}},
                 {"RefreshBtn", "刷新", {}},
                 {"ExportBtn", "导出Excel", {}},
                 {"XiaoJiaAlertBtn", "销假提醒", "销假到期提醒"},
                 {"|", {}, {}},
                 {"PrintBtn", "报表打印", {}},
                 {"PrintEditBtn", "报表设计", {}},
                 {"|", {}, {}},
                 {"CloseBtn", "关闭", {}}};

    const Qt::Alignment C = Qt::AlignCenter;
    // followCurrentRow reads the zt column by name and compares it with Qingjia::kReturned, so
    // that field name must stay.
    k.columns = {{"zt", "是否销假", 65, true, C},        {"BID", "编号", 70, true, C},       {"Name", "姓名", 74, true, C},
                 {"Department", "部门", 80, true, C},    {"Qjrq", "请假日期", 70, true, C},  {"Qjts", "请假天数", 65, true, C},
                 {"Yuanyin", "请假原因", 150, true, C},  {"Pizhunren", "批准领导", 70, true, C}, {"Xjrq", "销假日期", 70, true, C}};
    // relabel replaces the Department column title with Reports::caption("Department"), but only
    // when that caption is not empty.
    k.columnCaptions = {{"Department", "Department"}};
    // qingjia.id must stay in the select, because currentId, rowOfId and fillFromRow all find the
    // row through the id column. BID and Name are read by fillFromRow for the number and name
    // boxes.
    k.select = QStringLiteral("qingjia.zt,qingjia.bid,baseinfo.Name,baseinfo.Department,baseinfo.EmployDate,"
                              "qingjia.Qjrq,qingjia.Qjts,qingjia.Yuanyin,qingjia.Pizhunren,qingjia.Xjrq,qingjia.id");

    // A read-only box with no column, so it is never written. It is filled from
    // baseinfo.Department when a person is looked up or picked, and FormShow retitles its label
    // from the Department caption.
    Field dept{"DeptEdt", "部    门", Box::Display};
    dept.person = QStringLiteral("Department");
    dept.labelName = QStringLiteral("Lbldept1");
    dept.captionOf = QStringLiteral("Department");
    Field from{"QJDate", "请假日期", Box::Picker, "Qjrq"};
    // resetForNext leaves the start date as it is, so several leaves entered one after another
    // share the same start date.
    from.keepOnReset = true;
    // A Count box: its validator accepts up to nine digits, runChecks limits it to five
    // characters, and on leave an empty box becomes 0, which then fails the NonZero check.
    Field days{"QjtsEdt", "请假天数", Box::Count, "Qjts"};
    days.right = true;
    days.initial = QStringLiteral("0");
    days.maxLength = 5;
    Field why{"QjyuanyinEdt", "请假原因", Box::Text, "Yuanyin"};
    why.maxLength = 500;
    Field who{"QjpizhunEdt", "批准领导", Box::Text, "Pizhunren"};
    who.maxLength = 100;
    // Still has a column, so the return date is written on add even while its box is disabled. On
    // add it holds the date that proposeReturn computed.
    Field back{"XJDate", "销假日期", Box::Picker, "Xjrq"};
    Field state{"IsXiaJiaCmb", "是否销假", Box::Combo, "Zt"};
    // kOpen comes first. On add the combo is disabled and stays at index 0, so every new leave is
    // stored open.
    state.items = QStringList{Qingjia::kOpen, Qingjia::kReturned};
    state.right = true;
    k.fields = {dept, from, days, why, who, back, state};

    // Checks run in this order and stop at the first failure. The number must be given before the
    // Match query checks that number and name belong to an active baseinfo row (sflz=0).
    k.checks = {{Check::IdGiven, "IDEdt", "提示", "请填写编号！"},
                {Check::Required, "QjyuanyinEdt", "提示", "请填写请假原因！"},
                {Check::NonZero, "QjtsEdt", "提示", "请假天数不能为：0！"},
                {Check::Match, "IDEdt", "错误", "编号与姓名不匹配，请检查！", Msg::Icon::Error}};

    k.search = {{SearchItem::Text, "编号", "qingjia.BID"},
                {SearchItem::Text, "姓名", "baseinfo.Name"},
                {SearchItem::Text, "部门", "baseinfo.Department"},
                {SearchItem::Date, "请假日期", "qingjia.Qjrq"},
                {SearchItem::Number, "请假天数", "qingjia.Qjts"},
                {SearchItem::Text, "请假原因", "qingjia.Yuanyin"},
                {SearchItem::Text, "批准领导", "qingjia.Pizhunren"},
                {SearchItem::Date, "销假日期", "qingjia.Xjrq"},
                {SearchItem::Choice, "是否销假", "qingjia.Zt", {Qingjia::kOpen, Qingjia::kReturned}}};

    // The one definition of "a return falls due": the list's button and the start-up count.
    k.alertDays = QStringLiteral("alerjia");
    // RunReminder lists rows whose Xjrq falls between today and today plus the alerjia setting and
    // that are still open. The literal in the condition is the same text as Qingjia::kOpen.
    // reminderCounts uses this same condition for its count.
    k.reminders = {{"XiaoJiaAlertBtn", "销假提醒", "qingjia.Xjrq", "(qingjia.zt='未销假')", "没有销假要到期的请假记录！"}};

    // showFailure compares this key name case-insensitively with the key named by a duplicate-key
    // DbError.
    k.keyRefusals = {{QStringLiteral("uq_qingjia_open"), kRefusal}};

    k.noEdit = QStringLiteral("没有要修改的请假情况数据！");
    k.noDelete = QStringLiteral("没有要删除的请销假数据！");
    k.askDelete = QStringLiteral("确实要删除〖%1〗的本条请销假记录吗？");
    k.added = QStringLiteral("请假信息资料录入成功！");
    k.edited = QStringLiteral("该人员的请假情况信息修改成功！");
    // The report is built only when printing or designing is asked for, not when the kind is
    // built.
    k.report = [] { return Reports::qingjia(); };
    return k;
}

// The same boxes; only the days, the return date and the status are written.
Kind makeXiaojia()
{
    // Starts from the cached leave kind, so the columns, toolbar and messages stay the same and
    // only what follows differs.
    Kind k = SubKinds::qingjia();
    k.entryClass = QStringLiteral("Tfrmqingjia_xiaojia");
    k.editCaption = QStringLiteral("销假");
    for (Field &f : k.fields) {
        if (f.control == QLatin1String("DeptEdt"))
            f.labelName = QStringLiteral("lbldept1");
        // The name moves to listField and column is emptied. editValues and the stored original
        // then skip the start date and approver, so the return save never writes them.
        if (f.control == QLatin1String("QJDate") || f.control == QLatin1String("QjpizhunEdt")) {
            f.listField = f.column;
            f.column.clear();
        }
        if (f.control == QLatin1String("QjyuanyinEdt"))
            f.column.clear();  // the reason is neither shown nor touched
    }
    // Only the day count is checked: the number and name boxes are disabled on this screen, so the
    // identity checks of the leave kind are not repeated.
    k.checks = {{Check::NonZero, "QjtsEdt", "提示", "请假天数不能为：0！"}};
    k.edited = QStringLiteral("保存成功！");
    return k;
}

// Sets the return date to the start date plus the typed day count; for example, start day D with 5
// days gives D+5. It returns unchanged if a box is missing or the count is empty. A count that
// does not parse gives 0, which makes the return date equal to the start date.
void proposeReturn(TSubEntryForm *f)
{
    auto *days = f->edit(QStringLiteral("QjtsEdt"));
    auto *from = qobject_cast<QDateEdit *>(f->box(QStringLiteral("QJDate")));
    auto *back = qobject_cast<QDateEdit *>(f->box(QStringLiteral("XJDate")));
    if (!days || !from || !back || days->text().trimmed().isEmpty())
        return;
    back->setDate(from->date().addDays(days->text().trimmed().toLongLong()));
}
}  // namespace

const Kind &SubKinds::qingjia()
{
    static const Kind k = make();
    return k;
}

const Kind &SubKinds::qingjiaXiaojia()
{
    static const Kind k = makeXiaojia();
    return k;
}


// ---------------------------------------------------------------------------

Tfrmqingjia_add::Tfrmqingjia_add(TSubListForm *list, bool add, QWidget *parent)
    : TSubEntryForm(SubKinds::qingjia(), list, add, parent)
{
    // A new leave starts open, so the state combo stays on kOpen and the return date is filled in
    // only from the day count.
    if (add) {
        // A new leave is open; its return date follows the day count.
        box(QStringLiteral("IsXiaJiaCmb"))->setEnabled(false);
        box(QStringLiteral("XJDate"))->setEnabled(false);
        proposeReturn(this);
    }
}

void Tfrmqingjia_add::collectForWrite()
{
    // Runs before beforeWrite on both paths: SureBtnClick calls it before SubStore::add, and the
    // collect hook of saveEdit calls it before editValues.
    m_bid = text(QStringLiteral("IDEdt"));
    m_state = text(QStringLiteral("IsXiaJiaCmb"));
}

// One open leave per employee. The count refuses what is already stored; a
// grant saved at the same moment elsewhere (another workstation, another node
// of a cluster) is refused by the key uq_qingjia_open with the same message.
// An edit that reopens a leave while another leave of the employee is open is
// refused the same way.
bool Tfrmqingjia_add::beforeWrite()
{
    // An edit that leaves the state as returned cannot create a second open leave, so the count is
    // skipped.
    if (!m_add && m_state != Qingjia::kOpen)
        return true;
    // On add, -1 excludes no row, so every open leave of the employee counts. On edit, m_rowId
    // excludes the edited row itself and also names whose person is counted.
    if (Qingjia::countOpen(m_bid, m_add ? -1 : m_rowId) == 0)
        return true;
    // Only records the refusal; returning false makes the write roll back, and the base form then
    // shows kRefusal.
    refuse(kRefusal);
    return false;
}

// Called by the base eventFilter after the day box loses focus and is accepted; an empty box has
// already become 0 by then.
void Tfrmqingjia_add::boxLeft(const QString &control)
{
    if (control == QLatin1String("QjtsEdt"))
        proposeReturn(this);
}

Tfrmqingjia_xiaojia::Tfrmqingjia_xiaojia(TSubListForm *list, QWidget *parent)
    : TSubEntryForm(SubKinds::qingjiaXiaojia(), list, false, parent)
{
    // Puts the state on kReturned before the boxes are disabled, so the save writes the leave as
    // returned. m_boxes also holds IDEdt and NameEdt, and the loop disables them too.
    setText(QStringLiteral("IsXiaJiaCmb"), Qingjia::kReturned);
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        it.value()->setEnabled(it.key() == QLatin1String("QjtsEdt") || it.key() == QLatin1String("XJDate"));
}

void Tfrmqingjia_xiaojia::boxLeft(const QString &control)
{
    if (control == QLatin1String("QjtsEdt"))
        proposeReturn(this);
}

Tfrmqingjia_search::Tfrmqingjia_search(TSubListForm *list, QWidget *parent)
    : TSubSearchForm(SubKinds::qingjia(), list, parent)
{
}

// ---------------------------------------------------------------------------

Tfrmqingjia::Tfrmqingjia(QWidget *parent) : TSubListForm(SubKinds::qingjia(), parent)
{
    // Opens the base add screen through the virtual createEntry, which gives a Tfrmqingjia_add.
    connect(toolButton(QStringLiteral("QingJiaBtn")), &QToolButton::clicked, this, &TSubListForm::AddBtnClick);
    connect(toolButton(QStringLiteral("XiaojiaBtn")), &QToolButton::clicked, this, &Tfrmqingjia::XiaojiaBtnClick);
    connect(toolButton(QStringLiteral("XiaoJiaAlertBtn")), &QToolButton::clicked, this, &Tfrmqingjia::XiaoJiaAlertBtnClick);
    // The button follows the current row however it moves (click, keys, reload, sort).
    GridModel *m = grid()->gridModel();
    // Any of these signals can change which row is current or what its zt holds, so each one
    // re-evaluates the return button.
    connect(grid()->selectionModel(), &QItemSelectionModel::currentChanged, this, &Tfrmqingjia::followCurrentRow);
    connect(m, &QAbstractItemModel::modelReset, this, &Tfrmqingjia::followCurrentRow);
    connect(m, &QAbstractItemModel::layoutChanged, this, &Tfrmqingjia::followCurrentRow);
    connect(m, &QAbstractItemModel::dataChanged, this, &Tfrmqingjia::followCurrentRow);
    connect(m, &QAbstractItemModel::rowsRemoved, this, &Tfrmqingjia::followCurrentRow);
}

void Tfrmqingjia::followCurrentRow()
{
    // With no current row, returned is false and the button stays enabled; XiaojiaBtnClick then
    // reports that there is nothing to return.
    const bool returned = hasCurrent() && grid()->currentValue(QStringLiteral("zt")).toString() == Qingjia::kReturned;
    toolButton(QStringLiteral("XiaojiaBtn"))->setEnabled(!returned);
}

TSubEntryForm *Tfrmqingjia::createEntry(bool add) { return new Tfrmqingjia_add(this, add, this); }
TSubSearchForm *Tfrmqingjia::createSearch() { return new Tfrmqingjia_search(this, this); }

void Tfrmqingjia::XiaojiaBtnClick()
{
    // This right is named in full here, unlike the add, edit and delete rights, which are built
    // from rightPrefix plus a suffix.
    if (!Rights::check(QStringLiteral("qingjia_xiaojia"), this))
        return;
    if (!hasCurrent()) {
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("没有要销假的请假数据！"));
        return;
    }
    // The unique_ptr deletes the dialog once exec returns; Qt removes a deleted child from its
    // parent.
    std::unique_ptr<Tfrmqingjia_xiaojia> f(new Tfrmqingjia_xiaojia(this, this));
    f->exec();
    // Checked again after the dialog closes, because a save replaces the row's zt value.
    followCurrentRow();
}

// Runs the kind's first reminder straight away; the leave kind defines only one.
void Tfrmqingjia::XiaoJiaAlertBtnClick() { RunReminder(0); }
