/*
 * Checks the counting of search matches in a document and the way the resulting report reaches the
 * user. A search fills a map from each matched text to its number of hits, the map becomes lines
 * of count and text, and those go into a temporary file that is handed to the desktop's opener or,
 * if that fails, shown in a window. The tests put a fake xdg-open in place of the real one and
 * wait for its traces, since it runs as a separate program. The document, the IO and the stress
 * test hook are reached through global state, which has to be reset after use.
 */
#include "services/vkSearchMatches.h"

#include "vkExportFixture.h"
#include "vkTestSchema.h"
#include "vkTestSupport.h"
#include "vkUnicodePatterns.h"
#include "vkScreenshot.h"

#include "foundation/vkExternalTools.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkUtils.h"
#include "model/vkTextNode.h"
#include "foundation/vkAppContext.h"
#include "io/vkIO.h"
#include "services/vkServiceHooks.h"
#include "foundation/vkPrompt.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/dir.h>
#include <wx/textctrl.h>
#include <wx/string.h>

#include <cstdlib>
#include <map>
#include <string>

namespace
{
// A stand-in for the desktop's opener that records what it was asked to
// open and keeps a copy of the file, which the test may delete.
class tcRecordingOpener
{
public:
    // The script first appends the path it was given to opened.txt, then copies the file to
    // copy.txt, both beside itself. WaitForPath relies on this order.
    tcRecordingOpener()
        : m_Opener("xdg-open", "printf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/opened.txt\"\n"
                               "cp \"$1\" \"$(dirname \"$0\")/copy.txt\"\n")
    {
    }
    // The opened path once the opener ran (empty after nMs without a run).
    std::string WaitForPath(int nMs = 20000)
    {
        const std::string sRecord = m_Opener.Dir() + "/opened.txt";
        // Waits for the copy because it is written last, so the path is on record by then. A
        // report without matches still contains its byte order mark, so its copy is not empty
        // either.
        qtest::PumpUntil([&] { return !qtest::ReadFile(m_Opener.Dir() + "/copy.txt").empty(); }, nMs);
        std::string s = qtest::ReadFile(sRecord);
        // Removes only the last line end; had the opener run twice, both paths would remain in the
        // text.
        if (!s.empty() && s.back() == '\n')
            s.pop_back();
        return s;
    }
    std::string Copy() const { return qtest::ReadFile(m_Opener.Dir() + "/copy.txt"); }

private:
    qtest::tcFakeProgram m_Opener;
};

// An IO whose load of all entries is cancelled.
class tcCancellingIO : public tcIO
{
public:
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return "cancelling"; }
    // Sets the cancel flag and returns false without loading anything; the counter shows how often
    // a load was attempted.
    bool LoadAll(tcLanguage*, bool, tcNode*, bool& bCancelled, bool&) override
    {
        ++nLoadAll;
        bCancelled = true;
        return false;
    }
    int nLoadAll = 0;
};

// The report files left in the private temporary folder.
int ReportFilesLeft()
{
    wxArrayString asFiles;
    const std::wstring sFolder = tPrivateTempFolder();
    // An empty name or a missing folder counts as no reports. Callers compare the number before
    // and after, so reports from elsewhere do not disturb them.
    if (!sFolder.empty() && wxDirExists(sFolder))
        wxDir::GetAllFiles(sFolder, &asFiles, "wqM*.txt", wxDIR_FILES);
    return static_cast<int>(asFiles.size());
}

class SearchMatches : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_App.AppSetDoc(&f.doc);
        // Together these senses hold berry three times and Berry once, the figures most tests
        // expect. The greeting gives the second section an entry without a hit.
        f.AddSense(f.Find(f.pSection1, L"apple"), L"red berry");
        f.AddSense(f.Find(f.pSection1, L"bank", 2), L"berry bank");
        f.AddSense(f.Find(f.pSection1, L"cherry"), L"a Berry and a berry");
        f.AddSense(f.Find(f.pSection2, L"salaam"), L"greeting");
    }
    void TearDown() override
    {
        // The hook is global, so one test's stress mode must not carry over into the next.
        tServiceHooks().StressTests.fRunning = nullptr;
        g_App.AppDeleteDoc();
    }
    std::map<std::wstring, int> Counts(const wchar_t* sText, bool bRegEx, bool bCaseSensitive = true)
    {
        tsSearchContext context;
        context.m_bCaseSensitive = bCaseSensitive;
        std::map<std::wstring, int> a;
        genSearchMatches(&f.doc, sText, &context, bRegEx, a);
        return a;
    }
    using tvCounts = std::map<std::wstring, int>;
    qtest::tcExportFixture f;
};
}

TEST_F(SearchMatches, PlainSearchCountsEachMatchedText)
{
    // Three entries, four hits; case counts apart.
    EXPECT_EQ((tvCounts{{L"berry", 3}}), Counts(L"berry", false));
    // Ignoring case widens the search but does not merge results: the keys are the texts as they
    // stand in the document.
    EXPECT_EQ((tvCounts{{L"Berry", 1}, {L"berry", 3}}), Counts(L"berry", false, false));
    EXPECT_TRUE(Counts(L"nowhere", false).empty());
    // Counts accumulate over calls.
    tvCounts a{{L"berry", 10}};
    tsSearchContext context;
    // The three hits are added to the 10 already in the map, which makes 13.
    genSearchMatches(&f.doc, L"berry", &context, false, a);
    EXPECT_EQ(13, a[L"berry"]);
    // A null document or a null pattern leaves the map as it was.
    genSearchMatches(nullptr, L"berry", &context, false, a);
    genSearchMatches(&f.doc, nullptr, &context, false, a);
    EXPECT_EQ(13, a[L"berry"]);
}

TEST_F(SearchMatches, TheWholeDocumentCountsAsItsEntriesCountedOneByOne)
{
    // The document's count prepares the pattern once for every entry; each
    // entry counted on its own must add up to the same report, whatever the
    // options, a lowered text shorter than the one before it included.
    f.AddSense(f.Find(f.pSection2, L"salaam"), L"BERRY, Bérry and ÉBERRY");
    // Added after "red berry" in the same entry. If the tail of that longer text were searched
    // again along with this one, the counts would come out too high.
    f.AddSense(f.Find(f.pSection1, L"apple"), L"b");
    struct tsRow
    {
        const wchar_t* sPattern;
        bool bCaseSensitive;
        bool bWholeWord;
    } rows[] = {
        {L"berry", true, false}, {L"berry", false, false}, {L"berry", false, true}, {L"bérry", false, false},
        {L"b", true, false},     {L"a", false, true},      {L"rry a", true, false}, {L"nowhere", false, false},
        {L"1", true, false},     {L"-", true, false},
    };
    for (const tsRow& r : rows)
    {
        SCOPED_TRACE(tToUTF8(r.sPattern) + (r.bCaseSensitive ? " case" : " nocase") + (r.bWholeWord ? " word" : ""));
        tsSearchContext context;
        context.m_bCaseSensitive = r.bCaseSensitive;
        context.m_bWholeWord = r.bWholeWord;
        tvCounts aWhole, aOneByOne;
        genSearchMatches(&f.doc, r.sPattern, &context, false, aWhole);
        // Both sections are walked, as the count of the whole document covers both.
        for (tcLanguage* pSection : {f.pSection1, f.pSection2})
            for (int i = 0; i < pSection->GetNumEntries(); ++i)
                genNodeSearchMatches(r.sPattern, pSection->GetEntry(i), aOneByOne, &context, false);
        // Comparing the reports checks texts and counts at once and prints readable lines on
        // failure.
        EXPECT_EQ(tSearchMatchesReport(aOneByOne), tSearchMatchesReport(aWhole));
    }
    // One hit is the word BERRY, the other the end of ÉBERRY; Bérry has a different letter and
    // does not count.
    EXPECT_EQ((tvCounts{{L"BERRY", 2}}), Counts(L"BERRY", false));
}

TEST_F(SearchMatches, ABigDocumentCountsAsItsEntriesCountedOneByOne)
{
    // Enough entries that the count shares them out over threads; a few
    // hold a script, whose result only the document's thread computes, and
    // list values are searched as their display texts.
    tcAttribute* pScript = qschema::AddAttr(f.pEntryElement, 60, ATTR_LUASCRIPT, L"Computed");
    // Entries alternate between the sections. Every third has no word class, and every seventh has
    // only a capitalised Berry, so the rows below differ in what they hit.
    for (int i = 0; i < 6000; ++i)
    {
        tcEntry* e = f.AddEntry(i % 2 ? f.pSection1 : f.pSection2, (L"word" + std::to_wstring(i)).c_str(), 0,
                                i % 3 ? L"noun" : nullptr);
        f.AddSense(e, i % 7 ? L"a berry bush" : L"Berry");
        // True for 999, 1999 and so on up to 5999, which gives the six scripts counted at the end.
        if (i % 1000 == 999)
            e->SetAttributeS(pScript, L"return 'script berry'");
    }
    struct tsRow
    {
        // The noun and script rows search list values too, so the path through the display texts
        // is compared as well.
        const wchar_t* sPattern;
        bool bCaseSensitive;
        bool bWholeWord;
        bool bListValues;
    } rows[] = {
        {L"berry", true, false, false}, {L"berry", false, false, false}, {L"noun", true, false, true},
        {L"word1", true, true, false},  {L"7", true, false, false},       {L"script", false, false, true},
    };
    for (const tsRow& r : rows)
    {
        SCOPED_TRACE(tToUTF8(r.sPattern) + (r.bCaseSensitive ? " case" : " nocase") + (r.bWholeWord ? " word" : "") +
                     (r.bListValues ? " lists" : ""));
        tsSearchContext context;
        context.m_bCaseSensitive = r.bCaseSensitive;
        context.m_bWholeWord = r.bWholeWord;
        context.m_bSearchListValues = r.bListValues;
        tvCounts aWhole, aOneByOne;
        genSearchMatches(&f.doc, r.sPattern, &context, false, aWhole);
        for (tcLanguage* pSection : {f.pSection1, f.pSection2})
            for (int i = 0; i < pSection->GetNumEntries(); ++i)
                genNodeSearchMatches(r.sPattern, pSection->GetEntry(i), aOneByOne, &context, false);
        // Two empty maps would also be equal, so each row has to find something.
        EXPECT_FALSE(aWhole.empty());
        EXPECT_EQ(tSearchMatchesReport(aOneByOne), tSearchMatchesReport(aWhole));
    }
    // The text exists only as the result of the six scripts, so this shows that they were
    // evaluated during the count.
    EXPECT_EQ((tvCounts{{L"script berry", 6}}), Counts(L"script berry", false));
}

TEST_F(SearchMatches, RegularExpressionSeesTheEntryXML)
{
    // Every sense element's start tag counts: the pattern runs over the
    // XML, markup included.
    const tvCounts a = Counts(L"<Sense|[bB]erry", true);
    EXPECT_EQ(3, a.at(L"berry"));
    EXPECT_EQ(1, a.at(L"Berry"));
    // A lower bound only: SetUp adds four senses, the fixture's document has its own, and the
    // pattern would also match a longer element name that starts with Sense.
    EXPECT_LE(5, a.at(L"<Sense"));
    // Two keys, berry and Berry, as in the plain search: the matched text keeps its case.
    EXPECT_EQ(2u, Counts(L"[bB]ERRY", true, false).size());
    // A pattern that does not compile finds nothing.
    EXPECT_TRUE(Counts(L"(unclosed", true).empty());

    std::map<std::wstring, int> aOne;
    // A null context is accepted and the search is then case-sensitive, so cherry's Berry is left
    // out.
    genNodeSearchMatches(L"b[a-z]+y", f.Find(f.pSection1, L"cherry"), aOne, nullptr, true);
    EXPECT_EQ((tvCounts{{L"berry", 1}}), aOne);
}

TEST_F(SearchMatches, ExpressionsFoldCaseAndKnowTheLettersOfEveryScript)
{
    tcNode* pEntry = f.Find(f.pSection2, L"salaam");
    // The new sense's first child is taken as its text node by an unchecked cast. Each row below
    // overwrites that one text, so rows do not add up in the document.
    tcText* pText = static_cast<tcText*>(f.AddSense(pEntry, L"x")->GetChild(0));
    for (const qtest::tsUnicodePattern& r : qtest::UnicodePatterns())
    {
        SCOPED_TRACE(tToUTF8(r.sPattern) + " in " + tToUTF8(r.sText));
        pText->SetText(r.sText);
        tsSearchContext context;
        context.m_bCaseSensitive = r.bCaseSensitive;
        tvCounts a;
        genNodeSearchMatches(r.sPattern, pEntry, a, &context, true);
        // Asks whether the expected text is among the keys, not how often it was hit. A row
        // without sMatch must find nothing in the whole entry, markup included.
        if (r.sMatch)
            EXPECT_EQ(1u, a.count(r.sMatch));
        else
            EXPECT_TRUE(a.empty());
    }
}

TEST_F(SearchMatches, CancelledLoadOfAllEntriesEndsSilently)
{
    tcCancellingIO io;
    // The application now points to a local object, so it has to be detached before this test
    // returns.
    g_App.AppSetIO(&io);
    tcRecordingOpener opener;
    const int nBefore = ReportFilesLeft();
    const tvCounts a = Counts(L"berry", false);
    genAndShowSearchMatches(&f.doc, L"berry", nullptr, false);
    g_App.AppSetIO(nullptr);
    EXPECT_TRUE(a.empty());
    // One attempt by Counts and one by genAndShowSearchMatches: each asks for all entries itself
    // and stops when that is cancelled.
    EXPECT_EQ(2, io.nLoadAll);
    // Nothing is expected here, so a short wait replaces the default of 20 seconds.
    EXPECT_TRUE(opener.WaitForPath(1000).empty());
    EXPECT_EQ(nBefore, ReportFilesLeft());
}

TEST_F(SearchMatches, ReportLines)
{
    // Each line is the count, a comma and the text in UTF-8. A comma inside the text is not
    // quoted, so only the first one separates. Lines follow the order of the map's keys, not the
    // counts.
    EXPECT_EQ("1,a,b\n3,\xC3\xA9t\xC3\xA9\n", tSearchMatchesReport({{L"a,b", 1}, {L"\u00E9t\u00E9", 3}}));
    EXPECT_EQ("", tSearchMatchesReport({}));
}

TEST_F(SearchMatches, ReportOpensInTheViewer)
{
    tcRecordingOpener opener;
    tsSearchContext context;
    genAndShowSearchMatches(&f.doc, L"berry", &context, false);
    const std::string sPath = opener.WaitForPath();
    ASSERT_FALSE(sPath.empty());
    const std::string sName = sPath.substr(sPath.rfind('/') + 1);
    // True only if the name starts with wqM. Prefix and ending match the pattern by which
    // ReportFilesLeft finds reports.
    EXPECT_EQ(0u, sName.rfind("wqM", 0)) << sName;
    EXPECT_EQ(".txt", sName.substr(sName.size() - 4));
    // Made in the private temporary folder, readable by its owner alone.
    EXPECT_EQ(wxString(tPrivateTempFolder()).ToStdString(), sPath.substr(0, sPath.rfind('/')));
    // The file starts with the UTF-8 byte order mark. The literal is split because a hex escape
    // takes in all hex digits that follow, and the 3 would otherwise become part of it.
    EXPECT_EQ("\xEF\xBB\xBF" "3,berry\n", opener.Copy());
    // The report stays for the viewer.
    EXPECT_EQ("\xEF\xBB\xBF" "3,berry\n", qtest::ReadFile(sPath));
    // The program leaves the file in place for the viewer, so the test has to remove it.
    std::remove(sPath.c_str());
}

TEST_F(SearchMatches, ReportWithoutMatchesHoldsTheMarkOnly)
{
    tcRecordingOpener opener;
    genAndShowSearchMatches(&f.doc, L"nowhere", nullptr, false);
    const std::string sPath = opener.WaitForPath();
    ASSERT_FALSE(sPath.empty());
    // Three bytes and no lines: the viewer is opened even when nothing was found.
    EXPECT_EQ("\xEF\xBB\xBF", opener.Copy());
    std::remove(sPath.c_str());
}

TEST_F(SearchMatches, StressTestsDeleteTheReportUnshown)
{
    const int nBefore = ReportFilesLeft();
    tcRecordingOpener opener;
    // Makes the services believe a stress test is running; TearDown removes the hook again.
    tServiceHooks().StressTests.fRunning = [] { return true; };
    genAndShowSearchMatches(&f.doc, L"berry", nullptr, true);
    EXPECT_TRUE(opener.WaitForPath(1500).empty());
    // The same number as before means that the report is gone from the folder, not merely unshown.
    EXPECT_EQ(nBefore, ReportFilesLeft());
}

namespace
{
wxDialog* FindMatchesWindow()
{
    // A destroyed window can stay in wxWidgets' list until the next idle pass, so hidden windows
    // and those waiting for deletion are passed over.
    for (wxWindow* p : wxTopLevelWindows)
        if (p->GetName() == "MatchingValues" && p->IsShown() && !wxPendingDelete.Member(p))
            return dynamic_cast<wxDialog*>(p);
    return nullptr;
}
}

TEST_F(SearchMatches, WithoutAViewerTheReportShowsInAWindowOfTheProgram)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "no display";
    const bool bNoUser = tPromptNoUserInteraction();
    // The window is a prompt to the user, so interaction is switched on for this test and the
    // earlier setting put back at the end.
    tPromptSetNoUserInteraction(false);
    struct tsCase
    {
        const char* sOpener;
        bool bWindow;
    } aCases[] = {
        // What the desktop's opener says when nothing on the system opens a text file.
        {"echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n", true},
        // A viewer took the file: the program shows nothing of its own.
        {"cp \"$1\" \"$(dirname \"$0\")/copy.txt\"\nexit 0\n", false},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sOpener);
        // A new fake opener for each case, removed with its folder's use at the end of the pass
        // through the loop.
        qtest::tcFakeProgram opener("xdg-open", c.sOpener);
        genAndShowSearchMatches(&f.doc, L"berry", nullptr, false);
        wxDialog* pWindow = nullptr;
        // Ends as soon as the window appears. Where none is expected the full time passes, so that
        // wait is kept short.
        qtest::PumpUntil([&] { return (pWindow = FindMatchesWindow()) != nullptr; }, c.bWindow ? 20000 : 1500);
        if (!c.bWindow)
        {
            EXPECT_EQ(nullptr, pWindow);
            qtest::PumpUntil([&] { return !qtest::ReadFile(opener.Dir() + "/copy.txt").empty(); }, 20000);
            EXPECT_EQ("\xEF\xBB\xBF" "3,berry\n", qtest::ReadFile(opener.Dir() + "/copy.txt"));
            continue;
        }
        ASSERT_NE(nullptr, pWindow);
        wxTextCtrl* pText = nullptr;
        for (wxWindow* p : pWindow->GetChildren())
            if (auto* t = dynamic_cast<wxTextCtrl*>(p))
                pText = t;
        ASSERT_NE(nullptr, pText);
        // The window shows the lines without the byte order mark that the file carries.
        EXPECT_EQ("3,berry\n", pText->GetValue().utf8_string());
        if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
        {
            qtest::PumpEvents(300);
            qtest::SaveScreenshot((std::string(sDir) + "/matching-values.png").c_str());
        }
        // Its Close button ends it.
        wxCommandEvent click(wxEVT_BUTTON, wxID_CLOSE);
        // Handing the event to the button's own handler has the effect of a click without needing
        // the mouse or the focus.
        click.SetEventObject(pWindow->FindWindow(wxID_CLOSE));
        pWindow->FindWindow(wxID_CLOSE)->GetEventHandler()->ProcessEvent(click);
        // Closing may finish only in later events, so the loop pumps them until the window is
        // hidden or queued for deletion.
        qtest::PumpUntil([&] { return FindMatchesWindow() == nullptr; }, 3000);
        EXPECT_EQ(nullptr, FindMatchesWindow());
    }
    tPromptSetNoUserInteraction(bNoUser);
}
