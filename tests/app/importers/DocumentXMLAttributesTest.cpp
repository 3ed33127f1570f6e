// No route adds an attribute that an entry did not hold: the sample and a
// TBX-born document written as document XML and read back have the same
// attributes on every element type and the same values on every node; the
// TBX importer gives an entry no value its file did not hold.
#include "importers/ImportTBX.h"
#include "importers/ImportXML.h"

#include "exporters/ExporterCSV.h"

#include "foundation/vkAppContext.h"
#include "foundation/vkUtils.h"
#include "io/vkExportOptions.h"
#include "io/vkExportXML.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkTextNode.h"

#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{
int tLoad(tcIO& io, tcDocument& doc, const std::string& sPath)
{
    io.OpenDatasource(tFromUTF8(sPath).c_str());
    io.AttachDoc(&doc);
    int nPercent = 0, nResult = 0;
    std::vector<wchar_t> aMessage(8192, 0);
    do
        nResult = io.LoadDictionary(nPercent, aMessage.data());
    while (nResult >= 1);
    io.DetachDoc();
    return nResult;
}

struct tsDoc
{
    tcDocument doc;
    explicit tsDoc(const wchar_t* sType = nullptr)
    {
        if (sType)
            doc.CreateDoc(sType);
    }
    ~tsDoc()
    {
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
};

// Each element type that has attributes with their names, in order; the
// types by name.
std::string tSchemaAttributes(tcDocument& doc)
{
    std::set<std::string> aLines;
    tcDTD* pDTD = doc.GetDTD();
    for (unsigned i = 0; pDTD && i < pDTD->GetNumElements(); ++i)
    {
        tcElement* pElement = pDTD->GetElement(static_cast<int>(i));
        if (!pElement || !pElement->GetName() || pElement->GetNumAttributes() == 0)
            continue;
        std::string s = tToUTF8(pElement->GetName()) + ":";
        for (unsigned a = 0; a < pElement->GetNumAttributes(); ++a)
            if (tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(a)))
                s += " " + tToUTF8(pAttr->GetName());
        aLines.insert(s);
    }
    std::string s;
    for (const std::string& sLine : aLines)
        s += sLine + "\n";
    return s;
}

// Every entry and node below it: its element and each attribute it has a
// value for (name=value), texts as stored.
std::string tNodes(tcDocument& doc)
{
    std::string s;
    std::function<void(tcNode*, int)> walk = [&](tcNode* p, int nDepth) {
        s += std::string(static_cast<size_t>(nDepth), ' ');
        if (p->IsClass(NODE_TEXTNODE))
            s += "text[" + tToUTF8(static_cast<tcText*>(p)->GetTextStr()) + "]";
        else if (tcElement* pElement = p->GetElement())
        {
            s += tToUTF8(pElement->GetName());
            for (unsigned a = 0; a < pElement->GetNumAttributes(); ++a)
            {
                tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(a));
                const std::wstring sValue = pAttr ? p->GetAttributeDisplayAsString(pAttr, L",") : L"";
                if (!sValue.empty())
                    s += " " + tToUTF8(pAttr->GetName()) + "=" + tToUTF8(sValue);
            }
        }
        s += "\n";
        for (tcNode* pChild : p->GetChildren())
            walk(pChild, nDepth + 1);
    };
    // Each section with its entries in a fixed order: a section read back
    // is sorted by its sort method, the original as it was stored.
    std::string sAll;
    for (int i = 0; i < doc.GetNumSections(); ++i)
    {
        std::multiset<std::string> aEntries;
        for (tcNode* pEntry : doc.GetSection(i)->GetChildren())
        {
            s.clear();
            walk(pEntry, 1);
            aEntries.insert(s);
        }
        sAll += "section " + std::to_string(i) + "\n";
        for (const std::string& sEntry : aEntries)
            sAll += sEntry;
    }
    return sAll;
}

// The first line of the first section's CSV export.
std::string tCSVHeader(tcDocument& doc, const std::string& sPath)
{
    g_App.nSelectedSection = 0;
    CExporterCSV io;
    io.AttachDoc(&doc);
    SExportOptions options;
    options.bIncludeIncomplete = true;
    EXPECT_EQ(0, io.ExportDictionary(tFromUTF8(sPath).c_str(), options, nullptr));
    io.DetachDoc();
    g_App.nSelectedSection = -1;
    const std::string s = qtest::ReadFile(sPath);
    return s.substr(0, s.find('\n'));
}

void tExpectSameThroughDocumentXML(tcDocument& doc, const std::string& sDir)
{
    const std::string sPath = sDir + "/doc.xml";
    {
        tcExportXML w;
        tsXMLExportOptions o;
        SExportOptions eo;
        ASSERT_EQ(0, w.WriteXML(&doc, tFromUTF8(sPath).c_str(), eo, &o)) << tToUTF8(w.GetLastError());
    }
    tsDoc back(L"Vantor");
    CXMLImporter imp;
    ASSERT_EQ(0, tLoad(imp, back.doc, sPath));
    EXPECT_EQ(tSchemaAttributes(doc), tSchemaAttributes(back.doc));
    EXPECT_EQ(tNodes(doc), tNodes(back.doc));
    // No column more in the CSV export.
    EXPECT_EQ(tCSVHeader(doc, sDir + "/original.csv"), tCSVHeader(back.doc, sDir + "/back.csv"));
}
} // namespace

TEST(DocumentXMLAttributes, TheSampleComesBackWithTheAttributesItHeld)
{
    tApp()->SetNoUserInteraction(true);
    const std::string sDir = qtest::MakeTempDir("docxmlattrs");
    const std::string sSample = sDir + "/Sample glossary.wqdict";
    qtest::WriteFile(sSample, qtest::ReadFile(QUARN_BIN_DIR "/Samples/Sample glossary.wqdict"));
    tsDoc original;
    tcKelvoniFile file;
    ASSERT_EQ(0, tLoad(file, original.doc, sSample));
    ASSERT_GT(original.doc.GetNumSections(), 1);
    tExpectSameThroughDocumentXML(original.doc, sDir);
}

TEST(DocumentXMLAttributes, ATBXBornDocumentComesBackWithTheAttributesItHeld)
{
    tApp()->SetNoUserInteraction(true);
    Init_TBXImporter();
    const std::string sDir = qtest::MakeTempDir("docxmltbx");
    tsDoc original;
    CTBXImporter io;
    io.m_bLoadAllLanguages = true;
    ASSERT_EQ(0, tLoad(io, original.doc, QUARN_TEST_DATA_DIR "/tbx/martif-basic-back.tbx"));
    // The importer gives no entry a value its file did not hold.
    const std::string sNodes = tNodes(original.doc);
    EXPECT_EQ(std::string::npos, sNodes.find("Incomplete")) << sNodes;
    tExpectSameThroughDocumentXML(original.doc, sDir);
}
