#include "maintenance/dbtools.h"
#include "data/hcdata.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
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
    return a;
}

// Position of the tool's standard input in its file (Linux), or -1.
qint64 stdinPosition(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/fdinfo/0").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &l : lines)
        if (l.startsWith("pos:"))
            return l.mid(4).trimmed().toLongLong();
    return -1;
}

struct Job {
    QString program;
    QStringList args;
    QString input;   // file for standard input, or empty
    QString output;  // file for standard output, or empty
    QString optionFile;
    int timeoutSec = 0;
    qint64 total = 0;
    DbTools::Progress progress;
    bool readsInput = false;  // progress from the input position, else from the output size
};

DbTools::Result runJob(const Job &job)
{
    DbTools::Result r;
    if (job.program.isEmpty()) {
        r.error = QStringLiteral("没有找到数据库工具程序，请重新安装软件解决！");
        return r;
    }
    QProcess p;
    p.setProgram(job.program);
    p.setArguments(job.args);
    if (!job.input.isEmpty())
        p.setStandardInputFile(job.input);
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
    const QDeadlineTimer deadline = job.timeoutSec > 0 ? QDeadlineTimer(qint64(job.timeoutSec) * 1000)
                                                       : QDeadlineTimer(QDeadlineTimer::Forever);
    auto report = [&] {
        if (!job.progress)
            return;
        qint64 done = 0;
        if (job.readsInput)
            done = qMax<qint64>(0, stdinPosition(pid));
        else
            done = QFileInfo(job.output).size();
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
        if (deadline.hasExpired()) {
            r.timedOut = true;
            loop.quit();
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
        p.kill();
        p.waitForFinished(10000);
        r.error = QStringLiteral("%1 在规定时间内没有完成，已被停止。").arg(QFileInfo(job.program).fileName());
        return r;
    }
    p.waitForFinished(-1);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    if (p.exitStatus() != QProcess::NormalExit) {
        r.error = err.isEmpty() ? QStringLiteral("%1 异常结束：%2").arg(QFileInfo(job.program).fileName(), p.errorString())
                                : err.right(2000);
        return r;
    }
    if (p.exitCode() != 0) {
        r.error = err.isEmpty() ? QStringLiteral("%1 返回错误代码 %2。").arg(QFileInfo(job.program).fileName()).arg(p.exitCode())
                                : err.right(2000);
        return r;
    }
    report();
    r.ok = true;
    r.error = err;
    return r;
}

// The dump tool ends a complete file with this comment line.
bool dumpComplete(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = f.size();
    f.seek(qMax<qint64>(0, size - 200));
    return f.readAll().contains("-- Dump completed");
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
    for (const QString &opt : db.connectOptions().split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (opt.trimmed().startsWith(QLatin1String("UNIX_SOCKET=")))
            t.socket = opt.trimmed().mid(12);
    return t;
}

DbTools::Result DbTools::dump(const Target &t, const QString &file, int timeoutSec, const Progress &progress)
{
    Result r;
    const QFileInfo target(file);
    // The dump goes to a temporary file beside the target, so a failed dump
    // neither leaves a half-written file nor destroys an earlier one.
    QTemporaryFile part(target.absolutePath() + QLatin1Char('/') + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!part.open()) {
        r.error = QStringLiteral("无法在文件夹〖%1〗中写入备份文件：%2").arg(target.absolutePath(), part.errorString());
        return r;
    }
    part.close();
    OptionFile opt;
    if (!opt.write(t, &r.error))
        return r;
    Job job;
    job.program = dumpProgram();
    job.args = connectionArgs(opt, t);
    job.args << QStringLiteral("--single-transaction") << QStringLiteral("--hex-blob")
             << QStringLiteral("--no-tablespaces") << t.database;
    job.output = part.fileName();
    job.optionFile = opt.path();
    job.timeoutSec = timeoutSec;
    job.total = databaseSize(t.database);
    job.progress = progress;
    r = runJob(job);
    if (!r.ok)
        return r;  // the temporary file goes with `part`
    if (!dumpComplete(part.fileName())) {
        r.ok = false;
        r.error = QStringLiteral("备份文件不完整：%1").arg(r.error);
        return r;
    }
    // rename(2) replaces an existing file in one step.
    if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(file).constData()) != 0) {
        r.ok = false;
        r.error = QStringLiteral("无法写入备份文件〖%1〗：%2").arg(file, QString::fromLocal8Bit(std::strerror(errno)));
        return r;
    }
    part.setAutoRemove(false);
    return r;
}

DbTools::Result DbTools::restore(const Target &t, const QString &file, int timeoutSec, const Progress &progress)
{
    Result r;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        r.error = QStringLiteral("无法读取文件〖%1〗：%2").arg(file, in.errorString());
        return r;
    }
    const qint64 size = in.size();
    in.close();
    OptionFile opt;
    if (!opt.write(t, &r.error))
        return r;
    Job job;
    job.program = clientProgram();
    job.args = connectionArgs(opt, t);
    // The error line alone, without the statement (which can be megabytes long).
    job.args << QStringLiteral("--batch") << QStringLiteral("--skip-print-query-on-error") << t.database;
    job.input = file;
    job.optionFile = opt.path();
    job.timeoutSec = timeoutSec;
    job.total = size;
    job.progress = progress;
    job.readsInput = true;
    return runJob(job);
}
