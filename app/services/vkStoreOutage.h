// Whether the program waits for its database now: the reconnect loop notes
// the outage, and threads that would have to wait for it (the document
// server's request threads) answer at once with the wait instead.
#pragma once

#include <chrono>

// The reconnect loop began to wait for the database; tLost is when the
// connection was found lost. GUI thread.
void tNoteStoreOutage(std::chrono::steady_clock::time_point tLost);
// The loop ended: the database is back, or the wait was given up.
void tNoteStoreOutageOver();
// True while the reconnect loop waits, with when the connection was lost.
// Any thread.
bool tStoreOutageSince(std::chrono::steady_clock::time_point& tLost);

// Notes the outage for the lifetime of the scope.
class tcStoreOutageScope
{
public:
    explicit tcStoreOutageScope(std::chrono::steady_clock::time_point tLost) { tNoteStoreOutage(tLost); }
    ~tcStoreOutageScope() { tNoteStoreOutageOver(); }
    tcStoreOutageScope(const tcStoreOutageScope&) = delete;
    tcStoreOutageScope& operator=(const tcStoreOutageScope&) = delete;
};
