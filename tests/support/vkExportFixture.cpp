/*
 * Builds a small dictionary document in memory and hands out pointers to its parts. The
 * constructor sets up the schema, then the style set, then the sections and entries, because each
 * stage uses what the one before it made. The Add methods create nodes by the type numbers the
 * constructor registers (4, 5, 6 and 9), so those numbers must stay the same in both places. Two
 * free functions then extend a finished fixture. Both put attributes 41 and 42 on the entry type,
 * so one fixture takes only one of these extensions.
 */
#include "vkExportFixture.h"
#include "vkTestSchema.h"

#include "foundation/vkPaths.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkMask.h"
#include "model/vkOrder.h"
#include "model/vkReference.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"

namespace qtest
{
tcExportFixture::tcExportFixture(const tsExportFixtureOptions& o)
{
    // The data path is global to the process, so the old value is kept for the destructor to put
    // back. Fixtures whose lives overlap must end in reverse order: if A is made before B but
    // destroyed first, B's destructor puts back the path that A had set.
    m_sOldDataPath = g_sDataPath;
    g_sDataPath = QUARN_BIN_DIR;
    doc.CreateDoc(L"Vantor");
    tcDTD& dtd = *doc.GetDTD();
    tcElement* pDict = AddType(dtd, L"Dictionary", 1, NODE_DICTIONARY);
    // Number 3 gives the name "R3". The temporary string lives only until the call returns.
    for (unsigned id : {1u, 2u, 3u, 4u, 5u})
        AddAttr(pDict, id, ATTR_CDATA, (L"R" + std::to_wstring(id)).c_str());
    tcElement* pLang = AddType(dtd, L"Language", 2, NODE_SECTION);
    AddAttr(pLang, 1, ATTR_CDATA, L"Name");
    AddAttr(pLang, 2, ATTR_NDATA, L"Options");
    AddAttr(pLang, 4, ATTR_CDATA, L"AlphabetQuicklinks");

    // The list and its items take their IDs from the same source, at run time. Tests should
    // therefore use nNoun and nVerb and not fixed numbers. The labels below are keyed by the same
    // IDs, so the IDs have to be assigned first.
    pPOSList = new tcAttrList(L"POS");
    pPOSList->SetID(dtd.AssignListID());
    nNoun = dtd.AssignListID();
    nVerb = dtd.AssignListID();
    pPOSList->AddListItem(static_cast<int>(nNoun), L"noun", true);
    pPOSList->AddListItem(static_cast<int>(nVerb), L"verb", true);
    pShortLabels = new tcLabelSet;
    pShortLabels->SetName(L"Short");
    pShortLabels->AddLabel(nNoun, L"n.");
    pShortLabels->AddLabel(nVerb, L"v.");
    pPOSList->AddLabelSetLoad(pShortLabels);
    dtd.AddAttrListLoad(pPOSList);

    pEntryElement = AddType(dtd, L"Entry", 4, NODE_ENTRY);
    pLemma = AddAttr(pEntryElement, 1, ATTR_CDATA, L"LemmaSign");
    pHom = AddAttr(pEntryElement, 6, ATTR_NDATA, L"HomonymNumber");
    pIncomplete = AddAttr(pEntryElement, 8, ATTR_NDATA, L"Incomplete");
    pPOS = AddAttr(pEntryElement, 20, ATTR_LIST, L"POS");
    // Ties the attribute to the list, which is also where AddEntry looks up the part-of-speech
    // text it is given.
    pPOS->SetList(pPOSList);
    pSenseElement = AddType(dtd, L"Sense", 5, NODE_NODE, ELEMENTFLAG_PCDATA);
    pRefsElement = AddType(dtd, L"References", 6, NODE_REFERENCES);
    pSubentryElement = AddType(dtd, L"Subentry", 9, NODE_SUBENTRY);
    pSubHeadword = AddAttr(pSubentryElement, 30, ATTR_CDATA, L"Headword");
    // These rules need both types of each pair, so they follow all the AddType calls above. Senses
    // are allowed under entries and under subentries.
    pDict->AddChildElement(pLang, CHILD_ZEROORMORE, 0);
    pLang->AddChildElement(pEntryElement, CHILD_ZEROORMORE, 0);
    pEntryElement->AddChildElement(pSenseElement, CHILD_ZEROORMORE, 0);
    pEntryElement->AddChildElement(pSubentryElement, CHILD_ZEROORMORE, 0);
    pEntryElement->AddChildElement(pRefsElement, CHILD_ZEROORONE, 0);
    pSubentryElement->AddChildElement(pSenseElement, CHILD_ZEROORMORE, 0);
    if (o.bSmartRefs)
    {
        // The nesting is Entry, RefGroup, Ref. No member keeps these two types, so a test has to
        // get them from the schema by their numbers.
        tcElement* pGroup = AddType(dtd, L"RefGroup", 7500, NODE_NODE);
        AddAttr(pGroup, 7510, ATTR_CDATA, L"Type");
        tcElement* pRef = AddType(dtd, L"Ref", 7501, NODE_NODE);
        AddAttr(pRef, 7520, ATTR_CDATA, L"Target");
        AddAttr(pRef, 7521, ATTR_NDATA, L"HomNum");
        AddAttr(pRef, 7522, ATTR_CDATA, L"Senses");
        pEntryElement->AddChildElement(pGroup, CHILD_ZEROORMORE, 0);
        pGroup->AddChildElement(pRef, CHILD_ZEROORMORE, 0);
    }
    if (o.bRoles)
    {
        // Both reference roles select the entry headword, while the lemma-sign role selects the
        // subentry headword and not pLemma.
        doc.FindSpecial(SPECIAL_REFTARGET, true)->Select(pLemma);
        doc.FindSpecial(SPECIAL_REFDISPLAY, true)->Select(pLemma);
        doc.FindSpecial(SPECIAL_LEX_LEMMASIGN, true)->Select(pSubHeadword);
    }

    pStyles = new tcStyles(L"Fixture styles");
    auto* pEntryStyle = new tcStyleElement;
    pEntryStyle->pElement = pEntryElement;
    pEntryStyle->bParagraph = true;
    pStyles->AddStyle(pEntryStyle);
    auto* pSenseStyle = new tcStyleElement;
    pSenseStyle->pElement = pSenseElement;
    pStyles->AddStyle(pSenseStyle);
    auto* pLemmaStyle = new tcStyleAttribute;
    pLemmaStyle->pElement = pEntryElement;
    pLemmaStyle->pAttribute = pLemma;
    pLemmaStyle->nB = STYLE_ON;
    pStyles->AddStyle(pLemmaStyle);
    // Headword, homonym number and part of speech come first, then senses, subentries and
    // references. pIncomplete is given no place in this order.
    tcOrder* pOrder = pStyles->GetOrder();
    pOrder->AddElementOrderAttribute(pEntryElement, pLemma, true);
    pOrder->AddElementOrderAttribute(pEntryElement, pHom, true);
    pOrder->AddElementOrderAttribute(pEntryElement, pPOS, true);
    pOrder->AddElementOrderChild(pEntryElement, pSenseElement, true);
    pOrder->AddElementOrderChild(pEntryElement, pSubentryElement, true);
    pOrder->AddElementOrderChild(pEntryElement, pRefsElement, true);
    pOrder->AddElementOrderAttribute(pSubentryElement, pSubHeadword, true);
    pOrder->AddElementOrderChild(pSubentryElement, pSenseElement, true);
    pOrder->AddElementOrderPCDATA(pSenseElement, true);
    // The mask names its items by list item ID, so it needs nVerb from above. Of the default
    // entries, only bank 2 is a verb.
    auto* pMask = new tcMask;
    pMask->m_pList = pPOSList;
    pMask->m_aItems.push_back(static_cast<int32_t>(nVerb));
    pStyles->GetMasks()->AddMask(pMask);
    doc.AddStyleSet(pStyles);
    doc.SetCurrentStyleSet(0);
    // Sections are made with the document's first sort method.
    doc.SetupDefaultSorting();

    // The cast holds because type 1 was registered as NODE_DICTIONARY. The casts in the Add
    // methods depend in the same way on the node class given to AddType.
    pRoot = static_cast<tcDictionary*>(doc.AllocateElementByID(1, true, false));
    doc.SetDictionary(pRoot);
    pSection1 = pRoot->AddLanguage(L"English", 0);
    pSection2 = pRoot->AddLanguage(L"Arabic", LANG_RTL);
    // The sections took the default sort method when they were made, so it is removed here, before
    // the first entry goes in.
    if (!o.bSorting)
    {
        pSection1->SetSortMethod(nullptr);
        pSection2->SetSortMethod(nullptr);
    }
    // The schema, style set and both sections are complete at this point. BuildCheckFixture starts
    // from this state and adds its own apple, bank and cherry.
    if (!o.bEntries)
        return;
    tcEntry* pApple = AddEntry(pSection1, L"apple", 0, L"noun");
    AddSense(pApple, L"a round fruit");
    tcEntry* pBank1 = AddEntry(pSection1, L"bank", 1, L"noun");
    AddSense(pBank1, L"money");
    AddEntry(pSection1, L"bank", 2, L"verb");
    tcEntry* pCherry = AddEntry(pSection1, L"cherry");
    pCherry->SetIncomplete(true);
    // A reference stores the target's ID, so bank 1 must exist by now. It comes after the sense
    // among apple's children.
    AddReference(pApple, pBank1);
    AddEntry(pSection2, L"salaam");
}

// The document is torn down while the data path it was made with is still set; the path goes back
// last. Node, type and style pointers taken from the fixture must not be used after this.
tcExportFixture::~tcExportFixture()
{
    doc.DeleteDoc();
    doc.ClearDeleted();
    g_sDataPath = m_sOldDataPath;
}

// The values are set before the entry is inserted, so that a sorted section can place it by them.
// A homonym number of 0 and a null sPOS leave their attributes untouched. A given sPOS has to be a
// text of pPOSList, "noun" or "verb".
tcEntry* tcExportFixture::AddEntry(tcLanguage* pSection, const wchar_t* sLemma, int nHom, const wchar_t* sPOS)
{
    tcEntry* e = static_cast<tcEntry*>(doc.AllocateElementByID(4, true, false));
    e->SetLemmaSign(sLemma);
    if (nHom)
        e->SetHomNum(nHom);
    if (sPOS)
        e->SetAttributeListID(pPOS, pPOSList->FindByText(sPOS));
    pSection->InsertEntry(e);
    return e;
}

// The text becomes a child node of the sense, not an attribute. Senses are appended, so they stand
// in the order of the calls.
tcNode* tcExportFixture::AddSense(tcNode* pParent, const wchar_t* sText)
{
    tcNode* pSense = doc.AllocateElementByID(5, true, false);
    tcText* pText = static_cast<tcText*>(doc.AllocateTextNode());
    pText->SetText(sText);
    pSense->AddChildLast(pText);
    pParent->AddChildLast(pSense);
    return pSense;
}

// Each call makes a new references node, while the schema allows an entry at most one. For a
// second target, call AddRefEntry on the returned node, as BuildCheckFixture does for apple.
tcReferences* tcExportFixture::AddReference(tcEntry* pFrom, tcEntry* pTo)
{
    auto* pRefs = static_cast<tcReferences*>(doc.AllocateElementByID(6, true, false));
    pRefs->AddRefEntry(pTo->GetID(), 0);
    pFrom->AddChildLast(pRefs);
    return pRefs;
}

// The headword goes into attribute 30 of the subentry type, not into a lemma sign as for entries.
tcSubentry* tcExportFixture::AddSubentry(tcNode* pParent, const wchar_t* sHeadword)
{
    auto* pSub = static_cast<tcSubentry*>(doc.AllocateElementByID(9, true, false));
    pSub->SetAttributeS(pSubHeadword, sHeadword);
    pParent->AddChildLast(pSub);
    return pSub;
}

// Looks at the section's direct children only and returns the first exact match, or null. The
// homonym number must match too: with the default entries, "bank" without a number finds nothing,
// as the two banks have 1 and 2.
tcEntry* tcExportFixture::Find(tcLanguage* pSection, const wchar_t* sLemma, int nHom) const
{
    for (tcNode* p : pSection->GetChildren())
        if (p && p->IsKindOfClass(NODE_ENTRY))
        {
            auto* e = static_cast<tcEntry*>(p);
            if (std::wstring(e->GetLemmaSign()) == sLemma && e->GetHomNum() == nHom)
                return e;
        }
    return nullptr;
}

// Text-search additions ------------------------------------------------------

tsSearchFixtureParts tAddSearchFixtureParts(tcExportFixture& f)
{
    tsSearchFixtureParts parts;
    parts.pDefinition = AddAttr(f.pSenseElement, 40, ATTR_CDATA, L"Definition");
    parts.pNote = AddAttr(f.pEntryElement, 41, ATTR_CDATA, L"Note");
    parts.pChangedBy = AddAttr(f.pEntryElement, 42, ATTR_NDATA, L"ChangedBy", ATTRDEF_USERCHANGED);
    parts.pRemark = AddAttr(f.pEntryElement, 43, ATTR_CDATA, L"Remark");
    tcOrder* pOrder = f.pStyles->GetOrder();
    pOrder->AddElementOrderAttribute(f.pSenseElement, parts.pDefinition, true);
    pOrder->AddElementOrderAttribute(f.pEntryElement, parts.pNote, true);
    pOrder->AddElementOrderAttribute(f.pEntryElement, parts.pChangedBy, true);
    pOrder->AddElementOrderAttribute(f.pEntryElement, parts.pRemark, true);
    // The pair is the entry type's number and the number of the Remark attribute added above. The
    // second section gets no such pair.
    f.pSection1->m_aNotesDesc.emplace_back(4u, 43u);
    // The nodes made before get the new slots, as a schema edit gives them.
    std::vector<tcNode*> aNodes;
    f.pRoot->GetAllDescendants(aNodes);
    // Each node gets only the attributes its own type owns: a sense one, an entry three. Nodes of
    // other types are passed over.
    for (tcNode* p : aNodes)
        for (tcAttribute* a : {parts.pDefinition, parts.pNote, parts.pChangedBy, parts.pRemark})
            if (p->GetElement() == a->GetOwnerElement())
                p->AttributeAdded(a);
    // Apple already refers to bank 1, so the two now refer to each other. In a fixture without the
    // default entries this step and the next are skipped, and pErrorNode and pErrorText stay null.
    if (tcEntry* pBank1 = f.Find(f.pSection1, L"bank", 1))
        if (tcEntry* pApple = f.Find(f.pSection1, L"apple"))
            f.AddReference(pBank1, pApple);
    if (tcEntry* pCherry = f.Find(f.pSection1, L"cherry"))
    {
        parts.pErrorNode = f.doc.AllocateErrorNode();
        auto* pText = static_cast<tcText*>(f.doc.AllocateTextNode());
        pText->SetText(L"broken cherry text");
        parts.pErrorText = pText;
        parts.pErrorNode->AddChildLast(pText);
        pCherry->AddChildLast(parts.pErrorNode);
    }
    return parts;
}
}

// ---- The fixture of the check, pattern and operand filters ----
#include "model/vkUser.h"

namespace qtest
{
// Takes the type itself and not a number, so it also serves types that were added after the
// fixture was built.
tcNode* AddChildOfType(tcExportFixture& f, tcNode* pParent, tcElement* pElement)
{
    tcNode* p = f.doc.AllocateElement(pElement, true, false);
    pParent->AddChildLast(p);
    return p;
}

// Needs a fixture made with bEntries false. All schema changes come before the first entry, so the
// new nodes are made with the full set of attributes and need no AttributeAdded pass, unlike in
// tAddSearchFixtureParts.
void BuildCheckFixture(tcExportFixture& f, tsCheckFixture& c)
{
    tcDTD& dtd = *f.doc.GetDTD();
    c.pChangedBy = AddAttr(f.pEntryElement, 40, ATTR_NDATA, L"ChangedBy", ATTRDEF_USERCHANGED);
    c.pCreatedBy = AddAttr(f.pEntryElement, 41, ATTR_NDATA, L"CreatedBy", ATTRDEF_USERCREATED);
    c.pDomainList = new tcAttrList(L"Domain");
    c.pDomainList->SetID(dtd.AssignListID());
    c.nFood = dtd.AssignListID();
    c.nFinance = dtd.AssignListID();
    c.pDomainList->AddListItem(static_cast<int>(c.nFood), L"food", true);
    c.pDomainList->AddListItem(static_cast<int>(c.nFinance), L"finance", true);
    dtd.AddAttrListLoad(c.pDomainList);
    // The list is passed at creation here, so no SetList call follows. Values are added one by one
    // with AddAttributeListID, which is how apple comes to hold two.
    c.pTags = AddAttr(f.pEntryElement, 42, ATTR_LISTN, L"Tags", ATTRDEF_IMPLIED, nullptr, c.pDomainList);
    c.pDef = AddAttr(f.pSenseElement, 50, ATTR_CDATA, L"Def");
    c.pNote = AddAttr(f.pSenseElement, 51, ATTR_CDATA, L"Note");
    c.pDefinitionElement = AddType(dtd, L"Definition", 10, NODE_NODE, ELEMENTFLAG_PCDATA);
    c.pExampleElement = AddType(dtd, L"Example", 11, NODE_NODE);
    c.pSource = AddAttr(c.pExampleElement, 60, ATTR_CDATA, L"Source", ATTRDEF_REQUIRED);
    f.pSenseElement->AddChildElement(c.pDefinitionElement, CHILD_ZEROORMORE, 0);
    f.pSenseElement->AddChildElement(c.pExampleElement, CHILD_ZEROORMORE, 0);

    // The user stamps set below hold these IDs: 5 on apple and cherry, 7 on bank 1.
    f.doc.GetUserManager()->AddUserLoad(5, L"eva", L"", L"", L"");
    f.doc.GetUserManager()->AddUserLoad(7, L"max", L"", L"", L"");

    c.pNounsHidden = new tcStyles(L"Nouns hidden");
    auto* pMask = new tcMask;
    pMask->m_pList = f.pPOSList;
    pMask->m_aItems.push_back(static_cast<int32_t>(f.nNoun));
    c.pNounsHidden->GetMasks()->AddMask(pMask);
    // Nothing here makes this set current; a test that wants nouns masked has to select it.
    f.doc.AddStyleSet(c.pNounsHidden);

    c.pApple = f.AddEntry(f.pSection1, L"apple", 0, L"noun");
    c.pApple->SetAttributeI(c.pChangedBy, 5);
    c.pApple->AddAttributeListID(c.pTags, c.nFood);
    c.pApple->AddAttributeListID(c.pTags, c.nFinance);
    c.pAppleSense1 = AddChildOfType(f, c.pApple, f.pSenseElement);
    c.pAppleSense1->SetAttributeS(c.pDef, L"fruit");
    AddChildOfType(f, c.pAppleSense1, c.pDefinitionElement);
    AddChildOfType(f, c.pAppleSense1, c.pDefinitionElement);
    AddChildOfType(f, c.pAppleSense1, c.pExampleElement)->SetAttributeS(c.pSource, L"x");
    c.pAppleSense2 = AddChildOfType(f, c.pApple, f.pSenseElement);
    c.pAppleSense2->SetAttributeS(c.pDef, L"fruit");
    // Def and Note are equal on this sense, while the first sense has a Def but no Note.
    c.pAppleSense2->SetAttributeS(c.pNote, L"fruit");

    c.pBank1 = f.AddEntry(f.pSection1, L"bank", 1, L"noun");
    c.pBank1->SetAttributeI(c.pChangedBy, 7);
    c.pBank1->SetAttributeI(c.pCreatedBy, 5);
    c.pBank2 = f.AddEntry(f.pSection1, L"bank", 2, L"verb");
    c.pBank2Sense = AddChildOfType(f, c.pBank2, f.pSenseElement);
    AddChildOfType(f, c.pBank2Sense, c.pExampleElement);
    c.pCherry = f.AddEntry(f.pSection1, L"cherry");
    c.pCherry->SetAttributeI(c.pChangedBy, 5);
    c.pCherrySense = AddChildOfType(f, c.pCherry, f.pSenseElement);
    auto* pError = static_cast<tcErrorNode*>(f.doc.AllocateErrorNode());
    pError->SetErrorType(19);
    c.pCherrySense->AddChildLast(pError);
    c.pErrorNode = pError;
    c.pSalaam = f.AddEntry(f.pSection2, L"salaam");

    // References come last because they point both ways between entries, so every target must
    // already have its ID.
    c.pAppleRefs = f.AddReference(c.pApple, c.pBank1);
    c.pAppleRefs->AddRefEntry(c.pCherry->GetID(), 0);
    c.pBank1Refs = f.AddReference(c.pBank1, c.pApple);
    c.pCherryRefs = f.AddReference(c.pCherry, c.pBank2);
    // AddReference needs an existing target entry, so a target that is not in the document is
    // written directly as an ID.
    c.pCherryRefs->AddRefEntry(999999u, 0);
    c.pSalaamRefs = f.AddReference(c.pSalaam, c.pApple);
}
}
