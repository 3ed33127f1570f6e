// A class bound only for the tests of the binding conventions: one member of
// each kind the conventions treat differently.
#pragma once

#include "lua/vkLuaBindingSupport.h"
#include "model/vkEvent.h"

#include <wx/string.h>

#include <stdexcept>
#include <string>

class tcApiProbe
{
public:
    tcApiProbe() { ++s_nLive; }
    virtual ~tcApiProbe() { --s_nLive; }

    unsigned int GetID() const { return m_uID; }
    void SetID(unsigned int uID) { m_uID = uID; }
    void SetInt(int n) { m_nValue = n; }
    bool Flag(bool b = true) { return b; }
    int Over(int a) { return a; }
    int Over(int a, int b) { return a * 100 + b; }
    std::wstring Echo(const wchar_t* s) { return s; }
    void Upper(std::wstring& s)
    {
        for (wchar_t& c : s)
            c = static_cast<wchar_t>(towupper(c));
    }
    void Exclaim(wxString& s) { s += L"!"; }
    wxString Join(const wxString& a, const std::wstring& b) { return a + L"|" + b; }
    // Decodes many further texts, as an operation that runs other
    // conversions does, before it reads its own argument.
    std::wstring KeepAcross(const wchar_t* s);
    int Throw() { throw std::runtime_error("probe failed"); }

    unsigned int m_uID = 0;
    int m_nValue = 0;
    std::wstring m_sName;
    tcApiProbe* m_pNext = nullptr;

    static int s_nLive;
};

// A derived class whose variable has the name of a base method: in Lua the
// variable is found first, as in C++.
class tcApiProbeChild : public tcApiProbe
{
public:
    int Echo = 7;
};

extern tcApiProbe* g_pProbe;
extern tcEvent g_ProbeEvent;

#ifdef QUARN_TOLUA_GENERATED
#define TOLUA_DISABLE_tolua_set_g_ProbeEvent
QUARN_LUA_EVENT_SETTER(g_ProbeEvent)
#endif
