/*
 * Tests backup, restore, the backup offer at exit, data initialisation and the repair of the local
 * file by driving the real screens against the fixture's server. Answers and chosen paths are
 * queued in UiHooks before each click, and TestEnv::messages() returns every message box shown, as
 * "title|text". snapshot() turns every program table into strings, so a round trip can be compared
 * value by value, and fillPeople() seeds awkward rows plus one row in each table the
 * initialisation empties. QtTest runs the slots in the order they are declared, which is why
 * dumpWithServerStopped stops the server last and starts it again before cleanupTestCase.
 */
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "ground/paths.h"
#include "data/hcdata.h"
#include "data/schema.h"
#include "data/localservice.h"
#include "mainwindow/dispatch.h"
#include "mainwindow/mainwindow.h"
#include "maintenance/backup.h"
#include "maintenance/datainit.h"
#include "maintenance/dbtools.h"
#include "maintenance/restore.h"
#include "maintenance/restoredb.h"
#include "reference/settings.h"
#include "ground/appconfig.h"
#include "testenv.h"
#include <QDirIterator>
#include <QLineEdit>
#include <QProgressBar>
#include <QSqlError>
#include <QSqlRecord>
#include <QRegularExpression>
#include <QTimer>
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Backup, restore, the backup offer at exit, data initialisation and the
// repair of the local file, against the fixture's private server.
class TestBackup : public QObject {
    Q_OBJECT
    // The program's ends after a restore, counted.
    struct CountEnds : Tfrmrestore::Ending {
        int n = 0;
        // Counts the request instead of ending, so the test process outlives a successful restore
        // and can inspect the data afterwards.
        void endApplication() override { ++n; }
    } m_endings;
    // Reference into m_endings, so init() can reset the count and tests can read it without
    // reaching into the struct.
    int &m_ends = m_endings.n;

    using Snapshot = QMap<QString, QStringList>;

    // The backslash escapes the underscore, which LIKE would otherwise match as any single
    // character: a table "hcode" is kept while "hc_log" is left out. Sorting by name keeps
    // snapshots comparable.
    static QStringList tables()
    {
        // The program's data; the server's own tables (accounts' keys, the change log) are no backup's.
        QStringList out;
        QSqlQuery q = DM->run("select table_name from information_schema.tables where table_schema=database() "
                              "and table_name not like 'hc\\_%' order by table_name");
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // Every row of every table, every value written out (NULL, bytes in hex).
    static Snapshot snapshot()
    {
        Snapshot s;
        for (const QString &t : tables()) {
            // Sorting on the first column makes two snapshots of the same data come out in the
            // same row order whatever the physical order.
            QSqlQuery q = DM->run(QStringLiteral("select * from `%1` order by 1").arg(t));
            QStringList rows;
            while (q.next()) {
                QStringList vals;
                for (int i = 0; i < q.record().count(); ++i) {
                    const QVariant v = q.value(i);
                    // NULL gets its own marker so it never compares equal to an empty string.
                    if (v.isNull())
                        vals << QStringLiteral("<NULL>");
                    else if (v.typeId() == QMetaType::QByteArray)
                        vals << QString::fromLatin1(v.toByteArray().toHex());
                    else
                        vals << v.toString();
                }
                // One string per row, values joined by '|', so a whole table compares as a single
                // QStringList.
                rows << vals.join(QLatin1Char('|'));
            }
            s.insert(t, rows);
        }
        return s;
    }
    // 40 copies of all 256 byte values (10240 bytes), then quote, double quote, backslash, CR, LF,
    // semicolon and "--": 10248 bytes that a dump must escape correctly to survive.
    static QByteArray photo()
    {
        QByteArray b;
        for (int r = 0; r < 40; ++r)
            for (int i = 0; i < 256; ++i)
                b.append(char(i));
        b.append("'\"\\\r\n;--");
        return b;
    }
    // Records with Chinese text, a photograph, NULL dates and sub-records.
    static void fillPeople()
    {
        // Person 001 has a leap-day birth date (29 Feb 1980), a typed NULL JobDate, a résumé with
        // quotes, a backslash and a newline, the binary photo, and sflz 0.
        DM->exec("insert into baseinfo (BID,Name,Sex,BirthDate,JobDate,Department,grjl,photo,p_type,sflz) "
                 "values (?,?,?,?,?,?,?,?,?,?)",
                 {"001", QStringLiteral("张三"), QStringLiteral("男"), QDate(1980, 2, 29), QVariant(QMetaType(QMetaType::QDate)),
                  QStringLiteral("生产部/一车间"), QStringLiteral("简历：'引号'、\"双引号\"、反斜杠\\、换行\n第二行"), photo(),
                  "jpg", 0});
        // Person 002 has a NULL BirthDate and sflz 1, so two rows with different active flags
        // exist.
        DM->exec("insert into baseinfo (BID,Name,BirthDate,sflz) values (?,?,?,?)",
                 {"002", QStringLiteral("李四"), QVariant(QMetaType(QMetaType::QDate)), 1});
        // A sub-record of 001 with a NULL end date.
        DM->exec("insert into ldht (BID,StartDate,EndDate,Cizhi) values (?,?,?,?)",
                 {"001", QDate(2020, 1, 1), QVariant(QMetaType(QMetaType::QDate)), QStringLiteral("合同期满，不再续签")});
        // One row in each table emptied by the initialisation, its required columns filled.
        for (const DataInit::Step &s : DataInit::steps()) {
            // Finds the columns an insert must supply: NOT NULL, no default, neither
            // auto-increment nor generated. Each one gets "某某", so the row is accepted whatever
            // the table's layout.
            QSqlQuery c = DM->run("select column_name from information_schema.columns where table_schema=database() "
                                  "and table_name=? and is_nullable='NO' and column_default is null "
                                  "and extra not like '%auto_increment%' and extra not like '%GENERATED%'",
                                  {s.table});
            QStringList cols, marks;
            QVariantList vals;
            while (c.next()) {
                cols << c.value(0).toString();
                marks << "?";
                vals << QStringLiteral("某某");
            }
            // A table with no such columns gets "insert into t () values ()", which fills every
            // column from its defaults.
            DM->exec(QStringLiteral("insert into %1 (%2) values (%3)").arg(s.table, cols.join(','), marks.join(',')), vals);
        }
    }
    // Backups are named per day by Backup::fileName, so a second backup on the same day targets
    // the same file.
    static QString today() { return Backup::fileName(QDate::currentDate()); }
    static QStringList filesIn(const QString &dir)
    {
        // Hidden files are listed too, so a leftover dot-file left by a dump would still show up;
        // sorted by name for stable comparisons.
        return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    // The backup screen pointed at folder, run with Yes to its question.
    static void backupInto(const QString &folder, const QString &seconds = "6")
    {
        // The queued path must come before SelectPathBtnClick and the queued Yes before
        // SureBtnClick; each hook answers the next dialog shown.
        Tfrmbackup frm;
        UiHooks::pathNext(folder);
        frm.SelectPathBtnClick();
        frm.Edttime->setText(seconds);
        UiHooks::answerNext(QMessageBox::Yes);
        frm.SureBtnClick();
    }
    static void restoreFrom(const QString &file)
    {
        // Same order as backupInto: the file chooser's answer first, then the Yes to the restore
        // question.
        Tfrmrestore frm;
        UiHooks::pathNext(file);
        frm.SelectFileBtnClick();
        UiHooks::answerNext(QMessageBox::Yes);
        frm.SureBtnClick();
    }
    // The safety copy a restore question names.
    static QString namedSafetyCopy(const QString &question)
    {
        // The path follows the question's last newline. With no newline, lastIndexOf gives -1 and
        // the whole text is returned.
        return question.mid(question.lastIndexOf('\n') + 1);
    }
    static bool isSafetyName(const QString &path)
    {
        // Matches names such as DIzi20260101_080000_bak.bak and DIzi20260101_080000_bak_2.bak, and
        // they must lie in the program's backup folder.
        static const QRegularExpression re(QStringLiteral("^DIzi\\d{8}_\\d{6}_bak(_\\d+)?\\.bak$"));
        return path.startsWith(Backup::defaultFolder()) && re.match(QFileInfo(path).fileName()).hasMatch();
    }
    static QByteArray contents(const QString &file)
    {
        QFile f(file);
        // An unreadable or missing file reads as empty, so content checks fail rather than crash.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Answers the initialisation's question once it is shown: types text and
    // presses Enter. noDefault: 否 was the default and 是 disabled before typing.
    static void answerInitialisation(const QString &typed, bool *noDefault)
    {
        // A zero-time timer fires once an event loop runs, which is inside the confirmation
        // dialog's exec(), so the dialog is the active modal widget by then.
        QTimer::singleShot(0, [typed, noDefault] {
            auto *d = qobject_cast<TfrmDataInitConfirm *>(QApplication::activeModalWidget());
            QVERIFY(d);
            *noDefault = d->NoBtn->isDefault() && !d->YesBtn->isEnabled() && !d->YesBtn->isDefault();
            d->ConfirmEdt->setFocus();
            d->ConfirmEdt->insert(typed);
            // Enter confirms only when the typed text is accepted; otherwise the dialog stays
            // open.
            QTest::keyClick(d->ConfirmEdt, Qt::Key_Return);
            // Still visible means the text was refused (empty or a wrong name), so it is rejected
            // here to let RunDataInitialisation return.
            if (d->isVisible())
                d->reject();
        });
    }
    static void setLocal(bool isExit, const QString &backPath, int back1 = 6)
    {
        // Reads the stored settings first so the fields not set here keep their values.
        Settings::Local l = Settings::readLocal();
        l.IsExit = isExit;
        l.BackPath = backPath;
        l.back1 = back1;
        Settings::writeLocal(l);
    }

private slots:
    void initTestCase()
    {
        // Every slot needs the running server; its failure aborts the whole run.
        QVERIFY2(TestEnv::start(), qPrintable(TestEnv::lastError()));
        // Its fixtures shape the server (triggers, tables, operator rows): the administrator's connection.
        TestEnv::setAdminConnection(true);
        // For the whole run a successful restore calls the counter instead of ending the program.
        Tfrmrestore::setEnding(&m_endings);
        TestEnv::scriptLogin();
    }
    void init()
    {
        // Every test starts from the same fresh database, so no test depends on another's data.
        QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError()));
        m_ends = 0;
        // The default backup folder is emptied and made again, so tests can count the files in it
        // from zero.
        QDir(Backup::defaultFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(Backup::defaultFolder()));
        // Exit offer on, no folder stored: the state the exit and initialisation tests rely on.
        setLocal(true, Settings::notSet());
        // Clears a watcher a failed test may have left registered.
        DbTools::setWatcher(nullptr);
    }
    void cleanupTestCase() { TestEnv::stop(); }

    void commandsWired()
    {
        // The four main-menu entries must exist and each carry a run function.
        for (const char *id : {"数据备份", "数据恢复", "数据初始化", "临时文件修复"}) {
            const MainCommand *c = FindCommand(QString::fromUtf8(id));
            QVERIFY(c && c->run);
        }
        // Each command is tied to its right name; the spelling is checked exactly as the program
        // uses it.
        QCOMPARE(FindCommand("数据备份")->right, QStringLiteral("databuckup"));
        QCOMPARE(FindCommand("数据恢复")->right, QStringLiteral("datarestore"));
        QCOMPARE(FindCommand("数据初始化")->right, QStringLiteral("datastart"));
        QCOMPARE(FindCommand("临时文件修复")->right, QStringLiteral("datacomp"));
    }

    // Backup on the screen, then restore into a freshly created database:
    // every table equal row by row and value by value.
    void roundTrip()
    {
        // Seeds the awkward data first, then snapshots it as the reference for the round trip.
        fillPeople();
        const Snapshot before = snapshot();
        QTemporaryDir dir;
        const QString folder = dir.path() + "/";
        // "20" seconds, so the saved time can be checked below.
        backupInto(folder, "20");
        const QString file = folder + today();
        QCOMPARE(TestEnv::messages(),
                 QStringList({"提示|确实要开始备份数据吗？",
                              "提示|数据已在本地电脑中已成功备份为\n\n〖" + file + "〗文件！"}));
        QCOMPARE(filesIn(folder), QStringList{today()});
        const Settings::Local l = Settings::readLocal();
        // A successful backup stores both the chosen folder and the time in the local settings.
        QCOMPARE(l.BackPath, folder);
        QCOMPARE(l.back1, 20);

        // A fresh database, as in a new program folder.
        QVERIFY(TestEnv::freshDatabase());
        // The fresh database must differ, so equality after the restore can only come from the
        // restore itself.
        QVERIFY(snapshot() != before);
        restoreFrom(file);
        // The first message names the safety copy the restore wrote before loading.
        const QString safety = namedSafetyCopy(TestEnv::messages().value(0));
        QVERIFY2(isSafetyName(safety), qPrintable(safety));
        QCOMPARE(TestEnv::messages(),
                 QStringList({"提示|数据恢复会覆盖您当前的数据，数据恢复后请重新登陆软件！为\n"
                              "保证您的数据安全，软件在恢复前将备份了一次数据，备份文件\n存放在：\n\n" + safety,
                              "提示|数据恢复成功，请重新登陆软件！"}));
        // A successful restore asks exactly once to end the program.
        QCOMPARE(m_ends, 1);
        QVERIFY(QFile::exists(safety));
        const Snapshot after = snapshot();
        QCOMPARE(after.keys(), before.keys());
        for (const QString &t : before.keys())
            QCOMPARE(after.value(t), before.value(t));
        // Byte-for-byte check of the photo, beyond the hex comparison in the snapshot.
        QCOMPARE(DM->scalar("select photo from baseinfo where BID='001'").toByteArray(), photo());
        QCOMPARE(DM->scalar("select Name from baseinfo where BID='002'").toString(), QStringLiteral("李四"));
        QVERIFY(DM->scalar("select BirthDate from baseinfo where BID='002'").isNull());
        // The active-number rule still holds after the restore.
        QVERIFY_THROWS_EXCEPTION(DbError, DM->exec("insert into baseinfo (BID,sflz) values ('001',0)"));
    }

    void secondBackupReplacesTheDaysFile()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + "/" + today();
        // A stale file already under today's name, which the backup must replace.
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        backupInto(dir.path() + "/");
        // Still one file under the same name, now holding a real dump instead of "old".
        QCOMPARE(filesIn(dir.path()), QStringList{today()});
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("CREATE TABLE `baseinfo`"));
    }

    void backupScreenChecks_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<QString>("expected");
        // Only spaces count as no folder.
        QTest::newRow("no folder") << "  " << "6" << "提示|请选择数据备份路径！";
        // "TMP" becomes an existing temporary folder, so only the empty time is wrong.
        QTest::newRow("no time") << "TMP" << "" << "提示|请填写备份所需时间！";
        // A two-character path such as "/a" is refused as invalid.
        QTest::newRow("two characters") << "/a" << "6" << "提示|备份路径不合法，请重新选择！";
        QTest::newRow("missing folder") << "/no/such/folder/" << "6" << "请检查|存放备份文件的目标文件夹不存在，请重新选择！";
        // "QUOTE" and "BLANK" are replaced with real folders containing a quote or a space, so
        // only the character itself triggers the warning.
        QTest::newRow("quote") << "QUOTE" << "6" << "警告|所选的备份路径中存在引号，可能会无法备份，请另选备份路径！";
        QTest::newRow("blank") << "BLANK" << "6" << "警告|所选的备份路径中存在空格，可能会无法备份，请另选备份路径！";
    }
    void backupScreenChecks()
    {
        QFETCH(QString, folder);
        QFETCH(QString, seconds);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        if (folder == "TMP")
            folder = dir.path() + "/";
        if (folder == "QUOTE" || folder == "BLANK") {
            // Creates the folder, so the refusal cannot come from the folder being missing.
            folder = dir.path() + (folder == "QUOTE" ? "/it's/" : "/my backups/");
            QVERIFY(QDir().mkpath(folder));
        }
        Tfrmbackup frm;
        frm.BackPathEdt->setText(folder);
        frm.Edttime->setText(seconds);
        // No answer is queued: each check must refuse before the confirmation question, so the
        // refusal is the only message.
        frm.SureBtnClick();
        QCOMPARE(TestEnv::messages(), QStringList{expected});
        // Where the folder exists, the refusal must have left it empty.
        if (!folder.trimmed().isEmpty() && QDir(folder).exists())
            QVERIFY(filesIn(folder).isEmpty());
    }

    void backupScreenFields()
    {
        // A stored time of 0 is not shown; the screen falls back to 6.
        setLocal(true, Settings::notSet(), 0);
        {
            Tfrmbackup frm;
            QCOMPARE(frm.windowTitle(), QStringLiteral("数据备份"));
            QCOMPARE(frm.BackPathEdt->text(), Backup::defaultFolder());
            QCOMPARE(frm.Edttime->text(), QStringLiteral("6"));
            QVERIFY(frm.BackPathEdt->isReadOnly());
            QVERIFY(frm.ProgressBar1->isHidden());
            // Only digits are accepted and they are appended to "6": typing "x1-2" gives "612".
            QTest::keyClicks(frm.Edttime, "x1-2");
            QCOMPARE(frm.Edttime->text(), QStringLiteral("612"));
            frm.Edttime->clear();
            // Leaving the box empty puts back the default 6.
            frm.EdttimeExit();
            QCOMPARE(frm.Edttime->text(), QStringLiteral("6"));
            // Cancelling the folder dialog keeps the folder.
            frm.SelectPathBtnClick();
            QCOMPARE(frm.BackPathEdt->text(), Backup::defaultFolder());
        }
        // A stored folder and time appear as they were saved.
        setLocal(true, "/srv/data/", 15);
        Tfrmbackup frm;
        QCOMPARE(frm.BackPathEdt->text(), QStringLiteral("/srv/data/"));
        QCOMPARE(frm.Edttime->text(), QStringLiteral("15"));
        // folderText adds a trailing slash where one is missing: "/srv/x" becomes "/srv/x/", while
        // "/" stays "/".
        QCOMPARE(Tfrmbackup::folderText("/"), QStringLiteral("/"));
        QCOMPARE(Tfrmbackup::folderText("/srv/x"), QStringLiteral("/srv/x/"));
        // No to the question: nothing is written.
        frm.BackPathEdt->setText(Backup::defaultFolder());
        // No answer is queued, so the question is declined.
        frm.SureBtnClick();
        QVERIFY(filesIn(Backup::defaultFolder()).isEmpty());
    }

    // A folder that cannot be written (even for root): a failure, nothing stored.
    void backupIntoUnwritableFolder()
    {
        // /proc refuses new files even for root, which makes the failure certain on any test
        // machine.
        backupInto("/proc/");
        const QStringList m = TestEnv::messages();
        QCOMPARE(m.size(), 2);
        QVERIFY2(m[1].startsWith("错误|数据备份失败！\n\n无法在文件夹〖/proc〗中写入备份文件：没有写入权限"), qPrintable(m[1]));
        QVERIFY2(m[1].contains("\n\n详细信息："), qPrintable(m[1]));
        // A failed backup does not store the folder in the settings.
        QVERIFY(Settings::readLocal().BackPath == Settings::notSet());
    }

    // A dump held up beyond its time is stopped; no file is left behind and
    // the day's earlier backup stays.
    // The time box only warns: the clerk waits longer (asked again each time)
    // or stops; stopping leaves the earlier file of the day as it was.
    void dumpTakingTooLong_data()
    {
        QTest::addColumn<bool>("wait");
        QTest::newRow("stop") << false;
        QTest::newRow("wait longer") << true;
    }
    void dumpTakingTooLong()
    {
        QFETCH(bool, wait);
        QTemporaryDir dir;
        // An earlier file of the day that a stopped dump must leave untouched.
        const QString file = dir.path() + "/" + today();
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier backup");
        old.close();
        {
            // A second connection of its own; its table lock blocks the dump reading baseinfo
            // until it is released.
            QSqlDatabase other = QSqlDatabase::cloneDatabase(DM->db(), "locker");
            QVERIFY(other.open());
            QSqlQuery lock(other);
            QVERIFY2(lock.exec("lock tables baseinfo write"), qPrintable(lock.lastError().text()));
            // The tables are freed while the second question is open.
            int asked = 0;
            // Counts the wait questions. Only the second one releases the lock, so in the "wait
            // longer" row the dump can finish after the second Yes.
            UiHooks::onMessage([&](const UiHooks::Shown &m) {
                if (m.text.contains("是否继续等待") && ++asked == 2)
                    lock.exec("unlock tables");
            });
            // Three answers in order: the start question, then the first and second wait
            // questions. In the stop row the first No ends it, and the third answer is never used.
            UiHooks::answerNext(QMessageBox::Yes);  // 确实要开始备份数据吗？
            UiHooks::answerNext(wait ? QMessageBox::Yes : QMessageBox::No);
            UiHooks::answerNext(wait ? QMessageBox::Yes : QMessageBox::No);
            Tfrmbackup frm;
            UiHooks::pathNext(dir.path() + "/");
            frm.SelectPathBtnClick();
            // A one-second time box, so the first wait question comes after 1 second.
            frm.Edttime->setText("1");
            frm.SureBtnClick();
            // The handler is cleared before leaving, since it captures the local lock query by
            // reference.
            UiHooks::onMessage(nullptr);
            // In the stop row the handler never unlocked, so the lock is released here.
            lock.exec("unlock tables");
            other.close();
        }
        // Removed only after the block, once no QSqlDatabase copy of "locker" is alive.
        QSqlDatabase::removeDatabase("locker");
        const QStringList m = TestEnv::messages();
        const QString question = QStringLiteral("提示|数据备份已进行了%1秒，还没有完成。是否继续等待？\n"
                                                "（选择“否”将停止备份，不会留下不完整的备份文件。）");
        QCOMPARE(m.value(1), question.arg(1));
        // Either way there is exactly one file: the finished dump or the untouched earlier one.
        QCOMPARE(filesIn(dir.path()), QStringList{today()});
        if (wait) {
            QCOMPARE(m.size(), 4);
            // Asked again with the elapsed time grown to 2 seconds.
            QCOMPARE(m[2], question.arg(2));
            QCOMPARE(m[3], "提示|数据已在本地电脑中已成功备份为\n\n〖" + file + "〗文件！");
            // The completed dump replaced the earlier file.
            QVERIFY(contents(file).contains("INSERT INTO `operator`"));
        } else {
            QCOMPARE(m.size(), 3);
            QCOMPARE(m[2], QStringLiteral("错误|数据备份没有在规定时间内完成，已停止备份，没有写入备份文件！\n"
                                          "请适当延长备份所需时间后再试。"));
            QCOMPARE(contents(file), QByteArray("earlier backup"));
        }
    }

    // Network mode: the password is on no process's command line; the tool
    // reads it from an owner-only file that is gone afterwards.
    void passwordNeverOnACommandLine()
    {
        QString error;
        // A workstation logged in as the super user: its account's key is the secret here.
        const ConnParams p = TestEnv::asSuperUser(ConnParams::make(false, "127.0.0.1", QString::number(TestEnv::port())));
        QVERIFY2(DM->connectTo(p, &error), qPrintable(error));
        // The secret that must appear in no process's command line.
        const QByteArray password = p.userPassword.toUtf8();
        QVERIFY(!password.isEmpty());
        int looks = 0;
        QString option;
        QStringList leaks;
        // Called with the tool's process id and its option file, while that file is expected to
        // exist.
        DbTools::setWatcher([&](qint64 pid, const QString &optionFile) {
            ++looks;
            option = optionFile;
            // An empty command line: the tool has just ended (nothing left to look at).
            QFile own(QStringLiteral("/proc/%1/cmdline").arg(pid));
            const QByteArray cmd = own.open(QIODevice::ReadOnly) ? own.readAll() : QByteArray();
            // A running tool must name its option file on the command line; an empty command line
            // means it has already ended.
            if (!cmd.isEmpty() && !cmd.contains("--defaults-file=" + optionFile.toUtf8()))
                leaks << "tool without its option file";
            // Scans every process's command line, not only the tool's, for the password.
            QDirIterator it("/proc", {"[0-9]*"}, QDir::Dirs);
            while (it.hasNext()) {
                QFile c(it.next() + "/cmdline");
                if (c.open(QIODevice::ReadOnly) && c.readAll().contains(password))
                    leaks << c.fileName();
            }
            const QFileInfo fi(optionFile);
            // The option file may be neither read nor written by group or others.
            if (fi.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther))
                leaks << "option file readable by others";
            // Nor may its folder be listed or entered by others.
            if (QFileInfo(fi.absolutePath()).permissions() & (QFile::ReadOther | QFile::ExeOther))
                leaks << "option folder open to others";
            QFile o(optionFile);
            // The password must actually be in the option file, so the scans above are checking
            // the right secret.
            if (!o.open(QIODevice::ReadOnly) || !o.readAll().contains(password))
                leaks << "password not in the option file";
        });
        QTemporaryDir dir;
        backupInto(dir.path() + "/");
        DbTools::setWatcher(nullptr);
        QVERIFY(looks > 0);
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join("\n")));
        // Both the option file and its folder are gone once the dump has ended.
        QVERIFY(!QFile::exists(option));
        QVERIFY(!QFileInfo::exists(QFileInfo(option).absolutePath()));
        QCOMPARE(TestEnv::messages().size(), 2);
        QVERIFY(TestEnv::messages()[1].startsWith("提示|数据已在本地电脑中已成功备份为"));

        // The restore in network mode reads the same way, as the loader
        // account with its password of this restore.
        QByteArray loaderPassword;
        DbTools::setWatcher([&](qint64, const QString &optionFile) {
            option = optionFile;
            QFile o(optionFile);
            if (!o.open(QIODevice::ReadOnly))
                return;
            const QByteArray text = o.readAll();
            // Takes the value between password=" and the next quote; 10 is the length of
            // `password="`. For `password="abc"` at 0 the value is mid(10, 13 - 10), which is
            // "abc".
            const qsizetype at = text.indexOf("password=\"");
            if (at < 0)
                return;
            loaderPassword = text.mid(at + 10, text.indexOf('"', at + 10) - at - 10);
            QDirIterator it("/proc", {"[0-9]*"}, QDir::Dirs);
            while (it.hasNext()) {
                QFile c(it.next() + "/cmdline");
                // The loader's password must appear in no command line either.
                if (c.open(QIODevice::ReadOnly) && c.readAll().contains(loaderPassword))
                    leaks << c.fileName();
            }
        });
        const RestoreDb::Outcome r = RestoreDb::run(dir.path() + "/" + today(), 60);
        DbTools::setWatcher(nullptr);
        QVERIFY2(r.ok, qPrintable(r.error));
        // The loader's password is at least 32 bytes long.
        QVERIFY(loaderPassword.size() >= 32);
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join("\n")));
        // After the restore the loader's password of that restore opens nothing.
        {
            // A clone of the current connection with the loader account and no database: it must
            // be refused, so that password opened nothing once the restore was done.
            QSqlDatabase loader = QSqlDatabase::cloneDatabase(DM->db(), "loader");
            loader.setUserName("hcload");
            loader.setPassword(QString::fromUtf8(loaderPassword));
            loader.setDatabaseName(QString());
            QVERIFY(!loader.open());
        }
        QSqlDatabase::removeDatabase("loader");
        // The restore's option file is gone too.
        QVERIFY(!QFile::exists(option));
    }

    void restoreRefusals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // A blank path counts as no file chosen.
        QTest::newRow("none") << " " << "提示|选择要恢复的备份数据文件！";
        // A name without "DIzi" is refused before the question.
        QTest::newRow("no DIzi") << "/tmp/backup20240101.bak" << "提示|准备恢复的备份数据文件可能不合法，为了数据安全不能恢复！";
    }
    void restoreRefusals()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        Tfrmrestore frm;
        frm.RestorePathEdt->setText(path);
        UiHooks::answerNext(QMessageBox::Yes);
        frm.SureBtnClick();
        QCOMPARE(TestEnv::messages(), QStringList{expected});
        // A refusal writes no safety copy and does not end the program.
        QVERIFY(filesIn(Backup::defaultFolder()).isEmpty());
        QCOMPARE(m_ends, 0);
    }

    void restoreQuestionDeclined()
    {
        setLocal(true, Settings::notSet(), 6);
        Tfrmrestore frm;
        // The restore screen proposes 30 seconds, whatever time the backup settings hold (6 here).
        QCOMPARE(frm.Edttime->text(), QStringLiteral("30"));
        // Only digits are kept and appended: "a5" gives "305".
        QTest::keyClicks(frm.Edttime, "a5");
        QCOMPARE(frm.Edttime->text(), QStringLiteral("305"));
        frm.Edttime->clear();
        frm.EdttimeExit();
        QCOMPARE(frm.Edttime->text(), QStringLiteral("30"));
        // Letter case does not matter; No writes nothing, not even the safety copy.
        QTemporaryDir dir;
        // A lowercase "dizi" passes the name check, so the question is reached.
        QFile lower(dir.path() + "/dizi20240101.bak");
        QVERIFY(lower.open(QIODevice::WriteOnly));
        // The last line of a finished dump, so the file is not refused as incomplete.
        lower.write("-- Dump completed on 2024-01-01 10:00:00\n");
        lower.close();
        frm.RestorePathEdt->setText(lower.fileName());
        // No answer queued: the question is declined and nothing follows it.
        frm.SureBtnClick();
        QCOMPARE(TestEnv::messages().size(), 1);
        QVERIFY(TestEnv::messages()[0].startsWith("提示|数据恢复会覆盖您当前的数据"));
        QVERIFY(filesIn(Backup::defaultFolder()).isEmpty());
        QCOMPARE(m_ends, 0);
    }

    // A restore that fails half-way: the tool's error and the safety copy are
    // named, the program goes on, and the safety copy brings the data back.
    void failingRestoreNamesTheSafetyCopy()
    {
        fillPeople();
        const Snapshot before = snapshot();
        QTemporaryDir dir;
        const QString bad = dir.path() + "/DIzi_broken.bak";
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A real DROP followed by invalid SQL, ending with the finished-dump line; the load must
        // fail part-way.
        f.write("DROP TABLE IF EXISTS ldht;\nTHIS IS NOT SQL;\n-- Dump completed on 2026-01-01  8:00:00\n");
        f.close();
        restoreFrom(bad);
        const QStringList m = TestEnv::messages();
        const QString safety = namedSafetyCopy(m.value(0));
        QVERIFY2(isSafetyName(safety), qPrintable(safety));
        const QByteArray first = contents(safety);
        QVERIFY(first.contains("INSERT INTO `baseinfo`"));
        QCOMPARE(m.size(), 2);
        // The tool's own error follows the failure text.
        QVERIFY2(m[1].startsWith("错误|数据恢复失败，当前数据没有任何改变！\n\nERROR 1064"), qPrintable(m[1]));
        QVERIFY(m[1].endsWith("\n\n恢复前的数据已备份在：\n" + safety));
        // A failed restore does not end the program.
        QCOMPARE(m_ends, 0);
        // The failed load changed nothing.
        QCOMPARE(snapshot(), before);

        // Restoring the safety copy itself: the new safety copy must not overwrite it.
        UiHooks::reset();
        // Restoring the safety copy itself brings the data back.
        restoreFrom(safety);
        const QStringList again = TestEnv::messages();
        QCOMPARE(again.value(1), QStringLiteral("提示|数据恢复成功，请重新登陆软件！"));
        const QString second = namedSafetyCopy(again.value(0));
        QVERIFY2(isSafetyName(second) && second != safety, qPrintable(second));
        // Two copies now: the first one and the one made before this restore.
        QCOMPARE(filesIn(Backup::defaultFolder()).size(), 2);
        // The first copy kept as it was.
        QCOMPARE(contents(safety), first);
        // A name taken in the same second is never reused.
        const QDateTime at(QDate(2026, 1, 1), QTime(8, 0, 0));
        // The first free name for 8:00:00 on 1 Jan 2026 has no suffix; once that file exists, the
        // same second gives "_2".
        const QString taken = Backup::safetyPath(at);
        QCOMPARE(taken, Backup::defaultFolder() + "DIzi20260101_080000_bak.bak");
        QVERIFY(QFile::copy(safety, taken));
        QCOMPARE(Backup::safetyPath(at), Backup::defaultFolder() + "DIzi20260101_080000_bak_2.bak");
        // One ending: only the successful second restore counted.
        QCOMPARE(m_ends, 1);
        const Snapshot after = snapshot();
        QCOMPARE(after.keys(), before.keys());
        for (const QString &t : before.keys())
            QCOMPARE(after.value(t), before.value(t));
    }

    void exitOffer()
    {
        // IsExit clear: no question, no file.
        setLocal(false, Settings::notSet());
        // IsExit clear: the offer returns without asking anything.
        OfferBackupAtExit(nullptr);
        QVERIFY(TestEnv::messages().isEmpty());
        QVERIFY(filesIn(Backup::defaultFolder()).isEmpty());

        // IsExit set, no folder stored: the program's backup folder, made when missing.
        QDir(Backup::defaultFolder()).removeRecursively();
        setLocal(true, Settings::notSet());
        // A host whose exit hook runs the offer, so closing the main window goes the same way as
        // the real program.
        struct : ScriptedLogin {
            void beforeExit(QWidget *p) override { OfferBackupAtExit(p); }
        } host;
        // setHost returns the previous host, which is put back after the window is gone.
        MainWindowHost *before = TfrmMain::setHost(&host);
        {
            TfrmMain w;
            w.show();
            QVERIFY(w.FormShow());
            UiHooks::reset();
            // First Yes to the exit question, second to the backup question.
            UiHooks::answerNext(QMessageBox::Yes);
            UiHooks::answerNext(QMessageBox::Yes);
            QVERIFY(w.close());
        }
        TfrmMain::setHost(before);
        QCOMPARE(TestEnv::messages(),
                 QStringList({"提示|确定要退出 衡川人事档案管理系统 网络版 吗？",
                              "提示|您确实要备份数据吗？备份数据将存放\n\n在〖" + Backup::defaultFolder() + "〗中！"}));
        // The missing default folder was made and holds today's backup.
        QCOMPARE(filesIn(Backup::defaultFolder()), QStringList{today()});

        // A stored folder is used as it is; No writes nothing.
        QTemporaryDir dir;
        setLocal(true, dir.path() + "/");
        UiHooks::reset();
        // No answer queued: the offer is declined and nothing is written.
        OfferBackupAtExit(nullptr);
        QCOMPARE(TestEnv::messages(),
                 QStringList{"提示|您确实要备份数据吗？备份数据将存放\n\n在〖" + dir.path() + "/〗中！"});
        QVERIFY(filesIn(dir.path()).isEmpty());
        UiHooks::reset();
        UiHooks::answerNext(QMessageBox::Yes);
        OfferBackupAtExit(nullptr);
        QCOMPARE(filesIn(dir.path()), QStringList{today()});

        // A failing automatic backup is shown; the program still ends.
        setLocal(true, "/proc/");
        UiHooks::reset();
        UiHooks::answerNext(QMessageBox::Yes);
        OfferBackupAtExit(nullptr);
        QCOMPARE(TestEnv::messages().size(), 2);
        QVERIFY(TestEnv::messages()[1].startsWith("错误|数据备份失败！"));
    }

    // 数据初始化 goes on only when the clerk types the company's name or
    // "确认删除" (否 is the default), and only after a backup of the data,
    // named in the message, was written.
    void initialisation_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("backupFails");
        // An empty expected text means no message at all and no change.
        QTest::addColumn<QString>("says");  // empty: nothing happens
        const QString done = QStringLiteral("提示|数据初始化成功！\n\n初始化前的数据已备份在：\n");
        QTest::newRow("Enter alone") << "" << false << "";
        QTest::newRow("another name") << QStringLiteral("别的公司") << false << "";
        QTest::newRow("company name") << "@company@" << false << done;
        QTest::newRow("确认删除") << QStringLiteral("确认删除") << false << done;
        QTest::newRow("backup fails") << QStringLiteral("确认删除") << true
                                     << QStringLiteral("错误|初始化前备份当前数据失败，没有删除任何数据！\n\n数据备份失败！");
    }
    void initialisation()
    {
        QFETCH(QString, typed);
        QFETCH(bool, backupFails);
        QFETCH(QString, says);
        // The company's name is read at run time and put in place of "@company@".
        const QString company = Settings::companyName();
        QVERIFY(!company.isEmpty());
        typed.replace("@company@", company);
        fillPeople();
        const QStringList all = tables();
        QStringList personal;
        for (const DataInit::Step &s : DataInit::steps())
            personal << s.table;
        // The initialisation empties 14 tables.
        QCOMPARE(personal.size(), 14);
        const Snapshot before = snapshot();
        if (backupFails) {
            QDir(Backup::defaultFolder()).removeRecursively();
            // A plain file takes the backup folder's path (cleanPath drops the trailing slash), so
            // the folder cannot be used and the backup before deleting fails.
            QFile blocker(QDir::cleanPath(Backup::defaultFolder()));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }

        TfrmMain w;
        w.show();
        QVERIFY(w.FormShow());
        QVERIFY(w.grid()->gridModel()->rowCount() > 0);
        UiHooks::reset();
        bool noDefault = false;
        answerInitialisation(typed, &noDefault);
        // The refresh callback reloads the main list, which is checked empty below.
        RunDataInitialisation(&w, [&w] { w.RefreshList(); });
        // Checked on every row: 否 is the default and 是 disabled before typing.
        QVERIFY(noDefault);
        const QStringList m = TestEnv::messages();
        if (backupFails)
            QFile::remove(QDir::cleanPath(Backup::defaultFolder()));
        if (says.isEmpty() || backupFails) {
            // Either no message or the single failure message; the data and the list stay as they
            // were.
            QCOMPARE(m.size(), int(!says.isEmpty()));
            if (!says.isEmpty())
                QVERIFY2(m[0].startsWith(says), qPrintable(m[0]));
            QCOMPARE(snapshot(), before);
            QVERIFY(w.grid()->gridModel()->rowCount() > 0);
            return;
        }
        QCOMPARE(m.size(), 1);
        QVERIFY2(m[0].startsWith(says), qPrintable(m[0]));
        // The backup named holds the data as they were.
        const QString kept = m[0].mid(says.size());
        QVERIFY2(kept.startsWith(Backup::defaultFolder() + "DIzi") && kept.endsWith("_init.bak"), qPrintable(kept));
        // The backup holds the deleted people, 张三 in UTF-8 among them.
        QVERIFY(contents(kept).contains(QStringLiteral("张三").toUtf8()));
        QCOMPARE(w.grid()->gridModel()->rowCount(), 0);
        const Snapshot after = snapshot();
        // Each of the initialisation's tables is emptied (and was not empty before); every other
        // table is unchanged.
        for (const QString &t : all) {
            if (personal.contains(t))
                QVERIFY2(after.value(t).isEmpty() && !before.value(t).isEmpty(), qPrintable(t));
            else
                QVERIFY2(after.value(t) == before.value(t), qPrintable(t));
        }
        // Operators and reference tables keep their rows.
        for (const char *kept : {"operator", "nation_set", "zdsz", "fieldshow", "baseset"})
            QVERIFY2(!after.value(kept).isEmpty(), kept);
    }

    // A failing fifth statement: the first four tables empty, the rest untouched.
    void initialisationStopsAtFirstFailure()
    {
        fillPeople();
        // Dropping fzda makes its statement fail; the loop below expects it at index 4.
        DM->exec("drop table fzda");
        const Snapshot before = snapshot();
        bool noDefault = false;
        answerInitialisation(QStringLiteral("确认删除"), &noDefault);
        int refreshed = 0;
        RunDataInitialisation(nullptr, [&] { ++refreshed; });
        QVERIFY2(TestEnv::messages().value(0).startsWith(QStringLiteral("提示|人员复职档案数据初始化失败！\n\n初始化前的数据已备份在：\n")),
                 qPrintable(TestEnv::messages().value(0)));
        // Shown with the error icon although its title is 提示.
        QCOMPARE(UiHooks::shown().value(0).icon, Msg::Icon::Error);
        // A failed initialisation does not refresh the list.
        QCOMPARE(refreshed, 0);
        const Snapshot after = snapshot();
        const QList<DataInit::Step> &steps = DataInit::steps();
        for (int i = 0; i < steps.size(); ++i) {
            const QString t = steps[i].table;
            // Index 4 itself is not checked: its table no longer exists.
            if (i < 4)
                QVERIFY2(after.value(t).isEmpty() && !before.value(t).isEmpty(), qPrintable(t));
            else if (i > 4)
                QVERIFY2(after.value(t) == before.value(t) && !after.value(t).isEmpty(), qPrintable(t));
        }
    }

    void repair()
    {
        const QString path = TDM::localFilePath();
        {
            // 500 blobs of 4000 bytes (about 2 MB) written in one transaction and then dropped, so
            // the local file grows and keeps the freed space.
            TempDb t;
            QSqlQuery q(t.db());
            QVERIFY(q.exec("create table if not exists padding (x blob)"));
            t.db().transaction();
            q.prepare("insert into padding values (?)");
            for (int i = 0; i < 500; ++i) {
                q.addBindValue(QByteArray(4000, 'x'));
                QVERIFY(q.exec());
            }
            t.db().commit();
            QVERIFY(q.exec("drop table padding"));
        }
        const qint64 grown = QFileInfo(path).size();
        // No: nothing happens.
        QVERIFY(!RepairTempFile(nullptr));
        QCOMPARE(QFileInfo(path).size(), grown);
        UiHooks::reset();
        UiHooks::answerNext(QMessageBox::Yes);
        QVERIFY(RepairTempFile(nullptr));
        QCOMPARE(TestEnv::messages(), QStringList({"提示|确实要修复软件的临时文件吗？", "提示|临时文件修复成功！"}));
        // The repair gives the freed space back: the file ends below a tenth of its grown size.
        QVERIFY2(QFileInfo(path).size() < grown / 10, qPrintable(QString::number(QFileInfo(path).size())));
        // Settings held in the local file survive the repair.
        QCOMPARE(Settings::readLocal().Title, QStringLiteral("衡川科技有限公司"));

        // A damaged or missing file: its failure is shown.
        const QString saved = path + ".saved";
        // Moved aside so the repair finds no file; it is put back at the end.
        QVERIFY(QFile::rename(path, saved));
        UiHooks::reset();
        UiHooks::answerNext(QMessageBox::Yes);
        QVERIFY(!RepairTempFile(nullptr));
        QCOMPARE(TestEnv::messages().value(1), QStringLiteral("错误|没有找到临时数据库文件，请重新安装软件解决！"));
        // A failed repair does not create the missing file.
        QVERIFY(!QFile::exists(path));
        QFile junk(path);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // 8192 bytes of 'j' as a damaged file.
        junk.write(QByteArray(8192, 'j'));
        junk.close();
        UiHooks::reset();
        UiHooks::answerNext(QMessageBox::Yes);
        QVERIFY(!RepairTempFile(nullptr));
        QCOMPARE(TestEnv::messages().size(), 2);
        QVERIFY(TestEnv::messages()[1].startsWith("错误|"));
        // The junk file is removed and the original moved back for later tests.
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(saved, path));
    }

    // Last: stops the server. A dump against a stopped server is a failure
    // with the tool's own message and leaves no file.
    void dumpWithServerStopped()
    {
        LocalDbService *service = DM->service();
        QVERIFY(service);
        // Disconnected before stopping, so no open connection outlives the server.
        DM->disconnect();
        QVERIFY(service->stop());
        // Removed, so the check below shows the failed restore did not create the folder either.
        QDir(Backup::defaultFolder()).removeRecursively();
        QTemporaryDir dir;
        backupInto(dir.path() + "/");
        QStringList m = TestEnv::messages();
        QCOMPARE(m.size(), 2);
        // The tool's own message is passed on, here its "Can't connect".
        QVERIFY2(m[1].startsWith("错误|数据备份失败！\n\n") && m[1].contains("Can't connect"), qPrintable(m[1]));
        QVERIFY(filesIn(dir.path()).isEmpty());

        // The restore makes no safety copy and so restores nothing.
        UiHooks::reset();
        QFile complete(dir.path() + "/DIzi20240101.bak");
        QVERIFY(complete.open(QIODevice::WriteOnly));
        // The finished-dump line lets the file pass the restore's checks, so the failure comes
        // from the safety copy.
        complete.write("-- Dump completed on 2024-01-01 10:00:00\n");
        complete.close();
        restoreFrom(dir.path() + "/DIzi20240101.bak");
        m = TestEnv::messages();
        QCOMPARE(m.size(), 2);
        QVERIFY2(m[1].startsWith("错误|恢复前备份当前数据失败，没有恢复任何数据！\n\n数据备份失败！"), qPrintable(m[1]));
        // Nothing was restored, so the program is not ended.
        QCOMPARE(m_ends, 0);
        QVERIFY(filesIn(Backup::defaultFolder()).isEmpty());

        QString error;
        // The server is started again and waited on for up to 120000 ms, so cleanupTestCase stops
        // a running server.
        QVERIFY2(service->start(&error) && service->waitReady(120000, &error), qPrintable(error));
    }
};

QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
