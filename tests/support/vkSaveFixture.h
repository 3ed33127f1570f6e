// A small termbase for the saving and export tests: a schema with texts,
// integers, lists, multi-lists and defaults, senses with cross-references,
// mixed text, two sections, two users, styles and a block; and the open
// of a database document through every loading step.
#pragma once

#include "database/vkODBC.h"

#include "foundation/vkGUID.h"
#include "io/vkKelvoniBlocks.h"
#include "io/vkKelvoniFile.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEntity.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeCompare.h"
#include "model/vkReference.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkTextNode.h"
#include "model/vkUser.h"

#include "vkDbDocumentFixture.h"
#include "vkNativeLoad.h"
#include "vkTestSchema.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qsave
{
enum
{
    T_SENSE = 10,
    T_EXAMPLE = 11,
    T_REFS = 6,
    A_STATUS = 20,
    A_SUBJECT = 21,
    A_LEVEL = 22,
    A_NOTE = 23,
    A_DEF = 30,
    A_SLEVEL = 31
};

// The termbase; the document is made in memory and owned here.
class tcSaveTermbase
{
public:
    tcSaveTermbase()
    {
        using qtest::AddAttr;
        using qtest::AddType;
        doc.CreateDoc(L"Terminology");
        tcDTD& dtd = *doc.GetDTD();
        tcElement* pRoot = AddType(dtd, L"Dictionary", 1, NODE_DICTIONARY);
        const wchar_t* aRootNames[] = {L"Name", L"Description", L"CreatedBy", L"Copyright", L"URL"};
        for (unsigned i = 1; i <= 5; ++i)
            AddAttr(pRoot, i, ATTR_CDATA, aRootNames[i - 1]);
        tcElement* pLang = AddType(dtd, L"Language", 2, NODE_SECTION);
        AddAttr(pLang, 1, ATTR_CDATA, L"Name");
        AddAttr(pLang, 2, ATTR_NDATA, L"Options");
        AddAttr(pLang, 4, ATTR_CDATA, L"AlphabetQuicklinks");
        pEntry = AddType(dtd, L"Entry", 4, NODE_ENTRY);
        AddAttr(pEntry, 1, ATTR_CDATA, L"LemmaSign");
        AddAttr(pEntry, 6, ATTR_NDATA, L"HomonymNumber");
        AddAttr(pEntry, 8, ATTR_NDATA, L"Incomplete");
        pStatus = NewList(dtd, L"Status", {{1, L"Approved"}, {2, L"Draft"}});
        pSubject = NewList(dtd, L"Subject", {{1, L"Law"}, {2, L"Botany"}, {3, L"Zoology"}});
        AddAttr(pEntry, A_STATUS, ATTR_LIST, L"Status", ATTRDEF_IMPLIED, nullptr, pStatus);
        AddAttr(pEntry, A_SUBJECT, ATTR_LISTN, L"Subject", ATTRDEF_IMPLIED, nullptr, pSubject);
        AddAttr(pEntry, A_LEVEL, ATTR_NDATA, L"Level", ATTRDEF_VALUE, L"5");
        AddAttr(pEntry, A_NOTE, ATTR_CDATA, L"Note", ATTRDEF_VALUE, L"none");
        pSense = AddType(dtd, L"Sense", T_SENSE, NODE_NODE);
        AddAttr(pSense, A_DEF, ATTR_CDATA, L"Definition");
        AddAttr(pSense, A_SLEVEL, ATTR_NDATA, L"Level", ATTRDEF_VALUE, L"5");
        pExample = AddType(dtd, L"Example", T_EXAMPLE, NODE_NODE);
        pRefs = AddType(dtd, L"References", T_REFS, NODE_REFERENCES);
        pRoot->AddChildElement(pLang, CHILD_ZEROORMORE, 0);
        pLang->AddChildElement(pEntry, CHILD_ZEROORMORE, 0);
        pEntry->AddChildElement(pSense, CHILD_ZEROORMORE, 0);
        pSense->AddChildElement(pExample, CHILD_ZEROORMORE, 0);
        pSense->AddChildElement(pRefs, CHILD_ZEROORMORE, 0);
        dtd.AddCrossRefType(new tcRefType(1, L"See"));
        dtd.AddCrossRefType(new tcRefType(2, L"Compare"));
        auto* pLabels = new tcRefLabelSet();
        pLabels->SetName(L"English");
        pLabels->AddLabel(1, L"see", L"see");
        pLabels->AddLabel(2, L"compare", L"compare");
        dtd.AddRefLabelSet(pLabels);
        auto* pLabelSet = new tcLabelSet;
        pLabelSet->SetName(L"German");
        pLabelSet->AddLabel(1, L"Recht");
        pLabelSet->AddLabel(2, L"Botanik");
        pLabelSet->AddLabel(3, L"Zoologie");
        pSubject->AddLabelSet(pLabelSet);
        tcStyles* pStyles = new tcStyles(L"Default styles");
        doc.AddStyleSet(pStyles);
        tCreateDefaultStyles(&doc, pStyles);
        doc.SetCurrentStyleSet(0);
        doc.SetupDefaultSorting();
        const unsigned char aBlock[] = {1, 2, 3, 250, 0, 7};
        doc.SetBlock(tStringToGUID(L"0123456789ABCDEF0123456789ABCDEF"), 3, L"Extra", aBlock, sizeof aBlock);
        pDict = static_cast<tcDictionary*>(doc.AllocateElementByID(1, true, false));
        doc.SetDictionary(pDict);
        pDict->SetAttributeSByID(1, L"Saved <test> base");
        pDict->SetAttributeSByID(3, L"Ann");
        pEnglish = pDict->AddLanguage(L"English", 0);
        pGerman = pDict->AddLanguage(L"Deutsch", 0);
        tcUserManager* pUsers = doc.GetUserManager();
        pUsers->AddUser(L"ann", qtest::DbFixturePassword(), L"Ann", L"admin", nullptr);
        pUsers->AddUser(L"bob", L"pw2", L"Bob", L"", nullptr);
        pUsers->SetEnabled(true);

        tcEntry* a = AddEntry(pEnglish, L"apple", L"Approved", L"1,3");
        tcEntry* b = AddEntry(pEnglish, L"bank", L"Draft", L"");
        b->SetHomNum(2);
        // 0 against a default of 5: written, so that it reloads as 0.
        b->SetAttributeIByID(A_LEVEL, 0);
        // An empty note against the default "none".
        b->SetAttributeSByID(A_NOTE, L"");
        tcNode* s1 = AddSense(a, L"a fruit");
        tcNode* s2 = AddSense(a, L"a tree \"Malus\" & co");
        AddSense(a, L"");
        // 0 against the default 5 is kept; the default itself is left out.
        s1->SetAttributeIByID(A_SLEVEL, 0);
        tcNode* ex = Add(s1, T_EXAMPLE);
        tcNode* t = doc.AllocateTextNode();
        static_cast<tcText*>(t)->SetText(L"An apple a day");
        ex->AddChildLast(t);
        tcNode* bs = AddSense(b, L"money");
        auto* r = static_cast<tcReferences*>(Add(s2, T_REFS));
        r->AddRefEntry(b->GetID(), 1);
        r->AddRefSense(b->GetID(), bs->GetID(), 1);
        AddEntry(pEnglish, L"", nullptr, L"");
        tcEntry* g = AddEntry(pGerman, L"Apfel", L"Approved", L"2");
        auto* r2 = static_cast<tcReferences*>(Add(AddSense(g, L"Frucht"), T_REFS));
        r2->AddRefEntry(a->GetID(), 2);
        r2->AddRefEntry(b->GetID(), 1);
        (void)s2;
    }
    ~tcSaveTermbase()
    {
        doc.DeleteDoc();
        doc.ClearDeleted();
    }

    tcAttrList* NewList(tcDTD& dtd, const wchar_t* sName, std::initializer_list<std::pair<int, const wchar_t*>> a)
    {
        auto* p = new tcAttrList(sName);
        p->SetID(dtd.AssignListID());
        for (const auto& i : a)
            p->AddListItem(i.first, i.second, true);
        dtd.AddAttrListLoad(p);
        return p;
    }
    tcEntry* AddEntry(tcLanguage* pLang, const wchar_t* sLemma, const wchar_t* sStatus, const wchar_t* sSubjects)
    {
        tcEntry* e = static_cast<tcEntry*>(doc.AllocateElementByID(4, true, false));
        e->SetLemmaSign(sLemma);
        if (sStatus)
            e->SetAttributeDeprecatedByString(pEntry->FindAttributeByID(A_STATUS), sStatus, false, L",");
        if (sSubjects && *sSubjects)
            e->SetAttributeRawByString(pEntry->FindAttributeByID(A_SUBJECT), sSubjects, false, L",");
        pLang->InsertEntry(e);
        return e;
    }
    tcNode* Add(tcNode* pParent, unsigned nType)
    {
        tcNode* p = doc.AllocateElementByID(nType, true, false);
        pParent->AddChildLast(p);
        return p;
    }
    tcNode* AddSense(tcNode* pEntryNode, const wchar_t* sDef)
    {
        tcNode* p = Add(pEntryNode, T_SENSE);
        if (*sDef)
            p->SetAttributeSByID(A_DEF, sDef);
        return p;
    }

    tcDocument doc;
    tcDictionary* pDict = nullptr;
    tcLanguage* pEnglish = nullptr;
    tcLanguage* pGerman = nullptr;
    tcElement* pEntry = nullptr;
    tcElement* pSense = nullptr;
    tcElement* pExample = nullptr;
    tcElement* pRefs = nullptr;
    tcAttrList* pStatus = nullptr;
    tcAttrList* pSubject = nullptr;
};

// Opens a database document through every step and loads every entry;
// false with the load errors in *pWhy.
inline bool OpenAll(tcODBC& s, tcDocument& doc, const std::wstring& sSource, const wchar_t* sUser,
                    const wchar_t* sPassword, std::string* pWhy)
{
    s.SetDoc(&doc);
    s.m_nNumThreads = 0;
    s.SetAuthCredentials(sUser, sPassword);
    auto fErrors = [&] {
        std::string r;
        for (const auto& e : s.GetLoadErrors())
            r += qtest::Narrow(std::wstring(e)) + "\n";
        return r;
    };
    if (s.OpenDatasource(sSource.c_str()) != 1)
    {
        *pWhy = "OpenDatasource failed: " + fErrors();
        return false;
    }
    std::vector<wchar_t> aBuffer(8192, 0);
    int nPercent = 0;
    int n = 1;
    for (int i = 0; i < 40 && n > 0; ++i)
        n = s.LoadDictionary(nPercent, aBuffer.data());
    if (n != 0)
    {
        *pWhy = "LoadDictionary ended with " + std::to_string(n) + ": " + fErrors();
        return false;
    }
    s.AttachDoc(&doc);
    bool bCancelled = false, bInvalidated = false;
    if (!s.LoadAll(nullptr, false, nullptr, bCancelled, bInvalidated))
    {
        *pWhy = "LoadAll failed: " + fErrors();
        return false;
    }
    return true;
}

// Every section of the two documents compares equal, node IDs included.
inline void ExpectSameTree(tcDocument& a, tcDocument& b)
{
    ASSERT_EQ(a.GetNumSections(), b.GetNumSections());
    for (int i = 0; i < a.GetNumSections(); ++i)
    {
        tsCompareContext ctx;
        ctx.bCompareNodeIDs = true;
        ctx.bCompareRefsByID = true;
        ctx.bContinueAfterDiff = true;
        ctx.bCollectDiffs = true;
        const bool bSame = a.GetSection(i)->CompareTree(b.GetSection(i), ctx);
        std::string sDiffs;
        for (const tcDiff& d : ctx.aDiffs)
        {
            tcNode* p = d.pNodeL ? d.pNodeL : d.pNodeR;
            tcAttribute* pAttr = d.pAttrL ? d.pAttrL : d.pAttrR;
            sDiffs += "\n  kind " + std::to_string(d.nType) + " node " + std::to_string(p ? p->GetID() : 0) + " " +
                      (p && p->GetElementName() ? qtest::Narrow(p->GetElementName()) : std::string("?"));
            if (pAttr)
                sDiffs += " attribute " + std::to_string(pAttr->GetID()) + ": \"" +
                          qtest::Narrow(d.pNodeL ? d.pNodeL->GetAttributeRawAsString(pAttr, L",") : L"") + "\" / \"" +
                          qtest::Narrow(d.pNodeR ? d.pNodeR->GetAttributeRawAsString(pAttr, L",") : L"") + "\"";
        }
        auto fList = [](tcNode* pSection) {
            std::string r;
            for (unsigned k = 0; k < pSection->GetNumChildren(); ++k)
            {
                auto* e = dynamic_cast<tcEntry*>(pSection->GetChild(static_cast<int>(k)));
                r += " " + std::to_string(e ? e->GetID() : 0) + ":" +
                     (e && e->GetLemmaSign() ? qtest::Narrow(e->GetLemmaSign()) : std::string()) + "/" +
                     std::to_string(e ? e->GetNumChildren() : 0);
            }
            return r;
        };
        EXPECT_TRUE(bSame) << "section " << i << ": " << ctx.nDiffs << " differences" << sDiffs << "\n  left"
                           << fList(a.GetSection(i)) << "\n  right" << fList(b.GetSection(i));
        EXPECT_EQ(a.GetSection(i)->GetNumChildren(), b.GetSection(i)->GetNumChildren());
    }
}

// The document saved to a native file and read back from it.
inline bool NativeRoundTrip(tcDocument& src, tcDocument& dst, const std::string& sFile)
{
    {
        tcKelvoniFile file;
        file.AttachDoc(&src);
        const int n = file.SaveAs(wxString::FromUTF8(sFile).wc_str(), nullptr);
        file.DetachDoc();
        if (n < 0)
            return false;
    }
    dst.CreateDoc(L"");
    return qtest::LoadNativeFile(dst, sFile);
}
}
