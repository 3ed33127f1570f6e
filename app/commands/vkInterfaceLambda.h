// tcInterfaceLambda: a named interface whose methods are functions in a
// table, called with variant arguments. It answers string calls with false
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
    using tfMethod = std::function<tcVariant(const std::vector<tcVariant>&)>;

    // Sets the method's function; an earlier one under that name is replaced.
    void AddMethod(const std::string& sMethod, tfMethod fMethod) { m_Methods[sMethod] = std::move(fMethod); }
    bool HasMethod(const std::string& sMethod) const { return m_Methods.count(sMethod) != 0; }

    bool ICallMethod(const std::string&, const std::vector<std::wstring>&) override { return false; }
    // The method's result; a false boolean for an unknown method.
    tcVariant ICallMethodNew(const std::string& sMethod, const std::vector<tcVariant>& aArgs) override
    {
        auto it = m_Methods.find(sMethod);
        return it == m_Methods.end() ? tcVariant(false) : it->second(aArgs);
    }

private:
    std::map<std::string, tfMethod> m_Methods;
};
