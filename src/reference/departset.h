#pragma once
// The department screen: managing the department tree, or choosing a
// department for a calling screen's department box.
#include <QDialog>

class QLineEdit;
class QMenu;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmDepartSet : public QDialog {
    Q_OBJECT
public:
    // receiver == nullptr: management mode; otherwise selection mode writing
    // the chosen path into receiver.
    explicit TfrmDepartSet(QLineEdit *receiver = nullptr, QWidget *parent = nullptr);
    bool selectionMode() const { return m_receiver != nullptr; }
    QTreeWidget *tree() const { return m_tree; }
    // True when a path was written into the receiver.
    bool chosen() const { return m_chosen; }

    // Level of a node: 0 the root, 1 a top-level department.
    static int levelOf(const QTreeWidgetItem *item);
    // Names from the top level down joined by "/".
    static QString pathOf(const QTreeWidgetItem *item);
    // Loads the tree: the root and the top-level departments. Throws DbError.
    void loadTree();
    // The node with this path (names from the top level down), or nullptr;
    // opens the nodes on the way.
    QTreeWidgetItem *findPath(const QStringList &names);

public slots:
    void FormShow();
    void TBtnAddClick();
    void TBtnModifyClick();
    void TBtnDeleteClick();
    void TBtnSelectClick();

private slots:
    void nodeExpanding(QTreeWidgetItem *item);

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool m_shown = false;
    QLineEdit *m_receiver;
    bool m_chosen = false;
    QTreeWidget *m_tree;
    QMenu *m_popup;
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, int id, const QString &name, bool hasChild);
    void loadChildren(QTreeWidgetItem *item);
    // Reads the tree again and selects the deepest node of path that still exists.
    void reloadTree(const QStringList &path);
    QToolButton *addButton(const char *name, const QString &text);
};
