/*
 * Edits the translations of a catalogue in a dialog with a filterable, sortable list and two text
 * fields. m_Catalog holds the records and m_aRows holds the catalogue indexes of the rows shown,
 * in display order; sorting and filtering change m_aRows alone, then call ShowRows and
 * RestoreSelection. Typing writes straight into m_Catalog and sets m_bDirty, which a successful
 * save or a refusal to save clears. Apply copies the texts into the running program's engine,
 * independently of saving.
 */
#include "options/vkDlgLocalise.h"

#include "foundation/vkFileDialogs.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "model/vkEvent.h"
#include "settings/vkCatalogs.h"
#include "options/vkFieldEditControl.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>

namespace
{
enum
{
    ID_LOCALISE_LIST = 9799,
    ID_LOCALISE_ORIGINAL = 9800,
    ID_LOCALISE_TRANSLATION = 9801,
    ID_LOCALISE_SAVE = 9802,
    ID_LOCALISE_SAVEAS = 9803,
    ID_LOCALISE_FILTER = 9804,
    ID_LOCALISE_APPLY = 9805,
};

const wchar_t* const kLocaliseTitle = L"Localisation Editor";

const std::wstring& tLocaliseColumnText(const tcLocalisationEngine::tsRecord& r, int nColumn)
{
    // Columns other than 0 and 1 give the translation, so callers check the range first. The
    // reference points into the record and lasts only as long as its text is left alone.
    return nColumn == 0 ? r.m_sKeyW : nColumn == 1 ? r.m_sEnglish : r.m_sTranslation;
}

// The editor's list asks the dialog for its cells.
class CLocaliseList : public wxListCtrl
{
public:
    // A virtual list stores no texts: it must be told its row count and asks for a cell when it
    // draws it.
    CLocaliseList(CDlgLocalise* pOwner, wxWindowID id)
        : wxListCtrl(pOwner, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_VIRTUAL),
          m_pOwner(pOwner)
    {
    }
    wxString OnGetItemText(long nRow, long nColumn) const override { return m_pOwner->GetCellText(nRow, nColumn); }

private:
    // Not owned; the dialog is also the list's parent window.
    CDlgLocalise* m_pOwner;
};

void tReplaceAll(std::wstring& s, const wchar_t* sFrom, const wchar_t* sTo)
{
    const std::wstring from(sFrom), to(sTo);
    // Goes on behind the inserted text, so a replacement that contains the searched text is not
    // replaced again. The searched text must not be empty.
    for (size_t n = s.find(from); n != std::wstring::npos; n = s.find(from, n + to.size()))
        s.replace(n, from.size(), to);
}
}  // namespace

std::wstring tEscapeForOneLine(const std::wstring& sText)
{
    // Meant for display: a tab or line break becomes a backslash and a letter, so that the text
    // fits one row. Existing backslashes stay as they are, so the result cannot be turned back
    // reliably.
    std::wstring s = sText;
    tReplaceAll(s, L"\t", L"\\t");
    tReplaceAll(s, L"\n", L"\\n");
    return s;
}

wxBEGIN_EVENT_TABLE(CDlgLocalise, wxDialog)
    EVT_LIST_ITEM_SELECTED(ID_LOCALISE_LIST, CDlgLocalise::OnListItemSelected)
    EVT_LIST_COL_CLICK(ID_LOCALISE_LIST, CDlgLocalise::OnListColClick)
    EVT_TEXT(ID_LOCALISE_TRANSLATION, CDlgLocalise::OnTranslationText)
    EVT_BUTTON(ID_LOCALISE_SAVE, CDlgLocalise::OnSave)
    EVT_BUTTON(ID_LOCALISE_SAVEAS, CDlgLocalise::OnSaveAs)
    EVT_TEXT(ID_LOCALISE_FILTER, CDlgLocalise::OnFilterText)
    EVT_BUTTON(ID_LOCALISE_APPLY, CDlgLocalise::OnApply)
    EVT_BUTTON(wxID_CANCEL, CDlgLocalise::OnClose)
wxEND_EVENT_TABLE()

CDlgLocalise::CDlgLocalise(wxWindow* pParent, bool bNew, int x, int y, int nWidth, int nHeight)
    : wxDialog(pParent, wxID_ANY, kLocaliseTitle, wxDefaultPosition, wxSize(nWidth, nHeight),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX | wxMINIMIZE_BOX)
{
    // A new catalogue keeps an empty name, which makes OnSave ask for a file.
    if (!bNew)
        m_sFileName = g_sCatalogFile.ToStdWstring();
    const wxString sEnglish = tPathCombine(g_sCatalogFolder, L"English.lang");
    // Both files go into the same catalogue, English first and the chosen translation after it.
    m_Catalog.LoadLocStrings(sEnglish.wc_str(), true, true);
    if (!m_sFileName.empty())
    {
        // The name may be the full path that an earlier save stored in g_sCatalogFile, or a bare
        // name such as German, which becomes German.lang in the catalogue folder.
        const wxString sPath = tFileExists(m_sFileName) ? wxString(m_sFileName)
                                                        : tPathCombine(g_sCatalogFolder, m_sFileName + L".lang");
        m_Catalog.LoadLocStrings(sPath.wc_str(), false, false);
    }

    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    auto* pTop = new wxBoxSizer(wxHORIZONTAL);
    pTop->Add(new wxButton(this, ID_LOCALISE_SAVE, L"&Save"), 0, wxALL, 3);
    pTop->Add(new wxButton(this, ID_LOCALISE_SAVEAS, L"Save &as"), 0, wxALL, 3);
    pTop->Add(new wxStaticText(this, wxID_ANY, L"Search filter:"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    m_pFilter = new CTextCtrl(this, ID_LOCALISE_FILTER, L"", wxDefaultPosition, wxDefaultSize, 0, true);
    pTop->Add(m_pFilter, 1, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    pTop->Add(new wxButton(this, ID_LOCALISE_APPLY, L"Apply [Partial]"), 0, wxALL, 3);
    pSizer->Add(pTop, 0, wxEXPAND);
    m_pList = new CLocaliseList(this, ID_LOCALISE_LIST);
    m_pList->InsertColumn(0, L"Key");
    m_pList->InsertColumn(1, L"Original string");
    m_pList->InsertColumn(2, L"Translation");
    pSizer->Add(m_pList, 1, wxEXPAND | wxALL, 3);
    pSizer->Add(new wxStaticText(this, wxID_ANY, L"Translated text (use Ctrl+Tab to enter Tab):"), 0, wxALL, 3);
    m_pTranslation = new CTextCtrl(this, ID_LOCALISE_TRANSLATION, L"", wxDefaultPosition, wxSize(-1, 100),
                                   wxTE_MULTILINE, true);
    pSizer->Add(m_pTranslation, 0, wxEXPAND | wxALL, 3);
    pSizer->Add(new wxStaticText(this, wxID_ANY, L"Original:"), 0, wxALL, 3);
    m_pOriginal = new CTextCtrl(this, ID_LOCALISE_ORIGINAL, L"", wxDefaultPosition, wxSize(-1, 100),
                                wxTE_MULTILINE | wxTE_READONLY, true, std::wstring(), nullptr, true);
    pSizer->Add(m_pOriginal, 0, wxEXPAND | wxALL, 3);
    pSizer->Add(new wxButton(this, wxID_CANCEL, tLocText("DIALOG_CLOSE")), 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 3);
    SetSizer(pSizer);
    if (x < 0 || y < 0)
        Centre();
    else
        Move(x, y);

    // At first row n shows record n. Once a filter leaves only records 3 and 8, rows 0 and 1 stand
    // for them, so a row number must go through m_aRows before it reaches the catalogue.
    for (size_t n = 0; n < m_Catalog.GetNumRecords(); ++n)
        m_aRows.push_back(n);
    ShowRows();
    // The toolkit's own fitting does not measure the rows of a virtual list.
    for (int nColumn : {0, 2})
    {
        // Starts from the heading's width, so that a column of short texts still shows its title.
        // The original strings get a fixed width below instead.
        int nWidth = CellWidth(nColumn == 0 ? L"Key" : L"Translation");
        for (size_t n = 0; n < m_aRows.size(); ++n)
            nWidth = std::max(nWidth, CellWidth(GetCellText(static_cast<long>(n), nColumn)));
        m_pList->SetColumnWidth(nColumn, nWidth);
    }
    m_pList->SetColumnWidth(1, 300);
    UpdateTitle();
}

CDlgLocalise::~CDlgLocalise()
{
    // Catches changes still unsaved when the dialog is destroyed without passing through OnClose.
    // There is no cancel here, as destruction cannot be stopped; the question returns until a save
    // succeeds or is declined.
    while (m_bDirty)
    {
        if (tPromptMessageBox(tLocText("DOC_UNSAVED_CHANGES"), tLocText("MESSAGETITLE_CONFIRM"),
                              wxYES_NO | wxICON_QUESTION, wxNO) != wxYES)
            m_bDirty = false;
        else
            Save();
    }
}

std::wstring CDlgLocalise::GetCellText(long nRow, long nColumn) const
{
    // A row outside m_aRows yields an empty cell instead of a read past the end.
    if (nRow < 0 || static_cast<size_t>(nRow) >= m_aRows.size() || nColumn < 0 || nColumn > 2)
        return std::wstring();
    const tcLocalisationEngine::tsRecord* p = m_Catalog.GetRecord(m_aRows[nRow]);
    if (!p)
        return std::wstring();
    return nColumn == 0 ? p->m_sKeyW : tEscapeForOneLine(tLocaliseColumnText(*p, static_cast<int>(nColumn)));
}

int CDlgLocalise::CellWidth(const wxString& sText) const
{
    int nWidth = 0, nHeight = 0;
    m_pList->GetTextExtent(sText, &nWidth, &nHeight);
    // Room for the cell's margins on both sides.
    return nWidth + 16;
}

void CDlgLocalise::ShowRows()
{
    // The list must learn the new count whenever m_aRows changes. The repaint is needed as well,
    // because the same number of rows may now show other records.
    m_pList->SetItemCount(static_cast<long>(m_aRows.size()));
    m_pList->Refresh();
}

void CDlgLocalise::UpdateTitle()
{
    SetTitle(std::wstring(kLocaliseTitle) + L" - " + m_sFileName + (m_bDirty ? L" *" : L""));
}

void CDlgLocalise::RestoreSelection()
{
    // The list remembers its selection by row, the dialog by record. If record 7 moves from row 2
    // to row 5 in a sort, row 2 is still marked; it is unmarked here and row 5 is selected
    // instead.
    const long nOld = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    m_nSelectedRow = -1;
    for (size_t n = 0; m_nSelected >= 0 && n < m_aRows.size(); ++n)
        if (m_aRows[n] == static_cast<size_t>(m_nSelected))
        {
            m_nSelectedRow = static_cast<int>(n);
            break;
        }
    // The old row may lie beyond the end of a list that a filter has shortened.
    if (nOld >= 0 && nOld != m_nSelectedRow && nOld < m_pList->GetItemCount())
        m_pList->SetItemState(nOld, 0, wxLIST_STATE_SELECTED);
    if (m_nSelectedRow >= 0)
    {
        m_pList->SetItemState(m_nSelectedRow, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        return;
    }
    // The fields would otherwise edit a record the list no longer shows.
    m_nSelected = -1;
    // SetValue sends a text event just as typing does. The flag makes OnTranslationText ignore it.
    m_bUpdating = true;
    m_pOriginal->SetValue(L"");
    m_pTranslation->SetValue(L"");
    m_bUpdating = false;
}

void CDlgLocalise::OnListItemSelected(wxListEvent& event)
{
    m_nSelectedRow = static_cast<int>(event.GetIndex());
    // Keeps the record's index beside the row, so that the record can be found again after the
    // rows are reordered.
    m_nSelected = m_nSelectedRow < 0 || static_cast<size_t>(m_nSelectedRow) >= m_aRows.size()
                      ? -1
                      : static_cast<int>(m_aRows[m_nSelectedRow]);
    const tcLocalisationEngine::tsRecord* p = m_nSelected < 0 ? nullptr : m_Catalog.GetRecord(m_nSelected);
    // Without this flag, filling the translation field would count as an edit and mark the
    // catalogue as changed.
    m_bUpdating = true;
    m_pOriginal->SetValue(p ? p->m_sEnglish : L"");
    m_pTranslation->SetValue(p ? p->m_sTranslation : L"");
    m_bUpdating = false;
}

void CDlgLocalise::OnListColClick(wxListEvent& event)
{
    const int nColumn = event.GetColumn();
    vkLog(L"[Sort: %d]", nColumn);
    if (nColumn < 0 || nColumn > 2)
        return;
    // Code by code, a shorter text first when it is a prefix of the other.
    std::stable_sort(m_aRows.begin(), m_aRows.end(), [&](size_t a, size_t b) {
        return tLocaliseColumnText(*m_Catalog.GetRecord(a), nColumn) <
               tLocaliseColumnText(*m_Catalog.GetRecord(b), nColumn);
    });
    ShowRows();
    // Needed after the sort, since the selected record has probably moved to another row.
    RestoreSelection();
}

void CDlgLocalise::OnTranslationText(wxCommandEvent&)
{
    // Ignores text set by the program and typing while no record is selected.
    if (m_bUpdating || m_nSelected < 0 || m_nSelectedRow < 0)
        return;
    const tcLocalisationEngine::tsRecord* p = m_Catalog.GetRecord(m_nSelected);
    if (!p)
        return;
    const std::wstring sText = m_pTranslation->GetValue().ToStdWstring();
    m_Catalog.SetLocString(p->m_sKey.c_str(), sText.c_str());
    // The virtual list cannot notice that a text has changed, so its row is redrawn explicitly.
    // The row stays in view even if its new text no longer matches the filter.
    m_pList->RefreshItem(m_nSelectedRow);
    const int nWidth = CellWidth(tEscapeForOneLine(sText));
    // The column only grows while typing; it does not shrink again when a text gets shorter.
    if (nWidth > m_pList->GetColumnWidth(2))
        m_pList->SetColumnWidth(2, nWidth);
    // The title needs its star once, at the first change after a save.
    if (!m_bDirty)
    {
        m_bDirty = true;
        UpdateTitle();
    }
}

void CDlgLocalise::OnSave(wxCommandEvent&)
{
    if (!m_sFileName.empty())
        Save();
    else
        SaveAs();
}

void CDlgLocalise::OnSaveAs(wxCommandEvent&)
{
    SaveAs();
    UpdateTitle();
}

std::wstring CDlgLocalise::SavePath(const std::wstring& sFileName)
{
    if (sFileName.find(L'/') != std::wstring::npos)
        return sFileName;
    // A bare name is a catalogue of the program folder; the user's copy of
    // it goes into the user's folder, never the working folder.
    if (g_sCatalogFolderUser.empty())
        return std::wstring();
    return tPathCombine(g_sCatalogFolderUser, sFileName + L".lang").ToStdWstring();
}

bool CDlgLocalise::Save()
{
    // The bare name English stands for the catalogue that the others are translated from, so
    // another file name is asked for. SaveAs calls Save again with the name chosen.
    if (wxString(m_sFileName).CmpNoCase(L"English") == 0)
    {
        tPromptMessageBox(L"Cannot save over the default language file", tLocText("MESSAGETITLE_ERROR"),
                          wxOK | wxICON_ERROR, wxOK);
        const bool bSaved = SaveAs();
        UpdateTitle();
        return bSaved;
    }
    const std::wstring sPath = SavePath(m_sFileName);
    // The user's folder may not exist yet at the first save, so it is created along with missing
    // parents.
    if (!sPath.empty() && !wxFileName(sPath).DirExists())
    {
        // A folder that cannot be made is reported below as a failed save.
        wxLogNull noToolkitMessage;
        wxFileName::Mkdir(wxFileName(sPath).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    }
    if (!sPath.empty() && m_Catalog.SaveLocStrings(sPath.c_str(), false))
    {
        m_bDirty = false;
        // From now on the name is the full path, so the next save goes to the same file. The
        // global gets it too, and the next editor not opened for a new catalogue starts from it.
        m_sFileName = sPath;
        g_sCatalogFile = sPath;
    }
    else
    {
        tPromptMessageBox(tLocText("FILE_COULD_NOT_SAVE"), tLocText("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR,
                          wxOK);
        SaveAs();
    }
    UpdateTitle();
    return true;
}

bool CDlgLocalise::SaveAs()
{
    // Without a user there is nobody to name the file.
    if (!tPromptMayAskFile())
        return false;
    const std::wstring sPath = tDlgFileSave(L"Localisation catalog files (*.lang)|*.lang", g_sCatalogFolderUser.ToStdWstring(),
                                            L"Untitled.lang", tLocText("DLG_FILE_SELECTOUTPUTFILE"), true);
    // An empty path means that no file was chosen; name and dirty flag stay as they were.
    if (sPath.empty())
        return false;
    m_sFileName = sPath;
    return Save();
}

void CDlgLocalise::OnFilterText(wxCommandEvent&)
{
    const std::wstring sFilter = m_pFilter->GetValue().ToStdWstring();
    m_aRows.clear();
    for (size_t n = 0; n < m_Catalog.GetNumRecords(); ++n)
    {
        const tcLocalisationEngine::tsRecord* p = m_Catalog.GetRecord(n);
        // An empty filter shows every record; otherwise a match in one of the three texts is
        // enough. The stored texts are searched, not the escaped ones that the cells display.
        if (sFilter.empty() || tStrContainsW(p->m_sKeyW, sFilter) || tStrContainsW(p->m_sEnglish, sFilter) ||
            tStrContainsW(p->m_sTranslation, sFilter))
            m_aRows.push_back(n);
    }
    ShowRows();
    RestoreSelection();
}

void CDlgLocalise::OnApply(wxCommandEvent&)
{
    // The engine is emptied first, so that no text of the earlier language remains. All records
    // are then copied, including those the filter hides; neither the file nor the dirty flag is
    // touched.
    g_LocEngine.ResetLocStrings();
    for (size_t n = 0; n < m_Catalog.GetNumRecords(); ++n)
    {
        const tcLocalisationEngine::tsRecord* p = m_Catalog.GetRecord(n);
        g_LocEngine.SetLocString(p->m_sKey.c_str(), p->m_sTranslation.c_str());
    }
    // Shows the wait cursor until the function returns, thus while the listeners of the event
    // update their windows.
    wxBusyCursor busy;
    Evt_InterfaceLanguageChanged.Trigger(this, nullptr);
}

void CDlgLocalise::OnClose(wxCommandEvent&)
{
    // Repeats as long as the flag is set: a save that leaves it set brings the question back.
    // Cancel keeps the dialog open.
    while (m_bDirty)
    {
        const int nAnswer = tPromptMessageBox(tLocText("DOC_UNSAVED_CHANGES"), tLocText("MESSAGETITLE_CONFIRM"),
                                              wxYES_NO | wxCANCEL | wxICON_QUESTION, wxCANCEL);
        if (nAnswer == wxCANCEL)
            return;
        // Clearing the flag also keeps the destructor from asking the same question again.
        if (nAnswer == wxNO)
            m_bDirty = false;
        else if (!Save())
            return;
    }
    // A modal dialog ends its loop; a modeless one is only hidden, and its window and catalogue
    // live on until it is destroyed.
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Show(false);
}
