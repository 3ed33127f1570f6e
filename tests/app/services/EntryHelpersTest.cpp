/*
 * Checks the helper functions around entries: permission to add children, re-sorting after a
 * headword change, adding attributes, finding and repairing duplicate IDs, document types, scripts
 * and plain-text output. Many of these helpers reach their surroundings through globals such as
 * the current document, the frame, the checkout controllers and the prompt hooks. The tests put
 * doubles in those places, call the helper and look at both the model and what the doubles
 * recorded. TearDown resets the shared state so that one test cannot influence the next.
 */
#include "vkTestSupport.h"

#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "io/vkCheckout.h"
#include "model/vkIDAssigner.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkOrder.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "model/vkUser.h"
#include "services/vkEntryHelpers.h"
#include "services/vkAppEvents.h"
#include "preview/vkHtmlProvider.h"
#include "vkExportFixture.h"
#include "vkCaptureStdout.h"
#include "vkFakeIO.h"
#include "vkTestSchema.h"
#include "vkFrameFaceDouble.h"
#include "vkSectionFaceDouble.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include <functional>

using qoptions::tcFakeIO;
using qtest::tCaptureStdout;

namespace
{
// Counts the calls of an event and keeps the second payload pointer of the latest one.
struct tsTriggerCount
{
    int n = 0;
    void* pLast = nullptr;
    // The handler is static, so the counter to update comes in as the context pointer that was
    // given to AddHandler.
    static void On(tcEvent*, void* pContext, void*, void* p2)
    {
        auto* t = static_cast<tsTriggerCount*>(pContext);
        ++t->n;
        t->pLast = p2;
    }
};

// Stands in for the checkout gate. Both overloads share one counter, and the test chooses the
// answer and the reported status.
struct tcCountingController : tcCheckoutController
{
    int nCalls = 0;
    bool bAnswer = true;
    teChangedStatus eStatus = CHANGEDSTATUS_NONE;
    bool RequestModify(tcNode*, bool, wxWindow*, void*) override
    {
        ++nCalls;
        return bAnswer;
    }
    bool RequestModify(tcNode*, teChangedStatus& e, bool, wxWindow*, void*) override
    {
        ++nCalls;
        // The status is passed out separately from the answer, so a test can grant a request and
        // still report a reload.
        e = eStatus;
        return bAnswer;
    }
};

class EntryHelpers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Several tests compare English texts, so the language file has to be loaded first.
        g_LocEngine.LoadLocStrings(wxString::FromUTF8(QUARN_BIN_DIR "/English.lang").wc_str(), true, false);
        g_App.AppSetDoc(&f.doc);
        pApple = f.Find(f.pSection1, L"apple");
    }
    void TearDown() override
    {
        tPromptSetAnswerer(nullptr);
        tPromptSetDialogDriver(nullptr);
        tPromptSetNoUserInteraction(false);
        tsSuperuserSettings::bAllowAddChildWithNoChildRelation = false;
        // Tests register controllers and IO objects that are local to the test body. Their
        // addresses must not stay behind in the globals once the test has ended.
        g_CheckoutControllers.erase(&f.doc);
        g_App.AppSetIO(nullptr);
        g_App.AppDeleteDoc();
        tSetIndexByAttribute(nullptr);
    }
    qtest::tcExportFixture f;
    tcEntry* pApple = nullptr;
};
}

TEST_F(EntryHelpers, TheIndexByAttributeFiresOnlyOnAChange)
{
    tsTriggerCount count;
    Evt_ChangeIndexBy.AddHandler(&count, &tsTriggerCount::On);
    tSetIndexByAttribute(f.pLemma);
    // Setting the same attribute again is no change, so the count stays at one.
    tSetIndexByAttribute(f.pLemma);
    EXPECT_EQ(1, count.n);
    EXPECT_EQ(f.pLemma, count.pLast);
    EXPECT_EQ(f.pLemma, g_pIndexByAttribute);
    // Going back to no attribute is a change as well and is announced.
    tSetIndexByAttribute(nullptr);
    EXPECT_EQ(2, count.n);
    // The counter is a local variable, so its handler has to be removed before the test returns.
    Evt_ChangeIndexBy.RemoveHandler(&count);
    EXPECT_EQ(L"Evt_ChangeIndexBy", Evt_ChangeIndexBy.GetName());
}

TEST_F(EntryHelpers, MayAChildBeAdded)
{
    // This type gets no relation to any parent, which makes it the "no relation" case.
    tcElement* pExtra = qtest::AddType(*f.doc.GetDTD(), L"Extra", 400, NODE_NODE);
    tcNode* pSense = pApple->GetChild(0);
    tcNode* pRefs = pApple->GetNthChildOfElementType(6, 0);
    ASSERT_TRUE(pRefs);
    tcNode* pText = pSense->GetChild(0);
    ASSERT_TRUE(pText->IsClass(NODE_TEXTNODE));
    // These nodes are never attached; they serve only as candidates for the overload that takes a
    // node.
    std::unique_ptr<tcNode> pNewText(f.doc.AllocateTextNode());
    std::unique_ptr<tcNode> pNewSense(f.doc.AllocateElement(f.pSenseElement, true, false));
    std::unique_ptr<tcNode> pNewRefs(f.doc.AllocateElement(f.pRefsElement, true, false));
    struct tsCase
    {
        const char* sName;
        // The superuser setting lifts both the missing relation and the limit on the number of
        // children, but nothing can go under a text node even then.
        bool bSuperuser;
        bool bRevoked;
        // The check is a function because it must run inside the loop, after the rights for its
        // case are set, and not while the table is being built.
        std::function<bool()> fn;
        bool bWant;
    } aCases[] = {
        {"zero or more", false, false, [&] { return MayAddChild(pApple, f.pSenseElement); }, true},
        {"second under zero or one", false, false, [&] { return MayAddChild(pApple, f.pRefsElement); }, false},
        {"second under zero or one, superuser", true, false, [&] { return MayAddChild(pApple, f.pRefsElement); },
         true},
        {"no relation", false, false, [&] { return MayAddChild(pApple, pExtra); }, false},
        {"no relation, superuser", true, false, [&] { return MayAddChild(pApple, pExtra); }, true},
        {"first under zero or one", false, false,
         [&] { return MayAddChild(f.Find(f.pSection1, L"cherry"), f.pRefsElement); }, true},
        {"edit right revoked", false, true, [&] { return MayAddChild(pApple, f.pSenseElement); }, false},
        {"node form: element", false, false, [&] { return MayAddChild(pApple, pNewSense.get()); }, true},
        {"node form: second references", false, false, [&] { return MayAddChild(pApple, pNewRefs.get()); }, false},
        {"text under a text element", false, false, [&] { return MayAddChild(pSense, pNewText.get()); }, true},
        {"text without the right", false, true, [&] { return MayAddChild(pSense, pNewText.get()); }, false},
        {"text under an element without text", false, false, [&] { return MayAddChild(pApple, pNewText.get()); },
         false},
        {"anything under a text node", true, false, [&] { return MayAddChild(pText, pNewSense.get()); }, false},
        {"null", false, false, [&] { return MayAddChild(pApple, static_cast<tcElement*>(nullptr)); }, false},
    };
    tcUserManager* pUsers = f.doc.GetUserManager();
    tcUser* pUser = pUsers->AddUser(L"anna", L"pw", L"", L"", nullptr);
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        tsSuperuserSettings::bAllowAddChildWithNoChildRelation = c.bSuperuser;
        // One user serves all cases, so the full rights come back first; otherwise a right revoked
        // for one case would be missing in the next.
        pUser->SetAllPrivileges();
        // User management is switched on only for the cases that revoke a right.
        pUsers->SetEnabled(c.bRevoked);
        pUsers->ForceLogon(pUser);
        if (c.bRevoked)
            pUser->RemovePrivilege(PRIVILEGE_EDIT_ENTRIES);
        EXPECT_EQ(c.bWant, c.fn());
    }
    // With user management off, the refusal below can only come from the document type: the same
    // call is allowed in the first case of the table.
    pUsers->SetEnabled(false);
    f.doc.GetProperties()->SetProperty(tTYPE_STRING, L"Document", L"Type", L"TMX");
    EXPECT_FALSE(MayAddChild(pApple, f.pSenseElement));
}

TEST_F(EntryHelpers, AHeadwordChangeResortsAndTellsTheSectionWindow)
{
    // Records each notification. Only the size of the list of changed entries is kept, since the
    // list belongs to the caller.
    struct tcWindow : qtest::tcSectionFaceDouble
    {
        std::vector<std::pair<tcEntry*, bool>> aCalls;
        size_t nChanged = 0;
        void OnLemmaSignHasChangedFrom(tcEntry* pEntry, std::vector<tcEntry*>& aChanged, bool bKeep) override
        {
            aCalls.push_back({pEntry, bKeep});
            nChanged = aChanged.size();
        }
    } window;
    std::vector<tcNode*> apAsked;
    {
        // The frame lives only inside this block, so the calls after it run without one.
        tcFrameFaceDouble frame;
        frame.fnSectionFace = [&](tcNode* pNode) -> tiSectionFace* {
            apAsked.push_back(pNode);
            return &window;
        };
        pApple->SetLemmaSign(L"zebra");
        tLemmaSignHasChanged(pApple);
        // "zebra" sorts behind the other headwords, so the entry has to move to the last position.
        EXPECT_EQ(pApple, f.pSection1->GetEntry(f.pSection1->GetNumEntries() - 1));
        tcEntry* pBank2 = f.Find(f.pSection1, L"bank", 2);
        pBank2->SetLemmaSign(L"cherry");
        tLemmaSignHasChanged(pBank2, true);
        ASSERT_EQ(2u, window.aCalls.size());
        // The flag reaches the window as given; when the caller leaves it out, it arrives as
        // false.
        EXPECT_EQ(std::make_pair(pApple, false), window.aCalls[0]);
        EXPECT_EQ(std::make_pair(pBank2, true), window.aCalls[1]);
        EXPECT_GE(window.nChanged, 1u);
        // The frame is asked for the window of the section, not of the entry, once per change.
        EXPECT_EQ((std::vector<tcNode*>{f.pSection1, f.pSection1}), apAsked);
    }
    // Without a frame the entry is still re-sorted.
    pApple->SetLemmaSign(L"aardvark");
    tLemmaSignHasChanged(pApple);
    // "aardvark" sorts first, which shows that the sorting does not depend on a window.
    EXPECT_EQ(pApple, f.pSection1->GetEntry(0));
    EXPECT_EQ(2u, window.aCalls.size());

    // Type 4 is the entry type, which the cast relies on. The entry has no section to be sorted
    // in, so the call only logs a warning.
    std::unique_ptr<tcEntry> pLoose(static_cast<tcEntry*>(f.doc.AllocateElementByID(4, true, false)));
    const std::string sLog = tCaptureStdout([&] { tLemmaSignHasChanged(pLoose.get()); });
    EXPECT_NE(std::string::npos,
              sLog.find("Warning: tLemmaSignHasChanged called on Entry that is not part of a Section."));
}

TEST_F(EntryHelpers, AnAddedAttributeReachesStylesOrdersAndEveryNode)
{
    tcFakeIO io;
    io.SetDoc(&f.doc);
    g_App.AppSetIO(&io);
    tcCountingController controller;
    // The gate refuses every request, to show that the attribute is added all the same.
    controller.bAnswer = false;
    g_CheckoutControllers[&f.doc] = &controller;
    tsTriggerCount attrs, dtd;
    Evt_ElementAttributesChanged.AddHandler(&attrs, &tsTriggerCount::On);
    Evt_DTDStructureHasChanged.AddHandler(&dtd, &tsTriggerCount::On);
    const unsigned nNextID = f.doc.GetDTD()->GetNextTypeID();
    // Taken before the call, so that the added slot can be told from those already there.
    const unsigned nSlots = pApple->GetChild(0)->GetNumAttributes();

    tcAttribute* pAttr = tAddAttribute(&f.doc, f.pSenseElement, L"Register", ATTR_CDATA, ATTRDEF_IMPLIED, L"formal");
    // The handlers are removed before the first ASSERT: a failed ASSERT leaves the function at
    // once, and the events would keep pointers to dead locals.
    Evt_ElementAttributesChanged.RemoveHandler(&attrs);
    Evt_DTDStructureHasChanged.RemoveHandler(&dtd);
    ASSERT_TRUE(pAttr);
    EXPECT_EQ(nNextID, pAttr->GetID());
    EXPECT_EQ(nNextID + 1, f.doc.GetDTD()->GetNextTypeID());
    EXPECT_STREQ(L"Register", pAttr->GetName());
    EXPECT_STREQ(L"formal", pAttr->GetDefault());
    tcStyleAttribute* pStyle = f.pStyles->FindAttributeStyle(f.pSenseElement, pAttr);
    ASSERT_TRUE(pStyle);
    // The new attribute gets a default style, with a space before it and a comma and space between
    // values.
    EXPECT_EQ(L" ", pStyle->sBeforeO);
    EXPECT_EQ(L", ", pStyle->sBetween);
    // The order of the style set must know the attribute too; a negative index would mean that it
    // is not listed.
    EXPECT_GE(f.pStyles->GetOrder()->GetOrderElement(f.pSenseElement)->FindIndexAttribute(pAttr->GetID()), 0);
    // Every sense got its slot, although the gate refused: the answer does
    // not stop the change. Apple and bank 1 each hold a sense.
    EXPECT_EQ(nSlots + 1, pApple->GetChild(0)->GetNumAttributes());
    // One request for each of the two senses.
    EXPECT_EQ(2, controller.nCalls);
    EXPECT_EQ(1, attrs.n);
    // The event carries the element type that was changed, not the new attribute.
    EXPECT_EQ(f.pSenseElement, attrs.pLast);
    EXPECT_EQ(1, dtd.n);
    EXPECT_TRUE(f.doc.IsDirty());
    EXPECT_EQ(nullptr, tAddAttribute(&f.doc, nullptr, L"X", 0, 0, L""));
}

TEST_F(EntryHelpers, ConstraintNamesAndTheOneCommand)
{
    EXPECT_STREQ(L"Exactly one", tGetChildConstraintName(0));
    EXPECT_STREQ(L"Zero or more", tGetChildConstraintName(1));
    EXPECT_STREQ(L"One or more", tGetChildConstraintName(2));
    EXPECT_STREQ(L"Zero or one", tGetChildConstraintName(3));
    // Numbers on either side of the range 0 to 3 give an empty string, not null.
    EXPECT_STREQ(L"", tGetChildConstraintName(4));
    EXPECT_STREQ(L"", tGetChildConstraintName(-1));

    // Without a frame there is nothing to carry out the export, so even the known command reports
    // false.
    EXPECT_FALSE(tDoCommand(L"export_entry.treexml"));
    std::vector<std::wstring> asTags;
    {
        tcFrameFaceDouble frame;
        frame.fnDoExportByIOTag = [&](const std::wstring& s) {
            asTags.push_back(s);
            return true;
        };
        EXPECT_TRUE(tDoCommand(L"export_entry.treexml"));
        // The name has to match in full: a trailing space or a missing suffix is enough for a
        // refusal.
        EXPECT_FALSE(tDoCommand(L"export_entry.treexml "));
        EXPECT_FALSE(tDoCommand(L"export_entry"));
    }
    // The command name is mapped to a different export tag, and the two refused names never
    // reached the frame.
    EXPECT_EQ(std::vector<std::wstring>{L"xml_tree_entry"}, asTags);
}

TEST_F(EntryHelpers, DocumentTypes)
{
    // XLIFF and TMX also count as XML types. The comparison is case-sensitive, so "xml" matches
    // none of the three.
    struct tsCase
    {
        const wchar_t* sType;
        bool bXLIFF, bTMX, bXML;
    } aCases[] = {{L"XLIFF", true, false, true}, {L"TMX", false, true, true}, {L"XML", false, false, true},
                  {L"xml", false, false, false}, {L"", false, false, false}};
    for (const tsCase& c : aCases)
    {
        // The type is a document property that is read on each call, so one document can play all
        // the roles in turn.
        f.doc.GetProperties()->SetProperty(tTYPE_STRING, L"Document", L"Type", c.sType);
        EXPECT_EQ(c.bXLIFF, tIsXLIFFDocument(&f.doc));
        EXPECT_EQ(c.bTMX, tIsTMXDocument(&f.doc));
        EXPECT_EQ(c.bXML, tIsXMLTypeDocument(&f.doc));
    }
    EXPECT_FALSE(tIsXLIFFDocument(nullptr) || tIsTMXDocument(nullptr) || tIsXMLTypeDocument(nullptr));
}

namespace
{
// Gives the entry's first sense and its text the entry's ID.
void MakeDuplicates(tcEntry* pEntry)
{
    // Relies on the first child being a sense with a text node as its first child. Afterwards
    // three nodes share one ID.
    tcNode* pSense = pEntry->GetChild(0);
    pSense->GetChild(0)->SetID(pEntry->GetID());
    pSense->SetID(pEntry->GetID());
}
}

TEST_F(EntryHelpers, DuplicateIDsAreFoundOncePerNode)
{
    // The list starts with an entry in it, to show that the search clears old content even when it
    // finds nothing.
    std::vector<tcNode*> aOut{pApple};
    tFindDuplicateIDsWithinEntry(pApple, aOut);
    EXPECT_TRUE(aOut.empty());
    MakeDuplicates(pApple);
    tFindDuplicateIDsWithinEntry(pApple, aOut);
    tcNode* pSense = pApple->GetChild(0);
    // Every node of the group is listed, including the first holder of the ID, with parents before
    // their children.
    EXPECT_EQ((std::vector<tcNode*>{pApple, pSense, pSense->GetChild(0)}), aOut);
}

TEST_F(EntryHelpers, TheRepairAsksAndAnswersNoOrYes)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "needs a display for the result box";
    MakeDuplicates(pApple);
    std::wstring sQuestion, sTitle;
    long nStyle = 0;
    // The answerer captures this by reference, so changing it later switches the reply from No to
    // Yes without a new answerer.
    int nAnswer = wxNO;
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring& sT, long n, int) {
        sQuestion = sText;
        sTitle = sT;
        nStyle = n;
        return nAnswer;
    });
    std::vector<wxString> asShown;
    // Collects the texts of the result box and then closes it; left open, the modal dialog would
    // block the test.
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        for (wxWindow* pChild : pDialog->GetChildren())
            if (auto* pText = dynamic_cast<wxStaticText*>(pChild))
                asShown.push_back(pText->GetLabel());
        pDialog->EndModal(wxID_OK);
    });
    // After MakeDuplicates this equals the entry's own ID.
    const unsigned nSenseID = pApple->GetChild(0)->GetID();
    tFixDuplicateIDsWithinEntry(pApple);
    EXPECT_EQ(nSenseID, pApple->GetChild(0)->GetID());
    // On No the IDs stay as they were and no result box appears.
    EXPECT_TRUE(asShown.empty());
    EXPECT_EQ(L"Warning", sTitle);
    // No has to be the default button, because the repair cannot be confirmed by accident that
    // way.
    EXPECT_TRUE(nStyle & wxNO_DEFAULT);
    EXPECT_NE(std::wstring::npos, sQuestion.find(g_LocEngine.FindTranslation("GENERIC_CONFIRM_DANGEROUS")));
    EXPECT_NE(std::wstring::npos, sQuestion.find(L"\n\nNumber of nodes with duplicate IDs: 3\n\nDetails:\n"));
    // Each detail line names the node and its parent. All three IDs are equal here, so the numbers
    // in both parts are the same.
    EXPECT_NE(std::wstring::npos,
              sQuestion.find(L"\nSense (ID:" + std::to_wstring(pApple->GetID()) + L") (Parent node: Entry ParentID=" +
                             std::to_wstring(pApple->GetID()) + L")"));
    EXPECT_NE(std::wstring::npos, sQuestion.find(L"\nText (ID:" + std::to_wstring(nSenseID) +
                                                  L") (Parent node: Sense ParentID=" + std::to_wstring(nSenseID) +
                                                  L")"));

    nAnswer = wxYES;
    // Cleared so that the HasChanged check below can only pass because of the repair.
    pApple->ClearEditedFlags();
    const unsigned nNext = f.doc.GetIDAssigner()->GetNextID();
    tFixDuplicateIDsWithinEntry(pApple);
    std::vector<tcNode*> aLeft;
    tFindDuplicateIDsWithinEntry(pApple, aLeft);
    EXPECT_TRUE(aLeft.empty());
    // The entry is renumbered as well, although it held the ID first. It comes first in the list
    // and so takes the first free number.
    EXPECT_EQ(nNext, pApple->GetID());
    EXPECT_TRUE(pApple->HasChanged());
    ASSERT_FALSE(asShown.empty());
    EXPECT_TRUE(asShown[0].StartsWith(L"New IDs generated: "));

    // Nothing to repair: still asked, and the result lists nothing.
    asShown.clear();
    tFixDuplicateIDsWithinEntry(pApple);
    EXPECT_NE(std::wstring::npos, sQuestion.find(L"Number of nodes with duplicate IDs: 0"));
    ASSERT_FALSE(asShown.empty());
    // With no IDs to list, the label ends right after the colon, without the space that is checked
    // above.
    EXPECT_EQ(L"New IDs generated:", asShown[0]);
}

TEST_F(EntryHelpers, WithoutAUserTheRepairRunsAndLogsItsResult)
{
    MakeDuplicates(pApple);
    int nAsked = 0;
    tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long, int) {
        ++nAsked;
        // Set to No on purpose: if the answerer were asked, the repair would not run and
        // duplicates would remain.
        return wxNO;
    });
    // In this mode the question is skipped and counts as agreed, and the result goes to standard
    // output instead of a dialog.
    tPromptSetNoUserInteraction(true);
    const std::string sLog = tCaptureStdout([&] { tFixDuplicateIDsWithinEntry(pApple); });
    EXPECT_EQ(0, nAsked);
    std::vector<tcNode*> aLeft;
    tFindDuplicateIDsWithinEntry(pApple, aLeft);
    EXPECT_TRUE(aLeft.empty());
    EXPECT_NE(std::string::npos, sLog.find("MSG:"));
    EXPECT_NE(std::string::npos, sLog.find("New IDs generated: "));
}

TEST_F(EntryHelpers, TheRepairTakesNewIDsFromTheEntrysOwnDocument)
{
    // The current document stays the fixture's own, so a repair that used the current document's
    // counter would show up below.
    qtest::tcExportFixture other;
    tcEntry* pOtherApple = other.Find(other.pSection1, L"apple");
    MakeDuplicates(pOtherApple);
    tPromptSetNoUserInteraction(true);
    const unsigned nCurrent = f.doc.GetIDAssigner()->GetNextID();
    const unsigned nOther = other.doc.GetIDAssigner()->GetNextID();
    tCaptureStdout([&] { tFixDuplicateIDsWithinEntry(pOtherApple); });
    EXPECT_EQ(nCurrent, f.doc.GetIDAssigner()->GetNextID());
    // Entry, sense and text each take one new ID, so this counter moves by three while the current
    // document's stays put.
    EXPECT_EQ(nOther + 3, other.doc.GetIDAssigner()->GetNextID());
    EXPECT_EQ(nOther, pOtherApple->GetID());
}

TEST_F(EntryHelpers, EveryRefusalOfTheRepairIsToldAndChangesNothing)
{
    tPromptSetNoUserInteraction(true);
    MakeDuplicates(pApple);
    const unsigned nSenseID = pApple->GetChild(0)->GetID();
    // This node is attached to nothing, so no document can be found through it.
    std::unique_ptr<tcNode> pLoose(f.doc.AllocateElementByID(4, true, false));
    std::string sLog = tCaptureStdout([&] { tFixDuplicateIDsWithinEntry(pLoose.get()); });
    EXPECT_NE(std::string::npos, sLog.find("No document"));

    tcFakeIO io;
    io.SetDoc(&f.doc);
    g_App.AppSetIO(&io);
    tcCountingController controller;
    g_CheckoutControllers[&f.doc] = &controller;
    controller.bAnswer = false;
    sLog = tCaptureStdout([&] { tFixDuplicateIDsWithinEntry(pApple); });
    EXPECT_NE(std::string::npos, sLog.find("Entry could not be checked out, so no changes have been made"));
    controller.bAnswer = true;
    // The request is now granted, but the entry is reported as reloaded. That counts as a refusal
    // too, so the answer alone does not decide.
    controller.eStatus = CHANGEDSTATUS_RELOADED;
    sLog = tCaptureStdout([&] { tFixDuplicateIDsWithinEntry(pApple); });
    EXPECT_NE(std::string::npos, sLog.find("Entry could not be checked out, so no changes have been made"));
    // Checked after both refusals: the duplicate ID is still in place.
    EXPECT_EQ(nSenseID, pApple->GetChild(0)->GetID());
}

TEST_F(EntryHelpers, ScriptsRunInTheSelectedSectionsView)
{
    // No frame exists yet. With a frame but no selected section the result is empty as well.
    EXPECT_EQ(L"", tExecJavascript(L"1+1"));
    struct tcWindow : qtest::tcSectionFaceDouble
    {
        std::wstring RunScriptInPreview(const std::wstring& s) override
        {
            sScript = s;
            // Script and result both contain a non-ASCII letter, so a lossy conversion in either
            // direction would be noticed.
            return L"r\u00E9sult";
        }
        std::wstring sScript;
    } window;
    tcFrameFaceDouble frame;
    EXPECT_EQ(L"", tExecJavascript(L"1+1"));
    frame.pSelectedSection = &window;
    EXPECT_EQ(L"r\u00E9sult", tExecJavascript(L"caf\u00E9()"));
    EXPECT_EQ(L"caf\u00E9()", window.sScript);
}

TEST_F(EntryHelpers, ANodeAsPlainText)
{
    const std::wstring sText = tExportNodeAsText(f.pSection1, pApple, nullptr, false);
    EXPECT_NE(std::wstring::npos, sText.find(L"apple")) << sText;
    EXPECT_NE(std::wstring::npos, sText.find(L"a round fruit")) << sText;
    // Exporting only the sense must leave out the headword, which belongs to the entry above it.
    const std::wstring sSense = tExportNodeAsText(f.pSection1, pApple->GetChild(0), nullptr, false);
    EXPECT_NE(std::wstring::npos, sSense.find(L"a round fruit")) << sSense;
    EXPECT_EQ(std::wstring::npos, sSense.find(L"apple")) << sSense;
    // The same entry as in the first export, but with the headword attribute excluded, so "apple"
    // must be gone.
    const std::vector<tcAttribute*> aExclude{f.pLemma};
    EXPECT_EQ(std::wstring::npos, tExportNodeAsText(f.pSection1, pApple, &aExclude, false).find(L"apple"));
    // A style set that shows nothing gives nothing.
    f.pStyles->FindElementStyle(f.pEntryElement)->SetHidden(true);
    EXPECT_EQ(L"", tExportNodeAsText(f.pSection1, pApple, nullptr, false));
    EXPECT_EQ(L"", tExportNodeAsText(f.pSection1, nullptr, nullptr, false));
}
