// The one generator of benchmark documents: a termbase of generated entries
// in two sections (by default 100,000 entries, about 2 million nodes: each
// entry holds five senses, each sense a text and a note element with its
// text; every tenth entry also has a cross-reference node). With terms, each
// entry also carries a Term element whose "Term" attribute (the document's
// term role) holds the headword. The same seed gives the same document.
#pragma once

#include "io/vkKelvoniFile.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkAttrList.h"
#include "model/vkDocument.h"
#include "model/vkMask.h"
#include "model/vkLanguage.h"
#include "model/vkReference.h"
#include "model/vkSpecialType.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkTextNode.h"
#include "../../tests/support/vkTestSchema.h"

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace qbench
{
struct tsTermbaseOptions
{
    int nEntries = 100000;
    int nSenses = 5;
    bool bTerms = false;
    // Subentries (element 7, headword attribute 1) per entry.
    int nSubentries = 0;
    // With terms: one term element type per name (each with a "Term"
    // attribute) and one term node of each per entry, instead of the single
    // Term element.
    std::vector<std::wstring> aTermLanguages;
    unsigned uSeed = 12345;
    // With masks: senses carry a "Register" list value (one of four items)
    // and the style set gets this many masks (up to four), each hiding one
    // item.
    int nMasks = 0;
    // A Lua modifier for the sense style (empty: none).
    std::wstring sSenseModifier;
    // With stamp days: entries carry a last-change date ("Modified", one of
    // that many days from 1 January 2022, at a random time) and the ID of
    // who made it ("ModifiedBy", 1 to nStampUsers).
    int nStampDays = 0;
    int nStampUsers = 1;
};

// Element type IDs and attribute IDs of the generated schema.
enum : unsigned
{
    ID_ROOT = 1,
    ID_SECTION = 2,
    ID_ENTRY = 4,
    ID_SENSE = 5,
    ID_REFS = 6,
    ID_NOTE = 9,
    ID_TERM = 11,
    ID_SUBENTRY = 7,
    ATTR_SENSE_LABEL = 10000,
    ATTR_SENSE_REGISTER = 10001,
    ATTR_TERM_TERM = 10010,
    ATTR_ENTRY_MODIFIED = 10020,
    ATTR_ENTRY_MODIFIEDBY = 10021,
};

inline double tMs(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

inline long PeakKiB()
{
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}


// The schema helpers of the tests build the generated schema too.
using qtest::AddAttr;
using qtest::AddType;


inline std::wstring Word(std::mt19937& rng, int nMin, int nMax)
{
    std::wstring w;
    int n = nMin + int(rng() % unsigned(nMax - nMin + 1));
    for (int k = 0; k < n; ++k)
        w += wchar_t(L'a' + rng() % 26);
    return w;
}

inline void BuildTermbase(tcDocument& doc, const tsTermbaseOptions& o = tsTermbaseOptions())
{
    doc.CreateDoc(L"Termbase");
    tcDTD& dtd = *doc.GetDTD();
    tcElement* pRoot = AddType(dtd, L"Dictionary", ID_ROOT, NODE_DICTIONARY);
    for (unsigned id = 1; id <= 5; ++id)
        AddAttr(pRoot, id, ATTR_CDATA, (L"R" + std::to_wstring(id)).c_str());
    tcElement* pSection = AddType(dtd, L"Language", ID_SECTION, NODE_SECTION);
    AddAttr(pSection, 1, ATTR_CDATA, L"Name");
    AddAttr(pSection, 2, ATTR_NDATA, L"Options");
    AddAttr(pSection, 4, ATTR_CDATA, L"AlphabetQuicklinks");
    tcElement* pEntry = AddType(dtd, L"Entry", ID_ENTRY, NODE_ENTRY);
    AddAttr(pEntry, 1, ATTR_CDATA, L"LemmaSign");
    AddAttr(pEntry, 3, ATTR_NDATA, L"Frequency");
    AddAttr(pEntry, 6, ATTR_NDATA, L"HomonymNumber");
    AddAttr(pEntry, 8, ATTR_NDATA, L"Incomplete");
    tcAttribute* pStampDate = nullptr;
    tcAttribute* pStampUser = nullptr;
    if (o.nStampDays > 0)
    {
        pStampDate = AddAttr(pEntry, ATTR_ENTRY_MODIFIED, ATTR_CDATA, L"Modified", ATTRDEF_DATECHANGED);
        pStampUser = AddAttr(pEntry, ATTR_ENTRY_MODIFIEDBY, ATTR_NDATA, L"ModifiedBy", ATTRDEF_USERCHANGED);
    }
    tcElement* pSense = AddType(dtd, L"Sense", ID_SENSE, NODE_NODE, ELEMENTFLAG_PCDATA);
    AddAttr(pSense, ATTR_SENSE_LABEL, ATTR_CDATA, L"Label");
    tcAttrList* pRegisters = nullptr;
    tcAttribute* pRegister = nullptr;
    std::vector<unsigned> aRegisterItems;
    if (o.nMasks > 0)
    {
        pRegisters = new tcAttrList(L"Register");
        pRegisters->SetID(dtd.AssignListID());
        for (const wchar_t* sItem : {L"formal", L"informal", L"slang", L"archaic"})
        {
            aRegisterItems.push_back(dtd.AssignListID());
            pRegisters->AddListItem(int(aRegisterItems.back()), sItem, true);
        }
        dtd.AddAttrListLoad(pRegisters);
        pRegister = AddAttr(pSense, ATTR_SENSE_REGISTER, ATTR_LIST, L"Register", ATTRDEF_IMPLIED, nullptr, pRegisters);
    }
    tcElement* pRefs = AddType(dtd, L"References", ID_REFS, NODE_REFERENCES);
    tcElement* pNote = AddType(dtd, L"Note", ID_NOTE, NODE_NODE, ELEMENTFLAG_PCDATA);
    pRoot->AddChildElement(pSection, CHILD_ZEROORMORE, 0);
    pSection->AddChildElement(pEntry, CHILD_ZEROORMORE, 0);
    std::vector<tcElement*> apTermTypes;
    if (o.bTerms && o.aTermLanguages.empty())
    {
        tcElement* pTerm = AddType(dtd, L"Term", ID_TERM, NODE_NODE);
        tcAttribute* pTermAttr = AddAttr(pTerm, ATTR_TERM_TERM, ATTR_CDATA, L"Term");
        pEntry->AddChildElement(pTerm, CHILD_ZEROORMORE, 0);
        doc.FindSpecial(SPECIAL_TERM_TERM, true)->Select(pTermAttr);
    }
    if (o.nSubentries > 0)
    {
        tcElement* pSub = AddType(dtd, L"Subentry", ID_SUBENTRY, NODE_SUBENTRY);
        AddAttr(pSub, 1, ATTR_CDATA, L"LemmaSign");
        pEntry->AddChildElement(pSub, CHILD_ZEROORMORE, 0);
    }
    for (size_t i = 0; o.bTerms && i < o.aTermLanguages.size(); ++i)
    {
        tcElement* pTerm = AddType(dtd, o.aTermLanguages[i].c_str(), ID_TERM + 100 + unsigned(i), NODE_NODE);
        tcAttribute* pTermAttr = AddAttr(pTerm, ATTR_TERM_TERM + 100 + unsigned(i), ATTR_CDATA, L"Term");
        pEntry->AddChildElement(pTerm, CHILD_ZEROORMORE, 0);
        doc.FindSpecial(SPECIAL_TERM_TERM, true)->Select(pTermAttr);
        apTermTypes.push_back(pTerm);
    }
    pEntry->AddChildElement(pSense, CHILD_ZEROORMORE, 0);
    pEntry->AddChildElement(pRefs, CHILD_ZEROORONE, 0);
    pSense->AddChildElement(pNote, CHILD_ZEROORMORE, 0);
    tcStyles* pStyles = new tcStyles(L"Default styles");
    doc.AddStyleSet(pStyles);
    tCreateDefaultStyles(&doc, pStyles);
    for (int m = 0; m < o.nMasks && m < 4; ++m)
    {
        tcMask* pMask = new tcMask;
        pMask->m_pList = pRegisters;
        pMask->m_aItems.push_back(int32_t(aRegisterItems[size_t(3 - m)]));
        pStyles->GetMasks()->AddMask(pMask);
    }
    if (!o.sSenseModifier.empty())
        if (tcStyleElement* pSenseStyle = pStyles->FindElementStyle(pSense))
            pSenseStyle->m_sLuaModifier = o.sSenseModifier;
    doc.SetupDefaultSorting();

    tcDictionary* pDict = static_cast<tcDictionary*>(doc.AllocateElementByID(ID_ROOT, true, false));
    doc.SetDictionary(pDict);
    pDict->SetDatabaseName(L"Bench termbase");
    std::mt19937 rng(o.uSeed);
    std::vector<tcEntry*> aAll;
    for (int s = 0; s < 2; ++s)
    {
        tcLanguage* pLang = pDict->AddLanguage(s ? L"Second" : L"First", 0);
        std::vector<tcEntry*> aEntries;
        for (int i = 0; i < o.nEntries / 2; ++i)
        {
            tcEntry* e = static_cast<tcEntry*>(doc.AllocateElementByID(ID_ENTRY, true, false));
            const std::wstring sLemma = Word(rng, 4, 10);
            e->SetLemmaSign(sLemma.c_str());
            e->SetFrequency(int(rng() % 1000));
            if (pStampDate)
            {
                // Days counted from 1 January 2022 by the civil calendar.
                static const int aMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
                int nDay = int(rng() % unsigned(o.nStampDays)), y = 2022, m = 0;
                for (;;)
                {
                    const int nLen = aMonthDays[m] + (m == 1 && y % 4 == 0 ? 1 : 0);
                    if (nDay < nLen)
                        break;
                    nDay -= nLen;
                    if (++m == 12)
                        m = 0, ++y;
                }
                wchar_t sStamp[32];
                std::swprintf(sStamp, 32, L"%04d-%02d-%02d %02d:%02d:%02d", y, m + 1, nDay + 1, int(rng() % 24),
                              int(rng() % 60), int(rng() % 60));
                e->SetAttributeS(pStampDate, sStamp);
                e->SetAttributeI(pStampUser, int(rng() % unsigned(std::max(1, o.nStampUsers))) + 1);
            }
            if (o.bTerms && apTermTypes.empty())
            {
                tcNode* pT = doc.AllocateElementByID(ID_TERM, true, false);
                pT->SetAttributeSByID(ATTR_TERM_TERM, sLemma.c_str());
                e->AddChildLast(pT);
            }
            for (int k = 0; k < o.nSubentries; ++k)
            {
                tcNode* pSub = doc.AllocateElementByID(ID_SUBENTRY, true, false);
                pSub->SetAttributeSByID(1, (sLemma + L" " + Word(rng, 3, 6)).c_str());
                e->AddChildLast(pSub);
            }
            for (tcElement* pTermType : apTermTypes)
            {
                tcNode* pT = doc.AllocateElement(pTermType, true, false);
                pT->SetAttributeS(pTermType->GetAttribute(0), sLemma.c_str());
                e->AddChildLast(pT);
            }
            for (int k = 0; k < o.nSenses; ++k)
            {
                tcNode* pS = doc.AllocateElementByID(ID_SENSE, true, false);
                pS->SetAttributeSByID(ATTR_SENSE_LABEL, Word(rng, 2, 6).c_str());
                if (pRegister)
                    pS->SetAttributeListID(pRegister, aRegisterItems[rng() % aRegisterItems.size()]);
                tcText* t = static_cast<tcText*>(doc.AllocateTextNode());
                t->SetText((Word(rng, 3, 8) + L" " + Word(rng, 3, 8) + L" " + Word(rng, 3, 8)).c_str());
                pS->AddChildLast(t);
                tcNode* pN = doc.AllocateElementByID(ID_NOTE, true, false);
                tcText* tn = static_cast<tcText*>(doc.AllocateTextNode());
                tn->SetText(Word(rng, 5, 12).c_str());
                pN->AddChildLast(tn);
                pS->AddChildLast(pN);
                e->AddChildLast(pS);
            }
            aEntries.push_back(e);
        }
        pLang->InsertEntries(aEntries);
        aAll.insert(aAll.end(), aEntries.begin(), aEntries.end());
    }
    for (size_t i = 0; i < aAll.size(); i += 10)
    {
        tcReferences* pR = static_cast<tcReferences*>(doc.AllocateElementByID(ID_REFS, true, false));
        pR->AddRefEntry(aAll[(i * 7919 + 13) % aAll.size()]->GetID(), 1);
        pR->AddRefEntry(aAll[(i * 104729 + 5) % aAll.size()]->GetID(), 1);
        aAll[i]->AddChildLast(pR);
    }
}

// Writes the document as a native file at sPath, then frees its nodes, so a
// benchmark starts from the file alone; false when the save failed.
inline bool SaveAndFreeTermbase(tcDocument& doc, const std::wstring& sPath)
{
    tcKelvoniFile file;
    file.AttachDoc(&doc);
    const bool bSaved = file.SaveAs(sPath.c_str(), nullptr) >= 0;
    file.DetachDoc();
    doc.DeleteDoc();
    doc.ClearDeleted();
    return bSaved;
}
}
