// How a data-source text appears in logs and messages.
#pragma once

#include <string>

// The data-source text as logs and messages show it: its secrets masked as
// tMaskSecrets masks them.
std::wstring tLoggableSource(const std::wstring& sSource);
