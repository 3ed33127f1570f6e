#include "shell/KelvoniLexApp.h"

wxIMPLEMENT_APP(KelvoniLexApp);
