/*
 * Checks the HTML built by the compare engine and the DTD comparison, mostly by searching the
 * finished string for literal fragments, so even a change of attribute order in the markup breaks
 * a test. The usual path is to fill two documents, attach them to an engine, let CompareDatabases
 * build the item list and then ask for a preview or a report. Tests of a single row skip the
 * comparison and hand over an item of their own. Report tests put a sink behind the engine that
 * keeps the bytes in memory or fails after a set amount. Two tests open real windows and are
 * skipped without a display.
 */
#include "vkPageNonce.h"
#include "vkCompareTestDocs.h"

#include "compare/vkCompareDTD.h"
#include "compare/vkCompareText.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkLocalisation.h"
#include "preview/vkHTMLPopup.h"
#include "vkEnglishCatalogue.h"
#include "vkScreenshot.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <wx/app.h>

using namespace qcmptest;

namespace
{
// Gives the start of an entry in the structured view, so a test can find where that entry begins.
// The lemma goes in unescaped, while the page escapes it, so this only matches lemmas without
// characters such as < or &.
std::string StructuredHead(const wchar_t* sLemma)
{
    return "<b>Entry</b> LemmaSign=\"<font color=\"#007700\">" + wxString(sLemma).ToStdString() + "</font>\"";
}
}

// The selection holds a to g in list order, and the page must show g, f, e, d, c and leave out a
// and b.
TEST(ComparePreview, SevenSelectedShowLastFiveNewestFirst)
{
    tcCmpDoc L, R;
    L.Add({L"a", L"b", L"c", L"d", L"e", L"f", L"g"});
    R.Add({L"a", L"b", L"c", L"d", L"e", L"f", L"g"});
    tcCompareEngine e;
    Attach(e, L, R);
    e.CompareDatabases();
    ASSERT_EQ(e.m_apCompareItems.size(), 7u);
    e.m_apSelectedItems = e.m_apCompareItems;
    // Keeps just the latest page, since each call overwrites the string.
    struct tcShownView : tiCompareView
    {
        void ShowPreview(const std::string& s) override { sPage = s; }
        std::string sPage;
    } view;
    e.m_pView = &view;
    // A reference, not a copy: the checks after the second UpdatePreview read the new page through
    // it.
    const std::string& sShown = view.sPage;
    e.m_bPreviewDirty = true;
    e.UpdatePreview();
    EXPECT_FALSE(e.m_bPreviewDirty);
    // Each entry must start strictly after the one before it, which proves the order and not just
    // the presence.
    size_t nLast = 0;
    for (const wchar_t* s : {L"g", L"f", L"e", L"d", L"c"})
    {
        const size_t p = sShown.find(StructuredHead(s));
        ASSERT_NE(p, std::string::npos) << wxString(s);
        EXPECT_GT(p, nLast) << wxString(s);
        nLast = p;
    }
    EXPECT_EQ(sShown.find(StructuredHead(L"b")), std::string::npos);
    EXPECT_EQ(sShown.find(StructuredHead(L"a")), std::string::npos);
    EXPECT_EQ(Count(sShown, "<p><table border=1 cellspacing=0 cellpadding=2 width=\"100%\">\n"), 5u);
    // No selection: an empty page.
    e.m_apSelectedItems.clear();
    // The dirty flag is already false at this point, so a direct call has to rebuild the page
    // whatever the flag says.
    e.UpdatePreview();
    EXPECT_NE(sShown.find("<p></body></html>"), std::string::npos);
    EXPECT_EQ(sShown.find("<table"), std::string::npos);
}

// One entry with 40 references must give a table of limited length, with a last row of dots
// standing for the rest.
TEST(ComparePreview, FortyReferredGiveThirtyRowsAndEllipsis)
{
    tcCmpDoc L, R;
    std::vector<std::wstring> aTargets;
    // Starting at 100 gives t100 to t139, names of equal length, so text order and number order
    // agree.
    for (int i = 0; i < 40; ++i)
        aTargets.push_back(L"t" + std::to_wstring(100 + i));
    std::vector<tcEntry*> aT = L.Add(aTargets);
    tcEntry* pMain = L.Add({L"main"})[0];
    auto* pRefs = static_cast<tcReferences*>(L.Node(pMain, ID_REFS));
    for (tcEntry* t : aT)
        pRefs->AddRefEntry(t->GetID(), 1);
    tcCompareEngine e;
    Attach(e, L, R);
    tsCompareItem item;
    // A start value that the check at the end expects back, showing that writing the preview does
    // not store a result in the item.
    item.nResult = -1;
    item.pLeft = pMain;
    std::string sPage;
    e.UpdatePreview_WriteItem(sPage, &item);
    // One row comes before the list, then 30 references and the row of dots, 32 in all. Only bare
    // row tags are counted, so a row tag with attributes would be missed.
    EXPECT_EQ(Count(sPage, "<tr>"), 1u + 30u + 1u);
    EXPECT_NE(sPage.find("<tr><td valign=top width=\"50%\">...</td><td valign=top width=\"50%\">&nbsp;</td></tr>"),
              std::string::npos);
    EXPECT_NE(sPage.find(" DIR=\"LTR\" valign=top"), std::string::npos);
    EXPECT_EQ(item.nResult, -1);
}

TEST(ComparePreview, PairClassedForHighlightsOnly)
{
    tcCmpDoc L, R;
    tcEntry* l = L.Add({L"bank"})[0];
    tcEntry* r = R.Add({L"bank"})[0];
    L.Text(L.Node(l, 5), L"money");
    R.Text(R.Node(r, 5), L"river");
    tcCompareEngine e;
    Attach(e, L, R);
    e.CompareDatabases();
    ASSERT_EQ(e.m_apCompareItems.size(), 1u);
    tsCompareItem* p = e.m_apCompareItems[0];
    // The stored class stays what the engine decided, whatever the preview finds.
    p->nResult = 0;
    // The comparison has counted this pair as different, but the item is reset to zero by hand.
    // The preview must still find and mark the difference while leaving both fields and the
    // engine's count of 1 alone.
    p->nChanges = 0;
    std::string sPage;
    e.UpdatePreview_WriteItem(sPage, p);
    EXPECT_EQ(p->nResult, 0);
    EXPECT_EQ(p->nChanges, 0);
    EXPECT_EQ(e.m_nDifferent, 1);
    // The differing text is outlined in the structured view, in red.
    EXPECT_NE(sPage.find("<font color=\"#FF3030\"> text:'"), std::string::npos);
    // Both sides compare section 0: the left text still takes the run, the
    // right one the point where it lacks it.
    EXPECT_NE(sPage.find("text:'<u><span style=\"border:1px dotted navy\">money</span></u>'"), std::string::npos)
        << sPage;
    EXPECT_NE(sPage.find("text:'<u><span style=\"border:1px dotted navy\">|</span></u>river'"), std::string::npos);
}

// Covers one entry with no partner, on an engine that was never attached to documents. The lemma
// and the text are both escaped, and the child element starts on a new line behind four hard
// spaces.
TEST(ComparePreview, StructuredLineOfElementWithOneText)
{
    tcCmpDoc D;
    tcEntry* e = D.Add({L"a<b"})[0];
    tcNode* pSense = D.Node(e, 5);
    pSense->SetAttributeI(D.d.doc.GetDTD()->GetElementByID(5)->FindAttributeByID(ATTR_SENSENUM), 2);
    D.Text(pSense, L"x & y");
    tcCompareEngine engine;
    std::string s;
    engine.StructuredView(0, s, e, nullptr);
    EXPECT_NE(s.find("<b>Entry</b> LemmaSign=\"<font color=\"#007700\">a&lt;b</font>\""), std::string::npos) << s;
    EXPECT_NE(s.find("<br><font size=\"-1\">&nbsp;&nbsp;&nbsp;&nbsp;</font size=\"-1\"><b>Sense</b> n=\"<font "
                     "color=\"#007700\">2</font>\" text:'x &amp; y'"),
              std::string::npos)
        << s;
}

// Two style sets are added to the left document's own one, and the output text comparison must
// give one row for each of the three.
TEST(ComparePreview, OutputTextThreeStyleSetsThreeRows)
{
    tcCmpDoc L, R;
    for (const wchar_t* n : {L"Two", L"Three"})
    {
        tcStyles* p = new tcStyles(n);
        L.d.doc.AddStyleSet(p);
        tCreateDefaultStyles(&L.d.doc, p);
    }
    tcEntry* l = L.Add({L"bank"})[0];
    tcEntry* r = R.Add({L"bank"})[0];
    L.Text(L.Node(l, 5), L"money");
    R.Text(R.Node(r, 5), L"mony");
    // Selects the last of the indexes 0 to 2. The preview has to work through the sets and must
    // leave this one current again, which is checked below.
    L.d.doc.SetCurrentStyleSet(2);
    tcCompareEngine e;
    Attach(e, L, R);
    e.m_bCompareOutputText = true;
    tsCompareItem item;
    item.pLeft = l;
    item.pRight = r;
    std::string sPage;
    e.UpdatePreview_WriteItem(sPage, &item);
    EXPECT_EQ(Count(sPage, "<tr><td valign=top width=\"50%\">"), 3u) << sPage;
    EXPECT_EQ(L.d.doc.GetCurrentStyleSet(), 2);
    // Comparing money with mony leaves a single extra letter: the left side outlines the e and the
    // right side shows a bar at the place where it is lacking.
    EXPECT_NE(sPage.find("<u><span style=\"border:1px solid navy\">e</span></u>"), std::string::npos) << sPage;
    EXPECT_NE(sPage.find("<u><span style=\"border:1px solid red\">|</span></u>"), std::string::npos);
    EXPECT_NE(sPage.find("<br><br>"), std::string::npos);
}

// The comparison works on the plain characters and the escaping comes with the output: X alone is
// marked, and the brackets around it become entities outside the mark.
TEST(ComparePreview, TextCompareHelperEscapesAndMarks)
{
    std::string l, r;
    tDoTextCompareHelper(L"a<X>b", L"a<>b", l, r);
    EXPECT_EQ(l, "a&lt;<u><span style=\"border:1px solid navy\">X</span></u>&gt;b");
    EXPECT_EQ(r, "a&lt;<u><span style=\"border:1px solid red\">|</span></u>&gt;b");
}

// --- Report ----------------------------------------------------------------------

namespace
{
// One pair of documents that yields each kind of row: a is only in the left, b is equal, c differs
// by the text added on the left, and d is only in the right. Names and path contain markup
// characters to test escaping, and the fixed date keeps the header predictable.
struct tcReportFixture
{
    tcCmpDoc L, R;
    tcCompareEngine e;
    tcReportFixture()
    {
        std::vector<tcEntry*> aL = L.Add({L"a", L"b", L"c"});
        R.Add({L"b", L"c", L"d"});
        L.Text(L.Node(aL[2], 5), L"only here");
        L.d.pRoot->SetAttributeSByID(1, L"<A&B>");
        R.d.pRoot->SetAttributeSByID(1, L"Other");
        Attach(e, L, R);
        e.m_sOtherPath = L"/tmp/x&y.kvd";
        e.SetReportDate(L"2026-01-02 03:04:05");
        e.CompareDatabases();
    }
};

// Collects the report in memory and can refuse to go past a limit. The default limit is the
// largest size_t, so by default no write is refused.
class tcStringSink : public tcReportSink
{
public:
    std::string s;
    size_t nFailAfter = size_t(-1);

protected:
    bool WriteBytes(const char* p, size_t n) override
    {
        // A block that would cross the limit is refused whole. With a limit of 100 and 90 bytes
        // stored, 10 more are accepted, but 20 more fail and leave the 90 as they were.
        if (s.size() + n > nFailAfter)
            return false;
        s.append(p, n);
        return true;
    }
};

// Fails every write once the given number of bytes went out.
class tcFailingFileSink : public tcReplacingFileSink
{
public:
    tcFailingFileSink(const std::wstring& sPath, size_t n) : tcReplacingFileSink(sPath), m_nLeft(n) {}

protected:
    // Imitates a disk filling up: the call that reaches the limit writes only part of its data,
    // and the next one fails with errno set, as write does. With 500 bytes left, a request for 800
    // passes on 500, and the caller must come back for the other 300.
    long RawWrite(int nFd, const char* p, size_t n) override
    {
        if (m_nLeft == 0)
        {
            errno = ENOSPC;
            return -1;
        }
        const size_t k = std::min(n, m_nLeft);
        m_nLeft -= k;
        return tcReplacingFileSink::RawWrite(nFd, p, k);
    }

private:
    size_t m_nLeft;
};

// Counts directory entries whose names do not start with a dot, which leaves out the directory
// itself and its parent. A directory that cannot be opened counts as 0.
size_t FilesIn(const std::string& sDir)
{
    size_t n = 0;
    if (DIR* d = opendir(sDir.c_str()))
    {
        while (dirent* p = readdir(d))
            n += p->d_name[0] != '.';
        closedir(d);
    }
    return n;
}
}

TEST(CompareReport, FullReportRowsAndHeader)
{
    tcReportFixture f;
    tcStringSink sink;
    ASSERT_TRUE(f.e.WriteHTMLReport(sink, true));
    const std::string& s = sink.s;
    EXPECT_NE(s.find("Compared: &lt;A&amp;B&gt; ()<br>\nTo: Other (/tmp/x&amp;y.kvd)<br>Date: 2026-01-02 03:04:05"),
              std::string::npos)
        << s.substr(0, 2000);
    EXPECT_EQ(s.find("<A&B>"), std::string::npos);
    EXPECT_EQ(Count(s, "<tr><td>EQUAL</td>"), 1u);
    EXPECT_EQ(Count(s, "<tr><td>DIFF.</td>"), 1u);
    EXPECT_EQ(Count(s, "<tr><td>&nbsp;</td><td valign=top>"), 1u);           // only in current
    EXPECT_EQ(Count(s, "<tr><td>&nbsp;</td><td>&nbsp;</td><td valign=top>"), 1u); // only in other
    // The expected ending is 23 characters long: 8, 7 and 7 for the three closing tags and one for
    // the line break.
    EXPECT_EQ(s.substr(s.size() - 23), "</table></body></html>\n");
}

// With the second argument false the view decides which items are written, and this one hides them
// all. With true the same view is ignored, and the four items a to d each give a row.
TEST(CompareReport, FilteredWithNothingShownIsEmptyTable)
{
    tcReportFixture f;
    struct tcNothingShown : tiCompareView
    {
        bool IsItemShown(const tsCompareItem*) const override { return false; }
    } view;
    f.e.m_pView = &view;
    tcStringSink sink;
    ASSERT_TRUE(f.e.WriteHTMLReport(sink, false));
    EXPECT_NE(sink.s.find("font-size: 1.1em\">\n</table></body></html>\n"), std::string::npos);
    // The full report ignores the show flags.
    tcStringSink full;
    ASSERT_TRUE(f.e.WriteHTMLReport(full, true));
    EXPECT_EQ(Count(full.s, "<tr>"), 4u);
}

TEST(CompareReport, WriteFailureKeepsOldFile)
{
    tcReportFixture f;
    tcStringSink whole;
    ASSERT_TRUE(f.e.WriteHTMLReport(whole, true));
    // The limits hit the first write, an early one and the very last byte, so a failure at any of
    // these stages must reach the return value.
    for (size_t n : {size_t(0), size_t(100), whole.s.size() - 1})
    {
        tcStringSink sink;
        sink.nFailAfter = n;
        EXPECT_FALSE(f.e.WriteHTMLReport(sink, true)) << n;
    }
    const std::string sDir = qtest::MakeTempDir("cmp-report");
    const std::string sPath = sDir + "/Compare results.html";
    qtest::WriteFile(sPath, "old report");
    // Each round needs a new sink, because the byte allowance is used up by the failing save. The
    // old file must survive even when only the last byte could not be written.
    for (size_t n : {size_t(0), size_t(500), whole.s.size() - 1})
    {
        tcFailingFileSink sink(wxString::FromUTF8(sPath).ToStdWstring(), n);
        EXPECT_FALSE(f.e.SaveHTMLReportTo(sink, true)) << n;
        EXPECT_EQ(qtest::ReadFile(sPath), "old report") << n;
    }
    EXPECT_EQ(FilesIn(sDir), 1u); // no temporary file left behind
    ASSERT_TRUE(f.e.SaveHTMLReportTo(wxString::FromUTF8(sPath).ToStdWstring(), true));
    // Each page carries its own nonce, so it is taken out of both texts before they are compared.
    EXPECT_EQ(qtest::WithoutNonce(qtest::ReadFile(sPath)), qtest::WithoutNonce(whole.s));
    EXPECT_FALSE(f.e.SaveHTMLReportTo(wxString::FromUTF8(sDir + "/missing/r.html").ToStdWstring(), true));
}

TEST(CompareReport, SaveAsksForFileAndReportsFailure)
{
    tcReportFixture f;
    const std::string sDir = qtest::MakeTempDir("cmp-save");
    std::wstring sTarget = wxString::FromUTF8(sDir + "/r.html").ToStdWstring();
    tsPromptFileRequest asked;
    // The answerer captures the target by reference, so changing sTarget later redirects the
    // second save without installing it again.
    tPromptSetFileAnswerer([&](const tsPromptFileRequest& r, std::vector<std::wstring>& a) {
        asked = r;
        a = {sTarget};
        return true;
    });
    std::vector<std::wstring> aMessages;
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int n) {
        aMessages.push_back(sText);
        return n;
    });
    // The setting is global to the prompts, so the old value is kept and put back after the second
    // save. The answerers refer to locals of this test and must be removed before it ends.
    const bool bNoUser = tPromptNoUserInteraction();
    tPromptSetNoUserInteraction(false);
    f.e.SaveHTMLReport(L"Compare results.html", true);
    EXPECT_EQ(asked.sDefaultFile, L"Compare results.html");
    EXPECT_TRUE(asked.eKind == tePromptFileKind::Save);
    EXPECT_NE(asked.sWildcard.find(L" (*.html;*.htm)|*.html;*.htm|"), std::wstring::npos);
    EXPECT_NE(qtest::ReadFile(sDir + "/r.html").find("<tr><td>DIFF.</td>"), std::string::npos);
    EXPECT_TRUE(aMessages.empty());
    sTarget = wxString::FromUTF8(sDir + "/missing/r.html").ToStdWstring();
    f.e.SaveHTMLReport(L"Compare results.html", true);
    tPromptSetNoUserInteraction(bNoUser);
    tPromptSetFileAnswerer(nullptr);
    tPromptSetAnswerer(nullptr);
    // The first save gave no message, so the single one here comes from the save into the missing
    // directory.
    ASSERT_EQ(aMessages.size(), 1u);
    EXPECT_EQ(aMessages[0], tLocText("FILE_COULD_NOT_SAVE"));
}

// --- DTD report ------------------------------------------------------------------

TEST(CompareDTDReport, RowColours)
{
    struct tsCase
    {
        const wchar_t* a;
        const wchar_t* b;
        const char* sColour;
    };
    const tsCase aCases[] = {
        {L"x", L"", "green"}, {L"x", L"x", "black"}, {L"x", L"y", "red"}, {L"", L"y", "navy"}, {L"", L"", "black"},
    };
    for (const tsCase& c : aCases)
    {
        std::string s;
        tCompareHelper(s, L"label", c.a, c.b, false, 0);
        // The colour must appear three times, once each for the label cell and the two value
        // cells.
        EXPECT_EQ(Count(s, std::string("color:") + c.sColour + ";"), 3u) << c.sColour;
        EXPECT_NE(s.find("font-weight:bold"), std::string::npos);
    }
    std::string s;
    // With the fifth argument true, equal values write nothing at all, whereas the x and x case
    // above passes false and gets a black row.
    tCompareHelper(s, L"same", L"v", L"v", true, 1);
    EXPECT_TRUE(s.empty());
    // The last argument is the indent, here 2 giving 2em. The label is escaped, and a carriage
    // return with line feed becomes one break, not two.
    tCompareHelper(s, L"in<dent", L"a\r\nb", L"", false, 2);
    EXPECT_NE(s.find("padding-left:2em\">in&lt;dent</td>"), std::string::npos) << s;
    EXPECT_NE(s.find(">a<br>b</td>"), std::string::npos);
    EXPECT_NE(s.find(">&nbsp;</td>"), std::string::npos);
}

// The label picks the format: this value goes into a pre element, while the two-line value under
// another label in the test above stands directly in its cell. Line feeds still become breaks
// inside it.
TEST(CompareDTDReport, LuaModifierInPreCell)
{
    std::string s;
    tCompareHelper(s, L"LuaModifier", L"a = 1\nreturn a", L"", false, 1);
    EXPECT_NE(s.find("<td valign=top width=\"40%\" style=\"max-width:40%;color:green;border-left:1px dotted "
                     "#808080;border-top:1px dotted #808080\"><pre style=\"font-size:0.8em;max-width:40%;white-space:"
                     "pre-wrap\">a = 1<br>return a</pre></td>"),
              std::string::npos)
        << s;
}

TEST(CompareDTDReport, IdenticalDocumentsAllBlack)
{
    tcCmpDoc L, R;
    const std::string s = tBuildCompareDTDPage(&L.d.doc, &R.d.doc);
    EXPECT_NE(s.find(">Entry</td>"), std::string::npos);
    EXPECT_NE(s.find(">Entry/LemmaSign</td>"), std::string::npos);
    for (const char* c : {"color:red;", "color:green;", "color:navy;"})
        EXPECT_EQ(s.find(c), std::string::npos) << c;
    // Identical styles give no property rows.
    EXPECT_EQ(s.find(">ColourF<"), std::string::npos);
    EXPECT_NE(s.find("Default styles : Default styles"), std::string::npos);
    // Without a second document there is nothing to compare, and the page is an empty string.
    EXPECT_TRUE(tBuildCompareDTDPage(&L.d.doc, nullptr).empty());
}

TEST(CompareDTDReport, ElementOnlyInOtherAtEndInNavy)
{
    tcCmpDoc L, R;
    qnode::AddType(*R.d.doc.GetDTD(), L"Extra", 77);
    // Only the left style gets the modifier, so its text reaches the page as a difference. If the
    // style were not found, the last check of this test would fail.
    if (tcStyleElement* p = L.d.doc.GetStyleSet(0)->FindElementStyle(L.d.doc.GetDTD()->GetElementByID(5)))
        p->SetLuaModifier(L"x = 1\nreturn x");
    const std::string s = tBuildCompareDTDPage(&L.d.doc, &R.d.doc);
    const size_t pExtra = s.find(">Extra</td>");
    ASSERT_NE(pExtra, std::string::npos);
    const size_t pEnd = s.find("</table>");
    EXPECT_LT(pExtra, pEnd);
    // Nothing but the row's end follows it in the first table.
    EXPECT_EQ(s.substr(pExtra + 11, pEnd - pExtra - 11), "</tr>");
    // Searching backwards finds the start of the row that holds the label, so the colour is
    // checked in that row and not somewhere else on the page.
    const size_t pRow = s.rfind("<tr>", pExtra);
    EXPECT_NE(s.substr(pRow, pExtra - pRow).find("color:navy;"), std::string::npos);
    EXPECT_NE(s.find("x = 1<br>return x</pre>"), std::string::npos);
}

TEST(CompareDTDReport, PopupShowsReport)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "no display";
    qtest::LoadEnglishCatalogueOnce();
    tcCmpDoc L, R;
    qnode::AddType(*R.d.doc.GetDTD(), L"Extra", 77);
    DoCompareDTD(&L.d.doc, &R.d.doc);
    qtest::PumpEvents(500);
    wxWindow* pPopup = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
        if (w->IsShown() && w->GetLabel() == "DTD compare results")
            pPopup = w;
    ASSERT_TRUE(pPopup != nullptr);
    pPopup->SetSize(20, 20, 700, 600);
    qtest::PumpEvents(800);
    if (const char* sDir = getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sDir) + "/compare-dtd-report.png").c_str());
    // Closes the popup and then lets the pending events run, so that the window does not stay
    // around for the next test.
    tHTMLPopupClose();
    qtest::PumpEvents(100);
}

TEST(ComparePreview, PageShownInHTMLView)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "no display";
    qtest::LoadEnglishCatalogueOnce();
    tcCmpDoc L, R;
    tcEntry* l = L.Add({L"bank"})[0];
    tcEntry* r = R.Add({L"bank"})[0];
    L.Text(L.Node(l, 5), L"money house");
    R.Text(R.Node(r, 5), L"mony house");
    L.Text(L.Node(l, 5), L"only left");
    L.Add({L"alpha"});
    tcCompareEngine e;
    Attach(e, L, R);
    e.CompareDatabases();
    e.m_apSelectedItems = e.m_apCompareItems;
    // Returns the page directly, so no view is needed. It holds the pair for bank and the entry
    // alpha, which only the left document has; the test checks only that the window appears.
    const std::string sPage = e.BuildPreviewPage();
    tHTMLPopup(wxTheApp->GetTopWindow(), L"Compare preview", wxString::FromUTF8(sPage), 20, 20, 900, 600);
    qtest::PumpEvents(800);
    bool bShown = false;
    for (wxWindow* w : wxTopLevelWindows)
        bShown |= w->IsShown() && w->GetLabel() == "Compare preview";
    EXPECT_TRUE(bShown);
    if (const char* sDir = getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sDir) + "/compare-preview.png").c_str());
    tHTMLPopupClose();
    qtest::PumpEvents(100);
}
