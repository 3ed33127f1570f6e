// Counting a word while a native file is read, without making its entries:
// the same counts, node counts and entry counts as the count over the loaded
// tree, on every kind of value and on awkward words; and whatever it cannot
// read as the tree reader does (scripts, damage, cut files) it leaves to the
// tree. Also the command-line tool, whose plain --matches counts that way.
#include "io/vkKelvoniMatchScan.h"

#include "io/vkKelvoniFile.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkReference.h"
#include "model/vkSearchMatchCount.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkTextNode.h"
#include "foundation/vkRegEx.h"

#include "../../support/DocTestSupport.h"
#include "../../support/IOTestSupport.h"
#include "vkTestSchema.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace
{
using qio::W;
using qtest::AddAttr;
using qtest::AddType;

// Every kind of value the search reads or skips: stored, default and fixed
// texts, numbers with and without defaults, lists, text, CDATA and error
// nodes, references, nested elements; bScript adds a script attribute.
struct tcScanFixture
{
    // Small sort tables: the files are loaded by the thousand.
    qdoc::tcDataPathScope path{qdoc::SmallSortDataPath()};
    tcDocument doc;
    tcDictionary* pRoot = nullptr;
    // The targets of the references record, a sense of the first entry made
    // after the second (so that the first's node IDs do not follow one
    // another) and the second's sense.
    unsigned nFirst = 0, nSense = 0, nSecond = 0, nLate = 0, nOther = 0;

    // nMore entries more in each section, of every kind above, with
    // references back and children that are no entries between them.
    explicit tcScanFixture(bool bScript = false, int nMore = 0)
    {
        doc.CreateDoc(L"Termbase");
        tcDTD& dtd = *doc.GetDTD();
        tcAttrList* pList = new tcAttrList(L"Kind");
        pList->SetID(dtd.AssignListID());
        pList->AddListItem(static_cast<int>(dtd.AssignListID()), L"apple kind", true);
        dtd.AddAttrListLoad(pList);
        tcElement* pRootType = AddType(dtd, L"Dictionary", 1, NODE_DICTIONARY);
        for (unsigned id = 1; id <= 5; ++id)
            AddAttr(pRootType, id, ATTR_CDATA, (L"R" + std::to_wstring(id)).c_str());
        tcElement* pSection = AddType(dtd, L"Language", 2, NODE_SECTION);
        AddAttr(pSection, 1, ATTR_CDATA, L"Name");
        AddAttr(pSection, 2, ATTR_NDATA, L"Options");
        AddAttr(pSection, 4, ATTR_CDATA, L"AlphabetQuicklinks");
        tcElement* pEntry = AddType(dtd, L"Entry", 4, NODE_ENTRY);
        AddAttr(pEntry, 1, ATTR_CDATA, L"LemmaSign");
        AddAttr(pEntry, 3, ATTR_NDATA, L"Frequency");
        AddAttr(pEntry, 10000, ATTR_LIST, L"Kind", ATTRDEF_IMPLIED, nullptr, pList);
        AddAttr(pEntry, 10001, ATTR_LISTN, L"Kinds", ATTRDEF_IMPLIED, nullptr, pList);
        AddAttr(pEntry, 10002, ATTR_CDATA, L"Fixed", ATTRDEF_FIXED, L"always apple");
        AddAttr(pEntry, 10003, ATTR_CDATA, L"Status", ATTRDEF_VALUE, L"draft apple");
        AddAttr(pEntry, 10004, ATTR_NDATA, L"Level", ATTRDEF_VALUE, L"-42");
        AddAttr(pEntry, 10005, ATTR_NDATA, L"Year", ATTRDEF_FIXED, L"1999");
        AddAttr(pEntry, 10006, ATTR_LUASCRIPT, L"Shown", ATTRDEF_FIXED, L"return 'apple'");
        AddAttr(pEntry, 10007, ATTR_CDATA, L"Sound", ATTRDEF_SOUNDFILE, L"apple.wav");
        AddAttr(pEntry, 10008, ATTR_CDATA, L"Memo", ATTRDEF_IMPLIED, L"not shown apple");
        if (bScript)
            AddAttr(pEntry, 10009, ATTR_LUASCRIPT, L"Script");
        tcElement* pSense = AddType(dtd, L"Sense", 5, NODE_NODE, ELEMENTFLAG_PCDATA);
        AddAttr(pSense, 10010, ATTR_CDATA, L"Label");
        AddType(dtd, L"References", 6, NODE_REFERENCES);
        tcElement* pSub = AddType(dtd, L"Subentry", 7, NODE_SUBENTRY);
        AddAttr(pSub, 1, ATTR_CDATA, L"LemmaSign");
        dtd.SetNextTypeID(10020);
        tcStyles* pStyles = new tcStyles(L"Default styles");
        doc.AddStyleSet(pStyles);
        tCreateDefaultStyles(&doc, pStyles);
        doc.SetupDefaultSorting();
        pRoot = static_cast<tcDictionary*>(doc.AllocateElementByID(1, true, false));
        doc.SetDictionary(pRoot);
        pRoot->SetDatabaseName(L"apple termbase");

        tcLanguage* pFirst = pRoot->AddLanguage(L"apple English", 0);
        tcLanguage* pSecond = pRoot->AddLanguage(L"Deutsch", 0);
        tcEntry* a = Entry(pFirst, L"apple");
        a->SetFrequency(42);
        a->SetAttributeSByID(10003, L"final");
        a->SetAttributeIByID(10004, 7);
        a->SetAttributeListID(pEntry->FindAttributeByID(10000), pList->GetItemID(0));
        a->AddAttributeListID(pEntry->FindAttributeByID(10001), pList->GetItemID(0));
        a->SetAttributeSByID(10008, L"Apple pie, apple tart; APPLE");
        if (bScript)
            a->SetAttributeSByID(10009, L"return 'apple'");
        tcNode* pSenseNode = Child(a, 5);
        pSenseNode->SetAttributeSByID(10010, L"fruit");
        Text(pSenseNode, L"a round fruit \u2013 red or green, aaa");
        tcCDATA* pCDATA = static_cast<tcCDATA*>(doc.AllocateCDataNode());
        pCDATA->SetText(L"<b>apple in raw markup</b>");
        pSenseNode->AddChildLast(pCDATA);
        tcNode* pNested = Child(pSenseNode, 5);
        Text(pNested, L"nested apple sense");
        Text(pNested, L"stone");
        tcErrorNode* pError = static_cast<tcErrorNode*>(doc.AllocateErrorNode());
        pError->SetErrorType(3);
        pSenseNode->AddChildLast(pError);
        tcNode* pSubNode = Child(a, 7);
        pSubNode->SetAttributeSByID(1, L"apple sauce");
        tcEntry* b = Entry(pFirst, L"Äpfel \U0001F600 caf\u00e9 CAF\u00c9");
        b->SetFrequency(-7);
        tcNode* pOther = Child(b, 5);
        Text(pOther, L"\U0001F600\U0001F600 grinning; \u00e4pfel");
        tcNode* pLate = Child(a, 5);
        Text(pLate, L"a later apple sense");
        tcEntry* c = Entry(pSecond, L"Apfel");
        tcReferences* pRefs = static_cast<tcReferences*>(Child(c, 6));
        pRefs->AddRefEntry(a->GetID(), 1);
        pRefs->AddRefSense(a->GetID(), pSenseNode->GetID(), 1);
        pRefs->AddRefEntry(b->GetID(), 2);
        nFirst = a->GetID();
        nSense = pSenseNode->GetID();
        nSecond = b->GetID();
        nLate = pLate->GetID();
        nOther = pOther->GetID();
        Entry(pSecond, L"");
        // A section's child that is no entry is not searched.
        Text(pSecond, L"apple outside any entry");
        for (int i = 0; i < nMore; ++i)
            for (tcLanguage* pSection : {pFirst, pSecond})
            {
                const std::wstring sNumber = std::to_wstring(i);
                tcEntry* e = Entry(pSection, (L"apple " + sNumber).c_str());
                e->SetFrequency(i % 7 == 0 ? 42 : i);
                if (i % 3 == 0)
                    e->SetAttributeSByID(10003, L"final apple");
                tcNode* pMore = Child(e, 5);
                pMore->SetAttributeSByID(10010, i % 2 ? L"aa fruit" : L"");
                Text(pMore, (L"sense " + sNumber + L" of a red apple, aaa 😀").c_str());
                if (i % 5 == 0)
                    Text(Child(pMore, 5), L"nested apple");
                if (i % 4 == 0)
                {
                    tcReferences* pMoreRefs = static_cast<tcReferences*>(Child(e, 6));
                    pMoreRefs->AddRefEntry(a->GetID(), 1);
                    pMoreRefs->AddRefSense(a->GetID(), pSenseNode->GetID(), 1);
                }
                if (i % 50 == 0)
                    Text(pSection, L"apple between the entries");
            }
    }
    ~tcScanFixture()
    {
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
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
    void Text(tcNode* pParent, const wchar_t* s) { qio::AddText(doc, pParent, s); }
};

std::string ScanTempFile(const std::string& sName)
{
    static std::string sDir = qtest::MakeTempDir("kelvonimatchscan");
    return sDir + "/" + sName;
}

// What a count of one word reports, by either route.
struct tsScanCount
{
    bool bLoaded = false;
    std::vector<std::wstring> aMessages;
    std::map<std::wstring, int> aCounts;
    size_t nNodes = 0;
    std::vector<int> aChildren;

    bool operator==(const tsScanCount& o) const
    {
        return bLoaded == o.bLoaded && aMessages == o.aMessages && aCounts == o.aCounts && nNodes == o.nNodes &&
               aChildren == o.aChildren;
    }
};

std::ostream& operator<<(std::ostream& out, const tsScanCount& c)
{
    out << (c.bLoaded ? "loaded" : "failed") << ", " << c.nNodes << " nodes, children";
    for (int n : c.aChildren)
        out << " " << n;
    for (const auto& m : c.aCounts)
        out << ", " << qio::Narrow(m.first) << "=" << m.second;
    for (const std::wstring& s : c.aMessages)
        out << "; " << qio::Narrow(s);
    return out;
}

// The load of sFile, then the count: over the whole tree (pScan null) or by
// the scan while the file is read. False when the scan left it to the tree.
bool ScanCount(const std::string& sFile, const std::wstring& sWord, tcKelvoniMatchScan* pScan, tsScanCount& out)
{
    // Loaded by the thousand: small sort tables.
    qdoc::tcDataPathScope path(qdoc::SmallSortDataPath());
    tcDocument doc;
    doc.CreateDoc(L"");
    tcKelvoniFile file;
    file.AttachDoc(&doc);
    file.SetMatchScan(pScan);
    file.OpenDatasource(W(sFile).c_str());
    int nResult = 0, nPercent = 0;
    std::vector<wchar_t> aMessage(8192, 0);
    do
        nResult = file.LoadDictionary(nPercent, aMessage.data());
    while (nResult >= 1);
    file.DetachDoc();
    out = tsScanCount();
    out.bLoaded = nResult == 0;
    for (const auto& s : file.GetLoadErrors())
        out.aMessages.push_back(s);
    bool bScanned = true;
    if (pScan)
        bScanned = pScan->IsComplete() && out.bLoaded;
    if (tcDictionary* pDict = doc.GetDictionary())
    {
        out.nNodes = static_cast<size_t>(pDict->GetNumDescendants() + 1) + (pScan ? pScan->GetNumNodes() : 0);
        for (int i = 0; i < pDict->GetNumSections(); ++i)
            out.aChildren.push_back(pScan ? pScan->GetNumChildren(pDict->GetLanguage(i))
                                          : pDict->GetLanguage(i)->GetNumEntries());
    }
    if (pScan)
        out.aCounts = pScan->GetCounts();
    else if (out.bLoaded)
    {
        tsSearchContext context;
        tCountDocumentSearchMatches(&doc, sWord.c_str(), &context, false, out.aCounts);
    }
    doc.DeleteDoc();
    doc.ClearDeleted();
    return bScanned;
}

const wchar_t* const kScanWords[] = {
    L"apple",          // texts, attributes, defaults, fixed values, a sub-entry
    L"a",              // many hits in every kind of text
    L"pp",             // inside words
    L"Apple",          // case is compared
    L"APPLE",          //
    L"aa",             // hits do not overlap ("aaa" holds one)
    L"\u00e4pfel",     // accents are compared as stored
    L"\u00c4pfel",     //
    L"caf\u00e9",      //
    L"\U0001F600",     // a character beyond the 16-bit plane, twice in a row
    L"\U0001F600 g",   //
    L"red or green",   // several words
    L"fruit \u2013",   //
    L"sensestone",     // a word across two texts is not one
    L"42",             // numbers, stored, negative and by default
    L"-7",             //
    L"-42",            //
    L"1999",           //
    L"always apple",   // a fixed text
    L"draft",          // a default text where none is stored
    L"final",          //
    L"apple.wav",      //
    L"not shown",      // a default the schema does not give new nodes
    L"apple kind",     // list values are not searched
    L"raw markup",     // CDATA is not searched
    L"outside",        // nor a section's child that is no entry
    L"termbase",       // nor the root's values
    L"English",        // nor the sections'
    L"",               // an empty word finds nothing
    L" ",              //
    L"zzz",            // nor does an absent one
};
} // namespace

TEST(KelvoniMatchScan, CountsWhatTheTreeCountsForEveryKindOfValueAndWord)
{
    const std::string sFile = ScanTempFile("values.wqdict");
    {
        tcScanFixture f;
        ASSERT_GE(qio::SaveDoc(f.doc, sFile), 0);
    }
    for (const wchar_t* sWord : kScanWords)
    {
        SCOPED_TRACE(qio::Narrow(sWord));
        tsScanCount tree, scanned;
        ScanCount(sFile, sWord, nullptr, tree);
        tcKelvoniMatchScan scan(sWord);
        ASSERT_TRUE(ScanCount(sFile, sWord, &scan, scanned));
        EXPECT_TRUE(tree.bLoaded);
        EXPECT_EQ(tree, scanned);
    }
    // The table finds something on every route it means to.
    tsScanCount c;
    tcKelvoniMatchScan scan(L"apple");
    ScanCount(sFile, L"apple", &scan, c);
    EXPECT_GE(c.aCounts[L"apple"], 8) << c;
}

// A file read in pieces on other threads counts what one walk in order
// counts, wherever the pieces begin: at an entry, inside one, inside a text,
// across a section's end.
TEST(KelvoniMatchScan, PiecesReadOnOtherThreadsCountWhatOneWalkCounts)
{
    const std::string sFile = ScanTempFile("pieces.wqdict");
    {
        tcScanFixture f(false, 300);
        ASSERT_GE(qio::SaveDoc(f.doc, sFile), 0);
    }
    size_t nTaken = 0;
    for (const wchar_t* sWord : {L"apple", L"a", L"aa", L"42", L"draft", L"\U0001F600", L"zzz"})
        for (size_t nPiece : {7, 40, 333, 2048, 1 << 20})
        {
            SCOPED_TRACE(qio::Narrow(sWord) + " in pieces of " + std::to_string(nPiece));
            tsScanCount tree, scanned;
            ScanCount(sFile, sWord, nullptr, tree);
            tcKelvoniMatchScan scan(sWord, nPiece);
            ASSERT_TRUE(ScanCount(sFile, sWord, &scan, scanned));
            EXPECT_EQ(tree, scanned);
            nTaken += scan.GetNumPiecesTaken();
        }
    // Most pieces begin where the walk before them ends.
    EXPECT_GT(nTaken, 100u);
}

// A value a script computes, a repeated reference the reader corrects with
// a warning, a word with a lone surrogate: the scan leaves them to the tree.
TEST(KelvoniMatchScan, LeavesToTheTreeWhatOnlyTheTreeReaderKnows)
{
    const std::string sScript = ScanTempFile("script.wqdict");
    {
        tcScanFixture f(true);
        ASSERT_GE(qio::SaveDoc(f.doc, sScript), 0);
    }
    tsScanCount c;
    tcKelvoniMatchScan scan(L"apple");
    EXPECT_FALSE(ScanCount(sScript, L"apple", &scan, c));

    const std::string sPlain = ScanTempFile("plain.wqdict");
    std::string sRecord, sTwice;
    {
        tcScanFixture f;
        ASSERT_GE(qio::SaveDoc(f.doc, sPlain), 0);
        auto Int = [](std::string& s, unsigned n) {
            for (int i = 0; i < 4; ++i)
                s += static_cast<char>((n >> (8 * i)) & 0xFF);
        };
        // Two references: (type 1, first, one sense) and (type 2, second, none).
        for (unsigned n : {2u, 1u, f.nFirst, 1u, f.nSense, 2u, f.nSecond, 0u})
            Int(sRecord, n);
        for (unsigned n : {2u, 1u, f.nFirst, 1u, f.nSense, 2u, f.nFirst, 0u})
            Int(sTwice, n);
    }
    tcKelvoniMatchScan lone(std::wstring(1, static_cast<wchar_t>(0xD83D)));
    EXPECT_FALSE(ScanCount(sPlain, L"", &lone, c));

    std::string sBytes;
    {
        std::ifstream in(sPlain, std::ios::binary);
        sBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const size_t nAt = sBytes.find(sRecord);
    ASSERT_NE(nAt, std::string::npos);
    sBytes.replace(nAt, sRecord.size(), sTwice);
    const std::string sDuplicate = ScanTempFile("duplicate.wqdict");
    {
        std::ofstream out(sDuplicate, std::ios::binary);
        out << sBytes;
    }
    tsScanCount tree;
    ScanCount(sDuplicate, L"apple", nullptr, tree);
    ASSERT_FALSE(tree.aMessages.empty()) << "the tree reader warns about the repeated target";
    tcKelvoniMatchScan dup(L"apple");
    EXPECT_FALSE(ScanCount(sDuplicate, L"apple", &dup, c));
}

// A reference's senses are looked for among the nodes of its target entry,
// whether that entry's node IDs follow one another or not, and whether the
// reference and its target are read in one piece of the file or in two: a
// sense of another entry is repaired by the tree reader with a warning, so
// the scan leaves such a file to the tree.
TEST(KelvoniMatchScan, ReferencesNameSensesOfTheirOwnTargetEntry)
{
    const std::string sPlain = ScanTempFile("senses.wqdict");
    unsigned nFirst = 0, nSense = 0, nSecond = 0, nLate = 0, nOther = 0;
    {
        tcScanFixture f;
        ASSERT_GE(qio::SaveDoc(f.doc, sPlain), 0);
        nFirst = f.nFirst;
        nSense = f.nSense;
        nSecond = f.nSecond;
        nLate = f.nLate;
        nOther = f.nOther;
    }
    ASSERT_GT(nLate, nOther) << "the first entry's last sense is made after the second entry";
    std::string sBytes;
    {
        std::ifstream in(sPlain, std::ios::binary);
        sBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    auto Record = [](std::initializer_list<unsigned> a) {
        std::string s;
        for (unsigned n : a)
            for (int i = 0; i < 4; ++i)
                s += static_cast<char>((n >> (8 * i)) & 0xFF);
        return s;
    };
    // Two references: (type 1, first, its senses) and (type 2, second, its).
    const std::string sRecord = Record({2u, 1u, nFirst, 1u, nSense, 2u, nSecond, 0u});
    const size_t nAt = sBytes.find(sRecord);
    ASSERT_NE(nAt, std::string::npos);
    const struct
    {
        const char* sWhat;
        std::string sRecord;
        int nScanned;  // 1: counted by the scan, 0: left to the tree, -1: either
    } aCases[] = {
        {"senses in both entries", Record({2u, 1u, nFirst, 2u, nSense, nLate, 2u, nSecond, 1u, nOther}), 1},
        {"the second's sense under the first", Record({2u, 1u, nFirst, 1u, nOther, 2u, nSecond, 0u}), 0},
        {"the first's sense under the second", Record({2u, 1u, nFirst, 1u, nLate, 2u, nSecond, 1u, nSense}), 0},
        {"an ID beyond the first's", Record({2u, 1u, nFirst, 1u, nLate + 1000, 2u, nSecond, 0u}), 0},
        {"the entry itself", Record({2u, 1u, nFirst, 1u, nFirst, 2u, nSecond, 0u}), -1},
    };
    const std::string sFile = ScanTempFile("senses-changed.wqdict");
    for (const auto& c : aCases)
        for (size_t nPiece : {size_t(0), size_t(7), size_t(40)})
        {
            SCOPED_TRACE(std::string(c.sWhat) + " in pieces of " + std::to_string(nPiece));
            std::string s = sBytes;
            s.replace(nAt, sRecord.size(), c.sRecord);
            {
                std::ofstream out(sFile, std::ios::binary | std::ios::trunc);
                out << s;
            }
            tsScanCount tree, scanned;
            ScanCount(sFile, L"apple", nullptr, tree);
            tcKelvoniMatchScan scan(L"apple", nPiece);
            const bool bScanned = ScanCount(sFile, L"apple", &scan, scanned) && scanned.aMessages.empty();
            if (nPiece > 0)
            {
                EXPECT_GT(scan.GetNumPiecesTaken(), 0u) << "the reference and its target lie in pieces of their own";
            }
            if (c.nScanned >= 0)
            {
                EXPECT_EQ(bScanned, c.nScanned == 1) << tree;
            }
            if (bScanned)
            {
                EXPECT_TRUE(tree.aMessages.empty()) << tree;
                EXPECT_EQ(tree, scanned);
            }
            else if (c.nScanned == 0)
            {
                EXPECT_FALSE(tree.aMessages.empty()) << "the tree reader repairs it with a warning";
            }
        }
}

// Cut at every length, and with bytes turned over in the entries: wherever
// the scan says it counted, it counted what the tree reader loads, and it
// never counts where that load warns or fails.
TEST(KelvoniMatchScan, CutAndDamagedFilesNeverGiveACountTheTreeDoesNot)
{
    const std::string sFile = ScanTempFile("whole.wqdict");
    {
        tcScanFixture f;
        ASSERT_GE(qio::SaveDoc(f.doc, sFile), 0);
    }
    std::string sBytes;
    {
        std::ifstream in(sFile, std::ios::binary);
        sBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string sDamaged = ScanTempFile("damaged.wqdict");
    int nUsed = 0;
    auto Check = [&](const std::string& sContent, const std::string& sWhat) {
        SCOPED_TRACE(sWhat);
        {
            std::ofstream out(sDamaged, std::ios::binary | std::ios::trunc);
            out << sContent;
        }
        tsScanCount tree, scanned;
        ScanCount(sDamaged, L"a", nullptr, tree);
        // In one walk, and in pieces on other threads.
        for (size_t nPiece : {size_t(0), size_t(24)})
        {
            tcKelvoniMatchScan scan(L"a", nPiece);
            // What the tool takes from the scan: a whole count with nothing said.
            if (ScanCount(sDamaged, L"a", &scan, scanned) && scanned.aMessages.empty())
            {
                ++nUsed;
                EXPECT_EQ(tree, scanned) << "pieces of " << nPiece;
            }
        }
    };
    // The records of the tree begin with the root's name; the schema and
    // the sort tables before them are read by the same code either way.
    std::string sName;
    for (wchar_t c : std::wstring(L"apple termbase"))
        sName += std::string{static_cast<char>(c), '\0'};
    const size_t nTree = sBytes.find(sName);
    ASSERT_NE(nTree, std::string::npos);
    for (size_t n = 0; n < sBytes.size(); n += n + 16 < nTree ? 997 : 1)
        Check(sBytes.substr(0, n), "cut at " + std::to_string(n));
    // Every byte of the tree and after it set to 0xFF in turn: counts, IDs
    // and class bytes that no longer fit.
    for (size_t n = nTree - 16; n < sBytes.size(); ++n)
    {
        std::string s = sBytes;
        s[n] = '\xFF';
        Check(s, "0xFF at " + std::to_string(n));
    }
    // Bytes of texts changed: still counted, and counted right.
    EXPECT_GT(nUsed, 10);
}

// The tool's plain --matches reads the entries without making them; its
// output is the same as the whole load gives (the memory statistics ask for
// the tree and come after it), on a sound file, a cut one and one with a
// script value.
TEST(KelvoniMatchScan, CommandLineToolPrintsWhatTheWholeLoadPrints)
{
    const std::string sTool = std::string(QUARN_BIN_DIR) + "/wqdictinfo";
    if (access(sTool.c_str(), X_OK) != 0)
        GTEST_SKIP() << "wqdictinfo is not built";
    auto Run = [&](const std::string& sArgs, int& nStatus) {
        std::string sOut;
        if (FILE* p = popen(("'" + sTool + "' " + sArgs + " 2>&1").c_str(), "r"))
        {
            char aBuffer[4096];
            size_t n;
            while ((n = std::fread(aBuffer, 1, sizeof aBuffer, p)) > 0)
                sOut.append(aBuffer, n);
            nStatus = pclose(p);
        }
        return sOut;
    };
    const std::string sSound = ScanTempFile("tool.wqdict"), sScript = ScanTempFile("toolscript.wqdict"),
                      sCut = ScanTempFile("toolcut.wqdict");
    {
        tcScanFixture f;
        ASSERT_GE(qio::SaveDoc(f.doc, sSound), 0);
        tcScanFixture g(true);
        ASSERT_GE(qio::SaveDoc(g.doc, sScript), 0);
    }
    {
        std::ifstream in(sSound, std::ios::binary);
        std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Cut inside the texts of the first entry.
        std::string sText;
        for (wchar_t c : std::wstring(L"nested apple sense"))
            sText += std::string{static_cast<char>(c), '\0'};
        const size_t nAt = s.find(sText);
        ASSERT_NE(nAt, std::string::npos);
        std::ofstream out(sCut, std::ios::binary);
        out << s.substr(0, nAt + 10);
    }
    for (const std::string& sFile : {sSound, sScript, sCut})
        for (const char* sWord : {"apple", "\xC3\xA4pfel", "a", "zzz", "red or"})
        {
            SCOPED_TRACE(sFile + " " + sWord);
            int nCounted = -1, nWhole = -1;
            const std::string sCounted = Run("'" + sFile + "' --matches '" + sWord + "'", nCounted);
            const std::string sWhole = Run("'" + sFile + "' --matches '" + sWord + "' --memstats", nWhole);
            const size_t nStats = sWhole.find("memory statistics");
            ASSERT_NE(nStats, std::string::npos) << sWhole;
            EXPECT_EQ(sCounted, sWhole.substr(0, nStats));
            EXPECT_EQ(nCounted, nWhole);
            EXPECT_NE(sCounted.find("matches: "), std::string::npos) << sCounted;
        }
    int nStatus = -1;
    const std::string sCutOut = Run("'" + sCut + "' --matches apple", nStatus);
    EXPECT_NE(sCutOut.find("load: The file appears to be damaged (truncated)."), std::string::npos) << sCutOut;
}
