/*
 * Builds a panel with an icon button and a text field, then places both by hand at each size
 * event. The icon's size decides the split, so an icon that could not be loaded leaves the button
 * 0 by 0 and the field starting at 4.
 */
#include "options/vkSearchBox.h"

#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "options/vkFieldEditControl.h"
#include "services/vkImages.h"

#include <wx/bmpbuttn.h>

wxBEGIN_EVENT_TABLE(CSearchBox, wxPanel)
    EVT_SIZE(CSearchBox::OnSize)
wxEND_EVENT_TABLE()

CSearchBox::CSearchBox(wxWindow* pParent, wxWindowID idText, wxWindowID idButton)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_SIMPLE)
{
    const wxString sIcon = tPathCombine(g_sDataPath, "Images/SearchIcon.png");
    m_Icon = tLoadPNG(sIcon.ToStdWstring());
    if (!m_Icon.IsOk())
        vkLog(L"CSearchBox: cannot read %s", sIcon.wc_str());
    m_pButton = new wxBitmapButton(this, idButton, m_Icon, wxDefaultPosition, wxDefaultSize,
                                   wxBORDER_NONE | wxBU_EXACTFIT);
    // Replace-as-you-type works while the user types a search text too.
    m_pText = new CTextCtrl(this, idText, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER, true);
}

CSearchBox::~CSearchBox() = default;

void CSearchBox::OnSize(wxSizeEvent&)
{
    Layout();
    const wxSize client = GetClientSize();
    if (client.GetWidth() < 1)
        return;
    const int nIconWidth = m_Icon.IsOk() ? m_Icon.GetWidth() : 0;
    const int nIconHeight = m_Icon.IsOk() ? m_Icon.GetHeight() : 0;
    m_pButton->SetSize(2, (client.GetHeight() - nIconHeight) / 2, nIconWidth, nIconHeight);
    // With a 16-pixel icon in a box 200 wide, the field starts at 20 and is 200 - 16 - 4 = 180
    // wide, ending at the right edge.
    m_pText->SetSize(nIconWidth + 4, 0, client.GetWidth() - nIconWidth - 4, client.GetHeight());
}
