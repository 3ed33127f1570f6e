// The link token: 32 hexadecimal digits, random per process. Links that run
// code or change data end in "?wqt=" plus the token; the program's own page
// generators append it, so a pasted or imported link, made outside this
// process, cannot carry it. Thread-safe.
#pragma once

#include <string>

// The token, made on first use and unchanged for the life of the process.
const std::wstring& tGetLinkToken();
// "?wqt=" followed by the token, for page generators to append.
std::wstring tLinkTokenSuffix();
// Appends the suffix to the link.
std::wstring tAddLinkToken(const std::wstring& sLink);
// True when the link ends in the suffix with this process's token; the
// suffix is then removed from sLink. Otherwise false and sLink unchanged.
bool tStripLinkToken(std::wstring& sLink);
