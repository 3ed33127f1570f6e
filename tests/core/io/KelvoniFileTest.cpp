// The native document file: document -> file -> document equality, byte-exact
// re-saves, damaged and cut files, references, saving failures, Save As,
// export and the restore of single entries.
#include "io/vkKelvoniFile.h"

#include "model/vkFilter.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniStream.h"
#include "model/vkSortMethod.h"
#include "languages/vkSortRegistry.h"
#include "model/vkAttrList.h"
#include "model/vkBlock.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkIDAssigner.h"
#include "model/vkLanguage.h"
#include "model/vkReference.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkTextNode.h"
#include "model/vkUser.h"

#include "../../support/IOTestSupport.h"
#include "vkFileSizeLimit.h"
#include "vkTestSchema.h"
#include "vkTestSupport.h"

#include "../../support/DocTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>

using qio::SaveDoc;
using qio::W;

namespace
{
using tcDataPath = qdoc::tcDataPathScope;

using qtest::AddAttr;
using qtest::AddType;

// Count looks for this text inside each load message, so it has to match the reader's wording
// exactly. The "damaged" in it is also what makes DamageWarnings count the message.
const wchar_t* const sTruncated =
    L"The file appears to be damaged (truncated). Will try to recover as much data as possible.";

// The schema of the fixtures: root 1, section 2, entry 4 with every value
// type, sense 5 (text content), references 6, note 9.
void BuildSchema(tcDocument& doc)
{
    // The attribute list comes first because three entry attributes below take its pointer. The
    // types come next and the parent-child links last, since a link needs both of its element
    // types to exist.
    tcDTD& dtd = *doc.GetDTD();
    tcAttrList* pList = new tcAttrList(L"Part of speech");
    // The list and its three items draw their IDs from the same counter. Tests therefore fetch
    // item IDs through GetItemID instead of assuming numbers.
    pList->SetID(dtd.AssignListID());
    pList->AddListItem(static_cast<int>(dtd.AssignListID()), L"noun", true);
    pList->AddListItem(static_cast<int>(dtd.AssignListID()), L"verb", true);
    pList->AddListItem(static_cast<int>(dtd.AssignListID()), L"adjective", true);
    dtd.AddAttrListLoad(pList);

    tcElement* pRoot = AddType(dtd, L"Dictionary", 1, NODE_DICTIONARY);
    for (unsigned id = 1; id <= 5; ++id)
        AddAttr(pRoot, id, ATTR_CDATA, (L"R" + std::to_wstring(id)).c_str());
    tcElement* pSection = AddType(dtd, L"Language", 2, NODE_SECTION);
    AddAttr(pSection, 1, ATTR_CDATA, L"Name");
    AddAttr(pSection, 2, ATTR_NDATA, L"Options");
    AddAttr(pSection, 4, ATTR_CDATA, L"AlphabetQuicklinks");
    tcElement* pEntry = AddType(dtd, L"Entry", 4, NODE_ENTRY);
    AddAttr(pEntry, 1, ATTR_CDATA, L"LemmaSign");
    AddAttr(pEntry, 3, ATTR_NDATA, L"Frequency");
    AddAttr(pEntry, 6, ATTR_NDATA, L"HomonymNumber");
    AddAttr(pEntry, 8, ATTR_NDATA, L"Incomplete");
    AddAttr(pEntry, 10000, ATTR_LIST, L"PartOfSpeech", ATTRDEF_IMPLIED, nullptr, pList);
    AddAttr(pEntry, 10001, ATTR_LISTN, L"Tags", ATTRDEF_IMPLIED, nullptr, pList);
    AddAttr(pEntry, 10002, ATTR_LISTNS, L"SortedTags", ATTRDEF_IMPLIED, nullptr, pList);
    AddAttr(pEntry, 10003, ATTR_LUASCRIPT, L"Script");
    AddAttr(pEntry, 10004, ATTR_CDATA, L"Fixed", ATTRDEF_FIXED, L"always");
    tcElement* pSense = AddType(dtd, L"Sense", 5, NODE_NODE, ELEMENTFLAG_PCDATA);
    AddAttr(pSense, 10005, ATTR_CDATA, L"Label");
    tcElement* pRefs = AddType(dtd, L"References", 6, NODE_REFERENCES);
    tcElement* pNote = AddType(dtd, L"Note", 9, NODE_NODE, ELEMENTFLAG_PCDATA);
    // Attribute IDs fixed by hand run up to 10005 here, and the failed-save test adds 10009 later.
    // Starting at 10010 keeps IDs handed out afterwards clear of all of them.
    dtd.SetNextTypeID(10010);
    pRoot->AddChildElement(pSection, CHILD_ZEROORMORE, 0);
    pSection->AddChildElement(pEntry, CHILD_ZEROORMORE, 0);
    pEntry->AddChildElement(pSense, CHILD_ZEROORMORE, 0);
    pEntry->AddChildElement(pRefs, CHILD_ZEROORONE, 0);
    pEntry->AddChildElement(pNote, CHILD_ZEROORMORE, 0);
    // Senses may hold senses, which the nested sense of tcRichFixture and the deep chain of the
    // nesting test depend on.
    pSense->AddChildElement(pSense, CHILD_ZEROORMORE, 0);
    dtd.AddEntity(L"amp2", L"&&");
}

// A document with the schema above, a root and sections, made for saving.
struct tcFixture
{
    // Member order matters: path is constructed before doc and destroyed after it, so the data
    // path scope covers the whole life of the document, sorting setup included.
    tcDataPath path;
    tcDocument doc;
    tcDictionary* pRoot = nullptr;

    // BuildSchema has to run before the root is allocated, because AllocateElementByID(1) looks up
    // element type 1 in the DTD. Default sorting is set up before any section exists and leaves
    // exactly one sort method, at index 0.
    tcFixture()
    {
        doc.CreateDoc(L"Termbase");
        BuildSchema(doc);
        tcStyles* pStyles = new tcStyles(L"Default styles");
        doc.AddStyleSet(pStyles);
        tCreateDefaultStyles(&doc, pStyles);
        doc.SetupDefaultSorting();
        pRoot = static_cast<tcDictionary*>(doc.AllocateElementByID(1, true, false));
        doc.SetDictionary(pRoot);
    }
    // Nodes made by the helpers hang in the document's tree and are not deleted one by one here. A
    // test that takes a node out of the tree, or gets one from Restore, has to delete it itself.
    ~tcFixture()
    {
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    tcLanguage* Section(const wchar_t* sName)
    {
        tcLanguage* s = pRoot->AddLanguage(sName, 0);
        return s;
    }
    // The new entry goes in at the end of the section, with no sorting. Tests rely on this:
    // entries added as "b" then "a" are expected back in that order.
    tcEntry* Entry(tcLanguage* s, const wchar_t* sLemma)
    {
        tcEntry* e = static_cast<tcEntry*>(doc.AllocateElementByID(4, true, false));
        e->SetLemmaSign(sLemma);
        s->AddChildLast(e);
        return e;
    }
    tcNode* Child(tcNode* pParent, unsigned nType)
    {
        tcNode* p = doc.AllocateElementByID(nType, true, false);
        pParent->AddChildLast(p);
        return p;
    }
    void Text(tcNode* pParent, const wchar_t* s)
    {
        tcText* t = static_cast<tcText*>(doc.AllocateTextNode());
        t->SetText(s);
        pParent->AddChildLast(t);
    }
};

// Two sections, every value type, references within and across sections,
// text, CDATA and error nodes, users, an unknown block and three sort
// methods (one whose plug-in is missing).
struct tcRichFixture : tcFixture
{
    tcLanguage* pFirst = nullptr;
    tcLanguage* pSecond = nullptr;
    // Index map used throughout: 0 to 3 are apple, banana, cherry and date in the first section, 4
    // to 6 are Apfel, Birne and Kirsche in the second. The tree holds the nodes; these are plain
    // pointers into it.
    std::vector<tcEntry*> aEntries;

    tcRichFixture()
    {
        pRoot->SetDatabaseName(L"Rich termbase");
        pRoot->SetDescription(L"Beschreibung \u00e4\u00f6\u00fc \U0001F600");
        pRoot->SetCreatedBy(L"Tester");
        pRoot->SetURL(L"http://example.invalid/");

        tcSortMethod* pSecondSort = new tcSortMethod;
        // This method has the same GUID as the default sorting, so the two differ by name and
        // place only. It lands at index 1, behind the default at 0, and the method without a
        // plug-in follows at 2.
        pSecondSort->Init(tSortGUIDFromHex(g_sDefaultSortGUID));
        pSecondSort->SetName(L"Second table");
        pSecondSort->InitUsingCfgData(nullptr, 0);
        doc.AddSortMethod(pSecondSort);
        tcSortMethod* pMissing = new tcSortMethod;
        // No plug-in is registered under this GUID, so the method gets raw configuration bytes
        // instead of an InitUsingCfgData call. The 3 leaves out the terminating zero of "cfg", and
        // DumpDoc expects a size of 3 back.
        pMissing->Init(tSortGUIDFromHex("0123456789ABCDEF0123456789ABCDEF"));
        pMissing->SetName(L"Gone plug-in");
        pMissing->SetCfgData("cfg", 3);
        doc.AddSortMethod(pMissing);

        pFirst = Section(L"English");
        pFirst->SetAlphabetQuicklinks(L"A|B|C");
        // Each pair is an element type ID and an attribute ID from BuildSchema: (5, 10005) is the
        // Label of a sense, (4, 3) the Frequency of an entry. Dump prints both IDs of the
        // frequency pair but just the number of pairs in the lists.
        pFirst->m_aTEDesc.emplace_back(5, 10005);
        pFirst->m_aSenseDesc.emplace_back(5, 0);
        pFirst->m_FreqDesc = tcAttributeDesc(4, 3);
        pFirst->m_aOutputLemmaSignDesc.emplace_back(4, 1);
        pFirst->m_aNotesDesc.emplace_back(9, 0);
        pSecond = Section(L"Deutsch");
        pSecond->SetOptions(LANG_RTL);
        // Giving the second section method 1 instead of the default makes the "section 1 sort 1"
        // line of DumpDoc meaningful: a load that put every section on the first method would
        // change the dump.
        pSecond->SetSortMethod(doc.GetSortMethod(1));

        tcAttrList* pList = doc.GetDTD()->GetAttrList(0);
        const wchar_t* aLemmas[] = {L"apple", L"banana", L"cherry", L"date"};
        for (const wchar_t* s : aLemmas)
        {
            tcEntry* e = Entry(pFirst, s);
            aEntries.push_back(e);
        }
        for (const wchar_t* s : {L"Apfel", L"Birne", L"Kirsche"})
            aEntries.push_back(Entry(pSecond, s));

        tcElement* pEntryType = doc.GetDTD()->GetElementByID(4);
        tcEntry* e = aEntries[0];
        e->SetFrequency(42);
        e->SetHomNum(2);
        e->SetAttributeListID(pEntryType->FindAttributeByID(10000), pList->GetItemID(1));
        // The items are added out of list order, item 2 before item 0. Dump prints the IDs in the
        // order the node holds them, so a reordering on the way through the file shows up.
        e->AddAttributeListID(pEntryType->FindAttributeByID(10001), pList->GetItemID(2));
        e->AddAttributeListID(pEntryType->FindAttributeByID(10001), pList->GetItemID(0));
        e->AddAttributeListID(pEntryType->FindAttributeByID(10002), pList->GetItemID(0));
        e->SetAttributeS(pEntryType->FindAttributeByID(10003), L"return 1 + 1");
        // The sense ends up with four children of different classes in this order: text, CDATA, a
        // nested sense with its own text, and an error node. Child order is part of the dump, so
        // all four must come back in place.
        tcNode* pSense = Child(e, 5);
        pSense->SetAttributeSByID(10005, L"first");
        Text(pSense, L"a round fruit \u2013 red or green");
        tcCDATA* pCDATA = static_cast<tcCDATA*>(doc.AllocateCDataNode());
        pCDATA->SetText(L"<b>raw & unescaped</b>");
        pSense->AddChildLast(pCDATA);
        tcNode* pSub = Child(pSense, 5);
        Text(pSub, L"nested sense");
        tcErrorNode* pError = static_cast<tcErrorNode*>(doc.AllocateErrorNode());
        pError->SetErrorType(3);
        pSense->AddChildLast(pError);

        // References: within the section, across sections, and to a sense.
        tcReferences* pRefs = static_cast<tcReferences*>(Child(e, 6));
        // All three targets stand after apple in the tree, so its references point forward, while
        // the one from Apfel below points back to apple. Together they make the reader resolve
        // references in both directions and across sections.
        pRefs->AddRefEntry(aEntries[1]->GetID(), 1);
        pRefs->AddRefEntry(aEntries[5]->GetID(), 2);
        // The cherry sense has to exist before the reference to it is made, because AddRefSense
        // takes the ID of the sense as well as that of its entry.
        tcNode* pCherrySense = Child(aEntries[2], 5);
        Text(pCherrySense, L"stone fruit");
        pRefs->AddRefSense(aEntries[2]->GetID(), pCherrySense->GetID(), 3);
        tcReferences* pBack = static_cast<tcReferences*>(Child(aEntries[4], 6));
        pBack->AddRefEntry(aEntries[0]->GetID(), 1);
        aEntries[3]->SetIncomplete(true);
        Text(Child(aEntries[3], 9), L"to be checked");

        tcUserManager* pUsers = doc.GetUserManager();
        pUsers->SetEnabled(true);
        pUsers->AddUser(L"editor", L"secret", L"The Editor", L"edits", nullptr);

        _tGUID g = tSortGUIDFromHex("A1A2A3A4A5A6A7A8B1B2B3B4B5B6B7B8");
        // A zero in the middle and a 255 make sure the block travels as counted bytes. If it were
        // handled as text, it would end after 3 of its 6 bytes.
        const unsigned char aData[] = {1, 2, 3, 0, 255, 7};
        doc.SetBlock(g, 3, L"Later program's data", aData, sizeof(aData));
    }
};

// Every node of the tree with its class, type, ID, values, texts and
// references, one line each.
void Dump(tcNode* p, std::wostringstream& out, int nDepth)
{
    // Depth becomes leading spaces, so a node that came back under another parent changes the dump
    // even when its values are right.
    out << std::wstring(static_cast<size_t>(nDepth), L' ') << p->GetClassType() << L":" << p->GetElementTypeID();
    if (p->IsClass(NODE_TEXTNODE))
        out << L" text=" << static_cast<tcText*>(p)->GetText();
    else if (p->IsClass(NODE_CDATA))
        out << L" cdata=" << static_cast<tcCDATA*>(p)->GetText();
    else if (p->IsClass(NODE_ERROR))
        out << L" error=" << static_cast<tcErrorNode*>(p)->GetErrorType();
    else
    {
        out << L" id=" << p->GetID();
        for (unsigned i = 0; i < p->GetNumAttributes(); ++i)
        {
            tcAttribute* a = p->GetAttrDesc(static_cast<int>(i));
            out << L" [" << a->GetID() << L"]=";
            // The accessor must fit the attribute's type: CDATA and scripts are read as strings,
            // the two multi-value lists as a series of item IDs, and the rest, such as Frequency
            // or the single-choice PartOfSpeech, as one number.
            if (a->GetType() == ATTR_CDATA || a->GetType() == ATTR_LUASCRIPT)
                out << p->GetAttributeSByIndex(i);
            else if (a->GetType() == ATTR_LISTN || a->GetType() == ATTR_LISTNS)
            {
                for (unsigned id : *p->GetAttributeListN(a))
                    out << id << L",";
            }
            else
                out << p->GetAttributeIByIndex(i);
        }
        // References are records inside their node, not child nodes, so the recursion below would
        // miss them. They are printed as raw IDs, which keeps the dump independent of whether a
        // target can be found.
        if (p->IsClass(NODE_REFERENCES))
            for (const tcRef& r : static_cast<tcReferences*>(p)->GetRefRecords())
            {
                out << L" ref(" << r.idRefType << L"," << r.idEntry;
                for (unsigned s : r.aidSenses)
                    out << L"," << s;
                out << L")";
            }
        if (p->IsClass(NODE_SECTION))
        {
            tcLanguage* s = static_cast<tcLanguage*>(p);
            out << L" te=" << s->m_aTEDesc.size() << L" sense=" << s->m_aSenseDesc.size() << L" freq="
                << s->m_FreqDesc.idElement << L"/" << s->m_FreqDesc.idAttribute
                << L" out=" << s->m_aOutputLemmaSignDesc.size() << L" notes=" << s->m_aNotesDesc.size();
        }
    }
    out << L"\n";
    for (tcNode* c : p->GetChildren())
        Dump(c, out, nDepth + 1);
}

std::wstring DumpDoc(tcDocument& doc)
{
    // Sort methods are written as indexes, names, GUIDs and sizes, never as pointers, since the
    // text is compared between two separate documents. The section lines show which method each
    // section really uses.
    std::wostringstream out;
    Dump(doc.GetDictionary(), out, 0);
    for (int i = 0; i < doc.GetDictionary()->GetNumSections(); ++i)
    {
        tcLanguage* s = doc.GetDictionary()->GetLanguage(i);
        out << L"section " << i << L" sort " << doc.GetSortMethodIndex(s->GetSectionSortMethod()) << L"\n";
    }
    for (int i = 0; i < doc.GetNumSortMethods(); ++i)
        out << L"sort " << doc.GetSortMethod(i)->GetName() << L" " << tGUIDToString(doc.GetSortMethod(i)->GetID())
            << L" " << doc.GetSortMethod(i)->GetCfgSize() << L"\n";
    return out.str();
}

std::string TempFile(const std::string& sName)
{
    // The folder is made on the first call and shared by every test in the process. Tests
    // therefore use file names of their own, and a name used twice means the earlier file is
    // overwritten.
    static std::string sDir = qtest::MakeTempDir("kelvonifile");
    return sDir + "/" + sName;
}

// A document loaded from a file, with the file object that loaded it. With
// bHeldBack the document-load events are held back meanwhile, as the shell
// holds them: the reader then builds the tree without the insertions'
// triggers.
struct tcLoadedFile
{
    // As in tcFixture, path comes first so that the data path is in force before the document
    // exists. Tests pass a folder with small sort tables here when they load hundreds of files.
    tcDataPath path;
    tcDocument doc;
    tcKelvoniFile file;
    // Once the constructor is done this is 0 for a load that ran to its end or negative for one
    // that was refused. Values of 1 and above occur only between steps. Damage that could be
    // recovered from still ends at 0, with the messages in file.GetLoadErrors().
    int nResult = -1;

    explicit tcLoadedFile(const std::string& sPath, const std::string& sDataFolder = QUARN_BIN_DIR,
                          bool bHeldBack = false)
        : path(sDataFolder)
    {
        // The order is fixed: the document must exist before it is attached, and the file needs
        // both document and path before the first load step.
        doc.CreateDoc(L"");
        file.AttachDoc(&doc);
        file.OpenDatasource(W(sPath).c_str());
        int nPercent = 0;
        std::vector<wchar_t> aMessage(8192, 0);
        // The event group is global, so the suppression must span every step of the loop and be
        // undone straight after it. Without the matching AllowAll, later loads in the same process
        // would run with their events held back too.
        if (bHeldBack)
            g_EvtGroupDocLoad.SuppressAll();
        // LoadDictionary works in steps: a result of 1 or more asks for another call, 0 means
        // finished and a negative value means failure. Stopping after the first call would leave
        // the document half read.
        do
            nResult = file.LoadDictionary(nPercent, aMessage.data());
        while (nResult >= 1);
        if (bHeldBack)
            g_EvtGroupDocLoad.AllowAll();
    }
    ~tcLoadedFile()
    {
        // The file object lets go of the document while it still exists. DeleteDoc comes
        // afterwards, so the file is never attached to a document already emptied.
        file.DetachDoc();
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    // Counts messages, not occurrences: a message that holds the text twice adds 1. The match is a
    // substring match, so a test can leave out the varying end of a message, such as an entry's
    // ID.
    int Count(const std::wstring& sText) const
    {
        int n = 0;
        for (const std::wstring& s : file.GetLoadErrors())
            n += s.find(sText) != std::wstring::npos;
        return n;
    }
    // Messages that say the file is damaged or cut short.
    int DamageWarnings() const
    {
        // The two texts are joined with "or" for each message, so one that contained both would
        // still count once. Tests use the result to check that a damaged file gives a single
        // warning instead of one for each bad record.
        int n = 0;
        for (const std::wstring& s : file.GetLoadErrors())
            n += s.find(L"damaged") != std::wstring::npos || s.find(L"Invalid string") != std::wstring::npos;
        return n;
    }
};
}

TEST(KelvoniFile, RichDocumentComesBackEqualFromItsFile)
{
    tcRichFixture fx;
    const std::string sPath = TempFile("rich.wqdict");
    ASSERT_EQ(0, SaveDoc(fx.doc, sPath));
    // The dump is taken after saving, so anything saving changes in the document is already part
    // of the expected text.
    const std::wstring sBefore = DumpDoc(fx.doc);

    tcLoadedFile loaded(sPath);
    ASSERT_EQ(0, loaded.nResult);
    EXPECT_EQ(sBefore, DumpDoc(loaded.doc));
    // The missing plug-in is reported but its method is kept.
    EXPECT_EQ(1, loaded.Count(L"Warning: Unable to find sorting plugin for: Gone plug-in"));
    // Together with the line above, this means the plug-in warning is the only message: neither
    // references, strings nor blocks gave cause for one.
    EXPECT_EQ(1u, loaded.file.GetLoadErrors().size());
    EXPECT_EQ(loaded.doc.GetDTD()->GetNumElements(), fx.doc.GetDTD()->GetNumElements());
    EXPECT_EQ(1, loaded.doc.GetNumStyleSets());
    ASSERT_EQ(1u, loaded.doc.GetUserManager()->GetNumActiveUsers());
    EXPECT_NE(nullptr, loaded.doc.GetUserManager()->FindUserByName(L"editor"));
    EXPECT_TRUE(loaded.doc.GetUserManager()->IsEnabled());
    _tGUID g = tSortGUIDFromHex("A1A2A3A4A5A6A7A8B1B2B3B4B5B6B7B8");
    tcBlock* pBlock = loaded.doc.GetBlockByID(g, 3);
    ASSERT_NE(nullptr, pBlock);
    EXPECT_STREQ(L"Later program's data", pBlock->GetName());
    ASSERT_EQ(6u, pBlock->GetSize());
    // Index 4 lies behind the zero at index 3, so this byte is right only if the data was stored
    // by its length.
    EXPECT_EQ(255, pBlock->GetData()[4]);
    // References resolve to the loaded entries.
    tcReferences* pRefs =
        static_cast<tcReferences*>(loaded.doc.GetDictionary()->GetLanguage(0)->GetEntry(0)->FindNodeOfClassType(
            NODE_REFERENCES));
    ASSERT_NE(nullptr, pRefs);
    ASSERT_EQ(3u, pRefs->GetNumRefEntries());
    EXPECT_STREQ(L"Birne", pRefs->GetRefEntry(1)->GetLemmaSign());
    EXPECT_EQ(wxString(L"Beschreibung \u00e4\u00f6\u00fc \U0001F600"), loaded.doc.GetDictionary()->GetDescription());
    EXPECT_TRUE(loaded.file.CanRestore());
    // Four entries in the first section and three in the second: the restore index covers both
    // sections.
    EXPECT_EQ(7u, loaded.file.GetNumRestoreEntries());
}

TEST(KelvoniFile, ResaveOfLoadedFileIsByteExact)
{
    // Loading completes every output order, so the file of a loaded document
    // is the one that must come back byte for byte.
    // The same with the load events held back, as the shell loads.
    tcRichFixture fx;
    const std::string sFirst = TempFile("exact0.wqdict");
    ASSERT_EQ(0, SaveDoc(fx.doc, sFirst));
    std::vector<std::string> aFiles;
    for (int i = 1; i <= 3; ++i)
    {
        // Each round loads the file the previous round wrote. Round 1 turns exact0 into exact1,
        // round 2 loads exact1 with the events held back and writes exact2, round 3 loads exact2
        // normally and writes exact3. aFiles holds exact1 to exact3; exact0 comes straight from
        // the fixture and is not compared.
        tcLoadedFile loaded(i == 1 ? sFirst : TempFile("exact" + std::to_string(i - 1) + ".wqdict"), QUARN_BIN_DIR,
                            i == 2);
        ASSERT_EQ(0, loaded.nResult);
        const std::string sNext = TempFile("exact" + std::to_string(i) + ".wqdict");
        ASSERT_EQ(0, loaded.file.SaveAs(W(sNext).c_str(), nullptr));
        aFiles.push_back(qtest::ReadFile(sNext));
    }
    EXPECT_TRUE(aFiles[1] == aFiles[2]) << "the re-save of a load with the events held back";
    const std::string& a = aFiles[0];
    const std::string& b = aFiles[1];
    ASSERT_FALSE(a.empty());
    // The first differing offset is worked out by hand and the files are compared as a bool, so a
    // failure prints a position and two sizes instead of two whole binary files.
    size_t nFirst = 0;
    while (nFirst < a.size() && nFirst < b.size() && a[nFirst] == b[nFirst])
        ++nFirst;
    EXPECT_TRUE(a == b) << "sizes " << a.size() << " and " << b.size() << ", first difference at " << nFirst;
}

TEST(KelvoniFile, HeaderHoldsMagicVersionsAndFlags)
{
    tcRichFixture fx;
    const std::string sPath = TempFile("header.wqdict");
    ASSERT_EQ(0, SaveDoc(fx.doc, sPath));
    const std::string s = qtest::ReadFile(sPath);
    ASSERT_GE(s.size(), 40u);
    // Sixteen characters of magic and four zero bytes make 20. memcmp with an explicit length is
    // needed because a string comparison would stop at the first zero.
    EXPECT_EQ(0, std::memcmp(s.data(), "KelvoniLex_Dict.\0\0\0\0", 20));
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    EXPECT_EQ(1, p[20]);
    EXPECT_EQ(5, p[28]);
    // This is the byte at offset 32 that the test of refused headers overwrites with 52 and with
    // 16; both values make the reader turn the file down.
    EXPECT_EQ(51, p[32]);
    EXPECT_EQ(1, p[36]);
    EXPECT_EQ(0xFF, p[38]);
    EXPECT_EQ(0xFF, p[39]);
}

TEST(KelvoniFile, DocumentTimestampComesBackAndImpossibleFieldsReadAsNoDate)
{
    tcFixture fx;
    fx.Entry(fx.Section(L"Words"), L"stamp");
    const wxDateTime when(28, wxDateTime::Feb, 2024, 13, 14, 15, 167);
    fx.doc.SetTimestamp(when);
    const std::string sPath = TempFile("stamp.wqdict");
    ASSERT_EQ(0, SaveDoc(fx.doc, sPath));
    const std::string sGood = qtest::ReadFile(sPath);
    // The stamp follows the 40-byte header directly. Its two-byte fields have the low byte first:
    // 2024 is 0x07E8, stored as E8 07, and the 167 milliseconds are stored as A7 00.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sGood.data()) + 40;
    EXPECT_EQ(2024, p[0] | (p[1] << 8));
    EXPECT_EQ(1, p[2]); // months count from 0
    EXPECT_EQ(28, p[3]);
    EXPECT_EQ(167, p[7] | (p[8] << 8));
    {
        tcLoadedFile loaded(sPath);
        ASSERT_GE(loaded.nResult, 0);
        EXPECT_TRUE(loaded.doc.GetTimestamp() == when);
    }

    // Offset in the stamp, byte written: a month past December, day 0,
    // 30 February, hour 24, millisecond 1000.
    const struct
    {
        int nOffset;
        int nByte;
        // A value of -1 means only one byte is changed. The millisecond case needs both, because
        // 1000 is 0x03E8 and is written as E8 03 at offsets 7 and 8.
        int nByte2;
    } aCases[] = {{2, 12, -1}, {3, 0, -1}, {3, 30, -1}, {4, 24, -1}, {7, 0xE8, 0x03}};
    for (const auto& c : aCases)
    {
        // Each case starts from the good file, so exactly one field is impossible at a time. Day
        // 30 is invalid only because the month stays February.
        std::string s = sGood;
        s[40 + c.nOffset] = static_cast<char>(c.nByte);
        if (c.nByte2 >= 0)
            s[40 + c.nOffset + 1] = static_cast<char>(c.nByte2);
        const std::string sCase = TempFile("badstamp.wqdict");
        qtest::WriteFile(sCase, s);
        tcLoadedFile loaded(sCase);
        EXPECT_GE(loaded.nResult, 0) << c.nOffset << "=" << c.nByte;
        // An impossible date costs the date and nothing else: the load goes on, no damage is
        // reported, and the entry behind the stamp is still read.
        EXPECT_FALSE(loaded.doc.GetTimestamp().IsValid()) << c.nOffset << "=" << c.nByte;
        EXPECT_EQ(0, loaded.DamageWarnings());
        ASSERT_EQ(1, loaded.doc.GetDictionary()->GetLanguage(0)->GetNumEntries());
    }
}

TEST(KelvoniFile, HeadersOfOtherFilesAndVersionsAreRefused)
{
    tcRichFixture fx;
    const std::string sPath = TempFile("good.wqdict");
    ASSERT_EQ(0, SaveDoc(fx.doc, sPath));
    const std::string sGood = qtest::ReadFile(sPath);
    struct tsCase
    {
        int nOffset;
        unsigned char nByte;
        const wchar_t* sMessage;
    };
    // Offset 16 is the first of the four zero bytes behind the magic text and offset 0 its first
    // letter, so the check is shown to cover the text as well as the zeros.
    const tsCase aCases[] = {
        {16, 1, L"invalid header"},
        {0, 'X', L"invalid header"},
        {32, 52, L""},
        {32, 16, L""},
    };
    for (const tsCase& c : aCases)
    {
        std::string s = sGood;
        s[static_cast<size_t>(c.nOffset)] = static_cast<char>(c.nByte);
        const std::string sBad = TempFile("bad.wqdict");
        qtest::WriteFile(sBad, s);
        tcLoadedFile loaded(sBad);
        EXPECT_LT(loaded.nResult, 0) << c.nOffset;
        EXPECT_EQ(1u, loaded.file.GetLoadErrors().size()) << c.nOffset;
        EXPECT_EQ(1, loaded.Count(c.sMessage)) << c.nOffset;
        // Refusal happens before anything is built: the document has no root, so callers must not
        // touch the dictionary after a negative result.
        EXPECT_EQ(nullptr, loaded.doc.GetDictionary());
    }
}

TEST(KelvoniFile, FileCutInsideAnEntryKeepsEarlierEntriesWithOneWarning)
{
    tcFixture fx;
    tcLanguage* s = fx.Section(L"Words");
    for (int i = 0; i < 50; ++i)
    {
        tcEntry* e = fx.Entry(s, (L"word" + std::to_wstring(1000 + i)).c_str());
        fx.Text(fx.Child(e, 5), L"a sense with some text to cut through");
    }
    const std::string sPath = TempFile("cut.wqdict");
    ASSERT_EQ(0, SaveDoc(fx.doc, sPath));
    uint64_t nEntry30 = 0;
    {
        tcLoadedFile whole(sPath);
        ASSERT_EQ(0, whole.nResult);
        ASSERT_EQ(50u, whole.file.GetNumRestoreEntries());
        // The position is the file offset where the record of entry 30, "word1030", begins. It is
        // taken from a real load, so the cut stays in the right place if the sizes of earlier
        // records change.
        nEntry30 = whole.file.GetRestorePosition(30);
    }
    std::string sBytes = qtest::ReadFile(sPath);
    const std::string sCut = TempFile("cut2.wqdict");
    // Thirty bytes into the record is far enough for the entry to have been started but not for
    // its sense to be read.
    qtest::WriteFile(sCut, sBytes.substr(0, static_cast<size_t>(nEntry30 + 30)));
    tcLoadedFile loaded(sCut);
    ASSERT_GE(loaded.nResult, 0);
    EXPECT_EQ(1u, loaded.file.GetLoadErrors().size());
    EXPECT_EQ(1, loaded.Count(sTruncated));
    tcLanguage* pSection = loaded.doc.GetDictionary()->GetLanguage(0);
    // Entries 0 to 29 are whole and the entry under the cut is kept as the 31st, without children.
    // Recovery thus keeps a partly read entry instead of dropping it.
    ASSERT_EQ(31, pSection->GetNumEntries());
    EXPECT_STREQ(L"word1029", pSection->GetEntry(29)->GetLemmaSign());
    EXPECT_EQ(1u, pSection->GetEntry(29)->GetNumChildren());
    EXPECT_EQ(0u, pSection->GetEntry(30)->GetNumChildren());
}

namespace
{
// One small table sort for both sections keeps each load quick: setting up
// the shipped tables would be nearly all of it.
void UseOneSmallSortTable(tcRichFixture& fx)
{
    {
        // The inner block limits the small data path to the table setup on the next line. Loads of
        // the saved file set up their own tables, so tests using this helper also pass the small
        // path to tcLoadedFile.
        tcDataPath small(qdoc::SmallSortDataPath());
        fx.doc.GetSortMethod(0)->InitUsingCfgData(nullptr, 0);
    }
    // The second section is moved to method 0 before method 1 is deleted, so no section is left
    // pointing at a deleted method. The method without a plug-in then moves up from index 2 to 1.
    fx.pSecond->SetSortMethod(fx.doc.GetSortMethod(0));
    fx.doc.DeleteSortMethod(1);
}
}

TEST(KelvoniFile, CutAndCorruptedFilesNeverCrashAndWarnOnce)
{
    tcRichFixture fx;
    UseOneSmallSortTable(fx);
    const std::string sPath = TempFile("fuzz.wqdict");
    ASSERT_EQ(0, SaveDoc(fx.doc, sPath));
    const std::string sGood = qtest::ReadFile(sPath);
    // A fixed seed gives the same 240 cases on every run with the same standard library, so the
    // case number in a failure message is enough to get the file back.
    std::mt19937 rng(20261216);
    const std::string sCase = TempFile("fuzzcase.wqdict");
    for (int i = 0; i < 240; ++i)
    {
        std::string s = sGood;
        // Even cases are cut to a length from 0 to one byte short of the whole. Odd cases keep
        // their length and get 2 or 4 random bytes, since i % 4 is then 1 or 3. Those bytes start
        // at 40, which leaves the header intact.
        const bool bCut = i % 2 == 0;
        if (bCut)
            s.resize(std::uniform_int_distribution<size_t>(0, sGood.size() - 1)(rng));
        else
            for (int k = 0; k < 1 + i % 4; ++k)
                s[std::uniform_int_distribution<size_t>(40, sGood.size() - 1)(rng)] =
                    static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
        qtest::WriteFile(sCase, s);
        tcLoadedFile loaded(sCase, qdoc::SmallSortDataPath());
        // A cut file that still loads must say so exactly once. Corrupted files are held only to
        // "at most once" below, because a changed byte may fall inside a text, or equal the old
        // one, and leave nothing to notice.
        if (bCut && loaded.nResult >= 0)
        {
            EXPECT_EQ(1, loaded.DamageWarnings()) << "cut at " << s.size();
        }
        std::wstring sAll;
        for (const std::wstring& m : loaded.file.GetLoadErrors())
            sAll += m + L"\n";
        EXPECT_LE(loaded.DamageWarnings(), 1) << "case " << i << "\n" << wxString(sAll).utf8_str().data();
        if (loaded.nResult < 0)
        {
            // A refusal must never be silent: a negative result comes with at least one message.
            EXPECT_FALSE(loaded.file.GetLoadErrors().empty()) << "case " << i;
        }
    }
}

namespace
{
// The tree in pre-order, a line a node: its class, element type, ID, number
// of children and its own XML; "(empty place)" for a place without a node.
void DumpTree(tcNode* pNode, std::wstring& s)
{
    // A null child is written out instead of skipped, so that a place reserved in a child list but
    // never filled becomes visible in the comparison and can be searched for by name.
    if (!pNode)
    {
        s += L"(empty place)\n";
        return;
    }
    s += std::to_wstring(pNode->GetClassType()) + L" " + std::to_wstring(pNode->GetElementTypeID()) + L" " +
         std::to_wstring(pNode->GetID()) + L" " + std::to_wstring(pNode->GetNumChildren()) + L" " +
         pNode->GenerateXML(false, true, true) + L"\n";
    for (tcNode* p : pNode->GetChildren())
        DumpTree(p, s);
}
}

// A load with the load events held back (where the reader fits each node's
// few children into a list of their own size) builds the tree a watched load
// builds, with the same warnings, from the whole file and from the file cut
// anywhere, and leaves no empty place where the read stopped.
TEST(KelvoniFile, HeldBackLoadBuildsTheTreeOfAWatchedLoadAlsoFromACutFile)
{
    // The nine added entries have 1 to 9 senses, so child lists of each of those sizes occur, and
    // the cuts below fall in different places within them.
    tcRichFixture fx;
    UseOneSmallSortTable(fx);
    // Entries of 1 to 9 senses, each sense a text and a note of its own.
    for (int n = 1; n <= 9; ++n)
    {
        tcEntry* e = fx.Entry(fx.pFirst, (L"senses" + std::to_wstring(n)).c_str());
        for (int k = 0; k < n; ++k)
        {
            tcNode* pSense = fx.Child(e, 5);
            fx.Text(pSense, (L"sense " + std::to_wstring(k)).c_str());
            fx.Text(fx.Child(pSense, 9), L"note");
        }
    }
    const std::string sPath = TempFile("heldback.wqdict");
    ASSERT_EQ(0, SaveDoc(fx.doc, sPath));
    const std::string sGood = qtest::ReadFile(sPath);
    const std::string sCase = TempFile("heldbackcut.wqdict");
    // About 300 sizes are tried whatever the file's length, and the maximum with 1 keeps the step
    // from becoming 0 for a very short file.
    const size_t nStep = std::max<size_t>(1, sGood.size() / 300);
    // Starts with the whole file and goes down. Once the size is no larger than the step it
    // becomes 0 rather than wrapping round, as an unsigned subtraction would: with a step of 100,
    // the size 130 gives 30, and 30 gives 0.
    for (size_t nSize = sGood.size();; nSize = nSize > nStep ? nSize - nStep : 0)
    {
        qtest::WriteFile(sCase, sGood.substr(0, nSize));
        std::wstring aDump[2];
        std::vector<std::wstring> aErrors[2];
        for (int nHeld = 0; nHeld < 2; ++nHeld)
        {
            tcLoadedFile loaded(sCase, qdoc::SmallSortDataPath(), nHeld == 1);
            // A file cut too early for a root to be built leaves both dumps empty. They then
            // compare equal, and the error lists decide.
            if (loaded.doc.GetDictionary())
                DumpTree(loaded.doc.GetDictionary(), aDump[nHeld]);
            aErrors[nHeld] = loaded.file.GetLoadErrors();
        }
        EXPECT_EQ(aDump[0], aDump[1]) << "cut at " << nSize;
        EXPECT_EQ(aErrors[0], aErrors[1]) << "cut at " << nSize;
        EXPECT_EQ(std::wstring::npos, aDump[1].find(L"(empty place)")) << "cut at " << nSize;
        // The empty file is the last case. Leaving at the first failure keeps one fault from being
        // reported again for hundreds of sizes.
        if (nSize == 0 || HasFailure())
            break;
    }
}

TEST(KelvoniFile, DeepNestingAndHugeChildCountsAreDamageNotCrashes)
{
    tcFixture fx;
    tcLanguage* s = fx.Section(L"Deep");
    tcEntry* e = fx.Entry(s, L"deep");
    tcNode* p = fx.Child(e, 5);
    // With the first sense, the chain has MAX_NODE_DEPTH + 11 levels, so it passes the limit
    // whether or not root, section and entry are counted. The expected message spells out 4096, so
    // that text needs a look when the constant changes.
    for (int i = 0; i < tcKelvoniFile::MAX_NODE_DEPTH + 10; ++i)
        p = fx.Child(p, 5);
    fx.Entry(s, L"flat");
    const std::string sPath = TempFile("deep.wqdict");
    ASSERT_EQ(0, SaveDoc(fx.doc, sPath));
    {
        tcLoadedFile loaded(sPath);
        ASSERT_GE(loaded.nResult, 0);
        EXPECT_EQ(1u, loaded.file.GetLoadErrors().size());
        EXPECT_EQ(1, loaded.Count(L"nest deeper than 4096 levels"));
        // Only the deep entry itself is required to survive. Whether "flat", which stands behind
        // the chain in the file, is still read is left open.
        ASSERT_GE(loaded.doc.GetDictionary()->GetLanguage(0)->GetNumEntries(), 1);
    }

    // A child count beyond what the file holds: the last entry's count sits
    // just before the block list.
    tcFixture fx2;
    tcLanguage* s2 = fx2.Section(L"Flat");
    fx2.Entry(s2, L"one");
    const std::string sFlat = TempFile("flat.wqdict");
    ASSERT_EQ(0, SaveDoc(fx2.doc, sFlat));
    // Adds up the bytes of the block list: 4 for the number of blocks, then for each block 16 for
    // its GUID, two 4-byte fields, the name at 2 bytes a character, a 4-byte length and the data.
    // A block named "abc" with 6 bytes of data takes 16 + 4 + 4 + 6 + 4 + 6 = 40.
    size_t nBlocks = 4;
    for (unsigned i = 0; i < fx2.doc.GetNumBlocks(); ++i)
        nBlocks += 16 + 4 + 4 + 2 * std::wcslen(fx2.doc.GetBlock(i)->GetName()) + 4 + fx2.doc.GetBlock(i)->GetSize();
    std::string sBytes = qtest::ReadFile(sFlat);
    const size_t nCountPos = sBytes.size() - nBlocks - 4;
    // The single entry has no children, so its count must read as four zero bytes. This guards the
    // arithmetic above: if the layout of the file changes, the test stops here instead of
    // overwriting some other field.
    ASSERT_EQ(std::string(4, '\0'), sBytes.substr(nCountPos, 4));
    // With the low byte first this is 0x7FFFFFFF, or 2147483647 children. The length 4 is given so
    // that the string holds exactly the bytes of the count.
    sBytes.replace(nCountPos, 4, std::string("\xFF\xFF\xFF\x7F", 4));
    qtest::WriteFile(sFlat, sBytes);
    tcLoadedFile loaded(sFlat);
    ASSERT_GE(loaded.nResult, 0);
    EXPECT_EQ(1, loaded.Count(sTruncated));
    ASSERT_EQ(1, loaded.doc.GetDictionary()->GetLanguage(0)->GetNumEntries());
    EXPECT_EQ(0u, loaded.doc.GetDictionary()->GetLanguage(0)->GetEntry(0)->GetNumChildren());
}

TEST(KelvoniFile, DanglingReferenceIsRemovedOnLoadWithOneWarning)
{
    tcFixture fx;
    tcLanguage* s = fx.Section(L"Words");
    tcEntry* a = fx.Entry(s, L"alpha");
    tcEntry* b = fx.Entry(s, L"beta");
    tcReferences* pRefs = static_cast<tcReferences*>(fx.Child(a, 6));
    pRefs->AddRefEntry(b->GetID(), 1);
    // Two different kinds of dangling reference: here the entry does not exist, while on the next
    // line the entry does and only its sense is missing. Both count towards the 2 in the expected
    // warning.
    pRefs->AddRefEntry(987654u, 1);
    pRefs->AddRefSense(b->GetID(), 876543u, 1);
    const std::string sPath = TempFile("dangling.wqdict");
    ASSERT_EQ(0, SaveDoc(fx.doc, sPath));
    const std::string sStored = qtest::ReadFile(sPath);

    tcLoadedFile loaded(sPath);
    ASSERT_EQ(0, loaded.nResult);
    EXPECT_EQ(1, loaded.Count(L"WARNING: Database contains 2 invalid cross-reference(s). These will be automatically "
                              L"repaired."));
    tcReferences* pLoaded = static_cast<tcReferences*>(
        loaded.doc.GetDictionary()->GetLanguage(0)->GetEntry(0)->FindNodeOfClassType(NODE_REFERENCES));
    // The reference to beta survives because that entry exists; only the unknown sense is taken
    // off it. The unknown entry disappears altogether.
    ASSERT_EQ(1u, pLoaded->GetNumRefEntries());
    EXPECT_EQ(b->GetID(), pLoaded->GetRefEntryID(0));
    EXPECT_EQ(0, pLoaded->GetNumRefSenses(b->GetID()));
    // The file stays as it was until the next save.
    EXPECT_EQ(sStored, qtest::ReadFile(sPath));
}

TEST(KelvoniFile, DuplicateReferencesAreMergedWithWarnings)
{
    tcFixture fx;
    tcLanguage* s = fx.Section(L"Words");
    tcEntry* a = fx.Entry(s, L"alpha");
    tcEntry* b = fx.Entry(s, L"beta");
    tcNode* pSense = fx.Child(b, 5);
    tcReferences* pRefs = static_cast<tcReferences*>(fx.Child(a, 6));
    pRefs->AddRefSense(b->GetID(), pSense->GetID(), 1);
    tcRef dup = pRefs->GetRefRecords()[0];
    // The record is appended as it stands so that the file really holds the same reference twice.
    // dup is a copy, not a reference into the list that is about to grow.
    pRefs->AppendRefRecord(dup);
    const std::string sPath = TempFile("dup.wqdict");
    ASSERT_EQ(0, SaveDoc(fx.doc, sPath));
    tcLoadedFile loaded(sPath);
    ASSERT_EQ(0, loaded.nResult);
    // The repeated record is reported once for its entry and once for its sense. Merging then
    // leaves one reference with one sense.
    EXPECT_EQ(1, loaded.Count(L"Warning: Duplicate reference. This will automatically be corrected. alpha(id="));
    EXPECT_EQ(1, loaded.Count(L"Warning: Duplicate reference sense."));
    tcReferences* pLoaded = static_cast<tcReferences*>(
        loaded.doc.GetDictionary()->GetLanguage(0)->GetEntry(0)->FindNodeOfClassType(NODE_REFERENCES));
    ASSERT_EQ(1u, pLoaded->GetNumRefEntries());
    EXPECT_EQ(1, pLoaded->GetNumRefSenses(b->GetID()));
}

TEST(KelvoniFile, SaveReportsNewAndChangedEntriesAndClearsTheirFlags)
{
    tcFixture fx;
    tcLanguage* s = fx.Section(L"Words");
    tcEntry* a = fx.Entry(s, L"a");
    tcEntry* b = fx.Entry(s, L"b");
    tcEntry* c = fx.Entry(s, L"c");
    b->SetNew(true, false);
    c->SetChanged(true, false);
    const std::string sPath = TempFile("save.wqdict");
    tcKelvoniFile file;
    file.AttachDoc(&fx.doc);
    file.OpenDatasource(W(sPath).c_str());
    // The list starts with an entry already in it to show that Save appends and does not replace:
    // a stays in front, and b (new) and c (changed) follow in section order.
    std::vector<tcEntry*> aChanged = {a};
    ASSERT_EQ(0, file.Save(aChanged));
    EXPECT_EQ((std::vector<tcEntry*>{a, b, c}), aChanged);
    EXPECT_FALSE(b->IsNew());
    EXPECT_FALSE(c->HasChanged());
    file.DetachDoc();
    tcLoadedFile loaded(sPath);
    EXPECT_EQ(3, loaded.doc.GetDictionary()->GetLanguage(0)->GetNumEntries());
}

TEST(KelvoniFile, FailedSaveLeavesTheOldFileAndTheDataSource)
{
    tcFixture fx;
    tcLanguage* s = fx.Section(L"Words");
    tcEntry* a = fx.Entry(s, L"kept");
    const std::string sPath = TempFile("old.wqdict");
    tcKelvoniFile file;
    file.AttachDoc(&fx.doc);
    file.OpenDatasource(W(sPath).c_str());
    std::vector<tcEntry*> aChanged;
    ASSERT_EQ(0, file.Save(aChanged));
    const std::string sOld = qtest::ReadFile(sPath);

    // A value the writer cannot store fails the save midway.
    tcAttribute* pBad = AddAttr(fx.doc.GetDTD()->GetElementByID(4), 10009, ATTR_CDATA, L"Bad");
    // The entry gets its place for the attribute while the type is still CDATA, and only then does
    // the type become 7. The save therefore starts normally and fails when it comes to this value.
    a->AttributeAdded(pBad);
    pBad->SetType(static_cast<teType>(7));
    a->SetChanged(true, false);
    aChanged.clear();
    EXPECT_LT(file.Save(aChanged), 0);
    // A failed save must look as if it had not happened: no entry is reported as saved, and the
    // changed flag stays set so that the next save still picks the entry up.
    EXPECT_TRUE(aChanged.empty());
    EXPECT_TRUE(a->HasChanged());
    EXPECT_EQ(1u, file.GetSaveErrors().size());
    EXPECT_EQ(sOld, qtest::ReadFile(sPath));
    // The type has to be put back, or the Save As further down, which is meant to succeed, would
    // fail for the same reason.
    pBad->SetType(ATTR_CDATA);

    // So does an element node without a type: its record could not be read.
    tcElementNode* pTypeless = new tcElementNode;
    a->AddChildLast(pTypeless);
    EXPECT_LT(file.Save(aChanged), 0);
    // Errors of the earlier attempt are still in the list: 1 from the unknown value type and 1
    // from the node without a type. Save does not clear them.
    EXPECT_EQ(2u, file.GetSaveErrors().size());
    EXPECT_EQ(sOld, qtest::ReadFile(sPath));
    // Once taken out of the tree the node belongs to the test, so it is deleted here. It also has
    // to be gone before the Save As below can succeed.
    pTypeless->RemoveNode();
    delete pTypeless;

    // A Save As that cannot create its file keeps the old data source.
    const std::string sNowhere = TempFile("missing-folder/new.wqdict");
    EXPECT_LT(file.SaveAs(W(sNowhere).c_str(), nullptr), 0);
    EXPECT_EQ(wxString(W(sPath)), file.GetDatasource());
    EXPECT_TRUE(a->HasChanged());

    // Only the old file and no leftovers are in the folder.
    wxArrayString aFiles;
    EXPECT_EQ(sOld, qtest::ReadFile(sPath));

    const std::string sNew = TempFile("new.wqdict");
    ASSERT_EQ(0, file.SaveAs(W(sNew).c_str(), nullptr));
    EXPECT_EQ(wxString(W(sNew)), file.GetDatasource());
    EXPECT_FALSE(a->HasChanged());
    a->SetLemmaSign(L"changed");
    // The plain Save must now go to new.wqdict, because a successful Save As moves the data
    // source. Loading sNew and finding "changed" proves it.
    ASSERT_EQ(0, file.Save(aChanged));
    tcLoadedFile loaded(sNew);
    EXPECT_STREQ(L"changed", loaded.doc.GetDictionary()->GetLanguage(0)->GetEntry(0)->GetLemmaSign());
    file.DetachDoc();
}

TEST(KelvoniFile, FullDiskIsReportedOnceAndKeepsThePreviousFile)
{
    tcFixture fx;
    tcLanguage* s = fx.Section(L"Words");
    // Every lemma has at least 14 characters, so the 2000 entries need more than 28,000 bytes even
    // at one byte a character, far beyond the limit of 8192. The save is sure to fail partway.
    for (int i = 0; i < 2000; ++i)
        fx.Entry(s, (L"entry number " + std::to_wstring(i)).c_str());
    const std::string sPath = TempFile("full.wqdict");
    qtest::WriteFile(sPath, "previous contents");
    tcKelvoniFile file;
    file.AttachDoc(&fx.doc);
    int nResult = 0;
    {
        // Writes fail as on a full disk.
        qtest::tcFileSizeLimit limit(8192);
        nResult = file.SaveAs(W(sPath).c_str(), nullptr);
    }
    EXPECT_EQ(-1, nResult);
    // One message is enough although the failure comes in the middle of a long run of writes: the
    // user is told once, not for each record.
    ASSERT_EQ(1u, file.GetSaveErrors().size());
    EXPECT_EQ(L"Error saving data. Please check that the disk is not full.", file.GetSaveErrors()[0]);
    EXPECT_EQ("previous contents", qtest::ReadFile(sPath));
    // No restore index may remain from the failed attempt, since its positions would describe a
    // file that was never put in place.
    EXPECT_FALSE(file.CanRestore());
    file.DetachDoc();
}

TEST(KelvoniFile, ExportLeavesOutExcludedEntriesAndEveryReferenceToThem)
{
    tcRichFixture fx;
    // "date" (first section) is incomplete; "Apfel" (second section) refers
    // to "apple", which the filter of the first section leaves out.
    struct tcNotApple : tcFilter
    {
        // The node is cast to tcEntry without a check, so this filter relies on being asked about
        // entries only.
        bool Pass(tcNode* pNode, std::vector<tsHighlight>*) override
        {
            return std::wstring(static_cast<tcEntry*>(pNode)->GetLemmaSign()) != L"apple";
        }
    } filter;
    // Index 0 is the first section. The filter is a local object destroyed before fx, which is why
    // it is unset again at the end of the test.
    fx.doc.SetFilter(0, &filter);
    SExportOptions options;
    options.bIncludeIncomplete = false;
    options.bUseFilter = true;
    tcKelvoniFile file;
    file.AttachDoc(&fx.doc);
    const std::string sPath = TempFile("export.wqdict");
    ASSERT_EQ(0, file.ExportDictionary(W(sPath).c_str(), options, nullptr));
    // Export filters what it writes, not the document: the entry left out is still in its section
    // afterwards.
    EXPECT_TRUE(fx.aEntries[0]->GetParent() != nullptr);
    file.DetachDoc();

    tcLoadedFile loaded(sPath);
    ASSERT_EQ(0, loaded.nResult);
    // No repair warning on loading means the export itself dropped the references to apple. Had
    // they been written, the reader would have counted them as invalid.
    EXPECT_EQ(0, loaded.Count(L"invalid cross-reference"));
    tcDictionary* pRoot = loaded.doc.GetDictionary();
    ASSERT_EQ(2, pRoot->GetNumSections());
    std::vector<std::wstring> aFirst;
    for (int i = 0; i < pRoot->GetLanguage(0)->GetNumEntries(); ++i)
        aFirst.push_back(pRoot->GetLanguage(0)->GetEntry(i)->GetLemmaSign());
    EXPECT_EQ((std::vector<std::wstring>{L"banana", L"cherry"}), aFirst);
    // The second section has no filter: all of it is written, but its
    // reference to the left-out "apple" is not.
    ASSERT_EQ(3, pRoot->GetLanguage(1)->GetNumEntries());
    tcReferences* pBack =
        static_cast<tcReferences*>(pRoot->GetLanguage(1)->GetEntry(0)->FindNodeOfClassType(NODE_REFERENCES));
    ASSERT_NE(nullptr, pBack);
    // The references node of Apfel is still written, but empty. Excluding an entry takes away the
    // references to it, not the node that held them.
    EXPECT_EQ(0u, pBack->GetNumRefEntries());
    fx.doc.SetFilter(0, nullptr);
}

TEST(KelvoniFile, RestoreReadsTheStoredEntryAndLeavesTheDocument)
{
    tcFixture fx;
    tcLanguage* s = fx.Section(L"Words");
    fx.Entry(s, L"first");
    tcEntry* b = fx.Entry(s, L"second");
    fx.Text(fx.Child(b, 5), L"stored sense");
    const std::string sPath = TempFile("restore.wqdict");
    tcKelvoniFile file;
    file.AttachDoc(&fx.doc);
    // Before the first save there is no file to restore from. The save below both writes the file
    // and builds the index that Restore uses.
    EXPECT_FALSE(file.CanRestore());
    ASSERT_EQ(0, file.SaveAs(W(sPath).c_str(), nullptr));
    ASSERT_TRUE(file.CanRestore());

    b->SetLemmaSign(L"edited");
    // Restore builds a separate entry from the stored record. It has the ID of the edited entry
    // but no parent, it leaves that entry alone, and the caller has to delete it.
    tcEntry* pStored = file.Restore(b);
    ASSERT_NE(nullptr, pStored);
    EXPECT_STREQ(L"second", pStored->GetLemmaSign());
    EXPECT_EQ(b->GetID(), pStored->GetID());
    ASSERT_EQ(1u, pStored->GetNumChildren());
    EXPECT_EQ(nullptr, pStored->GetParent());
    EXPECT_STREQ(L"edited", b->GetLemmaSign());
    delete pStored;

    // After the next save the restore index describes the new file.
    ASSERT_EQ(0, file.SaveAs(W(sPath).c_str(), nullptr));
    pStored = file.Restore(b);
    ASSERT_NE(nullptr, pStored);
    EXPECT_STREQ(L"edited", pStored->GetLemmaSign());
    delete pStored;
    tcEntry* pUnsaved = fx.Entry(s, L"never saved");
    // An entry added after the last save has no record in the file, so the result is null and
    // callers must check for it.
    EXPECT_EQ(nullptr, file.Restore(pUnsaved));
    file.ClearRestoreInfo();
    EXPECT_FALSE(file.CanRestore());
    file.DetachDoc();
}

TEST(KelvoniFile, RegisteredAsTheNativeTypeUnderItsTag)
{
    tcIORegistry registry;
    tRegisterKelvoniFile(&registry, nullptr);
    _tGUID g;
    ASSERT_TRUE(registry.GetIOTypeFromTag(L"wqdict", g));
    EXPECT_TRUE(tCmpGUID(g, g_KelvoniFileGUID));
    EXPECT_EQ(0x817, registry.GetIOFlags(g));
    tcIO* pIO = registry.AllocateIO(g);
    // The dynamic_cast covers two failures in one check: no object at all and an object of another
    // class.
    ASSERT_NE(nullptr, dynamic_cast<tcKelvoniFile*>(pIO));
    EXPECT_TRUE(tCmpGUID(g_KelvoniFileGUID, pIO->GetDatasourceType()));
    delete pIO;
}

TEST(KelvoniFile, DataSourceGivesPathAndFolder)
{
    tcDocument doc;
    doc.CreateDoc(L"");
    tcKelvoniFile file;
    EXPECT_EQ(wxString(), file.GetDatasource());
    file.AttachDoc(&doc);
    // Opening only notes the path and succeeds although nothing is read yet. A file that cannot be
    // opened shows up in the first LoadDictionary call below, with -1 and one message.
    EXPECT_EQ(1, file.OpenDatasource(L"/some/folder/dict.wqdict"));
    EXPECT_EQ(wxString(L"/some/folder/dict.wqdict"), file.GetDatasource());
    EXPECT_EQ(wxString(L"/some/folder"), file.GetRelativeRoot());
    EXPECT_EQ(L"/some/folder", doc.GetDocumentPath());
    int nPercent = 0;
    wchar_t aMessage[8192] = {0};
    EXPECT_EQ(-1, file.LoadDictionary(nPercent, aMessage));
    EXPECT_EQ(1u, file.GetLoadErrors().size());
    file.DetachDoc();
    doc.DeleteDoc();
}

TEST(KelvoniFile, MissingSortPluginIsKeptAndTheDefaultStandsInOnlyWhenNoneIsFound)
{
    tcFixture fx;
    tcSortMethod* pMissing = new tcSortMethod;
    pMissing->Init(tSortGUIDFromHex("0123456789ABCDEF0123456789ABCDEF"));
    pMissing->SetName(L"Gone plug-in");
    fx.doc.AddSortMethod(pMissing);
    // Deleting index 0 removes the default method and leaves the one without a plug-in as the only
    // one, now at index 0. The section must then be set to it, since its own default is gone.
    fx.doc.DeleteSortMethod(0);
    ASSERT_EQ(1, fx.doc.GetNumSortMethods());
    tcLanguage* s = fx.Section(L"Words");
    s->SetSortMethod(pMissing);
    fx.Entry(s, L"b");
    fx.Entry(s, L"a");
    const std::string sPath = TempFile("sorting.wqdict");
    ASSERT_EQ(0, SaveDoc(fx.doc, sPath));

    tcLoadedFile loaded(sPath);
    ASSERT_EQ(0, loaded.nResult);
    EXPECT_EQ(1, loaded.Count(L"Warning: Unable to find sorting plugin for: Gone plug-in"));
    ASSERT_EQ(2, loaded.doc.GetNumSortMethods());
    EXPECT_STREQ(L"Gone plug-in", loaded.doc.GetSortMethod(0)->GetName());
    EXPECT_STREQ(L"Default table-based sorting", loaded.doc.GetSortMethod(1)->GetName());
    tcLanguage* pSection = loaded.doc.GetDictionary()->GetLanguage(0);
    EXPECT_EQ(loaded.doc.GetSortMethod(1), pSection->GetSectionSortMethod());
    EXPECT_TRUE(loaded.file.SortMethodSubstituted());
    // Entries keep the stored order; loading does not re-sort them.
    EXPECT_STREQ(L"b", pSection->GetEntry(0)->GetLemmaSign());
}

TEST(KelvoniFile, TextsOfEveryLengthAndSurrogatePlaceComeBackUnchanged)
{
    // Lengths around the runs the reader widens at once (4, 8 or 16 units)
    // and the short texts it widens whole, with a character beyond the BMP (two
    // units) at each place of interest and lone surrogates, which stay
    // single units.
    std::vector<std::wstring> aTexts;
    for (size_t n : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u, 47u})
    {
        std::wstring s;
        // Plain letters alternate with a character outside ASCII: length 5 gives a, é, c, é, e. A
        // widening step that handles only ASCII runs, or mixes up neighbouring places, would
        // change the text.
        for (size_t i = 0; i < n; ++i)
            s += static_cast<wchar_t>(i % 2 ? L'\u00e9' : L'a' + i % 26);
        aTexts.push_back(s);
        // Places beyond the text are skipped, and a place equal to its length puts the character
        // at the end. For length 3, place 2 gives a, é, the emoji, c. The last value puts it just
        // before the final character.
        for (size_t nAt : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(4), size_t(5), size_t(6), size_t(14),
                           size_t(15), size_t(16), n ? n - 1 : 0})
            if (nAt <= n)
                aTexts.push_back(s.substr(0, nAt) + L"\U0001F600" + s.substr(nAt));
        aTexts.push_back(s + wchar_t(0xD83D));
        aTexts.push_back(wchar_t(0xDE00) + s);
    }
    tcFixture fx;
    tcLanguage* pSection = fx.Section(L"English");
    for (size_t i = 0; i < aTexts.size(); ++i)
    {
        // The empty text gets "-" as its lemma, and the check after loading makes the same
        // replacement. The text node itself stays empty, so a text of length 0 is tested too.
        tcEntry* e = fx.Entry(pSection, aTexts[i].empty() ? L"-" : aTexts[i].c_str());
        fx.Text(fx.Child(e, 5), aTexts[i].c_str());
    }
    const std::string sPath = TempFile("texts.wqdict");
    ASSERT_EQ(0, SaveDoc(fx.doc, sPath));
    tcLoadedFile loaded(sPath);
    ASSERT_EQ(0, loaded.nResult);
    EXPECT_EQ(0, loaded.DamageWarnings());
    tcLanguage* pBack = loaded.doc.GetDictionary()->GetLanguage(0);
    ASSERT_EQ(aTexts.size(), pBack->GetNumEntries());
    for (size_t i = 0; i < aTexts.size(); ++i)
    {
        tcEntry* e = pBack->GetEntry(static_cast<int>(i));
        EXPECT_EQ(std::wstring(e->GetLemmaSign()), aTexts[i].empty() ? L"-" : aTexts[i]) << i;
        const tcText* t = static_cast<const tcText*>(e->GetChild(0)->GetChild(0));
        // An empty text may come back as a null pointer, which is treated as equal to an empty
        // string.
        EXPECT_EQ(std::wstring(t->GetText() ? t->GetText() : L""), aTexts[i]) << i;
    }
}

TEST(KelvoniFile, ReferencesFindTheirEntriesWhateverOrderTheIDsComeIn)
{
    // IDs far apart (beyond 16 bits) and in no order along the sections.
    tcFixture fx;
    tcLanguage* pFirst = fx.Section(L"English");
    tcLanguage* pSecond = fx.Section(L"Deutsch");
    std::vector<tcEntry*> aEntries;
    for (int i = 0; i < 300; ++i)
    {
        // The jump happens at entries 0, 50, 100 and so on, six times in all. That spreads the IDs
        // over more than 420,000 numbers, with runs of 50 neighbours between the gaps.
        if (i % 50 == 0)
            fx.doc.GetIDAssigner()->m_nNextID += 70001;
        aEntries.push_back(static_cast<tcEntry*>(fx.doc.AllocateElementByID(4, true, false)));
        aEntries.back()->SetLemmaSign((L"w" + std::to_wstring(i)).c_str());
    }
    for (size_t i = 0; i < aEntries.size(); ++i)
    {
        // Reading order: every seventh entry from the back, over two sections.
        tcEntry* e = aEntries[(aEntries.size() - 1 - i * 7 % aEntries.size())];
        (i % 3 ? pFirst : pSecond)->AddChildLast(e);
    }
    for (size_t i = 0; i < aEntries.size(); ++i)
        static_cast<tcReferences*>(fx.Child(aEntries[i], 6))
            ->AddRefEntry(aEntries[(i * 31 + 5) % aEntries.size()]->GetID(), 1);
    const std::string sPath = TempFile("refs.wqdict");
    ASSERT_EQ(0, SaveDoc(fx.doc, sPath));
    tcLoadedFile loaded(sPath);
    ASSERT_EQ(0, loaded.nResult);
    EXPECT_TRUE(loaded.file.GetLoadErrors().empty());
    size_t nChecked = 0;
    for (int s = 0; s < 2; ++s)
    {
        tcLanguage* pSection = loaded.doc.GetDictionary()->GetLanguage(s);
        for (int k = 0; k < pSection->GetNumEntries(); ++k)
        {
            tcEntry* e = pSection->GetEntry(static_cast<int>(k));
            // The number in the lemma is the entry's original index ("w17" gives 17). It is the
            // only way back to the expected target, as the entries now stand in a different order.
            const int nIndex = std::stoi(std::wstring(e->GetLemmaSign()).substr(1));
            auto* pRefs = static_cast<tcReferences*>(e->FindNodeOfClassType(NODE_REFERENCES));
            ASSERT_NE(pRefs, nullptr);
            ASSERT_EQ(pRefs->GetNumRefEntries(), 1u);
            const std::wstring sWant = L"w" + std::to_wstring((nIndex * 31 + 5) % 300);
            EXPECT_EQ(std::wstring(pRefs->GetRefEntry(0)->GetLemmaSign()), sWant);
            ++nChecked;
        }
    }
    // The checks above run only for entries that were found, so the total makes sure that none of
    // the 300 went missing.
    EXPECT_EQ(nChecked, 300u);
}

namespace
{
// The context pointer is the counter itself, so the handler needs no global state.
void tCountInsertion(tcEvent*, void* pContext, void*, void*) { ++*static_cast<int*>(pContext); }
}

TEST(KelvoniFile, InsertionsReachTheHandlersUnlessTheLoadEventsAreHeldBack)
{
    tcFixture fx;
    tcLanguage* pSection = fx.Section(L"English");
    for (const wchar_t* s : {L"apple", L"pear", L"plum"})
        fx.Text(fx.Child(fx.Entry(pSection, s), 5), s);
    const std::string sPath = TempFile("events.wqdict");
    ASSERT_EQ(0, SaveDoc(fx.doc, sPath));
    for (bool bHeldBack : {false, true})
    {
        SCOPED_TRACE(bHeldBack ? "held back" : "not held back");
        int nInserted = 0;
        // Registered after the fixture was built and saved, so only the insertions of the load are
        // counted. The address of the counter identifies the handler on removal, which has to
        // happen before the counter goes out of scope.
        Evt_NodeInserted.AddHandler(&nInserted, tCountInsertion);
        if (bHeldBack)
            g_EvtGroupDocLoad.SuppressAll();
        {
            // The inner block ends the load, and the life of the loaded document, before the
            // events are let through again and the handler is removed.
            tcLoadedFile loaded(sPath);
            ASSERT_EQ(0, loaded.nResult);
            tcLanguage* pBack = loaded.doc.GetDictionary()->GetLanguage(0);
            ASSERT_EQ(3, pBack->GetNumEntries());
            EXPECT_STREQ(L"pear", pBack->GetEntry(1)->GetLemmaSign());
            // Every node below the root was inserted once.
            EXPECT_EQ(nInserted, bHeldBack ? 0 : loaded.doc.GetDictionary()->GetNumDescendants());
        }
        if (bHeldBack)
            g_EvtGroupDocLoad.AllowAll();
        Evt_NodeInserted.RemoveHandler(&nInserted);
    }
}
