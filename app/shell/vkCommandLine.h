// The start-up command line: what the program was asked to do after it
// started, read without side effects so that the reading can be tested.
#pragma once

#include <wx/string.h>

#include <map>
#include <string>
#include <vector>

// tsCommandLine is the record of one command line; it lives only during
// start-up.
struct tsCommandLine
{
    // Scripts to run after start-up, in command-line order.
    std::vector<wxString> aLuaScripts;
    // Tool plug-ins to run after the scripts, in command-line order.
    std::vector<wxString> aTools;
    // "key=value" document-server settings, applied as they are read.
    std::vector<wxString> aServerSettings;
    // The first plain argument; empty when there is none.
    wxString sDocument;
    wxString sStressTestConfig = L"Monkey.txt";
    bool bStressTestStart = false;
    bool bStressTestEnable = false;
    bool bServerStart = false;
    bool bAutoExit = false;
    bool bNoUserInteraction = false;
    // "--help": the usage is printed and the program starts nothing.
    bool bHelp = false;
    // The first argument that looks like an option ("--" and a name) but is
    // none: the program refuses it rather than open a file of that name.
    wxString sUnknownOption;
    // Narrow switches; the only key is "lowpower" ("true").
    std::map<std::string, std::string> mapSwitches;
};

// Reads aArgs[1] onwards (aArgs[0] is the program). An option that takes a
// value takes the next argument whatever it looks like; one that stands last
// does nothing; "--" (not as a value) ends the options, and every later
// argument is a plain one. The two stress-test options always take their value and
// switch something on only when bStressTestBuild is set (there is no access
// code). Option names are compared exactly.
tsCommandLine tParseCommandLine(const std::vector<wxString>& aArgs, bool bStressTestBuild);

// What "--help" prints: the options and what each does.
wxString tCommandLineUsage(const wxString& sProgram);

// True in a build made with the stress-test option.
bool tIsStressTestBuild();

// Overwrites, in the process's own argument strings, every secret they hold
// (a document's "user:password?..." and a connection string's password) with
// the mask, so that other users' process lists never show it; the program
// reads its arguments from a copy taken before.
void tHideArgumentSecrets(int argc, char** argv);
