// A real main frame over a temporary settings file and log, with the
// section windows of a small document inside it, for the section tests; and
// a data source that is only a name.
#pragma once

#include "vkEnglishCatalogue.h"
#include "vkExportFixture.h"
#include "vkTestSupport.h"

#include "foundation/vkLog.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "services/vkEntryHelpers.h"
#include "settings/vkConfig.h"
#include "settings/vkOptions.h"
#include "preview/vkHtmlProvider.h"
#include "section/Section.h"
#include "services/vkNativeWidget.h"
#include "shell/KelvoniLexFrm.h"
#include "vkTestFrame.h"
#include "services/vkWindowList.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/fileconf.h>

#include <memory>
#include <string>
#include <vector>

// A data source that is only a name.
class tcNamedIO : public tcIO
{
public:
    explicit tcNamedIO(const wxString& sName) : m_sName(sName) {}
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return m_sName; }
    wxString m_sName;
};

class tcSectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        qtest::LoadEnglishCatalogueOnce();
        // The plain view: these tests read the window, not a web page.
        m_nOldProvider = g_nHTMLProvider;
        g_nHTMLProvider = 0;
        m_sDir = qtest::MakeTempDir("section");
        g_pfSectionSeamHook = &tcSectionTest::SeamHook;
        s_aSeamCalls.clear();
        m_sLog = m_sDir + "/wqTerm.log";
        vkLogInit(wxString::FromUTF8(m_sLog).wc_str());
        m_bLogOpen = true;
        g_apWQWindows.clear();
    }
    void TearDown() override
    {
        CloseSections();
        // The frame's toolbar may index by an attribute of the fixture's
        // document, which goes here without the program's closing event.
        g_pIndexByAttribute = nullptr;
        m_pFixture.reset();
        CloseFrame();
        tDeleteSettingsFile();
        g_nHTMLProvider = m_nOldProvider;
        g_pfSectionSeamHook = nullptr;
        g_App.aSections.clear();
        g_App.nSelectedSection = -1;
        if (m_bLogOpen)
            vkLogDone();
    }
    // Writes the settings file first when sContent is given.
    tcTestFrame* OpenFrame(const std::string& sContent = std::string(), const wxSize& size = wxSize(1000, 700))
    {
        const std::string sFile = m_sDir + "/wqTerm.conf";
        if (!sContent.empty())
            qtest::WriteFile(sFile, sContent);
        tCreateSettingsFile(wxString::FromUTF8(sFile));
        ResetSectionSettings();
        m_pFrame = new tcTestFrame("wqTerm", wxPoint(0, 0), size);
        // As the program shows its main window: under a window manager the
        // first layout would otherwise run at the toolkit's placeholder size.
        tSizeNativeWindowBeforeFirstShow(m_pFrame);
        m_pFrame->Show();
        qtest::PumpEvents(20);
        return m_pFrame;
    }
    void CloseFrame()
    {
        if (m_pFrame && tFrameWindow() == m_pFrame)
            delete m_pFrame;
        m_pFrame = nullptr;
        qtest::PumpEvents(10);
    }
    // A section window registered with the frame, as the frame makes them.
    CSection* OpenSection(tcDocument* pDoc, tcNode* pSection, const wxSize& size = wxSize(900, 600))
    {
        CSection* p = new CSection(m_pFrame, wxID_ANY, pDoc, pSection);
        tAddWQWindow(p);
        p->SetSize(0, 0, size.GetWidth(), size.GetHeight());
        m_apSections.push_back(p);
        return p;
    }
    void CloseSection(CSection* p)
    {
        for (size_t i = 0; i < m_apSections.size(); ++i)
            if (m_apSections[i] == p)
                m_apSections.erase(m_apSections.begin() + static_cast<long>(i));
        tRemoveWQWindow(p);
        p->OnWindowClosing();
        delete p;
    }
    // Sections the frame destroyed itself (as it does when it rebuilds its
    // windows) are no longer listed, and only forgotten here.
    void CloseSections()
    {
        while (!m_apSections.empty())
        {
            CSection* p = m_apSections.back();
            if (tFindWQWindowIndex(p) == uint32_t(-1))
                m_apSections.pop_back();
            else
                CloseSection(p);
        }
    }
    // A copy of the sample glossary in the test's folder, its native reader
    // registered; empty when the build made no sample.
    std::string CopyOfSample()
    {
        const std::string sSample = std::string(QUARN_BIN_DIR) + "/Samples/Sample glossary.wqdict";
        const std::string sCopy = m_sDir + "/Sample glossary.wqdict";
        if (!wxCopyFile(wxString::FromUTF8(sSample), wxString::FromUTF8(sCopy)))
            return std::string();
        if (!g_pIORegistry->GetIOFlags(g_KelvoniFileGUID))
            tRegisterKelvoniFile(g_pIORegistry, nullptr);
        return sCopy;
    }
    std::string Log()
    {
        vkLogDone();
        m_bLogOpen = false;
        return qtest::ReadFile(m_sLog);
    }

    // One interim body called: the window, the operation and its argument.
    struct tsSeamCall
    {
        CSection* pWindow;
        std::string sOperation;
        int nArg;
        bool bMainThread;
    };
    static inline std::vector<tsSeamCall> s_aSeamCalls;
    static void SeamHook(CSection* pWindow, const char* sOperation, int nArg)
    {
        if (std::string(sOperation) == "SectOnIdle")
            return;
        s_aSeamCalls.push_back({pWindow, sOperation, nArg, wxIsMainThread()});
    }
    // Calls of the operation (with that argument when given).
    static int SeamCount(const std::string& sOperation, int nArg = -1, CSection* pWindow = nullptr)
    {
        int n = 0;
        for (const tsSeamCall& c : s_aSeamCalls)
            if (c.sOperation == sOperation && (nArg == -1 || c.nArg == nArg) && (!pWindow || c.pWindow == pWindow))
                ++n;
        return n;
    }

    // The section settings back at their defaults; the option set lives for
    // the whole process, so every test starts from the same values.
    static void ResetSectionSettings()
    {
        tDeclareSectionSettings();
        tcOptions* p = tGetOptions();
        const wchar_t* sPath = g_sSectionSettingsPath;
        p->SetStringW(sPath, L"SidePanelWidth", L"140");
        p->SetStringW(sPath, L"PreviewWidth", L"0.55");
        p->SetStringW(sPath, L"EditPanelsHeight", L"0.6");
        p->SetStringW(sPath, L"ShowDeleteEntryButton", L"ON");
        p->SetStringW(sPath, L"EntryListWidthCol0", L"0");
        p->SetStringW(sPath, L"EntryListWidthCol1", L"0");
        p->SetStringW(sPath, L"FirstPresetTitle", L"");
        p->SetStringW(sPath, L"SecondPresetTitle", L"");
        p->SetStringW(sPath, L"EntryListPresetTitle", L"");
        p->SetStringW(L"/UserInterface", L"WideToolsWindow", L"0");
    }
    static void SetSectionSetting(const wchar_t* sName, const wchar_t* sValue)
    {
        tGetOptions()->SetStringW(g_sSectionSettingsPath, sName, sValue);
    }

    // The two-section document of the export tests, owned by the test so
    // that it outlives the windows.
    qtest::tcExportFixture& Doc(const qtest::tsExportFixtureOptions& options = qtest::tsExportFixtureOptions())
    {
        if (!m_pFixture)
            m_pFixture = std::make_unique<qtest::tcExportFixture>(options);
        return *m_pFixture;
    }

    std::unique_ptr<qtest::tcExportFixture> m_pFixture;
    int64_t m_nOldProvider = 0;
    std::string m_sDir;
    std::string m_sLog;
    bool m_bLogOpen = false;
    tcTestFrame* m_pFrame = nullptr;
    std::vector<CSection*> m_apSections;
};
