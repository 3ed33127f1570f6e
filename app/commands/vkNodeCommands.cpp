/*
 * Runs commands on one node or element type that arrives as an address, and carries out merges and
 * replacements in the document tree. An address is first matched against the open document, so one
 * that matches nothing ends the call early. Edits made here follow one order: build the action,
 * ask the modification gate about the entry around the node, run the action, then mark entry and
 * document as changed. The two merges share tMoveChildren and tDestroyNode, while the replacement
 * hands its result back through GetNewNode. The rug insert goes to a service hook; the other
 * commands send text to the clipboard or a message box, or call the selected section.
 */
#include "commands/vkNodeCommands.h"

#include "commands/vkParserFilterCommands.h"
#include "options/vkMessageBoxDontShowAgain.h"
#include "services/vkModifyGate.h"
#include "settings/vkOptions.h"
#include "services/vkSectionFace.h"
#include "services/vkMessageBox.h"
#include "services/vkNodeReplace.h"
#include "services/vkServiceHooks.h"
#include "services/vkFrameFace.h"

#include "commands/vkController.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkProperties.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkNodeXML.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "foundation/vkHelpers.h"

#include <wx/defs.h>

#include <cwchar>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
tsNodeActionResult tNodeActionChanged(bool bChanged)
{
    tsNodeActionResult r;
    r.bChanged = bChanged;
    return r;
}

// Moves every child of the source, first to last, to the end of the target.
void tMoveChildren(tcNode* pSource, tcNode* pTarget)
{
    // Detaching the first child makes the next one first, so the loop takes index 0 each time and
    // ends when none is left. Children c, d moved to a target holding a, b give a, b, c, d. A
    // child leaves its old parent before it joins the new one, so it is not in two child lists at
    // once.
    while (pSource->GetNumChildren() > 0)
    {
        tcNode* pChild = pSource->GetChild(0);
        pChild->RemoveNode();
        pTarget->AddChildLast(pChild);
    }
}

// Goes through the document when there is one, which is then also marked dirty. The merges move
// the children out first, because this removes the node's whole tree. The caller's pointer must
// not be used afterwards.
void tDestroyNode(tcDocument* pDoc, tcNode* pNode)
{
    if (pDoc)
    {
        pDoc->DeleteTreeFromDoc(pNode);
        pDoc->DeleteTreeFromMem(pNode);
        pDoc->SetDirty();
    }
    else
    {
        pNode->RemoveNode();
        delete pNode;
    }
}

// The node of the open document named by the argument, or null.
tcNode* tNodeArg(const std::vector<std::wstring>& asArgs)
{
    return asArgs.empty() ? nullptr : tLiveNodeArg(tApp()->GetDoc(), asArgs[0]);
}

// Turns the pointer into decimal text so that variant and string arguments pass through the same
// look-up. The pointer is not dereferenced here, and another variant kind or a null pointer gives
// null.
tcNode* tNodeVariant(const tcVariant& v)
{
    if (v.GetKind() != tcVariant::KIND_POINTER || !v.GetPointer())
        return nullptr;
    return tLiveNodeArg(tApp()->GetDoc(), tPointerToStringDec(v.GetPointer()));
}

std::wstring tNodeInfoNumber(long long n) { return std::to_wstring(n); }

// Asks before a merge; true to go on. Without a user it does not ask.
bool tConfirmMerge()
{
    // A negative index means the option does not exist yet; it is then added with the value 0, so
    // that it is there before the dialog is given its name. This happens even when no user is
    // present.
    tcOptions* pOptions = tGetOptions();
    if (pOptions && pOptions->FindPropertyIndex(L"/UserInterface/TreeView", L"DontShowNodeDeleteWarning") < 0)
        pOptions->AddProperty(tTYPE_BOOL, L"/UserInterface/TreeView", L"DontShowNodeDeleteWarning", L"0",
                              L"Don't show warning every time");
    if (tApp()->GetNoUserInteraction())
        return true;
    const int n = tMessageBoxDontShowAgain(pOptions, L"/UserInterface/TreeView", L"DontShowNodeDeleteWarning",
                                           tLocText("GENERIC_CONFIRM_DANGEROUS"), tLocText("MESSAGETITLE_CONFIRM"),
                                           wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, nullptr, false);
    // Both 2 and the button id wxID_YES count as consent; any other result stops the merge.
    return n == 2 || n == wxID_YES;
}

// The caller has already resolved asArgs[0] to pNode; asArgs[1] names the action class and
// asArgs[2] the element type for InsertParent. Each early return leaves the tree untouched,
// because the checks, the user's confirmation and the gate all come before DoAction.
void tRunNodeAction(tcNode* pNode, const std::vector<std::wstring>& asArgs)
{
    if (asArgs.size() < 2)
        return;
    // The node's own document is preferred; the open one serves only when the node gives none.
    tcDocument* pDoc = tGetNodeDoc(pNode);
    if (!pDoc)
        pDoc = tApp()->GetDoc();
    const std::wstring& sClass = asArgs[1];
    std::unique_ptr<tcNodeAction> pAction;
    if (sClass == L"tcNodeActionCombineAdjacentTextNodes")
        pAction = std::make_unique<tcNodeActionCombineAdjacentTextNodes>();
    else if (sClass == L"tcNodeActionMergePrev" || sClass == L"tcNodeActionMergeNext")
    {
        // A merge on an entry would change a neighbouring entry that the
        // modification gate was never asked about.
        if (pNode->IsKindOfClass(NODE_ENTRY))
        {
            vkLog(L"DoNodeAction: %s refused: the node is an entry", sClass.c_str());
            return;
        }
        if (!tConfirmMerge())
            return;
        if (sClass == L"tcNodeActionMergePrev")
            pAction = std::make_unique<tcNodeActionMergePrev>();
        else
            pAction = std::make_unique<tcNodeActionMergeNext>();
    }
    else if (sClass == L"InsertParent" && asArgs.size() > 2)
    {
        tcElement* pType = pDoc && pDoc->GetDTD() ? pDoc->GetDTD()->FindElementByName(asArgs[2]) : nullptr;
        if (!pType)
        {
            vkLog(L"DoNodeAction: InsertParent: no element type \"%s\"", asArgs[2].c_str());
            return;
        }
        pAction = std::make_unique<tcNodeActionInsertParent>(pType);
    }
    // An unknown class name, or InsertParent without a third argument, leaves pAction empty and
    // ends here without a log line.
    if (!pAction)
        return;
    // A node outside any entry has no entry to ask the gate about; in that case only the document
    // is marked as changed further down.
    tcNode* pEntryNode = tGetNodeEntry(pNode);
    auto* pEntry = dynamic_cast<tcEntry*>(pEntryNode);
    if (pEntryNode && !tRequestModify(pEntryNode, static_cast<teChangedStatus*>(nullptr), false, nullptr))
        return;
    // The library's actions report no change; whether they apply says
    // whether they edit.
    const bool bApplies = pAction->OkToProceed(pDoc, pEntry, pNode);
    const tsNodeActionResult r = pAction->DoAction(pDoc, pNode);
    if (r.bChanged || bApplies)
    {
        // MergePrev may have deleted pNode by now, so the entry found before the action is used
        // and pNode is not touched again.
        if (pEntry)
            pEntry->SetChanged(true, true);
        if (pDoc)
            pDoc->SetDirty();
    }
}

void tCopyXML(tcNode* pNode, bool bChildren, bool bIDs)
{
    tCopyTextToClipboard(tStandaloneEntryXML(pNode, bChildren, bIDs));
}

tiSectionFace* tNodeCmdSelectedSection()
{
    tiFrameFace* pFrame = tFrameFace();
    return pFrame ? pFrame->GetSelectedSectionFace() : nullptr;
}
}

// ---- actions ----

bool tcNodeActionMergePrev::OkToProceed(tcDocument*, tcEntry*, tcNode* pNode)
{
    tcNode* pPrev = pNode ? pNode->GetPrevious() : nullptr;
    return pNode && pPrev && pNode->GetElement() && pPrev->GetElement();
}

tsNodeActionResult tcNodeActionMergePrev::DoAction(tcDocument* pDoc, tcNode* pNode)
{
    tcNode* pPrev = pNode ? pNode->GetPrevious() : nullptr;
    if (!pNode || pNode->GetNumChildren() == 0 || !pPrev || !pPrev->GetElement())
        return tNodeActionChanged(true);
    // The children must be out before the node is destroyed. Afterwards the caller's pNode is
    // dangling, and the previous sibling is the node that survives.
    tMoveChildren(pNode, pPrev);
    tDestroyNode(pDoc, pNode);
    return tNodeActionChanged(true);
}

bool tcNodeActionMergeNext::OkToProceed(tcDocument*, tcEntry*, tcNode* pNode)
{
    tcNode* pNext = pNode ? pNode->GetNext() : nullptr;
    return pNode && pNext && pNode->GetElement() && pNext->GetElement();
}

tsNodeActionResult tcNodeActionMergeNext::DoAction(tcDocument* pDoc, tcNode* pNode)
{
    tcNode* pNext = pNode ? pNode->GetNext() : nullptr;
    if (!pNode || !pNode->GetElement() || !pNext)
        return tNodeActionChanged(true);
    // Here the given node survives and the caller's pointer stays valid, since the sibling is the
    // one destroyed. A childless pNext makes the move do nothing and is still removed, unlike in
    // MergePrev, which returns early for a childless node.
    tMoveChildren(pNext, pNode);
    tDestroyNode(pDoc, pNext);
    return tNodeActionChanged(true);
}

tsNodeActionResult tcNodeActionReplaceWith::DoAction(tcDocument* pDoc, tcNode* pNode)
{
    // The new node is kept in the action, since the result carries only the changed flag here.
    // Null means that nothing was replaced. Marking entry and document as changed is left to the
    // caller.
    m_pNewNode = tDoReplaceNode(pDoc, pNode, m_pElement);
    return tNodeActionChanged(m_pNewNode != nullptr);
}

// ---- NodeCommand ----

std::wstring tNodeInfoText(tcNode* pNode)
{
    if (!pNode)
        return std::wstring();
    // The map sorts by character code, whatever the order of the assignments below, so "CDATA
    // nodes" comes before "Children" because D sorts before h.
    std::map<std::wstring, std::wstring> mapInfo;
    tcNode* pParent = pNode->GetParent();
    // FindOurIndex counts from 0, so the third child shows 3. A node without a parent shows 0.
    mapInfo[L"Index (1-based)"] = tNodeInfoNumber(pParent ? pNode->FindOurIndex() + 1 : 0);
    mapInfo[L"ID"] = tNodeInfoNumber(pNode->GetID());
    mapInfo[L"Children"] = tNodeInfoNumber(pNode->GetNumChildren());
    mapInfo[L"Descendants (excl. self)"] = tNodeInfoNumber(pNode->GetNumDescendants());
    mapInfo[L"Text nodes"] = tNodeInfoNumber(pNode->GetNumDescendantsOfClassKind(NODE_TEXTNODE));
    mapInfo[L"CDATA nodes"] = tNodeInfoNumber(pNode->GetNumDescendantsOfClassKind(NODE_CDATA));
    // GetName may give null, and a std::wstring must not be assigned from a null pointer, so an
    // empty text takes its place.
    mapInfo[L"Element"] = pNode->GetElement() && pNode->GetElement()->GetName() ? pNode->GetElement()->GetName() : L"";
    if (pParent)
    {
        tcElement* pType = pParent->GetElement();
        mapInfo[L"ParentElement"] = pType && pType->GetName() ? pType->GetName() : L"?";
        mapInfo[L"ParentNumChildren"] = tNodeInfoNumber(pParent->GetNumChildren());
        mapInfo[L"ParentID"] = tNodeInfoNumber(pParent->GetID());
    }
    else
    {
        mapInfo[L"ParentElement"] = L"nil";
        mapInfo[L"ParentNumChildren"] = L"-";
        mapInfo[L"ParentID"] = L"-";
    }
    mapInfo[L"Class"] = pNode->GetClassName() ? pNode->GetClassName() : L"";
    if (pNode->IsKindOfClass(NODE_ENTRY))
        if (auto* pEntry = dynamic_cast<tcEntry*>(pNode))
            mapInfo[L"Name"] = pEntry->GetLemmaSign() ? pEntry->GetLemmaSign() : L"";
    std::wstring s;
    for (const auto& kv : mapInfo)
        s += kv.first + L": " + kv.second + L"\n";
    return s;
}

bool tcInterfaceNodeCommand::ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& asArgs)
{
    static const char* const kKnown[] = {"DoNodeAction",
                                         "ShowNodeInfo",
                                         "Copy:GenerateXML",
                                         "Copy:GenerateXMLWithIDs",
                                         "Copy:GenerateXMLChildren",
                                         "Copy:GenerateXMLChildrenWithIDs",
                                         "AddChildRugInsert"};
    // The name is checked before the node, so an unknown method answers false, while a known one
    // answers true even when its node is not found or the user declines. A new command needs its
    // name in the list as well as a branch below, or it is never reached.
    bool bKnown = false;
    for (const char* s : kKnown)
        bKnown = bKnown || sMethod == s;
    if (!bKnown)
        return false;
    tcNode* pNode = tNodeArg(asArgs);
    if (!pNode)
    {
        vkLog(L"NodeCommand: %S: no node of the open document given", sMethod.c_str());
        return true;
    }
    tcDebugInfo debug(sMethod.c_str());
    if (sMethod == "DoNodeAction")
        tRunNodeAction(pNode, asArgs);
    else if (sMethod == "ShowNodeInfo")
        tMessageBox(tNodeInfoText(pNode).c_str());
    else if (sMethod == "Copy:GenerateXML")
        tCopyXML(pNode, false, false);
    else if (sMethod == "Copy:GenerateXMLWithIDs")
        tCopyXML(pNode, false, true);
    else if (sMethod == "Copy:GenerateXMLChildren")
        tCopyXML(pNode, true, false);
    else if (sMethod == "Copy:GenerateXMLChildrenWithIDs")
        tCopyXML(pNode, true, true);
    else if (sMethod == "AddChildRugInsert" && asArgs.size() > 1)
    {
        tcDocument* pDoc = tApp()->GetDoc();
        // An element name that the DTD does not have, or a document without a DTD, makes the
        // command do nothing.
        if (tcElement* pType = pDoc && pDoc->GetDTD() ? pDoc->GetDTD()->FindElementByName(asArgs[1]) : nullptr)
            tCallHook("tNodeAddChildRugInsert", tServiceHooks().Commands.fAddChildRugInsert, pNode, pDoc, pType);
    }
    return true;
}

// ---- NodeAction ----

tcVariant tcInterfaceNodeAction::ICallMethodNew(const std::string& sMethod, const std::vector<tcVariant>& aArgs)
{
    if (sMethod != "ReplaceWith" || aArgs.empty())
        return tcVariant();
    tcNode* pNode = tNodeVariant(aArgs[0]);
    if (!pNode)
        return tcVariant();
    tcDocument* pDoc = tApp()->GetDoc();
    // The element type is an address too and is matched against the DTD before use. A missing
    // second argument or one of another kind gives null, which is logged below.
    tcElement* pType = aArgs.size() > 1 && aArgs[1].GetKind() == tcVariant::KIND_POINTER
                           ? tLiveElementArg(pDoc, aArgs[1].GetPointer())
                           : nullptr;
    if (!pType)
    {
        vkLog(L"NodeAction: ReplaceWith: no element type of the document given");
        return tcVariant();
    }
    // Parent and showing section are looked up through the old node, so this must come before the
    // replacement. Only the first section window that has the node selected is refreshed later.
    tcNode* pParent = pNode->GetParent();
    tiSectionFace* pShowing = nullptr;
    for (tiSectionFace* pSection : CController::GetAllSectionWindows())
        if (pSection && pSection->GetSelectedNode() == pNode)
        {
            pShowing = pSection;
            break;
        }
    tcNodeActionReplaceWith action(pType);
    // A refusal answers an empty variant with the tree as it was, because the gate is asked before
    // the edit.
    if (tcNode* pEntry = tGetNodeEntry(pNode))
        if (!tRequestModify(pEntry, static_cast<teChangedStatus*>(nullptr), false, nullptr))
            return tcVariant();
    action.DoAction(pDoc, pNode);
    tcNode* pNew = action.GetNewNode();
    if (!pNew)
        return tcVariant();
    // The edit must reach a database store like any other.
    if (auto* pEntry = dynamic_cast<tcEntry*>(tGetNodeEntry(pNew)))
        pEntry->SetChanged(true, true);
    if (pDoc)
        pDoc->SetDirty();
    // The view is refreshed last, when the new node is in place and the changes are marked, with
    // the parent saved before the edit.
    if (pShowing)
        pShowing->RefreshTreeAfterNodeChange(pParent, pNew);
    return tcVariant(static_cast<void*>(pNew));
}

// ---- ElementCommand ----

tcElement* tLiveElementArg(tcDocument* pDoc, const void* pAddress)
{
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    if (!pDTD || !pAddress)
        return nullptr;
    // The result is taken from the DTD and not cast from the raw address, so a stale address
    // matches no element and gives null.
    for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
        if (pDTD->GetElement(static_cast<int>(i)) == pAddress)
            return pDTD->GetElement(static_cast<int>(i));
    return nullptr;
}

bool tcInterfaceElementCommand::ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& asArgs)
{
    if (sMethod != "ChildValuesFiltered" && sMethod != "StatsElemDetailsTagged")
        return false;
    tcDocument* pDoc = tApp()->GetDoc();
    // Text that does not start with a number is read as 0, which tLiveElementArg answers with
    // null, just as for a missing argument.
    const uintptr_t nAddress =
        asArgs.empty() ? 0 : static_cast<uintptr_t>(std::wcstoull(asArgs[0].c_str(), nullptr, 10));
    tcElement* pElement = tLiveElementArg(pDoc, reinterpret_cast<const void*>(nAddress));
    tiSectionFace* pSection = tNodeCmdSelectedSection();
    if (!pElement || !pSection)
        return true;
    if (sMethod == "ChildValuesFiltered")
    {
        // The fixed text takes 46 characters and a 32-bit id at most 11 with its sign, so 96
        // leaves room for the terminator. An id of 12 ends the link in "_12/".
        wchar_t sLink[96];
        swprintf(sLink, 96, L"vantor://FILTERED_SHOW_CHILD_VALUES_wqcmdsep_%d/", static_cast<int>(pElement->GetID()));
        pSection->SectionLinkClick(sLink);
        return true;
    }
    std::vector<tcEntry*> apTagged;
    pSection->GetTaggedEntries(apTagged);
    // A vector of tcEntry pointers does not convert to one of tcNode pointers, so a second vector
    // is built from the range and each pointer is converted on the way.
    pSection->ShowElemDetails(pElement, std::vector<tcNode*>(apTagged.begin(), apTagged.end()));
    return true;
}

// ---- MiscCommands ----

bool tcInterfaceMiscCommands::ICallMethod(const std::string& sMethod, const std::vector<std::wstring>&)
{
    if (sMethod != "CopySectionNames")
        return false;
    tcDocument* pDoc = tApp()->GetDoc();
    tcNode* pRoot = pDoc ? pDoc->GetDictionary() : nullptr;
    if (!pRoot)
        return true;
    std::wstring s;
    for (tcNode* pChild : pRoot->GetChildren())
        if (pChild && pChild->IsKindOfClass(NODE_SECTION))
        {
            // A section without this attribute still adds an empty line, so the number of lines
            // equals the number of sections.
            const wchar_t* sName = pChild->GetAttributeSByID(1);
            s += (sName ? sName : L"");
            s += L"\n";
        }
    tCopyTextToClipboard(s);
    return true;
}
