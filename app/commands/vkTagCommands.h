// The controller's tag commands and the choice of the windows that link
// commands act on. The commands themselves are CController members
// (DoTagCommand, DoSectionCommand, DeleteTaggedEntries).
#pragma once

#include <vector>

class tiSectionFace;

// Process-wide switches of the command layer.
struct tcSettings
{
    // Link commands act on every section window instead of the one whose
    // page was clicked.
    static bool bAllSections;
};

// With tcSettings::bAllSections every registered section window, in
// registration order; otherwise the window alone (none for null).
std::vector<tiSectionFace*> tGetTargetSectionWindows(tiSectionFace* pWindow);
