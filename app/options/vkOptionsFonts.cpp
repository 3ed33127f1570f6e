/*
 * Lets the user pick a face and size for the interface items held in g_EditedOptions.m_aUIConfig.
 * Init builds the controls and has FillList turn the items into grouped rows that carry the item's
 * index. Selecting a row makes UpdateProperties translate it into m_nSelected and show that item's
 * values in the two choices; picking from a choice writes straight into the selected item and sets
 * g_bFontsChanged. Init has to run before the other methods, since the constructor makes just an
 * empty panel.
 */
#include "options/vkOptionsFonts.h"

#include "foundation/vkDebug.h"
#include "foundation/vkFonts.h"
#include "foundation/vkLog.h"
#include "foundation/vkLocalisation.h"
#include "options/vkDlgOptions.h"
#include "options/vkKeyboardShortcutChooser.h"

#include <wx/arrstr.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
enum
{
    ID_FONTS_LIST = 6416,
    ID_FONTS_FACE = 6417,
    ID_FONTS_SIZE = 6418,
};

const wchar_t* const kFontsNote =
    L"Please note that this dialog only configures fonts for the application user interface (e.g. Tree View, edit "
    L"area etc.). To select fonts for the appearance of fields in your document (e.g. Preview Area and exported "
    L"output), please use the Styles system, via the 'Format/Styles' menu option.";
}  // namespace

wxBEGIN_EVENT_TABLE(COptionsFonts, wxPanel)
    EVT_LIST_ITEM_SELECTED(ID_FONTS_LIST, COptionsFonts::OnListItemSelected)
    EVT_CHOICE(ID_FONTS_FACE, COptionsFonts::OnFontFace)
    EVT_CHOICE(ID_FONTS_SIZE, COptionsFonts::OnFontSize)
wxEND_EVENT_TABLE()

COptionsFonts::COptionsFonts(wxWindow* pParent)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
}

void COptionsFonts::Init()
{
    tcDebugInfo debug("Init");
    vkLog(L"Init");
    auto* pSizer = new wxBoxSizer(wxHORIZONTAL);
    m_pList = new wxListCtrl(this, ID_FONTS_LIST, wxDefaultPosition, wxSize(120, 120), wxLC_REPORT | wxLC_SINGLE_SEL);
    const wxFont font = tDefaultInterfaceFont();
    if (font.IsOk())
        m_pList->SetFont(font);
    m_pList->InsertColumn(0, tLocText("USERINTERFACE_ITEM"), wxLIST_FORMAT_LEFT, 300);
    pSizer->Add(m_pList, 1, wxEXPAND | wxALL, 5);

    auto* pColumn = new wxBoxSizer(wxVERTICAL);
    auto* pBox = new wxStaticBoxSizer(wxVERTICAL, this, tLocText("USERINTERFACE_FONTPROPERTIES"));
    // Controls inside a static box are made children of the box, as the toolkit expects, and not
    // of the panel.
    wxWindow* pParent = pBox->GetStaticBox();
    auto* pGrid = new wxFlexGridSizer(2);
    pGrid->AddGrowableCol(0);
    pGrid->Add(new wxStaticText(pParent, wxID_ANY, tLocText("USERINTERFACE_FONT")), 0, wxALL, 2);
    pGrid->Add(new wxStaticText(pParent, wxID_ANY, tLocText("USERINTERFACE_FONTSIZE")), 0, wxALL, 2);
    m_pFace = new wxChoice(pParent, ID_FONTS_FACE);
    m_pSize = new wxChoice(pParent, ID_FONTS_SIZE);
    pGrid->Add(m_pFace, 1, wxEXPAND | wxALL, 2);
    pGrid->Add(m_pSize, 0, wxALL, 2);
    pBox->Add(pGrid, 0, wxEXPAND);
    pColumn->Add(pBox, 0, wxEXPAND | wxALL, 3);
    auto* pNote = new wxTextCtrl(this, wxID_ANY, kFontsNote, wxDefaultPosition, wxSize(-1, 90),
                                 wxTE_MULTILINE | wxTE_READONLY | wxSTATIC_BORDER);
    pNote->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU));
    pColumn->Add(pNote, 1, wxEXPAND | wxALL, 3);
    pSizer->Add(pColumn, 1, wxEXPAND | wxALL, 2);

    wxArrayString aFaces;
    // Entry 0 is blank and stands for an item without a face of its own; UpdateProperties selects
    // it by that index, so it has to stay first.
    aFaces.Add(wxString());
    for (const wxString& sFace : g_FontFaces)
        aFaces.Add(sFace);
    m_pFace->Append(aFaces);
    wxArrayString aSizes;
    aSizes.Add(wxString());
    for (int n = 6; n <= 24; ++n)
        aSizes.Add(wxString::Format(L"%d", n));
    m_pSize->Append(aSizes);
    m_pFace->Enable(false);
    m_pSize->Enable(false);

    FillList();
    SetSizer(pSizer);
    m_pFace->SetSize(wxSize(m_pFace->GetSize().x, 160));
    m_pSize->SetSize(wxSize(m_pSize->GetSize().x, 160));
}

// Items without a category come first, then each category in order of first appearance with its
// items indented below. Items A (none), B (X), C (Y), D (X) give the rows A, X, B, D, Y, C with
// the data 0, -1, 1, 3, -1, 2.
void COptionsFonts::FillList()
{
    m_pList->DeleteAllItems();
    const auto& aItems = g_EditedOptions.m_aUIConfig;
    std::vector<std::wstring> aGroups;
    for (const tsUIConfig& item : aItems)
        if (!item.m_sCategory.empty() &&
            std::find(aGroups.begin(), aGroups.end(), item.m_sCategory) == aGroups.end())
            aGroups.push_back(item.m_sCategory);
    // Grouping makes row numbers differ from item indexes, so the index travels as item data; -1
    // marks a heading, which has nothing to edit.
    auto fAppend = [&](const std::wstring& sText, long nData) {
        const long nRow = m_pList->InsertItem(m_pList->GetItemCount(), sText);
        m_pList->SetItemData(nRow, nData);
    };
    for (size_t i = 0; i < aItems.size(); ++i)
        if (aItems[i].m_sCategory.empty())
            fAppend(aItems[i].m_sName, static_cast<long>(i));
    for (const std::wstring& sGroup : aGroups)
    {
        fAppend(sGroup, -1);
        for (size_t i = 0; i < aItems.size(); ++i)
            if (aItems[i].m_sCategory == sGroup)
                fAppend(L"    " + aItems[i].m_sName, static_cast<long>(i));
    }
    // The rebuilt rows need not match the old selection, so it is dropped and the choices go blank
    // and disabled.
    if (m_nSelectedRow != -1)
    {
        m_nSelectedRow = m_nSelected = -1;
        UpdateProperties();
    }
}

void COptionsFonts::UpdateProperties()
{
    m_nSelected = -1;
    // The toolkit returns item data as an unsigned pointer-sized number; going through long turns
    // a heading's value back into -1.
    if (m_nSelectedRow >= 0 && m_nSelectedRow < m_pList->GetItemCount())
        m_nSelected = static_cast<int>(static_cast<long>(m_pList->GetItemData(m_nSelectedRow)));
    const auto& aItems = g_EditedOptions.m_aUIConfig;
    if (m_nSelected >= static_cast<int>(aItems.size()))
        m_nSelected = -1;
    m_pFace->Enable(m_nSelected >= 0);
    m_pSize->Enable(m_nSelected >= 0);
    if (m_nSelected < 0)
    {
        m_pFace->SetSelection(0);
        m_pSize->SetSelection(0);
        return;
    }
    // Setting a selection from code raises no choice event, so showing an item does not change it.
    const tsUIConfig& item = aItems[m_nSelected];
    // A face or size that is not offered keeps the choice's selection.
    const int nFace = item.m_sFont.empty() ? 0 : m_pFace->FindString(item.m_sFont, true);
    if (nFace != wxNOT_FOUND)
        m_pFace->SetSelection(nFace);
    // The fraction is cut for display: 10.5 selects "10", while the stored 10.5 stays until the
    // user picks a size. Anything below 6 shows as blank.
    const int nSize =
        item.m_fSize < 6 ? 0 : m_pSize->FindString(wxString::Format(L"%d", static_cast<int>(item.m_fSize)), true);
    if (nSize != wxNOT_FOUND)
        m_pSize->SetSelection(nSize);
}

void COptionsFonts::OnListItemSelected(wxListEvent& event)
{
    m_nSelectedRow = static_cast<int>(event.GetIndex());
    UpdateProperties();
}

void COptionsFonts::OnFontFace(wxCommandEvent& event)
{
    auto& aItems = g_EditedOptions.m_aUIConfig;
    // A heading or no selection leaves -1 here, and the global item list may have become shorter
    // since the row was selected.
    if (m_nSelected < 0 || m_nSelected >= static_cast<int>(aItems.size()))
        return;
    aItems[m_nSelected].m_sFont = event.GetString().ToStdWstring();
    g_bFontsChanged = true;
}

void COptionsFonts::OnFontSize(wxCommandEvent& event)
{
    auto& aItems = g_EditedOptions.m_aUIConfig;
    if (m_nSelected < 0 || m_nSelected >= static_cast<int>(aItems.size()))
        return;
    // The blank entry parses to 0, which UpdateProperties shows as blank again, being below 6.
    aItems[m_nSelected].m_fSize = static_cast<float>(std::wcstol(event.GetString().wc_str(), nullptr, 10));
    g_bFontsChanged = true;
}
