/*
 * Moves the selection and the keyboard focus between the numbered section windows. Each command
 * first goes through Begin, which logs it and refuses when there is nothing to move to; then
 * SelectTarget switches to a window index, which Step works out for next and previous. The same
 * index selects the section, the window and its tab, so the three must keep one order.
 */
#include "commands/vkSectionNavigation.h"

#include "commands/vkInterfaceLambda.h"
#include "foundation/vkLog.h"
#include "foundation/vkUtils.h"
#include "services/vkUsageLog.h"
#include "foundation/vkAppContext.h"
#include "services/vkFrameFace.h"
#include "services/vkTabs.h"
#include "services/vkWindowList.h"

namespace
{
// Makes window t the selected section: in tabbed mode the only one shown.
void SelectTarget(uint32_t t)
{
    g_App.SetSelectedSection(static_cast<int>(t));
    tiFrameFace* pFrame = tFrameFace();
    if (CWQWindow* pTarget = tGetWQWindow(t))
    {
        const bool bTabbed = pFrame && pFrame->IsTabbedMode() && pFrame->GetTabs();
        if (bTabbed)
        {
            // The target is shown before the others are hidden, and it takes the focus only once
            // it is visible.
            pTarget->Raise();
            pTarget->Show();
            for (uint32_t i = 0; i < tGetNumWQWindows(); ++i)
                if (tGetWQWindow(i) != pTarget)
                    tGetWQWindow(i)->Hide();
        }
        pTarget->SetFocus();
        if (bTabbed)
            pFrame->GetTabs()->SetSelection(static_cast<int>(t), false);
    }
    if (pFrame)
        pFrame->UpdateEntryMenuStates();
}

// Next (+1) or previous (-1) from the focused window, wrapping around.
void Step(int nDelta)
{
    const uint32_t n = tGetNumWQWindows();
    tiFrameFace* pFrame = tFrameFace();
    CWQWindow* pFocused = pFrame ? pFrame->GetSelectedWindow() : nullptr;
    // With no window focused there is nothing to step from, so either direction goes to the first
    // window.
    if (!pFocused)
    {
        g_App.SetSelectedSection(0);
        if (CWQWindow* pFirst = tGetWQWindow(0))
            pFirst->SetFocus();
        if (pFrame)
            pFrame->UpdateEntryMenuStates();
        return;
    }
    const uint32_t nIndex = tFindWQWindowIndex(pFocused);
    // Adding n keeps -1 from wrapping below zero: of 3 windows, index 0 going back gives (0 - 1 +
    // 3) % 3 = 2. Begin has made sure that n is at least 2.
    SelectTarget(static_cast<uint32_t>(nIndex + static_cast<uint32_t>(nDelta) + n) % n);
}

// The usage line, and whether there is more than one window to move between.
bool Begin(const wchar_t* sName)
{
    // Logged even when the command then does nothing.
    vkLog(L"cmd,%s", sName);
    tLogUsage("cmd", tToUTF8(sName).c_str());
    return tGetNumWQWindows() > 1;
}
}

void SectionWindowNext()
{
    if (Begin(L"SectionWindowNext"))
        Step(1);
}

void SectionWindowPrevious()
{
    if (Begin(L"SectionWindowPrevious"))
        Step(-1);
}

void SectionWindowFirst()
{
    if (Begin(L"SectionWindowFirst") && tGetWQWindow(0))
        SelectTarget(0);
}

void SectionWindowLast()
{
    if (!Begin(L"SectionWindowLast"))
        return;
    const uint32_t t = tGetNumWQWindows() - 1;
    if (tGetWQWindow(t))
        SelectTarget(t);
}

void tAddWindowCommandMethods(tcInterfaceLambda* pInterface)
{
    if (!pInterface)
        return;
    const std::pair<const char*, void (*)()> aMethods[] = {{"SectionWindowFirst", &SectionWindowFirst},
                                                          {"SectionWindowLast", &SectionWindowLast},
                                                          {"SectionWindowNext", &SectionWindowNext},
                                                          {"SectionWindowPrevious", &SectionWindowPrevious}};
    for (const auto& method : aMethods)
    {
        // Copied into the lambda, because aMethods is gone when the method is called.
        void (*pfn)() = method.second;
        pInterface->AddMethod(method.first, [pfn](const std::vector<tcVariant>&) {
            pfn();
            return tcVariant(true);
        });
    }
}
