// The tester's text, attribute, password and export-option routines that
// need no window.
#include "vkExportFixture.h"
#include "vkTestSchema.h"
#include "vkSelfTestSupport.h"

#include "corpus/Corpus.h"
#include "foundation/vkEncryption.h"
#include "io/vkExportOptions.h"
#include "model/vkDTD.h"
#include "model/vkEntity.h"
#include "model/vkTextNode.h"
#include "selftest/vkSelfTestActions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

// Reseeding before the four limits lets the seed in a failure message replay that round by itself.
// With a limit of 0 the text has to stay empty.
TEST(SelfTestActions, RandomTextStaysWithinItsLimitForEverySeed)
{
    for (unsigned nSeed = 1; nSeed <= 1000; ++nSeed)
    {
        std::srand(nSeed);
        for (unsigned nMax : {0u, 1u, 100u, 5000u})
        {
            std::wstring s;
            tMonkeyRandomText(s, nMax);
            ASSERT_LE(s.size(), nMax) << "seed " << nSeed;
        }
        // A long start is cut to its own first characters.
        std::wstring sLong(300, L'q');
        // The start is already longer than the limit, 300 against 100, so the result must be 100
        // characters of the start with nothing random among them, whatever the seed.
        tMonkeyRandomText(sLong, 100);
        ASSERT_EQ(sLong, std::wstring(100, L'q')) << "seed " << nSeed;
    }
}

TEST(SelfTestActions, SettableAttributesAreEditableTextOnlyInPreOrder)
{
    qtest::tcExportFixture f;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    ASSERT_NE(pApple, nullptr);
    // Fixed, Stamp and Domains each carry one property that must keep an attribute out of the
    // result: a fixed default, the read-only flag and a list type. Note and Gloss are plain text
    // and must be found.
    tcAttribute* pFixed = qtest::AddAttr(f.pEntryElement, 50, ATTR_CDATA, L"Fixed", ATTRDEF_FIXED, L"x");
    tcAttribute* pReadOnly = qtest::AddAttr(f.pEntryElement, 51, ATTR_CDATA, L"Stamp", ATTRDEF_IMPLIED, nullptr,
                                            nullptr, ATTRFLAG_READONLY);
    tcAttribute* pNote = qtest::AddAttr(f.pEntryElement, 52, ATTR_CDATA, L"Note");
    tcAttribute* pGloss = qtest::AddAttr(f.pSenseElement, 53, ATTR_CDATA, L"Gloss");
    tcAttribute* pMulti = qtest::AddAttr(f.pSenseElement, 54, ATTR_LISTN, L"Domains", ATTRDEF_IMPLIED, nullptr,
                                         f.pPOSList);

    std::vector<std::pair<tcNode*, tcAttribute*>> aPairs;
    tFindSettableAttributes(pApple, aPairs);
    tcNode* pSense = nullptr;
    for (tcNode* p : pApple->GetChildren())
        if (p->GetElement() == f.pSenseElement)
            pSense = p;
    ASSERT_NE(pSense, nullptr);
    // The comparison is by pointer and by position: both attributes of the entry come before the
    // one of its sense, because a node is handled before its children.
    const std::vector<std::pair<tcNode*, tcAttribute*>> aExpected = {
        {pApple, f.pLemma}, {pApple, pNote}, {pSense, pGloss}};
    EXPECT_EQ(aPairs, aExpected);
    for (const auto& pair : aPairs)
    {
        EXPECT_NE(pair.second, pFixed);
        EXPECT_NE(pair.second, pReadOnly);
        EXPECT_NE(pair.second, pMulti);
        EXPECT_NE(pair.second, f.pPOS);
    }
    // Appends; a text node (no element type) adds nothing of its own.
    tcText text;
    // The vector still holds the three pairs from the first call, so a count of 3 shows both that
    // they were kept and that neither the text node nor null added a pair.
    tFindSettableAttributes(&text, aPairs);
    tFindSettableAttributes(nullptr, aPairs);
    EXPECT_EQ(aPairs.size(), 3u);
}

TEST(SelfTestActions, RandomRefTypeComesFromTheDTDOrIsZero)
{
    qtest::tcExportFixture f;
    // The fixed seed keeps the counts below repeatable with the same C library, so the bounds do
    // not fail by chance.
    std::srand(11);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(tRandomRefType(&f.doc), 0u);
    EXPECT_EQ(tRandomRefType(nullptr), 0u);
    f.doc.GetDTD()->AddCrossRefType(new tcRefType(7, L"see"));
    f.doc.GetDTD()->AddCrossRefType(new tcRefType(9, L"compare"));
    std::map<unsigned, int> mapSeen;
    for (int i = 0; i < 1000; ++i)
        ++mapSeen[tRandomRefType(&f.doc)];
    // The size is checked before the counts because operator[] inserts a missing key, which would
    // make up for a type that was never drawn. The three keys are 0, 7 and 9: zero remains a
    // possible result once the DTD has types, though a rarer one.
    EXPECT_EQ(mapSeen.size(), 3u);
    EXPECT_GT(mapSeen[0], 50);
    EXPECT_LT(mapSeen[0], 200);
    EXPECT_GT(mapSeen[7], 300);
    EXPECT_GT(mapSeen[9], 300);
}

TEST(SelfTestActions, ExportOptionsRandomiseTheEighteenFlagsOnly)
{
    std::srand(5);
    std::set<std::string> setLines;
    bool bSawYes = false, bSawNo = false;
    for (int i = 0; i < 20; ++i)
    {
        SExportOptions o;
        // The flag alternates between runs, so a routine that overwrote it with either constant
        // value would fail in half of them.
        o.bNoLuaTransforms = (i % 2) != 0;
        const std::string sLog = qtest::tCaptureStdout([&] { RandomizeExportOptions(o); });
        EXPECT_EQ(o.bNoLuaTransforms, (i % 2) != 0);
        EXPECT_EQ(o.pAttrSortBy, nullptr);
        // One line is logged for each randomised flag, so the newline count stands for the number
        // of flags.
        EXPECT_EQ(qself::tCount(sLog, "\n"), 18) << sLog;
        bSawYes = bSawYes || sLog.find("bIncludeTextNodes:Y") != std::string::npos;
        bSawNo = bSawNo || sLog.find("bIncludeTextNodes:N") != std::string::npos;
        EXPECT_LT(sLog.find("bNoIdExport:"), sLog.find("bIncludeTextNodes:")) << sLog;
    }
    EXPECT_TRUE(bSawYes && bSawNo);
}

TEST(SelfTestActions, TestPasswordsAvoidSurrogatesAndEndInTheEmojiPair)
{
    std::srand(17);
    int nWithPair = 0, nEmpty = 0;
    for (int i = 0; i < 1000; ++i)
    {
        const std::wstring s = tMonkeyTestPassword();
        ASSERT_LE(s.size(), 31u);
        nEmpty += s.empty() ? 1 : 0;
        size_t nPlain = s.size();
        // Each emoji is a single wchar_t here, so the pair takes two places: at most 29 plain
        // characters plus 2 gives the limit of 31. The pair has to be taken off first, since
        // 0x1F600 lies above the range allowed for plain characters.
        if (s.size() >= 2 && s[s.size() - 2] == 0x1F600 && s.back() == 0x1F601)
        {
            ++nWithPair;
            nPlain -= 2;
        }
        ASSERT_LE(nPlain, 29u);
        for (size_t j = 0; j < nPlain; ++j)
        {
            ASSERT_GE(s[j], 32u);
            ASSERT_LT(s[j], 65032u);
            ASSERT_FALSE(s[j] >= 0xD800 && s[j] <= 0xDFFF);
        }
    }
    // The pair should end roughly three passwords in ten; the bounds leave 100 either way for
    // chance.
    EXPECT_GT(nWithPair, 200);
    EXPECT_LT(nWithPair, 400);
    EXPECT_GT(nEmpty, 0);
}

TEST(SelfTestActions, PasswordsRoundTripAndKeysRepeat)
{
    std::srand(23);
    for (int i = 0; i < 1000; ++i)
    {
        const std::wstring sPassword = tMonkeyTestPassword();
        unsigned aKey[4];
        // The array must hold the start value before GenerateKeyFromPassword works on it, and the
        // key must come from the same password the text is given, or the round trip reports a
        // mismatch.
        tGetCorpusTextKeyStart(aKey);
        GenerateKeyFromPassword(wxString(sPassword), aKey);
        CText text;
        text.SetPassword(sPassword);
        // The capture helper returns the printed log, so the lambda hands the result out through
        // this variable. Null means everything came back; otherwise it is the text of the check
        // that failed.
        const char* sFailed = nullptr;
        const std::string sLog = qtest::tCaptureStdout([&] { sFailed = tPasswordRoundTrip(&text, sPassword, aKey); });
        ASSERT_EQ(sFailed, nullptr) << "password " << i << " of length " << sPassword.size();
        if (i == 0)
        {
            EXPECT_NE(sLog.find("ROUNDTRIP TEST PASSED!"), std::string::npos) << sLog;
            EXPECT_NE(sLog.find("<.>\n<.>\n<.>\n<.>\n<.>\n{.}\n{.}\n{.}\n{.}\n{.}\n"), std::string::npos) << sLog;
            EXPECT_NE(sLog.find("[DONE DOING GenerateKeyFromPassword TESTS]"), std::string::npos) << sLog;
        }
    }
}

TEST(SelfTestActions, RoundTripNamesWhatDidNotComeBack)
{
    const std::wstring sPassword = L"secret\U0001F600\U0001F601";
    unsigned aKey[4];
    tGetCorpusTextKeyStart(aKey);
    GenerateKeyFromPassword(wxString(sPassword), aKey);
    CText other;
    // This differs from the start of sPassword only in the case of its last letter, index 5, and
    // lacks the two emoji, hence the lengths 8 and 6. Both share "secre", so one search of the log
    // covers both.
    other.SetPassword(L"secreT");
    const char* sFailed = nullptr;
    const std::string sLog = qtest::tCaptureStdout([&] { sFailed = tPasswordRoundTrip(&other, sPassword, aKey); });
    ASSERT_NE(sFailed, nullptr);
    EXPECT_STREQ(sFailed, "sGetPassword==sPassword");
    EXPECT_NE(sLog.find("passwordlengths = in:8 out:6"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("passwords differ from position 5"), std::string::npos) << sLog;
    // Neither password appears in the log.
    EXPECT_EQ(sLog.find("secre"), std::string::npos) << sLog;

    // Without a text only the key derivation is checked: a key that is not
    // the password's fails on the first repetition.
    unsigned aWrong[4];
    std::memcpy(aWrong, aKey, sizeof aKey);
    // Flipping one bit in one of the four words is enough: the check compares the whole key.
    aWrong[2] ^= 1u;
    const std::string sKeyLog = qtest::tCaptureStdout([&] { sFailed = tPasswordRoundTrip(nullptr, sPassword, aWrong); });
    EXPECT_STREQ(sFailed, "memcmp(key,keytest,sizeof(ENCBLOCK)*4)==0");
    EXPECT_NE(sKeyLog.find("<!_ERROR_FAIL_."), std::string::npos) << sKeyLog;
    EXPECT_EQ(sKeyLog.find("ROUNDTRIP"), std::string::npos) << sKeyLog;
}
