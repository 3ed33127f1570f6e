#include "filters/vkFilterLua.h"

#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "model/vkLuaCurrent.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkScriptRunner.h"

#include <wx/string.h>

const _tGUID& tcFilterLua::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterLua;
}

bool tcFilterLua::RunMain(long& nValue)
{
    auto pfnRunFile = tGetScriptRunner().pfnRunScriptFile;
    if (!pfnRunFile)
        return false;
    wxString sResult;
    const int nStatus = pfnRunFile(wxString(m_sScriptFile), sResult, "main", 0);
    // After an error the result holds the message, which is no result of
    // the script's (a message such as "5" must not read as a number).
    if (nStatus != 0)
        return false;
    return sResult.ToLong(&nValue, 10);
}

bool tcFilterLua::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    tcDebugInfo dbg("LuaFil");
    if (m_nMode != 0 && m_nMode != 1)
        return true;
    // The current objects are read by the script and by anything else that
    // runs Lua; holding the state's lock keeps them ours until put back.
    tcLuaLock lock(tLuaMutex());
    tcLuaCurrentKeeper keep;
    gCurrentEntry = dynamic_cast<tcEntry*>(tGetNodeEntry(pNode));
    if (m_nMode == 1)
        return Pass_Element(pNode, pHighlights);
    gCurrentNode = pNode;
    long nValue = 0;
    return !RunMain(nValue) || nValue != 0;
}

bool tcFilterLua::Pass_Element(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    if (!pNode)
        return false;
    tcLuaLock lock(tLuaMutex());
    gCurrentNode = pNode;
    long nValue = 0;
    bool bAny = RunMain(nValue) && nValue != 0;
    if (bAny && pHighlights)
        tAddNodeHighlight(*pHighlights, pNode);
    for (tcNode* pChild : pNode->GetChildren())
        if (pChild && Pass_Element(pChild, pHighlights))
            bAny = true;
    return bAny;
}

std::wstring tcFilterLua::GetFilterString()
{
    const wchar_t* sMode = m_nMode == 0 ? L"Lua" : m_nMode == 1 ? L"Lua:Element" : L"?";
    return std::wstring(sMode) + L"[" + tFilenameGetNameWithoutPath(m_sScriptFile) + L"]";
}
