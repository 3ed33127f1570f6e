/*
 * Builds the page of controls for a section's format settings and passes what the user changes
 * back to the section. Init creates the controls from the current settings and has the section
 * fill the label set controls. After that, the handlers write the new value through the reference
 * that GetFormatSettings returns and then call OnFormatSettingsChanged. The two list controls work
 * as a pair: the row picked in the first decides what the second offers, and m_nSelectedList
 * remembers it so that a pick in the second is stored for the right attribute list. The sort-by
 * choice bypasses the settings and hands its text straight to the section.
 */
#include "panels/Section_Format.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "settings/vkOptions.h"
#include "settings/vkShortcuts.h"
#include "preview/vkFormatSettings.h"
#include "services/vkSectionFace.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/font.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

wxBEGIN_EVENT_TABLE(CFormat, wxScrolledWindow)
    EVT_CHOICE(ID_FORMAT_REFLABELSET, CFormat::OnFormatReferenceLabelSet)
    EVT_LIST_ITEM_SELECTED(ID_FORMAT_LISTS, CFormat::OnFormatLists)
    EVT_LIST_ITEM_SELECTED(ID_FORMAT_LABELSETS, CFormat::OnFormatLabelSets)
    EVT_CHECKBOX(ID_FORMAT_ENTITIES, CFormat::OnFormatEntities)
    EVT_CHECKBOX(ID_FORMAT_FREQUENCY, CFormat::OnFormatFrequency)
    EVT_CHECKBOX(ID_FORMAT_TIMESTAMPS, CFormat::OnFormatTimestamps)
    EVT_CHECKBOX(ID_FORMAT_USERNAMES, CFormat::OnFormatUsernames)
    EVT_CHOICE(ID_FORMAT_SORTBY, CFormat::OnSortBy)
wxEND_EVENT_TABLE()

CFormat::CFormat(tiSectionFace* pSection, wxWindow* pParent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                 long nStyle)
    : wxScrolledWindow(pParent, id, pos, size, nStyle | wxTAB_TRAVERSAL | wxHSCROLL | wxVSCROLL),
      m_pSection(pSection)
{
    // The pane scrolls in steps of 8 pixels. With no rate set, the larger virtual size that Init
    // establishes through FitInside could not be scrolled to.
    SetScrollRate(8, 8);
}

// Needs a valid m_pSection. The order matters: each control exists before Refresh or the section's
// rebuild call that fills it, and the sizers are measured only once all rows are in.
void CFormat::Init()
{
    tcDebugInfo di("CFormat::Init");
    // This is a copy, so the check boxes at the end show the values as they were on entry,
    // whatever the rebuild calls in between do to the section's settings.
    const tsFormatSettings settings = m_pSection->GetFormatSettings();
    // Before the options are loaded there is no interface font to use.
    wxFont font;
    if (!g_Options.m_aUIConfig.empty())
    {
        const tsUIConfig cfg = GetUIConfig(g_Options, g_guidUIItemDefault);
        // The configured size is truncated, 9.75 becoming 9, and anything below 1 is raised to 1
        // so that the font never gets a point size of zero.
        font = wxFont(std::max(1, static_cast<int>(cfg.m_fSize)), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL,
                      wxFONTWEIGHT_NORMAL, false, cfg.m_sFont, wxFont::GetDefaultEncoding());
    }
    // Returns the window it was given, so that a control can be created, styled and added to a
    // sizer in one expression. Without a valid font the control keeps its default one.
    auto styled = [&font](wxWindow* pWindow)
    {
        if (font.IsOk())
            pWindow->SetFont(font);
        return pWindow;
    };

    wxBoxSizer* pSizer = new wxBoxSizer(wxVERTICAL);

    wxBoxSizer* pSortRow = new wxBoxSizer(wxHORIZONTAL);
    pSortRow->Add(styled(new wxStaticText(this, wxID_ANY, tLocText("GENERIC_SORTBY"))), 1,
                  wxEXPAND | wxALL, 1);
    m_pSortBy = new wxChoice(this, ID_FORMAT_SORTBY);
    pSortRow->Add(styled(m_pSortBy), 3, wxEXPAND | wxALL, 1);
    pSizer->Add(pSortRow, 0, wxEXPAND);
    Refresh();

    m_pReferenceLabelSet = new wxChoice(this, ID_FORMAT_REFLABELSET);
    styled(m_pReferenceLabelSet);
    m_pSection->Rebuild_FormatLabelSetR(settings.nReferenceLabelSet);

    wxStaticBoxSizer* pBox = new wxStaticBoxSizer(wxHORIZONTAL, this, tLocText("FORMAT_LABELSET_ALTERNATIVES"));
    // The lists are children of the static box, not of the panel. Their selection events still
    // reach the panel's event table because command events travel up through the parent windows.
    wxWindow* pBoxWindow = pBox->GetStaticBox();
    m_pLists = new wxListCtrl(pBoxWindow, ID_FORMAT_LISTS, wxDefaultPosition, wxDefaultSize,
                              wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pLists->InsertColumn(0, tLocText("FORMAT_LABELSET_LISTS"), wxLIST_FORMAT_LEFT, 300);
    m_pLabelSets = new wxListCtrl(pBoxWindow, ID_FORMAT_LABELSETS, wxDefaultPosition, wxDefaultSize,
                                  wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pLabelSets->InsertColumn(0, tLocText("FORMAT_LABELSET_SETS"), wxLIST_FORMAT_LEFT, 300);
    pBox->Add(styled(m_pLists), 1, wxEXPAND | wxALL, 1);
    pBox->Add(styled(m_pLabelSets), 1, wxEXPAND | wxALL, 1);
    pSizer->Add(pBox, 1, wxEXPAND | wxALL, 1);
    m_pSection->Rebuild_FormatLabelSets();

    wxFlexGridSizer* pRefRow = new wxFlexGridSizer(1, 2, 0, 0);
    pRefRow->AddGrowableCol(1);
    pRefRow->Add(styled(new wxStaticText(this, wxID_ANY, tLocText("FORMAT_LABELSET_REFERENCES"))), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, 1);
    pRefRow->Add(m_pReferenceLabelSet, 1, wxEXPAND | wxALL, 1);
    pSizer->Add(pRefRow, 0, wxEXPAND);

    wxFlexGridSizer* pGrid = new wxFlexGridSizer(2, 2, 0, 0);
    pGrid->AddGrowableCol(0);
    pGrid->AddGrowableCol(1);
    // Takes the member pointer by reference, so one call creates the box, stores it and places it.
    // SetValue sends no event, so filling in the start values does not run the handlers. The grid
    // fills row by row: frequency and entities on top, timestamps and user names below.
    auto box = [&](wxCheckBox*& p, int nID, const char* sKey, bool bValue)
    {
        p = new wxCheckBox(this, nID, tLocText(sKey));
        styled(p);
        p->SetValue(bValue);
        pGrid->Add(p, 1, wxEXPAND | wxALL, 1);
    };
    box(m_pFrequency, ID_FORMAT_FREQUENCY, "FORMAT_SHOW_FREQUENCY", settings.bFrequency);
    box(m_pEntities, ID_FORMAT_ENTITIES, "FORMAT_EXPAND_ENTITIES", settings.bEntities);
    box(m_pTimestamps, ID_FORMAT_TIMESTAMPS, "FORMAT_SHOW_TIMESTAMPS", settings.bTimestamps);
    box(m_pUsernames, ID_FORMAT_USERNAMES, "FORMAT_SHOW_USERNAMES", settings.bUsernames);
    pSizer->Add(pGrid, 0, wxEXPAND);

    SetSizer(pSizer);
    // The scrolled area is the controls' least size at once: laid out at
    // the page's size before its next resize, they would be squeezed.
    FitInside();
    Layout();
    // Has to follow Layout, which would otherwise overwrite this size with the one from the sizer.
    // The width is read back, so only the height changes.
    m_pSortBy->SetSize(m_pSortBy->GetSize().GetWidth(), 160);
}

// Rebuilds the whole choice. An element "s" with attributes "id" and "type" yields "s::id" and
// "s::type". Without a document or schema only the clear entry remains. Clear also drops the
// selection, and none is set again here.
void CFormat::Refresh()
{
    if (!m_pSortBy)
        return;
    m_pSortBy->Clear();
    m_pSortBy->Append(g_sFormatClearSortBy);
    tcDTD* pDTD = m_pSection && m_pSection->GetDocument() ? m_pSection->GetDocument()->GetDTD() : nullptr;
    for (unsigned i = 0; pDTD && i < pDTD->GetNumElements(); ++i)
    {
        tcElement* pElement = pDTD->GetElement(static_cast<int>(i));
        if (!pElement || pElement->GetID() == 1 || pElement->GetID() == 2)
            continue;
        const wchar_t* sElement = pElement->GetName();
        for (unsigned a = 0; a < pElement->GetNumAttributes(); ++a)
        {
            tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(a));
            const wchar_t* sAttr = pAttr ? pAttr->GetName() : nullptr;
            // The first operand is made a wxString because two plain wide literals cannot be
            // joined with +. A missing name becomes empty text, giving for example "s::".
            m_pSortBy->Append(wxString(sElement ? sElement : L"") + L"::" + (sAttr ? sAttr : L""));
        }
    }
}

// For settings changed outside this page. Before Init the pointers are null and nothing happens;
// SetValue sends no event, so the change is not reported back to the section.
void CFormat::SyncShowOptions()
{
    if (m_pTimestamps)
        m_pTimestamps->SetValue(m_pSection->GetFormatSettings().bTimestamps);
    if (m_pUsernames)
        m_pUsernames->SetValue(m_pSection->GetFormatSettings().bUsernames);
}

void CFormat::OnFormatReferenceLabelSet(wxCommandEvent&)
{
    m_pSection->GetFormatSettings().nReferenceLabelSet = m_pReferenceLabelSet->GetSelection();
    m_pSection->OnFormatSettingsChanged(-1);
}

void CFormat::OnFormatLists(wxListEvent& event) { SelectList(static_cast<int>(event.GetIndex())); }

void CFormat::OnFormatLabelSets(wxListEvent& event) { SelectLabelSet(static_cast<int>(event.GetIndex())); }

namespace
{
// Turns a row into an attribute list by position, not by list ID. With three lists, rows 0 to 2
// are valid; 3, or the -1 that stands for no selection, gives null, so callers need only one test.
tcAttrList* tFormatPanelList(tiSectionFace* pSection, int nRow)
{
    tcDTD* pDTD = pSection && pSection->GetDocument() ? pSection->GetDocument()->GetDTD() : nullptr;
    if (!pDTD || nRow < 0 || nRow >= static_cast<int>(pDTD->GetNumLists()))
        return nullptr;
    return pDTD->GetAttrList(nRow);
}

// Selects a row of a list control, which reports it as a selection event.
void tFormatPanelSelectRow(wxListCtrl* pList, long nRow)
{
    if (pList && nRow >= 0 && nRow < pList->GetItemCount())
        pList->SetItemState(nRow, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                            wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}
}

// Refills the label set list for the chosen attribute list and selects the row of its stored
// mapping. m_nSelectedList must be set first, because selecting that row can run SelectLabelSet,
// which looks the list up through it.
void CFormat::SelectList(int nRow)
{
    m_nSelectedList = nRow;
    m_pLabelSets->DeleteAllItems();
    // Reset so that the comparison at the end can tell whether the selection event has already run
    // SelectLabelSet.
    m_nSelectedLabelSet = -1;
    tcAttrList* pList = tFormatPanelList(m_pSection, nRow);
    if (!pList)
        return;
    m_pLabelSets->InsertItem(0, tLocText("FORMAT_LABELSET_DONT_USE_ALTERNATIVES"));
    for (unsigned i = 0; i < pList->GetNumLabelSets(); ++i)
    {
        tcLabelSet* pSet = pList->GetLabelSet(i);
        m_pLabelSets->InsertItem(static_cast<long>(i) + 1, pSet && pSet->GetName() ? pSet->GetName() : L"");
    }
    // Mappings are kept by list ID and hold a label set index, while row 0 is the entry for no
    // alternative. Index 2 is therefore shown in row 3, and -1 in row 0. An index past the last
    // set selects no row and stays stored as it is.
    const int nMapped = m_pSection->GetFormatSettings().mapLabelSets.Get(static_cast<int>(pList->GetID()));
    tFormatPanelSelectRow(m_pLabelSets, nMapped + 1);
    // The selection event does it, unless the row was selected already.
    if (m_nSelectedLabelSet != nMapped + 1 && nMapped + 1 < m_pLabelSets->GetItemCount())
        SelectLabelSet(nMapped + 1);
}

// Stores a picked row as the mapping of the selected attribute list. It writes and reports only a
// real change, so SelectList can show the stored row without the section being told that its
// settings changed.
void CFormat::SelectLabelSet(int nRow)
{
    m_nSelectedLabelSet = nRow;
    tcAttrList* pList = tFormatPanelList(m_pSection, m_nSelectedList);
    if (!pList)
        return;
    // Reverses the shift made in SelectList: row 3 becomes index 2, and both row 0 and a negative
    // row become -1.
    const int nIndex = nRow < 0 ? -1 : nRow - 1;
    tcLSMap& map = m_pSection->GetFormatSettings().mapLabelSets;
    const int nID = static_cast<int>(pList->GetID());
    if (map.Get(nID) != nIndex)
    {
        map.Set(nID, nIndex);
        m_pSection->OnFormatSettingsChanged(-1);
    }
}

// This and the next three handlers store the box's state before calling the section, which must
// find the new value in its settings when it is told of the change.
void CFormat::OnFormatEntities(wxCommandEvent&)
{
    m_pSection->GetFormatSettings().bEntities = m_pEntities->GetValue();
    m_pSection->OnFormatSettingsChanged(-1);
}

void CFormat::OnFormatFrequency(wxCommandEvent&)
{
    m_pSection->GetFormatSettings().bFrequency = m_pFrequency->GetValue();
    m_pSection->OnFormatSettingsChanged(-1);
}

void CFormat::OnFormatTimestamps(wxCommandEvent&)
{
    m_pSection->GetFormatSettings().bTimestamps = m_pTimestamps->GetValue();
    m_pSection->OnFormatSettingsChanged(-1);
}

void CFormat::OnFormatUsernames(wxCommandEvent&)
{
    m_pSection->GetFormatSettings().bUsernames = m_pUsernames->GetValue();
    m_pSection->OnFormatSettingsChanged(-1);
}

// The clear entry is passed on as its literal text, so the section has to recognise
// g_sFormatClearSortBy itself.
void CFormat::OnSortBy(wxCommandEvent&)
{
    const wxString sText = m_pSortBy->GetStringSelection();
    vkLog(L"OnSortBy:%s", sText.wc_str());
    m_pSection->OnSortBy(sText.ToStdWstring());
}
