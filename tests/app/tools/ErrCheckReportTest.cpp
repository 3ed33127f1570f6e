// The document error check and its report: the walks on generated
// sections, the page fragments, the privilege gates of the fix links, the
// repair and filter links of a real section window, and the frame command.
#include "vkErrCheckTestDoc.h"
#include "services/vkServiceHooks.h"
#include "vkScreenshot.h"
#include "../../support/vkSectionFixture.h"

#include "model/vkHighlight.h"
#include "foundation/vkLinkToken.h"
#include "foundation/vkPlatformLinux.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkUtils.h"
#include "io/vkIORegistry.h"
#include "model/vkUser.h"
#include "panels/Section_Search.h"
#include "preview/vkSectionPreview.h"
#include "services/vkUsageLog.h"
#include "tools/vkErrCheck.h"

#include <wx/html/htmlwin.h>
#include <wx/notebook.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>

using qerrcheck::tcCheckDoc;

namespace
{
// Tests the check in three layers: the walks that fill a set of lists, the HTML made from those
// lists, and real section windows that run both and react to the links in the page. The first two
// need no window; they walk a document once and can then build the report again under other
// rights. Pages are judged by counting or finding fragments, and lemma signs of the form zq plus a
// number make entries easy to pick out. Scripted progress objects decide when a walk is cancelled.
// The fixtures change global state in g_App and reset it in TearDown.
size_t Count(const std::string& s, const std::string& sPart)
{
    size_t n = 0;
    // Moves on by one character after a hit, so overlapping hits count too: "aa" is found twice in
    // "aaa".
    for (size_t p = s.find(sPart); p != std::string::npos; p = s.find(sPart, p + 1))
        ++n;
    return n;
}

// Answers the updates from a script: false from the given value on.
class tcScriptedProgress : public tcProgress
{
public:
    // By default each value from nCancelAt upwards is refused, so 0 cancels at the very first
    // update. With bOnlyThere just that one value is refused. The vector behind pSeen is not owned
    // and must outlive the object; null records nothing.
    explicit tcScriptedProgress(unsigned nCancelAt, bool bOnlyThere = false, std::vector<unsigned>* pSeen = nullptr)
        : m_nCancelAt(nCancelAt), m_bOnlyThere(bOnlyThere), m_pSeen(pSeen)
    {
    }
    bool Update(unsigned nValue, const std::wstring&) override
    {
        // Recorded before the answer, so that refused updates are seen as well.
        if (m_pSeen)
            m_pSeen->push_back(nValue);
        if (m_bOnlyThere)
            return nValue != m_nCancelAt;
        // With nCancelAt 90, the value 10 lets the walk go on and 90 stops it.
        return nValue < m_nCancelAt;
    }
    unsigned m_nCancelAt;
    bool m_bOnlyThere;
    std::vector<unsigned>* m_pSeen;
};

// The distinct lemma signs of the form "zq<number>" in the text.
size_t DistinctLemmas(const std::string& s)
{
    // The set counts a lemma sign once however often the page shows it: "zq1 zq10 zq1" gives 2,
    // since the expression takes all the digits that follow.
    std::set<std::string> set;
    const std::regex re("zq[0-9]+");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), re); it != std::sregex_iterator(); ++it)
        set.insert(it->str());
    return set.size();
}

// The lists are passed in ready made, so the same findings can be rendered again after rights or
// the data source have changed. Without a window the report is still built.
std::string Report(tcCheckDoc& t, tsErrorCheckLists& lists, CSection* pWindow = nullptr)
{
    std::string s;
    tBuildErrorCheckReport(pWindow, &t.d.doc, lists, s);
    return s;
}
} // namespace

// Keeps the program from asking the user anything while a test runs. The flag is global, so
// TearDown clears it for the tests that follow.
class ErrCheckWalks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qtest::LoadEnglishCatalogueOnce();
        g_App.SetNoUserInteraction(true);
    }
    void TearDown() override { g_App.SetNoUserInteraction(false); }
};

TEST_F(ErrCheckWalks, SoundSectionGivesElevenGreyZeroLines)
{
    tcCheckDoc t;
    // The document's own default for this attribute holds redundant blanks, which would give each
    // entry a whitespace fault that the test does not intend.
    t.pFixed->SetDefault(L"fixed");
    for (int i = 0; i < 5; ++i)
        t.TE(t.Child(t.Entry((L"zq" + std::to_wstring(i)).c_str()), 5), (L"te" + std::to_wstring(i)).c_str());
    tsErrorCheckLists lists;
    tRunErrorCheckWalks(&t.d.doc, t.pSection, lists, nullptr);
    EXPECT_EQ(lists.Total(), 0u);
    const std::string s = Report(t, lists);
    // A category without findings is a plain grey line: it has no link, and further down there is
    // no anchor for it.
    EXPECT_EQ(Count(s, "<br><font color=\"#B0B0B0\">"), 11u);
    EXPECT_EQ(Count(s, "</font>: 0"), 11u);
    EXPECT_EQ(Count(s, "<a name="), 0u);
    EXPECT_NE(s.find(tToUTF8(tLocText("ERRORCHECK_FOUND")) + " 0"), std::string::npos);
    EXPECT_EQ(s.find("FILTER/"), std::string::npos);
    EXPECT_EQ(s.substr(s.size() - 14), "</body></html>");
    // The row of underscores separates the summary from the details. If it were missing, substr
    // would throw instead of letting the test pass.
    EXPECT_EQ(DistinctLemmas(s.substr(s.find("_____"))), 0u);
}

TEST_F(ErrCheckWalks, EveryCategoryCountsItsRecords)
{
    tcCheckDoc t;
    t.pFixed->SetDefault(L"fixed");
    // pa: one entry with two parse errors counts once.
    tcEntry* pParse = t.Entry(L"zq1");
    tcNode* pSense = t.Child(pParse, 5);
    pSense->AddChildLast(new tcErrorNode());
    pSense->AddChildLast(new tcErrorNode());
    // ue: two undefined references in one node count twice.
    t.Text(t.TE(t.Child(t.Entry(L"zq2"), 5), L"x"), L"&a; &b;");
    // ed: a definition without text; el: an entry without anything.
    t.Child(t.Child(t.Entry(L"zq3"), 5), 10);
    // The fixed default and the change stamp are both blanked, so that the entry made next carries
    // no text at all.
    t.pFixed->SetDefault(L"");
    // Allocated directly, because t.Entry would give it a lemma sign. Type 4 is the entry type,
    // which makes the cast valid.
    tcEntry* pEmpty = static_cast<tcEntry*>(t.d.doc.AllocateElementByID(4, true, false));
    pEmpty->SetAttributeS(t.pChanged, L"");
    t.pSection->AddChildLast(pEmpty);
    // bm, rw, dt.
    t.Entry(L"zq4")->SetAttributeS(t.pNotes, L"(open");
    t.Entry(L"zq5")->SetAttributeS(t.pNotes, L"two  blanks");
    tcNode* pDup = t.Child(t.Entry(L"zq6"), 5);
    t.TE(pDup, L"same");
    t.TE(pDup, L"same");
    // bc: a text child where none is allowed (and the one in a TE above).
    t.Text(t.Child(t.Entry(L"zq7"), 5), L"loose");

    tsErrorCheckLists lists;
    tRunErrorCheckWalks(&t.d.doc, t.pSection, lists, nullptr);
    EXPECT_EQ(lists.pa, std::vector<tcNode*>{pParse});
    ASSERT_EQ(lists.paFirstError.size(), 1u);
    // This list runs parallel to pa and holds the first parse error found in each of its entries.
    EXPECT_EQ(lists.paFirstError[0], pSense->GetChild(0));
    EXPECT_EQ(lists.ue.size(), 2u);
    EXPECT_EQ(lists.ed.size(), 1u);
    EXPECT_EQ(lists.el, std::vector<tcNode*>{pEmpty});
    EXPECT_EQ(lists.bm.size(), 1u);
    EXPECT_EQ(lists.rw.size(), 1u);
    EXPECT_EQ(lists.dt.size(), 1u);
    ASSERT_EQ(lists.bc.size(), 2u);
    EXPECT_EQ(lists.bc[0].nNodeClass, NODE_TEXTNODE);
    EXPECT_EQ(lists.bc[1].nNodeClass, NODE_TEXTNODE);
    EXPECT_TRUE(lists.ir.empty());
    // The sum is pa 1, ue 2, ed 1, el 1, bm 1, rw 1, dt 1 and bc 2, which makes 10.
    EXPECT_EQ(lists.Total(), 10u);

    const std::string s = Report(t, lists);
    EXPECT_NE(s.find("<b>: 2</b>"), std::string::npos);
    // The filter links of the two categories that have a filter.
    EXPECT_NE(s.find("(<a href=\"vantor://FILTER/tcFilterMarkupOrBracketError\">"), std::string::npos);
    EXPECT_NE(s.find("(<a href=\"vantor://FILTER/tcFilterRedundantWhitespace\">"), std::string::npos);
    // The text child: the element, "-&gt;" and the text-node name, without
    // a repair link, in the box and in the detail line.
    const std::string sTextNode = tToUTF8(tLocText("TEXTNODE"));
    EXPECT_NE(s.find("1 : Sense-&gt;" + sTextNode + "<br>"), std::string::npos);
    EXPECT_NE(s.find(" <b>(Invalid child type in DTD: Sense-&gt;" + sTextNode + ")</b><br>"), std::string::npos);
    EXPECT_EQ(s.find("FIX_MISSINGCHILDRELATIONINDTD"), std::string::npos);
    // Each category with findings has an anchor under its code, which is the target of its link in
    // the summary.
    for (const char* sCode : {"bc", "pa", "ue", "ed", "el", "bm", "rw", "dt"})
        EXPECT_NE(s.find(std::string("<a name=\"") + sCode + "\">"), std::string::npos) << sCode;
    EXPECT_EQ(s.find("<a name=\"ir\">"), std::string::npos);
}

TEST_F(ErrCheckWalks, AtMostFourHundredItemsAreRendered)
{
    // Tests both sides of the limit: 400 items are shown without a note, and 401 are cut to 400
    // with one.
    for (int nItems : {400, 401})
    {
        tcCheckDoc t;
        t.pFixed->SetDefault(L"fixed");
        // One undefined reference per entry, so the number of items equals the number of lemma
        // signs to be expected.
        for (int i = 0; i < nItems; ++i)
            t.Text(t.TE(t.Child(t.Entry((L"zq" + std::to_wstring(i)).c_str()), 5), L""), L"&u;");
        tsErrorCheckLists lists;
        tRunErrorCheckWalks(&t.d.doc, t.pSection, lists, nullptr);
        // The lists themselves are not cut; the limit applies when the page is written.
        ASSERT_EQ(lists.ue.size(), static_cast<size_t>(nItems));
        const std::string s = Report(t, lists);
        const std::string sDetail = s.substr(s.find("_____"));
        // The text child of a TE is a child-relation finding as well, so an entry can appear under
        // two headings. Counting distinct lemma signs keeps that from changing the result.
        EXPECT_EQ(DistinctLemmas(sDetail), 400u) << nItems;
        const bool bCut = sDetail.find("(Showing only 400)") != std::string::npos;
        EXPECT_EQ(bCut, nItems == 401);
    }
}

TEST_F(ErrCheckWalks, CancelKeepsTheDTDWalksAndStopsEveryOtherCheck)
{
    tcCheckDoc t;
    // Each entry gets four kinds of fault: a double blank and an open bracket in its notes, and a
    // text child in a sense that is both disallowed there and an undefined reference.
    for (int i = 0; i < 250; ++i)
    {
        tcEntry* p = t.Entry((L"zq" + std::to_wstring(i)).c_str());
        p->SetAttributeS(t.pNotes, L"a  b (");
        t.Text(t.Child(p, 5), L"&u;");
    }
    // Cancelled at the first update.
    {
        std::vector<unsigned> anSeen;
        // With 0 as the limit no value is small enough, so each update is refused.
        tcScriptedProgress progress(0, false, &anSeen);
        tsErrorCheckLists lists;
        tRunErrorCheckWalks(&t.d.doc, t.pSection, lists, &progress);
        EXPECT_EQ(lists.bc.size(), 250u);
        // The total equals the child-relation findings alone, so the other lists must be empty.
        EXPECT_EQ(lists.Total(), 250u);
        // Once cancelled, the walk sends no updates for the entries in between, just the closing
        // 90.
        EXPECT_EQ(anSeen, (std::vector<unsigned>{10, 90}));
    }
    // Cancelled during the walk: the entries examined so far keep every
    // finding, the rest only their DTD findings.
    {
        struct tcThird : tcProgress
        {
            int nCalls = 0;
            // Allows two updates and refuses from the third on, whatever their values are.
            bool Update(unsigned, const std::wstring&) override { return ++nCalls < 3; }
        } progress;
        tsErrorCheckLists lists;
        tRunErrorCheckWalks(&t.d.doc, t.pSection, lists, &progress);
        EXPECT_EQ(lists.bc.size(), 250u);
        EXPECT_GE(lists.rw.size(), 1u);
        // The bounds leave open at which entry the third update comes, as long as the walk stops
        // well before the 250th.
        EXPECT_LE(lists.rw.size(), 101u);
        // Equal sizes show that an entry is examined by all three of these checks or by none of
        // them.
        for (size_t n : {lists.ue.size(), lists.bm.size()})
            EXPECT_EQ(n, lists.rw.size());
    }
}

TEST_F(ErrCheckWalks, ProgressFollowsTheEntriesWalked)
{
    tcCheckDoc t;
    const unsigned nEntries = 450;
    for (unsigned i = 0; i < nEntries; ++i)
        t.Text(t.Child(t.Entry((L"zq" + std::to_wstring(i)).c_str()), 5), L"loose");
    // Each entry has one text child where none is allowed.
    struct tcRecording : tcProgress
    {
        // Set before the walk starts, because Update reads the list while it is being filled.
        tsErrorCheckLists* pLists = nullptr;
        std::vector<std::pair<unsigned, size_t>> aSeen;
        bool Update(unsigned nValue, const std::wstring&) override
        {
            // Each entry adds one child-relation finding, so the size of that list tells how many
            // entries have been done at the moment of the update.
            aSeen.emplace_back(nValue, pLists->bc.size());
            return true;
        }
    } progress;
    tsErrorCheckLists lists;
    progress.pLists = &lists;
    tRunErrorCheckWalks(&t.d.doc, t.pSection, lists, &progress);
    ASSERT_EQ(lists.bc.size(), nEntries);
    ASSERT_GE(progress.aSeen.size(), 6u);
    unsigned nLast = 0;
    for (const auto& [nValue, nDone] : progress.aSeen)
    {
        EXPECT_GE(nValue, nLast);
        // The walk covers the range from 10 to 90. After 225 of 450 entries the value may be at
        // most 10 + 80 * 225 / 450 = 50; the division rounds down, so 100 entries allow 27.
        EXPECT_LE(nValue, 10 + 80 * nDone / nEntries) << "ahead of the work at " << nDone << " entries";
        nLast = nValue;
    }
    EXPECT_EQ(progress.aSeen.back().first, 90u);
}

TEST_F(ErrCheckWalks, EmptyDefinitionsOnlyInADictionary)
{
    for (bool bTermbase : {false, true})
    {
        tcCheckDoc t;
        // The type property in the document's settings is what turns the dictionary into a
        // termbase for the check.
        if (bTermbase)
            t.d.doc.GetProperties()->SetProperty(tTYPE_STRING, L"Document", L"Type", L"Terminology");
        t.Child(t.Child(t.Entry(L"zq1"), 5), 10);
        // A definition with text stands beside the empty one, so a count of 1 shows that just the
        // empty one is reported.
        tcNode* pFilled = t.Child(t.Child(t.Entry(L"zq2"), 5), 10);
        pFilled->SetAttributeS(t.pDef, L"meaning");
        tsErrorCheckLists lists;
        tRunErrorCheckWalks(&t.d.doc, t.pSection, lists, nullptr);
        EXPECT_EQ(lists.ed.size(), bTermbase ? 0u : 1u) << bTermbase;
    }
    // A definition type without attribute 1 is never empty.
    tcCheckDoc t;
    // Giving the definition's attribute another ID leaves the type without an attribute 1, and it
    // is by that ID that the check looks for the text.
    t.pDef->SetID(2);
    t.Child(t.Child(t.Entry(L"zq1"), 5), 10);
    tsErrorCheckLists lists;
    tRunErrorCheckWalks(&t.d.doc, t.pSection, lists, nullptr);
    EXPECT_TRUE(lists.ed.empty());
}

TEST_F(ErrCheckWalks, FixLinksFollowPrivilegesAndTheDataSource)
{
    tcCheckDoc t;
    // A child type the DTD does not allow, and a blank to repair.
    tcElement* pStray = qnode::AddType(*t.pDTD, L"Stray", 40);
    tcEntry* pEntry = t.Entry(L"zq1");
    t.Child(pEntry, 40);
    pEntry->SetAttributeS(t.pNotes, L" x");
    tsErrorCheckLists lists;
    tRunErrorCheckWalks(&t.d.doc, t.pSection, lists, nullptr);
    ASSERT_EQ(lists.bc.size(), 1u);
    EXPECT_EQ(lists.bc[0].pChildElement, pStray);
    // The repair links end in this token, so the expected links are put together from the current
    // value.
    const std::string sToken = tToUTF8(tLinkTokenSuffix());

    std::string s = Report(t, lists);
    // The two numbers are type IDs, first the parent and then the child: 4 is the entry and 40 the
    // stray type.
    EXPECT_NE(s.find("<a href=\"vantor://FIX_MISSINGCHILDRELATIONINDTD_wqcmdsep_4,40/" + sToken + "\">"),
              std::string::npos);
    // The link appears twice, once in the summary box and once in the detail line.
    EXPECT_EQ(Count(s, "FIX_MISSINGCHILDRELATIONINDTD"), 2u);
    EXPECT_NE(s.find("[FIX IN DTD]"), std::string::npos);
    // One link repairs all the entries listed, the other names a single entry by its ID.
    EXPECT_NE(s.find("vantor://FIX_REDUNDANTWHITESPACE_wqcmdsep_ALL/" + sToken + "\""), std::string::npos);
    EXPECT_NE(s.find("vantor://FIX_REDUNDANTWHITESPACE_wqcmdsep_" + std::to_string(pEntry->GetID()) + "/" +
                     sToken + "\"><font color=\"#"),
              std::string::npos);
    EXPECT_NE(s.find("FILTER_CHILD_NUM_wqcmdsep_4,40,1,1/"), std::string::npos);

    // A data source with entry check-out: no DTD repairs, the rest stays.
    const _tGUID guid = {{0xE7, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD,
                          0xEE, 0x01}};
    g_pIORegistry->RegisterIO(guid, 0x100, L"errcheck_checkout", L"Check-out source",
                              [](void) -> tcIO* { return new tcNamedIO("x"); }, nullptr);
    tcNamedIO io("checked out");
    io.SetDatasourceType(guid);
    // The global keeps a pointer to a local object, so it is set back to null as soon as the
    // report is built, before a check can end the test early.
    g_App.AppSetIO(&io);
    s = Report(t, lists);
    g_App.AppSetIO(nullptr);
    g_pIORegistry->Unregister(guid);
    EXPECT_EQ(s.find("FIX_MISSINGCHILDRELATIONINDTD"), std::string::npos);
    EXPECT_EQ(s.find("[FIX IN DTD]"), std::string::npos);
    // Filter links change no data and stay in the page whatever the rights or the data source.
    EXPECT_NE(s.find("FILTER_CHILD_NUM_wqcmdsep_4,40,1,1/"), std::string::npos);
    EXPECT_NE(s.find("FIX_REDUNDANTWHITESPACE"), std::string::npos);

    // User management on and nobody logged on: no right to either repair.
    tcUserManager* pUsers = t.d.doc.GetUserManager();
    pUsers->AddUser(L"anna", L"pw", L"Anna", L"", nullptr);
    // Switched on without a logon, so there is no current user from whom a right could come.
    pUsers->SetEnabled(true);
    s = Report(t, lists);
    EXPECT_EQ(s.find("FIX_MISSINGCHILDRELATIONINDTD"), std::string::npos);
    EXPECT_EQ(s.find("FIX_REDUNDANTWHITESPACE"), std::string::npos);
    EXPECT_NE(s.find("FILTER_CHILD_NUM_wqcmdsep_4,40,1,1/"), std::string::npos);
    EXPECT_NE(s.find("FILTER/tcFilterRedundantWhitespace"), std::string::npos);
    pUsers->SetEnabled(false);
}

TEST(ErrCheckReportText, SummaryHeadingAndColour)
{
    std::string s;
    tAppendErrorCheckSummaryLine(s, "ed", L"Empty <defs>", 0);
    // The label is escaped for HTML, and a count of zero leaves out the link and the bold type.
    EXPECT_EQ(s, "<br><font color=\"#B0B0B0\">Empty &lt;defs&gt;</font>: 0");
    s.clear();
    tAppendErrorCheckSummaryLine(s, "ed", L"Empty", 3);
    // The link leads to the anchor that tAppendErrorCheckHeading writes under the same code.
    EXPECT_EQ(s, "<br><a href=\"#ed\"><font color=\"#B0B0B0\"><b>Empty</b></font></a><b>: 3</b>");
    s.clear();
    tAppendErrorCheckHeading(s, "ue", L"Unknown", 0);
    // Without findings the heading is left out altogether, so no anchor without a link remains in
    // the page.
    EXPECT_EQ(s, "");
    tAppendErrorCheckHeading(s, "ue", L"Unknown", 400);
    EXPECT_EQ(s, "<p><a name=\"ue\"></a><b>Unknown: 400</b><p>");
    s.clear();
    // The heading gives the full count even when just the first 400 items follow.
    tAppendErrorCheckHeading(s, "ue", L"Unknown", 401);
    EXPECT_EQ(s, "<p><a name=\"ue\"></a><b>Unknown: 401 (Showing only 400)</b><p>");

    // A colour is taken over when it has exactly six hexadecimal digits, in the case in which it
    // was written. An empty text, five or seven digits, or other characters give the default grey,
    // so nothing but a plain colour reaches the attribute in the page.
    const std::pair<const char*, const char*> aColours[] = {
        {"", "B0B0B0"},       {"#", "B0B0B0"},         {"12345", "B0B0B0"}, {"GGGGGG", "B0B0B0"},
        {"ff00AA", "ff00AA"}, {"\"><b>x", "B0B0B0"}, {"1234567", "B0B0B0"},
    };
    for (const auto& c : aColours)
        EXPECT_EQ(tErrorCheckLinkColour(c.first), c.second) << c.first;
}

// ---- real windows ----

class ErrCheckWindow : public tcSectionTest
{
protected:
    void SetUp() override
    {
        tcSectionTest::SetUp();
        // The base class may skip the test, and a skip there does not end this method by itself.
        if (IsSkipped())
            return;
        g_App.SetNoUserInteraction(true);
        m_pDoc = std::make_unique<tcCheckDoc>();
        m_pDoc->pFixed->SetDefault(L"fixed");
        tInstallErrorCheckSeams();
    }
    void TearDown() override
    {
        // A test may have set this global hook, and the next one must not inherit its scripted
        // progress.
        g_fnErrorCheckProgress = nullptr;
        // The frame closes the current document: this one belongs to the test.
        CloseSections();
        // The application has to let go of the document before the base class takes the frame
        // down, and the document itself is destroyed after that. This also runs after a skipped
        // SetUp, when m_pDoc is still null.
        g_App.AppSetDoc(nullptr);
        tcSectionTest::TearDown();
        m_pDoc.reset();
        g_App.SetNoUserInteraction(false);
    }
    // The order matters: the frame has to exist before a section opens in it, and the application
    // should know the document by then. Pumping events lets the new window finish its pending work
    // before a test uses it.
    CSection* Open()
    {
        OpenFrame();
        g_App.AppSetDoc(&m_pDoc->d.doc);
        CSection* p = OpenSection(&m_pDoc->d.doc, m_pDoc->pSection);
        qtest::PumpEvents(10);
        return p;
    }
    // Gives an empty text when the search page, its results view or the HTML window is missing, so
    // a test fails on its comparison instead of crashing. ToText drops the tags, so tests look for
    // visible text and not for markup.
    static std::string PageText(CSection* p)
    {
        if (!p->SearchPage() || !p->SearchPage()->GetResultsView())
            return std::string();
        auto* pHtml = dynamic_cast<wxHtmlWindow*>(p->SearchPage()->GetResultsView()->GetWindow());
        return pHtml ? std::string(pHtml->ToText().utf8_str()) : std::string();
    }
    std::unique_ptr<tcCheckDoc> m_pDoc;
};

TEST_F(ErrCheckWindow, CheckShowsTheReportInTheSearchPageAndLogsItsSteps)
{
    tcEntry* pEntry = m_pDoc->Entry(L"zq1");
    // Two faults in one value, an open bracket and blanks at the end; they make up the total of 2
    // expected in the log.
    pEntry->SetAttributeS(m_pDoc->pNotes, L"(open  ");
    m_pDoc->Entry(L"zq2");
    CSection* p = Open();
    ASSERT_NE(p->m_pNotebook, nullptr);
    // Starts on another page, so that the selection found afterwards must come from the check.
    p->m_pNotebook->SetSelection(0);
    p->DoErrorCheck();
    qtest::PumpEvents(10);
    EXPECT_EQ(p->m_pNotebook->GetSelection(), 2);
    EXPECT_TRUE(p->m_FormatSettings.ExportOptions.bHyperlink);
    // The check just reads, so an examined entry must not count as changed.
    EXPECT_FALSE(pEntry->HasChanged());
    const std::string sText = PageText(p);
    EXPECT_NE(sText.find(tToUTF8(tLocText("ERRORCHECK_NESTING")) + ": 1"), std::string::npos) << sText;
    EXPECT_NE(sText.find(tToUTF8(tLocText("ERRORCHECK_WHITESPACE")) + ": 1"), std::string::npos);
    EXPECT_NE(sText.find("zq1"), std::string::npos);
    // The picture is taken when the environment names a folder for it; the test's result does not
    // depend on it.
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
    {
        m_pFrame->Raise();
        qtest::PumpEvents(30);
        qtest::SaveScreenshot((std::string(sDir) + "/errcheck_report.png").c_str());
    }
    const std::string sLog = Log();
    // The steps are listed in the order in which they must be logged. Other lines may come between
    // them.
    std::vector<std::string> asSteps = {"DoErrorCheck",          "ErrCheck:CHILDRELATION",
                                        "ErrCheck:ORDER",        "ErrCheck:MISSINGREQUIRED",
                                        "ErrCheck:NODE_ERROR",   "ErrCheck:ENTITIES",
                                        "ErrCheck:INLINEREFS",   "ErrCheck:EMPTY_DEFINITIONS",
                                        "ErrCheck:EMPTY_ENTRIES", "ErrCheck:NESTING",
                                        "ErrCheck:PerEntryChecks", "ErrCheck:90%",
                                        "ErrCheck:GenerateHTML", "ErrCheck:TotalErrors:2",
                                        "ErrCheck:GenerateHTML:SetPage", "ErrCheck:GenerateHTML:DONE",
                                        "ErrCheck:DONE"};
    size_t nAt = 0;
    for (const std::string& sStep : asSteps)
    {
        // Each search begins behind the previous hit, so a step logged too early is not found.
        // This also keeps a short step such as "ErrCheck:GenerateHTML" apart from the longer ones
        // that begin with it.
        const size_t n = sLog.find(sStep, nAt);
        // Fatal, because adding to npos would wrap round and restart the search near the
        // beginning.
        ASSERT_NE(n, std::string::npos) << sStep;
        nAt = n + sStep.size();
    }
}

TEST_F(ErrCheckWindow, ScriptedCancelAtTheFirstUpdateStillReportsTheDTDWalks)
{
    // The text is a disallowed child and an undefined reference at once, but after the cancel just
    // the first is counted.
    m_pDoc->Text(m_pDoc->Child(m_pDoc->Entry(L"zq1"), 5), L"&u; loose");
    m_pDoc->Entry(L"zq2")->SetAttributeS(m_pDoc->pNotes, L"a  b");
    CSection* p = Open();
    // Replaces the progress display with one that refuses each update; TearDown removes the hook.
    g_fnErrorCheckProgress = [] { return std::make_unique<tcScriptedProgress>(0); };
    p->DoErrorCheck();
    qtest::PumpEvents(10);
    const std::string sText = PageText(p);
    EXPECT_NE(sText.find(tToUTF8(tLocText("ERRORCHECK_CHILDRELATION")) + ": 1"), std::string::npos) << sText;
    // The second entry does have a double blank. A zero here shows that its check was never
    // reached.
    EXPECT_NE(sText.find(tToUTF8(tLocText("ERRORCHECK_WHITESPACE")) + ": 0"), std::string::npos);
    EXPECT_NE(Log().find("ErrCheck:TotalErrors:1"), std::string::npos);
}

TEST_F(ErrCheckWindow, RepairLinkNeedsTheRightToEditEntries)
{
    tcEntry* pEntry = m_pDoc->Entry(L"zq1");
    pEntry->SetAttributeS(m_pDoc->pNotes, L"a  b");
    tcEntry* pOther = m_pDoc->Entry(L"zq2");
    pOther->SetAttributeS(m_pDoc->pNotes, L" c");
    CSection* p = Open();
    const std::wstring sToken = tLinkTokenSuffix();
    const std::wstring sOne = L"vantor://FIX_REDUNDANTWHITESPACE_wqcmdsep_" + std::to_wstring(pEntry->GetID()) + L"/";

    // Without the token the link is refused.
    p->OnLinkClicked(sOne.c_str());
    EXPECT_STREQ(pEntry->GetAttributePStrValue(m_pDoc->pNotes), L"a  b");

    // User management on, nobody logged on: no right to edit.
    tcUserManager* pUsers = m_pDoc->d.doc.GetUserManager();
    tcUser* pAnna = pUsers->AddUser(L"anna", L"pw", L"Anna", L"", nullptr);
    pUsers->SetEnabled(true);
    // The token is right this time, so the missing right to edit is what must stop both links.
    p->OnLinkClicked((sOne + sToken).c_str());
    p->OnLinkClicked((L"vantor://FIX_REDUNDANTWHITESPACE_wqcmdsep_ALL/" + sToken).c_str());
    EXPECT_STREQ(pEntry->GetAttributePStrValue(m_pDoc->pNotes), L"a  b");
    EXPECT_STREQ(pOther->GetAttributePStrValue(m_pDoc->pNotes), L" c");
    EXPECT_FALSE(pEntry->HasChanged());

    // Logged on with the right: one entry, then all.
    pUsers->ForceLogon(pAnna);
    p->OnLinkClicked((sOne + sToken).c_str());
    EXPECT_STREQ(pEntry->GetAttributePStrValue(m_pDoc->pNotes), L"a b");
    EXPECT_TRUE(pEntry->HasChanged());
    // The link with an ID must leave the other entry alone, although that one also has a blank to
    // repair.
    EXPECT_STREQ(pOther->GetAttributePStrValue(m_pDoc->pNotes), L" c");
    p->OnLinkClicked((L"vantor://FIX_REDUNDANTWHITESPACE_wqcmdsep_ALL/" + sToken).c_str());
    EXPECT_STREQ(pOther->GetAttributePStrValue(m_pDoc->pNotes), L"c");
    // Ends user management, so that closing the document runs without it.
    pUsers->SetEnabled(false);
}

TEST_F(ErrCheckWindow, FilterLinkAppliesTheErrorCheckFilter)
{
    m_pDoc->Entry(L"zq1")->SetAttributeS(m_pDoc->pNotes, L"a  b");
    m_pDoc->Entry(L"zq2");
    m_pDoc->Entry(L"zq3")->SetAttributeS(m_pDoc->pNotes, L"(x");
    CSection* p = Open();
    // A filter link works without the token that the repair links need.
    p->OnLinkClicked(L"vantor://FILTER/tcFilterRedundantWhitespace");
    qtest::PumpEvents(10);
    EXPECT_NE(dynamic_cast<tcFilterRedundantWhitespace*>(p->GetSectionFilter()), nullptr);
    p->OnLinkClicked(L"vantor://FILTER/tcFilterMarkupOrBracketError");
    qtest::PumpEvents(10);
    // The second link replaces the first filter, as the section's filter now has the other type.
    EXPECT_NE(dynamic_cast<tcFilterMarkupOrBracketError*>(p->GetSectionFilter()), nullptr);
    EXPECT_NE(Log().find("Apply filter"), std::string::npos);
}

TEST_F(ErrCheckWindow, FrameCommandChecksEverySectionWindow)
{
    m_pDoc->Entry(L"zq1")->SetAttributeS(m_pDoc->pNotes, L"a  b");
    // The second section has another kind of fault, so each page can be told by its own count.
    m_pDoc->Entry(L"zq9", m_pDoc->pOther)->SetAttributeS(m_pDoc->pNotes, L"(x");
    CSection* p = Open();
    CSection* p2 = OpenSection(&m_pDoc->d.doc, m_pDoc->pOther);
    qtest::PumpEvents(10);
    wxCommandEvent event(wxEVT_MENU, 26093);
    // Sent as a menu event, so the test also covers the way from the command to the frame's
    // handler.
    m_pFrame->GetEventHandler()->ProcessEvent(event);
    qtest::PumpEvents(10);
    EXPECT_NE(PageText(p).find(tToUTF8(tLocText("ERRORCHECK_WHITESPACE")) + ": 1"), std::string::npos);
    EXPECT_NE(PageText(p2).find(tToUTF8(tLocText("ERRORCHECK_NESTING")) + ": 1"), std::string::npos);
    // One finished run for each of the two open windows.
    EXPECT_EQ(Count(Log(), "ErrCheck:DONE"), 2u);
    // target gives null unless the hook holds a plain function pointer of exactly this type, hence
    // the fatal check before it is dereferenced.
    auto* pfErrors = tServiceHooks().fGetEntryErrors.target<void (*)(tcEntry*, std::vector<tcError>&)>();
    ASSERT_NE(nullptr, pfErrors);
    EXPECT_EQ(&GetEntryErrors, *pfErrors);
}

TEST_F(ErrCheckWindow, FrameCommandWithoutADocumentWritesItsUsageLineAndChecksNothing)
{
    OpenFrame();
    // Without a document the command has nothing to check, but the use of the command must still
    // be recorded.
    g_App.AppSetDoc(nullptr);
    // A participant's usage log in the test's folder.
    const std::filesystem::path settings(tToUTF8(tPlatformVendorSettingsFile(L"Kelvora", L"Common")));
    std::filesystem::create_directories(settings.parent_path());
    qtest::WriteFile(settings.string(), "[ImprovementProgram]\nAlreadyAsked=1\nParticipate=1\n");
    const std::string sUsage = m_sDir + "/usage.log";
    tGetUsageLog()->Init(L"Kelvora", L"Common", tFromUTF8(sUsage));
    wxCommandEvent event(wxEVT_MENU, 26093);
    m_pFrame->GetEventHandler()->ProcessEvent(event);
    qtest::PumpEvents(10);
    tGetUsageLog()->Done(false);
    // The file lies outside the log's own path, so it is removed here to keep the participation
    // setting from reaching later tests.
    std::filesystem::remove(settings);
    EXPECT_NE(qtest::ReadFile(sUsage).find("cmd,ErrorCheck"), std::string::npos);
    // No step of the check may appear in the program log.
    EXPECT_EQ(Count(Log(), "ErrCheck:"), 0u);
}

TEST_F(ErrCheckWindow, PreviewListsTheSelectedEntrysErrorsOnlyWhenItHasSome)
{
    tcEntry* pFaulty = m_pDoc->Entry(L"zq1");
    m_pDoc->Text(m_pDoc->Child(pFaulty, 5), L"loose");
    tcEntry* pClean = m_pDoc->Entry(L"zq2");
    CSection* p = Open();
    // This text belongs to the error box alone, so finding it tells whether the preview has the
    // box.
    const std::string sBox = "Hide real-time error checks";
    p->SetSelectedEntry(pFaulty->GetID(), true);
    qtest::PumpEvents(10);
    p->CreatePreviewHtml(false, false);
    EXPECT_NE(p->m_sPreviewHTML.find(sBox), std::string::npos);
    EXPECT_NE(p->m_sPreviewHTML.find("CHILD RELATION: Sense-&gt;" + tToUTF8(tLocText("TEXTNODE"))),
              std::string::npos)
        << p->m_sPreviewHTML;
    p->SetSelectedEntry(pClean->GetID(), true);
    qtest::PumpEvents(10);
    p->CreatePreviewHtml(false, false);
    // Makes sure that the clean entry was really rendered; on an empty page the missing box would
    // prove nothing.
    EXPECT_NE(p->m_sPreviewHTML.find("zq2"), std::string::npos);
    EXPECT_EQ(p->m_sPreviewHTML.find(sBox), std::string::npos);
}

TEST_F(ErrCheckWindow, WindowOfTheWholeDocumentIsNotChecked)
{
    m_pDoc->Entry(L"zq1")->SetAttributeS(m_pDoc->pNotes, L"a  b");
    OpenFrame();
    g_App.AppSetDoc(&m_pDoc->d.doc);
    // The root takes the place of a section here, which is what makes this a window of the whole
    // document.
    CSection* p = OpenSection(&m_pDoc->d.doc, m_pDoc->d.pRoot);
    qtest::PumpEvents(10);
    // Fatal, because the rest has a meaning just for a window that does not show a language
    // section.
    ASSERT_FALSE(p->m_bIsLanguage);
    p->DoErrorCheck();
    const std::string sLog = Log();
    // The command logs its own name before it turns back. "DoErrorCheck" does not contain
    // "ErrCheck:", so the next line can still rule out the steps of the check.
    EXPECT_NE(sLog.find("DoErrorCheck"), std::string::npos);
    EXPECT_EQ(sLog.find("ErrCheck:"), std::string::npos);
}
