// A small document for the XML writers' tests: two sections, every
// attribute type and default kind, lists with label sets, references with
// senses, an autonumbered attribute style, an xml:space element, text, CDATA
// and error nodes; and helpers that run xmllint and xsltproc.
#pragma once

#include "foundation/vkPaths.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkEntity.h"
#include "model/vkLanguage.h"
#include "model/vkOrder.h"
#include "model/vkReference.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "model/vkUser.h"

#include "vkTestSchema.h"
#include "vkTestSupport.h"

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace qxml
{
using qtest::AddAttr;
using qtest::AddType;



// Builds one document in memory, and has shell and text helpers for checking what is written from
// it. The constructor works in order of dependency: choice lists, the element types and attributes
// that point to them, reference types, styles and a user, then the nodes, which are allocated by
// the type IDs registered before. Text, NewSection and NewSense attach what they create, while
// NewEntry returns a loose entry that its caller must append. RunCommand gives a command's exit
// status and output, Quote prepares an argument for it, and Masked makes two outputs comparable.
inline tcNode* Text(tcDocument& doc, tcNode* pParent, const wchar_t* s)
{
    tcText* t = static_cast<tcText*>(doc.AllocateTextNode());
    t->SetText(s);
    pParent->AddChildLast(t);
    return t;
}

// Element IDs: 1 Dictionary, 2 Language, 4 Entry, 5 Sense, 6 References,
// 7 Def (legacy text attribute 0), 9 Pre (xml:space), 11 B.
struct tcXMLTestDoc
{
    tcDocument doc;
    tcDictionary* pRoot = nullptr;
    tcLanguage* pFirst = nullptr;
    tcLanguage* pSecond = nullptr;
    tcEntry* pApple = nullptr;
    tcEntry* pPear1 = nullptr;
    tcEntry* pPear2 = nullptr;
    tcNode* pPearSense = nullptr;
    // Item IDs as the schema assigned them, kept so that tests need not rely on literal numbers.
    unsigned nNoun = 0, nVerb = 0, nFormal = 0, nSlang = 0;

    // bValid: only content that the document's own DTD allows (no inline
    // markup in legacy text, no error node).
    explicit tcXMLTestDoc(bool bValid = false)
    {
        doc.CreateDoc(L"Vantor");
        tcDTD& dtd = *doc.GetDTD();
        tcAttrList* pPOS = new tcAttrList(L"Part of speech");
        // Lists and their items draw IDs from the same call, so adding or moving one of these
        // calls can change the numbers of those after it.
        pPOS->SetID(dtd.AssignListID());
        nNoun = dtd.AssignListID();
        nVerb = dtd.AssignListID();
        pPOS->AddListItem(static_cast<int>(nNoun), L"noun", true);
        pPOS->AddListItem(static_cast<int>(nVerb), L"verb", true);
        tcLabelSet* pGerman = new tcLabelSet();
        pGerman->SetName(L"German");
        // Labels are matched to items by ID, so the items' IDs must be assigned first. The usage
        // list below gets no label set.
        pGerman->AddLabel(nNoun, L"Substantiv");
        pGerman->AddLabel(nVerb, L"Verb");
        pPOS->AddLabelSetLoad(pGerman);
        dtd.AddAttrListLoad(pPOS);
        tcAttrList* pUsage = new tcAttrList(L"Usage, \"label\"");
        pUsage->SetID(dtd.AssignListID());
        nFormal = dtd.AssignListID();
        nSlang = dtd.AssignListID();
        pUsage->AddListItem(static_cast<int>(nFormal), L"formal", true);
        pUsage->AddListItem(static_cast<int>(nSlang), L"slang & rude", true);
        dtd.AddAttrListLoad(pUsage);

        tcElement* pDict = AddType(dtd, L"Dictionary", 1, NODE_DICTIONARY);
        AddAttr(pDict, 1, ATTR_CDATA, L"Name");
        tcElement* pLang = AddType(dtd, L"Language", 2, NODE_SECTION);
        AddAttr(pLang, 1, ATTR_CDATA, L"Name");
        AddAttr(pLang, 2, ATTR_NDATA, L"Options");
        AddAttr(pLang, 4, ATTR_CDATA, L"AlphabetQuicklinks");
        tcElement* pEntry = AddType(dtd, L"Entry", 4, NODE_ENTRY);
        AddAttr(pEntry, 1, ATTR_CDATA, L"LemmaSign", ATTRDEF_REQUIRED);
        AddAttr(pEntry, 6, ATTR_NDATA, L"HomonymNumber", ATTRDEF_AUTONUMBER);
        AddAttr(pEntry, 8, ATTR_NDATA, L"Incomplete");
        AddAttr(pEntry, 20, ATTR_NDATA, L"Created by", ATTRDEF_USERCREATED);
        AddAttr(pEntry, 21, ATTR_NDATA, L"Changed", ATTRDEF_DATECHANGED);
        AddAttr(pEntry, 22, ATTR_LIST, L"POS", ATTRDEF_IMPLIED, nullptr, pPOS, ATTRFLAG_RTL);
        AddAttr(pEntry, 23, ATTR_LISTN, L"Usage", ATTRDEF_IMPLIED, nullptr, pUsage);
        AddAttr(pEntry, 24, ATTR_CDATA, L"Status", ATTRDEF_FIXED, L"draft");
        // This default holds both an ampersand and double quotes, which need escaping inside a
        // double-quoted XML value. Only the apple entry sets its own value.
        AddAttr(pEntry, 25, ATTR_CDATA, L"Kind", ATTRDEF_VALUE, L"a&b \"c\"");
        AddAttr(pEntry, 26, ATTR_LUASCRIPT, L"Script");
        AddAttr(pEntry, 27, ATTR_NDATA, L"Weight", ATTRDEF_REQUIRED);
        AddAttr(pEntry, 28, ATTR_CDATA, L"Sound", ATTRDEF_SOUNDFILE);
        // Shares one list with attribute 23, so a change to pUsage affects both.
        AddAttr(pEntry, 29, ATTR_LISTNS, L"Sorted usage", ATTRDEF_IMPLIED, nullptr, pUsage);
        tcElement* pSense = AddType(dtd, L"Sense", 5, NODE_NODE, ELEMENTFLAG_PCDATA);
        AddAttr(pSense, 30, ATTR_NDATA, L"Num", ATTRDEF_AUTONUMBER);
        tcElement* pRefs = AddType(dtd, L"References", 6, NODE_REFERENCES);
        tcElement* pDef = AddType(dtd, L"Def", 7, NODE_NODE);
        // Def takes no character data: its text lives in attribute 0, and here 0 is a real ID, not
        // a sign of absence.
        AddAttr(pDef, 0, ATTR_CDATA, L"text");
        tcElement* pPre = AddType(dtd, L"Pre", 9, NODE_NODE, ELEMENTFLAG_PCDATA);
        AddAttr(pPre, 31, ATTR_CDATA, L"xml:space");
        tcElement* pB = AddType(dtd, L"B", 11, NODE_NODE, ELEMENTFLAG_PCDATA);
        pDict->AddChildElement(pLang, CHILD_ZEROORMORE, 0);
        pLang->AddChildElement(pEntry, CHILD_ZEROORMORE, 0);
        pEntry->AddChildElement(pSense, CHILD_ONEORMORE, 0);
        pEntry->AddChildElement(pRefs, CHILD_ZEROORONE, 0);
        // Sense also holds character data. An XML DTD can declare such mixed content only as a
        // repeatable choice, so the counts given here have no direct form there.
        pSense->AddChildElement(pDef, CHILD_ZEROORMORE, 0);
        pSense->AddChildElement(pPre, CHILD_ZEROORONE, 0);
        pPre->AddChildElement(pB, CHILD_ZEROORMORE, 0);

        dtd.AddCrossRefType(new tcRefType(1, L"See"));
        dtd.AddCrossRefType(new tcRefType(2, L"Compare"));
        tcRefLabelSet* pRefLabels = new tcRefLabelSet();
        pRefLabels->SetName(L"English");
        pRefLabels->AddLabel(1, L"see", L"see all");
        pRefLabels->AddLabel(2, L"%bcf.%b", L"cf. <all>");
        dtd.AddRefLabelSet(pRefLabels);
        // In a DTD entity value a percent sign starts a parameter entity reference, so it has to
        // be written as a character reference.
        dtd.AddEntity(L"abbr", L"abbreviation 100%");
        // XML predefines lt; a DTD that declares it again must make its replacement text a
        // character reference, not a bare angle bracket.
        dtd.AddEntity(L"lt", L"<");

        tcStyles* pStyles = new tcStyles(L"Default & print");
        // The order is initialised from the schema, so this comes after all types and attributes
        // have been added.
        pStyles->GetOrder()->Init(&dtd);
        pStyles->GetOrder()->GetOrderElement(pEntry)->GetOrderItem(2)->SetVisible(false);
        tcStyleElement* pEntryStyle = new tcStyleElement();
        pEntryStyle->pElement = pEntry;
        pEntryStyle->nB = STYLE_ON;
        pEntryStyle->sColourB = L"FFFFEE";
        pEntryStyle->sBetween = L"; ";
        pEntryStyle->sBeforeO = L"%b<%ia%b>";
        pStyles->AddStyle(pEntryStyle);
        tcStyleAttribute* pNumStyle = new tcStyleAttribute();
        pNumStyle->pElement = pSense;
        // A position, not an ID: the only attribute of Sense has ID 30.
        pNumStyle->pAttribute = pSense->GetAttribute(0);
        // An XML parser turns a literal tab in an attribute value into a space; only a character
        // reference keeps it.
        pNumStyle->sAfterI = L")\t";
        tcAutoNumber n1;
        n1.eStyle = AUTONUMBER_ROMANL;
        n1.bAlways = true;
        tcAutoNumber n2;
        n2.bDepth = true;
        pNumStyle->aAutoNumber = {n1, n2};
        pStyles->AddStyle(pNumStyle);
        tcStyleElement* pSenseStyle = new tcStyleElement();
        pSenseStyle->pElement = pSense;
        pSenseStyle->fSize = 10;
        pSenseStyle->sFont = L"Serif";
        pStyles->AddStyle(pSenseStyle);
        doc.AddStyleSet(pStyles);
        doc.SetCurrentStyleSet(0);

        // User 1 is the one that the apple entry names as its creator in attribute 20.
        doc.GetUserManager()->AddUserLoad(1, L"alice", L"", L"Alice", L"");

        pRoot = static_cast<tcDictionary*>(doc.AllocateElementByID(1, true, false));
        // The root must exist before the first NewSection, which appends to pRoot.
        doc.SetDictionary(pRoot);
        pRoot->SetAttributeSByID(1, L"Test <dictionary>");
        pFirst = NewSection(L"English");
        pSecond = NewSection(L"German");
        // The pairs are element ID and attribute ID: (4, 25) is Kind and (4, 27) is Weight. Sense
        // has no attribute 0 and Entry has no 99, so two of the descriptors match no attribute of
        // their type.
        pFirst->m_aSenseDesc.push_back(tcAttributeDesc(5, 0));
        pFirst->m_aNotesDesc.push_back(tcAttributeDesc(4, 99));
        pFirst->m_aTEDesc.push_back(tcAttributeDesc(4, 25));
        pFirst->m_FreqDesc = tcAttributeDesc(4, 27);

        pApple = NewEntry(L"apple");
        pApple->SetAttributeIByID(20, 1);
        pApple->SetAttributeIByID(21, 1234);
        pApple->SetAttributeListID(pEntry->FindAttributeByID(22), nNoun);
        tcAttribute* pUsageAttr = pEntry->FindAttributeByID(23);
        // Usage holds two items at once, so they are added one by one, where POS above is set to a
        // single item.
        pApple->AddAttributeListID(pUsageAttr, nFormal);
        pApple->AddAttributeListID(pUsageAttr, nSlang);
        pApple->SetAttributeSByID(25, L"fruit");
        pApple->SetAttributeIByID(27, 3);
        tcNode* pS = NewSense(pApple, 1);
        // Bare markup characters stand beside a ready-made reference. Escaping every ampersand
        // would turn that reference into &amp;lt;, and escaping none would give malformed XML. The
        // trailing blank is part of the text.
        Text(doc, pS, L"a < b & c &lt; d ");
        tcNode* pDefNode = doc.AllocateElementByID(7, true, false);
        // Only the inline markup depends on bValid; the bare ampersand is there in both cases.
        pDefNode->SetAttributeSByID(0, bValid ? L"good & fine" : L"<i>good</i> & fine");
        pS->AddChildLast(pDefNode);
        tcNode* pDef2 = doc.AllocateElementByID(7, true, false);
        // An angle bracket that opens no tag, in the same attribute that can carry markup above.
        pDef2->SetAttributeSByID(0, L"x < y");
        pS->AddChildLast(pDef2);
        tcCDATA* pC = static_cast<tcCDATA*>(doc.AllocateCDataNode());
        // The characters ]]> end a CDATA section, so this text cannot be written as a single
        // section.
        pC->SetText(L"keep ]]> this");
        pS->AddChildLast(pC);
        if (!bValid)
            pS->AddChildLast(doc.AllocateErrorNode());
        tcNode* pPreNode = doc.AllocateElementByID(9, true, false);
        pPreNode->SetAttributeSByID(31, L"preserve");
        // The leading, double and trailing blanks count here, and so does the lack of any between
        // this text and the B element: indenting the output would change the content.
        Text(doc, pPreNode, L"  two  blanks ");
        tcNode* pBNode = doc.AllocateElementByID(11, true, false);
        Text(doc, pBNode, L"bold");
        pPreNode->AddChildLast(pBNode);
        pS->AddChildLast(pPreNode);

        pPear1 = NewEntry(L"pear");
        // Both pears have the same lemma, so the homonym numbers 1 and 2 tell them apart.
        pPear1->SetHomNum(1);
        // A weight explicitly set to zero, whereas pPear2 leaves the attribute unset.
        pPear1->SetAttributeIByID(27, 0);
        pPearSense = NewSense(pPear1, 1);
        NewSense(pPear1, 2);
        pPear2 = NewEntry(L"pear");
        pPear2->SetHomNum(2);
        NewSense(pPear2, 1);

        tcReferences* pR = static_cast<tcReferences*>(doc.AllocateElementByID(6, true, false));
        // Targets are given by ID, so the pears and the sense had to be created first. They still
        // follow the apple in the section, which makes these two references point forward.
        pR->AddRefSense(pPear1->GetID(), pPearSense->GetID(), 1);
        pR->AddRefEntry(pPear2->GetID(), 2);
        // The apple refers to itself, with a type 0 that matches neither of the reference types
        // added above.
        pR->AddRefEntry(pApple->GetID(), 0);
        // Appended after the sense, in the order in which Entry was given its child types.
        pApple->AddChildLast(pR);

        pFirst->AddChildLast(pApple);
        pFirst->AddChildLast(pPear1);
        pFirst->AddChildLast(pPear2);
        tcEntry* pBirne = NewEntry(L"Birne");
        NewSense(pBirne, 1);
        pSecond->AddChildLast(pBirne);
    }
    ~tcXMLTestDoc()
    {
        // The struct deletes no node itself; its node pointers must not be used once the document
        // has been deleted.
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    tcLanguage* NewSection(const wchar_t* sName)
    {
        tcLanguage* p = static_cast<tcLanguage*>(doc.AllocateElementByID(2, true, false));
        p->SetName(sName);
        pRoot->AddChildLast(p);
        return p;
    }
    tcEntry* NewEntry(const wchar_t* sLemma)
    {
        tcEntry* e = static_cast<tcEntry*>(doc.AllocateElementByID(4, true, false));
        e->SetLemmaSign(sLemma);
        return e;
    }
    tcNode* NewSense(tcNode* pParent, int nNum)
    {
        tcNode* s = doc.AllocateElementByID(5, true, false);
        // The number comes from the caller; it is not derived from the senses already under the
        // parent.
        s->SetAttributeIByID(30, nNum);
        pParent->AddChildLast(s);
        return s;
    }
};

// Runs a command line; its exit status, and its output in sOut.
inline int RunCommand(const std::string& sCommand, std::string* pOut = nullptr)
{
    // The shell applies the redirection to the last command only: in "a; b" the error output of a
    // is not captured.
    FILE* p = popen((sCommand + " 2>&1").c_str(), "r");
    // If no process could be started, *pOut keeps its old value.
    if (!p)
        return -1;
    std::string s;
    char a[4096];
    size_t n;
    // Reads to the end before pclose, so that the child can neither block on a full pipe nor lose
    // its reader. Appending by length keeps zero bytes.
    while ((n = fread(a, 1, sizeof a, p)) > 0)
        s.append(a, n);
    int nStatus = pclose(p);
    if (pOut)
        *pOut = s;
    // pclose returns an encoded wait status, so an exit code of 3 has to be unpacked to be seen as
    // 3. A shell ended by a signal gives -1, the same as a failed start.
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

// Keeps blanks and dollar signs literal for the shell. The text must not contain a single quote,
// which would end the quoting.
inline std::string Quote(const std::string& s) { return "'" + s + "'"; }

// The file with the lines that change with every build and run masked.
inline std::string Masked(const std::string& sFile)
{
    std::string sOut;
    size_t nPos = 0;
    while (nPos < sFile.size())
    {
        size_t nEnd = sFile.find('\n', nPos);
        std::string sLine = sFile.substr(nPos, nEnd == std::string::npos ? std::string::npos : nEnd - nPos);
        // With start position 0, rfind tests only the beginning of the line, so an indented
        // comment is left as it is. A match replaces the whole line, including anything after the
        // comment.
        if (sLine.rfind("<!-- Generated by ", 0) == 0)
            sLine = "<!-- Generated by (masked) -->";
        else if (sLine.rfind("<!-- Generated on ", 0) == 0)
            sLine = "<!-- Generated on (masked) -->";
        sOut += sLine;
        // A last line without a newline gets none added: "a\nb" comes back as "a\nb". Text that
        // ends in a newline leaves through the loop condition instead, with no empty line
        // appended.
        if (nEnd == std::string::npos)
            break;
        sOut += '\n';
        nPos = nEnd + 1;
    }
    return sOut;
}
}
