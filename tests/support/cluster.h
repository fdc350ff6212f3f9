#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// A three-node MariaDB Galera cluster on loopback ports for the tests of
// several workstations: each node is the server of a program folder of its
// own, started by the program's local-service code; the program under test
// (DM) and the other "workstations" connect in network mode.
namespace Cluster {
constexpr int kNodes = 3;

// Starts the nodes (the first one founds the cluster, the others join it)
// and waits until all three are in sync. Call in initTestCase().
bool start();
// Recreates persondata41 on the first node (it reaches every node) and
// connects DM in network mode to node. Resets the message hooks. Call in init().
bool freshDatabase(int node = 0);
// Stops every node. Call in cleanupTestCase().
void stop();
QString lastError();

int port(int node);
// "127.0.0.1:port" of node, as a workstation names its server.
QString address(int node);
// A workstation's own connection to node (the super user's account), opened when
// closed; a statement that needs to be read at once waits until the node has
// applied everything committed before.
QSqlDatabase workstation(int node);
// A new connection named name to node, made in the calling thread (the
// caller removes it).
QSqlDatabase open(int node, const QString &name);

// The super user's account and its key (the initial password), as a login makes it.
bool superUserKey(QString *account, QString *key);

// Ends node at once (SIGKILL), as a computer switched off.
bool kill(int node);
// Starts node again with its folder and waits until it is back in sync.
bool restart(int node);
bool isRunning(int node);
// Runs sql in persondata41 on node's admin connection; alone: not
// replicated (wsrep_on off), a node made to differ from the others.
bool execAdmin(int node, const QString &sql, bool alone = false);
// A status variable of node (e.g. wsrep_cluster_size), read on its admin connection.
QString status(int node, const QString &name);

// "table|rows|hash" of every table of persondata41 as node holds it: a hash
// of all its rows in primary-key order, every column included.
QStringList tableHashes(int node);
}
