/*
 * Writes language sections as RTF files, one file per section or several when a split is asked
 * for. Export_RTF completes the caller's options from the settings, chooses one split mode for the
 * whole run and asks for a path per non-empty section. Each file is made by a tcExportFormatted
 * paired with a tcRTFGenerator, and the section writers answer with a teStep that decides whether
 * the run goes on. Paths of written files are gathered and opened at the end if wanted. The
 * progress object and the opening hook are shared by the whole file and must be set before an
 * export starts.
 */
#include "export/vkExportRTF.h"

#include "export/vkExportBusy.h"
#include "export/vkExportFileNames.h"
#include "export/vkExportFormatted.h"
#include "export/vkFormattedExporterRegistry.h"
#include "export/vkRTFGenerator.h"
#include "model/vkFilter.h"
#include "foundation/vkAssert.h"
#include "foundation/vkCase.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkProperties.h"
#include "foundation/vkUtils.h"
#include "io/vkExportOptions.h"
#include "io/vkIO.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"

#include <wx/defs.h>

#include <map>
#include <memory>

namespace
{
// The hook lives in a function so that it is created at first use, even if another static object
// sets it during start-up. It is empty until set.
tfOpenExportedFile& tOpenHook()
{
    static tfOpenExportedFile fOpen;
    return fOpen;
}

// Not owned: the caller must keep the object alive while an export runs and set null afterwards.
// With null, a split export makes a dialog of its own.
tcProgress* g_pRTFProgress = nullptr;

const wchar_t* const kSettingsPath = L"/Exporters/RichTextFormat";
const wchar_t* const kDirectionPath = L"/Exporters/RichTextFormat/Direction";

// The toolkit's progress style 239: abort, application-modal, auto-hide,
// elapsed and remaining time, smooth, skip.
const unsigned kProgressFlags = PROGRESS_CAN_ABORT | PROGRESS_APP_MODAL | PROGRESS_AUTO_HIDE |
                                PROGRESS_ELAPSED_TIME | PROGRESS_REMAINING_TIME | PROGRESS_SMOOTH |
                                PROGRESS_CAN_SKIP;

enum teSplitMode
{
    SPLIT_NONE,
    SPLIT_N_FILES,
    SPLIT_M_ENTRIES,
    SPLIT_ALPHABET
};

// One output file of a split section: its path and its entries in order.
struct tsSplitFile
{
    std::wstring sPath;
    std::vector<int> anEntries; // positions among the candidates
};

// A file that could not be created is an error the user sees, with its
// name.
void tReportNotCreated(const std::wstring& sPath)
{
    tPromptMessageBox(tLocText("EXPORT_FILE_NOT_CREATED") + L" " + sPath, tLocText("MESSAGETITLE_ERROR"),
                      wxOK | wxICON_ERROR, wxOK);
}

// Only the bit of value 4 in attribute 2 counts, so 6 answers true and 3 answers false.
bool tIsRTL(tcLanguage* pSection) { return (pSection->GetAttributeIByID(2) & 4) != 0; }

// A generator with the record's options and the section's running-header
// style.
std::unique_ptr<tcRTFGenerator> tNewGenerator(const tsRTFOptions* pRTF, tcLanguage* pSection)
{
    // Without a record the generator keeps its own defaults, and no running header is set up.
    auto pGenerator = std::make_unique<tcRTFGenerator>();
    if (pRTF)
    {
        pGenerator->SetRTFOptions(*pRTF);
        // Only the first output description of the headword feeds the running header. With an
        // empty list the two IDs are left as they are, and front() is not called on an empty
        // vector.
        if (pRTF->bRunningHeader && !pSection->m_aOutputLemmaSignDesc.empty())
        {
            pGenerator->m_Options.nRunningHeaderElementID =
                static_cast<int>(pSection->m_aOutputLemmaSignDesc.front().idElement);
            pGenerator->m_Options.nRunningHeaderAttributeID =
                static_cast<int>(pSection->m_aOutputLemmaSignDesc.front().idAttribute);
        }
    }
    return pGenerator;
}

// Without a current tcIO there is nothing to load from, and the entry is taken as it is. Otherwise
// the load must succeed and leave the flag false.
bool tLoadEntry(tcEntry* pEntry)
{
    tcIO* pIO = tApp() ? tApp()->GetCurrentIO() : nullptr;
    if (!pIO)
        return true;
    bool bFlag = false;
    return pIO->LoadEntry(pEntry, bFlag, false) && !bFlag;
}

// The section's entries a split export writes, in section order.
std::vector<tcEntry*> tSplitCandidates(tcDocument* pDoc, tcLanguage* pSection, int nSectionIndex,
                                       const SExportOptions& options)
{
    tcFilter* pFilter = options.bUseFilter ? pDoc->GetCurrentFilter(nSectionIndex) : nullptr;
    std::vector<tcEntry*> aCandidates;
    for (tcNode* pChild : pSection->GetChildren())
    {
        if (!pChild || !pChild->IsKindOfClass(NODE_ENTRY))
            continue;
        auto* pEntry = static_cast<tcEntry*>(pChild);
        if (!options.bIncludeIncomplete && pEntry->GetAttributeIByID(8) != 0)
            continue;
        if (pFilter && !pFilter->Pass(pEntry, nullptr))
            continue;
        aCandidates.push_back(pEntry);
    }
    return aCandidates;
}

// The files of one split section.
std::vector<tsSplitFile> tSplitFiles(teSplitMode eMode, int nFiles, int nPerFile, const std::wstring& sBase,
                                     const std::vector<tcEntry*>& aCandidates)
{
    std::vector<tsSplitFile> aFiles;
    const int nCount = static_cast<int>(aCandidates.size());
    if (nCount == 0)
        return aFiles;
    // Base "dict" and part "3" give "dict_3.rtf".
    auto fileName = [&](const std::wstring& sPart) { return sBase + L"_" + sPart + L".rtf"; };
    if (eMode == SPLIT_ALPHABET)
    {
        // One file per initial: an initial that comes back after others
        // joins its own file instead of starting one of the same name.
        std::map<std::wstring, size_t> mapFileOfInitial;
        for (int i = 0; i < nCount; ++i)
        {
            // A missing headword counts as an empty one. Its initial is empty too, so with base
            // "dict" such entries gather in "dict_.rtf".
            const std::wstring sInitial = tRTFSplitInitial(aCandidates[size_t(i)]->GetLemmaSign() ?
                                                               aCandidates[size_t(i)]->GetLemmaSign() :
                                                               L"");
            auto it = mapFileOfInitial.find(sInitial);
            if (it == mapFileOfInitial.end())
            {
                // The size before the push_back is the index of the new file, so the map entry has
                // to be made first. Entries with the initials A, B, A give file A positions 0 and
                // 2, and file B position 1.
                it = mapFileOfInitial.emplace(sInitial, aFiles.size()).first;
                aFiles.push_back({fileName(sInitial), {}});
            }
            aFiles[it->second].anEntries.push_back(i);
        }
        return aFiles;
    }
    // Holds a file number for each candidate, counted from 1. Both helpers give no numbers for a
    // count below 1, but the caller chooses these modes only with usable counts.
    const std::vector<int> anFileOf =
        eMode == SPLIT_N_FILES ? tRTFSplitIntoFiles(nCount, nFiles) : tRTFSplitByCount(nCount, nPerFile);
    int nLast = 0;
    for (int n : anFileOf)
        nLast = std::max(nLast, n);
    // All requested files are made, even those no entry falls into: 3 entries in 5 files go to
    // files 2, 4 and 5, while 1 and 3 get a header and footer only.
    if (eMode == SPLIT_N_FILES)
        nLast = nFiles;
    for (int j = 1; j <= nLast; ++j)
        aFiles.push_back({fileName(std::to_wstring(j)), {}});
    // File numbers start at 1 and vector positions at 0, hence the subtraction.
    for (int i = 0; i < nCount; ++i)
        aFiles[size_t(anFileOf[size_t(i)] - 1)].anEntries.push_back(i);
    return aFiles;
}

// Outcome of one file or section: go on, stop with 0 (cancelled) or go on
// but answer -1 at the end.
enum teStep
{
    STEP_OK,
    STEP_CANCELLED,
    STEP_FAILED,
    // Ends the run at once with -1, where STEP_FAILED lets the later sections be written. Only the
    // split export answers it.
    STEP_STOP_FAILED
};

// Distributes the section's candidates over files first, then writes the files one after the
// other. The first file that fails ends the run; files finished before it stay.
teStep tExportSplitSection(tcDocument* pDoc, tcLanguage* pSection, int nSectionIndex, const SExportOptions& options,
                           const tsRTFOptions* pRTF, teSplitMode eMode, int nFiles, int nPerFile,
                           const std::wstring& sPath, std::vector<std::wstring>& asWritten)
{
    std::wstring sBase = sPath;
    const size_t nDot = sBase.rfind(L'.');
    const size_t nSlash = sBase.rfind(L'/');
    // Cuts the extension only if the last dot comes after the last slash: "/a.b/list.rtf" becomes
    // "/a.b/list", while "/a.b/list" stays whole.
    if (nDot != std::wstring::npos && (nSlash == std::wstring::npos || nDot > nSlash))
        sBase.resize(nDot);
    const std::vector<tcEntry*> aCandidates = tSplitCandidates(pDoc, pSection, nSectionIndex, options);
    const std::vector<tsSplitFile> aFiles = tSplitFiles(eMode, nFiles, nPerFile, sBase, aCandidates);
    if (aCandidates.empty() || aFiles.empty())
    {
        // The other sections may still have entries to write.
        vkLogVisibleWarning(L"No files / entries to export");
        return STEP_OK;
    }
    const int nCandidates = static_cast<int>(aCandidates.size());
    const int nEntries = static_cast<int>(pSection->GetNumChildren());
    std::unique_ptr<tcProgress> pOwnProgress;
    tcProgress* pProgress = g_pRTFProgress;
    // One progress object serves all files of the section. A dialog made here is owned by
    // pOwnProgress and goes away on every return.
    if (!pProgress)
    {
        pOwnProgress.reset(new tcProgressDialog);
        pProgress = pOwnProgress.get();
    }
    // The range is the number of candidates over all files, so the bar does not start again with
    // each file. The third number also counts the entries that were filtered out.
    pProgress->Init(L"RTF", tStrFormat(L"[%d / %d / %d]", 0, nCandidates, nEntries), unsigned(nCandidates),
                    kProgressFlags);
    for (const tsSplitFile& file : aFiles)
    {
        tcExportFormatted exporter;
        exporter.m_bShowProgress = true;
        std::unique_ptr<tcRTFGenerator> pGenerator = tNewGenerator(pRTF, pSection);
        // Init gets a plain pointer to the generator, which pGenerator keeps alive until the end
        // of this pass.
        exporter.Init(file.sPath.c_str(), &options, pGenerator.get());
        if (!exporter.IsOpen())
        {
            tReportNotCreated(file.sPath);
            return STEP_STOP_FAILED;
        }
        exporter.SetLanguage(pSection);
        // The articles are written one by one and not through Export, so header and footer are
        // written here, around them.
        pGenerator->WriteHeader(tIsRTL(pSection));
        for (int nPosition : file.anEntries)
        {
            tcEntry* pEntry = aCandidates[size_t(nPosition)];
            if (pProgress->ShouldUpdate())
            {
                std::wstring sLemma = pEntry->GetLemmaSign() ? pEntry->GetLemmaSign() : L"";
                // Keeps the progress message short for very long headwords.
                if (sLemma.size() > 200)
                    sLemma.resize(200);
                const std::wstring sMessage =
                    tStrFormat(L"[%d / %d / %d] %s", nPosition, nCandidates, nEntries, sLemma.c_str());
                // The file is dropped unfinished; an earlier file of the
                // same name stays as it was.
                if (!pProgress->Update(unsigned(nPosition), sMessage))
                    return STEP_CANCELLED;
            }
            // The entry was already given its place in a file, so skipping it leaves this file one
            // article shorter and moves no other entry.
            if (!tLoadEntry(pEntry))
                continue;
            exporter.WriteArticle(pEntry);
        }
        pGenerator->WriteFooter();
        exporter.Done();
        // Asked after Done, so that an error while the file is being finished counts as well.
        if (exporter.HasWriteError())
            return STEP_STOP_FAILED;
        asWritten.push_back(file.sPath);
    }
    return STEP_OK;
}

// Lets the exporter walk the section by itself into one file. A failure here is not final for the
// run: the next sections are still offered.
teStep tExportWholeSection(tcDocument* pDoc, tcLanguage* pSection, const SExportOptions& options,
                           const tsRTFOptions* pRTF, const std::wstring& sPath, std::vector<std::wstring>& asWritten)
{
    // The exporter has to go back through tDelExporter on every path. That is why failures are
    // noted in eStep and there is a single return at the end.
    tcExportFormatted* pExporter = tAllocCurrentSelectedExporter(pDoc);
    pExporter->m_bShowProgress = true;
    pExporter->SetProgress(g_pRTFProgress);
    std::unique_ptr<tcRTFGenerator> pGenerator = tNewGenerator(pRTF, pSection);
    pExporter->Init(sPath.c_str(), &options, pGenerator.get());
    pExporter->SetLanguage(pSection);
    teStep eStep = STEP_OK;
    if (!pExporter->IsOpen())
    {
        tReportNotCreated(sPath);
        eStep = STEP_FAILED;
    }
    else
    {
        const bool bDone = pExporter->Export(pSection);
        pExporter->Done();
        // A write error outweighs a cancel. The path of a cancelled export is noted too, but
        // Export_RTF returns on a cancel before it opens any file.
        if (pExporter->HasWriteError())
            eStep = STEP_FAILED;
        else
        {
            asWritten.push_back(sPath);
            if (!bDone)
                eStep = STEP_CANCELLED;
        }
    }
    // Must come before the return, because pGenerator is destroyed there and the exporter was
    // given a pointer to it.
    tDelExporter(pExporter);
    return eStep;
}

// A batch run has nobody to look at the file, and a viewer started from it
// would stay behind on the desktop: without a user nothing is opened.
bool tOpenWithSystem(const std::wstring& sPath)
{
    if (tPromptNoUserInteraction())
        return false;
    // A hook takes the place of the system's viewer, and its answer is passed on. It is not called
    // in a run without a user.
    if (tOpenHook())
        return tOpenHook()(sPath);
    return tShowFileWithSystem(sPath);
}
}

std::vector<int> tRTFSplitIntoFiles(int nCandidates, int nFiles)
{
    std::vector<int> an;
    // Returning early for counts below 1 also keeps the division below from dividing by zero.
    if (nCandidates <= 0 || nFiles <= 0)
        return an;
    // Five entries in 2 files give 1, 1, 2, 2, 2. The product is formed in long long because
    // 300000 entries times 9999 files would not fit in 32 bits.
    an.reserve(size_t(nCandidates));
    // ceil(v * N / c) in integers: in floating point 7 / 25 * 25 is just
    // above 7 and would land in file 8.
    for (long long v = 1; v <= nCandidates; ++v)
        an.push_back(static_cast<int>((v * nFiles + nCandidates - 1) / nCandidates));
    return an;
}

std::vector<int> tRTFSplitByCount(int nCandidates, int nPerFile)
{
    std::vector<int> an;
    if (nCandidates <= 0 || nPerFile <= 0)
        return an;
    an.reserve(size_t(nCandidates));
    // Five entries with 2 per file give 1, 1, 2, 2, 3; only the last file can be short.
    for (int i = 0; i < nCandidates; ++i)
        an.push_back(i / nPerFile + 1);
    return an;
}

std::wstring tRTFSplitInitial(const std::wstring& sLemma)
{
    std::wstring s = sLemma;
    for (const wchar_t* sRemove : {L"-", L",", L" ", L"(", L")", L"/", L"%i", L"%b", L"%u", L"%", L"@", L"'",
                                   L"\u2019", L"\u2018", L"."})
        tStrReplaceW(s, sRemove, L"", true);
    // Only these two accented letters are folded into A and E; a headword starting with another
    // accented letter gets that letter as its initial.
    tStrReplaceW(s, L"\u00E0", L"A", true);
    tStrReplaceW(s, L"\u00E9", L"E", true);
    // A headword made up only of removed characters has no initial, and s[0] below needs at least
    // one character.
    if (s.empty())
        return s;
    return std::wstring(1, tToUpper(s[0]));
}

// Setting an empty hook brings back opening with the system.
void tSetOpenExportedFileHook(tfOpenExportedFile fOpen) { tOpenHook() = std::move(fOpen); }

void tSetRTFExportProgress(tcProgress* pProgress) { g_pRTFProgress = pProgress; }

int Export_RTF(tcDocument* pDoc, const SExportOptions& options, void* pData)
{
    tcDebugInfo debugInfo("Export_RTF");
    tcLog::LogStr("Export_RTF", true);
    if (!pDoc || !pDoc->GetDictionary())
        tAssert("vkExport", 747, "pDoc->GetDictionary()");
    tcDictionary* pRoot = pDoc->GetDictionary();
    const int nSections = pRoot->GetNumLanguages();
    long long nAllEntries = 0;
    for (int i = 0; i < nSections; ++i)
        if (tcLanguage* pSection = pRoot->GetLanguage(i))
            nAllEntries += pSection->GetNumChildren();
    if (nAllEntries == 0)
    {
        const std::wstring sText = tLocText("MESSAGE_NOTHING_TO_DO");
        tPromptMessageBox(sText, sText, wxOK | wxICON_INFORMATION, wxOK);
        return 1;
    }

    // The settings complete the caller's record; the generators get a copy.
    auto* pGiven = static_cast<tsRTFOptions*>(pData);
    tsRTFOptions rtf;
    if (pGiven)
        rtf = *pGiven;
    // Stays null without a caller's record. The generators then keep their defaults, no alphabet
    // split is chosen and no file is opened at the end.
    const tsRTFOptions* pRTF = pGiven ? &rtf : nullptr;
    int nFiles = 0, nPerFile = 0;
    if (pGiven && rtf.pSettings)
    {
        const tcProperties& settings = *rtf.pSettings;
        nFiles = static_cast<int>(settings.GetInt(kSettingsPath, L"SplitIntoNFiles", 0));
        nPerFile = static_cast<int>(settings.GetInt(kSettingsPath, L"SplitIntoFilesOfNEntriesEach", 0));
        // From here on the settings replace what the caller's record held, with the last argument
        // standing in for a missing key. The completed record is copied back to the caller below.
        rtf.bGenerateParagraphStyles = settings.GetBool(kSettingsPath, L"GenerateParagraphStyles", false);
        rtf.bPlainWithDirectionTag = settings.GetBool(kSettingsPath, L"OutputPlainWithDirectionTag", false);
        rtf.bRTLMarkersAtCharStyles = settings.GetBool(kDirectionPath, L"OutputRTLMarkersAtCharStyles", false);
        rtf.bLTRMarkersAtCharStyles = settings.GetBool(kDirectionPath, L"OutputLTRMarkersAtCharStyles", false);
        rtf.bBothDirectionMarkersWithCharStyles =
            settings.GetBool(kDirectionPath, L"OutputBothDirectionMarkersWithCharStyles", false);
        rtf.bZeroWidthNonJoiner = settings.GetBool(kDirectionPath, L"OutputZeroWidthNonJoiner", true);
        *pGiven = rtf;
    }
    teSplitMode eMode = SPLIT_NONE;
    // The number of files comes first, then the entries per file, then the alphabet. A count of 1
    // or of 10000 is passed over, so with 500 entries per file the second mode applies.
    if (nFiles >= 2 && nFiles <= 9999)
        eMode = SPLIT_N_FILES;
    else if (nPerFile > 0)
        eMode = SPLIT_M_ENTRIES;
    else if (pRTF && rtf.bSplitAlphabet)
        eMode = SPLIT_ALPHABET;

    std::vector<std::wstring> asWritten;
    bool bFailed = false;
    for (int i = 0; i < nSections; ++i)
    {
        tcLanguage* pSection = pRoot->GetLanguage(i);
        if (!pSection || pSection->GetNumChildren() == 0)
            continue;
        // Counted over all sections, empty ones included, so the number in the title and in a
        // suggested name is the section's position in the dictionary.
        const int s = i + 1;
        const std::wstring sSectionName = pSection->GetAttributeSByID(1) ? pSection->GetAttributeSByID(1) : L"";
        const std::wstring sTitle = tFillTranslation("EXPORT_CHOOSE_FILE", sSectionName, s, nSections);
        const std::wstring sRootName = tExportBaseName(pDoc);
        // An unnamed section is named by its number.
        std::wstring sSuggested = sRootName + L" - " + (!sSectionName.empty() ? sSectionName : std::to_wstring(s));
        sSuggested = tMakeValidFilenameW(sSuggested + L".rtf");
        const std::wstring sPath = tAskExportFile(pDoc, L"RTF files (*.rtf)|*.rtf", sSuggested, sTitle);
        // A cancelled dialog ends the whole run. Files of earlier sections stay on disk but are
        // not opened.
        if (sPath.empty())
            return 0;
        const teStep eStep =
            eMode == SPLIT_NONE
                ? tExportWholeSection(pDoc, pSection, options, pRTF, sPath, asWritten)
                : tExportSplitSection(pDoc, pSection, i, options, pRTF, eMode, nFiles, nPerFile, sPath, asWritten);
        if (eStep == STEP_CANCELLED)
            return 0;
        if (eStep == STEP_STOP_FAILED)
            return -1;
        if (eStep == STEP_FAILED)
            bFailed = true;
    }
    // Opening waits until all sections are through. A failed section does not prevent it, because
    // asWritten holds only the files that were written without error.
    if (pRTF && rtf.bOpenFile)
        for (const std::wstring& sFile : asWritten)
            tOpenWithSystem(sFile);
    return bFailed ? -1 : 1;
}

int Test_ExportRTF(tcDocument* pDoc, tcLanguage* pSection, const wchar_t* sPath)
{
    tcDebugInfo debugInfo("Test_ExportRTF");
    tcLog::LogStr("Test_ExportRTF", true);
    // Each missing argument has its own answer, checked in the order path, document, section.
    if (!sPath)
        return -1;
    if (!pDoc)
        return -2;
    if (!pSection)
        return -3;
    SExportOptions options;
    // The current filter applies as in a user's export, while incomplete entries are written too.
    options.bUseFilter = true;
    options.bIncludeIncomplete = true;
    tcExportFormatted exporter;
    exporter.m_bShowProgress = true;
    exporter.SetProgress(g_pRTFProgress);
    // Used with its defaults: no record of options is given, so there is no running header, and
    // the section always goes into one file.
    tcRTFGenerator generator;
    exporter.Init(sPath, &options, &generator);
    if (!exporter.IsOpen())
        return -1;
    exporter.Export(pSection);
    exporter.Done();
    return exporter.HasWriteError() ? -1 : 0;
}
