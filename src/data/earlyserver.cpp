#include "data/earlyserver.h"
#include "data/connsettings.h"
#include "data/localservice.h"
#include "ground/appconfig.h"
#include "ground/paths.h"

namespace {
struct Started {
    std::unique_ptr<LocalDbService> service;
    int port = 0;
};
Started &started()
{
    static Started s;
    return s;
}
}

void EarlyServer::start()
{
    if (started().service || !ConnSettings::exists())
        return;  // the connection dialog may still change the port
    int port = 0;
    QString error;
    const ConnSettings settings = ConnSettings::read(ConnSettings::filePath());
    int stage = 0;
    // A workstation of the network runs no server of its own.
    if (!settings.portNumber(&port, &error) || !settings.stageNumber(&stage, &error) || stage != 1)
        return;
    auto service = std::make_unique<LocalDbService>(AppPaths::programDir());
    // A first start makes the data folder in its own step.
    if (!service->isInitialised() || service->runningPid() != 0)
        return;
    if (service->writeConfig(port, {}, &error) && service->start(&error))
        started() = {std::move(service), port};
}

std::unique_ptr<LocalDbService> EarlyServer::take(int *port)
{
    Started s = std::move(started());
    started() = {};
    *port = s.port;
    return std::move(s.service);
}

void EarlyServer::stop()
{
    int port = 0;
    if (std::unique_ptr<LocalDbService> s = take(&port))
        s->release(AppConfig::serverStartTimeoutMs());
}
