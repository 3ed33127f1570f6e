// A CEDICT file imported through the main frame is an unsaved document:
// closing it asks before the import is thrown away.
#include "importers/ImporterCEDICT.h"

#include "foundation/vkUtils.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"

#include "foundation/vkPrompt.h"

#include "../../support/vkFrameFixture.h"

#include <wx/dialog.h>

#include <string>
#include <vector>

TEST_F(tcRegistryFrameTest, ACEDICTImportIsUnsavedAndClosingItAsks)
{
    m_Registry.RegisterIO(g_CEDICTImporterGUID, 96, L"cedict", L"CEDICT", &AllocateIO_CEDICT, &SelectDataSource_CEDICT);
    const std::string sPath = m_sDir + "/small.u8";
    qtest::WriteFile(sPath, "中國 中国 [Zhong1 guo2] /China/\n人 人 [ren2] /person/\n");
    std::vector<std::wstring> aAsked;
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int) {
        aAsked.push_back(sText);
        return wxNO;
    });
    // A dialog of the load (the log-on, the languages) is answered by OK.
    std::vector<std::wstring> aDialogs;
    tPromptSetDialogDriver([&](wxDialog* p) {
        aDialogs.push_back(p->GetTitle().ToStdWstring());
        if (p->IsModal())
            p->EndModal(wxID_OK);
    });
    CFrameWindow* pFrame = OpenFrame();
    std::wstring sName = L"cedict|" + tFromUTF8(sPath);
    pFrame->OpenDocument(sName, false, false);
    qtest::PumpEvents(10);
    tcDocument* pDoc = g_App.GetCurrentDoc();
    ASSERT_NE(nullptr, pDoc);
    EXPECT_EQ(2, pDoc->GetDictionary()->GetLanguage(0)->GetNumEntries());
    EXPECT_TRUE(pDoc->IsDirty());
    aAsked.clear();
    EXPECT_TRUE(pFrame->TryCloseCurrentDocument());
    EXPECT_EQ(1u, aAsked.size());
    EXPECT_EQ(nullptr, g_App.GetCurrentDoc());
    tPromptSetDialogDriver(nullptr);
}
