// Native files of the oldest versions: each boundary where the layout
// changed is loaded on both sides, re-saved in the current version and read
// back equal; cut files of old versions never crash the reader.
#include "io/vkKelvoniFile.h"

#include "model/vkIDAssigner.h"
#include "io/vkKelvoniNodes.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkReference.h"

#include "../../support/IOTestSupport.h"
#include "KelvoniLegacyFile.h"
#include "../../support/DocTestSupport.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using qio::Narrow;
using qlegacy::tcLoaded;
using qlegacy::tsOldFile;

namespace
{
// A small document in the layout of version v with every kind of old data
// that version can hold.
tsOldFile Base(int v)
{
    tsOldFile f;
    f.nVersion = v;
    f.aEntries = {{10, L"alpha"}, {11, L"beta"}};
    // The target is the ID of "beta", so the reference resolves inside the file. Its type 2 is
    // named in the file only for versions 29 to 43, where RootRecord writes aRefTypes.
    f.aRefs = {{2, 11}};
    f.aRefTypes = {{1, L"Equivalence"}, {2, L"See"}};
    // Version 31 is the last whose root, section and entry records hold these labels and lists.
    // Later layouts have no place for them, so the checks for 32 can expect them to be gone.
    if (v <= 31)
    {
        f.aUsageLabels = {{5, L"coll"}, {6, L"fml"}};
        f.aULSets = {{L"English", {L"colloquial", L"formal"}}};
        f.aPOS = {{1, L"noun", L"n"}, {2, L"verb", L"v"}, {3, L"adj", L"a"}};
        // Fewer labels than parts of speech: padded.
        f.aPOSSets = {{L"Short", {L"N", L"V"}}};
        f.aEntryPOS = {1, 2, 3};
        // The version 17 block holds parts of speech alone. From 18 on, three of those and two
        // usage labels pack into one count byte: (3 << 3) | 2 = 0x1A.
        if (v >= 18)
            f.aEntryUL = {5, 6};
    }
    // Entry() writes the sense, the notes and the homonym number only in its branch for versions
    // up to 29.
    if (v <= 29)
    {
        f.bSense = true;
        f.aSenseUL = {6};
        f.sNotes = L"a note";
        f.nHomonym = 2;
    }
    return f;
}

std::wstring Value(tcNode* pNode, const wchar_t* sAttribute)
{
    tcAttribute* pAttr = pNode ? pNode->GetElement()->FindAttributeByName(sAttribute) : nullptr;
    return pAttr ? pNode->GetAttributeDisplayAsString(pAttr, L",") : L"<none>";
}

// One layout change. The test runs a row for nOld and for nOld + 1, so fCheck gets the version and
// has to branch where the two sides differ. fAdjust may be null, but fCheck is called without a
// test and must be set.
struct tsBoundaryRow
{
    // Last version that still has the old layout.
    int nOld;
    const char* sWhat;
    // Changes the file of each side before writing.
    std::function<void(tsOldFile&)> fAdjust;
    // Checks one side of the boundary.
    std::function<void(int v, tcLoaded&)> fCheck;
    // Load errors each side must report (substrings); nothing else may be.
    std::vector<std::wstring> asErrors;
};

const std::vector<tsBoundaryRow>& Rows()
{
    static const std::vector<tsBoundaryRow> a = {
        {17, "part-of-speech block: int16 count, then byte 0x1A", nullptr,
         [](int v, tcLoaded& l) {
             tcEntry* pAlpha = l.Section()->GetEntry(0);
             EXPECT_EQ(L"noun,verb,adj", Value(pAlpha, L"PartOfSpeech"));
             // Version 17 has no usage labels on the entry, so the attribute must exist but be
             // empty. The sense below has its label in both versions: 17 stores it in a separate
             // count list, 18 in the block.
             EXPECT_EQ(v == 17 ? L"" : L"coll,fml", Value(pAlpha, L"UsageLabel"));
             tcNode* pSense = pAlpha->GetNthChildOfElementType(5, 0);
             ASSERT_NE(nullptr, pSense);
             EXPECT_EQ(L"fml", Value(pSense, L"UsageLabel"));
         },
         {}},
        {19, "fixed alphabet, then a stored one", nullptr,
         [](int v, tcLoaded& l) {
             // Version 19 stores no alphabet, so the text has to come from the loader. Only its
             // start is compared. "D=d" proves that it is not the "A=a|B=b" of the test file.
             const std::wstring s = l.Section()->GetAttributeSByID(4);
             if (v == 19)
                 EXPECT_EQ(0u, s.find(L"A=a|B=b|D=d")) << Narrow(s);
             else
                 EXPECT_EQ(L"A=a|B=b", s);
         },
         {}},
        {21, "next node ID recalculated, then stored", nullptr,
         [](int v, tcLoaded& l) {
             // Version 21 stores no next ID. The highest node ID in the file is 900, the
             // references node, so recalculating gives 901. Version 22 stores nNextID, which is
             // 1000.
             EXPECT_EQ(v == 21 ? 901u : 1000u, l.doc.GetIDAssigner()->GetNextID());
             // Entries carry change times from 21 on.
             EXPECT_NE(std::wstring::npos, Value(l.Section()->GetEntry(0), L"Modified").find(L"2019"));
         },
         {}},
        {22, "root rights and address, from 23", nullptr,
         [](int v, tcLoaded& l) {
             tcDictionary* pRoot = l.doc.GetDictionary();
             EXPECT_STREQ(L"Old dictionary", pRoot->GetAttributeSByID(1));
             EXPECT_STREQ(L"Made by", pRoot->GetAttributeSByID(3));
             EXPECT_STREQ(v == 22 ? L"" : L"http://x", pRoot->GetAttributeSByID(5));
         },
         {}},
        {26, "one dropped root string moves", nullptr,
         [](int, tcLoaded& l) {
             // The dropped string follows the address in version 26 and comes before the name in
             // 27. Skipping it at the wrong place would shift the root texts by one and misalign
             // the section and entries read after them.
             tcDictionary* pRoot = l.doc.GetDictionary();
             EXPECT_STREQ(L"Described", pRoot->GetAttributeSByID(2));
             EXPECT_STREQ(L"Rights", pRoot->GetAttributeSByID(4));
             EXPECT_STREQ(L"Old", l.Section()->GetAttributeSByID(1));
             EXPECT_STREQ(L"alpha", l.Section()->GetEntry(0)->GetLemmaSign());
         },
         {}},
        {27, "document timestamp from 28", nullptr,
         [](int v, tcLoaded& l) {
             if (v == 28)
             {
                 ASSERT_TRUE(l.doc.GetTimestamp().IsValid());
                 EXPECT_EQ(2020, l.doc.GetTimestamp().GetYear());
             }
         },
         {}},
        {28, "fixed cross-reference types, then stored ones with the zero ID",
         [](tsOldFile& f) {
             // Version 28 does not write these names and takes its types from the fixed set, so
             // only version 29 sees them.
             f.aRefTypes = {{0, L"See"}, {1, L"Compare"}};
             f.aRefs = {{0, 11}};
         },
         [](int v, tcLoaded& l) {
             tcDTD* pDTD = l.doc.GetDTD();
             tcReferences* pRefs =
                 static_cast<tcReferences*>(l.Section()->GetEntry(0)->FindNodeOfClassType(NODE_REFERENCES));
             ASSERT_NE(nullptr, pRefs);
             ASSERT_EQ(1u, pRefs->GetNumRefEntries());
             if (v == 28)
             {
                 ASSERT_NE(nullptr, pDTD->GetCrossRefTypeByID(5));
                 EXPECT_STREQ(L"Compare", pDTD->GetCrossRefTypeByID(5)->GetName());
                 EXPECT_EQ(0u, pRefs->GetRefType(0));
             }
             else
             {
                 // The stored IDs 0 and 1 arrive as 1 and 2, and the reference has to move with
                 // them: written with type 0, it must still mean "See", now type 1.
                 EXPECT_STREQ(L"See", pDTD->GetCrossRefTypeByID(1)->GetName());
                 EXPECT_STREQ(L"Compare", pDTD->GetCrossRefTypeByID(2)->GetName());
                 EXPECT_EQ(1u, pRefs->GetRefType(0));
             }
         },
         {}},
        {29, "old records and the fixed schema, then the schema section",
         [](tsOldFile& f) { f.aGaSaSe = {L"neg1", L"neg2"}; },
         [](int v, tcLoaded& l) {
             tcDTD* pDTD = l.doc.GetDTD();
             tcEntry* pAlpha = l.Section()->GetEntry(0);
             // Version 30 brings its own small schema, which has neither a sense nor type 12, the
             // type of the GaSaSe children. The checks further down concern records that exist
             // only up to 29.
             if (v == 30)
             {
                 EXPECT_EQ(nullptr, pDTD->GetElementByID(12));
                 EXPECT_EQ(nullptr, pDTD->FindElementByName(L"Sense"));
                 return;
             }
             // One GaSaSe type however many records; the last headword wins.
             int nGaSaSe = 0;
             // Counts by name, since a type added again for the second record would have another
             // ID but the same name.
             for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
                 nGaSaSe += std::wstring(pDTD->GetElement(static_cast<int>(i))->GetName()) == L"GaSaSe";
             EXPECT_EQ(1, nGaSaSe);
             EXPECT_EQ(L"neg2", Value(pAlpha, L"NegLemmaSign"));
             // Both records stay as child nodes, although the attribute above keeps one headword.
             EXPECT_EQ(2, pAlpha->GetNumChildrenOfElementType(12));
             EXPECT_EQ(L"a note", Value(pAlpha, L"Notes"));
             EXPECT_EQ(L"2", Value(pAlpha, L"HomonymNumber"));
             tcNode* pSense = pAlpha->GetNthChildOfElementType(5, 0);
             ASSERT_NE(nullptr, pSense);
             tcNode* pTE = pSense->GetNthChildOfElementType(8, 0);
             ASSERT_NE(nullptr, pTE);
             EXPECT_STREQ(L"equivalent", pTE->GetAttributeSByID(1));
         },
         {}},
        {31, "part-of-speech lists from the old records, then none", nullptr,
         [](int v, tcLoaded& l) {
             tcAttrList* pPOS = l.doc.GetDTD()->FindListByName(L"Part of speech");
             if (v == 32)
             {
                 // Either no list at all or an empty one is accepted here.
                 EXPECT_TRUE(!pPOS || pPOS->GetNumItems() == 0);
                 return;
             }
             ASSERT_NE(nullptr, pPOS);
             ASSERT_EQ(3u, pPOS->GetNumItems());
             EXPECT_STREQ(L"adj", pPOS->GetItemText(2));
             // Set 0 is built from the label stored with each part of speech ("n", "v", "a"). Set
             // 1 is the stored "Short", whose two labels cover three items, so index 2 is filled
             // with "-".
             ASSERT_EQ(2u, pPOS->GetNumLabelSets());
             tcLabelSet* pShort = pPOS->GetLabelSet(1);
             EXPECT_STREQ(L"Short", pShort->GetName());
             EXPECT_STREQ(L"-", pShort->GetLabelByIndex(2));
             EXPECT_STREQ(L"n", pPOS->GetLabelSet(0)->GetLabelByIndex(0));
             tcAttrList* pUL = l.doc.GetDTD()->FindListByName(L"Usage label");
             ASSERT_NE(nullptr, pUL);
             // Usage labels are stored without a label of their own, so the stored "English" set
             // is the only one.
             ASSERT_EQ(1u, pUL->GetNumLabelSets());
             EXPECT_STREQ(L"formal", pUL->GetLabelSet(0)->GetLabelByIndex(1));
             EXPECT_EQ(L"noun,verb,adj", Value(l.Section()->GetEntry(0), L"PartOfSpeech"));
         },
         {}},
        {43, "cross-reference types in the root record, then in the schema",
         [](tsOldFile& f) { f.aRefs = {{1, 11}, {1, 11}}; },
         [](int v, tcLoaded& l) {
             tcDTD* pDTD = l.doc.GetDTD();
             if (v == 43)
                 EXPECT_NE(nullptr, pDTD->GetCrossRefTypeByID(2));
             else
                 EXPECT_EQ(nullptr, pDTD->GetCrossRefTypeByID(2));
             tcReferences* pRefs =
                 static_cast<tcReferences*>(l.Section()->GetEntry(0)->FindNodeOfClassType(NODE_REFERENCES));
             ASSERT_NE(nullptr, pRefs);
             EXPECT_EQ(1u, pRefs->GetNumRefEntries());
         },
         {L"Duplicate reference"}},
    };
    return a;
}

// The folder is made once and shared, so the same name gives the same path again. The test relies
// on this to reload what SavedBytes wrote.
std::string SavedPath(const std::string& sName)
{
    static const std::string sDir = qtest::MakeTempDir("kelvonilegacy-saved");
    return sDir + "/" + sName + ".wqdict";
}

std::string SavedBytes(tcLoaded& l, const std::string& sName)
{
    const std::string sPath = SavedPath(sName);
    // EXPECT is needed because ASSERT cannot be used in a function that returns a value.
    EXPECT_GE(l.file.SaveAs(wxString::FromUTF8(sPath).wc_str(), nullptr), 0);
    return qtest::ReadFile(sPath);
}
}

TEST(KelvoniLegacyVersions, EachBoundaryLoadsOnBothSidesAndResavesAsTheCurrentVersion)
{
    for (const tsBoundaryRow& row : Rows())
        for (int v : {row.nOld, row.nOld + 1})
        {
            SCOPED_TRACE(std::string(row.sWhat) + ", version " + std::to_string(v));
            // Built afresh for each version, so what fAdjust changes does not leak into the next
            // pass.
            tsOldFile f = Base(v);
            if (row.fAdjust)
                row.fAdjust(f);
            tcLoaded l(f);
            // Load() repeats while the result is 1 or more, so here it is 0 for success or
            // negative for failure.
            ASSERT_EQ(0, l.nResult) << l.Errors();
            for (const std::wstring& sError : l.file.GetLoadErrors())
            {
                bool bExpected = false;
                for (const std::wstring& s : row.asErrors)
                    bExpected = bExpected || sError.find(s) != std::wstring::npos;
                EXPECT_TRUE(bExpected) << Narrow(sError);
            }
            // The loop above rejects unexpected errors; the count also catches expected ones that
            // are missing. A row with no asErrors allows no error at all.
            EXPECT_EQ(row.asErrors.size(), l.file.GetLoadErrors().size()) << l.Errors();
            ASSERT_NE(nullptr, l.Section());
            ASSERT_EQ(2, l.Section()->GetNumEntries());
            EXPECT_STREQ(L"beta", l.Section()->GetEntry(1)->GetLemmaSign());
            // A failed ASSERT inside the check leaves only the lambda, so the save and reload
            // below still run.
            row.fCheck(v, l);

            // Saved as the current version, read back and saved again: the
            // same bytes and the same tree.
            const std::string sFirst = SavedBytes(l, "first" + std::to_string(v));
            // Declared after l and therefore destroyed first. Each tcLoaded puts back the
            // g_sDataPath it found, so this order restores the original path at the end.
            tcLoaded again(SavedPath("first" + std::to_string(v)));
            ASSERT_EQ(0, again.nResult) << again.Errors();
            EXPECT_EQ(l.doc.GetDictionary()->GenerateXML(true, true, false),
                      again.doc.GetDictionary()->GenerateXML(true, true, false));
            const std::string sSecond = SavedBytes(again, "second" + std::to_string(v));
            // Compared as a bool, so a failure prints this message and not two binary files.
            EXPECT_TRUE(sFirst == sSecond) << "re-saved file differs";
        }
}

TEST(KelvoniLegacyVersions, CutAtAnyOffsetOldFilesLoadWithoutCrashing)
{
    for (int v : {20, 30})
    {
        tsOldFile f = Base(v);
        f.aRefs = {{1, 11}};
        if (v == 20)
            f.aGaSaSe = {L"neg"};
        const std::string sBytes = f.Bytes();
        {
            // The uncut file must load, or the cuts below would prove nothing about truncation.
            tcLoaded whole(sBytes, "whole" + std::to_string(v));
            ASSERT_EQ(0, whole.nResult) << whole.Errors();
        }
        int nTruncationWarnings = 0;
        // Runs from the empty file to one byte short of the whole.
        for (size_t n = 0; n < sBytes.size(); ++n)
        {
            SCOPED_TRACE("version " + std::to_string(v) + " cut at " + std::to_string(n));
            // Small default sort tables: the shipped ones would be nearly all
            // of each load.
            tcLoaded l(sBytes.substr(0, n), "cut" + std::to_string(v), qdoc::SmallSortDataPath());
            // Refusing a cut file is a valid outcome. A load that is accepted must at least have a
            // root.
            if (l.nResult < 0)
                continue;
            ASSERT_NE(nullptr, l.doc.GetDictionary());
            int nWarnings = 0;
            // An error that contains both words still counts once.
            for (const std::wstring& s : l.file.GetLoadErrors())
                nWarnings += s.find(L"truncated") != std::wstring::npos || s.find(L"damaged") != std::wstring::npos;
            // A cut leaves several enclosing records unfinished, yet it may be reported only once.
            EXPECT_LE(nWarnings, 1) << l.Errors();
            nTruncationWarnings += nWarnings;
        }
        // Without this the test would also pass if the reader refused every cut file or accepted
        // them silently.
        EXPECT_GT(nTruncationWarnings, 0);
    }
}
