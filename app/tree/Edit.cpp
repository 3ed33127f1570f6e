#include "tree/Edit.h"

#include "model/vkElement.h"
#include "model/vkNode.h"

CEdit::CEdit(tcNode* pNode) : m_pNode(pNode) {}

CEdit::~CEdit() = default;

void CEdit::PrepareMenu(wxMenu*, bool, tcEvtHandlerTest*) {}

void CEdit::PrepareCutCopyPasteMenu(wxMenu*) {}

void CEdit::PrepareDeleteMenu(wxMenu*) {}

void CEdit::HandleCmd(CLemmaTree*, int, tcDocument*) {}

bool CEdit::OnPaste(CLemmaTree*, tcNode*, bool) { return false; }

bool CEdit::OnPasteCopy(CLemmaTree*, tcNode*, bool) { return false; }

void CEdit::PrepareContextMenu(wxMenu* pMenu, tcEvtHandlerTest* pHandler)
{
    PrepareMenu(pMenu, true, pHandler);
    PrepareCutCopyPasteMenu(pMenu);
    PrepareDeleteMenu(pMenu);
}

CEdit* tCreateEditForNode(tcDocument* pDoc, tcNode* pNode)
{
    if (!pNode || pNode->GetClassType() == NODE_ERROR)
        return nullptr;
    CEdit* pEdit = new CEdit(pNode);
    pEdit->SetDocument(pDoc);
    return pEdit;
}

const char* tGetEditCommandName(int) { return ""; }
