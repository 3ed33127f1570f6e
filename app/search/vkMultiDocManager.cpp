/*
 * Loads side documents and searches them. Paths from the file dialog or a folder scan go through
 * LoadDocuments to LoadDocument, which picks the format by extension, runs an importer over a
 * fresh document with model events quiet, and may build search indexes before the document joins
 * m_aRecords and the listeners hear of it. A search walks the records in load order, picks the
 * search function by document type, appends to the caller's result set and leaves its time in
 * g_TimingStats. Documents leave through tFreeSideDocument, so that their indexes go before them.
 */
#include "search/vkMultiDocManager.h"

#include "importers/ImportInterchange.h"
#include "importers/ImportTBX.h"

#include "filters/vkDocSearch.h"
#include "filters/vkSearchIndex.h"
#include "filters/vkTMSearch.h"
#include "foundation/vkCase.h"
#include "foundation/vkFile.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkProgressDialog.h"
#include "io/vkKelvoniFile.h"
#include "model/vkPCDATAConversion.h"
#include "foundation/vkLocalisation.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"

#include <wx/utils.h>

std::map<std::wstring, int32_t> g_TimingStats;
CMultiDocumentManager g_MultiDocumentManager;

namespace
{
const wchar_t* const kUnsupported = L"Sorry, unrecognized or not yet supported file format";

struct tsSideFormat
{
    const wchar_t* sExt;
    const wchar_t* sDocType;
    bool bIndexes;
};

// A new extension here also needs its importer in tMakeSideIO, its pattern in AddFolder and its
// place in the DoOpen wildcard. Extensions are lower case, since LoadDocument lower-cases the
// name's extension before comparing.
const tsSideFormat kFormats[] = {
    {L"tmx", L"TMX", true},           {L"tbx", L"Terminology", true}, {L"xliff", L"XLIFF", false},
    {L"wqtbase", L"Terminology", true}, {L"wqdict", L"Vantor", false},
};

tcIO* tMakeSideIO(const std::wstring& sExt)
{
    if (sExt == L"tmx")
        return new CTMXImporter();
    if (sExt == L"tbx")
        return new CTBXImporter();
    if (sExt == L"xliff")
        return new CXLIFFImporter();
    // Reached for wqtbase and wqdict. LoadDocument calls this only after kFormats has matched, so
    // an unknown extension does not get here.
    return new tcKelvoniFile();
}

// Model events stay quiet while a side document is built, so the open
// document's windows never see its construction; restored on every path.
class tcQuietLoad
{
public:
    tcQuietLoad() : m_bWarning(g_bTreePCDATAUpgradeWarning)
    {
        // The old flag value was saved rather than assumed, so a warning that was already off
        // stays off afterwards. The destructor undoes the steps in reverse order.
        g_bTreePCDATAUpgradeWarning = false;
        tDTDEventsSuppress();
        tDocLoadEventsSuppress();
    }
    ~tcQuietLoad()
    {
        tDocLoadEventsAllow();
        tDTDEventsAllow();
        g_bTreePCDATAUpgradeWarning = m_bWarning;
    }

private:
    bool m_bWarning;
};
}

// Null is allowed. The caller must have given up ownership first, as Clear does with release(), or
// the document would be deleted twice.
void tFreeSideDocument(tcDocument* pDoc)
{
    // Its search indexes go first: they read the document, and the manager
    // would keep them under a freed document's address.
    if (pDoc)
        g_SearchIndexManager.DestroySearchIndexes(pDoc);
    // The destructor deletes the content and the deleted trees.
    delete pDoc;
}

CMultiDocumentManager::CMultiDocumentManager() = default;

CMultiDocumentManager::~CMultiDocumentManager()
{
    m_aListeners.clear();
    Clear();
}

void CMultiDocumentManager::Clear()
{
    // release() keeps each record's unique_ptr from deleting the document itself, which would skip
    // the removal of its indexes. Search results that still point to these documents or their
    // entries are invalid afterwards.
    for (tsRecord& r : m_aRecords)
        tFreeSideDocument(r.pDoc.release());
    m_aRecords.clear();
}

tcDocument* CMultiDocumentManager::FindDocumentByPath(const std::wstring& sPath) const
{
    for (const tsRecord& r : m_aRecords)
        if (r.sPath == sPath)
            return r.pDoc.get();
    return nullptr;
}

std::wstring CMultiDocumentManager::GetDocumentPath(const tcDocument* pDoc) const
{
    for (const tsRecord& r : m_aRecords)
        if (r.pDoc.get() == pDoc)
            return r.sPath;
    return std::wstring();
}

// Takes ownership of pDoc and appends without looking for the path, so the caller checks for
// duplicates: FindDocumentByPath would only find the first. Listeners are called by LoadDocument,
// not here.
void CMultiDocumentManager::AddDocument(const std::wstring& sPath, tcDocument* pDoc)
{
    vkLog(L"AddDocument");
    tsRecord r;
    r.sPath = sPath;
    r.pDoc.reset(pDoc);
    m_aRecords.push_back(std::move(r));
}

bool CMultiDocumentManager::LoadDocument(const std::wstring& sPath)
{
    vkLog(L"LoadDocument");
    if (FindDocumentByPath(sPath))
        return true;
    const std::wstring sExt = tStrToLower(tFilenameGetExt(sPath));
    const tsSideFormat* pFormat = nullptr;
    for (const tsSideFormat& f : kFormats)
        if (sExt == f.sExt)
            pFormat = &f;
    if (!pFormat)
    {
        vkLogVisibleWarning(kUnsupported);
        return false;
    }

    std::unique_ptr<tcIO> pIO(tMakeSideIO(sExt));
    auto pDoc = std::make_unique<tcDocument>();
    pDoc->CreateDoc(pFormat->sDocType);
    pIO->AttachDoc(pDoc.get());
    // Stays negative when the source does not open, so the error branch below also reports that
    // case.
    int nResult = -1;
    // A source that cannot be opened is a failed load, not an empty document.
    if (pIO->OpenDatasource(sPath.c_str()) < 0)
        pIO->AddLoadError(wxString(L"Cannot open ") + wxString(sPath));
    else
    {
        // The loaders' message buffer holds 8192 wide characters.
        std::vector<wchar_t> aMessage(8192, 0);
        int nProgress = 0;
        // Lives to the end of this block, so OnLoaded and the index build run quiet too, while the
        // listeners are called with events allowed again.
        tcQuietLoad quiet;
        do
            nResult = pIO->LoadDictionary(nProgress, aMessage.data());
        while (nResult > 0);
        if (nResult == 0)
        {
            pDoc->OnLoaded();
            if (g_bUseSearchIndex && pFormat->bIndexes)
                g_SearchIndexManager.InitSearchIndexes(pDoc.get());
        }
    }
    if (nResult != 0)
    {
        // Must be gathered before pIO goes, since the importer holds the messages. Each one ends
        // in a semicolon, so two read "a;b;".
        std::wstring sErrors;
        for (const std::wstring& s : pIO->GetLoadErrors())
            sErrors += s + L";";
        vkLogVisibleWarning(L"Error loading document %s", sErrors.c_str());
    }
    // The importer lets go of the document while it still exists; the failure path below frees the
    // document.
    pIO->DetachDoc();
    pIO.reset();
    if (nResult != 0)
    {
        // Not left to the unique_ptr, so that indexes kept under this address would be dropped as
        // well.
        tFreeSideDocument(pDoc.release());
        return false;
    }
    AddDocument(sPath, pDoc.release());
    // AddDocument appends, so the new record is the last one. It is in place before the listeners
    // run, and they can fetch it with GetDocument(nIndex).
    const uint32_t nIndex = static_cast<uint32_t>(m_aRecords.size() - 1);
    // A listener may register or unregister others: call a copy.
    const auto aListeners = m_aListeners;
    // A listener removed during this round is still called, because the copy holds it. Empty
    // functions are skipped, as calling one would throw.
    for (const auto& l : aListeners)
        if (l.second)
            l.second(nIndex, sPath);
    return true;
}

void CMultiDocumentManager::LoadDocuments(const std::vector<std::wstring>& aPaths)
{
    vkLog(L"LoadDocuments");
    std::unique_ptr<tcProgress> pProgress = m_fnMakeProgress ? m_fnMakeProgress() : nullptr;
    if (!pProgress)
        pProgress = std::make_unique<tcProgressDialog>();
    pProgress->Init(tLocText("GENERIC_PLEASEWAIT"), L"-" + std::wstring(164, L' '),
                    static_cast<unsigned>(aPaths.size()), 239);
    for (size_t i = 0; i < aPaths.size(); ++i)
    {
        if (pProgress->ShouldUpdate())
        {
            const std::wstring sMessage = std::to_wstring(i + 1) + L"/" + std::to_wstring(aPaths.size()) + L": " +
                                          aPaths[i];
            // Files loaded before a cancel stay loaded.
            if (!pProgress->Update(static_cast<unsigned>(i), sMessage))
                break;
        }
        if (aPaths[i].empty())
            continue;
        vkLog(L"FILENAME_MULTI:%s", aPaths[i].c_str());
        // The result is not needed: LoadDocument reports its own failures, and the loop goes on
        // with the next path.
        LoadDocument(aPaths[i]);
    }
}

void CMultiDocumentManager::DoOpen()
{
    vkLog(L"DoOpen");
    const std::wstring sWildcard =
        L"wqTerm, Vantor, TBX, TMX, XLIFF files (*.wqtbase;*.wqdict;*.tbx;*.tmx;*.xliff)|"
        L"*.wqtbase;*.wqdict;*.tbx;*.tmx;*.xliff"
        L"|wqTerm files (*.wqtbase)|*.wqtbase"
        L"|Vantor files (*.wqdict)|*.wqdict"
        L"|TBX files (*.tbx)|*.tbx"
        L"|TMX files (*.tmx)|*.tmx"
        L"|XLIFF files (*.xliff)|*.xliff"
        L"|All files (*.*)|*.*";
    const std::vector<std::wstring> aPaths = tDlgFileOpenMulti(sWildcard, std::wstring(), std::wstring(), false);
    if (!aPaths.empty())
        LoadDocuments(aPaths);
}

void CMultiDocumentManager::AddFolderRecursive()
{
    vkLog(L"AddFolderRecursive");
    const std::wstring sFolder = tDlgSelectFolder(std::wstring());
    // A cancelled choice is an empty name, which would mean the working
    // folder to the file search.
    if (sFolder.empty())
        return;
    AddFolder(sFolder);
}

void CMultiDocumentManager::AddFolder(const std::wstring& sFolder)
{
    if (sFolder.empty())
        return;
    std::vector<std::wstring> aPaths;
    {
        // The busy cursor covers the file search only; its scope ends before LoadDocuments shows
        // its progress.
        wxBusyCursor busy;
        for (const wchar_t* sPattern : {L"*.tmx", L"*.tbx", L"*.xliff", L"*.wqtbase", L"*.wqdict"})
            tFindAllFilesW(aPaths, sFolder, sPattern, true);
    }
    LoadDocuments(aPaths);
}

int CMultiDocumentManager::AddDocumentAddedListener(tfDocumentAdded fListener)
{
    // Handles count up from 1 and are not reused, so an outdated handle removes nothing.
    const int nHandle = m_nNextHandle++;
    m_aListeners.emplace_back(nHandle, std::move(fListener));
    return nHandle;
}

void CMultiDocumentManager::RemoveDocumentAddedListener(int nHandle)
{
    // erase returns the position after the removed element, so the loop steps on by itself only
    // when nothing was erased.
    for (auto it = m_aListeners.begin(); it != m_aListeners.end();)
        it = it->first == nHandle ? m_aListeners.erase(it) : it + 1;
}

void CMultiDocumentManager::DoSearchHelperMDMTest(const std::wstring& sText, tsResultsTest& results,
                                                  const CSearchOptions& options)
{
    // Built once from the text and shared by the TMX and termbase searches of every record. The
    // results are not cleared here, so matches the caller already put in stay in front.
    const tcSearchContextTest context(sText);
    for (size_t i = 0; i < m_aRecords.size(); ++i)
    {
        tcDocument* pDoc = m_aRecords[i].pDoc.get();
        if (!pDoc)
            continue;
        tcStopWatch watch;
        watch.Reset();
        watch.Resume();
        if (pDoc->DocumentTypeIs(L"TMX"))
            DoSearchTMX(pDoc, sText.c_str(), results.aMatches, context);
        else if (pDoc->DocumentTypeIs(L"Terminology"))
        {
            tcStopWatch one;
            one.Reset();
            one.Resume();
            DoSearchwqTerm(pDoc, nullptr, sText.c_str(), results, nullptr, options, context, nullptr);
            if (g_bShowBenchmarkInfo)
                vkLogVisibleWarning(L"MDMHelper:DoSearchwqTerm: timetook: %dms", int(one.GetTime()));
        }
        else if (pDoc->DocumentTypeIs(L"XLIFF"))
            DoSearchXLIFF(pDoc, sText.c_str(), results.aMatches, options);
        else if (pDoc->GetDocumentType() == L"Vantor")
            for (int s = 0; s < pDoc->GetNumSections(); ++s)
                DoSearchVantor(pDoc, static_cast<tcLanguage*>(pDoc->GetSection(s)), sText.c_str(), results.aMatches,
                               nullptr, options.m_bIncludeIncomplete, options.m_bSubentries);
        // The key uses the record's position: the second document searched for "pump" gives
        // "MDM_Doc[1]_Search:pump". Repeating the search overwrites that time.
        g_TimingStats[L"MDM_Doc[" + std::to_wstring(i) + L"]_Search:" + sText] = int32_t(watch.GetTime());
    }
}
