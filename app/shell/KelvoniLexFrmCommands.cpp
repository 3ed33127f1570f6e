// The frame's Edit, View, Dictionary, Format and Tools commands that decide
// something themselves; the handlers in KelvoniLexFrm.cpp call these.
#include "shell/KelvoniLexFrm.h"
#include "shell/vkFrameMenuCommands.h"

#include "commands/DlgDocumentProperties.h"
#include "export/vkExportHTML.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkFonts.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "io/vkIO.h"
#include "io/vkKelvoniDTD.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNodeHelpers.h"
#include "model/vkPlugins.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkValueHelpers.h"
#include "settings/vkConfig.h"
#include "shell/vkDlgAbout.h"
#include "settings/vkOptions.h"
#include "preview/vkEntry2HTML.h"
#include "preview/vkHTMLPage.h"
#include "preview/vkHtmlProvider.h"
#include "section/Section.h"
#include "services/vkFrameCommands.h"
#include "services/vkWindowList.h"

#include <wx/fileconf.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

// ---- free helpers -----------------------------------------------------------

wxSize tLargeDialogSize(const wxSize& frameSize)
{
    // The cut-offs sit where the 8/9 share would drop to the minimum: 698 * 8 / 9 is 620 in
    // integer arithmetic and 699 gives 621, so the size grows without a jump. A 900 x 450 frame
    // gives 800 x 440, each axis being decided by itself.
    return wxSize(frameSize.x < 699 ? 620 : frameSize.x * 8 / 9, frameSize.y < 497 ? 440 : frameSize.y * 8 / 9);
}

// Same scheme as tLargeDialogSize with a 5/6 share and the same 620 x 440 minimum. The tests
// compare 5 * w and 5 * h before dividing: a width of 745 still gives 620, and 746 gives 621.
wxSize tUserDialogSize(const wxSize& frameSize)
{
    // Negative sizes are raised to 0 before the cast; cast directly they would wrap to huge
    // unsigned values and miss the minimum.
    const unsigned w = static_cast<unsigned>(std::max(frameSize.x, 0));
    const unsigned h = static_cast<unsigned>(std::max(frameSize.y, 0));
    return wxSize(5 * w < 3726 ? 620 : static_cast<int>(5 * w / 6), 5 * h < 2646 ? 440 : static_cast<int>(5 * h / 6));
}

// Maps a position among the plugins of kind 0 to the plugin itself. With kinds 0, 1, 0 in the
// registry, nIndex 1 yields the third plugin. On false, out is left untouched.
bool tFindCountedToolPlugin(const tcPluginRegistry* pRegistry, int nIndex, tcPlugin& out)
{
    if (!pRegistry || nIndex < 0 || pRegistry->GetNumPlugins() == 0)
        return false;
    int n = 0;
    for (unsigned i = 0; i < pRegistry->GetNumPlugins(); ++i)
    {
        const tcPlugin& plugin = pRegistry->GetPlugin(i);
        // Once n reaches kMaxCountedToolPlugins it stops growing, so an nIndex at or past that
        // limit is never matched.
        if (n >= kMaxCountedToolPlugins || plugin.nKind != 0)
            continue;
        if (n == nIndex)
        {
            out = plugin;
            return true;
        }
        ++n;
    }
    return false;
}

// Renders one entry with the section's own display settings, except that timestamps are forced
// off. Returns an empty string when either pointer is null. The settings are copied into a local
// SFormat, so the section's own are not changed by switching timestamps off.
std::wstring tEntryHTMLWithoutTimestamps(CSection* pSection, tcEntry* pEntry)
{
    if (!pSection || !pEntry)
        return std::wstring();
    const tsFormatSettings& settings = pSection->m_FormatSettings;
    SFormat format;
    format.FormatFrequency = settings.bFrequency;
    format.FormatTimestamps = false;
    format.FormatUsernames = settings.bUsernames;
    format.FormatEntities = settings.bEntities;
    format.FormatReferenceLabelSet = settings.nReferenceLabelSet;
    format.FormatLabelSetMap = settings.mapLabelSets;
    format.bExpandTildes = settings.ExportOptions.bExpandTildes;
    format.bNoTransforms = settings.ExportOptions.bNoTransforms;
    format.ShowNotes = settings.ExportOptions.bNotes;
    std::string sHTML;
    Entry2HTML(sHTML, reinterpret_cast<tcNode*>(pEntry), format, nullptr, 0, 0, false, nullptr, nullptr);
    // Entry2HTML fills a byte string that is read here as UTF-8; a conversion through the local
    // code page would garble non-ASCII text.
    return wxString::FromUTF8(sHTML).ToStdWstring();
}

// Places the help window in the lower right part of an area the size of the frame, ending 10 short
// of its right edge and 20 short of its bottom. A 1000 x 800 frame gives x 510, y 360, width 480,
// height 420. Only the size goes in, so the frame's screen position plays no part.
wxRect tRAYTHelpRect(const wxSize& frameSize)
{
    // The floor of 200 keeps the result usable for a tiny frame: the width never falls below 80 or
    // the height below 120.
    const int w = std::max(frameSize.x, 200);
    const int h = std::max(frameSize.y, 200);
    return wxRect(w / 2 + 10, h / 2 - 40, w / 2 - 20, h / 2 + 20);
}

// Builds the page as UTF-8, one table row per rule in the order given. Rules of one group must be
// adjacent to share a heading, since only the previous rule's group is remembered; a group that
// comes back later gets a second heading.
std::string tBuildRAYTHelpPage(const std::vector<tsRAYTRule>& aRules, bool bPrintable, bool bArialUnicode)
{
    const std::string sStyle = " style=\"font-size:1.2em; border:1px solid #F0F0F0; margin:0px\"";
    const std::string sFonts = bArialUnicode ? "Arial Unicode MS,Arial,Times New Roman" : "Arial,Times New Roman";
    // Rule texts, group names and the application name go through this, so a rule containing < or
    // & shows as typed instead of being taken as markup.
    auto esc = [](const std::wstring& s) { return tToUTF8(tEscapeHTMLChars(s.c_str())); };
    const std::string sAppName = esc(tLocText("APPLICATION_NAME"));
    const std::string sTitle = sAppName + ": Replace-as-you-type";
    const std::string sBody = "style=\"font-family: " + sFonts + "\"";
    std::string s;
    tAppendHTMLPageHeader(s, sTitle.c_str(), false, sBody.c_str(), "000000", "FFFFFF", nullptr);
    if (bPrintable)
        s += "<p style=\"font-size:1.1em\"><b>" + sAppName +
             "</b><br>You can print this by right-clicking here and selecting \"Print\".</p>";
    s += "<p><table border=0 cellspacing=1 cellpadding=0><tr>\r\n";
    s += "<td valign=top><table border=0 cellspacing=0 cellpadding=0>\r\n";
    // Starts empty, so leading rules without a group get no heading row. Ungrouped rules that
    // follow a named group do get one, filled with a non-breaking space.
    std::wstring sGroup;
    for (const tsRAYTRule& rule : aRules)
    {
        if (rule.m_sGroup != sGroup)
        {
            sGroup = rule.m_sGroup;
            s += "<tr><td" + sStyle + ">&nbsp;</td><td" + sStyle + ">&nbsp;</td><td" + sStyle + "><font face=\"" +
                 sFonts + "\"><b>" + (sGroup.empty() ? std::string("&nbsp;") : esc(sGroup)) +
                 "</b></font></td></tr>\r\n";
        }
        s += "<tr><td" + sStyle + "><font face=\"" + sFonts + "\">" + esc(rule.m_sFrom) + "</font></td><td" + sStyle +
             "><font face=\"" + sFonts + "\">" + esc(rule.m_sTo) + "</font></td><td" + sStyle + ">" +
             (rule.m_sDescription.empty() ? std::string("&nbsp;") : esc(rule.m_sDescription)) + "</td></tr>\r\n";
    }
    s += "</table></td>\r\n";
    s += "</tr></table>";
    s += "</body></html>";
    return s;
}

namespace
{
std::wstring tColourFileFilter()
{
    return tLocText("FILETYPE_TEXT") + L" (*.txt)|*.txt|" + tLocText("FILETYPE_ALL") + L" (*.*)|*.*";
}

// Copies one language's choices from the properties dialog into the model. The language code comes
// last because the function returns early when it has not changed.
void tApplyLanguageChoice(tcLanguage* pLanguage, const tsDocumentPropertiesChoice::tsLanguage& c)
{
    pLanguage->SetAttributeSByID(1, c.sName.c_str());
    pLanguage->SetAttributeIByID(2, c.nOptions);
    pLanguage->SetAttributeSByID(4, c.sAlphabetQuicklinks.c_str());
    pLanguage->SetSearchScript(c.sSearchScript);
    pLanguage->SetClickScript(c.sClickScript);
    if (c.sLangCode == tGetXMLLang(pLanguage))
        return;
    if (tcAttribute* pLang = tGetXMLLangAttr(pLanguage->GetElement()))
        pLanguage->SetAttributeDisplayByString(pLang, c.sLangCode.c_str(), false, L",");
}

void tShowFrameCouldNotSave()
{
    tPromptMessageBox(tLocText("FILE_COULD_NOT_SAVE"), tLocText("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, wxOK);
}
}

// ---- frame members ------------------------------------------------------------

void CFrameWindow::CheckMenuItem(int nID, bool bCheck)
{
    wxMenuBar* pBar = GetMenuBar();
    wxMenuItem* pItem = pBar ? pBar->FindItem(nID) : nullptr;
    // A missing menu bar or item is ignored, and so is an item that cannot carry a tick, because
    // wxWidgets asserts when such an item is checked.
    if (pItem && pItem->IsCheckable())
        pItem->Check(bCheck);
}

// Records the engine for the next start and moves the menu tick; the message tells the user that a
// restart is needed.
void CFrameWindow::SelectHtmlEngine(int nEngine)
{
    if (g_pConfig)
    {
        g_pConfig->Write(L"/WebLayoutEngine/SelectedBrowserComponent", static_cast<long>(nEngine));
        // Flushed at once so the choice is stored before the user is asked to restart.
        g_pConfig->Flush();
    }
    // Indexed by engine number, and the IDs are not in ascending order: engine 1 ticks 26067 and
    // engine 2 ticks 26066. A number outside 0 to 2 clears all three ticks.
    const int anIDs[3] = {26065, 26067, 26066};
    for (int i = 0; i < 3; ++i)
        CheckMenuItem(anIDs[i], i == nEngine);
    tPromptMessageBox(tLocText("OPTIONS_CHANGE_MUST_RESTART"), wxString(wxMessageBoxCaptionStr).ToStdWstring(), wxOK,
                      wxOK);
}

void CFrameWindow::SetZoom(int nZoom)
{
    // An unchanged or out-of-range level is dropped silently, so callers can step past either end
    // without checking.
    if (nZoom == g_nZoom || nZoom < g_nZoomMin || nZoom > g_nZoomMax)
        return;
    // Stored before the event and the status text, because neither of them is handed the new
    // level.
    g_nZoom = nZoom;
    Evt_PreviewOptionChanged.Trigger(this, nullptr);
    SetStatusTextSafe(wxString::Format(L"%d%%", tGetZoomLevelPercentage()).wc_str(), 0);
}

// bFlag is changed in place, so the caller passes the live option itself. The flag is flipped
// before saving and before the event, so both work from the new value. A menu ID of 0 means there
// is no item to tick.
void CFrameWindow::FlipDisplaySwitch(bool& bFlag, bool bStore, int nMenuID)
{
    bFlag = !bFlag;
    if (nMenuID && m_pMenuFormat && m_pMenuFormat->FindItem(nMenuID))
        m_pMenuFormat->Check(nMenuID, bFlag);
    if (bStore)
        SaveOptions();
    Evt_PreviewOptionChanged.Trigger(this, nullptr);
}

void CFrameWindow::DoDictionaryProperties()
{
    tcDocument* pDoc = g_App.GetCurrentDoc();
    tcDictionary* pRoot = pDoc ? pDoc->GetDictionary() : nullptr;
    if (!pRoot)
        return;
    // Looping over the addresses of the members lets each one be reset to null after Destroy, so
    // no stale pointer remains. These dialogs are closed even if the user then cancels the
    // properties dialog.
    for (wxWindow** pp : {&m_pAdminDialog, &m_pCompareDialog, &m_pFindDialog})
    {
        if (*pp)
            (*pp)->Destroy();
        *pp = nullptr;
    }
    tsDocumentPropertiesChoice choice;
    if (!tRunDocumentPropertiesDialog(pDoc, this, choice))
        return;
    // Accepting the dialog marks the document as changed, even when no field was edited.
    pDoc->SetDirty();
    pDoc->m_bRootNodeChanged = true;
    if (pRoot->GetNumSections() == 1 && choice.nLanguageCount == 1)
    {
        const int nAnswer = tPromptMessageBox(
            L"Are you absolutely sure that you want to convert this to a bilingual database? (This cannot easily be "
            L"undone - make sure you back up your data first.)",
            tLocText("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, wxNO);
        // Answering No skips only the added language; the remaining properties are still applied
        // below. Listeners for the sections are called only if AddLanguage succeeded.
        if (nAnswer == wxYES && pRoot->AddLanguage(choice.aLanguages[1].sName, choice.aLanguages[1].nOptions))
            OnSectionsChanged();
    }
    pRoot->SetAttributeSByID(1, choice.sName.c_str());
    pRoot->SetAttributeSByID(2, choice.sDescription.c_str());
    pRoot->SetAttributeSByID(4, choice.sCopyright.c_str());
    pRoot->SetAttributeSByID(5, choice.sURL.c_str());
    pRoot->SetSoundPath(choice.sSoundPath.c_str());
    // Runs after the possible conversion, so a language just added also receives its scripts,
    // quicklinks and language code. With one section, only aLanguages[0] is used.
    for (int i = 0; i < 2 && i < pRoot->GetNumSections(); ++i)
        if (tcLanguage* pLanguage = pRoot->GetLanguage(i))
            tApplyLanguageChoice(pLanguage, choice.aLanguages[i]);
    // Titles and open sections are refreshed last, once all the new values are in the model.
    UpdateTabTitles();
    const uint32_t n = tGetNumWQWindowsOfType(WQWINDOW_SECTION);
    for (uint32_t i = 0; i < n; ++i)
        if (CSection* pSection = dynamic_cast<CSection*>(tGetWQWindowOfType(i, WQWINDOW_SECTION)))
            pSection->OnPropertiesEdited();
}

void CFrameWindow::DoDictionarySaveDTD()
{
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc || !pDoc->GetDTD())
        return;
    const std::wstring sFilter = tLocText("FILETYPE_KELVONI_DTD") + L" (*.wqdtd)|*.wqdtd";
    // The chooser restores the working folder whatever the answer.
    const std::wstring sPath =
        tDlgFileSave(sFilter, std::wstring(), L"DTD.wqdtd", tLocText("DLG_FILE_SELECTOUTPUTFILE"), true);
    if (sPath.empty())
        return;
    // Written beside the target and renamed over it only when complete, so a
    // failed write keeps the old file.
    if (tSaveDTDFile(pDoc, sPath) != 0)
    {
        vkLog(L"OnDictionarySaveDTD: could not write %s", sPath.c_str());
        tShowFrameCouldNotSave();
    }
}

// Toggles the document lock. Unlocking with unsaved changes requires a successful save first;
// declining or a failed save leaves the lock held.
void CFrameWindow::DoDictionaryLock()
{
    tcDocument* pDoc = g_App.GetCurrentDoc();
    tcIO* pIO = g_App.GetCurrentIO();
    if (!pDoc || !pIO)
        return;
    if (pIO->CheckDocLock())
    {
        if (pDoc->IsDirty())
        {
            if (tPromptMessageBox(tLocText("DOC_UNSAVED_CHANGES"), tLocText("MESSAGETITLE_CONFIRM"),
                                  wxYES_NO | wxICON_QUESTION, wxNO) != wxYES)
                return;
            if (!Save())
                return;
        }
        pIO->RequestDocUnlock();
    }
    else
        pIO->RequestDocLock();
    // The lock state is asked for again rather than assumed, so the tick shows the outcome even if
    // the request was refused.
    CheckMenuItem(26087, pIO->CheckDocLock());
    Evt_PreviewOptionChanged.Trigger(this, nullptr);
}

void CFrameWindow::DoLoadColourScheme()
{
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc)
        return;
    if (tPromptMessageBox(tLocText("LOAD_COLOUR_SCHEME_WARNING"), tLocText("MESSAGETITLE_CONFIRM"),
                          wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, wxNO) != wxYES)
        return;
    const std::wstring sFolder = tPathCombineW(g_sDataPath.ToStdWstring(), L"Colours");
    const std::wstring sPath = tDlgFileOpen(tColourFileFilter(), sFolder, std::wstring(), std::wstring(), true);
    if (sPath.empty())
        return;
    tLoadColours(pDoc, sPath.c_str());
    const int n = pDoc->GetCurrentStyleSet();
    // The index is range-checked first; with no valid current style set, listeners receive a null
    // pointer.
    tcStyles* pStyles = n >= 0 && n < pDoc->GetNumStyleSets() ? pDoc->GetStyleSet(n) : nullptr;
    Evt_StylesChanged.Trigger(nullptr, pStyles);
}

void CFrameWindow::DoSaveColourScheme()
{
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc)
        return;
    const std::wstring sPath = tDlgFileSave(tColourFileFilter(), std::wstring(), L"Colours.txt",
                                            tLocText("DLG_FILE_SELECTOUTPUTFILE"), true);
    // An empty path means the user cancelled, which ends quietly; only a failed write brings up
    // the error message.
    if (sPath.empty())
        return;
    if (!tSaveColours(pDoc, sPath.c_str()))
        tShowFrameCouldNotSave();
}

void CFrameWindow::ShowRAYTHelp()
{
    const wxRect rect = tRAYTHelpRect(GetSize());
    // Any earlier help window is destroyed first, so the frame keeps at most one and the new one
    // is built with the current rules and frame size.
    if (m_pHelpWindow)
        m_pHelpWindow->Destroy();
    m_pHelpWindow = nullptr;
    auto* pHelp = new CDlgHelp(this, tLocText("RAYT_HELP_TITLE").c_str(), rect.x, rect.y, rect.width, rect.height);
    m_pHelpWindow = pHelp;
    pHelp->Show();
    // Falls back to g_nHTMLProvider when there is no configuration or the key is absent. The key
    // is the one SelectHtmlEngine writes.
    long nEngine = g_nHTMLProvider;
    if (g_pConfig)
        g_pConfig->Read(L"/WebLayoutEngine/SelectedBrowserComponent", &nEngine, nEngine);
    // The printing hint appears for any engine other than 0, and Arial Unicode MS heads the font
    // list only when it is installed.
    pHelp->SetHtml(tBuildRAYTHelpPage(g_Options.m_aRAYT, nEngine != 0, vkFontExists(L"Arial Unicode MS")));
}
