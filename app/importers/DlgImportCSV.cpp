/*
 * Builds and runs the dialog that collects the settings of a CSV import, shows how the file's
 * first records split, and keeps the assignment of fields to columns for the next run. The
 * constructor guesses the separator, lists the fields of the document's DTD, creates the controls
 * and then loads the stored assignment. From then on the handlers write changes straight into
 * m_Settings, m_sSeparator and m_sQualifier, which the importer copies once the dialog has closed
 * with OK. Row n of the assigned list, m_Settings.aColumns[n] and column n + 1 of the file stand
 * for the same thing, so rows and vector must change together.
 */
#include "importers/DlgImportCSV.h"
#include "importers/ImportCSV.h"

#include "foundation/vkDebug.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPlatformLinux.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "options/vkFieldEditControl.h"
#include "settings/vkOptions.h"
#include "services/vkDisplayHelpers.h"
#include "services/vkPropertiesPanel.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/gdicmn.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <map>

const wchar_t* const IMPORTCSV_DEFAULTS_FILE = L"ImportCSVDefaults.txt";

// The index here is also the index in the choice control, and index 4, one past the end, is
// "Other". Tab is held as the two characters backslash and t, as the text field shows it;
// csvEffectiveSeparator turns them into a real tab before splitting.
const tsCSVNamedSeparator g_aCSVNamedSeparators[4] = {
    {L"Comma", L","}, {L"Semicolon", L";"}, {L"Tab", L"\\t"}, {L"Vertical bar", L"|"}};

namespace dlgimportcsv
{
// Adds a slash only where the folder lacks one: "/a" and "/a/" both give "/a/x.txt". An empty
// folder gives the bare name, which is relative to the current directory.
std::wstring csvJoinPath(const std::wstring& sFolder, const std::wstring& sName)
{
    if (sFolder.empty())
        return sName;
    return sFolder.back() == L'/' ? sFolder + sName : sFolder + L"/" + sName;
}

std::wstring csvLoc(const char* sKey) { return tLocText(sKey); }
}
using namespace dlgimportcsv;

std::wstring tCSVDefaultsWritePath()
{
    return csvJoinPath(tPlatformUserDataFolder(g_App.GetAppName()), IMPORTCSV_DEFAULTS_FILE);
}

std::wstring tCSVDefaultsReadPath()
{
    const std::wstring sProgram = csvJoinPath(g_sAppPath.ToStdWstring(), IMPORTCSV_DEFAULTS_FILE);
    // Without the test for an empty g_sAppPath, csvJoinPath would return the bare file name, and a
    // file of that name in the current directory would be taken for the program's.
    if (!g_sAppPath.empty() && wxFileName::FileExists(sProgram))
        return sProgram;
    return tCSVDefaultsWritePath();
}

// The order of the steps matters: the separator is guessed before its field is created with it,
// the source names are complete before their list is filled, and the preview and LoadDefaults come
// after the controls they write to. pDoc may be null; the source list then holds just its two
// fixed names.
CDlgImportCSV::CDlgImportCSV(wxWindow* pParent, tcDocument* pDoc, const std::wstring& sFile)
    : wxDialog(pParent, wxID_ANY, wxString(csvLoc("IMPORTCSV_TITLE")), wxDefaultPosition,
               wxSize(static_cast<int>(tGetDialogDefaultWidth(450, 0.79, 1.4333333333333333)),
                      static_cast<int>(tGetDialogDefaultHeight(450, 0.79))),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER),
      m_pDoc(pDoc), m_pDTD(pDoc ? pDoc->GetDTD() : nullptr), m_Timer(this, ID_IMPORTCSV_TIMER)
{
    tDebugContextEnter(L"DlgCSVImp");
    m_Settings.bSplitColumns = true;
    // While this is set OnText ignores changes of separator and qualifier, so text events raised
    // during construction cannot replace the guessed values.
    m_bInitialising = true;
    // A tab-separated file starts with tab, not with the comma.
    if (!sFile.empty())
        m_sSeparator = csvGuessSeparator(sFile, m_sQualifier);

    // This name must stay at index 0, because LoadDefaults assigns index 0 in place of a stored
    // field the document does not have.
    m_aSourceNames.push_back(csvLoc("IMPORTCSV_NOTHING"));
    // Has to read exactly like the importer's kCSVEntryIDField, which is compared with it as a
    // string.
    m_aSourceNames.push_back(L"{Entry ID}");
    if (m_pDTD)
        if (tcElement* pEntry = m_pDTD->GetElementByID(4))
        {
            // Element id 4 is the importer's kCSVEntryElementID, so the paths offered start at the
            // entry. CSVBuildFieldsList leaves this vector empty again.
            std::vector<tcElement*> aPath;
            CSVBuildFieldsList(aPath, pEntry);
        }

    wxBoxSizer* pTop = new wxBoxSizer(wxVERTICAL);
    pTop->Add(new wxStaticText(this, wxID_ANY,
                               L"TIP: A file is read as its byte-order mark says (UTF-8, UTF-16); without one, as "
                               L"UTF-8 when it is, else in the 8-bit encoding"),
              0, wxALL, 3);
    wxCheckBox* pSplit = new wxCheckBox(this, ID_IMPORTCSV_SPLIT, csvLoc("IMPORTCSV_CSVENABLE"));
    pSplit->SetValue(m_Settings.bSplitColumns);
    pTop->Add(pSplit, 0, wxALL, 3);

    wxStaticBoxSizer* pBox = new wxStaticBoxSizer(wxVERTICAL, this, csvLoc("IMPORTCSV_CSVOPTIONS"));
    wxWindow* pBoxWindow = pBox->GetStaticBox();
    wxBoxSizer* pDelims = new wxBoxSizer(wxHORIZONTAL);
    wxStaticText* pSepLabel = new wxStaticText(pBoxWindow, wxID_ANY, csvLoc("IMPORTCSV_FIELDSEPARATOR"));
    // Named separators and a preview of the split lines beside the plain
    // field: a tab or a blank typed into a text field cannot be seen, and a
    // wrong separator would otherwise show only after the import had put
    // whole lines into one field.
    wxArrayString asSeparatorNames;
    for (const tsCSVNamedSeparator& sep : g_aCSVNamedSeparators)
        asSeparatorNames.Add(sep.sName);
    asSeparatorNames.Add(L"Other (as typed)");
    m_pSeparatorName = new wxChoice(pBoxWindow, ID_IMPORTCSV_SEPARATOR_NAME, wxDefaultPosition, wxDefaultSize,
                                    asSeparatorNames);
    m_pSeparatorCtrl = new CTextCtrl(pBoxWindow, ID_IMPORTCSV_SEPARATOR, m_sSeparator, wxDefaultPosition,
                                     wxDefaultSize, 0);
    wxStaticText* pQualLabel = new wxStaticText(pBoxWindow, wxID_ANY, csvLoc("IMPORTCSV_TEXTQUALIFIER"));
    m_pQualifierCtrl = new CTextCtrl(pBoxWindow, ID_IMPORTCSV_QUALIFIER, m_sQualifier, wxDefaultPosition,
                                     wxDefaultSize, 0);
    pDelims->Add(pSepLabel, 0, wxALL | wxALIGN_CENTER_VERTICAL, 3);
    pDelims->Add(m_pSeparatorName, 0, wxALL | wxALIGN_CENTER_VERTICAL, 3);
    pDelims->Add(m_pSeparatorCtrl, 0, wxALL | wxALIGN_CENTER_VERTICAL, 3);
    pDelims->Add(pQualLabel, 0, wxALL | wxALIGN_CENTER_VERTICAL, 3);
    pDelims->Add(m_pQualifierCtrl, 0, wxALL, 3);
    pBox->Add(pDelims, 0, wxALL, 3);
    wxStaticText* pPreviewLabel =
        new wxStaticText(pBoxWindow, wxID_ANY, L"The first lines of the file, as they will be split:");
    m_pPreviewList = new wxListCtrl(pBoxWindow, ID_IMPORTCSV_PREVIEW, wxDefaultPosition, wxSize(-1, 96),
                                    wxLC_REPORT | wxLC_SINGLE_SEL);
    pBox->Add(pPreviewLabel, 0, wxLEFT | wxRIGHT | wxTOP, 3);
    pBox->Add(m_pPreviewList, 0, wxALL | wxEXPAND, 3);

    wxBoxSizer* pLists = new wxBoxSizer(wxHORIZONTAL);
    m_pSourceList = new wxListCtrl(pBoxWindow, ID_IMPORTCSV_SOURCELIST, wxDefaultPosition, wxDefaultSize,
                                   wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pSourceList->InsertColumn(0, L"Source fields list", wxLIST_FORMAT_LEFT, 400);
    wxBoxSizer* pButtons = new wxBoxSizer(wxVERTICAL);
    wxButton* pAdd = new wxButton(pBoxWindow, ID_IMPORTCSV_ADD, L"+ =>");
    wxButton* pRemove = new wxButton(pBoxWindow, ID_IMPORTCSV_REMOVE, L"<= -");
    pButtons->Add(pAdd, 0, wxALL, 3);
    pButtons->Add(pRemove, 0, wxALL, 3);
    m_pFieldsList = new wxListCtrl(pBoxWindow, ID_IMPORTCSV_FIELDSLIST, wxDefaultPosition, wxDefaultSize,
                                   wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pFieldsList->InsertColumn(0, L"Fields assigned to columns", wxLIST_FORMAT_LEFT, 400);
    m_pFieldsList->InsertColumn(1, L"Column", wxLIST_FORMAT_LEFT, 100);
    // Room for several fields, whatever else the dialog shows.
    m_pSourceList->SetMinSize(wxSize(-1, 150));
    m_pFieldsList->SetMinSize(wxSize(-1, 150));
    pLists->Add(m_pSourceList, 1, wxALL | wxEXPAND, 3);
    pLists->Add(pButtons, 0, wxALL | wxALIGN_CENTER_VERTICAL, 3);
    pLists->Add(m_pFieldsList, 1, wxALL | wxEXPAND, 3);
    pBox->Add(pLists, 1, wxALL | wxEXPAND, 3);

    wxCheckBox* pApplyAll = new wxCheckBox(pBoxWindow, ID_IMPORTCSV_APPLYTOALL, csvLoc("GENERIC_APPLY_TO_ALL"));
    wxCheckBox* pChildren =
        new wxCheckBox(pBoxWindow, ID_IMPORTCSV_ALWAYSCREATECHILDREN, csvLoc("IMPORTCSV_ALWAYS_CREATE_CHILDREN"));
    wxCheckBox* pSkip = new wxCheckBox(pBoxWindow, ID_IMPORTCSV_SKIPEMPTY, L"Skip empty values");
    pBox->Add(pApplyAll, 0, wxALL, 3);
    pBox->Add(pChildren, 0, wxALL, 3);
    pBox->Add(pSkip, 0, wxALL, 3);
    // The panel is given the address of the options inside m_Settings, not a copy, so they reach
    // the importer when m_Settings is copied.
    m_pPropertiesPanel = new CPropertiesPanel(pBoxWindow, &m_Settings.Options, L"", wxSize(-1, 160));
    pBox->Add(m_pPropertiesPanel, 0, wxALL | wxEXPAND, 3);
    pTop->Add(pBox, 1, wxALL | wxEXPAND, 3);

    wxCheckBox* pIgnoreFirst = new wxCheckBox(this, ID_IMPORTCSV_IGNOREFIRSTROW, csvLoc("IMPORTCSV_IGNORE_FIRST_ROW"));
    // As the last import left it, like the column mapping; a CSV merge
    // without the dialog reads the same setting.
    if (tcOptions* pOptions = tGetOptions())
        m_Settings.bIgnoreFirstRow = pOptions->GetBool(CSVIMPORT_SETTINGS_PATH, L"IgnoreFirstRow", false);
    pIgnoreFirst->SetValue(m_Settings.bIgnoreFirstRow);
    wxCheckBox* pAlways = new wxCheckBox(this, ID_IMPORTCSV_ALWAYSCREATE, csvLoc("IMPORTCSV_ALWAYS_CREATE"));
    wxCheckBox* pIncomplete = new wxCheckBox(this, ID_IMPORTCSV_MARKINCOMPLETE, csvLoc("IMPORTCSV_MARK_INCOMPLETE"));
    pIncomplete->SetValue(m_Settings.bMarkIncomplete);
    wxCheckBox* pMarkup = new wxCheckBox(this, ID_IMPORTCSV_LEAVEMARKUP, csvLoc("IMPORTCSV_LEAVE_MARKUP"));
    for (wxCheckBox* p : {pIgnoreFirst, pAlways, pIncomplete, pMarkup})
        pTop->Add(p, 0, wxALL, 3);
    pTop->Add(new wxStaticText(this, wxID_ANY, csvLoc("IMPORTCSV_NOTES")), 0, wxALL, 3);
    m_pNotesCtrl = new CTextCtrl(this, ID_IMPORTCSV_NOTES, wxString(), wxDefaultPosition, wxDefaultSize, 0);
    pTop->Add(m_pNotesCtrl, 0, wxALL | wxEXPAND, 3);
    pTop->Add(new wxStaticLine(this, wxID_ANY), 0, wxALL | wxEXPAND, 6);
    wxBoxSizer* pOKRow = new wxBoxSizer(wxHORIZONTAL);
    wxButton* pOK = new wxButton(this, wxID_OK, csvLoc("DIALOG_OK"));
    pOK->SetDefault();
    pOKRow->Add(pOK, 0, wxALL, 3);
    pOKRow->Add(new wxButton(this, wxID_CANCEL, csvLoc("DIALOG_CANCEL")), 0, wxALL, 3);
    pTop->Add(pOKRow, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 3);

    // Each row gets the index its name has in m_aSourceNames. AssignField uses a row number as an
    // index into that vector, so the list must not be sorted or filtered on its own.
    for (size_t i = 0; i < m_aSourceNames.size(); ++i)
        m_pSourceList->InsertItem(static_cast<long>(i), wxString(m_aSourceNames[i]));
    m_apSplitControls = {pSepLabel,      m_pSeparatorCtrl, m_pQualifierCtrl, pQualLabel, pBoxWindow,
                         m_pFieldsList,  pAdd,             pRemove,          m_pSourceList, pApplyAll,
                         pChildren,      pSkip,            m_pPropertiesPanel, m_pSeparatorName};
    EnableSplitControls();

    // One handler serves a range of ids and tells the controls apart by id. The ranges rest on the
    // order of the enum: notes, separator and qualifier are 6499 to 6501, the check boxes 6502 to
    // 6509. A new check box needs an id inside its range or a Bind of its own.
    Bind(wxEVT_TEXT, &CDlgImportCSV::OnText, this, ID_IMPORTCSV_NOTES, ID_IMPORTCSV_QUALIFIER);
    Bind(wxEVT_CHECKBOX, &CDlgImportCSV::OnCheck, this, ID_IMPORTCSV_SPLIT, ID_IMPORTCSV_LEAVEMARKUP);
    Bind(wxEVT_LIST_ITEM_ACTIVATED, &CDlgImportCSV::OnFieldsSrc, this, ID_IMPORTCSV_SOURCELIST);
    Bind(wxEVT_BUTTON, &CDlgImportCSV::OnFieldAdd, this, ID_IMPORTCSV_ADD);
    Bind(wxEVT_BUTTON, &CDlgImportCSV::OnFieldRem, this, ID_IMPORTCSV_REMOVE);
    Bind(wxEVT_LIST_ITEM_ACTIVATED, &CDlgImportCSV::OnFields, this, ID_IMPORTCSV_FIELDSLIST);
    Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &CDlgImportCSV::OnListFieldsRightClick, this, ID_IMPORTCSV_FIELDSLIST);
    Bind(wxEVT_MENU, &CDlgImportCSV::OnCommand, this, ID_IMPORTCSV_CHILDREN_ON, ID_IMPORTCSV_CHILDREN_INHERIT);
    Bind(wxEVT_TIMER, &CDlgImportCSV::OnRaise, this, ID_IMPORTCSV_TIMER);
    Bind(wxEVT_CHOICE, &CDlgImportCSV::OnSeparatorName, this, ID_IMPORTCSV_SEPARATOR_NAME);
    // Does by hand what OnText does on a change, since OnText takes no separator while
    // m_bInitialising is set.
    ShowSeparatorName();
    ReadPreviewLines(sFile);
    UpdatePreview();

    SetSizer(pTop);
    // Tall enough for every control where the screen allows.
    const int nRoom = wxGetDisplaySize().GetHeight() - 60;
    // GetBestSize needs the sizer set above. The height changes only when the default is too small
    // for the controls, and stops 60 pixels short of the screen: a best height of 1100 on a screen
    // of 1080 gives 1020.
    const wxSize best = GetBestSize();
    if (GetSize().GetHeight() < best.GetHeight())
        SetSize(GetSize().GetWidth(), std::min(best.GetHeight(), nRoom));
    Layout();
    m_bInitialising = false;
    CentreOnScreen(wxBOTH);
    m_ControlMap.AddWindow(m_pFieldsList, L"list_fields");
    m_ControlMap.AddWindow(m_pSourceList, L"list_source_fields");
    tApplyControlTooltipsByName(
        m_ControlMap,
        {{L"list_fields",
          L"List of fields assigned to each column. Right-click for options. Double-click items to remove."},
         {L"list_source_fields", L"Source field selection list. Double-click here to add/assign columns to fields."}});
    LoadDefaults();
    m_Timer.StartOnce(240);
}

CDlgImportCSV::~CDlgImportCSV()
{
    m_Timer.Stop();
    tDebugContextLeave(L"DlgCSVImp");
}

// Walks the element types depth first, with aPath as the chain from the entry down to pElement.
// Each call pushes its element and pops it at the end, so the caller gets the path back as it was.
// Below Entry and Sense an attribute X is listed as "Entry::Sense::X", the form csvGEAA takes
// apart again.
void CDlgImportCSV::CSVBuildFieldsList(std::vector<tcElement*>& aPath, tcElement* pElement)
{
    aPath.push_back(pElement);
    std::wstring sPrefix;
    for (tcElement* p : aPath)
    {
        // A references element is a field in itself, listed without an attribute. The loop covers
        // the whole path, so such an ancestor comes up again for each descendant; the search keeps
        // its name from being listed twice.
        if (p->GetClass() == NODE_REFERENCES)
        {
            const std::wstring sName = sPrefix + p->GetName();
            if (std::find(m_aSourceNames.begin(), m_aSourceNames.end(), sName) == m_aSourceNames.end())
                m_aSourceNames.push_back(sName);
        }
        sPrefix += p->GetName();
        sPrefix += L"::";
    }
    for (unsigned i = 0; i < pElement->GetNumAttributes(); ++i)
        if (tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(i)))
            m_aSourceNames.push_back(sPrefix + pAttr->GetName());
    // An element that holds character data can take a column as its text.
    if (pElement->AllowsPCDATA() && pElement->GetClass() != NODE_REFERENCES)
        m_aSourceNames.push_back(sPrefix + kCSVTextField);
    for (unsigned i = 0; i < pElement->GetNumChildren(); ++i)
    {
        tcElement* pChild = pElement->GetChildElement(static_cast<int>(i));
        // An element type already on the path is not entered again. A schema may nest a type
        // within itself, directly or through others, and the recursion would not end without this.
        if (!pChild || std::find(aPath.begin(), aPath.end(), pChild) != aPath.end())
            continue;
        CSVBuildFieldsList(aPath, pChild);
    }
    aPath.pop_back();
}

std::wstring CDlgImportCSV::GetFieldListStringHelper(long nRow) const
{
    if (nRow < 0 || static_cast<size_t>(nRow) >= m_Settings.aColumns.size())
        return L"?";
    const tsCSVColumn& column = m_Settings.aColumns[static_cast<size_t>(nRow)];
    if (column.nAlwaysCreateChildren > 0)
        return column.sField + L" [Always create children: On]";
    return column.sField;
}

// Gives the next free column of the file to a source field, appending to m_Settings.aColumns and
// to the list together. With two rows present the new one gets index 2 and shows column 3. The
// same field may be assigned to several columns; a row out of range is ignored.
void CDlgImportCSV::AssignField(long nSourceRow)
{
    if (nSourceRow < 0 || static_cast<size_t>(nSourceRow) >= m_aSourceNames.size())
        return;
    tsCSVColumn column;
    column.sField = m_aSourceNames[static_cast<size_t>(nSourceRow)];
    m_Settings.aColumns.push_back(column);
    const long nRow = m_pFieldsList->GetItemCount();
    m_pFieldsList->InsertItem(nRow, wxString(column.sField));
    m_pFieldsList->SetItem(nRow, 1, wxString::Format(L"%ld", nRow + 1));
    m_pFieldsList->SetItemState(nRow, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

// Takes a field out and moves the later ones one column to the left. With A, B and C on columns 1
// to 3, removing B puts C on column 2, which is why the numbers are rewritten from the removed row
// on. To skip a column of the file, the "nothing" name is assigned to it instead.
void CDlgImportCSV::DoFieldRemove(long nRow)
{
    vkLog(L"DoFieldRemove");
    if (nRow < 0 || static_cast<size_t>(nRow) >= m_Settings.aColumns.size())
        return;
    m_Settings.aColumns.erase(m_Settings.aColumns.begin() + nRow);
    m_pFieldsList->DeleteItem(nRow);
    for (long i = nRow; i < m_pFieldsList->GetItemCount(); ++i)
        m_pFieldsList->SetItem(i, 1, wxString::Format(L"%ld", i + 1));
}

void CDlgImportCSV::OnFieldsSrc(wxListEvent& event) { AssignField(event.GetIndex()); }

void CDlgImportCSV::OnFieldAdd(wxCommandEvent&)
{
    const long nRow = m_pSourceList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (nRow >= 0)
        AssignField(nRow);
}

void CDlgImportCSV::OnFieldRem(wxCommandEvent&)
{
    const long nRow = m_pFieldsList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (nRow >= 0)
        DoFieldRemove(nRow);
}

void CDlgImportCSV::OnFields(wxListEvent& event) { DoFieldRemove(event.GetIndex()); }

// The menu only offers the choice; its events arrive in OnCommand through the Bind on the two ids.
// The submenu belongs to the menu once appended and is deleted with it.
void CDlgImportCSV::OnListFieldsRightClick(wxListEvent&)
{
    wxMenu menu;
    wxMenu* pSub = new wxMenu;
    pSub->AppendCheckItem(ID_IMPORTCSV_CHILDREN_ON, L"On");
    pSub->AppendCheckItem(ID_IMPORTCSV_CHILDREN_INHERIT, L"Inherit");
    menu.AppendSubMenu(pSub, L"Always create new children [per-column setting]");
    menu.AppendSeparator();
    menu.Append(wxID_CANCEL, L"Cancel");
    PopupMenu(&menu);
}

// Works on the selected row and does nothing when there is none. The row's text is rebuilt at the
// end because it shows the setting.
void CDlgImportCSV::OnCommand(wxCommandEvent& event)
{
    const long nRow = m_pFieldsList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (nRow < 0 || static_cast<size_t>(nRow) >= m_Settings.aColumns.size())
        return;
    if (event.GetId() == ID_IMPORTCSV_CHILDREN_ON)
        m_Settings.aColumns[static_cast<size_t>(nRow)].nAlwaysCreateChildren = 1;
    else if (event.GetId() == ID_IMPORTCSV_CHILDREN_INHERIT)
        m_Settings.aColumns[static_cast<size_t>(nRow)].nAlwaysCreateChildren = 0;
    else
        return;
    m_pFieldsList->SetItem(nRow, 0, wxString(GetFieldListStringHelper(nRow)));
}

// LoadMerge calls this itself after ShowModal has returned wxID_OK. When the defaults file cannot
// be created the assignment is not kept, but the import still goes ahead.
void CDlgImportCSV::OnOK()
{
    vkLog(L"OnOK");
    if (tcOptions* pOptions = tGetOptions())
        pOptions->SetBool(CSVIMPORT_SETTINGS_PATH, L"IgnoreFirstRow", m_Settings.bIgnoreFirstRow);
    const std::wstring sPath = tCSVDefaultsWritePath();
    wxFileName::Mkdir(wxFileName(sPath).GetPath(), 0700, wxPATH_MKDIR_FULL);
    FILE* pFile = tCreateUTF8TextFile(wxString(sPath), false);
    if (!pFile)
        return;
    // One field name a line, in column order. The per-column children setting is not stored, so a
    // reloaded column inherits the general switch.
    for (const tsCSVColumn& column : m_Settings.aColumns)
    {
        const std::string s = tToUTF8(column.sField) + "\n";
        fwrite(s.data(), 1, s.size(), pFile);
    }
    fclose(pFile);
}

void CDlgImportCSV::EnableSplitControls()
{
    for (wxWindow* p : m_apSplitControls)
        if (p)
            p->Enable(m_Settings.bSplitColumns);
}

// Replays the stored names through AssignField, as if the user had picked them in that order. A
// name the current document does not have becomes "nothing", so that the fields after it stay on
// their columns. Empty lines are skipped and take no column.
void CDlgImportCSV::LoadDefaults()
{
    const std::wstring sPath = tCSVDefaultsReadPath();
    if (!wxFileName::FileExists(sPath))
        return;
    int nKind = 0;
    FILE* pFile = tOpenTextFile(wxString(sPath), nKind, static_cast<teEncoding>(g_nEncoding));
    if (!pFile)
        return;
    tcTextFileLineReader reader(pFile, nKind, static_cast<teEncoding>(g_nEncoding));
    std::wstring sLine;
    while (true)
    {
        reader.ReadLineIntoStr(sLine);
        if (!sLine.empty())
        {
            auto it = std::find(m_aSourceNames.begin(), m_aSourceNames.end(), sLine);
            AssignField(it == m_aSourceNames.end() ? 0 : static_cast<long>(it - m_aSourceNames.begin()));
        }
        // Tested after the line is used, since the last line may end with the file and have no
        // line break.
        if (feof(pFile) || ferror(pFile))
            break;
    }
    tCloseTextFile(pFile);
}

void CDlgImportCSV::OnCheck(wxCommandEvent& event)
{
    const bool b = event.IsChecked();
    switch (event.GetId())
    {
    case ID_IMPORTCSV_SPLIT:
        m_Settings.bSplitColumns = b;
        EnableSplitControls();
        UpdatePreview();
        break;
    case ID_IMPORTCSV_APPLYTOALL:
        m_Settings.bApplyToAll = b;
        break;
    case ID_IMPORTCSV_IGNOREFIRSTROW:
        m_Settings.bIgnoreFirstRow = b;
        break;
    case ID_IMPORTCSV_ALWAYSCREATE:
        m_Settings.bAlwaysCreateEntries = b;
        break;
    case ID_IMPORTCSV_ALWAYSCREATECHILDREN:
        m_Settings.bAlwaysCreateChildren = b;
        break;
    case ID_IMPORTCSV_SKIPEMPTY:
        m_Settings.bSkipEmptyValues = b;
        break;
    case ID_IMPORTCSV_MARKINCOMPLETE:
        m_Settings.bMarkIncomplete = b;
        break;
    case ID_IMPORTCSV_LEAVEMARKUP:
        m_Settings.bLeaveMarkup = b;
        break;
    default:
        break;
    }
}

void CDlgImportCSV::OnText(wxCommandEvent& event)
{
    wxTextCtrl* pCtrl = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    if (!pCtrl)
        return;
    const std::wstring s = pCtrl->GetValue().ToStdWstring();
    if (event.GetId() == ID_IMPORTCSV_NOTES)
        m_Settings.sNotes = s;
    else if (m_bInitialising)
        return;
    else if (event.GetId() == ID_IMPORTCSV_SEPARATOR)
    {
        m_sSeparator = s;
        ShowSeparatorName();
        UpdatePreview();
    }
    else if (event.GetId() == ID_IMPORTCSV_QUALIFIER)
    {
        m_sQualifier = s;
        UpdatePreview();
    }
}

void CDlgImportCSV::OnSeparatorName(wxCommandEvent& event)
{
    const int n = event.GetSelection();
    // "Other" has index 4, equal to the array's size, so choosing it leaves the typed text alone.
    if (n < 0 || static_cast<size_t>(n) >= std::size(g_aCSVNamedSeparators))
        return;
    // The field's own change event takes the separator over.
    m_pSeparatorCtrl->SetValue(g_aCSVNamedSeparators[n].sTyped);
}

void CDlgImportCSV::ShowSeparatorName()
{
    if (!m_pSeparatorName)
        return;
    // Starts at "Other" and changes when a name matches. Comparing the effective separators as
    // well lets a real tab character in the field count as "Tab", just like a typed backslash and
    // t.
    int nName = static_cast<int>(std::size(g_aCSVNamedSeparators));
    for (size_t i = 0; i < std::size(g_aCSVNamedSeparators); ++i)
        if (m_sSeparator == g_aCSVNamedSeparators[i].sTyped ||
            csvEffectiveSeparator(m_sSeparator) == csvEffectiveSeparator(g_aCSVNamedSeparators[i].sTyped))
            nName = static_cast<int>(i);
    m_pSeparatorName->SetSelection(nName);
}

// Keeps up to kCSVPreviewLines records that are not empty. UpdatePreview splits these again for
// each new separator or qualifier without going back to the file. A missing or unreadable file
// leaves the preview without rows.
void CDlgImportCSV::ReadPreviewLines(const std::wstring& sFile)
{
    m_asPreviewLines.clear();
    if (sFile.empty() || !wxFileName::FileExists(sFile))
        return;
    int nKind = 0;
    teEncoding nEncoding = 0;
    FILE* pFile = csvOpenFile(sFile, nKind, nEncoding);
    if (!pFile)
        return;
    tcTextFileLineReader reader(pFile, nKind, nEncoding);
    std::wstring sLine;
    while (m_asPreviewLines.size() < kCSVPreviewLines)
    {
        csvReadRecord(reader, m_Settings.bSplitColumns, m_sSeparator, m_sQualifier, sLine);
        if (!sLine.empty())
            m_asPreviewLines.push_back(sLine);
        if (feof(pFile) || ferror(pFile))
            break;
    }
    tCloseTextFile(pFile);
}

// Rebuilds the whole list, columns included, as a new separator can change their number. The
// widest record decides how many there are, and one is made even without any record. Reading cell
// 0 of a row is valid because csvSplitCells returns at least one cell.
void CDlgImportCSV::UpdatePreview()
{
    if (!m_pPreviewList)
        return;
    std::vector<std::vector<std::wstring>> aRows;
    size_t nColumns = 1;
    for (const std::wstring& sLine : m_asPreviewLines)
    {
        aRows.push_back(m_Settings.bSplitColumns ? csvSplitCells(sLine, m_sSeparator, m_sQualifier)
                                                 : std::vector<std::wstring>{sLine});
        nColumns = std::max(nColumns, aRows.back().size());
    }
    m_pPreviewList->Freeze();
    m_pPreviewList->ClearAll();
    for (size_t c = 0; c < nColumns; ++c)
        m_pPreviewList->InsertColumn(static_cast<long>(c), wxString::Format(L"Column %d", static_cast<int>(c + 1)),
                                     wxLIST_FORMAT_LEFT, nColumns == 1 ? 400 : 140);
    for (size_t r = 0; r < aRows.size(); ++r)
    {
        const long nRow = m_pPreviewList->InsertItem(static_cast<long>(r), wxString(aRows[r][0]));
        for (size_t c = 1; c < aRows[r].size(); ++c)
            m_pPreviewList->SetItem(nRow, static_cast<long>(c), wxString(aRows[r][c]));
    }
    m_pPreviewList->Thaw();
}

void CDlgImportCSV::OnRaise(wxTimerEvent&) { Raise(); }
