// Link commands of the program's pages ("vantor://" links): the one table
// of commands in the order they are tried, and the parser that turns a link
// into a command string and the row that takes it. Pure: no window, no
// document; any thread.
#pragma once

#include <string>

// The rows of the table, numbered in the order they are tried.
enum teSectionLinkRow : int
{
    LINKROW_NONE = 0,
    LINKROW_FILTERED = 1,
    LINKROW_FILTER_UNAPPLY,
    LINKROW_LUA_CMD,
    LINKROW_UI_CMD,
    LINKROW_DOC_CMD,
    LINKROW_ELEMENT_COLLAPSED,
    LINKROW_ELEMENT,
    LINKROW_ATTR,
    LINKROW_SELECTTEXT,
    LINKROW_PCATTR,
    LINKROW_SEARCH_SHOW_FIELDS,
    LINKROW_SEARCH_AS_FILTER_HIDE,
    LINKROW_SEARCH_TAG_ENTRY,
    LINKROW_SEARCH_RESULTS_PAGE,
    LINKROW_SEARCH_TAG_ALL,
    LINKROW_SEARCH_UNTAG_ALL,
    LINKROW_SEARCH_AS_FILTER,
    LINKROW_FILTER_CHILD,
    LINKROW_FILTER_PARSEERRORTYPE,
    LINKROW_FILTER_CHILD_NUM,
    LINKROW_FILTER_ELEMENT,
    LINKROW_FILTER_NUM_LIST_ITEMS_COUNT,
    LINKROW_FILTER_LIST_ITEM,
    LINKROW_FILTER_NUMREFSCOUNT,
    LINKROW_FILTER_REFTYPE,
    LINKROW_FILTER_LIST,
    LINKROW_FILTER_SIBLING_PATTERN_ADJACENT,
    LINKROW_FILTER_SIBLING_PATTERN,
    LINKROW_FILTER_CHILD_PATTERN_MULTI,
    LINKROW_FILTER_CHILD_PATTERN,
    LINKROW_FILTER_ATTRIBUTE_PATTERN,
    LINKROW_FILTER_ATTRIBUTE,
    LINKROW_FIX_REDUNDANTWHITESPACE,
    LINKROW_FILTER_CLASS,
    LINKROW_FIX_MISSINGCHILDRELATIONINDTD,
    LINKROW_FIX_ELEMENTORDERINDTD,
    LINKROW_ENTRY,
    LINKROW_ALPHABET,
    LINKROW_STATS_FILTER_SUBTREE_EXCEPT,
    LINKROW_STATS_FILTER_SUBTREE,
    LINKROW_STATS_SAVE,
    LINKROW_STATS_EXTENDED,
    LINKROW_STATS,
    LINKROW_COMMANDS_HEX,
    LINKROW_COMMAND_LAYOUT,
    LINKROW_COMMAND_PREVIEW_AREA,
    LINKROW_MEDIA,
    LINKROW_ANCHOR,
    LINKROW_FALLTHROUGH,
    LINKROW_COUNT = LINKROW_FALLTHROUGH
};

// tsSectionLink is one link taken apart.
struct tsSectionLink
{
    // The link with "_wqcmdsep_" replaced by ":" and the token suffix gone.
    std::wstring sLink;
    // sLink without a leading "vantor://" and one trailing "/".
    std::wstring sCommand;
    int nRow = LINKROW_NONE;
    // sLink began with "vantor://".
    bool bScheme = false;
    // The link ended in "?wqt=" and this process's token.
    bool bToken = false;
};

// Every "_wqcmdsep_" replaced by ":".
std::wstring tReplaceLinkSeparators(const std::wstring& sLink);
// Replaces separators, strips the token, strips scheme and one trailing
// "/" and finds the row of the command string.
void tParseSectionLink(const std::wstring& sLink, tsSectionLink& out);
// The first row whose test the command string passes (LINKROW_FALLTHROUGH
// when none does).
int tSectionLinkRow(const std::wstring& sCommand);
// Rows that run code or change data: they need the link token.
bool tSectionLinkRowNeedsToken(int nRow);
// The row's command text ("FILTERED", "L" for the entry link, "media",
// "#", "" for the fall-through).
const wchar_t* tSectionLinkRowName(int nRow);
// The command string names a sound or video file (case-sensitive).
bool tIsMediaLinkCommand(const std::wstring& sCommand);
