/*
 * Merges one document's schema and users into another, matching things by name throughout because
 * IDs are assigned per document. DoMergeDTD first pairs the style sets and adds missing lists and
 * entities, then walks the other schema twice: one pass creates element types, attributes and
 * their styles, the next links children and output orders, which need their targets to exist
 * already. Two closing steps spread the first style set's orders and styles to the current
 * document's other sets. tMergeUsers is independent of the schema merge and handles accounts,
 * rights and stored passwords. Objects of the other document are read and copied, and copied
 * pointers are turned back to the current document.
 */
#include "compare/vkDTDMerge.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEntity.h"
#include "model/vkEvent.h"
#include "model/vkOrder.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkUser.h"
#include "server/vkServedDocument.h"
#include "services/vkMessageBox.h"
#include "services/vkPrivileges.h"

#include <map>
#include <string>

namespace
{
// Names may be null here. Mapping null to an empty text lets the callers build a std::wstring from
// the result, which is undefined for a null pointer, and makes a null name equal to an empty one.
const wchar_t* tMergeName(const wchar_t* s) { return s ? s : L""; }

// For log lines only: a missing set prints as NULL, while a set without a name prints as nothing,
// so the two can be told apart.
const wchar_t* SetName(const tcStyles* p) { return p ? tMergeName(p->GetName()) : L"NULL"; }

// Compares exactly, case included, and returns the first set of that name, or null when there is
// none. The caller relies on null to know that a set must be created.
tcStyles* FindStyleSet(tcDocument* pDoc, const wchar_t* sName)
{
    for (int i = 0; i < pDoc->GetNumStyleSets(); ++i)
        if (std::wstring(tMergeName(pDoc->GetStyleSet(i)->GetName())) == tMergeName(sName))
            return pDoc->GetStyleSet(i);
    return nullptr;
}

// Only adds: a list or item that pD1 already has keeps its ID, so values that refer to it stay
// valid. If pD2 has "noun, verb" and pD1 has "verb, adj", pD1 ends as "verb, adj, noun". This has
// to run before attributes are merged, since a new attribute looks up its list in pD1 by name.
void MergeLists(tcDTD* pD1, tcDTD* pD2)
{
    tcDebugInfo debug("DTDMergeLists");
    for (unsigned i = 0; i < pD2->GetNumLists(); ++i)
    {
        tcAttrList* L2 = pD2->GetAttrList(static_cast<int>(i));
        tcAttrList* L1 = pD1->FindListByName(L2->GetName());
        if (!L1)
        {
            L1 = new tcAttrList(L2->GetName());
            L1->SetID(pD1->AssignListID());
            pD1->AddAttrList(L1);
        }
        // L1's items are counted afresh for each candidate, so a text that occurs twice in L2 is
        // found the second time and added once.
        for (unsigned k = 0; k < L2->GetNumItems(); ++k)
        {
            const wchar_t* sText = tMergeName(L2->GetItemText(k));
            bool bHave = false;
            for (unsigned j = 0; j < L1->GetNumItems() && !bHave; ++j)
                bHave = std::wstring(tMergeName(L1->GetItemText(j))) == sText;
            // Item IDs come from the same supply as list IDs, and from pD1. The item's ID in the
            // other document is dropped because it may already be taken here.
            if (!bHave)
                L1->AddListItem(static_cast<int>(pD1->AssignListID()), sText, true);
        }
    }
}

// An entity is identified by its name alone. When both schemas define it with different values,
// the current value stays and the difference is only logged, so text already using the entity
// keeps its meaning.
void MergeEntities(tcDTD* pD1, tcDTD* pD2)
{
    tcDebugInfo debug("DTDMergeEntities");
    for (unsigned i = 0; i < pD2->GetNumEntities(); ++i)
    {
        const tcEntity* e2 = pD2->GetEntity(static_cast<int>(i));
        const tcEntity* e1 = nullptr;
        for (unsigned k = 0; k < pD1->GetNumEntities() && !e1; ++k)
            if (std::wstring(tMergeName(pD1->GetEntity(static_cast<int>(k))->GetEntity())) == tMergeName(e2->GetEntity()))
                e1 = pD1->GetEntity(static_cast<int>(k));
        if (!e1)
        {
            vkLogVisibleWarning(L"ADDING ENTITY: (%s : %s)", tMergeName(e2->GetEntity()), tMergeName(e2->GetValue()));
            pD1->AddEntity(e2->GetEntity(), e2->GetValue());
        }
        else if (std::wstring(tMergeName(e1->GetValue())) != tMergeName(e2->GetValue()))
            vkLogVisibleWarning(L"ERROR: Entity value differs (%s : %s vs %s)", tMergeName(e2->GetEntity()),
                                tMergeName(e2->GetValue()), tMergeName(e1->GetValue()));
    }
}

// The element type's list in an order, without adding one.
const tcElementOrderItems* FindOrderList(const tcOrder* pOrder, const tcElement* pElement)
{
    // A null order is treated like an order without the element, so callers can pass the result
    // straight to MergeOrderItems, which does nothing for null.
    for (unsigned i = 0; pOrder && i < pOrder->GetNumElements(); ++i)
        if (const tcElementOrderItems* p = pOrder->GetOrderElementByIndex(i); p && p->GetElement() == pElement)
            return p;
    return nullptr;
}

// Appends to E1's list in pTo the items of pFrom it lacks, in order and with
// their visibility. Items are matched by name in C's schema, so the source
// may belong to either document.
void MergeOrderItems(tcOrder* pTo, tcElement* E1, const tcElementOrderItems* pFrom, tcDTD* pD1)
{
    if (!pFrom)
        return;
    // Fetched through the order being changed, so new items go to E1's own list. If the source is
    // that same list there is nothing to add, and the loop below must not append to the list it is
    // reading.
    tcElementOrderItems* pList = pTo->GetOrderElement(E1);
    if (!pList || pList == pFrom)
        return;
    // Items already present keep their place and visibility; missing ones go to the end. With a
    // target of A, C and a source of A, B, C the result is A, C, B, not the source's order.
    for (unsigned k = 0; k < pFrom->GetNumOrderItems(); ++k)
    {
        const tcOrderItem* pItem = pFrom->GetOrderItem(k);
        if (!pItem)
            continue;
        if (pItem->GetType() == ORDER_ELEMENT)
        {
            const tcElement* pChild2 = static_cast<const tcOrderElement*>(pItem)->GetElement();
            tcElement* pChild1 = pChild2 ? pD1->FindElementByName(pChild2->GetName()) : nullptr;
            // An item whose element type has no counterpart in pD1 is skipped after the assertion
            // reports it; the lines below use pChild1 without another check. Attributes are
            // treated the same way further down.
            if (tSoftAssert(pChild1 != nullptr, __FILE__, __LINE__, "pElemChild1!=NULL"))
                continue;
            if (pList->FindIndexElement(pChild1->GetID()) < 0)
                pTo->AddElementOrderChild(E1, pChild1, pItem->IsVisible());
        }
        else if (pItem->GetType() == ORDER_ATTRIBUTE)
        {
            const tcAttribute* pAttr2 = static_cast<const tcOrderAttribute*>(pItem)->GetAttribute();
            tcAttribute* pAttr1 = pAttr2 ? E1->FindAttributeByName(pAttr2->GetName()) : nullptr;
            if (tSoftAssert(pAttr1 != nullptr, __FILE__, __LINE__, "pAttr1!=NULL"))
                continue;
            if (pList->FindIndexAttribute(pAttr1->GetID()) < 0)
                pTo->AddElementOrderAttribute(E1, pAttr1, pItem->IsVisible());
        }
        else if (pItem->GetType() == ORDER_PCDATA && pList->FindIndexPCDATA() < 0)
            pTo->AddElementOrderPCDATA(E1, pItem->IsVisible());
    }
}
}

void DoMergeDTD(tcDocument* C, tcDocument* O)
{
    tcDebugInfo debug("DoMergeDTD");
    vkLog(L"DoMergeDTD");
    // The checks that can refuse the merge come before the first change, so a refused merge leaves
    // C as it was.
    if (!C || !O || !C->GetDTD() || !O->GetDTD())
    {
        vkLogVisibleWarning(L"Need two documents");
        return;
    }
    if (!tUserHasPrivilege(100, C))
    {
        vkLogVisibleWarning(L"Sorry, you do not have DTD edit privileges");
        return;
    }
    // The document lock is asked for only when the current data source's type has this flag. If it
    // is refused, the merge ends here, before anything has been touched.
    if (tcIO* pIO = g_App.GetCurrentIO())
        if (g_pIORegistry && (g_pIORegistry->GetIOFlags(pIO->GetDatasourceType()) & 0x100) && !pIO->RequestDocLock())
            return;
    // Requests to a served document must not see the schema half merged; a
    // message box of the merge gives the lock back while it waits.
    tcServedEditLock edit(C, true);
    tcDTD* pD1 = C->GetDTD();
    tcDTD* pD2 = O->GetDTD();

    // Maps a set of the current document to its partner in the other one. Sets that exist only in
    // the current document have no entry; looking them up with [] below yields null, so every use
    // of a partner is checked first. If the other document has two sets of one name, the later one
    // becomes the partner.
    std::map<tcStyles*, tcStyles*> mapSets;
    for (int i = 0; i < O->GetNumStyleSets(); ++i)
    {
        tcStyles* S2 = O->GetStyleSet(i);
        tcStyles* S1 = FindStyleSet(C, S2->GetName());
        if (!S1)
        {
            S1 = new tcStyles(tMergeName(S2->GetName()));
            C->AddStyleSet(S1);
        }
        mapSets[S1] = S2;
    }
    MergeLists(pD1, pD2);
    MergeEntities(pD1, pD2);

    // Counted after the missing sets were added, so the loops below cover the new ones too.
    const int nSets = C->GetNumStyleSets();
    for (unsigned i = 0; i < pD2->GetNumElements(); ++i)
    {
        tcElement* E2 = pD2->GetElement(static_cast<int>(i));
        // Special element types are left out in both passes and in the order step below, so their
        // definitions in the current document stay untouched.
        if (!E2 || tIsSpecialElement(E2->GetID()))
            continue;
        tcDebugInfo debugElem("DTDMergeSyncElem");
        tcElement* E1 = pD1->FindElementByName(E2->GetName());
        if (!E1)
        {
            vkLogVisibleWarning(L"INFO:ADD_ELEM:%s", tMergeName(E2->GetName()));
            // The text flag is masked out on creation and set by the comparison that follows, so
            // new and existing element types get it through the same code.
            E1 = AddElement(C, E2->GetName(), E2->GetClass(), static_cast<int>(pD1->AssignTypeID()),
                            static_cast<int>(E2->GetFlags() & ~ELEMENTFLAG_PCDATA), false, pD1);
            if (!E1)
                continue;
        }
        // The other document decides whether the element type holds text. Only this one bit is
        // replaced; the remaining flags of E1 stay. When text is switched off, the text item must
        // also leave the output orders of the sets, or they would still list content the element
        // can no longer have.
        const unsigned uText2 = E2->GetFlags() & ELEMENTFLAG_PCDATA;
        if ((E1->GetFlags() & ELEMENTFLAG_PCDATA) != uText2)
        {
            E1->SetFlags((E1->GetFlags() & ~ELEMENTFLAG_PCDATA) | uText2);
            if (!uText2)
                for (int s = 0; s < nSets; ++s)
                    if (tcOrder* pOrder = C->GetStyleSet(s)->GetOrder())
                        pOrder->RemoveElementOrderPCDATA(E1);
        }
        for (unsigned a = 0; a < E2->GetNumAttributes(); ++a)
        {
            tcDebugInfo debugAttr("DTDMergeSyncAttr");
            tcAttribute* A2 = E2->GetAttribute(static_cast<int>(a));
            tcAttribute* A1 = E1->FindAttributeByName(A2->GetName());
            if (!A1)
            {
                vkLogVisibleWarning(L"INFO:ADD_ATTR:%s:%s", tMergeName(E2->GetName()), tMergeName(A2->GetName()));
                A1 = AddElementAttribute(C, E1, A2->GetName(), A2->GetType(), A2->GetDefaultType(), A2->GetDefault(),
                                         static_cast<int>(pD1->AssignTypeID()), static_cast<int>(A2->GetFlags()),
                                         true, false);
                if (!A1)
                    continue;
                // Only a newly added attribute gets a list, and it must be pD1's list of that
                // name: pointing at L2 would tie the current schema to an object of the other
                // document. An attribute that already existed keeps its own list.
                if (tcAttrList* L2 = A2->GetList())
                {
                    if (tcAttrList* L1 = pD1->FindListByName(L2->GetName()))
                    {
                        vkLogVisibleWarning(L"INFO:SETTING_ATTR_LIST:%s:%s", tMergeName(A1->GetName()), tMergeName(L1->GetName()));
                        A1->SetList(L1);
                    }
                    else
                    {
                        const std::wstring sText = std::wstring(L"ERROR:Missing list:") + tMergeName(L2->GetName());
                        tMessageBox(sText.c_str());
                    }
                }
            }
            for (int s = 0; s < nSets; ++s)
            {
                tcStyles* S1 = C->GetStyleSet(s);
                tcStyles* S2 = mapSets[S1];
                vkLogVisibleWarning(L"STYLESET_ATTR[k=%d/%d]: [%s <- %s]", s, nSets, SetName(S1), SetName(S2));
                vkLogVisibleWarning(L"ATTRIBUTE: [%s::%s]", tMergeName(E1->GetName()), tMergeName(A1->GetName()));
                tcStyleAttribute* p1 = S1->FindAttributeStyle(E1, A1);
                if (p1)
                    vkLogVisibleWarning(L"Updating existing attr style: [%s::%s] [%s <- %s]", tMergeName(E1->GetName()),
                                        tMergeName(A1->GetName()), SetName(S1), SetName(S2));
                else
                {
                    vkLogVisibleWarning(L"Adding new attr style [%s::%s] [%s <- %s]", tMergeName(E1->GetName()),
                                        tMergeName(A1->GetName()), SetName(S1), SetName(S2));
                    // A style object is created even when the partner set has none to copy, so
                    // after this loop the attribute has a style in each set of the current
                    // document.
                    p1 = new tcStyleAttribute;
                    p1->pElement = E1;
                    p1->pAttribute = A1;
                    S1->AddStyle(p1);
                }
                if (const tcStyleAttribute* p2 = S2 ? S2->FindAttributeStyle(E2, A2) : nullptr)
                {
                    vkLogVisibleWarning(L"Copying attr style [%s::%s] [%s <- %s]", tMergeName(E2->GetName()),
                                        tMergeName(A2->GetName()), SetName(S1), SetName(S2));
                    *p1 = *p2;
                    // The assignment above also copied the element and attribute pointers of the
                    // other document. They must be set back at once, or this style would refer to
                    // a schema that is freed separately.
                    p1->pElement = E1;
                    p1->pAttribute = A1;
                }
            }
        }
        tcDebugInfo debugStyles("DTDMergeSyncStylesElem");
        for (int s = 0; s < nSets; ++s)
        {
            tcStyles* S1 = C->GetStyleSet(s);
            tcStyles* S2 = mapSets[S1];
            tcStyleElement* p1 = S1->FindElementStyle(E1);
            if (p1)
                vkLogVisibleWarning(L"(Updating existing elemstyle: ...)");
            else
            {
                vkLogVisibleWarning(L"(Adding new elemstyle: ...)");
                p1 = new tcStyleElement;
                p1->pElement = E1;
                S1->AddStyle(p1);
            }
            if (const tcStyleElement* p2 = S2 ? S2->FindElementStyle(E2) : nullptr)
            {
                vkLogVisibleWarning(L"Copying elem style [%s] [%s <- %s]", tMergeName(E2->GetName()), SetName(S1),
                                    SetName(S2));
                *p1 = *p2;
                // As with attribute styles, the copied element pointer belongs to the other schema
                // and is replaced with E1.
                p1->pElement = E1;
            }
        }
    }

    // A separate pass, because a child may come later in the list than its parent. If "entry" is
    // at position 0 and its child "sense" at 5, "sense" would not exist yet during the first pass
    // when "entry" is handled.
    for (unsigned i = 0; i < pD2->GetNumElements(); ++i)
    {
        tcElement* E2 = pD2->GetElement(static_cast<int>(i));
        if (!E2 || tIsSpecialElement(E2->GetID()))
            continue;
        tcDebugInfo debugChildren("DTDMergeSyncChildRelations");
        tcElement* E1 = pD1->FindElementByName(E2->GetName());
        if (!E1)
        {
            vkLogVisibleWarning(L"pElem1 NULL %s", tMergeName(E2->GetName()));
            continue;
        }
        for (unsigned k = 0; k < E2->GetNumChildren(); ++k)
        {
            const tcChildRelation* r = E2->GetChildRelation(static_cast<int>(k));
            if (!r || !r->pElement)
                continue;
            tcElement* pChild1 = pD1->FindElementByName(r->pElement->GetName());
            if (!pChild1)
            {
                vkLogVisibleWarning(L"pElemChild1 NULL %s", tMergeName(r->pElement->GetName()));
                continue;
            }
            tcChildRelation existing;
            // An existing relation keeps its constraint and flags, even where the other document's
            // differ; only missing relations are added.
            if (!E1->GetChildByID(pChild1->GetID(), existing))
                E1->AddChildElement(pChild1, r->eConstraint, r->nFlags);
        }
        for (int s = 0; s < nSets; ++s)
        {
            tcStyles* S1 = C->GetStyleSet(s);
            tcStyles* S2 = mapSets[S1];
            if (!S2 || !S2->GetOrder() || !S1->GetOrder())
                continue;
            // The order comes after the child relations and attributes of E1, so the items it
            // names can be found in pD1.
            MergeOrderItems(S1->GetOrder(), E1, FindOrderList(S2->GetOrder(), E2), pD1);
        }
    }
    // Output orders within the current document follow its first set's.
    if (nSets > 1 && C->GetStyleSet(0)->GetOrder())
    {
        // The first set's order already holds what it took over above, so the others receive those
        // additions too. Sets may share one order object; the comparison with O0 below keeps it
        // from being merged into itself.
        tcOrder* O0 = C->GetStyleSet(0)->GetOrder();
        for (unsigned i = 0; i < pD1->GetNumElements(); ++i)
        {
            tcElement* E1 = pD1->GetElement(static_cast<int>(i));
            if (!E1 || tIsSpecialElement(E1->GetID()))
                continue;
            for (int s = 1; s < nSets; ++s)
            {
                tcOrder* pOrder = C->GetStyleSet(s)->GetOrder();
                if (pOrder && pOrder != O0)
                    MergeOrderItems(pOrder, E1, FindOrderList(O0, E1), pD1);
            }
        }
    }
    // Styles within the current document: every set that has a partner in
    // the other document gets the first set's styles it lacks.
    if (nSets > 1)
    {
        tcStyles* S0 = C->GetStyleSet(0);
        for (int s = 1; s < nSets; ++s)
        {
            tcStyles* S1 = C->GetStyleSet(s);
            if (!mapSets[S1])
                continue;
            for (unsigned k = 0; k < S0->GetNumStyles(); ++k)
            {
                tcStyle* p = S0->GetStyle(k);
                if (p->GetType() == STYLE_ELEMENT)
                {
                    auto* pElem = static_cast<tcStyleElement*>(p);
                    // A copy suffices here, without resetting pointers as above, since both sets
                    // belong to the current document and refer to the same schema. A new object is
                    // needed because each set gets its own style. Styles that S1 already has are
                    // not overwritten.
                    if (!S1->FindElementStyle(pElem->pElement))
                        S1->AddStyle(new tcStyleElement(*pElem));
                }
                else if (p->GetType() == STYLE_ATTRIBUTE)
                {
                    auto* pAttr = static_cast<tcStyleAttribute*>(p);
                    if (!S1->FindAttributeStyle(pAttr->pElement, pAttr->pAttribute))
                        S1->AddStyle(new tcStyleAttribute(*pAttr));
                }
            }
        }
    }
    // The merged schema is part of the document now: saved and announced.
    C->m_bDTDChanged = true;
    C->SetDirty();
    Evt_DTDStructureHasChanged.Trigger(nullptr, pD1);
}

bool tMergeUsers(tcDocument* pCurrent, tcDocument* pOther)
{
    tcDebugInfo debug("MergeUsers");
    vkLog(L"Merge users");
    if (!pCurrent || !pOther || !tUserHasPrivilege(200, pCurrent))
        return false;
    tcUserManager* L = pCurrent->GetUserManager();
    tcUserManager* R = pOther->GetUserManager();
    if (!L || !R || R->m_aUsers.empty())
        return false;
    // Becomes true for the first user that is not deleted, whether or not its values differ from
    // the current ones. If the other document holds only deleted users, the result is false and
    // the document is not marked as changed.
    bool bChanged = false;
    for (const tcUser* U : R->m_aUsers)
    {
        // A deleted user stays deleted; merging must not bring it back.
        if (U->m_bDeleted)
            continue;
        pCurrent->SetDirty();
        pCurrent->m_bUsersChanged = true;
        bChanged = true;
        tcUser* pUser = L->FindUserByName(U->m_sName.c_str());
        const bool bNew = pUser == nullptr;
        // A known user takes over the full name, the description and, further down, the password,
        // but its privileges and ID in the current document are kept.
        if (pUser)
        {
            pUser->SetFullname(U->m_sFullname.c_str());
            pUser->SetDescription(U->m_sDescription.c_str());
        }
        else
        {
            vkLogVisibleWarning(L"Adding user: %s", U->m_sName.c_str());
            // Created with an empty password, which the stored hashed one replaces below. The
            // privilege loop after it runs over the current document's privilege types, so a type
            // that only the other document knows plays no part.
            pUser = L->AddUser(U->m_sName.c_str(), L"", U->m_sFullname.c_str(), U->m_sDescription.c_str(), nullptr);
            // The user keeps the rights it has in the other document, not
            // every right a fresh user gets.
            for (const tsPrivilege& t : L->m_aPrivilegeTypes)
                if (!U->HasPrivilege(t.m_nID))
                    pUser->RemovePrivilege(t.m_nID);
            pUser->m_FieldPrivileges = U->m_FieldPrivileges;
            // The packed form is rebuilt because the line above replaced the field privileges
            // directly.
            pUser->PackFieldPrivilegesString();
        }
        pUser->SetPasswordHashed(U->m_sPassword.c_str());
        // Entries carry user IDs in their stamps: only a new user may take
        // the other document's ID, and only when nobody has it here.
        if (bNew && U->m_nID != pUser->m_nID && !L->FindUserByID(U->m_nID))
        {
            pUser->m_nID = U->m_nID;
            // The next free ID must stay above every ID in use. If the next ID is 8 and the new
            // user brings 12, it becomes 13; otherwise a later user could be given 12 a second
            // time.
            if (U->m_nID >= L->m_nNextUserID)
                L->m_nNextUserID = U->m_nID + 1;
        }
    }
    return bChanged;
}
