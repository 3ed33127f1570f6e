/*
 * Gives the IO base class its default behaviour: most operations just return a fixed answer that a
 * subclass replaces where it can do more. Some defaults forward to other virtual functions, so
 * overriding LoadDictionary or LoadEntries also changes the partial load or LoadAll. The remaining
 * code looks after the state that subclasses share: the document pointer, the collected messages
 * and the credentials.
 */
#include "io/vkIO.h"

#include "foundation/vkAssert.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"

namespace
{
// The writes go through a volatile pointer so that they are not dropped as
// dead stores before the text is released.
void WipeString(std::wstring& s)
{
    volatile wchar_t* p = s.empty() ? nullptr : &s[0];
    for (size_t i = 0; i < s.size(); ++i)
        p[i] = L'D';
    // Must follow the loop: once the string is cleared its size is 0 and nothing would be
    // overwritten.
    s.clear();
}
}

tcIO::~tcIO()
{
    // The strings' own destructors would release the texts without overwriting them.
    ClearAuthCredentials();
    ClearLoadErrors();
    ClearSaveErrors();
}

wxString tcIO::GetRelativeRoot() { return g_sAppPath; }

int tcIO::LoadMerge(int&, wchar_t*) { return -1; }

bool tcIO::CanRestore() { return false; }

tcEntry* tcIO::Restore(tcEntry*) { return nullptr; }

void tcIO::ClearRestoreInfo() {}

bool tcIO::CanOptimiseIndexes() { return false; }

bool tcIO::OptimiseIndexes() { return true; }

bool tcIO::CanModifyDTDWithoutLocking() { return true; }

int tcIO::GetMaximumEntriesAllowedInMemory() { return -1; }

int tcIO::LoadDictionary(int&, wchar_t*) { return 0; }

// A virtual call, so a subclass that overrides only LoadDictionary gets its full load here.
int tcIO::LoadDictionaryPartial(int& nPercent, wchar_t* sMessage) { return LoadDictionary(nPercent, sMessage); }

int tcIO::Save(std::vector<tcEntry*>&) { return -1; }

int tcIO::ExportDictionary(const wchar_t*, const SExportOptions&, tcProgress*) { return -1; }

int tcIO::SaveAs(const wchar_t*, tcProgress*) { return -1; }

void tcIO::SetDoc(tcDocument* pDoc) { m_pDoc = pDoc; }

void tcIO::AttachDoc(tcDocument* pDoc)
{
    if (!pDoc)
        tAssert("vkIO", __LINE__, "pDoc!=NULL");
    m_pDoc = pDoc;
    m_pDoc->SetDocumentPath(g_sAppPath.ToStdWstring());
}

void tcIO::DetachDoc()
{
    // As the pointer is kept, GetDictionary still reaches the document after a detach, and a
    // second detach does the same work again.
    if (!m_pDoc)
        return;
    m_pDoc->RecreateDefaultIDAssigner();
    m_pDoc->SetDocumentPath(g_sAppPath.ToStdWstring());
}

bool tcIO::IsEntryAvailable(unsigned) { return true; }

bool tcIO::IOUpdate() { return true; }

bool tcIO::CanIOUpdate() { return false; }

void tcIO::GetCheckoutStatus(tcNode*, tcCheckout& status, bool)
{
    // Only these two fields are written; a status object used before keeps its session, times and
    // reason.
    status.m_nStatus = CHECKOUT_CHECKEDOUTSELF;
    status.m_nUserID = 0;
}

// Grants the request without writing to the status or the change flag, so the caller's values
// stand.
bool tcIO::RequestCheckout(tcNode*, tcCheckout&, teChangedStatus&) { return true; }
bool tcIO::TakeOverCheckout(tcNode*, tcCheckout&, teChangedStatus&) { return false; }

int tcIO::GetNumCheckouts() { return 0; }

bool tcIO::ReleaseAllCheckouts() { return true; }

bool tcIO::RequestDocLock() { return true; }

bool tcIO::RequestDocUnlock() { return true; }

bool tcIO::CheckDocLock() { return true; }

bool tcIO::LoadEntry(tcNode*, bool& bDeleted, bool)
{
    bDeleted = false;
    return true;
}

void tcIO::GetStatusInfo(tcIOStatusInfo&) {}

bool tcIO::LoadAll(tcLanguage* pSection, bool bFlag, tcNode* pNode, bool& bLoaded, bool& bFailed)
{
    // The final true is bAll, telling LoadEntries that the list is complete and not a selection.
    if (pSection)
        return LoadEntries(pSection->GetChildren().ToVector(), bFlag, pNode, bLoaded, bFailed, true);
    std::vector<tcNode*> aEntries;
    if (tcDictionary* pRoot = GetDictionary())
    {
        for (int i = 0; i < pRoot->GetNumSections(); ++i)
        {
            // Held in a variable so that begin and end below come from the same object.
            const tcNodeChildren aChildren = pRoot->GetSection(i)->GetChildren();
            aEntries.insert(aEntries.end(), aChildren.begin(), aChildren.end());
        }
    }
    // Reached with an empty list when there is no dictionary; the call is still made, as
    // LoadEntries sets both result flags.
    return LoadEntries(aEntries, bFlag, pNode, bLoaded, bFailed, true);
}

bool tcIO::LoadEntries(const std::vector<tcNode*>&, bool, tcNode*, bool& bLoaded, bool& bFailed, bool)
{
    // Nothing loaded and nothing failed still counts as success.
    bLoaded = false;
    bFailed = false;
    return true;
}

bool tcIO::ProcessUserIdle() { return true; }

tcDictionary* tcIO::GetDictionary() const { return m_pDoc ? m_pDoc->GetDictionary() : nullptr; }

void tcIO::SetDictionary(tcDictionary* pDictionary)
{
    if (m_pDoc)
        m_pDoc->SetDictionary(pDictionary);
}

void tcIO::AddLoadError(const wxString& sText)
{
    std::wstring s = sText.ToStdWstring();
    // Logged before the move below, after which s can no longer be relied on.
    vkLogError(L"AddLoadError: %s", s.c_str());
    m_aLoadErrors.push_back(std::move(s));
}

void tcIO::AddSaveError(const wxString& sText)
{
    std::wstring s = sText.ToStdWstring();
    vkLogError(L"AddSaveError: %s", s.c_str());
    m_aSaveErrors.push_back(std::move(s));
}

// Swapping with an empty temporary also frees the vector's memory, which clear() would keep.
void tcIO::ClearLoadErrors() { std::vector<std::wstring>().swap(m_aLoadErrors); }

void tcIO::ClearSaveErrors() { std::vector<std::wstring>().swap(m_aSaveErrors); }

void tcIO::SetAuthCredentials(const std::wstring& sUser, const std::wstring& sPassword)
{
    // The old texts are wiped, not just dropped.
    ClearAuthCredentials();
    // The arguments must not be the references returned by GetAuthUser or GetAuthPassword of this
    // object, as the wipe above has emptied those.
    m_sUser = sUser;
    m_sPassword = sPassword;
}

void tcIO::ClearAuthCredentials()
{
    WipeString(m_sUser);
    WipeString(m_sPassword);
}
