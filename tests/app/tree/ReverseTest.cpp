// Reversing entries into the other section of a two-section dictionary: the
// one-entry dialog's candidates and page, and the whole-section run.
#include "vkEditFixture.h"
#include "vkEnglishCatalogue.h"
#include "vkTestSupport.h"

#include "model/vkAttribute.h"
#include "tree/DlgReverse.h"
#include "tree/Reverse.h"

#include <wx/checkbox.h>
#include <wx/frame.h>

namespace qedit
{
namespace
{
// Uses t.pLang as the source section and pSecond, empty at first, as the target. A TE text in the
// source becomes a headword in pSecond, and the source headword becomes a TE there: apple with the
// TE fruit gives an entry fruit with the TE apple.
class Reverse : public ::testing::Test
{
protected:
    Reverse()
    {
        qtest::AddAttr(t.pEntryType, 8, ATTR_NDATA, L"Incomplete", ATTRDEF_IMPLIED);
        pSecond = t.pDict->AddLanguage(L"Second", 0);
        // Names attribute 1 of ID_TE as the field that holds a TE text in this section, the same
        // attribute that TEs() reads back.
        pSecond->m_aTEDesc.push_back(tcAttributeDesc(ID_TE, 1));
        pSecond->SetSortMethod(t.doc.GetSortMethod(0));
        t.pLang->SetSortMethod(t.doc.GetSortMethod(0));
    }
    // Inserts straight into the target section, so a test can set up what a run will find there
    // already.
    tcEntry* AddOther(const wchar_t* sLemma)
    {
        tcEntry* p = t.NewEntry(sLemma);
        pSecond->InsertEntry(p);
        return p;
    }
    // The TE texts of an entry that are not empty, joined with ",".
    static std::string TEs(tcNode* pEntry)
    {
        std::vector<tcNode*> a;
        pEntry->FindDescendantsOfElementType(ID_TE, a);
        std::string s;
        for (tcNode* p : a)
        {
            const std::wstring v = tReverseFieldText(p, 1);
            // Skipping blanks keeps stray commas out and makes an entry with no filled TE give "",
            // which the refusal checks compare against.
            if (v.empty())
                continue;
            if (!s.empty())
                s += ",";
            s += wxString(v).ToStdString();
        }
        return s;
    }
    // A wrong count is recorded without stopping the test. With no match the result is nullptr,
    // and with several it is the first, so callers assert on the pointer before using it.
    tcEntry* Only(const wchar_t* sLemma)
    {
        std::vector<tcEntry*> a = pSecond->FindEntries(sLemma);
        EXPECT_EQ(1u, a.size()) << wxString(sLemma);
        return a.empty() ? nullptr : a[0];
    }

    tcEditDoc t;
    tcLanguage* pSecond;
};
}

TEST_F(Reverse, SectionSharedTEsGiveOneEntryAndASecondRunAddsNothing)
{
    t.AddSense(t.pApple, L"fruit");
    t.AddSense(t.pPear, L"fruit");
    t.AddSense(t.pPlum, L"stone fruit");
    tsReverseOptions options;
    const tsReverseTotals first = tReverseSection(t.pLang, options);
    // fruit is shared by apple and pear, so three TEs yield two target entries, fruit and stone
    // fruit, while each source entry still writes its own TE.
    EXPECT_EQ(2, first.nCreated);
    EXPECT_EQ(3, first.nWritten);
    tcEntry* pFruit = Only(L"fruit");
    ASSERT_NE(nullptr, pFruit);
    EXPECT_EQ("apple,pear", TEs(pFruit));
    EXPECT_TRUE(pFruit->IsNew());
    EXPECT_TRUE(pFruit->IsIncomplete());
    EXPECT_TRUE(t.doc.IsDirty());

    const tsReverseTotals second = tReverseSection(t.pLang, options);
    // apple and pear are already TEs of fruit, and plum of stone fruit, so the same input must
    // neither create an entry nor repeat a TE.
    EXPECT_EQ(0, second.nCreated);
    EXPECT_EQ(0, second.nWritten);
    EXPECT_EQ("apple,pear", TEs(pFruit));
    EXPECT_EQ(2, pSecond->GetNumEntries());
}

TEST_F(Reverse, SectionWordLimitHomonymsAndRefusedTargets)
{
    t.AddSense(t.pApple, L"one");
    t.AddSense(t.pApple, L"two words");
    t.AddSense(t.pPear, L"bank");
    tcEntry* pBank1 = AddOther(L"bank");
    tcEntry* pBank2 = AddOther(L"bank");
    // Homonym numbers tell the two bank entries apart, so the checks below can show which one
    // receives the TE.
    pBank1->SetHomNum(1);
    pBank2->SetHomNum(2);
    tcEntry* pLocked = AddOther(L"one");
    // The controller turns down changes to this entry, which is the existing target for apple's TE
    // "one".
    t.controller.refused.insert(pLocked);

    tsReverseOptions options;
    // The limit counts words in the TE text: "one" and "bank" pass, "two words" does not.
    options.nWordLimit = 1;
    options.bMarkIncomplete = false;
    const tsReverseTotals totals = tReverseSection(t.pLang, options);
    // Only "one" counts as refused; the text dropped by the word limit does not.
    EXPECT_EQ(1, totals.nRefused);
    EXPECT_EQ("", TEs(pLocked));
    EXPECT_TRUE(pSecond->FindEntries(L"two words").empty());
    const std::vector<tcEntry*> apBanks = pSecond->FindEntries(L"bank");
    ASSERT_EQ(2u, apBanks.size());
    // With several homonyms the TE goes to the first one alone, here the entry whose attribute 6
    // holds homonym number 1.
    EXPECT_EQ("pear", TEs(apBanks[0]));
    EXPECT_EQ(1, apBanks[0]->GetAttributeIByID(6));
    EXPECT_EQ("", TEs(apBanks[1]));

    t.controller.refused.clear();
    // -1 lifts the word limit, so this run picks up both texts left out before: "one" reaches the
    // entry no longer refused, and "two words" gets a new entry.
    options.nWordLimit = -1;
    tReverseSection(t.pLang, options);
    EXPECT_EQ("apple", TEs(pLocked));
    tcEntry* pTwo = Only(L"two words");
    ASSERT_NE(nullptr, pTwo);
    // bMarkIncomplete is still false from the first run, so the new entry carries no mark.
    EXPECT_FALSE(pTwo->IsIncomplete());
}

TEST_F(Reverse, SubentryTEsGetTheExpandedSubentryHeadword)
{
    t.doc.GetProperties()->SetProperty(tTYPE_STRING, L"Document", L"Type", L"Vantor");
    tcElement* pSubType = qtest::AddType(*t.doc.GetDTD(), L"Subentry", 17, NODE_SUBENTRY);
    qtest::AddAttr(pSubType, 1, ATTR_CDATA, L"LemmaSign");
    t.pEntryType->AddChildElement(pSubType, CHILD_ZEROORMORE, 0);
    pSubType->AddChildElement(t.pSenseType, CHILD_ZEROORMORE, 0);
    t.AddSense(t.pApple, L"pome");
    tcNode* pSub = t.Add(t.pApple, 17);
    // The tilde stands for the headword of the enclosing entry, so this subentry under apple reads
    // "apple tree".
    pSub->SetAttributeSByID(1, L"~ tree");
    t.AddSense(pSub, L"pommier");

    tReverseSection(t.pLang, tsReverseOptions());
    tcEntry* pPome = Only(L"pome");
    tcEntry* pTree = Only(L"pommier");
    ASSERT_TRUE(pPome && pTree);
    EXPECT_EQ("apple", TEs(pPome));
    // The back translation is the expanded form, neither the raw "~ tree" nor the plain entry
    // headword that pome receives.
    EXPECT_EQ("apple tree", TEs(pTree));
}

class ReverseDialog : public Reverse
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        pFrame = new wxFrame(nullptr, wxID_ANY, "reverse");
    }
    void TearDown() override
    {
        // TearDown also runs after a skip in SetUp, when no frame was made.
        if (pFrame)
            pFrame->Destroy();
        // Destroy() only schedules the frame's deletion; pumping events lets it happen before the
        // next test.
        qtest::PumpEvents(10);
    }
    wxFrame* pFrame = nullptr;
};

TEST_F(ReverseDialog, CandidatesExistingAttachTargetsAndLinks)
{
    {
        CDlgReverse dlg(pFrame, &t.doc, t.pPlum);
        EXPECT_EQ(0, dlg.GetNumToReverse());
        EXPECT_NE(std::string::npos, dlg.m_sPage.find("<td><font size=+1><b>0</b></font></td>"));
        tsReverseCandidate c;
        // An index past the last candidate is reported by the return value; with none to reverse,
        // even 0 is out of range.
        EXPECT_FALSE(dlg.GetNthToReverse(0, c));
    }
    t.AddSense(t.pApple, L"fruit");
    t.AddSense(t.pApple, L"pome");
    t.AddSense(t.pApple, L"new");
    tcEntry* pFruit = AddOther(L"fruit");
    tcEntry* pPome = AddOther(L"pome");
    // pome already names apple as its TE.
    t.AddSense(pPome, L"apple");

    CDlgReverse dlg(pFrame, &t.doc, t.pApple);
    // Of apple's three TEs, pome is already reversed, fruit has an entry to attach to, and new
    // needs an entry, giving one existing and two to reverse.
    EXPECT_EQ(1, dlg.GetNumExistingReversals());
    EXPECT_EQ(2, dlg.GetNumToReverse());
    EXPECT_EQ(0, dlg.GetNumExcluded());
    EXPECT_NE(std::string::npos, dlg.m_sPage.find(wxString(tLocText("REVERSE_ATTACH")).ToStdString()));
    EXPECT_NE(std::string::npos, dlg.m_sPage.find(wxString(tLocText("REVERSE_EXIST")).ToStdString()));
    tsReverseCandidate c;
    ASSERT_TRUE(dlg.GetNthToReverse(0, c));
    EXPECT_EQ(pFruit, c.pAttachTarget);
    EXPECT_EQ(L"apple", c.sBackTranslation);
    ASSERT_TRUE(dlg.GetNthToReverse(1, c));
    EXPECT_EQ(nullptr, c.pAttachTarget);

    // Exclude the new one, then include it again.
    EXPECT_TRUE(dlg.HandleLink(L"vantor://EX_wqcmdsep_2/"));
    EXPECT_EQ(1, dlg.GetNumToReverse());
    EXPECT_EQ(1, dlg.GetNumExcluded());
    EXPECT_NE(std::string::npos, dlg.m_sPage.find("vantor://IN_wqcmdsep_2/"));
    EXPECT_NE(std::string::npos, dlg.m_sPage.find("<td><font size=+1><b>1</b></font></td>"));
    EXPECT_TRUE(dlg.HandleLink(L"vantor://IN_wqcmdsep_2/"));
    EXPECT_EQ(2, dlg.GetNumToReverse());
    // A well-formed link with an unknown number counts as handled but changes nothing, while a
    // number that does not parse or a foreign address is left unhandled.
    EXPECT_TRUE(dlg.HandleLink(L"vantor://EX_wqcmdsep_99/"));
    EXPECT_FALSE(dlg.HandleLink(L"vantor://EX_wqcmdsep_x/"));
    EXPECT_FALSE(dlg.HandleLink(L"http://example.org/"));

    // Starting at -1 makes the 0 below prove that the call stored a count.
    int nRefused = -1;
    EXPECT_EQ(2, tWriteReverseCandidates(dlg, &nRefused));
    EXPECT_EQ(0, nRefused);
    EXPECT_EQ("apple", TEs(pFruit));
    tcEntry* pNew = Only(L"new");
    ASSERT_NE(nullptr, pNew);
    EXPECT_EQ("apple", TEs(pNew));
}

TEST_F(ReverseDialog, CandidateTextsAreEscapedInThePage)
{
    t.AddSense(t.pApple, L"x<y");
    CDlgReverse dlg(pFrame, &t.doc, t.pApple);
    // A raw "<" would be read as the start of a tag when the page is shown, so the text must
    // appear only in its escaped form.
    EXPECT_EQ(std::string::npos, dlg.m_sPage.find("x<y"));
    EXPECT_NE(std::string::npos, dlg.m_sPage.find("x&lt;y"));
}

// The filter switch's text was missing from the catalogue, so the dialog
// showed its key and the log reported the look-up as failed.
TEST_F(ReverseDialog, TheSectionDialogsTextsAreAllInTheCatalogue)
{
    qtest::LoadEnglishCatalogueOnce();
    // This key is itself the English text, so the label check below expects the key unchanged.
    const char* sFilters = "Use filters (restrict reversal to entries passing the current filter, if there is one applied)";
    for (const char* sKey : {"FULLREVERSAL_TITLE", "FULLREVERSAL_OPTIONS", "FULLREVERSAL_SINGLE", "FULLREVERSAL_TWO",
                             "FULLREVERSAL_THREE", "FULLREVERSAL_ALL", "FULLREVERSAL_MARK_INCOMPLETE", sFilters,
                             "FULLREVERSAL_OK", "DIALOG_CANCEL"})
        EXPECT_NE(nullptr, g_LocEngine.FindTranslation(sKey)) << sKey;
    CDlgReverseAll dlg(pFrame, t.pLang);
    EXPECT_EQ(wxString(sFilters), dlg.m_pFilters->GetLabel());
    EXPECT_EQ(wxString(tLocText("FULLREVERSAL_MARK_INCOMPLETE")), dlg.m_pIncomplete->GetLabel());
}
}
