// The data module and this computer's own server: noticing that it died,
// bringing it back, and a cluster node's failed start.
#include "data/clusternode.h"
#include "data/hcdata.h"
#include "data/localservice.h"
#include "ground/appconfig.h"
#include <QDir>
#include <QFileInfo>

bool TDM::localServerDown() const { return m_params.local && m_service && m_service->runningPid() == 0; }

bool TDM::reviveLocalServer(QString *error)
{
    // A service brings its server back by itself; the program starts it only
    // when that does not happen soon.
    constexpr int kServiceRestartMs = 8000;
    const int timeout = AppConfig::serverStartTimeoutMs();
    bool up = !m_service->startedByUs() && m_service->waitReady(qMin(kServiceRestartMs, timeout), nullptr) &&
              m_service->runningPid() != 0;
    if (!up)
        up = m_service->start(error) && m_service->waitReady(timeout, error);
    if (up && !ClusterNode::waitSynced(QSqlDatabase::database(m_service->adminConnectionName(), false), timeout, {}, error))
        up = false;
    m_service->closeAdmin();
    return up;
}

void TDM::explainFailedStart(const ClusterNode::SavedState &saved, QString *error) const
{
    if (!error || !m_service->isClusterNode() || !ClusterNode::foundNoCluster(m_service->startLog()))
        return;
    *error = ClusterNode::noClusterAdvice(saved, QFileInfo(m_service->serverFolder()).path());
}
