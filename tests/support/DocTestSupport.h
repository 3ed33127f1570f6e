// Shared helpers of the document tests: a small dictionary schema, a
// document that loads the default sort tables, an event recorder and block
// GUIDs.
#pragma once

#include "foundation/vkGUID.h"
#include "foundation/vkPaths.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"

#include "NodeTestSupport.h"
#include "vkTestSupport.h"

#include <string>
#include <tuple>
#include <vector>

namespace qdoc
{
// Records the triggers of the given events while it exists.
struct tcEventRecorder
{
    typedef std::tuple<std::wstring, void*, void*> tsCall;
    std::vector<tsCall> aCalls;
    std::vector<tcEvent*> aEvents;

    explicit tcEventRecorder(std::vector<tcEvent*> a) : aEvents(std::move(a))
    {
        for (tcEvent* e : aEvents)
            e->AddHandler(this, &Record);
    }
    ~tcEventRecorder()
    {
        for (tcEvent* e : aEvents)
            e->RemoveHandler(this);
    }
    static void Record(tcEvent* e, void* pContext, void* p1, void* p2)
    {
        static_cast<tcEventRecorder*>(pContext)->aCalls.emplace_back(e->GetName(), p1, p2);
    }
    int Count(const std::wstring& sName) const
    {
        int n = 0;
        for (const tsCall& c : aCalls)
            n += std::get<0>(c) == sName;
        return n;
    }
};

// The default sort method reads SortTables.txt from the data folder.
struct tcDataPathScope
{
    wxString sOld = g_sDataPath;
    tcDataPathScope() { g_sDataPath = QUARN_BIN_DIR; }
    explicit tcDataPathScope(const std::string& sDir) { g_sDataPath = wxString::FromUTF8(sDir); }
    ~tcDataPathScope() { g_sDataPath = sOld; }
};

// A data folder, made once, whose SortTables.txt has two passes over a few
// dozen letters: for tests that load documents by the hundred, where setting
// up the shipped tables would be nearly all of each load.
inline const std::string& SmallSortDataPath()
{
    static const std::string sDir = [] {
        const std::wstring sLower = L"abcdefghijklmnopqrstuvwxyz\u00e4\u00e9\u00f6\u00fc";
        const std::wstring sUpper = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ\u00c4\u00c9\u00d6\u00dc";
        // The accented letters sort with their base letter until the case pass.
        const std::wstring sBases = L"aeou";
        std::wstring s = L"~Base letters\n" + sLower.substr(0, 26) + L"\n";
        for (size_t i = 0; i < 26; ++i)
        {
            s += std::wstring(1, sLower[i]) + sUpper[i];
            const size_t k = sBases.find(sLower[i]);
            if (k != std::wstring::npos)
                s += std::wstring(1, sLower[26 + k]) + sUpper[26 + k];
            s += L"\n";
        }
        s += L"~Case\naA\n" + sLower + L"\n" + sUpper + L"\n";
        const std::string sFolder = qtest::MakeTempDir("small-sort-data");
        qtest::WriteFile(sFolder + "/SortTables.txt", wxString(s).utf8_str().data());
        return sFolder;
    }();
    return sDir;
}

// Element types with the IDs of the default dictionary schema: 1 root,
// 2 section, 4 entry (lemma sign 1, frequency 3, homonym number 6, notes
// 7), 5 sense, 8 translation equivalent (text 1).
inline void BuildSchema(tcDTD& dtd)
{
    using namespace qnode;
    tcElement* pRoot = AddType(dtd, L"Dictionary", 1, NODE_DICTIONARY);
    for (unsigned id : {1u, 2u, 3u, 4u, 5u, 8u})
        AddAttr(pRoot, id, ATTR_CDATA);
    tcElement* pSection = AddType(dtd, L"Language", 2, NODE_SECTION);
    AddAttr(pSection, 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Name");
    AddAttr(pSection, 2, ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Options");
    AddAttr(pSection, 4, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"AlphabetQuicklinks");
    tcElement* pEntry = AddType(dtd, L"Entry", 4, NODE_ENTRY);
    AddAttr(pEntry, 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"LemmaSign");
    AddAttr(pEntry, 3, ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Frequency");
    AddAttr(pEntry, 6, ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"HomonymNumber");
    AddAttr(pEntry, 7, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Notes");
    AddType(dtd, L"Sense", 5);
    tcElement* pTE = AddType(dtd, L"TE", 8);
    AddAttr(pTE, 1, ATTR_CDATA);
    pRoot->AddChildElement(pSection, CHILD_ZEROORMORE, 0);
    pSection->AddChildElement(pEntry, CHILD_ZEROORMORE, 0);
    pEntry->AddChildElement(dtd.GetElementByID(5), CHILD_ZEROORMORE, 0);
    dtd.GetElementByID(5)->AddChildElement(pTE, CHILD_ZEROORMORE, 0);
}

// A created document with the schema above, the default sort method and a
// dictionary root; the destructor empties it as the program does.
struct tcTestDoc
{
    tcDataPathScope path;
    tcDocument doc;
    tcDictionary* pRoot = nullptr;

    explicit tcTestDoc(bool bSorting = true)
    {
        doc.CreateDoc(L"Vantor");
        BuildSchema(*doc.GetDTD());
        if (bSorting)
            doc.SetupDefaultSorting();
        pRoot = static_cast<tcDictionary*>(doc.AllocateElementByID(1, true, false));
        doc.SetDictionary(pRoot);
    }
    ~tcTestDoc()
    {
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    tcEntry* Entry(const wchar_t* sLemma, int nHom = 0)
    {
        tcEntry* e = static_cast<tcEntry*>(doc.AllocateElementByID(4, true, false));
        e->SetLemmaSign(sLemma);
        if (nHom)
            e->SetHomNum(nHom);
        return e;
    }
};

// A block's GUID from its 32 hexadecimal digits, as the block constants give it.
inline _tGUID BlockGuid(const char* s) { return tStringToGUID(std::wstring(s, s + 32)); }

// "lemma/hom" of each entry of the section, in order.
inline std::vector<std::wstring> Listing(tcLanguage* s)
{
    std::vector<std::wstring> a;
    for (int i = 0; i < s->GetNumEntries(); ++i)
        a.push_back(std::wstring(s->GetEntry(i)->GetLemmaSign()) + L"/" +
                    std::to_wstring(s->GetEntry(i)->GetHomNum()));
    return a;
}
}
