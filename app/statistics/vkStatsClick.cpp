/*
 * Answers clicks on the links of the statistics view by building an HTML page or by setting a
 * filter. StatsViewClick reduces the link to a command, finds it by prefix in a table, has the
 * document loaded where the command needs that, and passes the text after the colon to a handler.
 * Handlers append to one string and show it either in the view or in a popup. The pages that list
 * the values or characters of all fields share tsFieldWalk, which gathers everything in one pass
 * before any row is written. The progress factory is the one piece of state kept between clicks.
 */
#include "statistics/vkStatsClick.h"
#include "statistics/vkStatsDetails.h"
#include "statistics/vkStatsDocPages.h"
#include "statistics/vkStatsTally.h"
#include "statistics/vkStatsView.h"

#include "commands/vkController.h"
#include "commands/vkDocController.h"
#include "foundation/vkAssert.h"
#include "foundation/vkCSV.h"
#include "foundation/vkDebug.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLinkToken.h"
#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkTextNode.h"
#include "io/vkFanouts.h"
#include "services/vkLoadGuards.h"
#include "preview/vkHTMLPopup.h"
#include "services/vkAssertReports.h"

#include <wx/display.h>
#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <unordered_map>
#include <vector>

namespace
{
// Empty until tSetStatsProgressFactory is called. ClickProgress then falls back to a dialog, while
// ClickShowChildValues goes without progress.
tfStatsProgressFactory g_fProgressFactory;

std::unique_ptr<tcProgress> ClickProgress(unsigned uRange)
{
    // A factory that returns null leads to the dialog as well, so callers can use the result
    // unchecked.
    std::unique_ptr<tcProgress> p = g_fProgressFactory ? g_fProgressFactory() : nullptr;
    if (!p)
        p.reset(new tcProgressDialog);
    p->Init(tLocText("GENERIC_PLEASEWAIT"), L"-", uRange, 239);
    return p;
}

bool ClickStartsWith(const std::wstring& s, const wchar_t* sPrefix)
{
    const size_t n = std::wcslen(sPrefix);
    return s.size() >= n && s.compare(0, n, sPrefix) == 0;
}

// The text after the first ":", empty when there is none.
std::wstring ClickArgument(const std::wstring& s)
{
    // "SHOW_DETAILS:12" gives "12".
    const size_t n = s.find(L':');
    return n == std::wstring::npos ? std::wstring() : s.substr(n + 1);
}

// Leading decimal digits; 0 when there are none.
unsigned ClickNumber(const std::wstring& s)
{
    // "12,7" gives 12. The 64-bit sum makes the range check possible: 4294967296 is seen as too
    // large and gives 0, the same as a text without digits.
    unsigned long long n = 0;
    for (wchar_t c : s)
    {
        if (c < L'0' || c > L'9')
            break;
        n = n * 10 + static_cast<unsigned>(c - L'0');
        if (n > 0xFFFFFFFFull)
            return 0;
    }
    return static_cast<unsigned>(n);
}

void ClickPopup(const wchar_t* sTitle, const std::string& sPage, bool bFieldDistribution = false)
{
    int w = -1, h = -1;
    // Stress tests get small fixed sizes and do not ask for the screen size.
    if (tStressTestsRunning())
    {
        w = bFieldDistribution ? 100 : 80;
        h = bFieldDistribution ? 100 : 70;
    }
    else if (bFieldDistribution)
    {
        const wxSize screen = wxGetDisplaySize();
        // A screen of 1920 by 1080 gives 1000 by 880; one that is 1024 wide gives a width of 924.
        w = std::min(screen.GetWidth() - 100, 1000);
        h = screen.GetHeight() - 200;
    }
    tHTMLPopup(nullptr, sTitle, wxString::FromUTF8(sPage.c_str()), -1, -1, w, h);
}

// Null counts as special, so loops over ClickElements need no null check of their own once they
// have used this test.
bool ClickNonSpecial(const tcElement* e) { return e && !tIsSpecialElement(e->GetID()); }

// Null entries are kept, so a position in the result equals the schema index. Without a schema the
// result is empty.
std::vector<tcElement*> ClickElements(tcDTD* pDTD)
{
    std::vector<tcElement*> a;
    for (unsigned i = 0; pDTD && i < pDTD->GetNumElements(); ++i)
        a.push_back(pDTD->GetElement(static_cast<int>(i)));
    return a;
}

std::wstring ClickText(const wchar_t* s) { return s ? s : L""; }

std::string ClickFieldLabel(const tcElement* e, const tcAttribute* a)
{
    return tStatsText8((ClickText(e ? e->GetName() : nullptr) + L"::" + ClickText(a ? a->GetName() : nullptr)).c_str());
}

// ---- element details ----

// The child patterns (with text first, where allowed) and the attribute
// patterns of one element type below pSubject.
void ClickPatternBlock(std::string& sPage, tcDocument* pDoc, tcElement* E, tcNode* pSubject)
{
    // Patterns with and without text are gathered separately, each into a map of its own, so that
    // one set of counts does not run into the other.
    if (E->AllowsPCDATA())
    {
        std::map<std::vector<tcElement*>, int> withText;
        GetChildPatternCounts(pDoc, pSubject, E, withText, true);
        statsOCPC(sPage, pDoc, E, withText, true);
    }
    std::map<std::vector<tcElement*>, int> patterns;
    GetChildPatternCounts(pDoc, pSubject, E, patterns, false);
    statsOCPC(sPage, pDoc, E, patterns, false);
    std::map<std::vector<tcAttribute*>, int> attrPatterns;
    GetAttrPatternCounts(pDoc, pSubject, E, attrPatterns);
    statsOAPC(sPage, pDoc, E, attrPatterns);
}

void ClickDetailsBlock(std::string& sPage, tcDocument* pDoc, tcElement* E, tcNode* pSubject)
{
    ClickPatternBlock(sPage, pDoc, E, pSubject);
    tsElementDetails details;
    statsCED(pDoc, E, pSubject, &details);
    statsED2H(sPage, pDoc, E, details, true);
}

void ClickShowDetails(tcStatsView* pView, const std::wstring& sArg)
{
    tcDocument* pDoc = pView->m_pDoc;
    tcDTD* pDTD = pDoc->GetDTD();
    // An argument that names no element type gives null here, which selects the page for all types
    // further down.
    tcElement* E = pDTD ? pDTD->GetElementByID(ClickNumber(sArg)) : nullptr;
    tcNode* pRoot = pDoc->GetDocumentRoot();
    std::string sPage;
    StatsViewAppendDocPageHeader(sPage, pDoc);
    tStatsCommandBarHTML(sPage);
    if (E)
    {
        ClickDetailsBlock(sPage, pDoc, E, pRoot);
        // A document with one section or none gets only the block for the whole document.
        const int n = pDoc->GetNumSections();
        if (n > 1)
        {
            sPage += "<div style=\"border-top:5px solid #303090\">";
            for (int i = 1; i <= n; ++i)
            {
                // The loop counts from 1 for the heading, while GetSection counts from 0.
                tcNode* pSection = pDoc->GetSection(i - 1);
                sPage += "<h1 style=\"margin-top:3em\">Section " + std::to_string(i) + ": " +
                         tStatsText8(pSection ? pSection->GetAttributeSByID(1) : nullptr) + "</h1>";
                // A missing section still has its heading, so the numbering on the page has no
                // gaps.
                if (pSection)
                    ClickDetailsBlock(sPage, pDoc, E, pSection);
            }
            sPage += "</div>";
        }
    }
    else
    {
        // Two passes over the types: the patterns of all types come first, then the details of all
        // types.
        const std::vector<tcElement*> aElements = ClickElements(pDTD);
        for (tcElement* e : aElements)
        {
            if (ClickNonSpecial(e))
                ClickPatternBlock(sPage, pDoc, e, pRoot);
        }
        for (tcElement* e : aElements)
        {
            if (!ClickNonSpecial(e))
                continue;
            sPage += "<p><span style=\"font-family: Arial; border:1px solid gray\"><b>" + tStatsText8(e->GetName()) +
                     "</b></span></p>";
            tsElementDetails details;
            statsCED(pDoc, e, pRoot, &details);
            statsED2H(sPage, pDoc, e, details, true);
        }
    }
    sPage += "</body></html>";
    pView->ShowPage(sPage);
}

void ClickShowSiblings(tcStatsView* pView, const std::wstring& sArg)
{
    tcDocument* pDoc = pView->m_pDoc;
    tcDTD* pDTD = pDoc->GetDTD();
    tcElement* E = pDTD ? pDTD->GetElementByID(ClickNumber(sArg)) : nullptr;
    std::string sPage;
    StatsViewAppendPageHeader(sPage);
    tStatsCommandBarHTML(sPage);
    if (E)
        statsSSP(pDoc, E, sPage);
    else
    {
        const std::vector<tcElement*> aElements = ClickElements(pDTD);
        // The range covers all entries, including those the loop skips. Updating with i + 1 keeps
        // the two in step, so progress simply jumps over skipped types.
        std::unique_ptr<tcProgress> pProgress = ClickProgress(static_cast<unsigned>(aElements.size()));
        for (size_t i = 0; i < aElements.size(); ++i)
        {
            tcElement* e = aElements[i];
            // The type with ID 4 is left out of the full list only; a link that names it still
            // gets its page.
            if (!ClickNonSpecial(e) || e->GetID() == 4)
                continue;
            sPage += "<p>&nbsp;</p>";
            statsSSP(pDoc, e, sPage);
            // Cancelling ends the loop but not the page: the types done so far are shown. The
            // value and character pages behave differently and show nothing after a cancel.
            if (!pProgress->Update(static_cast<unsigned>(i + 1), ClickText(e->GetName())))
                break;
        }
    }
    sPage += "</body></html>";
    pView->ShowPage(sPage);
}

// ---- values and characters ----

const char* const kInventoryOpen = "<p style=\"font-family: arial;font-size:1em;\"><table border=0>";

// Rows in display order; the texts stay where they lie.
void ClickValueRows(std::string& sPage, const std::vector<tcTextTally::tsRow>& aRows, const tcAttribute* pAttr)
{
    // Reserves the text length plus 110 for markup and count per row, so that a long page is not
    // copied again and again as it grows. This is only an estimate; the string still grows if a
    // text needs more.
    size_t nBytes = 0;
    for (const tcTextTally::tsRow& r : aRows)
        nBytes += r.nLength + 110;
    sPage.reserve(sPage.size() + nBytes);
    // Right-to-left fields have the text column first and the count second, with the direction
    // forced by the bdo element.
    const bool bRTL = pAttr && (pAttr->GetFlags() & ATTRFLAG_RTL) != 0;
    const char* const sSpan = "<span style=\"background-color:#F6F6F6;border-right:1px dotted #A0A0A0\">";
    // A 32-bit count has at most 10 digits, so it fits with its terminator, and the length that
    // snprintf returns can be used as it is.
    char sCount[16];
    for (const tcTextTally::tsRow& r : aRows)
    {
        const int nCount = std::snprintf(sCount, sizeof sCount, "%u", static_cast<unsigned>(r.nCount));
        if (bRTL)
        {
            sPage += "<tr><td align=\"right\">";
            sPage += sSpan;
            sPage += "<bdo dir=\"rtl\">";
            tStatsAppendText8(sPage, r.pText, r.nLength);
            sPage += "</bdo></span></td><td>";
            sPage.append(sCount, static_cast<size_t>(nCount));
            sPage += "</td></tr>";
        }
        else
        {
            sPage += "<tr><td>";
            sPage.append(sCount, static_cast<size_t>(nCount));
            sPage += "</td><td>";
            sPage += sSpan;
            tStatsAppendText8(sPage, r.pText, r.nLength);
            sPage += "</span></td></tr>";
        }
    }
}

void ClickValueRows(std::string& sPage, const tcTextCountList& list, const tcAttribute* pAttr)
{
    // The rows point to the texts inside the list instead of copying them, so the list must not
    // change before the page has been written.
    std::vector<tcTextTally::tsRow> aRows;
    aRows.reserve(list.size());
    for (const auto& r : list.m_Counts)
        aRows.push_back({r.first.c_str(), r.first.size(), r.second});
    tStatsSortRows(aRows, true);
    ClickValueRows(sPage, aRows, pAttr);
}

// Fields (element type, attribute) of the non-structural element types in
// schema order, with their counts gathered in one walk.
struct tsFieldWalk
{
    struct tsElementFields
    {
        tcElement* pElement = nullptr;
        // One slot per attribute, used in a value run for the types other than ATTR_CDATA.
        std::vector<tcTextTally> aValues;
        // Text values where they lie, counted by one sort at the end.
        std::vector<std::vector<tcTextTally::tsRow>> aTextValues;
        // One map per attribute from character code to count, filled in a character run only.
        std::vector<std::unordered_map<uint32_t, uint32_t>> aChars;
    };
    std::vector<tsElementFields> aElements;
    std::unordered_map<const tcElement*, size_t> index;
    // Points into aElements, which therefore must not grow once the constructor is done.
    tsElementFields* pLast = nullptr;
    std::unordered_map<uint32_t, uint32_t> textChars;
    size_t nAttributes = 0;

    explicit tsFieldWalk(tcDTD* pDTD)
    {
        for (tcElement* e : ClickElements(pDTD))
        {
            if (!ClickNonSpecial(e))
                continue;
            // Stores the position, not a pointer, because the vector may move its elements while
            // it is still growing.
            index[e] = aElements.size();
            tsElementFields f;
            f.pElement = e;
            aElements.push_back(std::move(f));
            nAttributes += e->GetNumAttributes();
        }
    }

    static void AddChars(std::unordered_map<uint32_t, uint32_t>& m, const std::wstring& s)
    {
        for (size_t i = 0; i < s.size(); ++i)
        {
            const wchar_t c = s[i];
            // A surrogate pair is one character: D83D followed by DE00 is counted once as 1F600,
            // and the extra step of i passes over the second unit. A high surrogate at the end of
            // the text is counted under its own value.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size())
            {
                ++m[static_cast<uint32_t>(tSurrogatePairToChar(c, s[i + 1]))];
                ++i;
            }
            else
                ++m[static_cast<uint32_t>(c)];
        }
    }

    // False when cancelled.
    // The field record of the element type; null for none. Nodes of one
    // type come in runs, so the last answer is tried first.
    tsElementFields* Fields(const tcElement* e)
    {
        if (pLast && pLast->pElement == e)
            return pLast;
        auto it = index.find(e);
        // Special types have no record and give null, so Run skips the attributes of their nodes.
        // pLast keeps the last type that was found.
        if (it == index.end())
            return nullptr;
        pLast = &aElements[it->second];
        return pLast;
    }

    // False when cancelled.
    bool Run(tcNode* pRoot, bool bValues, tcProgress* pProgress)
    {
        for (tsElementFields& f : aElements)
        {
            if (bValues)
            {
                f.aValues.clear();
                f.aValues.resize(f.pElement->GetNumAttributes());
                f.aTextValues.assign(f.pElement->GetNumAttributes(), {});
            }
            else
                f.aChars.assign(f.pElement->GetNumAttributes(), {});
        }
        pLast = nullptr;
        // The nodes in document order first: their number is the progress
        // range, and counting them apart would be a walk of its own.
        std::vector<tcNode*> apNodes;
        // An explicit stack is used, so a deep tree does not use up the call stack.
        std::vector<tcNode*> aStack;
        if (pRoot)
            aStack.push_back(pRoot);
        while (!aStack.empty())
        {
            tcNode* p = aStack.back();
            aStack.pop_back();
            apNodes.push_back(p);
            const tcNodeChildren apChildren = p->GetChildren();
            // Children are pushed last to first, so the first one is popped next. For A and B the
            // order is A, all nodes below A, then B, which is document order.
            for (auto it = apChildren.rbegin(); it != apChildren.rend(); ++it)
                aStack.push_back(*it);
        }
        const unsigned nNodes = static_cast<unsigned>(apNodes.size());
        unsigned nVisited = 0;
        for (tcNode* p : apNodes)
        {
            ++nVisited;
            if (pProgress && pProgress->ShouldUpdate())
            {
                // The product is made in 64 bits, since nVisited * 100 would overflow 32 bits from
                // 42949673 nodes on. The result is a percentage, so the progress must have been
                // set up with a range of 100.
                const unsigned u = nNodes ? static_cast<unsigned>(static_cast<uint64_t>(nVisited) * 100 / nNodes) : 0;
                if (!pProgress->Update(std::min(u, 100u), std::to_wstring(nVisited) + L" / " + std::to_wstring(nNodes)))
                    return false;
            }
            if (tcElement* e = p->GetElement())
            {
                tsElementFields* pFields = Fields(e);
                if (!pFields)
                    continue;
                tsElementFields& f = *pFields;
                // The slots were sized from the same element type, so k is valid for them.
                for (unsigned k = 0; k < e->GetNumAttributes(); ++k)
                {
                    tcAttribute* pAttr = e->GetAttribute(static_cast<int>(k));
                    // Text values are counted where they lie, the others made.
                    if (bValues && pAttr && pAttr->GetType() == ATTR_CDATA)
                    {
                        // Only the pointer and the length are kept, one row with count 1 per node.
                        // The document must therefore stay unchanged until the rows have been
                        // written to the page.
                        const wchar_t* s = p->GetAttributePStrValue(pAttr);
                        f.aTextValues[k].push_back({s, std::wcslen(s), 1});
                        continue;
                    }
                    // The display text joins several items with a comma, so a multiple selection
                    // counts as one value, and in a character run the commas are counted too. A
                    // character run also takes ATTR_CDATA fields through here.
                    std::wstring s = p->GetAttributeDisplayAsString(pAttr, L",");
                    if (bValues)
                        f.aValues[k].Add(std::move(s));
                    else
                        AddChars(f.aChars[k], s);
                }
            }
            else if (!bValues && p->GetClassType() == NODE_TEXTNODE)
                AddChars(textChars, static_cast<tcText*>(p)->GetTextStr());
        }
        return true;
    }

    // Changes the keys from character codes to texts, the form that tStatsAppendCharacterRows
    // takes.
    static tcTextCountList Chars(const std::unordered_map<uint32_t, uint32_t>& m)
    {
        tcTextCountList list;
        for (const auto& r : m)
            list.m_Counts.emplace(tUTF32CharToString(static_cast<int>(r.first)), r.second);
        return list;
    }
};

unsigned ClickNodeCount(tcDocument* pDoc)
{
    tcNode* pRoot = pDoc ? pDoc->GetDocumentRoot() : nullptr;
    // The root is not among its own descendants, hence the 1 on top.
    return pRoot ? static_cast<unsigned>(pRoot->GetNumDescendants()) + 1u : 0u;
}

// Parses "element,attribute"; false (after a soft assertion) for an ID of
// no element type or no attribute of it. Both 0: every field.
bool ClickParseField(tcDocument* pDoc, const std::wstring& sArg, tcElement*& pElem, tcAttribute*& pAttr)
{
    // "12,3" gives element 12 and attribute 3. Without a comma the whole argument is the element
    // part.
    const size_t nComma = sArg.find(L',');
    const std::wstring sElem = sArg.substr(0, nComma);
    const std::wstring sAttr = nComma == std::wstring::npos ? std::wstring() : sArg.substr(nComma + 1);
    const unsigned uElem = static_cast<unsigned>(tStringToID(sElem.c_str()));
    const unsigned uAttr = static_cast<unsigned>(tStringToID(sAttr.c_str()));
    pElem = nullptr;
    pAttr = nullptr;
    // Success with both pointers null is how the callers learn that all fields are wanted; they
    // branch on pElem.
    if (uElem == 0 && uAttr == 0)
        return true;
    pElem = pDoc->GetDTD() ? pDoc->GetDTD()->GetElementByID(uElem) : nullptr;
    // A true result of tSoftAssert is handled as a failed check. The element has to be tested
    // before its attributes are searched.
    if (tSoftAssert(pElem != nullptr, __FILE__, __LINE__, "pElem"))
        return false;
    pAttr = pElem->FindAttributeByID(uAttr);
    if (tSoftAssert(pAttr != nullptr, __FILE__, __LINE__, "pAttr"))
        return false;
    return true;
}

void ClickShowCharacters(tcStatsView* pView, const std::wstring& sArg)
{
    tcDocument* pDoc = pView->m_pDoc;
    tcElement* pElem = nullptr;
    tcAttribute* pAttr = nullptr;
    if (!ClickParseField(pDoc, sArg, pElem, pAttr))
        return;
    std::string sPage;
    StatsViewAppendPageHeader(sPage);
    sPage += kInventoryOpen;
    if (pElem)
    {
        std::unique_ptr<tcProgress> pProgress = ClickProgress(100);
        tcTextCountList list;
        // A false result ends the click without a popup; the half-built page is dropped.
        if (!statsGAC(pDoc, 0, 1, ClickNodeCount(pDoc), pElem, pAttr, &list, pProgress.get()))
            return;
        tStatsAppendCharacterRows(sPage, list);
    }
    else
    {
        tcNode* pRoot = pDoc->GetDocumentRoot();
        // This walk is never run: its constructor alone supplies the number of fields.
        // tStatsAppendAllCharacters makes and runs its own.
        tsFieldWalk walk(pDoc->GetDTD());
        const size_t T = walk.nAttributes + (pRoot ? static_cast<size_t>(pRoot->GetNumDescendantsOfClassType(NODE_TEXTNODE)) : 0);
        // With neither fields nor text nodes there is nothing to list, so no popup opens.
        if (T == 0)
            return;
        std::unique_ptr<tcProgress> pProgress = ClickProgress(100);
        if (!tStatsAppendAllCharacters(pDoc, sPage, pProgress.get()))
            return;
    }
    sPage += "</table></p></body></html>";
    ClickPopup(L"Characters", sPage);
}

void ClickShowValues(tcStatsView* pView, const std::wstring& sArg)
{
    tcDocument* pDoc = pView->m_pDoc;
    tcElement* pElem = nullptr;
    tcAttribute* pAttr = nullptr;
    if (!ClickParseField(pDoc, sArg, pElem, pAttr))
        return;
    std::string sPage;
    StatsViewAppendPageHeader(sPage);
    sPage += kInventoryOpen;
    if (pElem)
    {
        tcNode* pRoot = pDoc->GetDocumentRoot();
        const int K = pRoot ? pRoot->GetNumDescendantsOfElementType(pElem->GetID()) : 0;
        std::unique_ptr<tcProgress> pProgress = ClickProgress(100);
        tcTextCountList list;
        // When the document has no node of the type, the gathering is skipped and the popup opens
        // without value rows.
        if (K != 0 && !statsGAV(pDoc, 0, 1, static_cast<unsigned>(K), pElem, pAttr, &list, pProgress.get()))
            return;
        ClickValueRows(sPage, list, pAttr);
    }
    else
    {
        tsFieldWalk walk(pDoc->GetDTD());
        if (walk.nAttributes == 0)
            return;
        std::unique_ptr<tcProgress> pProgress = ClickProgress(100);
        if (!tStatsAppendAllValues(pDoc, sPage, pProgress.get()))
            return;
    }
    sPage += "</table></p></body></html>";
    ClickPopup(L"Values", sPage);
}

// ---- child values ----

void ClickShowChildValues(tcStatsView* pView, const std::wstring& s)
{
    // The part of the command before the colon selects the variant: BETWEEN sets bBetween, L gives
    // side -1, R gives side 1, and the plain command leaves side 0.
    bool bBetween = false;
    int nSide = 0;
    if (ClickStartsWith(s, L"SHOW_CHILD_VALUES_BETWEEN"))
        bBetween = true;
    else if (ClickStartsWith(s, L"SHOW_CHILD_VALUES_L"))
        nSide = -1;
    else if (ClickStartsWith(s, L"SHOW_CHILD_VALUES_R"))
        nSide = 1;
    // A filtered link starts with "FILTERED_", so none of the tests above matches it, and it runs
    // with side 0 and bBetween false.
    const bool bFiltered = ClickStartsWith(s, L"FILTERED_SHOW_CHILD_VALUES");
    tcDocument* pDoc = pView->m_pDoc;
    tcDTD* pDTD = pDoc->GetDTD();
    std::vector<tcElement*> aList;
    // One known type gives a list of one; otherwise all non-special types except ID 4 are taken.
    if (tcElement* E = pDTD ? pDTD->GetElementByID(ClickNumber(ClickArgument(s))) : nullptr)
        aList.push_back(E);
    else
        for (tcElement* e : ClickElements(pDTD))
            if (ClickNonSpecial(e) && e->GetID() != 4)
                aList.push_back(e);
    std::string sJump = "<div>";
    // The targets h1 to h5 must match the anchors that the run loop writes, so this count has to
    // change together with aRuns.
    for (int k = 1; k <= 5; ++k)
        sJump += "<a href=\"#h" + std::to_string(k) + "\">_h" + std::to_string(k) + "_</a> ";
    sJump += "</div>";
    struct tsRun
    {
        const char* sHeading;
        bool bWithTags;
        const wchar_t* sQuery;
        int nSteps;
    };
    // The runs are shown one below the other for comparison; the last two differ only in nSteps, 1
    // against 2.
    const tsRun aRuns[5] = {
        {"--------------- (with element tags)", true, L"", 1},
        {"--------------- (without element tags)", false, L"", 1},
        {"--------------- tQuery:/", false, L"/", 1},
        {"--------------- tQuery:text()", false, L"text()", 1},
        {"--------------- tQuery:text() 2", false, L"text()", 2},
    };
    std::string sPage;
    StatsViewAppendPageHeader(sPage);
    tStatsCommandBarHTML(sPage);
    sPage += sJump;
    // Without a factory this stays null, and statsSCV is called without progress.
    std::unique_ptr<tcProgress> pProgress = g_fProgressFactory ? g_fProgressFactory() : nullptr;
    // One walk finds the nodes of every type for all runs.
    const tcStatsSubjects subjects(pDoc, bFiltered, aList.size() == 1 ? aList[0] : nullptr);
    for (int k = 0; k < 5; ++k)
    {
        sPage += "<h2><a name=\"h" + std::to_string(k + 1) + "\"></a>" + aRuns[k].sHeading + "</h2>" + sJump;
        // When statsSCV returns false, the whole click ends and the view keeps the page it had.
        for (tcElement* e : aList)
            if (!statsSCV(bFiltered, pDoc, e, sPage, nSide, aRuns[k].bWithTags, aRuns[k].sQuery, aRuns[k].nSteps,
                          bBetween, pProgress.get(), &subjects))
                return;
    }
    sPage += "</body></html>";
    pView->ShowPage(sPage);
}

// ---- filter ----

void ClickFilterChildSection(tcStatsView* pView, const std::wstring& sArg)
{
    vkLog(L"FILTER_CHILD_SECTION");
    tcDocument* pDoc = pView->m_pDoc;
    // This test is needed here because StatsViewClick lets the filter command through without a
    // document.
    if (!pDoc)
        return;
    std::vector<std::wstring> aParts;
    tStrTokW(sArg.c_str(), aParts, L",", L"");
    // The argument is section, parent type and child type: "2,15,20" means section 2, parent 15
    // and child 20. Parts after the third are ignored.
    if (aParts.size() < 3)
        return;
    const int nSection = tStringToInt(aParts[0].c_str());
    const int nSections = pDoc->GetNumSections();
    // Accepts 0 up to and including the number of sections, so a document with 3 sections takes 0
    // to 3. The number is passed on as it is.
    if (nSection < 0 || nSection > nSections)
    {
        vkLog(L"FILTER_CHILD_SECTION: no section %d of %d", nSection, nSections);
        return;
    }
    tcDTD* pDTD = pDoc->GetDTD();
    tcElement* pParent = pDTD ? pDTD->GetElementByID(static_cast<unsigned>(tStringToID(aParts[1].c_str()))) : nullptr;
    tcElement* pChild = pDTD ? pDTD->GetElementByID(static_cast<unsigned>(tStringToID(aParts[2].c_str()))) : nullptr;
    if (!pParent || !pChild)
        return;
    CController* pController = tController();
    if (CDocController* p = pController ? pController->GetDocController(pDoc) : nullptr)
        p->FilterChildParent(static_cast<unsigned>(nSection), pParent, pChild);
}
} // namespace

// Takes effect from the next click that makes a progress; an empty function brings back the
// dialog.
void tSetStatsProgressFactory(tfStatsProgressFactory fFactory) { g_fProgressFactory = std::move(fFactory); }

bool tStatsAppendAllValues(tcDocument* pDoc, std::string& sPage, tcProgress* pProgress)
{
    tsFieldWalk walk(pDoc ? pDoc->GetDTD() : nullptr);
    // Nothing has been appended yet, so a cancelled walk leaves the page as it was. Without a
    // document the walk has no fields, and the result is true with the page unchanged.
    if (!walk.Run(pDoc ? pDoc->GetDocumentRoot() : nullptr, true, pProgress))
        return false;
    // Every field's rows first: the page then grows once.
    std::vector<std::pair<tcAttribute*, std::vector<tcTextTally::tsRow>>> aFields;
    size_t nBytes = sPage.size();
    for (tsFieldWalk::tsElementFields& f : walk.aElements)
        for (unsigned k = 0; k < f.aValues.size(); ++k)
        {
            tcAttribute* pAttr = f.pElement->GetAttribute(static_cast<int>(k));
            std::vector<tcTextTally::tsRow> aRows;
            if (pAttr && pAttr->GetType() == ATTR_CDATA)
            {
                // The walk left one row per node here, so equal texts have to be merged before
                // they can be shown with a count.
                tStatsMergeRows(f.aTextValues[k], true);
                aRows.swap(f.aTextValues[k]);
            }
            else
                aRows = f.aValues[k].ByCount();
            // Room for the title row of the field, on top of the estimate per row that
            // ClickValueRows uses.
            nBytes += 100;
            for (const tcTextTally::tsRow& r : aRows)
                nBytes += r.nLength + 110;
            aFields.emplace_back(pAttr, std::move(aRows));
        }
    sPage.reserve(nBytes);
    // Runs through aFields in step with the loops below. These must visit the fields in the same
    // order as the loops that filled it, or titles and rows would belong to different fields.
    size_t nField = 0;
    for (tsFieldWalk::tsElementFields& f : walk.aElements)
        for (unsigned k = 0; k < f.aValues.size(); ++k, ++nField)
        {
            tcAttribute* pAttr = aFields[nField].first;
            sPage += "<tr><td>&nbsp;</td><td><b>" + ClickFieldLabel(f.pElement, pAttr) + "</b></td></tr>";
            ClickValueRows(sPage, aFields[nField].second, pAttr);
        }
    return true;
}

bool tStatsAppendAllCharacters(tcDocument* pDoc, std::string& sPage, tcProgress* pProgress)
{
    tsFieldWalk walk(pDoc ? pDoc->GetDTD() : nullptr);
    if (!walk.Run(pDoc ? pDoc->GetDocumentRoot() : nullptr, false, pProgress))
        return false;
    auto Title = [&](const std::string& s) {
        sPage += "<tr><td>&nbsp;</td><td><b>" + s + "</b></td><td>Unicode U+</td></tr>";
    };
    // Each field gets its title row even if no characters were found in it.
    for (const tsFieldWalk::tsElementFields& f : walk.aElements)
        for (unsigned k = 0; k < f.aChars.size(); ++k)
        {
            Title(ClickFieldLabel(f.pElement, f.pElement->GetAttribute(static_cast<int>(k))));
            tStatsAppendCharacterRows(sPage, tsFieldWalk::Chars(f.aChars[k]));
        }
    // The characters of all text nodes come last, as one group without regard to the element they
    // are in.
    Title("text");
    tStatsAppendCharacterRows(sPage, tsFieldWalk::Chars(walk.textChars));
    return true;
}

bool StatsViewClick(tcStatsView* pView, const wchar_t* sLink)
{
    tcDebugInfo debug("StatsViewClick");
    std::wstring s = sLink ? sLink : L"";
    tStripLinkToken(s);
    if (ClickStartsWith(s, L"vantor://"))
        s.erase(0, 9);
    if (!s.empty() && s.back() == L'/')
        s.pop_back();

    enum teShow
    {
        LUA,
        FONTS,
        MEMORY,
        CHILDPARENT,
        FIELDS,
        ENTITIES,
        FILTER,
        DETAILS,
        SIBLINGS,
        CHARACTERS,
        VALUES,
        CHILDVALUES
    };
    struct tsCommand
    {
        const wchar_t* sPrefix;
        teShow eShow;
        // True for commands that go on only if tRequestLoadAll returns more than 0.
        bool bLoadAll;
    };
    // The first matching prefix wins. No entry here is the beginning of another, so the order is
    // free at present; a new command that extends an existing prefix must stand before it.
    // SHOW_CHILD_VALUES also catches its L, R and BETWEEN forms.
    static const tsCommand aCommands[] = {
        {L"STATS_LUA", LUA, false},
        {L"STATS_DOC_FONTS", FONTS, false},
        {L"STATS_DOC_MEMORY_USAGE", MEMORY, true},
        {L"STATS_CHILDPARENT", CHILDPARENT, true},
        {L"STATS_FIELD_DISTRIBUTION", FIELDS, false},
        {L"STATS_ENTITIES", ENTITIES, true},
        {L"FILTER_CHILD_SECTION:", FILTER, false},
        {L"SHOW_DETAILS", DETAILS, true},
        {L"SHOW_SIBLING_PATTERNS", SIBLINGS, true},
        {L"SHOW_CHARACTERS", CHARACTERS, true},
        {L"SHOW_VALUES", VALUES, true},
        {L"SHOW_CHILD_VALUES", CHILDVALUES, true},
        {L"FILTERED_SHOW_CHILD_VALUES", CHILDVALUES, true},
    };
    const tsCommand* pCommand = nullptr;
    for (const tsCommand& c : aCommands)
        if (ClickStartsWith(s, c.sPrefix))
        {
            pCommand = &c;
            break;
        }
    // False means that the link is no statistics command. From here on the link counts as handled,
    // and the result is true even if no page is shown.
    if (!pCommand)
        return false;
    if (!pView)
        return true;
    if (pCommand->bLoadAll && tRequestLoadAll() <= 0)
        return true;
    // The busy cursor lasts until the function returns, whichever way that happens, because the
    // pointer's destructor ends it.
    std::unique_ptr<wxBusyCursor> pBusy;
    if (pCommand->bLoadAll)
        pBusy.reset(new wxBusyCursor);
    // Every page but the filter needs the document.
    if (!pView->m_pDoc && pCommand->eShow != FILTER)
        return true;
    std::string sPage;
    // The document pages open in the view, under its command bar.
    auto ShowDocPage = [&](void (*fnAppend)(tcStatsView*, std::string&)) {
        // The header and the command bar must be in the string before fnAppend adds the body,
        // since the page is built strictly from top to bottom.
        StatsViewAppendDocPageHeader(sPage, pView->m_pDoc);
        tStatsCommandBarHTML(sPage);
        fnAppend(pView, sPage);
        sPage += "</body></html>";
        pView->ShowPage(sPage);
    };
    switch (pCommand->eShow)
    {
    case LUA:
        StatsViewAppendPageHeader(sPage);
        StatsViewAppendLua(pView, sPage);
        sPage += "</body></html>";
        ClickPopup(L"Lua scripts", sPage);
        break;
    case FONTS:
    {
        tcDebugContext context(L"STATS_DOC_FONTS");
        ShowDocPage(AppendFontStatistics);
        break;
    }
    case MEMORY:
        ShowDocPage(StatsViewAppendMemory);
        break;
    case CHILDPARENT:
        ShowDocPage(DoStatsChildParent);
        break;
    case FIELDS:
        StatsViewAppendPageHeader(sPage);
        DoStatsFieldDistribution(pView, sPage);
        sPage += "</body></html>";
        // The last argument selects the larger popup size, which depends on the screen.
        ClickPopup(L"Stats: Field distribution", sPage, true);
        break;
    case ENTITIES:
        StatsViewAppendPageHeader(sPage);
        StatsViewAppendEntity(pView, sPage);
        sPage += "</body></html>";
        ClickPopup(L"Stats: Entities", sPage);
        break;
    case FILTER:
        ClickFilterChildSection(pView, ClickArgument(s));
        break;
    case DETAILS:
        ClickShowDetails(pView, ClickArgument(s));
        break;
    case SIBLINGS:
        ClickShowSiblings(pView, ClickArgument(s));
        break;
    case CHARACTERS:
        ClickShowCharacters(pView, ClickArgument(s));
        break;
    case VALUES:
        ClickShowValues(pView, ClickArgument(s));
        break;
    case CHILDVALUES:
        // Gets the whole command, not just the argument, because the side and the filter are part
        // of the prefix.
        ClickShowChildValues(pView, s);
        break;
    }
    return true;
}
