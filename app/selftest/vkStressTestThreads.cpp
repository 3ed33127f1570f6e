/*
 * Hammers the log, the string formatters, the stream append and the UTF-8 conversions with random
 * text, from several threads at once. tStressTestWorker alternates a busy spell of formatting,
 * stream and conversion rounds with an idle spell and one logging round, until
 * g_bStressTestsRunning goes false. The formatting and conversion routines compare their results
 * with the value they must have and report a mismatch through tAssert; the log and stream routines
 * compare nothing. Texts and streams are locals of the routines, so what the threads share is the
 * state behind the helpers they call.
 */
#include "selftest/vkStressTestSystem.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFormat.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkURL.h"
#include "foundation/vkUtils.h"
#include "services/vkTestData.h"

#include <wx/mstream.h>

#include <cstdlib>
#include <new>

namespace
{
const wchar_t s_sTextSet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz<>'\"= &;,.`";

// The condition's text is the one a run's log is searched for.
#define vkSTRESS_CHECK(cond, text)                                                                                    \
    do                                                                                                                \
    {                                                                                                                 \
        if (!(cond))                                                                                                  \
            tAssert(__FILE__, __LINE__, text);                                                                        \
    } while (0)

std::wstring tTestText(unsigned int nMax)
{
    std::wstring s;
    tMonkeyRandomText(s, nMax);
    return s;
}
}

// The limit counts what sText held on entry too: with 90 characters there and a limit of 100, at
// most 10 are added, and a text already over the limit is cut down to it.
void tMonkeyRandomText(std::wstring& sText, unsigned int nMaxLen)
{
    if (std::rand() % 100 <= 4)
        sText += tGenSurrogatePairTestString();
    const int c = std::rand() % 100;
    const unsigned int r = static_cast<unsigned int>(std::rand());
    unsigned int d = 0;
    if (c > 9)
        d = r % 100;
    else
    {
        // Raised to at least 100 before the division, so the divisor is 20 or more and the
        // remainder below never divides by zero. A limit of 500000 gives d from 0 to 99999; this
        // branch takes about one call in ten, the others stay under 100.
        const unsigned int nDiv = std::max(nMaxLen, 100U) / 5;
        d = r % nDiv;
    }
    // The characters come from a generator seeded by one draw of rand: the
    // same seed gives the same text, without a locked rand call for each
    // character of texts that reach hundreds of thousands of them.
    const bool bJumble = std::rand() % 3 != 0;
    const unsigned nSeed = static_cast<unsigned>(std::rand());
    if (bJumble)
        sText += tGenRandomJumbleSeeded(static_cast<int>(d / 2), static_cast<int>(d + 50), s_sTextSet, nSeed);
    else
        sText += tGenFakeSentenceRandomLanguageSeeded(0, static_cast<int>(d), true, nSeed);
    if (sText.size() > nMaxLen)
        sText.resize(nMaxLen);
}

void tStresstestThreadsafeness_Log(int nIterations)
{
    tcDebugInfo di("tStresstestThreadsafeness_Log");
    for (int i = 0; i < nIterations; ++i)
    {
        const std::wstring s = tTestText(g_nStressTestTextMax);
        const int r = std::rand();
        vkLogN(L"[%d]", r);
        tcLog::LogStr(std::string("test"), true);
        vkLog(L"[%d]", r);
        vkLogN(L"[%s]", s.c_str());
        tcLog::LogStr(std::string("test"), true);
        vkLog(L"[%s]", s.c_str());
    }
}

void tStresstestThreadsafeness_StrHelpers(int nIterations)
{
    tcDebugInfo di("tStresstestThreadsafeness_StrHelpers");
    for (int i = 0; i < nIterations; ++i)
    {
        const std::wstring s = tTestText(g_nStressTestTextMax);
        const int r = std::rand();
        const std::string u = tToUTF8(s);
        const int L = static_cast<int>(u.size());
        // Joined without the formatters under test: for the text xyz and r = 42 it is a(3)42xyz. L
        // counts UTF-8 bytes in this loop.
        const std::string sExpectedString =
            "a(" + tToUTF8(tIntToString(L)) + ")" + tToUTF8(tIntToString(r)) + u;
        std::string sOut = "a";
        tStrAppend(sOut, "(%d)", L);
        tStrAppend(sOut, "%d", r);
        // %s ends at the first null character, so the comparison below relies on a test text that
        // contains none.
        tStrAppend(sOut, "%s", u.c_str());
        std::string sOut2 = "a";
        sOut2 += tStrFormat8("(%d)", L);
        sOut2 += tStrFormat8("%d", r);
        sOut2 += tStrFormat8("%s", u.c_str());
        const size_t len1 = sOut.size(), lenE = sExpectedString.size();
        vkSTRESS_CHECK(len1 == lenE, "len1==lenE");
        vkSTRESS_CHECK(sOut == sExpectedString, "sOut==sExpectedString");
        vkSTRESS_CHECK(sOut2 == sExpectedString, "sOut2==sExpectedString");
    }
    for (int i = 0; i < nIterations; ++i)
    {
        const std::wstring s = tTestText(g_nStressTestTextMax);
        const int r = std::rand();
        // Wide characters this time, so text outside ASCII gives a smaller number than its byte
        // count would.
        const int L = static_cast<int>(s.size());
        const std::wstring sExpectedString = L"a(" + tIntToString(L) + L")" + tIntToString(r) + s;
        std::wstring sOutw = L"a";
        tStrAppendW(sOutw, L"(%d)", L);
        tStrAppendW(sOutw, L"%d", r);
        tStrAppendW(sOutw, L"%s", s.c_str());
        std::wstring sOutw2 = L"a" + tStrFormat(L"(%d)", L) + tStrFormat(L"%d", r) + tStrFormat(L"%s", s.c_str());
        // The same result from one call with three arguments, beside the piecewise forms above.
        std::wstring sOutP;
        tStrPrintf(sOutP, L"a(%d)%d%s", L, r, s.c_str());
        vkSTRESS_CHECK(sOutw == sExpectedString, "sOutw==sExpectedString");
        vkSTRESS_CHECK(sOutw2 == sExpectedString, "sOutw2==sExpectedString");
        vkSTRESS_CHECK(sOutP == sExpectedString, "sOutP==sExpectedString");
    }
}

void tStresstestThreadsafeness_Stream(int nIterations)
{
    tcDebugInfo di("tStresstestThreadsafeness_Stream");
    if (nIterations <= 0)
        return;
    // One stream collects the output of the whole call and is freed on return, so its size grows
    // with nIterations: 50 iterations append 300 pieces.
    wxMemoryOutputStream out;
    for (int i = 0; i < nIterations; ++i)
    {
        const std::string u = tToUTF8(tTestText(g_nStressTestTextMax));
        const int r = std::rand();
        for (int k = 0; k < 3; ++k)
        {
            tStreamAppend(&out, "[%d]", r);
            tStreamAppend(&out, "[%s]", u.c_str());
        }
    }
}

void tStresstestThreadsafeness_Enc(int nIterations)
{
    tcDebugInfo di("tStresstestThreadsafeness_Enc");
    for (int i = 0; i < nIterations; ++i)
    {
        // No formatting buffer has to hold this text, so its limit is far higher; d in
        // tMonkeyRandomText can reach 3999999 here.
        const std::wstring s = tTestText(g_nStressTestEncTextMax);
        (void)std::rand();
        const std::string u = tToUTF8(s.c_str());
        const std::wstring s2 = tFromUTF8(u);
        vkSTRESS_CHECK(s == s2, "s==s2");
        // The append form must keep what the target already holds, hence a start that is not
        // empty.
        std::wstring a = L"appendtest";
        tFromUTF8Append(u.c_str(), a);
        vkSTRESS_CHECK(a == std::wstring(L"appendtest") + s, "a == std::wstring(L\"appendtest\")+s");
    }
}

void tStressTestWorker(int nIndex)
{
    tcDebugInfo di("tStressTestWorker");
    vkLog(L"[%d]THREADSTART", nIndex);
    tcStopWatch sw;
    // Read only between rounds: after the flag goes false, a worker still finishes its busy spell,
    // its idle spell and the logging round before it exits.
    while (g_bStressTestsRunning)
    {
        // A failed allocation ends this round, not the process.
        try
        {
            const int nBusy = std::rand() % 1000;
            sw.Reset();
            sw.Resume();
            // The time is looked at between batches, so a batch once begun runs to its end even
            // past nBusy. A draw of 0 runs no batch.
            while (static_cast<int64_t>(sw.GetTime()) < nBusy)
            {
                tStresstestThreadsafeness_StrHelpers(50);
                tStresstestThreadsafeness_Stream(50);
                tStresstestThreadsafeness_Enc(30);
            }
        }
        catch (const std::bad_alloc&)
        {
            vkLog(L"[%d]THREADROUND: out of memory, round ended", nIndex);
        }
        // Up to 2999 ms, slept in steps of 20. The wait is outside both try blocks, so it also
        // follows a round that ran out of memory.
        const int nIdle = std::rand() % 3000;
        sw.Reset();
        sw.Resume();
        while (static_cast<int64_t>(sw.GetTime()) < nIdle)
            tcSleep::MilliSleep(20);
        // An exception that leaves a thread's function ends the process through std::terminate, so
        // the logging round needs a handler of its own.
        try
        {
            tStresstestThreadsafeness_Log(1);
        }
        catch (const std::bad_alloc&)
        {
            vkLog(L"[%d]THREADROUND: out of memory, round ended", nIndex);
        }
    }
    vkLog(L"[%d]THREADEXIT", nIndex);
}
