// Shared helpers of the restructuring tests: a small termbase built in code
// (Lemma entries with the corpus attributes, Sense, Example, References),
// a readable dump of a subtree, and the capture of "MSG:" log lines.
#pragma once

#include "../../support/DocTestSupport.h"

#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "model/vkIDAssigner.h"
#include "model/vkAttrList.h"
#include "model/vkOrder.h"
#include "model/vkReference.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkTextNode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace qscript
{
// A path or text from UTF-8 as the library takes it.
inline std::wstring W(const std::string& s) { return tFromUTF8(s); }

// Runs f and gives what it wrote to standard output (the log echoes there).
inline std::string CaptureOutput(const std::function<void()>& f)
{
    ::testing::internal::CaptureStdout();
    // GoogleTest allows one capture of standard output at a time, so f must not call CaptureOutput
    // itself. The flush after it moves text still in the C buffer into the capture before it is
    // read.
    f();
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

// The "MSG:" lines of a log text, without their time stamps.
inline std::vector<std::string> MsgLines(const std::string& sLog)
{
    std::vector<std::string> a;
    std::istringstream in(sLog);
    std::string sLine;
    while (std::getline(in, sLine))
    {
        // Cuts from the tag onwards, so whatever precedes it on the line is lost and the tag
        // itself stays. Lines without the tag are skipped, and an empty log gives an empty list.
        size_t n = sLine.find("MSG:");
        if (n != std::string::npos)
            a.push_back(sLine.substr(n));
    }
    return a;
}

// The texts of the visible warnings in a log text.
inline std::vector<std::string> VisibleWarnings(const std::string& sLog)
{
    std::vector<std::string> a;
    std::istringstream in(sLog);
    std::string sLine;
    const std::string sTag = "Visible warning: ";
    while (std::getline(in, sLine))
    {
        size_t n = sLine.find(sTag);
        // Unlike MsgLines this drops the tag as well, leaving only the text behind it.
        if (n != std::string::npos)
            a.push_back(sLine.substr(n + sTag.size()));
    }
    return a;
}

// Element type IDs of the termbase.
enum : unsigned
{
    // These IDs are given to AddType and used again to allocate nodes, so both sides have to use
    // the same constants.
    ID_ROOT = 1,
    ID_SECTION = 2,
    ID_LEMMA = 4,
    ID_SENSE = 5,
    ID_REFS = 6,
    ID_EXAMPLE = 9,
    ID_CITATION = 10,
    ID_GROUP = 11,
};

// The termbase: Dictionary > Language > Lemma > (Sense > Example, References),
// two style sets, the default sort method, and the types Citation (a
// namesake of Example) and ExampleGroup that the tree operations use. Type
// IDs of attributes come from the schema's counter, as loading leaves it.
struct tcTermbase
{
    // Declared before doc, so it is constructed first and destroyed last, and the path scope
    // covers the document's whole lifetime.
    qdoc::tcDataPathScope path;
    tcDocument doc;
    tcDictionary* pRoot = nullptr;
    tcLanguage* pSection = nullptr;
    // These have no initial values; the constructor body sets each of them. They point into the
    // document's schema and are not deleted by this struct.
    tcElement *pLemma, *pSense, *pExample, *pRefs, *pCitation, *pGroup;
    tcAttribute *pPOS, *pFreq, *pNotes, *pForm, *pCorp, *pInitial;
    tcAttribute *pLabel, *pGloss, *pText, *pNumber, *pRegister, *pRefText;
    tcAttrList* pRegisters = nullptr;

    tcTermbase()
    {
        // Comes first so that nothing done while building can wait for a user. The setting lives
        // outside this object, and the destructor sets it back to false.
        tPromptSetNoUserInteraction(true);
        doc.CreateDoc(L"Terminology");
        tcDTD& dtd = *doc.GetDTD();
        using qnode::AddAttr;
        using qnode::AddType;
        tcElement* pRootType = AddType(dtd, L"Dictionary", ID_ROOT, NODE_DICTIONARY);
        for (unsigned id : {1u, 2u, 3u, 4u, 5u, 8u})
            AddAttr(pRootType, id, ATTR_CDATA);
        tcElement* pSectionType = AddType(dtd, L"Language", ID_SECTION, NODE_SECTION);
        AddAttr(pSectionType, 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Name");
        AddAttr(pSectionType, 2, ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Options");
        pLemma = AddType(dtd, L"Lemma", ID_LEMMA, NODE_ENTRY);
        // IDs 1 and 6 are fixed, not drawn from the counter. ID 1 also occurs in Dictionary and
        // Language, so such an ID identifies an attribute only within its element.
        AddAttr(pLemma, 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"LemmaSign");
        AddAttr(pLemma, 6, ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"HomonymNumber");
        pPOS = Attr(pLemma, ATTR_CDATA, L"PartOfSpeech");
        pFreq = Attr(pLemma, ATTR_NDATA, L"Frequency2");
        pNotes = Attr(pLemma, ATTR_CDATA, L"Notes");
        pForm = Attr(pLemma, ATTR_CDATA, L"CorpusForm2");
        pCorp = Attr(pLemma, ATTR_CDATA, L"CORP2");
        pInitial = Attr(pLemma, ATTR_CDATA, L"InitialCorpus");
        pSense = AddType(dtd, L"Sense", ID_SENSE);
        pLabel = Attr(pSense, ATTR_CDATA, L"Label");
        pGloss = Attr(pSense, ATTR_CDATA, L"Gloss");
        pRefs = AddType(dtd, L"References", ID_REFS, NODE_REFERENCES);
        pRefText = Attr(pRefs, ATTR_CDATA, L"CorpusForm2");
        pRegisters = new tcAttrList(L"Registers");
        // The list and its items draw from the list ID counter, which is separate from the one for
        // types. The list takes its ID first, then each item.
        pRegisters->SetID(dtd.AssignListID());
        pRegisters->AddListItem(static_cast<int>(dtd.AssignListID()), L"formal", true);
        pRegisters->AddListItem(static_cast<int>(dtd.AssignListID()), L"slang", true);
        dtd.AddAttrList(pRegisters);
        pExample = AddType(dtd, L"Example", ID_EXAMPLE);
        pExample->SetAllowPCDATA(true);
        pText = Attr(pExample, ATTR_CDATA, L"Text");
        pNumber = Attr(pExample, ATTR_NDATA, L"Number");
        pRegister = Attr(pExample, ATTR_LIST, L"Register");
        pRegister->SetList(pRegisters);
        Attr(pExample, ATTR_CDATA, L"Source");
        pCitation = AddType(dtd, L"Citation", ID_CITATION);
        Attr(pCitation, ATTR_CDATA, L"Text");
        Attr(pCitation, ATTR_NDATA, L"Number");
        // Citation shares the list object with Example, so a Register value means the same item in
        // both. Citation has no Source, which is where the attributes of the two types differ.
        Attr(pCitation, ATTR_LIST, L"Register")->SetList(pRegisters);
        pGroup = AddType(dtd, L"ExampleGroup", ID_GROUP);
        // The order of these calls sets the child indexes: under Lemma, Sense is 0 and References
        // is 1, and tests rely on those numbers. Citation and ExampleGroup are deliberately in no
        // relation, so a test can add one.
        pRootType->AddChildElement(pSectionType, CHILD_ZEROORMORE, 0);
        pSectionType->AddChildElement(pLemma, CHILD_ZEROORMORE, 0);
        pLemma->AddChildElement(pSense, CHILD_ZEROORMORE, 0);
        pLemma->AddChildElement(pRefs, CHILD_ZEROORONE, 0);
        pSense->AddChildElement(pExample, CHILD_ZEROORMORE, 0);
        // Done after the types and relations, so the default styles are created with the schema
        // complete. Having two sets exposes code that updates only the first.
        for (const wchar_t* sName : {L"Default", L"Print"})
        {
            tcStyles* pStyles = new tcStyles(sName);
            doc.AddStyleSet(pStyles);
            tCreateDefaultStyles(&doc, pStyles);
        }
        doc.SetupDefaultSorting();
        // Nodes are allocated by type ID, so the schema has to exist by now.
        pRoot = static_cast<tcDictionary*>(doc.AllocateElementByID(ID_ROOT, true, false));
        doc.SetDictionary(pRoot);
        pSection = pRoot->AddLanguage(L"English", 0);
    }
    ~tcTermbase()
    {
        // Deleted entries still name their element types.
        doc.ClearDeleted();
        // Has to follow ClearDeleted, while the types that the deleted entries name still exist.
        doc.DeleteDoc();
        // Removes an answerer that a test may have set, so it cannot answer prompts in the next
        // test.
        tPromptSetAnswerer(nullptr);
        tPromptSetNoUserInteraction(false);
    }
    tcAttribute* Attr(tcElement* e, teType eType, const wchar_t* sName)
    {
        return qnode::AddAttr(e, doc.GetDTD()->AssignTypeID(), eType, ATTRDEF_IMPLIED, nullptr, nullptr, sName);
    }

    // A Lemma put at its sorted place.
    tcEntry* Lemma(const wchar_t* sLemma, int nHom = 0, const wchar_t* sPOS = L"n", int nFreq = 0,
                   const wchar_t* sCorp = L"", const wchar_t* sForm = L"", const wchar_t* sNotes = L"")
    {
        tcEntry* e = static_cast<tcEntry*>(doc.AllocateElementByID(ID_LEMMA, true, false));
        e->SetLemmaSign(sLemma);
        // Zero means no homonym number: the setter is not called at all.
        if (nHom)
            e->SetHomNum(nHom);
        e->SetAttributeS(pPOS, sPOS);
        e->SetAttributeI(pFreq, nFreq);
        e->SetAttributeS(pCorp, sCorp);
        e->SetAttributeS(pForm, sForm);
        e->SetAttributeS(pNotes, sNotes);
        // Inserted last, because the sorted place depends on values that must be set by then, such
        // as the lemma sign.
        pSection->InsertEntry(e);
        return e;
    }
    tcNode* Add(tcNode* pParent, tcElement* pType)
    {
        // Appends without looking at the child relations, so tests can also build trees that the
        // schema does not list.
        tcNode* p = doc.AllocateElement(pType, true, false);
        pParent->AddChildLast(p);
        return p;
    }
    tcNode* Sense(tcNode* pEntry, const wchar_t* sLabel = L"")
    {
        tcNode* p = Add(pEntry, pSense);
        p->SetAttributeS(pLabel, sLabel);
        return p;
    }
    tcNode* Example(tcNode* pSenseNode, const wchar_t* sText)
    {
        tcNode* p = Add(pSenseNode, pExample);
        p->SetAttributeS(pText, sText);
        return p;
    }
    tcReferences* Refs(tcNode* pEntry, const wchar_t* sText = L"")
    {
        // The cast relies on the References type having been created with the class
        // NODE_REFERENCES.
        tcReferences* p = static_cast<tcReferences*>(Add(pEntry, pRefs));
        p->SetAttributeS(pRefText, sText);
        return p;
    }
    void ClearChangeState()
    {
        // Call this after the test's nodes are in place and before the code under test. It covers
        // the entries of pSection, the document's dirty flag and the schema flag; an entry held
        // elsewhere keeps its flags.
        for (int i = 0; i < pSection->GetNumEntries(); ++i)
            pSection->GetEntry(i)->ClearEditedFlags();
        doc.ClearDirty();
        doc.m_bDTDChanged = false;
    }
    bool OnDeletedList(tcNode* p) const
    {
        // Compares addresses only and never looks into p.
        for (tcNode* q : doc.GetDeleted())
            if (q == p)
                return true;
        return false;
    }
};

// Element name, non-empty display values in braces and children in
// parentheses; text nodes as quoted text.
inline std::wstring Dump(tcNode* p)
{
    if (p->GetClassType() == NODE_TEXTNODE)
        return L"\"" + std::wstring(static_cast<tcText*>(p)->GetText()) + L"\"";
    std::wstring s = p->GetElementName();
    std::wstring sAttrs;
    if (tcElement* e = p->GetElement())
        for (unsigned i = 0; i < e->GetNumAttributes(); ++i)
        {
            // The same index is used for the node's value and the type's attribute, so the node's
            // slots must match the schema.
            std::wstring v = p->GetAttributeDisplayAsStringByIndex(i, nullptr);
            // Empty values are left out entirely. A Sense with Label "ab" and Gloss "cd" gives
            // Sense{Label=ab,Gloss=cd}; without a Gloss it gives Sense{Label=ab}.
            if (!v.empty())
                sAttrs += (sAttrs.empty() ? L"" : L",") + std::wstring(e->GetAttribute(int(i))->GetName()) + L"=" + v;
        }
    if (!sAttrs.empty())
        s += L"{" + sAttrs + L"}";
    if (p->GetNumChildren())
    {
        s += L"(";
        // Recurses in child order, so two dumps of a subtree differ when children are moved as
        // well as when values change.
        for (unsigned i = 0; i < p->GetNumChildren(); ++i)
            s += (i ? L" " : L"") + Dump(p->GetChild(int(i)));
        s += L")";
    }
    return s;
}

// The element type names of the children.
inline std::wstring ChildNames(tcNode* p)
{
    std::wstring s;
    // One level only, separated by spaces, as in "Sense Sense References"; a node without children
    // gives an empty string.
    for (tcNode* c : p->GetChildren())
        s += (s.empty() ? L"" : L" ") + std::wstring(c->GetElementName());
    return s;
}
}
