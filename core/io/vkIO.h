// The IO base class: every place a document comes from or goes to (the
// native file, database sources, served documents, importers, exporters) is
// a tcIO subclass, driven only through the virtual operations below.
#pragma once

#include "foundation/vkGUID.h"
#include "model/vkCheckoutController.h"

#include <wx/datetime.h>
#include <wx/string.h>

#include <map>
#include <string>
#include <vector>

class tcDictionary;
class tcDocument;
class tcEntry;
class tcLanguage;
class tcNode;
class tcProgress;
class tcInterface;
struct SExportOptions;

// Check-out states of an entry in a multi-user store.
enum
{
    // No status: the query failed or there was no entry.
    CHECKOUT_UNKNOWN = 0,
    // Nobody holds the entry.
    CHECKOUT_NOTCHECKEDOUT = 1,
    // The current user holds it (also a new entry that was never stored).
    CHECKOUT_CHECKEDOUTSELF = 2,
    // Another user holds it.
    CHECKOUT_CHECKEDOUT = 3
};

// tcCheckout is what a check-out query found out about one entry.
struct tcCheckout
{
    // One of the CHECKOUT_ values.
    int m_nStatus = CHECKOUT_UNKNOWN;
    // The user who holds the entry, 0 when none.
    unsigned m_nUserID = 0;
    // The holder's program (session) where the store records it; 0 when
    // not known. Two programs of one user are told apart by it.
    int m_nSessionID = 0;
    // When it was checked out; invalid when not known.
    wxDateTime m_Time;
    // The holder's program has not been heard from for longer than the
    // store allows (it was killed or lost its connection): the check-out
    // may be taken over. m_HolderSeen is when it was last heard from.
    bool m_bHolderSilent = false;
    wxDateTime m_HolderSeen;
    // The store's words on why the entry cannot be had now. Beside a
    // holder: what is known of the holder's program (it has ended, or has
    // not been heard from for a while, and when the check-out can be taken
    // over). Without one: the whole reason. Empty when it has none to add.
    std::wstring m_sWhy;
    // The store already told the user why the request failed.
    bool m_bReported = false;
};

// Status values of a source by name ("numloaded", "numcheckouts", ...).
typedef std::map<std::wstring, std::wstring> tcIOStatusInfo;

// tcIO is one data source, importer or exporter object. It works on one
// document that it never owns. The defaults make a file-like source work
// with no multi-user machinery: every check-out is granted, every lock
// succeeds, every entry counts as available. Results of the int operations
// are 0 or more on success and negative on failure; the texts of problems
// are collected in the load and save message lists.
class tcIO
{
public:
    tcIO() = default;
    // Wipes the credentials and frees the messages.
    virtual ~tcIO();

    // Records the data-source text chosen by the type's select procedure;
    // 1 means opened. Loading happens in LoadDictionary.
    virtual int OpenDatasource(const wchar_t* sSource) = 0;
    // The data-source text (for a file, its path).
    virtual wxString GetDatasource() = 0;
    // The folder against which the document's relative media paths resolve;
    // the program's folder by default.
    virtual wxString GetRelativeRoot();
    // Imports into the open document; -1 (not supported) by default.
    virtual int LoadMerge(int& nPercent, wchar_t* sMessage);
    virtual bool CanRestore();
    // Null by default.
    virtual tcEntry* Restore(tcEntry* pEntry);
    virtual void ClearRestoreInfo();
    virtual bool CanOptimiseIndexes();
    virtual bool OptimiseIndexes();
    virtual bool CanModifyDTDWithoutLocking();
    // -1: no limit.
    virtual int GetMaximumEntriesAllowedInMemory();
    // Called again while it answers 1 or more; 0 done, negative failed.
    // sMessage is a caller's buffer of 8192 wide characters.
    virtual int LoadDictionary(int& nPercent, wchar_t* sMessage);
    // Opens the source without loading its entries; LoadDictionary by
    // default.
    virtual int LoadDictionaryPartial(int& nPercent, wchar_t* sMessage);
    // Writes back the changed entries; -1 (not supported) by default.
    virtual int Save(std::vector<tcEntry*>& aChanged);
    virtual int ExportDictionary(const wchar_t* sTarget, const SExportOptions& options, tcProgress* pProgress);
    virtual int SaveAs(const wchar_t* sTarget, tcProgress* pProgress);
    // Stores the document and nothing else.
    virtual void SetDoc(tcDocument* pDoc);
    // Binds the document (not null) and points its relative root at the
    // program's folder.
    virtual void AttachDoc(tcDocument* pDoc);
    // Gives the document back a default ID assigner (continuing from the old
    // next ID) and the program's folder as relative root; the pointer stays.
    virtual void DetachDoc();
    // Whether the entry's data is at hand locally.
    virtual bool IsEntryAvailable(unsigned nEntryID);
    virtual bool IOUpdate();
    virtual bool CanIOUpdate();

    // The multi-user operations; consulted only for IO types registered
    // with IOFLAG_NETWORK, through the check-out controller.
    // Checked out by the current user (user 0) by default; the time stays.
    virtual void GetCheckoutStatus(tcNode* pEntry, tcCheckout& status, bool bQuiet);
    // True when granted.
    virtual bool RequestCheckout(tcNode* pEntry, tcCheckout& status, teChangedStatus& eChanged);
    // Takes over a check-out whose holder has gone silent (status as the
    // status question filled it); false, with the holder in status, when
    // the holder is heard from again or another took it first. Refused by
    // default.
    virtual bool TakeOverCheckout(tcNode* pEntry, tcCheckout& status, teChangedStatus& eChanged);
    virtual int GetNumCheckouts();
    virtual bool ReleaseAllCheckouts();
    virtual bool RequestDocLock();
    virtual bool RequestDocUnlock();
    virtual bool CheckDocLock();

    // Entry loading on demand; everything counts as loaded by default.
    virtual bool LoadEntry(tcNode* pEntry, bool& bDeleted, bool bFlag);
    virtual void GetStatusInfo(tcIOStatusInfo& info);
    // Loads the entries of one section, or of every section without one.
    virtual bool LoadAll(tcLanguage* pSection, bool bFlag, tcNode* pNode, bool& bLoaded, bool& bFailed);
    virtual bool LoadEntries(const std::vector<tcNode*>& aEntries, bool bFlag, tcNode* pNode, bool& bLoaded,
                             bool& bFailed, bool bAll);
    // Called by the program after 30 s without user activity.
    virtual bool ProcessUserIdle();
    // Whether ProcessUserIdle has work to do, so that the program runs its
    // user-idle timer for this IO at all.
    virtual bool HasUserIdleWork() const { return false; }

    // The registry GUID under which the object was allocated; zero when it
    // was made otherwise.
    _tGUID GetDatasourceType() const { return m_DatasourceType; }
    void SetDatasourceType(const _tGUID& guid) { m_DatasourceType = guid; }

    tcDocument* GetDoc() const { return m_pDoc; }
    // The document's root node; null without a document.
    tcDictionary* GetDictionary() const;
    void SetDictionary(tcDictionary* pDictionary);

    // Problems met while loading and saving, in order of arrival; each is
    // also written to the log as an error.
    void AddLoadError(const wxString& sText);
    void AddSaveError(const wxString& sText);
    void ClearLoadErrors();
    void ClearSaveErrors();
    const std::vector<std::wstring>& GetLoadErrors() const { return m_aLoadErrors; }
    const std::vector<std::wstring>& GetSaveErrors() const { return m_aSaveErrors; }

    // Credentials for sources that log on.
    void SetAuthCredentials(const std::wstring& sUser, const std::wstring& sPassword);
    // Overwrites every stored character with 'D', then empties both.
    void ClearAuthCredentials();
    const std::wstring& GetAuthUser() const { return m_sUser; }
    const std::wstring& GetAuthPassword() const { return m_sPassword; }

    // Lent by the caller of a load for its duration (not owned); loading
    // code reports through its "UpdateProgress" method. Null when none.
    void SetProgressInterface(tcInterface* pProgress) { m_pProgressInterface = pProgress; }
    tcInterface* GetProgressInterface() const { return m_pProgressInterface; }

    tcIO(const tcIO&) = delete;
    tcIO& operator=(const tcIO&) = delete;

protected:
    std::wstring m_sUser;
    std::wstring m_sPassword;
    tcDocument* m_pDoc = nullptr;
    _tGUID m_DatasourceType = {};
    std::vector<std::wstring> m_aLoadErrors;
    std::vector<std::wstring> m_aSaveErrors;
    tcInterface* m_pProgressInterface = nullptr;
};
