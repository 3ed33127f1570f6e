// The merge-restrictions page of the compare dialog: element types left out
// of a merge, and list values a sub-element of the other document must
// carry to be taken over.
#pragma once

#include <wx/panel.h>

#include <cstdint>
#include <vector>

class CDlgCompare;
class CFieldList;
class tcAttribute;
class tcDocument;
class tcElement;
class tcNode;
class wxCheckListBox;
class wxCommandEvent;
class wxListCtrl;
class wxListEvent;

class CRestrict : public wxPanel
{
public:
    struct tsAttrRow
    {
        tcElement* pElement = nullptr;
        tcAttribute* pAttribute = nullptr;
    };
    struct tsRestriction
    {
        tcAttribute* pAttribute = nullptr;
        uint32_t nItemID = 0;
        bool operator==(const tsRestriction& o) const { return pAttribute == o.pAttribute && nItemID == o.nItemID; }
    };

    CRestrict(tcDocument* pDocCurrent, CDlgCompare* pDialog, wxWindow* pParent);
    void CreateControls();
    void SetOtherDocument(tcDocument* pDoc);
    void FillAttrList();
    void FillValueList();
    void OnListAttr(wxListEvent& event);
    void OnCheckValue(wxCommandEvent& event);

    // Element types of the current document unticked in the field list.
    std::vector<tcElement*> ExcludedElements() const;
    // Whether a node of the other document meets at least one condition
    // (true without conditions).
    bool MeetsConditions(tcNode* pNode) const;

    tcDocument* m_pDocCurrent;
    tcDocument* m_pDocOther = nullptr;
    CDlgCompare* m_pDialog;
    wxListCtrl* m_pAttrList = nullptr;
    wxCheckListBox* m_pValueList = nullptr;
    CFieldList* m_pFieldList = nullptr;
    int m_nSelectedAttr = -1;
    std::vector<tsAttrRow> m_aAttrRows;
    std::vector<tsRestriction> m_aRestrictions;

private:
    wxDECLARE_EVENT_TABLE();
};
