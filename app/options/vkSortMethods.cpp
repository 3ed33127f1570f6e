#include "options/vkSortMethods.h"

#include "foundation/vkAssert.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkStream.h"
#include "languages/vkSortRegistry.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "scripting/vkLuaExecute.h"
#include "scripting/vkScriptTrust.h"
#include "services/vkTextInput.h"

#include <wx/mstream.h>
#include <wx/stream.h>
#include <wx/string.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cwchar>
#include <vector>

const char* const g_sSortGUIDWelsh = "0A07E516DDA0164D90E9ADE5980CC1F7";
const char* const g_sSortGUIDLua = "E2CF939D1DD4EF4BAED6F2499EE3A7B3";

namespace
{
const char* const g_sSortMethodsUnit = "../Shared/SortMethods";

// The Welsh alphabet in order; the vowels carry their accented forms
// (circumflex, acute, grave, diaeresis; each upper then lower case).
struct tsWelshLetter
{
    const wchar_t* sUpper;
    const wchar_t* sLower;
    const wchar_t* sAccents;
};

const tsWelshLetter g_aWelshLetters[] = {
    {L"A", L"a", L"\u00C2\u00E2\u00C1\u00E1\u00C0\u00E0\u00C4\u00E4"},
    {L"B", L"b", L""},
    {L"C", L"c", L""},
    {L"Ch", L"ch", L""},
    {L"D", L"d", L""},
    {L"Dd", L"dd", L""},
    {L"E", L"e", L"\u00CA\u00EA\u00C9\u00E9\u00C8\u00E8\u00CB\u00EB"},
    {L"F", L"f", L""},
    {L"Ff", L"ff", L""},
    {L"G", L"g", L""},
    {L"Ng", L"ng", L""},
    {L"H", L"h", L""},
    {L"I", L"i", L"\u00CE\u00EE\u00CD\u00ED\u00CC\u00EC\u00CF\u00EF"},
    {L"J", L"j", L""},
    {L"K", L"k", L""},
    {L"L", L"l", L""},
    {L"Ll", L"ll", L""},
    {L"M", L"m", L""},
    {L"N", L"n", L""},
    {L"O", L"o", L"\u00D4\u00F4\u00D3\u00F3\u00D2\u00F2\u00D6\u00F6"},
    {L"P", L"p", L""},
    {L"Ph", L"ph", L""},
    {L"Q", L"q", L""},
    {L"R", L"r", L""},
    {L"Rh", L"rh", L""},
    {L"S", L"s", L""},
    {L"T", L"t", L""},
    {L"Th", L"th", L""},
    {L"U", L"u", L"\u00DB\u00FB\u00DA\u00FA\u00D9\u00F9\u00DC\u00FC"},
    {L"V", L"v", L""},
    {L"W", L"w", L"\u0174\u0175\u1E82\u1E83\u1E80\u1E81\u1E84\u1E85"},
    {L"X", L"x", L""},
    {L"Y", L"y", L"\u0176\u0177\u00DD\u00FD\u1EF2\u1EF3\u0178\u00FF"},
    {L"Z", L"z", L""},
};

std::wstring tTrimmed(const wchar_t* s)
{
    wxString sText(s);
    sText.Trim(true).Trim(false);
    return sText.ToStdWstring();
}

// The digraph grid of a Welsh sort, as the comparison reads it.
struct tsDigraphGrid
{
    const uint8_t (*pGrid)[CWelshSort::kDigraphColumns];
    const wchar_t* pChars;
};

// The private character of the digraph that starts at p, else 0; reads p[1]
// only when p[0] is not the terminator.
inline wchar_t tDigraphAt(const tsDigraphGrid& g, const wchar_t* p)
{
    const uint32_t nFirst = static_cast<uint32_t>(p[0]) - L'A';
    if (nFirst >= CWelshSort::kDigraphRows)
        return 0;
    const uint32_t nSecond = static_cast<uint32_t>(p[1]) - L'a';
    if (nSecond >= CWelshSort::kDigraphColumns)
        return 0;
    return g.pChars[g.pGrid[nFirst][nSecond]];
}

// Short texts are replaced on the stack; longer ones on the heap.
class tcReplaced
{
public:
    const wchar_t* Get() const { return m_pText; }
    wchar_t* Stack() { return m_aStack; }
    static constexpr size_t kStack = 256;
    wchar_t* Heap(size_t nLength)
    {
        m_aHeap.resize(nLength + 1);
        return m_aHeap.data();
    }
    void Set(const wchar_t* p) { m_pText = p; }

private:
    wchar_t m_aStack[kStack];
    std::vector<wchar_t> m_aHeap;
    const wchar_t* m_pText = m_aStack;
};
}  // namespace

// ---------------------------------------------------------------------------
// CWelshSort

wchar_t CWelshSort::NextPrivateChar()
{
    for (;;)
    {
        if (!(m_lPrivatechar > 0x100000))
            tAssert(g_sSortMethodsUnit, __LINE__, "m_lPrivatechar>0x100000");
        if (!(m_lPrivatechar < 0x10FFFD))
            tAssert(g_sSortMethodsUnit, __LINE__, "m_lPrivatechar<0x10FFFD");
        ++m_lPrivatechar;
        const wchar_t aText[2] = {static_cast<wchar_t>(m_lPrivatechar), 0};
        if (!tTrimmed(aText).empty())
            return aText[0];
    }
}

int CWelshSort::InitializeSort(const void*, unsigned)
{
    tcDebugInfo di("InitializeSort");
    // The sort keeps no configuration, so a second set-up has nothing to add.
    if (m_bInitialized)
        return 0;
    m_bInitialized = true;

    tcSortTable::SSortTable aPasses[4];
    aPasses[0].m_sDescription =
        tTrimmed(L"Primary sort order - Basic underlying alphabetic characters (ignoring diacritics and case)");
    aPasses[1].m_sDescription =
        tTrimmed(L"Secondary sort order - Basic underlying alphabetic characters (ignoring diacritics and case)");
    aPasses[2].m_sDescription = tTrimmed(L"Punctuation");
    aPasses[3].m_sDescription = tTrimmed(L"Case comparison");

    InsertLetter(aPasses[1], 0, L"+", {});
    InsertLetter(aPasses[2], 0, L"+", {});
    InsertLetter(aPasses[2], 1, L"-", {L"-"});
    InsertLetter(aPasses[2], 2, L"'", {L"'"});
    InsertLetter(aPasses[3], 0, L"+", {});
    InsertLetter(aPasses[3], 1, L"L", {});
    InsertLetter(aPasses[3], 2, L"U", {});

    std::vector<std::wstring> asUpper, asLower;
    uint8_t nDigraphs = 0;
    for (const tsWelshLetter& letter : g_aWelshLetters)
    {
        std::wstring sMembers;
        std::wstring sKey;
        if (std::wcslen(letter.sLower) == 2)
        {
            const wchar_t cUpper = NextPrivateChar();
            const wchar_t cLower = NextPrivateChar();
            m_DigraphMap[letter.sUpper] = cUpper;
            m_DigraphMap[letter.sLower] = cLower;
            for (const wchar_t* sDigraph : {letter.sUpper, letter.sLower})
            {
                const uint8_t nIndex = ++nDigraphs;
                m_aDigraphChar[nIndex] = m_DigraphMap[sDigraph];
                m_aDigraph[sDigraph[0] - L'A'][sDigraph[1] - L'a'] = nIndex;
            }
            sMembers = {cUpper, cLower};
            sKey = std::wstring(1, cLower);
        }
        else
        {
            sMembers = std::wstring(letter.sUpper) + letter.sLower + letter.sAccents;
            sKey = letter.sLower;
        }
        std::vector<std::wstring> asMembers;
        for (wchar_t c : sMembers)
            asMembers.emplace_back(1, c);
        InsertLetter(aPasses[0], static_cast<unsigned>(aPasses[0].m_aLetters.size()), sKey, asMembers);

        for (size_t i = 2; i + 1 < sMembers.size(); i += 2)
            InsertLetter(aPasses[1], static_cast<unsigned>(aPasses[1].m_aLetters.size()),
                         std::wstring(1, sMembers[i + 1]), {asMembers[i], asMembers[i + 1]});

        for (size_t i = 0; i < asMembers.size(); ++i)
            (i % 2 == 0 ? asUpper : asLower).push_back(asMembers[i]);
    }
    // Filled at once rather than member by member; the pass ends the same.
    aPasses[3].m_aLetters[1].m_asEntries = asLower;
    aPasses[3].m_aLetters[2].m_asEntries = asUpper;
    aPasses[3].UpdateCachedInfo();

    for (tcSortTable::SSortTable& pass : aPasses)
        m_Table.m_aPasses.push_back(std::move(pass));
    m_Table.UpdateCachedInfoMain();

    const tcSortTable::SSortTable& first = m_Table.m_aPasses[0];
    m_nFirstEnd = first.m_nRank0;
    if (m_Table.m_bDigraphs || m_nFirstEnd < 0)
        return 0;
    const int32_t nLimit = 1 << 29;
    bool bFits = true;
    m_aPairRank.assign(kDigraphColumns, -2);
    for (uint32_t c = 1; c < kPairFirst && bFits; ++c)
    {
        const int32_t nRank = first.m_Rank.Get(c);
        const uint8_t* pDigraphs = c - L'A' < kDigraphRows ? m_aDigraph[c - L'A'] : nullptr;
        const bool bStarts =
            pDigraphs && std::any_of(pDigraphs, pDigraphs + kDigraphColumns, [](uint8_t n) { return n != 0; });
        if (nRank < 0 && !bStarts)
            continue;
        const size_t nRow = m_aPairRank.size() / kDigraphColumns;
        bFits = nRow <= 0xFF;
        m_aPairRow[c] = static_cast<uint8_t>(nRow);
        for (unsigned j = 0; j < kDigraphColumns; ++j)
        {
            const uint8_t nDigraph = pDigraphs ? pDigraphs[j] : 0;
            const int32_t nUnit =
                nDigraph ? first.m_Rank.Get(static_cast<uint32_t>(m_aDigraphChar[nDigraph])) : nRank;
            bFits = bFits && nUnit < nLimit;
            m_aPairRank.push_back(nUnit * 2 + (nDigraph ? 1 : 0));
        }
    }
    m_bPairRanks = bFits;
    return 0;
}

namespace
{
// One left-to-right pass gives what the sixteen replacements in map order
// give: digraphs overlap only with themselves (dd, ff, ll) or where a
// capitalised form starts first (Lll), and both resolve leftmost first.
// Writes at most nRoom units before the terminator; false when the text
// needs more.
bool tReplaceWithin(const tsDigraphGrid& g, const wchar_t* sText, wchar_t* pOut, size_t nRoom)
{
    wchar_t* const pEnd = pOut + nRoom;
    for (const wchar_t* p = sText; *p; ++pOut)
    {
        if (pOut == pEnd)
            return false;
        if (const wchar_t cDigraph = tDigraphAt(g, p))
        {
            *pOut = cDigraph;
            p += 2;
        }
        else
            *pOut = *p++;
    }
    *pOut = 0;
    return true;
}

void tReplaceInto(const tsDigraphGrid& g, const wchar_t* sText, tcReplaced& out)
{
    if (!sText)
        sText = L"";
    if (tReplaceWithin(g, sText, out.Stack(), tcReplaced::kStack - 1))
    {
        out.Set(out.Stack());
        return;
    }
    const size_t nLength = std::wcslen(sText);
    wchar_t* pHeap = out.Heap(nLength);
    tReplaceWithin(g, sText, pHeap, nLength);
    out.Set(pHeap);
}
}  // namespace

std::wstring CWelshSort::ReplaceDigraphs(const wchar_t* sText) const
{
    tcReplaced out;
    tReplaceInto({m_aDigraph, m_aDigraphChar}, sText, out);
    return out.Get();
}

namespace
{

// Reads a text as its replaced form, one character at a time, without
// writing it out: the same leftmost-first pairing as tReplaceWithin.
class tcWelshCursor
{
public:
    tcWelshCursor(const tsDigraphGrid& g, const wchar_t* sText) : m_Grid(g), m_p(sText)
    {
        Load();
    }
    // The current replaced character; 0 at the end.
    wchar_t Get() const { return m_c; }
    void Next()
    {
        m_p += m_nWidth;
        Load();
    }
    // Moves on to the first character the table ranks; its rank, or nAtEnd.
    int32_t SkipToRanked(const tcCodeTable& table, int32_t nAtEnd)
    {
        for (; m_c; Next())
        {
            const int32_t v = table.Get(static_cast<uint32_t>(m_c));
            if (v >= 0)
                return v;
        }
        return nAtEnd;
    }

private:
    // At the end the width stays 1: nobody moves past the terminator.
    void Load()
    {
        const wchar_t cDigraph = tDigraphAt(m_Grid, m_p);
        m_c = cDigraph ? cDigraph : m_p[0];
        m_nWidth = cDigraph ? 2 : 1;
    }

    const tsDigraphGrid m_Grid;
    const wchar_t* m_p;
    wchar_t m_c = 0;
    unsigned m_nWidth = 0;
};

// One pass of the table's comparison over the replaced forms; 0 on a tie.
// nSkipEnd is the value when skipping runs off the end, nAtEnd that of a
// text already at its end.
int tCmpWelshPass(const tsDigraphGrid& g, const wchar_t* a, const wchar_t* b, const tcCodeTable& table,
                  int32_t nSkipEnd, int32_t nAtEnd)
{
    tcWelshCursor ca(g, a), cb(g, b);
    while (ca.Get() || cb.Get())
    {
        if (ca.Get() == cb.Get())
        {
            ca.Next();
            cb.Next();
            continue;
        }
        const int32_t va = ca.Get() ? ca.SkipToRanked(table, nSkipEnd) : nAtEnd;
        const int32_t vb = cb.Get() ? cb.SkipToRanked(table, nSkipEnd) : nAtEnd;
        if (va != vb)
            return va < vb ? -1 : 1;
        if (ca.Get())
            ca.Next();
        if (cb.Get())
            cb.Next();
    }
    return 0;
}
}  // namespace

inline int32_t CWelshSort::NextFirstRank(const wchar_t*& p) const
{
    const int32_t* pPairs = m_aPairRank.data();
    for (;;)
    {
        const uint32_t c = static_cast<uint32_t>(*p);
        int32_t v;
        // 1 to kPairFirst - 1; the end wraps round to the far side.
        if (c - 1 < kPairFirst - 1)
        {
            const uint32_t nSecond = static_cast<uint32_t>(p[1]) - L'a';
            const int32_t nPair = pPairs[m_aPairRow[c] * kDigraphColumns +
                                         (nSecond < kDigraphColumns ? nSecond : kDigraphColumns - 1)];
            v = nPair >> 1;
            p += 1 + (nPair & 1);
        }
        else
        {
            if (!c)
                return m_nFirstEnd;
            v = m_Table.m_aPasses[0].m_Rank.Get(c);
            ++p;
        }
        if (v >= 0)
            return v;
    }
}

inline bool CWelshSort::PairsWithNext(const wchar_t* p) const
{
    const uint32_t c = static_cast<uint32_t>(*p);
    if (c >= kPairFirst)
        return false;
    const uint32_t nSecond = static_cast<uint32_t>(p[1]) - L'a';
    return m_aPairRank[m_aPairRow[c] * kDigraphColumns +
                       (nSecond < kDigraphColumns ? nSecond : kDigraphColumns - 1)] & 1;
}

int CWelshSort::Cmp(const wchar_t* a, const wchar_t* b)
{
    // The table's own comparison handles what the passes below leave to it:
    // null and empty texts, no passes, digraph letters.
    if (!a || !b || !*a || !*b || !m_bPairRanks)
        return CmpReplaced(a ? a : L"", b ? b : L"");
    // Every pass skips what both texts share, so the passes may start past
    // the shared letters: those whose pairing does not depend on the first
    // unit that differs. When the last shared letter pairs with neither next
    // letter, the first difference starts a unit in both texts. Otherwise a
    // letter that does not close a digraph with the one before it starts a
    // fresh pairing, so the search runs back from the last shared letter
    // instead of pairing the whole shared beginning.
    size_t nShared = 0;
    while (a[nShared] == b[nShared])
    {
        // The same text ties in every pass and in the tie-break.
        if (!a[nShared])
            return 0;
        ++nShared;
    }
    size_t nStart = nShared;
    if (nShared > 0 && (PairsWithNext(a + nShared - 1) || PairsWithNext(b + nShared - 1)))
    {
        const tsDigraphGrid g{m_aDigraph, m_aDigraphChar};
        nStart = nShared - 1;
        while (nStart > 0 && tDigraphAt(g, a + nStart - 1))
            --nStart;
    }
    // The first pass compares the two sequences of ranks, the end's rank
    // standing for a text that ran out.
    for (const wchar_t *pa = a + nStart, *pb = b + nStart; *pa || *pb;)
    {
        const int32_t va = NextFirstRank(pa);
        const int32_t vb = NextFirstRank(pb);
        if (va != vb)
            return va < vb ? -1 : 1;
    }
    return CmpAfterFirstPass(a, b, nStart);
}

int CWelshSort::CmpAfterFirstPass(const wchar_t* a, const wchar_t* b, size_t nStart)
{
    const tsDigraphGrid g{m_aDigraph, m_aDigraphChar};
    for (size_t k = 1; k < m_Table.m_aPasses.size(); ++k)
    {
        const tcSortTable::SSortTable& pass = m_Table.m_aPasses[k];
        if (const int n = tCmpWelshPass(g, a + nStart, b + nStart, pass.m_Pass, 0, pass.m_nPass0))
            return n;
    }
    return CmpReplaced(a, b);
}

int CWelshSort::CmpReplaced(const wchar_t* a, const wchar_t* b)
{
    tcReplaced ra, rb;
    const tsDigraphGrid g{m_aDigraph, m_aDigraphChar};
    tReplaceInto(g, a, ra);
    tReplaceInto(g, b, rb);
    return m_Table.Cmp(ra.Get(), rb.Get());
}

tcSort* tCreateWelshSort() { return new CWelshSort; }

void tRegisterWelshSort()
{
    g_pSortRegistry->RegisterSortPlugin(tSortGUIDFromHex(g_sSortGUIDWelsh), L"Welsh Digraph Sort",
                                        L"Welsh digraph sorting", tCreateWelshSort);
}

void tUnregisterWelshSort() { g_pSortRegistry->UnregisterSortPlugin(tSortGUIDFromHex(g_sSortGUIDWelsh)); }

// ---------------------------------------------------------------------------
// tcSortLua

namespace
{
const wchar_t* const g_sLuaSortKind = L"sort";

// The document of the section being sorted, else the open one.
tcDocument* tSortDocument()
{
    if (gCurrentSortSection)
        if (tcDictionary* pRoot = dynamic_cast<tcDictionary*>(gCurrentSortSection->GetParent()))
            if (pRoot->GetDoc())
                return pRoot->GetDoc();
    return g_App.GetDoc();
}

wxString tDocumentTitle(tcDocument* pDoc)
{
    if (!pDoc)
        return L"(no document)";
    if (!pDoc->GetDocumentPath().empty())
        return pDoc->GetDocumentPath();
    return pDoc->GetDictionary() ? pDoc->GetDictionary()->GetDatabaseName() : wxString();
}
}  // namespace

int tcSortLua::InitializeSort(const void* pBlock, unsigned nSize)
{
    tcDebugInfo di("InitializeSort");
    if (nSize > 3)
    {
        vkLog(L"tcSortLua: InitializeSort: Loading stored configuration data block (size=%d)", static_cast<int>(nSize));
        wxMemoryInputStream in(pBlock, nSize);
        ReadCfgBlock(&in);
        return 0;
    }
    tcLog::LogStr(std::wstring(L"tcSortLua::InitializeSort: Old plugin instance, will resort"), true);
    return 1;
}

void tcSortLua::SaveCfgBlock(wxOutputStream* pOut)
{
    tcDebugInfo di("SaveCfgBlock");
    Str_WriteInt32(pOut, 1);
    Str_WriteString(pOut, m_sScript.c_str());
}

void tcSortLua::ChangeScript(const std::wstring& sScript)
{
    if (sScript == m_sScript)
        return;
    m_sScript = sScript;
    ++m_nScriptVersion;
    m_bGaveUp = false;
}

bool tcSortLua::ReadCfgBlock(wxInputStream* pIn)
{
    tcDebugInfo di("ReadCfgBlock");
    if (Str_ReadInt32(pIn) != 1)
    {
        ChangeScript(std::wstring());
        return false;
    }
    ChangeScript(Str_ReadString(pIn).ToStdWstring());
    return true;
}

namespace
{
wxWindow* g_pSortConfigureOwner = nullptr;
}

tcSortConfigureOwner::tcSortConfigureOwner(wxWindow* pOwner) : m_pPrevious(g_pSortConfigureOwner)
{
    g_pSortConfigureOwner = pOwner;
}

tcSortConfigureOwner::~tcSortConfigureOwner() { g_pSortConfigureOwner = m_pPrevious; }

wxWindow* tcSortConfigureOwner::Get() { return g_pSortConfigureOwner; }

bool tcSortLua::ConfigureSortMethod()
{
    tcDebugInfo di("ConfigureSortMethod");
    std::vector<tsTextInputField> aFields;
    aFields.emplace_back(L"Script", m_sScript, false, true, false, -1, false, false);
    if (!tShowTextInputDialog(tcSortConfigureOwner::Get(), aFields, nullptr, L"Edit script"))
        return false;
    ChangeScript(aFields[0].m_sResult);
    return true;
}

namespace
{
// UTF-8 into a buffer that keeps its capacity from one comparison to the
// next; code points that UTF-8 cannot carry become U+FFFD. Written in
// place: headwords are short and mostly ASCII.
void tEncodeUTF8(const wchar_t* s, std::string& sOut)
{
    sOut.clear();
    if (!s)
        return;
    const size_t n = std::wcslen(s);
    sOut.resize(4 * n);
    char* p = sOut.data();
    for (size_t i = 0; i < n; ++i)
    {
        uint32_t c = static_cast<uint32_t>(s[i]);
        if (c < 0x80)
        {
            *p++ = static_cast<char>(c);
            continue;
        }
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x800)
        {
            *p++ = static_cast<char>(0xC0 | (c >> 6));
        }
        else
        {
            if (c < 0x10000)
                *p++ = static_cast<char>(0xE0 | (c >> 12));
            else
            {
                *p++ = static_cast<char>(0xF0 | (c >> 18));
                *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            }
            *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        }
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    sOut.resize(static_cast<size_t>(p - sOut.data()));
}
}  // namespace

bool tcSortLua::IsTrusted(tcDocument* pDoc)
{
    // The gate's answer holds until the gate says answers may have changed,
    // or the document, the script or the batch state differ.
    const uint64_t nDoc = pDoc ? pDoc->GetHandle() : 0;
    const bool bNoUser = tAppNoUserInteraction();
    if (!m_bTrustKnown || m_nTrustGeneration != tScriptTrustGeneration() || m_nTrustDoc != nDoc ||
        m_bTrustNoUser != bNoUser || m_nTrustedVersion != m_nScriptVersion)
    {
        m_bTrusted = tIsDocumentScriptTrusted(pDoc, g_sLuaSortKind, m_sScript);
        m_bTrustKnown = true;
        m_nTrustGeneration = tScriptTrustGeneration();
        m_nTrustDoc = nDoc;
        m_bTrustNoUser = bNoUser;
        m_nTrustedVersion = m_nScriptVersion;
    }
    return m_bTrusted;
}

int tcSortLua::Cmp(const wchar_t* a, const wchar_t* b)
{
    tcDocument* pDoc = tSortDocument();
    if (!IsTrusted(pDoc))
    {
        const uint64_t nDoc = pDoc ? pDoc->GetHandle() : 0;
        if (!m_bWarned || m_nWarnedDoc != nDoc)
        {
            m_bWarned = true;
            m_nWarnedDoc = nDoc;
            vkLogVisibleWarning(L"The sort script of %s is not trusted and did not run", tDocumentTitle(pDoc).wc_str());
        }
        return 0;
    }
    if (m_bGaveUp)
    {
        gSortRunGaveUp = gSortRun;
        const int r = std::wcscmp(a ? a : L"", b ? b : L"");
        return r < 0 ? -1 : r > 0 ? 1 : 0;
    }
    if (m_nBudgetRun != gSortRun)
    {
        m_nBudgetRun = gSortRun;
        m_nSpentNs = 0;
    }
    tEncodeUTF8(a, m_sFirst);
    tEncodeUTF8(b, m_sSecond);
    long nVerdict = 0;
    wxString sError;
    const auto t0 = std::chrono::steady_clock::now();
    const int nStatus =
        m_Kept.Call2(m_sScript, "main", m_sFirst, m_sSecond, tScriptTrustGetInstructionLimit(), nVerdict, sError);
    m_nSpentNs += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
    // A comparator that loops would hold the window for every one of the
    // n log n comparisons: the whole re-sort gets the time of one confined
    // run, and a call that hit a limit ends the script's part at once.
    const int nLimitMs = tLuaGetConfinedTimeLimit();
    // The memory cap is the sort's, met across its calls, and told by the
    // status whatever the message says.
    const bool bMemory = nStatus == tcLuaKeptScript::kOutOfMemory;
    const bool bLimit = bMemory || (nStatus != 0 && (sError.Contains("instruction limit exceeded") ||
                                                     sError.Contains("past its time limit")));
    if (bLimit || (nLimitMs > 0 && m_nSpentNs > static_cast<long long>(nLimitMs) * 1000000LL))
    {
        m_bGaveUp = true;
        gSortRunGaveUp = gSortRun;
        // What the script kept goes with it.
        if (bMemory)
            m_Kept.Forget();
        vkLogVisibleWarning(L"The sort script ran out of its %s and was stopped: the section is in plain text "
                            L"order until the script changes (%s)",
                            bMemory ? L"memory" : L"time", bLimit ? sError.wc_str() : L"time limit");
        // This pair counts as equal, as for any failing call.
        return 0;
    }
    if (nStatus != 0)
    {
        if (!m_bFailed || m_nFailedRun != gSortRun)
        {
            m_bFailed = true;
            m_nFailedRun = gSortRun;
            vkLogVisibleWarning(L"Lua function returned error: %s", sError.wc_str());
        }
        return 0;
    }
    return nVerdict < 0 ? -1 : nVerdict > 0 ? 1 : 0;
}

tcSort* tCreateLuaSort() { return new tcSortLua; }

void tRegisterLuaSort()
{
    g_pSortRegistry->RegisterSortPlugin(tSortGUIDFromHex(g_sSortGUIDLua), L"Lua Script Sort", L"Lua script sorting",
                                        tCreateLuaSort);
}

void tUnregisterLuaSort() { g_pSortRegistry->UnregisterSortPlugin(tSortGUIDFromHex(g_sSortGUIDLua)); }
