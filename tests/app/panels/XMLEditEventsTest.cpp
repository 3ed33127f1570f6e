// The queue of pending XML-editor edits, driven tick by tick by hand: how
// keystrokes on one node merge, when an edit falls due, what a tick
// applies, and what happens to edits whose node or editor went away.
#include "vkAttrPanelFixture.h"

#include "panels/WQXMLEditEvents.h"

#include "preview/vkPreviewSwitches.h"
#include "foundation/vkAssert.h"
#include "model/vkEvent.h"
#include "model/vkNodeHelpers.h"
#include "model/vkTextNode.h"

#include <wx/app.h>
#include <wx/frame.h>

#include <memory>

namespace
{
// Shared by the whole file because the event handler is a plain function without access to the
// fixture, so each test has to start it from zero.
int g_nXEQNodeModified = 0;
void tXEQCountNodeModified(tcEvent*, void*, void*, void*) { ++g_nXEQNodeModified; }

// Gives each test its own document but works on the one global queue of pending edits. The two
// senses belong to different entries, so a test can show that an edit to one leaves the other
// alone.
class XMLEditQueue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The queue outlives a single test, so edits left by an earlier one would upset the size
        // and index checks.
        tClearEditEvents(nullptr);
        pApple = f.Find(f.pSection1, L"apple");
        pBank = f.Find(f.pSection1, L"bank", 1);
        pAppleSense = pApple->GetChild(0);
        pBankSense = pBank->GetChild(0);
        // The fixture's address is the key under which the handler is registered, and TearDown
        // removes it by the same key.
        Evt_NodeModified.AddHandler(this, tXEQCountNodeModified);
        g_nXEQNodeModified = 0;
    }
    void TearDown() override
    {
        Evt_NodeModified.RemoveHandler(this);
        // Queued edits hold raw pointers into f, which is destroyed after this call, so none may
        // stay behind.
        tClearEditEvents(nullptr);
    }
    // Builds an edit the way an editor would queue it, without needing a window. The countdown is
    // not set here; it is the second argument of AddEditEvent.
    tsXMLEditEvent Edit(tcNode* pNode, const wchar_t* sText, bool bSingleLine = false)
    {
        tsXMLEditEvent e;
        e.m_pDoc = &f.doc;
        e.m_pNode = pNode;
        e.m_pEntry = tGetNodeEntry(pNode);
        e.m_sText = sText;
        e.m_bSingleLine = bSingleLine;
        e.m_nFirstChild = 0;
        return e;
    }
    // Serialises only what is below the node, so a sense holding plain text compares directly with
    // that text.
    static std::wstring Text(tcNode* pNode) { return pNode->GenerateXMLChildren(false, true); }

    qtest::tcExportFixture f;
    tcEntry* pApple = nullptr;
    tcEntry* pBank = nullptr;
    tcNode* pAppleSense = nullptr;
    tcNode* pBankSense = nullptr;
};
} // namespace

TEST_F(XMLEditQueue, KeystrokesOnOneNodeBecomeOneEditAppliedOnceAfterThePause)
{
    const wchar_t* asTexts[] = {L"a", L"ab", L"abc", L"abcd", L"abcde"};
    // Five keys 30 ms apart: each restarts the one pending edit.
    for (const wchar_t* s : asTexts)
    {
        AddEditEvent(Edit(pAppleSense, s), 100);
        tProcessEditEvents(30);
        ASSERT_EQ(1u, g_aXMLEditEvents.size());
    }
    // 150 ms have passed in total. Without the restarts the first countdown of 100 would have run
    // out on the fourth tick, at 100 - 120 = -20.
    EXPECT_EQ(L"a round fruit", Text(pAppleSense));
    // The last key set the countdown back to 100 and one tick of 30 followed it.
    EXPECT_EQ(70, g_aXMLEditEvents[0].m_nTimeLeft);
    tProcessEditEvents(100);
    EXPECT_EQ(L"abcde", Text(pAppleSense));
    EXPECT_TRUE(g_aXMLEditEvents.empty());
    EXPECT_TRUE(pApple->HasChanged());
    EXPECT_TRUE(f.doc.IsDirty());
    // The parse's own events, then the node and its first child (text).
    EXPECT_GE(g_nXEQNodeModified, 2);
    // The number of events from one parse is not fixed here, so the count is remembered and must
    // stay the same after a tick on the empty queue.
    const int nApplied = g_nXEQNodeModified;
    tProcessEditEvents(100);
    EXPECT_EQ(nApplied, g_nXEQNodeModified);
}

TEST_F(XMLEditQueue, ASecondKindOfChangeToTheSameNodeRestartsItsCountdownInPlace)
{
    AddEditEvent(Edit(pAppleSense, L"x"), 100);
    AddEditEvent(Edit(pBankSense, L"y"), 100);
    // The newer edit replaces both text and delay, even with a shorter delay and an empty text,
    // but keeps the older one's place ahead of the bank edit.
    AddEditEvent(Edit(pAppleSense, L""), 20);
    ASSERT_EQ(2u, g_aXMLEditEvents.size());
    EXPECT_EQ(pAppleSense, g_aXMLEditEvents[0].m_pNode);
    EXPECT_EQ(20, g_aXMLEditEvents[0].m_nTimeLeft);
    EXPECT_EQ(L"", g_aXMLEditEvents[0].m_sText);
    EXPECT_EQ(pBankSense, g_aXMLEditEvents[1].m_pNode);
    // Edits without a node are never merged.
    AddEditEvent(Edit(nullptr, L"p"), 100);
    AddEditEvent(Edit(nullptr, L"q"), 100);
    EXPECT_EQ(4u, g_aXMLEditEvents.size());
}

// An edit is applied only when its countdown falls below zero: 100 - 100 = 0 still waits, and the
// next tick brings it to -100.
TEST_F(XMLEditQueue, OneTickAppliesAtMostOneEditAndTheBoundaryIsStrict)
{
    struct tsCase
    {
        const char* sWhat;
        int nDelayA, nDelayB, nTick;
        // Texts after the first and the second tick ("-" unchanged).
        const wchar_t *sA1, *sB1, *sA2, *sB2;
    };
    const tsCase aCases[] = {
        {"both due: the second waits, not lowered", 20, 20, 100, L"A", L"-", L"A", L"B"},
        {"exactly zero is not due yet", 100, 500, 100, L"-", L"-", L"A", L"-"},
        {"low-power ticks: every delay is due at once", 100, 100, 500, L"A", L"-", L"A", L"B"},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sWhat);
        // Serves both as the expected text for "-" and as the text to restore after the case.
        const std::wstring sOldA = Text(pAppleSense), sOldB = Text(pBankSense);
        AddEditEvent(Edit(pAppleSense, L"A"), c.nDelayA);
        AddEditEvent(Edit(pBankSense, L"B"), c.nDelayB);
        auto expect = [&](const wchar_t* sA, const wchar_t* sB)
        {
            EXPECT_EQ(std::wstring(sA) == L"-" ? sOldA : std::wstring(sA), Text(pAppleSense));
            EXPECT_EQ(std::wstring(sB) == L"-" ? sOldB : std::wstring(sB), Text(pBankSense));
        };
        tProcessEditEvents(c.nTick);
        expect(c.sA1, c.sB1);
        if (std::wstring(c.sA1) == L"A" && std::wstring(c.sB1) == L"-")
        {
            ASSERT_EQ(1u, g_aXMLEditEvents.size());
            // Applying the first edit ends the tick before the second is counted down, so a delay
            // of 20 is still 20 after a tick of 100.
            EXPECT_EQ(c.nDelayB, g_aXMLEditEvents[0].m_nTimeLeft);
        }
        tProcessEditEvents(c.nTick);
        expect(c.sA2, c.sB2);
        // In the "exactly zero" case the bank edit is still pending. Left there, the next case
        // would merge into it and the bank edit would stand ahead of the apple one.
        tClearEditEvents(&f.doc);
        // Back to the fixture's texts for the next case.
        pAppleSense->ParseXML(sOldA, &f.doc, 0, nullptr);
        pBankSense->ParseXML(sOldB, &f.doc, 0, nullptr);
    }
}

TEST_F(XMLEditQueue, ASingleLineFieldsLineBreakReachesTheNodeAsItCame)
{
    AddEditEvent(Edit(pAppleSense, L"one\r\ntwo", true), 20);
    tProcessEditEvents(100);
    EXPECT_EQ(L"one\r\ntwo", Text(pAppleSense));
    // A multi-line editor keeps the break.
    AddEditEvent(Edit(pBankSense, L"one\ntwo", false), 20);
    tProcessEditEvents(100);
    EXPECT_EQ(L"one\ntwo", Text(pBankSense));
}

TEST_F(XMLEditQueue, ANodeTakenOutOfTheTreeLosesItsPendingEditAndIsNeverTouched)
{
    AddEditEvent(Edit(pAppleSense, L"gone"), 100);
    AddEditEvent(Edit(pBankSense, L"kept"), 100);
    // The entry goes, with the node below it.
    tcNode* pRemoved = pApple;
    // The pending edit names the sense, not the entry removed here, so the queue has to notice
    // that the whole subtree goes.
    f.pSection1->RemoveChild(pRemoved);
    delete pRemoved;
    ASSERT_EQ(1u, g_aXMLEditEvents.size());
    EXPECT_EQ(pBankSense, g_aXMLEditEvents[0].m_pNode);
    tProcessEditEvents(500);
    EXPECT_EQ(L"kept", Text(pBankSense));
}

TEST_F(XMLEditQueue, AnEditForANodeOutsideTheDocumentIsWarnedAboutAndNotApplied)
{
    // Detached before the edit was queued, and still alive.
    tcNode* pLoose = pBankSense;
    // The removal comes before queueing, since removing a node drops the edits already pending for
    // it. The test now owns the node and deletes it at the end.
    pBank->RemoveChild(pLoose);
    qtest::tcAssertCounter asserts;
    AddEditEvent(Edit(pLoose, L"lost"), 20);
    tProcessEditEvents(100);
    EXPECT_EQ(1, asserts.nCount);
    EXPECT_EQ("[Soft]pInDoc!=NULL", asserts.sLast);
    EXPECT_EQ(L"money", Text(pLoose));
    EXPECT_EQ(0, g_nXEQNodeModified);
    // The refused edit leaves the queue too, so it is not tried again on every tick.
    EXPECT_TRUE(g_aXMLEditEvents.empty());
    delete pLoose;
}

TEST_F(XMLEditQueue, ApplyingAllRunsEveryPendingEditInQueueOrderAndClosingDropsThem)
{
    std::vector<std::wstring> asOrder;
    AddEditEvent(Edit(pBankSense, L"first"), 100);
    AddEditEvent(Edit(pAppleSense, L"second"), 20);
    // Remaining delays do not matter here: both edits are applied at once, without a tick.
    tApplyAllEditEvents();
    EXPECT_TRUE(g_aXMLEditEvents.empty());
    EXPECT_EQ(L"first", Text(pBankSense));
    EXPECT_EQ(L"second", Text(pAppleSense));

    AddEditEvent(Edit(pBankSense, L"never"), 20);
    tClearEditEvents(&f.doc);
    tProcessEditEvents(500);
    EXPECT_EQ(L"first", Text(pBankSense));
}

TEST_F(XMLEditQueue, TheEditOfADestroyedEditorIsStillApplied)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "no display";
    const bool bOld = g_bUseNewEditController;
    g_bUseNewEditController = true;
    auto* pFrame = new wxFrame(nullptr, wxID_ANY, L"queue");
    auto* pEditor = new WQXMLEditor(pFrame, wxID_ANY, &f.doc, false, 0, false, nullptr, wxDefaultPosition,
                                    wxSize(300, 100), 0);
    pEditor->SetEditNode(pAppleSense, 0);
    pEditor->SetInsertionPointEnd();
    pEditor->AddText(L" and more");
    ASSERT_EQ(1u, g_aXMLEditEvents.size());
    EXPECT_EQ(100, g_aXMLEditEvents[0].m_nTimeLeft);
    pEditor->Destroy();
    pFrame->Destroy();
    // A frame's Destroy only schedules its deletion, which happens in idle processing.
    wxTheApp->ProcessIdle();
    // The first tick takes the countdown from 100 to exactly zero, which is not yet due; the
    // second applies the edit.
    tProcessEditEvents(100);
    tProcessEditEvents(100);
    EXPECT_EQ(L"a round fruit and more", Text(pAppleSense));
    g_bUseNewEditController = bOld;
}

// A document may go as a whole, without closing and without removing its
// nodes one by one: its pending edit goes with it instead of touching it.
TEST(XMLEditQueueDocument, AnEditOfADocumentThatWentIsDroppedWhenDue)
{
    tClearEditEvents(nullptr);
    // Held by pointer so that the document can be destroyed in the middle of the test.
    auto pGone = std::make_unique<qtest::tcExportFixture>();
    tcNode* pSense = pGone->Find(pGone->pSection1, L"apple")->GetChild(0);
    tsXMLEditEvent e;
    e.m_pDoc = &pGone->doc;
    e.m_pNode = pSense;
    e.m_pEntry = tGetNodeEntry(pSense);
    e.m_sText = L"typed";
    e.m_nFirstChild = 0;
    AddEditEvent(e, 10);
    qtest::tcExportFixture kept;
    tcNode* pKept = kept.Find(kept.pSection1, L"bank", 1)->GetChild(0);
    e.m_pDoc = &kept.doc;
    e.m_pNode = pKept;
    e.m_pEntry = tGetNodeEntry(pKept);
    AddEditEvent(e, 10);
    // The first queued edit now holds dangling pointers, so applying must recognise the lost
    // document without reading through them, and still go on to the second edit.
    pGone.reset();
    tApplyAllEditEvents();
    EXPECT_TRUE(g_aXMLEditEvents.empty());
    EXPECT_EQ(L"typed", pKept->GenerateXMLChildren(false, true));

    // An entry whose content is replaced as a whole drops the edit as well.
    tcEntry* pApple = kept.Find(kept.pSection1, L"apple");
    e.m_pNode = pApple->GetChild(0);
    e.m_pEntry = pApple;
    AddEditEvent(e, 10);
    // Deletes the sense the edit points to while its entry and document live on.
    pApple->DeleteAllChildren();
    tApplyAllEditEvents();
    EXPECT_TRUE(g_aXMLEditEvents.empty());
    EXPECT_EQ(0u, pApple->GetNumChildren());
}
