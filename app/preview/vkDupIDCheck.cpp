/*
 * Renumbers nodes that share an ID inside one entry, but only in a document whose title equals the
 * configured one. The check passes through the setting, the title and the search for duplicates,
 * and leaves the document untouched if one of them yields nothing. Otherwise it replaces the IDs,
 * flags the reference caches of all languages, and only then logs the changes.
 */
#include "preview/vkDupIDCheck.h"

#include "foundation/vkAssert.h"
#include "foundation/vkLog.h"
#include "model/vkIDAssigner.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "services/vkEntryHelpers.h"
#include "settings/vkConfig.h"

#include <wx/fileconf.h>

std::vector<tcNode*> tFindDuplicateIDsWithinEntry(tcNode* pEntry)
{
    std::vector<tcNode*> aOut;
    tFindDuplicateIDsWithinEntry(pEntry, aOut);
    return aOut;
}

std::wstring tGetDupIDRepairDocTitle()
{
    if (!g_pConfig)
        return std::wstring();
    wxString sTitle;
    g_pConfig->Read("/Preview/DupIDRepairDocTitle", &sTitle, wxString());
    return sTitle.ToStdWstring();
}

void tDoEntryRealTimeDuplicateIDCheck(tcDocument* pDoc, tcNode* pEntry, const wchar_t* sContext)
{
    if (!sContext)
        tAssert(__FILE__, __LINE__, "szDebugContextInfo!=NULL");
    if (!pDoc || !pEntry)
        return;
    const std::wstring sPreset = tGetDupIDRepairDocTitle();
    tcDictionary* pRoot = pDoc->GetDictionary();
    // An empty preset has to stop here, since it would otherwise equal an empty title.
    if (sPreset.empty() || !pRoot)
        return;
    const wchar_t* sTitle = pRoot->GetAttributeSByID(1);
    if (!sTitle || sPreset != sTitle)
        return;

    // The exact, case-sensitive title match comes first, so other documents are spared this search
    // on each call.
    const std::vector<tcNode*> aDup = tFindDuplicateIDsWithinEntry(pEntry);
    if (aDup.empty())
        return;
    tcIDAssigner* pAssigner = pDoc->GetIDAssigner();
    if (!pAssigner)
        return;
    std::vector<std::wstring> aMessages;
    // No listed node keeps its number: if two nodes share ID 7, both are listed and both get a new
    // one.
    for (tcNode* pNode : aDup)
    {
        // Read before SetID overwrites it, because the message reports both numbers.
        const unsigned uOld = pNode->GetID();
        const unsigned uNew = pAssigner->AssignID();
        aMessages.push_back(wxString::Format(L"[%s]Auto-correcting duplicate ID %d -> %d within entry (please "
                                             L"inform Kelvora Support if this is happening, and what you were "
                                             L"doing just before this happened)",
                                             sContext, static_cast<int>(uOld), static_cast<int>(uNew))
                                .ToStdWstring());
        pNode->SetID(uNew);
    }
    // References may have pointed at the old IDs.
    for (int i = 0; i < pRoot->GetNumLanguages(); ++i)
        if (tcLanguage* pSection = pRoot->GetLanguage(i))
            pSection->m_bRebuildRefCache = true;
    tSoftAssert(false, "Section_Preview", __LINE__, "nAutoRepairingDupIDInEntry!=0");
    for (const std::wstring& sMessage : aMessages)
        vkLogVisibleWarning(L"%s", sMessage.c_str());
}
