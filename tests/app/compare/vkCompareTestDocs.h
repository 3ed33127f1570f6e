// Two small documents for the compare tests, built with the same allocation
// sequence so that equal steps give equal node IDs on both sides.
#pragma once

#include "../../support/DocTestSupport.h"

#include "compare/vkCompareEngine.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkReference.h"
#include "model/vkSpecialType.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkTextNode.h"

#include <string>
#include <vector>

namespace qcmptest
{
// Element types and attributes are looked up by these numbers. Tests that extend the DTD pick
// further ones, such as 32 and 33 for types or 50, 51 and 60 for attributes, so a new value here
// must not collide with them.
enum : unsigned
{
    ID_REFS = 30,
    ID_TERM = 31,
    ATTR_TERM = 40,
    ATTR_TERM2 = 41,
    ATTR_SENSENUM = 42,
};

// The pointers lead into this document's own DTD and tree. Attributes of one tcCmpDoc therefore go
// with nodes of the same one, even where the other side has an equal type.
struct tcCmpDoc
{
    qdoc::tcTestDoc d;
    tcLanguage* pSection = nullptr;
    tcElement* pTermType = nullptr;
    tcAttribute* pTermAttr = nullptr;
    tcAttribute* pTermAttr2 = nullptr;

    // bTermbase also selects the term attributes for the special type of terms. With
    // bSecondTermAttr false, pTermAttr2 stays null, which is why each use of it is checked first.
    explicit tcCmpDoc(bool bTermbase = false, bool bSecondTermAttr = true)
    {
        tcDTD& dtd = *d.doc.GetDTD();
        tcElement* pEntry = dtd.GetElementByID(4);
        tcElement* pSense = dtd.GetElementByID(5);
        pSense->SetFlags(pSense->GetFlags() | ELEMENTFLAG_PCDATA);
        qnode::AddAttr(pSense, ATTR_SENSENUM, ATTR_NDATA, ATTRDEF_AUTONUMBER, nullptr, nullptr, L"n");
        // A sense may hold further senses, so tests can build nested ones.
        pSense->AddChildElement(pSense, CHILD_ZEROORMORE, 0);
        tcElement* pRefs = qnode::AddType(dtd, L"Refs", ID_REFS, NODE_REFERENCES);
        pEntry->AddChildElement(pRefs, CHILD_ZEROORONE, 0);
        pTermType = qnode::AddType(dtd, L"Term", ID_TERM);
        pTermAttr = qnode::AddAttr(pTermType, ATTR_TERM, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Term");
        if (bSecondTermAttr)
            pTermAttr2 = qnode::AddAttr(pTermType, ATTR_TERM2, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Abbr");
        pEntry->AddChildElement(pTermType, CHILD_ZEROORMORE, 0);
        if (bTermbase)
        {
            d.doc.FindSpecial(SPECIAL_TERM_LANGUAGE, true);
            tcSpecialType* pTerms = d.doc.FindSpecial(SPECIAL_TERM_TERM, true);
            pTerms->Select(pTermAttr);
            if (pTermAttr2)
                pTerms->Select(pTermAttr2);
        }
        tcStyles* pStyles = new tcStyles(L"Default styles");
        d.doc.AddStyleSet(pStyles);
        tCreateDefaultStyles(&d.doc, pStyles);
        d.doc.SetCurrentStyleSet(0);
        pSection = d.pRoot->AddLanguage(L"English", 0);
    }
    // Entries in the section's sorted order.
    std::vector<tcEntry*> Add(const std::vector<std::wstring>& aLemmas)
    {
        // All entries are allocated in the order of aLemmas before they are inserted together, so
        // that order decides their IDs. Callers pick entries by index, as Standard does with aR[1]
        // for "c".
        std::vector<tcEntry*> a;
        for (const std::wstring& s : aLemmas)
            a.push_back(d.Entry(s.c_str()));
        pSection->InsertEntries(a);
        return a;
    }
    // An entry appended as it stands, whatever the sort says.
    tcEntry* Append(const wchar_t* sLemma)
    {
        tcEntry* e = d.Entry(sLemma);
        pSection->AddChildLast(e);
        return e;
    }
    // Takes a type ID, so it also serves types that a test has added to this document's DTD. The
    // new node becomes the last child.
    tcNode* Node(tcNode* pParent, unsigned uType)
    {
        tcNode* p = d.doc.AllocateElementByID(uType, true, false);
        pParent->AddChildLast(p);
        return p;
    }
    // An abbreviation is dropped silently if the document was built without the second term
    // attribute.
    tcNode* Term(tcEntry* e, const wchar_t* sTerm, const wchar_t* sAbbr = nullptr)
    {
        tcNode* p = Node(e, ID_TERM);
        p->SetAttributeS(pTermAttr, sTerm);
        if (sAbbr && pTermAttr2)
            p->SetAttributeS(pTermAttr2, sAbbr);
        return p;
    }
    tcText* Text(tcNode* pParent, const wchar_t* s)
    {
        tcText* t = static_cast<tcText*>(d.doc.AllocateTextNode());
        t->SetText(s);
        pParent->AddChildLast(t);
        return t;
    }
    // A list attribute "Status" (approved, draft) on the term type.
    tcAttribute* AddStatusAttr()
    {
        // The item IDs 7 and 9 differ from the positions 0 and 1, so mixing up the two shows in a
        // test.
        tcAttribute* pAttr = qnode::AddAttr(pTermType, 60, ATTR_LIST, ATTRDEF_IMPLIED, nullptr, nullptr, L"Status");
        auto* pList = new tcAttrList(L"Status");
        pList->AddListItem(7, L"approved", true);
        pList->AddListItem(9, L"draft", true);
        d.doc.GetDTD()->AddAttrList(pList);
        pAttr->SetList(pList);
        return pAttr;
    }
};

// "-a" only in the current document, "+d" only in the other, "=b" a
// same pair, "!b" a different pair.
inline std::vector<std::wstring> Describe(const tcCompareEngine& e)
{
    std::vector<std::wstring> a;
    for (const tsCompareItem* p : e.m_apCompareItems)
    {
        auto lemma = [](tcNode* n) { return std::wstring(static_cast<tcEntry*>(n)->GetLemmaSign()); };
        // nResult is read only when both sides exist. The last branch relies on an item having at
        // least one side, since it uses pRight unchecked.
        if (p->pLeft && p->pRight)
            a.push_back((p->nResult == 0 ? L"=" : L"!") + lemma(p->pLeft));
        else if (p->pLeft)
            a.push_back(L"-" + lemma(p->pLeft));
        else
            a.push_back(L"+" + lemma(p->pRight));
    }
    return a;
}

// The engine gets bare addresses, so both documents must outlive its use of them. Section 0 is the
// one the constructor of tcCmpDoc adds.
inline void Attach(tcCompareEngine& e, tcCmpDoc& L, tcCmpDoc& R)
{
    e.m_pDocLeft = &L.d.doc;
    e.m_pDocRight = &R.d.doc;
    e.m_nSectionLeft = e.m_nSectionRight = 0;
}

// The search goes on one character after each hit, so overlapping hits count: "aa" occurs twice in
// "aaa".
inline size_t Count(const std::string& s, const std::string& sPart)
{
    size_t n = 0;
    for (size_t p = s.find(sPart); p != std::string::npos; p = s.find(sPart, p + 1))
        ++n;
    return n;
}
}
