/*
 * Fills a QTreeWidget with the company as root, a department group, one group per dictionary table
 * and two fixed groups, and turns a chosen node back into a PersonQuery. Every node stores its
 * kind in KindRole. Group entries also store the baseinfo column they filter in ColumnRole, and
 * department nodes store their department_set id in DeptIdRole. build lays down only the top level
 * of departments; loadChildren fills in one department at a time. selectionQuery reads only these
 * roles and the trimmed text.
 */
#include "mainwindow/depttree.h"
#include "data/hcdata.h"
#include "data/captions.h"
#include "reference/settings.h"
#include "ground/waitcursor.h"
#include <QTreeWidget>

namespace {
// One group backed by a dictionary table: FieldCaption(captionColumn) gives the heading, and the
// entries are the values of field from table, in id order. Each entry filters the baseinfo column
// named in filter.
struct GroupDef {
    const char *captionColumn;  // zdsz.zd of the group caption
    const char *table;          // dictionary table; null for fixed entries
    const char *field;
    const char *filter;         // baseinfo column an entry filters
};

// The groups appear under the root in this order, after the department group. Marriage reads its
// names from field hyzk but filters column Marriage.
const GroupDef kGroups[] = {
    {"Business", "business_set", "business", "Business"},
    {"WorkType", "worktype_set", "worktype", "WorkType"},
    {"Technical", "technical_set", "technical", "Technical"},
    {"Literacy", "literacy_set", "literacy", "Literacy"},
    {"Specialty", "specialty_set", "specialty", "Specialty"},
    {"Polity", "polity_set", "polity", "Polity"},
    {"Marriage", "marriage_set", "hyzk", "Marriage"},
    {"Nation", "nation_set", "nation", "Nation"},
};

// Every node is made here, so KindRole is always set; ColumnRole is left unset when column is
// empty, as it is for group headings.
QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &text, DeptTree::NodeKind kind, const QString &column = {})
{
    auto *it = new QTreeWidgetItem(parent, QStringList{text});
    it->setData(0, DeptTree::KindRole, int(kind));
    if (!column.isEmpty())
        it->setData(0, DeptTree::ColumnRole, column);
    return it;
}

// The trailing space after each name is the mark loadChildren checks before reading children;
// selectionQuery and departmentPath trim it away. The indicator lets a row with haschild nonzero
// be expanded before its children exist.
void addDepartments(QTreeWidgetItem *parent, QSqlQuery &q)
{
    while (q.next()) {
        auto *it = addNode(parent, q.value(QStringLiteral("department")).toString() + QLatin1Char(' '), DeptTree::Department,
                           QStringLiteral("Department"));
        it->setData(0, DeptTree::DeptIdRole, q.value(QStringLiteral("id")).toInt());
        it->setChildIndicatorPolicy(q.value(QStringLiteral("haschild")).toInt() != 0
                                        ? QTreeWidgetItem::ShowIndicator
                                        : QTreeWidgetItem::DontShowIndicator);
    }
}
}

// Counts parents: the root is 0, groups are 1, entries and top-level departments are 2, and
// sub-departments are 3 or more.
int DeptTree::level(const QTreeWidgetItem *item)
{
    int n = 0;
    for (const QTreeWidgetItem *p = item ? item->parent() : nullptr; p; p = p->parent())
        ++n;
    return n;
}

PersonQuery DeptTree::selectionQuery(const QTreeWidgetItem *item)
{
    // The root and the group headings give a default PersonQuery.
    if (!item || level(item) < 2)
        return {};
    const QString text = item->text(0).trimmed();
    const int kind = item->data(0, KindRole).toInt();
    // A top-level department filters by its bare name; a deeper one, e.g. 车间 under 生产部, filters by
    // 生产部/车间.
    if (kind == Department) {
        if (level(item) == 2)
            return PersonQuery().contains(QStringLiteral("Department"), text);
        // The whole path from the top level: equal names under other parents stay apart.
        return PersonQuery().contains(QStringLiteral("Department"), departmentPath(item));
    }
    // Group entries: the column comes from the fixed group table, never from the node's text.
    static const QStringList allowed = {"Business", "WorkType", "Technical", "Literacy", "Specialty",
                                        "Polity",   "Marriage", "Nation",    "Hkgk",     "Sex"};
    const QString column = item->data(0, ColumnRole).toString();
    // A column outside the list gives a default PersonQuery, as a heading does.
    if (!allowed.contains(column))
        return {};
    return PersonQuery().equals(column, text);
}

QString DeptTree::departmentPath(const QTreeWidgetItem *item)
{
    QStringList names;
    // Walks up while nodes are departments, so it stops at the department group heading (kind
    // Group) and the path starts at the top-level department.
    for (const QTreeWidgetItem *n = item; n && n->data(0, KindRole).toInt() == Department; n = n->parent())
        names.prepend(n->text(0).trimmed());
    return names.join(QLatin1Char('/'));
}

QTreeWidgetItem *DeptTree::build(QTreeWidget *tree)
{
    WaitCursor wait;
    // Repaints stop while the tree is rebuilt; Resume's destructor turns them back on even when a
    // query throws DbError.
    tree->setUpdatesEnabled(false);
    struct Resume {
        QTreeWidget *t;
        ~Resume() { t->setUpdatesEnabled(true); }
    } resume{tree};
    tree->clear();
    const Settings::Local local = Settings::readLocal();
    // An unset company name shows as "本单位".
    const QString company = local.Title.trimmed();
    auto *root = new QTreeWidgetItem(tree, QStringList{company.isEmpty() ? QStringLiteral("本单位") : company});
    root->setData(0, KindRole, int(Root));

    auto *dept = addNode(root, FieldCaption(QStringLiteral("Department")) + QLatin1Char(' '), Group);
    // Only departments with pid 0 are read here; deeper levels come through loadChildren.
    QSqlQuery q = DM->run(QStringLiteral("select * from department_set where pid=0 order by id"));
    addDepartments(dept, q);

    for (const GroupDef &g : kGroups) {
        auto *grp = addNode(root, FieldCaption(QString::fromLatin1(g.captionColumn)), Group);
        QSqlQuery d = DM->run(QStringLiteral("select * from %1 order by id").arg(QString::fromLatin1(g.table)));
        while (d.next())
            addNode(grp, d.value(QString::fromLatin1(g.field)).toString(), Entry, QString::fromLatin1(g.filter));
    }
    auto *hk = addNode(root, FieldCaption(QStringLiteral("Hkgk")), Group);
    addNode(hk, QStringLiteral("是"), Entry, QStringLiteral("Hkgk"));
    addNode(hk, QStringLiteral("否"), Entry, QStringLiteral("Hkgk"));
    auto *sex = addNode(root, QStringLiteral("性别"), Group);
    addNode(sex, QStringLiteral("男"), Entry, QStringLiteral("Sex"));
    addNode(sex, QStringLiteral("女"), Entry, QStringLiteral("Sex"));
    root->setExpanded(true);
    // The department group, not the root, goes back to the caller.
    return dept;
}

void DeptTree::loadChildren(QTreeWidgetItem *item)
{
    // Only department nodes made by addDepartments pass: level 2 or more, kind Department, and the
    // trailing space.
    if (!item || level(item) < 2 || item->data(0, KindRole).toInt() != Department || !item->text(0).endsWith(QLatin1Char(' ')))
        return;
    // Every department node carries its id; names repeat under different parents.
    QSqlQuery idq = DM->run(QStringLiteral("select id from department_set where id=?"),
                            {item->data(0, DeptIdRole).toInt()});
    // The old children go before the id is checked, so a department deleted meanwhile is left
    // without children, and a repeated call never doubles them.
    qDeleteAll(item->takeChildren());
    if (!idq.next())
        return;
    QSqlQuery q = DM->run(QStringLiteral("select * from department_set where pid=? order by id"), {idq.value(0)});
    addDepartments(item, q);
}
