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
    sim.Text(sText.c_str());
    PumpUntil([&] { return pText->GetValue() == wxString::FromUTF8(sText); }, 3000);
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
