#pragma once
#include "maintenance/dbtools.h"
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

// Restoring the personnel database from a backup, all or nothing: the backup
// is loaded into a staging database beside the personnel database and
// checked there; only then are all tables swapped in with one RENAME TABLE,
// which the server carries out whole or not at all, also across a crash. A
// stop at any moment leaves the data as they were or the backup's data whole.
namespace RestoreDb {
// The staging database; the tables it replaces wait there under "hcold_"
// until it is dropped.
QString stagingDatabase();
// The tables of the personnel database, as the program creates them.
QStringList programTables();

// The file ends with the dump tool's completion line. Otherwise false with
// the reason to show, naming the file.
bool checkFile(const QString &file, QString *why);

struct Outcome {
    bool ok = false;
    bool timedOut = false;  // stopped after its time on the operator's word
    bool unchanged = true;  // false: the server was lost during the swap, its outcome is not known
    QString error;
};
// Loads, checks and swaps in file with the connection of the data module.
// seconds: the time for the load; onTimeout decides whether to wait longer.
Outcome run(const QString &file, int seconds, const DbTools::Progress &progress = {},
            const DbTools::OnTimeout &onTimeout = {});

// What the client tool's error output says about a load that failed, for the
// clerk: a command or statement of the file that was refused (with its line),
// or a server lost during the load. Empty for any other text.
QString loadRefusal(const QString &toolText, const QString &file);

// The moments of a restore; tests stop there. The hook returning false ends
// the restore on the spot, as if the program had been killed.
enum class Step { Loaded, Checked, Swapped };
extern std::function<bool(Step)> stepHook;
}
