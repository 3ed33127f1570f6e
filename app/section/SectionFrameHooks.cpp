// The frame's hooks into the selected section window: filled by the first
// section window, so that the frame's word count, Escape key, current entry
// and idle clean-up reach the window the user works in.
#include "section/Section.h"

#include "foundation/vkAppContext.h"
#include "shell/KelvoniLexFrm.h"

#include <wx/event.h>

namespace
{
CSection* SelectedSection(CFrameWindow*)
{
    const int nSelected = g_App.nSelectedSection;
    if (nSelected < 0)
        return nullptr;
    return dynamic_cast<CSection*>(tGetWQWindowOfType(static_cast<uint32_t>(nSelected), WQWINDOW_SECTION));
}
} // namespace

void tInstallSectionFrameHooks()
{
    tInstallSectionLinkSeams();
    tInstallSectionExampleHooks();
    tInstallSectionCommandSeams();
    CFrameWindow::tsSectionHooks& hooks = CFrameWindow::s_SectionHooks;
    hooks.pfnHasSelected = [](CFrameWindow* pFrame) { return SelectedSection(pFrame) != nullptr; };
    hooks.pfnWordCount = [](CFrameWindow* pFrame)
    {
        CSection* p = SelectedSection(pFrame);
        return p ? p->m_nWordCount : -1;
    };
    hooks.pfnEscapeKey = [](CFrameWindow* pFrame, wxKeyEvent& event)
    {
        CSection* p = SelectedSection(pFrame);
        return p && p->OnEscapeKey(event);
    };
    hooks.pfnCurrentEntry = [](CFrameWindow* pFrame) -> tcEntry*
    {
        CSection* p = SelectedSection(pFrame);
        return p ? p->m_pSelectedEntry : nullptr;
    };
    hooks.pfnClearSelection = [](CFrameWindow* pFrame)
    {
        if (CSection* p = SelectedSection(pFrame))
            p->SetSelectedEntry(0, false);
    };
}
