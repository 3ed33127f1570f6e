// Pane layout of the section window: the pure computation of the pane
// rectangles, its application, the sashes, the layout settings and their
// change notification, fonts, notebook titles and page commands.
#include "section/Section.h"

#include "gui/vkUIControlMap.h"
#include "corpus/DlgCorpSearch.h"
#include "panels/Section_Format.h"
#include "panels/Section_Search.h"
#include "preview/vkHtmlProvider.h"
#include "section/vkEntryListCtrl.h"

#include "foundation/vkEncoding.h"
#include "foundation/vkLog.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkLocalisation.h"
#include "settings/vkShortcuts.h"
#include "services/vkMenuItems.h"
#include "services/vkFrameFace.h"
#include "services/vkNativeWidget.h"
#include "services/vkUsageLog.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/font.h>
#include <wx/fontmap.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/sashwin.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <map>
#include <cmath>
#include <cwchar>

namespace
{
double Clamp005095(double d) { return std::min(0.95, std::max(0.05, d)); }

tsPaneRect Rect(int x, int y, int w, int h) { return tsPaneRect{x, y, w, h, true}; }

// The base-10 integer of the whole text; false for anything else.
bool ParseInt(const wchar_t* sText, long& n)
{
    if (!sText || !*sText)
        return false;
    wchar_t* pEnd = nullptr;
    errno = 0;
    n = std::wcstol(sText, &pEnd, 10);
    return errno == 0 && pEnd && *pEnd == 0;
}

bool WideToolsWindow() { return tGetOptions()->GetBool(L"/UserInterface", L"WideToolsWindow", false); }
} // namespace

// Pure layout ------------------------------------------------------------------------

int tClampStoredSidePanelWidth(int nStored)
{
    if (nStored <= 0 || nStored > 10000)
        return kDefaultSidePanelWidth;
    return nStored < 20 ? 20 : nStored;
}

double tClampStoredShare(double dStored, double dFallback)
{
    return (dStored < 0.05 || dStored > 0.95 || std::isnan(dStored)) ? dFallback : dStored;
}

int tEntryListColumn0Width(int nStored, int nSidePanelWidth)
{
    if (nStored >= 20 && nStored <= 2000)
        return nStored;
    int n = nSidePanelWidth > 50 ? nSidePanelWidth - 50 : 0;
    return std::min(500, std::max(70, n));
}

int tEntryListColumn1Width(int nStored) { return (nStored >= 20 && nStored <= 2000) ? nStored : 320; }

tsSectionLayout tComputeSectionLayout(const tsSectionLayoutInput& in)
{
    tsSectionLayout out;
    const int w = in.nClientWidth > 0 ? in.nClientWidth : 20;
    const int h = in.nClientHeight > 0 ? in.nClientHeight : 20;

    out.bCompactLayout = (in.nNumWindows == 1 || in.nNumWindows > 2) ? true : in.bTabbedView;

    int L = in.nSidePanelWidth;
    if (L == 0)
        L = in.nFrameWidth / 10;
    if (L < 20)
        L = 20;
    const int W = std::max(w, 320);
    // The notebook and the preview keep room for their fields and tabs; in
    // a window too narrow for that the list keeps no more than its default.
    const int nMost = std::max(W - kLeastWidthRightOfEntryList, std::min(W - 40, kDefaultSidePanelWidth));
    if (L > nMost)
        L = std::max(20, nMost);
    out.nSidePanelWidth = L;

    out.dEditPanelsHeight = tClampStoredShare(in.dEditPanelsHeight, 0.5);
    out.dPreviewWidth = in.dPreviewWidth;
    const double eh = out.dEditPanelsHeight;

    const int H = std::max(h, 280);
    int R = W - L;
    // The toolkit draws the notebook no narrower than its tabs (scrolled):
    // in a window too narrow for the list, the notebook and the preview the
    // list shows less than its width, which stays as it was.
    auto giveNotebookItsLeast = [&](int nNotebookWidth)
    {
        const int nGive = std::min(in.nLeastNotebookWidth - nNotebookWidth, L - 20);
        if (nGive <= 0)
            return;
        L -= nGive;
        R += nGive;
    };
    const bool bToolPanel = in.bHaveTree && in.bHaveTreeToolPanel;
    const int b = bToolPanel ? in.nTitleHeight : 0;

    if (out.bCompactLayout)
    {
        out.dPreviewWidth = tClampStoredShare(in.dPreviewWidth, 0.55);
        int P = std::max(static_cast<int>(R * out.dPreviewWidth), 30);
        P = std::min(P, W - 30 - L);
        // A notebook narrower than its tabs and fields cannot be drawn.
        if (!in.bWideToolsWindow && R - P < kLeastNotebookWidth)
            P = std::max(30, R - kLeastNotebookWidth);
        giveNotebookItsLeast(in.bWideToolsWindow ? R : R - P);
        if (in.bHaveTree)
        {
            const int N = static_cast<int>(H * eh);
            const int T = H - N;
            if (bToolPanel)
            {
                out.rcToolPanel = Rect(L, 0, R - P, b);
                out.rcTree = Rect(L, b, R - P, T - b);
            }
            else
                out.rcTree = Rect(L, 0, R - P, T);
            if (in.bWideToolsWindow)
            {
                out.rcNotebook = Rect(L, T, R, N);
                out.rcPreview = Rect(W - P, 0, P, T);
            }
            else
            {
                out.rcNotebook = Rect(L, T, R - P, N);
                out.rcPreview = Rect(W - P, 0, P, H);
            }
        }
        else if (in.bWideToolsWindow)
        {
            const int N = static_cast<int>(H * eh);
            out.rcPreview = Rect(L, 0, R, H - N);
            out.rcNotebook = Rect(L, H - N, R, N);
        }
        else
        {
            out.rcNotebook = Rect(L, 0, R - P, H);
            out.rcPreview = Rect(W - P, 0, P, H);
        }
    }
    else if (in.bHaveTree)
    {
        giveNotebookItsLeast(R);
        const int V = H / 3;
        const int S = H - V;
        const int N = static_cast<int>(S * eh);
        const int T = S - N;
        out.rcPreview = Rect(L, 0, R, V);
        if (bToolPanel)
        {
            out.rcToolPanel = Rect(L, V, R, b);
            out.rcTree = Rect(L, V + b, R, T - b);
        }
        else
            out.rcTree = Rect(L, V, R, T);
        out.rcNotebook = Rect(L, V + T, R, H - V - T);
    }
    else
    {
        giveNotebookItsLeast(R);
        const int N = static_cast<int>(H * eh);
        out.rcPreview = Rect(L, 0, R, H - N);
        out.rcNotebook = Rect(L, H - N, R, N);
    }
    out.rcEntryList = Rect(0, 0, L, H);
    return out;
}

std::wstring GetMacNotebookTitle(const std::wstring& sText)
{
    const std::vector<tcMatch> aMatches = tRegSearch(sText, L"^([^\\(\\)]+) \\(([^\\)]+)\\)$", true);
    if (aMatches.empty() || aMatches[0].GetNumSubmatches() < 2)
        return sText;
    const tcMatch& m1 = aMatches[0].GetSubmatch(0);
    const tcMatch& m2 = aMatches[0].GetSubmatch(1);
    if (!m1.Matched() || !m2.Matched())
        return sText;
    return std::wstring(m2.GetStrW()) + L" " + m1.GetStrW();
}

// Applying the layout ----------------------------------------------------------------

tsSectionLayoutInput CSection::GetLayoutInput()
{
    tsSectionLayoutInput in;
    GetClientSize(&in.nClientWidth, &in.nClientHeight);
    tiFrameFace* pFrame = tFrameFace();
    // Without a registered frame, the one the window was made in.
    tiFrameFace* pOwn = pFrame ? pFrame : tFaceOf(m_pFrame);
    in.nFrameWidth = pOwn ? pOwn->GetFrame()->GetSize().GetWidth() : 0;
    in.nNumWindows = tGetNumWQWindows();
    in.bTabbedView = pOwn && pOwn->IsTabbedMode();
    in.bHaveTree = m_pTree != nullptr;
    in.bHaveTreeToolPanel = m_pTreeToolPanel && m_pTreeTitle;
    in.nTitleHeight = m_pTreeTitle ? m_pTreeTitle->GetBestSize().GetHeight() : 0;
    in.bWideToolsWindow = WideToolsWindow();
    in.nSidePanelWidth = m_nSidePanelWidth;
    in.dPreviewWidth = m_dPreviewWidth;
    in.dEditPanelsHeight = m_dEditPanelsHeight;
    if (m_pNotebook && m_pSashNotebook && m_pNotebookPanel)
    {
        int nLeastW = 0, nLeastH = 0;
        tNativeContentLeastSize(m_pNotebook, nLeastW, nLeastH);
        // The sash window's borders around the notebook's panel.
        const int nBorder =
            std::max(0, m_pSashNotebook->GetSize().GetWidth() - m_pNotebookPanel->GetSize().GetWidth());
        in.nLeastNotebookWidth = nLeastW > 0 ? nLeastW + nBorder : 0;
    }
    return in;
}

void CSection::UpdateLayout()
{
    // The toolkit sizes a new child 20 by 20 before the frame places it;
    // laying that out would cut the stored entry-list width to fit and keep
    // the cut value.
    const wxSize client = GetClientSize();
    if (client.GetWidth() <= 20 && client.GetHeight() <= 20)
        return;
    const tsSectionLayout layout = tComputeSectionLayout(GetLayoutInput());
    if (layout.bCompactLayout != m_bCompactLayout)
        m_bRefreshPreview = true;
    m_bCompactLayout = layout.bCompactLayout;
    m_nSidePanelWidth = layout.nSidePanelWidth;
    m_dEditPanelsHeight = layout.dEditPanelsHeight;
    m_dPreviewWidth = layout.dPreviewWidth;
    // Nobody sees the panes of a hidden window (a tab not selected): they
    // are placed, and its toolbars and notebook measured, when it is shown;
    // those of a window not yet built, once it is.
    if (!IsShown() || !m_bBuilt)
    {
        m_bLayoutWhenShown = true;
        return;
    }
    m_bLayoutWhenShown = false;
    ApplyLayout(layout);
    m_bRelayoutCorpusPanel = true;
    MacSmartAdaptNotebookTitlesOnSize();
}

void CSection::ApplyLayout(const tsSectionLayout& layout)
{
    const bool bPreviewMoved = !(layout.rcPreview == m_LastLayout.rcPreview);
    m_LastLayout = layout;
    auto place = [](wxWindow* pWindow, const tsPaneRect& rc)
    {
        if (pWindow && rc.bShown)
            pWindow->SetSize(rc.x, rc.y, rc.w, rc.h);
    };
    place(m_pSashEntryList, layout.rcEntryList);
    place(m_pTreeToolPanel, layout.rcToolPanel);
    place(reinterpret_cast<wxWindow*>(TreeWindow()), layout.rcTree);
    if (m_pSashNotebook)
        place(m_pSashNotebook, layout.rcNotebook);
    else
        place(m_pNotebook, layout.rcNotebook);
    place(m_pSashPreview, layout.rcPreview);
    // The preview draws itself again at each new size or place, so nothing
    // it drew at a size too small to draw in stays on screen.
    if (bPreviewMoved && m_pPreviewPanel)
    {
        m_pPreviewPanel->Layout();
        m_pPreviewPanel->Refresh();
        if (m_pHtml && m_pHtml->GetWindow())
            m_pHtml->GetWindow()->Refresh();
    }
}

void CSection::OnSize(wxSizeEvent& event)
{
    UpdateLayout();
    event.Skip();
}

void CSection::OnShown(wxShowEvent& event)
{
    event.Skip();
    if (!event.IsShown())
        return;
    EnsureBuilt();
    if (m_bLayoutWhenShown)
        UpdateLayout();
}

void CSection::OnPaintBeforeBuilt(wxPaintEvent& event)
{
    wxPaintDC dc(this);
    Unbind(wxEVT_PAINT, &CSection::OnPaintBeforeBuilt, this);
    // Not inside the paint: the build makes child windows, which are then
    // laid out and drawn over the empty window as a whole.
    CallAfter([this] {
        if (IsBuilt())
            return;
        EnsureBuilt();
        SendSizeEvent();
        Refresh();
    });
    event.Skip();
}

void CSection::OnSashEvent(wxSashEvent& event)
{
    if (event.GetDragStatus() == wxSASH_STATUS_OUT_OF_RANGE)
        return;
    const wxRect rc = event.GetDragRect();
    int cw = 0, ch = 0;
    GetClientSize(&cw, &ch);
    switch (event.GetId())
    {
    case ID_SECTION_SASH_PREVIEW:
    {
        if (!m_bCompactLayout || cw <= 0)
            return;
        const int nBase = std::max(m_nSidePanelWidth, 50);
        const double d = cw > nBase ? Clamp005095(static_cast<double>(rc.width) / (cw - nBase)) : 0.05;
        m_dPreviewWidth = d;
        tGetOptions()->SetDouble(g_sSectionSettingsPath, L"PreviewWidth", d);
        break;
    }
    case ID_SECTION_SASH_ENTRYLIST: SetSidePanelWidth(static_cast<unsigned>(std::max(0, rc.width))); break;
    case ID_SECTION_SASH_NOTEBOOK:
    {
        if (ch <= 0)
            return;
        if (!m_bCompactLayout && m_pTree)
            ch -= ch / 3;
        if (ch <= 0)
            return;
        tGetOptions()->SetDouble(g_sSectionSettingsPath, L"EditPanelsHeight",
                                 Clamp005095(static_cast<double>(rc.height) / ch));
        break;
    }
    default: break;
    }
}

void CSection::SetSidePanelWidth(unsigned nWidth)
{
    m_nSidePanelWidth = static_cast<int>(std::max(std::min(nWidth, 1000000000u), 20u));
    tGetOptions()->SetInt(g_sSectionSettingsPath, L"SidePanelWidth", static_cast<unsigned>(m_nSidePanelWidth));
}

int tFittedSidePanelWidth(int nWidestText, bool bTermbase, int nWindowWidth)
{
    // The row's text margins; a termbase's first column is 50 narrower
    // than the panel.
    const int nWanted = nWidestText + 24 + (bTermbase ? 50 : 0);
    const int nMost = std::max(kDefaultSidePanelWidth, nWindowWidth / 4);
    return std::min(nMost, std::max(kDefaultSidePanelWidth, nWanted));
}

namespace
{
// Whether the text's width in pixels is at most one more than the widths of
// its characters measured alone, plus one for each: scripts whose shaping
// only kerns and joins ligatures, without combining marks or joining forms.
bool tWidthBoundedByCharacters(const wxString& s)
{
    for (const wchar_t* p = s.wc_str(); *p; ++p)
    {
        const unsigned u = static_cast<unsigned>(*p);
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || (u >= 0x300 && u < 0x370) || u >= 0x483)
            return false;
    }
    return true;
}
}

int tWidestTextWidth(const wxWindow* pWindow, const std::vector<wxString>& asTexts)
{
    if (!pWindow)
        return 0;
    // Measuring costs about the same per text however it is done, so only
    // texts that could be the widest are measured: each simple text's width
    // is bounded from its characters' widths, kept per font for the process.
    static auto* s_pCharWidths = new std::map<wxString, std::map<wchar_t, int>>;
    const wxFont font = pWindow->GetFont();
    std::map<wchar_t, int>& mapWidths =
        (*s_pCharWidths)[font.GetNativeFontInfoDesc() + wxString::Format(" %d", pWindow->GetDPI().y)];
    auto charWidth = [&](wchar_t c) {
        auto it = mapWidths.find(c);
        if (it == mapWidths.end())
            it = mapWidths.emplace(c, pWindow->GetTextExtent(wxString(c)).GetWidth()).first;
        return it->second;
    };
    int nWidest = 0;
    std::vector<std::pair<long, size_t>> aBounded;
    for (size_t i = 0; i < asTexts.size(); ++i)
    {
        const wxString& s = asTexts[i];
        if (s.empty())
            continue;
        if (!tWidthBoundedByCharacters(s))
        {
            nWidest = std::max(nWidest, pWindow->GetTextExtent(s).GetWidth());
            continue;
        }
        long nBound = 1;
        for (const wchar_t* p = s.wc_str(); *p; ++p)
            nBound += charWidth(*p) + 1;
        aBounded.emplace_back(nBound, i);
    }
    std::sort(aBounded.begin(), aBounded.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [nBound, i] : aBounded)
    {
        if (nBound <= nWidest)
            break;
        nWidest = std::max(nWidest, pWindow->GetTextExtent(asTexts[i]).GetWidth());
    }
    return nWidest;
}

void CSection::FitSidePanelToRows()
{
    if (m_bSidePanelFitted || m_apSorted.empty())
        return;
    m_bSidePanelFitted = true;
    auto* pList = dynamic_cast<CWQListCtrl*>(m_pEntryList);
    const int nStored = ReadIntSetting(L"SidePanelWidth", 0);
    if (!pList || (nStored > 0 && nStored != kDefaultSidePanelWidth))
        return;
    // The first rows stand for the rest: measuring them all would cost a
    // large list's opening.
    const long nRows = static_cast<long>(std::min<size_t>(m_apSorted.size(), 500));
    std::vector<wxString> asRows;
    asRows.reserve(static_cast<size_t>(nRows));
    for (long i = 0; i < nRows; ++i)
        asRows.push_back(pList->OnGetItemText(i, 0));
    int nWidest = tWidestTextWidth(pList, asRows);
    // The section may not be laid out yet: the window it fills is.
    wxWindow* pTop = wxGetTopLevelParent(this);
    const wxSize window = pTop ? pTop->GetClientSize() : GetClientSize();
    const int nWindow = window.GetWidth();
    // A list longer than about half the window shows a vertical scroll bar,
    // which would cover the last letters of its widest rows.
    if (static_cast<long>(m_apSorted.size()) * (pList->GetCharHeight() + 4) > window.GetHeight() / 2)
        nWidest += wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, pList);
    const int nWidth = tFittedSidePanelWidth(nWidest, pList->IsTermbase(), nWindow);
    vkLog(L"SECTION: entry list fitted to %d (widest row and scroll bar %d, window %d)", nWidth, nWidest, nWindow);
    if (nWidth == m_nSidePanelWidth)
        return;
    m_nSidePanelWidth = nWidth;
    if (pList->IsTermbase() && pList->GetColumnCount() > 0)
        pList->SetColumnWidth(0, tEntryListColumn0Width(ReadIntSetting(L"EntryListWidthCol0", 0), nWidth));
    else if (pList->GetColumnCount() > 0)
        pList->SetColumnWidth(0, std::max(320, nWidest + 16));
    UpdateLayout();
}

void CSection::OnOptionChanged(const std::wstring& sPath, const std::wstring& sName, const wchar_t* sValue)
{
    if (sPath != g_sSectionSettingsPath)
        return;
    if (sName == L"SidePanelWidth")
    {
        long n = 0;
        if (!ParseInt(sValue, n) || n <= 0)
            return;
        m_nSidePanelWidth = static_cast<int>(std::min(10000L, std::max(20L, n)));
        UpdateLayout();
    }
    else if (sName == L"PreviewWidth")
    {
        m_dPreviewWidth = Clamp005095(tGetOptions()->GetDouble(g_sSectionSettingsPath, L"PreviewWidth", 0.55));
        UpdateLayout();
    }
    else if (sName == L"EditPanelsHeight")
    {
        m_dEditPanelsHeight =
            Clamp005095(tGetOptions()->GetDouble(g_sSectionSettingsPath, L"EditPanelsHeight", 0.6));
        UpdateLayout();
    }
}

void CSection::OnEntryListWidthDec(wxCommandEvent&)
{
    tLogUsage("ui", "OnEntryListWidthDec");
    if (m_nSidePanelWidth >= 21)
        SetSidePanelWidth(static_cast<unsigned>(m_nSidePanelWidth - 1));
}

void CSection::OnEntryListWidthInc(wxCommandEvent&)
{
    tLogUsage("ui", "OnEntryListWidthInc");
    SetSidePanelWidth(static_cast<unsigned>(m_nSidePanelWidth + 1));
}

void CSection::OnEntryListColumnUserResized(wxListEvent& event)
{
    vkLog(L"OnEntryListColumnUserResized");
    const int nColumn = event.GetColumn();
    if (m_pEntryList && nColumn >= 0 && nColumn < m_pEntryList->GetColumnCount())
    {
        const std::wstring sName = L"EntryListWidthCol" + std::to_wstring(nColumn);
        const int nWidth = m_pEntryList->GetColumnWidth(nColumn);
        tcOptions* pOptions = tGetOptions();
        if (!pOptions->PropertyExists(g_sSectionSettingsPath, sName))
            pOptions->AddProperty(tTYPE_INTEGER, g_sSectionSettingsPath, sName, L"0");
        pOptions->SetInt(g_sSectionSettingsPath, sName, static_cast<unsigned>(nWidth));
    }
    event.Skip();
}

namespace
{
// The pane's sizer gives the entry list all the height the other controls
// leave; the two small lists keep only a few rows of their font.
void tFitSmallList(wxListCtrl* pList, int nLines)
{
    if (pList)
        pList->SetMinSize(wxSize(-1, nLines * (pList->GetCharHeight() + 6) + 4));
}

// The rows take the entry list's font; the heading keeps the interface's,
// in which it fits the side panel's default width.
void tKeepHeadingFont(wxListCtrl* pList)
{
    if (!pList)
        return;
    for (wxWindow* pChild : pList->GetChildren())
        if (static_cast<void*>(pChild) == static_cast<void*>(pList->m_headerWin))
        {
            pChild->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
            pChild->Refresh();
        }
}
}

void CSection::OnFontsChanged()
{
    // Before the options are loaded there is no font to apply.
    if (!g_Options.m_aUIConfig.empty())
    {
        const tsUIConfig cfg = GetUIConfig(g_Options, g_guidUIItemEntryList);
        const int nSize = std::max(1, static_cast<int>(cfg.m_fSize));
        wxFont font(nSize, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, cfg.m_sFont,
                    wxFont::GetDefaultEncoding());
        if (font.IsOk())
        {
            if (m_pEntryList)
                m_pEntryList->SetFont(font);
            if (m_pBilingualRefs)
            {
                m_pBilingualRefs->SetFont(font);
                tKeepHeadingFont(m_pBilingualRefs);
            }
            if (m_pMRUList)
                m_pMRUList->SetFont(font);
        }
    }
    // The references list shows its heading and two rows, the recent
    // entries three rows.
    tFitSmallList(m_pBilingualRefs, 3);
    tFitSmallList(m_pMRUList, 3);
    // The entry list keeps room for three rows and both its scroll bars.
    if (m_pEntryList)
        m_pEntryList->SetMinSize(wxSize(-1, 3 * (m_pEntryList->GetCharHeight() + 6) + 4 +
                                                wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, m_pEntryList)));
    // A window not yet laid out lays the pane out when it is first placed:
    // a layout now, at the default size, would be thrown away.
    if (m_pEntryListPanel && m_LastLayout.rcEntryList.bShown)
        LayOutEntryListPane();
}

void CSection::OnInterfaceLanguageChanged()
{
    static const char* const asKeys[] = {"F1_ATTRIBUTES", "F2_ATTRIBUTES", "F3_SEARCH", "F4_FORMAT", "F5_FILTER"};
    for (size_t i = 0; m_pNotebook && i < 5 && i < m_pNotebook->GetPageCount(); ++i)
        m_pNotebook->SetPageText(i, tLocText(asKeys[i]));
    static const struct
    {
        const wchar_t* sName;
        const char* sKey;
    } aButtons[] = {{L"entry/delete", "SECTION_ENTRY_DELETE"}, {L"entry/new", "SECTION_ENTRY_NEW"}};
    for (const auto& b : aButtons)
        if (wxButton* pButton = dynamic_cast<wxButton*>(m_ControlMap.GetControlByName(b.sName)))
            pButton->SetLabel(ProcessButtonString(tLocText(b.sKey)));
}

void CSection::MacSmartAdaptNotebookTitlesOnSize()
{
    if (!m_pNotebook)
        return;
    static const char* const asKeys[] = {"F1_ATTRIBUTES", "F2_ATTRIBUTES", "F3_SEARCH",
                                         "F4_FORMAT",     "F5_FILTER",     "F6_CORPUS"};
    static const wchar_t* const asShort[] = {L"F1", L"F2", L"F3", L"F4", L"F5", L"F6"};
    const bool bLong = m_pNotebook->GetSize().GetWidth() >= 400;
    for (size_t i = 0; i < 6 && i < m_pNotebook->GetPageCount(); ++i)
    {
        const wxString sTitle = bLong ? wxString(GetMacNotebookTitle(tLocText(asKeys[i]))) : wxString(asShort[i]);
        if (m_pNotebook->GetPageText(i) != sTitle)
            m_pNotebook->SetPageText(i, sTitle);
    }
}

// Page commands ---------------------------------------------------------------------

void CSection::SelectNotebookPage(int nPage, bool bFocus)
{
    if (!m_pNotebook || nPage < 0 || static_cast<size_t>(nPage) >= m_pNotebook->GetPageCount())
        return;
    BuildNotebookPage(static_cast<size_t>(nPage));
    m_pNotebook->SetSelection(static_cast<size_t>(nPage));
    if (bFocus)
        m_pNotebook->SetFocus();
}

void CSection::OnNotebookPage0(wxCommandEvent&) { SelectNotebookPage(0, true); }
void CSection::OnNotebookPage1(wxCommandEvent&) { SelectNotebookPage(1, false); }
void CSection::OnNotebookPage2(wxCommandEvent&)
{
    SelectNotebookPage(2, false);
    if (SearchPage())
        SearchPage()->OnSelected();
}
void CSection::OnNotebookPage3(wxCommandEvent&)
{
    SelectNotebookPage(3, false);
    if (CFormat* pFormat = FormatPage())
        pFormat->OnSelected();
}
void CSection::OnNotebookPage4(wxCommandEvent&) { SelectNotebookPage(4, false); }
void CSection::OnNotebookPage5(wxCommandEvent&)
{
    SelectNotebookPage(5, false);
    // The page is built by selecting it; a closing window has none.
    if (m_pCorpusSearch)
        m_pCorpusSearch->OnSelected();
}

void CSection::OnNotebookPage6(wxCommandEvent&)
{
    if (HasNotebookPage(6))
        SelectNotebookPage(6, false);
}

void CSection::SetSelectedTab(wxWindow* pPanel, bool bFocus)
{
    if (!m_pNotebook || !pPanel)
        return;
    for (size_t i = 0; i < m_pNotebook->GetPageCount(); ++i)
        if (m_pNotebook->GetPage(i) == pPanel)
        {
            SelectNotebookPage(static_cast<int>(i), bFocus);
            return;
        }
}
