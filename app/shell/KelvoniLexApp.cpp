#include "shell/KelvoniLexApp.h"

#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPlatformLinux.h"
#include "foundation/vkPrompt.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>

#include <clocale>

bool KelvoniLexApp::OnInit()
{
    // One process-wide character-type locale; formatting never changes it.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    SetAppName("wqTerm");
    g_sAppName = GetAppName();

    for (int i = 1; i < argc; ++i)
    {
        wxString sArg = argv[i];
        if (sArg == "--nouserinteraction")
            m_bNoUserInteraction = true;
        else if (sArg == "--autoexit")
            m_bAutoExit = true;
    }
    tPromptSetNoUserInteraction(m_bNoUserInteraction);

    wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
    std::wstring sLog = tPlatformLogFile(GetAppName().ToStdWstring(), exe.GetFullName().ToStdWstring());
    wxFileName::Mkdir(wxFileName(sLog).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    g_sLogFilename = sLog;
    vkLogInit(g_sLogFilename.c_str());
    return true;
}

int KelvoniLexApp::OnRun()
{
    // The main frame and its loop come with the application shell.
    return 0;
}

int KelvoniLexApp::OnExit()
{
    vkLogDone();
    return wxApp::OnExit();
}
