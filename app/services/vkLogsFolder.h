// The user's logs folder for the archives of the fault-report sender and the
// usage log, and whether this is a development run.
#pragma once

#include <string>

// The logs folder (where error logs go) joined with sName, without a
// trailing separator; the folder and its parents are created when missing.
// A folder that cannot be made is not reported: its users find out.
std::wstring tGetLogsSubfolder(const std::wstring& sName);

// True in a development run: a build made with the QUARN_DEVELOPMENT_RUN
// option. Never guessed from where the program lies.
bool tIsRunningOutsideAppBundle();
