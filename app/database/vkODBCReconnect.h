// The reconnect loop that every database operation of the ODBC document
// source runs after a failed call that lost the connection.
#pragma once

class tcODBC;

// Keeps a modal progress dialog up and tries tcODBC::Reconnect every half
// second. True: reconnected, the caller repeats its step. False: the user
// cancelled; the automatic backup and an error log were written, the
// application was asked to exit and the caller fails. GUI thread only.
bool tODBCHandleReconnect(tcODBC* pSource, const char* sFile, int nLine);
// The back end names its call sites "ODBC" and the line.
#define ODBC_HANDLE_RECONNECT(pSource) tODBCHandleReconnect((pSource), "ODBC", __LINE__)

// Whether a reconnect loop is waiting now; timer work that would reach a
// database source stays away meanwhile.
bool tODBCReconnectRunning();
// Whether a cancelled reconnect asked the application to exit.
bool tODBCExitRequested();
// Tests start afresh.
void tODBCResetExitRequest();
