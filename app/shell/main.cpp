#include "shell/KelvoniLexApp.h"

#include <wx/log.h>

wxIMPLEMENT_APP_NO_MAIN(KelvoniLexApp);

int main(int argc, char** argv)
{
    // Toolkit assertions do nothing; its messages go to the log from start-up on.
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
    return wxEntry(argc, argv);
}
