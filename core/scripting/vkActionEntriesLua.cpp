/*
 * Runs Lua scripts over a list of entries, either from chosen files or from one script text.
 * Configuring must come first: it fills the list of paths or the compiled key that the per-entry
 * step then uses. That step hands the entry, and for some actions a node, to the script through
 * the globals gCurrentEntry and gCurrentNode, not as arguments. The two node actions look the
 * entry up in m_mapNodes and run once for each node listed there.
 */
#include "scripting/vkActionEntriesLua.h"

#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkNode.h"
#include "scripting/vkLua.h"
#include "model/vkLuaCurrent.h"
#include "scripting/vkLuaExecute.h"
#include "scripting/vkView.h"

#include <wx/defs.h>

namespace
{
// The dangerous-operation question: No is the default button, only Yes goes
// on; without a user it is not asked and the run goes ahead.
bool tConfirmDangerous(const std::wstring& sDetails)
{
    if (tAppNoUserInteraction())
        return true;
    const std::wstring sText = tLocText("GENERIC_CONFIRM_DANGEROUS") + L"\n\n" + sDetails;
    return tPromptMessageBox(sText, tLocText("MESSAGETITLE_WARNING"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
                             wxNO) == wxYES;
}

std::vector<std::wstring> tChooseLuaFiles() { return tDlgFileOpenMulti(L"*.lua", L"", L"", true); }

// Steps shared by the text actions: the view's "Script" value when a view
// is set, then the compiled chunk. bConfirm asks in between.
bool tConfigureScriptText(tcView* pView, tcDocument* pDoc, tcProperties* pProperties, bool bConfirm,
                          std::wstring& sScript, std::string& sKey)
{
    // Without a view, the text already in sScript is used, so it must have been set before
    // configuring.
    if (pView)
    {
        if (!pView->DoGetData(pDoc, pProperties))
            return false;
        sScript = pView->GetValue(L"Script");
    }
    if (sScript.empty())
        return false;
    if (bConfirm && !tConfirmDangerous(L"Entry Lua script will be run, are you sure?"))
        return false;
    // Compiled once here, then run by key for each entry. An empty key means the compile failed,
    // and returning false cancels the run before an entry is touched.
    sKey = tcLuaCompiler::Precompile(sScript);
    if (sKey.empty())
    {
        vkLogVisibleWarning(L"Lua Compile Error");
        return false;
    }
    return true;
}

// Runs a script file's function "main" without arguments; errors are
// reported by the runner, the result is ignored.
void tRunLuaFileMain(const std::wstring& sPath)
{
    wxString sResult;
    tLuaExecuteScriptFromFile(sPath, sResult, "main", 0);
}
}  // namespace

// tcActionEntriesLua --------------------------------------------------------

std::wstring tcActionEntriesLua::GetName() const { return L"Lua-entry-script"; }

bool tcActionEntriesLua::InitialConfigure(tcDocument*, tcProperties*)
{
    // The choice is stored before the question below, so after a No the list stays filled; only
    // the false result stops the run.
    m_asScripts = tChooseLuaFiles();
    if (m_asScripts.empty())
        return false;
    std::wstring sDetails = L"The following Lua script(s) will be run, are you sure?\n\n";
    for (const std::wstring& sPath : m_asScripts)
        sDetails += L"\n" + sPath;
    return tConfirmDangerous(sDetails);
}

void tcActionEntriesLua::DoStuffToEntry(tcDocument*, tcEntry* pEntry, int nPass)
{
    // With two files, pass 0 runs the first and pass 1 the second; a pass outside the list does
    // nothing.
    if (nPass < 0 || static_cast<size_t>(nPass) >= m_asScripts.size())
        return;
    const std::wstring& sPath = m_asScripts[static_cast<size_t>(nPass)];
    gCurrentEntry = pEntry;
    // The entry itself serves as the current node, since this action has no node list.
    gCurrentNode = pEntry;
    vkLogN(L"LuaEntry[%d]%s{", nPass, sPath.c_str());
    tRunLuaFileMain(sPath);
    tcLog::LogStr(std::string("}"), true);
    gCurrentEntry = nullptr;
    gCurrentNode = nullptr;
}

// One pass per chosen file, so an entry goes through all the files before the next entry starts.
unsigned tcActionEntriesLua::GetNumPasses() const { return static_cast<unsigned>(m_asScripts.size()); }

// tcActionEntriesLuaStr -----------------------------------------------------

std::wstring tcActionEntriesLuaStr::GetName() const { return L"Lua-entry-script-mem"; }

bool tcActionEntriesLuaStr::InitialConfigure(tcDocument* pDoc, tcProperties* pProperties)
{
    return tConfigureScriptText(m_pView, pDoc, pProperties, true, m_sScript, m_sKey);
}

void tcActionEntriesLuaStr::DoStuffToEntry(tcDocument*, tcEntry* pEntry, int)
{
    // Only the current entry is set and put back afterwards; gCurrentNode is left as it was.
    tcEntry* pOldEntry = gCurrentEntry;
    gCurrentEntry = pEntry;
    if (!m_sKey.empty())
        tcLuaCompiler::ExecCompiled(m_sKey);
    gCurrentEntry = pOldEntry;
}

// tcActionEntriesLuaNodeStr -------------------------------------------------

bool tcActionEntriesLuaNodeStr::InitialConfigure(tcDocument* pDoc, tcProperties* pProperties)
{
    return tConfigureScriptText(m_pView, pDoc, pProperties, false, m_sScript, m_sKey);
}

void tcActionEntriesLuaNodeStr::DoStuffToEntry(tcDocument*, tcEntry* pEntry, int)
{
    // An entry without nodes in the map is normal and is skipped without a message.
    auto it = m_mapNodes.find(pEntry);
    if (it == m_mapNodes.end())
        return;
    for (tcNode* pNode : it->second)
    {
        tcLuaCurrentKeeper keep;
        gCurrentEntry = pEntry;
        gCurrentNode = pNode;
        if (!m_sKey.empty())
            tcLuaCompiler::ExecCompiled(m_sKey);
    }
}

// tcActionEntriesLuaNode ----------------------------------------------------

bool tcActionEntriesLuaNode::InitialConfigure(tcDocument*, tcProperties*)
{
    m_asScripts = tChooseLuaFiles();
    return !m_asScripts.empty();
}

void tcActionEntriesLuaNode::DoStuffToEntry(tcDocument*, tcEntry* pEntry, int)
{
    auto it = m_mapNodes.find(pEntry);
    if (it == m_mapNodes.end())
        return;
    for (tcNode* pNode : it->second)
    {
        // Taken before the globals change, and anew for each node.
        tcLuaCurrentKeeper keep;
        for (const std::wstring& sPath : m_asScripts)
        {
            // Set again before each file, so that a script that changed the globals does not
            // affect the next one. Three nodes and two files give six runs, node by node.
            gCurrentEntry = pEntry;
            gCurrentNode = pNode;
            tRunLuaFileMain(sPath);
        }
    }
}
