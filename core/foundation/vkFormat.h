// Digit grouping for display, pausing the calling thread, and the small
// dialog in which the user picks one text out of a list.
#pragma once

#include <string>
#include <vector>

class wxString;

// The decimal text of n with "," between groups of three digits, whatever
// the locale; values above 10^15 are shown as 10^15.
std::wstring tCommafyIntC(unsigned long long n);
wxString tCommafyInt(unsigned long long n);

// tcSleep blocks the calling thread; any thread may call it, zero returns
// at once.
class tcSleep
{
public:
    static void MilliSleep(unsigned long uMilliseconds);
    static void Sleep(unsigned int uSeconds);
};

// tcSelectItem lets the user pick one of a list of texts in a modal dialog.
class tcSelectItem
{
public:
    // The index of the chosen text, or -1 when the user cancels or closes
    // the dialog. The dialog is shown only on the main thread with a user;
    // elsewhere (another thread, no GUI, no-user-interaction mode) the
    // answer is -1 at once. Choices are narrow texts in the C library's
    // current multibyte encoding.
    static int SelectItem(const std::vector<std::string>& asChoices);
};
