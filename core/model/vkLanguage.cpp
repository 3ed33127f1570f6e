#include "model/vkLanguage.h"

#include "foundation/vkAssert.h"
#include "foundation/vkLog.h"
#include "foundation/vkReadersWriter.h"
#include "foundation/vkURL.h"
#include "languages/vkSort.h"
#include "model/vkSortMethod.h"
#include "model/vkAttribute.h"
#include "model/vkCheckoutController.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkRefCache.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cwchar>

tcLanguage* gCurrentSortSection = nullptr;
unsigned gSortRun = 0;
unsigned gSortRunGaveUp = 0;
tcEntry* gCurrentSortCmp1 = nullptr;
tcEntry* gCurrentSortCmp2 = nullptr;

namespace
{
enum : unsigned
{
    ATTRID_NAME = 1,
    ATTRID_OPTIONS = 2,
    ATTRID_QUICKLINKS = 4,
    ATTRID_SEARCHSCRIPT = 9000,
    ATTRID_CLICKSCRIPT = 9001
};

// Inline markup codes are dropped, "%%" stands for one '%', any other '%'
// stays with what follows it.
std::wstring tStripLemmaMarkup(const wchar_t* s)
{
    std::wstring out;
    if (!s)
        return out;
    for (const wchar_t* p = s; *p; ++p)
    {
        if (*p != L'%' || !p[1])
        {
            out += *p;
            continue;
        }
        wchar_t c = p[1];
        if (std::wcschr(L"BIbiklnrsu", c))
            ++p;
        else if (c == L'%')
        {
            out += L'%';
            ++p;
        }
        else
        {
            out += L'%';
            out += c;
            ++p;
        }
    }
    return out;
}

// Equality of two lemma signs with markup ignored, for sections without a
// comparer.
bool tPlainLemmaEqual(const wchar_t* a, const wchar_t* b)
{
    if (!a || !b)
        return !a && !b;
    if (!std::wcschr(a, L'%') && !std::wcschr(b, L'%'))
        return std::wcscmp(a, b) == 0;
    return tStripLemmaMarkup(a) == tStripLemmaMarkup(b);
}

tcEntry* tAsEntry(tcNode* pNode)
{
    return pNode && pNode->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(pNode) : nullptr;
}

// The homonym number as ordering sees it: 0 without attribute 6.
unsigned tHomKey(tcEntry* e) { return e && e->HasHomNumAttribute() ? static_cast<unsigned>(e->GetHomNum()) : 0; }

// Reads lemma signs of many entries: the definition of attribute 1 is looked
// up once per element type rather than at every read.
class tcLemmaReader
{
public:
    // The lemma sign as display text, markup removed when it has any; tmp
    // holds the text when it is not the stored one.
    const wchar_t* Get(tcNode* pNode, std::wstring& tmp)
    {
        const wchar_t* s = Raw(pNode, tmp);
        if (!std::wcschr(s, L'%'))
            return s;
        tmp = tStripLemmaMarkup(s);
        return tmp.c_str();
    }
    const wchar_t* Raw(tcNode* pNode, std::wstring& tmp)
    {
        tcEntry* e = tAsEntry(pNode);
        if (!e)
            return L"";
        const tcElement* pElement = e->GetElement();
        if (pElement != m_pElement || !m_bKnown)
        {
            m_pElement = pElement;
            m_pAttr = pElement ? pElement->FindAttributeByID(tcEntry::ATTRID_LEMMASIGN) : nullptr;
            m_bText = m_pAttr && m_pAttr->GetType() == ATTR_CDATA;
            m_bKnown = true;
        }
        if (!m_pAttr)
            return L"";
        if (m_bText)
            return e->GetAttributeS(m_pAttr);
        tmp = e->GetLemmaSignL();
        return tmp.c_str();
    }

private:
    const tcElement* m_pElement = nullptr;
    const tcAttribute* m_pAttr = nullptr;
    bool m_bText = false;
    bool m_bKnown = false;
};

// pGone: an element type about to be deleted, which counts as absent.
tcAttribute* tCheckAttr(tcDTD* pDTD, unsigned nElement, unsigned nAttribute, int nType,
                        const tcElement* pGone = nullptr)
{
    tcElement* pElement = pDTD->GetElementByID(nElement);
    if (pElement && pElement == pGone)
        return nullptr;
    tcAttribute* pAttr = pElement ? pElement->FindAttributeByID(nAttribute) : nullptr;
    if (pAttr && nType >= 0 && pAttr->GetType() != nType)
        return nullptr;
    return pAttr;
}

// Binary search of a sorted range of n positions for one whose comparison
// answers 0; -1 when none does. fProbe is told the two possible next probes
// while a comparison runs, so that it may prefetch them.
template <class Cmp, class Probe>
int tFindEqual(int n, Cmp cmp, Probe fProbe)
{
    int lo = 0, hi = n - 1;
    while (lo <= hi)
    {
        int mid = (lo + hi) / 2;
        if (lo < mid)
            fProbe((lo + mid - 1) / 2);
        if (mid < hi)
            fProbe((mid + 1 + hi) / 2);
        int c = cmp(mid);
        if (c == 0)
            return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

// The run of equal items around nHit in a sorted list, found by galloping
// out from the hit: a long homonym run costs log(run) comparisons rather
// than one for each member.
template <class Equal> void tFindRunBounds(int n, int nHit, Equal bEqual, int& nFirst, int& nEnd)
{
    // nIn is known equal, nOut known different (or past the list).
    int nIn = nHit, nOut = -1;
    for (int d = 1; nHit - d >= 0; d *= 2)
    {
        if (!bEqual(nHit - d))
        {
            nOut = nHit - d;
            break;
        }
        nIn = nHit - d;
    }
    while (nIn - nOut > 1)
    {
        const int nMid = nOut + (nIn - nOut) / 2;
        (bEqual(nMid) ? nIn : nOut) = nMid;
    }
    nFirst = nIn;
    nIn = nHit;
    nOut = n;
    for (int d = 1; nHit + d < n; d *= 2)
    {
        if (!bEqual(nHit + d))
        {
            nOut = nHit + d;
            break;
        }
        nIn = nHit + d;
    }
    while (nOut - nIn > 1)
    {
        const int nMid = nIn + (nOut - nIn) / 2;
        (bEqual(nMid) ? nIn : nOut) = nMid;
    }
    nEnd = nIn + 1;
}
}

// ---------------------------------------------------------------------------

tcLanguage::tcLanguage()
{
    vkLog(L"tcLanguage()");
    m_pReadersWriter = new tcReadersWriter;
    m_aTEDesc.emplace_back(8, 1);
    m_FreqDesc = tcAttributeDesc(4, 3);
    m_aSenseDesc.emplace_back(5, 0);
    m_aOutputLemmaSignDesc.emplace_back(4, 1);
    m_aNotesDesc.emplace_back(4, 7);
    Evt_ElementAttributeIDChanged.AddHandler(this, &tcLanguage::OnEvent);
    Evt_ElementAttributeDeleted.AddHandler(this, &tcLanguage::OnEvent);
    Evt_ElementDeleted.AddHandler(this, &tcLanguage::OnEvent);
}

tcLanguage::~tcLanguage()
{
    vkLog(L"~tcLanguage()");
    Evt_ElementDeleted.RemoveHandler(this);
    Evt_ElementAttributeDeleted.RemoveHandler(this);
    Evt_ElementAttributeIDChanged.RemoveHandler(this);
    delete m_pReadersWriter;
    m_pReadersWriter = nullptr;
}

int tcLanguage::GetClassType() const { return NODE_SECTION; }
bool tcLanguage::IsKindOfClass(int nClass) const { return nClass == NODE_NODE || nClass == NODE_SECTION; }
const wchar_t* tcLanguage::GetClassName() const { return L"NODE_SECTION"; }

tcDictionary* tcLanguage::GetDictionary() const
{
    tcNode* p = GetParent();
    return p && p->GetClassType() == NODE_DICTIONARY ? static_cast<tcDictionary*>(p) : nullptr;
}

tcEntry* tcLanguage::GetEntry(int i) const
{
    return i >= 0 && unsigned(i) < GetNumChildren() ? tAsEntry(GetChildren()[size_t(i)]) : nullptr;
}

wxString tcLanguage::GetName() const { return wxString(GetAttributeSByID(ATTRID_NAME)); }
void tcLanguage::SetName(const wxString& s) { SetAttributeSByID(ATTRID_NAME, s.wc_str()); }
int tcLanguage::GetOptions() const { return GetAttributeIByID(ATTRID_OPTIONS); }
void tcLanguage::SetOptions(int n) { SetAttributeIByID(ATTRID_OPTIONS, n); }
wxString tcLanguage::GetAlphabetQuicklinks() const { return wxString(GetAttributeSByID(ATTRID_QUICKLINKS)); }
void tcLanguage::SetAlphabetQuicklinks(const wxString& s) { SetAttributeSByID(ATTRID_QUICKLINKS, s.wc_str()); }
wxString tcLanguage::GetSearchScript() const { return wxString(GetAttributeSByID(ATTRID_SEARCHSCRIPT)); }
void tcLanguage::SetSearchScript(const wxString& s) { SetAttributeSByID(ATTRID_SEARCHSCRIPT, s.wc_str()); }
wxString tcLanguage::GetClickScript() const { return wxString(GetAttributeSByID(ATTRID_CLICKSCRIPT)); }
void tcLanguage::SetClickScript(const wxString& s) { SetAttributeSByID(ATTRID_CLICKSCRIPT, s.wc_str()); }

void tcLanguage::SetSortMethod(tcSortMethod* pMethod)
{
    m_pSortMethod = pMethod;
    m_pSort = pMethod ? pMethod->GetSort() : nullptr;
}

// ---------------------------------------------------------------------------
// Comparison

const wchar_t* tcLanguage::LemmaText(tcEntry* pEntry, std::wstring& tmp)
{
    if (!pEntry)
        return L"";
    tcElement* pElement = pEntry->GetElement();
    tcAttribute* pAttr = pElement ? pElement->FindAttributeByID(tcEntry::ATTRID_LEMMASIGN) : nullptr;
    if (!pAttr || pAttr->GetType() == ATTR_CDATA)
        return pEntry->GetLemmaSign();
    tmp = pEntry->GetLemmaSignL();
    return tmp.c_str();
}

int tcLanguage::CmpLemmaSignsSS(const wchar_t* a, const wchar_t* b)
{
    if (!m_pSort)
        return 0;
    if (!a)
        return b ? 1 : 0;
    if (!b)
        return -1;
    if (!std::wcschr(a, L'%') && !std::wcschr(b, L'%'))
        return m_pSort->Cmp(a, b);
    return m_pSort->Cmp(tStripLemmaMarkup(a).c_str(), tStripLemmaMarkup(b).c_str());
}

int tcLanguage::CmpLemmaSigns(tcEntry* a, tcEntry* b)
{
    gCurrentSortCmp1 = a;
    gCurrentSortCmp2 = b;
    gCurrentSortSection = this;
    std::wstring ta, tb;
    int r = CmpLemmaSignsSS(LemmaText(a, ta), LemmaText(b, tb));
    gCurrentSortCmp1 = nullptr;
    gCurrentSortCmp2 = nullptr;
    gCurrentSortSection = nullptr;
    return r;
}

int tcLanguage::CmpLemmaSignsAndHomNum(tcEntry* a, tcEntry* b)
{
    int r = CmpLemmaSigns(a, b);
    if (r != 0 || !a || !a->HasHomNumAttribute())
        return r;
    unsigned ha = static_cast<unsigned>(a->GetHomNum()), hb = static_cast<unsigned>(b ? b->GetHomNum() : 0);
    return ha < hb ? -1 : ha > hb ? 1 : 0;
}

int tcLanguage::CmpLemmaSignsAndHomNumInsert(tcEntry* a, tcEntry* b)
{
    int r = CmpLemmaSigns(a, b);
    if (r != 0 || !a || !a->HasHomNumAttribute())
        return r;
    unsigned ha = static_cast<unsigned>(a->GetHomNum()), hb = static_cast<unsigned>(b ? b->GetHomNum() : 0);
    if (ha < hb)
        return -1;
    if (ha != 0 && hb == 0)
        return -1;
    if (hb < ha)
        return 1;
    return 0;
}

// ---------------------------------------------------------------------------
// Entry maintenance

int tcLanguage::InsertEntry(tcEntry* pEntry)
{
    if (!pEntry || pEntry->GetParent())
    {
        vkLogError(L"tcLanguage::InsertEntry: no entry, or the entry is attached elsewhere");
        return -1;
    }
    // An entry that comes with cross-reference nodes changes the set the
    // section's cache lists.
    if (tHoldsReferenceNodes(pEntry))
        m_bRecollectRefCache = true;
    const int n = GetNumEntries();
    if (!HasComparer() || n == 0)
    {
        AddChildLast(pEntry);
        return n;
    }
    int lo = 0, hi = n - 1;
    while (lo <= hi)
    {
        int mid = (lo + hi) / 2;
        int c = CmpLemmaSignsAndHomNumInsert(tAsEntry(GetChildren()[size_t(mid)]), pEntry);
        if (c <= 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    if (lo >= n)
        AddChildLast(pEntry);
    else
        InsertChild(lo, pEntry);
    return lo;
}

namespace
{
// The sort key of one child, taken once so that sorting many entries does
// not look their lemma signs up at every comparison.
struct tsSortKey
{
    tcEntry* pEntry;
    const wchar_t* sLemma;
    unsigned nHom;
    bool bHasHom;
    size_t nIndex; // position before sorting
};

// The keys of the children (markup removed); aOwned keeps the texts that
// are not the stored ones.
template <typename tList>
void tMakeKeys(const tList& aNodes, std::vector<std::wstring>& aOwned, std::vector<tsSortKey>& aKeys)
{
    tcLemmaReader reader;
    aOwned.assign(aNodes.size(), std::wstring());
    aKeys.resize(aNodes.size());
    for (size_t i = 0; i < aNodes.size(); ++i)
    {
        tcEntry* e = tAsEntry(aNodes[i]);
        aKeys[i] = {e, reader.Get(aNodes[i], aOwned[i]), tHomKey(e), e && e->HasHomNumAttribute(), i};
    }
}
}

void tcLanguage::InsertEntries(const std::vector<tcEntry*>& apEntries)
{
    std::vector<tcEntry*> apNew;
    apNew.reserve(apEntries.size());
    for (tcEntry* e : apEntries)
        if (e && !e->GetParent())
        {
            apNew.push_back(e);
            if (tHoldsReferenceNodes(e))
                m_bRecollectRefCache = true;
        }
    if (!HasComparer())
    {
        for (tcEntry* e : apNew)
            AddChildLast(e);
        return;
    }

    std::vector<tcNode*> aNodes(GetChildren());
    const size_t n0 = aNodes.size();
    aNodes.insert(aNodes.end(), apNew.begin(), apNew.end());
    const size_t n = aNodes.size();
    std::vector<std::wstring> aOwned;
    std::vector<tsSortKey> aKeys;
    tMakeKeys(aNodes, aOwned, aKeys);
    tcSort* pSort = m_pSort;
    auto cmp = [this, pSort](const tsSortKey& a, const tsSortKey& b) {
        gCurrentSortCmp1 = a.pEntry;
        gCurrentSortCmp2 = b.pEntry;
        gCurrentSortSection = this;
        return pSort->Cmp(a.sLemma, b.sLemma);
    };
    auto before = [&cmp](const tsSortKey& a, const tsSortKey& b) {
        int r = cmp(a, b);
        return r == -1 || (r == 0 && a.bHasHom && a.nHom < b.nHom);
    };

    // Sorting once gives the one-by-one result when the section is already
    // in sort order and no run of equal lemma signs mixes numbered and
    // unnumbered entries (where the insertion tie-break depends on order).
    bool bFast = true;
    for (size_t i = 1; i < n0 && bFast; ++i)
        if (before(aKeys[i], aKeys[i - 1]))
            bFast = false;
    if (bFast)
    {
        std::stable_sort(aKeys.begin(), aKeys.end(), before);
        for (size_t i = 0; i < n && bFast;)
        {
            size_t j = i + 1;
            bool bZero = aKeys[i].nHom == 0, bNumbered = !bZero;
            while (j < n && cmp(aKeys[i], aKeys[j]) == 0)
            {
                (aKeys[j].nHom == 0 ? bZero : bNumbered) = true;
                ++j;
            }
            if (bZero && bNumbered)
                bFast = false;
            i = j;
        }
    }
    gCurrentSortCmp1 = gCurrentSortCmp2 = nullptr;
    gCurrentSortSection = nullptr;

    if (!bFast)
    {
        for (tcEntry* e : apNew)
            InsertEntry(e);
        return;
    }
    for (tcEntry* e : apNew)
        AddChildLast(e);
    // Handlers of the insertions may have changed the children.
    if (GetNumChildren() != n)
    {
        ResortEntries(false, false, false);
        return;
    }
    std::vector<size_t> aOrder(n);
    for (size_t i = 0; i < n; ++i)
        aOrder[i] = aKeys[i].nIndex;
    PermuteChildren(aOrder);
}

void tcLanguage::PermuteChildren(const std::vector<size_t>& aOrder)
{
    // Child i is to become the child now at aOrder[i]; each cycle of the
    // permutation is walked with swaps, which raise no node events.
    std::vector<bool> abDone(aOrder.size(), false);
    for (size_t i = 0; i < aOrder.size(); ++i)
    {
        if (abDone[i])
            continue;
        size_t j = i;
        while (true)
        {
            abDone[j] = true;
            size_t k = aOrder[j];
            if (k == i)
                break;
            SwopChildren(static_cast<int>(j), static_cast<int>(k));
            j = k;
        }
    }
}

void tcLanguage::RemoveLemma(tcEntry* pEntry)
{
    if (pEntry && pEntry->GetParent() == this && tHoldsReferenceNodes(pEntry))
        m_bRecollectRefCache = true;
    RemoveChild(pEntry);
}

void tcLanguage::OnLemmaSignChanged(tcEntry* pEntry, std::vector<tcEntry*>& aChanged, bool bFixHomonymNumbers)
{
    if (!pEntry || !HasComparer())
        return;
    const int p = FindIndex(pEntry);
    // The entry moves inside the section: the set of cross-reference nodes
    // stays as it is.
    const bool bRecollect = m_bRecollectRefCache;
    Evt_NodeRemoved.Suppress();
    Evt_NodePostRemove.Suppress();
    Evt_NodeInserted.Suppress();
    if (bFixHomonymNumbers)
    {
        RemoveChild(pEntry);
        if (pEntry->GetHomNum() != 0)
        {
            const int n = GetNumEntries();
            if (p > 0 && p <= n)
                FixHomonymNumbers(GetEntry(p - 1), aChanged);
            if (p >= 0 && p < n)
                FixHomonymNumbers(GetEntry(p), aChanged);
        }
    }
    else
    {
        FindAllExactHomonyms(pEntry, aChanged);
        RemoveChild(pEntry);
    }
    InsertEntry(pEntry);
    m_bRecollectRefCache = bRecollect;
    Evt_NodeInserted.Allow();
    Evt_NodePostRemove.Allow();
    Evt_NodeRemoved.Allow();
    if (bFixHomonymNumbers)
        FixHomonymNumbers(pEntry, aChanged);
}

namespace
{
// The bounds of the run of exact homonyms of pEntry in the sorted section;
// false when pEntry's lemma sign is not in it.
bool tFindExactHomonymRun(tcLanguage* pSection, tcEntry* pEntry, int& nFirst, int& nEnd)
{
    const int n = pSection->GetNumEntries();
    int lo = 0, hi = n - 1, nHit = -1;
    while (lo <= hi)
    {
        int mid = (lo + hi) / 2;
        int c = pSection->CmpLemmaSigns(pSection->GetEntry(mid), pEntry);
        if (c == 0)
        {
            nHit = mid;
            break;
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    if (nHit < 0)
        return false;
    tFindRunBounds(n, nHit, [&](int i) { return pSection->CmpLemmaSigns(pSection->GetEntry(i), pEntry) == 0; },
                   nFirst, nEnd);
    return true;
}

// Reads homonym numbers as GetHomNum does, with the attribute looked up
// once per element instead of once per entry.
class tcHomNumReader
{
public:
    int Get(const tcEntry* pEntry)
    {
        const tcElement* pElement = pEntry->GetElement();
        if (!pElement)
            return 0;
        if (pElement != m_pElement)
        {
            m_pElement = pElement;
            m_pAttr = pElement->FindAttributeByID(tcEntry::ATTRID_HOMNUM);
            m_uIndex = m_pAttr ? static_cast<unsigned>(m_pAttr->GetAttributeIndex()) : 0;
        }
        // A node with fewer slots than its element has no slot to read.
        if (!m_pAttr || m_uIndex >= pEntry->GetNumAttributes())
            return 0;
        return pEntry->GetAttributeI(m_pAttr);
    }

private:
    const tcElement* m_pElement = nullptr;
    const tcAttribute* m_pAttr = nullptr;
    unsigned m_uIndex = 0;
};
}  // namespace

void tcLanguage::FixHomonymNumbers(tcEntry* pEntry, std::vector<tcEntry*>& aChanged)
{
    if (!pEntry || !pEntry->HasHomNumAttribute() || !HasComparer())
        return;
    int nFirst = 0, nEnd = 0;
    if (!tFindExactHomonymRun(this, pEntry, nFirst, nEnd) || nEnd - nFirst <= 1)
    {
        if (pEntry->GetHomNum() != 0)
        {
            pEntry->SetHomNum(0);
            pEntry->SetChanged(true, false);
            aChanged.push_back(pEntry);
        }
        return;
    }
    // Runs grow long (a bulk edit can make thousands of homonyms), so the
    // numbers are first only read, with the entries fetched ahead: nothing
    // fires while reading, and a run that is already right ends here. The
    // writes below fire events whose handlers may change the children, so
    // from the first wrong number on the run is walked from a copy.
    const tcNodeChildren aChildren = GetChildren();
    constexpr int kAhead = 16;
    tcHomNumReader reader;
    int nWrong = nEnd;
    for (int i = nFirst; i < nEnd; ++i)
    {
        if (i + kAhead < nEnd)
            __builtin_prefetch(aChildren[size_t(i + kAhead)]);
        const tcEntry* e = tAsEntry(aChildren[size_t(i)]);
        if (!e || reader.Get(e) != i - nFirst + 1)
        {
            nWrong = i;
            break;
        }
    }
    if (nWrong == nEnd)
        return;
    std::vector<tcEntry*> aRest;
    aRest.reserve(size_t(nEnd - nWrong));
    for (int i = nWrong; i < nEnd; ++i)
        aRest.push_back(GetEntry(i));
    for (size_t i = 0; i < aRest.size(); ++i)
    {
        tcEntry* e = aRest[i];
        const int nWant = nWrong - nFirst + static_cast<int>(i) + 1;
        if (e && e->GetHomNum() != nWant)
        {
            e->SetHomNum(nWant);
            e->SetChanged(true, false);
            aChanged.push_back(e);
        }
    }
}

void tcLanguage::FixLangHomonymNumbers(bool bMarkChanged)
{
    const int n = GetNumEntries();
    int i = 0;
    while (i < n)
    {
        tcEntry* e = GetEntry(i);
        if (!e || !e->HasHomNumAttribute())
            return;
        int j = i + 1;
        while (j < n && CmpLemmaSigns(e, GetEntry(j)) == 0)
            ++j;
        for (int k = i; k < j; ++k)
        {
            tcEntry* h = GetEntry(k);
            if (!h || !h->HasHomNumAttribute())
                return;
            int nWant = j - i == 1 ? 0 : k - i + 1;
            if (h->GetHomNum() != nWant)
            {
                // A shared document's entry is checked out before it changes.
                if (bMarkChanged)
                    tCheckoutFromSharedSource(h);
                h->SetHomNum(nWant);
                if (bMarkChanged)
                    h->SetChanged(true, false);
            }
        }
        i = j;
    }
}

namespace
{
// A stable merge sort that reads and writes only inside the range and keeps
// every element whatever the comparator answers: sort scripts may contradict
// themselves, which std::stable_sort's insertion step does not survive.
template <class T, class C> void tGuardedStableSort(std::vector<T>& a, C less)
{
    std::vector<T> aBuffer(a.size());
    for (size_t nWidth = 1; nWidth < a.size(); nWidth *= 2)
    {
        for (size_t nLeft = 0; nLeft < a.size(); nLeft += 2 * nWidth)
        {
            const size_t nMid = std::min(nLeft + nWidth, a.size());
            const size_t nEnd = std::min(nLeft + 2 * nWidth, a.size());
            size_t i = nLeft, j = nMid, k = nLeft;
            while (i < nMid && j < nEnd)
                aBuffer[k++] = less(a[j], a[i]) ? std::move(a[j++]) : std::move(a[i++]);
            while (i < nMid)
                aBuffer[k++] = std::move(a[i++]);
            while (j < nEnd)
                aBuffer[k++] = std::move(a[j++]);
        }
        a.swap(aBuffer);
    }
}
}  // namespace

void tcLanguage::ResortEntries(bool bFixHomonyms, bool bTriggerEvent, bool bMarkChanged)
{
    if (!HasComparer())
        return;
    auto t0 = std::chrono::steady_clock::now();
    Evt_AttributeModified.Freeze();
    Evt_NodeInserted.Freeze();
    Evt_NodeRemoved.Freeze();
    Evt_NodePostRemove.Freeze();

    std::vector<std::wstring> aOwned;
    std::vector<tsSortKey> aKeys;
    tMakeKeys(GetChildren(), aOwned, aKeys);
    tcSort* pSort = m_pSort;
    ++gSortRun;
    tGuardedStableSort(aKeys, [&](const tsSortKey& a, const tsSortKey& b) {
        gCurrentSortCmp1 = a.pEntry;
        gCurrentSortCmp2 = b.pEntry;
        gCurrentSortSection = this;
        int r = pSort->Cmp(a.sLemma, b.sLemma);
        return r == -1 || (r == 0 && a.bHasHom && a.nHom < b.nHom);
    });
    gCurrentSortCmp1 = gCurrentSortCmp2 = nullptr;
    gCurrentSortSection = nullptr;
    if (gSortRunGaveUp == gSortRun)
        tGuardedStableSort(aKeys, [](const tsSortKey& a, const tsSortKey& b) {
            const int r = std::wcscmp(a.sLemma, b.sLemma);
            return r < 0 || (r == 0 && a.bHasHom && a.nHom < b.nHom);
        });
    std::vector<size_t> aOrder(aKeys.size());
    for (size_t i = 0; i < aKeys.size(); ++i)
        aOrder[i] = aKeys[i].nIndex;
    PermuteChildren(aOrder);

    if (bFixHomonyms)
        FixLangHomonymNumbers(bMarkChanged);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    vkLog(L"RESORTENTRIES: Took %d ms", static_cast<int>(ms));
    if (bTriggerEvent)
        Evt_LemmasResorted.Trigger(this, nullptr);
    Evt_NodePostRemove.Thaw();
    Evt_NodeRemoved.Thaw();
    Evt_NodeInserted.Thaw();
    Evt_AttributeModified.Thaw();
}

// ---------------------------------------------------------------------------
// Look-ups

int tcLanguage::FindHit(const wchar_t* sText)
{
    int nFirst, nEnd;
    FindRun(sText, nFirst, nEnd, false);
    return nFirst;
}

void tcLanguage::FindRun(const wchar_t* sText, int& nFirst, int& nEnd, bool bWholeRun)
{
    nFirst = nEnd = -1;
    const int n = GetNumEntries();
    if (n == 0)
        return;
    if (!m_pSort)
    {
        // No comparer: everything compares equal, so the first probe hits
        // and the run is the whole list.
        nFirst = bWholeRun ? 0 : (n - 1) / 2;
        nEnd = n;
        return;
    }
    // A null text sorts after every lemma sign and so matches none.
    if (!sText)
        return;
    std::wstring sStripped;
    if (std::wcschr(sText, L'%'))
    {
        sStripped = tStripLemmaMarkup(sText);
        sText = sStripped.c_str();
    }
    tcLemmaReader reader;
    std::wstring tmp;
    const tcNodeChildren aChildren = GetChildren();
    auto cmp = [&](int i) { return m_pSort->Cmp(reader.Get(aChildren[size_t(i)], tmp), sText); };
    // Both possible next probes are fetched while this one is compared: the
    // search is bound by memory latency, not by the comparisons.
    auto prefetch = [&aChildren](int i) {
        const char* p = reinterpret_cast<const char*>(aChildren[size_t(i)]);
        __builtin_prefetch(p);
        __builtin_prefetch(p + 64);
    };
    const int nHit = tFindEqual(n, cmp, prefetch);
    if (nHit < 0)
        return;
    if (!bWholeRun)
    {
        nFirst = nHit;
        return;
    }
    tFindRunBounds(n, nHit, [&](int i) { return cmp(i) == 0; }, nFirst, nEnd);
}

bool tcLanguage::EntryExists(const wchar_t* sText)
{
    if (m_pSortMethod && !m_pSort)
    {
        std::wstring tmp;
        for (int i = 0; i < GetNumEntries(); ++i)
            if (tPlainLemmaEqual(LemmaText(GetEntry(i), tmp), sText))
                return true;
        return false;
    }
    return FindHit(sText) >= 0;
}

std::vector<tcEntry*> tcLanguage::FindEntries(const wchar_t* sText)
{
    std::vector<tcEntry*> a;
    FindEntries(sText, a);
    return a;
}

void tcLanguage::FindEntries(const wchar_t* sText, std::vector<tcEntry*>& aOut)
{
    if (m_pSortMethod && !m_pSort)
    {
        std::wstring tmp;
        for (int i = 0; i < GetNumEntries(); ++i)
            if (tPlainLemmaEqual(LemmaText(GetEntry(i), tmp), sText))
                aOut.push_back(GetEntry(i));
        return;
    }
    int nFirst, nEnd;
    FindRun(sText, nFirst, nEnd, true);
    for (int i = nFirst; i >= 0 && i < nEnd; ++i)
        aOut.push_back(GetEntry(i));
}

void tcLanguage::FindAllExactHomonyms(tcEntry* pEntry, std::vector<tcEntry*>& aOut)
{
    if (!pEntry)
        return;
    const int n = GetNumEntries();
    if (m_pSortMethod && !m_pSort)
    {
        std::wstring ta, tb;
        const wchar_t* s = LemmaText(pEntry, ta);
        for (int i = 0; i < n; ++i)
            if (tPlainLemmaEqual(LemmaText(GetEntry(i), tb), s))
                aOut.push_back(GetEntry(i));
        return;
    }
    int nFirst, nEnd;
    if (!tFindExactHomonymRun(this, pEntry, nFirst, nEnd))
        return;
    const size_t nBefore = aOut.size();
    for (int i = nFirst; i < nEnd; ++i)
        aOut.push_back(GetEntry(i));
    if (aOut.size() == nBefore)
        tAssert("vkLanguage", __LINE__, "apEntries.size() > 0");
}

int tcLanguage::GetNumExactHomonyms(tcEntry* pEntry)
{
    std::vector<tcEntry*> a;
    FindAllExactHomonyms(pEntry, a);
    return static_cast<int>(a.size());
}

void tcLanguage::FindEntriesInexact(const wchar_t* sText, std::vector<tcEntry*>& aOut)
{
    const int n = GetNumEntries();
    if (!sText || n == 0)
        return;
    std::wstring tmp;
    auto cmp = [&](int i) { return StrCmpLemmaInexactU(tStripLemmaMarkup(LemmaText(GetEntry(i), tmp)).c_str(), sText); };
    const int nHit = tFindEqual(n, cmp, [](int) {});
    if (nHit < 0)
        return;
    int f = nHit;
    while (f > 0 && cmp(f - 1) == 0)
        --f;
    for (int i = f; i < n && cmp(i) == 0; ++i)
        aOut.push_back(GetEntry(i));
}

void tcLanguage::FindEntriesInexactLinear(const wchar_t* sText, std::vector<tcEntry*>& aOut)
{
    if (!sText)
        return;
    std::wstring tmp;
    for (int i = 0; i < GetNumEntries(); ++i)
        if (StrCmpLemmaInexactU(LemmaText(GetEntry(i), tmp), sText) == 0)
            aOut.push_back(GetEntry(i));
}

// The first position of every ID among the children, in a table of open
// addressing. It answers only while the list and the IDs are as they were
// when it was built; it is built once scans since the last change have read
// about two lists' worth of children, so that a section that changes between
// look-ups pays no more than the scans it paid before.
struct tcLanguage::tsIDIndex
{
    static constexpr unsigned kEmpty = ~0u;
    struct tsSlot
    {
        unsigned uID;
        unsigned uPos; // kEmpty: a free slot
    };

    unsigned long long uListVersion = ~0ull;
    unsigned long long uIDChanges = ~0ull;
    unsigned long long uScanned = 0;
    bool bBuilt = false;
    std::vector<tsSlot> aSlots;

    static size_t Hash(unsigned uID) { return size_t(uID) * 0x9E3779B1u; }

    void Build(const tcNodeChildren& a)
    {
        size_t uSize = 64;
        while (uSize < a.size() + a.size() / 2)
            uSize *= 2;
        aSlots.assign(uSize, tsSlot{0, kEmpty});
        const size_t uMask = uSize - 1;
        for (size_t i = 0; i < a.size(); ++i)
        {
            if (!a[i])
                continue;
            const unsigned uID = a[i]->GetID();
            for (size_t h = Hash(uID) & uMask;; h = (h + 1) & uMask)
            {
                if (aSlots[h].uPos == kEmpty)
                {
                    aSlots[h] = tsSlot{uID, static_cast<unsigned>(i)};
                    break;
                }
                if (aSlots[h].uID == uID)
                    break; // the first child with the ID wins
            }
        }
        bBuilt = true;
    }

    // The position of the first child with the ID, or kEmpty.
    unsigned Find(unsigned uID) const
    {
        const size_t uMask = aSlots.size() - 1;
        for (size_t h = Hash(uID) & uMask;; h = (h + 1) & uMask)
        {
            const tsSlot& slot = aSlots[h];
            if (slot.uPos == kEmpty || slot.uID == uID)
                return slot.uPos;
        }
    }
};

tcEntry* tcLanguage::FindEntryByID(unsigned nID)
{
    const tcNodeChildren a = GetChildren();
    {
        std::lock_guard<std::mutex> lock(m_IDIndexMutex);
        if (!m_pIDIndex)
            m_pIDIndex = std::make_unique<tsIDIndex>();
        tsIDIndex& index = *m_pIDIndex;
        const unsigned long long uIDChanges = tAttachedIDChanges();
        if (index.uListVersion != m_uChildListVersion || index.uIDChanges != uIDChanges)
        {
            index.uListVersion = m_uChildListVersion;
            index.uIDChanges = uIDChanges;
            index.uScanned = 0;
            index.bBuilt = false;
        }
        // Positions are stored as unsigned; a list that long is scanned.
        if (!index.bBuilt && a.size() >= 32 && a.size() < tsIDIndex::kEmpty &&
            index.uScanned >= 2 * static_cast<unsigned long long>(a.size()))
            index.Build(a);
        if (index.bBuilt)
        {
            const unsigned uPos = index.Find(nID);
            if (uPos == tsIDIndex::kEmpty)
                return nullptr;
            if (uPos < a.size() && a[uPos] && a[uPos]->GetID() == nID)
                return tAsEntry(a[uPos]);
            // The list changed without a word: scan, and count afresh.
            index.bBuilt = false;
            index.uScanned = 0;
        }
    }
    // The scan runs outside the lock, so that readers scan side by side.
    size_t i = 0;
    tcNode* pFound = nullptr;
    for (; i < a.size(); ++i)
        if (a[i] && a[i]->GetID() == nID)
        {
            pFound = a[i];
            break;
        }
    {
        std::lock_guard<std::mutex> lock(m_IDIndexMutex);
        if (m_pIDIndex->uListVersion == m_uChildListVersion)
            m_pIDIndex->uScanned += i + 1;
    }
    return tAsEntry(pFound);
}

int tcLanguage::FindLemmaIndex(tcEntry* pEntry)
{
    // Only a child has an index, and its parent link says so at once.
    if (!pEntry || pEntry->GetParent() != this)
        return -1;
    // In sorted order the entry lies in the run of its lemma sign. An entry
    // whose sign changed and was not yet put back in order is missed there,
    // hence the scan after it.
    if (m_pSort)
    {
        tcLemmaReader reader;
        std::wstring tmp;
        int nFirst, nEnd;
        FindRun(reader.Get(pEntry, tmp), nFirst, nEnd, true);
        const tcNodeChildren aChildren = GetChildren();
        for (int i = nFirst; i >= 0 && i < nEnd; ++i)
            if (aChildren[size_t(i)] == pEntry)
                return i;
    }
    return FindIndex(pEntry);
}

// ---------------------------------------------------------------------------
// Schema changes

void tcLanguage::OnEvent(tcEvent* pEvent, void* pContext, void* p1, void* p2)
{
    static_cast<tcLanguage*>(pContext)->OnSchemaChanged(pEvent, p1, p2);
}

void tcLanguage::OnSchemaChanged(tcEvent* pEvent, void* p1, void* p2)
{
    if (pEvent == &Evt_ElementAttributeIDChanged)
    {
        tcAttribute* pAttr = static_cast<tcAttribute*>(p1);
        // Every section hears every schema; an ID changed in another
        // document's schema (the default schemas share their IDs) is not
        // this section's business.
        if (!pAttr || !pAttr->GetOwnerElement() || pAttr->GetOwnerElement()->GetDTD() != GetDTD())
            return;
        const tcAttributeDesc from(pAttr->GetOwnerElement()->GetID(),
                                   static_cast<unsigned>(reinterpret_cast<uintptr_t>(p2)));
        const tcAttributeDesc to(from.idElement, pAttr->GetID());
        for (tcAttributeDesc& d : m_aTEDesc)
            if (d == from)
                d = to;
        if (m_FreqDesc == from)
            m_FreqDesc = to;
        for (tcAttributeDesc& d : m_aOutputLemmaSignDesc)
            if (d == from)
                d = to;
        for (tcAttributeDesc& d : m_aNotesDesc)
            if (d == from)
                d = to;
        return;
    }
    if (pEvent != &Evt_ElementAttributeDeleted && pEvent != &Evt_ElementDeleted)
        return;
    // Without a schema nothing can be checked, and nothing is dropped.
    tcDTD* pDTD = GetDTD();
    if (!pDTD)
        return;
    // The deletion helper announces an element type before it goes; it
    // counts as deleted already.
    const tcElement* pGone = pEvent == &Evt_ElementDeleted ? static_cast<const tcElement*>(p2) : nullptr;
    auto exists = [pDTD, pGone](unsigned id) {
        const tcElement* p = pDTD->GetElementByID(id);
        return p && p != pGone;
    };
    if (!tCheckAttr(pDTD, m_FreqDesc.idElement, m_FreqDesc.idAttribute, ATTR_NDATA, pGone))
    {
        vkLog(L"Language: Frequency element/attribute deleted");
        m_FreqDesc = tcAttributeDesc(0, 0);
    }
    auto prune = [](std::vector<tcAttributeDesc>& a, auto valid, const wchar_t* sLog) {
        for (size_t i = 0; i < a.size();)
        {
            if (valid(a[i]))
                ++i;
            else
            {
                vkLog(L"%s", sLog);
                a.erase(a.begin() + static_cast<long>(i));
            }
        }
    };
    prune(
        m_aTEDesc,
        [pDTD, pGone, &exists](const tcAttributeDesc& d) { return tCheckAttr(pDTD, d.idElement, d.idAttribute, ATTR_CDATA, pGone); },
        L"Language: TE element/attribute deleted");
    prune(
        m_aSenseDesc, [pDTD, pGone, &exists](const tcAttributeDesc& d) { return exists(d.idElement); },
        L"Language: Sense element deleted");
    prune(
        m_aOutputLemmaSignDesc,
        [pDTD, pGone, &exists](const tcAttributeDesc& d) {
            return d.idAttribute == 0 ? exists(d.idElement)
                                      : tCheckAttr(pDTD, d.idElement, d.idAttribute, ATTR_CDATA, pGone) != nullptr;
        },
        L"Language: Output lemma sign deleted");
    prune(
        m_aNotesDesc,
        [pDTD, pGone, &exists](const tcAttributeDesc& d) {
            return d.idAttribute == 0 ? exists(d.idElement)
                                      : tCheckAttr(pDTD, d.idElement, d.idAttribute, -1, pGone) != nullptr;
        },
        L"Language: 'Notes' element/attribute deleted");
}
