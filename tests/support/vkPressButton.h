// Presses a dialog's or panel's button as a click would reach its handlers.
#pragma once

#include <gtest/gtest.h>
#include <wx/event.h>
#include <wx/window.h>

namespace qtest
{
inline void PressButton(wxWindow* pParent, int nID)
{
    wxWindow* pButton = pParent->FindWindow(nID);
    ASSERT_NE(pButton, nullptr) << "no button " << nID;
    wxCommandEvent event(wxEVT_BUTTON, nID);
    event.SetEventObject(pButton);
    pButton->GetEventHandler()->ProcessEvent(event);
}
} // namespace qtest
