// The dialog in which the user sets the numbering levels of one attribute's
// automatic numbers under one style set, and the names of the numbering
// schemes. GUI thread only.
#pragma once

#include "model/vkStyle.h"

#include <wx/dialog.h>

#include <vector>

class tcAttribute;
class tcDocument;
class tcElement;
class wxButton;
class wxCheckBox;
class wxCommandEvent;
class wxListCtrl;
class wxListEvent;
class wxStaticText;

enum : int
{
    ID_NUMBERING_LEVELS = 9199,
    ID_NUMBERING_SCHEMES = 9200,
    ID_NUMBERING_ADD = 9201,
    ID_NUMBERING_REPLACE = 9202,
    ID_NUMBERING_REMOVE = 9203,
    ID_NUMBERING_SHOW = 9204,
    ID_NUMBERING_SHOW_ALWAYS = 9205,
    ID_NUMBERING_SHOW_TWO_OR_MORE = 9206,
    ID_NUMBERING_SHOW_TWO_OR_MORE_DEEP = 9207,
};

// The fixed short name and description of a scheme 0 to 16; "?" otherwise.
const wchar_t* tGetNumberingSchemeName(int nScheme);
const wchar_t* tGetNumberingSchemeDescription(int nScheme);
// 1, 2 and 3 written in the scheme, joined by blanks; empty for scheme 0.
wxString tGetNumberingSchemeSample(int nScheme);
// Five sixths of the screen, at least 640 by 440.
wxSize tGetLargeDialogSize();

// CDlgNumberingStyle edits a copy of the attribute style's levels; after
// ShowModal the caller copies m_aLevels back unless the answer was Cancel.
class CDlgNumberingStyle : public wxDialog
{
public:
    // The attribute must have a style in the set.
    CDlgNumberingStyle(tcDocument* pDoc, wxWindow* pParent, tcElement* pElement, tcAttribute* pAttribute,
                       tcStyles* pStyles);

    void OnListLevels(wxListEvent& event);
    void OnListSchemes(wxListEvent& event);
    void OnAdd(wxCommandEvent& event);
    void OnReplace(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnShowAlways(wxCommandEvent& event);
    void OnShowTwoOrMore(wxCommandEvent& event);
    void OnShowTwoOrMoreDeep(wxCommandEvent& event);
    void UpdateControlStates();

    std::vector<tcAutoNumber> m_aLevels;
    tcDocument* m_pDoc = nullptr;
    tcStyles* m_pStyles = nullptr;
    tcElement* m_pElement = nullptr;
    tcAttribute* m_pAttribute = nullptr;
    tcStyleAttribute* m_pStyle = nullptr;
    wxListCtrl* m_pLevelList = nullptr;
    wxListCtrl* m_pSchemeList = nullptr;
    wxButton* m_pBtnAdd = nullptr;
    wxButton* m_pBtnReplace = nullptr;
    wxButton* m_pBtnRemove = nullptr;
    wxStaticText* m_pShowText = nullptr;
    wxCheckBox* m_pChkAlways = nullptr;
    wxCheckBox* m_pChkTwoOrMore = nullptr;
    wxCheckBox* m_pChkTwoOrMoreDeep = nullptr;
    int m_nLevel = -1;
    int m_nScheme = -1;

private:
    void SelectListRow(wxListCtrl* pList, int nRow);
    // Sets the switch of the selected level from the check box.
    void SetSwitch(bool tcAutoNumber::*pSwitch, wxCheckBox* pBox);

    wxDECLARE_EVENT_TABLE();
};

// Shows the dialog for the attribute's style in the set and stores the
// edited levels unless cancelled (then tStyleChanged); false when the
// attribute has no style there or the user cancelled.
bool tEditNumberingStyle(tcDocument* pDoc, wxWindow* pParent, tcElement* pElement, tcAttribute* pAttribute,
                         tcStyles* pStyles);
