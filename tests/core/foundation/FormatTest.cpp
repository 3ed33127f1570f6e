/*
 * Checks number grouping, the sleep functions and the select dialog. The dialog tests cover both
 * the cases that must answer -1 without opening anything and the real dialog, which is operated
 * from inside its own modal loop. For that, a callback is queued first and SelectItem is called
 * afterwards, since SelectItem blocks until the dialog ends.
 */
#include "foundation/vkFormat.h"

#include "foundation/vkPrompt.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/string.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <thread>

TEST(Format, DigitsAreGroupedInThreesWithCommas)
{
    // The result is capped at 10 to the power 15: one more than that, and even the largest 64-bit
    // value, give the same text as the cap itself.
    struct
    {
        unsigned long long n;
        const wchar_t* sText;
    } aCases[] = {
        {0, L"0"},
        {999, L"999"},
        {1000, L"1,000"},
        {12345, L"12,345"},
        {1048576, L"1,048,576"},
        {999999999999999ULL, L"999,999,999,999,999"},
        {1000000000000000ULL, L"1,000,000,000,000,000"},
        {1000000000000001ULL, L"1,000,000,000,000,000"},
        {18446744073709551615ULL, L"1,000,000,000,000,000"},
    };
    for (const auto& c : aCases)
    {
        EXPECT_EQ(tCommafyIntC(c.n), c.sText) << c.n;
        EXPECT_EQ(tCommafyInt(c.n), wxString(c.sText)) << c.n;
    }
}

TEST(Format, ZeroSleepsReturnAtOnceOthersLast)
{
    auto t0 = std::chrono::steady_clock::now();
    tcSleep::MilliSleep(0);
    tcSleep::Sleep(0);
    // Well below one second, the shortest Sleep, with room for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));
    t0 = std::chrono::steady_clock::now();
    tcSleep::MilliSleep(30);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(30));
}

TEST(Format, AnOverlongMilliSleepStillSleeps)
{
    // Shared ownership, because the detached thread outlives this test and must not be left with a
    // reference to a local flag.
    auto pDone = std::make_shared<std::atomic<bool>>(false);
    std::thread([pDone] {
        // The largest value would return at once if converting it to a time overflowed; the flag
        // still being false after 100 ms shows that it did not.
        tcSleep::MilliSleep(std::numeric_limits<unsigned long>::max());
        *pDone = true;
    }).detach();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(*pDone);
}

TEST(SelectItem, NoDialogOffTheMainThreadOrWithoutAUser)
{
    // Starts at a value other than -1, so the check proves that the call returned -1.
    int nResult = 5;
    std::thread([&] { nResult = tcSelectItem::SelectItem({"a", "b"}); }).join();
    EXPECT_EQ(nResult, -1);
    tPromptSetNoUserInteraction(true);
    EXPECT_EQ(tcSelectItem::SelectItem({"a", "b"}), -1);
    // The setting is global, so it is put back for the tests that follow.
    tPromptSetNoUserInteraction(false);
}

namespace
{
// Acts on the select dialog once its modal loop runs.
void tWhenDialogShows(std::function<void(wxDialog*)> fAct, int nTries = 200)
{
    // Queued events run once the modal loop does. If the dialog is not up yet, the callback queues
    // itself again, up to 200 more times, and then gives up.
    wxTheApp->CallAfter([fAct, nTries] {
        for (wxWindow* pWin : wxTopLevelWindows)
        {
            wxDialog* pDialog = dynamic_cast<wxDialog*>(pWin);
            if (pDialog && pDialog->IsModal() && pDialog->GetTitle() == "Select")
            {
                fAct(pDialog);
                // Leaves the loop at once, as the action may have closed the dialog and changed
                // the window list.
                return;
            }
        }
        if (nTries > 0)
            tWhenDialogShows(fAct, nTries - 1);
    });
}

void tPress(wxDialog* pDialog, int nId)
{
    wxButton* pButton = dynamic_cast<wxButton*>(pDialog->FindWindow(nId));
    ASSERT_NE(pButton, nullptr);
    // Sends the event a click would cause, so no mouse input or window focus is needed.
    wxCommandEvent evt(wxEVT_BUTTON, nId);
    evt.SetEventObject(pButton);
    pButton->GetEventHandler()->ProcessEvent(evt);
}

wxChoice* tChoiceOf(wxDialog* pDialog)
{
    // Looks at direct children only and gives null when none is a choice.
    for (wxWindow* pChild : pDialog->GetChildren())
        if (wxChoice* p = dynamic_cast<wxChoice*>(pChild))
            return p;
    return nullptr;
}
}

TEST(SelectItem, OkReturnsTheChosenIndexCancelAndCloseReturnMinusOne)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "no display";
    std::vector<std::string> asChoices = {"1. First", "2. Zweite W\xc3\xb6rter", "3. Third"};

    std::vector<wxString> asShown;
    tWhenDialogShows([&](wxDialog* pDialog) {
        wxChoice* pChoice = tChoiceOf(pDialog);
        ASSERT_NE(pChoice, nullptr);
        for (unsigned i = 0; i < pChoice->GetCount(); ++i)
            asShown.push_back(pChoice->GetString(i));
        pChoice->SetSelection(1);
        tPress(pDialog, wxID_OK);
    });
    EXPECT_EQ(tcSelectItem::SelectItem(asChoices), 1);
    ASSERT_EQ(asShown.size(), 3u);
    // The two UTF-8 bytes C3 B6 must be shown as the single character U+00F6.
    EXPECT_EQ(asShown[1], wxString(L"2. Zweite W\u00f6rter"));

    tWhenDialogShows([](wxDialog* pDialog) {
        // An entry is selected before cancelling, so -1 can't come from an empty selection.
        tChoiceOf(pDialog)->SetSelection(2);
        tPress(pDialog, wxID_CANCEL);
    });
    EXPECT_EQ(tcSelectItem::SelectItem(asChoices), -1);

    tWhenDialogShows([](wxDialog* pDialog) {
        tChoiceOf(pDialog)->SetSelection(0);
        pDialog->Close();
    });
    EXPECT_EQ(tcSelectItem::SelectItem(asChoices), -1);

    // Ok with nothing selected.
    tWhenDialogShows([](wxDialog* pDialog) { tPress(pDialog, wxID_OK); });
    EXPECT_EQ(tcSelectItem::SelectItem(asChoices), -1);
}
