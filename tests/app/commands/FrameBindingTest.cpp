#include "../../support/vkFrameFixture.h"

#include "commands/vkCommandBindings.h"
#include "services/vkFrameCommands.h"

#include <wx/event.h>

namespace
{
class tcOneCall : public tcInterface
{
public:
    bool ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& asArgs) override
    {
        m_sMethod = sMethod;
        m_asArgs = asArgs;
        ++m_nCalls;
        return true;
    }
    std::string m_sMethod;
    std::vector<std::wstring> m_asArgs;
    int m_nCalls = 0;
};
}

using FrameBinding = tcFrameTest;

TEST_F(FrameBinding, PostedMenuEventReachesTheBoundInterface)
{
    CFrameWindow* pFrame = OpenFrame();
    tcOneCall rec;
    const int nID = 29917;
    tFrameBindHelperTestTemp2(&rec, nID, "Run", {L"a", L"b"});
    g_nLastCommandID = 0;
    wxQueueEvent(pFrame, new wxCommandEvent(wxEVT_MENU, nID));
    RunPending();
    EXPECT_EQ(rec.m_nCalls, 1);
    EXPECT_EQ(rec.m_sMethod, "Run");
    EXPECT_EQ(rec.m_asArgs, (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(g_nLastCommandID, nID);
    // Unbound from the map: the handler stays bound but finds nothing.
    tRemoveHandler(nID);
    wxQueueEvent(pFrame, new wxCommandEvent(wxEVT_MENU, nID));
    RunPending();
    EXPECT_EQ(rec.m_nCalls, 1);
}
