/*
 * Runs a concordance panel on top of a corpus it does not own. A typed query or a selected entry
 * goes to the corpus, which searches while a 200 ms timer polls for new results and progress. The
 * grid has no copy of the results: the current search object is itself the grid's table, lent
 * without ownership, and an empty table of the grid's own takes its place when no search may be
 * shown. So the grid must let go of a search before that search is deleted, and code that swaps
 * tables or opens the configuration dialog sets m_bBusy to hold the timer off the grid. Init has
 * to run before the controls exist, hence the many null checks.
 */
#include "corpus/DlgCorpSearch.h"

#include "corpus/Corpus.h"
#include "corpus/CorpusSearch.h"
#include "corpus/DlgCorpConfigure.h"
#include "corpus/Wordlist.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "gui/vkUIControlMap.h"
#include "foundation/vkLocalisation.h"
#include "model/vkClone.h"
#include "model/vkDocument.h"
#include "model/vkNode.h"
#include "options/vkFieldEditControl.h"
#include "settings/vkOptions.h"
#include "services/vkSectionFace.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/wrapsizer.h>

#include <algorithm>
#include <map>

// Enter in the query box and the search button share one handler. The two EVT_MENU entries have no
// menu here; their commands come from the accelerator table set in the constructor.
wxBEGIN_EVENT_TABLE(CDlgCorpSearch, wxPanel)
    EVT_TEXT_ENTER(ID_CORPUS_QUERY, CDlgCorpSearch::OnSearch)
    EVT_BUTTON(ID_CORPUS_SEARCH, CDlgCorpSearch::OnSearch)
    EVT_BUTTON(ID_CORPUS_CONFIGURE, CDlgCorpSearch::OnConfigure)
    EVT_CHECKBOX(ID_CORPUS_AUTOSEARCH, CDlgCorpSearch::OnAutoSearch)
    EVT_SPINCTRL(ID_CORPUS_SAMPLE, CDlgCorpSearch::OnSampleChanged)
    EVT_BUTTON(ID_CORPUS_SAVE_WORDLIST, CDlgCorpSearch::OnSaveWordlist)
    EVT_BUTTON(ID_CORPUS_PAUSE, CDlgCorpSearch::OnPause)
    EVT_GRID_LABEL_LEFT_CLICK(CDlgCorpSearch::OnGridLabelClick)
    EVT_MENU(ID_CORPUS_ADD_EXAMPLES, CDlgCorpSearch::OnAddExamples)
    EVT_MENU(ID_CORPUS_COPY, CDlgCorpSearch::OnCopySelection)
    EVT_TIMER(ID_CORPUS_TIMER, CDlgCorpSearch::OnTimer)
    EVT_SIZE(CDlgCorpSearch::OnPanelSize)
wxEND_EVENT_TABLE()

namespace
{
// Reading and storing the sampling rate both use this path, so they must stay on the same option.
const wchar_t* const s_sCorpSearchPath = L"/Corpus/Search";

// A missing option gives 1, which keeps each result, and a stored 0 or negative number is raised
// to 1, the lower end of the spin control's range.
int tReadSampling()
{
    const int n = static_cast<int>(tGetOptions()->GetInt(s_sCorpSearchPath, L"SampleEveryNthResult", 1));
    return n < 1 ? 1 : n;
}

int tScrollArrowWidth() { return wxSystemSettings::GetMetric(wxSYS_VSCROLL_ARROW_X); }
} // namespace

// Gathers rows from the three forms in which wxGrid reports a selection. The list is in the order
// found, not sorted by row, and is empty for a null grid.
std::vector<int> tGetSelectionFromGrid(wxGrid* pGrid)
{
    std::vector<int> a;
    if (!pGrid)
        return a;
    const wxArrayInt aRows = pGrid->GetSelectedRows();
    for (size_t i = 0; i < aRows.size(); ++i)
        a.push_back(aRows[i]);
    const wxGridCellCoordsArray aCells = pGrid->GetSelectedCells();
    for (size_t i = 0; i < aCells.size(); ++i)
        a.push_back(aCells[i].GetRow());
    // The corners come as two parallel arrays, so the sizes are compared before both are indexed
    // together. A block over rows 3 to 5, with row 4 already listed, adds just 3 and 5.
    const wxGridCellCoordsArray aTop = pGrid->GetSelectionBlockTopLeft();
    const wxGridCellCoordsArray aBottom = pGrid->GetSelectionBlockBottomRight();
    if (aTop.size() == aBottom.size() && !aTop.empty())
        for (size_t i = 0; i < aTop.size(); ++i)
            for (int r = aTop[i].GetRow(); r <= aBottom[i].GetRow(); ++r)
                if (std::find(a.begin(), a.end(), r) == a.end())
                    a.push_back(r);
    return a;
}

// Sets up what works without controls; the control pointers stay null until Init. The timer
// carries ID_CORPUS_TIMER so that its ticks reach OnTimer through the event table.
CDlgCorpSearch::CDlgCorpSearch(CCorpus* pCorpus, wxWindow* pParent, tcDocument* pDocument, tiSectionFace* pSection)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL), m_pCorpus(pCorpus),
      m_pSection(pSection), m_pDocument(pDocument), m_Timer(this, ID_CORPUS_TIMER)
{
    // The accelerators turn Ctrl+F7 and Ctrl+C into menu commands for this panel.
    wxAcceleratorEntry aEntries[2] = {wxAcceleratorEntry(wxACCEL_CTRL, WXK_F7, ID_CORPUS_ADD_EXAMPLES),
                                      wxAcceleratorEntry(wxACCEL_CTRL, 'C', ID_CORPUS_COPY)};
    SetAcceleratorTable(wxAcceleratorTable(2, aEntries));
    // The refresh timer runs only while a search has work (PollSearch): an
    // idle panel must not wake the program.
    m_uPreDeleteConnection = g_SigSearchPreDelete.Connect([this](CCorpusSearch* p) { OnSearchPreDelete(p); });
}

// The grid is a child window and is destroyed after this body, so it is first parted from a table
// that may be a search it does not own. The signal is disconnected because its handler holds this
// panel's pointer.
CDlgCorpSearch::~CDlgCorpSearch()
{
    if (m_pGrid)
        m_pGrid->SetTable(nullptr, false);
    g_SigSearchPreDelete.Disconnect(m_uPreDeleteConnection);
    m_Timer.Stop();
}

void CDlgCorpSearch::Init()
{
    m_pSearchBox = new CTextCtrl(this, ID_CORPUS_QUERY, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxTE_PROCESS_ENTER);
    wxButton* pSearch = new wxButton(this, ID_CORPUS_SEARCH, tLocText("CORPUS_SEARCH"));
    m_pPause = new wxButton(this, ID_CORPUS_PAUSE, tLocText("CORPUS_PAUSE"));
    wxButton* pConfigure = new wxButton(this, ID_CORPUS_CONFIGURE, tLocText("CORPUS_CONFIGURE"));
    m_pAutoSearch = new wxCheckBox(this, ID_CORPUS_AUTOSEARCH, tLocText("CORPUS_AUTOSEARCH"));
    // SetAutoSearch may have run before the check box existed, so the box takes its state from the
    // flag.
    m_pAutoSearch->SetValue(m_bAutoSearch);
    // GTK draws its spin buttons beside the number: 60 pixels would not hold
    // them, so the control takes the width it needs when that is more.
    m_pSample = new wxSpinCtrl(this, ID_CORPUS_SAMPLE, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxSP_ARROW_KEYS | wxSP_WRAP, 1, 10000, tReadSampling(), "wxSpinCtrl");
    m_pSample->SetInitialSize(wxSize(std::max(60, m_pSample->GetBestSize().GetWidth()), -1));
    m_pWordlist = new wxButton(this, ID_CORPUS_SAVE_WORDLIST, "Save wordlist");
    // The large starting size gives CreateDataGrid a width to share out before the sizer has
    // placed the grid.
    m_pGrid = new wxGrid(this, wxID_ANY, wxDefaultPosition, wxSize(1000, 1000), wxWANTS_CHARS);
    CreateDataGrid();
    m_pGrid->SetColLabelSize(0);
    m_pGrid->SetRowLabelSize(40);
    m_pGrid->EnableEditing(false);
    m_pGrid->EnableDragRowSize(false);
    // The range of 1000 is a placeholder; UpdateProgressInfo sets the search's own range.
    m_pGauge = new wxGauge(this, wxID_ANY, 1000, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL,
                           wxDefaultValidator, "gauge");

    // The row wraps in a narrow section rather than squeezing its last
    // controls to nothing.
    wxWrapSizer* pTop = new wxWrapSizer(wxHORIZONTAL);
    pTop->Add(m_pSearchBox, 0, wxEXPAND | wxALL, 1);
    pTop->Add(pSearch, 0, wxEXPAND | wxALL, 1);
    pTop->Add(pConfigure, 0, wxEXPAND | wxALL, 1);
    pTop->Add(m_pAutoSearch, 0, wxEXPAND | wxALL, 1);
    pTop->Add(m_pSample, 0, wxEXPAND | wxALL, 2);
    pTop->Add(new wxStaticText(this, wxID_ANY, "Sample"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 1);
    pTop->Add(m_pWordlist, 0, wxEXPAND | wxALL, 1);
    wxBoxSizer* pBottom = new wxBoxSizer(wxHORIZONTAL);
    // With proportions of 100 and 0 the gauge takes the spare width and the pause button keeps its
    // own size.
    pBottom->Add(m_pGauge, 100, wxEXPAND, 0);
    pBottom->Add(m_pPause, 0, 0, 0);
    wxBoxSizer* pMain = new wxBoxSizer(wxVERTICAL);
    pMain->Add(pTop, 0, wxEXPAND | wxALL, 1);
    pMain->Add(m_pGrid, 1, wxEXPAND, 0);
    pMain->Add(pBottom, 0, wxEXPAND, 0);
    SetSizer(pMain);

    // The tooltip is matched by name, so the name given to AddWindow and the one in the list must
    // agree.
    tcUIControlMap controls;
    controls.AddWindow(m_pSample, L"sample");
    tApplyControlTooltipsByName(controls, {{L"sample", L"Show only every Nth result"}});
}

// Puts the grid on an empty table of four columns. A search shown before is released but not
// deleted, since it was attached without ownership.
void CDlgCorpSearch::CreateDataGrid()
{
    if (!m_pGrid)
        return;
    // The grid's own empty table, owned by the grid.
    m_pGrid->SetTable(new wxGridStringTable(0, 4), true, wxGrid::wxGridSelectRows);
    // SetColAttr takes over the reference, so there is no DecRef here. It follows SetTable because
    // column attributes are kept with the table.
    wxGridCellAttr* pAttr = new wxGridCellAttr();
    pAttr->SetAlignment(wxALIGN_RIGHT, wxALIGN_CENTRE);
    m_pGrid->SetColAttr(3, pAttr);
    // What the two outer text columns share is the width left after the fixed 60 and 80. With a
    // width of 944 each gets (944 - 140) / 2 = 402, and the four columns fill the grid exactly.
    const int w = m_pGrid->GetSize().GetWidth() - m_pGrid->GetRowLabelSize() - tScrollArrowWidth();
    // A grid narrower than the fixed columns keeps a usable minimum.
    const int nSide = std::max(10, static_cast<int>((w - 140) * 0.5));
    m_pGrid->SetColSize(0, nSide);
    m_pGrid->SetColSize(1, 60);
    m_pGrid->SetColSize(2, nSide);
    m_pGrid->SetColSize(3, 80);
    m_pGrid->ForceRefresh();
}

// Copies the spin control's value to the options, or 1 when there is no control yet.
void CDlgCorpSearch::StoreSampling()
{
    int n = m_pSample ? m_pSample->GetValue() : 1;
    if (n < 1)
        n = 1;
    tcOptions* pOptions = tGetOptions();
    pOptions->SetProperty(tTYPE_INTEGER, s_sCorpSearchPath, L"SampleEveryNthResult", wxString::Format("%d", n));
}

// Starts a search for typed text. An empty query leaves the current search as it is, though a grid
// without a table still gets its empty one. The results appear later, when OnTimer finds some.
void CDlgCorpSearch::StartSearch(const wxString& sQuery)
{
    if (m_pGrid && !m_pGrid->GetTable())
        CreateDataGrid();
    if (sQuery.empty())
        return;
    // Stored first, so that the option already holds the control's value when the search begins.
    StoreSampling();
    m_pCorpus->StartSearch(sQuery.ToStdWstring(), nullptr);
    PollSearch();
    // OnPause reads its state from this label, so a new search has to put it back to the pause
    // text.
    if (m_pPause)
        m_pPause->SetLabel(tLocText("CORPUS_PAUSE"));
}

// Unlike StartSearch this passes a copy of the entry along, rewrites hyphens and attaches the grid
// at once. With auto-search off it does nothing but log.
void CDlgCorpSearch::SetSearchQuery(const wxString& sQuery, tcNode* pEntry)
{
    vkLog(L"SetSearchQuery(%s)", sQuery.wc_str());
    if (sQuery.empty())
        return;
    if (m_bAutoSearch)
    {
        // The search gets a clone, not the entry itself. The pointer stays null without an entry
        // or a document, or when the allocation fails, and the search starts all the same.
        tcNode* pCopy = nullptr;
        if (pEntry && m_pDocument)
        {
            pCopy = m_pDocument->AllocateElementByID(4, true, false);
            if (pCopy)
            {
                tcCloneContext ctx;
                ctx.pSourceDoc = m_pDocument;
                ctx.pTargetDoc = m_pDocument;
                ctx.bOverwriteAttributes = true;
                ctx.bSkipDuplicates = false;
                pCopy->CloneTree(pEntry, ctx);
            }
        }
        // A hyphen before or after a word asks for any word with that ending
        // or beginning.
        wxString sRewritten = sQuery;
        if (sRewritten.StartsWith("-"))
            sRewritten = ".*" + sRewritten.Mid(1);
        // Tests the text as already rewritten, so both ends can change: "-ing" becomes ".*ing",
        // "un-" becomes "un.*" and "-a-" becomes ".*a.*". A lone "-" becomes ".*" in the first
        // step and no longer matches here.
        if (sRewritten.EndsWith("-"))
            sRewritten = sRewritten.Left(sRewritten.length() - 1) + ".*";
        StoreSampling();
        vkLog(L"Call StartSearch[%s]", sRewritten.wc_str());
        m_pCorpus->StartSearch(sRewritten.ToStdWstring(), pCopy);
        PollSearch();
        vkLog(L"Call StartSearch[%s]: DONE. Calling ShowSelection", sRewritten.wc_str());
        ShowSelection();
        vkLog(L"Call UpdateProgressInfo[%s]", sRewritten.wc_str());
        UpdateProgressInfo();
        vkLog(L"Call UpdateProgressInfo[%s]:DONE", sRewritten.wc_str());
        if (m_pPause)
            m_pPause->SetLabel(tLocText("CORPUS_PAUSE"));
    }
    tcLog::LogStr(std::string("SetSearchQuery() DONE"), true);
}

// May be called before Init. SetValue sends no check box event, so OnAutoSearch does not flip the
// flag back.
void CDlgCorpSearch::SetAutoSearch(bool bAuto)
{
    m_bAutoSearch = bAuto;
    if (m_pAutoSearch)
        m_pAutoSearch->SetValue(bAuto);
}

void CDlgCorpSearch::OnSelected()
{
    if (!m_pSearchBox)
        return;
    m_pSearchBox->SetFocus();
    // Selects the whole text, so that typing replaces the last query.
    m_pSearchBox->SetSelection(-1, -1);
}

// Scales the columns in proportion to their present widths, which keeps widths the user has
// dragged. Widths of 200, 60, 200 and 40 in a space of 1000 become 400, 120, 400 and 80.
void CDlgCorpSearch::OnSize()
{
    if (!m_pGrid || m_pGrid->GetNumberCols() < 4)
        return;
    const int w = std::max(100, m_pGrid->GetSize().GetWidth() - m_pGrid->GetRowLabelSize() - tScrollArrowWidth());
    int c[4], s = 0;
    for (int i = 0; i < 4; ++i)
    {
        c[i] = std::max(10, m_pGrid->GetColSize(i));
        s += c[i];
    }
    // The product is taken in 64 bits so that it cannot overflow, and no column falls below 10
    // pixels, where it would be hard to grab.
    for (int i = 0; i < 4; ++i)
        m_pGrid->SetColSize(i, std::max(10, static_cast<int>(static_cast<long long>(w) * c[i] / s)));
    m_pGrid->ForceRefresh();
}

void CDlgCorpSearch::OnPanelSize(wxSizeEvent& event)
{
    // Without Skip the panel's default size handling, which lays out the sizer, would not run.
    event.Skip();
    // Once the sizer has given the grid its new size, the columns follow.
    if (!m_bRefitPending)
    {
        // A burst of size events queues a single refit. The flag is cleared before OnSize runs, so
        // a later resize can queue the next one.
        m_bRefitPending = true;
        CallAfter([this] {
            m_bRefitPending = false;
            OnSize();
        });
    }
}

// Attaches the current search to the grid. It is also called when the same search has grown, as
// setting the table anew makes the grid take up the new row count.
void CDlgCorpSearch::ShowSelection()
{
    CCorpusSearch* pSearch = m_pCorpus->GetCurrentSearch();
    if (!pSearch || !m_pGrid)
        return;
    m_pGrid->Freeze();
    // Changing the table resets the column widths, so they are saved and put back. The numbers
    // here serve a grid that has no columns yet.
    int c[4] = {100, 60, 100, 80};
    for (int i = 0; i < 4 && i < m_pGrid->GetNumberCols(); ++i)
        c[i] = m_pGrid->GetColSize(i);
    m_pGrid->SetTable(pSearch, false, wxGrid::wxGridSelectRows);
    for (int i = 0; i < 4; ++i)
        m_pGrid->SetColSize(i, c[i]);
    m_pGrid->Thaw();
    m_pGrid->ForceRefresh();
}

// Called on each tick, so it lays the panel out again only when the gauge or button really appears
// or disappears. A range of zero or less leaves both as they are.
void CDlgCorpSearch::UpdateProgressInfo()
{
    const int nRange = m_pCorpus->GetSearchProgressRange();
    const int nValue = m_pCorpus->GetSearchProgressPosition();
    if (nRange <= 0 || !m_pGauge)
        return;
    // Position equal to range means there is nothing left to wait for, so gauge and pause button
    // give up their space.
    if (nValue == nRange)
    {
        bool bChanged = false;
        if (m_pGauge->IsShown())
            bChanged |= m_pGauge->Hide();
        if (m_pPause->IsShown())
            bChanged |= m_pPause->Hide();
        if (bChanged)
            Layout();
        return;
    }
    m_pGauge->SetRange(nRange);
    m_pGauge->SetValue(std::min(nValue, nRange));
    if (!m_pGauge->IsShown() || !m_pPause->IsShown())
    {
        m_pGauge->Show();
        m_pPause->Show();
        Layout();
    }
}

void CDlgCorpSearch::OnSearch(wxCommandEvent&)
{
    if (!m_pSearchBox)
        return;
    // Only the first line of the box is searched.
    StartSearch(m_pSearchBox->GetValue().BeforeFirst('\n'));
}

// The modal dialog runs its own event loop, so timer ticks still arrive while it is open; m_bBusy
// makes OnTimer leave the grid alone until the search is attached again.
void CDlgCorpSearch::OnConfigure(wxCommandEvent&)
{
    m_bBusy = true;
    // The dialog can remove texts, so the grid gives up the search before it opens.
    if (m_pGrid)
        m_pGrid->SetTable(nullptr, false);
    CreateDataGrid();
    {
        CDlgCorpConfigure* pDialog = new CDlgCorpConfigure(this, m_pCorpus);
        pDialog->ShowModal();
        delete pDialog;
    }
    // The dialog changes the corpus directly and has no Cancel, so the corpus is saved and the
    // document marked as changed after each visit.
    m_pCorpus->SaveToDocument();
    if (m_pDocument)
        m_pDocument->SetDirty();
    m_pCorpus->ResumeSearch();
    PollSearch();
    ShowSelection();
    UpdateProgressInfo();
    m_bBusy = false;
}

// Flips the flag without asking the box. The two stay in step because Init and SetAutoSearch set
// the box from the flag.
void CDlgCorpSearch::OnAutoSearch(wxCommandEvent&) { m_bAutoSearch = !m_bAutoSearch; }

// Results gathered at the old rate are dropped. The grid has to be off its search before
// ClearSearches. No new search is started; the user has to ask for one.
void CDlgCorpSearch::OnSampleChanged(wxSpinEvent&)
{
    if (!m_pGrid || !m_pSample || !m_pCorpus)
        return;
    m_bBusy = true;
    m_pGrid->SetTable(nullptr, false);
    CreateDataGrid();
    m_pCorpus->ClearSearches();
    StoreSampling();
    m_bBusy = false;
}

void CDlgCorpSearch::OnSaveWordlist(wxCommandEvent&)
{
    if (!m_pCorpus || m_pCorpus->GetNumTexts() == 0)
        return;
    tSortedWordlist list;
    // False covers a cancelled run as well as a corpus without words, so it ends without a
    // message. The minimum of 1 keeps words that occur once.
    if (!tGenerateWordlist(m_pCorpus, list, 1))
        return;
    const std::wstring sWildcard = tLocText("FILETYPE_TEXT") + L" (*.txt)|*.txt|" + tLocText("FILETYPE_ALL") +
                                   L" (*.*)|*.*";
    const std::wstring sPath =
        tDlgFileSave(sWildcard, std::wstring(), L"Wordlist.txt", tLocText("DLG_FILE_SELECTOUTPUTFILE"), true);
    if (sPath.empty())
        return;
    if (!tSaveWordlist(list, sPath))
        tPromptMessageBox(tLocText("FILE_COULD_NOT_SAVE"), tLocText("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR,
                          wxOK);
}

// The button's label is the pause state: anything but the pause text counts as paused. Resuming
// also calls PollSearch, in case the timer has stopped.
void CDlgCorpSearch::OnPause(wxCommandEvent&)
{
    if (m_pPause->GetLabel() != wxString(tLocText("CORPUS_PAUSE")))
    {
        m_pPause->SetLabel(tLocText("CORPUS_PAUSE"));
        m_pCorpus->ResumeSearch();
        PollSearch();
    }
    else
    {
        m_pPause->SetLabel(tLocText("CORPUS_RESUME"));
        m_pCorpus->PauseSearch();
    }
}

void CDlgCorpSearch::OnGridLabelClick(wxGridEvent& event)
{
    SetFocus();
    // Lets the grid handle the click as well, so the row still gets selected.
    event.Skip();
}

void CDlgCorpSearch::OnAddExamples(wxCommandEvent&)
{
    const std::vector<int> aRows = tGetSelectionFromGrid(m_pGrid);
    for (size_t i = 0; i < aRows.size(); ++i)
    {
        const std::wstring sSentence = m_pCorpus->GetResultSentence(aRows[i]);
        if (sSentence.empty())
            continue;
        std::wstring sSource;
        const std::wstring sPath = m_pCorpus->GetResult(aRows[i]).m_sSource;
        if (!sPath.empty())
        {
            wxLogNull noLog;
            // The source is the bare file name: a path ending in "Novel.txt" gives "Novel". Log
            // messages are held back while the path is taken apart.
            sSource = wxFileName(sPath).GetName().ToStdWstring();
        }
        tcNode* pNode = m_pSection ? m_pSection->AddExample(sSentence, sSource) : nullptr;
        // The selection moves once, at the last row, rather than with each example added.
        if (i + 1 == aRows.size() && m_pSection)
            m_pSection->SetSelectedNode(pNode, true);
    }
}

// Builds tab-separated text that begins with a line feed: one row with cells a, b, c and d gives a
// line feed, the four cells parted by tabs, and another line feed. The clipboard is left alone
// when nothing is selected.
void CDlgCorpSearch::OnCopySelection(wxCommandEvent&)
{
    const std::vector<int> aRows = tGetSelectionFromGrid(m_pGrid);
    if (aRows.empty())
        return;
    wxString sText = "\n";
    wxGridTableBase* pTable = m_pGrid->GetTable();
    for (int r : aRows)
    {
        for (int c = 0; c < 4; ++c)
        {
            if (c)
                sText += '\t';
            if (pTable)
                sText += pTable->GetValue(r, c);
        }
        sText += '\n';
    }
    tCopyTextToClipboard(sText);
}

// A running timer is not started again, so repeated calls do not put off the next tick.
void CDlgCorpSearch::PollSearch()
{
    if (!m_Timer.IsRunning())
        m_Timer.Start(200, wxTIMER_CONTINUOUS);
}

void CDlgCorpSearch::OnTimer(wxTimerEvent&)
{
    // Taken before the poll, so that the poll after the worker's end still
    // shows its last results and errors.
    CCorpusSearch* pSearch = m_pCorpus->GetCurrentSearch();
    const bool bEnded = !pSearch || pSearch->IsFinished();
    UpdateProgressInfo();
    // The gauge has been updated, but the grid must not be touched now. The timer keeps running
    // and catches up once the flag is cleared.
    if (m_bBusy)
        return;
    // The timer stops only on a tick that brings nothing new from a search that had ended before
    // the poll.
    if (m_pCorpus->UpdateSearchResults())
    {
        ShowSelection();
        Layout();
    }
    else if (bEnded)
        m_Timer.Stop();
}

// Runs just before a search is deleted. The grid is cleared only if it shows that very search; it
// then has no table until StartSearch or ShowSelection supplies one.
void CDlgCorpSearch::OnSearchPreDelete(CCorpusSearch* pSearch)
{
    vkLog(L"CDlgCorpSearch::OnSearchPreDelete");
    if (m_pGrid && m_pGrid->GetTable() == pSearch)
        m_pGrid->SetTable(nullptr, false);
}
