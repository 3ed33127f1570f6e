// One small dictionary for the edit-command tests: a section of three
// entries (apple, pear, plum) whose senses nest and hold translation
// equivalents, cross-reference nodes, a mixed-content note, and an element
// whose two child types have a fixed DTD order; plus a data source with a
// check-out controller that counts its calls and refuses chosen entries.
#pragma once

#include "io/vkCheckout.h"
#include "io/vkIO.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkEntity.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkReference.h"
#include "model/vkTextNode.h"
#include "model/vkUser.h"
#include "settings/vkOptions.h"
#include "model/vkStyle.h"
#include "vkEnglishCatalogue.h"
#include "vkRefusingController.h"
#include "vkTestSchema.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qedit
{
// These numbers are the IDs the types are registered under in the constructor, and the ones Add
// and AllocateElementByID take. They differ in part from those of the tree fixture, so the two
// sets must not be mixed.
enum : unsigned
{
    ID_DICT = 1,
    ID_LANG = 2,
    ID_ENTRY = 4,
    ID_SENSE = 5,
    ID_REFS = 6,
    ID_TE = 7,
    ID_NOTE = 11,
    ID_BLOCK = 13,
    ID_A = 14,
    ID_B = 15,
    ID_MIXED = 16,
};

// A data source that is only a name; entries in its gone set fail to load,
// as when another user deleted them.
struct tcNamedIO : tcIO
{
    // Opens nothing and reports 1 whatever name it is given.
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return L"edit"; }
    bool LoadEntry(tcNode* pEntry, bool& bDeleted, bool bFlag) override
    {
        if (gone.count(pEntry))
        {
            // The load fails with the deleted flag false, so a caller learns of the failure from
            // the return value alone. Entries outside the set take the base class's path.
            bDeleted = false;
            return false;
        }
        return tcIO::LoadEntry(pEntry, bDeleted, bFlag);
    }
    // Holds bare pointers for comparison and owns nothing. It starts empty, so a test makes
    // loading fail by inserting an entry.
    std::set<tcNode*> gone;
};

// The constructor registers the document, data source and controller in globals and the destructor
// takes them out again, so only one object should exist at a time.
class tcEditDoc
{
public:
    // The order matters: the schema comes first because nodes are allocated by type ID, then the
    // dictionary, its section and the entries, and at the end the globals that make the document
    // current.
    tcEditDoc()
    {
        // Other fixtures of this binary set single texts first, which keeps
        // the shared loader from loading the file.
        qtest::LoadEnglishCatalogueOnce();
        // A text without a translation comes back as its own key. That comparison shows whether
        // the catalogue is really loaded; if not, the file is read directly.
        if (std::wstring(g_LocEngine.FindTranslation("EDITREFERENCE_TITLE")) == L"EDITREFERENCE_TITLE")
            g_LocEngine.LoadLocStrings(wxString::FromUTF8(QUARN_BIN_DIR "/English.lang").wc_str(), true, false);
        doc.CreateDoc(L"Edit");
        tcDTD& dtd = *doc.GetDTD();
        using qtest::AddAttr;
        using qtest::AddType;
        tcElement* pDictType = AddType(dtd, L"Dictionary", ID_DICT, NODE_DICTIONARY);
        AddAttr(pDictType, 1, ATTR_CDATA, L"Title");
        pLangType = AddType(dtd, L"Language", ID_LANG, NODE_SECTION);
        AddAttr(pLangType, 1, ATTR_CDATA, L"Name");
        pEntryType = AddType(dtd, L"Entry", ID_ENTRY, NODE_ENTRY);
        AddAttr(pEntryType, 1, ATTR_CDATA, L"LemmaSign");
        // Optional, so an entry made by NewEntry, which sets just the lemma sign, needs no homonym
        // number.
        AddAttr(pEntryType, 6, ATTR_NDATA, L"HomonymNumber", ATTRDEF_IMPLIED);
        pSenseType = AddType(dtd, L"Sense", ID_SENSE, NODE_NODE);
        // Automatically numbered: AddSense and Add leave it alone, and tests can reach it through
        // this pointer.
        pSenseNum = AddAttr(pSenseType, 20, ATTR_NDATA, L"Num", ATTRDEF_AUTONUMBER);
        pTEType = AddType(dtd, L"TE", ID_TE, NODE_NODE);
        pTEText = AddAttr(pTEType, 1, ATTR_CDATA, L"Text");
        pRefsType = AddType(dtd, L"References", ID_REFS, NODE_REFERENCES);
        pNoteType = AddType(dtd, L"Note", ID_NOTE, NODE_NODE, ELEMENTFLAG_PCDATA);
        pBlockType = AddType(dtd, L"Block", ID_BLOCK, NODE_NODE);
        pAType = AddType(dtd, L"A", ID_A, NODE_NODE);
        pBType = AddType(dtd, L"B", ID_B, NODE_NODE);
        pMixedType = AddType(dtd, L"Mixed", ID_MIXED, NODE_NODE, ELEMENTFLAG_PCDATA);
        pDictType->AddChildElement(pLangType, CHILD_ZEROORMORE, 0);
        pLangType->AddChildElement(pEntryType, CHILD_ZEROORMORE, 0);
        for (tcElement* e : {pSenseType, pRefsType, pNoteType, pBlockType, pMixedType})
            pEntryType->AddChildElement(e, CHILD_ZEROORMORE, 0);
        // A sense requires at least one translation equivalent. AddSense supplies it, while a bare
        // Add with ID_SENSE leaves the sense without one.
        pSenseType->AddChildElement(pTEType, CHILD_ONEORMORE, 0);
        pSenseType->AddChildElement(pSenseType, CHILD_ZEROORMORE, 0);
        pSenseType->AddChildElement(pNoteType, CHILD_ZEROORMORE, 0);
        // A is declared before B, and this sequence is the fixed child order that tests of Block
        // rely on.
        pBlockType->AddChildElement(pAType, CHILD_ZEROORMORE, 0);
        pBlockType->AddChildElement(pBType, CHILD_ZEROORMORE, 0);
        // Mixed allows text as well as these three child types, so text and elements can stand
        // side by side in it.
        for (tcElement* e : {pAType, pBType, pNoteType})
            pMixedType->AddChildElement(e, CHILD_ZEROORMORE, 0);

        doc.AddStyleSet(new tcStyles(L"Styles"));
        doc.SetupDefaultSorting();
        // Possible only now that the Dictionary type is registered under this ID.
        pDict = static_cast<tcDictionary*>(doc.AllocateElementByID(ID_DICT, true, false));
        doc.SetDictionary(pDict);
        pLang = pDict->AddLanguage(L"First", 0);
        // Tells the section where translation text lives: attribute 1 of the TE element, the same
        // one AddSense fills.
        pLang->m_aTEDesc.push_back(tcAttributeDesc());
        pLang->m_aTEDesc.back().idElement = ID_TE;
        pLang->m_aTEDesc.back().idAttribute = 1;
        pApple = NewEntry(L"apple");
        pPear = NewEntry(L"pear");
        pPlum = NewEntry(L"plum");
        // NewEntry leaves entries unattached, so they join the section here, in one call.
        pLang->InsertEntries({pApple, pPear, pPlum});
        g_App.AppSetDoc(&doc);
        io.SetDoc(&doc);
        g_App.AppSetIO(&io);
        // The map is keyed by the document's address and points at a member of this object; the
        // destructor has to erase the entry before either goes away.
        g_CheckoutControllers[&doc] = &controller;
        // Edit commands can ask the user questions; this keeps a test run from waiting for an
        // answer.
        g_App.SetNoUserInteraction(true);
    }
    ~tcEditDoc()
    {
        // Undoes MakeReadOnlyUser; when that was never called, the line does no more than state
        // the value again.
        doc.GetUserManager()->SetEnabled(false);
        g_App.SetNoUserInteraction(false);
        // The key is the document's address, so the entry goes before the document is given up.
        // The data source pointer is cleared for the same reason, as it refers to a member.
        g_CheckoutControllers.erase(&doc);
        g_App.AppSetIO(nullptr);
        g_App.AppDeleteDoc();
    }
    // The globals hold addresses of this object's members, and a copy would not be registered
    // there, so copying is ruled out.
    tcEditDoc(const tcEditDoc&) = delete;
    tcEditDoc& operator=(const tcEditDoc&) = delete;

    // The logged-on user may read but not edit entries.
    void MakeReadOnlyUser()
    {
        tcUserManager* u = doc.GetUserManager();
        tcUser* p = u->AddUser(L"reader", L"pw", L"", L"", nullptr);
        // User management is switched on before the logon, and the edit privilege is taken from
        // the user who is then logged on. The destructor switches it off again.
        u->SetEnabled(true);
        u->ForceLogon(p);
        p->RemovePrivilege(PRIVILEGE_EDIT_ENTRIES);
    }
    // The entry belongs to no section yet; the caller has to insert it, as the constructor does
    // for its three.
    tcEntry* NewEntry(const wchar_t* sLemma)
    {
        auto* p = static_cast<tcEntry*>(doc.AllocateElementByID(ID_ENTRY, true, false));
        p->SetLemmaSign(sLemma);
        return p;
    }
    // Appends at the end, so the order of calls is the order of the children. The type must be one
    // registered in the constructor.
    tcNode* Add(tcNode* pParent, unsigned uType)
    {
        tcNode* p = doc.AllocateElementByID(uType, true, false);
        pParent->AddChildLast(p);
        return p;
    }
    // A sense with one translation equivalent of that text.
    tcNode* AddSense(tcNode* pParent, const wchar_t* sTE)
    {
        // The sense is attached before its TE is created, so both are already part of the tree
        // when the text is set. The outer node is returned, and a nested sense is made by passing
        // that result as the parent.
        tcNode* pSense = Add(pParent, ID_SENSE);
        tcNode* pTE = Add(pSense, ID_TE);
        pTE->SetAttributeSByID(1, sTE);
        return pSense;
    }
    tcReferences* AddRefs(tcNode* pEntry)
    {
        // The cast holds because ID_REFS is registered with the class NODE_REFERENCES.
        return static_cast<tcReferences*>(Add(pEntry, ID_REFS));
    }
    tcNode* AddText(tcNode* pParent, const wchar_t* sText)
    {
        auto* t = static_cast<tcText*>(doc.AllocateTextNode());
        t->SetText(sText);
        pParent->AddChildLast(t);
        return t;
    }
    // An error node has no element type, so it comes from its own allocator and not from Add.
    tcNode* AddError(tcNode* pParent)
    {
        tcNode* p = doc.AllocateErrorNode();
        pParent->AddChildLast(p);
        return p;
    }

    // Declared before the data source and the controller, so it is destroyed after both of them.
    tcDocument doc;
    tcElement *pLangType, *pEntryType, *pSenseType, *pTEType, *pRefsType, *pNoteType, *pBlockType, *pAType,
        *pBType, *pMixedType;
    tcAttribute *pSenseNum, *pTEText;
    tcDictionary* pDict;
    tcLanguage* pLang;
    tcEntry *pApple, *pPear, *pPlum;
    tcNamedIO io;
    qtest::tcRefusingController controller;
};

// The element names of the children, text as its text in quotes.
inline std::string ChildNames(tcNode* pNode)
{
    // Covers one level only and returns an empty string for a node without children. A text "big",
    // a Note and an error node give 'big',Note,! with no blanks after the commas.
    std::string s;
    for (tcNode* c : pNode->GetChildren())
    {
        if (!s.empty())
            s += ",";
        // Text and error nodes are picked out by class before the element name is used, so a text
        // shows its content and an error a bare mark.
        if (c->GetClassType() == NODE_TEXTNODE)
            s += "'" + wxString(static_cast<tcText*>(c)->GetText()).ToStdString() + "'";
        else if (c->GetClassType() == NODE_ERROR)
            s += "!";
        else
            s += wxString(c->GetElementName()).ToStdString();
    }
    return s;
}
}
