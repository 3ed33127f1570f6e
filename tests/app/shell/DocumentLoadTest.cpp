// Loading a data source into the frame's one document, over a scriptable
// IO type: opening results, load errors and warnings, what is left after a
// failure, the document lock, and the set-up of a loaded document.
#include "../../support/vkFrameFixture.h"
#include "vkCaptureStdout.h"

#include "../../support/DocTestSupport.h"

#include "foundation/vkPrompt.h"
#include "foundation/vkReadersWriter.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "foundation/vkGUID.h"
#include "services/vkMRU.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeCmp.h"
#include "model/vkSchemaEdit.h"
#include "model/vkSpecialType.h"
#include "model/vkUser.h"
#include "section/Section.h"
#include "shell/vkDocumentOpen.h"
#include "shell/vkEarlyDocumentRead.h"
#include "../../support/vkDocFixture.h"
#include "options/vkMarkupShortcuts.h"
#include "settings/vkOptions.h"
#include "commands/vkStartupSettings.h"
#include "services/vkTabs.h"
#include "shell/vkScriptTrustQuestion.h"
#include "scripting/vkScriptTrust.h"
#include "scripting/vkInterfaces.h"
#include "scripting/vkLua.h"
#include "scripting/vkLuaExecute.h"
#include "lua/vkLuaAPI.h"
#include "foundation/vkUtils.h"
#include "services/vkWindowList.h"
#include "services/vkServiceHooks.h"

#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>

namespace
{
// What the next fake IO does.
struct tsScript
{
    int nOpen = 1;
    int nLoad = 0;
    int nSections = 2;
    std::vector<std::wstring> aErrors;
    // Runs on the freshly read document (schema and sections exist).
    std::function<void(tcDocument*)> fBuild;
    // What the load saw of the progress interface lent to it.
    bool bHadProgress = false;
    bool bProgressAnswer = false;
    int nMerges = 0;
    // The read throws, after noting how far the program's events are held.
    bool bThrow = false;
    int nHeldDuringRead = 0;
};
tsScript g_Script;
int g_nLiveIOs = 0;

class CScriptedIO : public tcIO
{
public:
    CScriptedIO() { ++g_nLiveIOs; }
    ~CScriptedIO() override { --g_nLiveIOs; }
    int OpenDatasource(const wchar_t* sSource) override
    {
        m_sSource = sSource ? sSource : L"";
        return g_Script.nOpen;
    }
    wxString GetDatasource() override { return m_sSource; }
    int LoadDictionary(int& nPercent, wchar_t* sMessage) override
    {
        nPercent = 100;
        sMessage[0] = 0;
        if (g_Script.bThrow)
        {
            g_Script.nHeldDuringRead = Evt_NodeInserted.GetSuppressCount() + Evt_ElementAdded.GetSuppressCount();
            throw std::runtime_error("the source broke off");
        }
        tcDocument* pDoc = GetDoc();
        qdoc::BuildSchema(*pDoc->GetDTD());
        pDoc->SetupDefaultSorting();
        auto* pRoot = static_cast<tcDictionary*>(pDoc->AllocateElementByID(1, true, false));
        pDoc->SetDictionary(pRoot);
        static const wchar_t* aNames[] = {L"English", L"French", L"German"};
        for (int i = 0; i < g_Script.nSections; ++i)
            pRoot->AddLanguage(aNames[i % 3], 0);
        if (tcInterface* p = GetProgressInterface())
        {
            g_Script.bHadProgress = true;
            g_Script.bProgressAnswer = p->ICallMethod("UpdateProgress", {L"Loading ... (section node)"});
        }
        for (const std::wstring& s : g_Script.aErrors)
            AddLoadError(s);
        if (g_Script.fBuild)
            g_Script.fBuild(pDoc);
        return g_Script.nLoad;
    }
    // A merge adds nothing; it only has to finish.
    int LoadMerge(int& nPercent, wchar_t* sMessage) override
    {
        ++g_Script.nMerges;
        nPercent = 100;
        sMessage[0] = 0;
        return 0;
    }
    std::wstring m_sSource;
};

const _tGUID kScriptedType = [] {
    _tGUID g{};
    g.m_aBytes[0] = 0x5c;
    g.m_aBytes[15] = 0x42;
    return g;
}();

class DocumentLoad : public tcRegistryFrameTest
{
protected:
    void SetUp() override
    {
        tcRegistryFrameTest::SetUp();
        if (IsSkipped())
            return;
        m_Registry.RegisterIO(kScriptedType, 0x10 | 0x800, L"scripted", L"Scripted source",
                              [] { return static_cast<tcIO*>(new CScriptedIO); },
                              [](std::wstring& s) {
                                  s = std::wstring(70000, L'x');
                                  return true;
                              });
        g_Script = tsScript();
        tPromptSetNoUserInteraction(true);
    }
    void Load(const std::wstring& sSource = L"/tmp/scripted.src")
    {
        m_pFrame->LoadDatasource(sSource.c_str(), kScriptedType, L"", L"", true);
    }
};
}

// Loaders report into the load's own progress dialog, and only while the
// load runs: the IO outlives the dialog.
TEST_F(DocumentLoad, TheLoadLendsItsProgressDialogToTheIO)
{
    OpenFrame();
    Load();
    EXPECT_TRUE(g_Script.bHadProgress);
    EXPECT_TRUE(g_Script.bProgressAnswer);
    ASSERT_NE(g_App.GetCurrentIO(), nullptr);
    EXPECT_EQ(g_App.GetCurrentIO()->GetProgressInterface(), nullptr);
}

// File/Import of a type that can only merge, with nothing open: a new
// document is made and the source merged into it.
TEST_F(DocumentLoad, AMergeOnlyImportWithoutADocumentMergesIntoANewOne)
{
    OpenFrame();
    ASSERT_EQ(g_App.GetCurrentDoc(), nullptr);
    m_pFrame->m_mapMergeOnlyImport[L"scripted"] = true;
    int nIndex = -1;
    for (int i = 0; i < g_pIORegistry->GetNumIO(); ++i)
        if (std::wstring(g_pIORegistry->GetIOTag(g_pIORegistry->GetIOType(i))) == L"scripted")
            nIndex = i;
    ASSERT_GE(nIndex, 0);
    wxCommandEvent event(wxEVT_MENU, 26599 + nIndex);
    m_pFrame->ProcessWindowEvent(event);
    EXPECT_NE(g_App.GetCurrentDoc(), nullptr);
    EXPECT_EQ(g_Script.nMerges, 1);
    EXPECT_EQ(g_nLiveIOs, 0);
}

// File/Import into an open document merges into the user's entries: it
// asks first, and only Yes merges.
TEST_F(DocumentLoad, AnImportIntoAnOpenDocumentAsksFirstAndNoLeavesItAlone)
{
    OpenFrame();
    Load();
    ASSERT_NE(g_App.GetCurrentDoc(), nullptr);
    int nIndex = -1;
    for (int i = 0; i < g_pIORegistry->GetNumIO(); ++i)
        if (std::wstring(g_pIORegistry->GetIOTag(g_pIORegistry->GetIOType(i))) == L"scripted")
            nIndex = i;
    ASSERT_GE(nIndex, 0);
    tPromptSetNoUserInteraction(false);
    g_LocEngine.SetLocString("DOC_IMPORT_WARNING", L"IMPORT?");
    for (int nAnswer : {wxNO, wxYES})
    {
        std::vector<std::wstring> aAsked;
        tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long nStyle, int nDefault) {
            aAsked.push_back(sText);
            EXPECT_TRUE(nStyle & wxICON_EXCLAMATION);
            EXPECT_EQ(nDefault, wxNO);
            return nAnswer;
        });
        const int nMergesBefore = g_Script.nMerges;
        wxCommandEvent event(wxEVT_MENU, 26599 + nIndex);
        m_pFrame->ProcessWindowEvent(event);
        ASSERT_EQ(aAsked.size(), 1u);
        EXPECT_EQ(aAsked[0], L"IMPORT?");
        EXPECT_EQ(g_Script.nMerges - nMergesBefore, nAnswer == wxYES ? 1 : 0);
    }
    tPromptSetAnswerer(nullptr);
}

TEST_F(DocumentLoad, OpenResultsDecideWhatRemains)
{
    OpenFrame();
    struct tsCase
    {
        int nOpen;
        int nLoad;
        bool bDocument;
        const char* sLogLine;
    } aCases[] = {
        {0, 0, false, "LoadDatasource(/tmp/scripted.src): Cancelled"},
        {-1, 0, false, "Removing from MRU: /tmp/scripted.src"},
        {1, 0, true, "OpenDatasource:Ret=1"},
        {1, -1, false, "Removing from MRU: /tmp/scripted.src"},
    };
    for (const auto& c : aCases)
    {
        g_Script.nOpen = c.nOpen;
        g_Script.nLoad = c.nLoad;
        Load();
        EXPECT_EQ(g_App.GetCurrentDoc() != nullptr, c.bDocument) << c.nOpen << "," << c.nLoad;
        EXPECT_EQ(g_App.GetCurrentIO() != nullptr, c.bDocument) << c.nOpen << "," << c.nLoad;
        EXPECT_EQ(g_nLiveIOs, c.bDocument ? 1 : 0) << c.nOpen << "," << c.nLoad;
        EXPECT_EQ(tGetNumWQWindows(), c.bDocument ? 2u : 0u) << c.nOpen << "," << c.nLoad;
        EXPECT_FALSE(m_pFrame->m_bLoading);
        // The recent list holds the source only after a successful load.
        const bool bListed = m_pFrame->m_pMRU->size() > 0 && m_pFrame->m_pMRU->GetFile(0) == "scripted|/tmp/scripted.src";
        EXPECT_EQ(bListed, c.bDocument) << c.nOpen << "," << c.nLoad;
        m_pFrame->TryCloseCurrentDocument();
        EXPECT_EQ(g_nLiveIOs, 0);
    }
    const std::string sLog = Log();
    for (const auto& c : aCases)
        EXPECT_NE(sLog.find(c.sLogLine), std::string::npos) << c.sLogLine;
}

TEST_F(DocumentLoad, EightErrorsAreListedNineAddTheMoreLine)
{
    OpenFrame();
    tPromptSetNoUserInteraction(false);
    std::vector<std::wstring> aShown;
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long nStyle, int nDefault) {
        EXPECT_TRUE(nStyle & wxICON_ERROR);
        aShown.push_back(sText);
        return nDefault;
    });
    g_LocEngine.SetLocString("DOC_LOAD_ERRORS_MORE", L"MORE:%d");
    g_LocEngine.SetLocString("DOC_LOAD_FAILED", L"FAILED:");
    g_LocEngine.SetLocString("DOC_LOAD_WARNINGS", L"WARNINGS:");
    g_LocEngine.SetLocString("DOC_LOAD_ERROR_REPORT", L"REPORT");
    for (int n : {8, 9})
    {
        g_Script.aErrors.clear();
        for (int i = 1; i <= n; ++i)
            g_Script.aErrors.push_back(L"e" + std::to_wstring(i));
        g_Script.nLoad = -1;
        Load();
        EXPECT_EQ(g_App.GetCurrentDoc(), nullptr);
    }
    ASSERT_EQ(aShown.size(), 2u);
    std::wstring sEight = L"FAILED:";
    for (int i = 1; i <= 8; ++i)
        sEight += std::to_wstring(i) + L".\te" + std::to_wstring(i) + L"\n";
    EXPECT_EQ(aShown[0], sEight + L"REPORT");
    EXPECT_EQ(aShown[1], sEight + L"MORE:9REPORT");
    // A successful load with messages keeps its document.
    g_Script.aErrors = {L"repaired"};
    g_Script.nLoad = 0;
    Load();
    EXPECT_NE(g_App.GetCurrentDoc(), nullptr);
    ASSERT_EQ(aShown.size(), 3u);
    EXPECT_EQ(aShown[2], L"WARNINGS:1.\trepaired\nREPORT");
    EXPECT_TRUE(g_App.GetCurrentIO()->GetLoadErrors().empty());
    const std::string sLog = Log();
    EXPECT_NE(sLog.find("HaveLoadErrors:\n"), std::string::npos);
}

TEST_F(DocumentLoad, WriteLockIsHeldThroughSetUpAndFreeBeforeTheWindows)
{
    OpenFrame();
    std::vector<bool> aLockedAtSetUp;
    Evt_DocumentLoaded.AddHandler(&aLockedAtSetUp, [](tcEvent*, void* pContext, void*, void* pDoc) {
        static_cast<std::vector<bool>*>(pContext)->push_back(
            static_cast<tcDocument*>(pDoc)->GetReadersWriter()->m_bLocked);
    });
    Load();
    Evt_DocumentLoaded.RemoveHandler(&aLockedAtSetUp);
    EXPECT_EQ(aLockedAtSetUp, std::vector<bool>{true});
    ASSERT_EQ(tGetNumWQWindows(), 2u);
    tExpectInOrder(Log(), {"OpenDatasource:Locked", "OnDocumentLoaded", "OpenDatasource:Unlocked",
                           "Section window opened: English, 0 entries", "Section window opened: French, 0 entries"});
    EXPECT_FALSE(g_App.GetCurrentDoc()->GetReadersWriter()->m_bLocked);
}

TEST_F(DocumentLoad, DocumentTypeIsInferredFromTheSchema)
{
    OpenFrame();
    struct tsCase
    {
        const wchar_t* sFirstElement;
        bool bLanguageSpecial;
        const wchar_t* sType;
    } aCases[] = {
        {L"Termbase", false, L"Terminology"}, {L"TermBase", false, L"Terminology"},
        {L"termbase", false, L"Vantor"},      {L"Dictionary", true, L"Terminology"},
        {L"Dictionary", false, L"Vantor"},
    };
    for (const auto& c : aCases)
    {
        g_Script.fBuild = [&](tcDocument* pDoc) {
            pDoc->GetDTD()->GetElement(0)->SetName(c.sFirstElement);
            if (c.bLanguageSpecial)
                pDoc->FindSpecial(SPECIAL_TERM_LANGUAGE, true);
            // A loaded document's set-up reads its stored blocks again.
            pDoc->UpdateSpecialsBlock();
        };
        Load();
        ASSERT_NE(g_App.GetCurrentDoc(), nullptr);
        EXPECT_EQ(g_App.GetCurrentDoc()->GetDocumentType(), c.sType) << c.sFirstElement;
        // Dictionaries get the dictionary-only properties, termbases do not.
        const bool bGroupA =
            g_App.GetCurrentDoc()->GetProperties()->FindPropertyIndex(L"Format", L"SenseReferencePrefix") >= 0;
        EXPECT_EQ(bGroupA, std::wstring(c.sType) == L"Vantor") << c.sFirstElement;
        EXPECT_GE(g_App.GetCurrentDoc()->GetProperties()->FindPropertyIndex(L"Lua", L"OnDocumentOpen"), 0);
        EXPECT_GE(g_App.GetCurrentDoc()->GetProperties()->FindPropertyIndex(L"WatchFolders", L"AutoSave"), 0);
    }
}

TEST_F(DocumentLoad, MissingTermSpecialTypesAreRebuiltFromTermAttributes)
{
    OpenFrame();
    struct tsCase
    {
        bool bHaveLanguage;
        bool bHaveTerm;
        size_t nLanguagePairs;
        size_t nTermPairs;
    } aCases[] = {{true, false, 0, 1}, {false, true, 1, 0}, {false, false, 1, 1}, {true, true, 0, 0}};
    for (const auto& c : aCases)
    {
        unsigned nTermAttr = 0;
        g_Script.fBuild = [&](tcDocument* pDoc) {
            pDoc->GetProperties()->SetProperty(tTYPE_STRING, L"Document", L"Type", L"Terminology");
            tcElement* pSense = pDoc->GetDTD()->GetElementByID(5);
            nTermAttr = tCreateAttribute(pDoc, pSense, L"Term", ATTRDEF_IMPLIED, ATTR_CDATA, false, 40)->GetID();
            if (c.bHaveLanguage)
                pDoc->FindSpecial(SPECIAL_TERM_LANGUAGE, true);
            if (c.bHaveTerm)
                pDoc->FindSpecial(SPECIAL_TERM_TERM, true);
            pDoc->UpdateSpecialsBlock();
            pDoc->UpdatePropertiesBlock();
        };
        Load();
        tcDocument* pDoc = g_App.GetCurrentDoc();
        ASSERT_NE(pDoc, nullptr);
        tcSpecialType* pLang = pDoc->FindSpecial(SPECIAL_TERM_LANGUAGE, false);
        tcSpecialType* pTerm = pDoc->FindSpecial(SPECIAL_TERM_TERM, false);
        ASSERT_NE(pLang, nullptr);
        ASSERT_NE(pTerm, nullptr);
        ASSERT_EQ(pLang->aDesc.size(), c.nLanguagePairs);
        ASSERT_EQ(pTerm->aDesc.size(), c.nTermPairs);
        if (c.nLanguagePairs)
        {
            EXPECT_EQ(pLang->aDesc[0].idAttribute, 0u);
        }
        if (c.nTermPairs)
        {
            EXPECT_EQ(pTerm->aDesc[0].idElement, 5u);
            EXPECT_EQ(pTerm->aDesc[0].idAttribute, nTermAttr);
        }
    }
}

TEST_F(DocumentLoad, LoadingReplacesTheOpenDocumentWithoutAsking)
{
    OpenFrame();
    Load(L"/tmp/first.src");
    tcDocument* pFirst = g_App.GetCurrentDoc();
    ASSERT_NE(pFirst, nullptr);
    pFirst->SetDirty();
    tPromptSetNoUserInteraction(false);
    int nAsked = 0;
    tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long, int nDefault) {
        ++nAsked;
        return nDefault;
    });
    Load(L"/tmp/second.src");
    EXPECT_EQ(nAsked, 0);
    ASSERT_NE(g_App.GetCurrentIO(), nullptr);
    EXPECT_EQ(g_App.GetCurrentIO()->GetDatasource(), "/tmp/second.src");
    EXPECT_EQ(g_nLiveIOs, 1);
    EXPECT_EQ(m_pFrame->m_pMRU->GetFile(0), "scripted|/tmp/second.src");
    EXPECT_EQ(m_pFrame->m_pMRU->GetFile(1), "scripted|/tmp/first.src");
}

TEST_F(DocumentLoad, NameParsingLeavesOnlyDsAndTheCounterAsItWas)
{
    OpenFrame();
    struct tsCase
    {
        const wchar_t* sName;
        const wchar_t* sSource;
        const wchar_t* sUser;
        bool bLoads;
    } aCases[] = {
        {L"?scripted|/a", L"", L"", false},
        {L"anna?scripted|/b", L"/b", L"anna", true},
        {L"anna:pw:x?scripted|/c", L"/c", L"anna", true},
        {L"scripted|/d|e", L"/d|e", L"", true},
        {L"nosuchtag|/e", L"", L"", false},
        {L"scripted|DRIVER=x;PWD=s3cret", L"DRIVER=x;PWD=s3cret", L"", true},
    };
    for (const auto& c : aCases)
    {
        const int32_t nBefore = g_nNoUserInteraction;
        std::wstring sName = c.sName;
        const size_t nLength = sName.size();
        m_pFrame->OpenDocument(sName, true, true);
        EXPECT_EQ(g_nNoUserInteraction, nBefore) << c.sName;
        EXPECT_EQ(sName, std::wstring(sName.size(), L'D')) << c.sName;
        EXPECT_LE(sName.size(), nLength);
        EXPECT_EQ(g_App.GetCurrentDoc() != nullptr, c.bLoads) << c.sName;
        if (c.bLoads)
        {
            EXPECT_EQ(g_App.GetCurrentIO()->GetDatasource(), c.sSource) << c.sName;
        }
        m_pFrame->TryCloseCurrentDocument();
    }
    // The credentials part is split at its first ":".
    const tsDocumentName parts = tSplitDocumentName(L"anna:pw:x?scripted|/c");
    EXPECT_EQ(parts.sUser, L"anna");
    EXPECT_EQ(parts.sPassword, L"pw:x");
    EXPECT_EQ(parts.sRest, L"scripted|/c");
    EXPECT_EQ(tSplitDocumentName(L"?a").sRest, L"?a");
    EXPECT_EQ(tSplitDocumentName(L"bob?x").sPassword, L"");
    // The "?" before a registered tag ends the credentials: a password may
    // hold "?", and a "?" before an unknown tag is the password's.
    const struct
    {
        const wchar_t* sName;
        const wchar_t* sPassword;
        const wchar_t* sRest;
    } aSplits[] = {
        {L"anna:a?b?scripted|/c", L"a?b", L"scripted|/c"},
        {L"anna:x?nosuchtag|y?scripted|/c?d", L"x?nosuchtag|y", L"scripted|/c?d"},
        {L"anna:a?b?/c", L"a", L"b?/c"},
    };
    for (const auto& c : aSplits)
    {
        const tsDocumentName split = tSplitDocumentName(c.sName);
        EXPECT_EQ(split.sUser, L"anna");
        EXPECT_EQ(split.sPassword, c.sPassword);
        EXPECT_EQ(split.sRest, c.sRest);
    }
    EXPECT_EQ(Log().find("pw:x"), std::string::npos);
    // A connection string's password is masked wherever the source is logged.
    EXPECT_EQ(Log().find("s3cret"), std::string::npos);
    EXPECT_NE(Log().find("PWD=***"), std::string::npos);
}

TEST_F(DocumentLoad, ExtensionsChooseTheImporterXMLOnlyInLowerCase)
{
    OpenFrame();
    _tGUID aTypes[5] = {};
    const wchar_t* aTags[] = {L"TBXImporter", L"XLIFFImporter", L"TMXImporter", L"XMLImporter", L"SRXImporter"};
    for (int i = 0; i < 5; ++i)
    {
        aTypes[i].m_aBytes[0] = static_cast<unsigned char>(0x70 + i);
        m_Registry.RegisterIO(aTypes[i], 0x10, aTags[i], aTags[i], [] { return static_cast<tcIO*>(new CScriptedIO); },
                              [](std::wstring&) { return false; });
    }
    struct tsCase
    {
        const wchar_t* sName;
        int nType;
    } aCases[] = {{L"a.tbx", 0}, {L"a.XLIFF", 1}, {L"a.xlf", 1}, {L"a.TMX", 2}, {L"a.xml", 3},
                  {L"a.XML", -1}, {L"a.wqtbase", -1}, {L"noext", -1},
                  {L"rules.srx", 4}, {L"RULES.SRX", 4}};
    for (const auto& c : aCases)
    {
        const _tGUID got = CFrameWindow::ChooseIOTypeForName(c.sName);
        const _tGUID want = c.nType < 0 ? g_KelvoniFileGUID : aTypes[c.nType];
        EXPECT_TRUE(tGUIDsEqual(got, want)) << c.sName;
    }
}

TEST_F(DocumentLoad, SelfTestsOpenHalfTheXMLFilesWithTheGenericImporterAsTheSeedSays)
{
    OpenFrame();
    _tGUID native{}, generic{};
    native.m_aBytes[0] = 0x74;
    generic.m_aBytes[0] = 0x75;
    m_Registry.RegisterIO(native, 0x10, L"XMLImporter", L"XMLImporter",
                          [] { return static_cast<tcIO*>(new CScriptedIO); }, [](std::wstring&) { return false; });
    m_Registry.RegisterIO(generic, 0x10, L"xmlgeneric", L"xmlgeneric",
                          [] { return static_cast<tcIO*>(new CScriptedIO); }, [](std::wstring&) { return false; });
    const auto fnSaved = tServiceHooks().StressTests.fRunning;
    bool bRunning = false;
    tServiceHooks().StressTests.fRunning = [&bRunning] { return bRunning; };
    int nGeneric = 0;
    for (unsigned nSeed = 1; nSeed <= 40; ++nSeed)
    {
        std::srand(nSeed);
        const int nFirst = std::rand();
        const bool bWantGeneric = nFirst % 10 <= 4;
        nGeneric += bWantGeneric;
        bRunning = true;
        std::srand(nSeed);
        EXPECT_TRUE(tGUIDsEqual(CFrameWindow::ChooseIOTypeForName(L"a.xml"), bWantGeneric ? generic : native))
            << nSeed;
        // Other names, and XML without the self-tests, draw no number.
        std::srand(nSeed);
        EXPECT_TRUE(tGUIDsEqual(CFrameWindow::ChooseIOTypeForName(L"a.wqdict"), g_KelvoniFileGUID));
        bRunning = false;
        EXPECT_TRUE(tGUIDsEqual(CFrameWindow::ChooseIOTypeForName(L"a.xml"), native)) << nSeed;
        EXPECT_EQ(std::rand(), nFirst) << nSeed;
    }
    tServiceHooks().StressTests.fRunning = fnSaved;
    // Both importers came up among the seeds.
    EXPECT_GT(nGeneric, 0);
    EXPECT_LT(nGeneric, 40);
}

TEST_F(DocumentLoad, SelectedSourceIsNotCutAtAFixedLength)
{
    OpenFrame();
    g_Script.nOpen = 0;
    m_pFrame->DoFileOpen(kScriptedType);
    EXPECT_NE(Log().find("LoadDatasource(" + std::string(70000, 'x') + "): Cancelled"), std::string::npos);
}

TEST_F(DocumentLoad, FileOpenOffersTermbasesAndDictionariesTogetherFirst)
{
    OpenFrame();
    std::wstring sWildcard;
    tPromptSetFileAnswerer([&](const tsPromptFileRequest& r, std::vector<std::wstring>&) {
        sWildcard = r.sWildcard;
        return false;
    });
    const bool bNoUser = tPromptNoUserInteraction();
    tPromptSetNoUserInteraction(false);
    m_pFrame->DoFileOpen(g_KelvoniFileGUID);
    tPromptSetNoUserInteraction(bNoUser);
    tPromptSetFileAnswerer(nullptr);
    const std::wstring sFirst = sWildcard.substr(0, sWildcard.find(L'|', sWildcard.find(L'|') + 1));
    EXPECT_NE(sFirst.find(L"|*.wqtbase;*.wqdict"), std::wstring::npos) << wxString(sWildcard).utf8_string();
    EXPECT_NE(sWildcard.find(L"|*.*"), std::wstring::npos) << "all files stay on offer";
}

TEST_F(DocumentLoad, OpenAndCloseHooksRunOnlyWhenTrustedAndConfined)
{
    OpenFrame();
    const std::string sMarker = m_sDir + "/escaped.txt";
    const std::wstring sOpen = L"return 'hook' .. '-ran'";
    const std::wstring sClose =
        L"local f = io.open('" + tFromUTF8(sMarker) + L"', 'w') f:write('x') f:close() return 'closed'";
    g_Script.fBuild = [&](tcDocument* pDoc) {
        pDoc->GetProperties()->SetProperty(tTYPE_STRING, L"Lua", L"OnDocumentOpen", sOpen);
        pDoc->GetProperties()->SetProperty(tTYPE_STRING, L"Lua", L"OnDocumentClose", sClose);
        pDoc->UpdatePropertiesBlock();
    };
    // A batch run without the setting runs neither hook.
    tScriptTrustReset();
    Load();
    m_pFrame->TryCloseCurrentDocument();
    std::string sLog = qtest::ReadFile(m_sLog);
    EXPECT_EQ(sLog.find("hook-ran"), std::string::npos);
    // With the setting the open hook runs; the close hook finds no io.
    tScriptTrustReset();
    tScriptTrustSetAllowWithoutUser(true);
    Load(L"/tmp/other.src");
    m_pFrame->TryCloseCurrentDocument();
    tScriptTrustReset();
    sLog = qtest::ReadFile(m_sLog);
    EXPECT_NE(sLog.find("MSG:hook-ran"), std::string::npos) << sLog;
    EXPECT_TRUE(qtest::ReadFile(sMarker).empty());
}

// A trusted document's hook that fails with an error as long as the memory
// it may take (16 MB): the box, the log window and the log get the error
// cut to a bounded length, and the box is up and drawn at once rather than
// after laying out the whole text.
TEST_F(DocumentLoad, AHugeErrorOfATrustedHookIsCutBeforeItIsShownOrLogged)
{
    OpenFrame();
    g_Script.fBuild = [](tcDocument* pDoc) {
        pDoc->GetProperties()->SetProperty(tTYPE_STRING, L"Lua", L"OnDocumentOpen", L"error(string.rep('E', 2^24))");
        pDoc->UpdatePropertiesBlock();
    };
    tScriptTrustReset();
    tScriptTrustSetAnswerer([](tcDocument*, const std::wstring&, const std::wstring&) { return true; });
    tPromptSetNoUserInteraction(false);
    // Questions of the load take their defaults; the box is the real one.
    tPromptSetAnswerer([](const std::wstring&, const std::wstring&, long, int nDefault) { return nDefault; });
    auto logText = [] {
        wxFrame* pLog = vkLogWindowFrame();
        for (wxWindow* p : pLog ? pLog->GetChildren() : wxWindowList())
            if (auto* pText = dynamic_cast<wxTextCtrl*>(p))
                return pText->GetValue();
        return wxString();
    };
    const size_t nLogWindowBefore = logText().length();
    std::vector<std::wstring> aShown;
    std::chrono::steady_clock::duration tShown{};
    const auto t0 = std::chrono::steady_clock::now();
    const std::function<void(wxDialog*)> fReadBox = [&](wxDialog* pDialog) {
        // Drawn with the program's windows behind it, then read and closed.
        for (wxWindow* p : {static_cast<wxWindow*>(pDialog), static_cast<wxWindow*>(m_pFrame)})
        {
            p->Refresh();
            p->Update();
        }
        tShown = std::chrono::steady_clock::now() - t0;
        std::wstring sText;
        for (wxWindow* p : pDialog->GetChildren())
            if (auto* pLabel = dynamic_cast<wxStaticText*>(p))
                sText += pLabel->GetLabel().ToStdWstring();
        aShown.push_back(sText);
        pDialog->EndModal(wxID_OK);
    };
    tPromptSetDialogDriver(fReadBox);
    Load();
    tPromptSetDialogDriver(nullptr);
    tPromptSetAnswerer(nullptr);
    tPromptSetNoUserInteraction(true);
    tScriptTrustReset();

    const size_t nBound = kLuaMessageChars + 200;
    // The error's box, beside the load's own.
    std::vector<std::wstring> aErrors;
    for (const std::wstring& s : aShown)
        if (s.find(L"EEEE") != std::wstring::npos)
            aErrors.push_back(s);
    ASSERT_EQ(aErrors.size(), 1u);
    EXPECT_LT(aErrors[0].size(), nBound);
    EXPECT_NE(aErrors[0].find(L" more characters)"), std::wstring::npos) << tToUTF8(aErrors[0].substr(0, 100));
    const wxString sAdded = logText().Mid(nLogWindowBefore);
    EXPECT_NE(sAdded.Find(L"EEEE"), wxNOT_FOUND);
    EXPECT_LT(sAdded.length(), 2 * nBound);
    EXPECT_NE(sAdded.Find(L" more characters)"), wxNOT_FOUND);
    // Every line of the log is bounded, and so is the log.
    const std::string sLog = qtest::ReadFile(m_sLog);
    EXPECT_NE(sLog.find("more characters)"), std::string::npos);
    EXPECT_LT(sLog.size(), size_t(1) << 20);
    size_t nLongest = 0;
    for (size_t p = 0, e; p < sLog.size(); p = e + 1)
    {
        e = std::min(sLog.find('\n', p), sLog.size());
        nLongest = std::max(nLongest, e - p);
    }
    EXPECT_LT(nLongest, 4 * nBound);
    // A bound far from any machine's speed: the whole text took the box
    // some 50 seconds.
    EXPECT_LT(tShown, std::chrono::seconds(10 * qtest::TimeScale()));
    m_pFrame->TryCloseCurrentDocument();

    // What such a hook returns is shown in a box of its own, cut the same way.
    g_Script.fBuild = [](tcDocument* pDoc) {
        pDoc->GetProperties()->SetProperty(tTYPE_STRING, L"Lua", L"OnDocumentOpen", L"return string.rep('R', 2^20)");
        pDoc->UpdatePropertiesBlock();
    };
    aShown.clear();
    tScriptTrustSetAnswerer([](tcDocument*, const std::wstring&, const std::wstring&) { return true; });
    tPromptSetNoUserInteraction(false);
    tPromptSetAnswerer([](const std::wstring&, const std::wstring&, long, int nDefault) { return nDefault; });
    tPromptSetDialogDriver(fReadBox);
    Load(L"/tmp/result.src");
    tPromptSetDialogDriver(nullptr);
    tPromptSetAnswerer(nullptr);
    tPromptSetNoUserInteraction(true);
    tScriptTrustReset();
    std::vector<std::wstring> aResults;
    for (const std::wstring& s : aShown)
        if (s.find(L"RRRR") != std::wstring::npos)
            aResults.push_back(s);
    ASSERT_EQ(aResults.size(), 1u);
    EXPECT_LT(aResults[0].size(), nBound);
    EXPECT_NE(aResults[0].find(L"(1044480 more characters)"), std::wstring::npos)
        << tToUTF8(aResults[0].substr(aResults[0].size() - 60));
    m_pFrame->TryCloseCurrentDocument();
}

// Closing a document frees its whole tree at once; a node a script kept
// from it is then refused by every call, and nodes no script took cost Lua
// nothing.
TEST_F(DocumentLoad, NodesAScriptKeptFromAClosedDocumentAreRefused)
{
    static const bool s_bRegistered = tLuaRegisterAPI() == 1;
    ASSERT_TRUE(s_bRegistered);
    OpenFrame();
    g_Script.fBuild = [](tcDocument* pDoc) {
        tcNode* pSection = pDoc->GetSection(0);
        for (const wchar_t* s : {L"a", L"b", L"c"})
        {
            auto* pEntry = static_cast<tcEntry*>(pDoc->AllocateElementByID(4, true, false));
            pEntry->SetLemmaSign(s);
            pSection->AddChildLast(pEntry);
        }
    };
    Load();
    ASSERT_NE(g_App.GetCurrentDoc(), nullptr);
    auto run = [](const char* s) {
        wxString sResult;
        const int nStatus = tLuaExecuteScriptFromString(s, sResult, "main", 0);
        return std::to_string(nStatus) + ":" + sResult.ToStdString();
    };
    EXPECT_EQ(run("kept = tApp():GetCurrentDoc():GetSection(0) keptChild = kept:GetChild(1) "
                  "return kept:GetNumChildren()"),
              "0:3");
    m_pFrame->TryCloseCurrentDocument();
    ASSERT_EQ(g_App.GetCurrentDoc(), nullptr);
    EXPECT_NE(run("return kept:GetNumChildren()").find("invalid 'self'"), std::string::npos);
    EXPECT_NE(run("return keptChild:GetParent()").find("invalid 'self'"), std::string::npos);
    EXPECT_EQ(run("kept, keptChild = nil collectgarbage() return 1"), "0:1");
}

// The merge hook passes the same gate: not in a batch run without the
// setting, and when it runs, without io.
TEST_F(DocumentLoad, MergeHookRunsOnlyWhenTrustedAndConfined)
{
    OpenFrame();
    // The markers are joined at run time, so the script's text never matches.
    const std::wstring sMerge = L"function OnMergeImport(doc) print('mer' .. 'ge-ran') "
                                L"if io then print('mer' .. 'ge-io') end end";
    g_Script.fBuild = [&](tcDocument* pDoc) {
        pDoc->GetProperties()->SetProperty(tTYPE_STRING, L"Lua", L"OnMergeImport", sMerge);
        pDoc->UpdatePropertiesBlock();
    };
    tScriptTrustReset();
    Load();
    ASSERT_NE(nullptr, g_App.GetCurrentDoc());
    int nResult = 0;
    std::string sOut = qtest::tCaptureStdout([&] { nResult = m_pFrame->MergeDatasource(L"/tmp/merged.src", kScriptedType, true); });
    EXPECT_EQ(1, nResult);
    EXPECT_EQ(sOut.find("merge-ran"), std::string::npos) << sOut;
    EXPECT_NE(qtest::ReadFile(m_sLog).find("Lua/OnMergeImport is not trusted"), std::string::npos);

    tScriptTrustSetAllowWithoutUser(true);
    sOut = qtest::tCaptureStdout([&] { nResult = m_pFrame->MergeDatasource(L"/tmp/merged.src", kScriptedType, true); });
    tScriptTrustReset();
    EXPECT_EQ(1, nResult);
    EXPECT_NE(sOut.find("merge-ran"), std::string::npos) << sOut;
    EXPECT_EQ(sOut.find("merge-io"), std::string::npos) << sOut;
}

TEST(ScriptTrustKey, DependsOnSourceKindAndScript)
{
    const std::wstring k = tScriptTrustKey(L"/a.wqtbase", L"Lua/OnDocumentOpen", L"x");
    EXPECT_EQ(k.size(), 16u);
    EXPECT_EQ(k, tScriptTrustKey(L"/a.wqtbase", L"Lua/OnDocumentOpen", L"x"));
    EXPECT_NE(k, tScriptTrustKey(L"/b.wqtbase", L"Lua/OnDocumentOpen", L"x"));
    EXPECT_NE(k, tScriptTrustKey(L"/a.wqtbase", L"Lua/OnDocumentClose", L"x"));
    EXPECT_NE(k, tScriptTrustKey(L"/a.wqtbase", L"Lua/OnDocumentOpen", L"y"));
}

TEST_F(DocumentLoad, SelectedSectionAndExpandedViewAreRememberedPerSource)
{
    OpenFrame();
    tDeclareStartupSettings(*tGetOptions());
    tGetOptions()->SetInt(L"/UserInterface", L"ExpandedViewDefault", 2);
    m_pFrame->m_bTabbedMode = true;
    g_Script.nSections = 3;
    Load(L"/tmp/remember.src");
    ASSERT_EQ(tGetNumWQWindows(), 3u);
    ASSERT_NE(m_pFrame->m_pTabs, nullptr);
    m_pFrame->m_pTabs->SetSelection(2, true);
    EXPECT_EQ(g_App.nSelectedSection, 2);
    m_pFrame->TryCloseCurrentDocument();
    Load(L"/tmp/remember.src");
    EXPECT_EQ(g_App.nSelectedSection, 2);
    EXPECT_EQ(m_pFrame->m_pTabs->GetSelection(), 2);
    EXPECT_TRUE(tGetWQWindow(2)->IsShown());
    m_pFrame->TryCloseCurrentDocument();
    // Another source starts at its first section.
    Load(L"/tmp/other.src");
    EXPECT_EQ(g_App.nSelectedSection, 0);
    m_pFrame->TryCloseCurrentDocument();

    // A two-section source left expanded opens expanded again.
    m_pFrame->m_bTabbedMode = false;
    g_Script.nSections = 2;
    Load(L"/tmp/expanded.src");
    ASSERT_EQ(tGetNumWQWindows(), 2u);
    m_pFrame->ToggleExpandedView();
    ASSERT_EQ(tGetNumWQWindows(), 1u);
    m_pFrame->TryCloseCurrentDocument();
    Load(L"/tmp/expanded.src");
    RunPending();
    EXPECT_EQ(tGetNumWQWindows(), 1u);
    m_pFrame->TryCloseCurrentDocument();
    tGetOptions()->SetInt(L"/UserInterface", L"ExpandedViewDefault", 0);
}

TEST_F(DocumentLoad, RefusedLogOnDeletesTheLoadedDocument)
{
    OpenFrame();
    for (bool bAllow : {false, true})
    {
        g_Script.fBuild = [bAllow](tcDocument* pDoc) {
            tcUserManager* pUsers = pDoc->GetUserManager();
            pUsers->AddUser(L"anna", L"secret", L"Anna", L"", nullptr);
            pUsers->SetEnabled(true);
            pUsers->m_bAllowWithoutLogon = bAllow;
        };
        m_pFrame->LoadDatasource(L"/tmp/users.src", kScriptedType, L"anna", L"wrong", true);
        EXPECT_EQ(g_App.GetCurrentDoc() != nullptr, bAllow);
        EXPECT_EQ(g_nLiveIOs, bAllow ? 1 : 0);
        // Opened without a log-on: read-only, and the frame says so.
        EXPECT_EQ(m_pFrame->GetTitle().Contains("[read-only: not logged on]"), bAllow) << m_pFrame->GetTitle();
        ASSERT_NE(m_pFrame->GetStatusBar(), nullptr);
        EXPECT_EQ(m_pFrame->GetStatusBar()->GetStatusText(1) == "read-only: not logged on", bAllow);
        // The recent list was updated before the log-on.
        EXPECT_EQ(m_pFrame->m_pMRU->GetFile(0), "scripted|/tmp/users.src");
        m_pFrame->TryCloseCurrentDocument();
    }
    m_pFrame->LoadDatasource(L"/tmp/users.src", kScriptedType, L"ANNA", L"secret", true);
    ASSERT_NE(g_App.GetCurrentDoc(), nullptr);
    EXPECT_NE(g_App.GetCurrentDoc()->GetUserManager()->GetLoggedOnUser(), nullptr);
    EXPECT_FALSE(m_pFrame->GetTitle().Contains("read-only")) << m_pFrame->GetTitle();
    EXPECT_TRUE(m_pFrame->GetStatusBar()->GetStatusText(1).StartsWith("anna ["));
    // Each refused log-on said why, once, where nobody could try again.
    const std::string sLog = Log();
    int nRefused = 0;
    for (size_t n = sLog.find("Log-on refused: wrong user name or password"); n != std::string::npos;
         n = sLog.find("Log-on refused: wrong user name or password", n + 1))
        ++nRefused;
    EXPECT_EQ(nRefused, 2);
    // The credentials handed to the source are forgotten after the load.
    EXPECT_TRUE(g_App.GetCurrentIO()->GetAuthPassword().empty());
    EXPECT_EQ(Log().find("secret"), std::string::npos);
}

// The preset document keeps its definition groups ordered by their script
// fields from the moment it is opened, and gets its own markup shortcuts.
TEST_F(DocumentLoad, ThePresetDocumentSortsItsDefinitionGroups)
{
    OpenFrame();
    tDeclareSectionSettings();
    tGetOptions()->SetStringW(L"/UserInterface/Section", L"FirstPresetTitle", L"Preset glossary");
    struct
    {
        const wchar_t* sTitle;
        bool bPreset;
    } const aCases[] = {{L"Preset glossary", true}, {L"preset glossary", false}, {L"Another", false}};
    for (const auto& c : aCases)
    {
        g_Script.fBuild = [&c](tcDocument* pDoc) {
            tcDTD* pDTD = pDoc->GetDTD();
            tcElement* pDefGrp = qnode::AddType(*pDTD, L"DefGrp", 40);
            qnode::AddAttr(pDefGrp, 41, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Ro");
            qnode::AddAttr(pDefGrp, 42, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"grk");
            pDTD->GetElementByID(4)->AddChildElement(pDefGrp, CHILD_ZEROORMORE, 0);
            pDoc->GetDictionary()->SetAttributeSByID(1, c.sTitle);
        };
        Load();
        tcDocument* pDoc = g_App.GetCurrentDoc();
        ASSERT_NE(pDoc, nullptr);
        tcNode* pFirst = pDoc->GetSection(0);
        tcNodeAutoSortConfig* pConfig = pDoc->GetAutoSortManager()->GetAutoSortConfig(pFirst);
        EXPECT_EQ(pConfig != nullptr, c.bPreset) << wxString(c.sTitle);
        EXPECT_EQ(pDoc->GetAutoSortManager()->GetAutoSortConfig(pDoc->GetSection(1)), nullptr);
        EXPECT_EQ(g_MarkupShortcutMaps.count(pDoc) != 0, c.bPreset);
        if (c.bPreset && pConfig)
        {
            const std::vector<tcNodeCmp*>* pCmps =
                pConfig->GetElemNodeCmps(pDoc->GetDTD()->FindElementByName(L"DefGrp"));
            ASSERT_NE(pCmps, nullptr);
            EXPECT_EQ(pCmps->size(), 2u);
            tsMarkupShortcut k;
            k.bControl = true;
            k.nKeyCode = 'K';
            EXPECT_EQ((*g_MarkupShortcutMaps[pDoc])[k].first, L"<scap>");

            // An edit of a group's field moves it to its place: the
            // section window's automatic sort acts.
            auto* pSection = static_cast<tcLanguage*>(pFirst);
            auto* pEntry = static_cast<tcEntry*>(pDoc->AllocateElementByID(4, true, false));
            pEntry->SetAttributeSByID(1, L"word");
            pSection->AddChildLast(pEntry);
            std::vector<tcNode*> apGroups;
            for (const wchar_t* s : {L"a", L"c", L"b"})
            {
                tcNode* pGroup = pDoc->AllocateElementByID(40, true, false);
                pGroup->SetAttributeSByID(41, s);
                pEntry->AddChildLast(pGroup);
                apGroups.push_back(pGroup);
            }
            CSection* pWindow = m_pFrame->GetSectionWindow(pFirst);
            ASSERT_NE(pWindow, nullptr);
            pWindow->CheckIfShouldAutoSortElement(apGroups[2]);
            EXPECT_EQ(pEntry->GetChild(1), apGroups[2]);
            EXPECT_EQ(pEntry->GetChild(2), apGroups[1]);
        }
        m_pFrame->TryCloseCurrentDocument();
    }
    tGetOptions()->SetStringW(L"/UserInterface/Section", L"FirstPresetTitle", L"");
}

// A file read while the program started is taken over only as it was read:
// one that changed since goes the frame's way, and either way the document
// holds the file's sections.
TEST_F(DocumentLoad, AnEarlyReadIsTakenOverOnlyWhileItsFileIsUnchanged)
{
    OpenFrame();
    tRegisterKelvoniFile(&m_Registry, nullptr);
    const std::string sDir = qtest::MakeTempDir("early-read");
    const struct
    {
        const char* sName;
        bool bTouch;
        const char* sExpected;
    } aCases[] = {
        {"unchanged", false, "EarlyRead: adopted"},
        {"changed", true, "EarlyRead: not used (the file changed)"},
    };
    for (const auto& c : aCases)
    {
        const std::string sFile = sDir + "/" + c.sName + ".wqtbase";
        ASSERT_TRUE(qshell::tWriteDocument(sFile, qshell::tSections(2)));
        const std::wstring sPath = wxString::FromUTF8(sFile).ToStdWstring();
        ASSERT_TRUE(tStartEarlyDocumentRead(sPath)) << c.sName;
        if (c.bTouch)
        {
            // Another time stamp, as a save in between would leave.
            const struct timespec aTimes[2] = {{0, UTIME_NOW}, {12345, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, sFile.c_str(), aTimes, 0), 0);
        }
        const std::string sOut = qtest::tCaptureStdout(
            [&] { m_pFrame->LoadDatasource(sPath.c_str(), g_KelvoniFileGUID, L"", L"", false); });
        EXPECT_NE(sOut.find(c.sExpected), std::string::npos) << c.sName << sOut;
        ASSERT_NE(g_App.GetCurrentDoc(), nullptr) << c.sName;
        EXPECT_EQ(g_App.GetCurrentDoc()->GetNumSections(), 2) << c.sName;
        EXPECT_EQ(g_App.GetCurrentIO()->GetDoc(), g_App.GetCurrentDoc()) << c.sName;
        EXPECT_EQ(sOut.find("RemoveHandler("), std::string::npos) << c.sName << sOut;
        EXPECT_TRUE(m_pFrame->TryCloseCurrentDocument()) << c.sName;
    }
    // Nothing is left to take.
    EXPECT_EQ(tTakeEarlyDocumentRead(L"/tmp/none.wqtbase"), nullptr);
}

// The early read's worker goes on after a read that throws; the node and
// schema events that the read held back are given back all the same.
TEST_F(DocumentLoad, AReadThatThrowsGivesTheProgramsEventsBack)
{
    const int nBefore = Evt_NodeInserted.GetSuppressCount() + Evt_ElementAdded.GetSuppressCount();
    g_Script.bThrow = true;
    tcDocument doc;
    doc.CreateDoc(L"XML");
    CScriptedIO io;
    io.AttachDoc(&doc);
    bool bCancelled = true;
    EXPECT_THROW(tReadDatasource(&io, 1, nullptr, bCancelled), std::runtime_error);
    EXPECT_EQ(g_Script.nHeldDuringRead, nBefore + 2);
    EXPECT_EQ(Evt_NodeInserted.GetSuppressCount() + Evt_ElementAdded.GetSuppressCount(), nBefore);
    int nHeard = 0;
    Evt_NodeInserted.AddHandler(&nHeard, [](tcEvent*, void* p, void*, void*) { ++*static_cast<int*>(p); });
    Evt_NodeInserted.Trigger(nullptr, nullptr);
    Evt_NodeInserted.RemoveHandler(&nHeard);
    EXPECT_EQ(nHeard, 1);
    doc.DeleteDoc();
}
