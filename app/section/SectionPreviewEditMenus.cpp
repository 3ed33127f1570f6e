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
// The edit item of an element menu, handed to its command handler as the
// binding's data.
class tcEditPopupMenuItem : public wxObject
{
public:
    explicit tcEditPopupMenuItem(CEdit* pItem) : m_pItem(pItem) {}
    CEdit* m_pItem;
};

// A command of the element menu runs as the same node command of the tree.
void tEditPopupMenuHelper(wxCommandEvent& event)
{
    const auto* pData = dynamic_cast<const tcEditPopupMenuItem*>(event.GetEventUserData());
    CEdit* pItem = pData ? pData->m_pItem : nullptr;
    CController* pController = pItem ? tController() : nullptr;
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
    pPlain->Bind(wxEVT_MENU, &tEditPopupMenuHelper, wxID_ANY, wxID_ANY, new tcEditPopupMenuItem(&item));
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
