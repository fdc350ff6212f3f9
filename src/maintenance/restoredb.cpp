#include "maintenance/restoredb.h"
#include "data/auditlog.h"
#include "data/hcdata.h"
#include "data/schema.h"
#include "ground/systemtext.h"
#include "data/restoreaccess.h"
#include <QSqlError>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

std::function<bool(RestoreDb::Step)> RestoreDb::stepHook;

namespace {
void unlock()
{
    try {
        DM->scalar(QStringLiteral("select release_lock(?)"), {RestoreAccess::lockName()});
    } catch (const DbError &) {
        // a lost connection has freed it
    }
}

// A local server that has just died is started again by the data module's connection.
void serverBack()
{
    try {
        DM->scalar(QStringLiteral("select 1"));
    } catch (const DbError &) {
        // the caller reports the loss
    }
}

bool stopHere(RestoreDb::Step s) { return RestoreDb::stepHook && !RestoreDb::stepHook(s); }

// The loader account for one restore: the data module's connection unlocks it
// with a new password; the staging database is made, loaded, checked,
// brought up to date and dropped through it alone. Locked again at the end.
class Loader {
public:
    ~Loader() { close(); }

    bool begin(QString *error)
    {
        try {
            m_password = DM->scalar(RestoreAccess::callText(RestoreAccess::beginProcedure())).toString();
        } catch (const DbError &e) {
            // 1305: a server set up by an older version has no such procedure.
            *error = e.code() == 1305 ? notReady() : SystemText::explain(e.message());
            return false;
        }
        if (m_password.isEmpty()) {
            *error = notReady();
            return false;
        }
        m_begun = true;
        return true;
    }
    static QString notReady()
    {
        return QStringLiteral("数据库服务器上还没有数据恢复所用的账户，请先在服务器电脑上用本版本的软件启动一次数据库服务后再试！");
    }
    // Locks the account again (a new password nobody knows).
    void end()
    {
        close();
        if (!m_begun)
            return;
        m_begun = false;
        try {
            DM->exec(RestoreAccess::callText(RestoreAccess::endProcedure()));
        } catch (const DbError &) {
            // locked at the next start of the server computer's program
        }
    }
    // As if the program had been killed: nothing more is sent.
    void abandon()
    {
        close();
        m_begun = false;
    }

    DbTools::Target target(const QString &database) const
    {
        DbTools::Target t = DbTools::current();
        t.user = RestoreAccess::loaderUser();
        t.password = m_password;
        t.database = database;
        return t;
    }
    // Runs sql as the loader; a connection lost is made again once.
    bool exec(const QString &sql, QString *error)
    {
        QSqlQuery q = query(sql, error);
        return q.isActive();
    }
    // The tables of the staging database; false when the server could not be asked.
    bool stagedTables(QSet<QString> *out, QString *error)
    {
        QSqlQuery q = query(QStringLiteral("select table_name from information_schema.tables where table_schema='%1'")
                                .arg(Schema::stagingDatabase()),
                            error);
        if (!q.isActive())
            return false;
        out->clear();
        while (q.next())
            out->insert(q.value(0).toString().toLower());
        return true;
    }
    QSqlDatabase db(QString *error)
    {
        QSqlDatabase d = QSqlDatabase::database(QLatin1String(kConnection), false);
        if (d.isValid() && d.isOpen())
            return d;
        if (!d.isValid()) {
            d = QSqlDatabase::cloneDatabase(DM->db(), QLatin1String(kConnection));
            d.setUserName(RestoreAccess::loaderUser());
            d.setPassword(m_password);
            d.setDatabaseName(QString());
        }
        if (!d.open() && error)
            *error = d.lastError().text();
        return d;
    }
    void close()
    {
        if (QSqlDatabase::contains(QLatin1String(kConnection))) {
            QSqlDatabase::database(QLatin1String(kConnection), false).close();
            QSqlDatabase::removeDatabase(QLatin1String(kConnection));
        }
    }

private:
    static constexpr const char *kConnection = "hc_restore_loader";

    QSqlQuery query(const QString &sql, QString *error)
    {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (attempt > 0)
                serverBack();
            {
                QSqlDatabase d = db(error);
                if (d.isOpen()) {
                    QSqlQuery q(d);
                    if (q.exec(sql))
                        return q;
                    if (error)
                        *error = q.lastError().text();
                    if (!DbError::isConnectionLost(q.lastError().nativeErrorCode().toInt(), q.lastError().text()))
                        return QSqlQuery();
                }
            }
            close();
        }
        return QSqlQuery();
    }

    QString m_password;
    bool m_begun = false;
};

}

QString RestoreDb::loadRefusal(const QString &tool, const QString &file)
{
    static const QRegularExpression re(
        QStringLiteral("ERROR\\s*(\\d*)\\s*(?:\\([0-9A-Z]+\\))?\\s*(?:at line (\\d+))?\\s*:\\s*([^\\n]*)"));
    const QRegularExpressionMatch m = re.match(tool);
    const int code = m.captured(1).toInt();
    const QString line = m.captured(2), text = m.captured(3).trimmed();
    const QString where = line.isEmpty() ? QStringLiteral("备份文件〖%1〗中").arg(file)
                                         : QStringLiteral("备份文件〖%1〗第%2行").arg(file, line);
    const QString detail = QStringLiteral("\n\n详细信息：") + tool.trimmed();
    const QString only = QStringLiteral("备份文件只能恢复本软件的数据，不能恢复！");
    static const QRegularExpression named(QStringLiteral("(?:database|table) ('[^']*'|`[^`]*`(?:\\.`[^`]*`)?)"));
    const QString target = named.match(text).captured(1);
    if (m.hasMatch() && text.contains(QLatin1String("sandbox"), Qt::CaseInsensitive))
        return where + QStringLiteral("是执行程序或读写文件的命令（如 \\!、system、source），已拒绝执行。") + only + detail;
    switch (code) {
    case 1044:
    case 1142:
    case 1143:
        return where +
               QStringLiteral("要访问本次恢复以外的数据%1，已被拒绝。")
                   .arg(target.isEmpty() ? QString() : QStringLiteral("〖%1〗").arg(target)) +
               only + detail;
    case 1045:
    case 1227:
    case 1370:
    case 1410:
        return where + QStringLiteral("要创建账户、授予权限或读写服务器上的文件，已被拒绝。") + only + detail;
    case 4166:
        return where + QStringLiteral("要读取本电脑上的文件，已被拒绝。") + only + detail;
    case 2006:
    case 2013:
    case 2026:
    case 2055:
        break;
    default:
        if (!SystemText::connectionLost(tool) && !tool.contains(QLatin1String("TLS/SSL"), Qt::CaseInsensitive) &&
            !tool.contains(QLatin1String("SSL connection error"), Qt::CaseInsensitive))
            return {};
    }
    return QStringLiteral("数据恢复时与数据库服务器的连接中断（服务器已停止运行或网络中断），请确认数据库服务正常后再试！") + detail;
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
    if (!DbTools::isText(file)) {
        *why = QStringLiteral("文件〖%1〗不是数据备份文件（内容不是文本，可能是其他类型的文件或已损坏），不能恢复！").arg(file);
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

RestoreDb::Outcome RestoreDb::run(const QString &file, int seconds, const DbTools::Progress &progress,
                                  const DbTools::OnTimeout &onTimeout)
{
    Outcome out;
    if (!checkFile(file, &out.error))
        return out;
    const QString stage = stagingDatabase();
    const QString dropStage = QStringLiteral("drop database if exists `%1`").arg(stage);
    try {
        if (!RestoreAccess::lock(DM->db())) {
            out.error = RestoreAccess::busyText();
            return out;
        }
    } catch (const DbError &e) {
        out.error = SystemText::explain(e.message());
        return out;
    }
    Loader loader;
    // Every way out but a stop on the test's word: the staging database
    // dropped, the loader locked, the guard freed.
    bool abandoned = false;
    auto finish = [&](bool drop) {
        if (abandoned)
            return;
        if (drop)
            loader.exec(dropStage, nullptr);
        loader.end();
        unlock();
    };
    auto abandon = [&] {
        abandoned = true;
        loader.abandon();
        return out;
    };
    auto failed = [&](const QString &why) {
        finish(true);
        out.error = why;
        return out;
    };
    QString error;
    if (!loader.begin(&error)) {
        unlock();
        out.error = error;
        return out;
    }
    // What an earlier restore that was stopped left behind goes first.
    if (!loader.exec(dropStage, &error) ||
        !loader.exec(QStringLiteral("create database `%1` character set utf8mb4 collate %2").arg(stage, Schema::collation()),
                     &error))
        return failed(SystemText::explain(error));

    const DbTools::Result r = DbTools::restore(loader.target(stage), file, seconds, progress, onTimeout);
    if (!r.ok) {
        out.timedOut = r.timedOut;
        const QString refused = r.timedOut ? QString() : loadRefusal(r.toolText, file);
        return failed(refused.isEmpty() ? r.error : refused);
    }
    if (stopHere(Step::Loaded))
        return abandon();

    QSet<QString> staged;
    if (!loader.stagedTables(&staged, &error))
        return failed(SystemText::explain(error));
    QStringList missing;
    for (const QString &t : programTables()) {
        // Older databases had no version table; the upgrade below adds it.
        if (!staged.contains(t) && t != QLatin1String("schema_version"))
            missing << t;
    }
    if (!missing.isEmpty())
        return failed(QStringLiteral("备份文件〖%1〗中缺少数据表：%2，不是本软件的完整备份，不能恢复！")
                          .arg(file, missing.join(QStringLiteral("、"))));
    // A backup of an older version gets today's tables and keys before it
    // is swapped in.
    QString upgradeError;
    if (!Schema::upgradeStaged(loader.db(&upgradeError), &upgradeError))
        return failed(QStringLiteral("备份文件〖%1〗的数据结构无法升级到当前版本，不能恢复！\n\n详细信息：").arg(file) +
                      upgradeError);
    if (stopHere(Step::Checked))
        return abandon();
    QString renameError;
    try {
        // Other workstations' open transactions hold the tables: wait a while, not forever.
        DM->exec(QStringLiteral("set session lock_wait_timeout = ?"), {60});
        // Each table of the program: the current one moves aside, the
        // backup's takes its place, in one statement run by the server's
        // own procedure (neither the loader nor the data module's account
        // can rename or drop a table of the personnel database).
        DM->exec(RestoreAccess::callText(QStringLiteral("hc_swap_restore")));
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
            if (loader.stagedTables(&staged, nullptr)) {
                swapped = !staged.contains(QStringLiteral("baseinfo"));
                known = true;
            } else {
                QThread::msleep(500);
            }
        }
        if (!known) {
            loader.end();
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
    if (!swapped)
        return failed(SystemText::explain(renameError));
    // The restored operator table: every operator its account, roles as its rights say.
    try {
        DM->exec(QStringLiteral("call `%1`.`hc_enrol_all`(1)").arg(Schema::databaseName()));
    } catch (const DbError &e) {
        qWarning("operator accounts after a restore: %s", qPrintable(e.message()));
    }
    if (stopHere(Step::Swapped))
        return abandon();
    Audit::event(Audit::Kind::Restore, {{QStringLiteral("file"), QFileInfo(file).fileName()}});
    // The data as they were; a drop that fails leaves them for the next restore.
    finish(true);
    out.ok = true;
    return out;
}
