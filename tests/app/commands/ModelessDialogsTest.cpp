// The frame's modeless dialogs and the remembered places of dialogs (kept
// beside the other frame-command tests of the controller's interfaces).
#include "../../support/vkFrameFixture.h"

#include "services/vkWindowPosition.h"
#include "vkExportFixture.h"
#include "vkScreenshot.h"

#include <wx/fileconf.h>
#include <wx/sstream.h>

#include <cstdlib>
#include <memory>

namespace
{
// A settings object holding the text, with its path at /Find/WindowSize.
std::unique_ptr<wxFileConfig> tConfig(const std::string& sKeys)
{
    // The group header is put in front of the keys here, so a caller passes bare "key=value"
    // lines. With an empty string the group has no keys, which is the "nothing stored" case.
    wxStringInputStream in("[Find/WindowSize]\n" + wxString::FromUTF8(sKeys));
    auto p = std::make_unique<wxFileConfig>(in);
    // Later reads and writes use relative names such as "x". They find the keys above only while
    // this is the current path.
    p->SetPath("/Find/WindowSize");
    return p;
}
}

TEST(WindowPosition, RememberedRectanglesAreBroughtOntoTheDisplay)
{
    // Centring 580 by 450 over the first frame gives x = 10 + (780 - 580) / 2 = 110 and y = 10 +
    // (585 - 450) / 2 = 77, the half pixel dropped. The second frame lies wholly beyond the 1280
    // by 1024 display used below.
    const wxRect frame(10, 10, 780, 585), offFrame(2000, 1500, 780, 585);
    const struct
    {
        const char* sName;
        wxRect reference;
        const char* sStored;
        // Position and size are judged apart. A stored width of 200 becomes 580 / 2 = 290 and 5000
        // is cut to 1280, yet the position stays at 110, 77, which was worked out from the default
        // size. A stored x must be at least 0 and below 1280 - 10, so 1269 is kept and 1270 is
        // dropped. For the frame off the display the fallback is (1280 - 580) / 2 = 350 and (1024
        // - 450) / 2 = 287.
        wxRect expected;
    } kCases[] = {
        {"nothing stored: default size centred over the frame", frame, "", wxRect(110, 77, 580, 450)},
        {"a stored rectangle that fits", frame, "x=300\ny=200\nw=600\nh=500\n", wxRect(300, 200, 600, 500)},
        {"width 200 grows to half the default", frame, "w=200\nh=100\n", wxRect(110, 77, 290, 225)},
        {"larger than the display", frame, "w=5000\nh=5000\n", wxRect(110, 77, 1280, 1024)},
        {"x at the display width minus 10", frame, "x=1270\ny=1014\n", wxRect(110, 77, 580, 450)},
        {"x just inside", frame, "x=1269\ny=1013\n", wxRect(1269, 1013, 580, 450)},
        {"negative position", frame, "x=-1\ny=-20\n", wxRect(110, 77, 580, 450)},
        {"frame off the display: centred on the display", offFrame, "x=1270\n", wxRect(350, 287, 580, 450)},
    };
    for (const auto& k : kCases)
    {
        SCOPED_TRACE(k.sName);
        auto pConfig = tConfig(k.sStored);
        int x = 0, y = 0, w = 0, h = 0;
        // The display size is passed in, so the expected numbers do not depend on the screen the
        // test runs on.
        tReadWindowPositionOn(k.reference, 1280, 1024, pConfig.get(), x, y, w, h, 580, 450);
        EXPECT_EQ(wxRect(x, y, w, h), k.expected);
    }
}

using ModelessDialogs = tcFrameTest;

TEST_F(ModelessDialogs, NegativeValuesAreNotStored)
{
    CFrameWindow* pFrame = OpenFrame();
    // The four old values differ from the frame's, so a key that was not written can be told from
    // one that was.
    auto pConfig = tConfig("x=5\ny=6\nw=7\nh=8\n");
    pFrame->SetSize(-40, 30, 500, 400);
    tWriteWindowPosition(pConfig.get(), pFrame);
    const wxRect r = pFrame->GetRect();
    // The window system may refuse the negative x and move the frame. The expectation therefore
    // follows the real rectangle: a negative x leaves the stored 5 in place, any other x replaces
    // it.
    EXPECT_EQ(pConfig->ReadLong("x", 0), r.x >= 0 ? r.x : 5);
    EXPECT_EQ(pConfig->ReadLong("y", 0), r.y);
    EXPECT_EQ(pConfig->ReadLong("w", 0), 500);
    EXPECT_EQ(pConfig->ReadLong("h", 0), 400);
}

TEST_F(ModelessDialogs, FindDialogOpensCentredAtFirstUseAndCloseAllClearsEveryPointer)
{
    CFrameWindow* pFrame = OpenFrame();
    pFrame->CloseOpenDialogs();
    // Without a document nothing opens and nothing else closes.
    wxWindow* pCompare = new wxFrame(pFrame, wxID_ANY, "compare");
    // A plain frame stands in for the compare dialog, since the frame window holds it as a
    // wxWindow pointer. It shows whether OpenFindDialog closes other dialogs.
    pFrame->m_pCompareDialog = pCompare;
    pFrame->OpenFindDialog(false);
    EXPECT_EQ(pFrame->m_pFindDialog, nullptr);
    EXPECT_EQ(pFrame->m_pCompareDialog, pCompare);

    qtest::tcExportFixture f;
    // The frame must not close the fixture's document when it goes.
    struct tsCurrent
    {
        // Declared after the fixture, this object is destroyed before it, so the application's
        // document pointer is cleared while the document still exists. That also holds when a
        // failed ASSERT leaves the test early.
        explicit tsCurrent(tcDocument* p) { g_App.AppSetDoc(p); }
        ~tsCurrent() { g_App.AppSetDoc(nullptr); }
    } current(&f.doc);
    pFrame->OpenFindDialog(true);
    EXPECT_EQ(pFrame->m_pCompareDialog, nullptr) << "the compare dialog closes first";
    ASSERT_NE(pFrame->m_pFindDialog, nullptr);
    const wxRect rFrame = pFrame->GetRect();
    const wxRect r = pFrame->m_pFindDialog->GetRect();
    // The rectangle asked for is the default one; the dialog grows to what
    // its controls need.
    EXPECT_GE(r.width, 580);
    EXPECT_GE(r.height, 450);
    // The log holds the rectangle asked for, before the dialog grows. The offsets 290 and 225 are
    // half of 580 and 450, so the dialog's centre falls on the frame's centre.
    EXPECT_NE(Log().find("tReadWindowPosition: " + std::to_string(rFrame.x + rFrame.width / 2 - 290) + " " +
                         std::to_string(rFrame.y + rFrame.height / 2 - 225) + " 580 450"),
              std::string::npos);
    // Logging starts again under a second name once the log has been searched, and the flag is set
    // by hand because this call bypasses the fixture.
    vkLogInit(wxString::FromUTF8(m_sLog + ".2").wc_str());
    m_bLogOpen = true;
    EXPECT_EQ(r.x, rFrame.x + rFrame.width / 2 - 290);
    EXPECT_EQ(r.y, rFrame.y + rFrame.height / 2 - 225);
    qtest::PumpEvents(50);
    // The picture is optional: without the environment variable nothing is saved and the test goes
    // on.
    if (const char* sShot = std::getenv("QUARN_SHOT_DIR"))
        qtest::SaveScreenshot((std::string(sShot) + "/find.png").c_str());
    // Kept for its address alone. The second OpenFindDialog replaces the dialog, so this pointer
    // must not be followed after that call.
    wxWindow* pFirst = pFrame->m_pFindDialog;
    pFrame->OpenFindDialog(false);
    EXPECT_NE(pFrame->m_pFindDialog, nullptr);
    EXPECT_NE(pFrame->m_pFindDialog, pFirst);

    wxWindow* pClosing = new wxFrame(pFrame, wxID_ANY, "compare");
    pFrame->m_pCompareDialog = pClosing;
    // Clearing forgets the pointer but leaves the window to its owner, which is why the test
    // itself destroys pClosing afterwards.
    pFrame->ClearCompareDialog();
    EXPECT_EQ(pFrame->m_pCompareDialog, nullptr);
    pClosing->Destroy();
    pFrame->CloseOpenDialogs();
    // The list copies the pointers after CloseOpenDialogs has run. A new modeless dialog member
    // has to be added here to be covered.
    for (wxWindow* p : {pFrame->m_pAdminDialog, pFrame->m_pHelpWindow, pFrame->m_pMultiDocManager,
                        pFrame->m_pCharacterDialog, pFrame->m_pLocalisationEditor, pFrame->m_pAboutDialog,
                        pFrame->m_pCompareDialog, pFrame->m_pFindDialog})
        EXPECT_EQ(p, nullptr);
    // wxWidgets puts off deleting destroyed top-level windows until events are handled, so this
    // lets the closed dialogs go before the test ends.
    qtest::PumpEvents(20);
}
