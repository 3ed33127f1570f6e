// Command identifier bindings on the main frame and in the global binding
// map, and the node commands of the tree view and the entry list. GUI
// thread only.
#pragma once

#include "services/vkCommandDesc.h"

#include <string>
#include <vector>

class tcNode;
class wxCommandEvent;

// The identifier of the last command dispatched by tGenericCommandExperiment1.
extern int g_nLastCommandID;

// Stores the string call for the identifier in g_InterfaceCallMap and binds
// the menu event of exactly that identifier on the main frame. A null
// interface is a soft-assert failure: nothing is stored or bound.
void tFrameBindHelperTestTemp2(tcInterface* pInterface, int nID, const std::string& sMethod,
                               const std::vector<std::wstring>& aArgs);
// Stores the string call in g_InterfaceCallMap only.
void tAddHandler3(tcInterface* pInterface, int nID, const std::string& sMethod,
                  const std::vector<std::wstring>& aArgs);
// Removes the identifier's binding from g_InterfaceCallMap; unknown: nothing.
void tRemoveHandler(int nID);
// Runs the binding of the first map in g_apInterfaceCallMaps that holds the
// identifier, as a string call; a null receiver or unknown id does nothing.
void tGenericCommand1(int nID);
// The menu handler bound by tFrameBindHelperTestTemp2: stores the event's id
// in *pLastID, then as tGenericCommand1.
void tGenericCommandExperiment1(wxCommandEvent& event, int* pLastID);

// Appends the five node commands of the node (node information and the XML
// copies) on the "NodeCommand" interface, each with the node's address in
// decimal as its argument. A null node is a soft-assert failure and adds
// nothing; a missing interface still gives the records.
void tGenerateCommandsNode(tcNode* pNode, std::vector<tsCommandDesc>& aCommands);
