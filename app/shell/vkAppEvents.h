// What the application object does for the whole life of the program
// besides start-up and shut-down: the event filter that records user
// activity and runs Lua keyboard bindings, the idle work that runs the calls
// queued for the GUI thread, open-file requests from the system, and the
// low-power mode. The application object's members call these, so that
// tests and benchmarks reach them without one.
#pragma once

// The low-power flag and its switch live with the frame face.
#include "services/vkFrameFace.h"

#include <string>

class wxEvent;
class wxString;

// The event filter: -1 lets the event go on, 1 means a Lua keyboard binding
// took the key press. Records the last user activity for focus changes, key
// presses, mouse motion and button presses (any event while a yield runs).
int tAppFilterEvent(wxEvent& event);
// The Lua half of the filter: runs the first "$LUA$:" binding of the key
// with exactly these modifiers; 1 when one matched (also with an empty
// script), else -1.
int tAppRunLuaKeyBinding(int nKeyCode, bool bControl, bool bAlt, bool bShift);
// One idle pass: runs the calls queued for the GUI thread; true when calls
// remain, so that the idle handler asks for another pass.
bool tAppIdle();
// Logs an open request of the system and stores it as the pending path,
// replacing an earlier one; it opens nothing.
void tAppRecordOpenFileRequest(std::wstring& sPending, const wxString& sPath);
