/*
 * Checks what adding languages to a termbase does to its document: the elements, attributes, value
 * lists, colours, special types and entry nodes that SetupTermbaseLanguages leaves behind, and the
 * cases in which it refuses. A helper struct builds a new document for a test and turns names,
 * orders and colours into strings that compare in one line. The dialog tests drive the property
 * panel with hand-made events and compare the dialog's record with the caller's. App IO, prompt
 * mode, event handlers and service hooks are global, so a test that changes one of these resets it
 * before it ends.
 */
#include "users/DlgKelvoniTerm.h"
#include "users/DlgUsers.h"

#include "filters/vkSearchOptions.h"
#include "io/vkIO.h"
#include "languages/vkLanguageDatabase.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"
#include "model/vkOrder.h"
#include "model/vkSchemaEdit.h"
#include "model/vkSpecialType.h"
#include "model/vkStyle.h"
#include "model/vkUser.h"
#include "foundation/vkPrompt.h"
#include "services/vkAssertReports.h"
#include "services/vkFrameCommands.h"
#include "vkNewTermbase.h"
#include "vkCaptureStdout.h"
#include "vkEnglishCatalogue.h"
#include "vkScreenshot.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// A termbase made the way File > New makes one, with one section.
struct tcTermbase
{
    explicit tcTermbase(const std::vector<tsTermLanguage>& aLanguages)
    {
        qtest::MakeNewTermbase(doc, aLanguages, L"T", L"test", false);
    }
    // The app context outlives the test. Clearing its IO here, before the document member is
    // destroyed, keeps a later test from meeting an IO object that lived on this test's stack.
    ~tcTermbase() { g_App.AppSetIO(nullptr); }

    tcDTD* DTD() { return doc.GetDTD(); }
    tcElement* Element(const wchar_t* s) { return DTD()->FindElementByName(s); }
    // A missing element and a missing style both come back as a marker text, so the failure shows
    // as a readable mismatch instead of a null pointer being followed.
    std::wstring Colour(const wchar_t* s)
    {
        tcElement* e = Element(s);
        tcStyleElement* p = e ? doc.GetStyleSet(0)->FindElementStyle(e) : nullptr;
        return p ? p->sColourF : L"<none>";
    }
    tcSpecialType* Special(teSpecialType e) { return doc.FindSpecial(e, false); }
    // Puts a new entry (element ID 4) into the first section, where the set-up finds it among the
    // existing entries. The AddAllLines test makes its entry without a section and so has to
    // delete it itself.
    tcNode* AddEntry()
    {
        tcNode* pEntry = doc.AllocateElementByID(4, true, false);
        doc.GetSection(0)->AddChildOrdered(pEntry);
        return pEntry;
    }
    // The names of the element's output order in the first style set;
    // hidden items in brackets.
    std::wstring Order(tcElement* e)
    {
        std::wstring s;
        // Precondition: the element has its items in the first order of the document.
        tcElementOrderItems* p = doc.GetOrderByIndex(0)->GetOrderElement(e);
        for (unsigned i = 0; i < p->GetNumOrderItems(); ++i)
        {
            tcOrderItem* item = p->GetOrderItem(i);
            // An item that is neither attribute nor element keeps the # sign, so an unexpected
            // kind shows up in the compared string.
            std::wstring sName = L"#";
            if (item->GetType() == ORDER_ATTRIBUTE)
                sName = static_cast<tcOrderAttribute*>(item)->GetAttribute()->GetName();
            else if (item->GetType() == ORDER_ELEMENT)
                sName = static_cast<tcOrderElement*>(item)->GetElement()->GetName();
            // Brackets make visibility part of the comparison: a hidden xml:lang reads (xml:lang).
            if (!item->IsVisible())
                sName = L"(" + sName + L")";
            s += (s.empty() ? L"" : L" ") + sName;
        }
        return s;
    }
    // Names in the element's own attribute sequence. Languages do not turn up here for the entry,
    // since they are its child elements, so this list can be shorter than what Order gives for the
    // same element.
    std::wstring Attributes(tcElement* e)
    {
        std::wstring s;
        for (unsigned i = 0; i < e->GetNumAttributes(); ++i)
            s += (s.empty() ? L"" : L" ") + std::wstring(e->GetAttribute(static_cast<int>(i))->GetName());
        return s;
    }

    tcDocument doc;
};

// Numbers from 1, so Languages(3) gives L1/x1, L2/x2 and L3/x3, and the name tells the place in
// the colour cycle: L11 is the eleventh language added.
std::vector<tsTermLanguage> Languages(int n)
{
    std::vector<tsTermLanguage> a;
    for (int i = 0; i < n; ++i)
        a.emplace_back(L"L" + std::to_wstring(i + 1), L"x" + std::to_wstring(i + 1));
    return a;
}

// Stands for an open database whose document lock is not held: CheckDocLock answers false, which
// is what makes the set-up refuse.
struct tcLockedIO : tcIO
{
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return L"db"; }
    bool CheckDocLock() override { return false; }
};

// Counters at namespace level, because the handlers are plain functions without captured state.
// The address of a counter also serves as the key under which its handler is added and removed.
int g_nDTDEvents = 0;
int g_nSpecialEvents = 0;
void CountDTD(tcEvent*, void*, void*, void*) { ++g_nDTDEvents; }
void CountSpecial(tcEvent*, void*, void*, void*) { ++g_nSpecialEvents; }
}  // namespace

TEST(TermbaseSetup, NewTermbaseWithTwoLanguagesHasTheListedSchema)
{
    tcTermbase tb({{L"English", L"en"}, {L"French", L"fr"}});
    tcElement* pEntry = tb.DTD()->GetElementByID(4);
    ASSERT_TRUE(pEntry);
    tcElement* pEn = tb.Element(L"English");
    tcElement* pFr = tb.Element(L"French");
    ASSERT_TRUE(pEn && pFr);
    // Elements get their IDs in the order of the language list; the descriptors compared further
    // down follow the same order.
    EXPECT_LT(pEn->GetID(), pFr->GetID());
    EXPECT_EQ(L"Incomplete English French Notes Created Modified", tb.Order(pEntry));
    EXPECT_EQ(L"Incomplete Notes Created Modified", tb.Attributes(pEntry));
    EXPECT_EQ(7u, pEntry->FindAttributeByName(L"Notes")->GetID());
    EXPECT_EQ(L"xml:lang Term PartOfSpeech Subject UsageRegister Definition Created Modified", tb.Attributes(pEn));
    // Hidden in the output, the tag attribute still exists and carries the language tag as its
    // fixed default.
    EXPECT_EQ(L"(xml:lang) Term PartOfSpeech Subject UsageRegister Definition Created Modified", tb.Order(pFr));
    EXPECT_EQ(std::wstring(L"fr"), pFr->FindAttributeByName(L"xml:lang")->GetDefault());
    EXPECT_EQ(ATTRDEF_FIXED, pFr->FindAttributeByName(L"xml:lang")->GetDefaultType());
    // Colours go by position in the list: the first language takes the first colour, the second
    // the next.
    EXPECT_EQ(L"963c3c", tb.Colour(L"English"));
    EXPECT_EQ(L"AD4A18", tb.Colour(L"French"));
    // One shared list per field name, filled once.
    tcAttrList* pPos = pEn->FindAttributeByName(L"PartOfSpeech")->GetList();
    ASSERT_TRUE(pPos);
    // The same pointer, not just equal content: a value added to the list through one language is
    // there for the other too.
    EXPECT_EQ(pPos, pFr->FindAttributeByName(L"PartOfSpeech")->GetList());
    EXPECT_EQ(9u, pPos->GetNumItems());
    EXPECT_EQ(4u, pEn->FindAttributeByName(L"UsageRegister")->GetList()->GetNumItems());
    // Subject has a list as well, but it starts out empty, unlike the nine parts of speech and the
    // four registers.
    EXPECT_EQ(0u, pEn->FindAttributeByName(L"Subject")->GetList()->GetNumItems());
    // Special types: both languages, each with its Term.
    tcSpecialType* pLang = tb.Special(SPECIAL_TERM_LANGUAGE);
    tcSpecialType* pTerm = tb.Special(SPECIAL_TERM_TERM);
    ASSERT_TRUE(pLang && pTerm);
    // A descriptor pairs an element ID with an attribute ID. For the language the attribute part
    // stays 0, as the element itself is meant; for the term it is the ID of the Term attribute of
    // that same element.
    EXPECT_EQ((std::vector<tcAttributeDesc>{{pEn->GetID(), 0}, {pFr->GetID(), 0}}), pLang->aDesc);
    EXPECT_EQ((std::vector<tcAttributeDesc>{{pEn->GetID(), pEn->FindAttributeByName(L"Term")->GetID()},
                                            {pFr->GetID(), pFr->FindAttributeByName(L"Term")->GetID()}}),
              pTerm->aDesc);
    // Entry styles: Created on a new line and italic, Modified not.
    tcStyleAttribute* pCreated = tb.doc.GetStyleSet(0)->FindAttributeStyleByName(L"Entry", L"Created");
    tcStyleAttribute* pModified = tb.doc.GetStyleSet(0)->FindAttributeStyleByName(L"Entry", L"Modified");
    ASSERT_TRUE(pCreated && pModified);
    EXPECT_EQ(L"%n[", pCreated->sBeforeI);
    EXPECT_EQ(STYLE_ON, pCreated->nI);
    EXPECT_EQ(STYLE_INHERIT, pModified->nI);
}

TEST(TermbaseSetup, NoLanguagesGivesTheBareTermbase)
{
    tcTermbase tb({});
    tcElement* pEntry = tb.DTD()->GetElementByID(4);
    // Three elements in all and none of them for a language; the entry is found under ID 4 here
    // too.
    EXPECT_EQ(3u, tb.DTD()->GetNumElements());
    EXPECT_EQ(L"Incomplete Notes Created Modified", tb.Attributes(pEntry));
    EXPECT_TRUE(tb.Special(SPECIAL_TERM_LANGUAGE)->aDesc.empty());
    EXPECT_TRUE(tb.Special(SPECIAL_TERM_TERM)->aDesc.empty());

    // Even without a language the schema change is announced and the tail
    // of the entry's order is put right.
    g_nDTDEvents = g_nSpecialEvents = 0;
    // Registered after the counters are zeroed and the termbase is made, so whatever its making
    // announced does not add to the numbers.
    Evt_DTDStructureHasChanged.AddHandler(&g_nDTDEvents, CountDTD);
    Evt_SpecialTypesChanged.AddHandler(&g_nSpecialEvents, CountSpecial);
    tcElementOrderItems* pItems = tb.doc.GetOrderByIndex(0)->GetOrderElement(pEntry);
    // Turns Incomplete Notes Created Modified into Incomplete Modified Created Notes. The set-up
    // then moves Notes back in front of the two dates but leaves these as they stand, which gives
    // Incomplete Notes Modified Created.
    pItems->SwopItems(1, 3);
    SetupTermbaseLanguages(&tb.doc, tsTermbaseSetup());
    // Removed by the same counter address that added them; left in place they would go on counting
    // in later tests.
    Evt_DTDStructureHasChanged.RemoveHandler(&g_nDTDEvents);
    Evt_SpecialTypesChanged.RemoveHandler(&g_nSpecialEvents);
    EXPECT_EQ(L"Incomplete Notes Modified Created", tb.Order(pEntry));
    // One announcement of each kind for the one call, even though the language list was empty.
    EXPECT_EQ(1, g_nDTDEvents);
    EXPECT_EQ(1, g_nSpecialEvents);
    EXPECT_TRUE(tb.doc.IsDirty());
}

TEST(TermbaseSetup, LanguageColoursCycleAndSkippedNamesTakeNone)
{
    {
        tcTermbase tb(Languages(3));
        tsTermbaseSetup more;
        // L2 exists already and is skipped without using up a colour. Fourth therefore takes the
        // fourth colour, and the descriptor count goes from 3 to 4, not to 5.
        more.m_aLanguages = {{L"L2", L"x2"}, {L"Fourth", L"x4"}};
        SetupTermbaseLanguages(&tb.doc, more);
        EXPECT_EQ(L"6B6B21", tb.Colour(L"Fourth"));
        EXPECT_EQ(4u, tb.Special(SPECIAL_TERM_LANGUAGE)->aDesc.size());
    }
    // Eleven languages run past the end of the colours: L10 has the tenth, and L11 starts again
    // with the one that the first language gets.
    tcTermbase tb(Languages(11));
    EXPECT_EQ(L"21004A", tb.Colour(L"L10"));
    EXPECT_EQ(L"963c3c", tb.Colour(L"L11"));
}

TEST(TermbaseSetup, NamesTagsAndFields)
{
    // The program reads the set from RightToLeft.txt at start-up.
    g_RightToLeftLanguages.insert(L"ar");
    // The right-to-left set has to be filled before this line, because the flag on the Term
    // attribute is set while the termbase is being made.
    tcTermbase tb({{L"Portuguese (Brazil)", L"pt-br"}, {L"Arabic", L"ar"}, {L"", L"xx"}});
    // An element name cannot hold blanks or brackets, so in Portuguese (Brazil) a dot replaces the
    // blank with the opening bracket, and the closing one is dropped.
    tcElement* pPt = tb.Element(L"Portuguese.Brazil");
    tcElement* pAr = tb.Element(L"Arabic");
    ASSERT_TRUE(pPt && pAr);
    EXPECT_TRUE(pAr->FindAttributeByName(L"Term")->TestFlag(ATTRFLAG_RTL));
    EXPECT_FALSE(pPt->FindAttributeByName(L"Term")->TestFlag(ATTRFLAG_RTL));
    // The nameless language is skipped.
    EXPECT_EQ(2u, tb.Special(SPECIAL_TERM_LANGUAGE)->aDesc.size());

    // Unticked Term: no term attribute and no term register; picked extras
    // come before Created.
    tsTermbaseSetup setup;
    setup.m_aLanguages = {{L"German", L"de"}};
    // Fields are addressed by place: 0 is Term and 6 is Audio, as the expected attribute list for
    // German shows.
    setup.m_aFields[0].m_bSelected = false;
    setup.m_aFields[6].m_bSelected = true;
    SetupTermbaseLanguages(&tb.doc, setup);
    tcElement* pDe = tb.Element(L"German");
    ASSERT_TRUE(pDe);
    EXPECT_EQ(L"xml:lang PartOfSpeech Subject UsageRegister Definition Audio Created Modified", tb.Attributes(pDe));
    EXPECT_EQ(ATTRDEF_SOUNDFILE, pDe->FindAttributeByName(L"Audio")->GetDefaultType());
    // Still the two from Portuguese and Arabic, since German has no term attribute to register.
    EXPECT_EQ(2u, tb.Special(SPECIAL_TERM_TERM)->aDesc.size());
}

TEST(TermbaseSetup, ExistingEntriesGetOneNodeAndAreMarkedWithoutStamp)
{
    tcTermbase tb(std::vector<tsTermLanguage>{{L"English", L"en"}});
    tcNode* a = tb.AddEntry();
    tcNode* b = tb.AddEntry();
    tcAttribute* pModified = tb.DTD()->GetElementByID(4)->FindAttributeByName(L"Modified");
    std::vector<std::wstring> aStamps;
    for (tcNode* e : {a, b})
    {
        // Clears the changed mark first, so that a mark found after the set-up must come from it.
        // The stamps are kept as string copies, which a later write to the attribute cannot alter.
        static_cast<tcEntry*>(e)->SetChanged(false, false);
        aStamps.emplace_back(e->GetAttributeS(pModified));
    }
    // Taken from the first entry for both, as the two were made alike.
    const unsigned nBefore = a->GetNumChildren();
    tsTermbaseSetup setup;
    setup.m_aLanguages = {{L"French", L"fr"}, {L"German", L"de"}};
    SetupTermbaseLanguages(&tb.doc, setup);
    for (tcNode* e : {a, b})
    {
        EXPECT_EQ(nBefore + 2, e->GetNumChildren());
        for (const wchar_t* s : {L"French", L"German"})
        {
            // Index 0 found and index 1 missing together mean exactly one node for the language.
            EXPECT_TRUE(e->GetNthChildOfElementType(tb.Element(s)->GetID(), 0)) << s;
            EXPECT_FALSE(e->GetNthChildOfElementType(tb.Element(s)->GetID(), 1)) << s;
        }
        // Marked so that a locked database saves the new nodes, but not stamped.
        EXPECT_TRUE(static_cast<tcEntry*>(e)->HasChanged());
        EXPECT_EQ(aStamps[e == a ? 0 : 1], std::wstring(e->GetAttributeS(pModified)));
    }
}

// Three refusals in turn, by lock, by privilege and by a null document, judged together at the end
// by an unchanged element count.
TEST(TermbaseSetup, RefusalsChangeNothing)
{
    tcTermbase tb(std::vector<tsTermLanguage>{{L"English", L"en"}});
    const unsigned nBefore = tb.DTD()->GetNumElements();
    tsTermbaseSetup setup;
    setup.m_aLanguages = {{L"French", L"fr"}};
    {
        // Lives on the stack, so it has to leave the app context again before the block closes.
        tcLockedIO io;
        g_App.AppSetIO(&io);
        // With interaction off the message is written to standard output instead of waiting for a
        // click, so the capture can search it for the text.
        tPromptSetNoUserInteraction(true);
        const std::string sLog = qtest::tCaptureStdout([&] { SetupTermbaseLanguages(&tb.doc, setup); });
        tPromptSetNoUserInteraction(false);
        g_App.AppSetIO(nullptr);
        EXPECT_NE(std::string::npos,
                  sLog.find("MSG:INFO:You must first lock the database before you can use this functionality."))
            << sLog;
    }
    tcUserManager* pUsers = tb.doc.GetUserManager();
    tcUser* pUser = pUsers->AddUser(L"u", L"pw", L"U", L"", nullptr);
    pUser->RemovePrivilege(PRIVILEGE_EDIT_DTD);
    pUsers->SetEnabled(true);
    pUsers->ForceLogon(pUser);
    // The IO is gone by now, so the lock cannot be the cause here; the refusal has to come from
    // the privilege that the logged-on user lacks.
    SetupTermbaseLanguages(&tb.doc, setup);
    SetupTermbaseLanguages(nullptr, setup);
    EXPECT_EQ(nBefore, tb.DTD()->GetNumElements());
}

TEST(TermbaseSetup, TagsMatchExactlyFirstThenByPrimarySubtag)
{
    // The list order matters. British stands before English, so en-US, which has no exact match,
    // gets British as the first with the primary subtag en. EN still finds English, since an exact
    // match goes first and ignores case.
    tcTermbase tb({{L"British", L"en-GB"}, {L"English", L"en"}, {L"Spanish", L"es"}});
    struct
    {
        const wchar_t* sTag;
        const wchar_t* sWant;
    } aCases[] = {{L"EN", L"English"}, {L"en-US", L"British"}, {L"en-gb", L"British"},
                  {L"es-MX", L"Spanish"}, {L"de", nullptr},        {L"", nullptr}};
    for (const auto& c : aCases)
    {
        tcElement* e = FindClosestMatchingTermLang(&tb.doc, c.sTag);
        // Null on either side becomes an empty string, so that found and not found go through one
        // comparison.
        EXPECT_EQ(c.sWant ? std::wstring(c.sWant) : L"", e ? std::wstring(e->GetName()) : L"") << c.sTag;
    }
    // An element with just a "lang" attribute.
    tcTermbase plain({});
    // Made by hand instead of by the set-up, so the element has lang in place of xml:lang and must
    // be entered in the language special type explicitly, with attribute part 0 as for the other
    // languages.
    tcElement* pFr = AddElement(&plain.doc, L"Fr", 0, static_cast<int>(plain.DTD()->AssignTypeID()), 0, false,
                                nullptr);
    AddElementAttribute(&plain.doc, pFr, L"lang", ATTR_CDATA, ATTRDEF_FIXED, L"fr",
                        static_cast<int>(plain.DTD()->AssignTypeID()), 0, true, true);
    plain.doc.FindSpecial(SPECIAL_TERM_LANGUAGE, true)->aDesc.emplace_back(pFr->GetID(), 0);
    // There is no exact fr-CA, so the primary subtag fr has to match the value of the lang
    // attribute.
    EXPECT_EQ(pFr, FindClosestMatchingTermLang(&plain.doc, L"fr-CA"));
    EXPECT_EQ(nullptr, FindClosestMatchingTermLang(nullptr, L"fr"));
}

TEST(TermbaseSetup, AddAllLinesFilesTermsAndSetsUpMissingLanguages)
{
    struct
    {
        const char* sName;
        bool bMayEditDTD;
        const wchar_t* sWantDe; // the German terms, joined by "|"; null: no de element
    } aCases[] = {{"with privilege 100", true, L"Haus|Heim"}, {"without privilege 100", false, nullptr}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        tcTermbase tb(std::vector<tsTermLanguage>{{L"English", L"en"}});
        // Filed before the German element exists, to see that the set-up reaches entries already
        // in the section.
        tcNode* pOld = tb.AddEntry();
        tcUserManager* pUsers = tb.doc.GetUserManager();
        tcUser* pUser = pUsers->AddUser(L"u", L"pw", L"U", L"", nullptr);
        // PRIVILEGE_EDIT_DTD is the privilege 100 of the case names; without it the missing
        // language is not set up.
        if (!c.bMayEditDTD)
            pUser->RemovePrivilege(PRIVILEGE_EDIT_DTD);
        pUsers->SetEnabled(true);
        pUsers->ForceLogon(pUser);

        // Not put into a section, so the test owns it and deletes it on both ways out of the loop
        // body, while the document still exists.
        tcNode* pEntry = tb.doc.AllocateElementByID(4, true, false);
        tsMatchInfo match;
        // en-GB falls back to English, DE and de differ only in case and share one new element,
        // and the line without a tag is left out.
        match.aLines = {{L"house", L"en-GB", 0, 1}, {L"Haus", L"DE", -1, 0}, {L"Heim", L"de", -1, 0},
                        {L"nowhere", L"", -1, 0}};
        tAddAllLines_wqTerm(&tb.doc, pEntry, match);

        tcElement* pEn = tb.Element(L"English");
        tcAttribute* pEnTerm = pEn->FindAttributeByName(L"Term");
        ASSERT_TRUE(pEntry->GetNthChildOfElementType(pEn->GetID(), 0));
        EXPECT_EQ(L"house", std::wstring(pEntry->GetNthChildOfElementType(pEn->GetID(), 0)->GetAttributeS(pEnTerm)));
        // The element made for the missing language is named after its tag in lower case, not
        // German.
        tcElement* pDe = tb.Element(L"de");
        if (!c.sWantDe)
        {
            EXPECT_EQ(nullptr, pDe);
            // House alone is filed. Haus, Heim and the line without a tag leave no node behind.
            EXPECT_EQ(1u, pEntry->GetNumChildren());
            delete pEntry;
            continue;
        }
        ASSERT_TRUE(pDe);
        EXPECT_EQ(std::wstring(L"de"), pDe->FindAttributeByName(L"xml:lang")->GetDefault());
        std::wstring sTerms;
        tcAttribute* pDeTerm = pDe->FindAttributeByName(L"Term");
        // Each term has a node of its own: index 0 holds Haus, index 1 Heim, and the missing index
        // 2 ends the loop.
        for (int i = 0; tcNode* n = pEntry->GetNthChildOfElementType(pDe->GetID(), i); ++i)
            sTerms += (sTerms.empty() ? L"" : L"|") + std::wstring(n->GetAttributeS(pDeTerm));
        EXPECT_EQ(c.sWantDe, sTerms);
        // The older entry got its de node from the set-up.
        EXPECT_TRUE(pOld->GetNthChildOfElementType(pDe->GetID(), 0));
        delete pEntry;
    }
}

// ---- The dialog ----

namespace
{
// Skipping in SetUp keeps the test body from running, so the tests can count on a display and on
// the English texts.
class TermPropertiesDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        qtest::LoadEnglishCatalogueOnce();
    }
    static std::wstring Row(wxListCtrl* p, int n)
    {
        return (p->GetItemText(n, 0) + L"/" + p->GetItemText(n, 1)).ToStdWstring();
    }
};
}  // namespace

TEST_F(TermPropertiesDialog, EditsItsOwnCopyOfTheRecord)
{
    tsTermbaseSetup caller;
    caller.m_aLanguages = {{L"English", L"en"}};
    // The dialog works on m_Setup, its own copy. The checks below compare that copy, the widgets
    // and, at the end, the caller's record.
    CDlgTermProperties dlg(L"New termbase", nullptr, caller);
    CPanelLanguages* p = dlg.m_pPanelLanguages;
    // Default ticks.
    std::wstring sTicks;
    for (unsigned i = 0; i < p->m_pFields->GetCount(); ++i)
        sTicks += p->m_pFields->IsChecked(i) ? L'1' : L'0';
    // Eight fields, of which the first five start ticked; Audio, at place 6, does not.
    EXPECT_EQ(L"11111000", sTicks);
    EXPECT_FALSE(p->m_pDel->IsEnabled() || p->m_pUp->IsEnabled() || p->m_pDown->IsEnabled());

    // Untick Term as a click would.
    p->m_pFields->Check(0, false);
    // Check() sends no event, so the toggle handler is reached with a hand-made one that carries
    // the index of the item.
    wxCommandEvent toggle(wxEVT_CHECKLISTBOX, p->m_pFields->GetId());
    toggle.SetInt(0);
    toggle.SetEventObject(p->m_pFields);
    p->m_pFields->GetEventHandler()->ProcessEvent(toggle);
    EXPECT_FALSE(dlg.m_Setup.m_aFields[0].m_bSelected);

    EXPECT_TRUE(p->AddLanguage(L"French", L"fr"));
    // Name and tag together make a duplicate: French/fr a second time is refused, while
    // French/fr-CA is taken. An empty name is refused too. That leaves three rows.
    EXPECT_FALSE(p->AddLanguage(L"French", L"fr"));
    EXPECT_FALSE(p->AddLanguage(L"", L"de"));
    EXPECT_TRUE(p->AddLanguage(L"French", L"fr-CA"));
    ASSERT_EQ(3, p->m_pLanguages->GetItemCount());
    // Selection changes reach the panel as events, so the queue has to run before the button
    // states can be read.
    qtest::PumpEvents();
    // The new row is selected: it is last, so only Move down stays off.
    EXPECT_TRUE(p->m_pDel->IsEnabled());
    EXPECT_TRUE(p->m_pUp->IsEnabled());
    EXPECT_FALSE(p->m_pDown->IsEnabled());

    // Row 2 up: swapped in record and list, row 1 selected and focused.
    p->m_pLanguages->SetItemState(2, 0, wxLIST_STATE_SELECTED);
    // Counted from 0 the rows are English/en, French/fr and French/fr-CA. Index 1 is selected, so
    // Up swaps it with index 0.
    p->m_pLanguages->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    qtest::PumpEvents();
    wxCommandEvent up(wxEVT_BUTTON, p->m_pUp->GetId());
    p->m_pUp->GetEventHandler()->ProcessEvent(up);
    EXPECT_EQ(L"French/fr", Row(p->m_pLanguages, 0));
    EXPECT_EQ(L"English/en", Row(p->m_pLanguages, 1));
    EXPECT_EQ(L"French", dlg.m_Setup.m_aLanguages[0].m_sName);
    // The selection travels with the moved row, so a further press acts on French/fr again.
    EXPECT_EQ(wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
              p->m_pLanguages->GetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED));
    // Up on the first row does nothing.
    p->m_pUp->GetEventHandler()->ProcessEvent(up);
    EXPECT_EQ(L"French", dlg.m_Setup.m_aLanguages[0].m_sName);

    // Typing a URL reaches the dialog's copy at once.
    auto* pURL = static_cast<wxTextCtrl*>(dlg.FindWindow(10202));
    ASSERT_TRUE(pURL);
    // ChangeValue, unlike SetValue, sends no text event, so the handler runs just for the event
    // made below.
    pURL->ChangeValue(L"https://example.org");
    wxCommandEvent text(wxEVT_TEXT, 10202);
    text.SetString(L"https://example.org");
    pURL->GetEventHandler()->ProcessEvent(text);
    EXPECT_EQ(L"https://example.org", dlg.m_Setup.m_sURL);

    dlg.Show();
    // Gives the window time to paint before the optional screenshot, which is taken only when the
    // environment variable names a folder.
    qtest::PumpEvents(300);
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sDir) + "/termbase_properties.png").c_str());

    // Remove: the edit buttons go off.
    wxCommandEvent del(wxEVT_BUTTON, p->m_pDel->GetId());
    p->m_pDel->GetEventHandler()->ProcessEvent(del);
    // French/fr at index 0 was selected and is removed. English and French/fr-CA remain, and with
    // no row selected there is nothing to delete or move.
    EXPECT_EQ(2u, dlg.m_Setup.m_aLanguages.size());
    EXPECT_FALSE(p->m_pDel->IsEnabled() || p->m_pUp->IsEnabled() || p->m_pDown->IsEnabled());

    // The caller's record is untouched throughout.
    EXPECT_EQ(1u, caller.m_aLanguages.size());
    EXPECT_TRUE(caller.m_aFields[0].m_bSelected);
    EXPECT_TRUE(caller.m_sURL.empty());
}

TEST_F(TermPropertiesDialog, PropertyLabelsAreTheCatalogueTextsAndEmptyWithoutOne)
{
    const tsTermbaseSetup setup;
    CDlgTermProperties dlg(L"New termbase", nullptr, setup);
    std::vector<std::wstring> aLabels;
    // Children come in the order of their creation, so the comparison covers the sequence of the
    // labels as well as their texts. The cast passes over the other controls.
    for (wxWindow* p : dlg.m_pPanelBasic->GetChildren())
        if (auto* pText = dynamic_cast<wxStaticText*>(p))
            aLabels.push_back(pText->GetLabel().ToStdWstring());
    const std::vector<std::wstring> aExpected = {L"Name:", L"Description:", L"Copyright:", L"URL:", L"Sound path:",
                                                 L"Optional properties:"};
    EXPECT_EQ(aExpected, aLabels);
    // The labels' catalogue reader: a key the catalogue lacks shows as an
    // empty label, never as the key itself.
    EXPECT_EQ(L"URL:", tUsersCatalogueText("PROPERTIES_URL"));
    EXPECT_EQ(L"", tUsersCatalogueText("PROPERTIES_NOT_IN_ANY_CATALOGUE"));
}

TEST_F(TermPropertiesDialog, StressRunAnswersOkWithTheNineTestLanguages)
{
    tsStressTestHooks hooks;
    // While this hook answers true, the modal call does not wait for a user: it adds the test
    // languages and returns OK.
    hooks.fRunning = [] { return true; };
    tServiceHooks().StressTests = hooks;
    tsTermbaseSetup caller;
    caller.m_aLanguages = {{L"Own", L"ow"}};
    CDlgTermProperties dlg(L"New termbase", nullptr, caller);
    const int nAnswer = dlg.ShowModal();
    // Reset before the checks, as the hooks are shared by the whole program and a later dialog
    // would answer itself as well.
    tServiceHooks().StressTests = tsStressTestHooks();
    EXPECT_EQ(wxID_OK, nAnswer);
    // One own language plus nine test languages, with Own kept in front, so en is at index 1 and
    // gl at index 9.
    ASSERT_EQ(10u, dlg.m_Setup.m_aLanguages.size());
    EXPECT_EQ(L"Own", dlg.m_Setup.m_aLanguages[0].m_sName);
    EXPECT_EQ(L"en", dlg.m_Setup.m_aLanguages[1].m_sCode);
    EXPECT_EQ(L"gl", dlg.m_Setup.m_aLanguages[9].m_sCode);
}

TEST(TermbaseSetup, BatchRunsNeitherWaitNorChangeTheSchema)
{
    tcTermbase tb(std::vector<tsTermLanguage>{{L"English", L"en"}});
    const unsigned nBefore = tb.DTD()->GetNumElements();
    tPromptSetNoUserInteraction(true);
    // Must return without waiting for input and leave the schema alone, which the element count at
    // the end confirms.
    TermbaseAddAdditionalLanguages(&tb.doc);
    tsTermbaseSetup setup;
    setup.m_aLanguages = {{L"French", L"fr"}};
    CDlgTermProperties dlg(L"New termbase", nullptr, setup);
    // With interaction off the dialog answers OK at once and, unlike in the stress run, adds no
    // test languages, so French stays the single one.
    EXPECT_EQ(wxID_OK, dlg.ShowModal());
    tPromptSetNoUserInteraction(false);
    EXPECT_EQ(1u, dlg.m_Setup.m_aLanguages.size());
    EXPECT_EQ(nBefore, tb.DTD()->GetNumElements());
}
