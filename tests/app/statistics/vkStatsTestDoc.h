// A small two-section document for the statistics tests: entries with a
// text attribute and a multi-list over one list, senses, translation
// equivalents and a references type.
#pragma once

#include "../../support/DocTestSupport.h"

#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkDictionary.h"
#include "model/vkEntity.h"
#include "model/vkLanguage.h"
#include "model/vkReference.h"
#include "model/vkTextNode.h"
#include "statistics/vkStatsCalc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qstatstest
{
// Builds a small document in memory and gives the tests short ways to fill it and look up results.
// The constructor extends the DTD and adds the sections, the node helpers hang content beneath
// them, and RunStats passes the root to statsCalc and hands back what that filled in. Index and
// Position turn an attribute or a type ID into the positions at which results are read. The
// pointers lead into the document held by d, so they end with the struct.
struct tcStatsDoc
{
    // Stays ahead of pDTD, whose initialiser reads d.doc: members are initialised in the order of
    // their declaration.
    qdoc::tcTestDoc d{true};
    tcDTD* pDTD = d.doc.GetDTD();
    tcAttrList* pList = nullptr;
    tcAttribute* pPOS = nullptr;   // entry, text with the list
    tcAttribute* pTags = nullptr;  // entry, multi-list
    tcElement* pEntryType = nullptr;
    tcElement* pRefsType = nullptr;
    tcLanguage* pEnglish = nullptr;
    tcLanguage* pFrench = nullptr;

    // With false, pFrench stays null and must not be passed to Entry.
    explicit tcStatsDoc(bool bTwoSections = true)
    {
        pList = new tcAttrList(L"POS");
        pList->SetID(7);
        pList->AddListItem(1, L"noun", true);
        pList->AddListItem(2, L"verb", true);
        pDTD->AddAttrListLoad(pList);
        pEntryType = pDTD->GetElementByID(4);
        pPOS = qnode::AddAttr(pEntryType, 20, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, pList, L"pos");
        pTags = qnode::AddAttr(pEntryType, 21, ATTR_LISTN, ATTRDEF_IMPLIED, nullptr, pList, L"tags");
        pRefsType = qnode::AddType(*pDTD, L"Refs", 30, NODE_REFERENCES);
        pEntryType->AddChildElement(pDTD->GetElementByID(8), CHILD_ZEROORONE, 0);
        pEnglish = d.pRoot->AddLanguage(L"English", 0);
        if (bTwoSections)
            pFrench = d.pRoot->AddLanguage(L"French", 0);
    }
    tcEntry* Entry(tcLanguage* pSection, const wchar_t* sLemma)
    {
        tcEntry* p = d.Entry(sLemma);
        pSection->AddChildLast(p);
        return p;
    }
    tcNode* Child(tcNode* pParent, unsigned uType)
    {
        tcNode* p = d.doc.AllocateElementByID(uType, true, false);
        pParent->AddChildLast(p);
        return p;
    }
    tcNode* Text(tcNode* pParent, const wchar_t* s)
    {
        // The length leaves out the terminating zero. s must not be null, as wcslen reads it.
        tcNode* p = new tcText(s, static_cast<unsigned>(wcslen(s)));
        pParent->AddChildLast(p);
        return p;
    }
    // Gives null when no record has that type. The pointer leads into a, so it is lost once the
    // vector reallocates.
    tsElementStats* Record(std::vector<tsElementStats>& a, unsigned uID)
    {
        for (tsElementStats& r : a)
            if (r.pElement && r.pElement->GetID() == uID)
                return &r;
        return nullptr;
    }
    // An attribute that its owner does not list gives the attribute count, one past the last
    // index.
    size_t Index(tcAttribute* pAttr)
    {
        tcElement* e = pAttr->GetOwnerElement();
        for (unsigned i = 0; i < e->GetNumAttributes(); ++i)
            if (e->GetAttribute(static_cast<int>(i)) == pAttr)
                return i;
        return e->GetNumAttributes();
    }
    // The position of the record of that type, as aChild indexes it.
    size_t Position(std::vector<tsElementStats>& a, unsigned uID)
    {
        // Records without an element are passed over but still take up a position.
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].pElement && a[i].pElement->GetID() == uID)
                return i;
        return a.size();
    }
};

// One statsCalc run with its results.
struct tsRun
{
    tsStatsData stats;
    std::vector<tsElementStats> elements;
    unsigned nScope = 0;
    unsigned nDoc = 0;
};

inline tsRun RunStats(tcStatsDoc& t, tcNode* pSubtree, tcNode* pSection, bool bFull = true)
{
    tsRun r;
    statsCalc(t.d.pRoot, pSubtree, pSection, &r.stats, &r.elements, bFull, &r.nScope, &r.nDoc);
    return r;
}

inline std::vector<std::pair<int, int>> Pairs(const tcLSMap& m)
{
    std::vector<std::pair<int, int>> a;
    // Keys and values are parallel arrays: keys {1, 2} with values {5, 0} give (1, 5) and (2, 0).
    for (size_t i = 0; i < m.m_aKeys.size(); ++i)
        a.emplace_back(m.m_aKeys[i], m.m_aValues[i]);
    return a;
}
} // namespace qstatstest
