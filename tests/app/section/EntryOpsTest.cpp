// Creating, duplicating and deleting entries in a section window: the text
// rules as tables, and the window's operations on the export fixture's
// document (apple -> bank 1, bank 1, bank 2, cherry; salaam).
#include "../../support/vkSectionFixture.h"

#include "foundation/vkPrompt.h"
#include "io/vkCheckout.h"
#include "io/vkIO.h"
#include "io/vkKelvoniFile.h"
#include "foundation/vkAppContext.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkRefCache.h"
#include "model/vkReference.h"
#include "section/vkEntryOps.h"
#include "model/vkSpecialType.h"
#include "services/vkEntryHelpers.h"
#include "services/vkServiceHooks.h"
#include "vkRefusingController.h"
#include "vkTestSchema.h"

#include <wx/listctrl.h>

#include <algorithm>
#include <set>

namespace
{
// Lists the headwords in the section's own entry order, homonyms repeated. A caller that doesn't
// care about the order sorts the result itself.
std::vector<std::wstring> Headwords(tcLanguage* pSection)
{
    std::vector<std::wstring> a;
    for (int i = 0; i < pSection->GetNumEntries(); ++i)
        a.push_back(pSection->GetEntry(i)->GetLemmaSign());
    return a;
}

// Walks the tree below and including pNode and counts the reference nodes that name nID. It counts
// nodes, not records: a node with two records to the same entry adds one, since HasRefEntry only
// answers yes or no. A result of 0 therefore means no record is left anywhere below pNode.
int CountRefsTo(tcNode* pNode, unsigned nID)
{
    int n = 0;
    if (pNode->IsKindOfClass(NODE_REFERENCES) && static_cast<tcReferences*>(pNode)->HasRefEntry(nID))
        ++n;
    for (unsigned i = 0; i < pNode->GetNumChildren(); ++i)
        n += CountRefsTo(pNode->GetChild(static_cast<int>(i)), nID);
    return n;
}

// An IO with no file behind it: opening reports 1 and the datasource name is fixed. It gives the
// application an IO object to hold while the check-out controller decides what is refused.
struct tcFakeIO : tcIO
{
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return L"fake"; }
};

// The document's IO and its refusing check-out controller, in place for one
// test and taken away again however the test ends.
struct tsRefusingCheckouts
{
    // Registers the addresses of this object's own members, io and controller, in application-wide
    // state. Both are already constructed when the body runs. The document is held by reference
    // and must outlive this object.
    explicit tsRefusingCheckouts(tcDocument& doc) : m_Doc(doc)
    {
        io.SetDoc(&doc);
        g_App.AppSetIO(&io);
        g_CheckoutControllers[&doc] = &controller;
    }
    // The destructor body runs before the members are destroyed, so both registrations are gone
    // before io and controller are.
    ~tsRefusingCheckouts()
    {
        g_CheckoutControllers.erase(&m_Doc);
        g_App.AppSetIO(nullptr);
    }
    // A copy would be destroyed separately and take away the registration that the first object
    // still relies on, so copying is ruled out.
    tsRefusingCheckouts(const tsRefusingCheckouts&) = delete;
    tsRefusingCheckouts& operator=(const tsRefusingCheckouts&) = delete;
    tcDocument& m_Doc;
    tcFakeIO io;
    qtest::tcRefusingController controller;
};

// The prompts of one operation: every message box answered from the list
// (then No), every text entry given the two field texts.
struct tsScriptedUser
{
    std::vector<int> anAnswers;
    std::vector<std::wstring> asQuestions;
    std::wstring sField1, sField2;
    int nTextPrompts = 0;
    // Both callbacks capture this, so the object has to stay where it was built until its
    // destructor replaces them with empty ones. Interaction is switched on first, because an
    // earlier step may have left it off.
    tsScriptedUser()
    {
        tPromptSetNoUserInteraction(false);
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring&, long, int) {
            // The question is recorded before an answer is chosen, so asQuestions also counts the
            // ones that fall through to the default No. With the answers {wxYES}, a second
            // question is recorded and answered No.
            asQuestions.push_back(sText);
            if (anAnswers.empty())
                return int(wxNO);
            const int n = anAnswers.front();
            anAnswers.erase(anAnswers.begin());
            return n;
        });
        tPromptSetTextAnswerer([this](const std::wstring&, const std::wstring&, const std::vector<std::wstring>&,
                                      std::vector<std::wstring>& asTexts) {
            ++nTextPrompts;
            // A prompt with fewer than two fields keeps its texts, but it has been counted and is
            // still answered with true.
            if (asTexts.size() >= 2)
            {
                asTexts[0] = sField1;
                asTexts[1] = sField2;
            }
            return true;
        });
    }
    ~tsScriptedUser()
    {
        tPromptSetAnswerer({});
        tPromptSetTextAnswerer({});
    }
};

class EntryOps : public tcSectionTest
{
protected:
    void TearDown() override
    {
        // The flag outlives the test object. Resetting it here also covers a test that an ASSERT
        // left early, so the next one starts with prompts enabled.
        tPromptSetNoUserInteraction(false);
        tcSectionTest::TearDown();
    }
    CSection* Open(qtest::tcExportFixture& f, tcLanguage* pSection)
    {
        // The frame comes before the section window. The pumped events let pending window work
        // finish before the test uses the section.
        OpenFrame();
        CSection* p = OpenSection(&f.doc, pSection);
        qtest::PumpEvents(5);
        return p;
    }    // Saves the fixture's document as sName in the test folder and reads it
    // into doc through io, which stays attached.
    void SaveAndLoadInto(const char* sName, tcDocument& doc, tcKelvoniFile& io)
    {
        const std::wstring sPathW = wxString::FromUTF8(m_sDir + "/" + sName).ToStdWstring();
        {
            // The writer lives only in this block and is detached before it ends, so the saved
            // document and the loaded one never share an IO object.
            qtest::tcExportFixture& f = Doc();
            tcKelvoniFile file;
            file.AttachDoc(&f.doc);
            // A failing ASSERT returns from this helper only, not from the test that called it.
            // That is why the callers check HasFatalFailure() before they touch doc.
            ASSERT_GE(file.SaveAs(sPathW.c_str(), nullptr), 0);
            file.DetachDoc();
        }
        doc.CreateDoc(L"");
        io.AttachDoc(&doc);
        io.OpenDatasource(sPathW.c_str());
        // LoadDictionary gets a bare pointer to this buffer, so the vector must live through the
        // whole loop. It starts zeroed and thus reads as an empty text.
        std::vector<wchar_t> aMessage(8192, 0);
        int nPercent = 0;
        // Loading goes in steps: a result of 1 or more asks for another call, 0 or less ends the
        // loop. Success and failure are not told apart here, so callers check that the expected
        // section and entries are there.
        while (io.LoadDictionary(nPercent, aMessage.data()) >= 1)
        {
        }
    }
};
} // namespace

TEST(EntryOpsText, PastedTextSplitsIntoNonEmptyLines)
{
    // Carriage returns and line feeds both end a line in any mix, and the empty pieces between
    // them vanish: "a\n\r\nb" gives a and b. A line of blanks is not empty and is kept untrimmed,
    // as the row with two spaces shows.
    const struct
    {
        const wchar_t* sIn;
        std::vector<std::wstring> aOut;
    } aRows[] = {
        {L"one", {L"one"}},
        {L"a\r\nb\n\nc", {L"a", L"b", L"c"}},
        {L"a\n\rb\rc\r\n\r\n", {L"a", L"b", L"c"}},
        {L"\r\n\n\r\r", {}},
        {L"  \nx", {L"  ", L"x"}},
        {L"a\n\r\nb", {L"a", L"b"}},
    };
    for (const auto& r : aRows)
        EXPECT_EQ(tSplitNewEntryLines(r.sIn), r.aOut) << r.sIn;
}

TEST(EntryOpsText, TermColumnsByNumberSignOrTabWithAndWithoutEmptyOnes)
{
    // Each column is trimmed, and bPreserve decides whether an empty one keeps its place.
    // "water##eau" gives three columns with it and two without, which would move eau from the
    // third field to the second.
    const struct
    {
        const wchar_t* sIn;
        bool bPreserve;
        std::vector<std::wstring> aOut;
    } aRows[] = {
        {L"water#eau", true, {L"water", L"eau"}},
        {L"water\teau", true, {L"water", L"eau"}},
        {L"water##eau", true, {L"water", L"", L"eau"}},
        {L"water##eau", false, {L"water", L"eau"}},
        {L" water \t\t eau ", true, {L"water", L"", L"eau"}},
        {L"#eau", false, {L"eau"}},
        {L"a#b#c#d", true, {L"a", L"b", L"c", L"d"}},
    };
    // The flag is part of the message because the same text occurs in two rows with different
    // flags.
    for (const auto& r : aRows)
        EXPECT_EQ(tSplitTermColumns(r.sIn, r.bPreserve), r.aOut) << r.sIn << " " << r.bPreserve;
}

TEST(EntryOpsText, RowAfterDeletion)
{
    // Row numbers count from 0. Each removed row above the remembered one moves it up: 5 with rows
    // 1, 2 and 5 removed becomes 5 - 2 = 3. The result is then held to the last row left, so 7
    // with 7 rows left becomes 6, and an empty list gives -1.
    const struct
    {
        int nRemembered;
        std::vector<int> anRemoved;
        int nLeft;
        int nWant;
    } aRows[] = {
        {5, {5}, 7, 5},     // row 5 of 8: the next entry moves up into row 5
        {7, {7}, 7, 6},     // the last row: the new last row
        {0, {0}, 0, -1},    // the only row: nothing left
        {-1, {3}, 4, 0},    // nothing remembered: row 0
        {5, {1, 2, 5}, 5, 3}, // two rows of the entry above the selection
    };
    for (const auto& r : aRows)
        EXPECT_EQ(tRowAfterDeletion(r.nRemembered, r.anRemoved, r.nLeft), r.nWant) << r.nRemembered;
}

TEST(EntryOpsText, ReferencedWarningListsTwentyAndTheCount)
{
    qtest::tcExportFixture f;
    std::vector<tcEntry*> ap;
    // Numbering from 100 keeps the names equally long and makes ref119 the twentieth and ref120
    // the first one beyond the limit.
    for (int i = 0; i < 25; ++i)
        ap.push_back(f.AddEntry(f.pSection1, (L"ref" + std::to_wstring(100 + i)).c_str()));
    const std::wstring s25 = tReferencedWarning(ap);
    EXPECT_NE(s25.find(L"ref119\n"), std::wstring::npos);
    EXPECT_EQ(s25.find(L"ref120"), std::wstring::npos);
    // The number in brackets is the total of all referrers, 25, not the 5 that were left out.
    EXPECT_NE(s25.find(L"ref119\n... [25]\n"), std::wstring::npos) << s25;
    // Exactly twenty is the boundary: the list is complete, so neither the dots nor a count may
    // appear.
    ap.resize(20);
    const std::wstring s20 = tReferencedWarning(ap);
    EXPECT_NE(s20.find(L"ref119\n"), std::wstring::npos);
    EXPECT_EQ(s20.find(L"..."), std::wstring::npos);
}

TEST_F(EntryOps, WithoutUserEachLineBecomesAnEntryAndTheLastIsSelected)
{
    qtest::tcExportFixture& f = Doc();
    CSection* p = Open(f, f.pSection1);
    tPromptSetNoUserInteraction(true);
    // Clearing the flag here makes the later IsDirty check speak for EntryNew alone, not for the
    // setup before it.
    f.doc.ClearDirty();
    // Splits into date, fig, a line of two blanks and guava. With the four entries of the fixture
    // that makes 8, and guava, as the last line, ends up selected.
    p->EntryNew(L"date\r\nfig\n\n\r  \nguava");
    std::vector<std::wstring> asHeadwords = Headwords(f.pSection1);
    // Sorting takes the section's own ordering out of the comparison. The blank headword comes
    // first because a space sorts before letters.
    std::sort(asHeadwords.begin(), asHeadwords.end());
    EXPECT_EQ(asHeadwords,
              (std::vector<std::wstring>{L"  ", L"apple", L"bank", L"bank", L"cherry", L"date", L"fig", L"guava"}));
    tcEntry* pGuava = f.Find(f.pSection1, L"guava");
    ASSERT_NE(pGuava, nullptr);
    EXPECT_TRUE(pGuava->IsNew());
    EXPECT_TRUE(pGuava->HasChanged());
    EXPECT_TRUE(f.doc.IsDirty());
    EXPECT_EQ(p->GetSelectedEntry(), pGuava);
    EXPECT_EQ(p->m_pEntryList->GetItemCount(), 8);
}

TEST_F(EntryOps, SixLinesAskFirstAndFiveDoNot)
{
    qtest::tcExportFixture& f = Doc();
    CSection* p = Open(f, f.pSection1);
    {
        // No answers are scripted, so the question gets No. The block ends this user, and with it
        // its callbacks, before the next one installs its own.
        tsScriptedUser user;
        user.sField1 = L"d1";
        // The lines of both fields count together: one in the first and five in the second make 6,
        // one more than goes through unasked.
        user.sField2 = L"d2\nd3\r\nd4\nd5\nd6";
        p->EntryNew(L"");
        EXPECT_EQ(user.nTextPrompts, 1);
        ASSERT_EQ(user.asQuestions.size(), 1u);
        EXPECT_NE(user.asQuestions[0].find(L"You are about to create 6 new entries."), std::wstring::npos);
        EXPECT_EQ(f.pSection1->GetNumEntries(), 4);
    }
    {
        tsScriptedUser user;
        user.sField1 = L"d1";
        // One line plus four makes 5, so no question comes and the 4 entries grow to 9.
        user.sField2 = L"d2\nd3\r\nd4\nd5";
        p->EntryNew(L"");
        EXPECT_TRUE(user.asQuestions.empty());
        EXPECT_EQ(f.pSection1->GetNumEntries(), 9);
        EXPECT_NE(f.Find(f.pSection1, L"d1"), nullptr);
        EXPECT_NE(f.Find(f.pSection1, L"d5"), nullptr);
    }
}

// A stress run asks nothing: the text given, or a made-up word for none,
// becomes the entry, and both the word and the new ID are logged.
TEST_F(EntryOps, AStressRunCreatesTheEntryWithoutAsking)
{
    qtest::tcExportFixture& f = Doc();
    CSection* p = Open(f, f.pSection1);
    // Scripted only as a detector: any prompt that did come up would be counted or recorded here
    // instead of blocking the run.
    tsScriptedUser user;
    tsStressTestHooks hooks;
    hooks.fRunning = [] { return true; };
    tServiceHooks().StressTests = hooks;
    p->EntryNew(L"kiwi");
    p->EntryNew(L"");
    // The hooks are application-wide, so they are put back right after the two calls, before an
    // ASSERT can leave the test.
    tServiceHooks().StressTests = tsStressTestHooks();
    EXPECT_EQ(user.nTextPrompts, 0);
    EXPECT_TRUE(user.asQuestions.empty());
    ASSERT_EQ(f.pSection1->GetNumEntries(), 6);
    tcEntry* pKiwi = f.Find(f.pSection1, L"kiwi");
    ASSERT_NE(pKiwi, nullptr);
    // The made-up word is not known beforehand, so its entry is found through the selection, which
    // the last EntryNew left on it.
    tcEntry* pMade = p->GetSelectedEntry();
    ASSERT_NE(pMade, nullptr);
    ASSERT_NE(pMade, pKiwi);
    const std::wstring sMade = pMade->GetLemmaSign();
    EXPECT_FALSE(sMade.empty());
    const std::string sLog = Log();
    EXPECT_NE(sLog.find("NEWENTRY_LEMMASIGN:kiwi"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("NEWENTRY_ID:" + std::to_string(pKiwi->GetID())), std::string::npos);
    EXPECT_NE(sLog.find("NEWENTRY_LEMMASIGN:" + wxString(sMade).utf8_string()), std::string::npos);
    EXPECT_NE(sLog.find("NEWENTRY_ID:" + std::to_string(pMade->GetID())), std::string::npos);
}

TEST_F(EntryOps, NewHomonymIsNumberedWithTheOthers)
{
    qtest::tcExportFixture& f = Doc();
    CSection* p = Open(f, f.pSection1);
    tPromptSetNoUserInteraction(true);
    // A headword that stands alone has homonym number 0. Once a second cherry exists the two must
    // be 1 and 2, which is why the look-up below asks for number 1.
    p->EntryNew(L"cherry");
    std::vector<tcEntry*> a;
    f.pSection1->FindAllExactHomonyms(f.Find(f.pSection1, L"cherry", 1), a);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0]->GetHomNum(), 1);
    EXPECT_EQ(a[1]->GetHomNum(), 2);
    // Numbering the pair modifies the entry with number 1 as well, so it must be marked changed to
    // be saved.
    EXPECT_TRUE(a[0]->HasChanged());
}

TEST_F(EntryOps, RefusedHomonymIsLeftAloneAndReportedOnce)
{
    qtest::tcExportFixture& f = Doc();
    CSection* p = Open(f, f.pSection1);
    tsRefusingCheckouts checkouts(f.doc);
    qtest::tcRefusingController& controller = checkouts.controller;
    tcEntry* pCherry = f.Find(f.pSection1, L"cherry");
    // Joining the new homonym would change the old cherry's number from 0, and that is the change
    // the controller refuses.
    controller.refused.insert(pCherry);
    {
        tsScriptedUser user;
        user.sField1 = L"cherry";
        p->EntryNew(L"");
        EXPECT_EQ(pCherry->GetHomNum(), 0) << "a refused entry keeps its number";
        // One line of text asks no question about the number of entries, so the single recorded
        // box is the failure report.
        ASSERT_EQ(user.asQuestions.size(), 1u);
        EXPECT_EQ(user.asQuestions[0], L"Could not check out or modify all required entries.");
    }
    // The refusal concerns the old entry only: the new cherry is still created, 4 + 1 = 5.
    EXPECT_EQ(f.pSection1->GetNumEntries(), 5);
}

TEST_F(EntryOps, DuplicateBecomesAnIncompleteNewHomonymAndIsSelected)
{
    qtest::tcExportFixture& f = Doc();
    CSection* p = Open(f, f.pSection1);
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    p->SetSelectedEntry(pApple->GetID(), true);
    ASSERT_EQ(p->GetSelectedEntry(), pApple);
    p->EntryDuplicate();
    std::vector<tcEntry*> a;
    f.pSection1->FindAllExactHomonyms(pApple, a);
    ASSERT_EQ(a.size(), 2u);
    // The copy is told apart by pointer, so the test does not depend on which of the two comes
    // first.
    tcEntry* pCopy = a[0] == pApple ? a[1] : a[0];
    EXPECT_NE(pCopy->GetID(), pApple->GetID());
    // The numbers 1 and 2 add up to 3 whichever entry holds which.
    EXPECT_EQ(pApple->GetHomNum() + pCopy->GetHomNum(), 3);
    EXPECT_TRUE(pCopy->IsIncomplete());
    EXPECT_TRUE(pCopy->IsNew());
    EXPECT_EQ(pCopy->GetNumChildren(), pApple->GetNumChildren());
    EXPECT_EQ(p->GetSelectedEntry(), pCopy);
}

TEST_F(EntryOps, DeletingAHomonymRenumbersTheOthers)
{
    // What remains is numbered from 1 without gaps, and a single survivor goes back to 0. Deleting
    // the first of three turns 2 and 3 into 1 and 2; deleting the first of two leaves one entry
    // with 0.
    const struct
    {
        int nHomonyms;
        int nDeleted;
        std::vector<int> anLeft;
    } aRows[] = {
        {2, 2, {0}},
        {2, 1, {0}},
        {3, 1, {1, 2}},
        {3, 2, {1, 2}},
    };
    for (const auto& r : aRows)
    {
        qtest::tsExportFixtureOptions o;
        o.bEntries = false;
        qtest::tcExportFixture f(o);
        std::vector<tcEntry*> ap;
        for (int i = 1; i <= r.nHomonyms; ++i)
            ap.push_back(f.AddEntry(f.pSection1, L"bank", i));
        OpenFrame();
        CSection* p = OpenSection(&f.doc, f.pSection1);
        tPromptSetNoUserInteraction(true);
        // Homonym numbers start at 1, the vector at 0. The pointer is not used again after the
        // deletion.
        tcEntry* pGone = ap[static_cast<size_t>(r.nDeleted - 1)];
        p->EntryDelete(pGone, false);
        std::vector<int> anLeft;
        for (int i = 0; i < f.pSection1->GetNumEntries(); ++i)
            anLeft.push_back(f.pSection1->GetEntry(i)->GetHomNum());
        EXPECT_EQ(anLeft, r.anLeft) << r.nHomonyms << " delete " << r.nDeleted;
        // The fixture and its document belong to this loop pass, so the windows on them have to
        // close before f is destroyed at its end.
        CloseSections();
        CloseFrame();
        tPromptSetNoUserInteraction(false);
    }
}

TEST_F(EntryOps, DecliningEitherQuestionChangesNothing)
{
    qtest::tcExportFixture& f = Doc();
    tcEntry* pCherry = f.Find(f.pSection1, L"cherry");
    std::vector<tcEntry*> apReferrers;
    // Twenty-five referrers exceed the twenty that the warning lists, so the first question must
    // show the shortened form.
    for (int i = 0; i < 25; ++i)
    {
        tcEntry* e = f.AddEntry(f.pSection1, (L"ref" + std::to_wstring(100 + i)).c_str());
        f.AddReference(e, pCherry);
        apReferrers.push_back(e);
    }
    CSection* p = Open(f, f.pSection1);
    const int nEntries = f.pSection1->GetNumEntries();
    // The first list declines at once and gets one question; the second accepts the warning and
    // declines the question after it. Comparing the number of questions with the number of answers
    // shows that a No ends the operation right there.
    for (const std::vector<int>& anAnswers : {std::vector<int>{wxNO}, std::vector<int>{wxYES, wxNO}})
    {
        tsScriptedUser user;
        user.anAnswers = anAnswers;
        p->EntryDeleteChecked(pCherry, false);
        ASSERT_EQ(user.asQuestions.size(), anAnswers.size());
        EXPECT_NE(user.asQuestions[0].find(L"ref119\n... [25]\n"), std::wstring::npos) << user.asQuestions[0];
        EXPECT_EQ(f.pSection1->GetNumEntries(), nEntries);
        EXPECT_EQ(CountRefsTo(f.pSection1, pCherry->GetID()), 25);
        // Checks that no referrer was marked changed before the user had agreed to everything.
        for (tcEntry* e : apReferrers)
            EXPECT_FALSE(e->HasChanged());
    }
    {
        // Runs on the same window after both refusals, so it also shows that they left the entry
        // deletable. All 25 referrers lose their reference and count as changed.
        tsScriptedUser user;
        user.anAnswers = {wxYES, wxYES};
        EXPECT_TRUE(p->EntryDeleteChecked(pCherry, false));
        EXPECT_EQ(f.pSection1->GetNumEntries(), nEntries - 1);
        EXPECT_EQ(CountRefsTo(f.pSection1, pCherry->GetID()), 0);
        for (tcEntry* e : apReferrers)
            EXPECT_TRUE(e->HasChanged());
    }
}

TEST_F(EntryOps, RefusedReferrerCheckoutDeletesNothing)
{
    qtest::tcExportFixture& f = Doc();
    CSection* p = Open(f, f.pSection1);
    tsRefusingCheckouts checkouts(f.doc);
    qtest::tcRefusingController& controller = checkouts.controller;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    tcEntry* pBank1 = f.Find(f.pSection1, L"bank", 1);
    // Apple refers to bank 1, so deleting bank 1 means editing apple. Refusing apple must
    // therefore stop the whole deletion, not just leave a dangling reference behind.
    controller.refused.insert(pApple);
    {
        tsScriptedUser user;
        user.anAnswers = {wxYES, wxYES};
        EXPECT_FALSE(p->EntryDeleteChecked(pBank1, false));
        // Two questions are answered Yes; the third box is the report of the refused check-out.
        ASSERT_EQ(user.asQuestions.size(), 3u);
        EXPECT_NE(user.asQuestions[2].find(L"due to incoming cross-references"), std::wstring::npos);
    }
    EXPECT_EQ(f.Find(f.pSection1, L"bank", 1), pBank1);
    EXPECT_EQ(CountRefsTo(pApple, pBank1->GetID()), 1);
}

TEST_F(EntryOps, SelectionAfterDeletingRowFiveTheLastAndTheOnlyRow)
{
    qtest::tcExportFixture& f = Doc();
    f.AddEntry(f.pSection1, L"date");
    f.AddEntry(f.pSection1, L"egg");
    f.AddEntry(f.pSection1, L"fig");
    f.AddEntry(f.pSection1, L"grape");
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    CSection* p2 = OpenSection(&f.doc, f.pSection2);
    tPromptSetNoUserInteraction(true);
    // apple, bank 1, bank 2, cherry, date, egg, fig, grape
    tcEntry* pRow5 = p->GetLemmaListEntry(5);
    ASSERT_EQ(std::wstring(pRow5->GetLemmaSign()), L"egg");
    p->SetSelectedEntry(pRow5->GetID(), true);
    // Fig moves up from row 6 into row 5 and is selected.
    p->EntryDeleteSelected();
    ASSERT_NE(p->GetSelectedEntry(), nullptr);
    EXPECT_EQ(std::wstring(p->GetSelectedEntry()->GetLemmaSign()), L"fig");

    p->SetSelectedEntry(f.Find(f.pSection1, L"grape")->GetID(), true);
    // Seven rows are left and grape is the last, row 6. After it goes, the selection falls back to
    // row 5, which is fig again.
    p->EntryDeleteSelected();
    ASSERT_NE(p->GetSelectedEntry(), nullptr);
    EXPECT_EQ(std::wstring(p->GetSelectedEntry()->GetLemmaSign()), L"fig");

    tcEntry* pSalaam = f.Find(f.pSection2, L"salaam");
    p2->SetSelectedEntry(pSalaam->GetID(), true);
    ASSERT_EQ(p2->GetSelectedEntry(), pSalaam);
    // Salaam is the only entry of the second section, so no row is left to select and the
    // selection becomes null.
    p2->EntryDeleteSelected();
    EXPECT_EQ(p2->GetSelectedEntry(), nullptr);
    EXPECT_EQ(f.pSection2->GetNumEntries(), 0);
}

// Quiet deletions of other entries keep the control's selected row on the
// selected entry, whether the rows went above or below it, and leave an
// unselected list unselected.
TEST_F(EntryOps, DeletingOtherEntriesKeepsTheSelectedRowOnItsEntry)
{
    qtest::tcExportFixture& f = Doc();
    for (const wchar_t* s : {L"date", L"egg", L"fig", L"grape"})
        f.AddEntry(f.pSection1, s);
    CSection* p = Open(f, f.pSection1);
    tPromptSetNoUserInteraction(true);
    // Asks the list control itself for its selected row, -1 for none. The section's selected entry
    // is checked apart from it, since the two could disagree.
    auto fSelected = [p] { return p->m_pEntryList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); };
    // apple, bank 1, bank 2, cherry, date, egg, fig, grape
    tcEntry* pEgg = f.Find(f.pSection1, L"egg");
    p->SetSelectedEntry(pEgg->GetID(), true);
    ASSERT_EQ(fSelected(), 5);
    // The cases run on the same shrinking list. Egg starts at row 5; apple goes above it (4),
    // grape below (4), cherry above (3), fig below (3).
    struct
    {
        const wchar_t* sLemma;
        long nRow;
    } aCases[] = {{L"apple", 4}, {L"grape", 4}, {L"cherry", 3}, {L"fig", 3}};
    for (const auto& c : aCases)
    {
        EXPECT_TRUE(p->EntryDeleteInternal(f.Find(f.pSection1, c.sLemma), true)) << c.sLemma;
        EXPECT_EQ(p->GetSelectedEntry(), pEgg) << c.sLemma;
        EXPECT_EQ(fSelected(), c.nRow) << c.sLemma;
        EXPECT_EQ(p->GetLemmaListEntry(static_cast<int>(c.nRow)), pEgg) << c.sLemma;
    }
    EXPECT_EQ(p->m_pEntryList->GetItemCount(), 4);

    // Removes the selection in the control only. Date stands just above egg, so its deletion
    // shifts rows and would show if the code selected a row again.
    p->m_pEntryList->SetItemState(fSelected(), 0, wxLIST_STATE_SELECTED);
    ASSERT_EQ(fSelected(), -1);
    EXPECT_TRUE(p->EntryDeleteInternal(f.Find(f.pSection1, L"date"), true));
    EXPECT_EQ(fSelected(), -1);
    EXPECT_EQ(p->m_pEntryList->GetItemCount(), 3);
}

// A termbase with three term types: Term (the index-by attribute), Gloss
// and a list-valued Category whose list is the fixture's part of speech.
TEST_F(EntryOps, TermColumnsFillTheTermFieldsInOrder)
{
    qtest::tcExportFixture& f = Doc();
    tcElement* pA = qtest::AddType(*f.doc.GetDTD(), L"TermA", 50, NODE_NODE);
    tcAttribute* pTerm = qtest::AddAttr(pA, 51, ATTR_CDATA, L"Term");
    tcElement* pB = qtest::AddType(*f.doc.GetDTD(), L"TermB", 52, NODE_NODE);
    tcAttribute* pGloss = qtest::AddAttr(pB, 53, ATTR_CDATA, L"Gloss");
    tcElement* pC = qtest::AddType(*f.doc.GetDTD(), L"TermC", 54, NODE_NODE);
    tcAttribute* pCategory = qtest::AddAttr(pC, 55, ATTR_LIST, L"Category", ATTRDEF_IMPLIED, nullptr, f.pPOSList);
    for (tcElement* e : {pA, pB, pC})
        f.pEntryElement->AddChildElement(e, CHILD_ZEROORMORE, 0);
    // Selected with Gloss before Term on purpose. The rows below still expect the first column in
    // Term, so the index-by attribute leads and the others follow.
    for (tcAttribute* a : {pGloss, pTerm, pCategory})
        f.doc.FindSpecial(SPECIAL_TERM_TERM, true)->Select(a);
    f.doc.FindSpecial(SPECIAL_TERM_LANGUAGE, true);
    // The index-by attribute is a global, saved here and put back at the end, because pTerm
    // belongs to this test's document.
    tcAttribute* pOldIndexBy = g_pIndexByAttribute;
    g_pIndexByAttribute = pTerm;
    CSection* p = Open(f, f.pSection1);
    // As in the program, the section's document is the current one.
    g_App.AppSetDoc(&f.doc);
    tPromptSetNoUserInteraction(true);
    auto fValue = [&](tcEntry* e, tcElement* pType, tcAttribute* pAttr) -> std::wstring {
        std::vector<tcNode*> a;
        e->FindDescendantsOfElementType(pType->GetID(), a);
        return a.empty() ? L"<none>" : a[0]->GetAttributeDeprecatedAsString(pAttr, nullptr);
    };
    // "earth##noun" leaves Gloss empty but in place, so noun still reaches Category. The last row
    // has four columns for three fields, and its surplus one must be dropped and logged.
    const struct
    {
        const wchar_t* sLine;
        const wchar_t* sTerm;
        const wchar_t* sGloss;
        const wchar_t* sCategory;
    } aRows[] = {
        {L"water#eau", L"water", L"eau", L"<none>"},
        {L"fire\tfeu", L"fire", L"feu", L"<none>"},
        {L"earth##noun", L"earth", L"", L"noun"},
        {L"air#wind#adjective#surplus", L"air", L"wind", L"adjective"},
    };
    for (const auto& r : aRows)
    {
        const int nBefore = f.pSection1->GetNumEntries();
        p->EntryNew(r.sLine);
        ASSERT_EQ(f.pSection1->GetNumEntries(), nBefore + 1) << r.sLine;
        tcEntry* e = p->GetSelectedEntry();
        ASSERT_NE(e, nullptr) << r.sLine;
        EXPECT_EQ(fValue(e, pA, pTerm), r.sTerm) << r.sLine;
        EXPECT_EQ(fValue(e, pB, pGloss), r.sGloss) << r.sLine;
        EXPECT_EQ(fValue(e, pC, pCategory), r.sCategory) << r.sLine;
    }
    EXPECT_NE(f.pPOSList->FindByText(L"adjective"), 0u) << "a new list item is added";
    // Read with a default of false, so only a stored true can pass.
    EXPECT_TRUE(tGetOptions()->GetBool(L"/UserInterface/NewEntry", L"PreserveEmptyColumns", false));
    EXPECT_NE(Log().find("column(s) beyond the 3 term fields were ignored"), std::string::npos);
    g_pIndexByAttribute = pOldIndexBy;
    g_App.AppSetDoc(nullptr);
}

// Quiet deletions one after another, while the referrer look-ups answer
// from the section's index: each removes exactly the references to its
// entry, and the look-ups for the entries left still find their referrers.
TEST_F(EntryOps, QuietDeletionsInARowRemoveTheIncomingReferencesOfEachEntry)
{
    qtest::tcExportFixture& f = Doc();
    std::vector<tcEntry*> apTargets;
    for (const wchar_t* s : {L"date", L"egg", L"fig"})
        apTargets.push_back(f.AddEntry(f.pSection1, s));
    tcEntry* pFrom1 = f.AddEntry(f.pSection1, L"grape");
    tcEntry* pFrom2 = f.AddEntry(f.pSection1, L"hazel");
    tcReferences* r1 = f.AddReference(pFrom1, apTargets[0]);
    // The node of grape now names date twice and egg once; hazel adds one reference each to egg
    // and fig.
    r1->AddRefEntry(apTargets[1]->GetID(), 0);
    r1->AddRefEntry(apTargets[0]->GetID(), 0); // a second record to date
    f.AddReference(pFrom2, apTargets[1]);
    f.AddReference(pFrom2, apTargets[2]);
    CSection* p = Open(f, f.pSection1);
    tPromptSetNoUserInteraction(true);
    // Counts one hit per record, not per node, so a node that names the entry twice counts as two.
    auto referrers = [](tcEntry* e) {
        std::vector<tcReferences*> a;
        LemmaFindReferrers(e, a);
        return a.size();
    };
    for (int n = 0; n < 2; ++n) // the second round answers from the index
        for (tcEntry* e : apTargets)
            referrers(e);
    // Without this check the test could pass by plain searching and never exercise the index.
    ASSERT_TRUE(tReferrerIndexIsCurrent(f.pSection1));

    // Row i holds the counts for the targets left after deletion i. With date gone, egg still has
    // 2 (from grape and hazel) and fig 1; with egg gone, fig has 1; then nothing is left to ask.
    const std::vector<size_t> anLeft[] = {{2, 1}, {1}, {}};
    for (size_t i = 0; i < apTargets.size(); ++i)
    {
        // The ID is read before the deletion, as the entry pointer must not be used after it.
        const unsigned nID = apTargets[i]->GetID();
        EXPECT_GT(referrers(apTargets[i]), 0u);
        EXPECT_TRUE(p->EntryDeleteInternal(apTargets[i], true));
        EXPECT_EQ(CountRefsTo(f.pSection1, nID), 0);
        std::vector<size_t> an;
        for (size_t k = i + 1; k < apTargets.size(); ++k)
            an.push_back(referrers(apTargets[k]));
        EXPECT_EQ(an, anLeft[i]) << "after deleting " << i;
    }
}

// A restore from the native file puts back every incoming record once, also
// both records of a node that names the entry twice.
TEST_F(EntryOps, RestorePutsBackEachIncomingRecordOnce)
{
    tcDocument doc;
    tcKelvoniFile io;
    SaveAndLoadInto("restore.wqdict", doc, io);
    if (HasFatalFailure())
        return;
    auto* pSection = static_cast<tcLanguage*>(doc.GetSection(0));
    ASSERT_NE(pSection, nullptr);
    // The fixture serves only for its Find here; the section searched is the one in the loaded
    // document.
    qtest::tcExportFixture& f = Doc();
    tcEntry* pApple = f.Find(pSection, L"apple");
    tcEntry* pBank1 = f.Find(pSection, L"bank", 1);
    ASSERT_TRUE(pApple && pBank1);
    const unsigned nID = pBank1->GetID();
    auto* pRefs = static_cast<tcReferences*>(pApple->FindNodeOfClassType(NODE_REFERENCES));
    ASSERT_NE(pRefs, nullptr);
    // Apple already has one record to bank 1, so this makes two in the same node.
    pRefs->AddRefEntry(nID, 0);
    auto records = [&] {
        int n = 0;
        for (const tcRef& r : pRefs->GetRefRecords())
            n += r.idEntry == nID ? 1 : 0;
        return n;
    };
    ASSERT_EQ(records(), 2);

    g_App.AppSetIO(&io);
    OpenFrame();
    CSection* p = OpenSection(&doc, pSection);
    qtest::PumpEvents(5);
    tPromptSetNoUserInteraction(true);
    // The change exists in memory only, so getting bank back shows that the entry was read from
    // the file.
    pBank1->SetLemmaSign(L"bench");
    pBank1->SetChanged(true, false);
    p->SetSelectedEntry(nID, true);
    p->LemmaRestore();
    // Looked up again by ID, since the restored entry need not be the object that pBank1 points
    // to.
    tcEntry* pRestored = pSection->FindEntryByID(nID);
    ASSERT_NE(pRestored, nullptr);
    EXPECT_EQ(std::wstring(pRestored->GetLemmaSign()), L"bank");
    // One record would mean a duplicate was lost, more than two that records were added on top of
    // existing ones.
    EXPECT_EQ(records(), 2);
    std::vector<tcReferences*> apReferrers;
    LemmaFindReferrers(pRestored, apReferrers);
    EXPECT_EQ(apReferrers, (std::vector<tcReferences*>{pRefs, pRefs}));

    // The windows go first, then the application's pointer to io, then the link between io and
    // doc, and the document is deleted last, when nothing refers to it any more.
    CloseSections();
    g_App.AppSetIO(nullptr);
    io.DetachDoc();
    doc.DeleteDoc();
    doc.ClearDeleted();
}

namespace
{
// The native file whose restore finds the old entry deleted meanwhile, as
// when another user deletes it while the stored one is read.
class tcRemoteDeleteFile : public tcKelvoniFile
{
public:
    // The stored entry is read first, and the old one is deleted before the caller gets the
    // result, so LemmaRestore finds it gone when it continues. Nothing is deleted if the read gave
    // null or the same object, or if no window is set.
    tcEntry* Restore(tcEntry* pEntry) override
    {
        tcEntry* pStored = tcKelvoniFile::Restore(pEntry);
        if (pStored && pStored != pEntry && m_pWindow)
            m_pWindow->EntryDeleteInternal(pEntry, true);
        return pStored;
    }
    // Not owned. While it is null, Restore behaves like the base class.
    CSection* m_pWindow = nullptr;
};
} // namespace

TEST_F(EntryOps, RestoreOfAnEntryDeletedMeanwhileWarnsAndPutsTheStoredOneBack)
{
    tcDocument doc;
    tcRemoteDeleteFile io;
    SaveAndLoadInto("restore-gone.wqdict", doc, io);
    if (HasFatalFailure())
        return;
    auto* pSection = static_cast<tcLanguage*>(doc.GetSection(0));
    ASSERT_NE(pSection, nullptr);
    tcEntry* pCherry = Doc().Find(pSection, L"cherry");
    ASSERT_NE(pCherry, nullptr);
    const unsigned nID = pCherry->GetID();

    g_App.AppSetIO(&io);
    OpenFrame();
    CSection* p = OpenSection(&doc, pSection);
    // Set once the window exists, since the deletion goes through it.
    io.m_pWindow = p;
    qtest::PumpEvents(5);
    tPromptSetNoUserInteraction(true);
    pCherry->SetLemmaSign(L"cherries");
    pCherry->SetChanged(true, false);
    p->SetSelectedEntry(nID, true);
    p->LemmaRestore();
    tcEntry* pRestored = pSection->FindEntryByID(nID);
    ASSERT_NE(pRestored, nullptr);
    // Only the addresses are compared; pCherry was deleted during the restore and must not be
    // followed.
    EXPECT_NE(pRestored, pCherry);
    EXPECT_EQ(std::wstring(pRestored->GetLemmaSign()), L"cherry");
    EXPECT_EQ(p->GetSelectedEntry(), pRestored);
    // One of the four entries was deleted and the stored one took its place, in the section as
    // well as in the list. Five would mean the entry was put back twice.
    EXPECT_EQ(pSection->GetNumEntries(), 4);
    EXPECT_EQ(p->m_pEntryList->GetItemCount(), 4);
    EXPECT_NE(Log().find("Entry restore: Old entry seems to have been deleted (possibly remote delete by another "
                         "user?)"),
              std::string::npos);

    CloseSections();
    g_App.AppSetIO(nullptr);
    io.DetachDoc();
    doc.DeleteDoc();
    doc.ClearDeleted();
}
