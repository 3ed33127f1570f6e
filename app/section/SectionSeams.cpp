// Interim bodies of section-window operations whose real code lives in
// other files: one block per file. When a file's real code arrives, its
// block here is deleted as a whole. Each body does the least that keeps the
// window usable and tells the seam hook, so that tests can see a command
// arrive.
#include "section/Section.h"

#include "foundation/vkLog.h"
#include "languages/vkLocalisation.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "export/vkSortedEntry.h"
#include "model/vkAttribute.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "options/vkEntryHelpers.h"

#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstring>

void (*g_pfSectionSeamHook)(CSection* pWindow, const char* sOperation, int nArg) = nullptr;

void tSectionSeam(CSection* pWindow, const char* sOperation, int nArg)
{
    if (std::strcmp(sOperation, "SectOnIdle") != 0)
        vkLog(L"Section: %S (%d) not available yet", sOperation, nArg);
    if (g_pfSectionSeamHook)
        g_pfSectionSeamHook(pWindow, sOperation, nArg);
}

// ==== Later work: preview content, toolbars, side panels F3 to F7, entry
// ==== commands, interfaces, statistics =================

void CSection::CorpusResortAllSearches() { tSectionSeam(this, "CorpusResortAllSearches"); }

// ==== end of later-work block ===============================================
