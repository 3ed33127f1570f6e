#include "selftest/vkSelfTestTools.h"

#include "export/vkExportHTML.h"
#include "export/vkExportText.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFile.h"
#include "foundation/vkFormat.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkUtils.h"
#include "io/vkExportOptions.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkStyle.h"
#include "settings/vkAppProperties.h"
#include "options/vkDlgProperties.h"
#include "settings/vkOptions.h"
#include "services/vkDefaultDTDs.h"
#include "services/vkFrameFace.h"

#include <wx/filename.h>
#include <wx/utils.h>

#include <algorithm>
#include <memory>
#include <set>

namespace
{
const wchar_t* const kPath = L"/InternalTests/BulkExport";

// The folders default below the user's documents folder, not a drive
// letter that does not exist here.
std::wstring tBulkExportDefaultFolder(const wchar_t* sLeaf)
{
    std::wstring s = tPathCombineW(tGetUserDocumentsFolder(), L"wqTest");
    s = tPathCombineW(s, sLeaf);
    tStrPathAddBackslashW(s);
    return s;
}

// One switch of the combination number: the bit, the letters on and off.
struct tsSwitchLetter
{
    unsigned nBit;
    wchar_t cOn;
    wchar_t cOff;
};
// In the order the letters stand in the output name.
const tsSwitchLetter s_aLetters[] = {
    {3, L'U', L'u'}, {0, L'~', L'-'}, {1, L'D', L'd'}, {2, L'N', L'n'},
    {4, L'E', L'e'}, {5, L'X', L'x'}, {6, L'A', L'a'},
};

void tApplySwitches(SExportOptions& o, unsigned m)
{
    o.bExpandTildes = (m & 1) != 0;
    o.bTimestamps = (m & 2) != 0;
    o.bNotes = (m & 4) != 0;
    o.bUsernames = (m & 8) != 0;
    o.bEntities = (m & 16) != 0;
    o.bNoTransforms = (m & 32) != 0;
    o.bShowAll = (m & 64) != 0;
}

// The path below the input folder when it lies there (exact first, then
// ignoring case), as one valid file name.
std::wstring tBaseName(const std::wstring& sFile, const std::wstring& sInFolder)
{
    std::wstring s = sFile;
    if (s.compare(0, sInFolder.size(), sInFolder) == 0)
        s = s.substr(sInFolder.size());
    else if (s.size() >= sInFolder.size() &&
             wxString(s.substr(0, sInFolder.size())).IsSameAs(wxString(sInFolder), false))
        s = s.substr(sInFolder.size());
    return tMakeValidFilenameW(s);
}

void tWriteUTF8(FILE* pFile, const std::wstring& s)
{
    const std::string s8 = tToUTF8(s);
    if (!s8.empty())
        fwrite(s8.data(), 1, s8.size(), pFile);
}

// The end of one run, however it ends: the dialog goes and the switch of
// the application comes back.
class tcBulkExportRun
{
public:
    tcBulkExportRun() : m_bOldNoUser(g_App.GetNoUserInteraction()) { g_App.SetNoUserInteraction(true); }
    ~tcBulkExportRun()
    {
        m_Progress.Done();
        g_App.SetNoUserInteraction(m_bOldNoUser);
    }
    tcProgressDialog m_Progress;

private:
    bool m_bOldNoUser;
};

// True when the test is to go on (no update due, or the user did not
// cancel).
bool tProgress(tcProgressDialog& progress, unsigned nPos, const std::wstring& sText)
{
    if (!progress.ShouldUpdate())
        return true;
    return progress.Update(nPos, sText);
}

// Logs the memory figures; true when the working set is over the guard.
bool tMemoryGuard()
{
    tcProcessMemoryInfo mem;
    if (!mem.GetMemUsageInfo())
        return false;
    vkLog(L"MEMINFO:WorkingSetSize=%s (Peak=%s)", tCommafyIntC(mem.m_uWorkingSetSize).c_str(),
          tCommafyIntC(mem.m_uPeakWorkingSetSize).c_str());
    vkLog(L"MEMINFO:PagefileUsage=%s (Peak=%s)", tCommafyIntC(mem.m_uPagefileUsage).c_str(),
          tCommafyIntC(mem.m_uPeakPagefileUsage).c_str());
    if (mem.m_uWorkingSetSize <= 2500000000ull)
        return false;
    vkLogVisibleWarning(L"CANCELLING DUE TO HIGH MEMORY USAGE");
    vkLogVisibleWarning(L"MEMINFO:WorkingSetSize=%llu", static_cast<unsigned long long>(mem.m_uWorkingSetSize));
    vkLogVisibleWarning(L"MEMINFO:PeakWorkingSetSize=%llu",
                        static_cast<unsigned long long>(mem.m_uPeakWorkingSetSize));
    vkLogVisibleWarning(L"MEMINFO:PagefileUsage=%llu", static_cast<unsigned long long>(mem.m_uPagefileUsage));
    vkLogVisibleWarning(L"MEMINFO:PeakPagefileUsage=%llu", static_cast<unsigned long long>(mem.m_uPeakPagefileUsage));
    return true;
}

void tCloseDocument(tiFrameFace* pFrame)
{
    if (tcDocument* pDoc = g_App.GetCurrentDoc())
        pDoc->ClearDirty();
    pFrame->TryCloseCurrentDocument();
}

// Exports one document; false when the test is to end (cancel, memory).
bool tBulkExportDocument(tiFrameFace* pFrame, tcBulkExportRun& run, const std::wstring& sFile, unsigned f,
                         const std::wstring& sIn, const std::wstring& sOut)
{
    tcProperties* pOptions = tGetOptions();
    const bool bOverwrite = pOptions->GetBool(kPath, L"OverwriteIfExists", false);
    const bool bHTML = pOptions->GetBool(kPath, L"DoHTML", true);
    const bool bText = pOptions->GetBool(kPath, L"DoText", true);
    const bool bLua = pOptions->GetBool(kPath, L"DoLua", false);
    const unsigned nMask = pOptions->GetInt(kPath, L"DoTheseExportOptionFlags", 2147483647u);

    tcDocument* pDoc = g_App.GetCurrentDoc();
    const std::wstring sBase = tBaseName(sFile, sIn);
    tcProgressDialog& progress = run.m_Progress;

    if (bLua)
    {
        vkLog(L"EXPORT_LUA:%s", sFile.c_str());
        const std::wstring sLuaFile = sOut + sBase + L".lua";
        if (!tProgress(progress, f * 128, sLuaFile))
            return false;
        if (FILE* pFile = tCreateUTF8TextFile(sLuaFile, false))
        {
            tExportLuaStatistics_Text(pDoc, pFile);
            tCloseTextFile(pFile);
        }
        vkLog(L"EXPORT_LUA_DONE:%s", sFile.c_str());
    }

    const int nStyleSets = pDoc->GetNumStyleSets();
    tcDictionary* pRoot = pDoc->GetDictionary();
    const int nSections = pRoot ? pRoot->GetNumLanguages() : 0;
    for (int s = 0; s < nStyleSets; ++s)
    {
        std::set<unsigned> setDone;
        for (unsigned c = 0; c < 128; ++c)
        {
            const unsigned m = c & nMask;
            if (!setDone.insert(m).second)
                continue;
            SExportOptions options;
            tApplySwitches(options, m);
            const std::wstring sName = tBulkExportOutputName(sBase, s, nStyleSets, m);
            pDoc->SetCurrentStyleSet(s);
            if (bText)
            {
                const std::wstring sPath = sOut + sName + L".txt";
                vkLog(L"tExportTextFile:%s [Flags=%d]", sPath.c_str(), static_cast<int>(m));
                if (!tProgress(progress, f * 128 + m, wxString::Format(L"[%08x]%s", m, sPath.c_str()).ToStdWstring()))
                    return false;
                if (bOverwrite || !wxFileName::FileExists(sPath))
                {
                    tExportTextFile(pDoc, sPath, pDoc->GetStyleSet(s), options);
                    wxMilliSleep(5);
                }
            }
            if (bHTML)
            {
                for (int k = 1; k <= nSections; ++k)
                {
                    const std::wstring sPath = sOut + sName + wxString::Format(L"_%d", k).ToStdWstring() + L".html";
                    vkLog(L"tExportHTML:%s", sPath.c_str());
                    if (!tProgress(progress, f * 128 + m,
                                   wxString::Format(L"[%08x]%s", m, sPath.c_str()).ToStdWstring()))
                        return false;
                    if (bOverwrite || !wxFileName::FileExists(sPath))
                    {
                        Test_ExportHTML(pDoc, pRoot->GetLanguage(k - 1), sPath.c_str());
                        wxMilliSleep(5);
                    }
                }
            }
            tcLog::LogStr("tExportTextFile:Done", true);
            if (tMemoryGuard())
            {
                tCloseDocument(pFrame);
                return false;
            }
        }
    }
    return true;
}
}  // namespace

void tBulkExportDeclareSettings()
{
    tcProperties* p = tGetOptions();
    p->AddProperty(tTYPE_BOOL, kPath, L"OverwriteIfExists", L"0");
    p->AddProperty(tTYPE_BOOL, kPath, L"DoHTML", L"1");
    p->AddProperty(tTYPE_BOOL, kPath, L"DoText", L"1");
    p->AddProperty(tTYPE_BOOL, kPath, L"DoLua", L"0");
    p->AddProperty(tTYPE_INTEGER, kPath, L"DoTheseExportOptionFlags", L"2147483647",
                   L"Enable exporting of the respective option given by the bitflag position, with the setting both "
                   L"off and on .. this is a bit confusing, but basically if you e.g. set this to '0100 0001' you "
                   L"should get four output files - with and without 'expand tildes' and 'show all' - and all other "
                   L"settings 'off'.");
    p->AddProperty(tTYPE_STRING, kPath, L"InFolder", tBulkExportDefaultFolder(L"FILES"),
                   L"We'll look recursively here for wqdict, wqtbase, wqdatabase etc. files. Should have trailing "
                   L"slash!",
                   tMETATYPE_FOLDER);
    p->AddProperty(tTYPE_STRING, kPath, L"OutFolder", tBulkExportDefaultFolder(L"OUT"),
                   L"Output files will be generated here. Should have trailing slash! Should be different to input "
                   L"folder.",
                   tMETATYPE_FOLDER);
}

std::wstring tBulkExportOutputName(const std::wstring& sBase, int nStyleSet, int nNumStyleSets, unsigned nFlags)
{
    std::wstring s = sBase + L"_";
    if (nNumStyleSets > 1)
        s += wxString::Format(L"(%d)", nStyleSet + 1).ToStdWstring();
    s += wxString::Format(L"_#%08x#_", nFlags).ToStdWstring();
    for (const tsSwitchLetter& l : s_aLetters)
        s += (nFlags & (1u << l.nBit)) ? l.cOn : l.cOff;
    return s;
}

void tBulkExportTest()
{
    tcDebugInfo debug("tBulkExportTest");
    vkLog(L"tBulkExportTest");
    tiFrameFace* pFrame = tFrameFace();
    if (g_App.GetCurrentDoc())
    {
        vkLogVisibleWarning(L"Please close open document first");
        return;
    }
    tBulkExportDeclareSettings();
    tcProperties* pOptions = tGetOptions();
    if (!g_App.GetNoUserInteraction() && tPromptMayShowModal() && pFrame)
    {
        CDlgProperties dlg(pFrame->GetFrame(), pOptions, L"OPTIONS", kPath, L"", L"");
        dlg.ShowModal();
    }
    std::wstring sIn = pOptions->GetString(kPath, L"InFolder", tBulkExportDefaultFolder(L"FILES")).ToStdWstring();
    std::wstring sOut = pOptions->GetString(kPath, L"OutFolder", tBulkExportDefaultFolder(L"OUT")).ToStdWstring();
    tStrPathAddBackslashW(sIn);
    tStrPathAddBackslashW(sOut);
    tEnsureFolderTreeExists(sOut);
    if (!wxFileName::DirExists(sIn))
    {
        vkLogVisibleWarning(L"'In' folder not present [%s]", sIn.c_str());
        return;
    }
    if (!wxFileName::DirExists(sOut))
    {
        vkLogVisibleWarning(L"'Out' folder not present [%s]", sOut.c_str());
        return;
    }
    std::vector<std::wstring> asFiles;
    for (const wchar_t* sPattern : {L"*.wqdict", L"*.wqtbase", L"*.wqdatabase"})
        tFindAllFilesW(asFiles, sIn, sPattern, true);
    if (asFiles.empty())
    {
        vkLogVisibleWarning(L"No input files in the test folder (%s)", sIn.c_str());
        return;
    }
    // Documents open through the main frame only.
    if (!pFrame)
        return;

    tcBulkExportRun run;
    run.m_Progress.Init(tLocText("GENERIC_PLEASEWAIT"), std::wstring(126, L' '),
                        static_cast<unsigned>(asFiles.size() * 128), 237);
    for (unsigned f = 0; f < asFiles.size(); ++f)
    {
        const std::wstring& sFile = asFiles[f];
        vkLog(L"DOFILE:%s", sFile.c_str());
        if (!wxFileName::FileExists(sFile))
            continue;
        // A copy: the opening wipes the name it is given (it may hold a
        // password).
        std::wstring sOpen = sFile;
        pFrame->OpenDocument(sOpen, true, false);
        if (!g_App.GetCurrentDoc())
        {
            vkLog(L"DONE:%s", sFile.c_str());
            continue;
        }
        if (!tBulkExportDocument(pFrame, run, sFile, f, sIn, sOut))
            return;
        tCloseDocument(pFrame);
        vkLog(L"DONE:%s", sFile.c_str());
    }
    tcLog::LogStr("tBulkExportTest:Done", true);
}

void tExportLuaStatistics_Text(tcDocument* pDoc, FILE* pFile)
{
    if (!pDoc || !pFile)
        return;
    for (int s = 0; s < pDoc->GetNumStyleSets(); ++s)
    {
        tcStyles* pStyles = pDoc->GetStyleSet(s);
        if (!pStyles)
            continue;
        const wchar_t* sSetName = pStyles->GetName();
        for (unsigned i = 0; i < pStyles->GetNumStyles(); ++i)
        {
            const tcStyle* pStyle = pStyles->GetStyle(i);
            if (!pStyle || !pStyle->HasLuaModifier())
                continue;
            std::wstring sOwner;
            if (pStyle->GetType() == STYLE_ELEMENT)
            {
                if (const tcElement* pElement = static_cast<const tcStyleElement*>(pStyle)->pElement)
                    sOwner = pElement->GetName();
            }
            else if (pStyle->GetType() == STYLE_ATTRIBUTE)
            {
                const auto* pAttrStyle = static_cast<const tcStyleAttribute*>(pStyle);
                if (pAttrStyle->pElement && pAttrStyle->pAttribute)
                    sOwner = std::wstring(pAttrStyle->pElement->GetName()) + L"::" + pAttrStyle->pAttribute->GetName();
            }
            tWriteUTF8(pFile, L"-- StylesName: " + std::wstring(sSetName ? sSetName : L"") + L"\n");
            tWriteUTF8(pFile, L"-- Owner: " + sOwner + L"\n");
            tWriteUTF8(pFile, std::wstring(pStyle->GetLuaModifier()) + L"\n\n\n");
        }
    }
    tcLog::LogStr("STATS_LUA:Attributes", true);
    if (tcDTD* pDTD = pDoc->GetDTD())
    {
        for (unsigned e = 0; e < pDTD->GetNumElements(); ++e)
        {
            tcElement* pElement = pDTD->GetElement(static_cast<int>(e));
            if (!pElement)
                continue;
            for (unsigned a = 0; a < pElement->GetNumAttributes(); ++a)
            {
                tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(a));
                if (!pAttr || pAttr->GetType() != ATTR_LUASCRIPT)
                    continue;
                tWriteUTF8(pFile, L"-- Owner: " + std::wstring(pElement->GetName()) + L"::" + pAttr->GetName() + L"\n");
                tWriteUTF8(pFile, L"-- DefType: " + std::wstring(tGetAttrDefaultTypeString(pAttr->GetDefaultType())) +
                                      L"\n");
                const std::wstring sScript = pAttr->GetDefaultType() == ATTRDEF_FIXED ? pAttr->GetDefault() : L"";
                tWriteUTF8(pFile, sScript + L"\n\n\n");
            }
        }
    }
    tcLog::LogStr("STATS_LUA:DocProperties", true);
    if (tcProperties* pProps = pDoc->GetProperties())
    {
        for (const wchar_t* sName : {L"OnDocumentOpen", L"OnDocumentClose", L"OnMergeImport", L"OnReverse",
                                     L"ExpandTilde"})
        {
            if (!pProps->PropertyExists(L"Lua", sName))
                continue;
            const std::wstring sText = pProps->GetValue(L"Lua", sName, wxString()).ToStdWstring();
            if (sText.empty())
                continue;
            tWriteUTF8(pFile, std::wstring(L"-- Path: Lua Name: ") + sName + L"\n\n" + sText + L"\n\n\n");
        }
    }
    tcLog::LogStr("STATS_LUA:Done", true);
}
