/*
 * Finds phrases, words near each other and text inside a field, by building search expressions and
 * by asking entry lists that the caller fills. The phrase and attribute phrase constructors split
 * the text into words, make a filter per word and hang these under one tcFilterAnd; the proximity
 * filter does the same with words it is given. Beside that conjunction stands an expression for
 * the search as a whole. Pass checks an entry list first, so the lists must be filled before it is
 * called, and only then matches or marks. Phrase marks come from rendering the entry to text.
 */
#include "export/vkFilterSearchPhrase.h"

#include "export/vkExportFormatted.h"
#include "export/vkFormattedExporterRegistry.h"
#include "export/vkTextGenerator.h"
#include "filters/vkFilterLogical.h"
#include "foundation/vkCase.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "io/vkExportOptions.h"
#include "io/vkIO.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"

#include <wx/mstream.h>

#include <algorithm>
#include <functional>

namespace
{
const int kEncodingUTF8 = 29;

// The binary search needs the list in ascending order; in an unsorted list it could miss IDs that
// are there. A null node is in no list.
bool tInList(const std::vector<int>& aList, const tcNode* pNode)
{
    return pNode && std::binary_search(aList.begin(), aList.end(), static_cast<int>(pNode->GetID()));
}

// The only child of a phrase, proximity or attribute phrase filter: the
// conjunction over its words; null when there is none.
tcFilter* tConjunctionOf(const tcFilter& filter)
{
    return filter.m_apFilters.empty() ? nullptr : filter.m_apFilters.front();
}

// The word's part of a proximity expression: a pattern that is already an
// expression (a wildcard conversion, or the caller's own expression) enters
// as it is, any other is escaped.
std::wstring tWordExpression(tcFilter* pWord)
{
    auto* pSearch = dynamic_cast<tcFilterSearchBase*>(pWord);
    if (!pSearch)
        return std::wstring();
    if (pSearch->m_bWildcards || pSearch->m_SearchContext.m_bUseRegEx)
        return pSearch->m_sPattern;
    // Escaping makes a plain word match itself: the dot in a.b must not stand for any character.
    return tEscapeRegExText(pSearch->m_sPattern);
}

std::wstring tWordPattern(tcFilter* pWord)
{
    auto* pSearch = dynamic_cast<tcFilterSearchBase*>(pWord);
    return pSearch ? pSearch->m_sPattern : std::wstring();
}

// Puts a conjunction over the filter's children in their place.
template <typename F>
void tWrapWords(tcFilter& filter, std::vector<std::unique_ptr<tcFilter>>& aOwned, F&& makeWord,
                const std::vector<std::wstring>& aWords)
{
    for (const std::wstring& sWord : aWords)
    {
        // aOwned holds the object and m_apFilters only a plain pointer to it, which is why the
        // destructors empty m_apFilters first.
        aOwned.emplace_back(makeWord(sWord));
        filter.m_apFilters.push_back(aOwned.back().get());
    }
    // An empty or blank phrase leaves no child at all, which Pass later takes as no match.
    if (filter.m_apFilters.empty())
        return;
    auto* pAnd = new tcFilterAnd(&filter.m_apFilters);
    aOwned.emplace_back(pAnd);
    // From here the words are reached through the conjunction alone. The code counts on
    // tcFilterAnd having taken the pointers out of the vector it was given, since this line
    // replaces the content.
    filter.m_apFilters.assign(1, pAnd);
}

// Sets a list for a scope and puts the old one back.
class tcListScope
{
public:
    // A null list is allowed and makes both constructor and destructor do nothing. Otherwise the
    // list holds just nID for the scope, and the swaps move the saved content without copying it.
    tcListScope(std::vector<int>* pList, int nID) : m_pList(pList)
    {
        if (m_pList)
        {
            m_aSaved.swap(*m_pList);
            m_pList->assign(1, nID);
        }
    }
    ~tcListScope()
    {
        if (m_pList)
            m_pList->swap(m_aSaved);
    }
    tcListScope(const tcListScope&) = delete;
    tcListScope& operator=(const tcListScope&) = delete;

private:
    std::vector<int>* m_pList;
    std::vector<int> m_aSaved;
};
}

std::vector<std::wstring> tSplitSearchPhrase(const std::wstring& sPhrase)
{
    std::vector<std::wstring> aWords;
    std::wstring sWord;
    for (wchar_t c : sPhrase)
    {
        if (c == L' ' || c == L'\t')
        {
            // A blank ends a word only when one has begun, so leading and doubled blanks give no
            // empty words: two blanks between red and car still yield red, car.
            if (!sWord.empty())
                aWords.push_back(std::move(sWord));
            sWord.clear();
        }
        else
            sWord += c;
    }
    if (!sWord.empty())
        aWords.push_back(std::move(sWord));
    return aWords;
}

// ---- tcFilterSearchPhrase ----

tcFilterSearchPhrase::tcFilterSearchPhrase(std::wstring sText, bool bCaseSensitive, bool bWildcards)
{
    // Goes first, because Init switches whole word and case sensitivity off and the lines below
    // set them for this search.
    Init();
    m_sPattern = sText;
    m_sSearchText = std::move(sText);
    m_bWildcards = bWildcards;
    m_SearchContext.m_bWholeWord = true;
    m_SearchContext.m_bCaseSensitive = bCaseSensitive;
    tWrapWords(
        *this, m_apOwned,
        [&](const std::wstring& w) { return new tcFilterSearch(w, true, bCaseSensitive, bWildcards); },
        tSplitSearchPhrase(m_sSearchText));
    bool bConverted = false;
    // The pattern turns from the typed text into the expression for the whole phrase;
    // m_sSearchText keeps the typed text for display.
    m_sPattern = tSearchTextToExpression(m_sPattern, true, bWildcards, false, bConverted);
    CompilePattern();
}

tcFilterSearchPhrase::~tcFilterSearchPhrase()
{
    m_apFilters.clear();
    m_apOwned.clear();
}

void tcFilterSearchPhrase::Init()
{
    DeleteRegEx();
    m_SearchContext.m_bFindAll = true;
    m_SearchContext.m_bCaseSensitive = false;
    m_SearchContext.m_bWholeWord = false;
    m_SearchContext.m_bSearchListValues = false;
    m_SearchContext.m_bUseRegEx = false;
}

const _tGUID& tcFilterSearchPhrase::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterSearchPhrase;
}

std::wstring tcFilterSearchPhrase::GetFilterString()
{
    return L"Search phrase: " + m_sSearchText;
}

void tcFilterSearchPhrase::CalcAllPasses(std::set<int>&) {}

bool tcFilterSearchPhrase::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    if (!tConjunctionOf(*this) || !InEntryList(pNode))
        return false;
    if (!pHighlights)
        return tcFilterSearchBase::Pass(pNode, nullptr);
    // With a vector the entry list alone decides the result; an entry in which nothing gets marked
    // still passes.
    MarkRenderedEntry(pNode, *pHighlights);
    return true;
}

void tcFilterSearchPhrase::MarkRenderedEntry(tcNode* pNode, std::vector<tsHighlight>& aHighlights)
{
    const int nID = static_cast<int>(pNode->GetID());
    // Both lists shrink to this one entry while it is rendered, so the loop below handles it
    // alone; the scopes restore them on every return path.
    tcListScope ownList(&m_anEntries, nID);
    tcFilter* pConjunction = tConjunctionOf(*this);
    tcListScope conjunctionList(pConjunction ? &pConjunction->m_anEntries : nullptr, nID);

    tcDocument* pDoc = tGetNodeDoc(pNode);
    if (!pDoc || pDoc->DocumentTypeIs(L"XML") || pDoc->DocumentTypeIs(L"XLIFF") || pDoc->DocumentTypeIs(L"TMX") ||
        pDoc->GetNumSections() < 1)
        return;
    // The entry's own section: its styles and order render it, and only
    // there can it be found by its ID.
    auto* pSection = static_cast<tcLanguage*>(tGetNodeSection(pNode));
    if (!pSection)
        return;

    std::unique_ptr<tcExportFormatted, void (*)(tcExportFormatted*)> pExporter(tAllocExporter(), tDelExporter);
    tcTextGenerator generator;
    SExportOptions options;
    // The marks count characters in text written with exactly these options, so changing one can
    // shift the positions.
    options.bUseFilter = false;
    options.bIncludeIncomplete = true;
    options.bNotes = false;
    options.bHyperlink = false;
    options.bIncompleteMarker = false;
    options.bFrequency = false;
    options.bEntities = true;
    options.bNoTransforms = false;

    for (int nEntryID : m_anEntries)
    {
        wxMemoryOutputStream stream;
        pExporter->Init(&stream, &options, &generator);
        pExporter->SetLanguage(pSection);
        tcEntry* pEntry = pSection->FindEntryByID(static_cast<unsigned>(nEntryID));
        if (!pEntry)
        {
            pExporter->Done();
            continue;
        }
        if (tcIO* pIO = g_App.GetCurrentIO())
        {
            bool bDeleted = false;
            pIO->LoadEntry(pEntry, bDeleted, false);
        }
        pExporter->WriteArticle(pEntry);
        // vkMBToWC receives a pointer and no length, so the bytes in the stream need a terminator.
        stream.Write("\0\0", 2);
        const wxStreamBuffer* pBuffer = stream.GetOutputStreamBuffer();
        std::wstring sText =
            vkMBToWC(kEncodingUTF8, static_cast<const char*>(pBuffer->GetBufferStart())).ToStdWstring();

        // Both sides lose their diacritics, so an accented spelling and a plain one find each
        // other.
        tStripDiacriticsInPlace(sText);
        tStripDiacriticsInPlace(m_sPattern);
        for (const tcMatch& match : tRegSearch(sText, m_sPattern, m_SearchContext.m_bCaseSensitive))
        {
            aHighlights.emplace_back();
            tsHighlight& h = aHighlights.back();
            h.pNode = pEntry;
            // Position and length refer to the rendered text of the whole entry, not to one
            // attribute: if that text starts with "a red car", the phrase red car gives start 2
            // and length 7.
            h.nStart = match.GetPos();
            h.nLength = match.GetLen();
            tSetSearchMarkStyle(h.Style);
        }
        pExporter->Done();
    }
    pExporter->Done();
}

// ---- tcFilterSearchProximity ----

tcFilterSearchProximity::tcFilterSearchProximity(std::vector<tcFilter*>* pWords, int nProximity, bool bOrdered,
                                                 bool bWholeWord, bool bCaseSensitive, bool bWildcards)
    : m_nProximity(nProximity), m_bOrdered(bOrdered)
{
    if (pWords)
        for (tcFilter* p : *pWords)
            if (p)
                m_apFilters.push_back(p);
    m_SearchContext.m_bWholeWord = bWholeWord;
    m_SearchContext.m_bCaseSensitive = bCaseSensitive;
    m_bWildcards = bWildcards;
    // Runs last, since it builds from the words and the order flag and compiles with the options
    // set above.
    Init();
}

tcFilterSearchProximity::~tcFilterSearchProximity()
{
    m_apFilters.clear();
    m_pConjunction.reset();
}

void tcFilterSearchProximity::Init()
{
    // Called again, the words are those under the conjunction made before.
    std::vector<tcFilter*> aWords = m_pConjunction ? m_pConjunction->m_apFilters : m_apFilters;

    m_sSearchText = L"\"";
    for (size_t i = 0; i < aWords.size(); ++i)
    {
        if (i)
            m_sSearchText += L' ';
        m_sSearchText += tWordPattern(aWords[i]);
    }
    m_sSearchText += L"\"";

    // Allows up to m_nProximity filler words, each led by punctuation or blanks. With a value of
    // 2, red and car match in "red big old car": big and old fill the gap, then kSearchBlankRun
    // has to take the blank before car. With 0 the gap takes no word at all.
    const std::wstring sGap = tStrFormat(L"((([[:punct:]\\h]+)(\\w+)\\b){0,%d})", m_nProximity);
    auto branch = [&](const std::vector<tcFilter*>& aOrder) {
        std::wstring s;
        for (size_t i = 0; i < aOrder.size(); ++i)
        {
            s += i == 0 ? L"(\\b)" : kSearchBlankRun;
            s += tWordExpression(aOrder[i]);
            if (i + 1 < aOrder.size())
                s += sGap;
        }
        return s + L"(\\b)";
    };

    bool bBuilt = true;
    if (m_bOrdered)
        m_sPattern = branch(aWords);
    else
    {
        // next_permutation visits every order only when it starts from the sorted one; std::less
        // gives pointers a total order, which the built-in comparison need not.
        std::sort(aWords.begin(), aWords.end(), std::less<tcFilter*>());
        if (static_cast<int>(aWords.size()) > kMaxUnorderedWords)
        {
            // n! alternatives: too many to compile or to match in time.
            vkLog(L"tcFilterSearchProximity: %d words in any order are more than %d; no expression built",
                  static_cast<int>(aWords.size()), kMaxUnorderedWords);
            m_sPattern.clear();
            bBuilt = false;
        }
        else
        {
            m_sPattern.clear();
            do
            {
                // Two different words give 2 bracketed alternatives, three give 6 and five, the
                // most allowed, 120.
                m_sPattern += m_sPattern.empty() ? L"(" : L"|(";
                m_sPattern += branch(aWords) + L")";
            } while (std::next_permutation(aWords.begin(), aWords.end(), std::less<tcFilter*>()));
        }
    }

    // The old conjunction is kept until m_apFilters points at the new one, so the list never holds
    // a deleted filter.
    std::unique_ptr<tcFilter> pOld = std::move(m_pConjunction);
    m_pConjunction.reset(new tcFilterAnd(&aWords));
    m_apFilters.assign(1, m_pConjunction.get());
    pOld.reset();

    if (bBuilt)
        CompilePattern();
    else
    {
        DeleteRegEx();
        m_SearchContext.m_bUseRegEx = false;
    }
}

const _tGUID& tcFilterSearchProximity::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterSearchProximity;
}

std::wstring tcFilterSearchProximity::GetFilterString()
{
    return std::wstring(L"Search proximity") + (m_bOrdered ? L" ordered: " : L" unordered: ") + m_sSearchText;
}

void tcFilterSearchProximity::CalcAllPasses(std::set<int>&) {}

bool tcFilterSearchProximity::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    tcFilter* pConjunction = tConjunctionOf(*this);
    if (!pConjunction || !tInList(pConjunction->m_anEntries, pNode))
        return false;
    return tcFilterSearchBase::Pass(pNode, pHighlights);
}

// ---- tcFilterSearchAttribute ----

tcFilterSearchAttribute::tcFilterSearchAttribute(std::wstring sText, std::wstring sField, bool bWholeWord,
                                                 bool bCaseSensitive, bool bWildcards)
    : m_sField(std::move(sField))
{
    m_sPattern = std::move(sText);
    if (bWildcards)
    {
        bool bConverted = false;
        const std::wstring sExpression = tSearchTextToExpression(m_sPattern, false, true, true, bConverted);
        // Only a text that was really converted replaces the pattern and sets m_bWildcards; any
        // other stays as typed and is not compiled below.
        if (bConverted)
        {
            m_sPattern = sExpression;
            m_bWildcards = true;
        }
    }
    m_SearchContext.m_bWholeWord = bWholeWord;
    m_SearchContext.m_bCaseSensitive = bCaseSensitive;
    m_sSearchText = m_sPattern;
    // As for the word search: a converted pattern is compiled, so that the
    // marks find what the wildcards stand for.
    if (m_bWildcards)
        CompilePattern();
}

tcFilterSearchAttribute::~tcFilterSearchAttribute() = default;

const _tGUID& tcFilterSearchAttribute::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterSearchAttribute;
}

std::wstring tcFilterSearchAttribute::GetFilterString()
{
    return L"Search attribute: " + m_sPattern;
}

void tcFilterSearchAttribute::CalcAllPasses(std::set<int>&) {}

bool tcFilterSearchAttribute::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    if (!InEntryList(pNode))
        return false;
    if (pHighlights)
        GenerateHighlightArray(pNode, pHighlights);
    return true;
}

// The first "::" splits the field: in Sense::Definition it stands at 5, so the element is Sense
// and the attribute, Definition, starts at 7. A field without it is an element name as a whole.
void tcFilterSearchAttribute::SplitField(std::wstring& sElement, std::wstring& sAttribute, bool& bHasAttr) const
{
    const size_t uSep = m_sField.size() < 2 ? std::wstring::npos : m_sField.find(L"::");
    bHasAttr = uSep != std::wstring::npos;
    sElement = bHasAttr ? m_sField.substr(0, uSep) : m_sField;
    sAttribute = bHasAttr ? m_sField.substr(uSep + 2) : std::wstring();
}

bool tcFilterSearchAttribute::GenerateIncludeNode(tcNode* pNode)
{
    std::wstring sElement, sAttribute;
    bool bHasAttr = false;
    SplitField(sElement, sAttribute, bHasAttr);
    if (!pNode || (bHasAttr && !pNode->GetElement()))
        return false;
    // Climbing the parents lets text deep inside the element count as well: with the field Sense,
    // a node two levels below a Sense is included. A missing name is compared as empty text.
    for (tcNode* p = pNode; p; p = p->GetParent())
    {
        const wchar_t* sName = p->GetElementName();
        if (sElement == (sName ? sName : L""))
            return true;
    }
    return false;
}

bool tcFilterSearchAttribute::GenerateIncludeAttr(tcNode* pNode, tcAttribute* pAttribute)
{
    std::wstring sElement, sAttribute;
    bool bHasAttr = false;
    SplitField(sElement, sAttribute, bHasAttr);
    if (!bHasAttr)
        return true;
    if (!pNode || !pAttribute)
        return false;
    const wchar_t* sNodeName = pNode->GetElementName();
    const wchar_t* sAttrName = pAttribute->GetName();
    // Here the node itself must be the field's element; unlike in GenerateIncludeNode, an ancestor
    // does not count.
    return sElement == (sNodeName ? sNodeName : L"") && sAttribute == (sAttrName ? sAttrName : L"");
}

// ---- tcFilterSearchAttributePhrase ----

tcFilterSearchAttributePhrase::tcFilterSearchAttributePhrase(std::wstring sText, std::wstring sField,
                                                             bool bWholeWord, bool bCaseSensitive, bool bWildcards)
    : tcFilterSearchAttribute(sText, sField, bWholeWord, bCaseSensitive, bWildcards)
{
    m_bExclude = false;
    // The base constructor may have put a converted expression into both members, so they go back
    // to the typed text.
    m_sPattern = sText;
    m_sSearchText = sText;
    tWrapWords(
        *this, m_apOwned,
        [&](const std::wstring& w) {
            return new tcFilterSearchAttribute(w, m_sField, bWholeWord, bCaseSensitive, bWildcards);
        },
        tSplitSearchPhrase(sText));
    bool bConverted = false;
    m_sPattern = tSearchTextToExpression(sText, true, bWildcards, true, bConverted);
    m_bWildcards = bConverted;
    m_SearchContext.m_bWholeWord = bWholeWord;
    m_SearchContext.m_bCaseSensitive = bCaseSensitive;
    // Compiled in every case, since a phrase is matched as an expression even without wildcards.
    CompilePattern();
}

tcFilterSearchAttributePhrase::~tcFilterSearchAttributePhrase()
{
    m_apFilters.clear();
    m_apOwned.clear();
}

const _tGUID& tcFilterSearchAttributePhrase::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterSearchAttributePhrase;
}

std::wstring tcFilterSearchAttributePhrase::GetFilterString()
{
    return L"Search attribute phrase: " + m_sSearchText;
}

bool tcFilterSearchAttributePhrase::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    tcFilter* pConjunction = tConjunctionOf(*this);
    if (!pConjunction || !tInList(pConjunction->m_anEntries, pNode))
        return false;
    // Goes to tcFilterSearchBase directly, past the parent class, whose Pass would ask only this
    // filter's own entry list.
    return tcFilterSearchBase::Pass(pNode, pHighlights);
}
