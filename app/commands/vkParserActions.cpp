#include "commands/vkParserActions.h"

#include "commands/vkEntryListActions.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"
#include "filters/vkFilterParser.h"
#include "model/vkLuaCurrent.h"
#include "scripting/vkScriptTrust.h"
#include "scripting/vkScripts.h"

#include <wx/defs.h>
#include <wx/string.h>

#include <algorithm>
#include <cwctype>
#include <functional>
#include <iterator>
#include <string_view>

namespace
{
// The nodes of the match being acted on, each with a flag for a node that
// is gone: a delete flags every listed node inside the deleted subtree
// while its nodes still live, so that no later action touches freed memory.
struct tsPaMatchItems
{
    std::vector<tcNode*> apNodes;
    std::vector<char> abDead;
    // The round's highlight nodes, watched the same way; may be null.
    tsPaMatchItems* pOuter = nullptr;

    // None is gone yet.
    void Revive() { abDead.assign(apNodes.size(), 0); }
    bool IsDead(size_t i) const { return abDead[i] != 0; }

    // The nodes of a subtree about to be deleted, sorted; the listed nodes
    // are only compared, never followed, since some may be gone already.
    void NoteDeleting(const std::vector<tcNode*>& apGoing)
    {
        for (size_t i = 0; i < apNodes.size(); ++i)
            if (std::binary_search(apGoing.begin(), apGoing.end(), apNodes[i], std::less<tcNode*>()))
                abDead[i] = 1;
        if (pOuter)
            pOuter->NoteDeleting(apGoing);
    }
    void NoteDeletingOnly(tcNode* pNode)
    {
        for (size_t i = 0; i < apNodes.size(); ++i)
            if (apNodes[i] == pNode)
                abDead[i] = 1;
        if (pOuter)
            pOuter->NoteDeletingOnly(pNode);
    }
};
tsPaMatchItems* g_pPaMatchItems = nullptr;

// Counts the changes the actions made, so that the loop can tell an action
// that changed its node from one that left it as it was.
unsigned g_nPaChanges = 0;

// The (node, action) pairs of the entry's run whose action changed the
// node; such a pair is not applied again. Sorted, so that an entry with
// many matches still finds its pairs quickly.
class tcPaDone
{
public:
    using tPair = std::pair<tcNode*, const tsParseAction*>;

    void Clear() { m_a.clear(); }
    bool Has(tcNode* pNode, const tsParseAction* pAction) const
    {
        return std::binary_search(m_a.begin(), m_a.end(), tPair(pNode, pAction), tsLess());
    }
    void Add(tcNode* pNode, const tsParseAction* pAction)
    {
        const tPair pair(pNode, pAction);
        auto it = std::lower_bound(m_a.begin(), m_a.end(), pair, tsLess());
        if (it == m_a.end() || *it != pair)
            m_a.insert(it, pair);
    }
    // The pairs of the nodes of a subtree about to be deleted (sorted).
    void EraseNodes(const std::vector<tcNode*>& apGoing)
    {
        m_a.erase(std::remove_if(m_a.begin(), m_a.end(),
                                 [&](const tPair& x) {
                                     return std::binary_search(apGoing.begin(), apGoing.end(), x.first,
                                                               std::less<tcNode*>());
                                 }),
                  m_a.end());
    }
    void EraseNode(tcNode* pNode)
    {
        m_a.erase(std::remove_if(m_a.begin(), m_a.end(), [&](const tPair& x) { return x.first == pNode; }),
                  m_a.end());
    }

private:
    // A type rather than a function, so that the searches inline it.
    struct tsLess
    {
        bool operator()(const tPair& a, const tPair& b) const
        {
            if (a.first != b.first)
                return std::less<tcNode*>()(a.first, b.first);
            return std::less<const tsParseAction*>()(a.second, b.second);
        }
    };
    std::vector<tPair> m_a;
};
// Null outside a run.
tcPaDone* g_pPaDone = nullptr;
// The nodes of the subtree being deleted, kept for the next delete.
std::vector<tcNode*> g_apPaGoing;
// Set when a Lua action ran: the script may have changed the tree in ways
// the lists above do not know of, so their nodes are not trusted after it.
bool g_bPaTreeUnknown = false;

// The three node events stay quiet for the scope. Inside a quiet entry of
// the driver they are quiet already, and counting them again would only
// take their locks.
class tcPaNodeEventsOff
{
public:
    tcPaNodeEventsOff()
        : m_bCount(!tEntryEventsQuiet()), m_Removed(m_bCount ? &Evt_NodeRemoved : nullptr),
          m_Inserted(m_bCount ? &Evt_NodeInserted : nullptr), m_PostRemove(m_bCount ? &Evt_NodePostRemove : nullptr)
    {
    }

private:
    const bool m_bCount;
    tcEventSuppressor m_Removed;
    tcEventSuppressor m_Inserted;
    tcEventSuppressor m_PostRemove;
};

bool PaGate(tcDocument* pDoc, tcEntry* pEntry) { return pDoc->RequestModify3(pEntry, true, nullptr); }

void PaMarkChanged(tcDocument* pDoc, tcEntry* pEntry)
{
    ++g_nPaChanges;
    pEntry->SetChanged(true, false);
    pDoc->SetDirty();
}

void PaDeleteNode(tcDocument* pDoc, tcNode* pNode)
{
    if (g_pPaMatchItems || g_pPaDone)
    {
        std::vector<tcNode*>& apGoing = g_apPaGoing;
        apGoing.clear();
        pNode->GetAllDescendants(apGoing);
        apGoing.push_back(pNode);
        std::sort(apGoing.begin(), apGoing.end(), std::less<tcNode*>());
        if (g_pPaMatchItems)
            g_pPaMatchItems->NoteDeleting(apGoing);
        if (g_pPaDone)
            g_pPaDone->EraseNodes(apGoing);
    }
    ++g_nPaChanges;
    pDoc->DeleteTreeFromDoc(pNode);
    pDoc->DeleteTreeFromMem(pNode);
}

tcElement* PaFindElement(tcDocument* pDoc, const std::wstring& sName)
{
    tcDTD* pDTD = pDoc->GetDTD();
    return pDTD ? pDTD->FindElementByName(sName) : nullptr;
}

tcNode* PaNewElement(tcDocument* pDoc, tcElement* pElement) { return pDoc->AllocateElement(pElement, true, false); }

tcNode* PaNewText(tcDocument* pDoc, const std::wstring& sText)
{
    tcNode* pNode = pDoc->AllocateTextNode();
    if (tcText* pText = dynamic_cast<tcText*>(pNode))
        pText->SetTextWithLen(sText.c_str(), static_cast<unsigned>(sText.size()));
    return pNode;
}

std::wstring PaTextOf(tcNode* pNode)
{
    tcText* pText = dynamic_cast<tcText*>(pNode);
    return pText ? pText->GetTextStr() : std::wstring();
}

void PaSetText(tcNode* pNode, const std::wstring& s)
{
    if (tcText* pText = dynamic_cast<tcText*>(pNode))
        pText->SetText(s.c_str());
}

void PaSetTextQuiet(tcNode* pNode, const std::wstring& s)
{
    if (tcText* pText = dynamic_cast<tcText*>(pNode))
        pText->SetTextWithLen(s.c_str(), static_cast<unsigned>(s.size()));
}

bool PaIsElementNode(const tcNode* pNode) { return pNode && pNode->GetElement(); }

// The text split by the match: before, matched, after (start and length
// clamped to the text).
struct tsPaTextParts
{
    std::wstring sBefore, sMatched, sAfter;
    bool bProperPart = false;
};
tsPaTextParts PaSplitText(const std::wstring& s, int nStart, int nLength)
{
    tsPaTextParts parts;
    const size_t n = s.size();
    const size_t nFrom = std::min(static_cast<size_t>(std::max(nStart, 0)), n);
    const size_t nLen = std::min(static_cast<size_t>(std::max(nLength, 0)), n - nFrom);
    parts.sBefore = s.substr(0, nFrom);
    parts.sMatched = s.substr(nFrom, nLen);
    parts.sAfter = s.substr(nFrom + nLen);
    parts.bProperPart = nStart > 0 || (nStart == 0 && nFrom + nLen < n);
    return parts;
}

// The before and after parts as text nodes around the node's place.
void PaInsertParts(tcDocument* pDoc, tcNode* pParent, int nIndex, const tsPaTextParts& parts, bool bKeepIndex)
{
    // After first, so that the index of the node (or its stand-in) holds.
    if (!parts.sAfter.empty())
        pParent->InsertChild(nIndex + (bKeepIndex ? 1 : 0), PaNewText(pDoc, parts.sAfter));
    if (!parts.sBefore.empty())
        pParent->InsertChild(nIndex, PaNewText(pDoc, parts.sBefore));
}

int PaClampPosition(const std::wstring& sPosition, tcNode* pInto)
{
    const int n = tStringToInt(sPosition.c_str());
    return std::clamp(n, 0, static_cast<int>(pInto->GetNumChildren()));
}

// Takes the node out and adds it as the last child of the sibling, merging
// text into the sibling's last text child.
void PaAddToSibling(tcDocument* pDoc, tcEntry* pEntry, tcNode* pNode, tcNode* pSibling)
{
    if (!PaGate(pDoc, pEntry))
        return;
    {
        tcPaNodeEventsOff off;
        pNode->RemoveNode();
        tcNode* pLast = pSibling->GetNumChildren() ? pSibling->GetChild(static_cast<int>(pSibling->GetNumChildren()) - 1)
                                                   : nullptr;
        if (tIsTextNode(pNode) && tIsTextNode(pLast))
        {
            PaSetText(pLast, PaTextOf(pLast) + PaTextOf(pNode));
            PaDeleteNode(pDoc, pNode);
        }
        else
            pSibling->AddChildLast(pNode);
    }
    PaMarkChanged(pDoc, pEntry);
}

void PaReplaceWith(tcDocument* pDoc, tcEntry* pEntry, tcNode* pNode, const std::wstring& sName, bool bOrdered)
{
    tcElement* pElement = PaFindElement(pDoc, sName);
    tcNode* pParent = pNode->GetParent();
    if (!pElement || !pParent || !PaGate(pDoc, pEntry))
        return;
    tcNode* pNew = PaNewElement(pDoc, pElement);
    if (!pNew)
        return;
    if (bOrdered)
        pParent->AddChildOrdered(pNew);
    else
        pParent->InsertChild(pNode->FindOurIndex(), pNew);
    if (tcElement* pOld = pNode->GetElement())
        for (unsigned a = 0; a < pOld->GetNumAttributes(); ++a)
        {
            tcAttribute* pFrom = pOld->GetAttribute(static_cast<int>(a));
            tcAttribute* pTo = pFrom ? pElement->FindAttributeByName(pFrom->GetName()) : nullptr;
            if (!pTo)
                continue;
            const std::wstring sRaw = pNode->GetAttributeRawAsString(pFrom, L",");
            if (!sRaw.empty())
                pNew->SetAttributeRawByString(pTo, sRaw.c_str(), true, L",");
        }
    {
        tcPaNodeEventsOff off;
        while (pNode->GetNumChildren() > 0)
        {
            tcNode* pChild = pNode->GetChild(0);
            pNode->RemoveChild(pChild);
            pNew->AddChildLast(pChild);
        }
    }
    PaMarkChanged(pDoc, pEntry);
    // The old node is empty now; it leaves the tree and memory.
    PaDeleteNode(pDoc, pNode);
}

void PaInsertParent(tcDocument* pDoc, tcEntry* pEntry, tcNode* pNode, int nStart, int nLength,
                  const std::vector<std::wstring>& asArgs)
{
    const bool bSplit = asArgs.size() >= 2 && asArgs[1] == L"splittext";
    tcNode* pParent = pNode->GetParent();
    if (!pParent || !PaGate(pDoc, pEntry))
        return;
    tcElement* pElement = PaFindElement(pDoc, asArgs[0]);
    if (!pElement)
    {
        pDoc->SetDirty();
        return;
    }
    // Made before the text changes, so that a node that cannot be made
    // changes nothing.
    tcNode* pNew = nullptr;
    tsPaTextParts parts;
    if (tIsTextNode(pNode) && nStart >= 0)
    {
        parts = PaSplitText(PaTextOf(pNode), nStart, nLength);
        if (parts.bProperPart)
        {
            if (parts.sMatched.empty())
            {
                if (bSplit)
                {
                    tcPaNodeEventsOff off;
                    PaInsertParts(pDoc, pParent, pNode->FindOurIndex(), parts, true);
                }
                PaDeleteNode(pDoc, pNode);
                PaMarkChanged(pDoc, pEntry);
                return;
            }
            pNew = PaNewElement(pDoc, pElement);
            if (!pNew)
                return;
            PaSetTextQuiet(pNode, parts.sMatched);
        }
        if (!bSplit)
            parts = tsPaTextParts();
    }
    if (!pNew)
        pNew = PaNewElement(pDoc, pElement);
    if (!pNew)
        return;
    {
        tcPaNodeEventsOff off;
        // The new parent takes the node's place, so no sibling moves.
        pParent->ReplaceChild(pNode, pNew);
        pNew->AddChildLast(pNode);
        if (!parts.sBefore.empty() || !parts.sAfter.empty())
            PaInsertParts(pDoc, pParent, pNew->FindOurIndex(), parts, true);
    }
    PaMarkChanged(pDoc, pEntry);
}

void PaRunLua(tcDocument* pDoc, tcEntry* pEntry, tcNode* pNode, const std::wstring& sScript)
{
    g_bPaTreeUnknown = true;
    tcLuaCurrentKeeper keep;
    gCurrentEntry = pEntry;
    gCurrentNode = pNode;
    wxString sResult;
    // Rules files come with documents: their Lua runs only for a trusted
    // document, confined and limited.
    const int nStatus = tRunDocumentScript(pDoc, L"Lua/ParserAction", wxString(sScript), sResult, "main", 0);
    if (nStatus != 0 && !sResult.empty())
        vkLog(L"ParserApplyActions: lua: %s", sResult.wc_str());
}
// The match actions; their names, compared in lower case, are in
// kPaActionNames in this order.
enum tePaAction
{
    kPaNone,
    kPaSetAttribute,
    kPaSplitText,
    kPaClipText,
    kPaPrependTextChild,
    kPaAppendTextChild,
    kPaInsertTextAfter,
    kPaInsertTextBefore,
    kPaInsertBefore,
    kPaInsertAfter,
    kPaReplaceWith,
    kPaReplaceWithAndReorder,
    kPaAddChildToPrev,
    kPaAddChildToNext,
    kPaMoveToNext,
    kPaMoveAfterGrandparent,
    kPaMoveAfterParent,
    kPaMergePrev,
    kPaLua,
    kPaInsertParent,
    kPaInsertChild,
    kPaMoveUp,
    kPaMoveDown,
    kPaPullRug,
    kPaMoveToGrandparent,
    kPaDiscard,
    kPaDelete,
};
constexpr std::wstring_view kPaActionNames[] = {
    L"",
    L"setattribute",
    L"splittext",
    L"cliptext",
    L"prependtextchild",
    L"appendtextchild",
    L"inserttextafter",
    L"inserttextbefore",
    L"insertbefore",
    L"insertafter",
    L"replacewith",
    L"replacewithandreorder",
    L"addchildtoprev",
    L"addchildtonext",
    L"movetonext",
    L"moveaftergrandparent",
    L"moveafterparent",
    L"mergeprev",
    L"lua",
    L"insertparent",
    L"insertchild",
    L"moveup",
    L"movedown",
    L"pullrug",
    L"movetograndparent",
    L"discard",
    L"delete",
};

// The action of a name as written in the rules (any case); kPaNone for an
// unknown or empty name.
tePaAction PaActionOf(const std::wstring& sName)
{
    // Lower case changes no length, and no name is longer than this.
    wchar_t acLower[24];
    const size_t n = sName.size();
    if (n == 0 || n >= sizeof(acLower) / sizeof(acLower[0]))
        return kPaNone;
    for (size_t i = 0; i < n; ++i)
        acLower[i] = static_cast<wchar_t>(std::towlower(sName[i]));
    const std::wstring_view sLower(acLower, n);
    for (size_t a = 1; a < std::size(kPaActionNames); ++a)
        if (kPaActionNames[a] == sLower)
            return static_cast<tePaAction>(a);
    return kPaNone;
}

void PaApply(tePaAction eAction, tcDocument* pDoc, tcEntry* pEntry, const tsParseMatch& item,
             const std::vector<std::wstring>& asArgs)
{
    tcNode* pNode = item.pNode;
    const bool bIsEntry = pNode == pEntry;
    tcNode* pParent = pNode->GetParent();
    tcNode* pGrand = pParent ? pParent->GetParent() : nullptr;
    const bool bText = tIsTextNode(pNode);
    const int nStart = item.nStart;

    if (eAction == kPaSetAttribute)
    {
        tcAttribute* pAttr = asArgs.size() >= 2 && pNode->GetElement()
                                 ? pNode->GetElement()->FindAttributeByName(asArgs[0].c_str())
                                 : nullptr;
        if (!pAttr || !PaGate(pDoc, pEntry))
            return;
        pNode->SetAttributeDisplayByString(pAttr, asArgs[1].c_str(), true, L",");
        PaMarkChanged(pDoc, pEntry);
    }
    else if (eAction == kPaSplitText)
    {
        if (!bText || nStart < 0 || !pParent || !PaGate(pDoc, pEntry))
            return;
        const tsPaTextParts parts = PaSplitText(PaTextOf(pNode), nStart, item.nLength);
        PaSetTextQuiet(pNode, parts.sMatched);
        PaInsertParts(pDoc, pParent, pNode->FindOurIndex(), parts, true);
        if (parts.sMatched.empty())
            PaDeleteNode(pDoc, pNode);
        PaMarkChanged(pDoc, pEntry);
    }
    else if (eAction == kPaClipText)
    {
        if (!bText || nStart < 0 || !PaGate(pDoc, pEntry))
            return;
        const tsPaTextParts parts = PaSplitText(PaTextOf(pNode), nStart, item.nLength);
        if ((parts.sBefore + parts.sAfter).empty())
            PaDeleteNode(pDoc, pNode);
        else
            PaSetText(pNode, parts.sBefore + parts.sAfter);
        PaMarkChanged(pDoc, pEntry);
    }
    else if (eAction == kPaPrependTextChild || eAction == kPaAppendTextChild)
    {
        // A text node holds no children: nothing to add to.
        if (asArgs.empty() || bText || !PaGate(pDoc, pEntry))
            return;
        const bool bFirst = eAction == kPaPrependTextChild;
        const int nCount = static_cast<int>(pNode->GetNumChildren());
        tcNode* pEnd = nCount ? pNode->GetChild(bFirst ? 0 : nCount - 1) : nullptr;
        if (tIsTextNode(pEnd))
            PaSetText(pEnd, bFirst ? asArgs[0] + PaTextOf(pEnd) : PaTextOf(pEnd) + asArgs[0]);
        else if (bFirst)
            pNode->InsertChild(0, PaNewText(pDoc, asArgs[0]));
        else
            pNode->AddChildLast(PaNewText(pDoc, asArgs[0]));
        PaMarkChanged(pDoc, pEntry);
    }
    else if (eAction == kPaInsertTextAfter || eAction == kPaInsertTextBefore)
    {
        if (asArgs.empty() || bIsEntry || !pParent || !PaGate(pDoc, pEntry))
            return;
        const bool bAfter = eAction == kPaInsertTextAfter;
        tcNode* pSibling = bAfter ? pNode->GetNext() : pNode->GetPrevious();
        if (bText)
            PaSetText(pNode, bAfter ? PaTextOf(pNode) + asArgs[0] : asArgs[0] + PaTextOf(pNode));
        else if (tIsTextNode(pSibling))
            PaSetText(pSibling, bAfter ? asArgs[0] + PaTextOf(pSibling) : PaTextOf(pSibling) + asArgs[0]);
        else
            pParent->InsertChild(pNode->FindOurIndex() + (bAfter ? 1 : 0), PaNewText(pDoc, asArgs[0]));
        PaMarkChanged(pDoc, pEntry);
    }
    else if (eAction == kPaInsertBefore || eAction == kPaInsertAfter)
    {
        tcElement* pElement = asArgs.empty() ? nullptr : PaFindElement(pDoc, asArgs[0]);
        if (!pElement || bIsEntry || !pParent || !PaGate(pDoc, pEntry))
            return;
        pParent->InsertChild(pNode->FindOurIndex() + (eAction == kPaInsertAfter ? 1 : 0), PaNewElement(pDoc, pElement));
        PaMarkChanged(pDoc, pEntry);
    }
    else if (eAction == kPaReplaceWith || eAction == kPaReplaceWithAndReorder)
    {
        if (!asArgs.empty() && !bIsEntry)
            PaReplaceWith(pDoc, pEntry, pNode, asArgs[0], eAction == kPaReplaceWithAndReorder);
    }
    else if (eAction == kPaAddChildToPrev || eAction == kPaAddChildToNext)
    {
        tcNode* pSibling = eAction == kPaAddChildToPrev ? pNode->GetPrevious() : pNode->GetNext();
        if (!bIsEntry && PaIsElementNode(pSibling))
            PaAddToSibling(pDoc, pEntry, pNode, pSibling);
    }
    else if (eAction == kPaMoveToNext)
    {
        tcNode* pNext = pNode->GetNext();
        if (bIsEntry || !PaIsElementNode(pNext) || !PaGate(pDoc, pEntry))
            return;
        {
            tcPaNodeEventsOff off;
            pNode->RemoveNode();
            if (asArgs.empty())
                pNext->AddChildLast(pNode);
            else
                pNext->InsertChild(PaClampPosition(asArgs[0], pNext), pNode);
        }
        PaMarkChanged(pDoc, pEntry);
    }
    else if (eAction == kPaMoveAfterGrandparent)
    {
        tcNode* pGreat = pGrand ? pGrand->GetParent() : nullptr;
        if (!pGreat || bIsEntry || pParent == pEntry || pGrand == pEntry || !PaGate(pDoc, pEntry))
            return;
        {
            tcPaNodeEventsOff off;
            pNode->RemoveNode();
            pGreat->InsertChild(pGrand->FindOurIndex() + 1, pNode);
        }
        PaMarkChanged(pDoc, pEntry);
    }
    else if (eAction == kPaMoveAfterParent)
    {
        if (!pGrand || bIsEntry || pParent == pEntry || !PaGate(pDoc, pEntry))
            return;
        {
            tcPaNodeEventsOff off;
            pNode->RemoveNode();
            pGrand->InsertChild(pParent->FindOurIndex() + 1, pNode);
        }
        PaMarkChanged(pDoc, pEntry);
    }
    else if (eAction == kPaMergePrev)
    {
        tcNode* pPrev = pNode->GetPrevious();
        if (bIsEntry || !PaIsElementNode(pPrev) || !PaGate(pDoc, pEntry))
            return;
        while (pNode->GetNumChildren() > 0)
        {
            tcPaNodeEventsOff off;
            tcNode* pChild = pNode->GetChild(0);
            pChild->RemoveNode();
            pPrev->AddChildLast(pChild);
        }
        PaDeleteNode(pDoc, pNode);
        PaMarkChanged(pDoc, pEntry);
    }
    else if (eAction == kPaLua)
    {
        if (!asArgs.empty())
            PaRunLua(pDoc, pEntry, pNode, asArgs[0]);
    }
    else if (eAction == kPaInsertParent)
    {
        if (!asArgs.empty() && !bIsEntry)
            PaInsertParent(pDoc, pEntry, pNode, nStart, item.nLength, asArgs);
    }
    else if (eAction == kPaInsertChild)
    {
        if (asArgs.size() < 2 || !pNode->GetElement() || !PaGate(pDoc, pEntry))
            return;
        if (tcElement* pElement = PaFindElement(pDoc, asArgs[1]))
        {
            pNode->InsertChild(PaClampPosition(asArgs[0], pNode), PaNewElement(pDoc, pElement));
            PaMarkChanged(pDoc, pEntry);
        }
        else
            pDoc->SetDirty();
    }
    else if (eAction == kPaMoveUp || eAction == kPaMoveDown)
    {
        if (bIsEntry || !pParent || !PaGate(pDoc, pEntry))
            return;
        const int nBefore = pNode->FindOurIndex();
        const int nAfter = eAction == kPaMoveUp ? pNode->MoveNodeUp() : pNode->MoveNodeDown();
        if (nAfter >= 0 && nAfter != nBefore)
            PaMarkChanged(pDoc, pEntry);
    }
    else if (eAction == kPaPullRug)
    {
        if (bIsEntry || !pParent || !PaGate(pDoc, pEntry))
            return;
        {
            tcPaNodeEventsOff off;
            // Only the node itself goes; its children stay in the tree.
            if (g_pPaMatchItems)
                g_pPaMatchItems->NoteDeletingOnly(pNode);
            if (g_pPaDone)
                g_pPaDone->EraseNode(pNode);
            tPullRug(pDoc, pNode);
        }
        PaMarkChanged(pDoc, pEntry);
    }
    else if (eAction == kPaMoveToGrandparent)
    {
        if (!pGrand || bIsEntry || pParent == pEntry || !PaGate(pDoc, pEntry))
            return;
        {
            tcPaNodeEventsOff off;
            pNode->RemoveNode();
            if (asArgs.empty() || tStrIsTrueHelper(asArgs[0].c_str()))
                pGrand->AddChildLast(pNode);
            else if (pGrand->AddChildOrdered(pNode) < 0)
                pGrand->AddChildLast(pNode);
        }
        PaMarkChanged(pDoc, pEntry);
    }
    else if (eAction == kPaDiscard || eAction == kPaDelete)
    {
        if (bIsEntry || !PaGate(pDoc, pEntry))
            return;
        if (bText && nStart >= 0)
        {
            const std::wstring s = PaTextOf(pNode);
            const tsPaTextParts parts = PaSplitText(s, nStart, item.nLength);
            if (nStart > 0)
                PaSetText(pNode, parts.sBefore + parts.sAfter);
            else if (nStart == 0 && static_cast<size_t>(std::max(item.nLength, 0)) < s.size())
                PaSetText(pNode, parts.sAfter);
            else
                PaDeleteNode(pDoc, pNode);
        }
        else
            PaDeleteNode(pDoc, pNode);
        PaMarkChanged(pDoc, pEntry);
    }
}
} // namespace

void tApplyParseAction(tcDocument* pDoc, tcEntry* pEntry, const tsParseMatch& item, const std::wstring& sAction,
                       const std::vector<std::wstring>& asArgs)
{
    if (!pDoc || !pEntry || !item.pNode)
        return;
    PaApply(PaActionOf(sAction), pDoc, pEntry, item, asArgs);
}

bool tParserRulesHaveLua(const tcFilterParser* pParser)
{
    if (!pParser)
        return false;
    for (const auto& entry : pParser->m_Parser.m_Rules.m_Actions)
        for (const tsParseAction& action : entry.second)
        {
            std::wstring s = action.sName;
            std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return std::towlower(c); });
            if (s == L"lua")
                return true;
        }
    return false;
}

std::wstring tcActionEntriesParserApplyActions::GetName() const { return L"Parser apply actions"; }

bool tcActionEntriesParserApplyActions::InitialConfigure(tcDocument*, tcProperties*)
{
    if (tAppNoUserInteraction())
        return true;
    std::wstring sText = tLocText("GENERIC_CONFIRM_DANGEROUS") + L"\n\nApply parser-match-actions (if any)?";
    if (tParserRulesHaveLua(g_pParserAnalyzer.get()))
        sText += L"\n\n" + tLocText("PARSER_ACTIONS_LUA_CONFINED");
    return tPromptMessageBox(sText, tLocText("MESSAGETITLE_WARNING"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
                             wxNO) == wxYES;
}

namespace
{
// The node still hangs in the entry's tree.
bool PaInEntry(tcNode* pNode, tcEntry* pEntry)
{
    for (tcNode* p = pNode; p; p = p->GetParent())
        if (p == pEntry)
            return true;
    return false;
}
} // namespace

bool tcActionEntriesParserApplyActions::KeyMatches(const std::wstring& sRule, const std::wstring& sKey)
{
    auto itRule = m_mapKeyMatches.find(sRule);
    if (itRule == m_mapKeyMatches.end())
        itRule = m_mapKeyMatches.emplace(sRule, std::map<std::wstring, bool>()).first;
    auto it = itRule->second.find(sKey);
    if (it == itRule->second.end())
        it = itRule->second.emplace(sKey, tRegMatch(sRule, sKey, true)).first;
    return it->second;
}

// The match of the root rule at one highlight, kept while the tree stays as
// it was when it was made.
struct tsPaMatchAt
{
    bool bMatched = false;
    // The pass of the highlights and the changes counted when it was made.
    size_t nPass = 0;
    unsigned nChanges = 0;
    std::vector<tsParseMatch> aItems;
};

struct tcActionEntriesParserApplyActions::tsScratch
{
    // The nodes the analyzer marked, and their matches (same index).
    std::vector<tcNode*> apMarks;
    std::vector<tsPaMatchAt> aMatches;
    // Counts the passes that collected apMarks.
    size_t nPass = 0;
    // The passes skip nodes the root rule cannot begin at.
    tcFilterParserStartTest start;
    tsPaMatchItems round;
    tsPaMatchItems items;
    tsParseMatchInfo info;
    tcPaDone done;
    // The action of each name met, since every match asks the same few.
    std::map<std::wstring, tePaAction> mapActions;
    // The declared actions a rule's records get, in the order of the action
    // table: the rule's span of aActions. Made for the first record of a
    // rule and kept while the analyzer stays and no script ran, since only
    // a script changes an analyzer's rules. Held, so that its rules live.
    std::shared_ptr<tcFilterParser> pActionsOf;
    struct tsRuleActions
    {
        const tsParserRule* pRule;
        size_t nFrom, nTo;
    };
    std::vector<tsRuleActions> aRuleActions;
    std::vector<std::pair<const tsParseAction*, tePaAction>> aActions;

    // The root rule of the rules of that generation.
    const tsParserRule* pRoot = nullptr;
    uint64_t nRootGeneration = 0;

    const tsParserRule* RootOf(tcParser& parser, const std::wstring& sRootName)
    {
        if (nRootGeneration != parser.m_Rules.m_nGeneration)
        {
            pRoot = parser.m_Rules.FindRule(sRootName);
            nRootGeneration = parser.m_Rules.m_nGeneration;
        }
        return pRoot;
    }
    tePaAction ActionOf(const std::wstring& sName)
    {
        auto it = mapActions.find(sName);
        if (it == mapActions.end())
            it = mapActions.emplace(sName, PaActionOf(sName)).first;
        return it->second;
    }
    void ForgetRuleActions()
    {
        aRuleActions.clear();
        aActions.clear();
    }
};

std::pair<size_t, size_t> tcActionEntriesParserApplyActions::RuleActions(const tcParser& parser,
                                                                         const tsParserRule* pRule)
{
    tsScratch& w = *m_pScratch;
    for (const tsScratch::tsRuleActions& r : w.aRuleActions)
        if (r.pRule == pRule)
            return {r.nFrom, r.nTo};
    static const std::wstring sNoRule;
    const std::wstring& sRule = pRule ? pRule->sName : sNoRule;
    const size_t nFrom = w.aActions.size();
    for (const auto& declared : parser.m_Rules.m_Actions)
        if (KeyMatches(sRule, declared.first))
            for (const tsParseAction& action : declared.second)
                w.aActions.emplace_back(&action, w.ActionOf(action.sName));
    w.aRuleActions.push_back(tsScratch::tsRuleActions{pRule, nFrom, w.aActions.size()});
    return {nFrom, w.aActions.size()};
}

tcActionEntriesParserApplyActions::tcActionEntriesParserApplyActions() : m_pScratch(std::make_unique<tsScratch>()) {}

tcActionEntriesParserApplyActions::~tcActionEntriesParserApplyActions() = default;

void tcActionEntriesParserApplyActions::DoStuffToEntry(tcDocument* pDoc, tcEntry* pEntry, int)
{
    m_nLastRounds = 0;
    // Held for the run: a new analyzer may replace the global one meanwhile.
    const std::shared_ptr<tcFilterParser> pAnalyzer = g_pParserAnalyzer;
    if (!pAnalyzer || !pEntry)
        return;
    // Matches are replayed on the highlights' nodes, which a pass of the
    // entry collects; only the nodes are needed, not the marks' styles.
    const bool bOldNoStamps = g_bAdminNoUpdateTimestamps;
    g_bAdminNoUpdateTimestamps = true;
    tcParser& parser = pAnalyzer->m_Parser;
    tsScratch& w = *m_pScratch;
    static const std::wstring sRootName = L"root";
    // Only a script changes the rules, and a round ends after one.
    const tsParserRule* pRoot = w.RootOf(parser, sRootName);
    // The pass parses each node it passes with the root rule: the records
    // it makes there are the match, as long as the tree stays as it is.
    auto onPassed = [&w](tcNode*, tsParseMatchInfo* pInfo) {
        if (!pInfo)
            return;
        const size_t h = w.apMarks.size() - 1;
        if (w.aMatches.size() <= h)
            w.aMatches.resize(std::max(h + 1, 2 * w.aMatches.size()));
        tsPaMatchAt& match = w.aMatches[h];
        match.nPass = w.nPass;
        match.nChanges = g_nPaChanges;
        match.bMatched = !pInfo->frames.empty();
        if (match.bMatched)
            match.aItems.assign(pInfo->frames.back().begin(), pInfo->frames.back().end());
        else
            match.aItems.clear();
    };
    auto pass = [&]() {
        w.apMarks.clear();
        ++w.nPass;
        return w.start.PassMatches(*pAnalyzer, pRoot, pEntry, w.apMarks, w.info, onPassed);
    };
    bool bPass = pass();
    // An action that changed its node is not applied to that node again:
    // a wrap would otherwise wrap its own result round after round. A
    // round that applies nothing ends the loop.
    w.done.Clear();
    g_pPaDone = &w.done;
    if (w.pActionsOf != pAnalyzer)
    {
        w.ForgetRuleActions();
        w.pActionsOf = pAnalyzer;
    }
    int nRound = 0;
    bool bApplied = true;
    for (; bPass && bApplied && nRound < kParserActionMaxRounds; ++nRound)
    {
        bApplied = false;
        const unsigned nChangesAtStart = g_nPaChanges;
        tsPaMatchItems& round = w.round;
        round.apNodes.assign(w.apMarks.begin(), w.apMarks.end());
        round.Revive();
        if (w.aMatches.size() < w.apMarks.size())
            w.aMatches.resize(w.apMarks.size());
        for (size_t h = 0; h < w.apMarks.size(); ++h)
        {
            tcNode* pMark = w.apMarks[h];
            if (!pMark || round.IsDead(h) || !PaInEntry(pMark, pEntry))
                continue;
            // The match is made again only when the tree changed since.
            tsPaMatchAt& match = w.aMatches[h];
            if (match.nPass != w.nPass || match.nChanges != g_nPaChanges)
            {
                match.bMatched = false;
                match.nPass = w.nPass;
                match.nChanges = g_nPaChanges;
                match.aItems.clear();
                tsNodeEat eat;
                eat.pNode = pMark;
                w.info.Clear();
                if (pRoot && parser.Parse(eat, pRoot, &w.info) && !w.info.frames.empty())
                {
                    match.bMatched = true;
                    match.aItems.swap(w.info.frames.back());
                }
            }
            if (!match.bMatched)
                continue;
            const std::vector<tsParseMatch>& aItems = match.aItems;
            tsPaMatchItems& items = w.items;
            items.pOuter = &round;
            items.apNodes.clear();
            for (const tsParseMatch& m : aItems)
                items.apNodes.push_back(m.pNode);
            items.Revive();
            g_pPaMatchItems = &items;
            for (size_t i = 0; i < aItems.size(); ++i)
            {
                const tsParseMatch& item = aItems[i];
                if (g_bPaTreeUnknown)
                    break;
                if (!item.pNode || items.IsDead(i) || !PaInEntry(item.pNode, pEntry))
                    continue;
                if (tIsTextNode(item.pNode) && item.nStart < 0)
                    continue;
                const std::pair<size_t, size_t> span = RuleActions(parser, item.pRule);
                for (size_t a = span.first; a < span.second; ++a)
                {
                    const tsParseAction& action = *w.aActions[a].first;
                    if (w.done.Has(item.pNode, &action))
                        continue;
                    const unsigned nChangesBefore = g_nPaChanges;
                    if (pDoc)
                        PaApply(w.aActions[a].second, pDoc, pEntry, item, action.asParams);
                    bApplied = true;
                    if (g_nPaChanges != nChangesBefore && !items.IsDead(i))
                        w.done.Add(item.pNode, &action);
                    if (g_bPaTreeUnknown || items.IsDead(i) || !PaInEntry(item.pNode, pEntry))
                        break;
                }
            }
            g_pPaMatchItems = nullptr;
            // After a script the remaining highlights may name nodes it
            // removed: the next pass finds the matches afresh.
            if (g_bPaTreeUnknown)
                break;
        }
        const bool bTreeUnknown = g_bPaTreeUnknown;
        g_bPaTreeUnknown = false;
        if (bTreeUnknown)
        {
            w.ForgetRuleActions();
            w.nRootGeneration = 0;
            pRoot = w.RootOf(parser, sRootName);
        }
        // The next round sees the tree as it is now: a pass finds its
        // matches, unless this round changed nothing, which leaves them as
        // they were. No pass when there is no next round.
        const bool bLastRound = !bApplied || nRound + 1 >= kParserActionMaxRounds;
        if (!bLastRound && (bTreeUnknown || g_nPaChanges != nChangesAtStart))
            bPass = pass();
    }
    g_pPaDone = nullptr;
    m_nLastRounds = nRound;
    if (nRound > 20)
        vkLogVisibleWarning(L"info: graph recursion-repeat safetycount:%d", nRound);
    g_bAdminNoUpdateTimestamps = bOldNoStamps;
}
