#include "options/vkFieldLists.h"

#include "foundation/vkLog.h"
#include "model/vkNodeActions.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkAppContext.h"
#include "model/vkAutoNumber.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkNodeStore.h"
#include "model/vkTextNode.h"
#include "settings/vkConfig.h"
#include "services/vkModifyGate.h"
#include "settings/vkOptions.h"
#include "services/vkElementCreation.h"
#include "services/vkFrameFace.h"
#include "services/vkSectionFace.h"

#include <wx/fileconf.h>

#include <algorithm>
#include <cwchar>
#include <string>

namespace
{
constexpr int DEPTH_MAX = 100;

// One walk of list building: the element path from the start and the
// running count of lists, which stops the walk at FIELDS_LIST_MAX.
struct tsFieldWalk
{
    std::vector<tcFieldsList>& aOut;
    bool bElements;
    bool bAttributes;
    int nDepthLimit;
    std::set<tcElement*>* pSkip;
    std::vector<tcElement*> aPath;
    size_t nLists = 0;
    bool bFull = false;

    bool Append(tcFieldsList&& list)
    {
        if (nLists >= FIELDS_LIST_MAX)
        {
            if (!bFull)
                vkLog(L"FieldsList: stopped at %u lists", static_cast<unsigned>(FIELDS_LIST_MAX));
            bFull = true;
            return false;
        }
        aOut.push_back(std::move(list));
        ++nLists;
        return true;
    }

    void Walk(tcElement* pElement, int nDepth)
    {
        if (bFull || !pElement || (nDepthLimit > 0 && nDepth > nDepthLimit))
            return;
        aPath.push_back(pElement);
        tcFieldsList steps;
        steps.aFields.reserve(aPath.size() + 1);
        for (tcElement* p : aPath)
            steps.aFields.push_back(tcField{p, nullptr, nDepth});
        if (bElements && !Append(tcFieldsList(steps)))
        {
            aPath.pop_back();
            return;
        }
        if (bAttributes)
        {
            for (unsigned i = 0; i < pElement->GetNumAttributes(); ++i)
            {
                tcFieldsList list(steps);
                list.aFields.push_back(tcField{pElement, pElement->GetAttribute(static_cast<int>(i)), nDepth});
                if (!Append(std::move(list)))
                {
                    aPath.pop_back();
                    return;
                }
            }
        }
        for (unsigned i = 0; i < pElement->GetNumChildren() && !bFull; ++i)
        {
            tcElement* pChild = pElement->GetChildElement(static_cast<int>(i));
            if (!pChild)
                continue;
            // The start element may occur once more below itself; no other
            // element is entered twice on one path.
            if (std::find(aPath.begin() + 1, aPath.end(), pChild) != aPath.end())
                continue;
            if (nDepth > 0 && pSkip && pSkip->count(pChild))
                continue;
            Walk(pChild, nDepth + 1);
        }
        aPath.pop_back();
    }
};

void BuildLists(std::vector<tcFieldsList>& aOut, tcElement* pStart, bool bElements, bool bAttributes, int nDepth,
                std::set<tcElement*>* pSkip)
{
    tsFieldWalk walk{aOut, bElements, bAttributes, nDepth, pSkip, {}, 0, false};
    walk.Walk(pStart, 0);
}

int MaxDepthSetting()
{
    // The option set answers once the setting is declared; before that the
    // settings file itself, under the same path and key.
    long nStored = 3;
    if (g_pConfig)
        g_pConfig->Read(L"/TreeView/MaxDepth", &nStored, 3L);
    return static_cast<int>(tGetOptions()->GetInt(L"/TreeView", L"MaxDepth", static_cast<unsigned>(nStored)));
}

unsigned StepAttributeID(const tcField& f) { return f.pAttribute ? f.pAttribute->GetID() : 0; }

tcDocument* DocOf(tcNode* pNode)
{
    if (tcDocument* pDoc = tGetNodeDoc(pNode))
        return pDoc;
    return tApp() ? tApp()->GetCurrentDoc() : nullptr;
}

// Destroys a node taken out of its document unless it waits on the
// document's deleted list (an entry of a section).
void RemoveFromDoc(tcDocument* pDoc, tcNode* pNode)
{
    const bool bListed =
        pNode->IsClass(NODE_ENTRY) && (!pNode->GetParent() || pNode->GetParent()->IsClass(NODE_SECTION));
    pDoc->DeleteTreeFromDoc(pNode);
    if (!bListed)
        delete pNode;
}
}

void tBuildFieldsList(std::vector<tcFieldsList>& aOut, tcElement* pStart, bool bElements, bool bAttributes)
{
    const int nDepth = std::min(std::max(MaxDepthSetting(), 1), DEPTH_MAX);
    BuildLists(aOut, pStart, bElements, bAttributes, nDepth, nullptr);
}

void tBuildFieldsListToDepth(std::vector<tcFieldsList>& aOut, tcElement* pStart, bool bElements, bool bAttributes,
                             int nDepth, std::set<tcElement*>* pSkip)
{
    BuildLists(aOut, pStart, bElements, bAttributes, nDepth < 2 ? 1 : std::min(nDepth, DEPTH_MAX), pSkip);
}

int tFindField(const std::vector<tcFieldsList>& aLists, int nElementID, int nAttributeID)
{
    vkLog(L"FindField: %d,%d", nElementID, nAttributeID);
    for (size_t i = 0; i < aLists.size(); ++i)
    {
        if (aLists[i].aFields.empty())
            continue;
        const tcField& last = aLists[i].aFields.back();
        // A step without element counts as element 0, as one without
        // attribute counts as attribute 0 (scripts build such paths).
        const int nLastElement = last.pElement ? static_cast<int>(last.pElement->GetID()) : 0;
        if (nLastElement == nElementID && static_cast<int>(StepAttributeID(last)) == nAttributeID)
            return static_cast<int>(i);
    }
    return -1;
}

std::vector<int> tFindFields(const std::vector<tcFieldsList>& aLists, int nElementID, int nAttributeID)
{
    std::vector<int> aFound;
    for (size_t i = 0; i < aLists.size(); ++i)
    {
        if (aLists[i].aFields.empty())
            continue;
        const tcField& last = aLists[i].aFields.back();
        if (!last.pElement || static_cast<int>(last.pElement->GetID()) != nElementID)
            continue;
        if (nAttributeID == 0 || static_cast<int>(StepAttributeID(last)) == nAttributeID)
            aFound.push_back(static_cast<int>(i));
    }
    return aFound;
}

tcNode* tBuildTreeFromFieldList(tcNode* pNode, const std::vector<tcField>& aPath, int nCount, bool bShowInSection,
                                bool bMarkModified, bool bAddLast, int nIndex)
{
    if (!pNode)
        return nullptr;
    const int nSteps = std::min(nCount, static_cast<int>(aPath.size()));
    tcNode* pParent = pNode;
    bool bCreated = false;
    for (int k = 1; k < nSteps; ++k)
    {
        tcElement* pType = aPath[static_cast<size_t>(k)].pElement;
        vkLog(L"AddChildElement:%s", pType ? pType->GetName() : L"(NULL)");
        if (!pType)
            return nullptr;
        tcChildRelation relation;
        if (pParent->GetElement())
            pParent->GetElement()->GetChildByID(pType->GetID(), relation);
        tcNode* pExisting = pParent->GetNthChildOfElementType(pType->GetID(), 0);
        if (pExisting && ((bCreated && relation.eConstraint == CHILD_ONEORMORE) ||
                          !tMayAddMoreChildren(pParent, pType->GetID())))
        {
            pParent = pExisting;
            continue;
        }
        tcDocument* pDoc = DocOf(pParent);
        tcNode* pNew = AllocateElementHelper(pType, pDoc);
        if (!pNew)
            return nullptr;
        if (nIndex != -1)
            pParent->InsertChild(nIndex, pNew);
        else if (bAddLast)
            pParent->AddChildLast(pNew);
        else
            pParent->AddChildOrdered(pNew);
        if (pNew->HasDescendantsOfClassKind(NODE_REFERENCES))
            if (auto* pSection = static_cast<tcLanguage*>(tGetNodeSection(pParent)))
                pSection->m_bRebuildRefCache = true;
        if (bMarkModified)
            tNodeModified(pDoc, pNew, true, true);
        if (bShowInSection)
        {
            tiFrameFace* pFrame = tFrameFace();
            if (tiSectionFace* pWindow = pFrame ? pFrame->GetSectionFace(pParent) : nullptr)
            {
                Evt_EntryChanged.Trigger(pWindow->GetWindow(), tGetNodeEntry(pParent));
                pWindow->ShowAddedNode(pNew);
            }
        }
        bCreated = true;
        pParent = pNew;
    }
    return pParent;
}

// Field splitting ------------------------------------------------------------

namespace
{
const wchar_t* const SEPARATOR_TOKEN = L"{|}";
// The list separator of every value written; made once.
const wxString& ListSeparator()
{
    static const wxString s(L",");
    return s;
}

// A part is a stretch of one of the values being split, which stay alive
// until the node is done.
struct tsPart
{
    const wchar_t* pText;
    size_t nLen;
    tcAttribute* pAttr; // null: the node's text
    std::wstring Text() const { return std::wstring(pText, nLen); }
};

// What one split call works with, made once for the whole subtree.
struct tsSplitJob
{
    tcDocument* pDoc;
    tcElement* pElement;
    const std::vector<tcAttribute*>& aAttributes;
    std::vector<std::wstring> asSeparators;
    std::wstring sCondition;
    tcElement* pNewElement;
    tcAttribute* pNewAttribute;
    bool bOutsideBrackets;
    bool bOutsideQuotes;
    bool bAsChildren;
    std::vector<std::vector<tcNode*>> aaChildren;
    std::vector<tsPart> aParts;
    std::vector<tcAttribute*> aSplit;
    std::vector<tcNode*> aMade;
    // The values of the node being split; reserved for every attribute once,
    // so that the parts' pointers into them stay valid.
    std::vector<std::wstring> asValues;
};

std::vector<std::wstring> SplitSeparators(const wchar_t* sSeparators)
{
    std::vector<std::wstring> a;
    if (!sSeparators)
        return a;
    const std::wstring s(sSeparators);
    const std::wstring sToken(SEPARATOR_TOKEN);
    size_t nFrom = 0;
    for (;;)
    {
        const size_t nAt = s.find(sToken, nFrom);
        // An empty separator would match everywhere without moving on.
        std::wstring sPiece = s.substr(nFrom, nAt == std::wstring::npos ? std::wstring::npos : nAt - nFrom);
        if (!sPiece.empty())
            a.push_back(std::move(sPiece));
        if (nAt == std::wstring::npos)
            break;
        nFrom = nAt + sToken.size();
    }
    return a;
}

// The node's own text: its text and character-data children in order.
std::wstring NodeText(tcNode* pNode)
{
    std::wstring s;
    for (tcNode* pChild : pNode->GetChildren())
    {
        if (!pChild)
            continue;
        if (pChild->IsClass(NODE_TEXTNODE))
            s += static_cast<tcText*>(pChild)->GetText();
        else if (pChild->IsClass(NODE_CDATA))
            s += static_cast<tcCDATA*>(pChild)->GetText();
    }
    return s;
}

void ClearNodeText(tcDocument* pDoc, tcNode* pNode)
{
    for (int i = static_cast<int>(pNode->GetNumChildren()) - 1; i >= 0; --i)
    {
        tcNode* pChild = pNode->GetChild(i);
        if (pChild && (pChild->IsClass(NODE_TEXTNODE) || pChild->IsClass(NODE_CDATA)))
            RemoveFromDoc(pDoc, pChild);
    }
}

void AddText(tcDocument* pDoc, tcNode* pNode, const std::wstring& sText)
{
    tcNode* pText = pDoc->AllocateTextNode();
    if (!pText)
        return;
    static_cast<tcText*>(pText)->SetText(sText.c_str());
    pNode->AddChildLast(pText);
}

void SetValue(tcDocument* pDoc, tcNode* pNode, tcAttribute* pAttr, const std::wstring& sText)
{
    if (pAttr)
        pNode->SetAttributeDisplayByString(pAttr, sText.c_str(), true, ListSeparator());
    else if (!sText.empty())
        AddText(pDoc, pNode, sText);
}

// A new node of the type holding the part: in the attribute, or for a null
// attribute in a text child. A plain text value is made with the node, with
// no default to replace first.
tcNode* MakePartNode(tcDocument* pDoc, tcElement* pType, tcAttribute* pAttr, const tsPart& part)
{
    const bool bDirect = pAttr && tIsTextValueType(pAttr->GetType()) && pAttr->GetDefaultType() != ATTRDEF_FIXED &&
                         pType && pType->FindAttributeByID(pAttr->GetID()) == pAttr;
    tcNode* pNew = bDirect ? pDoc->AllocateElementWithText(pType, true, false, pAttr, part.pText, part.nLen)
                           : pDoc->AllocateElement(pType, true, false);
    if (pNew && !bDirect)
        SetValue(pDoc, pNew, pAttr, part.Text());
    return pNew;
}

void ScanValue(const tsSplitJob& job, const std::wstring& sValue, tcAttribute* pAttr, std::vector<tsPart>& aParts)
{
    bool bInQuotes = false;
    int nBrackets = 0;
    // A part is the text between two separators, quotes and brackets
    // included: it is marked when its end is found and copied only into
    // the node it becomes.
    size_t nStart = 0;
    const size_t n = sValue.size();
    for (size_t i = 0; i < n;)
    {
        const wchar_t c = sValue[i];
        if ((!job.bOutsideBrackets || nBrackets == 0) && (!job.bOutsideQuotes || !bInQuotes))
        {
            const std::wstring* pHit = nullptr;
            for (const std::wstring& sSep : job.asSeparators)
                if (sSep[0] == c && sSep.size() <= n - i &&
                    (sSep.size() == 1 || std::wmemcmp(sValue.data() + i + 1, sSep.data() + 1, sSep.size() - 1) == 0))
                {
                    pHit = &sSep;
                    break;
                }
            if (pHit)
            {
                aParts.push_back(tsPart{sValue.data() + nStart, i - nStart, pAttr});
                i += pHit->size();
                nStart = i;
                continue;
            }
        }
        if (c == L'"')
            bInQuotes = !bInQuotes;
        else if (c == L'(')
            ++nBrackets;
        else if (c == L')' && nBrackets > 0)
            --nBrackets;
        ++i;
    }
    if (nStart < n)
        aParts.push_back(tsPart{sValue.data() + nStart, n - nStart, pAttr});
}

// Moves every child of pFrom into pTo, in order.
void MoveChildren(tcNode* pFrom, tcNode* pTo)
{
    while (pFrom->GetNumChildren() > 0)
    {
        tcNode* pChild = pFrom->GetChild(0);
        pFrom->RemoveChild(pChild);
        pTo->AddChildOrdered(pChild);
    }
}

bool SplitNode(tsSplitJob& job, tcNode* pNode, size_t nDepth)
{
    if (pNode->GetNumChildren() > 0)
    {
        // The children as they are now: nodes this call adds are not split
        // again. One buffer per depth, reused across the walk.
        if (job.aaChildren.size() <= nDepth)
            job.aaChildren.resize(nDepth + 1);
        job.aaChildren[nDepth].assign(pNode->GetChildren().begin(), pNode->GetChildren().end());
        // Deeper calls may move the buffers, never their elements: the array
        // stays where it is.
        tcNode* const* apChildren = job.aaChildren[nDepth].data();
        const size_t nChildren = job.aaChildren[nDepth].size();
        for (size_t i = 0; i < nChildren && i < 2; ++i)
            if (apChildren[i])
                tPrefetchStored(apChildren[i], 2);
        for (size_t i = 0; i < nChildren; ++i)
        {
            // Large walks wait on memory: the node two ahead and the child
            // array one ahead are asked for early (a subtree mostly lies
            // after its node).
            if (i + 2 < nChildren && apChildren[i + 2])
                tPrefetchStored(apChildren[i + 2], nChildren > 64 ? 8 : 2);
            if (i + 1 < nChildren && apChildren[i + 1] && apChildren[i + 1]->GetNumChildren() > 0)
                tPrefetchStored(apChildren[i + 1]->GetChildren().data(), 1);
            tcNode* pChild = apChildren[i];
            if (pChild && pChild->GetElement() && !SplitNode(job, pChild, nDepth + 1))
                return false;
        }
    }
    if (pNode->GetElement() != job.pElement)
        return true;

    // The children's calls are over, so the job's buffers are free.
    std::vector<tsPart>& aParts = job.aParts;
    std::vector<tcAttribute*>& aSplit = job.aSplit;
    aParts.clear();
    aSplit.clear();
    job.asValues.clear();
    for (tcAttribute* pAttr : job.aAttributes)
    {
        job.asValues.push_back(pAttr ? pNode->GetAttributeDisplayAsString(pAttr, L",") : NodeText(pNode));
        const std::wstring& sValue = job.asValues.back();
        if (sValue.empty())
            continue;
        if (!job.sCondition.empty() && !tRegContains(sValue, job.sCondition, true))
            continue;
        aSplit.push_back(pAttr);
        ScanValue(job, sValue, pAttr, aParts);
    }
    const bool bNewElements = job.pNewElement && job.pNewAttribute;
    if (aParts.size() < 2 && !(bNewElements && !aParts.empty()))
        return true;
    auto* pEntry = static_cast<tcEntry*>(tGetNodeEntry(pNode));
    if (!pEntry)
        return false;
    if (tApp()->GetCurrentIO() && !tRequestModify(pEntry, false))
        return false;
    tcDocument* pDoc = job.pDoc;
    tcNode* pParent = pNode->GetParent();
    if (!bNewElements || !job.bAsChildren)
        if (!pParent)
            return false;

    // Parts become plain new nodes, without required children: the split
    // node's own children move into them.
    bool bRemoved = false;
    if (bNewElements)
    {
        std::vector<tcNode*> aNew;
        for (const tsPart& part : aParts)
        {
            tcNode* pNew = MakePartNode(pDoc, job.pNewElement, job.pNewAttribute, part);
            if (!pNew)
                continue;
            (job.bAsChildren ? pNode : pParent)->AddChildOrdered(pNew);
            aNew.push_back(pNew);
        }
        // The split values are emptied before any child moves, so that the
        // node's text is not carried along whole.
        for (tcAttribute* pAttr : aSplit)
        {
            if (pAttr)
                pNode->SetAttributeDisplayByString(pAttr, L"", true, ListSeparator());
            else
                ClearNodeText(pDoc, pNode);
        }
        if (!job.bAsChildren)
        {
            if (!aNew.empty())
                MoveChildren(pNode, aNew.front());
            if (NodeIsEmpty(pNode))
            {
                RemoveFromDoc(pDoc, pNode);
                bRemoved = true;
            }
        }
    }
    else
    {
        // Each non-empty part after the first becomes a node of the split
        // node's type right after it, in part order; all go in with one move
        // of the later siblings.
        std::vector<tcNode*>& aMade = job.aMade;
        aMade.clear();
        for (size_t i = 1; i < aParts.size(); ++i)
        {
            const tsPart& part = aParts[i];
            if (part.nLen == 0)
                continue;
            if (tcNode* pNew = MakePartNode(pDoc, pNode->GetElement(), part.pAttr, part))
                aMade.push_back(pNew);
        }
        pParent->InsertChildren(pNode->FindOurIndex() + 1, aMade);
        for (tcAttribute* pAttr : aSplit)
        {
            // The first part's attribute is written just below.
            if (pAttr && pAttr == aParts.front().pAttr)
                continue;
            if (pAttr)
                pNode->SetAttributeDisplayByString(pAttr, L"", true, ListSeparator());
            else
                ClearNodeText(pDoc, pNode);
        }
        // The children go to the node of the last part.
        if (!aMade.empty())
            MoveChildren(pNode, aMade.back());
        SetValue(pDoc, pNode, aParts.front().pAttr, aParts.front().Text());
    }
    if (!bRemoved)
        tNodeModified(pDoc, pNode, false, false);
    pEntry->SetChanged(true, false);
    Evt_EntryChanged.Trigger(nullptr, pEntry);
    return true;
}
}

bool tSplitField(tcDocument* pDoc, tcNode* pNode, tcElement* pElement, const std::vector<tcAttribute*>& aAttributes,
                 const wchar_t* sSeparators, const wchar_t* sCondition, tcElement* pNewElement,
                 tcAttribute* pNewAttribute, bool bOutsideBrackets, bool bOutsideQuotes, bool bAsChildren)
{
    if (!pNode)
        return false;
    if (!pDoc)
        pDoc = DocOf(pNode);
    if (!pDoc)
        return false;
    tsSplitJob job{pDoc,
                   pElement,
                   aAttributes,
                   SplitSeparators(sSeparators),
                   sCondition ? sCondition : L"",
                   pNewElement,
                   pNewAttribute,
                   bOutsideBrackets,
                   bOutsideQuotes,
                   bAsChildren,
                   {},
                   {},
                   {},
                   {},
                   {}};
    job.asValues.reserve(aAttributes.size());
    // The new nodes and their values come from the document's own blocks
    // for the whole walk, not one claim of the store per node.
    tcNodeStoreScope scope(pDoc->GetNodeStore());
    return SplitNode(job, pNode, 0);
}

bool tSplitField(tcDocument* pDoc, tcNode* pNode, tcElement* pElement, tcAttribute* pAttribute,
                 const wchar_t* sSeparators, const wchar_t* sCondition, tcElement* pNewElement,
                 tcAttribute* pNewAttribute, bool bOutsideBrackets, bool bOutsideQuotes, bool bAsChildren)
{
    const std::vector<tcAttribute*> aAttributes{pAttribute};
    return tSplitField(pDoc, pNode, pElement, aAttributes, sSeparators, sCondition, pNewElement, pNewAttribute,
                       bOutsideBrackets, bOutsideQuotes, bAsChildren);
}
