// The compare dialog over a temporary settings file and document
// registry, with a host that records what it asks of the section windows.
#pragma once

#include "vkCompareTestDocs.h"

#include "compare/vkBatchMerge.h"
#include "compare/vkCompareHost.h"
#include "compare/vkCompareList.h"
#include "compare/vkDlgCompare.h"
#include "compare/vkRestrict.h"
#include "foundation/vkPrompt.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttrList.h"
#include "model/vkUser.h"
#include "settings/vkConfig.h"
#include "users/vkDlgLogon.h"
#include "vkEnglishCatalogue.h"
#include "vkScreenshot.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/button.h>
#include <wx/fileconf.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <memory>


namespace qcmptest
{
// Records what the dialog asks of the section windows.
class tcRecordingSection : public tcCompareSection
{
public:
    // One text for each call, in the order of the calls. The headword is copied when the call
    // comes in, so the log stays readable after the entry is gone.
    std::vector<std::wstring> m_aCalls;
    void EntryDelete(tcEntry* p) override { m_aCalls.push_back(L"delete " + std::wstring(p->GetLemmaSign())); }
    void OnInsertNewLemma(tcEntry* p) override { m_aCalls.push_back(L"insert " + std::wstring(p->GetLemmaSign())); }
    void MarkEntryChanged(tcEntry* p) override { m_aCalls.push_back(L"changed " + std::wstring(p->GetLemmaSign())); }
    void SetSelectedEntry(unsigned n) override { m_aCalls.push_back(L"select " + std::to_wstring(n)); }
    void Tag(tcNode* p) override { m_aCalls.push_back(L"tag " + std::to_wstring(p->GetID())); }
    void RefreshAfterTagging() override { m_aCalls.push_back(L"refresh"); }
};

// Returns the same section for every node, so the calls for all entries end up in one log and
// tests can look at its last line.
class tcRecordingHost : public tcCompareHost
{
public:
    tcRecordingSection m_Section;
    bool m_bClosed = false;
    tcCompareSection* SectionWindowFor(tcNode*) override { return &m_Section; }
    void CompareDialogClosed(wxWindow*) override { m_bClosed = true; }
};

inline std::wstring Wide(const std::string& s) { return wxString::FromUTF8(s.c_str()).ToStdWstring(); }

// SetUp points global state at the test's own settings file and registry, and TearDown puts back
// what was saved. In between, a test calls Save, then Open, and works on m_pDlg, which the fixture
// deletes at the end.
class DlgCompare : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        qtest::LoadEnglishCatalogueOnce();
        m_sDir = qtest::MakeTempDir("dlgcompare");
        tCreateSettingsFile(wxString::FromUTF8((m_sDir + "/wqTerm.conf").c_str()));
        // The global will point to a member of this fixture, so the old value must be kept and
        // restored before the fixture is destroyed.
        m_pOldRegistry = g_pIORegistry;
        g_pIORegistry = &m_Registry;
        tRegisterKelvoniFile(g_pIORegistry, nullptr);
        m_bOldNoUser = g_App.GetNoUserInteraction();
        g_App.SetNoUserInteraction(true);
        tPromptSetNoUserInteraction(true);
    }
    void TearDown() override
    {
        // The dialog goes first, while the test's registry and settings file are still in place.
        if (m_pDlg)
            delete m_pDlg;
        m_pDlg = nullptr;
        qtest::PumpEvents(10);
        tPromptSetDialogDriver(nullptr);
        tPromptSetAnswerer(nullptr);
        // TearDown also runs after a skipped SetUp. An empty m_sDir then shows that the globals
        // were never replaced and that there is nothing to restore.
        if (!m_sDir.empty())
        {
            g_pIORegistry = m_pOldRegistry;
            g_App.SetNoUserInteraction(m_bOldNoUser);
            tPromptSetNoUserInteraction(m_bOldNoUser);
            tDeleteSettingsFile();
        }
    }
    // Repeated calls with the same name write to the same path, so each case of a table replaces
    // the file of the one before. A failed save is reported as a test failure, but the path is
    // still returned.
    std::wstring Save(tcCmpDoc& doc, const char* sName = "other.wqdict")
    {
        const std::wstring sPath = Wide(m_sDir + "/" + sName);
        tcKelvoniFile file;
        file.AttachDoc(&doc.d.doc);
        EXPECT_GE(file.SaveAs(sPath.c_str(), nullptr), 0);
        file.DetachDoc();
        return sPath;
    }
    // The left document is passed by address, so tests see the dialog's changes directly in L. The
    // other side is given as a path, and the dialog never sees the caller's R object.
    CDlgCompare* Open(tcCmpDoc& L, const std::wstring& sPath)
    {
        wxSize size(900, 700);
        m_pDlg = new CDlgCompare(sPath.c_str(), nullptr, &L.d.doc, size, false, &m_Host);
        m_pDlg->Show();
        qtest::PumpEvents(30);
        return m_pDlg;
    }
    // Rows as "-a", "=b", "!c", "+d" from the list's own texts.
    std::vector<std::wstring> Rows()
    {
        std::vector<std::wstring> a;
        CCompareList* p = m_pDlg->m_pList;
        for (long i = 0; i < p->GetItemCount(); ++i)
        {
            const tsCompareItem* pItem = p->m_aRows[static_cast<size_t>(i)].pItem;
            // The missing sides are tested first, because nResult tells same from different only
            // for a pair.
            const wchar_t c = !pItem->pRight ? L'-' : !pItem->pLeft ? L'+' : pItem->nResult == 0 ? L'=' : L'!';
            std::wstring s = (pItem->pLeft ? p->RowText(i, 0) : p->RowText(i, 1)).ToStdWstring();
            // Cuts the cell text at its first space, so only headwords of one word come out whole.
            // Without a space, find gives npos and the text stays complete.
            s = s.substr(0, s.find(L' '));
            a.push_back(c + s);
        }
        return a;
    }
    // a only here, b the same, c different, d only there.
    void Standard(tcCmpDoc& L, tcCmpDoc& R)
    {
        // Call this before Save, since the term that makes "c" differ is added to R here.
        L.Add({L"a", L"b", L"c"});
        std::vector<tcEntry*> aR = R.Add({L"b", L"c", L"d"});
        R.Term(aR[1], L"extra");
    }
    // Any value of nModifiers other than 0 holds Ctrl, whatever the value is. The key is released
    // after the click, or it would stay down for later input.
    void Click(long nRow, int nModifiers = 0)
    {
        wxRect rect;
        m_pDlg->m_pList->GetItemRect(nRow, rect);
        // The simulator works in screen coordinates, so the point, 20 pixels into the row at half
        // its height, has to be converted from the list's own.
        const wxPoint pt = m_pDlg->m_pList->ClientToScreen(rect.GetPosition() + wxPoint(20, rect.GetHeight() / 2));
        wxUIActionSimulator sim;
        sim.MouseMove(pt);
        qtest::PumpEvents(20);
        if (nModifiers)
            sim.KeyDown(WXK_CONTROL);
        sim.MouseClick();
        if (nModifiers)
            sim.KeyUp(WXK_CONTROL);
        qtest::PumpEvents(60);
    }
    std::string m_sDir;
    tcIORegistry m_Registry;
    tcIORegistry* m_pOldRegistry = nullptr;
    bool m_bOldNoUser = false;
    tcRecordingHost m_Host;
    CDlgCompare* m_pDlg = nullptr;
};
}
