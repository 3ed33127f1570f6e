// Segmenting text with SRX rules: 1 MB of generated English-like prose
// (sentences with abbreviations, numbers, quotes and line breaks) cut into
// sentences by an SRX 2.0 file of 500 rules (480 abbreviation exceptions,
// a few more exceptions, the break rules), driven as a caller drives the
// segmenter (each break sought in the rest of the text after the last);
// against ICU's own sentence break iterator over the same text in the
// same run. Best of three each.
// Target: <= 2 x ICU's break iterator.
#include "foundation/vkAppContext.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "importers/ImportInterchange.h"
#include "importers/WQSRXDoc.h"
#include "vkBenchOut.h"
#include "vkBenchTiming.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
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

using namespace qbench;

namespace
{
double Ms(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The first two letters alone tell all 480 stems apart, as they repeat only after 26 * 26 = 676.
// From 156 on a third letter is added, from 312 on a fourth: 0 gives "Aa", 157 "Bgh" and 313
// "Bmhl".
std::string Abbreviation(int i)
{
    // Distinct capitalised stems of two to four letters.
    std::string s(1, char('A' + i % 26));
    s += char('a' + (i / 26) % 26);
    if (i >= 26 * 6)
        s += char('a' + (i * 7) % 26);
    if (i >= 26 * 12)
        s += char('a' + (i * 11) % 26);
    return s;
}

// The list comes to 480 + 6 + 10 exceptions and 4 break rules, the 500 that main() prints as a
// literal. In SRX the first rule that matches at a position decides, so the exceptions must stand
// before the break rules.
std::string Rules()
{
    std::string s;
    // Text() draws its abbreviations from the same range of 480, so each one it writes has a rule
    // here.
    for (int i = 0; i < 480; ++i)
        s += "<rule break=\"no\"><beforebreak>\\b" + Abbreviation(i) + "\\.</beforebreak><afterbreak>\\s</afterbreak>"
             "</rule>\n";
    s += "<rule break=\"no\"><beforebreak>\\b(Mr|Mrs|Dr|St|Prof)\\.</beforebreak><afterbreak>\\s</afterbreak></rule>\n";
    s += "<rule break=\"no\"><beforebreak>\\b\\p{Lu}\\.</beforebreak><afterbreak>\\s\\p{Lu}</afterbreak></rule>\n";
    s += "<rule break=\"no\"><beforebreak>\\b(e\\.g|i\\.e|etc)\\.</beforebreak><afterbreak>\\s</afterbreak></rule>\n";
    s += "<rule break=\"no\"><beforebreak>\\d\\.</beforebreak><afterbreak>\\d</afterbreak></rule>\n";
    s += "<rule break=\"no\"><beforebreak>^\\s*[0-9]+\\.</beforebreak><afterbreak>\\s</afterbreak></rule>\n";
    // Text() puts a lower-case word after "Mr.", "e.g." and the stems, so this rule matches there
    // as well as their own; its sentences begin with a capital and are not held back.
    s += "<rule break=\"no\"><beforebreak>[\\.\\?!]+</beforebreak><afterbreak>\\s+\\p{Ll}</afterbreak></rule>\n";
    for (int i = 0; i < 10; ++i)
        s += "<rule break=\"no\"><beforebreak>\\bNo" + std::to_string(i) + "\\.</beforebreak>"
             "<afterbreak>\\s</afterbreak></rule>\n";
    // The optional closing quote or bracket puts the break after it, as in the !" endings that
    // Text() writes.
    s += "<rule break=\"yes\"><beforebreak>[\\.\\?!]+[\"')\\u201d]*</beforebreak><afterbreak>\\s+</afterbreak>"
         "</rule>\n";
    // Without a beforebreak the rule holds whatever precedes the line feed.
    s += "<rule break=\"yes\"><afterbreak>\\n</afterbreak></rule>\n";
    s += "<rule break=\"yes\"><beforebreak>[\\u3002\\uff01\\uff1f]</beforebreak><afterbreak/></rule>\n";
    s += "<rule break=\"yes\"><beforebreak>\\u2026</beforebreak><afterbreak>\\s+\\p{Lu}</afterbreak></rule>\n";
    return s;
}

// The fixed seed yields the same text on every run, so timings can be compared. Whole sentences
// are added until nLength is reached, so the result may run over by part of a sentence.
std::wstring Text(size_t nLength)
{
    std::mt19937 rng(5);
    auto Word = [&]() {
        std::wstring w;
        const int n = 2 + static_cast<int>(rng() % 8);
        for (int i = 0; i < n; ++i)
            w += static_cast<wchar_t>(L'a' + rng() % 26);
        return w;
    };
    std::wstring s;
    while (s.size() < nLength)
    {
        std::wstring w = Word();
        w[0] = static_cast<wchar_t>(std::towupper(w[0]));
        s += w;
        const int nWords = 6 + static_cast<int>(rng() % 14);
        for (int i = 0; i < nWords; ++i)
        {
            s += L" ";
            // Values 0 to 3 of 40 each pick a special case, so about one word in ten is an
            // abbreviation or a number.
            const unsigned r = rng() % 40;
            if (r == 0)
                s += L"Mr. " + Word();
            else if (r == 1)
                s += tFromUTF8(Abbreviation(static_cast<int>(rng() % 480))) + L". " + Word();
            else if (r == 2)
                s += L"3.5";
            else if (r == 3)
                s += L"e.g. " + Word();
            else
                s += Word();
        }
        const unsigned e = rng() % 10;
        // Of ten endings one is a question, one a quoted exclamation, one a full stop with a line
        // feed and seven a plain full stop. Each ends in white space, which the break rules for
        // these marks need after them.
        s += e == 0 ? L"? " : e == 1 ? L"!\" " : e == 2 ? L".\n" : L". ";
    }
    return s;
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
    const std::string sPath = "/tmp/bench_srxsegment_" + std::to_string(getpid()) + ".srx";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the segmenter opens it.
    std::ofstream(sPath) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<srx xmlns=\"http://www.lisa.org/srx20\" version=\"2.0\">\n"
                            "<header segmentsubflows=\"yes\" cascade=\"no\"/>\n<body><languagerules>"
                            "<languagerule languagerulename=\"English\">\n"
                         << Rules()
                         << "</languagerule></languagerules><maprules>"
                            "<languagemap languagepattern=\"en.*\" languagerulename=\"English\"/>"
                            "</maprules></body></srx>\n";
    const std::wstring sText = Text(1 << 20);

    // Loading is timed on its own and stays out of the ratio.
    auto t0 = std::chrono::steady_clock::now();
    CWQSRXDoc doc(tFromUTF8(sPath));
    // The language has to match the map's pattern "en.*", which leads to the "English" rules.
    doc.SetLanguage(L"en-US");
    const double dLoad = Ms(t0);
    int nSRX = 0;
    const double dSRX = qbench::tBestMs(3, [&] {
        const wchar_t* p = sText.data();
        const wchar_t* pEnd = p + sText.size();
        int n = 0;
        for (;;)
        {
            doc.Clear();
            // The result counts from p, not from the start of the text: with p at 100 and a result
            // of 40 the next search starts at 140. A negative result ends the loop.
            const int nBreak = doc.FindNextSegmentBreak(p, pEnd);
            if (nBreak < 0)
                break;
            ++n;
            p += nBreak;
        }
        // Assigned rather than added, so the count is that of one pass and not the sum of the
        // repeats.
        nSRX = n;
    });

    // ICU's iterator over the same text, converted once outside the clock.
    const icu::UnicodeString sICU =
        icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(sText.data()), static_cast<int32_t>(sText.size()));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> pIter(icu::BreakIterator::createSentenceInstance(icu::Locale::getUS(), status));
    if (U_FAILURE(status) || !pIter)
    {
        Out("ICU's sentence break iterator is not available\n");
        return 1;
    }
    int nICU = 0;
    const double dICU = qbench::tBestMs(3, [&] {
        // Setting the text anew is part of each timed pass.
        pIter->setText(sICU);
        int n = 0;
        // first() returns the start of the text, which is counted too: three sentences give four
        // boundaries. The two printed counts are therefore not expected to be equal.
        for (int32_t i = pIter->first(); i != icu::BreakIterator::DONE; i = pIter->next())
            ++n;
        nICU = n;
    });
    Out("SRX segmenting: %zu characters, 500 rules (file read and compiled in %.1f ms)\n", sText.size(), dLoad);
    Out("  SRX segmenter:        %8.1f ms, %d breaks\n", dSRX, nSRX);
    Out("  ICU break iterator:   %8.1f ms, %d boundaries\n", dICU, nICU);
    // A zero ICU time prints a ratio of 0.00 but fails the verdict, as both tests ask for dICU >
    // 0.
    Out("  ratio %.2f x ICU's break iterator (target <= 2): %s\n", dICU > 0 ? dSRX / dICU : 0.0,
        qbench::Verdict(dICU > 0 && dSRX / dICU <= 2));

    Done_SRXImporter();
    unlink(sPath.c_str());
    return 0;
}
