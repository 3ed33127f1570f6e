// The bilingual references of a two-section document: the list in the
// section window, row selection into the other window, and the linked and
// TE-linked pages in the other window's preview.
#include "vkDisplayInputLock.h"
#include "vkTestSchema.h"
#include "vkScreenshot.h"
#include "../../support/vkSectionFixture.h"

#include "section/vkBilingualRefs.h"

#include "commands/vkController.h"
#include "section/vkSectionHandlers.h"
#include "foundation/vkFonts.h"
#include "model/vkDTD.h"
#include "model/vkElement.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "settings/vkOptions.h"
#include "settings/vkShortcuts.h"

#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Element IDs of the two TE fields; the m_aTEDesc lists in Bilingual() refer to them by these
// numbers.
constexpr unsigned kBilingualTE = 50, kBilingualGloss = 51;
// A face name with quotes, as the font list knows it (in lower case).
const wchar_t kOddFace[] = L"odd\" onmouseover=\"x";

// An IO whose full load runs a step of the test and then answers as told.
class tcBilingualLoadAllIO : public tcIO
{
public:
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return "bilingual"; }
    bool LoadAll(tcLanguage*, bool, tcNode*, bool& bCancelled, bool&) override
    {
        // Counted before the hook runs, so a hook already sees its own load in the number.
        ++nLoadAll;
        if (fDuringLoad)
            fDuringLoad();
        // The cancel flag and the return value are set independently, so a test can have a load
        // that succeeds but was cancelled, or one that fails without a cancel.
        bCancelled = bCancel;
        return bOK;
    }
    std::function<void()> fDuringLoad;
    bool bCancel = false;
    bool bOK = true;
    int nLoadAll = 0;
};

// The fixture's two sections with TE fields: a text TE (element 50,
// attribute 1) and a gloss whose own text is a TE (51); the first section
// also lists an element type the schema lacks.
class tcBilingualTest : public tcSectionTest
{
protected:
    void SetUp() override
    {
        tcSectionTest::SetUp();
        if (IsSkipped())
            return;
        // Both modes are globals of the process; each test starts with them off and switches on
        // what it needs.
        g_bLinkedView = g_bLinkedViewTE = false;
    }
    void TearDown() override
    {
        g_bLinkedView = g_bLinkedViewTE = false;
        // The IOs are local variables of the tests and are gone by now, so the application must
        // not keep a pointer to one.
        g_App.AppSetIO(nullptr);
        g_FontFacesLower.erase(kOddFace);
        // Comes before the base TearDown(), while the fixture's document can still be compared.
        // m_pFixture is null when SetUp() was skipped.
        if (m_pFixture && g_App.GetDoc() == &m_pFixture->doc)
            g_App.AppDeleteDoc();
        tcSectionTest::TearDown();
    }
    // Must be called before WithTEs(), which allocates nodes of the two types made here. The
    // options go on to the base fixture unchanged.
    qtest::tcExportFixture& Bilingual(const qtest::tsExportFixtureOptions& o = qtest::tsExportFixtureOptions())
    {
        qtest::tcExportFixture& f = Doc(o);
        tcDTD& dtd = *f.doc.GetDTD();
        pTE = qtest::AddType(dtd, L"TE", kBilingualTE, NODE_NODE);
        pTEText = qtest::AddAttr(pTE, 1, ATTR_CDATA, L"Text");
        pGloss = qtest::AddType(dtd, L"Gloss", kBilingualGloss, NODE_NODE, ELEMENTFLAG_PCDATA);
        f.pEntryElement->AddChildElement(pTE, CHILD_ZEROORMORE, 0);
        f.pEntryElement->AddChildElement(pGloss, CHILD_ZEROORMORE, 0);
        // Each pair is an element ID and an attribute ID, with 0 for the element's own text, as
        // the gloss has no attribute. 999 is not in the schema, so the code that reads the fields
        // has to pass over it.
        f.pSection1->m_aTEDesc = {{kBilingualTE, 1}, {kBilingualGloss, 0}, {999, 1}};
        // The second section names no gloss, so the two directions do not read the same fields.
        f.pSection2->m_aTEDesc = {{kBilingualTE, 1}};
        return f;
    }
    // A null text makes a TE node whose attribute is not set, while L"" sets an empty value; both
    // are cases the look-up has to cope with. Returns e, so the call can be wrapped around
    // AddEntry() or Find().
    tcEntry* WithTEs(tcEntry* e, std::vector<const wchar_t*> asTEs, const wchar_t* sGloss = nullptr)
    {
        tcExportFixture& f = *m_pFixture;
        for (const wchar_t* s : asTEs)
        {
            tcNode* p = f.doc.AllocateElement(pTE, true, false);
            if (s)
                p->SetAttributeS(pTEText, s);
            e->AddChildLast(p);
        }
        if (sGloss)
        {
            tcNode* p = f.doc.AllocateElement(pGloss, true, false);
            auto* t = static_cast<tcText*>(f.doc.AllocateTextNode());
            t->SetText(sGloss);
            p->AddChildLast(t);
            e->AddChildLast(p);
        }
        return e;
    }
    // The rows of the list as "text=ID".
    static std::vector<std::string> Rows(CSection* p)
    {
        std::vector<std::string> as;
        for (long i = 0; i < p->m_pBilingualRefs->GetItemCount(); ++i)
            as.push_back(std::string(p->m_pBilingualRefs->GetItemText(i).utf8_str()) + "=" +
                         std::to_string(p->m_pBilingualRefs->GetItemData(i)));
        return as;
    }
    // A null entry gives ID 0, the form in which Rows() shows the separator line.
    static std::string Row(const std::wstring& sText, tcEntry* e)
    {
        return std::string(wxString(sText).utf8_str()) + "=" + std::to_string(e ? e->GetID() : 0);
    }
    // Exact matches appear with the label the entry list uses, so the expected text is taken from
    // the window. Loose matches are expected with their plain lemma sign, through Row().
    static std::string Label(CSection* p, tcEntry* e)
    {
        std::wstring s;
        p->GetEntryListLabel(s, e, true);
        return Row(s, e);
    }
    // Sends the selection event straight to the handler without selecting anything in the list, so
    // even rows that do not exist, such as -1 or 9, can be tried. The handler has run when this
    // returns.
    static void SelectRow(CSection* p, long nRow)
    {
        wxListEvent ev(wxEVT_LIST_ITEM_SELECTED, ID_SECTION_BILINGUALREFS);
        ev.m_itemIndex = nRow;
        ev.SetEventObject(p->m_pBilingualRefs);
        p->m_pBilingualRefs->GetEventHandler()->ProcessEvent(ev);
    }
    static size_t Count(const std::string& s, const std::string& sPart)
    {
        size_t n = 0;
        for (size_t i = s.find(sPart); i != std::string::npos; i = s.find(sPart, i + 1))
            ++n;
        return n;
    }

    using tcExportFixture = qtest::tcExportFixture;
    tcElement *pTE = nullptr, *pGloss = nullptr;
    tcAttribute* pTEText = nullptr;
};
} // namespace

// Covers the order of the list: exact matches in the order of the TEs, then the separator, then
// the loose ones. An entry named several times, exactly or loosely, gets one row.
TEST_F(tcBilingualTest, ExactMatchesThenSeparatorThenLooseMatchesEachListedOnce)
{
    tcExportFixture& f = Bilingual();
    tcEntry* pPomme1 = f.AddEntry(f.pSection2, L"pomme", 1);
    tcEntry* pPomme2 = f.AddEntry(f.pSection2, L"pomme", 2);
    tcEntry* pFruit = f.AddEntry(f.pSection2, L"fruit");
    tcEntry* pLoose = f.AddEntry(f.pSection2, L"pommé");
    tcEntry* pLooseFruit = f.AddEntry(f.pSection2, L"frUit");
    f.AddEntry(f.pSection2, L"poire");
    // The loose look-up searches the sort method's order, so the variants
    // sort next to what they loosely equal.
    ASSERT_NE(f.pSection2->CmpLemmaSignsSS(L"pommé", L"pomme"), 0) << "the sort method tells them apart";
    ASSERT_NE(f.pSection2->CmpLemmaSignsSS(L"frUit", L"fruit"), 0);
    // Two homonyms through one TE; "fruit" through two TEs and the gloss;
    // an empty TE and a TE without value name nothing.
    tcEntry* pApple = WithTEs(f.Find(f.pSection1, L"apple"), {L"pomme", L"fruit", L"", nullptr, L"fruit"}, L"fruit");
    WithTEs(f.Find(f.pSection1, L"cherry"), {L"%Bpomme%b"});
    OpenFrame();
    CSection* p1 = OpenSection(&f.doc, f.pSection1);
    CSection* p2 = OpenSection(&f.doc, f.pSection2);
    ASSERT_NE(p1->m_pBilingualRefs, nullptr);

    p1->SetSelectedEntry(pApple->GetID());
    const std::string sSep = Row(g_sBilingualRefsSeparator, nullptr);
    // "fruit" is named by two TEs and the gloss but has one row, and both homonyms of "pomme" come
    // from a single TE. "poire" is named by nothing and does not appear.
    EXPECT_EQ(Rows(p1), (std::vector<std::string>{Label(p1, pPomme1), Label(p1, pPomme2), Label(p1, pFruit), sSep,
                                                 Row(L"pommé", pLoose), Row(L"frUit", pLooseFruit)}));

    // Markup in a TE is ignored by both look-ups.
    p1->SetSelectedEntry(f.Find(f.pSection1, L"cherry")->GetID());
    EXPECT_EQ(Rows(p1), (std::vector<std::string>{Label(p1, pPomme1), Label(p1, pPomme2), sSep,
                                                 Row(L"pommé", pLoose)}));

    // Nothing named: the separator alone; nothing selected: no rows.
    p1->SetSelectedEntry(f.Find(f.pSection1, L"bank", 1)->GetID());
    EXPECT_EQ(Rows(p1), (std::vector<std::string>{sSep}));
    // Differs from "bank" above: that entry is selected but has no TE, which leaves the separator,
    // while with no entry even that row goes.
    p1->SetSelectedEntry(0);
    p1->RecreateBilingualRefs();
    EXPECT_TRUE(Rows(p1).empty());

    // The other direction uses the other section's own fields.
    WithTEs(pPomme1, {L"apple"});
    // The TE was added after the windows were opened; it counts because the rows are worked out on
    // selection.
    p2->SetSelectedEntry(pPomme1->GetID());
    EXPECT_EQ(Rows(p2), (std::vector<std::string>{Label(p2, pApple), sSep}));
}

TEST_F(tcBilingualTest, NoTEFieldsOrNoSortMethodOnTheOtherSideListOnlyTheSeparator)
{
    tcExportFixture& f = Bilingual();
    f.AddEntry(f.pSection2, L"pomme");
    tcEntry* pApple = WithTEs(f.Find(f.pSection1, L"apple"), {L"pomme"});
    OpenFrame();
    CSection* p1 = OpenSection(&f.doc, f.pSection1);
    CSection* p2 = OpenSection(&f.doc, f.pSection2);
    const std::vector<std::string> aSepOnly{Row(g_sBilingualRefsSeparator, nullptr)};
    g_bLinkedView = true;

    f.pSection1->m_aTEDesc.clear();
    // The TE is still in the entry, but with no field listed for the section nothing reads it.
    p1->SetSelectedEntry(pApple->GetID());
    EXPECT_EQ(Rows(p1), aSepOnly);

    // The fields are put back first, so that the missing sort method of the other side is the one
    // reason for the empty result.
    f.pSection1->m_aTEDesc = {{kBilingualTE, 1}};
    f.pSection2->SetSortMethod(nullptr);
    p1->RecreateBilingualRefs();
    EXPECT_EQ(Rows(p1), aSepOnly);
    // The linked page is still written and headed by the selected entry, but without any match
    // below.
    EXPECT_NE(p2->m_sPreviewHTML.find("[apple]"), std::string::npos);
    EXPECT_EQ(p2->m_sPreviewHTML.find("pomme"), std::string::npos) << "nothing matched, nothing shown";
}

// In the entry list's larger font the heading was cut at the side panel's
// edge ("Bilingual Referenc"): the rows take that font, the heading keeps
// the interface's.
TEST_F(tcBilingualTest, TheHeadingKeepsTheInterfaceFontAndFitsTheDefaultSidePanel)
{
    tcExportFixture& f = Bilingual();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    ASSERT_NE(p->m_pBilingualRefs, nullptr);
    const std::vector<tsUIConfig> aBefore = g_Options.m_aUIConfig;
    const wxFont gui = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // Only the size differs between the two settings: with a 10 point interface font the list gets
    // 20. A heading that followed the rows would therefore show up in the checks below.
    tsUIConfig def;
    def.m_GUID = g_guidUIItemDefault;
    def.m_sFont = gui.GetFaceName().ToStdWstring();
    def.m_fSize = static_cast<float>(gui.GetPointSize());
    tsUIConfig list = def;
    list.m_GUID = g_guidUIItemEntryList;
    list.m_fSize = static_cast<float>(gui.GetPointSize() * 2);
    g_Options.m_aUIConfig = {def, list};
    p->OnFontsChanged();
    // Put back right after use, before the next ASSERT, which could leave the test early with the
    // changed fonts still in the global options.
    g_Options.m_aUIConfig = aBefore;

    wxListCtrl* pList = p->m_pBilingualRefs;
    EXPECT_EQ(pList->GetFont().GetPointSize(), gui.GetPointSize() * 2);
    wxWindow* pHeading = nullptr;
    // Compares addresses only, so the type of the header window does not matter here.
    for (wxWindow* pChild : pList->GetChildren())
        if (static_cast<void*>(pChild) == static_cast<void*>(pList->m_headerWin))
            pHeading = pChild;
    ASSERT_NE(pHeading, nullptr);
    EXPECT_EQ(pHeading->GetFont().GetPointSize(), gui.GetPointSize());
    wxListItem heading;
    heading.SetMask(wxLIST_MASK_TEXT);
    ASSERT_TRUE(pList->GetColumn(0, heading));
    // In the rows' font the heading is wider than the list; in its own it
    // takes little more than half of that.
    const int nOwn = pHeading->GetTextExtent(heading.GetText()).GetWidth();
    const int nRows = pList->GetTextExtent(heading.GetText()).GetWidth();
    EXPECT_GT(nRows, pList->GetClientSize().GetWidth()) << heading.GetText();
    // Whole-number form of "less than two thirds". With widths of 100 and 200 it reads 300 < 400;
    // if the heading had the rows' font, it would be 600 < 400 and fail.
    EXPECT_LT(nOwn * 3, nRows * 2) << heading.GetText();
}

TEST_F(tcBilingualTest, AOneSectionDocumentHasNoListAndNothingToRebuild)
{
    tcExportFixture& f = Bilingual();
    WithTEs(f.Find(f.pSection1, L"apple"), {L"salaam"});
    // Taken out before the window is opened, so the window is built for a document with one
    // section.
    f.pRoot->RemoveChild(f.pSection2);
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    EXPECT_EQ(p->m_pBilingualRefs, nullptr);
    EXPECT_EQ(p->GetOtherSectionWindow(), nullptr);
    // With both modes on but no other window, the selection and the rebuild have nowhere to write
    // a page. No check follows; the calls just have to return normally.
    g_bLinkedView = g_bLinkedViewTE = true;
    p->SetSelectedEntry(f.Find(f.pSection1, L"apple")->GetID());
    p->RecreateBilingualRefs();
    CloseSections();
    // The section goes back into the tree once the windows are closed, so that teardown finds the
    // document as it was built.
    f.pRoot->AddChildLast(f.pSection2);
}

TEST_F(tcBilingualTest, SelectingARowSelectsItsEntryInTheOtherWindowOnly)
{
    tcExportFixture& f = Bilingual();
    tcEntry* pPomme = f.AddEntry(f.pSection2, L"pomme");
    tcEntry* pLoose = f.AddEntry(f.pSection2, L"POMME");
    tcEntry* pGone = f.AddEntry(f.pSection2, L"pommes");
    tcEntry* pApple = WithTEs(f.Find(f.pSection1, L"apple"), {L"pomme", L"pommes"});
    OpenFrame();
    CSection* p1 = OpenSection(&f.doc, f.pSection1);
    CSection* p2 = OpenSection(&f.doc, f.pSection2);
    EXPECT_EQ(p1->GetOtherSectionWindow(), p2);
    EXPECT_EQ(p2->GetOtherSectionWindow(), p1);
    p1->SetSelectedEntry(pApple->GetID());
    ASSERT_EQ(Rows(p1).size(), 4u) << "pomme, pommes, separator, POMME";
    // Kept because pGone must not be read once the entry has been deleted below.
    const unsigned nGone = pGone->GetID();

    // The order matters. Row 0 and row 3 each move the selection; then the separator (2) and the
    // indexes outside the list (-1 and 9) have to leave it on the entry of row 3.
    struct
    {
        long nRow;
        tcEntry* pExpected;
    } aCases[] = {{0, pPomme}, {3, pLoose}, {2, pLoose}, {-1, pLoose}, {9, pLoose}};
    for (const auto& c : aCases)
    {
        SelectRow(p1, c.nRow);
        EXPECT_EQ(p2->m_pSelectedEntry, c.pExpected) << c.nRow;
        EXPECT_EQ(p1->m_pSelectedEntry, pApple) << c.nRow;
    }

    // A row whose entry went away since the list was made selects nothing.
    f.pSection2->RemoveLemma(pGone);
    f.doc.DeleteTreeFromMem(pGone);
    // Confirms that the list was not rebuilt by the deletion: row 1 still carries the old ID,
    // which now leads to no entry.
    ASSERT_EQ(p1->m_pBilingualRefs->GetItemData(1), nGone);
    SelectRow(p1, 1);
    EXPECT_EQ(p2->m_pSelectedEntry, pLoose);
}

TEST_F(tcBilingualTest, AClickOnARowSelectsInTheOtherWindow)
{
    // Declared first, so it is released last, after every use of the simulated mouse.
    tcDisplayInputLock input;
    tcExportFixture& f = Bilingual();
    tcEntry* pPomme = f.AddEntry(f.pSection2, L"pomme");
    tcEntry* pApple = WithTEs(f.Find(f.pSection1, L"apple"), {L"pomme"});
    OpenFrame(std::string(), wxSize(1000, 700));
    // The two windows lie side by side, each half the frame wide. Otherwise the second could cover
    // the list that is to be clicked.
    const wxSize half(m_pFrame->GetClientSize().GetWidth() / 2, m_pFrame->GetClientSize().GetHeight());
    CSection* p1 = OpenSection(&f.doc, f.pSection1, half);
    CSection* p2 = OpenSection(&f.doc, f.pSection2, half);
    p2->Move(half.GetWidth(), 0);
    m_pFrame->Raise();
    // Lets the frame be raised and laid out before the row's position is taken.
    qtest::PumpEvents(100);
    p1->SetSelectedEntry(pApple->GetID());
    ASSERT_EQ(p1->m_pBilingualRefs->GetItemCount(), 2);
    wxRect rc;
    ASSERT_TRUE(p1->m_pBilingualRefs->GetItemRect(0, rc));
    wxUIActionSimulator sim;
    // The rectangle is relative to the list, while the simulator takes screen coordinates. The
    // point lies 20 pixels from the row's left edge and halfway down, so it falls on the row.
    sim.MouseMove(p1->m_pBilingualRefs->ClientToScreen(rc.GetPosition() + wxPoint(20, rc.GetHeight() / 2)));
    qtest::PumpEvents(50);
    sim.MouseClick();
    qtest::PumpUntil([&] { return p2->m_pSelectedEntry == pPomme; });
    EXPECT_EQ(p2->m_pSelectedEntry, pPomme);
    EXPECT_EQ(p1->m_pSelectedEntry, pApple);
}

TEST_F(tcBilingualTest, LinkedViewShowsTheMatchesInTheOtherPreview)
{
    tcExportFixture& f = Bilingual();
    tcEntry* pPomme = f.AddEntry(f.pSection2, L"pomme");
    f.AddSense(pPomme, L"ein Apfel");
    tcEntry* pLoose = f.AddEntry(f.pSection2, L"pommE");
    f.AddSense(pLoose, L"grosse Apfel");
    f.AddEntry(f.pSection2, L"poire");
    tcEntry* pApple = WithTEs(f.Find(f.pSection1, L"apple"), {L"pomme"});
    // Characters with a meaning in HTML, to show that the heading is escaped.
    pApple->SetLemmaSign(L"apple <&>");
    // A face name with quotes must not end the attribute it is written in.
    const std::wstring sFace = L"Odd\" onmouseover=\"x";
    // The list of known faces holds lower-case names, while the style below uses "Odd" with a
    // capital.
    g_FontFacesLower.insert(kOddFace);
    g_App.AppSetDoc(&f.doc);
    tcStyleAttribute* pLemmaStyle = f.pStyles->FindAttributeStyle(f.pEntryElement, f.pLemma);
    // The style set need not have a style for the lemma sign; one is then added, so that the font
    // can be set either way.
    if (!pLemmaStyle)
    {
        pLemmaStyle = new tcStyleAttribute;
        pLemmaStyle->pElement = f.pEntryElement;
        pLemmaStyle->pAttribute = f.pLemma;
        f.pStyles->AddStyle(pLemmaStyle);
    }
    pLemmaStyle->sFont = sFace;

    OpenFrame();
    CSection* p1 = OpenSection(&f.doc, f.pSection1);
    CSection* p2 = OpenSection(&f.doc, f.pSection2);
    // A marker instead of a real page: if the text is unchanged, nothing was written to the
    // preview.
    p2->m_sPreviewHTML = "ordinary page";
    p1->SetSelectedEntry(pApple->GetID());
    EXPECT_EQ(p2->m_sPreviewHTML, "ordinary page") << "no page while both modes are off";

    g_bLinkedView = true;
    p1->RecreateBilingualRefs();
    const std::string& s = p2->m_sPreviewHTML;
    // The quotes of the face name must come out as &quot; and the lemma's <&> as &lt;&amp;&gt;; a
    // raw quote would end the face attribute early.
    EXPECT_NE(s.find("<b><font face=\"Odd&quot; onmouseover=&quot;x\" size=\"+2\">[apple &lt;&amp;&gt;]</font></b><p>"),
              std::string::npos)
        << s;
    const size_t nExact = s.find("ein Apfel"), nInexact = s.find("<br><b>Inexact matches:</b><br>");
    ASSERT_NE(nExact, std::string::npos) << s;
    ASSERT_NE(nInexact, std::string::npos) << s;
    EXPECT_LT(nExact, nInexact);
    EXPECT_GT(s.find("grosse Apfel"), nInexact);
    EXPECT_EQ(s.find("poire"), std::string::npos);
    EXPECT_EQ(s.find("TE-Linked-View"), std::string::npos);
    // 14 is the length of "</body></html>", so the page has to end there with nothing after it.
    EXPECT_EQ(s.substr(s.size() - 14), "</body></html>");
    EXPECT_EQ(p1->m_sPreviewHTML.find("Inexact matches"), std::string::npos) << "only the other window's page";
}

TEST_F(tcBilingualTest, TELinkedViewListsTheOtherSidesEntriesNamingThisOne)
{
    tcExportFixture& f = Bilingual();
    // The match is on the second TE, so the search must not stop at the first.
    tcEntry* pPomme = WithTEs(f.AddEntry(f.pSection2, L"pomme"), {L"fruit", L"apple"});
    f.AddSense(pPomme, L"sense of pomme");
    tcEntry* pMarked = WithTEs(f.AddEntry(f.pSection2, L"malus"), {L"%Bapple%b"});
    f.AddSense(pMarked, L"sense of malus");
    tcEntry* pOther = WithTEs(f.AddEntry(f.pSection2, L"poire"), {L"pear", L""});
    f.AddSense(pOther, L"sense of poire");
    // Differs from "apple" in case only. The ASSERT below makes sure the sort method sees a
    // difference, so this entry must stay out of the page.
    tcEntry* pCase = WithTEs(f.AddEntry(f.pSection2, L"pommier"), {L"Apple"});
    f.AddSense(pCase, L"sense of pommier");
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    ASSERT_NE(f.pSection1->CmpLemmaSignsSS(L"Apple", L"apple"), 0);
    tcBilingualLoadAllIO io;
    g_App.AppSetIO(&io);
    OpenFrame();
    CSection* p1 = OpenSection(&f.doc, f.pSection1);
    CSection* p2 = OpenSection(&f.doc, f.pSection2);
    g_bLinkedViewTE = true;
    p1->SetSelectedEntry(pApple->GetID());
    p1->RecreateBilingualRefs();
    // Entries of the other side are found through a full load. The number is a lower bound, since
    // selecting and rebuilding may each load.
    EXPECT_GE(io.nLoadAll, 1);
    {
        const std::string& s = p2->m_sPreviewHTML;
        const size_t nHead = s.find("<br><b>TE-Linked-View matches:</b><br>");
        ASSERT_NE(nHead, std::string::npos) << s;
        const size_t nPomme = s.find("sense of pomme"), nMalus = s.find("sense of malus");
        // A missing "malus" text would be npos, the largest value, and fail the next comparison; a
        // missing "pomme" text is caught by the count.
        EXPECT_LT(nHead, nMalus);
        EXPECT_LT(nMalus, nPomme) << "in section order";
        EXPECT_EQ(Count(s, "sense of pomme"), 1u) << "two TEs, one match";
        EXPECT_EQ(s.find("sense of poire"), std::string::npos);
        EXPECT_EQ(s.find("sense of pommier"), std::string::npos);
        EXPECT_EQ(s.find("Inexact matches"), std::string::npos);
    }

    // Without a sort method here the texts themselves decide, markup
    // removed: not every entry with a TE.
    f.pSection1->SetSortMethod(nullptr);
    p1->RecreateBilingualRefs();
    {
        const std::string& s = p2->m_sPreviewHTML;
        EXPECT_NE(s.find("sense of pomme"), std::string::npos) << s;
        EXPECT_NE(s.find("sense of malus"), std::string::npos);
        EXPECT_EQ(s.find("sense of poire"), std::string::npos);
        // "Apple" is not "apple" as plain text either, so the result is the same as with the sort
        // method.
        EXPECT_EQ(s.find("sense of pommier"), std::string::npos);
    }
}

TEST_F(tcBilingualTest, TELinkedViewReportsACancelledLoadAnEmptySideAndALostEntry)
{
    tcExportFixture& f = Bilingual();
    tcEntry* pPomme = WithTEs(f.AddEntry(f.pSection2, L"pomme"), {L"apple"});
    f.AddSense(pPomme, L"sense of pomme");
    tcEntry* pApple = WithTEs(f.Find(f.pSection1, L"apple"), {L"pomme"});
    tcBilingualLoadAllIO io;
    g_App.AppSetIO(&io);
    OpenFrame();
    CSection* p1 = OpenSection(&f.doc, f.pSection1);
    CSection* p2 = OpenSection(&f.doc, f.pSection2);
    g_bLinkedViewTE = true;
    p1->SetSelectedEntry(pApple->GetID());
    const std::string sCancelled = "<br><b>TE-Linked-View: Cancelled</b><br>";

    // Either signal is enough for the cancelled page: the flag although the load succeeded, or the
    // failure without the flag.
    struct
    {
        const char* sCase;
        bool bCancel, bOK;
    } aCases[] = {{"cancelled", true, true}, {"failed", false, false}};
    for (const auto& c : aCases)
    {
        io.bCancel = c.bCancel;
        io.bOK = c.bOK;
        // Emptied each time, so that the message of the previous case cannot satisfy the check.
        p2->m_sPreviewHTML.clear();
        p1->RecreateBilingualRefs();
        EXPECT_NE(p2->m_sPreviewHTML.find(sCancelled), std::string::npos) << c.sCase;
        EXPECT_EQ(p2->m_sPreviewHTML.find("sense of pomme"), std::string::npos) << c.sCase;
    }
    io.bCancel = false;
    io.bOK = true;

    // The selected entry deleted by the load: a warning, the rows stay, no
    // page.
    io.fDuringLoad = [&] {
        // The entry is only taken out of its section, not freed, so it can be inserted again
        // further down. The hook clears itself so that later loads do not remove it a second time.
        f.pSection1->RemoveLemma(pApple);
        io.fDuringLoad = nullptr;
    };
    p2->m_sPreviewHTML = "ordinary page";
    p1->RecreateBilingualRefs();
    EXPECT_EQ(p2->m_sPreviewHTML, "ordinary page");
    // "pomme" and the separator.
    EXPECT_EQ(p1->m_pBilingualRefs->GetItemCount(), 2);
    f.pSection1->InsertEntry(pApple);
    p1->SetSelectedEntry(pApple->GetID(), true);

    // An empty other side.
    tcEntry* pSalaam = f.Find(f.pSection2, L"salaam");
    // "pomme" and the fixture's own "salaam" are all this section holds; the ASSERT below checks
    // that nothing is left.
    f.pSection2->RemoveLemma(pPomme);
    f.pSection2->RemoveLemma(pSalaam);
    ASSERT_EQ(f.pSection2->GetNumEntries(), 0);
    ASSERT_EQ(p1->m_pSelectedEntry, pApple);
    p1->RecreateBilingualRefs();
    // Both answers of the IO are back to success here, so the message comes from the empty section
    // and not from the load.
    EXPECT_NE(p2->m_sPreviewHTML.find(sCancelled), std::string::npos);
    // Entries taken out are put back so that they belong to the document again at teardown.
    f.pSection2->InsertEntry(pPomme);
    f.pSection2->InsertEntry(pSalaam);
    EXPECT_NE(Log().find("Selected entry appears to have been deleted while generating linked view"),
              std::string::npos);
}

TEST_F(tcBilingualTest, BothViewsSideBySideLookRight)
{
    tcExportFixture& f = Bilingual();
    tcEntry* pPomme = WithTEs(f.AddEntry(f.pSection2, L"pomme", 1), {L"apple"});
    f.AddSense(pPomme, L"un fruit rond");
    f.AddSense(f.AddEntry(f.pSection2, L"pomme", 2), L"pomme de terre");
    f.AddSense(f.AddEntry(f.pSection2, L"pommé"), L"variante");
    tcEntry* pApple = WithTEs(f.Find(f.pSection1, L"apple"), {L"pomme"}, L"pommé");
    OpenFrame(std::string(), wxSize(1200, 700));
    const wxSize half(m_pFrame->GetClientSize().GetWidth() / 2, m_pFrame->GetClientSize().GetHeight());
    CSection* p1 = OpenSection(&f.doc, f.pSection1, half);
    CSection* p2 = OpenSection(&f.doc, f.pSection2, half);
    p2->Move(half.GetWidth(), 0);
    g_bLinkedView = g_bLinkedViewTE = true;
    p1->SetSelectedEntry(pApple->GetID());
    p1->RecreateBilingualRefs();
    qtest::PumpEvents(300);
    // Two homonyms of "pomme", then "pommé", which the gloss names exactly, then the separator.
    // "pommé" also equals "pomme" loosely but is already listed, so no row follows the separator.
    EXPECT_EQ(p1->m_pBilingualRefs->GetItemCount(), 4);
    EXPECT_NE(p2->m_sPreviewHTML.find("TE-Linked-View matches"), std::string::npos);
    // The picture is saved only when the variable is set; without it the test ends with the checks
    // above.
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
    {
        EXPECT_TRUE(qtest::SaveScreenshot((std::string(sDir) + "/bilingual-linked-views.png").c_str()));
    }
}

TEST_F(tcBilingualTest, TheViewMenuTogglesTheLinkedViewOfTheSelectedSection)
{
    tcExportFixture& f = Bilingual();
    tcEntry* pPomme = f.AddEntry(f.pSection2, L"pomme");
    f.AddSense(pPomme, L"un fruit rond");
    tcEntry* pApple = WithTEs(f.Find(f.pSection1, L"apple"), {L"pomme"});
    OpenFrame();
    CSection* p1 = OpenSection(&f.doc, f.pSection1);
    CSection* p2 = OpenSection(&f.doc, f.pSection2);
    p1->SetSelectedEntry(pApple->GetID());
    p1->m_pEntryList->SetFocus();
    qtest::PumpEvents(50);
    // The command acts on the selected section, so the first one is chosen; its matches then go to
    // the second window's preview.
    g_App.SetSelectedSection(0);
    // Makes sure the text is not there beforehand, so that finding it later shows the command's
    // effect.
    ASSERT_EQ(p2->m_sPreviewHTML.find("un fruit rond"), std::string::npos);

    wxCommandEvent toggle(wxEVT_MENU, 26058);
    // wxPostEvent() queues a copy, so nothing happens until events are pumped, and the same object
    // can be posted again below.
    wxPostEvent(m_pFrame, toggle);
    qtest::PumpUntil([&] { return g_bLinkedView; });
    ASSERT_TRUE(g_bLinkedView);
    EXPECT_NE(p2->m_sPreviewHTML.find("un fruit rond"), std::string::npos);
    EXPECT_NE(p2->m_sPreviewHTML.find("[apple]"), std::string::npos);

    // Off again: the other window asks for its own page, which its next
    // idle builds.
    wxPostEvent(m_pFrame, toggle);
    qtest::PumpUntil([&] { return !g_bLinkedView; });
    EXPECT_FALSE(g_bLinkedView);
    EXPECT_TRUE(p2->m_bRefreshPreview);
    // Sent by hand so that the page is rebuilt at once; the heading of the linked page must then
    // be gone.
    wxIdleEvent idle;
    p2->GetEventHandler()->ProcessEvent(idle);
    EXPECT_EQ(p2->m_sPreviewHTML.find("[apple]"), std::string::npos);
}
