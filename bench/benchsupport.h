#pragma once
#include <functional>

class FloorClient;

// What every benchmark program shares.
namespace Bench {
// An offscreen application, message boxes answered by script and a private
// server with the program's own configuration (the figures are what a user
// gets). setUp registers the benchmarks; a result of 0 or more ends the
// program with it instead of running them (a mode of its own). tearDown frees
// what the benchmarks hold before the server stops.
int main(int argc, char **argv, const std::function<int(int &argc, char **argv)> &setUp,
         const std::function<void()> &tearDown = {});
// Resident memory of this process in MB (Linux).
double residentMb();
// The floor client through the local server's socket as the program's own
// account, as the program connects in local mode.
bool connectLocal(FloorClient &c);
// The change log's triggers on (as the program makes them) or dropped, to
// time the same work with and without the log.
void setChangeLog(bool on);
}
