// CEDICT import: 60,000 generated lines (traditional, simplified, pinyin
// written spaced, together and hyphenated, glosses between slashes) read by
// the importer into a new dictionary; against the same lines split into
// their fields by ICU's regular expressions alone, over the same file, in
// the same run. Best of three each or more, until their median holds still.
// Target: <= 40 x ICU's expressions: the import also writes every line to
// the log, makes each entry with its four fields and its sense, and inserts
// it at its sorted place, which the split alone does not.
#include "foundation/vkAppContext.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "importers/ImporterCEDICT.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "vkBenchOut.h"
#include "vkBenchTiming.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace qbench;

namespace
{
std::string Lines(int nLines)
{
    std::mt19937 rng(7);
    static const char* const aHan[] = {"中", "國", "国", "人", "大", "學", "学", "開", "开", "封", "公", "式", "白", "鴿", "鸽", "城"};
    static const char* const aSyllables[] = {"zhong", "guo", "ren", "da", "xue", "kai", "feng", "gong", "shi", "bai", "ge", "cheng"};
    std::ostringstream out;
    out << "# CC-CEDICT\n#! version=1\n";
    for (int i = 0; i < nLines; ++i)
    {
        const int n = 1 + static_cast<int>(rng() % 4);
        std::string sTrad, sSimp, sPinyin;
        for (int k = 0; k < n; ++k)
        {
            sTrad += aHan[rng() % 16];
            sSimp += aHan[rng() % 16];
            const std::string s = std::string(aSyllables[rng() % 12]) + std::to_string(1 + rng() % 5);
            const unsigned nSep = rng() % 4;
            sPinyin += (k == 0 ? "" : nSep == 0 ? "" : nSep == 1 ? "-" : " ") + s;
        }
        out << sTrad << (i % 7 == 0 ? "  " : " ") << sSimp << " [" << sPinyin << "] /gloss " << i << "/meaning "
            << (i * 31 % 997) << "/\n";
    }
    return out.str();
}
}

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tPromptSetNoUserInteraction(true);
    tApp()->SetNoUserInteraction(true);
    tQuietLog();
    const int nLines = 60000;
    const std::string sPath = "/tmp/bench_cedictimport_" + std::to_string(getpid()) + ".u8";
    const std::string sText = Lines(nLines);
    std::ofstream(sPath, std::ios::binary) << sText;

    int nEntries = 0;
    bool bFailed = false;
    const double dImport = tBestOfMeasured(3, [&] {
        tcDocument doc;
        doc.CreateDoc(L"Vantor");
        CImporterCEDICT io;
        io.OpenDatasource(tFromUTF8(sPath).c_str());
        io.AttachDoc(&doc);
        int n = 0;
        wchar_t buf[16] = {0};
        int nResult = 0;
        const double d = tTimeMs([&] { nResult = io.LoadDictionary(n, buf); });
        bFailed = bFailed || nResult != 0;
        nEntries = doc.GetDictionary()->GetLanguage(0)->GetNumEntries();
        io.DetachDoc();
        doc.DeleteDoc();
        doc.ClearDeleted();
        return d;
    });
    if (bFailed)
    {
        Out("the CEDICT import failed\n");
        return 1;
    }

    // ICU alone: the file read, each line decoded and split into its four
    // fields by one expression.
    UErrorCode status = U_ZERO_ERROR;
    icu::RegexMatcher m(icu::UnicodeString::fromUTF8("^(\\S+)[ \\t]+(\\S+)[ \\t]+\\[([^\\]]*)\\]\\s*/(.*)/\\s*$"), 0,
                        status);
    if (U_FAILURE(status))
    {
        Out("the expression does not compile\n");
        return 1;
    }
    int nICU = 0;
    const double dICU = tBestMs(3, [&] {
        std::ifstream in(sPath, std::ios::binary);
        std::string sLine;
        int n = 0;
        size_t nFields = 0;
        while (std::getline(in, sLine))
        {
            const icu::UnicodeString u = icu::UnicodeString::fromUTF8(sLine);
            m.reset(u);
            if (m.matches(status))
            {
                ++n;
                for (int g = 1; g <= 4; ++g)
                    nFields += static_cast<size_t>(m.end(g, status) - m.start(g, status));
            }
        }
        nICU = n + static_cast<int>(nFields % 1);
    });
    Out("CEDICT import: %d lines, %zu bytes\n", nLines, sText.size());
    Out("  importer:               %8.1f ms, %d entries\n", dImport, nEntries);
    Out("  ICU expressions alone:  %8.1f ms, %d lines split\n", dICU, nICU);
    const double dRatio = dICU > 0 ? dImport / dICU : 0.0;
    Out("  ratio %.2f x ICU's expressions (target <= 40)\n", dRatio);
    unlink(sPath.c_str());
    return dRatio <= 40 && nEntries == nLines ? 0 : 1;
}
