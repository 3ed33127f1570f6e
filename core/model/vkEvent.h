// Events: named process-wide objects through which every change of the
// model is announced to native and Lua handlers, with counted suppression
// (triggers dropped) and freezing (triggers queued and replayed), and groups
// of events handled as one. A thread that records into a tcThreadDeferral
// (foundation/vkLogDeferral.h) dispatches nothing: its triggers and handler
// changes are replayed in order by the thread that takes its work, and its
// suppression and freezing count for itself alone.
#pragma once

#include "foundation/vkThreads.h"

#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

class tcEvent;

// A number as an event's pointer argument; handlers cast it back.
inline void* tIDArg(intptr_t n) { return reinterpret_cast<void*>(n); }

// A native handler: called as fn(event, context, p1, p2).
typedef void (*vkPROC_EVENTHANDLER)(tcEvent* pEvent, void* pContext, void* p1, void* p2);

// tcEvent is one named event with its handlers and its two counts.
class tcEvent
{
public:
    tcEvent();
    // The flag is kept with the event; nothing reads it.
    explicit tcEvent(const wchar_t* sName, bool bFlag = true);
    virtual ~tcEvent();

    // Appends a native handler; the same context may be added more than once.
    virtual void AddHandler(void* pContext, vkPROC_EVENTHANDLER fn);
    // Removes the first native handler with this context.
    virtual void RemoveHandler(void* pContext);
    // Appends a Lua handler: a script whose top level defines the global
    // function EventHandler(event, context, p1, p2).
    virtual void AddLuaHandler(void* pContext, const wxString& sScript);
    // Removes the first Lua handler with this context.
    virtual void RemoveLuaHandler(void* pContext);
    // Announces the event: dropped while suppressed, queued while frozen,
    // otherwise Lua handlers first, then native handlers, each in
    // registration order.
    virtual void Trigger(void* p1, void* p2);

    // The first Suppress also freezes the event; the last Allow thaws it.
    void Suppress();
    void Allow();
    void Freeze();
    // The last Thaw replays the queued triggers in order.
    void Thaw();
    // Drops the queued triggers; the counts stay.
    void Discard();

    const std::wstring& GetName() const { return m_sName; }
    // The second argument of the last trigger that reached the handlers.
    void* GetData() const { return m_pData; }
    int GetSuppressCount() const { return m_nSuppress.load(); }
    int GetFreezeCount() const { return m_nFreeze.load(); }
    unsigned GetNumHandlers() const { return static_cast<unsigned>(m_aHandlers.size()); }
    unsigned GetNumLuaHandlers() const { return static_cast<unsigned>(m_aLuaHandlers.size()); }

    tcEvent(const tcEvent&) = delete;
    tcEvent& operator=(const tcEvent&) = delete;
    // What a script's assignment of one event to another copies: the Lua
    // handlers, the name and the data. The native handlers, the counts and
    // the queue stay this event's own, so the program's listeners survive.
    void AssignScriptState(const tcEvent& source);

protected:
    // Runs one Lua handler's EventHandler with (this, context, p1, p2).
    void RunLuaHandler(void* pContext, const wxString& sScript, void* p1, void* p2);

private:
    // Serial numbers grow with every registration, so both lists stay sorted
    // by them; the walk of a trigger finds its next handler by serial, which
    // holds however the handlers change the lists while they run.
    struct tsHandler
    {
        void* pContext;
        vkPROC_EVENTHANDLER fn;
        unsigned long long nSerial;
    };
    struct tsLuaHandler
    {
        void* pContext;
        wxString sScript;
        unsigned long long nSerial;
    };

    std::vector<tsHandler> m_aHandlers;
    std::vector<tsLuaHandler> m_aLuaHandlers;
    void* m_pData = nullptr;
    std::wstring m_sName;
    bool m_bFlag = true;
    tcMutex m_SuppressLock;
    std::atomic<int> m_nSuppress{0};
    tcMutex m_FreezeLock;
    std::atomic<int> m_nFreeze{0};
    std::vector<std::pair<void*, void*>> m_aFrozen;
    unsigned long long m_nNextSerial = 1;
};

// tcEventReemit remembers its last trigger and hands it at once to every
// handler that registers later.
class tcEventReemit : public tcEvent
{
public:
    explicit tcEventReemit(const wchar_t* sName);

    // Forgets the remembered trigger.
    void Reset();

    void AddHandler(void* pContext, vkPROC_EVENTHANDLER fn) override;
    void AddLuaHandler(void* pContext, const wxString& sScript) override;
    void Trigger(void* p1, void* p2) override;

    bool HasFired() const { return m_bFired; }

private:
    bool m_bFired = false;
    void* m_p1 = nullptr;
    void* m_p2 = nullptr;
};

// tcEventGroup is a named set of events (not owned) treated as one.
class tcEventGroup
{
public:
    explicit tcEventGroup(const wchar_t* sName);

    // A second insert of the same event changes nothing.
    void AddEvent(tcEvent* pEvent);
    bool IsInGroup(tcEvent* pEvent) const;
    void AddHandlerAll(void* pContext, vkPROC_EVENTHANDLER fn);
    void RemoveHandlerAll(void* pContext);
    void SuppressAll();
    void AllowAll();

    const std::wstring& GetName() const { return m_sName; }
    unsigned GetNumEvents() const { return static_cast<unsigned>(m_Events.size()); }

private:
    std::wstring m_sName;
    std::set<tcEvent*> m_Events;
};

// Suppresses an event for its scope.
class tcEventSuppressor
{
public:
    explicit tcEventSuppressor(tcEvent* pEvent) : m_pEvent(pEvent)
    {
        if (m_pEvent)
            m_pEvent->Suppress();
    }
    virtual ~tcEventSuppressor()
    {
        if (m_pEvent)
            m_pEvent->Allow();
    }
    tcEventSuppressor(const tcEventSuppressor&) = delete;
    tcEventSuppressor& operator=(const tcEventSuppressor&) = delete;

private:
    tcEvent* m_pEvent;
};

// Freezes an event for its scope; its triggers arrive at the end.
class tcEventFreezer
{
public:
    explicit tcEventFreezer(tcEvent* pEvent) : m_pEvent(pEvent)
    {
        if (m_pEvent)
            m_pEvent->Freeze();
    }
    virtual ~tcEventFreezer()
    {
        if (m_pEvent)
            m_pEvent->Thaw();
    }
    tcEventFreezer(const tcEventFreezer&) = delete;
    tcEventFreezer& operator=(const tcEventFreezer&) = delete;

private:
    tcEvent* m_pEvent;
};

// The schema events (p1 sender or owner, p2 the changed object).
extern tcEvent Evt_ElementChildRelationsChanged;
extern tcEvent Evt_ElementChildOrderChanged;
extern tcEvent Evt_ElementChildRemoved;
extern tcEvent Evt_ElementAttributesChanged;
extern tcEvent Evt_ElementAttributeDeleted;
extern tcEvent Evt_ElementAttributeRenamed;
extern tcEvent Evt_ElementAttributeIDChanged;
extern tcEvent Evt_ElementRenamed;
extern tcEvent Evt_ElementAdded;
extern tcEvent Evt_ElementDeleted;
extern tcEvent Evt_ElementsReordered;
extern tcEvent Evt_EntityChanged;
extern tcEvent Evt_EntityRemoved;
extern tcEvent Evt_ListAdded;
extern tcEvent Evt_ListChanged;
extern tcEvent Evt_ListToBeRemoved;
extern tcEvent Evt_ListRemoved;
extern tcEvent Evt_ListItemRemoved;
extern tcEvent Evt_ListItemRenamed;
extern tcEvent Evt_ListOrderChanged;
extern tcEvent Evt_LabelSetAdded;
extern tcEvent Evt_LabelSetChanged;
extern tcEvent Evt_LabelSetRemoved;
extern tcEvent Evt_LabelRemoved;
extern tcEvent Evt_LabelRenamed;
extern tcEvent Evt_DTDStructureHasChanged;

// The cross-reference events.
extern tcEvent Evt_RefTypePreDelete;
extern tcEvent Evt_RefTypesChanged;
extern tcEvent Evt_RefLabelsChanged;

// The node events: an entry changed as a whole (null, entry); a node is
// being deleted from its document (node, node).
extern tcEvent Evt_EntryChanged;
extern tcEvent Evt_NodeDeleteFromDoc;
// The node events of the document-load group.
extern tcEvent Evt_NodeModified;
extern tcEvent Evt_NodeInserted;
extern tcEvent Evt_NodeRemoved;
extern tcEvent Evt_NodePostRemove;
extern tcEvent Evt_AttributeModified;

// "DTD": the 26 schema events. "DocLoad": the seven node and attribute
// events that stay quiet while a document is filled in bulk.
extern tcEventGroup g_EvtGroupDTD;
extern tcEventGroup g_EvtGroupDocLoad;

// Fills both groups; a second call changes nothing. The library calls it
// once its events exist.
void tInitEventGroups();
void tDTDEventsSuppress();
void tDTDEventsAllow();
void tDocLoadEventsSuppress();
void tDocLoadEventsAllow();
