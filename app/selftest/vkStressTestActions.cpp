/*
 * Holds the built-in tables of monkey actions, menu commands and options, and combines them with
 * the stored settings into the global lists of a run. tStressTestInitActions refills g_aActions
 * and g_aMenuCommandActions; tStressTestOptions_Apply calls it and then marks further actions as
 * disabled. tStressTestOptions is the interactive way in: it declares the options, shows the
 * dialog while the run is paused and applies the result. Action ids tie the action table, the
 * switch groups and the configured weights together, so a changed id has to be changed in all
 * three.
 */
#include "selftest/vkStressTestSystem.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "options/vkDlgProperties.h"
#include "settings/vkOptions.h"

#include <wx/dialog.h>

#include <memory>

namespace
{
// One built-in action. The id is the key for the switches and for g_mapConfiguredActionWeights,
// the name is what tStressTestFindAction compares, and the weight applies when the map has no
// entry for the id.
struct tsActionRow
{
    int id;
    const wchar_t* name;
    int weight;
};

// Registration order; the position of a record is not its id.
const tsActionRow s_aActionRows[] = {
    {0, L"LOADALL", 5},
    {1, L"NEXTWINDOW", 8},
    {2, L"TOGGLE_TABBEDVIEW", 3},
    {3, L"SELECTENTRY", 8},
    {4, L"MONKEY_SECTION_SELECTENTRY", 8},
    {5, L"MONKEY_SECTION_QUICKSEARCH", 3},
    {6, L"MONKEY_SECTION_MRU", 5},
    {7, L"MONKEY_SECTION_BILINGUALREFS", 5},
    {9, L"SELECT_FIRST_ENTRY", 6},
    {10, L"SELECT_LAST_ENTRY", 7},
    {11, L"NEWENTRY", 32},
    {12, L"NEWENTRY_COMPLEX", 32},
    {8, L"MONKEY_SECTION_DELETE_MULTI", 5},
    {13, L"DELETEENTRY", 10},
    {14, L"TOGGLEINCOMPLETE", 3},
    {15, L"CREATEXREF", 15},
    {16, L"MONKEY_ADDREFSENSE", 9},
    {17, L"DELETE_REFERENCED_ENTRY", 15},
    {18, L"DELETE_REFERENCED_NODE", 5},
    {19, L"NEWTE", 38},
    {20, L"NEWDEF", 32},
    {21, L"SETATTR", 35},
    {22, L"F1ATTR", 35},
    {23, L"F2ATTR", 12},
    {24, L"MONKEY_TRIM_LONG_LEMMASIGNS", 10},
    {25, L"SELECTSUBELEMENT", 40},
    {26, L"DELETESUBELEMENT", 15},
    {27, L"SAVE", 5},
    {28, L"CLOSE", 1},
    {30, L"CLOSE_APPLICATION", 0},
    {31, L"MONKEY_FILTER_CLEAR_CONDITIONS", 8},
    {32, L"MONKEY_FILTER_TICK_CONDITIONS_I", 12},
    {33, L"MONKEY_FILTER_TICK_CONDITIONS_E", 8},
    {34, L"FILTER_INCLUDE", 10},
    {35, L"FILTER_EXCLUDE", 8},
    {36, L"FILTER_UNAPPLY", 15},
    {37, L"FILTER_GOTO", 5},
    {38, L"FILTER_TAG", 5},
    {39, L"FILTER_UNTAG", 5},
    {40, L"FILTER_TOGGLE_AUTOCHECK", 3},
    {41, L"MONKEY_F3_SEARCH", 6},
    {42, L"MONKEY_SORTBY", 10},
    {43, L"MONKEY_SORTBY_CLEAR", 15},
    {44, L"MONKEY_DLGFIND", 7},
    {45, L"MONKEY_DLGREPLACE", 8},
    {46, L"MONKEY_DLGREPLACE_ATTACHONLY", 8},
    {47, L"MONKEY_F6_SEARCH", 15},
    {48, L"MONKEY_F6_CREATE_FILE", 19},
    {49, L"CORPUS_REMOVE_FILE", 5},
    {50, L"MONKEY_F6_TOGGLE_AUTOSEARCH", 10},
    {51, L"MONKEY_MENUCOMMAND", 45},
    {52, L"MONKEY_SECTIONCMD", 3},
    {53, L"MONKEY_PREVIEWCLICK", 30},
    {54, L"MONKEY_INDEXBY", 10},
    {55, L"MONKEY_CHANGEOPTION", 3},
    {56, L"MONKEY_CLOSEOPENDIALOGS", 15},
    {57, L"FRAME_MAXIMIZE", 2},
    {58, L"FRAME_UNMAXIMIZE", 2},
    {59, L"FRAME_MINIMIZE", 1},
    {60, L"FRAME_UNMINIMIZE", 2},
    {61, L"MONKEY_EXPORTXML", 4},
    {62, L"MONKEY_EXPORTHTML", 4},
    {63, L"MONKEY_EXPORTRTF", 4},
    {64, L"EXPORT_TEXT", 4},
    {65, L"EXPORT_INDEX", 4},
    {66, L"EXPORT_LEMMASIGNS", 4},
    {67, L"TREEVIEW_TOGGLE", 5},
    {68, L"TREEVIEW_RIGHTCLICK", 75},
    {69, L"MONKEY_TREEVIEW_DRAGANDDROP", 10},
    {70, L"NODE_EDITMENU", 30},
    {71, L"MONKEY_FAKE_IDLE", 1},
    {72, L"MONKEY_STYLES", 2},
    {73, L"MONKEY_SORT_FUZZTEST", 2},
    {74, L"MONKEY_SET_ZERO_ID", 0},
    {75, L"MONKEY_USERS", 2},
    {76, L"MONKEY_USERS", 2},
    {29, L"QUEUE_SCRIPTED", 51},
    {77, L"F1_XML", 50},
    {78, L"ADD_TEXT_NODE", 100},
};

// One menu command. The repeat count is the number of copies that go into the list, so it acts as
// the weight, while the copies themselves carry weight 1.
struct tsMenuRow
{
    const wchar_t* name;
    int id;
    int repeat;
};

const tsMenuRow s_aMenuRows[] = {
    {L"Help_About", 5014, 1},
    {L"File_Close", 26003, 1},
    {L"File_Save", 26004, 1},
    {L"Network_Update", 26984, 5},
    {L"File_Backup", 26009, 1},
    {L"Edit_Find", 26030, 1},
    {L"Edit_Replace", 26032, 1},
    {L"Edit_Restore", 26031, 5},
    {L"Edit_NextFiltered", 26033, 1},
    {L"Edit_TagEntry", 26034, 1},
    {L"TAG_ALLSECTIONS_TAGALL", 26035, 1},
    {L"TAG_ALLSECTIONS_TAGRANGE", 26036, 1},
    {L"TAG_ALLSECTIONS_CLEARALLTAGS", 26037, 10},
    {L"TAG_ALLSECTIONS_INVERTTAGS", 26038, 1},
    {L"TAG_ALLSECTIONS_FILTERTAGGED", 26039, 1},
    {L"TAG_CURRENTSECTION_TAGALL", 26040, 1},
    {L"TAG_CURRENTSECTION_TAGRANGE", 26041, 1},
    {L"TAG_CURRENTSECTION_CLEARALLTAGS", 26042, 7},
    {L"TAG_CURRENTSECTION_INVERTTAGS", 26043, 1},
    {L"TAG_CURRENTSECTION_FILTERTAGGED", 26044, 1},
    {L"Edit_ShowTagged", 26046, 1},
    {L"Edit_NextTagged", 26047, 1},
    {L"Edit_ViewTagged", 26048, 7},
    {L"Edit_Bold", 26049, 1},
    {L"Edit_Italics", 26050, 1},
    {L"Edit_Underline", 26051, 1},
    {L"uiCMD_PASTE_WQCORPUS_EXAMPLES", 26052, 1},
    {L"uiCMD_COPY_ENTRY_LIST", 26053, 1},
    {L"Edit_CopyLemmaSign", 26054, 1},
    {L"Edit_CopyArticle", 26055, 1},
    {L"Edit_CopyArticleHTML", 26056, 1},
    {L"Edit_CopyEntryXML", 26057, 1},
    {L"View_ToggleLinkedView", 26058, 1},
    {L"View_ToggleLinkedViewTE", 26059, 1},
    {L"View_TogglePreviewXML", 26060, 1},
    {L"View_Fanouts", 26061, 1},
    {L"View_StatusBar", 26062, 1},
    {L"View_ToggleFullscreen", 26063, 1},
    {L"View_UseColoursInAttributesWindow", 26068, 1},
    {L"View_WideToolsWindow", 26069, 1},
    {L"View_TreeViewDragAndDrop", 26070, 1},
    {L"View_ToggleTree", 26071, 1},
    {L"View_TreeView", 26072, 1},
    {L"View_ZoomDefault", 26074, 1},
    {L"View_ZoomIn", 26075, 1},
    {L"View_ZoomOut", 26076, 1},
    {L"Entry_New", 26077, 1},
    {L"Entry_Duplicate", 26078, 1},
    {L"Entry_Delete", 26079, 1},
    {L"Entry_ToggleIncomplete", 26081, 1},
    {L"Database_ShowFullStatistics", 26090, 1},
    {L"Database_ShowElementStatistics", 26091, 1},
    {L"Dictionary_ErrorCheck", 26093, 1},
    {L"Format_ShowWhitespace", 26095, 1},
    {L"Format_Highlight", 26098, 1},
    {L"Format_HighlightUndefinedTEs", 26099, 1},
    {L"Format_HighlightUndefinedEx", 26100, 1},
    {L"Format_HighlightDuplicates", 26101, 1},
    {L"Format_HighlightSelected", 26102, 1},
    {L"Format_ClickToSelect", 26103, 1},
    {L"Format_PreviewSelectedOnly", 26104, 1},
    {L"Format_PreviewSelectedSubtree", 26105, 1},
    {L"Format_UnderlineHyperlinks", 26106, 1},
    {L"Format_ShowAll", 26107, 1},
    {L"Format_PreviewAllStyleSets", 26108, 1},
    {L"Format_ToggleStyleSet", 26109, 1},
    {L"Tools_CharacterInformation", 26110, 1},
    {L"Tools_WordCount", 26112, 1},
    {L"Tools_WordCountTagged", 26113, 1},
    {L"Tools_ToggleRAYT", 26195, 1},
    {L"Tools_ShowRAYTHelp", 26196, 1},
    {L"Window_Next", 26202, 1},
    {L"Window_TabbedView", 26204, 1},
    {L"Window_Swop", 26205, 1},
    {L"tCMD_HAMBURGERMENU", 26985, 1},
};

// Shared ending of several descriptions; it begins with a blank because it is appended directly
// after a full stop.
const wchar_t s_sKeepInMind[] =
    L" It may occasionally be desirable to disable this, but keep in mind it is critical to also regularly run the "
    L"monkeys with everything enabled.";

// One option to declare. The default is text whatever the type is. The description is a
// std::wstring because some rows are joined at run time with s_sKeepInMind, while the other
// strings are literals that are merely pointed at.
struct tsOptionRow
{
    teVarType eType;
    const wchar_t* sPath;
    const wchar_t* sName;
    const wchar_t* sDefault;
    std::wstring sDescription;
};

std::vector<tsOptionRow> tOptionRows()
{
    return {
        {tTYPE_BOOL, L"/StressTest/Tests", L"Fullscreen", L"true",
         std::wstring(L"Enable/disable 'fullscreen toggle' tests.") + s_sKeepInMind},
        {tTYPE_BOOL, L"/StressTest", L"SuppressWxWidgetsAssertions", L"false",
         L"Completely suppress wxWidgets debug assert messages (these can be annoying if you're trying to run monkeys "
         L"unattended, as they're modal and thus stop the monkeys running, sometimes for non-critical reasons). This "
         L"does not redirect the assertions, it totally suppresses them."},
        {tTYPE_INTEGER, L"/StressTest", L"NumSectionsToCreate", L"2", L"2=bilingual, 1=monolingual, etc."},
        {tTYPE_INTEGER, L"/StressTest", L"MaxEntries", L"200000",
         L"Attempt to keep the number of entries in each section at no more than this (NB, this will probably never "
         L"be exactly perfect - it may sometimes be more, it's best-effort"},
        {tTYPE_INTEGER, L"/StressTest", L"MaxAttrLen", L"100000",
         L"Maximum attribute length to create (this isn't necessarily a hard-maximum that is always kept to, it will "
         L"just generally try to). Default is 100,000 to test how SQL etc. handle this but can slow things down a bit "
         L"so you might want to lower this in some cases."},
        {tTYPE_BOOL, L"/StressTest/Checks", L"RefCacheChecks", L"ON",
         L"After each stress-test tick, run checks on the consistency of the cross-reference cache"},
        {tTYPE_BOOL, L"/StressTest/Checks", L"RefCacheChecksDebugBreak", L"ON",
         L"DebugBreak() on refcache check fail (Win32 only)"},
        {tTYPE_BOOL, L"/StressTest/Tests/Frame", L"Maximize", L"true", L"Enable frame maximize/restore tests"},
        {tTYPE_BOOL, L"/StressTest/Tests/Frame", L"Minimize", L"true", L"Enable frame minimize/unminimize tests"},
        {tTYPE_BOOL, L"/StressTest/Tests/Corpus", L"CorpusTests", L"true",
         L"Enable corpus-related tests (INCLUDE_CORPUS and TEST_CORPUS must also be enabled, of course, for corpus "
         L"tests to work .. the former enables at runtime, the latter at compile-time). Obviously, if you toggle this "
         L"while e.g. actual corpus searches or other already-launched corpus actions are running, they won't "
         L"necessarily IMMEDIATELY stop, it should just cease to start new such actions. It may occasionally be "
         L"desirable to disable this (for e.g. speed reasons if stress-testing other functionality specifically), but "
         L"keep in mind it is critical to also regularly run the monkeys with everything enabled."},
        {tTYPE_BOOL, L"/StressTest/Tests/Corpus", L"Encryption", L"true",
         L"Enable testing of .wqcrypt files. If you disable this, keep in mind it is critical to at least regularly "
         L"run the monkeys with everything enabled."},
        {tTYPE_BOOL, L"/StressTest/Tests/Miscellaneous", L"FakeIdle", L"true",
         L"Enable 'fake idle' random long 'do nothing' periods. This is most important for e.g. ODBC to help test "
         L"things like background loading (as that needs user idle time to occur - if the monkeys are too busy "
         L"constantly, that code may never get activated and thus not stress-tested); however, this can 'waste' a lot "
         L"of potential testing time if not testing ODBC, so it may occasionally be desirable to disable it. Keep in "
         L"mind it is critical to regularly run the monkeys with everything enabled."},
        {tTYPE_BOOL, L"/StressTest/Tests/Exporters", L"Enable", L"true",
         L"Enable/disable exporter tests. It may occasionally be desirable to disable this (for e.g. speed reasons if "
         L"stress-testing other functionality specifically), but keep in mind it is critical to also regularly run "
         L"the monkeys with everything enabled."},
        {tTYPE_BOOL, L"/StressTest/Tests/Filters", L"Enable", L"true",
         std::wstring(L"Enable/disable filter-related tests.") + s_sKeepInMind},
        {tTYPE_BOOL, L"/StressTest/Tests/SortBy", L"Enable", L"true",
         std::wstring(L"Enable/disable 'F4 sort-by' tests.") + s_sKeepInMind},
        {tTYPE_BOOL, L"/StressTest/Tests/Replace", L"Enable", L"true",
         std::wstring(L"Enable/disable 'search/replace dialog' tests.") + s_sKeepInMind},
        {tTYPE_INTEGER, L"/StressTest", L"Workers", L"-1",
         L"Number of worker threads a run starts (-1: one per hardware thread; 0: none, so that a seeded run "
         L"repeats)."},
    };
}

// An unset key reads as true, so a test is on until it is switched off. This agrees with the
// defaults that tOptionRows gives the switches read here; if one of them changes, the fallback no
// longer matches what was declared.
bool tReadBool(const wchar_t* sPath, const wchar_t* sName)
{
    return tGetOptions()->GetBool(sPath, sName, true);
}
}

// Rebuilds both lists from nothing, so earlier records go together with their disabled marks. A
// row filtered out here is absent from the list, whereas an action switched off by tActionEnable
// stays in it with disabled set.
void tStressTestInitActions()
{
    const bool bMaximize = tReadBool(L"/StressTest/Tests/Frame", L"Maximize");
    const bool bMinimize = tReadBool(L"/StressTest/Tests/Frame", L"Minimize");
    g_aActions.clear();
    for (const tsActionRow& r : s_aActionRows)
    {
        // With Maximize off, 57 and 58 are left out; with Minimize off, 59 and 60.
        if ((r.id == 57 || r.id == 58) && !bMaximize)
            continue;
        if ((r.id == 59 || r.id == 60) && !bMinimize)
            continue;
        // A configured weight replaces the built-in one, even when it is 0. SAVE has weight 5 in
        // the table, and a map entry of 20 for id 27 makes it 20.
        auto it = g_mapConfiguredActionWeights.find(r.id);
        g_aActions.push_back(
            tsStressTestAction{r.id, r.name, it != g_mapConfiguredActionWeights.end() ? it->second : r.weight, false});
    }
    const bool bFullscreen = tReadBool(L"/StressTest/Tests", L"Fullscreen");
    g_aMenuCommandActions.clear();
    for (const tsMenuRow& r : s_aMenuRows)
    {
        // The fullscreen toggle is a menu command, so its setting takes effect here; tActionEnable
        // searches g_aActions and would not find it.
        if (r.id == 26063 && !bFullscreen)
            continue;
        // Expands the repeat count into separate records: Edit_ViewTagged with 7 becomes seven
        // equal entries, so an even draw over the list hits it seven times as often as Edit_Bold.
        // A count of 0 would leave the command out.
        for (int i = 0; i < r.repeat; ++i)
            g_aMenuCommandActions.push_back(tsStressTestAction{r.id, r.name, 1, false});
    }
}

// Turns an action name into its id, or -1 when nothing matches. The caller may put MONKEY_ in
// front of a name that lacks it: MONKEY_SAVE finds SAVE, id 27. The first match in list order
// wins, so MONKEY_USERS, the name of both 75 and 76, gives 75. Letter case counts, and a row that
// tStressTestInitActions left out is not found.
int tStressTestFindAction(const wxString& sName)
{
    for (const tsStressTestAction& a : g_aActions)
        if (sName == a.name || sName == L"MONKEY_" + a.name)
            return a.id;
    return -1;
}

// Changes the first record with this id and stops. An id that is not in the list is ignored
// without a log line, which tStressTestOptions_Apply relies on: with Maximize off, 57 and 58 are
// already gone from the list when it asks to disable them.
void tActionEnable(int nId, bool bEnable)
{
    for (tsStressTestAction& a : g_aActions)
        if (a.id == nId)
        {
            vkLog(L"tActionEnable(%s,%s)", a.name.wc_str(), bEnable ? L"ON" : L"OFF");
            a.disabled = !bEnable;
            return;
        }
}

void tStressTestOptions_SetupOptions()
{
    tcOptions* pOptions = tGetOptions();
    for (const tsOptionRow& r : tOptionRows())
        pOptions->AddProperty(r.eType, r.sPath, r.sName, r.sDefault, r.sDescription, tMETATYPE_UNSPECIFIED);
}

// Forces the length into the range 100 to 1000000000. The upper bound fits a 32-bit int, so the
// final cast keeps the value. For example, 0 gives 100 and 5000 stays 5000; an argument of -1
// converts to 4294967295 with a 32-bit unsigned int and so gives 1000000000.
int tStressTestClampMaxAttrLen(unsigned int nValue)
{
    if (nValue < 100)
        return 100;
    if (nValue > 1000000000U)
        return 1000000000;
    return static_cast<int>(nValue);
}

// Brings the lists and the attribute length limit in line with the stored settings. The order
// matters: rebuilding the lists clears the disabled marks, so the switches have to be applied
// afterwards or their effect would be lost.
void tStressTestOptions_Apply()
{
    tcDebugInfo di("tStressTestOptions_Apply");
    tcLog::LogStr("tStressTestOptions_Apply", true);
    tStressTestInitActions();
    if (g_aActions.empty())
        tAssert("StressTests", 958, "g_aActions.size() > 0");
    // Read with the option's own default (100,000, as the options list
    // shows it), not the tester's initial 1,000,000: an unset key means what
    // the user was shown.
    g_Monkey.m_nMaxAttrLen = tStressTestClampMaxAttrLen(tGetOptions()->GetInt(L"/StressTest", L"MaxAttrLen", 100000));
    // Ties one boolean setting to the group of action ids it governs. With the Enable setting
    // under Replace off, for instance, 44, 45 and 46 are disabled together.
    struct tsSwitch
    {
        const wchar_t* sPath;
        const wchar_t* sName;
        std::vector<int> anIds;
    };
    const tsSwitch aSwitches[] = {
        {L"/StressTest/Tests/Frame", L"Maximize", {57, 58}},
        {L"/StressTest/Tests/Frame", L"Minimize", {59, 60}},
        {L"/StressTest/Tests/Corpus", L"CorpusTests", {47, 48, 49, 50}},
        {L"/StressTest/Tests/Miscellaneous", L"FakeIdle", {71}},
        {L"/StressTest/Tests/Exporters", L"Enable", {61, 62, 63, 64, 65, 66}},
        {L"/StressTest/Tests/Filters", L"Enable", {31, 32, 33, 34, 35, 36, 37, 38, 39, 40}},
        {L"/StressTest/Tests/SortBy", L"Enable", {42, 43}},
        {L"/StressTest/Tests/Replace", L"Enable", {44, 45, 46}},
    };
    for (const tsSwitch& s : aSwitches)
    {
        const bool bOn = tReadBool(s.sPath, s.sName);
        for (int nId : s.anIds)
            tActionEnable(nId, bOn);
    }
}

// Returns a new dialog that the caller owns and has to destroy; it is created here but not shown.
wxDialog* tStressTestCreateOptionsDialog()
{
    return new CDlgProperties(nullptr, tGetOptions(), L"Stresstest Options", L"/StressTest", L"", L"");
}

void tStressTestOptions()
{
    tcLog::LogStr("tStressTestOptions", true);
    // Declared before the dialog is created, so that the properties below /StressTest exist when
    // it opens on that path.
    tStressTestOptions_SetupOptions();
    // A counter rather than a flag, so pauses can nest. It is lowered after
    // tStressTestOptions_Apply, because that call empties and refills the action lists, and
    // iterators or references into them do not survive it.
    ++g_nStressTestPause;
    {
        // The inner scope destroys the dialog before the settings are applied. The result of
        // ShowModal is not looked at, so applying follows whichever way the dialog was closed.
        std::unique_ptr<wxDialog> pDlg(tStressTestCreateOptionsDialog());
        pDlg->ShowModal();
    }
    tStressTestOptions_Apply();
    --g_nStressTestPause;
}
