/*
 * Lets the user say which schema elements and attributes fill each special role, with the roles in
 * one list and the candidate fields in a check list. Choosing a role or a section, or a change to
 * the schema, leads to RefreshFields, which rebuilds the candidates and reads their ticks back
 * from the model. A tick goes through OnFields into one of three places: a field vector of the
 * section, its single m_FreqDesc, or a special record of the document. The page itself remembers
 * just the chosen role row, the section index and the candidates last listed.
 */
#include "dtdeditor/DlgDTD_Special.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNodeHelpers.h"
#include "model/vkSchemaEdit.h"
#include "model/vkSpecialType.h"
#include "services/vkMenuItems.h"
#include "services/vkUsageLog.h"
#include "services/vkFrameCommands.h"

#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

namespace
{
wxString SpecialLoc(const char* sKey)
{
    return wxString(g_LocEngine.FindTranslation(sKey));
}

tcEvent* const s_apSpecialEvents[] = {&Evt_ElementAttributesChanged, &Evt_ElementAttributeDeleted,
                                      &Evt_ElementAttributeRenamed,  &Evt_ElementAdded,
                                      &Evt_ElementRenamed,           &Evt_ElementDeleted,
                                      &Evt_ElementsReordered};

// The section's list for one of the four many-field section roles, or null.
std::vector<tcAttributeDesc>* SectionList(tcLanguage* pSection, int nKind)
{
    // The pointer leads into the section itself, so callers edit the stored vector directly. Null
    // sends them on to the frequency field or the document's roles.
    switch (nKind)
    {
    case SPECIAL_TE:
        return &pSection->m_aTEDesc;
    case SPECIAL_SENSE:
        return &pSection->m_aSenseDesc;
    case SPECIAL_OUTPUTLEMMASIGN:
        return &pSection->m_aOutputLemmaSignDesc;
    case SPECIAL_NOTES:
        return &pSection->m_aNotesDesc;
    default:
        return nullptr;
    }
}

// These roles belong to the whole document and live in its special records, so their ticks are the
// same whichever valid section is chosen.
bool IsDocumentRole(int nKind)
{
    return nKind == SPECIAL_TERM_LANGUAGE || nKind == SPECIAL_TERM_TERM || nKind == SPECIAL_LEX_LEMMASIGN;
}

// An ID of 0 marks the missing half: element 12 by itself becomes (12, 0), and its attribute 3
// becomes (12, 3).
tcAttributeDesc DescOf(const tsElementAttributeItem& item)
{
    return tcAttributeDesc(item.pElement ? item.pElement->GetID() : 0,
                           item.pAttribute ? item.pAttribute->GetID() : 0);
}

// Also takes the -1 that a choice control reports when nothing is selected, and gives null for it.
tcLanguage* SectionAt(tcDocument* pDoc, int n)
{
    if (!pDoc || n < 0 || n >= pDoc->GetNumSections())
        return nullptr;
    return static_cast<tcLanguage*>(pDoc->GetSection(n));
}
} // namespace

// An element is followed at once by its attributes, so with both flags set an element with two
// attributes yields three items. The output is cleared even without a schema. The pointers belong
// to the schema and are valid only while it keeps those objects.
void tListElementsAndAttributes(tcDTD* pDTD, bool bElements, bool bAttributes,
                                std::vector<tsElementAttributeItem>& aOut)
{
    aOut.clear();
    if (!pDTD)
        return;
    // The first two elements are not offered, so a schema with five yields those at indices 2 to
    // 4.
    for (unsigned i = 2; i < pDTD->GetNumElements(); ++i)
    {
        tcElement* pElement = pDTD->GetElement(static_cast<int>(i));
        if (!pElement)
            continue;
        if (bElements)
            aOut.push_back({pElement, nullptr});
        if (bAttributes)
            for (unsigned a = 0; a < pElement->GetNumAttributes(); ++a)
                aOut.push_back({pElement, pElement->GetAttribute(static_cast<int>(a))});
    }
}

wxBEGIN_EVENT_TABLE(CSpecial, wxPanel)
    EVT_CHOICE(ID_SPECIAL_LANGUAGE, CSpecial::OnLanguage)
    EVT_LIST_ITEM_SELECTED(ID_SPECIAL_TYPES, CSpecial::OnListTypes)
    EVT_CHECKLISTBOX(ID_SPECIAL_FIELDS, CSpecial::OnFields)
wxEND_EVENT_TABLE()

CSpecial::CSpecial(wxWindow* pParent) : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
    for (tcEvent* pEvent : s_apSpecialEvents)
        pEvent->AddHandler(this, &CSpecial::OnDTDEvent);
}

CSpecial::~CSpecial()
{
    for (int i = static_cast<int>(sizeof(s_apSpecialEvents) / sizeof(s_apSpecialEvents[0])) - 1; i >= 0; --i)
        s_apSpecialEvents[i]->RemoveHandler(this);
}

void CSpecial::Init(tcDocument* pDoc)
{
    m_pDoc = pDoc;
    m_pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    const int nSections = pDoc ? pDoc->GetNumSections() : 0;

    wxBoxSizer* pMain = new wxBoxSizer(wxVERTICAL);
    wxStaticText* pHelp = new wxStaticText(this, wxID_ANY, SpecialLoc("SPECIALTYPES_HELP"));
    // The page is not laid out yet; a fixed width keeps the text readable.
    pHelp->Wrap(600);
    pMain->Add(pHelp, 0, wxEXPAND | wxALL, 4);
    pMain->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 2);
    if (nSections > 0)
    {
        wxBoxSizer* pRow = new wxBoxSizer(wxHORIZONTAL);
        pRow->Add(new wxStaticText(this, wxID_ANY, SpecialLoc("SPECIALTYPES_SELECT_LANGUAGE")), 0,
                  wxALIGN_CENTER_VERTICAL | wxALL, 2);
        m_pLanguageChoice = new wxChoice(this, ID_SPECIAL_LANGUAGE);
        pRow->Add(m_pLanguageChoice, 1, wxALL, 2);
        pMain->Add(pRow, 0, wxEXPAND | wxALL, 2);
    }
    wxBoxSizer* pLists = new wxBoxSizer(wxHORIZONTAL);
    m_pTypeList = new wxListCtrl(this, ID_SPECIAL_TYPES, wxDefaultPosition, wxDefaultSize,
                                 wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pTypeList->InsertColumn(0, SpecialLoc("SPECIALTYPES_TITLE"), wxLIST_FORMAT_LEFT, 200);
    m_pFieldsList = new wxCheckListBox(this, ID_SPECIAL_FIELDS);
    pLists->Add(m_pTypeList, 1, wxEXPAND | wxALL, 2);
    pLists->Add(m_pFieldsList, 1, wxEXPAND | wxALL, 2);
    pMain->Add(pLists, 1, wxEXPAND | wxALL, 2);
    SetSizer(pMain);
    // Laid out once at its least size before the notebook sizes it, as
    // the styles page is: left unlaid, GTK meets one of its scroll bars
    // with less room than it needs when the editor first opens.
    pMain->Fit(this);

    for (int i = 0; i < nSections; ++i)
    {
        tcLanguage* pSection = SectionAt(pDoc, i);
        const wchar_t* sName = pSection ? pSection->GetAttributeSByID(1) : nullptr;
        // Labels count from 1 while the row index stays the section index: section 0 named French
        // shows as "1. French", and without a name as "1. -".
        m_pLanguageChoice->Append(wxString::Format(L"%d. %s", i + 1, sName && *sName ? sName : L"-"));
    }
    if (m_pLanguageChoice)
        m_pLanguageChoice->SetSelection(0);
    // Set by hand because SetSelection sends no choice event. It must be in place before the role
    // row is selected below, since that reads the ticks of this section.
    m_nLanguage = 0;

    struct tsRole
    {
        wxString sLabel;
        int nKind;
    };
    std::vector<tsRole> aRoles = {{SpecialLoc("SPECIALTYPES_TRANSLATION"), SPECIAL_TE},
                                  {SpecialLoc("SPECIALTYPES_FREQUENCY"), SPECIAL_FREQ},
                                  {SpecialLoc("SPECIALTYPES_SENSE"), SPECIAL_SENSE},
                                  {SpecialLoc("SPECIALTYPES_DISPLAY_TERM"), SPECIAL_OUTPUTLEMMASIGN},
                                  {SpecialLoc("SPECIALTYPES_NOTES"), SPECIAL_NOTES}};
    if (tIsTermDocument(pDoc))
    {
        aRoles.push_back({L"Termbase.Language (Element)", SPECIAL_TERM_LANGUAGE});
        aRoles.push_back({L"Termbase.Term (Attribute)", SPECIAL_TERM_TERM});
    }
    if (pDoc && pDoc->FindSpecial(SPECIAL_LEX_LEMMASIGN, false))
        aRoles.push_back({L"Lex.LemmaSign (Attribute)", SPECIAL_LEX_LEMMASIGN});
    for (size_t i = 0; i < aRoles.size(); ++i)
    {
        const long nRow = m_pTypeList->InsertItem(static_cast<long>(i), aRoles[i].sLabel);
        // The kind travels with the row as item data because the optional roles shift: the Lex
        // role is at row 5 without the two termbase rows and at row 7 with them.
        m_pTypeList->SetItemData(nRow, aRoles[i].nKind);
    }
    const long nState = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
    // Selecting row 0 sends the selected event, and OnListTypes then does the first RefreshFields.
    // This comes last because it needs the field list, the section index and the rows' item data.
    m_pTypeList->SetItemState(0, nState, nState);
}

int CSpecial::CurrentKind() const
{
    if (!m_pTypeList || m_nType < 0 || m_nType >= m_pTypeList->GetItemCount())
        return SPECIAL_UNDEFINED;
    return static_cast<int>(m_pTypeList->GetItemData(m_nType));
}

void CSpecial::RefreshFields()
{
    if (!m_pFieldsList)
        return;
    const int nKind = CurrentKind();
    bool bElements = false, bAttributes = false;
    // Some roles accept whole elements, some attributes, some both. An undefined kind leaves both
    // flags false, which empties the list.
    switch (nKind)
    {
    case SPECIAL_TE:
    case SPECIAL_OUTPUTLEMMASIGN:
    case SPECIAL_NOTES:
        bElements = bAttributes = true;
        break;
    case SPECIAL_FREQ:
    case SPECIAL_TERM_TERM:
    case SPECIAL_LEX_LEMMASIGN:
        bAttributes = true;
        break;
    case SPECIAL_SENSE:
    case SPECIAL_TERM_LANGUAGE:
        bElements = true;
        break;
    default:
        break;
    }
    // Rebuilt from the schema each time, since m_aItems holds raw element and attribute pointers
    // that a deletion would leave dangling.
    tListElementsAndAttributes(m_pDTD, bElements, bAttributes, m_aItems);
    m_pFieldsList->Clear();
    m_anRowItem.clear();
    for (size_t i = 0; i < m_aItems.size(); ++i)
    {
        const tsElementAttributeItem& item = m_aItems[i];
        wxString sLabel = EscapeMenuString(item.pElement->GetName() ? item.pElement->GetName() : L"");
        if (item.pAttribute)
            sLabel += L"::" + EscapeMenuString(item.pAttribute->GetName() ? item.pAttribute->GetName() : L"");
        const int nRow = m_pFieldsList->Append(sLabel);
        m_anRowItem.push_back(static_cast<int>(i));
        // The tick comes from the model, and Check sends no event, so refilling does not run
        // OnFields.
        if (IsFieldSelected(item))
            m_pFieldsList->Check(static_cast<unsigned>(nRow), true);
    }
}

bool CSpecial::IsFieldSelected(const tsElementAttributeItem& item)
{
    tcLanguage* pSection = SectionAt(m_pDoc, m_nLanguage);
    const int nKind = CurrentKind();
    // Even the document-wide roles need a valid section here, as they do in OnFields, so a
    // document without sections shows no ticks and takes none.
    if (!pSection || nKind == SPECIAL_UNDEFINED)
        return false;
    const tcAttributeDesc desc = DescOf(item);
    if (std::vector<tcAttributeDesc>* pList = SectionList(pSection, nKind))
        return tHasDesc(*pList, desc.idElement, desc.idAttribute);
    if (nKind == SPECIAL_FREQ)
        return tIsFreqDesc(pSection, desc.idElement, desc.idAttribute);
    if (IsDocumentRole(nKind))
    {
        tcSpecialType* pSpecial = m_pDoc->FindSpecial(static_cast<teSpecialType>(nKind), false);
        return pSpecial && tHasDesc(pSpecial->aDesc, desc.idElement, desc.idAttribute);
    }
    return false;
}

void CSpecial::OnFields(wxCommandEvent& event)
{
    tcDebugInfo debug("OnFields");
    vkLog(L"OnFields");
    tLogUsage("func", "OnFields");
    const int nRow = event.GetInt();
    vkLog(L"CSpecial::OnFields: %d", nRow);
    tcLanguage* pSection = SectionAt(m_pDoc, m_nLanguage);
    if (!pSection)
        return;
    if (nRow < 0 || nRow >= static_cast<int>(m_anRowItem.size()))
        return;
    const int nItem = m_anRowItem[static_cast<size_t>(nRow)];
    if (nItem < 0 || nItem >= static_cast<int>(m_aItems.size()))
        return;
    // Copied as IDs before any change, because the frequency branches call RefreshFields, which
    // rebuilds m_aItems.
    const tcAttributeDesc desc = DescOf(m_aItems[static_cast<size_t>(nItem)]);
    const bool bChecked = m_pFieldsList->IsChecked(static_cast<unsigned>(nRow));
    const int nKind = CurrentKind();
    std::vector<tcAttributeDesc>* pList = SectionList(pSection, nKind);
    if (bChecked)
    {
        if (pList)
            pList->push_back(desc);
        else if (nKind == SPECIAL_FREQ)
        {
            // A section has one frequency field, so a tick replaces the former one. If (5, 2) was
            // ticked and the user ticks (5, 3), the refill clears the old box.
            pSection->m_FreqDesc = desc;
            RefreshFields();
        }
        else if (IsDocumentRole(nKind))
        {
            // The termbase roles are offered before the document has their
            // records; the first tick makes the record so it is not lost.
            const bool bCreate = nKind == SPECIAL_TERM_LANGUAGE || nKind == SPECIAL_TERM_TERM;
            if (tcSpecialType* pSpecial = m_pDoc->FindSpecial(static_cast<teSpecialType>(nKind), bCreate))
                pSpecial->aDesc.push_back(desc);
        }
    }
    else
    {
        if (pList)
            tRemoveDesc(*pList, desc);
        else if (nKind == SPECIAL_FREQ)
        {
            pSection->m_FreqDesc = tcAttributeDesc(0, 0);
            RefreshFields();
        }
        else if (IsDocumentRole(nKind))
        {
            if (tcSpecialType* pSpecial = m_pDoc->FindSpecial(static_cast<teSpecialType>(nKind), false))
                tRemoveDesc(pSpecial->aDesc, desc);
        }
    }
    // The stored fields are changed first and announced last, so listeners to
    // Evt_SpecialTypesChanged find the section and the document's records already changed.
    m_pDoc->UpdateSpecialsBlock();
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
    Evt_SpecialTypesChanged.Trigger(this, nullptr);
}

void CSpecial::OnLanguage(wxCommandEvent&)
{
    // With -1 the old rows stay on show, but OnFields ignores clicks on them because SectionAt
    // gives null.
    m_nLanguage = m_pLanguageChoice ? m_pLanguageChoice->GetSelection() : -1;
    if (m_nLanguage >= 0)
        RefreshFields();
}

void CSpecial::OnListTypes(wxListEvent& event)
{
    m_nType = static_cast<int>(event.GetIndex());
    RefreshFields();
}

// Which event came does not matter: a full refill drops the rows and pointers of deleted items,
// picks up new names and order, and restores the ticks from the model.
void CSpecial::OnDTDEvent(tcEvent*, void* pContext, void*, void*)
{
    if (CSpecial* pPage = static_cast<CSpecial*>(pContext))
        pPage->RefreshFields();
}
