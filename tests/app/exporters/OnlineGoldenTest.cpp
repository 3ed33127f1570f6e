// The command files of whole publishing runs against stored copies: the
// site loads them as they are, so a faster way of making them must give
// the same bytes.
#include "exporters/OnlinePublishingContext.h"
#include "exporters/OnlinePublishingRun.h"
#include "exporters/OnlineSectionExport.h"

#include "vkEnglishCatalogue.h"
#include "vkOnlineTestSupport.h"

#include "../../../scripts/bench/vkBenchTermbase.h"

#include "foundation/vkUtils.h"
#include "io/vkExportOptions.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkLanguage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace qtest;

namespace
{
// Every command file of the run in order, each under a line with its name
// and size, then styles.css.
std::string tRunText(const std::vector<std::wstring>& asFiles, const std::string& sDir)
{
    std::string s;
    for (const std::wstring& sFile : asFiles)
    {
        // The name is cut from the last slash on, so the temporary folder, which may differ from
        // run to run, stays out of the compared text. A file of 120 bytes named db0001_utf8.sql
        // gets the line "==> db0001_utf8.sql (120)".
        const std::string sPath = tToUTF8(sFile);
        const std::string sText = ReadFile(sPath);
        s += "==> " + sPath.substr(sPath.find_last_of('/') + 1) + " (" + std::to_string(sText.size()) + ")\n";
        s += sText;
    }
    const std::string sCSS = ReadFile(sDir + "/styles.css");
    s += "==> styles.css (" + std::to_string(sCSS.size()) + ")\n" + sCSS;
    return s;
}

// Compares with the stored copy; QUARN_WRITE_GOLDEN=1 writes it instead.
void tExpectGolden(const std::string& sText, const std::string& sName)
{
    const std::string sPath = std::string(QUARN_TEST_DATA_DIR) + "/" + sName;
    // In writing mode the function returns before any comparison, so such a run proves nothing
    // about the text. Just the first character of the variable is looked at.
    if (const char* p = std::getenv("QUARN_WRITE_GOLDEN"); p && *p == '1')
    {
        std::ofstream(sPath, std::ios::binary) << sText;
        return;
    }
    const std::string sGolden = ReadFile(sPath);
    // An absent or empty stored copy fails here. The assertion leaves this helper alone; the
    // calling test goes on.
    ASSERT_FALSE(sGolden.empty()) << sPath;
    if (sText == sGolden)
        return;
    // Finds the first differing byte. If one text is the beginning of the other, i stops at the
    // shorter length, which is still a valid start for substr.
    size_t i = 0;
    while (i < sText.size() && i < sGolden.size() && sText[i] == sGolden[i])
        ++i;
    // Shows up to 200 bytes before the difference and 200 from it on: i = 1000 prints bytes 800 to
    // 1199, i = 50 starts at 0.
    const size_t nFrom = i > 200 ? i - 200 : 0;
    ADD_FAILURE() << sName << " differs at byte " << i << " (" << sText.size() << " against " << sGolden.size()
                  << " bytes)\nwritten: " << sText.substr(nFrom, 400) << "\nstored:  " << sGolden.substr(nFrom, 400);
}

tsOnlinePublishingOptions tRecord(const std::string& sDir)
{
    tsOnlinePublishingOptions o;
    o.m_sOutputFolder = tFromUTF8(sDir);
    o.m_sTablePrefix = L"t";
    o.m_bOutputDropTables = o.m_bOutputCreateTables = true;
    o.m_bOutputDeleteEntries = true;
    // A few batches of deletes rather than a thousand.
    o.m_nBatchSize = 2500000;
    GetDefaultReplacements(o.m_aReplacements);
    o.m_aSuffixes = {L"!", L"?"};
    o.m_aHeadwordRegexSplitters = {L"([a-z]+)a"};
    return o;
}

// Switches user interaction off for a run and restores the earlier setting on every way out of the
// test, a failed assertion included.
struct tsBatchMode
{
    tsBatchMode() : m_bOld(g_App.GetNoUserInteraction()) { g_App.SetNoUserInteraction(true); }
    ~tsBatchMode() { g_App.SetNoUserInteraction(m_bOld); }
    bool m_bOld;
};
}

TEST(OnlineGolden, ADictionaryPublishGivesTheStoredCommandFiles)
{
    LoadEnglishCatalogueOnce();
    tsBatchMode batch;
    tcDocument doc;
    qbench::tsTermbaseOptions t;
    // These sizes are part of the stored copy: changing one of them means writing the golden file
    // again.
    t.nEntries = 160;
    t.nSenses = 3;
    t.nSubentries = 1;
    t.nMasks = 1;
    qbench::BuildTermbase(doc, t);
    const std::string sDir = MakeTempDir("golden_dict");
    tsOnlinePublishingOptions o = tRecord(sDir);
    ASSERT_EQ(Export_OnlinePublishing(&doc, SExportOptions(), &o), 1);
    std::vector<std::wstring> asFiles;
    // The files are joined in the order ListFiles returns them, so that order is part of the
    // compared text too.
    for (const std::string& sName : ListFiles(sDir))
        if (sName.rfind("db", 0) == 0)
            asFiles.push_back(tFromUTF8(sDir + "/" + sName));
    // Makes sure the run was split into many files before the text is compared or stored.
    ASSERT_GT(asFiles.size(), 20u);
    tExpectGolden(tRunText(asFiles, sDir), "online_publish_dictionary.golden");
}

TEST(OnlineGolden, ATermbaseSectionGivesTheStoredCommandFiles)
{
    LoadEnglishCatalogueOnce();
    tcDocument doc;
    qbench::tsTermbaseOptions t;
    t.nEntries = 80;
    t.nSenses = 2;
    t.bTerms = true;
    t.aTermLanguages = {L"English", L"German"};
    qbench::BuildTermbase(doc, t);
    doc.FindSpecial(SPECIAL_TERM_LANGUAGE, true);
    const std::string sDir = MakeTempDir("golden_terms");
    tsOnlinePublishingContext ctx;
    tsOnlinePublishingOptions o = tRecord(sDir);
    o.m_bTermDocument = true;
    std::wstring sError;
    ASSERT_TRUE(tPrepareOnlineContext(ctx, &doc, o, sError)) << Narrow(sError);
    // Numbers the entries of all sections in document order before the export, so the IDs in the
    // text repeat from run to run. If the next ID is 5, the first two entries get 5 and 6. The
    // export below then covers the first section alone.
    for (tcNode* pSection : doc.GetDictionary()->GetChildren())
        for (tcNode* pEntry : pSection->GetChildren())
            ctx.m_aEntryIDs[pEntry->GetID()] = ctx.m_nNextEntryID++;
    ASSERT_EQ(ExportSection(ctx, &doc, doc.GetDictionary()->GetLanguage(0)), 1);
    // The writer has to be closed before its files are read back; its list of names stays usable
    // afterwards.
    ctx.m_Writer.Close();
    tExpectGolden(tRunText(ctx.m_Writer.m_asFiles, sDir), "online_section_termbase.golden");
}
