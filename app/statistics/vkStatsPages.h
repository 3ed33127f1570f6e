// The main statistics page of a section and the tables it closes with: the
// attribute-value lists and the parent/child counts. Each appends UTF-8
// HTML to a page and reads the view's document and last results. Main
// thread only.
#pragma once

#include <string>

class tcDTD;
class tcNode;
class tcStatsView;
struct tsElementStats;

// Runs the statistics for pSubject (pSection: the same node when it is a
// language section, else null) and appends the page: the command bar, the
// element table and, with bFull, its breakdowns and the closing tables.
void StatsViewAppendMain(tcStatsView* pView, std::string& sPage, bool bFull, bool bSeveralSections,
                         tcNode* pSubject, tcNode* pSection);
// Element types (bAll: also the two structural ones) and their attribute
// definitions, of the schema.
int tCountElementTypes(tcDTD* pDTD, bool bAll);
int tCountAttributeDefinitions(tcDTD* pDTD, bool bAll);
// Larger document total first.
bool tCompareElementStatsByTotal(const tsElementStats& a, const tsElementStats& b);

// The list table (anchor "list"); bSeveralSections adds the total column.
void StatsViewAppendList(tcStatsView* pView, std::string& sPage, bool bSeveralSections);
// The parent->child table (anchor "pare"); bAllColumn adds the
// document-wide column.
void StatsViewAppendParentChild(tcStatsView* pView, std::string& sPage, bool bAllColumn);
// The parent-and-child overview (anchor "pach").
void AppendParentAndChildStatistics(tcStatsView* pView, std::string& sPage);
