#include "scripting/vkScriptTrust.h"

#include <gtest/gtest.h>
#include <wx/thread.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Leaves the gate as a test found it.
struct tsTrustScope
{
    ~tsTrustScope() { tScriptTrustReset(); }
};

std::wstring ScriptNumber(int n) { return L"return " + std::to_wstring(n); }
}

// The program's answerer asks the user, which only the main thread can do;
// elsewhere its question answers "no" unasked. Such a "no" must not stand
// for the user's answer.
TEST(ScriptTrust, AQuestionOffTheMainThreadIsNeitherAskedNorRemembered)
{
    tsTrustScope scope;
    std::atomic<int> nAskedOffMain{0};
    int nAsked = 0;
    tScriptTrustSetAnswerer([&](tcDocument*, const std::wstring&, const std::wstring&) {
        if (!wxIsMainThread())
        {
            ++nAskedOffMain;
            return false;
        }
        ++nAsked;
        return true;
    });
    bool bOnRequestThread = true;
    std::thread([&] { bOnRequestThread = tIsDocumentScriptTrusted(nullptr, L"Lua/StyleModifier", L"x"); }).join();
    EXPECT_FALSE(bOnRequestThread);
    EXPECT_EQ(nAskedOffMain.load(), 0);

    EXPECT_TRUE(tIsDocumentScriptTrusted(nullptr, L"Lua/StyleModifier", L"x"));
    EXPECT_EQ(nAsked, 1);
    // Now remembered for every thread.
    std::thread([&] { bOnRequestThread = tIsDocumentScriptTrusted(nullptr, L"Lua/StyleModifier", L"x"); }).join();
    EXPECT_TRUE(bOnRequestThread);
    EXPECT_EQ(nAsked, 1);
    EXPECT_EQ(nAskedOffMain.load(), 0);
}

// Request threads read the remembered answers while the main thread asks
// new questions and a new answerer forgets the old answers.
TEST(ScriptTrust, RequestThreadsReadAnswersWhileTheMainThreadChangesThem)
{
    tsTrustScope scope;
    const int nScripts = 300;
    std::atomic<int> nAskedOffMain{0};
    auto Answerer = [&](tcDocument*, const std::wstring&, const std::wstring& sScript) {
        if (!wxIsMainThread())
            ++nAskedOffMain;
        // Even numbers are trusted.
        return (sScript.back() - L'0') % 2 == 0;
    };
    tScriptTrustSetAnswerer(Answerer);
    std::atomic<bool> bRun{true};
    std::atomic<int> nWrong{0};
    std::vector<std::thread> aReaders;
    for (int t = 0; t < 8; ++t)
        aReaders.emplace_back([&, t] {
            for (unsigned n = static_cast<unsigned>(t); bRun; n += 7)
            {
                const int i = static_cast<int>(n % nScripts);
                // Not yet asked on the main thread: not trusted.
                if (tIsDocumentScriptTrusted(nullptr, L"Lua/StyleModifier", ScriptNumber(i)) && i % 2 != 0)
                    ++nWrong;
            }
        });
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < tEnd)
    {
        for (int i = 0; i < nScripts; ++i)
            EXPECT_EQ(tIsDocumentScriptTrusted(nullptr, L"Lua/StyleModifier", ScriptNumber(i)), i % 2 == 0);
        tScriptTrustSetAnswerer(Answerer);
    }
    bRun = false;
    for (auto& t : aReaders)
        t.join();
    EXPECT_EQ(nWrong.load(), 0);
    EXPECT_EQ(nAskedOffMain.load(), 0);
}
