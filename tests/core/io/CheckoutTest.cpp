/*
 * Drives the controller that decides whether an entry may be edited, using a store whose answers
 * the test scripts. The fixture registers a network and a file store type, Open() builds a store,
 * a controller and an event recorder in that order, and Ask() sends a node through RequestModify.
 * From there control runs to the store's status query, perhaps a prompt, perhaps a check-out
 * request, and then the events. The tests read the outcome from the return value, eChanged, the
 * recorded prompts and events, and the store's counters. Counters and recordings add up within a
 * test, so a test that calls Ask() repeatedly either clears them or expects the running total.
 */
#include "foundation/vkPrompt.h"
#include "foundation/vkReadersWriter.h"
#include "io/vkCheckout.h"
#include "io/vkIORegistry.h"
#include "model/vkCheckoutController.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkUser.h"

#include "../../support/DocTestSupport.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

namespace
{
using qdoc::tcEventRecorder;
using qdoc::tcTestDoc;

// Compared with the whole prompt text, and used in the decision table to tell the question from
// the error boxes.
const std::wstring sAsk =
    L"Would you like to check this entry out now? (This temporarily locks the entry for exclusive editing by you "
    L"until you save your changes, after which others may edit the entry further again)";
const std::wstring sFailed = L"Failed to get checkout status";
// The beginning of the text when the holder is known: for user 42 the table expects this plus "
// (alice)".
const std::wstring sHeld = L"Sorry, that entry is checked out to another user.";
const std::wstring sGone =
    L"Sorry, it seems the entry no longer exists. This usually means it has been deleted by another user.";

// Builds ids that differ in their last byte alone. The fixed first byte keeps even Guid(0) apart
// from an all-zero id.
_tGUID Guid(unsigned char n)
{
    _tGUID g = {};
    g.m_aBytes[0] = 0xC0;
    g.m_aBytes[15] = n;
    return g;
}
// The two ids stand for the two kinds of store. Guid(77), used further down, is deliberately not
// registered.
const _tGUID gNetwork = Guid(1);
const _tGUID gFile = Guid(2);

// A store whose answers the test scripts.
struct tcScriptedIO : tcIO
{
    // The default lets an edit pass without a request, so a test about questions or requests has
    // to set another status first.
    int nStatus = CHECKOUT_CHECKEDOUTSELF;
    unsigned nHolder = 0;
    bool bGrant = true;
    // Handed out whether or not the request is granted, which allows the case "granted, but
    // reloaded".
    teChangedStatus eReport = CHANGEDSTATUS_NONE;
    int nStatusQueries = 0;
    int nRequests = 0;
    // The quiet flag of the latest status query. RequestCheckout doesn't touch it, so after a call
    // that makes no query it still shows the older value.
    bool bLastNoAsk = false;
    // Set by the status query and by the request alike, so it shows which node the controller
    // passed, not which of the two calls came last.
    tcNode* pLastAsked = nullptr;

    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return L"scripted"; }
    // Fills in the caller's status from the script and notes how it was asked.
    void GetCheckoutStatus(tcNode* pEntry, tcCheckout& status, bool bQuiet) override
    {
        ++nStatusQueries;
        pLastAsked = pEntry;
        bLastNoAsk = bQuiet;
        status.m_nStatus = nStatus;
        status.m_nUserID = nHolder;
    }
    // Reports and grants independently of nStatus: the script decides both, and nothing here
    // changes the status to "held by self" after a grant.
    bool RequestCheckout(tcNode* pEntry, tcCheckout&, teChangedStatus& eChanged) override
    {
        ++nRequests;
        pLastAsked = pEntry;
        eChanged = eReport;
        return bGrant;
    }
};
// The factory given to the registry. The fixture deletes the object that AllocateIO returns.
tcIO* NewScriptedIO() { return new tcScriptedIO; }

// One recorded message box. The default answer passed to the answerer isn't kept.
struct tsPrompt
{
    std::wstring sText, sTitle;
    long nStyle;
};

// One document with an entry, a scripted store of the given type, its
// controller, recorded prompts and recorded controller events.
class CheckoutTest : public ::testing::Test
{
protected:
    // Prepares everything except the store and its controller, because the store type differs by
    // test and is chosen in Open().
    void SetUp() override
    {
        // The two registrations differ in IOFLAG_NETWORK against IOFLAG_FILE, and that difference
        // is what the tests expect to decide whether check-outs apply.
        g_pIORegistry->RegisterIO(gNetwork, IOFLAG_OPEN | IOFLAG_NETWORK, L"testnet", L"Net", NewScriptedIO, nullptr);
        g_pIORegistry->RegisterIO(gFile, IOFLAG_OPEN | IOFLAG_FILE, L"testfile", L"File", NewScriptedIO, nullptr);
        // The lambda reads nAnswer when the prompt comes up, so a test can change the answer at
        // any time before Ask(). It holds this, which is why TearDown() has to remove it.
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring& sTitle, long nStyle, int) {
            aPrompts.push_back({sText, sTitle, nStyle});
            return nAnswer;
        });
        pEntry = t.Entry(L"word");
        // A child of the entry, for showing that edits deeper in the tree are decided for the
        // entry.
        pSense = t.doc.AllocateElementByID(5, true, false);
        pEntry->AddChildLast(pSense);
    }
    // Takes things down against the order of their building: the recorder before the controller
    // whose events it listens to, the controller before the store it points at, and the store
    // before its type is unregistered.
    void TearDown() override
    {
        tPromptSetAnswerer(nullptr);
        delete pRecorder;
        delete pController;
        delete pIO;
        delete pEntry;
        g_pIORegistry->Unregister(gFile);
        g_pIORegistry->Unregister(gNetwork);
    }
    // Needs the types from SetUp(). It overwrites the three pointers, so a test that calls it
    // again must delete the old objects first.
    void Open(const _tGUID& type)
    {
        // The cast holds because both registered types use NewScriptedIO as their factory.
        pIO = static_cast<tcScriptedIO*>(g_pIORegistry->AllocateIO(type));
        pIO->AttachDoc(&t.doc);
        pController = new tcCheckoutControllerIO(&t.doc, pIO);
        pRecorder = new tcEventRecorder({pController->GetEvtEntryCheckedOut(), pController->GetEvtEntryWillChange()});
    }
    // Returns the event names in the order they fired, and checks on the way that the calls
    // carried the caller's context and the entry, even when the edit was asked for a node inside
    // it.
    std::vector<std::wstring> Events() const
    {
        std::vector<std::wstring> a;
        for (const auto& c : pRecorder->aCalls)
        {
            EXPECT_EQ(&nContext, std::get<1>(c));
            EXPECT_EQ(pEntry, std::get<2>(c));
            a.push_back(std::get<0>(c));
        }
        return a;
    }
    // Starts eChanged at a value the controller must replace: a CHANGEDSTATUS_NONE afterwards
    // proves that it was written and not just left alone.
    bool Ask(tcNode* pNode, bool bQuiet = false)
    {
        eChanged = CHANGEDSTATUS_DELETED;
        return pController->RequestModify(pNode, eChanged, bQuiet, nullptr, &nContext);
    }

    tcTestDoc t;
    tcEntry* pEntry = nullptr;
    tcNode* pSense = nullptr;
    tcScriptedIO* pIO = nullptr;
    tcCheckoutControllerIO* pController = nullptr;
    tcEventRecorder* pRecorder = nullptr;
    std::vector<tsPrompt> aPrompts;
    int nAnswer = wxYES;
    // Its address alone matters, as the context that must come back with the events.
    int nContext = 0;
    teChangedStatus eChanged = CHANGEDSTATUS_NONE;
};

TEST_F(CheckoutTest, NewControllerHasNoAutomaticCheckoutAndItsOwnEvents)
{
    Open(gNetwork);
    EXPECT_FALSE(pController->GetAutoCheckout());
    EXPECT_EQ(&t.doc, pController->GetDoc());
    EXPECT_EQ(pIO, pController->GetIO());
    EXPECT_NE(pController->GetEvtEntryWillChange(), pController->GetEvtEntryCheckedOut());
}

// Runs the rows in order on one controller, so what it remembers of boxes already shown carries
// over. The two "held by" rows follow each other and still expect a box each, as the second names
// no holder.
TEST_F(CheckoutTest, NetworkStoreDecisionTable)
{
    // Taken from the translations so that the check doesn't depend on the wording of the titles.
    const std::wstring sError = g_LocEngine.FindTranslation("MESSAGETITLE_ERROR");
    const std::wstring sConfirm = g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM");
    // Makes id 42 resolve to a name. Id 99 is left unknown, so that row expects the text without a
    // name.
    tcUser* pAlice = t.doc.GetUserManager()->AddUserLoad(42, L"alice", L"", nullptr, nullptr);
    ASSERT_NE(nullptr, pAlice);
    const std::wstring sCheckedOut = L"EntryCheckedOut", sWillChange = L"EntryWillChange";

    // The script and the inputs come first, from nStatus to nHolder; bResult and what follows are
    // the expectations.
    struct
    {
        const char* sWhat;
        int nStatus;
        bool bQuiet, bAuto;
        int nAnswer;
        bool bGrant;
        teChangedStatus eReport;
        unsigned nHolder;
        bool bResult;
        std::vector<std::wstring> aTexts;
        int nRequests;
        std::vector<std::wstring> aEvents;
        teChangedStatus eChangedOut;
    } cases[] = {
        {"status unknown", CHECKOUT_UNKNOWN, false, false, wxYES, true, CHANGEDSTATUS_NONE, 0, false, {sFailed}, 0, {},
         CHANGEDSTATUS_NONE},
        {"status unknown, quiet", CHECKOUT_UNKNOWN, true, false, wxYES, true, CHANGEDSTATUS_NONE, 0, false, {}, 0, {},
         CHANGEDSTATUS_NONE},
        {"held by self", CHECKOUT_CHECKEDOUTSELF, false, false, wxYES, true, CHANGEDSTATUS_NONE, 0, true, {}, 0, {},
         CHANGEDSTATUS_NONE},
        {"free, yes, granted", CHECKOUT_NOTCHECKEDOUT, false, false, wxYES, true, CHANGEDSTATUS_NONE, 0, true, {sAsk},
         1, {sCheckedOut, sWillChange}, CHANGEDSTATUS_NONE},
        {"free, no", CHECKOUT_NOTCHECKEDOUT, false, false, wxNO, true, CHANGEDSTATUS_NONE, 0, false, {sAsk}, 0, {},
         CHANGEDSTATUS_NONE},
        {"free, cancel", CHECKOUT_NOTCHECKEDOUT, false, false, wxCANCEL, true, CHANGEDSTATUS_NONE, 0, false, {sAsk}, 0,
         {}, CHANGEDSTATUS_NONE},
        {"free, automatic", CHECKOUT_NOTCHECKEDOUT, false, true, wxNO, true, CHANGEDSTATUS_NONE, 0, true, {}, 1,
         {sCheckedOut, sWillChange}, CHANGEDSTATUS_NONE},
        {"free, quiet", CHECKOUT_NOTCHECKEDOUT, true, false, wxNO, true, CHANGEDSTATUS_NONE, 0, true, {}, 1,
         {sCheckedOut, sWillChange}, CHANGEDSTATUS_NONE},
        // Shown held by another: refused at once, neither asked nor requested.
        {"held by alice, refused", CHECKOUT_CHECKEDOUT, false, false, wxYES, false, CHANGEDSTATUS_NONE, 42, false,
         {sHeld + L" (alice)"}, 0, {}, CHANGEDSTATUS_NONE},
        {"held by an unknown user, refused", CHECKOUT_CHECKEDOUT, false, false, wxYES, false, CHANGEDSTATUS_NONE, 99,
         false, {sHeld}, 0, {}, CHANGEDSTATUS_NONE},
        {"deleted meanwhile", CHECKOUT_NOTCHECKEDOUT, false, false, wxYES, false, CHANGEDSTATUS_DELETED, 0, false,
         {sAsk, sGone}, 1, {}, CHANGEDSTATUS_DELETED},
        {"refused, automatic", CHECKOUT_CHECKEDOUT, false, true, wxYES, false, CHANGEDSTATUS_DELETED, 42, false, {}, 1,
         {}, CHANGEDSTATUS_DELETED},
        {"reloaded while checked out", CHECKOUT_NOTCHECKEDOUT, false, false, wxYES, true, CHANGEDSTATUS_RELOADED, 0,
         false, {sAsk}, 1, {}, CHANGEDSTATUS_RELOADED},
        {"unexpected status", 7, false, false, wxYES, true, CHANGEDSTATUS_NONE, 0, false, {sHeld}, 0, {},
         CHANGEDSTATUS_NONE},
        {"unexpected status, quiet", 7, true, false, wxYES, true, CHANGEDSTATUS_NONE, 0, false, {}, 0, {},
         CHANGEDSTATUS_NONE},
    };
    Open(gNetwork);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sWhat);
        // Everything that a row reads is set or cleared here, so no row inherits a count, a prompt
        // or an event from the one before.
        pIO->nStatus = c.nStatus;
        pIO->bGrant = c.bGrant;
        pIO->eReport = c.eReport;
        pIO->nHolder = c.nHolder;
        pIO->nRequests = 0;
        pController->SetAutoCheckout(c.bAuto);
        nAnswer = c.nAnswer;
        aPrompts.clear();
        pRecorder->aCalls.clear();

        EXPECT_EQ(c.bResult, Ask(pEntry, c.bQuiet));
        EXPECT_EQ(c.eChangedOut, eChanged);
        EXPECT_EQ(c.nRequests, pIO->nRequests);
        // An automatic check-out counts as quiet towards the store, even when the caller didn't
        // ask for quiet.
        EXPECT_EQ(c.bQuiet || c.bAuto, pIO->bLastNoAsk);
        EXPECT_EQ(c.aEvents, Events());
        // Has to stop on a mismatch, since the loop uses the index of one list to read the other.
        ASSERT_EQ(c.aTexts.size(), aPrompts.size());
        for (size_t i = 0; i < aPrompts.size(); ++i)
        {
            EXPECT_EQ(c.aTexts[i], aPrompts[i].sText);
            bool bQuestion = c.aTexts[i] == sAsk;
            EXPECT_EQ(bQuestion ? sConfirm : sError, aPrompts[i].sTitle);
            // Masks out all but the button bits, so further style flags don't matter.
            EXPECT_EQ(bQuestion ? wxYES_NO : wxOK, aPrompts[i].nStyle & (wxYES_NO | wxOK));
            EXPECT_EQ(bQuestion ? 0 : wxICON_ERROR, aPrompts[i].nStyle & wxICON_ERROR);
        }
    }
}

TEST_F(CheckoutTest, WithoutUserInteractionOrUnderTheWriteLockNothingIsAskedOrShown)
{
    Open(gNetwork);
    // With a user present, this status is refused without a request. The count of 1 below shows
    // that without a user the store is still asked.
    pIO->nStatus = CHECKOUT_CHECKEDOUT;
    pIO->bGrant = false;

    // No user: the store may still be asked to ask, but nothing is shown.
    tApp()->SetNoUserInteraction(true);
    EXPECT_FALSE(Ask(pEntry));
    // Put back at once, since the setting lives on the application object and the second half must
    // show the lock working by itself.
    tApp()->SetNoUserInteraction(false);
    EXPECT_FALSE(pIO->bLastNoAsk);
    EXPECT_EQ(1, pIO->nRequests);
    EXPECT_TRUE(aPrompts.empty());

    {
        // The lock ends with this block, before the expectations are checked.
        tcReadersWriterWriteLock lock(t.doc.GetReadersWriter());
        pIO->bGrant = true;
        EXPECT_TRUE(Ask(pEntry));
    }
    // Ask() passed false for quiet, so the true here comes from the held write lock.
    EXPECT_TRUE(pIO->bLastNoAsk);
    EXPECT_EQ(2, pIO->nRequests);
    EXPECT_TRUE(aPrompts.empty());
}

TEST_F(CheckoutTest, ReloadedEntryIsRefusedOnceThenAllowedWithoutAQuestion)
{
    Open(gNetwork);
    // The store grants by default, so the refusal that follows is due to the reloaded report
    // alone.
    pIO->nStatus = CHECKOUT_NOTCHECKEDOUT;
    pIO->eReport = CHANGEDSTATUS_RELOADED;
    EXPECT_FALSE(Ask(pEntry));
    EXPECT_EQ(CHANGEDSTATUS_RELOADED, eChanged);
    // The store now reports the entry as ours.
    pIO->nStatus = CHECKOUT_CHECKEDOUTSELF;
    aPrompts.clear();
    EXPECT_TRUE(Ask(pEntry));
    EXPECT_EQ(CHANGEDSTATUS_NONE, eChanged);
    EXPECT_TRUE(aPrompts.empty());
    // Still the request of the first call; the second was allowed on the status by itself.
    EXPECT_EQ(1, pIO->nRequests);
}

TEST_F(CheckoutTest, NodeInsideAnEntryIsCheckedOutAsItsEntry)
{
    Open(gNetwork);
    pIO->nStatus = CHECKOUT_NOTCHECKEDOUT;
    pController->SetAutoCheckout(true);
    // Puts a node two levels below the entry, so the search upwards has to pass more than the
    // direct parent.
    tcNode* pText = t.doc.AllocateTextNode();
    pSense->AddChildLast(pText);
    for (tcNode* pNode : {pSense, pText})
    {
        // Cleared so that the second pass can't succeed on the pointer left by the first.
        pIO->pLastAsked = nullptr;
        pRecorder->aCalls.clear();
        EXPECT_TRUE(Ask(pNode));
        EXPECT_EQ(pEntry, pIO->pLastAsked);
        EXPECT_EQ((std::vector<std::wstring>{L"EntryCheckedOut", L"EntryWillChange"}), Events());
    }
    // Refused for the entry means refused for anything in it.
    pIO->bGrant = false;
    EXPECT_FALSE(Ask(pSense));
    // Two granted requests from the loop and the refused one.
    EXPECT_EQ(3, pIO->nRequests);
}

TEST_F(CheckoutTest, FileStoreAllowsEveryEditAndAnnouncesOnlyTheFirstChange)
{
    Open(gFile);
    // On a network store this status means refusal, so being allowed here shows that a file
    // store's status isn't consulted.
    pIO->nStatus = CHECKOUT_UNKNOWN;
    EXPECT_TRUE(Ask(pEntry));
    EXPECT_EQ(CHANGEDSTATUS_NONE, eChanged);
    EXPECT_EQ((std::vector<std::wstring>{L"EntryWillChange"}), Events());
    // Editing inside the unchanged entry announces the entry too.
    pRecorder->aCalls.clear();
    EXPECT_TRUE(Ask(pSense));
    EXPECT_EQ((std::vector<std::wstring>{L"EntryWillChange"}), Events());

    // From here on the entry counts as changed, and further edits to it or inside it are no longer
    // announced.
    pEntry->SetChanged(true, false);
    pRecorder->aCalls.clear();
    EXPECT_TRUE(Ask(pEntry));
    EXPECT_TRUE(Ask(pSense));
    EXPECT_TRUE(pRecorder->aCalls.empty());
    EXPECT_EQ(0, pIO->nStatusQueries);
    EXPECT_EQ(0, pIO->nRequests);
    EXPECT_TRUE(aPrompts.empty());
}

TEST_F(CheckoutTest, EditsOutsideEntriesNewEntriesAndDocumentsWithoutSourceNeedNoCheckout)
{
    Open(gNetwork);
    // Would refuse any edit that reaches the store, so the allowed ones below were decided before
    // that.
    pIO->nStatus = CHECKOUT_UNKNOWN;
    // Null is never modifiable.
    EXPECT_FALSE(Ask(nullptr));
    // The value is reset even when there is no node to decide about.
    EXPECT_EQ(CHANGEDSTATUS_NONE, eChanged);
    // Outside any entry: the root.
    EXPECT_TRUE(Ask(t.pRoot));
    // A new entry was never stored.
    pEntry->SetNew(true, false);
    EXPECT_TRUE(Ask(pEntry));
    EXPECT_TRUE(Ask(pSense));
    // Taken back so that the later cases can't pass just because the entry is new.
    pEntry->SetNew(false, false);
    EXPECT_EQ(0, pIO->nStatusQueries);

    // No source open yet.
    pController->SetIO(nullptr);
    EXPECT_TRUE(Ask(pEntry));
    // A type the registry does not know has no check-outs.
    pController->SetIO(pIO);
    // No type is registered under this id, so the store isn't taken for a network store although
    // it was opened as one.
    pIO->SetDatasourceType(Guid(77));
    EXPECT_TRUE(Ask(pEntry));
    EXPECT_EQ(0, pIO->nStatusQueries);
    EXPECT_TRUE(aPrompts.empty());
}

TEST_F(CheckoutTest, ShortFormAnswersAsTheFullOneAndTheDocumentAsksThroughIt)
{
    Open(gNetwork);
    pIO->nStatus = CHECKOUT_NOTCHECKEDOUT;
    // The answer stays "no" for the whole test, so the later success through the document can't
    // have come from a question.
    nAnswer = wxNO;
    EXPECT_FALSE(pController->RequestModify(pEntry, false, nullptr, &nContext));
    EXPECT_EQ(1u, aPrompts.size());
    t.doc.SetCheckoutController(pController);
    // The document passes its flag as the quiet flag: no question.
    EXPECT_TRUE(t.doc.RequestModify3(pSense, true, &nContext));
    // Still the one prompt of the short form.
    EXPECT_EQ(1u, aPrompts.size());
    EXPECT_EQ(1, pIO->nRequests);
    // The document outlives the controller, which TearDown() deletes, so it must let go of the
    // pointer here.
    t.doc.SetCheckoutController(nullptr);
}

TEST_F(CheckoutTest, ControllerMapIsKeptByItsCreator)
{
    Open(gNetwork);
    g_CheckoutControllers[&t.doc] = pController;
    EXPECT_EQ(pController, g_CheckoutControllers.at(&t.doc));
    // The map is global and doesn't own the controller. An entry left in it would point at a
    // deleted object in later tests.
    g_CheckoutControllers.erase(&t.doc);
    EXPECT_EQ(0u, g_CheckoutControllers.count(&t.doc));
}

TEST_F(CheckoutTest, ControllerOfAnotherDocumentsSourceEndsTheProcess)
{
    Open(gNetwork);
    tcDocument other;
    // The store was attached to t.doc in Open(), while this controller is built for another
    // document.
    tcCheckoutControllerIO wrong(&other, pIO);
    // The call runs in a child process, so the test itself goes on. The empty pattern accepts any
    // error output.
    EXPECT_EXIT(wrong.RequestModify(pEntry, false, nullptr, nullptr), ::testing::ExitedWithCode(255), "");
}
}

// The check-out that the model asks for without a question (homograph
// renumbering) is the IO layer's, installed when the library starts: it
// reaches the current source only when that is a network store.
TEST_F(CheckoutTest, ModelsSharedSourceCheckoutGoesToTheCurrentNetworkStoreOnly)
{
    for (const bool bNetwork : {true, false})
    {
        // Called once per pass, which is why the end of the loop deletes what it built.
        Open(bNetwork ? gNetwork : gFile);
        g_App.AppSetIO(pIO);
        tCheckoutFromSharedSource(pEntry);
        EXPECT_EQ(bNetwork ? 1 : 0, pIO->nRequests);
        EXPECT_EQ(bNetwork ? pEntry : nullptr, pIO->pLastAsked);
        // Cleared before the store is deleted, and used at once to show that without a current
        // source the count doesn't move.
        g_App.AppSetIO(nullptr);
        tCheckoutFromSharedSource(pEntry);
        EXPECT_EQ(bNetwork ? 1 : 0, pIO->nRequests);
        // Same order as TearDown(). The null pointers make its later deletes harmless.
        delete pRecorder;
        pRecorder = nullptr;
        delete pController;
        pController = nullptr;
        delete pIO;
        pIO = nullptr;
    }
    EXPECT_TRUE(aPrompts.empty());
}

// Each key typed into an entry another user holds asks again; the holder is
// named in one box per entry, until the entry was checked out once.
TEST_F(CheckoutTest, TheHolderOfAnEntryIsNamedOnceForManyKeys)
{
    Open(gNetwork);
    pIO->nStatus = CHECKOUT_CHECKEDOUT;
    // Asks through the sense, as typing would, while the box is remembered for the entry.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(Ask(pSense));
    ASSERT_EQ(1u, aPrompts.size());
    EXPECT_EQ(sHeld, aPrompts[0].sText);
    // Let go and checked out here, then held again: said again.
    pIO->nStatus = CHECKOUT_NOTCHECKEDOUT;
    // The granted check-out ends the silence. It also asks its question, which is why the prompts
    // are cleared before the next count.
    EXPECT_TRUE(Ask(pSense));
    pIO->nStatus = CHECKOUT_CHECKEDOUT;
    aPrompts.clear();
    EXPECT_FALSE(Ask(pSense));
    EXPECT_FALSE(Ask(pSense));
    ASSERT_EQ(1u, aPrompts.size());
    EXPECT_EQ(sHeld, aPrompts[0].sText);
}
