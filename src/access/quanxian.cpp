/*
 * Builds a modal dialog for setting an operator's rights: an operator list on the left and a
 * two-level check tree on the right, built from RightsList::all(). Each leaf tick corresponds by
 * position to one entry of that table, and m_items keeps the leaves in the same order.
 * OperatorRights::read and write exchange the ticks as a list of bools in that order. The operator
 * list is loaded on first show, and the tree is refilled whenever the current operator row
 * changes. Granting writes the ticks to the current operator after several checks and a
 * confirmation.
 */
#include "access/quanxian.h"
#include "access/operatorstore.h"
#include "access/operlist.h"
#include "access/rightslist.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "ground/waitcursor.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Compared against the trimmed operator name, so a stored name with surrounding spaces is refused
// too.
const QString kSuperUser = QStringLiteral("管理员");
}

// A new group node starts only when the group caption differs from the previous entry's. A group's
// entries must therefore be adjacent in the table, or a second node with the same caption appears.
Tfrmquanxian::Tfrmquanxian(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmquanxian"));
    setWindowTitle(QStringLiteral("设置操作员权限"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *listBox = new QGroupBox(QStringLiteral("操作员列表"), this);
    listBox->setObjectName(QStringLiteral("GroupBox1"));
    DBGridEh1 = new OperatorList(QStringLiteral("操作员名称"), listBox);
    auto *ll = new QVBoxLayout(listBox);
    ll->addWidget(DBGridEh1->container());

    auto *treeBox = new QGroupBox(QStringLiteral("操作员权限列表"), this);
    treeBox->setObjectName(QStringLiteral("GroupBox2"));
    RzCheckTree1 = new QTreeWidget(treeBox);
    RzCheckTree1->setObjectName(QStringLiteral("RzCheckTree1"));
    RzCheckTree1->setHeaderHidden(true);
    auto *tl = new QVBoxLayout(treeBox);
    tl->addWidget(RzCheckTree1);

    QTreeWidgetItem *group = nullptr;
    for (const RightsList::Right &r : RightsList::all()) {
        const QString g = QString::fromUtf8(r.group);
        if (!group || group->text(0) != g) {
            group = new QTreeWidgetItem(RzCheckTree1, {g});
            // A group ticks or unticks all its rights and shows a partly ticked set.
            group->setFlags(group->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
            group->setCheckState(0, Qt::Unchecked);
        }
        auto *item = new QTreeWidgetItem(group, {QString::fromUtf8(r.caption)});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        // The leaf keeps its column name, while its position in m_items is what links it to the
        // flag list.
        item->setData(0, Qt::UserRole, QString::fromLatin1(r.column));
        m_items << item;
    }
    RzCheckTree1->expandAll();

    SureBtn = new QPushButton(QStringLiteral("授权(&S)"), this);
    SureBtn->setObjectName(QStringLiteral("SureBtn"));
    CancelBtn = new QPushButton(QStringLiteral("取消(&C)"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SureBtn);
    buttons->addWidget(CancelBtn);

    auto *top = new QHBoxLayout;
    top->addWidget(listBox, 1);
    top->addWidget(treeBox, 2);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addLayout(buttons);
    resize(620, 520);

    // The tree follows the current operator row, by mouse or keyboard, so
    // it always shows the rights of the row that a grant writes into.
    connect(DBGridEh1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { LoadRights(); });
    connect(SureBtn, &QPushButton::clicked, this, &Tfrmquanxian::SureBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrmquanxian::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // showEvent also fires after the dialog is hidden and shown again, so the flag limits loading
    // to the first show.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tfrmquanxian::FormShow()
{
    try {
        // If the list cannot be loaded, the message is shown and the tree keeps its unticked
        // state.
        DBGridEh1->reload();
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    LoadRights();
}

// Only leaves are read, in table order, so the list always has one entry per right. Leaves are not
// tristate, so anything other than Checked counts as false.
QList<bool> Tfrmquanxian::ticks() const
{
    QList<bool> out;
    for (QTreeWidgetItem *i : m_items)
        out << (i->checkState(0) == Qt::Checked);
    return out;
}

void Tfrmquanxian::LoadRights()
{
    const int id = DBGridEh1->currentId();
    // With no current operator, the tree keeps whatever ticks it already shows.
    if (id < 0)
        return;
    QList<bool> flags;
    try {
        flags = OperatorRights::read(id);
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    // value(i, false) means a shorter flag list leaves the remaining rights unticked, and extra
    // flags are ignored.
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->setCheckState(0, flags.value(i, false) ? Qt::Checked : Qt::Unchecked);
}

void Tfrmquanxian::SureBtnClick()
{
    const QString title = QStringLiteral("提示");
    const int id = DBGridEh1->currentId();
    // The checks run in order: an operator must exist, it must not be the super user, and the user
    // must confirm before anything is written.
    if (DBGridEh1->rowCount() == 0 || id < 0) {
        Msg::info(this, title, QStringLiteral("表格内没有要授权的操作员！"));
        return;
    }
    const QString name = DBGridEh1->currentName();
    if (name.trimmed() == kSuperUser) {
        Msg::warn(this, title, QStringLiteral("不能给超级用户——管理员授权！"));
        return;
    }
    if (!Msg::ask(this, title, QStringLiteral("确实要给操作员【") + name + QStringLiteral("】授权吗？")))
        return;
    bool written = false;
    try {
        // The wait cursor lives only inside the try, so it is restored before any message box
        // appears.
        WaitCursor wait;
        written = OperatorRights::write(id, ticks());
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    // A false result means the operator row is gone. The list is reloaded, ignoring errors, so
    // that the list and tree match what remains.
    if (!written) {
        Msg::failure(this, QStringLiteral("操作员【") + name + QStringLiteral("】已不存在！"));
        try {
            DBGridEh1->reload();
        } catch (const DbError &) {
        }
        LoadRights();
        return;
    }
    Msg::info(this, QStringLiteral("提醒"), QStringLiteral("操作员【") + name + QStringLiteral("】授权成功！"));
}

// The dialog lives on the stack and is destroyed when exec() returns.
void OpenRightsScreen(QWidget *parent)
{
    Tfrmquanxian frm(parent);
    frm.exec();
}
