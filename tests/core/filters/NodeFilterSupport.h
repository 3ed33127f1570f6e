// The fixture of the node, element and quick-search filter tests: one
// document with two sections of small entries, and a short text form of a
// highlight vector.
#pragma once

#include "../../support/DocTestSupport.h"

#include "model/vkFilter.h"
#include "model/vkAttrList.h"
#include "model/vkTextNode.h"

#include <map>
#include <string>
#include <vector>

namespace qfnode
{
// Schema: the document test schema plus
//   list Pos: 1 "noun", 2 "verb", 3 "42"
//   Entry: pos (list Pos), audio (sound file), picture (image file)
//   Sense: def (text), tags (multi-list Pos), label (text bound to Pos),
//          num (number bound to Pos); allows text
//   TE: text 1
//
// Section A:
//   bank    { s1 { te1 "river side" }, text1 "of a river" , s2 }
//   Bank    { s3 def "%bmoney%b" { s4 { s5 } } }
//   house   pos noun { s6 tags {verb}, label "verb", num 42 }
//   mouse   (no children)
// Section B:
//   apple   { s7 }
//   pear    audio "pear.wav"
struct tcFixture : qdoc::tcTestDoc
{
    tcLanguage* A = nullptr;
    tcLanguage* B = nullptr;
    tcElement* pEntryT = nullptr;
    tcElement* pSenseT = nullptr;
    tcElement* pTET = nullptr;
    tcAttrList* pPos = nullptr;
    tcAttribute* pLemma = nullptr;
    tcAttribute* pNotes = nullptr;
    tcAttribute* pPosAttr = nullptr;
    tcAttribute* pAudio = nullptr;
    tcAttribute* pPicture = nullptr;
    tcAttribute* pDef = nullptr;
    tcAttribute* pTags = nullptr;
    tcAttribute* pLabel = nullptr;
    tcAttribute* pNum = nullptr;
    tcAttribute* pTEText = nullptr;
    tcEntry *bank = nullptr, *Bank = nullptr, *house = nullptr, *mouse = nullptr, *apple = nullptr,
            *pear = nullptr;
    tcNode *s1 = nullptr, *s2 = nullptr, *s3 = nullptr, *s4 = nullptr, *s5 = nullptr, *s6 = nullptr,
           *s7 = nullptr, *te1 = nullptr;
    tcText* text1 = nullptr;
    std::map<const void*, std::wstring> names;

    tcFixture() : qdoc::tcTestDoc(true)
    {
        using namespace qnode;
        tcDTD& dtd = *doc.GetDTD();
        pEntryT = dtd.GetElementByID(4);
        pSenseT = dtd.GetElementByID(5);
        pTET = dtd.GetElementByID(8);
        pSenseT->SetAllowPCDATA(true);
        pSenseT->AddChildElement(pSenseT, CHILD_ZEROORMORE, 0);
        pPos = new tcAttrList(L"Pos");
        pPos->SetID(dtd.AssignListID());
        pPos->AddListItem(1, L"noun", true);
        pPos->AddListItem(2, L"verb", true);
        pPos->AddListItem(3, L"42", true);
        dtd.AddAttrListLoad(pPos);
        pLemma = pEntryT->FindAttributeByID(1);
        pNotes = pEntryT->FindAttributeByID(7);
        pPosAttr = AddAttr(pEntryT, 20, ATTR_LIST, ATTRDEF_IMPLIED, nullptr, pPos, L"pos");
        pAudio = AddAttr(pEntryT, 21, ATTR_CDATA, ATTRDEF_SOUNDFILE, nullptr, nullptr, L"audio");
        pPicture = AddAttr(pEntryT, 22, ATTR_CDATA, ATTRDEF_IMAGEFILE, nullptr, nullptr, L"picture");
        pDef = AddAttr(pSenseT, 23, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"def");
        pTags = AddAttr(pSenseT, 24, ATTR_LISTN, ATTRDEF_IMPLIED, nullptr, pPos, L"tags");
        pLabel = AddAttr(pSenseT, 25, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, pPos, L"label");
        pNum = AddAttr(pSenseT, 26, ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, pPos, L"num");
        pTEText = pTET->FindAttributeByID(1);

        pRoot->Create(L"D", L"A", 0, L"B", 0, L"", L"");
        A = pRoot->GetLanguage(0);
        B = pRoot->GetLanguage(1);

        bank = Add(A, L"bank");
        s1 = Sense(bank, L"s1");
        te1 = doc.AllocateElementByID(8, true, false);
        te1->SetAttributeS(pTEText, L"river side");
        s1->AddChildLast(te1);
        names[te1] = L"te1";
        text1 = new tcText(L"of a river", 10);
        bank->AddChildLast(text1);
        names[text1] = L"text1";
        s2 = Sense(bank, L"s2");

        Bank = Add(A, L"Bank");
        s3 = Sense(Bank, L"s3");
        s3->SetAttributeS(pDef, L"%bmoney%b");
        s4 = Sense(s3, L"s4");
        s5 = Sense(s4, L"s5");

        house = Add(A, L"house");
        house->SetAttributeListID(pPosAttr, 1);
        s6 = Sense(house, L"s6");
        s6->AddAttributeListID(pTags, 2);
        s6->SetAttributeS(pLabel, L"verb");
        s6->SetAttributeI(pNum, 42);

        mouse = Add(A, L"mouse");

        apple = Add(B, L"apple");
        s7 = Sense(apple, L"s7");
        pear = Add(B, L"pear");
        pear->SetAttributeS(pAudio, L"pear.wav");

        for (tcAttribute* a : {pLemma, pNotes, pPosAttr, pAudio, pPicture, pDef, pTags, pLabel, pNum, pTEText})
            names[a] = a->GetName();
    }

    tcEntry* Add(tcLanguage* s, const wchar_t* sLemma)
    {
        tcEntry* e = Entry(sLemma);
        s->AddChildLast(e);
        names[e] = sLemma;
        return e;
    }
    tcNode* Sense(tcNode* pParent, const wchar_t* sName)
    {
        tcNode* p = doc.AllocateElementByID(5, true, false);
        pParent->AddChildLast(p);
        names[p] = sName;
        return p;
    }

    // "node", "node@attribute" or with a range "node@attribute[start+length]",
    // in vector order, joined by blanks.
    std::wstring Marks(const std::vector<tsHighlight>& a) const
    {
        std::wstring s;
        for (const tsHighlight& h : a)
        {
            if (!s.empty())
                s += L" ";
            auto it = names.find(h.pNode);
            s += it == names.end() ? L"?" : it->second;
            if (h.pAttribute)
            {
                auto ia = names.find(h.pAttribute);
                s += L"@" + (ia == names.end() ? std::wstring(L"?") : ia->second);
            }
            if (h.nStart >= 0 || h.nLength >= 0)
                s += L"[" + std::to_wstring(h.nStart) + L"+" + std::to_wstring(h.nLength) + L"]";
        }
        return s;
    }

    // Runs the filter over every entry of a section without a vector; the
    // lemma signs of those that pass, joined by blanks.
    std::wstring Passing(tcFilter& f, tcLanguage* s) const
    {
        std::wstring r;
        for (int i = 0; i < s->GetNumEntries(); ++i)
            if (f.Pass(s->GetEntry(i), nullptr))
                r += (r.empty() ? L"" : L" ") + std::wstring(s->GetEntry(i)->GetLemmaSign());
        return r;
    }

    // The marks the filter leaves on one node.
    std::wstring MarksOf(tcFilter& f, tcNode* p, bool* pPassed = nullptr) const
    {
        std::vector<tsHighlight> a;
        const bool b = f.Pass(p, &a);
        if (pPassed)
            *pPassed = b;
        return Marks(a);
    }
};
}
