#include "foundation/vkErrorReport.h"

#include "foundation/vkFile.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"

#include <wx/defs.h>
#include <wx/string.h>

#include <cstdio>
#include <atomic>
#include <mutex>

namespace
{
const size_t kTailChars = 1024;
// Enough bytes for 1,024 characters in any of the file's text forms.
const long kTailBytes = 4 * 1024 + 4;

std::mutex& tAddressLock()
{
    static std::mutex m;
    return m;
}

std::wstring& tAddress()
{
    // Empty until the program configures one: no report leaves without it.
    static std::wstring s;
    return s;
}

// UTF-16 by byte-order mark, UTF-8 otherwise; only the tail is decoded, so a
// large log costs no more than a small one.
std::wstring tReadTextTail(const std::wstring& sPath)
{
    std::wstring sText;
    FILE* f = tOpenFile(sPath.c_str(), L"rb");
    if (!f)
        return sText;
    unsigned char bom[3] = {0, 0, 0};
    size_t nBom = std::fread(bom, 1, 3, f);
    int nKind = 0; // 0 UTF-8, 1 UTF-16BE, 2 UTF-16LE
    long nStart = 0;
    if (nBom >= 2 && bom[0] == 0xFE && bom[1] == 0xFF)
        nKind = 1, nStart = 2;
    else if (nBom >= 2 && bom[0] == 0xFF && bom[1] == 0xFE)
        nKind = 2, nStart = 2;
    else if (nBom == 3 && bom[0] == 0xEF && bom[1] == 0xBB && bom[2] == 0xBF)
        nStart = 3;
    if (std::fseek(f, 0, SEEK_END) != 0)
    {
        std::fclose(f);
        return sText;
    }
    long nSize = std::ftell(f);
    long nFrom = nSize - kTailBytes > nStart ? nSize - kTailBytes : nStart;
    if (nKind != 0 && (nFrom - nStart) % 2)
        ++nFrom;
    std::string sBytes;
    if (nSize > nFrom && std::fseek(f, nFrom, SEEK_SET) == 0)
    {
        sBytes.resize(static_cast<size_t>(nSize - nFrom));
        sBytes.resize(std::fread(&sBytes[0], 1, sBytes.size(), f));
    }
    std::fclose(f);

    if (nKind == 0)
    {
        // Skip a character cut at the start of the tail.
        size_t i = 0;
        if (nFrom > nStart)
            while (i < sBytes.size() && i < 3 && (static_cast<unsigned char>(sBytes[i]) & 0xC0) == 0x80)
                ++i;
        sText = tFromUTF8(sBytes.substr(i));
    }
    else
    {
        for (size_t i = 0; i + 1 < sBytes.size(); i += 2)
        {
            unsigned char a = static_cast<unsigned char>(sBytes[i]);
            unsigned char b = static_cast<unsigned char>(sBytes[i + 1]);
            wchar_t c = nKind == 1 ? static_cast<wchar_t>((a << 8) | b) : static_cast<wchar_t>((b << 8) | a);
            if (c >= 0xDC00 && c <= 0xDFFF && !sText.empty() && sText.back() >= 0xD800 && sText.back() <= 0xDBFF)
                sText.back() = static_cast<wchar_t>(((sText.back() - 0xD800) << 10) + (c - 0xDC00) + 0x10000);
            else
                sText += c;
        }
    }
    if (sText.length() > kTailChars)
        sText.erase(0, sText.length() - kTailChars);
    return sText;
}
}

namespace
{
std::atomic<bool> g_bCrashMessageShown{true};
}

void tSetCrashMessageShown(bool bShown) { g_bCrashMessageShown = bShown; }
bool tCrashMessageShown() { return g_bCrashMessageShown; }

void tSetSupportAddress(const std::wstring& sAddress)
{
    std::lock_guard<std::mutex> lock(tAddressLock());
    tAddress() = sAddress;
}

std::wstring tGetSupportAddress()
{
    std::lock_guard<std::mutex> lock(tAddressLock());
    return tAddress();
}

std::wstring tErrorReportMailLink(const std::wstring& sSubject, const std::wstring& sFilePath)
{
    std::wstring sBody = tReadTextTail(sFilePath);
    tStrReplaceW(sBody, L"?", L"%qmark;", true);
    tStrReplaceW(sBody, L"=", L"%equals;", true);
    tStrReplaceW(sBody, L"&", L"%amp;", true);
    return L"mailto:" + tGetSupportAddress() + L"?Subject=\"" + sSubject + L"\"&Body=\"" + sBody + L"\"";
}

std::wstring tErrorLogPlaceText(const std::wstring& sFilePath)
{
    if (sFilePath.empty())
    {
        const wchar_t* sNone = g_LocEngine.FindTranslation("APPLICATION_CRASH_NO_LOG");
        return std::wstring(L"\n\n") + (sNone ? sNone : L"");
    }
    const wchar_t* sAt = g_LocEngine.FindTranslation("APPLICATION_CRASH_LOG_AT");
    return std::wstring(L"\n\n") + (sAt ? sAt : L"") + L"\n" + sFilePath;
}

void tSendErrorReport(const std::wstring& sMessage, const std::wstring& sTitle,
                      const std::wstring& sSubject, const std::wstring& sFilePath, bool bAskFirst)
{
    if (tPromptNoUserInteraction())
        return;
    const bool bAddress = !tGetSupportAddress().empty();
    if (bAskFirst && !tCrashMessageShown())
        return;
    if (bAskFirst)
    {
        // The user is told that the program failed and where its log is,
        // whether or not a report can go anywhere; only a report is asked.
        std::wstring sText = sMessage + tErrorLogPlaceText(sFilePath);
        if (!bAddress)
        {
            tPromptMessageBox(sText, sTitle, wxOK | wxICON_ERROR, wxOK);
            return;
        }
        const wchar_t* sMore = g_LocEngine.FindTranslation("APPLICATION_CRASH_MESSAGE2");
        sText += sMore ? sMore : L"";
        if (tPromptMessageBox(sText, sTitle, wxYES_NO | wxICON_QUESTION, wxNO) != wxYES)
            return;
    }
    else if (!bAddress)
        return;
    // The link is one argument of the system's open command; no shell sees it.
    tShellExecuteW(tErrorReportMailLink(sSubject, sFilePath), std::wstring());
}
