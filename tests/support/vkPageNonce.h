// Every page the program makes carries a fresh script nonce; pages built
// twice are compared with it set aside.
#pragma once

#include <regex>
#include <string>

namespace qtest
{
inline std::string WithoutNonce(const std::string& sPage)
{
    static const std::regex rNonce("nonce-[0-9a-f]{32}|nonce=\"[0-9a-f]{32}\"");
    return std::regex_replace(sPage, rNonce, "nonce");
}
}
