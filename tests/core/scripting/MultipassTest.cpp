/*
 * Drives the conversion that takes an entry as XML through a folder's regular expressions,
 * stylesheets and Lua scripts and adds the result as a ConvertedEntry child. The fixture supplies
 * a small document whose structure allows that element, a temporary script folder and prepared
 * answers for the dialogs. File fills the folder; ConfigureAndRun answers the folder question,
 * configures, runs and returns the log. The tests then compare the tree as text, the warnings and
 * the change marks. Run keeps the order of calls: Begin, then for each entry the pre-step, its
 * passes and the post-step, and Finish at the end.
 */
#include "ScriptTestSupport.h"

#include "foundation/vkExternalTools.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkProperties.h"
#include "foundation/vkUtils.h"
#include "io/vkCheckout.h"
#include "foundation/vkLocalisation.h"
#include "scripting/vkLua.h"
#include "model/vkLuaCurrent.h"
#include "scripting/vkMultipass.h"
#include "vkTestSupport.h"

extern "C" {
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
}

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace qscript;

namespace
{
bool HasWarning(const std::string& sLog, const std::string& sText)
{
    // Compares whole messages, so a text that is merely part of a longer warning doesn't count.
    for (const std::string& s : VisibleWarnings(sLog))
        if (s == sText)
            return true;
    return false;
}

// Copies the entry and appends sTag to the Gloss of every Sense, so each
// pass leaves its trace.
std::string GlossSheet(const std::string& sTag)
{
    // The first template copies everything as it is. The Sense template copies the attributes and
    // then writes Gloss again, which replaces the copied one, as XSLT lets a later attribute of
    // the same name win. A missing Gloss reads as empty, so sheets tagged 1 and 2 in turn give "1"
    // and then "12". Attributes must be written before child nodes, hence the order.
    return "<?xml version=\"1.0\"?>\n"
           "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
           "<xsl:template match=\"@*|node()\"><xsl:copy><xsl:apply-templates select=\"@*|node()\"/></xsl:copy>"
           "</xsl:template>\n"
           "<xsl:template match=\"Sense\"><xsl:copy><xsl:apply-templates select=\"@*\"/>"
           "<xsl:attribute name=\"Gloss\"><xsl:value-of select=\"@Gloss\"/>" +
           sTag +
           "</xsl:attribute><xsl:apply-templates select=\"node()\"/></xsl:copy></xsl:template>\n"
           "</xsl:stylesheet>\n";
}

// The template and stylesheet elements are never closed, so the sheet isn't well-formed XML and
// fails before it can transform anything.
const char kBrokenSheet[] = "<?xml version=\"1.0\"?>\n<xsl:stylesheet version=\"1.0\" "
                            "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n<xsl:template match=\"/\">\n";
// Produces nothing at all.
const char kEmptySheet[] = "<?xml version=\"1.0\"?>\n<xsl:stylesheet version=\"1.0\" "
                           "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
                           "<xsl:output omit-xml-declaration=\"yes\"/>\n"
                           "<xsl:template match=\"/\"/>\n</xsl:stylesheet>\n";

// Record(tag) from Lua: the current objects it saw.
struct tsPassSeen
{
    // The pointers are kept just to compare identity with nodes of the test's tree.
    std::string sTag;
    tcEntry* pEntry;
    tcNode* pNode;
};
std::vector<tsPassSeen> g_aPassSeen;
int Record(lua_State* L)
{
    // lua_tostring gives null for a missing argument, and a std::string can't be built from null.
    // The two globals are copied now because they are null again once the run is over.
    const char* s = lua_tostring(L, 1);
    g_aPassSeen.push_back({s ? s : "", gCurrentEntry, gCurrentNode});
    return 0;
}

// Answers as told and counts the questions.
struct tcGate : tcCheckoutController
{
    // Set to false, it refuses each request; nAsked counts requests either way, which shows
    // whether an entry is asked about more than once.
    bool bAnswer = true;
    int nAsked = 0;
    bool RequestModify(tcNode*, bool, wxWindow*, void*) override
    {
        ++nAsked;
        return bAnswer;
    }
};

struct Multipass : ::testing::Test
{
    tcTermbase t;
    tcElement* pConverted = nullptr;
    tcAttribute* pMeta = nullptr;
    std::string sFolder;
    tcProperties props;
    // Answers for the folder dialog, used from the front, one per question. An empty text, or no
    // answer left, stands for a cancelled dialog.
    std::vector<std::wstring> asFolderAnswers;
    // The texts of the questions put to the user, in order.
    std::vector<std::wstring> asAsked;
    int nAnswer = wxYES;
    std::wstring sOldTool;
    tcEntry* pHouse = nullptr;
    tcNode* pSense = nullptr;

    void SetUp() override
    {
        struct stat st;
        if (stat("/usr/bin/xsltproc", &st) != 0)
            GTEST_SKIP() << "xsltproc is missing (scripts/debian-packages.txt lists it)";
        // The texts go into the global g_LocEngine, so loading them once per process is enough.
        // The tests compare messages word for word and need the English ones.
        static bool bLoaded = false;
        if (!bLoaded)
        {
            g_LocEngine.LoadLocStrings(tFromUTF8(std::string(QUARN_BIN_DIR) + "/English.lang").c_str(), true, false);
            bLoaded = true;
        }
        {
            // Registering changes the shared Lua state, so the mutex is held for it and released
            // at the end of the block.
            tcLuaLock lock(tLuaMutex());
            lua_register(g_pLua, "Record", &Record);
        }
        g_aPassSeen.clear();
        sOldTool = g_ExternalTools[L"xsltproc"];
        g_ExternalTools[L"xsltproc"] = L"/usr/bin/xsltproc";

        tcDTD& dtd = *t.doc.GetDTD();
        pConverted = qnode::AddType(dtd, L"ConvertedEntry", dtd.AssignTypeID());
        // The two elements may contain each other: an entry holds ConvertedEntry nodes, and each
        // of those holds a converted Lemma.
        t.pLemma->AddChildElement(pConverted, CHILD_ZEROORMORE, 0);
        pConverted->AddChildElement(t.pLemma, CHILD_ZEROORMORE, 0);
        // Receives the text of m_sMetadataLabel when an entry is converted.
        pMeta = t.Attr(t.pLemma, ATTR_CDATA, L"_ConvertedEntryMetadata");

        pHouse = t.Lemma(L"house");
        pSense = t.Sense(pHouse, L"a");
        t.Example(pSense, L"a big house");
        sFolder = qtest::MakeTempDir("multipass");

        // Without user interaction the questions aren't put at all, and the answerers below would
        // never be called.
        tPromptSetNoUserInteraction(false);
        tPromptSetFileAnswerer([this](const tsPromptFileRequest& r, std::vector<std::wstring>& aPaths) {
            EXPECT_EQ(r.eKind, tePromptFileKind::Folder);
            if (asFolderAnswers.empty())
                return false;
            const std::wstring s = asFolderAnswers.front();
            // Each answer is used up by one question, so a second dialog gets the next one or
            // counts as cancelled.
            asFolderAnswers.erase(asFolderAnswers.begin());
            if (s.empty())
                return false;
            aPaths = {s};
            return true;
        });
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring&, long, int) {
            asAsked.push_back(sText);
            return nAnswer;
        });
    }
    void TearDown() override
    {
        // Both answerers hold this fixture's address, and the fixture ends with the test.
        tPromptSetFileAnswerer(nullptr);
        tPromptSetAnswerer(nullptr);
        // A controller is a local of a test body while the document belongs to the fixture, so the
        // document mustn't keep the pointer.
        t.doc.SetCheckoutController(nullptr);
        g_ExternalTools[L"xsltproc"] = sOldTool;
        // These globals could otherwise point into a document that no longer exists in the next
        // test.
        gCurrentEntry = nullptr;
        gCurrentNode = nullptr;
    }

    void File(const std::string& sName, const std::string& sText)
    {
        const std::string sPath = sFolder + "/" + sName;
        const size_t n = sPath.rfind('/');
        std::string sDir = sPath.substr(0, n);
        // Parents first.
        for (size_t p = sFolder.size() + 1; p <= sDir.size(); ++p)
            if (p == sDir.size() || sDir[p] == '/')
                mkdir(sDir.substr(0, p).c_str(), 0700);
        qtest::WriteFile(sPath, sText);
    }
    void Folder(const std::string& sName) { mkdir((sFolder + "/" + sName).c_str(), 0700); }
    std::wstring Path(const std::string& sName) const { return W(sFolder + "/" + sName); }

    // The runner's contract.
    void Run(tcActionEntriesXSLTConv& action, const std::vector<tcEntry*>& aEntries)
    {
        // When Begin refuses, no entry is touched, but Finish is still called.
        if (action.Begin(&t.doc))
            for (tcEntry* e : aEntries)
            {
                action.DoStuffPreEntry(&t.doc, e);
                // An entry goes through its passes in order before the next entry starts; a pass
                // can thus build on the result of the one before.
                for (unsigned n = 0; n < action.GetNumPasses(); ++n)
                    action.DoStuffToEntry(&t.doc, e, static_cast<int>(n));
                action.DoStuffPostEntry(&t.doc, e);
            }
        action.Finish(&t.doc);
    }
    // Configures with the folder chosen in the dialog and runs over the
    // entries; the log of it all.
    std::string ConfigureAndRun(tcActionEntriesXSLTConv& action, const std::vector<tcEntry*>& aEntries,
                                bool* pbConfigured = nullptr)
    {
        // Replaces answers left from an earlier call, so this run gets exactly one folder.
        asFolderAnswers = {W(sFolder)};
        return CaptureOutput([&] {
            // Configuration is captured too, since its refusals are reported as warnings. The
            // entries run only when it succeeded.
            const bool b = action.InitialConfigure(&t.doc, &props);
            if (pbConfigured)
                *pbConfigured = b;
            if (b)
                Run(action, aEntries);
        });
    }
};

// The source content of a fresh "house" entry in the form Dump writes it: attributes in braces,
// children in parentheses.
const wchar_t kOriginal[] = L"Sense{Label=a}(Example{Text=a big house})";
}  // namespace

TEST_F(Multipass, PassFoldersWithGapsAreReadInOrderWithTheirFilesAndTheFinalScripts)
{
    // The content "x" is neither a stylesheet nor Lua. InitProcess sorts the files by folder and
    // name without running them, so that is enough.
    File("Pass001/a.xslt", "x");
    File("Pass001/PostProcess1.lua", "x");
    File("Pass001/PreprocessRegEx1.txt", "x");
    File("Pass001/notes.txt", "x");
    File("Pass001/Other.lua", "x");
    File("Pass003/b.xslt", "x");
    File("Final/f.lua", "x");
    File("Final/readme.txt", "x");
    File("top.xslt", "x");  // not a pass when pass folders exist
    tcScriptProcess process;
    const std::string sLog = CaptureOutput([&] { process.InitProcess(&t.doc, W(sFolder)); });
    ASSERT_TRUE(process.m_bInitialised);
    EXPECT_EQ(process.m_pConvertedEntry, pConverted);
    // The missing Pass002 leaves no empty place: Pass003 becomes index 1.
    ASSERT_EQ(process.m_aPasses.size(), 2u);
    EXPECT_EQ(process.m_aPasses[0].asStylesheets, std::vector<std::wstring>{Path("Pass001/a.xslt")});
    // Other.lua and notes.txt are absent from the lists. Within a pass the names that count start
    // with PostProcess and PreprocessRegEx, while in Final f.lua counts without such a start.
    EXPECT_EQ(process.m_aPasses[0].asPostProcessScripts, std::vector<std::wstring>{Path("Pass001/PostProcess1.lua")});
    EXPECT_EQ(process.m_aPasses[0].asRegExFiles, std::vector<std::wstring>{Path("Pass001/PreprocessRegEx1.txt")});
    EXPECT_EQ(process.m_aPasses[1].asStylesheets, std::vector<std::wstring>{Path("Pass003/b.xslt")});
    EXPECT_TRUE(process.m_aPasses[1].asPostProcessScripts.empty());
    EXPECT_EQ(process.m_Final.asFinalScripts, std::vector<std::wstring>{Path("Final/f.lua")});
    const std::string p1 = sFolder + "/Pass001";
    // Within a pass the report names stylesheets, then scripts, then regular expressions. Final
    // scripts aren't reported.
    EXPECT_EQ(VisibleWarnings(sLog),
              (std::vector<std::string>{"INFO:CONFIG:" + p1 + ":" + p1 + "/a.xslt",
                                        "INFO:CONFIG:" + p1 + ":" + p1 + "/PostProcess1.lua",
                                        "INFO:CONFIG:" + p1 + ":" + p1 + "/PreprocessRegEx1.txt",
                                        "INFO:CONFIG:" + sFolder + "/Pass003:" + sFolder + "/Pass003/b.xslt"}));
}

TEST_F(Multipass, WithoutPassFoldersTheTopLevelIsTheOnlyPassEvenWhenEmpty)
{
    File("top.xslt", "x");
    File("PostProcessTop.lua", "x");
    tcScriptProcess process;
    const std::string sLog = CaptureOutput([&] { process.InitProcess(&t.doc, W(sFolder)); });
    ASSERT_EQ(process.m_aPasses.size(), 1u);
    EXPECT_EQ(process.m_aPasses[0].asStylesheets, std::vector<std::wstring>{Path("top.xslt")});
    EXPECT_EQ(process.m_aPasses[0].asPostProcessScripts, std::vector<std::wstring>{Path("PostProcessTop.lua")});
    EXPECT_TRUE(VisibleWarnings(sLog).empty());

    tcScriptProcess empty;
    empty.InitProcess(&t.doc, W(qtest::MakeTempDir("multipass-empty")));
    // An empty folder still gives one pass and not none, so a run over it makes a plain copy, as
    // the next test shows.
    ASSERT_EQ(empty.m_aPasses.size(), 1u);
    EXPECT_TRUE(empty.m_aPasses[0].asStylesheets.empty());

    // Without the element nothing is read.
    t.doc.GetDTD()->FindElementByName(L"ConvertedEntry")->SetName(L"Other");
    tcScriptProcess none;
    none.InitProcess(&t.doc, W(sFolder));
    EXPECT_FALSE(none.m_bInitialised);
    EXPECT_TRUE(none.m_aPasses.empty());
}

TEST_F(Multipass, AnEmptyPassGivesEachEntryOneConvertedCopyOfItsContent)
{
    tcEntry* pOther = t.Lemma(L"tree");
    tcActionEntriesXSLTConv action;
    EXPECT_EQ(action.GetName(), L"XMLtoXML Multipass XSLT/Lua/RegEx");
    ConfigureAndRun(action, {pHouse, pOther});
    ASSERT_EQ(action.GetNumPasses(), 1u);
    EXPECT_EQ(ChildNames(pHouse), L"Sense ConvertedEntry");
    // The copy is the whole entry with its own attributes, wrapped in ConvertedEntry; the source
    // content stays in front of it.
    EXPECT_EQ(Dump(pHouse->GetChild(1)), std::wstring(L"ConvertedEntry(Lemma{LemmaSign=house,PartOfSpeech=n}(") +
                                             kOriginal + L"))");
    EXPECT_EQ(Dump(pOther->GetChild(0)), L"ConvertedEntry(Lemma{LemmaSign=tree,PartOfSpeech=n})");
    EXPECT_TRUE(pHouse->GetChild(1)->GetID() != 0);
}

TEST_F(Multipass, PassesChainEachOnThePreviousResultAndNameTheirPassNumbers)
{
    File("Pass001/a.xslt", GlossSheet("1"));
    File("Pass003/b.xslt", kBrokenSheet);
    // Each sheet adds its tag to the Gloss it finds. Had the second pass read the original entry
    // again, its result would be 2 and not 12.
    File("Pass003/c.xslt", GlossSheet("2"));
    tcActionEntriesXSLTConv action;
    const std::string sLog = ConfigureAndRun(action, {pHouse});
    ASSERT_EQ(action.GetNumPasses(), 2u);
    EXPECT_EQ(ChildNames(pHouse), L"Sense ConvertedEntry ConvertedEntry");
    EXPECT_EQ(Dump(pHouse->GetChild(1)),
              L"ConvertedEntry(Lemma{LemmaSign=house,PartOfSpeech=n}(Sense{Label=a,Gloss=1}(Example{Text=a big "
              L"house})))");
    // The failed stylesheet left its input for the next one.
    EXPECT_EQ(Dump(pHouse->GetChild(2)),
              L"ConvertedEntry(Lemma{LemmaSign=house,PartOfSpeech=n}(Sense{Label=a,Gloss=12}(Example{Text=a big "
              L"house})))");
    // The number in the message is the position among the passes found, not the number in the
    // folder's name: Pass003 ran as Pass 2.
    EXPECT_TRUE(HasWarning(sLog, "ERROR: [Pass 2] XSLT error running: " + sFolder + "/Pass003/b.xslt"));
    // From the failure on, the pass logs verbosely; the folder search
    // decides whether the good stylesheet came before or after it.
    const bool bBrokenFirst = action.m_Process.m_aPasses[1].asStylesheets[0] == Path("Pass003/b.xslt");
    EXPECT_EQ(HasWarning(sLog, "[Pass 2] XSLT:" + sFolder + "/Pass003/c.xslt"), bBrokenFirst);
    EXPECT_NE(sLog.find("XSLTEntry:There were XSLT errors"), std::string::npos);
    // The first pass had no error and logged none of these lines.
    EXPECT_EQ(sLog.find("[Pass 1]"), std::string::npos);
}

TEST_F(Multipass, AFailingSecondPassStillMakesItsNodeFromTheUnchangedText)
{
    File("Pass001/a.xslt", GlossSheet("1"));
    File("Pass002/b.xslt", kBrokenSheet);
    tcActionEntriesXSLTConv action;
    const std::string sLog = ConfigureAndRun(action, {pHouse});
    EXPECT_TRUE(HasWarning(sLog, "ERROR: [Pass 2] XSLT error running: " + sFolder + "/Pass002/b.xslt"));
    ASSERT_EQ(ChildNames(pHouse), L"Sense ConvertedEntry ConvertedEntry");
    // With its one stylesheet failing, the pass hands on its input, so its node equals that of the
    // first pass.
    EXPECT_EQ(Dump(pHouse->GetChild(2)), Dump(pHouse->GetChild(1)));
}

// Entry XML keeps its references to the document's own entities: the
// stylesheet reads them declared, and its result holds what they stand for.
TEST_F(Multipass, AStylesheetReadsAnEntryThatUsesTheDocumentsEntities)
{
    // XML predefines just five entities, and ndash isn't one of them. An entry holding &ndash;
    // without this declaration wouldn't parse.
    t.doc.GetDTD()->AddEntity(L"ndash", L"\u2013");
    tcEntry* e = t.Lemma(L"dash");
    t.Example(t.Sense(e, L"a"), L"x &ndash; y");
    File("Pass001/a.xslt", GlossSheet("1"));
    tcActionEntriesXSLTConv action;
    const std::string sLog = ConfigureAndRun(action, {e});
    EXPECT_EQ(sLog.find("XSLT error"), std::string::npos) << sLog;
    ASSERT_EQ(ChildNames(e), L"Sense ConvertedEntry");
    // The stylesheet writes ASCII: the dash comes as its character
    // reference, which the value keeps as it stands.
    EXPECT_EQ(Dump(e->GetChild(1)),
              L"ConvertedEntry(Lemma{LemmaSign=dash,PartOfSpeech=n}(Sense{Label=a,Gloss=1}(Example{Text=x &#x2013; "
              L"y})))");
}

TEST_F(Multipass, KeepOriginalAndKeepAllPassesDecideWhatStays)
{
    File("Pass001/a.xslt", GlossSheet("1"));
    File("Pass002/b.xslt", GlossSheet("2"));
    File("Pass003/c.xslt", GlossSheet("3"));
    const std::wstring sLast =
        L"ConvertedEntry(Lemma{LemmaSign=house,PartOfSpeech=n}(Sense{Label=a,Gloss=123}(Example{Text=a big house})))";
    struct tsCase
    {
        bool bKeepOriginal, bKeepAll;
        // The entry's children after the run, and below it the first of them, which tells the
        // source content from converted content.
        std::wstring sChildren;
        std::wstring sFirst;
    };
    // With KeepOriginal off, the content of the last result replaces the entry's own and no
    // ConvertedEntry node stays, whatever KeepAllPasses says. With it on, KeepAllPasses decides
    // between three nodes and the last one.
    const tsCase aCases[] = {
        {true, true, L"Sense ConvertedEntry ConvertedEntry ConvertedEntry", kOriginal},
        {true, false, L"Sense ConvertedEntry", kOriginal},
        {false, true, L"Sense", L"Sense{Label=a,Gloss=123}(Example{Text=a big house})"},
        {false, false, L"Sense", L"Sense{Label=a,Gloss=123}(Example{Text=a big house})"},
    };
    for (const tsCase& c : aCases)
    {
        // Each case gets a new entry, because a run changes the one it works on.
        tcEntry* e = t.Lemma(L"house");
        t.Example(t.Sense(e, L"a"), L"a big house");
        props.SetProperty(tTYPE_BOOL, L"/Custom/XSLT", L"KeepOriginal", c.bKeepOriginal ? L"true" : L"false");
        props.SetProperty(tTYPE_BOOL, L"/Custom/XSLT", L"KeepAllPasses", c.bKeepAll ? L"true" : L"false");
        tcActionEntriesXSLTConv action;
        const std::string sLog = ConfigureAndRun(action, {e});
        EXPECT_EQ(ChildNames(e), c.sChildren) << c.bKeepOriginal << c.bKeepAll;
        EXPECT_EQ(Dump(e->GetChild(0)), c.sFirst) << c.bKeepOriginal << c.bKeepAll;
        if (c.bKeepOriginal)
        {
            // With the original kept, the last child is the last pass's result. Its Gloss of 123
            // shows that the passes also chain when the nodes between them aren't kept.
            EXPECT_EQ(Dump(e->GetChildren().back()), sLast) << c.bKeepOriginal << c.bKeepAll;
        }
        EXPECT_TRUE(e->HasChanged());
        // The action's list is empty after the run, so it holds no pointers to nodes the run has
        // taken out.
        EXPECT_TRUE(action.m_apCreated.empty());
    }
}

TEST_F(Multipass, ARerunFirstRemovesTheConvertedNodesOfTheEarlierRun)
{
    File("a.xslt", GlossSheet("1"));
    for (int nRun = 0; nRun < 2; ++nRun)
    {
        // A new action each time: it can't remember the nodes of the earlier run and has to find
        // them in the entry.
        tcActionEntriesXSLTConv action;
        ConfigureAndRun(action, {pHouse});
        EXPECT_EQ(ChildNames(pHouse), L"Sense ConvertedEntry") << nRun;
    }
    // Gloss is 1 and not 11, so the second run worked on the original Sense and not on the earlier
    // result.
    EXPECT_EQ(Dump(pHouse->GetChild(1)),
              L"ConvertedEntry(Lemma{LemmaSign=house,PartOfSpeech=n}(Sense{Label=a,Gloss=1}(Example{Text=a big "
              L"house})))");
}

TEST_F(Multipass, AnEntryTheGateRefusesIsLeftAloneAndAskedOnce)
{
    File("a.xslt", GlossSheet("1"));
    {
        // This run has no gate yet. It leaves a converted node, so the refused run below has
        // something it must not remove.
        tcActionEntriesXSLTConv action;
        ConfigureAndRun(action, {pHouse});
    }
    const std::wstring sBefore = Dump(pHouse);
    tcEntry* pOther = t.Lemma(L"tree");
    // Clears the marks left by the first run and the new entry, so HasChanged below tells about
    // the refused run alone.
    t.ClearChangeState();
    tcGate gate;
    gate.bAnswer = false;
    t.doc.SetCheckoutController(&gate);
    props.SetProperty(tTYPE_BOOL, L"/Custom/XSLT", L"KeepOriginal", L"false");
    tcActionEntriesXSLTConv action;
    action.m_sMetadataLabel = L"run 2";
    ConfigureAndRun(action, {pHouse, pOther});
    // Two entries, two questions: removing old nodes, converting and labelling don't ask again for
    // the same entry.
    EXPECT_EQ(gate.nAsked, 2);
    EXPECT_EQ(Dump(pHouse), sBefore);
    EXPECT_FALSE(pHouse->HasChanged());
    EXPECT_EQ(pOther->GetNumChildren(), 0u);
    // The label "run 2" isn't written on a refused entry either.
    EXPECT_EQ(pHouse->GetAttributeDisplayAsString(pMeta, nullptr), L"");
}

TEST_F(Multipass, KeepOriginalOffReplacesOnlyACleanNonEmptyResult)
{
    struct tsCase
    {
        const char* sWhat;
        std::function<void(Multipass&)> fSetUp;
    };
    const tsCase aCases[] = {
        {"xslt error", [](Multipass& m) { m.File("a.xslt", kBrokenSheet); }},
        {"empty result", [](Multipass& m) { m.File("a.xslt", kEmptySheet); }},
        {"lua error", [](Multipass& m) {
             // The stylesheet works here, so the script's error alone must be enough to keep the
             // original.
             m.File("a.xslt", GlossSheet("1"));
             m.File("PostProcessFail.lua", "function main() error('boom') end");
         }},
        {"unreadable xml", [](Multipass& m) { m.File("PreprocessRegEx.txt", "<Sense\t<Sense <<\n"); }},
    };
    for (const tsCase& c : aCases)
    {
        // Changed before fSetUp, because File writes below sFolder and ConfigureAndRun answers the
        // dialog with it.
        sFolder = qtest::MakeTempDir("multipass-clean");
        c.fSetUp(*this);
        tcEntry* e = t.Lemma(L"house");
        t.Example(t.Sense(e, L"a"), L"a big house");
        // With this switch off a good result takes the place of the entry's content, so a failed
        // one must be recognised before anything is removed.
        props.SetProperty(tTYPE_BOOL, L"/Custom/XSLT", L"KeepOriginal", L"false");
        props.SetProperty(tTYPE_BOOL, L"/Custom/XSLT", L"KeepAllPasses", L"false");
        tcActionEntriesXSLTConv action;
        const std::string sLog = ConfigureAndRun(action, {e});
        // An ASSERT, because the next line takes the first child and needs one to exist.
        ASSERT_GE(e->GetNumChildren(), 1u) << c.sWhat;
        EXPECT_EQ(Dump(e->GetChild(0)), kOriginal) << c.sWhat;
        EXPECT_TRUE(HasWarning(sLog, "KeepOriginal is off but the conversion of \"house\" had errors or an empty "
                                     "result: its content was kept"))
            << c.sWhat;
    }
}

TEST_F(Multipass, SettingsFileOverridesTheStoredSwitchesForThisRunOnly)
{
    File("a.xslt", GlossSheet("1"));
    // The last line has no line end and still counts; unknown keys, empty
    // values and lines without "=" are ignored.
    File("Settings.txt", "# comment\nUnknown=1\nKeepAllPasses=\nnoequals\nKeepAllPasses=1\nKeepOriginal=no");
    // The stored values are the opposite of those in the file, so the result shows which of the
    // two was used.
    props.SetProperty(tTYPE_BOOL, L"/Custom/XSLT", L"KeepOriginal", L"true");
    props.SetProperty(tTYPE_BOOL, L"/Custom/XSLT", L"KeepAllPasses", L"false");
    tcActionEntriesXSLTConv action;
    ConfigureAndRun(action, {pHouse});
    EXPECT_FALSE(action.m_Process.m_bKeepOriginal);
    EXPECT_TRUE(action.m_Process.m_bKeepAllPasses);
    // The fallbacks passed here are the opposite of the stored values, so a property that had gone
    // missing would fail the check as well.
    EXPECT_TRUE(props.GetBool(L"/Custom/XSLT", L"KeepOriginal", false));
    EXPECT_FALSE(props.GetBool(L"/Custom/XSLT", L"KeepAllPasses", true));
    EXPECT_EQ(ChildNames(pHouse), L"Sense");
    EXPECT_EQ(Dump(pHouse->GetChild(0)), L"Sense{Label=a,Gloss=1}(Example{Text=a big house})");

    // Upper and lower case are alike, but the text isn't trimmed: " 1" counts as false, and so
    // does a number other than 1.
    for (const wchar_t* s : {L"1", L"T", L"Y", L"t", L"y", L"on", L"ON", L"Yes", L"TRUE"})
        EXPECT_TRUE(tcScriptProcess::SettingIsTrue(s)) << tToUTF8(s);
    for (const wchar_t* s : {L"0", L"no", L"false", L"", L"2", L"ja", L" 1"})
        EXPECT_FALSE(tcScriptProcess::SettingIsTrue(s)) << tToUTF8(s);
}

TEST_F(Multipass, RegExFilesApplyTheirLinesInOrderSkippingCommentsAndTablessLines)
{
    struct tsCase
    {
        const char* sFile;
        std::wstring sIn, sOut;
    };
    // A line is an expression, a tab and its replacement, and each works on the result of the one
    // before: a-a becomes b-b and then c-c. $1 and $2 stand for the groups, so me@home gives "home
    // at me", and the text after a second tab is dropped. A byte-order mark left in place would
    // belong to the first expression and keep it from matching.
    const tsCase aCases[] = {
        {"a\tb\nb\tc\n", L"a-a", L"c-c"},
        {"# a\tX\na\tY", L"aa", L"YY"},  // last line without line end applies
        {"a X\n\n", L"a", L"a"},         // no tab: nothing
        {"(\\w+)@(\\w+)\t$2 at $1\textra\n", L"me@home", L"home at me"},
        {"A\tb\n", L"a", L"a"},  // case-sensitive
        {"a(\tb\n", L"a(", L"a("},  // a bad expression changes nothing
        {"\xEF\xBB\xBF\xC3\xA4\t\xC3\xB6\n", L"\u00e4", L"\u00f6"},  // byte-order mark honoured
    };
    for (const tsCase& c : aCases)
    {
        const std::string sPath = qtest::MakeTempDir("regex") + "/PreprocessRegEx.txt";
        qtest::WriteFile(sPath, c.sFile);
        std::wstring s = c.sIn;
        // Changes s in place, which is why it starts as a copy of the input.
        tcScriptProcess::ApplyRegExFile(W(sPath), s);
        EXPECT_EQ(s, c.sOut) << c.sFile;
    }
}

TEST_F(Multipass, RegExFilesRunBeforeTheStylesheets)
{
    // The expression works on the entry's XML text, so it has to match the attribute as written
    // there, with its quotes.
    File("Pass001/PreprocessRegEx1.txt", "Label=\"a\"\tLabel=\"z\"\n");
    File("Pass001/a.xslt", GlossSheet("1"));
    tcActionEntriesXSLTConv action;
    ConfigureAndRun(action, {pHouse});
    EXPECT_EQ(Dump(pHouse->GetChild(1)),
              L"ConvertedEntry(Lemma{LemmaSign=house,PartOfSpeech=n}(Sense{Label=z,Gloss=1}(Example{Text=a big "
              L"house})))");
}

TEST_F(Multipass, ScriptsSeeTheirNodesAndTheLabelAndChangeMarkFollow)
{
    File("a.xslt", GlossSheet("1"));
    File("PostProcessA.lua", "function main() Record('post') end");
    File("Final/f.lua", "function main() Record('final') end");
    File("Final/g.lua", "function main() error('final boom') end");
    // Takes away the mark from building the entry, so that HasChanged at the end must come from
    // the run.
    t.ClearChangeState();
    tcActionEntriesXSLTConv action;
    action.m_sMetadataLabel = L"batch 7";
    const std::string sLog = ConfigureAndRun(action, {pHouse});
    ASSERT_EQ(g_aPassSeen.size(), 2u);
    EXPECT_EQ(g_aPassSeen[0].pEntry, pHouse);
    // A pass's script has the converted node just made as current node, while a final script has
    // the entry itself.
    EXPECT_EQ(g_aPassSeen[0].pNode, pHouse->GetChild(1));
    EXPECT_EQ(g_aPassSeen[1].pEntry, pHouse);
    EXPECT_EQ(g_aPassSeen[1].pNode, pHouse);
    // Both globals are cleared after the run, even though the final script g.lua failed.
    EXPECT_EQ(gCurrentEntry, nullptr);
    EXPECT_EQ(gCurrentNode, nullptr);
    // The error of a final script is logged and doesn't undo the conversion: the label and the
    // change mark are still set.
    EXPECT_TRUE(HasWarning(sLog, "ERROR: [Final postprocess] Lua error running: " + sFolder + "/Final/g.lua"));
    EXPECT_EQ(pHouse->GetAttributeDisplayAsString(pMeta, nullptr), L"batch 7");
    EXPECT_TRUE(pHouse->HasChanged());
}

TEST_F(Multipass, ConfigurationNeedsTheToolTheElementAFolderAndAYes)
{
    tcActionEntriesXSLTConv action;
    bool bConfigured = true;
    // The confirmation text.
    action.m_sMetadataLabel = L"L1";
    // No entries are needed, since just the configuration and its question are looked at.
    ConfigureAndRun(action, {}, &bConfigured);
    EXPECT_TRUE(bConfigured);
    ASSERT_EQ(asAsked.size(), 1u);
    // Nothing has been stored in props yet, so the two ON values are the defaults.
    EXPECT_EQ(asAsked[0], W("This operation changes the document in ways that cannot be undone. Do you want to "
                            "continue?\nReview settings now:\n\nScript Base-folder: " +
                            sFolder + "\nKeepOriginal: ON\nKeepAllPasses: ON\nOptional metadata label: L1"));
    // The chosen folder is stored and serves as the fallback for the cancelled dialogs that
    // follow.
    EXPECT_EQ(props.GetStringS(L"/Custom/XSLT", L"ScriptFolder", L""), W(sFolder));

    // A cancelled choice keeps the stored folder.
    asFolderAnswers = {L""};
    tcActionEntriesXSLTConv again;
    // Called directly, because ConfigureAndRun would replace the empty answer with a real folder.
    EXPECT_TRUE(again.InitialConfigure(&t.doc, &props));
    EXPECT_EQ(props.GetStringS(L"/Custom/XSLT", L"ScriptFolder", L""), W(sFolder));

    // So does a batch run, which answers nothing and asks nothing.
    tPromptSetNoUserInteraction(true);
    // Drops the earlier questions, so an empty list shows that the batch run asked none.
    asAsked.clear();
    tcActionEntriesXSLTConv batch;
    EXPECT_TRUE(batch.InitialConfigure(&t.doc, &props));
    EXPECT_TRUE(asAsked.empty());
    EXPECT_EQ(props.GetStringS(L"/Custom/XSLT", L"ScriptFolder", L""), W(sFolder));
    tPromptSetNoUserInteraction(false);

    // No.
    nAnswer = wxNO;
    tcActionEntriesXSLTConv declined;
    // The entry is given here to show that a No leaves it without a ConvertedEntry.
    ConfigureAndRun(declined, {pHouse}, &bConfigured);
    EXPECT_FALSE(bConfigured);
    EXPECT_EQ(ChildNames(pHouse), L"Sense");
    nAnswer = wxYES;

    // No folder at all: a stored one that is gone, then a cancelled second
    // question.
    props.SetProperty(tTYPE_STRING, L"/Custom/XSLT", L"ScriptFolder", W(sFolder + "/gone"));
    asFolderAnswers = {L"", L""};
    tcActionEntriesXSLTConv noFolder;
    std::string sLog = CaptureOutput([&] { bConfigured = noFolder.InitialConfigure(&t.doc, &props); });
    EXPECT_FALSE(bConfigured);
    EXPECT_TRUE(HasWarning(sLog, "Cannot proceed without a script folder"));

    // No tool.
    g_ExternalTools.erase(L"xsltproc");
    tcActionEntriesXSLTConv noTool;
    sLog = ConfigureAndRun(noTool, {}, &bConfigured);
    EXPECT_FALSE(bConfigured);
    EXPECT_TRUE(HasWarning(sLog, "Please install xsltproc helper extension/application first"));
    // The entry was erased above, so configuring without the tool puts the key back into the
    // table.
    EXPECT_EQ(g_ExternalTools.count(L"xsltproc"), 1u);
    // The path has to be there again, or the next part would stop at the missing tool and never
    // reach the element.
    g_ExternalTools[L"xsltproc"] = L"/usr/bin/xsltproc";

    // No element.
    pConverted->SetName(L"SomethingElse");
    tcActionEntriesXSLTConv noElement;
    sLog = ConfigureAndRun(noElement, {}, &bConfigured);
    EXPECT_FALSE(bConfigured);
    EXPECT_TRUE(HasWarning(sLog, "Need a ConvertedEntry element"));
    pConverted->SetName(L"ConvertedEntry");
}
