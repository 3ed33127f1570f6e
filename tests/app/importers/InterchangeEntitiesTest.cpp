// The interchange files (TBX, TMX, XLIFF) carry no declarations of the
// document's own entities: what such a reference stands for is written as
// its characters, numeric references stay their characters, and a literal
// text that looks like a reference stays that text. Each file is checked
// with xmllint and read by an outside reader, then read back by the program.
#include "importers/ImportInterchange.h"
#include "importers/ImportTBX.h"

#include "foundation/vkAppContext.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "io/vkExportInterchange.h"
#include "io/vkExportOptions.h"
#include "io/vkExportTBX.h"
#include "model/vkDefaultSchemas.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkDTD.h"
#include "model/vkEntity.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"
#include "model/vkValueHelpers.h"

#include "../../support/XMLExportFixture.h"
#include "vkNewTermbase.h"
#include "vkTestProcess.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// A value as the document holds it (the program's own: references to its
// entities and numeric references kept), and the characters every reader
// of the file must see for it.
struct tsEntityValue
{
    const wchar_t* sStored;
    const char* sSeen;
};

const tsEntityValue kValues[] = {
    {L"one &ndash; two", "one \u2013 two"},
    // A literal typed "&ndash;": its "&" is the document's "&amp;".
    {L"typed &amp;ndash; here", "typed &ndash; here"},
    {L"caf&#233;", "caf\u00E9"},
    {L"smile &#x1F600;", "smile \U0001F600"},
    {L"R&D", "R&D"},
    {L"a &lt; b", "a < b"},
    // An entity standing for "&" and "<": they stay characters.
    {L"see &rd;", "see R&D <x>"},
    {L"&ndash;&rd;&ndash;", "\u2013R&D <x>\u2013"},
};

void DeclareTestEntities(tcDocument& doc)
{
    tcDTD* pDTD = doc.GetDTD();
    bool bAmp = false;
    for (unsigned i = 0; i < pDTD->GetNumEntities(); ++i)
        bAmp = bAmp || std::wcscmp(pDTD->GetEntity(static_cast<int>(i))->GetEntity(), L"amp") == 0;
    if (!bAmp)
        CreateXMLPredefinedEntities(&doc);
    pDTD->AddEntity(L"ndash", L"\u2013");
    pDTD->AddEntity(L"rd", L"R&D <x>");
}

// Every element text and attribute value of the file as an outside XML
// reader gives them.
std::multiset<std::string> SeenByPython(const std::string& sPath)
{
    const std::string sScript = "import sys, xml.etree.ElementTree as E\n"
                                "out = []\n"
                                "for e in E.parse(sys.argv[1]).getroot().iter():\n"
                                "    if len(e) == 0: out.append(e.text or '')\n"
                                "    out += list(e.attrib.values())\n"
                                "sys.stdout.buffer.write('\\x1e'.join(out).encode('utf-8'))\n";
    std::string sRead;
    EXPECT_EQ(0, qtest::RunProgram({"/usr/bin/python3", "-c", sScript, sPath}, std::string(), &sRead)) << sRead;
    std::multiset<std::string> a;
    for (size_t nFrom = 0;;)
    {
        const size_t n = sRead.find('\x1e', nFrom);
        a.insert(sRead.substr(nFrom, n == std::string::npos ? std::string::npos : n - nFrom));
        if (n == std::string::npos)
            break;
        nFrom = n + 1;
    }
    return a;
}

// What the program holds in each text and text field of the tree, as
// characters: the stored values with the document's references expanded,
// or as they stand where the document holds parsed text (bParsed).
void ShownValues(tcDocument& doc, tcNode* pNode, bool bParsed, std::multiset<std::string>& a)
{
    const auto fShown = [&](const wchar_t* s) {
        return tToUTF8(bParsed ? std::wstring(s) : tExpandEntities(doc.GetDTD(), s));
    };
    for (tcNode* c : pNode->GetChildren())
    {
        if (c->GetClassType() == NODE_TEXTNODE)
        {
            a.insert(fShown(static_cast<tcText*>(c)->GetText()));
            continue;
        }
        if (tcElement* e = c->GetElement())
            for (unsigned i = 0; i < e->GetNumAttributes(); ++i)
            {
                tcAttribute* pAttr = e->GetAttribute(static_cast<int>(i));
                const wchar_t* s = pAttr->GetType() == ATTR_CDATA ? c->GetAttributeS(pAttr) : nullptr;
                if (s)
                    a.insert(fShown(s));
            }
        ShownValues(doc, c, bParsed, a);
    }
}

typedef int (*tfOutput)(tcDocument*, tcDictionary&, const wchar_t*, const SExportOptions&, tsXMLExportOptions*);

int WriteTBX(tcDocument* pDoc, tcDictionary& root, const wchar_t* sPath, const SExportOptions& options,
             tsXMLExportOptions* pXML)
{
    return OutputTBX(pDoc, root, sPath, options, pXML);
}

int LoadWith(tcIO& io, tcDocument& doc, const std::string& sPath)
{
    io.OpenDatasource(tFromUTF8(sPath).c_str());
    io.AttachDoc(&doc);
    int nPercent = 0;
    wchar_t sMessage[256] = {0};
    const int nResult = io.LoadDictionary(nPercent, sMessage);
    io.DetachDoc();
    return nResult;
}

bool ValidTBXCore(const std::string& sPath, std::string& sOut)
{
    return qxml::RunCommand("xmllint --noout --nonet --relaxng " +
                                qxml::Quote(std::string(QUARN_TEST_DATA_DIR) + "/tbx/martif-core.rng") + " " +
                                qxml::Quote(sPath),
                            &sOut) == 0;
}

// Writes the document with fOutput, checks the file, and reads it back
// with the importer; each value must be seen as its characters by the
// outside reader and shown the same by the program after the import.
void CheckRoute(const char* sRoute, tcDocument& doc, const std::string& sPath,
                tfOutput fOutput, tcIO* pImporter, bool bTBX, unsigned nTimesEach)
{
    SCOPED_TRACE(sRoute);
    SExportOptions options;
    tsXMLExportOptions xml;
    ASSERT_EQ(0, fOutput(&doc, *doc.GetDictionary(), tFromUTF8(sPath).c_str(), options, &xml));
    const std::string sFile = qtest::ReadFile(sPath);
    std::string sOut;
    EXPECT_EQ(0, qxml::RunCommand("xmllint --noout --nonet " + qxml::Quote(sPath), &sOut)) << sOut << sFile;
    if (bTBX)
    {
        EXPECT_TRUE(ValidTBXCore(sPath, sOut)) << sOut << sFile;
    }
    const std::multiset<std::string> aSeen = SeenByPython(sPath);
    tcDocument back;
    back.CreateDoc(L"Terminology");
    ASSERT_EQ(0, LoadWith(*pImporter, back, sPath)) << sFile;
    std::multiset<std::string> aShown;
    // Interchange text too is a value of the document: a parsed "&" that
    // would read as a reference is held as the character's reference.
    ShownValues(back, back.GetDictionary(), false, aShown);
    for (const tsEntityValue& v : kValues)
    {
        SCOPED_TRACE(tToUTF8(v.sStored));
        EXPECT_LE(nTimesEach, aSeen.count(v.sSeen)) << sFile;
        EXPECT_LE(nTimesEach, aShown.count(v.sSeen)) << sFile;
    }
    back.DeleteDoc();
    back.ClearDeleted();
}

// The text or text field below pNode that holds sPlaceholder gets sValue;
// whether one did.
bool Fill(tcNode* pNode, const std::wstring& sPlaceholder, const wchar_t* sValue)
{
    for (tcNode* c : pNode->GetChildren())
    {
        if (c->GetClassType() == NODE_TEXTNODE && static_cast<tcText*>(c)->GetTextStr() == sPlaceholder)
        {
            static_cast<tcText*>(c)->SetText(sValue);
            return true;
        }
        if (tcElement* e = c->GetElement())
            for (unsigned i = 0; i < e->GetNumAttributes(); ++i)
            {
                tcAttribute* pAttr = e->GetAttribute(static_cast<int>(i));
                const wchar_t* s = pAttr->GetType() == ATTR_CDATA ? c->GetAttributeS(pAttr) : nullptr;
                if (s && s == sPlaceholder)
                {
                    c->SetAttributeS(pAttr, sValue);
                    return true;
                }
            }
        if (Fill(c, sPlaceholder, sValue))
            return true;
    }
    return false;
}

std::string Placeholders(const char* sBefore, const char* sEach, const char* sAfter)
{
    std::string s = sBefore;
    for (size_t i = 0; i < std::size(kValues); ++i)
    {
        std::string sOne = sEach;
        for (size_t n; (n = sOne.find("#")) != std::string::npos;)
            sOne.replace(n, 1, std::to_string(i));
        s += sOne;
    }
    return s + sAfter;
}

// The interchange formats' value of each case as a file writes it:
// references that need the file's own declarations (ndash, rd).
const char* const kFileValues[] = {
    "one &ndash; two", "typed &amp;ndash; here", "caf&#233;", "smile &#x1F600;",
    "R&amp;D",         "a &lt; b",               "see &rd;", "&ndash;&rd;&ndash;",
};
}

TEST(InterchangeEntities, TheDocumentsOwnEntitiesAreWrittenAsWhatTheyStandFor)
{
    tApp()->SetNoUserInteraction(true);
    const wxString sOldData = g_sDataPath;
    g_sDataPath = QUARN_BIN_DIR;
    const std::string sDir = qtest::MakeTempDir("ientities");

    // A termbase of the program: each value in the entry's Notes, the
    // term, and the term's Definition (fields written as elements).
    {
        tcDocument doc;
        qtest::MakeNewTermbase(doc, {{L"English", L"en"}}, L"T", L"test", false);
        DeclareTestEntities(doc);
        tcElement* pEntryType = doc.GetDTD()->GetElementByID(4);
        tcElement* pEnglish = doc.GetDTD()->FindElementByName(L"English");
        ASSERT_NE(nullptr, pEnglish);
        for (const tsEntityValue& v : kValues)
        {
            tcNode* pEntry = doc.AllocateElementByID(4, true, false);
            doc.GetSection(0)->AddChildOrdered(pEntry);
            pEntry->SetAttributeS(pEntryType->FindAttributeByName(L"Notes"), v.sStored);
            tcNode* pTerm = pEntry->GetNthChildOfElementType(pEnglish->GetID(), 0);
            if (!pTerm)
            {
                pTerm = doc.AllocateElement(pEnglish, true, false);
                pEntry->AddChildOrdered(pTerm);
            }
            pTerm->SetAttributeS(pEnglish->FindAttributeByName(L"Term"), v.sStored);
            pTerm->SetAttributeS(pEnglish->FindAttributeByName(L"Definition"), v.sStored);
        }
        CTBXImporter io;
        io.m_bLoadAllLanguages = true;
        CheckRoute("TBX of a termbase", doc, sDir + "/termbase.tbx", WriteTBX, &io, true, 3);
        doc.DeleteDoc();
        doc.ClearDeleted();
    }

    // A termbase read from TBX: each value as the text of a definition
    // and of a term; the entities declared in the schema afterwards.
    {
        const std::string sSource = sDir + "/source.tbx";
        qtest::WriteFile(sSource,
                         Placeholders("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                      "<martif type=\"TBX\" xml:lang=\"en\"><martifHeader><fileDesc><sourceDesc>"
                                      "<p>s</p></sourceDesc></fileDesc></martifHeader><text><body>\n",
                                      "<termEntry><descrip type=\"definition\">D#</descrip><langSet xml:lang=\"en\">"
                                      "<tig><term>T#</term></tig></langSet></termEntry>\n",
                                      "</body></text></martif>\n"));
        tcDocument doc;
        doc.CreateDoc(L"Terminology");
        {
            CTBXImporter io;
            io.m_bLoadAllLanguages = true;
            ASSERT_EQ(0, LoadWith(io, doc, sSource));
        }
        DeclareTestEntities(doc);
        for (size_t i = 0; i < std::size(kValues); ++i)
            for (const char* sPrefix : {"D", "T"})
                ASSERT_TRUE(Fill(doc.GetDictionary(), tFromUTF8(sPrefix + std::to_string(i)), kValues[i].sStored))
                    << sPrefix << i;
        CTBXImporter io;
        io.m_bLoadAllLanguages = true;
        CheckRoute("TBX of a TBX-born termbase", doc, sDir + "/back.tbx", WriteTBX, &io, true, 2);
        doc.DeleteDoc();
        doc.ClearDeleted();
    }

    // TMX and XLIFF documents hold text as the file's parser delivered it:
    // read from a file that declares the entities, every value is written
    // back as its characters, in segments and in an attribute.
    struct
    {
        const char* sName;
        std::string sFile;
        tfOutput fOutput;
        std::unique_ptr<CInterchangeImporter> (*fImporter)();
    } aFormats[] = {
        {"TMX",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE tmx [\n<!ENTITY ndash \"&#x2013;\">\n<!ENTITY rd \"R&amp;D &lt;x>\">\n]>\n"
         "<tmx version=\"1.4\">\n<header creationtool=\"t\" creationtoolversion=\"1\" segtype=\"sentence\""
         " o-tmf=\"x\" adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/>\n<body>\n",
         OutputTMX,
         [] { return std::unique_ptr<CInterchangeImporter>(new CTMXImporter()); }},
        {"XLIFF",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE xliff [\n<!ENTITY ndash \"&#x2013;\">\n<!ENTITY rd \"R&amp;D &lt;x>\">\n]>\n"
         "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n"
         "<file original=\"a.txt\" source-language=\"en\" target-language=\"de\" datatype=\"plaintext\">\n<body>\n",
         OutputXLIFF,
         [] { return std::unique_ptr<CInterchangeImporter>(new CXLIFFImporter()); }},
    };
    for (auto& f : aFormats)
    {
        const bool bTMX = std::string(f.sName) == "TMX";
        for (size_t i = 0; i < std::size(kValues); ++i)
        {
            const std::string v = kFileValues[i];
            f.sFile += bTMX ? "<tu tuid=\"" + v + "\"><tuv xml:lang=\"en\"><seg>" + v + "</seg></tuv></tu>\n"
                            : "<trans-unit id=\"" + std::to_string(i) + "\" resname=\"" + v + "\"><source>" + v +
                                  "</source></trans-unit>\n";
        }
        f.sFile += bTMX ? "</body>\n</tmx>\n" : "</body>\n</file>\n</xliff>\n";
        const std::string sSource = sDir + "/source." + f.sName;
        qtest::WriteFile(sSource, f.sFile);
        tcDocument doc;
        doc.CreateDoc(L"Interchange");
        std::unique_ptr<CInterchangeImporter> pIn = f.fImporter();
        ASSERT_EQ(0, LoadWith(*pIn, doc, sSource)) << f.sName;
        std::unique_ptr<CInterchangeImporter> pBack = f.fImporter();
        CheckRoute(f.sName, doc, sDir + "/back." + f.sName, f.fOutput, pBack.get(), false, 2);
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    g_sDataPath = sOldData;
    tApp()->SetNoUserInteraction(false);
}
