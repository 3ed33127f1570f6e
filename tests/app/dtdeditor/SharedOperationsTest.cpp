// The operations the editor's pages share, the list chooser, and the style
// pages' text and colour helpers.
#include "vkDTDFixture.h"

#include "dtdeditor/DlgDTD_Styles.h"
#include "model/vkOrder.h"
#include "services/vkAttributeTypeNames.h"

#include <wx/button.h>

namespace qdtd
{
namespace
{
// Gives the flag text of a temporary attribute that carries nothing but these flags.
std::wstring Flags(unsigned uFlags)
{
    tcAttribute a(nullptr);
    a.SetFlags(uFlags);
    return GetAttributeFlagsAsString(&a);
}

// The list gets its ID before it is added. The ID, not the name, tells two lists apart, which the
// tests with two "Colours" lists depend on.
tcAttrList* AddList(tcDocument& doc, const wchar_t* sName)
{
    tcAttrList* pList = new tcAttrList(sName);
    pList->SetID(doc.GetDTD()->AssignListID());
    doc.GetDTD()->AddAttrList(pList);
    return pList;
}

// Answers the list chooser: selects the row (a negative row leaves the
// preselection) and presses OK, or cancels.
class tcChooserScript
{
public:
    // The lambda keeps this object's address, so the script has to live as long as a chooser may
    // open. The row and the button are captured by value.
    tcChooserScript(long nRow, bool bOK)
    {
        tPromptSetDialogDriver([this, nRow, bOK](wxDialog* pDialog) {
            auto* pChooser = dynamic_cast<CDlgSelectList*>(pDialog);
            if (!pChooser)
                return;
            // Counted after the type check, so other dialogs do not add to it. Zero therefore
            // means that no list was asked for.
            ++m_nShown;
            m_nRows = pChooser->m_pList->GetItemCount();
            // Selecting the row raises the chooser's selection event, which updates
            // m_nSelectedListID before the dialog is ended.
            if (nRow >= 0)
                pChooser->m_pList->SetItemState(nRow, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            pChooser->EndModal(bOK ? wxID_OK : wxID_CANCEL);
        });
    }
    // Takes the driver away with the script, since it would otherwise write into a destroyed
    // object at the next dialog.
    ~tcChooserScript() { tPromptSetDialogDriver(nullptr); }
    int m_nShown = 0;
    int m_nRows = 0;
};
}

TEST(DTDFlagText, WordsInBitOrderThenTheHexValue)
{
    EXPECT_EQ(L"", Flags(0));
    EXPECT_EQ(L"", GetAttributeFlagsAsString(nullptr));
    // 6 is 2 + 4, hence two words. Each word brings a blank after it and the number one before it,
    // which makes two blanks ahead of the hex value.
    EXPECT_EQ(L"READONLY NOF1  00000006", Flags(6));
    // 2048 is 0x800, a bit without a word. The value is still shown, after its single blank, so an
    // unknown flag does not go unseen.
    EXPECT_EQ(L" 00000800", Flags(2048));
    // 1 + 256 + 512 + 1024 is 1793, or 0x701. The words follow the bits from low to high.
    EXPECT_EQ(L"FIXED RightToLeft NOTREE LeftToRight  00000701", Flags(1 | 256 | 512 | 1024));
    EXPECT_EQ(L"NOCOMPARE NOCLONE EXPANDTILDE_DEPRECATED NEVERNULL_DEPRECATED NOOUTPUT  000000f8", Flags(0xf8));
}

TEST(DTDDataTypeNames, CatalogueTextsAndAQuestionMarkOutsideTheRange)
{
    // The names come from the text catalogue, so it has to be loaded before the first lookup.
    qtest::LoadEnglishCatalogueOnce();
    EXPECT_STREQ(L"Text", tGetAttributeDataTypeName(0));
    EXPECT_STREQ(L"Lua script", tGetAttributeDataTypeName(5));
    // The valid types are 0 to 5, so 6 and -1 are the nearest values on either side.
    EXPECT_STREQ(L"?", tGetAttributeDataTypeName(6));
    EXPECT_STREQ(L"?", tGetAttributeDataTypeName(-1));
}

TEST(DTDNodeClassNames, FirstNameStaysAndUnknownCodesSaySo)
{
    // The table is shared by the whole process and other code may have filled it already, so its
    // size is noted before anything is added.
    const size_t uBefore = tNodeClassNameTable().size();
    tAddNodeClassName(NODE_NODE, L"User");
    tAddNodeClassName(NODE_DICTIONARY, L"DocumentRoot");
    tAddNodeClassName(NODE_SECTION, L"Section");
    tAddNodeClassName(NODE_ENTRY, L"Entry");
    tAddNodeClassName(NODE_REFERENCES, L"SmartReferences");
    tAddNodeClassName(NODE_SUBENTRY, L"Subentry");
    // A second name for a code that has one is ignored: "Entry" stays.
    tAddNodeClassName(NODE_ENTRY, L"Other");
    EXPECT_EQ(L"Entry", tGetNodeClassName(NODE_ENTRY));
    EXPECT_EQ(L"(UNKNOWN)", tGetNodeClassName(3));
    EXPECT_EQ(-1, tGetNodeClassIndex(3));
    // The index is the order of registration: User 0, DocumentRoot 1, Section 2, Entry 3. That
    // holds just when the table was empty before this test.
    if (uBefore == 0)
    {
        EXPECT_EQ(3, tGetNodeClassIndex(NODE_ENTRY));
    }
    // Seven calls name six different codes, so the repeated one must not have made a new row.
    EXPECT_LE(tNodeClassNameTable().size(), 6u);
}

TEST(DTDLocaleText, NarrowTextIsReadInTheLocaleEncoding)
{
    // Starts with old text, so that a conversion which returns the right value but does not store
    // it would be noticed below.
    std::wstring s = L"old";
    EXPECT_EQ(L"", tLocaleStringToWString(s, nullptr));
    // The two bytes c3 a9 are one letter in UTF-8, so this expects the process to run with a UTF-8
    // locale.
    EXPECT_EQ(L"caf\u00e9", tLocaleStringToWString(s, "caf\xc3\xa9"));
    EXPECT_EQ(L"caf\u00e9", s);
}

// Changes the type of Sense::Gloss with one Sense node holding "fruit", so each test can follow
// both the attribute and its stored value.
class DTDChangeType : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GoogleTest still calls TearDown after a skip here, so RemoveHandler is also reached when
        // no handler was added.
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        pGloss = t.pSenseType->GetAttribute(0);
        pSense = t.Add(t.pApple, ID_SENSE);
        // 21 is the ID of Gloss: the integer test below writes through this ID and reads the value
        // back through pGloss.
        pSense->SetAttributeSByID(21, L"fruit");
        // The lambda captures nothing, so the fixture is handed over as the handler's argument.
        // TearDown removes the handler by the same pointer, as the event outlives the fixture.
        Evt_ElementAttributesChanged.AddHandler(this, [](tcEvent*, void* p, void*, void*) {
            ++static_cast<DTDChangeType*>(p)->nEvents;
        });
    }
    void TearDown() override { Evt_ElementAttributesChanged.RemoveHandler(this); }
    tcDTDDoc t;
    tcAttribute* pGloss = nullptr;
    tcNode* pSense = nullptr;
    int nEvents = 0;
};

TEST_F(DTDChangeType, TheChosenListIsTheOneAttachedWhenTwoShareAName)
{
    AddList(t.doc, L"Colours");
    tcAttrList* pSecond = AddList(t.doc, L"Colours");
    // Row 0 is "new" and the two lists follow, so row 2 is the second "Colours". A lookup by name
    // could return the first one instead.
    tcChooserScript script(2, true);
    ASSERT_TRUE(tDTDChangeAttributeType(&t.doc, t.pSenseType, pGloss, ATTR_LIST));
    EXPECT_EQ(1, script.m_nShown);
    EXPECT_EQ(3, script.m_nRows);
    EXPECT_EQ(ATTR_LIST, pGloss->GetType());
    EXPECT_EQ(pSecond, pGloss->GetList());
    // The value already stored in the node becomes an item of the chosen list, so no text is lost
    // by the change.
    EXPECT_NE(0u, pSecond->FindByText(L"fruit"));
    EXPECT_EQ(1, nEvents);
    EXPECT_TRUE(t.doc.IsDirty());
}

TEST_F(DTDChangeType, CreateNewMakesAListNamedAfterTheAttribute)
{
    const unsigned uLists = t.doc.GetDTD()->GetNumLists();
    // A negative row leaves the preselected row 0, "new", in place.
    tcChooserScript script(-1, true);
    ASSERT_TRUE(tDTDChangeAttributeType(&t.doc, t.pSenseType, pGloss, ATTR_LISTN));
    ASSERT_EQ(uLists + 1, t.doc.GetDTD()->GetNumLists());
    ASSERT_NE(nullptr, pGloss->GetList());
    EXPECT_STREQ(L"Gloss", pGloss->GetList()->GetName());
}

TEST_F(DTDChangeType, CancellingTheChooserChangesNothing)
{
    // Counted before "Colours" is added, so uLists + 1 at the end means that the cancelled change
    // made no list of its own.
    const unsigned uLists = t.doc.GetDTD()->GetNumLists();
    tcChooserScript script(1, false);
    AddList(t.doc, L"Colours");
    EXPECT_FALSE(tDTDChangeAttributeType(&t.doc, t.pSenseType, pGloss, ATTR_LIST));
    EXPECT_EQ(1, script.m_nShown);
    EXPECT_EQ(ATTR_CDATA, pGloss->GetType());
    EXPECT_EQ(nullptr, pGloss->GetList());
    EXPECT_EQ(uLists + 1, t.doc.GetDTD()->GetNumLists());
    EXPECT_STREQ(L"fruit", pSense->GetAttributeSByID(21));
    EXPECT_EQ(0, nEvents);
}

TEST_F(DTDChangeType, ChangesBetweenListTypesOrIntoIntegersAskForNoList)
{
    // This script would accept any chooser that opened, so the zero count at the end is what shows
    // that none did.
    tcChooserScript script(-1, true);
    pSense->SetAttributeSByID(21, L"12");
    ASSERT_TRUE(tDTDChangeAttributeType(&t.doc, t.pSenseType, pGloss, ATTR_NDATA));
    EXPECT_EQ(12, pSense->GetAttributeI(pGloss));
    tcAttribute* pDomain = t.pSenseType->GetAttribute(1);
    // Type and list are set directly on the attribute, which raises no counted event; the two
    // expected ones come from the two tDTDChangeAttributeType() calls.
    pDomain->SetType(ATTR_LIST);
    pDomain->SetList(AddList(t.doc, L"Domains"));
    ASSERT_TRUE(tDTDChangeAttributeType(&t.doc, t.pSenseType, pDomain, ATTR_LISTN));
    EXPECT_EQ(ATTR_LISTN, pDomain->GetType());
    EXPECT_EQ(0, script.m_nShown);
    EXPECT_EQ(2, nEvents);
}

TEST(DTDSelectList, ReportsTheListOfTheSelectedRowOrZeroForNew)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "no display";
    tcDTDDoc t;
    AddList(t.doc, L"First");
    tcAttrList* pSecond = AddList(t.doc, L"");
    CDlgSelectList dlg(&t.doc, nullptr);
    ASSERT_EQ(3, dlg.m_pList->GetItemCount());
    EXPECT_EQ("", dlg.m_pList->GetItemText(2).ToStdString());
    // ID 0 stands for a new list and belongs to row 0, which is selected when the chooser opens.
    EXPECT_EQ(0u, dlg.m_nSelectedListID);
    EXPECT_EQ(0, dlg.m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
    // The selection event is handled inside this call, so the ID can be read right after it
    // without pumping events.
    dlg.m_pList->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EXPECT_EQ(pSecond->GetID(), dlg.m_nSelectedListID);
    dlg.m_pList->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EXPECT_EQ(0u, dlg.m_nSelectedListID);
}

TEST(DTDRemoveDuplicates, FirstRelationAndLastOrderItemOfEachTypeStay)
{
    tcDTDDoc t;
    tcElement* pA = t.pSenseType;
    tcElement* pB = t.pNoteType;
    tcElement* pC = t.pExampleType;
    tcElement* pParent = t.pLangType;
    // Removing index 0 until nothing is left works because the remaining children move down after
    // each removal.
    while (pParent->GetNumChildren())
        pParent->RemoveChildElement(0);
    // Added as A, B, A, C, B. Keeping the first of each leaves A, B, C.
    for (tcElement* e : {pA, pB, pA, pC, pB})
        pParent->AddChildElement(e, CHILD_ZEROORMORE, 0);
    tcOrder* pOrder = t.doc.GetStyleSet(0)->GetOrder();
    ASSERT_NE(nullptr, pOrder);
    tcElementOrderItems* pItems = pOrder->GetOrderElement(pParent);
    while (pItems->GetNumOrderItems())
        pItems->RemoveOrderItem(0);
    // The order holds A, attribute, B, A. Here the last of each element stays, which leaves
    // attribute, B, A; keeping the first would put A in front.
    pOrder->AddElementOrderChild(pParent, pA, true);
    pOrder->AddElementOrderAttribute(pParent, pParent->GetAttribute(0), true);
    pOrder->AddElementOrderChild(pParent, pB, true);
    pOrder->AddElementOrderChild(pParent, pA, true);

    EXPECT_TRUE(tRemoveDuplicateChildElements(&t.doc, pParent));
    ASSERT_EQ(3u, pParent->GetNumChildren());
    EXPECT_EQ(pA, pParent->GetChildElement(0));
    EXPECT_EQ(pB, pParent->GetChildElement(1));
    EXPECT_EQ(pC, pParent->GetChildElement(2));
    ASSERT_EQ(3u, pItems->GetNumOrderItems());
    EXPECT_EQ(ORDER_ATTRIBUTE, pItems->GetOrderItem(0)->GetType());
    EXPECT_EQ(pB, static_cast<tcOrderElement*>(pItems->GetOrderItem(1))->GetElement());
    EXPECT_EQ(pA, static_cast<tcOrderElement*>(pItems->GetOrderItem(2))->GetElement());
    // A second run finds nothing to remove and says so with false, the same answer as for a null
    // document or parent.
    EXPECT_FALSE(tRemoveDuplicateChildElements(&t.doc, pParent));
    EXPECT_FALSE(tRemoveDuplicateChildElements(nullptr, pParent));
    EXPECT_FALSE(tRemoveDuplicateChildElements(&t.doc, nullptr));
}

TEST(DTDStyleText, MenuLabelsBecomeCaptions)
{
    // The text from the tab on is the shortcut and is cut off, and the "&" that marks the access
    // key goes as well.
    EXPECT_EQ(L"Bold", tStripMenuLabel(L"&Bold\tCtrl+B"));
    // Every "&" is dropped, doubled ones too, so the blanks on both sides remain and stand next to
    // each other.
    EXPECT_EQ(L"Save  As", tStripMenuLabel(L"Save &&& As"));
    EXPECT_EQ(L"Save  As", tStripMenuLabel(L"Save && As"));
    EXPECT_EQ(L"", tStripMenuLabel(L"\tCtrl+B"));
    EXPECT_EQ(L"Plain text", tStripMenuLabel(L"Plain text"));
    EXPECT_EQ(wxString(L"two\u00a0words"), tLabelNoBreakSpaces(L"two words"));
    // Each blank is replaced on its own, so two give two no-break spaces, while the tab is left
    // alone.
    EXPECT_EQ(wxString(L"tab\there\u00a0\u00a0x"), tLabelNoBreakSpaces(L"tab\there  x"));
    EXPECT_EQ(wxString(), tLabelNoBreakSpaces(wxString()));
}

TEST(DTDStyleColour, DarkeningStopsAtZeroAndLeavesDarkColours)
{
    // A step of 16 turns 255 into 239 and 10 into 0. With no channel above 16 the colour is left
    // whole, alpha 40 included; one channel of 17 is enough to darken it to 1 and make the result
    // opaque.
    struct
    {
        wxColour in, out;
    } aCases[] = {
        {wxColour(255, 255, 255), wxColour(239, 239, 239, 255)},
        {wxColour(200, 10, 100), wxColour(184, 0, 84, 255)},
        {wxColour(16, 8, 0, 40), wxColour(16, 8, 0, 40)},
        {wxColour(17, 0, 0, 40), wxColour(1, 0, 0, 255)},
    };
    for (auto& c : aCases)
    {
        wxColour colour = c.in;
        tDarkenColour(colour, 16);
        // GetRGBA() packs all four channels into one number, so a wrong alpha fails the comparison
        // as well.
        EXPECT_EQ(c.out.GetRGBA(), colour.GetRGBA()) << c.in.GetAsString().ToStdString();
    }
}
}
