// wqdictinfo: prints the summary of a native document file (format
// version, sections with their entry counts, node count, sort methods,
// blocks and load messages) and, with --resave, writes it again.
//
//   wqdictinfo FILE                 summary
//   wqdictinfo FILE --resave OUT    summary, then the document saved to OUT
//   wqdictinfo FILE --search TEXT [--index]
//                                   summary, then the multi-document search
//                                   of every section for TEXT (with --index
//                                   through search indexes), with times
//
// Exit status: 0 on success, 1 when the file did not load (or the re-save
// failed), 2 on a usage error.
#include "filters/vkDocSearch.h"
#include "foundation/vkGUID.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "io/vkKelvoniFile.h"
#include "languages/vkLocalisation.h"
#include "languages/vkSortMethod.h"
#include "model/vkBlock.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNodeHelpers.h"

#include <wx/filename.h>
#include <wx/init.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <chrono>
#include <unistd.h>
#include <vector>

namespace
{
// The summary; the library's log echo, which also goes to standard output,
// is sent away.
FILE* g_pOut = stdout;

std::string U8(const std::wstring& s) { return tToUTF8(s); }
std::string U8(const wxString& s) { return tToUTF8(s.ToStdWstring()); }

int Usage()
{
    std::fprintf(stderr, "usage: wqdictinfo FILE [--resave OUT] [--search TEXT [--index]]\n");
    return 2;
}

// The command line: the file, then options in any order.
struct tsArgs
{
    const char* sFile = nullptr;
    const char* sResave = nullptr;
    const char* sSearch = nullptr;
    bool bIndex = false;

    bool Parse(int argc, char** argv)
    {
        if (argc < 2 || argv[1][0] == '-')
            return false;
        sFile = argv[1];
        for (int i = 2; i < argc; ++i)
        {
            if (std::strcmp(argv[i], "--resave") == 0 && i + 1 < argc && !sResave)
                sResave = argv[++i];
            else if (std::strcmp(argv[i], "--search") == 0 && i + 1 < argc && !sSearch)
                sSearch = argv[++i];
            else if (std::strcmp(argv[i], "--index") == 0)
                bIndex = true;
            else
                return false;
        }
        return !bIndex || sSearch;
    }
};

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

void PrintMessages(const char* sWhat, const std::vector<std::wstring>& aMessages)
{
    for (const std::wstring& s : aMessages)
        std::fprintf(g_pOut, "%s: %s\n", sWhat, U8(s).c_str());
}
}

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    tsArgs args;
    if (!args.Parse(argc, argv))
        return Usage();
    int nOut = dup(1);
    int nNull = open("/dev/null", O_WRONLY);
    if (nOut >= 0 && nNull >= 0)
    {
        std::fflush(stdout);
        dup2(nNull, 1);
        close(nNull);
        g_pOut = fdopen(nOut, "w");
    }
    wxInitializer init;
    tPromptSetNoUserInteraction(true);
    // The sort tables lie next to the program.
    g_sDataPath = wxFileName(wxString::FromUTF8(argv[0])).GetPath();
    if (g_sDataPath.empty())
        g_sDataPath = ".";
    // So are the interface texts of the load messages.
    const std::wstring sCatalogue = (g_sDataPath + "/English.lang").ToStdWstring();
    g_LocEngine.LoadLocStrings(sCatalogue.c_str(), true, false);

    const std::wstring sPath = wxString::FromUTF8(args.sFile).ToStdWstring();
    tcDocument doc;
    doc.CreateDoc(L"");
    int nResult;
    {
        tcKelvoniFile file;
        file.AttachDoc(&doc);
        file.OpenDatasource(sPath.c_str());
        int nPercent = 0;
        std::vector<wchar_t> aMessage(8192, 0);
        do
            nResult = file.LoadDictionary(nPercent, aMessage.data());
        while (nResult >= 1);
        std::fprintf(g_pOut, "file: %s\n", args.sFile);
        std::fprintf(g_pOut, "version: %d\n", file.GetFileVersion());
        PrintMessages("load", file.GetLoadErrors());
        if (nResult < 0)
        {
            std::fprintf(g_pOut, "result: failed to load\n");
            std::fflush(g_pOut);
            doc.DeleteDoc();
            return 1;
        }
        tcDictionary* pRoot = doc.GetDictionary();
        std::fprintf(g_pOut, "name: %s\n", U8(pRoot->GetDatabaseName()).c_str());
        std::fprintf(g_pOut, "nodes: %d\n", pRoot->GetNumDescendants() + 1);
        std::fprintf(g_pOut, "sections: %d\n", pRoot->GetNumSections());
        for (int i = 0; i < pRoot->GetNumSections(); ++i)
        {
            tcLanguage* pSection = pRoot->GetLanguage(i);
            tcSortMethod* pSort = pSection->GetSectionSortMethod();
            std::fprintf(g_pOut, "  section %d: %s, %d entries, sort %s\n", i, U8(pSection->GetName()).c_str(),
                        pSection->GetNumEntries(),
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
        if (args.sSearch)
            PrintSearch(doc, args.sSearch, args.bIndex);
        if (args.sResave)
        {
            const std::wstring sOut = wxString::FromUTF8(args.sResave).ToStdWstring();
            int nSave = file.SaveAs(sOut.c_str(), nullptr);
            PrintMessages("save", file.GetSaveErrors());
            std::fprintf(g_pOut, "resave: %s\n", nSave >= 0 ? "ok" : "failed");
            if (nSave < 0)
                nResult = -1;
        }
        file.DetachDoc();
    }
    doc.DeleteDoc();
    doc.ClearDeleted();
    std::fflush(g_pOut);
    return nResult < 0 ? 1 : 0;
}
