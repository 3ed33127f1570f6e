/*
 * Checks how Entry2HTML turns one entry into preview HTML appended to a string that the caller
 * keeps. The tests build a fresh tcExportFixture document, render entries from it and compare the
 * string with fixed pieces or with a second rendering. They cover the size limit, the mark for
 * changed entries, node conditions that hide content, and calls with the default or the caller's
 * own exporter. One test renders from eight threads, half of them sharing an exporter, and expects
 * the bytes of a serial run.
 */
#include "preview/vkEntry2HTML.h"

#include "vkExportFixture.h"

#include "export/vkExportFormatted.h"
#include "foundation/vkReadersWriter.h"
#include "io/vkExportOptions.h"
#include "model/vkNode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using qtest::tcExportFixture;

namespace
{
// The string starts empty, so offset 0 of the result is the start of the rendering; the check for
// a leading "* " relies on that.
std::string tRender(tcNode* pEntry, bool bMarkChanged = false, tcExportFormatted* pExporter = nullptr)
{
    std::string s;
    Entry2HTML(s, pEntry, SFormat(), nullptr, 0, 0, bMarkChanged, nullptr, pExporter);
    return s;
}

// Counts its articles and notes any two that overlap in time.
class tcRecordingExporter : public tcExportFormatted
{
public:
    // The base class does the writing, so output stays equal to the default exporter's and can be
    // compared with it.
    void WriteArticle(tcEntry* pEntry) override
    {
        // fetch_add returns the value before the addition: a lone caller gets 0, while a second
        // one that enters before the first has left gets 1 and sets the flag, which then stays
        // set.
        if (m_nInside.fetch_add(1) != 0)
            m_bOverlap = true;
        tcExportFormatted::WriteArticle(pEntry);
        ++m_nArticles;
        m_nInside.fetch_sub(1);
    }
    // Atomic because the overlap to be detected is just the case in which two threads change these
    // at once.
    std::atomic<int> m_nInside{0};
    std::atomic<int> m_nArticles{0};
    std::atomic<bool> m_bOverlap{false};
};
}

TEST(Entry2HTML, RendersTheEntryThroughTheDefaultExporter)
{
    tcExportFixture f;
    const std::string s = tRender(f.Find(f.pSection1, L"apple"));
    EXPECT_NE(std::string::npos, s.find("apple")) << s;
    EXPECT_NE(std::string::npos, s.find("a round fruit")) << s;
    // std::string searches its full length, so this finds a terminator that was appended along
    // with the text.
    EXPECT_EQ(std::string::npos, s.find('\0'));
}

// A sense's doubled, leading and trailing blanks reach the preview as the
// blanks they are, kept by white-space, never as no-break spaces that a
// copy of the text would carry.
TEST(Entry2HTML, BlanksOfTheTextAreShownAsTheTextHoldsThem)
{
    tcExportFixture f;
    tcEntry* pEntry = f.AddEntry(f.pSection1, L"spaced");
    f.AddSense(pEntry, L"  two  inside and after  ");
    const std::string s = tRender(pEntry);
    EXPECT_EQ(std::string::npos, s.find("&nbsp;")) << s;
    // These two bytes are the no-break space in UTF-8; together with the entity above, both
    // spellings are excluded.
    EXPECT_EQ(std::string::npos, s.find("\xC2\xA0")) << s;
    // The sense holds three runs of two blanks, each wrapped like this; the single blanks in
    // "inside and after" stay bare.
    const std::string sKept = "<span style=\"white-space:pre-wrap\">  </span>";
    EXPECT_NE(std::string::npos,
              s.find(sKept + "two" + sKept + "inside and after" + sKept))
        << s;
}

TEST(Entry2HTML, AppendsToWhatTheCallerHas)
{
    tcExportFixture f;
    std::string s = "<p>before</p>";
    Entry2HTML(s, f.Find(f.pSection1, L"apple"), SFormat(), nullptr, 0, 0, false, nullptr, nullptr);
    // Offset 0 shows that the earlier text was neither replaced nor moved.
    EXPECT_EQ(0u, s.find("<p>before</p>"));
    EXPECT_NE(std::string::npos, s.find("a round fruit"));
}

TEST(Entry2HTML, SizeGuardActsOnlyBeyondTheLimit)
{
    tcExportFixture f;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    const std::string sLimitLine = "<b>apple</b> (Memory limit reached)<br>";
    struct
    {
        // The length of the string before the call: exactly the limit still renders, one character
        // more does not.
        size_t nSize;
        bool bRendered;
    } aCases[] = {{ENTRY2HTML_SIZE_LIMIT, true}, {ENTRY2HTML_SIZE_LIMIT + 1, false}};
    for (const auto& c : aCases)
    {
        std::string s(c.nSize, 'x');
        Entry2HTML(s, pApple, SFormat(), nullptr, 0, 0, false, nullptr, nullptr);
        // Cuts off the filler, leaving only what this call appended.
        const std::string sTail = s.substr(c.nSize);
        EXPECT_EQ(c.bRendered, sTail.find("a round fruit") != std::string::npos) << c.nSize;
        // Compares the whole tail, so past the limit nothing but the one line may be added.
        EXPECT_EQ(!c.bRendered, sTail == sLimitLine) << sTail.substr(0, 200);
    }
}

TEST(Entry2HTML, LimitLineCutsAndEscapesTheLemma)
{
    tcExportFixture f;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    std::wstring sLemma = L"<&";
    // Two special characters and 248 letters make 250, well over what the limit line shows.
    while (sLemma.size() < 250)
        sLemma += L'a';
    pApple->SetLemmaSign(sLemma.c_str());
    std::string s(ENTRY2HTML_SIZE_LIMIT + 1, 'x');
    Entry2HTML(s, pApple, SFormat(), nullptr, 0, 0, false, nullptr, nullptr);
    // 2 + 198 = 200 characters of the lemma remain. They are counted before escaping, so an entity
    // is neither counted as several characters nor cut in half.
    const std::string sExpected = "<b>&lt;&amp;" + std::string(198, 'a') + "</b> (Memory limit reached)<br>";
    EXPECT_EQ(sExpected, s.substr(ENTRY2HTML_SIZE_LIMIT + 1));
}

TEST(Entry2HTML, ChangedMarkOnlyForUnsavedEntries)
{
    tcExportFixture f;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    // Gives a known unsaved state to start from, whatever building the fixture left set.
    pApple->ClearEditedFlags();
    EXPECT_NE(0u, tRender(pApple, true).find("* "));
    // Stricter than the line above: for an unchanged entry, asking for the mark must not alter a
    // single byte.
    EXPECT_EQ(tRender(pApple, false), tRender(pApple, true));
    pApple->SetChanged(true, false);
    EXPECT_EQ(0u, tRender(pApple, true).find("* "));
    EXPECT_EQ(std::string::npos, tRender(pApple, false).find("* "));
    // Also in front of the limit line.
    std::string s(ENTRY2HTML_SIZE_LIMIT + 1, 'x');
    Entry2HTML(s, pApple, SFormat(), nullptr, 0, 0, true, nullptr, nullptr);
    EXPECT_EQ("* <b>apple</b> (Memory limit reached)<br>", s.substr(ENTRY2HTML_SIZE_LIMIT + 1));
}

TEST(Entry2HTML, CallersExporterIsUsedKeptAndReusable)
{
    tcExportFixture f;
    tcRecordingExporter exporter;
    const std::string sDefault = tRender(f.Find(f.pSection1, L"apple"));
    // A second call on the same exporter must find it closed again.
    EXPECT_EQ(sDefault, tRender(f.Find(f.pSection1, L"apple"), false, &exporter));
    EXPECT_EQ(sDefault, tRender(f.Find(f.pSection1, L"apple"), false, &exporter));
    // Two, not three: the first rendering went through the default exporter.
    EXPECT_EQ(2, exporter.m_nArticles.load());
    // The exporter outlives the call, so it must not keep a pointer that belonged to one
    // rendering.
    EXPECT_EQ(nullptr, exporter.m_pHighlights);
}

TEST(Entry2HTML, ThreadsRenderWholeEntriesMatchingASerialRun)
{
    tcExportFixture f;
    std::vector<tcEntry*> aEntries{f.Find(f.pSection1, L"apple"), f.Find(f.pSection1, L"bank", 1),
                                   f.Find(f.pSection1, L"bank", 2), f.Find(f.pSection1, L"cherry"),
                                   f.Find(f.pSection2, L"salaam")};
    // ASSERT leaves the test by returning, so it stands before any thread starts; destroying a
    // std::thread that is still joinable ends the process.
    for (tcEntry* p : aEntries)
        ASSERT_NE(nullptr, p);
    const int nRounds = 20;
    // Collects 20 rounds of 5 entries, 100 renderings in a row, the same sequence that each thread
    // produces below.
    std::string sSerial;
    for (int i = 0; i < nRounds; ++i)
        for (tcEntry* p : aEntries)
            Entry2HTML(sSerial, p, SFormat(), nullptr, 0, 0, false, nullptr, nullptr);

    tcRecordingExporter shared;
    // Sized before the threads start and not resized later, so each thread can append to its own
    // element without a lock.
    std::vector<std::string> aOut(8);
    std::vector<std::thread> aThreads;
    // The index is captured by value, since the loop goes on changing it while the threads run.
    for (size_t t = 0; t < aOut.size(); ++t)
        aThreads.emplace_back([&, t] {
            // As the document server does around its look-ups.
            tcReadersWriterReadLock read(f.doc.GetReadersWriter());
            // Threads with an odd index pass the shared exporter, the even ones pass null and get
            // the default.
            for (int i = 0; i < nRounds; ++i)
                for (tcEntry* p : aEntries)
                    Entry2HTML(aOut[t], p, SFormat(), nullptr, 0, 0, false, nullptr, t % 2 ? &shared : nullptr);
        });
    for (auto& th : aThreads)
        th.join();
    for (size_t t = 0; t < aOut.size(); ++t)
        EXPECT_EQ(sSerial, aOut[t]) << "thread " << t;
    // No overlap means that calls with the same exporter take turns, although the threads hold
    // only a read lock on the document.
    EXPECT_FALSE(shared.m_bOverlap.load());
    // Four odd threads times 20 rounds times 5 entries gives 400 articles; a lost or doubled one
    // shows up here.
    EXPECT_EQ(4 * nRounds * static_cast<int>(aEntries.size()), shared.m_nArticles.load());
}

TEST(Entry2HTML, FormatFlagsReachTheExportOptions)
{
    SFormat format;
    format.ShowNotes = false;
    SExportOptions options;
    // Starts as the opposite of the format's value, so the false below can only have come from the
    // format.
    options.bNotes = true;
    FillInSettingsFromFormatSettings(options, format);
    EXPECT_FALSE(options.bNotes);
    format.ShowNotes = true;
    FillInSettingsFromFormatSettings(options, format);
    EXPECT_TRUE(options.bNotes);
}

TEST(Entry2HTML, NullEntryIsASoftAssertionAndAppendsNothing)
{
    std::string s = "kept";
    ::testing::internal::CaptureStdout();
    // The mark is requested too, so an unchanged string also shows that no "* " was written before
    // the entry was found to be null.
    Entry2HTML(s, nullptr, SFormat(), nullptr, 0, 0, true, nullptr, nullptr);
    const std::string sLog = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ("kept", s);
    EXPECT_NE(std::string::npos, sLog.find("pEntry!=NULL")) << sLog;
}

TEST(Entry2HTML, MaskConditionsAreCopiedIntoTheRendering)
{
    // A condition that hides the sense node leaves its text out.
    struct tcHideSenses : tcNodeCondition
    {
        std::wstring GetConditionString() override { return L"senses"; }
        // Runs for nodes of several kinds, so it checks for null before asking for the type.
        bool Test(tcNode* pNode) override { return pNode && pNode->GetElementTypeID() == 5; }
    } hide;
    tcExportFixture f;
    // The set holds bare pointers; the condition is a local that lives until the rendering is
    // done.
    std::unordered_set<tcNodeCondition*> set{&hide};
    std::string s;
    Entry2HTML(s, f.Find(f.pSection1, L"apple"), SFormat(), nullptr, 0, 0, false, &set, nullptr);
    // The lemma is still there: hiding a node drops that node's content and not the entry around
    // it.
    EXPECT_NE(std::string::npos, s.find("apple")) << s;
    EXPECT_EQ(std::string::npos, s.find("a round fruit")) << s;
}
