/*
 * Runs tBulkElemAndAttrRename from start to finish on a small in-memory schema and judges it by
 * its printed output, the names afterwards, the dirty flags, the events and the questions asked.
 * The fixture replaces the prompt layer with its own answerers: UseFile writes a CSV and makes its
 * path the file chooser's answer, and Run captures what the tool prints. A tcRenameDoc has to
 * exist before Run, because its constructor makes the document current. The bracketed numbers
 * searched for in the output are step markers that show how far a run got.
 */
#include "io/vkBulkRename.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "io/vkIO.h"
#include "foundation/vkAppContext.h"
#include "model/vkUser.h"

#include "../../support/DocTestSupport.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/defs.h>
#include <wx/string.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// A document whose schema has the element types A (attributes x, z) and C
// (attribute x) besides the dictionary types, made current for the tool.
struct tcRenameDoc : qdoc::tcTestDoc
{
    // The tests read names through these pointers after the run, so they expect a rename to change
    // the element in place, not to replace it.
    tcElement* pA;
    tcElement* pC;
    tcRenameDoc()
    {
        using namespace qnode;
        pA = AddType(*doc.GetDTD(), L"A", 20);
        // x has to come first, because the cases read the renamed attribute back with
        // GetAttribute(0); z is there so that renaming x to z meets a name in use.
        AddAttr(pA, 10100, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"x");
        AddAttr(pA, 10101, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"z");
        pC = AddType(*doc.GetDTD(), L"C", 21);
        AddAttr(pC, 10102, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"x");
        tApp()->AppSetDoc(&doc);
    }
    // Runs before the base part is destroyed, so the application drops its pointer while the
    // document still exists.
    ~tcRenameDoc() { tApp()->AppSetDoc(nullptr); }
};

// Answers both questions, the file chooser with one path, and records what
// was asked; puts the prompt layer back afterwards.
class BulkRename : public ::testing::Test
{
protected:
    std::vector<std::wstring> asQuestions;
    // Entry n answers question n. Questions beyond the end get the default the caller passed in.
    std::vector<int> anAnswers{wxYES, wxYES};
    // Empty stands for a cancelled file choice.
    std::wstring sFile;
    int nFileAsks = 0;

    void SetUp() override
    {
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring&, long, int nDefault) {
            asQuestions.push_back(sText);
            // The text is recorded first, so the index of the current question is the size minus
            // one.
            const size_t n = asQuestions.size() - 1;
            return n < anAnswers.size() ? anAnswers[n] : nDefault;
        });
        tPromptSetFileAnswerer([this](const tsPromptFileRequest&, std::vector<std::wstring>& aPaths) {
            ++nFileAsks;
            if (sFile.empty())
                return false;
            aPaths = {sFile};
            return true;
        });
    }
    // The answerers capture this fixture and would dangle after it is destroyed. The
    // no-interaction flag belongs to the application and would carry over into later tests.
    void TearDown() override
    {
        tPromptSetAnswerer(nullptr);
        tPromptSetFileAnswerer(nullptr);
        tApp()->SetNoUserInteraction(false);
    }
    void UseFile(const std::string& sBody)
    {
        const std::string sPath = qtest::MakeTempDir("rename") + "/names.csv";
        qtest::WriteFile(sPath, sBody);
        sFile = tFromUTF8(sPath);
    }
    // Runs the tool and returns what it printed.
    std::string Run()
    {
        ::testing::internal::CaptureStdout();
        tBulkElemAndAttrRename();
        // Moves text still in the C library's buffer into the capture before that is read back.
        std::fflush(stdout);
        return ::testing::internal::GetCapturedStdout();
    }
};

bool tHas(const std::string& sOut, const std::string& sLine) { return sOut.find(sLine) != std::string::npos; }

// A document source whose lock is not held.
struct tcUnlockedIO : tcIO
{
    // The two datasource overrides are stubs; the refusal case depends on the lock answer.
    int OpenDatasource(const wchar_t*) override { return 0; }
    wxString GetDatasource() override { return wxString(); }
    bool CheckDocLock() override { return false; }
};
}

TEST_F(BulkRename, FileLinesRenameElementsAndAttributesInOrder)
{
    struct tsCase
    {
        const char* sWhy;
        std::string sFile;
        // Each entry is looked up as a substring after the "Visible warning: " prefix, wherever it
        // stands in the output.
        std::vector<std::string> asWarnings;
        std::vector<std::wstring> asElements;  // names of A and C afterwards
        std::wstring sAttrX;                   // name of A's first attribute afterwards
        bool bDirty;
    };
    // In the first case line one turns A into B, and only then does B/x exist for line two to turn
    // into B/y, so pA reports B with the attribute y. In the quoted case the comma inside "C,x"
    // splits the second line into three fields, so it is skipped like A,B,C and C keeps its name.
    const std::vector<tsCase> aCases = {
        {"a renamed element is found by its new name on later lines",
         "A,B\nB/x,B/y\n",
         {"RENAMING ELEMENT A=>B", "RENAMING ATTRIBUTE B/x=>B/y"},
         {L"B", L"C"},
         L"y",
         true},
        {"attribute renames stay on one element",
         "A/x,C/y\n",
         {"ATTRIBUTE RENAME MUST BE ON SAME ELEMENT A/x=>C/y"},
         {L"A", L"C"},
         L"x",
         false},
        {"element already has that name, or another element has it",
         "A,A\nA,C\n",
         {"(Element already has that name) A=>A", "ELEMENT NAME ALREADY IN USE A=>C"},
         {L"A", L"C"},
         L"x",
         false},
        {"malformed lines are skipped without a word; the last line needs no line end",
         "A,B,C\nA\n   \n\nC,D",
         {"RENAMING ELEMENT C=>D"},
         {L"A", L"D"},
         L"x",
         true},
        {"quoted fields lose their quotes, and a comma inside quotes still splits",
         "\"A\",\"E\"\n\"C,x\",F\n",
         {"RENAMING ELEMENT A=>E"},
         {L"E", L"C"},
         L"x",
         true},
        {"mixed kinds, unknown names and attribute clashes are refused",
         "A,C/x\nQ,R\nQ/x,Q/y\nA/nope,A/y\nA/x,A/x\nA/x,A/z\n",
         {"MUST BOTH BE EITHER ELEMENT, OR ATTRIBUTE: A=>C/x", "ELEMENT NOT FOUND Q=>R",
          "SOURCE ELEMENT/ATTRIBUTE NOT FOUND Q/x=>Q/y", "SOURCE ELEMENT/ATTRIBUTE NOT FOUND A/nope=>A/y",
          "(Attribute already has that name) A/x=>A/x", "ATTRIBUTE NAME IN USE ALREADY A/x=>A/z"},
         {L"A", L"C"},
         L"x",
         false},
        {"CR LF line ends and padded fields",
         "  A , G \r\nG/x,G/w\r\n",
         {"RENAMING ELEMENT A=>G", "RENAMING ATTRIBUTE G/x=>G/w"},
         {L"G", L"C"},
         L"w",
         true},
    };
    for (const tsCase& c : aCases)
    {
        // A new document for each case, so names and dirty flags from one cannot leak into the
        // next.
        tcRenameDoc d;
        asQuestions.clear();
        UseFile(c.sFile);
        // Has to be in place before Run so that it sees the events the run sends.
        qdoc::tcEventRecorder events({&Evt_ElementRenamed, &Evt_ElementAttributeRenamed, &Evt_DTDStructureHasChanged});
        const std::string sOut = Run();
        for (const std::string& w : c.asWarnings)
            EXPECT_TRUE(tHas(sOut, "Visible warning: " + w)) << c.sWhy << ": " << w << "\n" << sOut;
        EXPECT_EQ(std::wstring(d.pA->GetName()), c.asElements[0]) << c.sWhy;
        EXPECT_EQ(std::wstring(d.pC->GetName()), c.asElements[1]) << c.sWhy;
        EXPECT_EQ(std::wstring(d.pA->GetAttribute(0)->GetName()), c.sAttrX) << c.sWhy;
        EXPECT_EQ(d.doc.IsDirty(), c.bDirty) << c.sWhy;
        EXPECT_EQ(d.doc.m_bDTDChanged, c.bDirty) << c.sWhy;
        // One structure event covers the whole batch: the first case makes two renames and still
        // expects a count of 1. A batch in which nothing was renamed sends none.
        EXPECT_EQ(events.Count(L"Evt_DTDStructureHasChanged"), c.bDirty ? 1 : 0) << c.sWhy;
        // Both questions come up even when each line is going to be refused, since refusals are
        // found only after the second Yes.
        ASSERT_EQ(asQuestions.size(), 2u) << c.sWhy;
        EXPECT_TRUE(tHas(sOut, "DONE")) << c.sWhy;
    }
}

// The first question shows the file format. The second lists the pairs as the file gives them: B/x
// appears although the schema has no B yet at that moment.
TEST_F(BulkRename, SecondQuestionListsThePairs)
{
    tcRenameDoc d;
    UseFile("A,B\nB/x,B/y\n");
    Run();
    ASSERT_EQ(asQuestions.size(), 2u);
    EXPECT_NE(asQuestions[0].find(L"OldElemName/OldAttrName1,NewElemName/NewAttrName1\n"), std::wstring::npos);
    EXPECT_NE(asQuestions[1].find(L"The following changes may be made:\n\nA => B\nB/x => B/y\n"), std::wstring::npos);
}

TEST_F(BulkRename, RefusalsChangeNothing)
{
    struct tsCase
    {
        const char* sWhy;
        std::vector<int> anAnswers;
        bool bCancelFile;
        bool bUnlocked;
        bool bNoPrivilege;
        // Compared exactly only in the rows for a No or a cancelled file. The lock and privilege
        // rows check that there are at least two and compare the second text.
        int nQuestions;
        int nFileAsks;
        const char* sLastStep;
    };
    const std::vector<tsCase> aCases = {
        {"No at the first question", {wxNO}, false, false, false, 1, 0, "[1]"},
        {"No at the second question", {wxYES, wxNO}, false, false, false, 2, 1, "[6]"},
        {"file choice cancelled", {wxYES, wxYES}, true, false, false, 1, 1, "[4]"},
        {"lock not held", {wxYES, wxYES}, false, true, false, 2, 0, "[2]"},
        {"no right to edit the schema", {wxYES, wxYES}, false, false, true, 2, 0, "[2]"},
    };
    for (const tsCase& c : aCases)
    {
        tcRenameDoc d;
        asQuestions.clear();
        nFileAsks = 0;
        anAnswers = c.anAnswers;
        UseFile("A,B\n");
        if (c.bCancelFile)
            sFile.clear();
        tcUnlockedIO io;
        if (c.bUnlocked)
            tApp()->AppSetIO(&io);
        if (c.bNoPrivilege)
        {
            tcUserManager* pUsers = d.doc.GetUserManager();
            // The user loses the right before logging on, so the run takes place under an account
            // that may not edit the schema.
            pUsers->SetEnabled(true);
            tcUser* pUser = pUsers->AddUser(L"ann", L"pw", L"", L"", nullptr);
            pUser->RemovePrivilege(PRIVILEGE_EDIT_DTD);
            ASSERT_TRUE(pUsers->Logon(L"ann", L"pw"));
        }
        const std::string sOut = Run();
        // The io object lives only in this loop pass, so the application must let go of it before
        // the pass ends or a fatal assertion leaves the test.
        tApp()->AppSetIO(nullptr);
        EXPECT_EQ(std::wstring(d.pA->GetName()), L"A") << c.sWhy;
        EXPECT_FALSE(d.doc.IsDirty()) << c.sWhy;
        EXPECT_TRUE(tHas(sOut, c.sLastStep)) << c.sWhy;
        // Step 7 is absent in every row, so each refusal comes before it.
        EXPECT_FALSE(tHas(sOut, "[7]")) << c.sWhy;
        if (c.bUnlocked || c.bNoPrivilege)
        {
            ASSERT_GE(asQuestions.size(), 2u) << c.sWhy;
            // The refusal message passes through the same answerer as the questions, which is why
            // it is recorded as the second one.
            EXPECT_EQ(asQuestions[1], c.bUnlocked ? L"You must first lock the database before you can edit the DTD."
                                                  : L"You have no right to edit the schema.")
                << c.sWhy;
            EXPECT_FALSE(tHas(sOut, "[3]")) << c.sWhy;
        }
        else
            EXPECT_EQ(int(asQuestions.size()), c.nQuestions) << c.sWhy;
        EXPECT_EQ(nFileAsks, c.nFileAsks) << c.sWhy;
    }
}

// Without interaction the run reaches step 3 but not step 4, and neither answerer is called. The
// file is prepared all the same, so a missing path cannot be what stops the run.
TEST_F(BulkRename, WithoutAUserStopsBeforeAskingForTheFile)
{
    tcRenameDoc d;
    UseFile("A,B\n");
    tApp()->SetNoUserInteraction(true);
    const std::string sOut = Run();
    EXPECT_TRUE(tHas(sOut, "[3]"));
    EXPECT_FALSE(tHas(sOut, "[4]"));
    EXPECT_EQ(nFileAsks, 0);
    EXPECT_TRUE(asQuestions.empty());
    EXPECT_EQ(std::wstring(d.pA->GetName()), L"A");
}

TEST_F(BulkRename, UnreadableFileIsReported)
{
    tcRenameDoc d;
    // The folder exists but the file does not, so opening it fails after the chooser has answered;
    // the question that lists the pairs is then not asked.
    sFile = tFromUTF8(qtest::MakeTempDir("rename") + "/missing.csv");
    const std::string sOut = Run();
    EXPECT_TRUE(tHas(sOut, "Visible warning: Failed to open file [")) << sOut;
    EXPECT_EQ(asQuestions.size(), 1u);
}
