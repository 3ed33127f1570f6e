// The search dialog's tests: a real frame, a three-section document whose
// entries the test adds, a data source with an entry limit that counts its
// saves, scripted message-box answers and a progress reporter that can
// cancel.
#pragma once

#include "../../support/vkSectionFixture.h"
#include "vkRefusingController.h"

#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "io/vkCheckout.h"
#include "model/vkTextNode.h"
#include "options/vkFieldEditControl.h"
#include "options/vkCheckList.h"
#include "options/vkFieldList.h"
#include "settings/vkSearchKeys.h"
#include "search/DlgSearchAndReplace.h"
#include "search/vkSearchHighlights.h"

#include <wx/checkbox.h>
#include <wx/config.h>

#include <memory>
#include <string>
#include <vector>

// A data source that keeps at most m_nLimit entries in memory and counts
// the entries handed to each save.
class tcLimitedIO : public tcNamedIO
{
public:
    tcLimitedIO() : tcNamedIO("limited") {}
    // Read at every call, so a test can change m_nLimit between two operations.
    int GetMaximumEntriesAllowedInMemory() override { return m_nLimit; }
    int Save(std::vector<tcEntry*>& aChanged) override
    {
        // Saves of 3, 0 and 2 entries leave m_nSaved at 5 and m_aSavedAt at {3, 3, 5}: an empty
        // save is recorded too, as a repeated total.
        m_nSaved += static_cast<int>(aChanged.size());
        m_aSavedAt.push_back(m_nSaved);
        return 1;
    }
    int m_nLimit = -1;
    int m_nSaved = 0;
    // The running count of saved entries after each save.
    std::vector<int> m_aSavedAt;
};

// Progress that reports a cancel at the update given (1 = the first).
class tcScriptedProgress : public tcProgress
{
public:
    explicit tcScriptedProgress(int nCancelAt) : m_nCancelAt(nCancelAt) {}
    void Init(const std::wstring& sTitle, const std::wstring& sMessage, unsigned uRange, unsigned uFlags) override
    {
        tcProgress::Init(sTitle, sMessage, uRange, uFlags);
    }
    // Each progress object counts from 0 on its own, so the same m_nCancelAt applies afresh to
    // every run. With 3 the first two updates go on and the third cancels.
    bool Update(unsigned, const std::wstring&) override { return ++m_nUpdates != m_nCancelAt; }
    int m_nCancelAt;
    int m_nUpdates = 0;
};

class tcSearchTest : public tcSectionTest
{
protected:
    void SetUp() override
    {
        tcSectionTest::SetUp();
        // A skip in the base SetUp() does not end this one, so it has to be asked for. TearDown()
        // runs all the same, which is why it tests m_pDlg and m_pFixture.
        if (IsSkipped())
            return;
        OpenFrame();
        qtest::tsExportFixtureOptions o;
        o.bEntries = false;
        o.bSorting = false;
        tcDocument& doc = Doc(o).doc;
        pSection3 = Doc().pRoot->AddLanguage(L"French", 0);
        pSection3->SetSortMethod(nullptr);
        g_App.AppSetDoc(&doc);
        m_IO.SetDoc(&doc);
        // Registered under the document's address; TearDown() erases the same key while the
        // fixture still exists.
        g_CheckoutControllers[&doc] = &m_Checkout;
        // A box whose default is No gets m_nYesNoAnswer, Yes unless the test changes it; any other
        // box gets its own default. The hook runs before the answer is read, so it can change the
        // reply to the very message it sees.
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring&, long, int nDefault) {
            m_aMessages.push_back(sText);
            if (m_pfnOnMessage)
                m_pfnOnMessage(sText);
            return (nDefault == wxNO) ? m_nYesNoAnswer : nDefault;
        });
        g_aSearchHighlights.clear();
        // The option set lives for the whole process: every test starts from
        // the defaults.
        tcOptions* p = tGetOptions();
        // Just these nine keys are put back. A test that changes another setting has to restore it
        // itself.
        for (const tsSettingKey* pKey :
             {&SK_Find_WholeWordOnly, &SK_Find_CaseSensitive, &SK_Find_RegularExpression, &SK_Find_UpdateTimestamps,
              &SK_Find_UpdateModifiedBy, &SK_Find_UseFilters, &SK_Find_UseMasks, &SK_Find_SearchMode,
              &SK_Find_FilterMode})
        {
            tDeclareSetting(*p, *pKey);
            p->SetStringW(pKey->m_sPath, pKey->m_sKey, pKey->m_sDefault);
        }
    }
    void TearDown() override
    {
        if (m_pDlg)
            m_pDlg->Destroy();
        m_pDlg = nullptr;
        // wxWidgets puts off deleting a dialog until events are handled. Pumping here lets it go
        // while the document it was opened on still exists.
        qtest::PumpEvents(10);
        tPromptSetAnswerer(nullptr);
        if (m_pFixture)
            g_CheckoutControllers.erase(&m_pFixture->doc);
        // m_IO is a member of the fixture and ends with it, so the global application object must
        // let go of it first.
        g_App.AppSetIO(nullptr);
        g_App.AppSetDoc(nullptr);
        tcSectionTest::TearDown();
    }

    CDlgSearchAndReplace* OpenDialog(bool bReplace = true)
    {
        m_pDlg = new CDlgSearchAndReplace(m_pFrame, &Doc().doc, bReplace, wxDefaultPosition, wxSize(580, 450));
        // Reads m_nCancelAt when a run begins, so a test may set it after opening the dialog.
        m_pDlg->m_fnMakeProgress = [this]() -> std::unique_ptr<tcProgress> {
            return std::make_unique<tcScriptedProgress>(m_nCancelAt);
        };
        m_pDlg->Show();
        qtest::PumpEvents(20);
        return m_pDlg;
    }
    // Any number other than 0 and 1 gives the third section.
    tcLanguage* Section(int n) { return n == 0 ? Doc().pSection1 : n == 1 ? Doc().pSection2 : pSection3; }
    tcEntry* Add(int nSection, const wchar_t* sLemma, const wchar_t* sSense = nullptr)
    {
        tcEntry* p = Doc().AddEntry(Section(nSection), sLemma);
        if (sSense)
            Doc().AddSense(p, sSense);
        return p;
    }
    // Returns the text of the first child that begins with a text node. An entry without one gives
    // an empty string, just like an empty sense.
    static std::wstring SenseText(tcNode* pEntry)
    {
        for (unsigned i = 0; i < pEntry->GetNumChildren(); ++i)
        {
            tcNode* pSense = pEntry->GetChild(static_cast<int>(i));
            if (pSense->GetNumChildren() && pSense->GetChild(0)->GetClassType() == NODE_TEXTNODE)
                return static_cast<tcText*>(pSense->GetChild(0))->GetTextStr();
        }
        return std::wstring();
    }
    void SetFind(const std::wstring& s)
    {
        m_pDlg->m_pFindText->SetValue(s);
    }
    void SetReplace(const std::wstring& s) { m_pDlg->m_pReplaceText->SetValue(s); }
    // SetValue() sends no event in wxWidgets, so one is sent by hand to let the dialog react as to
    // a click. A wrong ID fails the test but leaves only this function.
    void Check(int nID, bool b)
    {
        wxCheckBox* p = dynamic_cast<wxCheckBox*>(m_pDlg->FindWindow(nID));
        ASSERT_NE(p, nullptr);
        p->SetValue(b);
        wxCommandEvent e(wxEVT_CHECKBOX, nID);
        e.SetEventObject(p);
        e.SetInt(b ? 1 : 0);
        p->GetEventHandler()->ProcessEvent(e);
    }
    // The handler has finished when this returns. It does not look at whether the button is
    // enabled.
    void Press(int nID)
    {
        wxCommandEvent e(wxEVT_BUTTON, nID);
        e.SetEventObject(m_pDlg->FindWindow(nID));
        m_pDlg->GetEventHandler()->ProcessEvent(e);
    }
    // Counts messages, not occurrences: a message containing sPart twice adds one.
    int Count(const std::wstring& sPart) const
    {
        int n = 0;
        for (const std::wstring& s : m_aMessages)
            if (s.find(sPart) != std::wstring::npos)
                ++n;
        return n;
    }

    tcLanguage* pSection3 = nullptr;
    tcLimitedIO m_IO;
    qtest::tcRefusingController m_Checkout;
    CDlgSearchAndReplace* m_pDlg = nullptr;
    std::vector<std::wstring> m_aMessages;
    std::function<void(const std::wstring&)> m_pfnOnMessage;
    int m_nYesNoAnswer = wxYES;
    int m_nCancelAt = -1;
};
