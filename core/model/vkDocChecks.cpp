/*
 * Compares a document's style sets with the element types and attributes of its schema, its label
 * sets with their attribute lists, and collects the fonts its styles name. tCheckStyles runs two
 * passes over the schema, styles first and output order second. It hands one bProblem flag by
 * reference to the helpers, which set it and do not clear it. With bRepair the helpers mend what
 * they find, otherwise they warn, while tCheckLabelSets mends and warns in one go. tGetFontInfo
 * stands apart and changes nothing in the document.
 */
#include "model/vkDocChecks.h"

#include "foundation/vkDebug.h"
#include "foundation/vkFonts.h"
#include "foundation/vkLog.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkOrder.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"

namespace
{
// Turns a null name into an empty string, since the results are printed with %s and, in
// tCheckLabelSets, stored as label text. A non-null pointer is passed through without a copy, so
// it lives only as long as its owner's text.
const wchar_t* NameOr(const wchar_t* s)
{
    return s ? s : L"";
}

// Attributes that carry no style: hidden from output, and the entry's
// incomplete mark.
bool IsCheckedAttribute(const tcElement* pElement, const tcAttribute* pAttr)
{
    // A null attribute counts as not checked, so callers can pass the result of GetAttribute
    // without a test of their own.
    if (!pAttr || pAttr->TestFlag(ATTRFLAG_NOOUTPUT))
        return false;
    // Both IDs must match: attribute 8 is left out on element type 4 only, and an attribute 8 of
    // another element type is still checked.
    return !(pElement->GetID() == 4 && pAttr->GetID() == 8);
}

// Keeps the first style of the list and deletes the others from the set.
void KeepFirst(tcStyles* pStyles, const std::vector<tcStyle*>& aStyles)
{
    // Index 0 is the survivor. With three matches the styles at 1 and 2 are deleted; the list
    // holds pointers gathered beforehand, so deletions in the set do not shift what this loop
    // reads.
    for (size_t i = 1; i < aStyles.size(); ++i)
        pStyles->DeleteStyle(aStyles[i]);
}

// Counts, per style set, the element styles that point to pElement. None leads to one being added,
// two or more to all but the first being deleted, and exactly one is left alone. bProblem is set
// even when the repair is done.
void CheckElementStyles(tcDocument* pDoc, tcElement* pElement, bool bRepair, bool& bProblem)
{
    for (int s = 0; s < pDoc->GetNumStyleSets(); ++s)
    {
        tcStyles* pStyles = pDoc->GetStyleSet(s);
        if (!pStyles)
            continue;
        // Matches are gathered first and acted on after the loop, because adding or deleting
        // styles inside it would change the indexes it runs over.
        std::vector<tcStyle*> aFound;
        for (unsigned i = 0; i < pStyles->GetNumStyles(); ++i)
        {
            tcStyle* p = pStyles->GetStyle(i);
            // The type must be tested before the cast, as static_cast does not check that the
            // style really is an element style.
            if (p && p->GetType() == STYLE_ELEMENT && static_cast<tcStyleElement*>(p)->pElement == pElement)
                aFound.push_back(p);
        }
        if (aFound.empty())
        {
            bProblem = true;
            tcLog::LogStr(std::string("Element missing style"), true);
            if (bRepair)
            {
                tcStyleElement* pNew = new tcStyleElement;
                pNew->pElement = pElement;
                // A mended element style starts with a comma here, whereas CheckAttributeStyles
                // clears the same field in the style it adds.
                pNew->sBetween = L",";
                pStyles->AddStyle(pNew);
            }
            else
                vkLogVisibleWarning(L"Element is missing style: %s", NameOr(pElement->GetName()));
        }
        else if (aFound.size() > 1)
        {
            bProblem = true;
            tcLog::LogStr(std::string("Element has too many styles"), true);
            if (bRepair)
                KeepFirst(pStyles, aFound);
            else
                vkLogVisibleWarning(L"Element has too many styles: %s (%d)", NameOr(pElement->GetName()),
                                    static_cast<int>(aFound.size()));
        }
    }
}

// Works like CheckElementStyles, but a style matches only when both its element and its attribute
// pointer agree, so a style for the same attribute under another element type does not count.
void CheckAttributeStyles(tcDocument* pDoc, tcElement* pElement, tcAttribute* pAttr, bool bRepair, bool& bProblem)
{
    for (int s = 0; s < pDoc->GetNumStyleSets(); ++s)
    {
        tcStyles* pStyles = pDoc->GetStyleSet(s);
        if (!pStyles)
            continue;
        std::vector<tcStyle*> aFound;
        for (unsigned i = 0; i < pStyles->GetNumStyles(); ++i)
        {
            tcStyle* p = pStyles->GetStyle(i);
            if (!p || p->GetType() != STYLE_ATTRIBUTE)
                continue;
            tcStyleAttribute* pA = static_cast<tcStyleAttribute*>(p);
            if (pA->pElement == pElement && pA->pAttribute == pAttr)
                aFound.push_back(p);
        }
        if (aFound.empty())
        {
            bProblem = true;
            tcLog::LogStr(std::string("Attribute missing style"), true);
            if (bRepair)
            {
                tcStyleAttribute* pNew = new tcStyleAttribute;
                pNew->pElement = pElement;
                pNew->pAttribute = pAttr;
                // Both texts are emptied explicitly, whatever the constructor put there, so a
                // mended attribute style adds no text through them.
                pNew->sBeforeO.clear();
                pNew->sBetween.clear();
                pStyles->AddStyle(pNew);
            }
            else
                vkLogVisibleWarning(L"Attribute is missing style: %s:%s", NameOr(pElement->GetName()),
                                    NameOr(pAttr->GetName()));
        }
        else if (aFound.size() > 1)
        {
            bProblem = true;
            tcLog::LogStr(std::string("Attribute has too many styles"), true);
            if (bRepair)
                KeepFirst(pStyles, aFound);
            else
                vkLogVisibleWarning(L"Attribute has too many styles: %s:%s (%d)", NameOr(pElement->GetName()),
                                    NameOr(pAttr->GetName()), static_cast<int>(aFound.size()));
        }
    }
}

// Looks for the items that the output order of one style set needs for one element type, and
// appends those that are absent. Existing items keep their places, since new ones are only added.
void CheckOrderItems(tcStyles* pStyles, tcElement* pElement, bool bRepair, bool& bProblem)
{
    tcOrder* pOrder = pStyles->GetOrder();
    tcElementOrderItems* pItems = pOrder ? pOrder->GetOrderElement(pElement) : nullptr;
    // Without an order, or without an item list for this element type, there is nothing to compare
    // and bProblem stays as it was.
    if (!pItems)
        return;
    const wchar_t* sSet = NameOr(pStyles->GetName());
    const wchar_t* sElement = NameOr(pElement->GetName());
    const bool bText = (pElement->GetFlags() & ELEMENTFLAG_PCDATA) != 0;
    if (bText && pItems->FindIndexPCDATA() < 0)
    {
        bProblem = true;
        if (bRepair)
            pItems->AddOrderItem(new tcOrderPCDATA);
        else
            vkLogVisibleWarning(L"[%s] Missing styles output-order item for element PCDATA %s", sSet, sElement);
    }
    // Child relations matter only for element types without text; an element type with the PCDATA
    // flag gets its text item above instead.
    if (!bText)
        for (unsigned r = 0; r < pElement->GetNumChildren(); ++r)
        {
            tcElement* pChild = pElement->GetChildElement(static_cast<int>(r));
            if (!pChild || pItems->GetElementItem(static_cast<int>(pChild->GetID())))
                continue;
            bProblem = true;
            if (bRepair)
                pItems->AddOrderItem(new tcOrderElement(pChild));
            else
                vkLogVisibleWarning(L"[%s] Missing styles output-order item for parent->child relation %s->%s", sSet,
                                    sElement, NameOr(pChild->GetName()));
        }
    // Attributes are checked for text and non-text element types alike, with the same filter as
    // the style check, so both checks agree on which attributes count.
    for (unsigned a = 0; a < pElement->GetNumAttributes(); ++a)
    {
        tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(a));
        if (!IsCheckedAttribute(pElement, pAttr) || pItems->FindIndexAttribute(pAttr->GetID()) >= 0)
            continue;
        bProblem = true;
        if (bRepair)
            pItems->AddOrderItem(new tcOrderAttribute(pAttr));
        else
            vkLogVisibleWarning(L"[%s] Missing styles output-order item for element:attribute %s:%s", sSet, sElement,
                                NameOr(pAttr->GetName()));
    }
}
}

// The result tells what was found, not what is left: a run with bRepair that mended everything
// still returns false.
bool tCheckStyles(tcDocument* pDoc, bool bRepair)
{
    tcDebugInfo debug("tCheckStyles");
    tcLog::LogStr(std::string("tCheckStyles"), true);
    if (!pDoc || !pDoc->GetDTD())
        return true;
    tcDTD* pDTD = pDoc->GetDTD();
    bool bProblem = false;

    for (unsigned e = 0; e < pDTD->GetNumElements(); ++e)
    {
        tcElement* pElement = pDTD->GetElement(static_cast<int>(e));
        if (!pElement || tIsSpecialElement(pElement->GetID()))
            continue;
        CheckElementStyles(pDoc, pElement, bRepair, bProblem);
        for (unsigned a = 0; a < pElement->GetNumAttributes(); ++a)
        {
            tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(a));
            if (IsCheckedAttribute(pElement, pAttr))
                CheckAttributeStyles(pDoc, pElement, pAttr, bRepair, bProblem);
        }
    }

    // The order is checked in a pass of its own, so it is examined in the state that the style
    // repairs for the whole schema have left.
    for (unsigned e = 0; e < pDTD->GetNumElements(); ++e)
    {
        tcElement* pElement = pDTD->GetElement(static_cast<int>(e));
        if (!pElement || tIsSpecialElement(pElement->GetID()))
            continue;
        for (int s = 0; s < pDoc->GetNumStyleSets(); ++s)
            if (tcStyles* pStyles = pDoc->GetStyleSet(s))
                CheckOrderItems(pStyles, pElement, bRepair, bProblem);
    }
    return !bProblem;
}

// Handles each label set in two steps: labels absent from it are added first, then the labels are
// swapped into the list's order. The second step relies on the first, because it looks up the
// position of each item's label.
bool tCheckLabelSets(tcDocument* pDoc)
{
    tcDebugInfo debug("tCheckLabelSets");
    tcLog::LogStr(std::string("tCheckLabelSets"), true);
    if (!pDoc || !pDoc->GetDTD())
        return true;
    tcDTD* pDTD = pDoc->GetDTD();
    bool bRepaired = false;
    for (unsigned l = 0; l < pDTD->GetNumLists(); ++l)
    {
        tcAttrList* pList = pDTD->GetAttrList(static_cast<int>(l));
        // A list without items is skipped, so label sets attached to it keep their content.
        if (!pList || pList->GetNumItems() == 0)
            continue;
        for (unsigned s = 0; s < pList->GetNumLabelSets(); ++s)
        {
            tcLabelSet* pSet = pList->GetLabelSet(s);
            if (!pSet)
                continue;
            for (unsigned i = 0; i < pList->GetNumItems(); ++i)
            {
                const unsigned uID = pList->GetItemID(i);
                if (pSet->GetIndexFromID(uID) >= 0)
                    continue;
                const wchar_t* sText = NameOr(pList->GetItemText(i));
                // The item's own text serves as the label, or an empty text if it has none.
                pSet->AddLabel(uID, sText);
                vkLogVisibleWarning(L"Missing labelset item %s", sText);
                bRepaired = true;
                tStyleSetsChanged(pDoc, true, false);
            }
            // Goes upwards and puts the right label at position i, leaving settled positions
            // alone. With list IDs 5, 7, 9 and labels 9, 5, 7, step 0 swaps positions 0 and 1 to
            // give 5, 9, 7, step 1 swaps 1 and 2 to give 5, 7, 9, and step 2 finds its label in
            // place.
            for (unsigned i = 0; i < pList->GetNumItems(); ++i)
            {
                const unsigned uID = pList->GetItemID(i);
                const int j = pSet->GetIndexFromID(uID);
                if (j < 0 || j == static_cast<int>(i))
                    continue;
                // The warning comes before the swap because j is the label's old position and
                // would name another label afterwards.
                vkLogVisibleWarning(L"Labelset item in wrong order: %s,%d,%s,%s", NameOr(pList->GetName()),
                                    static_cast<int>(uID), NameOr(pList->GetItemText(i)),
                                    NameOr(pSet->GetLabelByIndex(static_cast<unsigned>(j))));
                pSet->SwopLabels(static_cast<int>(i), j);
                bRepaired = true;
                tStyleSetsChanged(pDoc, true, false);
            }
        }
    }
    return !bRepaired;
}

void tGetFontInfo(tcDocument* pDoc, std::map<std::wstring, unsigned>& fontCounts,
                  std::vector<std::pair<tcStyles*, tcStyle*>>& fontStyles, std::set<std::wstring>& missingFonts)
{
    tcDebugInfo debug("tGetFontInfo");
    if (!pDoc)
        return;
    // Collects distinct spellings, so the installation test below runs once per name and not once
    // per style.
    std::set<std::wstring> aNames;
    for (int s = 0; s < pDoc->GetNumStyleSets(); ++s)
    {
        tcStyles* pStyles = pDoc->GetStyleSet(s);
        if (!pStyles)
            continue;
        for (unsigned i = 0; i < pStyles->GetNumStyles(); ++i)
        {
            tcStyle* pStyle = pStyles->GetStyle(i);
            if (!pStyle || pStyle->sFont.empty())
                continue;
            // A name not yet in the map starts at 0, and counts the caller already had are added
            // to.
            ++fontCounts[pStyle->sFont];
            // These pointers are borrowed: they hold only while the style set and the style exist.
            fontStyles.emplace_back(pStyles, pStyle);
            aNames.insert(pStyle->sFont);
        }
    }
    for (const std::wstring& sName : aNames)
        if (!tIsFontInstalled(sName))
            missingFonts.insert(sName);
}
