// The multi-document window and its search panel over a real frame: link
// parsing, the partial-matches switch, tag and quick filter on open-document
// entries only, auto-add of a TMX file's units, the privilege gates and the
// close box that only hides the window.
#include "../../support/vkSectionFixture.h"
#include "vkMultiDocFixture.h"
#include "../../support/vkDialogKeys.h"
#include "vkScreenshot.h"

#include "foundation/vkLinkToken.h"
#include "model/vkEvent.h"
#include "model/vkUser.h"
#include "services/vkEntryHelpers.h"
#include "scripting/vkInterfaces.h"
#include "search/DlgMultiDocumentManager.h"
#include "search/vkPanelMultiDocSearch.h"
#include "users/DlgKelvoniTerm.h"

#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/filefn.h>
#include <wx/srchctrl.h>

#include <cstdlib>

namespace
{
// Runs each test with a frame, a current termbase and the multi-document window open. Questions
// are answered with Yes and their texts kept, and requests for the text commands menu are recorded
// instead of shown, so no test waits for a user.
class tcMultiDocWindowTest : public tcSectionTest
{
protected:
    void SetUp() override
    {
        tcSectionTest::SetUp();
        // A skip in the base SetUp only returns from that function, so this one has to stop by
        // itself. TearDown still runs after a skip, which is why it checks m_pWindow before using
        // it.
        if (IsSkipped())
            return;
        // The manager is global, so documents or options left by an earlier test would change the
        // search results here.
        g_MultiDocumentManager.Clear();
        g_MultiDocumentManager.m_Options = CSearchOptions();
        OpenFrame();
        m_pTermbase = std::make_unique<qmdoc::tsTermbase>();
        g_App.AppSetDoc(&m_pTermbase->doc);
        m_pWindow = OpenMultiDocumentManager(m_pFrame);
        qtest::PumpEvents(30);
        m_pPanel = m_pWindow->GetSearchPanel();
        m_pPanel->m_fnShowTextCommands = [this](const std::wstring& s) { m_aMenus.push_back(s); };
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring&, long, int) {
            m_aQuestions.push_back(sText);
            return int(wxYES);
        });
    }
    void TearDown() override
    {
        // The answerer captures this fixture and must be gone before it is. The window is then
        // destroyed, and events are pumped to let wxWidgets finish the delayed deletion, while the
        // termbase still exists.
        tPromptSetAnswerer(nullptr);
        if (m_pWindow)
            m_pWindow->Destroy();
        qtest::PumpEvents(10);
        CloseSections();
        // The frame's toolbar took the termbase's index attribute when the
        // document became current; the document goes here without the frame
        // closing it, so the choice must not outlive it.
        tSetIndexByAttribute(nullptr);
        // The global pointer to the document is cleared before the termbase is freed below, so
        // nothing is left pointing at a deleted document.
        g_App.AppSetDoc(nullptr);
        g_MultiDocumentManager.Clear();
        m_pTermbase.reset();
        tcSectionTest::TearDown();
    }
    // Writes the text to a file in the test's own directory and returns the full path in the wide
    // form the manager takes.
    std::wstring File(const std::string& sName, const std::string& sText)
    {
        const std::string s = m_sDir + "/" + sName;
        qtest::WriteFile(s, sText);
        return qmdoc::W(s);
    }
    std::unique_ptr<qmdoc::tsTermbase> m_pTermbase;
    CDlgMultiDocumentManager* m_pWindow = nullptr;
    CPanelMultiDocumentManagerSearch* m_pPanel = nullptr;
    std::vector<std::wstring> m_aMenus;
    std::vector<std::wstring> m_aQuestions;
};

// Sets the termbase's languages up, as "Add new languages" does.
void tAddLanguages(tcDocument& doc, const std::vector<std::wstring>& asTags)
{
    // The same tag is passed for both values of a language, so the tests can refer to languages by
    // tag alone.
    tsTermbaseSetup setup;
    for (const std::wstring& s : asTags)
        setup.m_aLanguages.emplace_back(s, s);
    SetupTermbaseLanguages(&doc, setup);
}

// Makes a record without an entry behind it, whose lines are all marked "en". This is enough for
// code that works from the heading and lines alone.
tsMatchInfo MdwRecord(const std::wstring& sHeading, std::vector<std::wstring> asLines)
{
    tsMatchInfo m;
    m.sText = sHeading;
    for (const std::wstring& s : asLines)
        m.aLines.push_back(tsLineInfo(s, L"en", -1, 0));
    return m;
}
}

TEST(MultiDocLinks, TextCommandMenuLinksNameAHeadingOrALine)
{
    // Record 2 has an empty heading but one line, so an empty answer for "2" comes from the
    // heading, while "2/0" still finds its line.
    const std::vector<tsMatchInfo> aRecords = {MdwRecord(L"zero", {}), MdwRecord(L"one", {L"l0", L"l1"}),
                                               MdwRecord(L"", {L"only"}), MdwRecord(L"three", {L"t0"})};
    const struct
    {
        const wchar_t* sRest;
        const wchar_t* sTerm;
    } aCases[] = {
        {L"3", L"three"},  {L"3/0", L"t0"},  {L"1/1", L"l1"}, {L"1/2", L"one"}, {L"1/", L"one"},
        {L"2", L""},       {L"2/0", L"only"}, {L"4", L""},    {L"-1", L""},     {L"x/0", L""},
        {L"1/-1", L"one"}, {L"", L""},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(CPanelMultiDocumentManagerSearch::TextCommandMenuTerm(c.sRest, aRecords), c.sTerm)
            << tToUTF8(c.sRest);
}

TEST_F(tcMultiDocWindowTest, TurningPartialMatchesOffRepeatsTheSearch)
{
    // "house" is only part of this term, so the entry is found while partial matches are on and
    // lost when they are off. The count going from 1 to 0 therefore proves that the search ran
    // again with the new option.
    m_pTermbase->Add({L"big house"});
    m_pPanel->DoSearch(L"house");
    EXPECT_NE(m_pPanel->m_sPage.find("<b>Results: 1"), std::string::npos);
    EXPECT_NE(m_pPanel->m_sPage.find("Partial matches: ON"), std::string::npos);
    ASSERT_EQ(m_pPanel->m_mapMenuCommands.size(), 1u);
    // The menu ID is read from the panel's map, whose single key it is, so the test does not
    // depend on a fixed number.
    const int nID = m_pPanel->m_mapMenuCommands.begin()->first;
    wxCommandEvent e(wxEVT_MENU, nID);
    m_pPanel->OnSearchMenu(e);
    EXPECT_FALSE(g_MultiDocumentManager.m_Options.m_bPartialMatches);
    EXPECT_NE(m_pPanel->m_sPage.find("Partial matches: OFF"), std::string::npos);
    EXPECT_NE(m_pPanel->m_sPage.find("<b>Results: 0"), std::string::npos);
    auto* pSearch = dynamic_cast<wxSearchCtrl*>(m_pPanel->m_ControlMap.GetControlByName(L"search_text"));
    ASSERT_NE(pSearch, nullptr);
    // The handler was called directly and no click toggled the menu item, so the check mark can
    // only be right if the panel's own code updated it.
    EXPECT_FALSE(pSearch->GetMenu()->IsChecked(nID));
}

TEST_F(tcMultiDocWindowTest, AnOpenTermbaseIsSearchedOncePerSectionWithoutRepeats)
{
    m_pTermbase->AddSecondSection();
    m_pTermbase->Add({L"house"});
    // The same term goes into the second section, so each section has exactly one hit to give.
    m_pTermbase->Add({L"house"}, 0, nullptr, nullptr, m_pTermbase->pSection2);
    m_pPanel->DoSearch(L"house");
    ASSERT_EQ(m_pPanel->m_Results.aMatches.size(), 2u);
    // Two matches could also be one entry found twice; different pointers rule that out.
    EXPECT_NE(m_pPanel->m_Results.aMatches[0].pEntry, m_pPanel->m_Results.aMatches[1].pEntry);
    // The key ends in the section index and the search text, so the two keys show that both
    // sections were searched for "house".
    EXPECT_EQ(g_TimingStats.count(L"MDM_MainDoc_Search[0]house"), 1u);
    EXPECT_EQ(g_TimingStats.count(L"MDM_MainDoc_Search[1]house"), 1u);
}

TEST_F(tcMultiDocWindowTest, TagAndQuickFilterReachOnlyEntriesOfTheOpenDocument)
{
    qmdoc::tsTermbase& t = *m_pTermbase;
    // The order of the Add calls matters here and in the side termbase: entries added in the same
    // position must get equal IDs, which the assertions below check before the test relies on it.
    tcEntry* pOpen = t.Add({L"garden"});
    tcEntry* pOther = t.Add({L"street"});
    CSection* pSection = OpenSection(&t.doc, t.pSection);
    qtest::PumpEvents(20);
    // A side termbase whose entry has the same ID as the open "street".
    auto pSide = std::make_unique<qmdoc::tsTermbase>();
    tcEntry* pSideEntry = pSide->Add({L"garden"});
    ASSERT_EQ(pSideEntry->GetID(), pOpen->GetID());
    tcEntry* pSideTwin = pSide->Add({L"garden gate"});
    ASSERT_EQ(pSideTwin->GetID(), pOther->GetID());
    // The document goes to the global manager here, which TearDown clears. pSideEntry and
    // pSideTwin are not used after this point.
    g_MultiDocumentManager.AddDocument(L"side.wqtbase", pSide->Release());

    m_pPanel->DoSearch(L"garden");
    // The three matches are "garden" in the open termbase, and "garden" and "garden gate" in the
    // side one. "street" does not match but shares its ID with "garden gate", so code that looked
    // entries up by ID alone would tag it by mistake.
    ASSERT_EQ(m_pPanel->m_Results.aMatches.size(), 3u);
    m_pPanel->m_SearchInterface.ICallMethodNew("TagAllMatches", {});
    EXPECT_TRUE(pSection->IsTagged(pOpen));
    EXPECT_FALSE(pSection->IsTagged(pOther));
    m_pPanel->m_SearchInterface.ICallMethodNew("UntagAllMatches", {});
    // Untagging is checked on the entry that was tagged before, so the flag has to change back and
    // cannot merely have been off from the start.
    EXPECT_FALSE(pSection->IsTagged(pOpen));

    m_pPanel->m_SearchInterface.ICallMethodNew("QuickFilterMatches", {});
    qtest::PumpEvents(20);
    std::vector<tcEntry*> aShown;
    pSection->GetFilteredEntries(aShown);
    // The filter must leave just the open "garden". "street" showing up here would mean that the
    // side entry's ID had been taken for one of this document.
    EXPECT_EQ(aShown, std::vector<tcEntry*>{pOpen});

    // A picture is taken only when the variable names a directory; an ordinary run skips the
    // block, and no check depends on it.
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
    {
        m_pWindow->Raise();
        qtest::PumpEvents(300);
        qtest::SaveScreenshot((std::string(sDir) + "/multidoc.png").c_str());
    }
}

TEST_F(tcMultiDocWindowTest, TenTmxUnitsAutoAddTenNewEntriesAndTheListSelectsEachLoadedFile)
{
    const std::wstring a = File("ten.tmx", qmdoc::Tmx(10));
    const std::wstring b = File("one.tmx", qmdoc::Tmx(1, "tree"));
    // The languages have to be in the termbase before the auto-add, because units in a language it
    // lacks are refused.
    tAddLanguages(m_pTermbase->doc, {L"en", L"de"});
    g_MultiDocumentManager.LoadDocuments({a, b});
    wxListCtrl* pList = m_pWindow->GetDocumentList();
    ASSERT_EQ(pList->GetItemCount(), 2);
    EXPECT_EQ(pList->GetSelectedItemCount(), 2);
    // Loading selects both rows and leaves the focus on the last one, index 1. The selected paths
    // come back in the order in which the files were loaded.
    EXPECT_EQ(pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED), 1);
    EXPECT_EQ(m_pWindow->GetSelectedPaths(), (std::vector<std::wstring>{a, b}));

    std::vector<tcNode*> aSelected;
    // A lambda without captures can serve as a plain function pointer, so the vector travels
    // through pContext. The selected node arrives in the last argument.
    auto fSelect = [](tcEvent*, void* pContext, void*, void* p2) {
        static_cast<std::vector<tcNode*>*>(pContext)->push_back(static_cast<tcNode*>(p2));
    };
    Evt_SelectEntry.AddHandler(&aSelected, fSelect);
    // The call goes by interface and method name, as a script would make it. Only the first path
    // is passed, so ten entries are expected and not eleven, although both files are loaded and
    // selected.
    tcInterfaceRegistry::FindNamedInterface("multidoc")
        ->ICallMethod("auto_add_all_from_selected_documents", {a});
    // The address of the local vector is also the key of the handler. It must be removed before
    // the vector goes out of scope, or a later event would write to a dead object.
    Evt_SelectEntry.RemoveHandler(&aSelected);
    tcLanguage* pSection = m_pTermbase->pSection;
    ASSERT_EQ(pSection->GetNumChildren(), 10u);
    for (unsigned i = 0; i < 10; ++i)
    {
        auto* pEntry = static_cast<tcEntry*>(pSection->GetChild(int(i)));
        EXPECT_TRUE(pEntry->IsNew());
        EXPECT_TRUE(pEntry->HasChanged());
    }
    // Each unit's lines became the entry's terms, one per language.
    std::vector<std::wstring> asTerms;
    tcEntry* pFirst = static_cast<tcEntry*>(pSection->GetChild(0));
    for (int i = 0; i < int(pFirst->GetNumChildren()); ++i)
    {
        tcNode* pChild = pFirst->GetChild(i);
        // Children whose element type has no "Term" attribute are passed over, so the list holds
        // terms only.
        if (tcAttribute* pTerm = pChild->GetElement()->FindAttributeByName(L"Term"))
            asTerms.push_back(pChild->GetAttributeS(pTerm));
    }
    // Sorting makes the check independent of the order of the children. "Haus 0" comes first
    // because a capital H sorts before a small h.
    std::sort(asTerms.begin(), asTerms.end());
    EXPECT_EQ(asTerms, (std::vector<std::wstring>{L"Haus 0", L"house 0"}));
    // Ten entries were created but only one selection event may fire, so the view does not jump
    // through each new entry.
    ASSERT_EQ(aSelected.size(), 1u);
}

TEST_F(tcMultiDocWindowTest, PrivilegesGateAutoAddAndTheSingleEntryLink)
{
    const std::wstring a = File("two.tmx", qmdoc::Tmx(2));
    ASSERT_TRUE(g_MultiDocumentManager.LoadDocument(a));
    tcDocument& doc = m_pTermbase->doc;
    tAddLanguages(doc, {L"en", L"de"});
    tcUserManager* pUsers = doc.GetUserManager();
    tcUser* pUser = pUsers->AddUser(L"anna", L"pw", L"", L"", nullptr);
    // The user starts with all privileges and loses one at a time, so a refusal can only come from
    // the privilege just removed: 100 stops the auto-add, and 300 later stops the single-entry
    // link.
    pUser->SetAllPrivileges();
    pUser->RemovePrivilege(100);
    pUsers->SetEnabled(true);
    // The restricted user must be logged on while user management is enabled, or the calls below
    // would not be measured against these privileges.
    pUsers->ForceLogon(pUser);
    tAutoAddAllEntriesFromDocument(&doc, g_MultiDocumentManager.GetDocument(0));
    EXPECT_EQ(m_pTermbase->pSection->GetNumChildren(), 0u);

    // The results page's own link still creates one entry; a link without
    // the token creates none.
    m_pPanel->ShowAll();
    ASSERT_EQ(m_pPanel->m_Results.aMatches.size(), 2u);
    // True means that the link was recognised, not that an entry was made, so the child count has
    // to be checked as well.
    EXPECT_TRUE(m_pPanel->OnLinkClicked(L"vantor://MULTIDOC_CREATE_ENTRY_ALL_LINES/1"));
    EXPECT_EQ(m_pTermbase->pSection->GetNumChildren(), 0u);
    // The token is right, but there is no record 7 among two results, so the link is reported as
    // not handled.
    EXPECT_FALSE(m_pPanel->OnLinkClicked(L"vantor://MULTIDOC_CREATE_ENTRY_ALL_LINES/7" + tLinkTokenSuffix()));
    EXPECT_TRUE(m_pPanel->OnLinkClicked(L"vantor://MULTIDOC_CREATE_ENTRY_ALL_LINES/1" + tLinkTokenSuffix()));
    EXPECT_EQ(m_pTermbase->pSection->GetNumChildren(), 1u);

    pUser->RemovePrivilege(300);
    // The same kind of link worked a moment ago with this user; now it is still recognised but the
    // count stays at 1.
    EXPECT_TRUE(m_pPanel->OnLinkClicked(L"vantor://MULTIDOC_CREATE_ENTRY_ALL_LINES/0" + tLinkTokenSuffix()));
    EXPECT_EQ(m_pTermbase->pSection->GetNumChildren(), 1u);
    pUsers->SetEnabled(false);
    EXPECT_FALSE(m_pPanel->OnLinkClicked(L"https://example.org/"));
}

TEST_F(tcMultiDocWindowTest, AddAllLinesWithoutACurrentSectionUsesTheFirstAndADictionaryGetsTheHeadword)
{
    // A small dictionary schema built by hand: root type 1 holds section type 2, which holds entry
    // type 4. The entry has a "LemmaSign" attribute, so the first line of a record has a headword
    // to go to.
    tcDocument dict;
    dict.CreateDoc(L"Vantor");
    tcDTD& dtd = *dict.GetDTD();
    tcElement* pRootType = qtest::AddType(dtd, L"Dictionary", 1, NODE_DICTIONARY);
    tcElement* pSectionType = qtest::AddType(dtd, L"Language", 2, NODE_SECTION);
    qtest::AddAttr(pSectionType, 1, ATTR_CDATA, L"Name");
    tcElement* pEntryType = qtest::AddType(dtd, L"Lemma", 4, NODE_ENTRY);
    qtest::AddAttr(pEntryType, 1, ATTR_CDATA, L"LemmaSign");
    pRootType->AddChildElement(pSectionType, CHILD_ZEROORMORE, 0);
    pSectionType->AddChildElement(pEntryType, CHILD_ZEROORMORE, 0);
    dict.SetupDefaultSorting();
    auto* pRoot = static_cast<tcDictionary*>(dict.AllocateElementByID(1, true, false));
    dict.SetDictionary(pRoot);
    tcLanguage* pSection = pRoot->AddLanguage(L"Words", 0);
    // -1 stands for no current section. The new entry is then expected in the first section, the
    // only one this document has.
    g_App.nSelectedSection = -1;
    tsMatchInfo m = MdwRecord(L"h", {L"first line", L"second"});
    tcEntry* pEntry = nullptr;
    // The call runs inside the log capture so that its warnings can be counted: the entry must be
    // created, and exactly one visible warning must come with it.
    const auto aWarnings = tVisibleWarnings(tCaptureLog([&] { pEntry = tAddAllLines(&dict, m); }));
    ASSERT_NE(pEntry, nullptr);
    EXPECT_EQ(pSection->GetNumChildren(), 1u);
    EXPECT_EQ(std::wstring(pEntry->GetLemmaSign()), L"first line");
    EXPECT_EQ(aWarnings.size(), 1u);
    // A record without lines creates nothing, even though it has a heading.
    EXPECT_EQ(tAddAllLines(&dict, MdwRecord(L"h", {})), nullptr);
    // Index 5 lies beyond the document's single section and must still lead to an entry. The value
    // is global, so it is set back to -1 afterwards.
    g_App.nSelectedSection = 5;
    EXPECT_NE(tAddAllLines(&dict, m), nullptr);
    g_App.nSelectedSection = -1;
    // A schema without the entry element type makes nothing.
    tcDocument bare;
    bare.CreateDoc(L"Vantor");
    tcElement* pBareRoot = qtest::AddType(*bare.GetDTD(), L"Dictionary", 1, NODE_DICTIONARY);
    tcElement* pBareSection = qtest::AddType(*bare.GetDTD(), L"Language", 2, NODE_SECTION);
    qtest::AddAttr(pBareSection, 1, ATTR_CDATA, L"Name");
    pBareRoot->AddChildElement(pBareSection, CHILD_ZEROORMORE, 0);
    bare.SetupDefaultSorting();
    auto* pBareDict = static_cast<tcDictionary*>(bare.AllocateElementByID(1, true, false));
    bare.SetDictionary(pBareDict);
    pBareDict->AddLanguage(L"Words", 0);
    EXPECT_EQ(tAddAllLines(&bare, m), nullptr);
}

TEST_F(tcMultiDocWindowTest, TheCloseBoxHidesTheWindowAndTheFrameCommandShowsItAgain)
{
    m_pPanel->DoSearch(L"kept");
    wxCloseEvent e(wxEVT_CLOSE_WINDOW, m_pWindow->GetId());
    // A wxCloseEvent may be vetoed only if it says so. The veto is what keeps the window object
    // alive after it is hidden.
    e.SetCanVeto(true);
    m_pWindow->GetEventHandler()->ProcessEvent(e);
    EXPECT_TRUE(e.GetVeto());
    EXPECT_FALSE(m_pWindow->IsShown());
    // The frame command asks for files; the answer here is a cancel.
    int nAsked = 0;
    // Returning false stands for a cancelled file dialog. The counter captured by reference ends
    // at 2: one request from the frame command and one from the folder command, with none from the
    // search or the remove.
    tPromptSetFileAnswerer([&](const tsPromptFileRequest&, std::vector<std::wstring>&) {
        ++nAsked;
        return false;
    });
    EXPECT_TRUE(tOpenMultiDocSearch());
    EXPECT_EQ(tMultiDocumentManagerWindow(), m_pWindow);
    EXPECT_TRUE(m_pWindow->IsShown());
    // The text survives because the same window and panel come back, not new ones.
    EXPECT_EQ(m_pPanel->m_sLastSearch, L"kept");
    m_pWindow->DoCommand("search", {L"again"});
    EXPECT_EQ(m_pPanel->m_sLastSearch, L"again");
    // No document of this name is loaded, so the command has nothing to remove and must leave the
    // manager as it is.
    m_pWindow->DoCommand("remove", {L"x"});
    // A cancelled folder choice loads nothing, not the working folder.
    File("in-working-folder.tmx", qmdoc::Tmx(1));
    // The working folder is moved to one that does hold a TMX file. If the empty answer of the
    // cancelled dialog were taken as a path, that file would be loaded and the final count would
    // not be 0. The old folder is restored because it applies to the whole process.
    const wxString sOld = wxGetCwd();
    wxSetWorkingDirectory(wxString::FromUTF8(m_sDir));
    m_pWindow->DoCommand("add_folder_recursive", {});
    wxSetWorkingDirectory(sOld);
    // The answerer refers to the local counter, so it is taken out before the test returns.
    tPromptSetFileAnswerer(nullptr);
    EXPECT_EQ(nAsked, 2);
    EXPECT_EQ(g_MultiDocumentManager.GetNumDocuments(), 0u);
}

// It opened where the window manager put a window without a place, over the
// main window's menu bar, and Escape left it open.
TEST_F(tcMultiDocWindowTest, ItOpensOverTheMainWindowsClientAreaAndEscapePutsItAway)
{
    ASSERT_TRUE(m_pFrame->IsShown());
    // The client area in screen coordinates starts below the menu bar, so a window placed over the
    // menu bar falls outside it. The position of a top-level window is in screen coordinates too.
    const wxRect client(m_pFrame->ClientToScreen(wxPoint(0, 0)), m_pFrame->GetClientSize());
    const wxPoint at = m_pWindow->GetPosition();
    EXPECT_TRUE(client.Contains(at)) << at.x << "," << at.y;
    m_pWindow->Show();
    qtest::PumpEvents(20);
    qtest::Shot("multidoc-window.png");
    // An ordinary key goes first to show that it is Escape that hides the window, and not just any
    // key event.
    wxKeyEvent other(wxEVT_CHAR_HOOK);
    other.m_keyCode = 'a';
    other.SetEventObject(m_pWindow);
    m_pWindow->GetEventHandler()->ProcessEvent(other);
    EXPECT_TRUE(m_pWindow->IsShown());
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(m_pWindow);
    m_pWindow->GetEventHandler()->ProcessEvent(escape);
    qtest::PumpEvents(20);
    EXPECT_FALSE(m_pWindow->IsShown());
    EXPECT_EQ(tMultiDocumentManagerWindow(), m_pWindow) << "hidden, not destroyed";
}

TEST_F(tcMultiDocWindowTest, UnitsInLanguagesTheTermbaseLacksAreRefusedNamingThemAndNothingChanges)
{
    // English and French units into a German and Spanish termbase, by the
    // auto-add and by the single-entry link.
    const std::string sTmx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n<header "
                             "creationtool=\"t\" creationtoolversion=\"1\" segtype=\"sentence\" o-tmf=\"x\" "
                             "adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/>\n<body>\n<tu><tuv "
                             "xml:lang=\"en\"><seg>house</seg></tuv><tuv xml:lang=\"fr\"><seg>maison</seg></tuv>"
                             "</tu>\n</body>\n</tmx>\n";
    const std::wstring a = File("enfr.tmx", sTmx);
    ASSERT_TRUE(g_MultiDocumentManager.LoadDocument(a));
    tcDocument& doc = m_pTermbase->doc;
    tAddLanguages(doc, {L"de", L"es"});
    std::vector<tcEntry*> apOld;
    for (int i = 0; i < 8; ++i)
        apOld.push_back(m_pTermbase->Add({L"Wort " + std::to_wstring(i)}));
    // The flags are cleared after setup, so a changed entry or a dirty document found later can
    // only come from the refused import.
    for (tcEntry* p : apOld)
        p->SetChanged(false, false);
    doc.ClearDirty();
    // The number of element types is compared later to catch a language added to the schema even
    // if no entry followed.
    const auto nElementTypes = doc.GetDTD()->GetNumElements();

    // Both ways run against the same document, so the second pass also relies on the first having
    // left nothing behind.
    for (const bool bLink : {false, true})
    {
        SCOPED_TRACE(bLink ? "single-entry link" : "auto-add");
        // Emptied for each pass, so that the last question checked below was asked in this one.
        m_aQuestions.clear();
        if (bLink)
        {
            m_pPanel->ShowAll();
            ASSERT_EQ(m_pPanel->m_Results.aMatches.size(), 1u);
            EXPECT_TRUE(m_pPanel->OnLinkClicked(L"vantor://MULTIDOC_CREATE_ENTRY_ALL_LINES/0" + tLinkTokenSuffix()));
        }
        else
            tAutoAddAllEntriesFromDocument(&doc, g_MultiDocumentManager.GetDocument(0));
        EXPECT_EQ(m_pTermbase->pSection->GetNumChildren(), 8u);
        for (tcEntry* p : apOld)
            EXPECT_FALSE(p->HasChanged()) << tToUTF8(p->GetLemmaSign());
        EXPECT_FALSE(doc.IsDirty());
        EXPECT_EQ(doc.GetDTD()->GetNumElements(), nElementTypes);
        ASSERT_FALSE(m_aQuestions.empty());
        // The message must name both missing languages, so a refusal that stops at the first,
        // "en", would fail here.
        EXPECT_NE(m_aQuestions.back().find(L"en, fr"), std::wstring::npos) << tToUTF8(m_aQuestions.back());
    }
}
