// Records the triggers of model events while it lives.
#pragma once

#include "model/vkEvent.h"

#include <utility>
#include <vector>

// Hooks itself as a handler onto each event it is given and appends every trigger, with its two
// arguments, to one list in order of arrival. Count filters that list by event. The events must
// outlive the recorder, because its destructor still calls them.
class tcEventRecorder
{
public:
    struct tsTrigger
    {
        tcEvent* pEvent;
        void* p1;
        void* p2;
    };

    explicit tcEventRecorder(std::vector<tcEvent*> apEvents) : m_apEvents(std::move(apEvents))
    {
        for (tcEvent* p : m_apEvents)
            p->AddHandler(this, &tcEventRecorder::OnEvent);
    }
    ~tcEventRecorder()
    {
        for (tcEvent* p : m_apEvents)
            p->RemoveHandler(this);
    }
    // The events hold this object's address, and a copy would be unknown to them.
    tcEventRecorder(const tcEventRecorder&) = delete;
    tcEventRecorder& operator=(const tcEventRecorder&) = delete;

    size_t Count(const tcEvent* pEvent) const
    {
        size_t n = 0;
        for (const tsTrigger& t : aTriggers)
            n += t.pEvent == pEvent;
        return n;
    }

    std::vector<tsTrigger> aTriggers;

private:
    static void OnEvent(tcEvent* pEvent, void* pContext, void* p1, void* p2)
    {
        static_cast<tcEventRecorder*>(pContext)->aTriggers.push_back({pEvent, p1, p2});
    }
    std::vector<tcEvent*> m_apEvents;
};
