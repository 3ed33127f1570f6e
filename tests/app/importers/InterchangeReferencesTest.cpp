// A decimal or hexadecimal reference that a field of a TMX- or XLIFF-born
// document holds is written by those writers as the character it stands for,
// as every other writer writes it, while a file's own text that reads as a
// reference ("&amp;#233;") is written back as it was.
#include "importers/ImportInterchange.h"

#include "foundation/vkAppContext.h"
#include "foundation/vkUtils.h"
#include "io/vkIORegistry.h"
#include "model/vkDocument.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"

#include "vkTestProcess.h"
#include "vkTestSupport.h"
#include "vkWithoutUser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The test runs its whole load, edit, save and reload sequence once per row, so a further format
// needs only a new row whose file holds the same two texts.
struct tsFormat
{
    const char* sTag;
    const char* sExt;
    const char* sFile;
    // The element whose texts an outside reader lists.
    const char* sSegment;
};

// Both files hold one plain text for the test to replace and one with escaped ampersands. XML
// parsing removes a single level of escaping, so "&amp;#233;" loads as the six characters "&#233;"
// and not as an accented letter. The XLIFF segment name carries its namespace in braces because
// ElementTree reports qualified element names that way.
const tsFormat kFormats[] = {
    {"TMXImporter", ".tmx",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\"><header creationtool=\"t\" "
     "creationtoolversion=\"1\" segtype=\"sentence\" o-tmf=\"t\" adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/>"
     "<body><tu tuid=\"1\"><tuv xml:lang=\"en\"><seg>typed here</seg></tuv></tu>"
     "<tu tuid=\"2\"><tuv xml:lang=\"en\"><seg>lit &amp;#233; &amp;#x41; ref</seg></tuv></tu></body></tmx>\n",
     "seg"},
    {"XLIFFImporter", ".xlf",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">"
     "<file original=\"f\" source-language=\"en\" datatype=\"plaintext\"><body>"
     "<trans-unit id=\"1\"><source>typed here</source></trans-unit>"
     "<trans-unit id=\"2\"><source>lit &amp;#233; &amp;#x41; ref</source></trans-unit></body></file></xliff>\n",
     "{urn:oasis:names:tc:xliff:document:1.2}source"},
};

// Compares the whole text exactly and returns the first match among the text nodes found under
// pNode, or null when none matches, so callers must check the result.
tcText* tTextHolding(tcNode* pNode, const std::wstring& s)
{
    std::vector<tcNode*> aTexts;
    pNode->FindDescendantsOfClassKind(NODE_TEXTNODE, aTexts);
    for (tcNode* p : aTexts)
        if (static_cast<tcText*>(p)->GetTextStr() == s)
            return static_cast<tcText*>(p);
    return nullptr;
}
} // namespace

TEST(InterchangeReferences, ANumericReferenceIsWrittenAsItsCharacterAndAFilesOwnTextStaysAsItWas)
{
    const qtest::tcWithoutUser withoutUser;
    // The tag lookup in the loop relies on both importers being registered first.
    Init_TMXImporter();
    Init_XLIFFImporter();
    const std::string sDir = qtest::MakeTempDir("icrefs");
    for (const tsFormat& f : kFormats)
    {
        SCOPED_TRACE(f.sTag);
        const std::string sSource = sDir + "/source" + f.sExt;
        qtest::WriteFile(sSource, f.sFile);
        _tGUID type{};
        ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(wxString::FromUTF8(f.sTag).ToStdWstring().c_str(), type));
        std::unique_ptr<tcIO> pIO(g_pIORegistry->AllocateIO(type));
        ASSERT_NE(pIO, nullptr);
        tcDocument doc;
        doc.CreateDoc(L"Vantor");
        pIO->OpenDatasource(tFromUTF8(sSource).c_str());
        pIO->AttachDoc(&doc);
        int nPercent = 0;
        wchar_t sMessage[256] = {0};
        ASSERT_EQ(pIO->LoadDictionary(nPercent, sMessage), 0);
        tcNode* pRoot = doc.GetDocumentRoot();
        // A field typed as the attribute page stores it.
        tcText* pTyped = tTextHolding(pRoot, L"typed here");
        ASSERT_NE(nullptr, pTyped);
        // SetText puts the references into the model directly, with no XML parser to resolve them
        // first. They cover a two-byte UTF-8 character, one above U+FFFF, and the ampersand, which
        // XML output must escape again.
        pTyped->SetText(L"caf&#233; &#x1F600; &#38;");

        // Saved as the format, and once more after the saved file is read.
        const std::string sOut = sDir + "/saved" + f.sExt;
        ASSERT_GE(pIO->SaveAs(tFromUTF8(sOut).c_str(), nullptr), 0);
        pIO->DetachDoc();
        doc.DeleteDoc();
        doc.ClearDeleted();
        // An independent parser reads the saved file, so a mistake shared by the importer's reader
        // and writer cannot hide. Writing UTF-8 bytes to the buffer keeps the result independent
        // of the console encoding, and an empty element still gives a line.
        const std::string sScript = "import sys, xml.etree.ElementTree as E\n"
                                    "for e in E.parse(sys.argv[1]).getroot().iter(sys.argv[2]):\n"
                                    "    sys.stdout.buffer.write(((e.text or '') + '\\n').encode('utf-8'))\n";
        std::string sRead;
        ASSERT_EQ(0, qtest::RunProgram({"/usr/bin/python3", "-c", sScript, sOut, f.sSegment}, std::string(), &sRead))
            << sRead;
        // Decimal 233 becomes the bytes C3 A9, hex 1F600 becomes F0 9F 98 80, and 38 becomes a
        // bare ampersand. The second line must still show its references after parsing, which
        // means their ampersands are escaped in the file.
        EXPECT_EQ("caf\xC3\xA9 \xF0\x9F\x98\x80 &\nlit &#233; &#x41; ref\n", sRead) << qtest::ReadFile(sOut);

        // A new importer and document ensure the second save draws on the saved file alone.
        std::unique_ptr<tcIO> pAgain(g_pIORegistry->AllocateIO(type));
        tcDocument back;
        back.CreateDoc(L"Vantor");
        pAgain->OpenDatasource(tFromUTF8(sOut).c_str());
        pAgain->AttachDoc(&back);
        ASSERT_EQ(pAgain->LoadDictionary(nPercent, sMessage), 0);
        const std::string sTwice = sDir + "/twice" + f.sExt;
        ASSERT_GE(pAgain->SaveAs(tFromUTF8(sTwice).c_str(), nullptr), 0);
        pAgain->DetachDoc();
        back.DeleteDoc();
        back.ClearDeleted();
        // Byte equality shows that saving is stable: a pass that dropped or added one level of
        // escaping would change the second file.
        EXPECT_EQ(qtest::ReadFile(sOut), qtest::ReadFile(sTwice));
    }
}
