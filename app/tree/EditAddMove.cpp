// Tree edit commands that add nodes (text children, elements along a DTD
// path, a wrapping element) or change the order of nodes and entries; and
// the fields list and move targets the context menu shares with them.
#include "tree/Edit.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkAppContext.h"
#include "model/vkAutoNumber.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkTextNode.h"
#include "options/vkFieldLists.h"
#include "settings/vkOptions.h"
#include "scripting/vkView.h"
#include "services/vkEntryHelpers.h"
#include "services/vkSectionFace.h"
#include "services/vkElementCreation.h"
#include "services/vkTextInput.h"
#include "tree/LemmaTree.h"
#include "tree/vkEditHelpers.h"
#include "services/vkPrivileges.h"

#include <wx/stopwatch.h>
#include <wx/tokenzr.h>

#include <set>

namespace
{
constexpr wchar_t kTreeViewPath[] = L"/TreeView";

bool IsError(const tcNode* p) { return p && p->GetClassType() == NODE_ERROR; }

// Whether the parent's children, in its DTD-order case, follow the order.
bool ParentKeepsDTDOrder(tcNode* pParent)
{
    tcElement* pType = pParent ? pParent->GetElement() : nullptr;
    // Nodes without a type and types that take PCDATA, as content or through an attribute, are not
    // held to an order, so their moves are plain steps past the neighbour.
    if (!pType || pType->AllowsPCDATA() || pType->FindAttributePCData())
        return false;
    return pParent->FindChildElementInChildNodes(static_cast<int>(pType->GetNumChildren())) ==
           static_cast<int>(pParent->GetNumChildren());
}

// The first position towards the front (nStep -1) or end (+1) at which the
// node's type keeps the parent's children in DTD order.
int FindDTDOrderTarget(tcNode* pNode, int nStep)
{
    tcNode* pParent = pNode ? pNode->GetParent() : nullptr;
    tcElement* pParentType = pParent ? pParent->GetElement() : nullptr;
    if (!pParentType)
        return -1;
    // The trial moves swap entries in this list of types, so the document stays untouched while a
    // place is sought.
    std::vector<tcElement*> aTypes;
    for (tcNode* c : pParent->GetChildren())
        aTypes.push_back(c ? c->GetElement() : nullptr);
    int i = pNode->FindOurIndex();
    const int nLimit = static_cast<int>(pParentType->GetNumChildren());
    const int nCount = static_cast<int>(aTypes.size());
    // The bounds are tested before each step: with four children and the node at 1, nStep -1 tries
    // 0 and stops, while +1 tries 2 and then 3.
    while (i + nStep >= 0 && i + nStep < nCount)
    {
        // The swaps add up, so the passed types shift by one just as the real moves will shift the
        // nodes. For types A B C with C going up, the trials are A C B and then C A B.
        std::swap(aTypes[static_cast<size_t>(i)], aTypes[static_cast<size_t>(i + nStep)]);
        i += nStep;
        // The whole list has to fit, not just the node and its new neighbours; the first fit ends
        // the search, which gives the shortest move.
        if (FindChildElementInChildNodes(nLimit, pParentType, &aTypes) == nCount)
            return i;
    }
    return -1;
}

// Precondition shared by both target functions. Entries are turned away because
// CEditEntry::MoveEntry moves them by other rules. The rights are asked of the application's
// current document, as the callers hold only a node.
bool MayMoveAtAll(tcNode* pNode)
{
    return pNode && pNode->GetParent() && tMayEditEntries(tApp() ? tApp()->GetCurrentDoc() : nullptr) &&
           !tIsEntryNode(pNode);
}
}

// Fields list --------------------------------------------------------------------

namespace
{
void DeclarePresetSettings()
{
    tcOptions* p = tGetOptions();
    p->AddProperty(tTYPE_STRING, kTreeViewPath, L"FieldsListPresetTitle", L"",
                   L"Document title whose New-child lists leave out the preset element types");
    p->AddProperty(tTYPE_STRING, kTreeViewPath, L"FieldsListPresetElements", L"",
                   L"Element names (comma-separated) the preset leaves out");
}
}

std::wstring tGetFieldsListPresetTitle()
{
    DeclarePresetSettings();
    return tGetOptions()->GetStringS(kTreeViewPath, L"FieldsListPresetTitle", L"");
}

std::wstring tGetFieldsListPresetElements()
{
    DeclarePresetSettings();
    return tGetOptions()->GetStringS(kTreeViewPath, L"FieldsListPresetElements", L"");
}

// Node_AddElement uses a menu command as an index into this result once it is ordered. The preset,
// the depth and the node's type must therefore be the same as when the menu was built, or the
// number picks another list.
void tBuildFieldsList_TempWrapper(tcDocument* pDoc, std::vector<tcFieldsList>& aOut, tcElement* pType)
{
    tcDebugInfo di("tBuildFieldsList_TempWrapper");
    std::set<tcElement*> setSkip;
    std::set<tcElement*>* pSkip = nullptr;
    if (pDoc && tDocumentHasPresetTitle(pDoc, tGetFieldsListPresetTitle()))
    {
        wxStringTokenizer tok(tGetFieldsListPresetElements(), L",");
        while (tok.HasMoreTokens())
        {
            // Trim() cuts the right end and Trim(false) the left, so a setting of "A, B" looks up
            // A and B without the blank.
            const wxString sName = tok.GetNextToken().Trim().Trim(false);
            if (tcElement* p = pDoc->GetDTD() ? pDoc->GetDTD()->FindElementByName(sName.ToStdWstring()) : nullptr)
                setSkip.insert(p);
        }
        pSkip = &setSkip;
    }
    int nDepth = static_cast<int>(tGetOptions()->GetInt(kTreeViewPath, L"MaxDepth", 3));
    // The depth is held within 1 to 100: a setting of 0 or -5 becomes 1 and one of 250 becomes
    // 100.
    nDepth = nDepth < 1 ? 1 : (nDepth > 100 ? 100 : nDepth);
    wxStopWatch watch;
    tBuildFieldsListToDepth(aOut, pType, true, false, nDepth, pSkip);
    const long nMs = watch.Time();
    if (nMs > 500)
        vkLogVisibleWarning(
            L"BuildFieldsList slow - it is suggested to try lower your /TreeView MaxDepth setting (size %d took %d ms)",
            static_cast<int>(aOut.size()), static_cast<int>(nMs));
}

// Lists of two fields go first, then the longer ones, each group in the order given, and lists of
// one field drop out: sizes 3, 2, 1, 2, 4 become 2, 2, 3, 4. Menu commands count in this order, so
// a change here changes which list a command means.
void tOrderFieldsListsForMenu(std::vector<tcFieldsList>& aLists)
{
    std::vector<tcFieldsList> aTwo, aRest;
    for (tcFieldsList& l : aLists)
    {
        if (l.aFields.size() == 1)
            continue;
        (l.aFields.size() == 2 ? aTwo : aRest).push_back(std::move(l));
    }
    aLists = std::move(aTwo);
    for (tcFieldsList& l : aRest)
        aLists.push_back(std::move(l));
}

// Move targets ---------------------------------------------------------------------

int tGetNodeMoveUpTarget(tcNode* pNode)
{
    if (!MayMoveAtAll(pNode))
        return -1;
    tcNode* p = pNode->GetPrevious();
    // An error node is jumped together with the sibling beyond it, so an error node at the very
    // front leaves no place to go.
    if (!p || (IsError(p) && !p->GetPrevious()))
        return -1;
    const int i = pNode->FindOurIndex();
    // Two neighbours of the same type can change places without touching the DTD order, so one
    // step will do; between different types the nearest fitting place has to be searched.
    if (ParentKeepsDTDOrder(pNode->GetParent()))
        return p->GetElement() == pNode->GetElement() ? i - 1 : tFindDTDOrderMoveUpTarget(pNode);
    // With the node at 3 and an error node at 2 the target is 1; with an ordinary sibling at 2 it
    // is 2.
    return IsError(p) ? i - 2 : i - 1;
}

int tGetNodeMoveDownTarget(tcNode* pNode)
{
    if (!MayMoveAtAll(pNode))
        return -1;
    tcNode* n = pNode->GetNext();
    if (!n || (IsError(n) && !n->GetNext()))
        return -1;
    const int i = pNode->FindOurIndex();
    if (ParentKeepsDTDOrder(pNode->GetParent()))
        return n->GetElement() == pNode->GetElement() ? i + 1 : tFindDTDOrderMoveDownTarget(pNode);
    // With the node at 1 and an error node at 2 the target is 3, which exists because the error
    // node was found to have a next sibling.
    return IsError(n) ? i + 2 : i + 1;
}

int tFindDTDOrderMoveUpTarget(tcNode* pNode) { return FindDTDOrderTarget(pNode, -1); }

int tFindDTDOrderMoveDownTarget(tcNode* pNode) { return FindDTDOrderTarget(pNode, +1); }

// Text children ---------------------------------------------------------------------

void CEdit::TextSteps(CLemmaTree* pTree, tcDocument* pDoc, tcNode* pText, tcNode* pAt, bool bAfter)
{
    // Common end of the text commands. pText must already hang under its parent, since the
    // fallback below selects the parent's item, and pAt is that parent.
    tNodeModified(pDoc, pText, true, true);
    tEditFireEntryChanged(pAt);
    if (pTree)
    {
        const wxTreeItemId id = pTree->FindItemForNode(pText);
        if (id.IsOk())
        {
            pTree->SelectItem(id);
            if (g_bShowDebugInfo)
                vkLogVisibleWarning(bAfter ? L"FindTreeNode found exact node for text (2)"
                                           : L"FindTreeNode found exact node for text");
        }
        else
        {
            const wxTreeItemId idParent = pTree->FindItemForNode(pText->GetParent());
            if (idParent.IsOk())
                pTree->SelectItem(idParent);
            if (g_bShowDebugInfo)
                vkLogVisibleWarning(bAfter ? L"idItem (2) %s" : L"idItem %s", idParent.IsOk() ? L"ok" : L"none");
        }
    }
    if (tiSectionFace* pWindow = tEditSectionFaceOf(pAt))
        pWindow->OnNodeAdded(pText);
}

void CEdit::Node_AddText(CLemmaTree* pTree, int nCmd, tcDocument* pDoc)
{
    tcNode* pNode = GetNode();
    // The gate also refuses a null node, so pNode can be used from here on.
    if (!pDoc || !AttemptModifyEntryHelper(pNode, false))
        return;
    tcNode* pText = nullptr;
    if (nCmd == ID_Node_AddText)
    {
        pText = pDoc->AllocateTextNode();
        pNode->AddChildLast(pText);
    }
    else
    {
        tcText* pExisting = nullptr;
        // Only a text node that is the sole child is edited; beside other children the dialog
        // starts empty and its text becomes a new last child.
        if (pNode->GetNumChildren() == 1 && pNode->GetChild(0)->GetClassType() == NODE_TEXTNODE)
            pExisting = static_cast<tcText*>(pNode->GetChild(0));
        std::wstring sValue = pExisting ? pExisting->GetTextStr() : std::wstring();
        // Without a user the value stays as read: existing text is written back as it was, and a
        // new node gets empty text.
        if (tEditWithUser())
        {
            tcViewTextInput view;
            view.m_sCaption = L"Enter text for text-node child";
            view.AddValue(L"val", L"val", sValue);
            if (!view.DoGetData(pDoc, nullptr))
                return;
            sValue = view.GetValue(L"val");
        }
        if (pExisting)
        {
            pExisting->SetTextWithLen(sValue.c_str(), static_cast<unsigned>(sValue.size()));
            Evt_NodeModified.Trigger(nullptr, pExisting);
            pText = pExisting;
        }
        else
        {
            auto* pNew = static_cast<tcText*>(pDoc->AllocateTextNode());
            pNew->SetTextWithLen(sValue.c_str(), static_cast<unsigned>(sValue.size()));
            pNode->AddChildLast(pNew);
            pText = pNew;
        }
    }
    TextSteps(pTree, pDoc, pText, pNode, false);
}

void CEdit::Node_InsertTextAfter(CLemmaTree* pTree, tcDocument* pDoc)
{
    tcNode* pNode = GetNode();
    tcNode* pParent = pNode ? pNode->GetParent() : nullptr;
    if (!pParent || !pParent->GetElement() || !pParent->GetElement()->AllowsPCDATA())
    {
        vkLogError(L"CEdit: Unhandled command ID %d", ID_Node_InsertTextAfter);
        return;
    }
    if (!pDoc || !AttemptModifyEntryHelper(pNode, false))
        return;
    int nIndex = pNode->FindOurIndex() + 1;
    const int nCount = static_cast<int>(pParent->GetNumChildren());
    // The position is kept within 0 to the child count; behind the last of three children it is 3,
    // which appends.
    nIndex = nIndex < 0 ? 0 : (nIndex > nCount ? nCount : nIndex);
    tcNode* pText = pDoc->AllocateTextNode();
    pParent->InsertChild(nIndex, pText);
    TextSteps(pTree, pDoc, pText, pParent, true);
}

// Elements ----------------------------------------------------------------------------

void CEdit::Node_AddElement(CLemmaTree*, int nCmd, tcDocument* pDoc)
{
    tcDebugInfo di("AddElement");
    tcNode* pNode = GetNode();
    if (!pNode || !AttemptModifyEntryHelper(pNode, false))
        return;
    std::vector<tcFieldsList> aFieldsLists;
    // The lists are built afresh instead of being kept from the menu; the same build and order
    // steps make the offset from ID_Node_AddElementFirst name the same list.
    tBuildFieldsList_TempWrapper(m_pDoc, aFieldsLists, pNode->GetElement());
    tOrderFieldsListsForMenu(aFieldsLists);
    const size_t uFieldIndex = static_cast<size_t>(nCmd - ID_Node_AddElementFirst);
    // tSoftAssert returns true when its condition fails. A command below the first ID would wrap
    // to a huge size_t and be caught here too.
    if (tSoftAssert(uFieldIndex < aFieldsLists.size(), __FILE__, __LINE__, "uFieldIndex<aFieldsLists.size()"))
        return;
    bool bAddLast = false;
    tcDocument* pPropsDoc = pDoc ? pDoc : m_pDoc;
    if (pNode->GetElement() && pNode->GetElement()->AllowsPCDATA() && pPropsDoc && pPropsDoc->GetProperties())
        bAddLast = pPropsDoc->GetProperties()->GetBool(L"TreeView", L"AlwaysAddLast", false);
    const std::vector<tcField>& aFields = aFieldsLists[uFieldIndex].aFields;
    tBuildTreeFromFieldList(pNode, aFields, static_cast<int>(aFields.size()), true, true, bAddLast, -1);
}

void CEdit::Node_MakeSubElement(CLemmaTree* pTree, tcDocument* pDoc)
{
    tcDebugInfo di("MakeSubElement");
    tcNode* pNode = GetNode();
    tcNode* pParent = pNode ? pNode->GetParent() : nullptr;
    if (!pDoc || !pParent || !pNode->GetElement() || !tMayEditEntries(pDoc) || !AttemptModifyEntryHelper(pNode, false))
        return;
    // Made before the tree is touched, so that a failed allocation leaves the node where it is.
    tcNode* pNew = AllocateElementHelper(pNode->GetElement(), pDoc);
    if (!pNew)
        return;
    // The new element, of the same type, takes the node's slot first and the node goes under it
    // next: a parent with child A ends up with an A that holds A. In the other order the node
    // would already have left the slot that is to be replaced.
    pParent->ReplaceChild(pNode, pNew);
    pNew->AddChildOrdered(pNode);
    CalculateAutoNumbering(pNew);
    CalculateAutoNumbering(pNode);
    tEditRefreshSectionOf(pNode);
    if (pTree)
        pTree->SelectNode(pNew);
}

// Moving nodes --------------------------------------------------------------------------

void CEdit::Node_Move(CLemmaTree* pTree, tcDocument* pDoc, bool bUp)
{
    tcDebugInfo di(bUp ? "Node_MoveUp" : "Node_MoveDn");
    tcNode* pNode = GetNode();
    // The target is worked out before the gate, so a node that cannot move does not ask for its
    // entry.
    const int t = bUp ? tGetNodeMoveUpTarget(pNode) : tGetNodeMoveDownTarget(pNode);
    if (t < 0 || !AttemptModifyEntryHelper(pNode, false))
        return;
    tcNode* pParent = pNode->GetParent();
    int i = pNode->FindOurIndex();
    const wxTreeItemId idParent = pTree ? pTree->FindItemForNode(pParent) : wxTreeItemId();
    bool bPassedError = false;
    // The move goes one place per pass, so that the tree item of each passed sibling can follow.
    // From 3 to a target of 1 makes two passes.
    while (bUp ? t < i : i < t)
    {
        // Fetched before the move, because afterwards the neighbour on that side is another node.
        tcNode* pSibling = bUp ? pNode->GetPrevious() : pNode->GetNext();
        // In a move up from 3 the passed sibling goes from 2 to 3, which is nOld; in a move down
        // from 3 it comes from 4 to 3 likewise.
        const int nOld = i;
        if (bUp)
        {
            pNode->MoveNodeUp();
            --i;
        }
        else
        {
            pNode->MoveNodeDown();
            ++i;
        }
        if (IsError(pSibling))
            bPassedError = true;
        else if (pTree && pSibling && idParent.IsOk())
        {
            // The items follow the nodes: the passed sibling takes the
            // node's old place.
            pTree->DeleteNodeItem(pSibling);
            pTree->AddNodeItem(nOld, pSibling, idParent, true);
        }
    }
    tEditFireEntryChanged(pNode);
    tNodeModified(pDoc ? pDoc : m_pDoc, pParent, true, true);
    tEditRefreshSectionOf(pParent);
    if (pTree)
    {
        const wxTreeItemId id = pTree->FindItemForNode(pNode);
        if (id.IsOk())
        {
            pTree->UpdateItemLabel(pNode, id);
            if (bUp && idParent.IsOk())
                pTree->UpdateItemLabel(pParent, idParent);
            pTree->EnsureItemVisible(id);
        }
    }
    tcNode* pNeighbour = bUp ? pNode->GetPrevious() : pNode->GetNext();
    // An error node that was passed, or that now lies next in the direction of the move, has to be
    // judged against the new order, so the parent's children are parsed again. This comes last:
    // nothing after it uses pNode or its tree item.
    if (bPassedError || IsError(pNeighbour))
        tEditReparse(pParent, pDoc ? pDoc : m_pDoc);
}

// Entry moves ------------------------------------------------------------------------------

void CEditEntry::HandleCmd(CLemmaTree* pTree, int nCmd, tcDocument* pDoc)
{
    tcDebugInfo di("HandleCmd_Entry");
    // Entry moves must be caught here, since the base class finds no target for an entry:
    // MayMoveAtAll turns entries away.
    if ((nCmd == ID_Node_MoveUp || nCmd == ID_Node_MoveDn) && m_pNode && m_pNode->IsKindOfClass(NODE_ENTRY))
    {
        MoveEntry(pTree, pDoc, nCmd == ID_Node_MoveUp);
        return;
    }
    CEdit::HandleCmd(pTree, nCmd, pDoc);
}

namespace
{
int FirstRow(tiSectionFace* pWindow, tcEntry* pEntry)
{
    std::vector<int> an;
    // An entry can fill several rows; the first stands for it, and -1 means that it has none.
    pWindow->GetLBCurrentIndexes(pEntry, an);
    return an.empty() ? -1 : an[0];
}

void SwapRows(tiSectionFace* pWindow, tcEntry* pFirst, tcEntry* pSecond)
{
    const int n1 = FirstRow(pWindow, pFirst), n2 = FirstRow(pWindow, pSecond);
    if (n1 >= 0 && n2 >= 0)
        pWindow->SwapLemmasInList(n1, n2);
}

void SelectedEntryHasChangedNoRebuild(tiSectionFace* pWindow)
{
    tcDebugInfo di("LemmaHasChangedNoRebuildAttr");
    if (pWindow)
        pWindow->SelectedEntryHasChanged(false);
}
}

void CEditEntry::MoveEntry(CLemmaTree* pTree, tcDocument* pDoc, bool bUp)
{
    tcDebugInfo di(bUp ? "MoveUp" : "MoveDn");
    if (!tMayEditEntries(pDoc))
        return;
    auto* pEntry = static_cast<tcEntry*>(m_pNode);
    auto* pSection = static_cast<tcLanguage*>(tGetNodeSection(pEntry));
    if (!pSection || !pSection->IsKindOfClass(NODE_SECTION))
        return;
    // Without a sort method the order is set by hand, and an entry may pass any neighbouring
    // entry. With one, only homonyms change places, and they exchange their numbers as well.
    const bool bManual = pSection->GetSectionSortMethod() == nullptr;
    tiSectionFace* pWindow = tEditSectionFaceOf(pEntry);
    tcNode* pOtherNode = bUp ? pEntry->GetPrevious() : pEntry->GetNext();
    if (bUp && bManual)
    {
        if (!pOtherNode || !pOtherNode->IsKindOfClass(NODE_ENTRY))
            return;
        auto* pPrev = static_cast<tcEntry*>(pOtherNode);
        // As the move down: both entries change, so both are gated and
        // marked, and the document becomes dirty.
        if (!AttemptModifyEntryHelper(pPrev, true) || !AttemptModifyEntryHelper(pEntry, true))
            return;
        vkLog(L"ManualMoveUp");
        // The neighbour may not be listed yet, and without its row SwapRows would do nothing.
        if (pWindow)
            pWindow->EnsureEntryInLemmaList(pPrev);
        pEntry->MoveNodeUp();
        pPrev->SetChanged(true, true);
        pEntry->SetChanged(true, true);
        if (pDoc)
            pDoc->SetDirty();
        if (pWindow)
        {
            SwapRows(pWindow, pEntry, pPrev);
            pWindow->SetSelectedEntry(pEntry->GetID(), true);
        }
        if (pTree)
            pTree->RefreshNodeLabel(pEntry);
        return;
    }
    if (bUp)
    {
        // Homonym number 1 has nothing above it and 0 means that there is no number; both end the
        // move before an entry is asked for.
        const int nHom = pEntry->GetHomNum();
        if (nHom < 2)
            return;
        if (tSoftAssert(pOtherNode != nullptr && pOtherNode->IsKindOfClass(NODE_ENTRY), __FILE__, __LINE__,
                        "pPrev!=NULL && pPrev->IsKindOfClass(NODE_ENTRY)"))
            return;
    }
    else if (tSoftAssert(pOtherNode != nullptr && pOtherNode->IsKindOfClass(NODE_ENTRY), __FILE__, __LINE__,
                         "pNext!=NULL && pNext->IsKindOfClass(NODE_ENTRY)"))
        return;
    auto* pOther = static_cast<tcEntry*>(pOtherNode);
    if (!AttemptModifyEntryHelper(pOther, true) || !AttemptModifyEntryHelper(pEntry, true))
        return;
    if (!bUp && bManual)
    {
        vkLog(L"ManualMoveDn");
        if (pWindow)
            pWindow->EnsureEntryInLemmaList(pOther);
        pEntry->MoveNodeDown();
        pOther->SetChanged(true, true);
        pEntry->SetChanged(true, true);
        if (pDoc)
            pDoc->SetDirty();
        if (pTree)
            pTree->RefreshNodeLabel(pEntry);
        SelectedEntryHasChangedNoRebuild(pWindow);
        if (pWindow)
        {
            SwapRows(pWindow, pOther, pEntry);
            pWindow->SetSelectedEntry(pEntry->GetID(), true);
        }
        return;
    }
    const int nHom = pEntry->GetHomNum();
    const int nOtherHom = pOther->GetHomNum();
    // Going down, the next entry must carry the next number: 1 before 2 may change places, while 1
    // before 3 or 2 before 0 may not.
    if (!bUp && (nHom == 0 || nOtherHom != nHom + 1))
        return;
    if (pWindow)
        pWindow->EnsureEntryInLemmaList(pOther);
    // The numbers are exchanged along with the places, so they still rise in document order: when
    // homonym 2 moves up over 1, the other becomes 2 and this one 1.
    pOther->SetHomNum(nHom);
    pOther->SetChanged(true, false);
    pEntry->SetHomNum(nOtherHom);
    if (bUp)
        pEntry->MoveNodeUp();
    else
        pEntry->MoveNodeDown();
    if (pTree)
        pTree->RefreshNodeLabel(pEntry);
    SelectedEntryHasChangedNoRebuild(tEditSectionFaceOf(pSection));
    if (pWindow)
    {
        if (bUp)
            SwapRows(pWindow, pEntry, pOther);
        else
            SwapRows(pWindow, pOther, pEntry);
        pWindow->SetSelectedEntry(pEntry->GetID(), true);
    }
}
