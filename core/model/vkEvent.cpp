#include "model/vkEvent.h"
#include "model/vkDeletionHook.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "scripting/vkLua.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include <algorithm>

namespace
{
// The compiled chunks of Lua handlers by their text, in the state's
// registry: a handler runs on every trigger, and compiling is most of its
// cost. Bounded, so that scripts that make texts on the fly cannot grow it
// without end.
const char* const g_sChunkCacheKey = "wqEventHandlerChunks";
const int g_nChunkCacheMax = 512;
int g_nChunkCacheCount = 0;
lua_State* g_pChunkCacheState = nullptr;

// Pushes the handler's compiled chunk; 0, or the status of a failed
// compilation with its message pushed instead.
int tLoadHandlerChunk(lua_State* L, const wxString& sScript)
{
    wxString sCode(sScript);
    sCode.Replace(L"%n", L"\n");
    const std::string sUTF8 = tToUTF8(sCode.ToStdWstring());
    if (g_pChunkCacheState != L)
    {
        g_pChunkCacheState = L;
        g_nChunkCacheCount = 0;
    }
    lua_getfield(L, LUA_REGISTRYINDEX, g_sChunkCacheKey);
    if (!lua_istable(L, -1) || g_nChunkCacheCount >= g_nChunkCacheMax)
    {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, g_sChunkCacheKey);
        g_nChunkCacheCount = 0;
    }
    lua_pushlstring(L, sUTF8.data(), sUTF8.size());
    lua_rawget(L, -2);
    if (lua_isfunction(L, -1))
    {
        lua_remove(L, -2);
        return 0;
    }
    lua_pop(L, 1);
    const int nStatus = luaL_loadbuffer(L, sUTF8.data(), sUTF8.size(), "EventHandler");
    if (nStatus == 0)
    {
        lua_pushlstring(L, sUTF8.data(), sUTF8.size());
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
        ++g_nChunkCacheCount;
    }
    lua_remove(L, -2);
    return nStatus;
}

// Pushes the event as the scripting API's tcEvent object when that class is
// registered in the state, else as light user data.
void tPushEvent(lua_State* L, tcEvent* pEvent)
{
    luaL_getmetatable(L, "tcEvent");
    const bool bTyped = lua_istable(L, -1);
    lua_pop(L, 1);
    // Through tolua++, so that the handler sees the very object that scripts
    // hold for this event.
    if (bTyped)
        tolua_pushusertype(L, pEvent, "tcEvent");
    else
        lua_pushlightuserdata(L, pEvent);
}

std::wstring tLuaMessage(lua_State* L)
{
    const char* s = lua_tostring(L, -1);
    return s ? tFromUTF8(s) : std::wstring();
}
}

tcEvent::tcEvent() : tcEvent(L"", true) {}

tcEvent::tcEvent(const wchar_t* sName, bool bFlag) : m_sName(sName ? sName : L""), m_bFlag(bFlag) {}

tcEvent::~tcEvent() { tModelObjectDeleted(this); }

void tcEvent::AssignScriptState(const tcEvent& source)
{
    if (&source == this)
        return;
    m_sName = source.m_sName;
    m_pData = source.m_pData;
    m_aLuaHandlers.clear();
    // New serials: a delivery in progress finds its place by them.
    for (const tsLuaHandler& h : source.m_aLuaHandlers)
        m_aLuaHandlers.push_back({h.pContext, h.sScript, m_nNextSerial++});
}

void tcEvent::AddHandler(void* pContext, vkPROC_EVENTHANDLER fn)
{
    m_aHandlers.push_back({pContext, fn, m_nNextSerial++});
}

void tcEvent::RemoveHandler(void* pContext)
{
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
    m_aLuaHandlers.push_back({pContext, sScript, m_nNextSerial++});
}

void tcEvent::RemoveLuaHandler(void* pContext)
{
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
    tcLuaLock lock(tLuaMutex());
    lua_State* L = g_pLua;
    if (!L)
        return;
    int nTop = lua_gettop(L);
    int nStatus = tLoadHandlerChunk(L, sScript);
    if (nStatus != 0)
    {
        vkLogVisibleWarning(L"Lua function returned error: %s", tLuaMessage(L).c_str());
        lua_settop(L, nTop);
        return;
    }
    // The top level defines EventHandler; then it is called with four arguments.
    nStatus = lua_pcall(L, 0, 0, 0);
    if (nStatus == 0)
    {
        lua_getglobal(L, "EventHandler");
        tPushEvent(L, this);
        lua_pushlightuserdata(L, pContext);
        lua_pushlightuserdata(L, p1);
        lua_pushlightuserdata(L, p2);
        nStatus = lua_pcall(L, 4, 1, 0);
    }
    if (nStatus != 0)
    {
        std::wstring sMessage = tLuaMessage(L);
        vkLog(L"LUA: Returned: [%d] %s", nStatus, sMessage.c_str());
        if (!sMessage.empty() && !tPromptNoUserInteraction())
            vkLogVisibleWarning(L"Lua function returned error: %s", sMessage.c_str());
    }
    lua_settop(L, nTop);
}

void tcEvent::Trigger(void* p1, void* p2)
{
    if (m_nSuppress.load() > 0)
        return;
    if (m_nFreeze.load() > 0)
    {
        tcMutexLocker lock(&m_FreezeLock);
        if (m_nFreeze.load() > 0)
        {
            m_aFrozen.emplace_back(p1, p2);
            return;
        }
    }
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
        unsigned long long nSerial = m_aLuaHandlers[i].nSerial;
        void* pContext = m_aLuaHandlers[i].pContext;
        wxString sScript = m_aLuaHandlers[i].sScript;
        RunLuaHandler(pContext, sScript, p1, p2);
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
    tcMutexLocker lock(&m_SuppressLock);
    if (m_nSuppress.load() == 0)
    {
        tcMutexLocker freeze(&m_FreezeLock);
        ++m_nFreeze;
    }
    ++m_nSuppress;
}

void tcEvent::Allow()
{
    bool bThaw = false;
    {
        tcMutexLocker lock(&m_SuppressLock);
        if (m_nSuppress.load() <= 0)
        {
            vkLogError(L"Attempting to allow an event [%s] that is not suppressed.", m_sName.c_str());
            return;
        }
        bThaw = --m_nSuppress == 0;
    }
    // Thawed outside the lock: the replay runs handlers, which may count
    // this event again without locking themselves out.
    if (bThaw)
        Thaw();
}

void tcEvent::Freeze()
{
    tcMutexLocker lock(&m_FreezeLock);
    ++m_nFreeze;
}

void tcEvent::Thaw()
{
    std::vector<std::pair<void*, void*>> aReplay;
    {
        tcMutexLocker lock(&m_FreezeLock);
        if (m_nFreeze.load() <= 0)
        {
            vkLogError(L"Attempting to thaw an event [%s] that is not frozen.", m_sName.c_str());
            return;
        }
        if (--m_nFreeze != 0)
            return;
        aReplay.swap(m_aFrozen);
    }
    for (const auto& t : aReplay)
        Trigger(t.first, t.second);
}

void tcEvent::Discard()
{
    tcMutexLocker lock(&m_FreezeLock);
    m_aFrozen.clear();
}

tcEventReemit::tcEventReemit(const wchar_t* sName) : tcEvent(sName, true) {}

void tcEventReemit::Reset()
{
    m_bFired = false;
    m_p1 = nullptr;
    m_p2 = nullptr;
}

void tcEventReemit::AddHandler(void* pContext, vkPROC_EVENTHANDLER fn)
{
    tcEvent::AddHandler(pContext, fn);
    if (m_bFired && fn)
        fn(this, pContext, m_p1, m_p2);
}

void tcEventReemit::AddLuaHandler(void* pContext, const wxString& sScript)
{
    tcEvent::AddLuaHandler(pContext, sScript);
    if (m_bFired)
    {
        tcDebugInfo debug("AddLuaHandler");
        RunLuaHandler(pContext, sScript, m_p1, m_p2);
    }
}

void tcEventReemit::Trigger(void* p1, void* p2)
{
    tcEvent::Trigger(p1, p2);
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
