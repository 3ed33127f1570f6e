// Opening a database document through its local cache from the real frame:
// File/Open's "cached" type, the data-source dialog typed into, the log-on,
// and the cache file the opening leaves.
#include "../../support/vkFrameFixture.h"
#include "../../support/vkDbDocumentFixture.h"
#include "../../support/vkDialogKeys.h"

#include "dbcache/vkCached.h"
#include "dbcache/vkCacheFolders.h"
#include "foundation/vkPrompt.h"
#include "settings/vkOptions.h"
#include "section/Section.h"
#include "services/vkTextInput.h"
#include "users/vkDlgLogon.h"
#include "services/vkWindowList.h"

#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <sys/stat.h>

namespace
{
// The "cached" row's identifier of the program's table.
const _tGUID g_TestCachedGUID = {{0x5B, 0x3E, 0x71, 0x0C, 0x2D, 0x94, 0x4A, 0x61, 0x8E, 0x07, 0xC4, 0x19, 0xA2, 0x6F,
                                  0x30, 0x03}};

// Each test gets its own SQLite source with two sections and three entries, and a frame whose
// registry knows the cached type. The cache is directed below the test's directory.
class OpenCachedFrame : public tcRegistryFrameTest
{
protected:
    void SetUp() override
    {
        tcRegistryFrameTest::SetUp();
        // A skip in the base SetUp returns from that function only, so it has to be asked for here
        // before anything is built on the missing frame.
        if (IsSkipped())
            return;
        std::string sWhy;
        ASSERT_TRUE(fx.Create(qtest::BACKEND_SQLITE, 3.1f, &sWhy)) << sWhy;
        ASSERT_TRUE(fx.AddSkeleton());
        ASSERT_TRUE(fx.Insert(L"sections", L"node_id,name,options,alphabetql,sortmethod_index",
                              {{20, L"English", 0, L"", -1}, {10, L"Zulu", 0, L"", -1}}));
        // The second value ties an entry to its section: cat and apple belong to English (20),
        // inja to Zulu (10).
        ASSERT_TRUE(fx.Insert(L"entries", L"node_id,section_id,name,number,deleted,modified",
                              {{101, 20, L"cat", 0, 0, wxDateTime::Now()},
                               {102, 20, L"apple", 0, 0, wxDateTime::Now()},
                               {104, 10, L"inja", 0, 0, wxDateTime::Now()}}));
        m_Registry.RegisterIO(g_TestCachedGUID, 0x111, L"cached", L"ODBC database (cached)", &tAllocateIO_Cached,
                              &tSelectDatasource_Cached);
        // Message prompts are answered with their default, so none waits for a user. Dialogs are a
        // separate matter, handled by the driver the test installs.
        tPromptSetAnswerer([](const std::wstring&, const std::wstring&, long, int nDefault) { return nDefault; });
        tPromptSetNoUserInteraction(false);
        OpenFrame();
        // Lets the test recognize the cache file by its path.
        m_sCacheBase = m_sDir + "/cachebase";
        tGetOptions()->AddProperty(tTYPE_STRING, L"/ODBC", L"CachePath", L"", L"");
        tGetOptions()->SetStringW(L"/ODBC", L"CachePath", wxString::FromUTF8(m_sCacheBase).ToStdWstring());
    }
    void TearDown() override
    {
        // The driver captures local variables of the test by reference, and these are gone by now;
        // a dialog shown during the base TearDown must not reach it.
        tPromptSetDialogDriver(nullptr);
        // The options are reached through a global function, so the path is blanked for tests that
        // follow. After a skip it was never set.
        if (!IsSkipped())
            tGetOptions()->SetStringW(L"/ODBC", L"CachePath", L"");
        tcRegistryFrameTest::TearDown();
    }

    qtest::tcDbDocumentFixture fx;
    std::string m_sCacheBase;
};
}

TEST_F(OpenCachedFrame, FileOpenThroughTheCacheAsksForTheSourceAndLeavesTheCacheFile)
{
    // Narrows char by char, which keeps ASCII text only; the same goes for the prefix.
    const std::string sName(fx.Info().sConnectionString.begin(), fx.Info().sConnectionString.end());
    const std::string sPrefix(fx.Prefix().begin(), fx.Prefix().end());
    std::wstring sIntro;
    // Called for each dialog that DoFileOpen brings up, and tells them apart by content: the
    // log-on by its class, the data-source dialog by its two field identifiers. Any other modal
    // dialog is ended with OK, as otherwise the opening would wait in it forever.
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        if (auto* pLogon = dynamic_cast<CDlgLogon*>(pDialog))
        {
            qtest::TypeInto(pLogon->m_pUserName, "ann");
            qtest::TypeInto(pLogon->m_pPassword, "secret");
            qtest::PressOK(pLogon);
            return;
        }
        auto* pName = dynamic_cast<wxTextCtrl*>(pDialog->FindWindow(ID_TEXTINPUT_FIRSTFIELD));
        auto* pPrefix = dynamic_cast<wxTextCtrl*>(pDialog->FindWindow(ID_TEXTINPUT_FIRSTFIELD + 1));
        if (pName && pPrefix)
        {
            // The message is the read-only text above the fields.
            for (wxWindow* p : pDialog->GetChildren())
                if (auto* pText = dynamic_cast<wxTextCtrl*>(p))
                    if (pText != pName && pText != pPrefix)
                        sIntro += pText->GetValue().ToStdWstring();
            pName->SetValue(wxString::FromUTF8(sName));
            qtest::TypeInto(pPrefix, sPrefix);
            qtest::PressOK(pDialog);
        }
        else if (pDialog->IsModal())
            pDialog->EndModal(wxID_OK);
    });
    m_pFrame->DoFileOpen(g_TestCachedGUID);
    // One window opens per section, so two means that both English and Zulu have arrived.
    ASSERT_TRUE(qtest::PumpUntil([&] { return tGetNumWQWindows() == 2; }, 30000));
    auto* pIO = dynamic_cast<tcCached*>(g_App.GetCurrentIO());
    ASSERT_NE(nullptr, pIO);
    EXPECT_TRUE(pIO->UsesCache());
    // rfind with position 0 looks at the start only, so 0 means that the path begins with the
    // cache folder.
    EXPECT_EQ(pIO->m_sCacheFile.rfind(wxString::FromUTF8(m_sCacheBase).ToStdWstring(), 0), 0u);
    struct stat st;
    // lstat doesn't follow links, so a symbolic link in place of the file would fail the
    // regular-file check below.
    EXPECT_EQ(lstat(wxString(pIO->m_sCacheFile).ToStdString(wxConvFile).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_TRUE(HDF5CheckIfFileExists(pIO->m_hFile, "DICTIONARY"));
    EXPECT_FALSE(HDF5CheckIfFileExists(pIO->m_hFile, "INCOMPLETECACHE"));
    EXPECT_EQ(tGetOptions()->GetStringS(L"/ODBC", L"LastPrefix", L""), fx.Prefix());
    // The text was gathered by the driver while the data-source dialog was up; it stays empty if
    // that dialog never appeared.
    EXPECT_NE(sIntro.find(L"Tools / Reset cache"), std::wstring::npos) << qtest::Narrow(sIntro);
    int nItems = 0;
    for (unsigned i = 0; i < 2; ++i)
        if (auto* p = dynamic_cast<CSection*>(tGetWQWindow(i)))
        {
            // A list may still be empty when its window opens, so events are pumped until the
            // first items show.
            qtest::PumpUntil([&] { return p->m_pEntryList->GetItemCount() > 0; }, 10000);
            nItems += p->m_pEntryList->GetItemCount();
        }
    // Two English entries and one Zulu entry; adding them up makes the order of the windows
    // irrelevant.
    EXPECT_EQ(nItems, 3);
}
