// The multi-document search and duplicate finder tests: small side-document
// files (TMX, TBX, XLIFF, native) written by the test, a termbase built in
// memory with one or two term element types, and the manager emptied
// before and after each test.
#pragma once

#include "../../support/CommandDescTestSupport.h"
#include "vkTestSchema.h"
#include "vkTestSupport.h"

#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "io/vkKelvoniFile.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkSpecialType.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "search/vkMultiDocManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qmdoc
{
// Makes a TMX text with nUnits translation units, numbered from 0 so that no two units are alike:
// Tmx(2) holds "house 0" / "Haus 0" and "house 1" / "Haus 1". With 0 the body is empty but the XML
// is still well-formed. sWord changes the English side alone and goes in unescaped, so it must not
// contain & or <.
inline std::string Tmx(int nUnits, const std::string& sWord = "house")
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n"
                    "<header creationtool=\"t\" creationtoolversion=\"1\" segtype=\"sentence\" o-tmf=\"x\" "
                    "adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/>\n<body>\n";
    for (int i = 0; i < nUnits; ++i)
        s += "<tu><tuv xml:lang=\"en\"><seg>" + sWord + " " + std::to_string(i) +
             "</seg></tuv><tuv xml:lang=\"de\"><seg>Haus " + std::to_string(i) + "</seg></tuv></tu>\n";
    return s + "</body>\n</tmx>\n";
}

// A TBX text with a single English term; sTerm is pasted in as it is, so the caller has to escape
// any markup characters.
inline std::string Tbx(const std::string& sTerm = "house")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\" xml:lang=\"en\"><martifHeader>"
           "<fileDesc><sourceDesc><p>t</p></sourceDesc></fileDesc></martifHeader><text><body>"
           "<termEntry id=\"c1\"><langSet xml:lang=\"en\"><tig><term>" +
           sTerm + "</term></tig></langSet></termEntry></body></text></martif>\n";
}

inline std::string Xliff(const std::string& sSource = "house")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff version=\"1.2\"><file source-language=\"en\" "
           "target-language=\"de\" datatype=\"plaintext\" original=\"a\"><body><trans-unit id=\"1\"><source>" +
           sSource + "</source><target>Haus</target></trans-unit></body></file></xliff>\n";
}

// Widens byte by byte without decoding, so it is right for ASCII only: a UTF-8 "é" is two bytes
// and would become two wrong wide characters.
inline std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// A termbase: entries (4) with a date-created attribute, term nodes of each
// term type (ID 11, 12, ...) with Term, Definition and PartOfSpeech.
struct tsTermbase
{
    // Must stay declared before doc: members are initialised in declaration order, and doc binds
    // to what pOwned points to. Release() gives up the ownership but leaves doc bound to the same
    // document.
    std::unique_ptr<tcDocument> pOwned{new tcDocument};
    tcDocument& doc = *pOwned;
    tcDictionary* pRoot = nullptr;
    tcLanguage* pSection = nullptr;
    tcLanguage* pSection2 = nullptr;
    // apTermTypes and apTerms run in parallel: index i is the term type with element ID 11 + i and
    // its Term attribute. The nType arguments of Add() and AddTerm() are this index, not the
    // element ID.
    std::vector<tcElement*> apTermTypes;
    std::vector<tcAttribute*> apTerms;

    // The schema comes first, then styles and sorting, and the root and first section last,
    // because AllocateElementByID() needs the element types to exist. With bDateCreated false no
    // attribute is marked as the creation date.
    explicit tsTermbase(int nTermTypes = 1, bool bDateCreated = true)
    {
        doc.CreateDoc(L"Terminology");
        tcDTD& dtd = *doc.GetDTD();
        tcElement* pRootType = qtest::AddType(dtd, L"Dictionary", 1, NODE_DICTIONARY);
        qtest::AddAttr(pRootType, 1, ATTR_CDATA, L"Name");
        tcElement* pSectionType = qtest::AddType(dtd, L"Language", 2, NODE_SECTION);
        qtest::AddAttr(pSectionType, 1, ATTR_CDATA, L"Name");
        qtest::AddAttr(pSectionType, 2, ATTR_NDATA, L"Options");
        tcElement* pEntry = qtest::AddType(dtd, L"Entry", 4, NODE_ENTRY);
        qtest::AddAttr(pEntry, 1, ATTR_CDATA, L"LemmaSign");
        qtest::AddAttr(pEntry, 6, ATTR_NDATA, L"HomonymNumber");
        qtest::AddAttr(pEntry, 8, ATTR_NDATA, L"Incomplete");
        if (bDateCreated)
            qtest::AddAttr(pEntry, 20, ATTR_CDATA, L"Created", ATTRDEF_DATECREATED);
        pRootType->AddChildElement(pSectionType, CHILD_ZEROORMORE, 0);
        pSectionType->AddChildElement(pEntry, CHILD_ZEROORMORE, 0);
        for (int i = 0; i < nTermTypes; ++i)
        {
            // Two term types give English with ID 11 and German with ID 12; from the third on the
            // name German repeats and only the ID tells the types apart.
            tcElement* pTerm = qtest::AddType(dtd, i == 0 ? L"English" : L"German", 11 + unsigned(i), NODE_NODE);
            tcAttribute* pAttr = qtest::AddAttr(pTerm, 1, ATTR_CDATA, L"Term");
            qtest::AddAttr(pTerm, 2, ATTR_CDATA, L"Definition");
            qtest::AddAttr(pTerm, 3, ATTR_CDATA, L"PartOfSpeech");
            pEntry->AddChildElement(pTerm, CHILD_ZEROORMORE, 0);
            // Every term type selects its own Term attribute in the same special type.
            doc.FindSpecial(SPECIAL_TERM_TERM, true)->Select(pAttr);
            apTermTypes.push_back(pTerm);
            apTerms.push_back(pAttr);
        }
        tcStyles* pStyles = new tcStyles(L"Default styles");
        doc.AddStyleSet(pStyles);
        tCreateDefaultStyles(&doc, pStyles);
        doc.SetupDefaultSorting();
        pRoot = static_cast<tcDictionary*>(doc.AllocateElementByID(1, true, false));
        doc.SetDictionary(pRoot);
        pSection = pRoot->AddLanguage(L"Terms", 0);
    }
    // Hands the document over (to the manager); nothing else may use it.
    tcDocument* Release() { return pOwned.release(); }
    // pSection2 is null until this is called. Add() keeps filling the first section unless the new
    // one is passed as pIn.
    tcLanguage* AddSecondSection()
    {
        pSection2 = pRoot->AddLanguage(L"More", 0);
        return pSection2;
    }
    // An entry with one term node per text, all of term type nType.
    tcEntry* Add(const std::vector<std::wstring>& asTerms, int nType = 0, const wchar_t* sDefinition = nullptr,
                 const wchar_t* sPOS = nullptr, tcLanguage* pIn = nullptr)
    {
        tcEntry* e = static_cast<tcEntry*>(doc.AllocateElementByID(4, true, false));
        // The first text doubles as the lemma sign, and an empty list gives "-". So Add({L"house",
        // L"home"}, 1) makes an entry "house" with two term nodes of ID 12.
        e->SetLemmaSign(asTerms.empty() ? L"-" : asTerms[0].c_str());
        e->SetAttributeSByID(20, L"2026-01-02");
        for (const std::wstring& s : asTerms)
            AddTerm(e, s, nType, sDefinition, sPOS);
        (pIn ? pIn : pSection)->InsertEntry(e);
        return e;
    }
    // nType must be below the constructor's nTermTypes, as the index is not checked. A null
    // definition or part of speech leaves the attribute unset instead of setting it to empty text.
    // Calling this on an entry from Add() mixes term types in one entry.
    tcNode* AddTerm(tcEntry* e, const std::wstring& s, int nType, const wchar_t* sDefinition = nullptr,
                    const wchar_t* sPOS = nullptr)
    {
        tcNode* t = doc.AllocateElement(apTermTypes[size_t(nType)], true, false);
        t->SetAttributeSByID(1, s.c_str());
        if (sDefinition)
            t->SetAttributeSByID(2, sDefinition);
        if (sPOS)
            t->SetAttributeSByID(3, sPOS);
        e->AddChildLast(t);
        return t;
    }
};

// Progress that answers "cancelled" at the update given (1 = the first) and
// waits out the dialog's update throttle, so that every file is offered.
class tcCancellingProgress : public tcProgress
{
public:
    explicit tcCancellingProgress(int nCancelAt, int* pUpdates) : m_nCancelAt(nCancelAt), m_pUpdates(pUpdates) {}
    void Init(const std::wstring& sTitle, const std::wstring& sMessage, unsigned uRange, unsigned uFlags) override
    {
        tcProgress::Init(sTitle, sMessage, uRange, uFlags);
        // This pause covers the time before the first update, the one in Update() the time between
        // updates. Ten updates add about a second to a test.
        std::this_thread::sleep_for(std::chrono::milliseconds(90));
    }
    bool Update(unsigned, const std::wstring&) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(90));
        // The counter belongs to the fixture, so it runs on through all progress objects of a
        // test. Just one update is refused: with m_nCancelAt 2 the answers are true, false, true.
        return ++*m_pUpdates != m_nCancelAt;
    }
    int m_nCancelAt;
    int* m_pUpdates;
};

class tcMultiDocTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manager is global to the process, so documents and options left by an earlier test
        // would otherwise show up here.
        g_MultiDocumentManager.Clear();
        g_MultiDocumentManager.m_Options = CSearchOptions();
        m_sDir = qtest::MakeTempDir("multidoc");
        // The factory reads m_nCancelAt when a progress is made, so a test can still set it after
        // SetUp().
        g_MultiDocumentManager.m_fnMakeProgress = [this] {
            return std::make_unique<tcCancellingProgress>(m_nCancelAt, &m_nUpdates);
        };
    }
    void TearDown() override
    {
        // The factory captures this, and the fixture is destroyed after TearDown(); the global
        // manager must not keep it.
        g_MultiDocumentManager.m_fnMakeProgress = nullptr;
        g_MultiDocumentManager.Clear();
        tPromptSetAnswerer(nullptr);
    }
    std::wstring File(const std::string& sName, const std::string& sText)
    {
        const std::string s = m_sDir + "/" + sName;
        qtest::WriteFile(s, sText);
        return qmdoc::W(s);
    }
    std::string m_sDir;
    // -1 means no cancel, because the count starts at 0 and only rises.
    int m_nCancelAt = -1;
    int m_nUpdates = 0;
};
}
