/*
 * Runs one private MariaDB server per test program and gives each test a freshly built database on
 * it. start() stages a temporary program folder, writes the server configuration, starts the
 * server through LocalDbService and hands the service to a new TDM. freshDatabase() clears the
 * previous test's globals, rebuilds the schema over the service's admin connection, reconnects the
 * data module and logs in. stop() tears everything down in the reverse order. All state lives in
 * the one function-local Env, so start() must succeed before freshDatabase(), admin(), enrol() or
 * reconnectAdmin() are used, and failures leave their text for lastError().
 */
#include "testenv.h"
#include "ground/appconfig.h"
#include "ground/msgbox.h"
#include "ground/paths.h"
#include "data/hcdata.h"
#include "data/connsettings.h"
#include "data/localservice.h"
#include "mainwindow/mainwindow.h"
#include "data/schema.h"
#include "data/operatoraccounts.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace {
struct Env {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TDM> dm;
    // Non-owning: it points at the service that dm owns once start() succeeds, and it is null
    // before that and after stop().
    LocalDbService *service = nullptr;
    int port = 0;
    QString error;
    // When set, freshDatabase() stays on the connection it made instead of switching to 管理员's
    // account.
    bool asAdmin = false;
};
Env &env()
{
    // Built on the first call and kept until the program exits, so every TestEnv function shares
    // one server, folder and error text.
    static Env e;
    return e;
}
}

int TestEnv::freePort()
{
    // Port 0 lets the system pick a free port; serverPort() reads it before the listener closes at
    // scope exit, and gives 0 if listen failed.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

int TestEnv::localModeFolder(const QString &folder, QString *error)
{
    const int port = freePort();
    QFile conf(folder + QStringLiteral("/hcperson.conf"));
    if (!conf.open(QIODevice::WriteOnly)) {
        *error = conf.fileName() + QStringLiteral(": ") + conf.errorString();
        return 0;
    }
    // With port 40123 the file reads "[Server]", "DefaultPort=40123", "[Startup]",
    // "StatusPauseMs=0", one per line.
    conf.write(QStringLiteral("[Server]\nDefaultPort=%1\n[Startup]\nStatusPauseMs=0\n").arg(port).toUtf8());
    conf.close();
    ConnSettings cs;
    cs.server = QStringLiteral("127.0.0.1");
    cs.port = QString::number(port);
    cs.stage = QStringLiteral("1");
    // The port is returned only when the settings file is written as well; otherwise 0, with error
    // set by ConnSettings::write.
    return ConnSettings::write(folder + QStringLiteral("/Dedaduruzove.ini"), cs, error) ? port : 0;
}

// Sets the operator and the login flag as a finished login would, without showing any widget.
bool ScriptedLogin::login(QWidget *)
{
    CurrentOperator = QStringLiteral("管理员");
    LoginDone = true;
    return true;
}

void TestEnv::scriptLogin()
{
    // Static, so the pointer handed to setHost stays valid for the rest of the test program.
    static ScriptedLogin host;
    TfrmMain::setHost(&host);
}

bool TestEnv::stageProgramFolder(const QString &dir)
{
    QDir().mkpath(dir + QStringLiteral("/mysql"));
    const QString ini = dir + QStringLiteral("/mysql/my.ini");
    // An existing my.ini in dir is kept; the shipped one is copied only when none is there.
    if (!QFile::exists(ini) && !QFile::copy(QStringLiteral(HC_DIST_DIR "/mysql/my.ini"), ini))
        return false;
    // Makes the file readable and writable by its owner, whatever permissions the copy arrived
    // with.
    QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
    QString err;
    const QString local = dir + QStringLiteral("/persontemp.mdb");
    if (!Schema::createLocalFile(local, &err))
        return false;
    // The tests' workstation has named its company.
    const QString conn = QStringLiteral("hc_test_company");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(local);
        ok = db.open() && QSqlQuery(db).exec(QStringLiteral("update baseset set Title='衡川科技有限公司'"));
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    return ok;
}

bool TestEnv::start(bool shippedServer)
{
    Env &e = env();
    UiHooks::enable(true);
    AppConfig::set(QStringLiteral("Startup/StatusPauseMs"), 0);
    // Cheap password hashes keep fresh databases fast.
    AppConfig::set(QStringLiteral("Security/PasswordHashOps"), 1);
    AppConfig::set(QStringLiteral("Security/PasswordHashMemKiB"), 8);
    e.dir = std::make_unique<QTemporaryDir>();
    const QString dir = e.dir->path();
    AppPaths::setProgramDir(dir);
    if (!stageProgramFolder(dir)) {
        e.error = QStringLiteral("cannot stage the program folder");
        return false;
    }
    // Read before the service exists so that writeConfig can put it into the server configuration.
    e.port = freePort();
    auto service = std::make_unique<LocalDbService>(dir);
    // The network account keeps the setting's password, as in an installation
    // from before each had its own (the tests of a new one make their own folder).
    if (!service->setNetworkPassword(AppConfig::databasePassword(), &e.error))
        return false;
    QStringList fast{QStringLiteral("innodb_flush_log_at_trx_commit=2"),
                     QStringLiteral("innodb_buffer_pool_size=64M"), QStringLiteral("skip-log-bin"),
                     QStringLiteral("innodb_doublewrite=0")};
    // Benchmarks drop all four speed options and run the server with the shipped configuration
    // only.
    if (shippedServer)
        fast.clear();
    // The steps short-circuit in order: the first one that fails fills e.error, and the rest are
    // never run.
    if (!service->writeConfig(e.port, fast, &e.error) || !service->initialise(&e.error) ||
        !service->start(&e.error) || !service->waitReady(120000, &e.error))
        return false;
    // The raw pointer is taken before the move, because the unique_ptr is empty afterwards.
    e.service = service.get();
    e.dm = std::make_unique<TDM>();
    e.dm->adoptService(std::move(service));
    return true;
}

bool TestEnv::freshDatabase()
{
    Env &e = env();
    UiHooks::reset();
    CurrentOperator.clear();
    LoginDone = false;
    LeaveReleased = false;
    SelectedKey.clear();
    // Each test starts from a disconnected data module and from globals cleared of the last test's
    // login and selection.
    e.dm->disconnect();
    if (!e.service->openAdmin(&e.error))
        return false;
    // The schema is rebuilt over the admin connection; the data module is not connected while this
    // runs.
    if (!Schema::recreate(QSqlDatabase::database(e.service->adminConnectionName(), false), &e.error))
        return false;
    IsLocalServer = true;
    ServerHost = QStringLiteral("127.0.0.1");
    ConnParams p = ConnParams::make(true, ServerHost, QString::number(e.port));
    // If this succeeds, the next step runs as 管理员 unless setAdminConnection(true) was called. That
    // step fails, leaving lastError(), when 管理员 has no login state.
    if (!e.dm->connectTo(p, &e.error))
        return false;
    // As after a login: the program runs as the super user's account, whose
    // rights the server checks.
    return e.asAdmin || loginAs(QStringLiteral("管理员"), AppConfig::initialAdminPassword());
}

bool TestEnv::operatorKey(QSqlDatabase admin, const QString &name, const QString &password, QString *account,
                          QString *key)
{
    QSqlQuery q(admin);
    // The join keeps only operators that have a login-state row; with duplicate usernames the
    // first row returned is used.
    q.prepare(QStringLiteral("SELECT o.id, s.kdf FROM `%1`.operator o JOIN `%1`.hc_login_state s ON s.operator_id = o.id "
                             "WHERE o.username = ?").arg(Schema::databaseName()));
    q.addBindValue(name);
    if (!q.exec() || !q.next()) {
        // The same message is given whether the statement failed or found no row; the output
        // pointers are left untouched.
        env().error = QStringLiteral("no account for ") + name;
        return false;
    }
    *account = OperatorAccounts::accountName(q.value(0).toInt());
    *key = OperatorAccounts::derive(q.value(1).toString(), password);
    return true;
}

bool TestEnv::superUserKey(QString *account, QString *key)
{
    return operatorKey(admin(), QStringLiteral("管理员"), AppConfig::initialAdminPassword(), account, key);
}

ConnParams TestEnv::asSuperUser(ConnParams p)
{
    // The result is ignored: when the lookup fails, p comes back with user and userPassword as
    // they were passed in.
    superUserKey(&p.user, &p.userPassword);
    return p;
}

bool TestEnv::loginAs(const QString &name, const QString &password)
{
    QString account, key;
    int code = 0;
    // switchAccount is reached only when the key was derived; either failure leaves its text in
    // env().error.
    return operatorKey(admin(), name, password, &account, &key) &&
           DM->switchAccount(account, key, &code, &env().error);
}

void TestEnv::setAdminConnection(bool admin) { env().asAdmin = admin; }

QSqlDatabase TestEnv::admin()
{
    Env &e = env();
    // Opens the admin connection only when it is closed. A failed open is logged as a warning
    // only, and the connection registered under that name is returned either way, possibly closed.
    QSqlDatabase db = QSqlDatabase::database(e.service->adminConnectionName(), false);
    if (!db.isOpen() && !e.service->openAdmin(&e.error))
        qWarning("admin connection: %s", qPrintable(e.error));
    return QSqlDatabase::database(e.service->adminConnectionName(), false);
}

bool TestEnv::enrol()
{
    Env &e = env();
    return OperatorAccounts::enrol(admin(), false, &e.error);
}

bool TestEnv::reconnectAdmin()
{
    Env &e = env();
    // Uses the same parameters as freshDatabase() but skips the login, so the session stays on the
    // administrator account.
    return e.dm->connectTo(ConnParams::make(true, QStringLiteral("127.0.0.1"), QString::number(e.port)), &e.error);
}

void TestEnv::stop()
{
    Env &e = env();
    // The data module, and with it the service it owns, goes first; the temporary folder is
    // deleted last.
    e.dm.reset();
    e.service = nullptr;
    e.dir.reset();
}

// Empty before start() and after stop().
QString TestEnv::programDir() { return env().dir ? env().dir->path() : QString(); }
int TestEnv::port() { return env().port; }
QString TestEnv::lastError() { return env().error; }

void TestEnv::whenModal(std::function<void(QWidget *)> action)
{
    // Shared pointers keep the try counter and the polling function alive across the timer
    // callbacks, after whenModal has returned.
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [action, tries, poll] {
        QWidget *w = QApplication::activeModalWidget();
        if (w) {
            action(w);
            return;
        }
        // After 500 misses 10 ms apart (about 5 s) polling stops and action is never run; a hit
        // runs action once and stops.
        if (++*tries < 500)
            QTimer::singleShot(10, *poll);
    };
    // The first check runs only once control is back in the event loop, for example after the
    // caller has entered a dialog's exec(). So whenModal must be called before the dialog is
    // opened.
    QTimer::singleShot(0, *poll);
}

QStringList TestEnv::messages()
{
    QStringList out;
    for (const UiHooks::Shown &s : UiHooks::shown())
        out << s.title + QLatin1Char('|') + s.text;
    return out;
}
