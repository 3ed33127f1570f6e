/*
 * Builds the frame's main toolbar, thirty fixed buttons and for TMX and term documents a chooser
 * for the field entries are sorted by, and swaps it when the document changes.
 * CFrameWindow::TBDestroy hides the current toolbar and keeps it as the spare; TBCreate then asks
 * ReuseFor whether that spare still fits and otherwise runs InitToolbar on a new one. Both ways
 * rest on DescribeContent, which works out what the toolbar should show, and end in ApplyState,
 * which writes the index-by globals, the selection and the enabled states. A choice by the user
 * goes through OnIndexBy, which sets the same globals before it triggers Evt_IndexBy.
 */
#include "shell/vkMainToolbar.h"
#include "services/vkIconCache.h"

#include "shell/KelvoniLexFrm.h"
#include "services/vkFrameCommands.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "gui/vkUIControlMap.h"
#include "io/vkIO.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocInfo.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkSpecialType.h"
#include "model/vkUser.h"
#include "services/vkEntryHelpers.h"
#include "settings/vkOptions.h"
#include "services/vkAppEvents.h"
#include "services/vkCommandDescMenus.h"
#include "services/vkImages.h"
#include "services/vkMenuItems.h"
#include "services/vkNativeWidget.h"
#include "services/vkPrivileges.h"

#include <wx/choice.h>
#include <wx/image.h>
#include <wx/menuitem.h>

#include <algorithm>
#include <set>

// Triggered by OnIndexBy with the toolbar and the chosen attribute. The attribute is null for "-"
// and for every TMX choice; after a TMX choice listeners find the language in g_sIndexByLanguage.
tcEvent Evt_IndexBy(L"Evt_IndexBy");
// Filled only by a choice in a TMX document. It is empty until the user chooses, and for term
// documents g_pIndexByAttribute carries the choice instead.
std::wstring g_sIndexByLanguage;

namespace
{
// The constructor binds to this id before any chooser exists. That works because the chooser is a
// child of the toolbar and its command events travel up to the parent.
constexpr int kIndexByChoiceID = 1;

// A document is gone: nothing may keep pointing into it.
void OnDeleteDocument(tcEvent*, void*, void*, void*)
{
    g_pIndexByAttribute = nullptr;
    g_sIndexByLanguage.clear();
}
// Only the address counts: it is the context under which the delete handler is registered, so the
// registration belongs to no toolbar and outlives each of them.
char s_cDeleteDocContext = 0;
}

// ---- CWQMainToolbar ---------------------------------------------------------------

namespace
{
// One button: label (key or text), tooltip (key or text), icon, command id;
// bAsIs takes both texts literally.
struct tsButton
{
    const char* sLabel;
    const char* sTooltip;
    const wchar_t* sIcon;
    int nID;
    bool bAsIs;
    bool bSeparatorAfter;
};
// Id 0: chosen by the toolkit. Button 11 (search) is made separately.
const tsButton kButtons[30] = {
    {"SHORT_SAVE", "MENU_FILE_SAVE", L"Save.png", 26004, false, false},
    {"Menu", "Quick-settings menu", L"Hamburger.png", 0, false, false},
    {"Update", "Network Update", L"NetworkUpdate.png", ID_DOC_STATUS_UPDATE, false, true},
    {"SHORT_RESTORE", "MENU_EDIT_RESTORE", L"Restore.png", 26031, false, false},
    {"Tag entry", "MENU_EDIT_TAG", L"Tag.png", 26034, false, false},
    {"Clear tags", "MENU_EDIT_TAGS_CLEAR", L"ClearTags.png", 26037, false, false},
    {"wqCorpus examples", "Paste Examples From wqCorpus", L"wqCorpus.png", 26052, true, true},
    {"SHORT_BOLD", "STYLE_BOLD", L"Bold.png", 26049, false, false},
    {"SHORT_ITALICS", "STYLE_ITALICS", L"Italics.png", 26050, false, false},
    {"SHORT_UNDERLINE", "STYLE_UNDERLINE", L"Underline.png", 26051, false, true},
    {"SHORT_REPLACE", "MENU_EDIT_SEARCHANDREPLACE", L"Search.png", 26032, false, true},
    {"Multi-Doc Search", "Multi-Doc Search", L"MultiDocument.png", 0, false, true},
    {"Zoom 100%", "MENU_VIEW_ZOOMDEFAULT", L"Zoom.png", 26074, false, false},
    {"Zoom in", "MENU_VIEW_ZOOMIN", L"ZoomIn.png", 26075, false, false},
    {"Zoom out", "MENU_VIEW_ZOOMOUT", L"ZoomOut.png", 26076, false, true},
    {"SHORT_FIRST", "MENU_ENTRY_FIRST", L"First.png", 12293, false, false},
    {"SHORT_PREVIOUS", "MENU_ENTRY_PREVIOUS", L"Previous.png", 12294, false, false},
    {"SHORT_NEXT", "MENU_ENTRY_NEXT", L"Next.png", 12295, false, false},
    {"SHORT_LAST", "MENU_ENTRY_LAST", L"Last.png", 12296, false, true},
    {"SHORT_ENTRY_NEW", "MENU_ENTRY_NEWENTRY", L"NewEntry.png", 26077, false, false},
    {"SHORT_ENTRY_DELETE", "MENU_ENTRY_DELETE", L"Dustbin.png", 26079, false, true},
    {"Web search", "MENU_ENTRY_WEBSEARCH", L"Google.png", 26082, false, true},
    {"Statistics", "MENU_DATABASE_FULLSTATISTICS", L"Statistics.png", 26090, false, false},
    {"User statistics", "MENU_DATABASE_USERSTATISTICS", L"UserStatistics.png", 26092, false, false},
    {"Error check", "MENU_DATABASE_ERRORCHECK", L"ErrorCheck.png", 26093, false, true},
    {"Styles", "MENU_FORMAT_STYLES", L"Styles.png", 26094, false, false},
    {"Show whitespace", "Show whitespace", L"Whitespace.png", 26095, true, true},
    {"MENU_TOOLS_OPTIONS", "MENU_TOOLS_OPTIONS", L"Options.png", ID_PREFERENCES, false, false},
    {"Character info", "MENU_TOOLS_CHARACTER", L"Character.png", 26110, false, true},
    {"User guide", "MENU_HELP_USERGUIDE", L"Help.png", 26336, false, false},
};

// A short text or menu key, processed for this platform and without
// mnemonics and accelerators.
wxString ButtonText(const char* sKey)
{
    // Stripping turns a menu text such as "&Save\tCtrl+S" into "Save", so menu keys can serve as
    // button texts and tooltips.
    return wxStripMenuCodes(wxString(ProcessMenuString(tLocText(sKey))), wxStrip_All);
}

// Target of the button at index 1. That button has an id made at run time, so the click is passed
// on as the fixed command ID_HAMBURGER_MENU.
void PostQuickSettings() { tPostUICommand(ID_HAMBURGER_MENU); }
}

// Registers for events and binds the chooser but creates no tools: the toolbar stays empty until
// InitToolbar, and ReuseFor refuses it until then. Each handler added with this as context needs
// its counterpart in the destructor.
CWQMainToolbar::CWQMainToolbar(wxWindow* pParent) : CWQToolbar(pParent, true)
{
    Evt_ChangeIndexBy.AddHandler(this, &CWQToolbar::StaticOnEvent);
    Evt_UserLogon.AddHandler(this, &CWQToolbar::StaticOnEvent);
    Evt_PrivilegesChanged.AddHandler(this, &CWQToolbar::StaticOnEvent);
    Evt_UserManagementStatusChanged.AddHandler(this, &CWQToolbar::StaticOnEvent);
    Bind(wxEVT_CHOICE, &CWQMainToolbar::OnChoice, this, kIndexByChoiceID);
    // The index-by globals must not outlive their document.
    static bool s_bDeleteDocHandler = false;
    // The flag is static because the handler clears globals, not members: one registration serves
    // all toolbars, and a second toolbar must not add it again.
    if (!s_bDeleteDocHandler)
    {
        Evt_DeleteDoc.AddHandler(&s_cDeleteDocContext, &OnDeleteDocument);
        s_bDeleteDocHandler = true;
    }
}

// Takes back the four registrations made with this as context; without that, an event would reach
// a destroyed toolbar. A hidden spare is not destroyed, so it stays registered.
CWQMainToolbar::~CWQMainToolbar()
{
    Evt_UserManagementStatusChanged.RemoveHandler(this);
    Evt_PrivilegesChanged.RemoveHandler(this);
    Evt_UserLogon.RemoveHandler(this);
    Evt_ChangeIndexBy.RemoveHandler(this);
}

void CWQMainToolbar::OnChoice(wxCommandEvent&) { OnIndexBy(); }

// Works out everything the toolbar would show for the current document without touching the
// index-by globals or any control. ReuseFor can therefore compare the result and reject it with
// nothing to undo; ApplyState puts it into effect.
CWQMainToolbar::tsContent CWQMainToolbar::DescribeContent(unsigned nWidth, const std::wstring& sKey) const
{
    tsContent c;
    // Receives the large-icon flag and is dropped, so that a mere description leaves
    // g_bLargeToolbarIcons alone. ReuseFor sets the global itself once the toolbar is accepted.
    bool bLarge = false;
    c.nIconSize =
        tToolbarIconSize(nWidth, GetContentScaleFactor(), tGetOptions()->GetInt(L"/UserInterface", sKey, 0), bLarge);
    tcDocument* pDoc = g_App.GetCurrentDoc();
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    if (pDoc && tIsTMXDocument(pDoc))
    {
        // Set before the languages are looked up: a TMX document gets a chooser even when its DTD
        // lacks the element or attribute, only with an empty list.
        c.nIndexBy = 1;
        tcElement* pTUV = pDTD ? pDTD->FindElementByName(L"tuv") : nullptr;
        tcAttribute* pLang = nullptr;
        if (pTUV)
        {
            pLang = pTUV->FindAttributeByName(L"lang");
            if (!pLang)
                pLang = pTUV->FindAttributeByName(L"xml:lang");
        }
        if (pTUV && pLang && pDoc->GetDictionary())
        {
            std::vector<tcNode*> aNodes;
            pDoc->GetDictionary()->FindDescendantsOfElementType(pTUV->GetID(), aNodes);
            // The set drops duplicates and sorts by name, so units in "fr", "en" and "fr" give the
            // two rows "en", "fr".
            std::set<std::wstring> setLanguages;
            for (tcNode* p : aNodes)
                setLanguages.insert(p->GetAttributeDisplayAsString(pLang, L","));
            // The list shows the source language until another is chosen,
            // so the choice starts there rather than at the first language
            // in name order: a chooser naming a language the list is not
            // sorted by would misstate what the window shows.
            const wxString sSource = tTMXSourceLanguage(pDoc);
            for (const std::wstring& s : setLanguages)
            {
                // The comparison ignores case, and the first match wins. With the rows "de", "en",
                // "fr" and the source language "EN", the selection becomes 1, the size of the list
                // just before "en" is added.
                if (!sSource.empty() && sSource.CmpNoCase(wxString(s)) == 0 && c.nSelection < 0)
                    c.nSelection = static_cast<int>(c.asIndexBy.size());
                c.asIndexBy.push_back(s);
            }
            // No row matched the source language, or there is none: the first row is selected. An
            // empty list is left without a selection.
            if (!c.asIndexBy.empty())
                c.nSelection = std::max(c.nSelection, 0);
        }
    }
    else if (pDoc && tIsTermDocument(pDoc))
    {
        c.nIndexBy = 2;
        // Row 0 stands for no particular field; OnIndexBy answers it with a null attribute.
        c.asIndexBy.push_back(L"-");
        tcDocDTDInfo info;
        info.InitDocDTDInfo(pDoc);
        if (tcSpecialType* pTerms = pDoc->FindSpecial(SPECIAL_TERM_TERM, false))
            for (const tcAttributeDesc& desc : pTerms->aDesc)
            {
                tcElement* pElement = pDTD ? pDTD->GetElementByID(desc.idElement) : nullptr;
                tcAttribute* pAttr = pElement ? pElement->FindAttributeByID(desc.idAttribute) : nullptr;
                if (!pAttr)
                    continue;
                // The label is the element's name with its display name, if it has one, in
                // brackets: "T" shown as "Headword" gives "T (Headword)".
                std::wstring sLabel = pElement->GetName() ? pElement->GetName() : L"";
                auto it = info.m_ElementNames.find(pElement);
                if (it != info.m_ElementNames.end() && !it->second.empty())
                    sLabel += L" (" + it->second + L")";
                // The first field found is the default. Only "-" is in the list at that point, so
                // its row is 1.
                if (!c.pIndexByAttribute)
                {
                    c.pIndexByAttribute = pAttr;
                    c.nSelection = static_cast<int>(c.asIndexBy.size());
                }
                c.asIndexBy.push_back(sLabel);
            }
    }
    const std::wstring sImageFolder = tPathCombineW(g_sAppDataPath.ToStdWstring(),
                                                    c.nIconSize == 32 ? L"Images/Toolbar/32/" : L"Images/Toolbar/16/");
    const std::wstring sCommonIcons =
        tPathCombineW(g_sDataPath.ToStdWstring(), c.nIconSize == 32 ? L"Common/Icons/32" : L"Common/Icons/16");
    const std::wstring sToolbarFolder = c.nIconSize == 32 ? L"Images/Toolbar/32/" : L"Images/Toolbar/16/";
    const bool bMayEdit = pDoc && tMayEditEntries(pDoc);
    for (int i = 0; i < 30; ++i)
    {
        const tsButton& b = kButtons[i];
        std::wstring sPath;
        if (i == 1)
            sPath = tPathCombineW(sCommonIcons, b.sIcon);
        else
        {
            sPath = tPathCombineW(sImageFolder, b.sIcon);
            // The edition's own folder may not hold every icon.
            if (!tFileExists(sPath))
                sPath = tPathCombineW(tPathCombineW(g_sDataPath.ToStdWstring(), sToolbarFolder), b.sIcon);
        }
        // Icons are kept as cache numbers, which lets SameLook compare them without comparing any
        // images.
        c.anIcons[i] = tCachedIconNumber(sPath);
        const char* sLabelKey = b.sLabel;
        const char* sTooltipKey = b.sTooltip;
        // Without the right to edit, the replace button offers only finding. The changed texts
        // count in SameLook, so a spare toolbar built with the other right is not reused.
        if (b.nID == 26032 && !bMayEdit)
        {
            sLabelKey = "SHORT_FIND";
            sTooltipKey = "MENU_EDIT_FIND";
        }
        if (b.bAsIs)
        {
            c.asLabels[i] = b.sLabel;
            c.asTooltips[i] = b.sTooltip;
        }
        else
        {
            c.asLabels[i] = ButtonText(sLabelKey);
            c.asTooltips[i] = ButtonText(sTooltipKey);
        }
    }
    // Looked up anew for each description, since InitToolbar links a button to this pointer. If
    // the interface has come, gone or been replaced meanwhile, SameLook fails and the toolbar is
    // rebuilt.
    c.pMultiDocInterface = tcInterfaceRegistry::FindNamedInterface("TmpWasFrm");
    return c;
}

// Compares only what is built into the tools and the chooser's rows. The selection and the
// index-by attribute are left out on purpose: they may differ between two documents that look
// alike, and ApplyState sets them on a reused toolbar.
bool CWQMainToolbar::tsContent::SameLook(const tsContent& o) const
{
    return nIconSize == o.nIconSize && nIndexBy == o.nIndexBy && asIndexBy == o.asIndexBy && anIcons == o.anIcons &&
           asLabels == o.asLabels && asTooltips == o.asTooltips && pMultiDocInterface == o.pMultiDocInterface;
}

// The step shared by a new and a reused toolbar. It replaces the previous document's attribute,
// which may be null now, and for TMX drops the language chosen before.
void CWQMainToolbar::ApplyState(const tsContent& c)
{
    g_pIndexByAttribute = c.pIndexByAttribute;
    if (c.nIndexBy == 1)
        g_sIndexByLanguage.clear();
    // Setting the selection from code sends no wxEVT_CHOICE, so OnIndexBy does not run and no
    // Evt_IndexBy is triggered here.
    if (m_pIndexBy && c.nSelection >= 0)
        m_pIndexBy->SetSelection(c.nSelection);
    UpdateEnabledStates();
}

// Answers whether this already built toolbar can serve the current document, and if so adapts it.
// On false nothing has been changed, and TBCreate deletes the toolbar.
bool CWQMainToolbar::ReuseFor(unsigned nWidth, const std::wstring& sKey)
{
    tcDebugInfo debug("CWQMainToolbar::ReuseFor");
    if (!m_bBuilt)
        return false;
    const tsContent c = DescribeContent(nWidth, sKey);
    if (!c.SameLook(m_Content))
        return false;
    // The preview toolbars take their default from the last toolbar set up.
    tToolbarIconSize(nWidth, GetContentScaleFactor(), tGetOptions()->GetInt(L"/UserInterface", sKey, 0),
                     g_bLargeToolbarIcons);
    // The new description must replace the old one even though both look the same, because its
    // attribute belongs to the current document.
    m_Content = c;
    ApplyState(c);
    return true;
}

// Fills an empty toolbar: chooser first, then the buttons in table order, then state. It is meant
// to run once per toolbar; later documents go through ReuseFor.
void CWQMainToolbar::InitToolbar(unsigned nWidth, unsigned nHeight, const std::wstring& sKey)
{
    tcDebugInfo debug("CWQMainToolbar::InitToolbar");
    CWQToolbar::InitToolbar(nWidth, nHeight, sKey);
    g_pIndexByAttribute = nullptr;
    m_Content = DescribeContent(nWidth, sKey);
    const tsContent& c = m_Content;
    if (c.nIndexBy)
    {
        m_pIndexBy = new wxChoice(this, kIndexByChoiceID);
        if (c.nIndexBy == 1)
            m_pIndexBy->SetToolTip("Select the language/field to sort entries by");
        tTryAdjustFont(m_pIndexBy, true, 0);
        for (const std::wstring& s : c.asIndexBy)
            m_pIndexBy->Append(wxString(s));
        AddControl(m_pIndexBy, wxString());
    }
    PrepareTools();
    std::copy(c.anIcons.begin(), c.anIcons.end(), m_anIcons);
    for (int i = 0; i < 30; ++i)
    {
        const tsButton& b = kButtons[i];
        // The table's id 0 becomes a fresh toolkit id here, which is why the buttons at index 1
        // and 11 are linked to their actions by nID below. Without the multi-document interface,
        // button 11 is shown but linked to nothing.
        const int nID = b.nID ? b.nID : wxWindow::NewControlId();
        if (b.nID == 26095)
            AddCheckTool(nID, c.asLabels[i], ToolBitmap(m_anIcons[i]), wxNullBitmap, c.asTooltips[i]);
        else
            AddTool(nID, c.asLabels[i], ToolBitmap(m_anIcons[i]), c.asTooltips[i]);
        if (i == 1)
            LinkIDToFunctionCall(m_pDispatchHandler, nullptr, nID, &PostQuickSettings);
        else if (i == 11 && c.pMultiDocInterface)
            LinkIDToInterfaceCall(m_pDispatchHandler, c.pMultiDocInterface, nullptr, nID, "mdm/open", {});
        if (b.bSeparatorAfter)
            AddSeparator();
    }
    // Comes after the loop because enabling works on tools that already exist.
    ApplyState(c);
    Realize();
    // Set last, so ReuseFor accepts only a toolbar that was filled to the end.
    m_bBuilt = true;
}

void CWQMainToolbar::UpdateState(int) { tcDebugInfo debug("UpdateState"); }

// Reads the current document and IO afresh on each call. Buttons not named here keep the state
// they have.
void CWQMainToolbar::UpdateEnabledStates()
{
    tcDocument* pDoc = g_App.GetCurrentDoc();
    const bool D = pDoc != nullptr;
    // These commands need nothing but an open document; the ones below also depend on the IO or on
    // the user's rights.
    for (int nID : {26004, 26031, 26034, 26037, 26052, 26049, 26050, 26051, 26032})
        EnableTool(nID, D);
    tcIO* pIO = g_App.GetCurrentIO();
    EnableTool(ID_DOC_STATUS_UPDATE, D && pIO && pIO->CanIOUpdate());
    // The document is passed: the type rules (TMX, XLIFF) apply only then.
    EnableTool(26077, D && tMayCreateEntries(pDoc));
    EnableTool(26079, D && tMayDeleteEntries(pDoc));
    EnableTool(26094, D && tMayEditDTD(pDoc));
    EnableTool(26095, true);
}

// Handles only Evt_ChangeIndexBy itself, moving the chooser to match g_pIndexByAttribute; all
// other events go to the base class.
void CWQMainToolbar::OnEvent(tcEvent* pEvent, void* p1, void* p2)
{
    if (pEvent != &Evt_ChangeIndexBy)
    {
        CWQToolbar::OnEvent(pEvent, p1, p2);
        return;
    }
    // Documents that are neither TMX nor term documents have no chooser.
    if (!m_pIndexBy)
        return;
    // With no attribute set, the row looked for is "-". If no row equals the wanted text, the
    // selection stays as it was.
    wxString sWanted = "-";
    if (g_pIndexByAttribute)
    {
        tcElement* pElement = g_pIndexByAttribute->GetOwnerElement();
        sWanted = pElement && pElement->GetName() ? wxString(pElement->GetName()) : wxString();
    }
    for (unsigned i = 0; i < m_pIndexBy->GetCount(); ++i)
        if (m_pIndexBy->GetString(i) == sWanted)
        {
            m_pIndexBy->SetSelection(static_cast<int>(i));
            return;
        }
}

// Turns the chooser's selection into the index-by globals and then triggers Evt_IndexBy, in that
// order, because listeners may read the globals.
void CWQMainToolbar::OnIndexBy()
{
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc || !m_pIndexBy)
        return;
    // Both are cleared first, so at most one of them is set when the event goes out and nothing
    // remains of an earlier choice.
    g_pIndexByAttribute = nullptr;
    g_sIndexByLanguage.clear();
    if (tIsTMXDocument(pDoc))
    {
        g_sIndexByLanguage = m_pIndexBy->GetStringSelection().ToStdWstring();
        Evt_IndexBy.Trigger(this, nullptr);
        return;
    }
    const int n = m_pIndexBy->GetSelection();
    // Covers row 0, the "-", as well as the negative value wxChoice gives when nothing is
    // selected.
    if (n <= 0)
    {
        Evt_IndexBy.Trigger(this, nullptr);
        return;
    }
    tcSpecialType* pTerms = pDoc->FindSpecial(SPECIAL_TERM_TERM, false);
    tcElement* pElement = nullptr;
    if (pTerms && static_cast<size_t>(n - 1) < pTerms->aDesc.size())
    {
        const tcAttributeDesc& desc = pTerms->aDesc[static_cast<size_t>(n - 1)];
        pElement = pDoc->GetDTD() ? pDoc->GetDTD()->GetElementByID(desc.idElement) : nullptr;
        if (pElement)
            g_pIndexByAttribute = pElement->FindAttributeByID(desc.idAttribute);
    }
    if (g_pIndexByAttribute)
        vkLog(L"IndexBy: %s::%s", pElement->GetName() ? pElement->GetName() : L"",
              g_pIndexByAttribute->GetName() ? g_pIndexByAttribute->GetName() : L"");
    else
        vkLog(L"IndexBy: NOT FOUND (Index %d)", n - 1);
    Evt_IndexBy.Trigger(this, g_pIndexByAttribute);
}

// ---- the frame's toolbar ------------------------------------------------------------

wxChoice* CFrameWindow::GetIndexByChooser()
{
    // The cast gives null both when there is no toolbar and when it is of another class, so
    // callers must expect null.
    auto* pToolbar = dynamic_cast<CWQMainToolbar*>(m_pToolbar);
    return pToolbar ? pToolbar->m_pIndexBy : nullptr;
}

// Puts a toolbar for the current document into the frame. TBDestroy runs first and makes the
// toolbar now showing the spare, so that same toolbar can come straight back.
void CFrameWindow::TBCreate()
{
    tcDebugInfo di("TBCreate");
    TBDestroy();
    int nWidth = 1, nHeight = 1;
    GetClientSize(&nWidth, &nHeight);
    // The toolbar of the last document is kept aside: when the new one
    // would show the same buttons it comes back instead of a new one.
    CWQMainToolbar* pToolbar = m_pSpareToolbar;
    // The local pointer takes the spare over. Otherwise the toolbar would be both current and
    // spare, and the next TBDestroy would delete it as the old spare and then use it again.
    m_pSpareToolbar = nullptr;
    if (pToolbar && !pToolbar->ReuseFor(static_cast<unsigned>(nWidth), L"MainToolbarIconSize"))
    {
        delete pToolbar;
        pToolbar = nullptr;
    }
    if (pToolbar)
    {
        m_pToolbar = pToolbar;
        SetToolBar(pToolbar);
    }
    else
    {
        pToolbar = new CWQMainToolbar(this);
        tKeepNativeToolbarArrowPlaced(pToolbar);
        m_pToolbar = pToolbar;
        // Made the frame's toolbar while still empty and hidden: the toolkit
        // moves it into the frame's layout before any tool exists, and maps
        // the tools once, when it is shown filled.
        SetToolBar(pToolbar);
        pToolbar->InitToolbar(static_cast<unsigned>(nWidth), static_cast<unsigned>(nHeight),
                              L"MainToolbarIconSize");
    }
    pToolbar->Show();
    tcDebugInfo diPos("RepositionWindows");
    // Measured again because showing the toolbar takes space from the client area.
    GetClientSize(&nWidth, &nHeight);
    RepositionWindows(wxSize(nWidth, nHeight));
}

// Takes the toolbar out of the frame but keeps it hidden for TBCreate. At most one spare is held,
// so an older one is deleted first. Without a current toolbar nothing happens and an existing
// spare stays.
void CFrameWindow::TBDestroy()
{
    tcDebugInfo debug("TBDestroy");
    if (!m_pToolbar)
        return;
    // The frame must let go of the toolbar before it is hidden or deleted, or it would go on
    // laying out a toolbar that is no longer its own.
    SetToolBar(nullptr);
    delete m_pSpareToolbar;
    m_pSpareToolbar = dynamic_cast<CWQMainToolbar*>(m_pToolbar);
    if (m_pSpareToolbar)
        m_pSpareToolbar->Hide();
    else
        delete m_pToolbar;
    m_pToolbar = nullptr;
}
