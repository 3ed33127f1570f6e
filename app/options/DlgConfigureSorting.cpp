/*
 * Builds the sorting panel and its dialog, and applies each action directly to the document. Two
 * list controls drive the state: selecting a row raises an event, the handler stores the row
 * index, and the buttons are enabled from it. The button handlers turn that index back into a
 * section or sort method, change the document, update the affected rows and mark the document as
 * changed. Row numbers double as document indices, so both lists must stay in document order. Text
 * for a section's method includes its number and name, so adding, renaming or deleting methods can
 * affect both lists.
 */
#include "options/DlgConfigureSorting.h"

#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "gui/vkUIControlMap.h"
#include "foundation/vkLocalisation.h"
#include "languages/vkSort.h"
#include "model/vkSortMethod.h"
#include "languages/vkSortRegistry.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "options/DlgSelectSortMethod.h"
#include "options/vkSortMethods.h"
#include "services/vkTextInput.h"
#include "services/vkUsageLog.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/mstream.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <memory>

namespace
{
const wchar_t* const g_sSortFileFilter = L" (*.wqsort)|*.wqsort";

// Shows the zero-based index counted from one: index 1 with the name "Names" gives "(2) Names". A
// null method or a null name leaves just the number.
wxString tMethodRowText(int nIndex, const tcSortMethod* pMethod)
{
    const wchar_t* sName = pMethod ? pMethod->GetName() : nullptr;
    return wxString::Format(L"(%d) ", nIndex + 1) + (sName ? sName : L"");
}

// A method can be in the document without a sort object behind it; such a method can be listed,
// renamed and deleted, but not configured or saved.
bool tHasPlugin(const tcSortMethod* pMethod) { return pMethod && pMethod->GetSort(); }

// Forms a wxWidgets wildcard: the text before the bar is shown to the user, the pattern after it
// filters the files.
std::wstring tSortFileWildcard() { return tLocText("FILETYPE_SORT") + g_sSortFileFilter; }

// The usage line and trace scope every section handler starts with.
struct tcHandlerScope
{
    explicit tcHandlerScope(const char* sName) : m_Debug(sName)
    {
        vkLog(L"%s", wxString(sName).wc_str());
        tLogUsage("func", sName);
    }
    tcDebugInfo m_Debug;
};

// No is the preselected button, and any answer other than an explicit Yes counts as refusal.
bool tAskYesNo(const std::wstring& sText, long nIcon)
{
    return tPromptMessageBox(sText, tLocText("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | nIcon, wxNO) == wxYES;
}
}  // namespace

wxBEGIN_EVENT_TABLE(CSortingConfig, wxPanel)
    EVT_LIST_ITEM_SELECTED(ID_SORTCFG_SORTMETHODS, CSortingConfig::OnSortMethodSelected)
    EVT_LIST_ITEM_SELECTED(ID_SORTCFG_LANGUAGES, CSortingConfig::OnLanguageSelected)
    EVT_BUTTON(ID_SORTCFG_SELECT, CSortingConfig::OnChange)
    EVT_BUTTON(ID_SORTCFG_NOSORT, CSortingConfig::OnNoSort)
    EVT_BUTTON(ID_SORTCFG_RESORT, CSortingConfig::OnResort)
    EVT_BUTTON(ID_SORTCFG_ADD, CSortingConfig::OnAddSortMethod)
    EVT_BUTTON(ID_SORTCFG_RENAME, CSortingConfig::OnRenSortMethod)
    EVT_BUTTON(ID_SORTCFG_DELETE, CSortingConfig::OnDelSortMethod)
    EVT_BUTTON(ID_SORTCFG_CONFIGURE, CSortingConfig::OnConfigureSortMethod)
    EVT_BUTTON(ID_SORTCFG_LOAD, CSortingConfig::OnLoadSortMethod)
    EVT_BUTTON(ID_SORTCFG_SAVE, CSortingConfig::OnSaveSortMethod)
wxEND_EVENT_TABLE()

CSortingConfig::CSortingConfig(wxWindow* pParent)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
}

CSortingConfig::~CSortingConfig() { vkLog(L"~CSortingConfig()"); }

// Call this once per panel: each call creates a full set of controls. The document pointer is
// stored first because the row filling and the selection handlers triggered further down read it.
void CSortingConfig::Init(tcDocument* pDoc)
{
    m_pDoc = pDoc;
    const long nListStyle = wxLC_REPORT | wxLC_SINGLE_SEL;
    // Small lists at least, so that the button columns keep their height in
    // the smallest dialog.
    const wxSize listSize(-1, 60);

    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(new wxStaticText(this, wxID_ANY, tLocText("SORT_LANGUAGE_HEADING")), 0, wxEXPAND | wxALL, 1);

    auto* pLangRow = new wxBoxSizer(wxHORIZONTAL);
    m_pLanguageList = new wxListCtrl(this, ID_SORTCFG_LANGUAGES, wxDefaultPosition, listSize, nListStyle);
    m_pLanguageList->InsertColumn(0, tLocText("SORT_LANGUAGE"), wxLIST_FORMAT_LEFT, 130);
    m_pLanguageList->InsertColumn(1, tLocText("SORT_LANGUAGE_USING_SORT_METHOD"), wxLIST_FORMAT_LEFT, 600);
    pLangRow->Add(m_pLanguageList, 1, wxEXPAND | wxALL, 1);
    auto* pLangButtons = new wxBoxSizer(wxVERTICAL);
    m_pBtnSelect = new wxButton(this, ID_SORTCFG_SELECT, tLocText("SORT_SELECT"));
    // The label is fixed text, not a catalogue key.
    m_pBtnNoSort = new wxButton(this, ID_SORTCFG_NOSORT, L"No auto-sorting");
    m_pBtnResort = new wxButton(this, ID_SORTCFG_RESORT, tLocText("SORT_RESORT"));
    for (wxButton* pButton : {m_pBtnSelect, m_pBtnNoSort, m_pBtnResort})
        pLangButtons->Add(pButton, 0, wxEXPAND | wxALL, 1);
    pLangRow->Add(pLangButtons, 0, wxEXPAND | wxALL, 1);
    pSizer->Add(pLangRow, 1, wxEXPAND | wxALL, 1);

    pSizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 2);
    pSizer->Add(new wxStaticText(this, wxID_ANY, tLocText("SORTMETHODS_CONFIGURED")), 0, wxEXPAND | wxALL, 1);

    auto* pMethodRow = new wxBoxSizer(wxHORIZONTAL);
    m_pSortMethodList = new wxListCtrl(this, ID_SORTCFG_SORTMETHODS, wxDefaultPosition, listSize, nListStyle);
    m_pSortMethodList->InsertColumn(0, tLocText("SORTMETHOD_NAME"), wxLIST_FORMAT_LEFT, 150);
    m_pSortMethodList->InsertColumn(1, tLocText("SORT_PLUGIN"), wxLIST_FORMAT_LEFT, 150);
    m_pSortMethodList->InsertColumn(2, tLocText("SORTMETHOD_DESCRIPTION"), wxLIST_FORMAT_LEFT, 600);
    pMethodRow->Add(m_pSortMethodList, 1, wxEXPAND | wxALL, 1);
    auto* pMethodButtons = new wxBoxSizer(wxVERTICAL);
    m_pBtnAdd = new wxButton(this, ID_SORTCFG_ADD, tLocText("SORTMETHOD_ADD"));
    m_pBtnRename = new wxButton(this, ID_SORTCFG_RENAME, tLocText("SORTMETHOD_RENAME"));
    m_pBtnDelete = new wxButton(this, ID_SORTCFG_DELETE, tLocText("SORTMETHOD_DELETE"));
    m_pBtnConfigure = new wxButton(this, ID_SORTCFG_CONFIGURE, tLocText("SORTMETHOD_CONFIGURE"));
    m_pBtnLoad = new wxButton(this, ID_SORTCFG_LOAD, tLocText("SORTMETHOD_LOAD"));
    m_pBtnSave = new wxButton(this, ID_SORTCFG_SAVE, tLocText("SORTMETHOD_SAVE"));
    for (wxButton* pButton : {m_pBtnAdd, m_pBtnRename, m_pBtnDelete, m_pBtnConfigure})
        pMethodButtons->Add(pButton, 0, wxEXPAND | wxALL, 1);
    pMethodButtons->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 3);
    for (wxButton* pButton : {m_pBtnLoad, m_pBtnSave})
        pMethodButtons->Add(pButton, 0, wxEXPAND | wxALL, 1);
    pMethodRow->Add(pMethodButtons, 0, wxEXPAND | wxALL, 1);
    pSizer->Add(pMethodRow, 1, wxEXPAND | wxALL, 1);
    SetSizer(pSizer);

    for (int i = 0; i < m_pDoc->GetNumSortMethods(); ++i)
        AppendSortMethodRow(i);
    // Selecting the row raises OnSortMethodSelected at once, which stores the index and enables or
    // disables the method buttons. All buttons must therefore exist before this point.
    if (m_pSortMethodList->GetItemCount() > 0)
        m_pSortMethodList->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    else
    {
        // No row to select: the buttons that need one start closed.
        for (wxButton* pButton : {m_pBtnRename, m_pBtnDelete, m_pBtnConfigure, m_pBtnSave})
            pButton->Enable(false);
    }
    // Asks RefreshLanguageList to select the first section; if there are no sections, it leaves
    // the index at -1.
    m_nSelectedLanguage = 0;
    RefreshLanguageList();
}

// Checks the stored index against the current number of sections, so an index of -1, or one that
// has become too large, gives null. Callers must test for that.
tcLanguage* CSortingConfig::SelectedSection() const
{
    tcDictionary* pRoot = m_pDoc ? m_pDoc->GetDictionary() : nullptr;
    if (!pRoot || m_nSelectedLanguage < 0 || m_nSelectedLanguage >= pRoot->GetNumSections())
        return nullptr;
    return pRoot->GetLanguage(m_nSelectedLanguage);
}

tcSortMethod* CSortingConfig::SelectedSortMethod() const
{
    return m_pDoc ? m_pDoc->GetSortMethod(m_nSelectedSortMethod) : nullptr;
}

// Requires both a sort object and its consent to being configured. Configure and Save share this
// test, for their buttons as well as in their handlers.
bool CSortingConfig::SelectedIsConfigurable() const
{
    tcSortMethod* pMethod = SelectedSortMethod();
    return tHasPlugin(pMethod) && pMethod->GetSort()->CanConfigure();
}

// Appends at the end, so rows match document indices only if methods are added in document order.
// The index must name an existing method, since its ID is read without a null test.
void CSortingConfig::AppendSortMethodRow(int nIndex)
{
    const tcSortMethod* pMethod = m_pDoc->GetSortMethod(nIndex);
    tcSortRegistry::SSortPlugin plugin;
    const bool bRegistered = g_pSortRegistry && g_pSortRegistry->FindSortPlugin(pMethod->GetID(), plugin);
    const long nRow = m_pSortMethodList->InsertItem(m_pSortMethodList->GetItemCount(), tMethodRowText(nIndex, pMethod));
    // A method whose plug-in is not registered still gets a row, with "?" as the plug-in and an
    // empty description, so the numbering has no gaps.
    m_pSortMethodList->SetItem(nRow, 1, bRegistered ? plugin.m_sName : wxString(L"?"));
    m_pSortMethodList->SetItem(nRow, 2, bRegistered ? plugin.m_sDescription : wxString());
}

// Uses the same "(number) name" form as the method list, with the number taken from the method's
// present place in the document. The text goes stale when methods are deleted or renamed, and the
// row must then be written again.
wxString CSortingConfig::SectionSortText(tcLanguage* pSection) const
{
    tcSortMethod* pMethod = pSection->GetSectionSortMethod();
    if (!pMethod)
        return L"-";
    const wchar_t* sName = pMethod->GetName();
    return wxString::Format(L"(%d) ", m_pDoc->GetSortMethodIndex(pMethod) + 1) + (sName ? sName : L"");
}

// Used when a method or a section's assignment changes; a mere re-sort sets only the dirty mark.
void CSortingConfig::SortingChanged()
{
    m_pDoc->m_bSortingChanged = true;
    m_pDoc->SetDirty();
}

void CSortingConfig::RefreshLanguageList()
{
    // The index is put aside and cleared while the rows are rebuilt, so that nothing refers to a
    // row that is gone. Selecting the remembered row below restores it through OnLanguageSelected.
    const int nRemembered = m_nSelectedLanguage;
    m_nSelectedLanguage = -1;
    m_pLanguageList->DeleteAllItems();
    tcDictionary* pRoot = m_pDoc->GetDictionary();
    const int nSections = pRoot ? pRoot->GetNumSections() : 0;
    for (int i = 0; i < nSections; ++i)
    {
        tcLanguage* pSection = pRoot->GetLanguage(i);
        // A missing section or an empty name still takes up a row, because the row number is used
        // as the section index.
        const wxString sName = pSection ? pSection->GetName() : wxString();
        m_pLanguageList->InsertItem(i, sName.empty() ? wxString(L"-") : sName);
        m_pLanguageList->SetItem(i, 1, pSection ? SectionSortText(pSection) : wxString(L"-"));
    }
    if (nRemembered >= 0 && nRemembered < nSections)
        m_pLanguageList->SetItemState(nRemembered, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // Autosizing measures the items present, so it has to follow the filling of the list.
    m_pLanguageList->SetColumnWidth(0, wxLIST_AUTOSIZE);
    // Needed even though a selection event does the same: when no row gets selected, no event
    // comes and the buttons would keep their old state.
    UpdateLanguageButtons();
}

void CSortingConfig::UpdateLanguageButtons()
{
    tcLanguage* pSection = SelectedSection();
    const int nMethods = m_pDoc->GetNumSortMethods();
    const bool bHasMethod = pSection && pSection->GetSectionSortMethod();
    // Select is offered only if it can change something. With two methods it is open for any
    // section; with one method it is open only for a section that has none yet; with no methods it
    // is closed.
    m_pBtnSelect->Enable(pSection && (nMethods > 1 || (nMethods == 1 && !bHasMethod)));
    m_pBtnNoSort->Enable(bHasMethod);
    m_pBtnResort->Enable(pSection != nullptr);
}

void CSortingConfig::OnLanguageSelected(wxListEvent& event)
{
    m_nSelectedLanguage = static_cast<int>(event.GetIndex());
    UpdateLanguageButtons();
}

// Also runs when code selects a row, as Init, OnAddSortMethod and OnLoadSortMethod do. Those add
// the method to the document first, so the count tested here already includes it.
void CSortingConfig::OnSortMethodSelected(wxListEvent& event)
{
    m_nSelectedSortMethod = static_cast<int>(event.GetIndex());
    tcSortMethod* pMethod = SelectedSortMethod();
    m_pBtnRename->Enable(pMethod != nullptr);
    // The last remaining method cannot be deleted. OnDelSortMethod applies a stricter test that
    // counts only methods with a sort object.
    m_pBtnDelete->Enable(pMethod && m_pDoc->GetNumSortMethods() > 1);
    const bool bConfigurable = SelectedIsConfigurable();
    m_pBtnConfigure->Enable(bConfigurable);
    m_pBtnSave->Enable(bConfigurable);
    m_pBtnLoad->Enable(true);
}

void CSortingConfig::OnChange(wxCommandEvent&)
{
    tcHandlerScope scope("OnChange");
    tcLanguage* pSection = SelectedSection();
    if (!pSection)
        return;
    if (!tPromptMayShowModal())
        return;
    // The section's current method becomes the chooser's initial row, so pressing OK without
    // choosing keeps it.
    const int nCurrent = m_pDoc->GetSortMethodIndex(pSection->GetSectionSortMethod());
    CDlgSelectSortMethod dlg(m_pDoc, this, SELECTSORT_SORTMETHODS, nCurrent);
    // The chooser's initial selection already sets m_nSelected, so a cancelled dialog can hold a
    // valid index. Both tests are needed.
    if (dlg.ShowModal() == wxID_CANCEL || dlg.m_nSelected < 0)
        return;
    tcSortMethod* pMethod = m_pDoc->GetSortMethod(dlg.m_nSelected);
    if (!pMethod)
        return;
    {
        wxBusyCursor busy;
        // The new method must be set before the entries are re-sorted, or they would be sorted
        // without it.
        pSection->SetSortMethod(pMethod);
        pSection->ResortEntries(true, true, true);
    }
    m_pLanguageList->SetItem(m_nSelectedLanguage, 1, SectionSortText(pSection));
    SortingChanged();
    UpdateLanguageButtons();
}

void CSortingConfig::OnNoSort(wxCommandEvent&)
{
    tcHandlerScope scope("OnNoSort");
    tcLanguage* pSection = SelectedSection();
    if (!pSection || !pSection->GetSectionSortMethod())
        return;
    // Without user interaction the question is skipped and the action goes ahead, whereas OnChange
    // gives up because it needs a choice.
    if (!tAppNoUserInteraction() &&
        !tAskYesNo(L"Are you sure you want to disable auto-sorting of entries for this section?", 0))
        return;
    // No re-sort follows, unlike in OnChange, as the section has no method left to sort by.
    pSection->SetSortMethod(nullptr);
    m_pLanguageList->SetItem(m_nSelectedLanguage, 1, L"-");
    SortingChanged();
    UpdateLanguageButtons();
}

void CSortingConfig::OnResort(wxCommandEvent&)
{
    tcHandlerScope scope("OnResort");
    tcLanguage* pSection = SelectedSection();
    if (!pSection)
        return;
    if (!tAppNoUserInteraction() && !tAskYesNo(L"Re-sort entries?", 0))
        return;
    tcStopWatch watch;
    watch.Resume();
    {
        wxBusyCursor busy;
        pSection->ResortEntries(true, true, true);
        // Only the dirty mark is set, not m_bSortingChanged: entries may move, but no method or
        // assignment changes.
        m_pDoc->SetDirty();
    }
    vkLogVisibleWarning(L"INFO: Resort took %dmilliseconds", static_cast<int>(watch.GetTime()));
}

void CSortingConfig::OnAddSortMethod(wxCommandEvent&)
{
    // Without a user nobody could close the chooser.
    if (!tPromptMayShowModal())
        return;
    CDlgSelectSortMethod dlg(m_pDoc, this, SELECTSORT_PLUGINS, 0);
    if (dlg.ShowModal() == wxID_CANCEL || dlg.m_nSelected < 0 || !g_pSortRegistry)
        return;
    // In this mode the answer is an index into the plug-in registry, not into the document's
    // methods.
    const tcSortRegistry::SSortPlugin* pChosen = g_pSortRegistry->GetSortPlugin(unsigned(dlg.m_nSelected));
    if (!pChosen || unsigned(dlg.m_nSelected) >= g_pSortRegistry->GetNumSortPlugins())
        return;
    // Works on a copy from here on, so no pointer into the registry is held while the name prompt
    // is open.
    const tcSortRegistry::SSortPlugin plugin = *pChosen;

    std::wstring sName;
    if (!vkGetTextFromUser(sName, tLocText("SORTMETHOD_ADD_GETNAME"), tLocText("SORTMETHOD_CHOOSE_NAME_TITLE"),
                           plugin.m_sName.ToStdWstring(), this))
        return;

    // Created only once the name is confirmed, so cancelling leaves nothing to free. The document
    // takes the method over in AddSortMethod, and nothing here deletes it.
    auto* pMethod = new tcSortMethod;
    pMethod->Init(plugin.m_ID);
    pMethod->SetName(sName.c_str());
    pMethod->InitUsingCfgData(nullptr, 0);
    m_pDoc->AddSortMethod(pMethod);

    // Relies on the document appending new methods. The new row is appended too, so the index
    // serves for both.
    const int nIndex = m_pDoc->GetNumSortMethods() - 1;
    AppendSortMethodRow(nIndex);
    m_pSortMethodList->SetItemState(nIndex, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    UpdateLanguageButtons();
    SortingChanged();
}

void CSortingConfig::OnRenSortMethod(wxCommandEvent&)
{
    tcSortMethod* pMethod = SelectedSortMethod();
    if (!pMethod)
        return;
    // A null name is replaced by an empty text, so that it can be logged and offered as the
    // starting value.
    const std::wstring sOld = pMethod->GetName() ? pMethod->GetName() : L"";
    vkLog(L"CSortingConfig::OnRenSortMethod(%s)", sOld.c_str());
    std::wstring sName;
    if (!vkGetTextFromUser(sName, tLocText("SORTMETHOD_RENAME_GETNAME"), tLocText("SORTMETHOD_CHOOSE_NAME_TITLE"),
                           sOld, this))
        return;
    pMethod->RenameSortMethod(sName.c_str());
    // Section rows show the method's name as well, so they are rewritten along with the method's
    // own row.
    RefreshLanguageList();
    SortingChanged();
    m_pSortMethodList->SetItem(m_nSelectedSortMethod, 0, tMethodRowText(m_nSelectedSortMethod, pMethod));
}

// Moves the affected sections to another method before the selected one is deleted, then brings
// both lists back in line with the shifted indices.
void CSortingConfig::OnDelSortMethod(wxCommandEvent&)
{
    tcSortMethod* pMethod = SelectedSortMethod();
    if (!pMethod)
        return;
    int nAvailable = 0;
    for (int i = 0; i < m_pDoc->GetNumSortMethods(); ++i)
        if (tHasPlugin(m_pDoc->GetSortMethod(i)))
            ++nAvailable;
    // Refuses to remove the last method that has a sort object. With two methods of which one has
    // such an object, the count is 1: that one is kept, while the other may still be deleted.
    if (nAvailable <= 1 && tHasPlugin(pMethod))
    {
        tPromptMessageBox(tLocText("SORTMETHOD_NEED_ONE"), tLocText("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION,
                          wxOK);
        return;
    }
    if (!tAskYesNo(tLocText("SORTMETHOD_DELETE_ARE_YOU_SURE"), wxICON_EXCLAMATION))
        return;

    // Takes the first other method that has a sort object. The test above means this stays null
    // only when no method in the document has one.
    tcSortMethod* pReplacement = nullptr;
    for (int i = 0; i < m_pDoc->GetNumSortMethods() && !pReplacement; ++i)
    {
        tcSortMethod* pOther = m_pDoc->GetSortMethod(i);
        if (pOther != pMethod && tHasPlugin(pOther))
            pReplacement = pOther;
    }
    if (tcDictionary* pRoot = m_pDoc->GetDictionary())
    {
        for (int i = 0; i < pRoot->GetNumSections(); ++i)
        {
            tcLanguage* pSection = pRoot->GetLanguage(i);
            if (!pSection || pSection->GetSectionSortMethod() != pMethod)
                continue;
            // Without a replacement the section keeps its order unsorted
            // rather than point at the method about to be destroyed.
            wxBusyCursor busy;
            pSection->SetSortMethod(pReplacement);
            if (pReplacement)
                pSection->ResortEntries(true, true, true);
        }
    }

    // The index is saved because the selection is cleared below, and the same number removes both
    // the method and its row.
    const int nDeleted = m_nSelectedSortMethod;
    m_pDoc->DeleteSortMethod(nDeleted);
    m_pSortMethodList->DeleteItem(nDeleted);
    m_nSelectedSortMethod = -1;
    // Must come after the deletion, since section texts contain method numbers that have just
    // moved down.
    RefreshLanguageList();
    // Renumbers the remaining rows: after the second of three methods is deleted, "(3) Names"
    // becomes "(2) Names".
    for (int i = 0; i < m_pDoc->GetNumSortMethods() && i < m_pSortMethodList->GetItemCount(); ++i)
        m_pSortMethodList->SetItem(i, 0, tMethodRowText(i, m_pDoc->GetSortMethod(i)));
    SortingChanged();
}

void CSortingConfig::OnConfigureSortMethod(wxCommandEvent&)
{
    if (!SelectedIsConfigurable())
        return;
    tcSortMethod* pMethod = SelectedSortMethod();
    tcSort* pSort = pMethod->GetSort();

    // The settings are saved before the dialog opens, because the plug-in may alter its sort
    // object while the user is still editing.
    wxMemoryOutputStream backup;
    pSort->SaveCfgBlock(&backup);
    const tcSortConfigureOwner owner(wxGetTopLevelParent(this));
    if (pSort->ConfigureSortMethod())
    {
        {
            // Only sections that use this method are re-sorted; the others do not depend on its
            // settings.
            wxBusyCursor busy;
            if (tcDictionary* pRoot = m_pDoc->GetDictionary())
                for (int i = 0; i < pRoot->GetNumSections(); ++i)
                    if (tcLanguage* pSection = pRoot->GetLanguage(i))
                        if (pSection->GetSectionSortMethod() == pMethod)
                            pSection->ResortEntries(true, true, true);
        }
        pMethod->UpdateCfgData();
        SortingChanged();
        return;
    }
    // Whatever the plug-in's dialog changed before it was cancelled is undone.
    const size_t nSize = backup.GetSize();
    // The input stream reads straight from this block without copying it, so the block must
    // outlive the stream. An empty backup still gets a one-byte block.
    std::unique_ptr<char[]> aBlock(new char[nSize ? nSize : 1]);
    backup.CopyTo(aBlock.get(), nSize);
    wxMemoryInputStream in(aBlock.get(), nSize);
    pSort->ReadCfgBlock(&in);
}

void CSortingConfig::OnLoadSortMethod(wxCommandEvent&)
{
    const std::wstring sPath = tDlgFileOpen(tSortFileWildcard(), L"", L"", L"", true);
    if (sPath.empty())
        return;
    // The panel as parent, so that a file that does not load says why.
    tcSortMethod* pMethod = tLoadSortPlugin(sPath, m_pDoc, this);
    if (!pMethod)
        return;
    // There is no AddSortMethod call here, unlike in OnAddSortMethod: the loaded method is looked
    // up in the document it was loaded into. The index matches the appended row only if the method
    // is the document's last.
    const int nIndex = m_pDoc->GetSortMethodIndex(pMethod);
    AppendSortMethodRow(nIndex);
    m_pSortMethodList->SetItemState(nIndex, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    UpdateLanguageButtons();
    SortingChanged();
}

void CSortingConfig::OnSaveSortMethod(wxCommandEvent&)
{
    // This test also guarantees that SelectedSortMethod is not null in the call below.
    if (!SelectedIsConfigurable())
        return;
    const std::wstring sPath = tDlgFileSave(tSortFileWildcard(), L"", L"", L"", true);
    if (sPath.empty())
        return;
    tSaveSortPlugin(sPath, SelectedSortMethod(), this);
}

// ---------------------------------------------------------------------------
// CDlgConfigureSorting

CDlgConfigureSorting::CDlgConfigureSorting(wxWindow* pParent, tcDocument* pDoc, const wxSize& size)
    : wxDialog(pParent, wxID_ANY, tLocText("SORTING_TITLE"), wxDefaultPosition, size,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER),
      m_pDoc(pDoc)
{
    vkLog(L"CDlgConfigureSorting::CDlgConfigureSorting");
    const std::wstring sIcon = tPathCombineW(g_sDataPath.ToStdWstring(), L"Images/Menu/Sort.png");
    // The icon is optional; without the file the dialog keeps its default one.
    if (tFileExists(sIcon))
        tSetWindowIcon(this, sIcon);

    m_pPanel = new CSortingConfig(this);
    m_pPanel->Init(pDoc);

    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(m_pPanel, 1, wxEXPAND | wxALL, 2);
    pSizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 2);
    // With the standard wxID_OK, wxDialog closes by itself, so no handler is needed.
    pSizer->Add(new wxButton(this, wxID_OK, tLocText("DIALOG_CLOSE")), 0, wxALIGN_CENTER | wxALL, 2);
    SetSizer(pSizer);
    Layout();
    Centre();
}

CDlgConfigureSorting::~CDlgConfigureSorting() { vkLog(L"~CDlgConfigureSorting()"); }

wxSize tConfigureSortingDialogSize(const wxSize& frameSize)
{
    // Negative sides are raised to 0 before the conversion, since as unsigned values they would
    // become huge and miss the minimum size.
    const unsigned w = unsigned(std::max(0, frameSize.GetWidth()));
    const unsigned h = unsigned(std::max(0, frameSize.GetHeight()));
    // The limits join up without a jump: width 745 gives 3725 and so 620, width 746 gives 3730 / 6
    // = 621. Likewise height 529 gives 440 and 530 gives 441. A frame of 1200 x 900 yields 1000 x
    // 750.
    return wxSize(5 * w < 3726 ? 620 : int(5 * w / 6), 5 * h < 2646 ? 440 : int(5 * h / 6));
}
