// The port the server start offers: one below 1024 needs a right an ordinary
// Linux user lacks, and the next free port above it is found by binding.
#include "server/vkDocumentServer.h"

#include "../../support/vkTestProcess.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// A listening socket on 127.0.0.1 at the port, closed with the object.
struct tsListener
{
    explicit tsListener(int nPort)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(nPort));
        bOK = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 1) == 0;
    }
    ~tsListener()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd = -1;
    bool bOK = false;
};
} // namespace

TEST(ServerPort, APortBelow1024IsRefusedToAnOrdinaryUserAndTheTextSaysWhy)
{
    EXPECT_TRUE(tMayListenOnPort(0));
    EXPECT_TRUE(tMayListenOnPort(8080));
    // As an ordinary user (the tests may run as root, who has the right).
    const pid_t pid = fork();
    if (pid == 0)
    {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            _exit(3);
        _exit(tMayListenOnPort(80) ? 1 : (tMayListenOnPort(1024) ? 0 : 2));
    }
    ASSERT_GT(pid, 0);
    int nStatus = 0;
    ASSERT_EQ(::waitpid(pid, &nStatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(nStatus));
    if (WEXITSTATUS(nStatus) == 3)
        GTEST_SKIP() << "cannot become an ordinary user here";
    EXPECT_EQ(WEXITSTATUS(nStatus), 0) << "1: port 80 allowed, 2: port 1024 refused";
    const std::wstring sText = tLowPortText(80);
    EXPECT_NE(sText.find(L"Port 80 is below 1024"), std::wstring::npos) << wxString(sText).utf8_string();
    EXPECT_NE(sText.find(L"administrator"), std::wstring::npos);
}

TEST(ServerPort, TheNextFreePortIsAboveTheOneAskedForAndAboveTheLowRangeAndSkipsAPortInUse)
{
    const unsigned nAbove80 = tNextFreeServerPort(80, "127.0.0.1");
    EXPECT_GE(nAbove80, 1024u);
    // One in use is passed over.
    const int nBusy = qtest::FreeLoopbackPort();
    ASSERT_GT(nBusy, 1024);
    tsListener busy(nBusy);
    ASSERT_TRUE(busy.bOK);
    const unsigned nNext = tNextFreeServerPort(static_cast<unsigned>(nBusy - 1), "127.0.0.1");
    EXPECT_GT(nNext, static_cast<unsigned>(nBusy - 1));
    EXPECT_NE(nNext, static_cast<unsigned>(nBusy));
    tsListener offered(static_cast<int>(nNext));
    EXPECT_TRUE(offered.bOK) << "the port offered can be opened";
}
