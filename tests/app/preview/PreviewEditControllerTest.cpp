// Edit-in-preview against a recording view: the scripts it runs and their
// tags are kept, and the page's answers are scripted by the function the
// query calls.
#include "preview/vkHtmlProvider.h"
#include "preview/vkPreviewEditController.h"

#include "vkExportFixture.h"
#include "vkLogCapture.h"
#include "vkSectionFaceDouble.h"
#include "vkRefusingController.h"
#include "vkTestSchema.h"
#include "vkTestSupport.h"

#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkTextNode.h"
#include "io/vkCheckout.h"
#include "io/vkIO.h"
#include "foundation/vkAppContext.h"
#include "settings/vkOptions.h"

#include <functional>
#include <map>
#include <utility>

using qtest::tcExportFixture;

namespace
{
class tcAnsweringProvider : public CHtmlProvider
{
public:
    void SetPage8(const std::string&) override {}
    void LoadPage(const wchar_t*) override {}
    std::string RunScriptWithResult(const std::string& sScript) override
    {
        aQueries.push_back(sScript);
        // Keys are matched as substrings of the query and tried in sorted order, so the first hit
        // wins. A query that matches no key gets an empty string, which is how a test says that
        // nothing is active or selected.
        for (const auto& answer : mapAnswers)
            if (sScript.find(answer.first) != std::string::npos)
                return answer.second;
        return std::string();
    }
    void RunScript(const std::string& sScript, const char* sTag) override
    {
        // The script is recorded before the hook runs, so a hook that deletes the controller still
        // leaves this script as the last entry.
        aScripts.push_back({sScript, sTag});
        if (fDuringScript)
            fDuringScript(sTag);
    }
    bool SupportsScripts() const override { return true; }
    bool Find(const wxString&, bool, bool, bool, bool) override { return false; }
    int RegisterCallback(const wchar_t* sName, void*, tfHTMLScriptCallback) override
    {
        // Only the name is kept. The context pointer and function are dropped, so a registered
        // callback can never fire from here.
        asCallbacks.push_back(sName);
        return 1;
    }
    int RegisterVoidCallback(const wchar_t* sName, void*, tfHTMLVoidScriptCallback) override
    {
        asCallbacks.push_back(sName);
        return 1;
    }
    void Copy() override {}
    void Print() override {}
    wxWindow* GetWindow() override { return nullptr; }

    std::vector<std::string> Tags() const
    {
        std::vector<std::string> a;
        for (const auto& s : aScripts)
            a.push_back(s.second);
        return a;
    }
    size_t Count(const char* sTag) const
    {
        size_t n = 0;
        for (const auto& s : aScripts)
            n += s.second == sTag;
        return n;
    }

    std::vector<std::pair<std::string, std::string>> aScripts;
    std::vector<std::string> aQueries;
    std::vector<std::wstring> asCallbacks;
    // Function name in the query to its answer.
    std::map<std::string, std::string> mapAnswers;
    // What happens while a script runs (the real view turns the event loop).
    std::function<void(const char* sTag)> fDuringScript;
};

std::wstring W(unsigned u) { return std::to_wstring(u); }

// The gate asks check-out controllers only while a data source is current.
class tcTestIO : public tcIO
{
public:
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return "test"; }
};

class PreviewEdit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The engine number is a global that outlives the fixture, so it is saved here and put
        // back in TearDown.
        m_nOldEngine = g_nHTMLProvider;
        g_nHTMLProvider = 2;
        pApple = f.Find(f.pSection1, L"apple");
        pSense = pApple->GetChildren()[0];
        // The cast is unchecked: it relies on the fixture's first sense of "apple" starting with a
        // text node.
        pText = static_cast<tcText*>(pSense->GetChildren()[0]);
        // Building the fixture may leave edited flags behind. With them cleared, HasChanged()
        // tells only of what the test itself does.
        pApple->ClearEditedFlags();
        c.m_EntryChangedListeners.Add([this](tcEntry* p) {
            aChanged.push_back(p);
            return true;
        });
        c.m_EntryRerenderListeners.Add([this](tcEntry* p) {
            aRerendered.push_back(p);
            return true;
        });
    }
    void TearDown() override
    {
        f.doc.SetCheckoutController(nullptr);
        g_nHTMLProvider = m_nOldEngine;
        // TearDown also runs after a failed ASSERT, so the switch goes back to false even when the
        // test that set it stops early.
        tGetOptions()->SetBool(L"/Preview", L"NoPreviewHighlights", false);
    }
    // Builds "a", entry ID, "-", node ID, "_", attribute ID. For entry 5, node 7 and attribute 1
    // that is "a5-7_1"; for an attribute of the entry itself both IDs are the entry's.
    std::wstring AttrID(tcNode* pNode, unsigned uAttr)
    {
        return L"a" + W(pApple->GetID()) + L"-" + W(pNode->GetID()) + L"_" + W(uAttr);
    }
    // A text is named by its parent and its zero-based place among the children, not by an ID of
    // its own: the third child of node 7 in entry 5 is "t5-7_2". The id therefore goes stale when
    // siblings before it come or go.
    std::wstring TextID(tcNode* pParent, int nIndex)
    {
        return L"t" + W(pApple->GetID()) + L"-" + W(pParent->GetID()) + L"_" + std::to_wstring(nIndex);
    }
    std::wstring ElemID(tcNode* pNode) { return L"e" + W(pApple->GetID()) + L"-" + W(pNode->GetID()); }

    tcExportFixture f;
    tcAnsweringProvider view;
    // The controller holds pointers to the document and the view. Both are declared above it, so
    // they are built before it and destroyed after it; keep that order.
    CPreviewEditController c{&f.doc, &view};
    tcEntry* pApple = nullptr;
    tcNode* pSense = nullptr;
    tcText* pText = nullptr;
    std::vector<tcEntry*> aChanged;
    std::vector<tcEntry*> aRerendered;
    int64_t m_nOldEngine = 0;
};
} // namespace

TEST_F(PreviewEdit, IdsTranslateToEntriesNodesAndAttributes)
{
    // Three children under the sense: the text and two more.
    f.AddSense(pSense, L"x");
    f.AddSense(pSense, L"y");
    const std::wstring sE = W(pApple->GetID());
    const std::wstring sP = W(pSense->GetID());
    std::vector<tcNode*> apGot;
    std::string sLog = tCaptureLog([&] {
        // With three children, index 2 is the last and index 3 lies past the end. The latter gives
        // null without a warning.
        apGot.push_back(c.GetNodeFromID(L"t" + sE + L"-" + sP + L"_2", pApple));
        apGot.push_back(c.GetNodeFromID(L"t" + sE + L"-" + sP + L"_3", pApple));
        apGot.push_back(c.GetNodeFromID(L"ri" + sE + L"-" + sP, pApple));
        // The attribute part plays no role in finding the node, so even the unreadable "_x1" still
        // yields the sense.
        apGot.push_back(c.GetNodeFromID(L"a" + sE + L"-" + sP + L"_x1", pApple));
        apGot.push_back(c.GetNodeFromID(L"ref" + sE + L"-" + sP, pApple));
    });
    EXPECT_EQ(apGot, (std::vector<tcNode*>{pSense->GetChildren()[2], nullptr, nullptr, pSense, pSense}));
    EXPECT_TRUE(tVisibleWarnings(sLog).empty()) << sLog;
    // Starts as a real node, so the null checked below can only come from the call.
    tcNode* pMissing = pSense;
    // A parent that does not exist is treated differently from an index out of range: the result
    // is null as well, but a warning is logged.
    sLog = tCaptureLog([&] { pMissing = c.GetNodeFromID(L"t" + sE + L"-99_0", pApple); });
    EXPECT_EQ(pMissing, nullptr);
    EXPECT_EQ(tVisibleWarnings(sLog),
              std::vector<std::string>{"Error handling preview edit, could not get node from ID."});
    // An id without "-" reads to its end.
    EXPECT_EQ(c.GetEntryFromID(L"e" + sE), pApple);
    // No digits after the letter, or something else in their place as in the next line, gives no
    // entry.
    EXPECT_EQ(c.GetEntryFromID(L"e"), nullptr);
    EXPECT_EQ(c.GetEntryFromID(L"ex-1"), nullptr);
    EXPECT_EQ(c.GetAttributeFromID(AttrID(pApple, 1), pApple), f.pLemma);
    // The numbers name a node and an attribute, but the leading "e" marks an element id, and
    // attributes are looked up from "a" ids only.
    EXPECT_EQ(c.GetAttributeFromID(L"e" + sE + L"-" + sP + L"_1", pApple), nullptr);
    EXPECT_EQ(c.GetNodeID(pText), TextID(pSense, 0));
    EXPECT_EQ(c.GetNodeID(pSense), ElemID(pSense));
}

TEST_F(PreviewEdit, AnElementMarkerAsksTheWindowOfThePageForItsElementMenu)
{
    // Records the nodes a menu was asked for, so the test needs no real window or popup.
    struct tcMenuWindow : qtest::tcSectionFaceDouble
    {
        void PopupPreviewElementMenu(tcNode* pNode, wxWindow*) override { apMenus.push_back(pNode); }
        std::vector<tcNode*> apMenus;
    } window;
    // Outside a window nothing is shown.
    c.OnDomElementSelected(ElemID(pSense));
    c.m_pSection = &window;
    c.OnDomElementSelected(ElemID(pSense));
    // A node that the entry does not have opens no menu. Of the three calls only the middle one is
    // recorded.
    c.OnDomElementSelected(L"e" + W(pApple->GetID()) + L"-987654");
    EXPECT_EQ(window.apMenus, std::vector<tcNode*>{pSense});
}

TEST_F(PreviewEdit, SoftFocusChangesTheClassOnlyWhenTheIdChanges)
{
    c.SoftHighlightNode(L"t1-2_0");
    c.SoftHighlightNode(L"t1-2_0");
    EXPECT_EQ(view.Count("EditInPreviewHighlightNode"), 1u);
    // Moving the soft focus takes two scripts, the first for the old id and the second for the new
    // one. With the single script from the repeated calls above, that makes three.
    c.SoftHighlightNode(L"e1-5");
    ASSERT_EQ(view.aScripts.size(), 3u);
    EXPECT_NE(view.aScripts[1].first.find("getElementById('t1-2_0')"), std::string::npos);
    EXPECT_NE(view.aScripts[1].first.find("softfocusnode2"), std::string::npos);
    // An element's soft focus sits on its wrapper.
    EXPECT_NE(view.aScripts[2].first.find("getElementById('Xe1-5').className+=' softfocusnodeelem'"),
              std::string::npos);
    c.SoftHighlightNode(L"");
    EXPECT_EQ(view.Tags().back(), "EditInPreviewRemoveSoftHighlightFromNode");
    EXPECT_TRUE(c.m_sSoftFocusID.empty());
    const size_t n = view.aScripts.size();
    // With no soft focus left there is nothing to take off, so a second empty id must not send a
    // script.
    c.SoftHighlightNode(L"");
    EXPECT_EQ(view.aScripts.size(), n);
}

TEST_F(PreviewEdit, FocusHighlightsAndScrollsAndNoHighlightsKeepsTheId)
{
    c.SetFocusNode2(pSense);
    ASSERT_EQ(view.Tags(), (std::vector<std::string>{"EditInPreviewHighlightNode", "EditInPreviewEnsureNodeVisible"}));
    // The highlight of an element goes to its wrapper, whose id is the marker's id with "X" in
    // front.
    EXPECT_NE(view.aScripts[0].first.find("'X" + tToUTF8(ElemID(pSense)) + "'"), std::string::npos);
    // The scroll goes to the marker, which carries the id itself.
    EXPECT_NE(view.aScripts[1].first.find("getElementById('" + tToUTF8(ElemID(pSense)) + "')"), std::string::npos);
    // Emptied so that the next check of the tags sees only the scripts of the next call.
    view.aScripts.clear();
    // An entry node takes the old focus off and sets none.
    c.SetFocusNode2(pApple);
    EXPECT_EQ(view.Tags(), std::vector<std::string>{"EditInPreviewRemoveHighlightFromNode"});
    view.aScripts.clear();
    // The option may not exist yet, so it is added with its default before it is switched on.
    if (tGetOptions()->FindPropertyIndex(L"/Preview", L"NoPreviewHighlights") < 0)
        tGetOptions()->AddProperty(tTYPE_BOOL, L"/Preview", L"NoPreviewHighlights", L"0", L"");
    tGetOptions()->SetBool(L"/Preview", L"NoPreviewHighlights", true);
    c.HighlightNode(L"a1-2_3");
    EXPECT_TRUE(view.aScripts.empty());
    const auto& a = tPreviewHighlightedIDs();
    // The list is shared and may hold ids from earlier calls, so the test looks for the id instead
    // of comparing the whole list.
    EXPECT_NE(std::find(a.begin(), a.end(), L"a1-2_3"), a.end());
}

TEST_F(PreviewEdit, StartInstallsAndStopRemovesThePageScript)
{
    c.Start();
    EXPECT_EQ(view.Tags(), (std::vector<std::string>{"InsertFocusCSS", "InsertEditInPreviewCSS",
                                                     "InsertEditInPreviewMutationObservers"}));
    EXPECT_EQ(view.asCallbacks.size(), 5u);
    EXPECT_NE(view.aScripts[2].first.find("new MutationObserver"), std::string::npos);
    // A second Start first stops the observers of the first, so that two sets never watch the same
    // page. That is the one stop script counted here.
    c.Start();
    EXPECT_EQ(view.Count("EditInPreviewStopMutationObservers"), 1u);
    c.Stop();
    // Only the first Stop sends a script. The count goes from one to two, and the repeated call
    // adds nothing.
    c.Stop();
    EXPECT_EQ(view.Count("EditInPreviewStopMutationObservers"), 2u);
    EXPECT_NE(view.aScripts.back().first.find("clearInterval(interval);observer.disconnect()"), std::string::npos);
}

TEST_F(PreviewEdit, AControllerDeletedInsideOneOfItsScriptsRunsNoMore)
{
    // Each round deletes the controller during a different script, covering both style sheet
    // scripts of Start and the stop script sent when Start is called on a running controller.
    for (const std::string sTag : {"InsertFocusCSS", "InsertEditInPreviewCSS", "EditInPreviewStopMutationObservers"})
    {
        tcAnsweringProvider v;
        CPreviewEditController* p = new CPreviewEditController(&f.doc, &v);
        // The stop script appears only when observers are already running, so this case needs an
        // earlier Start. The hook is not set yet, so that Start completes normally.
        if (sTag == "EditInPreviewStopMutationObservers")
            p->Start();
        // Its section closes while the script runs.
        CPreviewEditController* pLive = p;
        v.fDuringScript = [&](const char* s) {
            // The pointer is set to null before the delete begins, so a hook that is entered again
            // cannot delete the controller twice.
            if (pLive && sTag == s)
                delete std::exchange(pLive, nullptr);
        };
        // The controller is gone when this returns and p dangles. From here on only pLive and the
        // view may be used.
        p->Start();
        EXPECT_EQ(pLive, nullptr) << sTag;
        ASSERT_FALSE(v.aScripts.empty());
        // The script that was running is also the last one recorded, so Start sent nothing more
        // after its object was deleted.
        EXPECT_EQ(v.aScripts.back().second, sTag);
        // Callbacks are registered after both style sheet scripts, so there must be none in these
        // two cases. In the third case the first Start has already registered them.
        if (sTag != "EditInPreviewStopMutationObservers")
        {
            EXPECT_TRUE(v.asCallbacks.empty()) << sTag;
        }
    }
}

TEST_F(PreviewEdit, TypedValuesReachTheDocumentInTheirStoredForm)
{
    // Pairs the HTML the page reports with the value stored in the attribute. "%" starts a mark,
    // so a literal one is doubled: "50% <b>off</b>" becomes "50%% %boff%b". In "<i>a<b>b</b></i>"
    // the i spans the whole value and is dropped, while the b covers a part and stays. In
    // "<b>a</b> <b>b</b>" neither b spans everything, so both are kept.
    struct
    {
        const wchar_t* sShown;
        const wchar_t* sStored;
    } aAttr[] = {
        {L"pear", L"pear"},
        {L"a &amp; b", L"a & b"},
        {L"50% <b>off</b>", L"50%% %boff%b"},
        {L"x&nbsp;y", L"x y"},
        // A wrapper around the whole value is the style's presentation.
        {L"<b>pear</b>", L"pear"},
        {L"<i>a<b>b</b></i>", L"a%bb%b"},
        {L"<b>a</b> <b>b</b>", L"%ba%b %bb%b"},
        // Markup the rules leave behind falls back to the plain text.
        {L"x<b><i>y</i></b>", L"xy"},
    };
    for (const auto& t : aAttr)
    {
        // All rows write to the same attribute, so each starts from the value the row before it
        // left.
        c.OnDOMCharacterDataModified(AttrID(pApple, 1), t.sShown);
        EXPECT_STREQ(pApple->GetAttributeSByID(1), t.sStored) << wxString(t.sShown);
    }
    EXPECT_TRUE(f.doc.IsDirty());
    // The page's value is XML text: it is stored decoded, and no error node
    // comes of an ampersand or a less-than sign.
    c.OnDOMCharacterDataModified(TextID(pSense, 0), L"a &amp; b &lt; c");
    ASSERT_EQ(pSense->GetNumChildren(), 1u);
    ASSERT_EQ(pSense->GetChildren()[0]->GetClassType(), NODE_TEXTNODE);
    EXPECT_STREQ(static_cast<tcText*>(pSense->GetChildren()[0])->GetText(), L"a & b < c");
    // Emptied by the user, the text node stays, empty.
    c.OnDOMCharacterDataModified(TextID(pSense, 0), L"");
    ASSERT_EQ(pSense->GetNumChildren(), 1u);
    EXPECT_STREQ(static_cast<tcText*>(pSense->GetChildren()[0])->GetText(), L"");
    // Ignored ids.
    const std::wstring sBefore = pApple->GetAttributeSByID(1);
    // The prefix "ri" turns an otherwise valid attribute id into one that is ignored, so the value
    // must survive.
    c.OnDOMCharacterDataModified(L"ri" + AttrID(pApple, 1), L"zzz");
    EXPECT_EQ(pApple->GetAttributeSByID(1), sBefore);
}

TEST_F(PreviewEdit, EntryChangedListenersHearOnceAndFailedLookupsChangeNothing)
{
    c.OnDOMCharacterDataModified(AttrID(pApple, 1), L"one");
    c.OnDOMCharacterDataModified(AttrID(pApple, 1), L"two");
    // The first edit marks the entry as changed and is reported. The second finds it already
    // changed and stays silent.
    EXPECT_EQ(aChanged, std::vector<tcEntry*>{pApple});
    EXPECT_TRUE(pApple->HasChanged());

    tcEntry* pBank = f.Find(f.pSection1, L"bank", 1);
    pBank->ClearEditedFlags();
    const std::wstring sBank = L"a" + W(pBank->GetID()) + L"-" + W(pBank->GetID());
    // Each row breaks a different part of the id: the attribute, the node, the entry, and the
    // parent of a text. Each has its own warning.
    struct
    {
        std::wstring sID;
        const char* sWarning;
    } aCases[] = {
        {sBank + L"_999", "Error handling preview edit, could not find attribute on which edit occured."},
        {L"a" + W(pBank->GetID()) + L"-999999_1",
         "Error handling preview edit, could not find node on which edit occured."},
        {L"a999999-1_1", "Error handling preview edit, could not find entry on which edit occured."},
        {L"t" + W(pBank->GetID()) + L"-999999_0",
         "Error handling preview edit, could not find parent node on which text edit occured."},
    };
    for (const auto& t : aCases)
    {
        bool bHandled = false;
        const std::string sLog = tCaptureLog([&] { bHandled = c.SetValFromID(t.sID, L"x", true); });
        // True means that the id was dealt with, not that a value was stored. These lookups fail
        // and still return true.
        EXPECT_TRUE(bHandled);
        EXPECT_EQ(tVisibleWarnings(sLog), std::vector<std::string>{t.sWarning}) << wxString(t.sID);
        EXPECT_FALSE(pBank->HasChanged()) << wxString(t.sID);
    }
    // A text id whose child is no text node cannot take a value.
    EXPECT_FALSE(c.SetValFromID(L"t" + W(pApple->GetID()) + L"-" + W(pApple->GetID()) + L"_0", L"x", true));
}

TEST_F(PreviewEdit, ARefusedEditLeavesTheEntryAndShowsItAgain)
{
    qtest::tcRefusingController refuse;
    refuse.refused.insert(pApple);
    // Registers the controller for this document in a global map. Together with the data source
    // set below, this is what lets the edit reach the refusal.
    g_CheckoutControllers[&f.doc] = &refuse;
    tcTestIO io;
    tcIO* pOldIO = tApp()->GetCurrentIO();
    tApp()->AppSetIO(&io);
    const std::wstring sBefore = pApple->GetAttributeSByID(1);
    c.OnDOMCharacterDataModified(AttrID(pApple, 1), L"changed");
    EXPECT_EQ(pApple->GetAttributeSByID(1), sBefore);
    EXPECT_FALSE(pApple->HasChanged());
    // The page still shows the typed text after a refusal. Reporting the entry for rendering
    // brings the stored value back on screen.
    EXPECT_EQ(aRerendered, std::vector<tcEntry*>{pApple});
    EXPECT_TRUE(aChanged.empty());
    // Shows that the controller was really asked, so the unchanged value is not due to some other
    // early exit.
    EXPECT_GT(refuse.nCalls, 0);
    // Both globals hold addresses of locals in this test, so they must be reset before refuse and
    // io go out of scope.
    tApp()->AppSetIO(pOldIO);
    g_CheckoutControllers.erase(&f.doc);
}

TEST_F(PreviewEdit, DeletingTheStartMarkerDeletesTheElementAndTheEndMarkerNothing)
{
    tcNode* pSecond = f.AddSense(pApple, L"second");
    int nEntryChanged = 0;
    // The handler is a plain function with a user pointer, so it cannot capture the counter. It
    // gets the counter's address, which also serves as the key for removing the handler.
    struct tsCount
    {
        static void On(tcEvent*, void* p, void*, void*) { ++*static_cast<int*>(p); }
    };
    Evt_EntryChanged.AddHandler(&nEntryChanged, &tsCount::On);
    const unsigned nBefore = pApple->GetNumChildren();
    // The ID is copied while the node exists. After the deletion pSecond must not be used, and the
    // search below needs only the number.
    const unsigned uSecond = pSecond->GetID();
    c.OnDOMNodeDeleted(ElemID(pSecond) + L"end");
    EXPECT_EQ(pApple->GetNumChildren(), nBefore);
    EXPECT_FALSE(pApple->HasChanged());
    c.OnDOMNodeDeleted(ElemID(pSecond));
    EXPECT_EQ(pApple->GetNumChildren(), nBefore - 1);
    EXPECT_EQ(pApple->FindDescendantByID(uSecond), nullptr);
    EXPECT_TRUE(pApple->HasChanged());
    EXPECT_TRUE(f.doc.IsDirty());
    EXPECT_EQ(nEntryChanged, 1);
    // The event outlives the test and holds the counter's address, so the handler has to go before
    // the counter does.
    Evt_EntryChanged.RemoveHandler(&nEntryChanged);
    // A value's span deleted clears the value.
    c.OnDOMNodeDeleted(AttrID(pApple, 1));
    EXPECT_STREQ(pApple->GetAttributeSByID(1), L"");
}

TEST_F(PreviewEdit, ListValuesArePickedFromTheirItems)
{
    tcDTD& dtd = *f.doc.GetDTD();
    // The attribute is added to the element type first and then announced to the existing entry,
    // so that an id ending in "_42" can be resolved on it.
    tcAttribute* pTags = qtest::AddAttr(f.pEntryElement, 42, ATTR_LISTN, L"Tags");
    pTags->SetList(f.pPOSList);
    pApple->AttributeAdded(pTags);
    (void)dtd;
    std::vector<std::vector<bool>> aTicks;
    int nAnswer = -1;
    // Replaces the popup. The function receives the labels and the ticks and returns the index of
    // the chosen item, or -1 for Escape. An index is not an item ID, which is why the verb's
    // position is looked up further down.
    c.m_fnChooseValue = [&](const std::vector<std::wstring>& asLabels, const std::vector<bool>& abTicks) {
        EXPECT_EQ(asLabels.size(), f.pPOSList->GetNumItems());
        aTicks.push_back(abTicks);
        return nAnswer;
    };
    std::vector<tcNode*> aSelected;
    c.m_NodeSelectedListeners.Add([&](tcEntry*, tcNode* pNode, unsigned) {
        aSelected.push_back(pNode);
        return true;
    });
    // Single list: the noun is ticked; Escape changes nothing but clears the
    // page's selection and the highlight.
    c.OnDomElementSelected(AttrID(pApple, 20));
    ASSERT_EQ(aTicks.size(), 1u);
    const unsigned nNoun = pApple->GetAttributeListID(f.pPOS);
    EXPECT_EQ(nNoun, f.nNoun);
    EXPECT_EQ(view.Count("EditInPreviewClearDocumentSelection"), 1u);
    EXPECT_EQ(view.Tags().back(), "EditInPreviewRemoveHighlightFromNode");
    EXPECT_FALSE(pApple->HasChanged());
    // Choosing the verb sets it.
    for (unsigned i = 0; i < f.pPOSList->GetNumItems(); ++i)
        if (f.pPOSList->GetItemID(i) == f.nVerb)
            nAnswer = static_cast<int>(i);
    c.OnDomElementSelected(AttrID(pApple, 20));
    EXPECT_EQ(pApple->GetAttributeListID(f.pPOS), f.nVerb);
    EXPECT_TRUE(pApple->HasChanged());
    // A multiple list toggles.
    c.OnDomElementSelected(AttrID(pApple, 42));
    c.OnDomElementSelected(AttrID(pApple, 42));
    ASSERT_EQ(aTicks.size(), 4u);
    // The fourth call is the second one on the multiple list. It finds the verb ticked from the
    // call before, and choosing it once more leaves an empty list, not a null one.
    EXPECT_TRUE(aTicks[3][nAnswer]);
    ASSERT_NE(pApple->GetAttributeListN(pTags), nullptr);
    EXPECT_TRUE(pApple->GetAttributeListN(pTags)->empty());
    // Selection is reported on each of the four calls, including the one that ended with Escape.
    EXPECT_EQ(aSelected.size(), 4u);
    // Updates must not remain blocked once choosing is over.
    EXPECT_FALSE(c.GetBlockUpdates());
}

TEST_F(PreviewEdit, APasteOverASelectionDeletesFirstAndInsertsOnTheSecondCall)
{
    const std::wstring sID = AttrID(pApple, 1);
    // The page shows "ap", then the selected "pl", then "e%", with the caret at 2. The trailing
    // percent sign shows that the surrounding text is encoded for storage as well.
    view.mapAnswers = {{"GetActiveNodeID", tToUTF8(sID)},
                       {"GetActiveNodeCursorPosition", "2"},
                       {"GetActiveNodeSelectionText", "pl"},
                       {"GetTextBeforeCursor", "ap"},
                       {"GetTextAfterCursor", "e%"}};
    // The two clipboard forms differ on purpose: "plain" in the result would mean that the HTML
    // was passed over.
    c.m_fnReadClipboard = [](std::wstring& sHTML, std::wstring& sText) {
        sHTML = L"<b>50%</b> <i>off</i>";
        sText = L"plain";
        return true;
    };
    c.OnDomPaste();
    EXPECT_EQ(view.Tags(), (std::vector<std::string>{"EditInPreviewDeletDOMSelection", "EditInPreviewPaste"}));
    // The first call only starts the deletion in the page, so the stored value is still the old
    // one.
    EXPECT_STREQ(pApple->GetAttributeSByID(1), L"apple");
    // The page calls again after the deletion: now nothing is selected and
    // the caret is where the selection started.
    view.mapAnswers["GetActiveNodeSelectionText"] = "";
    // A different caret position on purpose. The insertion must use the 2 remembered from the
    // first call, which the query checked below confirms.
    view.mapAnswers["GetActiveNodeCursorPosition"] = "9";
    c.OnDomPaste();
    // The parts are "ap", the converted clipboard "%b50%%%b %ioff%i", and "e%" stored as "e%%".
    // The selected "pl" is gone.
    EXPECT_STREQ(pApple->GetAttributeSByID(1), L"ap%b50%%%b %ioff%ie%%");
    EXPECT_NE(view.aQueries.back().find(", 2);"), std::string::npos);
    EXPECT_EQ(view.Tags().back(), "EditInPreviewPositionCursorAfterPaste");
    // The caret is placed by counting from the end. "e%" follows the insertion and has two
    // characters on the page, hence length-2, however long the pasted text is.
    EXPECT_NE(view.aScripts.back().first.find("textContent.length-2;"), std::string::npos);
    EXPECT_TRUE(c.m_sTextToPaste.empty());
}

TEST(PreviewEditPaste, ClipboardHTMLBecomesInlineMarks)
{
    // Paragraphs are joined by "%n", with none after the last and the line break between the tags
    // dropped. A lone br, div and span leave nothing behind. HTML that the rules cannot turn into
    // marks completely, such as nested b and i or a table, gives an empty string.
    struct
    {
        const wchar_t* sHTML;
        const wchar_t* sText;
    } aCases[] = {
        {L"<p>one</p>\r\n<p class=\"x\">two</p>", L"one%ntwo"},
        {L"<b>50%</b> <i>off</i>", L"%b50%%%b %ioff%i"},
        {L"<b><i>x</i></b>", L""},
        {L"<sup class=\"a\">2</sup>", L"<sup class=\"a\">2</sup>"},
        {L"<sup>2</sup><sub x=\"1\">3</sub>", L"%r2%r%l3%l"},
        {L"<u>u</u><br><br/><br />", L"%uu%u"},
        {L"<div a=\"1\"><span s=\"2\">t</span></div><o:p></o:p>", L"t"},
        // The rules know lower-case tags only.
        {L"<B>upper</B>", L"<B>upper</B>"},
        {L"<table><tr><td>x</td></tr></table>", L""},
    };
    for (const auto& t : aCases)
        EXPECT_EQ(CPreviewEditController::tConvertPastedHTML(t.sHTML), t.sText) << wxString(t.sHTML);
    // Line breaks of every kind vanish without a space in their place, and the percent sign is not
    // doubled at this stage.
    EXPECT_EQ(CPreviewEditController::tConvertPastedText(L"a\r\nb\nc\rd 5%"), L"abcd 5%");
}

TEST_F(PreviewEdit, StylingRunsFromTheLastRangeToTheFirst)
{
    const std::wstring sLemma = AttrID(pApple, 1);
    const std::wstring sText = TextID(pSense, 0);
    // The page lists the selected ranges as "id:start-end", separated by commas. Here the text
    // comes first and the lemma second.
    view.mapAnswers = {{"getSelectedElementTags", tToUTF8(sText + L":0-3," + sLemma + L":1-3")}};
    c.Bold();
    // Each range is selected in turn; with nothing selected in the page the
    // chain goes straight on.
    std::vector<std::string> aSelected;
    for (const auto& s : view.aScripts)
        if (s.second == "EditInPreviewApplyStylingHelper1")
            aSelected.push_back(s.first.substr(s.first.find("getElementById('") + 16, 12));
    ASSERT_EQ(aSelected.size(), 2u);
    // The lemma is last in the page's list and is handled first.
    EXPECT_EQ(aSelected[0].substr(0, 1), "a");
    EXPECT_EQ(aSelected[1].substr(0, 1), "t");
    EXPECT_TRUE(c.m_asStylingQueue.empty());
    // Without an element type b the marks serve for text too.
    EXPECT_TRUE(c.m_sStylingOpenTag.empty());
    EXPECT_EQ(c.m_sStylingMarkup, L"%b");
}

TEST_F(PreviewEdit, BoldOnASelectedValueWrapsItInMarksAndOnTextInTheElement)
{
    const std::wstring sLemma = AttrID(pApple, 1);
    // Range 1-3 of "apple" is "pp", with "a" before it and "le" after it.
    view.mapAnswers = {{"getSelectedElementTags", tToUTF8(sLemma + L":1-3")},
                       {"GetActiveNodeID", tToUTF8(sLemma)},
                       {"GetActiveNodeCursorPosition", "1"},
                       {"GetActiveNodeSelectionText", "pp"},
                       {"GetTextBeforeCursor", "a"},
                       {"GetTextAfterCursor", "le"}};
    c.Bold();
    // Bold hands its result to the paste path: the wrapped text waits here while the page deletes
    // the selection, and the next OnDomPaste inserts it.
    EXPECT_EQ(c.m_sTextToPaste, L"%bpp%b");
    view.mapAnswers["GetActiveNodeSelectionText"] = "";
    c.OnDomPaste();
    EXPECT_STREQ(pApple->GetAttributeSByID(1), L"a%bpp%ble");

    // With an element type b, a text node gets the element, its selected
    // text escaped.
    tcElement* pB = qtest::AddType(*f.doc.GetDTD(), L"b", 70, NODE_NODE, ELEMENTFLAG_PCDATA);
    f.pSenseElement->AddChildElement(pB, CHILD_ZEROORMORE, 0);
    pText->SetText(L"x &amp; y");
    const std::wstring sText = TextID(pSense, 0);
    view.mapAnswers = {{"getSelectedElementTags", tToUTF8(sText + L":0-5")},
                       {"GetActiveNodeID", tToUTF8(sText)},
                       {"GetActiveNodeCursorPosition", "0"},
                       {"GetActiveNodeSelectionText", "x & y"},
                       {"GetTextBeforeCursor", ""},
                       {"GetTextAfterCursor", "x & y"}};
    c.Bold();
    // The pending text is parsed as XML when inserted, so the ampersand has to be escaped. It
    // comes out as a plain "&" in the new text node.
    EXPECT_EQ(c.m_sTextToPaste, L"<b>x &amp; y</b>");
    // The whole text was selected, so after the deletion the page has nothing on either side of
    // the caret.
    view.mapAnswers["GetActiveNodeSelectionText"] = "";
    view.mapAnswers["GetTextAfterCursor"] = "";
    c.OnDomPaste();
    // The b element is the only child: no empty text node is left before or after it.
    ASSERT_EQ(pSense->GetNumChildren(), 1u);
    tcNode* pBold = pSense->GetChildren()[0];
    EXPECT_EQ(pBold->GetElement(), pB);
    ASSERT_EQ(pBold->GetNumChildren(), 1u);
    EXPECT_STREQ(static_cast<tcText*>(pBold->GetChildren()[0])->GetText(), L"x & y");
}

namespace
{
// The shape of a subtree: "name(child,child)" with texts in quotes.
std::wstring Shape(tcNode* p)
{
    // The quotes keep a text apart from an element name and make an empty text visible as ''.
    if (p->GetClassType() == NODE_TEXTNODE)
        return L"'" + std::wstring(static_cast<tcText*>(p)->GetText()) + L"'";
    std::wstring s = p->GetElementName();
    if (p->GetNumChildren() == 0)
        return s;
    s += L"(";
    for (unsigned i = 0; i < p->GetNumChildren(); ++i)
        s += (i ? L"," : L"") + Shape(p->GetChildren()[i]);
    return s + L")";
}
}

TEST_F(PreviewEdit, TakingAStyleOffSplitsItsElement)
{
    tcElement* pHi = qtest::AddType(*f.doc.GetDTD(), L"hi", 71, NODE_NODE, ELEMENTFLAG_PCDATA);
    tcAttribute* pRend = qtest::AddAttr(pHi, 1, ATTR_CDATA, L"rend");
    tcElement* pB = qtest::AddType(*f.doc.GetDTD(), L"b", 70, NODE_NODE, ELEMENTFLAG_PCDATA);
    f.pSenseElement->AddChildElement(pHi, CHILD_ZEROORMORE, 0);
    // Lets hi contain itself, which the nested case below needs.
    pHi->AddChildElement(pHi, CHILD_ZEROORMORE, 0);
    pHi->AddChildElement(pB, CHILD_ZEROORMORE, 0);
    struct
    {
        // The three pieces are joined into a single text node, and only the middle one is
        // selected. An empty side must not leave an empty hi: "", "cd", "ef" gives 'cd' followed
        // by hi('ef').
        const wchar_t* sBefore;
        const wchar_t* sSelected;
        const wchar_t* sAfter;
        // Puts the text in an hi of rend "other" inside the strikethrough one. The outer element
        // is split around "b" and the inner one is repeated in all three parts. The middle part,
        // hi('b'), is therefore the inner style alone, without the strikethrough.
        bool bNested;
        const wchar_t* sShape;
    } aCases[] = {
        {L"ab", L"cd", L"ef", false, L"Sense(hi('ab'),'cd',hi('ef'))"},
        {L"", L"cd", L"ef", false, L"Sense('cd',hi('ef'))"},
        {L"ab", L"cd", L"", false, L"Sense(hi('ab'),'cd')"},
        {L"", L"abc", L"", false, L"Sense('abc')"},
        // Markup characters stay the characters they are.
        {L"a & ", L"<b>", L" \"c\"", false, L"Sense(hi('a & '),'<b>',hi(' \"c\"'))"},
        // The styled element is found above an inner hi of another rend.
        {L"a", L"b", L"c", true, L"Sense(hi(hi('a')),hi('b'),hi(hi('c')))"},
    };
    for (const auto& t : aCases)
    {
        // Each case starts from an empty sense. A removed child still has to be deleted by the
        // caller. The first round deletes the fixture's own text, so pText must not be used from
        // here on.
        while (pSense->GetNumChildren())
        {
            tcNode* p = pSense->GetChildren()[0];
            pSense->RemoveChild(p);
            delete p;
        }
        tcNode* pStyled = f.doc.AllocateElementByID(71, true, false);
        pStyled->SetAttributeS(pRend, L"strikethrough");
        pSense->AddChildLast(pStyled);
        // The direct parent of the text, which is the inner element in the nested case. The page's
        // id names this node and not the styled one above it.
        tcNode* pHolder = pStyled;
        if (t.bNested)
        {
            pHolder = f.doc.AllocateElementByID(71, true, false);
            pHolder->SetAttributeS(pRend, L"other");
            pStyled->AddChildLast(pHolder);
        }
        auto* pT = static_cast<tcText*>(f.doc.AllocateTextNode());
        pT->SetText((std::wstring(t.sBefore) + t.sSelected + t.sAfter).c_str());
        pHolder->AddChildLast(pT);
        const std::wstring sID = L"t" + W(pApple->GetID()) + L"-" + W(pHolder->GetID()) + L"_0";
        // The caret stands where the selection starts, and the text after it includes the
        // selection: "ab", "cd", "ef" reports position 2 and "cdef".
        view.mapAnswers = {{"GetActiveNodeID", tToUTF8(sID)},
                           {"GetActiveNodeCursorPosition", std::to_string(wcslen(t.sBefore))},
                           {"GetActiveNodeSelectionText", tToUTF8(t.sSelected)},
                           {"GetTextBeforeCursor", tToUTF8(t.sBefore)},
                           {"GetTextAfterCursor", tToUTF8(std::wstring(t.sSelected) + t.sAfter)}};
        // Building the subtree is not the edit under test, so the flags are cleared just before
        // the call.
        pApple->ClearEditedFlags();
        EXPECT_TRUE(c.RemoveElementStyling(L"hi", L"rend", L"strikethrough")) << wxString(t.sShape);
        // The nested case names its inner element; every hi shows alike.
        std::wstring sShape = Shape(pSense);
        EXPECT_EQ(sShape, t.sShape);
        EXPECT_TRUE(pApple->HasChanged());
    }
    // A text whose parent is not the element: nothing.
    EXPECT_FALSE(c.RemoveElementStyling(L"b", L"", L""));
}
