#include "data/clock.h"
#include "changes/lizhi.h"
#include "changes/lizhi_history.h"
#include "data/auditlog.h"
#include "data/hcdata.h"
#include "data/localservice.h"
#include "data/schema.h"
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "records/recordrules.h"
#include "reference/departstore.h"
#include "subrecords/dangfei.h"
#include "subrecords/qingjia.h"
#include "testenv.h"
#include "uitest.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSqlError>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>

using namespace UiTest;

// Rules that must hold with several workstations, also when each works on its
// own node of a cluster: one open leave per employee, the dues count, new
// department ids, and the rows of a reused personnel number.
class TestRules : public QObject {
    Q_OBJECT

    static int person(const char *bid, const char *name, int sflz = 0)
    {
        DM->exec("insert into baseinfo (BID, Name, sflz, Department) values (?, ?, ?, '生产部')", {bid, name, sflz});
        return DM->scalar("select last_insert_id()").toInt();
    }
    // Another workstation: its own connection, made and used in the calling thread.
    static QSqlDatabase connectOther(const QString &name)
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        d.setHostName(QStringLiteral("localhost"));
        d.setUserName(LocalDbService::localAccount());
        d.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + LocalDbService(TestEnv::programDir()).socketPath());
        d.setDatabaseName(Schema::databaseName());
        d.open();
        return d;
    }
    // Runs statements on another workstation's connection in one transaction
    // and commits once this program's statement starting with waitFor waits
    // for it (the other node's commit reaching this one); started returns
    // once the statements have run.
    struct Other {
        std::unique_ptr<QThread> thread;
        QSemaphore ran;
        std::atomic<bool> sawWait{false};
        void start(const QStringList &statements, const QString &waitFor)
        {
            thread.reset(QThread::create([this, statements, waitFor] {
                {
                    QSqlDatabase d = connectOther(QStringLiteral("other"));
                    d.transaction();
                    for (const QString &s : statements) {
                        QSqlQuery q(d);
                        if (!q.exec(s))
                            qWarning() << q.lastError().text();
                    }
                    ran.release();
                    QSqlQuery w(d);
                    for (int i = 0; i < 1000 && !sawWait; ++i) {
                        if (w.exec(QStringLiteral("select count(*) from information_schema.processlist where id<>connection_id() "
                                                  "and info like '") + waitFor + QStringLiteral("%'")) &&
                            w.next() && w.value(0).toInt() > 0)
                            sawWait = true;
                        else
                            QThread::msleep(10);
                    }
                    d.commit();
                }
                QSqlDatabase::removeDatabase(QStringLiteral("other"));
            }));
            thread->start();
            ran.acquire();
        }
        ~Other()
        {
            if (thread)
                thread->wait();
        }
    };
    static void fillLeave(QWidget *e, const char *bid)
    {
        typeAndLeave(e, "IDEdt", bid);
        type(e, "QjyuanyinEdt", "病假");
        typeAndLeave(e, "QjtsEdt", "3");
    }
    static void fillPayment(QWidget *e, const char *start)
    {
        typeAndLeave(e, "StartDateEdt", start);
        typeAndLeave(e, "EndDateEdt", "2025-12-31");
        typeAndLeave(e, "JfjeEdt", "10");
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
    }
    void cleanup() { Clock::setToday({}); }
    void cleanupTestCase() { TestEnv::stop(); }

    // ---------------------------------------------------------------- dues

    // Two workstations looked up the same employee (two payments so far); the
    // other saves first. This save then counts from what is stored, unless
    // the operator typed a count of their own.
    void duesCountFromTheStoredHistory_data()
    {
        QTest::addColumn<QString>("typedCount");
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("running");
        QTest::newRow("shown values gone stale") << QString() << "2025-04-01|3" << 4;
        QTest::newRow("count typed by the operator") << "7" << "2025-04-01|7" << 8;
    }
    void duesCountFromTheStoredHistory()
    {
        QFETCH(QString, typedCount);
        QFETCH(QString, row);
        QFETCH(int, running);
        person("001", "张三");
        DM->exec("update baseinfo set df_scjfsj='2025-01-01', df_ljjfcs=2 where BID='001'");
        Tfrmdangfeimanage f;
        f.show();
        Tfrmdangfeimanage_add mine(&f, true), theirs(&f, true);
        for (Tfrmdangfeimanage_add *e : {&mine, &theirs}) {
            e->show();
            typeAndLeave(e, "IDEdt", "001");
            QCOMPARE(text(e, "LjjfcsEdt"), QStringLiteral("2"));
        }
        fillPayment(&theirs, "2025-04-01");
        click(&theirs, "SureBtn");
        fillPayment(&mine, "2025-07-01");
        if (!typedCount.isEmpty())
            typeAndLeave(&mine, "LjjfcsEdt", typedCount);
        UiHooks::reset();
        click(&mine, "SureBtn");
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "该人员的党费信息录入成功！")});
        QCOMPARE(rows("select Pre_Jfsj, Ljjfcs from dfgl order by id"), (QStringList{"2025-01-01|2", row}));
        QCOMPARE(rows("select df_scjfsj, df_ljjfcs from baseinfo"), QStringList{"2025-07-01|" + QString::number(running)});
    }

    // Both saved at the same moment: the other workstation's payment is not
    // committed yet when this one saves; this one waits for it and counts on.
    void duesSavedAtOnce()
    {
        person("001", "张三");
        DM->exec("update baseinfo set df_scjfsj='2025-01-01', df_ljjfcs=2 where BID='001'");
        Tfrmdangfeimanage f;
        f.show();
        Tfrmdangfeimanage_add e(&f, true);
        e.show();
        typeAndLeave(&e, "IDEdt", "001");
        fillPayment(&e, "2025-07-01");
        Other other;
        other.start({"insert into dfgl (BID, pid, JF_StartDate, JF_EndDate, JF_Money, Pre_Jfsj, Ljjfcs) "
                     "select BID, id, '2025-04-01', '2025-06-30', 10, '2025-01-01', 2 from baseinfo where BID='001'",
                     "update baseinfo set df_scjfsj='2025-04-01', df_ljjfcs=3 where BID='001'"},
                    QStringLiteral("select df_scjfsj, df_ljjfcs from baseinfo"));
        UiHooks::reset();
        click(&e, "SureBtn");
        other.thread->wait();
        QVERIFY(other.sawWait);
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "该人员的党费信息录入成功！")});
        QCOMPARE(rows("select Pre_Jfsj, Ljjfcs from dfgl order by id"), (QStringList{"2025-01-01|2", "2025-04-01|3"}));
        QCOMPARE(rows("select df_scjfsj, df_ljjfcs from baseinfo"), QStringList{"2025-07-01|4"});
    }

    // --------------------------------------------------------------- leave

    // Two workstations grant leave to the same employee at the same moment:
    // the other's open leave is not committed when this save counts, so the
    // key of the table refuses this one, with the screen's own message.
    void concurrentGrantsOneRefused()
    {
        person("001", "张三");
        Tfrmqingjia f;
        f.show();
        Tfrmqingjia_add e(&f, true);
        e.show();
        fillLeave(&e, "001");
        Other other;
        other.start({"insert into qingjia (BID, pid, Qjrq, Qjts, Yuanyin, Xjrq, Zt) select BID, id, '2025-06-10', 1, "
                     "'另一工作站', '2025-06-11', '未销假' from baseinfo where BID='001'"},
                    QStringLiteral("insert into qingjia"));
        UiHooks::reset();
        click(&e, "SureBtn");
        other.thread->wait();
        QVERIFY(other.sawWait);
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "该人员已经请假，还未销假，不能再次请假！")});
        QCOMPARE(UiHooks::shown().first().icon, Msg::Icon::Warning);
        QCOMPARE(rows("select Yuanyin from qingjia where Zt='未销假'"), QStringList{"另一工作站"});
        QCOMPARE(e.focusWidget() ? e.focusWidget()->objectName() : QString(), QStringLiteral("IDEdt"));
    }

    // The key itself: one open leave per person; returned ones do not count.
    void oneOpenLeaveKeptByTheSchema()
    {
        const int id = person("001", "张三");
        const QString insert = "insert into qingjia (BID, pid, Qjts, Yuanyin, Zt) values ('001', ?, 1, 'x', ?)";
        DM->exec(insert, {id, Qingjia::kReturned});
        DM->exec(insert, {id, Qingjia::kOpen});
        DM->exec(insert, {id, Qingjia::kReturned});
        try {
            DM->exec(insert, {id, Qingjia::kOpen});
            QFAIL("a second open leave was stored");
        } catch (const DbError &e) {
            QVERIFY(e.isDuplicateKey());
            QCOMPARE(e.key(), QStringLiteral("uq_qingjia_open"));
        }
        // Returning the open one lets the next be opened.
        DM->exec("update qingjia set Zt=? where Zt=?", {Qingjia::kReturned, Qingjia::kOpen});
        DM->exec(insert, {id, Qingjia::kOpen});
        QCOMPARE(count("select count(*) from qingjia where Zt='未销假'"), 1);
    }

    // ---------------------------------------------------------- departments

    // Another workstation (another node, where this one's locks do not reach)
    // numbers a department at the same moment with the same largest id: the
    // later insert is refused by the key and numbers again.
    void departmentIdsTakenAtOnce()
    {
        QVERIFY(DepartStore::add(0, DepartStore::rootText(), "生产部") == DepartStore::Result::Done);
        Other other;
        other.start({"insert into department_set (id, department, pid, department_bak, haschild) "
                     "values (2, '销售部', 0, '部门列表/销售部', 0)"},
                    QStringLiteral("insert into department_set"));
        int id = 0;
        QVERIFY(DepartStore::add(0, DepartStore::rootText(), "财务部", &id) == DepartStore::Result::Done);
        other.thread->wait();
        QVERIFY(other.sawWait);
        QCOMPARE(id, 3);
        QCOMPARE(rows("select id, department from department_set order by id"), (QStringList{"1|生产部", "2|销售部", "3|财务部"}));
        // The same name at the same moment: the second add sees the first on its second try.
        Other same;
        same.start({"insert into department_set (id, department, pid, department_bak, haschild) "
                    "values (4, '人事部', 0, '部门列表/人事部', 0)"},
                   QStringLiteral("insert into department_set"));
        QVERIFY(DepartStore::add(0, DepartStore::rootText(), "人事部") == DepartStore::Result::Duplicate);
        same.thread->wait();
        QCOMPARE(count("select count(*) from department_set where department='人事部'"), 1);
    }

    // ------------------------------------------------------ reused numbers

    // Employee 1007 took leave and resigned; a new employee got 1007. Then the
    // resigned one is deleted from the archive, or stays there, or the new
    // employee gets another number. Each person's rows stay with that person.
    void reusedNumber_data()
    {
        QTest::addColumn<QString>("then");
        QTest::addColumn<QStringList>("leaves");
        QTest::addColumn<QStringList>("resignations");
        QTest::newRow("resigned one deleted from the archive") << "delete" << QStringList{"1007|新员工"} << QStringList{};
        QTest::newRow("resigned one kept in the archive")
            << "keep" << QStringList{"1007|老员工", "1007|新员工"} << QStringList{"1007|老员工"};
        QTest::newRow("new one renumbered")
            << "renumber" << QStringList{"1007|老员工", "1008|新员工"} << QStringList{"1007|老员工"};
    }
    void reusedNumber()
    {
        QFETCH(QString, then);
        QFETCH(QStringList, leaves);
        QFETCH(QStringList, resignations);
        const int old = person("1007", "老员工");
        Tfrmqingjia leaveList;
        leaveList.show();
        {
            Tfrmqingjia_add e(&leaveList, true);
            e.show();
            fillLeave(&e, "1007");
            click(&e, "SureBtn");
        }
        {
            Tfrmlizhi r(QStringLiteral("1007"));
            r.ResonCmb->setEditText("辞职");
            r.SureBtn->click();
        }
        QCOMPARE(count("select count(*) from baseinfo where sflz=1"), 1);
        const int fresh = person("1007", "新员工");
        QString bid = "1007";
        if (then == "delete") {
            Tfrmlizhi_history archive;
            archive.show();
            archive.grid()->selectRow(0);
            UiHooks::answerNext(QMessageBox::Yes);
            archive.DeleteBtnClick();
            QCOMPARE(count("select count(*) from baseinfo"), 1);
            QCOMPARE(count("select count(*) from qingjia where pid=?", {old}), 0);
        } else if (then == "renumber") {
            // As the editing screen saves a changed number.
            DbTransaction tx;
            RecordRules::cascadeNumber("1007", "1008", fresh);
            DM->exec("update baseinfo set BID='1008' where id=?", {fresh});
            tx.commit();
            bid = "1008";
        }
        // The new employee is not refused leave for the other's open leave.
        UiHooks::reset();
        {
            Tfrmqingjia_add e(&leaveList, true);
            e.show();
            fillLeave(&e, qPrintable(bid));
            click(&e, "SureBtn");
        }
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "请假信息资料录入成功！")});
        leaveList.RefreshBtnClick();
        QStringList shownLeaves;
        for (int r = 0; r < leaveList.grid()->gridModel()->rowCount(); ++r)
            shownLeaves << shown(leaveList.grid(), "BID")[r] + "|" + shown(leaveList.grid(), "Name")[r];
        QCOMPARE(shownLeaves, leaves);
        Tfrmlizhisearch resigned;
        resigned.show();
        QStringList shownResigned;
        for (int r = 0; r < resigned.grid()->gridModel()->rowCount(); ++r)
            shownResigned << shown(resigned.grid(), "bid")[r] + "|" + shown(resigned.grid(), "Name")[r];
        QCOMPARE(shownResigned, resignations);
        // The reminder counts each open leave once.
        QCOMPARE(Sub::reminderCounts(SubKinds::qingjia(), Sub::window(Clock::today(), 30)).value(0), then == "delete" ? 1 : 2);
    }

    // ------------------------------------------------------------- upgrade

    // A database of the previous version with what older programs left:
    // duplicate dues counts, two open leaves of one employee, a number held
    // by two records. The upgrade keeps every row and links what it can.
    void upgradeOfOlderData()
    {
        QString error;
        QSqlDatabase admin = QSqlDatabase::database(DM->service()->adminConnectionName());
        QVERIFY2(admin.isOpen() || DM->service()->openAdmin(&error), qPrintable(error));
        admin = QSqlDatabase::database(DM->service()->adminConnectionName());
        QVERIFY(Audit::dropTriggers(DM->db(), Schema::databaseName(), nullptr));  // an older database has none
        DM->exec("alter table qingjia drop column open_pid, drop column open_dup");
        for (const QString &t : RecordRules::linkedTables())
            DM->exec(QStringLiteral("alter table %1 drop column pid").arg(t));
        DM->exec("update schema_version set version=4");
        const int a = person("2001", "甲"), b = person("2002", "乙");
        person("3003", "丙");
        person("3003", "丁", 1);
        DM->exec("insert into dfgl (BID, JF_StartDate, Ljjfcs) values ('2001','2025-01-01',2), ('2001','2025-02-01',2)");
        DM->exec("insert into qingjia (BID, Qjts, Zt) values ('2002',1,'未销假'), ('2002',2,'未销假'), ('2002',3,'已销假'), "
                 "('3003',1,'未销假')");
        DM->exec("insert into ldht (BID) values ('3003'), ('2001'), ('9999')");

        QVERIFY2(Schema::ensure(admin, &error), qPrintable(error));
        QCOMPARE(count("select max(version) from schema_version"), Schema::currentVersion());
        QCOMPARE(rows("select BID, pid, Ljjfcs from dfgl order by id"),
                 (QStringList{QString("2001|%1|2").arg(a), QString("2001|%1|2").arg(a)}));
        QCOMPARE(rows("select BID, pid, Qjts, Zt from qingjia order by id"),
                 (QStringList{QString("2002|%1|1|未销假").arg(b), QString("2002|%1|2|未销假").arg(b),
                              QString("2002|%1|3|已销假").arg(b), "3003|NULL|1|未销假"}));
        QCOMPARE(rows("select BID, pid from ldht order by id"), (QStringList{"3003|NULL", QString("2001|%1").arg(a), "9999|NULL"}));
        // From now on the key holds: no third open leave for 乙, also not by the screen's count.
        QVERIFY_THROWS_EXCEPTION(DbError, DM->exec("insert into qingjia (BID, pid, Qjts, Zt) values ('2002', ?, 1, '未销假')", {b}));
        QCOMPARE(Qingjia::countOpen("2002"), 2);
        // Running every step again changes nothing.
        DM->exec("update schema_version set version=1");
        QVERIFY2(Schema::ensure(admin, &error), qPrintable(error));
        QCOMPARE(count("select count(*) from qingjia where Zt='未销假'"), 3);
        QCOMPARE(count("select count(*) from ldht where pid is null"), 2);
    }
};

QTEST_MAIN(TestRules)
#include "tst_rules.moc"
