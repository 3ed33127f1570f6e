// Whether the system has asked the program to end (SIGTERM, SIGINT,
// SIGHUP). The toolkit acts on such a signal only when its event loop
// turns; a wait that keeps the loop from turning (a database reconnect in
// a run without a user) asks here, so that it can give up and let the loop
// end the program.
#pragma once

// Records each of those signals as it arrives and hands it on to the
// handler already installed for it (the toolkit's). A signal that has no
// handler of its own is left alone. Called once the handlers are set.
void tWatchTerminationSignals();

// True once one of the watched signals has arrived.
bool tTerminationRequested();

// Forgets an arrival: for tests that raise the signal themselves.
void tForgetTerminationRequest();
