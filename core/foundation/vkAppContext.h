// The application context: the one process-wide object through which the
// library and the program reach the current document and IO, learn whether
// they may ask the user anything, and block background processing.
#pragma once

#include "foundation/vkThreads.h"

#include <wx/datetime.h>

#include <atomic>
#include <string>
#include <vector>

class tcDocument;
class tcIO;
class tcEntry;
class tcLanguage;
class tcNode;

// tcApplication holds the name of the edition that runs.
class tcApplication
{
public:
    tcApplication() = default;
    virtual ~tcApplication() = default;

    void SetAppName(const std::wstring& sName) { m_sAppName = sName; }
    const std::wstring& GetAppName() const { return m_sAppName; }

protected:
    std::wstring m_sAppName;
};

// tcAppContext is the general state: current document and IO, batch mode,
// last user activity, background-processing blocks and protected entries.
// It points to the document and IO but never owns them.
class tcAppContext : public tcApplication
{
public:
    tcAppContext();
    ~tcAppContext() override;

    virtual void AppSetDoc(tcDocument* pDoc);
    virtual void AppSetIO(tcIO* pIO);
    // The current document is going away: forget it (the IO stays).
    virtual void AppDeleteDoc();
    // Whether an entry is in use and must stay loaded.
    virtual bool IsProtected(tcEntry* pEntry);

    tcDocument* GetCurrentDoc() const { return m_pDoc; }
    tcDocument* GetDoc() const { return m_pDoc; }
    tcDocument* GetActiveDocument() const { return m_pDoc; }
    tcIO* GetCurrentIO() const { return m_pIO; }

    // Batch mode: nothing may show a dialog; the prompt layer follows it.
    void SetNoUserInteraction(bool bNoUserInteraction);
    bool GetNoUserInteraction() const { return m_bNoUserInteraction; }

    // Stores the current local time, to the second.
    void SetLastActivity();
    const wxDateTime& GetLastActivity() const { return m_LastActivity; }

    // The block count may be used from any thread, always under its lock.
    void PreventBackgroundProcess();
    void AllowBackgroundProcess();
    bool CanBackgroundProcess() const;

    // Duplicates are allowed; PopProtected removes the first occurrence.
    void PushProtected(tcEntry* pEntry);
    void PopProtected(tcEntry* pEntry);

    // Set while the program handles a fatal exception or a failed assertion.
    bool bInFatalError = false;
    bool bInAssert = false;

protected:
    std::vector<tcEntry*> m_aProtected;
    // Request threads read it while the main thread opens and closes documents.
    std::atomic<tcDocument*> m_pDoc{nullptr};
    tcIO* m_pIO = nullptr;
    bool m_bNoUserInteraction = false;
    wxDateTime m_LastActivity;
    int m_nBackgroundBlocks = 0;
    mutable tcMutex m_BackgroundLock;
};

// tcSection is what one section window of the program keeps current.
struct tcSection
{
    tcLanguage* pLanguage = nullptr;
    tcNode* pSelectedEntry = nullptr;
    tcNode* pSelectedNode = nullptr;
};

// tcVantorAppContext adds the per-section selections of the editing windows.
class tcVantorAppContext : public tcAppContext
{
public:
    tcVantorAppContext() = default;
    ~tcVantorAppContext() override = default;

    void AppSetDoc(tcDocument* pDoc) override;
    void AppDeleteDoc() override;
    // True for an entry selected in a section window, else as the base.
    bool IsProtected(tcEntry* pEntry) override;
    // The number of protected entries; section selections do not count.
    virtual unsigned GetNumProtected();

    // Logs the change; any value is stored, -1 means none.
    void SetSelectedSection(int nSection);

    int nSelectedSection = -1;
    std::vector<tcSection> aSections;
};

// The application context; never null while the library is loaded.
extern tcVantorAppContext g_App;
tcVantorAppContext* tApp();

// Whether nothing may ask the user: batch mode or the prompt layer's
// no-user-interaction mode.
bool tAppNoUserInteraction();
