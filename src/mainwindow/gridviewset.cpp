/*
 * Edits which columns of the personnel table show in the main grid. The left list holds the shown
 * fields in display order, and the right list holds the hidden ones as checkable items. Both are
 * filled from the fieldshow table for baseinfo when the dialog is built. The arrow buttons, a
 * double-click on the left list and the right list's pop-up move names between the two lists
 * without touching the database. Only the confirm button writes the two lists, through
 * Captions::setShown, and the grid picks them up after the next login.
 */
#include "mainwindow/gridviewset.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "data/captions.h"
#include "data/captionstore.h"
#include "ground/waitcursor.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

Tfrmgridviewset::Tfrmgridviewset(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmgridviewset"));
    setWindowTitle(QStringLiteral("档案资料表格显示设置"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    // Extended selection lets several shown fields be moved out in one step; the hidden list uses
    // check boxes instead.
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox1->setToolTip(QStringLiteral("双击移除已显示的字段\n可按Shift或Ctrl键配合鼠标进行连续选取"));
    CheckList = new QListWidget(this);
    CheckList->setObjectName(QStringLiteral("CheckList"));
    CheckList->setToolTip(QStringLiteral("鼠标右键，可弹出高级菜单"));
    CheckList->setContextMenuPolicy(Qt::CustomContextMenu);
    BitBtn1 = new QPushButton(QStringLiteral("<<"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setToolTip(QStringLiteral("移除不显示的字段，移除后该字段将在表格中显示"));
    BitBtn2 = new QPushButton(QStringLiteral(">>"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setToolTip(QStringLiteral("移除已显示的字段，移除后该字段将在表格中不显示"));
    SureBtn = new QPushButton(QStringLiteral("确定(&O)"), this);
    SureBtn->setObjectName(QStringLiteral("SureBtn"));
    CancelBtn = new QPushButton(QStringLiteral("取消(&C)"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));

    auto *lay = new QGridLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("已显示的字段："), this), 0, 0);
    lay->addWidget(new QLabel(QStringLiteral("不显示的字段："), this), 0, 2);
    lay->addWidget(ListBox1, 1, 0);
    auto *mid = new QVBoxLayout;
    mid->addStretch();
    mid->addWidget(BitBtn1);
    mid->addWidget(BitBtn2);
    mid->addStretch();
    lay->addLayout(mid, 1, 1);
    lay->addWidget(CheckList, 1, 2);
    auto *btns = new QHBoxLayout;
    btns->addStretch();
    btns->addWidget(SureBtn);
    btns->addWidget(CancelBtn);
    lay->addLayout(btns, 2, 0, 1, 3);
    resize(460, 420);

    auto *pop = new QMenu(this);
    pop->addAction(QStringLiteral("全部选中"), this, [this] { CheckAll(true); });
    pop->addAction(QStringLiteral("全部取消"), this, [this] { CheckAll(false); });
    connect(CheckList, &QWidget::customContextMenuRequested, this,
            [this, pop](const QPoint &p) { pop->popup(CheckList->mapToGlobal(p)); });
    // A double-click moves every selected shown field, not only the clicked one, since it runs the
    // same step as the ">>" button.
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, &Tfrmgridviewset::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &Tfrmgridviewset::BitBtn2Click);
    connect(SureBtn, &QPushButton::clicked, this, &Tfrmgridviewset::SureBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The lists are filled as the last step of construction, so the dialog opens already loaded.
    FormShow();
}

void Tfrmgridviewset::FormShow()
{
    ListBox1->clear();
    CheckList->clear();
    try {
        // Shown fields keep the order given by index_id, with id breaking ties, and that becomes
        // the left list's order.
        QSqlQuery q = DM->run(QStringLiteral("select f_name from fieldshow where is_show=1 and table_name='baseinfo' order by index_id, id"));
        while (q.next())
            ListBox1->addItem(q.value(0).toString());
        q = DM->run(QStringLiteral("select f_name from fieldshow where is_show=0 and table_name='baseinfo' order by id"));
        while (q.next()) {
            auto *it = new QListWidgetItem(q.value(0).toString(), CheckList);
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            it->setCheckState(Qt::Unchecked);
        }
    } catch (const DbError &e) {
        // If either query fails, the lists keep whatever was read before the error.
        Msg::failure(this, e.message());
    }
}

void Tfrmgridviewset::BitBtn2Click()
{
    // With a non-empty list but nothing selected, the method falls through and moves nothing.
    if (ListBox1->count() == 0) {
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("没有选择已显示的字段！"));
        return;
    }
    // Selected items are gathered first because deleting them inside an index loop would shift the
    // remaining rows.
    QList<QListWidgetItem *> chosen;
    for (int i = 0; i < ListBox1->count(); ++i)
        if (ListBox1->item(i)->isSelected())
            chosen.append(ListBox1->item(i));
    // One mandatory field among the selection cancels the whole move, so the selection is never
    // moved in part.
    for (QListWidgetItem *it : chosen)
        if (GridColumns::isMandatory(it->text())) {
            Msg::warn(this, QStringLiteral("提醒"), QStringLiteral("编号、姓名、性别 此三项为必须显示项，不能设置成不显示！"));
            return;
        }
    for (QListWidgetItem *it : chosen) {
        auto *n = new QListWidgetItem(it->text(), CheckList);
        n->setFlags(n->flags() | Qt::ItemIsUserCheckable);
        n->setCheckState(Qt::Unchecked);
        // Deleting the item takes it out of ListBox1; its unchecked copy has already been appended
        // to the hidden list.
        delete it;
    }
}

void Tfrmgridviewset::BitBtn1Click()
{
    if (CheckList->count() == 0) {
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("没有待选的不显示字段！"));
        return;
    }
    // Walking from the last row down keeps the indexes of unvisited rows valid after a delete. As
    // a result the moved names are appended in reverse: with A, B, C where A and C are checked,
    // the shown list gains C and then A.
    for (int i = CheckList->count() - 1; i >= 0; --i) {
        QListWidgetItem *it = CheckList->item(i);
        if (it->checkState() == Qt::Checked) {
            ListBox1->addItem(it->text());
            delete it;
        }
    }
}

// Checks or unchecks every hidden field; reached from the right list's pop-up.
void Tfrmgridviewset::CheckAll(bool on)
{
    if (CheckList->count() == 0) {
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("没有待选的不显示字段！"));
        return;
    }
    for (int i = 0; i < CheckList->count(); ++i)
        CheckList->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void Tfrmgridviewset::SureBtnClick()
{
    // The two lists as shown, collected before the write.
    QStringList shown, hidden;
    // The left list's row order is passed as it stands, so it is the column order that gets saved.
    for (int i = 0; i < ListBox1->count(); ++i)
        shown << ListBox1->item(i)->text();
    for (int i = 0; i < CheckList->count(); ++i)
        hidden << CheckList->item(i)->text();
    try {
        WaitCursor wait;
        Captions::setShown(shown, hidden);
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        // On a failed write the dialog stays open with its lists unchanged, so the user can try
        // again or cancel.
        return;
    }
    Msg::info(this, QStringLiteral("提示"), QStringLiteral("档案表格显示字段显示设置成功，需要重新登陆软件才能生效！"));
    accept();
}
