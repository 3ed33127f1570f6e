#include "model/vkMainThreadQueue.h"

#include <wx/app.h>

#include <deque>
#include <mutex>

namespace
{
// Made on first use and never destroyed: threads may still queue while the
// process ends.
std::mutex& tLock()
{
    static std::mutex* p = new std::mutex;
    return *p;
}

std::deque<std::function<void()>>& tCalls()
{
    static auto* p = new std::deque<std::function<void()>>;
    return *p;
}
}

void tQueueMainThreadCall(std::function<void()> fCall)
{
    if (!fCall)
        return;
    {
        std::lock_guard<std::mutex> lock(tLock());
        tCalls().push_back(std::move(fCall));
    }
    wxWakeUpIdle();
}

bool tRunMainThreadCalls()
{
    std::deque<std::function<void()>> aNow;
    {
        std::lock_guard<std::mutex> lock(tLock());
        if (tCalls().empty())
            return false;
        aNow.swap(tCalls());
    }
    // Run outside the lock: a call may queue further calls.
    for (auto& f : aNow)
        f();
    std::lock_guard<std::mutex> lock(tLock());
    return !tCalls().empty();
}

size_t tNumMainThreadCalls()
{
    std::lock_guard<std::mutex> lock(tLock());
    return tCalls().size();
}

void tClearMainThreadCalls()
{
    std::deque<std::function<void()>> aDropped;
    std::lock_guard<std::mutex> lock(tLock());
    aDropped.swap(tCalls());
}
