/*
 * Writes dictionary entries as raw XML, either as one item per entry through an export target or
 * as a single file holding them all. The entry points that take export options gather a list
 * first, from the selection or by walking the dictionary's sections and filters, and hand it to
 * one of the two writing functions. Both load each entry in turn, build its UTF-8 text through the
 * same helper and ask the progress reporter whether to go on. While they work they set labels in
 * the document's export info, which have to be cleared again on the way out.
 */
#include "exporters/RawXMLExporter.h"
#include "foundation/vkFile.h"

#include "exporters/ExportTarget.h"

#include "export/vkExportInfo.h"
#include "model/vkFilter.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkReplacingFile.h"
#include "foundation/vkUtils.h"
#include "io/vkExportOptions.h"
#include "io/vkExportXML.h"
#include "io/vkXSLTTransforms.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeXML.h"
#include "model/vkTextNode.h"
#include "settings/vkOptions.h"
#include "scripting/vkLua.h"
#include "model/vkLuaCurrent.h"
#include "scripting/vkScriptTrust.h"
#include "services/vkSectionFace.h"
#include "services/vkLoadGuards.h"
#include "services/vkFrameFace.h"

#include <wx/msgdlg.h>

#include <lua.h>

#include <cerrno>
#include <memory>
#include <unistd.h>

namespace
{
// The two labels scripts read while a raw export runs.
void tSetRawExportInfo(tcDocument* pDoc, bool bRunning)
{
    // The labels live in the document's export info, so they outlast this call. Ending a run sets
    // both to an empty string instead of removing them.
    tcExportInfo& info = tGetExportInfo(pDoc);
    info.SetProperty(L"type", bRunning ? L"WEBDAV" : L"");
    info.SetProperty(L"AllowXMLTransforms", bRunning ? L"true" : L"");
}

void tRawInfoBox(const std::wstring& sText)
{
    tPromptMessageBox(sText, tLocText("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, wxOK);
}

// Gives false when there is no options object, so entries are then written without their IDs.
bool tRawOutputEntryID()
{
    tcOptions* pOptions = tGetOptions();
    return pOptions && pOptions->GetBool(L"/Exporters/Options", L"OutputEntryID", false);
}

// A null entry or a missing lemma gives an empty string. Longer lemmas are cut to 200 characters
// to bound the length of the progress line.
std::wstring tLemmaForProgress(tcEntry* pEntry)
{
    const wchar_t* s = pEntry ? pEntry->GetLemmaSign() : nullptr;
    std::wstring sLemma = s ? s : L"";
    if (sLemma.size() > 200)
        sLemma.resize(200);
    return sLemma;
}

std::wstring tEntryProgressText(int i, int n, tcEntry* pEntry)
{
    // The temporary string from tLemmaForProgress lives until the end of this full expression, so
    // its c_str() stays valid while Format reads it.
    return wxString::Format(L"Entry %d of %d [%s]", i, n, tLemmaForProgress(pEntry).c_str()).ToStdWstring();
}

// The full collection after each entry. One that follows another with
// nothing allocated in between frees nothing, so it is left out: with no
// script running per entry it would cost more than writing the entry.
void tCollectLuaGarbageAfterEntry()
{
    // Without a Lua state there is nothing to collect, and the lock is not taken.
    if (!g_pLua)
        return;
    // The lock is held to the end of the function, so it covers the two statics as well as the
    // calls into Lua.
    tcLuaLock lock(tLuaMutex());
    // The state is remembered along with the byte count, because an equal count from a different
    // Lua state would say nothing about whether this one has garbage.
    static lua_State* s_pState = nullptr;
    static long long s_nBytesAfter = -1;
    auto Bytes = [] {
        // Lua reports its memory as whole kilobytes plus a remainder, so both are needed for an
        // exact count: 3 KB with a remainder of 100 gives 3 * 1024 + 100 = 3172 bytes. With
        // kilobytes alone, small allocations would go unnoticed.
        return static_cast<long long>(lua_gc(g_pLua, LUA_GCCOUNT, 0)) * 1024 + lua_gc(g_pLua, LUA_GCCOUNTB, 0);
    };
    if (s_pState == g_pLua && Bytes() == s_nBytesAfter)
        return;
    tcLua::CollectGarbage();
    s_pState = g_pLua;
    // Measured after the collection, so the next call compares against what was left, not against
    // what was there before. The start value of -1 cannot match a real count, so the first call
    // collects.
    s_nBytesAfter = Bytes();
}

// A carriage return of the entry's texts written so that a reader keeps it:
// every XML reader reads a raw one as a line feed. Inside a CDATA section
// the section is closed around the reference.
std::wstring tCarriageReturnsAsReferences(const std::wstring& sXML)
{
    // Most of the work is avoided for text without a carriage return, which is handed back as it
    // came.
    if (sXML.find(L'\r') == std::wstring::npos)
        return sXML;
    std::wstring sOut;
    sOut.reserve(sXML.size() + 16);
    // Tells whether position i lies inside a CDATA section. References are not expanded there, so
    // a carriage return needs a different form inside and outside.
    bool bCDATA = false;
    for (size_t i = 0; i < sXML.size(); ++i)
    {
        // Only the flag changes here. The opening mark itself is then copied one character at a
        // time by the code below.
        if (!bCDATA && sXML.compare(i, 9, L"<![CDATA[") == 0)
            bCDATA = true;
        else if (bCDATA && sXML.compare(i, 3, L"]]>") == 0)
        {
            bCDATA = false;
            sOut += L"]]>";
            // The closing mark has three characters: two are skipped here and the third by the
            // loop's own step.
            i += 2;
            continue;
        }
        // Inside a CDATA section the text a, CR, b becomes a section with a, then the reference,
        // then a new section with b. Outside one, only the CR is replaced.
        if (sXML[i] != L'\r')
            sOut += sXML[i];
        else
            sOut += bCDATA ? L"]]>&#xD;<![CDATA[" : L"&#xD;";
    }
    return sOut;
}

// The entry's XML as written to a file, UTF-8. The entry is kept loaded
// while it is read.
std::string tRawEntryXML(tcEntry* pEntry, bool bIDs)
{
    // Each push needs its matching pop. The XML is complete in sXML before the pop, so nothing
    // after it reads the entry, and the collection runs once the entry is no longer held.
    g_App.PushProtected(pEntry);
    std::wstring sXML;
    sXML = pEntry->GenerateXML(true, bIDs, true);
    g_App.PopProtected(pEntry);
    tCollectLuaGarbageAfterEntry();
    return tToUTF8(tCarriageReturnsAsReferences(sXML));
}

// The progress reporter of a run: the caller's, or a dialog made here.
struct tsRawProgress
{
    // The reporter in use, or null when none was opened. Loops test it before each update, so
    // short or silent runs work without a dialog.
    tcProgress* p = nullptr;
    // Set only when the dialog was made here. It owns that dialog, while a reporter given by the
    // caller stays the caller's.
    std::unique_ptr<tcProgressDialog> pOwn;
    void Open(tcProgress* pGiven, const std::wstring& sTitle, unsigned uRange)
    {
        if (pGiven)
            p = pGiven;
        else
        {
            pOwn = std::make_unique<tcProgressDialog>();
            p = pOwn.get();
        }
        p->Init(sTitle, L"-", uRange, 237);
    }
    // May be called when nothing was opened, and more than once. A caller's reporter is only let
    // go of here: Done is called just for our own dialog.
    void Close()
    {
        if (pOwn)
            pOwn->Done();
        pOwn.reset();
        p = nullptr;
    }
};

// Running result of one export, filled by tExport_RawXMLEntries and read by tRawSummary.
struct tsRawXMLState
{
    int nExported = 0;
    // Includes the entries whose names were refused, so each text in asRefused also stands for one
    // failure counted here.
    int nFailed = 0;
    // Names the naming script gave that would leave the target folder.
    std::vector<std::wstring> asRefused;
};

// The file name of one entry: the naming script's answer, or the entry's ID.
// False (with the reason) when the name cannot be used.
bool tRawFileName(tcDocument* pDoc, tcEntry* pEntry, const std::wstring& sLua, std::wstring& sName,
                  std::wstring& sWhy)
{
    // With no naming script the name is built from the ID, so entry 42 goes to 42.xml.
    if (sLua.empty())
    {
        sName = std::to_wstring(pEntry->GetID()) + L".xml";
        return true;
    }
    tcLuaCurrentKeeper keep;
    // The entry is not among the arguments of the script call, so it has to be made the current
    // entry before the script runs.
    gCurrentEntry = pEntry;
    wxString sResult;
    const int nStatus = tRunDocumentScript(pDoc, L"Lua/RawXMLOutputFolderStructure", wxString(sLua), sResult,
                                           "GetFileOutputName", 1, L"string", L"");
    if (nStatus == SCRIPT_NOT_TRUSTED)
    {
        // An untrusted script names nothing; the entry keeps its ID name.
        sName = std::to_wstring(pEntry->GetID()) + L".xml";
        return true;
    }
    if (nStatus != 0)
    {
        sWhy = L"GetFileOutputName failed: " + sResult.ToStdWstring();
        return false;
    }
    sName = sResult.ToStdWstring();
    // The script's answer is used as a path below the target, so it is checked before anything is
    // created from it. The reason given here ends up in the log and in the summary.
    if (!tIsSafeRelativeExportName(sName))
    {
        sWhy = L"Refused file name [" + sName + L"]: it leaves the target folder";
        return false;
    }
    return true;
}

// Builds the closing message: errors first, if there are any, then the counts. With nine entries
// written and one name refused it reports 1 error with its reason and the target's settings, then
// 9 exported and 1 failed. The result is empty when nothing was exported and nothing went wrong.
std::wstring tRawSummary(CExportTarget* pTarget, const tsRawXMLState& state)
{
    std::wstring s;
    // Refused names never reach the target, so its own error count does not include them and they
    // are added here.
    const int nErrors = pTarget->GetNumErrors() + static_cast<int>(state.asRefused.size());
    if (nErrors > 0)
    {
        s += wxString::Format(L"There were %d errors during the export", nErrors).ToStdWstring();
        s += L"\n";
        for (int i = 0; i < pTarget->GetNumErrors(); ++i)
            s += L"\n" + pTarget->GetError(i);
        for (const std::wstring& sRefused : state.asRefused)
            s += L"\n" + sRefused;
        s += L"\n\n" + pTarget->GetSettings();
    }
    if (state.nExported == 1)
        s += L"Exported 1 entry.";
    else if (state.nExported > 1)
        s += wxString::Format(L"Exported %d entries.", state.nExported).ToStdWstring();
    if (state.nFailed > 0)
        s += wxString::Format(L"\n%d Entries failed to export.", state.nFailed).ToStdWstring();
    return s;
}
}

// Accepts relative paths with forward slashes that have no parent step. Thus a/b.xml passes, while
// /b.xml, a/../b.xml, a/ and the empty name do not. An embedded NUL is refused too, since C file
// functions would end the name there.
bool tIsSafeRelativeExportName(const std::wstring& sName)
{
    if (sName.empty() || sName[0] == L'/' || sName.find(L'\0') != std::wstring::npos)
        return false;
    size_t nStart = 0;
    // Takes the name apart at each slash. The test is on whole parts, so a..b.xml is accepted
    // although it contains two dots. With a trailing slash the last part is empty, which the final
    // check deals with.
    while (nStart <= sName.size())
    {
        size_t nEnd = sName.find(L'/', nStart);
        if (nEnd == std::wstring::npos)
            nEnd = sName.size();
        if (sName.compare(nStart, nEnd - nStart, L"..") == 0)
            return false;
        nStart = nEnd + 1;
    }
    // A name ending in "/" names a folder, not a file.
    return sName.back() != L'/';
}

// Writes each entry as its own item. The result is true when the run came to its end, even if
// single entries failed; false means it was cancelled, had no usable target or dictionary, or met
// an entry that could not be loaded. A null pTarget makes it ask for one.
bool tExport_RawXMLEntries(tcDocument* pDoc, const std::vector<tcEntry*>& apEntries, CExportTarget* pTarget,
                           bool bSilent, tcProgress* pProgress)
{
    tcDebugInfo debug("tExport_RawXMLEntries");
    // Characters XML cannot hold are said once per entry of the export.
    tcEntryXMLRun run;
    const bool bIDs = tRawOutputEntryID();
    // From here on, each return has to clear the labels first, or scripts would go on seeing a
    // running export.
    tSetRawExportInfo(pDoc, true);
    std::unique_ptr<CExportTarget> pOwnTarget;
    if (!pTarget)
    {
        // A target chosen here is owned by pOwnTarget and goes away with this call. One passed in
        // remains the caller's.
        pOwnTarget.reset(tChooseExportTarget());
        pTarget = pOwnTarget.get();
        if (!pTarget)
        {
            tSetRawExportInfo(pDoc, false);
            return false;
        }
        if (!pTarget->Choose())
        {
            tSetRawExportInfo(pDoc, false);
            tRawInfoBox(L"Error setting options for export target.");
            return false;
        }
        if (!pTarget->IsOK())
        {
            tSetRawExportInfo(pDoc, false);
            tRawInfoBox(L"Error initializing export target.");
            return false;
        }
    }
    // tSoftAssert gives true when the condition does not hold, so this block is the failure path.
    if (tSoftAssert(pDoc && pDoc->GetDictionary(), "RawXMLExporter", __LINE__, "pDoc->GetDictionary()"))
    {
        tSetRawExportInfo(pDoc, false);
        tRawInfoBox(L"Could not find open dictionary.");
        return false;
    }
    const int nEntries = static_cast<int>(apEntries.size());
    tsRawProgress progress;
    if (nEntries > 1 && !bSilent)
        progress.Open(pProgress, L"Raw XML export", static_cast<unsigned>(nEntries));
    pTarget->EnsureFoldersForFile(std::wstring());
    std::wstring sLua;
    if (tcDocumentProperties* pProps = pDoc->GetProperties())
        sLua = pProps->GetString(L"/Exporters/RawXML", L"OutputFolderStructureLua", wxString()).ToStdWstring();
    // The document's own naming script comes first, then the target's default. If both are empty,
    // tRawFileName falls back to entry IDs.
    if (sLua.empty())
        sLua = pTarget->GetDefaultFolderStructureLua();

    tsRawXMLState state;
    // Made once for the whole run, since the entity declarations belong to the document and not to
    // an entry.
    const tsEntityDoctype entities(pDoc);
    for (int i = 0; i < nEntries; ++i)
    {
        tcEntry* pEntry = apEntries[static_cast<size_t>(i)];
        // An entry that is null or fails to load ends the whole run; it is not counted as one
        // failure among others.
        if (!pEntry || !tRequestLoadSafe(pEntry))
        {
            tRawInfoBox(L"There was a problem loading the current entry. Please try again.");
            tSetRawExportInfo(pDoc, false);
            progress.Close();
            return false;
        }
        // ShouldUpdate is asked first, so the progress text is built only when it will be shown.
        // Update gives false when the user cancels.
        if (progress.p && progress.p->ShouldUpdate() && !progress.p->Update(i, tEntryProgressText(i, nEntries, pEntry)))
        {
            vkLog(L"WEBDAV: Export cancelled by user");
            tSetRawExportInfo(pDoc, false);
            progress.Close();
            return false;
        }
        std::wstring sName, sWhy;
        const bool bNamed = tRawFileName(pDoc, pEntry, sLua, sName, sWhy);
        const std::string sName8 = tToUTF8(sName);
        vkLog(L"%S", sName8.c_str());
        std::string sXML = tRawEntryXML(pEntry, bIDs);
        // An entry without XML is passed over and appears in neither count.
        if (sXML.empty())
            continue;
        // Each item is a document of its own, so it needs its own DOCTYPE, and XML wants that
        // ahead of the root element.
        sXML = entities.DoctypeFor(sXML) + sXML;
        if (!bNamed)
        {
            vkLogError(L"%s", sWhy.c_str());
            state.asRefused.push_back(sWhy);
            ++state.nFailed;
            continue;
        }
        // Only a script can give names with folders in them. A name made from an ID has no slash,
        // so there is nothing to create for it.
        if (!sLua.empty())
            pTarget->EnsureFoldersForFile(sName);
        if (pTarget->WriteItem(sName8, sXML, false))
            ++state.nExported;
        else
            ++state.nFailed;
    }
    pTarget->Done();
    progress.Close();
    if (!bSilent)
        tRawInfoBox(tRawSummary(pTarget, state));
    tSetRawExportInfo(pDoc, false);
    return true;
}

// Exports the entry selected in the current section to a target the user chooses. Gives 1 when the
// run came to its end and 0 otherwise, including when nothing is selected.
int tExport_RawXMLEntry(tcDocument* pDoc, const SExportOptions&, void*)
{
    vkLog(L"tExport_RawXMLEntry");
    vkLog(L"RAWXMLEXPORT: Fetching the selected entry");
    tiFrameFace* pFrame = tFrameFace();
    tiSectionFace* pSection = pFrame ? pFrame->GetSelectedSectionFace() : nullptr;
    if (!pSection)
        return 0;
    tcEntry* pEntry = pSection->GetSelectedEntry();
    if (!pEntry)
    {
        tRawInfoBox(L"Please select the entry that you wish to publish");
        return 0;
    }
    return tExport_RawXMLEntries(pDoc, std::vector<tcEntry*>{pEntry}, nullptr, false) ? 1 : 0;
}

// Exports the entries of all sections that pass the options and filters. Everything is loaded
// before the list is built, and a load result of zero or less is handed back unchanged.
int tExport_RawXML(tcDocument* pDoc, const SExportOptions& options, void*)
{
    vkLog(L"tExport_RawXML");
    vkLog(L"RAWXMLEXPORT: Fetching the entries");
    tiFrameFace* pFrame = tFrameFace();
    if (!pFrame || !pFrame->GetSelectedSectionFace())
        return 0;
    const int nLoaded = tRequestLoadAll(nullptr);
    if (nLoaded <= 0)
        return nLoaded;
    vkLog(L"RAWXMLEXPORT: Entries loaded, building the entry list");
    std::vector<tcEntry*> apEntries;
    if (!tCollectRawXMLEntries(pDoc, options, apEntries))
        return 0;
    vkLog(L"RAWXMLEXPORT: NumEntries to export: %d", static_cast<int>(apEntries.size()));
    return tExport_RawXMLEntries(pDoc, apEntries, nullptr, false) ? 1 : 0;
}

// Appends the chosen entries to apOut in section order. False means only that the user cancelled;
// a document without a dictionary gives true and adds nothing.
bool tCollectRawXMLEntries(tcDocument* pDoc, const SExportOptions& options, std::vector<tcEntry*>& apOut)
{
    tcDictionary* pRoot = pDoc ? pDoc->GetDictionary() : nullptr;
    if (!pRoot)
        return true;
    for (int nSection = 0; nSection < pRoot->GetNumLanguages(); ++nSection)
    {
        tcLanguage* pSection = pRoot->GetLanguage(nSection);
        if (!pSection)
            continue;
        tcFilter* pFilter = pDoc->GetCurrentFilter(nSection);
        const int nEntries = pSection->GetNumEntries();
        // Made anew for each section, because the range and the position j count the entries of
        // that section only.
        tsRawProgress progress;
        if (pFilter)
            progress.Open(nullptr, L"Applying filter for Raw XML export", static_cast<unsigned>(nEntries));
        for (int j = 0; j < nEntries; ++j)
        {
            tcEntry* pEntry = pSection->GetEntry(j);
            if (!pEntry)
                continue;
            // Entries left out as incomplete get an empty branch, not a continue, so that the
            // progress update below still runs for them and a cancel is noticed.
            if (!options.bIncludeIncomplete && pEntry->GetAttributeIByID(8) != 0)
            {
            }
            else if (!pFilter || !options.bUseFilter)
                apOut.push_back(pEntry);
            else
            {
                // Loading must come before Pass for filters that look at an entry's content; other
                // filters are spared the cost.
                if (pFilter->RequiresLoadedEntries())
                    tRequestLoadSafe(pEntry);
                if (pFilter->Pass(pEntry, nullptr))
                    apOut.push_back(pEntry);
            }
            if (progress.p && progress.p->ShouldUpdate() &&
                !progress.p->Update(j, tEntryProgressText(j, nEntries, pEntry)))
            {
                vkLog(L"RAWXMLEXPORT: Export cancelled by user");
                progress.Close();
                // Entries gathered from earlier sections are dropped as well, so a cancelled call
                // never leaves a partial list.
                apOut.clear();
                return false;
            }
        }
        progress.Close();
    }
    return true;
}

// ---- one file ----

namespace
{
void tDeclareRawXMLOptions()
{
    tcOptions* pOptions = tGetOptions();
    if (!pOptions)
        return;
    struct tsDecl
    {
        const wchar_t* sKey;
        const wchar_t* sDefault;
        const wchar_t* sDescription;
    };
    const tsDecl aDecl[] = {
        {L"OutputElementIDs", L"OFF", L"Output element IDs if exporter supports it e.g. XML [Default: ON]"},
        {L"SingleCombinedTopLevelElement", L"OFF",
         L"Import/Export single top-level root element for Vantor Dictionary+Section elements combined [Default: "
         L"OFF]"},
        {L"IndentWhitespace", L"ON", L"Output XML indent whitespace [Default: ON]"},
    };
    // An option is added only when its key is not there yet, so a value already set is kept and
    // repeated calls change nothing.
    for (const tsDecl& d : aDecl)
        if (pOptions->FindPropertyIndex(L"/Exporters/XML", d.sKey) < 0)
            pOptions->AddProperty(tTYPE_BOOL, L"/Exporters/XML", d.sKey, d.sDefault, d.sDescription);
}


// Whole lines go out in blocks, so a large export makes few system calls.
class tcRawLineWriter
{
public:
    // The descriptor is borrowed: it must stay open while the writer is used, and it is not closed
    // here.
    explicit tcRawLineWriter(int fd) : m_fd(fd) {}
    void Add(const std::string& s)
    {
        m_sBuffer += s;
        // The limit is 1,048,576 bytes. Two pieces of 600,000 bytes stay together in the buffer
        // until the second brings it to 1,200,000, and then go out in one write.
        if (m_sBuffer.size() >= (1u << 20))
            Flush();
    }
    // Must be called once after the last Add, since the rest of the buffer is not written
    // otherwise and Add reports no errors.
    bool Flush()
    {
        // A failure sticks: later blocks are not written, so the output cannot continue after a
        // gap. The buffer is still emptied, which keeps memory bounded.
        m_bOK = m_bOK && tWriteAllToFD(m_fd, m_sBuffer.data(), m_sBuffer.size());
        m_sBuffer.clear();
        return m_bOK;
    }

private:
    int m_fd;
    std::string m_sBuffer;
    bool m_bOK = true;
};
}

// Asks for a file name, loads and collects the entries, then writes them. An empty name or a
// cancelled collection gives 0.
int tExport_RawXMLAsOneFile(tcDocument* pDoc, const SExportOptions& options, void*)
{
    vkLog(L"tExport_RawXMLAsOneFile");
    vkLog(L"RAWXMLEXPORT: Fetching the entries");
    const std::wstring sFile = tDlgFileSave(L"*.xml", std::wstring(), std::wstring(), std::wstring(), true);
    // Nothing to write to: no need to load every entry first.
    if (sFile.empty())
        return 0;
    const int nLoaded = tRequestLoadAll(nullptr);
    if (nLoaded <= 0)
        return nLoaded;
    std::vector<tcEntry*> apEntries;
    if (!tCollectRawXMLEntries(pDoc, options, apEntries))
        return 0;
    return tExport_RawXMLEntriesAsOneFile(sFile, pDoc, apEntries);
}

// Gives 1 when the file is written, 0 when the run was stopped by the user or by an entry that
// would not load, and -1 for a missing document, name or dictionary or a file error. An empty list
// still gives a file with its root element.
int tExport_RawXMLEntriesAsOneFile(const std::wstring& sFile, tcDocument* pDoc, const std::vector<tcEntry*>& apEntries,
                                   tcProgress* pProgress)
{
    tcDebugInfo debug("tExport_RawXMLEntriesAsOneFile");
    vkLog(L"tExport_RawXMLEntriesAsOneFile");
    tcEntryXMLRun run;
    const bool bIDs = tRawOutputEntryID();
    tDeclareRawXMLOptions();
    if (!pDoc || sFile.empty())
        return -1;
    tcReplacingFile file;
    if (!file.Create(tToUTF8(sFile), "rawxml"))
        return -1;
    tcRawLineWriter out(file.GetFD());
    tcDTD* pDTD = pDoc->GetDTD();
    // The element with ID 1 names the root and the one with ID 2 the section around the entries.
    // Without the first the root is called xml; without the second the entries stand directly
    // under the root.
    tcElement* pRootElement = pDTD ? pDTD->GetElementByID(1) : nullptr;
    tcElement* pSectionElement = pDTD ? pDTD->GetElementByID(2) : nullptr;
    const std::string sRootName = pRootElement ? tToUTF8(pRootElement->GetName()) : std::string("xml");
    out.Add("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    const tsEntityDoctype entities(pDoc);
    // The single DOCTYPE covers the whole file, so it names the root element and must be added
    // before it. It is left out when no entities are declared.
    if (!entities.declared.m_vNames.empty())
        out.Add(entities.Doctype(sRootName));
    out.Add("<" + sRootName + ">\n");
    if (pSectionElement)
        out.Add("<" + tToUTF8(pSectionElement->GetName()) + ">\n");
    tcExportInfo& info = tGetExportInfo(pDoc);
    info.SetProperty(L"AllowXMLTransforms", L"true");
    if (tSoftAssert(pDoc->GetDictionary() != nullptr, "RawXMLExporter", __LINE__, "pDoc->GetDictionary()"))
    {
        info.SetProperty(L"AllowXMLTransforms", L"");
        return -1;
    }
    const int nEntries = static_cast<int>(apEntries.size());
    tsRawProgress progress;
    if (nEntries >= 2)
        progress.Open(pProgress, L"Raw XML export", static_cast<unsigned>(nEntries));
    // Shared way out for a cancel and for an entry that fails to load: it clears the labels,
    // closes the progress and discards the unfinished file.
    auto Stop = [&]() {
        info.SetProperty(L"type", L"");
        info.SetProperty(L"AllowXMLTransforms", L"");
        progress.Close();
        file.Discard();
        return 0;
    };
    for (int i = 0; i < nEntries; ++i)
    {
        tcEntry* pEntry = apEntries[static_cast<size_t>(i)];
        if (!pEntry || !tRequestLoadSafe(pEntry))
        {
            tRawInfoBox(L"There was a problem loading the current entry. Please try again.");
            return Stop();
        }
        if (progress.p && progress.p->ShouldUpdate() && !progress.p->Update(i, tEntryProgressText(i, nEntries, pEntry)))
        {
            vkLog(L"WEBDAV: Export cancelled by user");
            return Stop();
        }
        out.Add(tRawEntryXML(pEntry, bIDs));
        out.Add("\n");
    }
    if (pSectionElement)
        out.Add("</" + tToUTF8(pSectionElement->GetName()) + ">\n");
    out.Add("</" + sRootName + ">\n");
    progress.Close();
    // The last block has to be flushed before the commit. If any write failed, Flush gives false
    // and Commit is not reached.
    const bool bWritten = out.Flush() && file.Commit();
    if (!bWritten)
    {
        vkLogError(L"Could not write [%s]", sFile.c_str());
        info.SetProperty(L"type", L"");
        info.SetProperty(L"AllowXMLTransforms", L"");
        return -1;
    }
    // Runs after the commit because it works from the file's path, and before the labels are
    // cleared because transforms are allowed only while the label is set.
    tOptionallyDoXSLTTransforms(pDoc, sFile, std::wstring());
    info.SetProperty(L"type", L"");
    info.SetProperty(L"AllowXMLTransforms", L"");
    vkLog(L"tExport_RawXMLEntriesAsOneFile: done");
    return 1;
}
