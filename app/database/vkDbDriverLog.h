// The PostgreSQL ODBC driver's own logs, kept off for this process. The
// driver reads its switches (CommLog, Debug) once per load from its section
// of the system's odbcinst.ini ("PostgreSQL Unicode" or "PostgreSQL ANSI",
// whatever the entry the program names) and falls back to them whenever no
// connection is open, so "CommLog=0" in a connection string does not cover
// the disconnect: the driver then writes into the temporary folder, readable
// by others. Where the system's entry switches a log on, unixODBC is pointed
// at a private copy of the system's driver list with the switches off; the
// data sources stay where they were.
#pragma once

#include <string>

// The text of a driver list with CommLog and Debug set to 0 in the driver's
// own sections; empty when no log there is on (nothing to change).
std::string tDbDriverListWithoutLogs(const std::string& sIni);

// The value for unixODBC's ODBCINSTINI (a name below its system folder) that
// reaches the file sPath from the folder sSystemFolder; empty when either is
// not an absolute path of an existing folder.
std::string tDbNameBelowFolder(const std::string& sSystemFolder, const std::string& sPath);

// Once per process, before its first ODBC call (unixODBC reads where its
// files are once): where the system's driver entry has a log on, writes the
// private copy (mode 0600 in the program's data folder) and names it in the
// environment. A copy that cannot be written is logged and the system's list
// stays in use.
void tDbKeepDriverLogsOff();
