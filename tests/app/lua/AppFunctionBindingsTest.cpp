// The application functions of the scripting API without windows: the
// current-document pointer and field paths, loading on demand through a
// counting IO, references, parents and style fall-backs, field splitting,
// menu and message texts, HTTP on a loopback peer, the corpus and the
// stress-test calls.

#include "lua/vkLuaAPI.h"
#include "lua/vkLuaAppBindings.h"
#include "vkLuaRun.h"

#include "corpus/Corpus.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkLocalisation.h"
#include "services/vkServiceHooks.h"
#include "io/vkIO.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkStyle.h"
#include "options/vkFieldLists.h"
#include "services/vkHTTPAccess.h"
#include "lua/vkLuaOwnership.h"
#include "services/vkLoadGuards.h"
#include "tools/vkToolsUtilities.h"
#include "vkCaptureStdout.h"
#include "vkExportFixture.h"
#include "vkLoopbackPeer.h"
#include "vkTestSupport.h"

#include <tolua++.h>
#include <wx/dialog.h>

#include <gtest/gtest.h>

#include <memory>

#include <string>

namespace qappfn
{
using qtest::ExpectLuaCases;
using qtest::RunLua;

// The void pointer carries no type, so sType alone tells the bindings what the object is. A wrong
// name still compiles, and the script would then treat the object as something else.
void tPublishApp(lua_State* L, const char* sName, void* p, const char* sType)
{
    tLuaPushUserType(L, p, sType);
    lua_setglobal(L, sName);
}

// Counts the loads it is asked for; a load can run a script inside itself.
class tcCountingIO : public tcIO
{
public:
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return "counting"; }
    // The load is counted before the nested script runs, and bInvalidated is written after it. A
    // test can therefore look at the state as it is in the middle of a load, and still choose how
    // that load ends.
    bool LoadEntry(tcNode*, bool& bInvalidated, bool) override
    {
        ++nEntryLoads;
        // The nested script runs on the same Lua state whose outer call is still active. Its
        // result goes into sInsideLoad, because the outer script never sees it.
        if (L && !sDuringLoad.empty())
            sInsideLoad = RunLua(L, sDuringLoad).Text();
        bInvalidated = bInvalidate;
        return bOK;
    }
    // bReport is flipped rather than set, which shows that the caller's value went in and the
    // changed one came back. With false going in the script reads true, and with true going in it
    // reads false.
    bool LoadAll(tcLanguage* pSection, bool, tcNode*, bool& bCancelled, bool& bReport) override
    {
        ++nAllLoads;
        pLastSection = pSection;
        bCancelled = bCancel;
        bReport = !bReport;
        return bOK;
    }
    int nEntryLoads = 0, nAllLoads = 0;
    // Starts as a non-null marker, so a call with a null section can be told from no call at all.
    // It is only compared, never dereferenced.
    tcLanguage* pLastSection = reinterpret_cast<tcLanguage*>(1);
    // The defaults describe a load that succeeds, keeps its entry and isn't cancelled. A test
    // switches one of them at a time to get each other outcome.
    bool bOK = true, bInvalidate = false, bCancel = false;
    lua_State* L = nullptr;
    // An empty sDuringLoad means that loads run no script. sInsideLoad keeps the text of the last
    // nested run.
    std::string sDuringLoad, sInsideLoad;
};

// Each test gets a fresh document and a fresh Lua state, with the document's main objects
// published as globals. The scripts below rely on these names: doc, apple, bank1, section1,
// entryType, senseType and lemmaAttr.
class LuaAppFunctions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The document must be current before a script runs, because look-ups such as GetParentID
        // take no document argument and answer from the context.
        g_App.AppSetDoc(&f.doc);
        pApple = f.Find(f.pSection1, L"apple");
        pBank1 = f.Find(f.pSection1, L"bank", 1);
        tPublishApp(state.L, "doc", &f.doc, "tcDocument");
        tPublishApp(state.L, "apple", pApple, "tcEntry");
        tPublishApp(state.L, "bank1", pBank1, "tcEntry");
        tPublishApp(state.L, "section1", f.pSection1, "tcLanguage");
        tPublishApp(state.L, "entryType", f.pEntryElement, "tcElement");
        tPublishApp(state.L, "senseType", f.pSenseElement, "tcElement");
        tPublishApp(state.L, "lemmaAttr", f.pLemma, "tcAttribute");
    }
    void TearDown() override
    {
        // The counting IO is a local of its test body and is already gone when this runs, so the
        // context must drop its pointer to it here.
        g_App.AppSetIO(nullptr);
        // The document belongs to the fixture, so the context has to let go of it before the
        // fixture is destroyed. One test has already done this itself, and the call then runs with
        // no current document.
        g_App.AppDeleteDoc();
        // The flag is a global that outlives the test. Left true by a script, it would make every
        // load request in later tests refuse.
        g_bInRequestLoad = false;
    }
    qtest::tcExportFixture f;
    // Declared after the export fixture and so destroyed before it: the Lua state goes while the
    // objects its globals point to still exist.
    qtest::tcApiState state;
    tcEntry* pApple = nullptr;
    tcEntry* pBank1 = nullptr;
};
}
using namespace qappfn;

TEST_F(LuaAppFunctions, CurrentDocumentPointerFollowsTheContextAndHoldsAnAssignment)
{
    ExpectLuaCases(state.L, {
        {"return g_pDoc == doc, rawequal(g_pDoc, doc)", "true,true"},
        {"g_pDoc = nil return g_pDoc", "nil"},
        {"g_pDoc = 5", "error: invalid type in variable assignment."},
        {"g_pDoc = doc return g_pDoc == doc", "true"},
    });
    // Assigning nil leaves the document open in the context.
    RunLua(state.L, "g_pDoc = nil");
    // The script's assignment changes only what g_pDoc reads, not which document the application
    // has open.
    EXPECT_EQ(g_App.GetCurrentDoc(), &f.doc);
    // Once the context's document goes, the pointer reads nil; a new one is
    // followed again.
    g_App.AppDeleteDoc();
    EXPECT_EQ(RunLua(state.L, "return g_pDoc").Text(), "nil");
    g_App.AppSetDoc(&f.doc);
    // The last assignment from a script was nil, so true here shows that a newly set context
    // document replaces a value the script had assigned.
    EXPECT_EQ(RunLua(state.L, "return g_pDoc == doc").Text(), "true");
}

TEST_F(LuaAppFunctions, ReplacingNodesAndFieldPathRecords)
{
    // A sense of apple becomes an entry-typed node in its place.
    tcNode* pSense = nullptr;
    // The loop condition ends the search at the first sense, so later senses of apple stay
    // untouched.
    for (unsigned i = 0; i < pApple->GetNumChildren() && !pSense; ++i)
        if (pApple->GetChild(static_cast<int>(i))->GetElement() == f.pSenseElement)
            pSense = pApple->GetChild(static_cast<int>(i));
    ASSERT_NE(pSense, nullptr);
    tPublishApp(state.L, "sense", pSense, "tcNode");
    // Taken before the replacement, so that the check after it can tell replacing from adding: the
    // new node has to take the old one's place.
    const unsigned nChildren = pApple->GetNumChildren();
    // The order matters. The nil cases come first and must leave the node alone; the second case
    // then replaces it, after which the global sense refers to the old node, so no later script
    // uses it.
    ExpectLuaCases(state.L, {
        {"return tDoReplaceNode(nil, sense, entryType), tDoReplaceNode(doc, nil, entryType), "
         "tDoReplaceNode(doc, sense, nil)",
         "nil,nil,nil"},
        {"local n = tDoReplaceNode(doc, sense, senseType) return n ~= nil, n ~= sense, n:GetParent() == apple",
         "true,true,true"},
        {"tCreateDefaultDTDwqDatabase(nil) return 1", "1"},
    });
    EXPECT_EQ(pApple->GetNumChildren(), nChildren);

    // A path read from a list changes the record it came from.
    std::vector<tcFieldsList> aLists;
    tBuildFieldsListToDepth(aLists, f.pEntryElement, true, true, 3, nullptr);
    ASSERT_FALSE(aLists.empty());
    tPublishApp(state.L, "lists", &aLists, "vector<tcFieldsList>");
    // Read before the script appends a step. If the first path has 2 steps, the script must report
    // 3 for the record it holds and still 2 for a fresh read of lists[0].
    const size_t nSteps = aLists[0].aFields.size();
    // The first case also guards the second, which appends a[0] and so needs a path with at least
    // one step. A search that finds nothing gives -1 for a single field and an empty list for
    // several.
    ExpectLuaCases(state.L, {
        {"local r = lists[0] return r.aFields:size() > 0", "true"},
        // An element read from a list is a copy; its own path list is the
        // record's, not a copy.
        {"local r = lists[0] local a = r.aFields a:push_back(a[0]) return r.aFields:size(), lists[0].aFields:size()",
         (std::to_string(nSteps + 1) + "," + std::to_string(nSteps)).c_str()},
        {"lists[0].aFields = nil", "error: invalid type in variable assignment."},
        {"return tFindField(lists, 4, 1) >= 0, tFindField(lists, 999, 0), tFindFields(lists, 999, 0):size()",
         "true,-1,0"},
    });
}

TEST_F(LuaAppFunctions, LoadingOnDemandThroughTheCurrentIO)
{
    // Without an IO everything counts as loaded.
    ExpectLuaCases(state.L, {
        {"return tRequestLoad(nil), tRequestLoad(apple), tRequestLoadSafe(apple)", "false,true,true"},
        {"return tRequestLoadAll()", "1,false"},
    });
    tcCountingIO io;
    // Setting the state alone starts no nested script, since sDuringLoad is still empty. The first
    // group of cases therefore sees plain loads.
    io.L = state.L;
    g_App.AppSetIO(&io);
    // The cases share the flag and the counters, so their order counts. The one that sets
    // g_bInRequestLoad has to come after the loads that should succeed.
    ExpectLuaCases(state.L, {
        {"return tRequestLoad(apple), g_bInRequestLoad", "true,false"},
        {"return tRequestLoadAll()", "1,true"},
        {"return tRequestLoadAll(section1, false, nil, true)", "1,false"},
        // A script that sets the flag makes all three refuse.
        {"g_bInRequestLoad = true return tRequestLoad(apple), tRequestLoadSafe(apple), tRequestLoadAll()",
         "false,false,-1,false"},
        {"g_bInRequestLoad = 'yes'", "error: invalid type in variable assignment."},
    });
    // Only the first case reaches LoadEntry, and only the second and third reach LoadAll. The
    // refused calls are turned away before the IO, so they add nothing to the counts.
    EXPECT_EQ(io.nEntryLoads, 1);
    EXPECT_EQ(io.nAllLoads, 2);
    EXPECT_EQ(io.pLastSection, f.pSection1);
    // The script left the flag true, and its later assignment of 'yes' failed without changing it.
    // Without this reset the next load would be refused before its nested script could run.
    g_bInRequestLoad = false;

    // Inside a load, a script's own load is refused with a visible warning.
    io.sDuringLoad = "return g_bInRequestLoad, tRequestLoad(bank1), tRequestLoadAll()";
    // The outer load must still succeed although both requests made inside it are refused.
    const std::string sLog = qtest::tCaptureStdout([&] { EXPECT_EQ(RunLua(state.L, "return tRequestLoad(apple)").Text(), "true"); });
    // In order: the flag is set while loading, the entry load is refused, and the full load gives
    // -1 with its report value still false, because LoadAll was never entered to flip it.
    EXPECT_EQ(io.sInsideLoad, "true,false,-1,false");
    EXPECT_NE(sLog.find("re-entry"), std::string::npos) << sLog;
    // Otherwise each entry load below would run the nested script again.
    io.sDuringLoad.clear();

    // Failure, cancel and a replaced entry.
    io.bInvalidate = true;
    // The IO itself reports success here. An entry replaced during its load still counts as a
    // failed request, since the caller's pointer no longer stands for it.
    EXPECT_EQ(RunLua(state.L, "return tRequestLoad(apple)").Text(), "false");
    io.bInvalidate = false;
    io.bCancel = true;
    // Cancelling gives 0 even though LoadAll returned true, which keeps it apart from 1 for a
    // finished load and -1 for a failed or refused one.
    EXPECT_EQ(RunLua(state.L, "return tRequestLoadAll()").Text(), "0,true");
    io.bCancel = false;
    io.bOK = false;
    // Failure and refusal both give -1, but here the second value is true: the IO was really
    // called and flipped it.
    EXPECT_EQ(RunLua(state.L, "return tRequestLoad(apple), tRequestLoadAll()").Text(), "false,-1,true");
}

TEST_F(LuaAppFunctions, ReferencesParentsStylesAndNilArguments)
{
    // apple points to bank 1; a second reference to bank 1 lists it once.
    f.AddReference(pApple, pBank1);
    // The link was added directly in the document, so the section's reference cache has to be
    // rebuilt before bank1 can list apple as an incoming reference.
    f.pSection1->m_bRebuildRefCache = true;
    std::unique_ptr<tcStyles> pOwnedStyles = std::make_unique<tcStyles>(L"plain");
    tcStyles* pStyles = pOwnedStyles.get();
    tLuaMarkScriptOwned(pStyles);
    tPublishApp(state.L, "styles", pStyles, "tcStyles");
    // Both lists go into the first call already holding bank1. The outgoing one ends with a single
    // bank1 and the incoming one ends empty, so old contents don't pass for results. In the style
    // cases the Helper calls return empty text where the plain calls fall back to a default;
    // without any styles the font still falls back to Arial, but the colour is empty.
    ExpectLuaCases(state.L, {
        {"local o, i = vector_tcEntry__(), vector_tcEntry__() o:push_back(bank1) i:push_back(bank1) "
         "tGetRelatedReferences(apple, o, i) return o:size(), o[0] == bank1, i:size()",
         "1,true,0"},
        {"local o, i = vector_tcEntry__(), vector_tcEntry__() tGetRelatedReferences(bank1, o, i) "
         "return o:size(), i:size(), i[0] == apple",
         "0,1,true"},
        {"local o = vector_tcEntry__() tGetRelatedReferencesOutgoing(apple, o) return o:size()", "1"},
        {"tGetRelatedReferences(apple, nil, vector_tcEntry__())", "error: error in function 'tGetRelatedReferences'"},
        {"return GetParentID(2), GetParentID(4), GetParentID(999), GetParentID(-1)", "-1,2,-1,-1"},
        {"return GetStyleFont(styles, 4), GetStyleFont(styles, 4, 1), GetStyleFontHelper(styles, 4)", "Arial,Arial,"},
        {"return GetStyleColour(styles, 4), GetStyleColour(styles, 4, -1, 'ff0000'), GetStyleColourHelper(styles, 4, -1, true)",
         "909090,ff0000,"},
        {"return GetStyleFont(nil, 4), GetStyleColour(nil, 4), GetIOFlags(nil)", "Arial,,0"},
        {"AutoAddRequiredChildren(nil) AutoAddRequiredChild(nil, senseType) AutoAddRequiredChild(apple, nil, true) "
         "return 1",
         "1"},
        {"return tAddAttribute(nil, entryType, 'X', 0, 2, ''), tAddAttribute(doc, nil, 'X', 0, 2, '')", "nil,nil"},
        {"return MayAddChild(apple, senseType), tIsHeadword(apple, lemmaAttr)", "true,true"},
        {"return tRequestModify(nil, false), tRequestModify(apple, false)", "false,true"},
    });
    // Without a current document the schema look-ups answer nothing.
    g_App.AppDeleteDoc();
    // The same ID 4 gave parent 2 above. Without a document it gives -1, the same answer as for an
    // unknown ID.
    ExpectLuaCases(state.L, {
        {"return GetParentID(4), GetStyleColourHelper(styles, 4, -1, true)", "-1,"},
        {"AutoAddRequiredChildren(apple) return 1", "1"},
    });
}

TEST_F(LuaAppFunctions, SplittingAFieldIntoSeveralElements)
{
    struct tsCase
    {
        const wchar_t* sValue;
        // Lua source, quotes included, which is pasted into the script. In the second case {|}
        // stands between two separators, so both the semicolon and the comma split the text.
        const char* sSeparators;
        // Also pasted in as Lua source, so nil here is the Lua value and not a text.
        const char* sSkip;
        // Counts the split entry itself as well as the new ones, so 1 means that nothing was split
        // off.
        int nEntriesAfter;
        const char* sFirst;
    };
    // Entries named by the split parts, each as a sibling of the first.
    const tsCase aCases[] = {
        {L"one;two", "';'", "nil", 2, "one"},
        {L"one;two,three", "';{|},'", "nil", 3, "one"},
        {L"nothing", "';'", "nil", 1, "nothing"},
    };
    for (const tsCase& c : aCases)
    {
        tcEntry* pEntry = f.AddEntry(f.pSection2, c.sValue);
        tPublishApp(state.L, "e", pEntry, "tcEntry");
        // Taken after the entry was added, and afresh for each case because entries from earlier
        // cases stay in the section. For "one;two,three" the count grows by 2, and the 1 added
        // below for the entry itself gives 3.
        const int nBefore = f.pSection2->GetNumEntries();
        const std::string sScript = std::string("return tSplitField(doc, e, entryType, lemmaAttr, ") + c.sSeparators +
                                    ", " + c.sSkip + ")";
        // True is expected even for a value without a separator: having nothing to split is not a
        // failure.
        EXPECT_EQ(RunLua(state.L, sScript).Text(), "true") << sScript;
        EXPECT_EQ(f.pSection2->GetNumEntries() - nBefore + 1, c.nEntriesAfter) << sScript;
        // The original entry keeps the first part, and the siblings take the rest.
        EXPECT_EQ(wxString(pEntry->GetLemmaSign()).ToStdString(), c.sFirst) << sScript;
    }
    // The global e still names the entry of the last case. The second script passes a list of
    // attributes in place of a single one, and the list must come back with its one element.
    ExpectLuaCases(state.L, {
        {"return tSplitField(nil, e, entryType, lemmaAttr, ';')", "false"},
        {"local a = vector_tcAttribute__() a:push_back(lemmaAttr) return tSplitField(doc, e, entryType, a, ';'), a:size()",
         "true,1"},
    });
}

TEST_F(LuaAppFunctions, MenuAndMessageTextsAndTheLog)
{
    // Many of these functions return their text argument after the result. Lua cuts a call to its
    // first value unless it stands last in the list, so three calls give "OK,A,x,x", with only the
    // last one showing both values. In the menu cases the part from /mac/ up to the tab is dropped
    // and the shortcut after the tab is kept.
    ExpectLuaCases(state.L, {
        {"return EscapeMenuString('Save & Close'), UnEscapeMenuString('Save && Close')", "Save && Close,Save & Close"},
        {"return EscapeMenuString('Plain'), UnEscapeMenuString('Plain')", "Plain,Plain"},
        {"return ProcessMenuString('&Open/mac/Open &File\\tCtrl+O')", "&Open\tCtrl+O,&Open/mac/Open &File\tCtrl+O"},
        {"return ProcessMenuString('&Quit\\tCtrl+Q')", "&Quit\tCtrl+Q,&Quit\tCtrl+Q"},
        {"return ProcessButtonString('OK'), ProcessMessageBoxString('A/mac/B'), ProcessMultiPlatformStringGeneric('x')",
         "OK,A,x,x"},
        {"return tLoadBitmap('picture.PNG')", "0,picture.PNG"},
        {"return tostring(tGetBitmap(0) ~= nil), tostring(tGetBitmap(-5) ~= nil)", "true,true"},
        {"AppendMenuItem(nil, 1, 'L', '') return 1", "1"},
        {"return AppendMenuItem(nil, 1, 'Label', '')", "Label,"},
        {"return tExecJavascript('1+1')", ",1+1"},
    });
    // With interaction off, the message box writes its text to standard output instead of waiting
    // for a click, which lets the capture below check it. The setting is global and has to be
    // switched back afterwards.
    tPromptSetNoUserInteraction(true);
    const std::string sLog = qtest::tCaptureStdout([&] {
        EXPECT_EQ(RunLua(state.L, "tMessageBox('Saved 3 entries') tLuaLog('50% done') tLuaBreakpoint('here') return 1")
                      .Text(),
                  "1");
    });
    tPromptSetNoUserInteraction(false);
    EXPECT_NE(sLog.find("MSG:Saved 3 entries"), std::string::npos) << sLog;
    // The percent sign has to arrive unchanged, which shows that the script's text isn't used as a
    // format string.
    EXPECT_NE(sLog.find("LUA: 50% done"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("LuaBreakpoint: here"), std::string::npos) << sLog;
    EXPECT_FALSE(luaapp::tLuaDebuggerAttached());
}

TEST_F(LuaAppFunctions, AScriptsMessageBoxWithoutATitleIsTitledWithTheApplicationName)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "no display";
    std::vector<wxString> asTitles;
    // The driver has to end each dialog itself, or the modal box would wait for a user. It notes
    // the title first.
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        asTitles.push_back(pDialog->GetTitle());
        pDialog->EndModal(wxID_OK);
    });
    EXPECT_EQ(RunLua(state.L, "tMessageBox('Saved') tMessageBox('Saved', '') tMessageBox('Saved', 'Export', 2048) "
                              "return 1")
                  .Text(),
              "1");
    // The driver refers to the local list of titles, so it must be removed before that list goes
    // out of scope.
    tPromptSetDialogDriver(nullptr);
    // Looked up through the same localisation key, so the expectation holds whatever name the
    // loaded texts give.
    const wxString sAppName(g_LocEngine.FindTranslation("APPLICATION_NAME"));
    EXPECT_EQ(asTitles, (std::vector<wxString>{sAppName, sAppName, L"Export"}));
}

TEST_F(LuaAppFunctions, AScriptsLongBoxAndLogTextsAreCutBeforeTheyAreShown)
{
    tPromptSetNoUserInteraction(true);
    const std::string sLog = qtest::tCaptureStdout([&] {
        // The same million characters serve as box text, box title and log text, so each of the
        // three has to be cut.
        EXPECT_EQ(RunLua(state.L, "local s = string.rep('x', 1000000) tMessageBox(s, s) tLuaLog(s) return 1").Text(),
                  "1");
    });
    tPromptSetNoUserInteraction(false);
    // A single uncut text would already exceed this limit about thirty times over.
    EXPECT_LT(sLog.size(), 32768u);
    EXPECT_NE(sLog.find("LUA: xxxx"), std::string::npos) << sLog.substr(0, 200);
    EXPECT_NE(sLog.find("MSG:"), std::string::npos) << sLog.substr(0, 200);
    // 1000000 - 995904 = 4096, so 4096 characters are kept and the note gives the number left out.
    EXPECT_NE(sLog.find(" (995904 more characters)"), std::string::npos) << sLog.substr(0, 200);
}

TEST_F(LuaAppFunctions, FetchingURLsFromALoopbackPeer)
{
    qtest::tcLoopbackPeer peer;
    // The explicit length keeps the zero byte and what follows it; built from the literal alone,
    // the body would end after "ab". The script then checks that all 5 bytes arrive.
    qtest::tsPeerReply reply = qtest::tsPeerReply::Text(std::string("ab\0cd", 5));
    reply.aHeaders.push_back({"X-Test", "yes"});
    peer.SetDefaultReply(reply);
    tPublishApp(state.L, "unused", nullptr, "tcDocument");
    const std::string sURL = peer.URL("/page");
    // The peer's address is known only at run time, so it reaches the scripts as a global instead
    // of being written into them.
    lua_pushstring(state.L, sURL.c_str());
    lua_setglobal(state.L, "url");
    // Response headers are appended to the list passed in, so 'kept' stays at index 0. The ftp and
    // file addresses give an empty body, followed by the address unchanged.
    ExpectLuaCases(state.L, {
        {"return tCURLInit(), tCURLInit()", "true,true"},
        {"local body, u = tGetURL(url) return #body, body == 'ab\\0cd', u == url", "5,true,true"},
        {"local h = vector_string_() h:push_back('kept') tGetURL(url, h, 5) local found = false "
         "for i = 0, h:size() - 1 do if string.find(h[i], 'X-Test: yes', 1, true) then found = true end end "
         "return h[0], found",
         "kept,true"},
        {"return tGetURL('ftp://127.0.0.1/x')", ",ftp://127.0.0.1/x"},
        {"return tGetURL('file:///etc/passwd')", ",file:///etc/passwd"},
        // Releasing from a script leaves the program's HTTP access in place.
        {"tCURLDone() local body = tGetURL(url) return #body", "5"},
    });
    EXPECT_TRUE(g_bCURLInitialized);
    // Three cases fetch from the peer: the plain one, the one with headers and the one after
    // tCURLDone. The ftp and file cases name other targets.
    EXPECT_GE(peer.NumRequests(), 3u);
}

TEST_F(LuaAppFunctions, CorpusTextsAndStressTestCalls)
{
    const std::string sDir = qtest::MakeTempDir("lua-corpus");
    qtest::WriteFile(sDir + "/a.txt", "some text");
    CCorpus corpus(&f.doc, f.pSection1, L"English");
    tPublishApp(state.L, "corpus", &corpus, "CCorpus");
    lua_pushstring(state.L, (sDir + "/a.txt").c_str());
    lua_setglobal(state.L, "path");
    // All cases work on one corpus, in order. The second AddText yields nil and adds nothing, so
    // the count is still 1 when the removals with an index out of range, or with nil, are tried.
    // Only the removal of a real text brings it to 0.
    ExpectLuaCases(state.L, {
        {"local t, p, m = corpus:AddText(path, 'text/plain', '', false, 'en', 'UTF-8') "
         "return t ~= nil, p == path, m, corpus:GetNumTexts()",
         "true,true,text/plain,1"},
        {"local t, p = corpus:AddText(path, 'text/plain', '', false, 'en', 'UTF-8', 'x') return t, p == path",
         "nil,true"},
        {"return corpus:GetText(-1), corpus:GetText(1), corpus:GetText(0) ~= nil", "nil,nil,true"},
        {"corpus:RemoveTextByIndex(-1) corpus:RemoveTextByIndex(5) corpus:RemoveTextByText(nil) "
         "return corpus:GetNumTexts()",
         "1"},
        {"corpus:RemoveTextByText(corpus:GetText(0)) return corpus:GetNumTexts()", "0"},
        {"return CCorpus.GetNumTexts(nil)", "error: invalid 'self' in function 'GetNumTexts'"},
    });
    const std::string sLog = qtest::tCaptureStdout([&] {
        ExpectLuaCases(state.L, {
            {"return tStressTests_AddProgrammedAction(100, 'MONKEY_NOSUCH', 'arg')", "MONKEY_NOSUCH,arg"},
            {"tStressTestsStart() tStressTestsStop() return 1", "1"},
        });
    });
    EXPECT_NE(sLog.find("unknown action 'MONKEY_NOSUCH'"), std::string::npos) << sLog;
    // A filled hook takes the action.
    std::wstring sQueued;
    // The hook writes to a local string, so it has to be cleared again before the test ends.
    tServiceHooks().StressTests.fAddAction = [&](unsigned nAt, const std::wstring& s, const std::wstring&) {
        sQueued = std::to_wstring(nAt) + L":" + s;
        return true;
    };
    RunLua(state.L, "tStressTests_AddProgrammedAction(-1, 'MONKEY_ENTRYNEW', '')");
    tServiceHooks().StressTests.fAddAction = nullptr;
    // The script's -1 reaches the hook as an unsigned value: 2^32 - 1 = 4294967295.
    EXPECT_EQ(sQueued, L"4294967295:MONKEY_ENTRYNEW");
}

// The script calls that stand for the Tools menu's stress-test items reach
// the stress-test system as the items do, and write the same lines whether
// or not the build has the system.
TEST_F(LuaAppFunctions, StressTestCallsDoWhatTheirToolsItemsDo)
{
    struct tsCase
    {
        const char* sLua;
        // The menu item's own handler, called directly for comparison with the script call.
        void (*fnItem)();
    };
    const tsCase aCases[] = {
        {"tStressTestsStart()", &Tools_StartStressTests},
        {"tStressTestsStop()", &Tools_StopStressTests},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sLua);
        // Empty hooks stand for a build without the stress-test system, filled ones for a build
        // with it.
        for (const bool bHooked : {false, true})
        {
            int nStarts = 0, nStops = 0;
            if (bHooked)
            {
                tServiceHooks().StressTests.fStart = [&] { ++nStarts; };
                tServiceHooks().StressTests.fStop = [&] { ++nStops; };
            }
            const std::string sScriptLog = qtest::tCaptureStdout([&] { RunLua(state.L, c.sLua); });
            // The counters keep running through both calls, so the script's share is saved before
            // the menu item runs. For a hooked start this is 1, the total then becomes 2, and 2 -
            // 1 leaves 1 for the item.
            const int nScriptStarts = nStarts, nScriptStops = nStops;
            const std::string sItemLog = qtest::tCaptureStdout([&] { c.fnItem(); });
            // The hooks refer to counters that live only for this pass, so they are emptied before
            // the next one.
            tServiceHooks().StressTests.fStart = nullptr;
            tServiceHooks().StressTests.fStop = nullptr;
            EXPECT_EQ(nScriptStarts, nStarts - nScriptStarts) << "hooked " << bHooked;
            EXPECT_EQ(nScriptStops, nStops - nScriptStops) << "hooked " << bHooked;
            // The two comparisons above would also hold if neither call did anything. This one
            // demands exactly one hook call when hooked, and none otherwise.
            EXPECT_EQ(nScriptStarts + nScriptStops, bHooked ? 1 : 0);
            // The notice has to appear exactly when no hook is set, so both a missing and a
            // needless one fail.
            EXPECT_EQ(sScriptLog.find("this build has no stress-test system") != std::string::npos, !bHooked)
                << sScriptLog;
            EXPECT_EQ(sItemLog.find("this build has no stress-test system") != std::string::npos, !bHooked)
                << sItemLog;
        }
    }
}
