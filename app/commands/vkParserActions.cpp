#include "commands/vkParserActions.h"

#include "commands/vkEntryListActions.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkRegEx.h"
#include "languages/vkLocalisation.h"
#include "model/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"
#include "scripting/vkFilterParser.h"
#include "scripting/vkLuaCurrent.h"
#include "scripting/vkScriptTrust.h"
#include "scripting/vkScripts.h"

#include <wx/defs.h>
#include <wx/string.h>

#include <algorithm>
#include <cwctype>
#include <set>

std::shared_ptr<tcFilterParser> g_pParserAnalyzer;

namespace
{
// The items of the match being acted on whose nodes are gone: a delete
// marks every item inside the deleted subtree while its nodes still live,
// so that no later action touches freed memory.
struct tsPaMatchItems
{
    std::vector<tcNode*> apNodes;
    std::set<tcNode*> setDead;
    // The round's highlight nodes, watched the same way; may be null.
    tsPaMatchItems* pOuter = nullptr;

    // The nodes of a subtree about to be deleted; the listed nodes are
    // only compared, never followed, since some may be gone already.
    void NoteDeleting(const std::set<tcNode*>& setGoing)
    {
        for (tcNode* p : apNodes)
            if (setGoing.count(p))
                setDead.insert(p);
        if (pOuter)
            pOuter->NoteDeleting(setGoing);
    }
    void NoteDeletingOnly(tcNode* pNode)
    {
        if (std::find(apNodes.begin(), apNodes.end(), pNode) != apNodes.end())
            setDead.insert(pNode);
        if (pOuter)
            pOuter->NoteDeletingOnly(pNode);
    }
};
tsPaMatchItems* g_pPaMatchItems = nullptr;

// Counts the changes the actions made, so that the loop can tell an action
// that changed its node from one that left it as it was.
unsigned g_nPaChanges = 0;
// The (node, action) pairs of the entry's run whose action changed the
// node; such a pair is not applied again. Null outside a run.
std::set<std::pair<tcNode*, const tsParseAction*>>* g_pPaDone = nullptr;
// Set when a Lua action ran: the script may have changed the tree in ways
// the lists above do not know of, so their nodes are not trusted after it.
bool g_bPaTreeUnknown = false;

// The three node events stay quiet for the scope.
class tcPaNodeEventsOff
{
public:
    tcPaNodeEventsOff() : m_Removed(&Evt_NodeRemoved), m_Inserted(&Evt_NodeInserted), m_PostRemove(&Evt_NodePostRemove)
    {
    }

private:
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
        std::vector<tcNode*> apGoing;
        pNode->GetAllDescendants(apGoing);
        std::set<tcNode*> setGoing(apGoing.begin(), apGoing.end());
        setGoing.insert(pNode);
        if (g_pPaMatchItems)
            g_pPaMatchItems->NoteDeleting(setGoing);
        if (g_pPaDone)
            for (auto it = g_pPaDone->begin(); it != g_pPaDone->end();)
                it = setGoing.count(it->first) ? g_pPaDone->erase(it) : std::next(it);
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
            PaSetTextQuiet(pNode, parts.sMatched);
        }
        if (!bSplit)
            parts = tsPaTextParts();
    }
    {
        tcPaNodeEventsOff off;
        tcNode* pNew = PaNewElement(pDoc, pElement);
        const int nIndex = pNode->FindOurIndex();
        pParent->InsertChild(nIndex, pNew);
        pNode->RemoveNode();
        pNew->AddChildLast(pNode);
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
} // namespace

void tApplyParseAction(tcDocument* pDoc, tcEntry* pEntry, const tsParseMatch& item, const std::wstring& sActionIn,
                       const std::vector<std::wstring>& asArgs)
{
    tcNode* pNode = item.pNode;
    if (!pDoc || !pEntry || !pNode)
        return;
    std::wstring sAction = sActionIn;
    std::transform(sAction.begin(), sAction.end(), sAction.begin(), [](wchar_t c) { return std::towlower(c); });
    const bool bIsEntry = pNode == pEntry;
    tcNode* pParent = pNode->GetParent();
    tcNode* pGrand = pParent ? pParent->GetParent() : nullptr;
    const bool bText = tIsTextNode(pNode);
    const int nStart = item.nStart;

    if (sAction == L"setattribute")
    {
        tcAttribute* pAttr = asArgs.size() >= 2 && pNode->GetElement()
                                 ? pNode->GetElement()->FindAttributeByName(asArgs[0].c_str())
                                 : nullptr;
        if (!pAttr || !PaGate(pDoc, pEntry))
            return;
        pNode->SetAttributeDisplayByString(pAttr, asArgs[1].c_str(), true, L",");
        PaMarkChanged(pDoc, pEntry);
    }
    else if (sAction == L"splittext")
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
    else if (sAction == L"cliptext")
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
    else if (sAction == L"prependtextchild" || sAction == L"appendtextchild")
    {
        // A text node holds no children: nothing to add to.
        if (asArgs.empty() || bText || !PaGate(pDoc, pEntry))
            return;
        const bool bFirst = sAction == L"prependtextchild";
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
    else if (sAction == L"inserttextafter" || sAction == L"inserttextbefore")
    {
        if (asArgs.empty() || bIsEntry || !pParent || !PaGate(pDoc, pEntry))
            return;
        const bool bAfter = sAction == L"inserttextafter";
        tcNode* pSibling = bAfter ? pNode->GetNext() : pNode->GetPrevious();
        if (bText)
            PaSetText(pNode, bAfter ? PaTextOf(pNode) + asArgs[0] : asArgs[0] + PaTextOf(pNode));
        else if (tIsTextNode(pSibling))
            PaSetText(pSibling, bAfter ? asArgs[0] + PaTextOf(pSibling) : PaTextOf(pSibling) + asArgs[0]);
        else
            pParent->InsertChild(pNode->FindOurIndex() + (bAfter ? 1 : 0), PaNewText(pDoc, asArgs[0]));
        PaMarkChanged(pDoc, pEntry);
    }
    else if (sAction == L"insertbefore" || sAction == L"insertafter")
    {
        tcElement* pElement = asArgs.empty() ? nullptr : PaFindElement(pDoc, asArgs[0]);
        if (!pElement || bIsEntry || !pParent || !PaGate(pDoc, pEntry))
            return;
        pParent->InsertChild(pNode->FindOurIndex() + (sAction == L"insertafter" ? 1 : 0), PaNewElement(pDoc, pElement));
        PaMarkChanged(pDoc, pEntry);
    }
    else if (sAction == L"replacewith" || sAction == L"replacewithandreorder")
    {
        if (!asArgs.empty() && !bIsEntry)
            PaReplaceWith(pDoc, pEntry, pNode, asArgs[0], sAction == L"replacewithandreorder");
    }
    else if (sAction == L"addchildtoprev" || sAction == L"addchildtonext")
    {
        tcNode* pSibling = sAction == L"addchildtoprev" ? pNode->GetPrevious() : pNode->GetNext();
        if (!bIsEntry && PaIsElementNode(pSibling))
            PaAddToSibling(pDoc, pEntry, pNode, pSibling);
    }
    else if (sAction == L"movetonext")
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
    else if (sAction == L"moveaftergrandparent")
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
    else if (sAction == L"moveafterparent")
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
    else if (sAction == L"mergeprev")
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
    else if (sAction == L"lua")
    {
        if (!asArgs.empty())
            PaRunLua(pDoc, pEntry, pNode, asArgs[0]);
    }
    else if (sAction == L"insertparent")
    {
        if (!asArgs.empty() && !bIsEntry)
            PaInsertParent(pDoc, pEntry, pNode, nStart, item.nLength, asArgs);
    }
    else if (sAction == L"insertchild")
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
    else if (sAction == L"moveup" || sAction == L"movedown")
    {
        if (bIsEntry || !pParent || !PaGate(pDoc, pEntry))
            return;
        const int nBefore = pNode->FindOurIndex();
        const int nAfter = sAction == L"moveup" ? pNode->MoveNodeUp() : pNode->MoveNodeDown();
        if (nAfter >= 0 && nAfter != nBefore)
            PaMarkChanged(pDoc, pEntry);
    }
    else if (sAction == L"pullrug")
    {
        if (bIsEntry || !pParent || !PaGate(pDoc, pEntry))
            return;
        {
            tcPaNodeEventsOff off;
            // Only the node itself goes; its children stay in the tree.
            if (g_pPaMatchItems)
                g_pPaMatchItems->NoteDeletingOnly(pNode);
            if (g_pPaDone)
                for (auto it = g_pPaDone->begin(); it != g_pPaDone->end();)
                    it = it->first == pNode ? g_pPaDone->erase(it) : std::next(it);
            tPullRug(pDoc, pNode);
        }
        PaMarkChanged(pDoc, pEntry);
    }
    else if (sAction == L"movetograndparent")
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
    else if (sAction == L"discard" || sAction == L"delete")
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
    std::wstring sText = tLocText("GENERIC_CONFIRM_DANGEROUS");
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
    const auto key = std::make_pair(sRule, sKey);
    auto it = m_mapKeyMatches.find(key);
    if (it == m_mapKeyMatches.end())
        it = m_mapKeyMatches.emplace(key, tRegMatch(sRule, sKey, true)).first;
    return it->second;
}

void tcActionEntriesParserApplyActions::DoStuffToEntry(tcDocument* pDoc, tcEntry* pEntry, int)
{
    m_nLastRounds = 0;
    // Held for the run: a new analyzer may replace the global one meanwhile.
    const std::shared_ptr<tcFilterParser> pAnalyzer = g_pParserAnalyzer;
    if (!pAnalyzer || !pEntry)
        return;
    // Matches are replayed on the highlights' nodes, which a pass of the
    // entry collects.
    const bool bOldNoStamps = g_bAdminNoUpdateTimestamps;
    g_bAdminNoUpdateTimestamps = true;
    tcParser& parser = pAnalyzer->m_Parser;
    std::vector<tsHighlight> aHighlights;
    bool bPass = pAnalyzer->Pass(pEntry, &aHighlights);
    // An action that changed its node is not applied to that node again:
    // a wrap would otherwise wrap its own result round after round. A
    // round that applies nothing ends the loop.
    std::set<std::pair<tcNode*, const tsParseAction*>> setDone;
    g_pPaDone = &setDone;
    int nRound = 0;
    bool bApplied = true;
    for (; bPass && bApplied && nRound < kParserActionMaxRounds; ++nRound)
    {
        bApplied = false;
        tsPaMatchItems round;
        for (const tsHighlight& h : aHighlights)
            round.apNodes.push_back(h.pNode);
        for (const tsHighlight& h : aHighlights)
        {
            if (!h.pNode || round.setDead.count(h.pNode) || !PaInEntry(h.pNode, pEntry))
                continue;
            const tsParserRule* pRoot = parser.m_Rules.FindRule(L"root");
            tsParseMatchInfo info;
            tsNodeEat eat;
            eat.pNode = h.pNode;
            if (!pRoot || !parser.Parse(eat, pRoot, &info) || info.frames.empty())
                continue;
            const std::vector<tsParseMatch> aItems = info.frames.back();
            tsPaMatchItems items;
            items.pOuter = &round;
            for (const tsParseMatch& m : aItems)
                items.apNodes.push_back(m.pNode);
            g_pPaMatchItems = &items;
            for (const tsParseMatch& item : aItems)
            {
                if (g_bPaTreeUnknown)
                    break;
                if (!item.pNode || items.setDead.count(item.pNode) || !PaInEntry(item.pNode, pEntry))
                    continue;
                if (tIsTextNode(item.pNode) && item.nStart < 0)
                    continue;
                const std::wstring sRule = item.pRule ? item.pRule->sName : std::wstring();
                bool bGone = false;
                for (const auto& declared : parser.m_Rules.m_Actions)
                {
                    if (bGone)
                        break;
                    if (!KeyMatches(sRule, declared.first))
                        continue;
                    for (const tsParseAction& action : declared.second)
                    {
                        if (setDone.count(std::make_pair(item.pNode, &action)))
                            continue;
                        const unsigned nChangesBefore = g_nPaChanges;
                        tApplyParseAction(pDoc, pEntry, item, action.sName, action.asParams);
                        bApplied = true;
                        if (g_nPaChanges != nChangesBefore && !items.setDead.count(item.pNode))
                            setDone.insert(std::make_pair(item.pNode, &action));
                        if (g_bPaTreeUnknown || items.setDead.count(item.pNode) || !PaInEntry(item.pNode, pEntry))
                        {
                            bGone = true;
                            break;
                        }
                    }
                }
            }
            g_pPaMatchItems = nullptr;
            // After a script the remaining highlights may name nodes it
            // removed: the next pass finds the matches afresh.
            if (g_bPaTreeUnknown)
                break;
        }
        g_bPaTreeUnknown = false;
        aHighlights.clear();
        bPass = pAnalyzer->Pass(pEntry, &aHighlights);
    }
    g_pPaDone = nullptr;
    m_nLastRounds = nRound;
    if (nRound > 20)
        vkLogVisibleWarning(L"info: graph recursion-repeat safetycount:%d", nRound);
    g_bAdminNoUpdateTimestamps = bOldNoStamps;
}
