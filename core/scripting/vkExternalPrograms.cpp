#include "scripting/vkExternalPrograms.h"

#include "foundation/vkDebug.h"
#include "foundation/vkExternalTools.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkThreads.h"

#include <wx/app.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

namespace
{
// The places tried before PATH.
const wchar_t* const kConverterPlaces[] = {L"/usr/bin/ebook-convert"};

// Visible on the main thread; elsewhere the log window cannot be reached, so
// the text only goes to the log.
void tWarnVisibly(const std::wstring& sText)
{
    if (tcThreads::IsMainThread())
        vkLogVisibleWarningStr(sText);
    else
        vkLog(L"%s", sText.c_str());
}
}  // namespace

std::wstring tCommandDisplayForm(const std::vector<std::wstring>& asProgram)
{
    std::wstring s;
    for (const std::wstring& sArg : asProgram)
    {
        if (!s.empty())
            s += L' ';
        if (!sArg.empty() && sArg.find_first_of(L" \t\"") == std::wstring::npos)
        {
            s += sArg;
            continue;
        }
        s += L'"';
        for (wchar_t c : sArg)
        {
            if (c == L'"' || c == L'\\')
                s += L'\\';
            s += c;
        }
        s += L'"';
    }
    return s;
}

long tExecute(const std::vector<std::wstring>& asProgram, std::vector<std::wstring>& asOutput,
              std::vector<std::wstring>& asErrors)
{
    tcDebugInfo scope("tExecute");
    // wxLogNull clears the global switch on the main thread and the thread's
    // own switch elsewhere, and restores it at the end.
    wxLogNull noLog;
    std::string sOut, sErr;
    std::wstring sReason;
    const long nExit = tSpawnAndDrain(asProgram, sOut, sErr, sReason);
    if (nExit == 0)
        return 0;
    tAppendOutputLines(sOut, asOutput);
    tAppendOutputLines(sErr, asErrors);
    if (nExit == -1 && !sReason.empty())
        asErrors.push_back(L"Cannot start " + (asProgram.empty() ? std::wstring() : asProgram[0]) + L": " + sReason);
    return nExit;
}

long tExecuteHelperWarn(const std::vector<std::wstring>& asProgram)
{
    tcDebugInfo scope("tExecuteHelperWarn");
    const std::wstring sCommand = tCommandDisplayForm(asProgram);
    vkLog(L"EXEC:%s", sCommand.c_str());
    std::vector<std::wstring> asOutput, asErrors;
    const long nExit = tExecute(asProgram, asOutput, asErrors);
    if (nExit != 0)
    {
        vkLog(L"tExecuteHelper:Error");
        if (!asOutput.empty())
        {
            vkLog(L"OUTPUT:");
            for (const std::wstring& s : asOutput)
                vkLog(L"%s", s.c_str());
        }
        if (!asErrors.empty())
        {
            vkLog(L"ERRORS:");
            for (const std::wstring& s : asErrors)
            {
                vkLog(L"%s", s.c_str());
                tWarnVisibly(L"ERROR [" + sCommand + L"] " + s);
            }
        }
    }
    vkLog(L"EXEC_DONE:%s", sCommand.c_str());
    return nExit;
}

// tcConverterCalibre ---------------------------------------------------------

bool tcConverterCalibre::InitConverterCalibre()
{
    tcDebugInfo scope("InitConverterCalibre");
    m_sConverterPath.clear();
    for (const wchar_t* sPlace : kConverterPlaces)
        if (tFileExists(sPlace))
        {
            m_sConverterPath = sPlace;
            break;
        }
    if (m_sConverterPath.empty())
        m_sConverterPath = tAutoSearchForTool(L"", L"ebook-convert", true);
    if (m_sConverterPath.empty())
        return false;
    vkLog(L"SUCCESS: Calibre converter found at: %s", m_sConverterPath.c_str());
    return true;
}

bool tcConverterCalibre::Convert(const std::wstring& sInput, const std::wstring& sOutput,
                                 const std::wstring& sOptions) const
{
    tcDebugInfo scope("Convert");
    vkLog(L"CalibreConvert(%s,%s)", sInput.c_str(), sOutput.c_str());
    if (sInput.empty() || sOutput.empty())
        return false;
    if (m_sConverterPath.empty())
    {
        tWarnVisibly(L"The e-book converter \"ebook-convert\" was not found (Debian package calibre)");
        return false;
    }
    std::vector<std::wstring> asProgram = {m_sConverterPath, tPathAsArgument(sInput), tPathAsArgument(sOutput)};
    size_t nStart = 0;
    while (nStart <= sOptions.size())
    {
        size_t nEnd = sOptions.find(L' ', nStart);
        if (nEnd == std::wstring::npos)
            nEnd = sOptions.size();
        if (nEnd > nStart)
            asProgram.push_back(sOptions.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    return tExecuteHelperWarn(asProgram) == 0;
}

bool tcConverterCalibre::MobiToText(const std::wstring& sInput, const std::wstring& sOutput) const
{
    return Convert(sInput, sOutput, L"");
}

bool tcConverterCalibre::CHMToText(const std::wstring& sInput, const std::wstring& sOutput) const
{
    return Convert(sInput, sOutput, L"");
}

bool tcConverterCalibre::EPUBToText(const std::wstring& sInput, const std::wstring& sOutput) const
{
    return Convert(sInput, sOutput, L"");
}

bool tcConverterCalibre::FB2ToText(const std::wstring& sInput, const std::wstring& sOutput) const
{
    return Convert(sInput, sOutput, L"--no-inline-fb2-toc");
}

// The external-tools table ----------------------------------------------------

std::wstring tGetExtensionsFolder()
{
    if (!wxApp::GetTraitsIfExists())
        return std::wstring();
    std::wstring sDocs = wxStandardPaths::Get().GetDocumentsDir().ToStdWstring();
    if (sDocs.empty())
        return std::wstring();
    std::wstring sFolder = tPathCombineW(sDocs, g_sAppName.empty() ? L"wqTerm" : g_sAppName.ToStdWstring());
    return tPathCombineW(sFolder, L"Plugins");
}

void tInitExternalTools(const std::wstring& sExtensionsFolder)
{
    tcDebugInfo scope("tInitExternalTools");
    std::wstring& sXSLTProc = g_ExternalTools[L"xsltproc"];
    sXSLTProc = tAutoSearchForTool(sExtensionsFolder, L"xsltproc", true);
    vkLog(L"ExternalTool[xsltproc]=%s", sXSLTProc.c_str());
}

void tInitExternalTools() { tInitExternalTools(tGetExtensionsFolder()); }
