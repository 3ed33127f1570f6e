/*
 * Connects numeric command ids to string calls on interfaces. Binding stores an interface, a
 * method and its arguments under an id; a menu event or a button click later brings back just the
 * id, and tGenericCommand1 looks the call up and runs it. Because the lookup happens at that
 * moment, replacing or removing a map entry takes effect without touching the event handlers.
 * tGenerateCommandsNode builds ready command records for one node instead of storing bindings.
 */
#include "commands/vkCommandBindings.h"

#include "foundation/vkAssert.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkPaths.h"
#include "services/vkFrameFace.h"
#include "services/vkFrameCommands.h"

#include <wx/event.h>

// Stays 0 until the first menu event; callers that use tGenericCommand1 directly, such as dialog
// buttons, do not change it.
int g_nLastCommandID = 0;

void tFrameBindHelperTestTemp2(tcInterface* pInterface, int nID, const std::string& sMethod,
                               const std::vector<std::wstring>& aArgs)
{
    // tSoftAssert answers true when the condition has failed, hence the return.
    if (tSoftAssert(pInterface != nullptr, "Controller", 237, "pInterface!=NULL"))
        return;
    tStoreInterfaceCall(g_InterfaceCallMap, nID, pInterface, sMethod, aArgs);
    // Without a frame the call is still stored and can be run through tGenericCommand1, but no
    // menu event leads to it.
    if (tiFrameFace* pFrame = tFrameFace())
        pFrame->GetFrame()->Bind(
            wxEVT_MENU, [](wxCommandEvent& event) { tGenericCommandExperiment1(event, &g_nLastCommandID); }, nID,
            nID);
}

void tAddHandler3(tcInterface* pInterface, int nID, const std::string& sMethod,
                  const std::vector<std::wstring>& aArgs)
{
    // A null interface is accepted here, unlike in the frame variant; running the id then does
    // nothing.
    tStoreInterfaceCall(g_InterfaceCallMap, nID, pInterface, sMethod, aArgs);
}

void tRemoveHandler(int nID) { g_InterfaceCallMap.erase(nID); }

void tGenericCommand1(int nID)
{
    for (tcInterfaceCallMap* pMap : g_apInterfaceCallMaps)
    {
        if (!pMap)
            continue;
        auto it = pMap->find(nID);
        if (it == pMap->end())
            continue;
        // Copied: the called method may rebind or remove its own identifier.
        const tsInterfaceCall call = it->second;
        if (call.m_pInterface)
            call.m_pInterface->ICallMethod(call.m_sMethod, call.m_asArgs);
        // The first map holding the id ends the search even if its receiver is null, so an entry
        // in an earlier map hides the same id in later ones.
        return;
    }
}

void tGenericCommandExperiment1(wxCommandEvent& event, int* pLastID)
{
    if (pLastID)
        *pLastID = event.GetId();
    tGenericCommand1(event.GetId());
}

void tGenerateCommandsNode(tcNode* pNode, std::vector<tsCommandDesc>& aCommands)
{
    if (tSoftAssert(pNode != nullptr, "Controller", 2164, "pNode!=NULL"))
        return;
    tcInterface* pInterface = tcInterfaceRegistry::FindNamedInterface("NodeCommand");
    const std::wstring sIcons = tPathCombineW(g_sDataPath.ToStdWstring(), L"Images/Menu");
    // The argument is plain text, for instance "4096" for a node at 0x1000, and does not keep the
    // node alive.
    const std::wstring sNode = tPointerToStringDec(pNode);
    const wchar_t* const sCopyHelp = L"Generate XML and copy to clipboard";
    struct
    {
        const wchar_t* sTitle;
        const char* sMethod;
        const wchar_t* sDescription;
        const wchar_t* sIcon;
    } const records[] = {
        {L"Node Info", "ShowNodeInfo", L"Show technical information about node", L"Info.png"},
        {L"Copy to Clipboard: Generate XML", "Copy:GenerateXML", sCopyHelp, nullptr},
        {L"Copy to Clipboard: Generate XML (with IDs)", "Copy:GenerateXMLWithIDs", sCopyHelp, nullptr},
        {L"Copy to Clipboard: Generate XMLChildren", "Copy:GenerateXMLChildren", sCopyHelp, nullptr},
        {L"Copy to Clipboard: Generate XMLChildren (with IDs)", "Copy:GenerateXMLChildrenWithIDs", sCopyHelp,
         nullptr},
    };
    for (const auto& r : records)
    {
        tsCommandDesc c(pInterface, r.sMethod);
        c.m_sTitle = r.sTitle;
        c.m_asArgs.push_back(sNode);
        c.m_Properties[L"description"] = r.sDescription;
        // A record with a null icon gets no "icon" property at all, rather than an empty one.
        if (r.sIcon)
            c.m_Properties[L"icon"] = tPathCombineW(sIcons, r.sIcon);
        aCommands.push_back(std::move(c));
    }
}
