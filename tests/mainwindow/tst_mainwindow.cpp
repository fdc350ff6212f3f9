/*
 * Checks TfrmMain across its first showing with the login and reminders, the filters that tree
 * nodes apply, and the grid columns taken from fieldshow. It also covers command rights, libraries
 * loaded on demand, and the list that ListRead streams in blocks on a connection of its own.
 * TestHost stands in for login and exit; ReaderGate and CutAfterFirstBlock hook into ListRead's
 * block loop to hold or cut a reading; WindowsShown records and closes windows. Each test gets a
 * fresh database, today fixed at 2024-12-25 and every reminder off, and adds people through
 * person().
 */
#include "grid/dbgrid.h"
#include "data/clock.h"
#include "ground/modules.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "data/localservice.h"
#include "data/listread.h"
#include <QSemaphore>
#include <atomic>
#include "data/captions.h"
#include "mainwindow/depttree.h"
#include "mainwindow/mainwindow.h"
#include "reference/birthday.h"
#include <memory>
#include "testenv.h"
#include "records/basesearch.h"
#include "uitest.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>
#include <QTimer>
#include <QtTest>
#include <csignal>

// The main window: first showing with its reminders, the tree's selections,
// the grid columns and the command dispatch.
// Holds the list reader after each block until released.
class ReaderGate {
public:
    // The gate's state becomes ListRead's probe, and the probe before it is kept so the destructor
    // can put it back after releasing any reading still held.
    ReaderGate() : m_before(ListRead::setProbe(m_state)) {}
    ~ReaderGate()
    {
        release();
        ListRead::setProbe(m_before);
    }
    void hold()
    {
        // Takes every permit left, so the next afterBlock call waits again.
        m_state->open.tryAcquire(m_state->open.available());
        m_state->holding = true;
    }
    void release()
    {
        // holding is cleared before the permits are given, so a woken reader, and every block
        // after it, goes on without waiting.
        m_state->holding = false;
        m_state->open.release(100);
    }

private:
    // Shared with ListRead through a shared_ptr. holding starts true, so a reading begun while the
    // gate lives stops after its first 64 rows until release() is called.
    struct State : ListRead::Probe {
        QSemaphore open;
        std::atomic<bool> holding{true};
        int blockRows() const override { return 64; }
        bool afterBlock(int) override
        {
            // Blocks the reading until release() gives a permit; returning false keeps the
            // connection, whereas CutAfterFirstBlock returns true to cut it.
            if (holding)
                open.acquire();
            return false;
        }
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::shared_ptr<ListRead::Probe> m_before;
};

// Cuts the reading's connection after its first block of 64 rows.
struct CutAfterFirstBlock : ListRead::Probe {
    // Uses blocks of 64 rows as ReaderGate does, so the cut comes right after the first 64 rows.
    int blockRows() const override { return 64; }
    bool afterBlock(int) override { return true; }
};

// The names of the windows shown while it lives; each is closed once its
// own event loop runs.
class WindowsShown : public QObject {
public:
    WindowsShown() { qApp->installEventFilter(this); }
    QStringList names;
    // names collects the object names of shown windows in showing order.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Only Show events of top-level windows count; child widgets are skipped.
        if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget *>(o)->isWindow()) {
            names << o->objectName();
            auto *w = static_cast<QWidget *>(o);
            // The close is queued, so it runs once an event loop turns, which for a modal window
            // is its own loop; w as context drops the call if w is deleted first.
            QTimer::singleShot(0, w, [w] { w->close(); });
        }
        // The Show event itself is never stopped.
        return false;
    }
};

// The main window's login and exit as each test wants them.
class TestHost : public MainWindowHost {
public:
    std::function<bool()> onLogin;
    std::function<void()> onExit;
    // With no onLogin set, the login is refused.
    bool login(QWidget *) override { return onLogin && onLogin(); }
    void beforeExit(QWidget *) override
    {
        if (onExit)
            onExit();
    }
};

class TestMainWindow : public QObject {
    Q_OBJECT
    int m_logins = 0;
    TestHost m_host;

    // sflz=1 marks a resigned person, who is left out of the main list and its head count.
    static void person(const QString &bid, const QString &name, const QString &sex, const QDate &birth,
                       const QString &dept, int sflz = 0, const QString &business = {})
    {
        DM->exec("insert into baseinfo (BID,Name,Sex,BirthDate,Department,sflz,Business) values (?,?,?,?,?,?,?)",
                 {bid, name, sex, birth, dept, sflz, business});
    }
    // Returns the first exact match at any depth, or null; department nodes end in a space, so
    // callers pass that space.
    static QTreeWidgetItem *find(QTreeWidget *t, const QString &text)
    {
        const auto items = t->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return items.value(0);
    }
    // FormShow runs the login through m_host and then the start-up; startupDone must report that
    // start-up finished.
    void start(TfrmMain &w)
    {
        QVERIFY(w.FormShow());
        QVERIFY(w.startupDone());
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestEnv::start(), qPrintable(TestEnv::lastError()));
        // Its fixtures shape the server (triggers, tables, operator rows): the administrator's connection.
        TestEnv::setAdminConnection(true);
        m_host.onLogin = [this] {
            // m_logins counts calls, so a test can see the login ran exactly once.
            ++m_logins;
            CurrentOperator = QStringLiteral("管理员");
            LoginDone = true;
            return true;
        };
        TfrmMain::setHost(&m_host);
    }
    void init()
    {
        QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError()));
        m_logins = 0;
        // LeaveReleased is set by one test, so it is reset here and the next test starts without
        // it.
        LeaveReleased = false;
        Clock::setToday(QDate(2024, 12, 25));
        // Reminders off unless a test turns them on.
        DM->exec("update baseset set IsBirth=0, ishetong=0, iszhen=0, isjia=0");
    }
    void cleanup()
    {
        if (frmBithSearch)
            delete frmBithSearch.data();
    }
    void cleanupTestCase() { TestEnv::stop(); }

    void firstShowingWithoutReminders()
    {
        person("001", "张三", "男", QDate(1990, 12, 26), "生产部");
        person("002", "李四", "女", QDate(1991, 3, 1), "销售部", 1);
        TfrmMain w;
        start(w);
        QCOMPARE(m_logins, 1);
        QCOMPARE(w.panelText(0), QStringLiteral("当前操作员：管理员"));
        // The resigned 李四 is not counted.
        QCOMPARE(w.panelText(2), QStringLiteral("人数1人"));
        QCOMPARE(w.panelText(3), QStringLiteral("2024-12-25"));
        // 2024-12-25 is a Wednesday, and the lunar panel also names Christmas.
        QCOMPARE(w.panelText(4), QStringLiteral("星期三"));
        QVERIFY(w.panelText(6).startsWith(QStringLiteral("  农历：")));
        QVERIFY(w.panelText(6).contains(QStringLiteral("圣诞节")));
        QVERIFY(TestEnv::messages().isEmpty());
        // Reminders are off, so no birthday screen opens even though 张三's birthday is the next
        // day.
        QVERIFY(!frmBithSearch);
        QVERIFY(!w.tree()->isHidden());
        // The footer puts 合计： under the first shown column and the row count under the second.
        QCOMPARE(w.grid()->footerText("BID"), QStringLiteral("合计："));
        QCOMPARE(w.grid()->footerText("Name"), QStringLiteral("1"));
        // Moved columns: the footer keeps to the first two places.
        QHeaderView *h = w.grid()->horizontalHeader();
        int nameColumn = -1;
        for (int c = 0; c < w.grid()->gridModel()->columns().size(); ++c)
            if (w.grid()->gridModel()->columns()[c].field == QLatin1String("Name"))
                nameColumn = c;
        QVERIFY(nameColumn >= 0);
        // Name moves to visual place 4; the footer follows the shown order, so Name's footer
        // becomes empty.
        h->moveSection(h->visualIndex(nameColumn), 4);
        const QList<GridColumn> shown = w.grid()->shownColumns();
        QCOMPARE(w.grid()->footerText(shown[0].field), QStringLiteral("合计："));
        QCOMPARE(w.grid()->footerText(shown[1].field), QStringLiteral("1"));
        QCOMPARE(w.grid()->footerText("Name"), QString());
        // The leave lock hides and shows the window: nothing is repeated.
        LeaveReleased = true;
        w.hide();
        w.show();
        QTest::qWait(50);
        QCOMPARE(m_logins, 1);
        QVERIFY(TestEnv::messages().isEmpty());
    }

    void refusedLoginStopsTheSequence()
    {
        auto saved = m_host.onLogin;
        m_host.onLogin = [] { return false; };
        TfrmMain w;
        // FormShow reports false and stops before filling the status panels.
        QVERIFY(!w.FormShow());
        QVERIFY(w.panelText(0).isEmpty());
        m_host.onLogin = saved;
    }

    // A cancelled login ends the program: the window goes away and nothing
    // asks whether to stay (staying would leave the program open to anybody).
    void cancelledLoginEndsWithoutQuestion()
    {
        auto saved = m_host.onLogin;
        m_host.onLogin = [] { return false; };
        TfrmMain w;
        w.show();
        // The window hides itself once the login fails.
        QTRY_VERIFY(!w.isVisible());
        QVERIFY(!w.startupDone());
        // close() is accepted at once, with no exit question, because start-up never finished.
        QVERIFY(w.close());
        QVERIFY(TestEnv::messages().isEmpty());
        m_host.onLogin = saved;
    }

    void remindersAcrossTheYearEndInOrder()
    {
        // The reminder windows are 10 days for birthdays, 30 for contracts, 30 for certificates
        // and 7 for leave.
        DM->exec("update baseset set IsBirth=1, AlerDays=10, ishetong=1, alerhetong=30, iszhen=1, alerzhen=30, isjia=1, alerjia=7");
        // 2024-12-25 plus 10 days is 2025-01-04, so a birthday on 4 January is inside the window
        // and one on 5 January is outside.
        person("001", "张三", "男", QDate(1980, 1, 4), "生产部");   // inside, after the year end
        person("002", "李四", "女", QDate(1981, 1, 5), "生产部");   // outside
        // Born on today's date but resigned, so not listed.
        person("003", "王五", "男", QDate(1982, 12, 25), "生产部", 1);  // resigned
        // Only End3 counts, 26 days ahead on 2025-01-20; an EndDate already past counts for
        // nothing.
        DM->exec("insert into ldht (BID, EndDate, End3) values ('001', '2020-01-01', ?)", {QDate(2025, 1, 20)});
        // Z_Fu1 on today's date and Z_Fu4 thirty days ahead both count.
        DM->exec("insert into zhengjian (BID, Z_Fu1, Z_Fu4) values ('001', ?, ?)", {QDate(2024, 12, 25), QDate(2025, 1, 24)});
        // Only leave still marked 未销假 counts: 001's leave does, 002's does not.
        DM->exec("insert into qingjia (BID, Xjrq, zt) values ('001', ?, '未销假'), ('002', ?, '已销假')",
                 {QDate(2025, 1, 1), QDate(2025, 1, 1)});
        TfrmMain w;
        start(w);
        QVERIFY(frmBithSearch);
        QVERIFY(w.tree()->isHidden());
        QVERIFY(w.grid()->isHidden() || !w.grid()->isVisibleTo(&w));
        QCOMPARE(frmBithSearch->DBGrid1->gridModel()->rowCount(), 1);
        const QStringList m = TestEnv::messages();
        // Three message boxes appear, in the order contract, certificate, leave.
        QCOMPARE(m.size(), 3);
        QCOMPARE(m[0], QStringLiteral("劳动合同到期提醒|劳动合同中有合同到期！请到【档案管理】下的\n〖劳动合同〗中查询。\n\n"
                                      "劳动合同即将到期：0人\n第一次续签将到期：0人\n第二次续签将到期：0人\n"
                                      "第三次续签将到期：1人\n第四次续签将到期：0人\n第五次续签将到期：0人"));
        QCOMPARE(m[1], QStringLiteral("证件复审到期提醒|证件资料中有证件复审到期！请到【档案管理】下的\n〖证件资料〗中查询。\n\n"
                                      "第一次复审将到期：1人\n第二次复审将到期：0人\n第三次复审将到期：0人\n第四次复审将到期：1人"));
        QCOMPARE(m[2], QStringLiteral("销假到期提醒|请销假情况中有销假即将到期人员！请到【档案管理】下的\n〖请销假情况〗中查询。\n\n"
                                      "销假即将到期人员：1人"));
        // Closing the birthday screen shows the tree and grid again.
        frmBithSearch->close();
        // Closing deletes the birthday screen, which clears the guarded pointer.
        QTRY_VERIFY(!frmBithSearch);
        QVERIFY(!w.tree()->isHidden());
    }

    // The window goes away (program end) while the birthday screen is open.
    void endingWithTheBirthdayScreenOpen()
    {
        auto w = std::make_unique<TfrmMain>();
        w->OpenBirthdayReminder();
        QVERIFY(frmBithSearch);
        // Destroying the main window takes the birthday screen with it.
        w.reset();
        QVERIFY(!frmBithSearch);
    }

    void birthdayCountZeroShowsNothing()
    {
        // With AlerDays=0, a birthday on the next day is still not reminded.
        DM->exec("update baseset set IsBirth=1, AlerDays=0");
        person("001", "张三", "男", QDate(1980, 12, 26), "生产部");
        TfrmMain w;
        start(w);
        QVERIFY(!frmBithSearch);
        QVERIFY(!w.tree()->isHidden());
    }

    void treeSelections()
    {
        // The 50%部 department checks that % is matched as a plain character.
        DM->exec("insert into department_set (id, department, pid, department_bak, haschild) values "
                 "(1,'生产部',0,'生产部',1),(2,'车间',1,'生产部/车间',0),(3,'销售部',0,'销售部',0),(4,'50%部',0,'50%部',0)");
        DM->exec("insert into business_set (business) values ('O''Neil')");
        person("001", "甲", "男", {}, "生产部");
        person("002", "乙", "女", {}, "生产部/车间");
        // The 生产部 node also matches this department name, giving three rows below.
        person("003", "丙", "女", {}, "大生产部");
        person("004", "丁", "男", {}, "销售部/车间", 0, "O'Neil");
        person("005", "戊", "女", {}, "生产部/车间", 1);
        person("006", "己", "男", {}, "50%部");
        // 500部 must not match the 50%部 node.
        person("007", "庚", "男", {}, "500部");
        TfrmMain w;
        start(w);
        QTreeWidget *t = w.tree();
        QCOMPARE(t->topLevelItem(0)->text(0), QStringLiteral("衡川科技有限公司"));
        // Start-up makes the department group current.
        QCOMPARE(t->currentItem()->text(0), QStringLiteral("部    门 "));
        // Six of the seven people are counted, because 戊 is resigned.
        QCOMPARE(w.panelText(2), QStringLiteral("人数6人"));
        QCOMPARE(w.panelText(1), QString());
        struct Case {
            QString node;
            int rows;
        };
        QTreeWidgetItem *prod = find(t, "生产部 ");
        QVERIFY(prod);
        // A department with haschild=1 shows an expander before its children are read; expanding
        // reads them.
        QCOMPARE(prod->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        prod->setExpanded(true);
        QCOMPARE(prod->childCount(), 1);
        QTreeWidgetItem *shop = prod->child(0);
        QCOMPARE(shop->text(0), QStringLiteral("车间 "));
        t->setCurrentItem(prod);
        QCOMPARE(w.grid()->gridModel()->rowCount(), 3);  // 生产部, 生产部/车间, 大生产部
        t->setCurrentItem(shop);
        QCOMPARE(w.grid()->gridModel()->rowCount(), 1);
        // currentKey may be empty here, in which case the first row's BID is checked.
        QCOMPARE(w.currentKey().isEmpty() ? w.grid()->gridModel()->value(0, "BID").toString() : w.currentKey(), QStringLiteral("002"));
        t->setCurrentItem(find(t, "50%部 "));
        QCOMPARE(w.grid()->gridModel()->rowCount(), 1);  // the % is a plain character
        t->setCurrentItem(find(t, "女"));
        // The two rows are 乙 and 丙; 戊 is resigned.
        QCOMPARE(w.grid()->gridModel()->rowCount(), 2);
        QCOMPARE(w.panelText(2), QStringLiteral("人数2人"));
        // A narrowed list says so until the whole list is shown again.
        QVERIFY(w.panelText(1).contains(QStringLiteral("已筛选")));
        w.runCommand(QStringLiteral("全部"));
        // completeList waits until the list is fully read.
        w.completeList();
        QCOMPARE(w.panelText(1), QString());
        t->setCurrentItem(find(t, "性别"));
        // The 性别 group node itself lists everybody.
        QCOMPARE(w.grid()->gridModel()->rowCount(), 6);
        t->setCurrentItem(find(t, "O'Neil"));
        QCOMPARE(w.grid()->gridModel()->rowCount(), 1);
        QCOMPARE(w.grid()->gridModel()->value(0, "BID").toString(), QStringLiteral("004"));
        // A node keeps its department when the name changes meanwhile; a
        // department deleted meanwhile gets no children.
        DM->exec("update department_set set department='生产一部' where id=1");
        prod->setExpanded(false);
        prod->setExpanded(true);
        QCOMPARE(prod->childCount(), 1);
        DM->exec("delete from department_set where id=1");
        prod->setExpanded(false);
        prod->setExpanded(true);
        // A deleted department's node gets no children, and no message is shown.
        QCOMPARE(prod->childCount(), 0);
        QVERIFY(TestEnv::messages().isEmpty());
    }

    void sameNamesUnderOtherParentsStayApart()
    {
        // 生产部/一车间/二班 and 销售部/一车间/二班, and a top-level 一车间.
        DM->exec("insert into department_set (id, department, pid, department_bak, haschild) values "
                 "(1,'生产部',0,'部门列表/生产部',1),(2,'销售部',0,'部门列表/销售部',1),"
                 "(3,'一车间',1,'生产部/一车间',1),(4,'一车间',2,'销售部/一车间',1),"
                 "(5,'二班',3,'一车间/二班',0),(6,'三班',4,'一车间/三班',0),(7,'一车间',0,'部门列表/一车间',1),"
                 "(8,'四班',7,'一车间/四班',0)");
        person("001", "甲", "男", {}, "生产部/一车间/二班");
        person("002", "乙", "女", {}, "销售部/一车间/二班");
        person("003", "丙", "女", {}, "销售部/一车间");
        TfrmMain w;
        start(w);
        QTreeWidget *t = w.tree();
        QTreeWidgetItem *group = t->currentItem();
        QCOMPARE(group->childCount(), 3);
        // Children follow the order of the department rows: 生产部, 销售部, then the top-level 一车间.
        QTreeWidgetItem *prod = group->child(0), *sales = group->child(1), *top = group->child(2);
        prod->setExpanded(true);
        sales->setExpanded(true);
        top->setExpanded(true);
        QCOMPARE(prod->childCount(), 1);
        QCOMPARE(sales->childCount(), 1);
        QTreeWidgetItem *prodShop = prod->child(0), *salesShop = sales->child(0);
        prodShop->setExpanded(true);
        salesShop->setExpanded(true);
        QCOMPARE(prodShop->childCount(), 1);
        QCOMPARE(prodShop->child(0)->text(0), QStringLiteral("二班 "));
        QCOMPARE(salesShop->childCount(), 1);
        QCOMPARE(salesShop->child(0)->text(0), QStringLiteral("三班 "));
        // The top-level 一车间 shows only its own 四班, not the 二班 or 三班 of the departments with the
        // same name.
        QCOMPARE(top->childCount(), 1);
        QCOMPARE(top->child(0)->text(0), QStringLiteral("四班 "));
        // Each node lists the records under its own path.
        t->setCurrentItem(prodShop->child(0));
        QCOMPARE(w.grid()->gridModel()->rowCount(), 1);
        QCOMPARE(w.grid()->gridModel()->value(0, "BID").toString(), QStringLiteral("001"));
        t->setCurrentItem(salesShop);
        // A node lists records at its path and below, here 乙 at 销售部/一车间/二班 and 丙 at 销售部/一车间.
        QCOMPARE(w.grid()->gridModel()->rowCount(), 2);
        t->setCurrentItem(prodShop);
        // 丙, who is under 销售部, is not counted for the 一车间 node under 生产部.
        QCOMPARE(w.grid()->gridModel()->rowCount(), 1);
        QVERIFY(TestEnv::messages().isEmpty());
    }

    void gridColumnsFromFewerRows()
    {
        // Only fieldshow's first rows remain, yet the grid still builds 47 columns; a field
        // without a row, such as BirthDate, gets its default title.
        DM->exec("delete from fieldshow where index_id >= 5");
        DM->exec("update fieldshow set is_show=0 where field_name='Cym'");
        DM->exec("update fieldshow set f_name='工号', f_width=120 where field_name='BID'");
        TfrmMain w;
        start(w);
        const auto &cols = w.grid()->gridModel()->columns();
        QCOMPARE(cols.size(), 47);
        QCOMPARE(cols[0].title, QStringLiteral("工号"));
        // f_width sets the header width and f_name sets the title.
        QCOMPARE(w.grid()->horizontalHeader()->sectionSize(0), 120);
        QCOMPARE(cols[0].align, Qt::Alignment(Qt::AlignCenter));
        // A column with is_show=0 stays in the model but is hidden in the view.
        QVERIFY(w.grid()->isColumnHidden(2));
        QCOMPARE(cols[5].field, QStringLiteral("BirthDate"));
        QCOMPARE(cols[5].title, QStringLiteral("出生日期"));
        QCOMPARE(cols[10].align, Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));  // Address
    }

    void savingWidthsAndOrder()
    {
        // Cym is hidden and given index_id 2.
        DM->exec("update fieldshow set is_show=0, index_id=2 where field_name='Cym'");
        TfrmMain w;
        start(w);
        QHeaderView *h = w.grid()->horizontalHeader();
        // Logical column 3 (Sex) moves to the front, and section 1 (Name) is made 133 pixels wide.
        h->moveSection(h->visualIndex(3), 0);  // Sex to the front
        h->resizeSection(1, 133);              // Name
        w.runCommand("保存表格的属性");
        QCOMPARE(TestEnv::messages().value(0), QStringLiteral("提示|档案管理表格属性保存成功！"));
        auto row = [](const char *f) {
            QSqlQuery q = DM->run("select index_id, f_width from fieldshow where field_name=?", {QString::fromLatin1(f)});
            q.next();
            return qMakePair(q.value(0).toInt(), q.value(1).toInt());
        };
        // index_id takes each column's visual place, hidden ones counted: Sex, BID, Name, Cym and
        // Nation give 0 to 4, while the hidden Cym keeps the 2 it had.
        QCOMPARE(row("Sex").first, 0);
        QCOMPARE(row("BID").first, 1);
        QCOMPARE(row("Name"), qMakePair(2, 133));
        QCOMPARE(row("Cym").first, 2);  // hidden: not written
        QCOMPARE(row("Nation").first, 4);
    }

    void commandsCheckRightsAndRows()
    {
        TfrmMain w;
        start(w);
        UiHooks::reset();
        // The administrator loses both rights, so each of the two commands is refused.
        DM->exec("update operator set zidingyiset=0, modify=0 where username='管理员'");
        w.runCommand("自定义项目名称");
        w.runCommand("修改");
        QCOMPARE(TestEnv::messages(), QStringList({"提示|对不起，您没有这个权限！", "提示|对不起，您没有这个权限！"}));
        UiHooks::reset();
        DM->exec("update operator set modify=1 where username='管理员'");
        w.runCommand("修改");
        // With the right back, an empty list is refused with its own message.
        QCOMPARE(TestEnv::messages(), QStringList{"提示|没有要修改的档案数据！"});
        // This key contains a quote.
        person("A'1", "张三", "男", {}, "生产部");
        w.ShowAll();
        int edits = 0;
        w.onEditRequested = [&] { ++edits; };
        // SelectedKey is cleared so the check proves that 修改 set it.
        SelectedKey.clear();
        w.runCommand("修改");
        QCOMPARE(edits, 1);
        QCOMPARE(SelectedKey, QStringLiteral("A'1"));
        QVERIFY(w.commandAction("劳动合同") && w.commandAction("劳动合同")->isEnabled());
        QVERIFY(w.commandAction("单位信息修改")->isEnabled());
    }

    // The statistics and the camera live in libraries of their own, loaded
    // when first opened; one that cannot be loaded is named in the message.
    void windowsFromTheirOwnLibraries()
    {
        TfrmMain w;
        start(w);
        UiHooks::reset();
        // Seen when shown: a test before may have ended the event loop, so
        // that the window's own loop returns at once.
        WindowsShown shown;
        w.runCommand("按性别类型统计");
        QVERIFY2(shown.names.contains(QStringLiteral("frmDB_Chart")), qPrintable(shown.names.join(',')));
        QString error;
        // Modules::function loads a library and looks up an entry; a library that cannot load
        // fails and is named in error.
        QVERIFY(Modules::function("libhccamera.so", "hcTakePicture", &error));
        QVERIFY(!Modules::function("libhcnothere.so", "hcTakePicture", &error));
        QVERIFY2(error.contains("libhcnothere.so"), qPrintable(error));
        // The overload with a parent shows its error in a message box; that is the only box shown,
        // since the lookups above show none.
        QVERIFY(!Modules::function(&w, "libhcchart.so", "hcNoSuchEntry"));
        QCOMPARE(UiHooks::shown().size(), 1);
        QVERIFY2(UiHooks::shown().value(0).text.startsWith(QStringLiteral("无法加载程序文件“libhcchart.so”：")),
                 qPrintable(UiHooks::shown().value(0).text));
    }

    void recordSavedElsewhereShowsAtOnce()
    {
        person("001", "甲", "男", {}, "生产部");
        TfrmMain w;
        start(w);
        person("002", "乙", "女", {}, "生产部");
        // Each AfterRecordSaved rereads one record: a new record is added, a changed one is
        // updated, and one marked resigned is removed.
        w.AfterRecordSaved("002");
        QCOMPARE(w.panelText(2), QStringLiteral("人数2人"));
        DM->exec("update baseinfo set Name='甲二' where BID='001'");
        w.AfterRecordSaved("001");
        QCOMPARE(w.grid()->gridModel()->value(0, "Name").toString(), QStringLiteral("甲二"));
        DM->exec("update baseinfo set sflz=1 where BID='001'");
        w.AfterRecordSaved("001");
        QCOMPARE(w.panelText(2), QStringLiteral("人数1人"));
    }

    // The list reads the columns it shows; a photograph, a résumé text or a
    // hidden column is read from the record when asked for, also for a sort
    // and after the columns change. Rows changed in place keep their values.
    void listHoldsShownColumnsAndReadsTheRest()
    {
        // The explicit length keeps the zero byte inside the value.
        const QByteArray photo = QByteArray("\xff\xd8photo\x00bytes", 13);
        // BIDs run from 0000 to 0449, and jtcy runs backwards from 成员999 to 成员550, so sorting by
        // it puts 0449 first.
        for (int i = 0; i < 450; ++i)
            DM->exec("insert into baseinfo (BID,Name,Sex,gl,grjl,jtcy,p_type,photo,sflz) values (?,?,?,?,?,?,?,?,0)",
                     {QString("%1").arg(i, 4, 10, QChar('0')), QString("员工%1").arg(i), i % 2 ? "男" : "女", i,
                      QString("简历%1").arg(i), QString("成员%1").arg(999 - i), "jpg", photo + QByteArray::number(i)});
        DM->exec("update fieldshow set is_show=0 where field_name='Cym'");
        // The gate is made before the window, so the first reading stops after its first 64 rows.
        ReaderGate gate;
        TfrmMain w;
        start(w);
        GridModel *m = w.grid()->gridModel();
        // A long list shows its first rows at once; the rest is added as it
        // is read, on the reading connection, the current row kept.
        QVERIFY(m->rowCount() > 0 && m->rowCount() < 450);
        QVERIFY(w.listReading());
        // Until reading ends, the head count and the count footer show placeholders.
        QCOMPARE(w.panelText(2), QStringLiteral("人数统计中…"));
        QCOMPARE(w.grid()->footerText(w.grid()->shownColumns().value(1).field), QStringLiteral("…"));
        w.grid()->selectRow(5);
        gate.release();
        QTRY_VERIFY(!w.listReading());
        // The row selected while rows were still arriving stays current.
        QCOMPARE(w.currentKey(), QString("0005"));
        QCOMPARE(w.panelText(2), QStringLiteral("人数450人"));
        QCOMPARE(w.grid()->footerText(w.grid()->shownColumns().value(1).field), QStringLiteral("450"));
        QCOMPARE(m->rowCount(), 450);
        // A command waits for the whole list; a newer selection drops the old reading.
        gate.hold();
        w.ShowAll();
        QVERIFY(w.listReading());
        gate.release();
        // Even a command that does not exist completes the held reading before it returns.
        w.runCommand(QStringLiteral("no such command"));
        QVERIFY(!w.listReading());
        QCOMPARE(m->rowCount(), 450);
        gate.hold();
        w.ShowAll();
        QVERIFY(w.listReading());
        gate.release();
        w.ShowRecords(PersonQuery().equals("Sex", QStringLiteral("男")));
        QTRY_VERIFY(!w.listReading());
        // The 225 odd-numbered rows are the men.
        QCOMPARE(m->rowCount(), 225);
        w.ShowAll();
        QTRY_VERIFY(!w.listReading());
        // Not held: the photograph, the two texts, the hidden Cym and p_type; the shown columns
        // and id are held.
        for (const char *f : {"photo", "grjl", "jtcy", "Cym", "p_type"})
            QVERIFY2(!m->holds(f), f);
        for (const char *f : {"id", "BID", "Name", "Sex", "gl", "BirthDate"})
            QVERIFY2(m->holds(f), f);
        // The field is still known to the model and is read on demand.
        QVERIFY(m->fieldNames().contains("photo"));
        // Rows in several blocks, in order and out of order.
        for (int r : {0, 1, 449, 230, 3}) {
            // With 64-row blocks these rows lie in blocks 0, 0, 7, 3 and 0, reached out of order.
            QCOMPARE(m->value(r, "photo").toByteArray(), photo + QByteArray::number(r));
            // Field names are matched regardless of case.
            QCOMPARE(m->value(r, "GRJL").toString(), QString("简历%1").arg(r));
            QCOMPARE(m->value(r, "gl").toInt(), r);
        }
        const QVariantMap row = m->rowValues(7);
        QCOMPARE(row.value("photo").toByteArray(), photo + "7");
        QCOMPARE(row.value("jtcy").toString(), QString("成员992"));
        QCOMPARE(row.value("BID").toString(), QString("0007"));
        // cym was never stored, so its value is null.
        QVERIFY(row.contains("cym") && row.value("cym").isNull());  // named as the table names it

        // Sorting by a field the list did not read.
        m->sortBy({{"jtcy", Qt::AscendingOrder}});
        // Sorting by jtcy ascending puts 成员550 first, which is row 0449.
        QCOMPARE(m->value(0, "BID").toString(), QString("0449"));
        QCOMPARE(m->value(0, "photo").toByteArray(), photo + "449");
        // Model column 1 shows the name of the row that is now first.
        QCOMPARE(m->data(m->index(0, 1)).toString(), QString("员工449"));

        // A hidden column made visible is read for the rows already listed.
        DM->exec("update fieldshow set is_show=1 where field_name='grjl'");
        // LoadGridView rebuilds the columns from fieldshow; grjl becomes held and is read for the
        // rows already listed.
        w.LoadGridView();
        QVERIFY(m->holds("grjl"));
        int col = -1;
        for (int c = 0; c < m->columns().size(); ++c)
            if (m->columns()[c].field == "grjl")
                col = c;
        QCOMPARE(m->data(m->index(0, col)).toString(), QString("简历449"));
        w.ShowAll();
        w.completeList();
        // The next list's select names grjl, quoted with backticks, and never the photograph.
        QVERIFY(w.listColumns().contains("`grjl`"));
        QVERIFY(!w.listColumns().contains("photo"));

        // In-place changes of the compact rows, also a value of another type.
        m->updateRow(0, {{"Name", "改名"}, {"gl", "abc"}, {"BirthDate", QDate(1990, 2, 3)}});
        // A string put into the integer gl is kept as given, and other rows keep their values.
        QCOMPARE(m->value(0, "Name").toString(), QString("改名"));
        QCOMPARE(m->value(0, "gl").toString(), QString("abc"));
        QCOMPARE(m->value(1, "gl").toInt(), 1);
        QCOMPARE(m->value(0, "BirthDate").toDate(), QDate(1990, 2, 3));
        // Fields not given in the new row are null.
        m->appendRow({{"BID", "X1"}, {"Name", "新"}, {"id", 0}});
        QCOMPARE(m->rowCount(), 451);
        QCOMPARE(m->value(450, "Name").toString(), QString("新"));
        QVERIFY(m->value(450, "gl").isNull());
        // After the ShowAll above, row 0 was 0000, so removing it leaves 0001 first.
        m->removeRow(0);
        QCOMPARE(m->value(0, "BID").toString(), QString("0001"));
        m->sortBy({{"BID", Qt::DescendingOrder}});
        // X1 sorts after the digit keys, so it comes first in descending order.
        QCOMPARE(m->value(0, "Name").toString(), QString("新"));
    }

    // Every way to a selection of the main list (the tree's nodes, the
    // searches, the whole list, the refresh, a list read on the main
    // connection) reads the list's own columns, never the photograph.
    void everySelectionReadsTheListColumns()
    {
        DM->exec("insert into department_set (id, department, pid, department_bak, haschild) values "
                 "(1,'生产部',0,'生产部',1),(2,'车间',1,'生产部/车间',0)");
        person("001", "O'Brien", "男", QDate(1975, 3, 1), "生产部");
        person("002", "百分%比", "女", QDate(1980, 5, 6), "生产部/车间");
        person("003", "张三", "女", QDate(1990, 7, 8), "销售部");
        DM->exec("update baseinfo set photo=?, grjl='简历'", {QByteArray("\xff\xd8photo", 7)});
        DM->exec("update fieldshow set is_show=0 where field_name='Cym'");
        TfrmMain w;
        start(w);
        GridModel *m = w.grid()->gridModel();
        // listFields gives the columns that every case below must hold.
        const QStringList columns = w.listFields();
        QVERIFY(columns.contains("Sex") && !columns.contains("Cym") && !columns.contains("photo"));
        QTreeWidget *t = w.tree();
        QTreeWidgetItem *prod = find(t, "生产部 ");
        QVERIFY(prod);
        prod->setExpanded(true);
        // Runs the quick search with a condition index, a text, and fuzzy (Opt1) or exact (Opt2)
        // matching.
        auto quick = [&](int item, const QString &text, bool fuzzy) {
            Tfrmbasesearch s;
            s.findChild<QComboBox *>("TiaoJianCmb")->setCurrentIndex(item);
            s.findChild<QLineEdit *>("SearchStrEdt")->setText(text);
            s.findChild<QRadioButton *>(fuzzy ? "Opt1" : "Opt2")->setChecked(true);
            UiTest::click(&s, "SearchBtn");
        };
        struct Case {
            const char *name;
            std::function<void()> select;
            QStringList bids;
        };
        // Each case pairs a selection with the BIDs it must list, in order. With fuzzy matching, %
        // is a plain character, so only 百分%比 matches. The refresh repeats the case before it, the
        // advanced search, and lists 001 again.
        const QList<Case> cases = {
            {"the whole list", [&] { w.runCommand(QStringLiteral("全部")); }, {"001", "002", "003"}},
            {"the company", [&] { t->setCurrentItem(t->topLevelItem(0)); }, {"001", "002", "003"}},
            {"a department", [&] { t->setCurrentItem(prod); }, {"001", "002"}},
            {"a department below", [&] { t->setCurrentItem(prod->child(0)); }, {"002"}},
            {"a group entry", [&] { t->setCurrentItem(find(t, "女")); }, {"002", "003"}},
            {"quick search, a quote", [&] { quick(1, "O'Brien", false); }, {"001"}},
            {"quick search, a percent sign", [&] { quick(1, "%", true); }, {"002"}},
            {"quick search, dates",
             [&] {
                 // Birth dates from 1979-01-01 to 1991-01-01 take 002 (1980) and 003 (1990).
                 Tfrmbasesearch s;
                 s.findChild<QComboBox *>("TiaoJianCmb")->setCurrentIndex(4);  // 出生日期
                 s.findChild<QDateEdit *>("DTP1")->setDate(QDate(1979, 1, 1));
                 s.findChild<QDateEdit *>("DTP2")->setDate(QDate(1991, 1, 1));
                 UiTest::click(&s, "SearchBtn");
             },
             {"002", "003"}},
            {"advanced search",
             [&] {
                 Tfrmbasesearch_gaoji s;
                 s.findChild<QCheckBox *>("Chk2")->setChecked(true);  // 姓名
                 // A single quote as the name matches only O'Brien.
                 s.findChild<QLineEdit *>("NameEdt")->setText("'");
                 UiTest::click(&s, "SearchBtn");
             },
             {"001"}},
            {"the refresh", [&] { w.RefreshList(); }, {"001"}},
            {"inside a transaction (the main connection)",
             [&] {
                 // Inside a transaction, the list is read on the main connection.
                 DbTransaction tx;
                 t->setCurrentItem(prod);
                 tx.commit();
             },
             {"001", "002"}},
        };
        for (const Case &c : cases) {
            // The model is cleared so rows left from the case before cannot pass.
            m->clear();
            c.select();
            w.completeList();
            QStringList bids;
            for (int r = 0; r < m->rowCount(); ++r)
                bids << m->value(r, "BID").toString();
            QCOMPARE(bids, c.bids);
            QVERIFY2(m->heldFields() == columns, c.name);
            // The photograph is not held but still comes from the record.
            QCOMPARE(m->value(0, "photo").toByteArray(), QByteArray("\xff\xd8photo", 7));
        }
        QVERIFY(TestEnv::messages().isEmpty());
    }

    // Many rows of every kind the list shows, read in blocks as they stream:
    // the same rows, values and types as the driver reads them, in order, and
    // sorted as before.
    void streamedListHoldsEveryRow()
    {
        // Every 7th name is Latin, every 5th birth date and every 3rd gl are null, and every 4th
        // phone is empty. Each i ending in 9 is resigned, so 150 rows are left out and 1350 are
        // listed.
        const int n = 1500;
        for (int i = 0; i < n; ++i)
            DM->exec("insert into baseinfo (BID,Name,Sex,BirthDate,gl,bdwgl,Department,Phone1,regdate,sflz) "
                     "values (?,?,?,?,?,?,?,?,?,?)",
                     {QString("B%1").arg(i, 5, 10, QChar('0')), i % 7 ? QString("员工%1").arg(n - i) : QString("Worker %1").arg(i),
                      i % 2 ? "男" : "女", i % 5 ? QVariant(QDate(1960, 1, 1).addDays(i * 11)) : QVariant(QMetaType(QMetaType::QDate)),
                      i % 3 ? QVariant(i - 700) : QVariant(QMetaType(QMetaType::Int)), i, QString("生产部/车间%1").arg(i % 9),
                      i % 4 ? QString("1380000%1").arg(i) : QString(), QDate(2020, 5, 6), i % 10 == 9 ? 1 : 0});
        TfrmMain w;
        start(w);
        w.completeList();
        GridModel *m = w.grid()->gridModel();
        // A reference model loaded by one plain query of the same columns.
        GridModel driver;
        QSqlQuery q = DM->run("select " + w.listColumns() + " from baseinfo where sflz=0 order by id");
        driver.load(q);
        QCOMPARE(m->rowCount(), 1350);
        QCOMPARE(m->heldFields(), driver.heldFields());
        QCOMPARE(w.panelText(2), QStringLiteral("人数1350人"));
        auto same = [&] {
            for (int r = 0; r < driver.rowCount(); ++r)
                for (const QString &f : driver.heldFields()) {
                    const QVariant a = m->value(r, f), b = driver.value(r, f);
                    // Equal values are not enough; the type and null-ness must match too.
                    if (a != b || a.typeId() != b.typeId() || a.isNull() != b.isNull())
                        return QString("row %1 %2: %3 / %4").arg(r).arg(f, a.toString(), b.toString());
                }
            return QString();
        };
        QCOMPARE(same(), QString());
        for (int r = 1; r < m->rowCount(); ++r)
            QVERIFY(m->value(r - 1, "id").toInt() < m->value(r, "id").toInt());
        for (const char *f : {"Name", "BirthDate", "gl"}) {
            // id breaks ties, so both models sort into one order.
            m->sortBy({{f, Qt::DescendingOrder}, {"id", Qt::AscendingOrder}});
            driver.sortBy({{f, Qt::DescendingOrder}, {"id", Qt::AscendingOrder}});
            QCOMPARE(same(), QString());
        }
        // A selection with a bound value, read the same way.
        w.ShowRecords(PersonQuery().contains("Name", QStringLiteral("员工1")));
        w.completeList();
        // The bound-value selection is counted against a direct count of the same condition.
        QSqlQuery f = DM->run("select count(*) from baseinfo where Name like '%员工1%' and sflz=0");
        QVERIFY(f.next());
        QCOMPARE(m->rowCount(), f.value(0).toInt());
        QCOMPARE(w.panelText(2), QStringLiteral("人数%1人").arg(f.value(0).toInt()));
    }

    // Lists are read on one connection that stays open, one statement each.
    void readerConnectionIsKept()
    {
        for (int i = 0; i < 700; ++i)
            person(QString::number(i), QString("员工%1").arg(i), i % 2 ? "男" : "女", {}, "生产部");
        TfrmMain w;
        start(w);
        w.completeList();
        // The reading connection's id and the number of connections made so far, both compared
        // after three more lists.
        const unsigned long id = ListRead::connectionId();
        const int made = ListRead::connectionsMade();
        QVERIFY(id != 0);
        // Connections made and selects run on the server, in one statement.
        auto status = [] {
            // Both counters are read in one statement, so each status call adds exactly one
            // select.
            QSqlQuery q = DM->run("select (select variable_value from information_schema.global_status "
                                  "where variable_name='CONNECTIONS'), (select variable_value from "
                                  "information_schema.global_status where variable_name='COM_SELECT')");
            q.next();
            return std::pair(q.value(0).toLongLong(), q.value(1).toLongLong());
        };
        const auto before = status();
        for (int i = 0; i < 3; ++i) {
            w.ShowAll();
            w.completeList();
            QCOMPARE(w.grid()->gridModel()->rowCount(), 700);
        }
        const auto after = status();
        QCOMPARE(ListRead::connectionId(), id);
        // No new connection is made, whether counted by ListRead or by the server.
        QCOMPARE(ListRead::connectionsMade(), made);
        QCOMPARE(after.first, before.first);
        // Three lists and the status statement after them.
        QCOMPARE(after.second - before.second, qint64(4));
    }

    // The first rows go out once their time is up and the reading waits for
    // the server: what the server sent at once stays together, and the rows
    // do not wait for a slow rest of the result.
    void firstRowsGoOutBeforeTheReadingWaits()
    {
        // The server holds the first row back until the big ones fill its
        // buffer, then takes half a second for the last.
        const QString sql = "select concat(sleep(0.2)) as v union all select repeat('x',40000) union all "
                            "select repeat('y',40000) union all select repeat('z',40000) union all select concat(sleep(0.5))";
        QElapsedTimer t;
        t.start();
        // Starts with no bound values; each block is a new GridRows, and the last argument is an
        // empty callback.
        auto read = ListRead::start(sql, {}, [] { return std::make_unique<GridRows>(); }, [] {});
        QVERIFY(read);
        // Returns once the first rows are out.
        read->waitFirst();
        const qint64 first = t.elapsed();
        auto blocks = read->take();
        QVERIFY(!blocks.empty());
        // The first block holds four rows: after the 0.2 s sleep, the three long rows arrive at
        // once and stay with it.
        QCOMPARE(static_cast<GridRows *>(blocks[0].get())->size(), 4);
        // Under 600 ms means the first rows did not wait for the last row's half-second sleep.
        QVERIFY2(first < 600, qPrintable(QString::number(first)));
        read->waitDone();
        QVERIFY(read->error().isEmpty());
        for (auto &b : read->take())
            blocks.push_back(std::move(b));
        int rows = 0;
        for (auto &b : blocks)
            rows += static_cast<GridRows *>(b.get())->size();
        QCOMPARE(rows, 5);
    }

    // A connection lost while the list streams in: the error in Chinese and
    // no part of the list shown as if it were all; the next list reads again.
    void lostConnectionDuringTheRead()
    {
        // A 600-character department makes each row long, so 1500 rows run far past the first
        // block of 64.
        const QString dept = QString(600, QChar(0x90E8));
        for (int i = 0; i < 1500; ++i)
            person(QString::number(i), QString("员工%1").arg(i), "男", {}, dept);
        TfrmMain w;
        start(w);
        w.completeList();
        QCOMPARE(w.panelText(2), QStringLiteral("人数1500人"));
        UiHooks::reset();
        // setProbe returns the probe it replaces, which is put back after the read.
        const auto before = ListRead::setProbe(std::make_shared<CutAfterFirstBlock>());
        w.ShowAll();
        w.completeList();
        ListRead::setProbe(before);
        QCOMPARE(TestEnv::messages().size(), 1);
        QVERIFY2(TestEnv::messages().value(0).contains(QStringLiteral("连接已断开")), qPrintable(TestEnv::messages().value(0)));
        // Nothing of the cut reading is shown, and the head count reads 0.
        QCOMPARE(w.grid()->gridModel()->rowCount(), 0);
        QCOMPARE(w.panelText(2), QStringLiteral("人数0人"));
        QVERIFY(!w.listReading());
        w.ShowAll();
        w.completeList();
        QCOMPARE(w.grid()->gridModel()->rowCount(), 1500);
        // The reading after the cut lists everything and adds no message.
        QCOMPARE(TestEnv::messages().size(), 1);
    }

    // On the server computer its own server died (killed, as by a crash):
    // "全部" starts it again and shows the list, as every other action does.
    void deadServerOfThisComputerComesBackWithTheList()
    {
        for (int i = 0; i < 30; ++i)
            person(QString::number(i), QString("员工%1").arg(i), "男", {}, "生产部");
        TfrmMain w;
        start(w);
        w.completeList();
        QVERIFY(IsLocalServer);
        // runningPid is the process id of the database server this computer runs.
        const qint64 pid = DM->service()->runningPid();
        QVERIFY(pid > 0);
        ::kill(pid_t(pid), SIGKILL);
        // After SIGKILL the service reports no pid, while DM still reports a connection.
        QTRY_COMPARE(DM->service()->runningPid(), qint64(0));
        QVERIFY(DM->isConnected());
        UiHooks::reset();
        w.ShowAll();
        w.completeList();
        QVERIFY2(TestEnv::messages().isEmpty(), qPrintable(TestEnv::messages().join('\n')));
        QCOMPARE(w.grid()->gridModel()->rowCount(), 30);
        // The server came back as a new process.
        QVERIFY(DM->service()->runningPid() > 0);
        QVERIFY(DM->service()->runningPid() != pid);
    }

    void exitQuestion()
    {
        TfrmMain w;
        int hooks = 0;
        m_host.onExit = [&] { ++hooks; };
        w.show();
        w.FormShow();
        UiHooks::reset();
        // The first close asks the exit question and, without a Yes, is refused; beforeExit does
        // not run.
        QVERIFY(!w.close());
        QCOMPARE(TestEnv::messages(), QStringList{"提示|确定要退出 衡川人事档案管理系统 网络版 吗？"});
        QCOMPARE(hooks, 0);
        // With Yes queued for the next question, the close goes through and beforeExit runs once.
        UiHooks::answerNext(QMessageBox::Yes);
        QVERIFY(w.close());
        QCOMPARE(hooks, 1);
        // onExit is cleared so the closes in later tests call nothing.
        m_host.onExit = nullptr;
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
