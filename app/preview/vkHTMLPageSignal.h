// A list of handlers of one signature: connect answers the handler's
// identity, disconnect removes it, emit calls all in connection order.
#pragma once

#include <functional>
#include <memory>
#include <vector>

template <typename... tArgs>
class tcSignal
{
public:
    using tfHandler = std::function<void(tArgs...)>;
    using tcIdentity = std::shared_ptr<tfHandler>;

    tcIdentity Connect(tfHandler fHandler)
    {
        tcIdentity pHandler = std::make_shared<tfHandler>(std::move(fHandler));
        m_apHandlers.push_back(pHandler);
        return pHandler;
    }
    void Disconnect(const tcIdentity& pHandler)
    {
        for (auto it = m_apHandlers.begin(); it != m_apHandlers.end(); ++it)
            if (*it == pHandler)
            {
                m_apHandlers.erase(it);
                return;
            }
    }
    void DisconnectAll() { m_apHandlers.clear(); }
    void Emit(tArgs... args)
    {
        // A copy, so that a handler may disconnect itself or another.
        std::vector<tcIdentity> apHandlers = m_apHandlers;
        for (const tcIdentity& pHandler : apHandlers)
            if (*pHandler)
                (*pHandler)(args...);
    }
    size_t GetCount() const { return m_apHandlers.size(); }

private:
    std::vector<tcIdentity> m_apHandlers;
};
