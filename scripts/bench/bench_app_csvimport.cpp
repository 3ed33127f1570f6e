// CSV import of 200,000 lines of 5 columns (headword and four entry fields)
// into a new section, as a ratio to inserting the same 200,000 entries,
// built in memory with the same five values, into a section in the same run.
// Target: <= 3 x the insertion, and under 10 s.
#include "foundation/vkLocalisation.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "importers/ImportCSV.h"
#include "foundation/vkAppContext.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkStyle.h"
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "model/vkSchemaBuild.h"

#include <wx/defs.h>
#include <wx/init.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace qbench;

namespace
{
// The generated row count, and also the entry count main() demands of the import before it returns
// 0.
constexpr int kLines = 200000;
// The order is the column order of the whole benchmark: value c of a row goes into field c, both
// in the baseline and in the CSV. MakeRows() must produce as many values per row as there are
// names here.
const wchar_t* const kFields[] = {L"LemmaSign", L"Gloss", L"Note", L"Source", L"Domain"};

// Each timed run builds its own document, so it starts from an empty section. Construction and
// destruction happen inside both measured lambdas and weigh on both figures alike.
struct tsDoc
{
    tcDocument doc;
    tcLanguage* pSection = nullptr;
    // Kept in kFields order, so apAttr[c] is the attribute for row[c].
    std::vector<tcAttribute*> apAttr;
    tsDoc()
    {
        doc.CreateDoc(L"Bench");
        tcDTD& dtd = *doc.GetDTD();
        tcElement* pDict = qschema::AddType(dtd, L"Dictionary", 1, NODE_DICTIONARY);
        qschema::AddAttr(pDict, 1, ATTR_CDATA, L"Title");
        tcElement* pLang = qschema::AddType(dtd, L"Language", 2, NODE_SECTION);
        qschema::AddAttr(pLang, 1, ATTR_CDATA, L"Name");
        tcElement* pEntry = qschema::AddType(dtd, L"Entry", 4, NODE_ENTRY);
        unsigned nID = 1;
        for (const wchar_t* s : kFields)
        {
            apAttr.push_back(qschema::AddAttr(pEntry, nID, ATTR_CDATA, s));
            // The five fields get IDs 1, 20, 21, 22 and 23, which keeps them clear of ID 8, added
            // below for "Incomplete".
            nID = nID == 1 ? 20 : nID + 1;
        }
        qschema::AddAttr(pEntry, 8, ATTR_NDATA, L"Incomplete");
        pDict->AddChildElement(pLang, CHILD_ZEROORMORE, 0);
        pLang->AddChildElement(pEntry, CHILD_ZEROORMORE, 0);
        doc.AddStyleSet(new tcStyles(L"Styles"));
        doc.SetupDefaultSorting();
        // 1 is the type ID given to "Dictionary" above, so the schema must be built before this
        // call; the baseline allocates its entries by ID 4 in the same way.
        tcDictionary* pRoot = static_cast<tcDictionary*>(doc.AllocateElementByID(1, true, false));
        doc.SetDictionary(pRoot);
        pSection = pRoot->AddLanguage(L"Bench", 0);
    }
    ~tsDoc()
    {
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
};

std::vector<std::vector<std::wstring>> MakeRows()
{
    // The fixed seed gives the same sequence in every run, so figures from different runs rest on
    // the same data.
    std::mt19937 rng(7);
    std::vector<std::vector<std::wstring>> a;
    a.reserve(kLines);
    for (int i = 0; i < kLines; ++i)
    {
        std::vector<std::wstring> row;
        // The row number keeps headwords distinct even when the random word repeats.
        row.push_back(Word(rng, 4, 10) + L" " + std::to_wstring(i));
        for (int c = 1; c < 5; ++c)
            row.push_back(Word(rng, 3, 12) + L" " + Word(rng, 3, 8));
        a.push_back(row);
    }
    return a;
}
}

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    // The import asks before it changes the document, and without a user
    // its answer is No: the benchmark answers Yes as a user would, and any
    // other question fails it (what it only tells, such as its summary, is
    // taken as told).
    tPromptSetNoUserInteraction(false);
    int nConfirmations = 0;
    std::wstring sUnexpected;
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring& sTitle, long nStyle, int nDefault) {
        if (sTitle == tLocText("MESSAGETITLE_CONFIRM") && (nStyle & wxYES_NO))
        {
            ++nConfirmations;
            return static_cast<int>(wxYES);
        }
        // Only the first unexpected question is kept, for the failure message at the end; the
        // import still goes on with the default answer.
        if ((nStyle & wxYES_NO) && sUnexpected.empty())
            sUnexpected = sTitle + L": " + sText;
        return nDefault;
    });
    tQuietLog();
    g_sDataPath = ".";
    const std::vector<std::vector<std::wstring>> aRows = MakeRows();
    // The process ID keeps two benchmarks running at once from writing the same file.
    const std::string sPath = "/tmp/bench_csvimport_" + std::to_string(getpid()) + ".csv";
    {
        // The enclosing block closes the stream, so everything is flushed before the import opens
        // the file.
        std::ofstream out(sPath, std::ios::binary);
        out << "\xEF\xBB\xBF";
        for (const auto& row : aRows)
        {
            std::string s;
            // Values are joined without quoting, which holds only while they contain no comma,
            // quote or line break.
            for (size_t c = 0; c < row.size(); ++c)
                s += (c ? "," : "") + tToUTF8(row[c]);
            out << s << "\n";
        }
    }

    // Baseline: the same entries built in memory and inserted one by one.
    const double dInsert = tBestMs(3, [&] {
        tsDoc d;
        for (const auto& row : aRows)
        {
            tcEntry* p = static_cast<tcEntry*>(d.doc.AllocateElementByID(4, true, false));
            for (size_t c = 0; c < row.size(); ++c)
                p->SetAttributeS(d.apAttr[c], row[c].c_str());
            p->SetAttributeIByID(8, 1);
            d.pSection->InsertEntry(p);
        }
    });

    int nImported = 0;
    const double dImport = tBestMs(3, [&] {
        tsDoc d;
        tsCSVImportSettings settings;
        settings.bSplitColumns = true;
        // Columns are addressed as type and attribute name, such as "Entry::Gloss", and must match
        // the names tsDoc registered.
        for (const wchar_t* s : kFields)
            settings.aColumns.push_back(tsCSVColumn{std::wstring(L"Entry::") + s, 0});
        tsCSVFormat format;
        CImporterCSV imp;
        imp.OpenDatasource(tFromUTF8(sPath).c_str());
        imp.AttachDoc(&d.doc);
        g_App.nSelectedSection = 0;
        imp.ImportWithSettings(settings, format);
        imp.DetachDoc();
        // Overwritten by each run, so the check at the end sees the last one; it must be read
        // while d still exists.
        nImported = d.pSection->GetNumEntries();
    });
    // Removed before the checks, so the failing returns below leave no file behind.
    std::remove(sPath.c_str());
    Out("CSV import of %d lines x 5 columns into a new section: %.0f ms (%d entries)\n", kLines, dImport,
        nImported);
    Out("Baseline InsertEntry of the same %d entries built in memory: %.0f ms\n", kLines, dInsert);
    // Both limits must hold: 11000 ms against an insertion of 4000 ms is a ratio of 2.75, yet
    // misses the target on time.
    Out("Ratio import / insertion: %.2f (target <= 3.00, and import < 10000 ms): %s\n", dImport / dInsert,
        qbench::Verdict(dImport / dInsert <= 3.0 && dImport < 10000));

    // The answerer holds references to locals of main(), so it is taken out before they go.
    tPromptSetAnswerer(nullptr);
    if (!sUnexpected.empty())
    {
        Out("FAIL: the import asked what it should not: %s\n", tToUTF8(sUnexpected).c_str());
        return 1;
    }
    // A full count is not enough: without one confirmation answered, the import did not ask before
    // changing the document.
    if (nImported != kLines || nConfirmations == 0)
    {
        Out("FAIL: %d of %d lines imported (%d confirmations answered)\n", nImported, kLines, nConfirmations);
        return 1;
    }
    return 0;
}
