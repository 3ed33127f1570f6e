#include "io/vkFanouts.h"

#include "../../support/vkSectionFixture.h"
#include "vkExportFixture.h"
#include "vkTestSchema.h"
#include "vkScreenshot.h"
#include "vkTestSupport.h"

#include "io/vkIO.h"
#include "io/vkKelvoniFile.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkSpecialType.h"
#include "model/vkTextNode.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <set>
#include <string>
#include <vector>

namespace
{
// TE element type and its fields: a text TE (1), a number (2) and a list
// value (3), and a gloss element whose own text is a TE field.
constexpr unsigned kTE = 50, kGloss = 51;

// An IO that reports, by the position of the entry in its section, a
// cancelled load or a failed one, and counts the loads it was asked for.
class tcScriptedIO : public tcIO
{
public:
    tcScriptedIO(tcLanguage* pSection, int nCancelAt, int nFailAt)
        : m_pSection(pSection), m_nCancelAt(nCancelAt), m_nFailAt(nFailAt)
    {
    }
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return "scripted"; }
    bool LoadEntry(tcNode* pEntry, bool& bCancelled, bool) override
    {
        ++nLoads;
        int nIndex = 0;
        while (nIndex < m_pSection->GetNumEntries() && m_pSection->GetEntry(nIndex) != pEntry)
            ++nIndex;
        if (nIndex == m_nCancelAt)
        {
            bCancelled = true;
            return false;
        }
        return nIndex != m_nFailAt;
    }
    int nLoads = 0;

private:
    tcLanguage* m_pSection;
    int m_nCancelAt, m_nFailAt;
};

class Fanouts : public ::testing::Test
{
protected:
    Fanouts() : f(Options())
    {
        tcDTD& dtd = *f.doc.GetDTD();
        pTE = qtest::AddType(dtd, L"TE", kTE, NODE_NODE);
        pTEText = qtest::AddAttr(pTE, 1, ATTR_CDATA, L"TE");
        pTENumber = qtest::AddAttr(pTE, 2, ATTR_NDATA, L"Number");
        pTEList = qtest::AddAttr(pTE, 3, ATTR_LIST, L"POS", ATTRDEF_IMPLIED, nullptr, f.pPOSList);
        pGloss = qtest::AddType(dtd, L"Gloss", kGloss, NODE_NODE, ELEMENTFLAG_PCDATA);
        f.pSection1->m_aTEDesc = {{kTE, 1}, {kTE, 2}, {kTE, 3}, {kGloss, 0}, {999, 1}};
        pAlpha = Entry(L"alpha", {L"pomme", L"fruit"}, 7, true, L"raisin");
        pBeta = Entry(L"beta", {L"pomme"});
        pGamma = Entry(L"gamma", {L""});
        pDelta = Entry(L"delta", {L""}, 7, true);
        pEpsilon = Entry(L"epsilon", {L"fruit", L"pomme"});
        pZeta = Entry(L"zeta", {L"fruit"});
        pEta = Entry(L"eta", {}, 0, false, L"raisin");
    }
    static qtest::tsExportFixtureOptions Options()
    {
        qtest::tsExportFixtureOptions o;
        o.bEntries = false;
        o.bSorting = false;
        return o;
    }
    tcEntry* Entry(const wchar_t* sLemma, std::vector<const wchar_t*> asTEs, int nNumber = 0, bool bNoun = false,
                   const wchar_t* sGloss = nullptr)
    {
        tcEntry* e = f.AddEntry(f.pSection1, sLemma);
        for (size_t i = 0; i < asTEs.size(); ++i)
        {
            tcNode* p = f.doc.AllocateElement(pTE, true, false);
            p->SetAttributeS(pTEText, asTEs[i]);
            if (i == 0 && nNumber)
                p->SetAttributeI(pTENumber, nNumber);
            if (i == 0 && bNoun)
                p->SetAttributeListID(pTEList, f.nNoun);
            e->AddChildLast(p);
        }
        if (sGloss)
        {
            tcNode* p = f.doc.AllocateElement(pGloss, true, false);
            auto* t = static_cast<tcText*>(f.doc.AllocateTextNode());
            t->SetText(sGloss);
            p->AddChildLast(t);
            e->AddChildLast(p);
        }
        return e;
    }
    void MakeTermbase(std::initializer_list<tcAttribute*> apTermFields)
    {
        f.doc.FindSpecial(SPECIAL_TERM_LANGUAGE, true);
        if (apTermFields.size() == 0)
            return;
        tcSpecialType* pTerms = f.doc.FindSpecial(SPECIAL_TERM_TERM, true);
        for (tcAttribute* p : apTermFields)
            pTerms->Select(p);
    }
    std::vector<std::wstring> Names(const std::vector<tcEntry*>& a)
    {
        std::vector<std::wstring> as;
        for (tcEntry* p : a)
            as.emplace_back(p->GetLemmaSign());
        return as;
    }
    using tvNames = std::vector<std::wstring>;

    qtest::tcExportFixture f;
    tcElement *pTE = nullptr, *pGloss = nullptr;
    tcAttribute *pTEText = nullptr, *pTENumber = nullptr, *pTEList = nullptr;
    tcEntry *pAlpha, *pBeta, *pGamma, *pDelta, *pEpsilon, *pZeta, *pEta;
};
}

TEST_F(Fanouts, TEsAreTextFieldsAndElementTexts)
{
    std::vector<wxString> aValues{"kept"};
    FindAllTEs(&f.doc, f.pSection1, pAlpha, aValues);
    // The number and list fields and the unknown element give nothing.
    EXPECT_EQ((std::vector<wxString>{"kept", "pomme", "fruit", "raisin"}), aValues);
    aValues.clear();
    FindAllTEs(&f.doc, f.pSection1, pGamma, aValues);
    EXPECT_EQ(std::vector<wxString>{""}, aValues);
    FindAllTEs(nullptr, f.pSection1, pGamma, aValues);
    FindAllTEs(&f.doc, nullptr, pGamma, aValues);
    EXPECT_EQ(1u, aValues.size());

    // Every value of the type in the subtree, empty ones included.
    std::vector<wxString> aNumbers;
    FindAllAttributeValues(pDelta, pTE, pTENumber, aNumbers);
    EXPECT_EQ(std::vector<wxString>{"7"}, aNumbers);
    FindAllAttributeValues(pDelta, pTE, nullptr, aNumbers);
    EXPECT_EQ(1u, aNumbers.size());
}

TEST_F(Fanouts, DictionaryFanoutsShareANonEmptyTE)
{
    std::vector<tcEntry*> aOut;
    EXPECT_TRUE(FindFanouts(&f.doc, nullptr, pAlpha, aOut));
    // epsilon shares two TEs and is listed once; alpha never; delta shares
    // only a number field, which is no TE in a dictionary.
    EXPECT_EQ((tvNames{L"beta", L"epsilon", L"zeta", L"eta"}), Names(aOut));

    // gamma and delta share only an empty TE.
    aOut.clear();
    EXPECT_TRUE(FindFanouts(&f.doc, nullptr, pGamma, aOut));
    EXPECT_TRUE(aOut.empty());

    // The list is appended to, and an entry already in it is not added again.
    aOut = {pZeta};
    EXPECT_TRUE(FindFanouts(&f.doc, nullptr, pBeta, aOut));
    EXPECT_EQ((tvNames{L"zeta", L"alpha", L"epsilon"}), Names(aOut));

    EXPECT_FALSE(FindFanouts(nullptr, nullptr, pAlpha, aOut));
    EXPECT_FALSE(FindFanouts(&f.doc, nullptr, nullptr, aOut));
    tcEntry* pLoose = static_cast<tcEntry*>(f.doc.AllocateElementByID(4, true, false));
    EXPECT_FALSE(FindFanouts(&f.doc, nullptr, pLoose, aOut));
    delete pLoose;
}

TEST_F(Fanouts, LoadsThroughTheIO)
{
    // zeta (position 5) does not load: it is not compared.
    tcScriptedIO failing(f.pSection1, -1, 5);
    std::vector<tcEntry*> aOut;
    EXPECT_TRUE(FindFanouts(&f.doc, &failing, pAlpha, aOut));
    EXPECT_EQ((tvNames{L"beta", L"epsilon", L"eta"}), Names(aOut));
    EXPECT_EQ(f.pSection1->GetNumEntries(), failing.nLoads);

    // A cancelled load at delta (position 3) stops the search; what was
    // found before stays.
    tcScriptedIO cancelling(f.pSection1, 3, 5);
    aOut.clear();
    EXPECT_FALSE(FindFanouts(&f.doc, &cancelling, pAlpha, aOut));
    EXPECT_EQ(tvNames{L"beta"}, Names(aOut));
    EXPECT_EQ(4, cancelling.nLoads);
}

TEST_F(Fanouts, TermbaseComparesEachTermFieldOfAnyType)
{
    MakeTermbase({pTEText, pTENumber});
    std::vector<tcEntry*> aOut;
    EXPECT_TRUE(FindFanouts(&f.doc, nullptr, pAlpha, aOut));
    // By text first, then by number; the gloss is no term field.
    EXPECT_EQ((tvNames{L"beta", L"epsilon", L"zeta", L"delta"}), Names(aOut));

    // The section is walked once per term field, loading each time.
    tcScriptedIO io(f.pSection1, -1, -1);
    aOut.clear();
    EXPECT_TRUE(FindFanouts(&f.doc, &io, pGamma, aOut));
    EXPECT_TRUE(aOut.empty());
    EXPECT_EQ(2 * f.pSection1->GetNumEntries(), io.nLoads);

    tcScriptedIO cancelling(f.pSection1, 3, -1);
    aOut.clear();
    EXPECT_FALSE(FindFanouts(&f.doc, &cancelling, pAlpha, aOut));
    EXPECT_EQ(tvNames{L"beta"}, Names(aOut));
}

TEST_F(Fanouts, ListTermFieldCountsInATermbase)
{
    MakeTermbase({pTEList});
    std::vector<tcEntry*> aOut;
    EXPECT_TRUE(FindFanouts(&f.doc, nullptr, pAlpha, aOut));
    EXPECT_EQ(tvNames{L"delta"}, Names(aOut));
}

TEST_F(Fanouts, TermbaseWithoutTermFieldsFindsNothing)
{
    MakeTermbase({});
    std::vector<tcEntry*> aOut;
    EXPECT_FALSE(FindFanouts(&f.doc, nullptr, pAlpha, aOut));
    EXPECT_TRUE(aOut.empty());
}

TEST_F(Fanouts, ChildPatternsCollapseRunsAndMayCountText)
{
    // alpha: TE, TE, Gloss; eta: Gloss; a new entry: TE, text, TE; beta's
    // TE has no children.
    tcEntry* pMixed = Entry(L"mixed", {L"a"});
    auto* pText = static_cast<tcText*>(f.doc.AllocateTextNode());
    pText->SetText(L"between");
    pMixed->AddChildLast(pText);
    tcNode* pSecond = f.doc.AllocateElement(pTE, true, false);
    pMixed->AddChildLast(pSecond);

    std::map<std::vector<tcElement*>, int> aWithout, aWith;
    GetChildPatternCounts(&f.doc, f.pSection1, f.pEntryElement, aWithout, false);
    GetChildPatternCounts(&f.doc, f.pSection1, f.pEntryElement, aWith, true);
    using tvTypes = std::vector<tcElement*>;
    // beta, gamma, delta, epsilon (a run of two), zeta and mixed.
    EXPECT_EQ(6, aWithout[(tvTypes{pTE})]);
    EXPECT_EQ(5, aWith[(tvTypes{pTE})]);
    EXPECT_EQ(1, aWith[(tvTypes{pTE, nullptr, pTE})]);
    EXPECT_EQ(1, aWithout[(tvTypes{pTE, pGloss})]);
    EXPECT_EQ(1, aWithout[(tvTypes{pGloss})]);

    // Nodes without children count under the empty pattern; the root
    // counts when it has the type.
    std::map<std::vector<tcElement*>, int> aTEs;
    GetChildPatternCounts(&f.doc, pMixed, pTE, aTEs, false);
    EXPECT_EQ((std::map<std::vector<tcElement*>, int>{{{}, 2}}), aTEs);
    GetChildPatternCounts(&f.doc, pBeta, pBeta->GetElement(), aTEs, false);
    EXPECT_EQ(1, aTEs[(tvTypes{pTE})]);
    GetChildPatternCounts(nullptr, pBeta, pTE, aTEs, false);
    GetChildPatternCounts(&f.doc, pBeta, nullptr, aTEs, false);
    EXPECT_EQ(2u, aTEs.size());
}

TEST_F(Fanouts, AttributePatternsFollowTheAttributeOrder)
{
    std::map<std::vector<tcAttribute*>, int> aCounts;
    GetAttrPatternCounts(&f.doc, f.pSection1, pTE, aCounts);
    using tvAttrs = std::vector<tcAttribute*>;
    // alpha's and delta's first TEs carry all three (delta's text is empty).
    EXPECT_EQ(1, aCounts[(tvAttrs{pTEText, pTENumber, pTEList})]);
    EXPECT_EQ(1, aCounts[(tvAttrs{pTENumber, pTEList})]);
    EXPECT_EQ(5, aCounts[(tvAttrs{pTEText})]);
    EXPECT_EQ(1, aCounts[(tvAttrs{})]); // gamma's empty TE
    int nTotal = 0;
    for (const auto& c : aCounts)
        nTotal += c.second;
    EXPECT_EQ(8, nTotal);
}

TEST_F(Fanouts, CommandLineToolListsFanoutsAndMatches)
{
    const std::string sTool = std::string(QUARN_BIN_DIR) + "/wqdictinfo";
    if (access(sTool.c_str(), X_OK) != 0)
        GTEST_SKIP() << "wqdictinfo is not built";
    const std::string sFile = qtest::MakeTempDir("fanouttool") + "/tes.wqdict";
    {
        tcKelvoniFile file;
        file.AttachDoc(&f.doc);
        ASSERT_GE(file.SaveAs(wxString::FromUTF8(sFile).wc_str(), nullptr), 0);
        file.DetachDoc();
    }
    std::string sOut;
    if (FILE* p = popen(("'" + sTool + "' '" + sFile + "' --fanouts 0 --matches 'pomme|fruit' --regex 2>/dev/null").c_str(), "r"))
    {
        char aBuffer[4096];
        size_t n;
        while ((n = std::fread(aBuffer, 1, sizeof aBuffer, p)) > 0)
            sOut.append(aBuffer, n);
        EXPECT_EQ(0, pclose(p)) << sOut;
    }
    EXPECT_NE(std::string::npos, sOut.find("fanouts of entry 0 [alpha]: 4\n  1: beta\n  4: epsilon\n  5: zeta\n  6: eta\n"))
        << sOut;
    EXPECT_NE(std::string::npos, sOut.find("matches: 2 distinct texts (regex)\n3,fruit\n3,pomme\n")) << sOut;
}

// A pattern that does not compile is an error of the command line, said on
// standard error, and no report is printed as if nothing had matched.
TEST_F(Fanouts, CommandLineToolRefusesAPatternThatDoesNotCompile)
{
    const std::string sTool = std::string(QUARN_BIN_DIR) + "/wqdictinfo";
    if (access(sTool.c_str(), X_OK) != 0)
        GTEST_SKIP() << "wqdictinfo is not built";
    const std::string sDir = qtest::MakeTempDir("fanouttool-regex");
    const std::string sFile = sDir + "/tes.wqdict";
    {
        tcKelvoniFile file;
        file.AttachDoc(&f.doc);
        ASSERT_GE(file.SaveAs(wxString::FromUTF8(sFile).wc_str(), nullptr), 0);
        file.DetachDoc();
    }
    for (const char* sPattern : {"(", "[a-", "fruit)"})
    {
        SCOPED_TRACE(sPattern);
        const std::string sErr = sDir + "/stderr.txt";
        std::string sOut;
        int nStatus = -1;
        if (FILE* p = popen(("'" + sTool + "' '" + sFile + "' --matches '" + sPattern + "' --regex 2>'" + sErr + "'").c_str(), "r"))
        {
            char aBuffer[4096];
            size_t n;
            while ((n = std::fread(aBuffer, 1, sizeof aBuffer, p)) > 0)
                sOut.append(aBuffer, n);
            nStatus = pclose(p);
        }
        ASSERT_TRUE(WIFEXITED(nStatus)) << nStatus;
        EXPECT_EQ(2, WEXITSTATUS(nStatus)) << sOut;
        EXPECT_EQ(std::string::npos, sOut.find("matches:")) << sOut;
        const std::string sError = qtest::ReadFile(sErr);
        EXPECT_NE(std::string::npos, sError.find("wqdictinfo: --matches: ")) << sError;
        EXPECT_GT(sError.size(), std::string("wqdictinfo: --matches: \n").size()) << sError;
    }
}

// The preview of the real section window shows the fan-outs of the
// selected entry in their box.
class FanoutsPreview : public tcSectionTest
{
protected:
    void SetUp() override
    {
        tcSectionTest::SetUp();
        if (IsSkipped())
            return;
        // The web view, as the program shows the preview.
        g_nHTMLProvider = 2;
    }
    void TearDown() override
    {
        g_Options.m_bViewFanouts = false;
        tcSectionTest::TearDown();
    }
};

TEST_F(FanoutsPreview, SectionPreviewShowsTheFanouts)
{
    qtest::tcExportFixture& f = Doc();
    tcDTD& dtd = *f.doc.GetDTD();
    tcElement* pTE = qtest::AddType(dtd, L"TE", kTE, NODE_NODE);
    tcAttribute* pText = qtest::AddAttr(pTE, 1, ATTR_CDATA, L"TE");
    f.pEntryElement->AddChildElement(pTE, CHILD_ZEROORMORE, 0);
    f.pSection1->m_aTEDesc = {{kTE, 1}};
    for (const wchar_t* s : {L"apple", L"cherry"})
    {
        tcNode* p = f.doc.AllocateElement(pTE, true, false);
        p->SetAttributeS(pText, L"pomme");
        f.Find(f.pSection1, s)->AddChildLast(p);
    }
    OpenFrame(std::string(), wxSize(1000, 700));
    // After the frame, which loads the options.
    g_Options.m_bViewFanouts = true;
    CSection* p = OpenSection(&f.doc, f.pSection1, m_pFrame->GetClientSize());
    p->UpdateLayout();
    p->SetSelectedEntry(f.Find(f.pSection1, L"apple")->GetID());
    // The page may reach the view through a file: read what the view shows.
    auto fPage = [&] { return p->m_pHtml->RunScriptWithResult("document.body.innerHTML"); };
    const char* const kBox = "solid blue";
    std::string sPage;
    // The first page of the view starts the web engine's page process.
    ASSERT_TRUE(qtest::PumpUntil(
        [&] {
            sPage = fPage();
            return sPage.find(kBox) != std::string::npos && sPage.find("cherry") != std::string::npos;
        },
        60000))
        << sPage.size() << " bytes, apple shown: " << (sPage.find("a round fruit") != std::string::npos);
    // The box holds cherry's article, and no other entry's.
    const size_t nBox = sPage.find(kBox);
    const size_t nEnd = sPage.find("</table>", nBox);
    ASSERT_NE(std::string::npos, nEnd);
    const std::string sBox = sPage.substr(nBox, nEnd - nBox);
    EXPECT_NE(std::string::npos, sBox.find("cherry")) << sBox;
    EXPECT_EQ(std::string::npos, sBox.find("money")) << sBox;
    EXPECT_EQ(std::string::npos, sBox.find("round fruit")) << sBox;
    qtest::PumpEvents(200);
    if (const char* sShot = std::getenv("QUARN_FANOUTS_SHOT"))
        qtest::SaveScreenshot(sShot);
}
