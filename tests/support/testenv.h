#pragma once
#include "data/hcdata.h"
#include "mainwindow/mainwindow.h"
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// The main window's login by script: 管理员, without the login dialog.
class ScriptedLogin : public MainWindowHost {
public:
    bool login(QWidget *parent) override;
};

// The test fixture: one private MariaDB server per test program, started by
// the program's own local-service code in a temporary program folder on a
// free port; each test gets a freshly created database.
namespace TestEnv {
// Prepares the temporary program folder (local file, server configuration),
// starts the server and creates the data module. Call in initTestCase().
// The tests' server trades durability for speed; shippedServer keeps the
// program's own server configuration (benchmarks).
bool start(bool shippedServer = false);
// Recreates persondata41 with schema and first rows and connects DM to it
// as the super user's account (the server checks its rights, as after a
// login), or as the server's administrator after setAdminConnection(true).
// Also resets the message hooks. Call in init().
bool freshDatabase();
void setAdminConnection(bool admin);
// An operator's account and the key of password, as a login makes them, read
// on a connection of the server's administrator.
bool operatorKey(QSqlDatabase admin, const QString &name, const QString &password, QString *account, QString *key);
// The super user's account and key (the initial password), as a login makes them.
bool superUserKey(QString *account, QString *key);
// Connection parameters that log in as the super user's account.
ConnParams asSuperUser(ConnParams p);
// The connection goes on as the operator's account (false: lastError()).
bool loginAs(const QString &name, const QString &password);
// Stops the server. Call in cleanupTestCase().
void stop();

QString programDir();
int port();
QString lastError();

// Makes an empty program folder like the staged one (local file, server
// configuration) in dir; no server is started.
bool stageProgramFolder(const QString &dir);
int freePort();
// Sets folder for local mode on a free port (a settings file, status lines
// without their pauses); the port, or 0 with error set.
int localModeFolder(const QString &folder, QString *error);

// The server's administrator connection (the account running the tests,
// every right), opened when needed.
QSqlDatabase admin();
// Every operator row gets its account (as the program's start does).
bool enrol();
// The connection goes back to the administrator account (after a test logged in).
bool reconnectAdmin();

// The main windows log in by script (ScriptedLogin).
void scriptLogin();

// Runs action on the next modal widget that appears (polls for up to 5 s).
void whenModal(std::function<void(QWidget *)> action);
// Texts of every message shown since the last reset, one per entry "title|text".
QStringList messages();
}
