/*
 * Runs a section's reference-cache rebuild and row build on separate threads, each result held in
 * a future until collected. A future that is not valid means the work never started or was already
 * collected. A static map, keyed by node address, hands the work from its starter to its taker.
 */
#include "section/vkOpeningWork.h"

#include "model/vkLanguage.h"

#include <map>
#include <system_error>

tcOpeningWork::tcOpeningWork(tcLanguage* pSection, const tsEntryRowsInput* pRowsInput)
{
    // A thread that cannot be had leaves the work to the caller's own step.
    try
    {
        if (pSection)
            m_RefCache = std::async(std::launch::async, [pSection] { pSection->RebuildRefCache(true); });
    }
    catch (const std::system_error&)
    {
    }
    if (!pRowsInput)
        return;
    m_RowsInput = *pRowsInput;
    // Cleared before the copy below, so no progress callback runs on the worker thread.
    m_RowsInput.fnProgress = nullptr;
    try
    {
        m_Rows = std::async(std::launch::async, [in = m_RowsInput] { return tBuildEntryRows(in); });
    }
    catch (const std::system_error&)
    {
    }
}

tcOpeningWork::~tcOpeningWork()
{
    // The workers hold raw pointers into the document, which must therefore outlive this object.
    if (m_RefCache.valid())
        m_RefCache.wait();
    if (m_Rows.valid())
        m_Rows.wait();
}

bool tcOpeningWork::FinishRefCache()
{
    if (!m_RefCache.valid())
        return false;
    // Rethrows whatever the rebuild threw, and leaves the future invalid, so a second call answers
    // false.
    m_RefCache.get();
    return true;
}

bool tcOpeningWork::TakeRows(const tsEntryRowsInput& in, tcEntryRows& out)
{
    if (!m_Rows.valid())
        return false;
    // Emptied before the comparison: after a mismatch, a retry with the right input also gets
    // false.
    tcEntryRows rows = m_Rows.get();
    if (!tSameEntryRowsInput(in, m_RowsInput))
        return false;
    m_nRowsMs = rows.m_nBuildMs + rows.m_nSortMs;
    out = std::move(rows);
    return true;
}

bool tSameEntryRowsInput(const tsEntryRowsInput& a, const tsEntryRowsInput& b)
{
    return a.pDoc == b.pDoc && a.pSection == b.pSection && a.pFilter == b.pFilter && a.pSortBy == b.pSortBy &&
           a.bCountMatches == b.bCountMatches && a.sIndexByLanguage == b.sIndexByLanguage;
}

namespace
{
std::map<const void*, std::unique_ptr<tcOpeningWork>>& Kept()
{
    static std::map<const void*, std::unique_ptr<tcOpeningWork>> s_map;
    return s_map;
}
}

void tKeepOpeningWork(const void* pSectionNode, std::unique_ptr<tcOpeningWork> pWork)
{
    // Replacing work already kept for this node destroys it, which blocks until its threads end.
    Kept()[pSectionNode] = std::move(pWork);
}

std::unique_ptr<tcOpeningWork> tTakeOpeningWork(const void* pSectionNode)
{
    auto it = Kept().find(pSectionNode);
    if (it == Kept().end())
        return nullptr;
    std::unique_ptr<tcOpeningWork> p = std::move(it->second);
    Kept().erase(it);
    return p;
}

void tDropOpeningWork() { Kept().clear(); }
