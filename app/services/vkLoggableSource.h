// How a data-source text appears in logs and messages.
#pragma once

#include <string>

// The data-source text as logs and messages show it: the value of a
// password key of a connection string (PWD, Password) replaced by "***".
std::wstring tLoggableSource(const std::wstring& sSource);
