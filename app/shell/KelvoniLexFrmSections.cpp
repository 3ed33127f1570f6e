// The frame's section windows: creating them for a document, the tab strip,
// the layout, the selected section and the three view arrangements.
#include "shell/KelvoniLexFrm.h"
#include "services/vkUsageLog.h"

#include "services/vkFrameCommands.h"
#include "services/vkTabs.h"
#include "services/vkWindowList.h"

#include "section/Section.h"
#include "section/vkOpeningWork.h"
#include "menus/StartPage.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkDictionary.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "settings/vkConfig.h"
#include "services/vkEntryHelpers.h"
#include "settings/vkOptions.h"
#include "services/vkLoadGuards.h"

#include <wx/dcclient.h>
#include <wx/fileconf.h>
#include <wx/sizer.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <algorithm>
#include <memory>


namespace
{
// Builds a window for each section of a document, enters it in the shared window list and arranges
// the list as tabs, as columns or as one window filling the frame. OnSectionsChanged is the full
// rebuild: it destroys the old windows, refills g_App.aSections, creates new windows and lays them
// out last. While all sections have windows, a section's index serves as tab index, list index and
// g_App.nSelectedSection alike, so list order matters. Whether m_pTabs is set tells the layout if
// tabs are on screen; m_bTabbedMode is only the preference for two-section documents. Keyboard
// focus decides which window counts as selected.
constexpr int kFirstSectionWindowID = 15999;

// The document must not be null. One without sections is tested first, so it still gets a window,
// which CreateSectionWindows hangs on the dictionary node.
bool tIsOneWindowDocument(tcDocument* pDoc)
{
    return pDoc->GetNumSections() == 0 || tIsXLIFFDocument(pDoc) || tIsTMXDocument(pDoc);
}

// Counts the dictionary's sections, with a missing document or dictionary counting as 0, so
// callers can pass g_App.GetCurrentDoc() unchecked.
int tDictSections(tcDocument* pDoc)
{
    tcDictionary* pDict = pDoc ? pDoc->GetDictionary() : nullptr;
    return pDict ? pDict->GetNumSections() : 0;
}

CSection* tAsSection(CWQWindow* p)
{
    return p && p->GetWindowType() == WQWINDOW_SECTION ? dynamic_cast<CSection*>(p) : nullptr;
}

// The registered window that holds the focus or contains the focused
// control; null when none does.
CWQWindow* tFocusedWQWindow()
{
    wxWindow* pFocus = wxWindow::FindFocus();
    if (!pFocus)
        return nullptr;
    // Climbs from the focused control through its parents for each registered window, so focus
    // deep inside a section still finds that section's window.
    for (uint32_t i = 0; i < tGetNumWQWindows(); ++i)
        for (wxWindow* p = pFocus; p; p = p->GetParent())
            if (p == tPeekWQWindow(i))
                return tPeekWQWindow(i);
    return nullptr;
}
}

// The strip is 1.8 times the font's pixel height, cut to a whole number and never under 28: an 18
// pixel font gives 32, a 12 pixel one would give 21 and so gets 28. An invalid font also ends at
// 28.
int CFrameWindow::TabHeight() const
{
    const wxFont font = m_pTabs ? m_pTabs->GetFont() : GetFont();
    const int nPixel = font.IsOk() ? font.GetPixelSize().y : 0;
    const int h = static_cast<int>(nPixel * 1.8);
    return h >= 28 ? h : 28;
}

void CFrameWindow::CreateSectionWindows(tcDocument* pDoc)
{
    tcDebugInfo debug("CreateSectionWindows");
    if (!pDoc)
        return;
    // Three or more sections always get tabs, exactly two only when the preference asks for them,
    // fewer never.
    const bool bTabs = tDictSections(pDoc) > 2 || (tDictSections(pDoc) == 2 && m_bTabbedMode);
    const bool bOneWindow = tIsOneWindowDocument(pDoc);
    // The count the list will have once the windows below are added; the stored selection is
    // checked against it before they exist.
    const uint32_t nWindows = tGetNumWQWindows() + (bOneWindow ? 1u : static_cast<uint32_t>(pDoc->GetNumSections()));
    // The window to select is known before the windows exist: in tabbed
    // mode the others are made hidden instead of hidden after they showed.
    long nStored = 0;
    wxString sPath;
    // The order of the tests matters: sPath is filled by the call in the middle and read only when
    // the whole condition holds.
    const bool bStored =
        nWindows > 0 && g_pConfig && tGetPerDatasourceConfigPath(sPath) && pDoc->GetNumSections() >= 2;
    if (bStored)
        nStored = g_pConfig->Read(sPath + "/SelectedSection", 0L);
    const uint32_t nFirstNew = tGetNumWQWindows();
    // The cast turns a negative stored value into a huge one, so -1 fails the range test just as
    // an index past the end does, and both fall back to window 0.
    const int nWillSelect = bStored && static_cast<unsigned long>(nStored) < nWindows ? static_cast<int>(nStored) : 0;
    auto isHidden = [&](uint32_t nIndex) { return bTabs && nIndex != static_cast<uint32_t>(nWillSelect); };
    // The returned guard has to be kept in a local until the window is constructed; dropped at
    // once, it would end before the constructor runs. The window to be selected gets a null guard.
    auto hiddenUnlessSelected = [&](uint32_t nIndex) {
        return isHidden(nIndex) ? std::make_unique<tcHiddenWQWindowCreation>() : nullptr;
    };
    // The document work of every window shown runs while the windows are
    // made; a hidden one, or one left until it is drawn, does its own when
    // it is built.
    if (!bOneWindow && !tWQWindowBuildsDeferred())
        for (int i = 0; i < pDoc->GetNumSections(); ++i)
            if (!isHidden(nFirstNew + static_cast<uint32_t>(i)))
                CSection::StartOpeningWorkFor(pDoc, pDoc->GetSection(i));
    if (bOneWindow)
    {
        auto hidden = hiddenUnlessSelected(nFirstNew);
        tAddWQWindow(new CSection(this, kFirstSectionWindowID, pDoc, static_cast<tcNode*>(pDoc->GetDictionary())));
    }
    else
        for (int i = 0; i < pDoc->GetNumSections(); ++i)
        {
            auto hidden = hiddenUnlessSelected(nFirstNew + static_cast<uint32_t>(i));
            // IDs follow the section index, so the third section's window gets 15999 + 2 = 16001.
            // ToggleExpandedView uses the same numbering when it brings windows back.
            tAddWQWindow(new CSection(this, kFirstSectionWindowID + i, pDoc, pDoc->GetSection(i)));
        }
    tDropOpeningWork();
    wxStopWatch watch;
    int nSelected = 0;
    if (tGetNumWQWindows() > 0)
    {
        // Tested again, this time against the windows that really are in the list, because
        // tPeekWQWindow is called with this index and its result is used unchecked.
        if (bStored && static_cast<unsigned long>(nStored) < tGetNumWQWindows())
            nSelected = static_cast<int>(nStored);
        g_App.SetSelectedSection(nSelected);
        CWQWindow* pSelected = tPeekWQWindow(static_cast<uint32_t>(nSelected));
        pSelected->SetFocus();
        if (bTabs)
        {
            // Goes over the whole list and not just the new windows, so that one registered
            // earlier does not stay visible beside the selected one.
            for (uint32_t i = 0; i < tGetNumWQWindows(); ++i)
                if (tPeekWQWindow(i) != pSelected)
                    tPeekWQWindow(i)->Hide();
            pSelected->Raise();
            pSelected->Refresh();
            pSelected->SetFocus();
        }
    }
    g_nSectionsAwaitingFirstIdle = pDoc->GetNumSections();
    vkLog(L"Load time SetSelectedSection(0): %d ms", static_cast<int>(watch.Time()));
    if (bTabs)
    {
        // CreateTabs overwrites m_pTabs without destroying what it pointed to, so an existing
        // strip has to go first. With no strip this call does nothing.
        DeleteTabs();
        CreateTabs(nSelected);
    }
}

// Takes windows from the front until the list is empty. Each is told it is closing while still
// registered, then leaves the list, then is destroyed, so the list never holds a destroyed window.
// The tab strip goes first, so no tab change can arrive while the windows disappear.
void CFrameWindow::DestroySectionWindows()
{
    DeleteTabs();
    while (tGetNumWQWindows() > 0)
    {
        CWQWindow* p = tPeekWQWindow(0);
        p->OnWindowClosing();
        tRemoveWQWindow(p);
        p->Destroy();
    }
    // Otherwise UpdateSelectedWindow would compare against a destroyed window, and a new one at
    // the same address would look unchanged.
    m_pHighlightedWindow = nullptr;
}

void CFrameWindow::DeleteTabs()
{
    tcDebugInfo debug("DeleteTabs");
    if (!m_pTabs)
        return;
    // The listener captures this frame and is detached before the strip is destroyed. Clearing
    // m_pTabs afterwards matters as much, since the layout and the view switches test it to learn
    // whether tabs are shown.
    m_pTabs->RemoveListener(m_TabListener);
    m_TabListener.reset();
    m_pTabs->Destroy();
    m_pTabs = nullptr;
}

// Labels come from the current document in section order, so a tab's number is its section's
// index. The caller must have removed an earlier strip.
void CFrameWindow::CreateTabs(int nSelected)
{
    tcDebugInfo debug("CreateTabs");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    std::vector<std::wstring> asLabels;
    const int nSections = pDoc ? pDoc->GetNumSections() : 0;
    for (int i = 0; i < nSections; ++i)
    {
        asLabels.push_back(GetTabTitle(i));
        vkLog(L"Tab title: %s", asLabels.back().c_str());
    }
    wxFont font = GetFont();
    const int nHeight = [&] {
        const int nPixel = font.IsOk() ? font.GetPixelSize().y : 0;
        const int h = static_cast<int>(nPixel * 1.8);
        return h >= 28 ? h : 28;
    }();
    // Only a starting size: PositionWindows later stretches the strip to the full width it is
    // given.
    const int nWidth = GetSize().x - 20;
    vkLog(L"Tab configured font size / height: %f %d; Tab size: %d,%d",
          font.IsOk() ? static_cast<double>(font.GetPointSize()) : 0.0, font.IsOk() ? font.GetPixelSize().y : 0,
          nWidth, nHeight);
    m_pTabs = new CTabs(this, wxPoint(0, 0), wxSize(nWidth, nHeight));
    m_pTabs->SetFont(font);
    m_pTabs->InitTabs(asLabels, nSelected);
    // Added after InitTabs, so setting up the labels and the first selection cannot call
    // OnSelectedTabChanged.
    m_TabListener = m_pTabs->AddListener([this](int nOld, int nNew) { OnSelectedTabChanged(nOld, nNew); });
}

void CFrameWindow::RepositionWindows(const wxSize& size)
{
    PositionWindows(size.x, size.y);
}

// Chooses the arrangement from the window count and m_pTabs alone: one window fills the area,
// tabbed windows share the space below the strip, others stand in columns, and with no windows the
// start page is sized instead.
void CFrameWindow::PositionWindows(int nWidth, int nHeight)
{
    tcDebugInfo debug("PositionWindows");
    // Detaches the items but keeps their windows alive. Without it the start page, added again at
    // the end of each layout, would be in the sizer twice.
    if (GetSizer())
        GetSizer()->Clear(false);
    if (m_pTabs)
    {
        m_pTabs->SetSize(m_pTabs->GetPosition().x, m_pTabs->GetPosition().y, nWidth, TabHeight());
        m_pTabs->Refresh();
    }
    const uint32_t n = tGetNumWQWindows();
    if (n > 0)
    {
        if (n == 1)
            tPeekWQWindow(0)->SetSize(0, 0, nWidth, nHeight);
        else if (m_pTabs)
        {
            int h = m_pTabs->GetSize().y;
            if (h < 28)
                h = 28;
            // Hidden windows get the same rectangle as the shown one, so a tab change needs no new
            // layout. The height stops at 0 when the frame is lower than the strip.
            for (uint32_t i = 0; i < n; ++i)
                tPeekWQWindow(i)->SetSize(0, h, nWidth, std::max(0, nHeight - h));
        }
        else
        {
            // The last column takes the remainder of the division. With a width of 1001 and two
            // windows, c is 500: the first starts at 2 and is 496 wide, the second starts at 502
            // and is 497 wide. The margin of 2 pixels leaves room for the frames
            // UpdateSelectedWindow draws.
            const int c = nWidth / static_cast<int>(n);
            for (uint32_t i = 0; i < n; ++i)
            {
                const int w = i + 1 == n ? nWidth - c * static_cast<int>(n - 1) - 4 : c - 4;
                tPeekWQWindow(i)->SetSize(c * static_cast<int>(i) + 2, 2, std::max(0, w), std::max(0, nHeight - 4));
            }
        }
        // Forced, because the frames must be redrawn at the new positions even though the focused
        // window is the same.
        UpdateSelectedWindow(true, nullptr);
    }
    else if (m_pStartPage)
    {
        m_pStartPage->SetSize(nWidth, nHeight);
        m_pStartPage->Move(0, 0);
        tFitHTMLChildToClient(static_cast<CStartPage*>(m_pStartPage));
        if (GetSizer())
            GetSizer()->Add(m_pStartPage, 1, wxALL | wxFIXED_MINSIZE, 32);
    }
}

// Takes the focused window as the selected one and brings the section index, menu states and
// frames in line with it. Unless forced, it stops when that window is unchanged. With the focus
// outside all registered windows, the section index stays as it was and both frames turn grey.
void CFrameWindow::UpdateSelectedWindow(bool bForce, wxDC* pDC)
{
    tcDebugInfo debug("UpdateSelectedWindow");
    CWQWindow* w = GetSelectedWindow();
    if (!bForce && w == m_pHighlightedWindow)
        return;
    if (CSection* pSection = tAsSection(w))
        if (tcNode* pNode = pSection->GetSectionNode())
        {
            const int n = pNode->FindOurIndex();
            g_App.SetSelectedSection(n < 0 ? 0 : n);
        }
    UpdateEntryMenuStates();
    m_pHighlightedWindow = w;
    const uint32_t n = tGetNumWQWindows();
    // Only an empty frame and two windows side by side draw here: a device
    // context costs the toolkit a drawing surface, which tabs and a single
    // window would make for nothing on every layout.
    if (n != 0 && (n != 2 || m_pTabs))
        return;
    // Holds the frame's own device context until the method returns; it stays empty when the
    // caller supplied one.
    std::unique_ptr<wxClientDC> pOwn;
    if (!pDC)
    {
        pOwn = std::make_unique<wxClientDC>(this);
        pDC = pOwn.get();
    }
    // With a transparent brush DrawRectangle draws just the outline; a filled one would paint over
    // the area of the section windows.
    pDC->SetBrush(*wxTRANSPARENT_BRUSH);
    if (n == 0)
        pDC->Clear();
    else
    {
        const int oy = GetClientAreaOrigin().y;
        for (uint32_t i = 0; i < n; ++i)
        {
            CWQWindow* p = tPeekWQWindow(i);
            const wxPoint pos = p->GetPosition();
            const wxSize size = p->GetSize();
            pDC->SetPen(p == w ? *wxBLUE_PEN : *wxMEDIUM_GREY_PEN);
            // Two nested outlines, 1 and 2 pixels outside the window, make a frame two pixels
            // thick. For a window at x = 2 they start at x = 1 and x = 0.
            pDC->DrawRectangle(pos.x - 1, pos.y + oy - 1, size.x + 2, size.y + 2);
            pDC->DrawRectangle(pos.x - 2, pos.y + oy - 2, size.x + 4, size.y + 4);
        }
    }
}

CSection* CFrameWindow::GetSelectedSectionWindow()
{
    const int nSelected = g_App.nSelectedSection;
    // OnSectionsChanged sets the index to -1 while it replaces the windows; the cast below would
    // turn that into a huge index.
    if (nSelected < 0)
        return nullptr;
    return tAsSection(tGetWQWindowOfType(static_cast<uint32_t>(nSelected), WQWINDOW_SECTION));
}

tcNode* CFrameWindow::GetSelectedSection()
{
    // Only its node is wanted: a window not yet built stays so.
    const int nSelected = g_App.nSelectedSection;
    if (CSection* p =
            nSelected >= 0 ? tAsSection(tPeekWQWindowOfType(static_cast<uint32_t>(nSelected), WQWINDOW_SECTION))
                           : nullptr)
        return p->GetSectionNode();
    // With no section window at the selected index, the dictionary's first language stands in;
    // null is left for a document without one.
    tcDocument* pDoc = g_App.GetCurrentDoc();
    tcDictionary* pDict = pDoc ? pDoc->GetDictionary() : nullptr;
    return pDict && pDict->GetNumSections() > 0 ? pDict->GetLanguage(0) : nullptr;
}

tcNode* CFrameWindow::GetCurrentLanguage()
{
    return GetSelectedSection();
}

CWQWindow* CFrameWindow::GetSelectedWindow()
{
    return tFocusedWQWindow();
}

// Finds the first section window whose node is an ancestor of the given one. The window of a
// one-window document hangs on the dictionary, so nodes below the dictionary lead to it.
CSection* CFrameWindow::GetSectionWindow(tcNode* pNode)
{
    if (!pNode)
        return nullptr;
    for (uint32_t i = 0; i < tGetNumWQWindows(); ++i)
        if (CSection* p = tAsSection(tPeekWQWindow(i)))
            if (p->GetSectionNode() && pNode->IsDescendantOf(p->GetSectionNode()))
            {
                // Only the window asked for: the others stay as they are.
                p->EnsureBuilt();
                return p;
            }
    return nullptr;
}

tiSectionFace* CFrameWindow::GetSelectedSectionFace()
{
    return tSectionFace(GetSelectedSectionWindow());
}

tiSectionFace* CFrameWindow::GetSectionFace(tcNode* pNode)
{
    return tSectionFace(GetSectionWindow(pNode));
}

CSection* CFrameWindow::GetLanguageWindow(tcNode* pLanguage)
{
    return GetSectionWindow(pLanguage);
}

void CFrameWindow::SetSelectedTabBySectionWindow(CSection* w)
{
    tcDebugInfo debug("SetSelectedTabBySectionWindow");
    if (!w || tFocusedWQWindow() == w)
        return;
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc || !m_pTabs)
        return;
    if (!((m_bTabbedMode && pDoc->GetNumSections() >= 1) || tDictSections(pDoc) >= 3))
        return;
    // Looks the section up by its node, because the position in the document is the tab's number,
    // as CreateTabs made the labels in that order.
    for (int i = 0; i < pDoc->GetNumSections(); ++i)
        if (pDoc->GetSection(i) == w->GetSectionNode())
        {
            m_pTabs->SetSelection(i, true);
            return;
        }
}

// The new tab's number is used directly as section index and as window index. The old number is
// not needed, since all windows but the new one are hidden.
void CFrameWindow::OnSelectedTabChanged(int, int nNew)
{
    tcDebugInfo debug("OnSelectedTabChanged");
    vkLog(L"OnSelectedTabChanged");
    if (tGetNumWQWindows() >= 2)
    {
        g_App.SetSelectedSection(nNew);
        // Built before it shows, as a window made hidden was: shown first,
        // its controls would be sized before the window is placed.
        if (CWQWindow* p = tGetWQWindow(static_cast<uint32_t>(nNew)))
        {
            if (m_pTabs)
            {
                // The new window appears before the others are hidden, so the area is not left
                // empty in between, and it is visible by the time it is given the focus.
                p->Raise();
                p->Show();
                for (uint32_t i = 0; i < tGetNumWQWindows(); ++i)
                    if (tPeekWQWindow(i) != p)
                        tPeekWQWindow(i)->Hide();
            }
            p->SetFocus();
            if (m_pTabs)
                m_pTabs->SetSelection(nNew, false);
        }
    }
    UpdateEntryMenuStates();
}

// The steps depend on their order: old windows go before the section list is emptied, the list is
// refilled before new windows are made, and the layout comes last because CreateSectionWindows
// places nothing. Without a current document the existing windows stay.
void CFrameWindow::OnSectionsChanged()
{
    tcDebugInfo debug("OnSectionsChanged");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc)
        return;
    DestroySectionWindows();
    g_App.SetSelectedSection(-1);
    g_App.aSections.clear();
    if (tIsOneWindowDocument(pDoc))
        g_App.aSections.push_back(tcSection{});
    else
        for (int i = 0; i < pDoc->GetNumSections(); ++i)
        {
            tcSection section;
            // Null for a section whose node is not a tcLanguage; the entry is still added, so the
            // entries keep the document's numbering.
            section.pLanguage = dynamic_cast<tcLanguage*>(pDoc->GetSection(i));
            g_App.aSections.push_back(section);
        }
    CreateSectionWindows(pDoc);
    UpdateMenuStates(true);
    UpdateDatasourceName();
    RepositionWindows(GetClientSize());
}

void CFrameWindow::UpdateTabTitles()
{
    tcDebugInfo debug("UpdateTabTitles");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc || !m_pTabs)
        return;
    std::vector<std::wstring> asLabels;
    for (int i = 0; i < pDoc->GetNumSections(); ++i)
        asLabels.push_back(GetTabTitle(i));
    m_pTabs->UpdateTabLabels(asLabels);
}

// Joins number, name and language: index 0 with the name "English" and the language "en" gives "1.
// English [en]". Missing parts are left out, and an index out of range gives an empty string.
std::wstring CFrameWindow::GetTabTitle(int i)
{
    tcDebugInfo debug("GetTabTitle");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc || i < 0 || i >= pDoc->GetNumSections())
        return std::wstring();
    tcNode* pSection = pDoc->GetSection(i);
    std::wstring s = std::to_wstring(i + 1) + L". ";
    if (pSection)
    {
        if (const wchar_t* sName = pSection->GetAttributeSByID(1))
            s += sName;
        const std::wstring sLang = tGetXMLLang(pSection);
        if (!sLang.empty())
            s += L" [" + sLang + L"]";
    }
    return s;
}

void CFrameWindow::SwitchFromTabbedViewToSideBySide()
{
    tcDebugInfo debug("SwitchFromTabbedViewToSideBySide");
    if (tDictSections(g_App.GetCurrentDoc()) != 2 || !m_pTabs)
        return;
    // The strip has to be gone before the layout, as PositionWindows makes columns only when
    // m_pTabs is null. The preference m_bTabbedMode is not touched.
    DeleteTabs();
    for (uint32_t i = 0; i < tGetNumWQWindows(); ++i)
        tGetWQWindow(i)->Show();
    RepositionWindows(GetClientSize());
}

void CFrameWindow::SwitchFromSideBySideToTabbed()
{
    tcDebugInfo debug("SwitchFromSideBySideToTabbed");
    if (tDictSections(g_App.GetCurrentDoc()) != 2 || m_pTabs || tGetNumWQWindows() == 0)
        return;
    // The window in use stays visible and becomes the selected tab; when none has the focus, the
    // first one is kept.
    CWQWindow* w = tFocusedWQWindow();
    if (!w)
        w = tPeekWQWindow(0);
    for (uint32_t i = 0; i < tGetNumWQWindows(); ++i)
        if (tPeekWQWindow(i) != w)
            tPeekWQWindow(i)->Hide();
    CreateTabs(static_cast<int>(tFindWQWindowIndex(w)));
    RepositionWindows(GetClientSize());
}

// Flips the preference rather than switching it on. A two-section document follows at once; with
// three or more only the stored option changes, since those have tabs in both modes.
void CFrameWindow::SetUseTabbedView()
{
    tcDebugInfo debug("SetUseTabbedView");
    tLogUsage("ui", "SetUseTabbedView");
    vkLog(L"SetUseTabbedView");
    m_bTabbedMode = !m_bTabbedMode;
    if (tDictSections(g_App.GetCurrentDoc()) == 2)
    {
        const uint32_t n = tGetNumWQWindows();
        // ToggleExpandedView can change the view without changing the preference, so the strip may
        // already match the new value. The sections are then rebuilt; otherwise a plain switch is
        // enough.
        if (n == 2 && !m_pTabs)
        {
            if (m_bTabbedMode)
                SwitchFromSideBySideToTabbed();
            else
                OnSectionsChanged();
        }
        else if (n == 2 && m_pTabs)
        {
            if (m_bTabbedMode)
                OnSectionsChanged();
            else
                SwitchFromTabbedViewToSideBySide();
        }
        else
            OnSectionsChanged();
    }
    tGetOptions()->SetBool(L"/UserInterface", L"TabbedMode", m_bTabbedMode);
}

// Does one of two things. Two sections in tabbed mode swap between tabs and columns. Without tabs,
// the frame goes from all windows to just the focused one, or from one back to all. Other tabbed
// documents are left alone.
void CFrameWindow::ToggleExpandedView()
{
    tcDebugInfo debug("ToggleExpandedView");
    vkLog(L"ToggleExpandedView");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (tGetNumWQWindows() == 0 || !pDoc)
        return;
    wxBusyCursor busy;
    if (m_bTabbedMode && tDictSections(pDoc) == 2)
    {
        if (tGetNumWQWindows() == 2)
        {
            if (m_pTabs)
                SwitchFromTabbedViewToSideBySide();
            else
                SwitchFromSideBySideToTabbed();
        }
        else
        {
            vkLogVisibleWarning(L"Should be two windows, there are %d - recreating",
                                static_cast<int>(tGetNumWQWindows()));
            tcDebugInfo debugRecreate("ToggleExRecreate");
            OnSectionsChanged();
        }
        return;
    }
    if (m_pTabs)
        return;
    CWQWindow* w = tFocusedWQWindow();
    if (!w)
        w = tPeekWQWindow(0);
    CSection* pSection = tAsSection(w);
    if (tGetNumWQWindows() == 1)
    {
        if (pSection)
        {
            for (int d = 0; d < pDoc->GetNumSections(); ++d)
                if (pDoc->GetSection(d) != pSection->GetSectionNode())
                {
                    auto* pNew = new CSection(this, kFirstSectionWindowID + d, pDoc, pDoc->GetSection(d));
                    // Sections are visited in ascending order, so the list ends up in document
                    // order. If section 1 was the one kept, section 0 goes in at 0 and pushes it
                    // to 1; if section 0 was kept, section 1 goes in at 1, the end.
                    const uint32_t nAt = static_cast<uint32_t>(d) < tGetNumWQWindows()
                                             ? static_cast<uint32_t>(d)
                                             : tGetNumWQWindows();
                    tInsertWQWindow(nAt, pNew);
                }
            RepositionWindows(GetClientSize());
            w->SetFocus();
        }
    }
    else
    {
        if (pSection && pSection->GetSectionNode())
        {
            const int n = pSection->GetSectionNode()->FindOurIndex();
            g_App.SetSelectedSection(n < 0 ? 0 : n);
        }
        // Runs backwards so that removing a window does not shift those still to be visited; with
        // two windows i is 1, then 0.
        for (uint32_t i = tGetNumWQWindows(); i-- > 0;)
        {
            CWQWindow* p = tPeekWQWindow(i);
            if (p == w)
                continue;
            p->OnWindowClosing();
            tRemoveWQWindow(p);
            p->Destroy();
        }
        RepositionWindows(GetClientSize());
    }
    UpdateMenuStates(true);
}

// Fewer section windows than dictionary sections, such as one for two, means the others were
// closed, and the toggle brings them back. Windows hidden behind tabs are still registered and
// counted, so a complete tabbed view is not toggled.
void CFrameWindow::EnsureNotInExpandedView()
{
    tcDebugInfo debug("EnsureNotInExpandedView");
    vkLog(L"EnsureNotInExpandedView");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (pDoc && static_cast<int>(tGetNumWQWindowsOfType(WQWINDOW_SECTION)) < tDictSections(pDoc))
        ToggleExpandedView();
}
