#include "maintenance/dbtools.h"
#include "data/hcdata.h"
#include "ground/systemtext.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
std::function<void(qint64, const QString &)> &watcher()
{
    static std::function<void(qint64, const QString &)> w;
    return w;
}

QString findTool(const QStringList &names)
{
    for (const QString &n : names) {
        const QString p = QStandardPaths::findExecutable(n);
        if (!p.isEmpty())
            return p;
    }
    return {};
}

// An option-file value in double quotes; the reader undoes these escapes.
QString quoted(QString v)
{
    v.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    v.replace(QLatin1Char('"'), QLatin1String("\\\""));
    v.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

// A [client] option file in a private temporary folder, readable only by the
// owner; removed with this object.
class OptionFile {
public:
    bool write(const DbTools::Target &t, QString *error)
    {
        if (!m_dir.isValid()) {
            *error = QStringLiteral("无法创建临时文件夹：%1").arg(m_dir.errorString());
            return false;
        }
        m_path = m_dir.filePath(QStringLiteral("client.cnf"));
        QFile f(m_path);
        // Owner-only before anything is written into it.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
            !f.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
            *error = QStringLiteral("无法写入临时文件：%1").arg(f.errorString());
            return false;
        }
        QString text = QStringLiteral("[client]\n");
        if (!t.password.isEmpty())
            text += QStringLiteral("password=") + quoted(t.password) + QLatin1Char('\n');
        if (f.write(text.toUtf8()) < 0 || !f.flush()) {
            *error = QStringLiteral("无法写入临时文件：%1").arg(f.errorString());
            return false;
        }
        return true;
    }
    QString path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// Common arguments: the option file first (the tools require that), then the
// connection.
QStringList connectionArgs(const OptionFile &opt, const DbTools::Target &t)
{
    QStringList a{QStringLiteral("--defaults-file=") + opt.path(),
                  QStringLiteral("--default-character-set=utf8mb4")};
    if (!t.socket.isEmpty())
        a << QStringLiteral("--protocol=socket") << QStringLiteral("--socket=") + t.socket;
    else if (!t.host.isEmpty())
        a << QStringLiteral("--host=") + t.host;
    // A port given with the socket would make the client use TCP.
    if (t.port > 0 && t.socket.isEmpty())
        a << QStringLiteral("--port=") + QString::number(t.port);
    if (!t.user.isEmpty())
        a << QStringLiteral("--user=") + t.user;
    if (!t.sslCa.isEmpty() && t.socket.isEmpty())
        a << QStringLiteral("--ssl") << QStringLiteral("--ssl-ca=") + t.sslCa;
    return a;
}

struct Job {
    QString program;
    QStringList args;
    QString feed;    // file streamed to standard input (database lines left out), or empty
    QString output;  // file for standard output, or empty
    QString optionFile;
    QString concerns;  // the file the tool writes, named in its messages
    int timeoutSec = 0;
    qint64 total = 0;
    DbTools::Progress progress;
    DbTools::OnTimeout onTimeout;
};

// Streams a dump to the tool's standard input a line at a time, keeping a
// few megabytes in the pipe, and leaves out the lines that choose a database.
class Feeder {
public:
    bool open(const QString &file, QString *error)
    {
        m_in.setFileName(file);
        if (!m_in.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("无法读取文件〖%1〗：%2").arg(file, m_in.errorString());
            return false;
        }
        return true;
    }
    void pump(QProcess &p)
    {
        if (m_closed)
            return;
        while (p.bytesToWrite() < (4 << 20) && !m_in.atEnd()) {
            const QByteArray line = m_in.readLine();
            if (line.isEmpty())
                break;
            // A line left out stays as an empty line, so the tool's line
            // numbers are the file's.
            p.write(DbTools::choosesDatabase(line) ? QByteArray("\n") : line);
        }
        if (m_in.atEnd() && p.bytesToWrite() == 0) {
            p.closeWriteChannel();
            m_closed = true;
        }
    }
    // Bytes of the file handed to the tool so far.
    qint64 done(const QProcess &p) const { return qMax<qint64>(0, m_in.pos() - p.bytesToWrite()); }

private:
    QFile m_in;
    bool m_closed = false;
};

DbTools::Result runJob(const Job &job)
{
    DbTools::Result r;
    if (job.program.isEmpty()) {
        r.error = QStringLiteral("没有找到数据库工具程序，请重新安装软件解决！");
        return r;
    }
    Feeder feeder;
    if (!job.feed.isEmpty() && !feeder.open(job.feed, &r.error))
        return r;
    QProcess p;
    p.setProgram(job.program);
    p.setArguments(job.args);
    if (job.feed.isEmpty())
        p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(job.output.isEmpty() ? QProcess::nullDevice() : job.output, QIODevice::Truncate);

    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart || e == QProcess::Crashed)
            loop.quit();
    });
    p.start();
    if (!p.waitForStarted(30000)) {
        r.error = QStringLiteral("无法启动 %1：%2").arg(QFileInfo(job.program).fileName(), p.errorString());
        return r;
    }
    const qint64 pid = p.processId();
    if (!job.feed.isEmpty()) {
        QObject::connect(&p, &QProcess::bytesWritten, &loop, [&] { feeder.pump(p); });
        feeder.pump(p);
    }
    QDeadlineTimer deadline = job.timeoutSec > 0 ? QDeadlineTimer(qint64(job.timeoutSec) * 1000)
                                                 : QDeadlineTimer(QDeadlineTimer::Forever);
    auto report = [&] {
        if (!job.progress)
            return;
        const qint64 done = job.feed.isEmpty() ? QFileInfo(job.output).size() : feeder.done(p);
        job.progress(done, job.total);
    };
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (p.state() == QProcess::NotRunning) {
            loop.quit();
            return;
        }
        if (watcher())
            watcher()(pid, job.optionFile);
        report();
        if (!deadline.hasExpired())
            return;
        // The tool goes on while the operator is asked; "no" stops the job
        // also when the tool has ended meanwhile.
        tick.stop();
        const bool wait = job.onTimeout && job.onTimeout();
        if (!wait) {
            r.timedOut = true;
            loop.quit();
        } else if (p.state() == QProcess::NotRunning) {
            loop.quit();
        } else {
            deadline = QDeadlineTimer(qint64(job.timeoutSec) * 1000);
            tick.start();
        }
    });
    if (watcher())
        watcher()(pid, job.optionFile);
    if (p.state() != QProcess::NotRunning) {
        tick.start();
        // The window keeps painting; input waits until the tool has ended.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        tick.stop();
    }
    if (r.timedOut) {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(10000);
        }
        r.error = QStringLiteral("%1 在规定时间内没有完成，已被停止。").arg(QFileInfo(job.program).fileName());
        return r;
    }
    p.waitForFinished(-1);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    r.toolText = err.right(2000);
    if (p.exitStatus() != QProcess::NormalExit) {
        r.error = err.isEmpty() ? QStringLiteral("%1 异常结束：%2").arg(QFileInfo(job.program).fileName(), p.errorString())
                                : SystemText::explain(err.right(2000), job.concerns);
        return r;
    }
    if (p.exitCode() != 0) {
        r.error = err.isEmpty() ? QStringLiteral("%1 返回错误代码 %2。").arg(QFileInfo(job.program).fileName()).arg(p.exitCode())
                                : SystemText::explain(err.right(2000), job.concerns);
        return r;
    }
    report();
    r.ok = true;
    r.error = err;
    return r;
}

qint64 databaseSize(const QString &database)
{
    if (!DM || !DM->isConnected())
        return 0;
    try {
        return DM->scalar(QStringLiteral("select sum(data_length) from information_schema.tables where table_schema=?"),
                          {database})
            .toLongLong();
    } catch (const DbError &) {
        return 0;
    }
}
}

void DbTools::setWatcher(std::function<void(qint64, const QString &)> w) { watcher() = std::move(w); }

QString DbTools::dumpProgram() { return findTool({QStringLiteral("mariadb-dump"), QStringLiteral("mysqldump")}); }
QString DbTools::clientProgram() { return findTool({QStringLiteral("mariadb"), QStringLiteral("mysql")}); }

DbTools::Target DbTools::current()
{
    Target t;
    const QSqlDatabase db = DM->db();
    t.host = db.hostName();
    t.port = db.port();
    t.user = db.userName();
    t.password = db.password();
    t.database = db.databaseName();
    // Local mode reaches this folder's server through its socket.
    // A workstation reaches the server encrypted, checked against its certificate.
    for (const QString &opt : db.connectOptions().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (opt.trimmed().startsWith(QLatin1String("UNIX_SOCKET=")))
            t.socket = opt.trimmed().mid(12);
        else if (opt.trimmed().startsWith(QLatin1String("SSL_CA=")))
            t.sslCa = opt.trimmed().mid(7);
    }
    return t;
}

DbTools::Result DbTools::dump(const Target &t, const QString &file, int timeoutSec, const Progress &progress,
                              const OnTimeout &onTimeout)
{
    Result r;
    const QFileInfo target(file);
    // The dump goes to a temporary file beside the target, so a failed dump
    // neither leaves a half-written file nor destroys an earlier one.
    QTemporaryFile part(target.absolutePath() + QLatin1Char('/') + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!part.open()) {
        r.error = QStringLiteral("无法在文件夹〖%1〗中写入备份文件：%2")
                      .arg(target.absolutePath(), SystemText::notWritable(part.errorString(), target.absolutePath()));
        return r;
    }
    part.close();
    OptionFile opt;
    if (!opt.write(t, &r.error))
        return r;
    Job job;
    job.program = dumpProgram();
    job.args = connectionArgs(opt, t);
    // Triggers belong to the database, not to a backup: the change log's are
    // made again on the restored tables.
    job.args << QStringLiteral("--single-transaction") << QStringLiteral("--hex-blob") << QStringLiteral("--skip-triggers")
             << QStringLiteral("--no-tablespaces") << t.database;
    job.output = part.fileName();
    job.concerns = file;
    job.optionFile = opt.path();
    job.timeoutSec = timeoutSec;
    job.total = databaseSize(t.database);
    job.progress = progress;
    job.onTimeout = onTimeout;
    r = runJob(job);
    if (!r.ok)
        return r;  // the temporary file goes with `part`
    if (!isCompleteDump(part.fileName())) {
        r.ok = false;
        r.error = QStringLiteral("备份文件不完整：%1").arg(r.error);
        return r;
    }
    // rename(2) replaces an existing file in one step.
    if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(file).constData()) != 0) {
        r.ok = false;
        r.error = QStringLiteral("无法写入备份文件〖%1〗：%2")
                      .arg(file, SystemText::explain(QString::fromLocal8Bit(std::strerror(errno))));
        return r;
    }
    part.setAutoRemove(false);
    return r;
}

DbTools::Result DbTools::restore(const Target &t, const QString &file, int timeoutSec, const Progress &progress,
                                 const OnTimeout &onTimeout)
{
    Result r;
    OptionFile opt;
    if (!opt.write(t, &r.error))
        return r;
    Job job;
    job.program = clientProgram();
    job.args = connectionArgs(opt, t);
    // The error line alone, without the statement (which can be megabytes long).
    // A backup holds statements only: the client's own commands that reach
    // files or programs (\!, system, source, tee ...) and LOAD DATA LOCAL are refused.
    job.args << QStringLiteral("--batch") << QStringLiteral("--skip-print-query-on-error") << QStringLiteral("--sandbox")
             << QStringLiteral("--local-infile=0") << t.database;
    job.feed = file;
    job.optionFile = opt.path();
    job.timeoutSec = timeoutSec;
    job.total = QFileInfo(file).size();
    job.progress = progress;
    job.onTimeout = onTimeout;
    return runJob(job);
}

bool DbTools::isCompleteDump(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    f.seek(qMax<qint64>(0, f.size() - 4096));
    const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
    return lines.last().trimmed().startsWith("-- Dump completed");
}

bool DbTools::isText(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(64 * 1024);
    if (head.contains('\0'))
        return false;
    // A character cut at the end of the block is no fault.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(head);
    Q_UNUSED(text);
    return !utf8.hasError();
}

bool DbTools::choosesDatabase(const QByteArray &line)
{
    // Also in the dump tool's versioned comments: /*!40000 DROP DATABASE ...*/
    static const QRegularExpression re(
        QStringLiteral("^\\s*(/\\*!\\d*\\s*)?(USE(\\s|`|;|$)|(CREATE|ALTER|DROP)\\s+(DATABASE|SCHEMA)\\b)"),
        QRegularExpression::CaseInsensitiveOption);
    if (line.size() > 4096)
        return false;
    return re.match(QString::fromUtf8(line)).hasMatch();
}
