// The shipped sample termbase, loaded from the file the build writes, as
// its preview renders it: each entry reads as in a printed dictionary.
#include "preview/vkEntry2HTML.h"

#include "foundation/vkFonts.h"
#include "foundation/vkPaths.h"
#include "model/vkSortMethod.h"
#include "io/vkKelvoniFile.h"
#include "model/vkDictionary.h"
#include "model/vkDocChecks.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
class tcLoadedSample
{
public:
    tcLoadedSample()
    {
        const wxString sPath = wxString::FromUTF8(QUARN_BIN_DIR "/Samples/Sample glossary.wqdict");
        bExists = wxFileExists(sPath);
        doc.CreateDoc(L"");
        file.AttachDoc(&doc);
        file.OpenDatasource(sPath.wc_str());
        int nPercent = 0;
        std::vector<wchar_t> aMessage(8192, 0);
        do
            nResult = file.LoadDictionary(nPercent, aMessage.data());
        while (nResult >= 1);
    }
    ~tcLoadedSample()
    {
        file.DetachDoc();
        doc.DeleteDoc();
        doc.ClearDeleted();
    }

    bool bExists = false;
    int nResult = -1;
    tcDocument doc;
    tcKelvoniFile file;
};

// One stretch of text with the formatting the open tags give it.
struct tsRun
{
    std::string sText;
    bool bBold = false;
    bool bItalic = false;
    int nSizePt = 0; // 0 when no tag sets one
};

void tApplyTag(const std::string& sTag, tsRun& r)
{
    if (sTag == "b" || sTag.compare(0, 2, "b ") == 0)
        r.bBold = true;
    if (sTag == "i" || sTag.compare(0, 2, "i ") == 0)
        r.bItalic = true;
    if (sTag.find("font-weight:bold") != std::string::npos)
        r.bBold = true;
    if (sTag.find("font-style:italic") != std::string::npos)
        r.bItalic = true;
    const size_t nSize = sTag.find("font-size:");
    if (nSize != std::string::npos)
        r.nSizePt = std::stoi(sTag.substr(nSize + 10));
}

std::string tTrim(const std::string& s)
{
    const size_t nFrom = s.find_first_not_of(" \r\n\t");
    return nFrom == std::string::npos ? std::string() : s.substr(nFrom, s.find_last_not_of(" \r\n\t") - nFrom + 1);
}

// The visible text runs of an HTML fragment in reading order, blank ones
// left out, each with the formatting of every tag open around it.
std::vector<tsRun> tTextRuns(const std::string& sHTML)
{
    std::vector<std::string> aOpen;
    std::vector<tsRun> aRuns;
    size_t p = 0;
    while (p < sHTML.size())
    {
        if (sHTML[p] == '<')
        {
            const size_t nEnd = sHTML.find('>', p);
            const std::string sTag = sHTML.substr(p + 1, nEnd - p - 1);
            if (!sTag.empty() && sTag[0] == '/')
            {
                if (!aOpen.empty())
                    aOpen.pop_back();
            }
            else if (sTag != "br" && sTag.back() != '/')
                aOpen.push_back(sTag);
            p = nEnd == std::string::npos ? sHTML.size() : nEnd + 1;
            continue;
        }
        const size_t nNext = sHTML.find('<', p);
        tsRun r;
        r.sText = tTrim(sHTML.substr(p, nNext - p));
        for (const std::string& sTag : aOpen)
            tApplyTag(sTag, r);
        if (!r.sText.empty())
            aRuns.push_back(r);
        p = nNext == std::string::npos ? sHTML.size() : nNext;
    }
    return aRuns;
}
}

TEST(SamplePreview, FirstEntryOfEachSectionShowsTheBoldLargerHeadwordThenItalicPartOfSpeechThenDefinition)
{
    tcLoadedSample sample;
    ASSERT_TRUE(sample.bExists) << "the build writes the sample";
    ASSERT_EQ(0, sample.nResult);
    ASSERT_EQ(2, sample.doc.GetNumSections());
    const struct
    {
        int nSection;
        const char* sHeadword;
        const char* sPOS;
        const char* sDefinition;
    } aCases[] = {
        {0, "backup", "n", "A copy of data kept so that it can be restored after a loss."},
        {1, "base de données", "n f", "Ensemble organisé d'enregistrements."},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sHeadword);
        auto* pSection = static_cast<tcLanguage*>(sample.doc.GetSection(c.nSection));
        ASSERT_NE(nullptr, pSection);
        std::string sHTML;
        Entry2HTML(sHTML, pSection->GetEntry(0), SFormat(), nullptr, 0, 0, false, nullptr, nullptr);
        const std::vector<tsRun> aRuns = tTextRuns(sHTML);
        ASSERT_EQ(3u, aRuns.size()) << sHTML;
        const tsRun& rHeadword = aRuns[0];
        const tsRun& rPOS = aRuns[1];
        const tsRun& rDefinition = aRuns[2];
        EXPECT_EQ(c.sHeadword, rHeadword.sText) << sHTML;
        EXPECT_EQ(c.sPOS, rPOS.sText) << sHTML;
        EXPECT_EQ(c.sDefinition, rDefinition.sText) << sHTML;

        EXPECT_TRUE(rHeadword.bBold) << sHTML;
        EXPECT_FALSE(rHeadword.bItalic) << sHTML;
        EXPECT_GT(rHeadword.nSizePt, rDefinition.nSizePt) << sHTML;
        EXPECT_TRUE(rPOS.bItalic) << sHTML;
        EXPECT_FALSE(rPOS.bBold) << sHTML;
        EXPECT_FALSE(rDefinition.bBold) << sHTML;
        EXPECT_FALSE(rDefinition.bItalic) << sHTML;
    }
}

TEST(SamplePreview, EveryFontTheSampleNamesIsInstalled)
{
    tcLoadedSample sample;
    ASSERT_EQ(0, sample.nResult);
    std::map<std::wstring, unsigned> aCounts;
    std::vector<std::pair<tcStyles*, tcStyle*>> aStyles;
    std::set<std::wstring> aMissing;
    vkFontInit();
    tGetFontInfo(&sample.doc, aCounts, aStyles, aMissing);
    vkFontDone();
    EXPECT_FALSE(aCounts.empty());
    EXPECT_TRUE(aMissing.empty()) << wxString(*aMissing.begin()).utf8_str().data();
}

TEST(SampleTermbase, KeepsItsName)
{
    tcLoadedSample sample;
    ASSERT_EQ(0, sample.nResult);
    auto* pRoot = sample.doc.GetDictionary();
    ASSERT_NE(nullptr, pRoot);
    EXPECT_EQ(wxString(L"Sample glossary"), pRoot->GetDatabaseName());
}

// The build writes the sample beside the default sort tables, so its sort
// method holds the same configuration a new document gets from them.
TEST(SampleTermbase, CarriesTheDefaultSortTables)
{
    tcLoadedSample sample;
    ASSERT_EQ(0, sample.nResult);
    ASSERT_GT(sample.doc.GetNumSortMethods(), 0);
    const wxString sOldDataPath = g_sDataPath;
    g_sDataPath = QUARN_BIN_DIR;
    tcDocument fresh;
    fresh.CreateDoc(L"");
    fresh.SetupDefaultSorting();
    g_sDataPath = sOldDataPath;
    const tcSortMethod* pSample = sample.doc.GetSortMethod(0);
    const tcSortMethod* pFresh = fresh.GetSortMethod(0);
    ASSERT_EQ(pFresh->GetCfgSize(), pSample->GetCfgSize());
    EXPECT_EQ(0, std::memcmp(pFresh->GetCfgData(), pSample->GetCfgData(), pFresh->GetCfgSize()));
    fresh.DeleteDoc();
    fresh.ClearDeleted();
}
