/*
 * Helpers for this folder's Galera node. savedState parses grastate.dat and checks whether
 * gvwstate.dat exists. foundNoCluster scans a failed start's log. noClusterAdvice turns the saved
 * state into Chinese instructions built around command(). waitSynced polls the server's wsrep
 * status until the node is a synced member. Only waitSynced talks to the server; the other
 * functions work on files and text.
 */
#include "data/clusternode.h"
#include "data/hcdata.h"
#include "ground/paths.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

ClusterNode::SavedState ClusterNode::savedState(const QString &dataDir)
{
    SavedState s;
    // Only the existence of gvwstate.dat is tested; its content is never read.
    s.viewSaved = QFile::exists(dataDir + QStringLiteral("/gvwstate.dat"));
    QFile f(dataDir + QStringLiteral("/grastate.dat"));
    // A missing or unreadable grastate.dat gives exists false, seqno -1 and safeToBootstrap false.
    if (!f.open(QIODevice::ReadOnly))
        return s;
    s.exists = true;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        const int colon = line.indexOf(':');
        // Comment lines and lines without a colon are skipped. Splitting at the first colon keeps
        // a value that itself contains colons whole.
        if (line.startsWith('#') || colon < 0)
            continue;
        const QByteArray key = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (key == "uuid")
            s.uuid = QString::fromLatin1(value);
        else if (key == "seqno")
            s.seqno = value.toLongLong();
        else if (key == "safe_to_bootstrap")
            s.safeToBootstrap = value == "1";
    }
    return s;
}

bool ClusterNode::foundNoCluster(const QString &log)
{
    // Other failures to connect (a wrong setting, a port taken) keep the server's own words.
    return log.contains(QLatin1String("failed to reach primary view"), Qt::CaseInsensitive) ||
           (log.contains(QLatin1String("gcs connect failed"), Qt::CaseInsensitive) &&
            log.contains(QLatin1String("timed out"), Qt::CaseInsensitive));
}

QString ClusterNode::command(const QString &folder)
{
    // An installation has it on the path; a built folder beside the program.
    const QString tool = AppPaths::isInstalled()
                             ? QStringLiteral("hcperson-cluster")
                             : QCoreApplication::applicationDirPath() + QStringLiteral("/hcperson-cluster");
    // The result keeps a %1 placeholder for the sub-command, which the caller fills with arg().
    // For example, on an installation the folder x gives "hcperson-cluster %1 /absolute/path/x".
    return tool + QStringLiteral(" %1 ") + QDir::toNativeSeparators(QDir(folder).absolutePath());
}

QString ClusterNode::noClusterAdvice(const SavedState &s, const QString &folder)
{
    const QString head = QStringLiteral("本机的数据库服务器找不到其他数据库服务器：三台数据库电脑组成的集群目前没有在运行。\n");
    const QString found = command(folder).arg(QStringLiteral("found"));
    const QString status = command(folder).arg(QStringLiteral("status"));
    const QString unknown = QStringLiteral("不知道哪台最后停止时，在三台电脑上分别执行：\n    %1\n"
                                           "在位置（seqno）最大的那台电脑上执行“hcperson-cluster found”建立集群。")
                                .arg(status);
    // A start that found no cluster forgets the position in grastate.dat;
    // the mark of the computer that stopped last stays.
    if (s.safeToBootstrap)
        return head + QStringLiteral("本机是最后停止的数据库电脑%1。请以运行本程序的账户在本机执行：\n    %2\n"
                                     "重新建立集群，然后再启动本程序；其他两台电脑的数据库随后会自动加入。")
                          .arg(s.seqno >= 0 ? QStringLiteral("（位置 %1）").arg(s.seqno) : QString(), found);
    if (s.viewSaved)
        return head + QStringLiteral("本机的数据库上次没有正常停止（例如停电）。三台电脑的数据库都启动后，集群会自动恢复："
                                     "请先启动另外两台数据库电脑，然后再启动本程序。\n如果仍然不行，") +
               unknown;
    return head + QStringLiteral("本机不是最后停止的数据库电脑。请先启动最后停止的那台电脑，在那台电脑上执行"
                                 "“hcperson-cluster found”重新建立集群，然后再启动本程序，本机会自动加入。\n") +
           unknown;
}

namespace {
// Maps wsrep_local_state_comment to a Chinese status phrase. An unknown comment is shown as the
// server gives it, and an empty comment counts as still looking for other servers.
QString stateText(const QString &comment)
{
    if (comment.startsWith(QLatin1String("Joining"), Qt::CaseInsensitive))
        return QStringLiteral("正在接收数据");
    if (comment.startsWith(QLatin1String("Joined"), Qt::CaseInsensitive))
        return QStringLiteral("正在补上其他服务器的修改");
    if (comment.startsWith(QLatin1String("Donor"), Qt::CaseInsensitive))
        return QStringLiteral("正在向其他服务器传送数据");
    if (comment.startsWith(QLatin1String("Initialized"), Qt::CaseInsensitive) || comment.isEmpty())
        return QStringLiteral("正在寻找其他数据库服务器");
    return comment;
}
}

bool ClusterNode::waitSynced(const QSqlDatabase &admin, int timeoutMs,
                             const std::function<void(const QString &)> &progress, QString *error)
{
    QSqlQuery q(admin);
    // SHOW is answered also by a node that does not serve yet.
    if (!q.exec(QStringLiteral("SHOW GLOBAL VARIABLES LIKE 'wsrep_on'"))) {
        if (error)
            *error = DbError(q.lastError()).message();
        return false;
    }
    // A server without wsrep_on=ON, or one that returns no row, is not a cluster member and counts
    // as ready at once.
    if (!q.next() || q.value(1).toString().compare(QLatin1String("ON"), Qt::CaseInsensitive) != 0)
        return true;
    // The deadline bounds the whole polling loop; the elapsed timer only supplies the seconds
    // shown in the progress line.
    QDeadlineTimer deadline(timeoutMs);
    QElapsedTimer waited;
    waited.start();
    // comment is declared outside the loop, so the timeout message uses the last state seen even
    // if the final query returned no comment row.
    QString comment;
    int shownSecond = -1;
    while (true) {
        if (!q.exec(QStringLiteral("SHOW GLOBAL STATUS WHERE Variable_name IN "
                                   "('wsrep_ready', 'wsrep_local_state_comment')"))) {
            if (error)
                *error = DbError(q.lastError()).message();
            return false;
        }
        // Both rows must agree before the wait ends: wsrep_ready must be ON and the comment must
        // be exactly Synced.
        bool ready = false;
        while (q.next()) {
            const QString name = q.value(0).toString().toLower();
            if (name == QLatin1String("wsrep_ready"))
                ready = q.value(1).toString().compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0;
            else
                comment = q.value(1).toString();
        }
        if (ready && comment == QLatin1String("Synced"))
            return true;
        const int second = int(waited.elapsed() / 1000);
        // progress is called at most once per whole second waited. For example, polls at 0.1 s and
        // 0.9 s both map to second 0, so only the first one reports.
        if (progress && second != shownSecond) {
            shownSecond = second;
            progress(QStringLiteral("正在与其他数据库服务器同步…（%1，已等待 %2 秒）").arg(stateText(comment)).arg(second));
        }
        // The deadline is checked only after a poll, so even a timeoutMs of 0 runs one status
        // query.
        if (deadline.hasExpired()) {
            if (error)
                *error = QStringLiteral("本机的数据库服务器在规定时间内没有与其他数据库服务器同步完成（%1），请稍后重试！")
                             .arg(stateText(comment));
            return false;
        }
        // Events are processed between polls so a calling GUI keeps responding. The 100 ms sleep
        // then limits the loop to roughly ten polls a second.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(100);
    }
}
