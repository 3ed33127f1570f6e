// The section preview in the real section window with the web view: the
// idle rebuild shows the selected entry and those after it, and one entry
// is refreshed in place.
#include "../../support/vkSectionFixture.h"

#include "foundation/vkWidget.h"
#include "io/vkKelvoniFile.h"
#include "model/vkTextNode.h"
#include "preview/vkPreviewAreaController.h"
#include "preview/vkPreviewWidgets.h"
#include "preview/vkSectionPreview.h"
#include "vkScreenshot.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/stopwatch.h>

#include <cstdlib>
#include <functional>

namespace
{
// Tests the condition before the clock, so one that already holds returns at once. Between checks
// it pumps events for 20 ms, because page loads and redraws arrive through the event loop. It
// gives up after nMs, 20 seconds by default.
bool WaitFor(const std::function<bool()>& fDone, int nMs = 20000)
{
    wxStopWatch watch;
    while (!fDone())
    {
        if (watch.Time() > nMs)
            return false;
        qtest::PumpEvents(20);
    }
    return true;
}

// Runs a script on each call, so it gives the text rendered at that moment; after a change, poll
// it through WaitFor.
std::string BodyText(CSection* p) { return p->m_pHtml->RunScriptWithResult("document.body.innerText"); }

// The element id of the entry's article widget on the shown page.
std::string EntryElementID(CSection* p, tcEntry* pEntry)
{
    // Looks up with find, as operator[] would add an empty record for an entry that is not on the
    // page.
    auto it = p->m_pPreviewAreaController->m_mapEntryWidgets.find(pEntry->GetID());
    if (it == p->m_pPreviewAreaController->m_mapEntryWidgets.end())
        return std::string();
    // An entry can own several widgets, so the article is picked by its widget name. An empty
    // result means that the entry is not on the page or has no such widget; the tests assert
    // against it before they put the id into a script.
    for (tcWidget* pWidget : it->second)
        if (auto* pHTML = dynamic_cast<tcWidgetHTML*>(pWidget))
            if (pHTML->GetWidgetName() == L"tcWidgetEntryHTML")
                return pHTML->m_sElementID;
    return std::string();
}

using qtest::SaveScreenshot;

class SectionPreviewWindow : public tcSectionTest
{
protected:
    void SetUp() override
    {
        tcSectionTest::SetUp();
        // A skip in the base SetUp only marks the test and returns, so this override has to stop
        // by itself.
        if (IsSkipped())
            return;
        // Set before OpenShown creates the frame and the section window.
        g_nHTMLProvider = 2;
    }
    // A window on the fixture with apple selected, once its page is shown.
    CSection* OpenShown()
    {
        qtest::tcExportFixture& f = Doc();
        OpenFrame(std::string(), wxSize(1100, 760));
        CSection* p = OpenSection(&f.doc, f.pSection1, m_pFrame->GetClientSize());
        p->UpdateLayout();
        p->SetSelectedEntry(f.Find(f.pSection1, L"apple")->GetID());
        // "cherry" comes after apple and bank on the page, so its arrival means that the earlier
        // entries are there too. This is an EXPECT because gtest's ASSERT macros need a void
        // function; after a timeout the failure is recorded and the test goes on.
        EXPECT_TRUE(WaitFor([&] { return BodyText(p).find("cherry") != std::string::npos; }))
            << BodyText(p) << "\n" << p->m_sPreviewHTML;
        return p;
    }
};
} // namespace

TEST_F(SectionPreviewWindow, IdleRebuildShowsTheSelectedEntryAndThoseAfterIt)
{
    CSection* p = OpenShown();
    qtest::tcExportFixture& f = Doc();
    ASSERT_TRUE(p->m_pHtml->SupportsScripts());
    const std::string sText = BodyText(p);
    const size_t nApple = sText.find("a round fruit");
    const size_t nBank = sText.find("money");
    const size_t nCherry = sText.find("cherry");
    EXPECT_NE(std::string::npos, nApple) << sText;
    // npos is the largest size_t, so if "money" were missing, this line would pass but the next
    // would fail. Cherry was already waited for in OpenShown.
    EXPECT_LT(nApple, nBank);
    EXPECT_LT(nBank, nCherry);
    // The written rows: the selected entry first, then the list after it.
    ASSERT_FALSE(p->m_apPreviewWritten.empty());
    // Compares pointers: the list holds the document's own entries, not copies.
    EXPECT_EQ(f.Find(f.pSection1, L"apple"), p->m_apPreviewWritten.front());
    // Each written entry has its widgets on the page.
    for (tcEntry* pEntry : p->m_apPreviewWritten)
    {
        const std::string sID = EntryElementID(p, pEntry);
        ASSERT_FALSE(sID.empty());
        // The script turns the lookup into 1 or 0, so the answer comes back as the text "1" if the
        // element exists.
        EXPECT_EQ("1", p->m_pHtml->RunScriptWithResult("document.getElementById('" + sID + "') ? 1 : 0"));
    }
    // Both environment variables are optional; when they are unset, the test writes no picture and
    // no file.
    if (const char* sShot = std::getenv("QUARN_PREVIEW_SHOT"))
        SaveScreenshot(sShot);
    // The same document as a file, for running the program on it.
    if (const char* sFile = std::getenv("QUARN_PREVIEW_FIXTURE"))
    {
        tcKelvoniFile file;
        file.AttachDoc(&f.doc);
        EXPECT_GE(file.SaveAs(wxString::FromUTF8(sFile).wc_str(), nullptr), 0);
        // The document belongs to the fixture and lives on, so it is detached before the file
        // object goes out of scope.
        file.DetachDoc();
    }
}

TEST_F(SectionPreviewWindow, RefreshReplacesOnlyItsEntrysElementAndMarksItsStatusWidgets)
{
    CSection* p = OpenShown();
    qtest::tcExportFixture& f = Doc();
    tcEntry* pBank = f.Find(f.pSection1, L"bank", 1);
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    const std::string sBankID = EntryElementID(p, pBank);
    const std::string sAppleID = EntryElementID(p, pApple);
    ASSERT_FALSE(sBankID.empty());
    ASSERT_FALSE(sAppleID.empty());
    // Apple's markup is kept from before the refresh, to show later that its neighbour was left
    // untouched.
    const std::string sAppleBefore =
        p->m_pHtml->RunScriptWithResult("document.getElementById('" + sAppleID + "').innerHTML");
    // Mark the page, so that a reload would show.
    p->m_pHtml->RunScript("document.body.setAttribute('data-mark', 'kept');", "Test");

    // Relies on the fixture's shape: the entry's first child is the sense, and the sense's first
    // child is a text. The static_cast does not check this.
    tcNode* pSense = pBank->GetChildren()[0];
    static_cast<tcText*>(pSense->GetChildren()[0])->SetText(L"river side");
    // Refreshes directly instead of waiting for idle time. The new text may reach the page later,
    // hence the wait that follows.
    p->SmartPreview_DoRefreshEntry(pBank, f.doc.GetStyleSet(0), sBankID);
    EXPECT_TRUE(WaitFor([&] {
        return p->m_pHtml->RunScriptWithResult("document.getElementById('" + sBankID + "').innerText")
                   .find("river side") != std::string::npos;
    }));
    EXPECT_EQ("kept", p->m_pHtml->RunScriptWithResult("document.body.getAttribute('data-mark')"));
    EXPECT_EQ(sAppleBefore,
              p->m_pHtml->RunScriptWithResult("document.getElementById('" + sAppleID + "').innerHTML"));
    // The old meaning must be gone, so the element was replaced and not added a second time.
    EXPECT_EQ(std::string::npos, BodyText(p).find("money"));
    EXPECT_EQ(0, f.doc.GetCurrentStyleSet());

    // Its status widgets, and no others, wait for their redraw.
    int nMarked = 0;
    for (auto& kv : p->m_pPreviewAreaController->m_mapEntryWidgets)
        for (tcWidget* pWidget : kv.second)
        {
            // A widget that is no HTML widget gives null here and so counts as one that must not
            // be pending.
            auto* pHTML = dynamic_cast<tcWidgetHTML*>(pWidget);
            const bool bStatus = pHTML && (pHTML->GetWidgetName() == L"tcWidgetEntryStatus" ||
                                           pHTML->GetWidgetName() == L"tcWidgetEntryEditStatus");
            // Checks both directions: a status widget of bank must be pending, and every other
            // widget must not be.
            EXPECT_EQ(bStatus && kv.first == pBank->GetID(), pWidget->IsRedrawPending()) << kv.first;
            nMarked += pWidget->IsRedrawPending() ? 1 : 0;
        }
    // Without this count the loop would also pass if bank had no status widgets at all. The two
    // are the status and the edit-status widget.
    EXPECT_EQ(2, nMarked);

    // Redrawn, the status cell shows the tag the entry got meanwhile.
    p->Tag(pBank);
    // The test does the redraw itself: each pending widget is redrawn and then its mark is
    // cleared.
    for (auto& kv : p->m_pPreviewAreaController->m_mapEntryWidgets)
        for (tcWidget* pWidget : kv.second)
            if (pWidget->IsRedrawPending())
            {
                pWidget->RedrawWidget();
                pWidget->SetRedrawPending(false);
            }
    std::string sStatusID;
    // Takes the status widget only; the edit-status widget has another name and is passed over.
    for (tcWidget* pWidget : p->m_pPreviewAreaController->m_mapEntryWidgets[pBank->GetID()])
        if (auto* pHTML = dynamic_cast<tcWidgetHTML*>(pWidget))
            if (pHTML->GetWidgetName() == L"tcWidgetEntryStatus")
                sStatusID = pHTML->m_sElementID;
    ASSERT_FALSE(sStatusID.empty());
    EXPECT_TRUE(WaitFor([&] {
        return p->m_pHtml->RunScriptWithResult("document.getElementById('" + sStatusID + "').innerHTML")
                   .find("Images/Menu/Tag.png") != std::string::npos;
    }));
}

// An entry's rows brought up to date after a change wait to redraw its
// edit-status cell on the page, and nothing else.
TEST_F(SectionPreviewWindow, AnEntryListUpdateMarksOnlyThatEntrysEditStatusWidget)
{
    CSection* p = OpenShown();
    qtest::tcExportFixture& f = Doc();
    tcEntry* pBank = f.Find(f.pSection1, L"bank", 1);
    ASSERT_TRUE(p->m_pHtml->SupportsScripts());
    // Clears marks left from opening the window, so that those found below come from the update
    // alone.
    for (auto& kv : p->m_pPreviewAreaController->m_mapEntryWidgets)
        for (tcWidget* pWidget : kv.second)
            pWidget->SetRedrawPending(false);
    // The flag is global, so its value is saved and put back before any check that follows.
    const bool bSmart = g_bSmartPreview;
    g_bSmartPreview = true;
    p->UpdateLemmaListOnEntryChange(pBank);
    g_bSmartPreview = bSmart;
    int nMarked = 0;
    for (auto& kv : p->m_pPreviewAreaController->m_mapEntryWidgets)
        for (tcWidget* pWidget : kv.second)
        {
            auto* pHTML = dynamic_cast<tcWidgetHTML*>(pWidget);
            const bool bEdit = pHTML && pHTML->GetWidgetName() == L"tcWidgetEntryEditStatus";
            EXPECT_EQ(bEdit && kv.first == pBank->GetID(), pWidget->IsRedrawPending()) << kv.first;
            nMarked += pWidget->IsRedrawPending() ? 1 : 0;
        }
    // One mark here, against two after a refresh in place: the list update leaves the plain status
    // widget alone.
    EXPECT_EQ(1, nMarked);
}

TEST_F(SectionPreviewWindow, DocumentInfoPageShowsStatisticsAndKeepsTheSelection)
{
    CSection* p = OpenShown();
    qtest::tcExportFixture& f = Doc();
    p->ShowDocumentInfo();
    EXPECT_TRUE(WaitFor([&] { return BodyText(p).find("DocType=") != std::string::npos; })) << BodyText(p);
    // Apple's text has gone although apple stays selected: the information page replaces the
    // preview without changing the selection.
    EXPECT_EQ(std::string::npos, BodyText(p).find("a round fruit"));
    EXPECT_EQ(f.Find(f.pSection1, L"apple"), p->GetSelectedEntry());
    // Bare HTML of one entry, from the same window.
    const std::wstring sBare = p->GetEntryHTML(f.Find(f.pSection1, L"cherry"), true);
    EXPECT_NE(std::wstring::npos, sBare.find(L"cherry"));
    // Matches only a row tag without attributes.
    EXPECT_EQ(std::wstring::npos, sBare.find(L"<tr>"));
}
