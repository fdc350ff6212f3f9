/*
 * Drives the leave screens (list, entry/edit, return and search) and the party-dues screens (list,
 * entry/edit and search) the way an operator would, against a fresh database per test with today
 * pinned to 2025-06-10. 001 and 002 are active in different departments, and 003 has sflz=1. Leave
 * rows carry a Zt state of open (未销假) or returned (已销假); the entry and edit checks allow at most
 * one open leave per employee. Each dues payment also moves the employee's summary in baseinfo
 * (df_scjfsj, df_ljjfcs), and a failing summary update must undo the payment too. A second
 * connection made by connectOther probes row locks while a message box is up.
 */
#include "data/clock.h"
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "data/localservice.h"
#include "data/schema.h"
#include "mainwindow/reminders.h"
#include "output/reportservice.h"
#include "subrecords/dangfei.h"
#include "subrecords/qingjia.h"
#include "testenv.h"
#include "uitest.h"
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>
#include <QSqlError>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <atomic>
#include <memory>

using namespace UiTest;

// Leave with return from leave, and party dues with the employee's running
// summary, driven through their screens as an operator uses them.
class TestQingjiaDangfei : public QObject {
    Q_OBJECT

    static void person(const char *bid, const char *name, int sflz = 0, const char *dept = "生产部/一车间")
    {
        // Every employee gets the same EmployDate. The department defaults to a two-level path
        // that the entry dialogs show after a look-up.
        DM->exec("insert into baseinfo (BID, Name, sflz, Department, EmployDate) values (?, ?, ?, ?, '2010-03-01')",
                 {bid, name, sflz, dept});
    }
    // Both helpers look a child up by object name and return null when there is none.
    static QDateEdit *date(QWidget *w, const char *box) { return w->findChild<QDateEdit *>(QString::fromLatin1(box)); }
    static QComboBox *combo(QWidget *w, const char *box) { return w->findChild<QComboBox *>(QString::fromLatin1(box)); }
    // Separators become "|" and buttons become objectName=text. Every other toolbar widget is cast
    // to QToolButton, so the string checks the order, grouping and captions at once.
    static QString toolbar(QWidget *f)
    {
        QStringList bar;
        auto *tb = f->findChild<QToolBar *>();
        for (QAction *a : tb->actions())
            bar << (a->isSeparator() ? QStringLiteral("|") : tb->widgetForAction(a)->objectName() + "=" +
                                                                 qobject_cast<QToolButton *>(tb->widgetForAction(a))->text());
        return bar.join(' ');
    }
    static void installTemplate(const char *name)
    {
        // The template is copied only when it is missing, so several tests can install it in turn.
        // A failing QVERIFY here returns from this helper only and marks the running test failed.
        QDir().mkpath(TestEnv::programDir() + "/report");
        const QString to = TestEnv::programDir() + "/report/" + QString::fromLatin1(name);
        if (!QFile::exists(to))
            QVERIFY(QFile::copy(QStringLiteral(HC_DIST_DIR "/report/") + QString::fromLatin1(name), to));
    }
    // A second workstation's connection to the same database, made in the calling thread.
    static QSqlDatabase connectOther(const QString &name)
    {
        // A named connection leaves the default one alone. It must be removed by that name once no
        // QSqlDatabase handle to it is left.
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        // Through the test server's socket as the program's own account, as local mode connects.
        d.setHostName(QStringLiteral("localhost"));
        d.setUserName(LocalDbService::localAccount());
        d.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + LocalDbService(TestEnv::programDir()).socketPath());
        d.setDatabaseName(Schema::databaseName());
        // The result of open is not checked. On a closed connection the probe's exec returns
        // false, which reads as "locked".
        d.open();
        return d;
    }
    // Fills the leave entry screen for an employee (number looked up).
    static void fillLeave(QWidget *e, const char *bid, int days, const char *why = "事假")
    {
        // Leaving the number box runs the look-up. Leaving the days box proposes the return date
        // from the leave date.
        typeAndLeave(e, "IDEdt", bid);
        type(e, "QjyuanyinEdt", why);
        typeAndLeave(e, "QjtsEdt", QString::number(days));
    }
    static QString leaveState(int id) { return DM->scalar("select Zt from qingjia where id=?", {id}).toString(); }
    // Raw QVariants keep a NULL or missing value apart from a real 0.
    struct Summary {
        QVariant last;
        QVariant count;
    };
    static Summary summary(const char *bid)
    {
        // Only active employees match. For a resigned or unknown number there is no row, so next()
        // fails and both fields come back as invalid QVariants.
        QSqlQuery q = DM->run("select df_scjfsj, df_ljjfcs from baseinfo where BID=? and sflz=0", {bid});
        q.next();
        return {q.value(0), q.value(1)};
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
        CurrentOperator = QStringLiteral("管理员");
        Clock::setToday(QDate(2025, 6, 10));
        person("001", "张三");
        person("002", "李四", 0, "销售部");
        person("003", "王五", 1);
    }
    void cleanup()
    {
        Clock::setToday({});
        // Drops any message callback that a failing test left installed, so it cannot run in the
        // next test.
        UiHooks::onMessage({});
    }
    void cleanupTestCase() { TestEnv::stop(); }

    // ------------------------------------------------------------------ leave

    void leaveListAndTheReturnButtonFollowsTheRow()
    {
        renameField("Department", QStringLiteral("科室"));
        // The fourth row has no employee, so the list shows three leaves and the count footer
        // reads 3.
        DM->exec("insert into qingjia (BID, Qjrq, Qjts, Yuanyin, Pizhunren, Xjrq, Zt) values "
                 "('001','2025-06-01',3,'病假','赵','2025-06-04','已销假'), ('002','2025-06-02',2,'事假','钱','2025-06-04','未销假'), "
                 "('001','2025-06-08',1,'事假','赵','2025-06-09','已销假'), ('999','2025-06-01',1,'孤','', '2025-06-02','未销假')");
        Tfrmqingjia f;
        f.show();
        QCOMPARE(f.windowTitle(), QStringLiteral("请销假管理"));
        QCOMPARE(toolbar(&f), QStringLiteral("| QingJiaBtn=请假 EditBtn=修改 DeleteBtn=删除 | XiaojiaBtn=销假 | SearchBtn=查找 RefreshBtn=刷新 "
                                             "ExportBtn=导出Excel XiaoJiaAlertBtn=销假提醒 | PrintBtn=报表打印 PrintEditBtn=报表设计 | CloseBtn=关闭"));
        QCOMPARE(f.toolButton("XiaoJiaAlertBtn")->toolTip(), QStringLiteral("销假到期提醒"));
        // The leave reminder is a single button with no menu, unlike the contract screen.
        QVERIFY(!f.toolButton("XiaoJiaAlertBtn")->menu());
        DBGridEh *g = f.grid();
        QStringList titles;
        for (int c = 0; c < g->gridModel()->columnCount(); ++c)
            titles << g->gridModel()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, QStringList({"是否销假", "编号", "姓名", "科室", "请假日期", "请假天数", "请假原因", "批准领导", "销假日期"}));
        QCOMPARE(shown(g, "Name"), QStringList({"张三", "李四", "张三"}));
        QCOMPARE(g->footerText("BID"), QStringLiteral("合计:"));
        QCOMPARE(g->footerText("Name"), QStringLiteral("3"));

        // First row (returned) is current on opening.
        QToolButton *back = f.toolButton("XiaojiaBtn");
        // The first row is returned, so the return button is disabled while that row is current.
        QVERIFY(!back->isEnabled());
        // By mouse.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(1, 2)).center());
        QCOMPARE(g->currentRow(), 1);
        QVERIFY(back->isEnabled());
        // By keyboard.
        g->setFocus();
        QTest::keyClick(g, Qt::Key_Down);
        QCOMPARE(g->currentRow(), 2);
        QVERIFY(!back->isEnabled());
        QTest::keyClick(g, Qt::Key_Up);
        QVERIFY(back->isEnabled());
        // After a sort that brings a returned leave to the current place.
        g->selectRow(1);
        // After the sort the button follows whichever row ends up current, and is enabled only if
        // that row is not returned.
        g->gridModel()->sortBy({{"zt", Qt::DescendingOrder}});
        QCOMPARE(back->isEnabled(), g->currentValue("zt").toString() != QStringLiteral("已销假"));
        // An empty list: the button is open and says there is nothing to return.
        DM->exec("delete from qingjia");
        // With no rows the button is enabled, and clicking it shows a message instead of opening
        // the return dialog.
        f.RefreshBtnClick();
        QVERIFY(back->isEnabled());
        UiHooks::reset();
        back->click();
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "没有要销假的请假数据！")});
        QTest::keyClick(&f, Qt::Key_Escape);
        QVERIFY(!f.isVisible());
    }

    void grantProposedReturnOneOpenLeaveAndReturn()
    {
        renameField("Department", QStringLiteral("科室"));
        Tfrmqingjia f;
        f.show();
        int id = 0;
        {
            // In add mode the state is fixed to open and disabled, the return date cannot be
            // edited, both dates start at today and the day count starts at 0.
            Tfrmqingjia_add e(&f, true);
            e.show();
            QCOMPARE(e.windowTitle(), QStringLiteral("请假信息录入"));
            QCOMPARE(e.findChild<QLabel *>("Lbldept1")->text(), QStringLiteral("科室"));
            QCOMPARE(combo(&e, "IsXiaJiaCmb")->currentText(), QStringLiteral("未销假"));
            QVERIFY(!combo(&e, "IsXiaJiaCmb")->isEnabled());
            QVERIFY(!date(&e, "XJDate")->isEnabled());
            QCOMPARE(date(&e, "QJDate")->date(), QDate(2025, 6, 10));
            QCOMPARE(date(&e, "XJDate")->date(), QDate(2025, 6, 10));
            QCOMPARE(text(&e, "QjtsEdt"), QStringLiteral("0"));
            // The look-up does not filter resigned employees; the save check refuses them.
            typeAndLeave(&e, "IDEdt", "003");
            QCOMPARE(text(&e, "NameEdt"), QStringLiteral("王五"));
            typeAndLeave(&e, "IDEdt", "001");
            QCOMPARE(text(&e, "NameEdt"), QStringLiteral("张三"));
            QCOMPARE(text(&e, "DeptEdt"), QStringLiteral("生产部/一车间"));
            // 3 days from 06-01 proposes 06-04; moving the start alone keeps it until the days are left again.
            date(&e, "QJDate")->setDate(QDate(2025, 6, 1));
            typeAndLeave(&e, "QjtsEdt", "3");
            QCOMPARE(date(&e, "XJDate")->date(), QDate(2025, 6, 4));
            date(&e, "QJDate")->setDate(QDate(2025, 6, 2));
            QCOMPARE(date(&e, "XJDate")->date(), QDate(2025, 6, 4));
            leave(&e, "QjtsEdt");
            QCOMPARE(date(&e, "XJDate")->date(), QDate(2025, 6, 5));
            // The minus key does nothing in the day count.
            QTest::keyClick(e.findChild<QLineEdit *>("QjtsEdt"), Qt::Key_Minus);
            QCOMPARE(text(&e, "QjtsEdt"), QStringLiteral("3"));
            type(&e, "QjyuanyinEdt", " 病假 ");
            type(&e, "QjpizhunEdt", "赵总");
            UiHooks::reset();
            click(&e, "SureBtn");
            QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "请假信息资料录入成功！")});
            QSqlQuery q = DM->run("select BID, Qjrq, Qjts, Yuanyin, Pizhunren, Xjrq, Zt, id from qingjia");
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("001"));
            QCOMPARE(q.value(1).toDate(), QDate(2025, 6, 2));
            QCOMPARE(q.value(2).toInt(), 3);
            QCOMPARE(q.value(3).toString(), QStringLiteral("病假"));
            QCOMPARE(q.value(4).toString(), QStringLiteral("赵总"));
            QCOMPARE(q.value(5).toDate(), QDate(2025, 6, 5));
            QCOMPARE(q.value(6).toString(), QStringLiteral("未销假"));
            id = q.value(7).toInt();
            // Ready for the next leave: the leave date stays, days 0, return today.
            QCOMPARE(text(&e, "IDEdt"), QString());
            QCOMPARE(text(&e, "DeptEdt"), QString());
            QCOMPARE(text(&e, "QjyuanyinEdt"), QString());
            QCOMPARE(text(&e, "QjtsEdt"), QStringLiteral("0"));
            QCOMPARE(date(&e, "QJDate")->date(), QDate(2025, 6, 2));
            QCOMPARE(date(&e, "XJDate")->date(), QDate(2025, 6, 10));
            QCOMPARE(shown(f.grid(), "Name"), QStringList{"张三"});

            // A second leave while the first is open is refused; the employee's row is
            // no longer locked when the message shows (the transaction is rolled back).
            fillLeave(&e, "001", 1);
            bool lockFree = false;
            UiHooks::reset();
            // Runs while the refusal message is up. NOWAIT makes the select fail at once if any
            // transaction still holds 001's baseinfo row lock, so lockFree shows the save has
            // already let go of it.
            UiHooks::onMessage([&](const UiHooks::Shown &) {
                QSqlDatabase d = connectOther(QStringLiteral("probe"));
                d.transaction();
                QSqlQuery p(d);
                lockFree = p.exec(QStringLiteral("select id from baseinfo where BID='001' for update nowait"));
                d.rollback();
            });
            click(&e, "SureBtn");
            UiHooks::onMessage({});
            // The probe's handle died with the lambda, so the connection can now be removed.
            QSqlDatabase::removeDatabase(QStringLiteral("probe"));
            QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "该人员已经请假，还未销假，不能再次请假！")});
            QCOMPARE(UiHooks::shown().first().icon, Msg::Icon::Warning);
            QVERIFY(lockFree);
            // The refusal puts the focus back on the number box, and no row is written.
            QCOMPARE(e.focusWidget()->objectName(), QStringLiteral("IDEdt"));
            QCOMPARE(count("select count(*) from qingjia"), 1);
            // Another employee is not affected.
            fillLeave(&e, "002", 2);
            click(&e, "SureBtn");
            QCOMPARE(count("select count(*) from qingjia"), 2);
        }

        // Return from leave: the row's boxes, only the days and the return date open.
        f.grid()->selectRow(f.rowOfId(id));
        {
            // The return dialog shows the row with the state set to returned, and only the day
            // count and the return date can be changed.
            Tfrmqingjia_xiaojia x(&f);
            x.show();
            QCOMPARE(x.windowTitle(), QStringLiteral("销假"));
            QCOMPARE(x.findChild<QLabel *>("lbldept1")->text(), QStringLiteral("科室"));
            QVERIFY(!x.findChild<QToolButton *>("SearchBtn")->isVisible());
            QCOMPARE(text(&x, "IDEdt"), QStringLiteral("001"));
            QCOMPARE(text(&x, "DeptEdt"), QStringLiteral("生产部/一车间"));
            QCOMPARE(text(&x, "QjpizhunEdt"), QStringLiteral("赵总"));
            // The reason box shows empty here, yet saving does not overwrite the stored reason, as
            // the check on Yuanyin below shows.
            QCOMPARE(text(&x, "QjyuanyinEdt"), QString());
            QCOMPARE(date(&x, "QJDate")->date(), QDate(2025, 6, 2));
            QCOMPARE(combo(&x, "IsXiaJiaCmb")->currentText(), QStringLiteral("已销假"));
            for (const char *b : {"IDEdt", "NameEdt", "DeptEdt", "QJDate", "QjyuanyinEdt", "QjpizhunEdt", "IsXiaJiaCmb"})
                QVERIFY2(!x.findChild<QWidget *>(b)->isEnabled(), b);
            QVERIFY(x.findChild<QWidget *>("QjtsEdt")->isEnabled());
            QVERIFY(x.findChild<QWidget *>("XJDate")->isEnabled());
            typeAndLeave(&x, "QjtsEdt", "0");
            UiHooks::reset();
            click(&x, "SureBtn");
            QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "请假天数不能为：0！")});
            // 4 days from 06-02 proposes 06-06, which is the date then saved.
            typeAndLeave(&x, "QjtsEdt", "4");
            QCOMPARE(date(&x, "XJDate")->date(), QDate(2025, 6, 6));
            UiHooks::reset();
            click(&x, "SureBtn");
            QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "保存成功！")});
            // A successful return closes the dialog.
            QVERIFY(!x.isVisible());
        }
        QSqlQuery q = DM->run("select Qjts, Xjrq, Zt, Yuanyin from qingjia where id=?", {id});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 4);
        QCOMPARE(q.value(1).toDate(), QDate(2025, 6, 6));
        QCOMPARE(q.value(2).toString(), QStringLiteral("已销假"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("病假"));  // the reason is kept
        QCOMPARE(f.grid()->currentValue("zt").toString(), QStringLiteral("已销假"));
        // The current row is now returned, so the return button is disabled.
        QVERIFY(!f.toolButton("XiaojiaBtn")->isEnabled());

        // Returned: a new leave is granted.
        Tfrmqingjia_add e(&f, true);
        e.show();
        fillLeave(&e, "001", 2);
        UiHooks::reset();
        click(&e, "SureBtn");
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "请假信息资料录入成功！")});
        QCOMPARE(count("select count(*) from qingjia where BID='001'"), 2);
    }

    void leaveSaveChecksInOrder_data()
    {
        QTest::addColumn<QString>("bid");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // The checks run in this order: number, reason, nonzero days, then number-and-name match.
        // A zero day count is refused before the name is compared.
        QTest::newRow("no number") << "" << "" << "" << "0" << msg("提示", "请填写编号！") << "IDEdt";
        QTest::newRow("no reason") << "001" << "张三" << "" << "0" << msg("提示", "请填写请假原因！") << "QjyuanyinEdt";
        QTest::newRow("zero days") << "001" << "张三" << "事假" << "0" << msg("提示", "请假天数不能为：0！") << "QjtsEdt";
        QTest::newRow("resigned") << "003" << "王五" << "事假" << "2" << msg("错误", "编号与姓名不匹配，请检查！") << "IDEdt";
        QTest::newRow("name of another") << "001" << "李四" << "事假" << "2" << msg("错误", "编号与姓名不匹配，请检查！") << "IDEdt";
    }
    void leaveSaveChecksInOrder()
    {
        QFETCH(QString, bid);
        QFETCH(QString, name);
        QFETCH(QString, why);
        QFETCH(QString, days);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        Tfrmqingjia f;
        f.show();
        Tfrmqingjia_add e(&f, true);
        e.show();
        e.activateWindow();
        type(&e, "IDEdt", bid);
        e.findChild<QLineEdit *>("NameEdt")->setText(name);
        type(&e, "QjyuanyinEdt", why);
        type(&e, "QjtsEdt", days);
        UiHooks::reset();
        click(&e, "SureBtn");
        QCOMPARE(TestEnv::messages(), QStringList{message});
        QCOMPARE(e.focusWidget() ? e.focusWidget()->objectName() : QString(), focus);
        QCOMPARE(count("select count(*) from qingjia"), 0);
    }

    // Edit mode keeps one open leave per employee: reopening a returned leave is
    // refused while another leave of the employee is open.
    void editKeepsOneOpenLeave_data()
    {
        // The list shows the 06-08 leave as row 0 and the returned 05-01 leave as row 1, in insert
        // order.
        QTest::addColumn<int>("row");         // 0: the open leave, 1: a returned one
        QTest::addColumn<bool>("otherOpen");  // does the employee keep the open leave
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("saved");
        QTest::newRow("open leave edited, stays open") << 0 << true << "未销假" << true;
        QTest::newRow("open leave closed by editing") << 0 << true << "已销假" << true;
        // Reopening the returned leave while row 0 is still open is refused: its state stays
        // returned and the reason is not changed.
        QTest::newRow("returned reopened while another is open") << 1 << true << "未销假" << false;
        QTest::newRow("returned reopened, none open") << 1 << false << "未销假" << true;
    }
    void editKeepsOneOpenLeave()
    {
        QFETCH(int, row);
        QFETCH(bool, otherOpen);
        QFETCH(QString, state);
        QFETCH(bool, saved);
        // The bound value decides whether row 0 is open, which controls the refusal in the third
        // case.
        DM->exec("insert into qingjia (BID, Qjrq, Qjts, Yuanyin, Xjrq, Zt) values "
                 "('001','2025-06-08',3,'事假','2025-06-11',?), ('001','2025-05-01',2,'病假','2025-05-03','已销假')",
                 {otherOpen ? "未销假" : "已销假"});
        Tfrmqingjia f;
        f.show();
        f.grid()->selectRow(row);
        const int id = f.grid()->currentValue("id").toInt();
        Tfrmqingjia_add e(&f, false);
        e.show();
        QCOMPARE(e.windowTitle(), QStringLiteral("请假信息修改"));
        QVERIFY(e.findChild<QLineEdit *>("IDEdt")->isReadOnly());
        // Unlike add mode, edit mode opens the state box and the return date.
        QVERIFY(combo(&e, "IsXiaJiaCmb")->isEnabled());
        QVERIFY(date(&e, "XJDate")->isEnabled());
        QCOMPARE(text(&e, "QjtsEdt"), row == 0 ? QStringLiteral("3") : QStringLiteral("2"));
        combo(&e, "IsXiaJiaCmb")->setCurrentText(state);
        type(&e, "QjyuanyinEdt", "改");
        UiHooks::reset();
        click(&e, "SureBtn");
        QCOMPARE(TestEnv::messages(), QStringList{saved ? msg("提示", "该人员的请假情况信息修改成功！")
                                                        : msg("提示", "该人员已经请假，还未销假，不能再次请假！")});
        QCOMPARE(leaveState(id), saved ? state : QStringLiteral("已销假"));
        QCOMPARE(count("select count(*) from qingjia where Yuanyin='改'"), saved ? 1 : 0);
        // Whatever the outcome, 001 is left with at most one open leave.
        QVERIFY(count("select count(*) from qingjia where BID='001' and Zt='未销假'") <= 1);
    }

    void returnReminderWindow_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QStringList>("names");
        // Open leaves return on 06-10 (today), 06-17 (+7), 06-18 (+8) and 06-09 (yesterday). A
        // window of 0 takes today only, 7 adds 06-17 and 8 adds 06-18. Yesterday, the returned row
        // and the row without an employee are never listed.
        QTest::newRow("0 days: today only") << 0 << QStringList{"张三"};
        QTest::newRow("7 days: both ends") << 7 << QStringList{"张三", "李四"};
        // The 06-18 leave is 003's, so resigned employees still appear in this reminder.
        QTest::newRow("8 days: one past the end") << 8 << QStringList{"张三", "李四", "王五"};
    }
    void returnReminderWindow()
    {
        QFETCH(int, days);
        QFETCH(QStringList, names);
        // Sets the window that both the reminder button and Reminders::leaveCount read.
        DM->exec("update baseset set alerjia=?", {days});
        // Open leaves returning today, on the 7th day, on the 8th day and yesterday;
        // a returned one due today; one without an employee row.
        DM->exec("insert into qingjia (BID, Qjrq, Qjts, Yuanyin, Xjrq, Zt) values "
                 "('001','2025-06-01',9,'a','2025-06-10','未销假'), ('002','2025-06-01',16,'b','2025-06-17','未销假'), "
                 "('003','2025-06-01',17,'c','2025-06-18','未销假'), ('002','2025-06-01',8,'d','2025-06-09','未销假'), "
                 "('001','2025-06-01',9,'e','2025-06-10','已销假'), ('999','2025-06-01',9,'f','2025-06-10','未销假')");
        Tfrmqingjia f;
        f.show();
        click(&f, "XiaoJiaAlertBtn");
        QCOMPARE(shown(f.grid(), "Name"), names);
        // When rows are found, no message is shown.
        QCOMPARE(TestEnv::messages(), QStringList{});
        // The start-up count uses the same definition.
        QCOMPARE(Reminders::leaveCount(Clock::today(), days), names.size());
        // Nothing due: the list is empty and says so.
        DM->exec("update qingjia set Zt='已销假'");
        click(&f, "XiaoJiaAlertBtn");
        QCOMPARE(f.grid()->gridModel()->rowCount(), 0);
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "没有销假要到期的请假记录！")});
        QCOMPARE(Reminders::leaveCount(Clock::today(), days), 0);
    }

    void searchByDaysAndStatus_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("reasons");
        // The fixture day counts are a=1, b=2, c=3 and d=10, so each comparison against 3 picks
        // the reasons listed.
        QTest::newRow("=") << "请假天数" << "=" << "3" << QStringList{"c"};
        QTest::newRow("<") << "请假天数" << "<" << "3" << QStringList{"a", "b"};
        QTest::newRow(">") << "请假天数" << ">" << "3" << QStringList{"d"};
        QTest::newRow("<=") << "请假天数" << "<=" << "3" << QStringList{"a", "b", "c"};
        QTest::newRow(">=") << "请假天数" << ">=" << "3" << QStringList{"c", "d"};
        // An empty number applies no filter, so all four rows are listed whatever the operator.
        QTest::newRow("empty number") << "请假天数" << ">" << "" << QStringList{"a", "b", "c", "d"};
        // The state search uses the status box; a and c are open, b and d are returned.
        QTest::newRow("open") << "是否销假" << "" << "未销假" << QStringList{"a", "c"};
        QTest::newRow("returned") << "是否销假" << "" << "已销假" << QStringList{"b", "d"};
    }
    void searchByDaysAndStatus()
    {
        QFETCH(QString, item);
        QFETCH(QString, op);
        QFETCH(QString, value);
        QFETCH(QStringList, reasons);
        DM->exec("insert into qingjia (BID, Qjrq, Qjts, Yuanyin, Xjrq, Zt) values "
                 "('001','2025-06-01',1,'a','2025-06-02','未销假'), ('002','2025-06-01',2,'b','2025-06-03','已销假'), "
                 "('002','2025-06-05',3,'c','2025-06-08','未销假'), ('001','2025-05-01',10,'d','2025-05-11','已销假')");
        Tfrmqingjia f;
        f.show();
        Tfrmqingjia_search s(&f);
        s.show();
        QCOMPARE(s.windowTitle(), QStringLiteral("系统查询"));
        QCOMPARE(s.findChild<QGroupBox *>()->title(), QStringLiteral("请销假信息查询"));
        auto *ops = s.findChild<QComboBox *>("TsCmb");
        auto *number = s.findChild<QLineEdit *>("QjtsEdt");
        auto *states = s.findChild<QComboBox *>("IsXiaoJiaCmb");
        QVERIFY(ops && number && states);
        // The operator box holds the five comparisons =, <, >, <= and >=, and starts at "=".
        QCOMPARE(ops->count(), 5);
        s.TiaoJianCmb->setCurrentText(item);
        const bool isNumber = item == QStringLiteral("请假天数");
        QCOMPARE(ops->isVisibleTo(&s), isNumber);
        QCOMPARE(number->isVisibleTo(&s), isNumber);
        QCOMPARE(states->isVisibleTo(&s), !isNumber);
        QVERIFY(!s.SearchStrEdt->isVisibleTo(&s));
        if (isNumber) {
            QCOMPARE(ops->currentText(), QStringLiteral("="));
            ops->setCurrentText(op);
            // The "-" and "a" are refused by the box, so only the "1" remains.
            QTest::keyClicks(number, "1-a");  // only digits and the point reach the box
            QCOMPARE(number->text(), QStringLiteral("1"));
            number->setText(value);
        } else {
            QCOMPARE(states->currentText(), QStringLiteral("未销假"));
            states->setCurrentText(value);
        }
        // Exact matching has no effect on day counts or states; the fuzzy rows would give the same
        // result.
        s.Opt2->setChecked(true);  // ignored by both
        click(&s, "SearchBtn");
        QCOMPARE(shown(f.grid(), "Yuanyin"), reasons);
    }

    void leaveRightsExportAndPrint()
    {
        DM->exec("insert into qingjia (BID, Qjrq, Qjts, Yuanyin, Xjrq, Zt) values ('001','2025-06-01',1,'a','2025-06-02','未销假')");
        // This operator may view and add leave but not record a return (qingjia_xiaojia=0).
        DM->exec("insert into operator (username, qingjia, qingjia_add, qingjia_xiaojia) values ('访客', 1, 1, 0)");
        CurrentOperator = QStringLiteral("访客");
        Tfrmqingjia f;
        f.show();
        click(&f, "XiaojiaBtn");
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "对不起，您没有这个权限！")});
        // Switches back to the administrator so printing and exporting are not refused.
        CurrentOperator = QStringLiteral("管理员");
        Reports::resetLast();
        installTemplate("qingjia.rmf");
        click(&f, "PrintBtn");
        QCOMPARE(Reports::lastTemplate(), QStringLiteral("qingjia.rmf"));
        // One band for the single leave in the list.
        QCOMPARE(Reports::lastPrepared().dataBands, 1);
        UiHooks::reset();
        // Answering No stops the export after its confirmation question.
        UiHooks::answerNext(QMessageBox::No);
        click(&f, "ExportBtn");
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "确实要导出请销假信息到EXCEL文件吗？")});
    }

    // ------------------------------------------------------------- party dues

    void duesListAndEntryScreen()
    {
        renameField("EmployDate", QStringLiteral("入职日期"));
        // The amounts are 12.5 and 30. The footer sums them to 42.50 with two decimals, and the
        // Name footer counts 2.
        DM->exec("insert into dfgl (BID, JF_StartDate, JF_EndDate, JF_Money, Pre_Jfsj, Ljjfcs, Bz) values "
                 "('001','2025-01-01','2025-03-31',12.5,NULL,0,'一季度'), ('002','2025-01-01','2025-06-30',30,NULL,0,'')");
        Tfrmdangfeimanage f;
        f.show();
        QCOMPARE(f.windowTitle(), QStringLiteral("党费管理"));
        QCOMPARE(toolbar(&f), QStringLiteral("| AddBtn=新增 EditBtn=修改 DeleteBtn=删除 | SearchBtn=查找 RefreshBtn=刷新 ExportBtn=导出Excel | "
                                             "PrintBtn=报表打印 PrintEditBtn=报表设计 | CloseBtn=关闭"));
        DBGridEh *g = f.grid();
        QCOMPARE(g->gridModel()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("入职日期"));
        QCOMPARE(g->gridModel()->headerData(8, Qt::Horizontal).toString(), QStringLiteral("累计缴费次数"));
        QCOMPARE(shown(g, "JF_Money"), QStringList({"12.50", "30.00"}));
        QCOMPARE(g->footerText("JF_Money"), QStringLiteral("42.50"));
        QCOMPARE(g->footerText("Name"), QStringLiteral("2"));

        Tfrmdangfeimanage_add e(&f, true);
        e.show();
        QCOMPARE(e.windowTitle(), QStringLiteral("党费信息录入"));
        // The employ-date label follows the renamed field, while the department label keeps its
        // stock caption.
        QCOMPARE(e.findChild<QLabel *>("Lblrbdwsj")->text(), QStringLiteral("入职日期"));
        QCOMPARE(e.findChild<QLabel *>("Lbldept")->text(), QStringLiteral("部    门"));
        QCOMPARE(text(&e, "JfjeEdt"), QStringLiteral("0"));
        QCOMPARE(text(&e, "LjjfcsEdt"), QStringLiteral("0"));
        // The amount box: digits and the point only; a second point is refused when left.
        auto *money = e.findChild<QLineEdit *>("JfjeEdt");
        money->setFocus();
        money->clear();
        // Letters and the minus sign are refused as typed, so "1a2-" leaves "12".
        QTest::keyClicks(money, "1a2-");
        QCOMPARE(money->text(), QStringLiteral("12"));
        // A second point passes the key filter, but the text is refused with an error icon when
        // the box is left.
        type(&e, "JfjeEdt", "1.2.3");
        UiHooks::reset();
        leave(&e, "JfjeEdt");
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "输入的不是货币型数据！请检查。")});
        QCOMPARE(UiHooks::shown().first().icon, Msg::Icon::Error);
        // Leaving an emptied amount or count box fills it back with 0.
        typeAndLeave(&e, "JfjeEdt", "");
        QCOMPARE(text(&e, "JfjeEdt"), QStringLiteral("0"));
        typeAndLeave(&e, "LjjfcsEdt", "");
        QCOMPARE(text(&e, "LjjfcsEdt"), QStringLiteral("0"));
        UiHooks::reset();
        typeAndLeave(&e, "ScjfsjEdt", "2025-13-01");
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "请输入正确的日期格式！如：2007-08-08")});
    }

    void duesSaveChecksInOrder_data()
    {
        QTest::addColumn<QString>("bid");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("money");
        QTest::addColumn<QString>("times");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // The checks run in this order: number, number-and-name match, start, end, amount, count.
        // type sets a box without leaving it, so an empty amount or count is not refilled with 0
        // and its own check fires.
        QTest::newRow("no number") << "" << "" << "" << "" << "" << "" << msg("提示", "请填写编号！") << "IDEdt";
        // The resigned case uses this screen's own wording, which differs from the leave screen's
        // mismatch message.
        QTest::newRow("resigned") << "003" << "王五" << "" << "" << "" << "" << msg("错误", "该编号与姓名不匹配，请检查！") << "IDEdt";
        QTest::newRow("no start") << "001" << "张三" << "" << "" << "" << "" << msg("提醒", "请填写缴费起始时间！") << "StartDateEdt";
        QTest::newRow("no end") << "001" << "张三" << "2025-01-01" << "" << "" << "" << msg("提醒", "请填写缴费截止时间！") << "EndDateEdt";
        QTest::newRow("no amount") << "001" << "张三" << "2025-01-01" << "2025-03-31" << "" << "" << msg("提醒", "请填写缴费金额！")
                                   << "JfjeEdt";
        QTest::newRow("no count") << "001" << "张三" << "2025-01-01" << "2025-03-31" << "10" << "" << msg("提醒", "请填写累计缴费次数！")
                                  << "LjjfcsEdt";
    }
    void duesSaveChecksInOrder()
    {
        QFETCH(QString, bid);
        QFETCH(QString, name);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, money);
        QFETCH(QString, times);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        Tfrmdangfeimanage f;
        f.show();
        Tfrmdangfeimanage_add e(&f, true);
        e.show();
        e.activateWindow();
        type(&e, "IDEdt", bid);
        e.findChild<QLineEdit *>("NameEdt")->setText(name);
        type(&e, "StartDateEdt", start);
        type(&e, "EndDateEdt", end);
        type(&e, "JfjeEdt", money);
        type(&e, "LjjfcsEdt", times);
        UiHooks::reset();
        click(&e, "SureBtn");
        QCOMPARE(TestEnv::messages(), QStringList{message});
        QCOMPARE(e.focusWidget() ? e.focusWidget()->objectName() : QString(), focus);
        QCOMPARE(count("select count(*) from dfgl"), 0);
    }

    void paymentsMoveTheSummary()
    {
        Tfrmdangfeimanage f;
        f.show();
        {
            Tfrmdangfeimanage_add e(&f, true);
            e.show();
            // First payment: no history yet.
            typeAndLeave(&e, "IDEdt", "001");
            QCOMPARE(text(&e, "NameEdt"), QStringLiteral("张三"));
            QCOMPARE(text(&e, "DeptEdt"), QStringLiteral("生产部/一车间"));
            QCOMPARE(text(&e, "InDateEdt"), QStringLiteral("2010-03-01"));
            QCOMPARE(text(&e, "ScjfsjEdt"), QString());
            QCOMPARE(text(&e, "LjjfcsEdt"), QStringLiteral("0"));
            typeAndLeave(&e, "StartDateEdt", "2025-1-1");
            typeAndLeave(&e, "EndDateEdt", "2025-03-31");
            typeAndLeave(&e, "JfjeEdt", "12.5");
            type(&e, "BzEdt", " 一季度 ");
            UiHooks::reset();
            click(&e, "SureBtn");
            QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "该人员的党费信息录入成功！")});
            // The payment row keeps the history shown at entry: no previous date and a count of 0.
            QSqlQuery q = DM->run("select Pre_Jfsj, Ljjfcs, JF_Money, Bz, JF_StartDate from dfgl");
            QVERIFY(q.next());
            QVERIFY(q.value(0).isNull());
            QCOMPARE(q.value(1).toInt(), 0);
            QCOMPARE(q.value(2).toDouble(), 12.5);
            QCOMPARE(q.value(3).toString(), QStringLiteral("一季度"));
            QCOMPARE(q.value(4).toDate(), QDate(2025, 1, 1));
            // The summary takes this payment's start date, and the count becomes the entered count
            // plus one: 0 + 1 = 1.
            QCOMPARE(summary("001").last.toDate(), QDate(2025, 1, 1));
            QCOMPARE(summary("001").count.toInt(), 1);
            // Ready for the next payment.
            for (const char *b : {"IDEdt", "NameEdt", "InDateEdt", "DeptEdt", "StartDateEdt", "EndDateEdt", "ScjfsjEdt", "BzEdt"})
                QVERIFY2(text(&e, b).isEmpty(), b);
            QCOMPARE(text(&e, "JfjeEdt"), QStringLiteral("0"));
            QCOMPARE(text(&e, "LjjfcsEdt"), QStringLiteral("0"));

            // Second payment: the look-up shows the first one.
            typeAndLeave(&e, "IDEdt", "001");
            // The second look-up shows the first payment's summary, which the second save turns
            // into 2025-04-01 and 2 (1 + 1).
            QCOMPARE(text(&e, "ScjfsjEdt"), QStringLiteral("2025-01-01"));
            QCOMPARE(text(&e, "LjjfcsEdt"), QStringLiteral("1"));
            typeAndLeave(&e, "StartDateEdt", "2025-04-01");
            typeAndLeave(&e, "EndDateEdt", "2025-06-30");
            typeAndLeave(&e, "JfjeEdt", "12.5");
            click(&e, "SureBtn");
            QCOMPARE(summary("001").last.toDate(), QDate(2025, 4, 1));
            QCOMPARE(summary("001").count.toInt(), 2);
            QCOMPARE(count("select count(*) from dfgl where Pre_Jfsj='2025-01-01' and Ljjfcs=1"), 1);
            // A corrected count carries through.
            typeAndLeave(&e, "IDEdt", "002");
            typeAndLeave(&e, "StartDateEdt", "2025-04-01");
            typeAndLeave(&e, "EndDateEdt", "2025-06-30");
            // The count is corrected from 0 to 7 before the save, so the summary becomes 7 + 1 =
            // 8.
            typeAndLeave(&e, "LjjfcsEdt", "7");
            click(&e, "SureBtn");
            QCOMPARE(summary("002").count.toInt(), 8);
        }
        // 002's payment kept the default amount of 0, so the footer is 12.50 + 12.50 + 0 = 25.00
        // over three rows.
        QCOMPARE(f.grid()->footerText("JF_Money"), QStringLiteral("25.00"));
        QCOMPARE(f.grid()->footerText("Name"), QStringLiteral("3"));
        // 003 is resigned, so summary() finds no row and returns an invalid QVariant.
        QCOMPARE(summary("003").count, QVariant());  // nobody else touched
    }

    // Edit: the summary follows the employee's latest payment only; delete leaves it.
    void editAndDeleteOfPayments_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("times");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QDate>("summaryDate");
        QTest::addColumn<int>("summaryCount");
        // The seed gives 001 two payments and a summary of 2025-04-01, 2. Editing the latest
        // recomputes the count as the entered count plus one: 1 + 1 = 2, or 4 + 1 = 5. Emptying
        // its history keeps the summary date.
        QTest::newRow("latest, unchanged") << 1 << "" << "" << QDate(2025, 4, 1) << 2;
        QTest::newRow("latest, count corrected") << 1 << "4" << "" << QDate(2025, 4, 1) << 5;
        QTest::newRow("latest, history emptied") << 1 << "" << "empty" << QDate(2025, 4, 1) << 2;
        // Editing the older payment leaves the summary alone, even with a count of 9.
        QTest::newRow("older payment") << 0 << "9" << "" << QDate(2025, 4, 1) << 2;
    }
    void editAndDeleteOfPayments()
    {
        QFETCH(int, row);
        QFETCH(QString, times);
        QFETCH(QString, last);
        QFETCH(QDate, summaryDate);
        QFETCH(int, summaryCount);
        DM->exec("insert into dfgl (BID, JF_StartDate, JF_EndDate, JF_Money, Pre_Jfsj, Ljjfcs) values "
                 "('001','2025-01-01','2025-03-31',10,NULL,0), ('001','2025-04-01','2025-06-30',10,'2025-01-01',1)");
        DM->exec("update baseinfo set df_scjfsj='2025-04-01', df_ljjfcs=2 where BID='001'");
        Tfrmdangfeimanage f;
        f.show();
        f.grid()->selectRow(row);
        const int id = f.grid()->currentValue("id").toInt();
        {
            Tfrmdangfeimanage_add e(&f, false);
            e.show();
            QCOMPARE(e.windowTitle(), QStringLiteral("党费信息修改"));
            QCOMPARE(text(&e, "JfjeEdt").toDouble(), 10.0);
            // By the seed, each row's stored count equals its row index: 0 for the older payment
            // and 1 for the latest.
            QCOMPARE(text(&e, "LjjfcsEdt"), QString::number(row));
            QCOMPARE(text(&e, "ScjfsjEdt"), row ? QStringLiteral("2025-01-01") : QString());
            if (!times.isEmpty())
                typeAndLeave(&e, "LjjfcsEdt", times);
            if (!last.isEmpty())
                typeAndLeave(&e, "ScjfsjEdt", "");
            UiHooks::reset();
            click(&e, "SureBtn");
            QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "该人员的党费信息修改成功！")});
        }
        QCOMPARE(summary("001").last.toDate(), summaryDate);
        QCOMPARE(summary("001").count.toInt(), summaryCount);
        if (!last.isEmpty())  // an empty history box stores NULL
            QVERIFY(DM->scalar("select Pre_Jfsj from dfgl where id=?", {id}).isNull());

        // Deleting a payment leaves the summary as it is.
        f.grid()->selectRow(f.rowOfId(id));
        UiHooks::reset();
        UiHooks::answerNext(QMessageBox::Yes);
        click(&f, "DeleteBtn");
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "确实要删除〖张三〗的本条党费缴费记录吗？")});
        QCOMPARE(count("select count(*) from dfgl where id=?", {id}), 0);
        QCOMPARE(summary("001").last.toDate(), summaryDate);
        QCOMPARE(summary("001").count.toInt(), summaryCount);
    }

    // The payment and the summary are one transaction: a failure in the summary's
    // update takes the payment back too, and the screen keeps its input.
    void failureLeavesPaymentAndSummary()
    {
        // Seeds the summary at 2025-01-01 with a count of 1.
        DM->exec("update baseinfo set df_scjfsj='2025-01-01', df_ljjfcs=1 where BID='001'");
        QSqlQuery t(DM->db());
        // The trigger fails any baseinfo update that sets the count to 99. Entering 98 makes the
        // summary 98 + 1 = 99, so the save fails at the summary step.
        QVERIFY2(t.exec("create trigger refuse_summary before update on baseinfo for each row "
                        "if new.df_ljjfcs = 99 then signal sqlstate '45000' set message_text = 'summary refused'; end if"),
                 qPrintable(t.lastError().text()));
        Tfrmdangfeimanage f;
        f.show();
        Tfrmdangfeimanage_add e(&f, true);
        e.show();
        typeAndLeave(&e, "IDEdt", "001");
        typeAndLeave(&e, "StartDateEdt", "2025-04-01");
        typeAndLeave(&e, "EndDateEdt", "2025-06-30");
        typeAndLeave(&e, "JfjeEdt", "10");
        typeAndLeave(&e, "LjjfcsEdt", "98");
        UiHooks::reset();
        click(&e, "SureBtn");
        // The single message carries the trigger's text. No payment row remains, the summary keeps
        // its old values, and the dialog keeps its input for a retry.
        QCOMPARE(TestEnv::messages().size(), 1);
        QVERIFY(TestEnv::messages().first().contains("summary refused"));
        QCOMPARE(count("select count(*) from dfgl"), 0);
        QCOMPARE(summary("001").last.toDate(), QDate(2025, 1, 1));
        QCOMPARE(summary("001").count.toInt(), 1);
        QCOMPARE(f.grid()->gridModel()->rowCount(), 0);
        QVERIFY(e.isVisible());
        QCOMPARE(text(&e, "IDEdt"), QStringLiteral("001"));
        QCOMPARE(text(&e, "LjjfcsEdt"), QStringLiteral("98"));
        // Corrected, the same screen saves.
        typeAndLeave(&e, "LjjfcsEdt", "1");
        UiHooks::reset();
        click(&e, "SureBtn");
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "该人员的党费信息录入成功！")});
        QCOMPARE(summary("001").count.toInt(), 2);
        DM->exec("drop trigger refuse_summary");
    }

    void duesSearchExportAndPrint()
    {
        DM->exec("insert into dfgl (BID, JF_StartDate, JF_EndDate, JF_Money, Pre_Jfsj, Ljjfcs, Bz) values "
                 "('001','2025-01-01','2025-03-31',10,NULL,0,'甲'), ('002','2025-04-01','2025-06-30',20,'2025-01-01',1,'乙')");
        Tfrmdangfeimanage f;
        f.show();
        {
            Tfrmdangfeimanage_search s(&f);
            s.show();
            QCOMPARE(s.windowTitle(), QStringLiteral("查询"));
            QCOMPARE(s.findChild<QGroupBox *>()->title(), QStringLiteral("党费缴费信息查询"));
            // The dues search has no comparison box.
            QVERIFY(!s.findChild<QComboBox *>("TsCmb"));
            // Searches on Pre_Jfsj. A one-day range on 2025-01-01 matches only 002's payment,
            // whose footer reads 20.00.
            s.TiaoJianCmb->setCurrentText(QStringLiteral("上次缴费时间"));
            QVERIFY(s.DTP1->isVisibleTo(&s));
            s.DTP1->setDate(QDate(2025, 1, 1));
            s.DTP2->setDate(QDate(2025, 1, 1));
            click(&s, "SearchBtn");
        }
        QCOMPARE(shown(f.grid(), "Name"), QStringList{"李四"});
        QCOMPARE(f.grid()->footerText("JF_Money"), QStringLiteral("20.00"));
        Reports::resetLast();
        installTemplate("dangfei.rmf");
        click(&f, "PrintBtn");
        QCOMPARE(Reports::lastTemplate(), QStringLiteral("dangfei.rmf"));
        // Empty list: the kind's own messages.
        DM->exec("delete from dfgl");
        f.RefreshBtnClick();
        // No reset between the two clicks: both messages are collected and compared in order. The
        // same applies to the edit and delete pair below.
        UiHooks::reset();
        click(&f, "PrintBtn");
        click(&f, "ExportBtn");
        QCOMPARE(TestEnv::messages(), QStringList({msg("提示", "表格内没有要打印的党费缴费数据！"),
                                                   msg("提示", "表格内没有要导出到EXCEL的党费缴费数据！")}));
        UiHooks::reset();
        click(&f, "EditBtn");
        click(&f, "DeleteBtn");
        QCOMPARE(TestEnv::messages(), QStringList({msg("提示", "没有要修改的党费管理资料！"), msg("提示", "没有要删除的党员缴费资料！")}));
    }
};

QTEST_MAIN(TestQingjiaDangfei)
#include "tst_qingjia_dangfei.moc"
