// A native save that encodes a section's entries on several threads writes
// the same file, restore positions and errors as one that writes on one
// thread: checked on a document of many entries over many chunks, with
// every attribute type, long texts, a text of over a million characters,
// CDATA and error nodes, and entries that cannot be saved in later chunks.
#include "io/vkKelvoniFile.h"

#include "foundation/vkPaths.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkReference.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkTextNode.h"

#include "../../support/IOTestSupport.h"
#include "vkTestSchema.h"
#include "vkTestSupport.h"

#include "../../support/DocTestSupport.h"

#include <gtest/gtest.h>

#include <wx/datetime.h>

#include <string>
#include <vector>

using qio::AddText;
using qio::W;

namespace
{
using qtest::AddAttr;
using qtest::AddType;

using tcDataPath = qdoc::tcDataPathScope;

std::string ParallelSaveFile(const std::string& sName)
{
    static std::string sDir = qtest::MakeTempDir("nativeparallel");
    return sDir + "/" + sName;
}

const unsigned ID_BADENTRY = 12;

// Entry 4 carries one attribute of every type (fixed ones too); type 12 is
// an entry type whose one attribute a test can give an unknown type.
void BuildEveryAttrSchema(tcDocument& doc)
{
    tcDTD& dtd = *doc.GetDTD();
    tcElement* pRoot = AddType(dtd, L"Dictionary", 1, NODE_DICTIONARY);
    AddAttr(pRoot, 1, ATTR_CDATA, L"R1");
    tcElement* pSection = AddType(dtd, L"Language", 2, NODE_SECTION);
    AddAttr(pSection, 1, ATTR_CDATA, L"Name");
    AddAttr(pSection, 2, ATTR_NDATA, L"Options");
    AddAttr(pSection, 4, ATTR_CDATA, L"AlphabetQuicklinks");
    tcElement* pEntry = AddType(dtd, L"Entry", 4, NODE_ENTRY);
    AddAttr(pEntry, 1, ATTR_CDATA, L"LemmaSign");
    AddAttr(pEntry, 3, ATTR_NDATA, L"Frequency");
    AddAttr(pEntry, 6, ATTR_NDATA, L"HomonymNumber");
    AddAttr(pEntry, 8, ATTR_NDATA, L"Incomplete");
    AddAttr(pEntry, 10001, ATTR_LISTN, L"Tags");
    AddAttr(pEntry, 10002, ATTR_LISTNS, L"Ordered");
    AddAttr(pEntry, 10003, ATTR_LIST, L"Kind");
    AddAttr(pEntry, 10004, ATTR_LUASCRIPT, L"Script");
    AddAttr(pEntry, 10005, ATTR_CDATA, L"FixedText", ATTRDEF_FIXED, L"always");
    AddAttr(pEntry, 10006, ATTR_NDATA, L"FixedNumber", ATTRDEF_FIXED, L"7");
    tcElement* pSense = AddType(dtd, L"Sense", 5, NODE_NODE, ELEMENTFLAG_PCDATA);
    AddAttr(pSense, 10000, ATTR_CDATA, L"Label");
    tcElement* pRefs = AddType(dtd, L"References", 6, NODE_REFERENCES);
    tcElement* pNote = AddType(dtd, L"Note", 9, NODE_NODE, ELEMENTFLAG_PCDATA);
    tcElement* pBad = AddType(dtd, L"Odd", ID_BADENTRY, NODE_ENTRY);
    AddAttr(pBad, 1, ATTR_CDATA, L"LemmaSign");
    dtd.SetNextTypeID(10010);
    pRoot->AddChildElement(pSection, CHILD_ZEROORMORE, 0);
    pSection->AddChildElement(pEntry, CHILD_ZEROORMORE, 0);
    pSection->AddChildElement(pBad, CHILD_ZEROORMORE, 0);
    pEntry->AddChildElement(pSense, CHILD_ZEROORMORE, 0);
    pEntry->AddChildElement(pRefs, CHILD_ZEROORONE, 0);
    pSense->AddChildElement(pNote, CHILD_ZEROORMORE, 0);
}

// A text of n characters mixing the basic plane, pairs of surrogates and
// values beyond Unicode (which the file leaves out).
std::wstring MixedText(size_t n, unsigned uSeed)
{
    std::wstring s;
    s.reserve(n);
    for (size_t i = 0; i < n; ++i)
    {
        const unsigned u = (uSeed + unsigned(i) * 2654435761u) >> 7;
        if (u % 29 == 0)
            s += wchar_t(0x1D11E + u % 50);
        else if (u % 997 == 0)
            s += wchar_t(0x110000 + u % 5);
        else
            s += wchar_t(L'a' + u % 26 + (u % 7 == 0 ? 0xC0 : 0));
    }
    return s;
}

struct tsBigDoc
{
    tcDataPath path;
    tcDocument doc;
    std::vector<std::vector<tcEntry*>> aapEntries;

    // Two sections of nEntries entries each.
    explicit tsBigDoc(int nEntries)
    {
        doc.CreateDoc(L"Parallel");
        // Without a time stamp each save would write the time of saving.
        doc.SetTimestamp(wxDateTime(17, wxDateTime::Mar, 2021, 10, 20, 30));
        BuildEveryAttrSchema(doc);
        tcStyles* pStyles = new tcStyles(L"Default styles");
        doc.AddStyleSet(pStyles);
        tCreateDefaultStyles(&doc, pStyles);
        doc.SetupDefaultSorting();
        tcDictionary* pRoot = static_cast<tcDictionary*>(doc.AllocateElementByID(1, true, false));
        doc.SetDictionary(pRoot);
        tcElement* pEntryType = doc.GetDTD()->GetElementByID(4);
        for (int s = 0; s < 2; ++s)
        {
            tcLanguage* pSection = pRoot->AddLanguage(s ? L"Second" : L"First", 0);
            aapEntries.emplace_back();
            for (int i = 0; i < nEntries; ++i)
            {
                tcEntry* e = static_cast<tcEntry*>(doc.AllocateElementByID(4, true, false));
                e->SetLemmaSign((L"w" + std::to_wstring(s) + L"_" + std::to_wstring(i)).c_str());
                e->SetFrequency(i * 7 + s);
                e->SetIncomplete(i % 5 == 2);
                if (i % 3 == 0)
                    e->AddAttributeListID(pEntryType->FindAttributeByID(10001), unsigned(i + 1));
                if (i % 4 == 1)
                {
                    e->AddAttributeListID(pEntryType->FindAttributeByID(10002), unsigned(i + 3));
                    e->AddAttributeListID(pEntryType->FindAttributeByID(10002), unsigned(i + 2));
                }
                e->SetAttributeListID(pEntryType->FindAttributeByID(10003), unsigned(i % 6));
                if (i % 11 == 0)
                    e->SetAttributeSByID(10004, L"return \"x\"");
                for (int k = 0; k < 2; ++k)
                {
                    tcNode* pSense = doc.AllocateElementByID(5, true, false);
                    pSense->SetAttributeSByID(10000, (L"label " + std::to_wstring(k)).c_str());
                    // Longer than the short-text path now and then, and one
                    // text of over a million characters (written in pieces).
                    size_t nLen = 10 + size_t(i % 13);
                    if (i % 97 == 5)
                        nLen = 300 + size_t(i % 1700);
                    if (s == 0 && i == nEntries / 2 && k == 1)
                        nLen = 1100000;
                    AddText(doc, pSense, MixedText(nLen, unsigned(i * 31 + k + s * 7)));
                    if (i % 17 == 3)
                    {
                        tcCDATA* pCDATA = static_cast<tcCDATA*>(doc.AllocateCDataNode());
                        pCDATA->SetText(L"<raw & data>");
                        pSense->AddChildLast(pCDATA);
                    }
                    if (i % 23 == 4)
                    {
                        tcErrorNode* pError = static_cast<tcErrorNode*>(doc.AllocateErrorNode());
                        pError->SetErrorType(PARSEERROR_UNMATCHEDTAG);
                        pSense->AddChildLast(pError);
                    }
                    tcNode* pNote = doc.AllocateElementByID(9, true, false);
                    AddText(doc, pNote, L"note \u00E9 " + std::to_wstring(k));
                    pSense->AddChildLast(pNote);
                    e->AddChildLast(pSense);
                }
                pSection->AddChildLast(e);
                aapEntries.back().push_back(e);
            }
        }
        // References across both sections, some to entries an export of
        // complete entries leaves out.
        for (int s = 0; s < 2; ++s)
            for (size_t i = 0; i < aapEntries[size_t(s)].size(); i += 6)
            {
                tcReferences* pRefs = static_cast<tcReferences*>(doc.AllocateElementByID(6, true, false));
                pRefs->AddRefEntry(aapEntries[size_t(1 - s)][(i * 7) % aapEntries[0].size()]->GetID(), 1);
                pRefs->AddRefEntry(aapEntries[0][(i + 2) % aapEntries[0].size()]->GetID(), 2);
                aapEntries[size_t(s)][i]->AddChildLast(pRefs);
            }
    }
    ~tsBigDoc()
    {
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
};

// What one save left behind.
struct tsSaved
{
    int nResult = 0;
    std::string sBytes;
    std::vector<uint64_t> aPositions;
    std::vector<std::wstring> aErrors;
};

// Saves (or, with options, exports) the document with that many threads
// and entries per chunk over a file holding "previous contents".
tsSaved Save(tcDocument& doc, const std::string& sName, unsigned nThreads, size_t nChunk,
             const SExportOptions* pOptions = nullptr, std::vector<std::wstring>* pRestored = nullptr,
             const std::vector<tcEntry*>& apRestore = {})
{
    const std::string sPath = ParallelSaveFile(sName);
    qtest::WriteFile(sPath, "previous contents");
    tcKelvoniFile file;
    file.AttachDoc(&doc);
    file.SetSaveThreads(nThreads, nChunk);
    tsSaved saved;
    saved.nResult = pOptions ? file.ExportDictionary(W(sPath).c_str(), *pOptions, nullptr)
                             : file.SaveAs(W(sPath).c_str(), nullptr);
    saved.sBytes = qtest::ReadFile(sPath);
    for (size_t i = 0; i < file.GetNumRestoreEntries(); ++i)
        saved.aPositions.push_back(file.GetRestorePosition(i));
    saved.aErrors = file.GetSaveErrors();
    for (tcEntry* pEntry : apRestore)
    {
        tcEntry* pRestored_ = file.Restore(pEntry);
        pRestored->push_back(pRestored_ ? pRestored_->GenerateXML(true, true, true) : L"(not restored)");
        delete pRestored_;
    }
    file.DetachDoc();
    return saved;
}

struct tsSplit
{
    unsigned nThreads;
    size_t nChunk;
};
const tsSplit aSplits[] = {{2, 1}, {3, 7}, {4, 64}, {8, 250}};
} // namespace

TEST(NativeFileParallelSave, SectionsSplitIntoChunksWriteTheSameBytesAndRestorePositions)
{
    tsBigDoc big(1500);
    // Entries around the long text and in the last chunks, read back from
    // their recorded positions.
    std::vector<tcEntry*> apProbe = {big.aapEntries[0][0], big.aapEntries[0][750], big.aapEntries[0][751],
                                     big.aapEntries[0][1499], big.aapEntries[1][3], big.aapEntries[1][1498]};
    std::vector<std::wstring> aExpected;
    const tsSaved serial = Save(big.doc, "serial.wqdict", 1, 0, nullptr, &aExpected, apProbe);
    ASSERT_EQ(0, serial.nResult);
    ASSERT_GT(serial.sBytes.size(), size_t(2200000));
    ASSERT_EQ(3000u, serial.aPositions.size());
    // Each probe comes back as its own entry (values beyond Unicode, which
    // the file cannot hold, aside).
    for (size_t i = 0; i < apProbe.size(); ++i)
        EXPECT_NE(std::wstring::npos, aExpected[i].find(L"\"" + std::wstring(apProbe[i]->GetLemmaSign()) + L"\""));
    for (const tsSplit& split : aSplits)
    {
        SCOPED_TRACE(testing::Message() << split.nThreads << " threads, " << split.nChunk << " entries a chunk");
        std::vector<std::wstring> aRestored;
        const tsSaved parallel = Save(big.doc, "parallel.wqdict", split.nThreads, split.nChunk, nullptr, &aRestored,
                                      apProbe);
        EXPECT_EQ(0, parallel.nResult);
        EXPECT_TRUE(parallel.aErrors.empty());
        EXPECT_TRUE(parallel.sBytes == serial.sBytes);
        EXPECT_TRUE(parallel.aPositions == serial.aPositions);
        EXPECT_TRUE(aRestored == aExpected);
    }
}

TEST(NativeFileParallelSave, ExportLeavingEntriesOutWritesTheSameBytesOnEveryThreadCount)
{
    tsBigDoc big(800);
    SExportOptions options;
    options.bIncludeIncomplete = false;
    const tsSaved serial = Save(big.doc, "export-serial.wqdict", 1, 0, &options);
    ASSERT_EQ(0, serial.nResult);
    // Every fifth entry is incomplete and left out.
    EXPECT_EQ(1280u, serial.aPositions.size());
    for (const tsSplit& split : aSplits)
    {
        SCOPED_TRACE(testing::Message() << split.nThreads << " threads, " << split.nChunk << " entries a chunk");
        const tsSaved parallel = Save(big.doc, "export-parallel.wqdict", split.nThreads, split.nChunk, &options);
        EXPECT_EQ(0, parallel.nResult);
        EXPECT_TRUE(parallel.sBytes == serial.sBytes);
        EXPECT_TRUE(parallel.aPositions == serial.aPositions);
    }
}

// Entries that cannot be saved, far into the second section: the first in
// document order decides the one error; the previous file stays and no
// restore positions remain.
TEST(NativeFileParallelSave, EntryFailingInALaterChunkFailsTheSaveAsOnOneThread)
{
    tsBigDoc big(1200);
    // A node without element type inside an entry of a later chunk.
    tcNode* pTyped = big.aapEntries[1][905]->GetChild(1);
    tcNode* pUntyped = new tcElementNode;
    pTyped->AddChildLast(pUntyped);
    pUntyped->SetID(4242424);
    // An entry whose attribute has an unknown type, after it in the file.
    tcEntry* pOdd = static_cast<tcEntry*>(big.doc.AllocateElementByID(ID_BADENTRY, true, false));
    big.aapEntries[1][1100]->GetParent()->InsertChild(1101, pOdd);
    tcAttribute* pOddAttr = pOdd->GetElement()->GetAttribute(0);

    struct tsCase
    {
        const char* sName;
        bool bUntyped;
        bool bOdd;
        const wchar_t* sError;
    };
    const tsCase aCases[] = {
        {"node without type", true, false, L"Node without an element type, cannot save node 4242424"},
        {"unknown attribute type", false, true, L"Unknown attribute type, cannot save attribute 1 (Odd:NODE_ENTRY)"},
        {"both: the first in the file wins", true, true, L"Node without an element type, cannot save node 4242424"},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        if (!c.bUntyped)
            pUntyped->RemoveNode();
        pOddAttr->SetType(c.bOdd ? static_cast<teType>(ATTR_MAX + 3) : ATTR_CDATA);
        std::vector<tsSaved> aSaved;
        aSaved.push_back(Save(big.doc, "failing.wqdict", 1, 0));
        for (const tsSplit& split : aSplits)
            aSaved.push_back(Save(big.doc, "failing.wqdict", split.nThreads, split.nChunk));
        for (const tsSaved& saved : aSaved)
        {
            EXPECT_EQ(-1, saved.nResult);
            ASSERT_EQ(1u, saved.aErrors.size());
            EXPECT_EQ(c.sError, saved.aErrors[0]);
            EXPECT_EQ("previous contents", saved.sBytes);
            EXPECT_TRUE(saved.aPositions.empty());
        }
        if (!c.bUntyped)
            pTyped->AddChildLast(pUntyped);
    }
    pOddAttr->SetType(ATTR_CDATA);
    // Without them the same document saves again.
    pUntyped->RemoveNode();
    delete pUntyped;
    pOdd->RemoveNode();
    delete pOdd;
    EXPECT_EQ(0, Save(big.doc, "failing.wqdict", 4, 64).nResult);
}
