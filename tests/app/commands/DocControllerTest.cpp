/*
 * Drives CDocController, the object that serves one document: what it adds to the document after
 * loading, how it follows schema changes, and how it turns signals and node commands into work for
 * section windows and dialogs. Init attaches it to a document and Cleanup detaches it, so the
 * actions under test run between the two. A recorder replaces the command hooks in tServiceHooks
 * and notes each request, with fake windows standing for the sections. The last tests check two
 * tree helpers directly, without a controller.
 */
#include "commands/vkDocController.h"

#include "../../support/DocTestSupport.h"
#include "../../support/vkTestSupport.h"
#include "vkCaptureStdout.h"
#include "vkFrameFaceDouble.h"
#include "vkSectionFaceDouble.h"
#include "services/vkWindowList.h"
#include "vkLockingIO.h"
#include "foundation/vkUtils.h"
#include "foundation/vkProperties.h"
#include "io/vkIO.h"
#include "filters/vkSearchIndex.h"
#include "languages/vkLanguageDatabase.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkElement.h"
#include "model/vkNodeHelpers.h"
#include "model/vkSchemaEdit.h"
#include "settings/vkConfig.h"
#include "services/vkSectionFace.h"
#include "services/vkServiceHooks.h"
#include "services/vkUsageLog.h"
#include "foundation/vkPlatformLinux.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/frame.h>
#include <wx/window.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace
{
using qcommands::tcLockingIO;
using qtest::tCaptureStdout;

// Named ahead of its definition: the window methods that use its fields are defined after the
// struct.
struct tsCallRecorder;
// The recorder of the running test, or null.
tsCallRecorder* s_pRecorder = nullptr;

// A stand-in for a section window: it records the link commands and
// section commands it is asked to run, and does nothing else.
class tcFakeSectionWindow : public wxWindow, public qtest::tcSectionFaceDouble
{
public:
    bool OnLinkClicked(const wchar_t* sLink) override;
    void DoCommand2(int nID) override;
    void RunEditItemCommand(CEdit* pItem, int nCommand, tcDocument* pDoc) override;
    // Window and section face are one object, so tests can compare the pointer they registered
    // with the one that was called.
    wxWindow* GetWindow() override { return this; }
};

// Three stand-ins, never shown; they live as long as the test program.
wxWindow* tWindow(int n)
{
    // Built with the default constructor, which creates no native window, and not deleted.
    static tcFakeSectionWindow* s_aWindows = new tcFakeSectionWindow[3];
    return &s_aWindows[n];
}

// Records what the document controller asks of windows and dialogs, and
// puts the command hooks back when it goes.
struct tsCallRecorder
{
    // Copied before the constructor body replaces any hook, so the destructor can put the
    // originals back.
    tsCommandHooks saved = tServiceHooks().Commands;
    // The section window that holds a node. A node without an entry counts as shown nowhere.
    std::map<tcNode*, wxWindow*> mapSectionOf;
    std::vector<std::pair<wxWindow*, std::wstring>> aLinks;
    std::vector<std::pair<wxWindow*, int>> aCommands2;
    std::vector<std::tuple<CEdit*, wxWindow*, int, tcDocument*>> aEditItemCalls;
    std::vector<std::pair<int, int>> aStylesSizes;
    std::vector<tcElement*> aStylesElements;
    int nDupOpen = 0, nDupClose = 0;
    tcFrameFaceDouble frame;

    tsCallRecorder()
    {
        // One recorder at a time: a second would take over this pointer and clear it when it goes.
        s_pRecorder = this;
        tsCommandHooks& s = tServiceHooks().Commands;
        frame.fnSectionFace = [this](tcNode* p) -> tiSectionFace* {
            auto it = mapSectionOf.find(p);
            // The map holds wxWindow pointers; dynamic_cast crosses over to the tiSectionFace side
            // of the same object.
            return it == mapSectionOf.end() ? nullptr : dynamic_cast<tiSectionFace*>(it->second);
        };
        s.fOpenStylesDialog = [this](tcDocument*, tcElement* e, int w, int h) {
            aStylesElements.push_back(e);
            aStylesSizes.emplace_back(w, h);
            return true;
        };
        // Counts the call and reports success in one expression, since the raised count is above
        // zero.
        s.fOpenDupFinder = [this](tcDocument*) { return ++nDupOpen > 0; };
        s.fCloseDupFinder = [this](tcDocument*) { return ++nDupClose > 0; };
    }
    ~tsCallRecorder()
    {
        s_pRecorder = nullptr;
        // The replaced hooks capture this recorder and must not be called after it is gone.
        tServiceHooks().Commands = saved;
    }
};

bool tcFakeSectionWindow::OnLinkClicked(const wchar_t* sLink)
{
    // The windows outlive the recorders, so a call may arrive while none is there.
    if (s_pRecorder)
        s_pRecorder->aLinks.emplace_back(this, sLink);
    return true;
}

void tcFakeSectionWindow::DoCommand2(int nID)
{
    if (s_pRecorder)
        s_pRecorder->aCommands2.emplace_back(this, nID);
}

void tcFakeSectionWindow::RunEditItemCommand(CEdit* pItem, int nCommand, tcDocument* pDoc)
{
    if (s_pRecorder)
        s_pRecorder->aEditItemCalls.emplace_back(pItem, this, nCommand, pDoc);
}

// A dictionary with two language sections, one entry with a sense holding
// a translation equivalent.
struct tsFixture
{
    qdoc::tcTestDoc t{false};
    tcNode* apSections[2] = {};
    tcEntry* pEntry = nullptr;
    tcNode* pSense = nullptr;
    tcNode* pTE = nullptr;

    explicit tsFixture(const wchar_t* sName0 = L"English", const wchar_t* sName1 = L"German")
    {
        const wchar_t* asNames[] = {sName0, sName1};
        for (int i = 0; i < 2; ++i)
        {
            // Type IDs used throughout: 2 is a section, 4 an entry, 5 a sense and 8 a translation
            // equivalent. Attribute 1 of a section holds its language name.
            apSections[i] = t.doc.AllocateElementByID(2, true, false);
            apSections[i]->SetAttributeSByID(1, asNames[i]);
            t.pRoot->AddChildLast(apSections[i]);
        }
        pEntry = t.Entry(L"house");
        // The entry goes into the first section; the second stays empty.
        apSections[0]->AddChildLast(pEntry);
        pSense = t.doc.AllocateElementByID(5, true, false);
        pEntry->AddChildLast(pSense);
        pTE = t.doc.AllocateElementByID(8, true, false);
        pTE->SetAttributeSByID(1, L"Haus");
        pSense->AddChildLast(pTE);
    }
};

// English and German are listed and Nowhere is not, so a section of that name must end up without
// a code.
const char* const REGISTRY = "File-Date: 2024-01-01\n%%\n"
                             "Type: language\nSubtag: en\nDescription: English\nAdded: 2005-10-16\n%%\n"
                             "Type: language\nSubtag: de\nDescription: German\nAdded: 2005-10-16\n%%\n"
                             "Type: script\nSubtag: Latn\nDescription: Latin\nAdded: 2005-10-16\n";

struct tsLanguageDatabaseScope
{
    tsLanguageDatabaseScope()
    {
        const std::string sDir = qtest::MakeTempDir("doccontroller-lang");
        qtest::WriteFile(sDir + "/language-subtag-registry.txt", REGISTRY);
        // Both lists are empty, so a code can come from the registry text alone.
        qtest::WriteFile(sDir + "/LanguageAliases.txt", "");
        qtest::WriteFile(sDir + "/RightToLeft.txt", "");
        tCaptureStdout([&] { tInitLanguageDatabase(tFromUTF8(sDir)); });
    }
    ~tsLanguageDatabaseScope() { tDoneLanguageDatabase(); }
};

struct tsSettingsScope
{
    explicit tsSettingsScope(const wxString& sTitles)
    {
        tCreateSettingsFile(wxString::FromUTF8(qtest::MakeTempDir("doccontroller-cfg") + "/settings.ini"));
        g_pConfig->Write("/References/AllowRefsToAllSectionsTitles", sTitles);
    }
    // Takes the settings away again; a later test starts by asserting that g_pConfig is null.
    ~tsSettingsScope() { tDeleteSettingsFile(); }
};

// Gives an empty text both when the type has no language attribute and when the section has no
// value for it.
std::wstring tLangOf(tcNode* pSection)
{
    tcAttribute* pAttr = tGetXMLLangAttr(pSection->GetElement());
    const wchar_t* s = pAttr ? pSection->GetAttributeS(pAttr) : nullptr;
    return s ? s : L"";
}
}

TEST(DocControllerLoaded, LanguageCodesAreAddedOnceAndOnlyWhereTheSchemaMayChange)
{
    tsLanguageDatabaseScope languages;
    struct
    {
        const char* sCase;
        const wchar_t* sType;
        const wchar_t* sOwnAttribute;  // a language attribute the schema has already
        bool bLockingIO;
        const wchar_t* sName1;
        bool bAdded;
        const wchar_t* sCode0;
        const wchar_t* sCode1;
    } cases[] = {
        {"dictionary without a code", L"Vantor", nullptr, false, L"German", true, L"en", L"de"},
        {"unknown language name", L"Vantor", nullptr, false, L"Nowhere", true, L"en", L""},
        {"has xml:lang", L"Vantor", L"xml:lang", false, L"German", false, L"", L""},
        {"has lang", L"Vantor", L"lang", false, L"German", false, L"", L""},
        {"other type", L"Terminology", nullptr, false, L"German", false, L"", L""},
        {"schema locked by the IO", L"Vantor", nullptr, true, L"German", false, L"", L""},
    };
    for (const auto& k : cases)
    {
        // A new document for each row, because loading can change its schema.
        tsFixture f(L"English", k.sName1);
        f.t.doc.GetProperties()->SetProperty(tTYPE_STRING, L"Document", L"Type", k.sType);
        tcElement* pSectionType = f.t.doc.GetDTD()->GetElementByID(2);
        if (k.sOwnAttribute)
            AddElementAttribute(&f.t.doc, pSectionType, k.sOwnAttribute, ATTR_CDATA, ATTRDEF_IMPLIED, L"", 9999, 0,
                                false, true);
        // Both counts are taken after the row's own attribute is added, so they show what loading
        // alone changes.
        const unsigned nAttributes = pSectionType->GetNumAttributes();
        const unsigned nNextID = f.t.doc.GetDTD()->GetNextTypeID();
        tcLockingIO io;
        if (k.bLockingIO)
            tApp()->AppSetIO(&io);
        CDocController dc;
        dc.Init(nullptr, &f.t.doc);
        // Loading is signalled twice on purpose: the numbers below allow one new attribute, so the
        // second round must find the first one's and add none.
        tCaptureStdout([&] {
            dc.OnDocumentLoaded();
            dc.OnDocumentLoaded();
        });
        // io is a local of this round and must be out of the app before it is destroyed.
        tApp()->AppSetIO(nullptr);
        EXPECT_EQ(pSectionType->GetNumAttributes(), nAttributes + (k.bAdded ? 1 : 0)) << k.sCase;
        EXPECT_EQ(f.t.doc.GetDTD()->GetNextTypeID(), nNextID + (k.bAdded ? 1 : 0)) << k.sCase;
        if (k.bAdded)
        {
            tcAttribute* pAttr = tGetXMLLangAttr(pSectionType);
            ASSERT_NE(pAttr, nullptr) << k.sCase;
            EXPECT_STREQ(pAttr->GetName(), L"xml:lang");
            // The attribute takes the ID that was next before loading, which is why that counter
            // moves by one.
            EXPECT_EQ(pAttr->GetID(), nNextID);
        }
        EXPECT_EQ(tLangOf(f.apSections[0]), k.sCode0) << k.sCase;
        // For Nowhere the attribute is still added to the type; the first section gets en and the
        // second stays without a value.
        EXPECT_EQ(tLangOf(f.apSections[1]), k.sCode1) << k.sCase;
        EXPECT_EQ(dc.m_DocInfo.m_pDoc, &f.t.doc) << k.sCase;
        dc.Cleanup();
    }
}

TEST(DocControllerLoaded, PropertiesAreDeclaredOnceAndAPresetTitleAllowsAllSections)
{
    // The setting lists two titles parted by a bar; the comparison with a document's title heeds
    // upper and lower case.
    tsSettingsScope settings(L"Other|My Dictionary");
    struct
    {
        const char* sCase;
        const wchar_t* sTitle;
        const wchar_t* sStored;  // AllowRefsToAllSections stored in the document, or none
        // A preset title turns the permission on even over a stored OFF, while a stored ON holds
        // without a preset title.
        bool bAllowed;
    } cases[] = {
        {"no title", nullptr, nullptr, false},
        {"other title", L"Some Dictionary", nullptr, false},
        {"preset title", L"My Dictionary", nullptr, true},
        {"preset title stored off", L"My Dictionary", L"OFF", true},
        {"preset title differs in case", L"my dictionary", nullptr, false},
        {"stored on, no preset", L"Some Dictionary", L"ON", true},
    };
    for (const auto& k : cases)
    {
        tsFixture f;
        if (k.sTitle)
            f.t.pRoot->SetAttributeSByID(1, k.sTitle);
        tcDocumentProperties* pProps = f.t.doc.GetProperties();
        if (k.sStored)
            pProps->SetProperty(tTYPE_BOOL, L"References", L"AllowRefsToAllSections", k.sStored);
        CDocController dc;
        dc.Init(nullptr, &f.t.doc);
        tCaptureStdout([&] { dc.OnDocumentLoaded(); });
        // The first load declares the properties; the count after it must not grow on the second.
        const unsigned nProperties = pProps->GetNumProperties();
        tCaptureStdout([&] { dc.OnDocumentLoaded(); });
        EXPECT_EQ(pProps->GetNumProperties(), nProperties) << k.sCase;
        EXPECT_GE(pProps->FindPropertyIndex(L"References", L"AllowRefsToAllNodeTypes"), 0) << k.sCase;
        EXPECT_GE(pProps->FindPropertyIndex(L"UserInterface", L"AutoNewEditControls"), 0) << k.sCase;
        // The default passed here is the opposite of the expected value, so a property that is
        // missing would fail the check.
        EXPECT_FALSE(pProps->GetBool(L"References", L"AllowRefsToAllNodeTypes", true)) << k.sCase;
        EXPECT_EQ(pProps->GetBool(L"References", L"AllowRefsToAllSections", !k.bAllowed), k.bAllowed) << k.sCase;
        dc.Cleanup();
    }
}

TEST(DocControllerLoaded, WorksWithoutSettingsFrameOrWindows)
{
    // Guards the premise: a settings file left open by an earlier test would make this one
    // meaningless.
    ASSERT_EQ(g_pConfig, nullptr);
    EXPECT_TRUE(tGetAllowRefsToAllSectionsTitles().empty());
    tsFixture f;
    CDocController dc;
    dc.Init(nullptr, &f.t.doc);
    tCaptureStdout([&] { dc.OnDocumentLoaded(); });
    EXPECT_GE(f.t.doc.GetProperties()->FindPropertyIndex(L"References", L"AllowRefsToAllSections"), 0);
    dc.Cleanup();

    // This controller never had Init, so it has no document to index.
    CDocController detached;
    EXPECT_EQ(tCaptureStdout([&] { detached.OnDocumentLoaded(); }).find("InitSearchIndexes"), std::string::npos);
}

TEST(DocControllerLoaded, SearchIndexesAreBuiltOnlyWhenInUse)
{
    tsFixture f;
    tApp()->AppSetDoc(&f.t.doc);
    const bool bOldNoUser = tApp()->GetNoUserInteraction();
    tApp()->SetNoUserInteraction(true);
    CDocController dc;
    dc.Init(nullptr, &f.t.doc);
    const bool bOld = g_bUseSearchIndex;
    // Off comes first: the indexes built in the second round stay until they are destroyed below,
    // which would spoil a count of zero.
    for (bool bUse : {false, true})
    {
        g_bUseSearchIndex = bUse;
        const std::string sOut = tCaptureStdout([&] { dc.OnDocumentLoaded(); });
        EXPECT_EQ(g_SearchIndexManager.GetNumSearchIndexesForDocument(&f.t.doc), bUse ? 2u : 0u);
        const size_t nAt = sOut.find("InitSearchIndexes for doc\n");
        EXPECT_EQ(nAt != std::string::npos, bUse) << sOut;
        if (bUse)
        {
            EXPECT_NE(sOut.find("InitSearchIndexes for doc:Done", nAt), std::string::npos) << sOut;
        }
    }
    g_bUseSearchIndex = bOld;
    // The manager is global and would keep indexes for a document that ends with this test.
    g_SearchIndexManager.DestroySearchIndexes(&f.t.doc);
    tApp()->SetNoUserInteraction(bOldNoUser);
    tApp()->AppSetDoc(nullptr);
    dc.Cleanup();
}

TEST(DocController, SchemaChangesOfItsOwnDocumentRebuildTheInfoAndCloseTheFinder)
{
    tsCallRecorder calls;
    tsFixture f, other;
    CDocController dc;
    dc.Init(nullptr, &f.t.doc);
    tCaptureStdout([&] { dc.ToggleDuplicateFinder(); });
    ASSERT_TRUE(dc.IsDupFinderOpen());

    tCaptureStdout([&] { tDTDStructureHasChanged(&other.t.doc, false, other.t.doc.GetDTD()); });
    // OnDocumentLoaded was not called, so the info is still unset and would show a rebuild.
    EXPECT_EQ(dc.m_DocInfo.m_pDoc, nullptr);
    EXPECT_TRUE(dc.IsDupFinderOpen());
    EXPECT_EQ(calls.nDupClose, 0);

    // A change that names no document counts as the controller's own.
    tCaptureStdout([] { Evt_DTDStructureHasChanged.Trigger(nullptr, nullptr); });
    EXPECT_EQ(dc.m_DocInfo.m_pDoc, &f.t.doc);
    EXPECT_FALSE(dc.IsDupFinderOpen());
    EXPECT_EQ(calls.nDupClose, 1);

    // Toggling re-opens: the open dialog closes first.
    tCaptureStdout([&] {
        dc.ToggleDuplicateFinder();
        dc.ToggleDuplicateFinder();
    });
    // Opened once at the start and twice here; closed once by the schema change and once by the
    // second toggle.
    EXPECT_EQ(calls.nDupOpen, 3);
    EXPECT_EQ(calls.nDupClose, 2);
    tCaptureStdout([&] { tDTDStructureHasChanged(&f.t.doc, false, nullptr); });
    EXPECT_EQ(calls.nDupClose, 3);

    // After clean-up the controller no longer follows the schema.
    dc.m_DocInfo.ResetDocInfo();
    tCaptureStdout([&] { dc.Cleanup(); });
    tCaptureStdout([&] { tDTDStructureHasChanged(&f.t.doc, false, nullptr); });
    EXPECT_EQ(dc.m_DocInfo.m_pDoc, nullptr);
}

TEST(DocController, DestroyingAnAttachedControllerCleansUp)
{
    tsFixture f;
    auto* p = new CDocController;
    p->Init(nullptr, &f.t.doc);
    // No Cleanup was called: the destructor must notice the attached document, log the failed
    // condition and clean up itself.
    const std::string sLog = tCaptureStdout([&] { delete p; });
    EXPECT_NE(sLog.find("m_pDoc==NULL"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("Cleanup"), std::string::npos) << sLog;
    // No handler of the deleted controller is left behind.
    tCaptureStdout([&] { tDTDStructureHasChanged(&f.t.doc, false, nullptr); });
}

TEST(DocController, NodeCommandsRunInTheSectionWindowHoldingTheNode)
{
    tsCallRecorder calls;
    tsFixture f;
    CDocController dc;
    dc.Init(nullptr, &f.t.doc);
    // Just distinct addresses to serve as edit items. They point to ints, so nothing may look
    // inside them; the hook below merely compares them.
    int aItems[3];
    CEdit* pWithNode = reinterpret_cast<CEdit*>(&aItems[0]);
    CEdit* pWithoutNode = reinterpret_cast<CEdit*>(&aItems[1]);
    CEdit* pElsewhere = reinterpret_cast<CEdit*>(&aItems[2]);
    tServiceHooks().Commands.fEditItemNode = [&](CEdit* p) -> tcNode* {
        if (p == pWithNode)
            return f.pSense;
        return p == pElsewhere ? f.pTE : nullptr;
    };
    auto& aCalls = calls.aEditItemCalls;
    calls.mapSectionOf[f.pSense] = tWindow(1);
    struct
    {
        // No item and an item without a node are passed over in silence. A node that no section
        // window holds is warned about, and the last row is the one that runs.
        CEdit* pItem;
        int nCommand;
        size_t nCalls;
        bool bWarned;
    } cases[] = {
        {nullptr, 3, 0, false},
        {pWithoutNode, 3, 0, false},
        {pElsewhere, 3, 0, true},
        {pWithNode, 7, 1, false},
    };
    for (const auto& k : cases)
    {
        aCalls.clear();
        const std::string sOut = tCaptureStdout([&] { dc.DoNodeCommand(k.pItem, k.nCommand); });
        ASSERT_EQ(aCalls.size(), k.nCalls) << k.nCommand;
        EXPECT_EQ(sOut.find("Warning:DoNodeCommand:Section not found") != std::string::npos, k.bWarned) << sOut;
    }
    // Uses the call left by the last row, so the row that runs must stay last.
    EXPECT_EQ(aCalls[0], std::make_tuple(pWithNode, tWindow(1), 7, &f.t.doc));

    // Without the tree's hook the command is logged, nothing claimed.
    tServiceHooks().Commands.fEditItemNode = nullptr;
    aCalls.clear();
    EXPECT_NE(tCaptureStdout([&] { dc.DoNodeCommand(pWithNode, 7); }).find("CEdit::GetNode: no receiver yet"),
              std::string::npos);
    EXPECT_TRUE(aCalls.empty());
    dc.Cleanup();
}

TEST(DocController, SignalsBecomeLinksForTheNodesElementType)
{
    tsCallRecorder calls;
    tsFixture f;
    calls.mapSectionOf[f.pSense] = tWindow(0);
    calls.mapSectionOf[f.pTE] = tWindow(1);
    // Allocated but not put into the tree. It has a window on purpose, so a missing link is due to
    // the node being detached.
    tcNode* pDetached = f.t.doc.AllocateElementByID(5, true, false);
    calls.mapSectionOf[pDetached] = tWindow(2);
    CDocController dc;
    dc.Init(nullptr, &f.t.doc);
    struct
    {
        // The number at the end of a link is the type ID of the node's element, 5 for the sense
        // and 8 for the translation equivalent. 10278 and 10287 give no link even for a node that
        // has a window.
        int nSignal;
        tcNode* pNode;
        const wchar_t* sLink;  // null: no link
    } cases[] = {
        {10279, f.pSense, L"vantor://SHOW_DETAILS_wqcmdsep_5/"},
        {10280, f.pTE, L"vantor://SHOW_SIBLING_PATTERNS_wqcmdsep_8/"},
        {10281, f.pSense, L"vantor://SHOW_CHILD_VALUES_wqcmdsep_5/"},
        {10282, f.pSense, L"vantor://SHOW_CHILD_VALUES_L_wqcmdsep_5/"},
        {10283, f.pSense, L"vantor://SHOW_CHILD_VALUES_R_wqcmdsep_5/"},
        {10284, f.pSense, L"vantor://SHOW_CHILD_VALUES_BETWEEN_wqcmdsep_5/"},
        {10285, f.pTE, L"vantor://FILTER_ELEMENT_wqcmdsep_8/"},
        {10279, nullptr, nullptr},
        {10279, pDetached, nullptr},
        {10279, f.pEntry, nullptr},  // no section window holds it
        {10278, f.pSense, nullptr},
        {10287, f.pSense, nullptr},
    };
    for (const auto& k : cases)
    {
        calls.aLinks.clear();
        tCaptureStdout([&] { dc.OnSignal(k.nSignal, k.pNode); });
        if (!k.sLink)
        {
            EXPECT_TRUE(calls.aLinks.empty()) << k.nSignal;
            continue;
        }
        ASSERT_EQ(calls.aLinks.size(), 1u) << k.nSignal;
        EXPECT_EQ(calls.aLinks[0].first, calls.mapSectionOf[k.pNode]) << k.nSignal;
        EXPECT_EQ(calls.aLinks[0].second, k.sLink);
    }

    // 26072 toggles the tree view of the node's section window.
    tCaptureStdout([&] {
        dc.OnSignal(26072, f.pTE);
        dc.OnSignal(26072, pDetached);
    });
    // The detached node adds no call here either.
    ASSERT_EQ(calls.aCommands2.size(), 1u);
    EXPECT_EQ(calls.aCommands2[0], std::make_pair(tWindow(1), 26072));
    EXPECT_TRUE(calls.aLinks.empty());

    // 26094: the styles dialog, preselecting the given type or the entry
    // type; a type of no DTD of this document counts as none.
    tcElement* pSenseType = f.t.doc.GetDTD()->GetElementByID(5);
    tcElement* pEntryType = f.t.doc.GetDTD()->GetElementByID(4);
    tsFixture other;
    tCaptureStdout([&] {
        dc.OnSignal(26094, pSenseType);
        dc.OnSignal(26094, nullptr);
        // Same ID 5 but another document's element: the lookup goes by object, not by number.
        dc.OnSignal(26094, other.t.doc.GetDTD()->GetElementByID(5));
    });
    ASSERT_EQ(calls.aStylesElements.size(), 3u);
    EXPECT_EQ(calls.aStylesElements[0], pSenseType);
    EXPECT_EQ(calls.aStylesElements[1], pEntryType);
    EXPECT_EQ(calls.aStylesElements[2], pEntryType);
    EXPECT_EQ(calls.aStylesSizes[0], std::make_pair(620, 440));

    // The detached node is in no tree, so it is deleted by hand.
    f.t.doc.DeleteTreeFromMem(pDetached);
    dc.Cleanup();
}

TEST(DocController, NamedSignalsWriteTheirUsageLineWhateverTheNode)
{
    tsCallRecorder calls;
    tsFixture f;
    // Just the sense has a window, so four rows give a link: 10279, 10281, 10283 and 10285.
    calls.mapSectionOf[f.pSense] = tWindow(0);
    CDocController dc;
    dc.Init(nullptr, &f.t.doc);
    // A participant's usage log in the test's own folder.
    const std::string sSettings = tToUTF8(tPlatformVendorSettingsFile(L"QuarnTests", L"DocControllerUsage"));
    std::filesystem::create_directories(std::filesystem::path(sSettings).parent_path());
    qtest::WriteFile(sSettings, "[ImprovementProgram]\nAlreadyAsked=1\nParticipate=1\n");
    const std::string sUsage = qtest::MakeTempDir("doccontroller-usage") + "/usage.log";
    tGetUsageLog()->Init(L"QuarnTests", L"DocControllerUsage", tFromUTF8(sUsage));
    const bool bOld = tApp()->GetNoUserInteraction();
    tApp()->SetNoUserInteraction(true);
    struct
    {
        // The line depends on the signal alone: a null node and a node without a window still
        // produce it, though no link follows. 26072 and 10287 write none.
        int nSignal;
        tcNode* pNode;
        const char* sLine;  // null: no usage line
    } cases[] = {
        {10279, f.pSense, "cmd,Node_Element_Stats_Details"},
        {10280, nullptr, "cmd,Node_Element_Stats_Sibling_Patterns"},
        {10281, f.pSense, "cmd,Node_Element_Stats_Child_Values"},
        {10282, f.pEntry, "cmd,Node_Element_Stats_Child_ValuesL"},  // no section window holds it
        {10283, f.pSense, "cmd,Node_Element_Stats_Child_ValuesR"},
        {10284, nullptr, "cmd,Node_Element_Stats_Child_ValuesBetween"},
        {10285, f.pSense, "cmd,Node_Element_Filter"},
        {10286, nullptr, "cmd,Node_tQuery"},
        {26094, nullptr, "cmd,Format_Styles"},
        {26072, f.pSense, nullptr},
        {10287, f.pSense, nullptr},
    };
    std::string sWanted;
    for (const auto& k : cases)
    {
        tCaptureStdout([&] { dc.OnSignal(k.nSignal, k.pNode); });
        if (k.sLine)
            sWanted += std::string(k.sLine) + "\n";
    }
    tApp()->SetNoUserInteraction(bOld);
    tGetUsageLog()->Done(false);
    std::filesystem::remove(sSettings);
    std::string sGot = qtest::ReadFile(sUsage);
    if (sGot.compare(0, 3, "\xEF\xBB\xBF") == 0)
        sGot.erase(0, 3);
    // The whole file is compared, so order, a missing line and an extra line all count.
    EXPECT_EQ(sGot, sWanted);
    // The signals on a node in a section window still ran their links.
    EXPECT_EQ(calls.aLinks.size(), 4u);
    dc.Cleanup();
}

TEST(DocController, QueryWithoutUserRunsTheEmptyExpression)
{
    tsFixture f;
    CDocController dc;
    dc.Init(nullptr, &f.t.doc);
    const bool bOld = tApp()->GetNoUserInteraction();
    // Set so that no expression is asked for; the query then runs with an empty one.
    tApp()->SetNoUserInteraction(true);
    const std::string sOut = tCaptureStdout([&] {
        dc.OnSignal(10286, f.pTE);
        dc.OnSignal(10286, nullptr);
    });
    tApp()->SetNoUserInteraction(bOld);
    // The expected text comes from the query function itself, called with the same node and an
    // empty expression.
    const std::string sWanted = "tQuery returned:" + tToUTF8(tQueryS(f.pTE, L""));
    const size_t nAt = sOut.find(sWanted);
    ASSERT_NE(nAt, std::string::npos) << sOut;
    // One result is allowed: the signal with a null node must print none.
    EXPECT_EQ(sOut.find("tQuery returned:", nAt + 1), std::string::npos) << sOut;
    dc.Cleanup();
}

TEST(DocController, StylesDialogFollowsTheFrameSize)
{
    struct
    {
        // The numbers fit eight ninths of the frame, rounded down, with a minimum of 620 by 440,
        // worked out for each side by itself. 699 * 8 / 9 is 621.3 and gives 621; 1800 by 450
        // gives 1600 wide, but 400 high is raised to 440.
        int nFrameW, nFrameH, nW, nH;
    } cases[] = {
        {0, 0, 620, 440}, {698, 496, 620, 440}, {699, 497, 621, 441}, {900, 900, 800, 800}, {1800, 450, 1600, 440},
    };
    for (const auto& k : cases)
    {
        int w = 0, h = 0;
        tStylesDialogSize(k.nFrameW, k.nFrameH, w, h);
        EXPECT_EQ(std::make_pair(w, h), std::make_pair(k.nW, k.nH)) << k.nFrameW << "x" << k.nFrameH;
    }
}

// A registered section window of one section that records the links it
// is asked to run.
class tcRegisteredSectionWindow : public CWQWindow, public qtest::tcSectionFaceDouble
{
public:
    tcRegisteredSectionWindow(wxWindow* pParent, tcDocument* pDoc, tcNode* pSection,
                              std::vector<std::pair<tiSectionFace*, std::wstring>>& aLinks)
        : CWQWindow(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, L"section"), m_pDoc(pDoc),
          m_pSection(pSection), m_aLinks(aLinks)
    {
        // Being on the window list is what lets the controller find this window; the destructor
        // takes it off again.
        tAddWQWindow(this);
    }
    ~tcRegisteredSectionWindow() override { tRemoveWQWindow(this); }
    int GetWindowType() override { return WQWINDOW_SECTION; }
    void RefreshWindow() override {}
    wxWindow* GetWindow() override { return this; }
    tcDocument* GetDocument() const override { return m_pDoc; }
    tcNode* GetSectionNode() const override { return m_pSection; }
    bool OnLinkClicked(const wchar_t* sLink) override
    {
        m_aLinks.emplace_back(this, sLink);
        return true;
    }

private:
    tcDocument* m_pDoc;
    tcNode* m_pSection;
    std::vector<std::pair<tiSectionFace*, std::wstring>>& m_aLinks;
};

TEST(DocController, ChildParentFilterRunsInOneOrEverySectionWindow)
{
    tsFixture f;
    std::vector<std::pair<tiSectionFace*, std::wstring>> aLinks;
    wxFrame* pFrame = new wxFrame(nullptr, wxID_ANY, L"sections");
    auto pFirst = std::make_unique<tcRegisteredSectionWindow>(pFrame, &f.t.doc, f.t.doc.GetSection(0), aLinks);
    auto pSecond = std::make_unique<tcRegisteredSectionWindow>(pFrame, &f.t.doc, f.t.doc.GetSection(1), aLinks);
    // A window without the document is never asked, even for its section.
    auto pStranger = std::make_unique<tcRegisteredSectionWindow>(pFrame, nullptr, f.t.doc.GetSection(0), aLinks);
    tiSectionFace* const pA = pFirst.get();
    tiSectionFace* const pB = pSecond.get();
    CDocController dc;
    dc.Init(nullptr, &f.t.doc);
    tcElement* pSense = f.t.doc.GetDTD()->GetElementByID(5);
    tcElement* pTE = f.t.doc.GetDTD()->GetElementByID(8);
    const std::wstring sLink = L"vantor://FILTER_CHILD_wqcmdsep_5,8/";
    struct
    {
        // nSection is an index, and 2, the number of sections, stands for all of them; 3 is past
        // that and reaches none. Section 1 reaches no window once the second one is closed.
        unsigned nSection;
        bool bSecondWindow;
        std::vector<tiSectionFace*> aWindows;
    } cases[] = {
        {2, true, {pA, pB}},
        {1, true, {pB}},
        {0, true, {pA}},
        {3, true, {}},
        {2, false, {pA}},
        {1, false, {}},
    };
    for (const auto& k : cases)
    {
        // Closing is final, so rows that need the second window must come before those without it.
        if (!k.bSecondWindow)
            pSecond.reset();
        aLinks.clear();
        tCaptureStdout([&] { dc.FilterChildParent(k.nSection, pSense, pTE); });
        ASSERT_EQ(aLinks.size(), k.aWindows.size()) << k.nSection;
        for (size_t i = 0; i < k.aWindows.size(); ++i)
        {
            // With both sections asked, the window of the first must come first.
            EXPECT_EQ(aLinks[i].first, k.aWindows[i]);
            EXPECT_EQ(aLinks[i].second, sLink);
        }
    }
    aLinks.clear();
    // A missing element type must stop the filter before a window is asked.
    tCaptureStdout([&] { dc.FilterChildParent(0, nullptr, pTE); });
    EXPECT_TRUE(aLinks.empty());
    dc.Cleanup();
    // The unique_ptrs own windows that are also children of the frame, so they must go first;
    // destroying the frame would delete them a second time.
    pFirst.reset();
    pStranger.reset();
    pFrame->Destroy();
}

TEST(DocTreeHelpers, CloneChildrenCopiesEachChildOnceWithNewIDs)
{
    tsFixture f;
    // Gives the source two children, one with a child of its own and one empty.
    tcNode* pSecond = f.t.doc.AllocateElementByID(5, true, false);
    f.pEntry->AddChildLast(pSecond);
    struct
    {
        const char* sCase;
        bool bIntoSource;
    } cases[] = {{"into another entry", false}, {"into the source itself", true}};
    for (const auto& k : cases)
    {
        tcEntry* pTarget = k.bIntoSource ? f.pEntry : f.t.Entry(L"home");
        if (!k.bIntoSource)
            f.apSections[0]->AddChildLast(pTarget);
        const size_t nBefore = pTarget->GetChildren().size();
        // A copy of the list, needed because cloning into the source makes that list grow. With
        // two children it must end at four, not go on with the copies.
        const std::vector<tcNode*> aSource = f.pEntry->GetChildren().ToVector();
        Helper_CloneChildren(&f.t.doc, pTarget, f.pEntry);
        ASSERT_EQ(pTarget->GetChildren().size(), nBefore + aSource.size()) << k.sCase;
        for (size_t i = 0; i < aSource.size(); ++i)
        {
            tcNode* pCopy = pTarget->GetChildren()[nBefore + i];
            EXPECT_NE(pCopy, aSource[i]);
            EXPECT_EQ(pCopy->GetParent(), pTarget);
            EXPECT_EQ(pCopy->GetElement(), aSource[i]->GetElement());
            // An ID names one node, so a copy must not keep its source's.
            EXPECT_NE(pCopy->GetID(), aSource[i]->GetID());
            EXPECT_EQ(pCopy->GetChildren().size(), aSource[i]->GetChildren().size());
            // Grandchildren must hang on the copy and not on the source.
            for (tcNode* pChild : pCopy->GetChildren())
                EXPECT_EQ(pChild->GetParent(), pCopy);
        }
        EXPECT_EQ(tGetNodeDoc(pTarget->GetChildren().back()), &f.t.doc);
    }
    const size_t n = f.pEntry->GetChildren().size();
    Helper_CloneChildren(nullptr, f.pEntry, f.pEntry);
    Helper_CloneChildren(&f.t.doc, nullptr, f.pEntry);
    Helper_CloneChildren(&f.t.doc, f.pEntry, nullptr);
    EXPECT_EQ(f.pEntry->GetChildren().size(), n);
}

TEST(DocTreeHelpers, DeleteTreeRemovesOnlyTreesInsideTheEntryAndMarksIt)
{
    struct
    {
        const char* sCase;
        int nTree;  // 0 sense, 1 the entry, 2 the section, 3 another entry's sense
        bool bDone;
    } cases[] = {
        {"a sense", 0, true},
        {"the entry itself", 1, false},
        {"the entry's section", 2, false},
        {"a tree of another entry", 3, false},
    };
    for (const auto& k : cases)
    {
        // A fresh document for each row, since the first row really deletes.
        tsFixture f;
        tcEntry* pOther = f.t.Entry(L"tree");
        f.apSections[1]->AddChildLast(pOther);
        tcNode* pOtherSense = f.t.doc.AllocateElementByID(5, true, false);
        pOther->AddChildLast(pOtherSense);
        tcNode* apTrees[] = {f.pSense, f.pEntry, f.apSections[0], pOtherSense};
        tcNode* pTree = apTrees[k.nTree];
        // Building the tree may have marked the entry; cleared so that HasChanged speaks for the
        // deletion alone.
        f.pEntry->ClearEditedFlags();
        // The clipboard refers to the translation equivalent, which lies inside the sense, so
        // deleting the sense takes the copied node with it.
        f.t.doc.CopyNode(f.pTE);
        // Created after the setup, so the events counted come from the deletion alone.
        qdoc::tcEventRecorder events({&Evt_EntryChanged, &Evt_NodeDeleteFromDoc});
        const int nEntries = f.apSections[0]->GetNumChildren();
        const std::string sOut = tCaptureStdout([&] { Helper_DeleteTreeFromDoc(&f.t.doc, pTree, f.pEntry); });
        EXPECT_EQ(f.apSections[0]->GetNumChildren(), nEntries) << k.sCase;
        EXPECT_EQ(f.pEntry->GetParent(), f.apSections[0]) << k.sCase;
        EXPECT_EQ(pOtherSense->GetParent(), pOther) << k.sCase;
        // Even a tree that was removed does not show up in the document's list of deleted nodes.
        EXPECT_TRUE(f.t.doc.GetDeleted().empty()) << k.sCase;
        if (k.bDone)
        {
            EXPECT_TRUE(f.pEntry->GetChildren().empty()) << k.sCase;
            EXPECT_TRUE(f.pEntry->HasChanged()) << k.sCase;
            EXPECT_EQ(events.Count(L"Evt_EntryChanged"), 1) << k.sCase;
            // The sense and its translation equivalent left the document.
            EXPECT_EQ(events.Count(L"Evt_NodeDeleteFromDoc"), 2) << k.sCase;
            // The entry itself remains and can still be found by its ID.
            EXPECT_EQ(f.t.pRoot->FindDescendantByID(f.pEntry->GetID()), f.pEntry);
            // The document forgets the copied node that went with the tree.
            EXPECT_EQ(f.t.doc.GetClipboard(), nullptr) << k.sCase;
        }
        else
        {
            EXPECT_NE(sOut.find("Helper_DeleteTreeFromDoc refused"), std::string::npos) << k.sCase;
            // A refusal leaves everything as it was: the sense, the flag, the events and the
            // clipboard.
            EXPECT_EQ(f.pEntry->GetChildren().size(), 1u) << k.sCase;
            EXPECT_FALSE(f.pEntry->HasChanged()) << k.sCase;
            EXPECT_TRUE(events.aCalls.empty()) << k.sCase;
            EXPECT_EQ(f.t.doc.GetClipboard(), f.pTE) << k.sCase;
        }
    }
    tsFixture f;
    // Without an entry or a document nothing is removed.
    Helper_DeleteTreeFromDoc(&f.t.doc, f.pSense, nullptr);
    Helper_DeleteTreeFromDoc(nullptr, f.pSense, f.pEntry);
    EXPECT_EQ(f.pSense->GetParent(), f.pEntry);
}
