// tcInterfaceLambda: a named interface whose methods are functions kept by
// name, called with variant arguments. It answers string calls with false
// and does nothing, so links and menus use the variant kind for it.
#pragma once

#include "scripting/vkInterfaces.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class tcInterfaceLambda : public tcInterface
{
public:
    using tfCall = std::function<void()>;
    using tfCallWithArgs = std::function<void(const std::vector<tcVariant>&)>;
    // A method that answers with its own result.
    using tfMethod = std::function<tcVariant(const std::vector<tcVariant>&)>;

    // Each setter replaces an earlier function under that name in its map.
    void AddCall(const std::string& sMethod, tfCall fCall) { m_mapCalls[sMethod] = std::move(fCall); }
    void AddCallWithArgs(const std::string& sMethod, tfCallWithArgs fCall)
    {
        m_mapCallsWithArgs[sMethod] = std::move(fCall);
    }
    void AddMethod(const std::string& sMethod, tfMethod fMethod) { m_mapMethods[sMethod] = std::move(fMethod); }
    bool HasMethod(const std::string& sMethod) const
    {
        return m_mapCalls.count(sMethod) || m_mapCallsWithArgs.count(sMethod) || m_mapMethods.count(sMethod);
    }

    bool ICallMethod(const std::string&, const std::vector<std::wstring>&) override { return false; }
    // The no-argument call of that name first, then the one with arguments
    // (each a true boolean), then a method answering its own result; a
    // false boolean for a name in none of them.
    tcVariant ICallMethodNew(const std::string& sMethod, const std::vector<tcVariant>& aArgs) override
    {
        auto itCall = m_mapCalls.find(sMethod);
        if (itCall != m_mapCalls.end())
        {
            if (itCall->second)
                itCall->second();
            return tcVariant(true);
        }
        auto itArgs = m_mapCallsWithArgs.find(sMethod);
        if (itArgs != m_mapCallsWithArgs.end())
        {
            if (itArgs->second)
                itArgs->second(aArgs);
            return tcVariant(true);
        }
        auto it = m_mapMethods.find(sMethod);
        return it == m_mapMethods.end() || !it->second ? tcVariant(false) : it->second(aArgs);
    }

protected:
    std::map<std::string, tfCall> m_mapCalls;
    std::map<std::string, tfCallWithArgs> m_mapCallsWithArgs;

private:
    std::map<std::string, tfMethod> m_mapMethods;
};
