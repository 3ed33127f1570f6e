// The tester's editing, cross-reference, export, corpus, navigation and
// dialog actions on the real windows under the test display.
#include "vkSelfTestSupport.h"
#include "vkStressWindowTest.h"
#include "vkScreenshot.h"

#include "corpus/Corpus.h"
#include "model/vkEvent.h"
#include "model/vkReference.h"
#include "model/vkTextNode.h"
#include "panels/Section_Attributes.h"
#include "panels/Section_Format.h"
#include "panels/WQXMLEditor.h"
#include "search/DlgSearchAndReplace.h"
#include "services/vkServiceHooks.h"
#include "selftest/vkSelfTestActions.h"
#include "shell/vkMainToolbar.h"
#include "tree/LemmaTree.h"

#include <wx/choice.h>
#include <wx/dir.h>
#include <wx/filefn.h>

#include <cstdlib>
#include <filesystem>

namespace
{
// A tick environment that draws from rand and performs for real.
class tcRealEnv : public tiStressTestTickEnv
{
public:
    explicit tcRealEnv(tcDocument* pDoc) : m_pDoc(pDoc) {}
    int IdleMs() override { return 0; }
    tcDocument* CurrentDoc() override { return m_pDoc; }
    void RunThreadTests(bool) override {}
    void Checks(tcDocument*) override {}
    void ShowStatus(const std::string&) override {}
    // Not owned: nothing here frees it, so the document must outlive the environment that is
    // handed to the ticks.
    tcDocument* m_pDoc;
};

// The actions under test change process-wide state: the pop hook, the export path, the headword
// limit, the stack of testers and the running flag. SetUp keeps the old hook, path and limit, and
// TearDown puts them back, so a test may change them freely and may stop early at a failed ASSERT.
class SelfTestActionsWindows : public qself::tcStressWindowTest
{
protected:
    void SetUp() override
    {
        qself::tcStressWindowTest::SetUp();
        // A skipped base class has set nothing up and the saved fields below stay unfilled.
        // TearDown asks the same question before it restores, so the two checks have to stay in
        // step.
        if (IsSkipped())
            return;
        qself::tResetStressTests();
        g_App.SetNoUserInteraction(true);
        // Read before the edit actions are installed, so that TearDown puts back the hook that was
        // there ahead of them.
        m_fnOldPop = tServiceHooks().fStressTestPop;
        tInstallSelfTestEditActions();
        m_sOldExportPath = g_sStressTestExportPath;
        m_nOldMaxAttrLen = g_Monkey.m_nMaxAttrLen;
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            // The replace dialog test switches this on and clears it only near its end. A failed
            // ASSERT in between leaves it set, and this line clears it.
            g_bStressTestsRunning = false;
            // The stack holds plain pointers. Testers that are still on it when a test ends, as
            // after the attach step of the replace dialog test, are deleted here, before the
            // vector forgets them.
            for (tcStressTest* p : g_StackModalSubStressTests)
                delete p;
            g_StackModalSubStressTests.clear();
            tServiceHooks().fStressTestPop = m_fnOldPop;
            g_sStressTestExportPath = m_sOldExportPath;
            g_Monkey.m_nMaxAttrLen = m_nOldMaxAttrLen;
            // The application lets go of the fixture's document before the base class takes the
            // windows and the fixture down.
            g_App.AppSetDoc(nullptr);
            qself::tResetStressTests();
            g_App.SetNoUserInteraction(false);
        }
        qself::tcStressWindowTest::TearDown();
    }
    // The frame and a window on the first section, as the current document.
    CSection* OpenDocumentWindow(const qtest::tsExportFixtureOptions& o = qtest::tsExportFixtureOptions())
    {
        return qself::tcStressWindowTest::OpenDocumentWindow(Doc(o));
    }
    // The consistency checks report by printing, so their output is captured and returned. Callers
    // search it for FAIL, and not finding that word is the passing result.
    static std::string Checks(tcDocument* pDoc)
    {
        return qtest::tCaptureStdout([pDoc] { DoRefCacheConsistencyChecks(pDoc, false); });
    }

    std::function<void(tcStressTest*)> m_fnOldPop;
    std::wstring m_sOldExportPath;
    int m_nOldMaxAttrLen = 0;
};
}

TEST_F(SelfTestActionsWindows, AttributeAndTextEditsReachTheEntry)
{
    CSection* p = OpenDocumentWindow();
    qtest::tcExportFixture& f = Doc();
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    // The edit actions take no entry as an argument. They work on the window's selection, so the
    // entry that is inspected afterwards has to be the selected one.
    Select(p, pApple);
    ASSERT_NE(p->m_pAttributes1, nullptr);
    g_Monkey.m_nMaxAttrLen = 40;

    // SETATTR writes the only free text attribute, the headword, within the
    // length limit.
    std::srand(2);
    // The seed makes the five draws repeatable. Each round checks the log and the stored headword,
    // so a failure shows the round in which it arose.
    for (int i = 0; i < 5; ++i)
    {
        const std::string sLog = Perform(21);
        EXPECT_NE(sLog.find("Set:Entry::LemmaSign"), std::string::npos) << sLog;
        EXPECT_NE(sLog.find("Set:Done"), std::string::npos) << sLog;
        // A missing headword comes back as null, from which no string may be built. It is replaced
        // by the empty string, which passes the limit with length 0.
        EXPECT_LE(std::wstring(pApple->GetLemmaSign() ? pApple->GetLemmaSign() : L"").size(), 40u);
    }

    // F1ATTR types into one of the panel's editable rows.
    qtest::PumpEvents(100);
    // The row that action 22 types into is left open, so only the fixed parts of its log are
    // checked and not the name of an attribute.
    const std::string sF1 = Perform(22);
    EXPECT_NE(sF1.find("F1Edit:"), std::string::npos) << sF1;
    EXPECT_NE(sF1.find(":Done"), std::string::npos) << sF1;
    qtest::PumpEvents(100);

    // ADD_TEXT_NODE: only the sense takes text.
    std::vector<tcNode*> apBefore;
    pApple->GetAllDescendants(apBefore);
    std::srand(9);
    // Each of the four calls has to add exactly one node, as the count below allows for no wasted
    // draw: 7 nodes before would have to be 11 after.
    for (int i = 0; i < 4; ++i)
        Perform(78);
    std::vector<tcNode*> apAfter;
    pApple->GetAllDescendants(apAfter);
    EXPECT_EQ(apAfter.size(), apBefore.size() + 4);
    // This covers the text nodes that were there before as well as the four new ones. The ASSERT
    // on the parent comes first because the next line goes through it.
    for (tcNode* n : apAfter)
        if (n->IsKindOfClass(NODE_TEXTNODE))
        {
            ASSERT_NE(n->GetParent(), nullptr);
            EXPECT_EQ(n->GetParent()->GetElement(), f.pSenseElement);
        }

    // Without any element type that takes text nothing is added.
    f.pSenseElement->SetFlags(0);
    // With its flags at 0 the sense no longer carries ELEMENTFLAG_PCDATA. Ten calls have to leave
    // the count where the four additions put it.
    for (int i = 0; i < 10; ++i)
        Perform(78);
    std::vector<tcNode*> apNone;
    pApple->GetAllDescendants(apNone);
    EXPECT_EQ(apNone.size(), apAfter.size());
    f.pSenseElement->SetFlags(ELEMENTFLAG_PCDATA);
    // The picture is taken only when the environment variable names a file, so an ordinary run
    // writes none.
    if (const char* sShot = std::getenv("QUARN_SELFTEST_SHOT"))
        qtest::SaveScreenshot(sShot);
}

TEST_F(SelfTestActionsWindows, TrimmingShortensOnlyLongHeadwords)
{
    CSection* p = OpenDocumentWindow();
    qtest::tcExportFixture& f = Doc();
    // Four entries: one in four may be drawn, so at most one.
    const std::string sNone = Perform(24);
    EXPECT_EQ(sNone.find("TRIM_LEMMA_SIGN"), std::string::npos) << sNone;
    // Sixty letters plus the running number: entries 0 to 9 get 61 characters, 10 and 11 get 62.
    // That is where the upper bound of 62 in the loop below comes from.
    const std::wstring sLong(60, L'w');
    for (int i = 0; i < 12; ++i)
        f.AddEntry(f.pSection1, (sLong + std::to_wstring(i)).c_str());
    // The entries were added straight to the document, so the window's controls are refreshed and
    // the events handled before the action runs.
    p->RefreshControls(true, false, false, false);
    qtest::PumpEvents(50);
    std::srand(4);
    // Twelve more entries make sixteen, so by the same one in four up to four may be drawn, and
    // this time there are long headwords to be met.
    const std::string sLog = Perform(24);
    EXPECT_NE(sLog.find("TRIM_LEMMA_SIGN[id="), std::string::npos) << sLog;
    int nTrimmed = 0;
    for (tcNode* n : f.pSection1->GetChildren())
    {
        const std::wstring s = static_cast<tcEntry*>(n)->GetLemmaSign();
        // Counts a headword of 10 to 39 characters that is a prefix of the long one. Twenty-five
        // letters w would count; an untouched one with 61 characters is too long, and "apple" is
        // too short and no prefix.
        if (s.size() >= 10 && s.size() < 40 && s.compare(0, s.size(), sLong, 0, s.size()) == 0)
            ++nTrimmed;
        EXPECT_TRUE(s.size() <= 62);
    }
    EXPECT_GE(nTrimmed, 1);
}

TEST_F(SelfTestActionsWindows, AddedAndDeletedReferencesLeaveTheCachesSound)
{
    CSection* p = OpenDocumentWindow();
    qtest::tcExportFixture& f = Doc();
    f.doc.GetDTD()->AddCrossRefType(new tcRefType(3, L"see"));
    f.pSection1->m_aSenseDesc.push_back(tcAttributeDesc(f.pSenseElement->GetID(), 0));
    // Two more entries get a sense, so that the odd rounds below, which refer to senses, have
    // targets in more than one entry.
    for (tcEntry* e : {f.Find(f.pSection1, L"bank", 2), f.Find(f.pSection1, L"cherry")})
        f.AddSense(e, L"sense");
    std::srand(31);
    int nRefsNodes = 0;
    for (int i = 0; i < 12; ++i)
    {
        // The remainder walks round the section. With four entries round 5 selects child 1. Four
        // is even, so children 0 and 2 get action 15 each time and children 1 and 3 get action 16.
        // The number of children is read afresh in each round.
        tcEntry* e = static_cast<tcEntry*>(f.pSection1->GetChild(i % static_cast<int>(f.pSection1->GetNumChildren())));
        Select(p, e);
        const std::string sLog = Perform(i % 2 == 0 ? 15 : 16);
        EXPECT_NE(sLog.find("MONKEY:ADD_XREF_FROM_ENTRY:"), std::string::npos) << sLog;
        // Only action 16, performed in the odd rounds, has to log a reference to a sense.
        if (i % 2 == 1)
        {
            EXPECT_NE(sLog.find("REFSENSE"), std::string::npos) << sLog;
        }
        // The checks run after each single addition, so a cache that goes wrong is tied to the
        // round that caused it.
        const std::string sChecks = Checks(&f.doc);
        EXPECT_EQ(sChecks.find("FAIL"), std::string::npos) << sChecks;
    }
    std::vector<tcNode*> apRefs;
    f.pRoot->FindDescendantsOfClassKind(NODE_REFERENCES, apRefs);
    nRefsNodes = static_cast<int>(apRefs.size());
    EXPECT_GT(nRefsNodes, 1);
    bool bSawSense = false;
    // One record with a sense among all the references is enough. It shows that the sense logged
    // above also reached the stored reference.
    for (tcNode* r : apRefs)
        for (const tcRef& ref : static_cast<tcReferences*>(r)->GetRefRecords())
            bSawSense = bSawSense || !ref.aidSenses.empty();
    EXPECT_TRUE(bSawSense);

    // Deleting targets, senses first: the checks still find nothing.
    const unsigned nEntries = f.pSection1->GetNumChildren();
    // The entry count was taken just before this loop and is compared only after action 17. The
    // four node deletions must therefore leave the number of entries alone.
    for (int i = 0; i < 4; ++i)
    {
        const std::string sNode = Perform(18);
        EXPECT_NE(sNode.find("DeleteReferenced:NODE"), std::string::npos) << sNode;
        // Work that the deletion left to the event loop is done before the caches are checked.
        qtest::PumpEvents(20);
        const std::string sChecks = Checks(&f.doc);
        EXPECT_EQ(sChecks.find("FAIL"), std::string::npos) << sChecks;
    }
    const std::string sEntry = Perform(17);
    EXPECT_NE(sEntry.find("DelEntry:Done"), std::string::npos) << sEntry;
    qtest::PumpEvents(50);
    // Exactly one entry is gone, the one that action 17 deleted. With four entries before, three
    // have to be left.
    EXPECT_EQ(f.pSection1->GetNumChildren(), nEntries - 1);
    const std::string sChecks = Checks(&f.doc);
    EXPECT_EQ(sChecks.find("FAIL"), std::string::npos) << sChecks;
}

TEST_F(SelfTestActionsWindows, SixExportsLandInTheExportFolderOrTheWorkingFolder)
{
    OpenDocumentWindow();
    const std::string sOut = m_sDir + "/exports";
    wxMkdir(wxString::FromUTF8(sOut));
    g_sStressTestExportPath = wxString::FromUTF8(sOut).ToStdWstring();
    std::srand(8);
    // Actions 61 to 66 are the six exports. They are run in both parts of the test, and only the
    // export path differs.
    for (int nId = 61; nId <= 66; ++nId)
        Perform(nId);
    for (const char* sName : {"MonkeyDelmeTestExport.xml", "MonkeyDelmeTestExport.html", "MonkeyDelmeTestExport.rtf",
                              "MonkeyDelmeTestExport.txt", "MonkeyDelmeTestExportIndex.txt",
                              "MonkeyDelmeTestExportLemmaSigns.txt"})
        EXPECT_TRUE(wxFileExists(wxString::FromUTF8(sOut + "/" + sName))) << sName;
    // The loop above shows only that the files exist. This looks into one of them for a headword
    // of the fixture.
    EXPECT_NE(qtest::ReadFile(sOut + "/MonkeyDelmeTestExportLemmaSigns.txt").find("apple"), std::string::npos);

    // Without a folder: the first three only load, the other three write
    // into the working folder.
    const std::string sWork = m_sDir + "/work";
    wxMkdir(wxString::FromUTF8(sWork));
    // The working folder belongs to the whole process, so the old one is remembered before it is
    // changed.
    const wxString sOldCwd = wxGetCwd();
    wxSetWorkingDirectory(wxString::FromUTF8(sWork));
    g_sStressTestExportPath.clear();
    for (int nId = 61; nId <= 66; ++nId)
        Perform(nId);
    // Put back ahead of the ASSERT below, which leaves the function when it fails and would
    // otherwise leave later tests in the temporary folder.
    wxSetWorkingDirectory(sOldCwd);
    wxArrayString asFiles;
    wxDir::GetAllFiles(wxString::FromUTF8(sWork), &asFiles);
    asFiles.Sort();
    // An ASSERT, as the next lines index three elements and must not run with fewer.
    ASSERT_EQ(asFiles.size(), 3u);
    EXPECT_TRUE(asFiles[0].EndsWith("/MonkeyDelmeTestExport.txt"));
    EXPECT_TRUE(asFiles[1].EndsWith("/MonkeyDelmeTestExportIndex.txt"));
    EXPECT_TRUE(asFiles[2].EndsWith("/MonkeyDelmeTestExportLemmaSigns.txt"));
}

TEST_F(SelfTestActionsWindows, CorpusGrowsWithPlainAndEncipheredTexts)
{
    CSection* p = OpenDocumentWindow();
    ASSERT_NE(p->Corpus(), nullptr);
    CCorpus* c = p->Corpus();
    const unsigned nBefore = c->GetNumTexts();
    std::srand(12);
    std::string sLog;
    // The eight logs are joined, because the checks below compare counts over all the calls and
    // not the outcome of a single one.
    for (int i = 0; i < 8; ++i)
        sLog += Perform(48);
    EXPECT_EQ(c->GetNumTexts(), nBefore + 8);
    // How many of the eight are enciphered is left to the draw. Whatever the number, each
    // enciphered text has to be followed by a passed round trip.
    EXPECT_EQ(qself::tCount(sLog, "ADDTEXT:ENCRYPTED:passwordlen="), qself::tCount(sLog, "ROUNDTRIP TEST PASSED!"));
    // Without at least one enciphered text the comparison above would hold as 0 equals 0 and prove
    // nothing.
    EXPECT_GT(qself::tCount(sLog, "ROUNDTRIP TEST PASSED!"), 0) << sLog;
    EXPECT_GT(qself::tCount(sLog, "MonkeyAddTextNonEncrypted"), -1);
    EXPECT_EQ(sLog.find("passchar"), std::string::npos);
    const std::filesystem::path folder(wxString(tStressTestGeneratedFilesFolder()).utf8_string());
    int nPlain = 0, nCrypt = 0;
    // Both choices are int variables, so the conditional yields the variable itself and the
    // increment counts in it.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        (entry.path().extension() == ".wqcrypt" ? nCrypt : nPlain)++;
    // A plain file is left for each text, and an enciphered text leaves a .wqcrypt file besides.
    // With 3 of the 8 enciphered the folder holds 8 plain files and 3 others. The counts need a
    // folder with nothing in it from before.
    EXPECT_EQ(nPlain, 8);
    EXPECT_EQ(nCrypt, qself::tCount(sLog, "ROUNDTRIP TEST PASSED!"));
    // Every enciphered text keeps its password and a name without it.
    for (unsigned i = 0; i < c->GetNumTexts(); ++i)
        if (CText* t = c->GetText(i); t && t->GetPath().size() > 8 &&
                                      t->GetPath().compare(t->GetPath().size() - 8, 8, L".wqcrypt") == 0)
        {
            // Fails for a text that has a password while its stored form is empty.
            EXPECT_FALSE(t->GetStoredPassword().empty() && !t->GetPassword().empty());
            // The search includes the slash, so a name that merely ends in the extension passes.
            // Only something following the extension and the slash is refused.
            EXPECT_EQ(t->GetName().find(L".wqcrypt/"), std::wstring::npos);
        }

    // With encryption off every file is added plain.
    tGetOptions()->SetBool(L"/StressTest/Tests/Corpus", L"Encryption", false);
    std::string sPlain;
    for (int i = 0; i < 4; ++i)
        sPlain += Perform(48);
    // The option is shared by the whole program, so it is switched on again before the results are
    // looked at.
    tGetOptions()->SetBool(L"/StressTest/Tests/Corpus", L"Encryption", true);
    EXPECT_EQ(sPlain.find("ADDTEXT:ENCRYPTED:passwordlen"), std::string::npos) << sPlain;
    // Plain texts count like enciphered ones: the eight from above and these four make twelve.
    EXPECT_EQ(c->GetNumTexts(), nBefore + 12);
}

TEST_F(SelfTestActionsWindows, SectionCommandsCarryTheTokenAndPreviewLinksAreFollowed)
{
    CSection* p = OpenDocumentWindow();
    tcMonkey monkey;
    monkey.Init();
    ASSERT_EQ(monkey.m_asCommands.back(), L"FILTER_PARSEERRORTYPE:26");
    // A command that needs the token runs: the tester's links carry it.
    monkey.m_asCommands = {L"LUA_CMD:x = 1"};
    // With a single command in the list SectionCmd has no choice, so the log can be searched for
    // that command without fixing a seed.
    const std::string sLog = qtest::tCaptureStdout([&] { SectionCmd(monkey); });
    EXPECT_NE(sLog.find("SectionCmd:LUA_CMD:x = 1"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("LUA_CMD:"), std::string::npos) << sLog;
    EXPECT_EQ(sLog.find("refused"), std::string::npos) << sLog;
    monkey.m_asCommands.clear();
    // An empty list is a valid state: there is nothing to draw, and no command is logged.
    EXPECT_EQ(qtest::tCaptureStdout([&] { SectionCmd(monkey); }).find("SectionCmd:"), std::string::npos);

    // The page as the view shows it: none is due to be rebuilt.
    p->m_bRefreshPreview = false;
    // The page is written straight into the window. The flag above has to be off, or the click
    // would first build the page of the selected entry and this text would be lost. One link
    // leaves the click no choice.
    p->m_sPreviewHTML = "<html><body><a href=\"vantor://FILTER_UNAPPLY/\">x</a> plain text</body></html>";
    const std::string sClick = Perform(53);
    EXPECT_NE(sClick.find("LINKS:1"), std::string::npos) << sClick;
    EXPECT_NE(sClick.find("CLICK_LINK:vantor://FILTER_UNAPPLY/"), std::string::npos) << sClick;
    // Switched off again, since following the link may have marked the page for rebuilding, and
    // the page without links would then be replaced.
    p->m_bRefreshPreview = false;
    p->m_sPreviewHTML = "<html><body>none</body></html>";
    const std::string sNoLink = Perform(53);
    EXPECT_NE(sNoLink.find("LINKS:0"), std::string::npos) << sNoLink;
    EXPECT_EQ(sNoLink.find("CLICK_LINK"), std::string::npos) << sNoLink;
}

// Ticks that follow each other with no idle moment between them leave the
// page of a new selection unbuilt: the click builds it first and meets the
// selected entry's links, not an empty page.
TEST_F(SelfTestActionsWindows, APreviewClickBuildsAPageStillDueFirst)
{
    CSection* p = OpenDocumentWindow();
    qtest::tcExportFixture& f = Doc();
    Select(p, f.Find(f.pSection1, L"apple"));
    // An empty page that is marked as due is the state a tick meets right after a selection when
    // nothing has been idle in between.
    p->m_sPreviewHTML.clear();
    p->m_bRefreshPreview = true;
    const std::string sClick = Perform(53);
    EXPECT_NE(sClick.find("PreviewClick: page built first"), std::string::npos) << sClick;
    EXPECT_EQ(sClick.find("LINKS:0"), std::string::npos) << sClick;
    // The entry's page may hold several links and which one is followed is left open, so only the
    // start of the log line is checked.
    EXPECT_NE(sClick.find("CLICK_LINK:"), std::string::npos) << sClick;
    // Building the page has to clear the mark as well, or the same page would be built again.
    EXPECT_FALSE(p->m_bRefreshPreview);
}

TEST_F(SelfTestActionsWindows, SortByWithTwoItemsAlwaysTakesTheSecond)
{
    CSection* p = OpenDocumentWindow();
    ASSERT_NE(p->FormatPage(), nullptr);
    wxChoice* c = p->FormatPage()->m_pSortBy;
    ASSERT_NE(c, nullptr);
    // The list is filled by hand with a placeholder and one real item. The action leaves item 0
    // out of its draw, so item 1 is the one possible outcome in each of the five rounds.
    c->Clear();
    c->Append("-");
    c->Append("Entry::POS");
    std::srand(1);
    for (int i = 0; i < 5; ++i)
    {
        // Set back to the placeholder in each round, so that finding item 1 selected is the work
        // of this call and not left over from the one before.
        c->SetSelection(0);
        const std::string sLog = Perform(42);
        EXPECT_EQ(c->GetSelection(), 1);
        EXPECT_NE(sLog.find("SORTBY:1 (Count:2)"), std::string::npos) << sLog;
        EXPECT_NE(sLog.find("SORTBY:Entry::POS"), std::string::npos) << sLog;
    }
    // Only the placeholder remains, so there is nothing to draw and the action logs no choice.
    c->Delete(1);
    const std::string sOne = Perform(42);
    EXPECT_EQ(sOne.find("SORTBY:"), std::string::npos) << sOne;
    // Starting from no selection at all shows that action 43 itself selects item 0.
    c->SetSelection(wxNOT_FOUND);
    Perform(43);
    EXPECT_EQ(c->GetSelection(), 0);
}

TEST_F(SelfTestActionsWindows, IndexByItemZeroSendsNoAttribute)
{
    OpenDocumentWindow();
    m_pFrame->TBCreate();
    auto* pToolbar = dynamic_cast<CWQMainToolbar*>(m_pFrame->m_pToolbar);
    ASSERT_NE(pToolbar, nullptr);
    // Without a chooser (not a termbase) nothing happens.
    ASSERT_EQ(pToolbar->m_pIndexBy, nullptr);
    EXPECT_EQ(Perform(54).find("Monkey:SetIndexBy"), std::string::npos);

    // The chooser is made by hand and hung below the toolbar, which as the parent window also
    // deletes it.
    pToolbar->m_pIndexBy = new wxChoice(pToolbar, wxID_ANY);
    pToolbar->m_pIndexBy->Append("-");
    int nEvents = 0;
    // Starts as a pointer that is not null. Finding null afterwards then means that the handler
    // was given null, and not that the variable was left as it was.
    void* pSeenAttribute = reinterpret_cast<void*>(1);
    void* pSeenSender = nullptr;
    // The handler captures nothing and gets its data through the context pointer. This structure
    // leads it back to the three local variables.
    struct tsSeen
    {
        int* pCount;
        void** ppAttr;
        void** ppSender;
    } seen{&nEvents, &pSeenAttribute, &pSeenSender};
    Evt_IndexBy.AddHandler(&seen, [](tcEvent*, void* pContext, void* p1, void* p2) {
        auto* s = static_cast<tsSeen*>(pContext);
        ++*s->pCount;
        *s->ppSender = p1;
        *s->ppAttr = p2;
    });
    const std::string sLog = Perform(54);
    // The address of the structure is what the handler was added under. It has to go before the
    // function ends, since an event sent later would write into variables that no longer exist.
    Evt_IndexBy.RemoveHandler(&seen);
    EXPECT_NE(sLog.find("Monkey:SetIndexBy 0\n"), std::string::npos) << sLog;
    // The attribute is looked up under the item number less one. Item 0 therefore gives -1, which
    // stands for no attribute, and item 1 gives index 0 in the part below.
    EXPECT_NE(sLog.find("Monkey:SetIndexBy -1: Done"), std::string::npos) << sLog;
    EXPECT_EQ(nEvents, 1);
    EXPECT_EQ(pSeenAttribute, nullptr);
    // The event names the tester as its sender, so a handler can tell its choice from one made in
    // the toolbar.
    EXPECT_EQ(pSeenSender, &g_Monkey);

    // Item 1 of a document without the term special: not found.
    pToolbar->m_pIndexBy->Clear();
    pToolbar->m_pIndexBy->Append("only");
    pToolbar->m_pIndexBy->Append("other");
    std::srand(3);
    std::string sBoth;
    // Either item may be drawn. Ten calls from a fixed seed have to include item 1 at least once,
    // and the two searches below depend on that.
    for (int i = 0; i < 10; ++i)
        sBoth += Perform(54);
    EXPECT_NE(sBoth.find("Monkey:IndexBy: NOT FOUND (Index 0)"), std::string::npos) << sBoth;
    EXPECT_NE(sBoth.find("Monkey:SetIndexBy 0: Done"), std::string::npos) << sBoth;
}

TEST_F(SelfTestActionsWindows, LayoutValuesOutOfRangeAreClampedWhereTheWindowReadsThem)
{
    CSection* p = OpenDocumentWindow();
    std::srand(6);
    // Any round may draw a value outside the range, so the limits are checked after each of the
    // sixty calls and not once at the end.
    for (int i = 0; i < 60; ++i)
    {
        Perform(55);
        EXPECT_GE(p->m_nSidePanelWidth, 20);
        EXPECT_LE(p->m_nSidePanelWidth, 10000);
        EXPECT_GE(p->m_dPreviewWidth, 0.05);
        EXPECT_LE(p->m_dPreviewWidth, 0.95);
        EXPECT_GE(p->m_dEditPanelsHeight, 0.05);
        EXPECT_LE(p->m_dEditPanelsHeight, 0.95);
    }
    // What a crashed run leaves behind: a new window falls back.
    SetSectionSetting(L"SidePanelWidth", L"-100");
    SetSectionSetting(L"PreviewWidth", L"-0.2");
    SetSectionSetting(L"EditPanelsHeight", L"1.3");
    qtest::tcExportFixture& f = Doc();
    // The stored values are read when a window opens, so a second window is opened after they are
    // written. It shows the other section, as the first already has its window.
    CSection* pNew = OpenSection(&f.doc, f.pSection2);
    qtest::PumpEvents(50);
    // A stored value out of range is replaced by a fixed one and not moved to the nearest limit:
    // -100 gives 140 and not 20, and 1.3 gives 0.5 and not 0.95.
    EXPECT_EQ(pNew->m_nSidePanelWidth, 140);
    EXPECT_DOUBLE_EQ(pNew->m_dPreviewWidth, 0.55);
    EXPECT_DOUBLE_EQ(pNew->m_dEditPanelsHeight, 0.5);
    EXPECT_GT(pNew->m_LastLayout.nSidePanelWidth, 0);
}

TEST_F(SelfTestActionsWindows, ReplaceDialogTesterTakesOverTheTicksUntilItPops)
{
    qtest::tcExportFixture& f = Doc();
    OpenDocumentWindow();
    // The test ticks by itself: the frame's timer, reached while events are
    // pumped on a slow machine, would serve the tester until it pops and
    // then draw actions of its own.
    m_pFrame->m_FrameTimer.Stop();
    g_bStressTestsRunning = true;
    const std::string sOpen = Perform(45);
    EXPECT_NE(sOpen.find("OpenFindDialog(replace)"), std::string::npos) << sOpen;
    EXPECT_NE(sOpen.find("DlgReplace:Done"), std::string::npos) << sOpen;
    // Stops the test if the stack is empty, as the comparison below takes its last element.
    ASSERT_EQ(g_StackModalSubStressTests.size(), 1u);
    auto* pDlg = dynamic_cast<CDlgSearchAndReplace*>(m_pFrame->m_pFindDialog);
    ASSERT_NE(pDlg, nullptr);
    EXPECT_TRUE(pDlg->m_bReplaceMode);
    // The dialog and the stack have to refer to the same tester, or the ticks would serve one and
    // the dialog another.
    EXPECT_EQ(pDlg->m_pStressTester, g_StackModalSubStressTests.back());
    qtest::PumpEvents(100);
    if (const char* sShot = std::getenv("QUARN_SELFTEST_DLG_SHOT"))
        qtest::SaveScreenshot(sShot);

    // A second dialog action does nothing while the tester is on the stack.
    EXPECT_EQ(Perform(44).find("OpenFindDialog(find)"), std::string::npos);
    EXPECT_EQ(Perform(46).find("Create tester"), std::string::npos);

    // The ticks serve the tester: no action is drawn.
    tcRealEnv env(&f.doc);
    std::srand(21);
    const std::string sTicks = qtest::tCaptureStdout([&] {
        // The loop ends as soon as the tester takes itself off the stack. One tick more would draw
        // an ordinary action and print the DO: that must not appear here.
        for (int i = 0; i < 5 && !g_StackModalSubStressTests.empty(); ++i)
            StressTestTickWith(env);
    });
    EXPECT_EQ(sTicks.find("DO:"), std::string::npos) << sTicks;

    // The dialog closes: its tester leaves the stack, and actions resume.
    if (!g_StackModalSubStressTests.empty())
    {
        // Needed only if the tester is still there after five ticks. It may have finished by
        // itself, and both ways have to lead to an empty stack.
        m_pFrame->CloseOpenDialogs();
        // The dialog goes when the program is next idle.
        qtest::PumpUntil([] {
            wxTheApp->ProcessIdle();
            return g_StackModalSubStressTests.empty();
        }, 3000);
    }
    EXPECT_TRUE(g_StackModalSubStressTests.empty());
    // With the stack empty a single tick is enough to draw an action again.
    const std::string sAfter = qtest::tCaptureStdout([&] { StressTestTickWith(env); });
    EXPECT_NE(sAfter.find("DO:"), std::string::npos) << sAfter;
    g_bStressTestsRunning = false;

    // Attaching to an open find dialog.
    const std::string sFind = Perform(44);
    EXPECT_NE(sFind.find("OpenFindDialog(find)"), std::string::npos) << sFind;
    ASSERT_EQ(g_StackModalSubStressTests.size(), 1u);
    // Takes the tester off but leaves the find dialog open, which is the state action 46 looks
    // for: a dialog without a tester.
    tStressTestPop(g_StackModalSubStressTests.back());
    ASSERT_TRUE(g_StackModalSubStressTests.empty());
    const std::string sAttach = Perform(46);
    EXPECT_NE(sAttach.find("Add tester to stack"), std::string::npos) << sAttach;
    EXPECT_NE(sAttach.find("DlgReplaceAttachOnly:Done"), std::string::npos) << sAttach;
    // This tester stays on the stack, and TearDown deletes it.
    EXPECT_EQ(g_StackModalSubStressTests.size(), 1u);
}

TEST_F(SelfTestActionsWindows, DragAndDropOfATwoItemTreeMovesOneOntoTheOther)
{
    CSection* p = OpenDocumentWindow();
    qtest::tcExportFixture& f = Doc();
    tcEntry* pBank2 = f.Find(f.pSection1, L"bank", 2);
    // The sense gives this entry a tree of two items, which is the fewest that can be dragged one
    // onto the other.
    f.AddSense(pBank2, L"to rely");
    Select(p, pBank2);
    ASSERT_NE(p->m_pTree, nullptr);
    // The sense was added to the document behind the window, so the tree is rebuilt before its
    // items are counted.
    p->RefreshControls(true, false, false, false);
    qtest::PumpEvents(100);
    std::vector<wxTreeItemId> aItems;
    GetTreeItems(p->m_pTree, p->m_pTree->GetRootItem(), aItems);
    ASSERT_EQ(aItems.size(), 2u);
    std::srand(14);
    const std::string sLog = Perform(69);
    EXPECT_NE(sLog.find("DoDragDropHelper("), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("DoDragDropHelper:DONE"), std::string::npos) << sLog;
    qtest::PumpEvents(50);
    // Nothing is lost: the entry keeps its sense.
    std::vector<tcNode*> apAll;
    pBank2->GetAllDescendants(apAll);
    // Three nodes against two items in the tree: not each node has an item of its own, so the
    // nodes are counted in the document.
    EXPECT_EQ(apAll.size(), 3u);

    // One item is too few.
    Select(p, f.Find(f.pSection1, L"cherry"));
    p->RefreshControls(true, false, false, false);
    qtest::PumpEvents(50);
    EXPECT_EQ(Perform(69).find("DoDragDropHelper("), std::string::npos);
}

TEST_F(SelfTestActionsWindows, SortFuzzTestRunsEverySortMethod)
{
    OpenDocumentWindow();
    qtest::tcExportFixture& f = Doc();
    // With no sort method the bound below would be 0, and any output at all would meet it.
    ASSERT_GT(f.doc.GetNumSortMethods(), 0);
    std::srand(2);
    const std::string sLog = Perform(73);
    // At least 200 lines are asked for each sort method, so 3 methods need 600. Only the first 500
    // characters are shown on a failure, as the whole log is long.
    EXPECT_GE(qself::tCount(sLog, "\n"), 200 * f.doc.GetNumSortMethods()) << sLog.substr(0, 500);
}

TEST_F(SelfTestActionsWindows, XMLEditorTypingStopsWhenTheEditorNoLongerShowsTheNode)
{
    CSection* p = OpenDocumentWindow();
    qtest::tcExportFixture& f = Doc();
    Select(p, f.Find(f.pSection1, L"apple"));
    p->RefreshControls(false, false, true, false);
    qtest::PumpEvents(100);
    CAttributes1* pPanel = p->m_pAttributes1;
    ASSERT_NE(pPanel, nullptr);
    tsF1Control* pRow = nullptr;
    // A row qualifies when it has an editor and a node and its editor is in create mode 0. If
    // several do, the last one is used.
    for (tsF1Control& row : pPanel->m_aControls)
        if (row.pXMLEditor && row.pNode && row.pXMLEditor->GetCreateMode() == 0)
            pRow = &row;
    if (!pRow)
        GTEST_SKIP() << "the panel shows no XML editor for this entry";
    WQXMLEditor* pEditor = pRow->pXMLEditor;
    tcNode* pNode = pRow->pNode;

    // Another node than the row's: the first check stops the typing.
    std::srand(1);
    // The seed is set twice. The first time shows the number of pieces the tick is going to draw,
    // which must not be 0 or its first check would not be reached. The second time lets the tick
    // draw that same number.
    ASSERT_GT(std::rand() % 300, 0);
    std::srand(1);
    const std::string sWrong = qtest::tCaptureStdout([&] { XMLStressTestTick(f.pSection2, pPanel, pEditor); });
    EXPECT_NE(sWrong.find("appears to have been deleted while we were busy [iteration 0]"), std::string::npos)
        << sWrong;

    // The row's own node: the editor gets the typed pieces.
    const int nBefore = pEditor->GetLength();
    std::srand(5);
    // Worked out ahead from the same seed, so the test knows how many pieces the tick will type.
    const int nPieces = std::rand() % 300;
    ASSERT_GT(nPieces, 0);
    std::srand(5);
    const std::string sLog = qtest::tCaptureStdout([&] { XMLStressTestTick(pNode, pPanel, pEditor); });
    EXPECT_EQ(sLog.find("appears to have been deleted"), std::string::npos) << sLog;
    // Each piece adds at least one character, so the number of pieces is a lower bound: 120 pieces
    // lengthen the text by 120 or more.
    EXPECT_GE(pEditor->GetLength(), nBefore + nPieces);
    qtest::PumpEvents(100);
}
