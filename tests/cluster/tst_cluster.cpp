#include "cluster.h"
#include "data/hcdata.h"
#include "ground/msgbox.h"
#include "testenv.h"
#include "uitest.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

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

private slots:
    void initTestCase() { QVERIFY2(Cluster::start(), qPrintable(Cluster::lastError())); }
    void init()
    {
        // The program under test works on the second node.
        QVERIFY2(Cluster::freshDatabase(1), qPrintable(Cluster::lastError()));
        CurrentOperator = QStringLiteral("管理员");
        person("1004", "王五");
    }
    void cleanup()
    {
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
