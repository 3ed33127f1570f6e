// The calls that other parts of the program make of a section window, so
// that they need not see the window's whole class (section/Section.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CDlgCorpSearch;
class CHtmlProvider;
class CLemmaTree;
class CSearch;
class CSection;
class tcDocument;
class tcEntry;
class tcEvtHandlerTest;
class tcFilter;
class tcLanguage;
class tcNode;
class tcStatsView;
struct tsCommandDesc;
struct tsSearchContext;
struct tsSnapshotStore;
class wxMenu;
class wxWindow;

// tiSectionFace is what a section window offers the rest of the program;
// CSection implements it. Each call means what the same CSection method
// means.
class tiSectionFace
{
public:
    // What the window shows.
    virtual tcDocument* GetDocument() const = 0;
    virtual tcNode* GetSectionNode() const = 0;
    // The language section; null for a document shown as one tree.
    virtual tcLanguage* GetLanguage() const = 0;
    // Distinguishes this window from a later one at the same address.
    virtual uint64_t GetSerial() const = 0;

    // Selection and navigation.
    virtual tcEntry* GetSelectedEntry() const = 0;
    virtual tcNode* GetSelectedNode() = 0;
    virtual void SetSelectedNode(tcNode* pNode, bool bNotify = true) = 0;
    virtual void SetSelectedTab(wxWindow* pPanel, bool bFocus) = 0;
    // The node of row nIndex of the entry list, and the number of rows.
    virtual tcNode* GetSortedEntryAt(unsigned nIndex) = 0;
    virtual unsigned GetSortedEntryCount() const = 0;

    // Tags.
    virtual bool IsTagged(tcNode* pNode) const = 0;
    virtual void Tag(tcNode* pNode) = 0;
    virtual void TagNodes(const std::vector<tcNode*>& apNodes) = 0;
    virtual void Untag(tcNode* pNode) = 0;
    virtual void ClearAllTags() = 0;
    virtual void InvertTagged() = 0;
    virtual void TagRangeToSelectedEntry() = 0;
    virtual void FilterTagged() = 0;
    virtual void GetTaggedEntries(std::vector<tcEntry*>& apOut) = 0;

    // Filters and search.
    virtual void ApplySpecialFilter(tcFilter* pFilter) = 0;
    virtual void AddTemporaryUserFilter(tcFilter* pFilter) = 0;
    virtual void DoSearch(const std::wstring& sText, bool bShowFieldsBreakdown) = 0;
    // The search filter alone: bReveal shows the matches, else hides them.
    virtual void ApplySearchFilter(const std::wstring& sText, const tsSearchContext& context, bool bReveal) = 0;

    // Entries.
    virtual void EntryNew(const std::wstring& sText) = 0;
    virtual void EntryDelete(tcEntry* pEntry, bool bConfirmed) = 0;
    // The web search (the image search) for the selected entry's text.
    virtual void EntryWebSearch() = 0;
    virtual void EntryWebImageSearch() = 0;
    virtual std::wstring GetEntryHTML(tcNode* pEntry, bool bBare = false) = 0;
    virtual void CreateSnapshotOfEntry(tcEntry* pEntry) = 0;
    virtual tsSnapshotStore* GetSnapshots() const = 0;
    virtual void CopySelectedArticleToClipboard() = 0;

    // Refresh.
    virtual void RefreshPreview() = 0;
    virtual void RefreshEverything() = 0;
    // The entry list redraws its rows at the next idle time.
    virtual void SetRefreshListRows() = 0;
    virtual void ApplySettingsChange_TreeView() = 0;
    virtual void ApplySettingsChange_Preview() = 0;
    virtual void ApplySettingsChange_AttributesWindow() = 0;

    // Links, commands and menus.
    // Runs the command of a "vantor://" link; false when the view should
    // follow the link itself.
    virtual bool OnLinkClicked(const wchar_t* sLink) = 0;
    // Runs one of the window's numbered section commands.
    virtual void DoCommand2(int nID) = 0;
    // Runs the link as a click on it in the window's preview does.
    virtual bool SectionLinkClick(const wchar_t* sAddress) = 0;
    // The tree-view records of the window (its tree interface and itself).
    virtual void PopulateMenuMiniConfigTreeView(tsCommandDesc& parent) = 0;
    // The attributes-and-tools menu of the window.
    virtual void PopulateAttributesMenu(wxMenu* pMenu, tcEvtHandlerTest* pHandler) = 0;

    // The window's parts; each null while it does not exist.
    virtual CLemmaTree* GetTree() const = 0;
    virtual CHtmlProvider* GetHtml() const = 0;
    virtual tcStatsView* GetStatsView() const = 0;
    virtual CDlgCorpSearch* GetCorpusSearch() const = 0;
    virtual CSearch* GetSearchPanel() const = 0;

protected:
    ~tiSectionFace() = default;
};

// The face of a section window; null for null.
tiSectionFace* tSectionFace(CSection* pWindow);
// Whether the section window behind the face still exists (see
// tSectionWindowAlive); safe on any thread and on a face of a window that
// is gone.
bool tSectionFaceAlive(const tiSectionFace* pWindow, uint64_t nSerial);
