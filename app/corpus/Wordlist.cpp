#include "corpus/Wordlist.h"

#include "foundation/vkAssert.h"
#include "foundation/vkFormat.h"
#include "foundation/vkLog.h"
#include "foundation/vkMIME.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkUtils.h"
#include "languages/vkLocalisation.h"

#include <wx/filefn.h>
#include <wx/string.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

namespace
{
// The reporter the generators use: the caller's, or a dialog of their own.
class tcWordlistProgress
{
public:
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
    }
    // False when the user cancelled.
    bool Update(unsigned uValue, const std::wstring& sMessage, bool bForce = false)
    {
        if (!bForce && !m_p->ShouldUpdate())
            return true;
        return m_p->Update(uValue, sMessage);
    }

private:
    tcProgress* m_p = nullptr;
    std::unique_ptr<tcProgressDialog> m_pOwn;
};

// The handles of the texts, taken one by one under the corpus lock.
std::vector<tTEXT_HANDLE> tAllHandles(CCorpus* pCorpus)
{
    std::vector<tTEXT_HANDLE> a;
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
template <typename tfLine>
bool tReadTextLines(CCorpus* pCorpus, tTEXT_HANDLE uHandle, tfLine fLine)
{
    tcCorpusTextReader reader;
    reader.GetTextAccess(pCorpus, uHandle);
    if (!reader.m_bOK || !reader.m_pTextStream)
        return true;
    std::wstring sLine;
    for (;;)
    {
        wxString s = reader.m_pTextStream->GetLine();
        if (reader.m_pTextStream->LastRead() == 0)
            break;
        sLine.assign(s.wc_str(), s.length());
        sLine += L'\n';
        if (!fLine(sLine))
            return false;
    }
    return true;
}

std::wstring tTextPath(CCorpus* pCorpus, tTEXT_HANDLE uHandle)
{
    pCorpus->Lock();
    CText* p = pCorpus->GetTextByTextHandle(uHandle);
    std::wstring s = p ? p->GetPath() : std::wstring();
    pCorpus->Unlock();
    return s;
}

// Merges sorted maps into one, adding the counts of equal words.
void tMergeWordMaps(std::vector<std::map<std::wstring, uint64_t, std::less<>>>& aMaps,
                    std::map<std::wstring, uint64_t, std::less<>>& out)
{
    out.clear();
    typedef std::map<std::wstring, uint64_t, std::less<>>::iterator tIt;
    std::vector<std::pair<tIt, tIt>> aRanges;
    for (auto& m : aMaps)
        if (!m.empty())
            aRanges.emplace_back(m.begin(), m.end());
    for (;;)
    {
        const std::wstring* pMin = nullptr;
        for (auto& r : aRanges)
            if (r.first != r.second && (!pMin || r.first->first < *pMin))
                pMin = &r.first->first;
        if (!pMin)
            break;
        const std::wstring sWord = *pMin;
        uint64_t uCount = 0;
        for (auto& r : aRanges)
            if (r.first != r.second && r.first->first == sWord)
            {
                uCount += r.first->second;
                ++r.first;
            }
        out.emplace_hint(out.end(), sWord, uCount);
    }
}
} // namespace

void tcWordParserReceiverDeque::GotWord(const wchar_t* sWord)
{
    if (sWord && *sWord)
        m_aWords.emplace_back(sWord);
}

void tcWordParserReceiverDequeNGramCounter::GotWord(const wchar_t* sWord)
{
    tcWordParserReceiverDeque::GotWord(sWord);
    if (tSoftAssert(m_N > 0, __FILE__, __LINE__, "m_N>0", L"tcWordParserReceiverDequeNGramCounter::GotWord"))
        return;
    while (m_aWords.size() > static_cast<size_t>(m_N))
        m_aWords.pop_front();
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

bool tGenerateWordlist(CCorpus* pCorpus, tSortedWordlist& out, unsigned uMinCount, tcProgress* pProgress)
{
    vkLog(L"tGenerateWordlist");
    out.clear();
    if (!pCorpus || pCorpus->GetNumTexts() == 0)
        return false;
    const std::vector<tTEXT_HANDLE> aHandles = tAllHandles(pCorpus);
    tcWordlistProgress progress(pProgress, 1000, std::wstring(126, L' '));

    // Texts are counted in parallel, each worker into its own map; the maps
    // are merged at the end so that the result does not depend on who
    // counted what.
    const unsigned nWorkers =
        std::max(1u, std::min<unsigned>(std::min(8u, std::thread::hardware_concurrency()),
                                        static_cast<unsigned>(aHandles.size())));
    std::vector<std::unique_ptr<tcWordCounter>> aCounters;
    for (unsigned i = 0; i < nWorkers; ++i)
    {
        aCounters.emplace_back(new tcWordCounter());
        aCounters.back()->Reset();
        // Trimming per worker would drop words that are common overall.
        aCounters.back()->m_uMaxWords = static_cast<size_t>(-1);
    }
    std::atomic<size_t> nNext{0}, nDone{0};
    std::atomic<bool> bStop{false};
    std::atomic<uint64_t> uChars{0};
    auto Work = [&](tcWordCounter* pCounter) {
        for (;;)
        {
            const size_t n = nNext++;
            if (n >= aHandles.size() || bStop)
                return;
            pCounter->CountWordsStart(true);
            tReadTextLines(pCorpus, aHandles[n], [&](const std::wstring& sLine) {
                pCounter->CountWordsNext(sLine.c_str(), static_cast<unsigned>(sLine.size()));
                uChars += sLine.size();
                return !bStop.load();
            });
            pCounter->CountWordsEnd();
            ++nDone;
        }
    };
    std::vector<std::thread> aThreads;
    for (unsigned i = 0; i < nWorkers; ++i)
        aThreads.emplace_back(Work, aCounters[i].get());
    tcStopWatch watch;
    watch.Reset();
    watch.Resume();
    for (;;)
    {
        const size_t n = nDone.load();
        const bool bAll = n >= aHandles.size();
        const uint64_t uMs = watch.GetTime();
        std::wstring sMessage;
        if (uMs > 1000)
            sMessage = L"{" + tCommafyIntC(uChars.load() / uMs) + L"KB/s} ";
        const size_t nShown = std::min(n, aHandles.size() - 1);
        sMessage += tTextPath(pCorpus, aHandles[nShown]);
        if (!progress.Update(static_cast<unsigned>(n * 1000 / aHandles.size()), sMessage, bAll))
        {
            bStop = true;
            break;
        }
        if (bAll)
            break;
        wxMilliSleep(20);
    }
    for (std::thread& t : aThreads)
        t.join();
    if (bStop)
        return false;

    tcWordCounter counter;
    counter.Reset();
    std::vector<std::map<std::wstring, uint64_t, std::less<>>> aMaps;
    for (auto& p : aCounters)
    {
        counter.m_uTotalWords += p->m_uTotalWords;
        aMaps.emplace_back(std::move(p->m_Words));
        p.reset();
    }
    tMergeWordMaps(aMaps, counter.m_Words);
    aMaps.clear();
    if (counter.m_Words.size() > counter.m_uMaxWords)
        counter.TrimLeastFrequent();
    if (counter.m_Words.empty())
        return false;
    return ConvertToSortedWordlist(counter, out, true, uMinCount, pProgress);
}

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

void tWordMapToCountSortedWordSet(const std::map<std::wstring, uint32_t>& in, tSortedWordlist& out)
{
    out.clear();
    for (const auto& entry : in)
        out.insert(tsWordlistEntry{entry.first, entry.second});
}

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
        if (std::fprintf(pFile, "%s,%d\n", s.c_str(), static_cast<int>(e.m_uCount)) < 0)
            bOK = false;
    }
    if (tCloseTextFile(pFile) != 0)
        bOK = false;
    if (!bOK || !wxRenameFile(sTemp, wxString(sPath), true))
    {
        wxRemoveFile(sTemp);
        return false;
    }
    return true;
}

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
        const std::wstring sPath = tTextPath(pCorpus, aHandles[i]);
        const unsigned uValue = static_cast<unsigned>(i * 1000 / aHandles.size());
        if (!progress.Update(uValue, sPath))
            return false;
        // Line ends count as the line feed that ended the line.
        const bool bGoOn = tReadTextLines(pCorpus, aHandles[i], [&](const std::wstring& sLine) {
            for (wchar_t c : sLine)
                if (c != 0)
                    ++mapChars[c];
            return progress.Update(uValue, sPath);
        });
        for (const auto& e : mapChars)
            out[std::wstring(1, e.first)] += e.second;
        mapChars.clear();
        if (!bGoOn)
            return false;
    }
    return true;
}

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
        const std::wstring sPath = tTextPath(pCorpus, uHandle);
        const unsigned uValue = static_cast<unsigned>(i * 1000 / aTexts.size());
        if (!progress.Update(uValue, sPath))
            return false;
        tcWordParserReceiverDeque receiver;
        tcWordParser parser;
        parser.Start(&receiver, true);
        auto TakeWords = [&]() {
            while (!receiver.m_aWords.empty())
            {
                const std::wstring& w = receiver.m_aWords.front();
                const size_t uN = static_cast<size_t>(n);
                if (w.size() < uN)
                    ++out[w];
                else
                    for (size_t p = 0; p + uN <= w.size(); ++p)
                        ++out[w.substr(p, uN)];
                receiver.m_aWords.pop_front();
            }
        };
        const bool bGoOn = tReadTextLines(pCorpus, uHandle, [&](const std::wstring& sLine) {
            parser.ParseWordsNext(sLine.c_str(), static_cast<unsigned>(sLine.size()));
            TakeWords();
            return progress.Update(uValue, sPath);
        });
        parser.ParseWordsEnd();
        TakeWords();
        if (!bGoOn)
            return false;
    }
    return true;
}

void tGenerateWordNGrams(CCorpus* pCorpus, tTEXT_HANDLE uHandle, tFrequencyMap& out, int n)
{
    tcWordParserReceiverDequeNGramCounter receiver(&out, n);
    tcWordParser parser;
    parser.Start(&receiver, true);
    tReadTextLines(pCorpus, uHandle, [&](const std::wstring& sLine) {
        parser.ParseWordsNext(sLine.c_str(), static_cast<unsigned>(sLine.size()));
        return true;
    });
    parser.ParseWordsEnd();
}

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

bool tIsNonTextFileType(const std::wstring& sPath)
{
    std::wstring s = tGetMIMEType(sPath);
    std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    for (const wchar_t* p : {L"image/", L"video/", L"audio/"})
        if (s.compare(0, std::wcslen(p), p) == 0)
            return true;
    for (const wchar_t* p :
         {L"application/zip", L"application/x-gzip", L"application/ogg", L"application/x-7z-compressed",
          L"application/x-tar", L"application/x-rar-compressed", L"application/x-shockwave-flash",
          L"application/octet-stream", L"application/x-msdownload"})
        if (s == p)
            return true;
    return false;
}
