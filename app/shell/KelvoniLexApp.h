// The application object of wqTerm.
#pragma once

#include <wx/app.h>

class KelvoniLexApp : public wxApp
{
public:
    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;

    // --nouserinteraction: answer every question with its default.
    bool m_bNoUserInteraction = false;
    // --autoexit: leave as soon as start-up and command-line work are done.
    bool m_bAutoExit = false;
};

wxDECLARE_APP(KelvoniLexApp);
