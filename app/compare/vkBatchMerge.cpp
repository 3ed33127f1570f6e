/*
 * Builds the batch-merge page and keeps its check boxes and m_Options in step. Init creates the
 * controls from the current options, OnCheck writes each click back, and OnDoBatchMerge hands the
 * options to the dialog, which does the merging. The options, not the boxes, are what the batch is
 * given, so a change to a box has to reach m_Options too.
 */
#include "compare/vkBatchMerge.h"
#include "compare/vkDlgCompare.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "gui/vkUIControlMap.h"
#include "foundation/vkLocalisation.h"
#include "services/vkPrivileges.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

wxBEGIN_EVENT_TABLE(CBatchMerge, wxPanel)
    EVT_CHECKBOX(ID_CMP_SELECTION, CBatchMerge::OnCheck)
    EVT_CHECKBOX(ID_CMP_ADDALL, CBatchMerge::OnCheck)
    EVT_CHECKBOX(ID_CMP_REPLACEALL_ALWAYS, CBatchMerge::OnCheck)
    EVT_CHECKBOX(ID_CMP_REPLACEALL, CBatchMerge::OnCheck)
    EVT_CHECKBOX(ID_CMP_MERGEALL, CBatchMerge::OnCheck)
    EVT_BUTTON(ID_CMP_DOBATCHMERGE, CBatchMerge::OnDoBatchMerge)
wxEND_EVENT_TABLE()

CBatchMerge::CBatchMerge(CDlgCompare* pDialog, wxWindow* pParent) : wxPanel(pParent, wxID_ANY), m_pDialog(pDialog) {}

void CBatchMerge::Init(tcDocument* pDoc)
{
    tcDebugInfo debug("Init");
    // Without a document the page stays empty and the control pointers stay null, a state OnCheck
    // allows for.
    if (tSoftAssert(pDoc != nullptr, __FILE__, __LINE__, "pDoc!=NULL"))
        return;
    // Each box starts from its option, so with the defaults only the add box is ticked. The
    // controls are children of this panel, which destroys them.
    auto check = [this](int nID, const char* sKey, bool bValue) {
        auto* p = new wxCheckBox(this, nID, tLocText(sKey));
        p->SetValue(bValue);
        return p;
    };
    m_pSelectionCheck = check(ID_CMP_SELECTION, "MERGE_SELECTION", m_Options.bSelection);
    m_pAddAllCheck = check(ID_CMP_ADDALL, "MERGE_ADDALL", m_Options.bAddAll);
    m_pReplaceAllAlwaysCheck = check(ID_CMP_REPLACEALL_ALWAYS, "MERGE_REPLACEALL_ALWAYS", m_Options.bReplaceAllAlways);
    m_pReplaceAllCheck = check(ID_CMP_REPLACEALL, "MERGE_REPLACEALL", m_Options.bReplaceAll);
    m_pMergeAllCheck = check(ID_CMP_MERGEALL, "MERGE_MERGEALL", m_Options.bMergeAll);
    m_pDoBatchMergeButton = new wxButton(this, ID_CMP_DOBATCHMERGE, tLocText("MERGE_DOBATCHMERGE"));
    // The event table has no entry for this button, so its click travels up to the parent windows.
    auto* pScript = new wxButton(this, ID_CMP_SCRIPT, L"Script ...");
    std::map<int, wxWindow*> aControls{{ID_CMP_SCRIPT, pScript}};
    tApplyButtonImages(g_sDataPath.ToStdWstring() + L"/Images/Menu/", std::map<int, std::wstring>{{ID_CMP_SCRIPT, L"Code.png"}},
                       aControls);
    auto* pText = new wxStaticText(
        this, wxID_ANY, L"Run a script on the open document(s). Lua signature: function Compare(DOCLeft,DOCRight) ... end");

    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(m_pSelectionCheck, 0, wxALL, 2);
    pSizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 2);
    // The casts give the list one element type; check boxes and a button would not deduce to a
    // common one.
    for (wxWindow* p : {static_cast<wxWindow*>(m_pAddAllCheck), static_cast<wxWindow*>(m_pReplaceAllAlwaysCheck),
                        static_cast<wxWindow*>(m_pReplaceAllCheck), static_cast<wxWindow*>(m_pMergeAllCheck),
                        static_cast<wxWindow*>(m_pDoBatchMergeButton)})
        pSizer->Add(p, 0, wxALL, 2);
    pSizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 2);
    pSizer->Add(pText, 0, wxALL, 2);
    pSizer->Add(pScript, 0, wxALL, 2);
    SetSizer(pSizer);
    // The batch can both change entries and add new ones, so both rights are needed. They are read
    // once, when the page is built.
    m_pDoBatchMergeButton->Enable(tMayEditEntries(pDoc) && tMayCreateEntries(pDoc));
}

void CBatchMerge::OnCheck(wxCommandEvent& event)
{
    const bool b = event.IsChecked();
    struct tsBox
    {
        int nID;
        bool* pField;
        wxCheckBox* pBox;
    } aExclusive[] = {{ID_CMP_REPLACEALL_ALWAYS, &m_Options.bReplaceAllAlways, m_pReplaceAllAlwaysCheck},
                      {ID_CMP_REPLACEALL, &m_Options.bReplaceAll, m_pReplaceAllCheck},
                      {ID_CMP_MERGEALL, &m_Options.bMergeAll, m_pMergeAllCheck}};
    switch (event.GetId())
    {
    case ID_CMP_SELECTION:
        m_Options.bSelection = b;
        return;
    case ID_CMP_ADDALL:
        m_Options.bAddAll = b;
        return;
    default:
        break;
    }
    // The three actions on differing pairs exclude one another.
    for (tsBox& box : aExclusive)
    {
        // Ticking ReplaceAll while MergeAll is set leaves bReplaceAll true and bMergeAll false.
        // Unticking the active box leaves all three false, so no action is forced.
        if (box.nID == event.GetId())
            *box.pField = b;
        else
        {
            *box.pField = false;
            // SetValue sends no check-box event, so OnCheck is not entered again.
            if (box.pBox)
                box.pBox->SetValue(false);
        }
    }
}

void CBatchMerge::OnDoBatchMerge(wxCommandEvent&)
{
    if (tPromptMessageBox(tLocText("MERGE_BATCH_AREYOUSURE"), tLocText("MESSAGETITLE_CONFIRM"),
                          wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, wxNO) == wxYES &&
        m_pDialog)
        m_pDialog->DoBatchMerge(m_Options);
}
