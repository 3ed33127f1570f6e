// The Lists page of the schema editor: the schema's attribute lists, the
// items of the selected list, its label sets and the labels of the selected
// set, with the commands on each. GUI thread only.
#pragma once

#include <wx/panel.h>

#include <string>
#include <vector>

class tcAttrList;
class tcDTD;
class tcDocument;
class tcEvent;
class tcLabelSet;
class wxButton;
class wxCommandEvent;
class wxListCtrl;
class wxListEvent;
class wxStaticText;

// Control ids of the Lists page.
enum : int
{
    ID_LISTS_LISTS = 7112,
    ID_LISTS_ITEMS = 7113,
    ID_LISTS_LABELSETS = 7114,
    ID_LISTS_LABELS = 7115,
    ID_LISTS_LIST_ADD = 7116,
    ID_LISTS_LIST_RENAME = 7117,
    ID_LISTS_LIST_REMOVE = 7118,
    ID_LISTS_LIST_UP = 7119,
    ID_LISTS_LIST_DOWN = 7120,
    ID_LISTS_ITEM_ADD = 7121,
    ID_LISTS_ITEM_RENAME = 7122,
    ID_LISTS_ITEM_REMOVE = 7123,
    ID_LISTS_ITEM_UP = 7124,
    ID_LISTS_ITEM_DOWN = 7125,
    ID_LISTS_ITEM_LOAD = 7126,
    ID_LISTS_ITEM_SAVE = 7127,
    ID_LISTS_ITEM_COPY = 7128,
    ID_LISTS_ITEM_COPY_IDS = 7129,
    ID_LISTS_ITEM_SORT = 7130,
    ID_LISTS_LABELSET_ADD = 7131,
    ID_LISTS_LABELSET_RENAME = 7132,
    ID_LISTS_LABELSET_REMOVE = 7133,
    ID_LISTS_LABEL_RENAME = 7134,
    ID_LISTS_LABEL_LOAD = 7135,
    ID_LISTS_LABEL_SAVE = 7136,
    ID_LISTS_LABEL_COPY = 7137,
};

// CLists is the notebook page on which the user edits the attribute lists;
// every change goes straight into the schema, and the page's rows follow
// the model's events.
class CLists : public wxPanel
{
public:
    explicit CLists(wxWindow* pParent);
    ~CLists() override;

    // Binds the page to the document, builds the controls and fills them.
    void Init(tcDocument* pDoc);

    // The list at m_nList, or null.
    tcAttrList* GetSelectedList() const;
    // The label set at m_nLabelSet of the selected list, or null.
    tcLabelSet* GetSelectedLabelSet() const;

    // Refills the list of lists and selects row 0.
    void RefreshListList();
    // Refills the items and label sets of the selected list.
    void OnListSelected();
    void UpdateHeadings();
    void UpdateHeadingLabels();
    // Refills the labels of the selected set; keeps m_nLabel.
    void RefreshLabelList();
    // Brings every stored ordered multi-list value of the selected list back
    // into the list's item order.
    void ReorderEntryValues();

    // Button and list handlers.
    void OnAddL(wxCommandEvent& event);
    void OnRenL(wxCommandEvent& event);
    void OnRemL(wxCommandEvent& event);
    void OnUpL(wxCommandEvent& event);
    void OnDnL(wxCommandEvent& event);
    void OnAddI(wxCommandEvent& event);
    void OnRenI(wxCommandEvent& event);
    void OnRemI(wxCommandEvent& event);
    void OnUpI(wxCommandEvent& event);
    void OnDnI(wxCommandEvent& event);
    void OnLoadI(wxCommandEvent& event);
    void OnSaveI(wxCommandEvent& event);
    void OnSortI(wxCommandEvent& event);
    void OnAddS(wxCommandEvent& event);
    void OnRenS(wxCommandEvent& event);
    void OnRemS(wxCommandEvent& event);
    void OnRenB(wxCommandEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnLists(wxListEvent& event);
    void OnItems(wxListEvent& event);
    void OnLabelSets(wxListEvent& event);
    void OnLabels(wxListEvent& event);
    void OnActivateI(wxListEvent& event);
    void OnActivateB(wxListEvent& event);

    void DoRenameI();
    void DoCopyI(bool bWithIDs);
    void DoRenameB();
    void DoLoadB();
    void DoSaveB();
    void DoCopyB();

    // Reads an item file into the selected list; false when it cannot be
    // opened. The load and the file dialog are apart so that the load can
    // be measured.
    bool LoadItemsFromFile(const std::wstring& sPath);
    // Sorts the selected list's items by the document's sort method n;
    // false when nothing moved.
    bool SortItemsByMethod(int nMethod);

    static void OnEvent(tcEvent* pEvent, void* pContext, void* p1, void* p2);

    tcDocument* m_pDoc = nullptr;
    tcDTD* m_pDTD = nullptr;
    wxListCtrl* m_pListLists = nullptr;
    wxListCtrl* m_pListItems = nullptr;
    wxListCtrl* m_pListLabelSets = nullptr;
    wxListCtrl* m_pListLabels = nullptr;
    wxStaticText* m_pHeadingItems = nullptr;
    wxStaticText* m_pHeadingLabelSets = nullptr;
    wxStaticText* m_pHeadingLabels = nullptr;
    std::vector<wxButton*> m_apButtons;
    int m_nList = -1;
    int m_nItem = -1;
    int m_nLabelSet = -1;
    int m_nLabel = -1;
    // The item ID of each row of the item list and of the label list: the
    // rows' data, whose texts the lists read from the model when drawn.
    std::vector<unsigned int> m_aItemRowIDs;
    std::vector<unsigned int> m_aLabelRowIDs;

private:
    // Takes the row of the ID out as a plain list deletes a row; the first
    // selected row left, or -1.
    int RemoveRow(wxListCtrl* pRows, std::vector<unsigned int>& aIDs, unsigned int uID);
    bool m_bQuietSelection = false;
    // Writes the lines as UTF-8 with its mark through a temporary file;
    // shows FILE_COULD_NOT_SAVE and keeps the old file on failure.
    bool WriteLinesFile(const std::wstring& sPath, const std::vector<std::wstring>& asLines);
    // The save dialog of both save commands; empty when cancelled.
    std::wstring AskSaveFile(const std::wstring& sDefaultName, const std::wstring& sWildcard);
    void SelectRow(wxListCtrl* pList, long nRow, bool bScroll);
    void InsertListRow(long nRow, tcAttrList* pList);

    wxDECLARE_EVENT_TABLE();
};
