/*
 * Runs the modal dialog that edits the cross-references held by one tcReferences node. The user
 * picks an entry of a section, and optionally a sense inside it, and the buttons or double clicks
 * add, remove, reorder or retype references. Edits go straight into the node, then the reference
 * list and HTML preview are refreshed and ChangesMade marks the document dirty, so closing the
 * dialog undoes nothing. A list row number doubles as an index into vectors of nodes and IDs, so
 * rows and vectors have to change together. tRefEditAfterNodeAdded opens the dialog for a new node
 * and notifies the rest of the program once it has closed.
 */
#include "tree/RefEdit.h"

#include "model/vkHighlight.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAutoNumber.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEntity.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkRefCache.h"
#include "model/vkReference.h"
#include "model/vkTextNode.h"
#include "model/vkValueHelpers.h"
#include "options/vkFieldEditControl.h"
#include "settings/vkOptions.h"
#include "settings/vkShortcuts.h"
#include "preview/vkEntry2HTML.h"
#include "preview/vkHTMLPage.h"
#include "preview/vkHtmlProvider.h"
#include "services/vkEntryHelpers.h"
#include "services/vkSectionFace.h"
#include "services/vkDisplayHelpers.h"
#include "services/vkLoadGuards.h"
#include "services/vkFrameFace.h"
#include "services/vkUsageLog.h"
#include "tree/vkEditHelpers.h"
#include "tree/vkStressTestStack.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>

// Set by the dialog constructor while stress tests run, and deleted and cleared by the destructor.
// A non-null value keeps a further tester from being registered.
tcStressTest_RefEdit* g_pStressTestRefEdit = nullptr;

namespace
{
wxString RefLoc(const char* sKey) { return wxString(tLocText(sKey)); }

std::string ToUTF8(const wxString& s)
{
    const wxScopedCharBuffer b = s.utf8_str();
    return std::string(b.data(), b.length());
}

// A homonym number of 0 means the entry has none and adds nothing; number 2 gives " [2]".
wxString HomSuffix(tcEntry* pEntry)
{
    const int n = pEntry->GetHomNum();
    return n ? wxString::Format(L" [%d]", n) : wxString();
}

wxFont ListFont()
{
    wxString sFace;
    // The system GUI font size is the fallback, used when there is no UI configuration or its size
    // is not positive.
    int nSize = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize();
    if (!g_Options.m_aUIConfig.empty())
    {
        const tsUIConfig& ui = GetUIConfig(g_Options, g_guidUIItemDefault);
        sFace = ui.m_sFont;
        // The cast drops the fraction, so a configured size of 9.75 becomes 9.
        if (ui.m_fSize > 0)
            nSize = static_cast<int>(ui.m_fSize);
    }
    return wxFont(nSize, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, sFace,
                  static_cast<wxFontEncoding>(vkGetEncoding(g_nEncoding)));
}
}

// Entry list ---------------------------------------------------------------------

CEntryList::CEntryList(tcLanguage* pSection, wxWindow* pParent, wxWindowID id)
    : wxListCtrl(pParent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL),
      m_pSection(pSection)
{
    // The control is created as a virtual list: it stores no row text and asks OnGetItemText for
    // what it has to draw. It therefore needs only a column and an item count.
    InsertColumn(0, RefLoc("EDITREFERENCE_ENTRIES"), wxLIST_FORMAT_LEFT, 500);
    SetItemCount(pSection ? pSection->GetNumEntries() : 0);
}

CEntryList::~CEntryList() = default;

// Refresh is needed because the control holds no text of its own. Switching between two sections
// with the same number of entries would otherwise leave the old rows on screen.
void CEntryList::SetCurrentSection(tcLanguage* pSection)
{
    m_pSection = pSection;
    SetItemCount(pSection ? pSection->GetNumEntries() : 0);
    Refresh();
}

// Called by the list control while it paints, so it must cope with any row. The range is checked
// against the section and not the stored item count, because the section may have changed since
// the count was set. An entry without a headword or homonym number shows as "-", so the row stays
// visible.
wxString CEntryList::OnGetItemText(long nRow, long) const
{
    if (!m_pSection || nRow < 0 || nRow >= m_pSection->GetNumEntries())
        return wxString();
    tcEntry* pEntry = m_pSection->GetEntry(static_cast<int>(nRow));
    if (!pEntry || !pEntry->GetElement())
        return wxString();
    wxString s = wxString(pEntry->GetLemmaSignL()) + HomSuffix(pEntry);
    return s.empty() ? wxString(L"-") : s;
}

// Size -----------------------------------------------------------------------------

wxSize tRefEditDefaultSizeFor(int nScreenWidth, int nScreenHeight)
{
    // Takes seven eighths of the screen with a floor of 640 by 440. A 1920 by 1080 screen gives
    // 1680 by 945. On 640 by 480 the products 4480 and 3360 are below 5120 (8 * 640) and 3520 (8 *
    // 440), so both floors apply. Comparing the products avoids the rounding of the division.
    int w = 7 * nScreenWidth / 8, h = 7 * nScreenHeight / 8;
    if (7 * nScreenWidth < 5120)
        w = 640;
    if (7 * nScreenHeight < 3520)
        h = 440;
    return wxSize(std::max(w, 640), std::max(h, 440));
}

wxSize tGetRefEditDefaultSize()
{
    int w = 0, h = 0;
    wxDisplaySize(&w, &h);
    return tRefEditDefaultSizeFor(w, h);
}

// Read from the options on each call. The dialog constructor compares it with the document's
// preset title to decide whether references may cross sections.
std::wstring tGetRefEditAllSectionsPresetTitle()
{
    return tGetOptions()->GetStringS(L"/UserInterface/RefEdit", L"AllSectionsPresetTitle", L"");
}

// Dialog ---------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(CDlgRefEdit, wxDialog)
    EVT_SIZE(CDlgRefEdit::OnSize)
    EVT_TEXT(ID_REFEDIT_SEARCH, CDlgRefEdit::OnSearchChange)
    EVT_LIST_ITEM_SELECTED(ID_REFEDIT_ENTRIES, CDlgRefEdit::OnLemmasItemSelected)
    EVT_LIST_ITEM_SELECTED(ID_REFEDIT_SENSES, CDlgRefEdit::OnSenseSelected)
    EVT_LIST_ITEM_SELECTED(ID_REFEDIT_REFS, CDlgRefEdit::OnRefSelected)
    EVT_LIST_ITEM_ACTIVATED(ID_REFEDIT_ENTRIES, CDlgRefEdit::OnLemmasItemActivated)
    EVT_LIST_ITEM_ACTIVATED(ID_REFEDIT_SENSES, CDlgRefEdit::OnSensesDClick)
    EVT_LIST_ITEM_ACTIVATED(ID_REFEDIT_REFS, CDlgRefEdit::OnRefsDClick)
    EVT_CHOICE(ID_REFEDIT_TYPES, CDlgRefEdit::OnChoiceTypes)
    EVT_CHOICE(ID_REFEDIT_SECTIONS, CDlgRefEdit::OnChoiceSections)
    EVT_BUTTON(ID_REFEDIT_MOVEUP, CDlgRefEdit::OnMoveU)
    EVT_BUTTON(ID_REFEDIT_MOVEDOWN, CDlgRefEdit::OnMoveD)
    EVT_BUTTON(ID_REFEDIT_ADD, CDlgRefEdit::OnLemmaAdd)
    EVT_BUTTON(ID_REFEDIT_ADDSENSE, CDlgRefEdit::OnSenseAdd)
    EVT_BUTTON(ID_REFEDIT_REMOVE, CDlgRefEdit::OnRemove)
wxEND_EVENT_TABLE()

CDlgRefEdit::CDlgRefEdit(wxWindow* pParent, const wxSize& size, tcLanguage* pSection, tcReferences* pNode,
                         const tsFormatSettings& format)
    : wxDialog(pParent, wxID_ANY, RefLoc("EDITREFERENCE_TITLE"), wxDefaultPosition, size,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pCurrentSection(pSection), m_pGivenSection(pSection), m_pNode(pNode), m_Format(format)
{
    tLogUsage("func", "CDlgRefEdit");
    tDebugContextEnter(L"RefEdit");
    wxBusyCursor busy;
    // Either argument can lead to the document; the section is preferred and the node is used when
    // no section was given. The casts give both branches the common tcNode type.
    tcDocument* pDoc = tGetNodeDoc(pSection ? static_cast<tcNode*>(pSection) : static_cast<tcNode*>(pNode));
    if (pDoc && pDoc->GetProperties())
    {
        m_bAllowRefsToAllNodeTypes = pDoc->GetProperties()->GetBool(L"References", L"AllowRefsToAllNodeTypes", false);
        m_bAllowRefsToAllSections = pDoc->GetProperties()->GetBool(L"References", L"AllowRefsToAllSections", false);
    }
    // A matching preset title switches cross-section references on even when the document's own
    // property is off. It can only widen the setting, not turn it off.
    if (tDocumentHasPresetTitle(pDoc, tGetRefEditAllSectionsPresetTitle()))
        m_bAllowRefsToAllSections = true;
    // m_Format is the dialog's own member, so the change stays local to the preview.
    m_Format.ExportOptions.bHyperlink = false;
    // With cross-section references allowed, the entry list opens in the section of the first
    // referenced entry, so InitEntryList can select that entry. An unresolved first reference
    // leaves the given section in place.
    if (m_bAllowRefsToAllSections && m_pNode && m_pNode->GetNumRefEntries() > 0)
        if (tcEntry* pFirst = m_pNode->GetRefEntry(0))
            if (auto* p = tGetNodeLanguage(pFirst))
                m_pCurrentSection = p;

    tcDictionary* pDict = pDoc ? pDoc->GetDictionary() : nullptr;
    // The section choice exists only when there is something to choose between sections for.
    // OnSize tests the pointer to decide whether to reserve a strip for it.
    if (pSection && m_bAllowRefsToAllSections && pDict)
    {
        m_pSections = new wxChoice(this, ID_REFEDIT_SECTIONS);
        int nSelected = -1;
        for (int i = 0; i < pDict->GetNumSections(); ++i)
        {
            tcNode* pS = pDict->GetSection(i);
            const wchar_t* sName = pS ? pS->GetAttributeSByID(1) : nullptr;
            // A row is added even when the section pointer is null, which keeps the choice row
            // equal to the section index. OnChoiceSections depends on that. The first section
            // reads "1.  " followed by its name.
            m_pSections->Append(wxString::Format(L"%d.  ", i + 1) + wxString(sName ? sName : L""));
            if (pS == m_pCurrentSection)
                nSelected = i;
        }
        if (nSelected >= 0)
            m_pSections->SetSelection(nSelected);
    }
    m_pSearch = new CTextCtrl(this, ID_REFEDIT_SEARCH, wxString(), wxDefaultPosition, wxDefaultSize, 0);
    const wxFont font = ListFont();
    m_pEntries = new CEntryList(m_pCurrentSection, this, ID_REFEDIT_ENTRIES);
    m_pEntries->SetFont(font);
    m_pSenses = new wxListCtrl(this, ID_REFEDIT_SENSES, wxDefaultPosition, wxDefaultSize,
                               wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pSenses->SetFont(font);
    m_pRefs = new wxListCtrl(this, ID_REFEDIT_REFS, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pRefs->SetFont(font);
    m_pTypes = new wxChoice(this, ID_REFEDIT_TYPES);
    m_pHint = new wxStaticText(this, wxID_ANY, L"<- Select cross-reference type");
    m_pMoveUp = new wxButton(this, ID_REFEDIT_MOVEUP, RefLoc("EDITREFERENCE_MOVE_UP"));
    m_pMoveDown = new wxButton(this, ID_REFEDIT_MOVEDOWN, RefLoc("EDITREFERENCE_MOVE_DOWN"));
    m_pAdd = new wxButton(this, ID_REFEDIT_ADD, RefLoc("EDITREFERENCE_ADD"));
    m_pAddSense = new wxButton(this, ID_REFEDIT_ADDSENSE, RefLoc("EDITREFERENCE_ADD_SENSE"));
    m_pRemove = new wxButton(this, ID_REFEDIT_REMOVE, RefLoc("EDITREFERENCE_REMOVE"));
    m_pClose = new wxButton(this, wxID_OK, RefLoc("DIALOG_CLOSE"));
    m_pPreview = CreateHTMLWindow(this, nullptr, nullptr, nullptr, static_cast<int>(g_nHTMLProvider));

    // The column widths follow the first layout's column widths.
    const wxSize client = GetClientSize();
    // These formulas have to match OnSize, or the columns will not fit their lists. For a client
    // width of 1000, L is 410 capped to 250; 2 * 250 + 308 = 808 leaves 192 spare, and a quarter
    // of it, 48, makes R 298. The columns become 300 and 348 wide.
    const int W = std::max(client.GetWidth(), 400);
    const int L = std::min(std::max(static_cast<int>(W * 0.41), 120), 250);
    m_pSenses->InsertColumn(0, RefLoc("EDITREFERENCE_SENSES"), wxLIST_FORMAT_LEFT, L + 50);
    int R = L;
    if (2 * L + 308 < W)
        R = L + static_cast<int>((W - 2 * L - 308) * 0.25);
    m_pRefs->InsertColumn(0, RefLoc("EDITREFERENCE_REFERENCES"), wxLIST_FORMAT_LEFT, R + 50);

    // m_anTypeTable and the type choice grow in step, so a choice row is also the index of its
    // type ID. Row 0 is the "-" row with ID 0, and the DTD's types follow from row 1.
    m_anTypeTable.push_back(0);
    m_pTypes->Append(L"-");
    // A null type is left out of both the table and the choice, so the two keep the same length.
    if (tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr)
        for (unsigned i = 0; i < pDTD->GetNumCrossRefTypes(); ++i)
            if (tcRefType* pType = pDTD->GetCrossRefTypeByIndex(static_cast<int>(i)))
            {
                m_anTypeTable.push_back(static_cast<unsigned>(pType->GetID()));
                m_pTypes->Append(wxString(pType->GetName()));
            }
    // Nothing is selected yet. The selection handlers enable each control once it has a row to act
    // on.
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_pTypes, m_pMoveUp, m_pMoveDown, m_pAdd, m_pAddSense,
                                                         m_pRemove})
        w->Disable();

    // The order matters: the type table above must be filled before RebuildRefs, because the row
    // labels look their type up in it.
    InitEntryList();
    RebuildRefs();
    UpdatePreview();
    if (m_pRefs->GetItemCount() > 0)
    {
        // The row is recorded before and after the list call, and OnRefSelectionChange is called
        // directly, so the buttons and type choice are right whether or not the list sends a
        // selection event.
        m_nSelectedRef = 0;
        m_pRefs->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_nSelectedRef = 0;
        OnRefSelectionChange();
    }
    tClampWindowPosition(this);
    // Lays the controls out once with a made-up size event, since no later resize is certain to
    // arrive before the dialog is shown.
    wxSizeEvent first(GetSize());
    OnSize(first);
    // While stress tests run, the tester goes on the stack of modal testers, from which it can
    // drive this dialog while ShowModal blocks. The destructor takes it off again.
    if (tStressTestsRunning() && !g_pStressTestRefEdit)
    {
        g_pStressTestRefEdit = new tcStressTest_RefEdit(this);
        g_StackModalSubStressTests.push_back(g_pStressTestRefEdit);
    }
}

// The tester holds a pointer to this dialog, so it must not outlive it. It is popped from the
// stack before being deleted, so that the stack is not left pointing at freed memory. Popping
// takes the last element, which expects this tester to be on top.
CDlgRefEdit::~CDlgRefEdit()
{
    if (g_pStressTestRefEdit)
    {
        if (!g_StackModalSubStressTests.empty())
            g_StackModalSubStressTests.pop_back();
        delete g_pStressTestRefEdit;
        g_pStressTestRefEdit = nullptr;
    }
    // Counterpart of CreateHTMLWindow in the constructor.
    DeleteHTMLWindow(m_pPreview);
    tDebugContextLeave(L"RefEdit");
}

void CDlgRefEdit::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // Size events can arrive while the dialog is still being built. The close button is created
    // after the other controls placed here except the preview, which has its own check below.
    if (!m_pClose)
        return;
    const wxSize client = GetClientSize();
    // The minimum of 400 in both directions keeps the sizes computed below positive in a very
    // small window; controls then run past the edge instead.
    const int W = std::max(client.GetWidth(), 400);
    const int H = std::max(client.GetHeight(), 400);
    const int L = std::min(std::max(static_cast<int>(W * 0.41), 120), 250);
    const int T = m_pSections ? 25 : 0;
    // The reference column starts as wide as the entry column and takes a quarter of the width
    // left over after two columns and the 308 pixels of buttons and gaps. Too little room leaves
    // it at L.
    int R = L;
    if (2 * L + 308 < W)
        R = L + static_cast<int>((W - 2 * L - 308) * 0.25);
    // B is the top of the sense list and the line from which the right side is measured. The entry
    // list starts at T + 25 and is H - 275 high, so it ends exactly at H + T - 250. With H = 700
    // and no section choice, B is 450.
    const int B = H + T - 250;
    if (m_pSections)
        m_pSections->SetSize(0, 0, L, T);
    m_pSearch->SetSize(0, T, L, 25);
    m_pEntries->SetSize(0, T + 25, L, H - 275);
    m_pSenses->SetSize(0, B, L, 210);
    // The preview ends at B - 102, two pixels above the reference list, which starts at B - 100.
    if (m_pPreview && m_pPreview->GetWindow())
        m_pPreview->GetWindow()->SetSize(L + 4, 2, W - L - 6, B - 104);
    m_pAdd->SetSize(L + 4, B - 76, 300, 32);
    m_pRemove->SetSize(L + 4, B - 32, 300, 32);
    m_pAddSense->SetSize(L + 4, B + 12, 300, 32);
    m_pRefs->SetSize(L + 308, B - 100, R, 195);
    m_pTypes->SetSize(L + 308, B + 95, R, 30);
    // Beside the types, where a narrow window leaves no room: then hidden,
    // not given a negative width.
    const int nHint = W - (L + 308 + R);
    // At a client width of 1000 the hint gets 1000 - (250 + 308 + 298) = 144 pixels. At 600, L and
    // R are both 246 and the result is -200, so the hint is hidden.
    m_pHint->Show(nHint > 0);
    if (nHint > 0)
        m_pHint->SetSize(L + 308 + R, B + 95, nHint, 30);
    m_pMoveUp->SetSize(L + 308, B + 125, R / 2, 32);
    m_pMoveDown->SetSize(L + 308 + R / 2, B + 125, R / 2, 32);
    m_pClose->SetSize(W / 2 - 50, H - 30, 100, 32);
}

// Returns null for a row outside the current section, including -1 for no selection. Callers have
// to test the result.
tcEntry* CDlgRefEdit::CurrentEntryAt(int nRow) const
{
    if (!m_pCurrentSection || nRow < 0 || nRow >= m_pCurrentSection->GetNumEntries())
        return nullptr;
    return m_pCurrentSection->GetEntry(nRow);
}

// Selects a row from code and makes sure the senses follow. If the list reports the selection,
// LemmaSelected has already run and m_nSelectedLemma equals nRow, so the check at the end avoids
// filling the sense list twice. A row outside the list is ignored.
void CDlgRefEdit::SelectEntryRow(int nRow, bool bWithContext)
{
    if (nRow < 0 || nRow >= m_pEntries->GetItemCount())
        return;
    m_pEntries->SetItemState(nRow, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    if (bWithContext)
        tListCtrlEnsureVisibleWithContext(m_pEntries, nRow);
    else
        m_pEntries->EnsureVisible(nRow);
    // The list may or may not report a selection made in code.
    if (m_nSelectedLemma != nRow)
        LemmaSelected(nRow);
}

// Shows the current section and selects the entry of the first reference, provided it belongs to
// that section. In any other section no row is selected here.
void CDlgRefEdit::InitEntryList()
{
    m_pEntries->SetCurrentSection(m_pCurrentSection);
    if (m_pNode && m_pNode->GetNumRefEntries() > 0)
        if (tcEntry* pFirst = m_pNode->GetRefEntry(0))
            if (tGetNodeLanguage(pFirst) == m_pCurrentSection)
                SelectEntryRow(pFirst->FindOurIndex(), false);
}

// Finds the typed text by binary search, so it depends on the section's entries being sorted in
// the order CmpLemmaSignsSS uses. Without an exact match it goes to the first entry that sorts
// after the text.
void CDlgRefEdit::OnSearchChange(wxCommandEvent&)
{
    // A text event may come in while the constructor is still creating controls, when the entry
    // list does not exist yet.
    if (!m_pSearch || !m_pEntries)
        return;
    const std::wstring sText = m_pSearch->GetValue().ToStdWstring();
    // A missing section counts as empty. The search loop then never runs, so the section pointer
    // is not used.
    const int nCount = m_pCurrentSection ? m_pCurrentSection->GetNumEntries() : 0;
    int lo = 0, hi = nCount - 1, nFound = -1;
    while (lo <= hi)
    {
        const int mid = (lo + hi) / 2;
        const int n = m_pCurrentSection->CmpLemmaSignsSS(m_pCurrentSection->GetEntry(mid)->GetLemmaSignL().c_str(),
                                                         sText.c_str());
        if (n == 0)
        {
            nFound = mid;
            break;
        }
        if (n > 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    // With no match, lo is the insertion point. For ant, bee, cat in plain alphabetical order and
    // the text "bat", bee is too high and ant too low, so lo ends at 1 and bee is selected.
    int nRow = lo;
    if (nFound >= 0)
    {
        nRow = nFound;
        // Homonyms compare equal and the search may land on any of them, so this walks back to the
        // first.
        while (nRow > 0 &&
               m_pCurrentSection->CmpLemmaSignsSS(m_pCurrentSection->GetEntry(nRow - 1)->GetLemmaSignL().c_str(),
                                                  sText.c_str()) == 0)
            --nRow;
    }
    // Text sorting after the last entry leaves lo at nCount, which is brought back to the last
    // row. An empty section gives -1 and selects nothing.
    nRow = std::min(nRow, nCount - 1);
    if (nRow >= 0)
        SelectEntryRow(nRow, true);
    m_pAdd->Enable();
}

// Common path for a selection made by the user or by code. The flag stops re-entry: UpdateSenses
// may reload the entry list, which selects a row and would call this again in the middle of the
// update.
void CDlgRefEdit::LemmaSelected(int nRow)
{
    if (m_bInLemmaSelect)
        return;
    m_bInLemmaSelect = true;
    m_nSelectedLemma = nRow;
    UpdateSenses();
    // Tested after UpdateSenses, which may have reset the selection to -1 because the entry no
    // longer exists.
    m_pAdd->Enable(m_nSelectedLemma >= 0);
    m_bInLemmaSelect = false;
}

void CDlgRefEdit::OnLemmasItemSelected(wxListEvent& event) { LemmaSelected(static_cast<int>(event.GetIndex())); }

// Heading rows for subentries enable the button as well, but they carry no node, so OnSenseAdd
// does nothing for them.
void CDlgRefEdit::OnSenseSelected(wxListEvent& event)
{
    m_nSelectedSense = static_cast<int>(event.GetIndex());
    m_pAddSense->Enable(m_nSelectedSense >= 0);
}

void CDlgRefEdit::OnRefSelected(wxListEvent& event)
{
    m_nSelectedRef = static_cast<int>(event.GetIndex());
    OnRefSelectionChange();
}

// Brings the buttons and the type choice in line with m_nSelectedRef. Rows that did not resolve to
// a node cannot be moved and show type ID 0, the "-" row, but can still be removed.
void CDlgRefEdit::OnRefSelectionChange()
{
    vkLog(L"CDlgRefEdit::OnRefSelectionChange: %d", m_nSelectedRef);
    unsigned idType = 0;
    tcNode* pRowNode = GetRefRowNode(m_nSelectedRef);
    const int nRows = m_pRefs->GetItemCount();
    if (m_nSelectedRef >= 0 && pRowNode)
    {
        const bool bEntryRow = pRowNode->IsKindOfClass(NODE_ENTRY);
        idType = bEntryRow ? m_pNode->GetRefTypeByEntry(pRowNode->GetID()) : m_pNode->GetRefTypeBySense(pRowNode->GetID());
        // Only entry rows move; senses stay under their entry. These tests compare row positions,
        // so the lower button can be enabled on the last entry when sense rows follow it. OnMoveD
        // then returns if MoveD reports -1.
        m_pMoveUp->Enable(m_nSelectedRef >= 1 && bEntryRow);
        m_pMoveDown->Enable(m_nSelectedRef < nRows - 1 && bEntryRow);
    }
    else
    {
        m_pMoveUp->Disable();
        m_pMoveDown->Disable();
    }
    m_pRemove->Enable(m_nSelectedRef >= 0);
    m_pTypes->Enable();
    const int nIndex = GetTypeListIndexFromTypeID(idType);
    // A type ID missing from the table clears the choice instead of showing a wrong type.
    m_pTypes->SetSelection(nIndex >= 0 ? nIndex : wxNOT_FOUND);
}

// Maps a type ID to its row in the type choice: 0 for the "-" row, -1 for an unknown ID.
int CDlgRefEdit::GetTypeListIndexFromTypeID(unsigned idType) const
{
    for (size_t i = 0; i < m_anTypeTable.size(); ++i)
        if (m_anTypeTable[i] == idType)
            return static_cast<int>(i);
    return -1;
}

// A double click stores the row itself, so it does not depend on a selection event having come
// first. The empty command event only satisfies the handler's signature.
void CDlgRefEdit::OnLemmasItemActivated(wxListEvent& event)
{
    m_nSelectedLemma = static_cast<int>(event.GetIndex());
    wxCommandEvent e;
    OnLemmaAdd(e);
}

// Adds the selected entry as a whole, without naming senses. An entry that is already referenced
// is left as it is.
void CDlgRefEdit::OnLemmaAdd(wxCommandEvent&)
{
    tcEntry* pEntry = CurrentEntryAt(m_nSelectedLemma);
    // tSoftAssert returns true when the condition fails, so this both reports the problem and
    // leaves.
    if (tSoftAssert(pEntry != nullptr, __FILE__, __LINE__, "pEntry!=NULL"))
        return;
    if (m_pNode->HasRefEntry(pEntry->GetID()))
        return;
    // A new reference gets the first real type, which sits after the "-" row. With no types
    // defined it gets ID 0.
    const unsigned idType = m_anTypeTable.size() >= 2 ? m_anTypeTable[1] : 0;
    m_pNode->AddRefEntry(pEntry, idType);
    // One appended row is enough as long as AddRefEntry puts the entry last, because RebuildRefs
    // lists entries in the node's order.
    AppendRefRow(FormatRefsString(pEntry), pEntry, pEntry->GetID(), 0, false);
    SetRefSelection(m_pRefs->GetItemCount() - 1);
    UpdatePreview();
    ChangesMade();
}

void CDlgRefEdit::OnSensesDClick(wxListEvent& event)
{
    m_nSelectedSense = static_cast<int>(event.GetIndex());
    wxCommandEvent e;
    OnSenseAdd(e);
}

// Adds a reference to one sense of an entry. Nothing happens for a heading row, for a sense
// outside an entry or for a sense already referenced.
void CDlgRefEdit::OnSenseAdd(wxCommandEvent&)
{
    tcNode* pSense = GetSenseRowNode(m_nSelectedSense);
    if (!pSense)
        return;
    tcNode* pEntry = tGetNodeEntry(pSense);
    if (!pEntry)
        return;
    if (m_pNode->HasRefSense(pEntry->GetID(), pSense->GetID()))
        return;
    // The type belongs to the entry and its senses share it, so a further sense takes the type
    // already set. Only a newly referenced entry gets the default.
    const unsigned idType = m_pNode->HasRefEntry(pEntry->GetID()) ? m_pNode->GetRefTypeByEntry(pEntry->GetID())
                            : (m_anTypeTable.size() >= 2 ? m_anTypeTable[1] : 0);
    m_pNode->AddRefSense(pEntry->GetID(), pSense->GetID(), idType);
    // The new row belongs under its entry, possibly in the middle of the list, so the list is
    // rebuilt. That clears the selection, and the sense is then looked up by its node.
    RebuildRefs();
    SetRefsSelectionBySense(pSense);
    UpdatePreview();
    ChangesMade();
}

void CDlgRefEdit::OnRefsDClick(wxListEvent& event)
{
    m_nSelectedRef = static_cast<int>(event.GetIndex());
    wxCommandEvent e;
    OnRemove(e);
}

// Removes the selected reference. Rows with a node are removed by node ID; rows whose target no
// longer resolves fall back on the entry ID and sense position stored by AppendRefRow.
void CDlgRefEdit::OnRemove(wxCommandEvent&)
{
    vkLog(L"OnRemove");
    if (m_nSelectedRef < 0)
        return;
    // Kept in a local because RebuildRefs resets m_nSelectedRef to -1.
    const int nRow = m_nSelectedRef;
    if (tcNode* pRowNode = GetRefRowNode(nRow))
    {
        if (pRowNode->IsKindOfClass(NODE_ENTRY))
            m_pNode->RemoveRefEntry(pRowNode->GetID());
        else
            m_pNode->RemoveRefSense(pRowNode->GetID());
    }
    else
    {
        if (tSoftAssert(m_nSelectedRef < static_cast<int>(m_RefIDEntry.size()), __FILE__, __LINE__,
                        "m_nSelectedRef < (int)m_RefIDEntry.size()"))
            return;
        const size_t i = static_cast<size_t>(nRow);
        const unsigned idEntry = m_RefIDEntry[i];
        if (idEntry != 0)
        {
            if (m_abRefIsSense[i])
            {
                vkLog(L"Removing invalid refsense entryid=%d,senserefindex=%d", static_cast<int>(idEntry),
                      static_cast<int>(m_anRefSensePos[i]));
                // An unresolved sense has no node to take an ID from, so it is removed by its
                // position under the entry. The position is valid because the list is rebuilt
                // after each removal.
                m_pNode->RemoveRefSenseByIndex(idEntry, m_anRefSensePos[i]);
            }
            else
            {
                vkLog(L"Removing invalid refentry entryid=%d", static_cast<int>(idEntry));
                m_pNode->RemoveRefEntry(idEntry);
            }
        }
    }
    RebuildRefs();
    UpdatePreview();
    ChangesMade();
    // Selection stays on the same row number, or moves to the new last row. Removing row 4 of five
    // rows leaves four, so row 3 is selected. An empty list still needs OnRefSelectionChange to
    // disable the buttons.
    const int nCount = m_pRefs->GetItemCount();
    if (nCount > 0)
        SetRefSelection(std::min(nRow, nCount - 1));
    else
        OnRefSelectionChange();
}

// Moves an entry up among the references. MoveU returning -1 means no move, and the document is
// then not marked as changed. The list is rebuilt because the entry's sense rows move with it, and
// the selection follows the node, not the row number.
void CDlgRefEdit::OnMoveU(wxCommandEvent&)
{
    tcNode* pRowNode = GetRefRowNode(m_nSelectedRef);
    if (!pRowNode || !pRowNode->IsKindOfClass(NODE_ENTRY) || m_pNode->MoveU(pRowNode->GetID()) == -1)
        return;
    RebuildRefs();
    SetRefsSelectionByLemma(pRowNode);
    UpdatePreview();
    ChangesMade();
}

// Mirror of OnMoveU, with the same steps in the same order.
void CDlgRefEdit::OnMoveD(wxCommandEvent&)
{
    tcNode* pRowNode = GetRefRowNode(m_nSelectedRef);
    if (!pRowNode || !pRowNode->IsKindOfClass(NODE_ENTRY) || m_pNode->MoveD(pRowNode->GetID()) == -1)
        return;
    RebuildRefs();
    SetRefsSelectionByLemma(pRowNode);
    UpdatePreview();
    ChangesMade();
}

// Applies the chosen type to the selected reference. Rows without a node are ignored.
void CDlgRefEdit::OnChoiceTypes(wxCommandEvent& event)
{
    const int nItem = event.GetSelection();
    vkLog(L"CDlgRefEdit::OnChoiceTypes : %d", nItem);
    tcNode* pRowNode = GetRefRowNode(m_nSelectedRef);
    if (!pRowNode || nItem < 0 || nItem >= static_cast<int>(m_anTypeTable.size()))
        return;
    const unsigned idType = m_anTypeTable[static_cast<size_t>(nItem)];
    if (pRowNode->IsKindOfClass(NODE_ENTRY))
    {
        m_pNode->SetRefType(pRowNode->GetID(), idType);
        RefTypeChanged(static_cast<tcEntry*>(pRowNode));
    }
    else
    {
        // Choosing a type on a sense row changes it for the whole entry, so the entry's row is the
        // one to relabel.
        m_pNode->SetRefType(m_pNode->GetRefEntryIDFromSenseID(pRowNode->GetID()), idType);
        tcNode* pEntry = tGetNodeEntry(pRowNode);
        RefTypeChanged(pEntry && pEntry->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(pEntry) : nullptr);
    }
}

// The choice row is used directly as the section index, as the constructor filled it.
void CDlgRefEdit::OnChoiceSections(wxCommandEvent& event)
{
    const int nItem = event.GetSelection();
    vkLog(L"CDlgRefEdit::OnChoiceSections : %d", nItem);
    tcDocument* pDoc = tGetNodeDoc(m_pNode);
    tcDictionary* pDict = pDoc ? pDoc->GetDictionary() : nullptr;
    tcNode* pSection = pDict && nItem >= 0 ? pDict->GetSection(nItem) : nullptr;
    if (!pSection || !pSection->IsKindOfClass(NODE_SECTION))
        return;
    m_pCurrentSection = static_cast<tcLanguage*>(pSection);
    // Cleared before the list is filled: otherwise an entry in the new section with the old row
    // number would look already selected to SelectEntryRow, and its senses would not be loaded.
    m_nSelectedLemma = -1;
    InitEntryList();
}

// Rewrites only the label of the entry's row, the one row that names the type, so the selection
// survives. A null entry or one that is not listed ends in the soft assert, after the preview and
// the dirty flag have been dealt with.
void CDlgRefEdit::RefTypeChanged(tcEntry* pEntry)
{
    UpdatePreview();
    ChangesMade();
    for (int i = 0; i < m_pRefs->GetItemCount(); ++i)
        if (pEntry && GetRefRowNode(i) == pEntry)
        {
            m_pRefs->SetItemText(i, FormatRefsString(pEntry));
            return;
        }
    tSoftAssert(false, __FILE__, __LINE__, "0");
}

// Compares node pointers, so it serves sense rows as well as entry rows. It needs an up-to-date
// list, and a node that is not listed triggers the soft assert.
void CDlgRefEdit::SetRefsSelectionByLemma(tcNode* pEntry)
{
    for (int i = 0; i < m_pRefs->GetItemCount(); ++i)
        if (GetRefRowNode(i) == pEntry)
        {
            SetRefSelection(i);
            return;
        }
    tSoftAssert(false, __FILE__, __LINE__, "0");
}

void CDlgRefEdit::SetRefsSelectionBySense(tcNode* pSense) { SetRefsSelectionByLemma(pSense); }

// Selects a row from code. The member is set and the controls are updated here, without waiting
// for an event from the list.
void CDlgRefEdit::SetRefSelection(int nRow)
{
    m_pRefs->SetItemState(nRow, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_pRefs->EnsureVisible(nRow);
    m_nSelectedRef = nRow;
    OnRefSelectionChange();
}

// To be called after each edit of the node. The flag tells the caller that follow-up work is
// needed once the dialog closes, and the section's reference cache is marked for rebuilding.
void CDlgRefEdit::ChangesMade()
{
    m_bChangesMade = true;
    if (auto* pSection = tGetNodeLanguage(m_pNode))
        pSection->m_bRebuildRefCache = true;
    // The application's current document is marked dirty if there is one; otherwise the node's own
    // document is.
    if (tcDocument* pDoc = tApp() ? tApp()->GetCurrentDoc() : nullptr)
        pDoc->SetDirty();
    else if (tcDocument* pOwn = tGetNodeDoc(m_pNode))
        pOwn->SetDirty();
}

// Null means either a row out of range or a heading row that cannot be referenced.
tcNode* CDlgRefEdit::GetSenseRowNode(int nRow) const
{
    return nRow >= 0 && nRow < static_cast<int>(m_apSenseNodes.size()) ? m_apSenseNodes[static_cast<size_t>(nRow)]
                                                                         : nullptr;
}

// Null means no such row, or a reference whose target was not found. OnRemove tells these apart
// with the stored IDs.
tcNode* CDlgRefEdit::GetRefRowNode(int nRow) const
{
    return nRow >= 0 && nRow < static_cast<int>(m_apRefNodes.size()) ? m_apRefNodes[static_cast<size_t>(nRow)]
                                                                       : nullptr;
}

// Rows -----------------------------------------------------------------------------

void CDlgRefEdit::AppendSenseRow(const wxString& sText, tcNode* pNode)
{
    // The row goes to the end of the list and the node to the end of the vector, so one index
    // serves both. A null node makes a row that cannot be added.
    m_pSenses->InsertItem(m_pSenses->GetItemCount(), sText);
    m_apSenseNodes.push_back(pNode);
}

// Extends the list and four vectors together; skipping one would shift the meaning of all later
// rows. idEntry is the referenced entry, also on sense rows, and nPos is the sense's position
// under that entry.
void CDlgRefEdit::AppendRefRow(const wxString& sText, tcNode* pNode, unsigned idEntry, unsigned nPos, bool bSense)
{
    m_pRefs->InsertItem(m_pRefs->GetItemCount(), sText);
    m_apRefNodes.push_back(pNode);
    m_RefIDEntry.push_back(idEntry);
    m_anRefSensePos.push_back(nPos);
    m_abRefIsSense.push_back(bSense);
}

wxString CDlgRefEdit::FormatLBString(tcEntry* pEntry)
{
    return pEntry ? wxString(pEntry->GetLemmaSignL()) + HomSuffix(pEntry) : wxString();
}

// Builds the label of an entry row. An entry "bank" with homonym number 2, at least one listed
// sense and a type named "See" reads "bank [2] (See)". Without listed senses, the localised note
// for all senses goes before the type.
wxString CDlgRefEdit::FormatRefsString(tcEntry* pEntry)
{
    wxString s = FormatLBString(pEntry);
    if (!pEntry)
        return s;
    if (m_pNode->GetNumRefSenses(pEntry->GetID()) == 0)
        s += L" [" + RefLoc("EDITREFERENCE_ALL_SENSES") + L"]";
    const int p = GetTypeListIndexFromTypeID(m_pNode->GetRefTypeByEntry(pEntry->GetID()));
    // One less than the table size, because row 0 is "-" and not a type. The p - 1 below takes off
    // the same offset to get the DTD index.
    const int nTypes = static_cast<int>(m_anTypeTable.size()) - 1;
    wxString sLabel;
    if (p == 0)
        sLabel = L"-";
    else if (p < 0 || p > nTypes)
        sLabel = L"Error: Invalid cross-reference type";
    else
    {
        tcDTD* pDTD = tGetNodeDoc(m_pNode) ? tGetNodeDoc(m_pNode)->GetDTD() : nullptr;
        tcRefType* pType = pDTD ? pDTD->GetCrossRefTypeByIndex(p - 1) : nullptr;
        sLabel = pType ? wxString(pType->GetName()) : wxString();
    }
    return s + L" (" + sLabel + L")";
}

// Fills the list from the node, each entry followed by its senses. It drops the selection, so
// callers select a row again afterwards or call OnRefSelectionChange. A missing node leaves the
// list empty.
void CDlgRefEdit::RebuildRefs()
{
    vkLog(L"RebuildRefs");
    m_pRemove->Disable();
    m_pRefs->DeleteAllItems();
    m_apRefNodes.clear();
    m_RefIDEntry.clear();
    m_anRefSensePos.clear();
    m_abRefIsSense.clear();
    m_nSelectedRef = -1;
    if (!m_pNode)
        return;
    for (unsigned r = 0; r < m_pNode->GetNumRefEntries(); ++r)
    {
        tcEntry* pEntry = m_pNode->GetRefEntry(static_cast<int>(r));
        if (!pEntry)
        {
            // A reference to a missing entry still gets a row, with the raw ID taken from the
            // node, so that the user can see it and remove it.
            AppendRefRow(L"[INVALID CROSS-REFERENCE]", nullptr, m_pNode->GetRefEntryID(static_cast<int>(r)), 0,
                         false);
            continue;
        }
        const unsigned idEntry = pEntry->GetID();
        AppendRefRow(FormatRefsString(pEntry), pEntry, idEntry, 0, false);
        const int nSenses = m_pNode->GetNumRefSenses(idEntry);
        for (int s = 0; s < nSenses; ++s)
        {
            tcNode* pSense = m_pNode->GetRefSense(idEntry, s);
            const wxString sText = pSense ? L"  " + GetSenseString(pSense)
                                          : wxString::Format(L"  UNKNOWN[ID=%d]",
                                                             static_cast<int>(m_pNode->GetRefSenseID(idEntry, s)));
            // The position s is stored because OnRemove needs it for a sense that did not resolve.
            AppendRefRow(sText, pSense, idEntry, static_cast<unsigned>(s), true);
        }
    }
}

// Refills the sense list for the selected entry. List, nodes and selection are cleared before the
// checks, so an early return leaves an empty list and not the senses of the previous entry.
void CDlgRefEdit::UpdateSenses()
{
    vkLog(L"UpdateSenses");
    m_pAddSense->Disable();
    m_pSenses->DeleteAllItems();
    m_apSenseNodes.clear();
    m_nSelectedSense = -1;
    if (tSoftAssert(m_nSelectedLemma >= 0, __FILE__, __LINE__, "m_nSelectedLemma>=0"))
        return;
    tcEntry* pEntry = CurrentEntryAt(m_nSelectedLemma);
    if (tSoftAssert(pEntry != nullptr, __FILE__, __LINE__, "pEntry!=NULL"))
        return;
    // The entry's content has to be loaded before its nodes are walked. If that fails, the entry
    // counts as deleted and the entry list is filled again. This runs inside LemmaSelected, whose
    // flag blocks the nested selection.
    if (tRequestLoadSafe(pEntry))
        pEntry->ForAllNodes(&CDlgRefEdit::RefEdit_UpdateSenses, this, m_pSenses);
    else
    {
        vkLog(L"CDlgRefEdit:: Lemma selected in references dialog has been deleted(no longer exists) - cancelling "
              L"selection and repopulating the Lemma List");
        m_nSelectedLemma = -1;
        InitEntryList();
    }
}

// Callback run by ForAllNodes for the nodes of an entry; the first extra pointer is the dialog. It
// appends the rows in the order in which the nodes are visited.
bool CDlgRefEdit::RefEdit_UpdateSenses(tcNode* pNode, void* pDialog, void*)
{
    auto* pDlg = static_cast<CDlgRefEdit*>(pDialog);
    // A subentry gets a heading row without a node. The code then carries on, so the same node can
    // also get a selectable row below.
    if (pNode->GetClassType() == NODE_SUBENTRY)
    {
        tcElement* pType = pNode->GetElement();
        pDlg->AppendSenseRow(wxString::Format(L"%s: %s", pType ? pType->GetName() : L"",
                                              static_cast<tcEntry*>(pNode)->GetLemmaSignL().c_str()),
                             nullptr);
    }
    if (IsSenseNode(pNode, pDlg->m_pCurrentSection))
        pDlg->AppendSenseRow(pDlg->GetSenseString(pNode), pNode);
    else if (pDlg->m_bAllowRefsToAllNodeTypes && pNode->GetElement() && tGetNodeEntry(pNode) != pNode)
    {
        // One space per ancestor, so nested nodes appear indented. A node with three ancestors
        // gets three spaces.
        int nDepth = 0;
        for (tcNode* p = pNode->GetParent(); p; p = p->GetParent())
            ++nDepth;
        pDlg->AppendSenseRow(wxString(L' ', static_cast<size_t>(nDepth)) + pDlg->HelperNodeDataString(pNode), pNode);
    }
    return true;
}

// Prefers the automatic numbering of the styles and falls back on the plain sense number when that
// yields no text.
wxString CDlgRefEdit::GetSenseNodeNumberString(tcNode* pNode, tcStyles* pStyles)
{
    wxString s = tGetAutoNumbersString(pNode, pStyles, false);
    if (s.empty())
        s = wxString::Format(L"%d", GetSenseNumber(pNode));
    return s;
}

// Builds a one-line description of a sense: its numbers, translation-like attribute values named
// by the section, definitions, a piece of its XML where text is allowed, and the node data.
wxString CDlgRefEdit::GetSenseString(tcNode* pSense)
{
    tcDocument* pDoc = tGetNodeDoc(pSense);
    tcStyles* pStyles = pDoc ? pDoc->GetCurrentStyles() : nullptr;
    wxString sNumbers;
    // Climbs from the sense through its enclosing senses and puts each number in front. Sense 2
    // inside sense 1 first gives "2 " and then "1 2 ". The climb ends at the first parent that is
    // not a sense.
    for (tcNode* p = pSense; p; p = p->GetParent())
    {
        sNumbers = GetSenseNodeNumberString(p, pStyles) + L" " + sNumbers;
        if (!p->GetParent() || !IsSenseNode(p->GetParent(), nullptr))
            break;
    }
    wxString s = sNumbers + L": ";
    bool bFirst = true;
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    if (m_pCurrentSection && pDTD)
        for (const tcAttributeDesc& d : m_pCurrentSection->m_aTEDesc)
        {
            tcElement* pType = pDTD->GetElementByID(d.idElement);
            tcAttribute* pAttr = pType ? pType->FindAttributeByID(d.idAttribute) : nullptr;
            // Only plain text attributes are used. A descriptor whose element or attribute is not
            // in the DTD is skipped too.
            if (!pAttr || pAttr->GetType() != ATTR_CDATA)
                continue;
            std::vector<tcNode*> apTE;
            pSense->FindDescendantsOfElementType(d.idElement, apTE);
            for (tcNode* pTE : apTE)
            {
                const wchar_t* sValue = pTE->GetAttributeS(pAttr);
                if (!bFirst)
                    s += L", ";
                s += sValue ? sValue : L"";
                bFirst = false;
            }
        }
    std::vector<tcNode*> apDefs;
    // bFirst carries over from the loop above, so values from both loops form one comma-separated
    // list.
    pSense->FindDescendantsOfElementType(10, apDefs);
    for (tcNode* pDef : apDefs)
    {
        if (!bFirst)
            s += L", ";
        s += GetDefDefinition(pDef);
        bFirst = false;
    }
    if (pSense->GetElement() && pSense->GetElement()->AllowsPCDATA())
    {
        wxString sXML = tQueryS(pSense, L"/");
        if (!sXML.empty())
        {
            // Caps the text at 150 characters plus "..." so that a long sense does not swamp the
            // row.
            if (sXML.length() > 150)
                sXML = sXML.Left(150) + L"...";
            s += L" " + sXML;
        }
    }
    return s + HelperNodeDataString(pSense);
}

// Describes a node by its 1-based position among its siblings, element name, non-empty attributes,
// leading text, child count and ID. For instance: 2 Sense num="1"    [children 3][ID 57]. A null
// node gives an empty string.
wxString CDlgRefEdit::HelperNodeDataString(tcNode* pNode)
{
    if (!pNode)
        return wxString();
    wxString s = wxString::Format(L"%d ", pNode->FindOurIndex() + 1);
    if (tcElement* pType = pNode->GetElement())
    {
        s += pType->GetName();
        for (unsigned i = 0; i < pType->GetNumAttributes(); ++i)
        {
            const std::wstring sValue = pNode->GetAttributeDisplayAsStringByIndex(i, nullptr);
            if (sValue.empty())
                continue;
            s += L" " + wxString(pType->GetAttribute(static_cast<int>(i))->GetName()) + L"=\"" + sValue + L"\"";
        }
    }
    // Only the first child is looked at, so text that follows another element is not shown.
    if (pNode->GetNumChildren() > 0 && pNode->GetChild(0)->GetClassType() == NODE_TEXTNODE)
        s += L" " + wxString(static_cast<tcText*>(pNode->GetChild(0))->GetText());
    s += L"    ";
    if (pNode->GetNumChildren() > 0)
        s += wxString::Format(L"[children %d]", static_cast<int>(pNode->GetNumChildren()));
    s += wxString::Format(L"[ID %d]", static_cast<int>(pNode->GetID()));
    return s;
}

// Preview ----------------------------------------------------------------------------

void CDlgRefEdit::RenderEntry(std::string& sOut, tcNode* pEntry, std::vector<tsHighlight>* pHighlights)
{
    // Copies the dialog's display settings into the structure Entry2HTML expects. Links are
    // switched off, and pHighlights may be null when nothing is to be marked.
    SFormat f;
    f.FormatFrequency = m_Format.bFrequency;
    f.FormatTimestamps = m_Format.bTimestamps;
    f.FormatUsernames = m_Format.bUsernames;
    f.FormatEntities = m_Format.bEntities;
    f.FormatReferenceLabelSet = m_Format.nReferenceLabelSet;
    f.FormatLabelSetMap = m_Format.mapLabelSets;
    f.bHyperlink = false;
    f.bExpandTildes = m_Format.ExportOptions.bExpandTildes;
    f.bNoTransforms = m_Format.ExportOptions.bNoTransforms;
    f.ShowNotes = m_Format.ExportOptions.bNotes;
    Entry2HTML(sOut, pEntry, f, pHighlights, 0, 0, true, nullptr, nullptr);
}

// Builds the whole preview page anew: the entry that owns the references, the entries it refers
// to, the entries that refer to it, and the settings with a short help text. It must run after the
// node has changed, since it reads the references from there.
void CDlgRefEdit::UpdatePreview()
{
    vkLog(L"UpdatePreview");
    std::string s;
    s.reserve(2048);
    tAppendHTMLPageHeader(s, "-", false, nullptr, nullptr, nullptr, nullptr);
    vkLog(L"Generating previews for entry");
    s += "<div style=\"box-shadow:0.3em 0.3em 0.5em rgba(40,40,40,0.5); border:1px dotted #808080; padding:0.5em; "
         "margin:0.5em 5em 0.5em 0.5em\">";
    tcNode* pOwnEntry = tGetNodeEntry(m_pNode);
    if (pOwnEntry)
        RenderEntry(s, pOwnEntry, nullptr);
    s += "</div>";
    vkLog(L"Generating previews for lemmas that are referenced");
    s += "<p>&nbsp;</p>";
    // Localised text is converted to UTF-8 and escaped before it goes into the page, so characters
    // such as & or < are shown as text.
    s += "<p><b>" + tEscapeHTMLChars8(ToUTF8(RefLoc("PREVIEW_REFERENCES_TO")).c_str()) + " &gt;&gt;</b><br>";
    for (unsigned r = 0; m_pNode && r < m_pNode->GetNumRefEntries(); ++r)
    {
        if (tcEntry* pEntry = m_pNode->GetRefEntry(static_cast<int>(r)))
        {
            // Collects a dotted border for each referenced sense that still exists. A reference to
            // the whole entry leaves the vector empty, and nothing is marked.
            std::vector<tsHighlight> aHighlights;
            const int nSenses = m_pNode->GetNumRefSenses(pEntry->GetID());
            for (int i = 0; i < nSenses; ++i)
                if (tcNode* pSense = m_pNode->GetRefSense(pEntry->GetID(), i))
                {
                    aHighlights.emplace_back();
                    // This reference is valid only until the next emplace_back, which may move the
                    // vector's elements, so it is taken anew for each sense.
                    tsHighlight& h = aHighlights.back();
                    h.pNode = pSense;
                    for (tcBorder* b : {&h.Style.BorderT, &h.Style.BorderB, &h.Style.BorderL, &h.Style.BorderR})
                    {
                        b->SetWidth(1.0f);
                        b->SetColour(L"00A000");
                        b->SetBorderStyle(BORDER_DOTTED);
                    }
                }
            RenderEntry(s, pEntry, &aHighlights);
        }
        s += "<br>";
    }
    vkLog(L"Generating previews for entries that reference us");
    s += "<p><b>&gt;&gt; " + tEscapeHTMLChars8(ToUTF8(RefLoc("PREVIEW_REFERENCED_FROM")).c_str()) + "</b><br>";
    // The kind is checked before the cast, because LemmaFindReferrers takes a tcEntry.
    if (pOwnEntry && pOwnEntry->IsKindOfClass(NODE_ENTRY))
    {
        std::vector<tcReferences*> apReferrers;
        LemmaFindReferrers(static_cast<tcEntry*>(pOwnEntry), apReferrers);
        for (tcReferences* pRefs : apReferrers)
        {
            if (tcNode* pEntry = tGetNodeEntry(pRefs))
                RenderEntry(s, pEntry, nullptr);
            s += "<br>";
        }
    }
    s += "<div style=\"margin:2em 0 0 0;padding:0.2em;font-size:0.8em;\">";
    s += "Settings:<br/>";
    s += std::string("AllowRefsToAllNodeTypes:") + (m_bAllowRefsToAllNodeTypes ? "ON" : "OFF");
    s += std::string("; AllowRefsToAllSections:") + (m_bAllowRefsToAllSections ? "ON" : "OFF");
    s += "<br/><br/>";
    s += "Add cross-references by selecting an entry (or entries) from the entry list (and/or sense list), then "
         "either double-clicking or using the buttons to add (or remove), then select the desired cross-reference "
         "type from the dropdown list";
    s += "</div></body></html>";
    // The page is kept in a member, so it is available even when there is no preview window.
    m_sPreviewHTML = s;
    if (m_pPreview)
        m_pPreview->SetPage8(m_sPreviewHTML);
}

// Stress tester ----------------------------------------------------------------------

tcStressTest_RefEdit::tcStressTest_RefEdit(CDlgRefEdit* pDialog) : m_pDialog(pDialog) { InitTester(); }

// Registers the random actions once; a second call finds the list filled and returns. The actions
// reach their controls through the dialog and a control ID.
void tcStressTest_RefEdit::InitTester()
{
    if (m_ActionList.GetNumActions() != 0)
        return;
    // Includes quotes, angle brackets and an ampersand, so the search also receives characters
    // that are special in markup.
    static const wchar_t sChars[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz<>'\"= &;,.`";
    m_ActionList.AddAction(6100, 1, "ListCtrl_Lemmas", "tcAction_wxListCtrlRandomSelect",
                           new tcAction_wxListCtrlRandomSelect(m_pDialog, ID_REFEDIT_ENTRIES));
    m_ActionList.AddAction(6101, 1, "ListCtrl_Senses", "tcAction_wxListCtrlRandomSelect",
                           new tcAction_wxListCtrlRandomSelect(m_pDialog, ID_REFEDIT_SENSES));
    m_ActionList.AddAction(6099, 1, "TextCtrl_Search", "tcActionRandomText",
                           new tcActionRandomText(m_pDialog, ID_REFEDIT_SEARCH, 0, 20, sChars));
    m_ActionList.AddAction(6100, 1, "ListCtrl_Lemmas_Activate", "tcAction_wxListCtrlDoubleClick",
                           new tcAction_wxListCtrlDoubleClick(m_pDialog, ID_REFEDIT_ENTRIES));
}

// Performs one random action, or closes the dialog on 25 of 2000 remainders, about one tick in 80.
int tcStressTest_RefEdit::Tick()
{
    if (!m_pDialog)
        return 0;
    const int r = std::abs(std::rand());
    if (r % 2000 <= 24)
    {
        m_pDialog->EndModal(wxID_OK);
        // Cleared once the dialog has been told to close, so later ticks return at the top instead
        // of acting on it.
        m_pDialog = nullptr;
        return 0;
    }
    return DoRandomAction();
}

// Callers ---------------------------------------------------------------------------

void tRunRefEditModal(CDlgRefEdit& dlg)
{
    // With no user present, a modal dialog would wait for an answer that does not come, so it is
    // skipped. The caller then finds no changes made.
    if (!tPromptMayShowModal())
    {
        vkLog(L"RefEdit: no user to show the editor to");
        return;
    }
    dlg.ShowModal();
}

// Opens the editor for a references node that was just added, so that the user can fill it at
// once. Other node kinds, stress tests and runs without a user are left alone.
void tRefEditAfterNodeAdded(tiSectionFace* pWindow, tcNode* pNode)
{
    if (!pWindow || !pNode || !pNode->IsKindOfClass(NODE_REFERENCES) || tStressTestsRunning() || !tEditWithUser() ||
        !tPromptMayShowModal())
        return;
    auto* pSection = tGetNodeLanguage(pNode);
    bool bChanged = false;
    {
        // The inner scope destroys the dialog before the follow-up work below, so its preview and
        // tester are gone by then. The change flag is copied out first.
        CDlgRefEdit dlg(pWindow->GetWindow(), tGetRefEditDefaultSize(), pSection, static_cast<tcReferences*>(pNode),
                        pWindow->GetFormatSettings());
        tRunRefEditModal(dlg);
        bChanged = dlg.m_bChangesMade;
    }
    if (!bChanged)
        return;
    // Reached only after a real change. The cache is rebuilt before the notifications go out, so
    // code reacting to them can already find the new references.
    if (pSection)
        pSection->RebuildRefCache(false);
    tNodeModified(tGetNodeDoc(pNode), pNode, true, true);
    tEditFireEntryChanged(pNode);
    pWindow->TreeRefreshNodeLabel(pNode);
}
