/*
 * Shows one node's XML in a Scintilla control and brings changes of the text back to the node.
 * SetEditNode chooses the node, and RefreshDisplay fills the control from GenerateStyledXML, which
 * returns the text together with the byte offsets where each style starts. Typing, deleting,
 * pasting and undo end in WriteBack, which queues an edit or starts the editor's own timer. The
 * overlay callback is asked whether a change is allowed; it may destroy the editor, so the code
 * after it looks the editor up in g_setXMLEditors before touching a member. Without a node the
 * control is a plain field that reports its text through a callback.
 */
#include "panels/WQXMLEditor.h"

#include "panels/WQXMLEditEvents.h"

#include "preview/vkPreviewSwitches.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "model/vkNodeActions.h"
#include "model/vkNodeSet.h"
#include "model/vkNodeXML.h"
#include "foundation/vkPaths.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkUtils.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEntity.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "foundation/vkXML.h"
#include "options/vkDlgOverlay.h"
#include "settings/vkOptions.h"
#include "options/vkRAYTMatch.h"
#include "settings/vkShortcuts.h"
#include "services/vkSectionFace.h"
#include "services/vkFrameFace.h"

#include <algorithm>
#include <cwctype>

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/settings.h>
#include <wx/timer.h>
#include <wx/tipwin.h>
#include <wx/utils.h>

#include <cstring>

// The editors whose destructor has not yet run. Finding the editor here means only that its memory
// is valid: after Destroy it stays listed with a null m_pNode until the deferred deletion, so
// handlers test both.
std::set<WQXMLEditor*> g_setXMLEditors;
// One flag for all editors: while it is set, OnTextModified takes a change for the program's own
// and neither asks the gate nor writes back.
bool g_bXMLEditorFilling = false;
// Set around the tWriteEditorText calls of DoEdit and OnTextModTimer, null again right after them.
tcNode* g_pXMLEditNodeBeingParsed = nullptr;

namespace
{

// Sets the filling flag for a scope, restoring what it was.
class tcXEFilling
{
public:
    tcXEFilling() : m_bOld(g_bXMLEditorFilling) { g_bXMLEditorFilling = true; }
    ~tcXEFilling() { g_bXMLEditorFilling = m_bOld; }
    // Not copyable, since a copy's destructor would restore the flag a second time and at the
    // wrong moment.
    tcXEFilling(const tcXEFilling&) = delete;
    tcXEFilling& operator=(const tcXEFilling&) = delete;

private:
    bool m_bOld;
};

// Length in UTF-8 bytes, because the control's positions count bytes: an "é" is one character but
// moves the caret by 2.
int tXEBytes(const wxString& s) { return static_cast<int>(std::strlen(s.utf8_str().data())); }

// The styles hold the hex digits without the number sign, so "FF0000" is passed on as "#FF0000".
wxColour tXEColour(const std::wstring& sHex) { return wxColour(wxString(L"#" + sHex)); }

// Drops the node IDs from copied entry XML, tag by tag: a tag that carries
// the prefixed name keeps its plain "id", which is then the type's own.
std::wstring tXEStripIds(const wxString& s)
{
    const std::wstring sIn = s.ToStdWstring();
    const std::wstring sPrefixed = std::wstring(L" ") + gsPrefixedIdAttrName + L"=\"";
    const std::wstring sPlain = std::wstring(L" ") + gsInternalIdAttrName + L"=\"";
    std::wstring sOut;
    size_t nAt = 0;
    while (nAt < sIn.size())
    {
        const size_t nOpen = sIn.find(L'<', nAt);
        const size_t nClose = nOpen == std::wstring::npos ? std::wstring::npos : sIn.find(L'>', nOpen);
        // A tag cut off by the end of the copied range has no closing bracket; it and all that
        // follows are copied as they stand.
        if (nClose == std::wstring::npos)
        {
            sOut.append(sIn, nAt, std::wstring::npos);
            break;
        }
        sOut.append(sIn, nAt, nOpen - nAt);
        std::wstring sTag = sIn.substr(nOpen, nClose + 1 - nOpen);
        const std::wstring& sName = sTag.find(sPrefixed) != std::wstring::npos ? sPrefixed : sPlain;
        const size_t nName = sTag.find(sName);
        if (nName != std::wstring::npos)
        {
            size_t nEnd = nName + sName.size();
            // Only an id made of digits is dropped, and it goes with its leading space and closing
            // quote. A tag b with id="42" x="1" keeps just x="1"; a value such as "a4" stops the
            // loop before the quote, and the attribute stays.
            while (nEnd < sTag.size() && std::iswdigit(sTag[nEnd]))
                ++nEnd;
            if (nEnd < sTag.size() && sTag[nEnd] == L'"')
                sTag.erase(nName, nEnd + 1 - nName);
        }
        sOut += sTag;
        nAt = nClose + 1;
    }
    return sOut;
}
// A node's own markup as the editor shows it: its entry XML, except that
// the characters the entry XML leaves out stay in place (and are not said to
// be left out), so that what is written back unchanged is the node again.
std::wstring tXEShownMarkup(tcNode* pNode)
{
    // Both objects act through their scope: they must be constructed before GenerateXML runs and
    // live until it returns.
    tcKeepCharactersXMLCannotHold keep;
    tcTextBesideErrorsAsTyped asTyped;
    return pNode->GenerateXML(false, true, true);
}

bool tXEBesideParseError(const tcNode* pNode)
{
    // Only the direct siblings count. Text next to an error node is input that could not be
    // parsed, and GenerateStyledXML must show it as typed.
    const tcNode* pPrevious = pNode->GetPrevious();
    const tcNode* pNext = pNode->GetNext();
    return (pPrevious && pPrevious->GetClassType() == NODE_ERROR) || (pNext && pNext->GetClassType() == NODE_ERROR);
}
} // namespace

// EVT_KEY_DOWN comes before EVT_CHAR: a key that OnKeyDown handles without Skip never reaches
// OnChar. The EVT_MENU entry receives the accelerators that the constructor sets up for
// single-line editors.
wxBEGIN_EVENT_TABLE(WQXMLEditor, wxStyledTextCtrl)
    EVT_KEY_DOWN(WQXMLEditor::OnKeyDown)
    EVT_CHAR(WQXMLEditor::OnChar)
    EVT_STC_MODIFIED(wxID_ANY, WQXMLEditor::OnTextModified)
    EVT_TIMER(wxID_ANY, WQXMLEditor::OnTextModTimer)
    EVT_STC_DWELLSTART(wxID_ANY, WQXMLEditor::OnDwellStart)
    EVT_STC_DWELLEND(wxID_ANY, WQXMLEditor::OnDwellEnd)
    EVT_STC_STYLENEEDED(wxID_ANY, WQXMLEditor::OnStyleNeeded)
    EVT_MENU(ID_XMLEDIT_OVERLAY, WQXMLEditor::OnOverlayKey)
    EVT_SET_FOCUS(WQXMLEditor::OnSetFocus)
    EVT_KILL_FOCUS(WQXMLEditor::OnKillFocus)
wxEND_EVENT_TABLE()

tsTallScriptReach tTallScriptReach(const wxWindow* pWindow, const wxFont& font)
{
    tsTallScriptReach reach;
    if (!pWindow || !font.IsOk())
        return reach;
    // Measures how far a line with tall marks reaches beyond a plain "S", above and below the
    // baseline. Heights minus descents give the ascents: with "S" at 16 and 4, and the tall text
    // at 22 and 7, the ascents are 12 and 15, so 3 is added above and 7 - 4 = 3 below.
    int nWidth = 0, nHeight = 0, nDescent = 0;
    pWindow->GetTextExtent(L"S", &nWidth, &nHeight, &nDescent, nullptr, &font);
    int nTallHeight = 0, nTallDescent = 0;
    // Thai, Devanagari and Tibetan letters with marks stacked above and below; the leading "S"
    // keeps the plain letter part of the measurement.
    pWindow->GetTextExtent(L"S\u0E1C\u0E39\u0E49\u0E0D\u0E36\u0E4C\u0915\u0943\u0947\u0F66\u0F90\u0F71\u0F74",
                           &nWidth, &nTallHeight, &nTallDescent, nullptr, &font);
    reach.nAbove = std::max(0, (nTallHeight - nTallDescent) - (nHeight - nDescent));
    reach.nBelow = std::max(0, nTallDescent - nDescent);
    return reach;
}

// The order of the style calls matters. Font and colours go into the default style first,
// StyleClearAll then copies that style to all others, and only after that may single styles such
// as style 1 be changed, as the copy would undo them.
WQXMLEditor::WQXMLEditor(wxWindow* pParent, wxWindowID id, tcDocument* pDoc, bool bSingleLine, uint8_t nCreateMode,
                         bool bColoured, const _tGUID* pFontGUID, const wxPoint& pos, const wxSize& size,
                         long nStyle)
    : wxStyledTextCtrl(pParent, id, pos, size, nStyle)
{
    tcDebugInfo di("XE");
    m_pDoc = pDoc;
    m_bSingleLine = bSingleLine;
    m_nCreateMode = nCreateMode;
    m_bColoured = bColoured;
    static const _tGUID nullGUID{};
    // A null pointer and an all-zero GUID both mean the default interface font.
    m_FontGUID = (pFontGUID && !tGUIDsEqual(*pFontGUID, nullGUID)) ? *pFontGUID : g_guidUIItemDefault;
    SetOverlayOwnerWindow(this);
    g_setXMLEditors.insert(this);

    SetSelBackground(true, wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
    // Before the options are loaded there is no interface font to use.
    if (!g_Options.m_aUIConfig.empty())
    {
        const tsUIConfig cfg = GetUIConfig(g_Options, m_FontGUID);
        wxFont font(std::max(1, static_cast<int>(cfg.m_fSize)), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL,
                    wxFONTWEIGHT_NORMAL, false, cfg.m_sFont, wxFont::GetDefaultEncoding());
        if (font.IsOk())
            StyleSetFont(wxSTC_STYLE_DEFAULT, font);
    }

    m_pTimer = new wxTimer(this, wxID_ANY);
    {
        // The text is set under the filling flag so that the change is not taken for typing.
        tcXEFilling filling;
        SetText(wxString());
    }
    SetMouseDwellTime(1000);
    // With the container lexer Scintilla does no colouring of its own, so the styles set by
    // RefreshDisplay stay.
    SetLexer(wxSTC_LEX_CONTAINER);
    // Scintilla binds Ctrl+U to lower-casing the selection; without the binding an unhandled
    // Ctrl+U leaves the text alone.
    CmdKeyClear('U', wxSTC_KEYMOD_CTRL);
    if (m_bSingleLine)
    {
        SetWrapMode(wxSTC_WRAP_NONE);
        SetUseHorizontalScrollBar(false);
        // Only single-line editors turn F12, Ctrl+F12 and F13 into the overlay command handled by
        // OnOverlayKey.
        wxAcceleratorEntry aEntries[3] = {wxAcceleratorEntry(wxACCEL_NORMAL, WXK_F12, ID_XMLEDIT_OVERLAY),
                                          wxAcceleratorEntry(wxACCEL_CTRL, WXK_F12, ID_XMLEDIT_OVERLAY),
                                          wxAcceleratorEntry(wxACCEL_NORMAL, WXK_F13, ID_XMLEDIT_OVERLAY)};
        SetAcceleratorTable(wxAcceleratorTable(3, aEntries));
    }
    else
    {
        SetWrapMode(wxSTC_WRAP_WORD);
        SetWrapVisualFlags(wxSTC_WRAPVISUALFLAG_END);
    }
    // Scintilla gives margin 1 a width by default; at 0 the text starts at the left edge.
    SetMarginWidth(1, 0);
    // The editor's lines take the marks of every script in full.
    const tsTallScriptReach reach = tTallScriptReach(this, StyleGetFont(wxSTC_STYLE_DEFAULT));
    SetExtraAscent(reach.nAbove);
    SetExtraDescent(reach.nBelow);

    if (!m_bColoured)
    {
        // The system's text colours, so that the text is readable in any
        // theme.
        StyleSetForeground(wxSTC_STYLE_DEFAULT, wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
        StyleSetBackground(wxSTC_STYLE_DEFAULT, wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
        SetCaretForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
        StyleClearAll();
    }
    else
        AllocateColours();
    // Style 1 is kept for the node ids: their text is in the control but hidden unless g_bShowIDs
    // is set. Undo, copy and typing over a selection all have to allow for this hidden text.
    StyleSetVisible(1, g_bShowIDs);
    StyleSetChangeable(1, true);

    Bind(wxEVT_STC_CLIPBOARD_COPY, &WQXMLEditor::OnCopyToClipboardEvt, this);
}

// Gives each distinct foreground colour one style number and records in m_mapElementStyle which
// style an element uses. Colours are shared: if two elements both have FF0000, the first gets
// style 2 and the second finds 2 in mapColours. The entry element, ID 4, supplies the default
// style that all others start from.
void WQXMLEditor::AllocateColours()
{
    tcDTD* pDTD = m_pDoc ? m_pDoc->GetDTD() : nullptr;
    // Without a DTD or an entry element there is nothing to colour by; every style becomes the
    // default and m_mapElementStyle stays empty.
    if (!pDTD || !pDTD->GetElementByID(4))
    {
        StyleClearAll();
        return;
    }
    tcStyles* pStyles = m_pDoc->GetCurrentStyles();
    std::map<std::wstring, int> mapColours;
    tcElement* pEntryElement = pDTD->GetElementByID(4);
    m_mapElementStyle[4] = wxSTC_STYLE_DEFAULT;
    std::wstring sEntryFore, sEntryBack;
    if (tcStyleElement* pStyle = pStyles ? pStyles->FindElementStyle(pEntryElement) : nullptr)
    {
        sEntryFore = pStyle->GetColourF();
        sEntryBack = pStyle->GetColourB();
    }
    if (!sEntryFore.empty())
    {
        StyleSetForeground(wxSTC_STYLE_DEFAULT, tXEColour(sEntryFore));
        SetCaretForeground(tXEColour(sEntryFore));
        // An element with the entry's own colour then uses the default style and takes no number.
        mapColours[sEntryFore] = wxSTC_STYLE_DEFAULT;
    }
    if (!sEntryBack.empty())
        StyleSetBackground(wxSTC_STYLE_DEFAULT, tXEColour(sEntryBack));
    // Styles 0 and 1 start as the base style.
    StyleClearAll();

    int nNext = 2;
    auto allocate = [&](const std::wstring& sColour) -> int
    {
        auto it = mapColours.find(sColour);
        if (it != mapColours.end())
            return it->second;
        // Numbers 2 to 31 are handed out, thirty colours in all, since 32 is Scintilla's default
        // style and the next few are also predefined. Later colours are shown in the default
        // style.
        if (nNext > 31)
        {
            mapColours[sColour] = wxSTC_STYLE_DEFAULT;
            return wxSTC_STYLE_DEFAULT;
        }
        const int nStyle = nNext;
        mapColours[sColour] = nStyle;
        StyleSetForeground(nStyle, tXEColour(sColour));
        // After 31 the counter jumps over 32, and the test above then refuses each new colour.
        nNext = nStyle == 31 ? 33 : nStyle + 1;
        return nStyle;
    };
    for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
    {
        tcElement* pElement = pDTD->GetElement(static_cast<int>(i));
        if (!pElement || pElement->GetID() == 1 || pElement->GetID() == 2)
            continue;
        tcStyleElement* pStyle = pStyles ? pStyles->FindElementStyle(pElement) : nullptr;
        const std::wstring sColour = pStyle ? pStyle->GetColourF() : L"";
        if (!sColour.empty())
            m_mapElementStyle[pElement->GetID()] = allocate(sColour);
        for (unsigned a = 0; pStyles && a < pElement->GetNumAttributes(); ++a)
        {
            tcStyleAttribute* pAttrStyle =
                pStyles->FindAttributeStyle(pElement, pElement->GetAttribute(static_cast<int>(a)));
            if (pAttrStyle && pAttrStyle->GetColourF() && *pAttrStyle->GetColourF())
                allocate(pAttrStyle->GetColourF());
        }
    }
    // The entry element keeps the base style even if its colour is shared.
    m_mapElementStyle[4] = wxSTC_STYLE_DEFAULT;
}

WQXMLEditor::~WQXMLEditor()
{
    tcDebugContext context(L"~XE");
    // Taken out first, so that code called from the rest of the destructor already finds the
    // editor gone.
    g_setXMLEditors.erase(this);
    if (m_bInTimer)
    {
        // The user is told once per run of the program, while the assertion below is raised each
        // time.
        static bool s_bWarned = false;
        if (!s_bWarned)
        {
            s_bWarned = true;
            vkLogVisibleWarning(L"XML edit control deleted from inside timer handler (this shouldn't happen)");
            vkLogVisibleWarning(
                L"If this keeps happening, please try right-click Attributes F1 and enable 'New edit controller'");
        }
        tSoftAssert(false, __FILE__, __LINE__, "!m_bInTimer");
    }
    delete m_pTimer;
    m_pTimer = nullptr;
    if (m_pTipWindow)
    {
        // The tip window clears the pointer it was given when it closes; it is detached first so
        // that it does not write into a destroyed editor.
        m_pTipWindow->SetTipWindowPtr(nullptr);
        m_pTipWindow->Destroy();
        m_pTipWindow = nullptr;
    }
    if (g_pDlgOverlay && g_pDlgOverlay->GetAttached() == static_cast<COverlayableControl*>(this))
    {
        CDlgOverlay* pOverlay = g_pDlgOverlay;
        // The global is cleared before SetF1 and Destroy, so that whatever these two set off no
        // longer finds the overlay.
        g_pDlgOverlay = nullptr;
        pOverlay->SetF1(nullptr, nullptr);
        pOverlay->Destroy();
    }
    // Marker values that are only compared, in OnTextModTimer, and never followed.
    m_pNode = reinterpret_cast<tcNode*>(WQXML_MAGIC_DANGLING_CHECK);
    m_pDoc = reinterpret_cast<tcDocument*>(WQXML_MAGIC_DANGLING_CHECK);
}

bool WQXMLEditor::Destroy()
{
    // The editor is cut off from its callback, node and timer first, because it lives on until
    // idle time and events may still reach it. An edit already in the queue is not touched and is
    // still applied.
    m_pfnTextChanged = nullptr;
    m_pTextChangedContext = nullptr;
    m_pNode = nullptr;
    m_bTextChangedPending = false;
    if (m_pTimer)
        m_pTimer->Stop();
    Hide();
    if (!wxTheApp)
        return wxStyledTextCtrl::Destroy();
    // Deletion is put off, since Destroy may be called from within one of the editor's own
    // handlers.
    wxTheApp->ScheduleForDestruction(this);
    return true;
}

// Display ---------------------------------------------------------------------------

void WQXMLEditor::SetEditNode(tcNode* pNode, int nFirstChild)
{
    tcDebugInfo di("XES");
    bool bKeptCaret = false;
    if (pNode)
    {
        m_pfnTextChanged = nullptr;
        // The attached data stays: its owner deletes it.
        m_pTextChangedUser = nullptr;
        m_nTextChangedTag = 0;
        // A report still waiting from the editor's time as a plain field is cancelled;
        // FlushTextChanged then finds nothing to do.
        m_bTextChangedPending = false;
        m_nCaretFromEnd = -1;
        if (pNode == m_pNode)
        {
            // The caret is kept as a distance from the end, so that it stays by the same text when
            // something before it changes length. At byte 15 of 20 the distance is 5; with a new
            // length of 24 it lands on 19.
            m_nCaretFromEnd = GetTextLength() - GetCurrentPos();
            bKeptCaret = true;
        }
        else
            EmptyUndoBuffer();
        m_pNode = pNode;
        m_pEntry = tGetNodeEntry(pNode);
        m_pSection = tGetNodeSection(pNode);
        m_nFirstChild = nFirstChild;
    }
    else
    {
        m_pNode = nullptr;
        m_pEntry = nullptr;
        m_pSection = nullptr;
        m_nFirstChild = -1;
        m_nCaretFromEnd = -1;
        EmptyUndoBuffer();
    }
    if (!bKeptCaret)
    {
        // A kept caret needs the old text to measure against; another
        // node's text is replaced in any case.
        tcXEFilling filling;
        SetText(wxString());
    }
    RefreshDisplay();
    // The fill is itself an undoable change. Emptying the history once more keeps an undo from
    // bringing back the blank field; when the same node is shown again, the history is kept.
    if (!bKeptCaret)
        EmptyUndoBuffer();
    if (m_bSingleLine && !bKeptCaret)
    {
        SetAnchor(0);
        SetCurrentPos(0);
        EnsureCaretVisible();
    }
}

// Covers both ways of writing back: the editor's own timer and the shared queue. The queue is
// searched by node, so an edit that another editor made to the same node counts as well.
bool WQXMLEditor::HasUncommittedEdit() const
{
    if (!m_pNode)
        return false;
    if (m_pTimer && m_pTimer->IsRunning())
        return true;
    return std::any_of(g_aXMLEditEvents.begin(), g_aXMLEditEvents.end(),
                       [this](const tsXMLEditEvent& e) { return e.m_pNode == m_pNode; });
}

void WQXMLEditor::RefreshDisplay()
{
    tcDebugInfo di("XED");
    tcXEFilling filling;
    // A disabled editor shows nothing, even if it has a node.
    if (!m_pNode || !m_bEnabled)
    {
        SetText(wxString());
        return;
    }
    std::vector<std::pair<int, int>> aRuns;
    const std::string sText = DisplayText(aRuns);
    const wxCharBuffer shown = GetTextRaw();
    // Text that is already shown is not set again, which would add an undo step and move the
    // caret; the styles are applied in either case.
    if (!shown.data() || sText != shown.data())
        SetTextRaw(sText.c_str());
    const int nLength = static_cast<int>(sText.size());
    for (size_t i = 0; i < aRuns.size(); ++i)
    {
        // A run reaches to the start of the next one, the last to the end of the text. Runs (0,
        // 32), (2, 1) and (10, 32) over 20 bytes style 0 to 1, 2 to 9 and 10 to 19. Offsets beyond
        // the text are cut to its length.
        const int nFrom = std::min(aRuns[i].first, nLength);
        const int nTo = i + 1 < aRuns.size() ? std::min(aRuns[i + 1].first, nLength) : nLength;
        if (nTo <= nFrom)
            continue;
        StartStyling(nFrom);
        SetStyling(nTo - nFrom, aRuns[i].second);
    }
    // The distance is used once and then set back to -1, so later refreshes leave the caret alone.
    // If the text became shorter than the distance, the caret goes to 0.
    if (m_nCaretFromEnd != -1)
    {
        const int nCaret = std::max(0, GetTextLength() - m_nCaretFromEnd);
        SetAnchor(nCaret);
        SetCurrentPos(nCaret);
        EnsureCaretVisible();
        m_nCaretFromEnd = -1;
    }
}

std::string WQXMLEditor::DisplayText(std::vector<std::pair<int, int>>& aRuns)
{
    // The base style comes from the nearest element with a mapped style, starting at the node
    // itself and going up through its parents.
    int nBase = wxSTC_STYLE_DEFAULT;
    if (m_bColoured)
        for (tcNode* p = m_pNode; p; p = p->GetParent())
            if (p->GetElement())
            {
                auto it = m_mapElementStyle.find(p->GetElement()->GetID());
                if (it != m_mapElementStyle.end())
                {
                    nBase = it->second == -1 ? wxSTC_STYLE_DEFAULT : it->second;
                    break;
                }
            }
    // The first run always starts at 0, so no byte is left without a style.
    aRuns.assign({{0, nBase}});
    int nPosition = 0;
    return GenerateStyledXML(m_pNode, nBase, nPosition, aRuns);
}

// Builds the text recursively in document order. nPosition is the number of UTF-8 bytes produced
// so far and must grow by exactly what each call returns, because the runs are given as offsets
// into the finished text.
std::string WQXMLEditor::GenerateStyledXML(tcNode* pNode, int nStyle, int& nPosition,
                                           std::vector<std::pair<int, int>>& aRuns)
{
    tcDebugInfo di("XEG");
    if (!pNode)
        return std::string();
    int nNodeStyle = nStyle;
    if (m_bColoured && pNode->GetElement())
    {
        auto it = m_mapElementStyle.find(pNode->GetElement()->GetID());
        if (it != m_mapElementStyle.end() && it->second != -1)
            nNodeStyle = it->second;
    }
    auto addRun = [&aRuns](int nAt, int nRunStyle)
    {
        // A run is added only where the style changes, so neighbouring nodes of one style share a
        // run.
        if (aRuns.empty() || aRuns.back().second != nRunStyle)
            aRuns.emplace_back(nAt, nRunStyle);
    };
    addRun(nPosition, nNodeStyle);

    // The edited node's own tags are not shown, only its children; a text or CDATA node has no
    // such tags and is shown itself.
    const bool bOwnMarkup =
        pNode != m_pNode || pNode->IsClass(NODE_TEXTNODE) || pNode->IsClass(NODE_CDATA);
    std::string sMarkup;
    if (bOwnMarkup)
    {
        // A one-line row shows a text as the attribute rows show a value;
        // the input kept beside a parse error is shown as it was typed.
        if (m_bSingleLine && pNode->IsClass(NODE_TEXTNODE) && !tXEBesideParseError(pNode))
            sMarkup = tToUTF8(tFieldTextShown(tGetNodeDoc(pNode), static_cast<tcText*>(pNode)->GetTextStr()));
        else
            sMarkup = tToUTF8(tXEShownMarkup(pNode));
        if (!g_bShowIDs && pNode->GetElement())
        {
            const int nName = static_cast<int>(tToUTF8(pNode->GetElement()->GetName()).size());
            const int nID = static_cast<int>(std::to_string(pNode->GetID()).size());
            // Hides the id attribute behind the element's name. For a tag b with id="42" at
            // position 0, style 1 starts at 0 + 1 + 1 = 2, the space, and ends before 0 + 1 + 2 +
            // 7 = 10, the closing bracket. The 7 counts the opening bracket, the space, the two
            // letters, the equals sign and both quotes.
            aRuns.emplace_back(nPosition + 1 + nName, 1);
            aRuns.emplace_back(nPosition + nName + nID + 7, nNodeStyle);
        }
    }
    if (pNode->GetNumChildren() == 0)
    {
        nPosition += static_cast<int>(sMarkup.size());
        return sMarkup;
    }
    std::string sStart, sEnd;
    // The node's markup holds no children here, so the start tag meets the end tag directly and
    // the children go between them. For the same tag b the split is at 10: 11 bytes of start tag
    // and 4 of end tag. The edited node has no markup at this point, and both parts stay empty.
    const size_t nSplit = sMarkup.size() > 1 ? sMarkup.find("><", 1) : std::string::npos;
    if (nSplit != std::string::npos)
    {
        sStart = sMarkup.substr(0, nSplit + 1);
        sEnd = sMarkup.substr(nSplit + 1);
    }
    nPosition += static_cast<int>(sStart.size());
    std::string sOut = sStart;
    unsigned nFirst = 0;
    // Only the edited node skips children. WriteBack hands over the same m_nFirstChild, so the
    // children left out here are also left alone when the text is written; an index past the end
    // shows nothing.
    if (pNode == m_pNode && m_nFirstChild >= 0)
        nFirst = std::min(static_cast<unsigned>(m_nFirstChild), pNode->GetNumChildren());
    for (unsigned i = nFirst; i < pNode->GetNumChildren(); ++i)
        sOut += GenerateStyledXML(pNode->GetChild(static_cast<int>(i)), nNodeStyle, nPosition, aRuns);
    // The children may have ended in another style, so the end tag returns to the node's own.
    addRun(nPosition, nNodeStyle);
    nPosition += static_cast<int>(sEnd.size());
    sOut += sEnd;
    return sOut;
}

void WQXMLEditor::SetInsertionPointEnd()
{
    const int n = GetTextLength();
    SetAnchor(n);
    SetCurrentPos(n);
    EnsureCaretVisible();
}

// Set without the filling flag on purpose of effect: OnTextModified sees the change as typing,
// asks the gate and writes it back.
void WQXMLEditor::SetValueFromOverlay(const wxString& sText) { SetText(sText); }

void WQXMLEditor::DoSetValue(const wxString& value, int flags)
{
    wxStyledTextCtrl::DoSetValue(value, flags);
    // A value set by code is reported at once. The call that OnTextModified had scheduled then
    // finds the pending flag cleared and does nothing.
    FlushTextChanged();
}

void WQXMLEditor::FlushTextChanged()
{
    if (!m_bTextChangedPending)
        return;
    // Cleared before the callback runs, so that a change made inside the callback can schedule a
    // report of its own.
    m_bTextChangedPending = false;
    // The editor may have been given a node, or lost its callback, between the change and this
    // deferred call.
    if (m_pNode || !m_pfnTextChanged)
        return;
    const wxString sText = GetValue();
    if (!sText.empty())
        m_pfnTextChanged(m_pTextChangedUser, m_pTextChangedContext, m_nTextChangedTag, this, sText);
}

// Tips, focus, clipboard -----------------------------------------------------------

bool WQXMLEditor::GetEntityTipAt(int nPosition, wxString& sTip)
{
    // The raw UTF-8 bytes are used because nPosition is a byte offset.
    const wxCharBuffer buf = GetTextRaw();
    const char* s = buf.data();
    const int nLength = s ? static_cast<int>(std::strlen(s)) : 0;
    if (nPosition < 0 || nPosition > nLength)
        return false;
    // Searches back to an ampersand and forward to a semicolon; a space on either side ends the
    // search. With the ampersand at 2 and the semicolon at 6, nStart is 2, nEnd is 7 and the name
    // is the 7 - 2 - 2 = 3 bytes between them.
    int nStart = nPosition;
    while (nStart > 0)
    {
        if (s[nStart - 1] == ' ')
            break;
        if (s[nStart - 1] == '&')
        {
            --nStart;
            break;
        }
        --nStart;
    }
    int nEnd = nPosition;
    while (nEnd < nLength)
    {
        if (s[nEnd] == ' ')
            break;
        if (s[nEnd] == ';')
        {
            ++nEnd;
            break;
        }
        ++nEnd;
    }
    if (nEnd - nStart < 2 || s[nStart] != '&' || s[nEnd - 1] != ';')
        return false;
    const wxString sName = wxString::FromUTF8(s + nStart + 1, static_cast<size_t>(nEnd - nStart - 2));
    tcDTD* pDTD = m_pDoc ? m_pDoc->GetDTD() : nullptr;
    for (unsigned i = 0; pDTD && i < pDTD->GetNumEntities(); ++i)
    {
        tcEntity* pEntity = pDTD->GetEntity(static_cast<int>(i));
        if (pEntity && pEntity->GetEntity() && sName == pEntity->GetEntity())
        {
            sTip = pEntity->GetValue() ? pEntity->GetValue() : L"";
            return true;
        }
    }
    // Something written like an entity but not in the DTD still gets a tip, so the result is true
    // here too.
    sTip = L"Unkown entity type";
    return true;
}

void WQXMLEditor::OnDwellStart(wxStyledTextEvent& event)
{
    tcDebugInfo di("XEHover");
    if (!m_bEnabled)
        return;
    wxString sTip;
    // Scintilla reports position -1 when the mouse rests where there is no text.
    if (event.GetPosition() < 0 || !GetEntityTipAt(event.GetPosition(), sTip))
        return;
    const wxPoint pt = ClientToScreen(wxPoint(event.GetX(), event.GetY()));
    // The tip closes itself once the mouse leaves this box of 10 by 10 pixels around the pointer.
    const wxRect rcBounds(pt.x - 5, pt.y - 5, 10, 10);
    if (m_pTipWindow)
    {
        // The old tip is detached before it goes; it would otherwise clear m_pTipWindow later,
        // when the member already points to the new tip.
        m_pTipWindow->SetTipWindowPtr(nullptr);
        m_pTipWindow->Destroy();
    }
    m_pTipWindow = new wxTipWindow(this, sTip, 100, &m_pTipWindow, const_cast<wxRect*>(&rcBounds));
}

void WQXMLEditor::OnDwellEnd(wxStyledTextEvent&)
{
    tcDebugInfo di("XEEndHover");
    if (!m_pTipWindow)
        return;
    wxTipWindow* p = m_pTipWindow;
    m_pTipWindow = nullptr;
    p->SetTipWindowPtr(nullptr);
    p->Close();
    p->Destroy();
}

void WQXMLEditor::OnStyleNeeded(wxStyledTextEvent&)
{
    // The text is styled by RefreshDisplay alone.
}

void WQXMLEditor::OnSetFocus(wxFocusEvent& event)
{
    tcDebugInfo di("XEF");
    if (!m_bEnabled)
        return;
    // Deferred to idle: the web preview runs its highlight script in a
    // loop of its own, and run from here, inside the click that focused
    // the editor, that loop took the button's release before the editor
    // had seen the press, so the editor went on selecting from the click
    // to the caret and each key replaced the selection.
    if (m_pNode)
        if (tiFrameFace* pFrame = tFrameFace())
            if (tiSectionFace* pSection = pFrame->GetSelectedSectionFace())
                pSection->SoftHighlightNode(m_pNode, true);
    // Scintilla keeps its own focus state; clearing it in the other editors leaves one blinking
    // caret.
    for (WQXMLEditor* pOther : g_setXMLEditors)
        if (pOther != this)
            pOther->SetSTCFocus(false);
    // A field reached with the Tab key, still held down at this point, is selected whole, as in
    // other text fields.
    if (m_bSingleLine && wxGetKeyState(WXK_TAB))
    {
        SetAnchor(0);
        SetCurrentPos(GetTextLength());
        EnsureCaretVisible();
    }
    event.Skip();
    // An open overlay follows the focus to this editor, unless this editor is the overlay's own
    // text field, which would then be attached to itself.
    if (g_pDlgOverlay && !g_pDlgOverlay->IsOwnTextField(this))
    {
        if (g_pDlgOverlay->GetAttached() != static_cast<COverlayableControl*>(this))
            g_pDlgOverlay->SetF1(this, this);
        g_pDlgOverlay->SetTextValue(GetValue(), true);
    }
}

void WQXMLEditor::OnKillFocus(wxFocusEvent& event)
{
    tcDebugInfo di("XELF");
    // The selection collapses to the caret, so an editor without focus shows none.
    SetAnchor(GetCurrentPos());
    event.Skip();
}

void WQXMLEditor::OnCopyToClipboardEvt(wxStyledTextEvent& event)
{
    tcDebugInfo di("OnCopyToClipboardEvt");
    // The event's string is what the control puts on the clipboard, so replacing it here changes
    // the copy and not the text shown.
    event.SetString(tXEStripIds(event.GetString()));
}

// Input ---------------------------------------------------------------------------------

bool WQXMLEditor::AskGate() { return AskOverlayCallback(this); }

bool WQXMLEditor::AskGateForKey()
{
    // A gate that asks the user takes the focus, which collapses the
    // selection: the key then acts on, or a refusal leaves, the selection
    // as it was.
    const int A = GetAnchor();
    const bool bAllowed = AskGate();
    // False also means that the editor may be gone: callers must return at once and touch no
    // member.
    if (!g_setXMLEditors.count(this))
        return false;
    SetAnchor(A);
    return bAllowed;
}

void WQXMLEditor::ReplaceBytes(int nFrom, int nTo, const wxString& sText, int nCaret)
{
    // Only the changed range is replaced: the rest keeps its styles, and
    // with them its hidden id spans.
    SetTargetRange(nFrom, nTo);
    ReplaceTarget(sText);
    SetAnchor(nCaret);
    SetCurrentPos(nCaret);
    EnsureCaretVisible();
}

void WQXMLEditor::Undo() { StepHistory(false); }

void WQXMLEditor::Redo() { StepHistory(true); }

void WQXMLEditor::StepHistory(bool bRedo)
{
    // Also refuses when there is no step to take, so the restyling below runs only after a real
    // change.
    if (!m_bEnabled || !IsEditable() || !(bRedo ? CanRedo() : CanUndo()))
        return;
    bRedo ? wxStyledTextCtrl::Redo() : wxStyledTextCtrl::Undo();
    // The gate asked for the step may have taken the editor away.
    if (!g_setXMLEditors.count(this))
        return;
    // The control gives the text a step brings back its default style, in
    // which the ids would show. Shown as the node would show it, the text
    // gets the node's styles; else its ids are hidden where they stand.
    std::vector<std::pair<int, int>> aRuns;
    const wxCharBuffer shown = GetTextRaw();
    // If the text equals what the node would show, RefreshDisplay leaves it in place and only
    // styles it. Caret and anchor are saved because a waiting m_nCaretFromEnd would move them.
    if (m_pNode && shown.data() && DisplayText(aRuns) == shown.data())
    {
        const int nCaret = GetCurrentPos();
        const int nAnchor = GetAnchor();
        RefreshDisplay();
        SetAnchor(nAnchor);
        SetCurrentPos(nCaret);
    }
    else
        HideShownIds();
    EnsureCaretVisible();
}

void WQXMLEditor::HideShownIds()
{
    if (g_bShowIDs)
        return;
    const wxCharBuffer buf = GetTextRaw();
    const std::string sText = buf.data() ? buf.data() : "";
    const std::string asNames[] = {" " + tToUTF8(gsInternalIdAttrName) + "=\"",
                                   " " + tToUTF8(gsPrefixedIdAttrName) + "=\""};
    // Looks at each opening bracket in turn, so it also works on half-typed text that would not
    // parse.
    for (size_t nOpen = sText.find('<'); nOpen != std::string::npos; nOpen = sText.find('<', nOpen + 1))
    {
        // The id follows the element's name, as the editor writes it.
        size_t nAt = nOpen + 1;
        while (nAt < sText.size() && sText[nAt] != ' ' && sText[nAt] != '>' && sText[nAt] != '/' &&
               sText[nAt] != '<')
            ++nAt;
        // No name follows the bracket: an end tag, or a bracket that is plain text.
        if (nAt == nOpen + 1)
            continue;
        for (const std::string& sName : asNames)
        {
            if (sText.compare(nAt, sName.size(), sName) != 0)
                continue;
            size_t nEnd = nAt + sName.size();
            while (nEnd < sText.size() && sText[nEnd] >= '0' && sText[nEnd] <= '9')
                ++nEnd;
            // At least one digit and the closing quote are required. For a tag b with id="42", nAt
            // is 2 and nEnd is 9, so 9 + 1 - 2 = 8 bytes are hidden, from the space to the quote.
            if (nEnd > nAt + sName.size() && nEnd < sText.size() && sText[nEnd] == '"')
            {
                StartStyling(static_cast<int>(nAt));
                SetStyling(static_cast<int>(nEnd + 1 - nAt), 1);
            }
            break;
        }
    }
}

// nQueuedDelay applies to the shared queue, nTimerDelay to the editor's own timer. Either wait
// starts again with each change, so the node is written once typing pauses. The queue gets a copy
// of the text as it is now, while the timer's handler reads the text when it fires.
void WQXMLEditor::WriteBack(int nQueuedDelay, int nTimerDelay, const wchar_t* sDebugFormat)
{
    const wxString sText = GetValue();
    if (g_bShowDebugInfo)
        vkLogVisibleWarning(sDebugFormat, sText.wc_str());
    if (g_bUseNewEditController)
    {
        tsXMLEditEvent edit;
        edit.m_pDoc = m_pDoc;
        edit.m_pNode = m_pNode;
        edit.m_pEntry = m_pEntry;
        edit.m_sText = sText.ToStdWstring();
        edit.m_bSingleLine = m_bSingleLine;
        edit.m_nFirstChild = m_nFirstChild;
        AddEditEvent(edit, nQueuedDelay);
    }
    else if (m_pTimer)
        m_pTimer->StartOnce(nTimerDelay);
}

void WQXMLEditor::OnKeyDown(wxKeyEvent& event)
{
    tcDebugInfo di("XEKeyDown");
    if (!m_bEnabled)
        return;
    // Negative is undo, positive redo, and 0 means that the key is neither.
    if (const int nStep = tFieldHistoryKey(event))
    {
        nStep < 0 ? Undo() : Redo();
        return;
    }
    const int K = event.GetKeyCode();
    // Every key that changes the text is a step of its own in the history:
    // the control would take a run of typing back at once.
    if (!tIsNavigationOrModifierKey(K))
    {
        // An empty undo group closes the one before it, so the coming change cannot be joined to
        // it.
        BeginUndoAction();
        EndUndoAction();
    }
    if (m_bSingleLine && (K == WXK_TAB || K == WXK_RETURN))
    {
        // The toolkit's navigation event, sent to the parent with this
        // editor as its object.
        Navigate((event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward) |
                 wxNavigationKeyEvent::FromTab);
        return;
    }
    if (K == WXK_BACK || K == WXK_DELETE)
    {
        if (!AskGateForKey())
            return;
        const int A = GetAnchor();
        const int C = GetCurrentPos();
        // The anchor lies behind the caret when the user selected backwards, so the range is put
        // in order first.
        int nFrom = std::min(A, C), nTo = std::max(A, C);
        if (A == C)
        {
            const int nLength = GetTextLength();
            if (K == WXK_DELETE && C < nLength)
            {
                // One whole character is deleted, not one byte. UTF-8 continuation bytes have 10
                // as their top bits: for "é", stored as C3 A9, Delete starts with one byte and
                // takes A9 as well, because A9 & C0 is 80. Backspace steps back over such bytes in
                // the same way.
                nTo = C + 1;
                while (nTo < nLength && (GetCharAt(nTo) & 0xC0) == 0x80)
                    ++nTo;
            }
            else if (K == WXK_BACK && C > 0)
            {
                nFrom = C - 1;
                while (nFrom > 0 && (GetCharAt(nFrom) & 0xC0) == 0x80)
                    --nFrom;
            }
        }
        ReplaceBytes(nFrom, nTo, wxString(), nFrom);
        WriteBack(20, 50, L"BackspaceOrDelete:CallAddEditEvent:%s");
        return;
    }
    if (K == 'X' && event.ControlDown())
    {
        if (!AskGateForKey())
            return;
        const int nFrom = GetSelectionStart();
        const int nTo = GetSelectionEnd();
        // Read before the text is replaced. The ids are removed here because this cut does not
        // pass through OnCopyToClipboardEvt.
        const wxString sSelected = GetTextRange(nFrom, nTo);
        ReplaceBytes(nFrom, nTo, wxString(), nFrom);
        const std::wstring sClean = tXEStripIds(sSelected);
        if (wxTheClipboard->Open())
        {
            // The clipboard takes ownership of the data object, so it is not deleted here.
            wxTheClipboard->SetData(new wxTextDataObject(sClean));
            wxTheClipboard->Close();
        }
        WriteBack(20, 1, L"BackspaceOrDelete:CallAddEditEvent:%s");
        return;
    }

    std::wstring sOpening, sClosing;
    if (Helper_CheckWXKeyEventForMarkup(event, m_pDoc, sOpening, sClosing))
    {
        if (!AskGateForKey())
            return;
        const int nFrom = GetSelectionStart();
        const int nTo = GetSelectionEnd();
        if (nFrom == nTo)
        {
            // If the opening and closing texts are the same, the text is inserted just once.
            // Otherwise the caret ends up between the two, ready for typing.
            const std::wstring sInsert = sClosing != sOpening ? sOpening + sClosing : sOpening;
            InsertText(nFrom, sInsert);
            const int nCaret = nFrom + tXEBytes(sOpening);
            SetAnchor(nCaret);
            SetCurrentPos(nCaret);
        }
        else
        {
            const std::wstring s = GetTextRange(nFrom, nTo).ToStdWstring();
            std::wstring sNew;
            // Works as a toggle: with the pair "[" and "]", a selected [x] becomes x, and a
            // selected x becomes [x]. The length test keeps one short text from matching as both
            // opening and closing.
            if (s.size() >= sOpening.size() + sClosing.size() && s.compare(0, sOpening.size(), sOpening) == 0 &&
                s.compare(s.size() - sClosing.size(), sClosing.size(), sClosing) == 0)
                sNew = s.substr(sOpening.size(), s.size() - sOpening.size() - sClosing.size());
            else
                sNew = sOpening + s + sClosing;
            // No WriteBack is needed here, as OnTextModified sees the replacement and writes it.
            ReplaceSelection(sNew);
        }
        return;
    }

    bool bMenuRuns = false;
    const tsKeyboardShortcut* pFound = tFieldShortcutForKey(event, this, bMenuRuns);
    if (bMenuRuns)
        return;
    if (!pFound)
    {
        // No shortcut fits: the control handles the key itself, and OnChar follows for keys that
        // type something.
        event.Skip();
        return;
    }
    // Copied, so that pFound is not used after the gate has run code of its own.
    const std::wstring sText = pFound->m_sText;
    if (!AskGateForKey())
        return;
    static const std::wstring sTagPrefix = L"$TAG$:";
    static const std::wstring sLuaPrefix = L"$LUA$:";
    if (sText.compare(0, sTagPrefix.size(), sTagPrefix) == 0)
    {
        const std::wstring sName = sText.substr(sTagPrefix.size());
        const std::wstring sOpen = L"<" + sName;
        const std::wstring sClose = L"</" + sName + L">";
        const int nFrom = GetSelectionStart();
        const int nTo = GetSelectionEnd();
        if (nFrom != nTo)
        {
            ReplaceSelection(sOpen + L">" + GetTextRange(nFrom, nTo).ToStdWstring() + sClose);
            return;
        }
        // Without a selection the key alternates between start and end tag. If the last start tag
        // before the caret has no end tag after it, the end tag is inserted, otherwise a new start
        // tag. sOpen has no closing bracket, so a start tag with attributes, such as the id, is
        // found too.
        const std::wstring sBefore = GetTextRange(0, GetCurrentPos()).ToStdWstring();
        const size_t nOpen = sBefore.rfind(sOpen);
        const size_t nClose = sBefore.rfind(sClose);
        const bool bCloses = nOpen != std::wstring::npos && (nClose == std::wstring::npos || nClose < nOpen);
        AddText(bCloses ? sClose : sOpen + L">");
        return;
    }
    if (sText.compare(0, sLuaPrefix.size(), sLuaPrefix) == 0)
        return;
    AddText(sText);
}

void WQXMLEditor::OnChar(wxKeyEvent& event)
{
    tcDebugInfo di("XEC");
    if (!m_bEnabled)
        return;
    // A command key (Ctrl or Alt alone, as Ctrl+O) types nothing: it goes
    // on to the menus' accelerators, without asking the edit gate, whose
    // refusal would swallow it. Ctrl with Alt is AltGr, which types.
    if (event.ControlDown() != event.AltDown())
    {
        event.Skip();
        return;
    }
    tcWindowPaintFreezer freeze(this);
    // Backspace was dealt with in OnKeyDown.
    const int K = event.GetKeyCode();
    if (K == WXK_BACK)
        return;
    const int A = GetAnchor();
    bool bRefilled = false;
    if (!tIsNavigationOrModifierKey(K))
    {
        // The text is kept for comparison, as that is how a refill by the gate is noticed.
        const wxString sBeforeGate = GetValue();
        const bool bAllowed = AskGate();
        if (!g_setXMLEditors.count(this))
            return;
        if (!bAllowed)
        {
            SetAnchor(A);
            return;
        }
        // The gate may refill the field (a check-out that read a newer
        // version) and place the caret in the new text.
        bRefilled = GetValue() != sBeforeGate;
    }
    // The old anchor is an offset into the old text and means nothing in a refilled one.
    if (!bRefilled)
        SetAnchor(A);
    const wxChar c = event.GetUnicodeKey();
    if (c != WXK_NONE && c >= 32 && c != WXK_DELETE && GetSelectionStart() != GetSelectionEnd())
    {
        // The control keeps text of a hidden style (the id spans) from
        // being typed over: a key replaces the selection here, as Delete does.
        const int nFrom = GetSelectionStart();
        const wxString sChar(c);
        ReplaceBytes(nFrom, GetSelectionEnd(), sChar, nFrom + tXEBytes(sChar));
        WriteBack(100, 300, L"OnChar:CallAddEditEvent:%s");
        return;
    }
    // With the replacement rules switched off, and for control characters, the control inserts the
    // key itself and OnTextModified writes the text back.
    if (!g_Options.m_bEnableRAYT || c == WXK_NONE || c < 32)
    {
        event.Skip();
        return;
    }
    // The rules look at the end of the text only; a bounded tail keeps a
    // key in a long text cheap.
    const int nCaret = GetCurrentPos();
    // The start is moved back to the beginning of a character: a caret at 5000 gives 3976, or 3975
    // if byte 3976 is the second half of a two-byte character. Cutting a character would make the
    // range invalid UTF-8.
    int nTail = std::max(0, nCaret - 1024);
    while (nTail > 0 && (GetCharAt(nTail) & 0xC0) == 0x80)
        --nTail;
    const wxString sBefore = GetTextRange(nTail, nCaret);
    int nPos = static_cast<int>(sBefore.length());
    wxString sReplacement;
    const bool bConsumed = tRAYT(sBefore, static_cast<int>(c), nPos, sReplacement);
    // tRAYT gives back in nPos where the replacement starts, counted in characters of sBefore.
    // With 10 characters and nPos 7, the last 3 are replaced. If it did not consume the typed
    // character, that is added after the replacement.
    const int nChars = static_cast<int>(sBefore.length()) - nPos;
    if (nChars <= 0 && !bConsumed)
    {
        event.Skip();
        return;
    }
    if (!bConsumed)
        sReplacement += c;
    // Turns the character count into bytes by measuring the tail that is replaced, since the
    // control needs byte offsets.
    const int nFrom = nCaret - tXEBytes(sBefore.Mid(static_cast<size_t>(std::max(0, nPos))));
    ReplaceBytes(nFrom, nCaret, sReplacement, nFrom + tXEBytes(sReplacement));
    WriteBack(60, 300, L"BackspaceOrDelete:CallAddEditEvent:%s");
}

void WQXMLEditor::OnTextModified(wxStyledTextEvent& event)
{
    tcDebugInfo di("XETextMod");
    if (!m_bEnabled)
        return;
    event.Skip();
    const int nType = event.GetModificationType();
    // Of the many notifications only completed insertions and deletions count; style changes and
    // the notice before an insertion are passed over.
    if (g_bXMLEditorFilling || (nType & wxSTC_MOD_BEFOREINSERT) ||
        !(nType & (wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT)))
        return;
    if ((nType & wxSTC_MOD_INSERTTEXT) && g_pDlgOverlay &&
        g_pDlgOverlay->GetAttached() == static_cast<COverlayableControl*>(this))
        g_pDlgOverlay->SetTextValue(GetValue(), false);
    if (!m_pNode)
    {
        if (m_pfnTextChanged && GetTextLength() > 0 && !m_bTextChangedPending)
        {
            // Reported once the control has finished the change: it refuses
            // edits from inside its own notification.
            m_bTextChangedPending = true;
            CallAfter(&WQXMLEditor::FlushTextChanged);
        }
        return;
    }
    const bool bAllowed = AskGate();
    if (!g_setXMLEditors.count(this))
    {
        vkLog(L"WARNING:XMLEditControl deleted from inside its own requestmodify in WQXMLEditor::OnTextModified");
        return;
    }
    if (!bAllowed)
    {
        event.Skip(false);
        // A paste, undo, redo or drop the gate refused would otherwise stay
        // in the control as if it had been written.
        if (!m_bRevertPending)
        {
            // One paste or undo can bring several notifications, but a single revert is enough. It
            // is deferred because the control accepts no change from inside its notification.
            m_bRevertPending = true;
            CallAfter(
                [this]()
                {
                    m_bRevertPending = false;
                    if (!m_pNode || !m_bEnabled)
                        return;
                    // Allowed typing before the refusal is applied first, so
                    // that the node's text shown includes it.
                    for (size_t i = 0; i < g_aXMLEditEvents.size(); ++i)
                        if (g_aXMLEditEvents[i].m_pNode == m_pNode)
                        {
                            // Copied and erased before it runs, because DoEdit may change the
                            // queue; the loop must end after it for the same reason.
                            const tsXMLEditEvent edit = g_aXMLEditEvents[i];
                            g_aXMLEditEvents.erase(g_aXMLEditEvents.begin() + static_cast<std::ptrdiff_t>(i));
                            DoEdit(edit);
                            break;
                        }
                    // DoEdit triggers node events, which may have destroyed the editor or taken
                    // its node away.
                    if (!g_setXMLEditors.count(this) || !m_pNode || !m_bEnabled)
                        return;
                    // A running timer would otherwise write the refused text after all.
                    if (m_pTimer)
                        m_pTimer->Stop();
                    m_nCaretFromEnd = std::max(0, GetTextLength() - GetCurrentPos());
                    RefreshDisplay();
                });
        }
        return;
    }
    WriteBack(100, 300, L"OnTextModified:CallAddEditEvent:%s");
}

void WQXMLEditor::OnTextModTimer(wxTimerEvent&)
{
    tcDebugInfo di("XETextModTimer");
    if (!m_bEnabled)
        return;
    // Lets the destructor report that the editor was deleted while this handler was still running.
    m_bInTimer = true;
    tcWindowPaintFreezer freeze(this);
    if (m_pNode)
    {
        tcDebugContext context(L"TMT-0");
        if (tcNode* pEntry = tGetNodeEntry(m_pNode))
        {
            if (pEntry->IsKindOfClass(NODE_ENTRY))
            {
                tcDebugContext stage(L"TMT-1");
                static_cast<tcEntry*>(pEntry)->SetChanged(true, true);
            }
            {
                tcDebugContext stage(L"TMT-2");
                Evt_EntryChanged.Trigger(this, pEntry);
            }
            // The handlers of the event may have destroyed the editor; from here on no member may
            // be touched without this test.
            if (!g_setXMLEditors.count(this))
                return;
            {
                tcDebugContext stage(L"TMT-3");
                tNodeModified(m_pDoc, m_pNode, true, true);
            }
        }
    }
    const wxString sText = GetValue();
    tcNodeSet watch;
    watch.AddNode(m_pNode);
    bool bLost = false;
    bool bWritten = true;
    if (m_pNode)
    {
        tcDebugContext stage(L"TMT-Parse");
        tcDocument* pInDoc = tGetNodeDoc(m_pNode);
        if (!pInDoc || pInDoc != m_pDoc)
        {
            vkLogVisibleWarning(
                L"The XML edit control encountered an error. We suggest you try select a different entry, then "
                L"re-select the entry you are working on, and try again. Also try 'Help/Check for updates' to "
                L"make sure you are using the latest version of this software.");
            tSoftAssert(false, __FILE__, __LINE__, pInDoc ? "pInDoc==m_pDoc" : "pInDoc!=NULL");
            m_bInTimer = false;
            return;
        }
        tSoftAssert(g_pXMLEditNodeBeingParsed == nullptr, __FILE__, __LINE__, "g_pXMLEditNodeBeingParsed==NULL");
        g_pXMLEditNodeBeingParsed = m_pNode;
        // A local copy, so that the node that was written can be compared with the watch set even
        // if m_pNode changes meanwhile.
        tcNode* pNode = m_pNode;
        bWritten = tWriteEditorText(m_pDoc, pNode, sText.ToStdWstring(), m_nFirstChild);
        g_pXMLEditNodeBeingParsed = nullptr;
        if (!g_setXMLEditors.count(this))
            return;
        if (reinterpret_cast<intptr_t>(m_pNode) == WQXML_MAGIC_DANGLING_CHECK ||
            reinterpret_cast<intptr_t>(m_pDoc) == WQXML_MAGIC_DANGLING_CHECK)
        {
            tSoftAssert(false, __FILE__, __LINE__,
                        reinterpret_cast<intptr_t>(m_pNode) == WQXML_MAGIC_DANGLING_CHECK
                            ? "(intptr_t)m_pNode!=WQXML_MAGIC_DANGLING_CHECK"
                            : "(intptr_t)m_pDoc!=WQXML_MAGIC_DANGLING_CHECK");
            return;
        }
        if (!watch.NodeInSet(pNode))
        {
            bLost = true;
            // The node was deleted by its own write. The editor is switched off and forgets the
            // pointer, so later events cannot follow it.
            m_bEnabled = false;
            m_pNode = nullptr;
            Disable();
            vkLogVisibleWarning(L"Warning: Edit control node deleted from inside edit handler, please reselect the node");
        }
    }
    m_nCaretFromEnd = GetTextLength() - GetCurrentPos();
    {
        // Text that was not taken stays as typed, for the user to finish.
        tcDebugContext stage(L"TMT-Display");
        // When the node was lost above, m_bEnabled is false and this empties the field.
        if (bWritten)
            RefreshDisplay();
    }
    if (m_pNode)
    {
        tcNode* pNode = m_pNode;
        Evt_NodeModified.Trigger(pNode, pNode);
        // The event just triggered may have deleted the node, so it is looked up before its
        // children are read; the highlight below repeats the test.
        if (watch.NodeInSet(pNode) && pNode->GetNumChildren() > 0 && pNode->GetChild(0) &&
            pNode->GetChild(0)->IsClass(NODE_TEXTNODE))
            Evt_NodeModified.Trigger(pNode->GetChild(0), pNode->GetChild(0));
        if (watch.NodeInSet(pNode))
            if (tiFrameFace* pFrame = tFrameFace())
                if (tiSectionFace* pSection = pFrame->GetSelectedSectionFace())
                    pSection->SoftHighlightNode(pNode, true);
    }
    if (!g_setXMLEditors.count(this))
        return;
    // Here the node was lost in the events and not in the write, so the editor is switched off in
    // the same way but without the warning.
    if (!bLost && m_pNode && !watch.NodeInSet(m_pNode))
    {
        m_bEnabled = false;
        m_pNode = nullptr;
        Disable();
    }
    m_bInTimer = false;
}

void WQXMLEditor::OnOverlayKey(wxCommandEvent& event)
{
    tcDebugInfo di("XEO");
    if (!m_bEnabled)
        return;
    // Without the focus the key is not meant for this editor and is passed on.
    if (!HasFocus())
    {
        event.Skip();
        return;
    }
    if (!g_pDlgOverlay)
        g_pDlgOverlay = new CDlgOverlay(nullptr);
    else if (g_pDlgOverlay->GetAttached() == static_cast<COverlayableControl*>(this) && g_pDlgOverlay->IsShown())
    {
        // The key is a toggle: pressed in the editor that the shown overlay belongs to, it closes
        // the overlay. In each other case the overlay is created if needed, shown and attached to
        // this editor.
        CDlgOverlay* pOverlay = g_pDlgOverlay;
        g_pDlgOverlay = nullptr;
        pOverlay->SetF1(nullptr, nullptr);
        pOverlay->Destroy();
        return;
    }
    g_pDlgOverlay->Show();
    g_pDlgOverlay->SetF1(this, this);
    g_pDlgOverlay->FocusOwnTextField();
    // Comes after SetF1, so that the text goes to an overlay already attached to this editor.
    g_pDlgOverlay->SetTextValue(GetValue(), true);
}
