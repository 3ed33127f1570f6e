// File/Save As into TMX, XLIFF or SRX from the main frame: a document that
// such a writer cannot write whole is refused before anything is asked or
// written, naming the types it can be saved as; a document read from such a
// file is still saved back.
#include "importers/ImportInterchange.h"
#include "importers/ImportTBX.h"

#include "foundation/vkPaths.h"
#include "io/vkKelvoniFile.h"
#include "model/vkDocument.h"

#include "../../support/vkFrameFixture.h"

#include <wx/dialog.h>
#include <wx/menu.h>

#include <filesystem>
#include <unistd.h>

namespace
{
// The position of a type in the registry, -1 when it is not registered. The tests add it to 26471
// to get the command of that type's Save As item, so position 2 stands for 26473.
int IndexOf(const tcIORegistry& r, const _tGUID& type)
{
    for (int i = 0; i < r.GetNumIO(); ++i)
        if (tGUIDsEqual(r.GetIOType(i), type))
            return i;
    return -1;
}

// Registers the types with both the open and the save flags, so a refusal in these tests comes
// from the document and not from a type that cannot save at all.
void RegisterNativeTMXAndXLIFF(tcIORegistry& r)
{
    tRegisterKelvoniFile(&r, nullptr);
    r.RegisterIO(g_TMXImporterGUID, IOFLAG_OPEN | IOFLAG_SAVEAS | IOFLAG_SAVE, L"TMXImporter",
                 L"TMX (Translation Memory eXchange) in TMX mode [beta]", &AllocateIO_TMXImporter,
                 &SelectDataSource_TMXImporter);
    r.RegisterIO(g_XLIFFImporterGUID, IOFLAG_OPEN | IOFLAG_SAVEAS | IOFLAG_SAVE, L"XLIFFImporter",
                 L"XLIFF in XLIFF mode [beta]", &AllocateIO_XLIFFImporter, &SelectDataSource_XLIFFImporter);
}
}

// A new termbase is sent to both writers in turn. Each time there has to be exactly one message
// and nothing else: no file question, no file, no change to the title or the dirty flag.
TEST_F(tcRegistryFrameTest, SaveAsTMXOrXLIFFOfATermbaseIsRefusedBeforeAnyQuestionAndWritesNothing)
{
    RegisterNativeTMXAndXLIFF(m_Registry);
    std::vector<std::wstring> aTold;
    // Stands in for the message boxes: it notes the text and answers at once, so the test does not
    // wait for a user and can check what was said.
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int) {
        aTold.push_back(sText);
        return wxOK;
    });
    // Counts the questions for a file name. The answer given is a usable path, so a Save As that
    // did get this far would go on and write there, where the checks at the end would find it.
    int nAsked = 0;
    const std::string sTarget = m_sDir + "/terms.tmx";
    tPromptSetFileAnswerer([&](const tsPromptFileRequest&, std::vector<std::wstring>& a) {
        ++nAsked;
        a.assign(1, wxString::FromUTF8(sTarget.c_str()).ToStdWstring());
        return true;
    });
    // The new termbase's warning about its languages.
    tPromptSetDialogDriver([](wxDialog* p) {
        // EndModal may be called only on a dialog that is shown modally; one without a modal loop
        // is left alone.
        if (p->IsModal())
            p->EndModal(wxID_OK);
    });
    CFrameWindow* pFrame = OpenFrame();
    pFrame->DoFileNew();
    // From here on no dialog is confirmed automatically, since the driver was meant only for
    // creating the termbase.
    tPromptSetDialogDriver(nullptr);
    ASSERT_NE(nullptr, g_App.GetCurrentDoc());
    // Kept from before the commands, to show at the end that a refusal leaves the frame and the
    // document as they were.
    const wxString sTitle = pFrame->GetTitle();
    const bool bDirty = g_App.GetCurrentDoc()->IsDirty();
    for (const _tGUID* pType : {&g_TMXImporterGUID, &g_XLIFFImporterGUID})
    {
        // Emptied for each type; otherwise the first refusal would end the second wait at once and
        // the count of one would be wrong.
        aTold.clear();
        const int nIndex = IndexOf(m_Registry, *pType);
        ASSERT_GE(nIndex, 0);
        // The command is only posted, as if chosen from the menu, and is handled once events are
        // pumped. That is why its effect has to be waited for and cannot be checked on the next
        // line.
        tPostUICommand(26471 + nIndex);
        qtest::PumpUntil([&] { return !aTold.empty(); }, 20000);
        RunPending();
        ASSERT_EQ(1u, aTold.size());
        const std::wstring sName = m_Registry.GetIOName(*pType);
        // Position 0 means that the message begins with this sentence; the text may go on after
        // the name of the type.
        EXPECT_EQ(0u, aTold[0].find(L"This document cannot be saved as " + sName)) << aTold[0];
        // The types it can be saved as: the native one, not the refused ones.
        const size_t nList = aTold[0].find(L"It can be saved as: ");
        // Has to hold before the text is cut, because substr() throws when given npos.
        ASSERT_NE(std::wstring::npos, nList) << aTold[0];
        // The refused type is named at the start of the message, so the searches for "TMX" and
        // "XLIFF" must look only at the list behind it.
        const std::wstring sList = aTold[0].substr(nList);
        EXPECT_NE(std::wstring::npos, sList.find(L"Kelvoni document")) << aTold[0];
        EXPECT_EQ(std::wstring::npos, sList.find(L"TMX")) << aTold[0];
        EXPECT_EQ(std::wstring::npos, sList.find(L"XLIFF")) << aTold[0];
    }
    EXPECT_EQ(0, nAsked);
    EXPECT_NE(0, access(sTarget.c_str(), F_OK));
    // Looks for leftovers as well: a name that starts with "wqTerm" is accepted in the directory,
    // and any other file would have been left there by a refused save.
    for (const auto& e : std::filesystem::directory_iterator(m_sDir))
        EXPECT_EQ(0u, e.path().filename().string().rfind("wqTerm", 0)) << e.path();
    EXPECT_EQ(sTitle, pFrame->GetTitle());
    EXPECT_EQ(bDirty, g_App.GetCurrentDoc()->IsDirty());
}

// One document, two outcomes: refused as XLIFF, with TMX now among the types offered, and then
// saved as TMX. The order matters, since the title taken before the refusal is also what the later
// save has to change.
TEST_F(tcRegistryFrameTest, ATMXDocumentIsSavedAsTMXAndItsRefusalAsXLIFFNamesTMX)
{
    RegisterNativeTMXAndXLIFF(m_Registry);
    // Works on a copy in the temporary directory, so the fixture shared with other tests cannot be
    // changed by a save.
    const std::string sSource = m_sDir + "/memory.tmx";
    qtest::WriteFile(sSource,
                     qtest::ReadFile(std::string(QUARN_TEST_DATA_DIR) + "/interchange/lisa-ExportTest1B.tmx"));
    std::vector<std::wstring> aTold;
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int) {
        aTold.push_back(sText);
        return wxOK;
    });
    // The answerer holds a reference to this string, so each step sets its own target before it
    // posts its command.
    std::string sTarget;
    tPromptSetFileAnswerer([&](const tsPromptFileRequest&, std::vector<std::wstring>& a) {
        a.assign(1, wxString::FromUTF8(sTarget.c_str()).ToStdWstring());
        return true;
    });
    // The fonts the file's styles name may be missing here.
    CFrameWindow* pFrame = OpenFrame("[UserInterface]\nDontShowMissingFontsWarning=1\n");
    pFrame->LoadDatasource(wxString::FromUTF8(sSource.c_str()).wc_str(), g_TMXImporterGUID, L"", L"", false);
    RunPending();
    ASSERT_NE(nullptr, g_App.GetCurrentDoc());
    // The streamed text is evaluated only when the assertion fails, and then the vector has an
    // entry, so aTold[0] is not read from an empty one. The same goes for the later checks of this
    // kind.
    ASSERT_TRUE(aTold.empty()) << aTold[0];

    // Refused as XLIFF: nothing asked or written, the title as it was.
    const wxString sTitle = pFrame->GetTitle();
    // A target is set although none should be asked for: if the question came all the same, the
    // file written would be found below.
    sTarget = m_sDir + "/memory.xlf";
    tPostUICommand(26471 + IndexOf(m_Registry, g_XLIFFImporterGUID));
    qtest::PumpUntil([&] { return !aTold.empty(); }, 20000);
    RunPending();
    ASSERT_EQ(1u, aTold.size());
    // The position is used again as the start of the next two searches, which keeps the name of
    // the refused type at the beginning out of them.
    const size_t nList = aTold[0].find(L"It can be saved as: ");
    ASSERT_NE(std::wstring::npos, nList) << aTold[0];
    EXPECT_NE(std::wstring::npos, aTold[0].find(L"TMX (Translation Memory eXchange)", nList)) << aTold[0];
    EXPECT_EQ(std::wstring::npos, aTold[0].find(L"XLIFF", nList)) << aTold[0];
    EXPECT_NE(0, access(sTarget.c_str(), F_OK));
    EXPECT_EQ(sTitle, pFrame->GetTitle());

    // Saved as TMX: a file with its one root, and the frame shows its name.
    aTold.clear();
    sTarget = m_sDir + "/copy.tmx";
    tPostUICommand(26471 + IndexOf(m_Registry, g_TMXImporterGUID));
    // Waits for the title too, because a file exists from the moment it is created and its mere
    // presence does not show that the save has finished.
    qtest::PumpUntil([&] { return access(sTarget.c_str(), F_OK) == 0 && pFrame->GetTitle() != sTitle; }, 20000);
    RunPending();
    EXPECT_TRUE(aTold.empty()) << aTold[0];
    const std::string sSaved = qtest::ReadFile(sTarget);
    // The blank after the name keeps this to the start tag of the root: neither "</tmx>" nor
    // "<!DOCTYPE tmx" contains it. The second search starts one character later, so it finds only
    // another root.
    const size_t nRoot = sSaved.find("<tmx ");
    ASSERT_NE(std::string::npos, nRoot) << sSaved.substr(0, 2000);
    EXPECT_EQ(std::string::npos, sSaved.find("<tmx ", nRoot + 1)) << sSaved.substr(0, 2000);
    EXPECT_NE(std::string::npos, sSaved.find("</tmx>")) << sSaved.substr(0, 2000);
    EXPECT_NE(std::string::npos, pFrame->GetTitle().find("copy.tmx")) << pFrame->GetTitle();
}

// A dictionary saved as TBX keeps its entries' names: each headword is the
// term of its section's language.
TEST_F(tcRegistryFrameTest, TheSampleDictionarySavedAsTBXKeepsItsHeadwords)
{
    tRegisterKelvoniFile(&m_Registry, nullptr);
    m_Registry.RegisterIO(g_TBXImporterGUID, IOFLAG_OPEN | IOFLAG_SAVEAS | IOFLAG_SAVE, L"TBXImporter",
                          L"TBX (TermBase eXchange)", &AllocateTBXImporter, &SelectDataSource_TBXImporter);
    const std::string sSource = m_sDir + "/Sample glossary.wqdict";
    qtest::WriteFile(sSource, qtest::ReadFile(QUARN_BIN_DIR "/Samples/Sample glossary.wqdict"));
    std::vector<std::wstring> aTold;
    // Gives each message its default answer, where the tests above answer wxOK, so a question with
    // several buttons goes the way it proposes.
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int nDefault) {
        aTold.push_back(sText);
        return nDefault;
    });
    const std::string sTarget = m_sDir + "/glossary.tbx";
    tPromptSetFileAnswerer([&](const tsPromptFileRequest&, std::vector<std::wstring>& a) {
        a.assign(1, wxString::FromUTF8(sTarget.c_str()).ToStdWstring());
        return true;
    });
    // The writer names languages through the language registry.
    const wxString sOldData = g_sDataPath;
    // A global that other tests in this process read as well, so the old value is put back once
    // the file has been written and before the result is checked.
    g_sDataPath = QUARN_BIN_DIR;
    // The TBX options the writer's importer shows once, confirmed as they are.
    tPromptSetDialogDriver([](wxDialog* p) {
        if (p->IsModal())
            p->EndModal(wxID_OK);
    });
    CFrameWindow* pFrame = OpenFrame("[UserInterface]\nDontShowMissingFontsWarning=1\n");
    pFrame->LoadDatasource(wxString::FromUTF8(sSource.c_str()).wc_str(), g_KelvoniFileGUID, L"", L"", true);
    RunPending();
    ASSERT_NE(nullptr, g_App.GetCurrentDoc());
    tPostUICommand(26471 + IndexOf(m_Registry, g_TBXImporterGUID));
    qtest::PumpUntil([&] { return access(sTarget.c_str(), F_OK) == 0; }, 20000);
    RunPending();
    tPromptSetDialogDriver(nullptr);
    g_sDataPath = sOldData;
    // Read only after the pending work has run, since the wait above ends as soon as the file
    // exists.
    const std::string sSaved = qtest::ReadFile(sTarget);
    EXPECT_NE(std::string::npos, sSaved.find("<term>backup</term>")) << sSaved.substr(0, 2000);
    EXPECT_NE(std::string::npos, sSaved.find("<langSet xml:lang=\"en\">")) << sSaved.substr(0, 2000);
    // An element named after the document's own structure would show that it was written out as it
    // is instead of being mapped to TBX terms.
    EXPECT_EQ(std::string::npos, sSaved.find("<Sense")) << sSaved.substr(0, 2000);
}

// A name chosen without an extension gets the format's, as the native Save
// As gives its own, so that File > Open of that format lists the file; the
// importer's options are not asked for a file being written.
TEST_F(tcRegistryFrameTest, SavedAsTBXUnderANameWithoutExtensionTheFileGetsTbxAndNoImportOptionsAreAsked)
{
    tRegisterKelvoniFile(&m_Registry, nullptr);
    m_Registry.RegisterIO(g_TBXImporterGUID, IOFLAG_OPEN | IOFLAG_SAVEAS | IOFLAG_SAVE, L"TBXImporter",
                          L"TBX (TermBase eXchange)", &AllocateTBXImporter, &SelectDataSource_TBXImporter);
    const std::string sSource = m_sDir + "/Sample glossary.wqdict";
    qtest::WriteFile(sSource, qtest::ReadFile(QUARN_BIN_DIR "/Samples/Sample glossary.wqdict"));
    std::vector<std::wstring> aTold;
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int nDefault) {
        aTold.push_back(sText);
        return nDefault;
    });
    tPromptSetFileAnswerer([&](const tsPromptFileRequest&, std::vector<std::wstring>& a) {
        // The chosen name has no dot at all, so the ".tbx" expected below can only have been added
        // by the Save As.
        a.assign(1, wxString::FromUTF8((m_sDir + "/teamgloss_export").c_str()).ToStdWstring());
        return true;
    });
    const wxString sOldData = g_sDataPath;
    g_sDataPath = QUARN_BIN_DIR;
    std::vector<wxString> asDialogs;
    tPromptSetDialogDriver([&](wxDialog* p) {
        asDialogs.push_back(p->GetTitle());
        if (p->IsModal())
            p->EndModal(wxID_OK);
    });
    CFrameWindow* pFrame = OpenFrame("[UserInterface]\nDontShowMissingFontsWarning=1\n");
    pFrame->LoadDatasource(wxString::FromUTF8(sSource.c_str()).wc_str(), g_KelvoniFileGUID, L"", L"", true);
    RunPending();
    ASSERT_NE(nullptr, g_App.GetCurrentDoc());
    // Opening the glossary may show dialogs of its own; they are forgotten here, so that what is
    // collected from now on belongs to the Save As.
    asDialogs.clear();
    const std::string sWritten = m_sDir + "/teamgloss_export.tbx";
    tPostUICommand(26471 + IndexOf(m_Registry, g_TBXImporterGUID));
    qtest::PumpUntil([&] { return access(sWritten.c_str(), F_OK) == 0; }, 20000);
    RunPending();
    tPromptSetDialogDriver(nullptr);
    g_sDataPath = sOldData;
    // The wait also ends when its limit is reached, so whether the file is there has to be checked
    // again. The bare name must not exist beside it, which rules out a file written first without
    // its extension.
    EXPECT_EQ(0, access(sWritten.c_str(), F_OK));
    EXPECT_NE(0, access((m_sDir + "/teamgloss_export").c_str(), F_OK));
    EXPECT_TRUE(asDialogs.empty()) << asDialogs[0];
    EXPECT_TRUE(aTold.empty()) << aTold[0];
}

// The Save As items of the types that cannot hold a termbase are offered
// disabled, their help text saying why; the native one stays.
TEST_F(tcRegistryFrameTest, SaveAsOffersATermbaseOnlyTheTypesThatCanHoldItAndSaysWhyTheOthersCannot)
{
    // The menu is expected to hold one Save As item per registered type, so the types are
    // registered before the frame is opened.
    RegisterNativeTMXAndXLIFF(m_Registry);
    tPromptSetAnswerer([](const std::wstring&, const std::wstring&, long, int nDefault) { return nDefault; });
    tPromptSetDialogDriver([](wxDialog* p) {
        if (p->IsModal())
            p->EndModal(wxID_OK);
    });
    CFrameWindow* pFrame = OpenFrame();
    pFrame->DoFileNew();
    tPromptSetDialogDriver(nullptr);
    RunPending();
    ASSERT_NE(nullptr, g_App.GetCurrentDoc());
    wxMenuBar* pBar = pFrame->GetMenuBar();
    ASSERT_NE(nullptr, pBar);
    const struct
    {
        const _tGUID* pType;
        bool bOffered;
    } aCases[] = {{&g_KelvoniFileGUID, true}, {&g_TMXImporterGUID, false}, {&g_XLIFFImporterGUID, false}};
    for (const auto& c : aCases)
    {
        const int nID = 26471 + IndexOf(m_Registry, *c.pType);
        // Adds the name of the type to any failure below, as the same checks run for each row of
        // the table.
        SCOPED_TRACE(m_Registry.GetIOName(*c.pType));
        wxMenuItem* pItem = pBar->FindItem(nID);
        ASSERT_NE(nullptr, pItem);
        EXPECT_EQ(c.bOffered, pItem->IsEnabled());
        const wxString sHelp = pItem->GetHelp();
        // Checks both directions at once: a disabled item has to give the reason in its help text,
        // and an enabled one must not carry such a text.
        EXPECT_EQ(!c.bOffered, sHelp.StartsWith(L"This document cannot be saved as ")) << sHelp;
    }
}
