// The cross-reference editor: a modal dialog that edits one cross-reference
// node in place (which entries and senses it points to, in which order and
// with which type), with an entry list, the senses of the chosen entry and
// a preview of the entry and its targets. The caller reads m_bChangesMade
// after the dialog closed and does the follow-up in the document.
#pragma once

#include "gui/vkStressTestControls.h"
#include "preview/vkFormatSettings.h"

#include <wx/dialog.h>
#include <wx/listctrl.h>

#include <string>
#include <vector>

class CHtmlProvider;
class tiSectionFace;
class CTextCtrl;
class tcEntry;
class tcLanguage;
class tcNode;
class tcReferences;
class tcStyles;
class wxButton;
class wxChoice;
class wxStaticText;

// Window ids of the dialog's controls.
enum : int
{
    ID_REFEDIT_SEARCH = 6099,
    ID_REFEDIT_ENTRIES = 6100,
    ID_REFEDIT_SENSES = 6101,
    ID_REFEDIT_REFS = 6102,
    ID_REFEDIT_SECTIONS = 6103,
    ID_REFEDIT_TYPES = 6104,
    ID_REFEDIT_MOVEUP = 6105,
    ID_REFEDIT_MOVEDOWN = 6106,
    ID_REFEDIT_ADD = 6107,
    ID_REFEDIT_ADDSENSE = 6108,
    ID_REFEDIT_REMOVE = 6109,
};

// CEntryList is the virtual list of one language section's entries in
// their sorted order; it keeps no row texts.
class CEntryList : public wxListCtrl
{
public:
    CEntryList(tcLanguage* pSection, wxWindow* pParent, wxWindowID id);
    ~CEntryList() override;
    // Null allowed; sets the row count and repaints.
    void SetCurrentSection(tcLanguage* pSection);
    tcLanguage* GetCurrentSection() const { return m_pSection; }
    wxString OnGetItemText(long nRow, long nColumn) const override;

private:
    tcLanguage* m_pSection;
};

// The dialog's size: seven eighths of the screen, at least 640 x 440.
wxSize tGetRefEditDefaultSize();
wxSize tRefEditDefaultSizeFor(int nScreenWidth, int nScreenHeight);

// CDlgRefEdit edits the node; every change applies at once, there is no
// cancel.
class CDlgRefEdit : public wxDialog
{
public:
    CDlgRefEdit(wxWindow* pParent, const wxSize& size, tcLanguage* pSection, tcReferences* pNode,
                const tsFormatSettings& format);
    ~CDlgRefEdit() override;

    // Set by every change of the node.
    bool m_bChangesMade = false;

    // Event handlers (public so that tests can drive them).
    void OnSize(wxSizeEvent& event);
    void OnSearchChange(wxCommandEvent& event);
    void OnLemmasItemSelected(wxListEvent& event);
    void OnSenseSelected(wxListEvent& event);
    void OnRefSelected(wxListEvent& event);
    void OnLemmasItemActivated(wxListEvent& event);
    void OnSensesDClick(wxListEvent& event);
    void OnRefsDClick(wxListEvent& event);
    void OnChoiceTypes(wxCommandEvent& event);
    void OnChoiceSections(wxCommandEvent& event);
    void OnMoveU(wxCommandEvent& event);
    void OnMoveD(wxCommandEvent& event);
    void OnLemmaAdd(wxCommandEvent& event);
    void OnSenseAdd(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);

    // Rows and preview.
    void InitEntryList();
    void RebuildRefs();
    void UpdateSenses();
    void UpdatePreview();
    void OnRefSelectionChange();
    wxString FormatRefsString(tcEntry* pEntry);
    wxString FormatLBString(tcEntry* pEntry);
    wxString GetSenseString(tcNode* pSense);
    wxString GetSenseNodeNumberString(tcNode* pNode, tcStyles* pStyles);
    wxString HelperNodeDataString(tcNode* pNode);
    // The node visitor that fills the sense list.
    static bool RefEdit_UpdateSenses(tcNode* pNode, void* pDialog, void* pSenseList);

    // State the tests read back.
    tcLanguage* GetCurrentSection() const { return m_pCurrentSection; }
    bool GetAllowRefsToAllNodeTypes() const { return m_bAllowRefsToAllNodeTypes; }
    bool GetAllowRefsToAllSections() const { return m_bAllowRefsToAllSections; }
    const std::string& GetPreviewHTML() const { return m_sPreviewHTML; }
    // The node of a sense or reference row; null for none.
    tcNode* GetSenseRowNode(int nRow) const;
    tcNode* GetRefRowNode(int nRow) const;
    int GetTypeListIndexFromTypeID(unsigned idType) const;

    int m_nSelectedLemma = -1;
    int m_nSelectedSense = -1;
    int m_nSelectedRef = -1;
    std::vector<unsigned> m_anTypeTable;
    std::vector<unsigned> m_RefIDEntry;
    std::vector<unsigned> m_anRefSensePos;
    std::vector<bool> m_abRefIsSense;

    wxChoice* m_pSections = nullptr;
    CTextCtrl* m_pSearch = nullptr;
    CEntryList* m_pEntries = nullptr;
    wxListCtrl* m_pSenses = nullptr;
    wxListCtrl* m_pRefs = nullptr;
    wxChoice* m_pTypes = nullptr;
    wxStaticText* m_pHint = nullptr;
    wxButton* m_pMoveUp = nullptr;
    wxButton* m_pMoveDown = nullptr;
    wxButton* m_pAdd = nullptr;
    wxButton* m_pAddSense = nullptr;
    wxButton* m_pRemove = nullptr;
    wxButton* m_pClose = nullptr;
    CHtmlProvider* m_pPreview = nullptr;

private:
    void ChangesMade();
    void RefTypeChanged(tcEntry* pEntry);
    void SetRefsSelectionByLemma(tcNode* pEntry);
    void SetRefsSelectionBySense(tcNode* pSense);
    void SetRefSelection(int nRow);
    // Selects, focuses and shows the entry row; the selection handler's
    // work runs once whether or not the list reports the change.
    void SelectEntryRow(int nRow, bool bWithContext);
    void LemmaSelected(int nRow);
    void AppendSenseRow(const wxString& sText, tcNode* pNode);
    void AppendRefRow(const wxString& sText, tcNode* pNode, unsigned idEntry, unsigned nPos, bool bSense);
    tcEntry* CurrentEntryAt(int nRow) const;
    void RenderEntry(std::string& sOut, tcNode* pEntry, std::vector<struct tsHighlight>* pHighlights);

    tcLanguage* m_pCurrentSection = nullptr;
    tcLanguage* m_pGivenSection = nullptr;
    tcReferences* m_pNode = nullptr;
    bool m_bAllowRefsToAllNodeTypes = false;
    bool m_bAllowRefsToAllSections = false;
    tsFormatSettings m_Format;
    std::vector<tcNode*> m_apSenseNodes;
    std::vector<tcNode*> m_apRefNodes;
    std::string m_sPreviewHTML;
    bool m_bInLemmaSelect = false;

    wxDECLARE_EVENT_TABLE();
};

// tcStressTest_RefEdit drives an open cross-reference editor at random and
// ends its modal loop now and then.
class tcStressTest_RefEdit : public tcStressTestGenericActionList
{
public:
    explicit tcStressTest_RefEdit(CDlgRefEdit* pDialog);
    int Tick() override;
    void InitTester();
    CDlgRefEdit* m_pDialog;
};

// The tester of the open editor while a stress test runs, else null.
extern tcStressTest_RefEdit* g_pStressTestRefEdit;

// The preset title that turns AllowRefsToAllSections on: a setting under
// /UserInterface/RefEdit (AllSectionsPresetTitle), empty by default.
std::wstring tGetRefEditAllSectionsPresetTitle();

// Shows the dialog modally when a user can answer; without one nothing is
// shown and the node keeps what it had.
void tRunRefEditModal(CDlgRefEdit& dlg);

// The section window's follow-up after a cross-reference node was added:
// the editor opens on it, and a change is stamped and announced.
void tRefEditAfterNodeAdded(tiSectionFace* pWindow, tcNode* pNode);
