/*
 * Checks the binary blocks of a document: the tcBlock container itself, and the writers and
 * readers of the properties and special types blocks. Expected bytes are built with PutInt and
 * PutString, apart from the tested writers, so a change of format shows even when writer and
 * reader still agree. Both formats start with a version and a record count, with numbers as 32-bit
 * little-endian values. The damaged blocks must end in an error result while the records read
 * before the damage are kept.
 */
#include "foundation/vkProperties.h"
#include "model/vkBlock.h"
#include "model/vkDocument.h"

#include "../../support/DocTestSupport.h"
#include "../../support/vkLogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using qdoc::BlockGuid;

namespace
{
typedef std::vector<unsigned char> tsBytes;

// The cast to unsigned makes the shift well defined for negative values: -5 becomes FB FF FF FF.
// The low byte goes first whatever the machine's own order.
void PutInt(tsBytes& a, int32_t n)
{
    for (int i = 0; i < 4; ++i)
        a.push_back(static_cast<unsigned char>(static_cast<uint32_t>(n) >> (8 * i)));
}

// The length counts UTF-16 units, not bytes, and no terminator follows. "P" takes six bytes: 01 00
// 00 00 50 00.
void PutString(tsBytes& a, const std::u16string& s)
{
    PutInt(a, static_cast<int32_t>(s.size()));
    for (char16_t c : s)
    {
        a.push_back(static_cast<unsigned char>(c));
        a.push_back(static_cast<unsigned char>(c >> 8));
    }
}

TEST(BlockTest, CreateCopiesNameAndDataAndSetReplacesThem)
{
    const unsigned char data[] = {1, 2, 3};
    tcBlock b;
    b.Create(BlockGuid(g_sPropertiesBlockGUID), 7, L"Name", data, 3);
    EXPECT_TRUE(tGUIDsEqual(b.GetID(), BlockGuid(g_sPropertiesBlockGUID)));
    EXPECT_EQ(7u, b.GetBlockNum());
    EXPECT_STREQ(L"Name", b.GetName());
    ASSERT_EQ(3u, b.GetSize());
    // Different addresses show that the block holds a copy, so the caller's array need not outlive
    // it.
    EXPECT_NE(static_cast<const void*>(data), static_cast<const void*>(b.GetData()));
    EXPECT_EQ(2, b.GetData()[1]);

    // From its own name and data.
    b.Set(b.GetName(), b.GetData() + 1, 2);
    EXPECT_STREQ(L"Name", b.GetName());
    ASSERT_EQ(2u, b.GetSize());
    // The source started at the second byte, so 2 and 3 remain. It lay in the block's own buffer,
    // which Set must therefore not release before copying.
    EXPECT_EQ(3, b.GetData()[1]);

    b.Set(nullptr, nullptr, 0);
    // A null name reads back as an empty string, not as null. Set leaves the ID and the block
    // number alone; Destroy clears them.
    EXPECT_STREQ(L"", b.GetName());
    EXPECT_EQ(nullptr, b.GetData());
    EXPECT_EQ(0u, b.GetSize());
    EXPECT_EQ(7u, b.GetBlockNum());

    b.Destroy();
    EXPECT_EQ(0u, b.GetBlockNum());
    EXPECT_TRUE(tGUIDsEqual(b.GetID(), _tGUID{}));
}

// One property ("Document", "Type", String, "Terminology"): 70 bytes.
TEST(BlockTest, PropertiesBlockOfTheDocumentTypeIsByteExact)
{
    // Three numbers make 12 bytes; the strings add 4 + 16, 4 + 8 and 4 + 22, which gives 70.
    tsBytes golden;
    PutInt(golden, 1);
    PutInt(golden, 1);
    PutInt(golden, 2);
    PutString(golden, u"Document");
    PutString(golden, u"Type");
    PutString(golden, u"Terminology");
    ASSERT_EQ(70u, golden.size());

    tcDocument doc;
    doc.CreateDoc(L"Terminology");
    // CreateDoc declares the type without writing the block.
    EXPECT_EQ(nullptr, doc.GetBlockByID(BlockGuid(g_sPropertiesBlockGUID), 0));
    // Cleared first, so that the check below passes only if PropertiesModified sets it.
    doc.m_bPluginsChanged = false;
    doc.PropertiesModified();
    EXPECT_TRUE(doc.m_bPluginsChanged);
    tcBlock* pBlock = doc.GetBlockByID(BlockGuid(g_sPropertiesBlockGUID), 0);
    ASSERT_NE(nullptr, pBlock);
    EXPECT_STREQ(L"Properties", pBlock->GetName());
    EXPECT_EQ(golden, tsBytes(pBlock->GetData(), pBlock->GetData() + pBlock->GetSize()));
    EXPECT_EQ(golden, tWritePropertiesBlock(*doc.GetProperties()));
}

// The two default special types without pairs: 24 bytes.
TEST(BlockTest, SpecialTypesBlockOfANewDocumentIsByteExact)
{
    // Version 1, two records, then kind 5 and kind 6 with a pair count of 0 each.
    tsBytes golden;
    for (int n : {1, 2, 5, 0, 6, 0})
        PutInt(golden, n);
    tcDocument doc;
    doc.UpdateSpecialsBlock();
    EXPECT_TRUE(doc.m_bPluginsChanged);
    tcBlock* pBlock = doc.GetBlockByID(BlockGuid(g_sSpecialTypesBlockGUID), 0);
    ASSERT_NE(nullptr, pBlock);
    EXPECT_STREQ(L"SpecialTypes", pBlock->GetName());
    EXPECT_EQ(golden, tsBytes(pBlock->GetData(), pBlock->GetData() + pBlock->GetSize()));
}

TEST(BlockTest, PropertiesBlockReadsBackIntoAnotherList)
{
    tcProperties a;
    a.SetProperty(tTYPE_INTEGER, L"Lua", L"Count", L"12");
    // The last character takes two UTF-16 units, so a length counted in characters would cut the
    // text.
    a.SetProperty(tTYPE_STRING, L"Document", L"Type", L"Caf\u00e9 \U0001F600");
    tsBytes block = tWritePropertiesBlock(a);

    tcProperties b;
    tsBlockReadResult r = tReadPropertiesBlock(block.data(), block.size(), b);
    EXPECT_TRUE(r.bOk);
    ASSERT_EQ(2u, b.GetNumProperties());
    EXPECT_EQ(L"Caf\u00e9 \U0001F600", b.GetStringS(L"Document", L"Type", L""));
    // The integer was set as the text "12" and has to come back as a number.
    EXPECT_EQ(12u, b.GetInt(L"Lua", L"Count", 0));
}

// The log keeps what a document's properties say, never a secret in them.
TEST(BlockTest, PropertiesReadAreLoggedWithTheirSecretsMasked)
{
    tcProperties a;
    a.SetProperty(tTYPE_STRING, L"Database", L"ConnectionString",
                  L"DRIVER={PostgreSQL Unicode};SERVER=db;UID=ed;PWD=S3cretXYZ-pwd;Password={a;b}");
    a.SetProperty(tTYPE_STRING, L"Server", L"Password", L"plainS3cret");
    a.SetProperty(tTYPE_STRING, L"AI", L"ApiKey", L"sk-S3cretKey");
    a.SetProperty(tTYPE_STRING, L"Document", L"Title", L"Kept in the log");
    tsBytes block = tWritePropertiesBlock(a);
    tcProperties b;
    // The block is written before the capture starts, so the log holds just what the reader
    // reports.
    const std::string sLog = tCaptureLog([&] { EXPECT_TRUE(tReadPropertiesBlock(block.data(), block.size(), b).bOk); });
    // The password in the connection string and the two separate values share this piece of text,
    // so one search covers all three.
    EXPECT_EQ(std::string::npos, sLog.find("S3cret")) << sLog;
    // Masking must take out the password alone and leave the rest of the connection string
    // readable.
    EXPECT_NE(std::string::npos, sLog.find("SERVER=db")) << sLog;
    EXPECT_NE(std::string::npos, sLog.find("Kept in the log")) << sLog;
    // The document keeps the values themselves.
    EXPECT_EQ(L"plainS3cret", b.GetStringS(L"Server", L"Password", L""));
}

struct tsDamagedCase
{
    const char* sWhat;
    tsBytes data;
    bool bOk;
    // An unknown version is not damage: bOk stays true, but no property is stored.
    bool bVersionKnown;
    // Where the reader stopped. It is compared for failed reads only, so the 0 in the other rows
    // has no meaning.
    size_t nOffset;
    unsigned nKept; // properties stored before the damage
};

std::vector<tsDamagedCase> PropertiesCases()
{
    std::vector<tsDamagedCase> a;
    tsBytes one; // a complete record
    PutInt(one, 2);
    PutString(one, u"P");
    PutString(one, u"N");
    PutString(one, u"V");
    {
        tsBytes d;
        PutInt(d, 1);
        // The four bytes hold just the version, so the reader stops at 4, where the count should
        // begin.
        a.push_back({"count missing", d, false, true, 4, 0});
    }
    {
        tsBytes d;
        PutInt(d, 1);
        // The count itself is readable; the failure comes at offset 8, where the first record is
        // missing.
        PutInt(d, 0x7FFFFFFF);
        a.push_back({"huge record count, no records", d, false, true, 8, 0});
    }
    {
        tsBytes d;
        PutInt(d, 1);
        PutInt(d, 1);
        PutInt(d, 2);
        PutInt(d, 0x40000000); // path count far beyond the bytes
        // Version, record count and type take 12 bytes. The offset names the start of the bad
        // length, not the byte after it.
        a.push_back({"string count beyond the bytes", d, false, true, 12, 0});
    }
    {
        tsBytes d;
        PutInt(d, 1);
        PutInt(d, 1);
        PutInt(d, 2);
        PutInt(d, -5);
        a.push_back({"negative string count", d, false, true, 12, 0});
    }
    {
        tsBytes d;
        PutInt(d, 1);
        PutInt(d, 3);
        d.insert(d.end(), one.begin(), one.end());
        PutInt(d, 2);
        PutString(d, u"Q");
        // The second record ends after its path, so the missing name would start at the very end:
        // 8 + 22 + 10 = 40. The complete first record is kept.
        a.push_back({"second record cut short", d, false, true, d.size(), 1});
    }
    {
        tsBytes d;
        PutInt(d, 2);
        PutInt(d, 1);
        d.insert(d.end(), one.begin(), one.end());
        // The record is intact but must not be read under version 2.
        a.push_back({"unknown version", d, true, false, 0, 0});
    }
    {
        tsBytes d;
        PutInt(d, 1);
        PutInt(d, 1);
        d.insert(d.end(), one.begin(), one.end());
        a.push_back({"intact block", d, true, true, 0, 1});
    }
    return a;
}

TEST(BlockTest, DamagedPropertiesBlocksReadAsErrorsAndKeepEarlierRecords)
{
    for (const tsDamagedCase& c : PropertiesCases())
    {
        SCOPED_TRACE(c.sWhat);
        tcProperties props;
        tsBlockReadResult r = tReadPropertiesBlock(c.data.data(), c.data.size(), props);
        EXPECT_EQ(c.bOk, r.bOk);
        EXPECT_EQ(c.bVersionKnown, r.bVersionKnown);
        if (!c.bOk)
        {
            EXPECT_EQ(c.nOffset, r.nOffset);
            EXPECT_FALSE(r.sProblem.empty());
        }
        EXPECT_EQ(c.nKept, props.GetNumProperties());
    }
}

TEST(BlockTest, SpecialTypesBlockRoundTripsAndStopsAtDamage)
{
    std::vector<tsSpecialTypeRecord> recs(2);
    recs[0].nKind = 5;
    recs[0].aPairs = {{4, 1}, {4, 0}};
    recs[1].nKind = 100;
    tsBytes block = tWriteSpecialTypesBlock(recs);
    // version, count, (kind, 2, 4 ints), (kind, 0)
    EXPECT_EQ(size_t(4 + 4 + 8 + 16 + 8), block.size());

    std::vector<tsSpecialTypeRecord> back;
    EXPECT_TRUE(tReadSpecialTypesBlock(block.data(), block.size(), back).bOk);
    ASSERT_EQ(2u, back.size());
    EXPECT_EQ(recs[0].aPairs, back[0].aPairs);
    EXPECT_EQ(100, back[1].nKind);

    // Cut inside the second pair of the first record: the first pair stays.
    back.clear();
    // These 27 bytes are the header (8), kind and pair count (8), the first pair (8) and three
    // bytes of the next number.
    tsBlockReadResult r = tReadSpecialTypesBlock(block.data(), 4 + 4 + 8 + 8 + 3, back);
    EXPECT_FALSE(r.bOk);
    ASSERT_EQ(1u, back.size());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{4, 1}}), back[0].aPairs);

    // A hostile pair count allocates nothing beyond what is there.
    tsBytes hostile;
    PutInt(hostile, 1);
    PutInt(hostile, 1);
    PutInt(hostile, 5);
    PutInt(hostile, 0x7FFFFFFF);
    back.clear();
    r = tReadSpecialTypesBlock(hostile.data(), hostile.size(), back);
    EXPECT_FALSE(r.bOk);
    // The kind was read before the pairs failed, so the record stays, with no pairs in it.
    ASSERT_EQ(1u, back.size());
    EXPECT_TRUE(back[0].aPairs.empty());

    back.clear();
    // Even an empty block needs a version and a count, so no bytes at all is an error.
    EXPECT_TRUE(tReadSpecialTypesBlock(nullptr, 0, back).bOk == false);
}
}
