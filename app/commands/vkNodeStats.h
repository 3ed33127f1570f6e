// Parent-child statistics: which element types occur in a part of the
// document, under which parents, with which children, how often and how
// deep, as an HTML page; the named interface "NodeStats" that runs it and
// the tree menu's records that call it. GUI main thread only.
#pragma once

#include "services/vkCommandDesc.h"
#include "scripting/vkInterfaces.h"

#include <string>
#include <vector>

class tcDocument;
class tcNode;

// "NodeStats": "OccurringParentChild" with the nodes as pointer variants
// shows their page and answers true; any other method, and every string
// call, answers false.
class tcInterfaceNodeStats : public tcInterface
{
public:
    bool ICallMethod(const std::string&, const std::vector<std::wstring>&) override { return false; }
    tcVariant ICallMethodNew(const std::string& sMethod, const std::vector<tcVariant>& aArgs) override;
};

// Appends the "[STATS] OCCURRING PARENT-CHILD" records for the node: its
// sub-tree, its entry, its section, the full document and up to 30 other
// sections. Nothing for null, a node without element type, or without a
// registered "NodeStats".
void tGenerateNodeStatsCommands(tcNode* pNode, std::vector<tsCommandDesc>& aCommands);
// The page for the nodes' sub-trees, in UTF-8; the walk holds the
// document's read lock when a document is given.
std::string tBuildOccurringParentChildPage(tcDocument* pDoc, const std::vector<tcNode*>& apNodes);
// Builds the page, shows it in the HTML pop-up and returns it.
std::string tShowOccurringParentChildStatistics(tcDocument* pDoc, const std::vector<tcNode*>& apNodes);
