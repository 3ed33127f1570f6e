/*
 * Turns tool clicks, page accelerators and typing in the search field into signals, so the code
 * that owns the page decides what a press does. Construction hooks the toolbar into the provider's
 * window, InitToolbar then fills it with tools, and the On… handlers emit. The global preview
 * flags are read afresh whenever tools are enabled or a format command arrives, while the
 * show-tags choice lives in the options. The handler pushed onto the page's window is the delicate
 * part: whichever of window and toolbar goes first, it must come off the chain once and be deleted
 * by the toolbar.
 */
#include "preview/vkHTMLToolbar.h"

#include "preview/vkHtmlProvider.h"

#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkLocalisation.h"
#include "settings/vkOptions.h"
#include "services/vkCommandDescMenus.h"
#include "services/vkImages.h"
#include "services/vkMenuItems.h"
#include "services/vkNativeWidget.h"
#include "services/vkIconCache.h"

#include <wx/accel.h>
#include <wx/dcmemory.h>
#include <wx/menuitem.h>
#include <wx/srchctrl.h>

#include <map>
#include <string>
#include <tuple>

extern bool g_bSmartPreview;
extern bool g_bEditPreview;

namespace
{
// Both flags are needed: with either one off, the styling tools are greyed and OnFormat ignores
// its commands.
bool tStylingOn() { return g_bSmartPreview && g_bEditPreview; }

// wxStrip_All removes the & mnemonic marks as well as the tab and the shortcut text after it,
// neither of which belongs in a tool label or tip.
wxString tStripped(const std::wstring& s) { return wxStripMenuCodes(wxString(ProcessMenuString(s)), wxStrip_All); }
wxString tToolText(const char* sKey) { return tStripped(tLocText(sKey)); }

bool tShowTags() { return tGetOptions()->GetBool(L"/Preview", L"EditInPreviewShowEditTags", true); }
}

// Without a provider or a page window it returns early: none of the handlers below is bound, and
// m_pProviderHandler stays null, which the destructor allows for.
CWQHTMLToolbar::CWQHTMLToolbar(wxWindow* pParent, CHtmlProvider* pProvider)
    : CWQToolbar(pParent), m_pProvider(pProvider)
{
    // Above a preview, room is short: the labels show as tool tips only.
    SetWindowStyleFlag(GetWindowStyleFlag() & ~wxTB_TEXT);
    tKeepNativeToolbarArrowPlaced(this);
    wxWindow* pWindow = m_pProvider ? m_pProvider->GetWindow() : nullptr;
    if (!pWindow)
        return;
    if (tStylingOn())
    {
        // The flags are read only once for this table. Switching styling off later leaves the
        // accelerators in place, which is why OnFormat checks again.
        wxAcceleratorEntry aEntries[6] = {
            wxAcceleratorEntry(wxACCEL_CTRL, 'B', ID_HTMLTB_BOLD),
            wxAcceleratorEntry(wxACCEL_CTRL, 'I', ID_HTMLTB_ITALIC),
            wxAcceleratorEntry(wxACCEL_CTRL, 'U', ID_HTMLTB_UNDERLINE),
            wxAcceleratorEntry(wxACCEL_CTRL, 'K', ID_HTMLTB_STRIKETHROUGH),
            wxAcceleratorEntry(wxACCEL_CTRL, 'R', ID_HTMLTB_SUPERSCRIPT),
            wxAcceleratorEntry(wxACCEL_CTRL, 'L', ID_HTMLTB_SUBSCRIPT),
        };
        pWindow->SetAcceleratorTable(wxAcceleratorTable(6, aEntries));
    }
    // The accelerators fire in the page's window, not in the toolbar.
    m_pProviderHandler = new wxEvtHandler;
    // Accelerators arrive as menu events. The range relies on the styling identifiers being
    // contiguous, 20002 to 20007; a new styling tool must fall inside it to be heard.
    m_pProviderHandler->Bind(wxEVT_MENU, &CWQHTMLToolbar::OnFormat, this, ID_HTMLTB_BOLD, ID_HTMLTB_SUBSCRIPT);
    pWindow->PushEventHandler(m_pProviderHandler);
    // A view that goes before the toolbar must not keep the handler pushed.
    m_pProviderHandler->Bind(wxEVT_DESTROY, [this, pWindow](wxWindowDestroyEvent& event) {
        // Destroy events also travel up from child windows, so the event object is compared. The
        // flag tells the destructor that the window pointer may no longer be used.
        if (event.GetEventObject() == pWindow && m_bHandlerPushed)
        {
            pWindow->RemoveEventHandler(m_pProviderHandler);
            m_bHandlerPushed = false;
        }
        event.Skip();
    });
    m_bHandlerPushed = true;
    m_pProviderWindow = pWindow;

    Bind(wxEVT_TOOL, &CWQHTMLToolbar::OnSearchForward, this, ID_HTMLTB_NEXT);
    Bind(wxEVT_TOOL, &CWQHTMLToolbar::OnSearchBackward, this, ID_HTMLTB_PREVIOUS);
    Bind(wxEVT_TOOL, &CWQHTMLToolbar::OnFormat, this, ID_HTMLTB_BOLD, ID_HTMLTB_SUBSCRIPT);
    Bind(wxEVT_TOOL, &CWQHTMLToolbar::OnShowTags, this, ID_HTMLTB_SHOWTAGS);
}

// The handler is taken off the window before it is deleted, as the window would otherwise pass
// events to freed memory. m_pProviderWindow is never reset, so it is valid only while
// m_bHandlerPushed is true.
CWQHTMLToolbar::~CWQHTMLToolbar()
{
    if (m_pProviderHandler)
    {
        // The view may have gone first with its parent.
        // The provider may be gone already; its window is known here.
        if (m_pProviderWindow && m_bHandlerPushed)
            m_pProviderWindow->RemoveEventHandler(m_pProviderHandler);
        delete m_pProviderHandler;
        m_pProviderHandler = nullptr;
    }
    m_Search.DisconnectAll();
    m_Bold.DisconnectAll();
    m_Italic.DisconnectAll();
    m_Underline.DisconnectAll();
    m_StrikeThrough.DisconnectAll();
    m_Superscript.DisconnectAll();
    m_Subscript.DisconnectAll();
    m_ShowTagsChanged.DisconnectAll();
}

wxBitmap CWQHTMLToolbar::Image(int nImage, const wchar_t* sFallback, const wxColour& background) const
{
    // Both 0 (not looked up yet) and -1 (no file found) fall through to the drawn text.
    if (nImage > 0 && tGetBitmap(nImage).IsOk())
        return tGetBitmap(nImage);
    // Every section window has this toolbar: draw each text once per icon
    // size and background, and let the windows share the bitmap (and the
    // toolkit's pixel buffer made from it).
    const std::tuple<int, std::wstring, wxUint32> key(m_nIconSize, sFallback, background.GetRGBA());
    // Kept to the end of the process, like the icon cache: no bitmap may go
    // in a static destructor after the toolkit.
    static auto* s_pDrawn = new std::map<std::tuple<int, std::wstring, wxUint32>, wxBitmap>;
    auto it = s_pDrawn->find(key);
    if (it != s_pDrawn->end())
        return it->second;
    wxBitmap bitmap(m_nIconSize, m_nIconSize, 32);
    {
        // The inner block ends the drawing context before the bitmap is stored and returned, since
        // a bitmap still selected into one must not be used elsewhere.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(background));
        dc.Clear();
        wxFont font(wxFontInfo(m_nIconSize >= 32 ? 14 : 8).Bold());
        dc.SetFont(font);
        dc.SetTextForeground(wxColour(40, 40, 40));
        const wxSize size = dc.GetTextExtent(sFallback);
        // Centres the text: at icon size 32, a text of 12 by 22 starts at (10, 5). A text wider
        // than the icon gets a negative start and is cut at both sides.
        dc.DrawText(sFallback, (m_nIconSize - size.x) / 2, (m_nIconSize - size.y) / 2);
    }
    s_pDrawn->emplace(key, bitmap);
    return bitmap;
}

void CWQHTMLToolbar::InitToolbar(unsigned nWidth, unsigned nHeight, const std::wstring& sKey)
{
    // The base pushes a fresh dispatch handler each time: a second set-up
    // must not leave the first one on the chain.
    if (m_pDispatchHandler)
    {
        RemoveEventHandler(m_pDispatchHandler);
        delete m_pDispatchHandler;
        m_pDispatchHandler = nullptr;
    }
    CWQToolbar::InitToolbar(nWidth, nHeight, sKey);
    // 0 means the files were never looked for. After the first set-up the number is no longer 0,
    // even for a missing file, so a repeated set-up skips the search.
    if (!m_nImgBold)
    {
        const std::wstring sSize = m_nIconSize == 32 ? L"Images/Toolbar/32/" : L"Images/Toolbar/16/";
        // The toolbar's own image folder wins; the data folder's 16 or 32 set is the second
        // choice, and -1 stands for a file in neither.
        auto tLoad = [&](const wchar_t* sFile) {
            std::wstring sPath = tPathCombineW(m_sImageFolder, sFile);
            if (!tFileExists(sPath))
                sPath = tPathCombineW(tPathCombineW(g_sDataPath.ToStdWstring(), sSize), sFile);
            return tFileExists(sPath) ? tCachedIconNumber(sPath) : -1;
        };
        m_nImgBold = tLoad(L"Bold.png");
        m_nImgItalic = tLoad(L"Italics.png");
        m_nImgUnderline = tLoad(L"Underline.png");
        m_nImgStrikethrough = tLoad(L"Strikethrough.png");
        m_nImgSuperscript = tLoad(L"Superscript.png");
        m_nImgSubscript = tLoad(L"Subscript.png");
        m_nImgNext = tLoad(L"Next.png");
        m_nImgPrevious = tLoad(L"Previous.png");
        m_nImgEditTags = tLoad(L"PreviewEditTags.png");
    }
    struct tsTool
    {
        int nID;
        int nImage;
        const wchar_t* sFallback;
        const char* sLabel;
        const char* sHelp;
    };
    // The row order is the order of the buttons on the toolbar.
    const tsTool aStyling[] = {
        {ID_HTMLTB_BOLD, m_nImgBold, L"B", "SHORT_BOLD", "STYLE_BOLD"},
        {ID_HTMLTB_ITALIC, m_nImgItalic, L"I", "SHORT_ITALICS", "STYLE_ITALICS"},
        {ID_HTMLTB_UNDERLINE, m_nImgUnderline, L"U", "SHORT_UNDERLINE", "STYLE_UNDERLINE"},
        {ID_HTMLTB_STRIKETHROUGH, m_nImgStrikethrough, L"S", "SHORT_STRIKETHROUGH", "STYLE_STRIKETHROUGH"},
        {ID_HTMLTB_SUPERSCRIPT, m_nImgSuperscript, L"x\u00b2", "SHORT_SUPERSCRIPT", "STYLE_SUPERSCRIPT"},
        {ID_HTMLTB_SUBSCRIPT, m_nImgSubscript, L"x\u2082", "SHORT_SUBSCRIPT", "STYLE_SUBSCRIPT"},
    };
    // The toolkit looks the theme's colour up on every call: once is enough.
    const wxColour background = GetBackgroundColour();
    for (const tsTool& t : aStyling)
        AddTool(t.nID, tToolText(t.sLabel), Image(t.nImage, t.sFallback, background), tToolText(t.sHelp));
    AddSeparator();
    // wxTE_PROCESS_ENTER is what makes the field send the Enter event bound below. Each change of
    // the text searches forward at once, and Enter repeats that search.
    m_pSearch = new wxSearchCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(160, -1), wxTE_PROCESS_ENTER);
    m_pSearch->SetDescriptiveText("Preview-Search");
    m_pSearch->SetToolTip("Search within the Preview Area");
    m_pSearch->Bind(wxEVT_TEXT, &CWQHTMLToolbar::OnSearchForward, this);
    m_pSearch->Bind(wxEVT_TEXT_ENTER, &CWQHTMLToolbar::OnSearchForward, this);
    AddControl(m_pSearch, wxString());
    AddTool(ID_HTMLTB_PREVIOUS, tToolText("SHORT_SEARCHPREVIOUS"), Image(m_nImgPrevious, L"<", background),
            tStripped(L"Find previous"));
    AddTool(ID_HTMLTB_NEXT, tToolText("SHORT_SEARCHNEXT"), Image(m_nImgNext, L">", background), tStripped(L"Find next"));
    AddSeparator();
    AddTool(ID_HTMLTB_SHOWTAGS, wxString(tLocText("SHORT_SHOWTAGS")), Image(m_nImgEditTags, L"<>", background), wxNullBitmap,
            wxITEM_CHECK, tStripped(L"Show element edit tags"), wxString());
    // ToggleTool sends no event, so showing the stored choice does not run OnShowTags and flip it.
    ToggleTool(ID_HTMLTB_SHOWTAGS, tShowTags());
    // Runs after the tools are added, because it skips identifiers it cannot find. Realize comes
    // last so that the toolbar is laid out with all of them.
    UpdateEnabledStates();
    Realize();
}

void CWQHTMLToolbar::UpdateState(int) {}

void CWQHTMLToolbar::UpdateEnabledStates()
{
    const bool bOn = tStylingOn();
    // Covers 20002 to 20008, the styling tools and the show-tags switch. Next and previous, 20000
    // and 20001, lie below the range and stay enabled.
    for (int nID = ID_HTMLTB_BOLD; nID <= ID_HTMLTB_SHOWTAGS; ++nID)
        if (FindById(nID))
            EnableTool(nID, bOn);
}

// The event's kind is not looked at: any event delivered here re-reads the flags.
void CWQHTMLToolbar::OnEvent(tcEvent*, void*, void*) { UpdateEnabledStates(); }

void CWQHTMLToolbar::OnSearchForward(wxCommandEvent&)
{
    // The text may be empty, when the field was cleared or does not exist yet; it is emitted all
    // the same, so listeners must accept an empty search.
    m_Search.Emit(m_pSearch ? m_pSearch->GetValue() : wxString(), true);
}

void CWQHTMLToolbar::OnSearchBackward(wxCommandEvent&)
{
    m_Search.Emit(m_pSearch ? m_pSearch->GetValue() : wxString(), false);
}

// Serves both the toolbar's buttons and the page's accelerators, which share the identifiers.
void CWQHTMLToolbar::OnFormat(wxCommandEvent& event)
{
    if (!tStylingOn())
        return;
    switch (event.GetId())
    {
    case ID_HTMLTB_BOLD:
        m_Bold.Emit();
        break;
    case ID_HTMLTB_ITALIC:
        m_Italic.Emit();
        break;
    case ID_HTMLTB_UNDERLINE:
        m_Underline.Emit();
        break;
    case ID_HTMLTB_STRIKETHROUGH:
        m_StrikeThrough.Emit();
        break;
    case ID_HTMLTB_SUPERSCRIPT:
        m_Superscript.Emit();
        break;
    case ID_HTMLTB_SUBSCRIPT:
        m_Subscript.Emit();
        break;
    default:
        break;
    }
}

void CWQHTMLToolbar::OnShowTags(wxCommandEvent&)
{
    // Flips the stored option instead of reading the button's state. The option is written before
    // the signal goes out, so a listener that reads it sees the new value.
    tGetOptions()->SetBool(L"/Preview", L"EditInPreviewShowEditTags", !tShowTags());
    if (g_bEditPreview)
        m_ShowTagsChanged.Emit();
}
