#pragma once
#include <QString>
#include <functional>

// The database server's client tools (mariadb-dump, mariadb) run as child
// processes of the program: an argument list and no shell, waited for with a
// time limit, exit status checked. A password goes into an option file that
// only its owner can read and that is removed when the tool has ended.
namespace DbTools {

// Where and as whom the tools connect.
struct Target {
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString database;
    QString socket;  // local mode: the program folder's server socket
    // Network mode: the server's certificate; the tools then connect
    // encrypted and refuse any other certificate.
    QString sslCa;
};
// The data module's current connection.
Target current();

struct Result {
    bool ok = false;
    bool timedOut = false;
    QString error;  // the tool's own error text, or why it could not run
    QString toolText;  // what the tool wrote to its error output (its end)
};

// done and total in bytes; total 0 when unknown.
using Progress = std::function<void(qint64 done, qint64 total)>;

// Called when a tool has run for its time; true gives it the same time again,
// false stops it (also when it has ended meanwhile: its work is not used).
using OnTimeout = std::function<bool()>;

// Dumps the database into file (plain SQL, consistent snapshot, no triggers).
// The file is written under a temporary name beside it and only put in place
// when the dump succeeded; an earlier file of that name is replaced then. timeoutSec <= 0:
// no limit.
Result dump(const Target &t, const QString &file, int timeoutSec, const Progress &progress = {},
            const OnTimeout &onTimeout = {});

// Feeds file to the client tool against t.database, in the tool's sandbox
// (no shell, no files). The file's own lines that choose, create, alter or
// drop a database are left out, so a dump made with its database lines lands
// in t.database; what else reaches beyond it is for the account's rights to refuse.
Result restore(const Target &t, const QString &file, int timeoutSec, const Progress &progress = {},
               const OnTimeout &onTimeout = {});

// The dump tool's last line in a complete file ("-- Dump completed on ...").
bool isCompleteDump(const QString &file);
// The file begins as text (no NUL bytes, valid UTF-8), as every dump does.
bool isText(const QString &file);
// A line of a dump that works on a database as a whole (USE, CREATE / ALTER /
// DROP DATABASE), not on the tables of the current one.
bool choosesDatabase(const QByteArray &line);

// Called once a tool has started and then while it runs, with its pid and the
// option file it reads (tests look at the processes of the machine).
void setWatcher(std::function<void(qint64 pid, const QString &optionFile)> watcher);

QString dumpProgram();
QString clientProgram();
}
