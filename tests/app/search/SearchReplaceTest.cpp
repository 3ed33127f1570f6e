// Replace and Replace all of the search-and-replace dialog.
#include "vkSearchFixture.h"

#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "vkTestSchema.h"

#include <wx/checkbox.h>

namespace
{
// The tests work at three levels: ReplaceInText on a bare string, single presses that alternate
// between finding and replacing, and replace-all runs that count the matches, ask, and then
// rewrite the entries. Results are read from the document's nodes, from the highlights and from
// the messages the fixture collects, which Count searches for a piece of text. Replace-all tests
// depend on the yes/no answer, the cancel point and the message hook being set before the press.
class SearchReplace : public tcSearchTest
{
};

TEST_F(SearchReplace, ReplacesInOneText)
{
    struct
    {
        const char* sName;
        const wchar_t* sText;
        const wchar_t* sFind;
        const wchar_t* sReplace;
        bool bRegEx, bCase, bWholeWord, bBulk, bAll;
        const wchar_t* sExpected;
    } aCases[] = {
        {"groups swap the current match only", L"foo-bar baz-qux", L"(\\w+)-(\\w+)", L"$2-$1", true, true, false,
         false, false, L"bar-foo baz-qux"},
        {"case-insensitive plain", L"xAby", L"ab", L"Q", false, false, false, false, false, L"xQy"},
        {"bulk pairs see the output of the pairs before", L"a", L"a%nb", L"b%nc", false, true, false, true, true,
         L"c"},
        {"whole word passes over a longer word and goes on", L"cat catalog cat", L"cat", L"dog", false, true, true,
         false, true, L"dog catalog dog"},
        {"regex all", L"a1 b2", L"[0-9]", L"#", true, true, false, false, true, L"a# b#"},
    };
    OpenDialog();
    // In the first case the expression takes "foo-bar" and "$2-$1" turns it into "bar-foo";
    // "baz-qux" stays because bAll is false. In the bulk case "a" becomes "b" by the first pair
    // and then "c" by the second.
    for (const auto& c : aCases)
    {
        m_pDlg->m_SearchContext.m_bUseRegEx = c.bRegEx;
        m_pDlg->m_SearchContext.m_bCaseSensitive = c.bCase;
        m_pDlg->m_SearchContext.m_bWholeWord = c.bWholeWord;
        m_pDlg->m_bBulkReplace = c.bBulk;
        m_pDlg->m_sSearchText = c.sFind;
        m_pDlg->m_sReplace = c.sReplace;
        // A single replacement starts at the match position, so a value left by the case before
        // would skip text.
        m_pDlg->m_nMatchPos = 0;
        // Must come after the flags and texts are set, because the expression and the bulk pairs
        // are built from them.
        m_pDlg->InitSearchContext();
        std::wstring s = c.sText;
        EXPECT_TRUE(m_pDlg->ReplaceInText(s, c.bAll)) << c.sName;
        EXPECT_EQ(s, c.sExpected) << c.sName;
    }
    // An expression that does not match leaves the text and reports no
    // change.
    m_pDlg->m_SearchContext.m_bUseRegEx = true;
    // The flags persist from the table above, so the ones that matter here are set again.
    m_pDlg->m_bBulkReplace = false;
    m_pDlg->m_sSearchText = L"zz";
    m_pDlg->InitSearchContext();
    std::wstring s = L"abc";
    EXPECT_FALSE(m_pDlg->ReplaceInText(s, false));
    EXPECT_EQ(s, L"abc");
}

TEST_F(SearchReplace, ReplaceFindsFirstThenReplacesAndMarksTheNextMatchYellow)
{
    tcEntry* p = Add(0, L"cat cat");
    OpenDialog();
    SetFind(L"cat");
    SetReplace(L"lion");
    // With no current match the press only finds, and the headword is still unchanged below.
    Press(9313);
    ASSERT_EQ(m_pDlg->m_pMatchEntry, p);
    EXPECT_STREQ(p->GetLemmaSign(), L"cat cat");
    Press(9313);
    EXPECT_STREQ(p->GetLemmaSign(), L"lion cat");
    // One mark for the inserted "lion" at 0 with length 4, one for the next match. The second
    // "cat" stood at 4 and moved to 5 because the new word is one character longer.
    ASSERT_EQ(g_aSearchHighlights.size(), 2u);
    EXPECT_STREQ(g_aSearchHighlights[0].Style.GetColourB(), L"73D69B");
    EXPECT_EQ(g_aSearchHighlights[0].nLength, 4);
    EXPECT_STREQ(g_aSearchHighlights[1].Style.GetColourB(), L"FFFF00");
    EXPECT_EQ(g_aSearchHighlights[1].nStart, 5);
    // The next press finds the second match, the one after replaces it; the
    // inserted text is not searched again.
    Press(9313);
    EXPECT_EQ(m_pDlg->m_nMatchPos, 5);
    Press(9313);
    EXPECT_STREQ(p->GetLemmaSign(), L"lion lion");
}

TEST_F(SearchReplace, RefusedCheckOutResetsTheMatchAndChangesNothing)
{
    g_App.AppSetIO(&m_IO);
    tcEntry* p = Add(0, L"cat");
    // Entries in this set are refused when the dialog asks to modify them.
    m_Checkout.refused.insert(p);
    OpenDialog();
    SetFind(L"cat");
    SetReplace(L"dog");
    Press(9313);
    ASSERT_EQ(m_pDlg->m_pMatchEntry, p);
    // The first press only finds and needs no check-out; this one asks for it and is refused.
    // Clearing the match makes a further press search anew instead of trying the same entry again.
    Press(9313);
    EXPECT_STREQ(p->GetLemmaSign(), L"cat");
    EXPECT_EQ(m_pDlg->m_pMatchEntry, nullptr);
    EXPECT_EQ(m_pDlg->m_nMatchSection, -1);
    EXPECT_TRUE(g_aSearchHighlights.empty());
}

TEST_F(SearchReplace, MultiListTakesTheNewItemsAndKeepsItsValueWhenOneIsUnknown)
{
    qtest::tsCheckFixture c;
    qtest::BuildCheckFixture(Doc(), c);
    tcAttrList* pList = c.pDomainList;
    // The IDs come from the DTD, so the new items do not clash with those already in the list.
    const unsigned nX = Doc().doc.GetDTD()->AssignListID();
    const unsigned nY = Doc().doc.GetDTD()->AssignListID();
    pList->AddListItem(static_cast<int>(nX), L"x", true);
    pList->AddListItem(static_cast<int>(nY), L"y", true);
    OpenDialog();
    tcNode* pNode = c.pApple;
    ASSERT_EQ(m_pDlg->GetReplaceFieldText(pNode, c.pTags), L"food,finance");
    // The text is split at the commas and replaces the whole value: food and finance are gone, not
    // extended.
    EXPECT_TRUE(m_pDlg->SetReplaceFieldText(pNode, c.pTags, L"x,y"));
    EXPECT_EQ(m_pDlg->GetReplaceFieldText(pNode, c.pTags), L"x,y");
    // "x" is known and "nosuch" is not. Every item has to be resolved before anything is written,
    // or the field would be left holding only part of the list.
    EXPECT_FALSE(m_pDlg->SetReplaceFieldText(pNode, c.pTags, L"x,nosuch"));
    EXPECT_EQ(m_pDlg->GetReplaceFieldText(pNode, c.pTags), L"x,y");
}

TEST_F(SearchReplace, FixedAndAutonumberedFieldsAreNeverReplaceable)
{
    OpenDialog();
    // These attributes belong to no element, so the answer can only come from their type and
    // default type.
    tcAttribute fixed(nullptr);
    fixed.SetType(ATTR_CDATA);
    fixed.SetDefaultType(ATTRDEF_FIXED);
    tcAttribute autonumber(nullptr);
    autonumber.SetType(ATTR_NDATA);
    autonumber.SetDefaultType(ATTRDEF_AUTONUMBER);
    tcAttribute script(nullptr);
    script.SetType(ATTR_LUASCRIPT);
    tcAttribute plain(nullptr);
    plain.SetType(ATTR_LISTNS);
    // Refused for its default type although CDATA is ordinary text, whereas the script below is
    // refused for its type alone.
    EXPECT_FALSE(m_pDlg->IsReplaceableAttribute(&fixed));
    EXPECT_FALSE(m_pDlg->IsReplaceableAttribute(&autonumber));
    EXPECT_FALSE(m_pDlg->IsReplaceableAttribute(&script));
    EXPECT_TRUE(m_pDlg->IsReplaceableAttribute(&plain));
}

// Replace all ---------------------------------------------------------------

TEST_F(SearchReplace, ReplaceAllSavesEveryNEntriesFromTheFirst)
{
    g_App.AppSetIO(&m_IO);
    m_IO.m_nLimit = 100;
    // The entries go round three sections, giving 84, 83 and 83. No section reaches 101 by itself,
    // so the saves expected below show that the count runs on across sections.
    for (int i = 0; i < 250; ++i)
        Add(i % 3, L"cat");
    OpenDialog();
    SetFind(L"cat");
    SetReplace(L"dog");
    Press(9314);
    // With a limit of 100 the saves fall on entries 1, 101 and 201; the next would be 301, beyond
    // the 250 present.
    EXPECT_EQ(m_IO.m_aSavedAt, (std::vector<int>{1, 101, 201}));
    EXPECT_EQ(Count(L"Warning - Due to the number of entries"), 1);
    EXPECT_EQ(Count(L"auto-save"), 0) << "the question holds no text meant for developers";
    EXPECT_EQ(Count(L"Replace in 250 matching entries?"), 1);
    // The question counts entries, while the closing message counts places and entries separately.
    // They agree here because each headword holds one match.
    EXPECT_EQ(Count(L"Replaced in 250 places in 250 entries."), 1);
    for (int s = 0; s < 3; ++s)
        for (unsigned i = 0; i < Section(s)->GetNumChildren(); ++i)
            EXPECT_STREQ(static_cast<tcEntry*>(Section(s)->GetChild(static_cast<int>(i)))->GetLemmaSign(), L"dog");
}

TEST_F(SearchReplace, ReplaceAllCancelledAtTheFirstUpdateStopsAfterOneEntry)
{
    // The first check-out takes longer than the progress interval, so the
    // first entry already gets a progress update.
    struct tcSlowFirstCheckout : qtest::tcRefusingController
    {
        bool RequestModify(tcNode* pNode, teChangedStatus& eChanged, bool bQuiet, wxWindow* pParent,
                           void* pContext) override
        {
            // Only the first call is delayed; every call is then passed on to the base, so the
            // check-out itself behaves as usual.
            if (nCalls == 0)
                wxMilliSleep(120);
            return qtest::tcRefusingController::RequestModify(pNode, eChanged, bQuiet, pParent, pContext);
        }
    } slow;
    g_App.AppSetIO(&m_IO);
    // Replaces the controller registered for this document, so the dialog's requests reach the
    // delayed one.
    g_CheckoutControllers[&Doc().doc] = &slow;
    tcEntry* p1 = Add(0, L"cat");
    tcEntry* p2 = Add(1, L"cat");
    tcEntry* p3 = Add(2, L"cat");
    // Cancels at the first progress update, which the delay places right after the first entry.
    m_nCancelAt = 1;
    OpenDialog();
    SetFind(L"cat");
    SetReplace(L"dog");
    Press(9314);
    // The delayed controller is a local object, so the map must not keep its address beyond this
    // test.
    g_CheckoutControllers[&Doc().doc] = &m_Checkout;
    // Cancelling takes effect between entries: what is already replaced stays replaced and the
    // rest is not touched.
    EXPECT_STREQ(p1->GetLemmaSign(), L"dog");
    EXPECT_STREQ(p2->GetLemmaSign(), L"cat");
    EXPECT_STREQ(p3->GetLemmaSign(), L"cat");
    EXPECT_EQ(Count(L"Cancelled"), 1);
}

TEST_F(SearchReplace, EntryRemovedAfterTheCountIsSkippedAndReported)
{
    Add(0, L"cat");
    tcEntry* pGone = Add(1, L"cat");
    Add(2, L"cat");
    OpenDialog();
    SetFind(L"cat");
    SetReplace(L"dog");
    // The hook runs when the question appears, after the matches were counted and before any is
    // replaced. That is the moment when an entry can vanish while the dialog still expects it.
    m_pfnOnMessage = [&](const std::wstring& s) {
        if (s.find(L"matching entries?") != std::wstring::npos && pGone)
        {
            Doc().doc.DeleteTreeFromDoc(pGone);
            // Cleared so that a second matching message cannot delete the same entry again.
            pGone = nullptr;
        }
    };
    Press(9314);
    // Of the three counted entries the middle one is gone: it is skipped without ending the run,
    // and the entry in the last section is still reached.
    EXPECT_EQ(Count(L"Skipped entries: 1 Successful entries: 2"), 1);
    EXPECT_STREQ(static_cast<tcEntry*>(Section(0)->GetChild(0))->GetLemmaSign(), L"dog");
    EXPECT_STREQ(static_cast<tcEntry*>(Section(2)->GetChild(0))->GetLemmaSign(), L"dog");
}

TEST_F(SearchReplace, ReplaceAllAsksNothingWithoutMatchesAndStopsOnNo)
{
    tcEntry* p = Add(0, L"cat");
    OpenDialog();
    SetFind(L"zebra");
    Press(9314);
    // A single message and no question, since there is nothing to confirm.
    EXPECT_EQ(m_aMessages.size(), 1u);
    SetFind(L"cat");
    SetReplace(L"dog");
    // Answering no has to leave the document as it was, although a match was found and counted.
    m_nYesNoAnswer = wxNO;
    Press(9314);
    EXPECT_STREQ(p->GetLemmaSign(), L"cat");
}

TEST_F(SearchReplace, XMLModeRewritesOnlyToValidXML)
{
    tcEntry* pMarkup = Add(0, L"a", L"red fruit");
    tcEntry* pBroken = Add(1, L"b", L"red wine");
    OpenDialog();
    // In this mode the find text is matched against the entry's XML, so it can contain tags.
    m_pDlg->m_nSearchMode = 1;
    SetReplace(L"");

    // Markup in the replacement becomes nodes.
    SetFind(L"<Sense>red fruit</Sense>");
    SetReplace(L"<Sense>green</Sense><Sense>fruit</Sense>");
    Press(9314);
    // The one sense was replaced by two, which proves that the replacement was parsed and not
    // inserted as text.
    ASSERT_EQ(pMarkup->GetNumChildren(), 2u);
    EXPECT_EQ(SenseText(pMarkup), L"green");

    // An unbalanced result leaves the entry as it was.
    const std::wstring sBefore = pBroken->GenerateXMLChildren(false, true);
    // Removing the end tag leaves a start tag without a partner, which does not parse, so the
    // rewritten XML must be discarded.
    SetFind(L"</Sense>");
    SetReplace(L"");
    Press(9314);
    EXPECT_EQ(pBroken->GenerateXMLChildren(false, true), sBefore);
    EXPECT_EQ(SenseText(pBroken), L"red wine");
}

TEST_F(SearchReplace, XMLModeStopsARunawayReplacement)
{
    tcEntry* p = Add(0, L"x", L"banana");
    OpenDialog();
    m_pDlg->m_nSearchMode = 1;
    SetFind(L"an");
    // The replacement contains the find text, so "banana" offers a new "an" after each step and
    // searching the output again would never end.
    SetReplace(L"anan");
    const std::wstring sBefore = p->GenerateXMLChildren(false, true);
    Press(9314);
    EXPECT_NE(Log().find("Possible infinite replacement broken"), std::string::npos);
    // Giving up discards the grown text, so the entry is not left half replaced.
    EXPECT_EQ(p->GenerateXMLChildren(false, true), sBefore);
}

TEST_F(SearchReplace, FieldReplaceAllReplacesTextNodesAndSkipsFixedAttributes)
{
    // The value equals the find text on purpose: if fixed attributes were not skipped, it would
    // change and raise the count below to 3.
    tcAttribute* pFixed = qtest::AddAttr(Doc().pEntryElement, 77, ATTR_CDATA, L"Fixed", ATTRDEF_FIXED, L"cat");
    tcEntry* p = Add(0, L"cat", L"a cat here");
    p->SetAttributeS(pFixed, L"cat");
    OpenDialog();
    SetFind(L"cat");
    SetReplace(L"dog");
    Press(9314);
    EXPECT_STREQ(p->GetLemmaSign(), L"dog");
    EXPECT_EQ(SenseText(p), L"a dog here");
    EXPECT_STREQ(p->GetAttributeS(pFixed), L"cat");
    EXPECT_EQ(Count(L"Replaced in 2 places in 1 entry."), 1) << "the headword and the text";
}

// A text holds its characters as they stand: replacing in it keeps a "<"
// or "&" of the text a character, never markup.
TEST_F(SearchReplace, ReplaceAllKeepsMarkupCharactersOfATextAsCharacters)
{
    tcEntry* p = Add(0, L"sign", L"a < b & cat > c");
    OpenDialog();
    SetFind(L"cat");
    SetReplace(L"dog");
    Press(9314);
    EXPECT_EQ(SenseText(p), L"a < b & dog > c");
    EXPECT_EQ(Count(L"Replaced in 1 place in 1 entry."), 1);
}

// A replacement holding "<" becomes the nodes it parses into where that is
// markup the schema allows there; the text around it is never read as XML
// again, and a replacement that cannot be markup is inserted as text and
// named in the closing message.
TEST_F(SearchReplace, AReplacementIsMarkupOnlyWhereTheSchemaAllowsItAndTheTextAroundStaysText)
{
    // In the first case the sense ends with three children: the text before, the new sense and the
    // text after. The <b> is well formed, but the schema has no place for it, so it goes in as
    // text. "R & D" holds no "<", so it never counts as attempted markup and is not named in the
    // message.
    const struct
    {
        const wchar_t* sReplace;
        const wchar_t* sXML; // the sense's children afterwards
        size_t nChildren;
        bool bSaidAsText;
    } aCases[] = {
        {L"<Sense>dog</Sense>", L"a &lt; b &amp; <Sense>dog</Sense> &gt; c", 3, false},
        {L"<b>dog</b>", L"a &lt; b &amp; &lt;b&gt;dog&lt;/b&gt; &gt; c", 1, true},
        {L"x < y", L"a &lt; b &amp; x &lt; y &gt; c", 1, true},
        {L"R & D", L"a &lt; b &amp; R &amp; D &gt; c", 1, false},
        {L"<Sense>unclosed", L"a &lt; b &amp; &lt;Sense&gt;unclosed &gt; c", 1, true},
    };
    // A sense may hold senses; nothing else may stand in its text.
    Doc().pSenseElement->AddChildElement(Doc().pSenseElement, CHILD_ZEROORMORE, 0);
    OpenDialog();
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(wxString(c.sReplace).utf8_string());
        // The counts below are per case, so messages of earlier cases must not add to them.
        m_aMessages.clear();
        // Only the newest entry still holds the word.
        tcEntry* p = Add(0, L"sign", L"a < b & cat > c");
        tcNode* pSense = p->GetChild(0);
        ASSERT_TRUE(pSense);
        SetFind(L"cat");
        SetReplace(c.sReplace);
        Press(9314);
        // The XML shows the characters escaped, while the text node checked below holds them
        // plain.
        EXPECT_EQ(pSense->GenerateXMLChildren(false, true), c.sXML);
        EXPECT_EQ(pSense->GetNumChildren(), c.nChildren);
        // No error node, and the first text still holds its characters.
        ASSERT_TRUE(tIsTextNode(pSense->GetChild(0)));
        EXPECT_EQ(static_cast<tcText*>(pSense->GetChild(0))->GetTextStr().substr(0, 8), L"a < b & ");
        EXPECT_EQ(Count(L"Replaced in 1 place in 1 entry."), 1);
        EXPECT_EQ(Count(L"so inserted as text:\n\"" + std::wstring(c.sReplace) + L"\""), c.bSaidAsText ? 1 : 0);
        // What it writes parses back to the same nodes.
        std::vector<tcNode*> aBack;
        // The parsed nodes are handed back in aBack and are not attached to the sense, so the loop
        // below has to free them.
        EXPECT_TRUE(pSense->ParseXML(wxString(pSense->GenerateXMLChildren(false, true)), &Doc().doc, -1, &aBack));
        EXPECT_EQ(aBack.size(), c.nChildren);
        for (tcNode* pBack : aBack)
        {
            EXPECT_FALSE(pBack->IsClass(NODE_ERROR));
            Doc().doc.DeleteTreeFromMem(pBack);
        }
    }
}

// A text next to error nodes is re-parsed with its whole run of text and
// error nodes, which leaves fewer nodes: the texts after it in the run and
// the element after the run are still replaced.
TEST_F(SearchReplace, ReplaceAllGoesOnAfterARunOfTextAndErrorNodes)
{
    tcDocument& doc = Doc().doc;
    // Texts and error nodes ("E") in a sense, then a sense inside it.
    const std::vector<std::vector<const wchar_t*>> aRuns = {{L"plain ", L"E", L"cat"},
                                                            {L"plain ", L"E", L"cat ", L"E", L"cat"}};
    std::vector<tcNode*> apSenses;
    for (size_t n = 0; n < aRuns.size(); ++n)
    {
        // The first text of a run is created together with the sense, so the inner loop starts at
        // index 1.
        tcNode* pSense = Doc().AddSense(Add(0, (L"e" + std::to_wstring(n)).c_str()), aRuns[n][0]);
        for (size_t k = 1; k < aRuns[n].size(); ++k)
        {
            if (std::wstring(aRuns[n][k]) == L"E")
            {
                pSense->AddChildLast(doc.AllocateErrorNode());
                continue;
            }
            tcText* pText = static_cast<tcText*>(doc.AllocateTextNode());
            pText->SetText(aRuns[n][k]);
            pSense->AddChildLast(pText);
        }
        // Placed after the run, with a match of its own, to show that the walk goes on once the
        // run has shrunk.
        Doc().AddSense(pSense, L"inner cat");
        apSenses.push_back(pSense);
    }
    OpenDialog();
    SetFind(L"cat");
    SetReplace(L"dog");
    Press(9314);
    // The error nodes are gone and the texts around them have joined: "plain ", an error node and
    // "cat" become "plain dog".
    EXPECT_EQ(apSenses[0]->GenerateXMLChildren(false, true), L"plain dog<Sense>inner dog</Sense>");
    // The second "cat" of the run is the hard one: re-parsing leaves fewer than the five nodes, so
    // a walk that trusted its old child index would pass over it and the inner sense.
    EXPECT_EQ(apSenses[1]->GenerateXMLChildren(false, true), L"plain dog dog<Sense>inner dog</Sense>");
}
} // namespace

namespace
{
// Replace all that moves most headwords of a section, a run of homonyms
// among them, past entries that stay where they are.
TEST_F(SearchReplace, ReplaceAllOfHeadwordsLeavesTheSectionInSortOrder)
{
    // Without a sort method the section would have no order for the replacement to keep.
    Doc().doc.SetupDefaultSorting();
    Section(0)->SetSortMethod(Doc().doc.GetSortMethod(0));
    // None of these holds an "x", so they stay put while the others move past them.
    for (const wchar_t* s : {L"m1", L"c", L"m2"})
        Add(0, s);
    for (wchar_t c = L'a'; c <= L't'; ++c)
        Add(0, (std::wstring(L"x") + c).c_str());
    // Together with the "xq" of the loop above this makes seven equal headwords.
    for (int i = 0; i < 6; ++i)
        Add(0, L"xq");
    tcLanguage* pSection = Section(0);
    // Sorted beforehand, so the order found afterwards depends on what the replacement does with
    // the moved entries.
    pSection->ResortEntries(true, false, false);
    OpenDialog();
    SetFind(L"x");
    // Changing "x" to "d" moves the block of 26 entries from behind m2 to between c and m1.
    SetReplace(L"d");
    Press(9314);

    std::vector<std::wstring> aWant = {L"c"};
    // Expected are c, then da to dt with dq seven times, then m1 and m2, 29 entries in all.
    for (wchar_t c = L'a'; c <= L't'; ++c)
        for (int i = 0; i < (c == L'q' ? 7 : 1); ++i)
            aWant.push_back(std::wstring(L"d") + c);
    aWant.push_back(L"m1");
    aWant.push_back(L"m2");
    std::vector<std::wstring> aGot;
    for (int i = 0; i < pSection->GetNumEntries(); ++i)
        aGot.push_back(pSection->GetEntry(i)->GetLemmaSign());
    EXPECT_EQ(aGot, aWant);
    // Homonyms carry 1..n in their order, every other entry none.
    std::vector<int> aHom, aWantHom;
    // If the entries have no homonym number attribute, 0 is expected everywhere.
    const bool bNumbered = pSection->GetEntry(0)->HasHomNumAttribute();
    for (int i = 0; i < pSection->GetNumEntries(); ++i)
    {
        aHom.push_back(pSection->GetEntry(i)->GetHomNum());
        const bool bRun = aWant[size_t(i)] == L"dq";
        // The number is the distance from the first "dq" plus one. That entry stands at index 17,
        // so indexes 17 to 23 carry 1 to 7.
        aWantHom.push_back(bNumbered && bRun ? static_cast<int>(i - (std::find(aWant.begin(), aWant.end(), L"dq") - aWant.begin())) + 1 : 0);
    }
    EXPECT_EQ(aHom, aWantHom);
}
} // namespace
