// Four small named interfaces of the controller: "Launch" (the corpus
// program), "websearch" (a search in the system browser), "WindowCommands"
// (the selection between section windows) and the "Clipboard" methods; and
// the in-program browser window. GUI main thread only.
#pragma once

#include "commands/vkInterfaceLambda.h"

#include <string>

// "Launch": "wqCorpus" and "wqCorpusLinked" start the corpus program and
// answer true; arguments are ignored; other methods answer false.
class tcInterfaceLaunch : public tcInterface
{
public:
    bool ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& asArgs) override;
};

// "websearch": the method is the search-engine key, the first argument the
// term; always true.
class tcInterfaceWebsearch : public tcInterface
{
public:
    bool ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& asArgs) override;
};

// "WindowCommands": SectionWindowFirst, Last, Next and Previous.
class tcInterfaceWindowCommands : public tcInterfaceLambda
{
public:
    tcInterfaceWindowCommands();
};

// Adds "Copy" (a wide-string first argument goes to the clipboard).
void tAddClipboardMethods(tcInterfaceLambda* pInterface);

// Shows the page in a browser window of the main frame's module manager;
// an open one for the same address is closed first. Nothing without a frame
// or module manager.
void tOpenBrowser(const std::string& sURL);
