// The line-by-line XML importer: tag repair and balancing, and a whole
// import into a fresh document with its failure files and summary.
#include "io/vkImporterXMLLineByLine.h"

#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "io/vkIORegistry.h"

#include "../../support/IOTestSupport.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using qio::Narrow;

namespace
{
std::string Captured(const std::function<void()>& f)
{
    ::testing::internal::CaptureStdout();
    f();
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}
}

TEST(XMLLineRepair, RulesAndBalancerRepairLinesAsDocumented)
{
    struct
    {
        const wchar_t* sLine;
        const wchar_t* sRepaired;
        int nCloseBeforeOpen; // "Error, close tag before any open tag" lines
    } aCases[] = {
        // F1: an inner tag closed after the outer one.
        {L"<a><b>t</a></b>", L"<b><a>t</a></b>", 0},
        // F4 at the inner open tag.
        {L"<s>t<i>u</s></i>", L"<s>t<i>u</i></s>", 0},
        // D: the stray close tags stay and are reported.
        {L"<p>t</x></y></p>", L"<p>t</p></x></y>", 2},
        // Open tags are closed at the end, innermost first.
        {L"<a>t", L"<a>t</a>", 0},
        {L"<a><b>t", L"<a><b>t</b></a>", 0},
        // An unmatched close tag stays where it is.
        {L"<a>t</b>", L"<a>t</b></a>", 0},
        // E: a table cell closed before its table.
        {L"<tblCell>t<br/>u</tbl>", L"<tblCell>t<br/>u</tblCell></tbl>", 1},
        // G: the stray text after a contents close tag goes.
        {L"</xToc>&n;<b>x</b>", L"</xToc><b>x</b>", 1},
        // A: the closing run of a parenthesised group is reversed.
        {L"(<a>t<b><c><d><e>u</a></d></e>)</b></c>!", L"(<a>t<b><c><d><e>u</e></d></c></b></a>)!", 0},
        // B moves the stray close tag last; F1 then swaps the open tags.
        {L"<a><b>t</x></a></b>", L"<b><a>t</a></b></x>", 1},
        // Plain text with a stray ">" is one token and stays.
        {L"a > b", L"a > b", 0},
        // Well-formed lines are left alone.
        {L"<Sense><TE>x</TE></Sense>", L"<Sense><TE>x</TE></Sense>", 0},
    };
    for (const auto& c : aCases)
    {
        std::wstring sGot;
        const std::string sLog = Captured([&] { sGot = tRepairXMLLine(c.sLine); });
        EXPECT_EQ(Narrow(c.sRepaired), Narrow(sGot)) << Narrow(c.sLine);
        int nErrors = 0;
        for (size_t n = sLog.find("Error, close tag before any open tag"); n != std::string::npos;
             n = sLog.find("Error, close tag before any open tag", n + 1))
            ++nErrors;
        EXPECT_EQ(c.nCloseBeforeOpen, nErrors) << Narrow(c.sLine);
    }
}

TEST(XMLLineRepair, BalancerSwapsAFollowingMatchingCloseTagAndNamesAddedClosesNothing)
{
    std::vector<tsXMLLineToken> a(5);
    const wchar_t* aTexts[] = {L"<a>", L"<b>", L"</a>", L"</b>", L"<c>"};
    const int aKinds[] = {LINETOKEN_OPEN, LINETOKEN_OPEN, LINETOKEN_CLOSE, LINETOKEN_CLOSE, LINETOKEN_OPEN};
    const wchar_t* aNames[] = {L"a", L"b", L"a", L"b", L"c"};
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = {aKinds[i], aNames[i], aTexts[i]};
    tBalanceXMLLineTags(a);
    ASSERT_EQ(6u, a.size());
    EXPECT_EQ(L"b", a[2].m_sName);
    EXPECT_EQ(L"a", a[3].m_sName);
    EXPECT_EQ(L"</c>", a[5].m_sText);
    EXPECT_TRUE(a[5].m_sName.empty());
    EXPECT_EQ(LINETOKEN_CLOSE, a[5].m_nKind);
}

namespace
{
// A temporary HOME and data folder, the importer registered, and the
// prompt layer without a user, for one test.
class XMLLineImport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sHome = qtest::MakeTempDir("xmllinehome");
        m_sOldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        setenv("HOME", m_sHome.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        m_sOldAppName = g_sAppName;
        g_sAppName = L"wqTermTest";
        m_sOldData = g_sDataPath;
        g_sDataPath = QUARN_BIN_DIR;
        tApp()->SetNoUserInteraction(true);
        tPromptSetNoUserInteraction(true);
    }
    void TearDown() override
    {
        tApp()->AppSetDoc(nullptr);
        tApp()->SetNoUserInteraction(false);
        tPromptSetNoUserInteraction(false);
        tApp()->nSelectedSection = -1;
        setenv("HOME", m_sOldHome.c_str(), 1);
        g_sAppName = m_sOldAppName;
        g_sDataPath = m_sOldData;
    }
    std::string m_sHome, m_sOldHome;
    wxString m_sOldAppName, m_sOldData;
};
}

TEST_F(XMLLineImport, TwentyLinesImportWithCountsFailureFilesAndSummary)
{
    const std::string sFolder = m_sHome + "/.local/share/wqTermTest/wqXMLLineByLine";
    const std::vector<std::string> aLines = {
        "<Sense><TE>one</TE></Sense>",
        "",
        "<Sense><TE>two</Sense></TE>",
        "<Sense><TE>three</TE>",
        "<Sense><Definition>four</Definition></Sense>",
        "",
        "<Sense a=\"1\" a=\"2\">broken</Sense>",
        "<Dictionary><Sense><TE>five</TE></Sense></Dictionary>",
        "<Sense><TE>six</TE></Sense>",
        "<Sense><TE>seven</TE></Sense>",
        "",
        "<Sense><TE>eight</TE></Sense>",
        "<Language><Sense><TE>nine</TE></Sense></Language>",
        "<Sense><TE>ten</TE></Sense>",
        "<Sense><TE>eleven</TE></Sense>",
        "<Sense><TE>tw\xC3\xA9lve</TE></Sense>",
        "<Sense><TE>thirteen</TE></Sense>",
        "",
        "<Sense><TE>fourteen</TE></Sense>",
        "<Sense><TE>fifteen</TE></Sense>",
    };
    ASSERT_EQ(20u, aLines.size());
    std::string sFile = "\xEF\xBB\xBF";
    for (const std::string& s : aLines)
        sFile += s + "\n";
    const std::string sPath = qtest::MakeTempDir("xmllinedata") + "/in.xml";
    qtest::WriteFile(sPath, sFile);

    tcDocument doc;
    doc.CreateDoc(L"");
    CImporterXMLLineByLine importer;
    importer.AttachDoc(&doc);
    importer.OpenDatasource(wxString::FromUTF8(sPath).wc_str());
    EXPECT_EQ(sPath, std::string(importer.GetDatasource().utf8_str()));
    int nPercent = 0;
    std::vector<wchar_t> aMessage(8192, 0);
    int nResult = -1;
    const std::string sLog = Captured([&] { nResult = importer.LoadDictionary(nPercent, aMessage.data()); });
    EXPECT_EQ(0, nResult) << importer.GetLoadErrors().size();
    EXPECT_EQ(20u, importer.GetNumLines());
    EXPECT_EQ(1u, importer.GetNumFailed());
    EXPECT_NE(std::string::npos, sLog.find("MSG:TOOK: ")) << sLog;
    EXPECT_NE(std::string::npos, sLog.find("| LINES: 20 NON-EMPTY LINES: 16 FAILED: 1 (6.25%)")) << sLog;
    EXPECT_NE(std::string::npos, sLog.find("CHANGED:<Sense><TE>two</Sense></TE>")) << sLog;

    tcLanguage* pSection = doc.GetDictionary()->GetLanguage(0);
    ASSERT_NE(nullptr, pSection);
    EXPECT_EQ(2, doc.GetDictionary()->GetNumSections());
    EXPECT_EQ(16, pSection->GetNumEntries());
    // The structural elements are gone, their children kept.
    int nSenses = 0;
    for (int i = 0; i < pSection->GetNumEntries(); ++i)
    {
        tcEntry* pEntry = pSection->GetEntry(i);
        EXPECT_EQ(0, pEntry->GetNumDescendantsOfElementType(1));
        EXPECT_EQ(0, pEntry->GetNumDescendantsOfElementType(2));
        nSenses += pEntry->GetNumChildrenOfElementType(5);
    }
    EXPECT_GE(nSenses, 14);

    const std::string sFailed = qtest::ReadFile(sFolder + "/wqFailed.txt");
    EXPECT_EQ("\xEF\xBB\xBF" + aLines[6] + "\n", sFailed);
    EXPECT_EQ(sFailed, qtest::ReadFile(sFolder + "/wqFailedCleaned.txt"));

    // Merging the file into another document's section is refused.
    tcDocument other;
    other.CreateDoc(L"");
    tApp()->AppSetDoc(&other);
    tApp()->nSelectedSection = 0;
    EXPECT_LT(importer.LoadMerge(nPercent, aMessage.data()), 0);
    EXPECT_FALSE(importer.GetLoadErrors().empty());
    EXPECT_EQ(16, pSection->GetNumEntries());
    // Into its own document it goes.
    tApp()->AppSetDoc(&doc);
    tApp()->nSelectedSection = 1;
    Captured([&] { EXPECT_EQ(0, importer.LoadMerge(nPercent, aMessage.data())); });
    EXPECT_EQ(16, doc.GetDictionary()->GetLanguage(1)->GetNumEntries());
    tApp()->AppSetDoc(nullptr);

    importer.DetachDoc();
    other.DeleteDoc();
    doc.DeleteDoc();
    doc.ClearDeleted();
}

TEST_F(XMLLineImport, RegisteredUnderItsTagAndWithoutAUserNoFileIsChosen)
{
    tcIORegistry* pOld = g_pIORegistry;
    tcIORegistry registry;
    g_pIORegistry = &registry;
    Init_XMLLineByLine();
    _tGUID guid;
    ASSERT_TRUE(registry.GetIOTypeFromTag(L"xmllinebyline", guid));
    EXPECT_EQ(96, registry.GetIOFlags(guid));
    EXPECT_STREQ(L"XML 'Line by Line'", registry.GetIOName(guid));
    std::unique_ptr<tcIO> pIO(registry.AllocateIO(guid));
    EXPECT_NE(nullptr, dynamic_cast<CImporterXMLLineByLine*>(pIO.get()));
    std::wstring sChosen;
    EXPECT_FALSE(registry.SelectDatasource(guid, sChosen));
    Done_XMLLineByLine();
    EXPECT_FALSE(registry.GetIOTypeFromTag(L"xmllinebyline", guid));
    g_pIORegistry = pOld;
}
