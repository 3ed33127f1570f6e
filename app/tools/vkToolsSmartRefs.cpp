// The smart-reference element types: the six fixed-ID types the formatted
// exporter's smart-reference output needs, hooked below every
// cross-reference element type, with output-order items and styles.
#include "tools/vkTools.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "io/vkIO.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkOrder.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "services/vkPrivileges.h"

#include <wx/msgdlg.h>

namespace
{
// Elements and attributes are recognised by these numbers, not by name. 7500 and 7501 are
// elements; 7510 is an attribute of 7500, and 7520 to 7522 are attributes of 7501. Changing a
// number would make existing documents look as if the item were missing.
const unsigned kRefGroup = 7500, kRef = 7501, kRefType = 7510, kRefRef = 7520, kRefHom = 7521, kRefSense = 7522;

// Compares pointers among the direct children only; a child further down does not count. It guards
// AddChildElement against adding the same relation twice.
bool tHasChildRelation(tcElement* pParent, tcElement* pChild)
{
    for (unsigned i = 0; i < pParent->GetNumChildren(); ++i)
        if (pParent->GetChildElement(static_cast<int>(i)) == pChild)
            return true;
    return false;
}
}  // namespace

// Writes an entry even when the element is missing. The null value matters: the creation loop
// walks this map, so a key with null means "to be made", while an absent key would be passed over.
void tFindElemByID(tcDTD* pDTD, std::map<unsigned, tcElement*>& aElements, unsigned uID)
{
    if (!pDTD)
        return;
    aElements[uID] = pDTD->GetElementByID(uID);
}

// Looks in aElements, not in the DTD, so tFindElemByID must have run for uElementID first.
void tFindAttrByID(tcDTD* pDTD, std::map<unsigned, tcElement*>& aElements, std::map<unsigned, tcAttribute*>& aAttrs,
                   unsigned uElementID, unsigned uAttributeID)
{
    if (!pDTD)
        return;
    vkLog(L"%c", L'a');
    auto it = aElements.find(uElementID);
    if (it != aElements.end() && it->second)
    {
        vkLog(L"%c", L'b');
        tcAttribute* pAttr = it->second->FindAttributeByID(uAttributeID);
        vkLog(L"%c", L'c');
        aAttrs[uAttributeID] = pAttr;
        vkLog(L"%c", L'd');
    }
    else
    {
        vkLog(L"%c", L'b');
        // With the element missing, the attribute is entered as null too, so that it is created
        // along with its element.
        aAttrs[uAttributeID] = nullptr;
    }
}

// Runs in stages: look up what exists, ask, check lock and privilege, create elements with their
// attributes, link them, add output-order items, set styles. bChanged gathers whether any stage
// altered something and decides on the single notice at the end.
void tCreateSmartRefElements()
{
    tcDebugInfo debug("tCreateSmartRefElements");
    vkLog(L"tCreateSmartRefElements");
    tcDocument* pDoc = tToolDocument();
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    if (!pDTD)
        return;
    vkLog(L"[%d]", 1);
    std::map<unsigned, tcElement*> aElements;
    // These names are used only when something is created. An element found by its number keeps
    // the name it has.
    const std::map<unsigned, const wchar_t*> aElementNames = {{kRefGroup, L"_autogen_refgroup"},
                                                              {kRef, L"_autogen_ref"}};
    // The outer key is the element's number and the inner one the attribute's number, so the
    // creation loop can take an element's attributes with one lookup.
    std::map<unsigned, std::map<unsigned, tcAttribute*>> aAttrs;
    const std::map<unsigned, const wchar_t*> aAttrNames = {
        {kRefType, L"reftype"}, {kRefRef, L"ref"}, {kRefHom, L"homnum"}, {kRefSense, L"sensenum"}};
    vkLog(L"[%d]", 2);
    tFindElemByID(pDTD, aElements, kRefGroup);
    tFindElemByID(pDTD, aElements, kRef);
    tFindAttrByID(pDTD, aElements, aAttrs[kRefGroup], kRefGroup, kRefType);
    for (unsigned id : {kRefRef, kRefHom, kRefSense})
        tFindAttrByID(pDTD, aElements, aAttrs[kRef], kRef, id);
    vkLog(L"[%d]", 3);
    // Without a user the warning is skipped and the work goes on; the lock and privilege checks
    // below still apply.
    const bool bNoUser = g_App.GetNoUserInteraction() || tPromptNoUserInteraction();
    if (!bNoUser &&
        tPromptMessageBox(tLocText("GENERIC_CONFIRM_DANGEROUS") +
                              L"\n\nThis creates the elements and attributes required for the new method of "
                              L"generating smart-reference output. It will be possible to delete these again, but in "
                              L"general you should not use this unless you know what you are doing.",
                          tLocText("MESSAGETITLE_WARNING"), wxYES_NO | wxICON_WARNING, wxNO) != wxYES)
        return;
    vkLog(L"[%d]", 4);
    // The lock is checked only if there is a current IO object. This and the privilege check come
    // before the first change, so a refusal leaves the DTD as it was.
    if (tcIO* pIO = g_App.GetCurrentIO())
        if (!pIO->CheckDocLock())
        {
            tToolInfo(L"You must first lock the database before you can edit the DTD.");
            return;
        }
    if (!tMayEditDTD(pDoc))
    {
        tToolInfo(L"Sorry, you currently need DTD edit privileges in order to carry out this action");
        return;
    }
    vkLog(L"[%d]", 5);

    bool bChanged = false;
    int nStep = 6;
    // The map is sorted by number, so 7500 is handled before 7501. Both elements exist when the
    // loop ends, and only then are they linked.
    for (auto& e : aElements)
    {
        vkLog(L"c%ds", nStep++);
        if (e.second)
            continue;
        auto* pElement = new tcElement(pDTD);
        // Stored back into the map through the reference, because pGroup and pRef are read from
        // there after the loop.
        e.second = pElement;
        pElement->SetClass(0);
        // The number and name are set before the element joins the DTD, so it is not entered there
        // half filled.
        pElement->SetID(e.first);
        pElement->SetName(aElementNames.at(e.first));
        pDTD->AddElement(pElement);
        tAddStyleElement(pDoc, pElement, L"", -1.0f, -1, -1, -1, -1, -1, L"", L"", L"", L"", L"", L"", L"", L"", L"");
        bChanged = true;
        vkLog(L"c%ds attr", nStep++);
        // The inner map is sorted as well, so for element 7501 the attributes are made in the
        // order 7520, 7521, 7522, that is ref, homnum, sensenum.
        for (auto& a : aAttrs[e.first])
        {
            if (a.second)
                continue;
            vkLog(L"c%ds attr create", nStep);
            a.second = tCreateAttribute(pDoc, pElement, aAttrNames.at(a.first), ATTRDEF_IMPLIED, ATTR_CDATA, false,
                                        a.first);
            // Creation may give null, so the name is set only on a real attribute.
            if (a.second)
                a.second->SetName(aAttrNames.at(a.first));
            vkLog(L"c%ds attr createdone", nStep++);
        }
        vkLog(L"c%ds attrend", nStep++);
    }
    // Neither pointer is null from here on: each element was either found in the DTD or has just
    // been created.
    tcElement* pGroup = aElements[kRefGroup];
    tcElement* pRef = aElements[kRef];

    // A second run adds only what is missing.
    std::vector<tcElement*> apRefTypes;
    for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
    {
        tcElement* pElement = pDTD->GetElement(static_cast<int>(i));
        // The group is hung below each element type of class NODE_REFERENCES, however many there
        // are. They are collected in apRefTypes because the output order needs the same types
        // again.
        if (!pElement || pElement->GetClass() != NODE_REFERENCES)
            continue;
        apRefTypes.push_back(pElement);
        if (!tHasChildRelation(pElement, pGroup))
        {
            pElement->AddChildElement(pGroup, CHILD_ZEROORMORE, 0);
            bChanged = true;
        }
    }
    if (!tHasChildRelation(pGroup, pRef))
    {
        // This completes the chain from reference type to group to ref. The group may occur any
        // number of times below its parent, the ref at most once below the group.
        pGroup->AddChildElement(pRef, CHILD_ZEROORONE, 0);
        bChanged = true;
    }
    for (int s = 0; s < pDoc->GetNumStyleSets(); ++s)
    {
        // Each style set has its own output order, so the items are added set by set. A missing
        // set or order is passed over without stopping the others.
        tcOrder* pOrder = pDoc->GetStyleSet(s) ? pDoc->GetStyleSet(s)->GetOrder() : nullptr;
        if (!pOrder)
            continue;
        for (tcElement* pType : apRefTypes)
        {
            tcElementOrderItems* pItems = pOrder->GetOrderElement(pType);
            // A negative index means the group is not yet among the items. Without this test a
            // second run would add it again.
            if (pItems && pItems->FindIndexElement(kRefGroup) < 0)
            {
                pOrder->AddElementOrderChild(pType, pGroup, true);
                bChanged = true;
            }
        }
        tcElementOrderItems* pGroupItems = pOrder->GetOrderElement(pGroup);
        if (pGroupItems && pGroupItems->FindIndexElement(kRef) < 0)
        {
            pOrder->AddElementOrderChild(pGroup, pRef, true);
            bChanged = true;
        }
    }

    vkLog(L"COPY STYLES");
    tcElement* pEntry = pDTD->GetElementByID(4);
    // Attribute 6 of element 4 serves as the model for attribute 7521: its visibility, its place
    // and its style are carried over below. If either is missing the pointer is null and those
    // steps fall back or are left out.
    tcAttribute* pHomModel = pEntry ? pEntry->FindAttributeByID(6) : nullptr;
    tcAttribute* pHom = pRef ? pRef->FindAttributeByID(kRefHom) : nullptr;
    for (int s = 0; s < pDoc->GetNumStyleSets(); ++s)
    {
        tcStyles* pStyles = pDoc->GetStyleSet(s);
        if (!pStyles)
            continue;
        tcOrder* pOrder = pStyles->GetOrder();
        tcElementOrderItems* pEntryItems = pOrder && pEntry ? pOrder->GetOrderElement(pEntry) : nullptr;
        const int nHom = pEntryItems ? pEntryItems->FindIndexAttribute(6) : -1;
        if (pEntryItems && nHom >= 0)
        {
            const bool bVisible = pEntryItems->GetOrderItem(static_cast<unsigned>(nHom))->IsVisible();
            const int nLemma = pEntryItems->FindIndexAttribute(1);
            tcElementOrderItems* pRefItems = pOrder->GetOrderElement(pRef);
            if (pRefItems)
            {
                const int nRefHom = pRefItems->FindIndexAttribute(kRefHom);
                // Visibility is carried over in one direction: a hidden model hides the item, but
                // a visible model does not show an item that is hidden.
                if (!bVisible && nRefHom >= 0 && pRefItems->GetOrderItem(static_cast<unsigned>(nRefHom))->IsVisible())
                {
                    pRefItems->GetOrderItem(static_cast<unsigned>(nRefHom))->SetVisible(false);
                    bChanged = true;
                }
                // Only if attribute 6 stands before attribute 1 in the entry's order is 7521 moved
                // ahead of 7520 in the same way. With 7520 at 0 and 7521 at 2, two swaps bring
                // 7521 to 1 and then to 0.
                if (nLemma >= 0 && nHom < nLemma)
                    for (;;)
                    {
                        const int h = pRefItems->FindIndexAttribute(kRefHom);
                        const int r = pRefItems->FindIndexAttribute(kRefRef);
                        // h <= 0 covers an item that is missing as well as one already in front.
                        // Each swap lowers h by one, so the loop ends.
                        if (h <= 0 || r < 0 || h < r)
                            break;
                        pRefItems->SwopItems(static_cast<unsigned>(h), static_cast<unsigned>(h - 1));
                        bChanged = true;
                    }
            }
        }
        // Takes the setter and getter as member pointers so that one comparison serves all the
        // text properties. It writes and raises bChanged only when the text differs, which keeps a
        // run without differences from sending the structure notice.
        auto tSetText = [&](tcStyle* p, void (tcStyle::*fnSet)(const wchar_t*), const wchar_t* (tcStyle::*fnGet)() const,
                            const wchar_t* sValue) {
            if (std::wstring((p->*fnGet)()) != sValue)
            {
                (p->*fnSet)(sValue);
                bChanged = true;
            }
        };
        auto tClearBefore = [&](tcStyle* p) {
            tSetText(p, &tcStyle::SetBeforeO, &tcStyle::GetBeforeO, L"");
            tSetText(p, &tcStyle::SetBeforeG, &tcStyle::GetBeforeG, L"");
            tSetText(p, &tcStyle::SetBeforeI, &tcStyle::GetBeforeI, L"");
        };
        if (tcStyleElement* p = pStyles->FindElementStyle(pGroup))
            tSetText(p, &tcStyle::SetBetween, &tcStyle::GetBetween, L", ");
        if (tcAttribute* pType = pGroup->FindAttributeByID(kRefType))
            if (tcStyleAttribute* p = pStyles->FindAttributeStyle(pGroup, pType))
            {
                tSetText(p, &tcStyle::SetAfterO, &tcStyle::GetAfterO, L" ");
                tClearBefore(p);
            }
        if (tcStyleElement* p = pStyles->FindElementStyle(pRef))
            tSetText(p, &tcStyle::SetBetween, &tcStyle::GetBetween, L", ");
        // 7521 is left out of this list because its texts come from the model in the next step;
        // clearing them here would make each run look like a change.
        for (unsigned id : {kRefRef, kRefSense})
            if (tcAttribute* pAttr = pRef->FindAttributeByID(id))
                if (tcStyleAttribute* p = pStyles->FindAttributeStyle(pRef, pAttr))
                    tClearBefore(p);
        if (tcStyleAttribute* p = pHom ? pStyles->FindAttributeStyle(pRef, pHom) : nullptr)
        {
            tcStyleAttribute* pModel = pHomModel ? pStyles->FindAttributeStyle(pEntry, pHomModel) : nullptr;
            // Emptied, then the model's texts, compared once so that a
            // second run finds nothing to change.
            tSetText(p, &tcStyle::SetBeforeG, &tcStyle::GetBeforeG, L"");
            // Without a model both texts are set to empty, while the after-texts and the font
            // settings further down keep their present values.
            tSetText(p, &tcStyle::SetBeforeO, &tcStyle::GetBeforeO, pModel ? pModel->GetBeforeO() : L"");
            tSetText(p, &tcStyle::SetBeforeI, &tcStyle::GetBeforeI, pModel ? pModel->GetBeforeI() : L"");
            if (pModel)
            {
                tSetText(p, &tcStyle::SetAfterO, &tcStyle::GetAfterO, pModel->GetAfterO());
                tSetText(p, &tcStyle::SetAfterI, &tcStyle::GetAfterI, pModel->GetAfterI());
                // An empty font name, a size of 0 and STYLE_INHERIT are taken to mean that the
                // model sets nothing. In those cases the attribute's own value stays instead of
                // being overwritten.
                if (*pModel->GetFont())
                    tSetText(p, &tcStyle::SetFont, &tcStyle::GetFont, pModel->GetFont());
                if (pModel->GetFontSize() > 0 && p->GetFontSize() != pModel->GetFontSize())
                {
                    p->SetFontSize(pModel->GetFontSize());
                    bChanged = true;
                }
                if (pModel->GetSuperscript() != STYLE_INHERIT && p->GetSuperscript() != pModel->GetSuperscript())
                {
                    p->SetSuperscript(pModel->GetSuperscript());
                    bChanged = true;
                }
                if (pModel->GetSubscript() != STYLE_INHERIT && p->GetSubscript() != pModel->GetSubscript())
                {
                    p->SetSubscript(pModel->GetSubscript());
                    bChanged = true;
                }
            }
        }
    }
    // One notice, after the additions, and none when nothing was missing.
    if (bChanged)
        tDTDStructureHasChanged(pDoc, true, nullptr);
    vkLog(L"DONE");
}
