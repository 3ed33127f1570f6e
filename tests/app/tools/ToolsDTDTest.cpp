// The tools that reshape content and schema: attribute to text content and
// the smart-reference element types.
#include "../../support/DocTestSupport.h"
#include "vkCaptureStdout.h"

#include "tools/vkTools.h"

#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "io/vkIO.h"
#include "services/vkDatabaseIOTypes.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkElement.h"
#include "model/vkOrder.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkTextNode.h"
#include "model/vkUser.h"
#include "settings/vkConfig.h"
#include "settings/vkOptions.h"

#include <string>
#include <vector>

namespace
{
// Runs the attribute-to-text tool and the smart-reference tool on small documents built in memory
// and checks the resulting nodes, schema, style order and printed messages. Each test first builds
// a holder, which makes its document the current one in g_App, then sets the options or the
// datasource where the case needs them, and calls the tool through RunTool. The tools take no
// arguments and return nothing, so results are read from the document and from the captured
// output. The settings file and the prompt mode are global state that the fixture sets up before
// each test and undoes after it.
class DTDTools : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tCreateSettingsFile(wxString::FromUTF8(qtest::MakeTempDir("dtdtools") + "/wqTerm.conf"));
        // Without a user a message goes to the captured output instead of a box, so the tests can
        // search for its text.
        tPromptSetNoUserInteraction(true);
    }
    void TearDown() override
    {
        tPromptSetNoUserInteraction(false);
        // The document was a local of the test body and is already destroyed here, so g_App must
        // not keep its address.
        g_App.AppSetDoc(nullptr);
        tDeleteSettingsFile();
    }
};

// Element 10 "Sub" (text Val, list Kind, no text content) below entries,
// with a child element 11 "Child".
struct tcAttrDoc
{
    // The raw pointers below lead into this document and are valid only as long as the holder
    // lives.
    qdoc::tcTestDoc d{true};
    tcElement* pSub = nullptr;
    tcAttribute* pVal = nullptr;
    tcAttribute* pKind = nullptr;
    tcLanguage* pSection = nullptr;
    // ID of the list item "noun". A list attribute stores this number, not the item's text.
    unsigned uNoun = 0;
    tcAttrDoc()
    {
        using namespace qnode;
        tcDTD& dtd = *d.doc.GetDTD();
        auto* pList = new tcAttrList(L"Kinds");
        pList->SetID(dtd.AssignListID());
        uNoun = dtd.AssignListID();
        pList->AddListItem(int(uNoun), L"noun", true);
        dtd.AddAttrListLoad(pList);
        pSub = AddType(dtd, L"Sub", 10);
        pVal = AddAttr(pSub, 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Val");
        pKind = AddAttr(pSub, 2, ATTR_LIST, ATTRDEF_IMPLIED, nullptr, pList, L"Kind");
        tcElement* pChild = AddType(dtd, L"Child", 11);
        // Element 4 is the entry type, so this relation lets Sub stand below an entry.
        dtd.GetElementByID(4)->AddChildElement(pSub, CHILD_ZEROORMORE, 0);
        pSub->AddChildElement(pChild, CHILD_ZEROORMORE, 0);
        pSection = d.pRoot->AddLanguage(L"English", 0);
        g_App.AppSetDoc(&d.doc);
    }
    // Appends a Sub node to the entry and returns it. A null sVal leaves Val unset, and bChild
    // puts a Child node in first so that a test can see where new text lands.
    tcNode* Sub(tcEntry* e, const wchar_t* sVal, bool bChild)
    {
        tcNode* p = d.doc.AllocateElementByID(10, true, false);
        if (sVal)
            p->SetAttributeS(pVal, sVal);
        if (bChild)
            p->AddChildLast(d.doc.AllocateElementByID(11, true, false));
        e->AddChildLast(p);
        return p;
    }
};

// Writes the two names where the tool looks them up. They stay set until the next call, so a
// repeated run needs no new call.
void SetAttrTool(const wchar_t* sElement, const wchar_t* sAttribute)
{
    tGetOptions()->SetProperty(tTYPE_STRING, L"/ConvertAttributeToPCData", L"Element", sElement);
    tGetOptions()->SetProperty(tTYPE_STRING, L"/ConvertAttributeToPCData", L"Attribute", sAttribute);
}

std::string RunTool(void (*fn)()) { return qtest::tCaptureStdout([fn] { fn(); }); }
}  // namespace

// The value becomes a text node after the existing child; the DTD is made
// to allow text first; list values become their item text; a second run
// changes nothing.
TEST_F(DTDTools, AttributeBecomesTextAfterTheChildren)
{
    tcAttrDoc doc;
    tcEntry* e = doc.d.Entry(L"word");
    doc.pSection->AddChildLast(e);
    tcNode* pWithChild = doc.Sub(e, L"abc", true);
    tcNode* pEmpty = doc.Sub(e, nullptr, false);
    tcNode* pListed = doc.Sub(e, nullptr, false);
    // Only Kind is set, so the first run, which converts Val, finds nothing here and leaves this
    // node for the second run.
    pListed->SetAttributeI(doc.pKind, int(doc.uNoun));
    // Text content must be off at the start, or the check after the run would not show that the
    // tool switched it on.
    ASSERT_FALSE(doc.pSub->AllowsPCDATA());

    SetAttrTool(L"Sub", L"Val");
    RunTool(&tConvertAttributeToPCDATA);
    EXPECT_TRUE(doc.pSub->AllowsPCDATA());
    // Child 0 is still the element with ID 11 and child 1 is the text "abc", so text inserted
    // before the old child would fail here.
    ASSERT_EQ(pWithChild->GetNumChildren(), 2u);
    EXPECT_EQ(pWithChild->GetChildren()[0]->GetElementTypeID(), 11u);
    auto* pText = dynamic_cast<tcText*>(pWithChild->GetChildren()[1]);
    ASSERT_NE(pText, nullptr);
    EXPECT_EQ(pText->GetTextStr(), L"abc");
    // The value is moved, not copied. The emptied attribute is also what makes a repeated run
    // harmless.
    EXPECT_EQ(pWithChild->GetAttributeDisplayAsString(doc.pVal, nullptr), L"");
    // A node without a value gets no empty text node.
    EXPECT_EQ(pEmpty->GetNumChildren(), 0u);
    EXPECT_TRUE(e->HasChanged());
    EXPECT_TRUE(doc.d.doc.IsDirty());

    // Sub allows text since the first run, so this run covers the case in which the DTD needs no
    // change.
    SetAttrTool(L"Sub", L"Kind");
    RunTool(&tConvertAttributeToPCDATA);
    ASSERT_EQ(pListed->GetNumChildren(), 1u);
    EXPECT_EQ(static_cast<tcText*>(pListed->GetChildren()[0])->GetTextStr(), L"noun");

    // Again: every value is empty now, nothing is added.
    RunTool(&tConvertAttributeToPCDATA);
    EXPECT_EQ(pListed->GetNumChildren(), 1u);
    EXPECT_EQ(pWithChild->GetNumChildren(), 2u);
}

TEST_F(DTDTools, AttributeToTextRefusals)
{
    tcAttrDoc doc;
    tcEntry* e = doc.d.Entry(L"word");
    doc.pSection->AddChildLast(e);
    tcNode* p = doc.Sub(e, L"abc", false);
    // The cases stop at different lookups: an unknown element, then a known element with an
    // unknown attribute. Val and Kind both exist, so the refusal of "Val;Kind" shows that the
    // string is taken as one name and not split.
    struct tsCase
    {
        const wchar_t* sElement;
        const wchar_t* sAttribute;
        const char* sMessage;
    } aCases[] = {
        {L"Nope", L"Val", "Element not found, cannot proceed"},
        {L"Sub", L"Val;Kind", "Attribute not found, cannot proceed"},
    };
    for (const tsCase& c : aCases)
    {
        SetAttrTool(c.sElement, c.sAttribute);
        EXPECT_NE(RunTool(&tConvertAttributeToPCDATA).find(c.sMessage), std::string::npos) << c.sMessage;
    }
    // Without the DTD right the text content is not switched on.
    tcUserManager* pUsers = doc.d.doc.GetUserManager();
    tcUser* pUser = pUsers->AddUser(L"ed", L"pw", L"Ed", L"", nullptr);
    pUser->RemovePrivilege(100);
    pUsers->SetEnabled(true);
    pUsers->ForceLogon(pUser);
    SetAttrTool(L"Sub", L"Val");
    EXPECT_NE(RunTool(&tConvertAttributeToPCDATA).find("DTD edit privileges"), std::string::npos);
    // The refusal has to come before the schema is touched.
    EXPECT_FALSE(doc.pSub->AllowsPCDATA());
    // Without the entry right nothing at all.
    pUser->RemovePrivilege(301);
    // Text content is switched on by hand so that no DTD change is needed and the run meets the
    // missing entry right instead.
    doc.pSub->SetAllowPCDATA(true);
    RunTool(&tConvertAttributeToPCDATA);
    EXPECT_EQ(p->GetNumChildren(), 0u);
    EXPECT_EQ(p->GetAttributeDisplayAsString(doc.pVal, nullptr), L"abc");
    pUsers->Logoff(false);
    pUsers->SetEnabled(false);
}

namespace
{
// Stands in for a datasource without opening one: opening just reports 1 and the name is fixed.
// The test gives it a type through SetDatasourceType.
class tcTypedIO : public tcIO
{
public:
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return L"source"; }
};
}  // namespace

// A database user is warned that the tool checks no entry out, and the tool
// goes on to its next step; a file user is not warned.
TEST_F(DTDTools, AttributeToTextWarnsADatabaseUserAndGoesOn)
{
    // The whole wording is compared, including the prefix of the captured output, so a change to
    // the tool's warning has to be made here too.
    const char* const kWarning = "MSG:Warning: This tool is not yet fully ODBC ready - it doesn't yet check out "
                                 "entries or lock the database correctly for DTD changes, use with caution. If nobody "
                                 "else is logged in it might be OK but you should not proceed if other users are "
                                 "logged on. It is suggested you first save a .wqdict copy and test your changes on "
                                 "that first.";
    struct tsCase
    {
        // Null leaves the type of the datasource unset, which is the file user's case.
        const _tGUID* pType;
        bool bWarned;
    } aCases[] = {{&g_ODBCGUID, true}, {&g_CachedGUID, true}, {nullptr, false}};
    for (const tsCase& c : aCases)
    {
        tcAttrDoc doc;
        tcTypedIO io;
        if (c.pType)
            io.SetDatasourceType(*c.pType);
        g_App.AppSetIO(&io);
        // The unknown element ends the run early. Its message shows that the tool went on past the
        // warning, with no conversion needed.
        SetAttrTool(L"Nope", L"Val");
        const std::string sOut = RunTool(&tConvertAttributeToPCDATA);
        // Cleared before the checks: a failing ASSERT_NE returns from the test at once, and g_App
        // would be left with the address of a destroyed local.
        g_App.AppSetIO(nullptr);
        const size_t nWarning = sOut.find(kWarning);
        EXPECT_EQ(nWarning != std::string::npos, c.bWarned) << sOut;
        const size_t nNext = sOut.find("Element not found, cannot proceed");
        ASSERT_NE(nNext, std::string::npos) << sOut;
        if (c.bWarned)
        {
            EXPECT_LT(nWarning, nNext);
        }
    }
}

namespace
{
// A dictionary schema with a References element (class 6) below entries
// and one style set.
struct tcRefDoc
{
    qdoc::tcTestDoc d{true};
    tcStyles* pSet = new tcStyles(L"Main");
    tcElement* pRefs = nullptr;
    tcRefDoc()
    {
        pRefs = qnode::AddType(*d.doc.GetDTD(), L"References", 12, NODE_REFERENCES);
        d.doc.GetDTD()->GetElementByID(4)->AddChildElement(pRefs, CHILD_ZEROORMORE, 0);
        d.doc.AddStyleSet(pSet);
        tCreateDefaultStyles(&d.doc, pSet);
        // The References type and its relation are already in the DTD at this point, so the order
        // is built from the full schema.
        pSet->GetOrder()->Init(d.doc.GetDTD());
        g_App.AppSetDoc(&d.doc);
    }
    // Counts the child relations from pParent to uChild. Each comparison adds 0 or 1 and a null
    // child adds 0, so a relation added twice shows up as 2.
    int Relations(tcElement* pParent, unsigned uChild)
    {
        int n = 0;
        for (unsigned i = 0; i < pParent->GetNumChildren(); ++i)
            n += pParent->GetChildElement(int(i)) && pParent->GetChildElement(int(i))->GetID() == uChild;
        return n;
    }
    // Makes the same count in the style set's order. Items that are not elements fail the cast and
    // add 0, and a parent without order items gives 0.
    int OrderItems(tcElement* pParent, unsigned uChild)
    {
        tcElementOrderItems* p = pSet->GetOrder()->GetOrderElement(pParent);
        int n = 0;
        for (unsigned i = 0; p && i < p->GetNumOrderItems(); ++i)
        {
            auto* pItem = dynamic_cast<tcOrderElement*>(p->GetOrderItem(i));
            n += pItem && pItem->GetElement() && pItem->GetElement()->GetID() == uChild;
        }
        return n;
    }
};

// The handler is a plain function, so the count is global. Its address also serves as the key for
// adding and removing the handler.
int g_nDTDNotices = 0;
void tCountNotice(tcEvent*, void*, void*, void*) { ++g_nDTDNotices; }
}  // namespace

// Six types with their IDs and names, the relations and order items once,
// homnum before ref when the model has it so; a second run adds nothing
// and sends no notice.
TEST_F(DTDTools, SmartRefTypesOnceAndSecondRunUnchanged)
{
    tcRefDoc doc;
    tcDTD* pDTD = doc.d.doc.GetDTD();
    // The homonym number stands before the headword in the entry's order.
    tcElementOrderItems* pEntryItems = doc.pSet->GetOrder()->GetOrderElement(pDTD->GetElementByID(4));
    const int nLemma = pEntryItems->FindIndexAttribute(1), nHom = pEntryItems->FindIndexAttribute(6);
    ASSERT_GE(nLemma, 0);
    ASSERT_GT(nHom, nLemma);
    // Moves the homonym number up one place at a time and keeps the other items in sequence. With
    // nLemma 0 and nHom 2, swapping 2 with 1 and then 1 with 0 turns L X H into H L X.
    for (int k = nHom; k > nLemma; --k)
        pEntryItems->SwopItems(unsigned(k), unsigned(k - 1));

    g_nDTDNotices = 0;
    // Added only after the document is built, so the count covers the tool's runs alone.
    Evt_DTDStructureHasChanged.AddHandler(&g_nDTDNotices, &tCountNotice);
    RunTool(&tCreateSmartRefElements);
    // One notice for the whole run, not one for each type or relation added.
    EXPECT_EQ(g_nDTDNotices, 1);
    tcElement* pGroup = pDTD->GetElementByID(7500);
    tcElement* pRef = pDTD->GetElementByID(7501);
    ASSERT_NE(pGroup, nullptr);
    ASSERT_NE(pRef, nullptr);
    EXPECT_STREQ(pGroup->GetName(), L"_autogen_refgroup");
    EXPECT_STREQ(pRef->GetName(), L"_autogen_ref");
    struct
    {
        tcElement* pElement;
        unsigned uID;
        const wchar_t* sName;
    } aAttrs[] = {{pGroup, 7510, L"reftype"}, {pRef, 7520, L"ref"}, {pRef, 7521, L"homnum"}, {pRef, 7522, L"sensenum"}};
    for (const auto& a : aAttrs)
    {
        tcAttribute* p = a.pElement->FindAttributeByID(a.uID);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->GetName(), a.sName);
    }
    // The nesting is References, then 7500, then 7501. The schema and the order must each hold one
    // link per level.
    EXPECT_EQ(doc.Relations(doc.pRefs, 7500), 1);
    EXPECT_EQ(doc.Relations(pGroup, 7501), 1);
    EXPECT_EQ(doc.OrderItems(doc.pRefs, 7500), 1);
    EXPECT_EQ(doc.OrderItems(pGroup, 7501), 1);
    tcElementOrderItems* pRefItems = doc.pSet->GetOrder()->GetOrderElement(pRef);
    // The homonym number stands directly before the reference, following the entry order arranged
    // above.
    EXPECT_EQ(pRefItems->FindIndexAttribute(7521) + 1, pRefItems->FindIndexAttribute(7520));
    tcStyleElement* pGroupStyle = doc.pSet->FindElementStyle(pGroup);
    ASSERT_NE(pGroupStyle, nullptr);
    EXPECT_STREQ(pGroupStyle->GetBetween(), L", ");

    RunTool(&tCreateSmartRefElements);
    // The counter is not reset between the runs, so a notice from the second one would make it 2.
    EXPECT_EQ(g_nDTDNotices, 1);
    // The event outlives this test and would otherwise go on calling the handler.
    Evt_DTDStructureHasChanged.RemoveHandler(&g_nDTDNotices);
    EXPECT_EQ(doc.Relations(doc.pRefs, 7500), 1);
    EXPECT_EQ(doc.Relations(pGroup, 7501), 1);
    EXPECT_EQ(doc.OrderItems(doc.pRefs, 7500), 1);
    EXPECT_EQ(doc.OrderItems(pGroup, 7501), 1);
}
