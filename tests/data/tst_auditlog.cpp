/*
 * Tests of the change log the server writes. Each test starts from a fresh database with the log
 * table emptied, makes changes through DM or through separate QMYSQL connections, and reads back
 * what was written with entries(), which returns rows newer than a given id with their JSON detail
 * parsed. Taking lastId() just before an action gives the id the next read starts after, so each
 * check sees only the rows that action produced. The cases cover the triggers on each table, the
 * rights of an operator account and of the network account, purging by age, and restoring a dump
 * through a staging database swap.
 */
#include "ground/appconfig.h"
#include "ground/msgbox.h"
#include "data/auditlog.h"
#include "data/hcdata.h"
#include "data/localservice.h"
#include "data/schema.h"
#include "access/oplog.h"
#include "grid/dbgrid.h"
#include "ground/dateedit.h"
#include "mainwindow/dispatch.h"
#include "maintenance/backup.h"
#include "maintenance/restoredb.h"
#include "output/exportservice.h"
#include "output/import_base_in_excel.h"
#include "testenv.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QTemporaryDir>
#include <QtTest>

// The change log the server writes: a row for every inserted, changed and
// deleted row of the program's tables, what the program adds (exports,
// imports, restores), no account that can change it, the purge, and the
// restore that swaps tables carrying triggers.
class TestAuditLog : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // An entry with its detail as the server wrote it (in place of the screen's text).
    struct Entry : OpLog::Entry {
        // The entry's json text parsed as an object; it stays empty when that text is not a JSON
        // object.
        QJsonObject detail;
    };
    // The log's database and table, each in backticks, for the raw statements these tests run
    // against it.
    static QString log() { return QStringLiteral("`%1`.`%2`").arg(Audit::logDatabase(), Audit::logTable()); }
    // Entries written after id `after`, oldest first.
    static QList<Entry> entries(qint64 after = 0, const QString &kind = {})
    {
        OpLog::Filter f;
        f.afterId = after;
        f.kind = kind;
        QList<Entry> out;
        const QList<OpLog::Entry> read = OpLog::read(f, 100000);
        // OpLog::read's list is walked from its end, which yields the oldest-first order the
        // comment above promises.
        for (auto it = read.rbegin(); it != read.rend(); ++it) {
            Entry e;
            // Assigning through the base reference copies every OpLog::Entry field at once; only
            // detail is filled separately.
            static_cast<OpLog::Entry &>(e) = *it;
            e.detail = QJsonDocument::fromJson(it->json.toUtf8()).object();
            out << e;
        }
        return out;
    }
    // coalesce turns an empty log into 0, so right after init entries(lastId()) reads from the
    // very first row.
    static qint64 lastId() { return DM->scalar(QStringLiteral("select coalesce(max(id), 0) from %1").arg(log())).toLongLong(); }
    static int triggerCount()
    {
        // Only triggers in the program's database whose definer is hcaudit@localhost are counted,
        // which is what the tests compare with three per table.
        return DM->scalar("select count(*) from information_schema.triggers where trigger_schema = ? "
                          "and definer = 'hcaudit@localhost'",
                          {Schema::databaseName()})
            .toInt();
    }
    // Opens a separate named connection to the test server. A failed open only warns, so the
    // caller's isOpen check is what fails the test. The caller must remove the connection by name
    // once every copy of the handle is out of scope.
    static QSqlDatabase account(const QString &name, const QString &user, const QString &password, bool ssl)
    {
        QSqlDatabase d = QSqlDatabase::addDatabase("QMYSQL", name);
        d.setHostName("127.0.0.1");
        d.setPort(TestEnv::port());
        d.setUserName(user);
        d.setPassword(password);
        if (ssl)
            d.setConnectOptions("SSL_CA=" + DM->service()->certPath());
        if (!d.open())
            qWarning() << d.lastError().text();
        return d;
    }
    // An operator with ordinary rights on the data and the log's reading role.
    static void makeOperatorAccount()
    {
        // The operator row and the account hco_9 share the number 9; entries made by hco_9 then
        // show this row's username as their op.
        DM->exec("insert into operator (id, username) values (9, '录入员')");
        DM->exec("create or replace user 'hco_9'@'%' identified by 'Pw-9x'");
        DM->exec("grant select, insert, update, delete on persondata41.* to 'hco_9'@'%'");
        DM->exec("grant hc_oplog to 'hco_9'@'%'");
        // With hc_oplog as the default role it is active as soon as hco_9 logs in, with no SET
        // ROLE.
        DM->exec("set default role hc_oplog for 'hco_9'@'%'");
    }

private slots:
    // Started once for the whole class; init resets the data before each test.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(TestEnv::start(), qPrintable(TestEnv::lastError()));
        // Its fixtures empty the log and shape the server: the administrator's connection.
        TestEnv::setAdminConnection(true);
    }
    void init()
    {
        QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError()));
        // The log outlives the database; record ids start again with it.
        DM->exec(QStringLiteral("delete from %1").arg(log()));
    }
    // Drops the account made by the operator row of noAccountChangesTheLog; "if exists" because
    // the other tests never create it.
    void cleanup() { DM->exec("drop user if exists 'hco_9'@'%'"); }
    void cleanupTestCase() { TestEnv::stop(); }

    void everyTableHasItsTriggers()
    {
        QCOMPARE(triggerCount(), 3 * int(Schema::tables().size()));
        // A start that finds them as they are leaves them.
        QString error;
        // The newest trigger creation time is taken before ensure runs, and the short wait lets a
        // re-created trigger show a later time than this one.
        const QDateTime before = DM->scalar("select max(created) from information_schema.triggers where trigger_schema = ?",
                                            {Schema::databaseName()})
                                     .toDateTime();
        QTest::qWait(20);
        // ensure runs on the administrator's connection, the same one the program uses at start.
        QVERIFY2(Schema::ensure(QSqlDatabase::database(DM->service()->adminConnectionName(), false), &error),
                 qPrintable(error));
        QCOMPARE(DM->scalar("select max(created) from information_schema.triggers where trigger_schema = ?",
                            {Schema::databaseName()})
                     .toDateTime(),
                 before);
    }

    void saveLogsTheChangedColumns()
    {
        const qint64 start = lastId();
        DM->exec("insert into baseinfo (BID, Name, Sex, Mobile, photo, sflz) values ('A01', '张三', '男', '139', 'abc', 0)");
        const int id = DM->scalar("select id from baseinfo where BID='A01'").toInt();
        QList<Entry> e = entries(start);
        QCOMPARE(e.size(), 1);
        QCOMPARE(e[0].kind, QString("insert"));
        QCOMPARE(e[0].table, QString("baseinfo"));
        QCOMPARE(e[0].rowId, qint64(id));
        // For a baseinfo row the person id in the entry is the row's own id.
        QCOMPARE(e[0].pid, id);
        QCOMPARE(e[0].bid, QString("A01"));
        QCOMPARE(e[0].name, QString("张三"));
        QCOMPARE(e[0].account, LocalDbService::localAccount());
        QCOMPARE(e[0].op, LocalDbService::localAccount());
        QCOMPARE(e[0].detail.value("Mobile").toString(), QString("139"));
        // The photo by its size, never its bytes; the derived key not at all.
        QCOMPARE(e[0].detail.value("photo").toObject().value("bytes").toInt(), 3);
        QVERIFY(!e[0].detail.contains("bid_active"));

        // Only what changed, old and new; a change of letter case counts.
        const qint64 inserted = lastId();
        // Mobile is set to the value it already has, so it stays out of the detail. The keys come
        // back in sorted order: Email, Name, photo.
        DM->exec("update baseinfo set Name='李四', Mobile='139', Email='A@x.cn', photo='abcde' where id=?", {id});
        // Only the letter case changes (A to a), and the second entry shows the server still
        // treats this as a change.
        DM->exec("update baseinfo set Email='a@x.cn' where id=?", {id});
        DM->exec("update baseinfo set Email='a@x.cn' where id=?", {id});  // nothing changes: no entry
        e = entries(inserted);
        QCOMPARE(e.size(), 2);
        QCOMPARE(e[0].kind, QString("update"));
        QCOMPARE(e[0].detail.keys(), QStringList({"Email", "Name", "photo"}));
        QCOMPARE(e[0].detail.value("Name").toArray(), QJsonArray({"张三", "李四"}));
        // A NULL old value appears as a JSON null, not as an empty string.
        QCOMPARE(e[0].detail.value("Email").toArray(), QJsonArray({QJsonValue(), "A@x.cn"}));
        QCOMPARE(e[0].detail.value("photo").toArray().at(1).toObject().value("bytes").toInt(), 5);
        QCOMPARE(e[0].name, QString("李四"));
        QCOMPARE(e[1].detail.value("Email").toArray(), QJsonArray({"A@x.cn", "a@x.cn"}));

        // A password hash never reaches the log.
        const qint64 before = lastId();
        DM->exec("update operator set userpass='$argon2id$secret' where username='管理员'");
        e = entries(before);
        QCOMPARE(e.size(), 1);
        // (Empty before: a password lives in the operator's account, not in the table.)
        QCOMPARE(e[0].detail.value("userpass").toArray(), QJsonArray({"", "***"}));
    }

    void deleteAndTransferNameThePerson()
    {
        DM->exec("insert into baseinfo (BID, Name, Department, sflz) values ('B07', '王五', '销售部', 0)");
        const int id = DM->scalar("select id from baseinfo where BID='B07'").toInt();
        DM->exec("insert into gongzi (BID, pid, Gz1) values ('B07', ?, 3200.50)", {id});
        // Taken after the salary row exists, so its insert is not among the three entries read
        // below.
        const qint64 start = lastId();
        // A transfer: the record's department and a row of the transfer history.
        DM->exec("update baseinfo set Department='技术部' where id=?", {id});
        DM->exec("insert into personchang (BID, pid, ChangDate, OldDeaPart, NewDeaPart) "
                 "values ('B07', ?, '2026-01-05', '销售部', '技术部')",
                 {id});
        DM->exec("delete from gongzi where pid=?", {id});
        const QList<Entry> e = entries(start);
        QCOMPARE(e.size(), 3);
        QCOMPARE(e[0].detail.value("Department").toArray(), QJsonArray({"销售部", "技术部"}));
        QCOMPARE(e[1].table, QString("personchang"));
        QCOMPARE(e[1].kind, QString("insert"));
        QCOMPARE(e[1].detail.value("NewDeaPart").toString(), QString("技术部"));
        QCOMPARE(e[2].kind, QString("delete"));
        QCOMPARE(e[2].table, QString("gongzi"));
        QCOMPARE(e[2].detail.value("Gz1").toDouble(), 3200.5);
        // Every entry, including the salary delete and the history insert, carries the person's
        // id, number and name from baseinfo.
        for (const Entry &x : e) {
            QCOMPARE(x.pid, id);
            QCOMPARE(x.bid, QString("B07"));
            QCOMPARE(x.name, QString("王五"));
        }
    }

    void exportAndImportRecorded()
    {
        const qint64 start = lastId();
        const QString path = m_dir.filePath("people.xlsx");
        // The detail keeps the captions, not the field names, and only the file name without its
        // folder.
        QList<ExportColumn> cols{{"BID", "编号", 80}, {"Name", "姓名", 80}};
        const QList<QStringList> rows{{"C01", "赵六"}, {"C02", "钱七"}};
        QString error;
        QVERIFY2(ExportService::writeRows(cols, rows.size(), [&](int r, int c) { return QVariant(rows[r][c]); }, path,
                                          &error),
                 qPrintable(error));
        QList<Entry> e = entries(start);
        QCOMPARE(e.size(), 1);
        QCOMPARE(e[0].kind, QString("export"));
        QCOMPARE(e[0].detail.value("rows").toInt(), 2);
        QCOMPARE(e[0].detail.value("columns").toArray(), QJsonArray({"编号", "姓名"}));
        QCOMPARE(e[0].detail.value("file").toString(), QString("people.xlsx"));

        // The same workbook imported on the screen: each record and the import itself.
        const qint64 before = lastId();
        Tfrmbase_in_excel dlg;
        // The import dialog takes the queued path instead of asking; its two buttons are then
        // clicked in turn.
        UiHooks::pathNext(path);
        dlg.findChild<QPushButton *>("BitBtn1")->click();
        dlg.findChild<QPushButton *>("Btnok")->click();
        QCOMPARE(DM->scalar("select count(*) from baseinfo").toInt(), 2);
        e = entries(before);
        QCOMPARE(e.size(), 3);
        QCOMPARE(e[0].kind, QString("insert"));
        QCOMPARE(e[0].name, QString("赵六"));
        QCOMPARE(e[0].bid, QString("C01"));
        QCOMPARE(e[0].detail, QJsonObject({{"bulk", 1}}));  // the values are in the record
        QCOMPARE(e[1].name, QString("钱七"));
        QCOMPARE(e[2].kind, QString("import"));
        QCOMPARE(e[2].detail.value("rows").toInt(), 2);
        // Later inserts of the session carry their values again.
        DM->exec("insert into address (Name) values ('之后')");
        // Reading after lastId() minus one returns just the newest entry, whose detail holds full
        // values again, so bulk mode ended with the import.
        QCOMPARE(entries(lastId() - 1).last().detail.value("Name").toString(), QString("之后"));
    }

    void screensReadTheLog()
    {
        DM->exec("insert into baseinfo (BID, Name, Mobile, sflz) values ('D01', '张三', '139', 0)");
        DM->exec("insert into baseinfo (BID, Name, sflz) values ('D02', '旁人', 0)");
        const int id = DM->scalar("select id from baseinfo where BID='D01'").toInt();
        DM->exec("update baseinfo set Name='李四', Mobile=null where id=?", {id});
        DM->exec("insert into gongzi (BID, pid, Gz1) values ('D01', ?, 100)", {id});
        // D02's rename gives the filtered search below exactly one matching row.
        DM->exec("update baseinfo set Name='旁人二' where BID='D02'");

        // Both behind the log's right.
        QCOMPARE(FindCommand("操作日志")->right, QString("oplog"));
        QCOMPARE(FindCommand("变更记录")->right, QString("oplog"));
        QCOMPARE(DM->scalar("select oplog from operator where username=?", {QString("管理员")}).toInt(), 1);

        // The record's history: that person only, newest first, in captions.
        TfrmOplog history(nullptr, id, "D01 李四");
        history.SearchBtnClick();
        GridModel *m = history.DBGridEh1->gridModel();
        QCOMPARE(m->rowCount(), 3);
        // Newest first, so the salary insert leads, shown by the table's caption rather than
        // gongzi.
        QCOMPARE(m->value(0, "tbl").toString(), QString("工资收入"));
        QCOMPARE(m->value(0, "kind").toString(), QString("新增"));
        QCOMPARE(m->value(1, "kind").toString(), QString("修改"));
        QCOMPARE(m->value(1, "detail").toString(), QString("姓名：张三 → 李四；手机号码：139 → （空）"));
        // The oldest row shows the name the person had then, not the current one.
        QCOMPARE(m->value(2, "pname").toString(), QString("张三"));
        // Setting HC_SHOTS saves a picture of the window into that folder.
        if (!qgetenv("HC_SHOTS").isEmpty()) {
            history.show();
            history.grab().save(QString::fromLocal8Bit(qgetenv("HC_SHOTS")) + "/biangeng.png");
        }

        // The whole log filtered by kind and person; exported, which is logged too.
        TfrmOplog log;
        // Of the two updates only D02's matches both the kind and the person text.
        log.KindBox->setCurrentIndex(log.KindBox->findData("update"));
        log.PersonEdt->setText("旁人");
        log.SearchBtnClick();
        m = log.DBGridEh1->gridModel();
        QCOMPARE(m->rowCount(), 1);
        QCOMPARE(m->value(0, "bid").toString(), QString("D02"));
        // A start date after the end date makes the search show only this message.
        log.FromDate->setDate(QDate::currentDate().addDays(1));
        log.SearchBtnClick();
        QCOMPARE(TestEnv::messages(), QStringList{"提示|起始日期不能晚于截止日期！"});

        // The kind filter stays on update, so the export below covers the two updates: rows is 2.
        log.FromDate->setDate(QDate::currentDate());
        log.PersonEdt->clear();
        log.SearchBtnClick();
        const qint64 before = lastId();
        const QString path = m_dir.filePath("oplog.xlsx");
        UiHooks::pathNext(path);
        log.ExportBtnClick();
        QVERIFY(QFile::exists(path));
        const QList<Entry> e = entries(before);
        QCOMPARE(e.size(), 1);
        QCOMPARE(e[0].kind, QString("export"));
        QCOMPARE(e[0].detail.value("rows").toInt(), 2);
    }

    void noAccountChangesTheLog_data()
    {
        QTest::addColumn<QString>("who");
        QTest::newRow("operator") << "operator";
        QTest::newRow("network account") << "dbremote";
    }
    void noAccountChangesTheLog()
    {
        QFETCH(QString, who);
        // Gives the update statements tried below a row to act on.
        DM->exec("insert into address (Name) values ('通讯录一')");
        const bool op = who == "operator";
        if (op)
            makeOperatorAccount();
        const qint64 rows = DM->scalar(QStringLiteral("select count(*) from %1").arg(log())).toLongLong();
        const QString conn = "audit_" + who;
        {
            // The network account connects over SSL with the configured database password; the
            // operator connects without SSL.
            QSqlDatabase d = op ? account(conn, "hco_9", "Pw-9x", false)
                                : account(conn, "dbremote", AppConfig::databasePassword(), true);
            QVERIFY(d.isOpen());
            QSqlQuery q(d);
            // Each of these statements must be refused for both accounts.
            for (const QString &sql : {QStringLiteral("update %1 set operator='x'"), QStringLiteral("delete from %1"),
                                       QStringLiteral("truncate table %1"), QStringLiteral("drop table %1"),
                                       QStringLiteral("insert into %1 (at, kind) values (now(), 'update')"),
                                       QStringLiteral("rename table %1 to persondata41.stolen")})
                QVERIFY2(!q.exec(sql.arg(log())), qPrintable(sql));
            QVERIFY(!q.exec("update persondata41_log.logsetting set retain_months=0"));
            QVERIFY(!q.exec("delete from persondata41_log.oplog"));
            // Nor by a trigger of its own, nor by a made-up entry of a change.
            QVERIFY(!q.exec("create trigger persondata41.t1 after insert on persondata41.address for each row "
                            "delete from persondata41_log.changelog"));
            // A change-type event cannot be written by hand through the event procedure.
            QVERIFY(!q.exec("call persondata41_log.hc_log_event('update', 0, '{}')"));
            // The operator reads the log with its role; the network account does not.
            QCOMPARE(q.exec(QStringLiteral("select count(*) from %1").arg(log())), op);
            // Both may record what the program knows, under their own name.
            QVERIFY2(q.exec("call persondata41_log.hc_log_login_failed('管理员')"), qPrintable(q.lastError().text()));
            if (op) {
                // A program event such as an export is accepted from the operator.
                QVERIFY2(q.exec("call persondata41_log.hc_log_event('export', 0, '{\"rows\": 3}')"),
                         qPrintable(q.lastError().text()));
                // An ordinary data change, which the trigger logs under this account.
                QVERIFY(q.exec("update persondata41.address set Name='通讯录二'"));
            }
        }
        // Safe only after the inner scope has destroyed the connection handle and query.
        QSqlDatabase::removeDatabase(conn);
        const QList<Entry> e = entries(0);
        // For the operator three new rows (failed login, export, update); for the network account
        // only the failed login.
        QCOMPARE(e.size(), int(rows) + (op ? 3 : 1));
        // Entries come oldest first, so the first new row sits at index rows.
        const Entry &failed = e[int(rows)];
        QCOMPARE(failed.kind, QString("login_failed"));
        QCOMPARE(failed.detail.value("username").toString(), QString("管理员"));
        QCOMPARE(failed.account, op ? QString("hco_9") : QString("dbremote"));
        // The operator's entry names the operator row tied to hco_9; the network account has no
        // such row and shows itself.
        QCOMPARE(failed.op, op ? QString("录入员") : QString("dbremote"));
        if (op) {
            QCOMPARE(e.last().kind, QString("update"));
            QCOMPARE(e.last().op, QString("录入员"));
        }
    }

    void purgeKeepsYoungerRows_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<QList<int>>("kept");  // ages in months of the rows left
        QTest::newRow("four years") << 48 << QList<int>{1, 30, 40};
        // A setting of 12 months is raised to 36: the 40-month row goes too, and only the rows
        // aged 1 and 30 remain.
        QTest::newRow("never under three years") << 12 << QList<int>{1, 30};
    }
    void purgeKeepsYoungerRows()
    {
        QFETCH(int, setting);
        QFETCH(QList<int>, kept);
        // Emptied again so the five rows below are the only ones the purge sees.
        DM->exec(QStringLiteral("delete from %1").arg(log()));
        for (int months : {1, 30, 40, 50, 100})
            DM->exec(QStringLiteral("insert into %1 (at, kind, detail) values (now(6) - interval ? month, 'login', ?)")
                         .arg(log()),
                     {months, QStringLiteral("{\"age\": %1}").arg(months)});
        DM->exec("update persondata41_log.logsetting set retain_months=?", {setting});
        QString error;
        const int purged = Audit::purge(DM->db(), &error);
        // With 48 months the rows aged 50 and 100 go, so purged is 2.
        QCOMPARE(purged, 5 - int(kept.size()));
        const QList<Entry> e = entries(0);
        QList<int> ages;
        for (const Entry &x : e)
            if (x.kind == "login")
                ages << x.detail.value("age").toInt();
        QCOMPARE(ages, kept);
        // The purge logs itself last, with the row count and the months actually used, the larger
        // of 36 and the setting.
        QCOMPARE(e.last().kind, QString("purge"));
        QCOMPARE(e.last().detail.value("rows").toInt(), purged);
        QCOMPARE(e.last().detail.value("months").toInt(), qMax(36, setting));
    }

    void restoreKeepsTriggersAndLog()
    {
        DM->exec("insert into baseinfo (BID, Name, sflz) values ('R01', '备份前', 0)");
        const QString file = m_dir.filePath("backup.sql");
        QString message;
        QVERIFY2(Backup::makeDump(file, 300, nullptr, &message), qPrintable(message));
        // Changed after the dump, so a successful restore must bring back the earlier name.
        DM->exec("update baseinfo set Name='备份后' where BID='R01'");
        const qint64 before = lastId();
        const RestoreDb::Outcome r = RestoreDb::run(file, 300, {}, {});
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(DM->scalar("select Name from baseinfo where BID='R01'").toString(), QString("备份前"));
        // The log stays where it was, with the restore in it; the restored tables log again.
        QCOMPARE(entries(before, "restore").size(), 1);
        // The update made before the restore is still the only update entry, and the restore
        // itself adds none.
        QCOMPARE(entries(0, "update").size(), 1);
        // The swapped-in tables carry the full set of triggers again.
        QCOMPARE(triggerCount(), 3 * int(Schema::tables().size()));
        const qint64 after = lastId();
        DM->exec("update baseinfo set Name='恢复后' where BID='R01'");
        // A change after the restore is logged, so the triggers are working, not merely present.
        QCOMPARE(entries(after).size(), 1);
    }

    void failedSwapKeepsTriggers()
    {
        // A staging database the rename fails on: a table already where the live one would go.
        const QString stage = Schema::stagingDatabase();
        // The staging database gets a copy of every table, plus the extra table below that blocks
        // the rename.
        DM->exec(QStringLiteral("create database `%1`").arg(stage));
        for (const QString &t : Schema::tables())
            DM->exec(QStringLiteral("create table `%1`.`%2` like persondata41.`%2`").arg(stage, t));
        DM->exec(QStringLiteral("create table `%1`.`hcold_ldht` (id int primary key)").arg(stage));
        // The procedure's error reaches the test as a DbError thrown by DM->exec.
        QVERIFY_THROWS_EXCEPTION(DbError, DM->exec("call persondata41.hc_swap_restore()"));
        // Removed so that later tests do not find a leftover staging database.
        DM->exec(QStringLiteral("drop database `%1`").arg(stage));
        QCOMPARE(triggerCount(), 3 * int(Schema::tables().size()));
        // The live operator table is still the one in use, with its single row.
        QCOMPARE(DM->scalar("select count(*) from operator").toInt(), 1);
        const qint64 after = lastId();
        DM->exec("insert into address (Name) values ('之后')");
        // Logging still works on the live tables after the failed swap.
        QCOMPARE(entries(after).size(), 1);
    }
};

QTEST_MAIN(TestAuditLog)
#include "tst_auditlog.moc"
