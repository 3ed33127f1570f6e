// The XML interchange export procedure and its dialog-free form: the file
// is well-formed XML (checked by xmllint), and cancel, null arguments and
// files that cannot be written give their results.
#include "export/vkExportHTML.h"
#include "export/vkExportLists.h"
#include "export/vkExportRTF.h"
#include "foundation/vkLog.h"
#include "foundation/vkUtils.h"
#include "io/vkExportOptions.h"
#include "io/vkExportXML.h"
#include "vkExportFixture.h"
#include "vkExportProcTestSupport.h"
#include "../../support/vkLogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using qtest::tcExportFixture;
using qtest::tcScriptedSaveDialogs;

namespace
{
// xmllint --noout answers 0 for a well-formed file.
int tXmllint(const std::string& sFile)
{
    // The quotes keep a path with spaces as one argument, and the redirection puts xmllint's
    // messages into the test's output.
    const std::string sCommand = "xmllint --noout '" + sFile + "' 2>&1";
    // A shell that cannot find xmllint gives a non-zero status too, so the tool must be installed
    // for these tests to pass.
    return std::system(sCommand.c_str());
}
}

TEST(XMLExportProcedure, WritesWellFormedXMLOfTheChosenFile)
{
    qtest::LoadCatalogue();
    tcExportFixture f;
    // The slash may not reach the proposed file name, where it becomes an underscore.
    f.pRoot->SetAttributeSByID(1, L"Fruit/Banks");
    const std::string sFile = qtest::MakeTempDir("xmlproc") + "/out.xml";
    tcScriptedSaveDialogs dialogs({qtest::W(sFile)});
    tsXMLExportOptions xmlOptions;
    // 1 means written; cancelling gives 0 and a failed write -1.
    EXPECT_EQ(Export_XML(&f.doc, SExportOptions(), &xmlOptions), 1);
    ASSERT_EQ(dialogs.m_aRequests.size(), 1u);
    EXPECT_EQ(dialogs.m_aRequests[0].sDefaultFile, L"Fruit_Banks.xml");
    EXPECT_EQ(dialogs.m_aRequests[0].sWildcard, L"XML files (*.xml)|*.xml");
    EXPECT_EQ(dialogs.m_aRequests[0].sTitle, L"Choose the output file");
    const std::string s = qtest::ReadFile(sFile);
    EXPECT_NE(s.find("apple"), std::string::npos);
    EXPECT_NE(s.find("salaam"), std::string::npos);
    // Another process reads the file here, so the export must have finished writing it by the time
    // it returns.
    EXPECT_EQ(tXmllint(sFile), 0);
}

TEST(XMLExportProcedure, CancelAnswersZeroAndUnwritableFileMinusOne)
{
    tcExportFixture f;
    {
        // The inner block ends this helper, and with it its answerers, before the next one
        // installs its own.
        tcScriptedSaveDialogs dialogs({L""});
        EXPECT_EQ(Export_XML(&f.doc, SExportOptions(), nullptr), 0);
        EXPECT_EQ(dialogs.m_aRequests.at(0).sDefaultFile, L"Untitled.xml");
    }
    const std::string sBad = qtest::MakeTempDir("xmlfail") + "/missing/out.xml";
    tcScriptedSaveDialogs dialogs({qtest::W(sBad)});
    // Starts at the value for cancel, so -1 has to come from the call.
    int nResult = 0;
    const auto asWarnings = qtest::VisibleWarnings([&] { nResult = Export_XML(&f.doc, SExportOptions(), nullptr); });
    EXPECT_EQ(nResult, -1);
    ASSERT_EQ(asWarnings.size(), 1u);
    EXPECT_NE(asWarnings[0].find(sBad), std::string::npos) << asWarnings[0];
}

TEST(XMLExportProcedure, TestExportWithoutDialog)
{
    tcExportFixture f;
    const std::string sDir = qtest::MakeTempDir("xmltest");
    const std::wstring sFile = qtest::W(sDir + "/t.xml");
    struct tsCase
    {
        const char* sName;
        tcDocument* pDoc;
        const wchar_t* sPath;
        // Here 0 means success, unlike Export_XML, where 0 stands for cancel.
        int nResult;
    };
    // Kept in a named string because the table stores bare pointers, which must stay valid through
    // the loop.
    const std::wstring sMissing = qtest::W(sDir + "/missing/t.xml");
    const tsCase aCases[] = {
        {"null document", nullptr, sFile.c_str(), -1},
        {"null path", &f.doc, nullptr, -1},
        {"both null", nullptr, nullptr, -1},
        {"folder missing", &f.doc, sMissing.c_str(), -1},
        {"written", &f.doc, sFile.c_str(), 0},
    };
    // With no answers scripted, a dialog would be recorded and cancelled; the empty list after the
    // loop shows that none was opened.
    tcScriptedSaveDialogs noDialogs({});
    for (const tsCase& c : aCases)
        EXPECT_EQ(Test_ExportXML(c.pDoc, c.sPath), c.nResult) << c.sName;
    EXPECT_TRUE(noDialogs.m_aRequests.empty());
    EXPECT_EQ(tXmllint(sDir + "/t.xml"), 0);
}

TEST(XMLExportProcedure, TheThreeTestExportsWriteWholeLogLines)
{
    tcExportFixture f;
    const std::string sDir = qtest::MakeTempDir("testexportlog");
    const std::string sLog = sDir + "/wqTerm.log";
    // Sends the log to a file of this test and must come before the exports, whose lines are
    // checked below.
    vkLogInit(tFromUTF8(sLog).c_str());
    const std::wstring sOut = tFromUTF8(sDir + "/t");
    EXPECT_EQ(Test_ExportRTF(&f.doc, f.pSection1, (sOut + L".rtf").c_str()), 0);
    EXPECT_EQ(Test_ExportHTML(&f.doc, f.pSection1, (sOut + L".html").c_str()), 0);
    EXPECT_EQ(Test_ExportXML(&f.doc, (sOut + L".xml").c_str()), 0);
    // A further line after the last export shows that the export ended its own line; otherwise
    // this text would run on behind it.
    vkLog(L"after the exports");
    // Ends logging before the file is read.
    vkLogDone();
    const std::string sText = qtest::ReadFile(sLog);
    // The bar and the newline pin each name to the end of a line, with nothing after it.
    for (const char* sName : {"|Test_ExportRTF\n", "|Test_ExportHTML\n", "|Test_ExportXML\n", "|after the exports\n"})
        EXPECT_NE(sText.find(sName), std::string::npos) << sName << "\n" << sText;
    // An empty list means that no line lacks the log prefix, so no export wrote a line in pieces.
    EXPECT_EQ(tLogLinesWithoutTheirPrefix(sText), std::vector<std::string>()) << sText;
}
