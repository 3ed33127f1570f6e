// Edit-in-preview's element menu and cross-reference editor: the tree's
// editors, shown for a node of the window's page.
#include "section/Section.h"

#include "commands/vkController.h"
#include "commands/vkDocController.h"
#include "foundation/vkAppContext.h"
#include "model/vkReference.h"
#include "preview/vkFormatSettings.h"
#include "services/vkCommandDescMenus.h"
#include "tree/Edit.h"
#include "tree/RefEdit.h"

#include <wx/menu.h>
#include <wx/window.h>

namespace
{
// A command of the menu runs as the same command of the tree.
void RunElementMenuCommand(wxCommandEvent& event, CEdit* pItem)
{
    CController* pController = tController();
    CDocController* pDocController = pController ? pController->GetDocController(pItem->GetDocument()) : nullptr;
    if (pDocController)
        pDocController->DoNodeCommand(pItem, event.GetId());
}
} // namespace

void CSection::PopupPreviewElementMenu(tcNode* pNode, wxWindow* pWindow)
{
    if (!pNode)
        return;
    wxMenu menu;
    CEditElement item(pNode);
    item.SetDocument(m_pDoc);
    tcEvtHandlerTest handlerTest;
    if (pWindow)
        pWindow->PushEventHandler(&handlerTest);
    item.PrepareMenu(&menu, false, &handlerTest);
    item.PrepareCutCopyPasteMenu(&menu);
    item.PrepareDeleteMenu(&menu);
    auto* pPlain = new wxEvtHandler;
    CEdit* pItem = &item;
    pPlain->Bind(wxEVT_MENU, [pItem](wxCommandEvent& event) { RunElementMenuCommand(event, pItem); });
    if (pWindow)
        pWindow->PushEventHandler(pPlain);
    if (pWindow && !tApp()->GetNoUserInteraction())
    {
        wxPoint pt = pWindow->ScreenToClient(wxGetMousePosition());
        pt.x -= 210;
        pWindow->PopupMenu(&menu, pt);
    }
    if (pWindow)
    {
        pWindow->PopEventHandler(false);
        pWindow->PopEventHandler(false);
    }
    delete pPlain;
}

bool CSection::EditReferencesInDialog(tcLanguage* pSection, tcNode* pReferences)
{
    if (!pReferences || tApp()->GetNoUserInteraction())
        return false;
    CDlgRefEdit dlg(nullptr, tGetRefEditDefaultSize(), pSection, static_cast<tcReferences*>(pReferences),
                    tsFormatSettings());
    dlg.ShowModal();
    return dlg.m_bChangesMade;
}
