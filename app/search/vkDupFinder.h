// The duplicate finder of termbases: a normalised match string per term,
// the process-wide index of entries sharing one, the "Duplicates" filter
// that section windows apply, and the finder window that lists the groups.
// GUI thread only.
#pragma once

#include "model/vkFilter.h"
#include "model/vkNodeSet.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

class CDlgDupFinder;
class CDupFinderPanel;
class tcDocument;
class tcNode;
class tcNodeSet;
class wxWindow;

// The entries of each match string, and the match strings of each entry.
extern std::map<std::wstring, std::set<tcNode*>> g_DupMatchGroups;
extern std::map<tcNode*, std::set<std::wstring>> g_DupEntryStrings;
// Every entry that gave a match string; removed nodes leave it by themselves.
extern tcNodeSet g_DupEntries;

// The type GUID of the program's own temporary filters.
extern const _tGUID g_GUID_tcFilterDuplicates;

// The five finder options (/DuplicateFinder), read afresh at every run.
struct tsDupFinderOptions
{
    bool bCaseSensitive = false;
    bool bIgnorePunctuationFront = true;
    bool bIgnorePunctuationEnd = true;
    bool bIncludeDefinitions = false;
    bool bIncludePartOfSpeech = false;
};
// The stored options (defaults for missing keys); declares them first.
tsDupFinderOptions tReadDupFinderOptions();
// Adds the options with their defaults and descriptions to the program's
// preferences; a second call changes nothing.
void tDeclareDupFinderOptions();

// The match string of a term: trimmed, with two passes of ":,." taken off
// the front and the end as the options say, the definition and part of
// speech appended when asked, lower-cased unless case-sensitive. Empty when
// nothing is left.
std::wstring tDupMatchString(std::wstring sTerm, const wchar_t* sDefinition, const wchar_t* sPartOfSpeech,
                             const tsDupFinderOptions& options);

// tcFilterDuplicates passes an entry that shares a match string with
// another entry in the latest index; it holds no state of its own.
class tcFilterDuplicates : public tcFilter
{
public:
    // pOwner is the section window that holds the filter (may be null) and
    // nSerial that window's serial, which tells it from a later window at
    // the same address.
    explicit tcFilterDuplicates(const void* pOwner = nullptr, uint64_t nSerial = 0);
    ~tcFilterDuplicates() override;
    const _tGUID& GetFilterTypeGUID() const override;
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;
    bool RequiresLoadedEntries() override;

    const void* m_pOwner;
    uint64_t m_nOwnerSerial;
};
// The live duplicates filter that the window (with that serial) holds, or
// null.
tcFilterDuplicates* tFindDuplicatesFilter(const void* pOwner, uint64_t nSerial);

// CDupFinderController runs the detection for one document and owns its
// finder window.
class CDupFinderController
{
public:
    CDupFinderController();
    virtual ~CDupFinderController();

    // Closes any window, opens a new one under the parent and runs DoFind.
    void InitDupFinder(wxWindow* pParent, tcDocument* pDoc);
    void DoneDupFinder();
    // One detection run: index, filters on every section window, list.
    void DoFind();
    // Refills the finder list from the index.
    void UpdateList();

    tcDocument* GetDocument() const { return m_pDoc; }
    // The document of the next DoFind, without opening a window.
    void SetDocument(tcDocument* pDoc) { m_pDoc = pDoc; }
    CDlgDupFinder* GetDialog() const { return m_pDialog; }
    // The panel of the open window, or null.
    CDupFinderPanel* GetPanel() const;

private:
    void ApplyAsFilter();

    CDlgDupFinder* m_pDialog = nullptr;
    tcDocument* m_pDoc = nullptr;
};

// The document's finder controller; made on first request.
CDupFinderController* tDupFinderControllerOf(tcDocument* pDoc, bool bCreate);

// Fills the command layer's open and close calls of the finder.
void tInstallDupFinderHooks();
