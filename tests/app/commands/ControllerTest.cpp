/*
 * Follows CController through its life and through the commands it handles itself, then checks one
 * CDocController on its own. Construction registers the controller's interface, Init adds the
 * named interfaces and the document manager, Done takes those away again, and destruction removes
 * the controller's own name. Documents gain a document controller and a checkout controller when
 * the manager creates them and lose both on deletion. Several tests change state of the whole
 * program, such as the app's IO, event handlers and the usage log, and undo this before their
 * locals go out of scope.
 */
#include "commands/vkController.h"

#include "commands/vkDocController.h"
#include "commands/vkDocumentManager.h"
#include "commands/vkInterfaceController.h"
#include "io/vkCheckout.h"
#include "io/vkIO.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkStyle.h"
#include "services/vkFrameCommands.h"
#include "services/vkUsageLog.h"
#include "foundation/vkPlatformLinux.h"
#include "foundation/vkUtils.h"
#include "../../support/vkTestSupport.h"
#include "scripting/vkInterfaces.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
// These names exist from Init to Done. The name controller is left out because it lives as long as
// the object.
const char* const NAMES[] = {"Launch",      "TmpWasFrm",  "websearch",    "multidoc",   "NodeCommand",   "NodeStats",
                             "WindowCommands", "MiscCommands", "NodeAction", "ElementCommand", "Clipboard", "OpenAI"};

// The context pointer is the address of the counter; the same address later names the handler to
// remove.
void tCount(tcEvent*, void* pContext, void*, void*) { ++*static_cast<int*>(pContext); }
}

TEST(Controller, RegistryAfterInitDoneAndDestruction)
{
    auto p = std::make_unique<CController>();
    EXPECT_EQ(tcInterfaceRegistry::FindNamedInterface("controller"), p->GetControllerInterface());
    // Construction registers the name, but the global pointer waits for Init.
    EXPECT_EQ(g_pControllerInterface, nullptr);
    p->Init(false);
    EXPECT_EQ(g_pControllerInterface, p->GetControllerInterface());
    ASSERT_NE(p->GetDocumentManager(), nullptr);
    for (const char* s : NAMES)
        EXPECT_NE(tcInterfaceRegistry::FindNamedInterface(s), nullptr) << s;
    // A known method without its node answers true; lambda ones refuse
    // strings but know their variant methods.
    EXPECT_TRUE(tcInterfaceRegistry::ICallMethodInNamedInterface0("NodeCommand", "ShowNodeInfo"));
    EXPECT_FALSE(tcInterfaceRegistry::ICallMethodInNamedInterface0("NodeCommand", "NoSuchMethod"));
    // The Clipboard interface refuses the string form of Copy although it knows the variant form.
    EXPECT_FALSE(tcInterfaceRegistry::ICallMethodInNamedInterface0("Clipboard", "Copy"));
    EXPECT_TRUE(tcInterfaceRegistry::FindNamedInterface("Clipboard")->ICallMethodNew0("Copy").GetBool());
    EXPECT_FALSE(tcInterfaceRegistry::FindNamedInterface("Clipboard")->ICallMethodNew0("Paste").GetBool());
    EXPECT_TRUE(tcInterfaceRegistry::ICallMethodInNamedInterface0("TmpWasFrm", "section/"));
    EXPECT_FALSE(tcInterfaceRegistry::ICallMethodInNamedInterface0("Launch", "Other"));
    p->Done();
    for (const char* s : NAMES)
        EXPECT_EQ(tcInterfaceRegistry::FindNamedInterface(s), nullptr) << s;
    EXPECT_EQ(g_pControllerInterface, nullptr);
    EXPECT_EQ(p->GetDocumentManager(), nullptr);
    // Done leaves the controller's own name in place; the destructor takes it away.
    EXPECT_NE(tcInterfaceRegistry::FindNamedInterface("controller"), nullptr);
    p.reset();
    EXPECT_EQ(tcInterfaceRegistry::FindNamedInterface("controller"), nullptr);
}

TEST(Controller, DocumentGetsControllersFromCreateToDelete)
{
    CController c;
    c.Init(false);
    tcDocument* pDoc = c.GetDocumentManager()->CreateEmptyDocument(L"Terminology");
    CDocController* pDocController = c.GetDocController(pDoc);
    ASSERT_NE(pDocController, nullptr);
    EXPECT_EQ(pDocController->GetDoc(), pDoc);
    ASSERT_EQ(g_CheckoutControllers.count(pDoc), 1u);
    EXPECT_EQ(pDoc->GetCheckoutController(), g_CheckoutControllers[pDoc]);
    auto* pCheckout = dynamic_cast<tcCheckoutControllerIO*>(pDoc->GetCheckoutController());
    ASSERT_NE(pCheckout, nullptr);
    // The checkout controller exists even though no IO is set.
    EXPECT_EQ(pCheckout->GetIO(), nullptr);

    // A document the manager did not make has no controller.
    tcDocument other;
    EXPECT_EQ(c.GetDocController(&other), nullptr);
    // Signals for an unknown or a null document must simply come back without effect.
    c.DocSignal(&other, 1, nullptr);
    c.DocSignal(nullptr, 1, nullptr);

    ::testing::internal::CaptureStdout();
    c.GetDocumentManager()->DeleteDocument(pDoc);
    ::testing::internal::GetCapturedStdout();
    // pDoc is no longer valid here and serves only as a lookup key.
    EXPECT_EQ(c.GetDocController(pDoc), nullptr);
    EXPECT_EQ(g_CheckoutControllers.count(pDoc), 0u);
    c.Done();
}

TEST(Controller, ViewTogglesFireEachTime)
{
    CController c;
    int nLinked = 0, nPreview = 0;
    Evt_LinkedViewModeChanged.AddHandler(&nLinked, tCount);
    Evt_PreviewOptionChanged.AddHandler(&nPreview, tCount);
    const bool bLinked = g_bLinkedViewTE, bXML = g_bPreviewXML;
    // A participant's usage log in the test's own folder.
    const std::string sSettings = tToUTF8(tPlatformVendorSettingsFile(L"QuarnTests", L"ControllerUsage"));
    std::filesystem::create_directories(std::filesystem::path(sSettings).parent_path());
    // Written before Init, which gets the same two names that led to this path.
    qtest::WriteFile(sSettings, "[ImprovementProgram]\nAlreadyAsked=1\nParticipate=1\n");
    const std::string sUsage = qtest::MakeTempDir("controller-usage") + "/usage.log";
    tGetUsageLog()->Init(L"QuarnTests", L"ControllerUsage", tFromUTF8(sUsage));
    c.DoCommand(2);
    EXPECT_NE(g_bLinkedViewTE, bLinked);
    c.DoCommand(2);
    EXPECT_EQ(g_bLinkedViewTE, bLinked);
    EXPECT_EQ(nLinked, 2);
    c.DoCommand(4);
    EXPECT_NE(g_bPreviewXML, bXML);
    c.DoCommand(4);
    // Command 3 changes neither flag nor counter and writes no usage line, so the two pairs of
    // toggles leave two events each and four lines in total.
    c.DoCommand(3);
    EXPECT_EQ(g_bPreviewXML, bXML);
    EXPECT_EQ(nPreview, 2);
    EXPECT_EQ(nLinked, 2);
    // Ends the log first, so that its lines are in the file when it is read below.
    tGetUsageLog()->Done(false);
    std::filesystem::remove(sSettings);
    std::string sGot = qtest::ReadFile(sUsage);
    // A UTF-8 byte order mark at the start is allowed but not compared.
    if (sGot.compare(0, 3, "\xEF\xBB\xBF") == 0)
        sGot.erase(0, 3);
    EXPECT_EQ(sGot, "cmd,tCMD_TOGGLE_LINKED_VIEW_TE\ncmd,tCMD_TOGGLE_LINKED_VIEW_TE\n"
                    "cmd,tCMD_TOGGLE_PREVIEW_XML\ncmd,tCMD_TOGGLE_PREVIEW_XML\n");
    // The counters are locals, so a handler left behind would write to dead memory.
    Evt_LinkedViewModeChanged.RemoveHandler(&nLinked);
    Evt_PreviewOptionChanged.RemoveHandler(&nPreview);
}

TEST(Controller, NetworkUpdateWithoutIOLogsNothing)
{
    CController c;
    ::testing::internal::CaptureStdout();
    c.DoUICommand(26984);
    c.DoUICommand(26983);
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

namespace
{
// An IO that may support the status update and records it.
class tcUpdateIO : public tcIO
{
public:
    tcUpdateIO(bool bCan, bool bResult) : m_bCan(bCan), m_bResult(bResult) {}
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return wxString(); }
    bool CanIOUpdate() override { return m_bCan; }
    bool IOUpdate() override
    {
        ++m_nUpdates;
        return m_bResult;
    }
    bool m_bCan, m_bResult;
    int m_nUpdates = 0;
};
}

TEST(Controller, NetworkUpdateOnlyForIOsThatSupportIt)
{
    CController c;
    struct
    {
        // The update runs for 26984 alone, and there just when the IO says it can. A failed update
        // is logged like a good one and adds the warning.
        int nID;
        bool bCan, bResult;
        int nUpdates;
        bool bLogged, bWarned;
    } cases[] = {
        {26983, true, true, 0, false, false},
        {26984, false, true, 0, false, false},
        {26984, true, true, 1, true, false},
        {26984, true, false, 1, true, true},
    };
    for (auto& k : cases)
    {
        tcUpdateIO io(k.bCan, k.bResult);
        tApp()->AppSetIO(&io);
        ::testing::internal::CaptureStdout();
        c.DoUICommand(k.nID);
        std::fflush(stdout);
        const std::string sOut = ::testing::internal::GetCapturedStdout();
        // The IO is a local of this round, so the app must let go of it before it is destroyed.
        tApp()->AppSetIO(nullptr);
        EXPECT_EQ(io.m_nUpdates, k.nUpdates) << k.nID << k.bCan << k.bResult;
        EXPECT_EQ(sOut.find("IOUpdate") != std::string::npos, k.bLogged) << sOut;
        EXPECT_EQ(sOut.find("Failed to update the document status") != std::string::npos, k.bWarned) << sOut;
    }
}

namespace
{
void tCountStyles(tcEvent*, void* pContext, void*, void*) { ++*static_cast<int*>(pContext); }
}

TEST(DocController, StyleSetCommandAcceptsOnlyExistingIndexes)
{
    tcDocument doc;
    doc.CreateDoc(L"Vantor");
    // The document releases its style sets.
    doc.AddStyleSet(new tcStyles(L"A"));
    doc.AddStyleSet(new tcStyles(L"B"));
    CDocController dc;
    dc.Init(nullptr, &doc);
    ASSERT_EQ(doc.GetCurrentStyleSet(), 0);
    int nFired = 0;
    Evt_StylesChanged.AddHandler(&nFired, tCountStyles);
    struct
    {
        // The rows build on each other. Two sets exist, so 0 and 1 are valid; choosing the current
        // one again fires nothing, and 2 and -1 change nothing. Without an argument the command
        // goes back to set 0, which raises the count from 1 to 2.
        std::vector<tcVariant> aArgs;
        int nCurrent, nFired;
    } cases[] = {
        {{tcVariant(int32_t(0))}, 0, 0},
        {{tcVariant(int32_t(1))}, 1, 1},
        {{tcVariant(int32_t(1))}, 1, 1},
        {{tcVariant(int32_t(2))}, 1, 1},
        {{tcVariant(int32_t(-1))}, 1, 1},
        {{}, 0, 2},
    };
    for (auto& k : cases)
    {
        ::testing::internal::CaptureStdout();
        dc.DoDocCommand(6, k.aArgs);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(doc.GetCurrentStyleSet(), k.nCurrent);
        EXPECT_EQ(nFired, k.nFired);
    }
    // Command 5 with the same argument must leave the style set alone.
    dc.DoDocCommand(5, {tcVariant(int32_t(1))});
    EXPECT_EQ(doc.GetCurrentStyleSet(), 0);
    Evt_StylesChanged.RemoveHandler(&nFired);
    dc.Cleanup();
}
