// The section window's side of the format panel: the sort-by attribute, the
// label-set controls the panel shows, their repair against the schema, and
// what a changed format setting sets off.
#include "section/Section.h"

#include "panels/Section_Format.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEntity.h"
#include "services/vkLoadGuards.h"

#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/utils.h>

namespace
{
// Null without a document or without a DTD. Callers treat that as a schema with no lists and no
// label sets.
tcDTD* tSectionFormatDTD(CSection* pSection)
{
    return pSection->GetDocument() ? pSection->GetDocument()->GetDTD() : nullptr;
}
}

CFormat* CSection::NewFormatPanel()
{
    // The notebook is the parent window and so destroys the panel. Until this runs m_pFormat is
    // null, which the other methods test for.
    m_pFormat = new CFormat(this, m_pNotebook, -1, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    return m_pFormat;
}

void CSection::FormatPanelRefresh()
{
    vkLog(L"CSection::FormatPanelRefresh");
    if (m_pFormat)
        m_pFormat->Refresh();
}

// Expects "Element::Attribute" and looks both names up in the DTD. Text that does not resolve
// clears the sort attribute; a failed load returns earlier and keeps the old one.
void CSection::OnSortBy(const std::wstring& sText)
{
    tcDebugInfo di("OnSortBy");
    wxBusyCursor busy;
    // Every entry must be there to be sorted by an attribute's values.
    if (tRequestLoadAll(nullptr) <= 0)
        return;
    m_pIndexByAttribute = nullptr;
    const size_t nSeparator = sText.find(L"::");
    tcDTD* pDTD = tSectionFormatDTD(this);
    if (nSeparator != std::wstring::npos && pDTD)
    {
        // For "Sense::POS" the separator is at 5, so the element is characters 0 to 4 and the
        // attribute starts at 7.
        const std::wstring sElement = sText.substr(0, nSeparator);
        const std::wstring sAttribute = sText.substr(nSeparator + 2);
        if (tcElement* pElement = pDTD->FindElementByName(sElement))
            if (tcAttribute* pAttr = pElement->FindAttributeByName(sAttribute.c_str()))
                m_pIndexByAttribute = pAttr;
    }
    RefreshEverything();
}

// Refills the choice and settles the stored index. This works without the panel too, so the
// setting is repaired even when no control exists.
void CSection::Rebuild_FormatLabelSetR(int nIndex)
{
    vkLog(L"CSection::Rebuild_FormatLabelSetR(%d)", nIndex);
    tcDTD* pDTD = tSectionFormatDTD(this);
    const int nSets = pDTD ? static_cast<int>(pDTD->GetNumRefLabelSets()) : 0;
    wxChoice* pChoice = m_pFormat ? m_pFormat->m_pReferenceLabelSet : nullptr;
    if (pChoice)
    {
        pChoice->Clear();
        for (int i = 0; i < nSets; ++i)
        {
            tcRefLabelSet* pSet = pDTD->GetRefLabelSet(i);
            // A set without a name still gets a row, so that row numbers equal set indexes.
            pChoice->Append(pSet && pSet->GetName() ? pSet->GetName() : L"");
        }
    }
    // Any value of -2 or below means keep the stored index; other values replace it.
    if (nIndex <= -2)
        nIndex = m_FormatSettings.nReferenceLabelSet;
    else
        m_FormatSettings.nReferenceLabelSet = nIndex;
    // Catches a stored index that the schema no longer covers as well as -1. With 3 sets, a stored
    // 5 becomes 0.
    if (nIndex < 0 || nIndex >= nSets)
    {
        m_FormatSettings.nReferenceLabelSet = 0;
        nIndex = 0;
    }
    // With no sets the index is 0 but there is no row to select.
    if (pChoice && pChoice->GetCount() > 0)
        pChoice->SetSelection(nIndex);
}

void CSection::Rebuild_FormatLabelSets()
{
    vkLog(L"CSection::Rebuild_FormatLabelSets");
    if (!m_pFormat || !m_pFormat->m_pLists)
        return;
    wxListCtrl* pLists = m_pFormat->m_pLists;
    pLists->DeleteAllItems();
    m_pFormat->m_pLabelSets->DeleteAllItems();
    // Both marks are reset because the rows they referred to are gone; the test at the end also
    // depends on it.
    m_pFormat->m_nSelectedList = -1;
    m_pFormat->m_nSelectedLabelSet = -1;
    tcDTD* pDTD = tSectionFormatDTD(this);
    // Without a DTD the loop does not run and both lists stay empty.
    for (unsigned i = 0; pDTD && i < pDTD->GetNumLists(); ++i)
    {
        tcAttrList* pList = pDTD->GetAttrList(static_cast<int>(i));
        pLists->InsertItem(static_cast<long>(i), pList && pList->GetName() ? pList->GetName() : L"");
    }
    if (pLists->GetItemCount() == 0)
        return;
    pLists->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    // The selection event does it, unless the row was selected already.
    if (m_pFormat->m_nSelectedList != 0)
        m_pFormat->SelectList(0);
}

// Makes the stored choice for each attribute list fit the schema. Choices are kept by list ID, not
// by position, so they survive reordered lists.
void CSection::CheckSelectedLabelSetValidity()
{
    vkLog(L"CSection::CheckSelectedLabelSetValidity");
    tcDTD* pDTD = tSectionFormatDTD(this);
    tcLSMap& map = m_FormatSettings.mapLabelSets;
    for (unsigned i = 0; pDTD && i < pDTD->GetNumLists(); ++i)
    {
        tcAttrList* pList = pDTD->GetAttrList(static_cast<int>(i));
        if (!pList)
            continue;
        const int nID = static_cast<int>(pList->GetID());
        const int nSets = static_cast<int>(pList->GetNumLabelSets());
        const int nIndex = map.Get(nID);
        // -1 is a valid stored value and is kept. With 3 sets, an unset choice or a 5 becomes 0;
        // with no sets, a 0 becomes -1.
        if (!map.IsSet(nID) || nIndex < -1 || nIndex >= nSets)
            map.Set(nID, nSets > 0 ? 0 : -1);
    }
}

// The argument is ignored, so every change takes the same path. The settings are saved before the
// controls are refreshed.
void CSection::OnFormatSettingsChanged(int)
{
    tcDebugInfo di("OnFormatSettingsChanged");
    UpdateToolbar2Status();
    SavePerDatasourceSettings();
    RefreshControls(true, true, false, true);
}
