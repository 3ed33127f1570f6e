// The data files beside the program that its lists and tables are read from
// (language names and tags, the character database, sort tables, the
// interface texts). The build writes every one of them with the program.
#pragma once

#include <string>
#include <vector>

// The files, relative to the data folder.
const std::vector<std::wstring>& tRunTimeDataFiles();

// Those of them missing in sFolder, in the order above.
std::vector<std::wstring> tMissingRunTimeData(const std::wstring& sFolder);

// Says once, in one warning, which of them are missing in sFolder and how to
// build them; false when some are missing.
bool tCheckRunTimeData(const std::wstring& sFolder);
