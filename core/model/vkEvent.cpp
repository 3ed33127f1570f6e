/*
 * Delivers model events to script and native handlers and controls when that happens. A trigger on
 * a thread with a tcThreadDeferral is recorded there for later replay; on other threads it is
 * dropped while the event is suppressed, queued while it is frozen, and otherwise handed first to
 * the Lua handlers and then to the native ones. Suppress also freezes, and the last Allow thaws,
 * which sends queued triggers through Trigger again. tcEventReemit remembers its last firing for
 * handlers that come late, and tcEventGroup applies one operation to many events.
 */
#include "model/vkEvent.h"
#include "model/vkDeletionHook.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkLogDeferral.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "model/vkScriptRunner.h"

#include <algorithm>
#include <unordered_map>

namespace
{
// A thread that records into a deferral never dispatches: what it triggers
// is replayed later by the thread that takes its work. Its suppression and
// freezing are its own, so that they neither quiet the events for the
// threads that dispatch nor race with their counts.
struct tsLocalCounts
{
    int nSuppress = 0;
    int nFreeze = 0;
    std::vector<std::pair<void*, void*>> aFrozen;
};
// Keyed by event, because one recording thread can suppress or freeze several events
// independently.
thread_local std::unordered_map<const tcEvent*, tsLocalCounts> t_LocalCounts;

// True when the trigger was taken by the calling thread's deferral (queued,
// or dropped while the thread suppresses the event).
bool tDeferTrigger(tcEvent* pEvent, void* p1, void* p2)
{
    tcThreadDeferral* pDeferral = tcThreadDeferral::Current();
    if (!pDeferral)
        return false;
    auto it = t_LocalCounts.find(pEvent);
    if (it != t_LocalCounts.end())
    {
        // Suppression is tested before freezing, as in Trigger. Suppress raises both counts, so
        // the other order would queue triggers that are meant to be dropped.
        if (it->second.nSuppress > 0)
            return true;
        if (it->second.nFreeze > 0)
        {
            it->second.aFrozen.emplace_back(p1, p2);
            return true;
        }
    }
    // The node is gone by the replay; its listeners would get a dangling
    // pointer, so the recorded work cannot be replayed.
    if (pEvent == &Evt_NodeDeleteFromDoc)
        pDeferral->Refuse();
    // Only the two pointer values are recorded, so what they point to must still exist when the
    // call is replayed.
    pDeferral->AddCall([pEvent, p1, p2] { pEvent->Trigger(p1, p2); });
    return true;
}
}

tcEvent::tcEvent() : tcEvent(L"", true) {}

tcEvent::tcEvent(const wchar_t* sName, bool bFlag) : m_sName(sName ? sName : L""), m_bFlag(bFlag) {}

tcEvent::~tcEvent() { tModelObjectDeleted(this); }

void tcEvent::AssignScriptState(const tcEvent& source)
{
    // Assigning an event to itself would otherwise clear the very list that is about to be copied.
    if (&source == this)
        return;
    m_sName = source.m_sName;
    m_pData = source.m_pData;
    // Only the name, the data pointer and the Lua handlers are taken over. Native handlers, counts
    // and queued triggers of this event stay as they are.
    m_aLuaHandlers.clear();
    // New serials: a delivery in progress finds its place by them.
    for (const tsLuaHandler& h : source.m_aLuaHandlers)
        m_aLuaHandlers.push_back({h.pContext, h.sScript, m_nNextSerial++});
}

void tcEvent::AddHandler(void* pContext, vkPROC_EVENTHANDLER fn)
{
    // The lists belong to the dispatching threads; a recording thread's
    // change is made when its work is replayed.
    if (tcThreadDeferral* pDeferral = tcThreadDeferral::Current())
    {
        pDeferral->AddCall([this, pContext, fn] { AddHandler(pContext, fn); }, &m_aHandlers, pContext);
        return;
    }
    // Serials only grow and new handlers go to the end, so the list stays sorted by serial. The
    // binary search in Trigger depends on that.
    m_aHandlers.push_back({pContext, fn, m_nNextSerial++});
}

void tcEvent::RemoveHandler(void* pContext)
{
    // A handler added by the same recording goes with its addition.
    if (tcThreadDeferral* pDeferral = tcThreadDeferral::Current())
    {
        if (!pDeferral->CancelCall(&m_aHandlers, pContext))
            pDeferral->AddCall([this, pContext] { RemoveHandler(pContext); });
        return;
    }
    // The match is by context alone and takes the first entry, so a context that was added twice
    // has to be removed twice.
    auto it = std::find_if(m_aHandlers.begin(), m_aHandlers.end(),
                           [pContext](const tsHandler& h) { return h.pContext == pContext; });
    if (it == m_aHandlers.end())
    {
        vkLog(L"ERROR:RemoveHandler(%s) not found", m_sName.c_str());
        tSoftAssert(false, "vkEvent", __LINE__, "0");
        return;
    }
    m_aHandlers.erase(it);
}

void tcEvent::AddLuaHandler(void* pContext, const wxString& sScript)
{
    if (tcThreadDeferral* pDeferral = tcThreadDeferral::Current())
    {
        pDeferral->AddCall([this, pContext, sScript] { AddLuaHandler(pContext, sScript); }, &m_aLuaHandlers,
                           pContext);
        return;
    }
    m_aLuaHandlers.push_back({pContext, sScript, m_nNextSerial++});
}

void tcEvent::RemoveLuaHandler(void* pContext)
{
    if (tcThreadDeferral* pDeferral = tcThreadDeferral::Current())
    {
        if (!pDeferral->CancelCall(&m_aLuaHandlers, pContext))
            pDeferral->AddCall([this, pContext] { RemoveLuaHandler(pContext); });
        return;
    }
    auto it = std::find_if(m_aLuaHandlers.begin(), m_aLuaHandlers.end(),
                           [pContext](const tsLuaHandler& h) { return h.pContext == pContext; });
    if (it == m_aLuaHandlers.end())
    {
        vkLog(L"WARNING:RemoveLuaHandler(%s) not found", m_sName.c_str());
        tSoftAssert(false, "vkEvent", __LINE__, "0");
        return;
    }
    m_aLuaHandlers.erase(it);
}

void tcEvent::RunLuaHandler(void* pContext, const wxString& sScript, void* p1, void* p2)
{
    // Without a registered runner the Lua handlers stay listed but do nothing.
    if (auto pfnRun = tGetScriptRunner().pfnRunEventHandler)
        pfnRun(this, pContext, sScript, p1, p2);
}

void tcEvent::Trigger(void* p1, void* p2)
{
    if (tDeferTrigger(this, p1, p2))
        return;
    // A suppressed trigger is lost for good; Allow does not bring it back.
    if (m_nSuppress.load() > 0)
        return;
    if (m_nFreeze.load() > 0)
    {
        tcMutexLocker lock(&m_FreezeLock);
        // The count is read again under the lock because Thaw may have emptied the queue since the
        // first test. An entry added after that would wait for some later freeze and thaw. The
        // first test spares unfrozen events the lock.
        if (m_nFreeze.load() > 0)
        {
            m_aFrozen.emplace_back(p1, p2);
            return;
        }
    }
    // Set only when the trigger is really delivered, so a dropped or queued one leaves the earlier
    // value in place.
    m_pData = p2;

    // Each walk goes on with the first handler registered after the one just
    // called, so a handler may remove itself or any other handler, or add
    // new ones (which run in this trigger), without a handler being skipped
    // or called twice.
    auto nextLua = [this](unsigned long long nAfter) {
        return std::upper_bound(m_aLuaHandlers.begin(), m_aLuaHandlers.end(), nAfter,
                                [](unsigned long long n, const tsLuaHandler& h) { return n < h.nSerial; }) -
               m_aLuaHandlers.begin();
    };
    for (size_t i = 0; i < m_aLuaHandlers.size();)
    {
        // Serial, context and script are copied because the handler may change the list and so
        // move or destroy the entry it was called from.
        unsigned long long nSerial = m_aLuaHandlers[i].nSerial;
        void* pContext = m_aLuaHandlers[i].pContext;
        wxString sScript = m_aLuaHandlers[i].sScript;
        RunLuaHandler(pContext, sScript, p1, p2);
        // If the entry is still in its slot, the next one follows it; otherwise the serial finds
        // the place. With serials 1 2 3, if 1 removes itself, slot 0 holds 2, and the search for
        // the first serial above 1 gives slot 0 again. If 3 removes 1, slot 2 is past the end and
        // the search above 3 ends the walk.
        if (i < m_aLuaHandlers.size() && m_aLuaHandlers[i].nSerial == nSerial)
            ++i;
        else
            i = static_cast<size_t>(nextLua(nSerial));
    }

    auto nextNative = [this](unsigned long long nAfter) {
        return std::upper_bound(m_aHandlers.begin(), m_aHandlers.end(), nAfter,
                                [](unsigned long long n, const tsHandler& h) { return n < h.nSerial; }) -
               m_aHandlers.begin();
    };
    for (size_t i = 0; i < m_aHandlers.size();)
    {
        const tsHandler h = m_aHandlers[i];
        // A handler may be registered without a function; it keeps its place in the list and is
        // passed over.
        if (h.fn)
            h.fn(this, h.pContext, p1, p2);
        if (i < m_aHandlers.size() && m_aHandlers[i].nSerial == h.nSerial)
            ++i;
        else
            i = static_cast<size_t>(nextNative(h.nSerial));
    }
}

void tcEvent::Suppress()
{
    if (tcThreadDeferral::Current())
    {
        tsLocalCounts& counts = t_LocalCounts[this];
        // Only the first of several nested calls adds a freeze, matching the single Thaw that the
        // last Allow makes.
        if (counts.nSuppress++ == 0)
            ++counts.nFreeze;
        return;
    }
    tcMutexLocker lock(&m_SuppressLock);
    if (m_nSuppress.load() == 0)
    {
        // The freeze is raised before the suppression, so a trigger from another thread that falls
        // between the two is queued rather than delivered. m_FreezeLock is taken inside
        // m_SuppressLock here; code that needs both must keep this order or risk a deadlock.
        tcMutexLocker freeze(&m_FreezeLock);
        ++m_nFreeze;
    }
    ++m_nSuppress;
}

void tcEvent::Allow()
{
    if (tcThreadDeferral::Current())
    {
        tsLocalCounts& counts = t_LocalCounts[this];
        if (counts.nSuppress <= 0)
        {
            vkLogError(L"Attempting to allow an event [%s] that is not suppressed.", m_sName.c_str());
            return;
        }
        if (--counts.nSuppress == 0)
            Thaw();
        return;
    }
    bool bThaw = false;
    {
        tcMutexLocker lock(&m_SuppressLock);
        if (m_nSuppress.load() <= 0)
        {
            vkLogError(L"Attempting to allow an event [%s] that is not suppressed.", m_sName.c_str());
            return;
        }
        // Two Suppress calls give suppression 2 and one freeze; the first Allow leaves 1, and the
        // second reaches 0 and thaws. Until that Thaw the freeze still holds, so a trigger
        // arriving in between is queued and replayed.
        bThaw = --m_nSuppress == 0;
    }
    // Thawed outside the lock: the replay runs handlers, which may count
    // this event again without locking themselves out.
    if (bThaw)
        Thaw();
}

void tcEvent::Freeze()
{
    if (tcThreadDeferral::Current())
    {
        ++t_LocalCounts[this].nFreeze;
        return;
    }
    tcMutexLocker lock(&m_FreezeLock);
    ++m_nFreeze;
}

void tcEvent::Thaw()
{
    std::vector<std::pair<void*, void*>> aReplay;
    if (tcThreadDeferral::Current())
    {
        tsLocalCounts& counts = t_LocalCounts[this];
        if (counts.nFreeze <= 0)
        {
            vkLogError(L"Attempting to thaw an event [%s] that is not frozen.", m_sName.c_str());
            return;
        }
        // Freezes nest, and only the last Thaw replays. After Freeze and Suppress the freeze count
        // is 2, so the matching Allow brings it to 1 and the queue keeps waiting.
        if (--counts.nFreeze != 0)
            return;
        aReplay.swap(counts.aFrozen);
    }
    else
    {
        tcMutexLocker lock(&m_FreezeLock);
        if (m_nFreeze.load() <= 0)
        {
            vkLogError(L"Attempting to thaw an event [%s] that is not frozen.", m_sName.c_str());
            return;
        }
        if (--m_nFreeze != 0)
            return;
        // Swapping the queue out lets the replay run without m_FreezeLock and keeps the vector
        // being walked apart from m_aFrozen, to which handlers may cause new entries to be added.
        aReplay.swap(m_aFrozen);
    }
    // Each entry passes all of Trigger's tests again. If a handler freezes the event during the
    // replay, the remaining entries are queued once more; on a recording thread they are added to
    // the deferral.
    for (const auto& t : aReplay)
        Trigger(t.first, t.second);
}

void tcEvent::Discard()
{
    if (tcThreadDeferral::Current())
    {
        t_LocalCounts[this].aFrozen.clear();
        return;
    }
    tcMutexLocker lock(&m_FreezeLock);
    // Only the waiting triggers go. The freeze count stays, so the matching Thaw is still
    // required.
    m_aFrozen.clear();
}

tcEventReemit::tcEventReemit(const wchar_t* sName) : tcEvent(sName, true) {}

void tcEventReemit::Reset()
{
    // After this a new handler waits for the next trigger instead of being called at once. The
    // stored pointers are dropped too; until then their targets must stay alive for late handlers.
    m_bFired = false;
    m_p1 = nullptr;
    m_p2 = nullptr;
}

void tcEventReemit::AddHandler(void* pContext, vkPROC_EVENTHANDLER fn)
{
    // The late handler's first call too waits for the replay.
    if (tcThreadDeferral* pDeferral = tcThreadDeferral::Current())
    {
        // The key is &m_p1, whereas tcEvent::RemoveHandler cancels under &m_aHandlers. A removal
        // in the same recording is therefore recorded as a call of its own and does not cancel
        // this addition.
        pDeferral->AddCall([this, pContext, fn] { AddHandler(pContext, fn); }, &m_p1, pContext);
        return;
    }
    tcEvent::AddHandler(pContext, fn);
    if (m_bFired && fn)
        fn(this, pContext, m_p1, m_p2);
}

void tcEventReemit::AddLuaHandler(void* pContext, const wxString& sScript)
{
    if (tcThreadDeferral* pDeferral = tcThreadDeferral::Current())
    {
        pDeferral->AddCall([this, pContext, sScript] { AddLuaHandler(pContext, sScript); }, &m_p2, pContext);
        return;
    }
    tcEvent::AddLuaHandler(pContext, sScript);
    if (m_bFired)
    {
        tcDebugInfo debug("AddLuaHandler");
        RunLuaHandler(pContext, sScript, m_p1, m_p2);
    }
}

void tcEventReemit::Trigger(void* p1, void* p2)
{
    // The base class makes the same test, but without this one a recording thread would go on to
    // set m_bFired and the arguments before the event was dispatched.
    if (tDeferTrigger(this, p1, p2))
        return;
    tcEvent::Trigger(p1, p2);
    // Set after the delivery, so during the first firing a handler added by another handler is
    // reached by the walk in tcEvent::Trigger and not called a second time by AddHandler.
    m_bFired = true;
    m_p1 = p1;
    m_p2 = p2;
}

tcEventGroup::tcEventGroup(const wchar_t* sName) : m_sName(sName ? sName : L"") {}

void tcEventGroup::AddEvent(tcEvent* pEvent)
{
    tcDebugInfo debug("AddEvent");
    if (pEvent)
        m_Events.insert(pEvent);
}

bool tcEventGroup::IsInGroup(tcEvent* pEvent) const
{
    return m_Events.count(pEvent) != 0;
}

void tcEventGroup::AddHandlerAll(void* pContext, vkPROC_EVENTHANDLER fn)
{
    tcDebugInfo debug("AddHandlerAll");
    for (tcEvent* p : m_Events)
        p->AddHandler(pContext, fn);
}

void tcEventGroup::RemoveHandlerAll(void* pContext)
{
    tcDebugInfo debug("RemoveHandlerAll");
    // Each event in the group must have a handler for this context, because RemoveHandler reports
    // a missing one.
    for (tcEvent* p : m_Events)
        p->RemoveHandler(pContext);
}

void tcEventGroup::SuppressAll()
{
    tcDebugInfo debug("SuppressAll");
    for (tcEvent* p : m_Events)
        p->Suppress();
}

void tcEventGroup::AllowAll()
{
    tcDebugInfo debug("AllowAll");
    // The group must hold the same events as at SuppressAll; one added in between would be allowed
    // without having been suppressed, which is logged as an error.
    for (tcEvent* p : m_Events)
        p->Allow();
}

void tInitEventGroups()
{
    tcEvent* apDTD[] = {
        &Evt_ElementChildRelationsChanged, &Evt_ElementChildOrderChanged, &Evt_ElementChildRemoved,
        &Evt_ElementAttributesChanged,     &Evt_ElementAttributeDeleted,  &Evt_ElementAttributeRenamed,
        &Evt_ElementAttributeIDChanged,    &Evt_ElementRenamed,           &Evt_ElementAdded,
        &Evt_ElementDeleted,               &Evt_ElementsReordered,        &Evt_EntityChanged,
        &Evt_EntityRemoved,                &Evt_ListAdded,                &Evt_ListChanged,
        &Evt_ListToBeRemoved,              &Evt_ListRemoved,              &Evt_ListItemRemoved,
        &Evt_ListItemRenamed,              &Evt_ListOrderChanged,         &Evt_LabelSetAdded,
        &Evt_LabelSetChanged,              &Evt_LabelSetRemoved,          &Evt_LabelRemoved,
        &Evt_LabelRenamed,                 &Evt_DTDStructureHasChanged};
    for (tcEvent* p : apDTD)
        g_EvtGroupDTD.AddEvent(p);

    // Evt_ElementDeleted and Evt_ElementAttributeDeleted are in both groups. Their counts add up,
    // so when both groups are suppressed these two reach 2 and stay quiet until both are allowed
    // again.
    tcEvent* apDocLoad[] = {&Evt_NodeInserted, &Evt_AttributeModified,       &Evt_ElementDeleted, &Evt_NodeModified,
                            &Evt_ElementAttributeDeleted, &Evt_NodePostRemove, &Evt_NodeRemoved};
    for (tcEvent* p : apDocLoad)
        g_EvtGroupDocLoad.AddEvent(p);
}

void tDTDEventsSuppress()
{
    tcDebugInfo debug("tDTDEventsSuppress");
    g_EvtGroupDTD.SuppressAll();
}

void tDTDEventsAllow()
{
    tcDebugInfo debug("tDTDEventsAllow");
    g_EvtGroupDTD.AllowAll();
}

void tDocLoadEventsSuppress()
{
    tcDebugInfo debug("tDocLoadEventsSuppress");
    g_EvtGroupDocLoad.SuppressAll();
}

void tDocLoadEventsAllow()
{
    tcDebugInfo debug("tDocLoadEventsAllow");
    g_EvtGroupDocLoad.AllowAll();
}

// The switch lives with the other superuser settings; it drives these events.
bool tsSuperuserSettings::PushSuspendEditEvents()
{
    // Only the outermost call reaches the events: push, push, pop, pop counts 1, 2, 1, 0,
    // suppressing at the first step and allowing at the last. The answer tells whether events are
    // still suspended after the call.
    if (m_nEditEventsSuspended++ == 0)
        tDocLoadEventsSuppress();
    return m_nEditEventsSuspended > 0;
}

bool tsSuperuserSettings::PopSuspendEditEvents()
{
    // Every pop needs an earlier push. Triggers suppressed in the meantime were dropped, so
    // listeners hear nothing of those edits afterwards.
    if (--m_nEditEventsSuspended == 0)
        tDocLoadEventsAllow();
    return m_nEditEventsSuspended > 0;
}
