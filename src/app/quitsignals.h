#pragma once
// SIGTERM, SIGINT and SIGHUP end the program the normal way (the event loop
// quits, the database server this program started is shut down cleanly).
void installQuitSignals();
