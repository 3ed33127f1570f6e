// The node binary stream and the sort-order stream: byte layout, round trips
// and what the readers do with damaged or hostile bytes.
#include "dbcache/vkNodeBinaryStream.h"
#include "dbcache/vkSortOrderStream.h"

#include "foundation/vkGUID.h"
#include "io/vkIO.h"
#include "model/vkSortMethod.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeCompare.h"
#include "model/vkReference.h"
#include "model/vkTextNode.h"
#include "../../support/vkTestSchema.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

// These numbers go into the stream as they stand. The other types each use a bare 1 for the ID of
// their single attribute, so a 1 in the byte tables can mean the lemma, a name or a gloss,
// depending on the type being written.
enum : unsigned
{
    NS_T_DICT = 1,
    NS_T_LANG = 2,
    NS_T_ENTRY = 4,
    NS_T_SENSE = 10,
    NS_T_REFS = 11,
    NS_A_LEMMA = 1,
    NS_A_COUNT = 2,
    NS_A_KIND = 3,
    NS_A_TAGS = 4,
    NS_A_FIXED = 5,
    NS_A_FIXEDN = 6,
};

// Little-endian byte builders for the expected tables.
void I32(Bytes& b, int n)
{
    // The shift works on the unsigned value, so a negative count becomes its two's complement
    // pattern: 77 gives 4D 00 00 00 and -1 gives FF FF FF FF.
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(static_cast<unsigned>(n) >> (8 * i)));
}
// The count is in UTF-16 units, not bytes, and no terminator follows. "cat" becomes 03 00 00 00 63
// 00 61 00 74 00, and an empty string is just four zero bytes.
void Str(Bytes& b, const std::u16string& s)
{
    I32(b, static_cast<int>(s.size()));
    for (char16_t c : s)
    {
        b.push_back(static_cast<unsigned char>(c & 0xFF));
        b.push_back(static_cast<unsigned char>(c >> 8));
    }
}

Bytes Written(wxMemoryOutputStream& out)
{
    Bytes b(out.GetLength());
    if (!b.empty())
        out.CopyTo(b.data(), b.size());
    return b;
}

// A document with one section and an entry type whose attributes cover
// every value type, a FIXED text and a FIXED integer.
class tcStreamDoc
{
public:
    // The schema comes first, then the sorting, then the dictionary with its one section. With
    // bExtraAttribute the entry type has seven attributes, which no longer agrees with the 6
    // stored in SampleBytes.
    tcStreamDoc(bool bExtraAttribute = false)
    {
        doc.CreateDoc(L"Terminology");
        tcDTD& dtd = *doc.GetDTD();
        using qtest::AddAttr;
        using qtest::AddType;
        tcElement* pRoot = AddType(dtd, L"Dictionary", NS_T_DICT, NODE_DICTIONARY);
        AddAttr(pRoot, 1, ATTR_CDATA, L"Name");
        tcElement* pLang = AddType(dtd, L"Language", NS_T_LANG, NODE_SECTION);
        AddAttr(pLang, 1, ATTR_CDATA, L"Name");
        pEntry = AddType(dtd, L"Entry", NS_T_ENTRY, NODE_ENTRY);
        AddAttr(pEntry, NS_A_LEMMA, ATTR_CDATA, L"LemmaSign");
        AddAttr(pEntry, NS_A_COUNT, ATTR_NDATA, L"Count");
        AddAttr(pEntry, NS_A_KIND, ATTR_LIST, L"Kind");
        AddAttr(pEntry, NS_A_TAGS, ATTR_LISTN, L"Tags");
        // Sample never sets the two FIXED attributes; their values, "house" and 7, come from the
        // type alone.
        AddAttr(pEntry, NS_A_FIXED, ATTR_CDATA, L"Origin", ATTRDEF_FIXED, L"house");
        AddAttr(pEntry, NS_A_FIXEDN, ATTR_NDATA, L"Level", ATTRDEF_FIXED, L"7");
        if (bExtraAttribute)
            AddAttr(pEntry, 9, ATTR_CDATA, L"Extra");
        pSense = AddType(dtd, L"Sense", NS_T_SENSE, NODE_NODE);
        AddAttr(pSense, 1, ATTR_CDATA, L"Gloss");
        pRefs = AddType(dtd, L"References", NS_T_REFS, NODE_REFERENCES);
        pRoot->AddChildElement(pLang, CHILD_ZEROORMORE, 0);
        pLang->AddChildElement(pEntry, CHILD_ZEROORMORE, 0);
        pEntry->AddChildElement(pSense, CHILD_ZEROORMORE, 0);
        pEntry->AddChildElement(pRefs, CHILD_ZEROORMORE, 0);
        doc.SetupDefaultSorting();
        pDict = static_cast<tcDictionary*>(doc.AllocateElementByID(NS_T_DICT, true, false));
        doc.SetDictionary(pDict);
        pSection = pDict->AddLanguage(L"English", 0);
    }
    ~tcStreamDoc()
    {
        doc.DeleteDoc();
        doc.ClearDeleted();
    }

    // An attribute pointer belongs to the DTD of this one document. A node read into another
    // document has to be queried with that document's Attr.
    tcAttribute* Attr(unsigned id) { return pEntry->FindAttributeByID(id); }

    // Entry 77 "cat": Count 5, Kind 3, Tags 8 and 9, a sense with text.
    tcEntry* Sample()
    {
        tcEntry* e = static_cast<tcEntry*>(doc.AllocateElementByID(NS_T_ENTRY, false, false));
        e->SetID(77);
        e->SetLemmaSign(L"cat");
        e->SetAttributeI(Attr(NS_A_COUNT), 5);
        e->SetAttributeListID(Attr(NS_A_KIND), 3);
        e->AddAttributeListID(Attr(NS_A_TAGS), 8);
        e->AddAttributeListID(Attr(NS_A_TAGS), 9);
        tcNode* s = doc.AllocateElementByID(NS_T_SENSE, false, false);
        // IDs are set by hand so that the expected bytes are predictable. The text node below gets
        // none, and its record in the stream has no place for one.
        s->SetID(78);
        s->SetAttributeSByID(1, L"pet");
        tcNode* t = doc.AllocateTextNode();
        static_cast<tcText*>(t)->SetText(L"hi");
        s->AddChildLast(t);
        e->AddChildLast(s);
        pSection->AddChildLast(e);
        return e;
    }

    tcDocument doc;
    tcElement* pEntry = nullptr;
    tcElement* pSense = nullptr;
    tcElement* pRefs = nullptr;
    tcDictionary* pDict = nullptr;
    tcLanguage* pSection = nullptr;
};

// The stream of the sample entry, byte by byte.
Bytes SampleBytes()
{
    // The count test patches this table by offset: attribute count at 8, lemma length at 16, Tags
    // item count at 46, child count at 74. Changing anything before one of these moves it, for
    // example a fourth letter in the lemma shifts the last two by 2.
    Bytes b;
    I32(b, 77); // entry header: ID
    // The entry goes under the only section of the dictionary, hence position 0.
    I32(b, 0);  // section position
    I32(b, 6);  // attributes
    I32(b, NS_A_LEMMA);
    Str(b, u"cat");
    I32(b, NS_A_COUNT);
    I32(b, 5);
    I32(b, NS_A_KIND);
    I32(b, 3);
    I32(b, NS_A_TAGS);
    I32(b, 2);
    I32(b, 8);
    I32(b, 9);
    I32(b, NS_A_FIXED);
    // The document would show "house" here, but a fixed attribute is stored as a placeholder of
    // its kind: an empty string for text, 0 for an integer. The attribute still counts towards the
    // 6.
    Str(b, u""); // fixed: empty
    I32(b, NS_A_FIXEDN);
    I32(b, 0); // fixed: 0
    I32(b, 1); // one child
    // A child starts with a class byte. For 0 an ID and an element type ID follow, then attributes
    // and children; for a text node only the string follows, with no counts after it.
    b.push_back(0); // class of the sense element
    I32(b, 78);
    I32(b, NS_T_SENSE);
    I32(b, 1);
    I32(b, 1);
    Str(b, u"pet");
    I32(b, 1);
    b.push_back(NODE_TEXTNODE);
    Str(b, u"hi");
    return b;
}

// With a null pInto the reader creates the entry and puts it into the section the header names;
// otherwise it fills the node given. The input stream reads straight from b, which only has to
// live for the duration of the call.
tcNode* Read(tcDocument& doc, const Bytes& b, tcNode* pInto, std::wstring* psWhy = nullptr)
{
    wxMemoryInputStream in(b.data(), b.size());
    return TestCached_ReadNodeFromStream(&doc, &in, pInto, psWhy);
}
}

TEST(NodeStream, EntryIsWrittenAsTheByteTableSays)
{
    tcStreamDoc d;
    tcEntry* e = d.Sample();
    wxMemoryOutputStream out;
    ASSERT_TRUE(TestCached_WriteNodeToStream(&d.doc, &out, e, true));
    EXPECT_EQ(SampleBytes(), Written(out));
}

TEST(NodeStream, RootWithoutChildrenEndsInChildCountZero)
{
    tcStreamDoc d;
    d.pDict->SetAttributeSByID(1, L"AB");
    wxMemoryOutputStream out;
    // The dictionary does have a child, the section made by the fixture. Passing false is what
    // leaves it out and gives child count 0. The root's bytes also start directly with the
    // attribute count, without the ID and position an entry has.
    ASSERT_TRUE(TestCached_WriteNodeToStream(&d.doc, &out, d.pDict, false));
    Bytes b;
    I32(b, 1);
    I32(b, 1);
    Str(b, u"AB");
    I32(b, 0);
    EXPECT_EQ(b, Written(out));
}

TEST(NodeStream, TopLevelReadRebuildsTheSameEntryInItsSection)
{
    tcStreamDoc d;
    tcEntry* e = d.Sample();
    // A second document is used, so the entry is rebuilt from the bytes alone and cannot be
    // mistaken for the sample already sitting in the first one.
    tcStreamDoc other;
    tcNode* p = Read(other.doc, SampleBytes(), nullptr);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(77u, p->GetID());
    EXPECT_EQ(other.pSection, p->GetParent());
    tsCompareContext ctx;
    EXPECT_TRUE(p->CompareTree(e, ctx));
    EXPECT_STREQ(L"cat", static_cast<tcEntry*>(p)->GetLemmaSign());
    ASSERT_EQ(1u, p->GetNumChildren());
    EXPECT_EQ(78u, p->GetChild(0)->GetID());
    EXPECT_EQ(std::vector<unsigned>({8, 9}), *p->GetAttributeListN(other.Attr(NS_A_TAGS)));
}

TEST(NodeStream, FixedAttributesKeepTheValueTheirTypeGives)
{
    tcStreamDoc d;
    Bytes b = SampleBytes();
    tcNode* p = Read(d.doc, b, nullptr);
    ASSERT_NE(nullptr, p);
    // The bytes hold "" and 0 for these two, so a reader that stored what it read would fail here.
    EXPECT_STREQ(L"house", p->GetAttributePStrValue(d.Attr(NS_A_FIXED)));
    EXPECT_EQ(7, p->GetAttributeIIntValue(d.Attr(NS_A_FIXEDN)));
}

TEST(NodeStream, ReadingIntoAGivenNodeAppendsChildrenAndListItems)
{
    tcStreamDoc d;
    // The node starts with tag 1 and one sense. The stream brings tags 8 and 9 and one more sense,
    // which gives {1, 8, 9} and two children. A caller who wants replacement instead has to empty
    // the node before reading.
    tcEntry* e = static_cast<tcEntry*>(d.doc.AllocateElementByID(NS_T_ENTRY, false, true));
    e->AddAttributeListID(d.Attr(NS_A_TAGS), 1);
    tcNode* s = d.doc.AllocateElementByID(NS_T_SENSE, false, true);
    e->AddChildLast(s);
    d.pSection->AddChildLast(e);
    ASSERT_EQ(e, Read(d.doc, SampleBytes(), e));
    EXPECT_EQ(2u, e->GetNumChildren());
    EXPECT_EQ(std::vector<unsigned>({1, 8, 9}), *e->GetAttributeListN(d.Attr(NS_A_TAGS)));
}

TEST(NodeStream, DuplicateReferencesAndSensesAreMergedWithOneWarningEach)
{
    tcStreamDoc d;
    tcEntry* e = static_cast<tcEntry*>(d.doc.AllocateElementByID(NS_T_ENTRY, false, true));
    e->SetID(5);
    d.pSection->AddChildLast(e);
    tcReferences* r = static_cast<tcReferences*>(d.doc.AllocateElementByID(NS_T_REFS, false, true));
    e->AddChildLast(r);
    Bytes b;
    // In a references node the reference block comes ahead of the attribute count.
    I32(b, 2); // two references to entry 40
    for (int k = 0; k < 2; ++k)
    {
        I32(b, 3);  // type
        I32(b, 40); // entry
        I32(b, 2);  // senses
        I32(b, 41);
        I32(b, k ? 42 : 41); // 41 twice in the first, 41 again and 42 in the second
    }
    I32(b, 0); // no attributes
    I32(b, 0); // no children
    tcIO* pNoIO = nullptr;
    // The codec is used directly here because the warning count is kept on it.
    tcNodeStreamCodec codec(&d.doc, pNoIO);
    wxMemoryInputStream in(b.data(), b.size());
    ASSERT_EQ(r, codec.ReadNode(&in, r));
    EXPECT_EQ(1u, r->GetNumRefEntries());
    EXPECT_EQ(40u, r->GetRefEntryID(0));
    ASSERT_EQ(2, r->GetNumRefSenses(40));
    EXPECT_EQ(41u, r->GetRefSenseID(40, 0));
    EXPECT_EQ(42u, r->GetRefSenseID(40, 1));
    // One duplicate reference, two duplicate senses (41 within the first,
    // 41 in the second).
    EXPECT_EQ(3, codec.GetNumWarnings());
    EXPECT_TRUE(e->HasChanged());

    // Written back: one reference with both senses.
    wxMemoryOutputStream out;
    // This writes the reference block alone, so the expected bytes end after the last sense, with
    // no attribute or child count.
    ASSERT_TRUE(codec.WriteReferences(&out, r));
    Bytes w;
    I32(w, 1);
    I32(w, 3);
    I32(w, 40);
    I32(w, 2);
    I32(w, 41);
    I32(w, 42);
    EXPECT_EQ(w, Written(out));
}

TEST(NodeStream, AStreamOfAnotherDTDFailsToRead)
{
    tcStreamDoc d;
    std::wstring sWhy;
    // The wider entry type has seven attributes and the stream says 6. The reader refuses on that
    // mismatch, before an entry is left in the section.
    tcStreamDoc wider(true);
    EXPECT_EQ(nullptr, Read(wider.doc, SampleBytes(), nullptr, &sWhy));
    EXPECT_NE(std::wstring::npos, sWhy.find(L"attribute count"));
    EXPECT_EQ(0u, wider.pSection->GetNumChildren());
}

TEST(NodeStream, EveryTruncationFailsCleanly)
{
    const Bytes b = SampleBytes();
    // Each proper prefix is tried, from no bytes at all to one byte short. Even the last cut must
    // fail, because the stream ends in the middle of the final character of "hi". A new document
    // per cut keeps one failure from influencing the next.
    for (size_t n = 0; n < b.size(); ++n)
    {
        tcStreamDoc d;
        const Bytes cut(b.begin(), b.begin() + static_cast<long>(n));
        std::wstring sWhy;
        EXPECT_EQ(nullptr, Read(d.doc, cut, nullptr, &sWhy)) << "cut at " << n;
        EXPECT_FALSE(sWhy.empty()) << "cut at " << n;
        // A failed top-level read leaves nothing in the section.
        EXPECT_EQ(0u, d.pSection->GetNumChildren()) << "cut at " << n;
    }
}

TEST(NodeStream, NegativeAndOversizedCountsFailWithoutAllocating)
{
    // Offsets into SampleBytes of each count.
    struct
    {
        // The offsets follow from the table: the lemma length at 16 takes 4 bytes and "cat" 6, so
        // Count starts at 26, Kind at 34 and Tags at 42, with its item count at 46. The huge
        // values also probe the arithmetic: 0x40000000 characters are 0x80000000 bytes, one more
        // than a signed 32-bit integer can hold.
        size_t nOffset;
        int nValue;
        const wchar_t* sWhy;
    } aCases[] = {
        {8, -1, L"attribute count"},
        {16, -2, L"cut short or negative"},          // lemma string count
        {16, 0x40000000, L"cut short or negative"},  // lemma string count, huge
        {46, -1, L"negative list item count"},
        {46, 0x7FFFFFFF, L"does not fit"},
        {74, -1, L"negative child count"},
        {74, 0x10000000, L"does not fit"},
        {8, 0x7FFFFFFF, L"attribute count"},
    };
    for (const auto& c : aCases)
    {
        Bytes b = SampleBytes();
        // The four bytes are overwritten in place, low byte first, so the stream keeps its length
        // and only the one count is wrong.
        for (int i = 0; i < 4; ++i)
            b[c.nOffset + i] = static_cast<unsigned char>(static_cast<unsigned>(c.nValue) >> (8 * i));
        tcStreamDoc d;
        std::wstring sWhy;
        EXPECT_EQ(nullptr, Read(d.doc, b, nullptr, &sWhy)) << c.nOffset;
        EXPECT_NE(std::wstring::npos, sWhy.find(c.sWhy)) << c.nOffset << " " << std::string(sWhy.begin(), sWhy.end());
    }
}

TEST(NodeStream, DeepNestingIsRefused)
{
    tcStreamDoc d;
    // Sense is allowed inside Sense, so the schema has no objection to the chain and the depth
    // limit is what must stop it.
    d.pSense->AddChildElement(d.pSense, CHILD_ZEROORMORE, 0);
    Bytes b;
    I32(b, 1);
    I32(b, 0);
    I32(b, 6);
    I32(b, NS_A_LEMMA);
    Str(b, u"");
    for (unsigned id : {NS_A_COUNT, NS_A_KIND})
    {
        I32(b, static_cast<int>(id));
        I32(b, 0);
    }
    I32(b, NS_A_TAGS);
    I32(b, 0);
    I32(b, NS_A_FIXED);
    Str(b, u"");
    I32(b, NS_A_FIXEDN);
    I32(b, 0);
    // Each turn opens a sense inside the previous one: child count, class byte, ID, type and one
    // empty gloss. The chain runs five levels past the limit, and the single 0 after the loop
    // closes the innermost sense.
    for (int depth = 0; depth < NODESTREAM_MAX_DEPTH + 5; ++depth)
    {
        I32(b, 1); // one child
        b.push_back(0);
        I32(b, 100 + depth);
        I32(b, NS_T_SENSE);
        I32(b, 1);
        I32(b, 1);
        Str(b, u"");
    }
    I32(b, 0);
    std::wstring sWhy;
    EXPECT_EQ(nullptr, Read(d.doc, b, nullptr, &sWhy));
    EXPECT_NE(std::wstring::npos, sWhy.find(L"nesting"));
}

TEST(NodeStream, MutatedStreamsNeverCrashTheReader)
{
    const Bytes good = SampleBytes();
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(1234);
    // A document takes many reads: setting up its sort tables costs far more
    // than a read, above all under the sanitizers.
    std::unique_ptr<tcStreamDoc> pDoc;
    for (int round = 0; round < 3000; ++round)
    {
        Bytes b = good;
        const int nFlips = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < nFlips; ++k)
            b[rng() % b.size()] = static_cast<unsigned char>(rng());
        // About a quarter of the streams are also cut, to anywhere between 0 and one byte less
        // than full length.
        if (rng() % 4 == 0)
            b.resize(rng() % b.size());
        // Round 0 meets this condition too, so pDoc is set before its first use. The old document
        // is released before the new one is built, so two never exist together.
        if (round % 100 == 0)
        {
            pDoc.reset();
            pDoc = std::make_unique<tcStreamDoc>();
        }
        tcStreamDoc& d = *pDoc;
        tcNode* p = Read(d.doc, b, nullptr);
        // Some mutations still give a readable stream, for example a changed letter in the lemma,
        // so success is allowed. The entry must then be in the one section there is, whatever
        // position the bytes named.
        if (p)
        {
            EXPECT_EQ(d.pSection, p->GetParent());
        }
    }
}

// ---- sort-order stream ----

namespace
{
// A null sName leaves the name unset, and an empty block is passed as null with size 0. The caller
// gets a raw pointer and hands it to AddSortMethod.
tcSortMethod* Method(const char* sGUID, const wchar_t* sName, const Bytes& block)
{
    auto* p = new tcSortMethod;
    _tGUID g;
    tTryStringToGUID(g, std::wstring(sGUID, sGUID + strlen(sGUID)));
    p->Init(g);
    p->SetCfgData(block.empty() ? nullptr : block.data(), static_cast<unsigned>(block.size()));
    if (sName)
        p->SetName(sName);
    return p;
}
}

TEST(SortOrderStream, RoundTripKeepsGUIDsNamesAndBlocksInOrder)
{
    tcStreamDoc d;
    // The fixture's default sorting may have added methods of its own; they are removed so that
    // the stream holds exactly the two below.
    while (d.doc.GetNumSortMethods())
        d.doc.DeleteSortMethod(0);
    d.doc.AddSortMethod(Method("000102030405060708090A0B0C0D0E0F", L"First", {1, 2, 3}));
    d.doc.AddSortMethod(Method("F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF", nullptr, {}));
    wxMemoryOutputStream out;
    WriteSortOrdersToStream(&d.doc, &out);
    Bytes expect;
    I32(expect, 2);
    Str(expect, u"000102030405060708090A0B0C0D0E0F");
    Str(expect, u"First");
    I32(expect, 3);
    expect.insert(expect.end(), {1, 2, 3});
    Str(expect, u"F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF");
    // The second method never had a name, and that is written as an empty string, so the field is
    // present for each method.
    Str(expect, u"");
    I32(expect, 0);
    const Bytes b = Written(out);
    EXPECT_EQ(expect, b);

    tcStreamDoc target;
    // Reading appends to the methods the target already has, so the new ones are found at nBefore
    // and nBefore + 1.
    const int nBefore = target.doc.GetNumSortMethods();
    wxMemoryInputStream in(b.data(), b.size());
    EXPECT_TRUE(ReadSortOrdersFromStream(&target.doc, &in));
    ASSERT_EQ(nBefore + 2, target.doc.GetNumSortMethods());
    tcSortMethod* p0 = target.doc.GetSortMethod(nBefore);
    tcSortMethod* p1 = target.doc.GetSortMethod(nBefore + 1);
    EXPECT_EQ(L"000102030405060708090A0B0C0D0E0F", tGUIDToString(p0->GetID()));
    EXPECT_STREQ(L"First", p0->GetName());
    ASSERT_EQ(3u, p0->GetCfgSize());
    EXPECT_EQ(0, memcmp(p0->GetCfgData(), "\x01\x02\x03", 3));
    EXPECT_EQ(0u, p1->GetCfgSize());
}

TEST(SortOrderStream, MalformedMethodsStopTheReader)
{
    struct
    {
        const char* sCase;
        Bytes bytes;
        // Methods completed before the damage stay in the document, unlike a failed top-level node
        // read, which leaves nothing behind.
        int nAdded;
    } aCases[] = {
        {"count only 0", {}, 0},
        {"negative block length", {}, 0},
        {"bad GUID text", {}, 0},
        {"second method cut short", {}, 1},
    };
    I32(aCases[0].bytes, 0);
    // Each k damages one thing: 1 the block length, 2 the GUID text, 3 the second of two methods.
    // In the last case the first method is whole, with an empty block, and is therefore the one
    // that gets added.
    for (int k = 1; k <= 3; ++k)
    {
        Bytes& b = aCases[k].bytes;
        I32(b, k == 3 ? 2 : 1);
        Str(b, k == 2 ? u"NOT-A-GUID" : u"000102030405060708090A0B0C0D0E0F");
        Str(b, u"n");
        I32(b, k == 1 ? -1 : 0);
        if (k == 3)
        {
            Str(b, u"000102030405060708090A0B0C0D0E0F");
            I32(b, 50); // name count beyond the end
        }
    }
    for (auto& c : aCases)
    {
        tcStreamDoc d;
        const int nBefore = d.doc.GetNumSortMethods();
        wxMemoryInputStream in(c.bytes.data(), c.bytes.size());
        ReadSortOrdersFromStream(&d.doc, &in);
        EXPECT_EQ(nBefore + c.nAdded, d.doc.GetNumSortMethods()) << c.sCase;
    }
}
