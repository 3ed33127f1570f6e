#include "foundation/vkDebug.h"

#include "foundation/vkUtils.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

std::atomic<uint32_t> g_uPauseDebugContexts{0};

namespace
{
// The open names of one thread, each opening once (a name open twice is
// there twice). Only the owning thread enters, but any thread may leave or
// read, so every use holds m_Lock; the owner finds it free nearly always,
// which keeps a scope off every lock and cache line that other threads
// touch. The first m_nFunctions (m_nContexts) strings are open; those behind
// keep their memory for the next enter.
struct alignas(64) tsTraceSlot
{
    std::mutex m_Lock;
    std::vector<std::string> m_aFunctions;
    size_t m_nFunctions = 0;
    std::vector<std::wstring> m_aContexts;
    size_t m_nContexts = 0;
    // No thread owns it: the next new thread takes it, names and all.
    bool m_bFree = false;
};

// Every slot ever made, never destroyed: scopes open during library start-up
// and may still close in exit hooks after the statics are gone.
struct tsTraceSlots
{
    std::mutex m_Lock;
    std::vector<tsTraceSlot*> m_apSlots;
    // For a thread whose own slot has already gone at its exit.
    tsTraceSlot* m_pShared = nullptr;
};

tsTraceSlots& tSlots()
{
    static tsTraceSlots* p = [] {
        auto* pSlots = new tsTraceSlots;
        pSlots->m_pShared = new tsTraceSlot;
        pSlots->m_apSlots.push_back(pSlots->m_pShared);
        return pSlots;
    }();
    return *p;
}

// Set once the thread's slot went back at its exit.
thread_local bool t_bSlotReturned = false;

// tcSlotHolder is the calling thread's claim on a slot, given back when the
// thread ends.
class tcSlotHolder
{
public:
    tcSlotHolder()
    {
        tsTraceSlots& slots = tSlots();
        std::lock_guard<std::mutex> lock(slots.m_Lock);
        for (tsTraceSlot* p : slots.m_apSlots)
            if (p->m_bFree)
            {
                p->m_bFree = false;
                m_pSlot = p;
                return;
            }
        m_pSlot = new tsTraceSlot;
        slots.m_apSlots.push_back(m_pSlot);
    }
    ~tcSlotHolder()
    {
        t_bSlotReturned = true;
        std::lock_guard<std::mutex> lock(tSlots().m_Lock);
        m_pSlot->m_bFree = true;
    }
    tsTraceSlot* m_pSlot = nullptr;
};

tsTraceSlot& tOwnSlot()
{
    if (t_bSlotReturned)
        return *tSlots().m_pShared;
    thread_local tcSlotHolder holder;
    return *holder.m_pSlot;
}

bool tPaused() { return g_uPauseDebugContexts.load(std::memory_order_relaxed) != 0; }

template <class S, class C>
void tPush(std::vector<S>& aNames, size_t& nOpen, const C* sName)
{
    if (nOpen < aNames.size())
        aNames[nOpen].assign(sName);
    else
        aNames.emplace_back(sName);
    ++nOpen;
}

// Removes the latest opening of the name; false when it is not open here.
template <class S, class C>
bool tPop(std::vector<S>& aNames, size_t& nOpen, const C* sName)
{
    for (size_t i = nOpen; i-- > 0;)
        if (aNames[i] == sName)
        {
            // The string keeps its memory at the end of the open ones.
            std::rotate(aNames.begin() + static_cast<std::ptrdiff_t>(i),
                        aNames.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                        aNames.begin() + static_cast<std::ptrdiff_t>(nOpen));
            --nOpen;
            return true;
        }
    return false;
}

void tEnterFunction(tsTraceSlot& slot, const char* sName) { tPush(slot.m_aFunctions, slot.m_nFunctions, sName); }
void tEnterContext(tsTraceSlot& slot, const wchar_t* sName) { tPush(slot.m_aContexts, slot.m_nContexts, sName); }
bool tLeaveFunction(tsTraceSlot& slot, const char* sName) { return tPop(slot.m_aFunctions, slot.m_nFunctions, sName); }
bool tLeaveContext(tsTraceSlot& slot, const wchar_t* sName) { return tPop(slot.m_aContexts, slot.m_nContexts, sName); }

template <class C> void tEnter(const C* sName, void (*fEnter)(tsTraceSlot&, const C*))
{
    tsTraceSlot& slot = tOwnSlot();
    std::lock_guard<std::mutex> lock(slot.m_Lock);
    fEnter(slot, sName);
}

// An opening is one for the whole process: a name this thread did not open
// is taken from whichever thread has it open.
template <class C> void tLeave(const C* sName, bool (*fLeave)(tsTraceSlot&, const C*))
{
    tsTraceSlot& own = tOwnSlot();
    {
        std::lock_guard<std::mutex> lock(own.m_Lock);
        if (fLeave(own, sName))
            return;
    }
    tsTraceSlots& slots = tSlots();
    std::lock_guard<std::mutex> lock(slots.m_Lock);
    for (tsTraceSlot* p : slots.m_apSlots)
    {
        if (p == &own)
            continue;
        std::lock_guard<std::mutex> slotLock(p->m_Lock);
        if (fLeave(*p, sName))
            return;
    }
}
}

void tDebugContextEnter(const wchar_t* sName)
{
    if (!sName || tPaused())
        return;
    tEnter(sName, &tEnterContext);
}

void tDebugContextLeave(const wchar_t* sName)
{
    if (!sName || tPaused())
        return;
    tLeave(sName, &tLeaveContext);
}

void tDebugContextEnter(const char* sName)
{
    if (!sName || tPaused())
        return;
    tEnter(sName, &tEnterFunction);
}

void tDebugContextLeave(const char* sName)
{
    if (!sName || tPaused())
        return;
    tLeave(sName, &tLeaveFunction);
}

tcDebugInfo::tcDebugInfo(const char* sName) : m_sName(sName ? sName : "")
{
    if (sName)
        tDebugContextEnter(m_sName.c_str());
}

tcDebugInfo::~tcDebugInfo()
{
    tDebugContextLeave(m_sName.c_str());
}

tcDebugContext::tcDebugContext(const wchar_t* sName) : m_sName(sName ? sName : L"")
{
    if (sName)
        tDebugContextEnter(m_sName.c_str());
}

tcDebugContext::~tcDebugContext()
{
    tDebugContextLeave(m_sName.c_str());
}

std::wstring tDebugContextString()
{
    std::set<std::wstring> contexts;
    std::set<std::string> functions;
    {
        // Before the list's lock: a thread's first slot is taken under it.
        tsTraceSlot* pOwn = t_bSlotReturned ? nullptr : &tOwnSlot();
        tsTraceSlots& slots = tSlots();
        std::lock_guard<std::mutex> lock(slots.m_Lock);
        for (tsTraceSlot* p : slots.m_apSlots)
        {
            std::unique_lock<std::mutex> slotLock(p->m_Lock, std::defer_lock);
            if (p != pOwn)
                slotLock.lock();
            else
            {
                // A fault report made while this thread was changing its
                // own names must not wait for itself: those are skipped.
                for (int n = 0; n < 1000 && !slotLock.try_lock(); ++n)
                    std::this_thread::yield();
                if (!slotLock.owns_lock())
                    continue;
            }
            contexts.insert(p->m_aContexts.begin(), p->m_aContexts.begin() + static_cast<std::ptrdiff_t>(p->m_nContexts));
            functions.insert(p->m_aFunctions.begin(),
                             p->m_aFunctions.begin() + static_cast<std::ptrdiff_t>(p->m_nFunctions));
        }
    }
    std::wstring s;
    for (const std::wstring& sName : contexts)
    {
        if (!s.empty())
            s += L',';
        s += sName;
    }
    for (const std::string& sName : functions)
    {
        if (!s.empty())
            s += L',';
        s += tFromUTF8(sName);
    }
    return s;
}
