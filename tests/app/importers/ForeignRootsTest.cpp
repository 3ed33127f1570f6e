// Files from elsewhere: a root that is not the format's is refused as not
// that format, no reader makes a node of one document level where another
// belongs, and elements are found by their local names whatever prefix the
// file writes them with.
#include "importers/ImportInterchange.h"
#include "importers/ImportTBX.h"
#include "importers/ImportXML.h"

#include "foundation/vkAppContext.h"
#include "foundation/vkUtils.h"
#include "io/vkExportInterchange.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"

#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
std::wstring FrW(const std::string& s) { return tFromUTF8(s); }

// Owns a document and the reader that fills it, and does the whole load in its constructor, so a
// test has just to look at nResult, Errors() and doc. It takes ownership of the raw reader pointer
// passed in. SaveAs can still be called on pIO afterwards, because the reader stays attached until
// the destructor runs.
struct tsFrLoaded
{
    tcDocument doc;
    std::unique_ptr<tcIO> pIO;
    // Neither 0 nor -1, the two results the tests compare with, so it cannot pass for a finished
    // load. The constructor overwrites it.
    int nResult = -2;
    tsFrLoaded(tcIO* p, const std::string& sText, const std::string& sName = "a.xml") : pIO(p)
    {
        tApp()->SetNoUserInteraction(true);
        const std::string sPath = qtest::MakeTempDir("foreignroots") + "/" + sName;
        qtest::WriteFile(sPath, sText);
        doc.CreateDoc(L"Vantor");
        pIO->OpenDatasource(FrW(sPath).c_str());
        pIO->AttachDoc(&doc);
        int n = 0;
        wchar_t buf[256] = {0};
        // One call, without a loop for positive results: a reader that reported progress here
        // would leave nResult above 0 and fail the tests that expect 0. The message buffer is not
        // looked at; the error texts come from GetLoadErrors().
        nResult = pIO->LoadDictionary(n, buf);
    }
    ~tsFrLoaded()
    {
        tApp()->SetNoUserInteraction(false);
        // Member destructors run after this body, so the reader still exists here. It lets go of
        // the document before the document's content is deleted.
        pIO->DetachDoc();
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    std::wstring Errors() const
    {
        std::wstring s;
        // The errors are joined with line breaks, so one substring search covers them all and the
        // same string serves as the failure message.
        for (const std::wstring& e : pIO->GetLoadErrors())
            s += e + L"\n";
        return s;
    }
};

// Where a node of each level may stand: the root at the top, sections
// directly under it, entries directly under a section; "" when the tree
// keeps to that, else the first node out of place.
std::wstring MisplacedLevel(tcNode* p, int nParentClass)
{
    for (tcNode* c : p->GetChildren())
    {
        if (!c->GetElement())
            continue;
        const int n = c->GetElement()->GetClass();
        // Each clause restricts one class and lets the others through, so plain elements pass all
        // three. The dictionary clause needs a negative parent class, which the call from the test
        // does not pass: it starts at the root's children with NODE_DICTIONARY.
        const bool bOk = (n != NODE_DICTIONARY || nParentClass < 0) &&
                         (n != NODE_SECTION || nParentClass == NODE_DICTIONARY) &&
                         (n != NODE_ENTRY || nParentClass == NODE_SECTION);
        // The class the element declares and the kind of the node object are separate things. An
        // element declared as section or entry whose node is of another kind is reported too, even
        // when it stands in the right place.
        if (!bOk || (n == NODE_SECTION && !c->IsKindOfClass(NODE_SECTION)) ||
            (n == NODE_ENTRY && !c->IsKindOfClass(NODE_ENTRY)))
            return c->GetElementName();
        // A plain node hands down its parent's class times 100 instead of its own. For a nonzero
        // class that matches no level, so in section > node > entry the entry is compared with
        // NODE_SECTION * 100 and reported, as it is not directly under the section.
        const std::wstring s = MisplacedLevel(c, n == NODE_NODE ? nParentClass * 100 : n);
        if (!s.empty())
            return s;
    }
    return std::wstring();
}
}

// Runs a table of small texts through their readers, each with a new reader and document. It
// checks the result, a fragment of the error and the shape of the tree that is left.
TEST(ForeignRoots, ARootThatIsNotTheFormatsIsRefusedAndNoReaderNestsALevelInAnother)
{
    struct tsCase
    {
        const char* sReader;
        // A factory rather than an object, since tsFrLoaded deletes the reader it is given and
        // each row needs one of its own.
        std::function<tcIO*()> make;
        const char* sText;
        // A text the load errors hold; null: the file loads.
        const char* sError;
    };
    const tsCase aCases[] = {
        // The fuzz finding: a section taken for the current section.
        {"XLIFF", [] { return new CXLIFFImporter(); }, "<x>\n<file><file a=\"1\"/></file></x>",
         "This file is not XLIFF: its root element is 'x', not 'xliff'."},
        {"XLIFF", [] { return new CXLIFFImporter(); },
         "<xliff xmlns=\"urn:example:other\"><file><body/></file></xliff>", "in the namespace 'urn:example:other'"},
        {"XLIFF", [] { return new CXLIFFImporter(); },
         "<xliff version=\"1.2\"><file original=\"a\"><file a=\"1\"/></file></xliff>",
         "has the name of the root, section or entry element"},
        {"TMX", [] { return new CTMXImporter(); }, "<x><tmx version=\"1.4\"><body/></tmx></x>",
         "This file is not TMX: its root element is 'x', not 'tmx'."},
        {"TMX", [] { return new CTMXImporter(); }, "<tmx version=\"1.4\"><body><tmxdoc/></body></tmx>",
         "has the name of the root, section or entry element"},
        {"SRX", [] { return new CSRXImporter(); }, "<rules><srx version=\"2.0\"><body/></srx></rules>",
         "This file is not SRX: its root element is 'rules', not 'srx'."},
        {"SRX", [] { return new CSRXImporter(); }, "<srx version=\"2.0\"><body><srxdoc/></body></srx>",
         "has the name of the root, section or entry element"},
        {"TBX", [] { return new CTBXImporter(); },
         "<x><martif type=\"TBX\"><text><body><termEntry><langSet xml:lang=\"en\"><tig><term>a</term></tig>"
         "</langSet></termEntry></body></text></martif></x>",
         "This file is not TBX: its root element is 'x', not 'martif' or 'tbx'."},
        // Document XML takes any root for the dictionary; an entry or an
        // element named as a level above it is refused.
        {"document XML", [] { return new CXMLImporter(); }, "<x>\n<file><file a=\"1\"/></file></x>",
         "The entry element 'file' has the name of the root or section element"},
        {"document XML", [] { return new CXMLImporter(); }, "<x><s><e><s/></e></s></x>",
         "has the name of the root, section or entry element"},
        {"document XML", [] { return new CXMLImporter(); }, "<x><s><e><e/></e></s></x>",
         "has the name of the root, section or entry element"},
        {"document XML", [] { return new CXMLImporter(); }, "<x><s><e><f><g>t</g></f></e></s></x>", nullptr},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(std::string(c.sReader) + ": " + c.sText);
        tsFrLoaded l(c.make(), c.sText);
        if (c.sError)
        {
            EXPECT_EQ(l.nResult, -1);
            EXPECT_NE(l.Errors().find(FrW(c.sError)), std::wstring::npos) << l.Errors();
        }
        else
        {
            EXPECT_EQ(l.nResult, 0) << l.Errors();
        }
        // Checked after a refusal as well, because a reader that stops halfway may leave a partial
        // tree, and that must keep to the levels too. With no dictionary there is nothing to
        // check. The walk covers what is below the root, not the root itself.
        if (tcDictionary* pRoot = l.doc.GetDictionary())
        {
            EXPECT_EQ(MisplacedLevel(pRoot, NODE_DICTIONARY), L"");
        }
    }
}

namespace
{
// Each entry's rows as the section window and search see them: the units
// with their source and target texts, found by local name.
void FrUnits(tcNode* p, std::wstring& s)
{
    for (tcNode* c : p->GetChildren())
    {
        if (!c->GetElement())
            continue;
        const std::wstring sName = c->GetElementName();
        if (sName == L"source" || sName == L"target")
        {
            // Takes the text that is a direct child and not text inside inline elements: source
            // "Hello <g>you</g>" gives "source=Hello ;" with its trailing blank, and "you" is
            // absent.
            s += sName + L"=";
            for (tcNode* t : c->GetChildren())
                if (t->GetClassType() == NODE_TEXTNODE)
                    s += static_cast<tcText*>(t)->GetTextStr();
            s += L";";
        }
        else if (sName == L"trans-unit")
            s += L"[" + std::wstring(c->GetAttributeS(c->GetElement()->FindAttributeByName(L"id"))) + L"]";
        // The recursion appends to the same string in document order, so a unit's "[id]" comes
        // before its own source and target.
        FrUnits(c, s);
    }
}

// Builds the same XLIFF text with or without a prefix. For "x" the tags read "<x:file" and the
// namespace is bound by xmlns:x; for an empty prefix the tags are bare and the namespace is the
// default one. The ext:note element is written alike in both, as the element that is not XLIFF's.
std::string FrXLIFF(const std::string& p)
{
    const std::string x = p.empty() ? "" : p + ":";
    const std::string ns = p.empty() ? " xmlns=\"urn:oasis:names:tc:xliff:document:1.2\""
                                     : " xmlns:" + p + "=\"urn:oasis:names:tc:xliff:document:1.2\"";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + x + "xliff version=\"1.2\"" + ns +
           " xmlns:ext=\"urn:example:ext\">\n"
           "  <" + x + "file original=\"a.txt\" source-language=\"en\" target-language=\"de\" datatype=\"plaintext\">\n"
           "    <" + x + "body>\n"
           "      <" + x + "trans-unit id=\"1\"><" + x + "source>Hello <" + x + "g id=\"g1\">you</" + x + "g></" + x +
           "source><" + x + "target>Hallo</" + x + "target></" + x + "trans-unit>\n"
           "      <" + x + "trans-unit id=\"2\"><" + x + "source>Bye</" + x + "source><ext:note>kept</ext:note></" + x +
           "trans-unit>\n"
           "    </" + x + "body>\n"
           "  </" + x + "file>\n"
           "</" + x + "xliff>\n";
}
}

TEST(ForeignRoots, PrefixedAndPlainXLIFFGiveTheSameEntriesAndRowsAndThePrefixComesBack)
{
    tsFrLoaded plain(new CXLIFFImporter(), FrXLIFF(""), "plain.xlf");
    tsFrLoaded prefixed(new CXLIFFImporter(), FrXLIFF("x"), "prefixed.xlf");
    ASSERT_EQ(plain.nResult, 0) << plain.Errors();
    ASSERT_EQ(prefixed.nResult, 0) << prefixed.Errors();
    for (tsFrLoaded* p : {&plain, &prefixed})
    {
        tcLanguage* pSection = p->doc.GetDictionary()->GetLanguage(0);
        ASSERT_TRUE(pSection);
        // The names are compared without prefix for both files, so the loop fails if the prefixed
        // load keeps "x:" in an element name.
        EXPECT_STREQ(pSection->GetElementName(), L"xliff");
        ASSERT_EQ(pSection->GetNumChildren(), 1u);
        EXPECT_STREQ(pSection->GetChild(0)->GetElementName(), L"file");
        EXPECT_TRUE(p->doc.GetDTD()->FindElementByName(L"trans-unit"));
        // An element of another namespace keeps its prefix as part of its name, unlike the XLIFF
        // elements.
        EXPECT_TRUE(p->doc.GetDTD()->FindElementByName(L"ext:note"));
    }
    std::wstring sPlain, sPrefixed;
    FrUnits(plain.doc.GetDictionary(), sPlain);
    FrUnits(prefixed.doc.GetDictionary(), sPrefixed);
    // The second unit has no target, and its ext:note adds nothing because FrUnits picks out
    // source, target and trans-unit alone.
    EXPECT_EQ(sPlain, L"[1]source=Hello ;target=Hallo;[2]source=Bye;");
    EXPECT_EQ(sPrefixed, sPlain);

    // Saved back, the prefixed file is the plain one with its prefix on
    // every XLIFF element and no other.
    std::string aSaved[2];
    // Index 0 is the plain file and 1 the prefixed one. Each is saved by the reader that loaded
    // it, then loaded again and compared with the units of the plain file.
    for (int i = 0; i < 2; ++i)
    {
        tsFrLoaded* p = i ? &prefixed : &plain;
        const std::string sOut = qtest::MakeTempDir("prefixsave") + "/out.xlf";
        ASSERT_GE(p->pIO->SaveAs(FrW(sOut).c_str(), nullptr), 0);
        aSaved[i] = qtest::ReadFile(sOut);
        tsFrLoaded again(new CXLIFFImporter(), aSaved[i], "again.xlf");
        ASSERT_EQ(again.nResult, 0) << again.Errors();
        std::wstring sAgain;
        FrUnits(again.doc.GetDictionary(), sAgain);
        EXPECT_EQ(sAgain, sPlain);
    }
    EXPECT_NE(aSaved[1].find("<x:trans-unit id=\"1\">"), std::string::npos) << aSaved[1];
    EXPECT_NE(aSaved[1].find("<x:source>Hello <x:g id=\"g1\">you</x:g></x:source>"), std::string::npos) << aSaved[1];
    EXPECT_NE(aSaved[1].find("<ext:note>kept</ext:note>"), std::string::npos) << aSaved[1];
    std::string sUnprefixed = aSaved[1];
    // Turns "<x:g" into "<g" throughout. The search restarts at the beginning after each removal
    // and ends because the text shrinks. "ext:note", "xmlns:ext=" and "xmlns:x=" do not contain
    // "x:", so they are left alone.
    for (size_t n; (n = sUnprefixed.find("x:")) != std::string::npos;)
        sUnprefixed.erase(n, 2);
    // The 8 characters of "xmlns:x=" become "xmlns=", which cannot match again, so the loop ends.
    // "xmlns:ext=" stays, and the result must then equal the saved plain file byte for byte.
    for (size_t n; (n = sUnprefixed.find("xmlns:x=")) != std::string::npos;)
        sUnprefixed.replace(n, 8, "xmlns=");
    EXPECT_EQ(sUnprefixed, aSaved[0]);
}
