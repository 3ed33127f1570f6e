// The format panel (F4) of a section window: the attribute the entry list is
// sorted by, the label set shown for each attribute list, the reference
// label set and four display switches. The panel holds no settings of its
// own: it edits the section's format settings, which the section saves per
// data source on every change.
#pragma once

#include <wx/scrolwin.h>

class tiSectionFace;
class wxCheckBox;
class wxChoice;
class wxCommandEvent;
class wxListCtrl;
class wxListEvent;

// Control ids of the format panel.
enum : int
{
    ID_FORMAT_LISTS = 11932,
    ID_FORMAT_LABELSETS = 11933,
    ID_FORMAT_SORTBY = 11934,
    ID_FORMAT_REFLABELSET = 11935,
    ID_FORMAT_ENTITIES = 11936,
    ID_FORMAT_FREQUENCY = 11937,
    ID_FORMAT_TIMESTAMPS = 11938,
    ID_FORMAT_USERNAMES = 11939
};

// The first item of the sort-by choice: no sort-by attribute.
inline constexpr wchar_t g_sFormatClearSortBy[] = L"- [clear sort-by]";

// CFormat is the format page of one section window. It scrolls where the
// pane is smaller than its controls need, rather than squeezing them.
class CFormat : public wxScrolledWindow
{
public:
    CFormat(tiSectionFace* pSection, wxWindow* pParent, wxWindowID id, const wxPoint& pos, const wxSize& size,
            long nStyle);

    // Creates and fills the controls; after the section loaded its settings.
    void Init();
    // Refills the sort-by choice from the schema. (Not the window's repaint
    // request, which keeps its own meaning through a wxWindow pointer.)
    void Refresh();
    // The show-timestamps and show-user-names boxes from the settings.
    void SyncShowOptions();
    // The page became the selected one.
    void OnSelected() {}

    // Handlers.
    void OnFormatReferenceLabelSet(wxCommandEvent& event);
    void OnFormatLists(wxListEvent& event);
    void OnFormatLabelSets(wxListEvent& event);
    void OnFormatEntities(wxCommandEvent& event);
    void OnFormatFrequency(wxCommandEvent& event);
    void OnFormatTimestamps(wxCommandEvent& event);
    void OnFormatUsernames(wxCommandEvent& event);
    void OnSortBy(wxCommandEvent& event);

    // What the list selection handlers do for a row (also for tests and
    // the section's rebuilds).
    void SelectList(int nRow);
    void SelectLabelSet(int nRow);

    tiSectionFace* m_pSection = nullptr;
    wxChoice* m_pSortBy = nullptr;
    wxChoice* m_pReferenceLabelSet = nullptr;
    wxCheckBox* m_pEntities = nullptr;
    wxCheckBox* m_pFrequency = nullptr;
    wxCheckBox* m_pTimestamps = nullptr;
    wxCheckBox* m_pUsernames = nullptr;
    wxListCtrl* m_pLists = nullptr;
    wxListCtrl* m_pLabelSets = nullptr;
    // Position among the schema's lists of the selected list; -1 none.
    int m_nSelectedList = -1;
    int m_nSelectedLabelSet = -1;

private:
    wxDECLARE_EVENT_TABLE();
};
