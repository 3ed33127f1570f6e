/*
 * Combines other filters by AND, OR, NOT and node intersection, holding the operands as plain
 * pointers in m_apFilters. Pass asks the operands about one node, and CountMarks does the same
 * while counting marks. CalcAllPasses works on whole lists instead: the operands fill their
 * m_anEntries first, then the combining filter merges those numbers into its own. Optimise
 * flattens nested filters of the same kind and reports the emptied ones through pDetached, because
 * nothing here deletes a filter.
 */
#include "filters/vkFilterLogical.h"

#include <algorithm>
#include <iterator>

namespace
{
// One operand that needs loaded entries is enough for the whole combination to need them; unset
// operands are skipped.
bool AnyRequiresLoadedEntries(const std::vector<tcFilter*>& a)
{
    for (tcFilter* p : a)
        if (p && p->RequiresLoadedEntries())
            return true;
    return false;
}

void OptimiseEach(std::vector<tcFilter*>& a, std::vector<tcFilter*>* pDetached)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i])
            a[i]->Optimise(pDetached);
}

// A null operand has no type, so the flattening loops stop at it instead of dereferencing it.
bool SameType(const tcFilter* p, const _tGUID& g)
{
    return p && tCmpGUID(p->GetFilterTypeGUID(), g);
}

// Moves the operands of pInner to the end of aOuter and empties pInner. The
// emptied filter stays alive: its builder deletes it with every other.
void Absorb(std::vector<tcFilter*>& aOuter, tcFilter* pInner, std::vector<tcFilter*>* pDetached)
{
    std::vector<tcFilter*> aMoved;
    // The swap leaves pInner without operands, so each moved filter is held by the outer list
    // alone.
    aMoved.swap(pInner->m_apFilters);
    aOuter.insert(aOuter.end(), aMoved.begin(), aMoved.end());
    if (pDetached)
        pDetached->push_back(pInner);
}

// The children's lists are combined into the own list, the first child's
// numbers going in front of whatever the list holds.
template <typename Merge>
void CombineEntries(tcFilter& self, std::set<int>& aAllEntries, Merge merge)
{
    std::vector<tcFilter*>& a = self.m_apFilters;
    // The operands must have their lists ready before any of them is read below.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i])
            a[i]->CalcAllPasses(aAllEntries);
    if (a.empty() || !a[0])
        return;
    // The merges are std::set_intersection and std::set_union, which need ascending input. The
    // operands therefore have to deliver sorted lists, and the own list should be empty at the
    // start, since numbers put in front of old ones can break the order.
    self.m_anEntries.insert(self.m_anEntries.begin(), a[0]->m_anEntries.begin(), a[0]->m_anEntries.end());
    for (size_t i = 1; i < a.size(); ++i)
    {
        if (!a[i])
            continue;
        // The result goes to a separate vector because these algorithms must not write into a
        // range they read. From 1, 3, 5 and 3, 5, 8 the conjunction makes 3, 5 and the disjunction
        // 1, 3, 5, 8.
        std::vector<int> aOut;
        merge(self.m_anEntries, a[i]->m_anEntries, aOut);
        self.m_anEntries.swap(aOut);
    }
}
}

// Conjunction -------------------------------------------------------------

tcFilterAnd::tcFilterAnd(tcFilter* pA, tcFilter* pB)
{
    m_apFilters = {pA, pB};
}

tcFilterAnd::tcFilterAnd(std::vector<tcFilter*>* pFilters)
{
    // Copies the pointers, not the filters; the caller's vector is not needed afterwards. A null
    // vector leaves no operands, and Pass then fails.
    if (pFilters)
        m_apFilters = *pFilters;
}

const _tGUID& tcFilterAnd::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterAnd;
}

bool tcFilterAnd::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    if (m_apFilters.empty())
        return false;
    // Stops at the first operand that fails or is unset. Marks added by the operands before it
    // stay in the vector, so a caller must go by the return value.
    for (tcFilter* p : m_apFilters)
        if (!p || !p->Pass(pNode, pHighlights))
            return false;
    // Each operand appends its own marks, so the joined list is put in order once all have passed.
    if (pHighlights)
        tSortHighlights(*pHighlights);
    return true;
}

bool tcFilterAnd::CountMarks(tcNode* pNode, int& nMarks, std::vector<tsHighlight>& aScratch)
{
    // As Pass: the operands before a failure still count (sorting changes
    // no count).
    if (m_apFilters.empty())
        return false;
    for (tcFilter* p : m_apFilters)
        if (!p || !p->CountMarks(pNode, nMarks, aScratch))
            return false;
    return true;
}

std::wstring tcFilterAnd::GetFilterString()
{
    return L"AND";
}

bool tcFilterAnd::RequiresLoadedEntries()
{
    return AnyRequiresLoadedEntries(m_apFilters);
}

void tcFilterAnd::Optimise(std::vector<tcFilter*>* pDetached)
{
    // Only the last position is flattened: AND(AND(a, b), c) stays.
    while (!m_apFilters.empty() && SameType(m_apFilters.back(), GetFilterTypeGUID()))
    {
        // The inner operands land where the inner filter stood, so the order is kept: AND(a,
        // AND(b, AND(c, d))) becomes a, b, AND(c, d) and in the next round a, b, c, d.
        tcFilter* pInner = m_apFilters.back();
        m_apFilters.pop_back();
        Absorb(m_apFilters, pInner, pDetached);
    }
    OptimiseEach(m_apFilters, pDetached);
}

void tcFilterAnd::CalcAllPasses(std::set<int>& aAllEntries)
{
    CombineEntries(*this, aAllEntries, [](const std::vector<int>& a, const std::vector<int>& b, std::vector<int>& out) {
        std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    });
}

// Disjunction -------------------------------------------------------------

tcFilterOr::tcFilterOr(tcFilter* pA, tcFilter* pB)
{
    m_apFilters = {pA, pB};
}

tcFilterOr::tcFilterOr(std::vector<tcFilter*>* pFilters)
{
    if (pFilters)
        m_apFilters = *pFilters;
}

const _tGUID& tcFilterOr::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterOr;
}

bool tcFilterOr::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    if (m_apFilters.empty())
        return false;
    // With no marks to collect, the first operand that passes decides. With a vector, the loop
    // further down asks every operand, so that the marks of all of them are gathered.
    if (!pHighlights)
    {
        for (tcFilter* p : m_apFilters)
            if (p && p->Pass(pNode, nullptr))
                return true;
        return false;
    }
    bool bAny = false;
    for (tcFilter* p : m_apFilters)
        if (p && p->Pass(pNode, pHighlights))
            bAny = true;
    if (bAny)
        tSortHighlights(*pHighlights);
    return bAny;
}

bool tcFilterOr::CountMarks(tcNode* pNode, int& nMarks, std::vector<tsHighlight>& aScratch)
{
    // As Pass with a vector: every operand is asked and counts.
    bool bAny = false;
    for (tcFilter* p : m_apFilters)
        if (p && p->CountMarks(pNode, nMarks, aScratch))
            bAny = true;
    return bAny;
}

std::wstring tcFilterOr::GetFilterString()
{
    return L"OR";
}

bool tcFilterOr::RequiresLoadedEntries()
{
    return AnyRequiresLoadedEntries(m_apFilters);
}

void tcFilterOr::Optimise(std::vector<tcFilter*>* pDetached)
{
    // The operands are flattened first, so the loops below take over lists that are already
    // reduced.
    OptimiseEach(m_apFilters, pDetached);
    const _tGUID& g = GetFilterTypeGUID();
    // The operands of a leading inner filter go to the end: OR(OR(a, b), c) becomes c, a, b. The
    // changed order does not alter whether a disjunction passes.
    while (!m_apFilters.empty() && SameType(m_apFilters.front(), g))
    {
        tcFilter* pInner = m_apFilters.front();
        m_apFilters.erase(m_apFilters.begin());
        Absorb(m_apFilters, pInner, pDetached);
    }
    // Only the two ends are looked at, so in OR(a, OR(b, c), d) the inner filter stays.
    while (!m_apFilters.empty() && SameType(m_apFilters.back(), g))
    {
        tcFilter* pInner = m_apFilters.back();
        m_apFilters.pop_back();
        Absorb(m_apFilters, pInner, pDetached);
    }
}

void tcFilterOr::CalcAllPasses(std::set<int>& aAllEntries)
{
    CombineEntries(*this, aAllEntries, [](const std::vector<int>& a, const std::vector<int>& b, std::vector<int>& out) {
        std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    });
}

// Negation ----------------------------------------------------------------

tcFilterNot::tcFilterNot()
{
    // Creates the single operand slot empty, to be filled by SetFilter.
    m_apFilters.push_back(nullptr);
}

tcFilterNot::tcFilterNot(tcFilter* pFilter)
{
    m_apFilters.push_back(pFilter);
}

void tcFilterNot::SetFilter(tcFilter* pFilter)
{
    // Replaces the pointer only; the previous operand is not deleted.
    if (m_apFilters.empty())
        m_apFilters.push_back(pFilter);
    else
        m_apFilters[0] = pFilter;
}

const _tGUID& tcFilterNot::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterNot;
}

bool tcFilterNot::Pass(tcNode* pNode, std::vector<tsHighlight>*)
{
    tcFilter* p = GetFilter();
    // A negation without an operand passes. The operand is asked without a vector, since marks
    // from a filter that has to fail would point at nothing useful.
    return !p || !p->Pass(pNode, nullptr);
}

bool tcFilterNot::CountMarks(tcNode* pNode, int&, std::vector<tsHighlight>&)
{
    // The mark count is left unchanged, in line with Pass, which adds no marks.
    return Pass(pNode, nullptr);
}

std::wstring tcFilterNot::GetFilterString()
{
    return L"NOT";
}

bool tcFilterNot::RequiresLoadedEntries()
{
    return AnyRequiresLoadedEntries(m_apFilters);
}

void tcFilterNot::CalcAllPasses(std::set<int>& aAllEntries)
{
    tcFilter* p = GetFilter();
    if (!p)
        return;
    p->CalcAllPasses(aAllEntries);
    // The set makes each lookup below quick and does not depend on the order of the operand's
    // list.
    const std::set<int> aIn(p->m_anEntries.begin(), p->m_anEntries.end());
    std::vector<int> aRest;
    // Walking a std::set yields ascending numbers, as an enclosing AND or OR needs for its merge.
    // With the entries 1 to 4 and an operand that passes 2 and 4, the rest is 1 and 3.
    for (int n : aAllEntries)
        if (!aIn.count(n))
            aRest.push_back(n);
    m_anEntries.insert(m_anEntries.begin(), aRest.begin(), aRest.end());
}

// Node intersection -------------------------------------------------------

tcFilterNodeIntersection::tcFilterNodeIntersection(tcFilter* pA, tcFilter* pB)
{
    m_apFilters = {pA, pB};
}

tcFilterNodeIntersection::tcFilterNodeIntersection(const std::vector<tcFilter*>* pFilters)
{
    if (pFilters)
        m_apFilters = *pFilters;
}

const _tGUID& tcFilterNodeIntersection::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterNodeIntersection;
}

bool tcFilterNodeIntersection::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    if (m_apFilters.empty() || !m_apFilters[0])
        return false;
    // Only the marked nodes of the working set matter, so it keeps those.
    std::vector<tcNode*> aWorking;
    {
        // Marks are collected even if the caller wants none, because the operands are compared by
        // the nodes they mark.
        std::vector<tsHighlight> h;
        if (!m_apFilters[0]->Pass(pNode, &h))
            return false;
        for (const tsHighlight& r : h)
            aWorking.push_back(r.pNode);
    }
    for (size_t i = 1; i < m_apFilters.size(); ++i)
    {
        std::vector<tsHighlight> h;
        // An operand that passes without marking anything, such as a negation, still makes the
        // intersection fail.
        if (!m_apFilters[i] || !m_apFilters[i]->Pass(pNode, &h) || h.empty())
            return false;
        std::vector<tcNode*> aNext;
        // Keeps the nodes of this operand that were also in the working set: a, b followed by b, c
        // leaves b. A node this operand marks twice stays in twice.
        for (const tsHighlight& r : h)
            if (r.pNode && std::find(aWorking.begin(), aWorking.end(), r.pNode) != aWorking.end())
                aNext.push_back(r.pNode);
        if (aNext.empty())
            return false;
        aWorking.swap(aNext);
    }
    bool bAny = false;
    for (tcNode* p : aWorking)
    {
        // Null nodes can remain here when the first operand is the only one, since later rounds
        // drop them.
        if (!p)
            continue;
        bAny = true;
        if (!pHighlights)
            break;
        // The mark covers the whole node, whatever part of it the operands had marked.
        tAddNodeHighlight(*pHighlights, p);
    }
    return bAny;
}

std::wstring tcFilterNodeIntersection::GetFilterString()
{
    return L"INTERSECTION";
}
