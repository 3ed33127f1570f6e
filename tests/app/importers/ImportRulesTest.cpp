// The rule-driven importer: its window and screen layout, rule sets kept in
// the document, the parse grammar (a table of rule sets and texts), the last
// resort pass, bad rules that leave entries alone, the text stages over a
// folder of files, and the Lua stage behind the document-trust gate.
#include "importers/ImportRules.h"
#include "lua/vkLuaOwnership.h"

#include "foundation/vkPrompt.h"
#include "model/vkIDAssigner.h"
#include "foundation/vkAppContext.h"
#include "model/vkDTD.h"
#include "model/vkDeletionHook.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "scripting/vkScriptTrust.h"

#include "vkCaptureStdout.h"
#include "vkEnglishCatalogue.h"
#include "vkTestSchema.h"
#include "vkScreenshot.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using qtest::tCaptureStdout;

namespace
{
// Turns wide text into UTF-8 so that the checks can compare and print it. The bytes are copied
// into the result before the temporary buffer goes.
std::string XU(const std::wstring& s) { return wxString(s).utf8_str().data(); }

// Element names with their non-empty attributes and, in quotes, texts.
std::string XDump(tcNode* p)
{
    // A node without an element is a text and ends the recursion. An element writes its name, its
    // attributes and then its children in brackets, so two sense nodes give Entry(sense def=one
    // sense def=two).
    if (!p->GetElement())
    {
        tcText* pText = dynamic_cast<tcText*>(p);
        return "'" + (pText ? XU(pText->GetText()) : std::string("?")) + "'";
    }
    std::string s = XU(p->GetElement()->GetName());
    for (unsigned i = 0; i < p->GetElement()->GetNumAttributes(); ++i)
    {
        tcAttribute* a = p->GetElement()->GetAttribute(static_cast<int>(i));
        const std::wstring sName = a->GetName();
        // These two hold the raw input that the entry was made from. Left in, they would show up
        // in every expected tree.
        if (sName == L"SourceInput" || sName == L"SourceLetter")
            continue;
        // Empty values are left out, so the dump does not tell an attribute set to nothing from
        // one never set.
        const std::wstring v = p->GetAttributeDisplayAsString(a, nullptr);
        if (!v.empty())
            s += " " + XU(sName) + "=" + XU(v);
    }
    if (p->GetNumChildren())
    {
        s += "(";
        for (unsigned i = 0; i < p->GetNumChildren(); ++i)
            s += (i ? " " : "") + XDump(p->GetChild(static_cast<int>(i)));
        s += ")";
    }
    return s;
}

class Xpressive : public ::testing::Test
{
protected:
    // The schema comes first, then the dictionary and its one section, and the importer last, when
    // the document is already the application's current one.
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "needs a display";
        qtest::LoadEnglishCatalogueOnce();
        doc.CreateDoc(L"Xpr");
        tcDTD& dtd = *doc.GetDTD();
        using qtest::AddAttr;
        using qtest::AddType;
        tcElement* pDict = AddType(dtd, L"Dictionary", 1, NODE_DICTIONARY);
        AddAttr(pDict, 1, ATTR_CDATA, L"Title");
        tcElement* pLang = AddType(dtd, L"Language", 2, NODE_SECTION);
        AddAttr(pLang, 1, ATTR_CDATA, L"Name");
        // AddRaw allocates its entries by this number 4, and the dictionary is allocated by its
        // number 1, so the numbers here and there must agree.
        pEntryType = AddType(dtd, L"Entry", 4, NODE_ENTRY);
        AddAttr(pEntryType, 1, ATTR_CDATA, L"LemmaSign");
        pDict->AddChildElement(pLang, CHILD_ZEROORMORE, 0);
        pLang->AddChildElement(pEntryType, CHILD_ZEROORMORE, 0);
        doc.AddStyleSet(new tcStyles(L"Styles"));
        doc.SetupDefaultSorting();
        pRoot = static_cast<tcDictionary*>(doc.AllocateElementByID(1, true, false));
        doc.SetDictionary(pRoot);
        pSection = pRoot->AddLanguage(L"Only", 0);
        g_App.AppSetDoc(&doc);
        g_App.nSelectedSection = -1;
        // Each prompt gets its own default answer, and its text is kept for the checks.
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring&, long, int nDefault) {
            aTold.push_back(sText);
            return nDefault;
        });
        Init_Xpressive();
        pImp = g_pXpressiveImporter;
    }
    // The importer goes first, while its document still exists, and the pumped events let its
    // windows finish closing. The application lets go of the document before that is deleted.
    void TearDown() override
    {
        if (!qtest::HaveGui())
            return;
        Done_Xpressive();
        qtest::PumpEvents(50);
        tPromptSetAnswerer(nullptr);
        g_App.AppSetDoc(nullptr);
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    // Makes an entry with the same two attributes that the segment stage fills, so the parse tests
    // need no files and no earlier stage.
    tcEntry* AddRaw(const wchar_t* sInput, const wchar_t* sLetter = L"")
    {
        tcAttribute* pIn = tCreateAttribute(&doc, pEntryType, L"SourceInput", ATTRDEF_IMPLIED, ATTR_CDATA, false, 0);
        tcAttribute* pL = tCreateAttribute(&doc, pEntryType, L"SourceLetter", ATTRDEF_IMPLIED, ATTR_CDATA, false, 0);
        tcEntry* p = static_cast<tcEntry*>(doc.AllocateElementByID(4, true, false));
        p->SetAttributeS(pIn, sInput);
        p->SetAttributeS(pL, sLetter);
        pSection->InsertEntry(p);
        return p;
    }
    // The rules go in through the editor, as a user would type them, and the handler is called
    // directly. What it prints comes back as the log; its messages land in aTold.
    std::string Parse(const wchar_t* sRules)
    {
        pImp->m_pParseEditor->SetText(sRules);
        tcXpressiveImporter* p = pImp;
        return tCaptureStdout([p] {
            wxCommandEvent e;
            p->OnDoParse(e);
        });
    }
    // Runs one button's handler without a click and returns what it printed.
    std::string Press(void (tcXpressiveImporter::*fn)(wxCommandEvent&))
    {
        // The importer, not the fixture, goes into the closure: the
        // compiler's vptr check takes a captured this for the closure's.
        tcXpressiveImporter* p = pImp;
        return tCaptureStdout([p, fn] {
            wxCommandEvent e;
            (p->*fn)(e);
        });
    }

    tcDocument doc;
    tcDictionary* pRoot = nullptr;
    tcLanguage* pSection = nullptr;
    tcElement* pEntryType = nullptr;
    // Not owned here: it is the importer's global pointer, good from Init_Xpressive until
    // Done_Xpressive.
    tcXpressiveImporter* pImp = nullptr;
    std::vector<std::wstring> aTold;
};
}

TEST(XpressiveLayout, TheWindowsAreArrangedAroundTheImporterAsTheScreenAllows)
{
    // W and H are the importer's size, SW and SH the screen's. Both columns end level: 240 + 540
    // and 380 + 400 are 780, and in the last row 300 + 730 and 630 + 400 are 1030. On the 800 by
    // 600 screen they still end at 780 down and 300 + 724 = 1024 across, so the layout stops
    // shrinking before the screen does.
    struct tsCase
    {
        int W, H, SW, SH;
        wxRect main, left, right;
    } aCases[] = {
        {300, 240, 1280, 800, {300, 0, 980, 380}, {0, 240, 300, 540}, {300, 380, 980, 400}},
        {300, 240, 800, 600, {300, 0, 724, 380}, {0, 240, 300, 540}, {300, 380, 724, 400}},
        {320, 300, 1920, 1080, {320, 0, 1600, 630}, {0, 300, 320, 730}, {320, 630, 1600, 400}},
    };
    for (const tsCase& c : aCases)
    {
        const tsXpressiveLayout l = tXpressiveLayout(c.W, c.H, c.SW, c.SH);
        EXPECT_EQ(c.main, l.main) << c.SW << "x" << c.SH;
        EXPECT_EQ(c.left, l.left) << c.SW << "x" << c.SH;
        EXPECT_EQ(c.right, l.right) << c.SW << "x" << c.SH;
    }
}

TEST_F(Xpressive, TheWindowHasElevenRowsAndOpensOnceWithItsTwoEditors)
{
    ASSERT_NE(nullptr, pImp);
    EXPECT_EQ(L"Generic Xpressive based importer", pImp->GetTitle());
    EXPECT_EQ(11u, pImp->GetSizer()->GetChildren().GetCount());
    int nButtons = 0;
    for (wxWindow* p : pImp->GetChildren())
        nButtons += dynamic_cast<wxButton*>(p) ? 1 : 0;
    // Counts only the buttons that are direct children of the window, so a button added to it, or
    // moved into a panel, changes this number.
    EXPECT_EQ(19, nButtons);
    EXPECT_TRUE(pImp->m_pPreProcessEditor->IsShown());
    EXPECT_TRUE(pImp->m_pSegmentEditor->IsShown());
    EXPECT_FALSE(pImp->m_pParseEditor->IsShown());
    EXPECT_FALSE(pImp->m_pRegexTester->IsShown());
    EXPECT_EQ(L"", pImp->m_pParseEditor->GetText());
    // A second start must keep the window that is there and not put another in its place.
    Init_Xpressive();
    EXPECT_EQ(pImp, g_pXpressiveImporter);
    const wxRect screen = wxDisplay(0u).GetGeometry();
    // The expected places come from the function tested above, fed with the window's real size, so
    // the check does not depend on one screen size or font.
    const tsXpressiveLayout l = tXpressiveLayout(std::max(pImp->GetSize().GetWidth(), 300),
                                                 std::max(pImp->GetSize().GetHeight(), 240), screen.GetWidth(),
                                                 screen.GetHeight());
    // The window system moves windows in its own time, so the places on screen are read only after
    // events have been handled.
    qtest::PumpEvents(300);
    EXPECT_EQ(l.left, pImp->m_pPreProcessEditor->GetScreenRect());
    EXPECT_EQ(l.right, pImp->m_pSegmentEditor->GetScreenRect());
    // The editor's one control fills it.
    EXPECT_GE(pImp->m_pPreProcessEditor->m_pText->GetSize().GetHeight(),
              pImp->m_pPreProcessEditor->GetClientSize().GetHeight() - 2);
    wxCommandEvent e;
    // The parse editor takes the segment editor's turn: showing the one hides the other.
    pImp->OnSelectParse(e);
    EXPECT_TRUE(pImp->m_pParseEditor->IsShown());
    EXPECT_FALSE(pImp->m_pSegmentEditor->IsShown());
    pImp->OnRegexTester(e);
    pImp->Raise();
    qtest::PumpEvents(1500);
    // The picture is taken only if the variable names a folder; the checks do not need it.
    if (const char* sShot = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sShot) + "/xpressive-importer.png").c_str());
    // The tester's panes share its height.
    EXPECT_NEAR(pImp->m_pRegexTester->m_pUpperText->GetSize().GetHeight(),
                pImp->m_pRegexTester->m_pLowerText->GetSize().GetHeight(), 1);
    pImp->m_pRegexTester->m_pUpperText->SetText(L"a+");
    // Typing a pattern alone fills nothing in below.
    EXPECT_EQ(L"", pImp->m_pRegexTester->m_pLowerText->GetText());
    for (auto fn : {&tcXpressiveImporter::OnDoMark, &tcXpressiveImporter::OnDoNextMark})
        Press(fn);
    EXPECT_EQ((std::vector<std::wstring>{L"implementme", L"implementme"}), aTold);
}

TEST_F(Xpressive, RuleSetsAreSavedInTheDocumentAndLoadedBack)
{
    // With nothing saved yet, loading stops at the first missing set: one message about the
    // pre-process rules, not one for each of the sets.
    Press(&tcXpressiveImporter::OnLoad);
    ASSERT_EQ(1u, aTold.size());
    EXPECT_EQ(L"Document does not contain any pre-process rules", aTold[0]);
    pImp->m_pPreProcessEditor->SetText(L"a->b");
    pImp->m_pPostProcessEditor->SetText(L"c->d");
    pImp->m_pPostProcessLuaEditor->SetText(L"function main() end");
    pImp->m_pSegmentEditor->SetText(L"^[^\\n]*\\n");
    pImp->m_pParseEditor->SetText(L"text:w=\\w+\nentry:e=(?$w)");
    pImp->m_pInputFilesCtrl->SetValue(L"/data/in/*.*");
    Press(&tcXpressiveImporter::OnSave);
    // The rules are kept as attributes of the dictionary's element type. SetUp gave it only a
    // Title, so saving has to add the attributes to the schema itself, as optional text.
    tcElement* pRootType = pRoot->GetElement();
    for (const wchar_t* s :
         {L"PreProcessRules", L"PostProcessRules", L"PostProcessLua", L"ParseRules", L"SegmentRules", L"InputFiles"})
    {
        tcAttribute* a = pRootType->FindAttributeByName(s);
        ASSERT_NE(nullptr, a) << XU(s);
        EXPECT_EQ(ATTR_CDATA, a->GetType());
        EXPECT_EQ(ATTRDEF_IMPLIED, a->GetDefaultType());
    }
    // Emptied before loading, so that whatever the editors show afterwards can only have come from
    // the document.
    for (tcSTCDialog* p : {pImp->m_pPreProcessEditor, pImp->m_pPostProcessEditor, pImp->m_pPostProcessLuaEditor,
                           pImp->m_pSegmentEditor, pImp->m_pParseEditor})
        p->SetText(L"");
    pImp->m_pInputFilesCtrl->SetValue(L"");
    aTold.clear();
    Press(&tcXpressiveImporter::OnLoad);
    EXPECT_TRUE(aTold.empty());
    EXPECT_EQ(L"a->b", pImp->m_pPreProcessEditor->GetText());
    EXPECT_EQ(L"c->d", pImp->m_pPostProcessEditor->GetText());
    EXPECT_EQ(L"function main() end", pImp->m_pPostProcessLuaEditor->GetText());
    EXPECT_EQ(L"text:w=\\w+\nentry:e=(?$w)", pImp->m_pParseEditor->GetText());
    EXPECT_EQ(L"/data/in/*.*", pImp->m_pInputFilesCtrl->GetValue());
    // Loading has to fill this member as well as the text box, because the text stages take their
    // file pattern from the member.
    EXPECT_EQ(L"/data/in/*.*", pImp->m_sInputFiles);
}

TEST_F(Xpressive, TheGrammarBuildsEachEntrysTree)
{
    // A rule is type:name=regex, and (?$name) puts an earlier rule in its place. For "one;two" the
    // entry rule takes one sense, then a semicolon and another, giving two nodes. An entry rule
    // has to fit the whole text: "abc def" is not one word, so its entry stays bare. If the first
    // entry rule does not fit, the next is tried, as "ba" shows with e2.
    struct tsCase
    {
        const wchar_t* sRules;
        const wchar_t* sInput;
        const char* sTree;
        // Null where a case does not check the closing message.
        const char* sStats;
    } aCases[] = {
        {L"text:w=\\w+\nentry:e=(?$w)", L"abc", "Entry('abc')", "Matched [3] of [3] chars [100]percent"},
        {L"text:w=\\w+\nentry:e=(?$w)", L"abc def", "Entry", "Matched [7] of [7] chars [100]percent"},
        {L"node:sense=(?$def)\nattr:def=[^;]+\nentry:e=(?$sense)(;(?$sense))*", L"one;two",
         "Entry(sense def=one sense def=two)", nullptr},
        {L"# a comment\n\nregex:num=[0-9]+\nattr:n=(?$num)\nentry:e=x(?$n)", L"x42", "Entry n=42", nullptr},
        {L"text:a=a\nentry:e=(?$a)\nentry:e2=b(?$a)", L"ba", "Entry('a')", nullptr},
        {L"attr:empty=x*\nentry:e=(?$empty)y", L"y", "Entry", nullptr},
        {L"text:l=(?$FirstLSLETTER)\nentry:e=(?$l)b", L"Ab", "Entry('A')", nullptr},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(XU(c.sRules));
        // Empties the section first, so that the parse and its character count cover this case's
        // one entry only.
        while (pSection->GetNumEntries())
            doc.DeleteTreeFromDoc(pSection->GetEntry(0));
        // The letter given is a small a, yet the last case expects it to match the capital in
        // "Ab": the letter rule takes either case.
        tcEntry* p = AddRaw(c.sInput, L"a");
        aTold.clear();
        const std::string sLog = Parse(c.sRules);
        EXPECT_EQ(c.sTree, XDump(p));
        ASSERT_FALSE(aTold.empty());
        if (c.sStats)
        {
            EXPECT_EQ(c.sStats, XU(aTold.back()));
        }
        EXPECT_NE(std::string::npos, sLog.find("Xpr:Rule: ")) << sLog;
    }
    // Parsing again replaces the earlier tree.
    tcEntry* p = pSection->GetEntry(0);
    // The last case once more on the same entry. A parse that added to the old tree would leave
    // two texts under it.
    Parse(L"text:l=(?$FirstLSLETTER)\nentry:e=(?$l)b");
    EXPECT_EQ("Entry('A')", XDump(p));
    // The letter goes into a bracket expression escaped.
    for (const wchar_t* sLetter : {L"]", L"\\", L"^"})
    {
        // Unescaped, a closing bracket would end the expression early, a backslash would swallow
        // the bracket that ends it, and a leading caret would turn it into its opposite.
        tcEntry* pOdd = AddRaw((std::wstring(sLetter) + L"b").c_str(), sLetter);
        Parse(L"text:l=(?$FirstLSLETTER)\nentry:e=(?$l)b");
        EXPECT_EQ("Entry('" + XU(sLetter) + "')", XDump(pOdd)) << XU(sLetter);
        // Removed so that the next letter's parse does not take this entry up again.
        doc.DeleteTreeFromDoc(pOdd);
    }
}

TEST_F(Xpressive, ABadRuleLeavesTheEntriesAsTheyWere)
{
    tcEntry* p = AddRaw(L"abc");
    // Builds a tree first, so that there is something a failed parse could lose.
    Parse(L"text:w=\\w+\nentry:e=(?$w)");
    ASSERT_EQ("Entry('abc')", XDump(p));
    // Each set has one thing wrong, and that alone stops the whole parse, even where a sound entry
    // rule follows. The last message shows the pattern as it was compiled: a regex rule gets its
    // name put in front, so [a became (?$r=)[a.
    struct tsCase
    {
        const wchar_t* sRules;
        const char* sMessage;
    } aCases[] = {
        {L"text:abc", "Invalid parser rule [text:abc] should be of form attr:name=regex or node:name=regex"},
        {L"w=abc", "No type specified for regex [w=abc], should be of form  attr:name; node:name; text:name; "
                   "entry:name; regex:name"},
        {L"word:w=abc", "Invalid rules type [word], should be one of attr, node, text, entry, regex"},
        {L"text:w=(ab\nentry:e=(?$w)", "Invalid regexp [(ab]"},
        {L"regex:r=[a\nentry:e=x", "Invalid regexp [(?$r=)[a]"},
    };
    for (const tsCase& c : aCases)
    {
        aTold.clear();
        Parse(c.sRules);
        // Exactly one message: the first bad rule ends the work and nothing after it is reported.
        ASSERT_EQ(1u, aTold.size()) << XU(c.sRules);
        EXPECT_EQ(c.sMessage, XU(aTold[0]));
        EXPECT_EQ("Entry('abc')", XDump(p)) << XU(c.sRules);
    }
}

TEST_F(Xpressive, TheLastResortRuleParsesWhatTheGrammarSetAside)
{
    // The element type has to exist under Entry before the rules name it. The element is Unparsed
    // and its attribute unparsed; the rules below tell the two apart by that capital.
    tcElement* pUnparsed = tEnsureElementExists(&doc, L"Unparsed", pEntryType, false, CHILD_ZEROORMORE);
    tCreateAttribute(&doc, pUnparsed, L"unparsed", ATTRDEF_IMPLIED, ATTR_CDATA, false, 0);
    // The entry rule sets the whole text aside in an Unparsed node, and LastResort then goes over
    // what was set aside. The expected trees have texts in place of the unparsed attribute, for
    // the words without digits as well as for the number.
    const wchar_t* sRules = L"attr:unparsed=.*\n"
                            L"node:Unparsed=(?$unparsed)\n"
                            L"text:digits=[0-9]+\n"
                            L"regex:LastResort=(?$digits)\n"
                            L"entry:e=(?$Unparsed)";
    // A text that the last resort matches, one it does not, one of a single blank and one with
    // nothing in it.
    tcEntry* pDigits = AddRaw(L"123");
    tcEntry* pWords = AddRaw(L"no digits");
    tcEntry* pBlank = AddRaw(L" ");
    tcEntry* pEmpty = AddRaw(L"");
    // Each node the last resort takes out must be freed, not left detached.
    static std::set<const void*> s_setRemoved, s_setDeleted;
    // The sets are static so that the handlers can reach them without capturing anything. They
    // therefore outlive the test and must be emptied before a repeated run.
    s_setRemoved.clear();
    s_setDeleted.clear();
    int nContext = 0;
    // The address of nContext serves only as the key by which this handler is taken off again.
    Evt_NodeRemoved.AddHandler(&nContext, [](tcEvent*, void*, void*, void* pChild) { s_setRemoved.insert(pChild); });
    // This takes the place of the usual hook, so it passes each object on to Lua's bookkeeping
    // itself. Once the parse is over, tLuaInstallOwnership puts the usual one back.
    tSetModelObjectDeletedHook([](const void* p) {
        s_setDeleted.insert(p);
        tLuaForgetObject(p);
    });
    Parse(sRules);
    tLuaInstallOwnership();
    Evt_NodeRemoved.RemoveHandler(&nContext);
    EXPECT_EQ("Entry(Unparsed('123'))", XDump(pDigits));
    EXPECT_EQ("Entry(Unparsed('no digits'))", XDump(pWords));
    EXPECT_EQ("Entry", XDump(pBlank));
    EXPECT_EQ("Entry", XDump(pEmpty));
    // Without this, the loop below would pass even if nothing had been removed at all.
    EXPECT_GE(s_setRemoved.size(), 2u);
    // The nodes may be gone by now, so their addresses are only compared and never followed.
    for (const void* p : s_setRemoved)
        EXPECT_TRUE(s_setDeleted.count(p)) << "a removed node was never deleted";
    ASSERT_FALSE(aTold.empty());
    // Text under "Unparsed" counts as unparsed, also what the rule matched.
    EXPECT_EQ("Matched [1] of [13] chars [7]percent", XU(aTold.back()));
}

TEST_F(Xpressive, TheTextStagesTurnAFolderIntoParsedEntries)
{
    const std::string sDir = qtest::MakeTempDir("xpr");
    qtest::WriteFile(sDir + "/b.txt", "Colour one\nColour two\n");
    qtest::WriteFile(sDir + "/A.txt", "alpha\n");
    qtest::WriteFile(sDir + "/c.txt", "gamma\ndelta");
    const std::wstring sPattern = wxString::FromUTF8((sDir + "/*.txt").c_str()).ToStdWstring();
    // The stages read the members, so the test sets these directly and leaves the editors out of
    // it.
    pImp->m_sInputFiles = sPattern;

    // Pre-processing ignores case; a second run does not take its outputs.
    pImp->m_sPreProcessRules = L"# comment\n\ncolour->color";
    Press(&tcXpressiveImporter::OnDoPreprocess);
    // The result goes into a new file beside the source, under its name with .preprocessed added.
    // The segment stage below reads these files: its pieces say color, not Colour.
    EXPECT_EQ("color one\ncolor two\n", qtest::ReadFile(sDir + "/b.txt.preprocessed"));
    Press(&tcXpressiveImporter::OnDoPreprocess);
    EXPECT_EQ("", qtest::ReadFile(sDir + "/b.txt.preprocessed.preprocessed"));
    pImp->m_sPreProcessRules = L"abc";
    aTold.clear();
    Press(&tcXpressiveImporter::OnDoPreprocess);
    ASSERT_EQ(1u, aTold.size());
    EXPECT_EQ(L"Invalid pre-process rule [abc] should be of form search->replace", aTold[0]);

    // Segmenting: one entry per line, files by character code; the last
    // line of c.txt has no line end and is reported.
    tcEntry* pOld = AddRaw(L"old");
    (void)pOld;
    // Moves the counter far ahead, so that an ID handed out from the start again would show as one
    // below 20000.
    doc.GetIDAssigner()->m_nNextID = 20000;
    pImp->m_sSegmentRules = L"^[^\\n]*\\n";
    aTold.clear();
    const std::string sLog = Press(&tcXpressiveImporter::OnDoSegment);
    // One piece from A.txt, two from b.txt and one from c.txt. The entry added by hand is gone,
    // since segmenting replaces what the section held.
    ASSERT_EQ(4, pSection->GetNumEntries());
    std::vector<std::string> aPieces;
    for (int i = 0; i < pSection->GetNumEntries(); ++i)
    {
        tcEntry* p = pSection->GetEntry(i);
        // The letter comes from the file's name and not from its text: the lines of b.txt start
        // with a c but are filed under b.
        aPieces.push_back(XU(p->GetAttributeDisplayAsString(pEntryType->FindAttributeByName(L"SourceLetter"), nullptr)) +
                          ":" +
                          XU(p->GetAttributeDisplayAsString(pEntryType->FindAttributeByName(L"SourceInput"), nullptr)));
        EXPECT_GE(p->GetID(), 20000u) << "IDs never go back";
    }
    EXPECT_EQ((std::vector<std::string>{"A:alpha\n", "b:color one\n", "b:color two\n", "c:gamma\n"}), aPieces);
    EXPECT_NE(std::string::npos, sLog.find("Error (match not found) segmenting file")) << sLog;
    ASSERT_EQ(1u, aTold.size());

    // A pattern that does not compile, or one that matches nothing, leaves
    // the section alone and does not loop.
    pImp->m_sSegmentRules = L"(";
    // The pattern is turned down before the old entries are dropped, so all four are still there.
    Press(&tcXpressiveImporter::OnDoSegment);
    EXPECT_EQ(4, pSection->GetNumEntries());
    // This one compiles, so the old entries do go. It matches only empty stretches of these texts,
    // and those make no entries, which leaves the section at 0.
    pImp->m_sSegmentRules = L"x*";
    Press(&tcXpressiveImporter::OnDoSegment);
    EXPECT_EQ(0, pSection->GetNumEntries());
    // Fills the section again, as parsing needs the four entries.
    pImp->m_sSegmentRules = L"^[^\\n]*\\n";
    Press(&tcXpressiveImporter::OnDoSegment);
    ASSERT_EQ(4, pSection->GetNumEntries());

    // Parsing, then post-processing that respects case.
    Parse(L"text:line=[^\\n]+\nentry:e=(?$line)\\n");
    EXPECT_EQ("Entry('color one')", XDump(pSection->GetEntry(1)));
    pImp->m_sPostProcessRules = L"color->Colour\nColor->none";
    Press(&tcXpressiveImporter::OnDoPostprocess);
    // The replacement reaches into the texts of the parsed tree, not just the raw input.
    EXPECT_EQ("Entry('Colour one')", XDump(pSection->GetEntry(1)));
    EXPECT_EQ("Entry('alpha')", XDump(pSection->GetEntry(0)));
}

TEST_F(Xpressive, EachPieceIsWhatTheSegmentRuleMatchedAndSkippedTextIsNamed)
{
    // A record is its \lx line and every line up to the next \lx.
    const std::wstring sRecordRule = L"\\\\lx [^\\n]*(?:\\n(?!\\\\lx )[^\\n]*)*";
    // The rule takes a line end only if no \lx follows it. After "first gloss" the first line end
    // is taken and the second, right before \lx two, is not, so the piece ends with one. With CRLF
    // the same step leaves a lone \r at the end. Line ends passed over between pieces are not
    // reported, but "header line" is.
    struct
    {
        const char* sName;
        std::string sFile;
        std::vector<std::string> aPieces;
        std::string sSkipped; // what the message names; empty: nothing left out
    } aCases[] = {
        {"after a blank line", "\n\n\\lx one\n\\ge first gloss\n\n\\lx two\n\\ge second gloss\n",
         {"\\lx one\n\\ge first gloss\n", "\\lx two\n\\ge second gloss\n"}, ""},
        {"accented glosses, CRLF", "\r\n\\lx caf\xC3\xA9\r\n\\ge coffee\r\n\r\n\\lx th\xC3\xA9\r\n\\ge tea",
         {"\\lx caf\xC3\xA9\r\n\\ge coffee\r\n\r", "\\lx th\xC3\xA9\r\n\\ge tea"}, ""},
        {"text before the records", "header line\n\\lx one\n\\ge a\n\\lx two\n",
         {"\\lx one\n\\ge a", "\\lx two\n"}, "line 1, column 1: \"header line\""},
    };
    const std::string sDir = qtest::MakeTempDir("xprseg");
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        // The first four letters of the case's name make the file name (afte, acce, text), so each
        // case gets a file of its own.
        const std::string sBase = sDir + "/" + std::string(c.sName).substr(0, 4) + ".txt";
        // Written straight under the name that pre-processing would have given it. The plain .txt
        // file is never made, and segmenting has to manage without it.
        qtest::WriteFile(sBase + ".preprocessed", c.sFile);
        pImp->m_sInputFiles = wxString::FromUTF8(sBase.c_str()).ToStdWstring();
        pImp->m_sSegmentRules = sRecordRule;
        aTold.clear();
        Press(&tcXpressiveImporter::OnDoSegment);
        // Each run replaces the section's entries, so only the pieces of the current case are
        // collected.
        std::vector<std::string> aPieces;
        for (int i = 0; i < pSection->GetNumEntries(); ++i)
            aPieces.push_back(XU(pSection->GetEntry(i)->GetAttributeDisplayAsString(
                pEntryType->FindAttributeByName(L"SourceInput"), nullptr)));
        EXPECT_EQ(c.aPieces, aPieces);
        if (c.sSkipped.empty())
            EXPECT_TRUE(aTold.empty()) << (aTold.empty() ? "" : XU(aTold[0]));
        else
        {
            ASSERT_EQ(1u, aTold.size());
            EXPECT_NE(std::string::npos, XU(aTold[0]).find(c.sSkipped)) << XU(aTold[0]);
        }
    }
}

TEST_F(Xpressive, ThePostProcessLuaRunsOnlyForATrustedDocument)
{
    // Clears earlier decisions and the answerer, so the first run below has nobody to say yes and
    // must be turned down.
    tScriptTrustReset();
    // The script does nothing but fail with the word "ran", so the log tells whether main was
    // reached.
    pImp->m_sPostProcessLua = L"function main() error('ran') end";
    std::string sLog = Press(&tcXpressiveImporter::OnDoPostprocessLua);
    EXPECT_NE(std::string::npos, sLog.find("The post-process Lua script was not run")) << sLog;
    EXPECT_EQ(std::string::npos, sLog.find("ran'")) << sLog;
    int nAsked = 0;
    // Says yes, and checks that the question names this document and this kind of script.
    tScriptTrustSetAnswerer([&](tcDocument* pDoc, const std::wstring& sKind, const std::wstring&) {
        ++nAsked;
        EXPECT_EQ(&doc, pDoc);
        EXPECT_EQ(L"Xpressive/PostProcessLua", sKind);
        return true;
    });
    sLog = Press(&tcXpressiveImporter::OnDoPostprocessLua);
    // Done before the checks, because the answerer refers to this test's local variables and its
    // yes must not carry over to another test.
    tScriptTrustReset();
    // One run asks one question.
    EXPECT_EQ(1, nAsked);
    EXPECT_EQ(std::string::npos, sLog.find("was not run")) << sLog;
    // The script's own error in the log is the proof that it was started this time.
    EXPECT_NE(std::string::npos, sLog.find("ran")) << sLog;
}
