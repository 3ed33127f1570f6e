// The TBX importer on TBX 2 and TBX 3 files in mixed letter case: entries,
// term nodes per language, term splits, language choice, styles,
// damaged files refused, cancelling and the memory
// limit.
#include "importers/ImportTBX.h"
#include "users/DlgKelvoniTerm.h"

#include "foundation/vkGUID.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "io/vkExportInterchange.h"
#include "io/vkIORegistry.h"
#include "foundation/vkUtils.h"
#include "languages/vkLanguageDatabase.h"
#include "foundation/vkAppContext.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocChecks.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkOrder.h"
#include "model/vkSpecialType.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "model/vkValueHelpers.h"
#include "settings/vkOptions.h"
#include "scripting/vkInterfaces.h"
#include "model/vkDTDValidate.h"
#include "preview/vkSectionPreview.h"

#include "../../support/vkEndToEnd.h"
#include "vkCaptureStdout.h"
#include "vkEnglishCatalogue.h"
#include "vkNewTermbase.h"
#include "vkScreenshot.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <sys/inotify.h>
#include <unistd.h>

namespace
{
std::wstring TbxW(const std::string& s)
{
    return tFromUTF8(s);
}

// Writes a TBX text to a file and prepares an importer and a document for it, but does not load.
// Load is a separate call so that a test can first set a progress interface, a memory limit or a
// memory reading on io. nResult starts at -2, which differs from both results the tests expect of
// a load, 0 and -1.
struct tsTBX
{
    tcDocument doc;
    CTBXImporter io;
    int nResult = -2;
    explicit tsTBX(const std::string& sText, bool bLoadAll = true, const std::set<std::wstring>& aLangs = {})
    {
        // An interrupted load reports in the log, not in a message box.
        tApp()->SetNoUserInteraction(true);
        doc.CreateDoc(L"Terminology");
        const std::string sPath = qtest::MakeTempDir("tbx") + "/a.tbx";
        qtest::WriteFile(sPath, sText);
        // A new CTBXImporter takes these two members from the stored options, so they are set here
        // to keep the tests independent of the settings. The set of languages matters only when
        // bLoadAll is false; an empty set then chooses no language at all.
        io.m_bLoadAllLanguages = bLoadAll;
        io.m_SelectedLanguages = aLangs;
        io.OpenDatasource(TbxW(sPath).c_str());
        io.AttachDoc(&doc);
    }
    int Load()
    {
        int n = 0;
        wchar_t buf[64] = {0};
        nResult = io.LoadDictionary(n, buf);
        return nResult;
    }
    // Merges another file into the loaded document, as File, Import does.
    int Merge(const std::string& sText, std::vector<std::wstring>* pErrors = nullptr)
    {
        // The merge uses an importer of its own, while io stays attached to the same document from
        // the first load.
        const std::string sPath = qtest::MakeTempDir("tbxmerge") + "/more.tbx";
        qtest::WriteFile(sPath, sText);
        CTBXImporter merge;
        merge.m_bLoadAllLanguages = true;
        merge.OpenDatasource(TbxW(sPath).c_str());
        merge.AttachDoc(&doc);
        int n = 0;
        wchar_t buf[64] = {0};
        const int nMerged = merge.LoadMerge(n, buf);
        // Copied out here because the importer that holds the messages ends with this method.
        if (pErrors)
            *pErrors = merge.GetLoadErrors();
        merge.DetachDoc();
        return nMerged;
    }
    ~tsTBX()
    {
        // The switch belongs to the application and not to this fixture, so it is turned back for
        // whatever runs next.
        tApp()->SetNoUserInteraction(false);
        io.DetachDoc();
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    // All concepts of a file stand in this one section. The languages of a TBX file become element
    // types of the nodes inside the entries, not sections of the dictionary.
    tcLanguage* Section() { return doc.GetDictionary()->GetLanguage(0); }
    tcEntry* Entry(int n) { return static_cast<tcEntry*>(Section()->GetChild(n)); }
    // Needs a node whose type has a Term attribute, which is where the text of a term is kept.
    // Loops that can also meet other nodes, such as a descrip, check for the attribute before they
    // call this.
    std::wstring Term(tcNode* p)
    {
        return p->GetAttributeDisplayAsString(p->GetElement()->FindAttributeByName(L"Term"), L",");
    }
    bool HasError(const std::wstring& s)
    {
        for (const std::wstring& e : io.GetLoadErrors())
            if (e.find(s) != std::wstring::npos)
                return true;
        return false;
    }
};

// The names are written in several letter cases on purpose: MARTIF, TERMENTRY, and LangSet beside
// langSet. The first concept has data of its own, one German term, two English terms in one
// language set and an Arabic term inside ntig and termGrp. The second has no id and a term with a
// line feed in it. The languages first appear in the order de, en, ar, fr, which the palette test
// relies on.
const char* const kTBX2 = "<?xml version='1.0' encoding='UTF-8'?>\n"
                          "<MARTIF type='TBX' xml:lang='en'>\n"
                          " <martifHeader><fileDesc><sourceDesc><p>Demo</p></sourceDesc></fileDesc></martifHeader>\n"
                          " <text><body>\n"
                          "  <TERMENTRY id='c1'>\n"
                          "   <descrip type='subjectField'>Sport</descrip>\n"
                          "   <LangSet xml:lang='de'><tig><term>Ball</term><termNote type='gender'>m</termNote></tig>"
                          "</LangSet>\n"
                          "   <langSet xml:lang='en'>\n"
                          "     <tig><term id='t1'>ball</term><note>first</note></tig>\n"
                          "     <tig><term>sphere</term></tig>\n"
                          "   </langSet>\n"
                          "   <langSet xml:lang='ar'><ntig><termGrp><term>كرة</term></termGrp></ntig></langSet>\n"
                          "  </TERMENTRY>\n"
                          "  <termEntry><langSet xml:lang='fr'><tig><term>balle\nronde</term></tig></langSet>"
                          "</termEntry>\n"
                          " </body></text>\n"
                          "</MARTIF>\n";
}

TEST(TBXImport, TBX2InMixedCaseBuildsEntriesTermsAndHeadwords)
{
    tsTBX t(kTBX2);
    ASSERT_EQ(t.Load(), 0);
    tcDTD* pDTD = t.doc.GetDTD();
    // The IDs 1 and 4 of these two types are fixed. Other tests here fetch the entry type by its
    // ID 4, so a change of the numbering breaks them as well.
    EXPECT_STREQ(pDTD->GetElementByID(1)->GetName(), L"Termbase");
    EXPECT_STREQ(pDTD->GetElementByID(4)->GetName(), L"Entry");
    // An entry per concept; the header is no entry, and the document opens
    // unchanged.
    ASSERT_EQ(t.Section()->GetNumChildren(), 2u);
    EXPECT_FALSE(t.doc.IsDirty());
    // What belongs to the file but to none of its concepts is kept in this frame. The header is
    // compared as a whole, letter for letter.
    const tsInterchangeFrame frame = tGetInterchangeFrame(&t.doc);
    const std::wstring* psHeader = frame.Find(g_sFrameHeader);
    ASSERT_NE(psHeader, nullptr);
    EXPECT_EQ(*psHeader, L"<martifHeader><fileDesc><sourceDesc><p>Demo</p></sourceDesc></fileDesc></martifHeader>");
    tcEntry* pEntry = t.Entry(0);
    // descrip, de, en (ball), en (sphere), ar
    std::wstring sKinds;
    // Builds a short picture of the entry, such as "de=Ball;". A node whose type has no Term
    // attribute shows an empty value, as the descrip does. The two tig elements of the English set
    // have to give two sibling nodes of type en.
    for (tcNode* c : pEntry->GetChildren())
        if (c->GetElement())
            sKinds += std::wstring(c->GetElementName()) + L"=" +
                      (c->GetElement()->FindAttributeByName(L"Term") ? t.Term(c) : L"") + L";";
    EXPECT_EQ(sKinds, L"descrip=;de=Ball;en=ball;en=sphere;ar=كرة;");
    // The note of the first tig stays under the first English term, inside
    // the node of its tig (term-level data); the second term has its own.
    tcElement* pNote = pDTD->FindElementByName(L"note");
    tcElement* pTig = pDTD->FindElementByName(L"tig");
    ASSERT_NE(pNote, nullptr);
    ASSERT_NE(pTig, nullptr);
    // The positions 2 and 3 follow from the list checked above: 0 is the descrip, 1 the German
    // term, 2 "ball" and 3 "sphere".
    tcNode* pFirstEn = pEntry->GetChild(2);
    tcNode* pSecondEn = pEntry->GetChild(3);
    ASSERT_EQ(pFirstEn->GetNumChildrenOfElementType(pTig->GetID()), 1);
    ASSERT_EQ(pSecondEn->GetNumChildrenOfElementType(pTig->GetID()), 1);
    // Child 0 of each term node is the node of its tig. The counts 1 and 0 show that the note went
    // to the term it was written with and is not shared by the whole language set.
    EXPECT_EQ(pFirstEn->GetChild(0)->GetNumChildrenOfElementType(pNote->GetID()), 1);
    EXPECT_EQ(pSecondEn->GetChild(0)->GetNumChildrenOfElementType(pNote->GetID()), 0);
    // The entry keeps its id.
    tcAttribute* pID = pDTD->GetElementByID(4)->FindAttributeByName(L"id");
    ASSERT_NE(pID, nullptr);
    EXPECT_STREQ(pEntry->GetAttributeS(pID), L"c1");
    // A line feed in a term stays unless the option replaces it.
    EXPECT_EQ(t.Term(t.Entry(1)->GetChild(0)), L"balle\nronde");
    // The schema lost "term"; "tig" and "termGrp" hold their term's data.
    EXPECT_EQ(pDTD->FindElementByName(L"term"), nullptr);
    EXPECT_NE(pDTD->FindElementByName(L"termGrp"), nullptr);
    // One style per element type and attribute in every set: the language
    // types' hidden xml:lang is restyled, not styled twice.
    EXPECT_TRUE(tCheckStyles(&t.doc, false));
}

// A literal "&" before "#10;" or an entity name in the file's text (written
// "&amp;" there) stays a character: the field shows "&#10;", not a line
// break, and "&apos;" as written.
TEST(TBXImport, AnAmpersandOfTheFilesTextStaysACharacterBeforeAReferenceLikeText)
{
    // The XML parser already turns "&amp;#10;" into the five characters "&#10;". If those were
    // stored as they are, the expansion below would make a line feed of them, so the importer has
    // to store a form that comes out as the file's text after that one expansion.
    tsTBX t("<?xml version='1.0' encoding='UTF-8'?>\n"
            "<martif type='TBX' xml:lang='en'><text><body>\n"
            " <termEntry><langSet xml:lang='en'><tig><term>A&amp;#10;B &amp;apos;</term>"
            "<note>n&amp;#x41;</note></tig></langSet></termEntry>\n"
            "</body></text></martif>\n");
    ASSERT_EQ(t.Load(), 0);
    tcNode* pTerm = t.Entry(0)->GetChild(0);
    tcDTD* pDTD = t.doc.GetDTD();
    EXPECT_EQ(tExpandEntities(pDTD, t.Term(pTerm).c_str()), L"A&#10;B &apos;");
    std::vector<tcNode*> aTexts;
    t.Entry(0)->FindDescendantsOfClassKind(NODE_TEXTNODE, aTexts);
    // The note is read from a text node, the term above from an attribute, so the two checks cover
    // both ways in which text is stored. back() must not be called on an empty list, hence the
    // assertion.
    ASSERT_FALSE(aTexts.empty());
    EXPECT_EQ(tExpandEntities(pDTD, static_cast<tcText*>(aTexts.back())->GetText()), L"n&#x41;");
}

TEST(TBXImport, LanguageTypesTakeThePaletteInOrderAndRightToLeftFlag)
{
    // The set is global and has to contain "ar" before the load, because the load gives the
    // language type its right-to-left flag.
    g_RightToLeftLanguages.insert(L"ar");
    tsTBX t(kTBX2);
    ASSERT_EQ(t.Load(), 0);
    tcStyles* pSet = t.doc.GetStyleSet(0);
    // The colours are dealt out in the order in which the languages first appear in the file. The
    // second English term takes no colour of its own, so Arabic gets the third one. The strings
    // are compared exactly, letter case included.
    const std::pair<const wchar_t*, const wchar_t*> aExpected[] = {
        {L"de", L"963c3c"}, {L"en", L"AD4A18"}, {L"ar", L"AD9410"}, {L"fr", L"6B6B21"}};
    for (const auto& e : aExpected)
    {
        tcElement* p = t.doc.GetDTD()->FindElementByName(e.first);
        ASSERT_NE(p, nullptr) << e.first;
        EXPECT_EQ(pSet->FindElementStyle(p)->sColourF, e.second) << e.first;
        // Only the Arabic type may carry the flag. Comparing it with the language name checks both
        // directions in one line: set for "ar", not set for the other three.
        const bool bRTL = (p->FindAttributeByName(L"Term")->GetFlags() & ATTRFLAG_RTL) != 0;
        EXPECT_EQ(bRTL, std::wstring(e.first) == L"ar") << e.first;
        tcAttribute* pLang = p->FindAttributeByName(L"xml:lang");
        ASSERT_NE(pLang, nullptr);
        // The language is a fixed value of the type: a node of type de needs no xml:lang of its
        // own to be German.
        EXPECT_EQ(pLang->GetDefaultType(), ATTRDEF_FIXED);
        EXPECT_EQ(std::wstring(pLang->GetDefault()), e.first);
    }
    tcSpecialType* pTerms = t.doc.FindSpecial(SPECIAL_TERM_TERM, false);
    ASSERT_NE(pTerms, nullptr);
    // One description for each language type, not for each term: the file has five terms in four
    // languages.
    EXPECT_EQ(pTerms->aDesc.size(), 4u);
    // "type" is shown first with ": " after it.
    tcElement* pDescrip = t.doc.GetDTD()->FindElementByName(L"descrip");
    tcAttribute* pType = pDescrip->FindAttributeByName(L"type");
    EXPECT_EQ(pSet->GetOrder()->GetOrderElement(pDescrip)->FindIndexAttribute(pType->GetID()), 0);
}

TEST(TBXImport, AttributesTakeSchemaIDsThatNeverRepeatFixedOnes)
{
    tsTBX t(kTBX2);
    ASSERT_EQ(t.Load(), 0);
    tcDTD* pDTD = t.doc.GetDTD();
    std::set<unsigned> aIDs;
    for (unsigned e = 0; e < pDTD->GetNumElements(); ++e)
    {
        tcElement* p = pDTD->GetElement(static_cast<int>(e));
        for (unsigned i = 0; i < p->GetNumAttributes(); ++i)
        {
            const unsigned n = p->GetAttribute(static_cast<int>(i))->GetID();
            // IDs are unique per element type.
            std::wstring sKey = std::to_wstring(p->GetID()) + L"/" + std::to_wstring(n);
            // Packs the type ID and the attribute ID into one number, for example type 4 with
            // attribute 12 gives 400012. insert returns false in second when the number is already
            // there, which means that two attributes of one type share an ID. The packing holds as
            // long as attribute IDs stay below 100000.
            EXPECT_TRUE(aIDs.insert(p->GetID() * 100000u + n).second) << sKey;
        }
    }
    tcElement* pDescrip = pDTD->FindElementByName(L"descrip");
    const unsigned nType = pDescrip->FindAttributeByName(L"type")->GetID();
    EXPECT_NE(nType, 1u);
    EXPECT_NE(nType, 6u);
    EXPECT_NE(nType, 8u);
}

TEST(TBXImport, OnlyTheChosenLanguagesLoad)
{
    // Of the first concept the descrip and the German term remain, so the term is child 1. The
    // note type must be missing from the schema too, because the only note of the file stands in
    // the English set: what is left out adds nothing to the schema.
    tsTBX t(kTBX2, false, {L"de", L"fr"});
    ASSERT_EQ(t.Load(), 0);
    tcEntry* pEntry = t.Entry(0);
    ASSERT_EQ(pEntry->GetNumChildren(), 2u);
    EXPECT_EQ(t.Term(pEntry->GetChild(1)), L"Ball");
    EXPECT_EQ(t.doc.GetDTD()->FindElementByName(L"en"), nullptr);
    EXPECT_EQ(t.doc.GetDTD()->FindElementByName(L"note"), nullptr);
    // With bLoadAll false and no language chosen, every language set is left out. That is a choice
    // and not damage, so the load still succeeds.
    tsTBX none(kTBX2, false, {});
    ASSERT_EQ(none.Load(), 0);
    EXPECT_EQ(none.doc.GetDTD()->FindElementByName(L"de"), nullptr);
    // Elements directly in an entry still load.
    EXPECT_EQ(none.Entry(0)->GetNumChildren(), 1u);
}

TEST(TBXImport, TBX3ConceptEntriesAndTermSections)
{
    // TBX 3 says conceptEntry, langSec and termSec where TBX 2 says termEntry, langSet and tig.
    // One language section is written in capitals, to show that the newer names are matched
    // without regard to letter case as well.
    tsTBX t("<tbx type='TBX-Basic' style='dca' xml:lang='en' xmlns='urn:iso:std:iso:30042:ed-2'>"
            "<tbxHeader><fileDesc><sourceDesc><p>x</p></sourceDesc></fileDesc></tbxHeader>"
            "<text><body><conceptEntry id='c1'><langSec xml:lang='en'>"
            "<termSec><term>alpha</term><termNote type='partOfSpeech'>noun</termNote></termSec>"
            "<termSec><term>beta</term></termSec></langSec>"
            "<LANGSEC xml:lang='pt-BR'><termSec><term>alfa</term></termSec></LANGSEC>"
            "</conceptEntry></body></text></tbx>");
    ASSERT_EQ(t.Load(), 0);
    EXPECT_EQ(t.Section()->GetNumChildren(), 1u);
    EXPECT_FALSE(t.doc.IsDirty());
    tcEntry* pEntry = t.Entry(0);
    ASSERT_EQ(pEntry->GetNumChildren(), 3u);
    EXPECT_EQ(t.Term(pEntry->GetChild(0)), L"alpha");
    EXPECT_EQ(t.Term(pEntry->GetChild(1)), L"beta");
    // The letter case of a language code is kept as written, unlike that of the element names.
    EXPECT_STREQ(pEntry->GetChild(2)->GetElementName(), L"pt-BR");
}

TEST(TBXImport, ALanguageCodeNamingAnotherTypeGetsItsOwnTermType)
{
    // "Entry" is already the name of the type that holds the concepts. If the language took that
    // type, the entry type would become a term type, so the language gets a type named lang_Entry
    // instead. The rename is reported as a load error, yet the load succeeds.
    tsTBX t("<martif><text><body><termEntry>"
            "<langSet xml:lang='Entry'><tig><term>one</term></tig></langSet>"
            "</termEntry></body></text></martif>");
    ASSERT_EQ(t.Load(), 0);
    EXPECT_TRUE(t.HasError(L"'Entry'"));
    tcNode* pTerm = t.Entry(0)->GetChild(0);
    EXPECT_STREQ(pTerm->GetElementName(), L"lang_Entry");
    EXPECT_EQ(t.Term(pTerm), L"one");
    // The entry type itself has not been given a Term attribute.
    EXPECT_EQ(t.doc.GetDTD()->GetElementByID(4)->FindAttributeByName(L"Term"), nullptr);
}

TEST(TBXImport, ALangSetWithoutALanguageIsSkippedWithALoadError)
{
    tsTBX t("<martif><text><body><termEntry><langSet><tig><term>x</term></tig></langSet>"
            "<langSet xml:lang='en'><tig><term>y</term></tig></langSet></termEntry></body></text></martif>");
    // Skipping one set does not fail the load, because the other set of the file names its
    // language. A file where no set does so is refused, as a later test shows.
    ASSERT_EQ(t.Load(), 0);
    EXPECT_TRUE(t.HasError(L"without a language"));
    // The skipped set leaves nothing behind, not even an empty node, so the English term is the
    // first child.
    ASSERT_EQ(t.Entry(0)->GetNumChildren(), 1u);
    EXPECT_EQ(t.Term(t.Entry(0)->GetChild(0)), L"y");
}

// Older martif files name a language set's language with lang; xml:lang
// wins where both stand, and a set names its own language, never the one
// of the set before it.
TEST(TBXImport, ALangSetNamesItsLanguageWithXmlLangOrLang)
{
    // The second and third cases differ only in the order of the two attributes, so a reader that
    // simply takes the first or the last one it meets fails in one of them. In the fourth case the
    // second set has no language and is skipped, which leaves "de=a " alone; a language carried
    // over from the set before would give a second German term.
    const struct
    {
        const char* sLangSets;
        const wchar_t* sTypes;
    } aCases[] = {
        {"<langSet lang='ko'><tig><term>a</term></tig></langSet><langSet lang='en'><tig><term>b</term></tig></langSet>",
         L"ko=a en=b "},
        {"<langSet lang='ko' xml:lang='en'><tig><term>a</term></tig></langSet>", L"en=a "},
        {"<langSet xml:lang='en' lang='ko'><tig><term>a</term></tig></langSet>", L"en=a "},
        {"<langSet xml:lang='de'><tig><term>a</term></tig></langSet><langSet><tig><term>b</term></tig></langSet>",
         L"de=a "},
    };
    for (const auto& c : aCases)
    {
        tsTBX t(std::string("<martif><text><body><termEntry>") + c.sLangSets + "</termEntry></body></text></martif>");
        ASSERT_EQ(t.Load(), 0) << c.sLangSets;
        std::wstring s;
        for (tcNode* p : t.Entry(0)->GetChildren())
            s += std::wstring(p->GetElementName()) + L"=" + t.Term(p) + L" ";
        EXPECT_EQ(s, c.sTypes) << c.sLangSets;
    }
}

// A file none of whose language sets names a language would open without a
// term: it is refused, also when other sets stand outside an entry.
TEST(TBXImport, AFileWhoseEveryLangSetIsSkippedIsNotOpened)
{
    const char* const aCases[] = {
        "<martif><text><body><termEntry><langSet><tig><term>x</term></tig></langSet>"
        "<langSet><tig><term>y</term></tig></langSet></termEntry></body></text></martif>",
        "<martif><text><body><termEntry><langSet><tig><term>x</term></tig></langSet></termEntry>"
        "<langSet xml:lang='en'><tig><term>y</term></tig></langSet></body></text></martif>",
    };
    for (const char* sText : aCases)
    {
        tsTBX t(sText);
        EXPECT_EQ(t.Load(), -1) << sText;
        EXPECT_TRUE(t.HasError(L"No language set of the file names its language")) << sText;
    }
    // Sets left out by the language choice are no damage.
    tsTBX t("<martif><text><body><termEntry><langSet xml:lang='en'><tig><term>x</term></tig></langSet>"
            "</termEntry></body></text></martif>",
            false, {L"de"});
    EXPECT_EQ(t.Load(), 0);
}

// A root element inside the root is refused at its start tag, naming it and
// its line, wherever it stands; nothing is set up again for it.
TEST(TBXImport, ARootInsideTheRootIsRefusedAtItsStartTag)
{
    const struct
    {
        std::string sText;
        const wchar_t* sError;
    } aCases[] = {
        {"<martif><text><body><termEntry><langSet xml:lang='en'><tig><term>x</term></tig></langSet></termEntry>\n"
         "<tbx></tbx><termEntry><langSet xml:lang='en'><tig><term>y</term></tig></langSet></termEntry>"
         "</body></text></martif>",
         L"the root element 'tbx' appears again on line 2"},
        {"<tbx><text><body>\n<conceptEntry><langSec xml:lang='en'><termSec><term>x</term></termSec></langSec>"
         "<tbx xml:lang='en'></conceptEntry></body></text></tbx>",
         L"the root element 'tbx' appears again on line 2"},
        {"<martif><text><body><termEntry><langSet>\n\n<MARTIF/></langSet></termEntry></body></text></martif>",
         L"the root element 'MARTIF' appears again on line 3"},
        {"<martif><martifHeader><fileDesc><martif/></fileDesc></martifHeader><text><body/></text></martif>",
         L"the root element 'martif' appears again on line 1"},
    };
    for (const auto& c : aCases)
    {
        tsTBX t(c.sText);
        EXPECT_EQ(t.Load(), -1) << c.sText;
        EXPECT_TRUE(t.HasError(c.sError)) << c.sText;
        // A refused load may leave the document without a dictionary, which counts as fine here.
        // Where there is one, a second section would mean that the inner root had been set up like
        // a new file.
        EXPECT_EQ(t.doc.GetDictionary() ? t.doc.GetDictionary()->GetNumSections() : 1, 1) << c.sText;
    }
}

// A term the importer cannot place ends the parse: the concepts after it
// are unread, so the file is not opened as if it were whole.
TEST(TBXImport, ATermOutsideAnyLanguageSetRefusesTheFile)
{
    // The first concept holds its term directly, with no language set to place it in. The second
    // is in order and would be lost if the file were opened, so the result has to be -1.
    tsTBX t("<martif><text><body><termEntry><term>x</term></termEntry>"
            "<termEntry><langSet xml:lang='en'><tig><term>y</term></tig></langSet></termEntry></body></text></martif>");
    EXPECT_EQ(t.Load(), -1);
    EXPECT_TRUE(t.HasError(L"'term' element under unknown parent"));
    EXPECT_TRUE(t.HasError(g_sUnreadRestLoadError));
}

// The language sets of one concept cost their own count each, whatever
// the concept held before; a later set of a language the concept had
// already still opens a section of its own when written back.
TEST(TBXImport, ManyLanguageSetsOfOneConceptAreReadInTheirOrder)
{
    std::string sText = "<martif><text><body><termEntry>";
    // Even numbers are English and odd ones German, so from the third set on every set returns to
    // a language the concept already has.
    for (int i = 0; i < 3000; ++i)
        sText += std::string("<langSet xml:lang='") + (i % 2 ? "de" : "en") + "'><tig><term>t" + std::to_string(i) +
                 "</term></tig></langSet>";
    sText += "</termEntry></body></text></martif>";
    tsTBX t(sText);
    ASSERT_EQ(t.Load(), 0);
    ASSERT_EQ(t.Entry(0)->GetNumChildren(), 3000u);
    // The last child holds the last term of the file: nothing was merged, dropped or moved to join
    // the other terms of its language.
    EXPECT_EQ(t.Term(t.Entry(0)->GetChild(2999)), L"t2999");
    const tsInterchangeFrame frame = tGetInterchangeFrame(&t.doc);
    const std::wstring* ps = frame.Find(g_sFrameSeparateLangSets);
    ASSERT_NE(ps, nullptr);
    // The frame lists the sets that have to open a section of their own when written, with one
    // blank for each. Of the 3000 sets only the first English and the first German one are not
    // repeats, which leaves 2998.
    EXPECT_EQ(std::count(ps->begin(), ps->end(), L' '), 2998);
}

TEST(TBXImport, ADamagedFileIsNotOpened)
{
    // Saving what was read of a damaged file would write it over the whole.
    const std::string sWhole = qtest::ReadFile(std::string(QUARN_TEST_DATA_DIR) + "/tbx/martif-basic-back.tbx");
    std::string sNoEndTag = sWhole;
    // Takes out the first "</tig>", which is 6 characters long. The next end tag then no longer
    // matches the element that is open, which XML treats as a fatal error.
    sNoEndTag.erase(sNoEndTag.find("</tig>"), 6);
    // Three kinds of damage: a term that is not closed after a whole concept, a complete file that
    // lost one end tag, and the same file cut off after six tenths of its length. None of them may
    // open, however much could be read before the damage.
    const std::string aCases[] = {
        "<martif><text><body>"
        "<termEntry><langSet xml:lang='en'><tig><term>kept</term></tig></langSet></termEntry>"
        "<termEntry><langSet xml:lang='en'><tig><term>broken</tig></langSet></termEntry>"
        "</body></text></martif>",
        sNoEndTag,
        sWhole.substr(0, sWhole.size() * 6 / 10),
    };
    for (const std::string& sText : aCases)
    {
        tsTBX t(sText);
        EXPECT_EQ(t.Load(), -1) << sText;
        EXPECT_TRUE(t.HasError(L"Fatal error"));
        ASSERT_FALSE(t.io.GetLoadErrors().empty());
        // The message about the unread rest has to come last, after the report of the parser
        // itself.
        EXPECT_EQ(t.io.GetLoadErrors().back(),
                  L"The file could not be read to its end, so it is not opened: saving it would lose the rest.");
    }
    // The undamaged file loads without a single message, so the refusals above come from the
    // damage made here and not from the test file.
    tsTBX whole(sWhole);
    EXPECT_EQ(whole.Load(), 0);
    EXPECT_TRUE(whole.io.GetLoadErrors().empty());
}

namespace
{
// The shell's progress interface in small: counts calls and answers.
class tcTbxProgress : public tcInterface
{
public:
    // The flag is the answer to every progress call: true lets the load go on, false asks it to
    // stop.
    explicit tcTbxProgress(bool bGoOn) : m_bGoOn(bGoOn) {}
    bool ICallMethod(const std::string& sName, const std::vector<std::wstring>& aArgs) override
    {
        if (sName == "UpdateProgress")
        {
            ++m_nCalls;
            // The first argument is the text shown to the user. The last one is kept so that a
            // test can check its counts.
            m_sLast = aArgs.empty() ? L"" : aArgs[0];
            return m_bGoOn;
        }
        return false;
    }
    bool m_bGoOn;
    int m_nCalls = 0;
    std::wstring m_sLast;
};

// Each entry adds exactly four start tags, termEntry, langSet, tig and term, after the three of
// martif, text and body. The tests that stop a load depend on this count, so another element in
// the pattern would move the place where they stop. Entry i, counted from 0, has the term "t"
// followed by i.
std::string TbxManyEntries(int n)
{
    std::string s = "<martif><text><body>";
    for (int i = 0; i < n; ++i)
        s += "<termEntry><langSet xml:lang='en'><tig><term>t" + std::to_string(i) + "</term></tig></langSet>"
             "</termEntry>";
    return s + "</body></text></martif>";
}
}

TEST(TBXImport, ASecondRootIsDamageWhileACommentAfterTheRootIsNot)
{
    const std::string sWhole = qtest::ReadFile(std::string(QUARN_TEST_DATA_DIR) + "/tbx/martif-basic-back.tbx");
    // The copy starts at the root element, so whatever stands before it in the file is not
    // repeated, and the second root alone is the damage.
    const size_t nRoot = sWhole.find("<martif");
    ASSERT_NE(nRoot, std::string::npos);
    const std::string sRoot = sWhole.substr(nRoot);
    // XML allows a single root element, followed by nothing but comments, processing instructions
    // and white space. The first two cases break that rule and have to be refused although the
    // first root was read in full; the third keeps it and loads without messages.
    const struct
    {
        const char* sName;
        std::string sText;
        int nResult;
    } aCases[] = {
        {"root copied", sWhole + sRoot, -1},
        {"another root holding a concept",
         sWhole + "<termEntry><langSet xml:lang='en'><tig><term>lost</term></tig></langSet></termEntry>\n", -1},
        {"a comment and an instruction after the root", sWhole + "<!-- after -->\n<?done yes?>\n", 0},
    };
    for (const auto& c : aCases)
    {
        tsTBX t(c.sText);
        EXPECT_EQ(t.Load(), c.nResult) << c.sName;
        if (c.nResult == 0)
        {
            EXPECT_TRUE(t.io.GetLoadErrors().empty()) << c.sName;
            continue;
        }
        EXPECT_TRUE(t.HasError(L"Fatal error")) << c.sName;
        ASSERT_FALSE(t.io.GetLoadErrors().empty());
        EXPECT_EQ(t.io.GetLoadErrors().back(),
                  L"The file could not be read to its end, so it is not opened: saving it would lose the rest.");
    }
}

TEST(TBXImport, AnExternalEntityInATermRefusesTheFileNamingItAndIsNeverOpened)
{
    const std::string sDir = qtest::MakeTempDir("tbxentity");
    const std::string sMarker = sDir + "/marker.txt";
    // Written before the watch below is set up, so the test's own access to the file does not
    // count as an event.
    qtest::WriteFile(sMarker, "MARKER");
    const std::string sBody = "<martif type='TBX' xml:lang='en'><text><body><termEntry><langSet xml:lang='en'>"
                              "<tig><term>see &ext;</term></tig></langSet></termEntry></body></text></martif>";
    // Beside the file (where a DTD would be looked for) and by full path.
    for (const std::string& sSystem : {std::string("marker.txt"), "file://" + sMarker})
    {
        const std::string sPath = sDir + "/a.tbx";
        qtest::WriteFile(sPath, "<!DOCTYPE martif [<!ENTITY ext SYSTEM \"" + sSystem + "\">]>" + sBody);
        // The watch reports each opening or reading of the marker file. It is non-blocking, so
        // that a read without events returns at once with a negative value instead of waiting for
        // one.
        const int fdWatch = inotify_init1(IN_NONBLOCK);
        ASSERT_GE(fdWatch, 0);
        ASSERT_GE(inotify_add_watch(fdWatch, sMarker.c_str(), IN_OPEN | IN_ACCESS), 0);
        // The document and the importer are set up by hand, because the fixture writes its file
        // into a directory of its own, while the marker has to lie beside the TBX file here.
        tApp()->SetNoUserInteraction(true);
        tcDocument doc;
        doc.CreateDoc(L"Terminology");
        CTBXImporter io;
        io.OpenDatasource(TbxW(sPath).c_str());
        io.AttachDoc(&doc);
        int n = 0;
        wchar_t buf[64] = {0};
        EXPECT_EQ(io.LoadDictionary(n, buf), -1) << sSystem;
        std::wstring sErrors;
        for (const std::wstring& e : io.GetLoadErrors())
            sErrors += e + L"\n";
        // The message has to give the name of the entity and its system identifier as the file
        // wrote it, so that the user can find the declaration.
        EXPECT_NE(sErrors.find(L"the external entity 'ext' (SYSTEM \"" + TbxW(sSystem) + L"\")"), std::wstring::npos)
            << tToUTF8(sErrors);
        // No part of the marker's content may reach the messages, which would be a sign that it
        // had been read in spite of the refusal.
        EXPECT_EQ(sErrors.find(L"MARKER"), std::wstring::npos);
        char aEvents[4096];
        // A negative result means that no event was waiting. Any event, even a mere opening of the
        // file, makes read return a positive size and fails the test.
        EXPECT_LT(read(fdWatch, aEvents, sizeof aEvents), 0) << "the marker file was opened: " << sSystem;
        close(fdWatch);
        io.DetachDoc();
        doc.DeleteDoc();
        doc.ClearDeleted();
        tApp()->SetNoUserInteraction(false);
    }
}

TEST(TBXImport, AnExternalDTDThatNothingUsesStaysIgnored)
{
    // The fixture writes the TBX file alone, with no DTD beside it. Naming one in the document
    // type is no reason to refuse the file as long as the text needs nothing from it, whereas the
    // entity of the test before was used in a term.
    tsTBX t("<!DOCTYPE martif SYSTEM \"TBXcoreStructV02.dtd\">"
            "<martif type='TBX' xml:lang='en'><text><body><termEntry><langSet xml:lang='en'>"
            "<tig><term>kept</term></tig></langSet></termEntry></body></text></martif>");
    EXPECT_EQ(t.Load(), 0);
    ASSERT_EQ(t.Section()->GetNumChildren(), 1u);
}

TEST(TBXImport, CancellingThroughTheProgressInterfaceKeepsTheEntriesRead)
{
    // 4 start tags per entry after 3 before the first: the 30,001st is the
    // langSet of entry 7,500, where the check runs.
    tsTBX t(TbxManyEntries(8000));
    tcTbxProgress progress(false);
    t.io.SetProgressInterface(&progress);
    // A fixed reading of 0 keeps the memory of the machine out of the test: no limit can stop the
    // load, and the progress text has no part about memory.
    t.io.m_fnMemoryInUse = []() -> uint64_t { return 0; };
    // A stop by the user is not damage: the load returns 0 and keeps what it has, in contrast to a
    // file that could not be read to its end.
    ASSERT_EQ(t.Load(), 0);
    EXPECT_EQ(progress.m_nCalls, 1);
    // The counts differ by one because the stop comes at the language set of entry 7,500: the
    // entry exists, but its term has not been read yet.
    EXPECT_NE(progress.m_sLast.find(L"Loaded 7,500 entries, 7,499 terms"), std::wstring::npos) << progress.m_sLast;
    EXPECT_EQ(progress.m_sLast.find(L"memory usage"), std::wstring::npos);
    EXPECT_TRUE(t.HasError(L"user cancellation"));
    // Includes the entry the stop came in. The last entry with a term is therefore the one before
    // it, at index 7498.
    EXPECT_EQ(t.Section()->GetNumChildren(), 7500u);
    EXPECT_EQ(t.Term(t.Entry(7498)->GetChild(0)), L"t7498");
}

TEST(TBXImport, TheMemoryLimitStopsOnlyAboveTheLimit)
{
    // With a limit of 500, a reading of exactly 500 still passes and 501 stops the load. A reading
    // of 0 does not stop it either.
    struct
    {
        uint64_t nMB;
        bool bStops;
    } aCases[] = {{500, false}, {501, true}, {0, false}};
    for (const auto& c : aCases)
    {
        // 7,600 entries give 30,403 start tags, so the load passes the place of the check and
        // still has 100 entries to go. A stop leaves 7,500 entries, no stop all 7,600. No progress
        // interface is set, so the limit has to work without one.
        tsTBX t(TbxManyEntries(7600));
        t.io.m_nMaxMemoryMB = 500;
        // Turns megabytes into bytes, as the importer's limit is given in megabytes and the
        // reading in bytes. The lambda keeps a copy of the number.
        const uint64_t nBytes = c.nMB * 1048576;
        t.io.m_fnMemoryInUse = [nBytes]() { return nBytes; };
        ASSERT_EQ(t.Load(), 0);
        EXPECT_EQ(t.HasError(L"memory usage limit"), c.bStops) << c.nMB;
        EXPECT_EQ(t.Section()->GetNumChildren(), c.bStops ? 7500u : 7600u) << c.nMB;
    }
}

TEST(TBXImport, SavedTBXReopensWithTheSameTerms)
{
    // The writer names languages through the language registry.
    const wxString sOldData = g_sDataPath;
    g_sDataPath = QUARN_BIN_DIR;
    tsTBX t(kTBX2);
    ASSERT_EQ(t.Load(), 0);
    const std::string sOut = qtest::MakeTempDir("tbxsave") + "/out.tbx";
    ASSERT_GE(t.io.SaveAs(TbxW(sOut).c_str(), nullptr), 0);
    tsTBX again(qtest::ReadFile(sOut));
    ASSERT_EQ(again.Load(), 0);
    // Lists the language type and the text of each term in the order of the document and passes
    // over nodes without a term. Comparing these lists rather than the files leaves the writer
    // free in its layout and in the letter case of its tags.
    auto Terms = [](tsTBX& x) {
        std::wstring s;
        for (tcNode* e : x.Section()->GetChildren())
            for (tcNode* c : e->GetChildren())
                if (c->GetElement() && c->GetElement()->FindAttributeByName(L"Term"))
                    s += std::wstring(c->GetElementName()) + L"=" + x.Term(c) + L";";
        return s;
    };
    EXPECT_EQ(Terms(again), Terms(t)) << qtest::ReadFile(sOut);
    g_sDataPath = sOldData;
}

// With a user each allocation shows the TBX options once; without one it
// shows nothing and the select procedure answers false.
TEST(TBXImportRegistration, TheOptionsDialogShowsOnlyWithAUser)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "needs a display";
    qtest::LoadEnglishCatalogueOnce();
    DeclareTBXImportOptions();
    tcVantorAppContext* pApp = tApp();
    const bool bOld = pApp->GetNoUserInteraction();
    pApp->SetNoUserInteraction(false);
    std::vector<std::wstring> asTitles;
    // Stands in for the user: it is called for each dialog, notes the title, lets the window draw
    // and ends the dialog with Cancel. Without it the modal dialog would wait for a click. The
    // screenshot is taken only when the environment names a directory for it.
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        asTitles.push_back(pDialog->GetTitle().ToStdWstring());
        qtest::PumpEvents(100);
        if (const char* sShot = std::getenv("QUARN_SCREENSHOT_DIR"))
            qtest::SaveScreenshot((std::string(sShot) + "/tbx_import_options.png").c_str());
        pDialog->EndModal(wxID_CANCEL);
    });
    // The caller owns what the allocators return, so the importers are held in smart pointers at
    // once.
    std::unique_ptr<tcIO> pIO(AllocateTBXImporter());
    std::unique_ptr<tcIO> pIATE(AllocateTBXImporterIATE());
    // The driver holds references to local variables of this test, so it has to be removed before
    // the test ends.
    tPromptSetDialogDriver(nullptr);
    pApp->SetNoUserInteraction(true);
    std::unique_ptr<tcIO> pQuiet(AllocateTBXImporter());
    std::wstring sPath;
    EXPECT_FALSE(SelectDataSource_TBXImporter(sPath));
    pApp->SetNoUserInteraction(bOld);
    // One title for each of the two allocations made with a user, for the general type and for the
    // IATE type.
    ASSERT_EQ(asTitles.size(), 2u);
    EXPECT_EQ(asTitles[0], L"TBX Import Options");
    // Going without the dialog still yields a working importer of the right class.
    EXPECT_TRUE(dynamic_cast<CTBXImporter*>(pQuiet.get()));
}

TEST(TBXImportRegistration, BothTypesRegisterWithFixedGUIDsAndTheSettings)
{
    Init_TBXImporter();
    _tGUID g{};
    ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"TBXImpIATE", g));
    EXPECT_TRUE(tCmpGUID(g, g_TBXImporterIATEGUID));
    EXPECT_EQ(g_pIORegistry->GetIOFlags(g), 113);
    ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"TBXImporter", g));
    EXPECT_TRUE(tCmpGUID(g, g_TBXImporterGUID));
    // The two types share one importer class, so different GUIDs are what keeps them apart in the
    // registry.
    EXPECT_FALSE(tCmpGUID(g_TBXImporterGUID, g_TBXImporterIATEGUID));
    Done_TBXImporter();
    // Done_TBXImporter takes the registration back, so the tag that was found above must now be
    // unknown.
    EXPECT_FALSE(g_pIORegistry->GetIOTypeFromTag(L"TBXImpIATE", g));
    // Spaces and empty fields of the list are dropped; case is kept.
    tGetOptions()->SetProperty(tTYPE_BOOL, TBXIMPORT_SETTINGS_PATH, L"LoadAllLanguages", wxString(L"OFF"));
    tGetOptions()->SetProperty(tTYPE_STRING, TBXIMPORT_SETTINGS_PATH, L"LoadLanguageList", wxString(L" de ,, ES,fr "));
    // The importer is created after the options were set, because its constructor is what reads
    // them. " de ,, ES,fr " becomes de, ES and fr: the blanks are cut off and the empty field
    // between the commas gives no entry.
    CTBXImporter io;
    EXPECT_FALSE(io.m_bLoadAllLanguages);
    EXPECT_EQ(io.m_SelectedLanguages, (std::set<std::wstring>{L"ES", L"de", L"fr"}));
    // Sets the options back to loading all languages with an empty list, since an importer created
    // later would otherwise start with the choice made here.
    tGetOptions()->SetProperty(tTYPE_BOOL, TBXIMPORT_SETTINGS_PATH, L"LoadAllLanguages", wxString(L"ON"));
    tGetOptions()->SetProperty(tTYPE_STRING, TBXIMPORT_SETTINGS_PATH, L"LoadLanguageList", wxString(L""));
}

TEST(TBXImportEndToEnd, WqTermOpensATBXFileAndListsItsSection)
{
    const std::string sHome = qtest::MakeTempDir("tbx-e2e");
    const std::string sFile = sHome + "/terms.tbx";
    qtest::WriteFile(sFile, kTBX2);
    const std::string sScript = sHome + "/dirty.lua";
    // The script runs inside the started program and reports in its log whether the document
    // counts as changed and how many entries its first section has. The test can see that state
    // only through the program's output.
    qtest::WriteFile(sScript, "local doc = tApp():GetCurrentIO():GetDoc()\n"
                              "tLuaLog('OPENED dirty=' .. tostring(doc:IsDirty()) .. ' entries=' .. "
                              "tostring(doc:GetSection(0):GetNumEntries()))\n");
    // Both paths are put in single quotes, as they are passed within one command line.
    const qe2e::tsRun r = qe2e::tRunAutoExit("--runluascript '" + sScript + "' '" + sFile + "'", sHome);
    ASSERT_EQ(r.nExit, 0);
    std::string sAll;
    for (const std::string& s : r.aLines)
        sAll += s + "\n";
    EXPECT_NE(sAll.find("TBX:LoadMerge:sizeof(XMLCh)=2"), std::string::npos) << sAll;
    // One row per concept, none for the header.
    EXPECT_NE(sAll.find("Section window opened: en, 2 entries"), std::string::npos) << sAll;
    // It opens unchanged: no "(*unsaved changes)" in its title.
    EXPECT_NE(sAll.find("OPENED dirty=false entries=2"), std::string::npos) << sAll;
}

// The default styles of a type are set again once the schema grew: an
// attribute first met on a later instance gets the same spacing.
TEST(TBXImport, AnAttributeFirstMetOnALaterElementGetsTheDefaultSpacing)
{
    // The first note has no attributes, so the type note exists with its default styles before
    // resp is known. Only the second concept brings resp into the schema.
    tsTBX t("<martif type='TBX'><text><body>"
            "<termEntry><langSet xml:lang='en'><tig><term>x</term></tig></langSet><note>a</note></termEntry>"
            "<termEntry><langSet xml:lang='en'><tig><term>y</term></tig></langSet><note resp='me'>b</note>"
            "</termEntry></body></text></martif>");
    ASSERT_EQ(t.Load(), 0);
    tcElement* pNote = t.doc.GetDTD()->FindElementByName(L"note");
    ASSERT_NE(pNote, nullptr);
    tcAttribute* pResp = pNote->FindAttributeByName(L"resp");
    ASSERT_NE(pResp, nullptr);
    for (int i = 0; i < t.doc.GetNumStyleSets(); ++i)
    {
        // Looked up in each style set of the document, since the new attribute needs its spacing
        // in all of them and not just in the first.
        tcStyleAttribute* p = t.doc.GetStyleSet(i)->FindAttributeStyle(pNote, pResp);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->sAfterI, L" ") << i;
    }
}

// A TBX file whose elements carry a prefix of the TBX namespace gives the
// entries of the same file written without one; an element of another
// namespace keeps its written name.
TEST(TBXImport, APrefixedFileGivesTheEntriesOfThePlainOne)
{
    // Writes the entries as text: a node as its name with its attributes and children in
    // parentheses, a text in square brackets. Attributes without a value are left out, so that the
    // dump shows what the nodes hold and not what the schema merely allows. The walk is a
    // std::function because a lambda cannot call itself by name.
    const auto fDump = [](tsTBX& t) {
        std::wstring s;
        std::function<void(tcNode*)> fWalk = [&](tcNode* p) {
            if (p->GetClassType() == NODE_TEXTNODE)
            {
                s += L"[" + static_cast<tcText*>(p)->GetTextStr() + L"]";
                return;
            }
            if (!p->GetElement())
                return;
            s += std::wstring(p->GetElementName()) + L"(";
            // Goes through the attributes in the order of the schema, so both documents also have
            // to build their types in the same order to give equal dumps.
            for (unsigned i = 0; i < p->GetElement()->GetNumAttributes(); ++i)
            {
                tcAttribute* pAttr = p->GetElement()->GetAttribute(static_cast<int>(i));
                const std::wstring v = p->GetAttributeDisplayAsString(pAttr, L",");
                if (!v.empty())
                    s += std::wstring(pAttr->GetName()) + L"=" + v + L" ";
            }
            for (tcNode* c : p->GetChildren())
                fWalk(c);
            s += L")";
        };
        for (unsigned i = 0; i < t.Section()->GetNumChildren(); ++i)
            fWalk(t.Section()->GetChild(static_cast<int>(i)));
        return s;
    };
    const std::string sPlain =
        "<tbx type='TBX-Basic' style='dca' xml:lang='en' xmlns='urn:iso:std:iso:30042:ed-2' xmlns:x='urn:x'>"
        "<tbxHeader><fileDesc><sourceDesc><p>x</p></sourceDesc></fileDesc></tbxHeader>"
        "<text><body><conceptEntry id='c1'><descrip type='subjectField'>Sport</descrip><langSec xml:lang='en'>"
        "<termSec><term>alpha</term><termNote type='partOfSpeech'>noun</termNote><x:ext>e</x:ext></termSec>"
        "<termSec><term>beta</term></termSec></langSec>"
        "<langSec xml:lang='de'><termSec><term>Alpha</term></termSec></langSec>"
        "</conceptEntry><conceptEntry id='c2'><langSec xml:lang='en'><termSec><term>gamma</term></termSec>"
        "</langSec></conceptEntry></body></text></tbx>";
    std::string sPrefixed = sPlain;
    // Every element of the TBX namespace with the prefix "t".
    {
        // Copies the text character by character. After each "<", and after the "/" of an end tag,
        // it inserts "t:" unless the name starts with "x:". Thus "</term>" becomes "</t:term>",
        // while "<x:ext>" stays. This works because every "<" in the sample begins a tag; a
        // comment or a declaration would be damaged by it.
        std::string s;
        for (size_t i = 0; i < sPrefixed.size(); ++i)
        {
            s += sPrefixed[i];
            if (sPrefixed[i] == '<' && i + 1 < sPrefixed.size())
            {
                if (sPrefixed[i + 1] == '/')
                    s += sPrefixed[++i];
                if (sPrefixed.compare(i + 1, 2, "x:") != 0)
                    s += "t:";
            }
        }
        sPrefixed = s;
        const std::string sDefault = "xmlns='urn:iso:std:iso:30042:ed-2'";
        // The default namespace becomes the one bound to the prefix t, with the same URI. Without
        // this the inserted prefix would be undeclared and the names would belong to no namespace.
        sPrefixed.replace(sPrefixed.find(sDefault), sDefault.size(), "xmlns:t='urn:iso:std:iso:30042:ed-2'");
    }
    // Checks the rewriting itself, so that a mistake in the loop above is not taken for one of the
    // importer.
    ASSERT_NE(std::string::npos, sPrefixed.find("<t:conceptEntry id='c1'>")) << sPrefixed;
    tsTBX plain(sPlain);
    ASSERT_EQ(plain.Load(), 0);
    tsTBX prefixed(sPrefixed);
    ASSERT_EQ(prefixed.Load(), 0);
    EXPECT_EQ(2u, prefixed.Section()->GetNumChildren());
    const std::wstring sWant = fDump(plain);
    // Two empty dumps would also be equal, so the plain one is first shown to hold a term and the
    // foreign element with its prefix.
    EXPECT_NE(std::wstring::npos, sWant.find(L"alpha")) << tToUTF8(sWant);
    EXPECT_NE(std::wstring::npos, sWant.find(L"x:ext")) << tToUTF8(sWant);
    EXPECT_EQ(sWant, fDump(prefixed));
}

TEST(TBXImport, TBXMinEntriesLanguagesAndTermsReadWithTheHeaderKept)
{
    tsTBX t(qtest::ReadFile(std::string(QUARN_TEST_DATA_DIR) + "/tbx/tbxmin-header.tbx"));
    ASSERT_EQ(t.Load(), 0);
    EXPECT_TRUE(t.io.GetLoadErrors().empty());
    ASSERT_EQ(t.Section()->GetNumChildren(), 2u);
    struct tsCase
    {
        int nEntry;
        std::vector<std::pair<std::wstring, std::wstring>> aTerms;
    } aCases[] = {
        {0, {{L"en", L"dog"}, {L"de", L"Hund"}}},
        {1, {{L"en", L"cat"}, {L"de", L"Katze"}}},
    };
    for (const tsCase& c : aCases)
    {
        tcEntry* pEntry = t.Entry(c.nEntry);
        // Collects the language and the term of each term node as pairs, so the comparison covers
        // the order of the languages as well as their texts.
        std::vector<std::pair<std::wstring, std::wstring>> aGot;
        for (tcNode* p : pEntry->GetChildren())
            if (p->GetElement() && p->GetElement()->FindAttributeByName(L"Term"))
                aGot.emplace_back(p->GetElementName(), t.Term(p));
        EXPECT_EQ(aGot, c.aTerms) << c.nEntry;
    }
    // The header stays with the document as the file wrote it.
    const tsInterchangeFrame frame = tGetInterchangeFrame(&t.doc);
    const std::wstring* psHeader = frame.Find(g_sFrameHeader);
    ASSERT_NE(psHeader, nullptr);
    // Looks for single pieces of the header: elements with their texts and an attribute with its
    // double quotes. They show that the header was kept as written text and not reduced to a few
    // known fields.
    for (const wchar_t* s : {L"<header>", L"<id>TBX-Min sample</id>", L"<dateCreated>2013-11-21T00:00:00</dateCreated>",
                             L"<directionality>bidirectional</directionality>", L"source=\"en\""})
        EXPECT_NE(psHeader->find(s), std::wstring::npos) << tToUTF8(s) << "\n" << tToUTF8(*psHeader);
}

namespace
{
// The texts of the node's subtree in document order, each after the name
// of the node holding it.
void TbxTexts(tcNode* pNode, std::wstring& sOut)
{
    // The text of a term does not show up in the result, because it is kept in the Term attribute
    // and not in a text node. For "<tig><term>a</term>x</tig>" the result is "tig:x|". A text goes
    // under the name of its direct parent, which tells a piece in the tig from one in the language
    // section.
    for (tcNode* c : pNode->GetChildren())
    {
        if (c->GetClassType() == NODE_TEXTNODE)
            sOut += std::wstring(pNode->GetElementName()) + L":" + static_cast<tcText*>(c)->GetText() + L"|";
        else if (c->GetElement())
            TbxTexts(c, sOut);
    }
}
}

// Text standing in a concept, a language section or a term section is the
// section's, each piece where it stood; a term's text is the term's alone,
// whatever text stands before or after it, and a term without text stays
// empty.
TEST(TBXImport, ATermsTextIsItsOwnBesideTheTextsOfItsSections)
{
    // The first case has text before an empty term, which must not slip into the term. The second
    // has no tig, so the text belongs to the language section on both sides of the term. In the
    // last case the concept has no text of its own: the blanks between its tags are layout and
    // vanish, but those inside the term belong to the term and stay.
    const struct
    {
        const char* sConcept;
        const wchar_t* sTerms;
        const wchar_t* sTexts;
    } aCases[] = {
        {"<langSet xml:lang='en'>words<tig><term/></tig></langSet>", L"en=;", L"en:words|"},
        {"<langSet xml:lang='en'>words <term>t</term> more</langSet>", L"en=t;", L"en:words |en: more|"},
        {"<langSet xml:lang='en'><tig>before <term>a</term> after</tig></langSet>", L"en=a;",
         L"tig:before |tig: after|"},
        {"x\n <langSet xml:lang='en'>\n <tig><term>a</term></tig>\n </langSet>tail\n", L"en=a;",
         // Inside a concept holding text the blanks of its sections are
         // their layout.
         L"Entry:x\n |en:\n |en:\n |Entry:tail\n|"},
        {"<langSet xml:lang='en'><tig><term>a</term>x</tig><tig><term>b</term></tig></langSet>", L"en=a;en=b;",
         L"tig:x|"},
        {"\n <langSet xml:lang='en'>\n  <tig>\n   <term> a </term>\n  </tig>\n </langSet>\n", L"en= a ;", L""},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sConcept);
        tsTBX t(std::string("<martif type='TBX' xml:lang='en'><text><body><termEntry>") + c.sConcept +
                "</termEntry></body></text></martif>");
        ASSERT_EQ(t.Load(), 0);
        tcEntry* pEntry = t.Entry(0);
        std::wstring sTerms;
        for (tcNode* p : pEntry->GetChildren())
            if (p->GetElement() && p->GetElement()->FindAttributeByName(L"Term"))
                sTerms += std::wstring(p->GetElementName()) + L"=" + t.Term(p) + L";";
        EXPECT_EQ(sTerms, c.sTerms);
        std::wstring sTexts;
        TbxTexts(pEntry, sTexts);
        EXPECT_EQ(sTexts, c.sTexts);
    }
}

// A load the user stops inside a concept keeps the texts of the concepts
// read, each where it stood, and their terms.
TEST(TBXImport, AStoppedLoadKeepsTheTextsOfItsSectionsInPlace)
{
    std::string sFile = "<martif><text><body>";
    // Each concept has a text at four places: c in the entry, l in the language set, b before the
    // term and a after it. Texts are no start tags, so there are still four tags per entry and the
    // load stops at the same place as in the plain cancelling test.
    for (int i = 0; i < 8000; ++i)
        sFile += "<termEntry>c<langSet xml:lang='en'>l<tig>b<term>t" + std::to_string(i) +
                 "</term>a</tig></langSet></termEntry>";
    tsTBX t(sFile + "</body></text></martif>");
    tcTbxProgress progress(false);
    t.io.SetProgressInterface(&progress);
    t.io.m_fnMemoryInUse = []() -> uint64_t { return 0; };
    ASSERT_EQ(t.Load(), 0);
    ASSERT_TRUE(t.HasError(L"user cancellation"));
    ASSERT_EQ(t.Section()->GetNumChildren(), 7500u);
    // The term node is child 1 here, because the text "c" of the entry is child 0.
    EXPECT_EQ(t.Term(t.Entry(7498)->GetChild(1)), L"t7498");
    std::wstring sTexts;
    TbxTexts(t.Entry(7498), sTexts);
    // "b" comes before "a" and both stand under tig, so the text after the term was placed as
    // carefully as the one before it.
    EXPECT_EQ(sTexts, L"Entry:c|en:l|tig:b|tig:a|");
    // The concept the stop came in holds what was read of it.
    sTexts.clear();
    // The stop came at the language set of this entry, so its own text was already there and
    // nothing below it was.
    TbxTexts(t.Entry(7499), sTexts);
    EXPECT_EQ(sTexts, L"Entry:c|");
}

namespace
{
// An entry as the user sees it: its headword, and every node's type, its
// non-empty attributes and its texts, in order.
void TbxDump(tcNode* pNode, std::wstring& sOut)
{
    // A node without an element type adds no name, but its children are still visited and its
    // closing "/" is still written.
    if (tcElement* pType = pNode->GetElement())
    {
        sOut += std::wstring(L"<") + pNode->GetElementName();
        for (unsigned a = 0; a < pType->GetNumAttributes(); ++a)
        {
            tcAttribute* pAttr = pType->GetAttribute(static_cast<int>(a));
            const std::wstring s = pNode->GetAttributeDisplayAsString(pAttr, L",");
            if (!s.empty())
                sOut += std::wstring(L" ") + pAttr->GetName() + L"=" + s;
        }
        sOut += L">";
    }
    for (tcNode* c : pNode->GetChildren())
    {
        if (c->GetClassType() == NODE_TEXTNODE)
            sOut += L"'" + static_cast<tcText*>(c)->GetTextStr() + L"'";
        else
            TbxDump(c, sOut);
    }
    // Marks the end of the node. Without it a child and a following sibling would look the same in
    // the dump.
    sOut += L"/";
}

// Gives one string per entry, starting with the headword in brackets, so that a headword that
// changes on its own shows up even when every node is the same.
std::vector<std::wstring> TbxEntries(tcLanguage* pSection)
{
    std::vector<std::wstring> a;
    for (tcNode* e : pSection->GetChildren())
    {
        std::wstring s = L"[" + static_cast<tcEntry*>(e)->GetLemmaSignL() + L"]";
        TbxDump(e, s);
        a.push_back(s);
    }
    return a;
}
} // namespace

// A TBX file merged into an open termbase adds its concepts and leaves the
// entries already there as they were: a term the user changed, a text the
// user typed into a term, headwords and every other attribute.
TEST(TBXImport, AMergeKeepsTheEntriesAlreadyInTheTermbaseExactly)
{
    tsTBX t(kTBX2);
    ASSERT_EQ(t.Load(), 0);
    ASSERT_EQ(t.Section()->GetNumChildren(), 2u);
    // The user's edits: a term changed and a note typed into another term.
    tcNode* pGerman = nullptr;
    // Takes the first term node of each language, since the entry has two English ones: the note
    // goes to "ball", not to "sphere".
    tcNode* pEnglish = nullptr;
    for (tcNode* c : t.Entry(0)->GetChildren())
        if (c->GetElement() && c->GetElement()->FindAttributeByName(L"Term"))
        {
            if (!pGerman && std::wstring(c->GetElementName()) == L"de")
                pGerman = c;
            if (!pEnglish && std::wstring(c->GetElementName()) == L"en")
                pEnglish = c;
        }
    ASSERT_TRUE(pGerman && pEnglish);
    ASSERT_TRUE(pGerman->SetAttributeDisplayByString(pGerman->GetElement()->FindAttributeByName(L"Term"), L"Fußball",
                                                     true, L","));
    tcText* pNote = static_cast<tcText*>(t.doc.AllocateTextNode());
    pNote->SetText(L"typed note");
    pEnglish->AddChildLast(pNote);
    // Taken after the edits and before the merge, so the comparison would show an edit that the
    // merge undid.
    const std::vector<std::wstring> aBefore = TbxEntries(t.Section());
    // Makes sure the dump shows the changed term; otherwise the comparison after the merge could
    // not notice its loss.
    ASSERT_NE(aBefore[0].find(L"Term=Fußball"), std::wstring::npos) << aBefore[0];
    const tsInterchangeFrame frame = tGetInterchangeFrame(&t.doc);
    ASSERT_NE(frame.Find(g_sFrameHeader), nullptr);

    // The file brings a header of its own, the new language "it", and terms in languages the
    // termbase already has. So the merge has to extend the schema and also use types that exist,
    // two ways in which it could disturb older entries.
    ASSERT_EQ(t.Merge("<?xml version='1.0' encoding='UTF-8'?>\n"
                      "<martif type='TBX' xml:lang='en'>\n"
                      " <martifHeader><fileDesc><sourceDesc><p>Other</p></sourceDesc></fileDesc></martifHeader>\n"
                      " <text><body>\n"
                      " <termEntry id='m1'><langSet xml:lang='en'><tig><term>goal</term></tig></langSet>"
                      "<langSet xml:lang='it'><tig><term>porta</term></tig></langSet></termEntry>\n"
                      " <termEntry id='m2'><langSet xml:lang='de'><tig><term>Tor</term>"
                      "<termNote type='gender'>n</termNote></tig></langSet></termEntry>\n"
                      "</body></text></martif>\n"),
              0);

    const std::vector<std::wstring> aAfter = TbxEntries(t.Section());
    // The new concepts have to come after the old ones: the indexes below the old size are
    // compared with the earlier dumps, those from there on are read as the new entries.
    ASSERT_EQ(aAfter.size(), aBefore.size() + 2);
    for (size_t i = 0; i < aBefore.size(); ++i)
        EXPECT_EQ(aAfter[i], aBefore[i]) << i;
    std::wstring sTerms;
    for (size_t i = aBefore.size(); i < aAfter.size(); ++i)
        for (tcNode* c : t.Entry(static_cast<int>(i))->GetChildren())
            if (c->GetElement() && c->GetElement()->FindAttributeByName(L"Term"))
                sTerms += std::wstring(c->GetElementName()) + L"=" + t.Term(c) + L";";
    EXPECT_EQ(sTerms, L"en=goal;it=porta;de=Tor;");
    // The termbase keeps its own header.
    const tsInterchangeFrame after = tGetInterchangeFrame(&t.doc);
    ASSERT_NE(after.Find(g_sFrameHeader), nullptr);
    // Compares the texts of both frames. The first frame was fetched before the merge, so it still
    // has the header with "Demo" to hold against one with "Other".
    EXPECT_EQ(*after.Find(g_sFrameHeader), *frame.Find(g_sFrameHeader));
}

// A TBX file merged into a termbase made with File > New: each language set
// goes into the termbase's language of its code (a region or letter case
// of the file's code aside), and a language the termbase lacks is added as
// File > New adds one, with the registry's name.
TEST(TBXImport, AMergeIntoANewTermbasePutsTheTermsUnderItsLanguages)
{
    // The merge names the languages it adds by means of this database, so it has to be loaded
    // before the first case runs.
    qtest::tCaptureStdout([] { tInitLanguageDatabase(tFromUTF8(QUARN_BIN_DIR "/LanguageRegistry")); });
    // The frame fills these at start-up.
    tInstallTermbaseLanguageSeams();
    // Each file has one concept in two languages. In the first, EN goes to the termbase's English
    // in spite of its letter case, and DE is not there yet and is added as Deutsch. In the second,
    // en-US goes to the same English with its region ignored, and fr-FR brings in Francais.
    const struct
    {
        const char* sFile;
        std::vector<std::wstring> aTerms; // language element=term, per new entry
        const wchar_t* sAdded;            // the language added to the termbase, named by the registry
    } aCases[] = {
        // TBX-Basic: langSet xml:lang="EN" and "DE".
        {"convert-tbx-basic-back.tbx", {L"English=e-mail;Deutsch=e-mail;"}, L"Deutsch"},
        // TBX v3: langSec xml:lang="en-US" and "fr-FR".
        {"pontoon-tbx3-basic-dca.tbx", {L"English=Sample Term;Francais=Translation;"}, L"Francais"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sFile);
        tApp()->SetNoUserInteraction(true);
        tcDocument doc;
        qtest::MakeNewTermbase(doc, {{L"English", L"en"}, {L"Arabic", L"ar"}, {L"Japanese", L"ja"}}, L"Terms",
                               L"new", false);
        tcDTD* pDTD = doc.GetDTD();
        // Counted before the merge, to show afterwards that the schema has grown.
        const unsigned nTypes = pDTD->GetNumElements();
        CTBXImporter merge;
        merge.m_bLoadAllLanguages = true;
        merge.OpenDatasource(TbxW(std::string(QUARN_TEST_DATA_DIR) + "/tbx/" + c.sFile).c_str());
        merge.AttachDoc(&doc);
        int n = 0;
        wchar_t buf[64] = {0};
        EXPECT_EQ(merge.LoadMerge(n, buf), 0);
        merge.DetachDoc();
        tApp()->SetNoUserInteraction(false);
        std::wstring sErrors;
        for (const std::wstring& e : merge.GetLoadErrors())
            sErrors += e + L"\n";
        // Comparing the joined messages with an empty string, rather than counting them, puts
        // their wording into the output when the test fails.
        EXPECT_EQ(sErrors, L"");
        // No element type of the file's own language codes: only the one
        // added language, as File > New makes it.
        for (const wchar_t* sCode : {L"en", L"EN", L"de", L"DE", L"en-US", L"fr-FR", L"fr"})
            EXPECT_EQ(pDTD->FindElementByName(sCode), nullptr) << tToUTF8(sCode);
        tcElement* pAdded = pDTD->FindElementByName(c.sAdded);
        std::string sTypes;
        for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
            if (tcElement* p = pDTD->GetElement(static_cast<int>(i)))
                sTypes += tToUTF8(p->GetName()) + " ";
        ASSERT_NE(pAdded, nullptr) << sTypes;
        tcSpecialType* pLanguages = doc.FindSpecial(SPECIAL_TERM_LANGUAGE, false);
        ASSERT_NE(pLanguages, nullptr);
        // The termbase starts with English, Arabic and Japanese, and the merge may add exactly one
        // language. The new one has to come last, behind those the user chose.
        EXPECT_EQ(pLanguages->aDesc.size(), 4u);
        EXPECT_EQ(pLanguages->aDesc.back().idElement, pAdded->GetID());
        EXPECT_GE(pDTD->GetNumElements(), nTypes + 1);
        tcLanguage* pSection = doc.GetDictionary()->GetLanguage(0);
        ASSERT_EQ(pSection->GetNumChildren(), c.aTerms.size());
        for (size_t i = 0; i < c.aTerms.size(); ++i)
        {
            tcNode* pEntry = pSection->GetChild(static_cast<int>(i));
            std::wstring sTerms;
            for (tcNode* pChild : pEntry->GetChildren())
                if (pChild->GetElement() && pChild->GetElement()->FindAttributeByName(L"Term"))
                {
                    const std::wstring sTerm = pChild->GetAttributeDisplayAsString(
                        pChild->GetElement()->FindAttributeByName(L"Term"), L",");
                    // An entry may also hold nodes of languages the file has no term for. They are
                    // passed over, so the result names just the languages that got a term.
                    if (!sTerm.empty())
                        sTerms += std::wstring(pChild->GetElementName()) + L"=" + sTerm + L";";
                }
            EXPECT_EQ(sTerms, c.aTerms[i]);
            // The entry holds what the termbase's schema asks for: the
            // preview's check finds no child relation broken.
            std::vector<tcNode*> apNodes{pEntry};
            pEntry->GetAllDescendants(apNodes);
            std::vector<SConstraintViolation> aBroken;
            for (tcNode* p : apNodes)
                tDTDValidate_BrokenConstraint(p, aBroken);
            for (const SConstraintViolation& v : aBroken)
                ADD_FAILURE() << "child relation " << tToUTF8(v.pElement->GetName()) << "->"
                              << tToUTF8(v.pChildElement->GetName());
            // The preview shows the terms.
            tsSectionPreview page;
            // Filled by hand with the document, the section and its node, which stands in for the
            // window that would normally supply them.
            page.Section.pDoc = &doc;
            page.Section.pLanguage = pSection;
            page.pSectionNode = pSection;
            page.bTermDocument = true;
            const std::wstring sHTML = tGetEntryHTML(page, pEntry, true);
            // Takes the terms out of the expected string. In "English=e-mail;" the "=" is at 7 and
            // the ";" at 14, so 14 - 7 - 1 = 6 characters from position 8 give "e-mail". The step
            // in the loop head moves past the "=" just found, so that the next search reaches the
            // following pair.
            for (size_t at = 0; (at = c.aTerms[i].find(L'=', at)) != std::wstring::npos; ++at)
            {
                const std::wstring sTerm = c.aTerms[i].substr(at + 1, c.aTerms[i].find(L';', at) - at - 1);
                EXPECT_NE(sHTML.find(sTerm), std::wstring::npos) << tToUTF8(sTerm) << "\n" << tToUTF8(sHTML);
            }
            // The preview writes this wording into the page when a child relation is broken, so
            // the rendered entry has to be free of it as well.
            EXPECT_EQ(sHTML.find(L"CHILD RELATION"), std::wstring::npos) << tToUTF8(sHTML);
        }
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
}

// A merge of a file that cannot be read whole adds none of its concepts,
// not even those before the damage, and says why.
TEST(TBXImport, ARefusedMergeLeavesTheTermbaseAsItWas)
{
    // In the first case a sound concept stands before the damaged one, and it must not be added
    // either. The second file is well-formed but has a single language set and that one names no
    // language, so there is nothing the merge could place.
    const struct
    {
        const char* sBody;
        const wchar_t* sError;
    } aCases[] = {
        {"<termEntry><langSet xml:lang='en'><tig><term>kept</term></tig></langSet></termEntry>"
         "<termEntry><langSet xml:lang='en'><tig><term>broken</tig></langSet></termEntry>",
         L"none of its concepts were added"},
        {"<termEntry><langSet><tig><term>nameless</term></tig></langSet></termEntry>", L"names its language"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sBody);
        tsTBX t(kTBX2);
        ASSERT_EQ(t.Load(), 0);
        // Dumps the whole section, so the comparison after the failed merge covers changed entries
        // as well as added ones.
        const std::vector<std::wstring> aBefore = TbxEntries(t.Section());
        std::vector<std::wstring> asErrors;
        EXPECT_EQ(t.Merge(std::string("<martif type='TBX' xml:lang='en'><text><body>") + c.sBody +
                              "</body></text></martif>",
                          &asErrors),
                  -1);
        EXPECT_EQ(TbxEntries(t.Section()), aBefore);
        ASSERT_FALSE(asErrors.empty());
        // The reason has to be the last message, behind anything the parser reported before it.
        EXPECT_NE(asErrors.back().find(c.sError), std::wstring::npos) << asErrors.back();
    }
}
