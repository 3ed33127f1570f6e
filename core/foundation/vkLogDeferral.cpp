/*
 * Keeps a thread's log texts, calls and marks as one ordered list and later runs them in that
 * order. A tcRecording makes a list the thread's current one for its scope. Items are appended at
 * the end while Replay advances m_nNext from the front, so a replay can stop at a mark and resume
 * there.
 */
#include "foundation/vkLogDeferral.h"

#include <utility>

namespace
{
thread_local tcThreadDeferral* t_pRecording = nullptr;
}

tcThreadDeferral* tcThreadDeferral::Current() { return t_pRecording; }

// Recordings nest per thread: each restores the one before it, so they must end in reverse order.
tcThreadDeferral::tcRecording::tcRecording(tcThreadDeferral& deferral) : m_pPrevious(t_pRecording)
{
    t_pRecording = &deferral;
}

tcThreadDeferral::tcRecording::~tcRecording() { t_pRecording = m_pPrevious; }

void tcThreadDeferral::AddText(const char* pText, size_t nBytes, bool bLineEnd, bool bLeavesOpen)
{
    tsItem item;
    item.eKind = KIND_TEXT;
    item.sText.assign(pText ? pText : "", pText ? nBytes : 0);
    // After a text left open, the next one continues its line and gets no prefix.
    item.bPrefix = !m_bContinues;
    item.bLineEnd = bLineEnd;
    item.bLeavesOpen = bLeavesOpen;
    item.nIndent = m_nIndent;
    m_aItems.push_back(std::move(item));
    m_bContinues = bLeavesOpen;
}

void tcThreadDeferral::AddCall(std::function<void()> fn, const void* pKey, const void* pKey2)
{
    tsItem item;
    item.eKind = KIND_CALL;
    item.fn = std::move(fn);
    item.pKey = pKey;
    item.pKey2 = pKey2;
    m_aItems.push_back(std::move(item));
}

bool tcThreadDeferral::CancelCall(const void* pKey, const void* pKey2)
{
    // Starts at m_nNext, as earlier items have already been replayed; only the first match is
    // cancelled.
    for (size_t i = m_nNext; i < m_aItems.size(); ++i)
    {
        tsItem& item = m_aItems[i];
        if (item.eKind == KIND_CALL && item.fn && item.pKey == pKey && item.pKey2 == pKey2)
        {
            // Kept in place as an empty call, so that the replay's place stays.
            item.fn = nullptr;
            item.pKey = item.pKey2 = nullptr;
            return true;
        }
    }
    return false;
}

void tcThreadDeferral::AddMark()
{
    tsItem item;
    item.eKind = KIND_MARK;
    m_aItems.push_back(std::move(item));
}

void tcThreadDeferral::Replay(bool bToMark)
{
    while (m_nNext < m_aItems.size())
    {
        // Taken out first: a call may record into this list again.
        tsItem item = std::move(m_aItems[m_nNext]);
        ++m_nNext;
        if (item.eKind == KIND_MARK)
        {
            // With text, mark, text, Replay(true) stops with m_nNext at 2, and the next replay
            // starts at the second text.
            if (bToMark)
                return;
            continue;
        }
        if (item.eKind == KIND_TEXT)
            tLogWriteDeferred(item.sText, item.bPrefix, item.bLineEnd, item.bLeavesOpen, item.nIndent);
        else if (item.fn)
            item.fn();
    }
    // Unlike Discard, this keeps the indentation and the open-line state for later texts.
    m_aItems.clear();
    m_nNext = 0;
}

void tcThreadDeferral::Discard()
{
    m_aItems.clear();
    m_nNext = 0;
    m_nIndent = 0;
    m_bContinues = false;
    m_bRefused = false;
}
