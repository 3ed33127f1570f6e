// The document a server request may use: the current document, unless it is
// being closed. Held for the whole request, so that the GUI cannot delete
// the document while a request thread works on it.
#pragma once

class tcDocument;
struct tsHTTPServerLimits;

class tcServedDocument
{
public:
    tcServedDocument();
    ~tcServedDocument();
    tcServedDocument(const tcServedDocument&) = delete;
    tcServedDocument& operator=(const tcServedDocument&) = delete;
    // Null when no document is served.
    tcDocument* Get() const { return m_pDoc; }

private:
    tcDocument* m_pDoc;
};

// GUI thread: an edit of the GUI is about to change the document. When the
// document is the served one, its write lock is taken and held until the GUI
// thread is next idle, so that no request sees the edit half done; elsewhere
// nothing happens. The gate of every node change and the entry creation
// call it.
void tServerLockForGuiEdit(tcDocument* pDoc);
// GUI thread: gives that lock back now. Runs from the idle handler, and
// before the GUI thread waits for request threads.
void tServerReleaseGuiEdit();
// True while a GUI edit holds the served document's lock.
bool tServerGuiEditLocked();

// Hands the document save after a server edit to the GUI thread.
void tServerQueueSave();
// The listener's limits from the /Server/Network settings.
tsHTTPServerLimits tServerLimitsFromOptions();
