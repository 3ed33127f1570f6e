// Characters that XML cannot hold: the warning of a writer that leaves them
// out names the entry (by its headword, a concept's term, or its unit's
// identifier, without the characters it reports) and lists every kind the
// entry held; the HTML export leaves them out too.
#include "importers/ImportInterchange.h"
#include "importers/ImportTBX.h"

#include "export/vkExportHTML.h"
#include "foundation/vkAppContext.h"
#include "foundation/vkUtils.h"
#include "io/vkExportOptions.h"
#include "io/vkExportXML.h"
#include "io/vkIORegistry.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"

#include "vkCaptureStdout.h"
#include "vkExportFixture.h"
#include "vkTestProcess.h"
#include "vkTestSupport.h"
#include "vkWithoutUser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The class kind filter is what makes the downcast in the loop valid: each node returned for
// NODE_TEXTNODE is taken to be a tcText. The pointers still refer to nodes inside the document, so
// a SetText on one of them changes what the next export writes.
std::vector<tcText*> tTexts(tcNode* pNode)
{
    std::vector<tcNode*> a;
    pNode->FindDescendantsOfClassKind(NODE_TEXTNODE, a);
    std::vector<tcText*> aTexts;
    for (tcNode* p : a)
        aTexts.push_back(static_cast<tcText*>(p));
    return aTexts;
}
// A document read from a file by the importer of that tag; the importer
// stays attached until the end.
struct tsImported
{
    tcDocument doc;
    std::unique_ptr<tcIO> pIO;
    // Stays at -1 when the tag is not registered, so a test that asserts 0 stops before it uses
    // the null pIO.
    int nResult = -1;
    tsImported(const wchar_t* sTag, const wchar_t* sDocType, const std::string& sSource)
    {
        _tGUID type{};
        if (!g_pIORegistry->GetIOTypeFromTag(sTag, type))
            return;
        pIO.reset(g_pIORegistry->AllocateIO(type));
        // The document has to exist with its type before the importer is attached to it, and the
        // importer needs both its data source and its document before LoadDictionary can fill one
        // from the other.
        doc.CreateDoc(sDocType);
        pIO->OpenDatasource(tFromUTF8(sSource).c_str());
        pIO->AttachDoc(&doc);
        int nPercent = 0;
        wchar_t sMessage[256] = {0};
        nResult = pIO->LoadDictionary(nPercent, sMessage);
    }
    // The importer lets go of the document before the document's content is deleted, so it is
    // never attached to a document being torn down. pIO is null when the constructor returned
    // early, hence the check. The members go afterwards in reverse order, pIO before doc.
    ~tsImported()
    {
        if (pIO)
            pIO->DetachDoc();
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
};
} // namespace

TEST(LeftOutCharacters, TheDocumentXMLNamesTheEntryWithEveryKindAndHTMLLeavesThemOut)
{
    const qtest::tcWithoutUser withoutUser;
    qtest::tcExportFixture f;
    const qtest::tsSearchFixtureParts parts = qtest::tAddSearchFixtureParts(f);
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    ASSERT_NE(nullptr, pApple);
    const std::vector<tcText*> aTexts = tTexts(pApple);
    ASSERT_FALSE(aTexts.empty());
    aTexts[0]->SetText(L"a\u0001round \u0001fruit");
    tcNode* pSense = aTexts[0]->GetParent();
    // The second kind goes into an attribute of the text's parent node, so the warning has to
    // gather kinds from two places of one entry.
    pSense->SetAttributeS(parts.pDefinition, L"x\uFFFEy");
    const std::string sDir = qtest::MakeTempDir("leftout");
    const std::string sLog = qtest::tCaptureStdout([&] {
        tcExportXML w;
        tsXMLExportOptions o;
        SExportOptions eo;
        EXPECT_EQ(0, w.WriteXML(&f.doc, tFromUTF8(sDir + "/doc.xml").c_str(), eo, &o));
    });
    // Attributes are written before the text: the kinds in the order met.
    EXPECT_NE(std::string::npos, sLog.find("characters XML cannot hold (U+FFFE U+0001) left out in entry 'apple'"))
        << sLog;
    // The warning alone does not prove that the characters are gone. A U+0001 still in the file
    // would make it ill-formed, which this check catches; sLint carries the reason into the
    // failure message.
    std::string sLint;
    EXPECT_TRUE(qtest::XMLWellFormed(sDir + "/doc.xml", &sLint)) << sLint;

    ASSERT_EQ(0, Test_ExportHTML(&f.doc, f.pSection1, tFromUTF8(sDir + "/page.html").c_str()));
    const std::string sPage = qtest::ReadFile(sDir + "/page.html");
    // The characters vanish without a space or other mark in their place: "a", U+0001, "round"
    // must come out as one word.
    EXPECT_NE(std::string::npos, sPage.find("around fruit")) << sPage;
    // The page is searched as UTF-8 bytes. U+0001 is the single byte 01 there, and U+FFFE is the
    // three bytes EF BF BE.
    EXPECT_EQ(std::string::npos, sPage.find('\x01'));
    EXPECT_EQ(std::string::npos, sPage.find("\xEF\xBF\xBE"));
}

TEST(LeftOutCharacters, AnInterchangeUnitIsNamedByItsIdentifier)
{
    const qtest::tcWithoutUser withoutUser;
    Init_TMXImporter();
    const std::string sDir = qtest::MakeTempDir("leftouttmx");
    const std::string sSource = sDir + "/source.tmx";
    // The source is well-formed XML and so cannot carry the characters itself; they are put into
    // the loaded texts below. The unit has an identifier and one text in each of two languages.
    qtest::WriteFile(sSource,
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\"><header creationtool=\"t\" "
                     "creationtoolversion=\"1\" segtype=\"sentence\" o-tmf=\"t\" adminlang=\"en\" srclang=\"en\" "
                     "datatype=\"plaintext\"/><body><tu tuid=\"unit-7\"><tuv xml:lang=\"en\"><seg>one</seg></tuv>"
                     "<tuv xml:lang=\"de\"><seg>eins</seg></tuv></tu></body></tmx>\n");
    tsImported imported(L"TMXImporter", L"Vantor", sSource);
    ASSERT_EQ(imported.nResult, 0);
    tcDocument& doc = imported.doc;
    tcIO* pIO = imported.pIO.get();
    const std::vector<tcText*> aTexts = tTexts(doc.GetDocumentRoot());
    // The texts are picked by content, so the order in which the nodes are found does not matter.
    // Each language gets a different character, and both must end up in one warning for the unit.
    // If either text were not found, its kind would be lacking from the expected list.
    for (tcText* p : aTexts)
        if (p->GetTextStr() == L"one")
            p->SetText(L"o\u0001ne");
        else if (p->GetTextStr() == L"eins")
            p->SetText(L"ei\uFFFEns");
    const std::string sLog =
        qtest::tCaptureStdout([&] { EXPECT_GE(pIO->SaveAs(tFromUTF8(sDir + "/saved.tmx").c_str(), nullptr), 0); });
    EXPECT_NE(std::string::npos, sLog.find("characters XML cannot hold (U+0001 U+FFFE) left out in entry 'unit-7'"))
        << sLog;
}

// A concept of a termbase is named by its first term, without the
// characters that were left out of it.
TEST(LeftOutCharacters, AConceptIsNamedByItsTermWithoutTheCharactersLeftOut)
{
    const qtest::tcWithoutUser withoutUser;
    Init_TBXImporter();
    const std::string sDir = qtest::MakeTempDir("leftouttbx");
    const std::string sSource = sDir + "/source.tbx";
    qtest::WriteFile(sSource,
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tbx type=\"TBX-Basic\" style=\"dca\" "
                     "xml:lang=\"en\" xmlns=\"urn:iso:std:iso:30042:ed-2\"><tbxHeader><fileDesc><sourceDesc><p>x</p>"
                     "</sourceDesc></fileDesc></tbxHeader><text><body><conceptEntry><langSec xml:lang=\"en\">"
                     "<termSec><term>alpha</term></termSec></langSec></conceptEntry></body></text></tbx>\n");
    tsImported imported(L"TBXImporter", L"Terminology", sSource);
    ASSERT_EQ(imported.nResult, 0);
    tcDocument& doc = imported.doc;
    // The source holds a single concept in its first language, so the first child is the concept
    // whose term is "alpha".
    tcNode* pEntry = doc.GetDictionary()->GetLanguage(0)->GetChild(0);
    ASSERT_NE(nullptr, pEntry);
    std::vector<tcNode*> aAll;
    pEntry->FindDescendantsOfClassKind(NODE_NODE, aAll);
    bool bTerm = false;
    // The attribute is looked up through each node's own element, and nodes without an element or
    // without a "Term" are passed over. Comparing the displayed value finds the node that really
    // holds the term, at whatever depth the importer placed it.
    for (tcNode* p : aAll)
        if (tcAttribute* pTerm = p->GetElement() ? p->GetElement()->FindAttributeByName(L"Term") : nullptr)
            if (p->GetAttributeDisplayAsString(pTerm, L",") == L"alpha")
            {
                p->SetAttributeS(pTerm, L"al\uFFFEpha");
                bTerm = true;
            }
    // Without this check a changed layout of the imported nodes would show up only as a puzzling
    // lack of the warning.
    ASSERT_TRUE(bTerm);
    const std::string sLog = qtest::tCaptureStdout([&] {
        tcExportXML w;
        tsXMLExportOptions o;
        SExportOptions eo;
        EXPECT_EQ(0, w.WriteXML(&doc, tFromUTF8(sDir + "/doc.xml").c_str(), eo, &o));
    });
    // The stored term is now "al", U+FFFE, "pha", yet the name in the warning must read 'alpha'.
    EXPECT_NE(std::string::npos, sLog.find("characters XML cannot hold (U+FFFE) left out in entry 'alpha'")) << sLog;
}

// The TBX save names each concept read from a TBX file by its first term,
// once, with every kind of character left out of its terms.
TEST(LeftOutCharacters, TheTBXSaveNamesAConceptByItsTermOnceWithEveryKind)
{
    const qtest::tcWithoutUser withoutUser;
    Init_TBXImporter();
    const std::string sDir = qtest::MakeTempDir("leftouttbxsave");
    const std::string sSource = sDir + "/source.tbx";
    // The first concept has a term in each of two languages and the second has one term. That
    // allows telling a warning per concept (two lines) from a warning per term (three lines).
    qtest::WriteFile(sSource,
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tbx type=\"TBX-Basic\" style=\"dca\" "
                     "xml:lang=\"en\" xmlns=\"urn:iso:std:iso:30042:ed-2\"><tbxHeader><fileDesc><sourceDesc><p>x</p>"
                     "</sourceDesc></fileDesc></tbxHeader><text><body><conceptEntry id=\"c1\"><langSec xml:lang=\"en\">"
                     "<termSec><term>bothctl</term></termSec></langSec><langSec xml:lang=\"de\"><termSec>"
                     "<term>beide</term></termSec></langSec></conceptEntry><conceptEntry id=\"c2\"><langSec xml:lang=\"en\">"
                     "<termSec><term>gamma</term></termSec></langSec></conceptEntry></body></text></tbx>\n");
    tsImported imported(L"TBXImporter", L"Terminology", sSource);
    ASSERT_EQ(imported.nResult, 0);
    std::vector<tcNode*> aAll;
    imported.doc.GetDocumentRoot()->FindDescendantsOfClassKind(NODE_NODE, aAll);
    int nSet = 0;
    for (tcNode* p : aAll)
        if (tcAttribute* pTerm = p->GetElement() ? p->GetElement()->FindAttributeByName(L"Term") : nullptr)
        {
            // The value is copied before it is changed, so the comparisons below see the term as
            // imported.
            const std::wstring s = p->GetAttributeDisplayAsString(pTerm, L",");
            if (s == L"bothctl")
                p->SetAttributeS(pTerm, L"both\u0001ctl\u0002");
            else if (s == L"beide")
                p->SetAttributeS(pTerm, L"be\u0001i\uFFFEde");
            else if (s == L"gamma")
                p->SetAttributeS(pTerm, L"gam\u0003ma");
            else
                continue;
            // Reached only for the three known terms, since the others continue the loop. The
            // count of 3 asserted below shows that every term was found and changed.
            ++nSet;
        }
    ASSERT_EQ(nSet, 3);
    const std::string sLog = qtest::tCaptureStdout(
        [&] { EXPECT_GE(imported.pIO->SaveAs(tFromUTF8(sDir + "/saved.tbx").c_str(), nullptr), 0); });
    std::vector<std::string> aLines;
    // Collects the whole log line around each "left out". A line that held the words twice would
    // be collected twice and upset the count below.
    for (size_t i = sLog.find("left out"); i != std::string::npos; i = sLog.find("left out", i + 1))
    {
        // On the first line rfind gives npos, and npos + 1 wraps to 0, the start of the log.
        // Likewise a last line without a newline gives substr an overlong count, which it cuts at
        // the end of the string.
        const size_t nFrom = sLog.rfind('\n', i) + 1;
        aLines.push_back(sLog.substr(nFrom, sLog.find('\n', i) - nFrom));
    }
    // Has to be an ASSERT, because the two lines are indexed next.
    ASSERT_EQ(aLines.size(), 2u) << sLog;
    // U+0001 and U+0002 come from "bothctl", then "beide" adds U+FFFE. The U+0001 it also holds is
    // already listed and is not repeated.
    EXPECT_NE(std::string::npos, aLines[0].find("(U+0001 U+0002 U+FFFE) left out in entry 'bothctl'")) << aLines[0];
    EXPECT_NE(std::string::npos, aLines[1].find("(U+0003) left out in entry 'gamma'")) << aLines[1];
    std::string sLint;
    EXPECT_TRUE(qtest::XMLWellFormed(sDir + "/saved.tbx", &sLint)) << sLint;
}
