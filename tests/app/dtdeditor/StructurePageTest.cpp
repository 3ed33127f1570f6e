// The structure page inside the real dialog: which controls may be used for
// which attribute, the row texts, and the document-wide passes that follow
// moves of attributes and child relations.
#include "vkDTDFixture.h"

#include "model/vkAttrList.h"
#include "options/vkFieldEditControl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/settings.h>
#include <wx/statbox.h>

#include <functional>

namespace qdtd
{
namespace
{
// Every test calls Open() before Page(), because the page is reached through pDlg. Rows passed to
// SelectRow are indices into the DTD's element list, as ShowAttribute shows: 1 is the type of
// t.pLang, 2 Entry, 3 Sense, 4 Note and 5 Example.
class StructurePage : public tcDTDDialogTest
{
protected:
    CStructure* Page() { return pDlg->m_pStructure; }
    // Shows the type and selects its attribute the way the attribute list's
    // handler does.
    void ShowAttribute(tcElement* pType, int nAttribute)
    {
        // The row is found by comparing type pointers. A type that is not in the DTD leaves nRow
        // at -1, which selects nothing.
        const tcDTD& dtd = *t.doc.GetDTD();
        int nRow = -1;
        for (unsigned i = 0; i < dtd.GetNumElements(); ++i)
            if (dtd.GetElement(static_cast<int>(i)) == pType)
                nRow = static_cast<int>(i);
        SelectRow(nRow);
        // Set after SelectRow, since a change of selection can reset the index; selecting row -1,
        // for instance, leaves it at -1.
        Page()->m_nAttribute = nAttribute;
        Page()->ShowSelectedAttribute();
    }
};

// One row of the table below. The rows are filled by position, so reordering or inserting a field
// here shifts the meaning of every initialiser.
struct tsEnableCase
{
    // Becomes the last part of the generated test name, so it must be unique within the suite and
    // hold only letters, digits or underscores.
    const char* sName;
    // Receives the document fixture and the Gloss attribute, so a case can change the attribute,
    // its type or the DTD's lists.
    std::function<void(tcDTDDoc&, tcAttribute*)> fSetup;
    // Expected enabled states. bList and bUnattach stand for the attach and detach buttons of the
    // attribute list, and bRename also serves as the expectation for the move-down button.
    bool bDefaultType, bDefaultValue, bDataType, bAdd, bDelete, bRename, bList, bUnattach, bDirection;
};

class StructureEnabling : public StructurePage, public ::testing::WithParamInterface<tsEnableCase>
{
};
}

TEST_P(StructureEnabling, FollowsTheSelectedAttribute)
{
    const tsEnableCase& c = GetParam();
    // Gloss, the first attribute of Sense.
    tcAttribute* pGloss = t.pSenseType->GetAttribute(0);
    // Runs before Open(), so the dialog is built on the altered definitions and no refresh is
    // needed.
    c.fSetup(t, pGloss);
    Open();
    ShowAttribute(t.pSenseType, 0);
    CStructure* p = Page();
    EXPECT_EQ(c.bDefaultType, p->m_pChoiceDefaultType->IsEnabled());
    EXPECT_EQ(c.bDefaultValue, p->m_pEditDefault->IsEnabled());
    EXPECT_EQ(c.bDataType, p->m_pChoiceDataType->IsEnabled());
    EXPECT_EQ(c.bAdd, p->m_pBtnAttrAdd->IsEnabled());
    EXPECT_EQ(c.bDelete, p->m_pBtnAttrDelete->IsEnabled());
    EXPECT_EQ(c.bRename, p->m_pBtnAttrRename->IsEnabled());
    EXPECT_EQ(c.bList, p->m_pBtnAttrListAttach->IsEnabled());
    EXPECT_EQ(c.bUnattach, p->m_pBtnAttrListDetach->IsEnabled());
    EXPECT_EQ(c.bDirection, p->m_pChoiceAttrDirection->IsEnabled());
    // First of two: up never, down unless locked.
    EXPECT_FALSE(p->m_pBtnAttrMoveUp->IsEnabled());
    // Rename and move down share one expectation because both stay available for a read-only
    // attribute and both go away when the type is locked.
    EXPECT_EQ(c.bRename, p->m_pBtnAttrMoveDown->IsEnabled());
}

namespace
{
// Gives the new list an ID from the DTD before adding it. The pointer is returned only so that a
// case can attach the list; nothing here deletes it.
tcAttrList* NewList(tcDTDDoc& t, const wchar_t* sName)
{
    tcAttrList* pList = new tcAttrList(sName);
    pList->SetID(t.doc.GetDTD()->AssignListID());
    t.doc.GetDTD()->AddAttrList(pList);
    return pList;
}
}

// Each case differs from PlainText in what its setup forbids. Autonumber turns off the default
// value and the data type, while SoundFile turns off only the data type. ReadOnly keeps add,
// rename, default value and direction; a locked type loses everything. Detach needs an attached
// list, so TextWithList is the one case that enables it.
INSTANTIATE_TEST_SUITE_P(
    Cases, StructureEnabling,
    ::testing::Values(
        tsEnableCase{"PlainText", [](tcDTDDoc&, tcAttribute*) {}, true, true, true, true, true, true, true, false,
                     true},
        tsEnableCase{"Autonumber", [](tcDTDDoc&, tcAttribute* a) { a->SetDefaultType(ATTRDEF_AUTONUMBER); }, true,
                     false, false, true, true, true, true, false, true},
        tsEnableCase{"SoundFile", [](tcDTDDoc&, tcAttribute* a) { a->SetDefaultType(ATTRDEF_SOUNDFILE); }, true,
                     true, false, true, true, true, true, false, true},
        tsEnableCase{"ReadOnly", [](tcDTDDoc&, tcAttribute* a) { a->SetFlags(ATTRFLAG_READONLY); }, false, true,
                     false, true, false, true, false, false, true},
        tsEnableCase{"LockedType",
                     [](tcDTDDoc& t, tcAttribute*) { t.pSenseType->EnableFlags(ELEMENTFLAG_LOCKATTRIBUTES); },
                     false, false, false, false, false, false, false, false, false},
        tsEnableCase{"TextWithList", [](tcDTDDoc& t, tcAttribute* a) { a->SetList(NewList(t, L"Domains")); }, true,
                     true, true, true, true, true, true, true, true},
        tsEnableCase{"ListTypeWithList",
                     [](tcDTDDoc& t, tcAttribute* a) {
                         // With the list type, the attached list can be neither replaced nor
                         // detached, so both buttons are off. The next case has the same type but
                         // no list, and there attach is on so that one can be supplied.
                         a->SetType(ATTR_LIST);
                         a->SetList(NewList(t, L"Domains"));
                     },
                     false, true, true, true, true, true, false, false, true},
        tsEnableCase{"ListTypeWithoutList", [](tcDTDDoc&, tcAttribute* a) { a->SetType(ATTR_LIST); }, false, true,
                     true, true, true, true, true, false, true}),
    [](const ::testing::TestParamInfo<tsEnableCase>& info) { return std::string(info.param.sName); });

TEST_F(StructurePage, GroupBoxesNameTheShownTypeAndRowsShowTheDefinitions)
{
    Open();
    CStructure* p = Page();
    EXPECT_EQ("Attributes", p->m_pAttributeBox->GetLabel().ToStdString());
    EXPECT_EQ("Allowed child elements", p->m_pChildBox->GetLabel().ToStdString());
    SelectRow(4);
    EXPECT_EQ("Attributes [Note]", p->m_pAttributeBox->GetLabel().ToStdString());
    EXPECT_EQ("Allowed child elements [Note]", p->m_pChildBox->GetLabel().ToStdString());
    ASSERT_EQ(1, p->m_pAttributeList->GetItemCount());
    EXPECT_EQ("Text", p->m_pAttributeList->GetItemText(0, 0).ToStdString());
    // Column 5 shows the attribute's ID, such as 21 for Gloss further down, but the text content
    // row shows [PCDATA] in its place.
    EXPECT_EQ("[PCDATA]", p->m_pAttributeList->GetItemText(0, 5).ToStdString());
    EXPECT_TRUE(p->m_pChkPCDATA->GetValue());
    EXPECT_TRUE(p->m_pChkPCDATA->IsEnabled());
    ASSERT_EQ(2, p->m_pChildList->GetItemCount());
    EXPECT_EQ("Example", p->m_pChildList->GetItemText(0, 0).ToStdString());
    EXPECT_EQ("Zero or more", p->m_pChildList->GetItemText(0, 1).ToStdString());

    SelectRow(3);
    EXPECT_EQ("21", p->m_pAttributeList->GetItemText(0, 5).ToStdString());
    EXPECT_EQ("Text", p->m_pAttributeList->GetItemText(0, 1).ToStdString());
    EXPECT_FALSE(p->m_pChkPCDATA->GetValue());
    // Showing the same type again rebuilds nothing.
    p->m_nElement = 99;
    // The 99 set above is a marker: had the page refilled itself for the type already shown,
    // m_nElement would have been overwritten with 3.
    p->SetSelectedElement(t.pSenseType, 3);
    EXPECT_EQ(99, p->m_nElement);
    // Puts the real row back so that the next selection starts from a consistent state.
    p->m_nElement = 3;

    SelectRow(-1);
    EXPECT_EQ("Attributes", p->m_pAttributeBox->GetLabel().ToStdString());
    EXPECT_EQ(0, p->m_pAttributeList->GetItemCount());
    EXPECT_EQ(0, p->m_pChildList->GetItemCount());
    EXPECT_FALSE(p->m_pChkPCDATA->IsEnabled());
    EXPECT_EQ(-1, p->m_nChild);
    EXPECT_EQ(-1, p->m_nAttribute);
}

TEST_F(StructurePage, ChildControlsFollowReadOnlyRelationsAndCandidates)
{
    t.pSenseType->SetChildFlags(0, CHILDFLAG_READONLY);
    Open();
    SelectRow(3);
    CStructure* p = Page();
    p->m_nChild = 0;
    // The indices are written directly, so UpdateChildControls must be called by hand to apply
    // them.
    p->m_nCandidate = 0; // Dictionary may be nobody's child
    p->UpdateChildControls();
    EXPECT_FALSE(p->m_pBtnChildRemove->IsEnabled());
    EXPECT_FALSE(p->m_pChoiceConstraint->IsEnabled());
    // Read-only protects a relation from removal and from a new constraint, but not from being
    // moved. Index 0 can only go down.
    EXPECT_TRUE(p->m_pBtnChildMoveDown->IsEnabled());
    EXPECT_FALSE(p->m_pBtnChildMoveUp->IsEnabled());
    EXPECT_FALSE(p->m_pBtnChildAdd->IsEnabled());
    EXPECT_EQ(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT), p->m_pChildList->GetItemTextColour(0));
    EXPECT_EQ(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT), p->m_pCandidateList->GetItemTextColour(0));
    // The second relation is not read-only and is the last one, so it can be removed and moved up
    // but not down.
    p->m_nChild = 1;
    p->m_nCandidate = 5;
    p->UpdateChildControls();
    EXPECT_TRUE(p->m_pBtnChildRemove->IsEnabled());
    EXPECT_TRUE(p->m_pBtnChildMoveUp->IsEnabled());
    EXPECT_FALSE(p->m_pBtnChildMoveDown->IsEnabled());
    EXPECT_TRUE(p->m_pBtnChildAdd->IsEnabled());
}

TEST_F(StructurePage, SwappedAttributesKeepTheirValuesInEveryNodeAndMarkOnlyEntries)
{
    t.pLang->SetAttributeSByID(1, L"English");
    t.pLang->SetAttributeSByID(3, L"en");
    tcNode* pSense = t.Add(t.pApple, ID_SENSE);
    pSense->SetAttributeSByID(21, L"fruit");
    pSense->SetAttributeSByID(22, L"botany");
    // Clears the marks left by building the nodes, so that HasChanged() below reports only what
    // the passes did.
    t.ClearChanged();
    Open();
    int nEvents = 0;
    auto fCount = [](tcEvent*, void* pContext, void*, void*) { ++*static_cast<int*>(pContext); };
    // &nEvents is both the handler's context and the key for RemoveHandler, which must run before
    // the counter goes out of scope.
    Evt_ElementAttributesChanged.AddHandler(&nEvents, fCount);

    // The section lies in no entry.
    SelectRow(1);
    t.pLangType->SwopAttributes(0, 1);
    // The pass gets only the two positions and works on the type shown, hence the SelectRow before
    // it. Looking values up by ID proves that they followed their definitions.
    Page()->SwapAttributeValuesInDocument(0, 1);
    EXPECT_STREQ(L"English", t.pLang->GetAttributeSByID(1));
    EXPECT_STREQ(L"en", t.pLang->GetAttributeSByID(3));
    EXPECT_FALSE(t.pApple->HasChanged());

    SelectRow(3);
    t.pSenseType->SwopAttributes(0, 1);
    Page()->SwapAttributeValuesInDocument(0, 1);
    EXPECT_STREQ(L"fruit", pSense->GetAttributeSByID(21));
    EXPECT_STREQ(L"botany", pSense->GetAttributeSByID(22));
    EXPECT_TRUE(t.pApple->HasChanged());
    EXPECT_FALSE(t.pPear->HasChanged());
    // One event for each pass, including the first, which marked no entry.
    EXPECT_EQ(2, nEvents);
    EXPECT_TRUE(t.doc.IsDirty());
    Evt_ElementAttributesChanged.RemoveHandler(&nEvents);
}

TEST_F(StructurePage, ChildOrderFollowsTheSchemaOnlyWithMoveInDocument)
{
    tcNode* pSense = t.Add(t.pApple, ID_SENSE);
    tcNode* pNote = t.Add(t.pApple, ID_NOTE);
    t.Add(t.pPear, ID_SENSE);
    t.Add(t.pPear, ID_NOTE);
    t.ClearChanged();
    Open();
    int nEvents = 0;
    auto fCount = [](tcEvent*, void* pContext, void*, void*) { ++*static_cast<int*>(pContext); };
    Evt_ElementChildOrderChanged.AddHandler(&nEvents, fCount);
    SelectRow(2);

    t.pEntryType->SwopChildElements(0, 1);
    Page()->m_bMoveInDocument = false;
    // With the option off the nodes stay as they are, yet the event still fires because the schema
    // itself has changed.
    Page()->ElementOrderChanged(t.pEntryType);
    EXPECT_EQ(pSense, t.pApple->GetChild(0));
    EXPECT_FALSE(t.pApple->HasChanged());
    EXPECT_EQ(1, nEvents);

    Page()->m_bMoveInDocument = true;
    Page()->ElementOrderChanged(t.pEntryType);
    // Apple held Sense, Note; the schema now puts Note first, so the pass turns them round. Pear
    // was built the same way and is marked too.
    EXPECT_EQ(pNote, t.pApple->GetChild(0));
    EXPECT_EQ(pSense, t.pApple->GetChild(1));
    EXPECT_TRUE(t.pApple->HasChanged());
    EXPECT_TRUE(t.pPear->HasChanged());
    EXPECT_EQ(2, nEvents);
    Evt_ElementChildOrderChanged.RemoveHandler(&nEvents);
}

TEST_F(StructurePage, MixedContentKeepsItsOrderWhenItsTypeIsReordered)
{
    tcNode* pNote = t.Add(t.pApple, ID_NOTE);
    // The text node is what makes this note mixed content.
    tcNode* pText = t.AddText(pNote, L"see ");
    tcNode* pSense = t.Add(pNote, ID_SENSE);
    tcNode* pExample = t.Add(pNote, ID_EXAMPLE);
    t.ClearChanged();
    Open();
    SelectRow(4);
    // Sense now comes first in the schema, but the user's order stands.
    t.pNoteType->SwopChildElements(0, 1);
    Page()->ElementOrderChanged(t.pNoteType);
    ASSERT_EQ(3u, pNote->GetNumChildren());
    EXPECT_EQ(pText, pNote->GetChild(0));
    EXPECT_EQ(pSense, pNote->GetChild(1));
    EXPECT_EQ(pExample, pNote->GetChild(2));
    EXPECT_FALSE(t.pApple->HasChanged());
}

TEST_F(StructurePage, ChangingToTheSameTypeAsksNothingAndNoRestoresTheChoice)
{
    Open();
    ShowAttribute(t.pSenseType, 0);
    int nAsked = 0;
    tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long, int) {
        ++nAsked;
        return wxNO;
    });
    tcAttribute* pGloss = t.pSenseType->GetAttribute(0);
    // True means the attribute has the requested type, which already holds here, so there is
    // nothing to confirm.
    EXPECT_TRUE(Page()->ChangeAttributeTypeD(pGloss, ATTR_CDATA));
    EXPECT_EQ(0, nAsked);
    // Imitates the user's pick, which the control shows before the question is answered. Answering
    // No must set it back. The test relies on the choice's positions being equal to the ATTR_
    // values.
    Page()->m_pChoiceDataType->SetSelection(ATTR_NDATA);
    EXPECT_FALSE(Page()->ChangeAttributeTypeD(pGloss, ATTR_NDATA));
    EXPECT_EQ(1, nAsked);
    EXPECT_EQ(ATTR_CDATA, pGloss->GetType());
    EXPECT_EQ(ATTR_CDATA, Page()->m_pChoiceDataType->GetSelection());

    tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long, int) { return wxYES; });
    EXPECT_TRUE(Page()->ChangeAttributeTypeD(pGloss, ATTR_NDATA));
    EXPECT_EQ(ATTR_NDATA, pGloss->GetType());
    EXPECT_EQ("Integer", Page()->m_pAttributeList->GetItemText(0, 1).ToStdString());
    // The answerer is set outside the fixture, so it is cleared here to keep it from answering
    // prompts in later tests.
    tPromptSetAnswerer(nullptr);
}

TEST_F(StructurePage, ADeletedTypeIsForgottenByItsAddress)
{
    Open();
    SelectRow(5);
    ASSERT_EQ(t.pExampleType, Page()->m_pElement);
    // Only the address is handed over; the page must not follow it.
    Evt_ElementDeleted.Trigger(nullptr, t.pExampleType);
    EXPECT_EQ(nullptr, Page()->m_pElement);
    EXPECT_EQ(0, Page()->m_pAttributeList->GetItemCount());
    // No object lives at 0x10, so the handler may compare this pointer but must never read through
    // it. An address that matches nothing leaves the page empty.
    Evt_ElementDeleted.Trigger(nullptr, reinterpret_cast<void*>(0x10));
    EXPECT_EQ(nullptr, Page()->m_pElement);
}
}
