/*
 * Reports and optionally repairs element types that share an ID, and collects parser output as a
 * flat list of items. The document check fetches the schema through the hooks, runs the schema
 * check on it and, when an ID changed, reports back through another hook. AddError uses the same
 * hooks to climb from a node to one with an ID. The hook table is shared by the whole file and
 * starts out null, so each use tests its entry first.
 */
#include "model/vkParseContext.h"

#include "foundation/vkHelpers.h"
#include "model/vkDTD.h"

namespace
{
// Filled once at start-up, before other threads run.
tsSchemaDocumentHooks g_SchemaDocumentHooks = {nullptr, nullptr, nullptr, nullptr};
}

void tSetSchemaDocumentHooks(const tsSchemaDocumentHooks& hooks) { g_SchemaDocumentHooks = hooks; }

const tsSchemaDocumentHooks& tGetSchemaDocumentHooks() { return g_SchemaDocumentHooks; }

int tDoSchemaConsistencyChecks(tcDTD* pDTD, bool bCheckOnly, std::vector<std::wstring>& aMessages,
                               bool& bRepaired)
{
    // Reset before the null test, so the caller gets a defined value on either path.
    bRepaired = false;
    if (!pDTD)
        return 0;
    const int n = static_cast<int>(pDTD->GetNumElements());
    int nFound = 0;
    // Every ordered pair: check-only mode reports each pair from both sides;
    // in repair mode the later type gets the new ID when the pair is met
    // from the earlier one, so the pair is reported once.
    for (int i = 0; i < n; ++i)
    {
        tcElement* pI = pDTD->GetElement(i);
        for (int j = 0; j < n; ++j)
        {
            tcElement* pJ = pDTD->GetElement(j);
            // IDs are read afresh for each pair, so a repaired type no longer matches. Three types
            // sharing ID 5 give six findings in check-only mode; in repair mode the first type
            // meets the other two, both get new IDs, and the count is two.
            if (pI == pJ || pI->GetID() != pJ->GetID())
                continue;
            ++nFound;
            const unsigned int uShared = pI->GetID();
            if (bCheckOnly)
            {
                aMessages.push_back(tStrFormat(L"Element has same ID as another element (%s:%d => %s)",
                                               pI->GetName(), uShared, pJ->GetName()));
            }
            else
            {
                const unsigned int uNew = pDTD->AssignTypeID();
                pJ->SetID(uNew);
                bRepaired = true;
                aMessages.push_back(tStrFormat(L"Element has same ID as another element (%s:%d => %s). "
                                               L"Assigning a new ID (%d) for the second element.",
                                               pI->GetName(), uShared, pJ->GetName(), uNew));
            }
        }
    }
    return nFound;
}

int tDoDocumentConsistencyChecks(tcDocument* pDoc, bool bCheckOnly, std::vector<std::wstring>& aMessages)
{
    if (!pDoc || !g_SchemaDocumentHooks.pfnGetDTD)
        return 0;
    bool bRepaired = false;
    const int nFound = tDoSchemaConsistencyChecks(g_SchemaDocumentHooks.pfnGetDTD(pDoc), bCheckOnly, aMessages,
                                                  bRepaired);
    // New IDs must reach the stored document.
    if (bRepaired && g_SchemaDocumentHooks.pfnSchemaRepaired)
        g_SchemaDocumentHooks.pfnSchemaRepaired(pDoc);
    return nFound;
}

void tcParseContext::AddString(const wchar_t* sText)
{
    tsItem item;
    item.sText = sText ? sText : L"";
    m_aItems.push_back(item);
}

void tcParseContext::AddChildNode(tcNode* pNode)
{
    tsItem item;
    item.pChild = pNode;
    m_aItems.push_back(item);
}

void tcParseContext::AddError(tcNode* pNode, const wchar_t* sMessage)
{
    tsItem item;
    item.sError = sMessage ? sMessage : L"";
    const tsSchemaDocumentHooks& h = g_SchemaDocumentHooks;
    tcNode* pAt = pNode;
    // For a text node with ID 0 inside an element node with ID 12, the error lands on the element.
    // Without the ID hook every node counts as 0 and the climb ends at the topmost one.
    while (pAt && (h.pfnGetNodeID ? h.pfnGetNodeID(pAt) : 0) == 0)
    {
        tcNode* pParent = h.pfnGetParent ? h.pfnGetParent(pAt) : nullptr;
        if (!pParent)
            break;
        pAt = pParent;
    }
    item.pErrorNode = pAt;
    m_aItems.push_back(item);
}
