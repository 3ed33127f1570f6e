// CDlgSearchAndReplace is the program's modeless find and replace window over
// the open document: field, XML, formatted-text and compare searches, match
// stepping with highlights in the section previews, Replace and Replace all,
// Tag all, Untag all, Filter +/-, the match lister and quick sets. GUI thread
// only.
#pragma once

#include "filters/vkOperandCompare.h"
#include "foundation/vkRegEx.h"
#include "gui/vkUIControlMap.h"

#include <wx/dialog.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class COperandCompareConfig;
class CFieldList;
class CTextCtrl;
class tcAttribute;
class tcBackgroundProcessingLocker;
class tcDocument;
class tcEntry;
class tcEvent;
class tcEvtHandlerTest;
class tcFilter;
class tcNode;
class tcProgress;
class tcStressTest;
class wxCheckBox;
class wxChoice;
class wxCloseEvent;
class wxCommandEvent;
class wxControl;
class wxNotebook;
class wxBookCtrlEvent;

class CDlgSearchAndReplace : public wxDialog
{
public:
    CDlgSearchAndReplace(wxWindow* pParent, tcDocument* pDoc, bool bReplace, const wxPoint& pos, const wxSize& size);
    ~CDlgSearchAndReplace() override;

    // Find engine ---------------------------------------------------------------
    void InitSearchContext();
    void ResetBulkConfig();
    void AddRecentFindText(const std::wstring& sText);
    bool DoFilterOrMaskCheck(tcFilter* pFilter, tcNode* pEntry);
    bool FindEntryMatches(tcNode* pEntry, std::vector<tsSearchResult>& aResults);
    void DoFind();
    void OnClosing();
    void ResetMatch();
    // The document goes before the dialog, whose destruction waits for the
    // idle time: events still queued for it then find no document or match.
    void ForgetDocument();
    // ForgetDocument when the document is no longer open.
    void ForgetClosedDocument();

    // Replace ---------------------------------------------------------------------
    bool IsReplaceableAttribute(tcAttribute* pAttr);
    std::wstring GetReplaceFieldText(tcNode* pNode, tcAttribute* pAttr);
    // Writes a field back; false (old value kept) when the text cannot be
    // stored.
    bool SetReplaceFieldText(tcNode* pNode, tcAttribute* pAttr, const std::wstring& sText);
    bool ReplaceWithCurrentPair(std::wstring& sText, bool bAll);
    bool ReplaceInText(std::wstring& sText, bool bAll);
    // Whether a replacement text (the current one or a bulk pair's) holds
    // markup, so that each replacement inserted into a text is read as XML.
    bool ReplacementsHoldMarkup() const;
    // Replaces every match in the text child at nIndex of pNode (its text
    // before the replacement is sOriginal): the text around the matches
    // stays characters, each replacement becomes the nodes it parses into
    // where it is markup the schema allows there, else it is inserted as
    // characters and remembered for the closing message. The index after
    // the nodes that took the text's place.
    unsigned ReplaceTextWithMarkup(tcNode* pNode, unsigned nIndex, const std::wstring& sOriginal);
    void OnReplace();

    // Replace all -------------------------------------------------------------------
    void OnReplaceAll();
    bool EntryHasMatch(tcNode* pEntry);
    void DoReplaceAll(tcNode* pEntry, tcNode* pNode, bool& bChanged);
    void DoReplaceAllXMLSearch(tcNode* pEntry, tcNode* pNode);

    // Dialog commands ---------------------------------------------------------------
    void OnTag();
    void OnUntag();
    void OnFilterReveal();
    void OnFilterHide();
    void OnMatches();
    void OnHelpTip();
    void OnShortcuts();
    void OnShortcut(int nID);

    // Modes -------------------------------------------------------------------------
    void OnSearchModeChanged();
    void SyncSearchModeChoice();
    static void OnEvent(tcEvent* pEvent, void* pContext, void* p1, void* p2);

    // Mode and document
    bool m_bReplaceMode = false;
    tcDocument* m_pDocument = nullptr;
    // The document's handle in the tracker: a press still queued when the
    // document went finds it unregistered.
    unsigned long long m_nDocumentHandle = 0;

    // Controls (owned by the window hierarchy)
    wxNotebook* m_pNotebook = nullptr;
    CFieldList* m_pFieldList = nullptr;
    COperandCompareConfig* m_pCompareConfigPanel = nullptr;
    CTextCtrl* m_pFindText = nullptr;
    CTextCtrl* m_pReplaceText = nullptr;
    wxCheckBox* m_pWholeWord = nullptr;
    wxCheckBox* m_pCaseSensitive = nullptr;
    wxCheckBox* m_pRegularExpression = nullptr;
    wxCheckBox* m_pUseFilters = nullptr;
    wxCheckBox* m_pUpdateTimestamps = nullptr;
    wxCheckBox* m_pUpdateModifiedBy = nullptr;
    wxChoice* m_pSearchModeChoice = nullptr;

    // Settings
    bool m_bUseFilters = false;
    bool m_bUseMasks = false;
    int m_nFilterMode = 0;
    bool m_bUpdateTimestamps = true;
    bool m_bUpdateModifiedBy = true;
    int m_nSearchMode = 0;
    int m_nPrevSearchMode = 0;
    int m_nComparePage = 0;

    // Texts
    std::wstring m_sFind;
    std::wstring m_sReplace;
    std::wstring m_sSearchText;
    std::vector<std::wstring> m_aRecentFinds;

    // Search state
    tsSearchContext m_SearchContext;
    tcOperandCompare m_CompareConfig;
    bool m_bCompareConfigChanged = true;
    int m_nMatchSection = -1;
    int m_nMatchEntryIndex = -1;
    tcNode* m_pMatchEntry = nullptr;
    tcNode* m_pMatchNode = nullptr;
    tcAttribute* m_pMatchAttribute = nullptr;
    int m_nMatchPos = -1;
    int m_nMatchLen = -1;
    bool m_bReplaced = false;
    // Fields (attribute values and texts) the running replace-all changed.
    int m_nReplacedFields = 0;
    // Replacements of the running replace-all that held "<" but could not
    // be markup where they went, so they were inserted as text.
    std::set<std::wstring> m_setReplacementsAsText;
    bool m_bBulkReplace = false;
    std::vector<std::pair<std::wstring, std::wstring>> m_aBulkPairs;
    std::vector<tcRegEx*> m_aBulkRegEx;
    std::set<tcNode*> m_setFilterNodes;

    // Control bookkeeping
    tcUIControlMap m_UIControlMap;
    std::map<int, wxControl*> m_mapControls;
    std::unique_ptr<tcEvtHandlerTest> m_pCheckBoxLink;

    // The searcher of the current walk over many entries (prepared once for
    // the walk's text and context); null outside a walk.
    std::unique_ptr<tcTextSearcher> m_pWalkSearcher;

    // Lifetime helpers
    tcBackgroundProcessingLocker* m_pBackgroundLock = nullptr;
    tcStressTest* m_pStressTester = nullptr;
    // Makes the progress reporter of Replace all; unset, the progress
    // dialog.
    std::function<std::unique_ptr<tcProgress>()> m_fnMakeProgress;

private:
    // Prepares m_pWalkSearcher for m_sSearchText and the context (mode 0).
    void BeginWalk();
    // The element-filter or mask restriction of mode 0 is in force.
    bool UsesNodeRestriction() const;
    // The change bookkeeping of one replaced entry.
    void ReportEntryChanged(tcNode* pEntry);
    // The section window at the index of the registered-window list.
    class tiSectionFace* SectionWindowAt(int nIndex) const;
    void TagOrUntag(bool bTag);
    void FilterRevealOrHide(bool bInclude);
    // The common start of the four section commands; false to stop.
    bool SectionCommandStart();
    void SetSwitch(wxCheckBox* pBox, bool& bFlag, const wchar_t* sKey, bool bValue);

    void OnFindTextChanged(wxCommandEvent& event);
    void OnReplaceTextChanged(wxCommandEvent& event);
    void OnRegularExpression(wxCommandEvent& event);
    void OnWholeWordOnly(wxCommandEvent& event);
    void OnCaseSensitive(wxCommandEvent& event);
    void OnFindNext(wxCommandEvent& event);
    void OnUseFilters(wxCommandEvent& event);
    void OnFilterMode(wxCommandEvent& event);
    void OnUseMasks(wxCommandEvent& event);
    void OnUpdateTimestamps(wxCommandEvent& event);
    void OnUpdateModifiedBy(wxCommandEvent& event);
    // The bulk replace box.
    void OnCommand(wxCommandEvent& event);
    void OnButton(wxCommandEvent& event);
    void OnSearchMode(wxCommandEvent& event);
    void OnNotebookPageChanged(wxBookCtrlEvent& event);
    void OnShortcutMenu(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void OnCloseButton(wxCommandEvent& event);
};

// Opens a new find (bReplace false) or search-and-replace dialog over the
// current document, destroying the one in rpDialog first; placed from
// /Find/WindowSize (580 by 450 centred over the parent by default). Nothing
// without an open document. Returns the new dialog.
CDlgSearchAndReplace* tOpenSearchDialog(wxWindow* pParent, wxWindow*& rpDialog, bool bReplace);
