#include "services/vkWorkGetURL.h"

#include "foundation/vkCase.h"
#include "foundation/vkFile.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkMIME.h"
#include "foundation/vkPaths.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkURL.h"
#include "foundation/vkUtils.h"
#include "services/vkHTTPAccess.h"

#include <wx/strconv.h>
#include <wx/string.h>
#include <wx/time.h>
#include <wx/utils.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

namespace
{
// The meta-tag search looks no further into a page.
constexpr size_t kMetaSearchChars = 150000;
constexpr int kMaxMetaRefreshes = 3;

bool tStartsWith(const std::wstring& s, const wchar_t* sPrefix)
{
    return s.compare(0, std::char_traits<wchar_t>::length(sPrefix), sPrefix) == 0;
}

// The text after the first ":" of a header line, up to sStop when given,
// trimmed.
std::wstring tHeaderValue(const std::wstring& sLine, wchar_t cStop = 0)
{
    const size_t nColon = sLine.find(L':');
    std::wstring s = nColon == std::wstring::npos ? std::wstring() : sLine.substr(nColon + 1);
    if (cStop)
    {
        const size_t n = s.find(cStop);
        if (n != std::wstring::npos)
            s.erase(n);
    }
    tStrTrim(s);
    return s;
}

// Group 1 of the first match, or empty; the expressions ignore case and
// are compiled once.
std::wstring tGroup1(const std::wstring& sText, const tcRegEx& re)
{
    const std::vector<tcMatch> a = tRegSearchMatches(sText, re);
    if (a.empty() || !a[0].Matched())
        return std::wstring();
    return a[0].GetSubmatch(0).GetStrW();
}

// The extension of the last component (text after its last dot), or empty.
std::wstring tExtensionOf(const std::wstring& sPath)
{
    const size_t nSlash = sPath.rfind(L'/');
    const size_t nStart = nSlash == std::wstring::npos ? 0 : nSlash + 1;
    const size_t nDot = sPath.rfind(L'.');
    if (nDot == std::wstring::npos || nDot < nStart)
        return std::wstring();
    return sPath.substr(nDot + 1);
}

bool tIsDotSegment(const std::wstring& s) { return s == L"." || s == L".."; }

// As tFromUTF8 (empty for bytes that are not UTF-8, cut at a zero byte),
// with a converter of its own: tFromUTF8 takes the process-wide encoding
// lock, which would make parallel jobs decode their pages one at a time.
// The leading ASCII run, most of a page's markup, is widened directly; the
// converter checks and decodes the rest, which starts on a character.
std::wstring tDecodeUTF8(const std::string& sBytes)
{
    const char* p = sBytes.c_str();
    size_t nASCII = 0;
    while (p[nASCII] != 0 && static_cast<unsigned char>(p[nASCII]) < 0x80)
        ++nASCII;
    std::wstring s(p, p + nASCII);
    const char* pRest = p + nASCII;
    if (!*pRest)
        return s;
    const wxMBConvStrictUTF8 conv;
    const size_t n = conv.ToWChar(nullptr, 0, pRest, wxNO_LEN);
    if (n == wxCONV_FAILED || n == 0)
        return std::wstring();
    std::wstring sRest(n, L'\0');
    if (conv.ToWChar(&sRest[0], n, pRest, wxNO_LEN) == wxCONV_FAILED)
        return std::wstring();
    sRest.resize(std::wcslen(sRest.c_str()));
    return s + sRest;
}

// A page's text is looked at no further than the meta-tag search: a page of
// ASCII alone (every JSON-RPC reply) is widened only that far, since its
// bytes are all valid. Any other page is checked and decoded whole, as bytes
// that are not UTF-8 anywhere in it leave it without text.
std::wstring tDecodeUTF8Head(const std::string& sBytes, size_t nChars)
{
    const char* p = sBytes.c_str();
    size_t nASCII = 0;
    while (p[nASCII] != 0 && static_cast<unsigned char>(p[nASCII]) < 0x80)
        ++nASCII;
    if (p[nASCII] == 0)
        return std::wstring(p, p + std::min(nASCII, nChars));
    return tDecodeUTF8(sBytes);
}
}

tcWorkGetURL::tcWorkGetURL(const std::wstring& sURL, const std::wstring& sTarget, int32_t nDelayMs,
                           bool bTargetIsFolder, int32_t nConnectTimeoutSeconds)
    : m_sURL(sURL),
      m_sTarget(sTarget),
      m_nDelay(nDelayMs),
      m_bTargetIsFolder(bTargetIsFolder),
      m_nConnectTimeout(nConnectTimeoutSeconds),
      m_nContentLength(-1),
      m_nStartTime(0),
      m_nEndTime(0)
{
}

tcWorkGetURL::~tcWorkGetURL() = default;

bool tcWorkGetURL::DoWork()
{
    vkLog(L">>> GetURL");
    if (m_sURL.empty())
        return false;
    if (m_bLogContent)
        vkLog(L">>> GetURL: %s", m_sURL.c_str());
    if (m_bPost)
    {
        // A body carries parameters (a log-on's password): only its size.
        vkLog(L">>> GetURL: POST (%d bytes)", static_cast<int>(m_sPostBody.size()));
        m_nStartTime = wxGetLocalTimeMillis().GetValue();
        m_sBody = tPostURL(m_sURL, m_sPostBody, m_aRequestFields, m_nStatus, &m_aHeaderLines, m_nConnectTimeout,
                           m_nReplyTimeout);
        m_nEndTime = wxGetLocalTimeMillis().GetValue();
        vkLog(L">>> GetURL:RESULT(%d) status %d", static_cast<int>(m_sBody.size()), static_cast<int>(m_nStatus));
        ReadHeaderLines();
        if (!m_sBody.empty() && !m_sTarget.empty() && m_nStatus >= 200 && m_nStatus < 300)
            Save();
        if (m_nDelay > 0)
            wxMilliSleep(static_cast<unsigned long>(m_nDelay));
        return true;
    }

    for (int nRefreshes = 0;; ++nRefreshes)
    {
        m_nStartTime = wxGetLocalTimeMillis().GetValue();
        m_sBody = tGetURL(m_sURL, &m_aHeaderLines, m_nConnectTimeout, m_nMaxURLBytes ? m_nMaxURLBytes : kMaxURLBytes,
                          m_nReplyTimeout);
        m_nEndTime = wxGetLocalTimeMillis().GetValue();

        const std::wstring sText = tDecodeUTF8Head(m_sBody, std::max<size_t>(kMetaSearchChars, 1024));
        if (m_bLogContent)
            vkLog(L">>> GetURL:RESULT(%d)[%s]", static_cast<int>(m_sBody.size()), sText.substr(0, 1024).c_str());
        else
            vkLog(L">>> GetURL:RESULT(%d)", static_cast<int>(m_sBody.size()));
        ReadHeaderLines();
        vkLog(L"CONTENT-TYPE=%s CHARSET=%s LEN=%lld", m_sContentType.c_str(), GetHTTPHeaderCharSet(*this).c_str(),
              static_cast<long long>(m_nContentLength));

        if (nRefreshes >= kMaxMetaRefreshes)
            break;
        const std::wstring sRefresh = FindMetaRefresh(sText);
        if (sRefresh.empty())
            break;
        m_sURL = sRefresh;
        vkLog(L"METAREDIRECT_URL=%s", m_sURL.c_str());
        m_aHeaderLines.clear();
        m_sBody.clear();
        m_sContentType.clear();
    }

    if (!m_sBody.empty() && !m_sTarget.empty())
    {
        vkLog(L">>> GetURL: Save: %s", m_sTarget.c_str());
        Save();
    }
    if (m_nDelay > 0)
        wxMilliSleep(static_cast<unsigned long>(m_nDelay));
    return true;
}

void tcWorkGetURL::ReadHeaderLines()
{
    const size_t n = m_aHeaderLines.size();
    for (size_t i = 0; i < n; ++i)
    {
        vkLog(L">>> HEADER[%d/%d]: %S", static_cast<int>(i), static_cast<int>(n), m_aHeaderLines[i].c_str());
        const std::wstring sLine = tStrToLower(tDecodeUTF8(m_aHeaderLines[i]));
        if (tStartsWith(sLine, L"content-type:"))
        {
            const std::wstring s = tHeaderValue(sLine, L';');
            if (!s.empty())
                m_sContentType = s;
        }
        else if (tStartsWith(sLine, L"content-length:"))
        {
            const std::wstring s = tHeaderValue(sLine);
            wchar_t* pEnd = nullptr;
            const long long nValue = std::wcstoll(s.c_str(), &pEnd, 10);
            if (pEnd != s.c_str() && nValue >= 0)
                m_nContentLength = nValue;
        }
        else if (tStartsWith(sLine, L"location:"))
            m_sLocation = tHeaderValue(sLine);
    }
}

std::wstring tcWorkGetURL::FindMetaRefresh(const std::wstring& sText) const
{
    static const tcRegEx* const pEquivFirst = tAllocRegEx(
        L"http-equiv *= *[\"']?refresh[\"']? +content *= *[\"'][^;]+; *url *= *'?(http://[^\"'<>]+)'?[\"']?", false);
    static const tcRegEx* const pContentFirst = tAllocRegEx(
        L"content *= *[\"'][^;]+; *url *= *'?(http://[^\"'<>]+)'?[\"']? +http-equiv *= *[\"']?refresh[\"']?", false);
    // The tag expression runs only on each "<meta" up to the next ">": a match
    // can span no other "<" or ">", so this finds the same tags as a search
    // of the whole page, without folding the case of every character.
    static const tcRegEx* const pTag = tAllocRegEx(L"^<meta +([^<>]+) */?>", false);
    const size_t nEnd = std::min(sText.size(), kMetaSearchChars);
    std::vector<std::wstring> aTags;
    for (size_t n = sText.find(L'<'); n != std::wstring::npos && n + 5 <= nEnd; n = sText.find(L'<', n + 1))
    {
        static const wchar_t sMeta[] = L"meta";
        bool bMeta = true;
        for (size_t k = 0; k < 4 && bMeta; ++k)
            bMeta = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(sText[n + 1 + k]))) == sMeta[k];
        if (!bMeta)
            continue;
        const size_t nClose = sText.find_first_of(L"<>", n + 1);
        if (nClose == std::wstring::npos || nClose >= nEnd || sText[nClose] != L'>')
            continue;
        const std::vector<tcMatch> a = tRegSearchMatches(sText.substr(n, nClose + 1 - n), *pTag);
        if (!a.empty() && a[0].Matched())
        {
            aTags.push_back(a[0].GetSubmatch(0).GetStrW());
            n = nClose;
        }
    }
    for (size_t i = 0; i < aTags.size(); ++i)
    {
        const std::wstring& sAttributes = aTags[i];
        vkLog(L"METATAG[%d]:%s", static_cast<int>(i), sAttributes.c_str());
        std::wstring sURL = tGroup1(sAttributes, *pEquivFirst);
        if (sURL.empty())
            sURL = tGroup1(sAttributes, *pContentFirst);
        if (!sURL.empty())
            return sURL;
    }
    return std::wstring();
}

std::wstring tcWorkGetURL::FolderModePath() const
{
    std::wstring sPath = m_sTarget;
    const std::wstring sAddress = m_sLocation.empty() ? m_sURL : m_sLocation;
    const std::wstring sRoot = tURIGetRoot(sAddress);
    if (!sRoot.empty())
    {
        static const tcRegEx* const pHost = tAllocRegEx(L"^(?:(?:http|https):\\/\\/)([^\\/]*)\\/", false);
        const std::wstring sHost = tGroup1(sAddress, *pHost);
        if (!sHost.empty())
        {
            const std::wstring sName = tMakeValidFilenameW(sHost);
            if (tIsDotSegment(sName))
                return std::wstring();
            sPath = tPathCombineW(sPath, sName);
        }
    }
    const std::wstring sRest = sAddress.substr(sRoot.size());
    size_t nStart = 0;
    while (nStart <= sRest.size())
    {
        size_t nEnd = sRest.find(L'/', nStart);
        if (nEnd == std::wstring::npos)
            nEnd = sRest.size();
        const std::wstring sSegment = sRest.substr(nStart, nEnd - nStart);
        // "." and ".." would climb out of the target folder; the server's
        // answer or the page decides the address, not the user.
        if (!sSegment.empty() && !tIsDotSegment(sSegment))
            sPath = tPathCombineW(sPath, tMakeValidFilenameW(sSegment));
        nStart = nEnd + 1;
    }
    if (sRest.empty() || sRest.back() == L'/')
        sPath = tPathCombineW(sPath, L"index");

    // Every component below the target is a plain name by now; checked once
    // more so that a change above cannot let one through.
    std::wstring sTarget = m_sTarget;
    while (sTarget.size() > 1 && sTarget.back() == L'/')
        sTarget.pop_back();
    if (sPath.compare(0, sTarget.size(), sTarget) != 0 || sPath.size() <= sTarget.size() ||
        sPath[sTarget.size()] != L'/')
        return std::wstring();
    const std::wstring sBelow = sPath.substr(sTarget.size() + 1);
    size_t n = 0;
    while (n <= sBelow.size())
    {
        size_t nEnd = sBelow.find(L'/', n);
        if (nEnd == std::wstring::npos)
            nEnd = sBelow.size();
        const std::wstring s = sBelow.substr(n, nEnd - n);
        if (s.empty() || tIsDotSegment(s))
            return std::wstring();
        n = nEnd + 1;
    }
    return sPath;
}

void tcWorkGetURL::Save()
{
    std::wstring sPath = m_sTarget;
    if (m_bTargetIsFolder)
    {
        sPath = FolderModePath();
        if (sPath.empty())
        {
            vkLogError(L">>> GetURL: ERROR: The address leads outside the target folder (%s)", m_sTarget.c_str());
            return;
        }
        const size_t nSlash = sPath.rfind(L'/');
        if (nSlash != std::wstring::npos && nSlash > 0)
            tEnsureFolderTreeExists(sPath.substr(0, nSlash));
    }

    std::wstring sExt = tExtensionOf(sPath);
    if (sExt.empty() || tGetMIMETypeFromExtension(sExt) == L"application/unknown")
    {
        const wchar_t* sAdd = nullptr;
        if (m_sContentType == L"text/html")
            sAdd = L"html";
        else if (m_sContentType == L"text/plain")
            sAdd = L"txt";
        else if (m_sContentType == L"text/xml")
            sAdd = L"xml";
        else if (m_sContentType == L"application/pdf")
            sAdd = L"pdf";
        if (sAdd)
        {
            sPath += L".";
            sPath += sAdd;
            sExt = sAdd;
        }
    }
    vkLog(L"sSaveToFilename:%s", sPath.c_str());

    // base(002).ext, base(003).ext, ... beside a file of that name.
    const std::wstring sBase = sExt.empty() ? sPath : sPath.substr(0, sPath.size() - sExt.size() - 1);
    std::wstring sCandidate = sPath;
    for (int nCounter = 2; tFileExists(sCandidate) || tFolderExists(sCandidate); ++nCounter)
    {
        sCandidate = sBase + L"(" + tStrFormat(L"%03d", nCounter) + L")." + sExt;
        vkLog(L"sPath:%s", sCandidate.c_str());
        vkLog(L"sNameMinusExtension:%s", sBase.c_str());
        vkLog(L"sExt:%s", sExt.c_str());
    }

    // The page goes out in one system call where the system allows, not in
    // the stream's buffer-sized pieces.
    const int nFile = open(tToUTF8(sCandidate).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (nFile < 0)
    {
        vkLogError(L">>> GetURL: ERROR: Failed to save output file (%s)", sCandidate.c_str());
        return;
    }
    size_t nWritten = 0;
    while (nWritten < m_sBody.size())
    {
        const ssize_t n = write(nFile, m_sBody.data() + nWritten, m_sBody.size() - nWritten);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        nWritten += static_cast<size_t>(n);
    }
    const bool bClosed = close(nFile) == 0;
    if (nWritten != m_sBody.size() || !bClosed)
    {
        // A cut file would pass for the page.
        vkLogError(L">>> GetURL: ERROR: Failed to write output file (%s)", sCandidate.c_str());
        tRmFile(sCandidate.c_str());
        return;
    }
    m_sSavedPath = sCandidate;
}

std::wstring GetHTTPHeaderCharSet(const tcWorkGetURL& job)
{
    for (const std::string& sHeader : job.m_aHeaderLines)
    {
        const std::wstring sLine = tStrToLower(tDecodeUTF8(sHeader));
        if (!tStartsWith(sLine, L"content-type:"))
            continue;
        const size_t nSemicolon = sLine.find(L';');
        if (nSemicolon == std::wstring::npos)
            continue;
        std::wstring sParam = sLine.substr(nSemicolon + 1);
        tStrTrim(sParam);
        if (tStartsWith(sParam, L"charset="))
            return sParam.substr(sParam.find(L'=') + 1);
    }
    return std::wstring();
}

void tcClientConnection::InitClient(const std::wstring& sName, const std::wstring& sBaseAddress, int nValue)
{
    m_sName = sName;
    m_sBaseAddress = sBaseAddress;
    m_nValue = nValue;
}

std::wstring tcClientConnection::SendCommand(const std::wstring& sCommand, const std::wstring& sArgument)
{
    const std::wstring sURL = m_sBaseAddress + sCommand + L"/" + tURLEscape(wxString(sArgument)).ToStdWstring();
    tcWorkGetURL job(sURL, std::wstring(), 0, false, 1);
    job.DoWork();
    return tFromUTF8(job.m_sBody);
}
