// The statistics view state of a section window, the command bar at the top
// of every statistics page and the page frame those pages share. Pages are
// UTF-8 HTML texts. Main thread only.
#pragma once

#include "statistics/vkStatsCalc.h"

#include <string>
#include <vector>

class CHtmlProvider;
class tcDocument;

// tcStatsView ties a section's document to its preview's HTML provider and
// keeps the results of the last statistics run.
class tcStatsView
{
public:
    tcStatsView(tcDocument* pDoc, CHtmlProvider* pHTML);

    // 1: the main page orders its element rows by document total.
    void SetSortByCount(int nValue) { m_nSortByCount = nValue; }
    void AppendCommandBar(std::string& sPage);
    // Hands the page to the provider; nothing without one.
    void ShowPage(const std::string& sPage);
    // Forgets the last run: node counts 0, no element records, stats cleared.
    void ClearResults();

    tcDocument* m_pDoc = nullptr;
    CHtmlProvider* m_pHTML = nullptr;
    int m_nSortByCount = 0;
    std::vector<tsElementStats> m_aElementStats;
    tsStatsData m_Stats;
    unsigned m_nScopeNodes = 0;
    unsigned m_nDocNodes = 0;
};

// Appends the bar of links between the statistics pages.
void tStatsCommandBarHTML(std::string& sPage);
// Every blank of the UTF-8 text as "&nbsp;".
std::string tSpacesToNbsp(const std::string& sText);

// The link CSS: blue links on a dark entry background, else the plain rule.
std::string tGetLinkStyleCSS(tcDocument* pDoc);
// The opening of a page in black on white, and in the document's colours.
void StatsViewAppendPageHeader(std::string& sPage);
void StatsViewAppendDocPageHeader(std::string& sPage, tcDocument* pDoc);
// HTML that shows the text with its blanks, tabs and line breaks.
std::wstring tPlainTextToHTML(const wchar_t* sText);

// Shared by the statistics pages: an interface text, escaped, in UTF-8.
std::string tStatsLocText8(const char* sKey);
// A document or schema text, escaped for text content, in UTF-8.
std::string tStatsText8(const wchar_t* sText);
// The same, appended; the text ends at its length or at a zero.
void tStatsAppendText8(std::string& sPage, const wchar_t* pText, size_t nLength);
// A value for inside an attribute, in UTF-8.
std::string tStatsAttr8(const std::wstring& sText);
// A colour for a color attribute: six hex digits, else empty.
std::string tStatsColour(const std::string& sColour);
