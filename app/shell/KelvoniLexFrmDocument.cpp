// The frame's document life cycle: opening by name or by File/Open, loading
// a data source into a new document, setting it up, the recent-documents
// list, and closing.
#include "server/vkDocumentServer.h"
#include "shell/KelvoniLexFrm.h"

#include "exporters/OnlinePublishingUpload.h"
#include "users/vkDlgLogon.h"
#include "shell/vkBackup.h"
#include "shell/vkDocumentOpen.h"
#include "shell/vkEarlyDocumentRead.h"
#include "shell/vkProcessEnd.h"
#include "services/vkFrameCommands.h"
#include "services/vkWindowList.h"
#include "services/vkEntryHelpers.h"
#include "services/vkUsageLog.h"

#include "commands/vkController.h"
#include "commands/vkDocController.h"
#include "commands/vkDocumentManager.h"
#include "services/vkLoggableSource.h"
#include "exporters/OnlinePublishingOptions.h"
#include "filters/vkSearchIndex.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFile.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkUtils.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkReadersWriter.h"
#include "foundation/vkSecretMask.h"
#include "io/vkCheckout.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "foundation/vkLocalisation.h"
#include "languages/vkSort.h"
#include "lua/vkLuaOwnership.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDefaultSchemas.h"
#include "model/vkDictionary.h"
#include "model/vkUser.h"
#include "model/vkDocChecks.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNodeCmp.h"
#include "model/vkParseContext.h"
#include "model/vkSchemaEdit.h"
#include "model/vkSpecialType.h"
#include "model/vkStyleSetHelpers.h"
#include "settings/vkConfig.h"
#include "options/vkMarkupShortcuts.h"
#include "settings/vkOptions.h"
#include "selftest/vkSelfTestTools.h"
#include "scripting/vkLua.h"
#include "scripting/vkScriptTrust.h"
#include "services/vkLoadGuards.h"
#include "services/vkRecoveryFiles.h"
#include "services/vkMRU.h"
#include "services/vkMenuItems.h"
#include "services/vkMessageBox.h"
// Pending XML-editor edits.
#include "panels/WQXMLEditEvents.h"
#include "preview/vkHtmlProvider.h"
#include "section/Section.h"
#include "services/vkAssertReports.h"
#include "users/DlgKelvoniTerm.h"
#include "users/DlgUsers.h"

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/stopwatch.h>
#include <wx/datetime.h>
#include <wx/utils.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
// The document controller's set-up after a load, when the controller in
// this build has one.
template <class T>
auto tCallDocLoaded(T* p, int) -> decltype(p->OnDocumentLoaded(), void())
{
    // The caller passes 0, an int, so this overload is preferred whenever the controller type has
    // a callable OnDocumentLoaded. If it has none, the decltype return type fails to form, the
    // compiler drops this overload without an error, and the empty one taking a long is chosen.
    p->OnDocumentLoaded();
}
template <class T>
void tCallDocLoaded(T*, long)
{
}

// The document manager of the controller; a local one while the program
// runs without a controller (it keeps no state of its own).
CDocumentManager* tDocumentManager()
{
    // The result is never null, so callers use it without a test. The fallback is built at the
    // first call, even when a controller supplies the manager, and lasts until the process ends.
    static CDocumentManager s_Fallback;
    CController* pController = tController();
    if (pController && pController->GetDocumentManager())
        return pController->GetDocumentManager();
    return &s_Fallback;
}

// Gives an empty text when there is no registry or the registry knows no name for the type.
// LoadDatasource relies on that and leaves the type out of the progress title.
std::wstring tTypeName(const _tGUID& type)
{
    const wchar_t* s = g_pIORegistry ? g_pIORegistry->GetIOName(type) : nullptr;
    return s ? s : L"";
}

// Returns false without a registry as well as for an unknown tag. Callers read the out parameter
// only after a true result.
bool tTypeFromTag(const wchar_t* sTag, _tGUID& out)
{
    return g_pIORegistry && g_pIORegistry->GetIOTypeFromTag(sTag, out);
}

// The preset document keeps the definition groups of its first section in
// the order of their script fields.
void tSetUpPresetAutoSort(tcDocument* pDoc)
{
    tcDebugInfo scope("WATSetUpAutoSort");
    tcAutoSortManager* pManager = pDoc->GetAutoSortManager();
    auto* pSection = static_cast<tcLanguage*>(pDoc->GetSection(0));
    if (!pManager || !pSection)
        return;
    auto* pConfig = new tcNodeAutoSortConfig;
    // A reference into the map, so the assignment below changes the stored entry. For a section
    // without one, operator[] creates a null entry and the delete does nothing; on a repeated
    // set-up the earlier configuration is freed instead of leaking. The new configuration is in
    // place before the element and comparer are looked up, so it stays there, empty, if either is
    // missing.
    tcNodeAutoSortConfig*& pSlot = pManager->m_mapConfigs[pSection];
    delete pSlot;
    pSlot = pConfig;
    tcDTD* pDTD = pDoc->GetDTD();
    tcElement* pDefGrp = pDTD ? pDTD->FindElementByName(L"DefGrp") : nullptr;
    tcStrCmp* pStrCmp = pSection->GetSectionSort();
    if (!pDefGrp || !pStrCmp)
        return;
    // The comparers are added in the order of this list, so reordering the names changes the sort.
    // A name the element has no attribute for is skipped and the following ones move up.
    for (const wchar_t* sName : {L"Ro", L"Ar", L"al", L"ro", L"grk"})
        if (tcAttribute* pAttr = pDefGrp->FindAttributeByName(sName))
        {
            auto* pCmp = new tcNodeCmpAttr;
            pCmp->Init(pAttr, pStrCmp);
            pConfig->AddElementCmp(pDefGrp, pCmp);
        }
}

// The preset document's own markup shortcuts, unless it has a map already.
void tAddPresetMarkupShortcuts(tcDocument* pDoc)
{
    // The map is keyed by the document's address, and an existing entry wins over the presets.
    // That also makes a second call for the same document harmless, as no second map is allocated.
    if (g_MarkupShortcutMaps.count(pDoc))
        return;
    auto* pMap = new tsMarkupShortcutMap;
    struct
    {
        bool bShift;
        int nKeyCode;
        const wchar_t* sBefore;
        const wchar_t* sAfter;
    } const aKeys[] = {
        {false, 'B', L"<b>", L"</b>"},     {false, 'I', L"<i>", L"</i>"},     {false, 'K', L"<scap>", L"</scap>"},
        {true, 'O', L"<sub>", L"</sub>"},  {true, 'R', L"<sup>", L"</sup>"},  {true, 'N', L"<n>", L"</n>"},
        {true, 'H', L"<hid>", L"</hid>"},
    };
    for (const auto& k : aKeys)
    {
        // Each row becomes a key with Control held. The first row gives Ctrl+B, which puts <b>
        // before and </b> after; the row {true, 'O'} gives Ctrl+Shift+O with <sub> and </sub>.
        tsMarkupShortcut key;
        key.bControl = true;
        key.bShift = k.bShift;
        key.nKeyCode = k.nKeyCode;
        (*pMap)[key] = {k.sBefore, k.sAfter};
    }
    // The global table holds the pointer from here on, and nothing in this function frees the map.
    g_MarkupShortcutMaps[pDoc] = pMap;
}

// One progress milestone; a missing key is an empty text.
void tMilestone(tcProgressDialog& dlg, unsigned nValue, const std::wstring& sText)
{
    // The values count towards the 100 that LoadDatasource sets as the dialog's range: 2 for
    // closing the old document, 20 for opening, 90 for the windows and 100 at the end.
    dlg.Update(nValue, sText);
}

// One row of the property tables below. Defaults are texts whatever the type, so a boolean is
// written L"0" or L"1" and an integer L"5000". The field order here is not the argument order of
// AddProperty, which takes the description before the metatype; tDeclare does the swap.
struct tsPropertyDecl
{
    teVarType eType;
    const wchar_t* sPath;
    const wchar_t* sName;
    const wchar_t* sDefault;
    teMetatype eMeta;
    const wchar_t* sDescription;
};

// Declared only for documents of type Vantor, and before OnDocumentLoaded reads
// ReferencesDisplayChildren back for the usage log.
const tsPropertyDecl s_aGroupA[] = {
    {tTYPE_STRING, L"Format", L"SenseReferencePrefix", L":", tMETATYPE_UNSPECIFIED, L""},
    {tTYPE_BOOL, L"Format", L"CollateReferencedHomonyms", L"0", tMETATYPE_UNSPECIFIED, L""},
    {tTYPE_BOOL, L"Format", L"ReferencesDisplayChildren", L"0", tMETATYPE_UNSPECIFIED, L""},
    {tTYPE_STRING, L"Lua", L"OnReverse", L"", tMETATYPE_LUASCRIPT, L""},
    {tTYPE_STRING, L"Lua", L"ExpandTilde", L"", tMETATYPE_LUASCRIPT, L""},
};

// Declared for documents of both types, before the properties block is updated. The two hook
// scripts named here are the ones LoadDatasource and OnDocumentClosing look up.
const tsPropertyDecl s_aGroupB[] = {
    {tTYPE_BOOL, L"Format", L"ShowFileNameForSounds", L"0", tMETATYPE_UNSPECIFIED,
     L"Enable the display of sound filenames next to the speaker icon for sound attributes (applies to HTML export "
     L"and Preview Area)"},
    {tTYPE_BOOL, L"TreeView", L"AlwaysAddLast", L"0", tMETATYPE_UNSPECIFIED,
     L"Always add new child elements after existing child elements"},
    {tTYPE_STRING, L"Lua", L"OnDocumentOpen", L"", tMETATYPE_LUASCRIPT,
     L"Lua script to be executed when the document has just been opened"},
    {tTYPE_STRING, L"Lua", L"OnDocumentClose", L"", tMETATYPE_LUASCRIPT,
     L"Lua script to be executed when the document is about to be closed"},
    {tTYPE_STRING, L"Lua", L"OnMergeImport", L"", tMETATYPE_LUASCRIPT,
     L"Lua script to be executed when data has been imported into an existing document"},
    {tTYPE_STRING, L"DTD", L"AlternativeFieldNames", L"", tMETATYPE_UNSPECIFIED,
     L"Multi-line list of colon-separated lines in format ElementName:AlternativeName or "
     L"ElementName:AttributeName:AlternativeName for more user-friendly alternative field names (or translated "
     L"names) of elements or attributes in Tree View etc."},
    {tTYPE_STRING, L"TreeView", L"AutoCollapseElements", L"", tMETATYPE_UNSPECIFIED,
     L"List of comma-separated (and/or newline-separated) element names to display auto-collapsed by default in "
     L"the Tree View"},
};

// Declared after OnDocumentLoaded has updated the properties block, unlike the two groups above.
// Moving a row between the groups therefore also changes whether it exists when that update runs.
const tsPropertyDecl s_aGroupC[] = {
    {tTYPE_STRING, L"WatchFolders", L"WatchFolders", L"", tMETATYPE_UNSPECIFIED,
     L"Watch the given folder(s) for incoming files to be automatically imported (semi-colon separated list)"},
    {tTYPE_STRING, L"WatchFolders", L"MoveImportedFilesToFolder", L"", tMETATYPE_FOLDER,
     L"If specified, move successfully imported files to this folder"},
    {tTYPE_STRING, L"WatchFolders", L"MoveFailedFilesToFolder", L"", tMETATYPE_FOLDER,
     L"If specified, move unsuccessfully imported files to this folder"},
    {tTYPE_INTEGER, L"WatchFolders", L"OnSuccessfulImport", L"0", tMETATYPE_UNSPECIFIED,
     L"0 = Move to MoveImportedFilesToFolder folder, 1 = delete file"},
    {tTYPE_BOOL, L"WatchFolders", L"IgnoreFilesAlreadyImported", L"1", tMETATYPE_UNSPECIFIED,
     L"Don't import the same file again if it's already in the MoveImportedFilesToFolder folder"},
    {tTYPE_STRING, L"WatchFolders", L"ImportFileTypes", L"*.xml", tMETATYPE_UNSPECIFIED,
     L"File types to automatically import (semi-colon separated list)"},
    {tTYPE_INTEGER, L"WatchFolders", L"CheckIntervalMilliseconds", L"5000", tMETATYPE_UNSPECIFIED,
     L"Number of milliseconds between polls of the watch folders"},
    {tTYPE_BOOL, L"WatchFolders", L"AutoSave", L"1", tMETATYPE_UNSPECIFIED,
     L"Automatically save document when new data has been imported"},
    {tTYPE_STRING, L"/Exporters/RawXML", L"OutputFolderStructureLua", L"", tMETATYPE_UNSPECIFIED,
     L"Control the raw XML folder structure to which entries are exported."},
    {tTYPE_BOOL, L"/Exporters/RawXML", L"OneFilePerSection", L"0", tMETATYPE_UNSPECIFIED,
     L"Only use one file per section."},
    {tTYPE_STRING, L"Preview", L"CustomPreviewToolbar", L"", tMETATYPE_LUASCRIPT,
     L"[Optional][Advanced] Set a custom Lua script here to return an HTML snippet that will be displayed as a "
     L"custom toolbar at the top of the Preview Area."},
    {tTYPE_STRING, L"/Exporters/HTML", L"ToggleElementHeaders", L"", tMETATYPE_UNSPECIFIED,
     L"[Optional][Advanced] Multiple lines where each line has "
     L"ElementName=ClickableHeadingInHTMLToToggleElementContents"},
};

// The array size is deduced from the argument, so a row can be added to a table without changing a
// count anywhere.
template <size_t N>
void tDeclare(tcDocument* pDoc, const tsPropertyDecl (&a)[N])
{
    for (const tsPropertyDecl& d : a)
        pDoc->GetProperties()->AddProperty(d.eType, d.sPath, d.sName, d.sDefault, d.sDescription, d.eMeta);
}

// Every way out of LoadDatasource clears the loading state.
struct tsLoadingScope
{
    // Binds to the frame's flag but does not set it. LoadDatasource raises the flag itself, after
    // it has announced that the old document is going. The busy cursor starts here and ends in the
    // destructor, so the two calls stay paired on an early return too.
    explicit tsLoadingScope(bool& b) : m_b(b) { wxBeginBusyCursor(); }
    ~tsLoadingScope()
    {
        m_b = false;
        wxEndBusyCursor();
    }
    bool& m_b;
};
}

// ---- creating and deleting the document and its IO ----

tcDocument* CFrameWindow::Create_Doc(const std::wstring& sType)
{
    // Makes the new document current but gives it no IO; LoadDatasource follows with Create_IO,
    // while CreateNewTermbase works without one. The creating flag stays set until
    // OnDocumentLoaded or Delete_Doc clears it, so a caller has to reach one of the two.
    tcDebugInfo debug("Create_Doc");
    m_bCreatingDocument = true;
    HideStartPage();
    tcDocument* pDoc = tDocumentManager()->CreateEmptyDocument(sType);
    g_App.AppSetDoc(pDoc);
    return pDoc;
}

namespace
{
// The check-out controller Create_IO made for the current document, if any.
tcCheckoutControllerIO* s_pIOCheckoutController = nullptr;

// Drops that controller. pDoc is its document while it still lives, else
// null (a document that went another way than Delete_IO is not touched).
void tForgetIOCheckoutController(tcDocument* pDoc)
{
    if (!s_pIOCheckoutController)
        return;
    // Compares the stored controllers, not the keys, because the key may be the address of a
    // document that is already gone. erase returns the next iterator, so the loop does not step
    // from an erased entry.
    for (auto it = g_CheckoutControllers.begin(); it != g_CheckoutControllers.end();)
        it = it->second == s_pIOCheckoutController ? g_CheckoutControllers.erase(it) : std::next(it);
    // The document must let go of the controller before it is deleted below, or it would keep a
    // dangling pointer. A document that has since been given another controller keeps that one.
    if (pDoc && pDoc->GetCheckoutController() == s_pIOCheckoutController)
        pDoc->SetCheckoutController(nullptr);
    delete s_pIOCheckoutController;
    s_pIOCheckoutController = nullptr;
}
}

namespace
{
// Create_IO's part once the IO is current and attached: the document's
// check-out controller learns of it.
void tGiveIOCheckoutController(tcDocument* pDoc, tcIO* pIO)
{
    // One left from a document that did not leave through Delete_IO would
    // answer for a new document at the same address.
    if (s_pIOCheckoutController && s_pIOCheckoutController->GetDoc() != pDoc)
        tForgetIOCheckoutController(nullptr);
    // There are three cases. A registered controller of the IO kind is told the new IO, a
    // registered one of another kind is left as it is, and a document without an entry gets a
    // controller made here.
    auto it = g_CheckoutControllers.find(pDoc);
    if (it != g_CheckoutControllers.end())
    {
        if (auto* pIOController = dynamic_cast<tcCheckoutControllerIO*>(it->second))
            pIOController->SetIO(pIO);
    }
    else if (pDoc)
    {
        // Without the command layer's controller nobody gave the document
        // its check-out controller, and a shared document would be edited
        // without check-outs; it lives as long as the IO.
        auto* pCheckout = new tcCheckoutControllerIO(pDoc, pIO);
        // The new controller is now known in three places: the global map, the document and the
        // static pointer. tForgetIOCheckoutController clears all three, so another place that
        // stores it must be cleared there too.
        g_CheckoutControllers[pDoc] = pCheckout;
        pDoc->SetCheckoutController(pCheckout);
        s_pIOCheckoutController = pCheckout;
    }
}
}

// Needs a current document and no current IO. The IO becomes the current one first, is then
// attached to the document, and only then is handed to the check-out controller, which is built
// from both.
void CFrameWindow::Create_IO(const _tGUID& type)
{
    tcDebugInfo debug("Create_IO");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc)
        tAssert(__FILE__, __LINE__, "g_pDoc");
    if (g_App.GetCurrentIO())
        tAssert(__FILE__, __LINE__, "!tApp()->GetCurrentIO()");
    // A type the registry cannot allocate runs into the assertion below. OpenDocument therefore
    // checks the registration of a type chosen by file name before it loads anything.
    tcIO* pIO = g_pIORegistry ? g_pIORegistry->AllocateIO(type) : nullptr;
    if (!pIO)
        tAssert(__FILE__, __LINE__, "pIO");
    g_App.AppSetIO(pIO);
    pIO->AttachDoc(pDoc);
    tGiveIOCheckoutController(pDoc, pIO);
}

// Must run before Delete_Doc, which asserts that no IO is current. Without an IO it returns
// quietly, so a document that never had a source can be closed the same way.
void CFrameWindow::Delete_IO()
{
    tcDebugInfo debug("Delete_IO");
    vkLog(L"Delete_IO");
    tcIO* pIO = g_App.GetCurrentIO();
    if (!pIO)
        return;
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc)
        tAssert(__FILE__, __LINE__, "g_pDoc");
    if (pIO->GetDoc() != pDoc)
        tAssert(__FILE__, __LINE__, "(pIO->GetDoc()==g_pDoc) ? 1 : 0");
    vkLog(L"Evt_DeleteIO");
    // Listeners are told while the IO is still current, attached and alive, so they can let go of
    // it. Triggering this any later would hand them an IO without its document.
    Evt_DeleteIO.Trigger(this, pIO);
    vkLog(L"DetachDoc");
    pIO->DetachDoc();
    // The controller made by Create_IO holds a pointer to this IO, so it goes before the IO does.
    tForgetIOCheckoutController(pDoc);
    vkLog(L"delete IO");
    delete pIO;
    g_App.AppSetIO(nullptr);
    vkLog(L"AppSetIO(NULL)");
}

namespace
{
// Tells Delete_Doc that the process ends together with the frame. By itself it changes nothing:
// the tree is left unfreed only if the frame is also closing and the build constant allows it.
bool s_bProcessEndsWithFrame = false;
// The tree of the document closed with the frame of an ending process.
// Volatile so that the store is kept: the pointer still reaches the tree.
tcNode* volatile s_pTreeLeftToExit = nullptr;

}

void CFrameWindow::SetProcessEndsWithFrame(bool b) { s_bProcessEndsWithFrame = b; }

bool CFrameWindow::ProcessEndsWithFrame() { return s_bProcessEndsWithFrame; }

// Accepts null: the flag is cleared and, unless the frame is closing, the start page comes back.
// For a real document the order matters, as OnDocumentDeleting and the check-out clean-up still
// need it alive.
void CFrameWindow::Delete_Doc(tcDocument* pDoc)
{
    tcDebugInfo debug("Delete_Doc");
    vkLog(L"Delete_Doc");
    m_bCreatingDocument = false;
    if (g_App.GetCurrentIO())
        tAssert(__FILE__, __LINE__, "!tApp()->GetCurrentIO()");
    if (pDoc)
    {
        OnDocumentDeleting(pDoc);
        // Catches a controller that Delete_IO did not remove. It points to this document, so it
        // may not outlive it; one that belongs to another document is left alone.
        if (s_pIOCheckoutController && s_pIOCheckoutController->GetDoc() == pDoc)
            tForgetIOCheckoutController(pDoc);
        // Everything that writes (the close script, selections, settings, the
        // save the user asked for) has run by now; only memory is left.
        if (kLeaveMemoryToProcessEnd && m_bClosing && s_bProcessEndsWithFrame)
            if (tcNode* pRoot = pDoc->GetDocumentRoot())
            {
                vkLog(L"Delete_Doc: the node tree goes with the process");
                // The root is taken off the document first, so that DeleteDocument below finds no
                // node tree to walk and free. The static pointer keeps the tree reachable until
                // the process ends.
                pDoc->SetDocumentRoot(nullptr);
                s_pTreeLeftToExit = pRoot;
            }
        {
            // One look at what scripts hold instead of one per node.
            tcLuaBulkForget forget;
            // The enclosing block ends right after this call, so the bulk forget covers the
            // deletion and is over before the bars are reset.
            tDocumentManager()->DeleteDocument(pDoc);
        }
        // Comes after the deletion, so the bars are rebuilt for a frame that no longer has this
        // document.
        ResetDocumentBars();
        UpdateStatusBar2();
    }
    // A frame that is itself closing gets no start page. In other cases this undoes the
    // HideStartPage of Create_Doc, also after a load that failed.
    if (!m_bClosing)
        ShowStartPage();
}

void CFrameWindow::OnDocumentClosing(tcDocument* pDoc)
{
    tcDebugInfo debug("OnDocumentClosing");
    vkLog(L"OnDocumentClosing");
    if (!pDoc)
        return;
    // What the status bar said of the document (a refused key, a save) goes
    // with it.
    if (GetStatusBar())
        SetStatusText(wxString(), 0);
    // No server request may still use the document once it goes.
    const bool bServed = tServerRunning() && pDoc == g_App.GetCurrentDoc();
    // Called whether or not the server runs, and for a document that is not the current one too.
    // bServed is worked out beforehand, because the message and the stop below depend on the state
    // before the detach.
    tServerDetachDocument(pDoc);
    // The server was started for this document: it stops with it, and
    // serves the next one only when the user starts it again.
    if (bServed)
    {
        tStopVantorServer();
        const std::wstring sText = L"The document server has stopped, as the document it served was closed; start "
                                   L"it again to serve another document.";
        vkLog(L"%ls", sText.c_str());
        if (GetStatusBar())
            SetStatusText(sText, 0);
    }
    // Drops edits still waiting for this document. Those worth keeping have to be applied earlier;
    // TakeCareOfDirtyDocument does that before it asks about changes.
    tClearEditEvents(pDoc);
    vkLog(L"DestroySearchIndexes");
    g_SearchIndexManager.DestroySearchIndexes(pDoc);
    vkLog(L"DestroySearchIndexes: done");
    // The close hook runs when the server and the search indexes have already let go of the
    // document, but its content and properties are still whole. Unlike the result of the open
    // hook, what the script returns in sOut is not shown.
    const wxString sScript = pDoc->GetProperties()->GetValue(L"Lua", L"OnDocumentClose", wxString());
    if (!sScript.empty())
    {
        tcDebugInfo debugLua("LuaOnDocumentClose");
        wxString sOut;
        tRunDocumentScript(pDoc, L"Lua/OnDocumentClose", sScript, sOut, "main", 0);
    }
    wxString sPath;
    // The selected section is remembered only where there is a choice, that is from two sections
    // up. sPath is filled by the call inside the condition, so that call has to stay ahead of the
    // Write.
    if (g_pConfig && tGetPerDatasourceConfigPath(sPath) && pDoc->GetNumSections() >= 2)
        if (tcNode* pSection = GetSelectedSection())
            g_pConfig->Write(sPath + "/SelectedSection", pSection->FindOurIndex());
    // Only the option value 2 makes the view a remembered one; with another value nothing is
    // written.
    if (tGetOptions()->GetInt(L"/UserInterface", L"ExpandedViewDefault", 0) == 2 && g_pConfig &&
        tGetPerDatasourceConfigPath(sPath))
    {
        tcDictionary* pDict = pDoc->GetDictionary();
        // Expanded means one section window showing a dictionary of several sections. Three
        // sections in one window give true, three sections in three windows give false, and a
        // dictionary with a single section gives false however it is shown.
        const bool bExpanded = tGetNumWQWindowsOfType(WQWINDOW_SECTION) == 1 && pDict && pDict->GetNumSections() > 1;
        g_pConfig->Write(sPath + "/UserInterface/ExpandedView", bExpanded);
    }
}

// ---- loading ----

void CFrameWindow::LoadDatasource(const wchar_t* sDatasource, const _tGUID& type, const std::wstring& sUser,
                                  const std::wstring& sPassword, bool bUpdateMRU)
{
    // Does not ask about unsaved changes: a caller that has an open document must have gone
    // through TakeCareOfDirtyDocument first, as OpenDocument and DoFileOpen do. These scope
    // objects last for the whole load, including each early return.
    const tsDocumentWorkScope working;
    tcBackgroundProcessingLocker background;
    tcDebugInfo debug("LoadDatasource");
    const std::wstring sSource = sDatasource ? sDatasource : L"";
    const std::wstring sTypeName = tTypeName(type);
    vkLog(L"===========================================================");
    vkLog(L"Frm: LoadDatasource: %s,%s", sTypeName.c_str(), tLoggableSource(sSource).c_str());
    tsLoadingScope loading(m_bLoading);
    // The change to no document is announced before the loading flag goes up, while the old
    // document still exists. The flag is set right after, so that the closing and reading below
    // run as part of a load.
    if (g_App.GetCurrentDoc())
        OnDocumentChanged(nullptr);
    m_bLoading = true;

    auto pProgress = std::make_unique<tcProgressDialog>();
    std::wstring sTitle = tLocOrEmpty("DOC_LOADPROGRESS_TITLE");
    if (!sTypeName.empty())
        sTitle += L" - " + sTypeName;
    // The range of 100 matches the milestones, and the load fills the stretch from 20 to 90. The
    // 42 blanks lengthen the first text beyond the translated words.
    pProgress->Init(sTitle, tLocOrEmpty("DOC_LOADPROGRESS_LOADING") + std::wstring(42, L' '), 100,
                    PROGRESS_APP_MODAL | PROGRESS_AUTO_HIDE | PROGRESS_SMOOTH);
    // Progress is shown before the old document is closed, as closing can run its script.
    // Afterwards neither a document nor an IO may be left; the assertions below check both.
    if (tcDocument* pOld = g_App.GetCurrentDoc())
    {
        tMilestone(*pProgress, 2, tLocOrEmpty("DOC_LOADPROGRESS_CLOSING_CURRENT"));
        tcDebugInfo debugClose("CloseDoc");
        CloseDoc(pOld);
    }
    UpdateDatasourceName();

    tMilestone(*pProgress, 20, tLocOrEmpty("DOC_LOADPROGRESS_OPENING_DATASOURCE"));
    if (g_App.GetCurrentIO())
        tAssert(__FILE__, __LINE__, "tApp()->GetCurrentIO()==NULL");
    if (g_App.GetCurrentDoc())
        tAssert(__FILE__, __LINE__, "g_pDoc==NULL");
    // A read of this source that the start-up began on a worker is taken
    // over; what Create_Doc and Create_IO do happens around the worker's own
    // log lines and announcements, in their order.
    std::unique_ptr<tsEarlyDocumentRead> pEarly;
    // An early read is taken only for the program's own file type and without credentials. With a
    // user or password given, the source is opened the normal way, so that the credentials reach
    // the IO.
    if (sUser.empty() && sPassword.empty() && tGUIDsEqual(type, g_KelvoniFileGUID))
        pEarly = tTakeEarlyDocumentRead(sSource);
    tcDocument* pDoc = nullptr;
    tcIO* pIO = nullptr;
    // The lock belongs to the document's own ReadersWriter, so it has to be released before the
    // document is deleted. That is why the exits below reset it before they call closePartial.
    std::unique_ptr<tcReadersWriterWriteLock> pLock;
    tcInterfaceFrameProgressTest progressInterface(pProgress.get());
    // Captures by reference, so it deletes the document that pDoc names when it is called, not the
    // null it holds here. The IO goes first because Delete_Doc asserts that none is current.
    auto closePartial = [&]() {
        tcDebugInfo debugPartial("ClosePartialDoc");
        Delete_IO();
        Delete_Doc(pDoc);
        UpdateDatasourceName();
    };

    // Zero from OpenDatasource means the user cancelled, a negative value means failure, and a
    // positive one lets the read go on.
    int nResult = 0;
    bool bCancelled = false;
    if (pEarly)
    {
        pDoc = pEarly->pDoc;
        pIO = pEarly->pIO;
        // These two lines repeat the start of Create_Doc, which this branch does not call because
        // the document already exists. AnnounceCreated and tGiveIOCheckoutController below
        // likewise stand in for the remaining steps of Create_Doc and Create_IO.
        m_bCreatingDocument = true;
        HideStartPage();
        pEarly->work.Replay(true);
        tDocumentManager()->AnnounceCreated(pDoc);
        g_App.AppSetDoc(pDoc);
        pEarly->work.Replay(true);
        g_App.AppSetIO(pIO);
        tGiveIOCheckoutController(pDoc, pIO);
        // The lock is taken before the last replay, so the rest of the load runs under it as in
        // the other branch. The source is neither opened nor read again here, and the worker's
        // result is used as it stands.
        pLock = std::make_unique<tcReadersWriterWriteLock>(pDoc->GetReadersWriter());
        pEarly->work.Replay();
        nResult = pEarly->nResult;
    }
    else
    {
        vkLog(L"Create_Doc");
        // Created without a type. OnDocumentLoaded works the type out if the source does not bring
        // one along.
        pDoc = Create_Doc(std::wstring());
        vkLog(L"Create_IO");
        Create_IO(type);
        pIO = g_App.GetCurrentIO();
        pIO->SetProgressInterface(&progressInterface);
        if (!sUser.empty())
            pIO->SetAuthCredentials(sUser, sPassword);

        vkLog(L"OpenDatasource:TryLock");
        // The write lock is held from before the source is opened until the log-on has been dealt
        // with, so other threads that respect it never see a half-built document.
        pLock = std::make_unique<tcReadersWriterWriteLock>(pDoc->GetReadersWriter());
        vkLog(L"OpenDatasource:Locked");
        nResult = pIO->OpenDatasource(sSource.c_str());
        vkLog(L"OpenDatasource:Ret=%d", nResult);
        if (nResult == 0)
        {
            // progressInterface wraps the dialog that is destroyed just below, so the IO has to
            // let go of it first.
            pIO->SetProgressInterface(nullptr);
            vkLog(L"LoadDatasource(%s): Cancelled", tLoggableSource(sSource).c_str());
            pProgress.reset();
            pIO->ClearAuthCredentials();
            pLock.reset();
            closePartial();
            return;
        }
        nResult = tReadDatasource(pIO, nResult, pProgress.get(), bCancelled);
    }

    if (bCancelled)
    {
        // The half-read document goes as after a cancelled log-on: no
        // message, the recent list untouched.
        vkLog(L"LoadDatasource(%s): Cancelled", tLoggableSource(sSource).c_str());
        pIO->ClearLoadErrors();
        pIO->ClearAuthCredentials();
        pProgress.reset();
        pLock.reset();
        closePartial();
        return;
    }

    // Load errors alone do not stop the load. With a result of 1 and two errors the message is
    // shown, the report is saved and the document still opens; with -1 the same happens and the
    // document is then closed further down.
    if (nResult < 0 || !pIO->GetLoadErrors().empty())
    {
        const std::vector<std::wstring>& aErrors = pIO->GetLoadErrors();
        vkLog(L"HaveLoadErrors:");
        vkLog(L"%d", static_cast<int>(aErrors.size()));
        const std::wstring sText = tBuildLoadErrorMessage(nResult, aErrors);
        if (tNoUserInteraction() && vkLogInBatchRun())
        {
            // Each error is in the log already, as it was found: the caller
            // of a batch run reads the message where it looks, once.
            const std::string sOut = tToUTF8(L"Visible warning: [" + sText + L"]\n");
            std::fwrite(sOut.data(), 1, sOut.size(), stderr);
            std::fflush(stderr);
        }
        else if (tNoUserInteraction())
            vkLogVisibleWarning(L"[%s]", sText.c_str());
        else
            tPromptMessageBox(sText, tLocOrEmpty("MESSAGETITLE_ERROR"), wxOK | wxCENTRE | wxICON_ERROR, wxOK);
        // Has to come before ClearLoadErrors, as the report is made from the IO that still holds
        // the errors.
        SaveLoadErrorReport(sSource, pIO);
        pIO->ClearLoadErrors();
    }
    // The credentials are needed for opening and reading only, so the IO drops them now, whether
    // the load worked or not. The two cancelled exits above do the same for themselves.
    pIO->ClearAuthCredentials();

    if (nResult < 0)
    {
        vkLog(L"Removing from MRU: %s", tLoggableSource(sSource).c_str());
        pProgress.reset();
        // A source that fails to load leaves the recent list, but only if the caller wanted the
        // list kept up at all. A cancelled load does not get this far and keeps its entry.
        if (bUpdateMRU)
            MRURemove(type, sSource.c_str());
        pLock.reset();
        closePartial();
        return;
    }

    tMilestone(*pProgress, 90, tLocOrEmpty("DOC_LOADPROGRESS_CREATING_SECTION_WINDOWS"));
    // Runs before the log-on and still under the write lock. A document refused at the log-on has
    // therefore already been set up, announced and listed.
    OnDocumentLoaded();
    UpdateDatasourceName();
    // The entry is made from the name the IO reports, not from the argument that was passed in.
    if (bUpdateMRU)
        MRUAdd(type, pIO->GetDatasource().wc_str());
    tMilestone(*pProgress, 100, std::wstring());
    // The dialog is modal to the whole application, so it has to be gone before the log-on can ask
    // the user anything.
    pProgress.reset();
    const bool bLoggedOn = tDoDocumentAuthentication(pDoc, sUser, sPassword);
    pLock.reset();
    vkLog(L"OpenDatasource:Unlocked");
    // A refused log-on gives no message here. The document is closed like a partly loaded one, but
    // its entry in the recent list stays, so the user can try again from there.
    if (!bLoggedOn)
    {
        closePartial();
        return;
    }

    // Cleared here, not left to the scope object, so that what reacts to OnDocumentChanged sees a
    // finished load. The scope clears it once more at the end, which changes nothing.
    m_bLoading = false;
    OnDocumentChanged(pDoc);
    if (tOpenedWithoutLogon(pDoc))
    {
        vkLog(L"Document opened %s", g_sOpenedReadOnly);
        UpdateStatusBar1();
        UpdateTitle();
    }
    // The element with the ID 2 is the section type. Each attribute is created only if it is
    // missing, so opening the document again does not add a second one.
    if (tcDTD* pDTD = pDoc->GetDTD())
        if (tcElement* pSectionType = pDTD->GetElementByID(2))
        {
            if (!pSectionType->FindAttributeByName(L"SearchScript"))
                tCreateAttribute(pDoc, pSectionType, L"SearchScript", ATTRDEF_IMPLIED, ATTR_CDATA, false, 9000);
            if (!pSectionType->FindAttributeByName(L"ClickScript"))
                tCreateAttribute(pDoc, pSectionType, L"ClickScript", ATTRDEF_IMPLIED, ATTR_CDATA, false, 9001);
        }
    // The open hook runs when the lock is released, the document is current and the script
    // attributes exist. Run any earlier, the script could meet a locked or unfinished document.
    const wxString sScript = pDoc->GetProperties()->GetValue(L"Lua", L"OnDocumentOpen", wxString());
    if (!sScript.empty())
    {
        tcDebugInfo debugLua("LuaOnDocumentOpen");
        wxString sOut;
        // Document code runs only once the user trusted the document, confined.
        const int nStatus = tRunDocumentScript(pDoc, L"Lua/OnDocumentOpen", sScript, sOut, "main", 0);
        // The hook's result is shown as it says, cut as a script's texts are.
        if (nStatus != SCRIPT_NOT_TRUSTED && !sOut.empty())
            tMessageBox(tLuaCutText(sOut.ToStdWstring()).c_str(), tLocOrEmpty("MESSAGETITLE_INFO").c_str(),
                        wxOK | wxCENTRE, nullptr);
    }
    if (!tNoUserInteraction())
        CheckFonts(pDoc);
    // Carries the old rule over to elements with no direction of their own. An element with two
    // attributes flagged RTL gets the flag, and one with only one of the two flagged does not.
    // Elements without attributes are skipped first, because "all of none" would count as true.
    if (tcDTD* pDTD = pDoc->GetDTD())
        for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
        {
            tcElement* pElement = pDTD->GetElement(static_cast<int>(i));
            if (!pElement || pElement->GetDirection() != 0 || pElement->GetNumAttributes() == 0)
                continue;
            bool bAllRTL = true;
            for (unsigned a = 0; a < pElement->GetNumAttributes() && bAllRTL; ++a)
            {
                tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(a));
                // A missing attribute counts as not RTL, and the loop stops at the first one that
                // fails.
                bAllRTL = pAttr && pAttr->TestFlag(ATTRFLAG_RTL);
            }
            if (!bAllRTL)
                continue;
            const wchar_t* sName = pElement->GetName();
            vkLogVisibleWarning(L"Auto-setting RTL flag on legacy element IsRTL all-attributes-are-RTL case for "
                                L"element: %s",
                                sName ? sName : L"");
            vkLogVisibleWarning(L"Prior to v2018, elements were considered RTL if all attributes of the element "
                                L"were RTL.");
            vkLogVisibleWarning(L"Now, you have precise control over whether an element is RTL or LTR (or "
                                L"'inherit') in the DTD editor.");
            vkLogVisibleWarning(L"If your document used the old system, please use 'Customise DTD' to select the "
                                L"direction settings for elements as desired.");
            pElement->SetFlags(pElement->GetFlags() | ELEMENTFLAG_DIRECTION_RTL);
        }
    // The first call only checks and the second one repairs, so the repair and its warning happen
    // only in documents that need them.
    if (!tCheckStyles(pDoc, false))
    {
        tCheckStyles(pDoc, true);
        vkLogVisibleWarning(L"Minor styles system inconsistencies automatically repaired.");
    }
    if (!tCheckLabelSets(pDoc))
        vkLogVisibleWarning(L"Warning: LabelSet inconsistencies automatically repaired.");
}

// Shared by LoadDatasource and CreateNewTermbase. The steps build on each other: first the type,
// which decides the special types and the property groups, then the controller, the properties and
// the consistency checks, and last the toolbar and the event.
void CFrameWindow::OnDocumentLoaded()
{
    tcDebugInfo debug("OnDocumentLoaded");
    vkLog(L"OnDocumentLoaded");
    m_bCreatingDocument = false;
    tcDocument* pDoc = g_App.GetCurrentDoc();
    // tSoftAssert returns true when the condition does not hold, so this leaves the method if
    // there is no document. The calls further down are negated for the same reason.
    if (tSoftAssert(pDoc != nullptr, __FILE__, __LINE__, "pDoc!=NULL"))
        return;
    // Set directly: the lists are not built yet, nothing is to re-index.
    g_pIndexByAttribute = nullptr;
    pDoc->OnLoaded();

    std::wstring sType = pDoc->GetDocumentType();
    if (sType.empty())
    {
        // The false argument makes this a pure lookup, so the test for a termbase does not itself
        // create the special type it is looking for.
        bool bTerm = pDoc->FindSpecial(SPECIAL_TERM_LANGUAGE, false) != nullptr;
        if (!bTerm && pDoc->GetDTD() && pDoc->GetDTD()->GetNumElements() > 0)
        {
            tcElement* pFirst = pDoc->GetDTD()->GetElement(0);
            const std::wstring sName = pFirst && pFirst->GetName() ? pFirst->GetName() : L"";
            bTerm = sName == L"Termbase" || sName == L"TermBase";
        }
        // Without the special type, the name of the first element decides: Termbase or TermBase
        // gives Terminology, and anything else, an empty DTD included, gives Vantor. The result is
        // stored as a property, so later reads of the document type find it.
        sType = bTerm ? L"Terminology" : L"Vantor";
        pDoc->GetProperties()->SetProperty(tTYPE_STRING, L"Document", L"Type", sType);
        pDoc->UpdatePropertiesBlock();
    }

    if (sType == L"Terminology")
    {
        // Both flags have to be taken before the next two calls. Those pass true and create what
        // is missing, after which a lookup could no longer tell whether the type had been there.
        const bool bHadLang = pDoc->FindSpecial(SPECIAL_TERM_LANGUAGE, false) != nullptr;
        const bool bHadTerm = pDoc->FindSpecial(SPECIAL_TERM_TERM, false) != nullptr;
        tcSpecialType* pSpecialLang = pDoc->FindSpecial(SPECIAL_TERM_LANGUAGE, true);
        tcSpecialType* pSpecialTerm = pDoc->FindSpecial(SPECIAL_TERM_TERM, true);
        // When both types were present the first test ends the condition, and nothing is added to
        // them.
        if (!(bHadLang && bHadTerm) && !tSoftAssert(pSpecialLang != nullptr, __FILE__, __LINE__, "pSpecialLang!=NULL") &&
            !tSoftAssert(pSpecialTerm != nullptr, __FILE__, __LINE__, "pSpecialTerm!=NULL"))
        {
            if (tcDTD* pDTD = pDoc->GetDTD())
                for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
                {
                    tcElement* pElement = pDTD->GetElement(static_cast<int>(i));
                    if (!pElement || tIsSpecialElement(pElement->GetID()))
                        continue;
                    // An element counts as a language if it has an attribute named Term. If
                    // element 12 has that attribute with the ID 3, the language type gains the
                    // pair 12, 0 and the term type the pair 12, 3. Only a type that was missing is
                    // filled, so existing entries are not doubled.
                    tcAttribute* pTerm = pElement->FindAttributeByName(L"Term");
                    if (!pTerm)
                        continue;
                    if (!bHadLang)
                    {
                        pSpecialLang->aDesc.emplace_back(pElement->GetID(), 0u);
                        vkLog(L"WARNING:Re-adding SPECIAL_TERM_LANGUAGE special type to the DTD");
                    }
                    if (!bHadTerm)
                    {
                        pSpecialTerm->aDesc.emplace_back(pElement->GetID(), pTerm->GetID());
                        vkLog(L"WARNING:Re-adding SPECIAL_TERM_TERM special type to the DTD");
                    }
                }
            pDoc->UpdateSpecialsBlock();
        }
    }

    if (CController* pController = tController())
        if (CDocController* pDocController = pController->GetDocController(pDoc))
            tCallDocLoaded(pDocController, 0);

    if (sType == L"Vantor")
    {
        // Has to stand before the GetBool below, which reads one of the properties this group
        // declares.
        tDeclare(pDoc, s_aGroupA);
        if (pDoc->GetProperties()->GetBool(L"Format", L"ReferencesDisplayChildren", false))
            tLogUsage("DocProperty", "Format,ReferencesDisplayChildren,true");
    }
    tDeclare(pDoc, s_aGroupB);
    // The publishing profiles (a clear publish password of an older document
    // moves into the credential store here).
    InitDocumentProperties(pDoc->GetProperties(), pDoc);
    // Written back once the two groups and the publishing profiles are in place, so that one
    // update covers them together.
    pDoc->UpdatePropertiesBlock();
    tDeclare(pDoc, s_aGroupC);

    std::vector<std::wstring> aMessages;
    tDoDocumentConsistencyChecks(pDoc, false, aMessages);
    if (!aMessages.empty())
    {
        vkLogVisibleWarning(L"Inconsistencies automatically repaired. Please note that if you are seeing this with an "
                            L"ODBC database, these repairs may require locking the database.");
        for (const std::wstring& s : aMessages)
            vkLogVisibleWarning(L"[%s]", s.c_str());
    }
    // The preset document is recognised by its title. Both helpers cope with being run again for
    // the same document: one replaces its configuration, the other returns when a map exists.
    if (tDocumentHasPresetTitle(pDoc, tGetFirstPresetTitle()))
    {
        tSetUpPresetAutoSort(pDoc);
        tAddPresetMarkupShortcuts(pDoc);
    }
    // Nobody sees the toolbar of a run that ends before anything is drawn:
    // it is made at the loop's next turn, if the frame is still shown then.
    if (tWQWindowBuildsDeferred())
        CallAfter([this] {
            // By the time this runs the frame may be hidden, the document closed, or the toolbar
            // made by another load, so all three are tested again.
            if (IsShown() && !m_pToolbar && g_App.GetCurrentDoc())
                TBCreate();
        });
    else
        TBCreate();
    // Triggered last, so that listeners find the document with its type, properties and repairs
    // done. When this comes from LoadDatasource the write lock is still held, which a listener has
    // to reckon with.
    Evt_DocumentLoaded.Trigger(this, pDoc);
}

// An empty path from the helper means there is no report to name, and then nothing is logged.
void CFrameWindow::SaveLoadErrorReport(const std::wstring& sName, tcIO* pIO)
{
    const std::wstring sPath = tSaveLoadErrorReport(sName, pIO);
    if (!sPath.empty())
        vkLog(L"Load error report: %s", sPath.c_str());
}

// ---- opening ----

_tGUID CFrameWindow::ChooseIOTypeForName(const std::wstring& sName)
{
    _tGUID type = g_KelvoniFileGUID;
    // Lookups write into this second variable, so a tag that is not registered leaves the default
    // type untouched. A name such as words.TMX is compared by its lowered extension tmx, and
    // without that importer the program's own file type is returned.
    _tGUID found{};
    const std::wstring sExt = wxString(tFilenameGetExt(sName)).Lower().ToStdWstring();
    if (sExt == L"tbx" && tTypeFromTag(L"TBXImporter", found))
        type = found;
    else if ((sExt == L"xliff" || sExt == L"xlf") && tTypeFromTag(L"XLIFFImporter", found))
        type = found;
    else if (sExt == L"tmx" && tTypeFromTag(L"TMXImporter", found))
        type = found;
    else if (sExt == L"srx" && tTypeFromTag(L"SRXImporter", found))
        type = found;
    if (sName.size() >= 4 && sName.compare(sName.size() - 4, 4, L".xml") == 0)
    {
        // Any other XML file opens with a schema inferred from it: the
        // program's own XML reader would refuse its shape.
        if (tXMLOpensWithGenericImporter(sName) && tTypeFromTag(L"xmlgeneric", found))
            return found;
        // The self-tests put half of the XML files they open through the
        // generic XML-mode importer, so that both readers get exercised.
        const bool bGeneric = tStressTestsRunning() && std::rand() % 10 <= 4;
        // rand() % 10 gives 0 to 9, and the five values 0 to 4 choose the generic importer.
        // Outside the stress tests bGeneric is false, so XMLImporter is looked up; if it is not
        // registered the default type stays.
        if (tTypeFromTag(bGeneric ? L"xmlgeneric" : L"XMLImporter", found))
            type = found;
    }
    return type;
}

void CFrameWindow::OpenDocument(std::wstring& sName, bool bSuppressUserInteraction, bool bMRU)
{
    // The name is taken by reference and wiped on each way out, since it may contain a password. A
    // caller that still needs the name has to pass a copy, as LoadMRUItem does.
    tcDebugInfo debug("OpenDoc");
    tcBackgroundProcessingLocker background;
    if (g_bLoadAllInProgress)
    {
        tWipeString(sName);
        vkLog(L"Abandoning OpenDocument as we are in the middle of a LoadAll and can't abandon it safely");
        return;
    }
    if (!TakeCareOfDirtyDocument())
    {
        tWipeString(sName);
        return;
    }
    // Decided once and kept, because the counter is part of what decides whether the user may be
    // asked; testing again at the end could leave it unbalanced. It is raised after
    // TakeCareOfDirtyDocument, so suppressing questions for the load does not suppress the one
    // about unsaved changes.
    const bool bRaise = bSuppressUserInteraction || g_App.GetNoUserInteraction();
    if (bRaise)
        ++g_nNoUserInteraction;
    tsDocumentName parts = tSplitDocumentName(sName);
    tWipeString(sName);
    // From here on the name carries no user or password. Those travel separately in parts and
    // reach only LoadDatasource.
    sName = parts.sRest;

    // A name may carry its type in front of the first bar, the form in which MRUAdd stores
    // entries. TMXImporter|/data/a.tmx splits into the tag TMXImporter and the source /data/a.tmx;
    // later bars stay part of the source.
    const size_t nBar = sName.find(L'|');
    if (nBar == std::wstring::npos)
    {
        const _tGUID type = ChooseIOTypeForName(sName);
        // Loading with a type nobody registered would end the program.
        if (!g_pIORegistry || !g_pIORegistry->GetIOFlags(type))
            vkLogVisibleWarning(L"OpenDocument: no registered document type opens %s", tLoggableSource(sName).c_str());
        else
            LoadDatasource(sName.c_str(), type, parts.sUser, parts.sPassword, true);
    }
    else
    {
        vkLog(L"OpenDocument: Name contains IOTag syntax: %s", tLoggableSource(sName).c_str());
        const std::wstring sTag = sName.substr(0, nBar);
        const std::wstring sSource = sName.substr(nBar + 1);
        _tGUID type{};
        if (!tTypeFromTag(sTag.c_str(), type))
        {
            // What stands before the bar may be a connection string.
            const std::wstring sText =
                wxString::Format(L"Unknown datasource type (%ls)", tMaskSecrets(sTag).c_str()).ToStdWstring();
            if (tNoUserInteraction())
                vkLogVisibleWarning(L"MSG:ERROR:%s", sText.c_str());
            else
                tPromptMessageBox(sText, tLocOrEmpty("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, wxOK);
            if (bMRU && m_pMRU)
            {
                m_pMRU->RemoveFile(sName.c_str());
                UpdateMRUMenu();
            }
        }
        else
        {
            vkLog(L"OpenDocument: LoadDatasource(%s, %s)", tTypeName(type).c_str(), tLoggableSource(sSource).c_str());
            // operator[] gives false for a tag the map does not hold, and adds it with that value,
            // so unlisted types count as ordinary documents.
            const bool bMergeOnly = m_mapMergeOnlyIO[sTag];
            if (bMergeOnly && bMRU && m_pMRU)
            {
                // Listed by an earlier version: it is no recent document
                // (reopened from the list it would merge into whatever is
                // open), so the entry goes.
                m_pMRU->RemoveFile(sName.c_str());
                UpdateMRUMenu();
                if (g_pConfig)
                    m_pMRU->Save(g_pConfig);
            }
            if (bMergeOnly && !g_App.GetCurrentDoc())
            {
                // A merge needs a document to go into, so one is created first. DoFileNew returns
                // nothing and the user can cancel its dialog, hence the second look for a current
                // document before merging.
                DoFileNew();
                if (g_App.GetCurrentDoc())
                    MergeDatasource(sSource, type, false);
                else
                    vkLog(L"GetDoc() NULL after DoFileNew on a mergonly IO import, probably means the user "
                          L"cancelled?");
            }
            else
                LoadDatasource(sSource.c_str(), type, parts.sUser, parts.sPassword, bMRU);
        }
    }
    // Balances the increment above. A new early return between the two would leave user
    // interaction switched off for the rest of the run.
    if (bRaise)
        --g_nNoUserInteraction;
    tWipeString(sName);
    tWipeString(parts.sUser);
    tWipeString(parts.sPassword);
}

void CFrameWindow::DoFileOpen(const _tGUID& type)
{
    tcDebugInfo debug("DoFileOpen");
    tcBackgroundProcessingLocker background;
    if (RefuseDuringLoadAll("DoFileOpen"))
        return;
    if (!TakeCareOfDirtyDocument())
        return;
    if (tGUIDsEqual(type, g_KelvoniFileGUID))
    {
        // Both kinds of the program's own files at first, so that a
        // dictionary (the shipped sample is one) is not hidden behind a
        // filter that shows only termbases, as if the file were missing.
        const std::wstring sFilter = std::wstring(g_LocEngine.FindTranslation("FILETYPE_KELVONITERM")) + L", " +
                                     g_LocEngine.FindTranslation("FILETYPE_KELVONILEX") +
                                     L" (*.wqtbase;*.wqdict)|*.wqtbase;*.wqdict|" +
                                     g_LocEngine.FindTranslation("FILETYPE_KELVONITERM") + L" (*.wqtbase)|*.wqtbase|" +
                                     g_LocEngine.FindTranslation("FILETYPE_KELVONILEX") +
                                     L" (*.wqdict)|*.wqdict|" + g_LocEngine.FindTranslation("FILETYPE_XML") +
                                     L" (*.xml)|*.xml|" + g_LocEngine.FindTranslation("FILETYPE_ALL") +
                                     L" (*.*)|*.*";
        const std::wstring sFolder =
            tGetOptions()->GetString(L"/Projects", L"ProjectFolder", wxString()).ToStdWstring();
        // An empty path means nothing was chosen. The unsaved changes have been dealt with by
        // then, but the open document is still there and stays.
        const std::wstring sPath = tDlgFileOpen(sFilter, sFolder, std::wstring(), std::wstring(), true);
        if (sPath.empty())
        {
            vkLog(L"DoFileOpen: no file chosen");
            return;
        }
        vkLog(L"LoadDatasource: %s", sPath.c_str());
        // A file of another kind chosen here opens as its name and content
        // say, as it does from the command line.
        LoadDatasource(sPath.c_str(), ChooseIOTypeForName(sPath), std::wstring(), std::wstring(), true);
        return;
    }
    // Chosen into a string of any length: a fixed buffer would cut a long
    // path or connection text.
    std::wstring sSource;
    // A false result means no source was chosen, and the method ends without touching the open
    // document. Unlike a file chosen above, the source is loaded with the type that was asked for.
    if (g_pIORegistry && g_pIORegistry->SelectDatasource(type, sSource))
    {
        vkLog(L"LoadDatasource: %s", tLoggableSource(sSource).c_str());
        LoadDatasource(sSource.c_str(), type, std::wstring(), std::wstring(), true);
    }
}

std::wstring CFrameWindow::LoadMRUItem(const std::wstring& sName)
{
    // OpenDocument wipes the string it is given, so it gets a copy and the caller gets the
    // untouched name back.
    std::wstring sCopy = sName;
    OpenDocument(sCopy, false, true);
    return sName;
}

// ---- recent documents ----

void CFrameWindow::MRUAdd(const _tGUID& type, const wchar_t* sName)
{
    tcDebugInfo debug("MRUAdd");
    if (!sName || !m_pMRU)
        return;
    // A file that is only ever imported (a word list, a CSV file) is no
    // document to come back to: listed, it would start a new import.
    if (g_pIORegistry && (g_pIORegistry->GetIOFlags(type) & 0x80))
    {
        vkLog(L"MRUAdd: an imported file is not listed among the recent documents");
        return;
    }
    // The name is brought into one of three forms. An existing file of a type with the flag 0x800
    // is stored with its full path, so from /home/x the name ./a/../b.wqdict becomes
    // /home/x/b.wqdict. Another existing file is stored as given, and a source that is not a file
    // has its secrets masked.
    std::wstring sSource = sName;
    if (g_pIORegistry && (g_pIORegistry->GetIOFlags(type) & 0x800) && wxFileName::FileExists(sSource))
    {
        wxFileName fn(sSource);
        fn.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE);
        sSource = fn.GetFullPath().ToStdWstring();
    }
    // The settings file keeps no password: a reopen takes it from the
    // credential store or a log-on. The masked entry is what the list shows
    // and keeps; the clear one would leave the secret in a readable file.
    else if (!wxFileName::FileExists(sSource))
        sSource = tMaskSecrets(sSource);
    const wchar_t* sTag = g_pIORegistry ? g_pIORegistry->GetIOTag(type) : nullptr;
    // Type tag, bar, source: the form that OpenDocument takes apart again when the entry is
    // chosen.
    const std::wstring sEntry = std::wstring(sTag ? sTag : L"") + L"|" + sSource;
    m_pMRU->AddFile(sEntry.c_str());
    UpdateMRUMenu();
    // Saved at each change, not at the end of the program, so the list survives a run that does
    // not end normally.
    if (g_pConfig)
        m_pMRU->Save(g_pConfig);
}

void CFrameWindow::MRURemove(const _tGUID& type, const wchar_t* sName)
{
    if (!sName || !m_pMRU)
        return;
    const wchar_t* sTag = g_pIORegistry ? g_pIORegistry->GetIOTag(type) : nullptr;
    // A source that is not an existing file is masked as in MRUAdd. Compared in clear text, a
    // connection string with a password would not match its stored entry.
    const std::wstring sEntry =
        std::wstring(sTag ? sTag : L"") + L"|" + (wxFileName::FileExists(sName) ? sName : tMaskSecrets(sName));
    // Every equal entry goes.
    const size_t nBefore = m_pMRU->size() + 1;
    // Removes one entry per round and stops when the list no longer shrinks. With five entries of
    // which two are equal to this one, two rounds remove them and the third ends the loop. The
    // count of size plus one is an upper bound, so the loop ends in any case.
    for (size_t n = 0; n < nBefore; ++n)
    {
        const size_t nSize = m_pMRU->size();
        m_pMRU->RemoveFile(sEntry.c_str());
        if (m_pMRU->size() == nSize)
            break;
    }
    UpdateMRUMenu();
    if (g_pConfig)
        m_pMRU->Save(g_pConfig);
}

void CFrameWindow::UpdateMRUMenu()
{
    if (!m_pMenuRecent || !m_pMRU)
        return;
    // The recent items use the twelve IDs 26014 to 26025. The placeholder for an empty list shares
    // the first of them, so this removes it as well. The inner loop repeats because more than one
    // item may carry the same ID.
    for (int nID = 26014; nID < 26014 + 12; ++nID)
        while (wxMenuItem* pItem = m_pMenuRecent->FindItem(nID))
            m_pMenuRecent->Destroy(pItem);
    if (m_pMRU->size() == 0)
    {
        // Stands in for the items when the list is empty. It is disabled because its ID is that of
        // the first document, and choosing it must not open anything.
        m_pMenuRecent->Insert(0, 26014, g_LocEngine.FindTranslation("MENU_RECENT_NO_ITEMS"),
                              g_LocEngine.FindTranslation("MENU_RECENT_LIST"));
        m_pMenuRecent->Enable(26014, false);
        return;
    }
    const size_t nItems = m_pMRU->size() < 12 ? m_pMRU->size() : 12;
    for (size_t i = 0; i < nItems; ++i)
    {
        const std::wstring sEntry = m_pMRU->GetFile(static_cast<unsigned>(i)).ToStdWstring();
        const wxString sLabel = EscapeMenuString(tRecentMenuLabel(sEntry).c_str());
        // The first nine items get a number with a mnemonic, from &1 to &9. From the tenth on, a
        // number would need two digits, so the bare label is used.
        const wxString sText = i < 9 ? wxString::Format(L"&%d. %s", static_cast<int>(i + 1), sLabel) : sLabel;
        const wxString sHelp =
            wxString::Format(L"%s: %s", g_LocEngine.FindTranslation("MENU_RECENT_OPEN"), sEntry.c_str());
        // The ID is 26014 plus the index, so the list position can be worked out from the chosen
        // item. Inserting at the index keeps the documents in list order above the other items of
        // the menu.
        m_pMenuRecent->Insert(i, 26014 + static_cast<int>(i), sText, sHelp);
    }
}

// ---- closing ----

bool CFrameWindow::TakeCareOfDirtyDocument()
{
    // True means the caller may close or replace the document, false means it must stay as it is.
    // The method itself closes nothing.
    tcBackgroundProcessingLocker background;
    if (RefuseDuringLoadAll("TakeCareOfDirtyDocument"))
        return false;
    tcDocument* pDoc = g_App.GetCurrentDoc();
    tcIO* pIO = g_App.GetCurrentIO();
    // Either switch means a batch run: nobody could answer.
    const bool bUser = !g_App.GetNoUserInteraction() && !tPromptNoUserInteraction();
    // Typing still pending is part of the changes asked about.
    tApplyAllEditEvents();
    // This question comes before the one about changes, so a user who wants to unlock first has
    // not saved or discarded anything yet. Cancel is the default, and an answer other than OK
    // keeps the document open.
    if (pDoc && bUser && pIO && (GetIOFlags(pIO) & 0x100) && pIO->CheckDocLock())
    {
        const std::wstring sText =
            L"Warning: You currently have the document 'locked'. If you close the document while it is locked, other "
            L"users will not be able to connect.\n\nIf this is not your intention, please cancel now, and first "
            L"unlock the document before closing.\n\nIf you want to close anyway with the document locked (thereby "
            L"locking users out), select 'OK' to proceed.\n\nLeave document locked?";
        const int nAnswer = tPromptMessageBox(sText, g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"),
                                              wxOK | wxCANCEL | wxCANCEL_DEFAULT, wxCANCEL);
        if (nAnswer != wxOK)
        {
            vkLog(L"TakeCareOfDirtyDocument: Cancelled due to document lock");
            return false;
        }
    }
    // Cancel stops the close and Yes saves first. No falls through to the end, and the changes
    // then go with the document.
    if (pDoc && bUser && pDoc->IsDirty())
    {
        vkLog(L"TakeCareOfDirtyDocument: Dirty");
        const int nAnswer = tPromptMessageBox(g_LocEngine.FindTranslation("DOC_UNSAVED_CHANGES"),
                                              g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"),
                                              wxYES_NO | wxCANCEL | wxICON_QUESTION, wxYES);
        if (nAnswer == wxCANCEL)
        {
            vkLog(L"TakeCareOfDirtyDocument: Cancelled by user");
            return false;
        }
        if (nAnswer == wxYES)
        {
            // Closing after "Yes" without a save would lose the changes.
            if (!Save())
            {
                vkLog(L"TakeCareOfDirtyDocument: the document was not saved; not closing");
                return false;
            }
        }
    }
    // The mark counts for one call only and is cleared at once, whatever it held. Left standing,
    // it would also suppress the recovery copy for edits made after it was set.
    const bool bKeptForEnd = pDoc && pDoc->GetHandle() == m_nUnsavedKeptForEnd;
    m_nUnsavedKeptForEnd = 0;
    // Nobody to ask: the changes are kept where the next start finds them,
    // or the document stays. A stress run's own random edits are not the
    // user's.
    if (pDoc && !bUser && pDoc->IsDirty() && !bKeptForEnd && !tStressTestsRunning())
    {
        std::wstring sCopy;
        std::wstring sWhy;
        // A failure refuses the close, because in a run without a user this copy is the only place
        // the changes would survive.
        if (!KeepUnsavedForNextStart(sCopy, sWhy))
        {
            vkLogError(L"TakeCareOfDirtyDocument: the unsaved changes could not be kept in a recovery copy (%s); "
                       L"not closing",
                       sWhy.c_str());
            return false;
        }
        vkLog(L"TakeCareOfDirtyDocument: nobody to ask; the unsaved changes of %s were written to the recovery "
              L"copy %s",
              tMaskDocumentName(pIO ? pIO->GetDatasource().ToStdWstring() : std::wstring()).c_str(), sCopy.c_str());
    }
    vkLog(L"TakeCareOfDirtyDocument: No problem, proceed");
    return true;
}

void CFrameWindow::NoteUnsavedKeptForEnd()
{
    // Marks the current document by its handle as already kept, so the next
    // TakeCareOfDirtyDocument writes no second copy of it. Without a document the mark is 0.
    tcDocument* pDoc = g_App.GetCurrentDoc();
    m_nUnsavedKeptForEnd = pDoc ? pDoc->GetHandle() : 0;
}

bool CFrameWindow::KeepUnsavedForNextStart(std::wstring& sCopy, std::wstring& sWhy)
{
    sCopy.clear();
    sWhy.clear();
    // The remembered backup path and the status text are emptied first. A path found after
    // CreateAutoBackup must then come from this call, and a status text explains this failure, not
    // an earlier one.
    tNoteAutoBackupWritten(L"");
    m_sTransientStatus.clear();
    if (!CreateAutoBackup() || tLastAutoBackup().empty())
    {
        sWhy = m_sTransientStatus.empty() ? std::wstring(L"the automatic backup was not written") : m_sTransientStatus;
        return false;
    }
    // The day's automatic backup of a document of that title is written
    // over by the next one: the copy the next start offers gets a name of
    // its own.
    sCopy = tLastAutoBackup();
    // The suffix .wqtbase has 8 characters, and the longer-than-8 test keeps the stem from
    // becoming empty. Foo.wqtbase gives Foo; a name with another ending is used whole.
    const std::wstring sStem = sCopy.size() > 8 && sCopy.compare(sCopy.size() - 8, 8, L".wqtbase") == 0
                                   ? sCopy.substr(0, sCopy.size() - 8)
                                   : sCopy;
    const wxDateTime now = wxDateTime::Now();
    const std::wstring sUnsaved =
        sStem + wxString::Format(L" (unsaved %02dh%02dm%02ds)", now.GetHour(), now.GetMinute(), now.GetSecond())
                    .ToStdWstring();
    // At 14:05:09 the stem Foo gives Foo (unsaved 14h05m09s).wqtbase. If that exists, the loop
    // tries the same name with 2 before the extension, then 3, until one is free.
    std::wstring sOwn = sUnsaved + L".wqtbase";
    for (int n = 2; wxFileName::Exists(sOwn); ++n)
        sOwn = sUnsaved + L" " + std::to_wstring(n) + L".wqtbase";
    // The rename does not overwrite. If it fails, sCopy still names the backup under its original
    // path, and the steps below go on with that file.
    if (wxRenameFile(sCopy, sOwn, false))
    {
        sCopy = sOwn;
        tNoteAutoBackupWritten(sCopy);
    }
    ::chmod(tToUTF8(sCopy).c_str(), 0600);
    tcIO* pIO = g_App.GetCurrentIO();
    // A copy the next start does not know of would not be offered to the user, so failing to note
    // it counts as failure even though the file exists. sWhy then names the file, so that it can
    // be found by hand.
    if (!tRememberRecoveryCopy(pIO ? pIO->GetDatasource().ToStdWstring() : std::wstring(), sCopy))
    {
        sWhy = L"the copy " + sCopy + L" could not be noted for the next start in " + tRecoveryRoot();
        return false;
    }
    return true;
}

// True means that no document is open any more, which includes the case that none was open to
// begin with. False leaves the document as it was, because of a running LoadAll, a page's script
// or an answer of the user.
bool CFrameWindow::TryCloseCurrentDocument()
{
    tcDebugInfo debug("TryCloseDoc");
    tcBackgroundProcessingLocker background;
    if (g_bLoadAllInProgress)
    {
        vkLog(L"Abandoning TryCloseCurrentDocument() as we are in the middle of a LoadAll and can't abandon it "
              L"safely");
        return false;
    }
    // Its windows would go from under the page's script that turns the
    // event loop now.
    if (tHTMLScriptRunning())
    {
        vkLog(L"TryCloseCurrentDocument: refused while a page's script runs");
        return false;
    }
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc)
    {
        tSoftAssert(g_App.GetCurrentIO() == nullptr, __FILE__, __LINE__, "tApp()->GetCurrentIO()==NULL");
        return true;
    }
    if (!TakeCareOfDirtyDocument())
        return false;
    tcDebugInfo debugClose("CloseDoc");
    // Reached only after the question about unsaved changes has been settled; CloseDoc does not
    // get called on a document the user wanted to keep.
    CloseDoc(pDoc);
    return true;
}

bool CFrameWindow::CloseApplication()
{
    tcDebugInfo debug("CloseApplication");
    vkLogN(L"CloseApplication");
    tcBackgroundProcessingLocker background;
    if (RefuseDuringLoadAll("CloseApplication"))
        return false;
    // Waits for a running export before asking the frame to close, as the export could still need
    // the document.
    tWaitForExistingExportToFinish();
    // The close handler asks about unsaved changes and may still cancel. The
    // request is not forced, so that a cancelled question keeps the program
    // running and File/Exit is told the close did not happen (a forced close
    // would report success for a close that was refused).
    return Close(false);
}

// ---- File/New ----

void CFrameWindow::DoFileNew()
{
    tcBackgroundProcessingLocker background;
    if (RefuseDuringLoadAll("DoFileNew"))
        return;
    // Cancel in the dialog leaves the open document as it was.
    tsTermbaseSetup setup;
    if (!AskNewTermbaseSetup(setup))
        return;
    // If closing is refused, nothing has been created and the entered settings are dropped.
    if (TryCloseCurrentDocument())
        CreateNewTermbase(setup);
}

bool CFrameWindow::AskNewTermbaseSetup(tsTermbaseSetup& setup)
{
    CDlgTermProperties dlg(g_LocEngine.FindTranslation("PROPERTIES_NEW_TITLE"), this, setup);
    if (dlg.ShowModal() != wxID_OK)
        return false;
    // The dialog works on its own copy, so the caller's setup changes only after OK.
    setup = dlg.m_Setup;
    return true;
}

// Expects that the previous document is closed. No IO is created here, so the new termbase has no
// source yet, and code that runs for it must expect a null current IO.
void CFrameWindow::CreateNewTermbase(const tsTermbaseSetup& setup)
{
    tcDebugInfo debug("CreateNewTermbase");
    // Only a warning: the termbase is created without languages all the same.
    if (setup.m_aLanguages.empty())
        tMessageBox(L"Warning: You have not configured any languages for this termbase, so you will not yet be able "
                    L"to add entries. You can use use Termbase/Properties any time to add languages to this "
                    L"termbase, or use import functionality to do so.",
                    nullptr, wxICON_WARNING, this);
    tcDocument* pDoc = Create_Doc(L"Terminology");
    // Both special types are added before OnDocumentLoaded runs. Its repair step then finds them
    // present and does not re-add anything to a new termbase.
    tcSpecialType lang;
    lang.eID = SPECIAL_TERM_LANGUAGE;
    pDoc->AddSpecialType(lang);
    tcSpecialType term;
    term.eID = SPECIAL_TERM_TERM;
    pDoc->AddSpecialType(term);
    CreateDefaultTermDTD(pDoc, setup);
    CreateDefaultEntities(pDoc);
    pDoc->SetupDefaultSorting();
    // The root is allocated by its element ID, so the DTD has to be in place first. It becomes the
    // document's dictionary before its name and attributes are filled in.
    auto* pRoot = static_cast<tcDictionary*>(pDoc->AllocateElementByID(1, true, false));
    pDoc->SetDictionary(pRoot);
    pRoot->CreateMonolingual(setup.m_sName, wxString(), 0, setup.m_sDescription,
                             wxString(g_sAppName) + L" File/New");
    pRoot->SetAttributeSByID(4, setup.m_sCopyright.c_str());
    pRoot->SetAttributeSByID(5, setup.m_sURL.c_str());
    pRoot->SetSoundPath(setup.m_sSoundPath.c_str());
    // Gives the new document the same set-up a loaded one gets, and ends the creating state that
    // Create_Doc began. The users are set up afterwards, on a complete document.
    OnDocumentLoaded();
    // A stress run gives every new document its fixed test users.
    if (tStressTestsRunning())
        tCreateSomeMonkeyUsers(pDoc);
    else
        tShowUserManagementDialog(pDoc, this, 620, 440);
    // If users were set up, the first active one is logged on directly, since this path does not
    // go through the log-on step of LoadDatasource. Without active users nobody is logged on.
    if (tcUserManager* pUsers = pDoc->GetUserManager())
        if (pUsers->GetNumActiveUsers() > 0)
            pUsers->ForceLogon(pUsers->GetActiveUser(0));
    OnDocumentChanged(pDoc);
    // Set last, so that the earlier steps cannot leave the document looking saved. Closing it now
    // makes TakeCareOfDirtyDocument ask, which is right for a termbase that exists only in memory.
    pDoc->SetDirty();
}
