/*
 * Holds the state behind tApp(). On a document change the derived context lets the base store or
 * forget the pointer, then drops the section selections made under the previous document. An entry
 * is protected while a section selects it or while it is on the pushed list, which document
 * changes leave alone. Background work is held off by a count, so blocks from several callers
 * nest.
 */
#include "foundation/vkAppContext.h"

#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"

#include <algorithm>

tcVantorAppContext* tApp()
{
    return &g_App;
}

// Both flags are asked because SetNoUserInteraction passes its value on to the prompt layer, but
// nothing here copies that layer's mode back.
bool tAppNoUserInteraction() { return tPromptNoUserInteraction() || (tApp() && tApp()->GetNoUserInteraction()); }

tcAppContext::tcAppContext() : m_LastActivity(wxDateTime::Now()) {}

tcAppContext::~tcAppContext() = default;

void tcAppContext::AppSetDoc(tcDocument* pDoc)
{
    m_pDoc = pDoc;
}

void tcAppContext::AppSetIO(tcIO* pIO)
{
    m_pIO = pIO;
}

void tcAppContext::AppDeleteDoc()
{
    m_pDoc = nullptr;
}

bool tcAppContext::IsProtected(tcEntry* pEntry)
{
    return std::find(m_aProtected.begin(), m_aProtected.end(), pEntry) != m_aProtected.end();
}

void tcAppContext::SetNoUserInteraction(bool bNoUserInteraction)
{
    m_bNoUserInteraction = bNoUserInteraction;
    tPromptSetNoUserInteraction(bNoUserInteraction);
}

void tcAppContext::SetLastActivity()
{
    m_LastActivity = wxDateTime::Now();
}

void tcAppContext::PreventBackgroundProcess()
{
    tcMutexLocker lock(&m_BackgroundLock);
    ++m_nBackgroundBlocks;
}

void tcAppContext::AllowBackgroundProcess()
{
    tcMutexLocker lock(&m_BackgroundLock);
    // Must pair with an earlier PreventBackgroundProcess: CanBackgroundProcess tests for exactly
    // zero, so a count of -1 blocks just as 1 does.
    --m_nBackgroundBlocks;
}

bool tcAppContext::CanBackgroundProcess() const
{
    tcMutexLocker lock(&m_BackgroundLock);
    return m_nBackgroundBlocks == 0;
}

void tcAppContext::PushProtected(tcEntry* pEntry)
{
    m_aProtected.push_back(pEntry);
}

void tcAppContext::PopProtected(tcEntry* pEntry)
{
    // One pop undoes one push: with A, B, A stored, popping A leaves B, A and A stays protected.
    // An entry not on the list changes nothing.
    auto it = std::find(m_aProtected.begin(), m_aProtected.end(), pEntry);
    if (it != m_aProtected.end())
        m_aProtected.erase(it);
}

void tcVantorAppContext::AppSetDoc(tcDocument* pDoc)
{
    tcAppContext::AppSetDoc(pDoc);
    nSelectedSection = -1;
    aSections.clear();
}

void tcVantorAppContext::AppDeleteDoc()
{
    tcAppContext::AppDeleteDoc();
    nSelectedSection = -1;
    aSections.clear();
}

bool tcVantorAppContext::IsProtected(tcEntry* pEntry)
{
    // An entry is a node by single inheritance with the node first, so both
    // pointers to one object are the same address; the node classes are not
    // needed here for that.
    const void* pObject = pEntry;
    for (const tcSection& s : aSections)
        if (static_cast<const void*>(s.pSelectedEntry) == pObject)
            return true;
    return tcAppContext::IsProtected(pEntry);
}

unsigned tcVantorAppContext::GetNumProtected()
{
    return static_cast<unsigned>(m_aProtected.size());
}

void tcVantorAppContext::SetSelectedSection(int nSection)
{
    // Windows set it on every activation: only a change is news.
    if (nSection != nSelectedSection)
        vkLog(L"SetSelectedSection:%d->%d", nSelectedSection, nSection);
    nSelectedSection = nSection;
}
