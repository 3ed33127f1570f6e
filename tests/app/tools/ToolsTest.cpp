// The Tools menu's registration table, the frame's Tools items with their
// icons, the launchers, the GUID tool and tDelFromDoc.
#include "../../support/vkFrameFixture.h"
#include "../../support/DocTestSupport.h"
#include "vkCaptureStdout.h"

#include "tools/vkTools.h"

#include "foundation/vkUtils.h"
#include "model/vkUser.h"

#include "export/vkXRefCache.h"

#include "foundation/vkPaths.h"
#include "model/vkPlugins.h"
#include "settings/vkOptions.h"
#include "selftest/vkStressTestSystem.h"
#include "services/vkLogsFolder.h"
#include "services/vkToolPlugins.h"

#include <wx/menu.h>
#include <wx/stdpaths.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Collects the names from index nFrom to the end of the registry. A count taken before
// registration thus separates the newly added tools from those already there; nFrom equal to the
// count gives an empty list.
std::vector<std::wstring> tRegisteredTitles(unsigned nFrom)
{
    std::vector<std::wstring> a;
    for (unsigned i = nFrom; i < g_pPluginRegistry->GetNumPlugins(); ++i)
        a.push_back(g_pPluginRegistry->GetPlugin(i).sName.ToStdWstring());
    return a;
}

// Holds the three switches on or off for one scope. The destructor also runs when a failed ASSERT
// leaves the test early, so later tests don't inherit the switches.
struct tcConditionScope
{
    // Member initializers run before the constructor body, so this keeps the value that held
    // before the body overwrites it.
    bool bOldStress = g_bStressTestsEnabled;
    tcConditionScope(bool bAll)
    {
        g_bStressTestsEnabled = bAll;
        tGetOptions()->SetProperty(tTYPE_BOOL, L"/App", L"Experimental", bAll ? L"1" : L"0");
        tGetOptions()->SetProperty(tTYPE_BOOL, L"/App", L"DeveloperTools", bAll ? L"1" : L"0");
    }
    ~tcConditionScope()
    {
        g_bStressTestsEnabled = bOldStress;
        // Unlike the stress flag, both options go to "0" whatever they were before the scope.
        tGetOptions()->SetProperty(tTYPE_BOOL, L"/App", L"Experimental", L"0");
        tGetOptions()->SetProperty(tTYPE_BOOL, L"/App", L"DeveloperTools", L"0");
    }
};

int g_nUnregistered = 0;
std::vector<std::wstring> g_asUnregistered;
// The plugin arrives in the last argument. Its name is copied while the event runs, so the list
// stays valid after the plugin is gone.
void tOnUnregistered(tcEvent*, void*, void*, void* p2)
{
    ++g_nUnregistered;
    g_asUnregistered.push_back(static_cast<tcPlugin*>(p2)->sName.ToStdWstring());
}
}  // namespace

// Everything off gives 37 tools, all on 54, each in table order, and the
// unregistration takes them away last first.
TEST(ToolsRegistration, ThirtySevenOrFiftyFourInOrderAndRemovedInReverse)
{
    ASSERT_NE(g_pPluginRegistry, nullptr);
    ASSERT_FALSE(tIsRunningOutsideAppBundle()) << "the counts assume a build that is no development run";
    // Plugins already registered are left out of the comparisons and must still be counted after
    // the tools are unregistered.
    const unsigned nBefore = g_pPluginRegistry->GetNumPlugins();
    struct tsCase
    {
        bool bAll;
        size_t nCount;
    } aCases[] = {{false, 37}, {true, 54}};
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.bAll ? "all on" : "all off");
        // Must come before the conditions are read and the tools registered, since the expected
        // counts of 37 and 54 depend on these switches.
        tcConditionScope scope(c.bAll);
        std::vector<std::wstring> asExpected;
        const tsToolConditions cond = tCurrentToolConditions();
        // The expected list comes from the table itself, filtered by the current conditions, so
        // the comparison below covers order as well as content. The fixed counts catch a row lost
        // from the table, which would otherwise be missing from both lists.
        for (const tsToolRow& row : tToolRows())
            if (tToolRowApplies(row, cond))
                asExpected.push_back(tToolRowTitle(row));
        ASSERT_EQ(asExpected.size(), c.nCount);
        tRegisterToolPlugins();
        const std::vector<std::wstring> asTitles = tRegisteredTitles(nBefore);
        EXPECT_EQ(asTitles, asExpected);
        // Stops here on a wrong count, because the fixed indexes and front() and back() below
        // would be undefined on a list that is too short.
        ASSERT_EQ(asTitles.size(), c.nCount);
        EXPECT_EQ(asTitles.front(), L"Launch new instance of wqTerm");
        // The fixed places are checked in both passes, so a tool that appears only with the
        // switches on may not shift them.
        EXPECT_EQ(asTitles[8], L"Copy entry as JSON (structured)");
        EXPECT_EQ(asTitles[12], L"Auto-sort elements");
        EXPECT_EQ(asTitles.back(), L"Toolbox import [Tlingit]");
        EXPECT_EQ(asTitles[6], tLocText("MENU_LUA"));
        const bool bHasGUID =
            std::find(asTitles.begin(), asTitles.end(), L"[Developer] Generate GUID") != asTitles.end();
        const bool bHasMonkey = std::find(asTitles.begin(), asTitles.end(),
                                          L"Start Million-monkey Stress-tests\tCtrl+Alt+Shift+F1") != asTitles.end();
        EXPECT_EQ(bHasGUID, c.bAll);
        EXPECT_EQ(bHasMonkey, c.bAll);
        // Every tool is kind 0 and has its callback.
        for (unsigned i = nBefore; i < g_pPluginRegistry->GetNumPlugins(); ++i)
        {
            EXPECT_EQ(g_pPluginRegistry->GetPlugin(i).nKind, 0);
            EXPECT_NE(g_pPluginRegistry->GetPlugin(i).fn, nullptr);
        }

        // Cleared in each pass; otherwise the second pass would append its names to those of the
        // first.
        g_nUnregistered = 0;
        g_asUnregistered.clear();
        // The counter's address also serves as the key by which RemoveHandler finds this handler
        // again, so both calls must pass the same one.
        Evt_PluginUnregistered.AddHandler(&g_nUnregistered, &tOnUnregistered);
        const std::string sLog = qtest::tCaptureStdout([] { tUnregisterToolPlugins(); });
        Evt_PluginUnregistered.RemoveHandler(&g_nUnregistered);
        EXPECT_NE(sLog.find("tUnregisterToolPlugins"), std::string::npos);
        EXPECT_EQ(g_pPluginRegistry->GetNumPlugins(), nBefore);
        std::vector<std::wstring> asReversed(asExpected.rbegin(), asExpected.rend());
        EXPECT_EQ(g_asUnregistered, asReversed);
    }
}

// Icons: the two folder tools share Folder.png, both corpus launchers
// wqCorpus.png, JSON lies under Images/, the extensions icon is joined.
TEST(ToolsRegistration, IconPathsPerTool)
{
    const std::wstring sData = g_sDataPath.ToStdWstring();
    tRegisterToolPlugins();
    // The map is keyed by callback, so tools sharing a picture keep separate entries. Looking up a
    // missing key yields an empty string, which shows as a mismatch.
    EXPECT_EQ(g_ToolIcons[&Tools_NodeSort], sData + L"/Images/Menu/SortAscending.png");
    EXPECT_EQ(g_ToolIcons[&tToolLaunch_wqCorpus], sData + L"/Images/Menu/wqCorpus.png");
    EXPECT_EQ(g_ToolIcons[&tToolLaunch_wqCorpusLinked], sData + L"/Images/Menu/wqCorpus.png");
    EXPECT_EQ(g_ToolIcons[&Tools_Lua], sData + L"/Images/Menu/Code.png");
    // Uses count() because operator[] would insert the very key whose absence is being checked.
    EXPECT_EQ(g_ToolIcons.count(&tLaunchNewAppInstance), 0u);
    size_t nFolder = 0, nJSON = 0, nAdd = 0;
    for (const auto& e : g_ToolIcons)
    {
        // Each comparison adds 0 or 1, so the totals are the numbers of tools with exactly that
        // path.
        nFolder += e.second == sData + L"/Images/Menu/Folder.png";
        nJSON += e.second == sData + L"/Images/JSON.png";
        nAdd += e.second == tPathCombineW(sData, L"Images/Menu/Add.png");
    }
    EXPECT_EQ(nFolder, 2u);
    EXPECT_EQ(nJSON, 1u);
    EXPECT_EQ(nAdd, 1u);
    // The frame test requires an empty registry, so the tools must not stay registered.
    tUnregisterToolPlugins();
}

// A real frame: items 26115 + n in registry order, numbered, with the
// icons that exist in the data folder; a chosen item runs its tool.
TEST_F(tcFrameTest, ToolsMenuItemsCarryNumbersAndIcons)
{
    qdoc::tcDataPathScope path;
    const unsigned nBefore = g_pPluginRegistry->GetNumPlugins();
    // Item IDs and label numbers follow the registry index; a leftover plugin would shift every
    // item checked below.
    ASSERT_EQ(nBefore, 0u);
    OpenFrame();
    ASSERT_EQ(g_pPluginRegistry->GetNumPlugins(), 37u);
    wxMenu* pTools = m_pFrame->m_pMenuTools;
    ASSERT_NE(pTools, nullptr);
    wxMenuItem* pFirst = pTools->FindItem(26115);
    ASSERT_NE(pFirst, nullptr);
    // GetItemLabel keeps the "&" that marks the shortcut key, while GetItemLabelText, used for the
    // other items, strips it.
    EXPECT_EQ(pFirst->GetItemLabel(), "&1. Launch new instance of wqTerm");
    EXPECT_FALSE(pFirst->GetBitmap().IsOk());
    wxMenuItem* pCorpus = pTools->FindItem(26116);
    ASSERT_NE(pCorpus, nullptr);
    EXPECT_EQ(pCorpus->GetItemLabelText(), "2. wqCorpus");
    EXPECT_TRUE(pCorpus->GetBitmap().IsOk());
    // 26123 is 26115 + 8, so this is registry index 8, and its label counts from one: "9.".
    EXPECT_EQ(pTools->FindItem(26123)->GetItemLabelText(), "9. Copy entry as JSON (structured)");
    wxMenuItem* pSort = pTools->FindItem(26115 + 12);
    ASSERT_NE(pSort, nullptr);
    // Index 12 carries no number in its label, unlike index 8.
    EXPECT_EQ(pSort->GetItemLabelText(), "Auto-sort elements");
    EXPECT_TRUE(pSort->GetBitmap().IsOk());
    EXPECT_EQ(pTools->FindItem(26115 + 36)->GetItemLabelText(), "Toolbox import [Tlingit]");
    // 37 tools take offsets 0 to 36, so the next ID must be free.
    EXPECT_EQ(pTools->FindItem(26115 + 37), nullptr);

    // The item of "[Developer] Generate GUID" is absent; the experimental
    // cross-reference switch too.
    EXPECT_EQ(pTools->FindItem("[Experimental][UNSTABLE] Enable clickable xrefs for old Folio-based DTDs"),
              wxNOT_FOUND);
    CloseFrame();
    EXPECT_EQ(g_pPluginRegistry->GetNumPlugins(), 0u);
}

// The new instance is this program, started from an argument list.
TEST(ToolsLaunch, NewInstanceIsThisProgramAlone)
{
    const wxString sOld = g_sAppPathFull;
    // The space in the path must not split it: the argument list holds exactly one element,
    // unquoted.
    g_sAppPathFull = "/opt/some where/wqTerm";
    EXPECT_EQ(tNewAppInstanceArgs(), (std::vector<std::wstring>{L"/opt/some where/wqTerm"}));
    // With no stored path, the program falls back to the path wxWidgets reports for the running
    // executable.
    g_sAppPathFull = "";
    EXPECT_EQ(tNewAppInstanceArgs(),
              (std::vector<std::wstring>{wxStandardPaths::Get().GetExecutablePath().ToStdWstring()}));
    g_sAppPathFull = sOld;

    // Started for real: a script that records its arguments.
    const std::string sDir = qtest::MakeTempDir("newinstance");
    const std::string sProgram = sDir + "/my app";
    // printf repeats its format for each argument. With none passed, "$#" gives 0 and "$@"
    // vanishes, so the file holds "0|"; one stray argument x would give "1|x|".
    qtest::WriteFile(sProgram, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$(dirname \"$0\")/ran.txt\"\n");
    // Without the execute permission the script could not be started as a program.
    chmod(sProgram.c_str(), 0755);
    g_sAppPathFull = wxString::FromUTF8(sProgram);
    const std::string sLog = qtest::tCaptureStdout([] { tLaunchNewAppInstance(); });
    g_sAppPathFull = sOld;
    EXPECT_NE(sLog.find("tLaunchNewAppInstance"), std::string::npos);
    // Waits for content, not just for the file: the shell creates ran.txt for the redirection
    // before printf writes to it.
    ASSERT_TRUE(qtest::PumpUntil([&] { return !qtest::ReadFile(sDir + "/ran.txt").empty(); }));
    EXPECT_EQ(qtest::ReadFile(sDir + "/ran.txt"), "0|");
}

TEST(ToolsGUID, ElevenGroupsAndTheSameDigitsTwice)
{
    const std::wstring sReg = L"{0123ABCD-4567-89EF-0A1B-2C3D4E5F6789}";
    // The fourth group and the last twelve digits are cut into eight single bytes, so the
    // initializer has 3 + 8 = 11 groups.
    EXPECT_EQ(tGUIDToolText(sReg), L"{ 0x0123ABCD, 0x4567, 0x89EF, { 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0x67, 0x89 } } | " +
                                       sReg);
    std::vector<std::wstring> asTexts;
    tPromptSetNoUserInteraction(true);
    for (int i = 0; i < 2; ++i)
    {
        const std::string sLog = qtest::tCaptureStdout([] { Tools_GenerateGUID(); });
        const size_t nAt = sLog.find("Copied to clipboard:");
        ASSERT_NE(nAt, std::string::npos) << sLog;
        const size_t nLine = sLog.find("{ 0x");
        ASSERT_NE(nLine, std::string::npos);
        // Takes the rest of that line. If no line break follows, the length becomes huge and
        // substr simply stops at the end of the log.
        const std::string sText = sLog.substr(nLine, sLog.find('\n', nLine) - nLine);
        const std::string sInit = sText.substr(0, sText.find(" | "));
        const std::string sRegForm = sText.substr(sText.find(" | ") + 3);
        size_t nGroups = 0;
        for (size_t p = sInit.find("0x"); p != std::string::npos; p = sInit.find("0x", p + 2))
            ++nGroups;
        EXPECT_EQ(nGroups, 11u);
        // Collects hexadecimal digits. With bSkipPrefix, both characters of "0x" are passed over;
        // otherwise the zeros of the eleven prefixes would count too, giving 43 digits instead of
        // 32.
        auto tDigits = [](const std::string& s, bool bSkipPrefix) {
            std::string d;
            for (size_t k = 0; k < s.size(); ++k)
            {
                if (bSkipPrefix && s[k] == '0' && k + 1 < s.size() && s[k + 1] == 'x')
                {
                    ++k;
                    continue;
                }
                // The cast matters because isxdigit is undefined for negative char values.
                if (isxdigit(static_cast<unsigned char>(s[k])))
                    d += s[k];
            }
            return d;
        };
        EXPECT_EQ(tDigits(sInit, true).size(), 32u);
        EXPECT_EQ(tDigits(sInit, true), tDigits(sRegForm, false));
        asTexts.push_back(std::wstring(sText.begin(), sText.end()));
    }
    tPromptSetNoUserInteraction(false);
    EXPECT_NE(asTexts[0], asTexts[1]);
}

// A tree on the document's deleted list is freed by the list alone; any
// other tree at once.
TEST(ToolsDelFromDoc, FreesOnlyWhatTheDeletedListDoesNotHold)
{
    qdoc::tcTestDoc d(true);
    tcLanguage* pSection = d.pRoot->AddLanguage(L"English", 0);
    tcEntry* pEntry = d.Entry(L"apple");
    pSection->AddChildLast(pEntry);
    tcNode* pSense = d.doc.AllocateElementByID(5, true, false);
    pEntry->AddChildLast(pSense);

    // The sense is not on the deleted list, so it is freed here and pSense must not be used
    // afterwards.
    tDelFromDoc(&d.doc, pSense);
    EXPECT_EQ(pEntry->GetNumChildren(), 0u);
    EXPECT_TRUE(d.doc.GetDeleted().empty());

    tDelFromDoc(&d.doc, pEntry);
    // An ASSERT, since the next line reads element 0.
    ASSERT_EQ(d.doc.GetDeleted().size(), 1u);
    EXPECT_EQ(d.doc.GetDeleted()[0], pEntry);
    EXPECT_EQ(pSection->GetNumChildren(), 0u);
    // Freed once, by the list (a double free would abort here).
    d.doc.ClearDeleted();

    // Without a document there is no deleted list to consult, and a null node leaves nothing to
    // remove; both calls only have to return.
    tDelFromDoc(nullptr, d.doc.AllocateElementByID(5, true, false));
    tDelFromDoc(&d.doc, nullptr);
}

TEST(ToolsXRefs, TheSwitchSetsTheFlagAndSaysSo)
{
    tPromptSetNoUserInteraction(true);
    // Cleared first, so that a true value afterwards can only come from the tool.
    g_bEnableExperimentalXRefs = false;
    const std::string sLog = qtest::tCaptureStdout([] { Tool_EnableExperimentalXRefs(); });
    tPromptSetNoUserInteraction(false);
    EXPECT_TRUE(g_bEnableExperimentalXRefs);
    EXPECT_NE(sLog.find("Warning: Experimental XRefs enabled"), std::string::npos);
    // The flag is global, so it is switched off again for the tests that follow.
    g_bEnableExperimentalXRefs = false;
}

// A tool refused for a read-only document type says so; a missing right is
// told as a missing right.
TEST(ToolRefusals, EachRefusalNamesItsReason)
{
    const struct
    {
        const char* sCase;
        const wchar_t* sType;
        bool bUserWithoutRights;
        bool bCreate;
        const char* sExpected;
    } aCases[] = {
        {"TMX document, edit", L"TMX", false, false, "This TMX document is open read-only"},
        {"XLIFF document, create", L"XLIFF", false, true, "This XLIFF document is open read-only"},
        {"user without the edit right", L"", true, false, "You do not have the privilege to edit entries."},
        {"user without the create right", L"", true, true, "You do not have the privilege to create entries."},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sCase);
        // A new document for each case keeps the type and users of one case out of the next.
        qdoc::tcTestDoc d;
        if (*c.sType)
            d.doc.GetProperties()->SetProperty(tTYPE_STRING, L"Document", L"Type", c.sType);
        if (c.bUserWithoutRights)
        {
            tcUserManager* pUsers = d.doc.GetUserManager();
            pUsers->SetEnabled(true);
            tcUser* pUser = pUsers->AddUser(L"ann", L"pw", L"", L"", nullptr);
            // Both rights are removed in either user case, so bCreate alone decides which refusal
            // is given.
            pUser->RemovePrivilege(PRIVILEGE_EDIT_ENTRIES);
            pUser->RemovePrivilege(PRIVILEGE_CREATE_ENTRIES);
            ASSERT_TRUE(pUsers->Logon(L"ann", L"pw"));
        }
        const std::wstring sText = tToolEditRefusal(&d.doc, c.bCreate);
        // A position of 0 means the refusal begins with the expected words; more text may follow
        // them.
        EXPECT_EQ(tToUTF8(sText).find(c.sExpected), 0u) << tToUTF8(sText);
    }
}
