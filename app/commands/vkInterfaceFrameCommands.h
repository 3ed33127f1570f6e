// tcInterfaceControllerTmpWasFrm, the named interface "TmpWasFrm": commands
// that links, menus and the text-command menu reach by name and that act on
// the frame's windows (the multi-document manager, the section editor, the
// selected section window, the character tool) or queue a command for the
// linked corpus program. GUI main thread only.
#pragma once

#include "scripting/vkInterfaces.h"

#include <string>

class tcInterfaceControllerTmpWasFrm : public tcInterface
{
public:
    // Every method of the table answers true, also when a missing window or
    // argument made it do nothing (a missing argument is logged); an
    // unknown one answers false.
    bool ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& asArgs) override;
};

// The corpus search of the selected section window for the term.
void DoF6Search(const std::wstring& sTerm);
// The side-panel search of the selected section window for the term.
void DoF3Search(const std::wstring& sTerm);
// Starts the corpus program for linked work; always true.
bool tLaunch_wqCorpusLinked();
// Loads every tagged entry of the selected section window, with progress.
void tLoadTaggedEntries();
