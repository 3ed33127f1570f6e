// The compare dialog: the current document beside another document read
// from a file, their pairs in a coloured list with a preview, and the
// actions that take entries, sub-trees, schemas and users over from the
// other document into the current one.
#pragma once

#include "compare/vkCompareEngine.h"
#include "gui/vkUIControlMap.h"

#include <wx/colour.h>
#include <wx/dialog.h>

#include <map>
#include <set>
#include <string>
#include <vector>

class CBatchMerge;
class CCompareList;
struct tsCompareRow;
class CHtmlProvider;
class CRestrict;
class tcCompareHost;
class tcCompareSection;
class tcLanguage;
class tcEvent;
class wxButton;
class wxCheckBox;
class wxListCtrl;
class wxListEvent;
class wxNotebook;
class wxPanel;
class wxWindow;
struct tsBatchMergeOptions;

// Control identifiers of the dialog and its pages.
enum
{
    ID_CMP_SELECTION = 6199,
    ID_CMP_ADDALL = 6200,
    ID_CMP_REPLACEALL_ALWAYS = 6201,
    ID_CMP_REPLACEALL = 6202,
    ID_CMP_MERGEALL = 6203,
    ID_CMP_DOBATCHMERGE = 6204,
    ID_CMP_SCRIPT = 6205,
    ID_CMP_RESTRICT_ATTRS = 6206,
    ID_CMP_RESTRICT_VALUES = 6207,
    ID_CMP_RESTRICT_FIELDS = 6208,
    ID_CMP_NOTEBOOK = 6209,
    ID_CMP_LIST = 6210,
    ID_CMP_DELETE = 6211,
    ID_CMP_TAG = 6212,
    ID_CMP_ADD = 6213,
    ID_CMP_MERGE = 6214,
    ID_CMP_REPLACE = 6215,
    ID_CMP_REPORT_FULL = 6217,
    ID_CMP_REPORT_SHOWN = 6218,
    ID_CMP_SHOW_ONLYLEFT = 6219,
    ID_CMP_SHOW_ONLYRIGHT = 6220,
    ID_CMP_SHOW_DIFFERENT = 6221,
    ID_CMP_SHOW_DIFFERENT_NEWER = 6222,
    ID_CMP_SHOW_SAME = 6223,
    ID_CMP_SAMEID = 6224,
    ID_CMP_ATTRTYPES_STRICT = 6225,
    ID_CMP_AUTOSELECT = 6226,
    ID_CMP_DIFFCOUNTS = 6227,
    ID_CMP_LEFT_LANGUAGE = 6228,
    ID_CMP_RIGHT_LANGUAGE = 6229,
    ID_CMP_APPLY = 6230,
    ID_CMP_SELECTALL = 6231,
};

// Whether the other entry of a pair changed later than the current one; an
// entry without a valid change time is earlier than any with one.
bool tCompareOtherIsNewer(tcNode* pLeft, tcNode* pRight);
// A list header: 51 characters or more become "..." and the last 47.
std::wstring tCompareColumnTitle(const std::wstring& s);

// CDlgCompare is the one modeless compare dialog. The other document is
// loaded and owned by the dialog; the current document is never deleted.
class CDlgCompare : public wxDialog, public tiCompareView
{
public:
    // pHost null: the program's frame serves the section windows.
    CDlgCompare(const wchar_t* sOtherPath, wxWindow* pParent, tcDocument* pDoc, wxSize& size, bool bCompareOutputText,
                tcCompareHost* pHost = nullptr);
    ~CDlgCompare() override;

    bool LoadAndDoCompare();
    void UpdateLanguageControls();

    // The list.
    void UpdateList() override;
    bool IsItemShown(const tsCompareItem* pItem) const override;
    wxColour GetItemTextColour(const tsCompareItem* pItem) const;
    std::wstring GetLemmaSignF(tcDocument* pDoc, tcNode* pEntry, int nChanges, int nOnly, bool bAddOnly) const;
    void UpdateTitle() override;
    void UpdateButtonStates() override;
    // The row whose item data is the item, -1 when not shown.
    int FindRow(const tsCompareItem* pItem) const override;
    // The same row, looked for from nFrom on first: a walk over the items
    // in list order finds each at once. An item has one row at most.
    int FindRow(const tsCompareItem* pItem, int nFrom) const;

    // The rest of what the engine tells its view.
    void UpdateRow(tsCompareItem* pItem, int nRow) override { WriteRow(pItem, nRow); }
    void DeleteRow(int nRow) override;
    void ClearList() override;
    void EnableReports(bool bEnable) override;
    void EnableApply(bool bEnable) override;
    std::wstring EntryLabel(tcNode* pEntry) const override;
    void ShowPreview(const std::string& sPage) override;

    // Merge actions on the current document.
    void DoDeleteLeft(tsCompareItem* pItem);
    void DoAdd(tsCompareItem* pItem, int nRow);
    void DoMerge(tsCompareItem* pItem, int nRow);
    void DoReplace(tsCompareItem* pItem, int nRow);
    void DoBatchMerge(const tsBatchMergeOptions& options);

    // DTD page.
    void OnCompareMergeDTDCommand(wxCommandEvent& event);

    // Handlers.
    void OnListSelect(wxListEvent& event);
    void OnListDeselect(wxListEvent& event);
    void CmpOnIdle(wxIdleEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnTag(wxCommandEvent& event);
    void OnAdd(wxCommandEvent& event);
    void OnMerge(wxCommandEvent& event);
    void OnReplace(wxCommandEvent& event);
    void CmpCmd(wxCommandEvent& event);
    void OnCustomScript(wxCommandEvent& event);
    void OnSaveHTMLReportFull(wxCommandEvent& event);
    void OnSaveHTMLReport(wxCommandEvent& event);
    void OnCheckShowOnlyInCurrent(wxCommandEvent& event);
    void OnCheckShowOnlyInOther(wxCommandEvent& event);
    void OnCheckShowDifferent(wxCommandEvent& event);
    void OnCheckShowDifferentNewer(wxCommandEvent& event);
    void OnCheckShowSame(wxCommandEvent& event);
    void OnCheckSameID(wxCommandEvent& event);
    void OnCheckAttrTypesStrict(wxCommandEvent& event);
    void OnCheckAutoSelect(wxCommandEvent& event);
    void OnCheckDiffCounts(wxCommandEvent& event);
    void OnSelectLeftLanguage(wxListEvent& event);
    void OnSelectRightLanguage(wxListEvent& event);
    void OnApply(wxCommandEvent& event);
    void OnPropertyEdited();
    bool OnLinkClicked(const wxString& sLink);
    void OnClose(wxCloseEvent& event);
    void SaveCompareSettings();

    // The comparison: pairs, counters, sections, selection and options.
    tcCompareEngine m_Engine;

    bool m_bCompareOutputText;
    std::map<std::wstring, std::wstring> m_Tooltips;
    tcUIControlMap m_ControlMap;
    CBatchMerge* m_pBatchMerge = nullptr;
    CRestrict* m_pRestrict = nullptr;
    CCompareList* m_pList = nullptr;
    CHtmlProvider* m_pPreview = nullptr;
    wxNotebook* m_pNotebook = nullptr;
    wxPanel* m_pActionPage = nullptr;
    wxButton* m_pDeleteButton = nullptr;
    wxButton* m_pTagButton = nullptr;
    std::map<int, wxWindow*> m_IdWindows;
    wxButton* m_pAddButton = nullptr;
    wxButton* m_pMergeButton = nullptr;
    wxButton* m_pReplaceButton = nullptr;
    wxButton* m_pSaveReportFullButton = nullptr;
    wxButton* m_pSaveReportShownButton = nullptr;
    wxPanel* m_pSettingsPage = nullptr;
    // Ids 6219 to 6227 in order.
    wxCheckBox* m_apChecks[9] = {};
    bool m_bShowOnlyInCurrent = true;
    bool m_bShowOnlyInOther = true;
    bool m_bShowDifferent = true;
    bool m_bShowDifferentNewer = true;
    bool m_bShowSame = true;
    bool m_bAutoSelect = true;
    bool m_bDiffCounts = true;
    bool m_bSameID = true;
    bool m_bSkipDuplicateSubtreesDuringMerge = true;
    wxListCtrl* m_pLeftLanguageList = nullptr;
    wxListCtrl* m_pRightLanguageList = nullptr;
    wxButton* m_pApplyButton = nullptr;
    std::vector<wxWindow*> m_apLanguageControls;
    bool m_bSelectingAll = false;
    // Set while the dialog's own actions change entries.
    bool m_bOwnChange = false;
    // Set while UpdateList restores the selection itself.
    bool m_bFilling = false;
    // How often the preview was rebuilt (diagnostics and tests).
    int m_nPreviewBuilds = 0;

    // Shorthands into the engine.
    tcDocument*& m_pDocLeft;
    tcDocument*& m_pDocRight;
    std::vector<tsCompareItem*>& m_apCompareItems;
    std::vector<tsCompareItem*>& m_apSelectedItems;
    std::vector<int>& m_anSelectedRows;

private:
    tcCompareSection* GetSectionWindowFor(tcNode* pNode);
    tcLanguage* LeftSection() const;
    void RebuildRefCache(tcLanguage* pSection);
    tcLanguage* RightSection() const;
    void FillLanguageList(wxListCtrl* pList, tcDocument* pDoc, int nSelect);
    void SetRowColours(long nRow, const tsCompareItem* pItem);
    void WriteRow(tsCompareItem* pItem, int nRow);
    void FillRow(tsCompareRow& r, tsCompareItem* pItem, const wxColour* pColour, bool bLabels);
    void FillLabels(tsCompareRow& r);
    void CreateSettingsPage();
    void CreateActionPage();
    void CreateDTDPage();
    void ReadSettings();
    void FreeOtherDocument();
    static void OnDocumentEvent(tcEvent* pEvent, void* pContext, void* p1, void* p2);

    tcCompareHost* m_pHost;
    bool m_bBatchRunning = false;
    std::set<tcLanguage*> m_aBatchSections;
    wxDECLARE_EVENT_TABLE();
};

