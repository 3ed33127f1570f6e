// The frame's hooks into the selected section window: filled by the first
// section window, so that the frame's word count, Escape key, current entry
// and idle clean-up reach the window the user works in.
#include "section/Section.h"

#include "foundation/vkAppContext.h"
#include "services/vkServiceHooks.h"

#include <wx/event.h>

namespace
{
CSection* SelectedSection()
{
    const int nSelected = g_App.nSelectedSection;
    if (nSelected < 0)
        return nullptr;
    return dynamic_cast<CSection*>(tGetWQWindowOfType(static_cast<uint32_t>(nSelected), WQWINDOW_SECTION));
}
} // namespace

void tInstallSectionFrameHooks()
{
    tInstallSectionExampleHooks();
    tsServiceHooks& hooks = tServiceHooks();
    hooks.fnHasSelectedSectionWindow = [] { return SelectedSection() != nullptr; };
    hooks.fnSelectedSectionWordCount = []
    {
        CSection* p = SelectedSection();
        return p ? p->m_nWordCount : -1;
    };
    hooks.fnSelectedSectionEscapeKey = [](wxKeyEvent& event)
    {
        CSection* p = SelectedSection();
        return p && p->OnEscapeKey(event);
    };
    hooks.fnSelectedSectionCurrentEntry = []() -> tcEntry*
    {
        CSection* p = SelectedSection();
        return p ? p->m_pSelectedEntry : nullptr;
    };
    hooks.fnClearSelectedSectionSelection = []
    {
        if (CSection* p = SelectedSection())
            p->SetSelectedEntry(0, false);
    };
}
