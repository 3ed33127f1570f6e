// The filter actions of the filter panel's Advanced menu: bulk operations
// on every node that the ticked conditions highlight (delete, unwrap, join
// texts, Lua scripts, move, statistics), and the single-node helpers of the
// same family.
#pragma once

#include "model/vkNodeActions.h"

#include <map>
#include <string>
#include <vector>

class tiSectionFace;
class tcDocument;
class tcElement;
class tcEntry;
class tcNode;

// tsFilterAction is one row of the action table.
struct tsFilterAction
{
    const wchar_t* sName = L"";
    // Privilege the current user must hold (301: edit entries); 0 none.
    int nPrivilege = 0;
    bool (*fInit)(tcDocument* pDoc, tiSectionFace* pSection) = nullptr;
    void (*fApply)(tcDocument* pDoc, std::vector<tcNode*>& apNodes) = nullptr;
    void (*fCleanup)() = nullptr;
    // True: one call with every matching node after a confirmation; false:
    // one call per matching entry, then the cleanup.
    bool bCollect = true;
};
// The process-wide action table, filled on first use.
const std::vector<tsFilterAction>& tGetFilterActions();

// Unwraps a node: its children take its place. Never an entry.
class tcNodeActionPullRug : public tcNodeAction
{
public:
    bool OkToProceed(tcDocument* pDoc, tcEntry* pEntry, tcNode* pNode) override;
    tsNodeActionResult DoAction(tcDocument* pDoc, tcNode* pNode) override;
};

// Runs the node action over the list with the modification gate, marking
// and announcing each changed entry; empties the list.
void Action_GenericTest(tcDocument* pDoc, std::vector<tcNode*>& apNodes, tcNodeAction* pAction);
// The table's apply functions (rows 1 to 10).
void Action_Delete_List(tcDocument* pDoc, std::vector<tcNode*>& apNodes);
void Action_DeleteAllMatching_KeepChildren(tcDocument* pDoc, std::vector<tcNode*>& apNodes);
void Action_CombineAdjacentTextNodes(tcDocument* pDoc, std::vector<tcNode*>& apNodes);
void NodeList_DeleteTextChildren(tcDocument* pDoc, std::vector<tcNode*>& apNodes);
void NodeList_RunLuaScript(tcDocument* pDoc, std::vector<tcNode*>& apNodes);
void NodeList_RunLuaScriptFiles(tcDocument* pDoc, std::vector<tcNode*>& apNodes);
void NodeList_RunLuaScriptText(tcDocument* pDoc, std::vector<tcNode*>& apNodes);
void NodeList_Action_Move_To_End(tcDocument* pDoc, std::vector<tcNode*>& apNodes);
bool NodeList_ListChildValues_Init(tcDocument* pDoc, tiSectionFace* pSection);
void NodeList_ListChildValues(tcDocument* pDoc, std::vector<tcNode*>& apNodes);
void NodeList_ListChildValues_Term();
bool NodeList_NodeTypeCounts_Init(tcDocument* pDoc, tiSectionFace* pSection);
void NodeList_NodeTypeCounts(tcDocument* pDoc, std::vector<tcNode*>& apNodes);
void NodeList_NodeTypeCounts_Term();
// The pages the two statistics rows show (built by their Term).
std::wstring tNodeListChildValuesPage();
std::wstring tNodeListNodeTypeCountsPage();

// Groups the nodes by entry in first-appearance order; nodes outside
// entries go to the map under null and into no list.
void HelperConvertNodeListToEntryList(std::vector<tcEntry*>& apEntries, const std::vector<tcNode*>& apNodes,
                                      std::map<tcEntry*, std::vector<tcNode*>>& mapNodes);

// Single-node helpers.
void Action_Delete(tcDocument* pDoc, tcNode* pNode);
void Action_ReplaceWith(tcDocument* pDoc, tcNode* pNode, tcElement* pElement);

// Nodes the last delete or unwrap run skipped because a referring entry
// could not be changed (their senses would have been left referenced).
int tNodeListActionSkippedForReferrers();
