// Parser match actions: each action on a tiny entry, the rounds of the
// per-entry loop, and the gate for Lua actions.
#include "commands/vkParserActions.h"
#include "commands/vkParserFilterCommands.h"
#include "commands/vkEntryListActions.h"

#include "foundation/vkLocalisation.h"
#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "filters/vkFilterParser.h"
#include "scripting/vkScriptTrust.h"
#include "vkEnglishCatalogue.h"
#include "vkExportFixture.h"
#include "vkRefusingController.h"
#include "vkTestSchema.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Loads rule text into the global analyzer, builds an entry from XML, applies the matched actions
// and compares the XML of the entry's children. Rules, Entry, Apply and XML are used in that
// order, since Apply works with whatever analyzer was loaded last. Some tests skip the rules and
// hand a match straight to tApplyParseAction, and one goes through the driver for several entries.
class tcParserActionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sDir = qtest::MakeTempDir("parseractions");
        // The log goes to a temporary directory because some tests read log.txt back to see a
        // warning or a refusal that leaves no trace in the entry.
        vkLogInit(wxString::FromUTF8(m_sDir + "/log.txt").wc_str());
        tPromptSetNoUserInteraction(true);
        // The extra element types must be in the DTD before any rule or XML names them. Wrap also
        // has to be added before the lookup below that gives it its label attribute.
        tcDTD& dtd = *f.doc.GetDTD();
        qtest::AddType(dtd, L"Definition", 60, NODE_NODE);
        qtest::AddType(dtd, L"TE", 61, NODE_NODE);
        qtest::AddType(dtd, L"Wrap", 62, NODE_NODE);
        qtest::AddAttr(f.pSenseElement, 70, ATTR_CDATA, L"label");
        qtest::AddAttr(dtd.FindElementByName(L"Wrap"), 71, ATTR_CDATA, L"label");
    }
    void TearDown() override
    {
        // The analyzer, the prompt mode, the script permission and the log are global and would
        // carry over into the next test if they were not put back here.
        g_pParserAnalyzer.reset();
        tPromptSetNoUserInteraction(false);
        tScriptTrustReset();
        vkLogDone();
    }
    // An entry whose children are the XML.
    tcEntry* Entry(const std::wstring& sXML)
    {
        tcEntry* p = f.AddEntry(f.pSection1, L"x");
        // Empties the new entry first, so that its children are exactly those parsed from the XML.
        p->DeleteAllChildren();
        p->ParseXML(wxString(sXML), &f.doc, 0, nullptr);
        return p;
    }
    // The children's XML without the empty labels every Sense and Wrap has.
    static std::wstring XML(tcNode* p)
    {
        wxString s = p->GenerateXMLChildren(false, false);
        // Only empty labels are cut, together with the space before them: <Sense label=""> becomes
        // <Sense>, while label="hit" stays visible to the comparison.
        s.Replace(L" label=\"\"", L"");
        return s.ToStdWstring();
    }
    // The rules become the analyzer; true when they loaded and prepared.
    bool Rules(const std::wstring& sRules)
    {
        // A new parser for each call keeps rules of an earlier case from mixing with these.
        g_pParserAnalyzer = std::make_shared<tcFilterParser>();
        return tLoadParserRules(g_pParserAnalyzer.get(), sRules, std::wstring(), &f.doc, L"PARSE-RULES-ERROR:%s");
    }
    // Calls the action on the entry directly, without InitialConfigure, so no confirmation is
    // involved. The result is the number of rounds the loop took for this entry.
    int Apply(tcEntry* pEntry)
    {
        tcActionEntriesParserApplyActions action;
        action.DoStuffToEntry(&f.doc, pEntry, 0);
        return action.m_nLastRounds;
    }
    std::string m_sDir;
    qtest::tcExportFixture f{[] {
        qtest::tsExportFixtureOptions o;
        o.bEntries = false;
        o.bSorting = false;
        return o;
    }()};
};
} // namespace

TEST_F(tcParserActionTest, EachActionRestructuresItsMatchAsDeclared)
{
    // In the rules, root= lists what to match, and action:NAME= gives the action for matches
    // recorded under that name, followed by its arguments after commas. Quotes keep a comma inside
    // one argument, as in "hello, world".
    struct tsCase
    {
        const wchar_t* sRules;
        const wchar_t* sBefore;
        const wchar_t* sAfter;
    };
    // Empty elements come back as a pair of tags, so <TE/> is expected as <TE></TE>. Positions
    // past the end mean last: MoveToNext,99 puts TE behind two children, and InsertChild,5 behind
    // one, while MoveToNext,0 puts it first. MergePrev joins the touching texts a and b into ab
    // and takes the remaining children along.
    const tsCase aCases[] = {
        // Wrapping, with the action name in capitals.
        {L"root=Sense\naction:Sense=InsertParent,Wrap", L"<Sense>a</Sense>", L"<Wrap><Sense>a</Sense></Wrap>"},
        {L"root=Definition\naction:Definition=discard", L"<Sense/><Definition>d</Definition><Sense/>",
         L"<Sense></Sense><Sense></Sense>"},
        {L"root=Sense\naction:Sense=ReplaceWith,Wrap", L"<Sense label=\"L\"><TE/>t</Sense>",
         L"<Wrap label=\"L\"><TE></TE>t</Wrap>"},
        {L"root=Sense\naction:Sense=PullRug", L"<Sense><TE/><Definition/></Sense>",
         L"<TE></TE><Definition></Definition>"},
        {L"root=Sense\naction:Sense=SetAttribute,label,\"hello, world\"", L"<Sense/>",
         L"<Sense label=\"hello, world\"></Sense>"},
        {L"root=TE\naction:TE=AddChildToPrev", L"<Sense>s</Sense><TE/>", L"<Sense>s<TE></TE></Sense>"},
        {L"root=TE\naction:TE=MoveToNext,99", L"<TE/><Sense><Definition/><Definition/></Sense>",
         L"<Sense><Definition></Definition><Definition></Definition><TE></TE></Sense>"},
        {L"root=TE\naction:TE=MoveToNext,0", L"<TE/><Sense><Definition/></Sense>",
         L"<Sense><TE></TE><Definition></Definition></Sense>"},
        {L"root=Definition\naction:Definition=MergePrev", L"<Sense>a</Sense><Definition>b<TE/></Definition>",
         L"<Sense>ab<TE></TE></Sense>"},
        {L"root=Sense\naction:Sense=InsertTextAfter,!", L"<Sense/>", L"<Sense></Sense>!"},
        {L"root=Sense\naction:Sense=InsertTextBefore,-", L"x<Sense/>", L"x-<Sense></Sense>"},
        {L"root=Sense\naction:Sense=InsertBefore,TE", L"<Sense/>", L"<TE></TE><Sense></Sense>"},
        {L"root=Sense\naction:Sense=InsertAfter,TE", L"<Sense/>", L"<Sense></Sense><TE></TE>"},
        {L"root=Sense\naction:Sense=InsertChild,5,TE", L"<Sense><Definition/></Sense>",
         L"<Sense><Definition></Definition><TE></TE></Sense>"},
        {L"root=Sense\naction:Sense=PrependTextChild,P", L"<Sense>a</Sense>", L"<Sense>Pa</Sense>"},
        {L"root=Sense\naction:Sense=AppendTextChild,Z", L"<Sense><TE/></Sense>", L"<Sense><TE></TE>Z</Sense>"},
        {L"root=TE\naction:TE=MoveAfterParent", L"<Sense><TE/>s</Sense>", L"<Sense>s</Sense><TE></TE>"},
        {L"root=TE\naction:TE=MoveToGrandparent", L"<Sense><Definition><TE/></Definition></Sense>",
         L"<Sense><Definition></Definition><TE></TE></Sense>"},
        {L"root=TE\naction:TE=MoveAfterGrandparent", L"<Sense><Definition><TE/></Definition></Sense><Sense/>",
         L"<Sense><Definition></Definition></Sense><TE></TE><Sense></Sense>"},
        // Unknown elements and names leave the entry alone.
        {L"root=Sense\naction:Sense=InsertParent,NoSuchElement", L"<Sense/>", L"<Sense></Sense>"},
        {L"root=Sense\naction:Sense=NoSuchAction", L"<Sense/>", L"<Sense></Sense>"},
        // The tree outside the entry is never touched.
        {L"root=Sense\naction:Sense=MoveAfterParent", L"<Sense/>", L"<Sense></Sense>"},
        {L"root=Sense\naction:Sense=MoveToGrandparent", L"<Sense/>", L"<Sense></Sense>"},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << wxString(c.sRules).utf8_string());
        ASSERT_TRUE(Rules(c.sRules));
        tcEntry* p = Entry(c.sBefore);
        Apply(p);
        EXPECT_EQ(wxString(XML(p)).utf8_string(), wxString(c.sAfter).utf8_string());
    }
}

TEST_F(tcParserActionTest, TextMatchesAreSplitClippedAndDeletedByTheirRange)
{
    struct tsCase
    {
        const wchar_t* sRules;
        const wchar_t* sBefore;
        const wchar_t* sAfter;
    };
    // In these rules the text item stands in the root rule, so its match is found under
    // action:root and not under Definition. The range covers only the leading dot: clipping .rest
    // leaves rest, and deleting a text that is nothing but the dot removes it all.
    const tsCase aCases[] = {
        // Text items are recorded under the rule that holds the text item.
        {L"root=Definition,text-startswith:.\naction:root=cliptext", L"<Definition/>.rest", L"<Definition></Definition>rest"},
        {L"root=Definition,text-startswith:.\naction:root=delete", L"<Definition/>.", L"<Definition></Definition>"},
        // An element match of a text action changes nothing.
        {L"root=Definition,text-startswith:.\naction:Definition=cliptext", L"<Definition/>.rest", L"<Definition></Definition>.rest"},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << wxString(c.sRules).utf8_string());
        ASSERT_TRUE(Rules(c.sRules));
        tcEntry* p = Entry(c.sBefore);
        Apply(p);
        EXPECT_EQ(wxString(XML(p)).utf8_string(), wxString(c.sAfter).utf8_string());
    }
}

// Builds the match by hand and calls the action directly, so ranges can be tried that are awkward
// to reach through rules, and no round is repeated.
TEST_F(tcParserActionTest, DirectTextActionsFollowTheMatchedRange)
{
    // Characters 3 to 5 of a ten-character text.
    struct tsCase
    {
        const wchar_t* sAction;
        std::vector<std::wstring> asArgs;
        // The start counts from 0, so 3 and 3 cover the characters 3, 4 and 5 of 0123456789, which
        // are the digits 345.
        int nStart, nLength;
        const wchar_t* sAfter;
        // The XML cannot show where one text node ends and the next begins. After splittext it
        // still reads 0123456789, and only the count of 3 reveals 012, 345 and 6789.
        int nChildren;
    };
    // Plain insertparent keeps just the matched 345 and drops the text around it; with splittext
    // as second argument the rest survives on both sides of the Wrap. An empty range at 3 only
    // splits the text into 012 and 3456789, with no Wrap made. The capitals show that action names
    // ignore case.
    const tsCase aCases[] = {
        {L"splittext", {}, 3, 3, L"<Sense>0123456789</Sense>", 3},
        {L"cliptext", {}, 3, 3, L"<Sense>0126789</Sense>", 1},
        {L"delete", {}, 0, 10, L"<Sense></Sense>", 0},
        {L"delete", {}, 0, 4, L"<Sense>456789</Sense>", 1},
        {L"delete", {}, 3, 3, L"<Sense>0126789</Sense>", 1},
        {L"insertparent", {L"Wrap"}, 3, 3, L"<Sense><Wrap>345</Wrap></Sense>", 1},
        {L"insertparent", {L"Wrap", L"splittext"}, 3, 3, L"<Sense>012<Wrap>345</Wrap>6789</Sense>", 3},
        {L"INSERTPARENT", {L"Wrap", L"splittext"}, 3, 0, L"<Sense>0123456789</Sense>", 2},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << wxString(c.sAction).utf8_string() << " " << c.nStart << "+" << c.nLength);
        tcEntry* p = Entry(L"<Sense>0123456789</Sense>");
        tcNode* pSense = p->GetChild(0);
        tsParseMatch item;
        item.pNode = pSense->GetChild(0);
        item.nStart = c.nStart;
        item.nLength = c.nLength;
        tApplyParseAction(&f.doc, p, item, c.sAction, c.asArgs);
        EXPECT_EQ(wxString(XML(p)).utf8_string(), wxString(c.sAfter).utf8_string());
        EXPECT_EQ(static_cast<int>(pSense->GetNumChildren()), c.nChildren);
        // Holds for each case, including the empty range that alters only the node structure and
        // not the text.
        EXPECT_TRUE(p->HasChanged());
    }
}

TEST_F(tcParserActionTest, MovementsAtTheEdgeChangeNothingAndTheEntryStays)
{
    tcEntry* p = Entry(L"<Sense/><TE/>");
    tsParseMatch first;
    first.pNode = p->GetChild(0);
    tApplyParseAction(&f.doc, p, first, L"moveup", {});
    // The Sense is already the first child, so moveup has nowhere to go. The entry must not be
    // marked as changed by an action that did nothing.
    EXPECT_FALSE(p->HasChanged());
    tsParseMatch entry;
    entry.pNode = p;
    // Here the match is the entry itself. Each of these actions would remove, move or wrap it in
    // its section, so all of them have to leave it alone; the checks below look at both its parent
    // and its children.
    for (const wchar_t* s : {L"delete", L"pullrug", L"moveup", L"replacewith", L"insertparent"})
        tApplyParseAction(&f.doc, p, entry, s, {L"Wrap"});
    EXPECT_EQ(p->GetParent(), f.pSection1);
    EXPECT_EQ(wxString(XML(p)).utf8_string(), "<Sense></Sense><TE></TE>");
    // The same match is used again. Its node is still the first child because nothing so far has
    // moved it, and now it changes places with TE.
    tApplyParseAction(&f.doc, p, first, L"movedown", {});
    EXPECT_EQ(wxString(XML(p)).utf8_string(), "<TE></TE><Sense></Sense>");
    EXPECT_TRUE(p->HasChanged());
}

TEST_F(tcParserActionTest, AMatchThatStaysInPlaceStopsAfterAThousandRoundsWithAWarning)
{
    // An only child can never move up, yet the rule matches it in every round, so only the round
    // limit ends the loop.
    ASSERT_TRUE(Rules(L"root=Sense\naction:Sense=moveup"));
    tcEntry* p = Entry(L"<Sense/>");
    EXPECT_EQ(Apply(p), kParserActionMaxRounds);
    EXPECT_NE(qtest::ReadFile(m_sDir + "/log.txt").find("safetycount:1000"), std::string::npos);
    // A wrap is applied once; the next round finds nothing left to do.
    ASSERT_TRUE(Rules(L"root=Sense\naction:Sense=InsertParent,Wrap"));
    tcEntry* pWrapped = Entry(L"<Sense/><Sense/>");
    EXPECT_EQ(Apply(pWrapped), 2);
    EXPECT_EQ(wxString(XML(pWrapped)).utf8_string(), "<Wrap><Sense></Sense></Wrap><Wrap><Sense></Sense></Wrap>");
}

TEST_F(tcParserActionTest, ActionKeysAreWholeCaseSensitivePatterns)
{
    // The key is a pattern that must fit the whole name: Sen.* fits Sense. The key sense differs
    // in case and is passed over, otherwise the label would read no. TE is matched by the root
    // rule but has no action of its own, so it stays bare.
    ASSERT_TRUE(Rules(L"root=Sense,TE\naction:Sen.*=SetAttribute,label,hit\naction:sense=SetAttribute,label,no"));
    tcEntry* p = Entry(L"<Sense/><TE/>");
    Apply(p);
    EXPECT_EQ(wxString(XML(p)).utf8_string(), "<Sense label=\"hit\"></Sense><TE></TE>");
}

TEST_F(tcParserActionTest, LuaActionsRunOnlyThroughTheTrustGate)
{
    // The script would end the whole test process with code 3 if os.exit could be reached, so a
    // wrong result here shows as a run that breaks off.
    ASSERT_TRUE(Rules(L"root=Sense\naction:Sense=lua,\"function main() os.exit(3) end\""));
    EXPECT_TRUE(tParserRulesHaveLua(g_pParserAnalyzer.get()));
    tcEntry* p = Entry(L"<Sense/>");
    // No answerer and no permission without a user: the script is refused.
    tScriptTrustSetAllowWithoutUser(false);
    Apply(p);
    EXPECT_NE(qtest::ReadFile(m_sDir + "/log.txt").find("not trusted"), std::string::npos);
    // Trusted, it is still confined: os is not there, and the process lives.
    tScriptTrustSetAllowWithoutUser(true);
    // Rules and entry are the same as before and only the permission differs. Nothing in the entry
    // is compared, since getting past this call is the result.
    Apply(p);
    SUCCEED();
}

TEST_F(tcParserActionTest, ConfirmationNamesTheParserMatchActionsAfterTheDangerText)
{
    // The expected texts are looked up by key, so the catalogue has to be loaded before the first
    // lookup.
    qtest::LoadEnglishCatalogueOnce();
    const std::wstring sDanger = tLocText("GENERIC_CONFIRM_DANGEROUS");
    ASSERT_FALSE(sDanger.empty());
    const std::wstring sQuestion = sDanger + L"\n\nApply parser-match-actions (if any)?";
    struct
    {
        const wchar_t* sRules;
        int nAnswer;
        bool bGoesOn;
        // The complete question expected. Rules holding a Lua action add one more paragraph to it,
        // after the question about the match actions.
        std::wstring sText;
    } aCases[] = {
        {L"root=Sense\naction:Sense=delete", wxYES, true, sQuestion},
        {L"root=Sense\naction:Sense=delete", wxNO, false, sQuestion},
        {L"root=Sense\naction:Sense=lua,\"function main() end\"", wxYES, true,
         sQuestion + L"\n\n" + tLocText("PARSER_ACTIONS_LUA_CONFINED")},
    };
    // SetUp turned interaction off, and in that state the answerer would not be consulted.
    tPromptSetNoUserInteraction(false);
    for (const auto& c : aCases)
    {
        ASSERT_TRUE(Rules(c.sRules)) << wxString(c.sRules).utf8_string();
        std::wstring sAsked, sTitle;
        // The answerer stands in for the message box. It records text and caption in locals of
        // this pass through the loop, so it is replaced in the next pass and cleared after the
        // last.
        tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring& sCaption, long, int) {
            sAsked = sText;
            sTitle = sCaption;
            return c.nAnswer;
        });
        tcActionEntriesParserApplyActions action;
        // The answer decides whether the run goes on: wxYES gives true and wxNO gives false.
        EXPECT_EQ(action.InitialConfigure(&f.doc, nullptr), c.bGoesOn);
        EXPECT_EQ(wxString(sAsked).utf8_string(), wxString(c.sText).utf8_string());
        EXPECT_EQ(sTitle, tLocText("MESSAGETITLE_WARNING"));
    }
    tPromptSetAnswerer(nullptr);
    // Without a user nothing is asked and the run goes on.
    tPromptSetNoUserInteraction(true);
    // This answerer would say no, so a true result together with bAsked still false shows that it
    // was not called.
    bool bAsked = false;
    tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long, int) {
        bAsked = true;
        return static_cast<int>(wxNO);
    });
    tcActionEntriesParserApplyActions action;
    EXPECT_TRUE(action.InitialConfigure(&f.doc, nullptr));
    EXPECT_FALSE(bAsked);
    tPromptSetAnswerer(nullptr);
}

TEST_F(tcParserActionTest, ARefusedCheckOutLeavesTheEntryAsItWas)
{
    qtest::tcRefusingController refusing;
    // Two actions wait for the same Sense, so the test also shows that a refusal of the first does
    // not let the second through.
    ASSERT_TRUE(Rules(L"root=Sense\naction:Sense=InsertParent,Wrap\naction:Sense=SetAttribute,label,x"));
    tcEntry* pRefused = Entry(L"<Sense/>");
    tcEntry* pAllowed = Entry(L"<Sense/>");
    // Refusal is set per entry, while the actions match the Sense inside it.
    refusing.refused.insert(pRefused);
    // The document keeps a pointer to a local object. It must be taken out again before the test
    // returns, because the fixture's document lives longer than the controller.
    f.doc.SetCheckoutController(&refusing);
    Apply(pRefused);
    Apply(pAllowed);
    f.doc.SetCheckoutController(nullptr);
    EXPECT_EQ(wxString(XML(pRefused)).utf8_string(), "<Sense></Sense>");
    EXPECT_FALSE(pRefused->HasChanged());
    EXPECT_GE(refusing.nCalls, 2) << "each action asks";
    // Both actions reach the matched Sense: it is wrapped first, and the label then lands on the
    // Sense and not on the new Wrap.
    EXPECT_EQ(wxString(XML(pAllowed)).utf8_string(), "<Wrap><Sense label=\"x\"></Sense></Wrap>");
}

TEST_F(tcParserActionTest, RoundsEndWhenNothingIsLeftAndARoundThatChangedNothingRunsAgainInFull)
{
    struct tsCase
    {
        const wchar_t* sRules;
        const wchar_t* sBefore;
        const wchar_t* sAfter;
        // The count tells the endings apart: 0 when nothing matched, 1 when the matches are gone
        // after the first round, 2 when they are still there but already dealt with, and 1000 when
        // no round changed anything.
        int nRounds;
    };
    // In the first case the first Sense passes TE, giving Sense, TE, Sense, and then the second
    // passes it too, giving Sense, Sense, TE. In the second round neither moves again.
    const tsCase aCases[] = {
        // A move that happens once, for each of two matches.
        {L"root=Sense\naction:Sense=moveup", L"<TE/><Sense/><Sense/>", L"<Sense></Sense><Sense></Sense><TE></TE>", 2},
        // The inner match goes with the outer one; the next pass finds none.
        {L"root=Sense\naction:Sense=delete", L"<Sense><Sense/></Sense><TE/>", L"<TE></TE>", 1},
        {L"root=Sense\naction:Sense=delete", L"<TE/>", L"<TE></TE>", 0},
        // Nothing to do for the match: every round asks again.
        {L"root=Sense\naction:Sense=InsertParent,NoSuchElement", L"<Sense/>", L"<Sense></Sense>", 1000},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << wxString(c.sRules).utf8_string() << " "
                                        << wxString(c.sBefore).utf8_string());
        ASSERT_TRUE(Rules(c.sRules));
        tcEntry* p = Entry(c.sBefore);
        EXPECT_EQ(Apply(p), c.nRounds);
        EXPECT_EQ(wxString(XML(p)).utf8_string(), wxString(c.sAfter).utf8_string());
    }

    // Refused in the first round and allowed from then on: the unchanged
    // round's matches are tried again, and what they change is seen.
    struct tcRefuseFirst : qtest::tcRefusingController
    {
        // Two is one request for each of the two actions, which is exactly the first round.
        int nRefuse = 2;
        bool RequestModify(tcNode* pNode, teChangedStatus& eChanged, bool bQuiet, wxWindow* pParent,
                           void* pContext) override
        {
            // The base class is called for its counting and its answer is dropped. Calls 1 and 2
            // are refused, as neither number is above 2, and calls 3 and 4 are allowed.
            qtest::tcRefusingController::RequestModify(pNode, eChanged, bQuiet, pParent, pContext);
            return nCalls > nRefuse;
        }
    } later;
    ASSERT_TRUE(Rules(L"root=Sense\naction:Sense=InsertParent,Wrap\naction:Sense=SetAttribute,label,x"));
    tcEntry* p = Entry(L"<Sense/>");
    f.doc.SetCheckoutController(&later);
    const int nRounds = Apply(p);
    f.doc.SetCheckoutController(nullptr);
    // One round is refused, one applies both actions, and the third finds nothing left and so asks
    // for nothing, which keeps the calls at four.
    EXPECT_EQ(nRounds, 3);
    EXPECT_EQ(later.nCalls, 4) << "two refused in the first round, two allowed in the second";
    EXPECT_EQ(wxString(XML(p)).utf8_string(), "<Wrap><Sense label=\"x\"></Sense></Wrap>");

    // Refused for good: both actions ask in each of the thousand rounds.
    qtest::tcRefusingController refusing;
    tcEntry* pRefused = Entry(L"<Sense/>");
    refusing.refused.insert(pRefused);
    f.doc.SetCheckoutController(&refusing);
    EXPECT_EQ(Apply(pRefused), kParserActionMaxRounds);
    f.doc.SetCheckoutController(nullptr);
    // Two actions over 1000 rounds make 2000 requests: a refusal is not remembered, so the
    // controller is asked anew each time.
    EXPECT_EQ(refusing.nCalls, 2 * kParserActionMaxRounds);
}

namespace
{
// The handler is a plain function and cannot capture anything, so it counts in this variable. Its
// address also serves as the key under which the handler is added and removed.
int s_nInserted = 0;
void CountInsert(tcEvent*, void*, void*, void*) { ++s_nInserted; }
} // namespace

// Through the driver each entry ends as it does alone; the shown entry's
// listeners hear the insertions they hear alone, the quiet entries' none.
TEST_F(tcParserActionTest, ThroughTheDriverEntriesChangeAsAloneAndOnlyTheShownOneIsHeard)
{
    const std::wstring sBefore = L"<Sense/><TE/><Sense><Definition/></Sense>";
    ASSERT_TRUE(Rules(L"root=Sense\naction:Sense=InsertParent,Wrap\naction:Sense=InsertBefore,TE"));
    tcEntry* pAlone = Entry(sBefore);
    Evt_NodeInserted.AddHandler(&s_nInserted, &CountInsert);
    s_nInserted = 0;
    const int nRoundsAlone = Apply(pAlone);
    const int nHeardAlone = s_nInserted;
    std::vector<tcEntry*> ap;
    for (int i = 0; i < 3; ++i)
        ap.push_back(Entry(sBefore));
    // Building the three entries may raise insertions of its own, so the count starts again from
    // zero just before the driver runs.
    s_nInserted = 0;
    tcActionEntriesParserApplyActions action;
    tcProgress silent;
    // The second entry is passed as the shown one. The other two are changed in the same way but
    // quietly, so the handler should hear one entry's insertions and not three times as many.
    tDoStuff_Generic(&f.doc, ap, &action, ap[1], &silent);
    Evt_NodeInserted.RemoveHandler(&s_nInserted);

    EXPECT_GT(nHeardAlone, 0);
    EXPECT_EQ(s_nInserted, nHeardAlone);
    // The field holds the rounds of the entry handled last. It can be compared with the lone run
    // because all the entries start from the same XML.
    EXPECT_EQ(action.m_nLastRounds, nRoundsAlone);
    for (tcEntry* p : ap)
        EXPECT_EQ(wxString(XML(p)).utf8_string(), wxString(XML(pAlone)).utf8_string());
    // Suppression is counted, so each silenced entry must release what it took. A count left above
    // zero would keep later listeners from hearing anything.
    EXPECT_EQ(Evt_NodeInserted.GetSuppressCount(), 0);
    EXPECT_EQ(Evt_NodeRemoved.GetSuppressCount(), 0);
    EXPECT_EQ(Evt_NodePostRemove.GetSuppressCount(), 0);
}
