/*
 * Drives the list, entry and search screens of five record kinds through one data-driven test
 * class, with each kind described by a Screens entry in the kinds() table. A slot looks its kind
 * up, seeds that kind's table with four fixture rows and builds the list form. It then opens the
 * entry or search form on that list and works the boxes through type, leave and typeAll, before
 * comparing boxes, stored rows, grid contents and the messages TestEnv recorded. init gives every
 * slot a fresh database, the operator 管理员, a fixed today of 2025-06-10 and three people, with 003
 * marked by sflz 1. CommitKiller runs on its own thread and connection so that a save's commit
 * fails, for the failed-commit slot.
 */
#include "data/clock.h"
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "data/listread.h"
#include "mainwindow/dispatch.h"
#include "mainwindow/reminders.h"
#include "output/reportservice.h"
#include "records/recordrules.h"
#include "subrecords/gangwei.h"
#include "subrecords/gongshang.h"
#include "subrecords/gongzi.h"
#include "subrecords/peixun.h"
#include "subrecords/subkind.h"
#include "subrecords/zhengjian.h"
#include "testenv.h"
#include "uitest.h"
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <QtTest>
#include <atomic>
#include <functional>
#include <memory>

using namespace UiTest;

// Wages, training, certificates, posts held and work injuries: what each kind
// adds to the arrangement (tested thoroughly on labour contracts), driven
// through their screens by a table of their differences.
namespace {
// One kind's screens and fixture. list hands back the shown form as an owning pointer, while entry
// and search return raw pointers that the slots calling them wrap in a unique_ptr.
struct Screens {
    // Builds and shows the list form; the returned pointer owns it.
    std::function<std::unique_ptr<TSubListForm>()> list;
    // Builds the entry form on the given list; the flag is true to add a row and false to edit,
    // which editAndDelete does after selecting a list row.
    std::function<TSubEntryForm *(TSubListForm *, bool)> entry;
    std::function<TSubSearchForm *(TSubListForm *)> search;
    QString seed;   // rows of 001, 002, 003 (resigned) and 999 (no employee)
    // The kind's table name, spliced into the SQL text that counts, reads and deletes its rows.
    QString table;
};

// Fills a Screens from one kind's list, entry and search form classes. The lambdas capture
// nothing, so the table built from them holds no state. The seed is read as UTF-8 because it holds
// Chinese values, and the table name as Latin-1.
template <class L, class E, class S>
Screens screens(const char *table, const char *seed)
{
    // Shows the form before handing it back, so each slot starts from a visible list, as the
    // Escape check in listScreens needs.
    return {[] {
                auto f = std::make_unique<L>();
                f->show();
                return std::unique_ptr<TSubListForm>(std::move(f));
            },
            [](TSubListForm *l, bool add) { return new E(l, add); }, [](TSubListForm *l) { return new S(l); },
            QString::fromUtf8(seed), QString::fromLatin1(table)};
}

// Built once, on first use, as a function-local static and handed out by reference. Callers index
// it with the const operator[], which returns a copy; a const reference bound to that copy keeps
// it alive for the scope. An unknown key gives a default Screens whose empty functions throw
// std::bad_function_call when called.
const QHash<QString, Screens> &kinds()
{
    // Each seed inserts exactly four rows, for 001, 002, 003 and the orphan 999. The lists show
    // three of them, and the row counts in editAndDelete start from four.
    static const QHash<QString, Screens> k = {
        {"gongzi", screens<Tfrmgongzi, Tfrmgongzi_add, Tfrmgongzi_search>(
                       "gongzi", "insert into gongzi (BID, Gz1, Gz12) values ('001', 1000.5, 3000), ('002', 800, 0), "
                                 "('003', 0, 0), ('999', 0, 0)")},
        {"peixun", screens<Tfrmpeixun, Tfrmpeixun_add, Tfrmpeixun_search>(
                       "peixun", "insert into peixun (BID, Px_Name, Px_StartDate, Px_EndDate, Px_Score, Px_Money, Px_Memo) values "
                                 "('001','安全培训','2025-05-01','2025-05-03','优',120.5,'备'), "
                                 "('002','消防培训','2025-04-01','2025-04-02','良',80,''), "
                                 "('003','急救','2025-01-01','2025-01-02','',0,''), ('999','孤','2025-01-01','2025-01-02','',5,'')")},
        {"zhengjian", screens<Tfrmzhengjian, Tfrmzhengjian_add, Tfrmzhengjian_search>(
                          "zhengjian", "insert into zhengjian (BID, Z_Name, Z_ID, Z_Limit, Z_Fa, Z_Fu1, Z_Fu2, Z_GL) values "
                                       "('001','电工证','DG-1','三年','安监局','2025-06-20',NULL,'说明'), "
                                       "('002','焊工证','HG-2','三年以上','质监局',NULL,'2025-07-10',''), "
                                       "('003','叉车证','CC-3','','',NULL,NULL,''), ('999','孤','','','',NULL,NULL,'')")},
        {"gangwei", screens<Tfrmgangwei, Tfrmgangwei_add, Tfrmgangwei_search>(
                        "gangwei", "insert into gangwei (BID, G_XinZhi, G_Date, G_Shuming, G_Memo) values "
                                   "('001','操作岗','2015年起','负责操作','备'), ('002','管理岗','2018-05','管理',''), "
                                   "('003','仓管','','',''), ('999','孤','','','')")},
        {"gongshang", screens<Tfrmgongshang, Tfrmgongshang_add, Tfrmgongshang_search>(
                          "gongshang", "insert into gongshang (BID, Shang_Date, Shang_Degree, Xiuyang_Date, Hui_Degree, SG_Date) values "
                                       "('001','2024-03-01','轻伤','30天','痊愈',NULL), "
                                       "('002','2024-05-01','重伤','三个月','基本恢复','2024-08-01'), "
                                       "('003','2023-01-01','','','',NULL), ('999','2023-01-01','','','',NULL)")},
    };
    return k;
}

// Holds every commit of the server (BACKUP STAGE BLOCK_COMMIT) on a connection
// of its own and, once the victim's connection waits in its commit, ends that
// connection: the commit fails as on a connection lost at that moment.
struct CommitKiller {
    // Runs the blocking connection; the destructor joins it.
    std::unique_ptr<QThread> thread;
    // Released once all four backup stages have been sent, so the constructor returns only when
    // commits are held.
    QSemaphore ready;
    // Written by the worker thread and read by the slot after joining it; it becomes true only
    // when the kill statement succeeds.
    std::atomic<bool> killed{false};
    // victim is a server connection id as returned by connection_id(). Because the constructor
    // blocks until the stages are in place, a save started after it reaches its commit while
    // commits are held.
    explicit CommitKiller(qint64 victim)
    {
        // The lambda captures this, so the object must outlive the thread; the destructor's wait
        // keeps that order.
        thread.reset(QThread::create([this, victim] {
            {
                // The clone is a new connection named killer with the main connection's settings,
                // so the stages and the kill run outside the victim's session.
                QSqlDatabase d = QSqlDatabase::cloneDatabase(TDM::connectionName(), QStringLiteral("killer"));
                // If the clone can't be opened, the query runs on an invalid database. Every
                // statement then fails, the stages are only logged, killed stays false and the
                // QVERIFY on it reports the failure.
                QSqlQuery q(d.open() ? d : QSqlDatabase());
                // Sent in this order, ending at BLOCK_COMMIT, which holds commits from other
                // connections until BACKUP STAGE END. A stage that fails is logged and the rest
                // still run.
                for (const char *stage : {"START", "FLUSH", "BLOCK_DDL", "BLOCK_COMMIT"})
                    if (!q.exec(QStringLiteral("BACKUP STAGE ") + QLatin1String(stage)))
                        qWarning() << q.lastError().text();
                ready.release();
                // Polls for at most 1000 rounds with a 10 ms sleep after each miss, about ten
                // seconds, and stops as soon as the kill has gone through.
                for (int i = 0; i < 1000 && !killed; ++i) {
                    // The victim counts as stuck when its processlist entry shows a statement
                    // starting with COMMIT; upper() makes the match ignore case. If the kill
                    // statement fails, the loop polls again at once, without sleeping.
                    if (q.exec(QStringLiteral("select count(*) from information_schema.processlist where id=%1 "
                                              "and upper(info) like 'COMMIT%'").arg(victim)) &&
                        q.next() && q.value(0).toInt() > 0)
                        killed = q.exec(QStringLiteral("kill connection %1").arg(victim));
                    else
                        QThread::msleep(10);
                }
                // Commits go on only once the victim's session is gone: its commit
                // must not slip through while the kill is on its way.
                for (int i = 0; i < 1000; ++i) {
                    // The second wait, also bounded at about ten seconds, lasts until the victim's
                    // id no longer appears in the processlist or the rounds run out.
                    if (q.exec(QStringLiteral("select count(*) from information_schema.processlist where id=%1").arg(victim)) &&
                        q.next() && q.value(0).toInt() == 0)
                        break;
                    QThread::msleep(10);
                }
                // Releases the held commits. It runs even when no kill happened, so the victim's
                // commit is no longer held after the waits time out.
                q.exec(QStringLiteral("BACKUP STAGE END"));
            }
            // Runs after the inner block, so d and q have already been destroyed;
            // QSqlDatabase::removeDatabase expects no object to still use the connection.
            QSqlDatabase::removeDatabase(QStringLiteral("killer"));
        }));
        thread->start();
        // Blocks the calling thread until the worker has sent the stages, or failed them.
        ready.acquire();
    }
    // Joins the worker, which ends after at most two bounded waits; the failed-commit slot also
    // waits explicitly before it reads killed.
    ~CommitKiller() { thread->wait(); }
};
}  // namespace

// QtTest runs the private slots in declaration order, wrapping each in init and cleanup; each
// *_data slot feeds rows to the slot of the same name.
class TestSubKinds : public QObject {
    Q_OBJECT

    static void person(const char *bid, const char *name, int sflz, const QDate &employ, const char *dept)
    {
        // Bound parameters carry the values; the department is converted from UTF-8 because it
        // holds Chinese text.
        DM->exec("insert into baseinfo (BID, Name, sflz, EmployDate, Department) values (?, ?, ?, ?, ?)",
                 {bid, name, sflz, employ, QString::fromUtf8(dept)});
    }
    // Counts with the table name spliced into the text, so it is called only with the kinds
    // table's names or literals.
    static int rows(const QString &table) { return DM->scalar("select count(*) from " + table).toInt(); }
    // Returns null, with a warning naming the box, when no QLineEdit child has that name; a
    // QDateEdit of that name doesn't count.
    static QLineEdit *lineEdit(QWidget *w, const QString &box)
    {
        auto *e = w->findChild<QLineEdit *>(box);
        if (!e)
            qWarning("no box %s", qPrintable(box));
        return e;
    }
    // Line edits get focus first, so the leave that usually follows ends a focus the box really
    // had. The text is then set whole, without key events.
    static void type(QWidget *w, const QString &box, const QString &text)
    {
        // Date boxes take the text as a yyyy-MM-dd date, so loosely written dates such as 2026-1-5
        // only go into line edits here.
        if (auto *d = w->findChild<QDateEdit *>(box)) {
            d->setDate(QDate::fromString(text, "yyyy-MM-dd"));
            return;
        }
        QLineEdit *e = lineEdit(w, box);
        e->setFocus();
        e->setText(text);
    }
    // Leaves a box the way Tab does.
    static void leave(QWidget *w, const QString &box)
    {
        // The event is sent straight to the box, so its focus-out handling runs with the Tab
        // reason while the application's focus doesn't move.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(w->findChild<QWidget *>(box), &out);
    }
    // "box=text;box=text" typed in order, each box left after typing.
    static void typeAll(QWidget *w, const QString &spec)
    {
        // Empty parts are skipped, so an empty spec types nothing.
        for (const QString &pair : spec.split(';', Qt::SkipEmptyParts)) {
            // section('=', 1) keeps everything after the first '=', so "Gz2Edt=" yields an empty
            // text and a value may itself contain '='.
            const QString box = pair.section('=', 0, 0), text = pair.section('=', 1);
            type(w, box, text);
            // Each box is left right after typing, so its checks and look-ups run before the next
            // box is typed.
            leave(w, box);
        }
    }
    // Non-empty boxes, sorted: read-only ones (filled by look-ups) or editable ones.
    static QString filled(QWidget *w, bool readOnly)
    {
        // Example: after 001 in the gongzi entry, the read-only result is "DeptEdt=生产部/一车间
        // InDateEdt=2010-03-01 NameEdt=张三". IDEdt is left out because it is checked on its own.
        // Names starting with qt_ belong to Qt's inner line edits, such as the one inside a
        // QDateEdit.
        QStringList out;
        for (QLineEdit *e : w->findChildren<QLineEdit *>())
            if (e->isReadOnly() == readOnly && !e->text().isEmpty() && e->objectName() != "IDEdt" &&
                !e->objectName().startsWith("qt_"))
                out << e->objectName() + "=" + e->text();
        // Date edits appear only in the editable listing, and all of them are listed, because a
        // date edit holds a date even when untouched.
        if (!readOnly)
            for (QDateEdit *d : w->findChildren<QDateEdit *>())
                out << d->objectName() + "=" + d->date().toString("yyyy-MM-dd");
        // Sorting whole name=value strings gives lexical order: Gz10Edt comes before Gz1Edt, since
        // '0' sorts before 'E'.
        out.sort();
        return out.join(' ');
    }
    static QString row(const QString &sql)
    {
        QSqlQuery q = DM->run(sql);
        return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }

private slots:
    void initTestCase()
    {
        // Stops the whole run, showing the environment's own error text, when the server can't be
        // started.
        QVERIFY2(TestEnv::start(), qPrintable(TestEnv::lastError()));
        // Its fixtures shape the server (operator rows, killed sessions): the administrator's connection.
        TestEnv::setAdminConnection(true);
    }
    // Runs before every slot, so each slot sees only the three people below plus what it seeds
    // itself, which the exact row counts depend on.
    void init()
    {
        QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError()));
        CurrentOperator = QStringLiteral("管理员");
        // Today is fixed so that date defaults and reminder windows have known values: the
        // training entry opens with 2025-05-11 to 2025-06-10, and a 30-day window ends on
        // 2025-07-10.
        Clock::setToday(QDate(2025, 6, 10));
        person("001", "张三", 0, QDate(2010, 3, 1), "生产部/一车间");
        person("002", "李四", 0, QDate(2012, 7, 1), "销售部");
        // 003 is the only person with sflz 1, the one the data rows call resigned; all three
        // appear in the lists.
        person("003", "王五", 1, QDate(2011, 1, 1), "生产部");
    }
    // An empty date undoes the fixed today after each slot.
    void cleanup() { Clock::setToday({}); }
    void cleanupTestCase() { TestEnv::stop(); }

    // Toolbar entries read "name=text", with "|" for a separator, and columns read "title:width:L
    // or C". sum is the expected Px_Money footer and is checked only where given.
    void listScreens_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("toolbar");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("sum");
        const QString plain = "| AddBtn=新增 EditBtn=修改 DeleteBtn=删除 | SearchBtn=查找 RefreshBtn=刷新 ExportBtn=导出Excel | "
                              "PrintBtn=报表打印 PrintEditBtn=报表设计 | CloseBtn=关闭";
        // Four fixed columns, then one per month, twelve in all.
        QString wages = "编号:70:C 姓名:74:C 科室:120:L 入职日期:90:C";
        for (int i = 1; i <= 12; ++i)
            wages += QStringLiteral(" %1月份工资:70:C").arg(i);
        QTest::newRow("gongzi") << "gongzi" << "工资收入管理" << "工资收入" << plain << wages << "";
        // 200.50 is 120.5 + 80 + 0 over the three listed rows; the orphan's 5 is not summed
        // because its row isn't listed.
        QTest::newRow("peixun") << "peixun" << "日常培训信息管理" << "日常培训" << plain
                                << "编号:70:C 姓名:74:C 科室:120:L 入职日期:100:C 培训名称:150:C 起始时间:70:C 结束时间:70:C "
                                   "培训成绩:75:C 培训费用:75:C 备注:150:L"
                                << "200.50";
        // Unlike plain, the certificates toolbar has AddBtn standing apart and FuShengBtn placed
        // before the print group.
        QTest::newRow("zhengjian") << "zhengjian" << "证件信息管理" << "证件资料"
                                   << "AddBtn=新增 | EditBtn=修改 DeleteBtn=删除 | SearchBtn=查找 RefreshBtn=刷新 ExportBtn=导出Excel "
                                      "FuShengBtn=复审提醒 | PrintBtn=报表打印 PrintEditBtn=报表设计 | CloseBtn=关闭"
                                   << "编号:70:C 姓名:74:C 证件名称:100:C 证件编号:110:C 有效期:70:C 发放部门:120:C 第一次复审时间:100:C "
                                      "第二次复审时间:100:C 第三次复审时间:100:C 第四次复审时间:100:C 复审说明:120:L"
                                   << "";
        QTest::newRow("gangwei") << "gangwei" << "岗位情况管理" << "岗位情况" << plain
                                 << "编号:70:C 姓名:74:C 入职日期:90:C 岗位性质:120:C 从事本岗位时间:100:C 岗位说明:200:L 备注:150:L" << "";
        QTest::newRow("gongshang") << "gongshang" << "工伤情况管理" << "工伤情况" << plain
                                   << "编号:70:C 姓名:74:C 科室:120:L 入职日期:90:C 受伤时间:80:C 受伤程度:100:C 休养时间:120:C "
                                      "恢复程度:100:C 上岗时间:80:C"
                                   << "";
    }
    void listScreens()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, command);
        QFETCH(QString, toolbar);
        QFETCH(QString, columns);
        QFETCH(QString, sum);
        const Screens &k = kinds()[kind];
        // The expected titles 入职日期 and 科室 for the joined-date and department columns come from
        // these renames, which are made before the list is built.
        renameField("EmployDate", QStringLiteral("入职日期"));
        renameField("Department", QStringLiteral("科室"));
        // Seeded before the list is built, because later changes show only after RefreshBtnClick.
        DM->exec(k.seed);
        auto f = k.list();
        QCOMPARE(f->objectName(), "Tfrm" + kind);
        QCOMPARE(f->windowTitle(), title);
        QToolBar *bar = f->findChild<QToolBar *>();
        QStringList items;
        // Every toolbar action becomes "|" for a separator, or its widget's name=text, in toolbar
        // order.
        for (QAction *a : bar->actions())
            items << (a->isSeparator() ? QStringLiteral("|") : bar->widgetForAction(a)->objectName() + "=" +
                                                                   qobject_cast<QToolButton *>(bar->widgetForAction(a))->text());
        QCOMPARE(items.join(' '), toolbar);
        QStringList cols;
        for (const GridColumn &c : f->grid()->gridModel()->columns())
            cols << QStringLiteral("%1:%2:%3").arg(c.title).arg(c.width).arg(c.align & Qt::AlignLeft ? "L" : "C");
        QCOMPARE(cols.join(' '), columns);
        // Active and resigned employees' rows; a row without an employee is not listed.
        QCOMPARE(shown(f->grid(), "Name"), QStringList({"张三", "李四", "王五"}));
        // The footer holds a label under BID and the number of listed rows, 3, under Name.
        QCOMPARE(f->grid()->footerText("BID"), QStringLiteral("合计:"));
        QCOMPARE(f->grid()->footerText("Name"), QStringLiteral("3"));
        if (!sum.isEmpty())
            QCOMPARE(f->grid()->footerText("px_money"), sum);
        // A renumbered employee's rows follow the new number.
        RecordRules::cascadeNumber("002", "A02");
        DM->exec("update baseinfo set BID='A02' where BID='002'");
        f->RefreshBtnClick();
        QCOMPARE(shown(f->grid(), "BID"), QStringList({"001", "A02", "003"}));
        // Escape closes the list, which leaves the form hidden but still owned by f.
        QTest::keyClick(f.get(), Qt::Key_Escape);
        QVERIFY(!f->isVisible());
        // The archive menu's command opens it.
        const MainCommand *c = FindCommand(command);
        // Only checks that a command with this name exists and has a run function; it isn't run
        // here.
        QVERIFY(c && c->run);
    }

    // Each kind's list holds the rows, values and types the driver reads
    // from its statement; a reading connection lost part-way reads the list
    // again on the main connection, whole and without a message.
    void listsReadAsTheDriverReadsThem()
    {
        // With two rows to a block, the three listed rows need more than one block, so afterBlock
        // is reached while the list is read; it counts the calls and returns true each time.
        struct CutAfterFirstBlock : ListRead::Probe {
            std::atomic<int> blocks{0};
            int blockRows() const override { return 2; }
            bool afterBlock(int) override
            {
                ++blocks;
                return true;
            }
        };
        // Seeds build up across kinds, one table each, so every kind's list still holds its own
        // three rows.
        for (auto it = kinds().begin(); it != kinds().end(); ++it) {
            DM->exec(it->seed);
            // The list is built once with no probe, then with the probe set only while the list is
            // built, with the previous probe restored right after.
            for (bool cut : {false, true}) {
                auto probe = std::make_shared<CutAfterFirstBlock>();
                const auto before = cut ? ListRead::setProbe(probe) : nullptr;
                auto f = it->list();
                if (cut) {
                    ListRead::setProbe(before);
                    // A cut pass that never reached afterBlock would say nothing about reading the
                    // list again.
                    QVERIFY2(probe->blocks > 0, "the list was read on the reading connection first");
                }
                GridModel *m = f->grid()->gridModel();
                // The reference read: the kind's list statement, run straight on the main
                // connection and loaded into a plain GridModel.
                GridModel driver;
                QSqlQuery q = DM->run(Sub::listSql(f->kind()));
                driver.load(q);
                QVERIFY2(m->rowCount() == 3 && driver.rowCount() == 3, qPrintable(it.key()));
                // The same held fields, in the same order, before any values are compared.
                QCOMPARE(m->heldFields(), driver.heldFields());
                for (int r = 0; r < driver.rowCount(); ++r)
                    for (const QString &field : driver.heldFields()) {
                        const QVariant a = m->value(r, field), b = driver.value(r, field);
                        // Equal values alone don't pass: the type ids and nullness must match too,
                        // so a NULL read back as empty text, or a number read as text, is caught.
                        QVERIFY2(a == b && a.typeId() == b.typeId() && a.isNull() == b.isNull(),
                                 qPrintable(QString("%1 row %2 %3: %4 / %5").arg(it.key()).arg(r).arg(field, a.toString(), b.toString())));
                    }
            }
        }
        // Checked once, after all kinds and both passes: no pass showed a message.
        QVERIFY(TestEnv::messages().isEmpty());
    }

    // labels reads "box[/label name]=label text", joined by ';'. The three look-up columns hold
    // filled() output for the read-only boxes and are empty where the kind's look-up fills
    // nothing.
    void entryBoxesLookupAndPicker_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("captions");
        QTest::addColumn<QString>("labels");
        QTest::addColumn<QString>("lookup");    // read-only boxes after typing 001
        QTest::addColumn<QString>("resigned");  // … after typing 003 (resigned)
        QTest::addColumn<QString>("picked");    // … after the picker chose 002
        // Twelve month boxes follow the four fixed ones, each labelled with its month number.
        QString wages = "IDEdt=编    号;NameEdt=姓    名;InDateEdt/LblIndate=入职日期;DeptEdt/lbldept1=科室";
        for (int i = 1; i <= 12; ++i)
            wages += QStringLiteral(";Gz%1Edt=%1月份工资").arg(i);
        QTest::newRow("gongzi") << "gongzi" << "工资收入信息录入/工资收入信息修改" << wages
                                << "DeptEdt=生产部/一车间 InDateEdt=2010-03-01 NameEdt=张三"
                                << "DeptEdt=生产部 InDateEdt=2011-01-01 NameEdt=王五"
                                << "DeptEdt=销售部 InDateEdt=2012-07-01 NameEdt=李四";
        QTest::newRow("peixun") << "peixun" << "日常培训信息录入/日常培训信息修改"
                                << "IDEdt=编    号;NameEdt=姓    名;DeptEdt/Lbldept1=科室;RbdwsjEdit/Lblrbdwsj=入职日期;Px_NameEdt=培训名称;"
                                   "Px_StartDate=起始时间;Px_EndDate=结束时间;Px_ScoreEdt=培训成绩;Px_MoneyEdt=培训费用;Px_MemoEdt=备    注"
                                << "DeptEdt=生产部/一车间 NameEdt=张三 RbdwsjEdit=2010-03-01" << ""
                                << "DeptEdt=销售部 NameEdt=李四 RbdwsjEdit=2012-07-01";
        QTest::newRow("zhengjian") << "zhengjian" << "证件信息录入/证件信息修改"
                                   << "IDEdt=编    号;NameEdt=姓    名;ZJNameEdt=证件名称;ZJIDEdt=证件编号;ZJYouXiaoDateEdt=有 效 期;"
                                      "ZJFaFangEdt=发放部门;ZJFuSheng1DT=第一次复审时间;ZJFuSheng2DT=第二次复审时间;"
                                      "ZJFuSheng3DT=第三次复审时间;ZJFuSheng4DT=第四次复审时间;ZJMemoEdt=复审说明"
                                   << "NameEdt=张三" << "" << "NameEdt=李四";
        QTest::newRow("gangwei") << "gangwei" << "岗位情况信息录入/岗位情况信息修改"
                                 << "IDEdt=编    号;NameEdt=姓    名;InDateEdt/Lblrbdwsj=入职日期;GangXinZhiEdt=岗位性质;"
                                    "GangDateEdt=从事本岗位时间;GangShumingEdt=岗位说明;GangMemoEdt=备    注"
                                 << "InDateEdt=2010-03-01 NameEdt=张三" << "" << "InDateEdt=2012-07-01 NameEdt=李四";
        QTest::newRow("gongshang") << "gongshang" << "工伤情况录入/工伤情况修改"
                                   << "IDEdt=编    号;NameEdt=姓    名;InDateEdt/Lblindate=入职日期;DeptEdt/Lbldept1=科室;"
                                      "ShangDateEdt=受伤时间;ShangDegreeEdt=受伤程度;XiuYangDateEdt=休养时间;"
                                      "HuiFuDegreeEdt=恢复程度;SGDateEdt=上岗时间"
                                   << "DeptEdt=生产部/一车间 InDateEdt=2010-03-01 NameEdt=张三"
                                   << "DeptEdt=生产部 InDateEdt=2011-01-01 NameEdt=王五"
                                   << "DeptEdt=销售部 InDateEdt=2012-07-01 NameEdt=李四";
    }
    void entryBoxesLookupAndPicker()
    {
        QFETCH(QString, kind);
        QFETCH(QString, captions);
        QFETCH(QString, labels);
        QFETCH(QString, lookup);
        QFETCH(QString, resigned);
        QFETCH(QString, picked);
        renameField("EmployDate", QStringLiteral("入职日期"));
        renameField("Department", QStringLiteral("科室"));
        const Screens &k = kinds()[kind];
        auto f = k.list();
        // Add mode, with the list as parent; declared after f, so it is deleted first.
        std::unique_ptr<TSubEntryForm> e(k.entry(f.get(), true));
        e->show();
        QCOMPARE(e->objectName(), "Tfrm" + kind + "_add");
        QCOMPARE(e->windowTitle(), captions.section('/', 0, 0));
        // Every box with its label (and the label's name where it has one).
        QStringList seen;
        // Each box is found by name, then its label by buddy; where several labels point to one
        // box, the last one found wins.
        for (const QString &want : labels.split(';')) {
            const QString box = want.section('=', 0, 0).section('/', 0, 0);
            QWidget *w = e->findChild<QWidget *>(box);
            QVERIFY2(w, qPrintable(box));
            QLabel *label = nullptr;
            for (QLabel *l : e->findChildren<QLabel *>())
                if (l->buddy() == w)
                    label = l;
            QVERIFY2(label, qPrintable(box));
            seen << box + (label->objectName().isEmpty() ? QString() : "/" + label->objectName()) + "=" + label->text();
        }
        // Comparing the whole joined string checks order, names and texts at once.
        QCOMPARE(seen.join(';'), labels);

        // Leaving the number box runs the look-up that fills the read-only boxes.
        type(e.get(), "IDEdt", "001");
        leave(e.get(), "IDEdt");
        QCOMPARE(filled(e.get(), true), lookup);
        // Resigned: some kinds' look-ups find them (the save refuses them), others do not.
        for (QLineEdit *b : e->findChildren<QLineEdit *>())
            if (b->isReadOnly())
                b->clear();
        // The read-only boxes were just cleared, so the comparison shows only what the 003 look-up
        // fills, not what 001 left behind.
        type(e.get(), "IDEdt", "003");
        leave(e.get(), "IDEdt");
        QCOMPARE(filled(e.get(), true), resigned);
        for (QLineEdit *b : e->findChildren<QLineEdit *>())
            if (b->isReadOnly())
                b->clear();
        // Hands the form a person as the picker would: a field map keyed by column name. Sex is in
        // the map, though no expected box shows it.
        e->receivePerson({{"BID", "002"}, {"Name", "李四"}, {"EmployDate", QDate(2012, 7, 1)}, {"Department", "销售部"},
                          {"Sex", "男"}});
        QCOMPARE(lineEdit(e.get(), "IDEdt")->text(), QStringLiteral("002"));
        QCOMPARE(filled(e.get(), true), picked);

        // Edit mode: its caption, the number fixed, no picker.
        std::unique_ptr<TSubEntryForm> ed;
        // Edit mode works on a list row, so the fixture is seeded and the list refreshed first.
        DM->exec(k.seed);
        f->RefreshBtnClick();
        ed.reset(k.entry(f.get(), false));
        ed->show();
        QCOMPARE(ed->windowTitle(), captions.section('/', 1, 1));
        QVERIFY(lineEdit(ed.get(), "IDEdt")->isReadOnly());
        // SearchBtn here is the entry form's picker button, which is hidden while editing.
        QVERIFY(!ed->findChild<QToolButton *>("SearchBtn")->isVisible());
    }

    // stored is an SQL expression read from the kind's table, which holds only the new row because
    // nothing is seeded; next lists the editable boxes still filled after the save.
    void saveAndNext_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");   // expression over the new row
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("next");     // editable boxes left for the next entry
        // Twelve "GzNEdt=0" entries, sorted the way filled() sorts, so Gz10Edt comes first.
        QString zeros;
        for (int i = 1; i <= 12; ++i)
            zeros += QStringLiteral(" Gz%1Edt=0").arg(i);
        QStringList z = zeros.split(' ', Qt::SkipEmptyParts);
        z.sort();
        // Untouched boxes save twelve zeros rather than NULLs, which concat_ws would skip.
        QTest::newRow("gongzi untouched: twelve zeros") << "gongzi" << ""
                                                        << "concat_ws('|',Gz1,Gz2,Gz3,Gz4,Gz5,Gz6,Gz7,Gz8,Gz9,Gz10,Gz11,Gz12)"
                                                        << "0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00"
                                                        << "工资收入记录录入成功！" << z.join(' ');
        // Worked amounts: 1234.5 is stored as 1234.50, the emptied box as 0.00, ".5" as 0.50, and
        // 9999999999.99 is kept whole, while 12345678901 is refused in saveChecks.
        QTest::newRow("gongzi amounts") << "gongzi" << "Gz1Edt=1234.5;Gz2Edt=;Gz12Edt=.5;Gz7Edt=9999999999.99"
                                        << "concat_ws('|',Gz1,Gz2,Gz7,Gz12)" << "1234.50|0.00|9999999999.99|0.50"
                                        << "工资收入记录录入成功！" << z.join(' ');
        // Px_EndDate isn't typed, so the stored end is the fixed today, 2025-06-10; the quote in
        // O'Brien must reach the table unchanged.
        QTest::newRow("peixun") << "peixun" << "Px_NameEdt=安全培训;Px_StartDate=2025-01-01;Px_ScoreEdt=优秀;Px_MemoEdt=O'Brien 的备注"
                                << "concat_ws('|',Px_Name,Px_StartDate,Px_EndDate,Px_Score,Px_Money,Px_Memo)"
                                << "安全培训|2025-01-01|2025-06-10|优秀|0.00|O'Brien 的备注" << "日常培训资料录入成功！"
                                << "Px_EndDate=2025-06-10 Px_MoneyEdt=0 Px_StartDate=2025-01-01";
        // Loose dates are stored normalised, so 2026-1-5 becomes 2026-01-05; ifnull marks the
        // untouched first and third dates, which stay NULL.
        QTest::newRow("zhengjian") << "zhengjian" << "ZJNameEdt=电工证;ZJIDEdt=DG-7;ZJYouXiaoDateEdt=长期;ZJFuSheng2DT=2026-1-5;ZJMemoEdt=x"
                                   << "concat_ws('|',Z_Name,Z_ID,Z_Limit,ifnull(Z_Fu1,'NULL'),Z_Fu2,ifnull(Z_Fu3,'NULL'),Z_GL)"
                                   << "电工证|DG-7|长期|NULL|2026-01-05|NULL|x" << "证件信息资料录入成功！" << "";
        QTest::newRow("gangwei") << "gangwei" << "GangXinZhiEdt=操作岗;GangDateEdt=2015年起;GangShumingEdt=负责;GangMemoEdt=无"
                                 << "concat_ws('|',G_XinZhi,G_Date,G_Shuming,G_Memo)" << "操作岗|2015年起|负责|无"
                                 << "岗位资料录入成功！" << "";
        // 2024-3-1 is stored as 2024-03-01, and the untyped back-at-work date stays NULL.
        QTest::newRow("gongshang") << "gongshang" << "ShangDateEdt=2024-3-1;ShangDegreeEdt=轻伤;XiuYangDateEdt=三十天;HuiFuDegreeEdt=好"
                                   << "concat_ws('|',Shang_Date,Shang_Degree,Xiuyang_Date,Hui_Degree,ifnull(SG_Date,'NULL'))"
                                   << "2024-03-01|轻伤|三十天|好|NULL" << "工伤情况资料录入成功！" << "";
    }
    void saveAndNext()
    {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QFETCH(QString, message);
        QFETCH(QString, next);
        const Screens &k = kinds()[kind];
        auto f = k.list();
        std::unique_ptr<TSubEntryForm> e(k.entry(f.get(), true));
        e->show();
        type(e.get(), "IDEdt", "001");
        leave(e.get(), "IDEdt");
        typeAll(e.get(), typed);
        // No message appears while typing, so the single message after the click belongs to the
        // save.
        QCOMPARE(TestEnv::messages(), QStringList());
        click(e.get(), "SureBtn");
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", message)});
        // The table was empty before, so its first row is the saved one.
        QCOMPARE(row("select BID from " + k.table), QStringLiteral("001"));
        QCOMPARE(row("select " + stored + " from " + k.table), expected);
        // Stays open for the next one, emptied; the list shows the new row.
        QCOMPARE(lineEdit(e.get(), "IDEdt")->text(), QString());
        QCOMPARE(filled(e.get(), true), QString());
        QCOMPARE(filled(e.get(), false), next);
        // The list now shows the one saved row.
        QCOMPARE(shown(f->grid(), "Name"), QStringList{"张三"});
    }

    // message is the full msg(title, text) pair; focus names the box expected to hold focus after
    // the refusal.
    void saveChecks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("bid");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("gongzi: resigned") << "gongzi" << "003" << "" << msg("错误", "编号与姓名不匹配，请检查！") << "IDEdt";
        QTest::newRow("gongzi: two points") << "gongzi" << "001" << "Gz3Edt=1.2.3" << msg("提示", "“3月份工资”不是正确的金额，请检查！")
                                            << "Gz3Edt";
        QTest::newRow("gongzi: too large") << "gongzi" << "001" << "Gz5Edt=12345678901"
                                           << msg("提示", "“5月份工资”不是正确的金额，请检查！") << "Gz5Edt";
        QTest::newRow("peixun: resigned") << "peixun" << "003" << "Px_NameEdt=课" << msg("错误", "编号与姓名不匹配，请检查！") << "IDEdt";
        // A name of spaces only counts as no course name.
        QTest::newRow("peixun: no course") << "peixun" << "001" << "Px_NameEdt=  " << msg("提醒", "请填写培训名称！") << "Px_NameEdt";
        QTest::newRow("zhengjian: no name") << "zhengjian" << "001" << "ZJIDEdt=1" << msg("提醒", "请填写证件名称！") << "ZJNameEdt";
        QTest::newRow("gangwei: no number") << "gangwei" << "" << "GangXinZhiEdt=岗" << msg("提示", "请填写编号！") << "IDEdt";
        // The posts kind's mismatch wording differs from the other kinds' by a leading 该.
        QTest::newRow("gangwei: resigned") << "gangwei" << "003" << "GangXinZhiEdt=岗" << msg("错误", "该编号与姓名不匹配，请检查！")
                                           << "IDEdt";
        QTest::newRow("gangwei: no nature") << "gangwei" << "001" << "GangDateEdt=去年" << msg("提醒", "请填写岗位性质！")
                                            << "GangXinZhiEdt";
        QTest::newRow("gongshang: resigned") << "gongshang" << "003" << "ShangDateEdt=2024-01-01"
                                             << msg("错误", "编号与姓名不匹配，请检查！") << "IDEdt";
        QTest::newRow("gongshang: no date") << "gongshang" << "001" << "SGDateEdt=2024-01-01" << msg("提醒", "请填写工伤受伤时间！")
                                            << "ShangDateEdt";
    }
    void saveChecks()
    {
        QFETCH(QString, kind);
        QFETCH(QString, bid);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        const Screens &k = kinds()[kind];
        auto f = k.list();
        std::unique_ptr<TSubEntryForm> e(k.entry(f.get(), true));
        e->show();
        e->activateWindow();
        type(e.get(), "IDEdt", bid);
        leave(e.get(), "IDEdt");
        // Some kinds' look-ups leave the name empty for 003, so the name is filled by hand and
        // every kind gets a number and a name to check.
        if (bid == "003")
            lineEdit(e.get(), "NameEdt")->setText("王五");
        typeAll(e.get(), typed);
        UiHooks::reset();
        click(e.get(), "SureBtn");
        QCOMPARE(TestEnv::messages(), QStringList{message});
        // The box named by the data must hold focus after the refusal; an empty name means no
        // widget has focus.
        QCOMPARE(e->focusWidget() ? e->focusWidget()->objectName() : QString(), focus);
        // A refused save stores nothing in the kind's table, which was empty before.
        QCOMPARE(rows(k.table), 0);
    }

    void dateAndAmountBoxes()
    {
        auto f = kinds()["gongzi"].list();
        // Built directly on the list, not through the kinds table's entry factory.
        Tfrmgongzi_add w(f.get(), true);
        w.show();
        // Two columns in reading order.
        QCOMPARE(lineEdit(&w, "Gz1Edt")->y(), lineEdit(&w, "Gz2Edt")->y());
        QVERIFY(lineEdit(&w, "Gz2Edt")->x() > lineEdit(&w, "Gz1Edt")->x());
        QVERIFY(lineEdit(&w, "Gz3Edt")->y() > lineEdit(&w, "Gz1Edt")->y());
        // Emptied and left: "0" again; letters and the minus sign cannot be typed.
        type(&w, "Gz4Edt", "");
        leave(&w, "Gz4Edt");
        // An emptied wage box reads 0 again once left.
        QCOMPARE(lineEdit(&w, "Gz4Edt")->text(), QStringLiteral("0"));
        lineEdit(&w, "Gz4Edt")->clear();
        QTest::keyClicks(lineEdit(&w, "Gz4Edt"), "-1a2.5");
        // The box drops '-' and 'a' as they are typed; the digits and the point remain.
        QCOMPARE(lineEdit(&w, "Gz4Edt")->text(), QStringLiteral("12.5"));
        // Wages check a bad amount only when saving; training checks it when the box is left.
        type(&w, "Gz5Edt", "1.2.3");
        leave(&w, "Gz5Edt");
        QCOMPARE(TestEnv::messages(), QStringList());

        auto p = kinds()["peixun"].list();
        Tfrmpeixun_add t(p.get(), true);
        t.show();
        // The start defaults to 2025-05-11, 30 days before the fixed today, and the end defaults
        // to today.
        QCOMPARE(qobject_cast<QDateEdit *>(t.box("Px_StartDate"))->date(), QDate(2025, 5, 11));
        QCOMPARE(qobject_cast<QDateEdit *>(t.box("Px_EndDate"))->date(), QDate(2025, 6, 10));
        QCOMPARE(lineEdit(&t, "Px_MoneyEdt")->text(), QStringLiteral("0"));
        type(&t, "Px_MoneyEdt", "1..2");
        leave(&t, "Px_MoneyEdt");
        // Training refuses "1..2" as soon as the box is left.
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "输入的不是货币型数据！请检查。")});

        // Injuries check their dates on leaving; posts keep "since" as typed.
        UiHooks::reset();
        auto s = kinds()["gongshang"].list();
        Tfrmgongshang_add g(s.get(), true);
        g.show();
        // 2024 is a leap year, but February still has no 30th, so the date is refused when the box
        // is left.
        type(&g, "SGDateEdt", "2024-2-30");
        leave(&g, "SGDateEdt");
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "请输入正确的日期格式！如：2008-08-08")});
        UiHooks::reset();
        auto gw = kinds()["gangwei"].list();
        Tfrmgangwei_add pw(gw.get(), true);
        pw.show();
        type(&pw, "GangDateEdt", "2015年前后");
        leave(&pw, "GangDateEdt");
        QCOMPARE(lineEdit(&pw, "GangDateEdt")->text(), QStringLiteral("2015年前后"));
        // Certificates' re-examination boxes may stay empty, and are checked as dates.
        auto z = kinds()["zhengjian"].list();
        Tfrmzhengjian_add zj(z.get(), true);
        zj.show();
        // A loose date is rewritten as yyyy-MM-dd when the box is left.
        type(&zj, "ZJFuSheng1DT", "2026-7-8");
        leave(&zj, "ZJFuSheng1DT");
        QCOMPARE(lineEdit(&zj, "ZJFuSheng1DT")->text(), QStringLiteral("2026-07-08"));
        // The drop-down calendar writes the chosen day into its box.
        QToolButton *drop = zj.findChild<QToolButton *>("ZJFuSheng2DTDrop");
        QVERIFY(drop && drop->isVisibleTo(&zj));
        auto *act = qobject_cast<QWidgetAction *>(drop->menu()->actions().value(0));
        auto *cal = act ? qobject_cast<QCalendarWidget *>(act->defaultWidget()) : nullptr;
        QVERIFY(cal);
        // Emitting clicked acts as a click on that day without opening the menu.
        emit cal->clicked(QDate(2026, 3, 4));
        QCOMPARE(lineEdit(&zj, "ZJFuSheng2DT")->text(), QStringLiteral("2026-03-04"));
        // Free text is refused in a re-examination box, unlike the posts box above.
        type(&zj, "ZJFuSheng3DT", "明年");
        leave(&zj, "ZJFuSheng3DT");
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "请输入正确的日期格式！如：2008-08-08")});
    }

    // shown lists box=text pairs read from the first row's entry form; noEdit and noDelete are the
    // messages given once the table is empty.
    void editAndDelete_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("shown");    // box=text filled from the first row
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("ask");
        QTest::addColumn<QString>("noEdit");
        QTest::addColumn<QString>("noDelete");
        QTest::newRow("gongzi") << "gongzi" << "Gz1Edt=1000.50" << "Gz1Edt=2000;Gz12Edt=" << "concat_ws('|',Gz1,Gz12)" << "2000.00|0.00"
                                << "该人员的工资收入信息修改成功！" << "确实要删除〖张三〗的本条工资收入信息记录吗？"
                                << "没有要修改的工资信息数据！" << "没有要删除的工资收入信息数据！";
        QTest::newRow("peixun") << "peixun" << "Px_MoneyEdt=120.50;Px_StartDate=2025-05-01;RbdwsjEdit=2010-03-01" << "Px_ScoreEdt=良"
                                << "concat_ws('|',Px_Score,Px_Money,Px_StartDate)" << "良|120.50|2025-05-01"
                                << "该人员的日常培训信息修改成功！" << "确实要删除〖张三〗的本条日常培训记录吗？"
                                << "没有要修改的日常培训资料！" << "没有要删除的日常培训资料！";
        // Emptying the first re-examination date stores NULL, not empty text.
        QTest::newRow("zhengjian") << "zhengjian" << "ZJFuSheng1DT=2025-06-20;ZJYouXiaoDateEdt=三年" << "ZJFuSheng1DT="
                                   << "ifnull(Z_Fu1,'NULL')" << "NULL" << "该人员的证件信息修改成功！"
                                   << "确实要删除〖张三〗的本条证件记录吗？" << "没有要修改的证件资料！" << "没有要删除的证件资料！";
        QTest::newRow("gangwei") << "gangwei" << "InDateEdt=2010-03-01;GangDateEdt=2015年起" << "GangDateEdt=2016年"
                                 << "G_Date" << "2016年" << "该人员的岗位资料修改成功！" << "确实要删除〖张三〗的本条岗位情况记录吗？"
                                 << "没有要修改的岗位情况资料！" << "没有要删除的岗位情况资料！";
        QTest::newRow("gongshang") << "gongshang" << "ShangDateEdt=2024-03-01;DeptEdt=生产部/一车间" << "SGDateEdt=2024-4-1"
                                   << "SG_Date" << "2024-04-01" << "该人员的工伤情况信息修改成功！"
                                   << "确实要删除〖张三〗的本条工伤记录吗？" << "没有要修改的工伤情况数据！" << "没有要删除的工伤情况数据！";
    }
    void editAndDelete()
    {
        QFETCH(QString, kind);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QFETCH(QString, edited);
        QFETCH(QString, ask);
        QFETCH(QString, noEdit);
        QFETCH(QString, noDelete);
        const Screens &k = kinds()[kind];
        DM->exec(k.seed);
        auto f = k.list();
        // Row 0 is the target for edit and delete; its id finds it in the table afterwards.
        f->grid()->selectRow(0);
        const int id = f->grid()->currentValue("id").toInt();
        {
            // Scoped so that the entry form is gone before the delete steps use the list.
            std::unique_ptr<TSubEntryForm> e(k.entry(f.get(), false));
            e->show();
            // A pair's box may be a date edit or a line edit; both are read back as text.
            for (const QString &pair : shown.split(';')) {
                const QString box = pair.section('=', 0, 0);
                const QString text = e->findChild<QDateEdit *>(box)
                                         ? e->findChild<QDateEdit *>(box)->date().toString("yyyy-MM-dd")
                                         : lineEdit(e.get(), box)->text();
                QCOMPARE(box + "=" + text, pair);
            }
            typeAll(e.get(), typed);
            click(e.get(), "SureBtn");
            QCOMPARE(TestEnv::messages(), QStringList{msg("提示", edited)});
        }
        // The edited row, found by the id taken earlier, holds the new values.
        QCOMPARE(row(QStringLiteral("select %1 from %2 where id=%3").arg(stored, k.table).arg(id)), expected);
        // Editing adds no row: the table still holds the four seeded rows, orphan included.
        QCOMPARE(rows(k.table), 4);

        UiHooks::reset();
        // A No answer still shows the question, and nothing is deleted.
        UiHooks::answerNext(QMessageBox::No);
        click(f.get(), "DeleteBtn");
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", ask)});
        QCOMPARE(rows(k.table), 4);
        UiHooks::answerNext(QMessageBox::Yes);
        click(f.get(), "DeleteBtn");
        // After Yes, only the selected row is gone.
        QCOMPARE(DM->scalar(QStringLiteral("select count(*) from %1 where id=?").arg(k.table), {id}).toInt(), 0);
        QCOMPARE(rows(k.table), 3);
        // With the table emptied and the list refreshed, edit and delete each refuse with their
        // own message, in click order.
        DM->exec("delete from " + k.table);
        f->RefreshBtnClick();
        UiHooks::reset();
        click(f.get(), "EditBtn");
        click(f.get(), "DeleteBtn");
        QCOMPARE(TestEnv::messages(), QStringList({msg("提示", noEdit), msg("提示", noDelete)}));
    }

    // The save's commit fails (the connection is lost while it commits): the
    // list is read only after a commit, so it shows what is stored, never the
    // row that was rolled back.
    void listAfterAFailedCommit_data()
    {
        QTest::addColumn<bool>("add");
        QTest::newRow("add") << true;
        QTest::newRow("edit") << false;
    }
    // Add mode saves a new row for 001, and edit mode renames row 0; in both, the save's commit is
    // killed.
    void listAfterAFailedCommit()
    {
        QFETCH(bool, add);
        const Screens &k = kinds()["peixun"];
        DM->exec(k.seed);
        auto f = k.list();
        f->grid()->selectRow(0);
        // The list as it stood before the save, kept for comparison afterwards.
        const QStringList listed = shown(f->grid(), "Px_Name");
        std::unique_ptr<TSubEntryForm> e(k.entry(f.get(), add));
        e->show();
        if (add) {
            type(e.get(), "IDEdt", "001");
            leave(e.get(), "IDEdt");
        }
        typeAll(e.get(), "Px_NameEdt=P43-try3");
        {
            // The victim is the connection that answers this select; commits are held from this
            // point until that connection is gone.
            CommitKiller killer(DM->scalar("select connection_id()").toLongLong());
            // The save reaches its commit, which waits on the held stage until the worker ends the
            // connection.
            click(e.get(), "SureBtn");
            // Joined before killed is read, so its value is final.
            killer.thread->wait();
            QVERIFY(killer.killed);
        }
        // Exactly one message, and not a success one.
        QCOMPARE(TestEnv::messages().size(), 1);
        QVERIFY2(!TestEnv::messages().first().contains("成功"), qPrintable(TestEnv::messages().first()));
        // The table still holds the four seeded rows, and no row carries the typed name, in either
        // add or edit mode.
        QCOMPARE(rows("peixun"), 4);
        QCOMPARE(row("select count(*) from peixun where Px_Name='P43-try3'"), QStringLiteral("0"));
        // The list shows what is stored: its names match the snapshot.
        QCOMPARE(shown(f->grid(), "Px_Name"), listed);
    }

    // items lists every condition item as name:kind, with T for a text box, D for a date range and
    // N for an operator and amount. text is plain text, "from..to" or "operator amount".
    void searches_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("items");   // item:T text, D dates, N operator and amount
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("fuzzy");
        QTest::addColumn<QString>("text");    // text, "from..to" or "op amount"
        QTest::addColumn<QStringList>("names");
        const QString wages = "编号:T 姓名:T 入本单位时间:D 部门:T";
        const QString training = "编号:T 姓名:T 部门:T 培训名称:T 起始时间:D 结束时间:D 培训成绩:T 培训费用:N 备注:T";
        const QString certs = "编号:T 姓名:T 证件名称:T 证件编号:T 有效期:T 发放部门:T 第一次复审时间:D 第二次复审时间:D "
                              "第三次复审时间:D 第四次复审时间:D 复审说明:T";
        const QString posts = "编号:T 姓名:T 入本单位时间:D 岗位性质:T 从事本岗位时间:T 岗位说明:T 备注:T";
        const QString injuries = "编号:T 姓名:T 入本单位时间:D 部门:T 受伤时间:D 受伤程度:T 休养时间:T 恢复程度:T 上岗时间:D";
        // Joined in 2012: only 2012-07-01 matches.
        QTest::newRow("gongzi: joined") << "gongzi" << "系统查询/工资信息查询" << wages << "入本单位时间" << true
                                        << "2012-01-01..2012-12-31" << QStringList{"李四"};
        // Fuzzy matching finds 生产部 inside 生产部/一车间, so both people in that department match.
        QTest::newRow("gongzi: department") << "gongzi" << "系统查询/工资信息查询" << wages << "部门" << true << "生产部"
                                            << QStringList{"张三", "王五"};
        // Below 100: 80 and 0 match and 120.5 doesn't; the orphan's 5 is not in the list.
        QTest::newRow("peixun: cost below") << "peixun" << "系统查询/日常培训信息查询" << training << "培训费用" << true << "< 100"
                                            << QStringList{"李四", "王五"};
        QTest::newRow("peixun: cost equal") << "peixun" << "系统查询/日常培训信息查询" << training << "培训费用" << true << "= 120.5"
                                            << QStringList{"张三"};
        QTest::newRow("peixun: grade as text") << "peixun" << "系统查询/日常培训信息查询" << training << "培训成绩" << false << "良"
                                               << QStringList{"李四"};
        QTest::newRow("zhengjian: validity exact") << "zhengjian" << "系统查询/证件信息查询" << certs << "有效期" << false << "三年"
                                                   << QStringList{"张三"};
        // Exact 三年 matches one row; fuzzy also matches 三年以上.
        QTest::newRow("zhengjian: validity fuzzy") << "zhengjian" << "系统查询/证件信息查询" << certs << "有效期" << true << "三年"
                                                   << QStringList{"张三", "李四"};
        // A one-day range on the second date finds 002's 2025-07-10.
        QTest::newRow("zhengjian: second re-exam") << "zhengjian" << "系统查询/证件信息查询" << certs << "第二次复审时间" << true
                                                   << "2025-07-10..2025-07-10" << QStringList{"李四"};
        QTest::newRow("gangwei: since, as text") << "gangwei" << "系统查询/岗位信息查询" << posts << "从事本岗位时间" << true << "2015"
                                                 << QStringList{"张三"};
        // Joined between 2010-01-01 and 2011-12-31: 2010-03-01 and 2011-01-01 match, and
        // 2012-07-01 doesn't.
        QTest::newRow("gangwei: joined") << "gangwei" << "系统查询/岗位信息查询" << posts << "入本单位时间" << true
                                         << "2010-01-01..2011-12-31" << QStringList{"张三", "王五"};
        // Only 002 has a back-at-work date, so a wide range finds one person.
        QTest::newRow("gongshang: back at work") << "gongshang" << "查询系统/工伤信息查询" << injuries << "上岗时间" << true
                                                 << "2000-01-01..2030-01-01" << QStringList{"李四"};
        // 月 is found inside 三个月.
        QTest::newRow("gongshang: rest as text") << "gongshang" << "查询系统/工伤信息查询" << injuries << "休养时间" << true << "月"
                                                 << QStringList{"李四"};
    }
    void searches()
    {
        QFETCH(QString, kind);
        QFETCH(QString, caption);
        QFETCH(QString, items);
        QFETCH(QString, item);
        QFETCH(bool, fuzzy);
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        const Screens &k = kinds()[kind];
        DM->exec(k.seed);
        auto f = k.list();
        std::unique_ptr<TSubSearchForm> s(k.search(f.get()));
        s->show();
        QCOMPARE(s->objectName(), "Tfrm" + kind + "_search");
        QCOMPARE(s->windowTitle() + "/" + s->findChild<QGroupBox *>()->title(), caption);
        QStringList seen;
        // Each item is chosen in turn and classed by the box it makes visible: dates first, then
        // operator, then text, or '?' if none shows. OperatorCmb is checked for null before use.
        for (int i = 0; i < s->TiaoJianCmb->count(); ++i) {
            s->TiaoJianCmb->setCurrentIndex(i);
            const bool number = s->OperatorCmb && s->OperatorCmb->isVisibleTo(s.get());
            seen << s->TiaoJianCmb->itemText(i) + ":" +
                        (s->DTP1->isVisibleTo(s.get()) ? "D" : number ? "N" : s->SearchStrEdt->isVisibleTo(s.get()) ? "T" : "?");
        }
        QCOMPARE(seen.join(' '), items);
        // Opt1 is then set for a fuzzy search and Opt2 for an exact one.
        s->TiaoJianCmb->setCurrentText(item);
        (fuzzy ? s->Opt1 : s->Opt2)->setChecked(true);
        if (s->DTP1->isVisibleTo(s.get())) {
            s->DTP1->setDate(QDate::fromString(text.section("..", 0, 0), "yyyy-MM-dd"));
            s->DTP2->setDate(QDate::fromString(text.section("..", 1, 1), "yyyy-MM-dd"));
        } else if (s->OperatorCmb && s->OperatorCmb->isVisibleTo(s.get())) {
            // The operator starts at '=' before the data's operator is set.
            QCOMPARE(s->OperatorCmb->currentText(), QStringLiteral("="));
            s->OperatorCmb->setCurrentText(text.section(' ', 0, 0));
            s->NumberEdt->setText(text.section(' ', 1, 1));
        } else {
            s->SearchStrEdt->setText(text);
        }
        click(s.get(), "SearchBtn");
        QCOMPARE(TestEnv::messages(), QStringList());
        // The list shows only the matching names, in list order.
        QCOMPARE(shown(f->grid(), "Name"), names);
    }

    // The training search's amount box, MoneyEdt, and a five-item TsCmb, both looked up by name.
    void trainingCostBox()
    {
        DM->exec(kinds()["peixun"].seed);
        auto f = kinds()["peixun"].list();
        Tfrmpeixun_search s(f.get());
        s.show();
        s.TiaoJianCmb->setCurrentText("培训费用");
        QLineEdit *money = s.findChild<QLineEdit *>("MoneyEdt");
        QVERIFY(money);
        QCOMPARE(s.findChild<QComboBox *>("TsCmb")->count(), 5);
        QCOMPARE(money->text(), QStringLiteral("0"));
        money->setFocus();
        money->clear();
        leave(&s, "MoneyEdt");
        // Emptied and left, the box reads 0 again.
        QCOMPARE(money->text(), QStringLiteral("0"));
        money->setText("1.2.3");
        leave(&s, "MoneyEdt");
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "输入的不是货币型数据！请检查。")});
        // Refused on searching too: the list stays as it was.
        UiHooks::reset();
        click(&s, "SearchBtn");
        // The search repeats the refusal and keeps the form open, with the list's three rows
        // untouched.
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "输入的不是货币型数据！请检查。")});
        QVERIFY(s.isVisible());
        QCOMPARE(f->grid()->gridModel()->rowCount(), 3);
    }

    // Today is 2025-06-10, and days sets the window; item picks the menu entry, from 0 for the
    // first review to 3 for the fourth.
    void certificateReminders_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("item");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("none");
        // 30 days reach 2025-07-10, so 甲 (today) and 乙 (the last day) are in, 丙 (one day past) is
        // out, 丁's first date has passed and 999 isn't listed.
        QTest::newRow("first, 30 days: both ends") << 30 << 0 << QStringList{"张三", "李四"} << "";
        // 0 days leave only today's 甲, for 001.
        QTest::newRow("first, 0 days: today only") << 0 << 0 << QStringList{"张三"} << "";
        // 丁's second date, 2025-06-15, is inside the window.
        QTest::newRow("second: the one past its first") << 30 << 1 << QStringList{"李四"} << "";
        QTest::newRow("third: none") << 30 << 2 << QStringList{} << "没有即将到期的要第三次复审证件！";
        QTest::newRow("fourth: none") << 30 << 3 << QStringList{} << "没有即将到期的要第四次复审证件！";
    }
    void certificateReminders()
    {
        QFETCH(int, days);
        QFETCH(int, item);
        QFETCH(QStringList, names);
        QFETCH(QString, none);
        // Stores the window in alerzhen before the list is built.
        DM->exec("update baseset set alerzhen=?, alerhetong=99", {days});
        // Today, the window's last day, one day past it; one whose first has passed
        // and whose second is due; a name only; an orphan due today.
        DM->exec("insert into zhengjian (BID, Z_Name, Z_Fu1, Z_Fu2) values ('001','甲','2025-06-10',NULL), "
                 "('002','乙','2025-07-10',NULL), ('001','丙','2025-07-11',NULL), ('002','丁','2025-06-09','2025-06-15'), "
                 "('001','戊',NULL,NULL), ('999','孤','2025-06-10','2025-06-10')");
        auto f = kinds()["zhengjian"].list();
        QToolButton *b = f->toolButton("FuShengBtn");
        QCOMPARE(b->toolTip(), QStringLiteral("证件复审到期提醒"));
        QStringList menu;
        for (QAction *a : b->menu()->actions())
            menu << a->objectName() + "=" + a->text();
        QCOMPARE(menu.join(' '), QStringLiteral("N2=第一次复审到期提醒 N3=第二次复审到期提醒 N4=第三次复审到期提醒 N5=第四次复审到期提醒"));
        // Triggers the chosen entry as a click would.
        b->menu()->actions().at(item)->trigger();
        QCOMPARE(shown(f->grid(), "Name"), names);
        // The none message appears only for the third and fourth entries, where nothing is due.
        QCOMPARE(TestEnv::messages(), none.isEmpty() ? QStringList() : QStringList{msg("提示", none)});
        // The start-up count uses the same window and rows.
        QCOMPARE(Reminders::certificateCounts(Clock::today(), days).at(item), names.size());
    }

    // The wages entry screen and the certificates list render; with HC_SHOTS
    // set to a folder their pictures are saved there to be looked at.
    void screenshots()
    {
        // Both kinds are seeded so the pictures show rows.
        DM->exec(kinds()["zhengjian"].seed);
        DM->exec(kinds()["gongzi"].seed);
        auto z = kinds()["zhengjian"].list();
        z->resize(1100, 300);
        auto g = kinds()["gongzi"].list();
        Tfrmgongzi_add e(g.get(), true);
        e.show();
        type(&e, "IDEdt", "001");
        leave(&e, "IDEdt");
        // Without HC_SHOTS, the pictures are only taken and checked for content, not saved.
        const QString dir = qEnvironmentVariable("HC_SHOTS");
        for (QWidget *w : {static_cast<QWidget *>(z.get()), static_cast<QWidget *>(&e)}) {
            const QPixmap shot = w->grab();
            // Each file is named after its form's objectName and written into the given folder.
            QVERIFY(!shot.isNull());
            if (!dir.isEmpty())
                QVERIFY(shot.save(dir + "/" + w->objectName() + ".png"));
        }
    }

    // question is the export prompt; report names the template file the print step must use.
    void exportAndPrint_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("report");
        QTest::newRow("gongzi") << "gongzi" << "确实要导出工资收入信息到EXCEL文件吗？" << "gongzi.rmf";
        QTest::newRow("peixun") << "peixun" << "确实要导出日常培训信息到EXCEL文件吗？" << "peixun.rmf";
        QTest::newRow("zhengjian") << "zhengjian" << "确实要导出证件信息资料到EXCEL文件吗？" << "zhengjian.rmf";
        QTest::newRow("gangwei") << "gangwei" << "确实要导出岗位情况资料到EXCEL文件吗？" << "gangwei.rmf";
        QTest::newRow("gongshang") << "gongshang" << "确实要导出工伤情况信息到EXCEL文件吗？" << "gongshang.rmf";
    }
    void exportAndPrint()
    {
        QFETCH(QString, kind);
        QFETCH(QString, question);
        QFETCH(QString, report);
        const Screens &k = kinds()[kind];
        DM->exec(k.seed);
        auto f = k.list();
        // The No answer is queued before the click; the prompt is still recorded as a message.
        UiHooks::answerNext(QMessageBox::No);
        click(f.get(), "ExportBtn");
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", question)});
        // Printing needs the template beside the program.
        QDir().mkpath(TestEnv::programDir() + "/report");
        // QFile::copy fails when the target already exists, so later rows keep the first copy; the
        // result isn't checked.
        QFile::copy(QStringLiteral(HC_DIST_DIR "/report/") + report, TestEnv::programDir() + "/report/" + report);
        // Clears the last recorded report, so the template and bands compared belong to this
        // print.
        Reports::resetLast();
        UiHooks::reset();
        click(f.get(), "PrintBtn");
        QCOMPARE(TestEnv::messages().join(';'), QString());
        QCOMPARE(Reports::lastTemplate(), report);
        // Three data bands, one per listed row.
        QCOMPARE(Reports::lastPrepared().dataBands, 3);
        // Each kind's own rights prefix guards its commands.
        DM->exec("insert into operator (username) values ('访客')");
        CurrentOperator = QStringLiteral("访客");
        UiHooks::reset();
        click(f.get(), "AddBtn");
        click(f.get(), "EditBtn");
        click(f.get(), "DeleteBtn");
        QCOMPARE(TestEnv::messages(), QStringList(3, msg("提示", "对不起，您没有这个权限！")));
    }
};

// Creates the application and runs every slot; the .moc include that follows is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestSubKinds)
#include "tst_subkinds.moc"
