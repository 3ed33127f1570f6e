/*
 * Builds the duplicate finder window and turns the match groups in g_DupMatchGroups into rows of a
 * virtual list. InitDupFinder closes an earlier dialog, sets the document, creates and shows the
 * new dialog and then runs DoFind; "Re-apply" runs DoFind again in the same window. UpdateList
 * builds the rows and hands them to the list, which answers the control's paint requests from
 * them. The rows keep bare entry pointers that can outlast their entries, so a pointer is looked
 * up in g_DupEntries before it is used.
 */
#include "search/DlgDupFinder.h"

#include "search/vkDupFinder.h"

#include "settings/vkAppProperties.h"
#include "services/vkPropertiesPanel.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "model/vkNodeSet.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttribute.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkSpecialType.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace
{
const wchar_t* const kDupFinderHelp =
    L"[Terminology] This tool helps you to find possible duplicate entries. It works in conjunction with Filter "
    L"(F5), and applies itself as a filter (you can use standard filter controls to help work through results, "
    L"e.g. 'Go to next', 'Tag all' etc.). After changing any of the above settings, please click 'Re-apply'. NB: "
    L"Please use with caution; there may be false positives (e.g. different concepts sharing terms, or false "
    L"positives due to looseness of chosen settings, etc.).";

// The panel makes its columns from this list and UpdateList fills its cells from it, so both
// depend on getting the same attributes in the same order. A document that is no term document
// gives an empty list, which leaves the five fixed columns.
std::vector<tcAttribute*> TermAttributes(tcDocument* pDoc)
{
    std::vector<tcAttribute*> a;
    if (tIsTermDocument(pDoc))
        tFindSpecialAttributes(pDoc, SPECIAL_TERM_TERM, a);
    return a;
}
}

// ---- the dialog ----

CDlgDupFinder::CDlgDupFinder(wxWindow* pParent, CDupFinderController* pController)
    : wxDialog(pParent, wxID_ANY, L"Duplicate Finder [beta]", wxDefaultPosition, wxSize(800, 600),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER),
      m_pController(pController)
{
    tcDebugInfo trace("CDlgDupFinder");
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    m_pPanel = new CDupFinderPanel(this, pController);
    pSizer->Add(m_pPanel, 1, wxEXPAND);
    // In a modeless dialog the standard handling of wxID_OK hides the window without destroying
    // it, so the controller's pointer to the dialog stays good until DoneDupFinder.
    auto* pClose = new wxButton(this, wxID_OK, tLocText("DIALOG_CLOSE"));
    pSizer->Add(pClose, 0, wxALIGN_CENTRE_HORIZONTAL);
    pClose->SetDefault();
    pClose->SetFocus();
    SetSizer(pSizer);
    Centre(wxBOTH);
    vkLog(L"CDlgDupFinder");
}

CDlgDupFinder::~CDlgDupFinder()
{
    vkLog(L"~CDlgDupFinder");
    // The panel is a child window and wxWidgets destroys it with the dialog, so the pointer is
    // cleared here and not deleted.
    m_pPanel = nullptr;
}

// ---- the result list ----

CDupFinderListCtrl::CDupFinderListCtrl(wxWindow* pParent)
    : wxListCtrl(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_VIRTUAL)
{
    // One attribute serves all grey rows, as OnGetItemAttr hands out its address and not a copy.
    m_Grey.SetBackgroundColour(wxColour(220, 220, 220));
}

// The rows are in place before the count is set, because a virtual list asks for its texts by
// index as soon as it paints.
void CDupFinderListCtrl::SetRows(std::vector<tsRow> aRows)
{
    DeleteAllItems();
    m_aRows = std::move(aRows);
    SetItemCount(static_cast<long>(m_aRows.size()));
    Refresh();
}

tcNode* CDupFinderListCtrl::GetRowEntry(long nRow) const
{
    if (nRow < 0 || static_cast<size_t>(nRow) >= m_aRows.size())
        return nullptr;
    // The pointer comes back as stored and may belong to a deleted entry; the caller has to find
    // it in g_DupEntries before using it.
    return m_aRows[static_cast<size_t>(nRow)].pEntry;
}

// The control calls this for the cells it paints. An index or column outside the stored rows gives
// an empty text, so a row may hold fewer cells than there are columns.
wxString CDupFinderListCtrl::OnGetItemText(long nItem, long nColumn) const
{
    if (nItem < 0 || static_cast<size_t>(nItem) >= m_aRows.size() || nColumn < 0)
        return wxString();
    const std::vector<wxString>& aCells = m_aRows[static_cast<size_t>(nItem)].aCells;
    return static_cast<size_t>(nColumn) < aCells.size() ? aCells[static_cast<size_t>(nColumn)] : wxString();
}

wxItemAttr* CDupFinderListCtrl::OnGetItemAttr(long nItem) const
{
    // Null means the default look, which rows of even-numbered groups get.
    if (nItem < 0 || static_cast<size_t>(nItem) >= m_aRows.size() || !m_aRows[static_cast<size_t>(nItem)].bGrey)
        return nullptr;
    return &m_Grey;
}

// ---- the panel ----

CDupFinderPanel::CDupFinderPanel(wxWindow* pParent, CDupFinderController* pController)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL), m_pController(pController)
{
    tcDebugInfo trace("CDupFinderPanel");
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    auto* pList = new CDupFinderListCtrl(this);
    pList->AppendColumn(L"#", wxLIST_FORMAT_LEFT, 30);
    pList->AppendColumn(L"#/#", wxLIST_FORMAT_LEFT, 30);
    pList->AppendColumn(L"Dup-match-string", wxLIST_FORMAT_LEFT, 300);
    pList->AppendColumn(L"EntryID", wxLIST_FORMAT_LEFT, 45);
    pList->AppendColumn(L"Created", wxLIST_FORMAT_LEFT, 60);
    // Term attribute j gets column 5 + j. The columns are made once, here, so the controller must
    // have its document before the dialog is created. An attribute without an owner still gets a
    // column, with an empty heading, so that the later ones don't shift.
    for (tcAttribute* pAttr : TermAttributes(pController ? pController->GetDocument() : nullptr))
    {
        tcElement* pOwner = pAttr->GetOwnerElement();
        pList->AppendColumn(pOwner ? pOwner->GetName() : L"", wxLIST_FORMAT_LEFT, 120);
    }
    pSizer->Add(pList, 2, wxEXPAND);
    // "List" and "Apply" are the keys by which GetDuplicateListCtrl and OnCommandGeneric find
    // these controls again.
    m_ControlMap.AddControl(pList, L"List");
    pList->Bind(wxEVT_LIST_ITEM_SELECTED, &CDupFinderPanel::OnListItemSelected, this);

    auto* pApply = new wxButton(this, wxID_ANY, L"Re-apply");
    m_ControlMap.AddControl(pApply, L"Apply");
    pSizer->Add(pApply, 0);
    pApply->Bind(wxEVT_BUTTON, &CDupFinderPanel::OnCommandGeneric, this);

    tDeclareDupFinderOptions();
    pSizer->Add(new CPropertiesPanel(this, tGetAppProperties(), L"/DuplicateFinder"), 1, wxEXPAND);

    auto* pHelp = new wxTextCtrl(this, wxID_ANY, kDupFinderHelp, wxDefaultPosition, wxSize(-1, 90),
                                 wxTE_MULTILINE | wxTE_READONLY | wxBORDER_STATIC);
    pSizer->Add(pHelp, 0, wxEXPAND);
    SetSizer(pSizer);
    vkLog(L"CDupFinderPanel");
}

CDupFinderPanel::~CDupFinderPanel() { vkLog(L"~CDupFinderPanel"); }

CDupFinderListCtrl* CDupFinderPanel::GetDuplicateListCtrl() const
{
    // Null when the name is missing or belongs to another kind of control; the callers test for
    // it.
    return dynamic_cast<CDupFinderListCtrl*>(m_ControlMap.GetControlByName(L"List"));
}

void CDupFinderPanel::OnListItemSelected(wxListEvent& event)
{
    tcDebugInfo trace("OnListItemSelected");
    CDupFinderListCtrl* pList = GetDuplicateListCtrl();
    if (!pList)
        return;
    const long nRow = event.GetIndex();
    if (nRow < 0 || nRow >= pList->GetItemCount())
        return;
    // Only compared with the set until the set has confirmed it.
    tcNode* pEntry = pList->GetRowEntry(nRow);
    if (g_DupEntries.NodeInSet(pEntry))
        Evt_SelectEntry.Trigger(nullptr, pEntry);
    else
        vkLogVisibleWarning(L"Warning: Entry appears to have been deleted");
}

void CDupFinderPanel::OnCommandGeneric(wxCommandEvent& event)
{
    tcDebugInfo trace("OnCommandGeneric");
    wxWindow* pApply = m_ControlMap.GetControlByName(L"Apply");
    if (pApply && event.GetId() == pApply->GetId() && m_pController)
        m_pController->DoFind();
}

// ---- the controller's window side ----

CDupFinderPanel* CDupFinderController::GetPanel() const { return m_pDialog ? m_pDialog->GetPanel() : nullptr; }

void CDupFinderController::InitDupFinder(wxWindow* pParent, tcDocument* pDoc)
{
    tcDebugInfo trace("InitDupFinder");
    vkLog(L"InitDupFinder");
    DoneDupFinder();
    // Set before the dialog is made, as the panel's constructor asks the controller for the
    // document to lay out its columns.
    m_pDoc = pDoc;
    m_pDialog = new CDlgDupFinder(pParent, this);
    m_pDialog->Show();
    DoFind();
}

void CDupFinderController::DoneDupFinder()
{
    vkLog(L"DoneDupFinder");
    if (!m_pDialog)
        return;
    // wxWidgets delays the deletion of a top-level window, so the pointer is cleared at once;
    // GetPanel then gives null and a second call does nothing.
    m_pDialog->Destroy();
    m_pDialog = nullptr;
}

// Groups of 3, 1 and 2 entries give five rows: "1/3" to "3/3" as group 1 in grey, then "1/2" and
// "2/2" as group 2 without grey.
void CDupFinderController::UpdateList()
{
    tcDebugInfo trace("UpdateList");
    CDupFinderPanel* pPanel = GetPanel();
    CDupFinderListCtrl* pList = pPanel ? pPanel->GetDuplicateListCtrl() : nullptr;
    if (!pList)
        return;
    wxBusyCursor busy;
    pList->Freeze();
    const std::vector<tcAttribute*> aTerms = TermAttributes(m_pDoc);
    // With two term attributes a row has 7 cells, the terms in cells 5 and 6.
    const size_t nColumns = 5 + aTerms.size();
    std::vector<CDupFinderListCtrl::tsRow> aRows;
    std::vector<tcNode*> aNodes;
    int nGroup = 1;
    for (const auto& group : g_DupMatchGroups)
    {
        const int n = static_cast<int>(group.second.size());
        // A single entry has no duplicate. It is skipped before nGroup is raised, so the shown
        // numbers have no gaps and the grey bands keep alternating.
        if (n < 2)
            continue;
        int i = 1;
        for (tcNode* pEntry : group.second)
        {
            CDupFinderListCtrl::tsRow& row = aRows.emplace_back();
            row.pEntry = pEntry;
            row.bGrey = nGroup % 2 == 1;
            row.aCells.resize(nColumns);
            // The number and the match string stand only in the group's first row, so that the
            // rows below read as one block.
            if (i == 1)
            {
                row.aCells[0] = wxString::Format("%d", nGroup);
                row.aCells[2] = group.first;
            }
            row.aCells[1] = wxString::Format("%d/%d", i, n);
            // The entry is used only when the set still holds it; otherwise the row keeps its
            // place in the group and shows "<deleted>".
            if (g_DupEntries.NodeInSet(pEntry))
            {
                row.aCells[3] = wxString::Format("%d", int(pEntry->GetID()));
                if (tcElement* pType = pEntry->GetElement())
                    for (unsigned a = 0; a < pType->GetNumAttributes(); ++a)
                    {
                        tcAttribute* pAttr = pType->GetAttribute(static_cast<int>(a));
                        // The first attribute with the created-date default fills the cell; an
                        // entry type without one leaves it empty.
                        if (pAttr && pAttr->GetDefaultType() == ATTRDEF_DATECREATED)
                        {
                            row.aCells[4] = pEntry->GetAttributeDisplayAsString(pAttr, L",");
                            break;
                        }
                    }
                // An entry can hold several terms of one kind; the texts "cat" and "dog" become
                // "cat,dog" in one cell.
                for (size_t j = 0; j < aTerms.size(); ++j)
                {
                    tcElement* pOwner = aTerms[j]->GetOwnerElement();
                    if (!pOwner)
                        continue;
                    // The vector is reused for all entries and attributes, so the nodes of the
                    // search before are dropped first.
                    aNodes.clear();
                    pEntry->FindDescendantsOfElementType(pOwner->GetID(), aNodes);
                    std::wstring sJoined;
                    for (tcNode* pNode : aNodes)
                    {
                        if (!sJoined.empty())
                            sJoined += L",";
                        sJoined += pNode->GetAttributeDisplayAsString(aTerms[j], L",");
                    }
                    row.aCells[5 + j] = sJoined;
                }
            }
            else
                row.aCells[3] = L"<deleted>";
            ++i;
        }
        ++nGroup;
    }
    pList->SetRows(std::move(aRows));
    pList->Thaw();
}
