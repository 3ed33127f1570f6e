// A GUI fixture run under a window manager, as a user's desktop has it: the
// manager stacks the windows and gives the keyboard to the one in front.
#pragma once

#include "vkTestSupport.h"
#include "vkWindowManagerBorders.h"

#include <gtest/gtest.h>

namespace qtest
{
// tcUnderWindowManager<tBase> is the fixture tBase with a window manager
// started after its set-up and stopped after its tear-down. A derived
// fixture's own set-up goes on only when neither was skipped nor failed.
template <class tBase>
class tcUnderWindowManager : public tBase
{
protected:
    void SetUp() override
    {
        tBase::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure())
            return;
        if (!tcWindowManager::Installed())
            GTEST_SKIP() << "no window manager (openbox) installed";
        ASSERT_TRUE(m_WM.Start());
        // The manager takes over the windows already shown.
        PumpEvents(800);
    }
    void TearDown() override
    {
        tBase::TearDown();
        m_WM.Stop();
    }
    bool Ready() const { return !this->IsSkipped() && !this->HasFatalFailure(); }
    tcGuiWindowManager m_WM;
};
} // namespace qtest
