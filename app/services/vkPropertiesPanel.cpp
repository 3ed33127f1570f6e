#include "services/vkPropertiesPanel.h"

#include <algorithm>

#include "foundation/vkFormat.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkProperties.h"
#include "services/vkTextInput.h"

#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

namespace
{
enum
{
    COL_CATEGORY,
    COL_PROPERTY,
    COL_VALUE,
    COL_DEFAULT,
    COL_TYPE,
    COL_DESCRIPTION
};

std::wstring tFullName(const tcVar& var)
{
    return var.GetPath().empty() ? var.GetName() : var.GetPath() + L"/" + var.GetName();
}

// The folder chooser through the prompt layer; only an existing folder is
// an answer.
bool tChooseFolder(const std::wstring& sStart, std::wstring& sChosen)
{
    if (!tPromptMayAskFile())
        return false;
    tsPromptFileRequest request;
    request.eKind = tePromptFileKind::Folder;
    request.sTitle = L"Choose folder";
    request.sDefaultFolder = sStart;
    std::vector<std::wstring> aPaths;
    if (tPromptAskFile(request, aPaths) != wxID_OK || aPaths.empty() || !wxFileName::DirExists(aPaths[0]))
        return false;
    sChosen = aPaths[0];
    return true;
}

// Fits a column to its contents, but never narrower than its heading, so
// that no heading is cut.
void tFitColumn(wxListCtrl* pList, int nColumn)
{
    pList->SetColumnWidth(nColumn, wxLIST_AUTOSIZE);
    const int nContents = pList->GetColumnWidth(nColumn);
    pList->SetColumnWidth(nColumn, wxLIST_AUTOSIZE_USEHEADER);
    if (pList->GetColumnWidth(nColumn) < nContents)
        pList->SetColumnWidth(nColumn, nContents);
}

// Integers are typed with digit groups; they are stored without them.
std::wstring tStripIntegerSeparators(const std::wstring& s)
{
    std::wstring sOut;
    for (wchar_t c : s)
        if (c != L',' && c != L' ' && c != L'\t' && c != L'\r' && c != L'\n')
            sOut += c;
    return sOut;
}
}

std::wstring tPropertiesPanelDefaultText(int eType, const std::wstring& sText)
{
    switch (eType)
    {
    case tTYPE_BOOL: return tStrIsTrueHelper(sText.c_str()) ? L"ON" : L"OFF";
    case tTYPE_INTEGER:
    {
        const int n = tStringToInt(sText.c_str());
        if (n < 0)
            return sText;
        return tCommafyIntC((unsigned long long)n);
    }
    default: return sText;
    }
}

std::wstring tPropertiesPanelValueText(int eType, int eMetatype, const std::wstring& sValue)
{
    if (eMetatype == tMETATYPE_PASSWORD)
        return sValue.empty() ? std::wstring() : std::wstring(10, L'*');
    return tPropertiesPanelDefaultText(eType, sValue);
}

std::wstring tPropertiesPanelTypeText(int eType, int eMetatype)
{
    std::wstring s = eType == tTYPE_INTEGER ? std::wstring(L"Number") : tGetTypeName(teVarType(eType));
    const std::wstring sMeta = tGetMetatypeName(teMetatype(eMetatype));
    if (!sMeta.empty())
        s += L" (" + sMeta + L")";
    return s;
}

CPropertiesPanel::CPropertiesPanel(wxWindow* pParent, tcProperties* pProperties, const std::wstring& sPrefix,
                                   const wxSize& size, const std::wstring& sTitle)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, size, wxTAB_TRAVERSAL | wxBORDER_NONE),
      m_pProperties(pProperties), m_sPrefix(sPrefix)
{
    wxBoxSizer* pTop = new wxBoxSizer(wxVERTICAL);
    if (!sTitle.empty())
        pTop->Add(new wxStaticText(this, wxID_ANY, sTitle), 0, wxEXPAND | wxALL, 1);

    // Made at its least size, so that no layout before the first one of the
    // panel squeezes it.
    m_pList = new wxListCtrl(this, ID_PROPERTIESPANEL_LIST, wxDefaultPosition, FromDIP(wxSize(160, 90)),
                             wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxLC_SINGLE_SEL);
    const wchar_t* asColumns[] = {L"Category", L"Property", L"Value", L"Default", L"Type", L"Description"};
    for (int c = 0; c < 6; ++c)
        m_pList->InsertColumn(c, asColumns[c]);

    bool bAnyCategory = false;
    const unsigned nCount = m_pProperties ? m_pProperties->GetNumProperties() : 0;
    for (unsigned i = 0; i < nCount; ++i)
    {
        const tcProperty property = m_pProperties->GetProperty(i);
        const tcVar& var = property.GetVar();
        if (!m_sPrefix.empty() && var.GetPath().compare(0, m_sPrefix.size(), m_sPrefix) != 0)
            continue;
        const std::wstring sCategory = var.GetPath().substr(m_sPrefix.size());
        bAnyCategory = bAnyCategory || !sCategory.empty();
        const long nRow = m_pList->InsertItem(m_pList->GetItemCount(), sCategory);
        m_pList->SetItem(nRow, COL_PROPERTY, var.GetName());
        m_pList->SetItem(nRow, COL_VALUE, tPropertiesPanelValueText(var.GetType(), var.GetMetatype(), property.GetValue()));
        m_pList->SetItem(nRow, COL_DEFAULT, tPropertiesPanelDefaultText(var.GetType(), var.GetDefault()));
        m_pList->SetItem(nRow, COL_TYPE, tPropertiesPanelTypeText(var.GetType(), var.GetMetatype()));
        m_pList->SetItem(nRow, COL_DESCRIPTION, var.GetDescription());
        m_mapRows[nRow] = i;
    }
    if (bAnyCategory)
        tFitColumn(m_pList, COL_CATEGORY);
    else
        m_pList->SetColumnWidth(COL_CATEGORY, 0);
    for (int c : {COL_PROPERTY, COL_VALUE, COL_TYPE, COL_DESCRIPTION})
        tFitColumn(m_pList, c);
    m_pList->SetColumnWidth(COL_DEFAULT, 95);
    // Room for the list's scroll bars at the least: squeezed below them, the
    // toolkit complains on the terminal at every layout.
    m_pList->SetMinSize(FromDIP(wxSize(160, 90)));
    pTop->Add(m_pList, 1, wxEXPAND);
    SetSizer(pTop);

    m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CPropertiesPanel::OnListProperties, this);
    Bind(wxEVT_SIZE, &CPropertiesPanel::OnSize, this);
}

void CPropertiesPanel::OnSize(wxSizeEvent& event)
{
    // Never below the list's least size: a panel squeezed smaller (as a
    // dialog lays out its pages) clips the list instead.
    if (wxSizer* pSizer = GetSizer())
    {
        const wxSize least = pSizer->GetMinSize();
        const wxSize client = GetClientSize();
        pSizer->SetDimension(wxPoint(0, 0), wxSize(std::max(client.x, least.x), std::max(client.y, least.y)));
    }
    LayoutValueColumn();
    // Not skipped: the toolkit's own layout of the panel would squeeze the
    // list again.
    (void)event;
}

void CPropertiesPanel::LayoutValueColumn()
{
    wxWindowUpdateLocker freeze(m_pList);
    tFitColumn(m_pList, COL_VALUE);
    const int w = GetClientSize().x;
    if (w > 0 && m_pList->GetColumnWidth(COL_VALUE) > w / 4)
        m_pList->SetColumnWidth(COL_VALUE, w < 200 ? 50 : w / 4);
}

void CPropertiesPanel::OnListProperties(wxListEvent& event)
{
    EditRow(event.GetIndex());
}

void CPropertiesPanel::EditRow(long nRow)
{
    if (!m_pProperties)
        return;
    auto it = m_mapRows.find(nRow);
    if (it == m_mapRows.end())
        return;
    const unsigned nIndex = it->second;
    const tcVar var = m_pProperties->GetPropertyVar(nIndex);
    const std::wstring sOld = m_pProperties->GetPropertyValue(nIndex);
    std::wstring sNew;

    if (var.GetType() == tTYPE_BOOL)
    {
        const bool bOld = tStrIsTrueHelper(sOld.c_str());
        tcControlDescCheckbox desc(tFullName(var), bOld);
        std::vector<tsTextInputField> aFields{tsTextInputField(&desc)};
        std::wstring sIntro = L"Modify value: " + tFullName(var);
        if (!var.GetDescription().empty())
            sIntro += L"\n" + var.GetDescription();
        // Over the panel's own dialog: without a parent the box is made
        // transient for the main window, and a window manager keeps it
        // behind the modal dialog it came from, out of the user's reach.
        if (!tShowTextInputDialog(wxGetTopLevelParent(this), aFields, sIntro.c_str(), L"Modify value"))
            return;
        const bool bNew = aFields[0].m_sResult == L"1";
        if (bNew == bOld)
            return;
        sNew = bNew ? L"1" : L"0";
    }
    else if (var.GetMetatype() == tMETATYPE_FOLDER)
    {
        if (!tChooseFolder(sOld, sNew))
            return;
    }
    else
    {
        const bool bPassword = var.GetMetatype() == tMETATYPE_PASSWORD;
        std::wstring sMessage = wxString::Format(L"Enter new value (%s)", var.GetName()).ToStdWstring();
        if (!var.GetDescription().empty())
            sMessage += L"\n" + var.GetDescription();
        // A password is never shown: the prompt starts empty and masked.
        if (!vkGetTextFromUser(sNew, sMessage, L"Enter new value", bPassword ? std::wstring() : sOld, this, -1, -1,
                               true, var.GetType() == tTYPE_STRING && !bPassword, false, true, bPassword))
            return;
    }

    wxWindowUpdateLocker freeze(m_pList);
    if (var.GetType() == tTYPE_INTEGER)
        sNew = tStripIntegerSeparators(sNew);
    m_pProperties->SetPropertyValue(nIndex, sNew);
    const tcVar changed = m_pProperties->GetPropertyVar(nIndex);
    // A copy: a listener may change the list.
    const auto aListeners = m_aChangeListeners;
    for (const auto& pListener : aListeners)
        if (pListener && *pListener)
            (*pListener)(changed);
    m_pList->SetItem(nRow, COL_VALUE,
                     tPropertiesPanelValueText(changed.GetType(), changed.GetMetatype(),
                                               m_pProperties->GetPropertyValue(nIndex)));
}
