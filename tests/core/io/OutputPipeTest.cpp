// The writer thread of saves: buffers reach the file whole and in the order
// they were handed over, and a failing write is reported, not lost.
#include "io/vkOutputPipe.h"

#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

TEST(OutputPipe, BuffersReachTheFileInOrder)
{
    const std::string sPath = qtest::MakeTempDir("outputpipe") + "/out.bin";
    const int fd = ::open(sPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    std::string sWant;
    {
        tcOutputPipe pipe(fd, 4096, 3);
        std::vector<unsigned char> a = pipe.TakeBuffer();
        ASSERT_EQ(4096u, a.size());
        // Sizes from empty to full, more buffers than take turns.
        for (size_t n = 0; n < 40; ++n)
        {
            const size_t nUsed = (n * 397) % 4097;
            for (size_t i = 0; i < nUsed; ++i)
                a[i] = static_cast<unsigned char>('a' + (n + i) % 26);
            sWant.append(reinterpret_cast<const char*>(a.data()), nUsed);
            ASSERT_TRUE(pipe.Hand(a, nUsed));
            ASSERT_EQ(4096u, a.size());
        }
        EXPECT_TRUE(pipe.Finish());
    }
    ::close(fd);
    EXPECT_TRUE(qtest::ReadFile(sPath) == sWant);
}

TEST(OutputPipe, AFailedWriteIsReportedAndStopsTheRest)
{
    const int fd = ::open("/dev/full", O_WRONLY);
    if (fd < 0)
        GTEST_SKIP() << "no /dev/full";
    tcOutputPipe pipe(fd, 1024, 2);
    std::vector<unsigned char> a = pipe.TakeBuffer();
    bool bRefused = false;
    for (int n = 0; n < 10 && !bRefused; ++n)
        bRefused = !pipe.Hand(a, a.size());
    EXPECT_FALSE(pipe.Finish());
    EXPECT_FALSE(pipe.Hand(a, a.size()));
    ::close(fd);
}
