/*
 * Shows a menu over a window, waits until it closes and returns the chosen item as a number. Both
 * tPopupMenu overloads go through tRunPopup, where tPopupMenuHelper stores the command ID minus
 * kPopupMenuFirstID.
 */
#include "preview/vkPopupMenu.h"

#include "foundation/vkLog.h"

#include <wx/menu.h>
#include <wx/window.h>

#include <memory>

namespace
{
// Pushed before the window's own handlers, so that the menu's command
// reaches it and not the window.
int tRunPopup(wxWindow* pWindow, wxMenu* pMenu)
{
    // Stays -1 when the menu closes without a command, as the handler then never runs.
    int nResult = -1;
    if (!pWindow || !pMenu)
        return nResult;
    auto* pHandler = new wxEvtHandler;
    pHandler->Bind(wxEVT_MENU, [&nResult](wxCommandEvent& event) { tPopupMenuHelper(event, &nResult); });
    pWindow->PushEventHandler(pHandler);
    pWindow->PopupMenu(pMenu);
    // Must come before the return: the handler refers to the local nResult. The argument true also
    // deletes the handler.
    pWindow->PopEventHandler(true);
    return nResult;
}
}

void tPopupMenuHelper(wxCommandEvent& event, int* pResult)
{
    tcLogIndentHelper trace("tPopupMenuHelper");
    if (pResult)
        *pResult = event.GetId() - kPopupMenuFirstID;
}

int tPopupMenu(wxWindow* pWindow, const std::vector<std::wstring>& asLabels, const std::vector<bool>* pabTicks)
{
    tcLogIndentHelper trace("tPopupMenu");
    if (asLabels.empty())
        return -1;
    std::unique_ptr<wxMenu> pMenu(new wxMenu);
    for (size_t i = 0; i < asLabels.size(); ++i)
    {
        const int nID = kPopupMenuFirstID + static_cast<int>(i);
        if (pabTicks)
        {
            pMenu->AppendCheckItem(nID, asLabels[i], wxEmptyString);
            pMenu->Check(nID, i < pabTicks->size() && (*pabTicks)[i]);
        }
        else
            pMenu->Append(nID, asLabels[i], wxEmptyString);
    }
    const int nResult = tRunPopup(pWindow, pMenu.get());
    return nResult >= 0 && nResult < static_cast<int>(asLabels.size()) ? nResult : -1;
}

int tPopupMenu(wxWindow* pWindow, wxMenu* pMenu)
{
    tcLogIndentHelper trace("tPopupMenu");
    const int nResult = tRunPopup(pWindow, pMenu);
    // Undoes the helper's subtraction: a caller's item with ID 5 arrives as 5 - 20000 = -19995 and
    // leaves as 5 again.
    return nResult == -1 ? -1 : nResult + kPopupMenuFirstID;
}
