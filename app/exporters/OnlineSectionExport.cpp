/*
 * Writes one dictionary section as SQL insert statements for online publishing: the entries as
 * HTML, cross-references, search index keys, full texts and an entry list. ExportSection builds a
 * tcSectionRun, whose constructor gathers the entries and their site IDs, and Run takes it through
 * the phases in a fixed order. Later phases lean on earlier ones: the main index loads the stop
 * words that the field index uses and may keep the texts that the full-text phase writes. Key
 * making in the main index runs on helper threads, with rows handed back in entry order. Entry ID
 * map, list numbers and compiled patterns live in the context and so carry over between sections.
 */
#include "exporters/OnlineSectionExport.h"

#include "export/vkFormattedExporterRegistry.h"
#include "export/vkTextGenerator.h"
#include "exporters/OnlineGenerator.h"
#include "exporters/OnlineIndexKeys.h"
#include "exporters/OnlinePublishingContext.h"
#include "foundation/vkDebug.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkRefCache.h"
#include "model/vkReference.h"
#include "model/vkSpecialType.h"
#include "model/vkStyle.h"
#include "model/vkValueHelpers.h"
#include "services/vkEntryHelpers.h"
#include "scripting/vkLua.h"

#include <wx/stream.h>
#include <wx/string.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

namespace
{
std::vector<tsOnlineIndexPreset>& tPresetTable()
{
    // No preset ships; a program build for particular dictionaries installs
    // its own.
    static std::vector<tsOnlineIndexPreset> s_aPresets;
    return s_aPresets;
}

// The headword elements of the presets, refilled by every main index.
std::set<std::wstring>& tHeadwordElements()
{
    static std::set<std::wstring> s_aElements;
    return s_aElements;
}

// tcStyleMark puts this pair around a field's output in the rendered entry, and tMarkerRegEx finds
// it there again. The pattern repeats the text of both, so the three must change together.
const wchar_t* const kMarkBegin = L"<__SpecialTag__>";
const wchar_t* const kMarkEnd = L"</__SpecialTag__>";

const tcRegEx& tMarkerRegEx()
{
    // Compiled on the first call and kept. The captured part must have at least one character and
    // no "<": from "<__SpecialTag__>house</__SpecialTag__>" submatch 0 is "house".
    static const std::unique_ptr<tcRegEx> s_pRegEx(
        tAllocRegEx(L"<__SpecialTag__>([^<]+)</__SpecialTag__>", true));
    return *s_pRegEx;
}

// A stream into a string that keeps its room from one entry to the next.
class tcStringOutputStream : public wxOutputStream
{
public:
    std::string m_sBytes;

protected:
    size_t OnSysWrite(const void* pBuffer, size_t nSize) override
    {
        m_sBytes.append(static_cast<const char*>(pBuffer), nSize);
        return nSize;
    }
};

// The plain-text generator writing straight into a string stream: the same
// bytes, without a wide and a UTF-8 copy of every piece and the lock that
// the general conversion takes.
class tcDirectTextGenerator : public tcTextGenerator
{
public:
    explicit tcDirectTextGenerator(tcStringOutputStream& stream) : m_Stream(stream) {}

    void WriteStr(const wchar_t* sText, unsigned int uLength) override
    {
        if (!sText)
            return;
        // Surrogates and anything above take the general way, with its
        // checks.
        bool bPlain = m_pStream == &m_Stream;
        // The whole piece is checked, up to its length or first NUL, before a byte is written, so
        // no piece is written half by each way. The euro sign, 0x20AC, takes the fast way. A
        // stream other than the one given at construction takes the general way too.
        for (unsigned int i = 0; bPlain && i < uLength && sText[i]; ++i)
            bPlain = static_cast<uint32_t>(sText[i]) < 0xD800;
        if (!bPlain)
        {
            tcTextGenerator::WriteStr(sText, uLength);
            return;
        }
        // The markup as tTextFromMarkup reads it.
        std::string& s = m_Stream.m_sBytes;
        tForMarkupText(
            sText, uLength, [&s](wchar_t c) { tAppendUTF8CodePoint(s, static_cast<uint32_t>(c)); },
            [&s] { s += "\r\n"; });
    }

private:
    tcStringOutputStream& m_Stream;
};

// The bytes up to the first NUL, as the exporters' memory stream read back
// as a C string gave them.
size_t tUpToNul(const std::string& s)
{
    const void* p = std::memchr(s.data(), 0, s.size());
    return p ? static_cast<size_t>(static_cast<const char*>(p) - s.data()) : s.size();
}

// The bytes up to the first NUL decoded into s when they are plainly
// well-formed UTF-8 of ordinary characters; false (s undefined) for
// anything else, whose reading is left to the converter the caller names.
bool tReadPlainUTF8(const char* sBytes, size_t nLength, std::wstring& s)
{
    // Stops at the first NUL or at nLength. A false return can come after part of s has been
    // filled, which is why the caller must overwrite it.
    s.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(sBytes);
    const auto* pEnd = p + nLength;
    // Each character needs at least one byte, so this much room is enough and the string does not
    // grow in the loop.
    s.reserve(nLength);
    while (p < pEnd && *p)
    {
        const unsigned c = *p;
        if (c < 0x80)
        {
            s += static_cast<wchar_t>(c);
            ++p;
            continue;
        }
        // n is the count of continuation bytes, u collects the code point, and lo and hi bound the
        // first continuation byte. For C3 A9, n is 1 and u starts as 3; adding the low six bits
        // 0x29 gives 0xE9. Lead bytes C0, C1 and F5 upwards match no case, leave n at 0 and are
        // refused.
        unsigned n = 0, u = 0, lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            n = 1, u = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
        {
            // After E0 a second byte below A0 would be an overlong form, and after ED one above 9F
            // would give a surrogate.
            n = 2, u = c & 0x0F;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        }
        else if (c >= 0xF0 && c <= 0xF4)
        {
            // After F0 a second byte below 90 would be overlong; after F4 one above 8F would go
            // past 0x10FFFF.
            n = 3, u = c & 0x07;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        }
        // The character needs n + 1 bytes, so more than n must be left. A sequence cut off by the
        // end of the buffer is refused before anything is read beyond it.
        bool bOK = n > 0 && static_cast<size_t>(pEnd - p) > n;
        for (unsigned k = 1; bOK && k <= n; ++k)
        {
            const unsigned b = p[k];
            // Only the first continuation byte has the narrowed range; the others may be anything
            // from 80 to BF.
            bOK = b >= (k == 1 ? lo : 0x80u) && b <= (k == 1 ? hi : 0xBFu);
            u = (u << 6) | (b & 0x3F);
        }
        // Byte-order marks and non-characters are not ordinary here.
        if (!bOK || u == 0xFEFF || (u >= 0xFDD0 && u <= 0xFDEF) || (u & 0xFFFE) == 0xFFFE)
            return false;
        // The mask in the test above drops the lowest bit and the plane, so the last two code
        // points of every plane are caught: 0x1FFFF & 0xFFFE is 0xFFFE.
        s += static_cast<wchar_t>(u);
        p += n + 1;
    }
    return true;
}

// Runs the jobs of a phase on helper threads while the caller makes the
// next ones, and hands them back finished in the order they were added; at
// most a window of them is under way, so memory stays flat. Without a
// second processor each job is done at once by the caller.
template <class tJob>
class tcOrderedWork
{
public:
    // Add waits for the front job once eight are outstanding, so at most seven are left when it
    // returns.
    static constexpr size_t kWindow = 8;

    tcOrderedWork(std::function<void(tJob&)> fWork, std::function<void(tJob&)> fDone)
        : m_fWork(std::move(fWork)), m_fDone(std::move(fDone))
    {
        // One processor is left to the caller and no more than three helpers are started: 2
        // processors give 1 helper, 8 give 3. The count may be reported as 0 when unknown, which
        // gives none.
        const unsigned n = std::thread::hardware_concurrency();
        const unsigned nHelpers = n > 1 ? std::min(n - 1, 3u) : 0u;
        for (unsigned k = 0; k < nHelpers; ++k)
            m_aThreads.emplace_back([this] { Help(); });
    }
    // Help leaves only when its queue is empty, so jobs still queued are worked through before the
    // threads join, but they are not handed to m_fDone. Call Finish first if their results are
    // wanted.
    ~tcOrderedWork()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_bStop = true;
        }
        m_Wake.notify_all();
        for (std::thread& t : m_aThreads)
            t.join();
    }

    void Add(std::unique_ptr<tJob> pJob)
    {
        // Without helpers an exception from the work goes straight to the caller, and the job is
        // freed on return.
        if (m_aThreads.empty())
        {
            m_fWork(*pJob);
            m_fDone(*pJob);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_aWindow.push_back({std::move(pJob), false});
            // A deque keeps its items in place as it grows at either end.
            m_apQueue.push_back(&m_aWindow.back());
        }
        m_Wake.notify_one();
        // The size may be read without the lock because only the caller's thread adds to or
        // removes from m_aWindow; helpers touch single items through their pointers.
        HandBack(m_aWindow.size() >= kWindow);
    }

    // Waits for every job added and hands it back.
    void Finish()
    {
        // Each call returns at the first unfinished job, so the loop goes on until the window is
        // empty.
        while (!m_aWindow.empty())
            HandBack(true);
    }

    tcOrderedWork(const tcOrderedWork&) = delete;
    tcOrderedWork& operator=(const tcOrderedWork&) = delete;

private:
    struct tsItem
    {
        std::unique_ptr<tJob> pJob;
        // Written by a helper and read by the caller, both under m_Mutex. Once it is true the
        // helper no longer touches the item, so the caller may take the job and drop the item.
        bool bDone;
    };

    // Hands back the finished jobs at the front; with bWait first waits
    // for the front one.
    void HandBack(bool bWait)
    {
        for (;;)
        {
            std::unique_ptr<tJob> pJob;
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                // Only the front job is waited for. Jobs behind it may be finished already, but
                // handing them back now would break the order.
                if (bWait)
                    m_Finished.wait(lock, [this] { return m_aWindow.empty() || m_aWindow.front().bDone; });
                if (m_aWindow.empty() || !m_aWindow.front().bDone)
                    return;
                pJob = std::move(m_aWindow.front().pJob);
                m_aWindow.pop_front();
                // A helper's exception surfaces here, on the caller's thread, and the job just
                // taken out is not passed to m_fDone.
                if (m_pError)
                    std::rethrow_exception(m_pError);
            }
            // After the first job the rest are taken only if they are finished already; the caller
            // should get back to making the next one.
            bWait = false;
            // Runs on the caller's thread and outside the lock, so it may use the caller's data
            // freely while helpers carry on.
            m_fDone(*pJob);
            if (!m_aThreads.empty())
            {
                // Freed by a helper, off the caller's path.
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_apSpent.push_back(std::move(pJob));
            }
        }
    }

    void Help()
    {
        for (;;)
        {
            tsItem* pItem = nullptr;
            std::vector<std::unique_ptr<tJob>> apSpent;
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                // A stop request alone does not end the helper: with work still queued the test
                // below is false and the job is taken.
                m_Wake.wait(lock, [this] { return m_bStop || !m_apQueue.empty(); });
                if (m_apQueue.empty())
                    return;
                pItem = m_apQueue.front();
                m_apQueue.pop_front();
                // Swapped out under the lock and freed after it is released, so that freeing large
                // jobs does not hold up the other threads.
                apSpent.swap(m_apSpent);
            }
            apSpent.clear();
            std::exception_ptr pError;
            // An exception that left the thread function would end the program. The first one is
            // kept for HandBack to rethrow; later ones are dropped.
            try
            {
                m_fWork(*pItem->pJob);
            }
            catch (...)
            {
                pError = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                if (pError && !m_pError)
                    m_pError = pError;
                // Set after a failed job too, otherwise HandBack would wait for it without end.
                pItem->bDone = true;
            }
            m_Finished.notify_all();
        }
    }

    std::function<void(tJob&)> m_fWork;
    std::function<void(tJob&)> m_fDone;
    std::vector<std::thread> m_aThreads;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Finished;
    // Points into m_aWindow, which owns the items. A pointer leaves this queue before its item can
    // be marked done, and only done items leave the window, so none of them dangles.
    std::deque<tsItem*> m_apQueue;
    // Jobs that were handed back and wait to be freed by whichever helper next picks up work.
    std::vector<std::unique_ptr<tJob>> m_apSpent;
    std::deque<tsItem> m_aWindow;
    std::exception_ptr m_pError;
    bool m_bStop = false;
};

// Rows of tables i and j grouped into statements of fewer than 400 bytes.
class tcRowGroup
{
public:
    // Counted over header, rows, commas and the closing semicolon; the line break is left out.
    static constexpr size_t kLimit = 400;

    tcRowGroup(tcSQLFileWriter& writer, const std::string& sTable) : m_Writer(writer)
    {
        m_sHeader = "INSERT INTO " + sTable + " VALUES";
        m_sGroup.reserve(kLimit);
    }

    void Add(const std::string& sRow)
    {
        // The two ones stand for a comma, needed when the group has rows already, and the
        // semicolon. A header of 30, a group of 340 and a row of 27 bytes give 399 and still fit;
        // with a row of 28 the sum is 400 and the group is written first.
        const size_t nCandidate = m_sHeader.size() + m_sGroup.size() + (m_sGroup.empty() ? 0 : 1) + sRow.size() + 1;
        if (nCandidate >= kLimit)
        {
            // A row that is too long even by itself is not refused or cut: it goes out as a
            // statement of its own, which may pass the limit.
            if (m_sGroup.empty())
            {
                m_sGroup = sRow;
                Flush();
                return;
            }
            Flush();
            m_sGroup = sRow;
            return;
        }
        if (!m_sGroup.empty())
            m_sGroup += ',';
        m_sGroup += sRow;
    }

    // The group gathered last stays in memory until this is called, as there is no write at
    // destruction. An empty group writes nothing, so an extra call does no harm.
    void Flush()
    {
        if (m_sGroup.empty())
            return;
        m_sStatement.clear();
        m_sStatement += m_sHeader;
        m_sStatement += m_sGroup;
        m_sStatement += ";\n";
        m_Writer.WriteRaw(m_sStatement);
        m_sGroup.clear();
    }

private:
    tcSQLFileWriter& m_Writer;
    std::string m_sHeader;
    std::string m_sGroup;
    std::string m_sStatement;
};

// Restores a style from its full copy when the scope ends (also on cancel).
class tcStyleMark
{
public:
    // The copy is taken before the change. The marks go outermost: the begin mark in front of the
    // style's own BeforeI text and the end mark behind its AfterI text. The change is made to the
    // document's style itself, so everything rendered while this object lives carries the marks.
    // With a null style nothing is marked or restored.
    explicit tcStyleMark(tcStyle* pStyle) : m_pStyle(pStyle)
    {
        if (!m_pStyle)
            return;
        m_Saved = *m_pStyle;
        m_pStyle->SetBeforeI((std::wstring(kMarkBegin) + m_pStyle->GetBeforeI()).c_str());
        m_pStyle->SetAfterI((std::wstring(m_pStyle->GetAfterI()) + kMarkEnd).c_str());
    }
    ~tcStyleMark()
    {
        if (m_pStyle)
            *m_pStyle = m_Saved;
    }
    bool IsMarked() const { return m_pStyle != nullptr; }

    // A copy would write the saved style back a second time, at a moment of its own.
    tcStyleMark(const tcStyleMark&) = delete;
    tcStyleMark& operator=(const tcStyleMark&) = delete;

private:
    tcStyle* m_pStyle;
    tcStyle m_Saved;
};

// Removes the formatting codes, turns "%n" into a space so that words on two lines do not run
// together, and drops plus signs and middle dots: "house·hold" becomes "household".
std::wstring tStripHeadwordMarkup(std::wstring s)
{
    for (const wchar_t* sCode : {L"%i", L"%b", L"%u", L"%s", L"%l", L"%I", L"%B"})
        if (s.find(sCode) != std::wstring::npos)
            tStrReplaceW(s, sCode, L"", true);
    if (s.find(L"%n") != std::wstring::npos)
        tStrReplaceW(s, L"%n", L" ", true);
    s.erase(std::remove_if(s.begin(), s.end(), [](wchar_t c) { return c == L'+' || c == 0x00B7; }), s.end());
    return s;
}

// An empty text gives two quotes, not an empty string. Callers that use an empty string for "no
// row" must therefore test the text before they call this.
std::string tQuoted(const std::wstring& sText)
{
    std::string s = "'";
    tAppendEscapedSQLUTF8(sText, s);
    s += '\'';
    return s;
}

// Everything one call shares.
class tcSectionRun
{
public:
    tcSectionRun(tsOnlinePublishingContext& context, tcDocument* pDoc, tcLanguage* pSection)
        : m_Context(context), m_Options(context.m_Options), m_Writer(context.m_Writer), m_pDoc(pDoc),
          m_pSection(pSection), m_pDTD(pDoc ? pDoc->GetDTD() : nullptr)
    {
        // Only direct children that are entries are taken, in section order. The index into this
        // list is the position i that m_aSiteIDs, m_abUnmapped and the kept texts share, so it
        // must not change afterwards.
        for (tcNode* p : pSection->GetChildren())
            if (p && p->IsKindOfClass(NODE_ENTRY))
                m_apEntries.push_back(static_cast<tcEntry*>(p));
        // Zero-based place among the root's section children, other kinds of children not counted:
        // with section A, some other node and section B, B gets 1. It stays 0 when the section is
        // not found there.
        m_nSection = 0;
        if (tcDictionary* pRoot = pDoc ? pDoc->GetDictionary() : nullptr)
            for (int i = 0, n = 0; i < static_cast<int>(pRoot->GetNumChildren()); ++i)
            {
                tcNode* p = pRoot->GetChild(i);
                if (p == pSection)
                    m_nSection = n;
                if (p && p->IsKindOfClass(NODE_SECTION))
                    ++n;
            }
        // A copy, so the settings forced here for the online entries do not alter the context's
        // options.
        m_ExportOptions = m_Options.m_ExportOptions;
        m_ExportOptions.bNotes = false;
        m_ExportOptions.bTimestamps = false;
        m_ExportOptions.bUsernames = false;
        m_ExportOptions.bIncompleteMarker = false;
        m_ExportOptions.bFrequency = false;
        m_ExportOptions.bHyperlink = true;
        m_ExportOptions.bEntities = true;
        m_ExportOptions.bUnderlineLinks = true;
        m_ExportOptions.bNoTransforms = false;
        m_aExcluded.assign(m_Options.m_aExcludedFields.begin(), m_Options.m_aExcludedFields.end());
        // Patterns compiled beforehand in the context are shared; otherwise this section compiles
        // its own.
        m_pPatterns = context.m_pPatterns ? context.m_pPatterns : tCompileOnlineIndexPatterns(m_Options);
        m_Preset = tGetApplyingOnlineIndexPreset(pDoc);
        // The two text options start from defaults, not from m_ExportOptions, and differ only in
        // the excluded fields. Without exclusions they ask for the same text, which MainIndex
        // relies on when it keeps its texts.
        m_IndexTextOptions.bNotes = true;
        m_IndexTextOptions.apExclude = m_aExcluded;
        m_FullTextOptions.bNotes = true;
        // Every phase asks for the same IDs; the map is searched once. An
        // entry without an ID gets 0, and is entered with 0 when the
        // entries phase publishes it, as the phases' look-ups always did.
        m_aSiteIDs.reserve(m_apEntries.size());
        m_abUnmapped.reserve(m_apEntries.size());
        for (tcEntry* pEntry : m_apEntries)
        {
            // find and not operator[], so that looking an ID up does not enter it in the shared
            // map.
            const auto it = m_Context.m_aEntryIDs.find(pEntry->GetID());
            m_aSiteIDs.push_back(it != m_Context.m_aEntryIDs.end() ? it->second : 0);
            m_abUnmapped.push_back(it == m_Context.m_aEntryIDs.end());
        }
    }

    ~tcSectionRun()
    {
        // A dialog that came with the context is left open, since its owner may use it for more
        // sections.
        if (m_pOwnDialog)
            m_pOwnDialog->Done();
    }

    int Run();

private:
    void OpenProgress()
    {
        m_pProgress = m_Context.m_pProgress;
        if (!m_pProgress)
        {
            m_pOwnDialog = std::make_unique<tcProgressDialog>();
            m_pProgress = m_pOwnDialog.get();
        }
        // Four steps for each entry of the section: 250 entries give a range of 1000.
        m_pProgress->Init(tLocText("DOC_SAVING"), L"", static_cast<unsigned>(4 * m_apEntries.size()), 239);
    }

    // False when the user cancelled. The text is made only when shown.
    bool Progress(const std::function<std::wstring()>& fText)
    {
        if (!m_pProgress->ShouldUpdate())
            return true;
        return m_pProgress->Update(m_nPosition, fText());
    }

    // All phases that write rows for entries go through this one test, so an index row or
    // reference does not lead to an entry that the entries phase left out.
    bool Include(tcEntry* pEntry) const
    {
        return !m_Context.m_aSkippedEntries.count(pEntry->GetID()) &&
               tIncludeEntryOnline(m_pDoc, m_nSection, pEntry, m_ExportOptions);
    }

    // emplace leaves an existing ID as it is and enters 0 for a missing one. Entries calls this
    // for that effect alone.
    int32_t EntryID(tcNode* pNode) { return m_Context.m_aEntryIDs.emplace(pNode->GetID(), 0).first->second; }
    // The site ID of the entry at position i, looked up once per section.
    int32_t SiteID(int i) const { return m_aSiteIDs[static_cast<size_t>(i)]; }

    uint32_t TitleID(tcEntry* pEntry) const
    {
        // Without a query all entries belong to the current title; with one, the number is read
        // from the entry itself.
        if (m_Options.m_sTitleIDQuery.empty())
            return m_Context.m_nCurrentTitleID;
        return static_cast<uint32_t>(tStringToInt(tQueryS(pEntry, m_Options.m_sTitleIDQuery.c_str()).c_str()));
    }

    std::string Table(const char* sSuffix) const { return GetQuotedTableName(m_Context, sSuffix); }

    // The index phases leave the excluded fields out; the full-text phases
    // take the whole entry. Both render as the plain-text export of one
    // node does, into a stream kept for the whole section.
    const std::string& EntryTextUTF8(tcEntry* pEntry, const SExportOptions& options);
    std::wstring EntryText(tcEntry* pEntry)
    {
        const std::string& s = EntryTextUTF8(pEntry, m_IndexTextOptions);
        return tOnlineTextFromUTF8(s.data(), s.size());
    }
    std::wstring FullEntryText(tcEntry* pEntry)
    {
        const std::string& s = EntryTextUTF8(pEntry, m_FullTextOptions);
        return tOnlineTextFromUTF8(s.data(), s.size());
    }

    // Finds the element and attribute of a field path; false (logged as
    // asked) when either is missing.
    bool FindField(const std::wstring& sPath, tcElement*& pElement, tcAttribute*& pAttr, bool bLogMissingElement);
    tcStyle* FieldStyle(tcElement* pElement, tcAttribute* pAttr) const;

    bool Entries();
    bool References();
    bool MainIndex();
    bool FieldIndex();
    bool FullText();
    bool FieldFullText();
    bool EntryList();
    void ReverseIndex();

    std::wstring Headword(tcEntry* pEntry);

    // Held by reference, as are the options and the writer, so the context must outlive the run.
    tsOnlinePublishingContext& m_Context;
    const tsOnlinePublishingOptions& m_Options;
    tcSQLFileWriter& m_Writer;
    tcDocument* m_pDoc;
    tcLanguage* m_pSection;
    tcDTD* m_pDTD;
    std::vector<tcEntry*> m_apEntries;
    int m_nSection = 0;
    SExportOptions m_ExportOptions;
    std::vector<tcAttribute*> m_aExcluded;
    std::shared_ptr<const tsOnlineIndexPatterns> m_pPatterns;
    tsOnlineIndexPreset m_Preset;
    std::set<std::wstring> m_aStopWords;
    std::unique_ptr<tcProgressDialog> m_pOwnDialog;
    tcProgress* m_pProgress = nullptr;
    unsigned m_nPosition = 0;
    std::unique_ptr<COnlineGenerator> m_pGenerator;
    // Site IDs by entry position, 0 for an entry that was not in the map when the run was made.
    std::vector<int32_t> m_aSiteIDs;
    std::vector<bool> m_abUnmapped;
    SExportOptions m_IndexTextOptions;
    SExportOptions m_FullTextOptions;
    tcStringOutputStream m_TextStream;
    tcStringOutputStream m_HTMLStream;
    // Declared after m_TextStream, which it is given at Init, so it is destroyed before the
    // stream. The phases reset it to get a new exporter.
    std::unique_ptr<tcExportFormatted, void (*)(tcExportFormatted*)> m_pTextExporter{nullptr, tDelExporter};
    // The main index's full-text values (quoted, normalised, by position),
    // kept for the full text, which asks for the same text when no field is
    // excluded: one formatted walk per entry instead of two.
    std::vector<std::string> m_asEntryTexts;
    bool m_bKeepTexts = false;
};

// Returns a reference to the shared stream's bytes, which the next call overwrites, so a caller
// must decode or copy them before it renders another entry. If no exporter can be had the text is
// empty.
const std::string& tcSectionRun::EntryTextUTF8(tcEntry* pEntry, const SExportOptions& options)
{
    m_TextStream.m_sBytes.clear();
    // One exporter serves a phase: it starts every entry's walk afresh.
    if (!m_pTextExporter)
        m_pTextExporter.reset(tAllocExporter());
    if (!m_pTextExporter)
        return m_TextStream.m_sBytes;
    // Made for this call only, which is why Init has to pass it, the stream and the options again
    // for each entry.
    tcDirectTextGenerator generator(m_TextStream);
    m_pTextExporter->Init(&m_TextStream, &options, &generator);
    m_pTextExporter->SetLanguage(m_pSection);
    m_pTextExporter->WriteArticle(pEntry);
    m_pTextExporter->Done();
    m_TextStream.m_sBytes.resize(tUpToNul(m_TextStream.m_sBytes));
    return m_TextStream.m_sBytes;
}

// Returns 1 on success and for a section without children, 0 when the user cancelled. What was
// written before a cancel is not taken back.
int tcSectionRun::Run()
{
    if (m_pSection->GetNumChildren() == 0)
        return 1;
    tcLog::LogStr(std::wstring(L"******>> Entries"), true);
    m_pGenerator = std::make_unique<COnlineGenerator>(m_Options);
    m_pGenerator->m_bPreview = false;
    if (m_Options.m_bUseCSS)
        m_pGenerator->m_nStyleSheetMode = 1;
    // A pointer to the context's own map, so IDs that the entries phase enters are visible to the
    // generator too.
    m_pGenerator->m_pEntryIDMap = &m_Context.m_aEntryIDs;
    OpenProgress();

    // The order counts: Entries enters missing IDs in the map, and MainIndex loads the stop words
    // that FieldIndex needs. The first phase that is cancelled ends the run.
    if (!Entries() || !References() || !MainIndex() || !FieldIndex())
        return 0;
    tcLog::LogStr(std::wstring(L"Generating full-text index"), true);
    m_Writer.NextFile();
    // Has to follow MainIndex, whose kept texts FullText uses up.
    if (m_Options.m_bGenerateTableFullText)
    {
        if (!FullText())
            return 0;
        m_Writer.NextFile();
        if (!m_Preset.asFields.empty() && !FieldFullText())
            return 0;
    }
    if ((m_Options.m_bTermDocument || m_Options.m_bGenerateTableList) && !EntryList())
        return 0;
    if (m_Options.m_bGenerateTableReverseIndex)
        ReverseIndex();
    tcLog::LogStr(std::wstring(L"ExportSection: SUCCESS"), true);
    return 1;
}

// For a term document all non-empty terms are joined in the order of the term fields, such as "dog
// / hond"; for others the lemma sign is used. Entities are expanded and markup is removed
// afterwards.
std::wstring tcSectionRun::Headword(tcEntry* pEntry)
{
    std::wstring s;
    if (tIsTermDocument(m_pDoc))
    {
        if (tcSpecialType* pSpecial = m_pDoc->FindSpecial(SPECIAL_TERM_TERM, false))
            for (const tcAttributeDesc& desc : pSpecial->aDesc)
            {
                tcElement* pElement = m_pDTD ? m_pDTD->GetElementByID(desc.idElement) : nullptr;
                tcAttribute* pAttr = pElement ? pElement->FindAttributeByID(desc.idAttribute) : nullptr;
                if (!pAttr)
                    continue;
                std::vector<tcNode*> aNodes;
                pEntry->FindDescendantsOfElementType(desc.idElement, aNodes);
                for (tcNode* pNode : aNodes)
                {
                    const std::wstring sTerm = pNode->GetAttributeDisplayAsString(pAttr, L", ");
                    if (sTerm.empty())
                        continue;
                    if (!s.empty())
                        s += L" / ";
                    s += sTerm;
                }
            }
    }
    else
        s = pEntry->GetLemmaSignL();
    if (m_pDTD && s.find(L'&') != std::wstring::npos)
        s = tExpandEntities(m_pDTD, s.c_str());
    s = tStripHeadwordMarkup(std::move(s));
    const int nHom = pEntry->GetAttributeIByID(6);
    // A positive value of attribute 6 is added to the text: "bank" with 2 becomes "bank 2". It
    // comes after the markup is stripped, so the number is not affected by that.
    if (nHom > 0)
        s += L" " + std::to_wstring(nHom);
    tStrTrimR(s);
    tStrTrimL(s);
    return s;
}

bool tcSectionRun::Entries()
{
    vkLog(L"******>> Entries: Language configuration %d (%s)", 0, L"");
    vkLog(L"Entries(%d)", static_cast<int>(m_apEntries.size()));
    m_Writer.NextFile();

    // The entry style's background and the section's lemma-sign list are
    // left out of the online HTML and given back when the phase ends.
    tcStyles* pStyles = m_pDoc ? m_pDoc->GetCurrentStyles() : nullptr;
    // Stays null when the document, its styles or the entry element cannot be found, and then no
    // colour is changed or restored.
    tcStyle* pEntryStyle = nullptr;
    std::wstring sSavedColour;
    if (pStyles && m_pDTD)
        if (tcElement* pEntryElement = m_pDTD->GetElementByID(4))
            if ((pEntryStyle = pStyles->FindElementStyle(pEntryElement)))
            {
                sSavedColour = pEntryStyle->GetColourB();
                pEntryStyle->SetColourB(L"");
            }
    std::vector<tcAttributeDesc> aSavedLemmaDesc;
    // Swapping with an empty list clears the section's list and keeps its content for the swap
    // back.
    aSavedLemmaDesc.swap(m_pSection->m_aOutputLemmaSignDesc);
    // Restoring in a destructor covers the cancel return and exceptions as well as the normal end.
    // The object refers to the locals above, so it must be declared after them.
    struct tsRestore
    {
        tcStyle* pStyle;
        std::wstring& sColour;
        std::vector<tcAttributeDesc>& aDesc;
        tcLanguage* pSection;
        ~tsRestore()
        {
            // An empty saved colour needs no restoring, since the style had none before.
            if (pStyle && !sColour.empty())
                pStyle->SetColourB(sColour.c_str());
            pSection->m_aOutputLemmaSignDesc.swap(aDesc);
        }
    } restore{pEntryStyle, sSavedColour, aSavedLemmaDesc, m_pSection};

    const int nEntries = static_cast<int>(m_apEntries.size());
    // "INSERT INTO `<prefix>e` VALUES (<ID>,'<HTML>','<headword>');"
    const std::string sHead = "INSERT INTO `" + m_Context.m_sTablePrefixUTF8 + "e` VALUES (";
    std::string sStatement;
    // One exporter for the phase: it starts every entry's walk afresh.
    COnlineExport exporter;
    for (int i = 0; i < nEntries; ++i)
    {
        tcEntry* pEntry = m_apEntries[i];
        if (!Progress([&] {
                return tStrFormat(L"Generating entries [view %d/%d]: %d/%d [LuaStackSize:%d]", 1, 1, i + 1, nEntries,
                                  tcLua::GetStackSize());
            }))
            return false;
        ++m_nPosition;
        if (!Include(pEntry))
            continue;
        // Enters the ID with 0 when its entry is published, not earlier, so skipped entries do not
        // get into the map.
        if (m_abUnmapped[static_cast<size_t>(i)])
            EntryID(pEntry);
        m_HTMLStream.m_sBytes.clear();
        exporter.Init(&m_HTMLStream, &m_ExportOptions, m_pGenerator.get());
        exporter.SetLanguage(m_pSection);
        exporter.WriteArticle(pEntry);
        exporter.Done();
        // The HTML stays UTF-8: its line breaks go and it is escaped as it is.
        sStatement.assign(sHead);
        sStatement += std::to_string(SiteID(i));
        sStatement += ",'";
        // Only the bytes before the first NUL are used. Escaping appends straight to the
        // statement, which saves a copy of the HTML.
        tAppendEscapedSQLBytes(m_HTMLStream.m_sBytes.data(), tUpToNul(m_HTMLStream.m_sBytes), sStatement, true);
        sStatement += "','";
        const std::wstring sHeadword = Headword(pEntry);
        tAppendEscapedSQLUTF8(sHeadword, sStatement);
        sStatement += "');";
        m_Writer.WriteLineText(sStatement);
    }
    return true;
}

bool tcSectionRun::References()
{
    tcLog::LogStr(std::wstring(L"References - generate"), true);
    // The next file is begun before the option is tested, so the command files are divided in the
    // same way here whether or not references are wanted.
    m_Writer.NextFile();
    if (!m_Options.m_bGenerateTableRefs)
        return true;
    const int nEntries = static_cast<int>(m_apEntries.size());
    // Accepted entries by node ID: targets are matched by ID, which avoids
    // resolving every record's target entry by a search of the section.
    // With each one's site ID, which the rows need.
    std::unordered_map<uint32_t, int32_t> aAccepted;
    aAccepted.reserve(m_apEntries.size());
    for (int i = 0; i < nEntries; ++i)
    {
        if (!Progress([&] {
                return tStrFormat(L"Generating references: Generating included-entries cache: %d/%d", i, nEntries);
            }))
            return false;
        if (Include(m_apEntries[i]))
            aAccepted.emplace(m_apEntries[i]->GetID(), SiteID(i));
    }
    // The set removes duplicates, as when an entry refers to another twice, and sorts the rows by
    // the node IDs of both entries.
    std::set<std::pair<uint32_t, uint32_t>> aPairs;
    std::vector<tcNode*> aRefNodes;
    std::vector<tcReferences*> aReferrers;
    for (int i = 0; i < nEntries; ++i)
    {
        tcEntry* pEntry = m_apEntries[i];
        if (!Progress([&] { return tStrFormat(L"Generating references: %d/%d", i + 1, nEntries); }))
            return false;
        ++m_nPosition;
        if (!aAccepted.count(pEntry->GetID()))
            continue;
        aRefNodes.clear();
        pEntry->FindDescendantsOfClassKind(NODE_REFERENCES, aRefNodes);
        for (tcNode* pNode : aRefNodes)
        {
            auto* pRefs = static_cast<tcReferences*>(pNode);
            for (unsigned k = 0; k < pRefs->GetNumRefEntries(); ++k)
            {
                const uint32_t nTarget = pRefs->GetRefEntryID(static_cast<int>(k));
                // References to entries that are not published, or that lie outside this section,
                // are dropped here.
                if (aAccepted.count(nTarget))
                    aPairs.emplace(pEntry->GetID(), nTarget);
            }
        }
        // Incoming references are added as pairs that start at the entry referred to. When entry
        // 10 refers to entry 20, the pair 10,20 comes from its own references and 20,10 from the
        // referrers of entry 20, so the link is stored in both directions.
        aReferrers.clear();
        LemmaFindReferrers(pEntry, aReferrers);
        for (tcReferences* pRefs : aReferrers)
            if (tcNode* pFrom = tGetNodeEntry(pRefs))
                if (aAccepted.count(pFrom->GetID()))
                    aPairs.emplace(pEntry->GetID(), pFrom->GetID());
    }
    m_Writer.NextFile();
    tcLog::LogStr(std::wstring(L"References - write"), true);
    const std::string sHeader = "INSERT INTO " + Table("r") + " VALUES(";
    std::string s;
    for (const auto& [nFrom, nTo] : aPairs)
    {
        // The look-up needs no test, because both IDs of a pair were found in aAccepted before it
        // was added.
        auto id = [&](uint32_t n) { return aAccepted.find(n)->second; };
        s = sHeader + std::to_string(id(nFrom)) + "," + std::to_string(id(nTo)) + ");\n";
        m_Writer.WriteRaw(s);
    }
    return true;
}

bool tcSectionRun::MainIndex()
{
    // Starts the phase with a new exporter; none from an earlier phase is used on.
    m_pTextExporter.reset();
    m_aStopWords = tGetOnlineStopWords(m_Options.m_sStopWords);
    tcLog::LogStr(std::wstring(L"Forward search index - generate"), true);
    m_Writer.NextFile();
    tcRowGroup rows(m_Writer, Table("i"));

    std::set<std::wstring>& aHeadwordElements = tHeadwordElements();
    aHeadwordElements.clear();
    aHeadwordElements.insert(m_Preset.asHeadwordElements.begin(), m_Preset.asHeadwordElements.end());
    std::vector<tcElement*> apHeadwordElements;
    for (const std::wstring& sName : aHeadwordElements)
        if (tcElement* pElement = m_pDTD ? m_pDTD->FindElementByName(sName) : nullptr)
            apHeadwordElements.push_back(pElement);

    std::vector<tcAttribute*> apHeadwordAttrs;
    if (tIsTermDocument(m_pDoc))
        tFindSpecialAttributes(m_pDoc, SPECIAL_TERM_TERM, apHeadwordAttrs);
    else
    {
        // The lemma attribute of the entry element comes first, then the attributes declared as
        // lemma signs. Term documents use their term attributes instead.
        if (tcElement* pEntryElement = m_pDTD ? m_pDTD->GetElementByID(4) : nullptr)
            if (tcAttribute* pLemma = pEntryElement->FindAttributeByID(1))
                apHeadwordAttrs.push_back(pLemma);
        tFindSpecialAttributes(m_pDoc, SPECIAL_LEX_LEMMASIGN, apHeadwordAttrs);
    }
    tcStopWatch watch;
    watch.Reset();
    watch.Resume();

    const int nEntries = static_cast<int>(m_apEntries.size());
    // Texts are kept only if they will be written and no field is excluded; otherwise the index
    // text is not the full text. The list gets one place per entry, and skipped entries leave
    // theirs empty.
    m_bKeepTexts = m_Options.m_bGenerateTableFullText && m_aExcluded.empty();
    if (m_bKeepTexts)
        m_asEntryTexts.assign(m_apEntries.size(), std::string());
    // The keys of an entry's whole text, its rows and its full text are
    // made on helper threads (plain text work on the job's own data) while
    // the next entry is rendered; the rows are written in entry order.
    struct tsItem
    {
        int i = 0;
        tcEntry* pEntry = nullptr;
        uint32_t nTitle = 0;
        // Filled in two stages: the caller's thread adds the headword keys while it walks the
        // nodes, then a helper adds the keys of the whole text after the hand-over.
        tcOnlineIndexKeySet aKeys;
        std::wstring sText;
        // The text the full-text row is made of when it is not sText.
        std::optional<std::wstring> sFullSource;
        std::vector<std::string> asRows;
        std::string sFullText;
    };
    // Entries go to the helpers in batches: one hand-over per entry would
    // cost more than it saves.
    struct tsJob
    {
        std::vector<tsItem> aItems;
    };
    const bool bKeepTexts = m_bKeepTexts;
    // Runs on a helper and writes to its own item only. The options, stop words, patterns and site
    // IDs it reads are shared, so they must not change while jobs are under way.
    auto workOne = [this, bKeepTexts](tsItem& job)
    {
        if (bKeepTexts)
        {
            const std::wstring& sSource = job.sFullSource ? *job.sFullSource : job.sText;
            // An empty text leaves sFullText empty, which FullText reads as "no row".
            if (!sSource.empty())
                job.sFullText = tQuoted(tNormaliseOnlineFullText(sSource));
        }
        // The last flag but one is false for the whole text, while the headword calls below pass
        // true.
        if (!job.sText.empty())
            tGenerateOnlineIndexKeys(m_pDoc, job.pEntry, job.nTitle, nullptr, nullptr, job.sText, job.aKeys, m_Options,
                                     m_aStopWords, false, m_pPatterns.get());
        // Every key of the set leads to this entry.
        const std::string sEntryID = std::to_string(SiteID(job.i));
        for (const tsOnlineIndexKey& key : job.aKeys)
        {
            if (key.sKey.empty())
                continue;
            // A key "house" of entry 12 with score 3, title 1 and sub-node 0 gives the row
            // ('house',12,3,1,0).
            std::string sRow = "('";
            tAppendEscapedSQLUTF8(key.sKey, sRow);
            sRow += "',";
            sRow += sEntryID;
            sRow += "," + std::to_string(key.nScore) + "," + std::to_string(key.nTitleID) + "," +
                    std::to_string(key.nSubNodeID) + ")";
            job.asRows.push_back(std::move(sRow));
        }
    };
    auto work = [&workOne](tsJob& job)
    {
        for (tsItem& item : job.aItems)
            workOne(item);
    };
    // Called on this thread and in the order of the batches, so rows and m_asEntryTexts need no
    // lock and the output does not depend on which helper was faster.
    auto done = [&](tsJob& job)
    {
        for (tsItem& item : job.aItems)
        {
            for (const std::string& sRow : item.asRows)
                rows.Add(sRow);
            if (bKeepTexts)
                m_asEntryTexts[item.i] = std::move(item.sFullText);
        }
    };
    // Declared after rows, workOne and the other things the jobs use, so that it is destroyed
    // first and its threads have joined before those go.
    tcOrderedWork<tsJob> jobs(work, done);
    std::vector<unsigned> aHeadwordTypes;
    for (tcAttribute* pAttr : apHeadwordAttrs)
        if (tcElement* pElement = pAttr ? pAttr->GetOwnerElement() : nullptr)
            aHeadwordTypes.push_back(pElement->GetID());
    for (tcElement* pElement : apHeadwordElements)
        aHeadwordTypes.push_back(pElement->GetID());
    // Several headword fields may sit on one element; types 7, 4, 7 become 4, 7, and each type is
    // searched for once per entry.
    std::sort(aHeadwordTypes.begin(), aHeadwordTypes.end());
    aHeadwordTypes.erase(std::unique(aHeadwordTypes.begin(), aHeadwordTypes.end()), aHeadwordTypes.end());
    std::vector<std::vector<tcNode*>> aaNodes(aHeadwordTypes.size());
    // With the window of 8 jobs, up to 512 entries can be handed over at one time, besides the
    // batch being filled.
    constexpr size_t kBatch = 64;
    auto pBatch = std::make_unique<tsJob>();
    pBatch->aItems.reserve(kBatch);
    for (int i = 0; i < nEntries; ++i)
    {
        tcEntry* pEntry = m_apEntries[i];
        tcDebugInfo debug("genSearchIndex");
        if (!Progress([&] { return tStrFormat(L"Generating forward index: %d/%d", i + 1, nEntries); }))
        {
            // What was made before the cancel is written, as it came.
            jobs.Add(std::move(pBatch));
            jobs.Finish();
            return false;
        }
        ++m_nPosition;
        if (!Include(pEntry))
            continue;
        // The pointer is good until the next item is added; the batch has room reserved for all
        // 64, so it does not move meanwhile.
        tsItem* pJob = &pBatch->aItems.emplace_back();
        pJob->i = i;
        pJob->pEntry = pEntry;
        tcOnlineIndexKeySet& aKeys = pJob->aKeys;
        const uint32_t nTitle = pJob->nTitle = TitleID(pEntry);
        // Each element type's nodes are looked up once per entry, however
        // many headword fields it has.
        for (size_t k = 0; k < aHeadwordTypes.size(); ++k)
        {
            aaNodes[k].clear();
            pEntry->FindDescendantsOfElementType(aHeadwordTypes[k], aaNodes[k]);
        }
        auto nodesOf = [&](tcElement* pElement) -> const std::vector<tcNode*>&
        {
            // The search cannot miss: the type of every element asked for here was put in the list
            // above.
            const size_t k = static_cast<size_t>(
                std::find(aHeadwordTypes.begin(), aHeadwordTypes.end(), pElement->GetID()) - aHeadwordTypes.begin());
            return aaNodes[k];
        };
        for (tcAttribute* pAttr : apHeadwordAttrs)
        {
            tcElement* pElement = pAttr ? pAttr->GetOwnerElement() : nullptr;
            if (!pElement)
                continue;
            for (tcNode* pNode : nodesOf(pElement))
            {
                std::wstring sText = pNode->GetAttributeDisplayAsString(pAttr, L", ");
                tGenerateOnlineIndexKeys(m_pDoc, pEntry, nTitle, pNode, pAttr, sText, aKeys, m_Options, m_aStopWords,
                                         true, m_pPatterns.get());
            }
        }
        // Headword elements named by the preset are indexed with the text of the whole element,
        // hence no attribute is passed.
        for (tcElement* pElement : apHeadwordElements)
        {
            for (tcNode* pNode : nodesOf(pElement))
            {
                std::wstring sText = tQueryS(pNode, L"/");
                tGenerateOnlineIndexKeys(m_pDoc, pEntry, nTitle, pNode, nullptr, sText, aKeys, m_Options,
                                         m_aStopWords, true, m_pPatterns.get());
            }
        }
        // Rendering stays on this thread, as it uses the one shared stream and exporter. The bytes
        // are decoded into the job's own string before the next entry overwrites them.
        const std::string& sText8 = EntryTextUTF8(pEntry, m_IndexTextOptions);
        std::wstring& sText = pJob->sText;
        const bool bPlain = tReadPlainUTF8(sText8.data(), sText8.size(), sText);
        if (!bPlain)
        {
            sText = tOnlineTextFromUTF8(sText8.data(), sText8.size());
            // Kept texts went through UTF-8 and back.
            if (bKeepTexts)
                pJob->sFullSource = tFromUTF8(tToUTF8(sText));
        }
        // Only included entries fill a batch, so skipped ones do not make it smaller.
        if (pBatch->aItems.size() == kBatch)
        {
            jobs.Add(std::move(pBatch));
            pBatch = std::make_unique<tsJob>();
            pBatch->aItems.reserve(kBatch);
        }
    }
    // The last batch may be partly filled or empty. Finish must come before Flush, since handing
    // back the jobs is what adds their rows.
    jobs.Add(std::move(pBatch));
    jobs.Finish();
    rows.Flush();
    vkLogVisibleWarning(L"TIME:GENERATE_INDEX:%d ms", static_cast<int>(watch.GetTime()));
    return true;
}

// Splits "Element/Attribute" at the first slash. A path without a slash, or with nothing behind
// it, means the element itself: the result is true and pAttr is null, which FieldStyle then takes
// as a request for the element's style.
bool tcSectionRun::FindField(const std::wstring& sPath, tcElement*& pElement, tcAttribute*& pAttr,
                             bool bLogMissingElement)
{
    const size_t nSlash = sPath.find(L'/');
    const std::wstring sElement = sPath.substr(0, nSlash);
    const std::wstring sAttr = nSlash == std::wstring::npos ? std::wstring() : sPath.substr(nSlash + 1);
    pElement = m_pDTD ? m_pDTD->FindElementByName(sElement) : nullptr;
    pAttr = nullptr;
    if (!pElement)
    {
        if (bLogMissingElement)
            vkLogVisibleWarning(L"no elem %s", sPath.c_str());
        return false;
    }
    if (!sAttr.empty())
    {
        pAttr = pElement->FindAttributeByName(sAttr.c_str());
        if (!pAttr)
        {
            vkLogVisibleWarning(L"no attr %s", sPath.c_str());
            return false;
        }
    }
    return true;
}

// Null when there are no styles or none is set for the field; tcStyleMark accepts that and marks
// nothing.
tcStyle* tcSectionRun::FieldStyle(tcElement* pElement, tcAttribute* pAttr) const
{
    tcStyles* pStyles = m_pDoc ? m_pDoc->GetCurrentStyles() : nullptr;
    if (!pStyles)
        return nullptr;
    if (pAttr)
        return pStyles->FindAttributeStyle(pElement, pAttr);
    return pStyles->FindElementStyle(pElement);
}

// Finds the values of each preset field by marking the field's style, rendering every entry to
// text and picking out what lies between the marks. The field is thus indexed as it appears in
// print, with the excluded fields left out.
bool tcSectionRun::FieldIndex()
{
    if (m_Preset.asFields.empty())
        return true;
    tcRowGroup rows(m_Writer, Table("j"));
    const int nEntries = static_cast<int>(m_apEntries.size());
    tcOnlineIndexKeySet aKeys;
    std::string sRow;
    for (size_t k = 0; k < m_Preset.asFields.size(); ++k)
    {
        const std::wstring& sPath = m_Preset.asFields[k];
        {
            const size_t nSlash = sPath.find(L'/');
            vkLogVisibleWarning(L"MAP FIELD [%d][%s][%s]", static_cast<int>(k), sPath.substr(0, nSlash).c_str(),
                                nSlash == std::wstring::npos ? L"" : sPath.substr(nSlash + 1).c_str());
        }
        tcElement* pElement = nullptr;
        tcAttribute* pAttr = nullptr;
        if (!FindField(sPath, pElement, pAttr, true))
            continue;
        // The preset's own number wins; otherwise the field's position counts, so the third field
        // without a number gets 2.
        auto itNumber = m_Preset.aFieldNumbers.find(sPath);
        const int nField = itNumber != m_Preset.aFieldNumbers.end() ? itNumber->second : static_cast<int>(k);
        tcStyleMark mark(FieldStyle(pElement, pAttr));
        // Reset after the style is marked, so that the entries are rendered by an exporter made
        // with the marks in place.
        m_pTextExporter.reset();
        // Without a style there are no marks to find, so rendering all entries would be wasted
        // work.
        if (!mark.IsMarked())
            continue;
        // The field's replacement patterns, compiled once per run.
        std::vector<std::pair<const tcRegEx*, std::wstring>> aReplacements;
        auto itRepl = m_Preset.aFieldReplacements.find(sPath);
        if (itRepl != m_Preset.aFieldReplacements.end())
            for (const auto& [sPattern, sWith] : itRepl->second)
            {
                // The cache is in the context and serves later sections too. A pattern that is not
                // valid keeps its null entry, so it is logged once and passed over from then on.
                auto [it, bNew] = m_Context.m_aFieldPatterns.try_emplace(sPattern);
                if (bNew)
                {
                    std::shared_ptr<tcRegEx> p(tAllocRegEx(sPattern, true));
                    if (p && p->IsValid())
                        it->second = std::move(p);
                    else
                        vkLog(L"Field replacement pattern is not a valid regular expression: %s", sPattern.c_str());
                }
                if (it->second)
                    aReplacements.emplace_back(it->second.get(), sWith);
            }
        tcStopWatch watch;
        watch.Reset();
        watch.Resume();
        for (int i = 0; i < nEntries; ++i)
        {
            tcEntry* pEntry = m_apEntries[i];
            tcDebugInfo debug("genSearchIndex");
            if (!Progress([&] { return tStrFormat(L"Generating forward index: %d/%d", i + 1, nEntries); }))
                return false;
            ++m_nPosition;
            if (!Include(pEntry))
                continue;
            aKeys.clear();
            const uint32_t nTitle = TitleID(pEntry);
            const std::wstring sText = EntryText(pEntry);
            vkLog(L">>>>>>>>>>>>>>1>>>%s", sText.c_str());
            // A set, so a value that occurs several times in an entry is indexed once. Values that
            // become equal only through the replacements fall together as well.
            std::set<std::wstring> aFound;
            for (const tcMatch& match : tRegSearchMatches(sText, tMarkerRegEx()))
            {
                if (match.GetNumSubmatches() < 1)
                    continue;
                std::wstring sFound = match.GetSubmatch(0).GetStrW();
                if (sFound.empty())
                    continue;
                // Applied one after the other, each to the result of the one before, so their
                // order in the preset matters.
                for (const auto& [pRegEx, sWith] : aReplacements)
                    sFound = tRegExReplace(sFound, *pRegEx, sWith, false);
                aFound.insert(sFound);
            }
            vkLog(L">>>>>>>>>>>>>>2>>>%s", sText.c_str());
            for (const std::wstring& sFound : aFound)
            {
                std::wstring s = sFound;
                // The field numbered 5 is the one that passes true here, as the headword fields do
                // in the main index.
                tGenerateOnlineIndexKeys(m_pDoc, pEntry, nTitle, nullptr, nullptr, s, aKeys, m_Options, m_aStopWords,
                                         nField == 5, m_pPatterns.get());
            }
            const std::string sEntryID = std::to_string(SiteID(i));
            for (const tsOnlineIndexKey& key : aKeys)
            {
                if (key.sKey.empty())
                    continue;
                sRow = "('";
                tAppendEscapedSQLUTF8(key.sKey, sRow);
                sRow += "',";
                sRow += sEntryID;
                sRow += "," + std::to_string(key.nScore) + "," + std::to_string(key.nTitleID) + "," +
                        std::to_string(nField) + ")";
                rows.Add(sRow);
            }
        }
        // Written out per field, so no statement holds rows of two fields.
        rows.Flush();
        vkLogVisibleWarning(L"TIME:GENERATE_INDEX:%d ms", static_cast<int>(watch.GetTime()));
    }
    return true;
}

// Writes one statement per entry with a text: site ID, quoted text, current title. It uses the
// texts kept by MainIndex, or renders the entries itself when none were kept.
bool tcSectionRun::FullText()
{
    m_pTextExporter.reset();
    const std::string sHeader = "INSERT INTO " + Table("f") + " VALUES(";
    const int nEntries = static_cast<int>(m_apEntries.size());
    const std::string sTitle = std::to_string(m_Context.m_nCurrentTitleID);
    std::string s;
    for (int i = 0; i < nEntries; ++i)
    {
        tcEntry* pEntry = m_apEntries[i];
        if (!Progress([&] { return tStrFormat(L"Generating full index: %d/%d", i + 1, nEntries); }))
            return false;
        if (!Include(pEntry))
            continue;
        // Kept: the quoted normalised text, empty for an empty text.
        std::string sQuoted;
        // Swapping takes the text out of the list, so memory is given back entry by entry as the
        // phase goes on.
        if (m_bKeepTexts)
            sQuoted.swap(m_asEntryTexts[i]);
        else if (const std::wstring sText = FullEntryText(pEntry); !sText.empty())
            sQuoted = tQuoted(tNormaliseOnlineFullText(sText));
        if (sQuoted.empty())
            continue;
        s = sHeader + std::to_string(SiteID(i)) + "," + sQuoted + "," + sTitle + ");\n";
        m_Writer.WriteRaw(s);
    }
    // The flag is cleared together with the list, since it would otherwise send a reader to places
    // that are gone.
    m_asEntryTexts.clear();
    m_asEntryTexts.shrink_to_fit();
    m_bKeepTexts = false;
    return true;
}

// Uses the same marking as FieldIndex, but on the full text, so excluded fields are included, and
// without a set: every occurrence gets its own row. A field that is found but has no style still
// goes through all entries and yields no rows.
bool tcSectionRun::FieldFullText()
{
    const int nEntries = static_cast<int>(m_apEntries.size());
    for (size_t k = 0; k < m_Preset.asFields.size(); ++k)
    {
        const std::wstring& sPath = m_Preset.asFields[k];
        vkLog(L"Generating full-text index [FIELD:%s]", sPath.c_str());
        tcElement* pElement = nullptr;
        tcAttribute* pAttr = nullptr;
        if (!FindField(sPath, pElement, pAttr, false))
            continue;
        tcStyleMark mark(FieldStyle(pElement, pAttr));
        m_pTextExporter.reset();
        m_Writer.NextFile();
        for (int i = 0; i < nEntries; ++i)
        {
            tcEntry* pEntry = m_apEntries[i];
            if (!Progress([&] {
                    return tStrFormat(L"Generating full index: %d/%d [Field %s]", i + 1, nEntries, sPath.c_str());
                }))
                return false;
            if (!Include(pEntry))
                continue;
            const std::wstring sText = FullEntryText(pEntry);
            vkLog(L">>>>>>>>>>>>>>1>>>%s", sText.c_str());
            for (const tcMatch& match : tRegSearchMatches(sText, tMarkerRegEx()))
            {
                if (match.GetNumSubmatches() < 1 || !*match.GetSubmatch(0).GetStrW())
                    continue;
                const std::string sNorm = tToUTF8(tEscapeSQLString(tNormaliseOnlineFullText(match.GetSubmatch(0).GetStrW())));
                // The last number is the field's position in the merged preset, counted from 0.
                m_Writer.WriteLine("INSERT INTO `%sg` VALUES(%d,'%s',%d,%d);", m_Context.m_sTablePrefixUTF8.c_str(),
                                   SiteID(i), sNorm.c_str(), static_cast<int>(m_Context.m_nCurrentTitleID),
                                   static_cast<int>(k));
            }
        }
        m_Writer.NextFile();
    }
    return true;
}

bool tcSectionRun::EntryList()
{
    const std::string sHeader = "INSERT INTO " + Table("l") + " VALUES(";
    // 0 means that no list row has been numbered yet. The count then starts at the ID base, or at
    // 1 without one, and goes on across languages and sections, so row numbers do not repeat
    // within the context.
    if (m_Context.m_nNextListNumber == 0)
        m_Context.m_nNextListNumber = m_Options.m_nEntryIDBase != 0 ? m_Options.m_nEntryIDBase : 1;
    const int nEntries = static_cast<int>(m_apEntries.size());
    struct tsRecord
    {
        std::wstring sText;
        tcEntry* pEntry;
        int32_t nSiteID;
    };
    // Positions of the accepted entries.
    auto collect = [&](std::vector<int>& aOut) -> bool
    {
        for (int i = 0; i < nEntries; ++i)
        {
            if (!Progress([&] { return tStrFormat(L"Generating entry list: %d/%d", i + 1, nEntries); }))
                return false;
            if (Include(m_apEntries[i]))
                aOut.push_back(i);
        }
        return true;
    };
    std::string s;
    auto write = [&](const std::vector<tsRecord>& aRecords, uint32_t nLanguage)
    {
        for (const tsRecord& r : aRecords)
        {
            s = sHeader + std::to_string(m_Context.m_nNextListNumber) + "," + std::to_string(r.nSiteID) + "," +
                std::to_string(nLanguage) + "," + tQuoted(r.sText) + "," + std::to_string(TitleID(r.pEntry)) + ");\n";
            m_Writer.WriteRaw(s);
            ++m_Context.m_nNextListNumber;
        }
    };
    tcSpecialType* pSpecial = m_pDoc ? m_pDoc->FindSpecial(SPECIAL_TERM_TERM, false) : nullptr;
    if (pSpecial && !pSpecial->aDesc.empty())
    {
        uint32_t nLanguage = 0;
        for (const tcAttributeDesc& desc : pSpecial->aDesc)
        {
            tcElement* pElement = m_pDTD ? m_pDTD->GetElementByID(desc.idElement) : nullptr;
            tcAttribute* pAttr = pElement ? pElement->FindAttributeByID(desc.idAttribute) : nullptr;
            if (!pAttr)
                continue;
            m_Writer.NextFile();
            // Counted only for fields that could be resolved, so the numbers start at 1 and have
            // no gaps when a field is missing.
            ++nLanguage;
            std::vector<int> aAccepted;
            if (!collect(aAccepted))
                return false;
            std::vector<tsRecord> aRecords;
            std::vector<tcNode*> aNodes;
            for (int i : aAccepted)
            {
                tcEntry* pEntry = m_apEntries[i];
                aNodes.clear();
                pEntry->FindDescendantsOfElementType(desc.idElement, aNodes);
                // An entry with several terms gives several records, all with its site ID; empty
                // terms give none.
                for (tcNode* pNode : aNodes)
                {
                    std::wstring sText = pNode->GetAttributeDisplayAsString(pAttr, L", ");
                    if (!sText.empty())
                        aRecords.push_back({std::move(sText), pEntry, SiteID(i)});
                }
            }
            // Sorted by the section's own comparison. The sort is stable, so equal terms stay in
            // entry order.
            std::stable_sort(aRecords.begin(), aRecords.end(), [&](const tsRecord& a, const tsRecord& b)
                             { return m_pSection->CmpLemmaSignsSS(a.sText.c_str(), b.sText.c_str()) < 0; });
            write(aRecords, nLanguage);
        }
        // Reached whenever term fields are declared, even if none could be resolved; the
        // lemma-sign list below is then not written.
        return true;
    }
    std::vector<int> aAccepted;
    if (!collect(aAccepted))
        return false;
    std::vector<tsRecord> aRecords;
    aRecords.reserve(aAccepted.size());
    // The entries stay in section order here and are not sorted. All rows carry the section's
    // number counted from 1, so the first section's rows get 1.
    for (int i : aAccepted)
        aRecords.push_back({m_apEntries[i]->GetLemmaSignL(), m_apEntries[i], SiteID(i)});
    m_Writer.NextFile();
    write(aRecords, static_cast<uint32_t>(m_nSection + 1));
    return true;
}

void tcSectionRun::ReverseIndex()
{
    tcLog::LogStr(std::wstring(L"Inverse search index - write"), true);
    // Nothing fills the reverse-direction key table yet, so no row is
    // written; the phase keeps its place in the command files.
    m_Writer.NextFile();
}
}

std::wstring tOnlineTextFromUTF8(const char* sBytes, size_t nLength)
{
    std::wstring s;
    // The fast reader may have left part of the text in s when it fails; the assignment replaces
    // it. wxString::FromUTF8 gives an empty string for malformed input. A null pointer gives an
    // empty text without any reading.
    if (sBytes && !tReadPlainUTF8(sBytes, nLength, s))
        s = wxString::FromUTF8(std::string(sBytes, strnlen(sBytes, nLength)).c_str()).ToStdWstring();
    return s;
}

const std::vector<tsOnlineIndexPreset>& tGetOnlineIndexPresets()
{
    return tPresetTable();
}

// Replaces the whole table. A section already under way is not affected, because its run holds a
// merged copy.
void tSetOnlineIndexPresets(const std::vector<tsOnlineIndexPreset>& aPresets)
{
    tPresetTable() = aPresets;
}

// Joins all presets whose match text occurs in the dictionary's name, which is attribute 1 of the
// root element. Without a document or root the result is empty, and the preset-driven phases then
// have no fields to handle.
tsOnlineIndexPreset tGetApplyingOnlineIndexPreset(tcDocument* pDoc)
{
    tsOnlineIndexPreset merged;
    tcDictionary* pRoot = pDoc ? pDoc->GetDictionary() : nullptr;
    if (!pRoot)
        return merged;
    std::wstring sRootName;
    if (tcElement* pElement = pRoot->GetElement())
        if (tcAttribute* pName = pElement->FindAttributeByID(1))
            sRootName = pRoot->GetAttributeDisplayAsString(pName, L", ");
    for (const tsOnlineIndexPreset& preset : tPresetTable())
    {
        // An empty match text would be found in every name, so such a preset is passed over and
        // never applies.
        if (preset.sMatchText.empty() || sRootName.find(preset.sMatchText) == std::wstring::npos)
            continue;
        // Lists are appended in table order, so with two matching presets of two fields and one
        // field the last has position 2. For the maps insert keeps what is there: when two presets
        // give a number for the same field, the earlier one counts.
        merged.asHeadwordElements.insert(merged.asHeadwordElements.end(), preset.asHeadwordElements.begin(),
                                         preset.asHeadwordElements.end());
        merged.asFields.insert(merged.asFields.end(), preset.asFields.begin(), preset.asFields.end());
        merged.aFieldNumbers.insert(preset.aFieldNumbers.begin(), preset.aFieldNumbers.end());
        merged.aFieldReplacements.insert(preset.aFieldReplacements.begin(), preset.aFieldReplacements.end());
    }
    return merged;
}

// A null section is no error and returns 1. The run object lives for this call only; what has to
// last until the next section is kept in the context.
int ExportSection(tsOnlinePublishingContext& context, tcDocument* pDoc, tcLanguage* pSection)
{
    if (!pSection)
        return 1;
    tcSectionRun run(context, pDoc, pSection);
    return run.Run();
}
