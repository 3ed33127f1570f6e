#include "foundation/vkDebug.h"

#include "foundation/vkThreads.h"
#include "foundation/vkUtils.h"

#include <map>

std::atomic<uint32_t> g_uPauseDebugContexts{0};

namespace
{
typedef std::map<std::wstring, uint32_t> tContextMap;
typedef std::map<std::string, uint32_t> tFunctionMap;

// Scopes open during library start-up, before other statics exist, and may
// still close in exit hooks after them; so the maps are made on first use
// and never destroyed.
tContextMap& tContexts()
{
    static tContextMap* pMap = new tContextMap;
    return *pMap;
}

tFunctionMap& tFunctions()
{
    static tFunctionMap* pMap = new tFunctionMap;
    return *pMap;
}

bool tPaused() { return g_uPauseDebugContexts.load(std::memory_order_relaxed) != 0; }

template <class M, class K>
void tEnter(M& map, const K& sName)
{
    tcMutexRecursiveLocker lock(tTraceLock());
    ++map[sName];
}

template <class M, class K>
void tLeave(M& map, const K& sName)
{
    tcMutexRecursiveLocker lock(tTraceLock());
    auto it = map.find(sName);
    if (it == map.end())
        return;
    if (it->second > 1)
        --it->second;
    else
        map.erase(it);
}
}

void tDebugContextEnter(const wchar_t* sName)
{
    if (!sName || tPaused())
        return;
    tEnter(tContexts(), std::wstring(sName));
}

void tDebugContextLeave(const wchar_t* sName)
{
    if (!sName || tPaused())
        return;
    tLeave(tContexts(), std::wstring(sName));
}

void tDebugContextEnter(const char* sName)
{
    if (!sName || tPaused())
        return;
    tEnter(tFunctions(), std::string(sName));
}

void tDebugContextLeave(const char* sName)
{
    if (!sName || tPaused())
        return;
    tLeave(tFunctions(), std::string(sName));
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
    tcMutexRecursiveLocker lock(tTraceLock());
    std::wstring s;
    for (const auto& entry : tContexts())
    {
        if (!s.empty())
            s += L',';
        s += entry.first;
    }
    for (const auto& entry : tFunctions())
    {
        if (!s.empty())
            s += L',';
        s += tFromUTF8(entry.first);
    }
    return s;
}
