// The check-out question as the program asks it: a Yes/No window that no
// typed key answers by accident. While it is up every key typed anywhere
// goes to a queue instead of the question or the field; Enter answers Yes,
// Escape No, a click either; no button holds the keyboard focus. The
// modification gate hands the queue to the field after Yes and drops it
// after No.
#pragma once

#include <string>
#include <vector>

class wxDialog;
class wxWindow;

// One key typed while the question was up.
struct tsQueuedKey
{
    int nKeyCode = 0;
    wchar_t cUnicode = 0;
    bool bControl = false;
    bool bAlt = false;
    bool bShift = false;
};

// Asks the question over the program's window; answers wxYES or wxNO. The
// keys typed meanwhile wait in the queue (tTakeCheckoutQuestionKeys).
int tAskCheckoutQuestion(const std::wstring& sText, const std::wstring& sTitle);
// The keys typed while the last question was up, in order; the queue is
// empty afterwards.
std::vector<tsQueuedKey> tTakeCheckoutQuestionKeys();
// The question while it is up (tests click its buttons), else null.
wxDialog* tCheckoutQuestionWindow();
// Types the keys into pField and on, as the field would have taken them:
// characters, Backspace, Delete, the arrows, Home, End, and Tab to the next
// field. Answers how many keys could not be typed (command keys).
int tTypeQueuedKeys(wxWindow* pField, const std::vector<tsQueuedKey>& aKeys);

// While a check-out is being asked, the keys typed into the window the user
// asked from wait in the same queue, also before the question holds the
// keyboard and after it went while the check-out is being made; a box of
// its own (another window) keeps its keys. The outermost hold starts with
// an empty queue.
class tcCheckoutKeyHold
{
public:
    explicit tcCheckoutKeyHold(wxWindow* pTop);
    ~tcCheckoutKeyHold();
    tcCheckoutKeyHold(const tcCheckoutKeyHold&) = delete;
    tcCheckoutKeyHold& operator=(const tcCheckoutKeyHold&) = delete;

private:
    class tcFilter;
    tcFilter* m_pFilter;
};
