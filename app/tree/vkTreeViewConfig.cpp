/*
 * Fills and empties the display configuration of an entry tree. InitTreeConfig has to run first,
 * because it clears the containers; tApplyAutoCollapseElements and tApplyTreePreset then only add
 * to them. Both turn element names into element pointers through the document's DTD and pass over
 * names it does not have. Display items are created here as raw pointers and deleted in
 * ClearConfig, which the destructor and InitTreeConfig both call.
 */
#include "tree/vkTreeViewConfig.h"

#include "commands/vkController.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkStrSplit.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "settings/vkOptions.h"
#include "tree/vkElemDisplayItem.h"

tcTreeViewConfig::tcTreeViewConfig()
{
    m_setAutoCollapse.max_load_factor(1.0f);
    m_setHideChildren.max_load_factor(1.0f);
    m_mapDisplayItems.max_load_factor(1.0f);
}

tcTreeViewConfig::~tcTreeViewConfig()
{
    tcDebugInfo di("~tcTreeViewConfig");
    ClearConfig();
}

void tcTreeViewConfig::ClearConfig()
{
    tcDebugInfo di("ClearConfig");
    // The map holds plain pointers, so the items have to be deleted before the map is cleared.
    for (auto& kv : m_mapDisplayItems)
        for (tcElemDisplayItem* p : kv.second)
            delete p;
    m_setAutoCollapse.clear();
    m_setHideChildren.clear();
    m_mapDisplayItems.clear();
}

void tcTreeViewConfig::InitTreeConfig(tcDocument* pDoc)
{
    tcDebugInfo di("InitTreeConfig");
    ClearConfig();
    m_pDTDInfo = tGetDocDTDInfo(pDoc);
    tcOptions* pOptions = tGetOptions();
    // The fallback values here repeat the member initialisers of the class; keep the two in step.
    m_bShowMaskedItemsBold = pOptions->GetBool(L"/TreeView", L"ShowMaskedItemsBold", true);
    m_bNoIntelliCollapse = pOptions->GetBool(L"/TreeView", L"NoIntelliCollapse", false);
    m_bShowNumberingAsLetters = pOptions->GetBool(L"/TreeView", L"ShowNumberingAsLetters", false);
    m_sAttributeSeparator = pOptions->GetStringS(L"/TreeView", L"AttributeSeparator", L", ");
}

std::set<std::wstring> tParseAutoCollapseElements(const std::wstring& sText)
{
    tcDebugInfo di("ParseAutoCollapse");
    std::set<std::wstring> setNames;
    if (sText.empty())
        return setNames;
    // Each separator is turned into a carriage return, so one split is enough. For example "
    // b;a\r\n,a" becomes " b\ra\r\ra", and after trimming and dropping empty pieces the set is a,
    // b.
    std::wstring s = sText;
    for (const wchar_t* sSep : {L"\n\r", L"\r\n", L"\n", L",", L";"})
        tStrReplaceW(s, sSep, L"\r", true);
    std::vector<std::wstring> aPieces;
    tStrTokW(s.c_str(), aPieces, L"\r", nullptr);
    for (std::wstring& sPiece : aPieces)
    {
        tStrTrim(sPiece);
        if (!sPiece.empty())
            setNames.insert(sPiece);
    }
    return setNames;
}

void tApplyAutoCollapseElements(tcTreeViewConfig& config, tcDocument* pDoc)
{
    if (!pDoc || !pDoc->GetProperties() || !pDoc->GetDTD())
        return;
    const std::wstring sText = pDoc->GetProperties()->GetStringS(L"TreeView", L"AutoCollapseElements", L"");
    for (const std::wstring& sName : tParseAutoCollapseElements(sText))
        if (tcElement* pElement = pDoc->GetDTD()->FindElementByName(sName))
            config.m_setAutoCollapse.insert(pElement);
}

const std::vector<tsTreePreset>& tBuiltInTreePresets()
{
    static const std::vector<tsTreePreset> s_aPresets;
    return s_aPresets;
}

std::wstring tGetDocumentTitle(tcDocument* pDoc)
{
    tcNode* pRoot = pDoc ? pDoc->GetDictionary() : nullptr;
    return pRoot ? std::wstring(pRoot->GetAttributeSByID(1)) : std::wstring();
}

namespace
{
void tApplyPresetStep(tcTreeViewConfig& config, tcDocument* pDoc, const tsTreePresetStep& step,
                      const std::wstring& sElement)
{
    tcElement* pElement = pDoc->GetDTD()->FindElementByName(sElement);
    if (!pElement)
        return;
    // The kinds that only fill a set return inside the switch. Whatever pItem holds after it goes
    // into the label list, so a new kind needs a case that either creates an item or returns.
    tcElemDisplayItem* pItem = nullptr;
    switch (step.eKind)
    {
    case tsTreePresetStep::AUTO_COLLAPSE:
        config.m_setAutoCollapse.insert(pElement);
        return;
    case tsTreePresetStep::HIDE_CHILDREN:
        config.m_setHideChildren.insert(pElement);
        return;
    case tsTreePresetStep::DISPLAY_TEXT:
        // With the prefix, an element type named Note and the text ": " give "Note: ".
        pItem = new tcElemDisplayText(step.bPrefixElementName ? pElement->GetName() + step.sText : step.sText);
        break;
    case tsTreePresetStep::DISPLAY_QUERY:
        pItem = new tcElemDisplayItemQuery(step.sText, step.nMaxLength);
        break;
    case tsTreePresetStep::DISPLAY_ATTRIBUTE:
    {
        tcAttribute* pAttr = pElement->FindAttributeByName(step.sAttribute.c_str());
        if (!pAttr)
            return;
        // The item gets a pointer to the configuration that will own it. The configuration cannot
        // be copied and deletes its items itself, so its address stays right for them.
        pItem = new tcElemDisplayItemAttr(pDoc, pAttr, step.bShowName, step.nNumbering, &config);
        break;
    }
    }
    // The first item creates the list and later ones are appended, so the order of the steps is
    // the order within the label.
    config.m_mapDisplayItems[pElement].push_back(pItem);
}
}

bool tApplyTreePreset(tcTreeViewConfig& config, tcDocument* pDoc, const std::vector<tsTreePreset>& aPresets)
{
    if (!pDoc || !pDoc->GetDTD())
        return false;
    const std::wstring sTitle = tGetDocumentTitle(pDoc);
    for (const tsTreePreset& preset : aPresets)
    {
        if (preset.sTitle != sTitle)
            continue;
        // The title matched, so the result is true although nothing was applied, and later presets
        // with the same title are not tried.
        if (!preset.sRequiredElement.empty() && !pDoc->GetDTD()->FindElementByName(preset.sRequiredElement))
            return true;
        // The set drops repeated names, so a step without an element name is applied once per
        // name.
        std::set<std::wstring> setNames(preset.asNames.begin(), preset.asNames.end());
        for (const tsTreePresetStep& step : preset.aSteps)
        {
            if (!step.sElement.empty())
                tApplyPresetStep(config, pDoc, step, step.sElement);
            else
                for (const std::wstring& sName : setNames)
                    tApplyPresetStep(config, pDoc, step, sName);
        }
        return true;
    }
    return false;
}
