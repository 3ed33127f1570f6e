/*
 * Counts, over one or more sub-trees, which names occur under which parents and with which
 * children, and turns the counts into an HTML page. The menu records keep node pointers, which the
 * interface matches against the open document again when a record is run. The nodes that remain go
 * to the page builder, which walks them under the document's read lock. The counter works on name
 * numbers during the walk and gives out tables keyed by name at the end; the page then lists them
 * in DTD order.
 */
#include "commands/vkNodeStats.h"

#include "commands/vkParserFilterCommands.h"
#include "preview/vkHTMLPopup.h"
#include "services/vkFrameFace.h"

#include "foundation/vkEncoding.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkReadersWriter.h"
#include "foundation/vkUtils.h"
#include "foundation/vkAppContext.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The walk counts by small name numbers: a node's name is fixed by its
// element type and class, so GetName8 runs once per distinct pair and the
// per-node work is a short search and a few array updates.
class tcParentChildCounter
{
public:
    // Number 0 is taken by "ROOT", which stands for the parent of a node that has none. Names met
    // in the walk therefore start at 1.
    tcParentChildCounter() { m_asNames.push_back("ROOT"); }

    void Walk(tcNode* pNode, int nDepth, int nParentName)
    {
        const int nName = NameOf(pNode);
        // Count must run first, because it also grows m_anDepth to cover nName.
        Count(m_aParents, nName, nParentName);
        // A depth of 0 means not seen yet, as real depths start at 1; a name met at depths 3 and 2
        // keeps 2. The reference must not be used once the loop below has begun, since a new name
        // there can make Count resize m_anDepth.
        int& nMin = m_anDepth[static_cast<size_t>(nName)];
        if (nMin == 0 || nDepth < nMin)
            nMin = nDepth;
        for (tcNode* pChild : pNode->GetChildren())
        {
            if (!pChild)
                continue;
            Count(m_aChildren, nName, NameOf(pChild));
            Walk(pChild, nDepth + 1, nName);
        }
    }
    void WalkTop(tcNode* pNode)
    {
        tcNode* pParent = pNode->GetParent();
        // The starting node has depth 1 wherever it lies in the document. Its parent is counted as
        // a parent but is not walked, so it gets no depth from this.
        Walk(pNode, 1, pParent ? NameOf(pParent) : 0);
    }

    // The tables keyed by name: name -> (other name -> count), and the
    // smallest depth per name.
    using tmCounts = std::map<std::string, std::map<std::string, long long>>;
    void Tables(tmCounts& parents, tmCounts& children, std::map<std::string, int>& depth) const
    {
        ToNames(m_aParents, parents);
        ToNames(m_aChildren, children);
        for (size_t i = 0; i < m_anDepth.size(); ++i)
            if (m_anDepth[i] > 0)
            {
                // Two numbers can carry the same name when element type or class differ, so the
                // smallest depth among them is kept. The map creates a missing entry as 0, which
                // again means none yet.
                int& n = depth[m_asNames[i]];
                if (n == 0 || m_anDepth[i] < n)
                    n = m_anDepth[i];
            }
    }

private:
    int NameOf(tcNode* pNode)
    {
        const tcElement* pElement = pNode->GetElement();
        const int nClass = pNode->GetClassType();
        // Neighbouring nodes are often of the same kind, so the last match is tried before the
        // linear search.
        if (m_nLast >= 0 && m_aKeys[static_cast<size_t>(m_nLast)].first == pElement &&
            m_aKeys[static_cast<size_t>(m_nLast)].second == nClass)
            return m_anKeyName[static_cast<size_t>(m_nLast)];
        for (size_t i = 0; i < m_aKeys.size(); ++i)
            if (m_aKeys[i].first == pElement && m_aKeys[i].second == nClass)
            {
                m_nLast = static_cast<int>(i);
                return m_anKeyName[i];
            }
        m_aKeys.emplace_back(pElement, nClass);
        // A new key and its name number are added together and keep the same index in m_aKeys and
        // m_anKeyName. With only "ROOT" present, the first key gets index 0 and name number 1.
        m_asNames.push_back(pNode->GetName8());
        m_anKeyName.push_back(static_cast<int>(m_asNames.size() - 1));
        m_nLast = static_cast<int>(m_aKeys.size() - 1);
        return m_anKeyName.back();
    }
    // Both numbers come from m_asNames, so they are below n, and growing to n is enough. With 5
    // names, a row of size 3 and nOther 4, the row becomes 5 long and the new cells start at 0.
    // Rows grow only when needed and can differ in length.
    void Count(std::vector<std::vector<long long>>& a, int nName, int nOther)
    {
        const size_t n = m_asNames.size();
        if (a.size() < n)
            a.resize(n);
        if (m_anDepth.size() < n)
            m_anDepth.resize(n, 0);
        std::vector<long long>& row = a[static_cast<size_t>(nName)];
        if (row.size() <= static_cast<size_t>(nOther))
            row.resize(n, 0);
        ++row[static_cast<size_t>(nOther)];
    }
    void ToNames(const std::vector<std::vector<long long>>& a, tmCounts& out) const
    {
        // Each row is read to its own length, and zero cells are skipped so that only pairs that
        // occurred reach the table. Adding with += joins the counts of numbers that share a name.
        for (size_t i = 0; i < a.size(); ++i)
            for (size_t j = 0; j < a[i].size(); ++j)
                if (a[i][j] > 0)
                    out[m_asNames[i]][m_asNames[j]] += a[i][j];
    }

    std::vector<std::pair<const tcElement*, int>> m_aKeys;
    std::vector<int> m_anKeyName;
    // Index into m_aKeys of the last match, or -1 before the first node.
    int m_nLast = -1;
    std::vector<std::string> m_asNames;
    // Rows are the node's name number and columns the parent's; in m_aChildren the columns are the
    // child's.
    std::vector<std::vector<long long>> m_aParents;
    std::vector<std::vector<long long>> m_aChildren;
    std::vector<int> m_anDepth;
};

const char* const kTableHead = "<table border=\"1\"><tr><th>Occurring Elements</th><th>Occurring Parent Elements</th>"
                               "<th>Occurring Child Elements</th></tr>";

// A null map gives an empty cell. With counts, the entries a = 2 and b = 5 become "a (2), b (5)",
// in name order.
std::string tStatsJoin(const std::map<std::string, long long>* pMap, bool bCounts)
{
    std::string s;
    if (!pMap)
        return s;
    for (const auto& kv : *pMap)
    {
        if (!s.empty())
            s += ", ";
        s += kv.first;
        if (bCounts)
            s += " (" + std::to_string(kv.second) + ")";
    }
    return s;
}

// A menu record holds the pointer from the time the menu is built until the command runs, so it is
// looked up in the open document before use.
tcNode* tLiveNodeVariant(const tcVariant& v)
{
    if (v.GetKind() != tcVariant::KIND_POINTER || !v.GetPointer())
        return nullptr;
    return tLiveNodeArg(tApp()->GetDoc(), tPointerToStringDec(v.GetPointer()));
}

tsCommandDesc tStatsRecord(tcInterface* pInterface, const wchar_t* sTitle, tcNode* pNode)
{
    tsCommandDesc d(pInterface, "OccurringParentChild");
    d.m_sTitle = sTitle;
    // The node travels as a pointer variant, which only ICallMethodNew takes; the string call of
    // this interface answers false.
    d.m_bCallNew = true;
    d.m_aVarArgs.push_back(tcVariant(static_cast<void*>(pNode)));
    return d;
}
}

std::string tBuildOccurringParentChildPage(tcDocument* pDoc, const std::vector<tcNode*>& apNodes)
{
    tcParentChildCounter counter;
    {
        // The lock is held through a pointer because it is taken only when there is a document. It
        // ends with this block, when the node walk is done; the counter holds its own names and
        // counts.
        std::unique_ptr<tcReadersWriterReadLock> pLock;
        if (pDoc)
            pLock = std::make_unique<tcReadersWriterReadLock>(pDoc->GetReadersWriter());
        // A node given twice, or together with one of its ancestors, is counted again each time.
        for (tcNode* pNode : apNodes)
            if (pNode)
                counter.WalkTop(pNode);
    }
    tcParentChildCounter::tmCounts parents, children;
    std::map<std::string, int> depth;
    counter.Tables(parents, children, depth);

    // The DTD sets the order of the rows. A counted name without an element in the DTD gets no row
    // of its own but can still stand in another row's cells. Without a document or DTD the tables
    // have only their heads.
    std::vector<std::string> asElements;
    if (tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr)
        for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
            if (tcElement* p = pDTD->GetElement(static_cast<int>(i)))
                asElements.push_back(tToUTF8(p->GetName() ? p->GetName() : L""));

    auto rows = [&](bool bCounts) {
        std::string s;
        for (const std::string& sName : asElements)
        {
            auto itParents = parents.find(sName);
            auto itChildren = children.find(sName);
            if (itParents == parents.end() && itChildren == children.end())
                continue;
            s += "<tr><td>";
            auto itDepth = depth.find(sName);
            // Four spaces are added for each level of the smallest depth, so depth 2 indents by
            // eight. A name without a depth is not indented.
            for (int i = 0; itDepth != depth.end() && i < itDepth->second; ++i)
                s += "&nbsp;&nbsp;&nbsp;&nbsp;";
            s += sName + "</td><td>";
            s += tStatsJoin(itParents == parents.end() ? nullptr : &itParents->second, bCounts);
            s += "</td><td>";
            s += tStatsJoin(itChildren == children.end() ? nullptr : &itChildren->second, bCounts);
            s += "</td></tr>";
        }
        return s;
    };
    std::string sPage = "<html>\n<head>\n<title>Tag Statistics</title>\n</head>\n<body>\n";
    sPage += std::string("<h2>Overview Table</h2>") + kTableHead + rows(false) + "</table>";
    sPage += std::string("<h2>Overview Table (With Counts)</h2>") + kTableHead + rows(true) + "</table>";
    sPage += "</body>\n</html>\n";
    return sPage;
}

std::string tShowOccurringParentChildStatistics(tcDocument* pDoc, const std::vector<tcNode*>& apNodes)
{
    const std::string sPage = tBuildOccurringParentChildPage(pDoc, apNodes);
    tHTMLPopup(tFrameParent(), L"Occurring Parent Child Statistics", wxString::FromUTF8(sPage.c_str()), -1, -1, 800,
               600);
    return sPage;
}

tcVariant tcInterfaceNodeStats::ICallMethodNew(const std::string& sMethod, const std::vector<tcVariant>& aArgs)
{
    if (sMethod != "OccurringParentChild")
        return tcVariant(false);
    std::vector<tcNode*> apNodes;
    // Null pointers and variants of other kinds are dropped silently, while a pointer that matches
    // no node is also logged. The remaining nodes are still used.
    for (const tcVariant& v : aArgs)
        if (tcNode* p = tLiveNodeVariant(v))
            apNodes.push_back(p);
        else if (v.GetKind() == tcVariant::KIND_POINTER && v.GetPointer())
            vkLog(L"NodeStats: an argument is no node of the open document; left out");
    // The first node's document supplies the lock and the DTD for all of them. With no nodes left
    // it stays null, and a page without rows is shown.
    tcDocument* pDoc = apNodes.empty() ? nullptr : tGetNodeDoc(apNodes[0]);
    if (!pDoc && !apNodes.empty())
        pDoc = tApp()->GetDoc();
    tShowOccurringParentChildStatistics(pDoc, apNodes);
    return tcVariant(true);
}

void tGenerateNodeStatsCommands(tcNode* pNode, std::vector<tsCommandDesc>& aCommands)
{
    tcInterface* pInterface = tcInterfaceRegistry::FindNamedInterface("NodeStats");
    if (!pNode || !pNode->GetElement() || !pInterface)
        return;
    aCommands.push_back(tStatsRecord(pInterface, L"[STATS] OCCURRING PARENT-CHILD (this node sub-tree)", pNode));
    tcNode* pEntry = tGetNodeEntry(pNode);
    // Entry, section and document get a record only when they differ from the node itself, since
    // the first record already covers that case.
    if (pEntry && pEntry != pNode)
        aCommands.push_back(tStatsRecord(pInterface, L"[STATS] OCCURRING PARENT-CHILD (THIS ENTRY)", pEntry));
    tcNode* pSection = tGetNodeSection(pNode);
    if (pSection && pSection != pNode)
        aCommands.push_back(tStatsRecord(pInterface, L"[STATS] OCCURRING PARENT-CHILD (THIS SECTION)", pSection));
    tcNode* pRoot = tGetNodeDictionary(pNode);
    if (pRoot && pRoot != pNode)
    {
        aCommands.push_back(tStatsRecord(pInterface, L"[STATS] OCCURRING PARENT-CHILD (FULL DOCUMENT)", pRoot));
        // The limit applies to the children looked at, not to the records added. With 40 children,
        // and the node's own section among the first 30, 29 records follow; if it lies further
        // back, there can be 30.
        const unsigned n = pRoot->GetNumChildren() < 30 ? pRoot->GetNumChildren() : 30;
        for (unsigned i = 0; i < n; ++i)
        {
            tcNode* pOther = pRoot->GetChildren()[i];
            if (pOther && pOther != pSection)
                aCommands.push_back(
                    tStatsRecord(pInterface, L"[STATS] OCCURRING PARENT-CHILD (OTHER SECTION)", pOther));
        }
    }
}
