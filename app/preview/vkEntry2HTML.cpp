#include "preview/vkEntry2HTML.h"

#include "preview/vkHtmlProvider.h"

#include "export/vkExportFormatted.h"
#include "export/vkFormattedExporterRegistry.h"
#include "export/vkHTMLGenerator.h"
#include "export/vkXRefCache.h"
#include "foundation/vkAssert.h"
#include "foundation/vkThreads.h"
#include "foundation/vkUtils.h"
#include "io/vkExportOptions.h"
#include "model/vkDictionary.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkStyle.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkTextNode.h"
#include "model/vkValueHelpers.h"
#include "services/vkServiceHooks.h"

#include <wx/filename.h>
#include <wx/mstream.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>

tcMutex g_PreviewMutex;

namespace
{
constexpr size_t LEMMA_CUT = 200;

// The index of the entry's section among its parent's children; 0 without
// a section or parent.
int tSectionIndex(tcNode* pSection)
{
    if (!pSection || !pSection->GetParent())
        return 0;
    const auto& aSiblings = pSection->GetParent()->GetChildren();
    auto it = std::find(aSiblings.begin(), aSiblings.end(), pSection);
    return it == aSiblings.end() ? 0 : static_cast<int>(it - aSiblings.begin());
}

// Takes g_PreviewMutex. A busy mutex is polled with short, growing sleeps
// rather than waited on: a thread blocked in the mutex makes every release a
// wake-up system call, and the woken thread mostly finds the mutex taken
// again by the thread that released it, which keeps rendering. Only one
// waiter polls at a time; the others sleep until it has the mutex, so that a
// crowd of waiters does not keep every processor waking up.
struct tsPreviewWaiters
{
    std::mutex Mutex;
    std::condition_variable Turn;
    bool bPolling = false;
};

tsPreviewWaiters& tPreviewWaiters()
{
    static tsPreviewWaiters waiters;
    return waiters;
}

void tTakePreviewMutex()
{
    if (g_PreviewMutex.TryLock())
        return;
    tsPreviewWaiters& w = tPreviewWaiters();
    {
        std::unique_lock<std::mutex> lock(w.Mutex);
        w.Turn.wait(lock, [&w] { return !w.bPolling; });
        w.bPolling = true;
    }
    auto pause = std::chrono::microseconds(20);
    const auto longest = std::chrono::microseconds(320);
    while (!g_PreviewMutex.TryLock())
    {
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, longest);
    }
    {
        std::lock_guard<std::mutex> lock(w.Mutex);
        w.bPolling = false;
    }
    w.Turn.notify_one();
}

// Held, shared, by the renderings that run side by side; the holder of
// g_PreviewMutex takes it whole, so that none of them is under way while it
// renders or switches what they read (the current style set).
std::shared_mutex& tPreviewShared()
{
    static std::shared_mutex s;
    return s;
}

// A rendering may run beside others when everything it writes is its own:
// a request thread's, with an exporter of its own, on a document whose
// styles and fields run no script (scripts share the Lua state's current
// node and style) and without the cross-reference cache (one for all).
bool tRendersAlone(tcNode* pEntry, const tcExportFormatted* pExporter)
{
    if (pExporter || tcThreads::IsMainThread() || g_bEnableExperimentalXRefs)
        return false;
    tcDocument* pDoc = tGetNodeDoc(pEntry);
    if (!pDoc)
        return false;
    for (int n = 0; n < pDoc->GetNumStyleSets(); ++n)
        if (tcStyles* pStyles = pDoc->GetStyleSet(n))
            for (unsigned i = 0; i < pStyles->GetNumStyles(); ++i)
                if (pStyles->GetStyle(i) && pStyles->GetStyle(i)->HasLuaModifier())
                    return false;
    if (tcDTD* pDTD = pDoc->GetDTD())
        for (unsigned e = 0; e < pDTD->GetNumElements(); ++e)
            if (tcElement* pElement = pDTD->GetElement(static_cast<int>(e)))
                for (unsigned a = 0; a < pElement->GetNumAttributes(); ++a)
                    if (pElement->GetAttribute(static_cast<int>(a)) &&
                        pElement->GetAttribute(static_cast<int>(a))->GetType() == ATTR_LUASCRIPT)
                        return false;
    return true;
}

// What one Entry2HTML holds: g_PreviewMutex whole, or, for a rendering that
// may run beside others, only long enough to join them.
class tcEntryRenderLock
{
public:
    tcEntryRenderLock(tcNode* pEntry, const tcExportFormatted* pExporter)
    {
        if (pExporter || tcThreads::IsMainThread())
        {
            tTakePreviewMutex();
            tPreviewShared().lock();
            return;
        }
        // The mutex is held only to join the renderings under way: the
        // walk over the styles that decides whether this one may run beside
        // them is made under the shared hold, which no holder of the whole
        // lock (the only ones that change the styles) can be inside. Made
        // under the mutex, it kept every other request thread waiting.
        tTakePreviewMutex();
        tPreviewShared().lock_shared();
        g_PreviewMutex.Unlock();
        if (tRendersAlone(pEntry, pExporter))
        {
            m_bShared = true;
            return;
        }
        tPreviewShared().unlock_shared();
        tTakePreviewMutex();
        tPreviewShared().lock();
    }
    ~tcEntryRenderLock()
    {
        if (m_bShared)
            tPreviewShared().unlock_shared();
        else
        {
            tPreviewShared().unlock();
            g_PreviewMutex.Unlock();
        }
    }
    tcEntryRenderLock(const tcEntryRenderLock&) = delete;
    tcEntryRenderLock& operator=(const tcEntryRenderLock&) = delete;

private:
    bool m_bShared = false;
};
}

tcPreviewLock::tcPreviewLock()
{
    if (tServiceHooks().fReadServedDocumentOnGui && tcThreads::IsMainThread())
        m_pServedRead = tServiceHooks().fReadServedDocumentOnGui();
    tTakePreviewMutex();
    tPreviewShared().lock();
}

tcPreviewLock::~tcPreviewLock()
{
    tPreviewShared().unlock();
    g_PreviewMutex.Unlock();
    m_pServedRead.reset();
}

void FillInSettingsFromFormatSettings(SExportOptions& options, const SFormat& format)
{
    options.bNotes = format.ShowNotes;
}

void FillFormatOptions(SExportOptions& options, const SFormat& format, int nSection)
{
    FillInSettingsFromFormatSettings(options, format);
    tsSectionLabelSets& labels = options.mapLabelSets[nSection];
    labels.nRefLabelSet = format.FormatReferenceLabelSet;
    labels.mapLists = format.FormatLabelSetMap;
    options.bFrequency = format.FormatFrequency;
    options.bTimestamps = format.FormatTimestamps;
    options.bUsernames = format.FormatUsernames;
    options.bIncompleteMarker = format.bIncompleteMarker;
    options.bHyperlink = format.bHyperlink;
    options.bExpandTildes = format.bExpandTildes;
    options.bEntities = format.FormatEntities;
    options.bNoTransforms = format.bNoTransforms;
}

void FillGeneratorDocument(tcHTMLGenerator& generator, tcDocument* pDoc)
{
    if (!pDoc)
        return;
    tsHTMLOptions& html = generator.m_HTMLOptions;
    html.bAudioTag = g_bNewHTMLAudioTags;
    html.bAudioTagControls = true;
    html.bAudioTagNoDownload = false;
    // Relative sound folders are resolved against the document's folder.
    if (!pDoc->GetDocumentPath().empty())
    {
        // Every rendering asks for it: the folder of the last path this
        // thread saw is kept, since parsing the path was a good part of
        // rendering a small entry.
        thread_local std::wstring t_sPath, t_sFolder;
        const std::wstring& sPath = pDoc->GetDocumentPath();
        if (sPath != t_sPath)
        {
            t_sFolder = wxFileName(sPath).GetPath().ToStdWstring();
            t_sPath = sPath;
        }
        html.sDocumentFolder = t_sFolder;
    }
    if (tcDictionary* pRoot = pDoc->GetDictionary())
        html.sSoundFolder = pRoot->GetSoundPath() ? pRoot->GetSoundPath() : L"";
}

namespace
{
// A stream that appends what is written to the caller's string: the
// rendering needs no buffer of its own to grow and copy out.
class tcAppendOutputStream : public wxOutputStream
{
public:
    explicit tcAppendOutputStream(std::string& s) : m_s(s), m_nStart(s.size()) {}

protected:
    size_t OnSysWrite(const void* pBuffer, size_t nSize) override
    {
        m_s.append(static_cast<const char*>(pBuffer), nSize);
        return nSize;
    }
    wxFileOffset OnSysTell() const override { return static_cast<wxFileOffset>(m_s.size() - m_nStart); }

private:
    std::string& m_s;
    size_t m_nStart;
};
}

void Entry2HTML(std::string& sOut, tcNode* pEntry, const SFormat& format, std::vector<tsHighlight>* pHighlights,
                int nClickToSelect, int nShowAll, bool bMarkChanged,
                const std::unordered_set<tcNodeCondition*>* pMaskConditions, tcExportFormatted* pExporter,
                bool bOwnExporter)
{
    if (tSoftAssert(pEntry != nullptr, __FILE__, __LINE__, "pEntry!=NULL"))
        return;
    auto* pAsEntry = dynamic_cast<tcEntry*>(pEntry);
    if (bMarkChanged && pAsEntry && pAsEntry->HasChanged())
        sOut += "* ";

    if (sOut.size() > ENTRY2HTML_SIZE_LIMIT)
    {
        std::wstring sLemma = pAsEntry && pAsEntry->GetLemmaSign() ? pAsEntry->GetLemmaSign() : L"";
        if (sLemma.size() > LEMMA_CUT)
            sLemma.resize(LEMMA_CUT);
        sOut += "<b>";
        sOut += tToUTF8(tEscapeHTMLChars(sLemma.c_str()));
        sOut += "</b> (Memory limit reached)<br>";
        return;
    }

    tcNode* pSectionNode = tGetNodeSection(pEntry);
    auto* pSection = dynamic_cast<tcLanguage*>(pSectionNode);
    SExportOptions options;
    FillFormatOptions(options, format, tSectionIndex(pSectionNode));
    options.bShowAll = nShowAll != 0;
    options.bClickToSelect = nClickToSelect != 0;
    if (pMaskConditions)
        options.setMaskConditions = *pMaskConditions;
    options.nHTMLProvider = static_cast<int>(g_nHTMLProvider);

    // The options and the stream are this call's own; from here on the
    // generator and the exporter may touch what renderings share (a
    // caller's exporter, Lua-computed values, the cross-reference cache), so
    // that part runs under the lock, which is released after the generator
    // is gone.
    // Room for a small entry at once, so that its many short writes do not
    // grow the text a few bytes at a time (the text grows by doubling).
    if (sOut.capacity() - sOut.size() < 512)
        sOut.reserve(sOut.size() + 2048);
    const size_t nStart = sOut.size();
    tcAppendOutputStream stream(sOut);
    try
    {
        tcEntryRenderLock lock(pEntry, bOwnExporter ? nullptr : pExporter);
        tcHTMLGenerator generator;
        std::unique_ptr<tcExportFormatted, void (*)(tcExportFormatted*)> owned(nullptr, tDelExporter);
        tcExportFormatted* pUse = pExporter;
        if (!pUse)
        {
            owned.reset(tAllocExporter());
            pUse = owned.get();
        }
        pUse->Init(&stream, &options, &generator);
        pUse->SetLanguage(pSection);
        FillGeneratorDocument(generator, tGetNodeDoc(pEntry));
        pUse->SetHighlights(pHighlights);
        if (pAsEntry)
            pUse->WriteArticle(pAsEntry);
        // The exporter keeps pointers to this call's stream, options and
        // highlights; a caller's exporter must not see them afterwards.
        pUse->SetHighlights(nullptr);
        if (!pUse->m_pFileStream || pUse->m_pFileStream == &stream)
        {
            pUse->m_pStream = nullptr;
            pUse->m_pFileStream = nullptr;
        }
        pUse->m_pGenerator = nullptr;
    }
    catch (...)
    {
        // Nothing of a rendering that failed.
        sOut.resize(nStart);
        throw;
    }

    // What was written up to its first zero byte, as a C string would be
    // read.
    if (const void* pZero = std::memchr(sOut.data() + nStart, 0, sOut.size() - nStart))
        sOut.resize(static_cast<size_t>(static_cast<const char*>(pZero) - sOut.data()));
}

// Segment text ------------------------------------------------------------------

namespace
{
// The native codes of both formats: their content is the original
// format's markup, never text to read.
enum class teCodeKind
{
    None,
    Open,
    Close,
    Standalone,
    Around,
};

// The kind of a native code, and the attributes that number it, in the order
// they are asked (TMX names first, then XLIFF's).
teCodeKind tCodeKind(const std::wstring& sName, const tcNode* pNode, std::vector<const wchar_t*>& asNumber)
{
    if (sName == L"bpt" || sName == L"bx")
    {
        asNumber = {L"i", L"rid", L"x", L"id"};
        return teCodeKind::Open;
    }
    if (sName == L"ept" || sName == L"ex")
    {
        asNumber = {L"i", L"rid", L"x", L"id"};
        return teCodeKind::Close;
    }
    if (sName == L"it")
    {
        asNumber = {L"x", L"id"};
        const std::wstring sPos = tQueryS(const_cast<tcNode*>(pNode), L"@pos");
        return sPos == L"end" || sPos == L"close" ? teCodeKind::Close : teCodeKind::Open;
    }
    if (sName == L"ph" || sName == L"x" || sName == L"ut")
    {
        asNumber = {L"x", L"id"};
        return teCodeKind::Standalone;
    }
    if (sName == L"g")
    {
        // A paired code around text: its text stays readable between the
        // two placeholders.
        asNumber = {L"id"};
        return teCodeKind::Around;
    }
    return teCodeKind::None;
}

struct tsSegmentText
{
    std::wstring sText;
    int nCodes = 0;

    void Walk(tcNode* pNode)
    {
        for (tcNode* c : pNode->GetChildren())
        {
            const int nClass = c->GetClassType();
            if (nClass == NODE_TEXTNODE)
                sText += static_cast<tcText*>(c)->GetTextStr();
            else if (nClass == NODE_CDATA)
                sText += static_cast<tcCDATA*>(c)->GetTextStr();
            else if (c->GetElement())
                Element(c);
        }
    }
    void Element(tcNode* pNode)
    {
        const std::wstring sName = pNode->GetElementName() ? pNode->GetElementName() : L"";
        std::vector<const wchar_t*> asNumber;
        const teCodeKind eKind = tCodeKind(sName, pNode, asNumber);
        if (eKind == teCodeKind::None)
        {
            Walk(pNode);
            return;
        }
        ++nCodes;
        std::wstring sNumber;
        for (const wchar_t* sAttr : asNumber)
            if (sNumber.empty())
                sNumber = tQueryS(pNode, (std::wstring(L"@") + sAttr).c_str());
        if (sNumber.empty())
            sNumber = std::to_wstring(nCodes);
        switch (eKind)
        {
        case teCodeKind::Open:
            sText += L"{" + sNumber + L"}";
            break;
        case teCodeKind::Close:
            sText += L"{/" + sNumber + L"}";
            break;
        case teCodeKind::Standalone:
            sText += L"{" + sNumber + L"/}";
            break;
        case teCodeKind::Around:
            sText += L"{" + sNumber + L"}";
            Walk(pNode);
            sText += L"{/" + sNumber + L"}";
            break;
        case teCodeKind::None:
            break;
        }
    }
};

bool tIsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; }
} // namespace

std::wstring tSegmentDisplayText(tcNode* pSegment)
{
    if (!pSegment)
        return std::wstring();
    tsSegmentText walk;
    walk.Walk(pSegment);
    const std::wstring& s = walk.sText;
    std::wstring sOut;
    sOut.reserve(s.size());
    for (size_t i = 0; i < s.size();)
    {
        if (!tIsBlank(s[i]))
        {
            sOut += s[i++];
            continue;
        }
        size_t j = i;
        bool bBreak = false;
        for (; j < s.size() && tIsBlank(s[j]); ++j)
            bBreak = bBreak || s[j] == L'\n' || s[j] == L'\r';
        const bool bEdge = i == 0 || j == s.size();
        if (!bEdge)
            sOut += bBreak ? std::wstring(L" ") : s.substr(i, j - i);
        i = j;
    }
    return sOut;
}

std::wstring tChildSegmentDisplayText(tcNode* pUnit, const wchar_t* sName)
{
    if (pUnit && sName)
        for (tcNode* c : pUnit->GetChildren())
            if (c->GetElement() && c->GetElementName() && std::wcscmp(c->GetElementName(), sName) == 0)
                return tSegmentDisplayText(c);
    return std::wstring();
}
