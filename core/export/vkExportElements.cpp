// The element walk of the formatted exporter: one entry, one element node
// in its style set's output order, blocks of same-type children, mixed
// content with highlights and error nodes; the framing of one element with
// the process-wide element stack; style modifiers; the collapsed
// placeholder; and the links of the experimental cross-references.
#include "export/vkExportFormatted.h"

#include "export/vkOutputGenerator.h"
#include "export/vkStyleModifier.h"
#include "export/vkXRefCache.h"
#include "model/vkHighlight.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkThreads.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkMask.h"
#include "model/vkMasking.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkOrder.h"
#include "model/vkReference.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "model/vkValueHelpers.h"
#include "model/vkLuaCurrent.h"

#include <wx/stream.h>

#include <algorithm>
#include <cstdio>

// The elements being written on this thread, outermost first. BeginElement pushes and EndElement
// pops, so tCurrentElement gives the innermost one. Each thread has its own stack and does not see
// what another is writing. The pointers are not owned.
thread_local std::vector<tcNode*> g_apElementStack;

tcNode* tCurrentElement() { return g_apElementStack.empty() ? nullptr : g_apElementStack.back(); }

namespace
{
// A null element never matches, so nodes without an element type are not caught by an exclusion
// list.
bool tContains(const std::vector<tcElement*>& a, const tcElement* e)
{
    return e && std::find(a.begin(), a.end(), e) != a.end();
}

// The value of an attribute of the node's element as stored text; empty
// without one.
std::wstring tStoredText(tcNode* pNode, tcAttribute* pAttr)
{
    if (!pAttr)
        return std::wstring();
    tcElement* e = pNode->GetElement();
    // The attribute is looked up again by ID in the node's own element and read only when that
    // gives the same definition. An attribute of another element type that happens to share the ID
    // therefore yields empty text.
    tcAttribute* pOwn = e ? e->FindAttributeByID(pAttr->GetID()) : nullptr;
    return pOwn == pAttr ? std::wstring(pNode->GetAttributePStrValue(pAttr)) : std::wstring();
}

// The text of the node's first text child, if it has one.
bool tFirstText(tcNode* pNode, std::wstring& sText)
{
    // Stops at the first text child even if its text is empty; later text children are not joined
    // to it. Without a text child sText keeps its old value.
    for (tcNode* p : pNode->GetChildren())
        if (p->IsClass(NODE_TEXTNODE))
        {
            sText = static_cast<tcText*>(p)->GetText();
            return true;
        }
    return false;
}

// The "type" value that marks a link as a popup, read as the experimental
// links read it.
bool tIsPopup(tcNode* pNode)
{
    // The map may hold an element with a null attribute, so both the entry and its value are
    // tested. Attributes that are not CDATA are not read and count as no popup.
    auto it = g_mapLinkTypeAttr.find(pNode->GetElement());
    if (it == g_mapLinkTypeAttr.end() || !it->second || it->second->GetType() != ATTR_CDATA)
        return false;
    return tStoredText(pNode, it->second) == L"popup";
}

// The node's red-underlined replacement suggestion style.
tcStyle tErrorStyle()
{
    tcStyle red;
    red.sColourF = L"FF0000";
    red.BorderB.SetWidth(1.0f);
    red.BorderB.SetColour(L"FF0000");
    red.BorderB.SetBorderStyle(BORDER_DOTTED);
    return red;
}
}

// The experimental link of one element: prepared before its frame, opened
// inside it and closed after its content.
struct tsExperimentalLink
{
    // When this is not empty it takes precedence over pTarget, both when the link is opened and
    // when it is closed.
    std::wstring sAddress;
    tcEntry* pTarget = nullptr;
    // Set only when the link to pTarget was really opened, so that the end is not written without
    // a beginning. The address link is recognised by sAddress instead.
    bool bOpened = false;
    bool bSavedClickToSelect = false;
};

// Caches ---------------------------------------------------------------------

tcStyles* tcExportFormatted::CurrentStyles() const { return m_pDoc ? m_pDoc->GetCurrentStyles() : nullptr; }

void tcExportFormatted::EnterWalk()
{
    // Only the outermost walk call empties the caches. WriteTopNode takes the depth from 0 to 1
    // and clears them; the WriteElement it calls goes from 1 to 2 and keeps what was found so far.
    // Styles and orders must therefore not be edited in the middle of a walk.
    if (m_nWalkDepth++ == 0)
    {
        // Styles and orders may have been edited since the last entry.
        m_pWalkCacheSet = CurrentStyles();
        m_ElementStyles.Clear();
        m_AttributeStyles.Clear();
        m_OrderItems.Clear();
    }
}

namespace
{
// Counts nested walk calls for the look-up caches.
class tcWalkScope
{
public:
    // EnterWalk does the increment and the destructor the decrement, so the depth is right again
    // on each early return of a walk method. An EnterWalk call without this scope would leave the
    // depth raised and the caches would no longer be refreshed.
    tcWalkScope(int& nDepth, tcExportFormatted* p, void (tcExportFormatted::*fEnter)()) : m_nDepth(nDepth)
    {
        (p->*fEnter)();
    }
    ~tcWalkScope() { --m_nDepth; }
    tcWalkScope(const tcWalkScope&) = delete;
    tcWalkScope& operator=(const tcWalkScope&) = delete;

private:
    int& m_nDepth;
};
}

#define WALK_SCOPE tcWalkScope walkScope_(m_nWalkDepth, this, &tcExportFormatted::EnterWalk)

tcStyleElement* tcExportFormatted::FindElementStyle(tcElement* pElement)
{
    tcStyles* pStyles = CurrentStyles();
    if (!pStyles || !pElement)
        return nullptr;
    // Outside a walk the caches may hold results from before an edit, and another current style
    // set would not match the cached one. Both cases go straight to the style set.
    if (m_nWalkDepth == 0 || pStyles != m_pWalkCacheSet)
        return pStyles->FindElementStyle(pElement);
    // Find returns a pointer to the kept value, so a kept null differs from no entry. An element
    // type without a style is thus searched for once per walk, not once per node.
    if (tcStyleElement* const* pKept = m_ElementStyles.Find(pElement))
        return *pKept;
    tcStyleElement* p = pStyles->FindElementStyle(pElement);
    m_ElementStyles.Add(pElement, p);
    return p;
}

tcStyleAttribute* tcExportFormatted::FindAttributeStyle(tcElement* pElement, tcAttribute* pAttr)
{
    tcStyles* pStyles = CurrentStyles();
    if (!pStyles || !pAttr)
        return nullptr;
    // An attribute definition has one owner: the cache is by definition,
    // for the element types that own it.
    if (m_nWalkDepth == 0 || pStyles != m_pWalkCacheSet || pAttr->GetOwnerElement() != pElement)
        return pStyles->FindAttributeStyle(pElement, pAttr);
    if (tcStyleAttribute* const* pKept = m_AttributeStyles.Find(pAttr))
        return *pKept;
    tcStyleAttribute* p = pStyles->FindAttributeStyle(pElement, pAttr);
    m_AttributeStyles.Add(pAttr, p);
    return p;
}

tcElementOrderItems* tcExportFormatted::OrderItemsOf(tcOrder* pOrder, tcElement* pElement)
{
    return tcThreads::IsMainThread() ? pOrder->GetOrderElement(pElement) : pOrder->FindOrderElement(pElement);
}

tcElementOrderItems* tcExportFormatted::FindOrderItems(tcElement* pElement)
{
    // Overrides are tested before the style set and are not put in the cache, so a change to the
    // map takes effect at once. An override whose value is null is returned as null, and
    // WriteElement then writes a frame without ordered content.
    if (!m_mapOrderOverrides.empty())
    {
        auto itOverride = m_mapOrderOverrides.find(pElement);
        if (itOverride != m_mapOrderOverrides.end())
            return itOverride->second;
    }
    tcStyles* pStyles = CurrentStyles();
    tcOrder* pOrder = pStyles ? pStyles->GetOrder() : nullptr;
    if (!pOrder || !pElement)
        return nullptr;
    if (m_nWalkDepth == 0 || pStyles != m_pWalkCacheSet)
        return OrderItemsOf(pOrder, pElement);
    if (tcElementOrderItems* const* pKept = m_OrderItems.Find(pElement))
        return *pKept;
    tcElementOrderItems* p = OrderItemsOf(pOrder, pElement);
    m_OrderItems.Add(pElement, p);
    return p;
}

bool tcExportFormatted::IsShownUnderMasks(tcNode* pNode, tcStyles* pStyles)
{
    // The show-all option beats both the masks of the style set and the mask conditions of the
    // options. Without a style set the first test is skipped, but the conditions still apply.
    if (m_Options.bShowAll)
        return true;
    // No mask walk when the set masks nothing.
    const tcMasks* pMasks = pStyles ? pStyles->GetMasks() : nullptr;
    if (pMasks && !pMasks->m_apMasks.empty() && tIsMasked(pNode, pStyles))
        return false;
    return m_Options.setMaskConditions.empty() || !m_Options.IsMaskedByCondition(pNode);
}

// Style modifiers ------------------------------------------------------------

namespace
{
std::wstring tElementName(const tcNode* pNode)
{
    const tcElement* e = pNode ? pNode->GetElement() : nullptr;
    const wchar_t* s = e ? e->GetName() : nullptr;
    return s ? s : L"";
}
}

// Returns null when no modifier may run, and the caller then goes on with the style it has.
// Otherwise the caller owns the returned copy and must keep it alive for as long as it uses the
// style, including the closing calls.
std::unique_ptr<tcStyleElement> tcExportFormatted::RunElementModifier(tcStyleElement* pStyle, tcNode* pNode)
{
    if (!tStyleModifierMayRun(m_pDoc, pStyle, m_Options.bNoLuaTransforms))
        return nullptr;
    tStyleModifierCompile(pStyle);
    // The modifier works on a copy, so its changes hold for this node and do not reach the shared
    // style that the next node of the type starts from.
    auto pCopy = std::make_unique<tcStyleElement>(*pStyle);
    {
        // The current entry, node and style are globals, set before the modifier runs. The inner
        // block ends the keeper's life before the copy is handed to the caller.
        tcLuaStyleCurrentKeeper keep;
        gCurrentEntry = tEntryOf(pNode);
        gCurrentNode = pNode;
        gCurrentStyleAttribute = nullptr;
        gCurrentStyle = pCopy.get();
        // A failing modifier is reported but not undone: the copy is still returned, with whatever
        // changes were made before the failure.
        if (tStyleModifierRun(m_pDoc, pCopy.get()) != 0)
            vkLogVisibleWarning(L"[SmartStyle]%s", tElementName(gCurrentNode).c_str());
    }
    return pCopy;
}

// Framing --------------------------------------------------------------------

void tcExportFormatted::BeginElement(tcNode* pNode, const tcStyle* pStyle)
{
    // A null node is pushed too, because EndElement pops without looking at its argument. Skipping
    // the push here would make the matching end remove the parent.
    g_apElementStack.push_back(pNode);
    const bool bSpans = pNode && pStyle && (pStyle->GetCol() || pStyle->GetColB());
    if (bSpans)
    {
        // The spans stay on their stacks just while the style and the generator open this element,
        // and are popped at the end of this method. Content written later does not find them
        // there.
        m_anColSpan.push_back(tStringToInt(tQueryS(pNode, L"@colspan").c_str()));
        m_anRowSpan.push_back(tStringToInt(tQueryS(pNode, L"@rowspan").c_str()));
    }
    const int nDirection = pNode && pNode->GetElement() ? pNode->GetElement()->GetDirection() : 0;
    StyleBegin(pStyle, nDirection);
    if (m_pHighlights)
        for (const tsHighlight& h : *m_pHighlights)
            if (h.pNode == pNode && !h.pAttribute)
            {
                // The highlight style opens inside the element's own style. The loop stops at the
                // first highlight for the node as a whole, so exactly one style is opened, and
                // EndElement finds the same one.
                StyleBegin(&h.Style, 0);
                break;
            }
    if (m_pGenerator)
        m_pGenerator->BeginElement(pNode, pStyle);
    if (bSpans)
    {
        m_anColSpan.pop_back();
        m_anRowSpan.pop_back();
    }
}

// Undoes BeginElement in reverse: generator, highlight, element style. It needs the same node and
// style as the matching begin, and since it searches the highlights again, that list must not
// change in between, or the style calls no longer pair up.
void tcExportFormatted::EndElement(tcNode* pNode, const tcStyle* pStyle)
{
    if (m_pGenerator)
        m_pGenerator->EndElement(pNode, pStyle);
    if (m_pHighlights)
        for (const tsHighlight& h : *m_pHighlights)
            if (h.pNode == pNode && !h.pAttribute)
            {
                StyleEnd(&h.Style);
                break;
            }
    StyleEnd(pStyle);
    // An unmatched end leaves the stack as it is.
    if (!g_apElementStack.empty())
        g_apElementStack.pop_back();
}

// Writes a link holding the element's name in braces instead of the element. It bypasses
// BeginElement, so the element stack is untouched and neither attributes nor children are written.
void tcExportFormatted::WriteElementCollapsed(tcNode* pNode, const tcStyle*, int)
{
    if (!m_pGenerator || !pNode)
        return;
    tcStyle outer;
    outer.fSize = 9.0f;
    tcStyle label;
    label.sColourF = L"FFFF00";
    label.sColourB = L"888888";
    for (tcBorder* b : {&label.BorderT, &label.BorderB, &label.BorderL, &label.BorderR})
    {
        b->SetWidth(1.0f);
        b->SetColour(L"000000");
        b->SetBorderStyle(BORDER_DOTTED);
    }
    char sLink[1024];
    const int n = std::snprintf(sLink, sizeof sLink,
                                "<a href=\"vantor://ELEMENT_COLLAPSED_wqcmdsep_%d/\" style=\"text-decoration:none;\">",
                                static_cast<int>(pNode->GetID()));
    // snprintf returns the length it wanted, which can exceed the buffer. An error or a cut-off
    // result becomes length 0, so that half a tag is never written.
    const size_t nLink = n > 0 && static_cast<size_t>(n) < sizeof sLink ? static_cast<size_t>(n) : 0;
    const std::wstring sName = tElementName(pNode);
    m_pGenerator->BeginStyle(&outer, false);
    // The lengths given with the literals here and below must match them: 2 for the space and
    // brace, 4 for the closing tag, 1 for the last brace.
    m_pGenerator->WriteStr(L" {", 2);
    tWriteRaw(m_pGenerator, sLink, nLink);
    m_pGenerator->BeginStyle(&label, false);
    m_pGenerator->WriteStr(sName.c_str(), static_cast<unsigned int>(sName.size()));
    m_pGenerator->EndStyle(&label, false);
    tWriteRaw(m_pGenerator, "</a>", 4);
    m_pGenerator->WriteStr(L"}", 1);
    m_pGenerator->EndStyle(&outer, false);
}

// The experimental cross-reference cache ------------------------------------

void tcExportFormatted::InitExperimentalXRefCache() { tBindExperimentalXRefCache(m_pDoc); }

// Entries and elements -------------------------------------------------------

void tcExportFormatted::WriteLemmaNode(tcEntry* pEntry) { WriteTopNode(pEntry); }

void tcExportFormatted::WriteTopNode(tcNode* pEntry)
{
    if (!pEntry)
        return;
    WALK_SCOPE;
    tcStyles* pStyles = CurrentStyles();
    // Masks are tested before any style work. The static switch lets masked entries through
    // whatever the options of this export say.
    if (!SExportOptions::bShowMaskedEntries && !IsShownUnderMasks(pEntry, pStyles))
        return;
    tcStyleElement* pFound = FindElementStyle(pEntry->GetElement());
    std::unique_ptr<tcStyleElement> pOwn;
    const tcStyleElement* pStyle = pFound;
    if (!pFound)
    {
        // Without a style in the set, a default one stands in, so the code below can use pStyle
        // without a null test. pOwn owns it, or the modifier's copy, until the entry is finished.
        pOwn = std::make_unique<tcStyleElement>();
        pOwn->pElement = pEntry->GetElement();
        pStyle = pOwn.get();
    }
    else if ((pOwn = RunElementModifier(pFound, pEntry)))
        pStyle = pOwn.get();
    // Tested after the modifier has run, so a modifier can hide one entry or reveal one whose
    // stored style is hidden.
    if (pStyle->IsHidden() && !m_Options.bShowAll)
        return;
    if (pEntry->GetAttributeIByID(tcEntry::ATTRID_INCOMPLETE) != 0 && m_Options.bIncompleteMarker)
        tWriteRaw(m_pGenerator, "? ", 2);
    if (m_Options.bOutputEntryID)
    {
        // This attribute and its style are built on the stack just to send the entry's ID through
        // the normal attribute output. They are gone at the end of this block and are not added to
        // the element type.
        tcAttribute idAttr(pEntry->GetElement());
        idAttr.SetName(L"xml:id");
        tcStyleAttribute idStyle;
        idStyle.pElement = pEntry->GetElement();
        idStyle.pAttribute = &idAttr;
        std::wstring sID = std::to_wstring(pEntry->GetID());
        WriteAttributeValue(pEntry, &idAttr, &idStyle, sID);
    }
    // Shown under the masks and styles: an entry the output should hold.
    ++m_nArticlesAsked;
    // Tells WriteElement which node to count as a written entry. An entry whose element type is
    // excluded raises m_nArticlesAsked by 1 but m_nEntriesWritten by 0, so the two counters show
    // the difference. It is cleared afterwards so that later elements are not counted as entries.
    m_pTopNode = pEntry;
    WriteElement(pEntry, pStyle, 0, 1);
    m_pTopNode = nullptr;
}

// Prepares any link, opens the frame, writes the content in the order of the style set and closes
// everything in reverse. Masks are not tested here; WriteTopNode, WriteMixedContent and
// WriteChildElementsOfType do that first. The position and count are passed on to the attributes.
void tcExportFormatted::WriteElement(tcNode* pNode, const tcStyle* pStyle, int nPosition, int nCount)
{
    if (!pNode)
        return;
    WALK_SCOPE;
    tcElement* pElement = pNode->GetElement();
    if (tContains(m_Options.apExcludeElem, pElement))
        return;
    const unsigned uElementID = pNode->GetElementTypeID();
    // A notes element is dropped whole, before anything is written. Notes attributes in other
    // elements are tested one by one further down, with their own IDs.
    if (!m_Options.bShowAll && !m_Options.bNotes && tIsNotesField(m_pLanguage, uElementID, 0))
        return;
    if (pNode == m_pTopNode)
        ++m_nEntriesWritten;

    tsExperimentalLink link;
    const bool bExperimental = g_bEnableExperimentalXRefs && m_pLanguage && pElement;
    if (bExperimental)
    {
        // The link maps are shared globals bound to one document. They are bound again when this
        // exporter works on a different one, before the look-ups below use them.
        if (tExperimentalXRefCacheDocument() != m_pDoc)
            InitExperimentalXRefCache();
        std::wstring sIdentifier;
        auto itLink = g_mapLinkTargetAttr.find(pElement);
        if (itLink != g_mapLinkTargetAttr.end())
        {
            // A null attribute in the map means that the identifier is the element's text;
            // otherwise it is the attribute's value. No map entry means no link. The reference map
            // below follows the same convention.
            if (!itLink->second)
                tFirstText(pNode, sIdentifier);
            else if (itLink->second->GetType() == ATTR_CDATA && !tIsPopup(pNode))
                sIdentifier = tStoredText(pNode, itLink->second);
        }
        const std::wstring sName = tElementName(pNode);
        if (sName == L"Ref")
            vkLogVisibleWarning(L"REF![%d]HREF:%s", static_cast<int>(g_mapRefTargetAttr.size()), sName.c_str());
        auto itRef = g_mapRefTargetAttr.find(pElement);
        if (itRef != g_mapRefTargetAttr.end())
        {
            vkLogVisibleWarning(L"[%d]HREF:%s", static_cast<int>(g_mapRefTargetAttr.size()), sName.c_str());
            tcAttribute* pR = itRef->second;
            if (!pR)
                tFirstText(pNode, link.sAddress);
            else if (pR->GetType() != ATTR_CDATA)
                ;
            else if (tIsPopup(pNode))
                vkLogVisibleWarning(L"HREF:%s", L"(null)");
            else
            {
                link.sAddress = tStoredText(pNode, pR);
                vkLogVisibleWarning(L"HREF:%s", link.sAddress.c_str());
            }
        }
        // The identifier may lead to a node deep inside an entry; the link goes to the entry that
        // contains it.
        if (!sIdentifier.empty())
            if (tcNode* pTarget = FindExperimentalXRefTarget(m_pLanguage, sIdentifier))
                link.pTarget = tEntryOf(pTarget);
    }

    // Written before the hidden test and outside the frame, so the element's style does not affect
    // it. Node 42 gives " [42] ".
    if (g_bShowIDs)
    {
        const std::wstring s = L" [" + std::to_wstring(pNode->GetID()) + L"] ";
        Outs(s.c_str(), static_cast<unsigned int>(s.size()), false);
    }
    if (pStyle && pStyle->IsHidden() && !m_Options.bShowAll)
        return;

    // From here on the frame is open, and each way out has to pass through EndElement, or the
    // element stack and the styles stay one level too deep.
    BeginElement(pNode, pStyle);
    const bool bRefs = pNode->IsKindOfClass(NODE_REFERENCES);
    if (pStyle && pStyle->HasContentOverride())
    {
        // The override replaces attributes, children and the experimental link alike. A references
        // node still gets its hyperlink, opened and closed directly around the override text,
        // which is why WriteReferencesBegin comes only after this branch.
        const std::wstring& sOverride = pStyle->m_sContentOverride;
        if (bRefs && m_pGenerator)
            m_pGenerator->BeginHyperlink(tEntryOf(pNode), m_Options.bUnderlineLinks, static_cast<tcReferences*>(pNode));
        Outs(sOverride.c_str(), static_cast<unsigned int>(sOverride.size()), false);
        if (bRefs && m_pGenerator)
            m_pGenerator->EndHyperlink();
        EndElement(pNode, pStyle);
        return;
    }
    if (bRefs)
        WriteReferencesBegin(static_cast<tcReferences*>(pNode));

    if (bExperimental && m_pGenerator)
    {
        if (!link.sAddress.empty())
        {
            // Click-to-select would make the text inside open links of its own, nested in this
            // one. It is switched off until the link is closed, and the saved value is put back
            // then, so nested elements restore their parent's setting and not a fixed one.
            link.bSavedClickToSelect = m_Options.bClickToSelect;
            m_Options.bClickToSelect = false;
            m_pGenerator->WriteHyperlinkB(link.sAddress.c_str(), m_Options.bUnderlineLinks);
        }
        else if (link.pTarget && m_Options.bHyperlink)
        {
            m_pGenerator->BeginHyperlink(link.pTarget, m_Options.bUnderlineLinks, nullptr);
            link.bOpened = true;
        }
    }

    // Content is driven by this list: a child type or attribute without an item is not written,
    // and without a list the frame stays empty.
    if (tcElementOrderItems* pItems = FindOrderItems(pElement))
    {
        const bool bPCDATA = pElement && pElement->AllowsPCDATA();
        const unsigned nItems = pItems->GetNumOrderItems();
        for (unsigned i = 0; i < nItems; ++i)
        {
            tcOrderItem* pItem = pItems->GetOrderItem(i);
            if (!pItem)
                continue;
            const bool bVisible = pItem->IsVisible() || m_Options.bShowAll;
            switch (pItem->GetType())
            {
            case ORDER_ELEMENT:
            {
                // An element that allows text writes its children in document order from the
                // ORDER_PCDATA item. Writing them here as well would output them twice.
                if (bPCDATA || !bVisible)
                    break;
                tcElement* pChild = static_cast<tcOrderElement*>(pItem)->GetElement();
                int nOccurrence = 0;
                // Counts earlier items for the same child type, so a type listed repeatedly takes
                // its blocks in turn. In the order A, B, A the last item gets 1 and writes the
                // second block of A. Hidden items count too, so hiding the first A does not shift
                // the second.
                for (unsigned k = 0; k < i; ++k)
                {
                    tcOrderItem* pPrev = pItems->GetOrderItem(k);
                    if (pPrev && pPrev->GetType() == ORDER_ELEMENT &&
                        static_cast<tcOrderElement*>(pPrev)->GetElement() == pChild)
                        ++nOccurrence;
                }
                WriteChildElementsOfType(pNode, pChild, nOccurrence);
                break;
            }
            case ORDER_ATTRIBUTE:
            {
                tcAttribute* pAttr = static_cast<tcOrderAttribute*>(pItem)->GetAttribute();
                if (!pAttr)
                    break;
                bool bShow = bVisible;
                if (m_pLanguage)
                {
                    if (tIsNotesField(m_pLanguage, uElementID, pAttr->GetID()))
                        bShow = bVisible && (m_Options.bNotes || m_Options.bShowAll);
                    const tcAttributeDesc& freq = m_pLanguage->m_FreqDesc;
                    // Comes after the notes test and overrides it: with bFrequency set, the
                    // language's frequency attribute is shown even if its order item is hidden.
                    if (freq.idElement == uElementID && freq.idAttribute == pAttr->GetID() && m_Options.bFrequency)
                        bShow = true;
                }
                // The exclusion list has the last word and beats the show-all option as well.
                if (std::find(m_Options.apExclude.begin(), m_Options.apExclude.end(), pAttr) !=
                    m_Options.apExclude.end())
                    break;
                if (bShow)
                    WriteAttribute(pNode, pAttr, nPosition, nCount);
                break;
            }
            case ORDER_PCDATA:
                if (bPCDATA && bVisible)
                    WriteMixedContent(pNode);
                break;
            default:
                break;
            }
        }
    }

    // The experimental link was opened after the references and before the content, so it has to
    // be closed before WriteReferencesEnd to keep the nesting right.
    if (bExperimental && m_pGenerator)
    {
        if (!link.sAddress.empty())
        {
            m_pGenerator->WriteHyperlinkE(link.sAddress.c_str());
            m_Options.bClickToSelect = link.bSavedClickToSelect;
        }
        else if (link.bOpened)
            m_pGenerator->EndHyperlink();
    }
    if (bRefs)
        WriteReferencesEnd(static_cast<tcReferences*>(pNode));
    EndElement(pNode, pStyle);
}

// Cuts the text into plain and styled pieces, with p as the first character not yet written. It
// expects the highlights in order of their start. With 10 characters and highlights at 2 for 3 and
// at 4 for 4, it writes 0-2 plain, 2-5 and 5-8 styled, and 8-10 plain.
void tcExportFormatted::WriteHighlightedText(const std::wstring& sText,
                                             const std::vector<const tsHighlight*>& apHighlights)
{
    if (!m_pGenerator)
        return;
    const size_t nLen = sText.size();
    const wchar_t* s = sText.c_str();
    // Positions are clipped to the text, so a stale highlight cannot reach
    // past it.
    auto out = [&](size_t from, size_t to) {
        from = std::min(from, nLen);
        to = std::min(to, nLen);
        if (to > from)
            Outs(s + from, static_cast<unsigned int>(to - from), false);
    };
    m_pGenerator->BeginChunks();
    size_t p = 0;
    for (const tsHighlight* h : apHighlights)
    {
        // A negative start styles everything not yet written and ends the loop, so highlights
        // after it are dropped.
        if (h->nStart < 0)
        {
            StyleBegin(&h->Style, 0);
            out(p, nLen);
            StyleEnd(&h->Style);
            p = nLen;
            break;
        }
        const size_t nStart = static_cast<size_t>(h->nStart);
        // A negative length counts as 0 and gives an empty highlight, rather than wrapping to a
        // huge unsigned value.
        const size_t nEnd = nStart + static_cast<size_t>(std::max(h->nLength, 0));
        if (nStart > p)
        {
            out(p, nStart);
            p = nStart;
        }
        if (p < nEnd)
        {
            StyleBegin(&h->Style, 0);
            // An overlap belongs to the earlier highlight; the later one starts where that ended,
            // so no character is written twice.
            out(std::max(p, nStart), nEnd);
            StyleEnd(&h->Style);
            p = nEnd;
        }
    }
    out(p, nLen);
    m_pGenerator->EndChunks();
}

void tcExportFormatted::WriteMixedContent(tcNode* pNode)
{
    tcStyles* pStyles = CurrentStyles();
    std::vector<tcNode*> aCandidates;
    aCandidates.reserve(pNode->GetNumChildren());
    // The shown children are collected first, so the runs and positions below ignore hidden ones.
    // Two equal elements with a hidden child between them form one run.
    for (tcNode* pChild : pNode->GetChildren())
        if (m_Options.bShowAll || tIsVisible(pChild, m_pDoc, pStyles, true))
            aCandidates.push_back(pChild);

    // Read once, so that the begin and the end of a click link are decided by the same value.
    const bool bClick = m_Options.bClickToSelect;
    auto endClickLink = [&](tcNode* pLinked) {
        if (bClick && m_pGenerator && !(m_Options.nHTMLProvider == 2 && m_pGenerator->m_nChunkDepth >= 1))
            m_pGenerator->EndHyperlinkAttr(pLinked, nullptr);
    };

    const size_t n = aCandidates.size();
    size_t nRunStart = 0;
    for (size_t i = 0; i < n; ++i)
    {
        tcNode* pChild = aCandidates[i];
        tcElement* pElement = pChild->GetElement();
        // A run is a stretch of neighbours with the same element type. For a, b, b, a the two b
        // get positions 1 and 2 with length 2, and the last a starts a new run at position 1 with
        // length 1.
        if (i > 0 && aCandidates[i - 1]->GetElement() != pElement)
            nRunStart = i;
        size_t nRunEnd = i + 1;
        while (nRunEnd < n && aCandidates[nRunEnd]->GetElement() == pElement)
            ++nRunEnd;
        const int nPosition = static_cast<int>(i - nRunStart + 1);
        const int nRunLength = static_cast<int>(nRunEnd - nRunStart);

        switch (pChild->GetClassType())
        {
        case NODE_TEXTNODE:
        {
            if (!m_Options.bIncludeTextNodes)
                break;
            if (bClick && m_pGenerator)
                m_pGenerator->BeginHyperlinkAttr(pChild, nullptr, false, nullptr);
            const wchar_t* sText = static_cast<tcText*>(pChild)->GetText();
            std::vector<const tsHighlight*> apOwn;
            if (m_pHighlights)
                for (const tsHighlight& h : *m_pHighlights)
                    if (h.pNode == pChild)
                        apOwn.push_back(&h);
            if (!apOwn.empty())
            {
                std::wstring s = sText;
                // WriteHighlightedText cuts the expanded string, so the start and length of a
                // highlight count characters after entity expansion.
                if (m_Options.bEntities && !m_Options.bNoTransforms)
                    s = tExpandEntities(m_pDoc ? m_pDoc->GetDTD() : nullptr, s.c_str());
                WriteHighlightedText(s, apOwn);
            }
            else
                Outs(sText, static_cast<unsigned int>(std::wcslen(sText)), false);
            endClickLink(pNode);
            break;
        }
        case NODE_CDATA:
            break;
        case NODE_ERROR:
        {
            tcNode* pNeighbour = nullptr;
            tcNode* pNext = pChild->GetNext();
            tcNode* pPrevious = pChild->GetPrevious();
            // An error node is not a click target itself. Its suggestion links to the text node
            // after it or, failing that, before it; with neither, the suggestion is written
            // without a link.
            if (pNext && pNext->IsClass(NODE_TEXTNODE))
                pNeighbour = pNext;
            else if (pPrevious && pPrevious->IsClass(NODE_TEXTNODE))
                pNeighbour = pPrevious;
            if (pNeighbour && bClick && m_pGenerator)
                m_pGenerator->BeginHyperlinkAttr(pNeighbour, nullptr, false, nullptr);
            const tcStyle red = tErrorStyle();
            const std::wstring sSuggestion = static_cast<tcErrorNode*>(pChild)->GetErrorSuggestion();
            if (m_pGenerator)
                m_pGenerator->BeginStyle(&red, false);
            Outs(sSuggestion.c_str(), static_cast<unsigned int>(sSuggestion.size()), false);
            if (m_pGenerator)
                m_pGenerator->EndStyle(&red, false);
            if (pNeighbour)
                endClickLink(pNeighbour);
            break;
        }
        default:
        {
            // An excluded type is skipped for its whole run, since all nodes in a run share the
            // element. The group calls below therefore never begin without an end.
            if (!pElement || tContains(m_Options.apExcludeElem, pElement))
                break;
            tcStyleElement* pFound = FindElementStyle(pElement);
            std::unique_ptr<tcStyleElement> pOwn;
            tcStyleElement* pStyle = pFound;
            if (!pFound)
            {
                pOwn = std::make_unique<tcStyleElement>();
                pOwn->pElement = pElement;
                pStyle = pOwn.get();
            }
            else if ((pOwn = RunElementModifier(pFound, pChild)))
                pStyle = pOwn.get();
            // The first node of a run opens the group, later ones separate from their predecessor,
            // and the last one closes it; a single node does both. With a modifier, each call
            // receives the style made for the current child.
            if (nPosition == 1)
                BeginGroup(pElement, pStyle);
            else
                InGroup(pElement, pStyle);
            WriteElement(pChild, pStyle, nPosition, nRunLength);
            if (nPosition == nRunLength)
                EndGroup(pElement, pStyle);
            break;
        }
        }
    }
}

// Writes one block, meaning an unbroken stretch of children of the type, chosen by nOccurrence.
// For the children A, A, B, A, occurrence 0 takes the first two and occurrence 1 the last.
void tcExportFormatted::WriteChildElementsOfType(tcNode* pNode, tcElement* pElement, int nOccurrence)
{
    if (!pNode || !pElement || tContains(m_Options.apExcludeElem, pElement))
        return;
    WALK_SCOPE;
    tcStyles* pStyles = CurrentStyles();
    std::vector<tcNode*> aChildren;
    int nBlock = -1;
    bool bInBlock = false;
    for (tcNode* pChild : pNode->GetChildren())
    {
        const bool bOfType = pChild->GetElement() == pElement;
        // The block number starts at -1 and rises on entering a block, so the first is 0. Masked
        // children are still part of their block, because the mask test comes later; masking one
        // neither splits nor renumbers blocks.
        if (bOfType && !bInBlock)
            ++nBlock;
        bInBlock = bOfType;
        if (!bOfType)
        {
            if (nBlock == nOccurrence)
                break;
            continue;
        }
        if (nBlock == nOccurrence && IsShownUnderMasks(pChild, pStyles))
            aChildren.push_back(pChild);
    }
    // A missing or fully masked block writes no group at all, which also makes front() below
    // valid.
    if (aChildren.empty())
        return;

    tcStyleElement* pFound = FindElementStyle(pElement);
    std::unique_ptr<tcStyleElement> pOwn;
    tcStyleElement* pStyle = pFound;
    const bool bModifier = pFound && tStyleModifierMayRun(m_pDoc, pFound, m_Options.bNoLuaTransforms);
    if (!pFound)
    {
        pOwn = std::make_unique<tcStyleElement>();
        pOwn->pElement = pElement;
        pStyle = pOwn.get();
    }
    else if (bModifier && (pOwn = RunElementModifier(pFound, aChildren.front())))
        pStyle = pOwn.get();
    // Tested on the style made for the first child, so a modifier that hides the first child
    // leaves out the whole block. A later child that is hidden is left out by WriteElement alone.
    if (pStyle->IsHidden() && !m_Options.bShowAll)
        return;

    BeginGroup(pElement, pStyle);
    const int nCount = static_cast<int>(aChildren.size());
    for (int i = 0; i < nCount; ++i)
    {
        tcNode* pChild = aChildren[static_cast<size_t>(i)];
        if (i > 0)
            InGroup(pElement, pStyle);
        if (bModifier)
        {
            // Every child runs the modifier on a fresh copy of the set's style.
            if (auto pFresh = RunElementModifier(pFound, pChild))
            {
                // The move frees the previous child's style, so pStyle has to be pointed at the
                // new copy at once. The first child runs its modifier a second time here; the
                // earlier run served the hidden test and BeginGroup.
                pOwn = std::move(pFresh);
                pStyle = pOwn.get();
            }
        }
        // A collapsed child keeps its place: it still gets its separator and counts in nCount, so
        // the positions of its siblings do not change.
        if (m_pCollapse && std::find(m_pCollapse->begin(), m_pCollapse->end(), pChild) != m_pCollapse->end())
            WriteElementCollapsed(pChild, pStyle, 0);
        else
            WriteElement(pChild, pStyle, i + 1, nCount);
    }
    // With a modifier this is the last child's style, which may differ from the one given to
    // BeginGroup.
    EndGroup(pElement, pStyle);
}
