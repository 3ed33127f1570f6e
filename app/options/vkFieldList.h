// The field check list (the document's element types, attributes and text
// content as ticked rows), the rule that turns its ticks into the
// exclusions of a search or an export, and the record of a section's last
// side-panel search.
#pragma once

#include "foundation/vkRegEx.h"
#include "gui/vkUIControlMap.h"
#include "model/vkEvent.h"

#include <wx/panel.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class tcAttribute;
class tcDocument;
class tcElement;
class CCheckList;

// Window identifiers of the list's controls.
enum
{
    ID_FIELDLIST_CHECKLIST = 10999,
    ID_FIELDLIST_ALL = 11000,
    ID_FIELDLIST_NONE = 11001
};

// tsFieldListItem is one row of the check list.
struct tsFieldListItem
{
    enum
    {
        KIND_ELEMENT = 0,
        KIND_ATTRIBUTE = 1,
        KIND_TEXT = 2
    };
    int nKind = KIND_TEXT;
    // Null only for the row of the whole document's text content.
    tcElement* pElement = nullptr;
    // The attribute of an attribute row, else null.
    tcAttribute* pAttribute = nullptr;
    bool bTicked = true;
};

// CFieldList lists the fields of a document's schema as a check list with
// an all and a none button; its owner reads m_aItems and listens to
// m_EventSelectionChanged. Any change of the schema rebuilds the list with
// every row ticked.
class CFieldList : public wxPanel
{
public:
    // bFlag has no effect. The document is not owned; once it is gone the
    // list forgets it and shows no schema rows.
    CFieldList(tcDocument* pDoc, bool bDocumentTextRow, bool bElementRows, bool bFlag, wxWindow* pParent, int nID,
               bool bElementTextRows, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~CFieldList() override;

    // Refills the rows from the schema, all ticked; fires nothing.
    void RebuildList();
    // Tick or untick the first row of the element and attribute (a null
    // attribute: the element's own row) and fire the event; no match, no
    // change and no event.
    void CheckField(tcElement* pElement, tcAttribute* pAttribute);
    void UncheckField(tcElement* pElement, tcAttribute* pAttribute);

    void OnList(wxCommandEvent& event);
    void OnAll(wxCommandEvent& event);
    void OnNone(wxCommandEvent& event);

    // One per row of the check list, in the same order.
    std::vector<tsFieldListItem> m_aItems;
    tcDocument* m_pDoc;
    unsigned long long m_nDocHandle = 0;
    bool m_bDocumentTextRow;
    bool m_bElementRows;
    bool m_bElementTextRows;
    CCheckList* m_pCheckList = nullptr;
    // The check list is registered as "checklist_fields".
    tcUIControlMap m_ControlMap;
    // Tooltips by control name, filled and applied by the owner.
    std::map<std::wstring, std::wstring> m_Tooltips;
    // Fired after every change of the ticks with (this list, null).
    tcEvent m_EventSelectionChanged{L"m_EventSelectionChanged"};

private:
    void SetField(tcElement* pElement, tcAttribute* pAttribute, bool bTick);
    void SetTick(size_t nRow, bool bTick);
    void SetAll(bool bTick);
    static void OnSchemaEvent(tcEvent* pEvent, void* pContext, void* p1, void* p2);

    wxDECLARE_EVENT_TABLE();
};

// Turns the rows' ticks into exclusions. apExcludedAttributes is emptied
// first and gets every unticked attribute; pExcludedElements (when given)
// gets every unticked element row's type; the whole-text row sets
// *pbIncludeAllText to its tick; pTextElements (when given) gets the type of
// every ticked element text row. The two lists are only appended to.
void FillInExcludesFromFieldListUI(const std::vector<tsFieldListItem>& aItems,
                                   std::vector<tcAttribute*>& apExcludedAttributes, bool* pbIncludeAllText,
                                   std::vector<tcElement*>* pExcludedElements, std::vector<tcElement*>* pTextElements);

// The hits of one entry in a section search.
struct tsSectionSearchEntry
{
    uint32_t nEntryID = 0;
    std::vector<tsSearchResult> aHits;
};

// tsSectionSearchResults is the result of a section window's last
// side-panel search: hits per entry, counters, the per-field breakdown and
// the searched text.
struct tsSectionSearchResults
{
    std::vector<tsSectionSearchEntry> m_aEntries;
    // Every entry that matched, also those beyond the kept entry records.
    uint32_t m_nEntries = 0;
    uint32_t m_nHits = 0;
    std::map<tcAttribute*, uint32_t> m_AttributeHits;
    // Text-content hits by the type of the element they lie in.
    std::map<tcElement*, uint32_t> m_ElementTextHits;
    // Hits outside attributes.
    uint32_t m_nTextHits = 0;
    std::wstring m_sSearchText;

    // Back to the empty record; the entry list keeps its storage.
    void Clear();
};
