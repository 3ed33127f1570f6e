/*
 * Reduces a node's subtree to a shape made of node kinds, element types and child order, leaving
 * out the text itself, and uses that shape to filter entries or to count variants. A filter
 * command builds a shape from one node and hands the selected section a filter that searches each
 * entry for it. The statistics command groups the instances of one element type by shape, then
 * logs, optionally saves and displays the rows. It also leaves the shapes in g_aSubtreeShapes,
 * where DoFilterTest later finds them by row number, so a report has to run before its links can
 * work.
 */
#include "commands/vkSimilarSubtrees.h"

#include "filters/vkFilterLogical.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkValueHelpers.h"
#include "preview/vkHTMLPage.h"
#include "preview/vkHtmlProvider.h"
#include "services/vkSectionFace.h"
#include "services/vkFilterTagged.h"
#include "services/vkLoadGuards.h"
#include "services/vkFrameFace.h"
#include "services/vkWindowList.h"

#include <wx/string.h>

#include <cstdio>
#include <map>

std::vector<tsSubtreeShape> g_aSubtreeShapes;

namespace
{
// An element type takes precedence over the class type, so a node that has one is kind 0 whatever
// its class type is.
int tShapeKindOf(const tcNode* pNode) { return pNode->GetElement() ? 0 : pNode->GetClassType(); }

// An OR of similarity filters that owns its members: the section window
// keeps only the filter it is given.
class tcFilterOrOwning : public tcFilterOr
{
public:
    explicit tcFilterOrOwning(std::vector<tcFilter*>* p) : tcFilterOr(p) {}
    ~tcFilterOrOwning() override
    {
        // Members must be heap objects that nothing else deletes; DoFilterTest creates them with
        // new for this one filter.
        for (tcFilter* p : m_apFilters)
            delete p;
    }
};

// Null when there is no frame, so callers test the result before using it.
tiSectionFace* tSimilarTargetSection()
{
    tiFrameFace* pFrame = tFrameFace();
    return pFrame ? pFrame->GetSelectedSectionFace() : nullptr;
}

// Both calls get the same pointer, and the callers neither keep nor delete the filter afterwards.
void tGiveSimilarFilter(tiSectionFace* pSection, tcFilter* pFilter)
{
    pSection->AddTemporaryUserFilter(pFilter);
    pSection->ApplySpecialFilter(pFilter);
}

std::string tShapeTextUTF8(const std::wstring& s) { return wxString(s).utf8_string(); }
} // namespace

// Gives std::map its key order. Like operator==, it ignores m_nMaxChildren, so shapes that differ
// only in that limit count as the same.
bool tsSubtreeShape::operator<(const tsSubtreeShape& o) const
{
    if (m_nKind != o.m_nKind)
        return m_nKind < o.m_nKind;
    // Comparing IDs instead of pointers keeps the report's row order independent of memory
    // addresses.
    if (m_pElement && o.m_pElement && m_pElement->GetID() != o.m_pElement->GetID())
        return m_pElement->GetID() < o.m_pElement->GetID();
    if (m_aChildShapes.size() != o.m_aChildShapes.size())
        return m_aChildShapes.size() < o.m_aChildShapes.size();
    // The sizes are equal here, so i is valid in both vectors. Each pair is tested both ways: the
    // first unequal pair decides, and only equal pairs move on to the next child.
    for (size_t i = 0; i < m_aChildShapes.size(); ++i)
    {
        if (m_aChildShapes[i] < o.m_aChildShapes[i])
            return true;
        if (o.m_aChildShapes[i] < m_aChildShapes[i])
            return false;
    }
    return false;
}

bool tsSubtreeShape::operator==(const tsSubtreeShape& o) const
{
    return m_nKind == o.m_nKind && m_pElement == o.m_pElement && m_aChildShapes == o.m_aChildShapes;
}

void tBuildSubtreeShape(tsSubtreeShape& shape, tcNode* pNode)
{
    // Clearing first lets a caller reuse a shape; m_nMaxChildren of the top shape is left as it
    // was.
    shape.m_aChildShapes.clear();
    if (!pNode)
    {
        shape.m_nKind = -1;
        shape.m_pElement = nullptr;
        return;
    }
    shape.m_nKind = tShapeKindOf(pNode);
    shape.m_pElement = pNode->GetElement();
    shape.m_aChildShapes.reserve(pNode->GetNumChildren());
    for (tcNode* pChild : pNode->GetChildren())
    {
        if (!pChild)
            continue;
        // The recursive call grows only the new child's own vector, so the reference from back()
        // stays valid while it is being filled.
        shape.m_aChildShapes.emplace_back();
        tBuildSubtreeShape(shape.m_aChildShapes.back(), pChild);
        shape.m_aChildShapes.back().m_nMaxChildren = -1;
    }
}

bool tSubtreeShapeMatches(tcNode* pNode, const tsSubtreeShape& shape)
{
    if (!pNode)
        return false;
    // A kind below 0 is a wildcard too, so a default-constructed shape matches any node without
    // children.
    const bool bWildcard = shape.m_nKind < 0 || (shape.m_nKind == 0 && !shape.m_pElement);
    if (!bWildcard && (tShapeKindOf(pNode) != shape.m_nKind || pNode->GetElement() != shape.m_pElement))
        return false;
    const size_t nShapes = shape.m_aChildShapes.size();
    if (shape.m_nMaxChildren < 1 && pNode->GetNumChildren() != nShapes)
        return false;
    // Without a limit, the count test above has already shown that the node is childless; with a
    // limit of 1 or more, the node may have any children.
    if (nShapes == 0)
        return true;
    for (size_t i = 0;; ++i)
    {
        // Needed when a limit skipped the count test: a node with one child fails against two
        // required child shapes.
        if (i >= pNode->GetNumChildren())
            return false;
        if (!tSubtreeShapeMatches(pNode->GetChild(static_cast<int>(i)), shape.m_aChildShapes[i]))
            return false;
        // With three child shapes and a limit of 2, the loop returns true after i = 1, so the
        // third shape is never compared and the node may have further children.
        if (i + 1 >= nShapes || (shape.m_nMaxChildren >= 1 && static_cast<int>(i) + 1 >= shape.m_nMaxChildren))
            return true;
    }
}

// Kinds without an element type, other than text, add nothing of their own, so two distinct shapes
// can produce the same text.
void tSubtreeShapeToText(const tsSubtreeShape& shape, std::wstring& sOut)
{
    if (shape.m_pElement)
    {
        const std::wstring sName = shape.m_pElement->GetName() ? shape.m_pElement->GetName() : L"";
        if (shape.m_aChildShapes.empty())
        {
            sOut += L"<" + sName + L"/>";
            return;
        }
        sOut += L"<" + sName + L">";
        for (const tsSubtreeShape& child : shape.m_aChildShapes)
            tSubtreeShapeToText(child, sOut);
        sOut += L"</" + sName + L">";
        return;
    }
    if (shape.m_nKind == 13)
        sOut += L"text";
    for (const tsSubtreeShape& child : shape.m_aChildShapes)
        tSubtreeShapeToText(child, sOut);
}

// Reports the tagged filter's GUID, so the GUID alone does not tell the two filter types apart.
const _tGUID& tcFilterSimilar::GetFilterTypeGUID() const { return g_GUID_tcFilterTagged; }

std::wstring tcFilterSimilar::GetFilterString() { return L"Filter similar"; }

// Tests the node before its children and returns on a match, which is why matches nested inside a
// match get no highlight of their own.
bool tcFilterSimilar::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    if (!pNode)
        return false;
    if (tSubtreeShapeMatches(pNode, m_Shape))
    {
        if (pHighlights)
        {
            tsHighlight h;
            h.pNode = pNode;
            for (tcBorder* p : {&h.Style.BorderT, &h.Style.BorderB, &h.Style.BorderL, &h.Style.BorderR})
            {
                p->SetWidth(2.0f);
                p->SetBorderStyle(BORDER_DOUBLE);
                p->SetColour(L"404090");
            }
            pHighlights->push_back(h);
        }
        return true;
    }
    bool bAny = false;
    for (tcNode* pChild : pNode->GetChildren())
        if (pChild && Pass(pChild, pHighlights))
        {
            bAny = true;
            // Without a highlight list one hit settles the answer; with one, the remaining
            // siblings must still be visited to collect theirs.
            if (!pHighlights)
                break;
        }
    return bAny;
}

void tFilterSimilar(tcNode* pNode, bool bChild2)
{
    tiSectionFace* pSection = tSimilarTargetSection();
    if (!pNode || !pSection)
        return;
    tsSubtreeShape shape;
    tBuildSubtreeShape(shape, pNode);
    shape.m_nMaxChildren = -1;
    if (bChild2)
    {
        // Turns the top into a wildcard, so a parent of any type passes if its first two children
        // have the same shapes as this node's.
        shape.m_nKind = 0;
        shape.m_pElement = nullptr;
        shape.m_nMaxChildren = 2;
    }
    tGiveSimilarFilter(pSection, new tcFilterSimilar(shape));
}

// Instances with shapes X, Y, X give two rows, with counts 2 and 1. Rows follow operator<, not
// frequency.
std::vector<tsShapeCount> tCountSubtreeShapes(const std::vector<tcNode*>& apInstances)
{
    std::map<tsSubtreeShape, int> mapCounts;
    for (tcNode* pNode : apInstances)
    {
        tsSubtreeShape shape;
        tBuildSubtreeShape(shape, pNode);
        ++mapCounts[std::move(shape)];
    }
    std::vector<tsShapeCount> aOut;
    aOut.reserve(mapCounts.size());
    for (auto& row : mapCounts)
        aOut.push_back({row.first, row.second});
    return aOut;
}

void tSimilarSubtreeStats(tcNode* pNode, bool bFiltered)
{
    tcElement* pElement = pNode ? pNode->GetElement() : nullptr;
    tcDocument* pDoc = tApp()->GetDoc();
    tcNode* pRoot = pDoc ? pDoc->GetDictionary() : nullptr;
    // Only a node with an element type that lies in the current document's dictionary is accepted.
    if (!pElement || !pRoot || !(pNode == pRoot || pNode->IsDescendantOf(pRoot)))
        return;
    // Loading comes before collecting, because the counts are taken from the nodes themselves.
    if (tRequestLoadAll(nullptr) == 0)
        return;
    std::vector<tcNode*> apInstances;
    int nUsed = 0, nTotal = 0;
    if (!bFiltered)
    {
        pRoot->FindDescendantsOfElementType(pElement->GetID(), apInstances);
    }
    else
        for (int s = 0; s < pDoc->GetNumSections(); ++s)
        {
            tcLanguage* pLanguage = dynamic_cast<tcLanguage*>(pDoc->GetSection(s));
            if (!pLanguage)
                continue;
            nTotal += pLanguage->GetNumEntries();
            tcFilter* pFilter = pDoc->GetCurrentFilter(s);
            for (int i = 0; i < pLanguage->GetNumEntries(); ++i)
            {
                tcEntry* pEntry = pLanguage->GetEntry(i);
                // A section without a current filter contributes all its entries.
                if (!pEntry || (pFilter && !pFilter->Pass(pEntry, nullptr)))
                    continue;
                pEntry->FindDescendantsOfElementType(pElement->GetID(), apInstances);
                ++nUsed;
            }
        }
    const std::vector<tsShapeCount> aRows = tCountSubtreeShapes(apInstances);
    std::vector<std::wstring> asText;
    int nSum = 0;
    // Rows, texts and stored shapes share one index, which the page's links carry. An early return
    // above leaves the previous report's shapes in place.
    g_aSubtreeShapes.clear();
    for (const tsShapeCount& row : aRows)
    {
        std::wstring sText;
        tSubtreeShapeToText(row.shape, sText);
        vkLog(L"%d\tTREE\t%s", row.nCount, sText.c_str());
        asText.push_back(sText);
        nSum += row.nCount;
        g_aSubtreeShapes.push_back(row.shape);
    }

    std::wstring sTitle = tLocText("DLG_FILE_SELECTOUTPUTFILE");
    // An empty result or the key itself is treated as a missing translation.
    if (sTitle.empty() || sTitle == L"DLG_FILE_SELECTOUTPUTFILE")
        sTitle = L"Choose a file";
    sTitle += L" [You may cancel or press Esc to skip saving this information and just display it on screen]";
    const std::wstring sPath = tDlgFileSave(L"*.txt", std::wstring(), L"SimilarSubtreeStats.txt", sTitle, true);
    // Cancelling skips only the files; the page is still shown.
    if (!sPath.empty())
    {
        // Pass 0 writes tab-separated lines to the chosen path, pass 1 comma-separated lines to
        // that path plus .csv, so stats.txt is joined by stats.txt.csv. If one file cannot be
        // created, the other is still attempted.
        for (int nPass = 0; nPass < 2; ++nPass)
        {
            FILE* pFile = tCreateUTF8TextFile(wxString(nPass ? sPath + L".csv" : sPath), false);
            if (!pFile)
            {
                vkLog(L"SimilarSubtreeStats: cannot write %s", (nPass ? sPath + L".csv" : sPath).c_str());
                continue;
            }
            for (size_t i = 0; i < aRows.size(); ++i)
            {
                const std::string sLine =
                    std::to_string(aRows[i].nCount) + (nPass ? "," : "\t") + tShapeTextUTF8(asText[i]) + "\n";
                std::fwrite(sLine.data(), 1, sLine.size(), pFile);
            }
            std::fclose(pFile);
        }
    }

    tiSectionFace* pSection = tSimilarTargetSection();
    if (!pSection || !pSection->GetHtml())
        return;
    std::string sPage;
    tAppendHTMLPageHeader(sPage, "-", false, nullptr, nullptr, nullptr,
                          "td,table,tr{font-family:arial,tahoma;font-size:0.9em;}");
    if (bFiltered)
        sPage += "<div>USE FILTERS: " + std::to_string(nUsed) + "/" + std::to_string(nTotal) + " entries</div>";
    sPage += "<div>Total element instance count: " + std::to_string(nSum) + "</div>";
    sPage += "<div>Unique subtree forms: " + std::to_string(aRows.size()) + "</div>";
    sPage += "<table>";
    for (size_t i = 0; i < aRows.size(); ++i)
    {
        sPage += "<tr><td>" + std::to_string(aRows[i].nCount) + "</td>";
        sPage += "<td><a href=\"vantor://STATS_FILTER_SUBTREE/" + std::to_string(i) + "\">Filter</a></td>";
        sPage += "<td><a href=\"vantor://STATS_FILTER_SUBTREE_EXCEPT/" + std::to_string(i) + "\">Filter-</a></td>";
        // The shape text contains angle brackets, so it is escaped to show as text instead of
        // being read as markup.
        sPage += "<td>" + tShapeTextUTF8(tEscapeHTMLChars(asText[i].c_str())) + "</td></tr>";
    }
    sPage += "</table></body></html>";
    pSection->GetHtml()->SetPage8(sPage);
}

void DoFilterTest(unsigned nIndex, bool bExcept)
{
    vkLog(L"DoFilterTest");
    // Also covers the empty list before any report has run.
    if (nIndex >= g_aSubtreeShapes.size())
        return;
    for (uint32_t w = 0; w < tGetNumWQWindowsOfType(0); ++w)
    {
        // Each section window gets a filter object of its own, created inside the loop.
        tiSectionFace* pSection = dynamic_cast<tiSectionFace*>(tGetWQWindowOfType(w, 0));
        if (!pSection)
            continue;
        tcFilter* pFilter = nullptr;
        if (!bExcept)
            pFilter = new tcFilterSimilar(g_aSubtreeShapes[nIndex]);
        else
        {
            std::vector<tcFilter*> apMembers;
            // With three stored shapes and nIndex 1, the members are shapes 0 and 2. An entry that
            // holds shape 1 as well as shape 0 still passes, since the OR asks only for one of the
            // others.
            for (size_t i = 0; i < g_aSubtreeShapes.size(); ++i)
                if (i != nIndex)
                    apMembers.push_back(new tcFilterSimilar(g_aSubtreeShapes[i]));
            pFilter = new tcFilterOrOwning(&apMembers);
        }
        tGiveSimilarFilter(pSection, pFilter);
    }
}
