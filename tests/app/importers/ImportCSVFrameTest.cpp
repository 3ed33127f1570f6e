// The importers as the main frame offers them: File/Import of a CSV file
// into a new termbase through the import dialog, and the Tools entry of the
// rule-driven importer while experimental features are on.
#include "importers/DlgImportCSV.h"
#include "importers/ImportCSV.h"
#include "importers/ImportRules.h"

#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"

#include "../../support/vkFrameFixture.h"

#include "settings/vkOptions.h"
#include "services/vkToolPlugins.h"

#include <wx/menu.h>

#include <algorithm>

namespace
{
std::vector<std::wstring> MenuLabels(wxMenuBar* pBar)
{
    std::vector<std::wstring> a;
    for (size_t m = 0; pBar && m < pBar->GetMenuCount(); ++m)
        for (wxMenuItem* p : pBar->GetMenu(m)->GetMenuItems())
            a.push_back(p->GetItemLabelText().ToStdWstring());
    return a;
}

bool Has(const std::vector<std::wstring>& a, const std::wstring& s)
{
    // Tool items carry a "&N. " prefix.
    return std::any_of(a.begin(), a.end(), [&](const std::wstring& x) { return x.find(s) != std::wstring::npos; });
}
}

TEST_F(tcRegistryFrameTest, FileImportCSVFillsTheSectionThroughTheDialogAndShowsTheSummary)
{
    m_Registry.RegisterIO(g_CSVImporterGUID, 0x8A0, L"csv", L"CSV / text file", &AllocateIO_CSVImporter,
                          &SelectDataSource_CSVImporter);
    const std::string sPath = m_sDir + "/words.csv";
    qtest::WriteFile(sPath, "cat,Katze\ndog,Hund\n");
    std::vector<std::wstring> aTold;
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int) {
        aTold.push_back(sText);
        return wxYES;
    });
    tPromptSetFileAnswerer([&](const tsPromptFileRequest&, std::vector<std::wstring>& a) {
        a.assign(1, wxString::FromUTF8(sPath.c_str()).ToStdWstring());
        return true;
    });
    int nDriven = 0;
    tPromptSetDialogDriver([&](wxDialog* p) {
        auto* pDlg = dynamic_cast<CDlgImportCSV*>(p);
        if (!pDlg)
        {
            // The new termbase's warning about its languages.
            if (p->IsModal())
                p->EndModal(wxID_OK);
            return;
        }
        ++nDriven;
        // The headword column, then a column that fills nothing.
        while (!pDlg->m_Settings.aColumns.empty())
            pDlg->DoFieldRemove(0);
        for (size_t i = 0; i < pDlg->m_aSourceNames.size(); ++i)
        {
            std::vector<tcElement*> aPath;
            tcAttribute* pAttr = nullptr;
            if (pDlg->m_aSourceNames[i].find(L"::") != std::wstring::npos &&
                csvGEAA(pDlg->m_pDTD, pDlg->m_aSourceNames[i], aPath, pAttr) && pAttr && pAttr->GetID() == 1 &&
                aPath.back()->GetID() == 4)
            {
                pDlg->AssignField(static_cast<long>(i));
                break;
            }
        }
        pDlg->AssignField(0);
        pDlg->EndModal(wxID_OK);
    });
    CFrameWindow* pFrame = OpenFrame();
    pFrame->DoFileNew();
    ASSERT_NE(nullptr, g_App.GetCurrentDoc());
    tcDictionary* pRoot = g_App.GetCurrentDoc()->GetDictionary();
    ASSERT_NE(nullptr, pRoot);
    ASSERT_GE(pRoot->GetNumSections(), 1);
    aTold.clear();
    tPostUICommand(26599);
    qtest::PumpUntil([&] { return nDriven > 0 && !aTold.empty() && aTold.back().find(L"entries") != std::wstring::npos; },
                     20000);
    RunPending();
    tPromptSetDialogDriver(nullptr);
    EXPECT_EQ(1, nDriven);
    tcLanguage* pSection = pRoot->GetLanguage(0);
    EXPECT_EQ(2, pSection->GetNumEntries());
    ASSERT_FALSE(aTold.empty());
    EXPECT_NE(std::wstring::npos, aTold.back().find(L"2 entries imported or updated from 2 lines")) << aTold.back();
    EXPECT_TRUE(g_App.GetCurrentDoc()->IsDirty());
}

TEST_F(tcFrameTest, TheRegexImporterIsAToolOnlyWithExperimentalFeatures)
{
    CFrameWindow* pFrame = OpenFrame();
    EXPECT_FALSE(Has(MenuLabels(pFrame->GetMenuBar()), L"[Experimental] Xpressive importer"));
    CloseFrame();
    tUnregisterToolPluginsGeneric();
    tDeleteSettingsFile();
    tCreateSettingsFile(wxString::FromUTF8(m_sDir + "/experimental.conf"));
    tGetOptions()->SetProperty(tTYPE_BOOL, L"/App", L"Experimental", L"1");
    m_pFrame = pFrame = new CFrameWindow("wqTerm", wxPoint(10, 10), wxSize(780, 585));
    pFrame->Show();
    qtest::PumpEvents(20);
    EXPECT_TRUE(Has(MenuLabels(pFrame->GetMenuBar()), L"[Experimental] Xpressive importer"));
    CloseFrame();
    tUnregisterToolPluginsGeneric();
    Done_Xpressive();
}
