// Typing on while the check-out question is up, as a user does: one key
// every 150 ms from a timer (which also runs inside the question's own
// loop) into whatever has the keyboard, then a click on the answer.
#pragma once

#include "services/vkCheckoutQuestion.h"
#include "vkTestSupport.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <dlfcn.h>

#include <chrono>
#include <functional>
#include <string>

namespace qtest
{
// Whether the window is on the screen for the user to click: mapped by the
// X server (under a window manager, once the manager has put it up).
inline bool tQuestionOnScreen(wxWindow* pWindow)
{
    using tfWindow = void* (*)(void*);
    using tfViewable = int (*)(void*);
    static const auto fWindow = reinterpret_cast<tfWindow>(::dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    static const auto fViewable = reinterpret_cast<tfViewable>(::dlsym(RTLD_DEFAULT, "gdk_window_is_viewable"));
    if (!fWindow || !fViewable || !pWindow || !pWindow->GetHandle())
        return pWindow && pWindow->IsShown();
    void* pNative = fWindow(pWindow->GetHandle());
    return pNative && fViewable(pNative);
}

// What the run saw of the question.
struct tsQuestionWhileTyping
{
    // Questions that came up (each one counted once).
    int nQuestions = 0;
    // A button held the keyboard focus when a question came up.
    bool bButtonFocused = false;
    // The answer was clicked.
    bool bClicked = false;
    // A question was still up when the time ran out, and was closed with
    // the answer so that the test goes on (and fails) instead of waiting.
    bool bLeftUp = false;
};

// Types sTyped, then clicks the button nAnswer (wxID_YES, wxID_NO) of each
// question that comes up; fAsked runs as each question comes up. Returns
// once the clicked question has gone and no other came after it, or after
// nTimeoutMs; a question still up then is closed with the answer.
inline tsQuestionWhileTyping TypeWhileTheCheckOutQuestionIsUp(wxUIActionSimulator& sim, const std::wstring& sTyped,
                                                              int nAnswer, const std::function<void()>& fAsked,
                                                              int nTimeoutMs = 15000)
{
    tsQuestionWhileTyping seen;
    size_t nNext = 0;
    // Each question is a window of its own; a new one may stand where the
    // last one stood in memory, so the one seen is followed until it goes.
    wxWeakRef<wxDialog> pSeen, pClicked;
    // The timer also runs inside a question's own loop, which no wait of
    // the test's ends: a question left up there is closed once this passes.
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(BoundMs(nTimeoutMs));
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxDialog* pQuestion = tCheckoutQuestionWindow();
        if (pQuestion && pQuestion != pSeen.get())
        {
            pSeen = pQuestion;
            ++seen.nQuestions;
            seen.bButtonFocused = seen.bButtonFocused || dynamic_cast<wxButton*>(wxWindow::FindFocus()) != nullptr;
            if (fAsked)
                fAsked();
        }
        if (pQuestion && std::chrono::steady_clock::now() >= tEnd)
        {
            seen.bLeftUp = true;
            pQuestion->EndModal(nAnswer);
            return;
        }
        if (nNext < sTyped.size())
        {
            sim.Char(sTyped[nNext++]);
            return;
        }
        // A click before the window is up would land on what lies under it.
        if (pQuestion && pQuestion != pClicked.get() && tQuestionOnScreen(pQuestion))
        {
            wxWindow* pButton = pQuestion->FindWindow(nAnswer);
            if (!pButton)
                return;
            const wxRect r = pButton->GetScreenRect();
            sim.MouseMove(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + r.GetHeight() / 2);
            sim.MouseClick();
            pClicked = pQuestion;
            seen.bClicked = true;
        }
    });
    timer.Start(150);
    PumpUntil([&] { return seen.bClicked && !tCheckoutQuestionWindow(); }, nTimeoutMs);
    // The keys' last events and what the answer starts come after the
    // question went; a question they bring up is counted and answered too.
    PumpEvents(450);
    PumpUntil([&] { return !tCheckoutQuestionWindow(); }, nTimeoutMs);
    timer.Stop();
    return seen;
}
} // namespace qtest
