// The document's write lock for one polling run of a database document.
#pragma once

#include <memory>

class tcDocument;
class tcReadersWriterWriteLock;

// tcODBCPollLock holds the document's write lock for its scope unless this
// thread holds it already: through another poll lock further up the stack,
// or, on the GUI thread, through the program's own save, backup and command
// code, which take the lock on that thread (the lock is not re-entrant).
class tcODBCPollLock
{
public:
    explicit tcODBCPollLock(tcDocument* pDoc);
    ~tcODBCPollLock();
    tcODBCPollLock(const tcODBCPollLock&) = delete;
    tcODBCPollLock& operator=(const tcODBCPollLock&) = delete;

    // Whether this object took the lock (false when it was held already).
    bool Took() const { return m_pLock != nullptr; }
    // Whether a poll lock of this thread holds a document's lock now.
    static bool HeldByThisThread();

private:
    std::unique_ptr<tcReadersWriterWriteLock> m_pLock;
};
