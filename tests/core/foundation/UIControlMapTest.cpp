/*
 * Checks the map between control names, IDs and windows, and the helpers that put tooltips,
 * images, fonts, sizes and icons on windows, using real wxWidgets controls. The fixture builds a
 * fresh frame for each test, or skips the test when there is no display. The map tests register
 * some of its controls, and the effects of the helpers are read back from the controls themselves.
 * Image files are written to a temporary folder that is made on first use.
 */
#include "gui/vkUIControlMap.h"

#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// A real frame with two buttons, a text field and a label.
class UIControlMap : public ::testing::Test
{
protected:
    // GTEST_SKIP returns from here at once, leaving the window pointers null. GoogleTest then
    // passes over the test body but still calls TearDown.
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        pFrame = new wxFrame(nullptr, wxID_ANY, "controls", wxPoint(40, 40), wxSize(500, 300));
        // wxWidgets parents own their children, so destroying the frame also destroys the panel
        // and its four controls; nothing here is deleted singly.
        auto* pPanel = new wxPanel(pFrame);
        pOk = new wxButton(pPanel, wxID_ANY, "OK", wxPoint(10, 10));
        pCancel = new wxButton(pPanel, wxID_ANY, "Cancel", wxPoint(120, 10));
        pText = new wxTextCtrl(pPanel, wxID_ANY, "text", wxPoint(10, 60));
        pLabel = new wxStaticText(pPanel, wxID_ANY, "Label", wxPoint(10, 110));
        pFrame->Show();
        qtest::PumpEvents(50);
    }
    void TearDown() override
    {
        // Null when SetUp skipped the test.
        if (pFrame)
            pFrame->Destroy();
        // Destroy() on a frame only schedules the deletion, which happens during later event
        // handling, so events are run here before the next test builds its own frame.
        qtest::PumpEvents(20);
    }
    // A PNG of the given size in a folder of this test.
    std::wstring WritePNG(const std::string& sName, int nSize)
    {
        if (sFolder.empty())
            sFolder = qtest::MakeTempDir("controlmap");
        // wxImage keeps its handlers in one list for the whole process and takes ownership of the
        // new one, so it is added only when no PNG handler is there yet.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        wxImage image(nSize, nSize);
        image.SetRGB(wxRect(0, 0, nSize, nSize), 200, 30, 30);
        const std::string sPath = sFolder + "/" + sName;
        EXPECT_TRUE(image.SaveFile(sPath, wxBITMAP_TYPE_PNG));
        // Returns the folder and not the file, since callers pass the folder and the file name
        // separately or join them themselves.
        return wxString::FromUTF8(sFolder).ToStdWstring();
    }

    wxFrame* pFrame = nullptr;
    wxButton* pOk = nullptr;
    wxButton* pCancel = nullptr;
    wxTextCtrl* pText = nullptr;
    wxStaticText* pLabel = nullptr;
    std::string sFolder;
};

using tCases = std::vector<std::pair<const char*, bool>>;

// The conditions are already evaluated when the table arrives, so they describe the map as it was
// at the call; changes to the map need a new table. A failed case does not stop the loop, and its
// text names it in the output.
void ExpectAll(const tCases& aCases)
{
    for (const auto& [sCase, bHolds] : aCases)
        EXPECT_TRUE(bHolds) << sCase;
}
}

TEST_F(UIControlMap, NamesIDsAndWindowsResolveAsRegistered)
{
    tcUIControlMap map;
    const int nIDOnly = 5001;
    map.AddControl(nIDOnly, L"idonly");
    map.AddWindow(pText, L"");
    map.AddWindow(nullptr, L"nothing");
    // pOk is registered under two names. Both a and b lead to its ID, while the ID leads back only
    // to b, the later one.
    map.AddControl(pOk, L"a");
    map.AddWindow(pOk, L"b");
    map.AddControl(pCancel, L"cancel");
    map.EnableControl(nIDOnly, false);
    map.EnableControl(pCancel->GetId(), false);
    // The name belongs to an ID without a window, so there is no window to remove, and the cases
    // below expect the ID and name to stay known.
    map.DelWindow(L"idonly");
    ExpectAll({
        {"an unknown name gives -1", map.GetControlID(L"never") == -1},
        {"an unknown ID gives no name", map.GetControlNameFromID(4242).empty()},
        {"an unknown ID gives no window", map.GetControl(4242) == nullptr && !map.HaveControl(4242)},
        {"ID without window: ID known", map.HaveControl(nIDOnly)},
        {"ID without window: name known", map.HaveControl(L"idonly") && map.GetControlID(L"idonly") == nIDOnly},
        {"ID without window: no window", !map.HaveWindow(nIDOnly) && map.GetControl(nIDOnly) == nullptr},
        {"ID without window: no window by name", map.GetControlByName(L"idonly") == nullptr},
        {"empty name: window under its ID", map.GetControl(pText->GetId()) == pText && map.HaveWindow(pText->GetId())},
        {"empty name: no name", map.GetControlNameFromID(pText->GetId()).empty() && !map.HaveControl(L"")},
        {"null window: nothing", !map.HaveControl(L"nothing")},
        {"re-named: old name resolves", map.GetControlID(L"a") == pOk->GetId()},
        {"re-named: new name resolves", map.GetControlID(L"b") == pOk->GetId()},
        {"re-named: the ID names the new name", map.GetControlNameFromID(pOk->GetId()) == L"b"},
        {"names are case-sensitive", map.GetControlID(L"B") == -1 && !map.HaveControl(L"Cancel")},
        {"by name", map.GetControlByName(L"cancel") == pCancel},
        {"EnableControl disables the window", !pCancel->IsEnabled()},
        {"ControlMap is the map", &map.ControlMap() == &map},
    });

    // Removes the window, its ID and the ID's current name b. The earlier name a still gives the
    // number, but no window can be reached through it.
    map.DelWindow(pOk);
    // The cast selects the window overload, as a bare nullptr could also convert to a string
    // parameter.
    map.DelWindow(static_cast<wxWindow*>(nullptr));
    map.DelWindow(L"cancel");
    // pCancel was disabled through the map earlier. With its entry gone, this call must not reach
    // the window, so it stays disabled.
    map.EnableControl(pCancel->GetId(), true);
    ExpectAll({
        {"deleted: ID gone", !map.HaveControl(pOk->GetId()) && map.GetControl(pOk->GetId()) == nullptr},
        {"deleted: the ID's name gone", !map.HaveControl(L"b") && map.GetControlNameFromID(pOk->GetId()).empty()},
        {"deleted: the older name still gives the ID", map.GetControlID(L"a") == pOk->GetId()},
        {"deleted: the older name gives no window", map.GetControlByName(L"a") == nullptr},
        {"deleted by name", !map.HaveControl(L"cancel") && !map.HaveControl(pCancel->GetId())},
        {"deleted windows are not enabled again", !pCancel->IsEnabled()},
        {"the others stay", map.HaveControl(nIDOnly) && map.GetControl(pText->GetId()) == pText},
    });
}

TEST_F(UIControlMap, TooltipsGoOnlyToRegisteredWindowsWithText)
{
    tcUIControlMap map;
    map.AddControl(pOk, L"ok");
    map.AddControl(pCancel, L"cancel");
    map.AddControl(pText, L"text");
    map.AddControl(5002, L"idonly");
    // Only pOk has both a window and a text here: the entry for pCancel is empty, and 5002 is an
    // ID without a window.
    tApplyControlTooltipsByID(map, {{pOk->GetId(), L"Accept"}, {pCancel->GetId(), L""}, {5002, L"nowhere"}});
    // By name, only text gets through; the others have an empty text, an empty name, no window or
    // no registration.
    tApplyControlTooltipsByName(map, {{L"text", L"Type here"}, {L"cancel", L""}, {L"", L"x"}, {L"idonly", L"y"},
                                      {L"unknown", L"z"}});
    EXPECT_EQ(pOk->GetToolTipText(), "Accept");
    EXPECT_EQ(pCancel->GetToolTipText(), "");
    EXPECT_EQ(pText->GetToolTipText(), "Type here");
    EXPECT_EQ(pLabel->GetToolTipText(), "");
}

TEST_F(UIControlMap, ButtonImagesAreSetFromFilesThatExistOnButtonsOnly)
{
    const std::wstring sDir = WritePNG("icon.png", 16);
    // This file exists but holds no image, which is a different failure from the missing.png used
    // below.
    qtest::WriteFile(sFolder + "/broken.png", "not a png");
    tcUIControlMap map;
    map.AddControl(pOk, L"ok");
    map.AddControl(pCancel, L"cancel");
    map.AddControl(pText, L"text");
    // std::map sorts its keys, so cancel with its missing file stands before ok, whose image must
    // still be set. The key type, name or ID, also selects the form of the helper.
    tApplyButtonImages(sDir, std::map<std::wstring, std::wstring>{{L"cancel", L"missing.png"},
                                                                  {L"ok", L"icon.png"},
                                                                  {L"text", L"icon.png"},
                                                                  {L"zzz", L"icon.png"}},
                       map);
    EXPECT_TRUE(pOk->GetBitmap().IsOk());
    EXPECT_EQ(pOk->GetBitmap().GetWidth(), 16);
    EXPECT_FALSE(pCancel->GetBitmap().IsOk());
    // The field is registered and icon.png exists, but it is no button, so its content must be
    // untouched.
    EXPECT_EQ(pText->GetValue(), "text");

    // By ID, with a file that does not load: the button stays as it was.
    tApplyButtonImages(sDir,
                       std::map<int, std::wstring>{{pCancel->GetId(), L"broken.png"},
                                                   {pText->GetId(), L"icon.png"},
                                                   {4242, L"icon.png"}},
                       std::map<int, wxWindow*>{{pCancel->GetId(), pCancel}, {pText->GetId(), pText}});
    EXPECT_FALSE(pCancel->GetBitmap().IsOk());
    // The same button takes an image once the file loads, so the earlier refusal came from the
    // file. The label must survive beside the image.
    tApplyButtonImages(sDir, std::map<int, std::wstring>{{pCancel->GetId(), L"icon.png"}},
                       std::map<int, wxWindow*>{{pCancel->GetId(), pCancel}});
    EXPECT_EQ(pCancel->GetBitmap().GetWidth(), 16);
    EXPECT_EQ(pCancel->GetLabel(), "Cancel");
}

TEST_F(UIControlMap, FontIsAdjustedOnACopyOfTheWindowsFont)
{
    // Kept from before the changes as the reference for weight, size and face name.
    const wxFont original = pLabel->GetFont();
    ASSERT_TRUE(original.IsOk());
    const int nPoints = original.GetPointSize();

    tTryAdjustFont(pLabel, false, 0);
    EXPECT_EQ(pLabel->GetFont(), original);
    tTryAdjustFont(pLabel, true, 3);
    EXPECT_EQ(pLabel->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(pLabel->GetFont().GetPointSize(), nPoints + 3);
    EXPECT_EQ(pLabel->GetFont().GetFaceName(), original.GetFaceName());
    // The size change is relative to the current font, not the original: nPoints + 3 - 2 gives
    // nPoints + 1. Passing false leaves bold as it is and does not remove it.
    tTryAdjustFont(pLabel, false, -2);
    EXPECT_EQ(pLabel->GetFont().GetPointSize(), nPoints + 1);
    EXPECT_EQ(pLabel->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    // There is nothing to compare for a null window; the call only has to return.
    tTryAdjustFont(nullptr, true, 1);
}

TEST_F(UIControlMap, FitToMinSizeGrowsTheBestSizeAndKeepsThePosition)
{
    // Starts well below the best size and away from the origin, so both the growth and an unwanted
    // move would show.
    pOk->SetSize(30, 40, 10, 10);
    const wxSize best = pOk->GetBestSize();
    tFitToMinSize(pOk, 0, 0);
    EXPECT_EQ(pOk->GetSize(), best);
    EXPECT_EQ(pOk->GetPosition(), wxPoint(30, 40));
    // Each dimension becomes the larger of best size and minimum. With a best size of 80 x 25, the
    // minimum 180 x 1 gives 180 x 25.
    tFitToMinSize(pOk, static_cast<unsigned>(best.GetWidth() + 100), 1);
    EXPECT_EQ(pOk->GetSize(), wxSize(best.GetWidth() + 100, best.GetHeight()));
    // The width falls back from best + 100 to best, because the result is worked out from the best
    // size and not from the current one.
    tFitToMinSize(pOk, 1, static_cast<unsigned>(best.GetHeight() + 7));
    EXPECT_EQ(pOk->GetSize(), wxSize(best.GetWidth(), best.GetHeight() + 7));
    EXPECT_EQ(pOk->GetPosition(), wxPoint(30, 40));
}

TEST_F(UIControlMap, WindowIconIsSetOnlyFromAFileThatLoads)
{
    const std::wstring sDir = WritePNG("app.png", 32);
    qtest::WriteFile(sFolder + "/broken.png", "not a png");
    // Both failing files come first, while the frame has no icon yet, so the check below shows
    // whether either of them left one behind.
    tSetWindowIcon(pFrame, sDir + L"/missing.png");
    tSetWindowIcon(pFrame, sDir + L"/broken.png");
    EXPECT_FALSE(pFrame->GetIcon().IsOk());
    tSetWindowIcon(nullptr, sDir + L"/app.png");
    tSetWindowIcon(pFrame, sDir + L"/app.png");
    // A fatal check, because the width of an invalid icon must not be asked for.
    ASSERT_TRUE(pFrame->GetIcon().IsOk());
    EXPECT_EQ(pFrame->GetIcon().GetWidth(), 32);
}
