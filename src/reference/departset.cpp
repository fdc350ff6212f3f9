/*
 * Shows the department tree in a dialog that either manages it (add, rename, delete) or, given a
 * receiver line edit, lets the operator pick a department whose path is written there. The tree
 * loads lazily: the first show builds a root item with id 0 plus the top-level departments, and
 * each expansion of a non-root node rereads its children from DepartStore. Every item keeps its
 * database id under IdRole, while levelOf and pathOf derive depth and the slash-joined path from
 * the parent chain. Add and rename go through Tfrmbm_set_add and patch the tree in place, or
 * reload it and reselect the nearest surviving node when the dialog reports a stale tree.
 */
#include "ground/uiutil.h"
#include "reference/departset.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "reference/bm_set_add.h"
#include "reference/departpicker.h"
#include "reference/departstore.h"
#include "ground/waitcursor.h"
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Holds each item's department id; the root stores 0, matching the pid of top-level rows.
constexpr int IdRole = Qt::UserRole;
// Paths are written for departments down to this level.
constexpr int MaxPathLevel = 8;
}

TfrmDepartSet::TfrmDepartSet(QLineEdit *receiver, QWidget *parent) : QDialog(parent), m_receiver(receiver)
{
    setObjectName(QStringLiteral("TfrmDepartSet"));
    setWindowTitle(QStringLiteral("部门类型设置"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(400, 480);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    lay->addWidget(bar);
    // Management mode enables add, modify, delete and the popup actions; selection mode enables
    // only select. Close is always enabled.
    const bool manage = !selectionMode();
    auto add = [&](const char *name, const QString &text, bool enabled) {
        QToolButton *b = addButton(name, text);
        b->setEnabled(enabled);
        bar->addWidget(b);
        return b;
    };
    connect(add("TBtnAdd", QStringLiteral("新增(&N)"), manage), &QToolButton::clicked, this,
            &TfrmDepartSet::TBtnAddClick);
    connect(add("TBtnModify", QStringLiteral("修改(&M)"), manage), &QToolButton::clicked, this,
            &TfrmDepartSet::TBtnModifyClick);
    connect(add("TBtnDelete", QStringLiteral("删除(&D)"), manage), &QToolButton::clicked, this,
            &TfrmDepartSet::TBtnDeleteClick);
    connect(add("TBtnSelect", QStringLiteral("选择(&S)"), !manage), &QToolButton::clicked, this,
            &TfrmDepartSet::TBtnSelectClick);
    connect(add("TBtnClose", QStringLiteral("关闭(&X)"), true), &QToolButton::clicked, this, &QDialog::reject);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lay->addWidget(m_tree, 1);
    connect(m_tree, &QTreeWidget::itemExpanded, this, &TfrmDepartSet::nodeExpanding);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    auto popItem = [&](const char *name, const QString &text, void (TfrmDepartSet::*slot)()) {
        QAction *a = m_popup->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setEnabled(manage);
        connect(a, &QAction::triggered, this, slot);
    };
    popItem("pop_addlb", QStringLiteral("新增部门"), &TfrmDepartSet::TBtnAddClick);
    popItem("pop_editlb", QStringLiteral("修改部门"), &TfrmDepartSet::TBtnModifyClick);
    popItem("pop_deletelb", QStringLiteral("删除部门"), &TfrmDepartSet::TBtnDeleteClick);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right click makes the clicked item current before the menu opens, so the actions work on
    // it. A click on empty space keeps the previous current item.
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (QTreeWidgetItem *it = m_tree->itemAt(pos))
            m_tree->setCurrentItem(it);
        m_popup->popup(m_tree->viewport()->mapToGlobal(pos));
    });

}

QToolButton *TfrmDepartSet::addButton(const char *name, const QString &text)
{ return UiUtil::textToolButton(this, name, text); }

void TfrmDepartSet::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // m_shown limits FormShow to the first show; FormShow itself also skips when the tree already
    // has items.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmDepartSet::FormShow()
{
    if (m_tree->topLevelItemCount() > 0)
        return;
    try {
        loadTree();
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
}

QTreeWidgetItem *TfrmDepartSet::addNode(QTreeWidgetItem *parent, int id, const QString &name, bool hasChild)
{
    auto *it = new QTreeWidgetItem(parent, QStringList{name});
    it->setData(0, IdRole, id);
    // ShowIndicator gives a node whose children are not yet loaded an expand arrow; the children
    // are created only when it is opened.
    it->setChildIndicatorPolicy(hasChild ? QTreeWidgetItem::ShowIndicator
                                         : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    return it;
}

void TfrmDepartSet::loadTree()
{
    WaitCursor wait;
    const QList<DeptRow> rows = DepartStore::children(0);
    // Signals are blocked so the rebuild and root->setExpanded fire no nodeExpanding.
    const QSignalBlocker block(m_tree);
    m_tree->clear();
    auto *root = new QTreeWidgetItem(m_tree, QStringList{DepartStore::rootText()});
    root->setData(0, IdRole, 0);
    for (const DeptRow &r : rows)
        addNode(root, r.id, r.name, r.hasChild);
    m_tree->setCurrentItem(root);
    if (!rows.isEmpty())
        root->setExpanded(true);
}

void TfrmDepartSet::loadChildren(QTreeWidgetItem *item)
{
    const QList<DeptRow> rows = DepartStore::children(item->data(0, IdRole).toInt());
    const QSignalBlocker block(m_tree);
    // takeChildren hands ownership of the old children back, and qDeleteAll frees them before the
    // fresh rows are added.
    qDeleteAll(item->takeChildren());
    for (const DeptRow &r : rows)
        addNode(item, r.id, r.name, r.hasChild);
    // The arrow follows the fresh read, so a node whose children were all deleted elsewhere loses
    // it.
    item->setChildIndicatorPolicy(rows.isEmpty() ? QTreeWidgetItem::DontShowIndicatorWhenChildless
                                                 : QTreeWidgetItem::ShowIndicator);
}

void TfrmDepartSet::nodeExpanding(QTreeWidgetItem *item)
{
    // The root is skipped because loadTree already fills it; every other opening rereads, so
    // reopening a node discards anything shown under it.
    if (!item || levelOf(item) == 0)
        return;
    // Every opening reads the children anew.
    try {
        WaitCursor wait;
        loadChildren(item);
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
}

void TfrmDepartSet::reloadTree(const QStringList &path)
{
    try {
        loadTree();
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    // Tries the full path, then drops the last name each round. For example, with A/B/C where C is
    // gone, A/B is found and selected. If nothing matches, the root selected by loadTree stays
    // current.
    for (QStringList p = path; !p.isEmpty(); p.removeLast())
        if (QTreeWidgetItem *it = findPath(p)) {
            m_tree->setCurrentItem(it);
            return;
        }
}

int TfrmDepartSet::levelOf(const QTreeWidgetItem *item)
{
    // Counts ancestors: the root gives 0, a top-level department 1, and nullptr 0.
    int level = 0;
    for (const QTreeWidgetItem *p = item ? item->parent() : nullptr; p; p = p->parent())
        ++level;
    return level;
}

QString TfrmDepartSet::pathOf(const QTreeWidgetItem *item)
{
    QStringList names;
    // The loop stops before the root, so the root's text never appears in a path, and the root
    // itself yields an empty string.
    for (const QTreeWidgetItem *p = item; p && p->parent(); p = p->parent())
        names.prepend(p->text(0));
    return names.join(QLatin1Char('/')).trimmed();
}

QTreeWidgetItem *TfrmDepartSet::findPath(const QStringList &names)
{
    QTreeWidgetItem *node = m_tree->topLevelItem(0);
    for (const QString &name : names) {
        if (!node)
            return nullptr;
        // Expanding a closed node fires itemExpanded and loads its children from the store before
        // the search below. Nodes already open are searched as they stand.
        if (levelOf(node) > 0 && !node->isExpanded())
            node->setExpanded(true);
        QTreeWidgetItem *next = nullptr;
        // The first child whose text is exactly equal wins.
        for (int i = 0; i < node->childCount() && !next; ++i)
            if (node->child(i)->text(0) == name)
                next = node->child(i);
        node = next;
    }
    return node;
}

void TfrmDepartSet::TBtnAddClick()
{
    if (selectionMode())
        return;
    QTreeWidgetItem *node = m_tree->currentItem();
    if (!node)
        node = m_tree->topLevelItem(0);
    if (!node)
        return;
    Tfrmbm_set_add::Input in;
    in.mode = Tfrmbm_set_add::Mode::Add;
    in.parentName = node->text(0);
    in.level = levelOf(node);
    in.parentId = node->data(0, IdRole).toInt();
    Tfrmbm_set_add f(in, this);
    if (f.exec() != QDialog::Accepted) {
        if (f.treeStale())
            reloadTree(pathOf(node).split(QLatin1Char('/'), Qt::SkipEmptyParts));
        return;
    }
    // The new department has no children yet; its parent now needs an arrow even if it had none
    // before.
    addNode(node, f.newId(), f.savedName(), false);
    node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

void TfrmDepartSet::TBtnModifyClick()
{
    if (selectionMode())
        return;
    QTreeWidgetItem *node = m_tree->currentItem();
    try {
        // An empty table reports nothing to modify before the root check is reached.
        if (DepartStore::count() == 0) {
            Msg::info(this, QStringLiteral("提示"), QStringLiteral("没有要修改的部门类型数据！"));
            return;
        }
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    if (!node || levelOf(node) == 0) {
        Msg::error(this, QStringLiteral("错误"), QStringLiteral("【部门列表】为系统默认，不能被修改！"));
        return;
    }
    Tfrmbm_set_add::Input in;
    in.mode = Tfrmbm_set_add::Mode::Rename;
    // For a top-level node the parent is the root, so parentName is the root text and parentId is
    // 0.
    in.parentName = node->parent()->text(0);
    in.level = levelOf(node);
    in.id = node->data(0, IdRole).toInt();
    in.parentId = node->parent()->data(0, IdRole).toInt();
    in.oldName = node->text(0);
    Tfrmbm_set_add f(in, this);
    if (f.exec() != QDialog::Accepted) {
        if (f.treeStale())
            reloadTree(pathOf(node).split(QLatin1Char('/'), Qt::SkipEmptyParts));
        return;
    }
    node->setText(0, f.savedName());
}

void TfrmDepartSet::TBtnDeleteClick()
{
    if (selectionMode())
        return;
    QTreeWidgetItem *node = m_tree->currentItem();
    try {
        if (DepartStore::count() == 0) {
            Msg::info(this, QStringLiteral("提示"), QStringLiteral("没有要删除的部门类型数据！"));
            return;
        }
        if (!node || levelOf(node) == 0) {
            Msg::error(this, QStringLiteral("错误"), QStringLiteral("【部门列表】为系统默认，不能被删除！"));
            return;
        }
        const int id = node->data(0, IdRole).toInt();
        const auto refuseChildren = [this] {
            Msg::error(this, QStringLiteral("错误"), QStringLiteral("准备删除的部门分类下还有子类，不能被删除！"));
        };
        // Both the loaded children and the store's count are checked, since a closed node may have
        // unloaded children.
        if (node->childCount() > 0 || DepartStore::childCount(id) > 0) {
            refuseChildren();
            return;
        }
        if (!Msg::ask(this, QStringLiteral("提示"), QStringLiteral("确实要删除部门类型【%1】吗？").arg(node->text(0))))
            return;
        DepartStore::Result r;
        {
            WaitCursor wait;
            r = DepartStore::remove(id);
        }
        // The store found children at delete time; they are loaded and opened so the operator sees
        // why the delete was refused.
        if (r == DepartStore::Result::HasChildren) {
            // Sub-departments added elsewhere meanwhile: shown now.
            refuseChildren();
            loadChildren(node);
            node->setExpanded(true);
            return;
        }
        QTreeWidgetItem *parent = node->parent();
        delete node;
        // Only a non-root parent loses its arrow when emptied.
        if (parent->childCount() == 0 && levelOf(parent) > 0)
            parent->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
}

void TfrmDepartSet::TBtnSelectClick()
{
    if (!selectionMode())
        return;
    QTreeWidgetItem *node = m_tree->currentItem();
    try {
        if (DepartStore::count() == 0) {
            Msg::info(this, QStringLiteral("提示"), QStringLiteral("没有要选择的部门类型数据！"));
            return;
        }
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    if (!node || levelOf(node) == 0) {
        Msg::error(this, QStringLiteral("错误"), QStringLiteral("【部门列表】为系统默认，不能被选择！"));
        return;
    }
    // A node deeper than MaxPathLevel gets an empty path, so nothing is written and chosen stays
    // false, yet the dialog still accepts.
    const QString path = levelOf(node) <= MaxPathLevel ? pathOf(node) : QString();
    if (!path.isEmpty()) {
        m_receiver->setText(path);
        m_chosen = true;
    }
    accept();
}

bool PickDepartment(QWidget *parent, QLineEdit *target)
{
    // A null target returns false without showing the dialog.
    if (!target)
        return false;
    TfrmDepartSet f(target, parent);
    // The exec result is ignored; chosen() alone tells whether a path was written.
    f.exec();
    return f.chosen();
}

void OpenDepartments(QWidget *parent)
{
    TfrmDepartSet f(nullptr, parent);
    f.exec();
}
