/*
 * Decides which parts of an entry are highlighted in the section preview, and passes a finished
 * page to the view's provider. tAddHighlights appends to one list in a fixed order: selected node,
 * filter hits, runs of text nodes, undefined words, duplicate values. The order matters, because
 * the duplicate step leaves alone what an earlier step has marked. The switches and the selection
 * come in with the section description, and no state is kept between calls.
 */
#include "preview/vkPreviewDisplay.h"

#include "filters/vkFilterNode.h"
#include "model/vkFilter.h"
#include "model/vkHighlight.h"
#include "foundation/vkCase.h"
#include "foundation/vkLog.h"
#include "foundation/vkRegEx.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "preview/vkHtmlProvider.h"

#include <wx/string.h>

#include <algorithm>
#include <map>
#include <set>
#include <memory>

namespace
{
bool IsTextNode(const tcNode* pNode) { return pNode && pNode->IsKindOfClass(NODE_TEXTNODE); }

// Marks the nodes that start a run of adjacent text nodes.
class tcFilterAdjacentTextNodes : public tcFilterNode
{
public:
    bool NodeMatch(tcNode* pNode) override { return tIsFirstOfAdjacentTextNodes(pNode); }
    std::wstring GetFilterString() override { return L"[adjacent text nodes, first in sequence]"; }
};

// The default dictionary schema's example element: text 1, translation 2.
constexpr unsigned ELEMID_EXAMPLE = 9;

void tAllBorders(tcStyle& style, float fWidth, int nStyle, const wchar_t* sColour)
{
    // The top border is set first and then copied whole to the other three sides, so whatever
    // those sides held before is replaced.
    style.BorderT.SetWidth(fWidth);
    style.BorderT.SetBorderStyle(nStyle);
    style.BorderT.SetColour(sColour);
    style.BorderR = style.BorderT;
    style.BorderL = style.BorderT;
    style.BorderB = style.BorderT;
}

// The index of the language among its parent's children. It is also 0 when there is no language,
// no parent or no match, so a result of 0 does not prove that the section is the first.
int tSectionPosition(tcLanguage* pLanguage)
{
    if (!pLanguage || !pLanguage->GetParent())
        return 0;
    const auto& a = pLanguage->GetParent()->GetChildren();
    auto it = std::find(a.begin(), a.end(), static_cast<tcNode*>(pLanguage));
    return it == a.end() ? 0 : static_cast<int>(it - a.begin());
}

tcLanguage* tOtherSection(const tsPreviewSection& section)
{
    tcDictionary* pRoot = section.pDoc ? section.pDoc->GetDictionary() : nullptr;
    if (!pRoot)
        return nullptr;
    // Position 0 is paired with 1, and every other position with 0, so a third section also looks
    // to the first. With a single language, 1 is out of range and the result is null.
    const int nOther = tSectionPosition(section.pLanguage) == 0 ? 1 : 0;
    return nOther < pRoot->GetNumLanguages() ? pRoot->GetLanguage(nOther) : nullptr;
}
}

void tDisplayHTML(const tsPreviewSection& section, const std::string& sPage)
{
    if (section.pProvider)
        section.pProvider->SetPage8(sPage);
}

bool tIsFirstOfAdjacentTextNodes(const tcNode* pNode)
{
    if (!IsTextNode(pNode))
        return false;
    // In the sequence text, text, element, text only the first node matches: the second has a text
    // node before it, and the last has none after it. A missing neighbour counts as not being
    // text.
    const tcNode* pPrevious = pNode->GetPrevious();
    if (pPrevious && IsTextNode(pPrevious))
        return false;
    return IsTextNode(pNode->GetNext());
}

bool tIsPreviewingAllStyleSets(const tsPreviewSection& section)
{
    // The switch alone is not enough: with one style set there is nothing to show next to it.
    return section.bPreviewAllStyleSets && section.pDoc && section.pDoc->GetNumStyleSets() > 1;
}

void CheckUndefined(const std::vector<tcNode*>& aNodes, tcElement* pElement, tcAttribute* pAttr, tcLanguage* pLookIn,
                    std::vector<tsHighlight>& aHighlights, const wchar_t* sColourF, const wchar_t* sColourB)
{
    if (!pElement || !pAttr || !pLookIn)
        return;
    for (tcNode* pNode : aNodes)
    {
        // The list holds descendants of all kinds, and only nodes of the given element type are
        // examined.
        if (!pNode || pNode->GetElementTypeID() != pElement->GetID())
            continue;
        const std::wstring sText = pNode->GetAttributeDeprecatedAsString(pAttr, L"");
        std::wstring sWord;
        size_t nStart = 0;
        // The loop runs one step past the last character so that a word at the very end is closed
        // by the same code. For "red fox", i = 3 closes "red" and sets nStart to 4, and i = 7
        // closes "fox" with start 4 and length 3.
        for (size_t i = 0; i <= sText.size(); ++i)
        {
            const bool bEnd = i == sText.size();
            if (!bEnd && !tIsNonLetter(sText[i]))
            {
                sWord += sText[i];
                continue;
            }
            if (!sWord.empty())
            {
                vkLog(L"WORD[%s]", sWord.c_str());
                bool bFound = !pLookIn->FindEntries(sWord.c_str()).empty();
                // The exact spelling is tried first, so headwords with capitals are found. The
                // lower-case form is tried second, so that "The" at the start of a sentence
                // matches the entry "the".
                if (!bFound)
                {
                    const std::wstring sLower = tMakeLower(wxString(sWord)).ToStdWstring();
                    bFound = !pLookIn->FindEntries(sLower.c_str()).empty();
                }
                if (!bFound)
                {
                    tsHighlight h;
                    h.pNode = pNode;
                    h.pAttribute = pAttr;
                    h.nStart = static_cast<int>(nStart);
                    h.nLength = static_cast<int>(sWord.size());
                    h.Style.SetColourF(sColourF ? sColourF : L"");
                    h.Style.SetColourB(sColourB ? sColourB : L"");
                    tAllBorders(h.Style, 2.0f, BORDER_DASHED, L"FF2222");
                    aHighlights.push_back(h);
                }
                sWord.clear();
            }
            // Set at each non-letter, even when no word was open, so that several separators in a
            // row keep pushing the start forward to the next word.
            nStart = i + 1;
        }
    }
}

void tAddHighlights(const tsPreviewSection& section, tcNode* pEntry, std::vector<tsHighlight>& aHighlights)
{
    if (!pEntry)
        return;
    tcDocument* pDoc = section.pDoc;
    const bool bSelectedEntry = pEntry == section.pSelectedEntry;

    // Applies only when a node inside the selected entry is selected. Selecting the entry itself
    // adds no mark, nor does edit-in-preview.
    if (!section.bEditPreview && section.bShouldHighlightSelectedNode && bSelectedEntry && section.pSelectedNode &&
        section.pSelectedNode != pEntry)
    {
        tsHighlight h;
        h.pNode = section.pSelectedNode;
        h.Style.SetColourB(L"f0dddd");
        // Engine 0 gets square brackets around the node, and the others a dotted border in the
        // text colour of the current styles.
        if (section.nHTMLEngine != 0)
        {
            const std::string sColour = pDoc ? tGetColourF(pDoc->GetCurrentStyles()) : std::string();
            tAllBorders(h.Style, 1.0f, BORDER_DOTTED, wxString::FromUTF8(sColour).wc_str());
        }
        else
        {
            h.Style.SetBeforeI(L"[");
            h.Style.SetAfterI(L"]");
        }
        aHighlights.push_back(h);
    }

    // The filter is run here for the hits it adds to the list. Its return value is not used, so an
    // entry that fails the filter still goes through the steps below.
    if (pDoc)
        if (tcFilter* pFilter = pDoc->GetCurrentFilter(section.pLanguage ? tSectionPosition(section.pLanguage) : 0))
            pFilter->Pass(pEntry, &aHighlights);

    if (bSelectedEntry)
    {
        // The marks are collected in a list of their own first, so that the restyling below
        // touches these alone and not the highlights already in the shared list.
        tcFilterAdjacentTextNodes adjacent;
        std::vector<tsHighlight> aAdjacent;
        adjacent.Pass(pEntry, &aAdjacent);
        for (tsHighlight& h : aAdjacent)
        {
            if (!h.pNode)
                continue;
            // The bottom border is finished before it is copied to the top. The sides get width 0,
            // which leaves a dashed line above and below.
            h.Style.BorderB.SetColour(L"B03030");
            h.Style.BorderB.SetBorderStyle(BORDER_DASHED);
            h.Style.BorderT = h.Style.BorderB;
            h.Style.BorderL.SetWidth(0);
            h.Style.BorderR.SetWidth(0);
        }
        aHighlights.insert(aHighlights.end(), aAdjacent.begin(), aAdjacent.end());
    }

    // Leaves before the descendants are gathered, as walking the whole entry is wasted when none
    // of the three checks is on.
    if (!section.bHighlightUndefinedEx && !section.bHighlightUndefinedTEs && !section.bHighlightDuplicates)
        return;
    std::vector<tcNode*> aAll;
    pEntry->GetAllDescendants(aAll);
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    tcLanguage* pOther = tOtherSection(section);

    if (section.bHighlightUndefinedEx && pDTD)
        if (tcElement* pExample = pDTD->GetElementByID(ELEMID_EXAMPLE))
        {
            // The example text is looked up in this section and its translation in the other one,
            // since each is written in the language of that section.
            if (tcAttribute* pText = pExample->FindAttributeByID(1))
                CheckUndefined(aAll, pExample, pText, section.pLanguage, aHighlights, L"FFFF22", L"555555");
            if (tcAttribute* pTrans = pExample->FindAttributeByID(2))
                if (pOther)
                    CheckUndefined(aAll, pExample, pTrans, pOther, aHighlights, L"C0FF22", L"306030");
        }

    // A non-null pDTD implies a non-null pDoc, which is why the document can be used here without
    // a test of its own.
    if (section.bHighlightUndefinedTEs && pDTD && section.bIsLanguageSection && section.pLanguage && pOther &&
        pDoc->GetDictionary() && pDoc->GetDictionary()->GetNumLanguages() >= 2)
        for (const tcAttributeDesc& desc : section.pLanguage->m_aTEDesc)
        {
            // A field whose type or attribute has left the schema is skipped.
            tcElement* pElement = pDTD->GetElementByID(desc.idElement);
            tcAttribute* pAttr = pElement ? pElement->FindAttributeByID(desc.idAttribute) : nullptr;
            if (pAttr)
                CheckUndefined(aAll, pElement, pAttr, pOther, aHighlights, L"C0FF22", L"306030");
        }

    if (section.bHighlightDuplicates)
    {
        tcStyle style;
        style.SetColourF(L"FFFF22");
        style.SetColourB(L"555555");
        tAllBorders(style, 1.0f, BORDER_DASHED, L"888888");
        // Each value is read once; the pairs are then compared in the
        // order node i, attribute, later node j.
        std::map<tcElement*, std::vector<size_t>> mapGroups;
        // A node's rank is its place among the nodes of the same element. For nodes of elements A,
        // B, A the ranks are 0, 0, 1 and the group of A holds the indexes 0 and 2.
        std::vector<size_t> aRank(aAll.size(), 0);
        for (size_t i = 0; i < aAll.size(); ++i)
            if (tcElement* pElement = aAll[i]->GetElement())
            {
                auto& a = mapGroups[pElement];
                aRank[i] = a.size();
                a.push_back(i);
            }
        // Starts with the pairs that are already highlighted, so a word marked as undefined keeps
        // its colours, and later stops a value with several duplicates from being added twice.
        std::set<std::pair<tcNode*, tcAttribute*>> setMarked;
        for (const tsHighlight& h : aHighlights)
            setMarked.insert({h.pNode, h.pAttribute});
        std::map<tcAttribute*, std::vector<std::wstring>> mapValues;
        for (size_t i = 0; i < aAll.size(); ++i)
        {
            tcElement* pElement = aAll[i]->GetElement();
            if (!pElement)
                continue;
            const std::vector<size_t>& aGroup = mapGroups[pElement];
            for (unsigned a = 0; a < pElement->GetNumAttributes(); ++a)
            {
                tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(a));
                if (!pAttr || pAttr->GetType() != ATTR_CDATA)
                    continue;
                auto it = mapValues.find(pAttr);
                // The values are stored in group order, so aRank[i] finds the value of node i.
                // Keying by attribute alone relies on an attribute belonging to one element.
                if (it == mapValues.end())
                {
                    std::vector<std::wstring> aValues;
                    aValues.reserve(aGroup.size());
                    for (size_t k : aGroup)
                        aValues.push_back(aAll[k]->GetAttributeDeprecatedAsString(pAttr, L","));
                    it = mapValues.emplace(pAttr, std::move(aValues)).first;
                }
                const std::vector<std::wstring>& aValues = it->second;
                const std::wstring& sValue = aValues[aRank[i]];
                // Empty values are not duplicates of each other; otherwise unfilled fields would
                // be marked all over the entry.
                if (sValue.empty())
                    continue;
                // Only later nodes are compared, as earlier pairs have been seen from the other
                // side. With equal values at ranks 0, 1 and 2, the first pass marks all three and
                // the second finds its pair already in the set.
                for (size_t r = aRank[i] + 1; r < aGroup.size(); ++r)
                {
                    if (aValues[r] != sValue)
                        continue;
                    for (tcNode* pNode : {aAll[i], aAll[aGroup[r]]})
                        if (setMarked.insert({pNode, pAttr}).second)
                        {
                            tsHighlight h;
                            h.pNode = pNode;
                            h.pAttribute = pAttr;
                            h.Style = style;
                            aHighlights.push_back(h);
                        }
                }
            }
        }
    }
}
