#include "importers/WQSRXDoc.h"

#include "foundation/vkAssert.h"
#include "foundation/vkCase.h"
#include "foundation/vkFormat.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "importers/ImportInterchange.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"

#include <boost/regex.hpp>

#include <bitset>
#include <cwctype>
#include <cstdint>

namespace
{
// Characters an atom of a pattern may take: ASCII exactly, anything above
// as a whole.
struct tsCharSet
{
    std::bitset<128> ascii;
    bool bOther = false;
    void Add(const tsCharSet& o)
    {
        ascii |= o.ascii;
        bOther = bOther || o.bOther;
    }
    bool Has(wchar_t c) const { return static_cast<uint32_t>(c) < 128 ? ascii.test(static_cast<size_t>(c)) : bOther; }
};

// What a match of a pattern can consume first and last, and whether it can
// be empty.
struct tsShape
{
    bool bNullable = true;
    tsCharSet first;
    tsCharSet last;
};

// Reads the shape of a pattern for the common part of the syntax: literals,
// escapes, classes, groups, look-arounds, alternatives and quantifiers.
// Anything else (back-references, modifiers, quoting, named or conditional
// groups) leaves the shape unknown. The sets may hold more than the pattern
// can take, never less, so a character outside them proves that no match
// can begin or end with it.
class tcShapeReader
{
public:
    explicit tcShapeReader(const std::wstring& s) : m_s(s) {}

    bool Read(tsShape& shape)
    {
        shape = Alternatives();
        return !m_bUnknown && m_n == m_s.size();
    }

    // A look-ahead reads past where its match ends: a partial match can
    // then come from text the first atom never takes.
    bool m_bLookAhead = false;

private:
    wchar_t At(size_t n) const { return n < m_s.size() ? m_s[n] : L'\0'; }

    tsShape Alternatives()
    {
        tsShape r = Sequence();
        while (!m_bUnknown && At(m_n) == L'|' && m_n < m_s.size())
        {
            ++m_n;
            const tsShape b = Sequence();
            r.bNullable = r.bNullable || b.bNullable;
            r.first.Add(b.first);
            r.last.Add(b.last);
        }
        return r;
    }

    tsShape Sequence()
    {
        tsShape r;
        while (!m_bUnknown && m_n < m_s.size() && m_s[m_n] != L'|' && m_s[m_n] != L')')
        {
            const tsShape a = Repeated();
            if (r.bNullable)
                r.first.Add(a.first);
            if (a.bNullable)
                r.last.Add(a.last);
            else
                r.last = a.last;
            r.bNullable = r.bNullable && a.bNullable;
        }
        return r;
    }

    static bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

    tsShape Repeated()
    {
        tsShape a = Atom();
        if (m_bUnknown || m_n >= m_s.size())
            return a;
        const wchar_t c = m_s[m_n];
        if (c == L'*' || c == L'?')
        {
            a.bNullable = true;
            ++m_n;
        }
        else if (c == L'+')
            ++m_n;
        else if (c == L'{')
        {
            size_t n = m_n + 1;
            bool bZero = true;
            if (!IsDigit(At(n)))
                return Unknown();
            for (; IsDigit(At(n)); ++n)
                bZero = bZero && At(n) == L'0';
            if (At(n) == L',')
                for (++n; IsDigit(At(n)); ++n)
                {
                }
            if (At(n) != L'}')
                return Unknown();
            m_n = n + 1;
            if (bZero)
                a.bNullable = true;
        }
        else
            return a;
        if (At(m_n) == L'?' || At(m_n) == L'+')
            ++m_n;
        if (m_n < m_s.size() && std::wstring(L"*+?{").find(m_s[m_n]) != std::wstring::npos)
            return Unknown();
        return a;
    }

    tsShape Unknown()
    {
        m_bUnknown = true;
        return tsShape();
    }

    // One character taken by the atom text, as the library itself reads it.
    tsShape Tested(size_t nEnd)
    {
        tsShape r;
        r.bNullable = false;
        r.first.bOther = true;
        try
        {
            const boost::wregex re(m_s.substr(m_n, nEnd - m_n));
            for (wchar_t c = 0; c < 128; ++c)
                if (boost::regex_match(&c, &c + 1, re))
                    r.first.ascii.set(static_cast<size_t>(c));
        }
        catch (const std::exception&)
        {
            return Unknown();
        }
        r.last = r.first;
        m_n = nEnd;
        return r;
    }

    tsShape Literal(wchar_t c, size_t nLength)
    {
        tsShape r;
        r.bNullable = false;
        if (static_cast<uint32_t>(c) < 128)
            r.first.ascii.set(static_cast<size_t>(c));
        else
            r.first.bOther = true;
        r.last = r.first;
        m_n += nLength;
        return r;
    }

    tsShape Group()
    {
        // Reading recurses per group: a file's deep nesting stays unknown
        // rather than running out of stack.
        if (++m_nDepth > 100)
            return Unknown();
        ++m_n;
        bool bZeroWidth = false;
        if (At(m_n) == L'?')
        {
            const wchar_t k = At(m_n + 1);
            if (k == L':' || k == L'>')
                m_n += 2;
            else if (k == L'=' || k == L'!')
            {
                m_n += 2;
                bZeroWidth = true;
                m_bLookAhead = true;
            }
            else if (k == L'<' && (At(m_n + 2) == L'=' || At(m_n + 2) == L'!'))
            {
                m_n += 3;
                bZeroWidth = true;
            }
            else
                return Unknown();
        }
        const tsShape in = Alternatives();
        if (m_bUnknown || At(m_n) != L')' || m_n >= m_s.size())
            return Unknown();
        ++m_n;
        --m_nDepth;
        return bZeroWidth ? tsShape() : in;
    }

    tsShape Class()
    {
        size_t n = m_n + 1;
        if (At(n) == L'^')
            ++n;
        if (At(n) == L']')
            ++n;
        for (;;)
        {
            if (n >= m_s.size())
                return Unknown();
            const wchar_t c = m_s[n];
            if (c == L']')
                break;
            if (c == L'\\')
            {
                if (At(n + 1) == L'Q' || At(n + 1) == L'E')
                    return Unknown();
                n += 2;
            }
            else if (c == L'[' && At(n + 1) == L':')
            {
                const size_t e = m_s.find(L":]", n + 2);
                if (e == std::wstring::npos)
                    return Unknown();
                n = e + 2;
            }
            else if (c == L'[' && (At(n + 1) == L'.' || At(n + 1) == L'='))
                return Unknown(); // a collating element can take two characters
            else
                ++n;
        }
        return Tested(n + 1);
    }

    tsShape Escape()
    {
        const wchar_t k = At(m_n + 1);
        if (m_n + 1 >= m_s.size())
            return Unknown();
        if (std::wstring(L"bBAzZG<>`'").find(k) != std::wstring::npos)
        {
            m_n += 2;
            return tsShape();
        }
        if (std::wstring(L"wWsSdDtnr").find(k) != std::wstring::npos)
            return Tested(m_n + 2);
        // A property or a code point: \p{Lu}, \pL, \x{2026}, \x41.
        if (k == L'p' || k == L'P' || k == L'x')
        {
            if (At(m_n + 2) == L'{')
            {
                const size_t e = m_s.find(L'}', m_n + 3);
                return e == std::wstring::npos ? Unknown() : Tested(e + 1);
            }
            if (k != L'x')
                return m_n + 2 < m_s.size() ? Tested(m_n + 3) : Unknown();
            // The library reads at most two hex digits.
            size_t n = m_n + 2;
            while (n < m_n + 4 && std::iswxdigit(At(n)))
                ++n;
            return n > m_n + 2 ? Tested(n) : Unknown();
        }
        const bool bAlnum = (k >= L'a' && k <= L'z') || (k >= L'A' && k <= L'Z') || IsDigit(k);
        if (static_cast<uint32_t>(k) < 128 && !bAlnum && k > L' ')
            return Literal(k, 2);
        return Unknown();
    }

    tsShape Atom()
    {
        const wchar_t c = m_s[m_n];
        switch (c)
        {
        case L'(':
            return Group();
        case L'^':
        case L'$':
            ++m_n;
            return tsShape();
        case L'.':
            return Tested(m_n + 1);
        case L'[':
            return Class();
        case L'\\':
            return Escape();
        case L'*':
        case L'+':
        case L'?':
        case L'{':
        case L'}':
        case L']':
            return Unknown();
        default:
            return Literal(c, 1);
        }
    }

    const std::wstring& m_s;
    size_t m_n = 0;
    int m_nDepth = 0;
    bool m_bUnknown = false;
};
}

struct CWQSRXRule::tsCompiled
{
    boost::wregex reBefore;
    boost::wregex reAfter;
    // The characters a before-side match can end with and an after-side
    // match can begin with; a set is used only when its side's shape is
    // known and cannot match empty.
    bool bBeforeLast = false;
    bool bAfterFirst = false;
    tsCharSet beforeLast;
    tsCharSet afterFirst;
};

namespace
{
boost::wregex CompileRule(const std::wstring& s)
{
    try
    {
        return boost::wregex(s);
    }
    catch (const std::exception& e)
    {
        throw tStrFormat(L"Invalid SRX File: the pattern '%s' does not compile (%S)", s.c_str(), e.what());
    }
}

// The pattern as the file meant it: text and CDATA sections are stored as
// the parser delivers them.
std::wstring PatternText(tcNode* pNode)
{
    std::wstring s;
    for (tcNode* c : pNode->GetChildren())
    {
        if (c->GetClassType() == NODE_TEXTNODE)
            s += static_cast<tcText*>(c)->GetTextStr();
        else if (c->GetClassType() == NODE_CDATA)
            s += static_cast<tcCDATA*>(c)->GetTextStr();
    }
    return s;
}

[[noreturn]] void Fail(const wchar_t* s)
{
    vkLog(L"%s", s);
    throw s;
}

std::wstring Lower(const std::wstring& s) { return tMakeLower(wxString(s)).ToStdWstring(); }
}

CWQSRXRule::CWQSRXRule(const std::wstring& sBefore, const std::wstring& sAfter)
{
    auto p = std::make_shared<tsCompiled>();
    m_bHasBefore = !sBefore.empty();
    m_bHasAfter = !sAfter.empty();
    if (m_bHasBefore)
    {
        p->reBefore = CompileRule(sBefore);
        tcShapeReader reader(sBefore);
        tsShape shape;
        p->bBeforeLast = reader.Read(shape) && !shape.bNullable;
        p->beforeLast = shape.last;
    }
    if (m_bHasAfter)
    {
        p->reAfter = CompileRule(sAfter);
        tcShapeReader reader(sAfter);
        tsShape shape;
        p->bAfterFirst = reader.Read(shape) && !shape.bNullable && !reader.m_bLookAhead;
        p->afterFirst = shape.first;
    }
    m_pCompiled = p;
}

CWQSRXRule::~CWQSRXRule() = default;

int CWQSRXRule::Match(const wchar_t* pStart, const wchar_t* pPos, const wchar_t* pEnd) const
{
    // Most positions fail on the characters beside them alone.
    const tsCompiled& c = *m_pCompiled;
    if (m_bHasBefore && c.bBeforeLast && pPos > pStart && !c.beforeLast.Has(pPos[-1]))
        return -1;
    if (m_bHasAfter && c.bAfterFirst && pPos < pEnd && !c.afterFirst.Has(*pPos))
        return -1;
    try
    {
        // The after side is one anchored attempt and fails at most
        // positions; the before side scans the text so far. Testing the
        // after side first gives the same verdicts with far fewer scans.
        int nAfter = 1;
        if (m_bHasAfter)
        {
            // Reused: a segmentation asks this once per rule and position.
            static thread_local boost::wcmatch m;
            if (!boost::regex_search(pPos, pEnd, m, m_pCompiled->reAfter,
                                     boost::match_default | boost::match_partial | boost::match_continuous) ||
                m[0].first != pPos)
                return -1;
            nAfter = m[0].matched ? 1 : 0;
        }
        if (m_bHasBefore)
        {
            boost::wcregex_iterator it(pStart, pPos, m_pCompiled->reBefore), end;
            for (; it != end; ++it)
            {
                const wchar_t* pMatchEnd = (*it)[0].second;
                if (pMatchEnd == pPos)
                    return nAfter;
                if (pMatchEnd > pPos)
                    break;
            }
            return -1;
        }
        return nAfter;
    }
    catch (const std::exception&)
    {
        // The library gives up on a pathological pattern: no verdict.
        return -1;
    }
}

CWQSRXDoc::CWQSRXDoc(const std::wstring& sPath)
{
    m_pSRXDocument = new tcDocument();
    m_pSRXIO = g_pIORegistry ? g_pIORegistry->AllocateIO(g_SRXImporterGUID) : nullptr;
    if (!m_pSRXIO)
    {
        delete m_pSRXDocument;
        m_pSRXDocument = nullptr;
        throw L"Could not assign an IO handler for type SRX";
    }
    m_pSRXIO->AttachDoc(m_pSRXDocument);
    m_pSRXIO->OpenDatasource(sPath.c_str());
    m_pSRXDocument->CreateDoc(L"SRX");
    int nProgress = 0;
    std::vector<wchar_t> aStatus(16384 / sizeof(wchar_t), 0);
    int n;
    while ((n = m_pSRXIO->LoadDictionary(nProgress, aStatus.data())) > 0)
    {
    }
    if (n < 0)
    {
        std::wstring s;
        for (const std::wstring& e : m_pSRXIO->GetLoadErrors())
            s += e + L"\n";
        throw s;
    }
}

CWQSRXDoc::~CWQSRXDoc()
{
    if (m_pSRXIO)
        m_pSRXIO->DetachDoc();
    if (m_pSRXDocument)
        m_pSRXDocument->RecreateDefaultIDAssigner();
    delete m_pSRXIO;
    if (m_pSRXDocument)
    {
        m_pSRXDocument->DeleteDoc();
        m_pSRXDocument->ClearDeleted();
    }
    delete m_pSRXDocument;
}

void CWQSRXDoc::SetLanguage(const std::wstring& sLanguage)
{
    m_sLanguage = sLanguage;
    const std::wstring sLower = Lower(sLanguage);
    if (sLower == L"all" || sLower == L"default")
        m_sLanguage = L".*";
    tcDTD* pDTD = m_pSRXDocument->GetDTD();
    tcNode* pRoot = m_pSRXDocument->GetDictionary();
    tcElement* pMapRule = pDTD->FindElementByName(L"maprule");
    std::vector<tcNode*> aNodes;
    if (!pMapRule || !pRoot || !pRoot->FindDescendantsOfElementType(pMapRule->GetID(), aNodes) || aNodes.empty())
        Fail(L"Invalid SRX File: no maprule elements present");
    tcNode* pFirstMap = aNodes[0];
    tcElement* pLanguageMap = pDTD->FindElementByName(L"languagemap");
    if (!pLanguageMap)
        Fail(L"Invalid SRX File: no languagemap elements present");
    tcAttribute* pPattern = pLanguageMap->FindAttributeByName(L"languagepattern");
    if (!pPattern)
        Fail(L"Invalid SRX File: missing languagepattern attribute");
    tcAttribute* pMapName = pLanguageMap->FindAttributeByName(L"languagerulename");
    if (!pMapName)
        Fail(L"Invalid SRX File: missing languagerulename attribute");
    std::vector<tcNode*> aMaps;
    pFirstMap->FindDescendantsOfElementType(pLanguageMap->GetID(), aMaps);
    if (aMaps.empty())
        Fail(L"Invalid SRX File: no languagemap elements present");
    std::wstring sRuleSet;
    for (tcNode* p : aMaps)
        if (Lower(p->GetAttributeS(pPattern)) == sLower)
            sRuleSet = p->GetAttributeS(pMapName);
    if (sRuleSet.empty())
        for (tcNode* p : aMaps)
            if (std::wstring(p->GetAttributeS(pPattern)) == L".*")
                sRuleSet = p->GetAttributeS(pMapName);
    if (sRuleSet.empty())
        Fail(L"Invalid SRX File: empty languagerulename attribute");
    tcElement* pLanguageRule = pDTD->FindElementByName(L"languagerule");
    if (!pLanguageRule)
        Fail(L"Invalid SRX File: no languagerule elements");
    tcAttribute* pRuleName = pLanguageRule->FindAttributeByName(L"languagerulename");
    if (!pRuleName)
        Fail(L"Invalid SRX File: missing languagerulename attribute");
    std::vector<tcNode*> aRuleSets;
    pRoot->FindDescendantsOfElementType(pLanguageRule->GetID(), aRuleSets);
    if (aRuleSets.empty())
        Fail(L"Invalid SRX File: no languagerule elements");
    tcNode* pRuleSet = nullptr;
    for (tcNode* p : aRuleSets)
        if (std::wstring(p->GetAttributeS(pRuleName)) == sRuleSet)
        {
            pRuleSet = p;
            break;
        }
    if (!pRuleSet)
    {
        const std::wstring s = tStrFormat(L"Invalid SRX File: no languagerule element to match name specified in "
                                          L"languagemap element %s for language %s",
                                          sRuleSet.c_str(), m_sLanguage.c_str());
        vkLog(L"%s", s.c_str());
        throw s;
    }
    tcElement* pRule = pDTD->FindElementByName(L"rule");
    if (!pRule)
        Fail(L"Invalid SRX File: languagerule contains no rule elements");
    tcAttribute* pBreak = pRule->FindAttributeByName(L"break");
    if (!pBreak)
        Fail(L"Invalid SRX File: rule element with missing break attribute");
    std::vector<tcNode*> aRules;
    pRuleSet->FindDescendantsOfElementType(pRule->GetID(), aRules);
    if (aRules.empty())
        Fail(L"Invalid SRX File: languagerule contains no rule elements");
    tcElement* pBefore = pDTD->FindElementByName(L"beforebreak");
    if (!pBefore)
        Fail(L"Invalid SRX File: rule contains no beforebreak element");
    tcElement* pAfter = pDTD->FindElementByName(L"afterbreak");
    if (!pAfter)
        Fail(L"Invalid SRX File: rule contains no afterbreak element");
    if (!pBefore->AllowsPCDATA())
        Fail(L"Invalid SRX File: beforebreak element is empty");
    if (!pAfter->AllowsPCDATA())
        Fail(L"Invalid SRX File: afterbreak element is empty");
    for (tcNode* p : aRules)
    {
        tcNode* pB = p->GetNthChildOfElementType(pBefore->GetID(), 0);
        if (!pB)
            Fail(L"Invalid SRX File: rule contains no beforebreak element");
        tcNode* pA = p->GetNthChildOfElementType(pAfter->GetID(), 0);
        if (!pA)
            Fail(L"Invalid SRX File: rule contains no afterbreak element");
        const std::wstring sBreak = p->GetAttributeS(pBreak);
        const bool bBreak = sBreak == L"true" || sBreak == L"yes";
        const bool bNoBreak = sBreak == L"false" || sBreak == L"no";
        if (!bBreak && !bNoBreak)
        {
            const std::wstring s = tStrFormat(L"Invalid SRX File: rule with break value '%s'", sBreak.c_str());
            vkLog(L"%s", s.c_str());
            throw s;
        }
        CWQSRXRule rule(PatternText(pB), PatternText(pA));
        (bBreak ? m_aBreakRules : m_aNoBreakRules).push_back(rule);
    }
}

int CWQSRXDoc::FindNextSegmentBreak(const wchar_t* pBegin, const wchar_t* pEnd)
{
    if (m_sLanguage.empty())
        tAssert(__FILE__, __LINE__, "!m_sLanguage.empty()");
    const int nLength = static_cast<int>(pEnd - pBegin);
    if (m_nSearchPos >= nLength)
        return -1;
    for (int i = m_nSearchPos; i < nLength; ++i)
    {
        bool bProtected = false;
        for (const CWQSRXRule& r : m_aNoBreakRules)
        {
            const int n = r.Match(pBegin, pBegin + i, pEnd);
            if (n == 0)
                return -1;
            if (n == 1)
            {
                bProtected = true;
                break;
            }
        }
        if (bProtected)
            continue;
        for (const CWQSRXRule& r : m_aBreakRules)
        {
            const int n = r.Match(pBegin, pBegin + i, pEnd);
            if (n == 0)
                return -1;
            if (n == 1)
                return i;
        }
    }
    m_nSearchPos = nLength;
    return -1;
}
