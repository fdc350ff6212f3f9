#pragma once
#include <memory>

class LocalDbService;

// This folder's server, started first thing when the settings file names its
// port and the data folder exists, so that its start runs while the program
// loads and builds its windows. The data module takes it over.
namespace EarlyServer {
void start();
// The started server and the port its configuration was written for
// (nullptr and 0 when none was started).
std::unique_ptr<LocalDbService> take(int *port);
// Stops a started server nobody took over (LocalDbService::release).
void stop();
}
