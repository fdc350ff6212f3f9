/*
 * Qt Test cases for operator access, run against a database server started by TestEnv. init gives
 * each case a fresh database. A 10 ms timer, started once in initTestCase, watches for the
 * password change screen and answers it from m_change, which init resets. Login, re-login and the
 * leave lock block on modal screens, so a handler is queued with TestEnv::whenModal before the
 * blocking call. Shown messages are compared as "title|text" strings from TestEnv::messages;
 * UiHooks::reset clears them between steps and UiHooks::answerNext queues the reply to the next
 * question.
 */
#include "access/likai.h"
#include "access/login.h"
#include "access/operlist.h"
#include "access/operators.h"
#include "access/password.h"
#include "access/passwordmodify.h"
#include "access/quanxian.h"
#include "data/rights.h"
#include "access/rightslist.h"
#include "ground/appconfig.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "data/operatoraccounts.h"
#include "testenv.h"
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QProcess>
#include <QPointer>
#include <QPushButton>
#include <QSqlError>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

// Operators: login and re-login with the password check, rights, operator
// and rights management, password change and the leave lock.
class TestAccess : public QObject {
    Q_OBJECT

    const QString admin = QStringLiteral("管理员");

    // An operator row as an older program wrote it; the start gives it its account.
    static void insertOperator(const QString &name, const QString &pass, const QStringList &rights = {})
    {
        // The password goes in as a hash in userpass. Each right is a column set to 1, so rights
        // must be operator column names. TestEnv::enrol then makes the row's server account. A
        // failing QVERIFY2 here leaves only this helper, not the calling test.
        DM->exec("insert into operator (username, userpass) values (?, ?)", {name, hashPassword(pass)});
        for (const QString &r : rights)
            DM->exec(QStringLiteral("update operator set `%1`=1 where username=?").arg(r), {name});
        QVERIFY2(TestEnv::enrol(), qPrintable(TestEnv::lastError()));
    }
    // Whether the server lets the operator's account in with pass.
    static bool passwordIs(const QString &name, const QString &pass)
    {
        // Derives the operator's account name and key over the admin connection, then asks the
        // server whether that pair can log in; a failed derivation gives false without a probe.
        QString account, key;
        return TestEnv::operatorKey(TestEnv::admin(), name, pass, &account, &key) &&
               DM->probeAccount(account, key, nullptr, nullptr);
    }
    static QString adminScalar(const QString &sql, const QString &bind = {})
    {
        // Uses the admin connection; the default null bind adds no bind value. A failure yields a
        // "<failed: ...>" text, so a comparison with an empty string cannot pass on a failed
        // query.
        QSqlQuery q(TestEnv::admin());
        q.prepare(sql);
        if (!bind.isNull())
            q.addBindValue(bind);
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<failed: %1>").arg(q.lastError().text());
    }
    template <class T> static T *child(QWidget *w, const char *name)
    {
        // Returns null, with a warning naming the control, when no child of that type and object
        // name exists.
        T *c = w->findChild<T *>(QLatin1String(name));
        if (!c)
            qWarning("missing control %s", name);
        return c;
    }
    static void click(QWidget *w, const char *name) { QTest::mouseClick(child<QPushButton>(w, name), Qt::LeftButton); }

    // Runs the login (or re-login) screen: picks user, types pass, confirms;
    // when the screen is still open afterwards it is cancelled.
    struct LoginRun {
        bool result = false;
        bool stayedOpen = false;
        QString passAfter;
        QStringList users;
        QString title, group;
    };
    // The handler is queued before RunLogin or RunRelogin blocks on the modal screen. It records
    // the title, group box title and user list, then either cancels or picks the user by text
    // (findText gives -1 for an unknown name), types the password and confirms. A screen still
    // visible after confirming counts as a refused try: the password box is read and the screen
    // cancelled so the blocking call returns.
    LoginRun runLogin(bool relogin, const QString &user, const QString &pass, bool cancel = false)
    {
        LoginRun out;
        TestEnv::whenModal([&](QWidget *w) {
            out.title = w->windowTitle();
            out.group = child<QGroupBox>(w, "GroupBox1")->title();
            auto *cmb = child<QComboBox>(w, "UserCmb");
            for (int i = 0; i < cmb->count(); ++i)
                out.users << cmb->itemText(i);
            if (cancel) {
                click(w, "BitBtn1");
                return;
            }
            cmb->setCurrentIndex(cmb->findText(user));
            child<QLineEdit>(w, "PasswordEdt")->setText(pass);
            click(w, "SureBtn");
            if (w->isVisible()) {
                out.stayedOpen = true;
                out.passAfter = child<QLineEdit>(w, "PasswordEdt")->text();
                click(w, "BitBtn1");
            }
        });
        out.result = relogin ? RunRelogin(nullptr) : RunLogin(nullptr);
        return out;
    }

    // Answers the password change screen a login opens for the initial
    // password: types answer as the new password, or cancels when answer is
    // empty; a refused answer is cancelled too.
    struct ChangeWatch {
        QString answer = QStringLiteral("n3w");
        int asked = 0;
        bool noticeShown = false, stayedOpen = false;
        QString notice, oldBox;
        QPointer<QWidget> handled;
    } m_change;
    QTimer m_changeTimer;
    // Polled every 10 ms for the whole run. handled holds the screen already answered so it is not
    // answered twice; as a QPointer it turns null when that screen is destroyed, so a later screen
    // at the same address is still answered.
    void answerPasswordChange()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || w->objectName() != QLatin1String("frmpasswordmodify") || w == m_change.handled)
            return;
        m_change.handled = w;
        ++m_change.asked;
        auto *notice = child<QLabel>(w, "LblNotice");
        m_change.noticeShown = notice->isVisible();
        m_change.notice = notice->text();
        m_change.oldBox = child<QLineEdit>(w, "OldPassEdt")->text();
        if (!m_change.answer.isEmpty()) {
            child<QLineEdit>(w, "NewPassEdt")->setText(m_change.answer);
            child<QLineEdit>(w, "ComfimEdt")->setText(m_change.answer);
            click(w, "SureBtn");
        }
        // Still visible after Sure means the new password was refused; stayedOpen is set only when
        // an answer was typed, and the screen is cancelled either way so the waiting login can go
        // on.
        if (w->isVisible()) {
            m_change.stayedOpen = !m_change.answer.isEmpty();
            click(w, "CancelBtn");
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestEnv::start(), qPrintable(TestEnv::lastError()));
        TestEnv::setAdminConnection(true);
        // Runs through every case; what it answers per case comes from m_change.
        connect(&m_changeTimer, &QTimer::timeout, this, &TestAccess::answerPasswordChange);
        m_changeTimer.start(10);
        // Cheap hashes for the tests; verifying reads the factors from the hash.
        AppConfig::set(QStringLiteral("Security/PasswordHashOps"), 1);
        AppConfig::set(QStringLiteral("Security/PasswordHashMemKiB"), 8);
    }
    void init()
    {
        QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError()));
        // Restores the default answer n3w, so in a case that sets no answer any login with the
        // initial password replaces it with n3w.
        m_change = {};
    }
    void cleanupTestCase() { TestEnv::stop(); }

    void passwordsAreKeptByTheServer()
    {
        // The operator table holds no password; the key's salt alone is kept apart.
        QCOMPARE(adminScalar("select userpass from persondata41.operator where username=?", admin), QString());
        const QString kdf = adminScalar("select kdf from persondata41.hc_login_state where operator_id=1");
        // In the PHC form an argon2id string has a dollar before each of id, version, parameters,
        // salt and hash; four of them means parameters and salt only, with no hash stored.
        QVERIFY2(kdf.startsWith("$argon2id$v=19$m=") && kdf.count('$') == 4, qPrintable(kdf));
        QVERIFY(passwordIs(admin, "123"));
        QVERIFY(!passwordIs(admin, "1234"));
        QVERIFY(!passwordIs(admin, ""));
        QVERIFY(OperatorPasswords::matches(admin, "123"));
        QVERIFY(!OperatorPasswords::matches(admin, "12"));
        // A key is the same for the same salt and password, another for another salt.
        const QString p = OperatorAccounts::newPrefix();
        // Deterministic for one prefix, and two newPrefix results give different keys for the same
        // password.
        QCOMPARE(OperatorAccounts::derive(p, "口令 x"), OperatorAccounts::derive(p, "口令 x"));
        QVERIFY(OperatorAccounts::derive(p, "口令 x") != OperatorAccounts::derive(OperatorAccounts::newPrefix(), "口令 x"));
        // A malformed prefix gives an empty string rather than a key.
        QCOMPARE(OperatorAccounts::derive("$argon2id$broken", "x"), QString());
        // Default work factors make a hash and a key of the interactive strength.
        AppConfig::set(QStringLiteral("Security/PasswordHashOps"), 0);
        AppConfig::set(QStringLiteral("Security/PasswordHashMemKiB"), 0);
        const QString strong = hashPassword("口令 x");
        const QString strongPrefix = OperatorAccounts::newPrefix();
        AppConfig::set(QStringLiteral("Security/PasswordHashOps"), 1);
        AppConfig::set(QStringLiteral("Security/PasswordHashMemKiB"), 8);
        QVERIFY(strong.contains("m=65536"));
        QVERIFY(verifyPassword(strong, "口令 x"));
        QVERIFY(strongPrefix.contains("m=65536"));
    }

    // An installation from before: hashes and clear passwords in operator,
    // no accounts. Its first start gives every operator the password it had.
    void olderDatabasesKeepTheirPasswords()
    {
        // The super user gets a hash of old1, 张三 a clear password with a quote and relogin set, 李四
        // a hash of abc. The hco_ accounts and hc_login_state are then removed, so enrol meets an
        // installation that never had them.
        DM->exec("update operator set userpass=? where username=?", {hashPassword("old1"), admin});
        DM->exec("insert into operator (username, userpass, relogin) values (?, ?, 1)", {"张三", "pw'2"});
        DM->exec("insert into operator (username, userpass) values (?, ?)", {"李四", hashPassword("abc")});
        for (const char *a : {"hco_1", "hco_2", "hco_3"})
            DM->exec(QStringLiteral("drop user if exists '%1'@'%'").arg(a));
        DM->exec("delete from hc_login_state");
        QVERIFY2(TestEnv::enrol(), qPrintable(TestEnv::lastError()));
        // After enrol every userpass is empty; the passwords now live only in the server accounts.
        QCOMPARE(DM->scalar("select count(*) from operator where userpass<>''").toInt(), 0);
        QVERIFY(passwordIs(admin, "old1"));
        QVERIFY(passwordIs("张三", "pw'2"));
        QVERIFY(passwordIs("李四", "abc"));
        QVERIFY(runLogin(false, admin, "old1").result);
        QCOMPARE(CurrentOperator, admin);
        // The super user, operator id 1, is on hco_1; 张三 in the next step is on hco_2.
        QCOMPARE(DM->accountName(), QStringLiteral("hco_1"));
        // A clear password gets a key of its own at the first login.
        QVERIFY(runLogin(true, "张三", "pw'2").result);
        QCOMPARE(DM->accountName(), QStringLiteral("hco_2"));
        QVERIFY(adminScalar("select kdf from persondata41.hc_login_state where operator_id=2").startsWith("$argon2id$"));
        QVERIFY(passwordIs("张三", "pw'2"));
        // A second start changes nothing.
        QVERIFY2(TestEnv::enrol(), qPrintable(TestEnv::lastError()));
        QVERIFY(passwordIs("李四", "abc"));
    }

    // The way back on the server computer: the super user's password
    // forgotten there is the initial one again after the next start.
    void forgottenSuperUserPassword()
    {
        // The password is stored directly, then the server procedure hc_forget_password clears it.
        // The login is refused with the super user message, and the next enrol restores the
        // initial 123.
        OperatorPasswords::store(admin, "lost");
        QVERIFY(passwordIs(admin, "lost"));
        DM->exec("call hc_forget_password(?)", {admin});
        QVERIFY(!passwordIs(admin, "lost"));
        QVERIFY(runLogin(false, admin, "lost").result == false);
        QCOMPARE(TestEnv::messages(),
                 QStringList{"提示|超级用户“管理员”还没有可用的密码！\n请在服务器电脑上重新启动本软件，再用初始密码登陆。"});
        QVERIFY2(TestEnv::enrol(), qPrintable(TestEnv::lastError()));
        QVERIFY(passwordIs(admin, "123"));
    }

    void wrongPasswordsLockTheOperator()
    {
        insertOperator("张三", "zs");
        const QString wrong = "提示|密码错误，请重新输入！";
        const QString locked = "提示|操作员〖张三〗因连续输错密码已被锁定！\n请超级用户在“添加或删除操作员”中解除锁定。";
        // Five wrong tries in a row: the first four show the wrong-password message, the fifth the
        // lock message.
        for (int i = 0; i < 5; ++i)
            QVERIFY(!runLogin(false, "张三", "bad").result);
        // The fifth wrong password in a row locks the account.
        QCOMPARE(TestEnv::messages(), QStringList(4, wrong) << locked);
        UiHooks::reset();
        // Locked by the server: the right password no longer opens it.
        QVERIFY(!runLogin(false, "张三", "zs").result);
        QCOMPARE(TestEnv::messages(), QStringList{locked});
        // The lock is on the server account: the probe with the right password fails too, not only
        // the program's login.
        QVERIFY(!passwordIs("张三", "zs"));
        // The super user unlocks it on the operator screen; a clerk may not.
        UiHooks::reset();
        CurrentOperator = "张三";
        {
            TfrmOperator frm;
            frm.show();
            // Row 0 is the super user, row 1 张三. The unlock is tried first as the clerk, which is
            // refused, then as the super user, which clears the label.
            frm.DBGridEh1->selectRowIndex(1);
            frm.ShowLockState();
            QCOMPARE(frm.LockLbl->text(), QStringLiteral("操作员〖张三〗已被锁定"));
            // With HC_SHOTS set to a folder a picture of the locked state is saved there; unset,
            // nothing is written.
            if (!qgetenv("HC_SHOTS").isEmpty())
                frm.grab().save(QString::fromLocal8Bit(qgetenv("HC_SHOTS")) + "/oprator_locked.png");
            click(&frm, "UnlockBtn");
            QCOMPARE(TestEnv::messages(), QStringList{"提示|只有超级用户“管理员”才能解除锁定或重设密码！"});
            UiHooks::reset();
            CurrentOperator = admin;
            click(&frm, "UnlockBtn");
            QCOMPARE(TestEnv::messages(), QStringList{"提示|操作员〖张三〗已解除锁定！"});
            QCOMPARE(frm.LockLbl->text(), QString());
        }
        QVERIFY(runLogin(false, "张三", "zs").result);
        // After unlocking, 张三 logs in on its own account hco_2.
        QCOMPARE(DM->accountName(), QStringLiteral("hco_2"));
    }

    // Guesses from another computer with a plain client, outside the program:
    // the server itself blocks the account after the set number of wrong
    // passwords (it exempts loopback, so this goes to the machine's own
    // network address), and the program's login says it is locked.
    void guessesFromTheNetworkBlockTheAccount()
    {
        QString address;
        // Takes the first non-loopback IPv4 address so the attempts reach the server over the
        // network; a machine with none skips the case.
        for (const QHostAddress &a : QNetworkInterface::allAddresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) {
                address = a.toString();
                break;
            }
        if (address.isEmpty())
            QSKIP("no network address besides loopback");
        insertOperator("张三", "zs");
        QString account, key;
        QVERIFY(TestEnv::operatorKey(TestEnv::admin(), "张三", "zs", &account, &key));
        const int max = AppConfig::number(QStringLiteral("Security/MaxPasswordErrors"));
        QByteArray lastRefusal;
        // i runs 0..max, so max+1 wrong passwords are sent, 6 for a setting of 5. MYSQL_PWD hands
        // each guess to the client off the command line, and --no-defaults keeps option files out;
        // each attempt must fail within 30 seconds.
        for (int i = 0; i <= max; ++i) {
            QProcess client;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("MYSQL_PWD", "guess" + QString::number(i));
            client.setProcessEnvironment(env);
            client.start("mariadb", {"--no-defaults", "-h", address, "-P", QString::number(TestEnv::port()), "-u",
                                     account, "-e", "select 1"});
            QVERIFY(client.waitForFinished(30000));
            QVERIFY(client.exitCode() != 0);
            lastRefusal = client.readAllStandardError();
        }
        QVERIFY2(lastRefusal.contains("4150"), lastRefusal.constData());
        // The right password is refused too, with the program's own words.
        QVERIFY(!runLogin(false, "张三", "zs").result);
        QCOMPARE(TestEnv::messages(),
                 QStringList{"提示|操作员〖张三〗因连续输错密码已被锁定！\n请超级用户在“添加或删除操作员”中解除锁定。"});
        UiHooks::reset();
        CurrentOperator = admin;
        // Unlocked as the super user through OperatorPasswords directly; the same account then
        // logs in.
        OperatorPasswords::unlock("张三");
        QVERIFY(runLogin(false, "张三", "zs").result);
        QCOMPARE(DM->accountName(), account);
    }

    void superUserResetsAPassword()
    {
        insertOperator("张三", "zs");
        CurrentOperator = admin;
        TfrmOperator frm;
        frm.show();
        frm.DBGridEh1->selectRowIndex(1);
        // The first click, with the password field empty, stops at the prompt; the second, with
        // Yes queued for the confirmation, stores " 新口令 " trimmed.
        click(&frm, "ResetBtn");
        QCOMPARE(TestEnv::messages(), QStringList{"提示|请在“登陆密码”中填写新密码！"});
        UiHooks::reset();
        frm.PassEdt->setText(" 新口令 ");
        UiHooks::answerNext(QMessageBox::Yes);
        click(&frm, "ResetBtn");
        QCOMPARE(TestEnv::messages(), (QStringList{"提示|确实要重新设置操作员〖张三〗的密码吗？", "提示|操作员〖张三〗的密码已重新设置！"}));
        QVERIFY(passwordIs("张三", "新口令"));
        QVERIFY(!passwordIs("张三", "zs"));
    }

    void login_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("oper");
        QTest::addColumn<QStringList>("msgs");
        const QStringList none;
        const QStringList wrong{"提示|密码错误，请重新输入！"};
        // The initial password is replaced before the login completes.
        const QStringList changed{"提示|新密码修改成功！"};
        // 123 is the initial password, so the change screen opens and the timer answers n3w, hence
        // the success message.
        QTest::newRow("super user") << "管理员" << "123" << false << true << "管理员" << changed;
        QTest::newRow("blanks around the password") << "管理员" << " 123  " << false << true << "管理员" << changed;
        QTest::newRow("clerk") << "张三" << "zs" << false << true << "张三" << none;
        QTest::newRow("wrong password") << "管理员" << "124" << false << false << "" << wrong;
        QTest::newRow("another operator's password") << "张三" << "123" << false << false << "" << wrong;
        QTest::newRow("empty password") << "张三" << "" << false << false << "" << wrong;
        // user is empty; the screen is cancelled before a user is picked.
        QTest::newRow("cancel") << "" << "" << true << false << "" << none;
    }
    void login()
    {
        QFETCH(QString, user);
        QFETCH(QString, typed);
        QFETCH(bool, cancel);
        QFETCH(bool, loggedIn);
        QFETCH(QString, oper);
        QFETCH(QStringList, msgs);
        insertOperator("张三", "zs");
        // Excel is removed so the check below shows the login makes it again; the checks run for
        // every row, cancel included, so both folders exist whatever the outcome.
        QDir(TestEnv::programDir()).rmdir("Excel");
        LoginDone = true;  // cleared by the login itself
        LoginRun r = runLogin(false, user, typed, cancel);
        QCOMPARE(r.result, loggedIn);
        QCOMPARE(LoginDone, loggedIn);
        QCOMPARE(CurrentOperator, oper);
        QCOMPARE(TestEnv::messages(), msgs);
        QCOMPARE(r.title, QStringLiteral("登陆"));
        QCOMPARE(r.group, QStringLiteral("网络版_操作员登陆"));
        QCOMPARE(r.users, (QStringList{"管理员", "张三"}));
        // A refused try leaves the password box empty before the screen is cancelled.
        if (r.stayedOpen)
            QCOMPARE(r.passAfter, QString());
        QVERIFY(QDir(TestEnv::programDir()).exists("Excel"));
        QVERIFY(QDir(TestEnv::programDir()).exists("backup"));
    }

    void initialPasswordMustBeReplaced_data()
    {
        QTest::addColumn<bool>("relogin");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QStringList>("msgs");
        QTest::addColumn<QString>("storedAfter");
        const QStringList none;
        const QStringList changed{"提示|新密码修改成功！"};
        // With 123 stored the change screen opens for any operator, the clerk included; "initial
        // kept" answers with 123 itself, which is refused, and "another password" never opens it.
        QTest::newRow("initial, replaced") << false << "管理员" << "123" << "n3w" << true << true << changed << "n3w";
        QTest::newRow("initial, cancelled") << false << "管理员" << "123" << "" << true << false << none << "123";
        QTest::newRow("initial kept") << false << "管理员" << "123" << "123" << true << false
                                       << QStringList{"提示|新密码不能与初始密码相同！"} << "123";
        QTest::newRow("another password") << false << "管理员" << "abc" << "n3w" << false << true << none << "abc";
        QTest::newRow("clerk with the initial password") << false << "张三" << "123" << "z9" << true << true << changed
                                                         << "z9";
        QTest::newRow("re-login, replaced") << true << "张三" << "123" << "z9" << true << true << changed << "z9";
        QTest::newRow("re-login, cancelled") << true << "张三" << "123" << "" << true << false << none << "123";
    }
    void initialPasswordMustBeReplaced()
    {
        QFETCH(bool, relogin);
        QFETCH(QString, user);
        QFETCH(QString, stored);
        QFETCH(QString, answer);
        QFETCH(bool, asked);
        QFETCH(bool, loggedIn);
        QFETCH(QStringList, msgs);
        QFETCH(QString, storedAfter);
        insertOperator("张三", "zs");
        // The row's userpass gets a hash of the stored password, and enrol moves it into the
        // account.
        DM->exec("update operator set userpass=? where username=?", {hashPassword(stored), user});
        QVERIFY2(TestEnv::enrol(), qPrintable(TestEnv::lastError()));
        const QString before = QStringLiteral("李四");
        // A name that is not logged in, so a failed login can be seen to leave CurrentOperator
        // unchanged.
        CurrentOperator = before;
        m_change.answer = answer;
        LoginRun r = runLogin(relogin, user, stored);
        QCOMPARE(m_change.asked, asked ? 1 : 0);
        QCOMPARE(r.result, loggedIn);
        QCOMPARE(CurrentOperator, loggedIn ? user : before);
        if (!relogin)
            QCOMPARE(LoginDone, loggedIn);
        QCOMPARE(TestEnv::messages(), msgs);
        // Only "initial kept" has one message and no login: its answer was typed and refused, so
        // the screen stayed open.
        QCOMPARE(m_change.stayedOpen, msgs.size() == 1 && !loggedIn);
        if (asked) {
            QVERIFY(m_change.noticeShown);
            QCOMPARE(m_change.notice, PasswordText::initialNotice());
            QCOMPARE(m_change.oldBox, stored);
        }
        QVERIFY(passwordIs(user, storedAfter));
        // A login not finished leaves the connection as it was.
        if (!loggedIn)
            QVERIFY(DM->accountName() != OperatorAccounts::accountName(user == admin ? 1 : 2));
        // The next login with the password now stored goes straight through.
        m_change.asked = 0;
        m_change.answer.clear();
        // Skipped while the password is still the initial one, which would open the change screen
        // again; with the answer cleared the timer would cancel it.
        if (storedAfter != AppConfig::initialAdminPassword()) {
            QVERIFY(runLogin(false, user, storedAfter).result);
            QCOMPARE(m_change.asked, 0);
            QCOMPARE(CurrentOperator, user);
        }
    }

    void loginEnterKeys()
    {
        Tfrmlogin frm;
        frm.show();
        auto *cmb = child<QComboBox>(&frm, "UserCmb");
        auto *pass = child<QLineEdit>(&frm, "PasswordEdt");
        QCOMPARE(cmb->currentText(), admin);
        cmb->setFocus();
        // Return in the user box moves focus to the password; the keypad Enter in the password box
        // confirms.
        QTest::keyClick(cmb, Qt::Key_Return);
        QCOMPARE(frm.focusWidget(), pass);
        pass->setText("123");
        QTest::keyClick(pass, Qt::Key_Enter);
        // 123 is the initial password, so the timer's default answer n3w replaces it before the
        // login completes.
        QVERIFY(LoginDone);
        QCOMPARE(CurrentOperator, admin);
        QVERIFY(!frm.isVisible());
        QCOMPARE(child<QPushButton>(&frm, "SureBtn")->text(), QStringLiteral("确定(&O)"));
        QCOMPARE(child<QPushButton>(&frm, "BitBtn1")->text(), QStringLiteral("取消(&C)"));
        QCOMPARE(pass->echoMode(), QLineEdit::Password);
    }

    void reloginChangesOperatorAndRights()
    {
        insertOperator("张三", "zs", {"likai"});
        QVERIFY(runLogin(false, admin, "123").result);
        QCOMPARE(TestEnv::messages(), QStringList{"提示|新密码修改成功！"});  // the initial one replaced
        UiHooks::reset();
        QVERIFY(Rights::has("relogin"));

        // A wrong re-login keeps the screen open and the super user logged in; the re-login screen
        // has its own title and group caption.
        LoginRun r = runLogin(true, "张三", "bad");
        QVERIFY(!r.result);
        QVERIFY(r.stayedOpen);
        QCOMPARE(r.title, QStringLiteral("操作员重新登陆"));
        QCOMPARE(r.group, QStringLiteral("操作员重新登陆"));
        QCOMPARE(CurrentOperator, admin);
        QCOMPARE(TestEnv::messages(), QStringList{"提示|密码错误，请重新输入！"});

        QVERIFY(!runLogin(true, "", "", true).result);
        QCOMPARE(CurrentOperator, admin);

        // A successful re-login swaps operator and rights at once: 张三 has likai but not the super
        // user's relogin.
        QVERIFY(runLogin(true, "张三", "zs").result);
        QCOMPARE(CurrentOperator, QStringLiteral("张三"));
        QVERIFY(LoginDone);
        QVERIFY(Rights::has("likai"));
        QVERIFY(!Rights::has("relogin"));
        UiHooks::reset();
        QVERIFY(!Rights::check("relogin"));
        QCOMPARE(TestEnv::messages(), QStringList{"提示|对不起，您没有这个权限！"});
    }

    void rightsListMatchesTable()
    {
        // Rights are the operator columns after the third, in table order; the list must match
        // them one for one.
        QSqlQuery q = DM->run("select column_name from information_schema.columns where table_schema=database() "
                              "and table_name='operator' and ordinal_position>3 order by ordinal_position");
        QStringList cols;
        while (q.next())
            cols << q.value(0).toString();
        QCOMPARE(cols, RightsList::columns());
        QCOMPARE(RightsList::groups(),
                 (QStringList{"系统管理", "基本设置", "档案管理", "档案变动", "数据统计", "数据维护", "常用工具"}));
        QCOMPARE(RightsList::indexOf("qingjia_xiaojia") + 1, RightsList::indexOf("qingjia_edit_report"));
        QCOMPARE(QString::fromUtf8(RightsList::all()[RightsList::indexOf("qingjia_add")].caption),
                 QStringLiteral("请销假情况--请假"));

        Tfrmquanxian frm;
        frm.show();
        QCOMPARE(frm.windowTitle(), QStringLiteral("设置操作员权限"));
        QCOMPARE(frm.RzCheckTree1->topLevelItemCount(), 7);
        // 106 rights under 7 groups, the last group holding 2.
        QCOMPARE(frm.rightItems().size(), 106);
        QCOMPARE(frm.rightItems().first()->text(0), QStringLiteral("暂时离开"));
        QCOMPARE(frm.rightItems().last()->text(0), QStringLiteral("日常记事"));
        QCOMPARE(frm.RzCheckTree1->topLevelItem(6)->childCount(), 2);
        // The super user's row is shown first, every right ticked.
        QCOMPARE(frm.DBGridEh1->currentName(), admin);
        QVERIFY(!frm.ticks().contains(false));
    }

    void grantWritesTreeAndTakesEffectAtOnce()
    {
        insertOperator("张三", "zs", {"export", "likai"});
        insertOperator("李四", "ls", {"tongxunlu"});
        CurrentOperator = "张三";
        QVERIFY(Rights::check("export"));

        Tfrmquanxian frm;
        frm.show();
        frm.DBGridEh1->selectRowIndex(1);
        QCOMPARE(frm.DBGridEh1->currentName(), QStringLiteral("张三"));
        QList<bool> t = frm.ticks();
        // 张三 was given export and likai, hence two ticks.
        QCOMPARE(t.count(true), 2);
        QVERIFY(t[RightsList::indexOf("export")]);
        // Moving to another row (keyboard or mouse) shows that row's rights.
        frm.DBGridEh1->setFocus();
        // Down moves the grid to 李四 and the tree follows with its single right.
        QTest::keyClick(frm.DBGridEh1, Qt::Key_Down);
        QCOMPARE(frm.DBGridEh1->currentName(), QStringLiteral("李四"));
        QCOMPARE(frm.ticks().count(true), 1);
        QVERIFY(frm.ticks()[RightsList::indexOf("tongxunlu")]);
        frm.DBGridEh1->selectRowIndex(1);

        frm.rightItems()[RightsList::indexOf("export")]->setCheckState(0, Qt::Unchecked);
        frm.rightItems()[RightsList::indexOf("modifypass")]->setCheckState(0, Qt::Checked);
        // No: nothing changes.
        click(&frm, "SureBtn");
        // With no answer queued the question is answered No and export stays granted.
        QCOMPARE(TestEnv::messages(), QStringList{"提示|确实要给操作员【张三】授权吗？"});
        QVERIFY(Rights::has("export"));
        UiHooks::reset();
        UiHooks::answerNext(QMessageBox::Yes);
        click(&frm, "SureBtn");
        QCOMPARE(TestEnv::messages(), (QStringList{"提示|确实要给操作员【张三】授权吗？", "提醒|操作员【张三】授权成功！"}));
        QCOMPARE(UiHooks::shown().last().icon, Msg::Icon::Information);
        UiHooks::reset();
        // The grant applies to the logged-in 张三 at once, without a new login, so check now refuses
        // export.
        QVERIFY(!Rights::check("export"));
        QCOMPARE(TestEnv::messages(), QStringList{"提示|对不起，您没有这个权限！"});
        QVERIFY(Rights::has("modifypass"));
        QVERIFY(Rights::has("likai"));
        // The other operators are untouched.
        CurrentOperator = "李四";
        QVERIFY(Rights::has("tongxunlu"));
        QVERIFY(!Rights::has("modifypass"));
        CurrentOperator = admin;
        QVERIFY(Rights::has("export"));
    }

    void grantToSuperUserRefusedBeforeQuestion()
    {
        insertOperator("张三", "zs");
        Tfrmquanxian frm;
        frm.show();
        QCOMPARE(frm.DBGridEh1->currentName(), admin);
        frm.rightItems()[0]->setCheckState(0, Qt::Unchecked);
        UiHooks::answerNext(QMessageBox::Yes);
        click(&frm, "SureBtn");
        // The super user row is refused before any question, even with Yes queued, and keeps its
        // rights.
        QCOMPARE(TestEnv::messages(), QStringList{"提示|不能给超级用户——管理员授权！"});
        QCOMPARE(UiHooks::shown().first().icon, Msg::Icon::Warning);
        CurrentOperator = admin;
        QVERIFY(Rights::has("likai"));
    }

    void grantToVanishedOperatorIsNoSuccess()
    {
        insertOperator("张三", "zs");
        Tfrmquanxian frm;
        frm.show();
        frm.DBGridEh1->selectRowIndex(1);
        // The row is deleted after it is selected; the grant then fails and the grid reloads to
        // the one row left.
        DM->exec("delete from operator where username=?", {"张三"});
        UiHooks::answerNext(QMessageBox::Yes);
        click(&frm, "SureBtn");
        QCOMPARE(TestEnv::messages(), (QStringList{"提示|确实要给操作员【张三】授权吗？", "错误|操作员【张三】已不存在！"}));
        QCOMPARE(frm.DBGridEh1->rowCount(), 1);
    }

    void addOperator_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("operators");
        // The rows also fix the order of the checks: a quote in the name is reported before an
        // empty password, and names are trimmed before the duplicate test.
        QTest::newRow("empty name") << "   " << "p" << "提示|请填写操作员名！" << "UserEdt" << 2;
        QTest::newRow("quote in name") << "a'b" << "p" << "提示|操作员名称中不能出现引号！" << "UserEdt" << 2;
        QTest::newRow("quote before empty password") << "a'b" << "" << "提示|操作员名称中不能出现引号！" << "UserEdt" << 2;
        QTest::newRow("empty password") << "王五" << "  " << "提示|请填写该操作员的登陆密码！" << "PassEdt" << 2;
        QTest::newRow("duplicate") << "张三" << "p" << "提醒|操作员名称重复，请检查！" << "UserEdt" << 2;
        QTest::newRow("duplicate after trimming") << "  管理员 " << "p" << "提醒|操作员名称重复，请检查！" << "UserEdt" << 2;
        // Blanks around name and password are trimmed; a quote is accepted inside a password here.
        QTest::newRow("added") << " 王五 " << " p'1 " << "提示|操作员添加成功！" << "UserEdt" << 3;
    }
    void addOperator()
    {
        QFETCH(QString, name);
        QFETCH(QString, pass);
        QFETCH(QString, msg);
        QFETCH(QString, focus);
        QFETCH(int, operators);
        insertOperator("张三", "zs");
        TfrmOperator frm;
        frm.show();
        QCOMPARE(frm.windowTitle(), QStringLiteral("添加或删除操作员"));
        QCOMPARE(frm.DBGridEh1->rowCount(), 2);
        frm.UserEdt->setText(name);
        frm.PassEdt->setText(pass);
        click(&frm, "AddBtn");
        QCOMPARE(TestEnv::messages(), QStringList{msg});
        QCOMPARE(frm.focusWidget()->objectName(), focus);
        QCOMPARE(DM->scalar("select count(*) from operator").toInt(), operators);
        QCOMPARE(frm.DBGridEh1->rowCount(), operators);
        if (operators == 3) {
            QCOMPARE(UiHooks::shown().first().icon, Msg::Icon::Information);
            QCOMPARE(frm.UserEdt->text(), QString());
            QCOMPARE(frm.PassEdt->text(), QString());
            QVERIFY(passwordIs("王五", "p'1"));
            // The password goes to the server account only; userpass stays empty.
            QCOMPARE(DM->scalar("select userpass from operator where username=?", {"王五"}).toString(), QString());
            QCOMPARE(DM->scalar("select username from operator order by id desc").toString(), QStringLiteral("王五"));
            // New operators get no rights until granted.
            CurrentOperator = "王五";
            QVERIFY(!Rights::has("likai"));
        } else if (msg.startsWith("提醒")) {
            QCOMPARE(UiHooks::shown().first().icon, Msg::Icon::Error);
        }
    }

    void operatorEnterKeys()
    {
        TfrmOperator frm;
        frm.show();
        frm.UserEdt->setFocus();
        QTest::keyClick(frm.UserEdt, Qt::Key_Return);
        // Return moves UserEdt → PassEdt → AddBtn without adding anything, and the password field
        // shows its text.
        QCOMPARE(frm.focusWidget(), frm.PassEdt);
        QTest::keyClick(frm.PassEdt, Qt::Key_Return);
        QCOMPARE(frm.focusWidget(), frm.AddBtn);
        QVERIFY(TestEnv::messages().isEmpty());
        QCOMPARE(frm.PassEdt->echoMode(), QLineEdit::Normal);
    }

    void deleteOperator_data()
    {
        QTest::addColumn<QString>("loggedIn");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("msgs");
        QTest::addColumn<int>("left");
        // The row number indexes the grid: 0 管理员, 1 张三, 2 李四.
        QTest::newRow("logged-in clerk itself") << "张三" << 1 << true << QStringList{"提示|不能删除当前登陆操作员！"} << 3;
        QTest::newRow("logged-in super user itself") << "管理员" << 0 << true << QStringList{"提示|不能删除当前登陆操作员！"} << 3;
        QTest::newRow("super user by a clerk") << "张三" << 0 << true << QStringList{"提示|不能删除超级用户“管理员”！"} << 3;
        QTest::newRow("another operator, No") << "张三" << 2 << false << QStringList{"提示|确实要删除操作员〖李四〗吗？"} << 3;
        QTest::newRow("another operator, Yes") << "张三" << 2 << true << QStringList{"提示|确实要删除操作员〖李四〗吗？"} << 2;
    }
    void deleteOperator()
    {
        QFETCH(QString, loggedIn);
        QFETCH(int, row);
        QFETCH(bool, yes);
        QFETCH(QStringList, msgs);
        QFETCH(int, left);
        insertOperator("张三", "zs");
        insertOperator("李四", "ls");
        CurrentOperator = loggedIn;
        TfrmOperator frm;
        frm.show();
        frm.DBGridEh1->selectRowIndex(row);
        if (yes)
            UiHooks::answerNext(QMessageBox::Yes);
        click(&frm, "DelBtn");
        QCOMPARE(TestEnv::messages(), msgs);
        QCOMPARE(DM->scalar("select count(*) from operator").toInt(), left);
        QCOMPARE(frm.DBGridEh1->rowCount(), left);
        QCOMPARE(DM->scalar("select count(*) from operator where username=?", {admin}).toInt(), 1);
        // The server keeps an account for every operator row, and no more.
        QCOMPARE(adminScalar("select count(*) from mysql.global_priv where Host='%' and User like 'hco\\_%'").toInt(), left);
        if (msgs.first().contains("当前登陆"))
            QCOMPARE(UiHooks::shown().first().icon, Msg::Icon::Error);
    }

    void passwordChange_data()
    {
        QTest::addColumn<QString>("oldPass");
        QTest::addColumn<QString>("newPass");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("changed");
        // The order of the checks: old password, new, confirmation, match, quote, and only then
        // the old password against the server; a quote is caught before a wrong old password.
        QTest::newRow("nothing typed") << " " << "" << "" << "提示|请填写原始密码！" << "OldPassEdt" << false;
        QTest::newRow("old missing before quote") << "" << "a'b" << "x" << "提示|请填写原始密码！" << "OldPassEdt" << false;
        QTest::newRow("new missing") << "zs" << " " << "x" << "提示|请填写新密码！" << "NewPassEdt" << false;
        QTest::newRow("confirmation missing") << "zs" << "n1" << "" << "提示|请输入确认密码！" << "ComfimEdt" << false;
        QTest::newRow("confirmation differs") << "zs" << "n1" << "n2" << "提示|两次输入的新密码不一致！" << "ComfimEdt" << false;
        QTest::newRow("mismatch before quote") << "zs" << "a'b" << "ab" << "提示|两次输入的新密码不一致！" << "ComfimEdt" << false;
        QTest::newRow("quote") << "zs" << "a'b" << "a'b" << "提示|修改的密码中不能出现引号！" << "NewPassEdt" << false;
        QTest::newRow("quote before wrong old") << "bad" << "a'b" << "a'b" << "提示|修改的密码中不能出现引号！" << "NewPassEdt" << false;
        QTest::newRow("wrong old") << "bad" << "n1" << "n1" << "错误|原密码错误！无权修改。" << "OldPassEdt" << false;
        // Blanks around all three are trimmed; setting the same password again also counts as a
        // change.
        QTest::newRow("changed") << " zs " << " n1" << "n1 " << "提示|新密码修改成功！" << "" << true;
        QTest::newRow("same as before") << "zs" << "zs" << "zs" << "提示|新密码修改成功！" << "" << true;
    }
    void passwordChange()
    {
        QFETCH(QString, oldPass);
        QFETCH(QString, newPass);
        QFETCH(QString, confirm);
        QFETCH(QString, msg);
        QFETCH(QString, focus);
        QFETCH(bool, changed);
        insertOperator("张三", "zs");
        CurrentOperator = "张三";
        Tfrmpasswordmodify frm;
        frm.show();
        QCOMPARE(frm.windowTitle(), QStringLiteral("修改口令"));
        QCOMPARE(frm.UserEdt->text(), QStringLiteral("张三"));
        QVERIFY(!frm.UserEdt->isEnabled());
        frm.OldPassEdt->setText(oldPass);
        frm.NewPassEdt->setText(newPass);
        frm.ComfimEdt->setText(confirm);
        click(&frm, "SureBtn");
        QCOMPARE(TestEnv::messages(), QStringList{msg});
        // A successful change closes the screen; a refusal keeps it open with focus on the field
        // named in the row.
        QCOMPARE(frm.isVisible(), !changed);
        if (!focus.isEmpty())
            QCOMPARE(frm.focusWidget()->objectName(), focus);
        if (msg.startsWith("错误"))
            QCOMPARE(UiHooks::shown().first().icon, Msg::Icon::Error);
        if (!newPass.trimmed().isEmpty())
            QCOMPARE(passwordIs("张三", newPass.trimmed()), changed);
        if (!changed)
            QVERIFY(passwordIs("张三", "zs"));
        // The super user's password is never touched.
        QVERIFY(passwordIs(admin, "123"));
    }

    void passwordChangeEnterKeys()
    {
        CurrentOperator = admin;
        Tfrmpasswordmodify frm;
        frm.show();
        // No ampersand, so the caption shows a plain (O) with no mnemonic.
        QCOMPARE(child<QPushButton>(&frm, "SureBtn")->text(), QStringLiteral("确定(O)"));
        QTest::keyClick(frm.OldPassEdt, Qt::Key_Return);
        QCOMPARE(frm.focusWidget(), frm.NewPassEdt);
        QTest::keyClick(frm.NewPassEdt, Qt::Key_Return);
        QCOMPARE(frm.focusWidget(), frm.ComfimEdt);
        QTest::keyClick(frm.ComfimEdt, Qt::Key_Return);
        QCOMPARE(frm.focusWidget(), frm.SureBtn);
        QVERIFY(TestEnv::messages().isEmpty());
        // Return only moves focus, ending on SureBtn with no message; Escape then closes the
        // screen.
        QTest::keyClick(&frm, Qt::Key_Escape);
        QVERIFY(!frm.isVisible());
    }

    void leaveLockNeedsThePassword()
    {
        insertOperator("张三", "zs");
        CurrentOperator = "张三";
        LoginDone = true;
        QWidget mainWindow;
        mainWindow.show();
        // A non-modal screen of its own (the birthday reminders) must not stay in sight either.
        QWidget reminder(&mainWindow, Qt::Window);
        reminder.show();
        bool hiddenWhileLocked = false, loginClearedWhileLocked = false, stayedAfterWrong = false;
        QString shownUser, title;
        TestEnv::whenModal([&](QWidget *w) {
            // Read inside the handler while the lock is up: both windows must be hidden and
            // LoginDone cleared.
            hiddenWhileLocked = !mainWindow.isVisible() && !reminder.isVisible();
            loginClearedWhileLocked = !LoginDone;
            title = w->windowTitle();
            shownUser = child<QLineEdit>(w, "EdtUserName")->text();
            auto *pass = child<QLineEdit>(w, "EdtPass");
            pass->setText("123");  // the super user's, not this operator's
            click(w, "SureBtn");
            QTest::keyClick(w, Qt::Key_Escape);  // Esc does not end the program
            stayedAfterWrong = w->isVisible();
            // Blanks around the right password are trimmed.
            pass->setText("  zs ");
            QTest::keyClick(pass, Qt::Key_Return);
            click(w, "SureBtn");
        });
        QVERIFY(RunLeaveLock(&mainWindow));
        QVERIFY(hiddenWhileLocked);
        QVERIFY(loginClearedWhileLocked);
        QVERIFY(stayedAfterWrong);
        QCOMPARE(title, QStringLiteral("暂时离开......"));
        QCOMPARE(shownUser, QStringLiteral("张三"));
        // Only the one wrong try leaves a message; the unlock itself shows none.
        QCOMPARE(TestEnv::messages(), QStringList{"密码错误|请输入正确的登陆密码解除锁定！"});
        QCOMPARE(UiHooks::shown().first().icon, Msg::Icon::Warning);
        QVERIFY(mainWindow.isVisible());
        QVERIFY(reminder.isVisible());
        QVERIFY(LoginDone);
        QVERIFY(LeaveReleased);
        QVERIFY(DM->isConnected());
    }

    void closingTheLockEndsTheSession()
    {
        CurrentOperator = admin;
        LoginDone = true;
        QWidget mainWindow;
        mainWindow.show();
        // Closing the lock instead of unlocking returns false, leaves the window hidden, clears
        // LoginDone and drops the database connection.
        TestEnv::whenModal([&](QWidget *w) { click(w, "CloseBtn"); });
        QVERIFY(!RunLeaveLock(&mainWindow));
        QVERIFY(!mainWindow.isVisible());
        QVERIFY(!LoginDone);
        QVERIFY(!LeaveReleased);
        QVERIFY(!DM->isConnected());
    }

    void leaveLockHint_data()
    {
        QTest::addColumn<QString>("oper");
        QTest::addColumn<bool>("adminChanged");
        QTest::addColumn<bool>("visible");
        // The hint shows only to the super user while the super user's password is still the
        // initial one; a clerk whose own password equals it does not see it.
        QTest::newRow("super user with the initial password") << "管理员" << false << true;
        QTest::newRow("super user after a change") << "管理员" << true << false;
        QTest::newRow("clerk whose own password is the initial one") << "张三" << false << false;
        QTest::newRow("clerk, super user changed") << "张三" << true << false;
    }
    void leaveLockHint()
    {
        QFETCH(QString, oper);
        QFETCH(bool, adminChanged);
        QFETCH(bool, visible);
        insertOperator("张三", AppConfig::initialAdminPassword());
        if (adminChanged)
            OperatorPasswords::store(admin, "n1");
        CurrentOperator = oper;
        Tfrmlikai frm(nullptr);
        frm.show();
        QCOMPARE(frm.LblHint->isVisible(), visible);
        // The hint text is set in every row; only its visibility varies.
        QCOMPARE(frm.LblHint->text(), QStringLiteral("管理员初始密码为：123，请及时修改。"));
        QVERIFY(!LoginDone);
        QVERIFY(TestEnv::messages().isEmpty());
    }
};

QTEST_MAIN(TestAccess)
#include "tst_access.moc"
