#include "foundation/vkDebug.h"

// Minimal form until the trace maps land: scopes record nothing.
tcDebugInfo::tcDebugInfo(const char* sName) : m_sName(sName ? sName : "") {}
tcDebugInfo::~tcDebugInfo() {}
tcDebugContext::tcDebugContext(const wchar_t* sName) : m_sName(sName ? sName : L"") {}
tcDebugContext::~tcDebugContext() {}
std::wstring tDebugContextString() { return std::wstring(); }
