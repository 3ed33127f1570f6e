// Attribute output of the formatted exporter: the display text of one
// attribute by its value type and kind, reference-target links, media and
// highlighted values, and the frame of one value.
#include "export/vkExportFormatted.h"

#include "export/vkOutputGenerator.h"
#include "export/vkStyleModifier.h"
#include "filters/vkTildeExpansion.h"
#include "model/vkHighlight.h"
#include "foundation/vkAssert.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkAutoNumber.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkSpecialType.h"
#include "model/vkStyle.h"
#include "model/vkUser.h"
#include "model/vkValueHelpers.h"
#include "model/vkLuaCurrent.h"

#include <algorithm>

namespace
{
// Flag of a left-to-right value.
constexpr unsigned int ATTRFLAG_LTR = 1024;

// -1 right to left, 1 left to right, 0 neither (or both).
int tDirectionOf(const tcAttribute* pAttr)
{
    // BeginAttribute and EndAttribute both work the direction out from these flags, so the flags
    // must not change while a value is being written. A null attribute gives 0.
    const bool bRTL = pAttr && (pAttr->GetFlags() & ATTRFLAG_RTL);
    const bool bLTR = pAttr && (pAttr->GetFlags() & ATTRFLAG_LTR);
    return bRTL && !bLTR ? -1 : bLTR && !bRTL ? 1 : 0;
}

// The homonym number as the attribute style numbers it; empty for 0.
std::wstring tNumberText(int n, const tcStyleAttribute* pStyle)
{
    // Negative numbers give no text either.
    if (n <= 0)
        return std::wstring();
    // Only the first numbering level counts here; further levels of the style are ignored, and a
    // style without any gives plain decimal.
    if (pStyle && !pStyle->aAutoNumber.empty())
        return AutoNumberHelper_GetString(n, static_cast<teAutoNumberStyle>(pStyle->aAutoNumber.front().eStyle))
            .ToStdWstring();
    return std::to_wstring(n);
}

bool tHasPair(const std::vector<tcAttributeDesc>& a, unsigned uElement, unsigned uAttr)
{
    // Both IDs must match in the same entry; an element from one pair and an attribute from
    // another do not count.
    for (const tcAttributeDesc& d : a)
        if (d.idElement == uElement && d.idAttribute == uAttr)
            return true;
    return false;
}

void tReportAttributeModifier(tcNode* pNode, tcAttribute* pAttr)
{
    // The warning names the place as element::attribute, with an empty part for whatever is null.
    // It does not stop the export.
    const tcElement* e = pNode ? pNode->GetElement() : nullptr;
    vkLogVisibleWarning(L"[SmartStyle]%s::%s", tStrOrEmpty(e ? e->GetName() : nullptr).c_str(),
                        tStrOrEmpty(pAttr ? pAttr->GetName() : nullptr).c_str());
}
}

// Null means that no script may run and the caller keeps the style it found. Otherwise the result
// is a copy that belongs to the caller, and it is returned even when the script reported an error.
std::unique_ptr<tcStyleAttribute> tcExportFormatted::RunAttributeModifier(tcStyleAttribute* pStyle, tcNode* pNode,
                                                                          tcAttribute* pAttr)
{
    if (!tStyleModifierMayRun(m_pDoc, pStyle, m_Options.bNoLuaTransforms))
        return nullptr;
    tStyleModifierCompile(pStyle);
    // The script works on a copy, so what it changes holds for this value and not for the next one
    // that uses the same style. Compiling comes first, on the shared style, so that the copy is
    // taken afterwards.
    auto pCopy = std::make_unique<tcStyleAttribute>(*pStyle);
    {
        tcLuaStyleCurrentKeeper keep;
        // The script learns its place from these globals, so they must be set before the run.
        // gCurrentStyle points into pCopy, which has to stay alive as long as it is used.
        gCurrentEntry = tEntryOf(pNode);
        gCurrentNode = pNode;
        gCurrentStyleAttribute = pAttr;
        gCurrentStyle = pCopy.get();
        if (tStyleModifierRun(m_pDoc, pCopy.get()) != 0)
            tReportAttributeModifier(pNode, pAttr);
    }
    return pCopy;
}

// The display text of a list item: its label in the section's label set of
// the list, else the list's own text.
static std::wstring tListItemText(const SExportOptions& options, int nLanguage, tcAttrList* pList, unsigned uID)
{
    // ID 0 stands for no item.
    if (!pList || uID == 0)
        return std::wstring();
    auto it = options.mapLabelSets.find(nLanguage);
    if (it != options.mapLabelSets.end())
    {
        // The index is checked at both ends: with two label sets, -1 and 2 both lead to the list's
        // own text. Once a set is found its label is final, even an empty one; there is no second
        // try with the list's text.
        const int i = it->second.mapLists.Get(static_cast<int>(pList->GetID()));
        if (i >= 0 && static_cast<unsigned>(i) < pList->GetNumLabelSets())
            if (tcLabelSet* pSet = pList->GetLabelSet(static_cast<unsigned>(i)))
                return tStrOrEmpty(pSet->GetLabelByID(uID));
    }
    return tStrOrEmpty(pList->GetTextFromID(static_cast<int>(uID)));
}

// Works in three steps: choose the style, turn the stored value into sText by its type, then hand
// the text to WriteAttributeValue, directly or inside a reference link. nPosition and nCount serve
// the automatic numbering alone.
void tcExportFormatted::WriteAttribute(tcNode* pNode, tcAttribute* pAttr, int nPosition, int nCount)
{
    if (!pNode || !pAttr || (pAttr->GetFlags() & ATTRFLAG_NOOUTPUT))
        return;
    tcElement* pElement = pNode->GetElement();
    tcStyleAttribute* pFound = FindAttributeStyle(pElement, pAttr);
    std::unique_ptr<tcStyleAttribute> pOwn;
    tcStyleAttribute* pStyle = pFound;
    // The code below reads pStyle without a null check, so an attribute without a style gets an
    // empty one. pOwn keeps that style, or the script's copy, alive until the method returns.
    if (!pFound)
    {
        pOwn = std::make_unique<tcStyleAttribute>();
        pOwn->pElement = pElement;
        pOwn->pAttribute = pAttr;
        pStyle = pOwn.get();
    }
    else if ((pOwn = RunAttributeModifier(pFound, pNode, pAttr)))
        pStyle = pOwn.get();
    // Tested after the script has run, so a script can hide or reveal a single value.
    if (pStyle->IsHidden() && !m_Options.bShowAll)
        return;

    // Stays empty for a suppressed date, a zero number or a type without a case. The empty text
    // still goes on, since WriteAttributeValue may have to leave a blank for it.
    std::wstring sText;
    const teDefaultType eKind = pAttr->GetDefaultType();
    switch (pAttr->GetType())
    {
    case ATTR_CDATA:
        // Creation and change dates need bTimestamps or bShowAll; other character data is written
        // in any case.
        if ((eKind != ATTRDEF_DATECREATED && eKind != ATTRDEF_DATECHANGED) || m_Options.bShowAll ||
            m_Options.bTimestamps)
            sText = pNode->GetAttributePStrValue(pAttr);
        break;
    case ATTR_NDATA:
        if (pAttr->GetID() == tcEntry::ATTRID_HOMNUM && pNode->GetElementTypeID() == 4)
        {
            // An entry's homonym number is worked out anew for this language and the current
            // styles, not read from the attribute. Other nodes give their stored number.
            const int n = pNode->IsKindOfClass(NODE_ENTRY)
                              ? tGetRecalculatedHomNum(m_pLanguage, static_cast<tcEntry*>(pNode), pAttr,
                                                       CurrentStyles())
                              : pNode->GetAttributeIIntValue(pAttr);
            sText = tNumberText(n, pStyle);
        }
        else if (eKind == ATTRDEF_AUTONUMBER)
            sText = tGetAutoNumberStringOverrideNumber(pNode, pAttr, pStyle, nPosition, nCount).ToStdWstring();
        else if (const int v = pNode->GetAttributeIIntValue(pAttr))
        {
            // User attributes store an ID. With bUsernames it becomes the name, or the bare number
            // when no such user is found: an unknown 7 prints "7". Without the option nothing is
            // written.
            if (eKind == ATTRDEF_USERCREATED || eKind == ATTRDEF_USERCHANGED)
            {
                if (m_Options.bUsernames)
                {
                    tcUserManager* pUsers = m_pDoc ? m_pDoc->GetUserManager() : nullptr;
                    tcUser* pUser = pUsers ? pUsers->FindUserByID(static_cast<unsigned>(v)) : nullptr;
                    sText = pUser ? pUser->m_sName : std::to_wstring(v);
                }
            }
            // Without numbering levels the number is plain decimal; asking the
            // numbering would count the node's siblings (all entries of the
            // section, for an entry) for nothing.
            else if (pStyle->aAutoNumber.empty())
                sText = std::to_wstring(v);
            else
                sText = tGetAutoNumberString(pNode, pAttr, pStyle, false, nullptr).ToStdWstring();
        }
        break;
    case ATTR_LIST:
        if (tcAttrList* pList = pAttr->GetList())
            sText = tListItemText(m_Options, m_nLanguage, pList, pNode->GetAttributeListID(pAttr));
        break;
    case ATTR_LISTN:
    case ATTR_LISTNS:
        if (tcAttrList* pList = pAttr->GetList())
        {
            std::vector<std::wstring> asItems;
            if (const std::vector<unsigned int>* pIDs = pNode->GetAttributeListN(pAttr))
                for (unsigned uID : *pIDs)
                {
                    // Items without a text are dropped before the count, so they get no separator:
                    // "a", "" and "b" give n = 2 and "a, b" with the default separator.
                    std::wstring s = tListItemText(m_Options, m_nLanguage, pList, uID);
                    if (!s.empty())
                        asItems.push_back(std::move(s));
                }
            const int n = static_cast<int>(asItems.size());
            // The group texts frame two or more items; a single item is written bare.
            if (n >= 2)
                sText += pStyle->sBeforeG;
            const bool bModifier = tStyleModifierMayRun(m_pDoc, pStyle, m_Options.bNoLuaTransforms);
            // Only the script reads the group's figures: without one, a
            // rendering leaves the script globals alone.
            if (bModifier)
                gCurrentGroupItemCount = n;
            // Counts from 1, and the script sees the same figure. With three items it runs after
            // the first and the second; the last one leaves the loop before a separator is due.
            for (int j = 1; j <= n; ++j)
            {
                sText += asItems[static_cast<size_t>(j - 1)];
                if (j == n)
                    break;
                if (bModifier)
                {
                    // Each separator may be the script's own.
                    tcLuaStyleCurrentKeeper keep;
                    gCurrentEntry = tEntryOf(pNode);
                    gCurrentNode = pNode;
                    gCurrentStyleAttribute = pAttr;
                    gCurrentStyle = pStyle;
                    gCurrentGroupItemIndex = j;
                    // Runs on pStyle itself, so sBetween must be read after it. The changes stay
                    // in the style: sAfterG below and the frame of the whole value come from what
                    // the last run left, while sBeforeG was taken before these runs.
                    if (tStyleModifierRun(m_pDoc, pStyle) != 0)
                        tReportAttributeModifier(pNode, pAttr);
                }
                // A style without a separator would run the values together.
                sText += pStyle->sBetween.empty() ? std::wstring(L", ") : pStyle->sBetween;
            }
            if (n >= 2)
                sText += pStyle->sAfterG;
            if (bModifier)
            {
                // Set back so that the script of a later attribute does not take this list's
                // figures for its own.
                gCurrentGroupItemIndex = 0;
                gCurrentGroupItemCount = 0;
            }
        }
        break;
    case ATTR_LUASCRIPT:
        sText = pNode->GetAttributeLuaStrValue(pAttr);
        break;
    default:
        break;
    }

    // The display attribute is not written in its own turn: it supplies the visible text when the
    // target attribute of the same node is written below.
    if (m_pRefDisplaySpecial && m_pRefDisplaySpecial->IsSelected(pAttr))
        return;
    if (m_pRefTargetSpecial && m_pRefTargetSpecial->IsSelected(pAttr))
    {
        tcAttribute* pDisplay = nullptr;
        tcAttributeDesc desc;
        // Which attribute holds the display text depends on the element. Without one, or when it
        // is empty, the target's own text is shown.
        if (m_pRefDisplaySpecial && pElement && m_pRefDisplaySpecial->FindElement(pElement, desc))
            pDisplay = pElement->FindAttributeByID(desc.idAttribute);
        std::wstring sDisplay = pDisplay ? pNode->GetAttributeDeprecatedAsString(pDisplay, nullptr) : std::wstring();
        if (tStrStartsWithW(sText, L"http://") || tStrStartsWithW(sText, L"https://"))
        {
            if (m_pGenerator)
                m_pGenerator->WriteHyperlinkB(sText.c_str(), m_Options.bUnderlineLinks);
            // WriteAttributeValue takes its text by reference and may rewrite it, for example by
            // expanding tildes. The copy makes the closing call receive the same address as the
            // opening one.
            const std::wstring sURL = sText;
            // The display text is written as pDisplay here, so its own direction and value kind
            // apply, though with the target's style. The entry link further down writes its
            // display text as pAttr instead.
            if (pDisplay && !sDisplay.empty())
                WriteAttributeValue(pNode, pDisplay, pStyle, sDisplay);
            else
                WriteAttributeValue(pNode, pAttr, pStyle, sText);
            if (m_pGenerator)
                m_pGenerator->WriteHyperlinkE(sURL.c_str());
            return;
        }
        std::vector<tcEntry*> aTargets;
        if (m_pLanguage)
            m_pLanguage->FindEntries(sText.c_str(), aTargets);
        // Decided once and kept, so that the opening and the closing call match. If several
        // entries answer to the text, the link goes to the first; if none does, the text is
        // written without this link.
        const bool bLink = !aTargets.empty() && m_Options.bHyperlink && m_pGenerator;
        if (bLink)
            m_pGenerator->BeginHyperlink(aTargets.front(), m_Options.bUnderlineLinks, nullptr);
        if (!sDisplay.empty())
            WriteAttributeValue(pNode, pAttr, pStyle, sDisplay);
        else
            WriteAttributeValue(pNode, pAttr, pStyle, sText);
        if (bLink)
            m_pGenerator->EndHyperlink();
        return;
    }
    // An attribute without an ID is reported and left out. The reference cases above have returned
    // by now and do not reach this check.
    if (pAttr->GetID() == 0)
    {
        tSoftAssert(false, __FILE__, __LINE__, "0");
        return;
    }
    WriteAttributeValue(pNode, pAttr, pStyle, sText);
}

// Writes one value with its frame. sValue is changed in place by the expansions, so a caller that
// needs the original must keep a copy.
void tcExportFormatted::WriteAttributeValue(tcNode* pNode, tcAttribute* pAttr, const tcStyle* pStyle,
                                            std::wstring& sValue)
{
    // The marker "~[" calls for expansion even when bExpandTildes is off; bNoTransforms overrules
    // both. Nodes listed in m_mapSmartRefEntries are left out.
    if (!m_Options.bNoTransforms && (m_Options.bExpandTildes || sValue.find(L"~[") != std::wstring::npos) &&
        m_mapSmartRefEntries.find(pNode) == m_mapSmartRefEntries.end())
        tExpandTilde(m_pDoc, m_Options.bExpandTildes, sValue, pNode, true);
    if (!pNode)
        return;
    // Tested after the expansion, because that may change whether there is anything to write. No
    // frame is opened for an empty value, so its before and after texts do not appear either.
    if (sValue.empty())
    {
        WriteBlankOfEmptyValue(pStyle);
        return;
    }
    tcElement* pElement = pNode->GetElement();
    BeginAttribute(pNode, pElement, pAttr, pStyle, sValue.c_str());
    const teDefaultType eKind = pAttr ? pAttr->GetDefaultType() : ATTRDEF_IMPLIED;
    if (m_pGenerator)
    {
        // For the media kinds the value is a file name or, for video, possibly ready markup: a
        // value that begins like an iframe or video tag is passed on as embed code.
        switch (eKind)
        {
        case ATTRDEF_VIDEOFILE:
            if (tStrStartsWithW(sValue, L"<iframe ") || tStrStartsWithW(sValue, L"<video"))
                m_pGenerator->WriteEmbedCode(sValue.c_str());
            else
                m_pGenerator->WriteVideoFile(sValue.c_str());
            break;
        case ATTRDEF_IMAGEFILE:
            m_pGenerator->WriteImageFile(sValue.c_str());
            break;
        case ATTRDEF_SOUNDFILE:
            // The second argument is the name to show beside the sound, left empty unless the
            // option asks for it.
            m_pGenerator->WriteSoundFile(sValue.c_str(), m_Options.bShowFileNameForSounds ? sValue.c_str() : L"");
            break;
        case ATTRDEF_HYPERLINK:
            m_pGenerator->WriteHyperlink(sValue.c_str());
            break;
        default:
        {
            // Highlights are matched by the identity of node and attribute. Those of other values
            // in the same list are passed over, and with none left the text goes out in the
            // ordinary way.
            std::vector<const tsHighlight*> apOwn;
            if (m_pHighlights)
                for (const tsHighlight& h : *m_pHighlights)
                    if (h.pNode == pNode && h.pAttribute == pAttr && pAttr)
                        apOwn.push_back(&h);
            if (!apOwn.empty())
            {
                // Must come before WriteHighlightedText, which receives the expanded text.
                if (m_Options.bEntities && !m_Options.bNoTransforms)
                    sValue = tExpandEntities(m_pDoc ? m_pDoc->GetDTD() : nullptr, sValue.c_str());
                WriteHighlightedText(sValue, apOwn);
            }
            else
                Outs(sValue.c_str(), static_cast<unsigned int>(sValue.size()), false);
            break;
        }
        }
    }
    // The pointer is taken afresh because sValue may have been replaced since BeginAttribute was
    // given its own.
    EndAttribute(pNode, pElement, pAttr, pStyle, sValue.c_str());
}

void tcExportFormatted::WriteBlankOfEmptyValue(const tcStyle* pStyle)
{
    // A value between two blanks of its own (" (" and ") ") is often all
    // that keeps its neighbours apart: without it they keep one blank, as
    // they would with it, instead of running together.
    if (!pStyle || pStyle->sBeforeO.empty() || pStyle->sAfterO.empty())
        return;
    // front() and back() need the test for empty strings above. " (" with ") " leaves one blank; "
    // (" with ")" leaves nothing.
    if (pStyle->sBeforeO.front() != L' ' || pStyle->sAfterO.back() != L' ')
        return;
    WriteStyleText(L" ");
}

// The link that frames one attribute value, the first rule that applies.
enum teAttributeLink
{
    ATTRLINK_NONE,
    ATTRLINK_WEB,       // a hyperlink attribute
    ATTRLINK_HEADWORD,  // a headword field links to its own entry
    ATTRLINK_SMARTREF,  // a generated reference links to its target
    ATTRLINK_CLICK      // click-to-select
};

// BeginAttribute and EndAttribute each ask this for themselves, so the options and the smart
// reference fields read here must stay the same between the two calls, or the link would be closed
// as another kind.
static teAttributeLink tAttributeLink(const tcExportFormatted& x, tcNode* pNode, tcElement* pElement,
                                      tcAttribute* pAttr)
{
    // Comes first and does not look at bHyperlink, so a hyperlink attribute gets its web link even
    // with entry links switched off.
    if (pAttr && pAttr->GetDefaultType() == ATTRDEF_HYPERLINK)
        return ATTRLINK_WEB;
    const unsigned uElement = pElement ? pElement->GetID() : 0;
    const unsigned uAttr = pAttr ? pAttr->GetID() : 0;
    if (x.m_Options.bHyperlink && x.m_pLanguage && tHasPair(x.m_pLanguage->m_aOutputLemmaSignDesc, uElement, uAttr))
        return ATTRLINK_HEADWORD;
    // The null test matters: without it, a null attribute would equal an unset
    // m_pSmartRefTargetAttr.
    if (x.m_Options.bHyperlink && pAttr && pAttr == x.m_pSmartRefTargetAttr &&
        x.m_mapSmartRefEntries.find(pNode) != x.m_mapSmartRefEntries.end())
        return ATTRLINK_SMARTREF;
    if (x.m_Options.bClickToSelect)
        return ATTRLINK_CLICK;
    return ATTRLINK_NONE;
}

// How many click-to-select links the value gets (0 when an open chunk of the
// web view would break them).
static int tClickLinks(const tcExportFormatted& x, tcElement* pElement, tcAttribute* pAttr)
{
    // The chunk depth must be the same when the value ends as when it began, since both sides
    // count anew.
    if (x.m_Options.nHTMLProvider == 2 && x.m_pGenerator && x.m_pGenerator->m_nChunkDepth >= 1)
        return 0;
    if (!x.m_Options.bPerAttributeClickToSelect)
        return 1;
    const int nElement = pElement ? static_cast<int>(pElement->GetID()) : 0;
    const int nAttr = pAttr ? static_cast<int>(pAttr->GetID()) : 0;
    // The pair may be listed more than once: two entries give two nested links, and a pair not
    // listed gives none.
    return static_cast<int>(std::count(x.m_Options.aClickToSelectAttributes.begin(),
                                       x.m_Options.aClickToSelectAttributes.end(), std::make_pair(nElement, nAttr)));
}

// Opens the frame from the outside in: table, row, column, paragraph, direction, outer text, link,
// style, inner text. EndAttribute closes in exactly the reverse order, so a step added here needs
// its counterpart there.
void tcExportFormatted::BeginAttribute(tcNode* pNode, tcElement* pElement, tcAttribute* pAttr, const tcStyle* pStyle,
                                       const wchar_t* sText)
{
    if (!m_pGenerator)
        return;
    const int nDirection = tDirectionOf(pAttr);
    if (pStyle)
    {
        // Either of the two settings opens the level; EndAttribute tests the same pair, which
        // keeps opening and closing balanced.
        if (pStyle->GetTable() || pStyle->GetTableB())
            m_pGenerator->TableB(pStyle, 2);
        if (pStyle->GetRow() || pStyle->GetRowB())
            m_pGenerator->RowB(pStyle, 0);
        if (pStyle->GetCol() || pStyle->GetColB())
            m_pGenerator->ColB(pStyle, 1, 1);
        m_pGenerator->ParagraphB(pStyle, nDirection);
    }
    if (nDirection == -1)
        m_pGenerator->BeginRTL();
    else if (nDirection == 1)
        m_pGenerator->BeginLTR();
    // The outer text lies before the link and the style, the inner text inside both. With " ("
    // outside and "=" inside, the value x reads " (=x" and the link begins at "=".
    if (pStyle && !pStyle->sBeforeO.empty())
    {
        m_pGenerator->BeginStyleBeforeO(pStyle, false);
        WriteStyleText(pStyle->sBeforeO);
        m_pGenerator->EndStyleBeforeO(pStyle, false);
    }
    switch (tAttributeLink(*this, pNode, pElement, pAttr))
    {
    case ATTRLINK_WEB:
        m_pGenerator->WriteHyperlinkB(sText, m_Options.bUnderlineLinks);
        break;
    case ATTRLINK_HEADWORD:
        // Headword links are never underlined; bUnderlineLinks applies to the web and reference
        // links.
        m_pGenerator->BeginHyperlink(tEntryOf(pNode), false, nullptr);
        break;
    case ATTRLINK_SMARTREF:
    {
        // The lookup cannot miss: tAttributeLink answers ATTRLINK_SMARTREF only when the node is
        // in the map. The target itself may be null, so the ID is printed only after a test.
        tcEntry* pTarget = m_mapSmartRefEntries.find(pNode)->second;
        if (g_bShowIDs && pTarget)
        {
            // Written before the link opens, so the ID, such as " [123] ", is not part of the
            // clickable text.
            const std::wstring s = L" [" + std::to_wstring(pTarget->GetID()) + L"] ";
            Outs(s.c_str(), static_cast<unsigned int>(s.size()), false);
        }
        m_pGenerator->BeginHyperlink(pTarget, m_Options.bUnderlineLinks, nullptr);
        break;
    }
    case ATTRLINK_CLICK:
        // Opens the links one inside the other; EndAttribute closes the same number.
        for (int i = tClickLinks(*this, pElement, pAttr); i > 0; --i)
            m_pGenerator->BeginHyperlinkAttr(pNode, pAttr, false, sText);
        break;
    case ATTRLINK_NONE:
        break;
    }
    if (pStyle)
    {
        m_pGenerator->BeginStyle(pStyle, false);
        // Follows BeginStyle, so the inner text takes on the look of the value.
        if (!pStyle->sBeforeI.empty())
        {
            m_pGenerator->BeginStyleBeforeI(pStyle, false);
            WriteStyleText(pStyle->sBeforeI);
            m_pGenerator->EndStyleBeforeI(pStyle, false);
        }
    }
}

void tcExportFormatted::EndAttribute(tcNode* pNode, tcElement* pElement, tcAttribute* pAttr, const tcStyle* pStyle,
                                     const wchar_t* sText)
{
    if (!m_pGenerator)
        return;
    if (pStyle)
    {
        // The inner text comes before EndStyle and the end of the link, which makes it part of
        // both.
        if (!pStyle->sAfterI.empty())
        {
            m_pGenerator->BeginStyleAfterI(pStyle, false);
            WriteStyleText(pStyle->sAfterI);
            m_pGenerator->EndStyleAfterI(pStyle, false);
        }
        m_pGenerator->EndStyle(pStyle, false);
    }
    // The kind is worked out again rather than remembered. Only the web link needs the text for
    // its end; the others close without it.
    switch (tAttributeLink(*this, pNode, pElement, pAttr))
    {
    case ATTRLINK_WEB:
        m_pGenerator->WriteHyperlinkE(sText);
        break;
    case ATTRLINK_HEADWORD:
    case ATTRLINK_SMARTREF:
        m_pGenerator->EndHyperlink();
        break;
    case ATTRLINK_CLICK:
        for (int i = tClickLinks(*this, pElement, pAttr); i > 0; --i)
            m_pGenerator->EndHyperlinkAttr(pNode, pAttr);
        break;
    case ATTRLINK_NONE:
        break;
    }
    // Written after the link has ended but before the direction ends, matching the place of
    // sBeforeO.
    if (pStyle && !pStyle->sAfterO.empty())
    {
        m_pGenerator->BeginStyleAfterO(pStyle, false);
        WriteStyleText(pStyle->sAfterO);
        m_pGenerator->EndStyleAfterO(pStyle, false);
    }
    const int nDirection = tDirectionOf(pAttr);
    if (nDirection == 1)
        m_pGenerator->EndLTR();
    else if (nDirection == -1)
        m_pGenerator->EndRTL();
    if (pStyle)
    {
        // The paragraph lies inside the column, the column inside the row and the row inside the
        // table, so they close in this order.
        m_pGenerator->ParagraphE(pStyle);
        if (pStyle->GetCol() || pStyle->GetColB())
            m_pGenerator->ColE(pStyle);
        if (pStyle->GetRow() || pStyle->GetRowB())
            m_pGenerator->RowE(pStyle);
        if (pStyle->GetTable() || pStyle->GetTableB())
            m_pGenerator->TableE(pStyle);
    }
}
