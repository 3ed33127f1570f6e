#include "options/vkPanelLangSelector.h"

#include "foundation/vkLog.h"
#include "languages/vkLanguageDatabase.h"
#include "model/vkEvent.h"
#include "options/FrmLangSelector.h"

#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

#include <vector>

namespace
{
bool tSameNameIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    return a == b || tMakeUpperW(a) == tMakeUpperW(b);
}
}

std::wstring tMakeUpperW(const std::wstring& sText) { return wxString(sText).Upper().ToStdWstring(); }

wxBEGIN_EVENT_TABLE(CPanelLangSelector, wxPanel)
    EVT_TEXT(ID_PANELLANGSELECTOR_NAME, CPanelLangSelector::lsOnName)
    EVT_TEXT_ENTER(ID_PANELLANGSELECTOR_NAME, CPanelLangSelector::lsOnEnter)
    EVT_LIST_ITEM_SELECTED(ID_PANELLANGSELECTOR_LIST, CPanelLangSelector::lsOnListSelected)
    EVT_LIST_ITEM_ACTIVATED(ID_PANELLANGSELECTOR_LIST, CPanelLangSelector::lsOnList)
wxEND_EVENT_TABLE()

CPanelLangSelector::CPanelLangSelector(wxWindow* pParent)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER)
{
    wxBusyCursor busy;
    auto* pMain = new wxBoxSizer(wxVERTICAL);
    pMain->Add(new wxStaticText(this, wxID_ANY, L"Enter a language name, or choose from the dropdown below:"), 0,
               wxEXPAND | wxALL, 2);
    m_pName = new wxTextCtrl(this, ID_PANELLANGSELECTOR_NAME, wxString(), wxDefaultPosition, wxDefaultSize,
                             wxTE_PROCESS_ENTER);
    pMain->Add(m_pName, 0, wxEXPAND | wxALL, 2);

    auto* pRow = new wxBoxSizer(wxHORIZONTAL);
    m_pList = new wxListCtrl(this, ID_PANELLANGSELECTOR_LIST, wxDefaultPosition, wxSize(150, -1),
                             wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL);
    m_pList->InsertColumn(0, wxString(), wxLIST_FORMAT_LEFT, 300);
    pRow->Add(m_pList, 1, wxEXPAND | wxALL, 2);
    auto* pColumn = new wxBoxSizer(wxVERTICAL);
    m_pSelector = new CWQLangSelector(this, wxID_ANY, std::wstring(), true);
    pColumn->Add(m_pSelector, 0, wxEXPAND | wxALL, 2);
    pColumn->Add(new wxStaticText(this, wxID_ANY, L"Language code"), 0, wxEXPAND | wxALL, 2);
    m_pCode = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    m_pCode->Disable();
    pColumn->Add(m_pCode, 0, wxEXPAND | wxALL, 2);
    m_pInfo = new wxStaticText(this, wxID_ANY, wxString());
    pColumn->Add(m_pInfo, 0, wxEXPAND | wxALL, 2);
    pColumn->AddStretchSpacer(1);
    pRow->Add(pColumn, 3, wxEXPAND | wxALL, 2);
    pMain->Add(pRow, 1, wxEXPAND | wxALL, 2);

    m_pName->SetFocus();
    tcLog::LogStr(std::string("SetAutoLayout"), true);
    SetAutoLayout(true);
    tcLog::LogStr(std::string("SetSizer"), true);
    SetSizer(pMain);
    tcLog::LogStr(std::string("SetSizer:Done"), true);
    m_pList->Disable();
    Evt_LangSelector_Changed.AddHandler(this, &CPanelLangSelector::lsOnEvt);
}

CPanelLangSelector::~CPanelLangSelector() { Evt_LangSelector_Changed.RemoveHandler(this); }

void CPanelLangSelector::lsOnName(wxCommandEvent& event)
{
    tcDebugInfo debug("lsOnName");
    m_sName = event.GetString().ToStdWstring();
    if (m_sName.empty())
    {
        m_bUpdating = true;
        m_pSelector->ClearLanguageSelection();
        m_bUpdating = false;
    }
    else if (m_bUpdating)
        return;

    std::vector<std::wstring> asMatches;
    tcLanguageDatabase::SearchLanguageList(m_sName, asMatches);
    // One repaint for the whole refill.
    wxWindowUpdateLocker freeze(m_pList);
    m_pList->DeleteAllItems();
    if (asMatches.empty())
    {
        m_pList->Disable();
        return;
    }
    const size_t nRows = std::min(asMatches.size(), static_cast<size_t>(kPanelLangSelectorMaxRows));
    for (size_t i = 0; i < nRows; ++i)
        m_pList->InsertItem(static_cast<long>(i), asMatches[i]);
    const std::wstring& sFirst = asMatches.front();
    m_bUpdating = true;
    if (tSameNameIgnoringCase(sFirst, m_sName))
    {
        m_pList->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_pSelector->SelectByName(sFirst);
    }
    else
        m_pSelector->ClearLanguageSelection();
    m_bUpdating = false;
    m_pList->Enable();
}

void CPanelLangSelector::ChooseRow(long nRow)
{
    if (nRow < 0 || nRow >= m_pList->GetItemCount())
        return;
    const std::wstring sName = m_pList->GetItemText(nRow, 0).ToStdWstring();
    m_bUpdating = true;
    m_pSelector->SelectByName(sName);
    m_bUpdating = false;
}

void CPanelLangSelector::lsOnListSelected(wxListEvent& event)
{
    // The panel's own selection of an exact match is already chosen.
    if (m_bUpdating)
        return;
    tcDebugInfo debug("lsOnListSelected");
    ChooseRow(event.GetIndex());
}

void CPanelLangSelector::lsOnList(wxListEvent& event)
{
    tcDebugInfo debug("lsOnList");
    ChooseRow(event.GetIndex());
    m_pName->SetFocus();
    PressOK();
}

void CPanelLangSelector::lsOnEnter(wxCommandEvent&)
{
    tcDebugInfo debug("lsOnEnter");
    ChooseRow(m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
    PressOK();
}

void CPanelLangSelector::PressOK()
{
    auto* pDialog = dynamic_cast<wxDialog*>(wxGetTopLevelParent(this));
    if (!pDialog)
        return;
    wxWindow* pOK = pDialog->FindWindow(wxID_OK);
    if (pOK && !pOK->IsEnabled())
        return;
    wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
    press.SetEventObject(pOK ? pOK : pDialog);
    (pOK ? pOK : pDialog)->GetEventHandler()->ProcessEvent(press);
}

void CPanelLangSelector::lsOnEvt(tcEvent*, void* pContext, void*, void* p2)
{
    auto* pPanel = static_cast<CPanelLangSelector*>(pContext);
    if (!pPanel->m_pSelector || p2 != pPanel->m_pSelector)
        return;
    pPanel->OnSelectorChanged();
}

void CPanelLangSelector::OnSelectorChanged()
{
    tcDebugInfo debug("lsOnEvt");
    vkLog(L"sellang:getselname");
    const std::wstring sName = m_pSelector->GetLanguageName();
    if (!sName.empty())
        m_sName = sName;
    vkLog(L"sellang:getsel");
    m_sCode = m_pSelector->GetSelectedLanguageCode();
    // The user chose in the selector: the field follows, which lists the
    // matches of the chosen name.
    if (m_pName->GetValue().ToStdWstring() != m_sName && !m_bUpdating)
        m_pName->SetValue(m_sName);
    m_pCode->SetValue(m_sCode);
    vkLog(L"sellang:%s", m_sCode.c_str());
    std::wstring sInfo;
    if (m_sName.empty())
        sInfo.clear();
    else if (!m_sCode.empty())
    {
        sInfo = L"Using selection from the language database:\r\n" + m_sName + L"\r\n" + m_sCode;
        if (tIsRightToLeftLanguage(m_sCode))
            sInfo += L"\r\n(Right-to-left)";
    }
    else
        sInfo = L"No exact match in language database\r\n" + m_sName;
    vkLog(L"sellang:setlabel");
    m_pInfo->SetLabel(sInfo);
}
