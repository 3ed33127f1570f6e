#include "services/vkMRU.h"

#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkSecretMask.h"
#include "services/vkLoggableSource.h"

#include <wx/confbase.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>

namespace
{
const wchar_t* const kGroup = L"/RecentDocuments";

wxString tKey(unsigned n) { return wxString::Format(L"Document%u", n); }
}

void CMRU::Load(wxConfigBase* pConfig)
{
    if (!pConfig)
        return;
    // wxLogNull silences the whole log on the main thread, this thread's
    // logging elsewhere.
    wxLogNull noLog;
    pConfig->SetPath(kGroup);
    const unsigned n = std::min<unsigned>(static_cast<unsigned>(pConfig->GetNumberOfEntries(false)), kMaxLoaded);
    for (unsigned i = 0; i < n; ++i)
    {
        wxString s;
        if (!pConfig->Read(tKey(i), &s))
            continue;
        // Earlier versions kept a connection string's password here.
        std::wstring sEntry = s.ToStdWstring();
        const size_t nBar = sEntry.find(L'|');
        if (nBar != std::wstring::npos && !wxFileName::FileExists(sEntry.substr(nBar + 1)))
            sEntry = sEntry.substr(0, nBar + 1) + tMaskSecrets(sEntry.substr(nBar + 1));
        m_asFiles.push_back(sEntry);
    }
}

void CMRU::Save(wxConfigBase* pConfig)
{
    // The documents of a batch run are not the user's recent ones.
    if (!pConfig || tPromptNoUserInteraction())
        return;
    pConfig->DeleteGroup(kGroup);
    pConfig->SetPath(kGroup);
    for (size_t i = 0; i < m_asFiles.size(); ++i)
        pConfig->Write(tKey(static_cast<unsigned>(i)), wxString(m_asFiles[i]));
}

void CMRU::AddFile(const wchar_t* sEntry)
{
    if (!sEntry)
        return;
    const std::wstring s(sEntry);
    auto it = std::find(m_asFiles.begin(), m_asFiles.end(), s);
    if (it != m_asFiles.end())
        m_asFiles.erase(it);
    m_asFiles.insert(m_asFiles.begin(), s);
}

void CMRU::RemoveFile(const wchar_t* sEntry)
{
    if (!sEntry || m_asFiles.empty())
        return;
    auto it = std::find(m_asFiles.begin(), m_asFiles.end(), std::wstring(sEntry));
    if (it != m_asFiles.end())
        m_asFiles.erase(it);
}

wxString CMRU::GetFile(unsigned nIndex) const
{
    if (nIndex < m_asFiles.size())
    {
        vkLog(L"CMRU::GetFile(%d): %s", static_cast<int>(nIndex), tLoggableSource(m_asFiles[nIndex]).c_str());
        return wxString(m_asFiles[nIndex]);
    }
    vkLogError(L"CMRU::GetFile(%d) Index out of range (%d items)", static_cast<int>(nIndex),
               static_cast<int>(m_asFiles.size()));
    return wxString();
}
