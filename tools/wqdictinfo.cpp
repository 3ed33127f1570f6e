// wqdictinfo: prints the summary of a native document file (format
// version, sections with their entry counts, node count, sort methods,
// blocks and load messages) and, with --resave, writes it again.
//
//   wqdictinfo FILE                 summary
//   wqdictinfo FILE --resave OUT    summary, then the document saved to OUT
//   wqdictinfo FILE --xml OUT [--xsl]  the document as document XML (with
//                                   the stylesheet beside it)
//   wqdictinfo FILE --tbx OUT       its first section as TBX
//   wqdictinfo FILE --memstats      summary, then the node tree's memory
//                                   statistics
//   wqdictinfo FILE --search TEXT [--index]
//                                   summary, then the multi-document search
//                                   of every section for TEXT (with --index
//                                   through search indexes), with times
//   wqdictinfo FILE --json N        only entry N (from 0) of the first
//                                   section, as node JSON
//   wqdictinfo FILE --fanouts N     summary, then the entries of the first
//                                   section that share a translation
//                                   equivalent (a term) with its entry N
//   wqdictinfo FILE --matches TEXT [--regex]
//                                   summary, then the search-match report
//                                   lines ("count,text") for TEXT: each
//                                   text matched and the number of its
//                                   hits, every occurrence in the entries'
//                                   texts (one text holding it twice
//                                   counts 2, as grep -o finds them); with
//                                   --regex TEXT is a regular expression
//                                   over the XML of each entry's content
//                                   (the tags and attributes inside the
//                                   entry count, the entry's own tag is
//                                   not in the text)
//
// Exit status: 0 on success, 1 when the file did not load (or the re-save
// failed, or there is no such entry), 2 on a usage error or a regular
// expression that does not compile.
#include "filters/vkDocSearch.h"
#include "foundation/vkGUID.h"
#include "model/vkMemStats.h"
#include "foundation/vkPaths.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkUtils.h"
#include "io/vkExportTBX.h"
#include "io/vkExportXML.h"
#include "io/vkKelvoniFile.h"
#include "io/vkKelvoniMatchScan.h"
#include "foundation/vkLocalisation.h"
#include "model/vkSortMethod.h"
#include "foundation/vkAppContext.h"
#include "model/vkBlock.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "io/vkFanouts.h"
#include "model/vkLanguage.h"
#include "model/vkNodeHelpers.h"
#include "model/vkSearchMatchCount.h"
#include "scripting/vkNodeJSON.h"

#include <wx/filename.h>
#include <wx/init.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// The summary; the library's log echo, which also goes to standard output,
// is sent away.
FILE* g_pOut = stdout;

// The library logs while it loads, before main: standard output is set
// aside before any shared library starts, so that only the tool's own
// output reaches it.
int g_nOut = -1;
void tSetStandardOutputAside(int, char**, char**)
{
    g_nOut = dup(1);
    const int nNull = open("/dev/null", O_WRONLY);
    if (g_nOut >= 0 && nNull >= 0)
        dup2(nNull, 1);
    if (nNull >= 0)
        close(nNull);
}
__attribute__((section(".preinit_array"), used)) void (*const g_pSetAside)(int, char**, char**) =
    &tSetStandardOutputAside;

std::string U8(const std::wstring& s) { return tToUTF8(s); }
std::string U8(const wxString& s) { return tToUTF8(s.ToStdWstring()); }

const char* const kUsage =
    "usage: wqdictinfo FILE [--resave OUT] [--xml OUT [--xsl]] [--tbx OUT] [--memstats] [--search TEXT [--index]] [--fanouts N] [--matches TEXT [--regex]] | FILE --json N\n";

int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// A whole non-negative decimal number, or -1.
long EntryIndex(const char* s)
{
    char* pEnd = nullptr;
    long n = std::strtol(s, &pEnd, 10);
    return *s >= '0' && *s <= '9' && pEnd && *pEnd == 0 && n >= 0 && n <= 0x7FFFFFFF ? n : -1;
}

// Entry N of the first section as node JSON; false when there is none.
bool PrintEntryJSON(tcDictionary* pRoot, long nEntry)
{
    tcLanguage* pSection = pRoot && pRoot->GetNumSections() > 0 ? pRoot->GetLanguage(0) : nullptr;
    if (!pSection || nEntry >= pSection->GetNumEntries())
    {
        std::fprintf(stderr, "wqdictinfo: no entry %ld in the first section\n", nEntry);
        return false;
    }
    std::wstring sJSON;
    tGenerateJSON(pSection->GetEntry(static_cast<int>(nEntry)), sJSON);
    std::fprintf(g_pOut, "%s\n", U8(sJSON).c_str());
    return true;
}

struct tsOptions
{
    const char* sFile = nullptr;
    const char* sResave = nullptr;
    const char* sXML = nullptr;
    bool bXSL = false;
    const char* sTBX = nullptr;
    bool bMemStats = false;
    const char* sSearch = nullptr;
    bool bIndex = false;
    long nJSONEntry = -1;  // -1: no --json
    long nFanoutsEntry = -1;  // -1: no --fanouts
    const char* sMatches = nullptr;
    bool bRegEx = false;
};

// An output path that looks like an option is a mistyped command line
// ("--resave --help" would write a file named "--help"); a file of such a
// name is written as "./-name".
bool OutputPathLooksLikeOption(const char* sOption, const char* sPath)
{
    if (sPath[0] != '-')
        return false;
    std::fprintf(stderr, "wqdictinfo: %s %s: an output path that starts with '-' is written ./%s\n", sOption, sPath,
                 sPath);
    return true;
}

// False on a usage error.
bool ParseArguments(int argc, char** argv, tsOptions& o)
{
    if (argc < 2)
        return false;
    o.sFile = argv[1];
    for (int i = 2; i < argc; ++i)
    {
        for (const char* sOutput : {"--resave", "--xml", "--tbx"})
            if (std::strcmp(argv[i], sOutput) == 0 && i + 1 < argc && OutputPathLooksLikeOption(sOutput, argv[i + 1]))
                return false;
        if (std::strcmp(argv[i], "--resave") == 0 && i + 1 < argc && !o.sResave)
            o.sResave = argv[++i];
        else if (std::strcmp(argv[i], "--xml") == 0 && i + 1 < argc && !o.sXML)
            o.sXML = argv[++i];
        else if (std::strcmp(argv[i], "--xsl") == 0)
            o.bXSL = true;
        else if (std::strcmp(argv[i], "--tbx") == 0 && i + 1 < argc && !o.sTBX)
            o.sTBX = argv[++i];
        else if (std::strcmp(argv[i], "--memstats") == 0)
            o.bMemStats = true;
        else if (std::strcmp(argv[i], "--search") == 0 && i + 1 < argc && !o.sSearch)
            o.sSearch = argv[++i];
        else if (std::strcmp(argv[i], "--index") == 0)
            o.bIndex = true;
        else if (std::strcmp(argv[i], "--json") == 0 && i + 1 < argc && o.nJSONEntry < 0)
        {
            o.nJSONEntry = EntryIndex(argv[++i]);
            if (o.nJSONEntry < 0)
                return false;
        }
        else if (std::strcmp(argv[i], "--fanouts") == 0 && i + 1 < argc && o.nFanoutsEntry < 0)
        {
            o.nFanoutsEntry = EntryIndex(argv[++i]);
            if (o.nFanoutsEntry < 0)
                return false;
        }
        else if (std::strcmp(argv[i], "--matches") == 0 && i + 1 < argc && !o.sMatches)
            o.sMatches = argv[++i];
        else if (std::strcmp(argv[i], "--regex") == 0)
            o.bRegEx = true;
        else
            return false;
    }
    // The entry's JSON is the whole output.
    if ((o.bIndex && !o.sSearch) || (o.bXSL && !o.sXML) || (o.bRegEx && !o.sMatches))
        return false;
    return o.nJSONEntry < 0 ||
           (!o.sResave && !o.bMemStats && !o.sSearch && !o.sXML && !o.sTBX && o.nFanoutsEntry < 0 && !o.sMatches);
}

template <typename T>
void PrintFigures(const char* sHeading, const std::map<std::wstring, T>& aFigures)
{
    std::fprintf(g_pOut, "%s\n", sHeading);
    for (const auto& f : aFigures)
        std::fprintf(g_pOut, "  %s: %llu\n", U8(f.first).c_str(), static_cast<unsigned long long>(f.second));
}

double MsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Searches every section as the program's multi-document search does for
// its current document, and prints the results and the times.
void PrintSearch(tcDocument& doc, const char* sText, bool bIndex)
{
    const std::wstring sSearch = wxString::FromUTF8(sText).ToStdWstring();
    g_bUseSearchIndex = bIndex;
    if (bIndex)
    {
        g_SearchIndexManager.InitSearchIndexManager();
        const auto t0 = std::chrono::steady_clock::now();
        g_SearchIndexManager.InitSearchIndexes(&doc);
        std::fprintf(g_pOut, "index: %u sections in %.1f ms\n", g_SearchIndexManager.GetNumSearchIndexesForDocument(&doc),
                     MsSince(t0));
    }
    const bool bTermbase = tIsTermDocument(&doc);
    tsResultsTest results;
    CSearchOptions options;
    unsigned int uCount = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < doc.GetNumSections(); ++i)
        DoSearchHelper(&doc, bTermbase, nullptr, static_cast<tcLanguage*>(doc.GetSection(i)), sSearch.c_str(), results,
                       uCount, options, nullptr);
    const double dMs = MsSince(t0);
    for (const tsMatchInfo& m : results.aMatches)
    {
        std::string sHeadword = m.pEntry ? U8(std::wstring(m.pEntry->GetLemmaSign())) : std::string();
        std::fprintf(g_pOut, "  match %d: %s [%s]\n", m.nScore, U8(m.sText).c_str(), sHeadword.c_str());
        for (const tsLineInfo& l : m.aLines)
            std::fprintf(g_pOut, "    [%s] %s\n", U8(l.sLabel).c_str(), U8(l.sText).c_str());
    }
    std::fprintf(g_pOut, "search: %zu results in %.1f ms (%s, %s)\n", results.aMatches.size(), dMs,
                 bTermbase ? "termbase" : "dictionary", bIndex ? "index" : "no index");
    if (bIndex)
    {
        g_SearchIndexManager.DestroySearchIndexes(&doc);
        g_SearchIndexManager.DoneSearchIndexManager();
    }
    g_bUseSearchIndex = false;
}

// The fan-outs of entry N of the first section, with their positions in
// that section; false when there is no such entry.
bool PrintFanouts(tcDocument& doc, long nEntry)
{
    tcDictionary* pRoot = doc.GetDictionary();
    tcLanguage* pSection = pRoot && pRoot->GetNumSections() > 0 ? pRoot->GetLanguage(0) : nullptr;
    if (!pSection || nEntry >= pSection->GetNumEntries())
    {
        std::fprintf(stderr, "wqdictinfo: no entry %ld in the first section\n", nEntry);
        return false;
    }
    tcEntry* pEntry = pSection->GetEntry(static_cast<int>(nEntry));
    std::vector<tcEntry*> aFanouts;
    const bool bSearched = FindFanouts(&doc, nullptr, pEntry, aFanouts);
    std::fprintf(g_pOut, "fanouts of entry %ld [%s]: %zu%s\n", nEntry, U8(std::wstring(pEntry->GetLemmaSign())).c_str(),
                 aFanouts.size(), bSearched ? "" : " (nothing to search)");
    for (tcEntry* p : aFanouts)
    {
        int nIndex = 0;
        while (nIndex < pSection->GetNumEntries() && pSection->GetEntry(nIndex) != p)
            ++nIndex;
        std::fprintf(g_pOut, "  %d: %s\n", nIndex, U8(std::wstring(p->GetLemmaSign())).c_str());
    }
    return true;
}

std::wstring MatchesWord(const char* sText) { return wxString::FromUTF8(sText).ToStdWstring(); }

void PrintMatchCounts(const std::map<std::wstring, int>& aCounts, bool bRegEx)
{
    std::fprintf(g_pOut, "matches: %zu distinct texts (%s)\n", aCounts.size(), bRegEx ? "regex" : "plain");
    std::fputs(tSearchMatchesReport(aCounts).c_str(), g_pOut);
}

// The search-match report of the whole document, line by line.
void PrintMatches(tcDocument& doc, const char* sText, bool bRegEx)
{
    const std::wstring sSearch = MatchesWord(sText);
    tsSearchContext context;
    std::map<std::wstring, int> aCounts;
    // The whole file is loaded: nothing to load on demand.
    tCountDocumentSearchMatches(&doc, sSearch.c_str(), &context, bRegEx, aCounts);
    PrintMatchCounts(aCounts, bRegEx);
}

// Whether the plain count is all the entries are loaded for: then the file's
// entries are counted as they are read, without making them.
bool CountsWithoutEntries(const tsOptions& o)
{
    return o.sMatches && !o.bRegEx && o.nJSONEntry < 0 && !o.sResave && !o.sXML && !o.sTBX && !o.bMemStats &&
           !o.sSearch && o.nFanoutsEntry < 0;
}

// The load and everything printed after it; with pScan the entries are only
// counted, and kWholeTree asks for the load of the whole tree instead (the
// scan met what only the tree reader handles, or the load said anything).
constexpr int kWholeTree = -100;
int LoadAndReport(const tsOptions& options, const std::wstring& sPath, tcKelvoniMatchScan* pScan);

void PrintMessages(const char* sWhat, const std::vector<std::wstring>& aMessages)
{
    for (const std::wstring& s : aMessages)
        std::fprintf(g_pOut, "%s: %s\n", sWhat, U8(s).c_str());
}
}

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    if (g_nOut >= 0)
        if (FILE* p = fdopen(g_nOut, "w"))
            g_pOut = p;
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    {
        std::fputs(kUsage, g_pOut);
        return 0;
    }
    tsOptions options;
    if (!ParseArguments(argc, argv, options))
        return Usage();
    wxInitializer init;
    // Batch: nothing asks (the context tells the prompt layer), so old
    // documents are converted without a question.
    tApp()->SetNoUserInteraction(true);
    // Writers name the program that made a file (the exports' comments).
    tApp()->SetAppName(L"wqdictinfo");
    if (options.sMatches && options.bRegEx)
    {
        // Said before the load: a pattern that does not compile would
        // otherwise count nothing and look like a search without hits.
        std::unique_ptr<tcRegEx> pRegEx(tAllocRegEx(wxString::FromUTF8(options.sMatches).ToStdWstring(), true));
        if (!pRegEx->IsValid())
        {
            std::fprintf(stderr, "wqdictinfo: --matches: %s\n", U8(pRegEx->m_sError).c_str());
            return 2;
        }
    }
    // The sort tables lie next to the program.
    g_sDataPath = wxFileName(wxString::FromUTF8(argv[0])).GetPath();
    if (g_sDataPath.empty())
        g_sDataPath = ".";
    const std::wstring sPath = wxString::FromUTF8(options.sFile).ToStdWstring();
    // A count that reads the entries in place prints no load message (any
    // message sends it to the whole load), so it does without the catalogue.
    if (CountsWithoutEntries(options))
    {
        // The count's threads each take a heap of their own: whole at once,
        // since every step of its growth changes the mapping under all of
        // the process's running threads.
        mallopt(M_TOP_PAD, 64 << 20);
        tcKelvoniMatchScan scan(MatchesWord(options.sMatches));
        const int nCode = LoadAndReport(options, sPath, &scan);
        if (nCode != kWholeTree)
            return nCode;
    }
    // The interface texts of the load messages lie next to the program too.
    const std::wstring sCatalogue = (g_sDataPath + "/English.lang").ToStdWstring();
    g_LocEngine.LoadLocStrings(sCatalogue.c_str(), true, false);
    return LoadAndReport(options, sPath, nullptr);
}

namespace
{
int LoadAndReport(const tsOptions& options, const std::wstring& sPath, tcKelvoniMatchScan* pScan)
{
    // The tree goes back to the system with the process: freeing millions of
    // nodes one by one would add a good part of the load's time again. Under
    // the sanitizers it is freed, so that their leak check sees real leaks.
    tcDocument& doc = *new tcDocument;
    const auto Finish = [&doc](int nCode) {
#ifdef QUARN_SANITIZED
        delete &doc;
#else
        (void)doc;
#endif
        return nCode;
    };
    doc.CreateDoc(L"");
    int nResult;
    {
        tcKelvoniFile file;
        file.AttachDoc(&doc);
        file.SetMatchScan(pScan);
        file.OpenDatasource(sPath.c_str());
        int nPercent = 0;
        std::vector<wchar_t> aMessage(8192, 0);
        do
            nResult = file.LoadDictionary(nPercent, aMessage.data());
        while (nResult >= 1);
        file.SetMatchScan(nullptr);
        if (pScan && (!pScan->IsComplete() || nResult < 0 || !file.GetLoadErrors().empty()))
        {
            file.DetachDoc();
            return Finish(kWholeTree);
        }
        if (options.nJSONEntry >= 0)
        {
            if (nResult < 0)
                std::fprintf(stderr, "wqdictinfo: %s did not load\n", options.sFile);
            const bool bFound = nResult >= 0 && PrintEntryJSON(doc.GetDictionary(), options.nJSONEntry);
            file.DetachDoc();
            std::fflush(g_pOut);
            return Finish(bFound ? 0 : 1);
        }
        std::fprintf(g_pOut, "file: %s\n", options.sFile);
        std::fprintf(g_pOut, "version: %d\n", file.GetFileVersion());
        PrintMessages("load", file.GetLoadErrors());
        if (nResult < 0)
        {
            std::fprintf(g_pOut, "result: failed to load\n");
            file.DetachDoc();
            std::fflush(g_pOut);
            return Finish(1);
        }
        tcDictionary* pRoot = doc.GetDictionary();
        std::fprintf(g_pOut, "name: %s\n", U8(pRoot->GetDatabaseName()).c_str());
        // The counted entries are not in the tree.
        const size_t nScanned = pScan ? pScan->GetNumNodes() : 0;
        std::fprintf(g_pOut, "nodes: %zu\n", static_cast<size_t>(pRoot->GetNumDescendants() + 1) + nScanned);
        std::fprintf(g_pOut, "sections: %d\n", pRoot->GetNumSections());
        for (int i = 0; i < pRoot->GetNumSections(); ++i)
        {
            tcLanguage* pSection = pRoot->GetLanguage(i);
            tcSortMethod* pSort = pSection->GetSectionSortMethod();
            std::fprintf(g_pOut, "  section %d: %s, %d entries, sort %s\n", i, U8(pSection->GetName()).c_str(),
                        pScan ? pScan->GetNumChildren(pSection) : pSection->GetNumEntries(),
                        pSort && pSort->GetName() ? U8(std::wstring(pSort->GetName())).c_str() : "(none)");
        }
        std::fprintf(g_pOut, "sort methods: %d\n", doc.GetNumSortMethods());
        std::fprintf(g_pOut, "style sets: %d\n", doc.GetNumStyleSets());
        std::fprintf(g_pOut, "blocks: %u\n", doc.GetNumBlocks());
        for (unsigned i = 0; i < doc.GetNumBlocks(); ++i)
        {
            tcBlock* pBlock = doc.GetBlock(i);
            std::fprintf(g_pOut, "  block %s[%u] %s: %u bytes\n", U8(tGUIDToString(pBlock->GetID())).c_str(),
                        pBlock->GetBlockNum(), U8(std::wstring(pBlock->GetName())).c_str(), pBlock->GetSize());
        }
        if (options.sSearch)
            PrintSearch(doc, options.sSearch, options.bIndex);
        if (options.nFanoutsEntry >= 0 && !PrintFanouts(doc, options.nFanoutsEntry))
            nResult = -1;
        if (options.sMatches && pScan)
            PrintMatchCounts(pScan->GetCounts(), false);
        else if (options.sMatches)
            PrintMatches(doc, options.sMatches, options.bRegEx);
        if (options.bMemStats)
        {
            tsMemStats stats;
            tcMemStats::GenerateDocumentStatistics(stats, pRoot);
            PrintFigures("memory statistics (bytes):", stats.aBytes);
            PrintFigures("Document Instance Statistics:", stats.aCounts);
        }
        if (options.sResave)
        {
            const std::wstring sOut = wxString::FromUTF8(options.sResave).ToStdWstring();
            int nSave = file.SaveAs(sOut.c_str(), nullptr);
            PrintMessages("save", file.GetSaveErrors());
            std::fprintf(g_pOut, "resave: %s\n", nSave >= 0 ? "ok" : "failed");
            if (nSave < 0)
                nResult = -1;
        }
        if (options.sXML)
        {
            tsXMLExportOptions o;
            o.bXSLStylesheet = options.bXSL;
            const std::wstring sOut = wxString::FromUTF8(options.sXML).ToStdWstring();
            int n = OutputXML(&doc, *pRoot, sOut.c_str(), SExportOptions(), &o);
            std::fprintf(g_pOut, "xml: %s\n", n >= 0 ? "ok" : "failed");
            if (n < 0)
                nResult = -1;
        }
        if (options.sTBX)
        {
            tsXMLExportOptions o;
            const std::wstring sOut = wxString::FromUTF8(options.sTBX).ToStdWstring();
            int n = OutputTBX(&doc, *pRoot, sOut.c_str(), SExportOptions(), &o);
            std::fprintf(g_pOut, "tbx: %s\n", n >= 0 ? "ok" : "failed");
            if (n < 0)
                nResult = -1;
        }
        file.DetachDoc();
    }
    std::fflush(g_pOut);
    return Finish(nResult < 0 ? 1 : 0);
}
} // namespace

