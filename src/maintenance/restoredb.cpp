#include "maintenance/restoredb.h"
#include "data/auditlog.h"
#include "data/hcdata.h"
#include "data/schema.h"
#include "ground/systemtext.h"
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

std::function<bool(RestoreDb::Step)> RestoreDb::stepHook;

namespace {
// Held on the data module's connection for the whole restore, so two
// workstations never share the staging database; the server frees it when the
// connection ends.
const char *kLockName = "persondata41_restore";

QSet<QString> tablesOf(const QString &database)
{
    QSet<QString> out;
    QSqlQuery q = DM->run(QStringLiteral("select table_name from information_schema.tables where table_schema=?"),
                          {database});
    while (q.next())
        out.insert(q.value(0).toString().toLower());
    return out;
}

bool lock()
{
    try {
        return DM->scalar(QStringLiteral("select get_lock(?, 0)"), {QString::fromLatin1(kLockName)}).toInt() == 1;
    } catch (const DbError &e) {
        // A cluster node has no named locks: go on without the guard.
        if (e.code() == 1235)
            return true;
        throw;
    }
}

void unlock()
{
    try {
        DM->scalar(QStringLiteral("select release_lock(?)"), {QString::fromLatin1(kLockName)});
    } catch (const DbError &) {
        // a lost connection has freed it
    }
}

void dropStaging()
{
    try {
        DM->exec(QStringLiteral("drop database if exists `%1`").arg(RestoreDb::stagingDatabase()));
    } catch (const DbError &) {
        // left for the next restore to drop
    }
}

bool stopHere(RestoreDb::Step s) { return RestoreDb::stepHook && !RestoreDb::stepHook(s); }

QString busyText()
{
    return QStringLiteral("另一台电脑正在恢复数据，请等它完成后再试！当前数据没有任何改变。");
}
}

QString RestoreDb::stagingDatabase() { return Schema::stagingDatabase(); }

QStringList RestoreDb::programTables() { return Schema::tables(); }

bool RestoreDb::checkFile(const QString &file, QString *why)
{
    const QFileInfo fi(file);
    if (!fi.isFile() || !fi.isReadable()) {
        *why = QStringLiteral("无法读取备份文件〖%1〗，文件不存在或没有读取权限，不能恢复！").arg(file);
        return false;
    }
    if (!DbTools::isCompleteDump(file)) {
        *why = QStringLiteral("备份文件〖%1〗不完整：文件末尾缺少备份完成的标记（-- Dump completed），"
                              "可能在备份或复制时被中断。为了数据安全不能恢复！")
                   .arg(file);
        return false;
    }
    return true;
}

bool RestoreDb::clearLeftovers(QString *error)
{
    try {
        if (!lock()) {
            if (error)
                *error = busyText();
            return false;
        }
        DM->exec(QStringLiteral("drop database if exists `%1`").arg(stagingDatabase()));
        unlock();
        return true;
    } catch (const DbError &e) {
        unlock();
        if (error)
            *error = e.message();
        return false;
    }
}

RestoreDb::Outcome RestoreDb::run(const QString &file, int seconds, const DbTools::Progress &progress,
                                  const DbTools::OnTimeout &onTimeout)
{
    Outcome out;
    if (!checkFile(file, &out.error))
        return out;
    const QString live = Schema::databaseName();
    const QString stage = stagingDatabase();
    try {
        if (!lock()) {
            out.error = busyText();
            return out;
        }
        // What an earlier restore that was stopped left behind.
        DM->exec(QStringLiteral("drop database if exists `%1`").arg(stage));
        DM->exec(QStringLiteral("create database `%1` character set utf8mb4 collate %2").arg(stage, Schema::collation()));
    } catch (const DbError &e) {
        unlock();
        out.error = SystemText::explain(e.message());
        return out;
    }

    DbTools::Target target = DbTools::current();
    target.database = stage;
    const DbTools::Result r = DbTools::restore(target, file, seconds, progress, onTimeout);
    if (!r.ok) {
        dropStaging();
        unlock();
        out.timedOut = r.timedOut;
        out.error = r.error;
        return out;
    }
    if (stopHere(Step::Loaded))
        return out;

    try {
        const QSet<QString> staged = tablesOf(stage);
        QStringList missing;
        for (const QString &t : programTables()) {
            // Older databases had no version table; the upgrade below adds it.
            if (!staged.contains(t) && t != QLatin1String("schema_version"))
                missing << t;
        }
        if (!missing.isEmpty()) {
            dropStaging();
            unlock();
            out.error = QStringLiteral("备份文件〖%1〗中缺少数据表：%2，不是本软件的完整备份，不能恢复！")
                            .arg(file, missing.join(QStringLiteral("、")));
            return out;
        }
        // A backup of an older version gets today's tables and keys before it
        // is swapped in.
        QString upgradeError;
        if (!Schema::upgradeStaged(DM->db(), &upgradeError)) {
            dropStaging();
            unlock();
            out.error = QStringLiteral("备份文件〖%1〗的数据结构无法升级到当前版本，不能恢复！\n\n详细信息：").arg(file) +
                        upgradeError;
            return out;
        }
        if (stopHere(Step::Checked))
            return out;
        // Other workstations' open transactions hold the tables: wait a while, not forever.
        DM->exec(QStringLiteral("set session lock_wait_timeout = ?"), {60});
    } catch (const DbError &e) {
        dropStaging();
        unlock();
        out.error = SystemText::explain(e.message());
        return out;
    }
    QString renameError;
    try {
        // Each table of the program: the current one moves aside, the
        // backup's takes its place, in one statement run by the server's
        // own procedure (the network account cannot drop or rename tables).
        DM->exec(QStringLiteral("call `%1`.`hc_swap_restore`()").arg(live));
    } catch (const DbError &e) {
        renameError = e.message();
    }
    // After a lost connection the statement may have been carried out or not
    // (never in part): the staging database tells which.
    bool swapped = renameError.isEmpty();
    if (!swapped) {
        // A server that has just died may take a moment to come back.
        bool known = false;
        for (int attempt = 0; attempt < 20 && !known; ++attempt) {
            try {
                swapped = !tablesOf(stage).contains(QStringLiteral("baseinfo"));
                known = true;
            } catch (const DbError &) {
                QThread::msleep(500);
            }
        }
        if (!known) {
            out.unchanged = false;
            out.error = QStringLiteral("数据恢复时与数据库服务器的连接中断，无法确认恢复是否已完成（数据保持原样，"
                                       "或已完整恢复为备份的数据，不会只恢复一部分）。请重新启动软件后查看数据。\n\n详细信息：") +
                        renameError;
            return out;
        }
    }
    try {
        DM->exec(QStringLiteral("set session lock_wait_timeout = default"));
    } catch (const DbError &) {
        // a new connection has the default
    }
    if (!swapped) {
        dropStaging();
        unlock();
        out.error = SystemText::explain(renameError);
        return out;
    }
    if (stopHere(Step::Swapped))
        return out;
    Audit::event(Audit::Kind::Restore, {{QStringLiteral("file"), QFileInfo(file).fileName()}});
    // The data as they were; a drop that fails leaves them for the next restore.
    dropStaging();
    unlock();
    out.ok = true;
    return out;
}
