// "Search" through the kept copy of the entries' texts answers exactly what
// the walk over every entry answers: the same exact and inexact lists, in
// the same order, with the same scores and the same highlighted HTML, on a
// generated termbase and on the sample glossary, for a table of queries and
// options. A data source that loads entries on demand makes the server walk
// every entry; that walk is the reference.
#include "vkServerFixture.h"

#include "foundation/vkReadersWriter.h"
#include "foundation/vkUtils.h"
#include "io/vkIO.h"
#include "server/vkServerMethods.h"
#include "server/vkServerTransport.h"

#include <cwctype>
#include <random>

using namespace qserver;

namespace
{
// Stands for a source that loads entries on demand: no copy is made.
class tcOnDemandIO : public tcIO
{
public:
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return "on demand"; }
};

tcVantorServer& Server() { return *tGetServerController().m_apServers.back(); }

struct tsOptions
{
    const char* sName;
    bool bCase = false, bWhole = false, bUnapproved = false;
    std::map<std::wstring, bool> flags;
    std::wstring sFilter;
};

// Every write ends what was kept, so each search below is made afresh.
void ForgetKept(tcDocument* pDoc) { tcReadersWriterWriteLock lock(pDoc->GetReadersWriter()); }

tsSearchResults Run(tcDocument* pDoc, tcIO* pIO, const std::wstring& sQuery, const tsOptions& o)
{
    tcIO* pWas = g_App.GetCurrentIO();
    g_App.AppSetIO(pIO);
    ForgetKept(pDoc);
    tsSearchRequest request;
    request.m_sQuery = sQuery;
    request.m_bCaseSensitive = o.bCase;
    request.m_bWholeWordOnly = o.bWhole;
    request.m_bShowUnapproved = o.bUnapproved;
    request.m_mapFlags = o.flags;
    request.m_sFilter = o.sFilter;
    tsSearchResults results;
    EXPECT_TRUE(Server().Search(L"", request, results));
    g_App.AppSetIO(pWas);
    return results;
}

void ExpectSame(const std::vector<tsSearchMatch>& a, const std::vector<tsSearchMatch>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ(a[i].m_nEntryID, b[i].m_nEntryID) << i;
        EXPECT_EQ(a[i].m_nScore, b[i].m_nScore) << i;
        EXPECT_EQ(a[i].m_sHTML, b[i].m_sHTML) << i;
    }
}

// Runs every query under every options row both ways; answers how many
// matches the walk found in all.
size_t CompareScanWithWalk(tcDocument* pDoc, tcIO* pScanIO, const std::vector<std::wstring>& aQueries,
                           const std::vector<tsOptions>& aOptions)
{
    tcOnDemandIO onDemand;
    size_t nMatches = 0;
    for (const tsOptions& o : aOptions)
        for (const std::wstring& sQuery : aQueries)
        {
            SCOPED_TRACE(testing::Message() << o.sName << " / " << tToUTF8(sQuery));
            const tsSearchResults walk = Run(pDoc, &onDemand, sQuery, o);
            const tsSearchResults scan = Run(pDoc, pScanIO, sQuery, o);
            EXPECT_EQ(walk.m_sQuery, scan.m_sQuery);
            ExpectSame(walk.m_aExact, scan.m_aExact);
            ExpectSame(walk.m_aInexact, scan.m_aInexact);
            nMatches += walk.m_aExact.size() + walk.m_aInexact.size();
        }
    return nMatches;
}

std::vector<tsOptions> OptionRows(const std::wstring& sFilter)
{
    std::vector<tsOptions> a(8);
    a[0].sName = "defaults";
    a[1].sName = "case";
    a[1].bCase = true;
    a[2].sName = "whole word";
    a[2].bWhole = true;
    a[3].sName = "unapproved";
    a[3].bUnapproved = true;
    a[4].sName = "second language excluded";
    a[4].flags = {{L"Include1", false}};
    a[5].sName = "first language excluded, unapproved, second hidden";
    a[5].bUnapproved = true;
    a[5].flags = {{L"Include0", false}, {L"Show1", false}};
    a[6].sName = "filter";
    a[6].sFilter = sFilter;
    a[6].bUnapproved = true;
    a[7].sName = "case, whole word, filter";
    a[7].bCase = a[7].bWhole = true;
    a[7].sFilter = sFilter;
    return a;
}
} // namespace

class ServerSearchScan : public tcServerTest
{
};

TEST_F(ServerSearchScan, AnswersAsTheWalkOverEveryEntryOnAGeneratedTermbase)
{
    const wchar_t* const aSyllables[] = {L"ka", L"lo", L"mi", L"Ka", L"LO", L"caf\u00E9", L"CAF\u00C9", L"\u00FCber",
                                         L"\u00DCBER", L"\u041C\u043E", L"\u041C\u041E", L"r\u00E9", L"-", L" "};
    const wchar_t* const aStatuses[] = {L"Approved", L"Approved", L"Unapproved", nullptr};
    std::mt19937 rng(4711);
    auto Word = [&] {
        std::wstring s;
        for (unsigned n = 1 + rng() % 4; n > 0; --n)
            s += aSyllables[rng() % (sizeof aSyllables / sizeof aSyllables[0])];
        return s;
    };
    const int nZoology = tb->aItemIDs[L"Zoology"];
    for (int i = 0; i < 300; ++i)
    {
        std::vector<std::wstring> aEn, aFr;
        for (unsigned n = 1 + rng() % 2; n > 0; --n)
            aEn.push_back(Word());
        for (unsigned n = rng() % 3; n > 0; --n)
            aFr.push_back(Word());
        tcEntry* e = tb->AddEntry(i % 2 ? tb->pFrench : tb->pEnglish, Word(), aEn, aFr, aStatuses[rng() % 4],
                                  aStatuses[rng() % 4]);
        if (rng() % 3 == 0)
            e->AddAttributeListID(tb->pSubject, static_cast<unsigned>(nZoology));
    }
    Start();
    const std::vector<std::wstring> aQueries = {L"ka",         L"KA",          L"kalo",   L"ka lo", L"lo-mi",
                                                L"caf\u00C9",  L"\u00FCBER",   L"\u041C\u043E", L"r\u00E9ka",
                                                L"  mi  ",     L"o",           L"zzz",    L"1"};
    const size_t nMatches = CompareScanWithWalk(
        tb->pDoc.get(), nullptr, aQueries,
        OptionRows(L"AttributeValue|Entry/Subject|" + std::to_wstring(nZoology)));
    // The table searches for something.
    EXPECT_GT(nMatches, 1000u);
}

TEST_F(ServerSearchScan, AnswersAsTheWalkOverEveryEntryOnTheSampleGlossary)
{
    const std::string sSample = std::string(QUARN_BIN_DIR) + "/Samples/Sample glossary.wqdict";
    tcDocument doc;
    doc.CreateDoc(L"");
    tcKelvoniFile file;
    file.AttachDoc(&doc);
    ASSERT_EQ(1, file.OpenDatasource(wxString::FromUTF8(sSample).wc_str())) << sSample;
    int nPercent = 0;
    std::vector<wchar_t> aMessage(8192, 0);
    int nResult;
    do
        nResult = file.LoadDictionary(nPercent, aMessage.data());
    while (nResult >= 1);
    ASSERT_EQ(0, nResult);
    tServerDetachDocument(tb->pDoc.get());
    g_App.AppSetDoc(&doc);
    tServerAttachDocument(&doc);
    Start();
    // Queries made of the sample's own headwords: parts, whole words and
    // capitals.
    std::vector<std::wstring> aQueries = {L"e", L"E", L"the", L"zzz"};
    for (int s = 0; s < doc.GetNumSections(); ++s)
        if (auto* pSection = static_cast<tcLanguage*>(doc.GetSection(s)))
            for (int i = 0; i < pSection->GetNumEntries(); i += 1 + pSection->GetNumEntries() / 4)
                if (const wchar_t* sLemma = pSection->GetEntry(i)->GetLemmaSign())
                {
                    std::wstring sWord = sLemma, sUpper = sLemma;
                    for (wchar_t& c : sUpper)
                        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
                    aQueries.push_back(sWord);
                    aQueries.push_back(sUpper);
                    aQueries.push_back(sWord.substr(0, 3));
                }
    const size_t nMatches = CompareScanWithWalk(&doc, &file, aQueries, OptionRows(L"AttributeValue|Entry/Subject|1"));
    EXPECT_GT(nMatches, 0u);
    tStopVantorServer();
    tServerDetachDocument(&doc);
    g_App.AppSetDoc(tb->pDoc.get());
    file.DetachDoc();
    doc.DeleteDoc();
    doc.ClearDeleted();
}

// The server's searches, in both wire forms, fold every cased letter, and
// the plain form decodes what an HTTP client escapes.
TEST_F(ServerSearchScan, QueriesFoldCapitalsAndThePlainFormDecodesEscapes)
{
    tb->AddEntry(tb->pEnglish, L"cafe", {L"CAF\u00C9 noir"});
    tb->AddEntry(tb->pEnglish, L"cafe2", {L"caf\u00E9 au lait"});
    tb->AddEntry(tb->pEnglish, L"uber", {L"\u00FCber alles"});
    tb->AddEntry(tb->pEnglish, L"moscow", {L"\u041C\u043E\u0441\u043A\u0432\u0430"});
    tb->AddEntry(tb->pEnglish, L"deja", {L"deja vu"});
    tb->AddEntry(tb->pEnglish, L"eclair", {L"un \u00E9clair"});
    tb->AddEntry(tb->pEnglish, L"house", {L"\u0434\u043E\u043C"});
    tb->AddEntry(tb->pEnglish, L"and", {L"\u03BA\u03B1\u03B9"});
    Start();
    struct tsRow
    {
        std::string sQuery; // UTF-8
        std::string sEscaped;
        const char* sCount;
    };
    const tsRow kRows[] = {
        {"caf\xC3\x89", "caf%C3%89", "2"},
        {"CAF\xC3\x89", "CAF%C3%89", "2"},
        {"caf\xC3\xA9", "caf%C3%A9", "2"},
        {"\xC3\x9C" "BER", "%C3%9CBER", "1"},
        {"\xD0\x9C\xD0\x9E\xD0\xA1\xD0\x9A\xD0\x92\xD0\x90", "%D0%9C%D0%9E%D0%A1%D0%9A%D0%92%D0%90", "1"},
        {"\xC3\x89" "CLAIR", "%C3%89CLAIR", "1"},
        {"\xD0\x94\xD0\x9E\xD0\x9C", "%D0%94%D0%9E%D0%9C", "1"},
        {"\xCE\x9A\xCE\x91\xCE\x99", "%CE%9A%CE%91%CE%99", "1"},
        {"deja vu", "deja%20vu", "1"},
        {"deja vu", "deja+vu", "1"},
    };
    for (const tsRow& r : kRows)
    {
        SCOPED_TRACE(r.sEscaped);
        const std::string sWant = "\"num_matches\":\"" + std::string(r.sCount) + "\"";
        const std::string sRPC = Body(RPC("Search", "{\"SearchQuery\":\"" + r.sQuery + "\"}"));
        EXPECT_NE(sRPC.find(sWant), std::string::npos) << sRPC;
        const std::string sAPI = Body("/api/Search/x?SearchQuery=" + r.sEscaped);
        EXPECT_NE(sAPI.find(sWant), std::string::npos) << sAPI;
        // Both forms give the same results.
        EXPECT_EQ("{\"result\":" + sAPI.substr(0, sAPI.size() - 1) + ",\"id\":\"unused\"}\n", sRPC);
    }
}

// The reply of a computed search is written without the result tree: the
// bytes are those the tree writer makes of the tree the method builds.
TEST(SearchResultsJSON, WritesTheBytesTheTreeWriterWrites)
{
    auto Match = [](unsigned nID, const std::wstring& sHTML) {
        tsSearchMatch m;
        m.m_nEntryID = nID;
        m.m_sHTML = sHTML;
        return m;
    };
    std::vector<tsSearchResults> aCases(5);
    aCases[1].m_aExact = {Match(7, L"<p>plain</p>")};
    aCases[2].m_aInexact = {Match(1, L"quote \" back \\ slash / tab \t nl \n cr \r"), Match(2, L"")};
    aCases[3].m_aExact = {Match(3, std::wstring(L"nul \0 x", 7)), Match(4, L"\x01\x1F\x7F caf\u00E9 \uFFFF")};
    aCases[3].m_aInexact = {Match(5, L"\U0001F600 \U0010FFFF"), Match(6, std::wstring(1, wchar_t(0x110000)))};
    aCases[4].m_aExact = {Match(4294967295u, L"-"), Match(4294967295u, L"same id twice")};
    aCases[4].m_aInexact = {Match(0, L"<span style=\"color:#3C331C\">x</span>")};
    for (size_t i = 0; i < aCases.size(); ++i)
        for (bool bEnvelope : {true, false})
        {
            tptree result;
            tPutSearchResults(aCases[i], result);
            tptree reply;
            if (bEnvelope)
            {
                reply.push_back(std::make_pair(std::wstring(L"result"), tptree()))->second.swap(result);
                reply.push_back(std::make_pair(std::wstring(L"id"), tptree(L"unused")));
            }
            else
                reply.swap(result);
            std::wstring sTree;
            ASSERT_TRUE(tWriteJSONTree(reply, sTree));
            EXPECT_EQ(tToUTF8(sTree), tToUTF8(tSearchResultsJSON(aCases[i], bEnvelope)))
                << "case " << i << (bEnvelope ? " in the envelope" : " alone");
            EXPECT_EQ(tToUTF8(sTree), tSearchResultsJSONBytes(aCases[i], bEnvelope))
                << "case " << i << (bEnvelope ? " in the envelope" : " alone");
        }
}

// A computed search keeps its HTML in UTF-8 as rendered: written straight
// from those bytes, the reply is the one written from their wide text,
// also for bytes that are no plain UTF-8 (sent the long way).
TEST(SearchResultsJSON, WritesKeptBytesAsTheirWideText)
{
    const std::vector<std::string> aBytes = {
        "",
        "<p style=\"color:#3C331C;\">plain</p>\r\n",
        "quote \" back \\ slash / tab \t nl \n ff \f bs \b \x01\x1F\x7F",
        "caf\xC3\xA9 \xC2\x80 \xC3\xBF \xC4\x80 \xE2\x82\xAC \xEF\xBF\xBF \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF",
        "bad lead \x80 x",
        "cut \xC3",
        "cut three \xE2\x82",
        "overlong \xC0\xAF \xE0\x80\xAF \xF0\x80\x80\xAF",
        "surrogate \xED\xA0\x80",
        "past Unicode \xF4\x90\x80\x80 \xF5\x80\x80\x80",
        "five bytes \xF8\x88\x80\x80\x80",
        std::string("zero \0 inside", 13),
        "\xC0\x80 overlong zero",
    };
    auto Match = [](unsigned nID, const std::string& sBytes) {
        tsSearchMatch m;
        m.m_nEntryID = nID;
        m.m_sHTML8 = sBytes;
        return m;
    };
    for (size_t i = 0; i < aBytes.size(); ++i)
    {
        tsSearchResults kept, wide;
        kept.m_aInexact = {Match(unsigned(i), aBytes[i]), Match(9, "after")};
        kept.m_aExact = {Match(1, aBytes[i])};
        wide = kept;
        for (auto* pList : {&wide.m_aExact, &wide.m_aInexact})
            for (tsSearchMatch& m : *pList)
            {
                m.m_sHTML = tFromUTF8(m.m_sHTML8);
                m.m_sHTML8.clear();
            }
        for (bool bEnvelope : {true, false})
            EXPECT_EQ(tToUTF8(tSearchResultsJSON(wide, bEnvelope)), tSearchResultsJSONBytes(kept, bEnvelope))
                << "bytes " << i << (bEnvelope ? " in the envelope" : " alone");
    }
}
