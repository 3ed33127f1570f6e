#include "export/vkExportInfo.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"

#include <gtest/gtest.h>

#include <memory>

TEST(ExportInfo, RecordsBelongToTheirDocument)
{
    tcDocument* pOld = tApp()->GetCurrentDoc();
    tcDocument a, b;
    tApp()->AppSetDoc(&a);
    EXPECT_EQ(tGetExportInfo().GetProperty(L"type"), L"");
    EXPECT_EQ(tGetExportInfo().m_mapProperties.count(L"type"), 1u); // stored empty
    tGetExportInfo().SetProperty(L"type", L"HTML");
    tGetExportInfo().SetPreviewExport(true);
    tApp()->AppSetDoc(&b);
    EXPECT_EQ(tGetExportInfo().GetProperty(L"type"), L"");
    EXPECT_FALSE(tGetExportInfo().IsPreviewExport());
    tApp()->AppSetDoc(&a);
    EXPECT_EQ(tGetExportInfo().GetProperty(L"type"), L"HTML");
    tApp()->AppSetDoc(pOld);
}

TEST(ExportInfo, ANewDocumentAtAReusedAddressStartsEmpty)
{
    // The same storage holds two documents one after the other.
    alignas(tcDocument) unsigned char aStorage[sizeof(tcDocument)];
    tcDocument* p1 = new (aStorage) tcDocument;
    tGetExportInfo(p1).SetProperty(L"type", L"WEBDAV");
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
    tGetExportInfo().SetProperty(L"AllowXMLTransforms", L"");
    tApp()->AppSetDoc(pOld);
}
