// The views of a database document follow what another program saved: after
// the idle poll the entry list, the tree, the attribute pages and the
// preview of the real frame show the new, the changed and the deleted
// entries, read back from the controls.
#include "database/vkODBC.h"

#include "database/vkDbConnection.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "preview/vkHtmlProvider.h"
#include "options/vkFieldEditControl.h"
#include "panels/Section_Attributes.h"
#include "section/Section.h"
#include "services/vkWindowList.h"

#include "../../support/vkFrameFixture.h"
#include "../../support/vkScreenshot.h"
#include "vkTwoInstances.h"
#include "../../support/vkLogCapture.h"

#include <gtest/gtest.h>
#include <wx/html/htmlwin.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
const _tGUID g_PollViewsODBCGUID = {{0x5B, 0x3E, 0x71, 0x0C, 0x2D, 0x94, 0x4A, 0x61, 0x8E, 0x07, 0xC4, 0x19, 0xA2, 0x6F,
                                0x30, 0x02}};

void tCollectShown(wxWindow* p, std::vector<std::wstring>& aTexts, std::vector<std::wstring>& aTree)
{
    if (!p || !p->IsShownOnScreen())
        return;
    if (auto* pText = dynamic_cast<wxTextCtrl*>(p))
        aTexts.push_back(pText->GetValue().ToStdWstring());
    if (auto* pTree = dynamic_cast<wxTreeCtrl*>(p))
    {
        std::vector<wxTreeItemId> aStack = {pTree->GetRootItem()};
        while (!aStack.empty())
        {
            const wxTreeItemId id = aStack.back();
            aStack.pop_back();
            if (!id.IsOk())
                continue;
            aTree.push_back(pTree->GetItemText(id).ToStdWstring());
            wxTreeItemIdValue cookie;
            for (wxTreeItemId c = pTree->GetFirstChild(id, cookie); c.IsOk(); c = pTree->GetNextChild(id, cookie))
                aStack.push_back(c);
        }
    }
    for (wxWindow* c : p->GetChildren())
        tCollectShown(c, aTexts, aTree);
}

bool tAnyViewContains(const std::vector<std::wstring>& a, const std::wstring& s)
{
    for (const std::wstring& t : a)
        if (t.find(s) != std::wstring::npos)
            return true;
    return false;
}

// What the views of the section window show.
struct tsViews
{
    std::vector<std::wstring> aRows, aFields, aTree;
    std::wstring sPreview;
};

tsViews tReadViews(CSection* p)
{
    tsViews v;
    qtest::PumpEvents(60);
    for (long i = 0; i < p->m_pEntryList->GetItemCount(); ++i)
        v.aRows.push_back(p->m_pEntryList->GetItemText(i).ToStdWstring());
    tCollectShown(p, v.aFields, v.aTree);
    if (p->m_pHtml)
    {
        if (p->m_pHtml->SupportsScripts())
            v.sPreview = wxString::FromUTF8(p->m_pHtml->RunScriptWithResult("document.body.innerText")).ToStdWstring();
        else if (auto* pHtml = dynamic_cast<wxHtmlWindow*>(p->m_pHtml->GetWindow()))
            v.sPreview = pHtml->ToText().ToStdWstring();
    }
    return v;
}

// The views once the preview shows the text (or no longer does): the page
// is built and loaded after the event that asked for it.
tsViews tReadViewsOnceShown(CSection* p, const std::wstring& sText, bool bShown)
{
    tsViews v;
    qtest::PumpUntil(
        [&] {
            v = tReadViews(p);
            return (v.sPreview.find(sText) != std::wstring::npos) == bShown;
        },
        10000);
    return v;
}

class PollViews : public tcRegistryFrameTest
{
protected:
    void SetUp() override
    {
        tcRegistryFrameTest::SetUp();
        if (IsSkipped())
            return;
        m_Registry.RegisterIO(g_PollViewsODBCGUID, 287, L"odbc", L"ODBC database", &tAllocateIO_ODBC,
                              &tSelectDatasource_ODBC);
        std::string sWhy;
        ASSERT_TRUE(qpoll::NewTwoInstanceTarget(qtest::BACKEND_SQLITE, m_sSource, m_Info, &sWhy)) << sWhy;
        {
            qtest::tcNoUserInteraction noUser;
            tcODBC s;
            s.SetDoc(&m_Termbase.doc);
            ASSERT_EQ(s.SaveAs(m_sSource.c_str(), nullptr), 1);
        }
        m_sPrefix = m_sSource.substr(m_sSource.find(L'|') + 1);
        // The other program.
        ASSERT_TRUE(qsave::OpenAll(m_Other, m_OtherDoc.doc, m_sSource, L"ann", qtest::DbFixturePassword(), &sWhy))
            << sWhy;
        Quiet();
        tPromptSetAnswerer([](const std::wstring& sText, const std::wstring&, long, int nDefault) {
            s_aMessages.push_back(sText);
            return nDefault;
        });
        tPromptSetNoUserInteraction(false);
        OpenFrame();
        std::wstring sName = L"bob:pw2?odbc|" + m_sSource;
        // Opened as a user would from the menu: the frame's own idle poll
        // stays 30 s away, so that only the test's Poll() reads the other
        // program's saves (the process may have been idle longer already).
        g_App.SetLastActivity();
        m_pFrame->OpenDocument(sName, true, false);
        ASSERT_TRUE(qtest::PumpUntil([&] { return tGetNumWQWindows() >= 2; }, 30000));
        m_pIO = dynamic_cast<tcODBC*>(g_App.GetCurrentIO());
        ASSERT_NE(m_pIO, nullptr);
        for (unsigned i = 0; i < tGetNumWQWindows() && !m_pSection; ++i)
            if (auto* p = dynamic_cast<CSection*>(tGetWQWindow(i)))
                if (p->m_pSectionNode && p->m_pSectionNode->GetID() == m_Termbase.pEnglish->GetID())
                    m_pSection = p;
        ASSERT_NE(m_pSection, nullptr);
        ASSERT_TRUE(qtest::PumpUntil([&] { return m_pSection->m_pEntryList->GetItemCount() > 0; }, 10000));
        g_App.SetLastActivity();
    }
    void TearDown() override
    {
        s_aMessages.clear();
        // Closing the frame's document deletes its IO.
        m_pIO = nullptr;
        m_pSection = nullptr;
        tcRegistryFrameTest::TearDown();
        Quiet();
        m_Other.DetachDoc();
        m_Other.ODBC_Destroy();
    }
    void Quiet()
    {
        if (m_Other.m_pDb && tDbTableOpenTransactions(m_Other.m_pDb).empty())
            m_Other.m_pDb->CommitTrans();
        if (m_pIO && m_pIO->m_pDb && tDbTableOpenTransactions(m_pIO->m_pDb).empty())
            m_pIO->m_pDb->CommitTrans();
    }
    // A statement the other program sends.
    void Sql(std::wstring s, const std::vector<qtest::tsDbValue>& aValues = {})
    {
        Quiet();
        for (size_t i; (i = s.find(L"$")) != std::wstring::npos;)
            s.replace(i, 1, m_sPrefix);
        std::vector<tsDbParam> a;
        for (const auto& v : aValues)
            a.push_back(v.m);
        ASSERT_TRUE(m_Other.m_pDb->ExecSql(s, a)) << qtest::Narrow(s);
        ASSERT_TRUE(m_Other.m_pDb->CommitTrans());
    }
    // The other program's save ends as every save does: the rows it wrote
    // at dt carry the next document version.
    void StampVersion(const wxDateTime& dt)
    {
        Sql(L"UPDATE $info SET document_version = COALESCE(document_version, 0) + 1");
        Sql(L"UPDATE $entries SET entry_version = (SELECT document_version FROM $info) WHERE modified = ?", {dt});
    }
    unsigned IDOf(const wchar_t* sLemma)
    {
        tcEntry* p = qpoll::tsTwoInstances::Find(*g_App.GetCurrentDoc(), sLemma);
        return p ? p->GetID() : 0;
    }
    // The idle poll of the program, due at once.
    void Poll()
    {
        Quiet();
        m_pIO->m_nDocCheckInterval = -1;
        EXPECT_TRUE(m_pIO->ProcessUserIdle());
        Quiet();
    }
    wxDateTime Later()
    {
        m_dtLast = (m_dtLast.IsValid() ? m_dtLast : m_pIO->m_dtDocumentModified) + wxTimeSpan::Minutes(5);
        return m_dtLast;
    }

    static std::vector<std::wstring> s_aMessages;
    qsave::tcSaveTermbase m_Termbase;
    std::wstring m_sSource, m_sPrefix;
    tsDbConnectInfo m_Info;
    qtest::tcTestDocument m_OtherDoc;
    qpoll::tcClockedODBC m_Other;
    tcODBC* m_pIO = nullptr;
    CSection* m_pSection = nullptr;
    wxDateTime m_dtLast;
};
std::vector<std::wstring> PollViews::s_aMessages;
}

TEST_F(PollViews, NewChangedAndDeletedEntriesOfAnotherProgramReachEveryView)
{
    const unsigned nApple = IDOf(L"apple"), nBank = IDOf(L"bank");
    ASSERT_TRUE(nApple && nBank);
    m_pSection->SetSelectedEntry(nApple, true);
    tsViews before = tReadViewsOnceShown(m_pSection, L"apple", true);
    ASSERT_TRUE(tAnyViewContains(before.aRows, L"apple"));
    ASSERT_NE(before.sPreview.find(L"apple"), std::wstring::npos) << qtest::Narrow(before.sPreview);
    ASSERT_TRUE(tAnyViewContains(before.aTree, L"LemmaSign=apple,"));
    const bool bFieldShown = tAnyViewContains(before.aFields, L"apple");

    // The other program renames the apple, deletes the bank and adds a zebra.
    const wxDateTime dt = Later();
    const int nSection = static_cast<int>(m_Termbase.pEnglish->GetID());
    Sql(L"UPDATE $entries SET name = ?, modified = ? WHERE node_id = ?", {L"apricot", dt, static_cast<int>(nApple)});
    Sql(L"UPDATE $entries SET deleted = 1, modified = ? WHERE node_id = ?", {dt, static_cast<int>(nBank)});
    Sql(L"INSERT INTO $entries (node_id, section_id, name, number, deleted, modified) VALUES (?,?,?,?,?,?)",
        {99998, nSection, L"zebra", 0, 0, dt});
    Sql(L"UPDATE $info SET document_modified = ?", {dt});
    StampVersion(dt);
    Poll();

    tsViews after = tReadViewsOnceShown(m_pSection, L"apricot", true);
    EXPECT_TRUE(tAnyViewContains(after.aRows, L"apricot"));
    EXPECT_FALSE(tAnyViewContains(after.aRows, L"apple"));
    EXPECT_FALSE(tAnyViewContains(after.aRows, L"bank")) << "the deleted entry left the list";
    EXPECT_TRUE(tAnyViewContains(after.aRows, L"zebra")) << "the new entry has a row";
    EXPECT_EQ(after.aRows.size(), before.aRows.size());
    EXPECT_NE(after.sPreview.find(L"apricot"), std::wstring::npos) << qtest::Narrow(after.sPreview);
    EXPECT_TRUE(tAnyViewContains(after.aTree, L"LemmaSign=apricot,"));
    EXPECT_FALSE(tAnyViewContains(after.aTree, L"LemmaSign=apple,"));
    if (bFieldShown)
    {
        EXPECT_TRUE(tAnyViewContains(after.aFields, L"apricot"));
        EXPECT_FALSE(tAnyViewContains(after.aFields, L"apple"));
    }
    EXPECT_FALSE(g_App.GetCurrentDoc()->IsDirty()) << "another program's change is no change of this one";

    // The selected entry deleted elsewhere: its row and preview go, and
    // nothing refers to it afterwards.
    const unsigned nZebra = 99998;
    m_pSection->SetSelectedEntry(nZebra, true);
    ASSERT_NE(tReadViewsOnceShown(m_pSection, L"zebra", true).sPreview.find(L"zebra"), std::wstring::npos);
    const wxDateTime dt2 = Later();
    Sql(L"UPDATE $entries SET deleted = 1, modified = ? WHERE node_id = ?", {dt2, static_cast<int>(nZebra)});
    Sql(L"UPDATE $info SET document_modified = ?", {dt2});
    StampVersion(dt2);
    Poll();
    tsViews gone = tReadViewsOnceShown(m_pSection, L"zebra", false);
    EXPECT_FALSE(tAnyViewContains(gone.aRows, L"zebra"));
    EXPECT_EQ(gone.sPreview.find(L"zebra"), std::wstring::npos) << qtest::Narrow(gone.sPreview);
    EXPECT_FALSE(tAnyViewContains(gone.aTree, L"zebra"));
    EXPECT_NE(m_pSection->m_pSelectedEntry ? m_pSection->m_pSelectedEntry->GetID() : 0u, nZebra);
    // A click on each row selects a live entry.
    for (long i = 0; i < m_pSection->m_pEntryList->GetItemCount(); ++i)
    {
        m_pSection->m_pEntryList->SetItemState(i, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                               wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        qtest::PumpEvents(10);
    }
    for (const std::wstring& s : s_aMessages)
        EXPECT_EQ(s.find(L"no longer present"), std::wstring::npos) << qtest::Narrow(s);
}

TEST_F(PollViews, SelectedEntryChangedByAnotherProgramIsShownWholeBeforeAnyClick)
{
    const unsigned nApple = IDOf(L"apple");
    ASSERT_NE(nApple, 0u);
    m_pSection->SetSelectedEntry(nApple, true);
    tsViews before = tReadViewsOnceShown(m_pSection, L"a fruit", true);
    ASSERT_TRUE(tAnyViewContains(before.aTree, L"a fruit")) << "the tree shows the senses";
    const bool bFieldShown = tAnyViewContains(before.aFields, L"a fruit");

    // The other program renames the apple and rewrites its first sense.
    tcEntry* pOther = qpoll::tsTwoInstances::Find(m_OtherDoc.doc, L"apple");
    ASSERT_NE(pOther, nullptr);
    ASSERT_GE(pOther->GetNumChildren(), 3u);
    {
        tcCheckout status;
        teChangedStatus eChanged = CHANGEDSTATUS_NONE;
        ASSERT_TRUE(m_Other.RequestCheckout(pOther, status, eChanged));
    }
    pOther->SetLemmaSign(L"pomme");
    pOther->GetChild(0)->SetAttributeSByID(qsave::A_DEF, L"a pome fruit");
    pOther->SetChanged(true, false);
    {
        Quiet();
        std::vector<tcEntry*> aWritten;
        ASSERT_EQ(m_Other.Save(aWritten), 0);
        Quiet();
    }
    Poll();

    // Read at once: no click, no later idle load.
    tsViews after = tReadViews(m_pSection);
    tcEntry* pEntry = qpoll::tsTwoInstances::FindID(*g_App.GetCurrentDoc(), nApple);
    ASSERT_NE(pEntry, nullptr);
    EXPECT_TRUE(m_pIO->IsEntryLoaded(nApple));
    EXPECT_EQ(pEntry->GetNumChildren(), 3u) << "the entry keeps its senses";
    EXPECT_TRUE(tAnyViewContains(after.aRows, L"pomme"));
    EXPECT_TRUE(tAnyViewContains(after.aTree, L"LemmaSign=pomme,"));
    EXPECT_TRUE(tAnyViewContains(after.aTree, L"a pome fruit")) << "the tree shows the reloaded senses";
    EXPECT_TRUE(tAnyViewContains(after.aTree, L"Malus"));
    EXPECT_FALSE(tAnyViewContains(after.aTree, L"a fruit,"));
    if (bFieldShown)
    {
        EXPECT_TRUE(tAnyViewContains(after.aFields, L"a pome fruit")) << "the attribute page shows the senses";
    }
    after = tReadViewsOnceShown(m_pSection, L"a pome fruit", true);
    EXPECT_NE(after.sPreview.find(L"pomme"), std::wstring::npos) << qtest::Narrow(after.sPreview);
    EXPECT_NE(after.sPreview.find(L"a pome fruit"), std::wstring::npos) << qtest::Narrow(after.sPreview);
    EXPECT_EQ(after.sPreview.find(L"Entry->Sense"), std::wstring::npos) << qtest::Narrow(after.sPreview);
    EXPECT_FALSE(g_App.GetCurrentDoc()->IsDirty());
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sDir) + "/poll_reloaded_entry.png").c_str());

    // The bank, which the apple's preview names, deleted elsewhere: the
    // preview drops it as the list does.
    ASSERT_NE(after.sPreview.find(L"bank"), std::wstring::npos) << qtest::Narrow(after.sPreview);
    const wxDateTime dt = Later();
    Sql(L"UPDATE $entries SET deleted = 1, modified = ? WHERE node_id = ?", {dt, static_cast<int>(IDOf(L"bank"))});
    Sql(L"UPDATE $info SET document_modified = ?", {dt});
    StampVersion(dt);
    Poll();
    tsViews gone;
    qtest::PumpUntil(
        [&] {
            gone = tReadViews(m_pSection);
            return gone.sPreview.find(L"a pome fruit") != std::wstring::npos &&
                   gone.sPreview.find(L"bank") == std::wstring::npos;
        },
        10000);
    EXPECT_FALSE(tAnyViewContains(gone.aRows, L"bank"));
    EXPECT_EQ(gone.sPreview.find(L"bank"), std::wstring::npos) << qtest::Narrow(gone.sPreview);
    EXPECT_NE(gone.sPreview.find(L"a pome fruit"), std::wstring::npos) << qtest::Narrow(gone.sPreview);
}

// The selected entry deleted by another program: the row its highlight
// passes to is the section's selected entry too, as after a delete made
// here, and the section page tells when the database last changed as of
// the poll.
TEST_F(PollViews, TheRowHighlightedAfterARemoteDeleteIsTheSelectedEntryAndThePageShowsTheNewStamp)
{
    wxListCtrl* pList = m_pSection->m_pEntryList;
    auto fHighlighted = [&]() -> tcEntry* {
        const long n = pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        return n >= 0 ? m_pSection->GetLemmaListEntry(static_cast<int>(n)) : nullptr;
    };
    const unsigned nApple = IDOf(L"apple"), nBank = IDOf(L"bank");
    ASSERT_TRUE(nApple && nBank);
    m_pSection->SetSelectedEntry(nApple, true);
    ASSERT_NE(tReadViewsOnceShown(m_pSection, L"a fruit", true).sPreview.find(L"a fruit"), std::wstring::npos);
    ASSERT_EQ(fHighlighted(), m_pSection->m_pSelectedEntry);
    const long nRows = pList->GetItemCount();
    ASSERT_GE(nRows, 2);

    // Deleted as a program deletes it: its tree rows go with it.
    const wxDateTime dt = Later();
    Sql(L"UPDATE $entries SET deleted = 1, modified = ? WHERE node_id = ?", {dt, static_cast<int>(nApple)});
    Sql(L"DELETE FROM $tree WHERE entry_id = ?", {static_cast<int>(nApple)});
    Sql(L"UPDATE $info SET document_modified = ?", {dt});
    StampVersion(dt);
    Poll();
    qtest::PumpUntil([&] { return m_pSection->m_pSelectedEntry != nullptr; }, 5000);
    tcEntry* pShown = fHighlighted();
    EXPECT_EQ(pList->GetItemCount(), nRows - 1);
    ASSERT_NE(pShown, nullptr) << "the highlight passed to another row";
    EXPECT_EQ(m_pSection->m_pSelectedEntry, pShown) << "the highlighted row is the selected entry";
    EXPECT_NE(pShown->GetID(), nApple);
    const std::wstring sShown = pShown->GetLemmaSign() ? pShown->GetLemmaSign() : L"";
    if (!sShown.empty())
    {
        tsViews v = tReadViewsOnceShown(m_pSection, sShown, true);
        EXPECT_NE(v.sPreview.find(sShown), std::wstring::npos) << qtest::Narrow(v.sPreview);
    }
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sDir) + "/poll_deleted_selected_entry.png").c_str());

    // The section page, then another entry deleted elsewhere: the page
    // shows the poll's stamp.
    m_pSection->UpdateSelectedEntry(-1, true);
    qtest::PumpEvents(60);
    const wxDateTime dt2 = Later();
    const unsigned nOther = IDOf(L"bank") == pShown->GetID() ? 0 : IDOf(L"bank");
    Sql(L"UPDATE $entries SET deleted = 1, modified = ? WHERE node_id = ?",
        {dt2, static_cast<int>(nOther ? nOther : pShown->GetID())});
    Sql(L"UPDATE $info SET document_modified = ?", {dt2});
    StampVersion(dt2);
    Poll();
    const std::wstring sStamp = (dt2.FormatISODate() + L" " + dt2.FormatISOTime()).ToStdWstring();
    tsViews page = tReadViewsOnceShown(m_pSection, sStamp, true);
    EXPECT_NE(page.sPreview.find(L"Database last modified: " + sStamp), std::wstring::npos)
        << qtest::Narrow(page.sPreview);
    EXPECT_EQ(m_pSection->m_pSelectedEntry, nullptr);
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sDir) + "/poll_section_page_stamp.png").c_str());
}

// Ann deletes the entry Bob is viewing: Bob is told once, naming her,
// before his selection moves on; a deletion of an entry he is not viewing
// is not announced.
TEST_F(PollViews, ARemoteDeleteOfTheViewedEntryIsSaidOnceNamingItsUser)
{
    const unsigned nApple = IDOf(L"apple"), nBank = IDOf(L"bank");
    ASSERT_TRUE(nApple && nBank);
    m_pSection->SetSelectedEntry(nApple, true);
    qtest::PumpEvents(40);
    auto fDelete = [&](const wchar_t* sLemma) {
        tcEntry* pOther = qpoll::tsTwoInstances::Find(m_OtherDoc.doc, sLemma);
        ASSERT_NE(pOther, nullptr);
        tcCheckout status;
        teChangedStatus eChanged = CHANGEDSTATUS_NONE;
        ASSERT_TRUE(m_Other.RequestCheckout(pOther, status, eChanged));
        Quiet();
        // Bob's program asks who holds it, as before any edit.
        if (tcEntry* pMine = qpoll::tsTwoInstances::Find(*g_App.GetCurrentDoc(), sLemma))
        {
            tcCheckout seen;
            m_pIO->GetCheckoutStatus(pMine, seen, true);
            EXPECT_EQ(seen.m_nStatus, CHECKOUT_CHECKEDOUT);
            Quiet();
        }
        m_OtherDoc.doc.DeleteTreeFromDoc(pOther);
        std::vector<tcEntry*> aWritten;
        ASSERT_EQ(m_Other.Save(aWritten), 0);
        Quiet();
    };
    fDelete(L"apple");
    const std::string sLog = tCaptureLog([&] { Poll(); });
    qtest::PumpUntil([&] { return m_pSection->m_pSelectedEntry != nullptr; }, 5000);
    const std::string sSaid = "The entry \"apple\" was deleted by ann.";
    const size_t nSaid = sLog.find(sSaid);
    ASSERT_NE(nSaid, std::string::npos) << sLog;
    EXPECT_EQ(sLog.find(sSaid, nSaid + 1), std::string::npos) << "said once";
    EXPECT_NE(m_pSection->m_pSelectedEntry, nullptr);
    EXPECT_NE(m_pSection->m_pSelectedEntry ? m_pSection->m_pSelectedEntry->GetID() : nApple, nApple);

    // Not the viewed entry: nothing said.
    if (m_pSection->m_pSelectedEntry && m_pSection->m_pSelectedEntry->GetID() == nBank)
        m_pSection->UpdateSelectedEntry(-1, true);
    qtest::PumpEvents(40);
    fDelete(L"bank");
    const std::string sLog2 = tCaptureLog([&] { Poll(); });
    EXPECT_EQ(sLog2.find("\"bank\" was deleted by"), std::string::npos) << sLog2;
}

// Ann checks out and deletes the apple Bob is viewing while his program
// never asked who held it: the deleting save's row names her.
TEST_F(PollViews, ARemoteDeleteNamesItsUserWhenThisProgramNeverSawTheCheckOut)
{
    const unsigned nApple = IDOf(L"apple");
    ASSERT_NE(nApple, 0u);
    m_pSection->SetSelectedEntry(nApple, true);
    qtest::PumpEvents(40);
    tcEntry* pOther = qpoll::tsTwoInstances::Find(m_OtherDoc.doc, L"apple");
    ASSERT_NE(pOther, nullptr);
    tcCheckout status;
    teChangedStatus eChanged = CHANGEDSTATUS_NONE;
    ASSERT_TRUE(m_Other.RequestCheckout(pOther, status, eChanged));
    Quiet();
    m_OtherDoc.doc.DeleteTreeFromDoc(pOther);
    std::vector<tcEntry*> aWritten;
    ASSERT_EQ(m_Other.Save(aWritten), 0);
    Quiet();
    // Whatever the views asked meanwhile: only the row can say who it was.
    m_pIO->m_mapSeenHolders.clear();
    const std::string sLog = tCaptureLog([&] { Poll(); });
    EXPECT_NE(sLog.find("The entry \"apple\" was deleted by ann."), std::string::npos) << sLog;
    EXPECT_EQ(sLog.find("deleted by another user"), std::string::npos) << sLog;
}

// Ann renames the apple while Bob's program still shows the old name. Bob
// types at the end of the headword field: his check-out reads Ann's
// version, the field shows it, and the key lands where his caret was in the
// text (after "apple"), not at the same offset of the new text.
TEST_F(PollViews, AKeyTypedAsTheCheckOutReloadsTheEntryLandsWhereTheCaretWasInTheText)
{
    const unsigned nApple = IDOf(L"apple");
    ASSERT_NE(nApple, 0u);
    tPromptSetAnswerer([](const std::wstring& sText, const std::wstring&, long nStyle, int nDefault) {
        s_aMessages.push_back(sText);
        return (nStyle & wxYES_NO) ? wxYES : nDefault;
    });
    m_pSection->SetSelectedEntry(nApple, true);
    wxTextCtrl* pField = nullptr;
    std::string sRows;
    qtest::PumpUntil(
        [&] {
            sRows.clear();
            if (CAttributes1* pPanel = m_pSection->m_pAttributes1)
                for (const tsF1Control& row : pPanel->m_aControls)
                {
                    sRows += "[" + std::string(row.pText ? qtest::Narrow(row.pText->GetValue().ToStdWstring()) : "-") +
                             "]";
                    if (row.pText && row.pText->IsEditable() && row.pText->GetValue() == L"apple")
                        pField = row.pText;
                }
            return pField != nullptr;
        },
        10000);
    ASSERT_NE(pField, nullptr) << "a field shows the headword: " << sRows;
    wxWeakRef<wxTextCtrl> pWatch(pField);

    tcEntry* pOther = qpoll::tsTwoInstances::Find(m_OtherDoc.doc, L"apple");
    ASSERT_NE(pOther, nullptr);
    {
        tcCheckout status;
        teChangedStatus eChanged = CHANGEDSTATUS_NONE;
        ASSERT_TRUE(m_Other.RequestCheckout(pOther, status, eChanged));
    }
    pOther->SetLemmaSign(L"green apple");
    pOther->SetChanged(true, false);
    {
        Quiet();
        std::vector<tcEntry*> aWritten;
        ASSERT_EQ(m_Other.Save(aWritten), 0);
        Quiet();
    }

    pField->SetFocus();
    pField->SetInsertionPointEnd();
    qtest::PumpEvents(30);
    ASSERT_EQ(pField->GetValue(), L"apple") << "not polled yet";
    ASSERT_EQ(pField->GetInsertionPoint(), 5);
    wxUIActionSimulator sim;
    sim.MouseMove(pField->GetScreenRect().GetPosition() + wxPoint(10, 5));
    qtest::PumpEvents(5);
    sim.Char('s');
    qtest::PumpUntil([&] { return pWatch && pWatch->GetValue() == L"green apples"; }, 5000);
    ASSERT_TRUE(pWatch);
    EXPECT_EQ(pWatch->GetValue().ToStdWstring(), L"green apples");
    EXPECT_EQ(pWatch->GetInsertionPoint(), 12);
    tcEntry* pEntry = qpoll::tsTwoInstances::FindID(*g_App.GetCurrentDoc(), nApple);
    ASSERT_NE(pEntry, nullptr);
    qtest::PumpEvents(30);
    EXPECT_STREQ(pEntry->GetLemmaSign(), L"green apples");
}
