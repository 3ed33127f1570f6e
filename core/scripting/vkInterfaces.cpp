/*
 * Finds objects by name or by number and calls their methods by name. Two process-wide tables do
 * the finding and know nothing of each other: names map to registered interfaces without a lock,
 * and handles pair with live interfaces under a mutex. Destroying an interface drops its handle
 * but leaves its name entry, so the name has to go first. A typed call that no override takes is
 * turned into a string call, each argument written as text.
 */
#include "scripting/vkInterfaces.h"

#include "foundation/vkHelpers.h"

#include <iomanip>
#include <locale>
#include <map>
#include <mutex>
#include <sstream>
#include <unordered_map>

namespace
{
// Built on first use, so that an interface registered while another
// library's globals are constructed still finds it.
std::map<std::string, tcInterface*>& tInterfaceMap()
{
    static std::map<std::string, tcInterface*> map;
    return map;
}

struct tsLiveInterfaces
{
    std::mutex mutex;
    // Counting from 1 leaves 0 free as the handle of a null interface, so looking up 0 finds
    // nothing.
    std::uint64_t nNext = 1;
    std::unordered_map<std::uint64_t, tcInterface*> byHandle;
    std::unordered_map<const tcInterface*, std::uint64_t> byInterface;
};

// Never deleted: interfaces that are globals of other units may be destroyed
// after this unit's globals.
tsLiveInterfaces& tLiveInterfaces()
{
    static tsLiveInterfaces* p = new tsLiveInterfaces;
    return *p;
}
}

std::wstring tcVariant::ToArgString() const
{
    switch (m_nKind)
    {
    case KIND_EMPTY:
    case KIND_EMPTY2: return std::wstring();
    case KIND_BOOL: return m_Value.b ? L"t" : L"f";
    case KIND_INT: return std::to_wstring(m_Value.n);
    case KIND_POINTER: return tPointerToStringDec(m_Value.p);
    case KIND_FLOAT:
    case KIND_DOUBLE:
    {
        // Locale-independent, with the fewest digits that read back to the
        // same value.
        const bool bFloat = m_nKind == KIND_FLOAT;
        const double dValue = bFloat ? static_cast<double>(m_Value.f) : m_Value.d;
        std::string s;
        // The double 0.1 stops at 15 digits as "0.1", while 0.1 + 0.2 needs all 17 and gives
        // "0.30000000000000004". Infinity and NaN do not read back as themselves, so the loop runs
        // out and the last text stands.
        for (int nDigits = bFloat ? 6 : 15; nDigits <= (bFloat ? 9 : 17); ++nDigits)
        {
            std::ostringstream out;
            out.imbue(std::locale::classic());
            out << std::setprecision(nDigits) << dValue;
            s = out.str();
            std::istringstream in(s);
            in.imbue(std::locale::classic());
            double dBack = 0;
            in >> dBack;
            // A float is compared after narrowing: the double read from "0.1" differs from 0.1f
            // widened, but rounds to the same float.
            if (bFloat ? static_cast<float>(dBack) == m_Value.f : dBack == m_Value.d)
                break;
        }
        return std::wstring(s.begin(), s.end());
    }
    default: return m_sText;
    }
}

tcInterface::~tcInterface() { tReleaseInterfaceHandle(this); }

bool tcInterface::ICallMethod(const std::string&, const std::vector<std::wstring>&) { return false; }

// The fallback goes one way: ICallMethod never leads back here, so an interface that overrides
// only this method answers false to string calls, those of the registry included.
tcVariant tcInterface::ICallMethodNew(const std::string& sMethod, const std::vector<tcVariant>& aArgs)
{
    return TmpPassthroughWrapperCall(sMethod, aArgs);
}

bool tcInterface::ICallMethod0(const std::string& sMethod) { return ICallMethod(sMethod, {}); }

tcVariant tcInterface::TmpPassthroughWrapperCall(const std::string& sMethod, const std::vector<tcVariant>& aArgs)
{
    std::vector<std::wstring> asArgs;
    asArgs.reserve(aArgs.size());
    for (const tcVariant& v : aArgs)
        asArgs.push_back(v.ToArgString());
    return tcVariant(ICallMethod(sMethod, asArgs));
}

tcVariant tcInterface::ICallMethodNew0(const std::string& sMethod) { return ICallMethodNew(sMethod, {}); }

tcVariant tcInterface::ICallMethodNew1(const std::string& sMethod, const tcVariant& arg)
{
    return ICallMethodNew(sMethod, std::vector<tcVariant>{arg});
}

void tcInterfaceRegistry::RegisterNamedInterface(const std::string& sName, tcInterface* pInterface)
{
    tInterfaceMap()[sName] = pInterface;
}

void tcInterfaceRegistry::UnregisterNamedInterface(const std::string& sName) { tInterfaceMap().erase(sName); }

tcInterface* tcInterfaceRegistry::FindNamedInterface(const std::string& sName)
{
    auto& map = tInterfaceMap();
    auto it = map.find(sName);
    return it == map.end() ? nullptr : it->second;
}

bool tcInterfaceRegistry::ICallMethodInNamedInterface(const std::string& sName, const std::string& sMethod,
                                                      const std::vector<std::wstring>& asArgs)
{
    tcInterface* p = FindNamedInterface(sName);
    return p && p->ICallMethod(sMethod, asArgs);
}

bool tcInterfaceRegistry::ICallMethodInNamedInterface0(const std::string& sName, const std::string& sMethod)
{
    tcInterface* p = FindNamedInterface(sName);
    return p && p->ICallMethod(sMethod, {});
}

std::uint64_t tGetInterfaceHandle(tcInterface* pInterface)
{
    if (!pInterface)
        return 0;
    tsLiveInterfaces& t = tLiveInterfaces();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.byInterface.find(pInterface);
    if (it != t.byInterface.end())
        return it->second;
    // Numbers go 1, 2, 3: once the interface with 1 is released, the next new one gets 3, and an
    // old link carrying 1 finds nothing instead of a stranger.
    const std::uint64_t n = t.nNext++;
    t.byInterface.emplace(pInterface, n);
    t.byHandle.emplace(n, pInterface);
    return n;
}

std::wstring tGetInterfaceHandleText(tcInterface* pInterface)
{
    return std::to_wstring(tGetInterfaceHandle(pInterface));
}

tcInterface* tFindInterfaceByHandle(std::uint64_t nHandle)
{
    tsLiveInterfaces& t = tLiveInterfaces();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.byHandle.find(nHandle);
    // The lock covers the lookup only; the caller must see to it that the interface lives while
    // the pointer is used.
    return it == t.byHandle.end() ? nullptr : it->second;
}

void tReleaseInterfaceHandle(tcInterface* pInterface)
{
    tsLiveInterfaces& t = tLiveInterfaces();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.byInterface.find(pInterface);
    if (it == t.byInterface.end())
        return;
    // The handle is read through the iterator, so this erase has to come before the one that ends
    // it.
    t.byHandle.erase(it->second);
    t.byInterface.erase(it);
}
