// A Gtk-CRITICAL line that a test prints fails that test, unless the test
// says it expects the toolkit's size complaints or the run turned the check
// off (QUARN_TEST_GTK_CRITICAL_FAILS=0).
#include "vkTestSupport.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace
{
// A critical of the toolkit's own: a widget shown that is none.
void tProvokeToolkitCritical()
{
    using tfShow = void (*)(void*);
    if (auto fShow = reinterpret_cast<tfShow>(dlsym(RTLD_DEFAULT, "gtk_widget_show")))
        fShow(nullptr);
}

bool tCheckIsOn()
{
    const char* sOn = std::getenv("QUARN_TEST_GTK_CRITICAL_FAILS");
    return !sOn || std::string(sOn) != "0";
}
} // namespace

TEST(ToolkitComplaints, ACriticalLineFailsTheTestThatPrintedItUnlessTheRunTurnedTheCheckOff)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "no display";
    if (tCheckIsOn())
        EXPECT_NONFATAL_FAILURE(tProvokeToolkitCritical(), "Gtk-CRITICAL: gtk_widget_show");
    else
        // Turned off, the line only goes to the terminal.
        tProvokeToolkitCritical();
}

TEST(ToolkitComplaints, ATestThatExpectsSizeComplaintsIsFailedByNoneWhileItSaysSo)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "no display";
    EXPECT_FALSE(qtest::ToolkitSizeComplaintsExpected());
    {
        qtest::tcToolkitSizeComplaintsExpected expected;
        {
            qtest::tcToolkitSizeComplaintsExpected inner;
        }
        EXPECT_TRUE(qtest::ToolkitSizeComplaintsExpected()) << "an inner guard ended the outer one";
        tProvokeToolkitCritical();
    }
    EXPECT_FALSE(qtest::ToolkitSizeComplaintsExpected());
    if (tCheckIsOn())
        EXPECT_NONFATAL_FAILURE(tProvokeToolkitCritical(), "Gtk-CRITICAL");
}
