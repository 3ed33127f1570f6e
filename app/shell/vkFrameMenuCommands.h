// The pieces of the frame's Edit, View, Dictionary, Format and Tools
// commands that decide something on their own: dialog sizes, the tool
// plug-in an item stands for, the copied entry HTML and the replace-as-you-type reference page. GUI thread.
#pragma once

#include <wx/gdicmn.h>

#include <string>
#include <vector>

class CSection;
class tcDocument;
class tcEntry;
class tcPluginRegistry;
struct tcPlugin;
struct tsRAYTRule;

// The DTD editor and user-statistics size: each side 620 / 440 below 699 /
// 497 pixels of the frame, else 8/9 of it.
wxSize tLargeDialogSize(const wxSize& frameSize);
// The user-management and sorting size: 620 / 440 while five times the side
// is below 3726 / 2646, else 5/6 of it.
wxSize tUserDialogSize(const wxSize& frameSize);

// The tool plug-ins the Tools menu lists: the first 80 of kind 0.
inline constexpr int kMaxCountedToolPlugins = 80;
// The plug-in of the n-th counted item (from 0); false when there is none.
bool tFindCountedToolPlugin(const tcPluginRegistry* pRegistry, int nIndex, tcPlugin& out);

// The entry rendered with the section's preview format, timestamps left out.
std::wstring tEntryHTMLWithoutTimestamps(CSection* pSection, tcEntry* pEntry);

// Where the reference page's window goes for a frame of that size.
wxRect tRAYTHelpRect(const wxSize& frameSize);
// The reference page of the rules: one table, a row per group change and
// per rule. bPrintable adds the printing hint (browser-based engines);
// bArialUnicode puts that font first.
std::string tBuildRAYTHelpPage(const std::vector<tsRAYTRule>& aRules, bool bPrintable, bool bArialUnicode);
