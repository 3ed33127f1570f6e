// The controller's network update with real section windows: after the IO
// brought newer entries, every window shows its selected entry afresh.
#include "../../support/vkFrameFixture.h"

#include "../../support/DocTestSupport.h"

#include "commands/vkController.h"
#include "foundation/vkAppContext.h"
#include "io/vkIO.h"
#include "model/vkDictionary.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "section/Section.h"
#include "tree/LemmaTree.h"

#include <memory>

namespace
{
// Brings one more sense into each entry, quietly, as a reload from a shared
// data source does.
class tcUpdatingIO : public tcIO
{
public:
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return wxString(); }
    bool CanIOUpdate() override { return true; }
    bool IOUpdate() override
    {
        // While events are suppressed the windows hear nothing of the new children, so a redrawn
        // tree must come from the controller's own refresh. Each suppress needs its matching
        // allow.
        tDocLoadEventsSuppress();
        for (tcEntry* pEntry : m_apEntries)
            pEntry->AddChildLast(m_pDoc->AllocateElementByID(5, true, false));
        tDocLoadEventsAllow();
        // The entries have already changed when this is returned, so a false result stands for an
        // update that failed after altering the document.
        return m_bResult;
    }
    tcDocument* m_pDoc = nullptr;
    std::vector<tcEntry*> m_apEntries;
    bool m_bResult = true;
};

class NetworkUpdateWindow : public tcFrameTest
{
protected:
    // This repeats the end of the test's loop for the case that an ASSERT leaves it early. The
    // frame must drop the document before it is deleted, and the base class comes last because the
    // steps above still use the frame.
    void TearDown() override
    {
        g_App.AppSetIO(nullptr);
        if (m_pFrame)
            m_pFrame->OnDocumentChanged(nullptr);
        g_App.AppSetDoc(nullptr);
        g_App.aSections.clear();
        m_pDoc.reset();
        tcFrameTest::TearDown();
    }
    static size_t TreeChildren(CSection* p)
    {
        const wxTreeItemId root = p->m_pTree ? p->m_pTree->GetRootItem() : wxTreeItemId();
        // Direct children alone are counted. A missing tree or root gives 0, so the function can
        // be polled while a window is still being filled.
        return root.IsOk() ? p->m_pTree->GetChildrenCount(root, false) : 0;
    }
    std::unique_ptr<qdoc::tcTestDoc> m_pDoc;
};
}

TEST_F(NetworkUpdateWindow, EverySectionShowsItsSelectedEntryAgain)
{
    for (const bool bResult : {true, false})
    {
        SCOPED_TRACE(bResult ? "update succeeded" : "update failed");
        // The second round reuses the frame of the first, but the document and the data source are
        // built anew.
        CFrameWindow* pFrame = m_pFrame ? m_pFrame : OpenFrame();
        m_pDoc = std::make_unique<qdoc::tcTestDoc>(true);
        tcDocument* pDoc = &m_pDoc->doc;
        tcUpdatingIO io;
        io.m_pDoc = pDoc;
        io.m_bResult = bResult;
        const wchar_t* asNames[] = {L"English", L"French"};
        for (int i = 0; i < 2; ++i)
        {
            tcLanguage* pSection = m_pDoc->pRoot->AddLanguage(asNames[i], 0);
            tcEntry* pEntry = m_pDoc->Entry(i ? L"mot" : L"word");
            // Each entry starts with one child and IOUpdate adds a second, which gives the tree
            // counts of 1 and 2 waited for below.
            pEntry->AddChildLast(pDoc->AllocateElementByID(5, true, false));
            pSection->AddChildLast(pEntry);
            io.m_apEntries.push_back(pEntry);
        }
        g_App.AppSetDoc(pDoc);
        g_App.aSections.clear();
        pFrame->OnDocumentChanged(pDoc);
        qtest::PumpEvents(20);
        std::vector<CSection*> apWindows;
        for (tiSectionFace* p : CController::GetAllSectionWindows())
            apWindows.push_back(static_cast<CSection*>(p));
        ASSERT_EQ(apWindows.size(), 2u);
        for (CSection* p : apWindows)
        {
            p->SetSelectedEntry(p->GetLanguage()->GetEntry(0)->GetID(), true);
            // The tree is filled while events are handled, so the test waits for it. Reaching 1
            // first proves that the later 2 comes from the update.
            EXPECT_TRUE(qtest::PumpUntil([&] { return TreeChildren(p) == 1; }, 5000));
        }

        g_App.AppSetIO(&io);
        CController c;
        c.DoUICommand(26984);
        // Both rounds expect the same, so a false result from IOUpdate must not keep the windows
        // from being refreshed.
        for (CSection* p : apWindows)
        {
            EXPECT_TRUE(qtest::PumpUntil([&] { return TreeChildren(p) == 2; }, 5000));
            // The selection is compared by node, so the refresh has to keep the same entry
            // selected and not merely show an equal one.
            EXPECT_EQ(p->GetSelectedEntry(), p->GetLanguage()->GetEntry(0));
        }
        // The data source is a local of this round and has to be detached before it goes. The
        // frame then lets go of the document before the document is deleted.
        g_App.AppSetIO(nullptr);
        pFrame->OnDocumentChanged(nullptr);
        g_App.AppSetDoc(nullptr);
        g_App.aSections.clear();
        m_pDoc.reset();
    }
}
