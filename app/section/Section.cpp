#include "section/Section.h"

#include "foundation/vkLog.h"
#include "shell/KelvoniLexFrm.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"

#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

// A virtual list of the section's headwords: rows are read on demand, so a
// section of any size opens at once.
class CSectionList : public wxListCtrl
{
public:
    CSectionList(wxWindow* pParent, tcNode* pSection)
        : wxListCtrl(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                     wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL | wxLC_NO_HEADER),
          m_pSection(pSection)
    {
        AppendColumn(L"", wxLIST_FORMAT_LEFT, 400);
        SetItemCount(pSection ? static_cast<long>(pSection->GetNumChildren()) : 0);
    }
    wxString OnGetItemText(long nItem, long) const override
    {
        if (!m_pSection || nItem < 0 || nItem >= static_cast<long>(m_pSection->GetNumChildren()))
            return wxString();
        auto* pEntry = dynamic_cast<tcEntry*>(m_pSection->GetChild(static_cast<int>(nItem)));
        const wchar_t* s = pEntry ? pEntry->GetLemmaSign() : nullptr;
        return s ? wxString(s) : wxString();
    }

private:
    tcNode* m_pSection;
};

namespace
{
std::wstring tSectionName(tcNode* pSection)
{
    const wchar_t* s = pSection ? pSection->GetAttributeSByID(1) : nullptr;
    return s ? s : L"";
}
}

CSection::CSection(CFrameWindow* pFrame, wxWindowID nID, tcDocument* pDoc, tcNode* pSection)
    : CWQWindow(pFrame, nID, wxDefaultPosition, wxDefaultSize,
                wxTAB_TRAVERSAL | wxBORDER_NONE, "section"),
      m_pFrame(pFrame), m_pDoc(pDoc), m_pSection(pSection)
{
    const std::wstring sName = tSectionName(pSection);
    const unsigned nEntries = pSection ? pSection->GetNumChildren() : 0;
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    m_pTitle = new wxStaticText(this, wxID_ANY, wxString::Format(L"%ls (%u)", sName.c_str(), nEntries));
    m_pList = new CSectionList(this, pSection);
    pSizer->Add(m_pTitle, 0, wxALL, 4);
    pSizer->Add(m_pList, 1, wxEXPAND);
    SetSizer(pSizer);
    vkLog(L"Section window opened: %s, %u entries", sName.c_str(), nEntries);
}

CSection::~CSection() = default;

int CSection::GetWindowType()
{
    return WQWINDOW_SECTION;
}

void CSection::OnWQSetFocus()
{
}
