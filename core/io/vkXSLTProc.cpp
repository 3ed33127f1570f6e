/*
 * Runs the xsltproc program on files, or on text that passes through two temporary files. Both
 * entry points look up the tool's path in g_ExternalTools, give up with a warning when it is
 * empty, and share tRunXSLTProc, which builds the arguments, logs the result and judges it. The
 * text variant writes its input, runs the tool, reads the output back and lets a tcTempFileDeleter
 * remove both files. A download address guarded by a mutex is kept here too.
 */
#include "io/vkXSLTProc.h"
#include "foundation/vkFile.h"

#include "foundation/vkDebug.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkExternalTools.h"
#include "foundation/vkLog.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkUtils.h"

#include <wx/string.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace
{
std::mutex g_AddressMutex;
std::wstring g_sExtensionsPageAddress;

const wchar_t* const kNoTool = L"No xsltproc helper tool found - add to system path or extensions folder";

// Runs xsltproc with an argument list (never a command line). With
// bErrorLinesFail any line on its error output fails the step too.
bool tRunXSLTProc(const std::wstring& sTool, const std::wstring& sInput, const std::wstring& sOutput,
                  const std::wstring& sStylesheet, bool bErrorLinesFail)
{
    // xsltproc expects the stylesheet before the document. Each path is an argument of its own, so
    // blanks in it need no quoting.
    const std::vector<std::wstring> asCommand = {sTool, L"-o", tPathAsArgument(sOutput),
                                                 tPathAsArgument(sStylesheet), tPathAsArgument(sInput)};
    std::vector<std::wstring> asOutput, asErrors;
    const long nExit = tDoExecHelper(asCommand, asOutput, asErrors);
    vkLog(L"xsltproc ret %d", static_cast<int>(nExit));
    for (const std::wstring& s : asErrors)
        vkLogVisibleWarning(L"xsltproc error:%s", s.c_str());
    // tXSLTProcFile passes false, so a run with exit code 0 and some messages still succeeds
    // there; tXSLTProc passes true and rejects it.
    if (nExit != 0 || (bErrorLinesFail && !asErrors.empty()))
    {
        vkLogVisibleWarning(L"xsltproc did not succeed");
        return false;
    }
    return true;
}

}  // namespace

bool tXSLTProcFile(const std::wstring& sInput, const std::wstring& sOutput, const std::wstring& sStylesheet)
{
    tcDebugInfo scope("tXSLTProcFile");
    const std::wstring sTool = g_ExternalTools[L"xsltproc"];
    if (sTool.empty())
    {
        vkLogVisibleWarning(L"%s", kNoTool);
        return false;
    }
    return tRunXSLTProc(sTool, sInput, sOutput, sStylesheet, false);
}

bool tXSLTProc(const std::wstring& sInput, std::wstring& sOutput, const std::wstring& sStylesheet)
{
    tcDebugInfo scope("tXSLTProc");
    const std::wstring sTool = g_ExternalTools[L"xsltproc"];
    if (sTool.empty())
    {
        vkLogVisibleWarning(L"%s", kNoTool);
        return false;
    }
    const std::string sText8 = tToUTF8(sInput);

    // Both names are taken exclusively in the private folder, so nobody can
    // plant a file or a link under them; both go whatever the outcome.
    tcTempFileDeleter deleter;
    std::wstring sInPath, sOutPath;
    const int fdIn = tCreatePrivateTempFile(L"wqXSLT", L".xml", sInPath);
    if (fdIn >= 0)
        deleter.AddFile(sInPath);
    const int fdOut = tCreatePrivateTempFile(L"wqXSLT", L".xml", sOutPath);
    if (fdOut >= 0)
    {
        deleter.AddFile(sOutPath);
        // Only the name is needed: xsltproc opens the file itself through -o.
        close(fdOut);
    }
    bool bWritten = fdIn >= 0 && fdOut >= 0;
    // Tested apart from bWritten, so that the input descriptor is closed even when the output file
    // could not be made.
    if (fdIn >= 0)
    {
        static const char kBOM[] = "\xEF\xBB\xBF";
        bWritten = bWritten && tWriteAllToFD(fdIn, kBOM, 3) && tWriteAllToFD(fdIn, sText8.data(), sText8.size());
        // A write error may show up only at the close, so its result counts too. The close also
        // comes before xsltproc reads the file.
        if (close(fdIn) != 0)
            bWritten = false;
    }
    if (!bWritten)
    {
        vkLogVisibleWarning(L"Failed to create temp file");
        return false;
    }

    if (!tRunXSLTProc(sTool, sInPath, sOutPath, sStylesheet, true))
        return false;

    int nKind = 0;
    FILE* pFile = tOpenTextFile(wxString(sOutPath), nKind, static_cast<teEncoding>(-1));
    if (!pFile)
    {
        vkLogVisibleWarning(L"Failed to read step of chained output/input [%s]", sOutPath.c_str());
        return false;
    }
    std::string sResult8;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), pFile)) > 0)
        for (size_t i = 0; i < n; ++i)
            if (buf[i] != '\0')
                sResult8 += buf[i];
    // Asked before the stream is closed, since fread returns 0 both at the end and on an error.
    const bool bReadOk = !ferror(pFile);
    tCloseTextFile(pFile);
    if (!bReadOk)
    {
        vkLogVisibleWarning(L"Failed to read step of chained output/input [%s]", sOutPath.c_str());
        return false;
    }
    // Assigned last, so every earlier return leaves sOutput alone. sInput is not used after its
    // conversion at the top, so one string may serve as both input and output.
    sOutput = tFromUTF8(sResult8);
    return true;
}

void tSetExtensionsPageAddress(const std::wstring& sAddress)
{
    std::lock_guard<std::mutex> lock(g_AddressMutex);
    g_sExtensionsPageAddress = sAddress;
}

std::wstring tGetExtensionsPageAddress()
{
    // The copy that is returned is made while the lock is still held, so a concurrent set cannot
    // change it halfway.
    std::lock_guard<std::mutex> lock(g_AddressMutex);
    return g_sExtensionsPageAddress;
}
