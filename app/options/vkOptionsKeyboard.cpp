#include "options/vkOptionsKeyboard.h"

#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkLocalisation.h"
#include "options/vkDlgOptions.h"
#include "options/vkFieldEditControl.h"
#include "options/vkKeyboardShortcutChooser.h"
#include "settings/vkOptions.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <vector>

namespace
{
enum
{
    ID_KEYBOARD_LIST = 6409,
    ID_KEYBOARD_ADD = 6410,
    ID_KEYBOARD_REMOVE = 6411,
    ID_KEYBOARD_LOAD = 6412,
    ID_KEYBOARD_SAVE = 6413,
    ID_KEYBOARD_KEY = 6414,
    ID_KEYBOARD_TEXT = 6415,
};

const wchar_t* const kScriptPrefix = L"$LUA$:";

const wchar_t* const kKeyboardNote[] = {
    L"Note that in addition to these shortcut keys, other similar, related functionality that may be useful to you "
    L"is 'Replace-as-you-type' (see 'Tools' menu, and User Guide for further info).",
    L"Note that these shortcuts are saved locally to the current computer, not in your document. To set up these "
    L"shortcuts on another computer, use the Load and Save buttons in this dialog.",
    L"The special shortcut text syntax '$TAG$:ElementName' allows you to create a 'smart-inline-tagging' shortcut "
    L"that when invoked, generates either an open tag, close tag, or both, for the specified element (when using "
    L"PCDATA), e.g. '$TAG$:date' will generate <date>...</date> tags.",
    L"Another 'special' shortcut text syntax is '$LUA$:Script' that allows a script to be invoked when a shortcut is "
    L"pressed (gCurrentEntry and gCurrentNode will be set to the current entry). This could be used, a.o., to "
    L"easily create complex structures in the Tree View with a single keypress, or to do any other custom "
    L"functionality. (Press F12 in the text box above to edit the script.)",
};

bool tIsScriptShortcut(const tsKeyboardShortcut& k) { return k.m_sText.compare(0, 6, kScriptPrefix) == 0; }
}  // namespace

std::wstring tShortcutKeyName(int nKeyCode, bool bControl, bool bAlt, bool bShift)
{
    // Unlike the chooser this list names shift (306) and control (308).
    return tKeyComboText(nKeyCode, bControl, bAlt, bShift, true, L"-");
}

bool tMergeShortcutFile(COptions& options, const std::wstring& sPath)
{
    COptions read;
    if (!LoadKeyboardSettings(read, sPath, true))
        return false;
    std::wstring sScripts;
    unsigned nScripts = 0;
    for (const tsKeyboardShortcut& k : read.m_aShortcuts)
        if (tIsScriptShortcut(k))
        {
            ++nScripts;
            sScripts += L"\n" + tShortcutKeyName(k.m_nKeyCode, k.m_bControl, k.m_bAlt, k.m_bShift) + L": " +
                        k.m_sText.substr(0, 200);
        }
    // A script shortcut runs code on a key press: a file from elsewhere
    // brings one in only when the user says so.
    bool bTakeScripts = false;
    if (nScripts > 0)
    {
        const int nAnswer = tPromptMessageBox(tLocText("OPTIONS_SHORTCUT_SCRIPTS_QUESTION") + sScripts,
                                              tLocText("MESSAGETITLE_WARNING"),
                                              wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, wxNO);
        bTakeScripts = nAnswer == wxYES;
        if (!bTakeScripts)
            vkLog(L"Keyboard shortcut file %ls: %u script shortcut(s) left out", sPath.c_str(), nScripts);
    }
    for (const tsKeyboardShortcut& k : read.m_aShortcuts)
        if (bTakeScripts || !tIsScriptShortcut(k))
            AddShortcut(options, k.m_nKeyCode, k.m_sText, k.m_bControl, k.m_bAlt, k.m_bShift);
    return true;
}

wxBEGIN_EVENT_TABLE(COptionsKeyboard, wxPanel)
    EVT_LIST_ITEM_SELECTED(ID_KEYBOARD_LIST, COptionsKeyboard::OnListItemSelected)
    EVT_BUTTON(ID_KEYBOARD_ADD, COptionsKeyboard::OnAdd)
    EVT_BUTTON(ID_KEYBOARD_REMOVE, COptionsKeyboard::OnRemove)
    EVT_BUTTON(ID_KEYBOARD_LOAD, COptionsKeyboard::OnLoad)
    EVT_BUTTON(ID_KEYBOARD_SAVE, COptionsKeyboard::OnSave)
    EVT_TEXT(ID_KEYBOARD_KEY, COptionsKeyboard::OnShortcutKey)
    EVT_TEXT(ID_KEYBOARD_TEXT, COptionsKeyboard::OnShortcutText)
wxEND_EVENT_TABLE()

COptionsKeyboard::COptionsKeyboard(wxWindow* pParent)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
}

void COptionsKeyboard::Init()
{
    tcDebugInfo debug("Init");
    vkLog(L"Init");
    auto* pSizer = new wxBoxSizer(wxHORIZONTAL);
    m_pList = new wxListCtrl(this, ID_KEYBOARD_LIST, wxDefaultPosition, wxSize(120, 120),
                             wxLC_REPORT | wxLC_HRULES | wxLC_SINGLE_SEL | wxLC_NO_HEADER);
    const wxFont font = tDefaultInterfaceFont();
    if (font.IsOk())
        m_pList->SetFont(font);
    m_pList->InsertColumn(0, L"", wxLIST_FORMAT_LEFT, 120);
    m_pList->InsertColumn(1, L"", wxLIST_FORMAT_LEFT, 160);
    pSizer->Add(m_pList, 1, wxEXPAND | wxALL, 5);

    auto* pColumn = new wxBoxSizer(wxVERTICAL);
    auto* pProperties = new wxStaticBoxSizer(wxVERTICAL, this, tLocText("OPTIONS_SHORTCUT_PROPERTIES"));
    wxWindow* pBox = pProperties->GetStaticBox();
    auto* pGrid = new wxFlexGridSizer(1);
    pGrid->AddGrowableCol(0);
    pGrid->Add(new wxStaticText(pBox, wxID_ANY, tLocText("OPTIONS_SHORTCUT_KEY")), 0, wxALL, 2);
    m_pKey = new CKeyboardShortcutChooser(-1, false, false, false, pBox, ID_KEYBOARD_KEY);
    pGrid->Add(m_pKey, 0, wxEXPAND | wxALL, 2);
    pGrid->Add(new wxStaticText(pBox, wxID_ANY, tLocText("OPTIONS_SHORTCUT_TEXT")), 0, wxALL, 2);
    m_pText = new CTextCtrl(pBox, ID_KEYBOARD_TEXT, L"", wxDefaultPosition, wxDefaultSize, 0, false);
    pGrid->Add(m_pText, 0, wxEXPAND | wxALL, 2);
    pProperties->Add(pGrid, 0, wxEXPAND);
    pColumn->Add(pProperties, 0, wxEXPAND | wxALL, 3);

    auto fButtons = [&](const char* sTitle, int nFirst, const char* sFirst, int nSecond, const char* sSecond,
                        wxButton*& pFirst, wxButton*& pSecond) {
        auto* pRow = new wxStaticBoxSizer(wxHORIZONTAL, this, tLocText(sTitle));
        pFirst = new wxButton(pRow->GetStaticBox(), nFirst, tLocText(sFirst));
        pSecond = new wxButton(pRow->GetStaticBox(), nSecond, tLocText(sSecond));
        pRow->Add(pFirst, 1, wxALL, 2);
        pRow->Add(pSecond, 1, wxALL, 2);
        pColumn->Add(pRow, 0, wxEXPAND | wxALL, 3);
    };
    fButtons("OPTIONS_SHORTCUT_ACTIONS", ID_KEYBOARD_ADD, "OPTIONS_SHORTCUT_ADD", ID_KEYBOARD_REMOVE,
             "OPTIONS_SHORTCUT_REMOVE", m_pAdd, m_pRemove);
    fButtons("OPTIONS_SHORTCUT_FILE", ID_KEYBOARD_LOAD, "OPTIONS_SHORTCUT_LOAD", ID_KEYBOARD_SAVE,
             "OPTIONS_SHORTCUT_SAVE", m_pLoad, m_pSave);

    wxString sNote;
    for (const wchar_t* s : kKeyboardNote)
        sNote += (sNote.empty() ? L"" : L"\n") + wxString(s);
    auto* pNote = new wxTextCtrl(this, wxID_ANY, sNote, wxDefaultPosition, wxSize(-1, 90),
                                 wxTE_MULTILINE | wxTE_READONLY | wxSTATIC_BORDER);
    pNote->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU));
    pColumn->Add(pNote, 1, wxEXPAND | wxALL, 3);
    pSizer->Add(pColumn, 1, wxEXPAND | wxALL, 2);

    m_pKey->Enable(false);
    m_pText->Enable(false);
    m_pRemove->Enable(false);
    FillList();
    SetSizer(pSizer);
}

std::wstring COptionsKeyboard::GetShortcutKeyName(int nIndex) const
{
    const tsKeyboardShortcut& k = g_EditedOptions.m_aShortcuts[nIndex];
    return tShortcutKeyName(k.m_nKeyCode, k.m_bControl, k.m_bAlt, k.m_bShift);
}

void COptionsKeyboard::FillList()
{
    m_pList->DeleteAllItems();
    const auto& aShortcuts = g_EditedOptions.m_aShortcuts;
    for (size_t i = 0; i < aShortcuts.size(); ++i)
    {
        const long nRow = m_pList->InsertItem(static_cast<long>(i), GetShortcutKeyName(static_cast<int>(i)));
        m_pList->SetItem(nRow, 1, aShortcuts[i].m_sText);
    }
    if (m_nSelected != -1)
    {
        m_nSelected = -1;
        UpdateProperties();
    }
}

void COptionsKeyboard::UpdateProperties()
{
    const bool bSelected = m_nSelected >= 0 && static_cast<size_t>(m_nSelected) < g_EditedOptions.m_aShortcuts.size();
    m_pKey->Enable(bSelected);
    m_pText->Enable(bSelected);
    m_pRemove->Enable(bSelected);
    if (!bSelected)
        return;
    // Both controls raise text events; their handlers write the same values.
    const tsKeyboardShortcut k = g_EditedOptions.m_aShortcuts[m_nSelected];
    m_pKey->SetShortcut(k.m_nKeyCode, k.m_bControl, k.m_bAlt, k.m_bShift);
    m_pText->SetValue(k.m_sText);
}

void COptionsKeyboard::SelectRow(int nRow)
{
    m_pList->SetItemState(nRow, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_pList->EnsureVisible(nRow);
    // The toolkit's list may or may not report a selection it was told of.
    if (m_nSelected != nRow)
    {
        m_nSelected = nRow;
        UpdateProperties();
    }
}

void COptionsKeyboard::OnListItemSelected(wxListEvent& event)
{
    m_nSelected = static_cast<int>(event.GetIndex());
    UpdateProperties();
}

void COptionsKeyboard::OnAdd(wxCommandEvent&)
{
    AddShortcut(g_EditedOptions, -1, L"", false, false, false);
    FillList();
    SelectRow(m_pList->GetItemCount() - 1);
    m_pKey->SetFocus();
}

void COptionsKeyboard::OnRemove(wxCommandEvent&)
{
    auto& aShortcuts = g_EditedOptions.m_aShortcuts;
    if (m_nSelected < 0 || static_cast<size_t>(m_nSelected) >= aShortcuts.size())
        return;
    if (tPromptMessageBox(tLocText("OPTIONS_SHORTCUT_DELETE_ARE_YOU_SURE"), tLocText("MESSAGETITLE_CONFIRM"),
                          wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, wxNO) != wxYES)
        return;
    const int nOld = m_nSelected;
    aShortcuts.erase(aShortcuts.begin() + nOld);
    FillList();
    const int nCount = m_pList->GetItemCount();
    if (nCount > 0)
        SelectRow(nOld < nCount ? nOld : nCount - 1);
}

std::wstring COptionsKeyboard::Wildcard() const
{
    return tLocText("FILETYPE_KEYBOARD_SHORTCUT") + L" (*.wqkeys)|*.wqkeys|" + tLocText("FILETYPE_ALL") +
           L" (*.*)|*.*";
}

void COptionsKeyboard::OnLoad(wxCommandEvent&)
{
    const std::wstring sFolder = tPathCombineW(g_sDataPath.ToStdWstring(), L"Keyboard");
    const std::wstring sPath = tDlgFileOpen(Wildcard(), sFolder, L"", L"", true);
    if (sPath.empty())
        return;
    if (tMergeShortcutFile(g_EditedOptions, sPath))
        FillList();
}

void COptionsKeyboard::OnSave(wxCommandEvent&)
{
    const std::wstring sPath = tDlgFileSave(Wildcard(), L"", L"", tLocText("DLG_FILE_SELECTOUTPUTFILE"), true);
    if (!sPath.empty())
        SaveKeyboardSettings(g_EditedOptions, sPath);
}

void COptionsKeyboard::OnShortcutKey(wxCommandEvent&)
{
    auto& aShortcuts = g_EditedOptions.m_aShortcuts;
    if (!m_pKey || m_nSelected < 0 || static_cast<size_t>(m_nSelected) >= aShortcuts.size() || !m_pKey->m_bComplete)
        return;
    tsKeyboardShortcut& k = aShortcuts[m_nSelected];
    k.m_nKeyCode = m_pKey->m_nKeyCode;
    k.m_bControl = m_pKey->m_bControl;
    k.m_bAlt = m_pKey->m_bAlt;
    k.m_bShift = m_pKey->m_bShift;
    m_pList->SetItem(m_nSelected, 0, GetShortcutKeyName(m_nSelected));
}

void COptionsKeyboard::OnShortcutText(wxCommandEvent& event)
{
    auto& aShortcuts = g_EditedOptions.m_aShortcuts;
    if (m_nSelected < 0 || static_cast<size_t>(m_nSelected) >= aShortcuts.size())
        return;
    aShortcuts[m_nSelected].m_sText = event.GetString().ToStdWstring();
    m_pList->SetItem(m_nSelected, 1, aShortcuts[m_nSelected].m_sText);
}
