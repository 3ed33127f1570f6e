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

#include "vkExportFixture.h"
#include "vkTestProcess.h"
#include "vkTestSupport.h"
#include "vkWithoutUser.h"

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
    const qtest::tcWithoutUser withoutUser;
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
    const qtest::tcWithoutUser withoutUser;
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

// A reference to one of the document's entities stays a reference in a
// headword and another attribute as in a text, while an outside reader
// sees what it stands for; a value that only reads like one stays text.
TEST(DocumentXMLAttributes, AReferenceToTheDocumentsEntityStaysOneInAttributes)
{
    const qtest::tcWithoutUser withoutUser;
    const std::string sDir = qtest::MakeTempDir("docxmlents");
    qtest::tcExportFixture f;
    const qtest::tsSearchFixtureParts parts = qtest::tAddSearchFixtureParts(f);
    f.doc.GetDTD()->AddEntity(L"ndash", L"\u2013");
    f.doc.GetDTD()->AddEntity(L"brand", L"Quill--Co");
    const struct
    {
        const wchar_t* sValue;
        const char* sSeen;
    } aCases[] = {
        {L"x &ndash; y", "x \u2013 y"},
        {L"&brand; ent", "Quill--Co ent"},
        {L"typed &amp;ndash; -- \"q\"\ttab", "typed &amp;ndash; -- \"q\"\ttab"},
        {L"R&D &ndash;&ndash; a < b", "R&D \u2013\u2013 a < b"},
    };
    std::vector<tcEntry*> aEntries;
    for (const auto& c : aCases)
    {
        tcEntry* pEntry = f.AddEntry(f.pSection1, c.sValue);
        tcNode* pSense = f.AddSense(pEntry, c.sValue);
        pSense->SetAttributeS(parts.pDefinition, c.sValue);
        aEntries.push_back(pEntry);
    }
    const std::string sPath = sDir + "/doc.xml";
    {
        tcExportXML w;
        tsXMLExportOptions o;
        SExportOptions eo;
        ASSERT_EQ(0, w.WriteXML(&f.doc, tFromUTF8(sPath).c_str(), eo, &o)) << tToUTF8(w.GetLastError());
    }
    std::string sLint;
    EXPECT_TRUE(qtest::XMLWellFormed(sPath, &sLint)) << sLint;
    std::string sRead;
    ASSERT_EQ(0, qtest::RunProgram({"/usr/bin/python3", "-c",
                                    "import sys, xml.etree.ElementTree as E\n"
                                    "for e in E.parse(sys.argv[1]).getroot().iter('Entry'):\n"
                                    "    s = e.find('Sense')\n"
                                    "    if s is None: continue\n"
                                    "    sys.stdout.buffer.write(('%s|%s|%s\\n' % (e.get('LemmaSign'), s.text, "
                                    "s.get('Definition'))).encode('utf-8'))\n",
                                    sPath},
                                   std::string(), &sRead))
        << sRead;
    tsDoc back(L"Vantor");
    CXMLImporter imp;
    ASSERT_EQ(0, tLoad(imp, back.doc, sPath));
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(tToUTF8(c.sValue));
        EXPECT_NE(std::string::npos, sRead.find(std::string(c.sSeen) + "|" + c.sSeen + "|" + c.sSeen)) << sRead;
        tcEntry* pBack = nullptr;
        tcLanguage* pSection = back.doc.GetDictionary()->GetLanguage(0);
        for (int i = 0; i < pSection->GetNumEntries() && !pBack; ++i)
            if (pSection->GetEntry(i)->GetLemmaSignL() == c.sValue)
                pBack = pSection->GetEntry(i);
        ASSERT_NE(nullptr, pBack) << tNodes(back.doc);
        tcNode* pSense = pBack->GetNumChildren() ? pBack->GetChild(0) : nullptr;
        ASSERT_TRUE(pSense && pSense->GetElement());
        tcAttribute* pDef = pSense->GetElement()->FindAttributeByName(L"Definition");
        ASSERT_NE(nullptr, pDef);
        EXPECT_EQ(c.sValue, pSense->GetAttributeDisplayAsString(pDef, L","));
        ASSERT_TRUE(pSense->GetNumChildren() > 0 && pSense->GetChild(0)->IsClass(NODE_TEXTNODE));
        EXPECT_EQ(c.sValue, static_cast<tcText*>(pSense->GetChild(0))->GetTextStr());
    }
}

namespace
{
// The entry XML of every entry, as one document for outside readers.
std::string tAllEntryXML(tcDocument& doc)
{
    std::string s = "<all>";
    for (int i = 0; i < doc.GetNumSections(); ++i)
        for (tcNode* pEntry : doc.GetSection(i)->GetChildren())
            s += tToUTF8(pEntry->GenerateXML(true, false, true));
    return s + "</all>";
}

// The attributes of every element of the entry XML that is one of the
// TBX file's elements, and of every element of the file's concepts (the
// language sets and the terms become the section nodes' own), sorted.
void tExpectAttributesOfTheTBXFile(tcDocument& doc, const std::string& sTBX, const std::string& sDir)
{
    qtest::WriteFile(sDir + "/entries.xml", tAllEntryXML(doc));
    std::string sOut;
    ASSERT_EQ(0, qtest::RunProgram({"/usr/bin/python3", "-c",
                                    "import sys, xml.etree.ElementTree as E\n"
                                    "def line(t, e): return t + ' ' + ' '.join(sorted(k + '=' + v for k, v in "
                                    "e.attrib.items()))\n"
                                    "f = []\n"
                                    "for c in E.parse(sys.argv[1]).getroot().iter('termEntry'):\n"
                                    "    f += [line('Entry' if e is c else e.tag, e) for e in c.iter() if e.tag not "
                                    "in ('langSet', 'term')]\n"
                                    "tags = set(l.split(' ')[0] for l in f)\n"
                                    "x = [line(e.tag, e) for e in E.parse(sys.argv[2]).getroot().iter() if e.tag "
                                    "in tags]\n"
                                    "print('\\n'.join(sorted(f)))\n"
                                    "print('--')\n"
                                    "print('\\n'.join(sorted(x)))\n",
                                    sTBX, sDir + "/entries.xml"},
                                   std::string(), &sOut))
        << sOut;
    const size_t n = sOut.find("--\n");
    ASSERT_NE(std::string::npos, n) << sOut;
    EXPECT_EQ(sOut.substr(0, n), sOut.substr(n + 3)) << sOut;
    EXPECT_NE(std::string::npos, sOut.find("descrip target= type=subjectField\n")) << sOut;
}
} // namespace

// Every node of a TBX-born termbase holds a slot for each attribute of its
// type, the incomplete mark included; the entry XML writes only those the
// file gave it, an empty one given as empty, before and after a native
// save. An entry marked incomplete says so.
TEST(DocumentXMLAttributes, ATBXBornTermbaseWritesTheAttributesOfItsFileAlone)
{
    const qtest::tcWithoutUser withoutUser;
    Init_TBXImporter();
    const std::string sDir = qtest::MakeTempDir("tbxentryxml");
    const std::string sTBX = QUARN_TEST_DATA_DIR "/tbx/martif-basic-back.tbx";
    const std::string sNative = sDir + "/termbase.wqdict";
    {
        tsDoc original(L"Terminology");
        CTBXImporter io;
        io.m_bLoadAllLanguages = true;
        ASSERT_EQ(0, tLoad(io, original.doc, sTBX));
        tExpectAttributesOfTheTBXFile(original.doc, sTBX, sDir);
        tcKelvoniFile file;
        file.AttachDoc(&original.doc);
        ASSERT_GE(file.SaveAs(tFromUTF8(sNative).c_str(), nullptr), 0);
        file.DetachDoc();
    }
    tsDoc back(L"");
    tcKelvoniFile file;
    ASSERT_EQ(0, tLoad(file, back.doc, sNative));
    tExpectAttributesOfTheTBXFile(back.doc, sTBX, sDir);
    tcEntry* pEntry = static_cast<tcEntry*>(back.doc.GetSection(0)->GetChild(0));
    pEntry->SetIncomplete(true);
    EXPECT_NE(std::wstring::npos, pEntry->GenerateXML(true, false, true).find(L" Incomplete=\""));
}

// A TBX file merged into the termbase adds its empty attributes to the
// record: they are written as the file gave them, the others not.
TEST(DocumentXMLAttributes, ATBXFileMergedIntoTheTermbaseKeepsItsEmptyAttributes)
{
    const qtest::tcWithoutUser withoutUser;
    Init_TBXImporter();
    const std::string sMerged = qtest::MakeTempDir("tbxmergexml") + "/more.tbx";
    qtest::WriteFile(sMerged, "<?xml version=\"1.0\"?>\n<martif type=\"TBX\" xml:lang=\"en-US\"><text><body>"
                              "<termEntry id=\"c9\"><descrip type=\"definition\" target=\"\">a letter</descrip>"
                              "<langSet xml:lang=\"en-US\"><tig><term>zeta</term></tig></langSet></termEntry>"
                              "<termEntry id=\"c10\"><descrip type=\"definition\">another</descrip>"
                              "<langSet xml:lang=\"en-US\"><tig><term>eta</term></tig></langSet></termEntry>"
                              "</body></text></martif>\n");
    tsDoc termbase(L"Terminology");
    CTBXImporter io;
    io.m_bLoadAllLanguages = true;
    ASSERT_EQ(0, tLoad(io, termbase.doc, QUARN_TEST_DATA_DIR "/tbx/martif-basic-back.tbx"));
    CTBXImporter merge;
    merge.m_bLoadAllLanguages = true;
    merge.OpenDatasource(tFromUTF8(sMerged).c_str());
    merge.AttachDoc(&termbase.doc);
    int nPercent = 0;
    wchar_t sMessage[64] = {0};
    ASSERT_EQ(0, merge.LoadMerge(nPercent, sMessage));
    merge.DetachDoc();
    const std::string sAll = tAllEntryXML(termbase.doc);
    EXPECT_NE(std::string::npos,
              sAll.find("<Entry id=\"c9\"><descrip type=\"definition\" target=\"\">a letter</descrip>"))
        << sAll;
    EXPECT_NE(std::string::npos, sAll.find("<Entry id=\"c10\"><descrip type=\"definition\">another</descrip>"))
        << sAll;
    EXPECT_EQ(std::string::npos, sAll.find("Incomplete")) << sAll;
}
