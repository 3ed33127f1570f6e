// Helpers shared by the foundation tests.
#pragma once

#include "foundation/vkUtils.h"

#include "vkTestSupport.h"

#include <string>

namespace qfound
{
// A path or text from UTF-8 as the library takes it.
inline std::wstring W(const std::string& s) { return tFromUTF8(s); }

// Runs the event loop until the condition holds or about 10 s have passed.
template <class tfCondition>
bool tWaitFor(tfCondition fCondition)
{
    for (int i = 0; i < 1000 && !fCondition(); ++i)
        qtest::PumpEvents(10);
    return fCondition();
}
}
