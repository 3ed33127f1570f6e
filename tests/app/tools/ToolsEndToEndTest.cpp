// The real program runs a tool named with --tool on a document from its
// command line, matching the whole title exactly.
#include "../../support/vkEndToEnd.h"
#include "../../support/DocTestSupport.h"

#include "io/vkKelvoniFile.h"
#include "model/vkAttribute.h"
#include "model/vkElement.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A document whose entry has two subentries out of order.
std::string tWriteSortDocument(const std::string& sDir)
{
    // This document exists only to be saved. The program under test reads the file, not this
    // object.
    qdoc::tcTestDoc d(true);
    tcElement* pSub = qnode::AddType(*d.doc.GetDTD(), L"Subentry", 10);
    tcAttribute* pLemma = qnode::AddAttr(pSub, 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"LemmaSign");
    d.doc.GetDTD()->GetElementByID(4)->AddChildElement(pSub, CHILD_ZEROORMORE, 0);
    tcLanguage* pSection = d.pRoot->AddLanguage(L"English", 0);
    tcEntry* e = d.Entry(L"word");
    pSection->AddChildLast(e);
    // "zebra" goes in before "apple" so that a sort by LemmaSign has something to change.
    for (const wchar_t* s : {L"zebra", L"apple"})
    {
        tcNode* p = d.doc.AllocateElementByID(10, true, false);
        p->SetAttributeS(pLemma, s);
        e->AddChildLast(p);
    }
    const std::string sPath = sDir + "/sort.wqdict";
    tcKelvoniFile file;
    file.AttachDoc(&d.doc);
    // Each char is widened by itself, so the path has to be plain ASCII.
    const std::wstring sTarget(sPath.begin(), sPath.end());
    // A negative result means failure. An ASSERT macro cannot be used here because it returns
    // without a value, and this function returns a string.
    EXPECT_GE(file.SaveAs(sTarget.c_str(), nullptr), 0);
    file.DetachDoc();
    return sPath;
}
}  // namespace

TEST(ToolsEndToEnd, ToolOptionRunsTheExactTitleOnly)
{
    const std::string sHome = qtest::MakeTempDir("tools-e2e");
    const std::string sDoc = tWriteSortDocument(sHome);
    // The single quotes keep a path or a title with spaces together as one argument.
    const qe2e::tsRun r = qe2e::tRunAutoExit("'" + sDoc + "' --tool 'Auto-sort elements' --tool 'Start Million-monkey "
                                             "Stress-tests' --tool 'auto-sort elements'",
                                             sHome);
    EXPECT_EQ(r.nExit, 0) << r.sStdout;
    std::string sLog;
    for (const std::string& s : r.aLines)
        sLog += s + "\n";
    // The searches are chained: each one starts at an earlier hit, so a line must not only exist
    // but also come in the right order.
    const size_t nRun = sLog.find("ArgRunTool:Auto-sort elements{");
    ASSERT_NE(nRun, std::string::npos) << sLog;
    const size_t nSort = sLog.find("NodeSort: Subentry,LemmaSign,", nRun);
    ASSERT_NE(nSort, std::string::npos) << sLog;
    EXPECT_NE(sLog.find("WANT TO MAKE CHANGES ON:", nSort), std::string::npos);
    EXPECT_NE(sLog.find("AutoResortAll: Took", nSort), std::string::npos);
    // The other two names match no title: nothing runs for them.
    const size_t nLower = sLog.find("ArgRunTool:auto-sort elements{");
    ASSERT_NE(nLower, std::string::npos);
    EXPECT_EQ(sLog.find("Tools_NodeSort", nLower), std::string::npos);
    // Searched from the start of the log, so it covers all three names.
    EXPECT_EQ(sLog.find("this tool is not available"), std::string::npos);
}

// The real program collapses the hexadecimal references of its document
// without asking when it runs without a user.
TEST(ToolsEndToEnd, HexReferencesCollapsedByTitle)
{
    const std::string sHome = qtest::MakeTempDir("tools-e2e-hex");
    std::string sDoc;
    {
        // The block ends the life of this document before the program starts, so the program works
        // from the saved file alone.
        qdoc::tcTestDoc d(true);
        tcLanguage* pSection = d.pRoot->AddLanguage(L"English", 0);
        // This reference stands for é, so the text can become "café".
        pSection->AddChildLast(d.Entry(L"caf&#xe9;"));
        // A reference to character zero is left as it stands, which is why the log below reports 1
        // changed text and not 2.
        pSection->AddChildLast(d.Entry(L"plain &#x0;"));
        sDoc = sHome + "/hex.wqdict";
        tcKelvoniFile file;
        file.AttachDoc(&d.doc);
        const std::wstring sTarget(sDoc.begin(), sDoc.end());
        ASSERT_GE(file.SaveAs(sTarget.c_str(), nullptr), 0);
        file.DetachDoc();
    }
    const qe2e::tsRun r = qe2e::tRunAutoExit(
        "'" + sDoc + "' --tool 'Automatically substitute hex entities with their Unicode characters'", sHome);
    EXPECT_EQ(r.nExit, 0) << r.sStdout;
    std::string sLog;
    for (const std::string& s : r.aLines)
        sLog += s + "\n";
    // The line with the count is searched from this first mention of the tool onwards.
    const size_t nRun = sLog.find("tHexEntityCollapse");
    ASSERT_NE(nRun, std::string::npos) << sLog;
    EXPECT_NE(sLog.find("tHexEntityCollapse: 1 texts changed", nRun), std::string::npos) << sLog;
}
