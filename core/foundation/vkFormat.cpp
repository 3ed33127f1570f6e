#include "foundation/vkFormat.h"

#include "foundation/vkLibraryWindows.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkThreads.h"

#include <wx/string.h>

#include <chrono>
#include <cstdio>
#include <thread>

std::wstring tCommafyIntC(unsigned long long n)
{
    const unsigned long long uMax = 1000000000000000ULL;
    if (n > uMax)
        n = uMax;
    wchar_t sBuf[32];
    std::swprintf(sBuf, sizeof(sBuf) / sizeof(sBuf[0]), L"%lld", static_cast<long long>(n));
    std::wstring s = sBuf;
    // Counting from the end keeps the commas already inserted in the count,
    // so each group is three digits plus the comma behind it.
    unsigned long long uLimit = 1000;
    for (int i = 1; i <= 14; ++i)
    {
        if (n < uLimit)
            break;
        size_t nTail = static_cast<size_t>(4 * i - 1);
        s.insert(s.size() - nTail, 1, L',');
        if (uLimit > uMax)
            break;
        uLimit *= 1000;
    }
    return s;
}

wxString tCommafyInt(unsigned long long n)
{
    return wxString(tCommafyIntC(n));
}

void tcSleep::MilliSleep(unsigned long uMilliseconds)
{
    if (uMilliseconds == 0)
        return;
    // Beyond the signed count a duration turns negative and would not sleep.
    using tMilliseconds = std::chrono::milliseconds;
    const unsigned long long nLongest = static_cast<unsigned long long>(tMilliseconds::max().count());
    const tMilliseconds::rep nCount =
        uMilliseconds > nLongest ? tMilliseconds::max().count() : static_cast<tMilliseconds::rep>(uMilliseconds);
    std::this_thread::sleep_for(tMilliseconds(nCount));
}

void tcSleep::Sleep(unsigned int uSeconds)
{
    if (uSeconds == 0)
        return;
    std::this_thread::sleep_for(std::chrono::seconds(uSeconds));
}

int tcSelectItem::SelectItem(const std::vector<std::string>& asChoices)
{
    if (!tcThreads::IsMainThread())
        return -1;
    if (tPromptNoUserInteraction())
    {
        vkLog(L"MSG: select item (no user interaction): %d choices, none taken", static_cast<int>(asChoices.size()));
        return -1;
    }
    const auto pfnSelectItem = tGetLibraryWindows().pfnSelectItem;
    if (!tGuiRunning() || !pfnSelectItem)
        return -1;
    return pfnSelectItem(asChoices);
}
