// Icons read once per version of their file: toolbars and section windows
// made again for every document reuse them, and a replaced or new file is
// read again.
#include "../../support/vkFrameFixture.h"

#include "foundation/vkPaths.h"
#include "services/vkImages.h"
#include "shell/KelvoniLexFrm.h"
#include "services/vkIconCache.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/toolbar.h>

#include <filesystem>

namespace
{
void WritePNG(const std::string& sPath, int nSide)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage image(nSide, nSide);
    image.SetRGB(wxRect(0, 0, nSide, nSide), 200, 40, 40);
    ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(sPath), wxBITMAP_TYPE_PNG));
}

std::wstring Wide(const std::string& s) { return wxString::FromUTF8(s).ToStdWstring(); }
}

TEST(IconCache, AFileIsReadOnceUntilItIsReplacedOrAppears)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "no display";
    const std::string sDir = qtest::MakeTempDir("icons");
    const std::string sPath = sDir + "/Save.png";
    WritePNG(sPath, 16);

    const wxBitmap& first = tCachedIcon(Wide(sPath));
    ASSERT_TRUE(first.IsOk());
    EXPECT_EQ(first.GetWidth(), 16);
    EXPECT_EQ(&tCachedIcon(Wide(sPath)), &first);
    const int nFirst = tCachedIconNumber(Wide(sPath));
    const size_t nTable = g_aBitmaps.size();
    EXPECT_EQ(tCachedIconNumber(Wide(sPath)), nFirst);
    EXPECT_EQ(g_aBitmaps.size(), nTable);
    EXPECT_EQ(tGetBitmap(nFirst).GetWidth(), 16);

    // A new version of the file (another icon set copied over it).
    WritePNG(sPath, 24);
    EXPECT_EQ(tCachedIcon(Wide(sPath)).GetWidth(), 24);
    const int nSecond = tCachedIconNumber(Wide(sPath));
    EXPECT_NE(nSecond, nFirst);
    EXPECT_EQ(tGetBitmap(nSecond).GetWidth(), 24);

    // A missing file gives nothing until it is there.
    const std::string sLater = sDir + "/Later.png";
    EXPECT_FALSE(tCachedIcon(Wide(sLater)).IsOk());
    EXPECT_FALSE(tGetBitmap(tCachedIconNumber(Wide(sLater))).IsOk());
    WritePNG(sLater, 32);
    EXPECT_EQ(tCachedIcon(Wide(sLater)).GetWidth(), 32);
    EXPECT_EQ(tGetBitmap(tCachedIconNumber(Wide(sLater))).GetWidth(), 32);
    std::filesystem::remove_all(sDir);
}

namespace
{
class MainToolbarIcons : public tcFrameTest
{
};
}

TEST_F(MainToolbarIcons, MakingTheToolbarAgainReusesItsIcons)
{
    const std::string sData = qtest::MakeTempDir("toolbardata");
    const std::string sFolder = sData + "/Images/Toolbar/32";
    std::filesystem::create_directories(sFolder);
    WritePNG(sFolder + "/Save.png", 32);
    const wxString sOldAppData = g_sAppDataPath;
    g_sAppDataPath = wxString::FromUTF8(sData);
    OpenFrame();
    m_pFrame->TBCreate();
    const size_t nTable = g_aBitmaps.size();
    m_pFrame->TBCreate();
    EXPECT_EQ(g_aBitmaps.size(), nTable);
    // The save button still shows the icon of its file.
    ASSERT_NE(m_pFrame->m_pToolbar, nullptr);
    const wxToolBarToolBase* pSave = m_pFrame->m_pToolbar->FindById(26004);
    ASSERT_NE(pSave, nullptr);
    const wxBitmap bitmap = pSave->GetNormalBitmap();
    EXPECT_TRUE(bitmap.IsOk());
    EXPECT_EQ(bitmap.GetWidth(), 32);
    g_sAppDataPath = sOldAppData;
    std::filesystem::remove_all(sData);
}
