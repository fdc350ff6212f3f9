#pragma once
#include <QString>
#include <QStringList>

// Setting up this program folder's server as one of the three nodes of a
// Galera cluster, founding the cluster and joining it (hcperson-cluster).
// Each step says what it did in lines for the operator; a failure in error.
namespace ClusterSetup {
struct Options {
    QString node;          // this computer's address
    QStringList members;   // every node's address, "host" or "host:port"
    int port = 0;          // the database port (0: keep the one set)
    int gcommPort = 4567;  // group communication
    int istPort = 4568;    // incremental transfer
    int sstPort = 4444;    // full transfer
};
// The lines of [mysqld] a node's my.ini gets.
QStringList galeraKeys(const Options &o);
// Writes them and the folder's places into folder's my.ini.
bool setup(const QString &folder, const Options &o, QStringList *done, QString *error);
// The first computer, or the one that stopped last: finds its position
// (--wsrep-recover), marks it safe to found, founds the cluster and waits
// until its server serves.
bool found(const QString &folder, QStringList *done, QString *error);
// Another computer: takes the network key of the first, starts its server,
// which joins the cluster and gets a full copy, and waits until it is synced.
bool join(const QString &folder, const QString &keyFile, QStringList *done, QString *error);
// Starts the server as a member of the running cluster (after a stop).
bool start(const QString &folder, QStringList *done, QString *error);
// Shuts the server down cleanly.
bool stop(const QString &folder, QStringList *done, QString *error);
// Position, running state and cluster state of the node.
QStringList status(const QString &folder);
// The position found by --wsrep-recover ("uuid:seqno"), empty on failure.
QString recoverPosition(const QString &folder, QString *error);
}
