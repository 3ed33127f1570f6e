#include "options/vkDlgProperties.h"

#include "foundation/vkAssert.h"
#include "foundation/vkPaths.h"
#include "gui/vkUIControlMap.h"
#include "foundation/vkLocalisation.h"
#include "services/vkPropertiesPanel.h"

#include <wx/button.h>
#include <wx/sizer.h>

namespace
{
// The unit the assertion texts of the shared dialogs name.
const char* const kHelperDialogsUnit = "../Shared/HelperDialogs";
constexpr long kPropertiesDialogStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER;

void tSetIconWhenThere(wxTopLevelWindow* pWindow, const std::wstring& sIconPath)
{
    if (!sIconPath.empty() && tFileExists(sIconPath))
        tSetWindowIcon(pWindow, sIconPath);
}
}

CDlgProperties::CDlgProperties(wxWindow* pParent, tcProperties* pProperties, const std::wstring& sTitle,
                               const std::wstring& sPrefix, const std::wstring& sHeader,
                               const std::wstring& sIconPath)
    : wxDialog(pParent, wxID_ANY, sTitle, wxDefaultPosition, wxSize(750, 370), kPropertiesDialogStyle),
      m_pProperties(pProperties)
{
    if (!m_pProperties)
        tAssert(kHelperDialogsUnit, __LINE__, "m_pProperties!=NULL");
    tSetIconWhenThere(this, sIconPath);
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    m_pPanel = new CPropertiesPanel(this, m_pProperties, sPrefix, wxDefaultSize, sHeader);
    pSizer->Add(m_pPanel, 1, wxEXPAND | wxALL, 2);
    auto* pOK = new wxButton(this, wxID_OK, tLocText("DIALOG_OK"));
    pSizer->Add(pOK, 0, wxALIGN_CENTRE | wxALL, 2);
    pOK->SetDefault();
    pOK->SetFocus();
    SetSizer(pSizer);
}

CDlgProperties::~CDlgProperties() = default;

CDlgGeneric::CDlgGeneric(wxWindow* pParent, const std::wstring& sTitle, const std::wstring& sIconPath)
    : wxDialog(pParent, wxID_ANY, sTitle, wxDefaultPosition, wxSize(750, 370), kPropertiesDialogStyle)
{
    tSetIconWhenThere(this, sIconPath);
}

CDlgGeneric::~CDlgGeneric() = default;

void CDlgGeneric::Init(wxWindow* pPanel)
{
    InitBegin();
    AddPanel(pPanel);
    InitEnd();
}

void CDlgGeneric::InitBegin() { m_pSizer = new wxBoxSizer(wxVERTICAL); }

void CDlgGeneric::AddPanel(wxWindow* pPanel)
{
    if (!pPanel)
        tAssert(kHelperDialogsUnit, __LINE__, "pPanel!=NULL");
    m_pSizer->Add(pPanel, 1, wxEXPAND | wxALL, 2);
}

void CDlgGeneric::InitEnd()
{
    auto* pRow = new wxBoxSizer(wxHORIZONTAL);
    auto* pOK = new wxButton(this, wxID_OK, tLocText("DIALOG_OK"));
    pRow->Add(pOK, 0, wxALIGN_CENTRE | wxALL, 2);
    pRow->Add(new wxButton(this, wxID_CANCEL, tLocText("DIALOG_CANCEL")), 0, wxALIGN_CENTRE | wxALL, 2);
    m_pSizer->Add(pRow, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 2);
    pOK->SetDefault();
    pOK->SetFocus();
    SetSizer(m_pSizer);
}
