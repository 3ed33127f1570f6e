// The edit commands of the entry tree: deletes with their cross-reference
// check, the clipboard, the administration commands, the signals to the
// document controller, the cross-reference editor and new senses.
#include "tree/Edit.h"

#include "commands/vkController.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "model/vkIDAssigner.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAutoNumber.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkRefCache.h"
#include "model/vkReference.h"
#include "model/vkTextNode.h"
#include "services/vkEntryHelpers.h"
#include "services/vkModifyGate.h"
#include "settings/vkOptions.h"
#include "services/vkSectionFace.h"
#include "services/vkElementCreation.h"
#include "services/vkMessageBox.h"
#include "services/vkNodeReplace.h"
#include "services/vkFrameFace.h"
#include "users/vkDlgLogon.h"
#include "tree/LemmaTree.h"
#include "tree/RefEdit.h"
#include "tree/vkEditHelpers.h"
#include "tree/vkStressTestStack.h"
#include "services/vkPrivileges.h"

#include <wx/msgdlg.h>

#include <cstdio>

// Shared follow-ups -----------------------------------------------------------

CSection* tEditSectionWindowOf(tcNode* pNode)
{
    tiFrameFace* pFrame = tFrameFace();
    return pFrame && pNode ? pFrame->GetSectionWindow(pNode) : nullptr;
}

tiSectionFace* tEditSectionFaceOf(tcNode* pNode)
{
    tiFrameFace* pFrame = tFrameFace();
    return pFrame && pNode ? pFrame->GetSectionFace(pNode) : nullptr;
}

CLemmaTree* tTreeOfSectionWindow(wxWindow* pSection)
{
    // A null window, or one that is no section face, gives no tree instead of a bad cast.
    auto* p = dynamic_cast<tiSectionFace*>(pSection);
    return p ? p->GetTree() : nullptr;
}

void tEditRefreshSectionOf(tcNode* pNode)
{
    if (tiSectionFace* pWindow = tEditSectionFaceOf(tGetNodeSection(pNode)))
    {
        pWindow->SelectedEntryHasChanged(true);
        pWindow->RebuildAttributes(false);
    }
}

void tEditFireEntryChanged(tcNode* pNode)
{
    Evt_EntryChanged.Trigger(tEditSectionWindowOf(pNode), tGetNodeEntry(pNode));
}

void tEditMarkEntryChanged(tcNode* pNode, tcDocument* pDoc)
{
    // The flag is set on the whole entry that holds the node; for a node outside an entry only the
    // document becomes dirty.
    tcNode* pEntry = tGetNodeEntry(pNode);
    if (pEntry && pEntry->IsKindOfClass(NODE_ENTRY))
        static_cast<tcEntry*>(pEntry)->SetChanged(true, true);
    if (pDoc)
        pDoc->SetDirty();
}

bool tEditWithUser() { return !g_App.GetNoUserInteraction() && !tNoUserInteraction(); }

bool tEditAskYesNo(const std::wstring& sText, bool bWarningIcon)
{
    // Without a user the answer is no. Callers that should go on unattended test tEditWithUser()
    // first, as DeleteRefCheck does.
    if (!tEditWithUser())
        return false;
    const long nStyle = wxYES_NO | wxNO_DEFAULT | (bWarningIcon ? wxICON_WARNING : 0);
    return tPromptMessageBox(sText, tEditLoc("MESSAGETITLE_CONFIRM"), nStyle, wxNO) == wxYES;
}

void tEditDeclareDeleteWarning()
{
    tGetOptions()->AddProperty(tTYPE_STRING, L"/UserInterface/TreeView", L"DontShowNodeDeleteWarning", L"0",
                               L"Don't show warning every time");
}

bool tEditAskDeleteWarning(const std::wstring& sMessage)
{
    const int n = tMessageBoxDontShowAgain(tGetOptions(), L"/UserInterface/TreeView", L"DontShowNodeDeleteWarning",
                                           sMessage, tEditLoc("MESSAGETITLE_CONFIRM"),
                                           wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, nullptr, false);
    return n == 2 || n == wxID_YES;
}

std::wstring tEditLoc(const char* sKey) { return tLocText(sKey); }

void tEditReparse(tcNode* pParent, tcDocument* pDoc)
{
    if (!pParent)
        return;
    // The children are written out as XML and read back into the same parent, so callers go on
    // with the parent and should not rely on child pointers from before.
    const std::wstring sXML = pParent->GenerateXMLChildren(true, true);
    pParent->ParseXML(wxString(sXML), pDoc, 0, nullptr);
}

bool tEditIsTextLike(const tcNode* p)
{
    return p && (p->GetClassType() == NODE_TEXTNODE || p->GetClassType() == NODE_CDATA);
}

namespace
{
std::wstring FormatWithOne(const std::wstring& sFormat, const std::wstring& sArg)
{
    // The catalogue text takes exactly one %s; anything else is shown as is.
    const size_t n = sFormat.find(L"%s");
    // Only the first %s is filled, by cutting the text around it, and the name is not read as a
    // format: "Delete %s?" with "Sense" gives "Delete Sense?", and a percent sign in a name stays
    // plain text.
    if (n == std::wstring::npos)
        return sFormat;
    return sFormat.substr(0, n) + sArg + sFormat.substr(n + 2);
}

tcDocument* DocOrNode(tcDocument* pDoc, tcNode* pNode) { return pDoc ? pDoc : tGetNodeDoc(pNode); }

// A tree that is not an entry is only unlinked by the document; this frees
// it (an entry waits on the document's deleted list instead).
void DeleteNodeTree(tcDocument* pDoc, tcNode* pNode)
{
    pDoc->DeleteTreeFromDoc(pNode);
    // A node on the deleted list still belongs to the document; freeing it here as well would
    // leave the list with a dangling pointer.
    for (tcNode* p : pDoc->GetDeleted())
        if (p == pNode)
            return;
    pDoc->DeleteTreeFromMem(pNode);
}

}

// The gate --------------------------------------------------------------------

bool CEdit::AttemptModifyEntryHelper(tcNode* pNode, bool bSilent)
{
    if (!pNode)
        return false;
    // Permission goes by the entry, so a change deep inside a sense asks for the entry around it;
    // a node outside an entry is asked for itself.
    tcNode* pEntry = tGetNodeEntry(pNode);
    if (!pEntry)
        pEntry = pNode;
    teChangedStatus eStatus = CHANGEDSTATUS_NONE;
    if (tRequestModify(pEntry, &eStatus, bSilent, nullptr))
        return true;
    // A refusal comes with a status, and for any value but 1 the section window is told, so that
    // it can react to the entry's state.
    if (static_cast<int>(eStatus) != 1)
    {
        vkLog(L"CEdit:Call UpdateSectionUIIfEntryChanged");
        if (tiSectionFace* pWindow = tEditSectionFaceOf(pEntry))
            pWindow->UpdateSectionUIIfEntryChanged(static_cast<int>(eStatus));
    }
    return false;
}

// Dispatch --------------------------------------------------------------------

void CEdit::HandleCmd(CLemmaTree* pTree, int nCmd, tcDocument* pDoc)
{
    // The buffer is declared before di and so outlives it; snprintf cuts a long command name to
    // fit instead of overrunning.
    char sScope[128];
    std::snprintf(sScope, sizeof sScope, "HandleCmd(%d:%s)", nCmd, tGetEditCommandName(nCmd));
    tcDebugInfo di(sScope);
    tcNode* pNode = GetNode();
    if (nCmd == ID_Node_DeleteThisOnly)
        Node_DeleteThisOnly(pTree, pDoc);
    else if (nCmd == ID_Node_DeleteTextChild || nCmd == ID_Node_DeleteCDATAChild)
        Node_DeleteTextChild(pTree, nCmd, pDoc);
    else if (nCmd == ID_Node_AddText || nCmd == ID_Node_AddOrEditTextDlg)
        Node_AddText(pTree, nCmd, pDoc);
    else if (nCmd == ID_Node_InsertTextAfter)
        Node_InsertTextAfter(pTree, pDoc);
    else if (nCmd >= ID_Node_AddElementFirst && nCmd <= ID_Node_AddElementLast)
        Node_AddElement(pTree, nCmd, pDoc);
    else if (nCmd == ID_Node_Delete)
        Node_Delete(pTree, pDoc);
    else if (nCmd == ID_Node_Cut || nCmd == ID_Node_Copy)
        Node_CutOrCopy(pTree, pDoc, nCmd == ID_Node_Cut);
    else if (nCmd == ID_Node_Paste || nCmd == ID_Node_PasteAfter)
    {
        const bool bAfter = nCmd == ID_Node_PasteAfter;
        if (!pDoc || !AttemptModifyEntryHelper(pNode, false))
            return;
        tcNode* pClip = pDoc->GetClipboard();
        // MayPaste() is asked only for a paste into the node; a paste after it skips the test and
        // leaves the decision to OnPaste.
        if (!pClip || (!bAfter && !MayPaste()))
            return;
        if (!OnPaste(pTree, pClip, bAfter))
        {
            if (bAfter)
                vkLogError(L"CEdit: OnPasteAfter: Unhandled pasteafter (nID=%d)", nCmd);
            else
                vkLogError(L"CEdit: OnPaste: Unhandled paste (nID=%d)", nCmd);
        }
    }
    else if (nCmd == ID_Node_MakeSubElement)
        Node_MakeSubElement(pTree, pDoc);
    else if (nCmd == ID_Node_AssignNewID)
        Node_AssignNewID(pTree, pDoc);
    else if (nCmd == ID_Node_FixDuplicateIDsWithinEntry)
    {
        if (!tMayEditEntries(pDoc))
            return;
        vkLog(L"Node_FixDuplicateIDsWithinEntry");
        tFixDuplicateIDsWithinEntry(tGetNodeEntry(pNode));
    }
    else if (nCmd == ID_Node_MoveUp || nCmd == ID_Node_MoveDn)
        Node_Move(pTree, pDoc, nCmd == ID_Node_MoveUp);
    else if (nCmd == ID_Node_Element_Styles_EditStyle)
    {
        if (CController* pController = tController())
            pController->DocSignal(pDoc, 26094, pNode ? pNode->GetElement() : nullptr);
    }
    else if (nCmd == ID_Node_Element_Styles_ToggleVisible)
    {
        // A style belongs to the element type and not to one node, so the right to edit the DTD is
        // asked for here instead of the gate for the entry.
        if (pNode && tMayEditDTD(pDoc))
            tToggleElementStyleVisibility(pNode->GetElement(), pDoc, this);
    }
    else if (nCmd >= ID_Node_SignalFirst && nCmd <= ID_Node_SignalLast)
    {
        // This range is passed on as it is: the command number serves as the signal.
        if (CController* pController = tController())
            pController->DocSignal(pDoc, nCmd, pNode);
    }
    else
        vkLogError(L"CEdit: Unhandled command ID %d", nCmd);
}

// Deletes -----------------------------------------------------------------------

bool CEdit::DeleteRefCheck(const std::vector<tcNode*>& apSenses, tcDocument* pDoc, bool& bConfirmed)
{
    // The return value says whether the delete may go on. bConfirmed becomes true only when
    // referrers were found and cleared, which lets the caller leave out its own question; with no
    // referrers it keeps its value.
    std::vector<tcReferences*> apReferrers;
    for (tcNode* pSense : apSenses)
        SenseFindReferrers(pSense, apReferrers);
    vkLog(L"EDIT:");
    vkLog(L"Node_Delete:Referrers:%d", static_cast<int>(apReferrers.size()));
    if (apReferrers.empty())
        return true;

    std::wstring sMessage = tEditLoc("TREEVIEW_DELETE_REFCHECK");
    for (tcReferences* pRefs : apReferrers)
    {
        sMessage += L"\n";
        tcNode* pEntry = tGetNodeEntry(pRefs);
        if (pEntry && pEntry->IsKindOfClass(NODE_ENTRY))
            sMessage += static_cast<tcEntry*>(pEntry)->GetLemmaSign();
    }
    sMessage += L"\n\n" + tEditLoc("TREEVIEW_DELETE_REFCHECK_ARE_YOU_SURE");
    // A run without a user goes on as if yes had been said.
    if (tEditWithUser() && !tEditAskYesNo(sMessage, false))
        return false;

    // Every referrer must be ours to change before anything changes.
    bool bAll = true;
    // The loop goes on after a refusal, so every entry is asked for, but one refusal is enough to
    // stop the delete. No reference has been removed at that point.
    for (tcReferences* pRefs : apReferrers)
        if (!tRequestModify(tGetNodeEntry(pRefs) ? tGetNodeEntry(pRefs) : pRefs, true))
            bAll = false;
    if (!bAll)
    {
        if (tEditWithUser())
            tMessageBox(L"Could not check out or modify all required entries.",
                        tEditLoc("MESSAGETITLE_ERROR").c_str(), wxOK);
        vkLog(L"DEL: Checkout Entries: Some Failed");
        return false;
    }
    for (tcReferences* pRefs : apReferrers)
    {
        for (tcNode* pSense : apSenses)
        {
            tcNode* pSenseEntry = tGetNodeEntry(pSense);
            const unsigned idEntry = pSenseEntry ? pSenseEntry->GetID() : 0;
            if (!pRefs->HasRefSense(idEntry, pSense->GetID()))
                continue;
            pRefs->RemoveRefSense(pSense->GetID());
            // The entry leaves the reference with its last sense. If a reference names entry 7
            // with senses 1 and 2, deleting sense 1 leaves entry 7 there, and deleting both
            // removes it.
            if (pRefs->GetNumRefSenses(idEntry) == 0)
                pRefs->RemoveRefEntry(idEntry);
        }
        tEditMarkEntryChanged(pRefs, pDoc);
    }
    bConfirmed = true;
    return true;
}

void CEdit::Node_DeleteThisOnly(CLemmaTree* pTree, tcDocument* pDoc)
{
    tcNode* pNode = GetNode();
    if (!pDoc || !tMayEditEntries(pDoc) || !AttemptModifyEntryHelper(pNode, false))
        return;
    const std::wstring sMessage = FormatWithOne(tEditLoc("TREEVIEW_DELETE_ARE_YOU_SURE"), tGetNodeTypeName(pNode));
    tEditDeclareDeleteWarning();
    // This command needs a user: without one nothing is deleted, unlike Node_Delete, which then
    // goes on unasked.
    if (!tEditWithUser() || !tEditAskDeleteWarning(sMessage))
        return;
    if (!pNode || !pNode->GetParent())
        return;
    // The node's children stay, but a sense that goes must not be left
    // named by other entries' cross-references.
    if (pNode->GetElementTypeID() == 5)
    {
        bool bConfirmed = false;
        if (!DeleteRefCheck({pNode}, pDoc, bConfirmed))
            return;
    }
    tcNode* pParent = pNode->GetParent();
    tcNode* pFirst = pNode->GetNumChildren() ? pNode->GetChild(0) : nullptr;
    // The children go right behind the node in their old order. With the node at 2 and children a
    // and b, a goes to 3 and b to 4; once the node is gone they stand at 2 and 3.
    int i = pNode->FindOurIndex() + 1;
    while (pNode->GetNumChildren())
    {
        tcNode* pChild = pNode->GetChild(0);
        // The index stays 0, because each removal brings the next child to the front.
        pNode->RemoveChildByIndex(0);
        pParent->InsertChild(i++, pChild);
    }
    // The report takes the node itself, so it has to come before the delete.
    tNodeModified(pDoc, pNode, true, true);
    tEditMarkEntryChanged(pParent, pDoc);
    // The selection moves before the node's item is deleted, so that it does not rest on an item
    // that is about to go.
    if (pTree)
        pTree->SelectNode(pFirst ? pFirst : pParent);
    if (pTree)
        pTree->DeleteNodeItem(pNode);
    DeleteNodeTree(pDoc, pNode);
    if (pTree)
        pTree->RefreshNodeLabel(pParent);
}

void CEdit::Node_DeleteTextChild(CLemmaTree* pTree, int nCmd, tcDocument* pDoc)
{
    tcNode* pNode = GetNode();
    if (!pDoc || !tMayEditEntries(pDoc) || !AttemptModifyEntryHelper(pNode, false))
        return;
    // Only the first child is looked at; a text node behind an element is not reached by this
    // command.
    if (!pNode || pNode->GetNumChildren() == 0 || !tEditIsTextLike(pNode->GetChild(0)))
        return;
    tcNode* pChild = pNode->GetChild(0);
    const std::wstring sMessage = FormatWithOne(tEditLoc("TREEVIEW_DELETE_ARE_YOU_SURE"),
                                                nCmd == ID_Node_DeleteTextChild ? tEditLoc("TEXTNODE") : L"[CDATA]");
    tEditDeclareDeleteWarning();
    if (tEditWithUser() && !tEditAskDeleteWarning(sMessage))
        return;
    vkLog(L"Node_DeleteTextChild");
    vkLog(L"{");
    vkLogIndentInc();
    // The child is reported and its item removed while it still exists; DeleteNodeTree then
    // disposes of it, and after that only pNode is used.
    tNodeModified(pDoc, pChild, true, true);
    tEditMarkEntryChanged(pNode, pDoc);
    if (pTree)
        pTree->DeleteNodeItem(pChild);
    DeleteNodeTree(pDoc, pChild);
    if (pTree)
    {
        pTree->RefreshNodeLabel(pNode);
        pTree->SelectNode(pNode);
    }
    vkLogIndentDec();
    vkLog(L"}");
}

void CEdit::Node_Delete(CLemmaTree* pTree, tcDocument* pDoc)
{
    tcNode* pNode = GetNode();
    if (!pDoc || !pNode || !tMayEditEntries(pDoc))
        return;
    tcNode* pEntry = tGetNodeEntry(pNode);
    // An entry itself is not deleted by this command, only nodes below it.
    if (pEntry == pNode)
        return;
    vkLog(L"Del:ReqModify");
    if (!AttemptModifyEntryHelper(pNode, false) || tMayNotDelete(pNode))
        return;
    // bEmpty decides only whether a question is asked: children, text, reference entries or
    // attribute values make the node worth asking about, while an empty one goes without a word.
    bool bEmpty = true;
    if (pNode->GetClassType() == NODE_REFERENCES)
        bEmpty = static_cast<tcReferences*>(pNode)->GetNumRefEntries() == 0;
    bool bConfirmed = false;
    std::vector<tcNode*> apSenses;
    pNode->FindDescendantsOfElementType(5, apSenses);
    // This check comes before the general question and may already change other entries. When it
    // does, it sets bConfirmed and the later question is left out, so the user cannot cancel after
    // references have been removed.
    if (!DeleteRefCheck(apSenses, pDoc, bConfirmed))
        return;
    vkLog(L"2");
    if (pNode->GetNumChildren() > 0)
        bEmpty = false;
    else if (pNode->GetClassType() == NODE_TEXTNODE)
        bEmpty = static_cast<tcText*>(pNode)->GetTextStr().empty();
    else if (tcElement* pType = pNode->GetElement())
        for (unsigned a = 0; a < pType->GetNumAttributes(); ++a)
        {
            tcAttribute* pAttr = pType->GetAttribute(static_cast<int>(a));
            // An automatic number is not content that somebody entered, so it does not make the
            // node count as filled.
            if (pAttr && pAttr->GetDefaultType() != ATTRDEF_AUTONUMBER && tAttributeHasValue(pNode, pAttr, false))
            {
                bEmpty = false;
                break;
            }
        }
    const std::wstring sName =
        pNode->GetClassType() == NODE_TEXTNODE ? tEditLoc("TEXTNODE") : std::wstring(pNode->GetElementName());
    const std::wstring sMessage = FormatWithOne(tEditLoc("TREEVIEW_DELETE_ARE_YOU_SURE"), sName);
    tEditDeclareDeleteWarning();
    if (tEditWithUser() && !bConfirmed && !bEmpty && !tEditAskDeleteWarning(sMessage))
        return;

    vkLog(L"Node_Delete");
    vkLog(L"{");
    vkLogIndentInc();
    tcNode* pParent = pNode->GetParent();
    // Read now, like the neighbours below, because the node is gone by the time the renumbering
    // and the reparse need to know.
    const unsigned uType = pNode->GetElementTypeID();
    if (pTree)
        pTree->SelectNode(pParent);
    tcNode* pPrev = pNode->GetPrevious();
    tcNode* pNext = pNode->GetNext();
    const bool bErrorNext = (pPrev && pPrev->GetClassType() == NODE_ERROR) ||
                            (pNext && pNext->GetClassType() == NODE_ERROR);
    vkLog(L"10");
    if (pTree)
        pTree->DeleteNodeItem(pNode);
    DeleteNodeTree(pDoc, pNode);
    pNode = nullptr;
    vkLog(L"12");
    const bool bRenumbered = pParent && uType && CalculateAutoNumberingForElement(pParent, uType);
    CLemmaTree::RefreshAfterNodeChange(pTree, pParent);
    // Renumbering can change the siblings of the deleted type, so their labels are redrawn, but
    // only if it reported success.
    if (pTree && bRenumbered)
        for (tcNode* c : pParent->GetChildren())
            if (c && c->GetElementTypeID() == uType)
                pTree->RefreshNodeLabel(c);
    tEditFireEntryChanged(pParent);
    tNodeModified(pDoc, pParent, true, true);
    vkLogIndentDec();
    vkLog(L"}");
    // An error node beside the deleted one may owe its error to it, so the parent's children are
    // parsed again. Freeze and Thaw bracket the reparse and must stay paired.
    if (bErrorNext && pParent)
    {
        vkLog(L"RegenParse");
        if (pTree)
            pTree->Freeze();
        tEditReparse(pParent, pDoc);
        if (pTree)
            pTree->Thaw();
    }
    vkLog(L"20");
    if (pTree)
        pTree->SelectNode(pParent);
    if (tiSectionFace* pWindow = tEditSectionFaceOf(pParent))
        pWindow->RecreateBilingualRefs();
}

void CLemmaTree::RefreshAfterNodeChange(CLemmaTree* pTree, tcNode* pNode)
{
    // Works without a tree too: the section window is still told, and only the step on the items
    // is left out.
    if (!pNode)
        return;
    if (tiSectionFace* pWindow = tEditSectionFaceOf(pNode))
        pWindow->SelectedNodeHasBeenDeleted();
    if (pTree && pNode->GetNumChildren() == 1 && pNode->GetChild(0)->GetClassType() == NODE_TEXTNODE)
    {
        const wxTreeItemId id = pTree->FindItemForNode(pNode);
        if (id.IsOk())
            pTree->AddChildItems(pNode, id);
    }
}

// Clipboard ---------------------------------------------------------------------

void CEdit::Node_CutOrCopy(CLemmaTree* pTree, tcDocument* pDoc, bool bCut)
{
    tcNode* pNode = GetNode();
    if (!pDoc || !pNode)
        return;
    // A copy changes nothing in the entry, so only a cut goes through the gate.
    if (bCut && !AttemptModifyEntryHelper(pNode, false))
        return;
    // The old clipboard node is fetched before Cut(nullptr) lets it go, so that its label can be
    // redrawn afterwards.
    if (tcNode* pOld = pDoc->GetClipboard())
    {
        pDoc->Cut(nullptr);
        if (pTree)
            pTree->RefreshNodeLabel(pOld);
    }
    if (bCut)
        pDoc->Cut(pNode);
    else
        pDoc->CopyNode(pNode);
    if (pTree)
        pTree->RefreshNodeLabel(pNode);
}

// Administration ------------------------------------------------------------------

void CEdit::Node_AssignNewID(CLemmaTree* pTree, tcDocument* pDoc)
{
    tcNode* pNode = GetNode();
    if (!pDoc || !pNode || !tMayEditEntries(pDoc))
        return;
    // Asked before the gate, so a no does not ask for the entry.
    if (tEditWithUser() && !tEditAskYesNo(tEditLoc("TREEVIEW_ADMIN_ASSIGN_ID_WARNING"), true))
        return;
    if (!AttemptModifyEntryHelper(pNode, false))
    {
        tMessageBox(L"Failed to checkout (lock) entry for editing (probably in use by another user?)");
        return;
    }
    // Without an assigner the node keeps its ID, though the views are still refreshed.
    if (tcIDAssigner* pAssigner = pDoc->GetIDAssigner())
        pNode->SetID(pAssigner->AssignID());
    if (pTree)
        pTree->RefreshNodeLabel(pNode);
    if (tiSectionFace* pWindow = tEditSectionFaceOf(tGetNodeSection(pNode)))
    {
        pWindow->SelectedEntryHasChanged(false);
        pWindow->RebuildAttributes(false);
    }
}

// Cross-references ------------------------------------------------------------------

void CEditRef::HandleCmd(CLemmaTree* pTree, int nCmd, tcDocument* pDoc)
{
    tcDebugInfo di("HandleCmd_Ref");
    if (nCmd != ID_Ref_Edit)
    {
        CEdit::HandleCmd(pTree, nCmd, pDoc);
        return;
    }
    if (!m_pNode || !AttemptModifyEntryHelper(m_pNode, false) || tStressTestsRunning())
        return;
    // The editor is modal: without a user to close it, nothing opens.
    if (!tEditWithUser() || !tPromptMayShowModal())
    {
        vkLog(L"Ref_Edit: no user to show the editor to");
        return;
    }
    // Without a section window the editor gets these settings as constructed.
    tsFormatSettings settings;
    tiSectionFace* pWindow = tEditSectionFaceOf(m_pNode);
    if (pWindow)
        settings = pWindow->GetFormatSettings();
    auto* pSection = static_cast<tcLanguage*>(tGetNodeSection(m_pNode));
    bool bChanged = false;
    {
        // The block ends the dialog's life before the follow-ups run, so bChanged has to be copied
        // out inside it.
        CDlgRefEdit dlg(tFrameParent(), tGetRefEditDefaultSize(), pSection, static_cast<tcReferences*>(m_pNode),
                        settings);
        tRunRefEditModal(dlg);
        bChanged = dlg.m_bChangesMade;
    }
    if (!bChanged)
        return;
    // The cache is rebuilt before the refresh, so that what is drawn next can draw on the new
    // references.
    if (pSection)
        pSection->RebuildRefCache(false);
    tEditRefreshSectionOf(m_pNode);
    if (pTree)
        pTree->RefreshNodeLabel(m_pNode);
    tNodeModified(pDoc ? pDoc : tGetNodeDoc(m_pNode), m_pNode, true, true);
    tEditFireEntryChanged(m_pNode);
}

// New senses ------------------------------------------------------------------------

void CEditTE::HandleCmd(CLemmaTree* pTree, int nCmd, tcDocument* pDoc)
{
    tcDebugInfo di("HandleCmd_TE");
    if (nCmd != ID_TE_MakeSense)
    {
        CEdit::HandleCmd(pTree, nCmd, pDoc);
        return;
    }
    if (!m_pNode || !tMayEditEntries(pDoc) || !AttemptModifyEntryHelper(m_pNode, false))
        return;
    tcNode* pParent = m_pNode->GetParent();
    // The command ends here when the parent is missing or is not a sense, before anything has been
    // moved.
    if (tSoftAssert(pParent && IsSenseNode(pParent, nullptr), __FILE__, __LINE__, "IsSenseNode(pParent)"))
        return;
    tcNode* pSense = MakeNewSense(DocOrNode(pDoc, m_pNode), pParent, m_pNode);
    if (!pSense)
        return;
    if (pTree)
        pTree->SelectNode(pSense);
    tEditRefreshSectionOf(pSense);
}

tcNode* MakeNewSense(tcDocument* pDoc, tcNode* pSense, tcNode* pTE)
{
    tcDebugInfo di("MakeNewSense");
    // pTE must be a direct child of pSense. Past this test the function either returns the new
    // sense or puts pTE back where it was.
    if (!pDoc || !pSense || !pTE || pTE->GetParent() != pSense)
        return nullptr;
    // Read before the removal, since the failure paths need it to put the equivalent back in its
    // old place.
    const int nOldIndex = pTE->FindOurIndex();
    pSense->RemoveChild(pTE);
    // The new sense will hang directly under this node, even if the old sense lies deeper.
    tcNode* pEntry = GetClosestLemmaParent(pSense);
    if (tSoftAssert(pEntry != nullptr, __FILE__, __LINE__, "pEntry"))
    {
        // Nowhere to put a new sense: the equivalent goes back.
        pSense->InsertChild(nOldIndex, pTE);
        return nullptr;
    }
    // The new sense is made before the old one gets a replacement, so that
    // a failure leaves the old sense as it was.
    tcNode* pNewSense = AllocateElementByIDHelper(5, pDoc);
    if (!pNewSense)
    {
        pSense->InsertChild(nOldIndex, pTE);
        return nullptr;
    }
    tcElement* pTEType = pTE->GetElement();
    tcChildRelation relation;
    // Where the DTD demands at least one child of this type and the moved one was the last, the
    // old sense gets a new one. pTE is already out, so a sense that had two keeps its other one
    // and gets none.
    if (pTEType && pSense->GetElement() && pSense->GetElement()->GetChildByID(pTEType->GetID(), relation) &&
        (relation.eConstraint == CHILD_ONE || relation.eConstraint == CHILD_ONEORMORE) &&
        !pSense->HaveChildrenOfElementType(pTEType->GetID()))
    {
        if (tcNode* pNew = AllocateElementHelper(pTEType, pDoc))
        {
            pSense->AddChildOrdered(pNew);
            if (tiSectionFace* pWindow = tEditSectionFaceOf(pSense))
                pWindow->OnNodeAdded(pNew);
        }
    }
    // A freshly allocated sense can come with a child of this type, which would stand beside the
    // one moved in. The loop runs backwards because each removal shifts the children behind it:
    // from X, T, T it drops index 2, then 1, and keeps X.
    if (pTEType)
        for (int i = static_cast<int>(pNewSense->GetNumChildren()) - 1; i >= 0; --i)
        {
            tcNode* c = pNewSense->GetChild(i);
            if (c && c->GetElementTypeID() == pTEType->GetID())
            {
                // Unlinked before it is freed, so that the new sense holds no pointer to freed
                // memory.
                pNewSense->RemoveChild(c);
                pDoc->DeleteTreeFromMem(c);
            }
        }
    pNewSense->AddChildOrdered(pTE);
    // The new sense joins the entry last, when its content is complete.
    pEntry->AddChildOrdered(pNewSense);
    return pNewSense;
}
