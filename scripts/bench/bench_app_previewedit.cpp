// Edit-in-preview and collocates, each against a baseline measured in the
// same run:
//  1. the entry and node look-ups of one page callback (a text id of the
//     last entry of the second section) in the shared 100,000-entry
//     termbase, through the sections' entry lists, against the same two
//     look-ups with FindDescendantByID from the document's root (target
//     <= 1 ms per callback);
//  2. collocate tables with phrases over 100,000 generated result lines,
//     against a bare loop that splits every line into its words (target
//     < 200 ms and <= 2x the loop); beside each table its floor, the
//     table's containers alone filled from ready-sorted entries.
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "filters/vkWordParser.h"
#include "foundation/vkPrompt.h"
#include "preview/vkCollocates.h"
#include "preview/vkPreviewEditController.h"

#include <wx/init.h>

#include <clocale>
#include <map>
#include <string_view>
#include <vector>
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
        dIndex, bFound ? "yes" : "no", dRoot, dIndex / dRoot, qbench::Verdict(dIndex <= 1.0));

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
        dWords, dSplit, dWords / dSplit, qbench::Verdict(dWords < 200), qbench::Verdict(dWords <= 2 * dSplit));
    const tsCollocates tableWords(table);
    const double dCollocates = tBestMs(5, [&] { tUpdateCollocatesFromSearch(&table, &lines, 100, true); });
    Out("collocates of 100,000 lines with phrases: %.1f ms (%d rows); bare word split %.1f ms (%zu words); ratio "
        "%.2f; targets < 200 ms: %s, <= 2x: %s\n",
        dCollocates, tGetCollocatesRowCount(&table), dSplit, nWords, dCollocates / dSplit,
        qbench::Verdict(dCollocates < 200), qbench::Verdict(dCollocates <= 2 * dSplit));


    // The floor of each: the table's twelve containers alone, filled with
    // the same words, phrases and counts already in their orders (the maps
    // by word, the rankings by count), after the previous table is cleared
    // as every update clears it.
    auto Floor = [&](const tsCollocates& from, size_t* pnEntries) {
        std::vector<std::pair<std::wstring, int32_t>> aMaps[6];
        std::vector<size_t> aRanks[6];
        *pnEntries = 0;
        for (int n = 0; n < 6; ++n)
        {
            const auto& map = n < 3 ? from.mapBefore[n] : from.mapAfter[n - 3];
            const auto& set = n < 3 ? from.setBefore[n] : from.setAfter[n - 3];
            std::map<std::wstring_view, size_t> mapIndex;
            for (const auto& item : map)
            {
                mapIndex[item.first] = aMaps[n].size();
                aMaps[n].push_back(item);
            }
            for (const auto& item : set)
                aRanks[n].push_back(mapIndex[item.first]);
            *pnEntries += map.size();
        }
        tsCollocates floor;
        std::vector<const std::pair<const std::wstring, int32_t>*> aIn;
        return tBestMs(5, [&] {
            ClearCollocates(&floor);
            for (int n = 0; n < 6; ++n)
            {
                auto& map = n < 3 ? floor.mapBefore[n] : floor.mapAfter[n - 3];
                auto& set = n < 3 ? floor.setBefore[n] : floor.setAfter[n - 3];
                aIn.clear();
                for (const auto& item : aMaps[n])
                    aIn.push_back(&*map.emplace_hint(map.end(), item.first, item.second));
                for (size_t i : aRanks[n])
                    set.emplace_hint(set.end(), aIn[i]->first, aIn[i]->second);
            }
        });
    };
    size_t nEntries = 0;
    const double dFloorWords = Floor(tableWords, &nEntries);
    Out("floor, words only: the table alone (%zu entries, each mapped and ranked) %.1f ms; ratio to the split %.2f\n",
        nEntries, dFloorWords, dFloorWords / dSplit);
    const double dFloor = Floor(table, &nEntries);
    Out("floor, with phrases: the table alone (%zu entries, each mapped and ranked) %.1f ms; ratio to the split "
        "%.2f\n",
        nEntries, dFloor, dFloor / dSplit);
    return 0;
}
