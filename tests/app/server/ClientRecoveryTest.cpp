// The rules of a client's recovery folder, on a termbase in memory: what a
// save carries is on disk before it is sent and goes once stored, a refused
// entry's text stays, an edit given up goes, a run that lives is never
// reported by another, and the next run says what an ended one left, once.
#include "vkServerFixture.h"
#include "../../support/vkDbDocumentFixture.h"
#include "../../support/vkLogCapture.h"
#include "../../support/vkTestSupport.h"

#include "server/vkClientRecovery.h"
#include "services/vkRecoveryFiles.h"

#include <gtest/gtest.h>

#include <wx/dir.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace qserver;

namespace
{
const std::wstring kAddress = L"http://127.0.0.1:8123/jsonrpc/";

// The termbase with five entries, and a data folder of the test's own.
class ClientRecoveryFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sData = qtest::MakeTempDir("client-recovery-folder");
        pData = std::make_unique<qtest::tcEnvGuard>("XDG_DATA_HOME", sData.c_str());
        for (int i = 0; i < 5; ++i)
            aEntries.push_back(tb.AddEntry(tb.pEnglish, L"word" + std::to_wstring(i), {L"t"}));
    }

    // Edits the entry: a new headword, and the changed flag.
    void Edit(int i, const std::wstring& sLemma)
    {
        aEntries[i]->SetLemmaSign(sLemma.c_str());
        aEntries[i]->SetChanged(true, false);
    }

    // The names of the files below the data folder, and what they hold
    // (node streams read as ASCII).
    std::vector<std::string> Files(const wchar_t* sPattern) const
    {
        wxArrayString a;
        wxDir::GetAllFiles(wxString::FromUTF8(sData), &a, sPattern);
        std::vector<std::string> aNames;
        for (const wxString& f : a)
            aNames.push_back(wxFileName(f).GetFullName().utf8_string());
        std::sort(aNames.begin(), aNames.end());
        return aNames;
    }
    std::string Text() const
    {
        wxArrayString a;
        wxDir::GetAllFiles(wxString::FromUTF8(sData), &a, L"*");
        std::string s;
        for (const wxString& f : a)
        {
            std::string sFile = qtest::ReadFile(f.utf8_string());
            sFile.erase(std::remove(sFile.begin(), sFile.end(), '\0'), sFile.end());
            s += sFile;
        }
        return s;
    }
    std::string CopyName(int i) const { return "entry_" + std::to_string(aEntries[i]->GetID()) + ".node"; }

    qtest::tcNoUserInteraction noUser;
    std::string sData;
    std::unique_ptr<qtest::tcEnvGuard> pData;
    tcServedTermbase tb;
    std::vector<tcEntry*> aEntries;
};
} // namespace

TEST_F(ClientRecoveryFolder, ASavesEntriesAreOnDiskBeforeItIsSentAndOnlyTheStoredOnesGo)
{
    tcClientRecovery recovery;
    recovery.Begin(kAddress, L"Maria");
    for (int i = 0; i < 3; ++i)
        Edit(i, L"edited" + std::to_wstring(i));
    recovery.BeforeSend({aEntries[0], aEntries[1], aEntries[2]});
    EXPECT_EQ(std::vector<std::string>{"save.journal"}, Files(L"save.journal"));
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(std::string::npos, Text().find("edited" + std::to_string(i))) << i;

    // The server stored 0 and refused 1 (which now shows the stored text
    // again); 2 was not answered for yet.
    aEntries[0]->ClearEditedFlags();
    aEntries[1]->ClearEditedFlags();
    aEntries[1]->SetLemmaSign(L"word1");
    recovery.Answered({aEntries[0], aEntries[1]}, {aEntries[1]->GetID()});
    EXPECT_EQ(std::vector<std::string>{CopyName(1)}, Files(L"entry_*.node"));
    EXPECT_NE(std::string::npos, Text().find("edited1")) << "the refused text stays";
    EXPECT_NE(std::string::npos, Text().find("edited2")) << "still in the journal";
    EXPECT_EQ(std::string::npos, Text().find("edited0")) << "stored: gone";

    // The last one is stored: the journal goes, the refused text stays,
    // also when the watch prunes what is no longer unsaved.
    aEntries[2]->ClearEditedFlags();
    recovery.Answered({aEntries[2]}, {});
    EXPECT_TRUE(Files(L"save.journal").empty());
    recovery.KeepUnsaved(tb.pDoc.get(), true);
    EXPECT_EQ(std::vector<std::string>{CopyName(1)}, Files(L"entry_*.node"));
}

TEST_F(ClientRecoveryFolder, AnIdleEditIsCopiedOnceAndItsCopyGoesWhenTheEditIsGivenUp)
{
    tcClientRecovery recovery;
    recovery.Begin(kAddress, L"Maria");
    Edit(3, L"typed");
    EXPECT_EQ(1, recovery.KeepUnsaved(tb.pDoc.get(), true));
    const std::vector<std::string> aBoth = {"entry_" + std::to_string(aEntries[3]->GetID()) + ".node",
                                            "entry_" + std::to_string(aEntries[3]->GetID()) + ".xml"};
    EXPECT_EQ(aBoth, Files(L"entry_*"));
    EXPECT_NE(std::string::npos, Text().find("typed"));
    // Given up (the edit undone): the copy goes at the next tick.
    aEntries[3]->ClearEditedFlags();
    EXPECT_EQ(0, recovery.KeepUnsaved(tb.pDoc.get(), true));
    EXPECT_TRUE(Files(L"entry_*").empty());
}

TEST_F(ClientRecoveryFolder, ARunThatLivesIsNotReportedAndOneThatEndedIsSaidOnce)
{
    auto pFirst = std::make_unique<tcClientRecovery>();
    pFirst->Begin(kAddress, L"Maria");
    Edit(4, L"left behind");
    ASSERT_EQ(1, pFirst->KeepUnsaved(tb.pDoc.get(), false));
    const auto fNone = [](unsigned) -> tcEntry* { return nullptr; };
    {
        // Another client of the same user on the same document meanwhile.
        tcClientRecovery second;
        second.Begin(kAddress, L"Maria");
        EXPECT_TRUE(second.GetFound().empty());
        EXPECT_EQ(0, second.TellFound(tb.pDoc.get(), fNone));
    }
    // Another user, or another server, has a folder of its own.
    for (const auto& other : {std::make_pair(kAddress, std::wstring(L"ben")),
                              std::make_pair(std::wstring(L"http://127.0.0.1:8124/jsonrpc/"), std::wstring(L"Maria"))})
    {
        tcClientRecovery r;
        r.Begin(other.first, other.second);
        EXPECT_TRUE(r.GetFound().empty());
    }
    // Gone without its end: the next run says it did not end normally, once,
    // naming the entry; the copy stays.
    pFirst.reset();
    tcClientRecovery next;
    next.Begin(kAddress, L"Maria");
    ASSERT_EQ(1u, next.GetFound().size());
    EXPECT_FALSE(next.GetFound()[0].bEndedNormally);
    aEntries[4]->ClearEditedFlags();
    aEntries[4]->SetLemmaSign(L"word4");
    const std::string sLog = tCaptureLog([&] {
        EXPECT_EQ(1, next.TellFound(tb.pDoc.get(), fNone));
        EXPECT_EQ(0, next.TellFound(tb.pDoc.get(), fNone));
    });
    const std::vector<std::string> aSaid = tVisibleWarnings(sLog);
    ASSERT_EQ(1u, aSaid.size()) << sLog;
    EXPECT_NE(std::string::npos, aSaid[0].find("did not end normally")) << aSaid[0];
    EXPECT_NE(std::string::npos, aSaid[0].find("1 entry (\"left behind\")")) << aSaid[0];
    EXPECT_NE(std::string::npos, sLog.find(sData)) << "the folder is named\n" << sLog;
    EXPECT_EQ(2u, Files(L"entry_*").size());
    // A run that ends normally keeping what it could not store is read so.
    {
        tcClientRecovery ended;
        ended.Begin(kAddress, L"Maria");
        Edit(2, L"kept at the end");
        ASSERT_EQ(1, ended.KeepUnsaved(tb.pDoc.get(), false));
        ended.End(true);
    }
    tcClientRecovery after;
    after.Begin(kAddress, L"Maria");
    ASSERT_EQ(2u, after.GetFound().size());
    EXPECT_NE(after.GetFound()[0].bEndedNormally, after.GetFound()[1].bEndedNormally);
}

TEST_F(ClientRecoveryFolder, ACopyThatHoldsWhatTheServerStoresGoesWithoutAWord)
{
    {
        tcClientRecovery killed;
        killed.Begin(kAddress, L"Maria");
        Edit(0, L"stored before the answer");
        Edit(1, L"never stored");
        killed.BeforeSend({aEntries[0], aEntries[1]});
    }
    // The server holds entry 0 as it was sent.
    aEntries[0]->ClearEditedFlags();
    tcClientRecovery next;
    next.Begin(kAddress, L"Maria");
    const std::string sLog = tCaptureLog([&] {
        EXPECT_EQ(1, next.TellFound(tb.pDoc.get(), [&](unsigned nID) -> tcEntry* {
            return nID == aEntries[0]->GetID() ? aEntries[0] : nullptr;
        }));
    });
    const std::vector<std::string> aSaid = tVisibleWarnings(sLog);
    ASSERT_EQ(1u, aSaid.size()) << sLog;
    EXPECT_NE(std::string::npos, aSaid[0].find("(\"never stored\")")) << aSaid[0];
    EXPECT_EQ(std::vector<std::string>{CopyName(1)}, Files(L"entry_*.node"));
    EXPECT_TRUE(Files(L"save.journal").empty());
}

// The folder's name takes only plain letters from the address and the user.
TEST_F(ClientRecoveryFolder, NothingOfTheAddressOrTheUserNameLeavesTheRecoveryFolder)
{
    tcClientRecovery recovery;
    recovery.Begin(L"http://../../x:1/jsonrpc/", L"../../../etc/a b");
    Edit(0, L"x");
    ASSERT_EQ(1, recovery.KeepUnsaved(tb.pDoc.get(), false));
    const std::string sRoot = wxString(tRecoveryRoot()).utf8_string();
    const std::string sFolder = wxString(recovery.GetFolder()).utf8_string();
    ASSERT_EQ(0u, sFolder.find(sRoot + "/served_")) << sFolder;
    // One folder for the document and user, one for the run, below the root.
    const std::string sBelow = sFolder.substr(sRoot.size());
    EXPECT_EQ(2, std::count(sBelow.begin(), sBelow.end(), '/')) << sFolder;
    EXPECT_EQ(std::string::npos, sBelow.find(' ')) << sFolder;
    EXPECT_EQ(std::string::npos, sBelow.find("/..")) << sFolder;
}
