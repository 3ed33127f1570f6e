// No user for a test's length (message boxes answer their default), and
// the program's setting as it was afterwards: later tests may ask one.
#pragma once

#include "foundation/vkAppContext.h"

namespace qtest
{
class tcWithoutUser
{
public:
    tcWithoutUser() : m_bWas(tApp()->GetNoUserInteraction()) { tApp()->SetNoUserInteraction(true); }
    ~tcWithoutUser() { tApp()->SetNoUserInteraction(m_bWas); }
    tcWithoutUser(const tcWithoutUser&) = delete;
    tcWithoutUser& operator=(const tcWithoutUser&) = delete;

private:
    bool m_bWas;
};
} // namespace qtest
