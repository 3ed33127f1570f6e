// Value and character inventories, and the character table.
#include "statistics/vkStatsDetails.h"
#include "statistics/vkStatsTally.h"
#include "statistics/vkStatsView.h"

#include "foundation/vkCSV.h"
#include "foundation/vkDebug.h"
#include "foundation/vkProgressDialog.h"
#include "languages/vkUnicode.h"
#include "model/vkAttribute.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"

#include <wx/string.h>

#include <algorithm>
#include <cmath>
#include <cwchar>

// Counts how often each distinct text or character occurs in a document and prints the character
// counts as table rows. statsGAV and statsGAC each walk the tree depth first from the root: the
// first gathers whole attribute values, the second splits attribute values or text nodes into
// characters. Both end in a tcTextCountList, which tAddTextCount fills and tSortedTextCounts turns
// into ordered records. The progress dialog can stop either walk, and what was counted up to then
// stays in the list.
uint32_t tcTextCountList::Count(const std::wstring& sText) const
{
    auto it = m_Counts.find(sText);
    return it == m_Counts.end() ? 0 : it->second;
}

std::vector<tsTextCount> tcTextCountList::Records() const
{
    std::vector<tsTextCount> a;
    a.reserve(m_Counts.size());
    for (const auto& r : m_Counts)
        a.push_back({r.first, r.second});
    return a;
}

// The entry starts at 0 and is incremented before it is returned, so the first call for a text
// gives 1 and the second gives 2.
uint32_t tAddTextCount(tcTextCountList& list, const std::wstring& sText)
{
    return ++list.m_Counts.try_emplace(sText, 0).first->second;
}

uint32_t tAddTextCount(tcTextCountList& list, std::wstring&& sText)
{
    return ++list.m_Counts.try_emplace(std::move(sText), 0).first->second;
}

// Ties on the count fall back to the text, which makes the order repeatable: 5 "b", 9 "z" and 5
// "a" sort as z, a, b.
bool tTextCountGreater(const tsTextCount& a, const tsTextCount& b)
{
    if (a.nCount != b.nCount)
        return a.nCount > b.nCount;
    return a.sText < b.sText;
}

std::vector<tsTextCount> tSortedTextCounts(const tcTextCountList& list)
{
    std::vector<tsTextCount> a = list.Records();
    std::stable_sort(a.begin(), a.end(), tTextCountGreater);
    return a;
}

namespace qinvent
{
std::wstring FieldLabel(tcElement* pElement, tcAttribute* pAttr)
{
    const wchar_t* e = pElement && pElement->GetName() ? pElement->GetName() : L"";
    const wchar_t* a = pAttr && pAttr->GetName() ? pAttr->GetName() : L"";
    return std::wstring(e) + L"::" + a;
}

// Percentages in 64 bits: step by per-step node counts overflow 32 bits on
// large documents.
unsigned Percent(uint64_t nPart, uint64_t nWhole)
{
    // An empty whole gives 0 instead of a division by zero. Otherwise the fraction is cut off, so
    // 2 of 3 gives 66.
    if (nWhole == 0)
        return 0;
    return static_cast<unsigned>(std::floor(static_cast<float>(nPart) / static_cast<float>(nWhole) * 100.0f));
}

// statsGAV fills this aggregate by position, so the order of the fields must match its
// initialiser. nExpected feeds the progress figures and does not limit the walk.
struct tsGAVWalk
{
    tcElement* pElement;
    tcAttribute* pAttr;
    tcTextTally* pTally;
    std::vector<tcTextTally::tsRow>* pRows;
    tcProgress* pProgress;
    int nStep;
    unsigned nSteps;
    unsigned nExpected;
    std::wstring sLabel;
    unsigned nFound = 0;

    bool Visit(tcNode* pNode)
    {
        if (pProgress && pProgress->ShouldUpdate())
        {
            wxString sMsg;
            unsigned uValue;
            // A single step is measured by the values found, several steps by the steps finished:
            // nStep 2 of 8 shows 3/8 at 25 percent.
            if (nSteps == 1 && nStep == 0)
            {
                sMsg.Printf(L"%s [%u / %u]", sLabel.c_str(), nFound, nExpected);
                uValue = Percent(nFound, nExpected);
            }
            else
            {
                sMsg.Printf(L"%d/%u %s [%u / %u]", nStep + 1, nSteps, sLabel.c_str(), nFound, nExpected);
                uValue = nStep < 0 ? 0 : Percent(static_cast<uint64_t>(nStep), nSteps);
            }
            if (!pProgress->Update(uValue, sMsg.ToStdWstring()))
                return false;
        }
        if (pNode->GetElement() == pElement)
        {
            // A text value is counted where it lies; the others are made.
            if (pAttr->GetType() == ATTR_CDATA)
            {
                // The row refers to the text inside the node, so the document must stay unchanged
                // until statsGAV has called tStatsAddRows.
                const wchar_t* s = pNode->GetAttributePStrValue(pAttr);
                pRows->push_back({s, std::wcslen(s), 1});
            }
            else
                pTally->Add(pNode->GetAttributeDisplayAsString(pAttr, L","));
            ++nFound;
        }
        for (tcNode* pChild : pNode->GetChildren())
            if (!Visit(pChild))
                return false;
        return true;
    }
};

// With pElement set the walk reads that element's attribute, with null it reads the text nodes.
// Other nodes leave sText empty, so they raise nVisited but add no character.
struct tsGACWalk
{
    tcElement* pElement;
    tcAttribute* pAttr;
    tcTextCountList* pList;
    tcProgress* pProgress;
    int nStep;
    unsigned nSteps;
    unsigned nPerStep;
    std::wstring sLabel;
    unsigned nVisited = 0;

    bool Visit(tcNode* pNode)
    {
        ++nVisited;
        if (pProgress && pProgress->ShouldUpdate())
        {
            const uint64_t nWhole = static_cast<uint64_t>(nPerStep) * nSteps;
            // With 1000 nodes per step and 4 steps, node 500 of nStep 2 gives 2500 of 4000, or 62
            // percent. A negative nStep counts as 0.
            const uint64_t nPart = static_cast<uint64_t>(std::max(nStep, 0)) * nPerStep + nVisited;
            wxString sMsg;
            sMsg.Printf(L"%d/%u %s [%u / %u]", nStep + 1, nSteps, sLabel.c_str(), nVisited, nPerStep);
            if (!pProgress->Update(Percent(nPart, nWhole), sMsg.ToStdWstring()))
                return false;
        }
        std::wstring sText;
        if (pElement)
        {
            if (pNode->GetElement() == pElement)
                sText = pNode->GetAttributeDisplayAsString(pAttr, L",");
        }
        else if (pNode->GetClassType() == NODE_TEXTNODE)
            sText = static_cast<tcText*>(pNode)->GetTextStr();
        for (size_t i = 0; i < sText.size(); ++i)
        {
            const wchar_t c = sText[i];
            // A surrogate pair is one character: D83D DE00 is counted once as U+1F600, and the
            // extra ++i skips its second half. A high surrogate that ends the text has no partner
            // and is counted alone.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < sText.size())
            {
                tAddTextCount(*pList, tUTF32CharToString(tSurrogatePairToChar(c, sText[i + 1])));
                ++i;
            }
            else
                tAddTextCount(*pList, std::wstring(1, c));
        }
        for (tcNode* pChild : pNode->GetChildren())
            if (!Visit(pChild))
                return false;
        return true;
    }
};
} // namespace qinvent
using namespace qinvent;

bool statsGAV(tcDocument* pDoc, int nStep, unsigned nSteps, unsigned nExpected, tcElement* pElement,
              tcAttribute* pAttr, tcTextCountList* pList, tcProgress* pProgress)
{
    tcDebugInfo debug("statsGAV");
    tcNode* pRoot = pDoc ? pDoc->GetDocumentRoot() : nullptr;
    // Missing input counts as finished, because false is kept for a cancelled walk.
    if (!pRoot || !pElement || !pAttr || !pList)
        return true;
    // Text values are listed where they lie and counted by one sort at the
    // end; the others are made, and counted as they come.
    tcTextTally tally;
    std::vector<tcTextTally::tsRow> aRows;
    // The expected number is a hint. The cap of 4194304 rows bounds the memory taken up front, and
    // the vector can still grow past it.
    if (pAttr->GetType() == ATTR_CDATA)
        aRows.reserve(std::min<size_t>(nExpected, size_t(1) << 22));
    tsGAVWalk walk{pElement, pAttr, &tally, &aRows, pProgress, nStep, nSteps, nExpected, FieldLabel(pElement, pAttr)};
    const bool bDone = walk.Visit(pRoot);
    // Also what a cancelled walk counted.
    tally.AddTo(*pList);
    // The attribute's type is fixed for the whole walk, so either the tally or the rows are empty
    // and no value is added twice.
    tStatsAddRows(aRows, *pList);
    return bDone;
}

bool statsGAC(tcDocument* pDoc, int nStep, unsigned nSteps, unsigned nPerStep, tcElement* pElement,
              tcAttribute* pAttr, tcTextCountList* pList, tcProgress* pProgress)
{
    tcDebugInfo debug("statsGAC");
    tcNode* pRoot = pDoc ? pDoc->GetDocumentRoot() : nullptr;
    if (!pRoot || !pList)
        return true;
    const std::wstring sLabel = pElement && pAttr ? FieldLabel(pElement, pAttr) : std::wstring(L"text");
    // An element without attribute has no values to split.
    if (pElement && !pAttr)
        return true;
    tsGACWalk walk{pElement, pAttr, pList, pProgress, nStep, nSteps, nPerStep, sLabel};
    return walk.Visit(pRoot);
}

void StatsViewAppendCharacterTable(tcDocument* pDoc, int& nStep, int& nSteps, int& nPerStep, tcElement* pElement,
                                   tcAttribute* pAttr, bool& bCancelled, tcProgress* pProgress,
                                   const std::wstring& sTitle, std::string& sPage)
{
    tcTextCountList list;
    // Sets the caller's flag on a cancelled walk but does not reset it otherwise, and the partial
    // counts are still printed.
    if (!statsGAC(pDoc, nStep, static_cast<unsigned>(std::max(nSteps, 0)), static_cast<unsigned>(std::max(nPerStep, 0)),
                  pElement, pAttr, &list, pProgress))
        bCancelled = true;
    // Starts with a row, so the caller must have opened the table.
    sPage += "<tr><td>&nbsp;</td><td><b>" + tStatsText8(sTitle.c_str()) + "</b></td><td>Unicode U+</td></tr>";
    tStatsAppendCharacterRows(sPage, list);
}

void tStatsAppendCharacterRows(std::string& sPage, const tcTextCountList& list)
{
    for (const tsTextCount& r : tSortedTextCounts(list))
    {
        const unsigned uCode = r.sText.empty() ? 0u : static_cast<unsigned>(r.sText[0]);
        char sHex[16];
        // "A" gives x41. The x, at most eight digits and the terminator fit the buffer.
        snprintf(sHex, sizeof sHex, "x%X", uCode);
        sPage += "<tr><td>" + std::to_string(r.nCount) + "</td><td>" + tStatsText8(r.sText.c_str()) +
                 "</td><td align=\"right\">" + sHex + "</td><td>" +
                 tStatsText8(g_UnicodeDB.GetCharName(uCode).c_str()) + "</td></tr>";
    }
}
