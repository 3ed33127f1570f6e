// A pop-up menu that answers the user's choice as a number, so that a caller
// can ask for one of several texts in one call without an event handler of
// its own. Main thread only; the pop-up is modal.
#pragma once

#include <string>
#include <vector>

class wxCommandEvent;
class wxMenu;
class wxWindow;

// The command ID of the item of label i is kPopupMenuFirstID + i.
constexpr int kPopupMenuFirstID = 20000;

// One item per label over the window at the mouse; with ticks, check items
// ticked by their bit. The index of the chosen label, -1 without a choice.
int tPopupMenu(wxWindow* pWindow, const std::vector<std::wstring>& asLabels, const std::vector<bool>* pabTicks = nullptr);
// A menu that the caller built (and keeps): the chosen item's command ID,
// -1 without a choice.
int tPopupMenu(wxWindow* pWindow, wxMenu* pMenu);
// Stores the event's command ID minus kPopupMenuFirstID in the result.
void tPopupMenuHelper(wxCommandEvent& event, int* pResult);
