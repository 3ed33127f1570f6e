/*
 * Supplies the rows of a sorted display list and the code that puts them in order. An entry row
 * stores its value as a node ID and an attribute ID and looks both up again on each read, while a
 * row for a document without entries works from node pointers held in the record. The XML rows
 * need a pass over the whole set first, because a row's label depends on how its element type's
 * nodes differ; only then can each row produce its text. The list finds the place of a new record
 * by binary search with a comparator and deletes its records at the end.
 */
#include "export/vkSortedEntry.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <map>

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNodeHelpers.h"
#include "model/vkTextNode.h"

#include <wx/string.h>

// The const is cast away because the record becomes the owner. The array must come from new
// wchar_t[], so a literal or a borrowed buffer must not be passed.
tcSortedEntry::tcSortedEntry(tcEntry* pEntry, const wchar_t* sCachedVal)
    : szCachedVal(const_cast<wchar_t*>(sCachedVal)), pEntry(pEntry)
{
}

tcSortedEntry::tcSortedEntry(tcEntry* pEntry, const std::wstring& sCachedVal) : pEntry(pEntry)
{
    // The extra element holds the terminating null, which the copy below includes. Array new
    // matches the delete[] in the destructor.
    szCachedVal = new wchar_t[sCachedVal.size() + 1];
    std::copy(sCachedVal.c_str(), sCachedVal.c_str() + sCachedVal.size() + 1, szCachedVal);
}

tcSortedEntry::~tcSortedEntry() { delete[] szCachedVal; }

void tcSortedEntry::SetValAttr(tcNode* pNode, tcAttribute* pAttr)
{
    // Cleared first, so a call with only one of the two pointers ends as no value at all rather
    // than as half a value.
    idValNode = idValAttr = 0;
    pValNode = pNode;
    pValAttr = pAttr;
    if (pNode && pAttr)
    {
        idValAttr = static_cast<int>(pAttr->GetID());
        idValNode = static_cast<int>(pNode->GetID());
    }
    else
    {
        pValNode = nullptr;
        pValAttr = nullptr;
    }
}

tcAttribute* tcSortedEntry::GetValAttr()
{
    pValAttr = nullptr;
    pValNode = nullptr;
    // ID 0 stands for no value. The caches are already null here, so a failed lookup can't leave
    // pointers from an earlier read.
    if (idValNode == 0 || !pEntry)
        return nullptr;
    pValNode = pEntry->FindDescendantByID(static_cast<unsigned>(idValNode));
    if (!pValNode)
        return nullptr;
    tcElement* pElement = pValNode->GetElement();
    // When the node still exists but the attribute doesn't, pValNode stays set and only the result
    // is null.
    pValAttr = pElement ? pElement->FindAttributeByID(static_cast<unsigned>(idValAttr)) : nullptr;
    return pValAttr;
}

bool tcSortedEntry::GetVal(wxString& sText)
{
    // A row record uses pValNode as it stands; the IDs play no part on this path.
    if (pRowNode)
    {
        if (!pValNode)
            sText += L"-";
        else
            sText += tQuery(pValNode, L"/");
        return true;
    }
    if (!pEntry)
    {
        sText = L"-";
        return false;
    }
    pValAttr = nullptr;
    if (idValNode == 0)
    {
        pValNode = nullptr;
        sText = L"-";
        return false;
    }
    // GetValAttr refills both pointers that the line below the test reads, so it has to run first.
    if (!GetValAttr() || !pValNode)
    {
        sText = L"-";
        return false;
    }
    sText = pValNode->GetAttributeDisplayAsString(pValAttr, nullptr);
    return true;
}

void tcSortedEntry::GetTextCommandStrings(std::vector<std::wstring>&, std::vector<std::wstring>&) {}

bool tcSortedEntry::GetValS(std::wstring& sText)
{
    // Starting from an empty string makes appending row records and replacing entry records give
    // the same kind of result: just the row's text.
    wxString s;
    const bool bResult = GetVal(s);
    sText = s.ToStdWstring();
    return bResult;
}

// The experimental records --------------------------------------------------

void tcExperimentalXML::CalcNodeDepthHelper(tcNode* pNode, int& nDepth)
{
    // The count is added to nDepth, not assigned, so the caller sets the starting value. A null
    // node adds nothing.
    for (tcNode* p = pNode ? pNode->GetParent() : nullptr; p; p = p->GetParent())
        ++nDepth;
}

namespace
{
// The text children of a node, joined, without the blanks around them
// (the indentation of a file between elements).
std::wstring OwnText(tcNode* pNode)
{
    std::wstring s;
    for (tcNode* p : pNode->GetChildren())
        if (p->GetClassType() == NODE_TEXTNODE)
            if (const wchar_t* t = static_cast<tcText*>(p)->GetText())
                s += t;
    // Trimming happens after joining, so blanks between two text children survive. For a newline,
    // two spaces, "dog", a space and a newline, nFirst is 3 and the last match is 5, which gives a
    // length of 5 - 3 + 1 = 3. Text of blanks alone gives an empty string.
    const size_t nFirst = s.find_first_not_of(L" \t\r\n");
    if (nFirst == std::wstring::npos)
        return std::wstring();
    return s.substr(nFirst, s.find_last_not_of(L" \t\r\n") - nFirst + 1);
}

// The own text of the first node at or below pNode (in document order)
// that has one.
std::wstring FirstText(tcNode* pNode, int nDepth = 0)
{
    std::wstring s = OwnText(pNode);
    // The depth limit bounds the recursion: a node at depth 65 still gives its own text, but its
    // children are not searched.
    if (!s.empty() || nDepth > 64)
        return s;
    for (tcNode* p : pNode->GetChildren())
        if (p->GetClassType() != NODE_TEXTNODE && p->GetElement())
        {
            s = FirstText(p, nDepth + 1);
            if (!s.empty())
                return s;
        }
    return s;
}

tcNode* FirstChildOfType(tcNode* pNode, const tcElement* pType)
{
    // Types are matched by pointer, so pType must be the same element object that the nodes refer
    // to.
    for (tcNode* p : pNode->GetChildren())
        if (p->GetClassType() != NODE_TEXTNODE && p->GetElement() == pType)
            return p;
    return nullptr;
}

// Both Varies and Label read through here, so the values compared when a label is chosen come from
// the same place as the text shown later.
std::wstring LabelOf(tcNode* pNode, tcExperimentalXML::teLabel eLabel, tcElement* pChild, tcAttribute* pAttr)
{
    switch (eLabel)
    {
    case tcExperimentalXML::kLabelOwnText:
        return OwnText(pNode);
    case tcExperimentalXML::kLabelChildText:
        if (tcNode* p = FirstChildOfType(pNode, pChild))
            return FirstText(p);
        return std::wstring();
    case tcExperimentalXML::kLabelAttribute:
        return pNode->GetAttributeDisplayAsString(pAttr, L",");
    default:
        return std::wstring();
    }
}

// True when the nodes give more than one value (with one node: a value
// that is not empty).
bool Varies(const std::vector<tcNode*>& apNodes, tcExperimentalXML::teLabel eLabel, tcElement* pChild,
            tcAttribute* pAttr)
{
    // The list must not be empty, since front() is read at once. Comparing with the first value is
    // enough: "a", "a", "b" gives true at the third node, and "a", "a", "a" gives false.
    const std::wstring sFirst = LabelOf(apNodes.front(), eLabel, pChild, pAttr);
    if (apNodes.size() == 1)
        return !sFirst.empty();
    for (size_t i = 1; i < apNodes.size(); ++i)
        if (LabelOf(apNodes[i], eLabel, pChild, pAttr) != sFirst)
            return true;
    return false;
}
}

std::wstring tcExperimentalXML::Label() const
{
    if (!pRowNode || m_eLabel == kLabelNone)
        return std::wstring();
    std::wstring s = LabelOf(pRowNode, m_eLabel, m_pLabelChild, m_pLabelAttr);
    // One line of the list.
    std::replace(s.begin(), s.end(), L'\n', L' ');
    // Each replacement is one character for one, so the label keeps its length.
    std::replace(s.begin(), s.end(), L'\t', L' ');
    return s;
}

void tcExperimentalXML::ChooseLabels(const std::vector<tcExperimentalXML*>& apRows)
{
    // The rows by element type, in the order the types are met.
    std::vector<tcElement*> apTypes;
    // The map iterates in pointer order, so apTypes keeps the order of meeting. A type enters it
    // when its vector is still empty, and the row is added right after, so no vector handed on is
    // empty, as Varies requires.
    std::map<tcElement*, std::vector<tcExperimentalXML*>> mapRows;
    for (tcExperimentalXML* p : apRows)
        if (p->pRowNode && p->pRowNode->GetElement())
        {
            std::vector<tcExperimentalXML*>& a = mapRows[p->pRowNode->GetElement()];
            if (a.empty())
                apTypes.push_back(p->pRowNode->GetElement());
            a.push_back(p);
        }
    std::vector<tcNode*> apNodes;
    for (tcElement* pType : apTypes)
    {
        const std::vector<tcExperimentalXML*>& aRows = mapRows[pType];
        apNodes.clear();
        for (tcExperimentalXML* p : aRows)
            apNodes.push_back(p->pRowNode);
        // The child types in the order met, a lexical unit first.
        std::vector<tcElement*> apChildren;
        // Children are gathered from all nodes of the type, since one node may lack a child that
        // another has. Putting a lexical unit in front lets the test further down look at the
        // first element only.
        for (tcNode* pNode : apNodes)
            for (tcNode* c : pNode->GetChildren())
                if (c->GetClassType() != NODE_TEXTNODE && c->GetElement() &&
                    std::find(apChildren.begin(), apChildren.end(), c->GetElement()) == apChildren.end())
                {
                    const wchar_t* sName = c->GetElement()->GetName();
                    if (sName && std::wcscmp(sName, L"lexical-unit") == 0)
                        apChildren.insert(apChildren.begin(), c->GetElement());
                    else
                        apChildren.push_back(c->GetElement());
                }
        teLabel eLabel = kLabelNone;
        tcElement* pChild = nullptr;
        tcAttribute* pAttr = nullptr;
        const bool bLexicalUnit = !apChildren.empty() && apChildren.front()->GetName() &&
                                  std::wcscmp(apChildren.front()->GetName(), L"lexical-unit") == 0;
        // A lexical unit is taken without asking Varies, even for a type with one node. Otherwise
        // the first source that passes wins: for two nodes with no own text and the child texts
        // "cat" and "dog", the child is chosen and the attributes are not tried.
        if (bLexicalUnit)
            eLabel = kLabelChildText, pChild = apChildren.front();
        else if (Varies(apNodes, kLabelOwnText, nullptr, nullptr))
            eLabel = kLabelOwnText;
        // A lone node (the root, a header) is not named by what its first
        // child holds, which is that child's own name.
        for (size_t i = 0; eLabel == kLabelNone && apNodes.size() > 1 && i < apChildren.size(); ++i)
            if (Varies(apNodes, kLabelChildText, apChildren[i], nullptr))
                eLabel = kLabelChildText, pChild = apChildren[i];
        // The test on eLabel ends the loop at the first attribute that passes, and skips it
        // entirely when a text source was already chosen.
        for (unsigned i = 0; eLabel == kLabelNone && i < pType->GetNumAttributes(); ++i)
        {
            tcAttribute* p = pType->GetAttribute(static_cast<int>(i));
            if (p && Varies(apNodes, kLabelAttribute, nullptr, p))
                eLabel = kLabelAttribute, pAttr = p;
        }
        // Written even when nothing was found, so a repeated call replaces an earlier choice. Rows
        // without a node or element were not grouped and keep their old settings.
        for (tcExperimentalXML* p : aRows)
        {
            p->m_eLabel = eLabel;
            p->m_pLabelChild = pChild;
            p->m_pLabelAttr = pAttr;
        }
    }
}

bool tcExperimentalXML::GetVal(wxString& sText)
{
    if (pRowNode && pRowNode->GetElement())
    {
        // The depth becomes the indentation, one space for each ancestor. A node with two
        // ancestors, the name "entry" and the label "dog" reads as two spaces, "entry", two
        // spaces, "dog".
        int nDepth = 0;
        CalcNodeDepthHelper(pRowNode, nDepth);
        sText += wxString(static_cast<size_t>(nDepth), L' ');
        sText += pRowNode->GetElementName();
        const std::wstring sLabel = Label();
        if (!sLabel.empty())
            sText += L"  " + sLabel;
    }
    return true;
}

tcExperimentalTMX::tcExperimentalTMX(tcDocument* pDoc)
{
    if (!pDoc)
        tAssert(__FILE__, __LINE__, "pDoc!=NULL");
    tcDTD* pDTD = pDoc->GetDTD();
    // Looked up once for the record. Without a DTD or a "seg" element it stays null, and
    // GetTextCommandStrings then adds nothing.
    m_pSegElement = pDTD ? pDTD->FindElementByName(L"seg") : nullptr;
}

void tcExperimentalTMX::GetTextCommandStrings(std::vector<std::wstring>& aTexts, std::vector<std::wstring>& aLanguages)
{
    if (!pRowNode || !m_pSegElement)
        return;
    std::vector<tcNode*> aSegs;
    pRowNode->FindDescendantsOfElementType(m_pSegElement->GetID(), aSegs);
    for (tcNode* pSeg : aSegs)
    {
        const std::wstring t = tQueryS(pSeg, L"/");
        // An empty segment is skipped before either list grows, so a text and its language keep
        // the same index.
        if (t.empty())
            continue;
        aTexts.push_back(t);
        aLanguages.push_back(tQueryS(pSeg->GetParent(), L"@lang"));
    }
}

bool tcExperimentalXLIFF::GetVal(wxString& sText)
{
    if (pRowNode && pValNode)
    {
        sText += L"  ";
        sText += tQuery(pValNode, L"/");
        // The target is found through the parent of the value node, as its sibling. "Hello" with
        // the target "Bonjour" shows as "Hello [Bonjour]" after two spaces; an empty target drops
        // the brackets.
        const std::wstring sTarget = tQueryS(pValNode->GetParent(), L"/target/");
        if (!sTarget.empty())
            sText += L" [" + sTarget + L"]";
    }
    return true;
}

void tcExperimentalXLIFF::GetTextCommandStrings(std::vector<std::wstring>& aTexts, std::vector<std::wstring>& aLanguages)
{
    if (!pRowNode || !pValNode)
        return;
    // Source and target are both added even when empty, in the same order as the two languages
    // below, so the pairs stay aligned.
    aTexts.push_back(tQueryS(pValNode, L"/"));
    aTexts.push_back(tQueryS(pValNode->GetParent(), L"/target/"));
    tcNode* pRoot = pValNode;
    // The language paths start at the xliff element, so the query has to run from the topmost
    // node, not from the segment.
    while (pRoot->GetParent())
        pRoot = pRoot->GetParent();
    aLanguages.push_back(tQueryS(pRoot, L"/xliff/file/@source-language"));
    aLanguages.push_back(tQueryS(pRoot, L"/xliff/file/@target-language"));
}

bool tcExperimentalXLIFFFile::GetVal(wxString& sText)
{
    sText += L"file";
    if (pRowNode && pRowNode->GetElement())
    {
        // XLIFF 2 keeps the languages on the root, the row's section.
        tcNode* pSection = tGetNodeLanguage(pRowNode);
        // The row's own attribute wins; the section is asked only when that is empty. With no
        // source-language on the row and srcLang "en" on the section, the text gets " srclang=en".
        const auto Language = [&](const wchar_t* sVersion1, const wchar_t* sVersion2) {
            wxString s = tQuery(pRowNode, sVersion1);
            if (s.empty() && pSection)
                s = tQuery(pSection, sVersion2);
            return s;
        };
        sText += L" srclang=" + Language(L"@source-language", L"@srcLang");
        sText += L" trglang=" + Language(L"@target-language", L"@trgLang");
        sText += L" original=" + tQuery(pRowNode, L"@original");
    }
    sText += L":";
    return true;
}

// The list and the comparator --------------------------------------------------

tcSortedEntryList::~tcSortedEntryList()
{
    tcDebugInfo dbg("~tcSortedEntryList");
    // The virtual destructor lets records of derived types be deleted through the base pointer. A
    // record placed in the list must come from new and must not be deleted elsewhere.
    for (tcSortedEntry* p : m_apEntries)
        delete p;
}

void tcSortedEntryList::AddEntrySorted(tcEntry* pEntry, tcNodeCmp* pCmp)
{
    if (!pEntry)
        return;
    tcSortedEntry* pRecord = new tcSortedEntry(pEntry);
    if (pCmp)
        FindInsertPositionAndInsert(pRecord, pCmp);
    else
        m_apEntries.push_back(pRecord);
}

// Relies on the list already being in the order of pCmp. Without a comparator each step counts as
// equal, so the record goes to the end.
int tcSortedEntryList::FindInsertPositionAndInsert(tcSortedEntry* pRecord, tcNodeCmp* pCmp)
{
    int nLow = 0;
    int nHigh = static_cast<int>(m_apEntries.size()) - 1;
    while (nLow <= nHigh)
    {
        const int nMiddle = (nLow + nHigh) / 2;
        // The stored entry is the first argument and the new one the second; CmpNode depends on
        // this order. Equal moves right: inserting 20 into 10, 20, 20, 30 probes indexes 1, 2 and
        // 3 and ends at 3, behind its equals.
        const int r = pCmp ? pCmp->CmpNode(m_apEntries[nMiddle]->pEntry, pRecord ? pRecord->pEntry : nullptr) : 0;
        if (r > 0)
            nHigh = nMiddle - 1;
        else
            nLow = nMiddle + 1;
    }
    m_apEntries.insert(m_apEntries.begin() + nLow, pRecord);
    return nLow;
}

tcLemmaCmp::tcLemmaCmp(tcLanguage* pSection) : m_pSection(pSection)
{
    if (!m_pSection)
        tAssert(__FILE__, __LINE__, "m_pSection!=NULL");
}

int tcLemmaCmp::CmpNode(tcNode* a, tcNode* b)
{
    // A node of another kind is passed on as null, so the cast is made only on real entries.
    tcEntry* pa = a && a->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(a) : nullptr;
    tcEntry* pb = b && b->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(b) : nullptr;
    const int r = m_pSection->CmpLemmaSigns(pa, pb);
    if (r != 0)
        return r;
    // An unnumbered first entry gives 0 even if the second has a number. In the insertion search
    // the first is the stored entry and 0 moves right, so a numbered newcomer lands behind it.
    if (!pa || !pa->HasHomNumAttribute())
        return 0;
    const unsigned ha = static_cast<unsigned>(pa->GetAttributeIByID(tcEntry::ATTRID_HOMNUM));
    const unsigned hb = pb ? static_cast<unsigned>(pb->GetAttributeIByID(tcEntry::ATTRID_HOMNUM)) : 0;
    // Compared rather than subtracted, because unsigned 1 - 2 would wrap to a large value.
    return ha < hb ? -1 : ha > hb ? 1 : 0;
}

bool tComparesAsNumber(const tcAttribute* pAttr)
{
    // A null attribute gives false, as the chain stops before reading it.
    return pAttr && pAttr->GetType() == ATTR_NDATA && pAttr->GetDefaultType() != ATTRDEF_USERCREATED &&
           pAttr->GetDefaultType() != ATTRDEF_USERCHANGED;
}

int tCmpTexts(tcLanguage* pSection, const wchar_t* a, const wchar_t* b, tcEntry* pA, tcEntry* pB)
{
    // The globals carry the section and entries to code that receives only the two texts. They are
    // set just for this call and are null afterwards, so nothing may rely on them once it returns.
    gCurrentSortSection = pSection;
    gCurrentSortCmp1 = pA;
    gCurrentSortCmp2 = pB;
    const int r = pSection->CmpLemmaSignsSS(a, b);
    gCurrentSortSection = nullptr;
    gCurrentSortCmp1 = nullptr;
    gCurrentSortCmp2 = nullptr;
    return r;
}
