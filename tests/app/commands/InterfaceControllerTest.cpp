/*
 * Calls the controller's methods by name through the "controller" interface and checks what they
 * change: global switches, the option set, the settings file, attribute flags and registered
 * section windows. Tests construct a CController, look the interface up and then use ICallMethod
 * with strings or ICallMethodNew with variants. A true result mostly means that the name was
 * known; a refused action shows in the captured output and in unchanged state. Windows, data
 * sources and the frame are replaced by small doubles that count or record calls. The switches,
 * options, document and IO are global, so tests set them up first and put many of them back
 * afterwards.
 */
#include "commands/vkController.h"
#include "commands/vkInterfaceController.h"

#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkProperties.h"
#include "settings/vkAppProperties.h"
#include "settings/vkOptions.h"
#include "../../support/DocTestSupport.h"
#include "io/vkIO.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkElement.h"
#include "services/vkWindowList.h"
#include "vkCaptureStdout.h"
#include "vkLockingIO.h"
#include "vkSectionFaceDouble.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>
#include <string>

using qcommands::tcLockingIO;
using qtest::tCaptureStdout;

namespace
{
// A registered section window that counts what every window is asked to do.
class tcCountingSectionWindow : public CWQWindow, public qtest::tcSectionFaceDouble
{
public:
    explicit tcCountingSectionWindow(wxWindow* pParent)
        : CWQWindow(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, L"section")
    {
        // The controller is never handed this window; it can find it only through the global
        // window list. Being registered there is what makes the counts below go up.
        tAddWQWindow(this);
    }
    // Leaves the list before the object is gone, so that a later refresh does not reach a deleted
    // window.
    ~tcCountingSectionWindow() override { tRemoveWQWindow(this); }
    // The type marks the entry in the window list as a section window, the kind that the switches
    // under test refresh.
    int GetWindowType() override { return WQWINDOW_SECTION; }
    wxWindow* GetWindow() override { return this; }
    void RefreshWindow() override {}
    void RefreshControls(bool bTree, bool bRefs, bool bAttributes, bool bPreview) override
    {
        // Adds 1 only when all four parts are asked for. A call with true, true, true, false adds
        // 0, so a partial refresh does not pass for a full one.
        nRefreshes += bTree && bRefs && bAttributes && bPreview;
    }
    void RefreshPreview() override { ++nPreviews; }
    void ReinitializePreviewArea() override { ++nReinits; }
    // This and the next method write the settings path into one shared list, so a test can check
    // the order of the calls as well as their number.
    void ApplySettingsChange_AttributesWindow() override { aApplied.push_back(L"/AttrWindow"); }
    void ApplySettingsChange_TreeView() override { aApplied.push_back(L"/TreeView"); }

    int nRefreshes = 0;
    int nPreviews = 0;
    int nReinits = 0;
    std::vector<std::wstring> aApplied;
};

// A hidden frame holding one counting section window.
struct tsCountingSection
{
    // Members are initialised in the order of their declaration. pFrame comes first there, so it
    // exists when it is passed on as the parent of pWindow.
    tsCountingSection()
        : pFrame(new wxFrame(nullptr, wxID_ANY, L"sections")), pWindow(new tcCountingSectionWindow(pFrame))
    {
    }
    ~tsCountingSection()
    {
        // The window goes before its parent. Deleting it takes it out of the frame's children and
        // out of the window list at once, while Destroy may free the frame only later.
        delete pWindow;
        pFrame->Destroy();
    }
    wxFrame* pFrame;
    tcCountingSectionWindow* pWindow;
};
} // namespace

TEST(InterfaceController, SwitchesAndSettings)
{
    CController c;
    tcInterface* p = tcInterfaceRegistry::FindNamedInterface("controller");
    ASSERT_NE(p, nullptr);

    const int nDepth = tsSuperuserSettings::m_nEditEventsSuspended;
    // The exact values 1 and 0 checked below only make sense from a start at 0, so the test stops
    // here otherwise.
    ASSERT_EQ(nDepth, 0);
    EXPECT_TRUE(p->ICallMethod0("SuspendEditEvents"));
    EXPECT_EQ(tsSuperuserSettings::m_nEditEventsSuspended, 1);
    EXPECT_TRUE(p->ICallMethod0("SuspendEditEvents"));
    // The second call goes back to 0 and not up to 2: the method switches between the two values,
    // although the field is an integer.
    EXPECT_EQ(tsSuperuserSettings::m_nEditEventsSuspended, 0);

    const bool bDebug = g_bShowDebugInfo;
    EXPECT_TRUE(p->ICallMethod0("ToggleDebugInfo"));
    EXPECT_NE(g_bShowDebugInfo, bDebug);
    EXPECT_TRUE(p->ICallMethod0("ToggleDebugInfo"));
    EXPECT_EQ(g_bShowDebugInfo, bDebug);

    tcProperties* pOptions = tGetOptions();
    // An index of -1 means that the setting does not exist. Toggling it must create it, and the
    // first toggle gives true.
    ASSERT_EQ(pOptions->FindPropertyIndex(L"/CmdTest", L"Flag"), -1);
    EXPECT_TRUE(p->ICallMethod("ToggleUserSetting", {L"/CmdTest", L"Flag"}));
    EXPECT_GE(pOptions->FindPropertyIndex(L"/CmdTest", L"Flag"), 0);
    // The fallback is the opposite of the expected value here and in the next check, so a missing
    // setting cannot pass as the right answer.
    EXPECT_TRUE(pOptions->GetBool(L"/CmdTest", L"Flag", false));
    EXPECT_TRUE(p->ICallMethod("ToggleUserSetting", {L"/CmdTest", L"Flag"}));
    EXPECT_FALSE(pOptions->GetBool(L"/CmdTest", L"Flag", true));

    // ChangeUserSettingInt changes only settings that exist, so Count is declared first. The
    // undeclared one below returns true as well but is not created, unlike with ToggleUserSetting.
    pOptions->AddProperty(tTYPE_INTEGER, L"/CmdTest", L"Count", L"3");
    EXPECT_TRUE(p->ICallMethod("ChangeUserSettingInt", {L"/CmdTest", L"Count", L"12"}));
    EXPECT_EQ(pOptions->GetInt(L"/CmdTest", L"Count", 0), 12u);
    EXPECT_TRUE(p->ICallMethod("ChangeUserSettingInt", {L"/CmdTest", L"Undeclared", L"5"}));
    EXPECT_EQ(pOptions->FindPropertyIndex(L"/CmdTest", L"Undeclared"), -1);
}

TEST(InterfaceController, MissingArgumentsLogAndDoNothing)
{
    CController c;
    tcInterface* p = tcInterfaceRegistry::FindNamedInterface("controller");
    tcProperties* pOptions = tGetOptions();
    // Each row gives one argument too few, for example the group and the name but no value for
    // ChangeUserSettingInt.
    struct
    {
        const char* sMethod;
        std::vector<std::wstring> aArgs;
    } cases[] = {
        {"ToggleUserSetting", {L"/CmdTest2"}},
        {"ChangeUserSettingInt", {L"/CmdTest2", L"Count"}},
        {"ShowHelp", {}},
        {"PostUICommand", {}},
    };
    for (auto& k : cases)
    {
        bool bResult = false;
        const std::string sOut = tCaptureStdout([&] { bResult = p->ICallMethod(k.sMethod, k.aArgs); });
        // The result is still true because the method name is known. Only the logged "nothing
        // done" tells a caller that the arguments were not enough.
        EXPECT_TRUE(bResult) << k.sMethod;
        EXPECT_NE(sOut.find("nothing done"), std::string::npos) << k.sMethod << ": " << sOut;
    }
    EXPECT_EQ(pOptions->FindPropertyIndex(L"/CmdTest2", L"Count"), -1);
}

TEST(InterfaceController, UnknownMethodIsFalseInBothForms)
{
    CController c;
    tcInterface* p = tcInterfaceRegistry::FindNamedInterface("controller");
    EXPECT_FALSE(p->ICallMethod0("NoSuchMethod"));
    EXPECT_FALSE(p->ICallMethodNew0("NoSuchMethod").GetBool());
    // Method names are matched with their case, so the lower-case form of a known method is
    // unknown.
    EXPECT_FALSE(p->ICallMethod0("suspendeditevents"));
    // A known method called without arguments is no unknown method, so the result is true.
    EXPECT_TRUE(p->ICallMethod("FilterParserMatches", {}));
}

TEST(InterfaceController, AttributeFlagsOnlyOnLiveDefinitionsWithRights)
{
    CController c;
    tcInterface* p = tcInterfaceRegistry::FindNamedInterface("controller");
    qdoc::tcTestDoc t;
    // Attribute addresses are accepted only if they belong to an open document, so the test
    // document is made the application's document first.
    tApp()->AppSetDoc(&t.doc);
    tcAttribute* pAttr = t.doc.GetDTD()->GetElementByID(4)->GetAttribute(0);
    ASSERT_NE(pAttr, nullptr);
    // Builds the arguments in the order address, bits and, if given, the document. The address
    // travels as a bare pointer in a variant, so the receiver has to check it before use.
    auto Toggle = [&](void* pAddr, int32_t nBits, std::vector<tcVariant> aMore = {}) {
        std::vector<tcVariant> a{tcVariant(pAddr), tcVariant(nBits)};
        a.insert(a.end(), aMore.begin(), aMore.end());
        return p->ICallMethodNew("AttributeToggleFlag", a).GetBool();
    };

    // The bits of the mask are switched as a group. Flags 0x1 with mask 0x3 have one of the bits
    // set, so both are cleared and 0x0 is left.
    pAttr->SetFlags(0x1);
    EXPECT_TRUE(Toggle(pAttr, 0x3));
    EXPECT_EQ(pAttr->GetFlags(), 0x0u);
    // Here 0x4 has none of the bits of 0x3, so both are set and the result is 0x7. The bit outside
    // the mask stays as it was.
    pAttr->SetFlags(0x4);
    EXPECT_TRUE(Toggle(pAttr, 0x3));
    EXPECT_EQ(pAttr->GetFlags(), 0x7u);
    // Called without a flags argument, AttributeSetFlags stores 0, which takes the 0x7 back to
    // 0x0.
    EXPECT_TRUE(p->ICallMethodNew("AttributeSetFlags", {tcVariant(static_cast<void*>(pAttr))}).GetBool());
    EXPECT_EQ(pAttr->GetFlags(), 0x0u);

    // Addresses that are no attribute definition of an open document.
    int nNotAnAttribute = 0;
    // A document that was never given to the application. Naming it as the third argument must be
    // refused even though pAttr itself belongs to an open one.
    tcDocument closed;
    std::string sOut = tCaptureStdout([&] {
        EXPECT_TRUE(Toggle(&nNotAnAttribute, 0x1));
        EXPECT_TRUE(Toggle(pAttr, 0x1, {tcVariant(static_cast<void*>(&closed))}));
    });
    // The integer must still be 0: had its address been taken for an attribute, the flag would
    // have been written into it.
    EXPECT_EQ(nNotAnAttribute, 0);
    EXPECT_EQ(pAttr->GetFlags(), 0x0u);
    EXPECT_NE(sOut.find("no such attribute definition"), std::string::npos) << sOut;
    EXPECT_NE(sOut.find("not open"), std::string::npos) << sOut;

    // A data source that locks the DTD refuses.
    tcLockingIO io;
    tApp()->AppSetIO(&io);
    sOut = tCaptureStdout([&] { EXPECT_TRUE(Toggle(pAttr, 0x1)); });
    // The IO is taken out again before the local object goes out of scope, so the application
    // keeps no pointer to it. The document is removed at the end of the test for the same reason.
    tApp()->AppSetIO(nullptr);
    EXPECT_EQ(pAttr->GetFlags(), 0x0u);
    EXPECT_NE(sOut.find("locks the DTD"), std::string::npos) << sOut;

    EXPECT_FALSE(p->ICallMethodNew("OptionsSetFontSizeX", {}).GetBool());
    tApp()->AppSetDoc(nullptr);
}

#include "preview/vkPreviewSwitches.h"
#include "io/vkExportOptions.h"
#include "settings/vkConfig.h"
#include "shell/vkRegistrations.h"
#include "../../support/vkTestSupport.h"
#include "../../support/vkFrameFaceDouble.h"

#include "preview/vkPreviewKeys.h"

#include <wx/fileconf.h>

namespace
{
// Gives a test its own settings file in a new temporary directory for as long as the object lives,
// so that what is found in g_pConfig was written by that test.
struct tsSettingsFileScope
{
    tsSettingsFileScope()
    {
        tCreateSettingsFile(wxString::FromUTF8(qtest::MakeTempDir("ifcontroller-cfg") + "/settings.ini"));
    }
    ~tsSettingsFileScope() { tDeleteSettingsFile(); }
};

// A missing key reads as false, just like a stored false. Callers check HasEntry first where the
// difference matters. g_pConfig must exist.
bool tConfigBool(const char* sKey)
{
    bool b = false;
    g_pConfig->Read(sKey, &b, false);
    return b;
}
}

TEST(InterfaceController, PreviewTogglesChangeAndStoreTheirSwitches)
{
    CController c;
    tcInterface* p = tcInterfaceRegistry::FindNamedInterface("controller");
    tsSettingsFileScope settings;
    // Held by a unique_ptr, not as a plain local, because the last part of the test needs the
    // window gone while the test is still running.
    auto pSection = std::make_unique<tsCountingSection>();
    // Refers to a counter inside the window and must not be used after pSection is reset.
    int& nReinit = pSection->pWindow->nReinits;
    const bool bOldNoUser = tApp()->GetNoUserInteraction();
    // Without a user the restart reminder is printed instead of shown in a box, so its text can be
    // captured and the test does not wait.
    tApp()->SetNoUserInteraction(true);
    struct
    {
        const char* sMethod;
        bool bSmart, bEdit;            // before
        bool bSmartAfter, bEditAfter;  // after
        bool bSmartWritten, bEditWritten;
    } cases[] = {
        {"ToggleEditPreviewBothAtOnce", true, false, true, true, true, true},
        {"ToggleEditPreviewBothAtOnce", true, true, false, false, true, true},
        {"ToggleEditPreviewBothAtOnce", false, false, true, true, true, true},
        {"ToggleSmartPreview", false, true, true, true, true, false},
        {"ToggleSmartPreview", true, false, false, false, true, false},
        {"ToggleEditPreview", false, false, true, true, true, true},
        {"ToggleEditPreview", true, true, true, false, false, true},
    };
    tcOptions* pOptions = tGetOptions();
    // Both settings are declared in the option set before the loop stores values in them.
    tDeclareSetting(*pOptions, SK_Preview_SmartPreview);
    tDeclareSetting(*pOptions, SK_Preview_EditPreview);
    for (const auto& k : cases)
    {
        // The globals and the option set both hold these switches. Each row starts with the two in
        // agreement, so a difference afterwards comes from the call.
        g_bSmartPreview = k.bSmart;
        g_bEditPreview = k.bEdit;
        pOptions->SetBool(L"/Preview", L"SmartPreview", k.bSmart);
        pOptions->SetBool(L"/Preview", L"EditPreview", k.bEdit);
        // Emptying the file keeps the current path but not its group.
        g_pConfig->DeleteAll();
        g_pConfig->SetPath(L"/");
        nReinit = 0;
        bool bResult = false;
        const std::string sOut = tCaptureStdout([&] { bResult = p->ICallMethod0(k.sMethod); });
        EXPECT_TRUE(bResult) << k.sMethod;
        EXPECT_EQ(g_bSmartPreview, k.bSmartAfter) << k.sMethod << k.bSmart << k.bEdit;
        EXPECT_EQ(g_bEditPreview, k.bEditAfter) << k.sMethod << k.bSmart << k.bEdit;
        // Checks that a switch was written exactly when expected, not only its value. For
        // ToggleSmartPreview the edit entry must be missing from the emptied file.
        EXPECT_EQ(g_pConfig->HasEntry("/Preview/SmartPreview"), k.bSmartWritten) << k.sMethod;
        EXPECT_EQ(g_pConfig->HasEntry("/Preview/EditPreview"), k.bEditWritten) << k.sMethod;
        if (k.bSmartWritten)
        {
            EXPECT_EQ(tConfigBool("/Preview/SmartPreview"), k.bSmartAfter) << k.sMethod;
        }
        if (k.bEditWritten)
        {
            EXPECT_EQ(tConfigBool("/Preview/EditPreview"), k.bEditAfter) << k.sMethod;
        }
        // The option set, which a section window reads when it is built,
        // holds the switches as they are now.
        EXPECT_EQ(pOptions->GetBool(L"/Preview", L"SmartPreview", !k.bSmartAfter), k.bSmartAfter) << k.sMethod;
        EXPECT_EQ(pOptions->GetBool(L"/Preview", L"EditPreview", !k.bEditAfter), k.bEditAfter) << k.sMethod;
        // The preview is rebuilt once per call, also when the call changes two switches.
        EXPECT_EQ(nReinit, 1) << k.sMethod;
        EXPECT_NE(sOut.find("MSG:"), std::string::npos) << sOut;
        EXPECT_NE(sOut.find("You may have to restart the application"), std::string::npos) << sOut;
    }

    // Without a section window the switch still flips and the reminder shows.
    pSection.reset();
    // The window is gone by now, so this call finds no section window to rebuild. The flip and the
    // reminder must not depend on one.
    const bool bSmart = g_bSmartPreview;
    const std::string sOut = tCaptureStdout([&] { EXPECT_TRUE(p->ICallMethod0("ToggleSmartPreview")); });
    EXPECT_NE(g_bSmartPreview, bSmart);
    EXPECT_NE(sOut.find("You may have to restart the application"), std::string::npos) << sOut;
    tApp()->SetNoUserInteraction(bOldNoUser);
    g_bSmartPreview = g_bEditPreview = false;
}

TEST(InterfaceController, SmartPreviewSwitchHoldsForTheNextWindowAndTheNextStart)
{
    CController c;
    tcInterface* p = tcInterfaceRegistry::FindNamedInterface("controller");
    // The path is kept because the same file has to be opened again in each round of the loop.
    const std::string sFile = qtest::MakeTempDir("ifcontroller-cfg") + "/settings.ini";
    tCreateSettingsFile(wxString::FromUTF8(sFile));
    const bool bOldNoUser = tApp()->GetNoUserInteraction();
    tApp()->SetNoUserInteraction(true);
    tcOptions* pOptions = tGetOptions();
    tDeclareSetting(*pOptions, SK_Preview_SmartPreview);
    pOptions->SetBool(L"/Preview", L"SmartPreview", false);
    g_bSmartPreview = false;
    // Starting from false, three toggles give true, false and true. Both directions are thus
    // stored and read back, and a value left from the round before would be noticed.
    for (bool bWant : {true, false, true})
    {
        tCaptureStdout([&] { EXPECT_TRUE(p->ICallMethod0("ToggleSmartPreview")); });
        EXPECT_EQ(g_bSmartPreview, bWant);
        // What a section window built now reads.
        EXPECT_EQ(pOptions->GetBool(L"/Preview", L"SmartPreview", !bWant), bWant);
        // A new start reads the file into a fresh option set.
        tDeleteSettingsFile();
        tCreateSettingsFile(wxString::FromUTF8(sFile));
        // The new option set knows nothing of the toggles made in memory. What it returns after
        // the declaration must have come from the reopened file.
        tcOptions fresh;
        tDeclareSetting(fresh, SK_Preview_SmartPreview);
        EXPECT_EQ(fresh.GetBool(L"/Preview", L"SmartPreview", !bWant), bWant);
    }
    tDeleteSettingsFile();
    tApp()->SetNoUserInteraction(bOldNoUser);
    pOptions->SetBool(L"/Preview", L"SmartPreview", false);
    g_bSmartPreview = g_bEditPreview = false;
}

TEST(InterfaceController, SwitchesThatRefreshTheSectionWindows)
{
    CController c;
    tcInterface* p = tcInterfaceRegistry::FindNamedInterface("controller");
    tsSettingsFileScope settings;
    tsCountingSection section;
    int& nRefresh = section.pWindow->nRefreshes;
    const std::vector<std::wstring>& aApplied = section.pWindow->aApplied;
    // The number is the count of full refreshes that one call causes in the one section window.
    // Repairing IDs on save and the benchmark display change no window, so their rows expect 0.
    struct
    {
        const char* sMethod;
        bool* pSwitch;
        int nRefreshes;
    } cases[] = {
        {"ToggleNoUpdateTimestamps", &g_bAdminNoUpdateTimestamps, 1},
        {"ToggleDebugInfo", &g_bShowDebugInfo, 1},
        {"ToggleNewEditController", &g_bUseNewEditController, 1},
        {"ToggleRepairDupIDsOnSave", &g_bRepairDupIDsOnSave, 0},
        {"ToggleBenchmarkInfo", &g_bShowBenchmarkInfo, 0},
    };
    for (const auto& k : cases)
    {
        const bool bBefore = *k.pSwitch;
        nRefresh = 0;
        EXPECT_TRUE(p->ICallMethod0(k.sMethod));
        EXPECT_NE(*k.pSwitch, bBefore) << k.sMethod;
        EXPECT_EQ(nRefresh, k.nRefreshes) << k.sMethod;
        // The second call brings the switch back, so the loop leaves the globals as they were. Its
        // refresh is not counted, as nRefresh was already checked.
        EXPECT_TRUE(p->ICallMethod0(k.sMethod));
        EXPECT_EQ(*k.pSwitch, bBefore) << k.sMethod;
    }
    // The new edit controller switch is also written to the settings file. After two toggles the
    // file must hold the current value.
    EXPECT_TRUE(g_pConfig->HasEntry("/App/UseNewerEditController"));
    EXPECT_EQ(tConfigBool("/App/UseNewerEditController"), g_bUseNewEditController);

    // Settings under the attribute window and the tree view are re-applied.
    tGetOptions()->AddProperty(tTYPE_INTEGER, L"/AttrWindow", L"CmdTestWidth", L"3");
    EXPECT_TRUE(p->ICallMethod("ToggleUserSetting", {L"/AttrWindow", L"CmdTestFlag"}));
    EXPECT_TRUE(p->ICallMethod("ToggleUserSetting", {L"/TreeView", L"CmdTestFlag"}));
    EXPECT_TRUE(p->ICallMethod("ToggleUserSetting", {L"/CmdTest3", L"Flag"}));
    EXPECT_TRUE(p->ICallMethod("ChangeUserSettingInt", {L"/AttrWindow", L"CmdTestWidth", L"9"}));
    // A text that is no number is not refused: it is stored as 0 and the group is applied again.
    // The fallback 7 in the next check tells that 0 from a missing setting.
    EXPECT_TRUE(p->ICallMethod("ChangeUserSettingInt", {L"/AttrWindow", L"CmdTestWidth", L"wide"}));
    EXPECT_EQ(tGetOptions()->GetInt(L"/AttrWindow", L"CmdTestWidth", 7), 0u);
    // Five calls give four entries: the toggles of /AttrWindow and /TreeView, then the two width
    // changes. The toggle under /CmdTest3 leaves no entry, because neither kind of window is told
    // about that group.
    const std::vector<std::wstring> aWanted = {L"/AttrWindow", L"/TreeView", L"/AttrWindow", L"/AttrWindow"};
    EXPECT_EQ(aApplied, aWanted);
}

TEST(InterfaceController, PreviewOptionsOfTheVariantCall)
{
    CController c;
    tcInterface* p = tcInterfaceRegistry::FindNamedInterface("controller");
    tsCountingSection section;
    // Despite its name this counts preview refreshes, not the full refreshes that nRefreshes
    // holds.
    const int& nRefresh = section.pWindow->nPreviews;
    g_bShowAllFieldsDuringFind = false;
    EXPECT_TRUE(p->ICallMethodNew("SetOptionShowAllFieldsDuringFind", {tcVariant(true)}).GetBool());
    EXPECT_TRUE(g_bShowAllFieldsDuringFind);
    // Without an argument the option keeps its value and the result is true.
    EXPECT_TRUE(p->ICallMethodNew("SetOptionShowAllFieldsDuringFind", {}).GetBool());
    EXPECT_TRUE(g_bShowAllFieldsDuringFind);
    EXPECT_TRUE(p->ICallMethodNew("SetOptionShowAllFieldsDuringFind", {tcVariant(false)}).GetBool());
    EXPECT_FALSE(g_bShowAllFieldsDuringFind);

    const bool bMasked = g_bPreviewMaskedEntries;
    EXPECT_TRUE(p->ICallMethodNew0("TogglePreviewMaskedEntries").GetBool());
    EXPECT_NE(g_bPreviewMaskedEntries, bMasked);
    // The export keeps its own copy of this switch, which has to follow the global one in both
    // directions.
    EXPECT_EQ(SExportOptions::bShowMaskedEntries, g_bPreviewMaskedEntries);
    EXPECT_TRUE(p->ICallMethodNew0("TogglePreviewMaskedEntries").GetBool());
    EXPECT_EQ(g_bPreviewMaskedEntries, bMasked);
    EXPECT_EQ(SExportOptions::bShowMaskedEntries, bMasked);
    // Three calls of SetOptionShowAllFieldsDuringFind and two toggles make five. The call without
    // an argument is among them, so it refreshes the preview even though it changes nothing.
    EXPECT_EQ(nRefresh, 5);

    // No size arrives as a float: an unknown font or a wrong kind is false.
    tCaptureStdout([&] {
        EXPECT_FALSE(p->ICallMethodNew("OptionsSetFontSize", {tcVariant(int32_t(12)),
                                                              tcVariant(L"00000000000000000000000000000000")})
                         .GetBool());
        EXPECT_FALSE(p->ICallMethodNew0("OptionsSetFontSize").GetBool());
    });
}

namespace
{
// A data source that opens nothing and only carries a type. That is enough here, because the rule
// under test looks at the kind of IO and not at its content.
class tcTypedIO : public tcIO
{
public:
    explicit tcTypedIO(const wchar_t* sTag)
    {
        // Finds the type through the registration table, so the test names a tag and no GUID.
        // Registrations without a tag are passed over, and a tag that is not found leaves the type
        // unset by this class.
        for (size_t i = 0; i < g_nIORegistrations; ++i)
            if (g_aIORegistrations[i].sTag && std::wstring(g_aIORegistrations[i].sTag) == sTag)
                SetDatasourceType(*g_aIORegistrations[i].pGUID);
    }
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return wxString(); }
};
}

TEST(InterfaceController, AddLanguagesFollowsTheButtonsRule)
{
    CController c;
    tcInterface* p = tcInterfaceRegistry::FindNamedInterface("controller");
    // Nobody answers the dialog, which then closes as if cancelled.
    tPromptSetNoUserInteraction(true);
    // Each row differs in what decides the outcome: whether a document is open, its type, and the
    // kind of IO. Being in a file does not stop the command, being in a database does, whether
    // cached or not.
    struct
    {
        const char* sCase;
        bool bDoc;
        const wchar_t* sType;
        const wchar_t* sIOTag;  // the current IO's registry tag, or none
        const char* sRefusal;   // null: the dialog opens
    } cases[] = {
        {"termbase", true, L"Terminology", nullptr, nullptr},
        {"termbase in a file", true, L"Terminology", L"wqdict", nullptr},
        {"no document", false, L"Terminology", nullptr, "no document is open"},
        {"entries not editable", true, L"XML", nullptr, "may not edit"},
        {"database", true, L"Terminology", L"odbc", "lives in a database"},
        {"cached database", true, L"Terminology", L"cached", "lives in a database"},
    };
    for (const auto& k : cases)
    {
        qdoc::tcTestDoc t(false);
        t.doc.GetProperties()->SetProperty(tTYPE_STRING, L"Document", L"Type", k.sType);
        // The document is always built but handed to the application only if the row wants one, so
        // the row without it runs with no open document.
        if (k.bDoc)
            tApp()->AppSetDoc(&t.doc);
        tcTypedIO io(k.sIOTag ? k.sIOTag : L"");
        if (k.sIOTag)
            tApp()->AppSetIO(&io);
        bool bResult = false;
        const std::string sOut = tCaptureStdout([&] { bResult = p->ICallMethod0("termbase:add_languages"); });
        // Both pointers are cleared before the checks and before t and io end with this round, so
        // the application never holds one to a dead object.
        tApp()->AppSetIO(nullptr);
        tApp()->AppSetDoc(nullptr);
        EXPECT_TRUE(bResult) << k.sCase;
        // The dialog's own first step names it in the log.
        const bool bOpened = sOut.find("TermbaseAddAdditionalLanguages") != std::string::npos;
        // The dialog must open exactly when the row has no refusal text. The result of the call
        // cannot show this, since it is true in both cases.
        EXPECT_EQ(bOpened, k.sRefusal == nullptr) << k.sCase << ": " << sOut;
        if (k.sRefusal)
        {
            EXPECT_NE(sOut.find(k.sRefusal), std::string::npos) << k.sCase << ": " << sOut;
        }
    }    tPromptSetNoUserInteraction(false);
}

TEST(InterfaceController, WindowCommandsWithoutWindowsAreLoggedNotClaimed)
{
    CController c;
    tcInterface* p = tcInterfaceRegistry::FindNamedInterface("controller");
    std::vector<std::wstring> aHelp, aTerms;
    {
        // While this double exists it receives the window commands and stores their arguments. The
        // block ends its life before the second half, where the same calls find no receiver.
        tcFrameFaceDouble frame;
        frame.fnShowHelp = [&](const std::wstring& s) { aHelp.push_back(s); };
        frame.fnShowTextCommandsMenu = [&](const std::wstring& s) { aTerms.push_back(s); };
        EXPECT_TRUE(p->ICallMethod("ShowHelp", {L"index.html"}));
        EXPECT_TRUE(p->ICallMethod("ShowTextCommandsMenu", {L"house"}));
    }
    EXPECT_EQ(aHelp, std::vector<std::wstring>{L"index.html"});
    EXPECT_EQ(aTerms, std::vector<std::wstring>{L"house"});
    // The same two calls as above, now without a frame. They still return true, and the log line
    // saying that there is no receiver is the only sign that nothing was shown.
    std::string sOut = tCaptureStdout([&] {
        EXPECT_TRUE(p->ICallMethod("ShowHelp", {L"index.html"}));
        EXPECT_TRUE(p->ICallMethod("ShowTextCommandsMenu", {L"house"}));
    });
    EXPECT_NE(sOut.find("ShowHelp: no receiver yet"), std::string::npos) << sOut;
    EXPECT_NE(sOut.find("ShowTextCommandsMenu: no receiver yet"), std::string::npos) << sOut;
    // A missing argument is reported with its own text, "nothing done", and not as a missing
    // receiver.
    sOut = tCaptureStdout([&] { EXPECT_TRUE(p->ICallMethod("ShowTextCommandsMenu", {})); });
    EXPECT_NE(sOut.find("nothing done"), std::string::npos) << sOut;
}
