#include "vkServerFixture.h"

#include "../../support/vkEnglishCatalogue.h"
#include "../../support/vkScreenshot.h"
#include "../../support/vkTestSupport.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/toplevel.h>

#include <cstdlib>

using namespace qserver;

namespace
{
class ServerSettingsDialog : public tcServerTest
{
};

wxDialog* FindDialog(const wxString& sTitle)
{
    for (wxWindow* p : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(p))
            if (d->IsShown() && d->GetTitle() == sTitle)
                return d;
    return nullptr;
}
}

TEST_F(ServerSettingsDialog, CancelStartsTheServerWithTheOptionsAsTheyStand)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "needs a display";
    qtest::LoadEnglishCatalogueOnce();
    static bool s_bSeen;
    static std::string s_sLabels;
    s_bSeen = false;
    s_sLabels.clear();
    // Runs inside the dialog's modal loop: look, take a picture, cancel.
    std::function<void()> fLook;
    fLook = [&fLook] {
        wxDialog* d = FindDialog(L"Server settings");
        if (!d)
        {
            wxTheApp->CallAfter(fLook);
            return;
        }
        s_bSeen = true;
        qtest::PumpEvents(200);
        const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR");
        qtest::SaveScreenshot(((sDir ? std::string(sDir) : qtest::TempRoot()) + "/server-settings.png").c_str());
        d->EndModal(wxID_CANCEL);
    };
    wxTheApp->CallAfter(fLook);
    tStartVantorServer(true);
    EXPECT_TRUE(s_bSeen);
    EXPECT_TRUE(tServerRunning());
    nPort = tServerPort();
    EXPECT_NE(0u, nPort);
    EXPECT_TRUE(Body(RPC("ServerStatus")).find("\"databases\":\"1\"") != std::string::npos);
}

TEST_F(ServerSettingsDialog, NoDialogWithoutAUser)
{
    const bool bWas = tApp()->GetNoUserInteraction();
    tApp()->SetNoUserInteraction(true);
    tStartVantorServer(true);
    tApp()->SetNoUserInteraction(bWas);
    EXPECT_TRUE(tServerRunning());
    EXPECT_EQ(nullptr, FindDialog(L"Server settings"));
}
