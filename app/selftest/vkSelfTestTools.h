// The internal test tools and benchmarks that the Tools menu offers while
// the stress-test mode is enabled, and the test users that a new document
// gets during a run. GUI thread only.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class tcDocument;

// Test users ------------------------------------------------------------------

// Where the test passwords of the one-letter users and of Admin are kept:
// /StressTest/TestUsers, "Password_<user name>", empty by default (no
// password then). Declared as password settings, so they stay out of the
// settings file.
void tSelfTestDeclareUserPasswords();
// Adds the eleven test users and, one time in two, switches user
// management on; nothing for a null document or one without user manager.
void tCreateSomeMonkeyUsers(tcDocument* pDoc);

// Bulk export ------------------------------------------------------------------

// The settings of /InternalTests/BulkExport, declared (a stored value is
// kept); the folders default below the user's documents folder.
void tBulkExportDeclareSettings();
// The output name of one switch combination (no folder, no extension):
// base + "_" + "(s+1)" when there is more than one style set + "_#%08x#_"
// + the seven switch letters.
std::wstring tBulkExportOutputName(const std::wstring& sBase, int nStyleSet, int nNumStyleSets, unsigned nFlags);
void tBulkExportTest();
// Writes every Lua script of the document into the open file as UTF-8.
void tExportLuaStatistics_Text(tcDocument* pDoc, FILE* pFile);

// Lua, unit and tool tests -------------------------------------------------------

// The script tLuaTests runs: /InternalTests/Lua TestScript, below the
// user's documents folder by default.
std::wstring tLuaTestsScriptPath();
void tLuaTests();
// Runs the script's "main" once per entry that its section window lists.
void tLuaEntry(const std::wstring& sPath);
void TestCountWords(const wchar_t* sText);
void tUnitTests();
void tWasteRAM();
// Megabytes tWasteRAM holds so far (tests read it).
size_t tWastedRAMBlocks();
void tTestSoftAssert();
void tRandomlyAddElementsToCurrentEntry();
// Draws at most this many times for one eligible node or element type;
// a schema without one then ends the tool instead of drawing forever.
inline constexpr int g_nRandomAddMaxDraws = 10000;

// Benchmarks --------------------------------------------------------------------

// One step of the document benchmark: a name, the operation, calls per run.
struct tsDocumentBenchmark
{
    const wchar_t* sName;
    void (*fn)(tcDocument* pDoc);
    int nCalls;
};
const std::vector<tsDocumentBenchmark>& tDocumentBenchmarks();
// The folder the export step writes into: the per-user temporary folder.
std::wstring tBenchmarkExportFolder();
void tBenchmarkExportText(tcDocument* pDoc);
void tBenchmarkReparseTextNodes(tcDocument* pDoc);
void tBenchmark_DocumentBenchmarks();
// Repetitions and inner loop of tBenchmark_System (tests shrink the loop).
void tBenchmark_SystemRun(int nRuns, int nInnerLoops);
void tBenchmark_System();
