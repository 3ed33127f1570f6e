// tcStressTestDlgReplace is the random-action tester of the search-and-replace
// dialog: each tick toggles a box, presses a button, chooses in a choice or
// types random text, or ends the test by closing or leaving the dialog.
// GUI thread only.
#pragma once

#include "gui/vkStressTestControls.h"

#include <wx/stopwatch.h>

class CDlgSearchAndReplace;

class tcStressTestDlgReplace : public tcStressTestGenericActionList
{
public:
    tcStressTestDlgReplace();
    ~tcStressTestDlgReplace() override;

    // Registers the actions on the dialog (not null) once.
    void InitTester(CDlgSearchAndReplace* pDlg);
    // The id of the action run, or -1 when the test has ended.
    int Tick() override;
    void TextFind();
    void TextReplace();

    // The dialog under test; null before InitTester and after the end.
    CDlgSearchAndReplace* m_pDlg = nullptr;
    wxStopWatch m_StopWatch;
    long m_nRunTimeMs = 30000;
};

// The character sets of the random texts.
extern const wchar_t* const kStressTextSet;
extern const wchar_t* const kStressQuerySet;
