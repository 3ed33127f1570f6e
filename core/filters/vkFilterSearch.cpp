/*
 * Finds a text or expression in entries and marks where it occurs. Pass decides by the entry list
 * if one is set, else by tSearch with a cached searcher; the marks come from a separate scan in
 * GenerateHighlightArray, which walks the subtree and prepares each text before comparing. Both
 * read m_sPattern and m_SearchContext, whose compiled expression the filter owns. A change of the
 * pattern or its case in expression mode needs ApplySearchSettings or CompilePattern again, since
 * the expression is compiled from both.
 */
#include "filters/vkFilterSearch.h"

#include "filters/vkTildeExpansion.h"
#include "foundation/vkCase.h"
#include "foundation/vkGUID.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkMasking.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkSearch.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "model/vkValueHelpers.h"

#include <algorithm>
#include <cwchar>

// What a blank of the search text becomes: at least one punctuation character or horizontal blank,
// so that "a b" also finds "a, b".
const wchar_t* const kSearchBlankRun = L"([[:punct:]\\h]+)";

namespace
{
constexpr int kClassText = 13;
constexpr int kClassError = 14;

// A star needs at least one character and stops at white space: "ab*" does not find a bare "ab".
// On "abcde" the greedy form takes the whole word, the lazy one below only "abc".
const wchar_t* const kStarRun = L"([^[:space:]]+)";
const wchar_t* const kLazyStarRun = L"([^[:space:]]+?)";
// Exactly one character, neither white space nor punctuation: "a.c" finds "abc" but not "a-c".
const wchar_t* const kDotLetter = L"[^[:space:][:punct:]]";

bool tIsRegExMeta(wchar_t c)
{
    // The test for zero is needed because wcschr also finds the terminator, which would make a
    // null character count as special.
    return c && std::wcschr(L".[]{}()\\*+?|^$", c) != nullptr;
}

// "\w" compiled once: the whole-word test asks it for one character at a
// time, and compiling it per occurrence would dominate a long value's scan.
bool tIsWordChar(wchar_t c)
{
    static const std::unique_ptr<tcRegEx> s_pWord(tAllocRegEx(L"\\w", true));
    // Without a usable expression no character counts as a word character, so the whole-word test
    // then rejects nothing.
    if (!s_pWord || !s_pWord->IsValid())
        return false;
    const std::vector<tcMatch> m = tRegSearchMatches(std::wstring(1, c), *s_pWord);
    return !m.empty() && m.front().GetPos() == 0 && m.front().GetLen() == 1;
}

// The text of a text node; other nodes have none.
std::wstring tNodeText(tcNode* pNode)
{
    if (auto* pText = dynamic_cast<tcText*>(pNode))
        return pText->GetText() ? pText->GetText() : L"";
    return std::wstring();
}

bool tIsListType(teType eType)
{
    return eType == ATTR_LIST || eType == ATTR_LISTN || eType == ATTR_LISTNS;
}
}

// ---- helpers ----

std::wstring tEscapeRegExText(const std::wstring& sText)
{
    std::wstring s;
    s.reserve(sText.size() + 8);
    for (wchar_t c : sText)
    {
        if (tIsRegExMeta(c))
            s += L'\\';
        s += c;
    }
    return s;
}

std::wstring tSearchTextToExpression(const std::wstring& sText, bool bBlanks, bool bWildcards, bool bLazyStar,
                                     bool& bConverted)
{
    // The star wins over the dot: in a text with both, the dot is an ordinary character. "a*b.c"
    // becomes a, the star run, then b\.c.
    const bool bStar = bWildcards && sText.find(L'*') != std::wstring::npos;
    const bool bDot = bWildcards && !bStar && sText.find(L'.') != std::wstring::npos;
    // Tells only of wildcards; blanks replaced through bBlanks do not set it.
    bConverted = bStar || bDot;
    std::wstring s;
    s.reserve(sText.size() * 2 + 8);
    for (wchar_t c : sText)
    {
        if (bBlanks && c == L' ')
            s += kSearchBlankRun;
        else if (bStar && c == L'*')
            s += bLazyStar ? kLazyStarRun : kStarRun;
        else if (bDot && c == L'.')
            s += kDotLetter;
        else
        {
            if (tIsRegExMeta(c))
                s += L'\\';
            s += c;
        }
    }
    return s;
}

void tSetSearchMarkStyle(tcStyle& style)
{
    style.SetColourF(L"3C331C");
    style.SetColourB(L"73D69B");
    style.BorderB.SetWidth(1.0f);
    style.BorderB.SetColour(L"73D69B");
    style.BorderB.SetBorderStyle(BORDER_DOTTED);
}

// ---- tcFilterSearchBase ----

tcFilterSearchBase::tcFilterSearchBase() = default;

tcFilterSearchBase::~tcFilterSearchBase()
{
    m_pSearcher.reset();
    DeleteRegEx();
}

const _tGUID& tcFilterSearchBase::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterSearchBase;
}

bool tcFilterSearchBase::GenerateIncludeNode(tcNode*)
{
    // A false here would leave out the marks of the node's own text and values, not those of its
    // children, and would not change what Pass finds.
    return true;
}

bool tcFilterSearchBase::GenerateIncludeAttr(tcNode*, tcAttribute*)
{
    return true;
}

void tcFilterSearchBase::DeleteRegEx()
{
    // The searcher goes first because it was made from the context that holds this expression.
    // Dropping it also keeps Searcher correct: a new expression could be allocated at the old
    // address, and comparing pointers would not show the change.
    m_pSearcher.reset();
    delete m_SearchContext.m_pRegEx;
    m_SearchContext.m_pRegEx = nullptr;
}

void tcFilterSearchBase::ApplySearchSettings()
{
    DeleteRegEx();
    if (!m_SearchContext.m_bUseRegEx)
        return;
    tcRegEx* pRegEx = tAllocRegEx(m_sPattern, m_SearchContext.m_bCaseSensitive);
    if (!pRegEx || !pRegEx->IsValid())
    {
        delete pRegEx;
        // A pattern that does not compile turns the mode off, and the context is left without an
        // expression.
        m_SearchContext.m_bUseRegEx = false;
        return;
    }
    m_SearchContext.m_pRegEx = pRegEx;
}

void tcFilterSearchBase::CompilePattern()
{
    // Set again at each call, because a failed compile clears it and ApplySearchSettings would
    // then return without compiling.
    m_SearchContext.m_bUseRegEx = true;
    ApplySearchSettings();
}

bool tcFilterSearchBase::InEntryList(const tcNode* pNode) const
{
    // The list is ascending (the filter contract): a section's walk over a
    // long list must not scan it once per entry.
    return pNode && std::binary_search(m_anEntries.begin(), m_anEntries.end(), static_cast<int>(pNode->GetID()));
}

// The reference is good only until the filter rebuilds or drops its searcher, so ask again after a
// change of settings instead of keeping it.
tcTextSearcher& tcFilterSearchBase::Searcher()
{
    // The searcher fixes the pattern, its case and the mode when it is made;
    // the other options it reads from the context at each search.
    if (!m_pSearcher || m_sSearcherPattern != m_sPattern || m_bSearcherCase != m_SearchContext.m_bCaseSensitive ||
        m_bSearcherRegEx != m_SearchContext.m_bUseRegEx || m_pSearcherRegEx != m_SearchContext.m_pRegEx)
    {
        m_pSearcher.reset();
        m_pSearcher.reset(new tcTextSearcher(m_sPattern.c_str(), m_SearchContext));
        m_sSearcherPattern = m_sPattern;
        m_bSearcherCase = m_SearchContext.m_bCaseSensitive;
        m_bSearcherRegEx = m_SearchContext.m_bUseRegEx;
        m_pSearcherRegEx = m_SearchContext.m_pRegEx;
    }
    return *m_pSearcher;
}

bool tcFilterSearchBase::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    if (!pNode)
        return false;
    // A filter of this type, asked without highlights, is searched afresh even when it has an
    // entry list.
    const bool bAttributePhraseSearch =
        !pHighlights && tCmpGUID(GetFilterTypeGUID(), g_GUID_tcFilterSearchAttributePhrase);
    if ((!m_anEntries.empty() || !m_apFilters.empty()) && !bAttributePhraseSearch)
    {
        // The list alone decides here and m_bExclude is not looked at. With subfilters but an
        // empty list, no node passes.
        if (!InEntryList(pNode))
            return false;
        if (pHighlights)
            GenerateHighlightArray(pNode, pHighlights);
        return true;
    }

    m_aHits.clear();
    tcTextSearcher& searcher = Searcher();
    // The hits are discarded: the first one decides as well as all of them.
    const bool bFindAll = m_SearchContext.m_bFindAll;
    // Switched off for this one search and put back after it, since the setting belongs to whoever
    // configured the filter.
    m_SearchContext.m_bFindAll = false;
    const bool bFound = tSearch(m_sPattern.c_str(), searcher, pNode, m_aHits, m_SearchContext);
    m_SearchContext.m_bFindAll = bFindAll;
    m_aHits.clear();

    // An excluding filter passes entries where nothing was found, so there is nothing to mark.
    if (m_bExclude)
        return !bFound;
    if (bFound && pHighlights)
        GenerateHighlightArray(pNode, pHighlights);
    return bFound;
}

void tcFilterSearchBase::GenerateHighlightArray(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    if (!pNode || !pHighlights)
        return;
    std::map<int, tsHighlight> marks;
    if (GenerateIncludeNode(pNode) && pNode->GetClassType() != kClassError)
    {
        if (pNode->GetClassType() == kClassText)
        {
            std::wstring sText = tNodeText(pNode);
            GenerateHighlightArray(sText, marks, nullptr, pNode);
        }
        else if (tcElement* pElement = pNode->GetElement())
        {
            tcDocument* pDoc = tGetNodeDoc(pNode);
            tcStyles* pStyles = pDoc ? pDoc->GetCurrentStyles() : nullptr;
            const bool bEntry = tIsEntryNode(pNode);
            auto* pSection = static_cast<tcLanguage*>(tGetNodeSection(pNode));
            // The index is used on both the node's slots and the element's attributes, so it must
            // stay below the smaller count.
            const unsigned uSlots = std::min(pNode->GetNumAttributes(), pElement->GetNumAttributes());
            for (unsigned i = 0; i < uSlots; ++i)
            {
                tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(i));
                if (!pAttr || !GenerateIncludeAttr(pNode, pAttr))
                    continue;
                if (!tIsAttributeVisible(pNode, pDoc, pAttr, pStyles, false))
                    continue;
                const int nKind = pAttr->GetDefaultType();
                // A range test on the enum: it relies on the order of the constants, and a kind
                // added between these two would be skipped as well.
                if (nKind >= ATTRDEF_AUTONUMBER && nKind <= ATTRDEF_DATECHANGED)
                    continue;
                const unsigned uID = pAttr->GetID();
                // These IDs are left out on entry nodes only; on other nodes attributes with the
                // same IDs are searched.
                if (bEntry && (uID == 3 || uID == 6 || uID == 8))
                    continue;
                if (pSection && tIsNotesField(pSection, pElement->GetID(), uID))
                    continue;
                // List items are searched as one string joined by the style's between text, so the
                // separator's length counts in the positions of later items. It stays empty for
                // other types and without a style.
                std::wstring sSeparator;
                if (tIsListType(pAttr->GetType()) && pStyles)
                    if (tcStyleAttribute* pStyle = pStyles->FindAttributeStyle(pElement, pAttr))
                        sSeparator = pStyle->GetBetween();
                std::wstring sValue = pNode->GetAttributeDeprecatedAsStringByIndex(i, sSeparator.c_str());
                GenerateHighlightArray(sValue, marks, pAttr, pNode);
            }
        }
    }
    for (auto& m : marks)
        pHighlights->push_back(std::move(m.second));
    // Done even when the node itself was left out, so a hit deeper down is still marked.
    for (tcNode* pChild : pNode->GetChildren())
        if (pChild)
            GenerateHighlightArray(pChild, pHighlights);
}

void tcFilterSearchBase::GenerateHighlightArray(std::wstring& sText, std::map<int, tsHighlight>& marks,
                                                tcAttribute* pAttribute, tcNode* pNode)
{
    // The text is brought into the form compared: tildes expanded, diacritics stripped as in the
    // pattern, entities expanded. Positions of marks therefore count in this form, not in the
    // stored value. sText is changed in place, so callers pass a copy.
    tcDocument* pNodeDoc = tGetNodeDoc(pNode);
    tExpandTilde(g_App.GetCurrentDoc(), true, sText, pNode, true);
    tStripDiacriticsInPlace(sText);
    sText = tExpandEntities(pNodeDoc ? pNodeDoc->GetDTD() : nullptr, sText.c_str());

    const bool bCase = m_SearchContext.m_bCaseSensitive;
    std::wstring sHay = bCase ? sText : tStrToLower(sText);
    const std::wstring sNeedle = bCase ? m_sPattern : tStrToLower(m_sPattern);
    const bool bRegEx = m_SearchContext.m_bUseRegEx || m_bWildcards;
    // In expression mode the needle serves only for this test for empty; the matching is done by
    // the compiled expression, and without a valid one nothing is marked.
    if (sNeedle.empty() || (bRegEx && (!m_SearchContext.m_pRegEx || !m_SearchContext.m_pRegEx->IsValid())))
        return;

    // Counts the characters already cut from the front of sHay. Example: "ab" in "xabyab" is found
    // at d = 1, giving start 1 and offset 3; the rest "yab" gives d = 1 again, so start 4.
    int nOffset = 0;
    for (;;)
    {
        size_t d = 0, m = 0;
        if (bRegEx)
        {
            const std::vector<tcMatch> aMatches = tRegSearchMatches(sHay, *m_SearchContext.m_pRegEx);
            if (aMatches.empty() || aMatches.front().GetPos() < 0)
                return;
            d = static_cast<size_t>(aMatches.front().GetPos());
            m = static_cast<size_t>(std::max(0, aMatches.front().GetLen()));
        }
        else
        {
            d = sHay.find(sNeedle);
            if (d == std::wstring::npos)
                return;
            m = sNeedle.size();
        }
        // An empty match would cut nothing off and the loop would never end.
        if (m == 0)
            return;

        const wchar_t cBefore = d > 0 ? sHay[d - 1] : 0;
        const std::wstring sMatch = tStripMarkup(sHay.substr(d, m).c_str());
        bool bAccept = true;
        if (m_SearchContext.m_bWholeWord)
        {
            // Markup is stripped from both sides first, so that the neighbours tested are
            // characters of the text and not of a tag.
            const std::wstring sLeft = tStripMarkup(sHay.substr(0, d).c_str());
            const std::wstring sRight = tStripMarkup(sHay.substr(d + m).c_str());
            if ((!sLeft.empty() && tIsWordChar(sLeft.back())) || (!sRight.empty() && tIsWordChar(sRight.front())))
                bAccept = false;
        }
        sHay.erase(0, d + m);
        // A hit right after a percent sign is not marked. A refused hit is still cut off, and the
        // scan goes on behind it.
        if (bAccept && cBefore != L'%')
        {
            const int nStart = nOffset + static_cast<int>(d);
            const int nLength = static_cast<int>(sMatch.size());
            auto it = marks.find(nStart);
            // Of two hits with the same start the longer one stays.
            if (it == marks.end() || it->second.nLength < nLength)
            {
                tsHighlight h;
                h.pNode = pNode;
                h.pAttribute = pAttribute;
                h.nStart = nStart;
                h.nLength = nLength;
                tSetSearchMarkStyle(h.Style);
                marks[nStart] = std::move(h);
            }
        }
        nOffset += static_cast<int>(d + m);
    }
}

// ---- tcFilterSearch ----

tcFilterSearch::tcFilterSearch()
{
    Init();
}

tcFilterSearch::tcFilterSearch(std::wstring sText, bool bWholeWord, bool bCaseSensitive, bool bWildcards)
{
    // Must come before Init, which copies this text into the pattern.
    m_sSearchText = std::move(sText);
    Init();
    if (bWildcards)
    {
        bool bConverted = false;
        const std::wstring sExpression = tSearchTextToExpression(m_sPattern, false, true, false, bConverted);
        // A text without star or dot stays a plain search even when wildcards are allowed.
        if (bConverted)
        {
            m_sPattern = sExpression;
            m_bWildcards = true;
        }
    }
    // The options are set after Init, which clears them, and before CompilePattern, which builds
    // the case setting into the expression.
    m_SearchContext.m_bWholeWord = bWholeWord;
    m_SearchContext.m_bCaseSensitive = bCaseSensitive;
    // A converted pattern is an expression: compiled, so that the filter
    // finds and marks what it shows.
    if (m_bWildcards)
        CompilePattern();
}

tcFilterSearch::~tcFilterSearch() = default;

// Returns the filter to a plain search for m_sSearchText. A converted pattern and options set
// earlier are lost, so callers must apply them again afterwards.
void tcFilterSearch::Init()
{
    DeleteRegEx();
    m_SearchContext.m_bFindAll = true;
    m_bWildcards = false;
    m_bExclude = false;
    m_SearchContext.m_bCaseSensitive = false;
    m_SearchContext.m_bWholeWord = false;
    m_SearchContext.m_bSearchListValues = false;
    m_SearchContext.m_bUseRegEx = false;
    m_sPattern = m_sSearchText;
    // The searched text loses its diacritics before marking, so the pattern must lose them too or
    // an accented search text would get no marks.
    tStripDiacriticsInPlace(m_sPattern);
}

const _tGUID& tcFilterSearch::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterSearch;
}

std::wstring tcFilterSearch::GetFilterString()
{
    // Shows the text as it was given, not the expression it may have been converted to.
    return L"Search: " + m_sSearchText;
}
