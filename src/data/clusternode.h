#pragma once
#include <QSqlDatabase>
#include <QString>
#include <functional>

// This program folder's server as a member of a Galera cluster: whether it
// is one, what it saved when it stopped, what to do when it finds no
// cluster, and the wait until it serves.
namespace ClusterNode {
// data/grastate.dat: the position the node stopped at (seqno -1: unknown,
// it did not stop cleanly) and whether it may found the cluster again.
struct SavedState {
    bool exists = false;
    QString uuid;
    qint64 seqno = -1;
    bool safeToBootstrap = false;
    // gvwstate.dat: the node was a member of a running cluster when it
    // ended (a power cut); an orderly stop removes it.
    bool viewSaved = false;
};
SavedState savedState(const QString &dataDir);

// Whether a failed start's server log says it found no cluster to join.
bool foundNoCluster(const QString &log);
// What to do, in Chinese, when this node found no cluster: found it here
// again (the command for folder) or start the computer that stopped last.
QString noClusterAdvice(const SavedState &s, const QString &folder);
// The set-up command as the operator types it for folder.
QString command(const QString &folder);

// Waits until the node on admin is a synced member of the cluster (a node
// that is no cluster member at once); progress gets a status line while it
// waits. error: the server's refusal in Chinese, or the time ran out.
bool waitSynced(const QSqlDatabase &admin, int timeoutMs, const std::function<void(const QString &)> &progress,
                QString *error);
}
