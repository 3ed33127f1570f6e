// Exports written by batch runs of the real program and its command-line
// tool, read by the programs a user would read them with: RTF by unrtf,
// word lists as text, TBX by xmllint against the core structure, document
// XML by xmllint and xsltproc.
#include "../../support/vkEndToEnd.h"
#include "../../support/vkNewTermbase.h"
#include "../../support/XMLExportFixture.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
bool Has(const std::string& s, const std::string& sPart) { return s.find(sPart) != std::string::npos; }

using qxml::Quote;

// Output of a command line; its exit status in nExit.
std::string RunCommand(const std::string& sCmd, int& nExit)
{
    std::string sOut;
    nExit = qxml::RunCommand(sCmd, &sOut);
    return sOut;
}

std::vector<std::string> FilesIn(const std::string& sDir)
{
    std::vector<std::string> a;
    if (DIR* d = opendir(sDir.c_str()))
    {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                a.push_back(e->d_name);
        closedir(d);
    }
    return a;
}

std::vector<std::string> WithEnding(const std::string& sDir, const std::string& sEnding)
{
    std::vector<std::string> a;
    for (const std::string& s : FilesIn(sDir))
        if (s.size() >= sEnding.size() && s.compare(s.size() - sEnding.size(), sEnding.size(), sEnding) == 0)
            a.push_back(s);
    return a;
}

// A script that runs the frame's export of the kind with that tag (and,
// where two kinds share one, that name), as the Export menu would.
std::string ExportScript(const std::string& sTag, const std::string& sName = std::string())
{
    return "for i = 0, g_pIORegistry:GetNumIO() - 1 do\n"
           "  local t = g_pIORegistry:GetIOType(i)\n"
           "  local name = g_pIORegistry:GetIOName(t)\n"
           "  if g_pIORegistry:GetIOTag(t) == '" +
           sTag + "' and ('" + sName +
           "' == '' or name == '" + sName +
           "') then\n"
           "    tFrameWindow():DoExportByIOName(name)\n"
           "    print('exported ' .. name)\n"
           "    break\n"
           "  end\n"
           "end\n";
}

// The run of a script on a document from sWork as working folder.
qe2e::tsRun RunScript(const std::string& sHome, const std::string& sWork, const std::string& sScript,
                      const std::string& sDocument)
{
    qtest::WriteFile(sHome + "/run.lua", sScript);
    return qe2e::tRunAutoExit("--runluascript " + Quote(sHome + "/run.lua") + " " + Quote(sDocument), sHome,
                              "-C " + Quote(sWork));
}

// A copy of the shipped sample dictionary in sDir; empty when none was made.
std::string SampleCopy(const std::string& sDir)
{
    const std::string sCopy = sDir + "/Sample glossary.wqdict";
    const std::string sCmd = "cp " + Quote(std::string(QUARN_BIN_DIR) + "/Samples/Sample glossary.wqdict") + " " +
                             Quote(sCopy);
    return std::system(sCmd.c_str()) == 0 ? sCopy : std::string();
}

// The command-line tool's output for a copy of the sample in sDir with
// those options.
std::string SampleThroughTool(const std::string& sDir, const std::string& sOptions, int& nExit)
{
    nExit = -1;
    const std::string sSample = SampleCopy(sDir);
    if (sSample.empty())
        return "the sample could not be copied";
    return RunCommand(Quote(std::string(QUARN_BIN_DIR) + "/wqdictinfo") + " " + Quote(sSample) + " " + sOptions, nExit);
}
}

// The RTF export of a batch run, with the option to open the written file
// set, used to start xdg-open on it.
TEST(ExportsEndToEnd, ABatchRTFExportOpensNoViewerAndWritesWholeFilesBesideTheDocument)
{
    const std::string sHome = qtest::MakeTempDir("e2e-rtf");
    const std::string sDocs = sHome + "/docs";
    const std::string sWork = sHome + "/work";
    ASSERT_EQ(std::system(("mkdir -p " + Quote(sDocs) + " " + Quote(sWork) + " " + Quote(sHome + "/config")).c_str()),
              0);
    const std::string sSample = SampleCopy(sDocs);
    ASSERT_FALSE(sSample.empty());
    qtest::WriteFile(sHome + "/config/wqTerm.conf", "[Exporters/RTF]\nOpenFile=1\n");
    qtest::tcFakeProgram viewer("xdg-open", "echo \"$@\" >> \"$(dirname \"$0\")/opened.txt\"\n");

    // The first headword gets a line break.
    const std::string sScript = "tFrameWindow():GetSelectedSection():GetChild(0):SetAttributeSByID(1, 'line\\nbreak')\n" +
                                ExportScript("rtf");
    const qe2e::tsRun r = RunScript(sHome, sWork, sScript, sSample);
    ASSERT_EQ(r.nExit, 0) << r.sStdout;
    ASSERT_TRUE(Has(r.sStdout, "exported ")) << r.sStdout;
    EXPECT_EQ(qtest::ReadFile(viewer.Dir() + "/opened.txt"), "");
    EXPECT_TRUE(Has(r.sSettings, "[Exporters/RTF]\nOpenFile=1\n")) << r.sSettings;

    EXPECT_TRUE(FilesIn(sWork).empty()) << FilesIn(sWork).front();
    // One file for each section.
    std::vector<std::string> aRTF = WithEnding(sDocs, ".rtf");
    std::sort(aRTF.begin(), aRTF.end());
    EXPECT_EQ(aRTF, (std::vector<std::string>{"Sample glossary - English.rtf", "Sample glossary - French.rtf"}));

    struct
    {
        const char* sFile;
        std::vector<const char*> asShown;
    } aCases[] = {
        {"Sample glossary - English.rtf",
         {"line\nbreak", "bandwidth", "A copy of data kept so that it can be restored after a loss."}},
        {"Sample glossary - French.rtf", {}},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sFile);
        const std::string sRTF = sDocs + "/" + c.sFile;
        const std::string sWritten = qtest::ReadFile(sRTF);
        ASSERT_FALSE(sWritten.empty());
        EXPECT_EQ(sWritten.substr(sWritten.find_last_not_of("\r\n")), "}\n") << sWritten.substr(0, 2000);
        int nExit = -1;
        const std::string sText = RunCommand("unrtf --text " + Quote(sRTF), nExit);
        EXPECT_EQ(nExit, 0) << sText;
        // Every entry shows: as many lines of text as entries at least.
        EXPECT_GT(std::count(sText.begin(), sText.end(), '\n'), 20) << sText;
        for (const char* sShown : c.asShown)
            EXPECT_TRUE(Has(sText, sShown)) << sShown << "\n" << sText.substr(0, 2000);
        EXPECT_FALSE(Has(sText, "linebreak")) << sText.substr(0, 2000);
    }
}

// A termbase's entries have no headword; the batch word list and index
// used to hold one empty line per entry.
TEST(ExportsEndToEnd, ATermbasesWordListAndIndexFromABatchRunHoldItsTerms)
{
    const std::string sHome = qtest::MakeTempDir("e2e-terms");
    const std::string sDocs = sHome + "/docs";
    const std::string sWork = sHome + "/work";
    ASSERT_EQ(std::system(("mkdir -p " + Quote(sDocs) + " " + Quote(sWork)).c_str()), 0);
    const std::string sFile = sDocs + "/terms.wqtbase";
    ASSERT_TRUE(qtest::WriteNewTermbase(sFile, {{L"English", L"en"}}, {{L"zebra"}, {L"backup"}, {L"mirror"}}));

    struct
    {
        const char* sCase;
        const char* sName;
    } aCases[] = {
        {"word list", ""},
        {"index", "Index (Entry List with sort-by if applied)"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sCase);
        for (const std::string& s : WithEnding(sDocs, ".txt"))
            std::remove((sDocs + "/" + s).c_str());
        const qe2e::tsRun r = RunScript(sHome, sWork, ExportScript("hw", c.sName), sFile);
        ASSERT_EQ(r.nExit, 0) << r.sStdout;
        ASSERT_TRUE(Has(r.sStdout, "exported ")) << r.sStdout;
        EXPECT_TRUE(FilesIn(sWork).empty()) << FilesIn(sWork).front();
        const std::vector<std::string> aLists = WithEnding(sDocs, ".txt");
        ASSERT_EQ(aLists.size(), 1u) << r.sStdout;
        EXPECT_NE(aLists.front()[0], '.') << aLists.front();
        EXPECT_NE(aLists.front()[0], '-') << aLists.front();
        EXPECT_EQ(qtest::ReadFile(sDocs + "/" + aLists.front()), "backup\nmirror\nzebra\n") << aLists.front();
    }
}

TEST(ExportsEndToEnd, TheSampleDictionaryAsTBXValidatesAndHoldsItsHeadwords)
{
    const std::string sDir = qtest::MakeTempDir("e2e-tbx");
    const std::string sTBX = sDir + "/sample.tbx";
    int nExit = -1;
    const std::string sOut = SampleThroughTool(sDir, "--tbx " + Quote(sTBX), nExit);
    ASSERT_EQ(nExit, 0) << sOut;
    EXPECT_TRUE(Has(sOut, "tbx: ok")) << sOut;
    const std::string sCheck = RunCommand("xmllint --noout --nonet --relaxng " +
                                              Quote(std::string(QUARN_TEST_DATA_DIR) + "/tbx/martif-core.rng") + " " +
                                              Quote(sTBX),
                                          nExit);
    EXPECT_EQ(nExit, 0) << sCheck;
    const std::string sFile = qtest::ReadFile(sTBX);
    EXPECT_TRUE(Has(sFile, "<term>backup</term>")) << sFile.substr(0, 3000);
    EXPECT_FALSE(Has(sFile, "<term></term>")) << sFile.substr(0, 3000);
    EXPECT_TRUE(Has(sFile, "<!-- Generated by wqdictinfo (build ")) << sFile.substr(0, 3000);
    // Every entry keeps its name.
    size_t nEntries = 0;
    for (size_t i = sFile.find("<termEntry"); i != std::string::npos; i = sFile.find("<termEntry", i + 1), ++nEntries)
    {
        const size_t nEnd = sFile.find("</termEntry>", i);
        ASSERT_NE(nEnd, std::string::npos);
        EXPECT_TRUE(Has(sFile.substr(i, nEnd - i), "<term>")) << sFile.substr(i, nEnd - i);
    }
    EXPECT_GT(nEntries, 1u);
}

TEST(ExportsEndToEnd, TheSampleDictionarysDocumentXMLParsesAndItsStylesheetShowsTheDefinitions)
{
    const std::string sDir = qtest::MakeTempDir("e2e-xml");
    const std::string sXML = sDir + "/sample.xml";
    int nExit = -1;
    const std::string sOut = SampleThroughTool(sDir, "--xml " + Quote(sXML) + " --xsl", nExit);
    ASSERT_EQ(nExit, 0) << sOut;
    EXPECT_TRUE(Has(sOut, "xml: ok")) << sOut;
    const std::string sXSL = sDir + "/sample.xsl";
    for (const std::string& sFile : {sXML, sXSL})
    {
        const std::string sCheck = RunCommand("xmllint --noout --nonet " + Quote(sFile), nExit);
        EXPECT_EQ(nExit, 0) << sFile << "\n" << sCheck;
    }
    const std::string sShown = RunCommand("xsltproc --nonet " + Quote(sXSL) + " " + Quote(sXML), nExit);
    ASSERT_EQ(nExit, 0) << sShown.substr(0, 2000);
    EXPECT_TRUE(Has(sShown, "backup")) << sShown.substr(0, 3000);
    // Definitions the sample holds, as the program shows them.
    for (const char* sDefinition : {"A copy of data kept so that it can be restored after a loss.",
                                    "The amount of data a connection carries per second."})
        EXPECT_TRUE(Has(sShown, sDefinition)) << sDefinition << "\n" << sShown.substr(0, 3000);
}
