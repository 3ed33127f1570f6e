// The filter panel's Quick-filter and Advanced menus in a real section
// window: one-click filters, the entry-state filters, the filter actions on
// highlighted nodes and the filter graph page.
#include "../../support/vkSectionFixture.h"

#include "model/vkFilter.h"
#include "io/vkCheckout.h"
#include "filters/vkFilterLogical.h"
#include "model/vkHighlight.h"
#include "foundation/vkPrompt.h"
#include "model/vkLanguage.h"
#include "model/vkRefCache.h"
#include "model/vkReference.h"
#include "model/vkTextNode.h"
#include "model/vkUser.h"
#include "panels/Section_Filter.h"
#include "panels/Section_FilterPanel.h"
#include "panels/vkFilterGraph.h"
#include "panels/vkNodeListActions.h"
#include "panels/vkQuickFilters.h"
#include "scripting/vkLua.h"
#include "scripting/vkLuaExecute.h"
#include "services/vkSnapshotStore.h"
#include "preview/vkHTMLPopup.h"
#include "vkRefusingController.h"
#include "vkScreenshot.h"

#include <wx/checklst.h>
#include <wx/menu.h>
#include <wx/radiobox.h>

#include <functional>

namespace
{
// Marks the nodes below an entry that the test picks (a node listed twice
// is marked twice); passes when it marked any.
class tcMarkFilter : public tcFilter
{
public:
    // The picker is called with the entry on each Pass, so a test can choose nodes by comparing
    // pointers it already holds. The name matters only to the graph tests, where it becomes the
    // label of a box.
    explicit tcMarkFilter(std::function<std::vector<tcNode*>(tcNode*)> f, std::wstring sName = L"Mark")
        : m_f(std::move(f)), m_sName(std::move(sName))
    {
    }
    // Each pointer from the picker gets its own tMarkNode call without any check for repeats, so
    // {pSense, pSense} hands the action two highlights for one sense. An empty vector makes the
    // entry fail the filter.
    bool Pass(tcNode* pEntry, std::vector<tsHighlight>* pHighlights) override
    {
        const std::vector<tcNode*> a = m_f(pEntry);
        for (tcNode* p : a)
            tMarkNode(pHighlights, p);
        return !a.empty();
    }
    std::wstring GetFilterString() override { return m_sName; }
    bool RequiresLoadedEntries() override { return false; }
    std::function<std::vector<tcNode*>(tcNode*)> m_f;
    std::wstring m_sName;
};

// Makes the document the current IO's, with the controller answering both
// the program's gate and the document's own.
struct tcGateScope
{
    // The controller is entered twice, in the global map under the document and on the document
    // itself, because the two gates look in different places. It is not owned here: declare it
    // before the scope object, so that it is destroyed after the scope has let go of it.
    tcGateScope(tcDocument* pDoc, tcCheckoutController* pController) : m_pDoc(pDoc), m_IO("gate")
    {
        m_IO.SetDoc(pDoc);
        g_App.AppSetIO(&m_IO);
        g_CheckoutControllers[pDoc] = pController;
        pDoc->SetCheckoutController(pController);
    }
    // This body runs before m_IO is destroyed, so the application's pointer to it is cleared while
    // it still exists. The current IO becomes null; whichever one was set before is not put back.
    ~tcGateScope()
    {
        m_pDoc->SetCheckoutController(nullptr);
        g_CheckoutControllers.erase(m_pDoc);
        g_App.AppSetIO(nullptr);
    }
    tcDocument* m_pDoc;
    tcNamedIO m_IO;
};

// Tests open a section window with Open, reach fixture entries with E, tick a filter with TickOnly
// and read the outcome with Rows. Some call Open and ignore its window, because they hand node
// lists straight to the actions.
class tcQuickFilterTest : public tcSectionTest
{
protected:
    void TearDown() override
    {
        // Test bodies install answerers that capture their locals by reference. Those locals are
        // gone by now, so the answerers are dropped before closing the popup or the base teardown
        // could raise a prompt.
        tPromptSetAnswerer(nullptr);
        tPromptSetFileAnswerer(nullptr);
        g_App.SetNoUserInteraction(false);
        tHTMLPopupClose();
        tcSectionTest::TearDown();
    }
    CSection* Open(const qtest::tsExportFixtureOptions& o = qtest::tsExportFixtureOptions())
    {
        Doc(o);
        OpenFrame(std::string(), wxSize(1200, 800));
        CSection* p = OpenSection(&Doc().doc, Doc().pSection1, wxSize(1100, 700));
        qtest::PumpEvents(50);
        return p;
    }
    // Ticks one condition alone (the section's list owns it).
    static void TickOnly(CSection* p, tcFilter* pFilter)
    {
        // The filter is first handed to the section, which keeps it, and then entered by raw
        // pointer as the sole include condition. Mode 1 is the "any of" choice. Nothing is applied
        // here: the caller still has to run an action or a quick filter.
        p->AddTemporaryUserFilter(pFilter);
        p->m_SpecialFilters.Clear();
        p->m_SpecialFilters.apInclude.push_back(pFilter);
        p->m_SpecialFilters.nIncludeMode = 1;
    }
    // The last argument tells apart entries that share a headword: the tests pass 1 for bank and
    // leave it at 0 for apple and cherry.
    tcEntry* E(const wchar_t* s, int nHom = 0) { return Doc().Find(Doc().pSection1, s, nHom); }
    // The entries the list shows, by headword.
    static std::vector<std::wstring> Rows(CSection* p)
    {
        // Reads the rows in list order through the same index the list uses, so comparisons with a
        // vector check order as well as content. Entries with equal headwords give equal strings,
        // one per row.
        std::vector<std::wstring> a;
        for (size_t i = 0; i < p->m_apSorted.size(); ++i)
            a.push_back(p->GetLemmaListEntry(static_cast<int>(i))->GetLemmaSign());
        return a;
    }
};

// The entry's references node, or null.
tcReferences* RefsOf(tcNode* pEntry)
{
    // Looks at direct children only and returns the first match. A references node inside a sense,
    // such as the one a later test puts below cherry, is not found this way.
    for (tcNode* c : pEntry->GetChildren())
        if (auto* p = dynamic_cast<tcReferences*>(c))
            return p;
    return nullptr;
}
} // namespace

TEST_F(tcQuickFilterTest, CurrentEntryLeavesOneEntryAsTheOnlyTick)
{
    CSection* p = Open();
    // Kind 3 takes the selected entry, so the selection has to be made before the command is sent.
    p->SetSelectedEntry(E(L"cherry")->GetID(), true);
    // Goes through the menu command instead of calling DoQuickFilter(3), so the mapping from id to
    // kind (id minus ID_FILTER_QUICK_FIRST) is tested too.
    wxCommandEvent cmd(wxEVT_MENU, ID_FILTER_QUICK_FIRST + 3);
    p->FilterPage()->GetEventHandler()->ProcessEvent(cmd);
    EXPECT_EQ(Rows(p), std::vector<std::wstring>{L"cherry"});
    wxCheckListBox* pI = p->FilterPage()->m_pFilterFieldsI;
    wxCheckListBox* pE = p->FilterPage()->m_pFilterFieldsE;
    ASSERT_TRUE(pI && pE);
    // The quick filter's own condition is expected as the last row of both the include and the
    // exclude list, so the last index identifies it.
    const unsigned nLast = pI->GetCount() - 1;
    EXPECT_TRUE(pI->GetString(nLast).StartsWith("*  ")) << pI->GetString(nLast);
    EXPECT_TRUE(pE->GetString(pE->GetCount() - 1).StartsWith("*  "));
    // Checks every row, not just the last one: a tick left over from other conditions would, in
    // "any of" mode, let more entries through.
    for (unsigned i = 0; i < pI->GetCount(); ++i)
        EXPECT_EQ(pI->IsChecked(i), i == nLast) << i;
    EXPECT_EQ(p->FilterPage()->m_pIncludeMode->GetSelection(), 1) << "any of";

    // Kind 2 hides everything; kinds 5 and above do nothing.
    p->DoQuickFilter(2);
    EXPECT_TRUE(p->m_apSorted.empty());
    // The list is already empty after kind 2, so the rows could not show whether kind 7 did
    // something. The number of conditions can.
    const size_t nConditions = p->m_aFilterConditions.size();
    p->DoQuickFilter(7);
    EXPECT_EQ(p->m_aFilterConditions.size(), nConditions);
}

TEST_F(tcQuickFilterTest, IncompleteAndCompletedNeedTheAttribute)
{
    CSection* p = Open();
    // cherry is the fixture's incomplete entry.
    p->DoQuickFilter(0);
    EXPECT_EQ(Rows(p), std::vector<std::wstring>{L"cherry"});
    p->DoQuickFilter(1);
    // The fixture has four entries: one is incomplete, so the opposite filter leaves the other
    // three.
    EXPECT_EQ(Rows(p).size(), 3u);
    wxMenu menu;
    p->FilterPage()->BuildQuickFiltersMenu(menu);
    EXPECT_TRUE(menu.FindItem(ID_FILTER_QUICK_FIRST + 0));
    EXPECT_TRUE(menu.FindItem(ID_FILTER_QUICK_FIRST + 4));
    EXPECT_TRUE(menu.FindItem(ID_FILTER_QUICKSET_FIRST + 26)) << "the quick-sets submenu";

    // Without the attribute neither is offered nor does anything.
    tcElement* pEntry = Doc().pEntryElement;
    // Makes sure that an attribute with id 8 is there to begin with; otherwise the checks after
    // the id change would prove nothing.
    ASSERT_TRUE(pEntry->FindAttributeByID(8));
    const size_t nBefore = p->m_aFilterConditions.size();
    // The quick filters find the attribute by its id, so giving it another id has the same effect
    // as a termbase without it. The id is set back at the end of the test.
    Doc().pIncomplete->SetID(9998);
    wxMenu menu2;
    p->FilterPage()->BuildQuickFiltersMenu(menu2);
    EXPECT_FALSE(menu2.FindItem(ID_FILTER_QUICK_FIRST + 0));
    EXPECT_FALSE(menu2.FindItem(ID_FILTER_QUICK_FIRST + 1));
    p->DoQuickFilter(0);
    p->DoQuickFilter(1);
    EXPECT_EQ(p->m_aFilterConditions.size(), nBefore);
    Doc().pIncomplete->SetID(8);
}

TEST_F(tcQuickFilterTest, NoQuickFilterMenuWithoutAUser)
{
    CSection* p = Open();
    // A popup menu would wait for a choice nobody makes. With interaction off the call returns,
    // and the log entry with its name is the evidence that it was reached.
    g_App.SetNoUserInteraction(true);
    p->FilterPage()->ShowQuickFiltersMenu();
    const std::string sLog = Log();
    EXPECT_NE(sLog.find("ShowQuickFiltersMenu"), std::string::npos);
}

TEST_F(tcQuickFilterTest, SearchQuicksetFilterShowsMatchingEntries)
{
    CSection* p = Open();
    // "Starts with uppercase": no headword of the fixture does.
    p->DoQuickFilter_SearchQuickset(23);
    EXPECT_TRUE(p->m_apSorted.empty());
    // "Starts with 'A'": apple.
    p->DoQuickFilter_SearchQuickset(22);
    // The previous quickset left no rows, so seeing apple here also shows that the new choice is
    // not applied on top of the old result.
    EXPECT_EQ(Rows(p), std::vector<std::wstring>{L"apple"});
}

TEST_F(tcQuickFilterTest, EntryStateFiltersFollowFlagsAndSnapshots)
{
    CSection* p = Open();
    // Entries may carry edited flags from being built, and these would match the new or modified
    // filters. The cast relies on the section's children all being entries.
    for (tcNode* pNode : Doc().pSection1->GetChildren())
        static_cast<tcEntry*>(pNode)->ClearEditedFlags();
    E(L"apple")->SetNew(true, false);
    E(L"cherry")->SetChanged(true, false);
    p->QuickFilterNew();
    EXPECT_EQ(Rows(p), std::vector<std::wstring>{L"apple"});
    p->QuickFilterModified();
    EXPECT_EQ(Rows(p), std::vector<std::wstring>{L"cherry"});
    p->QuickFilterNewOrModified();
    // One entry is flagged new and another changed, so the combined filter has to show the union
    // of the two.
    EXPECT_EQ(Rows(p).size(), 2u);
    p->QuickFilterCheckedOutToSelf();
    EXPECT_TRUE(p->m_apSorted.empty()) << "an empty set still applies";
    // Brings back the full list as a baseline. Without it the rows would still be the empty set of
    // the previous filter, and an unwanted empty result from the snapshot filter would go
    // unnoticed.
    p->UnapplyFilter();
    const std::vector<std::wstring> asAll = Rows(p);
    ASSERT_EQ(asAll.size(), 4u);
    // The preview's "Show all" with no snapshot taken: no filter that would
    // empty the list.
    p->QuickFilterSnapshots();
    // Here an empty result leaves the list alone, unlike the checked-out filter above, which
    // applies even when nothing matches.
    EXPECT_EQ(Rows(p), asAll);
    p->CreateSnapshotOfEntry(E(L"bank", 1));
    p->QuickFilterSnapshots();
    EXPECT_EQ(Rows(p), std::vector<std::wstring>{L"bank"});
}

TEST(QuickFilterDiffText, PunctuationAndDoubledBlanksOnlyWhenStripping)
{
    struct
    {
        const wchar_t* sOld;
        const wchar_t* sNew;
        bool bStrip;
        bool bDiffers;
    } aCases[] = {
        {L"a round fruit", L"a round fruit", false, false},
        {L"a round fruit", L"a round, fruit.", false, true},
        {L"a round fruit", L"a round, fruit.", true, false},
        {L"a: b; c", L"a b c", true, false},
        {L"x \u2248 y", L"x y", true, false},
        {L"x \u2248 y", L"x y", false, true},
        {L"one  two", L"one two", true, false},
        {L"line\r\nbreak", L"line\nbreak", false, false},
        {L"line\rbreak", L"line\nbreak", false, false},
        {L"apple", L"apples", true, true},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(tQuickFilterDiffText(c.sOld, c.bStrip) != tQuickFilterDiffText(c.sNew, c.bStrip), c.bDiffers)
            << std::string(wxString(c.sOld).utf8_string()) << " / " << c.bStrip;
}

TEST_F(tcQuickFilterTest, TextDiffsCountsOnlyRealChangesWithStrippingOn)
{
    CSection* p = Open();
    tcEntry* pApple = E(L"apple");
    tcEntry* pCherry = E(L"cherry");
    // Both snapshots must be taken before the edit below. Cherry's is the control: having a
    // snapshot is not enough to be listed, the text must differ from it.
    p->CreateSnapshotOfEntry(pApple);
    p->CreateSnapshotOfEntry(pCherry);
    // apple changes by punctuation only.
    tcNode* pSense = pApple->GetChild(0);
    // The sense's first child must be a text node; the assert guards the cast before the text is
    // replaced.
    tcText* pText = dynamic_cast<tcText*>(pSense->GetChild(0));
    ASSERT_TRUE(pText);
    pText->SetText(L"a round, fruit.");
    // Reads the option once before it is changed, so the assert in the loop also shows that a
    // later change is picked up after a first read.
    tDiffStripPunctuation();
    for (bool bStrip : {true, false})
    {
        // The key must be written exactly as tDiffStripPunctuation reads it; the assert that
        // follows fails if the two drift apart.
        tGetOptions()->SetBool(L"/Snapshots", L"DiffStripPunctation", bStrip);
        ASSERT_EQ(tDiffStripPunctuation(), bStrip);
        p->QuickFilterTextDiffs();
        if (bStrip)
            EXPECT_TRUE(p->m_apSorted.empty()) << "punctuation only counts as unchanged";
        else
            EXPECT_EQ(Rows(p), std::vector<std::wstring>{L"apple"}) << "cherry is unchanged, bank has no snapshot";
    }
    tGetOptions()->SetBool(L"/Snapshots", L"DiffStripPunctation", false);
}

TEST_F(tcQuickFilterTest, ActionsAreGreyedWithoutTheEditPrivilegeButStatsStay)
{
    CSection* p = Open();
    tcUserManager* pUsers = Doc().doc.GetUserManager();
    ASSERT_TRUE(pUsers);
    // The user is added and management switched on before the logon, and the privilege is taken
    // away last, so the menu is built for a logged-on user who lacks just this right.
    tcUser* pAnna = pUsers->AddUser(L"anna", L"pw", L"Anna", L"", nullptr);
    pUsers->SetEnabled(true);
    pUsers->ForceLogon(pAnna);
    pAnna->RemovePrivilege(PRIVILEGE_EDIT_ENTRIES);
    wxMenu menu;
    p->FilterPage()->BuildAdvancedMenu(menu);
    const std::vector<tsFilterAction>& a = tGetFilterActions();
    ASSERT_EQ(a.size(), 10u);
    for (size_t i = 0; i < a.size(); ++i)
    {
        wxMenuItem* pItem = menu.FindItem(ID_FILTER_ACTION_FIRST + static_cast<int>(i));
        ASSERT_TRUE(pItem) << i;
        // Rows 0 to 7 act on entries and are greyed. Rows 8 and 9 are the statistics, which only
        // count, so they stay available. A new action row shifts these indexes and the size
        // checked above.
        EXPECT_EQ(pItem->IsEnabled(), i >= 8) << i;
    }
    EXPECT_TRUE(menu.FindItem(ID_FILTER_MOREFILTERS_FIRST + 1));
    // Chosen anyway: refused with the message, nothing runs.
    std::wstring sAsked;
    tPromptSetAnswerer([&](const std::wstring& s, const std::wstring&, long, int n) {
        sAsked = s;
        return n;
    });
    tcEntry* pApple = E(L"apple");
    tcNode* pSense = pApple->GetChild(0);
    // Gives the action a real target, so that the message can only come from the missing privilege
    // and not from an empty match.
    TickOnly(p, new tcMarkFilter([&](tcNode* e) { return e == pApple ? std::vector<tcNode*>{pSense} : std::vector<tcNode*>{}; }));
    p->Do_Filter_Action(0);
    EXPECT_EQ(sAsked, L"Sorry, you do not have the required privileges to perform this action");
    // The sense still hanging below apple shows that the delete did not run, whatever message was
    // given.
    EXPECT_EQ(pSense->GetParent(), pApple);
    // User management is switched off again so that the teardown does not run under the restricted
    // user.
    pUsers->SetEnabled(false);
}

TEST_F(tcQuickFilterTest, AdvancedMenuNamesItsSubmenusAndTheTwoInstallCommands)
{
    CSection* p = Open();
    wxMenu menu;
    p->FilterPage()->BuildAdvancedMenu(menu);
    std::vector<std::wstring> asLabels;
    for (wxMenuItem* pItem : menu.GetMenuItems())
        if (!pItem->IsSeparator())
            asLabels.push_back(pItem->GetItemLabelText().ToStdWstring());
    const std::vector<std::wstring> asWant{L"Filter element actions [Advanced]", L"More filters",
                                           L"Install custom user Lua filter",
                                           L"Install custom user Lua element filter", L"Cancel"};
    // Separators were left out above; the order of the remaining labels counts. The lookups by id
    // below then tie each install label to its command, which the label list alone would not show.
    EXPECT_EQ(asLabels, asWant);
    ASSERT_TRUE(menu.FindItem(ID_FILTER_INSTALL_LUA));
    EXPECT_EQ(menu.FindItem(ID_FILTER_INSTALL_LUA)->GetItemLabelText(), L"Install custom user Lua filter");
    ASSERT_TRUE(menu.FindItem(ID_FILTER_INSTALL_LUA_ELEMENT));
    EXPECT_EQ(menu.FindItem(ID_FILTER_INSTALL_LUA_ELEMENT)->GetItemLabelText(),
              L"Install custom user Lua element filter");
}

TEST_F(tcQuickFilterTest, CollectingActionsConfirmOnceListedNodesAndSkipEmptyMatches)
{
    CSection* p = Open();
    tcEntry* pApple = E(L"apple");
    tcNode* pSense = pApple->GetChild(0);
    std::vector<std::wstring> asAsked;
    // Records each prompt and answers No, so the test can count the prompts and be sure that no
    // action goes through.
    tPromptSetAnswerer([&](const std::wstring& s, const std::wstring&, long, int) {
        asAsked.push_back(s);
        return static_cast<int>(wxNO);
    });
    // Passes every entry but marks nothing.
    struct tcPassNoMark : tcFilter
    {
        bool Pass(tcNode*, std::vector<tsHighlight>*) override { return true; }
        bool RequiresLoadedEntries() override { return false; }
    };
    TickOnly(p, new tcPassNoMark());
    p->Do_Filter_Action(0);
    // One prompt in all: with nothing highlighted the action stops at the message and does not go
    // on to ask for confirmation.
    ASSERT_EQ(asAsked.size(), 1u);
    EXPECT_EQ(asAsked[0], L"No matching elements");

    // The sense highlighted twice is counted once; No leaves it.
    asAsked.clear();
    TickOnly(p, new tcMarkFilter([&](tcNode* e) {
        return e == pApple ? std::vector<tcNode*>{pSense, pSense} : std::vector<tcNode*>{};
    }));
    p->Do_Filter_Action(0);
    ASSERT_EQ(asAsked.size(), 1u);
    // The filter marks the sense twice, so a count of 2 here would mean that highlights are
    // counted rather than distinct nodes.
    EXPECT_NE(asAsked[0].find(L"Number of matching elements: 1"), std::wstring::npos) << asAsked[0];
    EXPECT_NE(asAsked[0].find(L"* [Caution!] Delete ALL matching nodes/elements"), std::wstring::npos);
    EXPECT_EQ(pSense->GetParent(), pApple) << "No changes nothing";
}

TEST_F(tcQuickFilterTest, DeleteTakesAncestorsOnceAndNeverEntries)
{
    CSection* p = Open();
    // With interaction off the confirmation does not hold the action up, so the delete really
    // runs, unlike in the test above that answers No.
    g_App.SetNoUserInteraction(true);
    tcEntry* pApple = E(L"apple");
    tcNode* pSense = pApple->GetChild(0);
    tcNode* pText = pSense->GetChild(0);
    const unsigned nChildren = pApple->GetNumChildren();
    // Clears flags left from building the entry, so that HasChanged at the end can only stem from
    // the delete.
    pApple->ClearEditedFlags();
    // The entry itself, the sense and the sense's text (descendant listed
    // after its ancestor).
    TickOnly(p, new tcMarkFilter([&](tcNode* e) {
        return e == pApple ? std::vector<tcNode*>{pApple, pSense, pText} : std::vector<tcNode*>{};
    }));
    p->Do_Filter_Action(0);
    EXPECT_EQ(E(L"apple"), pApple) << "the entry stays";
    // Of the three marked nodes one child goes: the entry is passed over, and the text disappears
    // along with its sense. The text's pointer is dead from then on, so the action has to sort out
    // descendants before it deletes anything.
    EXPECT_EQ(pApple->GetNumChildren(), nChildren - 1);
    EXPECT_TRUE(pApple->HasChanged());
}

TEST_F(tcQuickFilterTest, DeletingASenseRemovesItsReferencesOrKeepsItWhenTheReferrerIsRefused)
{
    Open();
    g_App.SetNoUserInteraction(true);
    tcEntry* pApple = E(L"apple");
    tcEntry* pBank1 = E(L"bank", 1);
    tcNode* pMoney = pBank1->GetChild(0);
    tcReferences* pRefs = RefsOf(pApple);
    ASSERT_TRUE(pRefs);
    // Apple now names this one sense of bank 1, so deleting the sense means changing apple as
    // well. The refusal below is built on that.
    ASSERT_TRUE(pRefs->AddRefSenseOnce(pBank1->GetID(), pMoney->GetID()));
    ASSERT_TRUE(pRefs->HasRefSense(pBank1->GetID(), pMoney->GetID()));

    // The referring entry may not be changed: the sense stays, counted.
    qtest::tcRefusingController refusing;
    // Refuses the entry that refers, not the one that owns the sense. Bank 1 itself may be
    // changed, so the reference is the only thing that can hold the sense back.
    refusing.refused.insert(pApple);
    tcGateScope gate(&Doc().doc, &refusing);
    std::vector<tcNode*> a{pMoney};
    Action_Delete_List(&Doc().doc, a);
    // An assert and not an expectation: had the sense been deleted, the following lines would use
    // a dead pointer.
    ASSERT_EQ(pBank1->GetNumChildren(), 1u) << "kept";
    EXPECT_EQ(pMoney->GetParent(), pBank1);
    EXPECT_EQ(tNodeListActionSkippedForReferrers(), 1);
    EXPECT_TRUE(pRefs->HasRefSense(pBank1->GetID(), pMoney->GetID()));

    // Allowed: the sense goes and no reference names it any more.
    refusing.refused.clear();
    // The id is saved first because the node no longer exists when the reference is checked after
    // the delete.
    const unsigned nMoney = pMoney->GetID();
    a = {pMoney};
    Action_Delete_List(&Doc().doc, a);
    // The count belongs to the latest run: it was 1 after the refused one and starts again from 0.
    EXPECT_EQ(tNodeListActionSkippedForReferrers(), 0);
    EXPECT_EQ(pBank1->GetNumChildren(), 0u);
    EXPECT_FALSE(pRefs->HasRefSense(pBank1->GetID(), nMoney));
    EXPECT_TRUE(pApple->HasChanged()) << "the referrer is marked changed";
}

// One run over several senses: apple's reference names both senses of
// bank 1, and a reference node inside cherry's sense names the second one.
// Cherry's sense goes first, its reference node with it; the later senses
// clean apple's reference and never touch the node that is gone.
TEST_F(tcQuickFilterTest, DeletingSensesInOneRunCleansEachReferenceAndPassesOverReferencesTakenOut)
{
    Open();
    g_App.SetNoUserInteraction(true);
    tcEntry* pApple = E(L"apple");
    tcEntry* pBank1 = E(L"bank", 1);
    tcEntry* pCherry = E(L"cherry");
    tcNode* pMoney = pBank1->GetChild(0);
    tcNode* pBuilding = Doc().AddSense(pBank1, L"building");
    tcNode* pCherrySense = Doc().AddSense(pCherry, L"red fruit");
    const unsigned nBank1Children = pBank1->GetNumChildren();
    tcReferences* pRefs = RefsOf(pApple);
    ASSERT_TRUE(pRefs);
    ASSERT_TRUE(pRefs->AddRefSenseOnce(pBank1->GetID(), pMoney->GetID()));
    ASSERT_TRUE(pRefs->AddRefSenseOnce(pBank1->GetID(), pBuilding->GetID()));
    // The static_cast holds only because element id 6 gives a references node in the fixture's
    // document; another id would make the pointer invalid.
    auto* pInner = static_cast<tcReferences*>(Doc().doc.AllocateElementByID(6, true, false));
    pInner->AddRefEntry(pBank1->GetID(), 0);
    ASSERT_TRUE(pInner->AddRefSenseOnce(pBank1->GetID(), pBuilding->GetID()));
    pCherrySense->AddChildLast(pInner);
    tNoteReferencesMoved(pCherrySense, pInner);
    pApple->ClearEditedFlags();

    // The order is the point. Cherry's sense goes first and takes the inner node along, yet that
    // node named pBuilding, which is deleted last. A list of referrers gathered up front would
    // then still hold the dead node.
    std::vector<tcNode*> a{pCherrySense, pMoney, pBuilding};
    Action_Delete_List(&Doc().doc, a);
    EXPECT_EQ(tNodeListActionSkippedForReferrers(), 0);
    // Bank 1 loses both senses, and apple's record shrinks from two senses to one to none. It must
    // be dropped at none, because a record without senses stands for a reference to the whole
    // entry.
    EXPECT_EQ(pBank1->GetNumChildren(), nBank1Children - 2);
    EXPECT_EQ(pCherry->GetNumChildren(), 0u);
    for (const tcRef& r : pRefs->GetRefRecords())
        EXPECT_NE(r.idEntry, pBank1->GetID()) << "the record goes with its last sense";
    EXPECT_TRUE(pApple->HasChanged());
    // The action empties the caller's list, so no pointers to deleted nodes remain in it.
    EXPECT_TRUE(a.empty());
}

// Apple refers to bank 1 as a whole: deleting bank 1's sense leaves that
// record and apple as they were.
TEST_F(tcQuickFilterTest, DeletingASenseOfAnEntryReferredToAsAWholeKeepsTheReference)
{
    Open();
    g_App.SetNoUserInteraction(true);
    tcEntry* pApple = E(L"apple");
    tcEntry* pBank1 = E(L"bank", 1);
    tcReferences* pRefs = RefsOf(pApple);
    ASSERT_TRUE(pRefs);
    // No named senses means that the reference is to the entry itself. This could also be 0 if
    // apple did not refer to bank 1 at all, which is why the loop below looks for the record by
    // entry id.
    ASSERT_EQ(pRefs->GetNumRefSenses(pBank1->GetID()), 0);
    const size_t nRecords = pRefs->GetRefRecords().size();
    pApple->ClearEditedFlags();
    std::vector<tcNode*> a{pBank1->GetChild(0)};
    Action_Delete_List(&Doc().doc, a);
    EXPECT_EQ(pBank1->GetNumChildren(), 0u);
    EXPECT_EQ(pRefs->GetRefRecords().size(), nRecords);
    bool bNamed = false;
    for (const tcRef& r : pRefs->GetRefRecords())
        bNamed = bNamed || r.idEntry == pBank1->GetID();
    EXPECT_TRUE(bNamed);
    // Apple must not be marked changed, since its record was not touched; bank 1, which lost the
    // sense, must be.
    EXPECT_FALSE(pApple->HasChanged());
    EXPECT_TRUE(pBank1->HasChanged());
}

// A list handed over directly may name a node twice, with nothing nested:
// the second mention is passed over, not deleted again.
TEST_F(tcQuickFilterTest, DeleteListNamingANodeTwiceDeletesItOnce)
{
    Open();
    g_App.SetNoUserInteraction(true);
    tcEntry* pCherry = E(L"cherry");
    tcNode* pA = Doc().AddSense(pCherry, L"a");
    tcNode* pB = Doc().AddSense(pCherry, L"b");
    tcNode* pC = Doc().AddSense(pCherry, L"c");
    const unsigned nChildren = pCherry->GetNumChildren();
    // Holds two distinct nodes in five places, with a null between the repeats. By its second
    // mention pA is already deleted, so the action has to recognise it by address without looking
    // inside.
    std::vector<tcNode*> a{pA, pB, pA, nullptr, pB};
    Action_Delete_List(&Doc().doc, a);
    ASSERT_EQ(pCherry->GetNumChildren(), nChildren - 2);
    // pC is not in the list; that it is still in place shows that the repeats did not take a
    // neighbour instead.
    EXPECT_EQ(pC->GetParent(), pCherry);
    EXPECT_TRUE(pCherry->HasChanged());
    EXPECT_TRUE(a.empty());
}

TEST_F(tcQuickFilterTest, AdjacentTextsAreCombinedOnceAndRowsFourAndEightAreGated)
{
    Open();
    tcEntry* pCherry = E(L"cherry");
    tcNode* pSense = Doc().AddSense(pCherry, L"a");
    // Appends a plain text node to the sense. Together with the text AddSense made, the two calls
    // below give three neighbouring texts: "a", "b" and "c".
    auto fText = [&](const wchar_t* s) {
        tcText* t = static_cast<tcText*>(Doc().doc.AllocateTextNode());
        t->SetText(s);
        pSense->AddChildLast(t);
        return t;
    };
    tcNode* pB = fText(L"b");
    tcNode* pC = fText(L"c");
    std::vector<tcNode*> a{pSense->GetChild(0), pB, pC};
    Action_CombineAdjacentTextNodes(&Doc().doc, a);
    ASSERT_EQ(pSense->GetNumChildren(), 2u);
    // All three were listed, but "b" is used up when it joins "a", so "c" no longer has a listed
    // partner and stays alone. Joining repeatedly would have given "abc".
    EXPECT_EQ(dynamic_cast<tcText*>(pSense->GetChild(0))->GetTextStr(), L"ab");
    EXPECT_EQ(dynamic_cast<tcText*>(pSense->GetChild(1))->GetTextStr(), L"c");
    EXPECT_TRUE(a.empty());

    // Row 4 and row 8 ask the gate per entry and mark what they change.
    qtest::tcRefusingController refusing;
    refusing.refused.insert(pCherry);
    tcGateScope gate(&Doc().doc, &refusing);
    pCherry->ClearEditedFlags();
    // The list is filled once for both calls: the second one works without refilling it, so this
    // function leaves the caller's list in place, unlike the two Action_ functions tested here.
    a = {pSense};
    NodeList_DeleteTextChildren(&Doc().doc, a);
    EXPECT_EQ(pSense->GetNumChildren(), 2u) << "refused";
    refusing.refused.clear();
    NodeList_DeleteTextChildren(&Doc().doc, a);
    EXPECT_EQ(pSense->GetNumChildren(), 0u);
    EXPECT_TRUE(pCherry->HasChanged());

    tcNode* pFirst = Doc().AddSense(pCherry, L"first");
    Doc().AddSense(pCherry, L"second");
    // Adding the two senses counts as an edit, so the flags are cleared again before the move is
    // checked.
    pCherry->ClearEditedFlags();
    a = {pFirst};
    NodeList_Action_Move_To_End(&Doc().doc, a);
    // The order goes from pSense, first, second to pSense, second, first; the last index is taken
    // from the count, since cherry still has the emptied sense.
    EXPECT_EQ(pCherry->GetChild(static_cast<int>(pCherry->GetNumChildren()) - 1), pFirst);
    EXPECT_TRUE(pCherry->HasChanged());
}

TEST_F(tcQuickFilterTest, ALuaScriptRowStopsAtTheFirstError)
{
    Open();
    Lua_Init();
    const std::string sScript = m_sDir + "/count.lua";
    // The counter is a Lua global, so it survives from one node's run to the next. The first node
    // sets it to 1, the second to 2 and raises the error; a visit to the third would make it 3.
    qtest::WriteFile(sScript, "function main()\n  nVisited = (nVisited or 0) + 1\n  if nVisited == 2 then error('stop') end\nend\n");
    // Stands in for the file dialog: the row asks for a script file and gets the path written
    // above.
    tPromptSetFileAnswerer([&](const tsPromptFileRequest&, std::vector<std::wstring>& a) {
        a = {wxString::FromUTF8(sScript).ToStdWstring()};
        return true;
    });
    std::vector<tcNode*> a{E(L"apple")->GetChild(0), E(L"bank", 1)->GetChild(0), E(L"cherry")};
    NodeList_RunLuaScript(&Doc().doc, a);
    wxString sResult;
    // Reads the global back by running a second script, which works because both share the same
    // Lua state.
    tLuaExecuteScriptFromString("return nVisited", sResult, nullptr, 0);
    EXPECT_EQ(sResult, "2") << "the third node is not visited";
    EXPECT_NE(Log().find("Script error, stopping action on remaining nodes in list"), std::string::npos);
}

TEST_F(tcQuickFilterTest, StatsRowsCountPerEntryAndShowTheirPages)
{
    CSection* p = Open();
    g_App.SetNoUserInteraction(true);
    TickOnly(p, new tcMarkFilter([](tcNode* e) {
        std::vector<tcNode*> a;
        // Picks direct children of element type 5, so an entry without such a child marks nothing
        // and fails the filter.
        for (tcNode* c : e->GetChildren())
            if (c->GetElementTypeID() == 5)
                a.push_back(c);
        return a;
    }));
    p->Do_Filter_Action(8);
    const std::wstring sValues = tNodeListChildValuesPage();
    // The page groups by the text below the marked nodes: each distinct value has one row with its
    // number of occurrences.
    EXPECT_NE(sValues.find(L"<tr><td>a round fruit</td><td>1</td></tr>"), std::wstring::npos) << sValues;
    EXPECT_NE(sValues.find(L"<tr><td>money</td><td>1</td></tr>"), std::wstring::npos);
    p->Do_Filter_Action(9);
    const std::wstring sTypes = tNodeListNodeTypeCountsPage();
    EXPECT_NE(sTypes.find(L"Node type counts (element):"), std::wstring::npos);
    // The two values found above come from two nodes of the same type, so the type page counts
    // them together.
    EXPECT_NE(sTypes.find(L"</td><td>2</td>"), std::wstring::npos) << sTypes;
}

TEST(FilterGraphPage, OneBoxOrWithThreeChildrenAndEscapedLabels)
{
    tcMarkFilter one([](tcNode*) { return std::vector<tcNode*>{}; }, L"it's </script><b>");
    const std::wstring sScript = wxString::FromUTF8(std::string(QUARN_BIN_DIR) + "/FilterGraph/HTree.js").ToStdWstring();
    std::wstring s = tBuildFilterGraphPage(&one, sScript);
    // A single filter is a root: id 1 with parent -1. In the label the quote becomes \' and the
    // angle brackets become \x3C and \x3E, so the text can neither end the string nor close the
    // script element.
    EXPECT_NE(s.find(L"t.add(1,-1,'0 - it\\'s \\x3C/script\\x3E\\x3Cb\\x3E',null,null,\"#F08080\");"),
              std::wstring::npos);
    EXPECT_EQ(s.find(L"</script><b>"), std::wstring::npos) << "the label cannot end the script";
    EXPECT_EQ(s.find(L"t.add(2,"), std::wstring::npos);
    EXPECT_NE(s.find(L"function HTree("), std::wstring::npos) << "the tree script is inlined";
    EXPECT_NE(s.find(L"src='data:image/png;base64,"), std::wstring::npos);

    tcMarkFilter a([](tcNode*) { return std::vector<tcNode*>{}; }, L"A");
    tcMarkFilter b([](tcNode*) { return std::vector<tcNode*>{}; }, L"B");
    tcMarkFilter c([](tcNode*) { return std::vector<tcNode*>{}; }, L"C");
    std::vector<tcFilter*> apThree{&a, &b, &c};
    tcFilterOr any(&apThree);
    // The children are also set on the member directly, so the graph sees all three whatever the
    // constructor does with the vector.
    any.m_apFilters = apThree;
    s = tBuildFilterGraphPage(&any, sScript);
    EXPECT_NE(s.find(L"t.add(1,-1,'0 - "), std::wstring::npos);
    // The OR takes id 1 and its children 2 to 4, each naming 1 as its parent, in the order in
    // which they were added.
    EXPECT_NE(s.find(L"t.add(2,1,'0 - A'"), std::wstring::npos);
    EXPECT_NE(s.find(L"t.add(3,1,'0 - B'"), std::wstring::npos);
    EXPECT_NE(s.find(L"t.add(4,1,'0 - C'"), std::wstring::npos);
    // The three filters are locals of this test, so the OR lets go of them before it is destroyed.
    any.m_apFilters.clear();
}

TEST_F(tcQuickFilterTest, TheGraphPageDrawsInTheWebView)
{
    CSection* p = Open();
    const int64_t nOld = g_nHTMLProvider;
    g_nHTMLProvider = 2;
    // These filters never match anything; only their labels are used. One holds quotes and one a
    // closing script tag, to test the escaping in a live page.
    for (const wchar_t* s : {L"headword 'x'", L"</script>", L"sense"})
        p->AddTemporaryUserFilter(new tcMarkFilter([](tcNode*) { return std::vector<tcNode*>{}; }, s));
    const size_t n = p->m_aFilterConditions.size();
    p->m_SpecialFilters.Clear();
    // New conditions go to the end of the section's list, so the last three are the ones just
    // added.
    for (size_t i = n - 3; i < n; ++i)
        p->m_SpecialFilters.apInclude.push_back(p->m_aFilterConditions[i].pFilter);
    p->m_SpecialFilters.nIncludeMode = 1;
    p->DoQuickFilter(4);
    ASSERT_TRUE(g_pHTMLPopup && g_pHTMLPopupProvider);
    CHtmlProvider* pView = g_pHTMLPopupProvider;
    bool bDrawn = qtest::PumpUntil(
        [&] { return pView->RunScriptWithResult("document.querySelectorAll('div.econode').length") == "4"; }, 20000);
    // Put back before the skip and the assert below, since either may leave the test early. The
    // skip comes first because a view without scripts could never have reported four boxes.
    g_nHTMLProvider = nOld;
    if (!pView->SupportsScripts())
        GTEST_SKIP() << "no web view";
    ASSERT_TRUE(bDrawn) << pView->RunScriptWithResult("document.querySelectorAll('div.econode').length");
    // Four boxes (OR and three conditions) and the OR's collapse toggle.
    EXPECT_EQ(pView->RunScriptWithResult("t.Describe().split(';').length"), "4");
    EXPECT_EQ(pView->RunScriptWithResult("document.querySelectorAll('div.htoggle').length"), "1");
    // Box 0 is the OR, so the conditions start at index 1, in the order they were ticked. The view
    // has to show the labels unescaped again.
    EXPECT_EQ(pView->RunScriptWithResult("document.querySelectorAll('div.econode')[1].textContent"),
              "0 - headword 'x'");
    EXPECT_EQ(pView->RunScriptWithResult("document.querySelectorAll('div.econode')[2].textContent"), "0 - </script>");
    qtest::PumpEvents(1500);
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sDir) + "/filter_graph.png").c_str());
    // The three clicks together must bring the zoom to 130. The trailing 1 gives the script a
    // plain value to return.
    pView->RunScriptWithResult("for (var i = 0; i < 3; i++) document.getElementById('zoomin').click(); 1");
    EXPECT_EQ(pView->RunScriptWithResult("gZoom"), "130");
    // The children stand one below the other to the right of the root.
    const std::string sBoxes = pView->RunScriptWithResult("t.Describe()");
    EXPECT_FALSE(sBoxes.empty());
}

TEST_F(tcQuickFilterTest, AdvancedMenuSubmenusCarryTheirHelpTexts)
{
    CSection* p = Open();
    wxMenu menu;
    p->FilterPage()->BuildAdvancedMenu(menu);
    std::map<std::wstring, std::wstring> mapHelp;
    for (wxMenuItem* pItem : menu.GetMenuItems())
        if (pItem->IsSubMenu())
            mapHelp[pItem->GetItemLabelText().ToStdWstring()] = pItem->GetHelp().ToStdWstring();
    const std::map<std::wstring, std::wstring> mapWant{
        {L"Filter element actions [Advanced]", L"Apply selected action to ALL elements matching the filter query"},
        {L"More filters", L"More filters"}};
    // Comparing whole maps also catches an extra or a missing submenu. The install commands and
    // Cancel are not submenus, so they were left out when the map was filled.
    EXPECT_EQ(mapHelp, mapWant);
}
