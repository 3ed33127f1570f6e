// The two Lua script tools: the file chooser, the script's result in an
// information box, and errors without one.
#include "vkCaptureStdout.h"
#include "vkTestSupport.h"

#include "tools/vkTools.h"

#include "foundation/vkPrompt.h"
#include "foundation/vkLocalisation.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <string>
#include <vector>

namespace
{
// Runs Tools_Lua on small script files and checks the boxes and log lines that come out. Script
// writes a file, Choose makes the file chooser answer with it, and the tool then asks for the file
// and runs it. The prompt answerers are global, so TearDown removes them; they also hold a pointer
// to the fixture.
class LuaTools : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sDir = qtest::MakeTempDir("luatools");
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring& sTitle, long, int) {
            m_asBoxes.push_back(sTitle + L"|" + sText);
            return wxOK;
        });
    }
    void TearDown() override
    {
        tPromptSetAnswerer({});
        tPromptSetFileAnswerer({});
    }
    // The chooser answers this file (empty: Cancel).
    void Choose(const std::string& sPath)
    {
        // sPath is captured by copy because the chooser is asked later, after Choose has returned.
        tPromptSetFileAnswerer([sPath, this](const tsPromptFileRequest& r, std::vector<std::wstring>& aPaths) {
            m_sWildcard = r.sWildcard;
            if (sPath.empty())
                return false;
            aPaths = {std::wstring(sPath.begin(), sPath.end())};
            return true;
        });
    }
    std::string Script(const char* sName, const char* sText)
    {
        const std::string s = m_sDir + "/" + sName;
        qtest::WriteFile(s, sText);
        return s;
    }
    std::string m_sDir;
    std::wstring m_sWildcard;
    // Title and text are joined as "title|text", so one comparison checks both.
    std::vector<std::wstring> m_asBoxes;
};
}  // namespace

TEST_F(LuaTools, ResultTextInABoxAndNothingElse)
{
    const std::wstring sInfo = tLocText("MESSAGETITLE_INFO");
    struct tsCase
    {
        const char* sName;
        const char* sText;
        // An empty list means that no box may appear, as for a main that returns nothing.
        std::vector<std::wstring> asBoxes;
    } aCases[] = {
        {"done.lua", "function main() return \"done\" end", {sInfo + L"|done"}},
        {"silent.lua", "function main() end", {}},
        // A .txt file runs as Lua too.
        {"done.txt", "function main() return \"from text\" end", {sInfo + L"|from text"}},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        m_asBoxes.clear();
        Choose(Script(c.sName, c.sText));
        const std::string sLog = qtest::tCaptureStdout([] { Tools_Lua(); });
        EXPECT_EQ(m_asBoxes, c.asBoxes);
        // For the silent script this log line is the proof that it ran, since no box shows it.
        EXPECT_NE(sLog.find("LuaExec:"), std::string::npos) << sLog;
    }
    EXPECT_EQ(m_sWildcard, L"Lua Scripts (*.lua)|*.lua|Text files (*.txt)|*.txt|All files (*.*)|*.*");

    // A syntax error: the runner's warning, no result box.
    m_asBoxes.clear();
    Choose(Script("broken.lua", "function main( return 1 end"));
    const std::string sLog = qtest::tCaptureStdout([] { Tools_Lua(); });
    // Only boxes with the information title are ruled out, because the runner's warning may put up
    // a box of its own.
    for (const std::wstring& s : m_asBoxes)
        EXPECT_EQ(s.find(sInfo + L"|"), std::wstring::npos) << wxString(s).utf8_str().data();
    EXPECT_NE(sLog.find("Lua function returned error"), std::string::npos) << sLog;

    // Cancel: nothing runs.
    Choose("");
    EXPECT_EQ(qtest::tCaptureStdout([] { Tools_Lua(); }).find("LuaExec:"), std::string::npos);
}
