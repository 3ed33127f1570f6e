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

// Hands the document save after a server edit to the GUI thread.
void tServerQueueSave();
// The listener's limits from the /Server/Network settings.
tsHTTPServerLimits tServerLimitsFromOptions();
