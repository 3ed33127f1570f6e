// The command interfaces of a real section window: the method table, the
// scopes of entry-list actions, tag set and snapshot files, the difference
// page and the choice of a target section.
#include "../../support/vkTenRowFixture.h"

#include "section/Section_Interface.h"
#include "commands/vkController.h"
#include "commands/vkSimilarSubtrees.h"
#include "services/vkCommandDesc.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "settings/vkAppProperties.h"
#include "settings/vkOptions.h"
#include "preview/vkFormatSettings.h"
#include "services/vkSnapshotStore.h"
#include "preview/vkHTMLPopup.h"
#include "vkScreenshot.h"

#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/dir.h>
#include <wx/filename.h>

#include <algorithm>

#include <cstdlib>

namespace
{
// Runs commands by name on a real window. Questions to the user are answered by functions set in
// the prompt module, so no test waits for a person.
class tcSectionInterfaceTest : public tcTagTest
{
protected:
    // The answering functions are global and capture the test object or its local variables. They
    // are removed before the base class takes the window down, so that none is called after its
    // data is gone.
    void TearDown() override
    {
        tPromptSetFileAnswerer(nullptr);
        tPromptSetTextAnswerer(nullptr);
        tPromptSetAnswerer(nullptr);
        tPromptSetDialogDriver(nullptr);
        tPromptSetNoUserInteraction(false);
        tHTMLPopupClose();
        tcTagTest::TearDown();
    }
    // The result is the interface's own answer. It tells that the name was known and not
    // cancelled, but not what the method did, so the tests check the effects separately.
    static bool Call(CSection* p, const char* sMethod, const std::vector<std::wstring>& aArgs = {})
    {
        return p->m_pInterfaceSection->ICallMethod(sMethod, aArgs);
    }
    // The next file dialogs answer these paths, in turn; counts the asks.
    void AnswerFiles(std::vector<std::wstring> asPaths)
    {
        m_nFileAsks = 0;
        // The paths are copied into the function because the parameter ends with this call. An ask
        // beyond the last path returns false, as a cancelled dialog would, and leaves the counter
        // as it is.
        tPromptSetFileAnswerer([this, asPaths](const tsPromptFileRequest&, std::vector<std::wstring>& aOut) {
            if (m_nFileAsks >= static_cast<int>(asPaths.size()))
                return false;
            aOut = {asPaths[static_cast<size_t>(m_nFileAsks++)]};
            return true;
        });
    }
    // The bytes are given as they shall stand in the file, so a test can include a byte order mark
    // or leave out the last line feed.
    std::wstring WriteTemp(const std::string& sName, const std::string& sBytes)
    {
        qtest::WriteFile(m_sDir + "/" + sName, sBytes);
        return wxString::FromUTF8(m_sDir + "/" + sName).ToStdWstring();
    }
    int m_nFileAsks = 0;
};
} // namespace

TEST_F(tcSectionInterfaceTest, TheMethodTableAnswersItsNamesExactly)
{
    CSection* p = OpenTen();
    ASSERT_NE(p->m_pInterfaceSection, nullptr);
    ASSERT_NE(p->m_pInterfacePreview, nullptr);
    // Several of the methods called below would open a dialog, and the test would wait in it.
    tPromptSetNoUserInteraction(true);
    Select(p, 2);
    EXPECT_TRUE(Call(p, "CreateSnapshotNow"));
    EXPECT_TRUE(p->GetSnapshots()->Has(Row(p, 2)->GetID()));
    // This loop checks just that the names are in the table. What some of them do is checked
    // further down.
    for (const char* s : {"RefreshPreview", "QuickFilterNew", "QuickFilterModified", "FirstSnapshot", "NextSnapshot",
                          "CheckoutSelectedEntry", "CreateSnapshotNow", "SnapshotSettings", "ExportSettings",
                          "ShowHiddenAttributes", "LoadAllForSection", "RebuildTree"})
        EXPECT_TRUE(Call(p, s)) << s;
    // The lookup respects upper and lower case, and an empty name matches no method.
    for (const char* s : {"NoSuchMethod", "refreshpreview", "REFRESHPREVIEW", ""})
        EXPECT_FALSE(Call(p, s)) << s;

    // Names reach their operations.
    p->m_bRefreshPreview = false;
    EXPECT_TRUE(Call(p, "RefreshPreview"));
    EXPECT_TRUE(p->m_bRefreshPreview);
    // Both switches are global variables, so their values are remembered. Each method is called a
    // second time below to bring them back.
    const bool bXML = g_bPreviewXML, bTree = g_bPreviewXMLTree;
    EXPECT_TRUE(Call(p, "TogglePreviewXML"));
    EXPECT_TRUE(Call(p, "TogglePreviewXMLTree"));
    EXPECT_EQ(g_bPreviewXML, !bXML);
    EXPECT_EQ(g_bPreviewXMLTree, !bTree);
    Call(p, "TogglePreviewXML");
    Call(p, "TogglePreviewXMLTree");
    EXPECT_TRUE(Call(p, "ToggleShowSnapshots"));
    // The default passed here is true, so a result of false can only be a value that the toggle
    // has stored.
    EXPECT_FALSE(tGetOptions()->GetBool(L"/Preview", L"ShowOriginalSnapshot", true));

    // The pause counter: twice from 0 is 0 again; from 2 one step down.
    tsSnapshotStore& store = *p->GetSnapshots();
    store.m_nPaused = 0;
    Call(p, "TogglePauseSnapshots");
    EXPECT_EQ(store.m_nPaused, 1);
    Call(p, "TogglePauseSnapshots");
    EXPECT_EQ(store.m_nPaused, 0);
    // The toggle is no plain on and off. From 2 it goes to 1, which is still paused, so another
    // part of the program that has paused as well keeps its pause.
    store.m_nPaused = 2;
    Call(p, "TogglePauseSnapshots");
    EXPECT_EQ(store.m_nPaused, 1);
    store.m_nPaused = 0;

    // The preview interface passes its table on; the layout command knows
    // one name in one spelling.
    EXPECT_FALSE(p->m_pInterfacePreview->ICallMethod("NoSuchMethod", {}));
    // The spelling differs from the one the command knows, and the answer is false. The link
    // further down that uses the same spelling is nevertheless answered with true.
    EXPECT_FALSE(p->GenericCommandExperimentDo_Layout(L"Toggle_Columns_Mode"));
}

TEST_F(tcSectionInterfaceTest, PreviewSwitchesChangeOnlyTheCalledWindow)
{
    CSection* p = OpenTen();
    // The second window shows the same document and section. Any difference between the two must
    // therefore be kept per window.
    CSection* pOther = OpenSection(p->GetDocument(), p->GetSectionNode());
    qtest::PumpEvents(5);
    tPromptSetNoUserInteraction(true);
    const bool bStamps = p->m_FormatSettings.bTimestamps, bUsers = p->m_FormatSettings.bUsernames;
    EXPECT_TRUE(p->m_pInterfacePreview->ICallMethod("toggle_show_timestamps", {}));
    EXPECT_TRUE(p->m_pInterfacePreview->ICallMethod("toggle_show_usernames", {}));
    EXPECT_EQ(p->m_FormatSettings.bTimestamps, !bStamps);
    EXPECT_EQ(p->m_FormatSettings.bUsernames, !bUsers);
    EXPECT_EQ(pOther->m_FormatSettings.bTimestamps, bStamps);
    EXPECT_EQ(pOther->m_FormatSettings.bUsernames, bUsers);

    // Twice: the setting is as it was, and the preview was asked to rebuild.
    const bool bColumns = tGetOptions()->GetBool(L"/Preview", L"MultipleStyleSetsColumnView", false);
    p->m_bRefreshPreview = false;
    EXPECT_TRUE(p->m_pInterfacePreview->ICallMethod("toggle_multiple_style_sets_columns_view", {}));
    EXPECT_EQ(tGetOptions()->GetBool(L"/Preview", L"MultipleStyleSetsColumnView", false), !bColumns);
    EXPECT_TRUE(p->m_bRefreshPreview);
    p->m_pInterfacePreview->ICallMethod("toggle_multiple_style_sets_columns_view", {});
    EXPECT_EQ(tGetOptions()->GetBool(L"/Preview", L"MultipleStyleSetsColumnView", false), bColumns);
    // The duplicate finder needs a document controller; without one the
    // method still answers.
    EXPECT_TRUE(p->m_pInterfacePreview->ICallMethod("ToggleDuplicateFinder", {}));
}

TEST_F(tcSectionInterfaceTest, ActionScopesPickTheirWindowsAndEntries)
{
    CSection* p = OpenTen();
    tPromptSetNoUserInteraction(true);
    // No arguments: all entries, no action, true.
    EXPECT_TRUE(Call(p, "ApplyActionToEntries"));
    EXPECT_TRUE(TaggedRows(p).empty());
    // A colon without "allsections:" acts on this window's filtered entries.
    EXPECT_TRUE(Call(p, "ApplyActionToEntries", {L"Tag", L"x:filtered"}));
    EXPECT_EQ(TaggedRows(p).size(), 10u);
    EXPECT_TRUE(Call(p, "ApplyActionToEntries", {L"Untag", L"all"}));
    EXPECT_TRUE(TaggedRows(p).empty());
    // An unknown action runs nothing.
    EXPECT_TRUE(Call(p, "ApplyActionToEntries", {L"NoSuchAction", L"all"}));

    // allsections:tagged: one run per window, each on its own tags, with
    // one configuration (here: one file question) per window.
    CSection* pOther = OpenSection(p->GetDocument(), p->GetSectionNode());
    qtest::PumpEvents(5);
    TagRows(p, {1, 2});
    TagRows(pOther, {7});
    // The file question has to be asked for this part; without a user the prepared answers would
    // not be used.
    tPromptSetNoUserInteraction(false);
    const std::wstring sTags1 = wxString::FromUTF8(m_sDir + "/tags1.txt").ToStdWstring();
    const std::wstring sTags2 = wxString::FromUTF8(m_sDir + "/tags2.txt").ToStdWstring();
    AnswerFiles({sTags1, sTags2});
    tPromptSetAnswerer([](const std::wstring&, const std::wstring&, long, int) { return wxYES; });
    EXPECT_TRUE(Call(p, "ApplyActionToEntries", {L"SaveTagset", L"allsections:tagged"}));
    // Two windows give two asks. The first path goes to p with its two tags, the second to pOther
    // with its one tag.
    EXPECT_EQ(m_nFileAsks, 2);
    // Counts the line feeds, one for each saved tag. A byte order mark at the start is skipped and
    // does not count as a line.
    auto lines = [](const std::string& s) {
        std::string t = s.rfind("\xEF\xBB\xBF", 0) == 0 ? s.substr(3) : s;
        size_t n = 0;
        for (char c : t)
            n += c == '\n';
        return n;
    };
    EXPECT_EQ(lines(qtest::ReadFile(m_sDir + "/tags1.txt")), 2u);
    EXPECT_EQ(lines(qtest::ReadFile(m_sDir + "/tags2.txt")), 1u);

    // A cancelled label ends the loop over windows with false.
    int nLabelAsks = 0;
    // Returning false is the user's cancel. The counter shows how many windows were asked before
    // the loop ended.
    tPromptSetTextAnswerer([&](const std::wstring&, const std::wstring&, const std::vector<std::wstring>&,
                               std::vector<std::wstring>&) {
        ++nLabelAsks;
        return false;
    });
    EXPECT_FALSE(Call(p, "ApplyActionToEntries", {L"XMLtoXMLMultipass", L"allsections:all"}));
    // Two windows are open, so 1 means that the cancel in the first window also spared the second
    // its question.
    EXPECT_EQ(nLabelAsks, 1);
}

TEST_F(tcSectionInterfaceTest, InstantSnapshotsWriteOnlyTheNamedFormats)
{
    CSection* p = OpenTen();
    const std::string sHome = m_sDir + "/home";
    const char* sOldHome = std::getenv("HOME");
    // The text is copied at once, because the pointer from getenv may no longer be valid after
    // setenv has changed the variable.
    const std::string sOld = sOldHome ? sOldHome : "";
    // The documents folder is derived from the home directory. With this change the snapshots land
    // in the test's own directory and not in the user's.
    setenv("HOME", sHome.c_str(), 1);
    tPromptSetDialogDriver([](wxDialog* pDialog) { pDialog->EndModal(wxID_OK); });
    tPromptSetTextAnswerer([](const std::wstring&, const std::wstring&, const std::vector<std::wstring>&,
                              std::vector<std::wstring>& asTexts) {
        asTexts = {L"label"};
        return true;
    });
    // This action takes the formats as its second argument, so the scope moves to the third place.
    EXPECT_TRUE(Call(p, "ApplyActionToEntries", {L"ExportInstaSnapshots", L"xml,html", L"all"}));
    const std::string sRoot = wxString(GetDefaultAppDocumentsFolder()).utf8_string() + "/Snapshots";
    std::vector<std::string> asFiles;
    wxArrayString asFound;
    wxDir::GetAllFiles(wxString::FromUTF8(sRoot), &asFound);
    for (const wxString& s : asFound)
        asFiles.push_back(wxFileName(s).GetFullName().utf8_string());
    // The order in which a directory is read is not fixed, so the names are sorted before they are
    // compared.
    std::sort(asFiles.begin(), asFiles.end());
    // The comparison is exact: a file in a format that was not named would fail the test. The
    // metadata file is written along with the two formats.
    EXPECT_EQ(asFiles, (std::vector<std::string>{"HistoryMetadata.txt", "Snapshots.html", "Snapshots.xml"}));
    setenv("HOME", sOld.c_str(), 1);
}

TEST_F(tcSectionInterfaceTest, TagSetLinesAreReadByTheirLeadingID)
{
    CSection* p = OpenTen();
    const std::string s1 = std::to_string(Row(p, 1)->GetID()), s3 = std::to_string(Row(p, 3)->GetID()),
                      s5 = std::to_string(Row(p, 5)->GetID());
    // A tab and a word, leading spaces, letters, an unknown ID, and a last
    // line without a line feed.
    const std::wstring sFile = WriteTemp("tags.txt", s1 + "\tword\n  " + s3 + "\nletters\n999999\n" + s5);
    // The lines give row 1, row 3, nothing, nothing and row 5. Leading spaces and text after the
    // number are ignored; a line without a number or with an ID that no entry has is passed over.
    AnswerFiles({sFile});
    p->m_bRefreshListRows = false;
    EXPECT_TRUE(Call(p, "LoadTagset"));
    EXPECT_EQ(TaggedRows(p), (std::vector<int>{1, 3, 5}));
    EXPECT_TRUE(p->m_bRefreshListRows);
    // A missing file changes nothing.
    p->ClearAllTags();
    AnswerFiles({sFile + L".missing"});
    p->m_bRefreshListRows = false;
    Call(p, "LoadTagset");
    EXPECT_TRUE(TaggedRows(p).empty());
    EXPECT_FALSE(p->m_bRefreshListRows);
}

TEST_F(tcSectionInterfaceTest, SnapshotLinesBecomeOriginalsEvenWhilePaused)
{
    CSection* p = OpenTen();
    const unsigned n1 = Row(p, 1)->GetID(), n2 = Row(p, 2)->GetID();
    // Each line is an ID, a tab and the text. The byte order mark stands directly before the first
    // ID, so without skipping it the first snapshot would be lost.
    const std::wstring sFile =
        WriteTemp("snaps.html", "\xEF\xBB\xBF" + std::to_string(n1) + "\t<p>one</p>\n999999\t<p>x</p>\nnot a line\n" +
                                    std::to_string(n2) + "\t<p>tw\xC3\xB6</p>");
    tsSnapshotStore& store = *p->GetSnapshots();
    // A pause of 1 does not keep the file's snapshots out, while a pause of 2 does. In both cases
    // the counter has the same value after loading as before.
    store.m_nPaused = 1;
    AnswerFiles({sFile});
    EXPECT_TRUE(Call(p, "LoadSnapshots"));
    EXPECT_EQ(store.m_nPaused, 1);
    // Two of the four lines count: 999999 is no entry's ID, and the third line does not start with
    // a number.
    EXPECT_EQ(store.m_mapSnapshots.size(), 2u);
    EXPECT_EQ(store.m_mapSnapshots[n1], "<p>one</p>");
    // The text is kept as UTF-8, so the two bytes of the umlaut come back unchanged.
    EXPECT_EQ(store.m_mapSnapshots[n2], "<p>tw\xC3\xB6</p>");
    // Paused twice, the file's snapshots are not taken.
    store.m_mapSnapshots.clear();
    store.m_nPaused = 2;
    AnswerFiles({sFile});
    Call(p, "LoadSnapshots");
    EXPECT_TRUE(store.m_mapSnapshots.empty());
    EXPECT_EQ(store.m_nPaused, 2);
}

TEST_F(tcSectionInterfaceTest, DiffTextsArePreparedAndWrittenAsSafeLiterals)
{
    struct tsCase
    {
        const char* s8;
        const char* sLiteral;
    };
    // Quotes and backslashes get a backslash. The apostrophe, the angle brackets and the ampersand
    // are written by number, because HTML gives them a meaning too. U+2028 and U+2029 count as
    // line ends in older JavaScript, and other letters pass unchanged.
    const tsCase aCases[] = {
        {"plain", "plain"},
        {"a\\b", "a\\\\b"},
        {"say \"hi\" it's", "say \\\"hi\\\" it\\u0027s"},
        {"</script><script>alert(1)</script>", "\\u003c/script\\u003e\\u003cscript\\u003ealert(1)\\u003c/script\\u003e"},
        {"a&b", "a\\u0026b"},
        {"l1\nl2\tx\x01", "l1\\nl2\\tx\\u0001"},
        {"\xE2\x80\xA8|\xE2\x80\xA9", "\\u2028|\\u2029"},
        {"gr\xC3\xBC\xC3\x9F", "gr\xC3\xBC\xC3\x9F"},
    };
    for (const tsCase& c : aCases)
        EXPECT_EQ(tJSONStringLiteral(c.s8), c.sLiteral) << c.s8;

    // A carriage return with its line feed becomes one line feed, and so does a lone carriage
    // return. Texts that differ just in their line ends are then equal.
    EXPECT_EQ(tPrepareDiffText(L"a\r\nb\rc", false), L"a\nb\nc");
    // Without its punctuation the text is "a b  cd", with two spaces left where the full stop was.
    // The pair is then reduced to one space.
    EXPECT_EQ(tPrepareDiffText(L"a, b.  c;d:\x2248", true), L"a b cd");
    // Pairs of spaces are replaced in one pass, so four become two and not one.
    EXPECT_EQ(tPrepareDiffText(L"x    y", true), L"x  y");

    std::wstring sTitle;
    const std::string sPage = tBuildDiffPage(L"same", L"same", sTitle);
    EXPECT_EQ(sTitle, L"IDENTICAL");
    EXPECT_NE(sPage.find("mergely.js"), std::string::npos);
    EXPECT_NE(sPage.find("mergely('lhs', \"same\")"), std::string::npos);
    tBuildDiffPage(L"a.", L"a", sTitle);
    EXPECT_EQ(sTitle, L"Differences");
    // The setting is a global variable. It is on for this one call and reset before the check, so
    // a failure does not leave it on.
    g_bSnapshotDiffStripPunctuation = true;
    tBuildDiffPage(L"a.", L"a", sTitle);
    g_bSnapshotDiffStripPunctuation = false;
    EXPECT_EQ(sTitle, L"IDENTICAL");
    // No entry text can close the script element of the page.
    const std::string sHostile = tBuildDiffPage(L"</script>\\", L"x", sTitle);
    EXPECT_EQ(sHostile.find("</script>\\"), std::string::npos);
}

TEST_F(tcSectionInterfaceTest, DiffOriginalOfAnUnchangedEntryIsIdentical)
{
    CSection* p = OpenTen();
    Select(p, 4);
    tPromptSetNoUserInteraction(true);
    // No snapshot: a message, no page.
    EXPECT_TRUE(Call(p, "DiffOriginal"));
    EXPECT_EQ(g_pHTMLPopup, nullptr);
    // The snapshot is taken from the entry as it is now, so both sides of the comparison come from
    // the same state.
    p->CreateSnapshotOfEntry(p->GetSelectedEntry());
    EXPECT_TRUE(Call(p, "DiffOriginal"));
    ASSERT_NE(g_pHTMLPopup, nullptr);
    EXPECT_EQ(g_pHTMLPopup->GetTitle(), "IDENTICAL");
}

TEST_F(tcSectionInterfaceTest, ChooseSectionAsksOnlyWhenThereIsAChoice)
{
    qtest::tsExportFixtureOptions o;
    o.bEntries = false;
    qtest::tcExportFixture& f = Doc(o);
    int nDialogs = 0;
    std::vector<std::string> asOffered;
    // The driver takes the place of the user: it looks for the first choice control directly in
    // the dialog, notes what it offers and picks the third item. A dialog without one is
    // cancelled, so the test cannot hang.
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        ++nDialogs;
        wxChoice* pChoice = nullptr;
        for (wxWindow* w : pDialog->GetChildren())
            if (!pChoice)
                pChoice = dynamic_cast<wxChoice*>(w);
        if (!pChoice)
            return pDialog->EndModal(wxID_CANCEL);
        for (unsigned i = 0; i < pChoice->GetCount(); ++i)
            asOffered.push_back(pChoice->GetString(i).utf8_string());
        pChoice->SetSelection(2);
        pDialog->EndModal(wxID_OK);
    });
    // Without a document there is nothing to choose from and the result is null. The count of
    // dialogs checked below includes this call, so it must not have asked either.
    EXPECT_EQ(tChooseSection(nullptr, nullptr), nullptr);
    // Two sections in the fixture; a third makes three choices.
    tcLanguage* pThird = f.pRoot->AddLanguage(L"Gr\xFC" L"n", 0);
    EXPECT_EQ(tChooseSection(&f.doc, nullptr), pThird);
    EXPECT_EQ(nDialogs, 1);
    // The offered names are numbered from 1 in the order of the sections, while the selection set
    // above counts from 0. Index 2 is thus "3.", the new section.
    EXPECT_EQ(asOffered, (std::vector<std::string>{"1. English", "2. Arabic", "3. Gr\xC3\xBCn"}));
    // Without a user the fallback, unasked.
    tPromptSetNoUserInteraction(true);
    // The section passed as the second argument comes back, and the count of dialogs stays at 1.
    EXPECT_EQ(tChooseSection(&f.doc, f.pSection2), f.pSection2);
    EXPECT_EQ(nDialogs, 1);
    // One section is taken without asking, whoever runs.
    tPromptSetNoUserInteraction(false);
    qtest::tcExportFixture one(o);
    one.pRoot->RemoveChild(one.pSection2);
    // RemoveChild takes the node out of the tree but does not delete it, so the test has to.
    delete one.pSection2;
    EXPECT_EQ(tChooseSection(&one.doc, nullptr), one.pSection1);
    EXPECT_EQ(nDialogs, 1);
}

TEST_F(tcSectionInterfaceTest, TheDifferencePageKeepsScriptTagsAndBackslashesAsText)
{
    // Both variables are global and are changed below to get a web view that can run scripts.
    const int nOldProvider = g_nHTMLProvider;
    const wxString sOldLib = g_sLibDataPath;
    CSection* p = OpenTen();
    Select(p, 4);
    tcEntry* pEntry = p->GetSelectedEntry();
    ASSERT_NE(pEntry, nullptr);
    pEntry->SetLemmaSign(L"old</script><script>document.title='hit'</script> a\\b");
    // The snapshot is taken between the two headwords. The old text so becomes the left side of
    // the page and the new text the right side.
    p->CreateSnapshotOfEntry(pEntry);
    pEntry->SetLemmaSign(L"new \\\" '</script>");
    // The web view, with the script folder the build made.
    g_nHTMLProvider = 2;
    g_sLibDataPath = wxString::FromUTF8(std::string(QUARN_BIN_DIR) + "/");
    tHTMLPopupClose();
    EXPECT_TRUE(Call(p, "DiffOriginal"));
    ASSERT_NE(g_pHTMLPopup, nullptr);
    EXPECT_EQ(g_pHTMLPopup->GetTitle(), "Differences");
    CHtmlProvider* pView = g_pHTMLPopupProvider;
    ASSERT_NE(pView, nullptr);
    std::string sRight;
    if (pView->SupportsScripts())
        qtest::PumpUntil(
            [&] {
                // The page loads its scripts some time after it is shown. Until the library
                // function exists the expression gives "false", and the loop keeps asking.
                sRight = pView->RunScriptWithResult("typeof $ === 'function' && $('#mergely').mergely('get', 'rhs')");
                return !sRight.empty() && sRight != "false";
            },
            30000);
    // The globals are put back here because the skip below leaves the function at once, and a
    // later line would not be reached.
    g_nHTMLProvider = nOldProvider;
    g_sLibDataPath = sOldLib;
    // The page cannot be judged on a display where the view has no scripts, gave no answer or
    // never loaded the library. That is no failure of the page.
    if (!pView->SupportsScripts() || sRight.empty() || sRight == "false")
        GTEST_SKIP() << "the web view did not run the page on this display";
    // The text is read back from the running page. It must equal the headword with its backslash,
    // quotes and tag, which shows that escaping and unescaping cancel each other out.
    EXPECT_NE(sRight.find("new \\\" '</script>"), std::string::npos) << sRight;
    const std::string sLeft = pView->RunScriptWithResult("$('#mergely').mergely('get', 'lhs')");
    EXPECT_NE(sLeft.find("old</script><script>document.title='hit'</script> a\\b"), std::string::npos) << sLeft;
    // The old headword contains a script that would set the title to "hit". A different title
    // shows that it stayed text.
    EXPECT_NE(pView->RunScriptWithResult("document.title"), "hit");
    // The library must have found the difference, and the next line checks that the page also
    // displays it.
    EXPECT_EQ(pView->RunScriptWithResult("$('#mergely').mergely('changes') > 0"), "true");
    EXPECT_EQ(pView->RunScriptWithResult("document.querySelectorAll('.mergely-changed').length > 0"), "true");
    g_pHTMLPopup->SetSize(0, 0, 900, 400);
    // The view paints some time after its page settled.
    qtest::PumpEvents(2000);
    const std::string sDir = std::string(QUARN_BIN_DIR) + "/../screenshots";
    wxFileName::Mkdir(wxString::FromUTF8(sDir), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    qtest::SaveScreenshot((sDir + "/diff-original.png").c_str());
}

TEST_F(tcSectionInterfaceTest, DashboardAndPreviewLinksReachTheWindowsCommands)
{
    CSection* p = OpenTen();
    tPromptSetNoUserInteraction(true);
    // A dashboard link: a command string naming this window's interface.
    const bool bXML = g_bPreviewXML;
    // The handle text names this window's interface in a command string. The string has the form
    // ",handle,method".
    const std::wstring sHandle = tGetInterfaceHandleText(p->m_pInterfaceSection);
    EXPECT_TRUE(CSection::SectionLinkClick(p, tMakeCommandsHexLink(L"," + sHandle + L",TogglePreviewXML").c_str()));
    EXPECT_EQ(g_bPreviewXML, !bXML);
    // Without the process's token it runs nothing.
    std::wstring sForged = tMakeCommandsHexLink(L"," + sHandle + L",TogglePreviewXML");
    // The token stands at the end of the link, so cutting from its name onward leaves the command
    // itself intact.
    sForged.erase(sForged.find(L"?wqt="));
    CSection::SectionLinkClick(p, sForged.c_str());
    // The first link has switched the value once. Had this one run too, the value would be back at
    // bXML.
    EXPECT_EQ(g_bPreviewXML, !bXML);
    g_bPreviewXML = bXML;

    // Preview and layout commands by name.
    const bool bStamps = p->m_FormatSettings.bTimestamps;
    EXPECT_TRUE(CSection::SectionLinkClick(p, L"vantor://COMMAND/preview_area/toggle_show_timestamps"));
    EXPECT_EQ(p->m_FormatSettings.bTimestamps, !bStamps);
    // Method names in links respect upper and lower case as well, so the setting keeps the value
    // from the call before.
    CSection::SectionLinkClick(p, L"vantor://COMMAND/preview_area/TOGGLE_SHOW_TIMESTAMPS");
    EXPECT_EQ(p->m_FormatSettings.bTimestamps, !bStamps);
    // The answer tells that the link was recognised as a command and not that it did anything: the
    // layout command itself refuses this spelling.
    EXPECT_TRUE(CSection::SectionLinkClick(p, L"vantor://COMMAND/layout/Toggle_Columns_Mode"));

    // A statistics row that does not exist, or is not a number: nothing.
    g_aSubtreeShapes.clear();
    p->m_bRefreshListRows = false;
    EXPECT_TRUE(CSection::SectionLinkClick(p, L"vantor://STATS_FILTER_SUBTREE/3"));
    EXPECT_TRUE(CSection::SectionLinkClick(p, L"vantor://STATS_FILTER_SUBTREE_EXCEPT/x"));
    EXPECT_EQ(p->m_apSorted.size(), 10u);
    // A command no row knows is taken and does nothing.
    s_aSeamCalls.clear();
    EXPECT_TRUE(CSection::SectionLinkClick(p, L"vantor://NO_SUCH_COMMAND/"));
    // An unknown command is still answered with true, so the recorded calls and the row count are
    // what show that nothing was done.
    EXPECT_TRUE(s_aSeamCalls.empty());
    EXPECT_EQ(p->m_apSorted.size(), 10u);
}
