/*
 * Builds the reinstatement dialog and the table that drives the reinstatement list. make fills a
 * Kind for the fzda table, and SubKinds::fuzhi builds it once. The dialog lists resignation
 * records of resigned employees from lzda joined to baseinfo; clicking a row copies it into the
 * boxes and records them in m_row as the original, keyed by the lzda id. SureBtnClick checks the
 * choice, the department and the reason, asks whether the employee number is held by an active
 * record, collects the changed columns and calls ChangeStore::reinstate, then clears the form and
 * reloads the list.
 */
#include "changes/fuzhi.h"
#include "ground/enterkey.h"
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "changes/changeparts.h"
#include "changes/changestore.h"
#include "ground/columnfit.h"
#include "data/clock.h"
#include "data/hcdata.h"
#include "records/recordrules.h"
#include "reference/departpicker.h"
#include "reference/dictionaries.h"
#include "ground/waitcursor.h"
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The kind is a brace-initialised table naming only what differs from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace Sub;

namespace {
// The caption shared by every message box in this file.
const QString kTip = QStringLiteral("提示");

Kind make()
{
    Kind k;
    k.table = QStringLiteral("fzda");
    k.listClass = QStringLiteral("Tfrmfuzhisearch");
    k.entryClass = QStringLiteral("Tfrmfuzhisearch_entry");
    k.searchClass = QStringLiteral("Tfrmfuzhi_search");
    k.listCaption = QStringLiteral("员工复职信息");
    k.searchGroup = QStringLiteral("人员复职信息查询");
    k.rightPrefix = QStringLiteral("fuzhisearch");
    k.gridHint = QStringLiteral("点击列头进行排序");
    k.toolbar = changeListToolbar();
    const Qt::Alignment C = Qt::AlignCenter, L = Qt::AlignLeft | Qt::AlignVCenter;
    // Sixteen columns, one for each select field except the trailing fzda.id; the Lz_ fields carry
    // the resignation side of a record and the Fz_ fields the reinstatement side.
    k.columns = {{"bid", "编号", 80, true, C},               {"Name", "姓名", 80, true, C},
                 {"Lz_Date", "离职日期", 70, true, C},        {"Lz_Dept1", "离职前部门", 120, true, C},
                 {"Lz_WorkType", "离职前工种", 75, true, C},  {"Lz_Zw", "离职前职务", 75, true, C},
                 {"Lz_Zc", "离职前职称", 75, true, C},        {"Lz_Reg", "登记人", 70, true, C},
                 {"Lz_Reson", "离职原因", 100, true, C},      {"Fz_Dept1", "复职后部门", 120, true, C},
                 {"Fz_WorkType", "复职后工种", 75, true, C},  {"Fz_Zc", "复职后职称", 75, true, C},
                 {"Fz_Zw", "复职后职务", 75, true, C},        {"Fz_Date", "复职日期", 70, true, C},
                 {"Fz_Reg", "登记人", 70, true, C},           {"Fz_Reson", "复职原因", 100, true, L}};
    k.footerTextField = QStringLiteral("bid");
    k.select = QStringLiteral("fzda.bid,baseinfo.Name,fzda.Lz_Date,fzda.Lz_Dept1,fzda.Lz_WorkType,fzda.Lz_Zw,fzda.Lz_Zc,"
                              "fzda.Lz_Reg,fzda.Lz_Reson,fzda.Fz_Dept1,fzda.Fz_WorkType,fzda.Fz_Zc,fzda.Fz_Zw,fzda.Fz_Date,"
                              "fzda.Fz_Reg,fzda.Fz_Reson,fzda.id");
    // Lz_Date and Fz_Date are the only date searches; every other field is searched as text.
    k.search = {{SearchItem::Text, "编号", "fzda.BID"},            {SearchItem::Text, "姓名", "baseinfo.Name"},
                {SearchItem::Date, "离职日期", "fzda.Lz_Date"},     {SearchItem::Text, "离职前部门", "fzda.Lz_Dept1"},
                {SearchItem::Text, "离职前工种", "fzda.Lz_WorkType"}, {SearchItem::Text, "离职前职务", "fzda.Lz_Zw"},
                {SearchItem::Text, "离职前职称", "fzda.Lz_Zc"},      {SearchItem::Text, "离职原因", "fzda.Lz_Reson"},
                {SearchItem::Text, "离职登记人", "fzda.Lz_Reg"},     {SearchItem::Text, "复职后部门", "fzda.Fz_Dept1"},
                {SearchItem::Text, "复职后工种", "fzda.Fz_WorkType"}, {SearchItem::Text, "复职后职称", "fzda.Fz_Zc"},
                {SearchItem::Text, "复职后职务", "fzda.Fz_Zw"},      {SearchItem::Date, "复职日期", "fzda.Fz_Date"},
                {SearchItem::Text, "复职原因", "fzda.Fz_Reson"},     {SearchItem::Text, "复职登记人", "fzda.Fz_Reg"}};
    k.noDelete = QStringLiteral("没有要删除的复职信息数据！");
    k.askDelete = QStringLiteral("确实要删除〖%1〗的本条复职信息记录吗？");
    k.report = [] { return Reports::fuzhi(); };
    return k;
}

}  // namespace

const Kind &SubKinds::fuzhi()
{
    static const Kind k = make();
    return k;
}

Tfrmfuzhi::Tfrmfuzhi(QWidget *parent) : QDialog(parent)
{
    using namespace Changes;
    setObjectName(QStringLiteral("Tfrmfuzhi"));
    setWindowTitle(QStringLiteral("员工复职"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *find = new QGroupBox(this);
    auto *fl = new QHBoxLayout(find);
    SearchEdt = typedBox(find, "SearchEdt", 100);
    SearchBtn = new QPushButton(QStringLiteral("查询(&S)"), find);
    SearchBtn->setObjectName(QStringLiteral("SearchBtn"));
    AllBtn = new QPushButton(QStringLiteral("全部(&A)"), find);
    AllBtn->setObjectName(QStringLiteral("AllBtn"));
    // Neither search button is auto-default, so a focused search button does not become the
    // dialog's default and take Enter.
    for (QPushButton *b : {SearchBtn, AllBtn})
        b->setAutoDefault(false);
    fl->addWidget(new QLabel(QStringLiteral("已离职员工编号或姓名："), find));
    fl->addWidget(SearchEdt, 1);
    fl->addWidget(SearchBtn);
    fl->addWidget(AllBtn);

    auto *listBox = new QGroupBox(QStringLiteral("已离职员工列表"), this);
    auto *ll = new QVBoxLayout(listBox);
    DBGridEh1 = new DBGridEh(listBox);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    const Qt::Alignment C = Qt::AlignCenter, L = Qt::AlignLeft | Qt::AlignVCenter;
    // These field names are those of the resigned-employee query; chooseRow and typedValues read
    // LZ_Dept1, LZ_GZ, LZ_ZC and LZ_ZW by the same names.
    DBGridEh1->setColumns({{"BID", "编号", 65, true, C},      {"Name", "姓名", 65, true, C},
                           {"LZ_Dept1", "部门", 100, true, C}, {"LZ_GZ", "工种", 60, true, C},
                           {"LZ_ZC", "职称", 74, true, C},     {"LZ_ZW", "职务", 74, true, C},
                           {"LZ_Date", "离职日期", 74, true, C}, {"LZ_YY", "离职原因", 70, true, L},
                           {"LZ_Reg", "登记人", 65, true, C}});
    ll->addWidget(DBGridEh1->container());

    auto *after = new QGroupBox(QStringLiteral("员工复职后信息"), this);
    auto *ag = new QGridLayout(after);
    IDEdt = shownBox(after, "IDEdt");
    NameEdt = shownBox(after, "NameEdt");
    DeptEdt = typedBox(after, "DeptEdt", 800);
    BtnSelectDept = new QToolButton(after);
    BtnSelectDept->setObjectName(QStringLiteral("BtnSelectDept"));
    BtnSelectDept->setText(QStringLiteral("…"));
    BtnSelectDept->setToolTip(QStringLiteral("点击选择部门"));
    WorkTypeCmb = dictBox(after, "WorkTypeCmb", "worktype_set", 100);
    ZhiChengCmb = dictBox(after, "ZhiChengCmb", "technical_set", 100);
    ZhiWuCmb = dictBox(after, "ZhiWuCmb", "business_set", 100);
    FuzhiDTime = dateBox(after, "FuzhiDTime");
    RemarkEdt = typedBox(after, "RemarkEdt", 500);
    OperatorEdt = shownBox(after, "OpreatorEdt");
    addRow(ag, QStringLiteral("编    号："), IDEdt);
    addRow(ag, QStringLiteral("姓    名："), NameEdt);
    addRow(ag, QStringLiteral("部    门："), DeptEdt, BtnSelectDept);
    addRow(ag, QStringLiteral("工    种："), WorkTypeCmb);
    addRow(ag, QStringLiteral("职    称："), ZhiChengCmb);
    addRow(ag, QStringLiteral("职    务："), ZhiWuCmb);
    addRow(ag, QStringLiteral("复职日期："), FuzhiDTime);
    addRow(ag, QStringLiteral("复职原因："), RemarkEdt);
    addRow(ag, QStringLiteral("登 记 人："), OperatorEdt);

    QHBoxLayout *buttons = okCancel(this, &SureBtn, &BitBtn2, "BitBtn2");

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(find);
    lay->addWidget(listBox, 1);
    lay->addWidget(after);
    lay->addLayout(buttons);
    resize(720, 680);

    // Enter in SearchEdt runs the search; in the other boxes it moves focus down the after group
    // to SureBtn.
    AccessUi::onEnter(SearchEdt, [this] { SearchBtnClick(); });
    AccessUi::enterFocuses(WorkTypeCmb, ZhiChengCmb);
    AccessUi::enterFocuses(ZhiChengCmb, ZhiWuCmb);
    AccessUi::enterFocuses(ZhiWuCmb, FuzhiDTime);
    AccessUi::enterFocuses(FuzhiDTime, RemarkEdt);
    AccessUi::enterFocuses(RemarkEdt, SureBtn);
    connect(SearchBtn, &QPushButton::clicked, this, &Tfrmfuzhi::SearchBtnClick);
    connect(AllBtn, &QPushButton::clicked, this, &Tfrmfuzhi::AllBtnClick);
    connect(SureBtn, &QPushButton::clicked, this, &Tfrmfuzhi::SureBtnClick);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnSelectDept, &QToolButton::clicked, this, [this] { PickDepartment(this, DeptEdt); });
    // Only a mouse click on a row fills the boxes; moving the current row with the keyboard leaves
    // the choice as it was.
    connect(DBGridEh1, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) { chooseRow(i.row()); });
    // The constructor ends as the All button does: dictionaries refilled, date reset and the full
    // list loaded.
    AllBtnClick();
}

void Tfrmfuzhi::keyPressEvent(QKeyEvent *e)
{
    // Escape reloads the full list instead of closing, since QDialog's own handler, which rejects
    // on Escape, is skipped.
    if (e->key() == Qt::Key_Escape) {
        AllBtnClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

void Tfrmfuzhi::loadResigned(const QString &text)
{
    // Resignation records of resigned records only; the record's id goes with each row.
    QString sql = QStringLiteral("select lzda.*,baseinfo.Name,baseinfo.id as person_id from lzda,baseinfo where ") +
                  RecordRules::personJoin(QStringLiteral("lzda")) + QStringLiteral(" and baseinfo.sflz=1");
    QVariantList binds;
    // A null text loads every resigned record; an empty but non-null text would add the filter and
    // match only an empty BID or name. AllBtnClick passes QString(), and SearchBtnClick refuses
    // empty text before it gets here.
    if (!text.isNull()) {
        sql += QStringLiteral(" and (lzda.BID=? or baseinfo.Name=?)");
        binds << text << text;
    }
    // Rows are ordered by lzda.id; the search text is bound to the placeholders, not pasted into
    // the SQL.
    QSqlQuery q = DM->run(sql + QStringLiteral(" order by lzda.id"), binds);
    DBGridEh1->loadQuery(q);
}

void Tfrmfuzhi::AllBtnClick()
{
    // The date goes back to today on every call, Escape included.
    FuzhiDTime->setDate(Clock::today());
    // Each combo is refilled from its dictionary without losing what was typed: the text is saved,
    // the items replaced, the selection cleared and the text put back. A failed dictionary read
    // leaves that combo with no items but keeps its text.
    for (auto [box, table] : {std::pair{WorkTypeCmb, "worktype_set"}, {ZhiChengCmb, "technical_set"}, {ZhiWuCmb, "business_set"}}) {
        const QString keep = box->currentText();
        box->clear();
        try {
            box->addItems(DictionaryValues(QString::fromLatin1(table)));
        } catch (const DbError &) {
        }
        box->setCurrentIndex(-1);
        box->setEditText(keep);
    }
    OperatorEdt->setText(CurrentOperator);
    try {
        loadResigned(QString());
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
    SearchEdt->setFocus();
}

void Tfrmfuzhi::SearchBtnClick()
{
    const QString text = SearchEdt->text().trimmed();
    if (text.isEmpty()) {
        Msg::info(this, kTip, QStringLiteral("请输入查询条件！"));
        SearchEdt->setFocus();
        return;
    }
    try {
        loadResigned(text);
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    // An empty result clears the boxes so no choice from the earlier list stays savable; a
    // non-empty result keeps the earlier choice.
    if (DBGridEh1->gridModel()->rowCount() == 0)
        clearBoxes();
}

void Tfrmfuzhi::clearBoxes()
{
    m_chosen.clear();
    // A fresh lzda RowEdit replaces m_row, so no original from the last choice survives.
    m_row = RowEdit(QStringLiteral("lzda"));
    for (QLineEdit *e : {IDEdt, NameEdt, DeptEdt, RemarkEdt})
        e->clear();
    // Each combo gets both no selected item and an empty edit text.
    for (QComboBox *c : {WorkTypeCmb, ZhiChengCmb, ZhiWuCmb}) {
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
}

void Tfrmfuzhi::chooseRow(int row)
{
    const GridModel *m = DBGridEh1->gridModel();
    // Rows outside the model, such as -1 from an invalid index, are ignored.
    if (row < 0 || row >= m->rowCount())
        return;
    // m_chosen holds the whole row, including the id and person_id the query adds.
    m_chosen = m->rowValues(row);
    auto v = [&](const char *f) { return GridModel::displayText(m->value(row, QString::fromLatin1(f))); };
    IDEdt->setText(v("BID"));
    NameEdt->setText(v("Name"));
    DeptEdt->setText(v("LZ_Dept1"));
    WorkTypeCmb->setEditText(v("LZ_GZ"));
    ZhiChengCmb->setEditText(v("LZ_ZC"));
    ZhiWuCmb->setEditText(v("LZ_ZW"));
    RemarkEdt->clear();
    QVariantMap stored;
    // The keys come from typedValues, so stored holds the row's raw values for exactly the four
    // boxes, while the third argument holds the trimmed text just shown; both are kept in m_row
    // under the lzda id.
    for (const QString &c : typedValues().keys())
        stored.insert(c, m_chosen.value(c));
    m_row.setOriginal(m_chosen.value(QStringLiteral("id")), stored, typedValues());
}

QVariantMap Tfrmfuzhi::typedValues() const
{
    return {{QStringLiteral("LZ_Dept1"), DeptEdt->text().trimmed()},
            {QStringLiteral("LZ_GZ"), WorkTypeCmb->currentText().trimmed()},
            {QStringLiteral("LZ_ZC"), ZhiChengCmb->currentText().trimmed()},
            {QStringLiteral("LZ_ZW"), ZhiWuCmb->currentText().trimmed()}};
}

void Tfrmfuzhi::SureBtnClick()
{
    // Both the ID box and m_chosen are checked; clearBoxes empties both together.
    if (IDEdt->text().trimmed().isEmpty() || m_chosen.isEmpty()) {
        Msg::info(this, kTip, QStringLiteral("请先在表格里选取要复职的人员！"));
        DBGridEh1->setFocus();
        return;
    }
    if (DeptEdt->text().trimmed().isEmpty()) {
        Msg::info(this, kTip, QStringLiteral("部门不能为空！"));
        DeptEdt->setFocus();
        return;
    }
    if (RemarkEdt->text().trimmed().isEmpty()) {
        Msg::info(this, kTip, QStringLiteral("请填写复职原因！"));
        RemarkEdt->setFocus();
        return;
    }
    if (!ColumnFit::check(this))
        return;
    ChangeStore::Reinstatement r;
    // The key is the lzda id that chooseRow gave m_row.
    r.resignationId = m_row.key();
    r.personId = m_chosen.value(QStringLiteral("person_id"));
    r.bid = m_chosen.value(QStringLiteral("BID")).toString();
    r.name = NameEdt->text().trimmed();
    try {
        // Any count above zero means another active record holds this BID, and the clerk is told
        // which number the returning employee will get instead.
        r.numberTaken = ChangeStore::activeWith(r.bid) > 0;
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    if (r.numberTaken)
        Msg::info(this, kTip,
                  QStringLiteral("当前已存在〖") + r.bid + QStringLiteral("〗编号,该复职人员\n\n编号系统将重新命名为〖") +
                      ChangeStore::renamedNumber(r.bid) + QStringLiteral("〗！"));
    r.typed = typedValues();
    // changedColumns compares the current boxes with what chooseRow recorded.
    r.changed = m_row.changedColumns(r.typed);
    r.date = FuzhiDTime->date();
    r.reason = RemarkEdt->text().trimmed();
    r.operatorName = OperatorEdt->text().trimmed();
    QString problem;
    try {
        // WaitCursor is destroyed at the end of the try block, before any message box is shown.
        WaitCursor wait;
        // reinstate reports a refusal as a non-empty string and a database failure as DbError;
        // only an empty string counts as saved.
        problem = ChangeStore::reinstate(r);
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    if (!problem.isEmpty()) {
        Msg::warn(this, kTip, problem);
        return;
    }
    // onSaved runs only if set, and before the success message.
    if (onSaved)
        onSaved();
    Msg::info(this, kTip, QStringLiteral("保存成功！"));
    // After a save the form starts over: choice, boxes and search text are cleared and the full
    // list is reloaded.
    clearBoxes();
    SearchEdt->clear();
    try {
        loadResigned(QString());
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
}
