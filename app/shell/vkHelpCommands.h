// The Help menu's commands that open the user guide or a page of the
// maker's site with the system's opener (one argument, no shell). Without a
// maker host the site pages open nothing.
#pragma once

#include <string>

void tOnUserGuide();
void tOnFAQ();
void tOnHelpVideos();
void tOnSupport();

// The user guide's file: the program folder and the guide's path with its
// blanks unescaped, since the opener takes one argument, not a command line.
std::wstring tUserGuideFile();
// The address a site page opens, or empty without a maker host.
std::wstring tHelpPageAddress(const wchar_t* sPage);
