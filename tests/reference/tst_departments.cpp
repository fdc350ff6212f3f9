/*
 * Drives the department tree screen TfrmDepartSet as an operator would, checking department_set
 * rows, recorded messages and what the tree shows. The helpers select a node by slash path, queue
 * a handler for the modal entry screen through TestEnv::whenModal before clicking a command
 * button, and read rows back by name ordered by id. Most tests build the same eight-department
 * tree with repeated names, so checks must tell same-named rows apart by id, pid and
 * department_bak. Confirmations count as refused unless UiHooks::answerNext queues a Yes first.
 * Other tests cover a second connection changing the table mid-operation, id allocation after
 * deletes, a schema upgrade and the picker mode.
 */
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "data/localservice.h"
#include "data/schema.h"
#include "reference/bm_set_add.h"
#include "reference/departpicker.h"
#include "reference/departset.h"
#include "reference/departstore.h"
#include "testenv.h"
#include "uitest.h"
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSqlDatabase>
#include <QSqlError>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace UiTest;

// The department tree through its screen, as an operator works it.
class TestDepartments : public QObject {
    Q_OBJECT

    // Selects the node of a path ("" = the root) in the screen.
    static QTreeWidgetItem *select(TfrmDepartSet &f, const QString &path)
    {
        // An empty path means the root item; otherwise findPath walks the split names and yields
        // null when any level is missing.
        QTreeWidgetItem *it = path.isEmpty() ? f.tree()->topLevelItem(0) : f.findPath(path.split('/'));
        if (it)
            f.tree()->setCurrentItem(it);
        // Null is returned unselected, so callers' QVERIFY fails instead of acting on the previous
        // selection.
        return it;
    }
    // Opens the entry screen with a command button, types name and saves;
    // true when the entry screen closed.
    static bool entry(TfrmDepartSet &f, const char *button, const QString &name, QString *parentShown = nullptr)
    {
        bool closed = false;
        // The handler must be queued before the click, because the click opens the entry screen
        // modally and only returns once it is gone.
        TestEnv::whenModal([&](QWidget *dlg) {
            // Captured as "window title|LabParent text", e.g. "新增部门类型|部门列表" when adding under the
            // root.
            if (parentShown)
                *parentShown = dlg->windowTitle() + "|" + dlg->findChild<QLabel *>("LabParent")->text();
            dlg->findChild<QLineEdit *>("Edtbmmc")->setText(name);
            click(dlg, "BtnSave");
            // Save only closes the dialog when the name is accepted; a refused dialog is closed by
            // hand so the click returns and false is reported.
            closed = !dlg->isVisible();
            if (!closed)
                dlg->close();
        });
        click(&f, button);
        return closed;
    }
    static bool add(TfrmDepartSet &f, const QString &parentPath, const QString &name)
    {
        // A missing parent path aborts before any click, so buildTree's QVERIFY fails at the right
        // line.
        if (!select(f, parentPath))
            return false;
        return entry(f, "TBtnAdd", name);
    }
    struct Row {
        int id, pid, haschild;
        QString bak;
    };
    // Ordered by id, so [0] is the earliest of same-named departments: after buildTree
    // rows("生产部")[0] is the top-level id 1 and [1] is 销售部/生产部, id 8.
    static QList<Row> rows(const QString &name)
    {
        QList<Row> out;
        QSqlQuery q = DM->run("select id, pid, haschild, department_bak from department_set where department=? "
                              "order by id",
                              {name});
        while (q.next())
            out << Row{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toString()};
        return out;
    }
    // 生产部/一车间/二班, 生产部/二车间, 销售部/一车间/二班, 销售部/生产部
    static void buildTree(TfrmDepartSet &f)
    {
        // Added in this order the ids run 1 to 8: 生产部 1, 一车间 2, 二班 3, 二车间 4, 销售部 5, 一车间 6, 二班 7,
        // 生产部 8.
        QVERIFY(add(f, "", "生产部"));
        QVERIFY(add(f, "生产部", "一车间"));
        QVERIFY(add(f, "生产部/一车间", "二班"));
        QVERIFY(add(f, "生产部", "二车间"));
        QVERIFY(add(f, "", "销售部"));
        QVERIFY(add(f, "销售部", "一车间"));
        QVERIFY(add(f, "销售部/一车间", "二班"));
        QVERIFY(add(f, "销售部", "生产部"));
        // No message at all means none of the eight adds was refused.
        QCOMPARE(TestEnv::messages(), QStringList{});
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestEnv::start(), qPrintable(TestEnv::lastError()));
        // Its fixtures shape the server (triggers, tables, operator rows): the administrator's connection.
        TestEnv::setAdminConnection(true);
    }
    void init()
    {
        QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError()));
        // Emptying the table leaves only the root, which is why the first department below gets id
        // 1.
        DM->exec("delete from department_set");
    }
    void cleanupTestCase() { TestEnv::stop(); }

    void managementScreen()
    {
        TfrmDepartSet f;
        f.show();
        QCOMPARE(f.windowTitle(), QStringLiteral("部门类型设置"));
        for (const char *b : {"TBtnAdd", "TBtnModify", "TBtnDelete", "TBtnClose"})
            QVERIFY2(f.findChild<QToolButton *>(b)->isEnabled(), b);
        // Opened for management, Select stays disabled; the picker mode in selection() enables it
        // instead.
        QVERIFY(!f.findChild<QToolButton *>("TBtnSelect")->isEnabled());
        QVERIFY(f.findChild<QAction *>("pop_addlb")->isEnabled());
        QCOMPARE(f.tree()->topLevelItem(0)->text(0), QStringLiteral("部门列表"));
        QCOMPARE(f.tree()->topLevelItem(0)->childCount(), 0);

        // The empty table: nothing to change; the first department gets id 1.
        click(&f, "TBtnModify");
        click(&f, "TBtnDelete");
        // With only the root present, modify and delete report there is nothing to act on.
        QCOMPARE(TestEnv::messages(),
                 (QStringList{"提示|没有要修改的部门类型数据！", "提示|没有要删除的部门类型数据！"}));
        UiHooks::reset();
        QString shown;
        QVERIFY(select(f, ""));
        // The padded name is stored trimmed, since rows() looks it up without spaces.
        QVERIFY(entry(f, "TBtnAdd", " 生产部 ", &shown));
        QCOMPARE(shown, QStringLiteral("新增部门类型|部门列表"));
        QCOMPARE(rows("生产部").size(), 1);
        QCOMPARE(rows("生产部")[0].id, 1);
        QCOMPARE(rows("生产部")[0].pid, 0);
        // A top-level department's bak is root text/name; deeper ones hold only parent name/name,
        // as the 一车间 and 二班 checks below show.
        QCOMPARE(rows("生产部")[0].bak, QStringLiteral("部门列表/生产部"));
        QCOMPARE(rows("生产部")[0].haschild, 0);
        QCOMPARE(f.tree()->topLevelItem(0)->child(0)->text(0), QStringLiteral("生产部"));

        // Below it: the parent's name shown, the parent marked as having children.
        QVERIFY(select(f, "生产部"));
        QVERIFY(entry(f, "TBtnAdd", "一车间", &shown));
        QCOMPARE(shown, QStringLiteral("新增部门类型|生产部"));
        QVERIFY(add(f, "生产部/一车间", "二班"));
        // pid is the parent's id; haschild turned 1 once 二班 was added below.
        QCOMPARE(rows("一车间")[0].pid, 1);
        QCOMPARE(rows("一车间")[0].bak, QStringLiteral("生产部/一车间"));
        QCOMPARE(rows("一车间")[0].haschild, 1);
        QCOMPARE(rows("二班")[0].id, 3);
        QCOMPARE(rows("二班")[0].bak, QStringLiteral("一车间/二班"));
        QCOMPARE(rows("生产部")[0].haschild, 1);

        // A fresh screen shows the tree from the table, children loaded on opening.
        TfrmDepartSet g;
        g.show();
        QTreeWidgetItem *top = g.tree()->topLevelItem(0)->child(0);
        // Children load lazily: the branch shows an expand indicator with no child items until
        // findPath opens it.
        QCOMPARE(top->childCount(), 0);
        QCOMPARE(top->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        QVERIFY(g.findPath({"生产部", "一车间", "二班"}));
        QCOMPARE(TestEnv::messages(), QStringList{});
    }

    void addChecks_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");  // empty: accepted
        QTest::newRow("empty") << "" << "  " << "提示|请填写部门名称！";
        QTest::newRow("quote") << "生产部" << "一'车间" << "提示|部门名称中不能出现引号！";
        // A new top-level name is refused when it exists anywhere, here 销售部 at the top.
        QTest::newRow("top exists at top") << "" << "销售部" << "重复|所填写的部门名称已经存在！请检查。";
        // 二班 exists only at the third level, yet a top-level add with that name is still refused.
        QTest::newRow("top exists deeper") << "" << "二班" << "重复|所填写的部门名称已经存在！请检查。";
        QTest::newRow("sibling") << "生产部" << "二车间" << "重复|所填写的部门名称已经在该级中存在！请检查。";
        QTest::newRow("sibling third level") << "销售部/一车间" << "二班"
                                             << "重复|所填写的部门名称已经在该级中存在！请检查。";
        // The same name under a different parent is accepted.
        QTest::newRow("other parent") << "销售部" << "二车间" << "";
        // 销售部/一车间 and 生产部/一车间 share department_bak 一车间/二班 below them.
        QTest::newRow("same-named parent elsewhere") << "生产部/一车间" << "三班" << "";
    }
    void addChecks()
    {
        QFETCH(QString, parent);
        QFETCH(QString, name);
        QFETCH(QString, message);
        TfrmDepartSet f;
        f.show();
        buildTree(f);
        // Eight rows after buildTree, so an accepted add must make nine.
        const int before = DepartStore::count();
        QVERIFY(select(f, parent));
        const bool closed = entry(f, "TBtnAdd", name);
        QCOMPARE(TestEnv::messages(), message.isEmpty() ? QStringList{} : QStringList{message});
        QCOMPARE(closed, message.isEmpty());
        QCOMPARE(DepartStore::count(), before + (message.isEmpty() ? 1 : 0));
        if (message.isEmpty()) {
            QVERIFY(f.findPath((parent + "/" + name).split('/')));
            // With ids 1 to 8 in use, the accepted row gets 9, one above the count taken before.
            QCOMPARE(DM->scalar("select max(id) from department_set").toInt(), before + 1);
        }
    }

    void rename()
    {
        TfrmDepartSet f;
        f.show();
        buildTree(f);
        DM->exec("insert into baseinfo (BID, Name, Department) values ('001', '张三', '生产部/一车间/二班')");
        const int deepId = rows("生产部")[1].id;  // 销售部/生产部

        // The root and the refusals.
        QVERIFY(select(f, ""));
        click(&f, "TBtnModify");
        QVERIFY(select(f, "生产部"));
        // A top-level department cannot take a name that exists anywhere, here 销售部.
        QVERIFY(!entry(f, "TBtnModify", "销售部"));
        QVERIFY(select(f, "生产部/一车间"));
        // Renaming 生产部/一车间 to its sibling's name is refused; a blank name follows.
        QVERIFY(!entry(f, "TBtnModify", "二车间"));
        QVERIFY(!entry(f, "TBtnModify", " "));
        QCOMPARE(TestEnv::messages(),
                 (QStringList{"错误|【部门列表】为系统默认，不能被修改！", "重复|修改填写的部门名称已经存在！请检查。",
                              "重复|所填写的部门名称已经该级中存在！请检查。", "提示|请填写部门名称！"}));
        UiHooks::reset();

        // A top-level department: its children follow, grandchildren keep
        // theirs, the deeper 销售部/生产部 is not touched.
        QString shown;
        QVERIFY(select(f, "生产部"));
        // The parent label shows the root when renaming a top-level department.
        QVERIFY(entry(f, "TBtnModify", "制造部", &shown));
        QCOMPARE(shown, QStringLiteral("修改部门类型|部门列表"));
        QCOMPARE(rows("制造部").size(), 1);
        QCOMPARE(rows("制造部")[0].bak, QStringLiteral("部门列表/制造部"));
        // Direct children's bak takes the new parent name; 二班's bak names 一车间, which did not
        // change.
        QCOMPARE(rows("一车间")[0].bak, QStringLiteral("制造部/一车间"));
        QCOMPARE(rows("二车间")[0].bak, QStringLiteral("制造部/二车间"));
        QCOMPARE(rows("二班")[0].bak, QStringLiteral("一车间/二班"));
        QCOMPARE(rows("生产部").size(), 1);
        // Still id 8 with its old bak: the rename touched only the top-level row 1.
        QCOMPARE(rows("生产部")[0].id, deepId);
        QCOMPARE(rows("生产部")[0].bak, QStringLiteral("销售部/生产部"));
        QCOMPARE(f.tree()->currentItem()->text(0), QStringLiteral("制造部"));

        // A third-level department under one of two same-named parents.
        QVERIFY(select(f, "销售部/一车间/二班"));
        // Only id 7 is renamed; 生产部/一车间/二班, id 3, keeps its name, leaving one 二班.
        QVERIFY(entry(f, "TBtnModify", "三班", &shown));
        QCOMPARE(shown, QStringLiteral("修改部门类型|一车间"));
        QCOMPARE(rows("三班").size(), 1);
        QCOMPARE(rows("三班")[0].bak, QStringLiteral("一车间/三班"));
        QCOMPARE(rows("二班").size(), 1);

        // The same name again: accepted, nothing changes; records keep their path.
        QVERIFY(select(f, "制造部"));
        QVERIFY(entry(f, "TBtnModify", "制造部"));
        QCOMPARE(rows("制造部").size(), 1);
        // Even after 生产部 became 制造部 above, the person's stored Department still reads the old
        // path.
        QCOMPARE(DM->scalar("select Department from baseinfo").toString(), QStringLiteral("生产部/一车间/二班"));
        QCOMPARE(TestEnv::messages(), QStringList{});
    }

    void remove()
    {
        TfrmDepartSet f;
        f.show();
        buildTree(f);
        // The root, then a department with children not yet loaded.
        QVERIFY(select(f, ""));
        click(&f, "TBtnDelete");
        // A fresh screen has not loaded 生产部's children, so the refusal must come from the table,
        // not from the tree items.
        TfrmDepartSet g;
        g.show();
        g.tree()->setCurrentItem(g.tree()->topLevelItem(0)->child(0));
        QCOMPARE(g.tree()->currentItem()->childCount(), 0);
        click(&g, "TBtnDelete");
        QCOMPARE(TestEnv::messages(), (QStringList{"错误|【部门列表】为系统默认，不能被删除！",
                                                   "错误|准备删除的部门分类下还有子类，不能被删除！"}));
        UiHooks::reset();

        // No keeps it; Yes deletes one of two children: the parent keeps its mark.
        QVERIFY(select(f, "生产部/二车间"));
        // No queued answer: the question is shown and the row stays.
        click(&f, "TBtnDelete");
        QCOMPARE(TestEnv::messages(), QStringList{"提示|确实要删除部门类型【二车间】吗？"});
        QCOMPARE(rows("二车间").size(), 1);
        UiHooks::answerNext(QMessageBox::Yes);
        click(&f, "TBtnDelete");
        QCOMPARE(rows("二车间").size(), 0);
        // 一车间 still sits below 生产部, so its mark stays 1.
        QCOMPARE(rows("生产部")[0].haschild, 1);
        QVERIFY(!f.findPath({"生产部", "二车间"}));

        // The last child of 销售部/一车间: only that 二班 goes, the parent loses its mark.
        QVERIFY(select(f, "销售部/一车间/二班"));
        UiHooks::answerNext(QMessageBox::Yes);
        click(&f, "TBtnDelete");
        // Only id 7 goes; id 3 under 生产部/一车间 remains.
        QCOMPARE(rows("二班").size(), 1);
        QCOMPARE(rows("二班")[0].bak, QStringLiteral("一车间/二班"));
        QCOMPARE(rows("一车间")[0].haschild, 1);
        // [0] is id 2, still holding 二班; [1] is id 6, now without children.
        QCOMPARE(rows("一车间")[1].haschild, 0);

        // A top-level department goes alone, not the deeper one of its name.
        QVERIFY(select(f, "销售部/生产部"));
        UiHooks::answerNext(QMessageBox::Yes);
        click(&f, "TBtnDelete");
        QCOMPARE(rows("生产部").size(), 1);
        QCOMPARE(rows("生产部")[0].pid, 0);
        // 一车间, id 6, is still below 销售部, so its mark stays.
        QCOMPARE(rows("销售部")[0].haschild, 1);  // 一车间 remains below it
        // A stray 生产部 row whose parent 98 does not exist, to show the deletes below work by id and
        // not by name.
        DM->exec("insert into department_set (id, department, pid, department_bak) values (99, '生产部', 98, 'x/生产部')");
        // Deleted bottom up, because a department with children is refused.
        QVERIFY(select(f, "生产部/一车间/二班"));
        UiHooks::answerNext(QMessageBox::Yes);
        click(&f, "TBtnDelete");
        QVERIFY(select(f, "生产部/一车间"));
        UiHooks::answerNext(QMessageBox::Yes);
        click(&f, "TBtnDelete");
        QVERIFY(select(f, "生产部"));
        UiHooks::answerNext(QMessageBox::Yes);
        click(&f, "TBtnDelete");
        QCOMPARE(rows("生产部").size(), 1);
        // Only the stray row 99 survives, so deleting id 1 left the other 生产部 alone.
        QCOMPARE(rows("生产部")[0].id, 99);
    }

    // Workstation B (its own connection) changes the tree while A's entry
    // screen or question waits for the clerk; A's add, rename or delete finds
    // out inside its transaction, says so, writes nothing and shows the tree as stored.
    void staleTree_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("otherSql");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("stored");  // id|department|pid of every row afterwards
        QTest::addColumn<QString>("treeShows");   // a path A's tree shows afterwards
        // 测试一组 is id 2 after the two adds at the start of staleTree.
        const QString deleteGroup = "delete from department_set where id=2";
        const QStringList onlyTop{"1|生产部|0"};
        QTest::newRow("add under a parent deleted meanwhile")
            << "TBtnAdd" << deleteGroup
            << QStringList{"错误|上级部门【测试一组】已在其它工作站被删除，不能在其下新增部门！\n部门列表将重新读取。"}
            << onlyTop << "生产部";
        QTest::newRow("rename of a department deleted meanwhile")
            << "TBtnModify" << deleteGroup
            << QStringList{"错误|部门【测试一组】已在其它工作站被删除，不能修改！\n部门列表将重新读取。"} << onlyTop << "生产部";
        const QString ask = "提示|确实要删除部门类型【测试一组】吗？";
        // Workstation B adds a child below id 2, so A's confirmed delete must be refused.
        QTest::newRow("delete when a child appeared meanwhile")
            << "TBtnDelete"
            << "insert into department_set (id, department, pid, department_bak, haschild) "
               "values (3, '测试小组B', 2, '测试一组/测试小组B', 0)"
            << QStringList{ask, "错误|准备删除的部门分类下还有子类，不能被删除！"}
            << QStringList{"1|生产部|0", "2|测试一组|1", "3|测试小组B|2"} << "生产部/测试一组/测试小组B";
        // The row is already gone: only the question appears, no error, and the tree is re-read.
        QTest::newRow("delete of a department deleted meanwhile")
            << "TBtnDelete" << deleteGroup << QStringList{ask} << onlyTop << "生产部";
    }
    void staleTree()
    {
        QFETCH(QString, button);
        QFETCH(QString, otherSql);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, stored);
        QFETCH(QString, treeShows);
        // Added through DepartStore directly: 生产部 gets id 1 and 测试一组 id 2 with pid 1.
        QCOMPARE(DepartStore::add(0, DepartStore::rootText(), "生产部"), DepartStore::Result::Done);
        QCOMPARE(DepartStore::add(1, "生产部", "测试一组"), DepartStore::Result::Done);
        // A clone of the application's connection stands for another workstation with its own
        // session.
        QSqlDatabase b = QSqlDatabase::cloneDatabase(TDM::connectionName(), QStringLiteral("workstationB"));
        QVERIFY2(b.open(), qPrintable(b.lastError().text()));
        auto other = [&] {
            QSqlQuery q(b);
            QVERIFY2(q.exec(otherSql), qPrintable(q.lastError().text()));
        };
        {
            TfrmDepartSet f;
            f.show();
            QVERIFY(select(f, "生产部/测试一组"));
            if (button == "TBtnDelete") {
                UiHooks::answerNext(QMessageBox::Yes);
                // The hook fires when the question is shown, so B's change lands between A's
                // question and A's delete.
                UiHooks::onMessage([&](const UiHooks::Shown &m) {
                    if (m.text.startsWith("确实要删除"))
                        other();
                });
                click(&f, "TBtnDelete");
                // Cleared so later messages in other tests do not rerun B's SQL.
                UiHooks::onMessage({});
            } else {
                TestEnv::whenModal([&](QWidget *dlg) {
                    // B's change runs while A's entry screen is open, before A saves 测试小组A.
                    other();
                    dlg->findChild<QLineEdit *>("Edtbmmc")->setText("测试小组A");
                    click(dlg, "BtnSave");
                    if (dlg->isVisible())
                        dlg->close();
                });
                click(&f, button.toLatin1().constData());
            }
            QCOMPARE(TestEnv::messages(), messages);
            QCOMPARE(UiTest::rows("select id, department, pid from department_set order by id"), stored);
            QVERIFY(f.findPath(treeShows.split('/')));
            // 测试一组 is still shown only in the case where B left it stored.
            QCOMPARE(bool(f.findPath({"生产部", "测试一组"})), stored.size() > 1);
        }
        // The handle must be released before removeDatabase, which warns while a QSqlDatabase
        // still refers to the connection.
        b.close();
        b = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("workstationB"));
    }

    // A deleted department's id is never handed out again, not even when the
    // tree was emptied, so a screen still showing it cannot add below a
    // department it never saw.
    void deletedIdsAreNotGivenAgain()
    {
        TfrmDepartSet f;
        f.show();
        buildTree(f);
        // 8 after buildTree.
        int largest = DM->scalar("select max(id) from department_set").toInt();
        const auto removePath = [&](const QString &path) {
            QVERIFY(select(f, path));
            UiHooks::answerNext(QMessageBox::Yes);
            click(&f, "TBtnDelete");
        };
        // Deepest first, since a department with children cannot be deleted.
        for (const char *path : {"销售部/生产部", "销售部/一车间/二班", "销售部/一车间", "销售部"})
            removePath(path);
        QCOMPARE(rows("销售部").size(), 0);
        QVERIFY(add(f, "", "财务部"));
        QCOMPARE(rows("财务部").size(), 1);
        // Only ids 1 to 4 remain, so a max+1 scheme would give 5; the new id must exceed 8.
        QVERIFY(rows("财务部")[0].id > largest);
        largest = rows("财务部")[0].id;
        DM->exec("delete from department_set");
        QCOMPARE(DepartStore::add(0, DepartStore::rootText(), "人事部"), DepartStore::Result::Done);
        // Even with the table emptied, the next id still goes above the last one handed out.
        QVERIFY(rows("人事部")[0].id > largest);
        QCOMPARE(TestEnv::messages().filter("错误"), QStringList{});
    }

    // A database of the previous version where a department became its own
    // parent or lost its parent: the upgrade makes them top-level departments
    // again, and ids go on above every id there.
    void upgradeBringsBackLostDepartments()
    {
        QString error;
        // The admin connection is opened when not already open, then fetched again so admin refers
        // to the open one.
        QSqlDatabase admin = QSqlDatabase::database(DM->service()->adminConnectionName());
        QVERIFY2(admin.isOpen() || DM->service()->openAdmin(&error), qPrintable(error));
        admin = QSqlDatabase::database(DM->service()->adminConnectionName());
        // Without dept_seq and with version 5 the database looks like the previous version.
        DM->exec("alter table baseset drop column dept_seq");
        DM->exec("update schema_version set version=5");
        // Row 2 is its own parent, row 3 points to a missing parent 9, and row 7 hangs below
        // orphan 3.
        DM->exec("insert into department_set (id, department, pid, department_bak, haschild) values "
                 "(1,'生产部',0,'部门列表/生产部',1), (2,'测试小组A',2,'测试一组/测试小组A',1), "
                 "(3,'孤组',9,'已删/孤组',0), (4,'二班',1,'生产部/二班',0), (7,'子组',3,'孤组/子组',0)");
        // Rows 2 and 3 become top-level with bak 部门列表/name; 2 loses its mark since its only child
        // was itself, 3 keeps it for 7; rows 4 and 7 stay.
        const QStringList repaired{"1|生产部|0|部门列表/生产部|1", "2|测试小组A|0|部门列表/测试小组A|0",
                                   "3|孤组|0|部门列表/孤组|1", "4|二班|1|生产部/二班|0", "7|子组|3|孤组/子组|0"};
        const QString all = "select id, department, pid, department_bak, haschild from department_set order by id";
        for (int run = 0; run < 2; ++run) {
            // The second run goes through every step again: nothing changes.
            QVERIFY2(Schema::ensure(admin, &error), qPrintable(error));
            QCOMPARE(UiTest::rows("select max(version) from schema_version"), QStringList{QString::number(Schema::currentVersion())});
            QCOMPARE(UiTest::rows(all), repaired);
            // Reset to version 1 so the next ensure reruns every step on the repaired table.
            DM->exec("update schema_version set version=1");
        }
        TfrmDepartSet f;
        f.show();
        QVERIFY(f.findPath({"测试小组A"}));
        QVERIFY(f.findPath({"孤组", "子组"}));
        int id = 0;
        QCOMPARE(DepartStore::add(0, DepartStore::rootText(), "财务部", &id), DepartStore::Result::Done);
        // The highest id present is 7, so the next one is 8.
        QCOMPARE(id, 8);
    }

    void selection()
    {
        {
            TfrmDepartSet f;
            f.show();
            buildTree(f);
        }
        QLineEdit dept;
        dept.setObjectName("DeptEdt");
        dept.setText("旧部门");
        // The root refused (the screen stays), then a third-level department.
        QStringList enabled;
        TestEnv::whenModal([&](QWidget *w) {
            auto *f = qobject_cast<TfrmDepartSet *>(w);
            // In picker mode only Select and Close are enabled, checked after sorting below.
            for (auto *b : w->findChildren<QToolButton *>())
                if (b->isEnabled())
                    enabled << b->objectName();
            QVERIFY(!f->findChild<QAction *>("pop_deletelb")->isEnabled());
            select(*f, "");
            // The root is refused with a message and the picker stays open.
            click(w, "TBtnSelect");
            QVERIFY(w->isVisible());
            QVERIFY(select(*f, "销售部/一车间/二班"));
            click(w, "TBtnSelect");
        });
        // Returns true and writes the chosen path into the line edit.
        QVERIFY(PickDepartment(nullptr, &dept));
        enabled.sort();
        QCOMPARE(enabled, (QStringList{"TBtnClose", "TBtnSelect"}));
        QCOMPARE(dept.text(), QStringLiteral("销售部/一车间/二班"));
        QCOMPARE(TestEnv::messages(), QStringList{"错误|【部门列表】为系统默认，不能被选择！"});

        // Closing without a choice leaves the box as it is.
        TestEnv::whenModal([](QWidget *w) { click(w, "TBtnClose"); });
        QVERIFY(!PickDepartment(nullptr, &dept));
        QCOMPARE(dept.text(), QStringLiteral("销售部/一车间/二班"));
    }

    void selectionDepthLimit()
    {
        // Nine levels: the ninth closes the screen and writes nothing.
        int pid = 0;
        QString parent = DepartStore::rootText();
        QStringList names;
        for (int level = 1; level <= 9; ++level) {
            const QString name = QStringLiteral("部%1").arg(level);
            // The new id comes back through pid, so each level is added below the previous one.
            QCOMPARE(DepartStore::add(pid, parent, name, &pid), DepartStore::Result::Done);
            parent = name;
            names << name;
        }
        QLineEdit dept;
        bool closed = false;
        TestEnv::whenModal([&](QWidget *w) {
            auto *f = qobject_cast<TfrmDepartSet *>(w);
            // An eighth-level department is accepted and its eight-name path written.
            f->tree()->setCurrentItem(f->findPath(names.mid(0, 8)));
            click(w, "TBtnSelect");
        });
        QVERIFY(PickDepartment(nullptr, &dept));
        QCOMPARE(dept.text(), names.mid(0, 8).join('/'));
        dept.clear();
        TestEnv::whenModal([&](QWidget *w) {
            auto *f = qobject_cast<TfrmDepartSet *>(w);
            // The ninth level closes the picker with false and leaves the box empty.
            f->tree()->setCurrentItem(f->findPath(names));
            click(w, "TBtnSelect");
            closed = !w->isVisible();
        });
        QVERIFY(!PickDepartment(nullptr, &dept));
        QVERIFY(closed);
        QCOMPARE(dept.text(), QString());

        // Nothing to choose in an empty table.
        DM->exec("delete from department_set");
        TestEnv::whenModal([](QWidget *w) {
            // An empty table refuses Select with a message; the picker stays and is closed by
            // hand.
            click(w, "TBtnSelect");
            QVERIFY(w->isVisible());
            w->close();
        });
        QVERIFY(!PickDepartment(nullptr, &dept));
        QCOMPARE(TestEnv::messages(), QStringList{"提示|没有要选择的部门类型数据！"});
    }

    void longParentNameOnTwoLines()
    {
        QCOMPARE(Tfrmbm_set_add::parentDisplay("短名"), QStringLiteral("短名"));
        // A 25-character name is cut after 20 characters, the rest going on a second line; a short
        // name comes back unchanged.
        const QString name = QString(25, QChar(0x90E8));
        QCOMPARE(Tfrmbm_set_add::parentDisplay(name), QString(20, QChar(0x90E8)) + "\n" + QString(5, QChar(0x90E8)));
    }
};

QTEST_MAIN(TestDepartments)
#include "tst_departments.moc"
