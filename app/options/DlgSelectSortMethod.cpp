/*
 * Shows a modal list of either the registered sort plug-ins or the document's sort methods, and
 * keeps the index of the selected row. The constructor builds the controls and then fills the list
 * through AddRow, which selects the initial row; that selection already reaches OnSelected, so an
 * index is usually set before the dialog appears. Rows are added in source order, which lets
 * callers use the row number directly as an index into the registry or the document. Neither of
 * these is changed here.
 */
#include "options/DlgSelectSortMethod.h"

#include "foundation/vkLocalisation.h"
#include "model/vkSortMethod.h"
#include "languages/vkSortRegistry.h"
#include "model/vkDocument.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/textctrl.h>

wxBEGIN_EVENT_TABLE(CDlgSelectSortMethod, wxDialog)
    EVT_LIST_ITEM_SELECTED(ID_SELECTSORTMETHOD_LIST, CDlgSelectSortMethod::OnSelected)
wxEND_EVENT_TABLE()

CDlgSelectSortMethod::CDlgSelectSortMethod(tcDocument* pDoc, wxWindow* pParent, int nMode, int nInitial,
                                           const wchar_t* sHelp)
    : wxDialog(pParent, wxID_ANY, tLocText(nMode == SELECTSORT_PLUGINS ? "SORTPLUGINS_TITLE" : "SORTMETHODS_TITLE"),
               wxDefaultPosition, wxSize(600, 460), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER)
{
    const bool bPlugins = nMode == SELECTSORT_PLUGINS;
    // Must be set before the rows are added, because selecting the initial row overwrites it. It
    // stays -1 if the list is empty.
    m_nSelected = -1;
    m_pDoc = pDoc;

    m_pList = new wxListCtrl(this, ID_SELECTSORTMETHOD_LIST, wxDefaultPosition, wxDefaultSize,
                             wxLC_REPORT | wxLC_SINGLE_SEL);
    if (bPlugins)
    {
        m_pList->InsertColumn(0, tLocText("SORT_PLUGIN"), wxLIST_FORMAT_LEFT, 180);
        m_pList->InsertColumn(1, tLocText("SORTPLUGIN_DESCRIPTION"), wxLIST_FORMAT_LEFT, 400);
    }
    else
    {
        m_pList->InsertColumn(0, tLocText("SORTMETHOD_SORTMETHOD"), wxLIST_FORMAT_LEFT, 180);
        m_pList->InsertColumn(1, tLocText("SORT_PLUGIN"), wxLIST_FORMAT_LEFT, 150);
        m_pList->InsertColumn(2, tLocText("SORTMETHOD_DESCRIPTION"), wxLIST_FORMAT_LEFT, 400);
    }

    const wxString sHelpText = sHelp ? wxString(sHelp) : wxString(tLocText(bPlugins ? "SORTPLUGIN_HELP" : "SORTMETHOD_HELP"));
    auto* pHelp = new wxTextCtrl(this, wxID_ANY, sHelpText, wxDefaultPosition, wxSize(-1, 60),
                                 wxTE_MULTILINE | wxTE_READONLY | wxBORDER_STATIC);
    pHelp->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU));

    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(pHelp, 0, wxEXPAND | wxALL, 1);
    pSizer->Add(m_pList, 1, wxEXPAND | wxALL, 2);
    pSizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 2);
    auto* pButtons = new wxBoxSizer(wxHORIZONTAL);
    auto* pOK = new wxButton(this, wxID_OK, tLocText("DIALOG_OK"));
    pOK->SetDefault();
    pButtons->Add(pOK, 0, wxALIGN_CENTER | wxALL, 1);
    pButtons->Add(new wxButton(this, wxID_CANCEL, tLocText("DIALOG_CANCEL")), 0, wxALIGN_CENTER | wxALL, 1);
    pSizer->Add(pButtons, 0, wxALIGN_CENTER);
    SetSizer(pSizer);
    Layout();

    // An initial row beyond the end of the list matches no row, so nothing is selected until the
    // user picks one.
    const long nRow = nInitial < 0 ? 0 : nInitial;
    if (bPlugins)
    {
        const unsigned nCount = g_pSortRegistry ? g_pSortRegistry->GetNumSortPlugins() : 0;
        for (unsigned i = 0; i < nCount; ++i)
        {
            const tcSortRegistry::SSortPlugin* pPlugin = g_pSortRegistry->GetSortPlugin(i);
            // The null stands for the third column, which the plug-in list does not have.
            AddRow(long(i), pPlugin->m_sName, pPlugin->m_sDescription, nullptr, nRow);
        }
    }
    else if (pDoc)
    {
        for (int i = 0; i < pDoc->GetNumSortMethods(); ++i)
        {
            const tcSortMethod* pMethod = pDoc->GetSortMethod(i);
            tcSortRegistry::SSortPlugin plugin;
            // If the plug-in is not registered, an empty entry is used: the method is still
            // listed, with blank plug-in and description, and the row numbers stay equal to the
            // method indices.
            if (!g_pSortRegistry || !g_pSortRegistry->FindSortPlugin(pMethod->GetID(), plugin))
                plugin = tcSortRegistry::SSortPlugin();
            const wchar_t* sName = pMethod->GetName();
            const wxString sRow = wxString::Format(L"(%d) ", i + 1) + (sName ? sName : L"");
            AddRow(long(i), sRow, plugin.m_sName, &plugin.m_sDescription, nRow);
        }
    }
}

// The item has to be inserted before its other columns can be set. Callers pass rows in rising
// order from 0, so each one lands at the index it was given.
void CDlgSelectSortMethod::AddRow(long nRow, const wxString& s0, const wxString& s1, const wxString* ps2,
                                  long nInitial)
{
    m_pList->InsertItem(nRow, s0);
    m_pList->SetItem(nRow, 1, s1);
    if (ps2)
        m_pList->SetItem(nRow, 2, *ps2);
    // Selecting the row raises the selection event, which sets m_nSelected.
    if (nRow == nInitial)
        m_pList->SetItemState(nRow, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

// Stores each selection at once, even if the user cancels later, which is why callers must look at
// the dialog's result first.
void CDlgSelectSortMethod::OnSelected(wxListEvent& event)
{
    m_nSelected = static_cast<int>(event.GetIndex());
}
