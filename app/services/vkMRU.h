// The list of recently opened documents, stored in the settings file.
#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

class wxConfigBase;

// CMRU keeps the recent documents, most recent first (index 0). Entries are
// opaque texts; the list has no upper bound while the program runs, only
// loading is capped. GUI thread only.
//
// Settings layout: group "/RecentDocuments", one string per entry under the
// keys "Document0", "Document1", ... in list order.
class CMRU
{
public:
    // Most entries read by Load.
    static constexpr unsigned kMaxLoaded = 256;

    // Appends the stored entries: the keys "Document0" up to one less than
    // the number of values in the group, at most kMaxLoaded of them; a
    // missing key is skipped, and a password kept in an entry that names no
    // file is masked. The config's path is left at the group.
    void Load(wxConfigBase* pConfig);
    // Replaces the stored group by the current list; in a run without user
    // interaction the stored list stays as it was.
    void Save(wxConfigBase* pConfig);
    // Makes the entry the most recent one (its first earlier copy goes).
    void AddFile(const wchar_t* sEntry);
    // Removes the first entry equal to it.
    void RemoveFile(const wchar_t* sEntry);
    // The entry at the index; empty, with an error line in the log, out of
    // range.
    wxString GetFile(unsigned nIndex) const;
    // The number of entries.
    size_t size() const { return m_asFiles.size(); }

    std::vector<std::wstring> m_asFiles;
};
