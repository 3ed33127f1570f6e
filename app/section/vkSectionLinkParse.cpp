#include "section/vkSectionLinkParse.h"

#include "foundation/vkLinkToken.h"

#include <cstring>
#include <cwchar>

namespace
{
enum teLinkTest
{
    LINKTEST_EXACT,
    LINKTEST_PREFIX,
    LINKTEST_FIRST_L,
    LINKTEST_MEDIA,
    LINKTEST_ANCHOR,
    LINKTEST_ALWAYS
};

struct tsLinkRow
{
    int nRow;
    teLinkTest eTest;
    const wchar_t* sText;
    bool bNeedsToken;
};

// In the order the rows are tried; names that share a beginning are told
// apart by this order.
const tsLinkRow g_aLinkRows[] = {
    {LINKROW_FILTERED, LINKTEST_EXACT, L"FILTERED", false},
    {LINKROW_FILTER_UNAPPLY, LINKTEST_EXACT, L"FILTER_UNAPPLY", false},
    {LINKROW_LUA_CMD, LINKTEST_PREFIX, L"LUA_CMD", true},
    {LINKROW_UI_CMD, LINKTEST_PREFIX, L"UI_CMD", true},
    {LINKROW_DOC_CMD, LINKTEST_PREFIX, L"DOC_CMD", true},
    {LINKROW_ELEMENT_COLLAPSED, LINKTEST_PREFIX, L"ELEMENT_COLLAPSED", false},
    {LINKROW_ELEMENT, LINKTEST_PREFIX, L"ELEMENT", false},
    {LINKROW_ATTR, LINKTEST_PREFIX, L"ATTR", false},
    {LINKROW_SELECTTEXT, LINKTEST_PREFIX, L"SELECTTEXT", false},
    {LINKROW_PCATTR, LINKTEST_PREFIX, L"PCATTR", false},
    {LINKROW_SEARCH_SHOW_FIELDS, LINKTEST_PREFIX, L"SEARCH_SHOW_FIELDS", false},
    {LINKROW_SEARCH_AS_FILTER_HIDE, LINKTEST_PREFIX, L"SEARCH_AS_FILTER_HIDE", false},
    {LINKROW_SEARCH_TAG_ENTRY, LINKTEST_PREFIX, L"SEARCH_TAG_ENTRY", false},
    {LINKROW_SEARCH_RESULTS_PAGE, LINKTEST_PREFIX, L"SEARCH_RESULTS_PAGE", false},
    {LINKROW_SEARCH_TAG_ALL, LINKTEST_PREFIX, L"SEARCH_TAG_ALL", false},
    {LINKROW_SEARCH_UNTAG_ALL, LINKTEST_PREFIX, L"SEARCH_UNTAG_ALL", false},
    {LINKROW_SEARCH_AS_FILTER, LINKTEST_PREFIX, L"SEARCH_AS_FILTER", false},
    {LINKROW_FILTER_CHILD, LINKTEST_PREFIX, L"FILTER_CHILD:", false},
    {LINKROW_FILTER_PARSEERRORTYPE, LINKTEST_PREFIX, L"FILTER_PARSEERRORTYPE:", false},
    {LINKROW_FILTER_CHILD_NUM, LINKTEST_PREFIX, L"FILTER_CHILD_NUM:", false},
    {LINKROW_FILTER_ELEMENT, LINKTEST_PREFIX, L"FILTER_ELEMENT", false},
    {LINKROW_FILTER_NUM_LIST_ITEMS_COUNT, LINKTEST_PREFIX, L"FILTER_NUM_LIST_ITEMS_COUNT:", false},
    {LINKROW_FILTER_LIST_ITEM, LINKTEST_PREFIX, L"FILTER_LIST_ITEM:", false},
    {LINKROW_FILTER_NUMREFSCOUNT, LINKTEST_PREFIX, L"FILTER_NUMREFSCOUNT", false},
    {LINKROW_FILTER_REFTYPE, LINKTEST_PREFIX, L"FILTER_REFTYPE", false},
    {LINKROW_FILTER_LIST, LINKTEST_PREFIX, L"FILTER_LIST:", false},
    {LINKROW_FILTER_SIBLING_PATTERN_ADJACENT, LINKTEST_PREFIX, L"FILTER_SIBLING_PATTERN_ADJACENT", false},
    {LINKROW_FILTER_SIBLING_PATTERN, LINKTEST_PREFIX, L"FILTER_SIBLING_PATTERN", false},
    {LINKROW_FILTER_CHILD_PATTERN_MULTI, LINKTEST_PREFIX, L"FILTER_CHILD_PATTERN_MULTI", false},
    {LINKROW_FILTER_CHILD_PATTERN, LINKTEST_PREFIX, L"FILTER_CHILD_PATTERN", false},
    {LINKROW_FILTER_ATTRIBUTE_PATTERN, LINKTEST_PREFIX, L"FILTER_ATTRIBUTE_PATTERN", false},
    {LINKROW_FILTER_ATTRIBUTE, LINKTEST_PREFIX, L"FILTER_ATTRIBUTE", false},
    {LINKROW_FIX_REDUNDANTWHITESPACE, LINKTEST_PREFIX, L"FIX_REDUNDANTWHITESPACE:", true},
    {LINKROW_FILTER_CLASS, LINKTEST_PREFIX, L"FILTER/", false},
    {LINKROW_FIX_MISSINGCHILDRELATIONINDTD, LINKTEST_PREFIX, L"FIX_MISSINGCHILDRELATIONINDTD", true},
    {LINKROW_FIX_ELEMENTORDERINDTD, LINKTEST_PREFIX, L"FIX_ELEMENTORDERINDTD", true},
    {LINKROW_ENTRY, LINKTEST_FIRST_L, L"L", false},
    {LINKROW_ALPHABET, LINKTEST_PREFIX, L"ALPHABET/", false},
    {LINKROW_STATS_FILTER_SUBTREE_EXCEPT, LINKTEST_PREFIX, L"STATS_FILTER_SUBTREE_EXCEPT/", false},
    {LINKROW_STATS_FILTER_SUBTREE, LINKTEST_PREFIX, L"STATS_FILTER_SUBTREE/", false},
    {LINKROW_STATS_SAVE, LINKTEST_PREFIX, L"STATS_SAVE", false},
    {LINKROW_STATS_EXTENDED, LINKTEST_PREFIX, L"STATS_EXTENDED", false},
    {LINKROW_STATS, LINKTEST_PREFIX, L"STATS", false},
    {LINKROW_COMMANDS_HEX, LINKTEST_PREFIX, L"COMMANDS_HEX/", true},
    {LINKROW_COMMAND_LAYOUT, LINKTEST_PREFIX, L"COMMAND/layout/", false},
    {LINKROW_COMMAND_PREVIEW_AREA, LINKTEST_PREFIX, L"COMMAND/preview_area/", false},
    {LINKROW_MEDIA, LINKTEST_MEDIA, L"media", false},
    {LINKROW_ANCHOR, LINKTEST_ANCHOR, L"#", false},
    {LINKROW_FALLTHROUGH, LINKTEST_ALWAYS, L"", false},
};
static_assert(sizeof(g_aLinkRows) / sizeof(g_aLinkRows[0]) == LINKROW_COUNT, "one entry per row");

const wchar_t* const LINK_SEPARATOR_TEXT = L"_wqcmdsep_";
const wchar_t* const LINK_SCHEME_TEXT = L"vantor://";

bool LinkStartsWith(const std::wstring& s, const wchar_t* sPrefix)
{
    const size_t n = std::wcslen(sPrefix);
    return s.size() >= n && s.compare(0, n, sPrefix) == 0;
}

bool LinkRowMatches(const tsLinkRow& row, const std::wstring& s)
{
    switch (row.eTest)
    {
    case LINKTEST_EXACT:
        return s == row.sText;
    case LINKTEST_PREFIX:
        // The first letter rules out nearly every row before a full compare.
        return !s.empty() && s[0] == row.sText[0] && LinkStartsWith(s, row.sText);
    case LINKTEST_FIRST_L:
        return !s.empty() && s[0] == L'L';
    case LINKTEST_MEDIA:
        return tIsMediaLinkCommand(s);
    case LINKTEST_ANCHOR:
        return s.find(L'#') != std::wstring::npos;
    case LINKTEST_ALWAYS:
        return true;
    }
    return false;
}
} // namespace

std::wstring tReplaceLinkSeparators(const std::wstring& sLink)
{
    std::wstring s;
    const size_t nSep = std::wcslen(LINK_SEPARATOR_TEXT);
    size_t nFrom = 0;
    for (size_t n = sLink.find(LINK_SEPARATOR_TEXT); n != std::wstring::npos; n = sLink.find(LINK_SEPARATOR_TEXT, nFrom))
    {
        s.append(sLink, nFrom, n - nFrom);
        s += L':';
        nFrom = n + nSep;
    }
    if (nFrom == 0)
        return sLink;
    s.append(sLink, nFrom, std::wstring::npos);
    return s;
}

bool tIsMediaLinkCommand(const std::wstring& s)
{
    static const wchar_t* const aExtensions[] = {L".wav", L".mp3", L".wma", L".ogg", L".mov", L".avi",
                                                 L".mp4", L".flv", L".wmv", L".mpg", L".mpeg"};
    if (s.find(L'.') == std::wstring::npos)
        return false;
    for (const wchar_t* sExt : aExtensions)
        if (s.find(sExt) != std::wstring::npos)
            return true;
    return false;
}

int tSectionLinkRow(const std::wstring& sCommand)
{
    for (const tsLinkRow& row : g_aLinkRows)
        if (LinkRowMatches(row, sCommand))
            return row.nRow;
    return LINKROW_FALLTHROUGH;
}

void tParseSectionLink(const std::wstring& sLink, tsSectionLink& out)
{
    out.sLink = tReplaceLinkSeparators(sLink);
    out.bToken = tStripLinkToken(out.sLink);
    out.bScheme = LinkStartsWith(out.sLink, LINK_SCHEME_TEXT);
    out.sCommand.assign(out.sLink, out.bScheme ? std::wcslen(LINK_SCHEME_TEXT) : 0, std::wstring::npos);
    if (!out.sCommand.empty() && out.sCommand.back() == L'/')
        out.sCommand.pop_back();
    out.nRow = tSectionLinkRow(out.sCommand);
}

bool tSectionLinkRowNeedsToken(int nRow)
{
    return nRow >= 1 && nRow <= LINKROW_COUNT && g_aLinkRows[nRow - 1].bNeedsToken;
}

const wchar_t* tSectionLinkRowName(int nRow)
{
    return nRow >= 1 && nRow <= LINKROW_COUNT ? g_aLinkRows[nRow - 1].sText : L"";
}
