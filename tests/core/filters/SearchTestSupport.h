// Small documents for the search-index and multi-document search tests: a
// termbase or dictionary with two sections, a translation memory and an
// XLIFF file, each built by hand.
#pragma once

#include "../../support/DocTestSupport.h"

#include "filters/vkSearchIndex.h"
#include "model/vkNodeHelpers.h"
#include "model/vkSpecialType.h"
#include "model/vkTextNode.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace qsearch
{
// The document test schema plus: Entry attribute 8 "Incomplete"; element 7
// "Subentry" (headword 1) inside entries; TE text 1 as the term attribute;
// TE attribute 2 "Note" (text) and 3 "Script" (Lua).
struct tcTermbase : qdoc::tcTestDoc
{
    tcLanguage* A = nullptr;
    tcLanguage* B = nullptr;
    tcAttribute* pTerm = nullptr;
    tcAttribute* pNote = nullptr;
    tcAttribute* pScript = nullptr;
    tcAttribute* pSubHead = nullptr;

    tcTermbase()
    {
        using namespace qnode;
        tcDTD& dtd = *doc.GetDTD();
        tcElement* pEntry = dtd.GetElementByID(4);
        AddAttr(pEntry, 8, ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Incomplete");
        tcElement* pSub = AddType(dtd, L"Subentry", 7, NODE_SUBENTRY);
        pSubHead = AddAttr(pSub, 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"LemmaSign");
        pEntry->AddChildElement(pSub, CHILD_ZEROORMORE, 0);
        tcElement* pTE = dtd.GetElementByID(8);
        pTerm = pTE->FindAttributeByID(1);
        pNote = AddAttr(pTE, 2, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Note");
        pScript = AddAttr(pTE, 3, ATTR_LUASCRIPT, ATTRDEF_IMPLIED, nullptr, nullptr, L"Script");
        doc.FindSpecial(SPECIAL_TERM_TERM, true)->Select(pTerm);
        A = pRoot->AddLanguage(L"A", 0);
        B = pRoot->AddLanguage(L"B", 0);
    }

    // An entry with one sense holding a TE per term, inserted in order.
    tcEntry* Add(tcLanguage* s, const wchar_t* sLemma, std::initializer_list<const wchar_t*> aTerms = {})
    {
        tcEntry* e = Make(sLemma, aTerms);
        s->InsertEntry(e);
        return e;
    }
    tcEntry* Make(const wchar_t* sLemma, std::initializer_list<const wchar_t*> aTerms = {})
    {
        tcEntry* e = Entry(sLemma);
        tcNode* pSense = doc.AllocateElementByID(5, true, false);
        e->AddChildLast(pSense);
        for (const wchar_t* sTerm : aTerms)
            pSense->AddChildLast(TE(sTerm));
        return e;
    }
    tcNode* TE(const wchar_t* sTerm)
    {
        tcNode* p = doc.AllocateElementByID(8, true, false);
        p->SetAttributeS(pTerm, sTerm);
        return p;
    }
    tcNode* Sub(tcEntry* e, const wchar_t* sHead)
    {
        tcNode* p = doc.AllocateElementByID(7, true, false);
        p->SetAttributeS(pSubHead, sHead);
        e->AddChildLast(p);
        return p;
    }
};

// Text content for elements.
inline tcText* Text(const wchar_t* s)
{
    auto* t = new tcText;
    t->SetText(s);
    return t;
}

// A translation memory: section { tmx { body { tu { tuv xml:lang { seg } ... } ... } } }.
struct tcTMX
{
    qdoc::tcDataPathScope path;
    tcDocument doc;
    tcDictionary* pRoot = nullptr;
    tcLanguage* pSection = nullptr;
    tcNode* pBody = nullptr;
    tcAttribute* pLang = nullptr;

    explicit tcTMX(const wchar_t* sLangName = L"xml:lang")
    {
        using namespace qnode;
        doc.CreateDoc(L"TMX");
        tcDTD& dtd = *doc.GetDTD();
        tcElement* pRootT = AddType(dtd, L"Dictionary", 1, NODE_DICTIONARY);
        tcElement* pSectionT = AddType(dtd, L"Language", 2, NODE_SECTION);
        AddAttr(pSectionT, 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Name");
        pRootT->AddChildElement(pSectionT, CHILD_ZEROORMORE, 0);
        AddType(dtd, L"tmx", 10);
        AddType(dtd, L"body", 11);
        AddType(dtd, L"tu", 12);
        tcElement* pTUV = AddType(dtd, L"tuv", 13);
        pLang = AddAttr(pTUV, 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, sLangName);
        AddType(dtd, L"seg", 14)->SetAllowPCDATA(true);
        doc.SetupDefaultSorting();
        pRoot = static_cast<tcDictionary*>(doc.AllocateElementByID(1, true, false));
        doc.SetDictionary(pRoot);
        pSection = pRoot->AddLanguage(L"TM", 0);
        tcNode* pTmx = doc.AllocateElementByID(10, true, false);
        pSection->AddChildLast(pTmx);
        pBody = doc.AllocateElementByID(11, true, false);
        pTmx->AddChildLast(pBody);
    }
    ~tcTMX()
    {
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    // A unit of (language, segment) pairs; a pair may hold several
    // segments separated by "|".
    tcNode* Unit(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> aVariants, bool bAttach = true)
    {
        tcNode* pTU = doc.AllocateElementByID(12, true, false);
        for (const auto& v : aVariants)
        {
            tcNode* pTUV = doc.AllocateElementByID(13, true, false);
            pTUV->SetAttributeS(pLang, v.first);
            std::wstring s = v.second;
            size_t uStart = 0;
            while (true)
            {
                const size_t uBar = s.find(L'|', uStart);
                tcNode* pSeg = doc.AllocateElementByID(14, true, false);
                pSeg->AddChildLast(Text(s.substr(uStart, uBar - uStart).c_str()));
                pTUV->AddChildLast(pSeg);
                if (uBar == std::wstring::npos)
                    break;
                uStart = uBar + 1;
            }
            pTU->AddChildLast(pTUV);
        }
        if (bAttach)
            pBody->AddChildLast(pTU);
        return pTU;
    }
};

// Hooks the manager for the scope; indexes of the scope's documents are
// destroyed before the documents go.
struct tcManagerScope
{
    std::vector<tcDocument*> aDocs;
    tcManagerScope() { g_SearchIndexManager.InitSearchIndexManager(); }
    ~tcManagerScope()
    {
        g_SearchIndexManager.DoneSearchIndexManager();
        g_bUseSearchIndex = false;
    }
    void Index(tcDocument& doc)
    {
        g_SearchIndexManager.InitSearchIndexes(&doc);
        aDocs.push_back(&doc);
    }
};

// Brings the index up to date and compares it with one made afresh.
inline void ExpectSameAsFresh(tcSearchIndex* pIndex)
{
    ASSERT_NE(pIndex, nullptr);
    pIndex->UpdateDirties();
    tcSearchIndex fresh(pIndex->m_pDoc, pIndex->m_pSection);
    fresh.GenerateIndex();
    EXPECT_EQ(pIndex->GetContents(), fresh.GetContents());
    EXPECT_EQ(pIndex->GetNumEntries(), fresh.GetNumEntries());
    EXPECT_TRUE(pIndex->m_setNewEntries.empty());
    EXPECT_TRUE(pIndex->m_setDirtyEntries.empty());
}
}
