// Work that turns the event loop below its caller (a document's load, a
// page's script) and what must wait until no such work runs: a close would
// otherwise run inside it and pull the window or the document from under it.
#pragma once

#include <wx/app.h>

#include <functional>
#include <utility>
#include <vector>

// One kind of such work, told apart from other kinds by its tag type. Runs
// nest; what waits runs from the event loop after the last one has ended
// and its callers have returned.
template <typename tTag>
class tcAfterRunning
{
public:
    // Marks the work as running for its lifetime.
    class tcScope
    {
    public:
        tcScope() { Begin(); }
        ~tcScope() { End(); }
        tcScope(const tcScope&) = delete;
        tcScope& operator=(const tcScope&) = delete;
    };

    // One run begins and ends; for a scope of a caller's own kind.
    static void Begin() { ++Depth(); }
    static void End()
    {
        if (--Depth() > 0 || Waiting().empty())
            return;
        std::vector<std::function<void()>> af;
        af.swap(Waiting());
        for (auto& f : af)
            PostWhenIdle(std::move(f));
    }

    // Whether such work is under way.
    static bool Running() { return Depth() > 0; }

    // f once no such work runs: never from inside one.
    static void After(std::function<void()> f)
    {
        if (!f)
            return;
        if (Running())
            Waiting().push_back(std::move(f));
        else
            PostWhenIdle(std::move(f));
    }

private:
    static int& Depth()
    {
        static int s_nDepth = 0;
        return s_nDepth;
    }
    static std::vector<std::function<void()>>& Waiting()
    {
        static std::vector<std::function<void()>> s_af;
        return s_af;
    }
    // From the event loop: f then, unless such work began meanwhile.
    static void PostWhenIdle(std::function<void()> f)
    {
        if (!wxTheApp)
            return;
        wxTheApp->CallAfter([f = std::move(f)]() mutable {
            if (Running())
                Waiting().push_back(std::move(f));
            else
                f();
        });
    }
};
