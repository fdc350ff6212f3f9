/*
 * Builds the employee transfer dialog and the table that drives the list of transfers. make fills
 * one Kind for the personchang table with its grid columns, select list and search fields, and
 * SubKinds::diaodong builds it once on first use. The dialog shows an active employee's current
 * job through personView and puts an editable after group beside it; afterValues reads that group
 * into baseinfo columns. SureBtnClick checks the input, then passes m_row, the person, a screen of
 * callbacks and the transfer details to ChangeStore::transfer, and acts on the outcome it returns.
 */
#include "changes/diaodong.h"
#include "ground/enterkey.h"
#include "ground/columnfit.h"
#include "ground/msgbox.h"
#include "changes/changestore.h"
#include "data/hcdata.h"
#include "reference/departpicker.h"
#include "data/editscreen.h"
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The kind is a brace-initialised table naming only what differs from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace Sub;

namespace {
Kind make()
{
    Kind k;
    k.table = QStringLiteral("personchang");
    k.listClass = QStringLiteral("Tfrmdiaodongsearch");
    k.entryClass = QStringLiteral("Tfrmdiaodongsearch_entry");
    k.searchClass = QStringLiteral("Tfrmdiaodong_search");
    k.listCaption = QStringLiteral("员工调动信息");
    k.searchGroup = QStringLiteral("人员调动信息查询");
    k.rightPrefix = QStringLiteral("diaodongsearch");
    k.gridHint = QStringLiteral("点击列头进行排序");
    k.toolbar = changeListToolbar();
    const Qt::Alignment C = Qt::AlignCenter, L = Qt::AlignLeft | Qt::AlignVCenter;
    // Thirteen columns, one for each select field except the trailing personchang.id; the two
    // department columns and Memo are left-aligned, the rest centred.
    k.columns = {{"bid", "编号", 80, true, C},          {"Name", "姓名", 80, true, C},
                 {"ChangDate", "调动日期", 80, true, C}, {"OldDeaPart", "原部门", 130, true, L},
                 {"NewDeaPart", "现部门", 130, true, L}, {"OldWorkType", "原工种", 80, true, C},
                 {"NewWorkType", "现工种", 80, true, C}, {"OldTech", "原职称", 80, true, C},
                 {"NewTech", "现职称", 80, true, C},     {"OldBuss", "原职务", 80, true, C},
                 {"NewBuss", "现职务", 80, true, C},     {"Operator", "登记人", 70, true, C},
                 {"Memo", "说明", 120, true, L}};
    k.footerTextField = QStringLiteral("bid");
    // Name is read from baseinfo, so the list query has to bring baseinfo in beside personchang;
    // id comes last and no column shows it.
    k.select = QStringLiteral("personchang.bid,baseinfo.Name,personchang.ChangDate,personchang.OldDeaPart,"
                              "personchang.NewDeaPart,personchang.OldWorkType,personchang.NewWorkType,"
                              "personchang.OldTech,personchang.NewTech,personchang.OldBuss,personchang.NewBuss,"
                              "personchang.Operator,personchang.Memo,personchang.id");
    k.search = {{SearchItem::Text, "编号", "personchang.BID"},       {SearchItem::Text, "姓名", "baseinfo.Name"},
                {SearchItem::Date, "调动日期", "personchang.ChangDate"}, {SearchItem::Text, "原部门", "personchang.OldDeaPart"},
                {SearchItem::Text, "现部门", "personchang.NewDeaPart"},  {SearchItem::Text, "原工种", "personchang.OldWorkType"},
                {SearchItem::Text, "现工种", "personchang.NewWorkType"}, {SearchItem::Text, "原职称", "personchang.OldTech"},
                {SearchItem::Text, "现职称", "personchang.NewTech"},     {SearchItem::Text, "原职务", "personchang.OldBuss"},
                {SearchItem::Text, "现职务", "personchang.NewBuss"},     {SearchItem::Text, "说明", "personchang.Memo"},
                {SearchItem::Text, "登记人", "personchang.Operator"}};
    k.noDelete = QStringLiteral("没有要删除的调动信息数据！");
    k.askDelete = QStringLiteral("确实要删除〖%1〗的本条调动信息记录吗？");
    // The report is made only when the lambda is called, not when the Kind is built.
    k.report = [] { return Reports::diaodong(); };
    return k;
}
}  // namespace

const Kind &SubKinds::diaodong()
{
    // A function-local static is built once, on the first call, and C++ makes that initialisation
    // thread-safe; every caller gets the same Kind.
    static const Kind k = make();
    return k;
}

Tfrmdiaodong::Tfrmdiaodong(const QString &bid, QWidget *parent) : QDialog(parent)
{
    using namespace Changes;
    setObjectName(QStringLiteral("Tfrmdiaodong"));
    setWindowTitle(QStringLiteral("员工调动"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // personView builds the top row and the before group; its boxes are copied into the public
    // members so the rest of the dialog uses them by name.
    const PersonView v = personView(this, "DiaoDongDTime", QStringLiteral("调动日期："), QStringLiteral("调动前信息"), "Dept1Edt");
    IDEdt = v.id;
    NameEdt = v.name;
    DiaoDongDTime = v.date;
    OperatorEdt = v.operatorBox;
    Dept1Edt = v.department;
    GongzongEdt = v.workType;
    ZhiwuEdt = v.business;
    ZhichengEdt = v.technical;

    auto *after = new QGroupBox(QStringLiteral("调动后信息"), this);
    auto *ag = new QGridLayout(after);
    DeptEdt = typedBox(after, "DeptEdt", 800);
    BtnSelectDept = new QToolButton(after);
    BtnSelectDept->setObjectName(QStringLiteral("BtnSelectDept"));
    BtnSelectDept->setText(QStringLiteral("…"));
    BtnSelectDept->setToolTip(QStringLiteral("点击选择部门"));
    // The three combos take their items from the dictionary named by the third argument, the same
    // names the reinstatement dialog loads.
    WorkTypeCmb = dictBox(after, "WorkTypeCmb", "worktype_set", 100);
    ZhiWuCmb = dictBox(after, "ZhiWuCmb", "business_set", 100);
    ZhiChengCmb = dictBox(after, "ZhiChengCmb", "technical_set", 100);
    addRow(ag, QStringLiteral("部    门："), DeptEdt, BtnSelectDept);
    addRow(ag, QStringLiteral("工    种："), WorkTypeCmb);
    addRow(ag, QStringLiteral("职    务："), ZhiWuCmb);
    addRow(ag, QStringLiteral("职    称："), ZhiChengCmb);

    auto *bottom = new QGridLayout;
    RemarkEdt = typedBox(this, "RemarkEdt", 500);
    addRow(bottom, QStringLiteral("说    明："), RemarkEdt);
    QHBoxLayout *buttons = okCancel(this, &SureBtn, &CancelBtn, "CancelBtn");

    auto *groups = new QHBoxLayout;
    groups->addWidget(v.before);
    groups->addWidget(after);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(v.top);
    lay->addLayout(groups);
    lay->addLayout(bottom);
    lay->addLayout(buttons);
    lay->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(560);

    // Enter moves down the after group's combos, then to the remark and to SureBtn; DeptEdt is not
    // in this chain.
    AccessUi::enterFocuses(WorkTypeCmb, ZhiWuCmb);
    AccessUi::enterFocuses(ZhiWuCmb, ZhiChengCmb);
    AccessUi::enterFocuses(ZhiChengCmb, RemarkEdt);
    AccessUi::enterFocuses(RemarkEdt, SureBtn);
    connect(SureBtn, &QPushButton::clicked, this, &Tfrmdiaodong::SureBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnSelectDept, &QToolButton::clicked, this, &Tfrmdiaodong::BtnSelectDeptClick);

    // When readActive finds no active employee, nothing is shown and m_row never gets an original;
    // the caller can tell through found().
    try {
        if (readActive(bid, &m_person)) {
            v.show(m_person);
            DeptEdt->setText(m_person.department);
            WorkTypeCmb->setEditText(m_person.workType);
            ZhiWuCmb->setEditText(m_person.business);
            ZhiChengCmb->setEditText(m_person.technical);
            // A save writes only what the clerk changes in the after group.
            m_row.setOriginal(m_person.id, m_person.stored, afterValues());
        }
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
}

// DeptEdt is passed so the department picker can fill it.
void Tfrmdiaodong::BtnSelectDeptClick() { PickDepartment(this, DeptEdt); }

QVariantMap Tfrmdiaodong::afterValues() const
{
    // Keys come from Changes::jobColumns by position: 0 department, 1 work type, 2 ZhiWu, 3
    // ZhiCheng; the show callback in SureBtnClick relies on the same order.
    const QStringList &c = Changes::jobColumns();
    return {{c[0], DeptEdt->text().trimmed()},
            {c[1], WorkTypeCmb->currentText().trimmed()},
            {c[2], ZhiWuCmb->currentText().trimmed()},
            {c[3], ZhiChengCmb->currentText().trimmed()}};
}

void Tfrmdiaodong::SureBtnClick()
{
    // Every value is trimmed, so a group holding only spaces counts as empty and the save is
    // refused.
    const QVariantMap typed = afterValues();
    bool empty = true;
    for (const QVariant &v : typed)
        empty = empty && v.toString().isEmpty();
    if (empty) {
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("请输入调动后的信息！"));
        DeptEdt->setFocus();
        return;
    }
    if (!ColumnFit::check(this))
        return;
    const QStringList &c = Changes::jobColumns();
    RowEdit::Screen screen = RowEditScreen(this);
    screen.caption = &Changes::jobCaption;
    // show writes a stored value back into its box: c[0] goes to DeptEdt, c[1] to WorkTypeCmb,
    // c[2] to ZhiWuCmb, and any other column to ZhiChengCmb.
    screen.show = [this, c](const QString &column, const QVariant &stored) {
        const QString t = stored.toString();
        if (column == c[0])
            DeptEdt->setText(t);
        else
            (column == c[1] ? WorkTypeCmb : column == c[2] ? ZhiWuCmb : ZhiChengCmb)->setEditText(t);
    };
    // Date, operator and memo are read once, before the store call; the department text is filled
    // later, when collect runs.
    ChangeStore::Transfer t;
    t.date = DiaoDongDTime->date();
    t.operatorName = OperatorEdt->text();
    t.memo = RemarkEdt->text().trimmed();
    // The department as the boxes were collected (a stored value taken in the question included).
    screen.collect = [this, &t] {
        // t is captured by reference, so collect may only run while SureBtnClick is still on the
        // stack, that is, inside ChangeStore::transfer.
        t.departmentText = DeptEdt->text();
        return afterValues();
    };
    RowEdit::Outcome r;
    try {
        // A DbError is reported and the dialog stays open with the clerk's entries intact.
        r = ChangeStore::transfer(m_row, m_person, screen, t);
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    // A cancelled question returns quietly; any outcome other than Saved or Cancelled is taken as
    // a change made elsewhere.
    if (r == RowEdit::Outcome::Cancelled)
        return;
    // Said after the rollback: no row stays locked while the message waits.
    if (r != RowEdit::Outcome::Saved) {
        Msg::warn(this, QStringLiteral("提示"), Changes::changedElsewhere());
        return;
    }
    Msg::info(this, QStringLiteral("提示"), QStringLiteral("保存成功！"));
    // The dialog closes with Accepted only after a successful save.
    accept();
}
