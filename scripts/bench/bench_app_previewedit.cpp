// Edit-in-preview and collocates, each against a baseline measured in the
// same run:
//  1. the entry and node look-ups of one page callback (a text id of the
//     last entry of the second section) in the shared 100,000-entry
//     termbase, through the sections' entry lists, against the same two
//     look-ups with FindDescendantByID from the document's root (target
//     <= 1 ms per callback);
//  2. collocate tables with phrases over 100,000 generated result lines,
//     against a bare loop that splits every line into its words (target
//     < 200 ms and <= 2x the loop).
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "filters/vkWordParser.h"
#include "foundation/vkPrompt.h"
#include "preview/vkCollocates.h"
#include "preview/vkPreviewEditController.h"

#include <wx/init.h>

#include <clocale>
#include <random>

using namespace qbench;

namespace
{
struct tcLines : tcConcordanceResults
{
    std::mutex& GetResultMutex() override { return m; }
    const std::deque<tsConcordanceLine>& GetResultLines() const override { return a; }
    std::mutex m;
    std::deque<tsConcordanceLine> a;
};
}

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tPromptSetNoUserInteraction(true);
    tQuietLog();

    tcDocument doc;
    BuildTermbase(doc);
    tcNode* pLastSection = nullptr;
    for (tcNode* p : doc.GetDictionary()->GetChildren())
        if (p->IsKindOfClass(NODE_SECTION))
            pLastSection = p;
    tcNode* pEntry = pLastSection->GetChildren().back();
    tcNode* pSense = pEntry->GetChildren().back();
    const std::wstring sID =
        L"t" + std::to_wstring(pEntry->GetID()) + L"-" + std::to_wstring(pSense->GetID()) + L"_0";
    CPreviewEditController edit(&doc, nullptr);
    tcNode* pFound = nullptr;
    const int nCalls = 20;
    const double dIndex = tBestMs(5, [&] {
        for (int i = 0; i < nCalls; ++i)
            pFound = edit.GetNodeFromID(sID, edit.GetEntryFromID(sID));
    }) / nCalls;
    const bool bFound = pFound == pSense->GetChildren()[0];
    const double dRoot = tBestMs(3, [&] {
        for (int i = 0; i < nCalls; ++i)
        {
            tcNode* pE = doc.GetDocumentRoot()->FindDescendantByID(pEntry->GetID());
            pFound = pE ? pE->FindDescendantByID(pSense->GetID()) : nullptr;
        }
    }) / nCalls;
    Out("callback look-ups: %.4f ms per callback (found %s); FindDescendantByID from the root %.4f ms; ratio %.3f; "
        "target <= 1 ms: %s\n",
        dIndex, bFound ? "yes" : "no", dRoot, dIndex / dRoot, dIndex <= 1.0 ? "met" : "missed");

    tcLines lines;
    std::mt19937 rng(7);
    for (int i = 0; i < 100000; ++i)
    {
        tsConcordanceLine line;
        for (int w = 0; w < 8; ++w)
            line.sBefore += Word(rng, 1, 3) + L" ";
        for (int w = 0; w < 8; ++w)
            line.sAfter += L" " + Word(rng, 1, 3);
        lines.a.push_back(line);
    }
    size_t nWords = 0;
    const double dSplit = tBestMs(5, [&] {
        nWords = 0;
        for (const tsConcordanceLine& line : lines.a)
            for (const std::wstring* p : {&line.sBefore, &line.sAfter})
            {
                std::wstring sWord;
                for (wchar_t c : *p)
                {
                    if (tIsWordSeparator(c))
                    {
                        nWords += !sWord.empty();
                        sWord.clear();
                    }
                    else
                        sWord += c;
                }
                nWords += !sWord.empty();
            }
    });
    tsCollocates table;
    const double dWords = tBestMs(5, [&] { tUpdateCollocatesFromSearch(&table, &lines, 100, false); });
    Out("collocates of 100,000 lines, words only: %.1f ms; bare word split %.1f ms; ratio %.2f; targets < 200 ms: "
        "%s, <= 2x: %s\n",
        dWords, dSplit, dWords / dSplit, dWords < 200 ? "met" : "missed", dWords <= 2 * dSplit ? "met" : "missed");
    const double dCollocates = tBestMs(5, [&] { tUpdateCollocatesFromSearch(&table, &lines, 100, true); });
    Out("collocates of 100,000 lines with phrases: %.1f ms (%d rows); bare word split %.1f ms (%zu words); ratio "
        "%.2f; targets < 200 ms: %s, <= 2x: %s\n",
        dCollocates, tGetCollocatesRowCount(&table), dSplit, nWords, dCollocates / dSplit,
        dCollocates < 200 ? "met" : "missed", dCollocates <= 2 * dSplit ? "met" : "missed");
    return 0;
}
