// The node sort tool on small documents: settings, dry run and apply,
// stable order, numeric and collated keys, refusals and the section choice.
#include "../../support/vkFrameFixture.h"
#include "../../support/DocTestSupport.h"
#include "vkCaptureStdout.h"

#include "tools/vkTools.h"

#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkElement.h"
#include "settings/vkConfig.h"
#include "settings/vkOptions.h"
#include "section/Section.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
// Entries with subentries (element 10: LemmaSign text, Num integer, Code
// text) below a dictionary schema.
struct tcSortDoc
{
    qdoc::tcTestDoc d{true};
    tcElement* pSub = nullptr;
    tcAttribute* pLemma = nullptr;
    tcAttribute* pNum = nullptr;
    tcAttribute* pCode = nullptr;
    std::vector<tcLanguage*> apSections;

    explicit tcSortDoc(int nSections = 1)
    {
        using namespace qnode;
        pSub = AddType(*d.doc.GetDTD(), L"Subentry", 10);
        pLemma = AddAttr(pSub, 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"LemmaSign");
        pNum = AddAttr(pSub, 2, ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Num");
        pCode = AddAttr(pSub, 3, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Code");
        d.doc.GetDTD()->GetElementByID(4)->AddChildElement(pSub, CHILD_ZEROORMORE, 0);
        pSub->AddChildElement(pSub, CHILD_ZEROORMORE, 0);
        for (int i = 0; i < nSections; ++i)
            apSections.push_back(d.pRoot->AddLanguage(i == 0 ? L"English" : L"French", 0));
        g_App.AppSetDoc(&d.doc);
    }
    ~tcSortDoc() { g_App.AppSetDoc(nullptr); }
    tcEntry* Entry(const wchar_t* sLemma, const std::vector<std::wstring>& asSubs, int nSection = 0)
    {
        tcEntry* e = d.Entry(sLemma);
        apSections[static_cast<size_t>(nSection)]->AddChildLast(e);
        for (const std::wstring& s : asSubs)
            AddSub(e, s);
        return e;
    }
    // "lemma" or "lemma#num" or "lemma#num#code".
    tcNode* AddSub(tcNode* pParent, const std::wstring& s)
    {
        tcNode* p = d.doc.AllocateElementByID(10, true, false);
        std::vector<std::wstring> a;
        size_t nFrom = 0;
        for (size_t n; (n = s.find(L'#', nFrom)) != std::wstring::npos; nFrom = n + 1)
            a.push_back(s.substr(nFrom, n - nFrom));
        a.push_back(s.substr(nFrom));
        p->SetAttributeS(pLemma, a[0].c_str());
        if (a.size() > 1)
            p->SetAttributeI(pNum, std::stoi(a[1]));
        if (a.size() > 2)
            p->SetAttributeS(pCode, a[2].c_str());
        pParent->AddChildLast(p);
        return p;
    }
    std::wstring Order(tcNode* pParent, tcAttribute* pAttr = nullptr)
    {
        std::wstring s;
        for (tcNode* p : pParent->GetChildren())
            if (p && p->GetElement() == pSub)
                s += (s.empty() ? L"" : L",") + p->GetAttributeDisplayAsString(pAttr ? pAttr : pLemma, nullptr);
        return s;
    }
};

void Settings(const wchar_t* sElement, const wchar_t* sAttribute, const wchar_t* sQuery, bool bDry,
                     bool bCurrentOnly = false, bool bTag = false)
{
    tcOptions* p = tGetOptions();
    p->SetProperty(tTYPE_STRING, L"/Tool/NodeSort", L"Element", sElement);
    p->SetProperty(tTYPE_STRING, L"/Tool/NodeSort", L"Attribute", sAttribute);
    p->SetProperty(tTYPE_STRING, L"/Tool/NodeSort", L"tQuery", sQuery);
    p->SetProperty(tTYPE_BOOL, L"/Tool/NodeSort", L"DryRunOnly", bDry ? L"1" : L"0");
    p->SetProperty(tTYPE_BOOL, L"/Tool/NodeSort", L"CurrentSectionOnly", bCurrentOnly ? L"1" : L"0");
    p->SetProperty(tTYPE_BOOL, L"/Tool/NodeSort", L"TagEntries", bTag ? L"1" : L"0");
}

class NodeSort : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sDir = qtest::MakeTempDir("nodesort");
        tCreateSettingsFile(wxString::FromUTF8(m_sDir + "/wqTerm.conf"));
        tPromptSetNoUserInteraction(true);
    }
    void TearDown() override
    {
        tPromptSetNoUserInteraction(false);
        tPromptSetAnswerer({});
        tPromptSetTextAnswerer({});
        tDeleteSettingsFile();
    }
    static std::string Run()
    {
        return qtest::tCaptureStdout([] { Tools_NodeSort(); });
    }
    std::string m_sDir;
};
}  // namespace

// The dry run lists what would change and changes nothing; the apply run
// changes exactly those entries and marks them changed.
TEST_F(NodeSort, DryRunListsAndApplyChanges)
{
    tcSortDoc doc;
    tcEntry* pA = doc.Entry(L"alpha", {L"b", L"a"});
    tcEntry* pB = doc.Entry(L"beta", {L"a", L"b"});
    tcEntry* pC = doc.Entry(L"gamma", {L"c", L"a", L"b"});
    Settings(L"Subentry", L"LemmaSign", L"", true);
    std::string sLog = Run();
    EXPECT_NE(sLog.find("Dry run: This tool would have made changes to the following entries:"), std::string::npos)
        << sLog;
    EXPECT_NE(sLog.find("Entries: 2"), std::string::npos);
    EXPECT_NE(sLog.find("alpha"), std::string::npos);
    EXPECT_EQ(doc.Order(pA), L"b,a");
    EXPECT_EQ(doc.Order(pC), L"c,a,b");
    EXPECT_FALSE(pA->HasChanged());

    Settings(L"Subentry", L"LemmaSign", L"", false);
    sLog = Run();
    EXPECT_NE(sLog.find("AutoResortAll: Took"), std::string::npos) << sLog;
    EXPECT_EQ(doc.Order(pA), L"a,b");
    EXPECT_EQ(doc.Order(pB), L"a,b");
    EXPECT_EQ(doc.Order(pC), L"a,b,c");
    EXPECT_TRUE(pA->HasChanged());
    EXPECT_FALSE(pB->HasChanged());
    EXPECT_TRUE(pC->HasChanged());

    // Sorted already: nothing to do.
    sLog = Run();
    EXPECT_NE(sLog.find("MSG:" + std::string(wxString(tLocText("MESSAGE_NOTHING_TO_DO")).utf8_str())),
              std::string::npos)
        << sLog;
}

// The settings dialog's answers are stored before the refusals; each
// refusal leaves the document as it was.
TEST_F(NodeSort, SettingsStoredAndRefusals)
{
    tcSortDoc doc;
    tcEntry* pA = doc.Entry(L"alpha", {L"b", L"a"});
    tPromptSetNoUserInteraction(false);
    std::vector<std::wstring> asMessages;
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int) {
        asMessages.push_back(sText);
        return wxYES;
    });
    std::vector<std::wstring> asAnswer;
    std::vector<std::wstring> asLabels;
    tPromptSetTextAnswerer([&](const std::wstring&, const std::wstring& sCaption, const std::vector<std::wstring>& asL,
                               std::vector<std::wstring>& asTexts) {
        EXPECT_EQ(sCaption, L"Auto-sort elements");
        asLabels = asL;
        asTexts = asAnswer;
        return true;
    });
    struct tsCase
    {
        std::vector<std::wstring> asAnswer;
        const char* sLog;
        const wchar_t* sMessage;
    } aCases[] = {
        {{L"Nope", L"LemmaSign", L"", L"0", L"1", L"0"}, nullptr, L"Element not found"},
        {{L"Entry", L"LemmaSign", L"", L"0", L"1", L"0"}, "Can't node-sort 'entry' element yet, sorry", nullptr},
        {{L"Language", L"Name", L"", L"0", L"1", L"0"}, "Can't node-sort 'special' elements, sorry", nullptr},
        {{L"Dictionary", L"Name", L"", L"0", L"1", L"0"}, "Can't node-sort 'special' elements, sorry", nullptr},
        {{L"Subentry", L"NoSuch", L"", L"0", L"1", L"1"}, nullptr,
         L"Warning: Need either a valid attribute, or a tQuery (or both)"},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(wxString(c.asAnswer[0]).utf8_str().data());
        asAnswer = c.asAnswer;
        asMessages.clear();
        const std::string sLog = Run();
        if (c.sLog)
        {
            EXPECT_NE(sLog.find(c.sLog), std::string::npos) << sLog;
        }
        if (c.sMessage)
        {
            EXPECT_EQ(asMessages, (std::vector<std::wstring>{c.sMessage}));
        }
        EXPECT_EQ(doc.Order(pA), L"b,a");
        tcOptions* p = tGetOptions();
        EXPECT_EQ(p->GetString(L"/Tool/NodeSort", L"Element", L"").ToStdWstring(), c.asAnswer[0]);
        EXPECT_EQ(p->GetString(L"/Tool/NodeSort", L"Attribute", L"").ToStdWstring(), c.asAnswer[1]);
        EXPECT_FALSE(p->GetBool(L"/Tool/NodeSort", L"CurrentSectionOnly", true));
        EXPECT_EQ(p->GetBool(L"/Tool/NodeSort", L"TagEntries", false), c.asAnswer[5] == L"1");
    }
    ASSERT_EQ(asLabels.size(), 6u);
    EXPECT_EQ(asLabels[0], L"Element");
    EXPECT_EQ(asLabels[2], L"Sort on result of given tQuery run on instances of selected element");
}

// Equal keys keep their order; integers sort by value, the same digits in
// a text attribute by collation; a query is the secondary key.
TEST_F(NodeSort, StableNumericCollatedAndSecondaryKeys)
{
    tcSortDoc doc;
    tcEntry* pStable = doc.Entry(L"stable", {L"x#1", L"a#9", L"x#2", L"x#3"});
    tcEntry* pInts = doc.Entry(L"ints", {L"p#2", L"q#10", L"r#1"});
    tcEntry* pTexts = doc.Entry(L"texts", {L"s#0#2", L"t#0#10", L"u#0#1", L"v#0#111"});
    tcEntry* pNested = doc.Entry(L"nested", {L"n"});
    tcNode* pInner = pNested->GetChildren()[0];
    doc.AddSub(pInner, L"z");
    doc.AddSub(pInner, L"y");
    Settings(L"Subentry", L"LemmaSign", L"", false);
    Run();
    EXPECT_EQ(doc.Order(pStable, doc.pNum), L"9,1,2,3");
    EXPECT_EQ(doc.Order(pInner), L"y,z");

    Settings(L"Subentry", L"Num", L"", false);
    Run();
    EXPECT_EQ(doc.Order(pInts, doc.pNum), L"1,2,10");
    Settings(L"Subentry", L"Code", L"", false);
    Run();
    EXPECT_EQ(doc.Order(pTexts, doc.pCode), L"1,10,111,2");

    // Attribute missing: the query alone is the key.
    tcEntry* pQuery = doc.Entry(L"query", {L"k#0#b", L"l#0#a"});
    Settings(L"Subentry", L"NoSuch", L"@Code", false);
    const std::string sLog = Run();
    EXPECT_EQ(doc.Order(pQuery, doc.pCode), L"a,b") << sLog;
}

// 111 changed entries: the apply question lists 110 of them and " ... ".
TEST_F(NodeSort, ApplyQuestionListsOneHundredTenOf111)
{
    tcSortDoc doc;
    for (int i = 0; i < 111; ++i)
        doc.Entry((L"e" + std::to_wstring(1000 + i)).c_str(), {L"b", L"a"});
    Settings(L"Subentry", L"LemmaSign", L"", false);
    tPromptSetNoUserInteraction(false);
    std::vector<std::wstring> asQuestions;
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int) {
        asQuestions.push_back(sText);
        return asQuestions.size() == 1 ? wxYES : wxNO;
    });
    tPromptSetTextAnswerer([](const std::wstring&, const std::wstring&, const std::vector<std::wstring>&,
                              std::vector<std::wstring>&) { return true; });
    Run();
    ASSERT_EQ(asQuestions.size(), 2u);
    EXPECT_NE(asQuestions[0].find(L"This will re-sort all nodes"), std::wstring::npos);
    const std::wstring& s = asQuestions[1];
    EXPECT_NE(s.find(L"Allow this tool to make changes to the following entries?"), std::wstring::npos);
    ASSERT_GE(s.size(), 5u);
    EXPECT_EQ(s.substr(s.size() - 5), L" ... ");
    size_t nListed = 0;
    for (size_t p = s.find(L"e1"); p != std::wstring::npos; p = s.find(L"e1", p + 1))
        ++nListed;
    EXPECT_EQ(nListed, 110u);
    // Answered No: nothing changed.
    EXPECT_EQ(doc.Order(static_cast<tcNode*>(doc.apSections[0]->GetChildren()[0])), L"b,a");
}

namespace
{
class NodeSortFrame : public tcFrameTest
{
protected:
    void TearDown() override
    {
        if (m_pFrame)
            m_pFrame->OnDocumentChanged(nullptr);
        g_App.aSections.clear();
        tPromptSetNoUserInteraction(false);
        tcFrameTest::TearDown();
    }
};
}  // namespace

// With two sections and the second selected, only its entries change and
// are tagged.
TEST_F(NodeSortFrame, CurrentSectionOnlyAndTagging)
{
    OpenFrame();
    tcSortDoc doc(2);
    tcEntry* pEnglish = doc.Entry(L"alpha", {L"b", L"a"}, 0);
    tcEntry* pFrench = doc.Entry(L"beta", {L"d", L"c"}, 1);
    g_App.aSections.clear();
    m_pFrame->OnDocumentChanged(&doc.d.doc);
    qtest::PumpEvents(5);
    CSection* pSecond = m_pFrame->GetSectionWindow(doc.apSections[1]);
    ASSERT_NE(pSecond, nullptr);
    m_pFrame->SetSelectedTabBySectionWindow(pSecond);
    ASSERT_EQ(m_pFrame->GetSelectedSection(), doc.apSections[1]);
    tPromptSetNoUserInteraction(true);
    Settings(L"Subentry", L"LemmaSign", L"", true, true, true);
    std::string sLog = qtest::tCaptureStdout([] { Tools_NodeSort(); });
    EXPECT_NE(sLog.find("Entries: 1"), std::string::npos) << sLog;
    EXPECT_TRUE(pSecond->IsTagged(pFrench));
    EXPECT_EQ(doc.Order(pFrench), L"d,c");

    Settings(L"Subentry", L"LemmaSign", L"", false, true, false);
    sLog = qtest::tCaptureStdout([] { Tools_NodeSort(); });
    EXPECT_EQ(doc.Order(pFrench), L"c,d");
    EXPECT_EQ(doc.Order(pEnglish), L"b,a");
    m_pFrame->OnDocumentChanged(nullptr);
}
