#include "cluster.h"
#include "data/hcdata.h"
#include "ground/msgbox.h"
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

    static void typeAndLeave(QWidget *w, const char *box, const QString &text)
    {
        type(w, box, text);
        leave(w, box);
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
    void initTestCase() { QVERIFY2(Cluster::start(), qPrintable(Cluster::lastError())); }
    void init()
    {
        // The program under test works on the second node.
        QVERIFY2(Cluster::freshDatabase(1), qPrintable(Cluster::lastError()));
        CurrentOperator = QStringLiteral("管理员");
        Sub::setToday(QDate(2025, 6, 10));
        person("1004", "王五");
    }
    void cleanup()
    {
        Sub::setToday({});
        for (int i = 0; i < Cluster::kNodes; ++i)
            QVERIFY2(Cluster::isRunning(i), qPrintable(QStringLiteral("node %1 is down").arg(i + 1)));
        const QStringList first = Cluster::checksums(0);
        QVERIFY(first.size() >= 30);
        for (int i = 1; i < Cluster::kNodes; ++i)
            QCOMPARE(Cluster::checksums(i), first);
    }
    void cleanupTestCase() { Cluster::stop(); }

    void rowsReachEveryNode()
    {
        elsewhere(2, "update baseinfo set Mobile=? where BID=?", {"139", "1004"});
        for (int i = 0; i < Cluster::kNodes; ++i)
            QCOMPARE(rowsOn(i, "select Name, Mobile from baseinfo where BID='1004'"), QStringList{"王五|139"});
        QCOMPARE(rows("select Mobile from baseinfo where BID='1004'"), QStringList{"139"});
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
        std::unique_ptr<TSubListForm> list;
        std::unique_ptr<TSubEntryForm> entry;
        if (kind == "leave") {
            list = std::make_unique<Tfrmqingjia>();
            list->show();
            entry = std::make_unique<Tfrmqingjia_add>(list.get(), true);
            entry->show();
            typeAndLeave(entry.get(), "IDEdt", "1004");
            type(entry.get(), "QjyuanyinEdt", "病假");
            typeAndLeave(entry.get(), "QjtsEdt", "3");
        } else {
            list = std::make_unique<Tfrmdangfeimanage>();
            list->show();
            entry = std::make_unique<Tfrmdangfeimanage_add>(list.get(), true);
            entry->show();
            typeAndLeave(entry.get(), "IDEdt", "1004");
            typeAndLeave(entry.get(), "StartDateEdt", "2025-07-01");
            typeAndLeave(entry.get(), "EndDateEdt", "2025-12-31");
            typeAndLeave(entry.get(), "JfjeEdt", "10");
        }
        Race race;
        race.start(1, gate, 0, other, waitFor);
        UiHooks::reset();
        click(entry.get(), "SureBtn");
        race.thread->wait();
        QVERIFY(race.otherCommitted);
        QVERIFY(race.sawWait);
        QCOMPARE(TestEnv::messages(), messages);
        for (int node = 0; node < Cluster::kNodes; ++node)
            QCOMPARE(rowsOn(node, check), stored);
    }

    // A node switched off misses writes; started again it gets them.
    void nodeRejoins()
    {
        QVERIFY(Cluster::kill(2));
        elsewhere(0, "update baseinfo set Mobile=? where BID=?", {"137", "1004"});
        QCOMPARE(rows("select Mobile from baseinfo where BID='1004'"), QStringList{"137"});
        QVERIFY2(Cluster::restart(2), qPrintable(Cluster::lastError()));
        QCOMPARE(rowsOn(2, "select Mobile from baseinfo where BID='1004'"), QStringList{"137"});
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
        }
        QCOMPARE(code, retry ? 0 : 1213);
        QCOMPARE(attempts, retry ? 2 : 1);
        QCOMPARE(rows("select Phone1, Mobile from baseinfo where BID='1004'"),
                 QStringList{retry ? "222|138" : "222|NULL"});
    }
};

QTEST_MAIN(TestCluster)
#include "tst_cluster.moc"
