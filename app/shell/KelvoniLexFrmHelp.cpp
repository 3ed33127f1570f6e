/*
 * Runs the help commands and several commands of the frame window. The user guide is opened from
 * disk and the FAQ, videos and support commands open a page of the maker's site, in each case
 * after a line for the usage log. CDlgHelp windows show pages inside the program: ShowHelp keeps
 * one in m_pHelpWindow and replaces it, while OpenPageWindow hands a new one to its caller.
 * DoFileCompare passes a chain of checks, asks for a file, closes the dialogs that are in the way
 * and opens the compare dialog.
 */
#include "shell/KelvoniLexFrm.h"
#include "services/vkAssertReports.h"
#include "services/vkFrameCommands.h"
#include "shell/vkHelpCommands.h"
#include "services/vkWindowList.h"

#include "search/vkTextCommands.h"
#include "compare/vkDlgCompare.h"
#include "database/vkODBC.h"
#include "services/vkDatabaseIOTypes.h"
#include "shell/vkDlgAbout.h"
#include "services/vkEntryHelpers.h"
#include "settings/vkOptions.h"
#include "services/vkLoadGuards.h"
#include "services/vkUsageLog.h"
#include "statistics/vkStatsCommands.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "io/vkIO.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkNodeHelpers.h"

#include <wx/filename.h>
#include <wx/menuitem.h>
#include <wx/msgdlg.h>

#include <algorithm>

namespace
{
// A null usage log drops the line, so commands call this without testing for a log first.
void tUsage(const char* sLine)
{
    if (tcImprovementProgram* pUsage = tGetUsageLog())
        pUsage->Log(sLine);
}

void tOpenSitePage(const wchar_t* sPage, const wchar_t* sWhat) { tOpenMakerPage(tHelpPageAddress(sPage), sWhat); }
}  // namespace

// The slash is added here, so callers pass the page without one: L"faq.html" reaches tGetMakerPage
// as L"/faq.html".
std::wstring tHelpPageAddress(const wchar_t* sPage) { return tGetMakerPage((std::wstring(L"/") + sPage).c_str()); }

// Needs a non-null g_sUserGuidePath, which is dereferenced here; tOnUserGuide tests it before
// calling.
std::wstring tUserGuideFile()
{
    std::wstring s = g_sAppPath.ToStdWstring();
    // The program's folder ends with its separator, the guide's path starts
    // with one.
    while (!s.empty() && s.back() == L'/' && *g_sUserGuidePath == L'/')
        s.pop_back();
    for (const wchar_t* p = g_sUserGuidePath; *p; ++p)
        if (!(*p == L'\\' && p[1] == L' '))
            s += *p;
    return s;
}

void tOnUserGuide()
{
    tUsage("cmd,tOnUserGuide");
    // The guide is not shipped on every system; the user hears where help is.
    const wxString sFile = g_sUserGuidePath && *g_sUserGuidePath ? wxString(tUserGuideFile()) : wxString();
    if (sFile.empty() || !wxFileName::FileExists(sFile))
    {
        // An unset path and a missing file share this message; the path is named only when there
        // is one.
        tPromptMessageBox(L"No user guide is installed with this program" +
                              (sFile.empty() ? std::wstring() : L" (" + sFile.ToStdWstring() + L" is missing)") +
                              L".\n\nThe build writes it from README.md when the programs cmark and groff are "
                              L"installed (scripts/debian-packages.txt lists both). The file README.md that comes "
                              L"with the program says what it does, how to start it and what it does not do yet.",
                          tLocText("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, wxOK);
        return;
    }
    tShowFileWithSystem(tUserGuideFile());
}

void tOnFAQ()
{
    tUsage("cmd,tOnFAQ");
    tOpenSitePage(L"faq.html", L"The FAQ page");
}

void tOnHelpVideos()
{
    tUsage("cmd,tOnHelpVideos");
    tOpenSitePage(L"videos/", L"The videos page");
}

void tOnSupport()
{
    tUsage("cmd,tOnSupport");
    tOpenSitePage(L"support/", L"The support page");
}

void CFrameWindow::ShowTextCommandsMenu(const std::wstring& sTerm)
{
    DoGeneralTextCommandMenuHelper(this, sTerm, std::wstring());
}

void CFrameWindow::DoWordCountToolTagged() { tRunTaggedWordCount(); }

void CFrameWindow::ShowStatistics(bool bFull) { tShowStatisticsInAllSections(bFull); }

void CFrameWindow::ShowHelp(const std::wstring& sPage)
{
    tcDebugInfo debug("ShowHelp");
    const wxSize size = GetSize();
    // The floor of 200 keeps the size below positive: a width of 200 still gives 200 / 2 - 20 =
    // 80. A frame of 1200 by 800 puts the window at 610, 360 with a size of 580 by 420.
    const int nWidth = std::max(size.x, 200);
    const int nHeight = std::max(size.y, 200);
    if (m_pHelpWindow)
        m_pHelpWindow->Destroy();
    m_pHelpWindow = nullptr;
    // The title reuses the menu label, so its mnemonic mark and key text are stripped.
    const wxString sTitle = wxStripMenuCodes(wxString(tLocText("MENU_HELP")), wxStrip_Menu | wxStrip_Accel);
    auto* pHelp = new CDlgHelp(this, sTitle.wc_str(), nWidth / 2 + 10, nHeight / 2 - 40, nWidth / 2 - 20,
                               nHeight / 2 + 20);
    m_pHelpWindow = pHelp;
    pHelp->Show();
    pHelp->LoadPage(sPage.c_str());
}

void CFrameWindow::DoFileCompare(bool bOutputText)
{
    tUsage("ui,DoFileCompare");
    tcDebugInfo debug("OnFileCompare");
    vkLog(L"FRM:DoFileCompare");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    tcIO* pIO = g_App.GetCurrentIO();
    // With no current IO this test is passed; only an IO whose lock is not held ends the command
    // here.
    if (pIO && !pIO->CheckDocLock())
    {
        tPromptMessageBox(L"Compare/Merge can result in changes to the DTD structure. You must first lock the "
                          L"database before you can do a Compare/Merge.",
                          tLocText("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, wxOK);
        return;
    }
    // When no user can be asked, the comparison goes on as if the answer were yes.
    if (pDoc && tIsCurrentIODatabase(pDoc) && tIsTermDocument(pDoc) && g_pIndexByAttribute &&
        !tNoUserInteraction())
    {
        if (tPromptMessageBox(L"Warning: Compare can be slow for wqTerm ODBC databases if a sort language is "
                              L"selected - it is recommended you cancel, then first clear the sort language in the "
                              L"top-left language selection drop-down, then try again. Proceed anyway?",
                              tLocText("MESSAGETITLE_CONFIRM"), wxYES_NO | wxICON_QUESTION, wxNO) != wxYES)
            return;
    }
    if (tRequestLoadAll() <= 0)
        return;
    if (!pDoc)
    {
        // Nothing to compare against: logged, and nothing opened.
        vkLog(L"DoFileCompare: no document");
        return;
    }
    const std::wstring sFilter = tLocText("FILETYPE_KELVONITERM") + L" (*.wqtbase)|*.wqtbase|" +
                                 tLocText("FILETYPE_ALL") + L" (*.*)|*.*";
    const std::wstring sPath =
        tDlgFileOpen(sFilter, g_Options.m_sProjectFolder, std::wstring(), tLocText("MERGE_CHOOSE_FILE"), true);
    // An empty path ends the command before the loop below, so cancelling leaves the open dialogs
    // alone.
    if (sPath.empty())
        return;
    // The loop takes the addresses of the members so that it can reset the members themselves, not
    // copies of them.
    for (wxWindow** pp : {&m_pAdminDialog, &m_pCompareDialog, &m_pFindDialog})
    {
        if (*pp)
            (*pp)->Destroy();
        *pp = nullptr;
    }
    const tcDictionary* pRoot = pDoc->GetDictionary();
    // One section window for a dictionary of two sections toggles the view; two windows leave it
    // as it is.
    if (pRoot && static_cast<int>(tGetNumWQWindowsOfType(WQWINDOW_SECTION)) < pRoot->GetNumSections())
        ToggleExpandedView();
    wxSize size = GetSize() - wxSize(25, 25);
    auto* pDialog = new CDlgCompare(sPath.c_str(), this, pDoc, size, bOutputText);
    m_pCompareDialog = pDialog;
    pDialog->Show();
}

wxWindow* CFrameWindow::OpenPageWindow(const std::wstring& sAddress, int nWidth, int nHeight)
{
    auto* pWindow = new CDlgHelp(this, sAddress.c_str(), -1, -1, nWidth, nHeight);
    pWindow->Show();
    pWindow->LoadPage(sAddress.c_str());
    return pWindow;
}
