#include "../../support/CommandDescTestSupport.h"

#include "services/vkImages.h"

#include <wx/bitmap.h>

TEST(ImageList, NumbersStartAtOneAndZeroIsTheNullImage)
{
    const std::string sDir = qtest::MakeTempDir("images");
    tWritePNG(sDir + "/a.png", 10);
    tWritePNG(sDir + "/b.png", 14);
    tFreeBitmaps();
    EXPECT_EQ(tLoadBitmap(wxString::FromUTF8(sDir + "/a.png")), 1);
    EXPECT_EQ(tLoadBitmap(wxString::FromUTF8(sDir + "/b.png").ToStdWstring()), 2);
    EXPECT_FALSE(tGetBitmap(0).IsOk());
    ASSERT_TRUE(tGetBitmap(1).IsOk());
    EXPECT_EQ(tGetBitmap(1).GetSize(), wxSize(10, 10));
    EXPECT_EQ(tGetBitmap(2).GetSize(), wxSize(14, 14));

    // A PNG that cannot be read still takes its number.
    EXPECT_EQ(tLoadBitmap(wxString::FromUTF8(sDir + "/missing.png")), 3);
    EXPECT_FALSE(tGetBitmap(3).IsOk());
    EXPECT_EQ(g_aBitmaps.size(), 3u);
}

TEST(ImageList, AnotherKindOfFileIsASoftAssertionAndNumberZero)
{
    const std::string sDir = qtest::MakeTempDir("images");
    tWritePNG(sDir + "/picture.PNG", 10);
    tFreeBitmaps();
    for (const char* sName : {"/picture.jpg", "/picture.PNG", "/picture.png.txt"})
    {
        int nNumber = -1;
        const std::string sLog =
            tCaptureLog([&] { nNumber = tLoadBitmap(wxString::FromUTF8(sDir + sName)); });
        EXPECT_EQ(nNumber, 0) << sName;
        EXPECT_NE(sLog.find("Soft assert"), std::string::npos) << sLog;
        EXPECT_FALSE(tVisibleWarnings(sLog).empty());
    }
    EXPECT_TRUE(g_aBitmaps.empty());
    // A number beyond the list is reported too, and gives the null image.
    std::string sLog = tCaptureLog([] { EXPECT_FALSE(tGetBitmap(5).IsOk()); });
    EXPECT_NE(sLog.find("Soft assert"), std::string::npos);
}

TEST(ImageList, FreeingEmptiesTheListAndNumbersStartAgain)
{
    const std::string sDir = qtest::MakeTempDir("images");
    tWritePNG(sDir + "/a.png", 8);
    tLoadBitmap(wxString::FromUTF8(sDir + "/a.png"));
    EXPECT_FALSE(g_aBitmaps.empty());
    tFreeBitmaps();
    EXPECT_TRUE(g_aBitmaps.empty());
    EXPECT_EQ(tLoadBitmap(wxString::FromUTF8(sDir + "/a.png")), 1);
}
