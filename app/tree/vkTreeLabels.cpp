/*
 * Builds the text and colour of a tree item. tMakeTreeNodeLabel picks a form by node class: quoted
 * text, an error message, the configured display items, or a default label of element name and
 * body. The default body collects IDs, lemma sign, references, automatic numbers, a single text
 * child and the attribute pairs, in that order. Markers for the parser-analyzer tables, clipboard,
 * tags and masking are then put around the finished label. The colour functions are separate and
 * look through the current style set from the specific style to the general one.
 */
#include "tree/vkTreeLabels.h"

#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkPaths.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttribute.h"
#include "model/vkAutoNumber.h"
#include "model/vkDTD.h"
#include "model/vkDocInfo.h"
#include "model/vkDocument.h"
#include "model/vkEntity.h"
#include "model/vkMasking.h"
#include "model/vkNode.h"
#include "model/vkReference.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "model/vkValueHelpers.h"
#include "services/vkStyleFallbacks.h"
#include "tree/vkElemDisplayItem.h"
#include "tree/vkTagSet.h"
#include "tree/vkTreeViewConfig.h"

#include <wx/colour.h>
#include <wx/string.h>

#include <cwchar>

namespace
{
std::wstring tFormatIDs(tcNode* pNode)
{
    // Five fixed characters, three numbers of at most 11 characters each (32-bit int) and the
    // terminator need 39 of the 64 places.
    wchar_t sBuf[64];
    std::swprintf(sBuf, 64, L" %d(%d:%d) ", int(pNode->GetID()), pNode->GetClassType(), int(pNode->GetElementTypeID()));
    return sBuf + tPointerToStringHex(pNode) + L" ";
}

const tcTreeViewConfig& tDefaultConfig()
{
    static const tcTreeViewConfig s_Config;
    return s_Config;
}

// Default label body: name=value pairs, fixed attributes after the others.
void tCollectAttributePairs(tcNode* pNode, tcDocument* pDoc, const tcTreeViewConfig& config,
                            std::vector<std::pair<std::wstring, std::wstring>>& aPairs)
{
    const unsigned uCount = pNode->GetNumAttributes();
    // Pass 0 takes the attributes that are not fixed, pass 1 the fixed ones, each in descriptor
    // order. The filters for scripts and ATTRFLAG_NOTREE, and the length cut, apply to fixed
    // attributes alone; style numbering applies to the others alone.
    for (int nPass = 0; nPass < 2; ++nPass)
        for (unsigned j = 0; j < uCount; ++j)
        {
            const tcAttribute* pAttr = pNode->GetAttributeDescriptor(int(j));
            if (!pAttr)
                continue;
            const bool bFixed = pAttr->GetDefaultType() == ATTRDEF_FIXED;
            if (nPass == 0 && bFixed)
                continue;
            if (nPass == 1 && (!bFixed || pAttr->GetType() == ATTR_LUASCRIPT || (pAttr->GetFlags() & ATTRFLAG_NOTREE)))
                continue;
            std::wstring sValue = pNode->GetAttributeDeprecatedAsStringByIndex(j, nullptr);
            if (nPass == 0 && config.m_bShowNumberingAsLetters)
                tFormatAsStyleNumber(pDoc, pNode, pAttr, sValue);
            // Cut before the right-to-left wrapping below, so that the closing control character
            // is not lost.
            if (nPass == 1 && sValue.size() > tTREE_LABEL_PART_MAX)
                sValue.resize(tTREE_LABEL_PART_MAX);
            if (sValue.empty())
                continue;
            aPairs.emplace_back(pAttr->GetName(), (pAttr->GetFlags() & ATTRFLAG_RTL) ? tWrapRTL(sValue) : sValue);
        }
}

std::wstring tTranslation(const char* sKey)
{
    // A key without translation gives null, from which a std::wstring must not be built.
    const wchar_t* s = g_LocEngine.FindTranslation(sKey);
    return s ? s : L"";
}
}

void tAppendLemmaSignLabel(tcNode* pEntry, std::wstring& sOut)
{
    const tcEntry* pAsEntry = dynamic_cast<const tcEntry*>(pEntry);
    std::wstring sSign = pAsEntry ? pAsEntry->GetLemmaSign() : pEntry->GetAttributeSByID(tcEntry::ATTRID_LEMMASIGN);
    if (sSign.size() > tTREE_LABEL_PART_MAX)
        sSign.resize(tTREE_LABEL_PART_MAX);
    sOut += sSign;
    // Homonym number 2 of "bank" gives "bank[2] ", number 0 gives "bank ". The final blank is
    // added even for an empty sign, so the label body is not empty after this call.
    const int nHom = pEntry->GetAttributeIByID(tcEntry::ATTRID_HOMNUM);
    if (nHom != 0)
        sOut += L"[" + std::to_wstring(nHom) + L"]";
    sOut += L" ";
}

void tAppendReferencesLabel(tcReferences* pRefs, tcDocument* pDoc, std::wstring& sOut)
{
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : pRefs->GetDTD();
    tcStyles* pStyles = pDoc ? pDoc->GetCurrentStyles() : nullptr;
    const unsigned uCount = pRefs->GetNumRefEntries();
    for (unsigned i = 0; i < uCount; ++i)
    {
        // Two references of a type named "cf." to "bank" and "shore" read " cf. bank, cf. shore".
        // Type 0 without a definition is shown without a type name; another unknown number shows
        // the error text.
        if (i > 0)
            sOut += L",";
        sOut += L" ";
        const unsigned uType = pRefs->GetRefType(int(i));
        if (tcRefType* pType = pDTD ? pDTD->GetCrossRefTypeByID(int(uType)) : nullptr)
            sOut += std::wstring(pType->GetName()) + L" ";
        else if (uType != 0)
            sOut += L"<Error: Invalid cross-reference type> ";
        const unsigned uEntry = pRefs->GetRefEntryID(int(i));
        wxString sEntry;
        pRefs->AppendRefEntryString(sEntry, uEntry);
        sOut += sEntry.ToStdWstring();
        // Senses are asked for by entry ID, not by the position i that the other calls use.
        if (pRefs->GetNumRefSenses(uEntry) > 0)
        {
            wxString sSenses;
            tAppendRefSenseString(pRefs, sSenses, uEntry, L":", pStyles);
            sOut += L"(" + sSenses.ToStdWstring() + L")";
        }
    }
    if (g_bShowIDs)
    {
        sOut += L" (";
        for (unsigned i = 0; i < uCount; ++i)
        {
            if (i > 0)
                sOut += L", ";
            sOut += std::to_wstring(pRefs->GetRefEntryID(int(i)));
        }
        sOut += L")";
    }
}

// Expects sOut to be empty on entry: the markers are inserted at its very front and would
// otherwise land before the text already there.
void tMakeTreeNodeLabel(tcNode* pNode, tcDocument* pDoc, const tcTreeViewConfig* pConfig, const tcTagSet* pTags,
                        std::wstring& sOut)
{
    tcDebugInfo di("trGS");
    if (!pNode)
    {
        sOut = L"ERROR_NULL_NODE";
        return;
    }
    const tcTreeViewConfig& config = pConfig ? *pConfig : tDefaultConfig();
    tcStyles* pStyles = pDoc ? pDoc->GetCurrentStyles() : nullptr;
    const int nClass = pNode->GetClassType();
    if (nClass == NODE_TEXTNODE || nClass == NODE_CDATA)
    {
        sOut += L"'";
        sOut += nClass == NODE_TEXTNODE ? static_cast<tcText*>(pNode)->GetText()
                                        : static_cast<tcCDATA*>(pNode)->GetText();
        sOut += L"'";
    }
    else if (nClass == NODE_ERROR)
    {
        const tcErrorNode* pError = static_cast<const tcErrorNode*>(pNode);
        sOut += L"error: " + pError->GetErrorText() + L" [" + pError->GetErrorSuggestion() + L"]";
        // Returns before the marker steps, so an error node shows no tag, clipboard or analyzer
        // marker.
        return;
    }
    else if (!pNode->GetElement())
    {
        sOut = L"ERROR_UNKNOWN_ELEMENT";
        return;
    }
    else
    {
        tcElement* pElement = pNode->GetElement();
        // The IDs lead the label's own text, after the name and colon.
        std::wstring sBody = g_bShowIDs ? tFormatIDs(pNode) : std::wstring();
        // Configured items replace the whole default label, the element name included; just the
        // IDs stay in front. An element type listed with no items therefore gets an empty label,
        // not the default one.
        auto itItems = config.m_mapDisplayItems.find(pElement);
        if (itItems != config.m_mapDisplayItems.end())
            sOut += sBody + tJoinDisplayItems(itItems->second, pNode);
        else
        {
            bool bInline = false;
            if (pElement->GetID() == 4)
                tAppendLemmaSignLabel(pNode, sBody);
            if (pNode->IsKindOfClass(NODE_REFERENCES))
                if (tcReferences* pRefs = dynamic_cast<tcReferences*>(pNode))
                    tAppendReferencesLabel(pRefs, pDoc, sBody);
            const wxString sNumbers = tGetAutoNumbersString(pNode, pStyles, false);
            if (!sNumbers.empty())
                sBody += sNumbers.ToStdWstring() + L" ";
            // Only a sole child is shown inline. With "Text" as the translation of TEXTNODE, an
            // element TE holding just "house" becomes "TE -> Text: 'house'"; with a second child
            // the text is left out and the separator is ": ".
            if (pNode->GetNumChildren() == 1)
            {
                tcNode* pChild = pNode->GetChildren()[0];
                const int nChildClass = pChild ? pChild->GetClassType() : -1;
                if (nChildClass == NODE_TEXTNODE)
                {
                    sBody += tTranslation("TEXTNODE") + L": '" + static_cast<tcText*>(pChild)->GetText() + L"'";
                    bInline = true;
                }
                else if (nChildClass == NODE_CDATA)
                {
                    sBody += tTranslation("CDATA") + L": '" + static_cast<tcCDATA*>(pChild)->GetText() + L"'";
                    bInline = true;
                }
            }
            std::vector<std::pair<std::wstring, std::wstring>> aPairs;
            tCollectAttributePairs(pNode, pDoc, config, aPairs);
            if (!aPairs.empty())
            {
                sBody += L" ";
                for (size_t i = 0; i < aPairs.size(); ++i)
                {
                    if (i > 0)
                        sBody += config.m_sAttributeSeparator;
                    sBody += aPairs[i].first + L"=" + aPairs[i].second;
                }
            }
            std::wstring sName = pElement->GetName();
            if (config.m_pDTDInfo)
            {
                // The display name follows the element name in parentheses; an empty one is
                // skipped so that no "()" appears.
                auto it = config.m_pDTDInfo->m_ElementNames.find(pElement);
                if (it != config.m_pDTDInfo->m_ElementNames.end() && !it->second.empty())
                    sName += L" (" + it->second + L")";
            }
            // An element with nothing to tell shows its bare name, without a dangling colon.
            if (sBody.empty())
                sOut += sName;
            else
                sOut += sName + (bInline ? L" -> " : L": ") + sBody;
        }
    }

    // Markers, innermost first, so that they read "[tag] ", clipboard, "#",
    // parser-analyzer markers, label.
    auto itMarkers = g_mapParserAnalyzerMarkers.find(pNode);
    if (itMarkers != g_mapParserAnalyzerMarkers.end())
    {
        std::wstring sMarkers;
        // Markers are gathered in table order first and inserted as one block, since inserting
        // them singly at the front would reverse them.
        for (const tsParserAnalyzerMarker& m : itMarkers->second)
            if (m.pNode == pNode && m.pMarker)
                sMarkers += L"[" + *m.pMarker + L"]";
        if (!sMarkers.empty())
            sOut.insert(0, sMarkers);
    }
    if (g_setParserAnalyzerHashNodes.count(pNode))
        sOut.insert(0, L"#");
    // Clip types other than 0 and 1 leave the node unmarked.
    if (pDoc && pDoc->GetClipboard() == pNode)
    {
        if (pDoc->GetClipType() == 1)
            sOut.insert(0, L"[C] ");
        else if (pDoc->GetClipType() == 0)
            sOut.insert(0, L"[8<] ");
    }
    if (pTags && pTags->IsTagged(pNode))
        sOut.insert(0, L"[tag] ");
    // Text and CDATA nodes also reach this point, hence the test for an element type before the
    // masking is asked. This marker is the one that goes at the end.
    if (pNode->GetElement() && pStyles && tIsMasked(pNode, pStyles))
        sOut += L" [Excluded]";
}

std::string tGetTreeItemColourText(tcNode* pNode, tcDocument* pDoc)
{
    if (!pNode)
        return "808080";
    switch (pNode->GetClassType())
    {
    case NODE_TEXTNODE:
        return "5080B0";
    case NODE_CDATA:
        return "5080C0";
    case NODE_ERROR:
        return "FF0000";
    default:
        break;
    }
    tcStyles* pStyles = pDoc ? pDoc->GetCurrentStyles() : nullptr;
    tcElement* pElement = pNode->GetElement();
    if (!pElement)
        return GetStyleColour(pStyles, -1, -1, "909090", true);
    // An entry takes the colour of its attribute 1 when that style has one, else the style set's
    // general colour. Without a style set it is handled like other elements below.
    if (pNode->GetClassType() == NODE_ENTRY && pStyles)
    {
        const tcStyleAttribute* pStyle = pStyles->FindAttributeStyle(pElement, pElement->FindAttributeByID(1));
        if (pStyle && *pStyle->GetColourF())
            return wxString(pStyle->GetColourF()).ToStdString(wxConvUTF8);
        return tGetColourF(pStyles);
    }
    std::string sColour;
    // An attribute named like its element, such as TE in TE, decides first. The empty default
    // makes a missing colour recognisable, so that the element's own style is tried next and
    // "909090" comes last.
    if (const tcAttribute* pAttr = pElement->FindAttributeByName(pElement->GetName()))
        sColour = GetStyleColour(pStyles, int(pElement->GetID()), int(pAttr->GetID()), "", true);
    if (sColour.empty())
        sColour = GetStyleColour(pStyles, int(pElement->GetID()), -1, "909090", true);
    return sColour;
}

wxColour tGetTreeItemColour(tcNode* pNode, tcDocument* pDoc) { return HexToColour(tGetTreeItemColourText(pNode, pDoc)); }
