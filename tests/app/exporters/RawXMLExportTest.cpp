// The raw XML exports: one file per entry named by ID or by the document's
// naming script (refused when it leaves the target folder), the summary of
// written and failed files, a cancel in the middle, the entry selection, and
// the one-file layout byte for byte; texts holding markup characters, of
// native, TBX-born and TMX-born documents, leave well-formed files on every
// way out and come back unchanged.
#include "exporters/RawXMLExporter.h"
#include "exporters/ExportXMLFormatted.h"

#include "exporters/ExportTarget.h"
#include "services/vkRecoveryFiles.h"
#include "importers/ImportInterchange.h"
#include "importers/ImportTBX.h"
#include "importers/ImportXML.h"

#include "export/vkExportInfo.h"
#include "model/vkFilter.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "io/vkExportOptions.h"
#include "io/vkExportXML.h"
#include "io/vkKelvoniFile.h"
#include "foundation/vkAppContext.h"
#include "model/vkDTD.h"
#include "model/vkElement.h"
#include "model/vkTextNode.h"
#include "library/vkLibInit.h"
#include "settings/vkOptions.h"
#include "scripting/vkLua.h"
#include "scripting/vkScriptTrust.h"

#include "vkCaptureStdout.h"
#include "vkExportFixture.h"
#include "vkTestProcess.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

using qtest::tcExportFixture;

namespace
{
// Any path that stat can reach counts, a folder as well as a file, so the callers that need the
// content compare it separately.
bool tRawFileExists(const std::string& sPath)
{
    struct stat st;
    return ::stat(sPath.c_str(), &st) == 0;
}

// Message boxes are recorded instead of shown.
struct tcMessages
{
    // The answerer holds this object's address, so a tcMessages has to stay where it was built
    // until its destructor takes the answerer out. Each box is answered with its own default
    // button, which lets an export run through without a user.
    tcMessages()
    {
        tPromptSetNoUserInteraction(false);
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring&, long, int nDefault) {
            asTexts.push_back(sText);
            return nDefault;
        });
    }
    ~tcMessages() { tPromptSetAnswerer(nullptr); }
    std::vector<std::wstring> asTexts;
};

// A disk target in a folder of its own; writes of the names in asFail go to
// a folder that does not exist, so they really fail.
class tcFailingTarget : public CExportTargetDisk
{
public:
    // m_sFolder belongs to the base class, so it is assigned in the body; an initializer list
    // cannot name an inherited member.
    explicit tcFailingTarget(const std::string& sFolder) { m_sFolder = sFolder; }
    // The whole path must match folder plus "/" plus name. A match such as "17.xml" is sent to
    // "<folder>/no such folder/17.xml", and the base class then fails on the real disk, so its own
    // error path is exercised and the message shows the redirected path.
    bool WriteFile(const std::string& sPath, const std::string& sContent, bool bAppend) override
    {
        for (const std::string& s : asFail)
            if (sPath == m_sFolder + "/" + s)
                return CExportTargetDisk::WriteFile(m_sFolder + "/no such folder/" + s, sContent, bAppend);
        return CExportTargetDisk::WriteFile(sPath, sContent, bAppend);
    }
    std::vector<std::string> asFail;
};

// A silent reporter that cancels at one value; every ShouldUpdate answers
// true because the clock moves 100 ms per reading.
class tcCancelAt : public tcProgress
{
public:
    // The clock is set for the whole of tcStopWatch, not for this reporter alone. The destructor
    // puts nullptr back so that later progress objects do not run on the fake time, and two of
    // these reporters must not overlap.
    explicit tcCancelAt(int nAt) : m_nAt(nAt) { tcStopWatch::SetClock(&Tick); }
    ~tcCancelAt() override { tcStopWatch::SetClock(nullptr); }
    // Only the exact value m_nAt answers false, which asks the export to stop; a run that reports
    // 0, 1, 3 would pass a reporter set to 2 without being cancelled.
    bool Update(unsigned uValue, const std::wstring&) override
    {
        anSeen.push_back(static_cast<int>(uValue));
        return static_cast<int>(uValue) != m_nAt;
    }
    std::vector<int> anSeen;

private:
    // The counter is static and is not reset between reporters, so the time a later one reads goes
    // on from where the last one stopped and does not jump back.
    static int64_t Tick()
    {
        static int64_t n = 0;
        return n += 100;
    }
    int m_nAt;
};

// The expected text comes from the same GenerateXML the documents offer, so comparisons built on
// it check file names, wrapping and settings rather than the entry markup itself. Line ends are
// brought to a bare line feed. The search restarts at the front after each replacement, so even
// "\r\r\n" ends as "\n".
std::string tEntryXML(tcEntry* p, bool bIDs = false)
{
    std::wstring s = p->GenerateXML(true, bIDs, true);
    size_t n;
    while ((n = s.find(L"\r\n")) != std::wstring::npos)
        s.replace(n, 2, L"\n");
    return tToUTF8(s);
}

// Entries of the first section come before those of the second, each in section order. Tests index
// into this list and compare selections with it, so the order matters as much as the content.
std::vector<tcEntry*> tAllEntries(tcExportFixture& f)
{
    std::vector<tcEntry*> a;
    for (tcLanguage* s : {f.pSection1, f.pSection2})
        for (int i = 0; i < s->GetNumEntries(); ++i)
            a.push_back(s->GetEntry(i));
    return a;
}

// The script is stored in the document's own properties and not in the global options, so it
// affects only exports of this fixture's document.
void tSetNamingScript(tcExportFixture& f, const wchar_t* sScript)
{
    f.doc.GetProperties()->SetProperty(tTYPE_STRING, L"/Exporters/RawXML", L"OutputFolderStructureLua", sScript);
}

// Sets up what a naming script needs to run: the library, then Lua, then permission to run scripts
// with no user to ask. The trust is reset first so that the permission starts from a known state,
// and again at the end so that it does not reach later tests.
struct tcLuaScope
{
    tcLuaScope()
    {
        tLibInit();
        Lua_Init();
        tScriptTrustReset();
        tScriptTrustSetAllowWithoutUser(true);
    }
    ~tcLuaScope() { tScriptTrustReset(); }
};

// The export info is tied to the document and is filled during an export. Both properties have to
// read empty afterwards, after a cancel as well as after a full run, or the next export of the
// document would start with old settings.
void tExpectInfoCleared(tcDocument* pDoc)
{
    EXPECT_EQ(L"", tGetExportInfo(pDoc).GetProperty(L"type"));
    EXPECT_EQ(L"", tGetExportInfo(pDoc).GetProperty(L"AllowXMLTransforms"));
}
}

TEST(RawXMLExport, FilesAreNamedAfterEntryIDsAndHoldTheEntryXML)
{
    tcExportFixture f;
    tcMessages messages;
    tcEntry* apEntries[3] = {f.Find(f.pSection1, L"apple"), f.Find(f.pSection1, L"bank", 1),
                             f.Find(f.pSection1, L"cherry")};
    // IDs of one, two and three digits show that the name is the plain number without padding:
    // 5.xml, 17.xml and 230.xml.
    const unsigned anIDs[3] = {5, 17, 230};
    for (int i = 0; i < 3; ++i)
        apEntries[i]->SetID(anIDs[i]);
    const std::string sDir = qtest::MakeTempDir("raw-ids");
    CExportTargetDisk target;
    target.m_sFolder = sDir;
    tcProgress quiet;
    ASSERT_TRUE(tExport_RawXMLEntries(&f.doc, {apEntries[0], apEntries[1], apEntries[2]}, &target, false, &quiet));
    for (int i = 0; i < 3; ++i)
    {
        const std::string sFile = sDir + "/" + std::to_string(anIDs[i]) + ".xml";
        // Each file is the UTF-8 byte order mark followed directly by the entry's XML, with no XML
        // declaration between them.
        EXPECT_EQ("\xEF\xBB\xBF" + tEntryXML(apEntries[i]), qtest::ReadFile(sFile)) << sFile;
    }
    ASSERT_EQ(1u, messages.asTexts.size());
    EXPECT_EQ(L"Exported 3 entries.", messages.asTexts[0]);
    tExpectInfoCleared(&f.doc);
}

TEST(RawXMLExport, TheSummaryListsFailuresThenSettingsThenCounts)
{
    tcExportFixture f;
    tcMessages messages;
    // Two more entries bring the fixture's five to seven. With two writes made to fail, the counts
    // become 5 written and 2 failed, numbers that cannot be mistaken for the total.
    f.AddEntry(f.pSection1, L"damson");
    f.AddEntry(f.pSection1, L"elder");
    std::vector<tcEntry*> a = tAllEntries(f);
    ASSERT_EQ(7u, a.size());
    const std::string sDir = qtest::MakeTempDir("raw-summary");
    tcFailingTarget target(sDir);
    target.asFail = {std::to_string(a[1]->GetID()) + ".xml", std::to_string(a[4]->GetID()) + ".xml"};
    tcProgress quiet;
    // Failed files do not fail the export: the call still answers true, the entries after a failed
    // one are still written, and the failures appear only in the summary.
    ASSERT_TRUE(tExport_RawXMLEntries(&f.doc, a, &target, false, &quiet));
    const std::wstring sDirW = wxString(sDir).ToStdWstring();
    // The text is compared as a whole, so the order of its parts and each line break count. The
    // failures are listed in export order, with the path the disk target really tried.
    const std::wstring sExpected = L"There were 2 errors during the export\n\nFailed to create file [" + sDirW +
                                   L"/no such folder/" + std::to_wstring(a[1]->GetID()) +
                                   L".xml]\nFailed to create file [" + sDirW + L"/no such folder/" +
                                   std::to_wstring(a[4]->GetID()) + L".xml]\n\nSettings:\nFolder:" + sDirW +
                                   L"Exported 5 entries.\n2 Entries failed to export.";
    ASSERT_EQ(1u, messages.asTexts.size());
    EXPECT_EQ(sExpected, messages.asTexts[0]);
}

TEST(RawXMLExport, OneEntryAndEmptyListSummaries)
{
    tcExportFixture f;
    tcMessages messages;
    const std::string sDir = qtest::MakeTempDir("raw-one");
    CExportTargetDisk target;
    target.m_sFolder = sDir;
    // Three runs leave two messages. One entry gives the singular "entry", an empty list still
    // shows a box but with empty text, and the last run passes true as the fourth argument, which
    // keeps the summary from being shown.
    ASSERT_TRUE(tExport_RawXMLEntries(&f.doc, {f.Find(f.pSection1, L"apple")}, &target, false));
    ASSERT_TRUE(tExport_RawXMLEntries(&f.doc, {}, &target, false));
    ASSERT_TRUE(tExport_RawXMLEntries(&f.doc, {f.Find(f.pSection1, L"apple")}, &target, true));
    EXPECT_EQ((std::vector<std::wstring>{L"Exported 1 entry.", L""}), messages.asTexts);
}

TEST(RawXMLExport, ACancelKeepsEarlierFilesShowsNoSummaryAndClearsTheExportInfo)
{
    tcExportFixture f;
    tcMessages messages;
    std::vector<tcEntry*> a = tAllEntries(f);
    const std::string sDir = qtest::MakeTempDir("raw-cancel");
    CExportTargetDisk target;
    target.m_sFolder = sDir;
    // The reporter refuses the value 2, so the entries at index 0 and 1 have their files and those
    // from index 2 on have none. The loop below checks both sides of that border.
    tcCancelAt cancel(2);
    EXPECT_FALSE(tExport_RawXMLEntries(&f.doc, a, &target, false, &cancel));
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(i < 2, tRawFileExists(sDir + "/" + std::to_string(a[i]->GetID()) + ".xml")) << i;
    EXPECT_TRUE(messages.asTexts.empty());
    tExpectInfoCleared(&f.doc);
}

TEST(RawXMLExport, TheNamingScriptMakesFoldersAndUnsafeNamesAreRefused)
{
    tcLuaScope lua;
    // Each name is pasted between single quotes into Lua source, so a new case holding a quote or
    // a backslash would have to be escaped for Lua first.
    struct
    {
        const wchar_t* sReturned;
        const char* sWritten; // null: refused
    } aCases[] = {
        {L"A/apple.xml", "A/apple.xml"},
        {L"x/y/z.xml", "x/y/z.xml"},
        {L"../escape.xml", nullptr},
        {L"A/../../escape.xml", nullptr},
        {L"/etc/x", nullptr},
        {L"A/", nullptr},
    };
    for (const auto& c : aCases)
    {
        tcExportFixture f;
        tcMessages messages;
        // The target folder is a subfolder of the temporary one. "../escape.xml" and
        // "A/../../escape.xml" would both land in sParent, which is where the check for a stray
        // file looks. The test does not create "out" itself, so the written cases also show that
        // missing folders are made.
        const std::string sParent = qtest::MakeTempDir("raw-lua");
        const std::string sDir = sParent + "/out";
        // The script ignores its argument and returns the name of the case as a constant, for
        // example 'x/y/z.xml', so the outcome depends on the name alone.
        tSetNamingScript(f, (std::wstring(L"function GetFileOutputName(s)%n return '") + c.sReturned + L"'%nend")
                                .c_str());
        CExportTargetDisk target;
        target.m_sFolder = sDir;
        // True is expected for the refused names as well: a refusal is counted as one failed entry
        // and does not abort the run.
        ASSERT_TRUE(tExport_RawXMLEntries(&f.doc, {f.Find(f.pSection1, L"apple")}, &target, false));
        ASSERT_EQ(1u, messages.asTexts.size());
        if (c.sWritten)
        {
            EXPECT_EQ("\xEF\xBB\xBF" + tEntryXML(f.Find(f.pSection1, L"apple")),
                      qtest::ReadFile(sDir + "/" + c.sWritten));
            EXPECT_EQ(L"Exported 1 entry.", messages.asTexts[0]);
        }
        else
        {
            EXPECT_FALSE(tRawFileExists(sParent + "/escape.xml"));
            EXPECT_FALSE(tRawFileExists("/etc/x"));
            EXPECT_NE(std::wstring::npos, messages.asTexts[0].find(L"There were 1 errors during the export"))
                << messages.asTexts[0];
            // The summary quotes the refused name as the script returned it, in brackets, so that
            // a user can trace it back to the script.
            EXPECT_NE(std::wstring::npos, messages.asTexts[0].find(std::wstring(L"[") + c.sReturned + L"]"));
            EXPECT_NE(std::wstring::npos, messages.asTexts[0].find(L"\n1 Entries failed to export."));
        }
    }
}

// Two dots are refused only as a whole part of the path. "..a/b..c.xml" therefore passes, while
// "a/../b" is refused although it would stay inside the folder. A trailing slash is refused
// because no file name is left, and a leading "./" is accepted.
TEST(RawXMLExport, SafeNameTable)
{
    const struct
    {
        const wchar_t* s;
        bool bSafe;
    } aCases[] = {{L"a.xml", true}, {L"A/b.xml", true},   {L"..a/b..c.xml", true}, {L"", false},
                  {L"..", false},   {L"a/../b", false},   {L"/abs", false},        {L"a/", false},
                  {L"a/..", false}, {L"./a.xml", true}};
    for (const auto& c : aCases)
        EXPECT_EQ(c.bSafe, tIsSafeRelativeExportName(c.s)) << wxString(c.s);
}

TEST(RawXMLExport, EntryIDsInTheOutputFollowTheSetting)
{
    tcExportFixture f;
    tcMessages messages;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    for (bool bOn : {true, false})
    {
        tGetOptions()->SetProperty(tTYPE_BOOL, L"/Exporters/Options", L"OutputEntryID", bOn ? L"true" : L"false");
        const std::string sDir = qtest::MakeTempDir("raw-ids-setting");
        CExportTargetDisk target;
        target.m_sFolder = sDir;
        ASSERT_TRUE(tExport_RawXMLEntries(&f.doc, {pApple}, &target, true));
        const std::string s = qtest::ReadFile(sDir + "/" + std::to_string(pApple->GetID()) + ".xml");
        EXPECT_EQ("\xEF\xBB\xBF" + tEntryXML(pApple, bOn), s);
        // The two forms have to differ for this entry; if they were equal, the comparison above
        // would pass whatever the setting did.
        EXPECT_NE(tEntryXML(pApple, true), tEntryXML(pApple, false));
    }
    // The options are shared beyond this fixture, and the other tests compare with tEntryXML's
    // default of no IDs, so the setting has to end as false.
    tGetOptions()->SetString(L"/Exporters/Options", L"OutputEntryID", L"false");
}

TEST(RawXMLExport, TheSelectionHonoursIncompleteAndKeepsSectionOrder)
{
    tcExportFixture f;
    SExportOptions options;
    // With the filter off, completeness is the only thing that can drop an entry in this first
    // call.
    options.bIncludeIncomplete = false;
    options.bUseFilter = false;
    std::vector<tcEntry*> a;
    ASSERT_TRUE(tCollectRawXMLEntries(&f.doc, options, a));
    std::vector<tcEntry*> aAll = tAllEntries(f);
    std::vector<tcEntry*> aComplete;
    for (tcEntry* p : aAll)
        if (!p->IsIncomplete())
            aComplete.push_back(p);
    EXPECT_EQ(aComplete, a);
    // Exactly one entry of the fixture is incomplete. Without this line the comparison above would
    // also hold if there were none, and would then prove nothing about the option.
    EXPECT_EQ(aAll.size() - 1, a.size());
    options.bIncludeIncomplete = true;
    // Emptied so that the second comparison sees only what the second call collected.
    a.clear();
    ASSERT_TRUE(tCollectRawXMLEntries(&f.doc, options, a));
    EXPECT_EQ(aAll, a);
}

namespace
{
// Passes the entries whose headword starts with "b".
class tcStartsWithB : public tcFilter
{
public:
    // Nodes that are not entries are turned away, as are entries with a null headword. An empty
    // headword fails too, since its first character is the terminating zero. The highlight list is
    // left untouched.
    bool Pass(tcNode* pNode, std::vector<tsHighlight>*) override
    {
        auto* p = dynamic_cast<tcEntry*>(pNode);
        return p && p->GetLemmaSign() && p->GetLemmaSign()[0] == L'b';
    }
};
}

TEST(RawXMLExport, TheSectionFilterAppliesOnlyWhenAsked)
{
    tcExportFixture f;
    tcStartsWithB filter;
    // The index 0 puts the filter on the first section alone, which is why "salaam" of the second
    // section stays in the filtered result.
    f.doc.SetFilter(0, &filter);
    SExportOptions options;
    options.bIncludeIncomplete = true;
    for (bool bUse : {true, false})
    {
        options.bUseFilter = bUse;
        std::vector<tcEntry*> a;
        ASSERT_TRUE(tCollectRawXMLEntries(&f.doc, options, a));
        std::vector<std::wstring> asLemmas;
        for (tcEntry* p : a)
            asLemmas.push_back(p->GetLemmaSign());
        if (bUse)
        {
            // The second section has no filter and keeps its entry.
            EXPECT_EQ((std::vector<std::wstring>{L"bank", L"bank", L"salaam"}), asLemmas);
        }
        else
        {
            EXPECT_EQ(tAllEntries(f).size(), a.size());
        }
    }
    // The filter is declared after the fixture and so is destroyed before it. Taking it off here
    // keeps the document from being left with a pointer to a dead object.
    f.doc.SetFilter(0, nullptr);
}

TEST(RawXMLExportOneFile, LayoutByteForByte)
{
    tcExportFixture f;
    tcMessages messages;
    const std::string sFile = qtest::MakeTempDir("raw-onefile") + "/all.xml";
    std::vector<tcEntry*> a = tAllEntries(f);
    tcProgress quiet;
    // The one-file export answers with a number: 1 for a finished file, 0 for a cancel and -1 when
    // it cannot start.
    ASSERT_EQ(1, tExport_RawXMLEntriesAsOneFile(wxString(sFile).ToStdWstring(), &f.doc, a, &quiet));
    // The names of the root element (ID 1) and the section element (ID 2) are taken from the DTD,
    // so the expected layout follows the document type instead of fixed names.
    const std::string sRoot = tToUTF8(f.doc.GetDTD()->GetElementByID(1)->GetName());
    const std::string sSection = tToUTF8(f.doc.GetDTD()->GetElementByID(2)->GetName());
    std::string sExpected = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + sRoot + ">\n<" + sSection +
                            ">\n";
    // Entries of both sections stand inside one single section element, because the export works
    // from a flat list of entries and does not repeat the section borders.
    for (tcEntry* p : a)
        sExpected += tEntryXML(p) + "\n";
    sExpected += "</" + sSection + ">\n</" + sRoot + ">\n";
    EXPECT_EQ(sExpected, qtest::ReadFile(sFile));
    tExpectInfoCleared(&f.doc);
    // Declared once, however often the export runs.
    ASSERT_EQ(1, tExport_RawXMLEntriesAsOneFile(wxString(sFile).ToStdWstring(), &f.doc, {a[0]}, &quiet));
    int nDeclared = 0;
    for (unsigned i = 0; i < tGetOptions()->GetNumProperties(); ++i)
        nDeclared += tGetOptions()->FindPropertyIndex(L"/Exporters/XML", L"IndentWhitespace") == int(i);
    EXPECT_EQ(1, nDeclared);
    EXPECT_TRUE(messages.asTexts.empty());
}

TEST(RawXMLExportOneFile, ACancelLeavesNoHalfFileAndEarlyFailuresAnswerMinusOne)
{
    tcExportFixture f;
    tcMessages messages;
    const std::string sDir = qtest::MakeTempDir("raw-onefile-cancel");
    // The file exists beforehand with known content. Reading "old" after the cancel shows that an
    // unfinished export neither truncates nor replaces an earlier file.
    qtest::WriteFile(sDir + "/all.xml", "old");
    tcCancelAt cancel(1);
    EXPECT_EQ(0, tExport_RawXMLEntriesAsOneFile(wxString(sDir + "/all.xml").ToStdWstring(), &f.doc, tAllEntries(f),
                                                &cancel));
    EXPECT_EQ("old", qtest::ReadFile(sDir + "/all.xml"));
    tExpectInfoCleared(&f.doc);
    // Three ways to fail before any entry is written: an empty path, no document, and a folder
    // that does not exist. The answer -1 keeps them apart from the 0 of a user's cancel.
    EXPECT_EQ(-1, tExport_RawXMLEntriesAsOneFile(L"", &f.doc, tAllEntries(f)));
    EXPECT_EQ(-1, tExport_RawXMLEntriesAsOneFile(L"/x.xml", nullptr, tAllEntries(f)));
    EXPECT_EQ(-1, tExport_RawXMLEntriesAsOneFile(wxString(sDir + "/none/x.xml").ToStdWstring(), &f.doc, {}));
}

TEST(RawXMLExportOneFile, ACancelledSaveDialogReturnsAtOnce)
{
    tcExportFixture f;
    tPromptSetNoUserInteraction(false);
    int nAsked = 0;
    // Returning false without adding a path stands for a dismissed dialog. The export must then
    // answer 0 like any other cancel, and the counter shows that the user was asked once and not
    // again.
    tPromptSetFileAnswerer([&](const tsPromptFileRequest& r, std::vector<std::wstring>&) {
        ++nAsked;
        EXPECT_EQ(tePromptFileKind::Save, r.eKind);
        return false;
    });
    EXPECT_EQ(0, tExport_RawXMLAsOneFile(&f.doc, SExportOptions(), nullptr));
    EXPECT_EQ(1, nAsked);
    tPromptSetFileAnswerer(nullptr);
}

// Texts with "&", "<", ">" and '"' in a native document, one imported from
// TBX and one from TMX: each way out (raw XML per entry and as one file, the
// document XML export, a native save) gives a well-formed file from which the
// same texts come back.
namespace
{
// The import sources below spell the same text in escaped form, and tSampleTextIn looks for its
// first two words, so a change here has to be made in those places too.
const wchar_t* const kMarkupText = L"Concept note with <angle> & \"quotes\"";

// Only nodes of the kind NODE_TEXTNODE are collected, which is what makes the cast to tcText
// valid. Two trees are compared by their texts in order; element names play no part.
std::vector<std::wstring> tTexts(tcNode* pNode)
{
    std::vector<tcNode*> aNodes;
    pNode->FindDescendantsOfClassKind(NODE_TEXTNODE, aNodes);
    std::vector<std::wstring> a;
    for (tcNode* p : aNodes)
        a.push_back(static_cast<tcText*>(p)->GetTextStr());
    return a;
}

// The text of the file's first element whose own text starts the sample,
// as an independent reader decodes it.
std::string tSampleTextIn(const std::string& sPath)
{
    // The path stands in single quotes in a shell command, so it must not hold one itself. Errors
    // are discarded: if xmllint is absent or cannot read the file, the result is an empty string
    // and the caller's comparison fails. The output ends in a line feed, which callers add to the
    // expected text.
    const std::string sCmd = "xmllint --xpath \"string((//*[starts-with(text(),'Concept note')])[1])\" '" +
                             sPath + "' 2>/dev/null";
    std::string sOut;
    if (FILE* p = ::popen(sCmd.c_str(), "r"))
    {
        char buf[256];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            sOut.append(buf, n);
        ::pclose(p);
    }
    return sOut;
}

bool tHasMarkupText(tcNode* pNode)
{
    for (const std::wstring& s : tTexts(pNode))
        if (s.find(kMarkupText) != std::wstring::npos)
            return true;
    return false;
}

// Loading goes in steps: a result of 1 or more means call again, 0 means finished and a negative
// value is an error, which is returned. The document is detached before returning, so the reader,
// which belongs to the caller, is not left attached to it.
int tLoad(tcIO& io, tcDocument& doc, const std::string& sPath)
{
    io.OpenDatasource(tFromUTF8(sPath).c_str());
    io.AttachDoc(&doc);
    int nPercent = 0, nResult = 0;
    std::vector<wchar_t> aMessage(8192, 0);
    do
        nResult = io.LoadDictionary(nPercent, aMessage.data());
    while (nResult >= 1);
    io.DetachDoc();
    return nResult;
}

// One document of a case, whichever way it was made.
struct tsTextDoc
{
    tcDocument doc;
    // The tree is taken down in the destructor because a failed ASSERT returns from the middle of
    // a test; the clean-up then still runs.
    ~tsTextDoc()
    {
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
};

// The ASSERT at the end leaves only this function, not the test that called it, so the caller has
// to look for a fatal failure itself. Decoded, the note equals kMarkupText, and the term adds an
// ampersand of its own.
void tBuildTBX(tsTextDoc& d, const std::string& sDir)
{
    const std::string sPath = sDir + "/in.tbx";
    qtest::WriteFile(sPath, "<?xml version='1.0' encoding='UTF-8'?>\n"
                            "<martif type='TBX' xml:lang='en'><martifHeader><fileDesc><sourceDesc><p>x</p>"
                            "</sourceDesc></fileDesc></martifHeader><text><body>\n"
                            "<termEntry id='c1'><note>Concept note with &lt;angle&gt; &amp; \"quotes\"</note>"
                            "<langSet xml:lang='en'><tig><term>a &amp; b</term></tig></langSet></termEntry>\n"
                            "</body></text></martif>\n");
    d.doc.CreateDoc(L"Terminology");
    CTBXImporter io;
    io.m_bLoadAllLanguages = true;
    ASSERT_EQ(0, tLoad(io, d.doc, sPath));
}

// The English segment decodes to kMarkupText and the German one to "x > y", so both languages of
// the unit carry a character that needs care. As with the TBX builder, the caller must check for a
// fatal failure.
void tBuildTMX(tsTextDoc& d, const std::string& sDir)
{
    const std::string sPath = sDir + "/in.tmx";
    qtest::WriteFile(sPath, "<?xml version='1.0' encoding='UTF-8'?>\n"
                            "<tmx version='1.4'><header creationtool='t' creationtoolversion='1' segtype='sentence' "
                            "o-tmf='x' adminlang='en' srclang='en' datatype='plaintext'/><body>\n"
                            "<tu><tuv xml:lang='en'><seg>Concept note with &lt;angle&gt; &amp; \"quotes\"</seg></tuv>"
                            "<tuv xml:lang='de'><seg>x &gt; y</seg></tuv></tu>\n"
                            "</body></tmx>\n");
    d.doc.CreateDoc(L"Vantor");
    CTMXImporter io;
    ASSERT_EQ(0, tLoad(io, d.doc, sPath));
}
}

TEST(RawXMLExportText, MarkupCharactersInTextsLeaveWellFormedFilesAndComeBack)
{
    tcExportFixture f;
    tcMessages messages;
    f.AddSense(f.Find(f.pSection1, L"apple"), kMarkupText);
    f.AddSense(f.Find(f.pSection2, L"salaam"), L"1 < 2 && 3 > 2");
    // A null builder means the fixture's own document with the two senses added above; the other
    // cases build theirs from an interchange file.
    struct
    {
        const char* sName;
        void (*fBuild)(tsTextDoc&, const std::string&);
    } aCases[] = {{"native", nullptr}, {"tbx", &tBuildTBX}, {"tmx", &tBuildTMX}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        const std::string sDir = qtest::MakeTempDir(std::string("raw-text-") + c.sName);
        tsTextDoc made;
        if (c.fBuild)
        {
            c.fBuild(made, sDir);
            // A failed ASSERT inside the builder has returned only from the builder. Going on
            // would run the exports on a document that was not loaded.
            if (::testing::Test::HasFatalFailure())
                return;
        }
        tcDocument* pDoc = c.fBuild ? &made.doc : &f.doc;
        ASSERT_TRUE(tHasMarkupText(pDoc->GetDictionary()));
        std::vector<tcEntry*> aEntries;
        for (int i = 0; i < pDoc->GetDictionary()->GetNumLanguages(); ++i)
            for (int j = 0; j < pDoc->GetDictionary()->GetLanguage(i)->GetNumEntries(); ++j)
                aEntries.push_back(pDoc->GetDictionary()->GetLanguage(i)->GetEntry(j));
        ASSERT_FALSE(aEntries.empty());

        // Raw XML, one file per entry: each reads back to the entry's texts.
        CExportTargetDisk target;
        target.m_sFolder = sDir + "/raw";
        tcProgress quiet;
        ASSERT_TRUE(tExport_RawXMLEntries(pDoc, aEntries, &target, true, &quiet));
        for (tcEntry* pEntry : aEntries)
        {
            const std::string sFile = target.m_sFolder + "/" + std::to_string(pEntry->GetID()) + ".xml";
            EXPECT_TRUE(qtest::XMLWellFormed(sFile)) << qtest::ReadFile(sFile);
            // The first three bytes are the byte order mark (EF BB BF), which is not part of the
            // entry's XML and is dropped before parsing.
            const std::wstring sXML = tFromUTF8(qtest::ReadFile(sFile).substr(3));
            // A spare section element, ID 2, serves as the parent to parse under, so the entry is
            // read in the place the DTD expects it and the document's real sections are not
            // changed.
            tcNode* pHolder = pDoc->AllocateElementByID(2, true, false);
            std::vector<tcNode*> aParsed;
            EXPECT_TRUE(pHolder->ParseXML(wxString(sXML), pDoc, -1, &aParsed)) << tToUTF8(sXML);
            ASSERT_EQ(1u, aParsed.size());
            EXPECT_EQ(tTexts(pEntry), tTexts(aParsed[0]));
            // Parsed nodes that come back through the vector belong to the caller, so they are
            // deleted one by one and the holder after them.
            for (tcNode* p : aParsed)
                delete p;
            delete pHolder;
        }

        // Raw XML as one file.
        const std::string sOne = sDir + "/one.xml";
        ASSERT_EQ(1, tExport_RawXMLEntriesAsOneFile(tFromUTF8(sOne), pDoc, aEntries, &quiet));
        EXPECT_TRUE(qtest::XMLWellFormed(sOne)) << qtest::ReadFile(sOne);
        for (tcEntry* pEntry : aEntries)
            EXPECT_NE(std::string::npos, qtest::ReadFile(sOne).find(tEntryXML(pEntry) + "\n"));

        // The formatted XML export: a file per section, each one read by
        // an independent reader.
        {
            std::vector<std::string> asFiles;
            tPromptSetNoUserInteraction(false);
            // The formatted export asks for a file name once per section. Each question gets the
            // next name, formatted0.xml, formatted1.xml and so on, and the number of names is
            // later compared with the number of sections. The lambda refers to asFiles, so it is
            // removed before that vector goes out of scope.
            tPromptSetFileAnswerer([&](const tsPromptFileRequest&, std::vector<std::wstring>& aPaths) {
                asFiles.push_back(sDir + "/formatted" + std::to_string(asFiles.size()) + ".xml");
                aPaths.push_back(tFromUTF8(asFiles.back()));
                return true;
            });
            SExportOptions options;
            options.bIncludeIncomplete = true;
            EXPECT_EQ(1, Export_XMLF(pDoc, options, nullptr));
            tPromptSetFileAnswerer(nullptr);
            EXPECT_EQ(static_cast<size_t>(pDoc->GetDictionary()->GetNumLanguages()), asFiles.size());
            for (const std::string& sFile : asFiles)
            {
                std::string sLint;
                EXPECT_TRUE(qtest::XMLWellFormed(sFile, &sLint)) << sLint << qtest::ReadFile(sFile);
                // A file can be well formed and still draw a warning, so the checker's output has
                // to be empty as well.
                EXPECT_EQ("", sLint) << sFile;
            }
        }

        // The document XML export, read back by the XML importer.
        const std::string sDocXML = sDir + "/doc.xml";
        SExportOptions options;
        tsXMLExportOptions xml{};
        ASSERT_EQ(0, OutputXML(pDoc, *pDoc->GetDictionary(), tFromUTF8(sDocXML).c_str(), options, &xml));
        EXPECT_TRUE(qtest::XMLWellFormed(sDocXML)) << qtest::ReadFile(sDocXML);
        // An outside parser decodes the sample here. Reading back with the program's own importer
        // alone could hide an error made the same way in writing and in reading.
        EXPECT_EQ(tToUTF8(kMarkupText) + "\n", tSampleTextIn(sDocXML));
        EXPECT_EQ(tToUTF8(kMarkupText) + "\n", tSampleTextIn(sOne));
        {
            tsTextDoc back;
            back.doc.CreateDoc(L"Vantor");
            CXMLImporter io;
            ASSERT_EQ(0, tLoad(io, back.doc, sDocXML));
            EXPECT_EQ(tTexts(pDoc->GetDictionary()), tTexts(back.doc.GetDictionary()));
        }

        // A native save and reopen.
        const std::string sNative = sDir + "/doc.wqdict";
        {
            // The block ends the writer's life before a second tcKelvoniFile opens the same path.
            // SaveAs reports success with any value from 0 up, unlike the loaders, which must end
            // at exactly 0.
            tcKelvoniFile file;
            file.AttachDoc(pDoc);
            ASSERT_GE(file.SaveAs(tFromUTF8(sNative).c_str(), nullptr), 0);
            file.DetachDoc();
        }
        tsTextDoc reopened;
        reopened.doc.CreateDoc(L"");
        tcKelvoniFile file;
        ASSERT_EQ(0, tLoad(file, reopened.doc, sNative));
        EXPECT_EQ(tTexts(pDoc->GetDictionary()), tTexts(reopened.doc.GetDictionary()));
    }
}

// Entry XML keeps references to the document's own entities; the raw files
// declare them, so every reader reads each file.
// Text beside a parse-error mark is kept as typed for the editor; a file
// written for other readers has it escaped like any text.
TEST(RawXMLExportText, TextBesideAParseErrorIsEscapedInTheFile)
{
    tcExportFixture f;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    ASSERT_NE(nullptr, pApple);
    tcNode* pSense = f.AddSense(pApple, L"a < b & c");
    // The mark sits between two texts, so the sense reads "a < b & c", error, "> d" and a control
    // character: there is text to escape on both sides of the mark.
    pSense->AddChildLast(f.doc.AllocateErrorNode());
    tcText* pAfter = static_cast<tcText*>(f.doc.AllocateTextNode());
    pAfter->SetText(L"> d\u0001");
    pSense->AddChildLast(pAfter);
    // The editor's form: the typed input; every other writer escapes it.
    {
        // The typed form is in force only while this object lives. The same call after the block
        // gives the escaped text, which shows that the mode ends with the scope.
        tcTextBesideErrorsAsTyped asTyped;
        EXPECT_EQ(pSense->GenerateXMLChildren(false, true), L"a < b & c> d\u0001");
    }
    EXPECT_EQ(pSense->GenerateXMLChildren(false, true), L"a &lt; b &amp; c&gt; d");
    const std::string sDir = qtest::MakeTempDir("raw-error-text");
    CExportTargetDisk target;
    target.m_sFolder = sDir;
    tcProgress quiet;
    std::string sLog;
    // The ASSERT sits in a lambda and returns only from that, so the checks below run even if the
    // export failed.
    sLog = qtest::tCaptureStdout([&] { ASSERT_TRUE(tExport_RawXMLEntries(&f.doc, {pApple}, &target, true, &quiet)); });
    // The control character is left out, and said.
    EXPECT_NE(std::string::npos, sLog.find("characters XML cannot hold (U+0001) left out in entry 'apple'")) << sLog;
    const std::string sFile = sDir + "/" + std::to_string(pApple->GetID()) + ".xml";
    std::string sLint;
    EXPECT_TRUE(qtest::XMLWellFormed(sFile, &sLint)) << sLint << qtest::ReadFile(sFile);
    EXPECT_NE(std::string::npos, qtest::ReadFile(sFile).find("a &lt; b &amp; c&gt; d")) << qtest::ReadFile(sFile);
}

TEST(RawXMLExportText, FilesUsingTheDocumentsEntitiesDeclareThem)
{
    tcExportFixture f;
    tcMessages messages;
    f.doc.GetDTD()->AddEntity(L"ndash", L"\u2013");
    // A percent sign cannot stand as itself in an entity's declared value, where it would begin a
    // parameter entity reference. The declaration is therefore expected as "100&#x25;", which a
    // reader turns back into "100%".
    f.doc.GetDTD()->AddEntity(L"pct", L"100%");
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    // Four cases in one text: two references to declared entities and a numeric reference, which
    // must stay as they are, and the bare ampersand of "AT&T", which must become "&amp;".
    f.AddSense(pApple, L"one &ndash; two &pct; AT&T &#233;");
    std::vector<tcEntry*> aEntries = tAllEntries(f);
    const std::string sDir = qtest::MakeTempDir("raw-entities");
    CExportTargetDisk target;
    target.m_sFolder = sDir + "/raw";
    tcProgress quiet;
    ASSERT_TRUE(tExport_RawXMLEntries(&f.doc, aEntries, &target, true, &quiet));
    for (tcEntry* pEntry : aEntries)
    {
        const std::string sFile = target.m_sFolder + "/" + std::to_string(pEntry->GetID()) + ".xml";
        const std::string sText = qtest::ReadFile(sFile);
        EXPECT_TRUE(qtest::XMLWellFormed(sFile)) << sText;
        // Only a file that uses an entity carries the declarations.
        EXPECT_EQ(pEntry == pApple, sText.find("<!DOCTYPE Entry [") != std::string::npos) << sText;
    }
    const std::string sApple = qtest::ReadFile(target.m_sFolder + "/" + std::to_string(pApple->GetID()) + ".xml");
    EXPECT_NE(std::string::npos, sApple.find("one &ndash; two &pct; AT&amp;T &#233;")) << sApple;
    EXPECT_NE(std::string::npos, sApple.find("<!ENTITY pct \"100&#x25;\">")) << sApple;

    const std::string sOne = sDir + "/one.xml";
    // The single file holds the same entity references, so it can be well formed only if it
    // declares them too.
    ASSERT_EQ(1, tExport_RawXMLEntriesAsOneFile(tFromUTF8(sOne), &f.doc, aEntries, &quiet));
    EXPECT_TRUE(qtest::XMLWellFormed(sOne)) << qtest::ReadFile(sOne);
}

// A carriage return of a text, lone or before a line feed, and one in a
// CDATA section, reach a standalone reader as a carriage return; the file
// declares the entity the entry uses.
TEST(RawXMLExportText, CarriageReturnsAreWrittenAsReferences)
{
    tcExportFixture f;
    f.doc.GetDTD()->AddEntity(L"ndash", L"\u2013");
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    ASSERT_NE(nullptr, pApple);
    // XML readers turn a literal carriage return, alone or before a line feed, into a line feed.
    // Only the reference "&#xD;" survives reading, so both forms are tried here.
    tcNode* pSense = f.AddSense(pApple, L"one\r\ntwo\rthree &ndash; four");
    // References are not recognised inside a CDATA section, so the section has to be closed before
    // the carriage return and opened again after it: "c\rd" becomes two sections with "&#xD;"
    // between them.
    tcCDATA* pCData = static_cast<tcCDATA*>(f.doc.AllocateCDataNode());
    pCData->SetText(L"c\rd");
    pSense->AddChildLast(pCData);
    const std::string sDir = qtest::MakeTempDir("raw-cr");
    CExportTargetDisk target;
    target.m_sFolder = sDir;
    tcProgress quiet;
    ASSERT_TRUE(tExport_RawXMLEntries(&f.doc, {pApple}, &target, true, &quiet));
    const std::string sFile = sDir + "/" + std::to_string(pApple->GetID()) + ".xml";
    const std::string sText = qtest::ReadFile(sFile);
    std::string sLint;
    EXPECT_TRUE(qtest::XMLWellFormed(sFile, &sLint)) << sLint << sText;
    EXPECT_EQ(std::string::npos, sText.find('\r')) << sText;
    EXPECT_NE(std::string::npos, sText.find("one&#xD;\ntwo&#xD;three &ndash; four")) << sText;
    EXPECT_NE(std::string::npos, sText.find("<![CDATA[c]]>&#xD;<![CDATA[d]]>")) << sText;
}

namespace
{
// The element names and stored texts of a tree, in order.
std::wstring tRawTexts(tcNode* pNode)
{
    std::wstring s = pNode->GetElement() ? pNode->GetElementName() : L"";
    if (pNode->GetClassType() == NODE_TEXTNODE)
        s += std::wstring(L"\"") + static_cast<tcText*>(pNode)->GetText() + L"\"";
    s += L"(";
    for (tcNode* c : pNode->GetChildren())
        if (c)
            s += tRawTexts(c);
    return s + L")";
}
}

// The other files that hold one entry's XML as a document of their own (the
// recovery files of a database's unsaved entries and of a served document's
// refused saves): an entry using one of the document's entities declares
// them, and reads back whole; one that uses none is written as before.
TEST(RawXMLExportText, RecoveryFilesOfAnEntryUsingTheDocumentsEntitiesDeclareThem)
{
    tcExportFixture f;
    f.doc.GetDTD()->AddEntity(L"ndash", L"\u2013");
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    ASSERT_NE(nullptr, pApple);
    f.AddSense(pApple, L"one &ndash; two, R&D");
    const std::string sDir = qtest::MakeTempDir("entry-xml-files");
    for (tcEntry* pEntry : tAllEntries(f))
    {
        const bool bUses = pEntry == pApple;
        SCOPED_TRACE(tToUTF8(pEntry->GetLemmaSign()));
        // Generated with entry IDs, unlike the default of tEntryXML, because the recovery file is
        // expected to keep them.
        const std::string sXML = tToUTF8(pEntry->GenerateXML(true, true, true));
        const std::string sPath = sDir + "/entry_" + std::to_string(pEntry->GetID()) + ".xml";
        ASSERT_TRUE(tWriteEntryXMLFile(pEntry, tFromUTF8(sPath)));
        const std::string sText = qtest::ReadFile(sPath);
        // The text built in memory and the bytes on disk have to agree, so either way of getting a
        // recovery file gives the same content.
        EXPECT_EQ(sText, tEntryXMLFile(pEntry, true));
        std::string sCheck;
        EXPECT_TRUE(qtest::XMLWellFormed(sPath, &sCheck)) << sCheck << sText;
        EXPECT_EQ(bUses, sText.find("<!ENTITY ndash ") != std::string::npos) << sText;
        if (!bUses)
        {
            EXPECT_EQ(sText, "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + sXML + "\n");
        }
        // Read back as the next session reads it: the same entry.
        const wxString sBody = tEntryXMLOfRecoveryFile(wxString::FromUTF8(sText));
        // Reading takes off the byte order mark, the XML declaration and any entity declarations;
        // what remains must equal the generated XML exactly.
        EXPECT_EQ(tToUTF8(sBody.ToStdWstring()), sXML);
        tcNode* pScratch = f.doc.AllocateElement(f.pSection1->GetElement(), false, true);
        // With no vector passed, the parsed entry becomes a child of the scratch section, so one
        // call at the end frees both.
        ASSERT_TRUE(pScratch->ParseXML(sBody, &f.doc, 0, nullptr));
        ASSERT_EQ(1u, pScratch->GetNumChildren());
        EXPECT_EQ(tRawTexts(pScratch->GetChild(0)), tRawTexts(pEntry));
        if (bUses)
        {
            // Comparing the two trees would not notice a reference lost in both, so the source
            // entry is checked to still hold it unexpanded.
            EXPECT_NE(std::wstring::npos, tRawTexts(pEntry).find(L"one &ndash; two"));
        }
        f.doc.DeleteTreeFromMem(pScratch);
    }
}
