// wqdictinfo: prints the summary of a native document file (format
// version, sections with their entry counts, node count, sort methods,
// blocks and load messages) and, with --resave, writes it again.
//
//   wqdictinfo FILE                 summary
//   wqdictinfo FILE --resave OUT    summary, then the document saved to OUT
//
// Exit status: 0 on success, 1 when the file did not load (or the re-save
// failed), 2 on a usage error.
#include "foundation/vkGUID.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "io/vkKelvoniFile.h"
#include "languages/vkLocalisation.h"
#include "languages/vkSortMethod.h"
#include "model/vkAppContext.h"
#include "model/vkBlock.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"

#include <wx/filename.h>
#include <wx/init.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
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
    std::fprintf(stderr, "usage: wqdictinfo FILE [--resave OUT]\n");
    return 2;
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
    if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--resave") == 0))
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
    // Batch: old documents are converted without asking.
    tApp()->SetNoUserInteraction(true);
    // The sort tables lie next to the program.
    g_sDataPath = wxFileName(wxString::FromUTF8(argv[0])).GetPath();
    if (g_sDataPath.empty())
        g_sDataPath = ".";
    // So are the interface texts of the load messages.
    const std::wstring sCatalogue = (g_sDataPath + "/English.lang").ToStdWstring();
    g_LocEngine.LoadLocStrings(sCatalogue.c_str(), true, false);

    const std::wstring sPath = wxString::FromUTF8(argv[1]).ToStdWstring();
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
        std::fprintf(g_pOut, "file: %s\n", argv[1]);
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
        if (argc == 4)
        {
            const std::wstring sOut = wxString::FromUTF8(argv[3]).ToStdWstring();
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
