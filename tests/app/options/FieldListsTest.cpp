/*
 * Exercises the building and searching of field path lists, and the splitting of fields and
 * building of nodes in a document. The FieldLists tests make small schemas, build lists to a depth
 * given by a setting or an argument, and compare the paths as text through Names. The
 * FieldDocument tests work on the export fixture's document: they hang Field nodes under one
 * entry, split them or build nodes along a path, and compare the outcome as text through Dump. The
 * application context, the controller map and the events are shared by the whole process, so what
 * a test registers there has to be taken out before the next test.
 */
#include "../../support/vkSettingsFixture.h"

#include "io/vkCheckout.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkTextNode.h"
#include "options/vkFieldLists.h"
#include "settings/vkOptions.h"
#include "settings/vkTreeKeys.h"
#include "vkFrameFaceDouble.h"
#include "vkSectionFaceDouble.h"
#include "vkExportFixture.h"
#include "vkCaptureStdout.h"
#include "vkTestSchema.h"

#include <algorithm>
#include <memory>

using qtest::tCaptureStdout;

namespace
{
// Gives the number of steps in the longest path, or 0 when there are no lists.
size_t Longest(const std::vector<tcFieldsList>& a)
{
    size_t n = 0;
    for (const tcFieldsList& l : a)
        n = std::max(n, l.aFields.size());
    return n;
}

// Joins the steps with "/" and adds "@" and the attribute's name where a step has one, so element
// A followed by its attribute x reads "A/A@x". Every step must name an element.
std::string Names(const tcFieldsList& l)
{
    std::string s;
    for (const tcField& f : l.aFields)
    {
        if (!s.empty())
            s += '/';
        s += wxString(f.pElement->GetName()).utf8_str().data();
        if (f.pAttribute)
            s += std::string("@") + wxString(f.pAttribute->GetName()).utf8_str().data();
    }
    return s;
}

size_t CountOf(const std::string& s, const std::string& sWhat)
{
    size_t n = 0;
    // The search resumes one character after the last find, so overlapping finds count separately.
    for (size_t p = s.find(sWhat); p != std::string::npos; p = s.find(sWhat, p + 1))
        ++n;
    return n;
}

class FieldLists : public tcSettingsFileTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, then the settings are opened, and only then can the depth
        // setting be declared on the options.
        tcSettingsFileTest::SetUp();
        OpenSettings();
        tDeclareSetting(*tGetOptions(), SK_TreeView_MaxDepth);
    }
    void TearDown() override
    {
        // The tests overwrite the depth, so a fixed value is written back before the base class
        // takes its part down.
        tGetOptions()->SetString(L"/TreeView", L"MaxDepth", L"3");
        tcSettingsFileTest::TearDown();
    }
    tcDTD dtd;
};
}

TEST_F(FieldLists, TheDepthComesFromTheSettingWithinOneAndAHundred)
{
    // A chain of 110 element types, each with one attribute.
    std::vector<tcElement*> aChain;
    // 110 types are more than the 101 that the deepest walk can list, so a path of 101 shows the
    // limit at work and not the end of the chain.
    for (unsigned i = 0; i < 110; ++i)
    {
        aChain.push_back(qtest::AddType(dtd, (L"E" + std::to_wstring(i)).c_str(), 100 + i, NODE_NODE));
        qtest::AddAttr(aChain.back(), 1000 + i, ATTR_CDATA, L"a");
        if (i)
            aChain[i - 1]->AddChildElement(aChain[i], CHILD_ZEROORMORE, 0);
    }
    // The setting counts the levels below the start, so 3 gives E0/E1/E2/E3, four steps. Values
    // below 1 act as 1 and give two steps; values above 100 act as 100 and give 101.
    struct tsCase
    {
        const wchar_t* sSetting;
        size_t nLongestElementPath;
    } aCases[] = {{L"0", 2}, {L"-5", 2}, {L"1", 2}, {L"3", 4}, {L"500", 101}, {L"100", 101}};
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(wxString(c.sSetting).utf8_str().data());
        tGetOptions()->SetString(L"/TreeView", L"MaxDepth", c.sSetting);
        std::vector<tcFieldsList> aOut;
        tBuildFieldsList(aOut, aChain[0], true, false);
        EXPECT_EQ(c.nLongestElementPath, Longest(aOut));
        // A chain has one child per element, so the walk gives one list for each depth reached,
        // and the number of lists equals the length of the longest.
        EXPECT_EQ(c.nLongestElementPath, aOut.size());
        std::vector<tcFieldsList> aAttrs;
        tBuildFieldsList(aAttrs, aChain[0], false, true);
        // An attribute is a further step after its element. With the setting at 3 the longest list
        // has five steps, E0 to E3 and then E3 with its attribute, and that last step has depth 3.
        EXPECT_EQ(c.nLongestElementPath + 1, Longest(aAttrs));
        // Each attribute step carries the depth of its walk.
        EXPECT_EQ(static_cast<int>(c.nLongestElementPath) - 1, aAttrs.back().aFields.back().nDepth);
    }
    // A depth passed as an argument is held to the same range as the setting: -1 and 0 act as 1,
    // and 1000 acts as 100.
    struct tsExplicit
    {
        int nDepth;
        size_t nLongest;
    } aExplicit[] = {{-1, 2}, {0, 2}, {1, 2}, {2, 3}, {99, 100}, {100, 101}, {1000, 101}};
    for (const tsExplicit& c : aExplicit)
    {
        std::vector<tcFieldsList> aOut;
        tBuildFieldsListToDepth(aOut, aChain[0], true, false, c.nDepth, nullptr);
        EXPECT_EQ(c.nLongest, Longest(aOut)) << c.nDepth;
    }
}

TEST_F(FieldLists, OnlyTheStartElementOccursAgainBelowItself)
{
    tcElement* pA = qtest::AddType(dtd, L"A", 10, NODE_NODE);
    tcElement* pB = qtest::AddType(dtd, L"B", 11, NODE_NODE);
    qtest::AddAttr(pA, 20, ATTR_CDATA, L"x");
    pA->AddChildElement(pA, CHILD_ZEROORMORE, 0);
    pA->AddChildElement(pB, CHILD_ZEROORMORE, 0);
    pB->AddChildElement(pB, CHILD_ZEROORMORE, 0);
    // The output begins with one empty list, so the results start at index 1 and the indices found
    // below are offset by it.
    std::vector<tcFieldsList> aOut{tcFieldsList()};
    tBuildFieldsListToDepth(aOut, pA, true, true, 3, nullptr);
    std::vector<std::string> asNames;
    for (size_t i = 1; i < aOut.size(); ++i)
        asNames.push_back(Names(aOut[i]));
    // The order is depth first: an element, its attributes, then its children. A is the start and
    // may occur once more, so A/A is there but A/A/A is not, although the depth of 3 would allow
    // it. B may contain itself too, yet no B/B appears.
    EXPECT_EQ((std::vector<std::string>{"A", "A/A@x", "A/A", "A/A/A@x", "A/A/B", "A/B"}), asNames);

    std::set<tcElement*> skip{pB};
    std::vector<tcFieldsList> aSkipped;
    tBuildFieldsListToDepth(aSkipped, pA, true, false, 3, &skip);
    asNames.clear();
    for (const tcFieldsList& l : aSkipped)
        asNames.push_back(Names(l));
    // Below the start, B is not entered; the start's own child B is.
    EXPECT_EQ((std::vector<std::string>{"A", "A/A", "A/B"}), asNames);

    // The lists are appended: the first one given stays.
    EXPECT_TRUE(aOut[0].aFields.empty());
    EXPECT_EQ(1, tFindField(aOut, 10, 0));
    // The second number is the attribute's ID. With 20 the first match is index 2, "A/A@x", and
    // not the plain A at index 1.
    EXPECT_EQ(2, tFindField(aOut, 10, 20));
    EXPECT_EQ(-1, tFindField(aOut, 12, 0));
    // An attribute ID of 0 matches on the element alone, so the lists ending in A's attribute, at
    // 2 and 4, are found as well as the plain ones at 1 and 3.
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), tFindFields(aOut, 10, 0));
    EXPECT_EQ((std::vector<int>{2, 4}), tFindFields(aOut, 10, 20));
    const std::string sLog = tCaptureStdout([&] { tFindField(aOut, 11, 0); });
    EXPECT_NE(std::string::npos, sLog.find("FindField: 11,0"));
    // A path whose last step names no element is the field (0, 0).
    aOut.push_back(tcFieldsList());
    aOut.back().aFields.push_back(tcField());
    // The added list is the last one, so its index is the size less one. A missing element and a
    // missing attribute both compare as 0, and asking for attribute 20 finds nothing.
    EXPECT_EQ(static_cast<int>(aOut.size()) - 1, tFindField(aOut, 0, 0));
    EXPECT_EQ(-1, tFindField(aOut, 0, 20));
}

TEST_F(FieldLists, ADenseRecursiveSchemaStopsAtTheListLimitWithOneLogLine)
{
    // Nine types that all contain one another give a number of paths that multiplies at each
    // level, far more than could be built to depth 100. The walk has to end at the limit on lists
    // instead.
    std::vector<tcElement*> a;
    for (unsigned i = 0; i < 9; ++i)
        a.push_back(qtest::AddType(dtd, (L"D" + std::to_wstring(i)).c_str(), 50 + i, NODE_NODE));
    for (tcElement* p : a)
        for (tcElement* q : a)
            p->AddChildElement(q, CHILD_ZEROORMORE, 0);
    std::vector<tcFieldsList> aOut;
    const std::string sLog =
        tCaptureStdout([&] { tBuildFieldsListToDepth(aOut, a[0], true, false, 100, nullptr); });
    EXPECT_EQ(FIELDS_LIST_MAX, aOut.size());
    // Exactly one line: the walk must not report the limit again from each level it returns
    // through.
    EXPECT_EQ(1u, CountOf(sLog, "FieldsList: stopped at"));
}

// Tree building and splitting on a document ---------------------------------

namespace
{
// The frame's section window for every node: it records the nodes it is
// asked to show.
struct tcRecordingSectionWindow : qtest::tcSectionFaceDouble
{
    // Only the address of this member is used. It gives GetWindow something non-null to return,
    // but there is no window behind it, so the pointer must not be dereferenced.
    int nWindow = 0;
    std::vector<tcNode*> apShown;
    tcFrameFaceDouble frame;
    tcRecordingSectionWindow()
    {
        // The lambda holds this object's address, so the object has to stay where it was
        // constructed for as long as the frame double is in use.
        frame.fnSectionFace = [this](tcNode*) -> tiSectionFace* { return this; };
    }
    wxWindow* GetWindow() override { return reinterpret_cast<wxWindow*>(&nWindow); }
    void ShowAddedNode(tcNode* p) override { apShown.push_back(p); }
};

struct tcGateIO : tcIO
{
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return L"gate"; }
};

// Turns down each request to modify, whatever the node, which lets a test see what a split does
// after a refusal.
struct tcRefusingController : tcCheckoutController
{
    bool RequestModify(tcNode*, bool, wxWindow*, void*) override { return false; }
};

class FieldDocument : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application context gets the address of the fixture's own document; TearDown takes
        // the context's pointers back before the fixture is destroyed.
        g_App.AppSetDoc(&f.doc);
        tcDTD& dtd = *f.doc.GetDTD();
        pField = qtest::AddType(dtd, L"Field", 300, NODE_NODE, ELEMENTFLAG_PCDATA);
        pValue = qtest::AddAttr(pField, 310, ATTR_CDATA, L"Value");
        pOther = qtest::AddAttr(pField, 311, ATTR_CDATA, L"Other");
        pPart = qtest::AddType(dtd, L"Part", 301, NODE_NODE);
        pText = qtest::AddAttr(pPart, 312, ATTR_CDATA, L"Text");
        pGroup = qtest::AddType(dtd, L"Group", 302, NODE_NODE);
        pItem = qtest::AddType(dtd, L"Item", 303, NODE_NODE);
        // The child rules drive the tree building test: an entry takes one Group at most, a Group
        // needs at least one Item, and Fields and Parts may be repeated freely.
        f.pEntryElement->AddChildElement(pField, CHILD_ZEROORMORE, 0);
        f.pEntryElement->AddChildElement(pPart, CHILD_ZEROORMORE, 0);
        f.pEntryElement->AddChildElement(pGroup, CHILD_ZEROORONE, 0);
        pField->AddChildElement(pPart, CHILD_ZEROORMORE, 0);
        pGroup->AddChildElement(pItem, CHILD_ONEORMORE, 0);
        pCherry = f.Find(f.pSection1, L"cherry");
    }
    void TearDown() override
    {
        // The map is keyed by the document's address. Erasing a key that is not there does
        // nothing, so this also suits the tests that registered no controller.
        g_CheckoutControllers.erase(&f.doc);
        g_App.AppSetIO(nullptr);
        g_App.AppDeleteDoc();
    }
    // Appends a Field to the cherry entry, with a text node below it when sText is given. The
    // document's tree holds the node afterwards; the returned pointer is for further setup.
    tcNode* AddField(const wchar_t* sValue, const wchar_t* sText = nullptr)
    {
        tcNode* p = f.doc.AllocateElement(pField, true, false);
        p->SetAttributeS(pValue, sValue);
        if (sText)
        {
            tcNode* t = f.doc.AllocateTextNode();
            static_cast<tcText*>(t)->SetText(sText);
            p->AddChildLast(t);
        }
        pCherry->AddChildLast(p);
        return p;
    }
    // The entry's Field and Part children: F:value or P:text, with a Field's
    // text after "~" and its children in braces.
    std::string Dump(tcNode* pNode)
    {
        std::string s;
        for (tcNode* p : pNode->GetChildren())
        {
            // Text nodes have no element, hence the null test before the comparison. Groups and
            // other elements are skipped so that the text shows just what a split can produce.
            if (!p->GetElement() || (p->GetElement() != pField && p->GetElement() != pPart))
                continue;
            if (!s.empty())
                s += ' ';
            if (p->GetElement() == pField)
            {
                s += "F:" + std::string(wxString(p->GetAttributeS(pValue)).utf8_str());
                std::wstring sText;
                for (tcNode* c : p->GetChildren())
                    if (c->IsClass(NODE_TEXTNODE))
                        sText += static_cast<tcText*>(c)->GetText();
                if (!sText.empty())
                    s += "~" + std::string(wxString(sText).utf8_str());
                // A Field may contain Parts, so the same function describes the inside: a Field c
                // holding one Part gives "F:c{P:inner}". Parts are not entered, and their children
                // do not show.
                const std::string sInner = Dump(p);
                if (!sInner.empty())
                    s += "{" + sInner + "}";
            }
            else
                s += "P:" + std::string(wxString(p->GetAttributeS(pText)).utf8_str());
        }
        return s;
    }
    qtest::tcExportFixture f;
    tcElement *pField = nullptr, *pPart = nullptr, *pGroup = nullptr, *pItem = nullptr;
    tcAttribute *pValue = nullptr, *pOther = nullptr, *pText = nullptr;
    tcEntry* pCherry = nullptr;
};
}

TEST_F(FieldDocument, SplittingATableOfValues)
{
    // Several separators are given in one string with "{|}" between them: "; {|}, " means "; " and
    // ", ", so "x; y, z" becomes x, y and z. Where two fit at the same place the longer wins:
    // "a-b--c" with "--" and "-" gives three parts and no empty one between b and c.
    struct tsCase
    {
        const char* sName;
        const wchar_t* sValue;
        const wchar_t* sSeparators;
        const wchar_t* sCondition;
        // bNewElements decides whether the parts go into new Part nodes or into further Fields,
        // and bAsChildren whether the new nodes go below the Field or beside it. An empty part is
        // dropped among siblings but kept as a child.
        bool bNewElements, bBrackets, bQuotes, bAsChildren;
        std::string sWant;
    } aCases[] = {
        {"either letter", L"1a2b3", L"a{|}b", nullptr, false, false, false, false, "F:1 F:2 F:3"},
        {"two-character separators", L"x; y, z", L"; {|}, ", nullptr, false, false, false, false, "F:x F:y F:z"},
        {"the token is no separator", L"p{|}q", L"{|}", nullptr, false, false, false, false, "F:p{|}q"},
        {"a separator cut off at the end", L"a--b-", L"--", nullptr, false, false, false, false, "F:a F:b-"},
        {"the longer separator's start", L"a-b--c", L"--{|}-", nullptr, false, false, false, false, "F:a F:b F:c"},
        {"an empty part is skipped for siblings", L"a,,b", L",", nullptr, false, false, false, false, "F:a F:b"},
        {"an empty part becomes a child", L"a,,b", L",", nullptr, true, false, false, true, "F:{P:a P: P:b}"},
        {"inside quotes", L"\"a,b\",c", L",", nullptr, false, false, true, false, "F:\"a,b\" F:c"},
        {"quotes ignored without the switch", L"\"a,b\",c", L",", nullptr, false, false, false, false,
         "F:\"a F:b\" F:c"},
        {"inside brackets", L"a(b,c),d", L",", nullptr, false, true, false, false, "F:a(b,c) F:d"},
        {"an unmatched bracket", L"a),b(c,d", L",", nullptr, false, true, false, false, "F:a) F:b(c,d"},
        {"condition matches", L"k1;k2", L";", L"k[0-9]", false, false, false, false, "F:k1 F:k2"},
        {"condition finds nothing", L"k1;k2", L";", L"^z", false, false, false, false, "F:k1;k2"},
        {"new siblings take the place", L"m;n", L";", nullptr, true, false, false, false, "P:m P:n"},
        {"one part into a new element", L"single", L";", nullptr, true, false, false, true, "F:{P:single}"},
        {"one part alone changes nothing", L"single", L";", nullptr, false, false, false, false, "F:single"},
        {"nothing to split", L"", L";", nullptr, true, false, false, true, "F:"},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        tcNode* pNode = AddField(c.sValue);
        // The result is true for all of the cases, including those that split nothing: true means
        // that no change was refused, not that something was changed.
        EXPECT_TRUE(tSplitField(&f.doc, pCherry, pField, pValue, c.sSeparators, c.sCondition,
                                c.bNewElements ? pPart : nullptr, c.bNewElements ? pText : nullptr, c.bBrackets,
                                c.bQuotes, c.bAsChildren));
        EXPECT_EQ(c.sWant, Dump(pCherry));
        (void)pNode;
        // RemoveChild takes the node out of the tree without deleting it, so the delete must
        // follow. The entry is emptied to keep one case's nodes out of the next one's text.
        while (pCherry->GetNumChildren())
        {
            tcNode* p = pCherry->GetChild(0);
            pCherry->RemoveChild(p);
            delete p;
        }
    }
}

TEST_F(FieldDocument, SplittingMovesChildrenAndMarksTheEntry)
{
    tcNode* pNode = AddField(L"a;b;c");
    tcNode* pInner = f.doc.AllocateElement(pPart, true, false);
    pInner->SetAttributeS(pText, L"inner");
    pNode->AddChildLast(pInner);
    // Setting up the nodes may have marked the entry as edited. The flags are cleared so that
    // HasChanged below can only be due to the split.
    pCherry->ClearEditedFlags();
    int nChanged = 0;
    struct tsCounter
    {
        static void On(tcEvent*, void* p, void*, void*) { ++*static_cast<int*>(p); }
    };
    // The handler's context is a local variable, so the handler is removed right after the call.
    Evt_EntryChanged.AddHandler(&nChanged, &tsCounter::On);
    ASSERT_TRUE(tSplitField(&f.doc, pCherry, pField, pValue, L";", nullptr, nullptr, nullptr, false, false, false));
    Evt_EntryChanged.RemoveHandler(&nChanged);
    // The children go to the node made first, the one for the last part.
    EXPECT_EQ("F:a F:b F:c{P:inner}", Dump(pCherry));
    EXPECT_TRUE(pCherry->HasChanged());
    // One split of three parts is announced as one change of the entry.
    EXPECT_EQ(1, nChanged);

    // New siblings: the children go into the first new element, and the
    // emptied node leaves.
    while (pCherry->GetNumChildren())
    {
        tcNode* p = pCherry->GetChild(0);
        pCherry->RemoveChild(p);
        delete p;
    }
    pNode = AddField(L"m;n");
    tcNode* pDeep = f.doc.AllocateElement(pPart, true, false);
    pDeep->SetAttributeS(pText, L"deep");
    pNode->AddChildLast(pDeep);
    ASSERT_TRUE(tSplitField(&f.doc, pCherry, pField, pValue, L";", nullptr, pPart, pText, false, false, false));
    // Dump does not look inside Parts, so the moved child is checked separately below.
    EXPECT_EQ("P:m P:n", Dump(pCherry));
    // 301 is the type ID given to Part in SetUp.
    tcNode* pFirst = pCherry->GetNthChildOfElementType(301, 0);
    ASSERT_EQ(1u, pFirst->GetNumChildren());
    // The pointers are compared, which shows that the child itself was moved and not a copy of it.
    EXPECT_EQ(pDeep, pFirst->GetChild(0));
}

TEST_F(FieldDocument, SplittingTheNodesTextKeepsItOnce)
{
    AddField(L"", L"u;v;w");
    // A null attribute in the list stands for the text of the node.
    const std::vector<tcAttribute*> aText{nullptr};
    ASSERT_TRUE(tSplitField(&f.doc, pCherry, pField, aText, L";", nullptr, nullptr, nullptr, false, false, false));
    // The first node must be left with "u" alone. If it kept its old text as well, it would read
    // "F:~u;v;w" or hold a part twice.
    EXPECT_EQ("F:~u F:~v F:~w", Dump(pCherry));
}

TEST_F(FieldDocument, ARefusedGateOrANodeOutsideAnEntryLeavesTheNode)
{
    // The refusal needs both an IO set on the application and a controller registered for the
    // document.
    tcGateIO io;
    io.SetDoc(&f.doc);
    g_App.AppSetIO(&io);
    tcRefusingController refuse;
    g_CheckoutControllers[&f.doc] = &refuse;
    AddField(L"a;b");
    EXPECT_FALSE(tSplitField(&f.doc, pCherry, pField, pValue, L";", nullptr, nullptr, nullptr, false, false, false));
    EXPECT_EQ("F:a;b", Dump(pCherry));
    // The refusing controller is taken out first, so the second failure comes from the missing
    // entry alone.
    g_CheckoutControllers.erase(&f.doc);

    // This node never joins the tree, so the test owns it and the unique_ptr deletes it.
    std::unique_ptr<tcNode> pLoose(f.doc.AllocateElement(pField, true, false));
    pLoose->SetAttributeS(pValue, L"a;b");
    EXPECT_FALSE(
        tSplitField(&f.doc, pLoose.get(), pField, pValue, L";", nullptr, nullptr, nullptr, false, false, false));
    EXPECT_STREQ(L"a;b", pLoose->GetAttributeS(pValue));
}

TEST_F(FieldDocument, TreeBuildingReusesWhatMayNotBeAddedAgain)
{
    tcRecordingSectionWindow window;
    std::vector<tcField> aPath{{f.pEntryElement, nullptr, 0}, {pGroup, nullptr, 1}, {pItem, nullptr, 2}};
    // The count of 1 covers the start step alone, which stands for pCherry itself. The node passed
    // in comes back and nothing is created or shown.
    EXPECT_EQ(pCherry, tBuildTreeFromFieldList(pCherry, aPath, 1, true, false, false));
    EXPECT_EQ(0u, pCherry->GetNumChildren());
    EXPECT_TRUE(window.apShown.empty());

    const std::string sLog = tCaptureStdout([&] {
        tcNode* pLast = tBuildTreeFromFieldList(pCherry, aPath, 3, true, true, false);
        // Inside the lambda a failed ASSERT leaves only the lambda, so the test would go on to the
        // log checks.
        ASSERT_TRUE(pLast);
        EXPECT_EQ(303u, pLast->GetElementTypeID());
    });
    EXPECT_NE(std::string::npos, sLog.find("AddChildElement:Group"));
    EXPECT_NE(std::string::npos, sLog.find("AddChildElement:Item"));
    // Group came with its required Item, which the last step reuses.
    ASSERT_EQ(1, pCherry->GetNumChildrenOfElementType(302));
    tcNode* pGroupNode = pCherry->GetNthChildOfElementType(302, 0);
    EXPECT_EQ(1, pGroupNode->GetNumChildrenOfElementType(303));
    // The window is told of the topmost new node, the Group; the Item inside it is not announced
    // separately.
    ASSERT_EQ(1u, window.apShown.size());
    EXPECT_EQ(pGroupNode, window.apShown[0]);

    // Group allows one child only: a second build reuses it and adds a new
    // Item (one or more, and nothing was created in this call).
    tcNode* pLast = tBuildTreeFromFieldList(pCherry, aPath, 3, false, false, false);
    // The entry may hold one Group, so the existing one is taken as the step's node in place of a
    // second.
    EXPECT_EQ(1, pCherry->GetNumChildrenOfElementType(302));
    EXPECT_EQ(2, pGroupNode->GetNumChildrenOfElementType(303));
    EXPECT_EQ(pGroupNode, pLast->GetParent());

    // At a given index.
    std::vector<tcField> aPart{{f.pEntryElement, nullptr, 0}, {pPart, nullptr, 1}};
    // The last argument is the position among the parent's children. The entry already holds a
    // Group, so index 0 means that the new Part was put before it.
    tcNode* pAtZero = tBuildTreeFromFieldList(pCherry, aPart, 2, false, false, false, 0);
    EXPECT_EQ(0, pAtZero->FindOurIndex());
    // A step that names no element cannot be created: the build logs it and returns null instead
    // of the parent.
    std::vector<tcField> aNull{{f.pEntryElement, nullptr, 0}, {nullptr, nullptr, 1}};
    const std::string sNull =
        tCaptureStdout([&] { EXPECT_EQ(nullptr, tBuildTreeFromFieldList(pCherry, aNull, 2, false, false, false)); });
    EXPECT_NE(std::string::npos, sNull.find("AddChildElement:(NULL)"));
}

// A walk over a section of many entries (past the look-ahead of the walk)
// splits every entry's field once, in order, and leaves the others alone.
TEST_F(FieldDocument, SplittingAWholeSectionReachesEveryEntryInOrder)
{
    std::vector<tcEntry*> apEntries;
    for (int i = 0; i < 300; ++i)
    {
        // Counting from 1000 keeps the number at four digits in all 300 names, so sorting them as
        // text gives the same order as sorting by number.
        tcEntry* e = f.AddEntry(f.pSection2, (L"many" + std::to_wstring(1000 + i)).c_str());
        tcNode* p = f.doc.AllocateElement(pField, true, false);
        const std::wstring s = std::to_wstring(i);
        // Entries whose number divides by 3 get two parts and the others three: entry 3 holds
        // "a3;b3" and entry 4 "a4;b4;c4". An entry visited twice or skipped would not match its
        // expected text.
        p->SetAttributeS(pValue, (L"a" + s + L";b" + s + (i % 3 ? L";c" + s : std::wstring())).c_str());
        e->AddChildLast(p);
        apEntries.push_back(e);
    }
    ASSERT_TRUE(tSplitField(&f.doc, f.pSection2, pField, pValue, L";", nullptr, nullptr, nullptr, false, false,
                            false));
    for (int i = 0; i < 300; ++i)
    {
        const std::string s = std::to_string(i);
        EXPECT_EQ("F:a" + s + " F:b" + s + (i % 3 ? " F:c" + s : std::string()), Dump(apEntries[size_t(i)]))
            << "entry " << i;
        EXPECT_TRUE(apEntries[size_t(i)]->HasChanged());
    }
    // The cherry entry lies in section 1, outside the section being split, and has no Field of its
    // own.
    EXPECT_EQ("", Dump(pCherry));
}

// Listeners of new nodes see each part's node already holding its value,
// with a new ID and the defaults of the type, announced in part order once
// all of them are in place.
TEST_F(FieldDocument, NewSiblingsAreAnnouncedInPartOrderWithTheirValues)
{
    // Added before the Field is made, with a default of 4, so that a new sibling can be seen to
    // receive the default of its type.
    tcAttribute* pNumber = qtest::AddAttr(pField, 313, ATTR_NDATA, L"Number", ATTRDEF_VALUE, L"4");
    tcNode* pNode = AddField(L"a;b;c;d");
    pNode->SetAttributeS(pOther, L"o");
    // Records what a listener can read at the moment of each announcement. Checking the nodes
    // after the split would not show whether the value was set before or after it.
    struct tsSeen
    {
        tcNode* pParent;
        std::vector<std::string> aValues;
        std::vector<unsigned> aIDs;
        std::vector<int> aNumbers;
        std::vector<unsigned> aChildren;
        static void On(tcEvent*, void* pContext, void* p1, void* p2)
        {
            auto* s = static_cast<tsSeen*>(pContext);
            auto* pChild = static_cast<tcNode*>(p2);
            // The event is process-wide, so insertions under other parents are ignored, and so are
            // text nodes, which have no element to ask for the attribute.
            if (p1 != s->pParent || !pChild->GetElement())
                return;
            tcAttribute* pValue = pChild->GetElement()->FindAttributeByID(310);
            s->aValues.push_back(std::string(wxString(pChild->GetAttributeS(pValue)).utf8_str()));
            s->aIDs.push_back(pChild->GetID());
            s->aNumbers.push_back(pChild->GetAttributeIByID(313));
            s->aChildren.push_back(s->pParent->GetNumChildren());
        }
    } seen{pCherry, {}, {}, {}, {}};
    // Counted with the original Field already in place, so the three new siblings bring the total
    // to nBefore + 3.
    const unsigned nBefore = pCherry->GetNumChildren();
    Evt_NodeInserted.AddHandler(&seen, &tsSeen::On);
    const bool bOK = tSplitField(&f.doc, pCherry, pField, pValue, L";", nullptr, nullptr, nullptr, false, false, false);
    Evt_NodeInserted.RemoveHandler(&seen);
    ASSERT_TRUE(bOK);
    EXPECT_EQ("F:a F:b F:c F:d", Dump(pCherry));
    // "a" is missing because the first part stays in the original node, which is not inserted
    // again.
    EXPECT_EQ((std::vector<std::string>{"b", "c", "d"}), seen.aValues);
    EXPECT_EQ((std::vector<int>{4, 4, 4}), seen.aNumbers);
    // The count is already complete at the first announcement, so all three nodes were inserted
    // before any listener was called.
    EXPECT_EQ((std::vector<unsigned>{nBefore + 3, nBefore + 3, nBefore + 3}), seen.aChildren);
    ASSERT_EQ(3u, seen.aIDs.size());
    for (unsigned uID : seen.aIDs)
        EXPECT_NE(0u, uID);
    EXPECT_NE(seen.aIDs[0], seen.aIDs[1]);
    // The attribute not split stays on the split node only.
    EXPECT_EQ(std::wstring(L"o"), pNode->GetAttributeS(pOther));
    // The new nodes take over the part's value and the defaults of the type, but not the
    // original's other attributes, so Other is empty on all three.
    for (tcNode* p : pCherry->GetChildren())
    {
        if (p != pNode && p->GetElement() == pField)
        {
            EXPECT_EQ(std::wstring(L""), p->GetAttributeS(pOther));
        }
    }
    (void)pNumber;
}
