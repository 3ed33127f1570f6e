#include "export/vkStyleModifier.h"

#include "model/vkScriptRunner.h"
#include "model/vkStyle.h"

#include <wx/string.h>

#include <map>
#include <set>

const wchar_t* const g_sStyleModifierKind = L"Styles/LuaModifier";

namespace
{
// Which text each handle was compiled from, and the texts that did not
// compile (so that they are not compiled, and warned about, again).
std::map<std::string, std::wstring>& tHandleTexts()
{
    static std::map<std::string, std::wstring> s_map;
    return s_map;
}

std::set<std::wstring>& tFailedTexts()
{
    static std::set<std::wstring> s_set;
    return s_set;
}

const std::string g_sNoHandle;
}

bool tStyleModifierMayRun(tcDocument* pDoc, const tcStyle* pStyle, bool bNoLuaTransforms)
{
    if (!pStyle || pStyle->m_sLuaModifier.empty() || bNoLuaTransforms)
        return false;
    auto pfnTrusted = tGetScriptRunner().pfnIsDocumentScriptTrusted;
    return pfnTrusted && pfnTrusted(pDoc, g_sStyleModifierKind, pStyle->m_sLuaModifier);
}

const std::string& tStyleModifierCompile(tcStyle* pStyleInSet)
{
    if (!pStyleInSet)
        return g_sNoHandle;
    tcLuaLock lock(tLuaMutex());
    const std::wstring& sScript = pStyleInSet->m_sLuaModifier;
    if (!pStyleInSet->m_sCompiledHandle.empty())
    {
        auto it = tHandleTexts().find(pStyleInSet->m_sCompiledHandle);
        if (it != tHandleTexts().end() && it->second == sScript)
            return pStyleInSet->m_sCompiledHandle;
        // Compiled from another text: the modifier was edited.
        pStyleInSet->m_sCompiledHandle.clear();
    }
    if (sScript.empty() || tFailedTexts().count(sScript))
        return pStyleInSet->m_sCompiledHandle;
    auto pfnPrecompile = tGetScriptRunner().pfnPrecompile;
    const std::string sHandle = pfnPrecompile ? pfnPrecompile(sScript) : std::string();
    if (sHandle.empty())
        tFailedTexts().insert(sScript);
    else
        tHandleTexts()[sHandle] = sScript;
    pStyleInSet->m_sCompiledHandle = sHandle;
    return pStyleInSet->m_sCompiledHandle;
}

std::wstring tStyleModifierHandleText(const std::string& sHandle)
{
    tcLuaLock lock(tLuaMutex());
    auto it = tHandleTexts().find(sHandle);
    return it == tHandleTexts().end() ? std::wstring() : it->second;
}

int tStyleModifierRun(tcDocument* pDoc, const tcStyle* pStyle)
{
    if (!pStyle)
        return -1;
    tcLuaLock lock(tLuaMutex());
    // A text that did not compile fails without being compiled again.
    if (pStyle->m_sCompiledHandle.empty() && tFailedTexts().count(pStyle->m_sLuaModifier))
        return -1;
    // The compiled chunk is not run directly: it would see the whole
    // state. The gate runs the same text confined, from its own cache of
    // compiled chunks, so a text is still compiled only once.
    auto pfnRun = tGetScriptRunner().pfnRunStyleModifier;
    return pfnRun ? pfnRun(pDoc, g_sStyleModifierKind, wxString(pStyle->m_sLuaModifier)) : -1;
}
