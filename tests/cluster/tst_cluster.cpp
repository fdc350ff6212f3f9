#include "data/clock.h"
#include "cluster.h"
#include "changes/lizhi_history.h"
#include "access/password.h"
#include "data/hcdata.h"
#include "data/operatoraccounts.h"
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "mainwindow/mainwindow.h"
#include "records/baseadd.h"
#include "records/baseedit.h"
#include "reference/departstore.h"
#include "subrecords/dangfei.h"
#include "subrecords/qingjia.h"
#include "subrecords/subforms.h"
#include "subrecords/subkind.h"
#include "testenv.h"
#include "uitest.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSemaphore>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <functional>
#include <memory>

using namespace UiTest;

// Several workstations on a three-node Galera cluster: the same employee
// changed on two nodes at once, and a node switched off under a running
// program. Every case ends with the three nodes holding the same tables.
class TestCluster : public QObject {
    Q_OBJECT

    static void person(const char *bid, const char *name, const char *dept = "财务部")
    {
        DM->exec("insert into baseinfo (BID, Name, sflz, Department, WorkType, Phone1) values (?,?,0,?,?,?)",
                 {bid, name, dept, "会计", "111"});
    }
    // A statement of another workstation on node, committed at once.
    static void elsewhere(int node, const QString &sql, const QVariantList &binds = {})
    {
        QSqlQuery q(Cluster::workstation(node));
        QVERIFY2(q.prepare(sql), qPrintable(q.lastError().text()));
        for (const QVariant &v : binds)
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    static QStringList rowsOn(int node, const QString &sql)
    {
        QStringList out;
        QSqlQuery q(Cluster::workstation(node));
        if (!q.exec(sql))
            return {q.lastError().text()};
        while (q.next()) {
            QStringList r;
            for (int i = 0; i < q.record().count(); ++i)
                r << q.value(i).toString();
            out << r.join('|');
        }
        return out;
    }


    // Two saves at the same moment on two nodes. A gate on the program's node
    // holds, uncommitted, what the program's statement (starting with waitFor)
    // has to wait for; once it waits, another workstation on the other node
    // commits its own save. That commit reaches the program's node, takes the
    // gate's place, and the program's statement goes on against it.
    struct Race {
        std::unique_ptr<QThread> thread;
        QSemaphore gated;
        std::atomic<bool> sawWait{false};
        std::atomic<bool> otherCommitted{false};
        void start(int programNode, const QString &gate, int otherNode, const QStringList &other, const QString &waitFor)
        {
            thread.reset(QThread::create([=, this] {
                {
                    QSqlDatabase g = Cluster::open(programNode, QStringLiteral("race_gate"));
                    QSqlDatabase o = Cluster::open(otherNode, QStringLiteral("race_other"));
                    g.transaction();
                    QSqlQuery gq(g);
                    if (!gq.exec(gate))
                        qWarning() << "gate:" << gq.lastError().text();
                    gated.release();
                    QSqlQuery w(g);
                    w.prepare(QStringLiteral("select count(*) from information_schema.processlist "
                                             "where id<>connection_id() and info like ?"));
                    w.addBindValue(waitFor + QLatin1Char('%'));
                    for (int i = 0; i < 500 && !sawWait; ++i) {
                        if (w.exec() && w.next() && w.value(0).toInt() > 0)
                            sawWait = true;
                        else
                            QThread::msleep(10);
                    }
                    o.transaction();
                    bool ok = true;
                    for (const QString &sql : other) {
                        QSqlQuery q(o);
                        if (!q.exec(sql)) {
                            qWarning() << "other:" << q.lastError().text();
                            ok = false;
                        }
                    }
                    otherCommitted = ok && o.commit();
                    g.rollback();
                }
                QSqlDatabase::removeDatabase(QStringLiteral("race_gate"));
                QSqlDatabase::removeDatabase(QStringLiteral("race_other"));
            }));
            thread->start();
            gated.acquire();
        }
        ~Race()
        {
            if (thread)
                thread->wait();
        }
    };

private slots:
    void initTestCase()
    {
        QVERIFY2(Cluster::start(), qPrintable(Cluster::lastError()));
        TestEnv::scriptLogin();
    }
    void init()
    {
        // The program under test works on the second node.
        QVERIFY2(Cluster::freshDatabase(1), qPrintable(Cluster::lastError()));
        CurrentOperator = QStringLiteral("管理员");
        Clock::setToday(QDate(2025, 6, 10));
        person("1004", "王五");
    }
    void cleanup()
    {
        Clock::setToday({});
        for (int i = 0; i < Cluster::kNodes; ++i)
            QVERIFY2(Cluster::isRunning(i), qPrintable(QStringLiteral("node %1 is down").arg(i + 1)));
        const QStringList first = Cluster::tableHashes(0);
        QVERIFY(first.size() >= 30);
        for (int i = 1; i < Cluster::kNodes; ++i)
            QCOMPARE(Cluster::tableHashes(i), first);
    }
    void cleanupTestCase() { Cluster::stop(); }

    // The nodes are compared row by row after every test: a value that one
    // node alone holds differently is seen, in an invisible column too.
    void comparisonSeesEveryColumn()
    {
        QCOMPARE(Cluster::tableHashes(2), Cluster::tableHashes(0));
        QVERIFY2(Cluster::execAdmin(2, "update baseinfo set Mobile='138' where BID='1004'", true), qPrintable(Cluster::lastError()));
        QVERIFY(Cluster::tableHashes(2) != Cluster::tableHashes(0));
        QVERIFY2(Cluster::execAdmin(2, "update baseinfo set Mobile=null where BID='1004'", true), qPrintable(Cluster::lastError()));
        QCOMPARE(Cluster::tableHashes(2), Cluster::tableHashes(0));
        QVERIFY2(Cluster::execAdmin(0, "alter table baseinfo add column hidden_note varchar(10) invisible"), qPrintable(Cluster::lastError()));
        QVERIFY2(Cluster::execAdmin(1, "update baseinfo set hidden_note='x' where BID='1004'", true), qPrintable(Cluster::lastError()));
        const QStringList one = Cluster::tableHashes(1), zero = Cluster::tableHashes(0);
        QVERIFY2(Cluster::execAdmin(0, "alter table baseinfo drop column hidden_note"), qPrintable(Cluster::lastError()));
        QVERIFY(one != zero);
    }

    // Operators are accounts: made, given rights and locked through one
    // node, they hold on every node.
    void operatorAccountsReachEveryNode()
    {

        OperatorPasswords::add("张会计", "kj1");
        DM->exec("call hc_set_rights(?, ?)", {"张会计", "gongzi"});
        QSqlQuery q(Cluster::workstation(0));
        QVERIFY(q.exec("select s.kdf, o.id from operator o join hc_login_state s on s.operator_id=o.id "
                       "where o.username='张会计'") && q.next());
        const QString kdf = q.value(0).toString();
        const QString account = OperatorAccounts::accountName(q.value(1).toInt());
        for (int i = 0; i < Cluster::kNodes; ++i) {
            const QString name = QStringLiteral("as_clerk_%1").arg(i);
            {
                QSqlDatabase db = Cluster::open(i, name);
                db.close();
                db.setUserName(account);
                db.setPassword(OperatorAccounts::derive(kdf, "kj1"));
                QVERIFY2(db.open(), qPrintable(db.lastError().text()));
                QSqlQuery w(db);
                QVERIFY2(w.exec("select count(*) from gongzi"), qPrintable(w.lastError().text()));
                QVERIFY(!w.exec("select count(*) from ldht"));
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
    }

    void rowsReachEveryNode()
    {
        elsewhere(2, "update baseinfo set Mobile=? where BID=?", {"139", "1004"});
        for (int i = 0; i < Cluster::kNodes; ++i)
            QCOMPARE(rowsOn(i, "select Name, Mobile from baseinfo where BID='1004'"), QStringList{"王五|139"});
        QCOMPARE(rows("select Mobile from baseinfo where BID='1004'"), QStringList{"139"});
    }

    // Workstation B (the program, node 2) has the record of 1004 open for
    // editing; workstation A transfers 1004 through node 1; B changes only the
    // phone number and saves. The transfer stays.
    void recordEditAfterTransferElsewhere()
    {
        TfrmMain main;
        main.ShowAll();
        main.grid()->selectRow(0);
        TfrmBaseedit ed;
        QCOMPARE(ed.findChild<QLineEdit *>("IDEdt")->text(), QStringLiteral("1004"));
        elsewhere(0, "update baseinfo set Department='生产部', WorkType='技工' where BID='1004'");
        ed.findChild<QLineEdit *>("PhoneEdt")->setText("555");
        UiHooks::reset();
        QVERIFY(ed.SaveBtnClick());
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "保存成功！")});
        for (int node = 0; node < Cluster::kNodes; ++node)
            QCOMPARE(rowsOn(node, "select Department, WorkType, Phone1 from baseinfo where BID='1004'"),
                     QStringList{"生产部|技工|555"});
    }

    // The program on node 2 saves while another workstation on node 1 saves
    // the same employee's leave, dues payment or department: each node checks
    // the rule, so the later save is refused or counts on, never doubled.
    void savedAtOnceOnTwoNodes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("gate");
        QTest::addColumn<QStringList>("other");
        QTest::addColumn<QString>("waitFor");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QStringList>("stored");
        const QString leave = "insert into qingjia (BID, pid, Qjrq, Qjts, Yuanyin, Xjrq, Zt) select BID, id, "
                              "'2025-06-10', 1, '%1', '2025-06-11', '未销假' from baseinfo where BID='1004'";
        QTest::newRow("leave")
            << "leave" << leave.arg("闸") << QStringList{leave.arg("另一工作站")} << "insert into qingjia"
            << QStringList{msg("提示", "该人员已经请假，还未销假，不能再次请假！")}
            << "select Yuanyin from qingjia where Zt='未销假'" << QStringList{"另一工作站"};
        QTest::newRow("dues")
            << "dues" << "select id from baseinfo where BID='1004' for update"
            << QStringList{"insert into dfgl (BID, pid, JF_StartDate, JF_EndDate, JF_Money, Pre_Jfsj, Ljjfcs) "
                           "select BID, id, '2025-04-01', '2025-06-30', 10, '2025-01-01', 2 from baseinfo where BID='1004'",
                           "update baseinfo set df_scjfsj='2025-04-01', df_ljjfcs=3 where BID='1004'"}
            << "select df_scjfsj, df_ljjfcs from baseinfo"
            << QStringList{msg("提示", "该人员的党费信息录入成功！")}
            << "select concat(b.df_scjfsj, '|', b.df_ljjfcs, '|', group_concat(d.Ljjfcs order by d.id)) from baseinfo b "
               "join dfgl d on d.BID=b.BID group by b.id"
            << QStringList{"2025-07-01|4|2,3"};
        const QString dept = "insert into department_set (id, department, pid, department_bak, haschild) "
                             "values (2, '%1', 0, '部门列表/%1', 0)";
        QTest::newRow("department number")
            << "department" << dept.arg("闸") << QStringList{dept.arg("销售部")} << "insert into department_set"
            << QStringList{} << "select group_concat(id, department order by id) from department_set"
            << QStringList{"1生产部,2销售部,3财务部"};
        const QString person = "insert into baseinfo (BID, Name, sflz) values ('1008', '%1', 0)";
        QTest::newRow("registration of one number")
            << "register" << person.arg("闸") << QStringList{person.arg("另一工作站")} << "insert into baseinfo"
            << QStringList{msg("编号重复", "编号重复，请检查！")} << "select Name from baseinfo where BID='1008'"
            << QStringList{"另一工作站"};
    }
    void savedAtOnceOnTwoNodes()
    {
        QFETCH(QString, kind);
        QFETCH(QString, gate);
        QFETCH(QStringList, other);
        QFETCH(QString, waitFor);
        QFETCH(QStringList, messages);
        QFETCH(QString, check);
        QFETCH(QStringList, stored);
        DM->exec("update baseinfo set df_scjfsj='2025-01-01', df_ljjfcs=2 where BID='1004'");
        std::unique_ptr<QWidget> list;
        std::unique_ptr<QWidget> entry;
        std::function<void()> save = [&] { click(entry.get(), "SureBtn"); };
        if (kind == "department") {
            QVERIFY(DepartStore::add(0, DepartStore::rootText(), "生产部") == DepartStore::Result::Done);
            save = [] { QVERIFY(DepartStore::add(0, DepartStore::rootText(), "财务部") == DepartStore::Result::Done); };
        } else if (kind == "register") {
            entry = std::make_unique<TfrmBaseAdd>();
            type(entry.get(), "IDEdt", "1008");
            type(entry.get(), "NameEdt", "新人");
            type(entry.get(), "ShenFenEdt", "11010519491231002X");  // the birth date comes from it
            save = [&] { click(entry.get(), "AddBtn"); };
        } else if (kind == "leave") {
            list = std::make_unique<Tfrmqingjia>();
            list->show();
            entry = std::make_unique<Tfrmqingjia_add>(static_cast<TSubListForm *>(list.get()), true);
            entry->show();
            typeAndLeave(entry.get(), "IDEdt", "1004");
            type(entry.get(), "QjyuanyinEdt", "病假");
            typeAndLeave(entry.get(), "QjtsEdt", "3");
        } else {
            list = std::make_unique<Tfrmdangfeimanage>();
            list->show();
            entry = std::make_unique<Tfrmdangfeimanage_add>(static_cast<TSubListForm *>(list.get()), true);
            entry->show();
            typeAndLeave(entry.get(), "IDEdt", "1004");
            typeAndLeave(entry.get(), "StartDateEdt", "2025-07-01");
            typeAndLeave(entry.get(), "EndDateEdt", "2025-12-31");
            typeAndLeave(entry.get(), "JfjeEdt", "10");
        }
        Race race;
        race.start(1, gate, 0, other, waitFor);
        UiHooks::reset();
        save();
        race.thread->wait();
        QVERIFY(race.otherCommitted);
        QVERIFY(race.sawWait);
        QCOMPARE(TestEnv::messages(), messages);
        for (int node = 0; node < Cluster::kNodes; ++node)
            QCOMPARE(rowsOn(node, check), stored);
    }

    // Employee 1007 resigned with an open leave and a new employee got 1007,
    // written through node 1; the program on node 2 deletes the resigned one
    // from the archive. The new employee keeps nothing of the other and can
    // take leave.
    void reusedNumber()
    {
        elsewhere(0, "insert into baseinfo (BID, Name, sflz) values ('1007', '老员工', 1)");
        elsewhere(0, "insert into qingjia (BID, pid, Qjrq, Qjts, Yuanyin, Zt) "
                     "select BID, id, '2025-06-01', 30, '病假', '未销假' from baseinfo where Name='老员工'");
        elsewhere(0, "insert into baseinfo (BID, Name, sflz) values ('1007', '新员工', 0)");
        {
            Tfrmlizhi_history archive;
            archive.show();
            QCOMPARE(archive.grid()->gridModel()->rowCount(), 1);
            archive.grid()->selectRow(0);
            UiHooks::answerNext(QMessageBox::Yes);
            archive.DeleteBtnClick();
        }
        Tfrmqingjia list;
        list.show();
        {
            Tfrmqingjia_add e(&list, true);
            e.show();
            typeAndLeave(&e, "IDEdt", "1007");
            type(&e, "QjyuanyinEdt", "事假");
            typeAndLeave(&e, "QjtsEdt", "2");
            UiHooks::reset();
            click(&e, "SureBtn");
        }
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "请假信息资料录入成功！")});
        for (int node = 0; node < Cluster::kNodes; ++node)
            QCOMPARE(rowsOn(node, "select b.Name, q.Yuanyin from qingjia q left join baseinfo b on b.id=q.pid "
                                  "where q.BID='1007'"),
                     QStringList{"新员工|事假"});
    }

    // The program works on node 1 and knows the other two. Node 1 is switched
    // off: the next save goes on through node 2; node 1, started again, gets
    // that save, and nothing saved before is lost.
    void nodeSwitchedOffUnderTheProgram()
    {
        QString error;
        // A workstation with two further servers, logged in as the super user.
        ConnParams p = ConnParams::make(false, "127.0.0.1", QString::number(Cluster::port(0)),
                                        {{"127.0.0.1", Cluster::port(1)}, {"127.0.0.1", Cluster::port(2)}});
        QVERIFY(Cluster::superUserKey(&p.user, &p.userPassword));
        QVERIFY2(DM->connectTo(p, &error), qPrintable(error));
        QCOMPARE(DM->currentServer(), Cluster::address(0));
        Tfrmqingjia list;
        list.show();
        auto grant = [&list](const char *bid, const char *reason) {
            Tfrmqingjia_add e(&list, true);
            e.show();
            typeAndLeave(&e, "IDEdt", bid);
            type(&e, "QjyuanyinEdt", reason);
            typeAndLeave(&e, "QjtsEdt", "2");
            UiHooks::reset();
            click(&e, "SureBtn");
            QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "请假信息资料录入成功！")});
        };
        person("1005", "赵六");
        grant("1004", "病假");
        QVERIFY(Cluster::kill(0));
        grant("1005", "事假");
        QCOMPARE(DM->currentServer(), Cluster::address(1));
        QVERIFY2(Cluster::restart(0), qPrintable(Cluster::lastError()));
        QCOMPARE(rowsOn(0, "select BID, Yuanyin from qingjia order by BID"), (QStringList{"1004|病假", "1005|事假"}));
    }

    // The department tree changed on two nodes at the same moment: a
    // sub-department added on this node under a department another node
    // deletes, or a department deleted here while another node adds below it.
    // One of the two is refused; no department is left without its parent.
    void treeChangedOnTwoNodes_data()
    {
        QTest::addColumn<bool>("add");
        QTest::addColumn<QStringList>("other");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("stored");  // id|department|pid
        // The other node's program raises the tree's mark as this one does; an
        // older program there does not.
        const QStringList removal{"delete from department_set where id=2", "update department_set set haschild=0 where id=1"};
        const QStringList addition{"insert into department_set (id, department, pid, department_bak, haschild) "
                                   "values (9, '测试小组B', 2, '测试一组/测试小组B', 0)",
                                   "update department_set set haschild=1 where id=2"};
        const QString bump = "update baseset set dept_seq=dept_seq+1";
        const QStringList withChild{"1|生产部|0", "2|测试一组|1", "9|测试小组B|2"};
        QTest::newRow("add under a department deleted elsewhere")
            << true << QStringList{bump} + removal << int(DepartStore::Result::Gone) << QStringList{"1|生产部|0"};
        QTest::newRow("add under a department an older program deletes")
            << true << removal << int(DepartStore::Result::Gone) << QStringList{"1|生产部|0"};
        QTest::newRow("delete of a department another node adds below")
            << false << QStringList{bump} + addition << int(DepartStore::Result::HasChildren) << withChild;
        QTest::newRow("delete of a department an older program adds below")
            << false << addition << int(DepartStore::Result::HasChildren) << withChild;
    }
    void treeChangedOnTwoNodes()
    {
        QFETCH(bool, add);
        QFETCH(QStringList, other);
        QFETCH(int, result);
        QFETCH(QStringList, stored);
        QCOMPARE(DepartStore::add(0, DepartStore::rootText(), "生产部"), DepartStore::Result::Done);
        QCOMPARE(DepartStore::add(1, "生产部", "测试一组"), DepartStore::Result::Done);
        // The gate holds 测试一组 on this node until the other node has committed.
        Race race;
        race.start(1, "select id from department_set where id=2 for update", 0, other, "%department_set");
        const DepartStore::Result r = add ? DepartStore::add(2, "测试一组", "测试小组A") : DepartStore::remove(2);
        race.thread->wait();
        QVERIFY(race.otherCommitted);
        QVERIFY(race.sawWait);
        QCOMPARE(int(r), result);
        for (int node = 0; node < Cluster::kNodes; ++node)
            QCOMPARE(rowsOn(node, "select id, department, pid from department_set order by id"), stored);
    }

    // A save whose commit another node's commit on the same row beat: the
    // cluster refuses it as a deadlock (1213); the shared retry runs it once more.
    void conflictingCommit_data()
    {
        QTest::addColumn<bool>("retry");
        QTest::newRow("alone") << false;
        QTest::newRow("retried") << true;
    }
    void conflictingCommit()
    {
        QFETCH(bool, retry);
        int attempts = 0;
        auto save = [&] {
            ++attempts;
            DbTransaction t;
            DM->exec("update baseinfo set Mobile=? where BID=?", {"138", "1004"});
            if (attempts == 1)
                elsewhere(0, "update baseinfo set Phone1=? where BID=?", {"222", "1004"});
            t.commit();
        };
        int code = 0;
        try {
            retry ? RetryOnConflict(save) : save();
        } catch (const DbError &e) {
            code = e.code();
            QVERIFY(e.isConflict());
            // Said in Chinese; the server's English only as a detail.
            QVERIFY2(e.message().startsWith(DbError::describe(1213, e.serverText())), qPrintable(e.message()));
            QVERIFY(e.message().contains("Deadlock"));
        }
        QCOMPARE(code, retry ? 0 : 1213);
        QCOMPARE(attempts, retry ? 2 : 1);
        QCOMPARE(rows("select Phone1, Mobile from baseinfo where BID='1004'"),
                 QStringList{retry ? "222|138" : "222|NULL"});
    }
};

QTEST_MAIN(TestCluster)
#include "tst_cluster.moc"
