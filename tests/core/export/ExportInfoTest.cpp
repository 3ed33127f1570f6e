/*
 * Checks that export properties and the preview flag are kept per document and per thread.
 * tGetExportInfo() without an argument works on the application's current document, or on a shared
 * record when there is none, so the tests that switch the document put the old one back at the
 * end.
 */
#include "export/vkExportInfo.h"
#include "foundation/vkThreads.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

TEST(ExportInfo, RecordsBelongToTheirDocument)
{
    tcDocument* pOld = tApp()->GetCurrentDoc();
    tcDocument a, b;
    tApp()->AppSetDoc(&a);
    EXPECT_EQ(tGetExportInfo().GetProperty(L"type"), L"");
    // Reading a missing property adds it with an empty value, so even a read changes the map.
    EXPECT_EQ(tGetExportInfo().m_mapProperties.count(L"type"), 1u); // stored empty
    tGetExportInfo().SetProperty(L"type", L"HTML");
    tGetExportInfo().SetPreviewExport(true);
    tApp()->AppSetDoc(&b);
    EXPECT_EQ(tGetExportInfo().GetProperty(L"type"), L"");
    EXPECT_FALSE(tGetExportInfo().IsPreviewExport());
    tApp()->AppSetDoc(&a);
    EXPECT_EQ(tGetExportInfo().GetProperty(L"type"), L"HTML");
    // a and b are locals, so the application must not go on pointing at them after the test.
    tApp()->AppSetDoc(pOld);
}

TEST(ExportInfo, ANewDocumentAtAReusedAddressStartsEmpty)
{
    // The same storage holds two documents one after the other.
    alignas(tcDocument) unsigned char aStorage[sizeof(tcDocument)];
    tcDocument* p1 = new (aStorage) tcDocument;
    tGetExportInfo(p1).SetProperty(L"type", L"WEBDAV");
    // Destroying the document must end its record. A record found again by address alone would
    // give "WEBDAV" to the second document.
    p1->~tcDocument();
    tcDocument* p2 = new (aStorage) tcDocument;
    ASSERT_EQ(static_cast<void*>(p1), static_cast<void*>(p2));
    EXPECT_EQ(tGetExportInfo(p2).GetProperty(L"type"), L"");
    p2->~tcDocument();
}

TEST(ExportInfo, WithoutADocumentCallersShareOneRecord)
{
    tcDocument* pOld = tApp()->GetCurrentDoc();
    tApp()->AppSetDoc(nullptr);
    tGetExportInfo().SetProperty(L"AllowXMLTransforms", L"true");
    EXPECT_EQ(tGetExportInfo(nullptr).GetProperty(L"AllowXMLTransforms"), L"true");
    // The shared record belongs to no document that ends with this test, so the value is blanked
    // by hand.
    tGetExportInfo().SetProperty(L"AllowXMLTransforms", L"");
    tApp()->AppSetDoc(pOld);
}

// A request thread renders with a record of its own: what it sets while it
// renders is not what the main thread's scripts read, and the other way
// round.
TEST(ExportInfo, AnotherThreadHasRecordsOfItsOwn)
{
    if (!tcThreads::IsMainThread())
        GTEST_SKIP() << "the main thread is not known here";
    tcDocument doc;
    tGetExportInfo(&doc).SetProperty(L"type", L"RTF");
    std::wstring sSeen, sLeft;
    // join() ends the thread before the captured strings are read, so they need no lock.
    std::thread([&] {
        sSeen = tGetExportInfo(&doc).GetProperty(L"type");
        tGetExportInfo(&doc).SetProperty(L"type", L"HTML");
        tGetExportInfo(&doc).SetPreviewExport(true);
        sLeft = tGetExportInfo(&doc).GetProperty(L"type");
    }).join();
    EXPECT_EQ(L"", sSeen);
    EXPECT_EQ(L"HTML", sLeft);
    EXPECT_EQ(L"RTF", tGetExportInfo(&doc).GetProperty(L"type"));
    EXPECT_FALSE(tGetExportInfo(&doc).IsPreviewExport());
    tDropExportInfo(&doc);
}
