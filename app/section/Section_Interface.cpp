/*
 * Carries out the section window's commands, which arrive as a name with text arguments.
 * ICallMethod finds the name in a chain of comparisons and either calls the section directly or
 * hands over to a helper in the unnamed namespace. Batch commands gather entries by a scope word,
 * build an action object and run it over them, in one window or in every open section window.
 * Snapshots sit in the section's store under the entry's ID: loading a file fills the store, and
 * the difference command sets a stored snapshot beside the entry's present text. The functions at
 * the end turn those two texts into an HTML page that shows them with script files from a local
 * folder.
 */
#include "section/Section_Interface.h"

#include "commands/vkController.h"
#include "commands/vkEntryExportActions.h"
#include "commands/vkEntryListActions.h"
#include "commands/vkParserActions.h"
#include "corpus/CorpusManager.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkFormat.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkValueHelpers.h"
#include "options/vkDlgProperties.h"
#include "settings/vkOptions.h"
#include "preview/vkHTMLPage.h"
#include "scripting/vkActionEntriesLua.h"
#include "scripting/vkMultipass.h"
#include "section/Section.h"
#include "services/vkSnapshotStore.h"
#include "services/vkLoadGuards.h"
#include "services/vkMessageBox.h"
#include "preview/vkHTMLPopup.h"
#include "server/vkServedDocument.h"
#include "services/vkTextInput.h"
#include "services/vkWindowList.h"

#include <wx/busyinfo.h>
#include <wx/datetime.h>
#include <wx/settings.h>
#include <wx/tokenzr.h>

#include <memory>
#include <set>

// Working copy of a snapshot setting: the SnapshotSettings command reads it from the options and
// tBuildDiffPage uses it.
bool g_bSnapshotDiffStripPunctuation = false;
bool g_bPreviewXMLTree = false;

namespace
{
// A boolean setting written whether or not it was declared before.
void tSiWriteBoolOption(const std::wstring& sPath, const std::wstring& sName, bool bValue)
{
    tcOptions* pOptions = tGetOptions();
    // A negative index means the property does not exist yet, so it is created with its type and
    // its value as text.
    if (pOptions->FindPropertyIndex(sPath, sName) < 0)
        pOptions->SetProperty(tTYPE_BOOL, sPath, sName, bValue ? L"true" : L"false");
    else
        pOptions->SetBool(sPath, sName, bValue);
}

// Returns only when the user closes the dialog. Each caller checks tAppNoUserInteraction first, as
// an unattended run would wait here for ever.
void tSiShowSettingsDialog(CSection* pSection, const std::wstring& sTitle, const std::wstring& sPrefix)
{
    CDlgProperties dialog(pSection, tGetOptions(), sTitle, sPrefix, std::wstring(), std::wstring());
    dialog.ShowModal();
}

// Null for another kind of window as well as for a null pointer, so callers test only the result.
CSection* tSiSectionOfWindow(CWQWindow* p) { return dynamic_cast<CSection*>(p); }

// Every line of a text file in the program's encoding (a mark decides where
// present); false when it cannot be opened. A last line without a line
// feed is read like the others.
bool tSiReadTextFileLines(const std::wstring& sPath, std::vector<std::wstring>& asLines)
{
    int nKind = 0;
    FILE* pFile = tOpenTextFile(wxString(sPath), nKind, g_nEncoding);
    if (!pFile)
        return false;
    tcTextFileLineReader reader(pFile, nKind, g_nEncoding);
    // The end-of-file mark is set only after a read has met the end, so the list can close with an
    // empty line. Both callers skip lines whose ID comes out as 0. A read error also ends the
    // loop, which keeps it from running for ever.
    while (!std::feof(pFile) && !std::ferror(pFile))
    {
        std::wstring sLine;
        reader.ReadLineIntoStr(sLine);
        // Lines that end in CR LF still carry the CR here; left in place, it would become part of
        // a line's last column, such as a snapshot's HTML.
        if (!sLine.empty() && sLine.back() == L'\r')
            sLine.pop_back();
        asLines.push_back(sLine);
    }
    tCloseTextFile(pFile);
    return true;
}

// The file chosen for a tag set or snapshot load, or "" when the dialog was
// answered with nothing or the file does not exist.
std::wstring tSiChooseExistingFile(const wchar_t* sWildcard)
{
    const std::wstring sPath = tDlgFileOpen(sWildcard, std::wstring(), std::wstring(), std::wstring(), true);
    if (sPath.empty() || !tFileExists(sPath))
        return std::wstring();
    return sPath;
}

// Tags the entries whose IDs stand at the start of the file's lines. Tags are only added, so
// entries tagged before stay tagged. The section must be over a language.
void tSectionLoadTagset(CSection* pSection)
{
    const std::wstring sPath = tSiChooseExistingFile(L"*.txt");
    tcLanguage* pLanguage = dynamic_cast<tcLanguage*>(pSection->GetSectionNode());
    if (sPath.empty() || !pSection->m_bIsLanguage || !pLanguage)
        return;
    std::vector<std::wstring> asLines;
    if (tSiReadTextFileLines(sPath, asLines))
    {
        std::set<unsigned> setIDs;
        for (std::wstring sLine : asLines)
        {
            // The line "  42<tab>cat" loses its leading blanks and then everything from the tab
            // on, leaving "42". In a line of blanks only, the search finds nothing and its result,
            // the largest size, makes erase empty the line.
            sLine.erase(0, sLine.find_first_not_of(L" \t"));
            const size_t nTab = sLine.find(L'\t');
            if (nTab != std::wstring::npos)
                sLine.erase(nTab);
            // 0 stands for no ID, so headings and empty lines drop out when they convert to it.
            // The set absorbs IDs that are listed twice.
            const int nID = tStringToID(sLine.c_str());
            if (nID != 0)
                setIDs.insert(static_cast<unsigned>(nID));
        }
        // The loop goes over the section's entries, not over the IDs, so an ID from another
        // section matches nothing and is passed over.
        for (int i = 0; i < pLanguage->GetNumEntries(); ++i)
        {
            tcEntry* pEntry = pLanguage->GetEntry(i);
            if (pEntry && setIDs.count(pEntry->GetID()))
            {
                pSection->Tag(pEntry);
                // Only the selected entry is in the preview, so tagging other entries needs no
                // refresh there.
                if (pEntry == pSection->GetSelectedEntry())
                    pSection->RefreshPreview();
            }
        }
    }
    pSection->m_bRefreshListRows = true;
}

// Each line of the file is an entry ID, a tab and that entry's HTML. A loaded snapshot replaces
// the one stored under the same ID; snapshots of other entries stay.
void tSectionLoadSnapshots(CSection* pSection)
{
    const std::wstring sPath = tSiChooseExistingFile(L"*.html");
    tcLanguage* pLanguage = dynamic_cast<tcLanguage*>(pSection->GetSectionNode());
    if (sPath.empty() || !pSection->m_bIsLanguage || !pLanguage)
        return;
    tsSnapshotStore* pStore = pSection->GetSnapshots();
    // A paused store takes the file's snapshots all the same: the user
    // asked for them.
    const bool bLowered = pStore && pStore->m_nPaused > 0;
    // The pause is a counter that blocks storing while above 0. Lowering it from 1 to 0 opens the
    // store for the loop below.
    if (bLowered)
        --pStore->m_nPaused;
    std::vector<std::wstring> asLines;
    if (tSiReadTextFileLines(sPath, asLines))
        for (const std::wstring& sLine : asLines)
        {
            // Without a tab the position is the largest size, so the whole line is read as the ID
            // and the snapshot stored is empty. IDs that the language does not know are skipped,
            // so the store gains no snapshot without an entry.
            const size_t nTab = sLine.find(L'\t');
            const int nID = tStringToID(sLine.substr(0, nTab).c_str());
            if (nID == 0 || !pStore || !pLanguage->FindEntryByID(static_cast<unsigned>(nID)))
                continue;
            const std::wstring sHTML = nTab == std::wstring::npos ? std::wstring() : sLine.substr(nTab + 1);
            // Snapshots are kept as UTF-8; tSectionDiffOriginal converts them back when it reads
            // them.
            if (pStore->m_nPaused <= 0)
                pStore->m_mapSnapshots[static_cast<uint32_t>(nID)] = wxString(sHTML).utf8_string();
        }
    pSection->RefreshPreview();
    pSection->m_bRefreshListRows = true;
    // Puts the counter back to what it was. bLowered can be true only when there is a store, so
    // the pointer needs no second test.
    if (bLowered)
        ++pStore->m_nPaused;
}

std::wstring tSiPlainTextOfHTML(const std::wstring& sHTML)
{
    std::wstring sText;
    tHTMLStringToTextString(sHTML, sText);
    return sText;
}

// Compares the selected entry's stored snapshot with its present HTML. Both are reduced to plain
// text first, so a change of markup alone does not count as a difference.
void tSectionDiffOriginal(CSection* pSection)
{
    tcEntry* pEntry = pSection->GetSelectedEntry();
    if (!pEntry)
        return;
    tsSnapshotStore* pStore = pSection->GetSnapshots();
    if (!pStore || !pStore->Has(pEntry->GetID()))
    {
        tMessageBox(L"No 'original version' snapshot to compare to (this feature highlights the differences when "
                    L"you have local unsaved changes)");
        return;
    }
    // The square brackets would add an empty snapshot for an unknown ID; the Has test above rules
    // that out.
    const std::wstring sLeft =
        tSiPlainTextOfHTML(wxString::FromUTF8(pStore->m_mapSnapshots[pEntry->GetID()]).ToStdWstring());
    const std::wstring sRight = tSiPlainTextOfHTML(pSection->GetEntryHTML(pEntry, true));
    std::wstring sTitle;
    const std::string sPage = tBuildDiffPage(sLeft, sRight, sTitle);
    tcDebugInfo debug("ShowDiffsPopup");
    vkLog(L"ShowDiffs popup");
    const int nScreenWidth = wxSystemSettings::GetMetric(wxSYS_SCREEN_X);
    const int nScreenHeight = wxSystemSettings::GetMetric(wxSYS_SCREEN_Y);
    // On a screen of 1920 by 1080 the four numbers are 0, 540, 1152 and 510. The width is
    // multiplied before it is divided, because 3 / 5 alone is 0 in whole numbers.
    tHTMLPopup(nullptr, wxString(sTitle), wxString::FromUTF8(sPage), 0, nScreenHeight / 2, nScreenWidth * 3 / 5,
               nScreenHeight / 2 - 30);
}

// Moves the entries to a section that is chosen once for the whole list. A cancelled choice
// changes nothing, and neither does an unattended run over several sections, since the fallback
// passed is null.
void tSectionMoveToSection(CSection* pSection, const std::vector<tcEntry*>& apEntries)
{
    tcDocument* pDoc = pSection->GetDocument();
    tcLanguage* pTarget = dynamic_cast<tcLanguage*>(tChooseSection(pDoc, nullptr));
    if (!pTarget)
        return;
    tServerLockForGuiEdit(pDoc);
    for (tcEntry* pEntry : apEntries)
    {
        // The tests run from left to right, so permission to modify is never requested for an
        // entry that is already in the target section.
        if (!pEntry || pEntry->GetParent() == pTarget || !pDoc->RequestModify3(pEntry, true, nullptr))
            continue;
        // The entry leaves its old section before it joins the new one. The old section is found
        // through the entry's parent, so it has to be read before the insertion.
        if (tcLanguage* pFrom = dynamic_cast<tcLanguage*>(pEntry->GetParent()))
            pFrom->RemoveLemma(pEntry);
        pTarget->InsertEntry(pEntry);
        pEntry->SetChanged(true, false);
        // The events go out once the entry is in its new section, so that handlers looking at its
        // parent find the final place.
        Evt_EntryChanged.Trigger(nullptr, pEntry);
        tNodeModified(pDoc, pEntry, false, true);
        Evt_LemmaInserted.Trigger(nullptr, pEntry);
        pDoc->SetDirty();
    }
    // Other windows may be showing the section the entries left or the one they joined, so every
    // open section window is marked, not just the one that gave the command.
    for (uint32_t i = 0; i < tGetNumWQWindowsOfType(0); ++i)
        if (CSection* p = tSiSectionOfWindow(tGetWQWindowOfType(i, 0)))
            p->m_bRefreshListRows = true;
}

// The descriptive label of a multi-pass conversion; false when cancelled.
bool tSiAskConversionLabel(tcActionEntriesXSLTConv* pAction, size_t nEntries)
{
    const std::wstring sPrompt = L"Enter optional internal-use descriptive label (sets to "
                                 L"Lemma::_ConvertedEntryMetadata if attribute exists)";
    std::wstring sLabel;
    if (!vkGetTextFromUser(sLabel, sPrompt, sPrompt, std::wstring()))
        return false;
    // An empty label is a valid answer, not a cancel: the conversion then runs with the action's
    // label as it was.
    if (!sLabel.empty())
    {
        // The clock is read once, so date and time belong together even around midnight. The label
        // "batch1" with 20 entries becomes "batch1,date=", the ISO date, a space, the time and
        // ",entries=20".
        const wxDateTime now = wxDateTime::Now();
        pAction->m_sMetadataLabel = sLabel + L",date=" + (now.FormatISODate() + L" " + now.FormatISOTime()).ToStdWstring() +
                                    L",entries=" + std::to_wstring(nEntries);
    }
    return true;
}

// One window's pass of ApplyActionToEntries; false when the label prompt
// was cancelled.
bool tSiApplyActionInWindow(CSection* pWindow, const std::vector<std::wstring>& aArgs, const std::wstring& sScope)
{
    // Three scope words pick a subset; any other word, "all" included, takes every entry of the
    // window.
    std::vector<tcEntry*> apEntries;
    if (sScope == L"filtered")
        pWindow->GetFilteredEntries(apEntries);
    else if (sScope == L"tagged")
        pWindow->GetTaggedEntriesInDocumentOrder(apEntries);
    else if (sScope == L"selected")
        pWindow->GetSelectedEntryAsList(apEntries);
    else
        pWindow->GetAllEntries(apEntries);
    const std::wstring sAction = aArgs.empty() ? std::wstring() : aArgs[0];
    tcOptions* pOptions = tGetOptions();
    const bool bOutputID = pOptions->GetBool(L"/Exporters/Options", L"OutputEntryID", false);

    // The script prompt of "LuaEntryStr"; outlives the action's run.
    std::unique_ptr<tcViewTextInput> pView;
    // Declared after pView on purpose: locals are destroyed in reverse order, so the action goes
    // first and its plain pointer to the view never outlives the view.
    std::unique_ptr<tcActionEntries> pAction;
    if (sAction == L"ExportSnapshots")
        pAction = std::make_unique<tcEntryListActionExport>(pWindow, 0, bOutputID);
    else if (sAction == L"ExportSnapshotsHTML")
        pAction = std::make_unique<tcEntryListActionExport>(pWindow, 1, bOutputID);
    else if (sAction == L"MoveToSection")
    {
        // A move needs no action object. It counts as done even when the choice of section was
        // cancelled, so a run over several windows goes on to the next.
        tSectionMoveToSection(pWindow, apEntries);
        return true;
    }
    else if (sAction == L"ExportInstaSnapshots")
    {
        // These defaults hold when no formats are given. A list replaces them altogether:
        // "xml,text" turns HTML off. The words must match exactly in lower case, and empty or
        // unknown ones have no effect.
        bool bText = true, bHTML = true, bXML = false;
        if (aArgs.size() >= 2 && !aArgs[1].empty())
        {
            bText = bHTML = bXML = false;
            wxStringTokenizer tokens(wxString(aArgs[1]), L",", wxTOKEN_RET_EMPTY_ALL);
            while (tokens.HasMoreTokens())
            {
                const std::wstring s = tokens.GetNextToken().ToStdWstring();
                bXML = bXML || s == L"xml";
                bText = bText || s == L"text";
                bHTML = bHTML || s == L"html";
            }
        }
        // The constructor takes HTML before text, the other way round from the declaration above;
        // three bools in the wrong order would still compile.
        pAction = std::make_unique<tcEntryListActionExportInsta>(pWindow, bHTML, bText, bXML);
    }
    else if (sAction == L"ParserApplyActions")
        pAction = std::make_unique<tcActionEntriesParserApplyActions>();
    else if (sAction == L"XMLtoXMLMultipass")
    {
        auto pConv = std::make_unique<tcActionEntriesXSLTConv>();
        // A cancelled label prompt is the one case in which this function returns false, and the
        // caller then stops the whole run.
        if (!tSiAskConversionLabel(pConv.get(), apEntries.size()))
            return false;
        pAction = std::move(pConv);
    }
    else if (sAction == L"LuaEntry")
        pAction = std::make_unique<tcActionEntriesLua>();
    else if (sAction == L"LuaEntryStr")
    {
        auto pLua = std::make_unique<tcActionEntriesLuaStr>();
        pView = std::make_unique<tcViewTextInput>();
        pView->m_sCaption = L"Enter Lua script content";
        pView->AddValue(L"Script", L"Script", std::wstring());
        pLua->m_pView = pView.get();
        pAction = std::move(pLua);
    }
    else
        pAction = tMakeSectionEntryAction(sAction, pWindow);
    // An unknown name is logged but still returns true, so it does not stop the other windows. An
    // empty name is passed over silently.
    if (!pAction)
    {
        if (!sAction.empty())
            vkLog(L"ApplyActionToEntries: no action named %s", sAction.c_str());
        return true;
    }
    // An action that cannot be configured, or is declined, leaves this window's entries untouched,
    // and the run still continues with the next window.
    if (pAction->InitialConfigure(pWindow->GetDocument(), tGetOptions()))
    {
        tDoStuff_Generic(pWindow->GetDocument(), apEntries, pAction.get(), pWindow->GetSelectedEntry());
        // The tree was filled before the parser actions ran, so it is rebuilt to show the entry as
        // they left it.
        if (sAction == L"ParserApplyActions")
            pWindow->RecreateLemmaTree();
    }
    return true;
}

// The first argument names the action and the last one gives the scope. "allsections:tagged" means
// the tagged entries of each open section window; "tagged", or the same word after any other
// prefix and a colon, means those of this window. With no arguments the scope is "all".
bool tSectionApplyActionToEntries(CSection* pSection, const std::vector<std::wstring>& aArgs)
{
    std::wstring sScope = aArgs.empty() ? std::wstring(L"all") : aArgs.back();
    std::vector<CSection*> apTargets;
    const size_t nColon = sScope.find(L':');
    // The prefix with its colon is 12 characters long, so the colon is at index 11 and the scope
    // word starts at 12.
    if (nColon != std::wstring::npos && sScope.compare(0, 12, L"allsections:") == 0)
    {
        sScope = sScope.substr(nColon + 1);
        for (uint32_t i = 0; i < tGetNumWQWindowsOfType(0); ++i)
            if (CSection* p = tSiSectionOfWindow(tGetWQWindowOfType(i, 0)))
                apTargets.push_back(p);
        if (apTargets.empty())
            return true;
    }
    else
    {
        if (nColon != std::wstring::npos)
            sScope = sScope.substr(nColon + 1);
        apTargets.push_back(pSection);
    }
    // Each window builds its own action, so prompts can come up once per window. A cancel stops
    // the windows still to come; those already done keep their results.
    for (CSection* pWindow : apTargets)
        if (!tSiApplyActionInWindow(pWindow, aArgs, sScope))
            return false;
    return true;
}

// Switches the store's pause counter between 0 and 1. From a higher count it takes off only one,
// and the notice follows the new count: going from 2 to 1 still says "Paused".
void tSiTogglePauseSnapshots(CSection* pSection)
{
    tsSnapshotStore* pStore = pSection->GetSnapshots();
    if (!pStore)
        return;
    pStore->m_nPaused = pStore->m_nPaused <= 0 ? pStore->m_nPaused + 1 : pStore->m_nPaused - 1;
    const wxString sNotice = pStore->m_nPaused > 0 ? L"Paused" : L"Unpaused";
    if (tPromptMayShowModal())
    {
        // The notice stays up as long as this object lives, so the sleep is what gives the user
        // time to read it. Without user interaction the text goes to the log instead.
        wxBusyInfo busy(sNotice);
        tcSleep::Sleep(2);
    }
    else
        vkLog(L"MSG: %s", sNotice.wc_str());
}
} // namespace

// False means that there is no section or that the name is not known here. A known command with
// nothing to act on, such as CheckoutSelectedEntry without a selection, still returns true. Only
// ApplyActionToEntries passes on a result of its own, which is false after a cancelled prompt.
bool tcInterfaceSection::ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& aArgs)
{
    tcDebugInfo debug("ICallMethod");
    CSection* p = m_pSection;
    if (!p)
        return false;
    tcOptions* pOptions = tGetOptions();
    tcEntry* pSelected = p->GetSelectedEntry();
    if (sMethod == "RefreshPreview")
        p->RefreshPreview();
    else if (sMethod == "LoadAll")
        tRequestLoadAll(nullptr);
    else if (sMethod == "LoadAllForSection")
    {
        // Where LoadAll passes null, this passes the section's own language. A section over
        // anything else requests nothing.
        if (p->m_bIsLanguage)
            if (tcLanguage* pLanguage = dynamic_cast<tcLanguage*>(p->GetSectionNode()))
                tRequestLoadAll(pLanguage);
    }
    else if (sMethod == "QuickFilterCheckedOutToSelf")
        p->QuickFilterCheckedOutToSelf();
    else if (sMethod == "TagRangeAndFilterTagged")
    {
        if (CController* pController = tController())
        {
            pController->DoSectionCommand(p, 1);
            pController->DoSectionCommand(p, 4);
        }
    }
    else if (sMethod == "QuickFilterNew")
        p->QuickFilterNew();
    else if (sMethod == "QuickFilterModified")
        p->QuickFilterModified();
    else if (sMethod == "QuickFilterNewOrModified")
        p->QuickFilterNewOrModified();
    else if (sMethod == "TogglePreviewXML")
    {
        // The flag is shared by the whole program, but only this window's preview is drawn again
        // at once.
        g_bPreviewXML = !g_bPreviewXML;
        p->RefreshPreview();
    }
    else if (sMethod == "TogglePreviewXMLTree")
    {
        g_bPreviewXMLTree = !g_bPreviewXMLTree;
        p->RefreshPreview();
    }
    else if (sMethod == "ToggleNoPreviewHighlights")
    {
        // While the option is not set it counts as true, so the first toggle writes false. The
        // option applies to every section window, hence the loop that refreshes each of them.
        tSiWriteBoolOption(L"/Preview", L"NoPreviewHighlights",
                         !pOptions->GetBool(L"/Preview", L"NoPreviewHighlights", true));
        for (uint32_t i = 0; i < tGetNumWQWindowsOfType(0); ++i)
            if (CSection* pWindow = tSiSectionOfWindow(tGetWQWindowOfType(i, 0)))
            {
                pWindow->SoftHighlightNode(nullptr, true);
                pWindow->RefreshPreview();
            }
    }
    else if (sMethod == "QuickFilterSnapshots")
        p->QuickFilterSnapshots();
    else if (sMethod == "QuickFilterTextDiffs")
        p->QuickFilterTextDiffs();
    else if (sMethod == "FirstSnapshot")
        p->SelectFirstWithSnapshot();
    else if (sMethod == "NextSnapshot")
        p->SelectNextWithSnapshot();
    else if (sMethod == "TogglePauseSnapshots")
        tSiTogglePauseSnapshots(p);
    else if (sMethod == "SnapshotSettings")
    {
        if (!tAppNoUserInteraction())
            tSiShowSettingsDialog(p, L"Change local user settings for the snapshot system", L"/Snapshots");
        // Read again after the dialog has closed, since the difference page uses the global copy
        // and not the options. Without user interaction the dialog is left out but the copy is
        // still brought up to date.
        g_bSnapshotDiffStripPunctuation = pOptions->GetBool(L"/Snapshots", L"DiffStripPunctation", false);
    }
    else if (sMethod == "ToggleShowSnapshots")
    {
        // An option not yet set reads as true, so here too the first toggle turns it off.
        tSiWriteBoolOption(L"/Preview", L"ShowOriginalSnapshot",
                         !pOptions->GetBool(L"/Preview", L"ShowOriginalSnapshot", true));
        p->RefreshPreview();
    }
    else if (sMethod == "DiffOriginal")
        tSectionDiffOriginal(p);
    else if (sMethod == "CheckoutSelectedEntry")
    {
        if (pSelected)
            p->GetDocument()->RequestModify3(pSelected, true, nullptr);
    }
    else if (sMethod == "CreateSnapshotNow")
    {
        if (pSelected)
            p->CreateSnapshotOfEntry(pSelected);
    }
    else if (sMethod == "RebuildTree")
        p->RecreateLemmaTree();
    else if (sMethod == "MiniConfig_TreeView" || sMethod == "MiniConfig_QuickSearch" ||
             sMethod == "MiniConfig_EntryList")
        p->MiniConfig_TreeView();
    else if (sMethod == "XSLTConfigure")
    {
        // The setting is declared before the dialog opens on its path, so that there is a folder
        // property for it to show.
        pOptions->AddProperty(tTYPE_STRING, L"/Custom/XSLT", L"ScriptFolder", wxString(),
                              L"Folder from which to run conversion scripts (XSLT, Lua, RegEx search and replace); "
                              L"to enable multi-pass, create subfolders in this folder named Pass001, Pass002 etc.",
                              tMETATYPE_FOLDER);
        if (!tAppNoUserInteraction())
            tSiShowSettingsDialog(p, L"Settings", L"/Custom/XSLT");
    }
    else if (sMethod == "LoadSnapshots")
        tSectionLoadSnapshots(p);
    else if (sMethod == "LoadTagset")
        tSectionLoadTagset(p);
    else if (sMethod == "ExportSettings")
    {
        if (!tAppNoUserInteraction())
            tSiShowSettingsDialog(p, L"Settings", L"/Exporters/Options");
    }
    else if (sMethod == "ApplyActionToEntries")
        return tSectionApplyActionToEntries(p, aArgs);
    else if (sMethod == "ShowHiddenAttributes")
    {
        // Without the attributes panel the flag is left alone, so it cannot change with nothing
        // visible to show for it.
        if (p->m_pAttributes1)
        {
            p->m_bShowHiddenAttributes = !p->m_bShowHiddenAttributes;
            p->RebuildAttributes(true);
        }
    }
    else
        return false;
    return true;
}

bool tcInterfaceSectionPreview::ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& aArgs)
{
    // The preview's commands are carried out by the section itself; without one the answer is
    // false.
    return m_pSection && m_pSection->ICallMethod_Preview(sMethod, aArgs);
}

// A document with one section returns it without asking. Otherwise an unattended run gets
// pFallback, while a user who cancels gets null and not the fallback, so callers can tell that
// nothing was chosen.
tcNode* tChooseSection(tcDocument* pDoc, tcNode* pFallback)
{
    if (!pDoc)
        return nullptr;
    const int nSections = pDoc->GetNumSections();
    if (nSections == 1)
        return pDoc->GetSection(0);
    if (tAppNoUserInteraction())
        return pFallback;
    std::vector<std::string> asChoices;
    for (int i = 0; i < nSections; ++i)
    {
        tcNode* pSection = pDoc->GetSection(i);
        // The name may be missing, which leaves just the number, as in "3. ". Numbers start at 1
        // for the reader and keep sections of the same name apart; the index used below starts at
        // 0.
        const wchar_t* sName = pSection ? pSection->GetAttributeSByID(1) : nullptr;
        const wxString sChoice = wxString::Format(L"%d. %ls", i + 1, sName ? sName : L"");
        // The list shows texts in the C library's encoding (UTF-8 here).
        asChoices.push_back(sChoice.utf8_string());
    }
    const int nChosen = tcSelectItem::SelectItem(asChoices);
    // A negative answer means nothing was chosen. The upper test also covers a document without
    // sections, where no index is valid.
    if (nChosen < 0 || nChosen >= nSections)
        return nullptr;
    return pDoc->GetSection(nChosen);
}

// The difference page ------------------------------------------------------------

std::string tJSONStringLiteral(const std::string& s8)
{
    // The result has no quotes around it; the caller writes them. The text is handled byte by
    // byte, and the bytes of multi-byte UTF-8 characters are copied unchanged, so those characters
    // stay whole.
    std::string sOut;
    sOut.reserve(s8.size() + 16);
    char aHex[8];
    for (size_t i = 0; i < s8.size(); ++i)
    {
        // Made unsigned so that bytes from 0x80 up do not turn negative, which would make them
        // pass the test for control characters below.
        const unsigned char c = static_cast<unsigned char>(s8[i]);
        // Each escape uses continue, which goes on to the next byte of the for loop and so skips
        // the plain copy at its end.
        switch (c)
        {
        case '\\': sOut += "\\\\"; continue;
        case '"': sOut += "\\\""; continue;
        // JSON has no backslash form for the apostrophe, so its code number is used.
        case '\'': sOut += "\\u0027"; continue;
        case '\n': sOut += "\\n"; continue;
        case '\r': sOut += "\\r"; continue;
        case '\t': sOut += "\\t"; continue;
        // With the angle brackets escaped, a text containing </script> gives the HTML parser no
        // closing tag to find, while the script engine still turns the escapes back into the same
        // characters.
        case '<': sOut += "\\u003c"; continue;
        case '>': sOut += "\\u003e"; continue;
        case '&': sOut += "\\u0026"; continue;
        default: break;
        }
        if (c < 0x20 || c == 0x7F)
        {
            std::snprintf(aHex, sizeof aHex, "\\u%04x", c);
            sOut += aHex;
            continue;
        }
        // U+2028 and U+2029 end a line inside older script engines.
        if (c == 0xE2 && i + 2 < s8.size() && static_cast<unsigned char>(s8[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(s8[i + 2]) == 0xA8 || static_cast<unsigned char>(s8[i + 2]) == 0xA9))
        {
            // In UTF-8 these are the three bytes E2 80 A8 and E2 80 A9. The index moves on by 2
            // and the loop adds the third step. Other characters that start with E2, such as the
            // euro sign E2 82 AC, are copied as they are.
            sOut += static_cast<unsigned char>(s8[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
            continue;
        }
        sOut += static_cast<char>(c);
    }
    return sOut;
}

// Line breaks are brought to one form first, so that texts differing only in their line endings
// compare as equal. Both sides must be prepared with the same flag, or the stripped marks would
// show up as differences.
std::wstring tPrepareDiffText(std::wstring s, bool bStripPunctuation)
{
    std::wstring sOut = tNormaliseLineBreaks(s);
    if (!bStripPunctuation)
        return sOut;
    s.clear();
    // Besides the four punctuation marks this drops the "almost equal" sign, U+2248. The parameter
    // serves as the work buffer.
    for (wchar_t c : sOut)
        if (c != L'.' && c != L',' && c != L':' && c != L';' && c != 0x2248)
            s += c;
    sOut.clear();
    // Taking out a mark between two spaces leaves a pair of spaces: "a : b" becomes "a  b". The
    // loop copies the first space of a pair and steps over the second, giving "a b".
    for (size_t i = 0; i < s.size(); ++i)
    {
        sOut += s[i];
        if (s[i] == L' ' && i + 1 < s.size() && s[i + 1] == L' ')
            ++i;
    }
    return sOut;
}

// The second folder is used only when the first is missing and the second exists. If neither
// exists, the first path is still returned, so callers always get a path but no promise that it is
// there. "../LibraryData" is joined on directly, so g_sAppPath has to end in a separator.
std::wstring tMergelyFolder()
{
    const std::wstring sFolder = tPathCombineW(g_sLibDataPath.ToStdWstring(), L"Mergely");
    const std::wstring sOther = tPathCombineW(g_sAppPath.ToStdWstring() + L"../LibraryData", L"Mergely");
    if (!tFolderExists(sFolder) && tFolderExists(sOther))
        return sOther;
    return sFolder;
}

// Builds the whole page as UTF-8 and sets sTitle as a second result. The steps write the page from
// top to bottom, so their order is the order in the HTML.
std::string tBuildDiffPage(const std::wstring& sLeftIn, const std::wstring& sRightIn, std::wstring& sTitle)
{
    const std::wstring sFolder = tMergelyFolder();
    auto url = [&](const wchar_t* sFile)
    { return wxString(tCreateLocalFileURL2(tPathCombineW(sFolder, sFile), true)).utf8_string(); };
    // Scripts load in the order listed. jQuery and CodeMirror come before mergely.js, which needs
    // both, and the search cursor add-on comes after the CodeMirror it extends.
    std::vector<std::string> asHead = {
        "<script src=\"" + url(L"jquery.min.js") + "\"></script>",
        "<script src=\"" + url(L"codemirror.min.js") + "\"></script>",
        "<link rel=\"stylesheet\" media=\"all\" href=\"" + url(L"codemirror.css") + "\" />",
        "<script src=\"" + url(L"searchcursor.min.js") + "\"></script>",
        "<script src=\"" + url(L"mergely.js") + "\" type=\"text/javascript\"></script>",
        "<link href=\"" + url(L"mergely.css") + "\" rel=\"stylesheet\" media=\"all\" >"};
    std::string sPage, sNonce;
    // Fills sNonce as well as writing the header, so it has to run before the script element
    // below, which carries the same value.
    tAppendHTMLPageHeader(sPage, nullptr, false, "style=\"font-family:Arial;margin:0;padding:0;font-size:1em\"",
                          nullptr, nullptr, nullptr, &asHead, &sNonce);
    sPage += "<div class=\"mergely-full-screen-8\"><div class=\"mergely-resizer\"><div id=\"mergely\"></div></div></div>";
    // The ready callback waits until the document is parsed, so that the element with the ID
    // mergely can be found.
    sPage += "\n<script nonce=\"" + sNonce + "\" type=\"text/javascript\" >\n$(document).ready(function () {";
    // The viewer has to be created before it can be given its two texts, so this call comes before
    // the lhs and rhs calls.
    sPage += "\n$('#mergely').mergely({ cmsettings:{readOnly:true,lineWrapping:true},license:\"lgpl-separate-notice\" "
             "}   );";
    // Each text is prepared once and used twice: for the page, and for the comparison that sets
    // the title.
    const std::string sLeft = wxString(tPrepareDiffText(sLeftIn, g_bSnapshotDiffStripPunctuation)).utf8_string();
    const std::string sRight = wxString(tPrepareDiffText(sRightIn, g_bSnapshotDiffStripPunctuation)).utf8_string();
    // JSON string literals: no text of an entry can end the literal or the
    // script element around it.
    sPage += "\n$('#mergely').mergely('lhs', \"" + tJSONStringLiteral(sLeft) + "\");";
    sPage += "\n$('#mergely').mergely('rhs', \"" + tJSONStringLiteral(sRight) + "\");";
    sPage += "\n});\n</script>";
    sPage += "</body></html>";
    // The comparison uses the prepared texts, so the title agrees with what the page shows. With
    // punctuation stripped, "a, b" and "a b" count as identical.
    sTitle = sLeft == sRight ? L"IDENTICAL" : L"Differences";
    return sPage;
}
