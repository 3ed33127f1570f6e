/*
 * Turns corpus texts into frequency lists of words, characters, character n-grams and word
 * n-grams, and writes a word list to disk. Texts are named by handle and read line by line through
 * tReadTextLines, whose lines go to a word parser and its receiver or straight to a character
 * count. The word list is counted and sorted on several threads and then merged; the other lists
 * are built on the caller's thread. Progress goes through tcWordlistProgress, and a false from it
 * means the user cancelled, which the generators pass on as their own false.
 */
#include "corpus/Wordlist.h"

#include "foundation/vkAssert.h"
#include "foundation/vkFormat.h"
#include "foundation/vkLog.h"
#include "foundation/vkMIME.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/wfstream.h>
#include <wx/string.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace
{
// Where the reading of one text's file stands.
struct tsReadPosition
{
    std::wstring sPath; // the file read
    uint64_t uRead = 0; // its bytes read so far
    uint64_t uSize = 0; // its size, 0 when unknown
};

// The reporter the generators use: the caller's, or a dialog of their own.
class tcWordlistProgress
{
public:
    // A given reporter is borrowed; without one a dialog is made that lives as long as this
    // object. Either is initialised again here, and uRange must fit the values later passed to
    // Update.
    explicit tcWordlistProgress(tcProgress* pGiven, unsigned uRange, const std::wstring& sMessage)
    {
        if (pGiven)
            m_p = pGiven;
        else
        {
            m_pOwn.reset(new tcProgressDialog());
            m_p = m_pOwn.get();
        }
        m_p->Init(tLocText("GENERIC_PLEASEWAIT"), sMessage, uRange, 237);
        m_Watch.Reset();
        m_Watch.Resume();
    }
    // Whether the limiter lets an update through now (the message is built
    // only then).
    bool Due() { return m_p->ShouldUpdate(); }
    // False when the user cancelled.
    bool Update(unsigned uValue, const std::wstring& sMessage, bool bForce = false)
    {
        // An update held back by the limiter counts as "go on", so a cancel is noticed only when
        // an update gets through. Callers that have just asked Due pass bForce, so the limiter is
        // not asked twice.
        if (!bForce && !m_p->ShouldUpdate())
            return true;
        return m_p->Update(uValue, sMessage);
    }

    // The rate of uBytes over the time since the dialog opened, once a
    // second has passed.
    std::wstring Rate(uint64_t uBytes) const
    {
        const uint64_t uMs = m_Watch.GetTime();
        // Bytes per millisecond equal thousands of bytes per second: 5,000,000 bytes in 2000 ms
        // give 2500 KB/s. Leaving the first second out also rules out a division by zero.
        return uMs > 1000 ? L"{" + tCommafyIntC(uBytes / uMs) + L"KB/s} " : std::wstring();
    }
    // Rate, path and, while a file of known size is read, how far it is.
    std::wstring ReadMessage(const std::wstring& sPath, const tsReadPosition* pPos = nullptr) const
    {
        std::wstring s = Rate(m_uTotalBytes) + sPath;
        if (pPos && pPos->uSize > 0)
        {
            // The position is capped at the size so that the share never passes 100%. With 50 of
            // 200 bytes read the message says 25%. A size of 0 means unknown and leaves the share
            // out.
            const uint64_t uRead = std::min(pPos->uRead, pPos->uSize);
            s += L" " + std::to_wstring(uRead * 100 / pPos->uSize) + L"% [" + tCommafyIntC(uRead) + L" / " +
                 tCommafyIntC(pPos->uSize) + L"] (" + tCommafyIntC(m_uTotalBytes) + L")";
        }
        return s;
    }
    // A file of uSize bytes was opened.
    void AddFile(uint64_t uSize) { m_uTotalBytes += uSize; }

private:
    tcProgress* m_p = nullptr;
    std::unique_ptr<tcProgressDialog> m_pOwn;
    tcStopWatch m_Watch;
    // Grows by a file's whole size when the file is opened, not as its lines are read.
    uint64_t m_uTotalBytes = 0;
};

// The handles of the texts, taken one by one under the corpus lock.
std::vector<tTEXT_HANDLE> tAllHandles(CCorpus* pCorpus)
{
    std::vector<tTEXT_HANDLE> a;
    // The lock is taken afresh for each text, so other threads are not shut out for the whole
    // walk, and the count is read again each time because it may change in between. Handles are
    // kept rather than CText pointers, which may not be used once the lock is gone.
    for (unsigned i = 0;; ++i)
    {
        pCorpus->Lock();
        const unsigned n = pCorpus->GetNumTexts();
        CText* p = i < n ? pCorpus->GetText(i) : nullptr;
        const tTEXT_HANDLE u = p ? p->GetHandle() : 0;
        pCorpus->Unlock();
        if (i >= n)
            break;
        if (u)
            a.push_back(u);
    }
    return a;
}

// Feeds the lines of one text to fLine, each followed by a line feed so that
// a line end ends a word; false when fLine asked to stop. A text that cannot
// be read is skipped without a message.
// pPos, when given, follows the reading (before fLine sees each line), and
// pProgress counts the file's size once it is open.
template <typename tfLine>
bool tReadTextLines(CCorpus* pCorpus, tTEXT_HANDLE uHandle, tfLine fLine, tsReadPosition* pPos = nullptr,
                    tcWordlistProgress* pProgress = nullptr)
{
    tcCorpusTextReader reader;
    reader.GetTextAccess(pCorpus, uHandle);
    // True, because a text that cannot be read must not end the caller's run.
    if (!reader.m_bOK || !reader.m_pTextStream)
        return true;
    if (pPos)
    {
        pPos->sPath = reader.m_sOpenPath;
        const wxULongLong uSize = wxFileName::GetSize(reader.m_sOpenPath);
        // An invalid size becomes 0, which ReadMessage takes as unknown.
        pPos->uSize = uSize == wxInvalidSize ? 0 : uSize.GetValue();
        pPos->uRead = 0;
        if (pProgress)
            pProgress->AddFile(pPos->uSize);
    }
    std::wstring sLine;
    for (;;)
    {
        wxString s = reader.m_pTextStream->GetLine();
        // The end is told by LastRead and not by an empty string, since a blank line comes back
        // empty too.
        if (reader.m_pTextStream->LastRead() == 0)
            break;
        if (pPos)
        {
            // A text read from memory has no file offset to ask for, so its position is worked out
            // from the share: a quarter of 8000 bytes gives 2000.
            if (reader.m_pTextStream->IsFromMemory())
                pPos->uRead = static_cast<uint64_t>(reader.m_pTextStream->MemoryShareRead() * pPos->uSize);
            else if (reader.m_pFileStream)
            {
                const wxFileOffset nAt = reader.m_pFileStream->TellI();
                pPos->uRead = nAt == wxInvalidOffset ? 0 : static_cast<uint64_t>(nAt);
            }
        }
        // Copied by length, so a null character inside the line does not cut it short.
        sLine.assign(s.wc_str(), s.length());
        sLine += L'\n';
        if (!fLine(sLine))
            return false;
    }
    return true;
}

std::wstring tTextPath(CCorpus* pCorpus, tTEXT_HANDLE uHandle)
{
    // The path is copied while the lock is held, as the text may go away afterwards. A handle that
    // no longer names a text gives an empty path.
    pCorpus->Lock();
    CText* p = pCorpus->GetTextByTextHandle(uHandle);
    std::wstring s = p ? p->GetPath() : std::wstring();
    pCorpus->Unlock();
    return s;
}

} // namespace

void tcWordParserReceiverDeque::GotWord(const wchar_t* sWord)
{
    if (sWord && *sWord)
        m_aWords.emplace_back(sWord);
}

// Keeps the last m_N words as a sliding window and counts them joined by spaces. With m_N = 2 the
// words a, b, c count "a b" and "b c".
void tcWordParserReceiverDequeNGramCounter::GotWord(const wchar_t* sWord)
{
    tcWordParserReceiverDeque::GotWord(sWord);
    // The window needs a positive size: cast to size_t, a negative m_N would be a huge bound and
    // no word would ever leave the deque.
    if (tSoftAssert(m_N > 0, __FILE__, __LINE__, "m_N>0", L"tcWordParserReceiverDequeNGramCounter::GotWord"))
        return;
    while (m_aWords.size() > static_cast<size_t>(m_N))
        m_aWords.pop_front();
    // The first m_N - 1 words fill the window and count nothing, so a text shorter than m_N words
    // adds no entry.
    if (m_aWords.size() != static_cast<size_t>(m_N))
        return;
    std::wstring s;
    for (size_t i = 0; i < m_aWords.size(); ++i)
    {
        if (i)
            s += L' ';
        s += m_aWords[i];
    }
    ++(*m_pMapStrCount)[s];
}

namespace
{
// The words of the corpus counted by several threads at once: the map is cut
// into shards by the word's hash, each with its own lock, and each thread
// hands words to a shard in batches.
const size_t s_nWordShards = 64;

// While the counting threads run, the map is touched only under the lock beside it. After they are
// joined, each shard is emptied by a single sorting thread, which needs no lock.
struct tsWordShard
{
    std::mutex m;
    std::unordered_map<std::wstring, uint64_t> map;
};

// Each counting thread has a receiver of its own, so the batches need no lock; just the shards are
// shared. The shards must outlive the receiver, which keeps a reference to them.
class tcShardedWordReceiver : public tcWordParserReceiver
{
public:
    explicit tcShardedWordReceiver(std::vector<tsWordShard>& aShards) : m_aShards(aShards), m_aBatches(aShards.size())
    {
    }
    // Hands over the batches that never filled up. Until the receiver is destroyed its counts are
    // incomplete, so the shards may be read only after the threads have been joined.
    ~tcShardedWordReceiver() override
    {
        for (size_t i = 0; i < m_aBatches.size(); ++i)
            Flush(i);
    }
    void GotWord(const wchar_t* sWord) override
    {
        if (!sWord || !*sWord)
            return;
        std::wstring w(sWord);
        // The same word always falls into the same shard, so its count is never split and the
        // later merge has nothing to add up.
        const size_t i = std::hash<std::wstring>()(w) % m_aShards.size();
        m_aBatches[i].push_back(std::move(w));
        // The shard is locked once for 256 words rather than once per word. Of 600 words for one
        // shard, 512 go over in two batches and the destructor flushes the other 88.
        if (m_aBatches[i].size() >= 256)
            Flush(i);
    }
    void Flush(size_t i)
    {
        std::vector<std::wstring>& b = m_aBatches[i];
        if (b.empty())
            return;
        std::lock_guard<std::mutex> lock(m_aShards[i].m);
        for (std::wstring& w : b)
            ++m_aShards[i].map[std::move(w)];
        b.clear();
    }

private:
    std::vector<tsWordShard>& m_aShards;
    std::vector<std::vector<std::wstring>> m_aBatches;
};

typedef std::pair<std::wstring, uint64_t> tWordCount;

// Count descending, then word ascending.
bool tWordCountBefore(const tWordCount& a, const tWordCount& b)
{
    // Counts a:5, b:5, c:9 are ordered c, a, b. As a word occurs once in the list, no two entries
    // tie completely.
    if (a.second != b.second)
        return a.second > b.second;
    return a.first < b.first;
}
} // namespace

// Counts in parallel into shards, sorts each shard, merges them, trims the result and fills out.
// False means no corpus, no texts, no words or a cancel, and out is empty in all these cases.
bool tGenerateWordlist(CCorpus* pCorpus, tSortedWordlist& out, unsigned uMinCount, tcProgress* pProgress)
{
    vkLog(L"tGenerateWordlist");
    out.clear();
    if (!pCorpus || pCorpus->GetNumTexts() == 0)
        return false;
    const std::vector<tTEXT_HANDLE> aHandles = tAllHandles(pCorpus);
    if (aHandles.empty())
        return false;
    tcWordlistProgress progress(pProgress, 1000, std::wstring(126, L' '));

    // Never more threads than texts, nor more than eight: 16 cores give 3 threads for 3 texts and
    // 8 for 20. hardware_concurrency may return 0 when it cannot tell, so the result is raised to
    // at least 1.
    const unsigned nWorkers =
        std::max(1u, std::min<unsigned>(std::min(8u, std::thread::hardware_concurrency()),
                                        static_cast<unsigned>(aHandles.size())));
    std::vector<tsWordShard> aShards(s_nWordShards);
    // nNext deals out the texts, so each goes to one worker, while nDone counts finished ones for
    // the progress loop below.
    std::atomic<size_t> nNext{0}, nDone{0};
    std::atomic<bool> bStop{false};
    std::atomic<uint64_t> uChars{0};
    // Captures locals by reference, so the threads have to be joined before this function returns
    // by any path.
    auto Work = [&]() {
        tcShardedWordReceiver receiver(aShards);
        tcWordParser parser;
        for (;;)
        {
            const size_t n = nNext++;
            if (n >= aHandles.size() || bStop)
                return;
            // Parsing starts anew with each text, so a word cannot run over from one text into the
            // next.
            parser.Start(&receiver, true);
            tReadTextLines(pCorpus, aHandles[n], [&](const std::wstring& sLine) {
                parser.ParseWordsNext(sLine.c_str(), static_cast<unsigned>(sLine.size()));
                uChars += sLine.size();
                // Checked after each line, so that a cancel need not wait for the end of a long
                // text.
                return !bStop.load();
            });
            parser.ParseWordsEnd();
            ++nDone;
        }
    };
    std::vector<std::thread> aThreads;
    for (unsigned i = 0; i < nWorkers; ++i)
        aThreads.emplace_back(Work);
    for (;;)
    {
        const size_t n = nDone.load();
        // The number is read once and used for both the message and the decision to leave, so the
        // last update shows the full range. It is forced, as the limiter might swallow it.
        const bool bAll = n >= aHandles.size();
        // With all texts done n is one past the last index, hence the clamp. The path shown is
        // that of the text at position n, not necessarily one being read at this moment.
        const std::wstring sMessage =
            progress.Rate(uChars.load()) + tTextPath(pCorpus, aHandles[std::min(n, aHandles.size() - 1)]);
        // Only this thread speaks to the progress reporter; the workers just raise counters. With
        // 3 of 12 texts done the value is 250 of 1000.
        if (!progress.Update(static_cast<unsigned>(n * 1000 / aHandles.size()), sMessage, bAll))
        {
            bStop = true;
            break;
        }
        if (bAll)
            break;
        wxMilliSleep(20);
    }
    // Needed after a cancel too: the workers still use the locals above, and destroying a
    // std::thread that was not joined ends the program.
    for (std::thread& t : aThreads)
        t.join();
    if (bStop)
        return false;

    // Each shard sorted on its own thread, then merged in list order.
    std::vector<std::vector<tWordCount>> aSorted(aShards.size());
    {
        std::atomic<size_t> nShard{0};
        auto Sort = [&]() {
            // Each pass claims the next unsorted shard, so idle threads take over what is left
            // when some shards are larger.
            for (size_t i; (i = nShard++) < aShards.size();)
            {
                std::vector<tWordCount>& v = aSorted[i];
                v.reserve(aShards[i].map.size());
                auto& map = aShards[i].map;
                while (!map.empty())
                {
                    // The key of a map entry is const and could only be copied; taking the node
                    // out lets the word be moved. The map also shrinks as the vector fills, which
                    // keeps the peak memory down.
                    auto node = map.extract(map.begin());
                    v.emplace_back(std::move(node.key()), node.mapped());
                }
                std::sort(v.begin(), v.end(), tWordCountBefore);
            }
        };
        std::vector<std::thread> aSorters;
        for (unsigned i = 0; i < nWorkers; ++i)
            aSorters.emplace_back(Sort);
        for (std::thread& t : aSorters)
            t.join();
    }
    size_t nTotal = 0;
    for (const auto& v : aSorted)
        nTotal += v.size();
    // Texts without a single word, or none that could be read, end as a failure rather than an
    // empty list.
    if (nTotal == 0)
        return false;
    if (!progress.Update(0, L"Sorting ...", true))
        return false;
    std::vector<tWordCount> aAll;
    aAll.reserve(nTotal);
    {
        typedef std::pair<size_t, size_t> tPos;
        // The standard heap keeps its largest element on top. The swapped arguments make that the
        // entry which comes first in list order.
        auto Later = [&](const tPos& a, const tPos& b) {
            return tWordCountBefore(aSorted[b.first][b.second], aSorted[a.first][a.second]);
        };
        std::vector<tPos> heap;
        // The heap holds one position per shard that still has entries, so it never grows beyond
        // the number of shards.
        for (size_t i = 0; i < aSorted.size(); ++i)
            if (!aSorted[i].empty())
                heap.emplace_back(i, 0);
        std::make_heap(heap.begin(), heap.end(), Later);
        while (!heap.empty())
        {
            std::pop_heap(heap.begin(), heap.end(), Later);
            // pop_heap has moved the top position to the back. Its entry is taken and the position
            // advanced; it then goes back into the heap, or is removed once its shard is used up.
            tPos& p = heap.back();
            aAll.push_back(std::move(aSorted[p.first][p.second]));
            if (++p.second < aSorted[p.first].size())
                std::push_heap(heap.begin(), heap.end(), Later);
            else
                heap.pop_back();
        }
    }
    aSorted.clear();
    // The bound of the word counter: past it the rarest words go (the
    // earlier ones first among equal counts) until the lower bound remains.
    const tcWordCounter bounds;
    if (aAll.size() > bounds.m_uMaxWords)
    {
        // Suppose the bound were 10 and the trim size 7, with counts 9, 8, 7, 6, 5, 3, 3, 3, 1, 1,
        // 1. Four must go: the three ones, then the first of the threes, at index 5.
        size_t nRemove = aAll.size() - bounds.m_uTrimTo;
        std::vector<tWordCount> aKept;
        aKept.reserve(bounds.m_uTrimTo);
        // Walk count groups from the rarest.
        size_t nEnd = aAll.size();
        std::vector<std::pair<size_t, size_t>> aDrop;
        while (nRemove > 0 && nEnd > 0)
        {
            // The list is sorted by count, so words of equal count lie side by side and a group is
            // found by stepping back from its end.
            size_t nBegin = nEnd;
            while (nBegin > 0 && aAll[nBegin - 1].second == aAll[nEnd - 1].second)
                --nBegin;
            // Just the last group reached can be dropped in part; the rarer ones go whole.
            const size_t nTake = std::min(nRemove, nEnd - nBegin);
            aDrop.emplace_back(nBegin, nBegin + nTake);
            nRemove -= nTake;
            nEnd = nBegin;
        }
        // Survivors are moved over in their old order, so the list stays sorted without another
        // sort.
        for (size_t i = 0; i < aAll.size(); ++i)
        {
            bool bDropped = false;
            for (const auto& d : aDrop)
                if (i >= d.first && i < d.second)
                    bDropped = true;
            if (!bDropped)
                aKept.push_back(std::move(aAll[i]));
        }
        aAll.swap(aKept);
    }
    unsigned uLast = 0;
    for (size_t i = 0; i < aAll.size(); ++i)
    {
        // Entries arrive in list order, so the end is the right hint for the insertion. The
        // minimum count is applied after the trimming and does not affect which words were dropped
        // there.
        if (aAll[i].second >= uMinCount)
            out.emplace_hint(out.end(), tsWordlistEntry{std::move(aAll[i].first), static_cast<uint32_t>(aAll[i].second)});
        // Reckoned in ten-thousandths but reported when a full percent is passed, about a hundred
        // times in all. Entry 250 of 1000 gives 2500, shown as 250 of the dialog's 1000.
        const unsigned uValue = static_cast<unsigned>((i + 1) * 10000 / aAll.size());
        if (uValue / 100 != uLast / 100)
        {
            uLast = uValue;
            if (!progress.Update(uValue / 10, L"Sorting ...", true))
            {
                // A cancel must not leave half a list behind.
                out.clear();
                return false;
            }
        }
    }
    return true;
}

// Adds to what out already holds, as it is not cleared at the start; a cancel, however, empties it
// entirely. An empty counter counts as success. pProgress is used only when bShowProgress is set.
bool ConvertToSortedWordlist(tcWordCounter& counter, tSortedWordlist& out, bool bShowProgress, unsigned uMinCount,
                             tcProgress* pProgress)
{
    if (counter.m_Words.empty())
        return true;
    std::unique_ptr<tcWordlistProgress> pDialog;
    if (bShowProgress)
        pDialog.reset(new tcWordlistProgress(pProgress, 10000, L"-"));
    const size_t nTotal = counter.m_Words.size();
    size_t nWalked = 0;
    unsigned uLast = 0;
    for (const auto& entry : counter.m_Words)
    {
        ++nWalked;
        if (entry.second >= uMinCount)
            out.insert(tsWordlistEntry{entry.first, static_cast<uint32_t>(entry.second)});
        if (pDialog)
        {
            const unsigned uValue = static_cast<unsigned>(nWalked * 10000 / nTotal);
            // The range here is 10000, so the value is passed on undivided, and at most 10000
            // updates are made however many words there are.
            if (uValue != uLast)
            {
                uLast = uValue;
                if (!pDialog->Update(uValue, L"Sorting ...", true))
                {
                    out.clear();
                    return false;
                }
            }
        }
    }
    return true;
}

// Takes each word over with its count unchanged and without a minimum; the order comes from the
// set itself.
void tWordMapToCountSortedWordSet(const std::map<std::wstring, uint32_t>& in, tSortedWordlist& out)
{
    out.clear();
    for (const auto& entry : in)
        out.insert(tsWordlistEntry{entry.first, entry.second});
}

// Writes one line per word in list order, as in "house,12". The word is not quoted or escaped.
bool tSaveWordlist(const tSortedWordlist& list, const std::wstring& sPath)
{
    vkLog(L"tSaveWordlist");
    // Written beside the target and renamed over it, so that a failed write
    // leaves an earlier list as it was.
    const wxString sTemp = wxString(sPath) + ".part";
    FILE* pFile = tCreateUTF8TextFile(sTemp, false);
    if (!pFile)
        return false;
    bool bOK = true;
    for (const tsWordlistEntry& e : list)
    {
        const std::string s = tToUTF8(e.m_sWord);
        // A failed write is noted and the loop runs on, since the file has to be closed and
        // removed in any case.
        if (std::fprintf(pFile, "%s,%d\n", s.c_str(), static_cast<int>(e.m_uCount)) < 0)
            bOK = false;
    }
    // Buffered output may fail only when it is flushed at closing, so this result decides as well.
    if (tCloseTextFile(pFile) != 0)
        bOK = false;
    // The target is replaced only after each step before has succeeded; otherwise the partial file
    // is removed.
    if (!bOK || !wxRenameFile(sTemp, wxString(sPath), true))
    {
        wxRemoveFile(sTemp);
        return false;
    }
    return true;
}

// A null paTexts means all texts of the corpus. Having no texts is a success with an empty result,
// while a null corpus is a failure. After a cancel out keeps what was counted so far.
bool tGenerateCharlist(CCorpus* pCorpus, tFrequencyMap& out, std::vector<CText*>* paTexts, tcProgress* pProgress)
{
    vkLog(L"tGenerateCharlist");
    out.clear();
    if (!pCorpus)
        return false;
    std::vector<tTEXT_HANDLE> aHandles;
    if (paTexts)
    {
        for (CText* p : *paTexts)
            if (p)
                aHandles.push_back(p->GetHandle());
    }
    else
        aHandles = tAllHandles(pCorpus);
    if (aHandles.empty())
        return true;
    tcWordlistProgress progress(pProgress, 1000, std::wstring(126, L' '));
    // Counted by character first: a map look-up per character is slow.
    std::map<wchar_t, uint64_t> mapChars;
    for (size_t i = 0; i < aHandles.size(); ++i)
    {
        const unsigned uValue = static_cast<unsigned>(i * 1000 / aHandles.size());
        if (!progress.Update(uValue, progress.ReadMessage(tTextPath(pCorpus, aHandles[i]))))
            return false;
        tsReadPosition pos;
        // Line ends count as the line feed that ended the line.
        const bool bGoOn = tReadTextLines(
            pCorpus, aHandles[i],
            [&](const std::wstring& sLine) {
                // Null characters are left out of the count.
                for (wchar_t c : sLine)
                    if (c != 0)
                        ++mapChars[c];
                // The message is built only when the limiter is ready for it, as this runs for
                // each line. pos was brought up to date before the line was passed in.
                return !progress.Due() || progress.Update(uValue, progress.ReadMessage(pos.sPath, &pos), true);
            },
            &pos, &progress);
        // Adds this text's counts to the total; the small map is then cleared so that they are not
        // added again with the next text.
        for (const auto& e : mapChars)
            out[std::wstring(1, e.first)] += e.second;
        mapChars.clear();
        if (!bGoOn)
            return false;
    }
    return true;
}

// Counts runs of n characters inside words, never across a word's edge. An n below 1 is taken as
// 1, null texts are passed over, and no texts at all is a success with an empty result.
bool tGenerateCharNGrams(CCorpus* pCorpus, const std::vector<CText*>& aTexts, tFrequencyMap& out, int n,
                         tcProgress* pProgress)
{
    vkLog(L"tGenerateCharNGrams");
    out.clear();
    if (aTexts.empty() || !pCorpus)
        return true;
    if (n < 1)
        n = 1;
    tcWordlistProgress progress(pProgress, 1000, std::wstring(126, L' '));
    for (size_t i = 0; i < aTexts.size(); ++i)
    {
        if (!aTexts[i])
            continue;
        const tTEXT_HANDLE uHandle = aTexts[i]->GetHandle();
        const unsigned uValue = static_cast<unsigned>(i * 1000 / aTexts.size());
        if (!progress.Update(uValue, progress.ReadMessage(tTextPath(pCorpus, uHandle))))
            return false;
        tsReadPosition pos;
        tcWordParserReceiverDeque receiver;
        tcWordParser parser;
        parser.Start(&receiver, true);
        // Empties the receiver after each line, so the deque does not grow with the text.
        auto TakeWords = [&]() {
            while (!receiver.m_aWords.empty())
            {
                const std::wstring& w = receiver.m_aWords.front();
                const size_t uN = static_cast<size_t>(n);
                // A word shorter than n is counted whole. With n = 3, "house" gives "hou", "ous"
                // and "use", while "at" gives "at".
                if (w.size() < uN)
                    ++out[w];
                else
                    for (size_t p = 0; p + uN <= w.size(); ++p)
                        ++out[w.substr(p, uN)];
                receiver.m_aWords.pop_front();
            }
        };
        const bool bGoOn = tReadTextLines(
            pCorpus, uHandle,
            [&](const std::wstring& sLine) {
                parser.ParseWordsNext(sLine.c_str(), static_cast<unsigned>(sLine.size()));
                TakeWords();
                return !progress.Due() || progress.Update(uValue, progress.ReadMessage(pos.sPath, &pos), true);
            },
            &pos, &progress);
        // Closing the parser can hand over a last word, so the receiver is emptied once more.
        parser.ParseWordsEnd();
        TakeWords();
        if (!bGoOn)
            return false;
    }
    return true;
}

// Adds one text's n-grams to out without clearing it, which the overload for several texts relies
// on to sum them up.
void tGenerateWordNGrams(CCorpus* pCorpus, tTEXT_HANDLE uHandle, tFrequencyMap& out, int n)
{
    // A fresh receiver starts with an empty window, so no n-gram spans two texts.
    tcWordParserReceiverDequeNGramCounter receiver(&out, n);
    tcWordParser parser;
    parser.Start(&receiver, true);
    tReadTextLines(pCorpus, uHandle, [&](const std::wstring& sLine) {
        parser.ParseWordsNext(sLine.c_str(), static_cast<unsigned>(sLine.size()));
        return true;
    });
    parser.ParseWordsEnd();
}

// Cancelling takes effect between texts, since the reading of a single text has no progress of its
// own. After a cancel out holds the counts of the texts done so far.
bool tGenerateWordNGrams(CCorpus* pCorpus, const std::vector<tTEXT_HANDLE>& aHandles, tFrequencyMap& out, int n,
                         tcProgress* pProgress)
{
    vkLog(L"tGenerateWordNGrams");
    out.clear();
    if (aHandles.empty())
        return true;
    tcWordlistProgress progress(pProgress, 1000, std::wstring(126, L' '));
    for (size_t i = 0; i < aHandles.size(); ++i)
    {
        tGenerateWordNGrams(pCorpus, aHandles[i], out, n);
        const std::wstring sMessage =
            std::to_wstring(i + 1) + L" / " + std::to_wstring(aHandles.size()) + std::wstring(46, L' ');
        if (!progress.Update(static_cast<unsigned>(static_cast<double>(i) / aHandles.size() * 1000), sMessage))
            return false;
    }
    return true;
}

// Judges by the MIME type found for the path. A type that matches neither list, an empty one
// included, is not ruled out as text.
bool tIsNonTextFileType(const std::wstring& sPath)
{
    std::wstring s = tGetMIMEType(sPath);
    std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    // Whole families are matched by their beginning, so "image/png" is caught by "image/".
    for (const wchar_t* p : {L"image/", L"video/", L"audio/"})
        if (s.compare(0, std::wcslen(p), p) == 0)
            return true;
    // These must match in full, because other application types may well hold text:
    // "application/xml" gives false.
    for (const wchar_t* p :
         {L"application/zip", L"application/x-gzip", L"application/ogg", L"application/x-7z-compressed",
          L"application/x-tar", L"application/x-rar-compressed", L"application/x-shockwave-flash",
          L"application/octet-stream", L"application/x-msdownload"})
        if (s == p)
            return true;
    return false;
}
