// Editing the schema on the structure page of the real dialog: element types,
// child relations, attribute definitions and the pop-up commands, each
// checked on the document's data and on the controls afterwards.
#include "vkDTDFixture.h"
#include "vkStylePagesSupport.h"

#include "commands/vkController.h"
#include "foundation/vkLocalisation.h"
#include "model/vkOrder.h"
#include "options/DlgSelectSortMethod.h"
#include "services/vkEntryHelpers.h"
#include "options/vkFieldEditControl.h"
#include "services/vkDefaultDTDs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/menu.h>

#include <string>
#include <vector>

namespace qdtd
{
namespace
{
// One question the dialog put to the user, kept with its style flags so that a test can check the
// icon as well as the wording.
struct tsMessage
{
    std::wstring sText;
    long nStyle;
};

// Drives the structure page of the real dialog with synthetic events, while hooks answer the
// message boxes, text prompts and pop-up menus that would otherwise wait for a user. A test sets
// nAnswer and sTextAnswer before the command that asks, then checks the schema, the nodes and the
// list rows. Commands for element types go to the dialog, those for children and attributes to the
// page.
class StructureEdit : public tcDTDDialogTest
{
protected:
    void SetUp() override
    {
        tcDTDDialogTest::SetUp();
        // The answer is read when the question comes, not when the hook is set, so a test can
        // change nAnswer between two commands.
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring&, long nStyle, int) {
            aMessages.push_back({sText, nStyle});
            return nAnswer;
        });
        tPromptSetTextAnswerer([this](const std::wstring&, const std::wstring&, const std::vector<std::wstring>&,
                                      std::vector<std::wstring>& asTexts) {
            ++nTextPrompts;
            // Returning false is what the prompt gives when the user leaves it with Cancel; the
            // texts then stay as they were.
            if (!bTextOK)
                return false;
            if (!asTexts.empty())
                asTexts[0] = sTextAnswer;
            return true;
        });
    }
    void TearDown() override
    {
        // The hooks outlive the test and the first two hold a pointer to this object, so they are
        // removed before it goes. A leftover no-user flag would likewise change how later tests
        // are answered.
        tPromptSetAnswerer(nullptr);
        tPromptSetTextAnswerer(nullptr);
        tPromptSetDialogDriver(nullptr);
        tPromptSetNoUserInteraction(false);
        CStructure::s_fnPopupMenu = nullptr;
        tcDTDDialogTest::TearDown();
    }
    CStructure* Page() { return pDlg->m_pStructure; }
    // The lists show the types in schema order, so a type's position in the schema is also its
    // row. A type that is not in the schema gives -1.
    int RowOf(tcElement* pType) const
    {
        const tcDTD& dtd = *t.doc.GetDTD();
        for (unsigned i = 0; i < dtd.GetNumElements(); ++i)
            if (dtd.GetElement(static_cast<int>(i)) == pType)
                return static_cast<int>(i);
        return -1;
    }
    void Show(tcElement* pType) { SelectRow(RowOf(pType)); }
    // The event goes straight to the window's handler, so a disabled button does not stop it. This
    // lets a test check that a command refuses by itself, as moving up from row 2 does.
    void Click(wxWindow* pWindow, int nID)
    {
        wxCommandEvent event(wxEVT_BUTTON, nID);
        event.SetEventObject(pWindow);
        pWindow->GetEventHandler()->ProcessEvent(event);
        qtest::PumpEvents(5);
    }
    void ClickPage(int nID) { Click(Page(), nID); }
    // SetSelection is silent, so the event is sent with the same row for the page to act on.
    void Choose(wxChoice* pChoice, int n)
    {
        pChoice->SetSelection(n);
        wxCommandEvent event(wxEVT_CHOICE, pChoice->GetId());
        event.SetInt(n);
        event.SetEventObject(pChoice);
        pChoice->GetEventHandler()->ProcessEvent(event);
        qtest::PumpEvents(5);
    }
    // Runs a menu command without opening its menu, and so without the menu's own checks on which
    // items to offer.
    void Menu(wxEvtHandler* pTarget, int nID)
    {
        wxCommandEvent event(wxEVT_MENU, nID);
        pTarget->ProcessEvent(event);
        qtest::PumpEvents(5);
    }
    // Setting the state makes the list control raise its own selection event, which is what the
    // page reacts to; no event is made by hand here.
    void SelectIn(wxListCtrl* pList, long nRow)
    {
        pList->SetItemState(nRow, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                            wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        qtest::PumpEvents(5);
    }
    // The labels of the menu a right click on the list opens, with their
    // enabled state; the command of the label given is then chosen.
    std::vector<std::pair<std::wstring, bool>> RightClick(wxListCtrl* pList, int nEventID,
                                                          const std::wstring& sChoose = std::wstring())
    {
        std::vector<std::pair<std::wstring, bool>> aItems;
        // Takes the place of the modal pop-up, which would wait for a click. If the page decides
        // to open no menu, the hook is not called and the result stays empty.
        CStructure::s_fnPopupMenu = [&](wxWindow* pWindow, wxMenu* pMenu) {
            int nChosen = wxID_NONE;
            for (wxMenuItem* pItem : pMenu->GetMenuItems())
            {
                if (pItem->IsSeparator())
                    continue;
                aItems.emplace_back(pItem->GetItemLabelText().ToStdWstring(), pItem->IsEnabled());
                if (!sChoose.empty() && pItem->GetItemLabelText().ToStdWstring() == sChoose)
                    nChosen = pItem->GetId();
            }
            // The command runs after the loop, so the labels and enabled states are those from
            // before it changed anything.
            if (nChosen != wxID_NONE)
            {
                wxCommandEvent event(wxEVT_MENU, nChosen);
                event.SetEventObject(pWindow);
                pWindow->GetEventHandler()->ProcessEvent(event);
            }
        };
        wxListEvent event(wxEVT_LIST_ITEM_RIGHT_CLICK, nEventID);
        event.SetEventObject(pList);
        pList->GetEventHandler()->ProcessEvent(event);
        qtest::PumpEvents(5);
        CStructure::s_fnPopupMenu = nullptr;
        return aItems;
    }
    // Looks for a part of the wording in the questions kept so far, so clear aMessages first when
    // only the next command matters.
    bool AskedWith(const std::wstring& sPart) const
    {
        for (const tsMessage& m : aMessages)
            if (m.sText.find(sPart) != std::wstring::npos)
                return true;
        return false;
    }

    std::vector<tsMessage> aMessages;
    // Yes is the default, so destructive commands go through unless a test sets wxNO.
    int nAnswer = wxYES;
    std::wstring sTextAnswer;
    bool bTextOK = true;
    int nTextPrompts = 0;
};

// Gives the text the program itself would show for the key, so that expectations do not repeat
// translated wording.
std::wstring Loc(const char* sKey)
{
    return std::wstring(g_LocEngine.FindTranslation(sKey));
}
}

// --- Element types ----------------------------------------------------------------

struct tsNameCase
{
    // Becomes the last part of the test's name, so it may hold letters, digits and underscores but
    // no blanks.
    const char* sCase;
    const wchar_t* sEntered;
    bool bCreated;
    // The name after repair; null where no type is created.
    const wchar_t* sStored;
    // Null where no particular message is expected; the test then makes no check on messages.
    const char* sMessageKey;
};

class ElementNames : public StructureEdit, public ::testing::WithParamInterface<tsNameCase>
{
};

TEST_P(ElementNames, AreCheckedRepairedAndStored)
{
    const tsNameCase& c = GetParam();
    Open();
    Show(t.pSenseType);
    tcDTD& dtd = *t.doc.GetDTD();
    const unsigned nTypes = dtd.GetNumElements();
    // Taken before the command, because a refused name must not use up an ID and an accepted one
    // must get exactly this one.
    const unsigned uNextID = dtd.GetNextTypeID();
    sTextAnswer = c.sEntered;
    Click(pDlg, ID_DTD_ELEMENT_ADD);
    ASSERT_EQ(c.bCreated ? nTypes + 1 : nTypes, dtd.GetNumElements());
    if (c.sMessageKey)
    {
        EXPECT_TRUE(AskedWith(Loc(c.sMessageKey)));
    }
    if (!c.bCreated)
    {
        EXPECT_EQ(t.pSenseType, pDlg->m_pSelectedElement);
        EXPECT_EQ(uNextID, dtd.GetNextTypeID());
        return;
    }
    // A new type goes to the end, so the old count is its index and its row in both lists.
    tcElement* pNew = dtd.GetElement(static_cast<int>(nTypes));
    EXPECT_EQ(std::wstring(c.sStored), pNew->GetName());
    EXPECT_EQ(uNextID, pNew->GetID());
    EXPECT_EQ(uNextID + 1, dtd.GetNextTypeID());
    EXPECT_EQ(NODE_NODE, pNew->GetClass());
    // The new type also needs a style in the style set, not only its place in the schema.
    EXPECT_NE(nullptr, t.doc.GetStyleSet(0)->FindElementStyle(pNew));
    // The new last row is the selection of the dialog and the page.
    EXPECT_EQ(pNew, pDlg->m_pSelectedElement);
    EXPECT_EQ(pNew, Page()->m_pElement);
    EXPECT_EQ(static_cast<int>(nTypes), Page()->m_nElement);
    EXPECT_EQ(std::wstring(c.sStored), pDlg->m_pElementList->GetItemText(nTypes).ToStdWstring());
    EXPECT_EQ(std::to_wstring(uNextID), pDlg->m_pElementList->GetItemText(nTypes, 2).ToStdWstring());
    EXPECT_EQ(std::wstring(c.sStored), Page()->m_pCandidateList->GetItemText(nTypes).ToStdWstring());
    EXPECT_TRUE(t.doc.IsDirty());
}

// A blank is not allowed in a name and becomes a dot, so "my elem" is stored as "my.elem" instead
// of being refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ElementNames,
    ::testing::Values(tsNameCase{"Plain", L"Idiom", true, L"Idiom", nullptr},
                      tsNameCase{"Reserved", L"DTD", false, nullptr, "DTD_ELEMENTNAME_RESERVED"},
                      tsNameCase{"InUse", L"Sense", false, nullptr, "DTD_MESSAGE_NAME_IN_USE"},
                      // The repair happens before the name is checked.
                      tsNameCase{"RepairedToInUse", L"Sense", false, nullptr, "DTD_MESSAGE_NAME_IN_USE"},
                      tsNameCase{"Repaired", L"my elem", true, L"my.elem", nullptr}),
    [](const ::testing::TestParamInfo<tsNameCase>& info) { return std::string(info.param.sCase); });

TEST_F(StructureEdit, RenamingToItsOwnNameDoesNothingAndARealRenameUpdatesEveryRow)
{
    // Sense may hold Sense, so its own child row follows the rename.
    t.pSenseType->AddChildElement(t.pSenseType, CHILD_ZEROORMORE, 0);
    Open();
    Show(t.pSenseType);
    // Opening and selecting come first, so any change found afterwards is due to the rename alone.
    t.doc.ClearDirty();
    sTextAnswer = L"Sense";
    Click(pDlg, ID_DTD_ELEMENT_RENAME);
    EXPECT_FALSE(t.doc.IsDirty());
    EXPECT_TRUE(aMessages.empty());

    sTextAnswer = L"Meaning";
    Click(pDlg, ID_DTD_ELEMENT_RENAME);
    EXPECT_EQ(std::wstring(L"Meaning"), t.pSenseType->GetName());
    // Row 3 is Sense, after Dictionary, Language and Entry. In the child list its relation to
    // itself is row 2, behind the two it already had.
    EXPECT_EQ("Meaning", pDlg->m_pElementList->GetItemText(3).ToStdString());
    EXPECT_EQ("Meaning", Page()->m_pCandidateList->GetItemText(3).ToStdString());
    EXPECT_EQ("Meaning", Page()->m_pChildList->GetItemText(2).ToStdString());
    EXPECT_EQ(t.pSenseType, pDlg->m_pSelectedElement);
    EXPECT_TRUE(t.doc.IsDirty());
}

TEST_F(StructureEdit, RemovalAsksByCountAndTakesEveryNodeWithIt)
{
    Open();
    Show(t.pExampleType);
    nAnswer = wxNO;
    Click(pDlg, ID_DTD_ELEMENT_REMOVE);
    ASSERT_EQ(1u, aMessages.size());
    // With no node of the type the question does not warn of lost data and has the milder icon.
    // From the first use on, the warning leads the text and the icon is the error one.
    EXPECT_EQ(std::wstring::npos, aMessages[0].sText.find(Loc("DTD_ELEMENT_DELETE_WARN_ONE")));
    EXPECT_TRUE(aMessages[0].nStyle & wxICON_WARNING);

    tcNode* pSense = t.Add(t.pApple, ID_SENSE);
    t.Add(pSense, ID_EXAMPLE);
    aMessages.clear();
    Click(pDlg, ID_DTD_ELEMENT_REMOVE);
    ASSERT_EQ(1u, aMessages.size());
    EXPECT_EQ(0u, aMessages[0].sText.find(Loc("DTD_ELEMENT_DELETE_WARN_ONE")));
    EXPECT_TRUE(aMessages[0].nStyle & wxICON_ERROR);

    t.Add(pSense, ID_EXAMPLE);
    // With the two under apple this makes three uses in two entries, so the count is of nodes and
    // not of entries.
    t.Add(t.Add(t.pPear, ID_SENSE), ID_EXAMPLE);
    aMessages.clear();
    Click(pDlg, ID_DTD_ELEMENT_REMOVE);
    ASSERT_EQ(1u, aMessages.size());
    EXPECT_EQ(0u, aMessages[0].sText.find(L"This element type is used 3 times in the document."));
    EXPECT_NE(std::wstring::npos, aMessages[0].sText.find(L"[Example]"));
    // Three times No so far, and the schema still has its six types.
    EXPECT_EQ(6u, t.doc.GetDTD()->GetNumElements());

    nAnswer = wxYES;
    // Adding the nodes may have marked the entries, so the marks are cleared to show that the
    // removal sets them itself.
    t.ClearChanged();
    Click(pDlg, ID_DTD_ELEMENT_REMOVE);
    EXPECT_EQ(5u, t.doc.GetDTD()->GetNumElements());
    EXPECT_EQ(nullptr, t.doc.GetDTD()->GetElementByID(ID_EXAMPLE));
    // The parent stays; only its child of the removed type is taken out.
    EXPECT_EQ(0u, pSense->GetNumChildren());
    EXPECT_TRUE(t.pApple->HasChanged());
    EXPECT_TRUE(t.pPear->HasChanged());
    // Sense and Note no longer list it; the last row, which it was, is now
    // Note's and selected.
    EXPECT_EQ(-1, t.pSenseType->GetChildIndexByID(ID_EXAMPLE));
    EXPECT_EQ(5, pDlg->m_pElementList->GetItemCount());
    EXPECT_EQ(5, Page()->m_pCandidateList->GetItemCount());
    EXPECT_EQ(t.pNoteType, pDlg->m_pSelectedElement);
    EXPECT_EQ(t.pNoteType, Page()->m_pElement);
    EXPECT_EQ(4, Page()->m_nElement);
}

// The translated text serves as a format for a number. A text directive in it would read that
// number as a pointer, so a translation with other directives is not used and the English text
// takes its place.
TEST_F(StructureEdit, ATranslatedCountFormatWithOtherDirectivesFallsBackToEnglish)
{
    Open();
    tcNode* pSense = t.Add(t.pApple, ID_SENSE);
    t.Add(pSense, ID_EXAMPLE);
    t.Add(pSense, ID_EXAMPLE);
    const std::wstring sOld = Loc("DTD_ELEMENT_DELETE_WARN_MULTIPLE");
    g_LocEngine.SetLocString("DTD_ELEMENT_DELETE_WARN_MULTIPLE", L"%s used %d times");
    Show(t.pExampleType);
    nAnswer = wxNO;
    Click(pDlg, ID_DTD_ELEMENT_REMOVE);
    // Put back before the first ASSERT, which would leave the test at once and let the altered
    // text reach later tests.
    g_LocEngine.SetLocString("DTD_ELEMENT_DELETE_WARN_MULTIPLE", sOld.c_str());
    ASSERT_EQ(1u, aMessages.size());
    EXPECT_EQ(0u, aMessages[0].sText.find(L"This element type is used 2 times in the document."));
}

TEST_F(StructureEdit, RemovingAnInlineTypeJoinsTheTextAroundItAsPlainText)
{
    // "a<" <Example>"x" <Example>"y"</Example> "z"</Example> "&b": the
    // nested occurrence goes first and only the outer texts join.
    tcNode* pNote = t.Add(t.pApple, ID_NOTE);
    t.AddText(pNote, L"a<");
    tcNode* pOuter = t.Add(pNote, ID_EXAMPLE);
    t.AddText(pOuter, L"x");
    t.AddText(t.Add(pOuter, ID_EXAMPLE), L"y");
    t.AddText(pOuter, L"z");
    t.AddText(pNote, L"&b<c>");
    t.AddText(t.Add(pNote, ID_EXAMPLE), L"gone");
    t.AddText(pNote, L" end");
    Open();
    Show(t.pExampleType);
    Click(pDlg, ID_DTD_ELEMENT_REMOVE);
    // Two outer uses lay between three texts, and all three end up in one node: "a<", "&b<c>" and
    // " end". What stood inside the removed nodes is gone, and the special characters remain plain
    // characters.
    ASSERT_EQ(1u, pNote->GetNumChildren());
    ASSERT_TRUE(pNote->GetChild(0)->IsKindOfClass(NODE_TEXTNODE));
    EXPECT_EQ(L"a<&b<c> end", static_cast<tcText*>(pNote->GetChild(0))->GetTextStr());
}

TEST_F(StructureEdit, RemovalInALargeSectionTakesEveryUseInOrderAndCountsThemAll)
{
    // Enough entries for the uses to be looked for side by side: each of
    // 5000 entries holds one of four shapes, among them a use nested in a
    // use and a use in a second section.
    std::vector<tcEntry*> aEntries;
    for (int i = 0; i < 5000; ++i)
        aEntries.push_back(t.NewEntry((L"e" + std::to_wstring(10000 + i)).c_str()));
    t.pLang->InsertEntries(aEntries);
    tcLanguage* pOther = t.pDict->AddLanguage(L"Second", 0);
    tcEntry* pOtherEntry = t.NewEntry(L"other");
    pOther->InsertEntry(pOtherEntry);
    // Counted along with the data, so that the number in the question can be compared exactly.
    int nUses = 0;
    std::vector<std::pair<tcNode*, std::wstring>> aExpected;
    for (int i = 0; i < 5000; ++i)
    {
        tcNode* pNote = t.Add(aEntries[size_t(i)], ID_NOTE);
        switch (i % 4)
        {
        case 0: // "a" <Example>"x"</Example> "b"
            t.AddText(pNote, L"a");
            t.AddText(t.Add(pNote, ID_EXAMPLE), L"x");
            t.AddText(pNote, L"b");
            aExpected.emplace_back(pNote, L"ab");
            ++nUses;
            break;
        case 1: // "<" <Example>"x" <Example>"y"</Example></Example> "&"
            t.AddText(pNote, L"<");
            t.AddText(t.Add(t.Add(pNote, ID_EXAMPLE), ID_EXAMPLE), L"y");
            t.AddText(pNote, L"&");
            aExpected.emplace_back(pNote, L"<&");
            // Two uses, but only the outer one has texts beside it; the inner one goes with its
            // parent, and its "y" with it.
            nUses += 2;
            break;
        case 2: // no use
            t.AddText(pNote, L"kept");
            aExpected.emplace_back(pNote, L"kept");
            break;
        default: // a use with no text after it
            t.AddText(pNote, L"c");
            t.Add(pNote, ID_EXAMPLE);
            // Nothing follows the removed node, so there is nothing to join and "c" must stay as
            // it is.
            aExpected.emplace_back(pNote, L"c");
            ++nUses;
        }
    }
    tcNode* pOtherNote = t.Add(pOtherEntry, ID_NOTE);
    t.AddText(pOtherNote, L"1");
    t.Add(pOtherNote, ID_EXAMPLE);
    t.AddText(pOtherNote, L"2");
    aExpected.emplace_back(pOtherNote, L"12");
    // The four shapes hold 1, 2, 0 and 1 uses and come 1250 times each. That makes 5000, and this
    // one in the other section makes 5001.
    ++nUses;
    Open();
    Show(t.pExampleType);
    Click(pDlg, ID_DTD_ELEMENT_REMOVE);
    ASSERT_EQ(1u, aMessages.size());
    EXPECT_EQ(0u, aMessages[0].sText.find(L"This element type is used " + std::to_wstring(nUses) +
                                          L" times in the document."));
    EXPECT_EQ(nullptr, t.doc.GetDTD()->GetElementByID(ID_EXAMPLE));
    // Each note must end with a single text in reading order; a join of the wrong neighbours would
    // show as a different string or a second child.
    for (const auto& [pNote, sText] : aExpected)
    {
        ASSERT_EQ(1u, pNote->GetNumChildren()) << sText;
        ASSERT_TRUE(pNote->GetChild(0)->IsKindOfClass(NODE_TEXTNODE));
        ASSERT_EQ(sText, static_cast<tcText*>(pNote->GetChild(0))->GetTextStr());
    }
}

TEST_F(StructureEdit, DeletedEntriesLoseTheRemovedTypeAndStaySafeToRestoreAndSave)
{
    tcNode* pSense = t.Add(t.pPear, ID_SENSE);
    t.Add(pSense, ID_EXAMPLE);
    t.Add(t.pApple, ID_SENSE);
    // The deleted entry leaves the section but is kept by the document, so pSense stays valid and
    // can still be examined.
    t.doc.DeleteTreeFromDoc(t.pPear);
    ASSERT_EQ(1u, t.doc.GetDeleted().size());
    Open();
    Show(t.pExampleType);
    Click(pDlg, ID_DTD_ELEMENT_REMOVE);
    EXPECT_EQ(nullptr, t.doc.GetDTD()->GetElementByID(ID_EXAMPLE));
    ASSERT_EQ(1u, t.doc.GetDeleted().size());
    EXPECT_EQ(0u, pSense->GetNumChildren());

    // The same deleted entry follows attribute edits of Sense.
    Show(t.pSenseType);
    sTextAnswer = L"Register";
    ClickPage(ID_DTD_ATTRIBUTE_ADD);
    ASSERT_EQ(3u, t.pSenseType->GetNumAttributes());
    // A node keeps its values in slots matching the attributes of its type. Were deleted entries
    // passed over, this one would still have two slots for three attributes.
    EXPECT_EQ(3u, pSense->GetNumAttributes());
    // What a restore or a save reads of it holds the current layout.
    tcAttribute* pGloss = t.pSenseType->GetAttribute(0);
    tcAttribute* pRegister = t.pSenseType->GetAttribute(2);
    pSense->SetAttributeS(pGloss, L"pome");
    pSense->SetAttributeS(pRegister, L"formal");
    EXPECT_EQ(std::wstring(L"formal"), pSense->GetAttributeS(pRegister));
    EXPECT_NE(std::wstring::npos, t.pPear->GenerateXML(true, false, false).find(L"formal"));
    // Moves and deletions reach it too.
    ClickPage(ID_DTD_ATTRIBUTE_MOVEUP);
    // The attribute just added is the selected one, so the move takes it from index 2 to 1. The
    // values must change slots with it, or a lookup by attribute would return the neighbour's.
    ASSERT_EQ(pRegister, t.pSenseType->GetAttribute(1));
    EXPECT_EQ(std::wstring(L"formal"), pSense->GetAttributeS(pRegister));
    EXPECT_EQ(std::wstring(L"pome"), pSense->GetAttributeS(pGloss));
    // The selection went along with the move, so this deletes Register and not the attribute that
    // changed places with it.
    ClickPage(ID_DTD_ATTRIBUTE_DELETE);
    ASSERT_EQ(2u, t.pSenseType->GetNumAttributes());
    EXPECT_EQ(2u, pSense->GetNumAttributes());
    EXPECT_EQ(std::wstring(L"pome"), pSense->GetAttributeS(pGloss));
    EXPECT_EQ(std::wstring::npos, t.pPear->GenerateXML(true, false, false).find(L"formal"));
}

TEST_F(StructureEdit, AddingAnAttributeMarksNoEntryModifiedButTheDocumentDirty)
{
    tcNode* pPearSense = t.Add(t.pPear, ID_SENSE);
    pPearSense->SetAttributeSByID(21, L"pome");
    t.Add(t.pApple, ID_SENSE);
    t.ClearChanged();
    Open();
    Show(t.pSenseType);
    sTextAnswer = L"Register";
    ClickPage(ID_DTD_ATTRIBUTE_ADD);
    ASSERT_EQ(3u, t.pSenseType->GetNumAttributes());
    // The node has received its third slot although its entry is not marked as modified below: an
    // empty slot adds nothing to the entry's content.
    EXPECT_EQ(3u, pPearSense->GetNumAttributes());
    EXPECT_STREQ(L"pome", pPearSense->GetAttributeSByID(21));
    EXPECT_FALSE(t.pApple->HasChanged());
    EXPECT_FALSE(t.pPear->HasChanged());
    EXPECT_TRUE(t.doc.IsDirty()) << "the schema itself changed";
    // The new slot takes a value.
    tcAttribute* pRegister = t.pSenseType->GetAttribute(2);
    pPearSense->SetAttributeS(pRegister, L"formal");
    EXPECT_NE(std::wstring::npos, t.pPear->GenerateXML(true, false, false).find(L"formal"));
}

TEST_F(StructureEdit, MovesKeepTheFirstTwoTypesAndSortReordersOnlyFromTheFourth)
{
    Open();
    SelectRow(2);
    ClickPage(0); // nothing
    // Row 2 is the highest place open to a move; going further up would put a type among the first
    // two.
    Click(pDlg, ID_DTD_ELEMENT_MOVEUP);
    EXPECT_EQ(t.pEntryType, t.doc.GetDTD()->GetElement(2));
    SelectRow(3);
    EXPECT_TRUE(pDlg->m_pBtnMoveUp->IsEnabled());
    Click(pDlg, ID_DTD_ELEMENT_MOVEUP);
    EXPECT_EQ(t.pSenseType, t.doc.GetDTD()->GetElement(2));
    EXPECT_EQ(t.pEntryType, t.doc.GetDTD()->GetElement(3));
    EXPECT_EQ("Sense", pDlg->m_pElementList->GetItemText(2).ToStdString());
    EXPECT_EQ("Entry", pDlg->m_pElementList->GetItemText(3).ToStdString());
    EXPECT_EQ("Entry", Page()->m_pCandidateList->GetItemText(3).ToStdString());
    EXPECT_EQ(2, pDlg->m_nSelectedElement);
    EXPECT_EQ(2, Page()->m_nElement);
    // The selection followed Sense to row 2, so the button has to go grey at once.
    EXPECT_FALSE(pDlg->m_pBtnMoveUp->IsEnabled());
    Click(pDlg, ID_DTD_ELEMENT_MOVEDOWN);
    EXPECT_EQ(t.pEntryType, t.doc.GetDTD()->GetElement(2));
    EXPECT_EQ(3, pDlg->m_nSelectedElement);
    EXPECT_EQ(wxLIST_STATE_SELECTED, pDlg->m_pElementList->GetItemState(3, wxLIST_STATE_SELECTED));

    // Order now: Dictionary, Language, Entry, Sense, Note, Example; the sort
    // method chooser picks the first method.
    ASSERT_GT(t.doc.GetNumSortMethods(), 0);
    int nChooser = 0;
    // The chooser is modal, so the driver answers it from inside: it takes the first method and
    // closes with OK. Other dialogs are left alone and not counted.
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        auto* p = dynamic_cast<CDlgSelectSortMethod*>(pDialog);
        if (!p)
            return;
        ++nChooser;
        p->m_nSelected = 0;
        p->EndModal(wxID_OK);
    });
    Show(t.pNoteType);
    Click(pDlg, ID_DTD_ELEMENT_SORT);
    EXPECT_EQ(1, nChooser);
    const tcDTD& dtd = *t.doc.GetDTD();
    EXPECT_EQ(t.pDictType, dtd.GetElement(0));
    EXPECT_EQ(t.pLangType, dtd.GetElement(1));
    EXPECT_EQ(t.pEntryType, dtd.GetElement(2));
    // From index 3 on, Sense, Note and Example become Example, Note and Sense. A sort of the whole
    // list would have moved Language behind Example.
    EXPECT_EQ(t.pExampleType, dtd.GetElement(3));
    EXPECT_EQ(t.pNoteType, dtd.GetElement(4));
    EXPECT_EQ(t.pSenseType, dtd.GetElement(5));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(std::wstring(dtd.GetElement(i)->GetName()), pDlg->m_pElementList->GetItemText(i).ToStdWstring());
    // Selection is held by type across the sort, and the dialog and the page must agree on the
    // row.
    EXPECT_EQ(t.pNoteType, pDlg->m_pSelectedElement);
    EXPECT_EQ(4, Page()->m_nElement);
    EXPECT_EQ(t.pNoteType, Page()->m_pElement);
}

TEST_F(StructureEdit, TypeIDCommandsTakeTheCounterAndRefuseIDsInUse)
{
    // The section pair of the translation equivalent names Sense by ID.
    t.pLang->m_aTEDesc.push_back(tcAttributeDesc(ID_SENSE, 21));
    Open();
    Show(t.pSenseType);
    tcDTD& dtd = *t.doc.GetDTD();
    const unsigned uNext = dtd.GetNextTypeID();
    // Without a user these commands skip their question and go ahead, so the first two calls run
    // unasked.
    tPromptSetNoUserInteraction(true);
    Menu(pDlg, ID_DTD_ELEMENT_MENU_ID);
    EXPECT_EQ(uNext, t.pSenseType->GetID());
    Menu(pDlg, ID_DTD_ELEMENT_MENU_ID);
    // Each call takes the next number of the counter, even though the type had been given a new ID
    // just before.
    EXPECT_EQ(uNext + 1, t.pSenseType->GetID());
    EXPECT_TRUE(aMessages.empty());
    tPromptSetNoUserInteraction(false);
    EXPECT_EQ(std::to_wstring(uNext + 1), pDlg->m_pElementList->GetItemText(3, 2).ToStdWstring());
    // The section refers to the type by number, so its pair must be rewritten with the ID or it
    // would point at nothing.
    EXPECT_EQ(uNext + 1, t.pLang->m_aTEDesc.back().idElement);

    // Neither an ID in use, nor zero, nor text without a number is accepted; the type keeps the ID
    // it had.
    for (const wchar_t* sRefused : {L"4", L"0", L"nonsense"})
    {
        aMessages.clear();
        sTextAnswer = sRefused;
        Menu(pDlg, ID_DTD_ELEMENT_MENU_NEWID);
        EXPECT_EQ(uNext + 1, t.pSenseType->GetID()) << sRefused;
        EXPECT_EQ(2u, aMessages.size()) << sRefused; // the question, then the refusal
    }
    sTextAnswer = L"50000";
    Menu(pDlg, ID_DTD_ELEMENT_MENU_NEWID);
    EXPECT_EQ(50000u, t.pSenseType->GetID());
    EXPECT_EQ(t.pSenseType, dtd.GetElementByID(50000));
    EXPECT_EQ(nullptr, dtd.GetElementByID(uNext + 1));
    // An ID set by hand pushes the counter past it, from 50000 to 50001, so that a generated ID
    // cannot meet it later.
    EXPECT_EQ(50001u, dtd.GetNextTypeID());
    EXPECT_EQ("50000", pDlg->m_pElementList->GetItemText(3, 2).ToStdString());
    EXPECT_EQ(50000u, t.pLang->m_aTEDesc.back().idElement);

    std::vector<std::pair<std::wstring, bool>> aItems;
    // Collects the labels without choosing one, so the right click below changes nothing.
    CStructure::s_fnPopupMenu = [&](wxWindow*, wxMenu* pMenu) {
        for (wxMenuItem* p : pMenu->GetMenuItems())
            if (!p->IsSeparator())
                aItems.emplace_back(p->GetItemLabelText().ToStdWstring(), p->IsEnabled());
    };
    wxListEvent event(wxEVT_LIST_ITEM_RIGHT_CLICK, ID_DTD_ELEMENT_LIST);
    pDlg->GetEventHandler()->ProcessEvent(event);
    ASSERT_EQ(3u, aItems.size());
    EXPECT_EQ(L"[Advanced] Generate a new element type ID", aItems[0].first);
    EXPECT_EQ(L"[Advanced] Set the element type ID", aItems[1].first);
    EXPECT_EQ(L"Cancel", aItems[2].first);
}

// The box that asks for a type's new ID belongs to the editor, so that a
// window manager shows it over the editor rather than behind it; left with
// Cancel, it changes nothing.
TEST_F(StructureEdit, TheNewIDBoxComesOverTheEditor)
{
    Open();
    Show(t.pSenseType);
    const unsigned uOld = t.pSenseType->GetID();
    // With the text hook gone the real box opens, and the dialog driver can look at its owner.
    tPromptSetTextAnswerer(nullptr);
    int nBoxes = 0;
    wxWindow* pOwner = nullptr;
    tPromptSetDialogDriver([&](wxDialog* pBox) {
        ++nBoxes;
        // The parent may be a panel inside the editor, so the top-level windows are compared.
        pOwner = pBox->GetParent() ? wxGetTopLevelParent(pBox->GetParent()) : nullptr;
        pBox->EndModal(wxID_CANCEL);
    });
    Menu(pDlg, ID_DTD_ELEMENT_MENU_NEWID);
    tPromptSetDialogDriver(nullptr);
    EXPECT_EQ(nBoxes, 1);
    EXPECT_EQ(pOwner, pDlg);
    EXPECT_EQ(uOld, t.pSenseType->GetID());
}

// --- Child relations --------------------------------------------------------------

TEST_F(StructureEdit, ChildRelationsKeepEveryStyleSetsOutputOrderInStep)
{
    // A second style set shows that the output order is kept up in both and not just in the first.
    t.doc.AddStyleSet(new tcStyles(L"Second"));
    for (int s = 0; s < 2; ++s)
    {
        tcOrder* pOrder = t.doc.GetStyleSet(s)->GetOrder();
        // The items repeat the two relations of Sense, Note and then Example, so that relations
        // and items start out in step.
        pOrder->AddElementOrderChild(t.pSenseType, t.pNoteType, true);
        pOrder->AddElementOrderChild(t.pSenseType, t.pExampleType, true);
    }
    Open();
    Show(t.pSenseType);
    SelectIn(Page()->m_pCandidateList, RowOf(t.pNoteType));
    ASSERT_TRUE(Page()->m_pBtnChildAdd->IsEnabled());
    // Sense already allows Note, yet a second relation is added: without text content the same
    // type may stand in more than one place.
    ClickPage(ID_DTD_CHILD_ADD);
    ASSERT_EQ(3u, t.pSenseType->GetNumChildren());
    EXPECT_EQ(t.pNoteType, t.pSenseType->GetChildElement(2));
    EXPECT_EQ(3, Page()->m_pChildList->GetItemCount());
    EXPECT_EQ(2, Page()->m_nChild);
    for (int s = 0; s < 2; ++s)
    {
        tcElementOrderItems* pItems = t.doc.GetStyleSet(s)->GetOrder()->GetOrderElement(t.pSenseType);
        ASSERT_EQ(3u, pItems->GetNumOrderItems());
        // Marks the first Note item so that it can be told from the second.
        pItems->GetOrderItem(0)->SetVisible(false);
    }
    // Removing the second Note relation takes the second Note item.
    ClickPage(ID_DTD_CHILD_REMOVE);
    EXPECT_EQ(2u, t.pSenseType->GetNumChildren());
    EXPECT_EQ(1, Page()->m_nChild);
    for (int s = 0; s < 2; ++s)
    {
        tcElementOrderItems* pItems = t.doc.GetStyleSet(s)->GetOrder()->GetOrderElement(t.pSenseType);
        ASSERT_EQ(2u, pItems->GetNumOrderItems());
        // The hidden item is still first, so the one removed was the item added last and not
        // merely the first one that names Note.
        EXPECT_FALSE(pItems->GetOrderItem(0)->IsVisible());
        EXPECT_EQ(t.pExampleType, static_cast<tcOrderElement*>(pItems->GetOrderItem(1))->GetElement());
    }

    // Under text content a type already allowed is not added again.
    Show(t.pNoteType);
    SelectIn(Page()->m_pCandidateList, RowOf(t.pExampleType));
    ClickPage(ID_DTD_CHILD_ADD);
    // Note keeps its two relations, as the order of children means nothing between pieces of text.
    EXPECT_EQ(2u, t.pNoteType->GetNumChildren());
}

TEST_F(StructureEdit, ARequiredChildIsAddedWhereMissingOnlyWhenTheUserAgrees)
{
    tcNode* pBare = t.Add(t.pApple, ID_SENSE);
    tcNode* pWithOne = t.Add(t.pPear, ID_SENSE);
    t.Add(pWithOne, ID_EXAMPLE);
    // Starts from an optional child, so that the first change below only loosens the rule. Row 1
    // of the child list is this relation.
    t.pSenseType->SetChildRelationship(1, CHILD_ZEROORONE);
    Open();
    Show(t.pSenseType);
    SelectIn(Page()->m_pChildList, 1);
    // ZEROORONE to ZEROORMORE asks nothing.
    Choose(Page()->m_pChoiceConstraint, CHILD_ZEROORMORE);
    // No existing node can break a looser rule, so there is nothing to ask. The constants serve as
    // the rows of the choice here.
    EXPECT_TRUE(aMessages.empty());
    nAnswer = wxNO;
    Choose(Page()->m_pChoiceConstraint, CHILD_ONE);
    ASSERT_EQ(1u, aMessages.size());
    EXPECT_NE(std::wstring::npos,
              aMessages[0].sText.find(L"requires a [Example] to always be present under a [Sense]"));
    // No refers to adding the missing nodes and not to the rule: the constraint changes all the
    // same, and the bare sense stays without its example.
    EXPECT_EQ(0u, pBare->GetNumChildren());
    EXPECT_EQ(CHILD_ONE, t.pSenseType->GetChildRelation(1)->eConstraint);
    EXPECT_EQ(std::wstring(tGetChildConstraintName(CHILD_ONE)),
              Page()->m_pChildList->GetItemText(1, 1).ToStdWstring());

    // Back to optional, so that the next choice again makes the child a required one.
    Choose(Page()->m_pChoiceConstraint, CHILD_ZEROORONE);
    nAnswer = wxYES;
    t.ClearChanged();
    Choose(Page()->m_pChoiceConstraint, CHILD_ONEORMORE);
    ASSERT_EQ(1u, pBare->GetNumChildren());
    EXPECT_EQ(t.pExampleType, pBare->GetChild(0)->GetElement());
    // A sense that already has its example gets no second one.
    EXPECT_EQ(1u, pWithOne->GetNumChildren());
    EXPECT_TRUE(t.pApple->HasChanged());
}

TEST_F(StructureEdit, TextContentAndDirectionChangeOnlyWhatDiffers)
{
    Open();
    Show(t.pNoteType);
    tcOrder* pOrder = t.doc.GetStyleSet(0)->GetOrder();
    // Gives the output order an item for the text, so that there is something to remove when text
    // content is unticked.
    pOrder->AddElementOrderPCDATA(t.pNoteType, true);
    t.doc.ClearDirty();
    // Row 0 is the direction the type already has, and choosing it again must not mark the
    // document as changed.
    Choose(Page()->m_pChoiceElementDirection, 0);
    EXPECT_FALSE(t.doc.IsDirty());
    Choose(Page()->m_pChoiceElementDirection, 2);
    EXPECT_TRUE(t.doc.IsDirty());
    // The row is not the stored value: row 2 stands for -1.
    EXPECT_EQ(-1, t.pNoteType->GetDirection());

    Page()->m_pChkPCDATA->SetValue(false);
    // SetValue changes the box silently, so the click is sent as an event with the new state in
    // its number.
    wxCommandEvent untick(wxEVT_CHECKBOX, ID_DTD_ELEMENT_PCDATA);
    untick.SetInt(0);
    Page()->GetEventHandler()->ProcessEvent(untick);
    EXPECT_FALSE(t.pNoteType->AllowsPCDATA());
    tcElementOrderItems* pItems = pOrder->GetOrderElement(t.pNoteType);
    for (unsigned i = 0; i < pItems->GetNumOrderItems(); ++i)
        EXPECT_NE(ORDER_PCDATA, pItems->GetOrderItem(i)->GetType());
}

// --- Attribute definitions --------------------------------------------------------

TEST_F(StructureEdit, AttributeSlotsFollowAddMoveAndDeleteAlsoOutsideEntries)
{
    tcAttribute* pName = t.pLangType->GetAttribute(0);
    tcAttribute* pCode = t.pLangType->GetAttribute(1);
    // These values sit on the section node itself. An update that went through entries alone would
    // miss them.
    t.pLang->SetAttributeS(pName, L"First");
    t.pLang->SetAttributeS(pCode, L"en");
    Open();
    Show(t.pLangType);
    sTextAnswer = L"Region";
    ClickPage(ID_DTD_ATTRIBUTE_ADD);
    ASSERT_EQ(3u, t.pLangType->GetNumAttributes());
    tcAttribute* pRegion = t.pLangType->GetAttribute(2);
    EXPECT_EQ(std::wstring(L"Region"), pRegion->GetName());
    EXPECT_EQ(3u, t.pLang->GetNumAttributes());
    EXPECT_EQ(2, Page()->m_nAttribute);
    tcStyleAttribute* pStyle = t.doc.GetStyleSet(0)->FindAttributeStyle(t.pLangType, pRegion);
    ASSERT_NE(nullptr, pStyle);
    // A new attribute comes with a style of its own: a blank before it and a comma with a blank
    // between values.
    EXPECT_EQ(std::wstring(L" "), pStyle->GetBeforeO());
    EXPECT_EQ(std::wstring(L", "), pStyle->GetBetween());
    t.pLang->SetAttributeS(pRegion, L"north");

    ClickPage(ID_DTD_ATTRIBUTE_MOVEUP);
    EXPECT_EQ(pRegion, t.pLangType->GetAttribute(1));
    // Region and Code have changed places, but each value is still found under its own attribute.
    EXPECT_EQ(std::wstring(L"north"), t.pLang->GetAttributeS(pRegion));
    EXPECT_EQ(std::wstring(L"en"), t.pLang->GetAttributeS(pCode));
    EXPECT_EQ("Region", Page()->m_pAttributeList->GetItemText(1).ToStdString());
    EXPECT_EQ(1, Page()->m_nAttribute);

    // Deleting the middle one keeps the values on either side.
    ClickPage(ID_DTD_ATTRIBUTE_DELETE);
    ASSERT_EQ(2u, t.pLangType->GetNumAttributes());
    EXPECT_EQ(2u, t.pLang->GetNumAttributes());
    // Name and Code lay on either side of the deleted slot. If the wrong slot were taken out, one
    // of them would now show "north" or nothing.
    EXPECT_EQ(std::wstring(L"First"), t.pLang->GetAttributeS(pName));
    EXPECT_EQ(std::wstring(L"en"), t.pLang->GetAttributeS(pCode));
    EXPECT_EQ(2, Page()->m_pAttributeList->GetItemCount());
    // The selection stays on row 1, which now holds Code.
    EXPECT_EQ(1, Page()->m_nAttribute);
    EXPECT_EQ(nullptr, t.doc.GetStyleSet(0)->FindAttributeStyleByName(L"Language", L"Region"));
}

struct tsAttrNameCase
{
    const char* sCase;
    const wchar_t* sEntered;
    bool bCreated;
    // The name after repair; null where the attribute is refused.
    const wchar_t* sStored;
};

class AttributeNames : public StructureEdit, public ::testing::WithParamInterface<tsAttrNameCase>
{
};

TEST_P(AttributeNames, AreCheckedLikeElementNames)
{
    const tsAttrNameCase& c = GetParam();
    Open();
    Show(t.pSenseType);
    sTextAnswer = c.sEntered;
    ClickPage(ID_DTD_ATTRIBUTE_ADD);
    // Sense starts with two attributes, so three means that the name was accepted.
    ASSERT_EQ(c.bCreated ? 3u : 2u, t.pSenseType->GetNumAttributes());
    if (c.bCreated)
    {
        EXPECT_EQ(std::wstring(c.sStored), t.pSenseType->GetAttribute(2)->GetName());
    }
}

// Names are compared with their case, so "gloss" may stand beside "Gloss". A blank becomes a dot,
// as in element names.
INSTANTIATE_TEST_SUITE_P(Cases, AttributeNames,
                         ::testing::Values(tsAttrNameCase{"InUse", L"Gloss", false, nullptr},
                                           tsAttrNameCase{"OtherCase", L"gloss", true, L"gloss"},
                                           tsAttrNameCase{"Blank", L"my attr", true, L"my.attr"},
                                           tsAttrNameCase{"Id", L"ID", true, L"ID"}),
                         [](const ::testing::TestParamInfo<tsAttrNameCase>& info) {
                             return std::string(info.param.sCase);
                         });

struct tsKindCase
{
    const char* sCase;
    teDefaultType eKind;
    // The answer given if the change asks about the stored values.
    int nAnswer;
    // The kind afterwards; with No to a change that would overwrite values, it is still the old
    // one.
    teDefaultType eAfter;
    teType eTypeAfter;
    const wchar_t* sValueAfter; // the Gloss value of the first sense
};

class DefaultKinds : public StructureEdit, public ::testing::WithParamInterface<tsKindCase>
{
};

TEST_P(DefaultKinds, ChangeTheStoredValuesOnlyOnYes)
{
    const tsKindCase& c = GetParam();
    tcAttribute* pGloss = t.pSenseType->GetAttribute(0);
    // Serves as the fixed text: after FixedYes the first sense shows "std" instead of its own
    // "fruit".
    pGloss->SetDefault(L"std");
    tcNode* pFirst = t.Add(t.pApple, ID_SENSE);
    tcNode* pSecond = t.Add(t.pPear, ID_SENSE);
    pFirst->SetAttributeS(pGloss, L"fruit");
    pSecond->SetAttributeS(pGloss, L"tree");
    Open();
    Show(t.pSenseType);
    ASSERT_EQ(0, Page()->m_nAttribute);
    nAnswer = c.nAnswer;
    // The rows of the choice need not follow the order of the constants, so the row is looked up
    // in the page's own table.
    int nChoice = -1;
    for (size_t i = 0; i < Page()->m_aDefaultTypes.size(); ++i)
        if (Page()->m_aDefaultTypes[i] == c.eKind)
            nChoice = static_cast<int>(i);
    Choose(Page()->m_pChoiceDefaultType, nChoice);
    EXPECT_EQ(c.eAfter, pGloss->GetDefaultType());
    EXPECT_EQ(c.eTypeAfter, pGloss->GetType());
    // The choice shows the kind the attribute has now.
    EXPECT_EQ(std::wstring(tGetAttrDefaultTypeString(pGloss->GetDefaultType())),
              Page()->m_pChoiceDefaultType->GetStringSelection().ToStdWstring());
    if (c.eTypeAfter == ATTR_NDATA)
    {
        // Both numbers are 1, because each sense is the first one in its own entry.
        EXPECT_EQ(1, pFirst->GetAttributeI(pGloss));
        EXPECT_EQ(1, pSecond->GetAttributeI(pGloss));
    }
    else
        EXPECT_EQ(std::wstring(c.sValueAfter), pFirst->GetAttributePStrValue(pGloss));
    // A fixed value is read from the definition; nothing is kept per node.
    if (c.eAfter == ATTRDEF_FIXED)
    {
        EXPECT_EQ(std::wstring(), pFirst->GetAttributeS(pGloss));
    }
}

// Required and SoundFile take effect even though the answer is set to No, and "fruit" stays; only
// the kinds that replace stored values depend on a Yes.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultKinds,
    ::testing::Values(tsKindCase{"FixedYes", ATTRDEF_FIXED, wxYES, ATTRDEF_FIXED, ATTR_CDATA, L"std"},
                      tsKindCase{"FixedNo", ATTRDEF_FIXED, wxNO, ATTRDEF_IMPLIED, ATTR_CDATA, L"fruit"},
                      tsKindCase{"AutonumberYes", ATTRDEF_AUTONUMBER, wxYES, ATTRDEF_AUTONUMBER, ATTR_NDATA, nullptr},
                      tsKindCase{"AutonumberNo", ATTRDEF_AUTONUMBER, wxNO, ATTRDEF_IMPLIED, ATTR_CDATA, L"fruit"},
                      tsKindCase{"Required", ATTRDEF_REQUIRED, wxNO, ATTRDEF_REQUIRED, ATTR_CDATA, L"fruit"},
                      tsKindCase{"SoundFileNo", ATTRDEF_SOUNDFILE, wxNO, ATTRDEF_SOUNDFILE, ATTR_CDATA, L"fruit"}),
    [](const ::testing::TestParamInfo<tsKindCase>& info) { return std::string(info.param.sCase); });

TEST_F(StructureEdit, UserStampsOnAnIntegerAttributeAskBeforeResetting)
{
    tcAttribute* pGloss = t.pSenseType->GetAttribute(0);
    pGloss->SetType(ATTR_NDATA);
    tcNode* pSense = t.Add(t.pApple, ID_SENSE);
    // A value other than zero, so that a reset can be seen.
    pSense->SetAttributeI(pGloss, 7);
    Open();
    Show(t.pSenseType);
    int nChoice = -1;
    for (size_t i = 0; i < Page()->m_aDefaultTypes.size(); ++i)
        if (Page()->m_aDefaultTypes[i] == ATTRDEF_USERCREATED)
            nChoice = static_cast<int>(i);
    nAnswer = wxNO;
    Choose(Page()->m_pChoiceDefaultType, nChoice);
    // The question comes because a value would be lost; after No both the kind and the 7 are
    // unchanged.
    EXPECT_EQ(1u, aMessages.size());
    EXPECT_EQ(ATTRDEF_IMPLIED, pGloss->GetDefaultType());
    EXPECT_EQ(7, pSense->GetAttributeI(pGloss));
    nAnswer = wxYES;
    Choose(Page()->m_pChoiceDefaultType, nChoice);
    EXPECT_EQ(ATTRDEF_USERCREATED, pGloss->GetDefaultType());
    EXPECT_EQ(0, pSense->GetAttributeI(pGloss));
}

TEST_F(StructureEdit, TheDefaultTextFollowsEveryKeystroke)
{
    Open();
    Show(t.pSenseType);
    t.doc.ClearDirty();
    // One character is enough: the definition and column 3 of the list must follow without leaving
    // the field.
    Page()->m_pEditDefault->SetValue(L"a");
    qtest::PumpEvents(5);
    EXPECT_EQ(std::wstring(L"a"), t.pSenseType->GetAttribute(0)->GetDefault());
    EXPECT_EQ("a", Page()->m_pAttributeList->GetItemText(0, 3).ToStdString());
    EXPECT_TRUE(t.doc.IsDirty());
}

// --- Pop-up menus -----------------------------------------------------------------

TEST_F(StructureEdit, ChildMenuDisablesSyncForOneRelationAndAttributeMenuNeedsAttributes)
{
    Open();
    Show(t.pEntryType); // two relations
    auto aItems = RightClick(Page()->m_pChildList, ID_DTD_CHILD_LIST);
    ASSERT_EQ(5u, aItems.size());
    EXPECT_EQ(L"Synchronize output order in styles", aItems[0].first);
    EXPECT_TRUE(aItems[0].second);
    // Taken from the schema directly. The menu is built anew for each right click, so it finds a
    // single relation, which has no order to synchronize.
    t.pEntryType->RemoveChildElement(1);
    aItems = RightClick(Page()->m_pChildList, ID_DTD_CHILD_LIST);
    ASSERT_EQ(5u, aItems.size());
    EXPECT_FALSE(aItems[0].second);
    EXPECT_EQ(L"Cancel", aItems[4].first);

    qtest::AddType(*t.doc.GetDTD(), L"Bare", 40, NODE_NODE);
    // The type was added without the dialog's knowledge, so a new dialog is opened to get a row
    // for it.
    delete pDlg;
    pDlg = nullptr;
    qtest::PumpEvents(5);
    Open();
    SelectRow(6);
    ASSERT_EQ(0u, Page()->m_pElement->GetNumAttributes());
    // Empty means that no menu opened at all, not that its items were disabled.
    EXPECT_TRUE(RightClick(Page()->m_pAttributeList, ID_DTD_ATTRIBUTE_LIST).empty());
}

TEST_F(StructureEdit, SpecialAttributeIDsMoveThePreviousHolderAndRowsFollowTheFlagCommands)
{
    tcElement* pEx = qtest::AddType(*t.doc.GetDTD(), L"Ex", 9, NODE_NODE);
    // Holds attribute ID 2 at the start, so the menu command below has a previous holder to move
    // out of the way.
    tcAttribute* pText = qtest::AddAttr(pEx, 2, ATTR_CDATA, L"Text");
    tcAttribute* pTrans = qtest::AddAttr(pEx, 30, ATTR_CDATA, L"Trans");
    // The flag items call the controller's named interface.
    CController controller;
    Open();
    SelectRow(6);
    SelectIn(Page()->m_pAttributeList, 1);
    ASSERT_EQ(pTrans, Page()->m_pElement->GetAttribute(Page()->m_nAttribute));
    const unsigned uNext = t.doc.GetDTD()->GetNextTypeID();
    auto aItems = RightClick(Page()->m_pAttributeList, ID_DTD_ATTRIBUTE_LIST,
                             L"[Advanced] Change ID to special type attribute ID 'Translation' [AttrID 2]");
    bool bGenerate = false;
    for (auto& item : aItems)
        bGenerate = bGenerate || item.first == L"[Advanced] Generate new attribute ID";
    EXPECT_TRUE(bGenerate);
    EXPECT_EQ(2u, pTrans->GetID());
    // Trans takes over ID 2 and Text gets the next number of the counter, so two attributes of the
    // type do not share an ID.
    EXPECT_EQ(uNext, pText->GetID());
    EXPECT_EQ("2", Page()->m_pAttributeList->GetItemText(1, 5).ToStdString());
    EXPECT_EQ(std::to_string(uNext), Page()->m_pAttributeList->GetItemText(0, 5).ToStdString());
    // Again: nothing more moves.
    RightClick(Page()->m_pAttributeList, ID_DTD_ATTRIBUTE_LIST,
               L"[Advanced] Change ID to special type attribute ID 'Translation' [AttrID 2]");
    EXPECT_EQ(uNext, pText->GetID());
    // The counter moved once for two calls: the second finds Trans already holding ID 2 and uses
    // up no number.
    EXPECT_EQ(uNext + 1, t.doc.GetDTD()->GetNextTypeID());

    RightClick(Page()->m_pAttributeList, ID_DTD_ATTRIBUTE_LIST,
               L"[Experimental][Advanced] Toggle attribute read-only flag that prevents DTD changes [Make backups "
               L"first if you try changing this]");
    EXPECT_TRUE(pTrans->GetFlags() & ATTRFLAG_READONLY);
    EXPECT_EQ(GetAttributeFlagsAsString(pTrans), Page()->m_pAttributeList->GetItemText(1, 6).ToStdWstring());
    // A read-only attribute offers no ID items.
    aItems = RightClick(Page()->m_pAttributeList, ID_DTD_ATTRIBUTE_LIST);
    for (auto& item : aItems)
        EXPECT_EQ(std::wstring::npos, item.first.find(L"AttrID")) << item.first;
    // This item is still offered for a read-only attribute, and choosing it takes the flag off
    // again.
    RightClick(Page()->m_pAttributeList, ID_DTD_ATTRIBUTE_LIST, L"[Advanced] Clear attribute flags");
    EXPECT_EQ(0u, pTrans->GetFlags());
    EXPECT_EQ("", Page()->m_pAttributeList->GetItemText(1, 6).ToStdString());
}

TEST_F(StructureEdit, WithoutAUserTheAdvancedCommandsRunUnasked)
{
    Open();
    Show(t.pSenseType);
    // From here on questions do not reach the answer hook, and the command itself decides what
    // happens without a user.
    tPromptSetNoUserInteraction(true);
    const unsigned uNext = t.doc.GetDTD()->GetNextTypeID();
    Menu(Page(), ID_DTD_ATTR_MENU_NEWID);
    EXPECT_EQ(uNext, t.pSenseType->GetAttribute(0)->GetID());
    // Destructive edits of the buttons keep their No without a user.
    ClickPage(ID_DTD_ATTRIBUTE_DELETE);
    // With nobody to agree, the deletion counts as refused, whereas the new ID above was given
    // without asking.
    EXPECT_EQ(2u, t.pSenseType->GetNumAttributes());
    EXPECT_TRUE(aMessages.empty());
}

// Runs one new type through several edits, each relying on the selection the last one left: the
// added type is selected, takes a child, then an attribute, and that attribute takes the default
// text.
TEST_F(StructureEdit, AnEditedTypeShowsItsNewRowsOnThePage)
{
    Open();
    sTextAnswer = L"Idiom";
    Click(pDlg, ID_DTD_ELEMENT_ADD);
    SelectIn(Page()->m_pCandidateList, RowOf(t.pExampleType));
    ClickPage(ID_DTD_CHILD_ADD);
    sTextAnswer = L"Register";
    ClickPage(ID_DTD_ATTRIBUTE_ADD);
    Page()->m_pEditDefault->SetValue(L"neutral");
    qtest::PumpEvents(5);
    EXPECT_EQ("Idiom", pDlg->m_pElementList->GetItemText(6).ToStdString());
    EXPECT_EQ("Example", Page()->m_pChildList->GetItemText(0).ToStdString());
    EXPECT_EQ("Register", Page()->m_pAttributeList->GetItemText(0).ToStdString());
    EXPECT_EQ("neutral", Page()->m_pAttributeList->GetItemText(0, 3).ToStdString());
    EXPECT_EQ(std::to_wstring(pDlg->m_pSelectedElement->GetAttribute(0)->GetID()),
              Page()->m_pAttributeList->GetItemText(0, 5).ToStdWstring());
    // The type began with no rows in either list, so both buttons must have been enabled by the
    // edits themselves.
    EXPECT_TRUE(Page()->m_pBtnAttrDelete->IsEnabled());
    EXPECT_TRUE(Page()->m_pBtnChildRemove->IsEnabled());
    StyleShot("structure-edited.png");
}
}
