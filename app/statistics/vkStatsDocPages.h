// The document-wide statistics pages that the command bar opens: entity and
// child-parent counts with their pages, the field distribution, the Lua
// scripts, fonts and memory pages. Each appends UTF-8 HTML to a page and
// only reads the document. Main thread only.
#pragma once

#include "statistics/vkStatsDetails.h"

#include <map>
#include <string>
#include <vector>

class tcDocument;
class tcNode;
class tcStatsView;

// Entity name to its number of references.
using tcEntityCounts = std::map<std::wstring, int>;
// Child kind to parent kind to section index (n: the whole document) to
// count.
using tcChildParentCounts = std::map<tsNodeTypeKey, std::map<tsNodeTypeKey, std::map<unsigned, int>>>;

// Adds the references "&name;" in the text nodes and attribute values at
// and below the node.
void tFindEntities(tcNode* pNode, tcEntityCounts* pCounts);
// Seeds the declared relations at 0, then counts per section (with two or
// more) and for the whole document.
void tDoStatsCountChildParent(tcDocument* pDoc, tcChildParentCounts* pCounts);
void tCountChildParent(unsigned nIndex, tcNode* pNode, tcChildParentCounts* pCounts);

void DoStatsChildParent(tcStatsView* pView, std::string& sPage);
void StatsViewAppendEntity(tcStatsView* pView, std::string& sPage);
void StatsViewAppendLua(tcStatsView* pView, std::string& sPage);
void AppendFontStatistics(tcStatsView* pView, std::string& sPage);
void StatsViewAppendMemory(tcStatsView* pView, std::string& sPage);

// The plot width of a section of that many entries.
unsigned tFieldDistributionWidth(size_t nEntries);
// Every section's table, each followed by a save question.
void DoStatsFieldDistribution(tcStatsView* pView, std::string& sPage);
void DoStatsFieldDistribution_Section(tcStatsView* pView, std::string& sPage, tcNode* pSection);
// Letter code ('A'..'Z') to count.
void tPlotAlphabet(std::string& sPage, const std::map<int, int>& letterCounts, int nWidth);
void tPlotDistribution(std::string& sPage, const std::vector<double>& aPositions, unsigned uWidthPixels,
                       unsigned uColourMask);
// The ruler's shading alternates across calls; tests set where it starts.
extern bool g_bPlotAlphabetShade;
// Writes the UTF-8 page with a byte-order mark under a temporary name and
// renames it over the path; false (the old file kept) on any failure.
bool tSaveStatsPage(const std::wstring& sPath, const std::string& sPage);
