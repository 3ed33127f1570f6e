// Taking the other document's schema, styles and users over.
#include "vkCompareTestDocs.h"
#include "../../support/vkCaptureStdout.h"

#include "compare/vkDTDMerge.h"
#include "foundation/vkPrompt.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkEntity.h"
#include "model/vkOrder.h"
#include "model/vkUser.h"

#include <gtest/gtest.h>

using namespace qcmptest;

namespace
{
// A missing list counts as 0, the same as an empty one, so a failed merge shows up as a wrong
// count and not as a null access.
size_t NumListItems(tcDTD* pDTD, const wchar_t* sList)
{
    tcAttrList* p = pDTD->FindListByName(sList);
    return p ? p->GetNumItems() : 0;
}

// Gives the value of the first entity whose name matches exactly, or a marker text that none of
// these tests uses as a value.
std::wstring EntityValue(tcDTD* pDTD, const wchar_t* sName)
{
    for (unsigned i = 0; i < pDTD->GetNumEntities(); ++i)
        if (std::wstring(pDTD->GetEntity(static_cast<int>(i))->GetEntity()) == sName)
            return pDTD->GetEntity(static_cast<int>(i))->GetValue();
    return L"<none>";
}
}

TEST(DTDMerge, IdenticalSchemaAddsNothingButStyles)
{
    tcCmpDoc L, R;
    const unsigned nElements = L.d.doc.GetDTD()->GetNumElements();
    const unsigned nLists = L.d.doc.GetDTD()->GetNumLists();
    const unsigned nChildren = L.d.doc.GetDTD()->GetElementByID(4)->GetNumChildren();
    // Building the document may already have marked it as changed; clearing that here ties the
    // later IsDirty check to the merge alone.
    L.d.doc.ClearDirty();
    DoMergeDTD(&L.d.doc, &R.d.doc);
    tcDTD* pDTD = L.d.doc.GetDTD();
    EXPECT_EQ(pDTD->GetNumElements(), nElements);
    EXPECT_EQ(pDTD->GetNumLists(), nLists);
    EXPECT_EQ(pDTD->GetElementByID(4)->GetNumChildren(), nChildren);
    EXPECT_EQ(L.d.doc.GetNumStyleSets(), 1);
    tcStyles* pSet = L.d.doc.GetStyleSet(0);
    EXPECT_NE(pSet->FindElementStyle(L.pTermType), nullptr);
    EXPECT_NE(pSet->FindAttributeStyle(L.pTermType, L.pTermAttr), nullptr);
    // The merge is a change of the document that a close must not lose.
    EXPECT_TRUE(L.d.doc.IsDirty());
    EXPECT_TRUE(L.d.doc.m_bDTDChanged);
}

TEST(DTDMerge, EntitiesListsTextFlagsAndNewStyleSets)
{
    tcCmpDoc L, R;
    tcDTD* pL = L.d.doc.GetDTD();
    tcDTD* pR = R.d.doc.GetDTD();
    pL->AddEntity(L"co", L"company");
    pR->AddEntity(L"co", L"corporation");
    pR->AddEntity(L"ltd", L"limited");
    // Both lists hold the item approved, but under ID 1 here and ID 5 there. Items are matched by
    // their text, so the merged list has two items, approved and draft, and not three.
    auto* pListL = new tcAttrList(L"Status");
    pListL->AddListItem(1, L"approved", true);
    pL->AddAttrList(pListL);
    auto* pListR = new tcAttrList(L"Status");
    pListR->AddListItem(5, L"approved", true);
    pListR->AddListItem(6, L"draft", true);
    pR->AddAttrList(pListR);
    // Text allowed on the right only, and the reverse.
    pR->GetElementByID(ID_TERM)->SetFlags(pR->GetElementByID(ID_TERM)->GetFlags() | ELEMENTFLAG_PCDATA);
    // The left type 5 keeps its text flag until the merge. The other document's setting wins in
    // both directions: it adds the flag to the term type and takes it away here.
    tcElement* pSenseR = pR->GetElementByID(5);
    pSenseR->SetFlags(pSenseR->GetFlags() & ~ELEMENTFLAG_PCDATA);
    qnode::AddType(*pR, L"Note", 33);
    pR->GetElementByID(4)->AddChildElement(pR->GetElementByID(33), CHILD_ZEROORONE, 0);
    R.d.doc.AddStyleSet(new tcStyles(L"Print"));
    // This type exists only on the left, so its style cannot come from the other document; it must
    // be carried from the first style set into the new one.
    tcElement* pLocal = qnode::AddType(*pL, L"LocalOnly", 34);
    auto* pLocalStyle = new tcStyleElement;
    pLocalStyle->pElement = pLocal;
    L.d.doc.GetStyleSet(0)->AddStyle(pLocalStyle);

    DoMergeDTD(&L.d.doc, &R.d.doc);
    EXPECT_EQ(EntityValue(pL, L"co"), L"company");
    EXPECT_EQ(EntityValue(pL, L"ltd"), L"limited");
    EXPECT_EQ(NumListItems(pL, L"Status"), 2u);
    EXPECT_NE(pL->GetElementByID(ID_TERM)->GetFlags() & ELEMENTFLAG_PCDATA, 0u);
    EXPECT_EQ(pL->GetElementByID(5)->GetFlags() & ELEMENTFLAG_PCDATA, 0u);
    // Looked up by name, because a merged type need not keep the ID 33 it has in the other
    // document.
    tcElement* pNote = pL->FindElementByName(L"Note");
    ASSERT_NE(pNote, nullptr);
    tcChildRelation rel;
    // Taking the type over is not enough: it must also be allowed under the same parent, or no
    // such node could be placed there.
    EXPECT_TRUE(pL->GetElementByID(4)->GetChildByID(pNote->GetID(), rel));
    ASSERT_EQ(L.d.doc.GetNumStyleSets(), 2);
    EXPECT_EQ(std::wstring(L.d.doc.GetStyleSet(1)->GetName()), L"Print");
    EXPECT_NE(L.d.doc.GetStyleSet(1)->FindElementStyle(pNote), nullptr);
    // The new set also gets the first set's styles of types the other
    // document does not know.
    EXPECT_NE(L.d.doc.GetStyleSet(1)->FindElementStyle(pLocal), nullptr);

    // Merging again changes no count.
    DoMergeDTD(&L.d.doc, &R.d.doc);
    EXPECT_EQ(NumListItems(pL, L"Status"), 2u);
    EXPECT_EQ(L.d.doc.GetNumStyleSets(), 2);
}

TEST(DTDMerge, EachStyleStepIsListedInTheLog)
{
    tcCmpDoc L(false, false), R(false, false);
    R.d.doc.AddStyleSet(new tcStyles(L"Print"));
    // The shared set must already style this attribute, because the log then speaks of updating;
    // without the style it would speak of adding, as it does for the new set.
    ASSERT_NE(L.d.doc.GetStyleSet(0)->FindAttributeStyle(L.pTermType, L.pTermAttr), nullptr);
    const std::string sOut = qtest::tCaptureStdout([&] { DoMergeDTD(&L.d.doc, &R.d.doc); });
    // The lines of the term type, in their order: its one attribute in the
    // shared set (styled on both sides) and in the new set, then its
    // element style in both.
    const char* const asLines[] = {
        "STYLESET_ATTR[k=0/2]: [Default styles <- Default styles]",
        "ATTRIBUTE: [Term::Term]",
        "Updating existing attr style: [Term::Term] [Default styles <- Default styles]",
        "Copying attr style [Term::Term] [Default styles <- Default styles]",
        "STYLESET_ATTR[k=1/2]: [Print <- Print]",
        "ATTRIBUTE: [Term::Term]",
        "Adding new attr style [Term::Term] [Print <- Print]",
        "(Updating existing elemstyle: ...)",
        "Copying elem style [Term] [Default styles <- Default styles]",
        "(Adding new elemstyle: ...)",
    };
    // Other element types may log the same style set heading. The search therefore finds the first
    // line about the term attribute and goes back from there to the heading just before it.
    size_t nAt = sOut.find("ATTRIBUTE: [Term::Term]");
    ASSERT_NE(nAt, std::string::npos) << sOut;
    nAt = sOut.rfind("Visible warning: STYLESET_ATTR[k=0/2]", nAt);
    ASSERT_NE(nAt, std::string::npos) << sOut;
    for (const char* sLine : asLines)
    {
        // Each search begins behind the previous match, so the lines must come in this order,
        // though others may stand between them. It also makes the repeated ATTRIBUTE line count
        // twice, once for each style set.
        const size_t nFound = sOut.find(std::string("Visible warning: ") + sLine, nAt);
        ASSERT_NE(nFound, std::string::npos) << sLine << "\n" << sOut;
        nAt = nFound + 1;
    }
    // The new set had no partner style to copy from.
    EXPECT_EQ(sOut.find("Copying attr style [Term::Term] [Print <- Print]"), std::string::npos);
}

TEST(DTDMerge, AMissingListIsAMessageThatABatchRunAnswersAndTheMergeGoesOn)
{
    // The other document's attribute names a list that its schema does not
    // hold, so the current document has none of that name either.
    tcAttrList orphan(L"Orphan");
    // Declared after the orphan list, so both documents are destroyed before it and the
    // attribute's pointer cannot outlive its target.
    tcCmpDoc L, R;
    tcAttribute* pKind = qnode::AddAttr(R.pTermType, 50, ATTR_LIST, ATTRDEF_IMPLIED, nullptr, nullptr, L"Kind");
    ASSERT_NE(pKind, nullptr);
    pKind->SetList(&orphan);
    // The prompt mode is global to the test program, so the former value is kept and put back
    // after the merge for the tests that follow.
    const bool bNoUser = tPromptNoUserInteraction();
    tPromptSetNoUserInteraction(true);
    const std::string sOut = qtest::tCaptureStdout([&] { DoMergeDTD(&L.d.doc, &R.d.doc); });
    tPromptSetNoUserInteraction(bNoUser);
    EXPECT_NE(sOut.find("MSG:ERROR:Missing list:Orphan"), std::string::npos) << sOut;
    // The attribute is taken over and gets its style in spite of the missing list, so the message
    // does not end the merge.
    tcAttribute* pMerged = L.pTermType->FindAttributeByName(L"Kind");
    ASSERT_NE(pMerged, nullptr);
    EXPECT_NE(L.d.doc.GetStyleSet(0)->FindAttributeStyle(L.pTermType, pMerged), nullptr);
    // Takes the local list off the attribute before the other document is torn down, so that
    // nothing there can reach it.
    pKind->SetList(nullptr);
}

TEST(DTDMerge, WithoutSchemaRightsNothingChanges)
{
    tcCmpDoc L, R;
    tcUserManager* pUsers = L.d.doc.GetUserManager();
    pUsers->SetEnabled(true);
    tcUser* pUser = pUsers->AddUser(L"ed", L"pw", L"", L"", nullptr);
    // Privilege 100 is the one the schema merge asks for. The user has to be logged on as well,
    // since the check concerns the current user of the left document.
    pUser->RemovePrivilege(100);
    pUsers->ForceLogon(pUser);
    R.d.doc.GetDTD()->AddEntity(L"x", L"y");
    L.d.doc.ClearDirty();
    DoMergeDTD(&L.d.doc, &R.d.doc);
    // The other document has the entity x, so a merge that went ahead would show y here.
    EXPECT_EQ(EntityValue(L.d.doc.GetDTD(), L"x"), L"<none>");
    EXPECT_FALSE(L.d.doc.IsDirty());
}

TEST(UserMerge, UsersAsTable)
{
    tcCmpDoc L, R;
    tcUserManager* pL = L.d.doc.GetUserManager();
    tcUserManager* pR = R.d.doc.GetUserManager();
    for (tcUserManager* p : {pL, pR})
        p->SetEnabled(true);
    tcUser* pAnn = pL->AddUserLoad(1, L"Ann", L"", L"A", L"");
    pL->AddUserLoad(2, L"bob", L"", L"B", L"");
    pL->AddUserLoad(3, L"cid", L"", L"C", L"");
    // The users above were loaded with fixed IDs, so the counter is set by hand to the first free
    // one.
    pL->m_nNextUserID = 4;
    pL->ForceLogon(pAnn);
    // Differs from the left user in case and in ID. The match is by name, so ID 9 must not replace
    // ID 1, while the full name and the stored password are taken over.
    pR->AddUserLoad(9, L"ANN", L"stored-ann", L"Ann Other", L"from R");
    tcUser* pNew = pR->AddUserLoad(7, L"dora", L"stored-dora", L"Dora", L"");
    pNew->RemovePrivilege(300);
    pNew->SetElemPrivileges(31, 1);
    // ID 2 belongs to bob on the left, so eve cannot bring hers along. She ends with 8, which
    // shows that the counter had moved past the 7 that dora took.
    pR->AddUserLoad(2, L"eve", L"stored-eve", L"Eve", L"");
    tcUser* pGone = pR->AddUserLoad(12, L"fred", L"x", L"Fred", L"");
    // A user marked as deleted in the other document must not come to life here.
    pGone->m_bDeleted = true;

    ASSERT_TRUE(tMergeUsers(&L.d.doc, &R.d.doc));
    EXPECT_TRUE(L.d.doc.m_bUsersChanged);
    struct
    {
        const wchar_t* sName;
        unsigned nID;
        const wchar_t* sFull;
        const wchar_t* sStored;
    } aWant[] = {
        // Found by name whatever the case: keeps its name and ID.
        {L"Ann", 1, L"Ann Other", L"stored-ann"},
        {L"bob", 2, L"B", L""},
        // New, its ID free here: takes it.
        {L"dora", 7, L"Dora", L"stored-dora"},
        // New, its ID taken here: keeps the one it got.
        {L"eve", 8, L"Eve", L"stored-eve"},
    };
    // The user bob has no partner in the other document and must come through unchanged.
    for (const auto& w : aWant)
    {
        tcUser* p = pL->FindUserByName(w.sName);
        ASSERT_NE(p, nullptr) << w.sName;
        EXPECT_EQ(p->m_nID, w.nID) << w.sName;
        EXPECT_EQ(p->m_sFullname, w.sFull) << w.sName;
        EXPECT_EQ(p->m_sPassword, w.sStored) << w.sName;
    }
    EXPECT_EQ(pL->FindUserByName(L"Ann")->m_sName, L"Ann");
    EXPECT_EQ(pL->FindUserByName(L"fred"), nullptr);
    // The counter has to lie above the highest ID given out, or the next new user would share
    // eve's 8.
    EXPECT_GT(pL->m_nNextUserID, 8u);
    // A new user brings its rights, not every right.
    tcUser* pDora = pL->FindUserByName(L"dora");
    EXPECT_FALSE(pDora->HasPrivilege(300));
    EXPECT_TRUE(pDora->HasPrivilege(301));
    EXPECT_TRUE(pDora->HasElemPrivileges(31, 1));
}

TEST(UserMerge, NothingWithoutUsersOrRights)
{
    tcCmpDoc L, R;
    L.d.doc.ClearDirty();
    // Neither side has its users set up yet, so there is nothing to merge; the result is false and
    // the document stays unchanged.
    EXPECT_FALSE(tMergeUsers(&L.d.doc, &R.d.doc));
    EXPECT_FALSE(L.d.doc.IsDirty());
    tcUserManager* pL = L.d.doc.GetUserManager();
    pL->SetEnabled(true);
    tcUser* pUser = pL->AddUser(L"ed", L"pw", L"", L"", nullptr);
    pUser->RemovePrivilege(200);
    pL->ForceLogon(pUser);
    R.d.doc.GetUserManager()->AddUserLoad(5, L"zed", L"", L"", L"");
    EXPECT_FALSE(tMergeUsers(&L.d.doc, &R.d.doc));
    EXPECT_EQ(pL->FindUserByName(L"zed"), nullptr);
}

namespace
{
// Finds a type's order list by comparing element pointers, so the element must come from the same
// document as the style set. Returns null if the order has no list for it. Callers that edit the
// list cast the const away.
const tcElementOrderItems* OrderList(tcStyles* pSet, const tcElement* pElement)
{
    tcOrder* pOrder = pSet->GetOrder();
    for (unsigned i = 0; i < pOrder->GetNumElements(); ++i)
        if (pOrder->GetOrderElementByIndex(i)->GetElement() == pElement)
            return pOrder->GetOrderElementByIndex(i);
    return nullptr;
}
}

TEST(DTDMerge, OutputOrdersTakeTheItemsTheyLack)
{
    tcCmpDoc L, R;
    tcDTD* pR = R.d.doc.GetDTD();
    tcElement* pNoteR = qnode::AddType(*pR, L"Note", 33);
    pR->GetElementByID(ID_TERM)->AddChildElement(pNoteR, CHILD_ZEROORONE, 0);
    tcOrder* pOrderR = R.d.doc.GetStyleSet(0)->GetOrder();
    // Added with false, and the item that the merge makes from it on the left is expected to be
    // hidden.
    pOrderR->AddElementOrderChild(R.pTermType, pNoteR, false);
    auto* pListR = const_cast<tcElementOrderItems*>(OrderList(R.d.doc.GetStyleSet(0), R.pTermType));
    ASSERT_NE(pListR, nullptr);
    // Hidden on the right and then removed on the left, so the item can only come back through the
    // merge, and it must bring its hidden state with it.
    pListR->GetOrderItem(static_cast<unsigned>(pListR->FindIndexAttribute(ATTR_TERM2)))->SetVisible(false);
    auto* pListL = const_cast<tcElementOrderItems*>(OrderList(L.d.doc.GetStyleSet(0), L.pTermType));
    ASSERT_NE(pListL, nullptr);
    pListL->RemoveOrderItem(static_cast<unsigned>(pListL->FindIndexAttribute(ATTR_TERM2)));
    // A set only here, with an empty order, follows the first set.
    L.d.doc.AddStyleSet(new tcStyles(L"Print"));
    // Counted before the merge, to show later that looking up lists in the other document's order
    // creates none there.
    const unsigned nOtherLists = pOrderR->GetNumElements();

    DoMergeDTD(&L.d.doc, &R.d.doc);
    tcElement* pNoteL = L.d.doc.GetDTD()->FindElementByName(L"Note");
    ASSERT_NE(pNoteL, nullptr);
    // The list pointer dates from before the merge, so the merge has to extend the list in place;
    // a replaced list would leave it dangling. The indexes are looked up anew because the items
    // may have moved.
    const int iAttr = pListL->FindIndexAttribute(ATTR_TERM2);
    const int iNote = pListL->FindIndexElement(pNoteL->GetID());
    ASSERT_GE(iAttr, 0);
    ASSERT_GE(iNote, 0);
    EXPECT_FALSE(pListL->GetOrderItem(static_cast<unsigned>(iAttr))->IsVisible());
    EXPECT_FALSE(pListL->GetOrderItem(static_cast<unsigned>(iNote))->IsVisible());
    const unsigned nItems = pListL->GetNumOrderItems();
    const tcElementOrderItems* pPrint = OrderList(L.d.doc.GetStyleSet(1), L.pTermType);
    ASSERT_NE(pPrint, nullptr);
    // The Print set began with an empty order, so an equal count means that it received the whole
    // list and not just the two new items.
    EXPECT_EQ(pPrint->GetNumOrderItems(), nItems);
    EXPECT_GE(pPrint->FindIndexElement(pNoteL->GetID()), 0);
    // The other document is only read; a second merge adds nothing.
    EXPECT_EQ(pOrderR->GetNumElements(), nOtherLists);
    DoMergeDTD(&L.d.doc, &R.d.doc);
    EXPECT_EQ(pListL->GetNumOrderItems(), nItems);
    EXPECT_EQ(OrderList(L.d.doc.GetStyleSet(1), L.pTermType)->GetNumOrderItems(), nItems);
}
