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

#include <functional>
#include <string>

namespace qtest
{
// What the run saw of the question.
struct tsQuestionWhileTyping
{
    // Questions that came up (each one counted once).
    int nQuestions = 0;
    // A button held the keyboard focus when a question came up.
    bool bButtonFocused = false;
    // The answer was clicked.
    bool bClicked = false;
};

// Types sTyped, then clicks the button nAnswer (wxID_YES, wxID_NO) of the
// question; fAsked runs as each question comes up. Returns once the
// clicked question has gone, or after nTimeoutMs.
inline tsQuestionWhileTyping TypeWhileTheCheckOutQuestionIsUp(wxUIActionSimulator& sim, const std::wstring& sTyped,
                                                              int nAnswer, const std::function<void()>& fAsked,
                                                              int nTimeoutMs = 15000)
{
    tsQuestionWhileTyping seen;
    size_t nNext = 0;
    wxDialog* pSeen = nullptr;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxDialog* pQuestion = tCheckoutQuestionWindow();
        if (pQuestion && pQuestion != pSeen)
        {
            pSeen = pQuestion;
            ++seen.nQuestions;
            seen.bButtonFocused = seen.bButtonFocused || dynamic_cast<wxButton*>(wxWindow::FindFocus()) != nullptr;
            if (fAsked)
                fAsked();
        }
        if (nNext < sTyped.size())
        {
            sim.Char(sTyped[nNext++]);
            return;
        }
        if (pQuestion && !seen.bClicked)
        {
            wxWindow* pButton = pQuestion->FindWindow(nAnswer);
            if (!pButton)
                return;
            const wxRect r = pButton->GetScreenRect();
            sim.MouseMove(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + r.GetHeight() / 2);
            sim.MouseClick();
            seen.bClicked = true;
        }
    });
    timer.Start(150);
    PumpUntil([&] { return seen.bClicked && !tCheckoutQuestionWindow(); }, nTimeoutMs);
    timer.Stop();
    return seen;
}
} // namespace qtest
