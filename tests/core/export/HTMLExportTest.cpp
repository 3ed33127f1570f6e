/*
 * Runs the HTML export against a temporary folder and checks the files it leaves there. The
 * fixture replaces the file dialog by a callback that records each request and hands out scripted
 * paths, so a test fills asAnswers, sets its options, calls Run and reads the results back. Run
 * yields 1 when finished, 0 when cancelled and -1 when a file cannot be written. Output mode 0
 * writes one file per section, mode 1 one per initial letter and mode 2 one per entry. The last
 * tests call the helpers for letters, file names, zoom and the test entry directly.
 */
#include "HTMLTestSupport.h"

#include "export/vkExportHTML.h"
#include "export/vkHTMLGenerator.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "foundation/vkProperties.h"
#include "io/vkExportOptions.h"
#include "model/vkReference.h"
#include "vkExportFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using qtest::tcExportFixture;

namespace
{
bool tExists(const std::string& s) { return std::filesystem::exists(s); }

// Export_HTML with scripted file answers: one path per section, an empty
// path cancels.
class HTMLExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sDir = qtest::MakeTempDir("htmlexport");
        tPromptSetNoUserInteraction(false);
        tPromptSetFileAnswerer([this](const tsPromptFileRequest& r, std::vector<std::wstring>& aPaths) {
            aRequests.push_back(r);
            // The request just stored gives the index of its answer: the second request takes
            // asAnswers[1]. A missing or empty answer returns false, which counts as a cancel.
            const size_t n = aRequests.size() - 1;
            if (n >= asAnswers.size() || asAnswers[n].empty())
                return false;
            // Widens the path byte by byte, so scripted paths have to be plain ASCII.
            aPaths = {std::wstring(asAnswers[n].begin(), asAnswers[n].end())};
            return true;
        });
        options.bHyperlink = true;
        // A reference to an entry of the other section.
        f.AddReference(f.Find(f.pSection1, L"cherry"), f.Find(f.pSection2, L"salaam"));
    }
    void TearDown() override
    {
        // The callback captures this, so it must be removed before the fixture is destroyed.
        tPromptSetFileAnswerer(nullptr);
        tPromptSetNoUserInteraction(true);
    }
    // html is passed by address because the run writes settings back into it.
    int Run() { return Export_HTML(&f.doc, options, &html); }
    std::string Read(const std::string& sName) { return qtest::ReadFile(sDir + "/" + sName); }
    // Every file of the folder parses.
    void ExpectAllParse()
    {
        // Takes whatever lies in sDir, so a test must first remove any file of its own that is not
        // export output.
        for (const auto& e : std::filesystem::directory_iterator(sDir))
        {
            const auto aComplaints = qtest::HTMLParserComplaintsFile(e.path().string());
            // The message part is evaluated only when the check fails, so front() is not called on
            // an empty list.
            EXPECT_TRUE(aComplaints.empty()) << e.path() << ": " << aComplaints.front();
        }
    }

    tcExportFixture f;
    std::string sDir;
    std::vector<std::string> asAnswers;
    // Its size also selects the next answer, so clearing it starts again at asAnswers[0].
    std::vector<tsPromptFileRequest> aRequests;
    SExportOptions options;
    tsHTMLOptions html;
};
}

TEST_F(HTMLExport, OneFileLayoutWritesEverySection)
{
    asAnswers = {sDir + "/en.html", sDir + "/ar.html"};
    ASSERT_EQ(1, Run());
    ASSERT_EQ(2u, aRequests.size());
    // A dictionary without a name is offered as "Untitled", followed by the name of the section.
    EXPECT_EQ(L"Untitled - English.html", aRequests[0].sDefaultFile);
    EXPECT_EQ(L"Untitled - Arabic.html", aRequests[1].sDefaultFile);
    EXPECT_EQ(tePromptFileKind::Save, aRequests[0].eKind);
    EXPECT_NE(std::wstring::npos, aRequests[0].sWildcard.find(L"(*.html;*.htm)|*.html;*.htm|"));
    const std::string sEn = Read("en.html");
    // The indent is on the left for the English section and on the right for the right-to-left
    // Arabic one below.
    EXPECT_NE(std::string::npos, sEn.find(".Indent{margin-left:5pt;")) << sEn;
    for (const char* s : {"apple", "a round fruit", "bank", "money", "cherry"})
        EXPECT_NE(std::string::npos, sEn.find(s)) << s;
    // A one-file export writes cross-references as text.
    EXPECT_EQ(0, qtest::HTMLXPathCount(sEn, "count(//a)"));
    const std::string sAr = Read("ar.html");
    EXPECT_NE(std::string::npos, sAr.find(".Indent{margin-right:5pt;")) << sAr;
    EXPECT_NE(std::string::npos, sAr.find("<bdo dir=\"RTL\">")) << sAr;
    ExpectAllParse();
}

TEST_F(HTMLExport, DefaultFileNameJoinsDictionaryAndSectionNames)
{
    // The slash cannot stand in a file name and becomes an underscore: "My/Dict" is offered as
    // "My_Dict".
    f.pRoot->SetAttributeSByID(1, L"My/Dict");
    // One empty answer is enough, since the first request already carries the default name.
    asAnswers = {""};
    EXPECT_EQ(0, Run());
    ASSERT_EQ(1u, aRequests.size());
    EXPECT_EQ(L"My_Dict - English.html", aRequests[0].sDefaultFile);
}

TEST_F(HTMLExport, CancelAtTheSecondSectionKeepsTheFirst)
{
    asAnswers = {sDir + "/en.html", ""};
    EXPECT_EQ(0, Run());
    // The first file is written before the second path is asked for, and the later cancel does not
    // remove it.
    EXPECT_TRUE(tExists(sDir + "/en.html"));
    EXPECT_EQ(2u, aRequests.size());
}

TEST_F(HTMLExport, OneFilePerLetterGroupsAndLinks)
{
    // The added headwords test the grouping. The accented word, "Eagle" and "'ere" all belong to
    // E, the empty headword goes to "-", and the one with markup goes to Q.
    f.AddEntry(f.pSection1, L"\x00E9t\x00E9");
    f.AddEntry(f.pSection1, L"Eagle");
    f.AddEntry(f.pSection1, L"'ere");
    f.AddEntry(f.pSection1, L"");
    f.AddEntry(f.pSection1, L"q\"<b onmouseover=x>");
    html.nOutputMode = 1;
    // The chosen path becomes the index, and each group file adds its letter before the extension:
    // dict.html gives dict_A.html.
    asAnswers = {sDir + "/dict.html", sDir + "/arabic.html"};
    ASSERT_EQ(1, Run());
    for (const char* s : {"dict.html", "dict_A.html", "dict_B.html", "dict_C.html", "dict_E.html", "dict_-.html",
                          "dict_Q.html", "arabic.html", "arabic_S.html"})
        EXPECT_TRUE(tExists(sDir + "/" + s)) << s;
    // The link to salaam of the other section made no group here.
    EXPECT_FALSE(tExists(sDir + "/dict_S.html"));
    EXPECT_FALSE(tExists(sDir + "/_S.html"));
    const std::string sE = Read("dict_E.html");
    for (const char* s : {"\xC3\xA9t\xC3\xA9", "Eagle", "'ere"})
        EXPECT_NE(std::string::npos, sE.find(s)) << s;
    EXPECT_NE(std::string::npos, sE.find("<a href=\"dict.html\">Index</a> | ")) << sE;
    const std::string sIndex = Read("dict.html");
    EXPECT_NE(std::string::npos, sIndex.find("<a href=\"dict_A.html\">A</a> | ")) << sIndex;
    tcEntry* pBank1 = f.Find(f.pSection1, L"bank", 1);
    // A link target is the group's file plus the entry's ID as anchor. The same ID must appear as
    // an anchor name in dict_B.html, or the link would lead nowhere.
    const std::string sBankAnchor = "dict_B.html#" + std::to_string(pBank1->GetID());
    EXPECT_NE(std::string::npos, sIndex.find("<br><a href=\"" + sBankAnchor + "\">bank</a>")) << sIndex;
    // The cross-reference from apple resolves to bank's anchor.
    const std::string sA = Read("dict_A.html");
    EXPECT_NE(std::string::npos, sA.find("<a href=\"" + sBankAnchor + "\"")) << sA;
    EXPECT_NE(std::string::npos, Read("dict_B.html").find("<a name=\"" + std::to_string(pBank1->GetID()) + "\"></a>"));
    const std::string sC = Read("dict_C.html");
    // cherry refers to salaam in the other section. The text of the reference is written, but no
    // link to an S file.
    EXPECT_NE(std::string::npos, sC.find("salaam")) << sC;
    EXPECT_EQ(std::string::npos, sC.find("_S.html")) << sC;
    // A headword with quotes and markup stays text.
    EXPECT_EQ(0, qtest::HTMLXPathCount(sIndex, "count(//@onmouseover)"));
    // Angle brackets are escaped, while the quote stays as it is within text.
    EXPECT_NE(std::string::npos, sIndex.find("q\"&lt;b onmouseover=x&gt;")) << sIndex;
    ExpectAllParse();
}

TEST_F(HTMLExport, OneFilePerEntryNamesFilesByHeadwordAndHomonym)
{
    // Homonyms need separate files: bank occurs twice and gets _1 and _2, while a headword that
    // occurs once gets no number.
    html.nOutputMode = 2;
    asAnswers = {sDir + "/index.html", sDir + "/ar.html"};
    ASSERT_EQ(1, Run());
    for (const char* s : {"index.html", "apple.html", "bank_1.html", "bank_2.html", "cherry.html", "salaam.html"})
        EXPECT_TRUE(tExists(sDir + "/" + s)) << s;
    const std::string sIndex = Read("index.html");
    EXPECT_NE(std::string::npos, sIndex.find("<br><a href=\"bank_2.html\">bank<sup>2</sup></a>")) << sIndex;
    EXPECT_NE(std::string::npos, sIndex.find("<p><a name=\"A\"></a><b>A</b><br>")) << sIndex;
    // The links at the top of an entry file lead to the index and to the letter's anchor inside
    // it, "#A" for apple, which is the anchor checked above.
    const std::string sApple = Read("apple.html");
    EXPECT_NE(std::string::npos, sApple.find("<a href=\"index.html\">Index</a> | <a href=\"index.html#A\">A</a>"))
        << sApple;
    EXPECT_NE(std::string::npos, sApple.find("<a href=\"bank_1.html\"")) << sApple;
    ExpectAllParse();
}

TEST_F(HTMLExport, SettingsTurnOffHeadersAndNameFilesByQuery)
{
    // html holds only a pointer to props, so props must live until Run returns.
    tcProperties props;
    props.SetProperty(tTYPE_BOOL, L"/Exporters/HTML", L"GenerateHTMLHeader", L"0");
    props.SetProperty(tTYPE_BOOL, L"/Exporters/HTML", L"GenerateIndex", L"0");
    props.SetProperty(tTYPE_BOOL, L"/Exporters/HTML/Sounds", L"AudioTagControls", L"0");
    html.pProperties = &props;
    html.nOutputMode = 2;
    asAnswers = {sDir + "/index.html", sDir + "/ar.html"};
    ASSERT_EQ(1, Run());
    // The run copies this setting from the properties into the caller's options.
    EXPECT_FALSE(html.bAudioTagControls);
    // The answered path still decides the folder of the entry files, though no index is written
    // under that name.
    EXPECT_FALSE(tExists(sDir + "/index.html"));
    const std::string sApple = Read("apple.html");
    EXPECT_EQ(std::string::npos, sApple.find("<html")) << sApple;
    EXPECT_EQ(std::string::npos, sApple.find("Index")) << sApple;
    EXPECT_NE(std::string::npos, sApple.find("apple")) << sApple;
}

TEST_F(HTMLExport, WithoutHeadersOneFileHoldsOnlyTheBody)
{
    tcProperties props;
    // "false" turns the setting off just as "0" does in the test before.
    props.SetProperty(tTYPE_BOOL, L"/Exporters/HTML", L"GenerateHTMLHeader", L"false");
    html.pProperties = &props;
    html.nOutputMode = 1;
    asAnswers = {sDir + "/d.html", sDir + "/a.html"};
    ASSERT_EQ(1, Run());
    for (const char* s : {"d.html", "d_B.html"})
    {
        const std::string sText = Read(s);
        // Position 0 means that nothing precedes the body, in the index as well as in a group
        // file.
        EXPECT_EQ(0u, sText.find("<p align=center>\r\n")) << s << sText;
        EXPECT_EQ(std::string::npos, sText.find("<body")) << s;
    }
}

TEST_F(HTMLExport, TemplateFramesEveryFile)
{
    const std::string sTemplate = sDir + "/frame.tpl";
    // The template has bare line feeds, while the output is expected with CR LF. The opening div
    // before the placeholder is not kept: the body text follows directly on the line of the body
    // tag.
    qtest::WriteFile(sTemplate, "<html><head><title>Mine</title></head>\n<body class=\"x\">\n<div>$PLACEHOLDER$</div>\n"
                                "</body>\n</html>\n");
    html.sTemplateFile = wxString::FromUTF8(sTemplate.c_str());
    html.nOutputMode = 1;
    asAnswers = {sDir + "/d.html", sDir + "/a.html"};
    ASSERT_EQ(1, Run());
    for (const char* s : {"d.html", "d_A.html"})
    {
        const std::string sText = Read(s);
        EXPECT_EQ(0u, sText.find("<html><head><title>Mine</title></head>\r\n<body class=\"x\">\r\n<p align=center>"))
            << sText;
        // 18 is the length of the ending: two closing tags of 7 characters, each followed by CR
        // LF. Nothing may come after it.
        EXPECT_EQ(sText.size() - 18, sText.rfind("</body>\r\n</html>\r\n")) << sText;
        EXPECT_EQ(std::string::npos, sText.find("PLACEHOLDER"));
    }
    // The template lies in the folder that ExpectAllParse reads, so it is removed first.
    std::filesystem::remove(sTemplate);
    ExpectAllParse();
}

TEST_F(HTMLExport, AFileThatCannotBeWrittenIsAnErrorInEveryLayout)
{
    // The visible warnings of a run.
    const auto fWarned = [this](int& nResult) {
        // Warnings appear on standard output here, so it is captured around the run. The text is
        // returned and the export's result comes back through the parameter.
        testing::internal::CaptureStdout();
        nResult = Run();
        return testing::internal::GetCapturedStdout();
    };
    for (int nMode : {0, 1, 2})
    {
        // The answerer counts requests to find its answer, so the list is emptied before each run.
        aRequests.clear();
        html.nOutputMode = nMode;
        // The folder "missing" does not exist, so the first file already fails. A run that went on
        // to the second section would raise the request count to 2.
        asAnswers = {sDir + "/missing/x.html"};
        int nResult = 0;
        const std::string sLog = fWarned(nResult);
        EXPECT_EQ(-1, nResult) << nMode;
        EXPECT_EQ(1u, aRequests.size()) << "stops at the failing section, layout " << nMode;
        EXPECT_NE(std::string::npos, sLog.find("Visible warning: ")) << sLog;
        EXPECT_NE(std::string::npos, sLog.find(sDir + "/missing/x.html")) << sLog;
    }
    // A later file of the layout: the place of a group or entry file is
    // taken by a folder.
    std::filesystem::create_directory(sDir + "/d_B.html");
    // A folder of that name makes opening the file fail. d_B.html stops mode 1 at a group file,
    // and bank_1.html stops mode 2 at an entry file.
    std::filesystem::create_directory(sDir + "/bank_1.html");
    for (int nMode : {1, 2})
    {
        aRequests.clear();
        html.nOutputMode = nMode;
        asAnswers = {sDir + "/d.html", sDir + "/a.html"};
        int nResult = 0;
        const std::string sLog = fWarned(nResult);
        EXPECT_EQ(-1, nResult) << nMode;
        EXPECT_EQ(1u, aRequests.size()) << nMode;
        // The warning must name the file that failed, not the path that was chosen.
        EXPECT_NE(std::string::npos, sLog.find(nMode == 1 ? sDir + "/d_B.html" : sDir + "/bank_1.html")) << sLog;
    }
}

TEST_F(HTMLExport, SectionExportFromCodeAsksNothing)
{
    html.nOutputMode = 0;
    // The caller gives the path, so the answerer must not be called; the empty request list shows
    // that.
    EXPECT_EQ(1, tExportHTMLSection(&f.doc, f.pSection1, options, html, tFromUTF8(sDir + "/code.html")));
    EXPECT_TRUE(aRequests.empty());
    EXPECT_NE(std::string::npos, Read("code.html").find("apple"));
}

TEST(HTMLExportHelpers, InitialLetters)
{
    // Leading quotes and equals signs are skipped and accents removed, so "=='x" gives X. Null, or
    // a headword with nothing left, gives 0. Some literals are split because a hex escape would
    // otherwise take in following letters such as "a" or "bc".
    struct
    {
        const wchar_t* sHeadword;
        int nLetter;
    } aCases[] = {{L"'\x00C9t\x00E9", L'E'}, {L"\x201C\x00E1" L"bc\x201D", L'A'}, {L"=='x", L'X'},
                  {L"", 0},          {nullptr, 0},           {L"''", 0},
                  {L"\x0161" L"ar", L'S'}};
    for (const auto& c : aCases)
        EXPECT_EQ(c.nLetter, tGetHTMLIndexLetter(c.sHeadword));
    std::vector<tsHTMLLetterGroup> aGroups;
    tsHTMLLetterGroup* pE = tFindHTMLLetterGroup(aGroups, L'E', L"/out/base", L"ext");
    // pE points into the vector, so it is read before the next call adds a group and may move the
    // elements.
    EXPECT_EQ(L"/out/base_E.ext", pE->sFileName);
    // Letter 0 is the group without a letter. Its name is "b_-.h", with the dash at index 2.
    EXPECT_EQ(L"-", tFindHTMLLetterGroup(aGroups, 0, L"b", L"h")->sFileName.Mid(2, 1));
    // A letter that exists returns its group as it is; the other base name and extension are
    // ignored.
    EXPECT_EQ(&aGroups[0], tFindHTMLLetterGroup(aGroups, L'E', L"x", L"y"));
    EXPECT_EQ(2u, aGroups.size());
}

TEST(HTMLExportHelpers, EntryFileNames)
{
    tcExportFixture f;
    tsHTMLOptions o;
    EXPECT_EQ(L"bank_2.html", tGetHTMLEntryFileName(f.Find(f.pSection1, L"bank", 2), o));
    tcEntry* pOdd = f.AddEntry(f.pSection1, L"\x00E9t\x00E9/a b?");
    // Accents are dropped and the slash and question mark become "_", while the space stays. The
    // URL form then writes that space as %20.
    EXPECT_EQ(L"ete_a b_.html", tGetHTMLEntryFileName(pOdd, o));
    EXPECT_EQ("ete_a%20b_.html", tGetHTMLEntryFileURL(pOdd, o));
    o.sFilenameQuery = L"@POS";
    // The query's value replaces the headword together with the homonym number, so "bank_2"
    // becomes "verb".
    EXPECT_EQ(L"verb.html", tGetHTMLEntryFileName(f.Find(f.pSection1, L"bank", 2), o));
    // A query that gives nothing falls back on the headword.
    EXPECT_EQ(L"cherry.html", tGetHTMLEntryFileName(f.Find(f.pSection1, L"cherry"), o));
}

TEST(HTMLExportHelpers, ZoomTable)
{
    // g_nZoom is global and must be put back for other tests. EXPECT does not leave the function
    // on failure, so the restore below is still reached.
    const int nSaved = g_nZoom;
    struct
    {
        // An index into the zoom steps, not a percentage: 10 means 100 percent, 0 means 25 and 23
        // means 400.
        int nIndex;
        int nPercent;
    } aCases[] = {{10, 100}, {0, 25}, {23, 400}, {1, 33}, {4, 67}, {16, 175}};
    for (const auto& c : aCases)
    {
        g_nZoom = c.nIndex;
        EXPECT_EQ(c.nPercent, tGetZoomLevelPercentage()) << c.nIndex;
    }
    g_nZoom = nSaved;
    EXPECT_EQ(10, g_nZoomDefault);
    // This runs after the restore, so it expects the saved index to be the default 10, which is
    // 100 percent or a factor of 1.
    EXPECT_FLOAT_EQ(1.0f, tGetZoomFactor());
}

TEST(HTMLExportHelpers, TestEntryChecksItsArguments)
{
    tcExportFixture f;
    const std::string sDir = qtest::MakeTempDir("htmltestentry");
    const std::wstring sFile = tFromUTF8(sDir + "/t.html");
    // The result tells which argument is missing: -3 the section, -2 the document, -1 the file
    // name. -1 also stands for a file that cannot be created, and 0 is success.
    EXPECT_EQ(-3, Test_ExportHTML(&f.doc, nullptr, sFile.c_str()));
    EXPECT_EQ(-2, Test_ExportHTML(nullptr, f.pSection1, sFile.c_str()));
    EXPECT_EQ(-1, Test_ExportHTML(&f.doc, f.pSection1, nullptr));
    // The rejected calls must not have created the file that the last call writes.
    EXPECT_FALSE(tExists(sDir + "/t.html"));
    EXPECT_EQ(-1, Test_ExportHTML(&f.doc, f.pSection1, tFromUTF8(sDir + "/no/t.html").c_str()));
    EXPECT_EQ(0, Test_ExportHTML(&f.doc, f.pSection1, sFile.c_str()));
    EXPECT_NE(std::string::npos, qtest::ReadFile(sDir + "/t.html").find("apple"));
}
