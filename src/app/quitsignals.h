#pragma once
// SIGTERM, SIGINT and SIGHUP end the program the normal way (the event loop
// quits, the database server this program started is shut down cleanly).

// Catches them from here on, before the application object exists: a signal
// then only sets quitRequested(), and start-up looks at it between its steps.
void catchQuitSignals();
// From here on (the application object made), a signal also ends the event
// loop; one that came before does so once the loop runs.
void installQuitSignals();
// True once one of them came.
bool quitRequested();
