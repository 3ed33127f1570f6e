// A small dictionary for the error-check tests: entries with a text note,
// a list value and change stamps, senses with translation equivalents
// (the section's translation field) and a definition element type 10;
// entries are stamped when made.
#pragma once

#include "../../support/DocTestSupport.h"

#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkDictionary.h"
#include "model/vkEntity.h"
#include "model/vkLanguage.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkTextNode.h"

#include <cwchar>

namespace qerrcheck
{
// Builds a document whose DTD is extended at run time, and offers short calls that hang entries,
// child elements and text into it. The constructor first adds the list, attributes and the
// definition type, then the styles and the two sections, so the helpers can rely on all pointers
// being set. Nodes are appended to the tree and returned as plain pointers for a test to change
// further.
struct tcCheckDoc
{
    // Must stay the first member: the pointers below are initialised from it in the order of
    // declaration.
    qdoc::tcTestDoc d{true};
    tcDTD* pDTD = d.doc.GetDTD();
    tcElement* pEntryType = pDTD->GetElementByID(4);
    tcElement* pSenseType = pDTD->GetElementByID(5);
    tcElement* pTEType = pDTD->GetElementByID(8);
    tcElement* pDefType = nullptr;
    tcAttribute* pNotes = nullptr;
    tcAttribute* pFixed = nullptr;
    tcAttribute* pTags = nullptr;
    tcAttribute* pRef = nullptr;
    tcAttribute* pTE = nullptr;
    tcAttribute* pChanged = nullptr;
    tcAttribute* pDef = nullptr;
    tcLanguage* pSection = nullptr;
    tcLanguage* pOther = nullptr;

    tcCheckDoc()
    {
        pNotes = pEntryType->FindAttributeByID(7);
        auto* pList = new tcAttrList(L"Tags");
        pList->SetID(pDTD->AssignListID());
        // Contains "&b;", which has the shape of an entity reference inside an ordinary list
        // value.
        pList->AddListItem(1, L"a&b;c", true);
        pList->AddListItem(2, L"plain", true);
        pDTD->AddAttrListLoad(pList);
        // The fixed value has leading and doubled spaces, so a check that trims or joins spaces
        // gives a different text.
        pFixed = qnode::AddAttr(pEntryType, 20, ATTR_CDATA, ATTRDEF_FIXED, L"  fixed  text", nullptr, L"Fixed");
        pTags = qnode::AddAttr(pEntryType, 21, ATTR_LISTN, ATTRDEF_IMPLIED, nullptr, pList, L"Tags");
        pRef = qnode::AddAttr(pEntryType, 22, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Ref");
        pChanged = qnode::AddAttr(pEntryType, 23, ATTR_CDATA, ATTRDEF_DATECHANGED, nullptr, nullptr, L"Modified");
        pTE = pTEType->FindAttributeByID(1);
        pDefType = qnode::AddType(*pDTD, L"Definition", 10);
        pDef = qnode::AddAttr(pDefType, 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Text");
        // A sense can hold one definition at most.
        pSenseType->AddChildElement(pDefType, CHILD_ZEROORONE, 0);
        auto* pStyles = new tcStyles(L"Check styles");
        d.doc.AddStyleSet(pStyles);
        tCreateDefaultStyles(&d.doc, pStyles);
        pSection = d.pRoot->AddLanguage(L"English", 0);
        pOther = d.pRoot->AddLanguage(L"French", 0);
    }
    // Without a section given the entry goes into the English one; pass pOther for the French one.
    tcEntry* Entry(const wchar_t* sLemma, tcLanguage* pIn = nullptr)
    {
        tcEntry* p = d.Entry(sLemma);
        (pIn ? pIn : pSection)->AddChildLast(p);
        return p;
    }
    // The type has to be in the DTD under this number, such as 8 for an equivalent or 10 for a
    // definition.
    tcNode* Child(tcNode* pParent, unsigned uType)
    {
        tcNode* p = d.doc.AllocateElementByID(uType, true, false);
        pParent->AddChildLast(p);
        return p;
    }
    tcNode* TE(tcNode* pSense, const wchar_t* sText)
    {
        tcNode* p = Child(pSense, 8);
        p->SetAttributeS(pTE, sText);
        return p;
    }
    tcNode* Text(tcNode* pParent, const wchar_t* s)
    {
        // A text node has no element type, so it is made directly and not through the document.
        // The length is counted without the closing null.
        tcNode* p = new tcText(s, static_cast<unsigned>(std::wcslen(s)));
        pParent->AddChildLast(p);
        return p;
    }
};
} // namespace qerrcheck
