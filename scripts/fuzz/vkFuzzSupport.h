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
#include "vkFuzzCanon.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"

#include <wx/filename.h>
#include <wx/init.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <clocale>
#include <filesystem>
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
    const std::wstring sTree = CanonicalTree(TreeText(first));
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
    AbortOnDifference(sTree, CanonicalTree(TreeText(second.doc)), sWhat);
}
}
