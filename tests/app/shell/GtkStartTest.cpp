// The program tells GTK to leave its GL set-up off before GTK starts, and
// only when the user set nothing of their own; once GTK has started the
// setting leaves the environment, so that the programs it launches do not
// get it. The window looks as it did with GTK's GL set up.
#include "../../support/vkEndToEnd.h"
#include "../../support/vkScreenshot.h"
#include "vkTestSupport.h"

#include "shell/vkGtkStart.h"

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/log.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

TEST(GtkStart, GLIsLeftOffOnlyWhenTheUserSetNothingAndGtkOpensAnX11Display)
{
    struct tsCase
    {
        const char* sGdkGL;
        const char* sBackend;
        const char* sWayland;
        bool bLeaveOff;
    } aCases[] = {
        {nullptr, nullptr, nullptr, true},
        {nullptr, nullptr, "", true},
        // The user's own setting stays, whatever it says.
        {"", nullptr, nullptr, false},
        {"always", nullptr, nullptr, false},
        {"disable", nullptr, nullptr, false},
        // A Wayland session: GTK opens Wayland unless told otherwise.
        {nullptr, nullptr, "wayland-0", false},
        {nullptr, "x11", "wayland-0", true},
        {nullptr, "x11,wayland", nullptr, true},
        {nullptr, "wayland", nullptr, false},
        {nullptr, "*", nullptr, false},
        {nullptr, "", nullptr, true},
    };
    for (const tsCase& c : aCases)
        EXPECT_EQ(tGtkShouldLeaveGLOff(c.sGdkGL, c.sBackend, c.sWayland), c.bLeaveOff)
            << "GDK_GL=" << (c.sGdkGL ? c.sGdkGL : "(unset)") << " GDK_BACKEND=" << (c.sBackend ? c.sBackend : "(unset)")
            << " WAYLAND_DISPLAY=" << (c.sWayland ? c.sWayland : "(unset)");
}

namespace
{
// What a script of a batch run saw: GDK_GL in the program's environment and
// in that of a program it started ("(unset)" when absent), and whether the
// toolkit had loaded a GL driver into the program.
struct tsSeen
{
    int nExit = -1;
    std::string sOwn, sChild;
    bool bGLDriver = false;
};

tsSeen tBatchRunSees(const char* sGdkGL, const char* sWayland)
{
    const std::string sHome = qtest::MakeTempDir("wqterm-gtkstart");
    const std::string sScript = sHome + "/env.lua";
    {
        std::ofstream out(sScript);
        out << "local f = io.open(os.getenv('HOME') .. '/own.txt', 'w')\n"
               "f:write(os.getenv('GDK_GL') or '(unset)')\n"
               "f:close()\n"
               "local m = io.open('/proc/self/maps'):read('*a')\n"
               "local g = io.open(os.getenv('HOME') .. '/gl.txt', 'w')\n"
               "g:write((m:find('libGLX_mesa', 1, true) or m:find('_dri.so', 1, true)) and 'loaded' or 'none')\n"
               "g:close()\n"
               "os.execute('printenv GDK_GL > \"$HOME/child.txt\" || echo \"(unset)\" > \"$HOME/child.txt\"')\n";
    }
    qtest::tcEnvGuard gl("GDK_GL", sGdkGL);
    qtest::tcEnvGuard wayland("WAYLAND_DISPLAY", sWayland);
    qtest::tcEnvGuard backend("GDK_BACKEND", nullptr);
    tsSeen seen;
    seen.nExit = qe2e::tRunAutoExit("--runluascript '" + sScript + "'", sHome).nExit;
    seen.sOwn = qtest::ReadFile(sHome + "/own.txt");
    seen.sChild = qtest::ReadFile(sHome + "/child.txt");
    while (!seen.sChild.empty() && seen.sChild.back() == '\n')
        seen.sChild.pop_back();
    seen.bGLDriver = qtest::ReadFile(sHome + "/gl.txt") == "loaded";
    return seen;
}
}

TEST(GtkStartEndToEnd, TheProgramAndWhatItStartsKeepTheUsersGLSettingAndNothingElse)
{
    struct tsCase
    {
        const char* sWhat;
        const char* sGdkGL;
        const char* sWayland;
        const char* sSeen;
        bool bGLDriver;
    } aCases[] = {
        {"nothing set: GL left off, and gone from the environment", nullptr, nullptr, "(unset)", false},
        {"the user's own empty setting: GTK sets GL up as always", "", nullptr, "", true},
        {"the user's own disable", "disable", nullptr, "disable", false},
        // No such Wayland display: GTK falls back to X11, set up as always.
        {"a Wayland session named", nullptr, "wayland-quarn-none", "(unset)", true},
    };
    for (const tsCase& c : aCases)
    {
        const tsSeen seen = tBatchRunSees(c.sGdkGL, c.sWayland);
        ASSERT_EQ(seen.nExit, 0) << c.sWhat;
        EXPECT_EQ(seen.sOwn, c.sSeen) << c.sWhat;
        EXPECT_EQ(seen.sChild, c.sSeen) << c.sWhat;
        EXPECT_EQ(seen.bGLDriver, c.bGLDriver) << c.sWhat;
    }
}

namespace
{
const char* const kShotTest = "GtkStartEndToEnd.TheSampleLooksAsItDidWithGtksGLSetUp";

// Screenshots of the display until two a second apart are alike (the
// preview's pages have come in), at most 20; the last one.
wxImage tSettledScreen(const std::string& sPath)
{
    // A toolkit message would wait in a dialog at this process's end.
    wxLogNull noLog;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage last;
    for (int i = 0; i < 20; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(qtest::ScaledMs(1000)));
        wxImage now;
        if (!qtest::SaveScreenshot(sPath.c_str()) || !now.LoadFile(sPath, wxBITMAP_TYPE_PNG))
            continue;
        const bool bSame = last.IsOk() && last.GetWidth() == now.GetWidth() && last.GetHeight() == now.GetHeight() &&
                           std::equal(now.GetData(), now.GetData() + 3 * now.GetWidth() * now.GetHeight(),
                                      last.GetData());
        last = now;
        if (bSame)
            break;
    }
    return last;
}

// The sample open in the program, not in a batch run, on a display of its
// own; this test binary, run again there, takes the screenshot.
wxImage tShotOfTheSample(const char* sGdkGL)
{
    const std::string sHome = qtest::MakeTempDir("wqterm-gtkshot");
    // A blinking caret would keep two screenshots from ever being alike.
    const std::string sGtkConfig = sHome + "/config/gtk-3.0";
    EXPECT_EQ(std::system(("mkdir -p '" + sGtkConfig + "'").c_str()), 0);
    qtest::WriteFile(sGtkConfig + "/settings.ini", "[Settings]\ngtk-cursor-blink=false\n");
    const std::string sShot = sHome + "/shot.png";
    char sSelf[4096];
    const ssize_t n = readlink("/proc/self/exe", sSelf, sizeof(sSelf) - 1);
    const std::string sExe = n > 0 ? std::string(sSelf, static_cast<size_t>(n)) : std::string();
    qtest::tcEnvGuard gl("GDK_GL", sGdkGL);
    qtest::tcEnvGuard wayland("WAYLAND_DISPLAY", nullptr);
    const std::string sCmd =
        "env HOME='" + sHome + "' XDG_STATE_HOME='" + sHome + "/state' XDG_CONFIG_HOME='" + sHome +
        "/config' XDG_DATA_HOME='" + sHome + "/data' bash '" + QUARN_TEST_DATA_DIR +
        "/../../scripts/with-xvfb' bash -c '" + "\"$0\" --nouserinteraction \"$1\" > /dev/null 2>&1 & p=$!; " +
        "for i in $(seq 1 600); do grep -q \"<App:InitSuccess>\" \"$HOME/state/wqTerm/wqTerm.log\" 2>/dev/null && "
        "break; sleep 0.1; done; " +
        "env -u GTEST_SHARD_INDEX -u GTEST_TOTAL_SHARDS QUARN_GTKSTART_SHOT=\"$2\" \"$3\" --gtest_filter=" + kShotTest +
        " > /dev/null 2>&1; kill -TERM $p; wait $p' '" + std::string(QUARN_BIN_DIR) + "/wqTerm' '" +
        std::string(QUARN_BIN_DIR) + "/Samples/Sample glossary.wqdict' '" + sShot + "' '" + sExe + "'";
    EXPECT_EQ(std::system(sCmd.c_str()), 0) << sCmd;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage shot;
    EXPECT_TRUE(shot.LoadFile(sShot, wxBITMAP_TYPE_PNG)) << sShot;
    return shot;
}
}

TEST(GtkStartEndToEnd, TheSampleLooksAsItDidWithGtksGLSetUp)
{
    if (const char* sShot = std::getenv("QUARN_GTKSTART_SHOT"))
    {
        // The screenshot taker on the program's display.
        const wxImage shot = tSettledScreen(std::string(sShot) + ".tmp.png");
        wxLogNull noLog;
        ASSERT_TRUE(shot.IsOk());
        ASSERT_TRUE(shot.SaveFile(sShot, wxBITMAP_TYPE_PNG));
        return;
    }
    if (!qtest::HaveGui())
        GTEST_SKIP() << "no display";
    // The user's own empty GDK_GL: GTK sets GL up, as it did before.
    const wxImage before = tShotOfTheSample("");
    const wxImage now = tShotOfTheSample(nullptr);
    ASSERT_TRUE(before.IsOk() && now.IsOk());
    ASSERT_EQ(before.GetWidth(), now.GetWidth());
    ASSERT_EQ(before.GetHeight(), now.GetHeight());
    const long nPixels = static_cast<long>(now.GetWidth()) * now.GetHeight();
    long nDiffer = 0, nLight = 0;
    const unsigned char* a = before.GetData();
    const unsigned char* b = now.GetData();
    for (long i = 0; i < nPixels; ++i, a += 3, b += 3)
    {
        if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2])
            ++nDiffer;
        if (b[0] > 200 && b[1] > 200 && b[2] > 200)
            ++nLight;
    }
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
    {
        before.SaveFile(std::string(sDir) + "/gtkstart-gl-set-up.png", wxBITMAP_TYPE_PNG);
        now.SaveFile(std::string(sDir) + "/gtkstart-gl-left-off.png", wxBITMAP_TYPE_PNG);
    }
    // The window was drawn on the black screen...
    EXPECT_GT(nLight, nPixels / 20);
    // ...and as before, but for a few pixels at most.
    EXPECT_LE(nDiffer, nPixels / 500) << nDiffer << " of " << nPixels << " pixels differ";
}

// A start as on a desktop (the web engine's compositing not switched off
// beforehand, as the test displays do): the program leaves GTK's GL off, and
// its terminal hears nothing of GL from the web view of the sample it opens.
TEST(GtkStartEndToEnd, AStartWithItsWebViewSaysNothingOfGLOnTheTerminal)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "no display";
    const std::string sHome = qtest::MakeTempDir("wqterm-gtkgl");
    const std::string sOut = sHome + "/terminal.txt";
    qtest::tcEnvGuard gl("GDK_GL", nullptr);
    qtest::tcEnvGuard wayland("WAYLAND_DISPLAY", nullptr);
    const std::string sCmd =
        "env HOME='" + sHome + "' XDG_STATE_HOME='" + sHome + "/state' XDG_CONFIG_HOME='" + sHome +
        "/config' XDG_DATA_HOME='" + sHome + "/data' bash '" + QUARN_TEST_DATA_DIR +
        "/../../scripts/with-xvfb' bash -c '" +
        "unset WEBKIT_DISABLE_COMPOSITING_MODE WEBKIT_DISABLE_DMABUF_RENDERER; "
        "\"$0\" --nouserinteraction \"$1\" > \"$2\" 2>&1 & p=$!; "
        "for i in $(seq 1 600); do grep -q \"web view made\" \"$HOME/state/wqTerm/wqTerm.log\" 2>/dev/null && "
        "break; sleep 0.1; done; sleep 3; kill -TERM $p; wait $p' '" +
        std::string(QUARN_BIN_DIR) + "/wqTerm' '" + std::string(QUARN_BIN_DIR) + "/Samples/Sample glossary.wqdict' '" +
        sOut + "'";
    EXPECT_EQ(std::system(sCmd.c_str()), 0) << sCmd;
    ASSERT_NE(qtest::ReadFile(sHome + "/state/wqTerm/wqTerm.log").find("CREATE_BROWSER: WEBKIT: web view made"),
              std::string::npos)
        << "the sample opened no web view";
    const std::string sTerminal = qtest::ReadFile(sOut);
    EXPECT_EQ(sTerminal.find("GL"), std::string::npos) << sTerminal;
    EXPECT_EQ(sTerminal.find("hardware acceleration"), std::string::npos) << sTerminal;
}
