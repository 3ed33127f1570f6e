/*
 * Searches the texts of a corpus on a thread of its own and keeps the hits in a sorted queue.
 * Entry takes the texts in turn, builds the expression for each and hands the open text to
 * SearchText, which slides a window over it and passes each match to AddResult. There the hit is
 * sampled, cut into its parts, given its sort keys and placed by InsertLocked. The GUI thread
 * reads and re-sorts the same queue under m_ResultsGuard, which also covers the result order,
 * while kill, pause, errors and progress have guards of their own. TestDestroy is the one place
 * where the worker obeys a kill or a pause.
 */
#include "corpus/CorpusSearchThread.h"

#include "filters/vkWordParser.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkRegEx.h"
#include "languages/vkSort.h"
#include "model/vkSortMethod.h"
#include "languages/vkSortRegistry.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "settings/vkOptions.h"
#include "corpus/vkCorpusKeys.h"
#include "options/vkSortMethods.h"

#include <boost/regex.hpp>
#include <boost/regex/icu.hpp>

#include <wx/string.h>

#include <algorithm>
#include <cstring>
#include <cwctype>

// Settings ------------------------------------------------------------------------

void tCorpusSearchSetupOptions()
{
    tcOptions* pOptions = tGetOptions();
    for (const tsSettingKey* pKey : {&SK_Corpus_Search_CaseSensitive, &SK_Corpus_Search_WholeWordOnlyBoundaryTags,
                                     &SK_Corpus_Search_MaxResults, &SK_Corpus_Search_SampleEveryNthResult})
        tDeclareSetting(*pOptions, *pKey);
}

void tReadCorpusSearchOptions(tsCorpusSearchOptions& options)
{
    tcOptions* pOptions = tGetOptions();
    const std::wstring sPath = L"/Corpus/Search";
    // The fallback values here equal the member defaults of tsCorpusSearchOptions; keep the two in
    // step.
    options.m_bCaseSensitive = pOptions->GetBool(sPath, L"CaseSensitive", false);
    options.m_bWholeWordOnly = pOptions->GetBool(sPath, L"WholeWordOnlyBoundaryTags", true);
    options.m_nMaxResults = static_cast<int32_t>(pOptions->GetInt(sPath, L"MaxResults", 10000));
    options.m_nSampleEveryNth = static_cast<int32_t>(pOptions->GetInt(sPath, L"SampleEveryNthResult", 1));
    // The unsigned cast lets one comparison catch negative values too: -1 becomes 4294967295 and
    // ends up as 100000000. Zero passes here and is raised to 1 by the worker's constructor.
    if (static_cast<uint32_t>(options.m_nMaxResults) > 100000000u)
        options.m_nMaxResults = 100000000;
    // The value is a divisor in AddResult. Negative values pass here and are raised to 1 by the
    // worker's constructor.
    if (options.m_nSampleEveryNth == 0)
        options.m_nSampleEveryNth = 1;
}

// Result order --------------------------------------------------------------------

std::wstring tGetCorpusSortColumnTitle(int nColumn)
{
    static const wchar_t* const asTitles[] = {
        L"Search Term Match",
        L"(B1) Word Before Search Term",
        L"(B2) 2nd Word Before Search Term",
        L"(B3) 3rd Word Before Search Term",
        L"(B4) 4th Word Before Search Term",
        L"(A1) Word After Search Term",
        L"(A2) 2nd Word After Search Term",
        L"(A3) 3rd Word After Search Term",
        L"(A4) 4th Word After Search Term",
        L"Source",
    };
    // The column numbers are also the indexes into tKeys: 0 is the match, 1 to 4 the words before
    // it, 5 to 8 the words after it and 9 the source.
    if (nColumn < 0 || nColumn > 9)
        return L"?";
    return asTitles[nColumn];
}

namespace
{
// A copy of the section's sort object; null when the section has none or its
// sort runs document code (a script sort shares one interpreter with the
// GUI thread and is not copied).
tcSort* tCopySectionSort(CCorpus* pCorpus)
{
    if (!pCorpus || !pCorpus->m_pSection || !g_pSortRegistry)
        return nullptr;
    tcLanguage* pLanguage = tGetNodeLanguage(pCorpus->m_pSection);
    if (!pLanguage || !pLanguage->HasComparer())
        return nullptr;
    tcSortMethod* pMethod = pLanguage->GetSectionSortMethod();
    const _tGUID idLua = tSortGUIDFromHex(g_sSortGUIDLua);
    if (std::memcmp(&pMethod->GetID(), &idLua, sizeof(_tGUID)) == 0)
        return nullptr;
    // The caller owns the new object; tcCorpusResultOrder deletes it.
    tcSort* pSort = g_pSortRegistry->AllocateSortMethod(pMethod->GetID());
    if (!pSort)
        return nullptr;
    // A new sort object knows only its method; the configuration of the section's sort has to be
    // given to it before the first comparison.
    pSort->InitializeSort(pMethod->GetCfgData(), pMethod->GetCfgSize());
    return pSort;
}

// Lowers one character at a time, so the length never changes.
std::wstring tLowerKey(const std::wstring& s)
{
    std::wstring out(s);
    for (wchar_t& c : out)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return out;
}
} // namespace

tcCorpusResultOrder::tcCorpusResultOrder(CCorpus* pCorpus)
{
    TakeSortOrder(pCorpus);
    m_pSort = tCopySectionSort(pCorpus);
}

tcCorpusResultOrder::~tcCorpusResultOrder() { delete m_pSort; }

void tcCorpusResultOrder::TakeSortOrder(CCorpus* pCorpus)
{
    m_aColumns.clear();
    if (pCorpus)
        m_aColumns = pCorpus->GetSortOrder();
}

void tcCorpusResultOrder::TakeSort(CCorpus* pCorpus)
{
    // Keys made before this call may not suit the new sort, because MakeKeys lowers them only when
    // there is none. Stored keys have to be made again, as ResortResults does.
    delete m_pSort;
    m_pSort = tCopySectionSort(pCorpus);
}

void tcCorpusResultOrder::MakeKeys(const tsCorpusSearchResult& r, tKeys& keys) const
{
    // Only the columns in use are filled; the others stay empty.
    std::array<bool, 10> abUsed{};
    // Numbers outside 0 to 9 are passed over here, since they would index beyond the array;
    // NotBefore reports them.
    for (int n : m_aColumns)
        if (n >= 0 && n <= 9)
            abUsed[static_cast<size_t>(n)] = true;
    if (abUsed[0])
        keys[0] = r.m_sMatch;
    if (abUsed[9])
        keys[9] = r.m_sSource;
    // Column n asks for the nth word counted back from the match, so column 1 is its nearest
    // neighbour.
    for (int n = 1; n <= 4; ++n)
        if (abUsed[static_cast<size_t>(n)])
            keys[static_cast<size_t>(n)] = tGetNthWordFromEnd(wxString(r.m_sBefore), n).ToStdWstring();
    // Columns 5 to 8 ask for words 1 to 4 of the text after the match: column 7 gives 7 - 4, the
    // third word.
    for (int n = 5; n <= 8; ++n)
        if (abUsed[static_cast<size_t>(n)])
            keys[static_cast<size_t>(n)] = tGetNthWord(wxString(r.m_sAfter), n - 4).ToStdWstring();
    // Lowering the keys once here lets Cmp use a plain comparison for each pair and still ignore
    // case. With a sort object the keys keep their case and the object decides.
    if (!m_pSort)
        for (int n = 0; n <= 9; ++n)
            if (abUsed[static_cast<size_t>(n)])
                keys[static_cast<size_t>(n)] = tLowerKey(keys[static_cast<size_t>(n)]);
}

int tcCorpusResultOrder::Cmp(const std::wstring& a, const std::wstring& b) const
{
    if (m_pSort)
        return m_pSort->Cmp(a.c_str(), b.c_str());
    return a.compare(b);
}

// The first column whose keys differ decides. With columns 1 and 0, two results that both follow
// "the" are compared by their match, so "cat" against "dog" answers false. Results equal in all
// columns answer true both ways round, and so does any pair when there are no columns;
// InsertLocked relies on this to keep equal results in arrival order.
bool tcCorpusResultOrder::NotBefore(const tKeys& a, const tKeys& b) const
{
    for (int n : m_aColumns)
    {
        if (n < 0 || n > 9)
        {
            tSoftAssert(false, __FILE__, __LINE__, "0", L"CompareResults");
            continue;
        }
        const int r = Cmp(a[static_cast<size_t>(n)], b[static_cast<size_t>(n)]);
        if (r > 0)
            return true;
        if (r < 0)
            return false;
    }
    return true;
}

bool CompareResults(CCorpus* pCorpus, const tsCorpusSearchResult& a, const tsCorpusSearchResult& b)
{
    // Each call copies the section's sort and makes both sets of keys, which is costly for sorting
    // many results; the worker compares stored keys instead.
    tcCorpusResultOrder order(pCorpus);
    tcCorpusResultOrder::tKeys ka, kb;
    order.MakeKeys(a, ka);
    order.MakeKeys(b, kb);
    return order.NotBefore(ka, kb);
}

// The worker ----------------------------------------------------------------------

namespace
{
// A query of ASCII letters and digits alone is a plain word: every match
// of its expression spells it. The word as the text must hold it (lower
// case unless case counts), or empty for any other query.
std::string tCorpLiteralWord(const std::wstring& sQuery, bool bCaseSensitive)
{
    // "Cat7" gives "cat7" when case does not count, while "c.t" gives an empty string at the dot.
    // An empty result tells Entry to skip the quick test and search the text.
    std::string s;
    for (wchar_t c : sQuery)
    {
        const bool bUpper = c >= L'A' && c <= L'Z';
        if (!bUpper && !(c >= L'a' && c <= L'z') && !(c >= L'0' && c <= L'9'))
            return std::string();
        s += static_cast<char>(bUpper && !bCaseSensitive ? c + (L'a' - L'A') : c);
    }
    return s;
}
} // namespace

// Wrapping the expression in a struct lets the header declare it by name alone, without including
// Boost.
struct tsCorpusRegEx
{
    boost::u32regex re;
};

// Runs on the thread that creates the worker, so the sort columns and the section's sort are
// copied there and not on the worker thread.
CCorpusSearchThread::CCorpusSearchThread(CCorpus* pCorpus, const std::wstring& sQuery, tcNode* pEntry,
                                         const tsCorpusSearchOptions& options)
    : wxThread(wxTHREAD_JOINABLE), m_Options(options), m_pCorpus(pCorpus), m_paResults(nullptr),
      m_pOrder(new tcCorpusResultOrder(pCorpus)), m_sQuery(sQuery), m_pEntry(pEntry)
{
    tDebugContextEnter("CorpusSearchThread");
    {
        std::lock_guard<std::mutex> lock(m_ResultsGuard);
        m_paResults = new std::deque<std::unique_ptr<tsStored>>();
    }
    // Both values are divisors later, the sample step in AddResult and the limit in Entry, so
    // neither may be below 1.
    m_nSampleEvery = options.m_nSampleEveryNth < 1 ? 1 : options.m_nSampleEveryNth;
    m_nMaxResults = options.m_nMaxResults < 1 ? 1 : options.m_nMaxResults;
}

// The thread must have been joined, or never have run, before this: the queue and the entry are
// deleted here, and a running Entry uses both.
CCorpusSearchThread::~CCorpusSearchThread()
{
    {
        std::lock_guard<std::mutex> lock(m_ResultsGuard);
        delete m_paResults;
        m_paResults = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(m_EntryGuard);
        delete m_pEntry;
        m_pEntry = nullptr;
    }
    tDebugContextLeave("CorpusSearchThread");
}

bool CCorpusSearchThread::TestDestroy()
{
    // The guard is released before logging, which takes m_QueryGuard through GetQuery; a caller of
    // TestDestroy must therefore not hold m_QueryGuard.
    auto Killed = [this]() {
        bool bKill;
        {
            std::lock_guard<std::mutex> lock(m_KillGuard);
            bKill = m_bKill;
        }
        if (bKill)
            vkLog(L"CorpusThread:Exiting thread KILL [%s][this=%s]", GetQuery().c_str(),
                  tPointerToStringHex(this).c_str());
        return bKill;
    };
    // Only the flags of SetKill and SetPause count here. The base class's own test is not called,
    // so wxThread's Delete and Pause would go unnoticed.
    if (Killed())
        return true;
    bool bWasPaused = false;
    for (;;)
    {
        {
            // The guard is held for the look alone and not during the sleep, so SetPause can get
            // in. The worker goes on up to 100 ms after the pause is lifted.
            std::lock_guard<std::mutex> lock(m_PauseGuard);
            if (!m_bPause)
                break;
        }
        bWasPaused = true;
        wxMilliSleep(100);
    }
    // A kill given while paused takes effect as soon as the pause ends.
    return bWasPaused && Killed();
}

void CCorpusSearchThread::AddError(const std::wstring& s)
{
    std::lock_guard<std::mutex> lock(m_ErrorsGuard);
    m_aErrors.push_back(s);
}

void CCorpusSearchThread::SetProgressValue(int32_t n)
{
    std::lock_guard<std::mutex> lock(m_ValueGuard);
    m_nProgressValue = n;
}

wxThread::ExitCode CCorpusSearchThread::Entry()
{
    // Sets m_bEnded on every way out of Entry. Being declared first it is destroyed last, so the
    // expression and the reader are already gone when HasEnded answers true.
    struct tsEndMark
    {
        std::atomic<bool>& b;
        ~tsEndMark() { b = true; }
    } endMark{m_bEnded};

    {
        std::lock_guard<std::mutex> lock(m_RangeGuard);
        const unsigned nTexts = m_pCorpus->GetNumTexts();
        // Each text counts 1000 steps. With 20 texts and a limit of 10000 results the range is
        // 20000 and each result is worth 2 steps. If the limit is larger than the range the
        // division gives 0, and results do not move the progress.
        m_nProgressRange = static_cast<int32_t>(nTexts * 1000);
        m_nProgressPerResult = m_nProgressRange / m_nMaxResults;
        m_nSampleCounter = 0;
    }
    unsigned i = 0;
    std::unique_ptr<tsCorpusRegEx> pRegEx;
    std::wstring sCompiled;
    for (;;)
    {
        // The number of texts is asked for again on each turn, while the progress range stays as
        // it was at the start.
        if (i >= m_pCorpus->GetNumTexts())
        {
            vkLog(L"Corpus:Exiting Thread  END[%s]", GetQuery().c_str());
            return nullptr;
        }
        if (TestDestroy())
            return nullptr;
        tTEXT_HANDLE uHandle = 0;
        std::wstring sPath;
        // The corpus stays locked only while the handle and the path are copied; the long search
        // of the text then runs without the lock.
        m_pCorpus->Lock();
        CText* pText = m_pCorpus->GetText(i);
        if (pText)
        {
            uHandle = pText->GetHandle();
            sPath = pText->GetPath();
        }
        m_pCorpus->Unlock();
        if (!pText)
            continue;

        tcCorpusTextReader reader;
        reader.GetTextAccess(m_pCorpus, uHandle);
        if (!reader.m_bOK)
        {
            // A text that cannot be opened does not end the search: its messages are queued for
            // TakeErrors and the next text follows.
            for (const std::wstring& s : reader.m_aErrors)
                AddError(s);
            ++i;
            continue;
        }
        if (!reader.m_pTextStream)
        {
            ++i;
            continue;
        }

        std::wstring sPattern;
        std::string sWord;
        {
            // This is the one place that holds both guards. Code that needs both must take them in
            // this order, or the two threads could block each other.
            std::lock_guard<std::mutex> lockQuery(m_QueryGuard);
            std::lock_guard<std::mutex> lockEntry(m_EntryGuard);
            // The tag pattern is asked for per text, by its path, which is why the expression is
            // built anew for each one.
            const std::wstring sPOS = tGetPOSTagPattern(sPath, m_pEntry);
            // For the query run without tags this gives (\b)run(\b), which finds "run" but not
            // "running".
            sPattern = m_Options.m_bWholeWordOnly ? L"(\\b)" + m_sQuery + sPOS + L"(\\b)" : m_sQuery + sPOS;
            // With a tag pattern a match is more than the bare word, so the quick test is used
            // only without one.
            if (sPOS.empty())
                sWord = tCorpLiteralWord(m_sQuery, m_Options.m_bCaseSensitive);
        }
        // A dot stands for one character of a word.
        std::wstring sExpanded;
        // The query c.t thus finds "cat" and "cut", but not "c t" or "c-t".
        for (wchar_t c : sPattern)
            if (c == L'.')
                sExpanded += L"[^[:space:]|[:punct:]]";
            else
                sExpanded += c;

        // The pattern changes only with a text's tags; compile it once.
        if (!pRegEx || sExpanded != sCompiled)
        {
            pRegEx.reset(new tsCorpusRegEx());
            sCompiled = sExpanded;
            try
            {
                boost::regex_constants::syntax_option_type flags = boost::regex_constants::perl;
                if (!m_Options.m_bCaseSensitive)
                    flags = static_cast<boost::regex_constants::syntax_option_type>(flags |
                                                                                    boost::regex_constants::icase);
                pRegEx->re = boost::make_u32regex(sExpanded.begin(), sExpanded.end(), flags);
            }
            catch (const boost::regex_error& e)
            {
                // A pattern that does not compile ends the whole run, not just this text. The
                // message waits in the queue until the GUI thread fetches it.
                AddError(tGetBoostRegExError(static_cast<int>(e.code()), static_cast<int>(e.position())));
                return nullptr;
            }
            catch (...)
            {
                AddError(L"Invalid regular expression");
                return nullptr;
            }
        }

        // A plain word that the text cannot hold: no hits, nothing to decode.
        const bool bMayHold = sWord.empty() || reader.m_pTextStream->MayHoldWord(sWord, m_Options.m_bCaseSensitive);
        // When the quick test rules the text out, SearchText is not called and the run goes on;
        // only a false from SearchText itself, for a kill or the limit, ends it.
        if (bMayHold && !SearchText(reader, *pRegEx, uHandle, static_cast<int>(i)))
            return nullptr;

        int32_t nResults;
        {
            std::lock_guard<std::mutex> lock(m_ResultsGuard);
            nResults = static_cast<int32_t>(m_paResults->size());
        }
        ++i;
        // The larger of the two measures counts. After 3 of 20 texts with 4000 results worth 2
        // steps each, the value is 8000 and not 3000.
        SetProgressValue(std::max(static_cast<int32_t>(i * 1000), nResults * m_nProgressPerResult));
    }
}

namespace
{
// Text is searched in windows of about this many characters: each search
// step costs a call into the engine, so lines are gathered first.
const size_t s_nCorpSearchChunk = 32768;
// A match that could still grow is followed at most this far before it is
// taken as it stands.
const size_t s_nCorpMaxPending = 65536;
} // namespace

// T is a sliding window over the text and P the index in T where the next search starts. Each turn
// fills the window, drops what lies well behind P, searches from P and then either stores a hit,
// asks for more text or moves on. True means that the text is finished.
bool CCorpusSearchThread::SearchText(tcCorpusTextReader& reader, const tsCorpusRegEx& re, tTEXT_HANDLE uHandle,
                                     int nText)
{
    tcCorpusTextStream* pStream = reader.m_pTextStream;
    std::wstring T;
    T.reserve(3000);
    size_t P = 0;
    bool bEnded = false;
    const int32_t nBase = nText * 1000;
    auto ReadLine = [&]() -> bool {
        if (bEnded)
            return false;
        // Straight into the window: a line of its own would be one more
        // copy of every character.
        const size_t n = T.size();
        // The space stands for the line break: it keeps the last word of one line apart from the
        // first of the next and lets a phrase match across them. If there is no further line it is
        // taken off again.
        T += L' ';
        if (!pStream->AppendLine(T))
        {
            T.resize(n);
            bEnded = true;
            return false;
        }
        return true;
    };
    // Sets the progress to the full range, as no more texts will be searched, and answers false so
    // that the caller can return it directly.
    auto LimitHit = [&]() {
        SetProgressValue(static_cast<int32_t>(m_pCorpus->GetNumTexts() * 1000));
        vkLog(L"Corpus:Exiting Thread CORPUS LIMIT HIT[%d] [%s]", m_nMaxResults, GetQuery().c_str());
        return false;
    };

    for (;;)
    {
        while (!bEnded && T.size() < P + s_nCorpSearchChunk)
            ReadLine();
        // Waiting until P is past 1150 means that at least 1000 characters go at a time, not a few
        // after each hit. A P of 1151 drops 1001 and leaves P at 150. The kill and pause test sits
        // here too, so a long text is interrupted between windows.
        if (P > 1150)
        {
            int32_t nResults;
            {
                std::lock_guard<std::mutex> lock(m_ResultsGuard);
                nResults = static_cast<int32_t>(m_paResults->size());
            }
            // Within a text the progress moves only when the results are ahead of the texts
            // already finished.
            if (nResults * m_nProgressPerResult > nBase)
                SetProgressValue(nResults * m_nProgressPerResult);
            if (TestDestroy())
                return false;
            // Keep the left context of the next hit.
            const size_t nDrop = P - 150;
            T.erase(0, nDrop);
            P -= nDrop;
        }
        // P can lie one past the end after an empty match there. Going on would start the search
        // beyond the buffer and make T.size() - P wrap round.
        if (P >= T.size())
        {
            if (bEnded)
                return true;
            continue;
        }

        const wchar_t* pBegin = T.data();
        const wchar_t* pEnd = T.data() + T.size();
        const bool bMayGrow = !bEnded && T.size() - P < s_nCorpMaxPending;
        boost::match_flag_type flags = boost::match_default;
        // With this flag the engine also reports a match that has begun but runs into the end of
        // the window.
        if (bMayGrow)
            flags |= boost::match_partial;
        // Tells the engine that the character before P may be looked at. Without it a search that
        // starts at the "cat" of "concat" would see a word boundary there.
        if (P > 0)
            flags |= boost::match_prev_avail;
        boost::match_results<const wchar_t*> m;
        bool bFound = false;
        try
        {
            bFound = boost::u32regex_search(pBegin + P, pEnd, m, re.re, flags);
        }
        catch (...)
        {
            // The engine gave up on this stretch (too complex): nothing here.
            bFound = false;
        }
        if (!bFound)
        {
            // While partial matches are asked for, finding nothing means that not even the start
            // of a match lies in the window, so all of it can be passed over. A stretch that the
            // engine gave up on is passed over in the same way.
            if (bEnded)
                return true;
            P = T.size();
            continue;
        }
        // Kept as offsets because ReadLine may move the buffer of T, after which pBegin and the
        // pointers in m are no longer valid.
        const size_t Y = static_cast<size_t>(m[0].first - pBegin);
        const size_t E = static_cast<size_t>(m[0].second - pBegin);
        if (bMayGrow && (!m[0].matched || E >= T.size()))
        {
            // More text may change this match or its word boundary.
            P = Y;
            // If this read finds the end of the text, bMayGrow is false on the next turn and the
            // match is judged as it stands.
            ReadLine();
            continue;
        }
        // Gathers the right context, up to 150 characters, which may lie in lines not read yet.
        while (!bEnded && T.size() < E + 150)
            ReadLine();
        // A match at 500 to 505 gives a snippet from 350 to 655 with offset 150 and length 5; one
        // at 40 to 45 starts the snippet at 0 with offset 40.
        const size_t S = Y > 150 ? Y - 150 : 0;
        const size_t nStop = std::min(T.size(), E + 150);
        if (!AddResult(T.substr(S, nStop - S), static_cast<int32_t>(Y - S), static_cast<int32_t>(E - Y), uHandle,
                       reader.m_sPath, reader.m_bRightToLeft))
            return LimitHit();
        // Adjacent hits are all found; an empty match moves on by one.
        P = E > Y ? E : E + 1;
    }
}

bool CCorpusSearchThread::AddResult(const std::wstring& sSnippet, int32_t nOffset, int32_t nLength,
                                    tTEXT_HANDLE uHandle, const std::wstring& sSource, bool bRightToLeft)
{
    std::lock_guard<std::mutex> lock(m_ResultsGuard);
    // Tested before sampling, so the run ends at the first hit after the queue is full, even if
    // sampling would have left that hit out.
    if (static_cast<int32_t>(m_paResults->size()) >= m_nMaxResults)
        return false;
    ++m_nSampleCounter;
    // The counter runs on across texts: with a step of 3, hits 3, 6 and 9 of the whole search are
    // stored.
    if (m_nSampleCounter % m_nSampleEvery != 0)
        return true;
    {
        // m_ChangedGuard is taken inside m_ResultsGuard, as in ResortResults; keep this order. A
        // reader that sees the mark early still waits for m_ResultsGuard and then finds the new
        // record.
        std::lock_guard<std::mutex> lockChanged(m_ChangedGuard);
        m_bResultsChanged = true;
    }
    std::unique_ptr<tsStored> pStored(new tsStored());
    tsCorpusSearchResult& r = pStored->r;
    r.m_sBefore = sSnippet.substr(0, static_cast<size_t>(nOffset));
    r.m_sMatch = sSnippet.substr(static_cast<size_t>(nOffset), static_cast<size_t>(nLength));
    r.m_sAfter = sSnippet.substr(static_cast<size_t>(nOffset + nLength));
    r.m_nOffset = nOffset;
    r.m_nLength = nLength;
    r.m_uTextHandle = uHandle;
    // Stays with the record through later sorting, so it need not equal the row.
    r.m_nIndex = static_cast<int32_t>(m_paResults->size());
    r.m_bRightToLeft = bRightToLeft;
    r.m_sSource = sSource;
    // Only a source ending in ".pos", in lower case, has its tags stripped. The offset and length
    // set above go on describing the snippet with its tags.
    const size_t nDot = sSource.rfind(L'.');
    if (nDot != std::wstring::npos && sSource.compare(nDot + 1, std::wstring::npos, L"pos") == 0)
    {
        wxString s(r.m_sBefore);
        tStripPOSTags(s);
        r.m_sBefore = s.ToStdWstring();
        s = r.m_sAfter;
        tStripPOSTags(s);
        r.m_sAfter = s.ToStdWstring();
        s = r.m_sMatch;
        tStripPOSTags(s);
        r.m_sMatch = s.ToStdWstring();
    }
    // The keys are made after the stripping, so tags do not take part in the sort.
    m_pOrder->MakeKeys(r, pStored->keys);
    InsertLocked(std::move(pStored));
    return true;
}

// The caller must hold m_ResultsGuard, which is not recursive and so cannot be taken again here.
// The queue must already be sorted under the present order, since the binary search depends on it.
void CCorpusSearchThread::InsertLocked(std::unique_ptr<tsStored> pStored)
{
    std::deque<std::unique_ptr<tsStored>>& q = *m_paResults;
    const tcCorpusResultOrder& order = *m_pOrder;
    // x is before y when NotBefore(x, y) is false.
    auto Before = [&](const tsStored& x, const tsStored& y) { return !order.NotBefore(x.keys, y.keys); };
    // Trying the end first makes results that arrive in order, or without any sort columns, cost a
    // single comparison.
    if (q.empty() || !Before(*pStored, *q.back()))
    {
        q.push_back(std::move(pStored));
        return;
    }
    // Only a record truly before the first goes in front, so that equal
    // records stay in arrival order.
    if (Before(*pStored, *q.front()))
    {
        q.push_front(std::move(pStored));
        return;
    }
    // After the last record that the new one is not before.
    auto it = std::upper_bound(q.begin(), q.end(), pStored, [&](const std::unique_ptr<tsStored>& a,
                                                                const std::unique_ptr<tsStored>& b) {
        return Before(*a, *b);
    });
    // With keys a, c, c, e a new c goes in at index 3, behind its equals.
    q.insert(it, std::move(pStored));
}

void CCorpusSearchThread::InsertResultSorted(tsCorpusSearchResult&& result)
{
    // Neither the limit nor the sampling applies on this path, m_nIndex stays as the caller set
    // it, and the change mark is left to MarkChanged.
    std::lock_guard<std::mutex> lock(m_ResultsGuard);
    std::unique_ptr<tsStored> pStored(new tsStored());
    pStored->r = std::move(result);
    m_pOrder->MakeKeys(pStored->r, pStored->keys);
    InsertLocked(std::move(pStored));
}

void CCorpusSearchThread::ResortResults()
{
    // Held to the end, so no reader sees the queue half filled and no hit is added with keys of
    // the old order.
    std::lock_guard<std::mutex> lock(m_ResultsGuard);
    // The section's sort may have changed as well as the columns.
    m_pOrder->TakeSortOrder(m_pCorpus);
    m_pOrder->TakeSort(m_pCorpus);
    std::deque<std::unique_ptr<tsStored>> old;
    old.swap(*m_paResults);
    // All keys are made again, because other columns may be in use now. Records go back in their
    // previous sequence, so those equal under the new columns keep the order of the sort before.
    for (std::unique_ptr<tsStored>& p : old)
    {
        m_pOrder->MakeKeys(p->r, p->keys);
        InsertLocked(std::move(p));
    }
    std::lock_guard<std::mutex> lockChanged(m_ChangedGuard);
    m_bResultsChanged = true;
}

size_t CCorpusSearchThread::GetNumResults()
{
    std::lock_guard<std::mutex> lock(m_ResultsGuard);
    return m_paResults->size();
}

bool CCorpusSearchThread::GetResult(int32_t nIndex, tsCorpusSearchResult& out)
{
    std::lock_guard<std::mutex> lock(m_ResultsGuard);
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_paResults->size())
        return false;
    // The record is copied out under the guard, so the caller's copy stays valid through later
    // inserts and sorts. On a bad index out is left untouched.
    out = (*m_paResults)[static_cast<size_t>(nIndex)]->r;
    return true;
}

std::wstring CCorpusSearchThread::GetCellText(int nRow, int nCol)
{
    std::lock_guard<std::mutex> lock(m_ResultsGuard);
    // The row is checked first: a row that does not exist gives an empty cell whatever the column,
    // while a bad column in a real row gives "?".
    if (nRow < 0 || static_cast<size_t>(nRow) >= m_paResults->size())
        return std::wstring();
    if (nCol > 3 || nCol < 0)
        return L"?";
    const tsCorpusSearchResult& r = (*m_paResults)[static_cast<size_t>(nRow)]->r;
    if (nCol == 3)
        return r.m_sSource;
    if (!r.m_bRightToLeft)
        return nCol == 0 ? r.m_sBefore : nCol == 1 ? r.m_sMatch : r.m_sAfter;
    // The before part stays on the right of the match on screen.
    const wchar_t cRLO = 0x202E;
    // U+202E makes the text display from right to left. Only the cell text swaps sides: the stored
    // record, and so GetResult and the sort keys, keep before and after in reading order.
    return std::wstring(1, cRLO) + (nCol == 0 ? r.m_sAfter : nCol == 1 ? r.m_sMatch : r.m_sBefore);
}

bool CCorpusSearchThread::TakeResultsChanged()
{
    // Reading and clearing happen under one lock, so a change marked in between is not lost but
    // shows at the next call.
    std::lock_guard<std::mutex> lock(m_ChangedGuard);
    const bool b = m_bResultsChanged;
    m_bResultsChanged = false;
    return b;
}

void CCorpusSearchThread::MarkChanged()
{
    std::lock_guard<std::mutex> lock(m_ChangedGuard);
    m_bResultsChanged = true;
}

bool CCorpusSearchThread::IsQuery(const std::wstring& sQuery)
{
    std::lock_guard<std::mutex> lock(m_QueryGuard);
    return m_sQuery == sQuery;
}

std::wstring CCorpusSearchThread::GetQuery()
{
    std::lock_guard<std::mutex> lock(m_QueryGuard);
    return m_sQuery;
}

tcNode* CCorpusSearchThread::GetEntry()
{
    // The guard covers only the reading of the pointer; the entry stays the worker's and is
    // deleted with it.
    std::lock_guard<std::mutex> lock(m_EntryGuard);
    return m_pEntry;
}

void CCorpusSearchThread::SetKill(bool b)
{
    // Takes effect at the worker's next TestDestroy; a paused worker also needs SetPause(false).
    std::lock_guard<std::mutex> lock(m_KillGuard);
    m_bKill = b;
}

void CCorpusSearchThread::SetPause(bool b)
{
    std::lock_guard<std::mutex> lock(m_PauseGuard);
    m_bPause = b;
}

bool CCorpusSearchThread::GetPause()
{
    std::lock_guard<std::mutex> lock(m_PauseGuard);
    return m_bPause;
}

int32_t CCorpusSearchThread::GetProgressRange()
{
    std::lock_guard<std::mutex> lock(m_RangeGuard);
    return m_nProgressRange;
}

int32_t CCorpusSearchThread::GetProgressValue()
{
    std::lock_guard<std::mutex> lock(m_ValueGuard);
    return m_nProgressValue;
}

std::vector<std::wstring> CCorpusSearchThread::TakeErrors()
{
    std::lock_guard<std::mutex> lock(m_ErrorsGuard);
    std::vector<std::wstring> a;
    // The swap empties the queue, so each message is handed out once, and the guard is held only
    // briefly.
    a.swap(m_aErrors);
    return a;
}
