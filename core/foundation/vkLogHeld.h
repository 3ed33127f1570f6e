// Visible warnings held back from the log window while a caller gathers
// them into one message of its own.
#pragma once

#include <string>
#include <vector>

// tcVisibleWarningsHeld keeps, while it lives, the visible warnings of its
// own thread from the log window: they are logged as ever, and whoever made
// it says them in one message of its own (a save's box, whose first line is
// the reason). Those it did not say go to the log window at its end.
class tcVisibleWarningsHeld
{
public:
    tcVisibleWarningsHeld();
    ~tcVisibleWarningsHeld();
    tcVisibleWarningsHeld(const tcVisibleWarningsHeld&) = delete;
    tcVisibleWarningsHeld& operator=(const tcVisibleWarningsHeld&) = delete;
    // The warnings held so far, in the order they were given.
    const std::vector<std::wstring>& Texts() const { return m_asTexts; }
    // One more warning, as vkLogVisibleWarning gives it.
    void Add(const std::wstring& sText) { m_asTexts.push_back(sText); }
    // The holder's message said them: the end shows none of them.
    void SetSaid() { m_bSaid = true; }
    // The innermost holder of this thread, or null.
    static tcVisibleWarningsHeld* Current();

private:
    std::vector<std::wstring> m_asTexts;
    tcVisibleWarningsHeld* m_pOuter = nullptr;
    bool m_bSaid = false;
};
