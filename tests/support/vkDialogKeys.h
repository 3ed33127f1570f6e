// Drives an open dialog as a user would: keys into a text field, OK, and a
// screenshot when the run asks for one.
#pragma once

#include "vkScreenshot.h"
#include "vkTestSupport.h"

#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <string>

namespace qtest
{
// Types the text into the control as keys, replacing what it held.
inline void TypeInto(wxTextCtrl* pText, const std::string& sText)
{
    pText->SetFocus();
    pText->SelectAll();
    PumpEvents(30);
    wxUIActionSimulator sim;
    sim.Char(WXK_DELETE);
    // A field that held the text already would seem done at once, and the
    // keys still on their way would reach the field focused next.
    PumpUntil([&] { return pText->GetValue().empty(); }, 3000);
    sim.Text(sText.c_str());
    PumpUntil([&] { return pText->GetValue() == wxString::FromUTF8(sText); }, 3000);
}

// Types the text one key at a time, each aimed at the control where it is
// now: without a window manager keys go to the window under the pointer, and
// a dialog that is still being placed moves away from it. True when the
// control ends up holding the text.
inline bool TypeKeysAt(wxTextCtrl* pText, const std::string& sText)
{
    const wxString sWanted = wxString::FromUTF8(sText);
    wxUIActionSimulator sim;
    pText->SetFocus();
    for (size_t i = 0; i < sWanted.length(); ++i)
    {
        const wxString sPrefix = sWanted.Left(i + 1);
        for (int nTry = 0; nTry < 3 && pText->GetValue() != sPrefix; ++nTry)
        {
            if (!sPrefix.StartsWith(pText->GetValue()) || pText->GetValue().length() != i)
                return false;
            sim.MouseMove(pText->GetScreenRect().GetPosition() + wxPoint(10, 5));
            PumpEvents(5);
            sim.Char(static_cast<int>(sWanted[i].GetValue()));
            PumpUntil([&] { return pText->GetValue() == sPrefix; }, 1000);
        }
    }
    return pText->GetValue() == sWanted;
}

inline void PressOK(wxDialog* pDialog)
{
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    ok.SetEventObject(pDialog);
    pDialog->GetEventHandler()->ProcessEvent(ok);
}

// Into QUARN_SCREENSHOT_DIR under the given name, when that is set.
inline void Shot(const char* sName)
{
    if (const char* s = std::getenv("QUARN_SCREENSHOT_DIR"))
        SaveScreenshot((std::string(s) + "/" + sName).c_str());
}
} // namespace qtest
