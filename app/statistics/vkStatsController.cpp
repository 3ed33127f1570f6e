/*
 * Turns a sibling-pattern request into filters on the section windows that show the given
 * document. The call checks the method name and argument count, matches the document against the
 * open windows, and then builds a separate filter for each matching window. False means only that
 * the method name is unknown; a known method answers true even when it could do nothing.
 */
#include "statistics/vkStatsController.h"

#include "services/vkSectionFace.h"

#include "commands/vkController.h"

#include "filters/vkFilterPattern.h"
#include "filters/vkTreeItem.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"

#include <vector>

tcInterface* g_pInterfaceStatsController = nullptr;

namespace
{
tcInterfaceStatsController g_StatsController;

// The kind is taken over unchanged, and the ID is looked up in the schema. Without a schema the
// element stays null and only the kind describes the node.
tcNodeTypeDescriptor StatsControllerDescriptor(tcDTD* pDTD, const tcVariant& kind, const tcVariant& id)
{
    tcNodeTypeDescriptor d;
    d.m_nType = kind.GetInt();
    d.m_pElement = pDTD ? pDTD->GetElementByID(static_cast<unsigned>(id.GetInt())) : nullptr;
    return d;
}
} // namespace

tcVariant tcInterfaceStatsController::ICallMethodNew(const std::string& sMethod, const std::vector<tcVariant>& aArgs)
{
    tcDebugInfo debug("ICallMethodNew");
    const bool bAdjacent = sMethod == "FilterSiblingPatternAdjacent";
    if (!bAdjacent && sMethod != "FilterSiblingPattern")
        return tcVariant(false);
    // Fewer than the fixed arguments: nothing to build.
    if (aArgs.size() < (bAdjacent ? 6u : 3u))
        return tcVariant(true);
    // The document is taken only when a section window shows it.
    void* pGiven = aArgs[0].GetKind() == tcVariant::KIND_POINTER ? aArgs[0].GetPointer() : nullptr;
    const std::vector<tiSectionFace*> apWindows = CController::GetAllSectionWindows();
    tcDocument* pDoc = nullptr;
    for (tiSectionFace* p : apWindows)
        if (p->GetDocument() && static_cast<void*>(p->GetDocument()) == pGiven)
            pDoc = p->GetDocument();
    if (!pDoc)
    {
        vkLog(L"%s: no section window shows that document", wxString(sMethod).wc_str());
        return tcVariant(true);
    }
    tcDTD* pDTD = pDoc->GetDTD();
    const int nGiven = static_cast<int>(aArgs.size()) - 3;
    // The stated count is limited to the IDs really present: with 5 arguments and a count of 9,
    // two IDs are read. A negative count gives 0.
    const int n = bAdjacent ? 0 : std::max(0, std::min(aArgs[2].GetInt(), nGiven));
    for (tiSectionFace* pWindow : apWindows)
    {
        if (pWindow->GetDocument() != pDoc)
            continue;
        // Each window needs its own filter object, as both calls below hand it to that window.
        // Nothing here deletes it afterwards.
        tcFilter* pFilter;
        if (bAdjacent)
        {
            auto* p = new tcFilterSiblingPatternAdjacent;
            p->m_aDescriptors.push_back(StatsControllerDescriptor(pDTD, aArgs[2], aArgs[3]));
            p->m_aDescriptors.push_back(StatsControllerDescriptor(pDTD, aArgs[4], aArgs[5]));
            pFilter = p;
        }
        else
        {
            auto* p = new tcFilterSiblingPattern;
            // IDs the schema does not know are skipped, so the filter may hold fewer elements than
            // were asked for.
            for (int i = 0; i < n; ++i)
                if (tcElement* e = pDTD ? pDTD->GetElementByID(static_cast<unsigned>(aArgs[3 + i].GetInt())) : nullptr)
                    p->m_SiblingElements.insert(e);
            pFilter = p;
        }
        pWindow->AddTemporaryUserFilter(pFilter);
        pWindow->ApplySpecialFilter(pFilter);
    }
    return tcVariant(true);
}

void tInstallStatsController()
{
    g_pInterfaceStatsController = &g_StatsController;
}
