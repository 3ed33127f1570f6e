#include "options/vkFieldEditControl.h"

#include "foundation/vkLog.h"
#include "model/vkEvent.h"
#include "options/vkDlgOverlay.h"
#include "options/vkMarkupShortcuts.h"
#include "settings/vkOptions.h"
#include "options/vkRAYTMatch.h"
#include "settings/vkShortcuts.h"

#include <wx/accel.h>
#include <wx/font.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/weakref.h>
#include <wx/settings.h>
#include <wx/window.h>

#include <cmath>
#include <memory>

// Raised by the options when the interface fonts change.
extern tcEvent Evt_OptionsFontsChanged;

bool Helper_CheckWXKeyEventForMarkup(const wxKeyEvent& event, tcDocument* pDoc, std::wstring& sOpening,
                                     std::wstring& sClosing)
{
    tsMarkupShortcut key;
    key.bAlt = event.AltDown();
    key.bControl = event.ControlDown();
    key.bShift = event.ShiftDown();
    key.nKeyCode = event.GetKeyCode();
    // -1: no map for the document; 0: no shortcut; 1: found.
    auto lookUp = [&](tcDocument* p) -> int
    {
        auto itMap = g_MarkupShortcutMaps.find(p);
        if (itMap == g_MarkupShortcutMaps.end() || !itMap->second)
            return -1;
        auto it = itMap->second->find(key);
        if (it == itMap->second->end())
            return 0;
        sOpening = it->second.first;
        sClosing = it->second.second;
        return sOpening.empty() ? 0 : 1;
    };
    if (pDoc && lookUp(pDoc) == 1)
        return true;
    return lookUp(nullptr) == 1;
}

std::wstring tApplyMarkup(const std::wstring& sSelection, bool bHasSelection, const std::wstring& sOpening,
                          const std::wstring& sClosing)
{
    if (!bHasSelection)
        return sOpening;
    const size_t nO = sOpening.size(), nC = sClosing.size();
    if (sSelection.size() >= nO + nC && sSelection.compare(0, nO, sOpening) == 0 &&
        sSelection.compare(sSelection.size() - nC, nC, sClosing) == 0)
        return sSelection.substr(nO, sSelection.size() - nO - nC);
    return sOpening + sSelection + sClosing;
}

bool tTagShortcutWritesClosing(const std::wstring& sBefore, const std::wstring& sTag)
{
    const size_t nOpen = sBefore.rfind(L"<" + sTag);
    const size_t nClose = sBefore.rfind(L"</" + sTag + L">");
    if (nOpen == std::wstring::npos)
        return false;
    return nClose == std::wstring::npos || nOpen > nClose;
}

bool tIsNavigationOrModifierKey(int k)
{
    return k == 9 || k == 300 || (k >= 308 && k <= 310) || (k >= 312 && k <= 318) || k == 366 || k == 367 ||
           (k >= 393 && k <= 395);
}

namespace
{
// Counts the saves; a history older than the last one is forgotten.
unsigned g_nFieldUndoSaves = 0;

// GDK key values of the tab keys; a code 9 from any other key is Ctrl+I.
constexpr unsigned GDK_TAB = 0xff09;
constexpr unsigned GDK_ISO_LEFT_TAB = 0xfe20;

bool IsGatedKey(const wxKeyEvent& event)
{
    const int k = event.GetKeyCode();
    if (k == WXK_ESCAPE)
        return false;
    if (k == 9 && event.ControlDown() && event.GetRawKeyCode() != GDK_TAB &&
        event.GetRawKeyCode() != GDK_ISO_LEFT_TAB)
        return true;
    return !tIsNavigationOrModifierKey(k);
}
} // namespace

CTextCtrl::CTextCtrl(wxWindow* pParent, wxWindowID id, const wxString& sValue, const wxPoint& pos,
                     const wxSize& size, long nStyle, bool bMarkupInsertion, const std::wstring& sFontName,
                     const _tGUID* pUIItem, bool bReadOnly)
    : wxTextCtrl(pParent, id, sValue, pos, size,
                 nStyle | (bReadOnly ? (wxTE_READONLY | wxBORDER_STATIC) : 0)),
      m_bMarkupInsertion(bMarkupInsertion), m_sFontName(sFontName)
{
    static const _tGUID guidNone{};
    m_UIItem = (pUIItem && !tGUIDsEqual(*pUIItem, guidNone)) ? *pUIItem : g_guidUIItemDefault;
    SetOverlayOwnerWindow(this);
    m_sShown = sValue;
    m_nHistorySave = g_nFieldUndoSaves;
    Bind(wxEVT_CHAR, &CTextCtrl::OnChar, this);
    Bind(wxEVT_KEY_DOWN, &CTextCtrl::OnKeyDown, this);
    Bind(wxEVT_TEXT, &CTextCtrl::OnTextChanged, this);
    Bind(wxEVT_SET_FOCUS, &CTextCtrl::OnSetFocus, this);
    Bind(wxEVT_MENU, &CTextCtrl::OnOverlayCommand, this, ID_OVERLAY_COMMAND);
    OnFontsChanged();
    m_bReadOnly = bReadOnly || (nStyle & wxTE_READONLY) != 0;
    if (m_bReadOnly)
        SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU));
    if (!(nStyle & wxTE_MULTILINE))
    {
        wxAcceleratorEntry aEntries[3];
        aEntries[0].Set(wxACCEL_NORMAL, WXK_F12, ID_OVERLAY_COMMAND);
        aEntries[1].Set(wxACCEL_CTRL, WXK_F12, ID_OVERLAY_COMMAND);
        aEntries[2].Set(wxACCEL_NORMAL, WXK_F13, ID_OVERLAY_COMMAND);
        SetAcceleratorTable(wxAcceleratorTable(3, aEntries));
        // A field placed in a page that the toolkit has not sized yet (its
        // first 20 by 20) gets a pixel or none; narrower than its frame and
        // padding, its text area would be negative, which the toolkit
        // reports on the terminal at every layout. It keeps room for its
        // frame, padding and a character, cut at the page's edge instead,
        // until the page has its size.
        m_nLeastWidth = GetSizeFromTextSize(GetCharWidth()).GetWidth();
        if (size.GetWidth() >= 0 && size.GetWidth() < m_nLeastWidth)
            SetSize(m_nLeastWidth, -1);
    }
    Evt_OptionsFontsChanged.AddHandler(static_cast<void*>(this), &CTextCtrl::OnFontsEvent);
}

void CTextCtrl::DoSetSize(int x, int y, int nWidth, int nHeight, int nFlags)
{
    if (nWidth >= 0 && nWidth < m_nLeastWidth)
        nWidth = m_nLeastWidth;
    wxTextCtrl::DoSetSize(x, y, nWidth, nHeight, nFlags);
}

CTextCtrl::~CTextCtrl()
{
    Evt_OptionsFontsChanged.RemoveHandler(static_cast<void*>(this));
    if (g_pDlgOverlay && g_pDlgOverlay->GetAttached() == this)
    {
        CDlgOverlay* pDlg = g_pDlgOverlay;
        g_pDlgOverlay = nullptr;
        pDlg->SetF1(nullptr, nullptr);
        pDlg->Destroy();
    }
}

void CTextCtrl::OnFontsEvent(tcEvent* /*pEvent*/, void* pContext, void* /*p1*/, void* /*p2*/)
{
    // Fonts change on the GUI thread only (the options dialog).
    if (pContext)
        static_cast<CTextCtrl*>(pContext)->OnFontsChanged();
}

void CTextCtrl::UseFont(const std::wstring& sFontName)
{
    if (sFontName == m_sFontName)
        return;
    m_sFontName = sFontName;
    OnFontsChanged();
}

void CTextCtrl::OnFontsChanged()
{
    // Before start-up registered the interface items there is no configured
    // font; the toolkit's default then applies.
    const tsUIConfig config = g_Options.m_aUIConfig.empty() ? tsUIConfig() : GetUIConfig(g_Options, m_UIItem);
    if (g_Options.m_aUIConfig.empty() && m_sFontName.empty())
        return;
    int nSize = static_cast<int>(std::floor(config.m_fSize));
    if (nSize < 1)
        nSize = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize();
    const std::wstring& sFace = m_sFontName.empty() ? config.m_sFont : m_sFontName;
    wxFont font(nSize, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, sFace);
    if (font.IsOk())
        SetFont(font);
}

void CTextCtrl::SetReadOnly(bool bReadOnly)
{
    if (bReadOnly == m_bReadOnly)
        return;
    m_bReadOnly = bReadOnly;
    if (bReadOnly)
    {
        SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU));
        SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENUTEXT));
    }
    else
        SetBackgroundColour(wxNullColour);
    SetEditable(!bReadOnly);
    long nStyle = GetWindowStyleFlag();
    nStyle = bReadOnly ? (nStyle | wxTE_READONLY) : (nStyle & ~static_cast<long>(wxTE_READONLY));
    SetWindowStyleFlag(nStyle);
    Refresh();
}

void CTextCtrl::WriteAtCaret(const wxString& sText)
{
    long nFrom = 0, nTo = 0;
    GetSelection(&nFrom, &nTo);
    if (nFrom != nTo)
        Replace(nFrom, nTo, sText);
    else
        WriteText(sText);
}

void CTextCtrl::InsertMarkup(const std::wstring& sOpening, const std::wstring& sClosing)
{
    long nFrom = 0, nTo = 0;
    GetSelection(&nFrom, &nTo);
    if (nFrom == nTo)
    {
        WriteText(sOpening);
        return;
    }
    const std::wstring sSel = GetRange(nFrom, nTo).ToStdWstring();
    const std::wstring sNew = tApplyMarkup(sSel, true, sOpening, sClosing);
    Replace(nFrom, nTo, sNew);
    SetSelection(nFrom, nFrom + static_cast<long>(sNew.size()));
}

void CTextCtrl::OnChar(wxKeyEvent& event)
{
    const int k = event.GetKeyCode();
    // The gate may refill the field (a check-out that read a newer version)
    // and place the caret in the new text; the toolkit would still insert
    // the key where the caret was before.
    const wxString sBeforeGate = GetValue();
    long nGateFrom = 0, nGateTo = 0;
    GetSelection(&nGateFrom, &nGateTo);
    if (IsGatedKey(event) && !AskOverlayCallback(GetOverlayOwnerWindow()))
        return;
    const bool bRefilled = GetValue() != sBeforeGate;
    // A question the gate asked took the focus; given back, the toolkit may
    // have selected the whole text, and the key would replace it.
    if (!bRefilled)
    {
        long nFrom = 0, nTo = 0;
        GetSelection(&nFrom, &nTo);
        if (nFrom != nGateFrom || nTo != nGateTo)
            SetSelection(nGateFrom, nGateTo);
    }

    const bool bModifier = event.ControlDown() || event.ShiftDown() || event.AltDown();
    if (m_paDropdownValues && !m_paDropdownValues->empty() && !bModifier && (k == WXK_UP || k == WXK_DOWN))
    {
        if (k == WXK_UP)
            return;
        const std::vector<std::wstring>& a = *m_paDropdownValues;
        const std::wstring sText = GetValue().ToStdWstring();
        vkLog(L"DROPDOWN: %s", sText.c_str());
        int nFound = -1;
        for (size_t i = 0; i < a.size(); ++i)
        {
            vkLog(L"DROPDOWN: %d %s %s", static_cast<int>(i), a[i].c_str(), sText.c_str());
            if (a[i] == sText)
            {
                nFound = static_cast<int>(i);
                break;
            }
        }
        vkLog(L"DROPDOWN: %d (%d)", nFound, static_cast<int>(a.size()));
        // The Down key writes: the edit gate must agree, as for a typed key.
        if (nFound < static_cast<int>(a.size()) - 1 && AskOverlayCallback(GetOverlayOwnerWindow()))
        {
            const size_t nNext = static_cast<size_t>(nFound + 1);
            vkLog(L"DROPDOWN: WRITE: %d %s %s", static_cast<int>(nNext), a[nNext].c_str(), sText.c_str());
            SetValue(a[nNext]);
            SetInsertionPointEnd();
        }
        return;
    }

    if (m_bMarkupInsertion && g_Options.m_bEnableRAYT && !event.ControlDown() && !event.AltDown())
    {
        const wxChar c = event.GetUnicodeKey();
        if (c != WXK_NONE && c >= 32)
        {
            const long nCaret = GetInsertionPoint();
            int nPos = static_cast<int>(nCaret);
            wxString sReplacement;
            const bool bConsumed = tRAYT(GetRange(0, nCaret), static_cast<int>(c), nPos, sReplacement);
            if (nPos != static_cast<int>(nCaret))
            {
                Replace(nPos, nCaret, sReplacement);
                SetInsertionPoint(nPos + static_cast<long>(sReplacement.length()));
            }
            if (bConsumed)
                return;
        }
    }

    std::wstring sOpening, sClosing;
    if (m_bMarkupInsertion && Helper_CheckWXKeyEventForMarkup(event, nullptr, sOpening, sClosing))
    {
        InsertMarkup(sOpening, sClosing);
        return;
    }
    if (bRefilled && !event.ControlDown() && !event.AltDown())
    {
        const wxChar c = event.GetUnicodeKey();
        long nFrom = 0, nTo = 0;
        GetSelection(&nFrom, &nTo);
        if (c != WXK_NONE && c >= 32 && c != WXK_DELETE)
        {
            WriteText(wxString(c));
            return;
        }
        if (k == WXK_BACK || k == WXK_DELETE)
        {
            if (nFrom == nTo)
                k == WXK_BACK ? --nFrom : ++nTo;
            if (nFrom >= 0 && nTo <= GetLastPosition() && nFrom < nTo)
                Remove(nFrom, nTo);
            return;
        }
    }
    event.Skip();
}

namespace
{
// The item of the menu (or its submenus) with that accelerator.
wxMenuItem* MenuItemWithAccelerator(const wxMenu* pMenu, int nKeyCode, int nFlags)
{
    for (wxMenuItem* pItem : pMenu->GetMenuItems())
    {
        if (pItem->IsSubMenu())
        {
            if (wxMenuItem* pFound = MenuItemWithAccelerator(pItem->GetSubMenu(), nKeyCode, nFlags))
                return pFound;
            continue;
        }
        std::unique_ptr<wxAcceleratorEntry> pAccel(pItem->GetAccel());
        if (pAccel && pAccel->GetKeyCode() == nKeyCode &&
            (pAccel->GetFlags() & (wxACCEL_CTRL | wxACCEL_ALT | wxACCEL_SHIFT)) == nFlags)
            return pItem;
    }
    return nullptr;
}

// The key as an accelerator holds it: its code (a letter upper-case) and
// its Ctrl, Alt and Shift flags.
std::pair<int, int> AcceleratorOfKey(const wxKeyEvent& event)
{
    int nKeyCode = event.GetKeyCode();
    if (nKeyCode >= 'a' && nKeyCode <= 'z')
        nKeyCode -= 'a' - 'A';
    const int nFlags = (event.ControlDown() ? wxACCEL_CTRL : 0) | (event.AltDown() ? wxACCEL_ALT : 0) |
                       (event.ShiftDown() ? wxACCEL_SHIFT : 0);
    return {nKeyCode, nFlags};
}

// The frame of the field and the id of its menu item with the key as
// accelerator; wxID_NONE when none.
int MenuCommandForKey(const wxKeyEvent& event, const wxWindow* pField, wxFrame*& pFrame)
{
    const wxWindow* pTop = pField ? wxGetTopLevelParent(const_cast<wxWindow*>(pField)) : nullptr;
    pFrame = dynamic_cast<wxFrame*>(const_cast<wxWindow*>(pTop));
    const wxMenuBar* pBar = pFrame ? pFrame->GetMenuBar() : nullptr;
    if (!pBar)
        return wxID_NONE;
    const auto [nKeyCode, nFlags] = AcceleratorOfKey(event);
    for (size_t i = 0; i < pBar->GetMenuCount(); ++i)
        if (wxMenuItem* pItem = MenuItemWithAccelerator(pBar->GetMenu(i), nKeyCode, nFlags))
            return pItem->IsEnabled() ? pItem->GetId() : wxID_NONE;
    return wxID_NONE;
}

// Run after the key, as the menu would: a command that closes the document
// must not pull the field away inside its own handler. Not every control
// lets an unhandled key reach the menu's accelerators, so the command is
// sent here. A window of another top-level window than the frame (a
// dialog over it) takes the keyboard back after the command, whose busy
// window hands it to the frame when it goes.
void RunMenuCommandAfterKey(wxFrame* pFrame, int nID, wxWindow* pGiveBackTo = nullptr)
{
    wxWeakRef<wxFrame> pWeak(pFrame);
    wxWeakRef<wxWindow> pWeakBack(pGiveBackTo);
    pFrame->CallAfter([pWeak, pWeakBack, nID] {
        if (!pWeak)
            return;
        wxCommandEvent command(wxEVT_MENU, nID);
        command.SetEventObject(pWeak.get());
        pWeak->ProcessWindowEvent(command);
        wxWindow* pTop = pWeakBack ? wxGetTopLevelParent(pWeakBack.get()) : nullptr;
        if (!pTop || pTop == pWeak.get() || !pWeakBack->IsShownOnScreen())
            return;
        pTop->Raise();
        pWeakBack->SetFocus();
    });
}
} // namespace

const tsKeyboardShortcut* tFieldShortcutForKey(const wxKeyEvent& event, const wxWindow* pField, bool& bMenuRuns)
{
    bMenuRuns = false;
    for (const tsKeyboardShortcut& s : g_Options.m_aShortcuts)
    {
        if (s.m_nKeyCode != event.GetKeyCode() || s.m_bControl != event.ControlDown() ||
            s.m_bAlt != event.AltDown() || s.m_bShift != event.ShiftDown())
            continue;
        if (!tIsDefaultKeyboardShortcut(s))
            return &s;
        wxFrame* pFrame = nullptr;
        const int nID = MenuCommandForKey(event, pField, pFrame);
        if (nID == wxID_NONE)
            return &s;
        bMenuRuns = true;
        RunMenuCommandAfterKey(pFrame, nID);
        return nullptr;
    }
    return nullptr;
}

bool tFieldKeyRunsMenuCommand(const wxKeyEvent& event, const wxWindow* pField)
{
    // Ctrl or Alt alone; Ctrl with Alt is AltGr, which types.
    if (event.ControlDown() == event.AltDown())
        return false;
    wxFrame* pFrame = nullptr;
    const int nID = MenuCommandForKey(event, pField, pFrame);
    if (nID == wxID_NONE)
        return false;
    RunMenuCommandAfterKey(pFrame, nID);
    return true;
}

bool tDialogKeyRunsFrameCommand(const wxKeyEvent& event, const wxWindow* pDialog, int nID)
{
    wxWindow* pParent = pDialog ? pDialog->GetParent() : nullptr;
    auto* pFrame = dynamic_cast<wxFrame*>(pParent ? wxGetTopLevelParent(pParent) : nullptr);
    const wxMenuBar* pBar = pFrame ? pFrame->GetMenuBar() : nullptr;
    wxMenuItem* pItem = pBar ? pBar->FindItem(nID) : nullptr;
    const std::unique_ptr<wxAcceleratorEntry> pAccel(pItem ? pItem->GetAccel() : nullptr);
    const auto [nKeyCode, nFlags] = AcceleratorOfKey(event);
    if (!pAccel || !pItem->IsEnabled() || pAccel->GetKeyCode() != nKeyCode ||
        (pAccel->GetFlags() & (wxACCEL_CTRL | wxACCEL_ALT | wxACCEL_SHIFT)) != nFlags)
        return false;
    wxWindow* pFocus = wxWindow::FindFocus();
    RunMenuCommandAfterKey(pFrame, nID, pFocus && wxGetTopLevelParent(pFocus) == pDialog ? pFocus : nullptr);
    return true;
}

int tFieldHistoryKey(const wxKeyEvent& event)
{
    if (!event.ControlDown() || event.AltDown() || event.MetaDown())
        return 0;
    const int k = event.GetKeyCode();
    int nStep = 0;
    if (k == 'Z' || k == 'z')
        nStep = event.ShiftDown() ? 1 : -1;
    else if ((k == 'Y' || k == 'y') && !event.ShiftDown())
        nStep = 1;
    for (const tsKeyboardShortcut& s : g_Options.m_aShortcuts)
        if (nStep && s.m_nKeyCode == k && s.m_bControl && !s.m_bAlt && s.m_bShift == event.ShiftDown() &&
            !tIsDefaultKeyboardShortcut(s))
            return 0;
    return nStep;
}

void CTextCtrl::OnKeyDown(wxKeyEvent& event)
{
    // The field's own history, whatever the menu's Undo showed when it was
    // last open: with nothing to undo the key does nothing.
    if (const int nStep = tFieldHistoryKey(event))
    {
        nStep < 0 ? Undo() : Redo();
        return;
    }
    bool bMenuRuns = false;
    const tsKeyboardShortcut* pFound = tFieldShortcutForKey(event, this, bMenuRuns);
    if (bMenuRuns)
        return;
    // A menu's key (Ctrl+S) is a command, not a key typed into the field:
    // the edit gate never sees it, so it asks no check-out question.
    if (!pFound && tFieldKeyRunsMenuCommand(event, this))
        return;
    if (!pFound)
    {
        event.Skip();
        return;
    }
    if (!AskOverlayCallback(GetOverlayOwnerWindow()))
        return;
    const std::wstring& sText = pFound->m_sText;
    static const std::wstring sTag = L"$TAG$:";
    if (sText.compare(0, sTag.size(), sTag) == 0)
    {
        const std::wstring sName = sText.substr(sTag.size());
        const std::wstring sOpen = L"<" + sName + L">", sClose = L"</" + sName + L">";
        long nFrom = 0, nTo = 0;
        GetSelection(&nFrom, &nTo);
        if (nFrom != nTo)
        {
            const wxString sSel = GetRange(nFrom, nTo);
            Replace(nFrom, nTo, sOpen + sSel + sClose);
            return;
        }
        const std::wstring sBefore = GetRange(0, GetInsertionPoint()).ToStdWstring();
        WriteText(tTagShortcutWritesClosing(sBefore, sName) ? sClose : sOpen);
        return;
    }
    if (sText.compare(0, 6, L"$LUA$:") == 0)
        return;
    WriteAtCaret(sText);
}

void CTextCtrl::StopUndoAtSave() { ++g_nFieldUndoSaves; }

bool CTextCtrl::HistoryIsCurrent() const { return m_nHistorySave == g_nFieldUndoSaves; }

bool CTextCtrl::CanUndo() const { return IsEditable() && HistoryIsCurrent() && !m_asUndo.empty(); }

bool CTextCtrl::CanRedo() const { return IsEditable() && HistoryIsCurrent() && !m_asRedo.empty(); }

void CTextCtrl::Undo() { StepHistory(false); }

void CTextCtrl::Redo() { StepHistory(true); }

void CTextCtrl::StepHistory(bool bRedo)
{
    if (!(bRedo ? CanRedo() : CanUndo()))
        return;
    // An undo changes the entry as a typed key does.
    if (!AskOverlayCallback(GetOverlayOwnerWindow()))
        return;
    std::vector<wxString>& aFrom = bRedo ? m_asRedo : m_asUndo;
    std::vector<wxString>& aTo = bRedo ? m_asUndo : m_asRedo;
    const wxString sValue = aFrom.back();
    aFrom.pop_back();
    aTo.push_back(GetValue());
    m_bStepping = true;
    m_sShown = sValue;
    // Sent as a change, so that the entry takes the value as it takes a key.
    wxTextCtrl::DoSetValue(sValue, SetValue_SendEvent);
    m_bStepping = false;
    // The caret at the end shows the text, not an empty stretch past it.
    SetInsertionPointEnd();
    ShowPosition(GetLastPosition());
}

void CTextCtrl::DoSetValue(const wxString& sValue, int nFlags)
{
    // The same text shown again (a refresh of the page) is no new start.
    if (!m_bStepping && sValue != GetValue())
    {
        m_asUndo.clear();
        m_asRedo.clear();
        m_nHistorySave = g_nFieldUndoSaves;
    }
    m_sShown = sValue;
    wxTextCtrl::DoSetValue(sValue, nFlags);
}

void CTextCtrl::OnTextChanged(wxCommandEvent& event)
{
    if (!m_bStepping)
    {
        if (!HistoryIsCurrent())
        {
            m_asUndo.clear();
            m_asRedo.clear();
            m_nHistorySave = g_nFieldUndoSaves;
        }
        const wxString sNow = GetValue();
        if (sNow != m_sShown)
        {
            m_asUndo.push_back(m_sShown);
            m_asRedo.clear();
            m_sShown = sNow;
        }
    }
    if (g_pDlgOverlay && g_pDlgOverlay->GetAttached() == this)
        g_pDlgOverlay->SetTextValue(GetValue(), false);
    event.Skip();
}

void CTextCtrl::OnSetFocus(wxFocusEvent& event)
{
    event.Skip();
    if (!g_pDlgOverlay || IsMultiLineField() || g_pDlgOverlay->IsOwnTextField(this))
        return;
    if (g_pDlgOverlay->GetAttached() != this)
        g_pDlgOverlay->SetF1(this, this);
    g_pDlgOverlay->SetTextValue(GetValue(), true);
}

void CTextCtrl::OnOverlayCommand(wxCommandEvent& event)
{
    if (wxWindow::FindFocus() != this)
    {
        event.Skip();
        return;
    }
    if (!g_pDlgOverlay)
        g_pDlgOverlay = new CDlgOverlay(nullptr);
    else if (g_pDlgOverlay->GetAttached() == this && g_pDlgOverlay->IsShown())
    {
        CDlgOverlay* pDlg = g_pDlgOverlay;
        g_pDlgOverlay = nullptr;
        pDlg->SetF1(nullptr, nullptr);
        pDlg->Destroy();
        return;
    }
    g_pDlgOverlay->Show();
    g_pDlgOverlay->SetF1(this, this);
    g_pDlgOverlay->FocusOwnTextField();
    g_pDlgOverlay->SetTextValue(GetValue(), true);
}
