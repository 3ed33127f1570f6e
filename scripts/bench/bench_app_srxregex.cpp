// SRX segmenting of 10,000 generated sentences (abbreviations of one letter,
// titles in any letter case, numbers after a full stop, Unicode letters) by
// a rule file in the standard's ICU syntax (a Unicode property inside a
// negated class, \p{N}, inline flags), driven as a caller drives the
// segmenter; against the same rules applied by ICU's regular expressions
// alone (each break candidate found by one expression over the text, then
// the exceptions tried at it), over the same text, in the same run. Best of
// three each.
// Target: <= 3 x ICU's expressions alone.
#include "foundation/vkAppContext.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "importers/ImportInterchange.h"
#include "importers/WQSRXDoc.h"
#include "vkBenchOut.h"
#include "vkBenchTiming.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace qbench;

namespace
{
struct tsRule
{
    const char* sBefore;
    const char* sAfter;
    bool bBreak;
};
const tsRule kRules[] = {
    {"[^\\p{L}]\\p{L}\\.", "\\s", false},
    {"\\b(?iu)(mgr|dr|prof)\\.", "\\s", false},
    {"\\.", "\\s\\p{N}", false},
    {"[.?!]+", "\\s", true},
};

std::wstring Text(int nSentences)
{
    std::mt19937 rng(3);
    auto Word = [&]() {
        std::wstring w;
        const int n = 2 + static_cast<int>(rng() % 8);
        for (int i = 0; i < n; ++i)
            w += static_cast<wchar_t>(rng() % 30 == 0 ? L'\u00e4' : L'a' + rng() % 26);
        return w;
    };
    std::wstring s;
    for (int k = 0; k < nSentences; ++k)
    {
        std::wstring w = Word();
        w[0] = static_cast<wchar_t>(std::towupper(w[0]));
        s += w;
        const int nWords = 5 + static_cast<int>(rng() % 12);
        for (int i = 0; i < nWords; ++i)
        {
            s += L" ";
            const unsigned r = rng() % 30;
            if (r == 0)
                s += L"z. B. " + Word();
            else if (r == 1)
                s += (rng() % 2 ? L"Dr. " : L"MGR. ") + Word();
            else if (r == 2)
                s += L"Nr. 5 " + Word();
            else
                s += Word();
        }
        s += rng() % 8 == 0 ? L"? " : L". ";
    }
    return s;
}

std::unique_ptr<icu::RegexPattern> Compile(const std::string& s)
{
    UErrorCode e = U_ZERO_ERROR;
    UParseError pe;
    std::unique_ptr<icu::RegexPattern> p(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(s), 0, pe, e));
    return U_SUCCESS(e) ? std::move(p) : nullptr;
}
}

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tPromptSetNoUserInteraction(true);
    tApp()->SetNoUserInteraction(true);
    tQuietLog();
    Init_SRXImporter();
    const std::string sPath = "/tmp/bench_srxregex_" + std::to_string(getpid()) + ".srx";
    {
        std::ofstream out(sPath);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<srx xmlns=\"http://www.lisa.org/srx20\" version=\"2.0\">\n"
               "<header segmentsubflows=\"yes\" cascade=\"no\"/>\n<body><languagerules>"
               "<languagerule languagerulename=\"Default\">\n";
        for (const tsRule& r : kRules)
            out << "<rule break=\"" << (r.bBreak ? "yes" : "no") << "\"><beforebreak>" << r.sBefore
                << "</beforebreak><afterbreak>" << r.sAfter << "</afterbreak></rule>\n";
        out << "</languagerule></languagerules><maprules>"
               "<languagemap languagepattern=\".*\" languagerulename=\"Default\"/></maprules></body></srx>\n";
    }
    const int nSentences = 10000;
    const std::wstring sText = Text(nSentences);

    CWQSRXDoc doc(tFromUTF8(sPath));
    doc.SetLanguage(L"de");
    int nSRX = 0;
    const double dSRX = qbench::tBestMs(3, [&] {
        const wchar_t* p = sText.data();
        const wchar_t* pEnd = p + sText.size();
        int n = 0;
        for (;;)
        {
            doc.Clear();
            const int nBreak = doc.FindNextSegmentBreak(p, pEnd);
            if (nBreak < 0)
                break;
            ++n;
            p += nBreak;
        }
        nSRX = n;
    });

    // ICU alone, on the text converted once outside the clock: every match
    // of the break rule, then each exception tried at its end.
    const icu::UnicodeString sICU = icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(sText.data()),
                                                                   static_cast<int32_t>(sText.size()));
    auto pBreak = Compile(std::string("(?:") + kRules[3].sBefore + ")(?=" + kRules[3].sAfter + ")");
    std::vector<std::unique_ptr<icu::RegexPattern>> aBefore, aAfter;
    for (int i = 0; i < 3; ++i)
    {
        aBefore.push_back(Compile(std::string("(?:") + kRules[i].sBefore + ")\\z"));
        aAfter.push_back(Compile(kRules[i].sAfter));
    }
    if (!pBreak || std::any_of(aBefore.begin(), aBefore.end(), [](const auto& p) { return !p; }) ||
        std::any_of(aAfter.begin(), aAfter.end(), [](const auto& p) { return !p; }))
    {
        Out("an expression does not compile\n");
        return 1;
    }
    UErrorCode e = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> pFind(pBreak->matcher(sICU, e));
    std::vector<std::unique_ptr<icu::RegexMatcher>> aBeforeM, aAfterM;
    for (int i = 0; i < 3; ++i)
    {
        aBeforeM.emplace_back(aBefore[i]->matcher(sICU, e));
        aBeforeM.back()->useTransparentBounds(true);
        aAfterM.emplace_back(aAfter[i]->matcher(sICU, e));
        aAfterM.back()->useTransparentBounds(true);
        aAfterM.back()->useAnchoringBounds(false);
    }
    int nICU = 0;
    const double dICU = qbench::tBestMs(3, [&] {
        int n = 0;
        pFind->reset();
        while (pFind->find(e))
        {
            const int32_t nAt = pFind->end(e);
            bool bException = false;
            for (int i = 0; i < 3 && !bException; ++i)
            {
                aBeforeM[i]->region(std::max<int32_t>(0, nAt - 64), nAt, e);
                if (!aBeforeM[i]->find(e))
                    continue;
                aAfterM[i]->region(nAt, sICU.length(), e);
                bException = aAfterM[i]->lookingAt(e);
            }
            n += !bException;
        }
        nICU = n;
    });
    Out("SRX segmenting: %d sentences, %zu characters, %d rules in the standard's syntax\n", nSentences, sText.size(),
        static_cast<int>(std::size(kRules)));
    Out("  SRX segmenter:          %8.1f ms, %d breaks\n", dSRX, nSRX);
    Out("  ICU expressions alone:  %8.1f ms, %d breaks\n", dICU, nICU);
    const double dRatio = dICU > 0 ? dSRX / dICU : 0.0;
    Out("  ratio %.2f x ICU's expressions alone (target <= 3)\n", dRatio);
    Done_SRXImporter();
    unlink(sPath.c_str());
    // The last full stop waits for more text: its exception's after side
    // (a blank then a number) can still match once text is added.
    return dRatio <= 3 && nSRX <= nICU && nSRX + 1 >= nICU ? 0 : 1;
}
