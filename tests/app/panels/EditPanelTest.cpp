// The attribute page's edit handlers on their own: numbers shown in a
// numbering style, the browse button, list placeholders and the focus
// handler, with the section's operations stood in for by the test.
#include "vkAttrPanelFixture.h"
#include "vkTestSupport.h"

#include "foundation/vkPrompt.h"
#include "model/vkAutoNumber.h"
#include "model/vkDictionary.h"
#include "model/vkStyle.h"
#include "services/vkModifyGate.h"

#include <wx/filename.h>

#include <fstream>

using namespace qtest;

namespace
{
// Replaces the section's operations with callbacks that ask the modify gate and then write
// straight to the node, so the page's handlers run without a section. The two counters let a test
// tell a stored edit from a follow-up. GoogleTest builds a new fixture object for each test, so
// both counters start at zero.
class EditPanel : public tcAttrPanelFixture
{
protected:
    void SetUp() override
    {
        tcAttrPanelFixture::SetUp();
        if (!g_bHaveGui)
            return;
        state.fnSetAttributeI = [this](tcNode*, tcNode* pNode, tcAttribute* pAttr, int n)
        {
            // The gate comes before the write: a refused change returns false and leaves both the
            // node and nEdits as they were.
            if (!tRequestModify(pNode, false))
                return false;
            pNode->SetAttributeI(pAttr, n);
            ++nEdits;
            return true;
        };
        state.fnSetSingleListItem = [this](tcNode*, tcNode* pNode, tcAttribute* pAttr, unsigned n)
        {
            if (!tRequestModify(pNode, false))
                return false;
            pNode->SetAttributeListID(pAttr, n);
            ++nEdits;
            return true;
        };
        // Only counts the calls. The browse and CDATA tests expect exactly one follow-up per
        // accepted change and none for a refused one.
        state.fnAttributeEdited = [this](tcNode*, tcNode*, tcAttribute*) { ++nFollowUps; };
    }
    // A sense number attribute shown in the given styles, one per level.
    tcAttribute* NumberedSenses(std::vector<int> aStyles)
    {
        // The ID 60 is also the key by which the typing test finds the sense's row, so the two
        // must stay equal.
        tcAttribute* pNum = AddAttr(f.pSenseElement, 60, ATTR_NDATA, L"Num");
        // A sense may hold further senses, which the tests need to reach the deeper numbering
        // levels.
        f.pSenseElement->AddChildElement(f.pSenseElement, CHILD_ZEROORMORE, 0);
        auto* pStyles = new tcStyles(L"Styles");
        f.doc.AddStyleSet(pStyles);
        auto* pStyle = new tcStyleAttribute;
        pStyle->pElement = f.pSenseElement;
        pStyle->pAttribute = pNum;
        // One entry per style, in the order given: {ALPHABETL, ROMANL} makes entry 0 letters for
        // the outer sense and entry 1 roman numerals for a sense inside it.
        pStyle->aAutoNumber.resize(aStyles.size());
        for (size_t i = 0; i < aStyles.size(); ++i)
            pStyle->aAutoNumber[i].eStyle = aStyles[i];
        pStyles->AddStyle(pStyle);
        // The current set is chosen by index, so the set has to be added to the document before
        // its index can be looked up.
        f.doc.SetCurrentStyleSet(f.doc.GetStyleSetIndex(pStyles));
        return pNum;
    }
    int nEdits = 0;
    int nFollowUps = 0;
};
} // namespace

TEST_F(EditPanel, NumbersInALetterStyleAreShownAndReadAsLetters)
{
    tcAttribute* pNum = NumberedSenses({AUTONUMBER_ALPHABETL, AUTONUMBER_ROMANL});
    tcEntry* pEntry = f.AddEntry(f.pSection1, L"apple");
    tcNode* pSense = f.AddSense(pEntry, L"fruit");
    tcNode* pInner = f.AddSense(pSense, L"inner");
    MakePanels();
    p1->m_F1Config.m_bEditNumberingAsLetters = true;
    int nStyle = 0;
    EXPECT_TRUE(p1->EditNumberAsLetters(pSense, pNum, nStyle));
    EXPECT_EQ(AUTONUMBER_ALPHABETL, nStyle);
    // Directly inside another sense the second entry applies.
    EXPECT_TRUE(p1->EditNumberAsLetters(pInner, pNum, nStyle));
    EXPECT_EQ(AUTONUMBER_ROMANL, nStyle);
    // The style covers only the sense element's Num attribute, so another element and attribute
    // get no letter style.
    EXPECT_FALSE(p1->EditNumberAsLetters(pEntry, f.pHom, nStyle));

    const struct
    {
        // A stored 3 shows as the third letter. Zero stands for no number and shows as an empty
        // field, not as "0".
        int nStored;
        const wchar_t* sShown;
    } aShown[] = {{3, L"c"}, {0, L""}, {1, L"a"}};
    for (const auto& c : aShown)
    {
        pSense->SetAttributeI(pNum, c.nStored);
        EXPECT_EQ(c.sShown, GetAttributes1AttrEditString(p1, pSense, pNum)) << c.nStored;
    }
    pInner->SetAttributeI(pNum, 4);
    EXPECT_EQ(L"iv", GetAttributes1AttrEditString(p1, pInner, pNum));
    // The stored 4 does not change here: the setting alone decides whether it is shown as "iv" or
    // "4".
    p1->m_F1Config.m_bEditNumberingAsLetters = false;
    EXPECT_EQ(L"4", GetAttributes1AttrEditString(p1, pInner, pNum));
    p1->m_F1Config.m_bEditNumberingAsLetters = true;

    // Parsing answers -1 for text that is no number in the style. Case counts, so "C" is refused
    // in the lower-case style, and empty text is refused too, not read as 0.
    EXPECT_EQ(3, CAttributes1::ParseNumberAsLetters(L"c", AUTONUMBER_ALPHABETL));
    EXPECT_EQ(-1, CAttributes1::ParseNumberAsLetters(L"C", AUTONUMBER_ALPHABETL));
    EXPECT_EQ(-1, CAttributes1::ParseNumberAsLetters(L"", AUTONUMBER_ALPHABETL));
    // The text comes from the formatting helper, so this is a round trip. 199 is still read back,
    // while 200 is already out of range.
    EXPECT_EQ(199, CAttributes1::ParseNumberAsLetters(AutoNumberHelper_GetString(199, AUTONUMBER_NUMBERS).ToStdWstring(),
                                                       AUTONUMBER_NUMBERS));
    EXPECT_EQ(-1, CAttributes1::ParseNumberAsLetters(L"200", AUTONUMBER_NUMBERS));

    // Typed into the sense's row: letters are read in the style, digits as
    // a number, anything else falls back to its leading number.
    Rebuild(pEntry);
    // The field is looked up after the rebuild because it is the rebuild that fills the rows for
    // this entry.
    CTextCtrl* pField = nullptr;
    for (tsF1Control& r : p1->m_aControls)
        if (r.pNode == pSense && r.idAttr == 60)
            pField = r.pText;
    ASSERT_NE(nullptr, pField);
    const struct
    {
        // "c" is read in the style as 3 and "12" as a plain number. "12x" is neither, so its
        // leading 12 is kept; "zz" has no leading digits and gives 0.
        const wchar_t* sTyped;
        int nStored;
    } aTyped[] = {{L"c", 3}, {L"12", 12}, {L"12x", 12}, {L"", 0}, {L"zz", 0}};
    for (const auto& c : aTyped)
    {
        // SetValue sends a text event, as typing does, and the handler has run by the time it
        // returns, so the node can be checked at once.
        pField->SetValue(c.sTyped);
        EXPECT_EQ(c.nStored, pSense->GetAttributeI(pNum)) << c.sTyped;
    }
}

TEST_F(EditPanel, AOneEntryStyleListAppliesAtEveryLevel)
{
    tcAttribute* pNum = NumberedSenses({AUTONUMBER_ALPHABETU});
    tcEntry* pEntry = f.AddEntry(f.pSection1, L"apple");
    // The innermost sense lies three levels deep while the style list has a single entry, which
    // must then serve that depth as well.
    tcNode* pInner = f.AddSense(f.AddSense(f.AddSense(pEntry, L"a"), L"b"), L"c");
    MakePanels();
    int nStyle = 0;
    EXPECT_TRUE(p1->EditNumberAsLetters(pInner, pNum, nStyle));
    EXPECT_EQ(AUTONUMBER_ALPHABETU, nStyle);
}

TEST_F(EditPanel, TheBrowseFilterOffersTheMediaKindFirst)
{
    const struct
    {
        int eKind;
        const wchar_t* sFirstPattern;
    } aCases[] = {
        {ATTRDEF_VIDEOFILE, L"*.mov;*.avi;*.mp4;*.flv;*.wmv;*.mpg;*.mpeg"},
        {ATTRDEF_IMAGEFILE, L"*.gif;*.bmp;*.png;*.jpg;*.jpeg;*.tif;*.tiff;*.webp"},
        {0, L"*.wav;*.mp3;*.wma;*.ogg"},
    };
    for (const auto& c : aCases)
    {
        const std::wstring s = tBrowseFilter(c.eKind);
        const size_t nFirst = s.find(c.sFirstPattern);
        // The all-files pattern "|*.*" is four characters long. Its first occurrence at size - 4
        // means that it ends the filter and appears nowhere earlier.
        const size_t nAll = s.find(L"|*.*");
        ASSERT_NE(std::wstring::npos, nFirst) << c.eKind;
        EXPECT_LT(nFirst, nAll) << c.eKind;
        EXPECT_EQ(s.size() - 4, nAll) << c.eKind;
    }
}

TEST_F(EditPanel, BrowsingStoresTheBareNameAndOffersToCopyAFileFromElsewhere)
{
    tcAttribute* pClip = AddAttr(f.pEntryElement, 70, ATTR_CDATA, L"Clip");
    // The value is plain text; the video default type is what the filter check further down
    // depends on.
    pClip->SetDefaultType(ATTRDEF_VIDEOFILE);
    tcEntry* pEntry = f.AddEntry(f.pSection1, L"apple");
    const std::string sDir = MakeTempDir("browse");
    const std::string sSounds = sDir + "/sounds", sElsewhere = sDir + "/elsewhere";
    wxFileName::Mkdir(sSounds, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxFileName::Mkdir(sElsewhere, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // The temporary stream is destroyed at the end of this statement, so the file is written and
    // closed before it is browsed for.
    std::ofstream(sElsewhere + "/clip.mp4") << "movie";
    // Without a stored sound folder the document's own folder is used.
    f.doc.SetDocumentPath(wxString::FromUTF8(sSounds + "/").ToStdWstring());
    MakePanels();
    Rebuild(pEntry);
    tsF1Control* pRow = nullptr;
    for (tsF1Control& r : p1->m_aControls)
        if (r.idAttr == 70)
            pRow = &r;
    ASSERT_NE(nullptr, pRow);
    ASSERT_NE(nullptr, pRow->pBrowse);
    std::wstring sFilter, sFolder;
    // Stands in for the file dialog: it records the filter and folder it was offered, then picks a
    // clip outside the sound folder, which is what brings up the copy question.
    tPromptSetFileAnswerer(
        [&](const tsPromptFileRequest& request, std::vector<std::wstring>& aPaths)
        {
            sFilter = request.sWildcard;
            sFolder = request.sDefaultFolder;
            aPaths = {wxString::FromUTF8(sElsewhere + "/clip.mp4").ToStdWstring()};
            return true;
        });
    int nAsked = 0;
    // Answers yes to each question and counts them; the copy found in the sound folder below
    // depends on that yes.
    tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long, int) { ++nAsked; return wxYES; });
    wxCommandEvent e(wxEVT_BUTTON, pRow->pBrowse->GetId());
    e.SetEventObject(pRow->pBrowse);
    // The event is handled before this call returns, so both answerers can be taken away right
    // after it.
    pRow->pBrowse->GetEventHandler()->ProcessEvent(e);
    tPromptSetFileAnswerer(nullptr);
    tPromptSetAnswerer(nullptr);
    EXPECT_STREQ(L"clip.mp4", pEntry->GetAttributeS(pClip));
    EXPECT_EQ(0u, sFilter.find(L"Video files"));
    EXPECT_EQ(wxString::FromUTF8(sSounds + "/").ToStdWstring(), sFolder);
    EXPECT_EQ(1, nAsked);
    EXPECT_TRUE(wxFileName::FileExists(wxString::FromUTF8(sSounds + "/clip.mp4")));
    EXPECT_EQ(1, nFollowUps);

    // Refused by the check-out: no dialog, nothing stored.
    checkout.bAnswer = false;
    // Written directly to the node, past the gate, so that a stored "clip.mp4" could be told from
    // an untouched value.
    pEntry->SetAttributeS(pClip, L"old.mp4");
    bool bDialog = false;
    tPromptSetFileAnswerer([&](const tsPromptFileRequest&, std::vector<std::wstring>&) { return bDialog = true; });
    pRow->pBrowse->GetEventHandler()->ProcessEvent(e);
    tPromptSetFileAnswerer(nullptr);
    EXPECT_FALSE(bDialog);
    EXPECT_STREQ(L"old.mp4", pEntry->GetAttributeS(pClip));
}

TEST_F(EditPanel, AListPlaceholderCreatesItsChildWithTheChosenItem)
{
    tcAttribute* pKind = AddAttr(f.pSenseElement, 61, ATTR_LIST, L"Kind");
    pKind->SetList(f.pPOS->GetList());
    tcEntry* pEntry = f.AddEntry(f.pSection1, L"apple");
    MakePanels();
    const struct
    {
        int nChoice;
        // Choice 0 is the "-" line and stores no item. The others are shifted by one: choice 3
        // stands for the list's item at index 2.
        unsigned nWant;
    } aCases[] = {{0, 0u}, {3, f.pPOS->GetList()->GetItemID(2)}, {1, f.pPOS->GetList()->GetItemID(0)}};
    for (const auto& c : aCases)
    {
        tsOnTextChangeData data;
        data.Set(L"Sense", pEntry, pEntry, f.pSenseElement, pKind);
        // Counted anew for each case, since every choice adds one more sense to the same entry.
        const unsigned n = pEntry->GetNumChildren();
        tPROC_UI_CONTROL_CALLBACK_NewListElem(&data, 3, c.nChoice, std::wstring());
        ASSERT_EQ(n + 1, pEntry->GetNumChildren()) << c.nChoice;
        bool bFound = false;
        // The senses before it carry other items (or none, for "-" first).
        for (unsigned i = 0; i < pEntry->GetNumChildren(); ++i)
        {
            tcNode* pChild = pEntry->GetChild(static_cast<int>(i));
            if (pChild->GetElement() == f.pSenseElement && pChild->GetAttributeListID(pKind) == c.nWant)
                bFound = true;
        }
        EXPECT_TRUE(bFound) << c.nChoice;
    }
    EXPECT_TRUE(f.doc.IsDirty());
    EXPECT_TRUE(pEntry->HasChanged());
}

TEST_F(EditPanel, TabbingIntoRowFortyCentresIt)
{
    tcEntry* pEntry = f.AddEntry(f.pSection1, L"apple");
    for (int i = 0; i < 60; ++i)
        f.AddSense(pEntry, L"s");
    MakePanels(400, 300);
    Rebuild(pEntry);
    ASSERT_GT(p1->m_aControls.size(), 45u);
    int nRow = -1;
    wxWindow* pWindow = nullptr;
    // Not every row need have an edit control, so the search takes the first one from row 40 on.
    // The check below keeps it under row 45, well away from the end of the page.
    for (int i = 40; i < static_cast<int>(p1->m_aControls.size()) && !pWindow; ++i)
        if ((pWindow = CAttributes1::GetEditControl(p1->m_aControls[static_cast<size_t>(i)])))
            nRow = i;
    ASSERT_NE(nullptr, pWindow);
    ASSERT_LT(nRow, 45);
    // Starts from the top, so that the scroll position checked below can only come from the focus
    // handler.
    p1->EnsureRowVisible(0);
    wxFocusEvent e(wxEVT_SET_FOCUS, pWindow->GetId());
    e.SetEventObject(pWindow);
    Attributes1_OnFocus(p1, e);
    const int H = p1->m_nControlHeight, CH = p1->GetSize().GetHeight();
    // The row's top edge lands at half the panel's height: with rows 20 high and a panel of 300,
    // row 40 gives 800 - 150 = 650.
    EXPECT_EQ(nRow * H - CH / 2, p1->m_nScrollPos);
    // A window of no row is not passed on.
    wxFocusEvent eOther(wxEVT_SET_FOCUS, wxID_ANY);
    // The frame is an edit control of no row, so the handler finds nothing to scroll to and leaves
    // the event unskipped.
    eOther.SetEventObject(pFrame);
    Attributes1_OnFocus(p1, eOther);
    EXPECT_FALSE(eOther.GetSkipped());
}

TEST_F(EditPanel, TextTypedIntoACDATARowIsWrittenAndFollowedUp)
{
    tcElement* pNote = AddType(*f.doc.GetDTD(), L"Note", 201, NODE_NODE, ELEMENTFLAG_PCDATA);
    AddAttr(pNote, 1, ATTR_CDATA, L"Kind");
    f.pEntryElement->AddChildElement(pNote, CHILD_ZEROORMORE, 0);
    tcEntry* pEntry = f.AddEntry(f.pSection1, L"apple");
    tcNode* pNode = AddNode(pEntry, pNote);
    auto* pCDATA = new tcCDATA();
    pCDATA->SetText(L"raw");
    pNode->AddChildLast(pCDATA);
    MakePanels();
    Rebuild(pEntry);
    CTextCtrl* pField = nullptr;
    for (tsF1Control& r : p1->m_aControls)
        if (r.pNode == pCDATA)
            pField = r.pText;
    ASSERT_NE(nullptr, pField);
    pField->SetValue(L"cooked");
    EXPECT_EQ(L"cooked", pCDATA->GetTextStr());
    EXPECT_EQ(1, nFollowUps);
    // Refused: the row shows the stored text again.
    checkout.bAnswer = false;
    // The refused text is replaced in the field by the stored one, and putting it back must not
    // count as an edit: the follow-ups stay at 1.
    pField->SetValue(L"burnt");
    EXPECT_EQ(L"cooked", pCDATA->GetTextStr());
    EXPECT_EQ(L"cooked", pField->GetValue());
    EXPECT_EQ(1, nFollowUps);
}
