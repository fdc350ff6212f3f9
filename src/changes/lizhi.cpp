/*
 * Builds the resignation dialog and the table that drives the resignation list. make fills a Kind
 * for the lzda table, and SubKinds::lizhi builds it once. The dialog shows an active employee
 * through personView and asks only for a reason; m_row gets the employee's id with sflz at 0.
 * SureBtnClick checks the reason and passes m_row, the person, a screen and a Resignation to
 * ChangeStore::resign, closing on Saved and warning otherwise.
 */
#include "changes/lizhi.h"
#include "ground/enterkey.h"
#include "ground/columnfit.h"
#include "ground/msgbox.h"
#include "changes/changestore.h"
#include "data/hcdata.h"
#include "data/editscreen.h"
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The kind is a brace-initialised table naming only what differs from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace Sub;

namespace {
Kind make()
{
    Kind k;
    k.table = QStringLiteral("lzda");
    k.listClass = QStringLiteral("Tfrmlizhisearch");
    k.entryClass = QStringLiteral("Tfrmlizhisearch_entry");
    k.searchClass = QStringLiteral("Tfrmlizhi_search");
    k.listCaption = QStringLiteral("员工离职信息");
    k.searchGroup = QStringLiteral("人员离职信息查询");
    k.rightPrefix = QStringLiteral("lizhisearch");
    k.gridHint = QStringLiteral("点击列头进行排序");
    k.toolbar = changeListToolbar();
    const Qt::Alignment C = Qt::AlignCenter, L = Qt::AlignLeft | Qt::AlignVCenter;
    // Nine columns, one for each select field except the trailing lzda.id; the reinstatement
    // dialog reads LZ_Dept1, LZ_GZ, LZ_ZC and LZ_ZW under these names.
    k.columns = {{"bid", "编号", 80, true, C},           {"Name", "姓名", 80, true, C},
                 {"LZ_Date", "离职日期", 80, true, C},    {"LZ_Dept1", "离职前部门", 120, true, L},
                 {"LZ_GZ", "离职前工种", 80, true, C},    {"LZ_ZW", "离职前职务", 80, true, C},
                 {"LZ_ZC", "离职前职称", 80, true, C},    {"LZ_Reg", "登记人", 80, true, C},
                 {"LZ_YY", "离职原因", 120, true, C}};
    k.footerTextField = QStringLiteral("bid");
    k.select = QStringLiteral("lzda.bid,baseinfo.Name,lzda.LZ_Date,lzda.LZ_Dept1,lzda.LZ_GZ,lzda.LZ_ZW,lzda.LZ_ZC,"
                              "lzda.LZ_Reg,lzda.LZ_YY,lzda.id");
    k.search = {{SearchItem::Text, "编号", "lzda.BID"},        {SearchItem::Text, "姓名", "baseinfo.Name"},
                {SearchItem::Date, "离职日期", "lzda.LZ_Date"}, {SearchItem::Text, "离职前部门", "lzda.LZ_Dept1"},
                {SearchItem::Text, "离职前工种", "lzda.LZ_GZ"}, {SearchItem::Text, "离职前职务", "lzda.LZ_ZW"},
                {SearchItem::Text, "离职前职称", "lzda.LZ_ZC"}, {SearchItem::Text, "离职原因", "lzda.LZ_YY"},
                {SearchItem::Text, "登记人", "lzda.LZ_Reg"}};
    k.noDelete = QStringLiteral("没有要删除的离职信息数据！");
    k.askDelete = QStringLiteral("确实要删除〖%1〗的本条离职信息记录吗？");
    k.report = [] { return Reports::lizhi(); };
    return k;
}
}  // namespace

const Kind &SubKinds::lizhi()
{
    static const Kind k = make();
    return k;
}

Tfrmlizhi::Tfrmlizhi(const QString &bid, QWidget *parent) : QDialog(parent)
{
    using namespace Changes;
    setObjectName(QStringLiteral("Tfrmlizhi"));
    setWindowTitle(QStringLiteral("员工离职"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    const PersonView v = personView(this, "LizhiDTime", QStringLiteral("离职日期："), QStringLiteral("离职前信息"), "DeptEdt");
    IDEdt = v.id;
    NameEdt = v.name;
    LizhiDTime = v.date;
    OperatorEdt = v.operatorBox;
    DeptEdt = v.department;
    GongzongEdt = v.workType;
    ZhiwuEdt = v.business;
    ZhichengEdt = v.technical;

    auto *bottom = new QGridLayout;
    // The reasons offered come from the ligang_set dictionary.
    ResonCmb = dictBox(this, "ResonCmb", "ligang_set", 200);
    addRow(bottom, QStringLiteral("离职原因："), ResonCmb);
    QHBoxLayout *buttons = okCancel(this, &SureBtn, &BitBtn2, "BitBtn2");

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(v.top);
    lay->addWidget(v.before);
    lay->addLayout(bottom);
    lay->addLayout(buttons);
    lay->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(380);

    AccessUi::enterFocuses(ResonCmb, SureBtn);
    connect(SureBtn, &QPushButton::clicked, this, &Tfrmlizhi::SureBtnClick);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    try {
        if (readActive(bid, &m_person)) {
            v.show(m_person);
            // The one column a resignation changes.
            const QVariantMap active{{QStringLiteral("sflz"), 0}};
            // Stored and typed are the same map, so m_row starts with no change.
            m_row.setOriginal(m_person.id, active, active);
        }
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
    // Focus goes to the reason whether or not an employee was found.
    ResonCmb->setFocus();
}

void Tfrmlizhi::SureBtnClick()
{
    const QString reason = ResonCmb->currentText().trimmed();
    // Trimmed, so a reason made only of spaces is refused.
    if (reason.isEmpty()) {
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("请填写离职原因！"));
        ResonCmb->setFocus();
        return;
    }
    if (!ColumnFit::check(this))
        return;
    RowEdit::Screen screen = RowEditScreen(this);
    // The date, the trimmed reason and the operator text, brace-initialised in Resignation's
    // member order; the operator text is not trimmed.
    const ChangeStore::Resignation resignation{LizhiDTime->date(), reason, OperatorEdt->text()};
    RowEdit::Outcome r;
    try {
        r = ChangeStore::resign(m_row, m_person, screen, resignation);
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    // Said after the rollback: no row stays locked while the message waits.
    if (r != RowEdit::Outcome::Saved) {
        Msg::warn(this, QStringLiteral("提示"), Changes::changedElsewhere());
        return;
    }
    Msg::info(this, QStringLiteral("提示"), QStringLiteral("保存成功！"));
    accept();
}
