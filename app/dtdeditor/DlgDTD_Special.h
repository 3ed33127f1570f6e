// The special types page of the schema editor: which element types and
// attributes play the roles the rest of the program looks up, per language
// section and per document. GUI thread only.
#pragma once

#include <wx/panel.h>

#include <vector>

class tcAttribute;
class tcDocument;
class tcDTD;
class tcElement;
class tcEvent;
class wxCheckListBox;
class wxChoice;
class wxCommandEvent;
class wxListCtrl;
class wxListEvent;

enum : int
{
    ID_SPECIAL_LANGUAGE = 7138,
    ID_SPECIAL_TYPES = 7139,
    ID_SPECIAL_FIELDS = 7140,
};

// One candidate field: an element type, or one of its attribute definitions
// (neither owned).
struct tsElementAttributeItem
{
    tcElement* pElement = nullptr;
    tcAttribute* pAttribute = nullptr;
};

// The schema's element types after the root and section types, each (when
// bElements) followed (when bAttributes) by one item per attribute.
void tListElementsAndAttributes(tcDTD* pDTD, bool bElements, bool bAttributes,
                                std::vector<tsElementAttributeItem>& aOut);

// CSpecial holds no copy of the roles: it reads them from the model and
// writes every tick back at once.
class CSpecial : public wxPanel
{
public:
    explicit CSpecial(wxWindow* pParent);
    ~CSpecial() override;

    void Init(tcDocument* pDoc);
    void RefreshFields();
    bool IsFieldSelected(const tsElementAttributeItem& item);

    void OnLanguage(wxCommandEvent& event);
    void OnListTypes(wxListEvent& event);
    void OnFields(wxCommandEvent& event);

    static void OnDTDEvent(tcEvent* pEvent, void* pContext, void* p1, void* p2);

    tcDocument* m_pDoc = nullptr;
    tcDTD* m_pDTD = nullptr;
    std::vector<tsElementAttributeItem> m_aItems;
    wxChoice* m_pLanguageChoice = nullptr;
    int m_nLanguage = -1;
    wxListCtrl* m_pTypeList = nullptr;
    int m_nType = -1;
    wxCheckListBox* m_pFieldsList = nullptr;
    std::vector<int> m_anRowItem;

private:
    // The kind of the selected role row; -1 (SPECIAL_UNDEFINED) for none.
    int CurrentKind() const;

    wxDECLARE_EVENT_TABLE();
};
