// What every fuzz target shares: the process set up as a batch run of the
// program (its own folders, no questions, the interface texts and sort
// tables beside the binary), the input put into a file of a private folder
// on a memory file system for the readers that take a path, a load through
// a reader's usual open, and the tree text a round trip compares.
#pragma once

#include "foundation/vkAppContext.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkPaths.h"
#include "io/vkExportOptions.h"
#include "io/vkExportXML.h"
#include "io/vkIO.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"

#include <wx/filename.h>
#include <wx/init.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <clocale>
#include <cwctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>
#include <unistd.h>

namespace qfuzz
{
inline std::string& Folder()
{
    static std::string s;
    return s;
}

inline void RemoveFolder()
{
    std::error_code ec;
    if (!Folder().empty())
        std::filesystem::remove_all(Folder(), ec);
}

// Once per process, from LLVMFuzzerInitialize.
inline void Init(const char* sArgv0)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    // The run gives each target a folder of its own to clean up after a
    // crash; by hand, a memory file system when there is one.
    const char* sBase = std::getenv("QUARN_FUZZ_TMP");
    if (!sBase || !*sBase)
        sBase = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    std::string sTemplate = std::string(sBase) + "/quarn-fuzz-XXXXXX";
    std::vector<char> a(sTemplate.begin(), sTemplate.end());
    a.push_back(0);
    if (!mkdtemp(a.data()))
    {
        std::perror("mkdtemp");
        std::exit(1);
    }
    Folder() = a.data();
    std::atexit(RemoveFolder);
    // Settings, logs and caches go below the private folder, never to the
    // user's own.
    const std::string& r = Folder();
    setenv("HOME", r.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (r + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (r + "/.local/share").c_str(), 1);
    setenv("XDG_STATE_HOME", (r + "/.local/state").c_str(), 1);
    setenv("XDG_CACHE_HOME", (r + "/.cache").c_str(), 1);
    setenv("TMPDIR", r.c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    static wxInitializer init;
    tApp()->SetNoUserInteraction(true);
    g_sDataPath = wxFileName(wxString::FromUTF8(sArgv0)).GetPath();
    if (g_sDataPath.empty())
        g_sDataPath = ".";
    const std::wstring sCatalogue = (g_sDataPath + "/English.lang").ToStdWstring();
    g_LocEngine.LoadLocStrings(sCatalogue.c_str(), true, false);
}

// The input as the file a reader opens; the same name each time.
inline std::wstring WriteInput(const uint8_t* pData, size_t nSize, const char* sName)
{
    const std::string sPath = Folder() + "/" + sName;
    FILE* f = std::fopen(sPath.c_str(), "wb");
    if (!f)
        std::abort();
    if (nSize && std::fwrite(pData, 1, nSize, f) != nSize)
        std::abort();
    std::fclose(f);
    return wxString::FromUTF8(sPath).ToStdWstring();
}

inline std::wstring PathOf(const char* sName) { return wxString::FromUTF8(Folder() + "/" + sName).ToStdWstring(); }

// A document ready for a load: CreateDoc has run, no root yet.
struct tsDoc
{
    tcDocument doc;
    explicit tsDoc(const wchar_t* sType = L"Vantor") { doc.CreateDoc(sType); }
    ~tsDoc()
    {
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
};

// LoadDictionary through to its end, as the program's open runs it; 0 when
// the source loaded.
inline int Load(tcIO& io, tcDocument& doc, const std::wstring& sPath)
{
    io.OpenDatasource(sPath.c_str());
    io.AttachDoc(&doc);
    int nPercent = 0;
    std::vector<wchar_t> aMessage(8192, 0);
    int nResult;
    do
        nResult = io.LoadDictionary(nPercent, aMessage.data());
    while (nResult >= 1);
    io.DetachDoc();
    return nResult;
}

// The whole tree as entry XML with node IDs, the form a round trip keeps.
inline std::wstring TreeText(tcDocument& doc)
{
    tcDictionary* p = doc.GetDictionary();
    return p ? p->GenerateXML(true, true, true) : std::wstring();
}

// The tree text with node IDs numbered in the order they first appear and
// the references to them ("lemmaid", "senseid") numbered alike: the
// document XML reader gives its nodes fresh IDs, so a round trip keeps the
// structure and what refers to what, not the numbers.
inline std::wstring WithCanonicalIDs(const std::wstring& s)
{
    const auto Next = [&s](size_t nFrom, size_t& nName, size_t& nValue, size_t& nEnd) {
        for (size_t i = s.find(L"=\"", nFrom); i != std::wstring::npos; i = s.find(L"=\"", i + 2))
        {
            size_t n = i;
            while (n > 0 && (iswalnum(s[n - 1]) || s[n - 1] == L'_' || s[n - 1] == L'.' || s[n - 1] == L':'))
                --n;
            const std::wstring sName = s.substr(n, i - n);
            if (sName != L"id" && sName != L"lemmaid" && sName != L"senseid")
                continue;
            nName = n;
            nValue = i + 2;
            nEnd = s.find(L'"', nValue);
            if (nEnd == std::wstring::npos)
                return false;
            return true;
        }
        return false;
    };
    std::map<std::wstring, size_t> mapIDs;
    size_t nName, nValue, nEnd;
    for (size_t i = 0; Next(i, nName, nValue, nEnd); i = nEnd)
        if (s.compare(nName, 3, L"id=") == 0)
            mapIDs.emplace(s.substr(nValue, nEnd - nValue), mapIDs.size() + 1);
    std::wstring sOut;
    size_t nDone = 0;
    for (size_t i = 0; Next(i, nName, nValue, nEnd); i = nEnd)
    {
        sOut.append(s, nDone, nValue - nDone);
        const auto it = mapIDs.find(s.substr(nValue, nEnd - nValue));
        sOut += it == mapIDs.end() ? L"?" + s.substr(nValue, nEnd - nValue) : std::to_wstring(it->second);
        nDone = nEnd;
    }
    sOut.append(s, nDone, std::wstring::npos);
    return sOut;
}

// The attributes of every start tag in one order: the order they are
// written in is no part of what a file holds.
inline std::wstring WithSortedAttributes(const std::wstring& s)
{
    std::wstring sOut;
    size_t i = 0;
    while (i < s.size())
    {
        const size_t nOpen = s.find(L'<', i);
        if (nOpen == std::wstring::npos || nOpen + 1 >= s.size() || !iswalpha(s[nOpen + 1]))
        {
            const size_t nTo = nOpen == std::wstring::npos ? s.size() : nOpen + 1;
            sOut.append(s, i, nTo - i);
            i = nTo;
            continue;
        }
        size_t n = nOpen + 1;
        while (n < s.size() && !iswspace(s[n]) && s[n] != L'>' && s[n] != L'/')
            ++n;
        sOut.append(s, i, n - i);
        std::vector<std::wstring> aAttrs;
        for (;;)
        {
            while (n < s.size() && iswspace(s[n]))
                ++n;
            if (n >= s.size() || s[n] == L'>' || s[n] == L'/')
                break;
            const size_t nStart = n;
            while (n < s.size() && s[n] != L'"' && s[n] != L'>')
                ++n;
            if (n < s.size() && s[n] == L'"')
            {
                const size_t nClose = s.find(L'"', n + 1);
                n = nClose == std::wstring::npos ? s.size() : nClose + 1;
            }
            aAttrs.push_back(s.substr(nStart, n - nStart));
        }
        std::sort(aAttrs.begin(), aAttrs.end());
        for (const std::wstring& a : aAttrs)
            sOut += L" " + a;
        i = n;
    }
    return sOut;
}

// A round trip that changed the tree: both texts from where they part.
inline void AbortOnDifference(const std::wstring& sBefore, const std::wstring& sAfter, const char* sWhat)
{
    if (sBefore == sAfter)
        return;
    size_t i = 0;
    while (i < sBefore.size() && i < sAfter.size() && sBefore[i] == sAfter[i])
        ++i;
    const size_t nFrom = i > 80 ? i - 80 : 0;
    std::fprintf(stderr, "%s: the tree read back differs at character %zu\nbefore: %ls\nafter:  %ls\n", sWhat, i,
                 sBefore.substr(nFrom, 240).c_str(), sAfter.substr(nFrom, 240).c_str());
    std::abort();
}

// A file a reader accepted, written back by its format's writer, must load
// again with the same reader to the same tree. What the writer refuses (a
// shape the format cannot hold) is no finding.
template <class tReader, class tWrite, class tSetup>
void RoundTrip(tcDocument& first, const wchar_t* sType, const char* sName, tWrite Write, tSetup Setup,
               const char* sWhat)
{
    tcDictionary* p = first.GetDictionary();
    if (!p)
        return;
    const std::wstring sTree = WithSortedAttributes(WithCanonicalIDs(TreeText(first)));
    const std::wstring sSaved = PathOf(sName);
    SExportOptions eo;
    tsXMLExportOptions o;
    if (Write(&first, *p, sSaved.c_str(), eo, &o) != 0)
        return;
    tsDoc second(sType);
    tReader again;
    Setup(again);
    if (Load(again, second.doc, sSaved) != 0)
    {
        std::fprintf(stderr, "a written %s file does not load again\n", sWhat);
        for (const std::wstring& e : again.GetLoadErrors())
            std::fprintf(stderr, "  %ls\n", e.c_str());
        std::abort();
    }
    AbortOnDifference(sTree, WithSortedAttributes(WithCanonicalIDs(TreeText(second.doc))), sWhat);
}
}
