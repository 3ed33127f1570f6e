/*
 * Turns a node into the pieces of a configured tree label. tJoinDisplayItems runs the items in
 * list order, each on a cleared scratch string, and joins the texts that are not empty. An
 * attribute item reads its value as text, may let tFormatAsStyleNumber replace it by a number of
 * the current style set, and wraps it for right-to-left display last. The items keep the pointers
 * they are given and delete none of them.
 */
#include "tree/vkElemDisplayItem.h"

#include "foundation/vkAssert.h"
#include "model/vkAttribute.h"
#include "model/vkAutoNumber.h"
#include "model/vkDocument.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkStyle.h"
#include "tree/vkTreeViewConfig.h"

#include <wx/string.h>

tcElemDisplayItemAttr::tcElemDisplayItemAttr(tcDocument* pDoc, tcAttribute* pAttr, bool bShowName, int nNumbering,
                                             tcTreeViewConfig* pConfig)
    : m_pDoc(pDoc), m_pAttr(pAttr), m_bShowName(bShowName), m_nNumbering(nNumbering), m_pConfig(pConfig)
{
    if (!m_pDoc)
        tAssert(__FILE__, __LINE__, "m_pDoc!=NULL");
    if (!m_pAttr)
        tAssert(__FILE__, __LINE__, "m_pAttr!=NULL");
}

void tcElemDisplayItemAttr::GetDisplayText(tcNode* pNode, std::wstring& sText)
{
    // The name goes out before the value is known, so a null node or an empty value still leaves
    // "name=" and the item counts as non-empty when joined.
    if (m_bShowName)
    {
        sText += m_pAttr->GetName();
        sText += L"=";
    }
    if (!pNode)
        return;
    std::wstring sValue = pNode->GetAttributeDeprecatedAsString(m_pAttr, nullptr);
    const bool bFormat = m_nNumbering == NUMBERING_ALWAYS ||
                         (m_nNumbering == NUMBERING_BY_SETTING && m_pConfig && m_pConfig->m_bShowNumberingAsLetters);
    // The result can be ignored: on false sValue still holds the plain value.
    if (bFormat)
        tFormatAsStyleNumber(m_pDoc, pNode, m_pAttr, sValue);
    // Must come before the wrapping, which would turn an empty value into two invisible
    // characters.
    if (sValue.empty())
        return;
    sText += (m_pAttr->GetFlags() & ATTRFLAG_RTL) ? tWrapRTL(sValue) : sValue;
}

tcElemDisplayItemQuery::tcElemDisplayItemQuery(const std::wstring& sQuery, unsigned nMaxLength)
    : m_sQuery(sQuery), m_nMaxLength(nMaxLength)
{
}

void tcElemDisplayItemQuery::GetDisplayText(tcNode* pNode, std::wstring& sText)
{
    std::wstring sResult = pNode ? tQueryS(pNode, m_sQuery.c_str()) : std::wstring();
    // The dots come on top of the limit: with 5, "abcdefgh" becomes "abcde...", 8 characters.
    if (m_nMaxLength != 0 && sResult.size() > m_nMaxLength)
        sResult = sResult.substr(0, m_nMaxLength) + L"...";
    sText += sResult;
}

tcElemDisplayText::tcElemDisplayText(const std::wstring& sText) : m_sText(sText) {}

void tcElemDisplayText::GetDisplayText(tcNode*, std::wstring& sText) { sText = m_sText; }

std::wstring tJoinDisplayItems(const std::vector<tcElemDisplayItem*>& apItems, tcNode* pNode)
{
    std::wstring sResult, sScratch;
    for (tcElemDisplayItem* pItem : apItems)
    {
        // Attribute and query items append, so without this each would repeat the text of the item
        // before it.
        sScratch.clear();
        pItem->GetDisplayText(pNode, sScratch);
        if (sScratch.empty())
            continue;
        if (!sResult.empty())
            sResult += L" ";
        sResult += sScratch;
    }
    return sResult;
}

bool tFormatAsStyleNumber(tcDocument* pDoc, tcNode* pNode, const tcAttribute* pAttr, std::wstring& sValue)
{
    if (!pDoc || !pNode || !pAttr || pAttr->GetType() != ATTR_NDATA)
        return false;
    const teDefaultType eKind = pAttr->GetDefaultType();
    if (eKind == ATTRDEF_AUTONUMBER || eKind == ATTRDEF_USERCREATED || eKind == ATTRDEF_USERCHANGED)
        return false;
    tcStyles* pStyles = pDoc->GetCurrentStyles();
    if (!pStyles || !pNode->GetElement())
        return false;
    const tcStyleAttribute* pStyle = pStyles->FindAttributeStyle(pNode->GetElement(), pAttr);
    if (!pStyle || pStyle->aAutoNumber.empty())
        return false;

    // Counts the unbroken run of parents of the node's own element type, up to and including the
    // entry. A node inside two such parents has level 2; with two defined levels it uses index 1,
    // the last.
    size_t uLevel = 0;
    tcNode* pEntry = tGetNodeEntry(pNode);
    if (pNode != pEntry)
        for (tcNode* p = pNode->GetParent(); p; p = p->GetParent())
        {
            if (p->GetElement() != pNode->GetElement())
                break;
            ++uLevel;
            if (p == pEntry)
                break;
        }
    const size_t uIndex = uLevel < pStyle->aAutoNumber.size() ? uLevel : pStyle->aAutoNumber.size() - 1;
    const int eStyle = pStyle->aAutoNumber[uIndex].eStyle;
    if (eStyle == AUTONUMBER_HIDE)
        return false;

    const int n = pNode->GetAttributeIIntValue(pAttr);
    if (n == 0)
        sValue.clear();
    else
    {
        sValue = AutoNumberHelper_GetString(n, teAutoNumberStyle(eStyle)).ToStdWstring();
        // A style that yields no text for the number falls back to its decimal digits.
        if (sValue.empty())
            sValue = std::to_wstring(n);
    }
    return true;
}

// The closing U+202C ends the override; without it the rest of the label would run right to left
// too.
std::wstring tWrapRTL(const std::wstring& sText) { return L"\u202E" + sText + L"\u202C"; }
