// The SRX rule document: choosing the rule set through the language map,
// break and no-break rules, partial matches at the end of the text, and the
// rejection of files that cannot segment.
#include "importers/WQSRXDoc.h"
#include "importers/ImportInterchange.h"

#include "foundation/vkUtils.h"

#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "foundation/vkRegEx.h"

#include <memory>

#include <random>
#include <string>

namespace
{
// Keeps the SRX importer type registered for one scope. CWQSRXDoc cannot be constructed without
// it, so a test declares this before its documents, which are then destroyed first. Taking the
// type out again at the end is what lets a later test see the unregistered state.
struct tsSRXRegistered
{
    tsSRXRegistered() { Init_SRXImporter(); }
    ~tsSRXRegistered() { Done_SRXImporter(); }
};

// Writes a rule file and returns its path. With sMaps empty the maprules element stays but holds
// no maprule, which is the file the "no languagemap elements" case needs.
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

// Both patterns go into the XML as they are, without escaping. A caller whose pattern holds a <
// has to write it as an entity or in a CDATA section. An empty pattern still yields its element,
// only without content.
std::string Rule(bool bBreak, const std::string& sBefore, const std::string& sAfter)
{
    return std::string("<rule break=\"") + (bBreak ? "yes" : "no") + "\"><beforebreak>" + sBefore +
           "</beforebreak><afterbreak>" + sAfter + "</afterbreak></rule>";
}

// Maps are joined by plain concatenation, so the order of the calls is the order in the file, and
// that order decides which map wins.
std::string Map(const std::string& sPattern, const std::string& sName)
{
    return "<languagemap languagepattern=\"" + sPattern + "\" languagerulename=\"" + sName + "\"/>";
}

// The result is an offset from the start of s, the place where the next segment begins, or -1 when
// no break is found.
int Break(CWQSRXDoc& doc, const std::wstring& s) { return doc.FindNextSegmentBreak(s.data(), s.data() + s.size()); }

// Returns the message with which a rule file is refused, or an empty string when it is accepted.
// Construction and SetLanguage are both inside the try, since a file may be refused at either
// step. Messages arrive as wide literals or as std::wstring, so both types are caught; anything
// else passes through and fails the test.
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

TEST(SRXSegmenter, RulesAreTriedInTheFilesOrderAndTheFirstThatAppliesDecides)
{
    tsSRXRegistered reg;
    // The same two rules in both orders. The doubled backslashes are C++ escapes, so the file
    // holds \bMr\. and \s.
    const std::string sNoBreakFirst = SRXFile(
        RuleSet("Default", Rule(false, "\\bMr\\.", "\\s") + Rule(true, "\\.", "\\s")), Map(".*", "Default"));
    const std::string sBreakFirst = SRXFile(
        RuleSet("Default", Rule(true, "\\.", "\\s") + Rule(false, "\\bMr\\.", "\\s")), Map(".*", "Default"));
    CWQSRXDoc first(tFromUTF8(sNoBreakFirst));
    first.SetLanguage(L"en");
    // Checked before the first rule is indexed.
    ASSERT_EQ(first.m_aRules.size(), 2u);
    EXPECT_FALSE(first.m_aRules[0].m_bBreak);
    // In "Mr. Smith. Yes" the first period ends at offset 3, where the no-break rule applies first
    // and settles the matter. The second ends at 10, where only the break rule applies.
    EXPECT_EQ(Break(first, L"Mr. Smith. Yes"), 10);
    // Without Clear the same break is found again.
    EXPECT_EQ(Break(first, L"Mr. Smith. Yes"), 10);
    CWQSRXDoc second(tFromUTF8(sBreakFirst));
    second.SetLanguage(L"en");
    // With the break rule first, offset 3 is decided before the exception for "Mr." is tried.
    EXPECT_EQ(Break(second, L"Mr. Smith. Yes"), 3);
}

TEST(SRXSegmenter, APartialAfterMatchWaitsForMoreText)
{
    tsSRXRegistered reg;
    const std::string sPath = SRXFile(RuleSet("R", Rule(true, "\\.", "\\s[A-Z]")), Map(".*", "R"));
    CWQSRXDoc doc(tFromUTF8(sPath));
    doc.SetLanguage(L"ALL");
    // "ALL" is not kept as given: the document reports the pattern .* as its language.
    EXPECT_EQ(doc.GetLanguage(), L".*");
    // At offset 4 the space satisfies \s, but the text ends before [A-Z] can be tested. The break
    // is neither confirmed nor refused, so none is reported; once "Two" follows, the same offset 4
    // is returned.
    EXPECT_EQ(Break(doc, L"One. "), -1);
    EXPECT_EQ(doc.m_nSearchPos, 1);
    EXPECT_EQ(Break(doc, L"One. Two"), 4);
    EXPECT_EQ(Break(doc, L"x"), -1);
}

TEST(SRXSegmenter, LanguagePatternsAreExpressionsAndTheFirstMatchingMapWins)
{
    tsSRXRegistered reg;
    // Each set breaks after a different mark, so the offset tells which set was chosen. In
    // "a.b!c?d" Dot gives 2, Bang gives 4 and Q gives 6. The after pattern . only asks for one
    // more character.
    const std::string sRules = RuleSet("Dot", Rule(true, "\\.", ".")) + RuleSet("Bang", Rule(true, "!", ".")) +
                               RuleSet("Q", Rule(true, "\\?", "."));
    // For "en" the first three maps all match and the first, leading to Dot, must win. For "en-GB"
    // the expected 4 shows that EN has to match the whole language name and not just its
    // beginning. "fr" and "default" fall through to the last map.
    const std::string sPath =
        SRXFile(sRules, Map("EN", "Dot") + Map("en", "Bang") + Map("en.*", "Bang") + Map(".*", "Q"));
    const struct
    {
        const wchar_t* sLanguage;
        const wchar_t* sText;
        int nBreak;
    } aCases[] = {
        {L"en", L"a.b!c?d", 2},    // EN matches en without regard to case, and comes first
        {L"en-GB", L"a.b!c?d", 4}, // en.* matches en-GB
        {L"EN-us", L"a.b!c?d", 4},
        {L"fr", L"a.b!c?d", 6},
        {L"default", L"a.b!c?d", 6},
    };
    for (const auto& c : aCases)
    {
        // A new document for each case, so that no search position or language carries over.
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
    // The period after the upper-case A, at offset 2, fails the look-behind for [a-z]; the one
    // after b gives 5. Without the look-behind the result would be 2.
    EXPECT_EQ(Break(doc, L"A. b. c"), 5);
    // The next text is a different one, so the search state of the last is dropped first.
    doc.Clear();
    // The exclamation mark follows a digit, as the look-behind in CDATA asks, and the empty after
    // side accepts whatever comes next: the break is at 4, right behind the mark.
    EXPECT_EQ(Break(doc, L"x 9! y"), 4);
}

TEST(SRXSegmenter, FilesThatCannotSegmentAreRejectedWithTheirReason)
{
    tsSRXRegistered reg;
    // Each file is well-formed XML with one fault in its content. The faults lie in different
    // places: no map at all, no map for the language, a language pattern or a rule pattern that
    // does not compile, a map to a set that does not exist, and a break value other than yes or
    // no.
    const struct
    {
        std::string sPath;
        const wchar_t* sMessage;
    } aCases[] = {
        {SRXFile(RuleSet("R", Rule(true, "\\.", "\\s")), ""), L"Invalid SRX File: no languagemap elements present"},
        {SRXFile(RuleSet("R", Rule(true, "\\.", "\\s")), Map("de", "R")),
         L"Invalid SRX File: no languagemap element matches the language en"},
        {SRXFile(RuleSet("R", Rule(true, "\\.", "\\s")), Map("(de", "R")),
         L"Invalid SRX File: the language pattern '(de' does not compile"},
        {SRXFile(RuleSet("R", Rule(true, "\\.", "\\s")), Map(".*", "Other")),
         L"Invalid SRX File: no languagerule element to match name specified in languagemap element Other for "
         L"language en"},
        {SRXFile(RuleSet("R", Rule(true, "(unclosed", "x")), Map(".*", "R")), L"Invalid SRX File: the pattern"},
        {SRXFile(RuleSet("R", "<rule break=\"maybe\"><beforebreak>a</beforebreak><afterbreak>x</afterbreak></rule>"),
                 Map(".*", "R")),
         L"Invalid SRX File: rule with break value 'maybe'"},
    };
    // find must return 0, so the expected text only has to be the beginning of the message; what
    // follows it, such as the details of a pattern error, is left open. A file accepted by mistake
    // gives an empty string, which cannot start with any of these texts.
    for (const auto& c : aCases)
        EXPECT_EQ(Thrown(c.sPath, L"en").find(c.sMessage), 0u) << Thrown(c.sPath, L"en");
}

TEST(SRXSegmenter, WithoutTheImporterTypeConstructionThrows)
{
    // There is deliberately no tsSRXRegistered here. The test relies on the other tests having
    // taken the type out again when their scope ended.
    const std::string sPath = SRXFile(RuleSet("R", Rule(true, "\\.", "\\s")), Map(".*", "R"));
    EXPECT_EQ(Thrown(sPath, L"en"), L"Could not assign an IO handler for type SRX");
}

namespace
{
// A rule's verdict worked out the long way: a before-side match ending at
// the position, looked for in all the text before it, then the after side
// from it.
int SlowVerdict(const std::wstring& sBefore, const std::wstring& sAfter, const wchar_t* pStart, const wchar_t* pPos,
                const wchar_t* pEnd)
{
    // ICU, as SRX names it, over the whole text.
    icu::UnicodeString sText;
    // Each wchar_t is appended as one code point, so a character above U+FFFF takes two UTF-16
    // units in sText where wchar_t holds it in one.
    for (const wchar_t* p = pStart; p < pEnd; ++p)
        sText.append(static_cast<UChar32>(*p));
    // For that reason the distance in wchar_t is not an index into sText; it is counted off in
    // code points instead.
    const int32_t nPos = sText.moveIndex32(0, static_cast<int32_t>(pPos - pStart));
    UErrorCode e = U_ZERO_ERROR;
    if (!sBefore.empty())
    {
        // The group keeps alternatives together: without it, \z in a pattern such as a|b would
        // bind to b alone. \z is used since $ would also match ahead of a final newline.
        icu::RegexMatcher m(icu::UnicodeString::fromUTF8(tToUTF8(L"(?:" + sBefore + L")\\z")), sText, 0, e);
        // The region ends at the position, and with the default anchoring bounds \z matches there,
        // so a match counts only if it ends exactly at the position.
        m.region(0, nPos, e);
        // Lets \b and look-aheads at the edge see the text behind the position, as they would in
        // the full text.
        m.useTransparentBounds(true);
        if (U_FAILURE(e) || !m.find(e))
            return -1;
    }
    // With nothing asked of the text that follows, the before side alone decides.
    if (sAfter.empty())
        return 1;
    icu::RegexMatcher m(icu::UnicodeString::fromUTF8(tToUTF8(sAfter)), sText, 0, e);
    m.region(nPos, sText.length(), e);
    // The region starts in the middle of the text, and with anchoring bounds ^ would match there.
    // Without them ^\s can match only where the text itself allows a ^. Transparent bounds let \b
    // and look-behinds see the character before the position.
    m.useAnchoringBounds(false);
    m.useTransparentBounds(true);
    if (U_FAILURE(e))
        return -1;
    // The match must start at the position but need not reach the end of the text.
    if (m.lookingAt(e))
        return 1;
    // A failure that ran into the end of the text may turn into a match once more text comes, so
    // it is undecided (0) rather than refused (-1). For \s[A-Z] the rest " " gives 0 and the rest
    // " a" gives -1.
    return m.hitEnd() ? 0 : -1;
}
}

TEST(SRXSegmenter, RuleVerdictsMatchTheFullTestAtEveryPosition)
{
    // The pairs mix plain literals with forms that are hard to shortcut: look-arounds, back
    // references, inline flags, quoted text, classes, anchors, and sides that are empty or can
    // match nothing. A pattern like a? holds at every position, even at the very start, so there
    // the after side alone decides. A new shortcut in the rule matching calls for a pair of its
    // own here.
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
        {L"\\p{L}\\x2e", L"\\P{lower}"},
        {L"\\x2.", L""},
        {L"\u3002|\u00e9\\.", L"[^\\s]"},
        {L"\\.{2}", L"\\s{1,}x"},
        {L"a{0}\\.", L"(?!\\s)"},
        {L"\\}\\.", L"\\t|\\n"},
        {L"", L"\\s[A-Z]"},
        {L"\\.", L""},
        {L"\\.", L"(?=[a-z. ]*Q)\\s"},
        {L"[a-z]", L"\\bx"},
        {L"\\bM\\.", L"\\s+"},
        {L"\\b\\.", L"(\\s)+"},
        {L"\\.", L"[ \\t]+[A-Z]"},
        {L"\\.", L"\\s+\\s"},
        {L"r", L"[ab]+b[.M]+"},
        {L"\\.", L"\\s+\\p{Ll}"},
        {L"\\b(Mr|Mrs|M)\\.", L"\\s"},
        {L"(ab|b)\\.", L""},
        {L"\\b(e\\.g|g\\.|r)\\.", L"\\s"},
        {L"\\b\\.\\.", L""},
        {L"[\\.\\?!]+[\"')]*", L"\\s*[A-Z]"},
        {L"a*\\.+", L"[ ]*"},
        {L"[.M]+r*[.]", L"\\s+x*\\."},
        // ICU's code points, alone and in classes.
        {L"\\u2026", L"\\s+\\p{Lu}"},
        {L"[\\u3002\\u00e9]\\.?", L"\\U00000020"},
    };
    // Nested deeper than the expression engine takes: refused with its
    // reason, never the end of the process.
    const std::wstring sDeep = std::wstring(300, L'(') + L"\\." + std::wstring(300, L')');
    EXPECT_THROW(CWQSRXRule(sDeep, L"\\s"), std::wstring);
    // Made of the characters the patterns above look for, with the period and the letters of
    // "e.g." and "Mr." repeated so that random texts hit them more often. \x02 stands last because
    // a \x escape would swallow hex digits after it.
    const std::wstring sAlphabet = L"aAbBcxyzM r.?!,'\"9\t\n\u00e9\u3002\u2026}e.g.Mr. \x02";
    // The seed is fixed and the numbers are reduced with %, not with a library distribution, so
    // each run tests the same texts and a failure can be repeated.
    std::mt19937 rng(11);
    for (const auto& r : aRules)
    {
        // One rule serves all its texts, so a result that depended on an earlier Match call would
        // show up as a difference.
        CWQSRXRule rule(r.sBefore, r.sAfter);
        for (int t = 0; t < 20; ++t)
        {
            std::wstring s;
            // Lengths run from 1 to 24, short enough to test every position of every text against
            // the slow way.
            const size_t nLength = 1 + rng() % 24;
            while (s.size() < nLength)
                s += sAlphabet[rng() % sAlphabet.size()];
            const wchar_t* p = s.data();
            // The text is also started one and two characters in. SlowVerdict then does not see
            // what lies ahead of the start, so Match must not let a \b or a look-behind reach back
            // past it either.
            for (size_t nStart = 0; nStart <= 2 && nStart < s.size(); ++nStart)
                for (size_t i = nStart; i <= s.size(); ++i)
                    ASSERT_EQ(rule.Match(p + nStart, p + i, p + s.size()),
                              SlowVerdict(r.sBefore, r.sAfter, p + nStart, p + i, p + s.size()))
                        << "before '" << tToUTF8(r.sBefore) << "' after '" << tToUTF8(r.sAfter) << "' text '"
                        << tToUTF8(s) << "' from " << nStart << " at " << i;
        }
    }
}

namespace
{
// The example rule file of the SRX 2.0 standard, with its cascade switch
// and rule sets for English, French and Japanese over a default set.
std::string StandardExample(bool bCascade)
{
    const std::string s =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<srx xmlns=\"http://www.lisa.org/srx20\" version=\"2.0\">\n"
                    "  <header segmentsubflows=\"yes\" cascade=\"") +
        (bCascade ? "yes" : "no") +
        "\">\n"
        "    <formathandle type=\"start\" include=\"no\"/>\n"
        "    <formathandle type=\"end\" include=\"yes\"/>\n"
        "    <formathandle type=\"isolated\" include=\"yes\"/>\n"
        "  </header>\n"
        "  <body>\n"
        "    <languagerules>\n"
        "      <languagerule languagerulename=\"Default\">\n"
        "        <!-- Common rules for most languages -->\n"
        "        <rule break=\"no\">\n"
        "          <beforebreak>^\\s*[0-9]+\\.</beforebreak>\n"
        "          <afterbreak>\\s</afterbreak>\n"
        "        </rule>\n"
        "        <rule break=\"yes\">\n"
        "          <beforebreak>[\\.\\?!]+</beforebreak>\n"
        "          <afterbreak>\\s+\\p{Lu}</afterbreak>\n"
        "        </rule>\n"
        "        <rule break=\"yes\">\n"
        "          <afterbreak>\\n</afterbreak>\n"
        "        </rule>\n"
        "        <rule>\n"
        "          <beforebreak>[\\u3002\\ufe52\\uff0e\\uff61\\u2049\\ufe56\\uff1f\\u203c\\u2048\\u2047\\ufe57"
        "\\uff01]+</beforebreak>\n"
        "          <afterbreak></afterbreak>\n"
        "        </rule>\n"
        "      </languagerule>\n"
        "      <languagerule languagerulename=\"English\">\n"
        "        <rule break=\"no\">\n"
        "          <beforebreak>\\s[Ee][Tt][Cc]\\.</beforebreak>\n"
        "          <afterbreak>\\s[a-z]</afterbreak>\n"
        "        </rule>\n"
        "        <rule break=\"no\">\n"
        "          <beforebreak>\\sMr\\.</beforebreak>\n"
        "          <afterbreak>\\s</afterbreak>\n"
        "        </rule>\n"
        "        <rule break=\"no\">\n"
        "          <beforebreak>\\sU\\.K\\.</beforebreak>\n"
        "          <afterbreak>\\s</afterbreak>\n"
        "        </rule>\n"
        "      </languagerule>\n"
        "      <languagerule languagerulename=\"French\">\n"
        "        <rule break=\"no\">\n"
        "          <beforebreak>\\s[Mm]lle\\.</beforebreak>\n"
        "          <afterbreak>\\s</afterbreak>\n"
        "        </rule>\n"
        "        <rule break=\"no\">\n"
        "          <beforebreak>\\s[Mm]me\\.</beforebreak>\n"
        "          <afterbreak>\\s</afterbreak>\n"
        "        </rule>\n"
        "        <rule break=\"no\">\n"
        "          <beforebreak>\\s[Mm]\\.</beforebreak>\n"
        "          <afterbreak>\\s</afterbreak>\n"
        "        </rule>\n"
        "      </languagerule>\n"
        "      <languagerule languagerulename=\"Japanese\">\n"
        "        <rule break=\"yes\">\n"
        "          <beforebreak>[\\u3002\\ufe52\\uff0e\\uff61\\u2049\\ufe56\\uff1f\\u203c\\u2048\\u2047\\ufe57"
        "\\uff01]+</beforebreak>\n"
        "          <afterbreak/>\n"
        "        </rule>\n"
        "      </languagerule>\n"
        "    </languagerules>\n"
        "    <maprules>\n"
        "      <languagemap languagepattern=\"[Ee][Nn].*\" languagerulename=\"English\"/>\n"
        "      <languagemap languagepattern=\"[Ff][Rr].*\" languagerulename=\"French\"/>\n"
        "      <languagemap languagepattern=\"[Jj][Aa].*\" languagerulename=\"Japanese\"/>\n"
        "      <languagemap languagepattern=\".*\" languagerulename=\"Default\"/>\n"
        "    </maprules>\n"
        "  </body>\n"
        "</srx>\n";
    const std::string sPath = qtest::MakeTempDir("srxstandard") + (bCascade ? "/cascade.srx" : "/first.srx");
    qtest::WriteFile(sPath, s);
    return sPath;
}

// The text cut at every break, the pieces joined by "|": each break is
// looked for in the rest of the text after the last one.
std::wstring Segmented(CWQSRXDoc& doc, const std::wstring& sText)
{
    std::wstring s;
    const wchar_t* p = sText.data();
    const wchar_t* pEnd = p + sText.size();
    for (;;)
    {
        // Each round passes a new start of text, so what the document remembers from the previous
        // search must not be applied to it.
        doc.Clear();
        const int n = doc.FindNextSegmentBreak(p, pEnd);
        if (n < 0)
            break;
        // The piece is taken up to the break, so white space after a full stop opens the next
        // piece: "Smith.| He".
        s.append(p, static_cast<size_t>(n)) += L"|";
        // The rest may begin with the very text that caused the break. In "one\ntwo" it is
        // "\ntwo", where the rule for a newline fits again at offset 0. The loop moves on only
        // because the start of the text is not reported as a break.
        p += n;
    }
    // What follows the last break is added without a bar, so a text without breaks comes back
    // unchanged.
    return s.append(p, pEnd);
}
}

TEST(SRXSegmenter, TheStandardsExampleFileSegmentsASentenceTableAsTheStandardSays)
{
    tsSRXRegistered reg;
    // The same sentence shows what the language and the cascade do. English with cascade keeps
    // "Mr. Smith" together through its exception and breaks through the default rules. German gets
    // the default rules alone, which know no "Mr.", and breaks after it. English without cascade
    // has only no-break rules and so never breaks.
    const struct
    {
        bool bCascade;
        const wchar_t* sLanguage;
        const wchar_t* sText;
        const wchar_t* sSegments;
    } aCases[] = {
        // English exceptions first, then the default rules they cascade to.
        {true, L"en-GB", L"Hello Mr. Smith. He left for the U.K. Office. Bye.",
         L"Hello Mr. Smith.| He left for the U.K. Office.| Bye."},
        {true, L"EN", L"Apples etc. are fine. Pears too.", L"Apples etc. are fine.| Pears too."},
        // Upper-case letters of any script follow a break: \p{Lu}.
        {true, L"en", L"It ended. \u00c9lan came. \u0394elta too.", L"It ended.| \u00c9lan came.| \u0394elta too."},
        // No break before a lower-case letter, and a numbered line keeps its number.
        {true, L"en", L"1. Apples are red. and green", L"1. Apples are red. and green"},
        {true, L"en", L"one\ntwo", L"one|\ntwo"},
        {true, L"fr-CA", L"Bonjour M. Dupont. Il part.", L"Bonjour M. Dupont.| Il part."},
        // \u3002 is the ideographic full stop, not "an upper-case letter".
        {true, L"ja", L"\u4eca\u65e5\u306f\u3002\u660e\u65e5\u3082\u3002Ok", L"\u4eca\u65e5\u306f\u3002|\u660e\u65e5\u3082\u3002|Ok"},
        {true, L"de", L"Hello Mr. Smith. He left.", L"Hello Mr.| Smith.| He left."},
        {true, L"de", L"A Big Apple", L"A Big Apple"},
        // Without cascade only the first matching map's rules apply.
        {false, L"en", L"Hello Mr. Smith. He left.", L"Hello Mr. Smith. He left."},
        {false, L"de", L"Hello Mr. Smith. He left.", L"Hello Mr.| Smith.| He left."},
    };
    for (const auto& c : aCases)
    {
        CWQSRXDoc doc(tFromUTF8(StandardExample(c.bCascade)));
        doc.SetLanguage(c.sLanguage);
        EXPECT_EQ(Segmented(doc, c.sText), c.sSegments) << c.sLanguage << " cascade " << c.bCascade;
    }
}

TEST(SRXSegmenter, AnSRX1FileWithItsMapruleSegmentsWithUnicodeProperties)
{
    tsSRXRegistered reg;
    const std::string sPath = qtest::MakeTempDir("srx10") + "/rules.srx";
    // Here the languagemap elements sit inside maprule elements, of which there are two. The
    // second maps every language to a rule set that does not exist, so if it were used in place of
    // the first, SetLanguage could not find its rules.
    qtest::WriteFile(sPath, "<?xml version=\"1.0\"?>\n<srx version=\"1.0\"><header segmentsubflows=\"yes\"/>"
                            "<body><languagerules><languagerule languagerulename=\"Default\">"
                            "<rule break=\"no\"><beforebreak>\\b\\p{Lu}\\.</beforebreak><afterbreak>\\s</afterbreak>"
                            "</rule><rule break=\"yes\"><beforebreak>[.?!]</beforebreak>"
                            "<afterbreak>\\s+\\p{Lu}</afterbreak></rule></languagerule></languagerules>"
                            "<maprules><maprule maprulename=\"Default\">"
                            "<languagemap languagepattern=\".*\" languagerulename=\"Default\"/></maprule>"
                            "<maprule maprulename=\"Other\"><languagemap languagepattern=\".*\" "
                            "languagerulename=\"None\"/></maprule></maprules></body></srx>\n");
    CWQSRXDoc doc(tFromUTF8(sPath));
    doc.SetLanguage(L"en");
    EXPECT_EQ(Segmented(doc, L"J. Smith left. \u00d6sten stayed."), L"J. Smith left.| \u00d6sten stayed.");
}

// Rule files as real rule sets write them: ICU syntax compiled as it stands,
// each segment holding the text exactly as the break splits it.
TEST(SRXSegmenter, PatternsInTheStandardsSyntaxSegmentAsItSays)
{
    tsSRXRegistered reg;
    const struct
    {
        const char* sFile;
        const wchar_t* sLanguage;
        const wchar_t* sText;
        const wchar_t* sSegments;
    } aCases[] = {
        {"negated-property.srx", L"de", L"Er geht. Sie kommt. Das ist z. B. gut.",
         L"Er geht.| Sie kommt.| Das ist z. B. gut."},
        {"negated-property.srx", L"de", L"Sieh Ä. Öl ist da. Gut.", L"Sieh Ä. Öl ist da.| Gut."},
        {"number-property.srx", L"en", L"See p. 5 now. Next one.", L"See p. 5 now.| Next one."},
        {"number-property.srx", L"en", L"Item. \u0663 more! End.", L"Item. \u0663 more!| End."},
        {"inline-flags.srx", L"pl", L"Mgr. Kowalski przyszedł. MGR. Nowak też.",
         L"Mgr. Kowalski przyszedł.| MGR. Nowak też."},
        {"inline-flags.srx", L"pl", L"Imgr. A.", L"Imgr.| A."},
    };
    for (const auto& c : aCases)
    {
        // These rule files are read from the test data directory, not built here, so a change to
        // one of them can change the expected segments above.
        CWQSRXDoc doc(tFromUTF8(std::string(QUARN_TEST_DATA_DIR) + "/srx/" + c.sFile));
        doc.SetLanguage(c.sLanguage);
        EXPECT_EQ(Segmented(doc, c.sText), c.sSegments) << c.sFile << " " << tToUTF8(c.sText);
    }
}
