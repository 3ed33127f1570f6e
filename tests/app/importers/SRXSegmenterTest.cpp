// The SRX rule document: choosing the rule set through the language map,
// break and no-break rules, partial matches at the end of the text, and the
// rejection of files that cannot segment.
#include "importers/WQSRXDoc.h"
#include "importers/ImportInterchange.h"

#include "foundation/vkUtils.h"

#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <boost/regex.hpp>

#include <random>
#include <string>

namespace
{
struct tsSRXRegistered
{
    tsSRXRegistered() { Init_SRXImporter(); }
    ~tsSRXRegistered() { Done_SRXImporter(); }
};

std::string SRXFile(const std::string& sRules, const std::string& sMaps)
{
    const std::string s = "<?xml version=\"1.0\"?>\n<srx version=\"2.0\"><header/><body><languagerules>" + sRules +
                          "</languagerules><maprules>" +
                          (sMaps.empty() ? std::string() : "<maprule maprulename=\"Default\">" + sMaps + "</maprule>") +
                          "</maprules></body></srx>\n";
    const std::string sPath = qtest::MakeTempDir("srx") + "/rules.srx";
    qtest::WriteFile(sPath, s);
    return sPath;
}

std::string RuleSet(const std::string& sName, const std::string& sRules)
{
    return "<languagerule languagerulename=\"" + sName + "\">" + sRules + "</languagerule>";
}

std::string Rule(bool bBreak, const std::string& sBefore, const std::string& sAfter)
{
    return std::string("<rule break=\"") + (bBreak ? "yes" : "no") + "\"><beforebreak>" + sBefore +
           "</beforebreak><afterbreak>" + sAfter + "</afterbreak></rule>";
}

std::string Map(const std::string& sPattern, const std::string& sName)
{
    return "<languagemap languagepattern=\"" + sPattern + "\" languagerulename=\"" + sName + "\"/>";
}

int Break(CWQSRXDoc& doc, const std::wstring& s) { return doc.FindNextSegmentBreak(s.data(), s.data() + s.size()); }

std::wstring Thrown(const std::string& sPath, const std::wstring& sLanguage)
{
    try
    {
        CWQSRXDoc doc(tFromUTF8(sPath));
        doc.SetLanguage(sLanguage);
    }
    catch (const wchar_t* s)
    {
        return s;
    }
    catch (const std::wstring& s)
    {
        return s;
    }
    return L"";
}
}

TEST(SRXSegmenter, ANoBreakRuleProtectsMrBeforeTheBreakAfterSmith)
{
    tsSRXRegistered reg;
    const std::string sPath = SRXFile(
        RuleSet("Default", Rule(true, "\\.", "\\s") + Rule(false, "\\bMr\\.", "\\s")), Map(".*", "Default"));
    CWQSRXDoc doc(tFromUTF8(sPath));
    doc.SetLanguage(L"en");
    EXPECT_EQ(doc.m_aBreakRules.size(), 1u);
    EXPECT_EQ(doc.m_aNoBreakRules.size(), 1u);
    EXPECT_EQ(Break(doc, L"Mr. Smith. Yes"), 10);
    // Without Clear the same break is found again.
    EXPECT_EQ(Break(doc, L"Mr. Smith. Yes"), 10);
}

TEST(SRXSegmenter, APartialAfterMatchWaitsForMoreText)
{
    tsSRXRegistered reg;
    const std::string sPath = SRXFile(RuleSet("R", Rule(true, "\\.", "\\s[A-Z]")), Map(".*", "R"));
    CWQSRXDoc doc(tFromUTF8(sPath));
    doc.SetLanguage(L"ALL");
    EXPECT_EQ(doc.GetLanguage(), L".*");
    EXPECT_EQ(Break(doc, L"One. "), -1);
    EXPECT_EQ(doc.m_nSearchPos, 1);
    EXPECT_EQ(Break(doc, L"One. Two"), 4);
    EXPECT_EQ(Break(doc, L"x"), -1);
}

TEST(SRXSegmenter, TheLanguageMapChoosesByTextAndTheLaterMatchWins)
{
    tsSRXRegistered reg;
    const std::string sRules = RuleSet("Dot", Rule(true, "\\.", ".")) + RuleSet("Bang", Rule(true, "!", ".")) +
                               RuleSet("Q", Rule(true, "\\?", "."));
    const std::string sPath = SRXFile(sRules, Map("EN", "Dot") + Map("en", "Bang") + Map("en.*", "Q") + Map(".*", "Q"));
    const struct
    {
        const wchar_t* sLanguage;
        const wchar_t* sText;
        int nBreak;
    } aCases[] = {
        {L"en", L"a.b!c?d", 4},    // both EN and en match: the later, Bang
        {L"en-GB", L"a.b!c?d", 6}, // en.* is no pattern: the .* map
        {L"default", L"a.b!c?d", 6},
    };
    for (const auto& c : aCases)
    {
        CWQSRXDoc doc(tFromUTF8(sPath));
        doc.SetLanguage(c.sLanguage);
        EXPECT_EQ(Break(doc, c.sText), c.nBreak) << c.sLanguage;
    }
}

TEST(SRXSegmenter, EscapedAndCDATAPatternsCompileAsWritten)
{
    tsSRXRegistered reg;
    // A look-behind written with &lt; and one in CDATA: both act as
    // look-behinds.
    const std::string sPath = SRXFile(RuleSet("R", Rule(true, "(?&lt;=[a-z])\\.", "\\s") +
                                                       Rule(true, "<![CDATA[(?<=\\d)!]]>", "")),
                                      Map(".*", "R"));
    CWQSRXDoc doc(tFromUTF8(sPath));
    doc.SetLanguage(L"en");
    EXPECT_EQ(Break(doc, L"A. b. c"), 5);
    doc.Clear();
    EXPECT_EQ(Break(doc, L"x 9! y"), 4);
}

TEST(SRXSegmenter, FilesThatCannotSegmentAreRejectedWithTheirReason)
{
    tsSRXRegistered reg;
    const struct
    {
        std::string sPath;
        const wchar_t* sMessage;
    } aCases[] = {
        {SRXFile(RuleSet("R", Rule(true, "\\.", "\\s")), ""), L"Invalid SRX File: no maprule elements present"},
        {SRXFile(RuleSet("R", Rule(true, "\\.", "\\s")), Map("de", "R")),
         L"Invalid SRX File: empty languagerulename attribute"},
        {SRXFile(RuleSet("R", Rule(true, "\\.", "\\s")), Map(".*", "Other")),
         L"Invalid SRX File: no languagerule element to match name specified in languagemap element Other for "
         L"language en"},
        {SRXFile(RuleSet("R", Rule(true, "", "\\s")), Map(".*", "R")),
         L"Invalid SRX File: beforebreak element is empty"},
        {SRXFile(RuleSet("R", Rule(true, "(unclosed", "x")), Map(".*", "R")), L"Invalid SRX File: the pattern"},
        {SRXFile(RuleSet("R", "<rule break=\"maybe\"><beforebreak>a</beforebreak><afterbreak>x</afterbreak></rule>"),
                 Map(".*", "R")),
         L"Invalid SRX File: rule with break value 'maybe'"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(Thrown(c.sPath, L"en").find(c.sMessage), 0u) << Thrown(c.sPath, L"en");
}

TEST(SRXSegmenter, WithoutTheImporterTypeConstructionThrows)
{
    const std::string sPath = SRXFile(RuleSet("R", Rule(true, "\\.", "\\s")), Map(".*", "R"));
    EXPECT_EQ(Thrown(sPath, L"en"), L"Could not assign an IO handler for type SRX");
}

namespace
{
// A rule's verdict worked out the long way: every before-side match up to
// the position, then the after side from it.
int SlowVerdict(const std::wstring& sBefore, const std::wstring& sAfter, const wchar_t* pStart, const wchar_t* pPos,
                const wchar_t* pEnd)
{
    try
    {
        if (!sBefore.empty())
        {
            const boost::wregex re(sBefore);
            bool bHolds = false;
            for (boost::wcregex_iterator it(pStart, pPos, re), end; it != end && !bHolds; ++it)
                bHolds = (*it)[0].second == pPos;
            if (!bHolds)
                return -1;
        }
        if (sAfter.empty())
            return 1;
        boost::wcmatch m;
        if (!boost::regex_search(pPos, pEnd, m, boost::wregex(sAfter),
                                 boost::match_default | boost::match_partial | boost::match_continuous) ||
            m[0].first != pPos)
            return -1;
        return m[0].matched ? 1 : 0;
    }
    catch (const std::exception&)
    {
        return -1;
    }
}
}

// Rules skip most positions on the characters around them; every verdict
// must stay what the full test gives, whatever the pattern's syntax.
TEST(SRXSegmenter, RuleVerdictsMatchTheFullTestAtEveryPosition)
{
    const struct
    {
        const wchar_t* sBefore;
        const wchar_t* sAfter;
    } aRules[] = {
        {L"\\bMr\\.", L"\\s"},
        {L"[\\.\\?!]+", L"\\s"},
        {L"[.?!]['\"]?", L"\\s+[A-Z\\x{c9}]"},
        {L"(?<=[a-z])\\.", L"\\s"},
        {L"\\b(?:etc|e\\.g|i\\.e)\\.", L"\\s*[a-z]"},
        {L"\\w+", L"\\W"},
        {L"\\d{1,3}\\.", L"\\s(?=[A-Z])"},
        {L"\\.\\.\\.|\\x{2026}", L""},
        {L"a?", L"\\s"},
        {L"(x|)", L"y?"},
        {L"\\.$", L"^\\s"},
        {L"[^a-z ]", L" "},
        {L"[[:punct:]]", L"[[:space:]][[:upper:]]"},
        {L"(a)\\1", L"."},
        {L"(?i)mr\\.", L"\\s"},
        {L"\\Qa.\\E", L"\\s"},
        {L"b\\<", L"\\>c"},
        {L"\\x{3002}", L""},
        {L"\\p{L}\\.", L"\\s+\\p{upper}"},
        {L"\\pL\\x2e", L"\\P{lower}"},
        {L"\\x2.", L""},
        {L"\u3002|\u00e9\\.", L"[^\\s]"},
        {L"\\.{2}", L"\\s{1,}x"},
        {L"a{0}\\.", L"(?!\\s)"},
        {L"}\\.", L"\\t|\\n"},
        {L"", L"\\s[A-Z]"},
        {L"\\.", L""},
        {L"\\.", L"(?=[a-z. ]*Q)\\s"},
    };
    // Nested deeper than the quick test reads: the full test decides.
    const std::wstring sDeep = std::wstring(300, L'(') + L"\\." + std::wstring(300, L')');
    CWQSRXRule deep(sDeep, L"\\s");
    const std::wstring sDeepText = L"a. b";
    EXPECT_EQ(deep.Match(sDeepText.data(), sDeepText.data() + 2, sDeepText.data() + 4), 1);
    const std::wstring sAlphabet = L"aAbBcxyzM r.?!,'\"9\t\n\u00e9\u3002\u2026}e.g.Mr. \x02";
    std::mt19937 rng(11);
    for (const auto& r : aRules)
    {
        CWQSRXRule rule(r.sBefore, r.sAfter);
        for (int t = 0; t < 20; ++t)
        {
            std::wstring s;
            const size_t nLength = 1 + rng() % 24;
            while (s.size() < nLength)
                s += sAlphabet[rng() % sAlphabet.size()];
            const wchar_t* p = s.data();
            for (size_t nStart = 0; nStart <= 2 && nStart < s.size(); ++nStart)
                for (size_t i = nStart; i <= s.size(); ++i)
                    ASSERT_EQ(rule.Match(p + nStart, p + i, p + s.size()),
                              SlowVerdict(r.sBefore, r.sAfter, p + nStart, p + i, p + s.size()))
                        << "before '" << tToUTF8(r.sBefore) << "' after '" << tToUTF8(r.sAfter) << "' text '"
                        << tToUTF8(s) << "' from " << nStart << " at " << i;
        }
    }
}
