// Converting one attribute of one element type into text content of its
// nodes.
#include "tools/vkTools.h"

#include "database/vkODBC.h"
#include "model/vkFilter.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "model/vkNodeSet.h"
#include "foundation/vkPrompt.h"
#include "io/vkIO.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkSchemaEdit.h"
#include "model/vkTextNode.h"
#include "services/vkDatabaseIOTypes.h"
#include "services/vkModifyGate.h"
#include "settings/vkOptions.h"
#include "services/vkLoadGuards.h"
#include "services/vkMessageBox.h"
#include "services/vkTextInput.h"
#include "services/vkPrivileges.h"

#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <cwchar>
#include <memory>
#include <utility>

namespace
{
const wchar_t* const kAttrToTextPath = L"/ConvertAttributeToPCData";

// List values become their item texts, other types their stored text.
std::wstring tAttrToTextValue(tcNode* pNode, tcAttribute* pAttr)
{
    const teType eType = pAttr->GetType();
    if (eType == ATTR_LIST || eType == ATTR_LISTN || eType == ATTR_LISTNS)
        return pNode->GetAttributeDisplayAsString(pAttr, L",");
    return pNode->GetAttributeRawAsString(pAttr, L",");
}

void tAttrToTextClear(tcNode* pNode, tcAttribute* pAttr)
{
    pNode->SetAttributeRawByString(pAttr, L"", false, L",");
    if (pAttr->GetType() == ATTR_LIST)
        pNode->SetAttributeI(pAttr, 0);
    else if (pAttr->GetType() == ATTR_LISTN || pAttr->GetType() == ATTR_LISTNS)
    {
        // Item IDs one by one, until the raw text is empty.
        for (int n = 0; n < 1000 && !pNode->GetAttributeRawAsString(pAttr, L",").empty(); ++n)
        {
            const std::wstring sRaw = pNode->GetAttributeRawAsString(pAttr, L",");
            pNode->RemoveAttributeListID(pAttr, static_cast<unsigned>(std::wcstoul(sRaw.c_str(), nullptr, 10)));
        }
    }
}
}  // namespace

void tConvertAttributeToPCDATA()
{
    tcDebugInfo debug("tConvertAttributeToPCDATA");
    vkLog(L"tConvertAttributeToPCDATA");
    tcDocument* pDoc = tToolDocument();
    if (!pDoc)
        return;
    // The tool checks no entry out one by one: say so to a database user,
    // then go on.
    if (tIsCurrentIODatabase(pDoc))
        tMessageBox(L"Warning: This tool is not yet fully ODBC ready - it doesn't yet check out entries or lock the "
                    L"database correctly for DTD changes, use with caution. If nobody else is logged in it might be OK "
                    L"but you should not proceed if other users are logged on. It is suggested you first save a "
                    L".wqdict copy and test your changes on that first.");
    // Database documents: the document lock first, entries through the gate.
    if (!tToolMayEditEntries(pDoc))
        return;
    const wchar_t* const sFilters =
        L"Apply only to entries that pass the current filter, if any (if no filter, applies to all entries)";
    tcOptions* pOptions = tGetOptions();
    pOptions->AddProperty(tTYPE_STRING, kAttrToTextPath, L"Element", L"TE", L"");
    pOptions->AddProperty(tTYPE_STRING, kAttrToTextPath, L"Attribute", L"TE", L"");
    pOptions->AddProperty(tTYPE_BOOL, kAttrToTextPath, L"UseFilters", L"ON", sFilters);
    tcControlDescCheckbox filters(sFilters, pOptions->GetBool(kAttrToTextPath, L"UseFilters", true));
    std::vector<tsTextInputField> aFields;
    aFields.emplace_back(L"Element", pOptions->GetString(kAttrToTextPath, L"Element", L"").ToStdWstring());
    aFields.emplace_back(L"Attribute (use ; to specify multiple attributes of this element)",
                         pOptions->GetString(kAttrToTextPath, L"Attribute", L"").ToStdWstring());
    aFields.emplace_back(&filters);
    if (!tShowTextInputDialog(nullptr, aFields,
                              L"Enter field (e.g. ElementName::AttributeName). (Please note this tool is not yet "
                              L"ODBC-ready.)",
                              L"Convert attribute to PCDATA"))
        return;
    const std::wstring sElement = aFields[0].m_sResult;
    const std::wstring sAttribute = aFields[1].m_sResult;
    const bool bUseFilters = tStrIsTrueHelper(aFields[2].m_sResult.c_str());
    pOptions->SetString(kAttrToTextPath, L"Element", sElement);
    pOptions->SetString(kAttrToTextPath, L"Attribute", sAttribute);
    pOptions->SetBool(kAttrToTextPath, L"UseFilters", bUseFilters);

    tcElement* pElement = pDoc->GetDTD()->FindElementByName(sElement);
    if (!pElement)
    {
        tToolInfo(L"Element not found, cannot proceed", false);
        return;
    }
    tcAttribute* pAttr = pElement->FindAttributeByName(sAttribute.c_str());
    if (!pAttr)
    {
        tToolInfo(L"Attribute not found, cannot proceed", false);
        return;
    }
    if (tRequestLoadAll() <= 0)
        return;
    if (!pElement->AllowsPCDATA())
    {
        if (!tMayEditDTD(pDoc))
        {
            tToolInfo(L"Sorry, you currently need DTD edit privileges in order to carry out this action");
            return;
        }
        if (!tPromptNoUserInteraction() &&
            tPromptMessageBox(L"We need to enable 'Allow text (PCDATA)' on this element - OK to make this change now "
                              L"in the DTD for you?",
                              tLocText("MESSAGETITLE_CONFIRM"), wxYES_NO | wxICON_QUESTION, wxNO) != wxYES)
            return;
        tEnsureElementAllowsPCDATA(pDoc, pElement);
    }

    wxBusyCursor busy;
    // Each entry in a set of its own, which lets go of it when it leaves the
    // document while earlier candidates are converted.
    std::vector<std::pair<tcNode*, std::unique_ptr<tcNodeSet>>> aCandidates;
    for (int i = 0; i < pDoc->GetNumSections(); ++i)
    {
        tcNode* pSection = pDoc->GetSection(i);
        if (!pSection)
            continue;
        tcFilter* pFilter = bUseFilters ? pDoc->GetCurrentFilter(i) : nullptr;
        if (pFilter)
            vkLog(L"Using filter.");
        for (tcNode* pEntry : pSection->GetChildren())
        {
            if (!pEntry || (pFilter && !pFilter->Pass(pEntry, nullptr)))
                continue;
            if (pEntry->GetElementTypeID() != pElement->GetID() &&
                !pEntry->HasDescendantsOfElementType(pElement->GetID()))
                continue;
            auto pSet = std::make_unique<tcNodeSet>();
            pSet->AddNode(pEntry);
            aCandidates.emplace_back(pEntry, std::move(pSet));
        }
    }
    for (auto& candidate : aCandidates)
    {
        tcNode* pEntry = candidate.first;
        if (!candidate.second->NodeInSet(pEntry))
            continue;
        std::vector<tcNode*> apNodes;
        if (pEntry->GetElementTypeID() == pElement->GetID())
            apNodes.push_back(pEntry);
        pEntry->FindDescendantsOfElementType(pElement->GetID(), apNodes);
        bool bAsked = false, bChanged = false;
        for (tcNode* pNode : apNodes)
        {
            const std::wstring sValue = tAttrToTextValue(pNode, pAttr);
            if (sValue.empty())
                continue;
            if (!bAsked)
            {
                bAsked = true;
                teChangedStatus eStatus = CHANGEDSTATUS_NONE;
                if (!tRequestModify(pEntry, &eStatus, true) || eStatus != CHANGEDSTATUS_NONE)
                    break;
            }
            auto* pText = static_cast<tcText*>(pDoc->AllocateTextNode());
            pText->SetText(sValue.c_str());
            pNode->AddChildLast(pText);
            tAttrToTextClear(pNode, pAttr);
            bChanged = true;
        }
        if (bChanged && tIsEntryNode(pEntry))
        {
            static_cast<tcEntry*>(pEntry)->SetChanged(true, true);
            pDoc->SetDirty();
            Evt_EntryChanged.Trigger(nullptr, pEntry);
        }
    }
}
