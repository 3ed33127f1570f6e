// One small document for the tree tests: a dictionary with one language
// section and one entry, and a schema with the element kinds labels care
// about (entry, senses that nest, notes, cross-references, fixed and
// automatically numbered attributes, a masked register list).
#pragma once

#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkMask.h"
#include "model/vkNode.h"
#include "model/vkReference.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "vkTestSchema.h"

#include <gtest/gtest.h>

#include <string>

namespace qtree
{
// IDs the types are registered under below. Add takes one of these, and tests must not pass the
// edit fixture's numbers, where 5 and not 10 is a sense.
enum : unsigned
{
    ID_DICT = 1,
    ID_LANG = 2,
    ID_ENTRY = 4,
    ID_REFS = 6,
    ID_SENSE = 10,
    ID_NOTE = 11,
    ID_BLOCK = 12,
    ID_AUTO = 13,
    ID_OTHER = 14,
};

// Builds everything in the constructor and makes the document the application's current one, so a
// second object alive at the same time would replace it. Tests work on the public pointers
// directly.
class tcTreeDoc
{
public:
    // Types and their attributes come first, then the child rules, then the nodes, because each
    // stage uses the one before it.
    tcTreeDoc()
    {
        doc.CreateDoc(L"Test");
        tcDTD& dtd = *doc.GetDTD();
        pDictType = qtest::AddType(dtd, L"Dictionary", ID_DICT, NODE_DICTIONARY);
        qtest::AddAttr(pDictType, 1, ATTR_CDATA, L"Title");
        pLangType = qtest::AddType(dtd, L"Language", ID_LANG, NODE_SECTION);
        qtest::AddAttr(pLangType, 1, ATTR_CDATA, L"Name");
        pEntryType = qtest::AddType(dtd, L"Entry", ID_ENTRY, NODE_ENTRY);
        pLemma = qtest::AddAttr(pEntryType, 1, ATTR_CDATA, L"LemmaSign");
        pHom = qtest::AddAttr(pEntryType, 6, ATTR_NDATA, L"HomonymNumber", ATTRDEF_IMPLIED);
        pSenseType = qtest::AddType(dtd, L"Sense", ID_SENSE, NODE_NODE);
        // Num and Gloss are declared in this order, the order in which the expected labels list
        // them.
        pNum = qtest::AddAttr(pSenseType, 20, ATTR_NDATA, L"Num");
        pGloss = qtest::AddAttr(pSenseType, 21, ATTR_CDATA, L"Gloss");
        pRegisters = new tcAttrList(L"Register");
        // The list needs its ID, its item and its place in the DTD before the Register attribute
        // is bound to it. The item takes its ID from the same counter, and uSlang keeps it for
        // setting the attribute and for the mask.
        pRegisters->SetID(dtd.AssignListID());
        uSlang = dtd.AssignListID();
        pRegisters->AddListItem(int(uSlang), L"slang", true);
        dtd.AddAttrListLoad(pRegisters);
        pRegister = qtest::AddAttr(pSenseType, 22, ATTR_LIST, L"Register", ATTRDEF_IMPLIED, nullptr, pRegisters);
        pRtl = qtest::AddAttr(pSenseType, 23, ATTR_CDATA, L"Rtl", ATTRDEF_IMPLIED, nullptr, nullptr, ATTRFLAG_RTL);
        pNoteType = qtest::AddType(dtd, L"Note", ID_NOTE, NODE_NODE);
        pRefsType = qtest::AddType(dtd, L"References", ID_REFS, NODE_REFERENCES);
        pBlockType = qtest::AddType(dtd, L"Block", ID_BLOCK, NODE_NODE);
        // Block covers the combinations a label has to tell apart. Shown and Hidden both carry
        // 512, but only the fixed one, Hidden, is left out of a label. Fixed appears with its
        // default "fx", the script never does, and Plain is the ordinary case.
        qtest::AddAttr(pBlockType, 30, ATTR_CDATA, L"Shown", ATTRDEF_IMPLIED, nullptr, nullptr, 512);
        qtest::AddAttr(pBlockType, 31, ATTR_CDATA, L"Fixed", ATTRDEF_FIXED, L"fx");
        qtest::AddAttr(pBlockType, 32, ATTR_CDATA, L"Hidden", ATTRDEF_FIXED, L"hid", nullptr, 512);
        qtest::AddAttr(pBlockType, 33, ATTR_LUASCRIPT, L"Script", ATTRDEF_FIXED, L"return 1");
        qtest::AddAttr(pBlockType, 34, ATTR_CDATA, L"Plain");
        pAutoType = qtest::AddType(dtd, L"Auto", ID_AUTO, NODE_NODE);
        // The one automatically numbered attribute here; Num of Sense is a plain number that tests
        // set themselves.
        pAutoNum = qtest::AddAttr(pAutoType, 40, ATTR_NDATA, L"No", ATTRDEF_AUTONUMBER);
        pOtherType = qtest::AddType(dtd, L"Other", ID_OTHER, NODE_NODE);
        pDictType->AddChildElement(pLangType, CHILD_ZEROORMORE, 0);
        pLangType->AddChildElement(pEntryType, CHILD_ZEROORMORE, 0);
        for (tcElement* e : {pSenseType, pNoteType, pRefsType, pBlockType, pAutoType, pOtherType})
            pEntryType->AddChildElement(e, CHILD_ZEROORMORE, 0);
        // Senses may hold senses and notes; the other types go directly below an entry.
        pSenseType->AddChildElement(pSenseType, CHILD_ZEROORMORE, 0);
        pSenseType->AddChildElement(pNoteType, CHILD_ZEROORMORE, 0);

        pStyles = new tcStyles(L"Styles");
        // The first and only set, so it has index 0, which is what SetCurrentStyleSet(0) selects.
        // The constructor itself does not select it.
        doc.AddStyleSet(pStyles);
        doc.SetupDefaultSorting();
        pDict = static_cast<tcDictionary*>(doc.AllocateElementByID(ID_DICT, true, false));
        doc.SetDictionary(pDict);
        pLang = pDict->AddLanguage(L"First", 0);
        pEntry = static_cast<tcEntry*>(doc.AllocateElementByID(ID_ENTRY, true, false));
        pEntry->SetLemmaSign(L"apple");
        // The entry gets its lemma sign before it joins the section, so it is never in there
        // without one.
        pLang->InsertEntries({pEntry});
        g_App.AppSetDoc(&doc);
        // Labels take the names of text nodes from the translations. Setting the two strings here
        // lets a test expect "Text: 'red'" with no language file loaded.
        g_LocEngine.SetLocString("TEXTNODE", L"Text");
        g_LocEngine.SetLocString("CDATA", L"CDATA");
    }
    ~tcTreeDoc() { g_App.AppDeleteDoc(); }

    // Creates the node through the document and appends it as the last child, so nodes appear in
    // the order of the calls.
    tcNode* Add(tcNode* pParent, unsigned uType)
    {
        tcNode* p = doc.AllocateElementByID(uType, true, false);
        pParent->AddChildLast(p);
        return p;
    }
    tcNode* AddText(tcNode* pParent, const wchar_t* sText)
    {
        tcText* t = static_cast<tcText*>(doc.AllocateTextNode());
        t->SetText(sText);
        pParent->AddChildLast(t);
        return t;
    }
    // Same path as AddText with a different node class; markup such as "<b>" is stored as it is
    // given and not parsed.
    tcNode* AddCDATA(tcNode* pParent, const wchar_t* sText)
    {
        tcCDATA* t = static_cast<tcCDATA*>(doc.AllocateCDataNode());
        t->SetText(sText);
        pParent->AddChildLast(t);
        return t;
    }
    tcNode* AddError(tcNode* pParent)
    {
        tcNode* p = doc.AllocateErrorNode();
        pParent->AddChildLast(p);
        return p;
    }
    // Masks senses whose register is "slang".
    void MaskSlang()
    {
        tcMask* pMask = new tcMask;
        pMask->m_pList = pRegisters;
        // The mask names the list and the item's ID, not the word "slang", so it matches nodes
        // whose Register was set with SetAttributeListID and uSlang.
        pMask->m_aItems.push_back(int32_t(uSlang));
        pStyles->GetMasks()->AddMask(pMask);
        // The mask belongs to the style set, so that set has to be the current one for labels to
        // show "[Excluded]".
        doc.SetCurrentStyleSet(0);
    }

    // The raw pointers below refer to objects reached through this document and are for lookup;
    // the fixture deletes none of them itself.
    tcDocument doc;
    tcElement *pDictType, *pLangType, *pEntryType, *pSenseType, *pNoteType, *pRefsType, *pBlockType, *pAutoType,
        *pOtherType;
    tcAttribute *pLemma, *pHom, *pNum, *pGloss, *pRegister, *pRtl, *pAutoNum;
    tcAttrList* pRegisters;
    // Used as an unsigned list ID by tests and cast to a signed type where the list item and the
    // mask need it.
    unsigned uSlang;
    tcStyles* pStyles;
    tcDictionary* pDict;
    tcLanguage* pLang;
    tcEntry* pEntry;
};
}
