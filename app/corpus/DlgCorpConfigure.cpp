/*
 * Builds the dialog for a corpus's texts and the order its results are sorted by, and carries out
 * the changes made there. The two pages work directly on the corpus: a row number in the text grid
 * is the index of the text, and a row in the sort list is a place in the corpus's own sort order.
 * The handlers that add, remove or encrypt texts clear the searches first and refill the grid
 * afterwards, so that rows and indices agree again. Moves in the sort list take effect in the
 * order at once, while kept searches are sorted again when the dialog is destroyed.
 */
#include "corpus/DlgCorpConfigure.h"

#include "corpus/Corpus.h"
#include "corpus/CorpusSearch.h"
#include "corpus/DlgCorpSearch.h"
#include "foundation/vkEncryption.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "options/vkDlgSelectDirectory.h"
#include "settings/vkOptions.h"
#include "services/vkTextInput.h"

#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/filefn.h>
#include <wx/utils.h>
#include <wx/wfstream.h>

#include <cstring>
#include <memory>

wxBEGIN_EVENT_TABLE(CCheckBoxGrid, wxGrid)
    EVT_GRID_CELL_LEFT_CLICK(CCheckBoxGrid::OnCellLeftClick)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(CDlgCorpConfigure, wxDialog)
    EVT_BUTTON(ID_CORPUS_TEXTS_ADD_SINGLE, CDlgCorpConfigure::OnAddSingle)
    EVT_BUTTON(ID_CORPUS_TEXTS_ADD_MULTIPLE, CDlgCorpConfigure::OnAddMulti)
    EVT_BUTTON(ID_CORPUS_TEXTS_SELECT_ALL, CDlgCorpConfigure::OnSelectAll)
    EVT_BUTTON(ID_CORPUS_TEXTS_REMOVE, CDlgCorpConfigure::OnRemove)
    EVT_BUTTON(ID_CORPUS_ENCRYPT, CDlgCorpConfigure::OnEncrypt)
    EVT_BUTTON(ID_CORPUS_ENCRYPT_ALL, CDlgCorpConfigure::OnEncryptAll)
    EVT_BUTTON(ID_CORPUS_SORT_MOVE_UP, CDlgCorpConfigure::OnMoveUp)
    EVT_BUTTON(ID_CORPUS_SORT_MOVE_DOWN, CDlgCorpConfigure::OnMoveDown)
wxEND_EVENT_TABLE()

std::wstring tAskCorpusTextPassword(wxWindow* pParent)
{
    // The answer stays empty if nothing is entered, and the callers take an empty password as a
    // reason to stop.
    std::wstring sAnswer;
    vkGetTextFromUser(sAnswer, tLocText("CORPUS_ENCRYPT_PASSWORD"), tLocText("CORPUS_ENCRYPT_PASSWORD_CAPTION"),
                      std::wstring(), pParent, -1, -1, true, false, false, false, true);
    return sAnswer;
}

// CCheckBoxGrid --------------------------------------------------------------------

CCheckBoxGrid::CCheckBoxGrid(wxWindow* pParent, CCorpus* pCorpus)
    : wxGrid(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS), m_pCorpus(pCorpus)
{
}

// Switches the right-to-left mark by hand, because cell editing is turned off for this grid. The
// new value goes to the cell and to the text with the same index, so the rows must stay in corpus
// order.
void CCheckBoxGrid::OnCellLeftClick(wxGridEvent& event)
{
    const int nRow = event.GetRow(), nCol = event.GetCol();
    if (nCol == 2)
    {
        const wxString s = GetTable() ? GetCellValue(nRow, nCol) : wxString();
        // An empty cell counts as off, so a click turns it on.
        const bool bOn = s != "1";
        SetCellValue(nRow, nCol, bOn ? "1" : "0");
        if (m_pCorpus)
        {
            // The text pointer is fetched and used under one lock, so that the text cannot be
            // removed in between by code that takes the same lock.
            m_pCorpus->Lock();
            if (CText* p = m_pCorpus->GetText(static_cast<unsigned>(nRow)))
                p->SetRightToLeft(bOn);
            m_pCorpus->Unlock();
        }
    }
    else
    {
        // The grid's slow-click state: a second click would edit.
        SetGridCursor(nRow, nCol);
    }
    // Lets wxGrid go on with its own handling of the click, such as selecting the row.
    event.Skip();
}

// CDlgCorpConfigure ----------------------------------------------------------------

CDlgCorpConfigure::CDlgCorpConfigure(wxWindow* pParent, CCorpus* pCorpus)
    : wxDialog(pParent, wxID_ANY, tLocText("CORPUS_CONFIGURE"), wxDefaultPosition, wxSize(700, 500),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxCLIP_CHILDREN),
      m_pCorpus(pCorpus)
{
    m_pNotebook = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    wxPanel* pTexts = new wxPanel(m_pNotebook, wxID_ANY);
    wxPanel* pSort = new wxPanel(m_pNotebook, wxID_ANY);
    m_pNotebook->AddPage(pTexts, tLocText("CORPUS_TEXTS"), true);
    m_pNotebook->AddPage(pSort, tLocText("CORPUS_SORT"), true);

    m_pTexts = new CCheckBoxGrid(pTexts, pCorpus);
    // The grid needs its table and three columns before InitTextList can set labels, attributes
    // and rows.
    m_pTexts->CreateGrid(0, 3, wxGrid::wxGridSelectRows);
    m_pTexts->EnableEditing(false);
    m_pTexts->EnableDragRowSize(false);
    InitTextList();
    wxBoxSizer* pButtons = new wxBoxSizer(wxHORIZONTAL);
    // The IDs must be the ones in the event table above; a button with another ID would do nothing
    // when pressed.
    const std::pair<int, const char*> aButtons[] = {
        {ID_CORPUS_TEXTS_ADD_SINGLE, "CORPUS_TEXTS_ADD_SINGLE"}, {ID_CORPUS_TEXTS_ADD_MULTIPLE, "CORPUS_TEXTS_ADD_MULTIPLE"},
        {ID_CORPUS_TEXTS_SELECT_ALL, "GENERIC_SELECTALL"},      {ID_CORPUS_TEXTS_REMOVE, "CORPUS_TEXTS_REMOVE"},
        {ID_CORPUS_ENCRYPT, "CORPUS_ENCRYPT"},                  {ID_CORPUS_ENCRYPT_ALL, "CORPUS_ENCRYPT_ALL"}};
    for (const auto& b : aButtons)
        pButtons->Add(new wxButton(pTexts, b.first, tLocText(b.second)), 1, wxALL, 1);
    wxBoxSizer* pTextsSizer = new wxBoxSizer(wxVERTICAL);
    pTextsSizer->Add(pButtons, 0, wxALL, 1);
    pTextsSizer->Add(m_pTexts, 1, wxEXPAND | wxALL, 1);
    pTexts->SetSizer(pTextsSizer);

    m_pSortList = new wxListCtrl(pSort, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    // Also sets m_pSortOrder, which the move handlers use without testing it.
    InitSortList();
    wxBoxSizer* pSortButtons = new wxBoxSizer(wxHORIZONTAL);
    pSortButtons->Add(new wxButton(pSort, ID_CORPUS_SORT_MOVE_UP, tLocText("CORPUS_SORT_MOVE_UP")), 1, wxALL, 1);
    pSortButtons->Add(new wxButton(pSort, ID_CORPUS_SORT_MOVE_DOWN, tLocText("CORPUS_SORT_MOVE_DOWN")), 1, wxALL,
                      1);
    wxBoxSizer* pSortSizer = new wxBoxSizer(wxVERTICAL);
    pSortSizer->Add(pSortButtons, 0, wxALL, 1);
    pSortSizer->Add(m_pSortList, 1, wxEXPAND | wxALL, 1);
    pSort->SetSizer(pSortSizer);

    wxBoxSizer* pMain = new wxBoxSizer(wxVERTICAL);
    pMain->Add(m_pNotebook, 1, wxEXPAND | wxLEFT | wxRIGHT, 1);
    SetSizer(pMain);
}

// Sorts the kept searches once for however many moves were made, and not at all if the order was
// left alone.
CDlgCorpConfigure::~CDlgCorpConfigure()
{
    if (m_bSortOrderChanged && m_pCorpus)
    {
        // The busy window stays up until the pointer goes out of scope, which is after the
        // sorting. It is left out when no modal window may be shown.
        std::unique_ptr<wxBusyInfo> pBusy;
        if (tPromptMayShowModal())
            pBusy.reset(new wxBusyInfo("Applying sort order changes to corpus results..."));
        m_pCorpus->ResortAllSearches();
    }
}

// Fills the grid anew from the corpus. It has to run after each change to the list of texts, since
// the other methods use row numbers as text indices.
void CDlgCorpConfigure::InitTextList()
{
    if (m_pTexts->GetNumberRows() > 0)
        m_pTexts->DeleteRows(0, m_pTexts->GetNumberRows());
    m_pTexts->SetColLabelValue(0, "Name");
    m_pTexts->SetColLabelValue(1, "File name");
    m_pTexts->SetColLabelValue(2, tLocText("PROPERTIES_RTL"));
    // The column takes over the attribute and the attribute its renderer, so neither is deleted
    // here and a new one is made on each call. The renderer draws "1" as a ticked box.
    wxGridCellAttr* pAttr = new wxGridCellAttr();
    pAttr->SetRenderer(new wxGridCellBoolRenderer());
    pAttr->SetReadOnly(true);
    m_pTexts->SetColAttr(2, pAttr);
    const unsigned n = m_pCorpus->GetNumTexts();
    for (unsigned i = 0; i < n; ++i)
    {
        // Name, path and direction are copied under the lock, and the pointer is not used after it
        // is released.
        m_pCorpus->Lock();
        CText* p = m_pCorpus->GetText(i);
        const std::wstring sName = p ? p->GetName() : std::wstring();
        const std::wstring sPath = p ? p->GetPath() : std::wstring();
        const bool bRTL = p && p->IsRightToLeft();
        m_pCorpus->Unlock();
        // A row is added even if the text could not be fetched; leaving it out would shift the
        // rows behind it away from their indices.
        m_pTexts->AppendRows(1);
        const int r = static_cast<int>(i);
        m_pTexts->SetCellValue(r, 0, sName);
        m_pTexts->SetCellValue(r, 1, sPath);
        m_pTexts->SetCellValue(r, 2, bRTL ? "1" : "0");
        // The stored path may be relative to the program, so it is resolved before the test. A
        // file that is not found has its name shown in red.
        if (!tFileExists(tResolveAppRelativePath(sPath)))
            m_pTexts->SetCellTextColour(r, 1, *wxRED);
    }
    for (int c = 0; c < 3; ++c)
        m_pTexts->AutoSizeColumn(c, true);
}

void CDlgCorpConfigure::InitSortList()
{
    m_pSortList->ClearAll();
    m_pSortList->InsertColumn(0, tLocText("GENERIC_SORTBY"), wxLIST_FORMAT_LEFT);
    // Points at the corpus's own vector, not at a copy, so the swaps in the move handlers change
    // the corpus's order directly.
    m_pSortOrder = &m_pCorpus->GetSortOrder();
    for (size_t i = 0; i < m_pSortOrder->size(); ++i)
        m_pSortList->InsertItem(static_cast<long>(i), tGetCorpusSortColumnTitle((*m_pSortOrder)[i]));
    m_pSortList->SetColumnWidth(0, wxLIST_AUTOSIZE);
}

// Adds one file. An encrypted one is added first, then its password is tried, and the text is
// taken out again if the password does not fit.
void CDlgCorpConfigure::OnAddSingle(wxCommandEvent&)
{
    // Makes the label and pattern pair that a wxWidgets file filter expects: "PDF" and "*.pdf"
    // become "PDF (*.pdf)|*.pdf".
    auto Entry = [](const std::wstring& sLabel, const wchar_t* sPattern) {
        return sLabel + L" (" + sPattern + L")|" + sPattern;
    };
    const wchar_t* const sAll = L"*.txt;*.pdf;*.htm;*.html;*.mobi;*.chm;*.epub;*.odt;*.fb2;*.srt";
    const std::vector<std::wstring> aEntries = {
        Entry(tLocText("FILETYPE_TEXT"), sAll),
        Entry(tLocText("FILETYPE_TEXT"), L"*.txt"),
        Entry(tLocText("FILETYPE_CORPUS_ENCRYPTED"), L"*.wqcrypt"),
        Entry(tLocText("FILETYPE_CORPUS_TAGGED"), L"*.pos"),
        Entry(tLocText("FILETYPE_HTML"), L"*.html;*.htm"),
        Entry(L"PDF", L"*.pdf"),
        Entry(L"MOBI", L"*.mobi"),
        Entry(L"CHM", L"*.chm"),
        Entry(L"EPUB", L"*.epub"),
        Entry(L"FictionBook", L"*.fb2"),
        Entry(L"OpenDocument Text", L"*.odt"),
        Entry(L"SRT Subtitles", L"*.srt"),
        Entry(tLocText("All Files"), L"*.*"),
    };
    std::wstring sWildcard;
    // The bar goes between entries only, as one at the start would put labels and patterns out of
    // step.
    for (const std::wstring& s : aEntries)
        sWildcard += (sWildcard.empty() ? L"" : L"|") + s;
    const std::wstring sPath = tDlgFileOpen(sWildcard, std::wstring(), std::wstring(), std::wstring(), true);
    if (sPath.empty())
        return;
    // Results found so far belong to the old set of texts, so the searches go before the set
    // changes.
    m_pCorpus->ClearSearches();
    const std::wstring sName = wxFileName(sPath).GetFullName().ToStdWstring();
    std::wstring sPassword;
    if (sPath.find(L".wqcrypt") != std::wstring::npos)
    {
        sPassword = tAskCorpusTextPassword(this);
        if (sPassword.empty())
            return;
    }
    CText* pText = m_pCorpus->AddText(sPath, sName, std::wstring(), false, std::wstring(), std::wstring());
    if (pText && !sPassword.empty())
    {
        pText->SetPassword(sPassword);
        // Stays false if the file cannot be opened, so that case ends like a wrong password.
        bool bFits = false;
        wxFFileInputStream file(sPath, "rb");
        if (file.IsOk())
        {
            unsigned char aKey[16];
            tMakeCorpusTextKey(sPassword, aKey);
            try
            {
                // Building the stream is the whole test: it throws teInvalidKeyError if the key
                // does not fit, and nothing is read from it here.
                tcXTEAInputStream check(&file, aKey, true);
                bFits = true;
            }
            catch (const teInvalidKeyError&)
            {
            }
        }
        if (!bFits)
        {
            tPromptMessageBox(L"Invalid Password", tLocText("MESSAGETITLE_ERROR"), wxOK, wxOK);
            m_pCorpus->RemoveTextByText(pText);
        }
    }
    InitTextList();
}

void CDlgCorpConfigure::OnAddMulti(wxCommandEvent&)
{
    tcLog::LogStr(std::string("OnAddMulti"), true);
    // The patterns are read back out of the chosen label, from its first opening bracket to its
    // last character. A label must therefore end with the closing bracket and, translated part
    // included, have no other opening bracket before the patterns.
    const std::vector<std::wstring> aTypes = {
        tLocText("FILETYPE_TEXT") + L" (*.txt)",
        L"HTML (*.html;*.htm)",
        L"PDF (*.pdf)",
        tLocText("FILETYPE_TEXT") + L" (*.txt;*.pdf;*.htm;*.html;*.mobi;*.chm;*.epub;*.odt;*.fb2;*.srt)",
        tLocText("FILETYPE_CORPUS_ENCRYPTED") + L" (*.wqcrypt)",
        tLocText("FILETYPE_CORPUS_TAGGED") + L" (*.pos)",
        L"MOBI (*.mobi)",
        L"CHM (*.chm)",
        L"EPUB (*.epub)",
        L"FictionBook (*.fb2)",
        L"OpenDocument Text (*.odt)",
        L"SRT Subtitles (*.srt)",
        tLocText("FILETYPE_ALL") + L" (*.*)",
    };
    tcOptions* pOptions = tGetOptions();
    std::wstring sFolder = pOptions->GetString(L"/CorpusConfigure", L"LastFolderAddMulti", wxString()).ToStdWstring();
    // The folder used last may have been deleted or moved since; the project folder then takes its
    // place.
    if (sFolder.empty() || !wxDirExists(sFolder))
        sFolder = pOptions->GetString(L"/Projects", L"ProjectFolder", wxString()).ToStdWstring();
    CDlgSelectDirectory dialog(this, aTypes, sFolder);
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxBusyCursor busy;
    const std::wstring sChosen = dialog.GetPath();
    pOptions->SetProperty(tTYPE_STRING, L"/CorpusConfigure", L"LastFolderAddMulti", sChosen);
    vkLog(L"AddMulti: ClearSearches()");
    m_pCorpus->ClearSearches();
    vkLog(L"AddMulti: ClearSearches() - Done");
    std::wstring sPatterns = dialog.GetFileType();
    // Keeps what is between the brackets: "HTML (*.html;*.htm)" is cut to "*.html;*.htm)", and the
    // last character is then taken off. Without a bracket the patterns are empty and no texts are
    // added.
    const size_t nOpen = sPatterns.find(L'(');
    sPatterns = nOpen == std::wstring::npos ? std::wstring() : sPatterns.substr(nOpen + 1);
    if (!sPatterns.empty())
        sPatterns.pop_back();
    vkLog(L"AddMulti: %s,%s", sChosen.c_str(), sPatterns.c_str());
    std::wstring sPassword;
    size_t nStart = 0;
    // Passes the patterns on one by one. For "*.html;*.htm", 12 characters long, the first piece
    // ends at 6 and the second starts at 7 and ends at 12; nStart is then 13 and the loop ends.
    // Empty pieces, as after a closing semicolon, are skipped.
    while (nStart <= sPatterns.size() && !sPatterns.empty())
    {
        size_t nEnd = sPatterns.find(L';', nStart);
        if (nEnd == std::wstring::npos)
            nEnd = sPatterns.size();
        const std::wstring sPiece = sPatterns.substr(nStart, nEnd - nStart);
        if (!sPiece.empty())
            m_pCorpus->AddTexts(nullptr, sChosen, sPiece, dialog.IsRecursive(), sPassword, true);
        nStart = nEnd + 1;
    }
    InitTextList();
}

void CDlgCorpConfigure::OnSelectAll(wxCommandEvent&) { m_pTexts->SelectAll(); }

std::vector<int> CDlgCorpConfigure::GetSelected() { return tGetSelectionFromGrid(m_pTexts); }

void CDlgCorpConfigure::OnRemove(wxCommandEvent&)
{
    const std::vector<int> a = GetSelected();
    if (a.empty())
        return;
    m_pCorpus->ClearSearches();
    // Runs from the back, because removing a text moves the later ones down. With 1 and 3
    // selected, taking 1 first would leave the other text at 2. This relies on GetSelected giving
    // the rows in ascending order.
    for (size_t i = a.size(); i-- > 0;)
        m_pCorpus->RemoveTextByIndex(a[i]);
    InitTextList();
}

void CDlgCorpConfigure::OnEncrypt(wxCommandEvent&) { EncryptTexts(GetSelected()); }

// Passes on the index of every text; EncryptTexts itself skips those already encrypted.
void CDlgCorpConfigure::OnEncryptAll(wxCommandEvent&)
{
    std::vector<int> a;
    for (unsigned i = 0; i < m_pCorpus->GetNumTexts(); ++i)
        a.push_back(static_cast<int>(i));
    EncryptTexts(a);
}

// Writes an encrypted copy beside each chosen text, adds the copy to the corpus with the password,
// and takes the plain text out of the corpus at the end. One password serves for the whole run.
void CDlgCorpConfigure::EncryptTexts(const std::vector<int>& aIndices)
{
    if (aIndices.empty())
        return;
    const std::wstring sPassword = tAskCorpusTextPassword(this);
    if (sPassword.empty())
        return;
    wxBusyCursor busy;
    unsigned char aKey16[16];
    tMakeCorpusTextKey(sPassword, aKey16);
    // tEncryptFile is given the same 16 key bytes as four numbers. Copying the memory keeps the
    // byte order, and sizeof(aKey) matches the 16 bytes as long as unsigned has four.
    unsigned aKey[4];
    std::memcpy(aKey, aKey16, sizeof(aKey));
    m_pCorpus->ClearSearches();
    std::vector<int> aDone;
    std::vector<std::wstring> asFailed;
    // Nothing is removed inside this loop, so the given indices stay right while copies are added
    // at the end. With five texts and 1 and 3 chosen, the copies become 5 and 6.
    for (int n : aIndices)
    {
        m_pCorpus->Lock();
        CText* p = m_pCorpus->GetText(static_cast<unsigned>(n));
        const std::wstring sStored = p ? p->GetPath() : std::wstring();
        const std::wstring sName = p ? p->GetName() : std::wstring();
        m_pCorpus->Unlock();
        // The lock is released by now, so the pointer is just tested for null; the strings are
        // copies.
        if (!p)
            continue;
        const std::wstring sPath = tResolveAppRelativePath(sStored);
        if (sPath.find(L".wqcrypt") != std::wstring::npos)
            continue;
        // A text that could not be enciphered stays as it is: dropping it
        // would lose it from the corpus for a copy that does not exist.
        if (!tEncryptFile(wxString(sPath), wxString(sPath + L".wqcrypt"), aKey, true))
        {
            asFailed.push_back(sPath);
            continue;
        }
        if (m_pCorpus->AddText(sPath + L".wqcrypt", sName + L".wqcrypt", std::wstring(), false, std::wstring(),
                               std::wstring()))
        {
            m_pCorpus->Lock();
            // The new text is taken to be the last one, which relies on AddText adding at the end.
            CText* pLast = m_pCorpus->GetText(m_pCorpus->GetNumTexts() - 1);
            if (pLast)
                pLast->SetPassword(sPassword);
            m_pCorpus->Unlock();
        }
        aDone.push_back(n);
    }
    // From the highest index down, so that the lower ones stay valid: in the example 3 goes first,
    // then 1.
    for (size_t i = aDone.size(); i-- > 0;)
        m_pCorpus->RemoveTextByIndex(aDone[i]);
    InitTextList();
    // Failures are collected and shown in one message, after the grid shows the new state.
    if (!asFailed.empty())
    {
        std::wstring sList;
        for (const std::wstring& s : asFailed)
            sList += L"\n" + s;
        vkLogError(L"Corpus: could not protect%s", sList.c_str());
        tPromptMessageBox(L"These texts could not be protected and were left as they are:" + sList,
                          tLocText("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, wxOK);
    }
}

void CDlgCorpConfigure::OnMoveUp(wxCommandEvent&)
{
    const long i = m_pSortList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    // Covers both no selection, which is -1, and the first row, which has nothing above it.
    if (i <= 0)
        return;
    // The swap changes the order inside the corpus, so the current search is stopped before it.
    m_pCorpus->PauseSearch();
    std::swap((*m_pSortOrder)[static_cast<size_t>(i)], (*m_pSortOrder)[static_cast<size_t>(i - 1)]);
    // Makes the destructor sort the kept searches again.
    m_bSortOrderChanged = true;
    InitSortList();
    // Refilling the list loses the selection. Selecting the moved row again lets repeated clicks
    // carry it further: row 2 becomes row 1, then row 0.
    m_pSortList->SetItemState(i - 1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

void CDlgCorpConfigure::OnMoveDown(wxCommandEvent&)
{
    const long i = m_pSortList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    // The size is made signed before 1 is taken off, so an empty order gives -1 rather than a huge
    // number. With four entries, row 3 is the last and is refused.
    if (i < 0 || i >= static_cast<long>(m_pSortOrder->size()) - 1)
        return;
    m_pCorpus->PauseSearch();
    std::swap((*m_pSortOrder)[static_cast<size_t>(i)], (*m_pSortOrder)[static_cast<size_t>(i + 1)]);
    m_bSortOrderChanged = true;
    InitSortList();
    m_pSortList->SetItemState(i + 1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}
