// Load-on-demand guards: before code reads or changes an entry's content it
// asks one of these, which has the current IO load the entry (or every
// entry) and refuses loads that start inside another load. Also the
// registry flags of the current IO's type and the settings path of the
// current data source. The GUI thread and the server's request threads call
// them; re-entry is a matter of each thread's own calls.
#pragma once

class tcIO;
class tcLanguage;
class tcNode;
class wxString;

// True while a guard of this thread is inside a load call of the IO. Scripts
// read and write it under this name; while it is set every guard of this
// thread refuses. A load on another thread does not make it true.
extern thread_local bool g_bInRequestLoad;

// The registry flags of the IO's type; 0 for a null IO or an unknown type.
int GetIOFlags(tcIO* pIO);

// Loads the entries of one section (every section when null) through the
// current IO. 1 loaded or nothing to do (no IO), 0 cancelled, -1 failed or
// refused because a load is already running. pReport is handed to the IO.
int tRequestLoadAll(tcLanguage* pSection = nullptr, bool bOption = false, tcNode* pNode = nullptr,
                    bool* pReport = nullptr);
// The node's entry is loaded and may be used. False for null, a refused
// re-entry, a failed load and an entry the IO reported invalidated.
bool tRequestLoad(tcNode* pNode);
// The same for callers that must not see the entry object replaced: an
// entry in the protected-entries list passes at once, and an invalidated
// entry is reported as a visible warning.
bool tRequestLoadSafe(tcNode* pNode);

// "/PerDatasource/" + the current data source's name with every character
// but ASCII letters and digits made "_", plus "/SectionID<id>" for a
// section. False without an IO or with an empty data-source name.
bool tGetPerDatasourceConfigPath(wxString& sPath, tcNode* pSection = nullptr);
