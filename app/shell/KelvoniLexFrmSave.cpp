// The frame's writing of the open document: Save in place or to a new
// native file, the automatic backup and the backup command, Save As under
// any IO type that can save, merging another data source in, and export
// through the export options dialog.
#include "shell/KelvoniLexFrm.h"

#include "services/vkWindowList.h"

#include "preview/vkPreviewSwitches.h"
#include "exporters/DlgExportOptions.h"
#include "shell/vkBackup.h"
#include "shell/vkDocumentOpen.h"
#include "export/vkHTMLGenerator.h"
#include "export/vkRTFGenerator.h"
#include "exporters/OnlineExportOptions.h"
#include "exporters/OnlinePublishingOptions.h"
#include "exporters/ExportOptionPanels.h"
#include "foundation/vkPaths.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFile.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkLogHeld.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkReadersWriter.h"
#include "server/vkServedDocument.h"
#include "io/vkCheckout.h"
#include "io/vkExportOptions.h"
#include "io/vkExportXML.h"
#include "model/vkIDAssigner.h"
#include "io/vkIO.h"
#include "importers/ImportInterchange.h"
#include "importers/ImportTBX.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNodeHelpers.h"
#include "foundation/vkProperties.h"
#include "services/vkAssertReports.h"
#include "services/vkEntryHelpers.h"
#include "services/vkUsageLog.h"
#include "settings/vkAppProperties.h"
#include "settings/vkOptions.h"
#include "scripting/vkScriptTrust.h"
#include "section/Section.h"
#include "selftest/vkStressTestSystem.h"
#include "services/vkLoadGuards.h"
#include "services/vkMessageBox.h"
#include "services/vkPrivileges.h"
#include "services/vkRecoveryFiles.h"
// Pending XML-editor edits.
#include "panels/WQXMLEditEvents.h"

#include <wx/weakref.h>
#include <wx/busyinfo.h>
#include <wx/notebook.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <map>
#include <memory>
#include <random>

namespace
{
// Raises the save-in-progress counter for its scope.
class tcSaveBusy
{
public:
    explicit tcSaveBusy(int& nBusy) : m_nBusy(nBusy) { ++m_nBusy; }
    ~tcSaveBusy() { --m_nBusy; }
    tcSaveBusy(const tcSaveBusy&) = delete;
    tcSaveBusy& operator=(const tcSaveBusy&) = delete;

private:
    int& m_nBusy;
};

const wchar_t* const kBusyText = L"Sorry, the document is busy (most probably busy performing an auto-backup?); please "
                                 L"wait a few seconds and try again.";

std::wstring tNativeFilter()
{
    return tLocText("FILETYPE_KELVONITERM") + L" (*.wqtbase)|*.wqtbase";
}

// The extension (".tbx") added to a name that has none.
std::wstring tWithExtension(const std::wstring& sName, const std::wstring& sExtension)
{
    std::wstring s = sName;
    if (!s.empty() && s.back() == L'.')
        s.pop_back();
    return s + sExtension;
}

// The first extension of a filter's patterns ("TMX files (*.tmx)|*.tmx"
// gives ".tmx"); empty when it names none.
std::wstring tFirstFilterExtension(const std::wstring& sFilter)
{
    const wxArrayString aParts = wxSplit(wxString(sFilter), L'|');
    for (size_t i = 1; i < aParts.size(); i += 2)
        for (const wxString& sPattern : wxSplit(aParts[i], L';'))
            if (sPattern.StartsWith(L"*.") && sPattern.find_first_of(L"*?", 2) == wxString::npos)
                return sPattern.Mid(1).ToStdWstring();
    return std::wstring();
}

// A name chosen without an extension gets the format's, so that the
// format's File/Open filter finds the file again; the chooser asked about
// replacing the name as typed, so a file of the longer name is asked about
// here. False when the user keeps that file.
bool tAddExtension(std::wstring& sName, const std::wstring& sExtension)
{
    if (sName.empty() || sExtension.empty() || !wxFileName(sName).GetExt().empty())
        return true;
    const std::wstring sExtended = tWithExtension(sName, sExtension);
    if (wxFileName::Exists(sExtended) &&
        tPromptMessageBox(L"A file of this name exists already:\n" + sExtended + L"\n\nDo you want to replace it?",
                          tLocText("MESSAGETITLE_WARNING"), wxYES_NO | wxICON_WARNING, wxNO) != wxYES)
        return false;
    sName = sExtended;
    return true;
}

bool tAddNativeExtension(std::wstring& sName) { return tAddExtension(sName, L".wqtbase"); }

// The file name offered for a new document: its title, as given in
// File/New, made a valid name; none for an untitled one.
std::wstring tProposedNativeName(tcDocument* pDoc)
{
    const wchar_t* sTitle = pDoc && pDoc->GetDictionary() ? pDoc->GetDictionary()->GetAttributeSByID(1) : nullptr;
    if (!sTitle || !*sTitle)
        return std::wstring();
    wxString sName = wxString(sTitle).Left(200) + L".wqtbase";
    tMakeValidFilename(sName);
    return sName.ToStdWstring();
}

// Whether the file's extension is one of a filter's patterns ("*.xlf;*.xliff").
bool tFilterHasExtension(const std::wstring& sFilter, const std::wstring& sPath)
{
    const wxString sExt = wxFileName(sPath).GetExt().Lower();
    if (sExt.empty())
        return false;
    const wxArrayString aParts = wxSplit(wxString(sFilter), L'|');
    for (size_t i = 1; i < aParts.size(); i += 2)
        for (const wxString& sPattern : wxSplit(aParts[i], L';'))
            if (sPattern.Lower() == L"*." + sExt)
                return true;
    return false;
}

// A message for the user; logged instead without one.
void tTell(const std::wstring& sText, const char* sTitleKey, long nIcon)
{
    tPromptMessageBox(sText, tLocText(sTitleKey), wxOK | nIcon, wxOK);
}

// Every registered section window, in registration order.
std::vector<CSection*> tSectionWindows()
{
    std::vector<CSection*> ap;
    for (uint32_t i = 0; i < tGetNumWQWindows(); ++i)
    {
        CWQWindow* p = tGetWQWindow(i);
        if (p && p->GetWindowType() == WQWINDOW_SECTION)
            if (auto* pSection = dynamic_cast<CSection*>(p))
                ap.push_back(pSection);
    }
    return ap;
}

// A busy note that is only shown with a user and a running interface.
std::unique_ptr<wxBusyInfo> tBusyNote(const std::wstring& sText)
{
    if (!tPromptMayShowModal())
        return nullptr;
    return std::make_unique<wxBusyInfo>(wxString(sText));
}

// The data handed to an export procedure and how to free it.
struct tsExporterData
{
    void* p = nullptr;
    std::function<void()> fnFree;
    ~tsExporterData()
    {
        if (fnFree)
            fnFree();
    }
};
} // namespace

// The first error lines of a list (at most 8), then the "more" line.
std::wstring tFormatErrorList(const std::vector<std::wstring>& asErrors, bool bLogThem)
{
    std::wstring s;
    const size_t nShown = std::min<size_t>(asErrors.size(), 8);
    for (size_t i = 0; i < nShown; ++i)
    {
        s += wxString::Format(L"%d.\t%s\n", static_cast<int>(i + 1), asErrors[i].c_str()).ToStdWstring();
        if (bLogThem)
            vkLogVisibleWarning(L"%d. %s\n", static_cast<int>(i + 1), asErrors[i].c_str());
    }
    if (asErrors.size() > 8)
        s += wxString::Format(wxString(tLocText("DOC_LOAD_ERRORS_MORE")), static_cast<int>(asErrors.size())).ToStdWstring();
    return s;
}

// The note at the top of the export options dialog for the exporter's tag.
std::wstring tExportNoteForTag(const std::wstring& sTag)
{
    if (sTag == L"xml" || sTag == L"exportxmlf")
        return L"Please note there are two different XML exporters, that each serve broadly different purposes. Make "
               L"sure you use the most appropriate one, depending on what you are trying to accomplish.\n\n"
               L"1. The 'XML (Formatted / Publish-friendly)' exporter generates XML that is generally easier to work "
               L"with and better suited for PUBLISHING applications, e.g. typesetting or creating electronic "
               L"dictionaries. It includes automatically-generated punctuation, as well as output order, visibility "
               L"and 'mask' transformations. The primary disadvantage is that you (generally speaking) cannot easily "
               L"bring this data back into Vantor/wqTerm/wqDatabase without losing editing-related meta-information "
               L"such as F2 lists, stylesets, labelsets and smart cross-references. The output generated by this XML "
               L"exporter resembles (in ordering and auto-punctuation) the output you see in the Preview Area.\n\n"
               L"2. The 'XML (Data / Structured)' exporter is generally better for DATA MANIPULATION and/or "
               L"RE-IMPORTING purposes. This generates XML that more closely matches how Vantor/wqTerm/wqDatabase "
               L"internally represents its data in memory This XML is thus usually more complex to work with, but is "
               L"generally a better option if you want to e.g. programmatically make changes to the data outside of "
               L"Vantor and want to then bring it back into Vantor/wqTerm/wqDatabase again, while still preserving "
               L"meta-information such as F2 lists, stylesets, labelsets, and smart cross-references. This option "
               L"is not usually the best choice if your intention is to use the export for publishing, as things "
               L"like output order, visibility and 'mask' transformations are not applied. Roughly speaking, the "
               L"output generated by this XML exporter resembles what you see in the Tree View and F1 and F2 "
               L"windows.";
    if (sTag == L"html" || sTag == L"online")
        return L"Please note the 'HTML (Web Page)' and 'Vantor Online Publishing' exporters are not to be "
               L"confused.\n\nThe 'HTML (Web Page)' exporter generates static HTML files that can be easily uploaded "
               L"to a website. However, it will not have functionality such as a pre-generated search index, search "
               L"box, or advanced features like a user logon system, title/bouquet restriction abilities, or "
               L"advanced search logs (as these features generally require functionality beyond what 'plain' HTML "
               L"is capable of).\n\nThe 'Vantor Online Publishing' exporter generates and/or publishes SQL data for "
               L"(and is typically used in conjunction with) a 'Vantor Online Publishing server' (available "
               L"separately, or this could also be used by a programmer to implement something similar). The Vantor "
               L"Online Publishing system includes functionality such as pre-generated search index, search box, "
               L"and advanced features like user management, title/bouquet restriction abilities, and advanced "
               L"search logs.";
    return std::wstring();
}

// The name a stress run saves an untitled document under instead of asking:
// the program's documents folder, the date and time, and five random digits
// so that runs in the same second differ.
std::wstring tStressAutoSaveName()
{
    const wxDateTime now = wxDateTime::Now();
    wxString sTime = now.Format(L"%H:%M:%S");
    sTime.Replace(L":", L"-");
    static std::mt19937 random{std::random_device{}()};
    const unsigned nDigits = std::uniform_int_distribution<unsigned>(0, 99999)(random);
    const wxString sName =
        L"MonkeyAuto_" + now.Format(L"%Y-%m-%d") + L"_" + sTime + wxString::Format(L"_%05u.wqtbase", nDigits);
    const std::wstring sFolder = GetDefaultAppDocumentsFolder();
    wxFileName::Mkdir(sFolder, 0700, wxPATH_MKDIR_FULL);
    return tPathCombine(sFolder, sName).ToStdWstring();
}

// Every node whose ID an earlier node of the document (in document order)
// already carries, with the entry it belongs to. The first node of each ID
// keeps it, so references to it stay valid.
void tFindDuplicateIDs(tcNode* pNode, tcEntry* pEntry, std::map<unsigned, tcNode*>& mapSeen,
                       std::vector<std::pair<tcNode*, tcEntry*>>& aOut)
{
    if (!pNode)
        return;
    if (pNode->IsKindOfClass(NODE_ENTRY))
        pEntry = static_cast<tcEntry*>(pNode);
    if (pNode->GetID() != 0 && !mapSeen.emplace(pNode->GetID(), pNode).second)
        aOut.emplace_back(pNode, pEntry);
    for (unsigned i = 0; i < pNode->GetNumChildren(); ++i)
        tFindDuplicateIDs(pNode->GetChild(static_cast<int>(i)), pEntry, mapSeen, aOut);
}

// Gives every repeated node ID but the first a fresh one before a save;
// the number of nodes changed.
int tRepairDuplicateIDs(tcDocument* pDoc)
{
    auto pNote = tBusyNote(L"Pre-save checking for duplicate IDs ...");
    tcDebugContext context(L"OnSaveDupIDCheck");
    vkLog(L"tFindDuplicateIDs");
    std::map<unsigned, tcNode*> mapSeen;
    std::vector<std::pair<tcNode*, tcEntry*>> aDuplicates;
    tFindDuplicateIDs(pDoc->GetDictionary(), nullptr, mapSeen, aDuplicates);
    if (!aDuplicates.empty() && pDoc->GetIDAssigner())
    {
        const std::wstring sText =
            wxString::Format(L"Duplicate IDs found in pre-save check: %d - auto-repairing. Please inform Kelvora this "
                             L"is occurring and what you were doing at the time.",
                             static_cast<int>(aDuplicates.size()))
                .ToStdWstring();
        vkLogVisibleWarning(L"%s", sText.c_str());
        tTell(sText, "MESSAGETITLE_WARNING", wxICON_WARNING);
        tSoftAssert(false, __FILE__, __LINE__, "nSaveFullCheckAutoRepairingDupID!=0");
        for (const auto& d : aDuplicates)
        {
            if (!d.second || !tRequestLoadSafe(d.second))
                continue;
            d.first->SetID(pDoc->GetIDAssigner()->AssignID());
            d.second->SetChanged(true, false);
        }
        for (tcNode* pChild : pDoc->GetDictionary()->GetChildren())
            if (pChild && pChild->IsKindOfClass(NODE_SECTION))
                static_cast<tcLanguage*>(pChild)->m_bRebuildRefCache = true;
    }
    vkLog(L"tFindDuplicateIDs:Done");
    return static_cast<int>(aDuplicates.size());
}

// ---- Save and the automatic backup ----

bool CFrameWindow::Save()
{
    const tsDocumentWorkScope working;
    vkLog(L"FRM:Save");
    tcDebugInfo debug("Save");
    tcBackgroundProcessingLocker background;
    if (g_bLoadAllInProgress)
    {
        vkLog(L"Abandoning Save as we are in the middle of a LoadAll and can't abandon it safely");
        return false;
    }
    // What was typed a moment ago is saved too.
    tApplyAllEditEvents();
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc)
    {
        tSoftAssert(false, __FILE__, __LINE__, "GetDoc()!=NULL");
        return false;
    }
    tcIO* pIO = g_App.GetCurrentIO();
    if (pIO && g_pIORegistry && !(g_pIORegistry->GetIOFlags(pIO->GetDatasourceType()) & 0x1))
        return SaveAs(g_KelvoniFileGUID, std::wstring());
    if (m_nBusy > 0)
    {
        vkLog(L"Save:BUSY");
        tTell(kBusyText, "MESSAGETITLE_ERROR", wxICON_ERROR);
        return false;
    }
    tcSaveBusy busy(m_nBusy);
    // What the IO says while it saves opens the save's own box, once.
    tcVisibleWarningsHeld said;

    bool bCreatedIO = false;
    if (!pIO)
    {
        Create_IO(g_KelvoniFileGUID);
        pIO = g_App.GetCurrentIO();
        bCreatedIO = true;
        if (!pIO)
            return false;
    }

    int nResult = -1;
    // Request threads edit a served document under its write lock: every
    // save waits for that lock (the guard leaves it as it is when this
    // thread holds it already), and the marks are cleared before it is let
    // go, so that an edit made after the write stays marked.
    auto fClearMarks = [&] {
        if (nResult < 0)
            return;
        pDoc->ClearDirty();
        pDoc->ClearDeleted();
    };
    if (pIO->GetDatasource().empty())
    {
        std::wstring sName;
        if (tStressTestsRunning())
            sName = tStressAutoSaveName();
        else
        {
            // Without a user the chooser answers with the offered name, which
            // would save into the working folder: nothing is offered then.
            const std::wstring sOffered = tNoUserInteraction() ? std::wstring() : tProposedNativeName(pDoc);
            sName = tDlgFileSave(tNativeFilter(), g_Options.m_sProjectFolder, sOffered, std::wstring(), true);
            if (!tAddNativeExtension(sName))
                sName.clear();
        }
        if (sName.empty())
        {
            vkLog(L"Save: Untitled document: Prompt for filename cancelled");
            if (bCreatedIO)
                Delete_IO();
            return false;
        }
        auto pNote = tBusyNote(tLocText("DOC_SAVING"));
        {
            tcReadersWriterWriteLock lock(pDoc->GetReadersWriter());
            nResult = pIO->SaveAs(sName.c_str(), nullptr);
            fClearMarks();
        }
        if (nResult >= 0)
        {
            UpdateDatasourceName();
            for (CSection* pSection : tSectionWindows())
            {
                pSection->ShowDefaultPreviewPage();
                pSection->OnDocumentSaved();
            }
        }
    }
    else
    {
        if (g_bRepairDupIDsOnSave && tDocumentHasPresetTitle(pDoc, tGetFirstPresetTitle()))
            tRepairDuplicateIDs(pDoc);
        std::vector<tcEntry*> aWritten;
        if (g_pIORegistry && (g_pIORegistry->GetIOFlags(pIO->GetDatasourceType()) & 0x100))
        {
            nResult = pIO->Save(aWritten);
            fClearMarks();
        }
        else
        {
            auto pNote = tBusyNote(tLocText("DOC_SAVING"));
            vkLog(L"Save:LockDoc");
            tcReadersWriterWriteLock lock(pDoc->GetReadersWriter());
            vkLog(L"Save:DocLocked");
            nResult = pIO->Save(aWritten);
            fClearMarks();
            vkLog(L"Save:Saved:Unlock");
        }
    }

    if (nResult >= 0)
    {
        MRUAdd(pIO->GetDatasourceType(), pIO->GetDatasource().wc_str());
        for (CSection* pSection : tSectionWindows())
            pSection->OnDocumentSaved();
    }
    if (ShowSaveErrors(nResult, pIO, said.Texts()))
        said.SetSaid();
    if (nResult < 0 && bCreatedIO)
        Delete_IO();
    return nResult >= 0;
}

void CFrameWindow::AutoBackup()
{
    CreateAutoBackup();
}

bool CFrameWindow::CreateAutoBackup(bool bWriteLockHeld)
{
    tcDebugInfo debug("AutoBackup");
    vkLog(L"CreateAutoBackup");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc)
        return false;
    auto setStatus = [this](const std::wstring& sText) {
        m_sTransientStatus = sText;
        m_nTransientStatusMs = 60000;
    };
    if (m_nBusy > 0)
    {
        tcLog::LogStr(std::string("BUSY"), true);
        setStatus(tLocText("AUTOBACKUP_FAILED"));
        return false;
    }
    tcSaveBusy busy(m_nBusy);
    const std::wstring sFolder = tBackupRootFolder(tBackupFolder());
    if (!wxDirExists(sFolder) && !wxMkdir(sFolder, 0700))
    {
        setStatus(tLocText("BACKUP_FOLDER_CREATE_FAILED"));
        return false;
    }
    const wchar_t* sTitle = pDoc->GetDictionary() ? pDoc->GetDictionary()->GetAttributeSByID(1) : nullptr;
    const std::wstring sPath = tAutoBackupPath(sFolder, sTitle ? sTitle : L"", wxDateTime::Now());
    int nResult = -1;
    {
        // Fault reports name the step a backup stopped in.
        tcDebugContext saveContext(L"AB_Save");
        wxBusyCursor cursor;
        auto pNote = tBusyNote(tLocText("AUTOBACKUP_SAVING"));
        tcIO* pIO = g_pIORegistry ? g_pIORegistry->AllocateIO(g_KelvoniFileGUID) : nullptr;
        if (pIO)
        {
            tcIO* pCurrentIO = g_App.GetCurrentIO();
            if (pCurrentIO)
            {
                tcDebugContext context(L"AB_Detach");
                pCurrentIO->DetachDoc();
            }
            {
                tcDebugContext context(L"AB_Attach");
                pIO->AttachDoc(pDoc);
            }
            tcDebugContext openContext(L"AB_Open");
            vkLog(L"CreateAutoBackup:Lock");
            {
                // A caller that holds the lock (a database reconnect) must
                // not take it again: it is not re-entrant.
                std::unique_ptr<tcReadersWriterWriteLock> pLock;
                if (!bWriteLockHeld)
                    pLock = std::make_unique<tcReadersWriterWriteLock>(pDoc->GetReadersWriter());
                vkLog(L"CreateAutoBackup:Locked");
                nResult = pIO->OpenDatasource(sPath.c_str());
                if (nResult <= 0)
                    nResult = nResult < 0 ? nResult : -1;
                else
                {
                    tcDebugContext context(L"AB_Save");
                    nResult = pIO->ExportDictionary(sPath.c_str(), tBackupExportOptions(), nullptr);
                }
                {
                    tcDebugContext context(L"AB_Redetach");
                    pIO->DetachDoc();
                }
                {
                    tcDebugContext context(L"AB_DelIO");
                    delete pIO;
                }
                if (pCurrentIO)
                {
                    tcDebugContext context(L"AB_Reattach");
                    pCurrentIO->AttachDoc(pDoc);
                }
            }
        }
    }
    if (nResult < 0)
    {
        setStatus(tLocText("AUTOBACKUP_FAILED"));
        return false;
    }
    tMakeBackupFilePrivate(sPath);
    tNoteAutoBackupWritten(sPath);
    std::wstring sShown = sPath;
    for (wchar_t& c : sShown)
        if (c == L'\\')
            c = L'/';
    setStatus(tLocText("BACKUP_CREATED_SUCCESSFULLY") + L" (" + sShown + L")");
    return true;
}

void CFrameWindow::OnFileBackup(wxCommandEvent&)
{
    NoteHandler("OnFileBackup");
    tDoFileBackup(m_nBusy, this);
}

// ---- Save As and its reports ----

bool CFrameWindow::SaveAs(const _tGUID& type, const std::wstring& sName)
{
    const tsDocumentWorkScope working;
    tcDebugInfo debug("SaveAs");
    tLogUsage("ui", "SaveAs");
    tcBackgroundProcessingLocker background;
    if (g_bLoadAllInProgress)
    {
        vkLog(L"Abandoning SaveAs as we are in the middle of a LoadAll and can't abandon it safely");
        return false;
    }
    const wchar_t* sTypeName = g_pIORegistry ? g_pIORegistry->GetIOName(type) : nullptr;
    vkLog(L"Frm: SaveAs: %s", sTypeName ? sTypeName : L"");
    tApplyAllEditEvents();
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc || !g_pIORegistry)
    {
        tSoftAssert(false, __FILE__, __LINE__, "pDoc!=NULL");
        return false;
    }
    const bool bNative = tGUIDsEqual(type, g_KelvoniFileGUID);
    // A type that cannot hold the document whole is refused before any
    // question, so no file is made and the document stays as it was.
    const std::wstring sRefusal = tInterchangeSaveAsRefusal(pDoc, type);
    if (!sRefusal.empty())
    {
        vkLog(L"SaveAs: %s", sRefusal.c_str());
        tTell(sRefusal, "MESSAGETITLE_ERROR", wxICON_ERROR);
        return false;
    }
    // A copy in another format takes the document's content out of the
    // program just as an export does.
    if (!bNative && !tMayExport(pDoc))
    {
        vkLog(L"SaveAs: Insufficient privileges to export");
        if (!tNoUserInteraction())
            vkLogVisibleWarning(L"Export: Insufficient privileges to export; contact your project administrator to "
                                L"ensure you have sufficient privileges. If that still fails, please contact "
                                L"technical support.");
        return false;
    }
    // Writing a partly loaded document would drop the entries not loaded.
    if (tRequestLoadAll(nullptr) != 1)
    {
        vkLog(L"SaveAs: not all entries could be loaded; nothing saved");
        return false;
    }
    std::wstring sTarget = sName;
    _tGUID target = type;
    // A file opened in an interchange format is offered in that format first,
    // under its own name.
    tcIO* pOpenedIO = g_App.GetCurrentIO();
    const _tGUID opened = pOpenedIO ? pOpenedIO->GetDatasourceType() : _tGUID{};
    const std::wstring sOpenedFilter = pOpenedIO ? tInterchangeFileFilter(opened) : std::wstring();
    const wxFileName openedFile(pOpenedIO ? pOpenedIO->GetDatasource() : wxString());
    if (sTarget.empty())
    {
        const std::wstring sTypeFilter = bNative ? sOpenedFilter : tInterchangeFileFilter(type);
        if (!sTypeFilter.empty())
        {
            const bool bSameFile = !sOpenedFilter.empty() && (bNative || tGUIDsEqual(type, opened));
            const std::wstring sFilter = sTypeFilter + (bNative ? L"|" + tNativeFilter() : std::wstring()) +
                                         kAllFilesFilter;
            sTarget = tDlgFileSave(sFilter,
                                   bSameFile ? openedFile.GetPath().ToStdWstring() : g_Options.m_sProjectFolder,
                                   bSameFile ? openedFile.GetFullName().ToStdWstring() : std::wstring(),
                                   std::wstring(), true);
            if (sTarget.empty())
                return false;
            // The name's extension says whether the opened format is kept.
            if (bNative && tFilterHasExtension(sOpenedFilter, sTarget))
                target = opened;
            else if (!tAddExtension(sTarget, bNative ? L".wqtbase" : tFirstFilterExtension(sTypeFilter)))
                return false;
        }
        else if (bNative)
        {
            // The name carries the extension the chooser's filter shows.
            std::wstring sProposed = tProposedNativeName(pDoc);
            if (sProposed.empty())
                sProposed = L"-.wqtbase";
            sTarget = tDlgFileSave(tNativeFilter(), g_Options.m_sProjectFolder, sProposed, std::wstring(), true);
            if (sTarget.empty() || !tAddNativeExtension(sTarget))
                return false;
        }
        else if (!g_pIORegistry->SelectDatasource(type, sTarget) || sTarget.empty())
            return false;
    }
    if (m_nBusy > 0)
    {
        vkLog(L"SaveAs:BUSY");
        tTell(kBusyText, "MESSAGETITLE_ERROR", wxICON_ERROR);
        return false;
    }
    tcSaveBusy busy(m_nBusy);
    // A TBX file holds the terms, not the schema, styles and users: a
    // document with a file of its own writes a copy and stays on that file,
    // which keeps everything the copy cannot.
    const bool bCopyOnly = tGUIDsEqual(target, g_TBXImporterGUID) && pOpenedIO &&
                           !tGUIDsEqual(opened, g_TBXImporterGUID) && !pOpenedIO->GetDatasource().empty();
    if (pDoc->GetIDAssigner())
        pDoc->GetIDAssigner()->RetrieveNextID();
    tcIO* pIO = nullptr;
    {
        tcWritingIO writing;
        pIO = g_pIORegistry->AllocateIO(target);
    }
    if (!pIO)
        return false;
    pIO->SetDoc(pDoc);
    int nResult = -1;
    tcVisibleWarningsHeld said;
    {
        tcProgressDialog progress;
        progress.Init(tLocText("DOC_SAVING"), std::wstring(107, L' '), 100, 227);
        vkLog(L"SaveAs:Lock");
        tcReadersWriterWriteLock lock(pDoc->GetReadersWriter());
        tcStopWatch watch;
        watch.Resume();
        nResult = pIO->SaveAs(sTarget.c_str(), &progress);
        vkLog(L"SaveAs: %d in %d ms", nResult, static_cast<int>(watch.GetTime()));
        if (nResult >= 0 && !bCopyOnly)
        {
            pDoc->ClearDirty();
            pDoc->ClearDeleted();
        }
    }
    if (nResult < 0)
    {
        // One message: why the document was not saved under the new name
        // (its first line), and that it was not.
        std::vector<std::wstring> asErrors = pIO->GetSaveErrors();
        asErrors.insert(asErrors.end(), said.Texts().begin(), said.Texts().end());
        std::wstring sText = tLocText("DOC_SAVE_AS_FAILED");
        if (asErrors.size() == 1)
            sText = asErrors.front() + L"\n\n" + sText;
        else if (!asErrors.empty())
            sText = asErrors.front() + L"\n\n" + sText + L"\n\n" + tFormatErrorList(asErrors, false);
        pIO->ClearSaveErrors();
        said.SetSaid();
        vkLog(L"SaveAs: %s", sText.c_str());
        tTell(sText, "MESSAGETITLE_ERROR", wxICON_ERROR);
        delete pIO;
        UpdateTitle();
        return false;
    }
    if (ShowSaveErrors(nResult, pIO, said.Texts()))
        said.SetSaid();
    if (bCopyOnly)
    {
        delete pIO;
        const std::wstring sSaid = L"A TBX copy was written to " + sTarget + L"; the document stays on " +
                                   pOpenedIO->GetDatasource().ToStdWstring() + L".";
        vkLog(L"SaveAs: %s", sSaid.c_str());
        SetStatusTextSafe(sSaid.c_str(), 0);
        // The copy does not take the document's place in the recent list.
        UpdateTitle();
        return true;
    }
    wxBusyCursor cursor;
    Delete_IO();
    pIO->AttachDoc(pDoc);
    auto it = g_CheckoutControllers.find(pDoc);
    if (it != g_CheckoutControllers.end())
        if (auto* pIOController = dynamic_cast<tcCheckoutControllerIO*>(it->second))
            pIOController->SetIO(pIO);
    g_App.AppSetIO(pIO);
    UpdateDatasourceName();
    MRUAdd(target, pIO->GetDatasource().wc_str());
    for (CSection* pSection : tSectionWindows())
        pSection->OnDocumentSaved();
    return true;
}

bool CFrameWindow::DoSaveAs(const std::wstring& sName)
{
    return SaveAs(g_KelvoniFileGUID, sName);
}

bool CFrameWindow::ShowSaveErrors(int nResult, tcIO* pIO, const std::vector<std::wstring>& asSaid)
{
    std::vector<std::wstring> asErrors = pIO ? pIO->GetSaveErrors() : std::vector<std::wstring>();
    if (nResult >= 0 && asErrors.empty())
        return false;
    if (pIO)
        pIO->ClearSaveErrors();
    // A save run for a served document's client: its messages go back to
    // that client, and no box waits here while the client waits.
    if (tcRemoteSaveScope* pRemote = tcRemoteSaveScope::Current())
    {
        asErrors.insert(asErrors.end(), asSaid.begin(), asSaid.end());
        pRemote->m_aMessages.insert(pRemote->m_aMessages.end(), asErrors.begin(), asErrors.end());
        for (const std::wstring& s : asErrors)
            vkLog(L"ShowSaveErrors (for a client): %s", s.c_str());
        return true;
    }
    // The warnings said during the save were logged as they came; the IO's
    // own errors are logged with the list.
    const size_t nOwn = asErrors.size();
    asErrors.insert(asErrors.end(), asSaid.begin(), asSaid.end());
    const std::wstring sCode = tLocText("DOC_SAVING_ERROR") + L" " + std::to_wstring(nResult);
    std::wstring sText;
    if (asErrors.empty())
        sText = sCode;
    else
    {
        // The first line is the reason; with more than one, each follows.
        sText = asErrors.front();
        if (asErrors.size() > 1)
            sText += L"\n\n" + tFormatErrorList(asErrors, false);
        else
            sText += L"\n";
        sText += L"\n" + sCode;
        // Logged, not shown again in the log window: the box says them.
        for (size_t i = 0; i < nOwn && i < 8; ++i)
            vkLog(L"%d. %s", static_cast<int>(i + 1), asErrors[i].c_str());
    }
    // A batch run's caller reads standard error, not the log.
    if (tNoUserInteraction() && vkLogInBatchRun())
        vkLogVisibleWarning(L"ShowSaveErrors: %s", sText.c_str());
    else
        vkLog(L"ShowSaveErrors: %s", sText.c_str());
    if (tStressTestsRunning())
    {
        vkLog(L"MONKEY SAVE ERROR");
        tStressTestsStop();
    }
    if (!tNoUserInteraction())
        tTell(sText, "MESSAGETITLE_ERROR", wxICON_ERROR);
    return true;
}

// ---- merge ----

int CFrameWindow::MergeDatasource(const std::wstring& sName, const _tGUID& type, bool bNoMRU)
{
    const tsDocumentWorkScope working;
    tcDebugInfo debug("MergeDatasource");
    tLogUsage("ui", "MergeDatasource");
    tcBackgroundProcessingLocker background;
    if (g_bLoadAllInProgress)
    {
        vkLog(L"Abandoning MergeDatasource as we are in the middle of a LoadAll and can't abandon it safely");
        return 0;
    }
    const wchar_t* sTypeName = g_pIORegistry ? g_pIORegistry->GetIOName(type) : nullptr;
    vkLog(L"FRM:MergeDatasource: %s,%s", sTypeName ? sTypeName : L"", sName.c_str());
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc || !g_pIORegistry)
        return 0;
    wxBusyCursor cursor;
    const int nSections = pDoc->GetNumSections();
    tcIO* pIO = g_pIORegistry->AllocateIO(type);
    if (!pIO)
    {
        vkLog(L"MergeDatasource: the IO type cannot be allocated");
        return 0;
    }
    // An importer may ask the user first (the CSV import's dialogs): while
    // the document is served, requests are answered meanwhile, and the
    // import itself runs under the lock.
    tcServedEditLock lock(pDoc);
    int nResult = pIO->OpenDatasource(sName.c_str());
    if (nResult == 0)
    {
        vkLog(L"MergeDatasource(%s): Cancelled", sName.c_str());
        delete pIO;
        return 0;
    }
    pIO->AttachDoc(pDoc);
    if (nResult > 0)
    {
        std::vector<wchar_t> status(8192, L'\0');
        tcStopWatch watch;
        watch.Resume();
        int nPercent = 0;
        do
        {
            status[0] = 0;
            nResult = pIO->LoadMerge(nPercent, status.data());
            watch.Pause();
            vkLog(L"%d s : %s", static_cast<int>(watch.GetTime() / 1000), status.data());
            watch.Resume();
        } while (nResult > 0);
        vkLog(L"Load time: %d ms", static_cast<int>(watch.GetTime()));
    }
    if (pDoc->GetNumSections() != nSections)
    {
        vkLog(L"MergeDatasource: sections %d -> %d", nSections, pDoc->GetNumSections());
        OnSectionsChanged();
    }
    const std::vector<std::wstring> asErrors = pIO->GetLoadErrors();
    if (nResult < 0 || !asErrors.empty())
    {
        vkLog(L"Errors on load: %d", static_cast<int>(asErrors.size()));
        std::wstring sText = tLocText(nResult >= 0          ? "DOC_LOAD_WARNINGS"
                                      : !asErrors.empty() ? "DOC_LOAD_FAILED"
                                                          : "DOC_LOAD_FAILED_NO_REASONS_GIVEN");
        sText += L"\n\n" + tFormatErrorList(asErrors, false) + tLocText("DOC_LOAD_ERROR_REPORT");
        tTell(sText, "MESSAGETITLE_ERROR", wxICON_ERROR);
        SaveLoadErrorReport(sName, pIO);
        pIO->ClearLoadErrors();
    }
    if (nResult < 0)
    {
        vkLog(L"Removing from MRU: %s", sName.c_str());
        if (!bNoMRU)
            MRURemove(type, sName.c_str());
        pIO->DetachDoc();
        delete pIO;
        return nResult;
    }
    pDoc->SetDirty();
    Evt_LemmasInserted.Trigger(this, nullptr);
    if (!bNoMRU)
        MRUAdd(type, pIO->GetDatasource().wc_str());
    pIO->DetachDoc();
    delete pIO;
    const wxString sScript = pDoc->GetProperties()->GetValue(L"Lua", L"OnMergeImport", wxString());
    if (!sScript.empty())
    {
        tcDebugInfo debugLua("LuaOnMergeImport");
        wxString sOut;
        // Document code runs only once the user trusted it.
        tRunDocumentScript(pDoc, L"Lua/OnMergeImport", sScript, sOut, "OnMergeImport", 1, L"tcDocument", pDoc);
    }
    return 1;
}

// ---- export ----

void CFrameWindow::DoExport(const _tGUID& type)
{
    const tsDocumentWorkScope working;
    tcDebugInfo debug("DoExport");
    tLogUsage("ui", "DoExport");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc || !g_pIORegistry)
    {
        tSoftAssert(false, __FILE__, __LINE__, "GetDoc()!=NULL");
        return;
    }
    tcBackgroundProcessingLocker background;
    if (g_bLoadAllInProgress)
    {
        vkLog(L"Abandoning OnFileIO_Export as we are in the middle of a LoadAll and can't abandon it safely");
        return;
    }
    if (!tMayExport(pDoc))
    {
        const wchar_t* sText = L"Export: Insufficient privileges to export; contact your project administrator to "
                               L"ensure you have sufficient privileges. If that still fails, please contact "
                               L"technical support.";
        if (!tNoUserInteraction())
            vkLogVisibleWarning(L"%s", sText);
        vkLog(L"%s", sText);
        return;
    }
    const int nFlags = g_pIORegistry->GetIOFlags(type);
    const wchar_t* sTagC = g_pIORegistry->GetIOTag(type);
    const std::wstring sTag = sTagC ? sTagC : L"";
    const wchar_t* sNameC = g_pIORegistry->GetIOName(type);
    const std::wstring sDisplayName = sNameC ? sNameC : L"";

    SExportOptions options;
    options.bShowAll = g_Options.m_bShowAll;
    options.bUseFilter = false;
    options.bIncludeIncomplete = false;
    options.bHyperlink = false;
    options.bIncompleteMarker = true;
    options.bFrequency = false;
    options.bEntities = true;
    options.bNoTransforms = false;
    options.pAttrSortBy = g_pIndexByAttribute;

    tsExporterData data;
    bool bTextAllStyleSets = false;
    if (!(nFlags & 0x400))
    {
        if (sTag == L"text")
            data.p = &bTextAllStyleSets;
        else if (sTag == L"xml")
        {
            auto* p = new tsXMLExportOptions();
            data.p = p;
            data.fnFree = [p] { delete p; };
        }
        else if (sTag == L"rtf")
        {
            auto* p = new tsRTFOptions();
            // The export reads its split and direction settings from here.
            p->pSettings = tGetOptions();
            p->bRunningHeader = true;
            if (tIsTermDocument(pDoc))
            {
                if (g_pIndexByAttribute && g_pIndexByAttribute->GetOwnerElement())
                {
                    p->nRunningHeaderElementID = static_cast<int>(g_pIndexByAttribute->GetOwnerElement()->GetID());
                    p->nRunningHeaderAttributeID = static_cast<int>(g_pIndexByAttribute->GetID());
                }
            }
            else
            {
                p->nRunningHeaderElementID = 4;
                p->nRunningHeaderAttributeID = 1;
            }
            data.p = p;
            data.fnFree = [p] { delete p; };
        }
        else if (sTag == L"html")
        {
            auto* p = new tsHTMLOptions();
            p->pProperties = tGetOptions();
            if (tcIO* pIO = g_App.GetCurrentIO())
                p->sDocumentFolder = wxFileName(pIO->GetDatasource()).GetPath().ToStdWstring();
            const wchar_t* sSounds = pDoc->GetDictionary() ? pDoc->GetDictionary()->GetSoundPath() : nullptr;
            p->sSoundFolder = sSounds ? sSounds : L"";
            p->bAudioTag = true;
            p->bAudioTagNoDownload = false;
            p->bAudioTagControls = true;
            data.p = p;
            data.fnFree = [p] { delete p; };
        }
        else if (sTag == L"hw" && sDisplayName == L"Index (Entry List with sort-by if applied)")
        {
            // One sort-by attribute per document section, from the window
            // showing it.
            auto* p = new std::vector<tcAttribute*>();
            for (tcNode* pChild : pDoc->GetDictionary()->GetChildren())
                if (pChild && pChild->IsKindOfClass(NODE_SECTION))
                {
                    CSection* pWindow = GetSectionWindow(pChild);
                    p->push_back(pWindow ? pWindow->m_pIndexByAttribute : nullptr);
                }
            data.p = p;
            data.fnFree = [p] { delete p; };
        }
        else if (sTag == L"online")
        {
            auto* p = tNewOnlineExportRecord(pDoc);
            data.p = p;
            data.fnFree = [p] { delete p; };
        }

        const wxSize size(std::max(450, GetSize().GetWidth() * 76 / 100),
                          std::max(450, GetSize().GetWidth() * 76 / 100 * 30 / 43));
        CDlgExportOptions dlg(&options, pDoc, type, this, size, sDisplayName, tExportNoteForTag(sTag));
        // The exporter's own page, bound to the record built above.
        if (sTag == L"html")
            dlg.AddOptionsPage(new CHTMLOptions(dlg.m_pNotebook, static_cast<tsHTMLOptions*>(data.p)),
                               tLocText("EXPORTHTML_OPTIONS_TAB"));
        else if (sTag == L"rtf")
            dlg.AddOptionsPage(new CRTFOptions(dlg.m_pNotebook, static_cast<tsRTFOptions*>(data.p)),
                               tLocText("EXPORTRTF_OPTIONS_TAB"));
        else if (sTag == L"xml")
            dlg.AddOptionsPage(new CXMLOptions(dlg.m_pNotebook, static_cast<tsXMLExportOptions*>(data.p)),
                               tLocText("EXPORTXML_OPTIONS_TAB"));
        else if (sTag == L"online")
            dlg.AddOptionsPage(new COnlineExportOptions(dlg.m_pNotebook, static_cast<tsOnlinePublishingOptions*>(data.p),
                                                        pDoc),
                               L"Online export options");
        if (!tRunExportOptionsDialog(dlg, options))
            return;
        if (sTag == L"text")
            bTextAllStyleSets = tGetOptions()->GetBool(L"/Exporters/Options", L"ExportAllStyleSets", false);
    }
    vkLog(L"EXPORT: USE FILTER: %s", options.bUseFilter ? L"ON" : L"OFF");
    if (!(nFlags & 0x400) && tRequestLoadAll(nullptr) != 1)
        return;
    if (g_pIORegistry->IsProcExporter(type))
    {
        g_pIORegistry->Export(type, pDoc, options, data.p);
        return;
    }
    std::wstring sTarget;
    if (tGUIDsEqual(type, g_KelvoniFileGUID))
    {
        sTarget = tDlgFileSave(tNativeFilter(), g_Options.m_sProjectFolder, std::wstring(), std::wstring(), true);
        if (sTarget.empty())
            return;
    }
    else if (!g_pIORegistry->SelectDatasource(type, sTarget) || sTarget.empty())
        return;
    tcIO* pIO = g_pIORegistry->AllocateIO(type);
    if (!pIO)
    {
        tAssert(__FILE__, __LINE__, "pIO");
        return;
    }
    tcIO* pCurrentIO = g_App.GetCurrentIO();
    if (pCurrentIO)
        pCurrentIO->DetachDoc();
    pIO->AttachDoc(pDoc);
    int nResult = -1;
    {
        tcProgressDialog progress;
        progress.Init(tLocText("DOC_SAVING"), std::wstring(107, L' '), 100, 227);
        auto pNote = tBusyNote(tLocText("EXPORT_EXPORTING"));
        nResult = pIO->ExportDictionary(sTarget.c_str(), options, &progress);
    }
    if (nResult < 0)
        tTell(tLocText("DOC_EXPORT_FAILED"), "MESSAGETITLE_ERROR", wxICON_ERROR);
    pIO->DetachDoc();
    delete pIO;
    if (pCurrentIO)
        pCurrentIO->AttachDoc(pDoc);
}

bool CFrameWindow::DoExportByIOName(const std::wstring& sName)
{
    if (!g_pIORegistry)
        return false;
    for (int i = 0; i < g_pIORegistry->GetNumIO(); ++i)
    {
        const _tGUID type = g_pIORegistry->GetIOType(i);
        const wchar_t* s = g_pIORegistry->GetIOName(type);
        if (s && sName == s)
        {
            DoExport(type);
            return true;
        }
    }
    return false;
}

bool CFrameWindow::DoExportByIOTag(const std::wstring& sTag)
{
    if (!g_pIORegistry)
        return false;
    for (int i = 0; i < g_pIORegistry->GetNumIO(); ++i)
    {
        const _tGUID type = g_pIORegistry->GetIOType(i);
        const wchar_t* s = g_pIORegistry->GetIOTag(type);
        if (s && sTag == s)
        {
            DoExport(type);
            return true;
        }
    }
    return false;
}

// ---- menu handlers ----

void CFrameWindow::OnFileSave(wxCommandEvent&)
{
    NoteHandler("OnFileSave");
    tcDebugInfo debug("FileSave");
    vkLog(L"FRM:OnFileSave");
    // The item is disabled without a document; a stray command does nothing.
    if (!g_App.GetCurrentDoc())
        return;
    // The save's busy window takes the keyboard; the field typed in (Ctrl+S)
    // gets it back, so the keys typed next reach it.
    wxWeakRef<wxWindow> pFocus(wxWindow::FindFocus());
    // No stress-test action runs in the middle of a save.
    tStressTestPause(1);
    Save();
    tStressTestPause(-1);
    if (pFocus && pFocus->IsShownOnScreen() && wxWindow::FindFocus() != pFocus.get())
        pFocus->SetFocus();
}

void CFrameWindow::OnFileIO_SaveAs(wxCommandEvent& event)
{
    NoteHandler("OnFileIO_SaveAs");
    // The item is disabled without a document; a stray command does nothing.
    if (!g_App.GetCurrentDoc())
        return;
    const int nIndex = event.GetId() - 26471;
    if (!g_pIORegistry || nIndex < 0 || nIndex >= g_pIORegistry->GetNumIO())
        return;
    SaveAs(g_pIORegistry->GetIOType(nIndex), std::wstring());
}

void CFrameWindow::OnFileIO_Export(wxCommandEvent& event)
{
    NoteHandler("OnFileIO_Export");
    tcDebugInfo debug("Export");
    // The item is disabled without a document; a stray command does nothing.
    if (!g_App.GetCurrentDoc())
        return;
    const int nIndex = event.GetId() - 26727;
    if (!g_pIORegistry || nIndex < 0 || nIndex >= g_pIORegistry->GetNumIO())
        return;
    const _tGUID type = g_pIORegistry->GetIOType(nIndex);
    vkLog(L"Frm: OnFileIO_Export: %s", g_pIORegistry->GetIOName(type));
    DoExport(type);
}

void CFrameWindow::OnFileIO_ExportEntry(wxCommandEvent& event)
{
    NoteHandler("OnFileIO_ExportEntry");
    tcDebugInfo debug("ExportEntry");
    // The item is disabled without a document; a stray command does nothing.
    if (!g_App.GetCurrentDoc())
        return;
    const int nIndex = event.GetId() - 26855;
    if (!g_pIORegistry || nIndex < 0 || nIndex >= g_pIORegistry->GetNumIO())
        return;
    const _tGUID type = g_pIORegistry->GetIOType(nIndex);
    vkLog(L"Frm: OnFileIO_ExportEntry: %s", g_pIORegistry->GetIOName(type));
    DoExport(type);
}
