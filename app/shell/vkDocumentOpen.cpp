#include "shell/vkDocumentOpen.h"

#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkSecretMask.h"
#include "model/vkEvent.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "foundation/vkLocalisation.h"
#include "services/vkAfterRunning.h"
#include "services/vkLogsFolder.h"
#include "services/vkTerminationSignal.h"

#include <wx/app.h>
#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stopwatch.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

tsDocumentName tSplitDocumentName(const std::wstring& sName)
{
    tsDocumentName out;
    // A password may hold "?": the credentials end at the first "?" that an
    // IO tag the registry knows and its "|" follow, else at the first "?".
    size_t nQ = sName.find(L'?');
    for (size_t n = nQ; n != std::wstring::npos; n = sName.find(L'?', n + 1))
    {
        const size_t nBar = sName.find(L'|', n + 1);
        _tGUID type{};
        if (n > 0 && nBar != std::wstring::npos && nBar > n + 1 && g_pIORegistry &&
            g_pIORegistry->GetIOTypeFromTag(sName.substr(n + 1, nBar - n - 1).c_str(), type))
        {
            nQ = n;
            break;
        }
    }
    if (nQ == std::wstring::npos || nQ == 0)
    {
        out.sRest = sName;
        return out;
    }
    const std::wstring sCred = sName.substr(0, nQ);
    out.sRest = sName.substr(nQ + 1);
    const size_t nColon = sCred.find(L':');
    if (nColon == std::wstring::npos)
    {
        out.sUser = sCred;
        // Scripts give the password here rather than in the arguments,
        // which every user of the machine can list.
        if (const char* sPassword = std::getenv("WQTERM_PASSWORD"))
            out.sPassword = wxString::FromUTF8(sPassword).ToStdWstring();
    }
    else
    {
        out.sUser = sCred.substr(0, nColon);
        out.sPassword = sCred.substr(nColon + 1);
    }
    return out;
}

std::wstring tMaskDocumentName(const std::wstring& sName) { return tMaskSecrets(sName); }

void tWipeString(std::wstring& s)
{
    for (wchar_t& c : s)
        c = L'D';
}

namespace
{
// The markup of the first bytes as single-byte text: UTF-16 (with or without
// its byte-order mark) is narrowed unit by unit, anything else is taken as
// it stands, which is enough for the ASCII of the markup.
std::string tNarrowXMLStart(const std::string& s)
{
    size_t nStart = 0;
    int nUTF16 = 0; // 1 little-endian, 2 big-endian
    if (s.size() >= 2 && static_cast<unsigned char>(s[0]) == 0xFF && static_cast<unsigned char>(s[1]) == 0xFE)
        nUTF16 = 1, nStart = 2;
    else if (s.size() >= 2 && static_cast<unsigned char>(s[0]) == 0xFE && static_cast<unsigned char>(s[1]) == 0xFF)
        nUTF16 = 2, nStart = 2;
    else if (s.size() >= 2 && s[0] == '<' && s[1] == '\0')
        nUTF16 = 1;
    else if (s.size() >= 2 && s[0] == '\0' && s[1] == '<')
        nUTF16 = 2;
    else if (s.size() >= 3 && s.compare(0, 3, "\xEF\xBB\xBF") == 0)
        nStart = 3;
    if (!nUTF16)
        return s.substr(nStart);
    std::string sOut;
    for (size_t i = nStart; i + 1 < s.size(); i += 2)
    {
        const unsigned n = nUTF16 == 1 ? static_cast<unsigned char>(s[i]) | static_cast<unsigned char>(s[i + 1]) << 8
                                       : static_cast<unsigned char>(s[i]) << 8 | static_cast<unsigned char>(s[i + 1]);
        sOut += n < 0x80 ? static_cast<char>(n) : 'x';
    }
    return sOut;
}

bool tIsXMLNameChar(char c)
{
    return !(c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/' || c == '[' || c == '\0');
}

// The early read on its worker goes on after a read that throws; the
// program's events must not stay held back for the rest of the session.
class tcReadEventsHeld
{
public:
    tcReadEventsHeld()
    {
        tDTDEventsSuppress();
        tDocLoadEventsSuppress();
    }
    ~tcReadEventsHeld()
    {
        tDTDEventsAllow();
        tDocLoadEventsAllow();
    }
    tcReadEventsHeld(const tcReadEventsHeld&) = delete;
    tcReadEventsHeld& operator=(const tcReadEventsHeld&) = delete;
};
}

namespace
{
// The name of an XML file's root element, read from its first bytes past
// the declaration, comments and document type; empty for a file that does
// not start as XML.
std::wstring tReadXMLRoot(const std::wstring& sPath)
{
    FILE* f = std::fopen(wxString(sPath).utf8_str(), "rb");
    if (!f)
        return std::wstring();
    // The prolog of a real file (a declaration, comments, a document type
    // with a long internal subset) fits within this.
    std::string sRaw(1 << 20, '\0');
    sRaw.resize(std::fread(&sRaw[0], 1, sRaw.size(), f));
    std::fclose(f);
    const std::string s = tNarrowXMLStart(sRaw);
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    auto readName = [&](size_t n) {
        const size_t nBegin = n;
        while (n < s.size() && tIsXMLNameChar(s[n]))
            ++n;
        return n < s.size() ? s.substr(nBegin, n - nBegin) : std::string();
    };
    std::wstring sRoot;
    size_t i = 0;
    while (i < s.size())
    {
        if (s[i] != '<')
        {
            // Only white space may stand before the root.
            if (!isSpace(s[i]))
                return std::wstring();
            const size_t n = s.find('<', i);
            if (n == std::string::npos)
                break;
            i = n;
            continue;
        }
        const char* sEnd = nullptr;
        if (s.compare(i, 4, "<!--") == 0)
            sEnd = "-->";
        else if (s.compare(i, 9, "<![CDATA[") == 0)
            sEnd = "]]>";
        else if (s.compare(i, 2, "<?") == 0)
            sEnd = "?>";
        if (sEnd)
        {
            const size_t n = s.find(sEnd, i + 2);
            if (n == std::string::npos)
                break;
            i = n + std::strlen(sEnd);
            continue;
        }
        if (s.compare(i, 9, "<!DOCTYPE") == 0)
        {
            // The declaration names the root element; its internal subset
            // ends at "]" and ">".
            size_t n = i + 9;
            while (n < s.size() && isSpace(s[n]))
                ++n;
            if (n == i + 9)
                return std::wstring();
            const std::string sName = readName(n);
            sRoot = std::wstring(sName.begin(), sName.end());
            const size_t nClose = s.find_first_of("[>", n);
            if (nClose == std::string::npos)
                break;
            i = nClose + 1;
            if (s[nClose] == '[')
            {
                size_t m = s.find(']', i);
                while (m != std::string::npos)
                {
                    size_t k = m + 1;
                    while (k < s.size() && isSpace(s[k]))
                        ++k;
                    if (k < s.size() && s[k] == '>')
                        break;
                    m = s.find(']', m + 1);
                }
                if (m == std::string::npos)
                    break;
                i = s.find('>', m) + 1;
            }
            continue;
        }
        if (i + 1 >= s.size() || !tIsXMLNameChar(s[i + 1]) || s[i + 1] == '!' || s[i + 1] == '/')
            return std::wstring();
        const std::string sName = readName(i + 1);
        if (!sName.empty())
            sRoot = std::wstring(sName.begin(), sName.end());
        break;
    }
    return sRoot;
}
}

std::wstring tXMLRootElementName(const std::wstring& sPath) { return tReadXMLRoot(sPath); }

bool tXMLOpensWithGenericImporter(const std::wstring& sPath)
{
    // The program's own reader takes only its document XML: it would read
    // any other file's first three levels as dictionary, sections and
    // entries, merge sections that carry no name into one and take "id"
    // attributes for node IDs. A file that does not start as XML stays with
    // it too, so that its refusal names what was found.
    const std::wstring sRoot = tReadXMLRoot(sPath);
    return !sRoot.empty() && sRoot != L"kelvonilexicon";
}

int tReadDatasource(tcIO* pIO, int nResult, tcProgressDialog* pProgress, bool& bCancelled)
{
    const tcReadEventsHeld held;
    bCancelled = false;
    if (nResult > 0)
    {
        wxStopWatch whole;
        vkLogN(L"<%s>", L"LoadDatasource");
        vkLog(L"CFrameWindow::LoadDictionary");
        vkLog(L"{");
        vkLogIndentInc();
        if (pProgress)
            pProgress->Update(40, tLocOrEmpty("DOC_LOADPROGRESS_LOADING"));
        std::vector<wchar_t> aBuffer(8192, L'\0');
        wxStopWatch read;
        int nPercent = 0;
        int nStep = 0;
        while ((nStep = pIO->LoadDictionary(nPercent, aBuffer.data())) > 0 || tTerminationRequested())
        {
            // The program is asked to end: what was read goes, as after a
            // cancel, and the close comes once the load has returned.
            if (tTerminationRequested())
            {
                vkLog(L"LoadDatasource: stopped, the program is asked to end");
                bCancelled = true;
                break;
            }
            aBuffer.back() = L'\0';
            const int nClamped = nPercent < 0 ? 0 : (nPercent > 100 ? 100 : nPercent);
            // Cancel on the progress dialog between two steps of the read.
            if (pProgress && !pProgress->Update(static_cast<unsigned>(40 + nClamped / 2), aBuffer.data()))
            {
                bCancelled = true;
                break;
            }
        }
        nResult = bCancelled ? 0 : nStep;
        vkLogIndentDec();
        vkLog(L"}");
        vkLog(L"TotalLoadTime: %d ms", static_cast<int>(read.Time()));
        const long long nMicro = whole.TimeInMicro().GetValue();
        vkLogTimingEnd(L"LoadDatasource", nMicro);
    }
    pIO->SetProgressInterface(nullptr);
    return nResult;
}

namespace
{
using tcDocumentWork = tcAfterRunning<struct tsDocumentWorkTag>;
}

tsDocumentWorkScope::tsDocumentWorkScope() { tcDocumentWork::Begin(); }

tsDocumentWorkScope::~tsDocumentWorkScope() { tcDocumentWork::End(); }

bool tDocumentWorkRunning() { return tcDocumentWork::Running(); }

void tAfterDocumentWork(std::function<void()> f) { tcDocumentWork::After(std::move(f)); }

std::wstring tLocOrEmpty(const char* sKey)
{
    const wchar_t* s = g_LocEngine.FindTranslation(sKey);
    if (!s)
        return std::wstring();
    // The engine answers the key itself for a key it lacks.
    const std::wstring sText(s);
    return sText == std::wstring(sKey, sKey + std::strlen(sKey)) ? std::wstring() : sText;
}

std::wstring tBuildLoadErrorMessage(int nResult, const std::vector<std::wstring>& aErrors)
{
    std::wstring sText;
    if (nResult < 0)
        sText = tLocOrEmpty(aErrors.empty() ? "DOC_LOAD_FAILED_NO_REASONS_GIVEN" : "DOC_LOAD_FAILED");
    else
        sText = tLocOrEmpty("DOC_LOAD_WARNINGS");
    const size_t nShown = aErrors.size() < 8 ? aErrors.size() : 8;
    for (size_t i = 0; i < nShown; ++i)
        sText += std::to_wstring(i + 1) + L".\t" + aErrors[i] + L"\n";
    if (aErrors.size() > 8)
    {
        wxString sMore = tLocOrEmpty("DOC_LOAD_ERRORS_MORE");
        sMore.Replace("%d", wxString::Format("%d", static_cast<int>(aErrors.size())), false);
        sText += sMore.ToStdWstring();
    }
    sText += tLocOrEmpty("DOC_LOAD_ERROR_REPORT");
    return sText;
}

std::wstring tRecentMenuLabel(const std::wstring& sEntry)
{
    // The type's tag before the bar is the program's own; the user knows
    // the document by its file (or data source), as the start page shows it.
    const size_t nBar = sEntry.find(L'|');
    const std::wstring sShown = nBar == std::wstring::npos ? sEntry : sEntry.substr(nBar + 1);
    if (sShown.size() <= 68)
        return sShown;
    return L"..." + sShown.substr(sShown.size() - 65);
}

std::wstring tLoadErrorReportFolder()
{
    const std::wstring sFolder = tGetLogsSubfolder(L"KelvoraErrorReports");
    return wxFileName::DirExists(sFolder) ? sFolder : std::wstring();
}

std::wstring tSaveLoadErrorReport(const std::wstring& sName, tcIO* pIO)
{
    if (!pIO)
        return std::wstring();
    const std::wstring sFolder = tLoadErrorReportFolder();
    if (sFolder.empty())
        return std::wstring();
    const wxDateTime now = wxDateTime::Now();
    // The name may be a connection string with its password.
    const std::wstring sFile = tMakeValidFilenameW(
        wxString::Format(L"Load error report (%ls) (%04d-%02d-%02d %02dh%02d).txt", tMaskSecrets(sName).c_str(),
                         now.GetYear(), static_cast<int>(now.GetMonth()) + 1, now.GetDay(), now.GetHour(),
                         now.GetMinute())
            .ToStdWstring());
    const std::wstring sPath = sFolder + L"/" + sFile;
    wxLogNull noLog;
    // Only its user reads it: a report an older run left open to others is
    // closed before the first byte; a link is never followed.
    const int fd = ::open(wxString(sPath).utf8_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return std::wstring();
    FILE* f = ::fchmod(fd, 0600) == 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!f)
    {
        ::close(fd);
        return std::wstring();
    }
    std::string sOut = "LOAD ERROR REPORT: \"" + std::string(wxString(sPath).utf8_str()) + "\"\n\n";
    for (const std::wstring& s : pIO->GetLoadErrors())
        sOut += std::string(wxString(s).utf8_str()) + "\n";
    const bool bOK = std::fwrite(sOut.data(), 1, sOut.size(), f) == sOut.size();
    if (std::fclose(f) != 0 || !bOK)
        return std::wstring();
    return sPath;
}
